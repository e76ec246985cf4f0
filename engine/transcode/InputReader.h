// The reading stage of a run, on a thread of its own: reads the packets of one input file (in
// join mode, of every input one after another), moves their times by the file's offset and
// scale, mends timestamp discontinuities, ends each stream at the recording time, starts the
// file again for "loop_input", and hands each packet to the routes of its stream (its decoder,
// the copies of it), with a mark now and then of how far the file has come. In join mode the
// scheduler's join switch tells it where the next input follows on. Owns the files' time
// offsets and each stream's packet clock.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/options/TaskSettings.h"
#include "engine/transcode/JoinSwitch.h"
#include "engine/transcode/StageControl.h"
#include "engine/transcode/StageQueue.h"
#include "engine/transcode/TranscodeStreams.h"

// Where AFile's announced duration ends on the task's time line (µs, packet times moved by
// ATsOffset, the file's offset); AV_NOPTS_VALUE when the file announces no duration.
int64_t AnnouncedEnd(const TInputFile& AFile, int64_t ATsOffset);

// The reader's ports for one input file: where it sends what it reads of the file.
struct TReaderRoutes {
  std::vector<TStageOutput*> Decoders;             // per stream of the file: its decoder, or null
  std::vector<std::vector<TStageOutput*>> Copies;  // per stream of the file: the copies of it
  // Join mode: the routes into the converters and copies of the output streams this file does
  // not feed, which hear how far it has come.
  std::vector<TStageOutput*> Idle;
};

class TInputReader {
 public:
  // Reads the files AFirst to ALast of AFiles, one after another; AJoin: they are joined.
  TInputReader(TStageControl& AControl, const TTaskSettings& ASettings,
               const std::vector<TInputFile>& AFiles, const std::vector<TInputStream>& AStreams,
               int AFirst, int ALast, bool AJoin);
  TInputReader(const TInputReader&) = delete;
  TInputReader& operator=(const TInputReader&) = delete;

  // Wiring before the run: the routes of each file read.
  void SetRoutes(int AFile, TReaderRoutes ARoutes) { FRoutes[AFile - FFirst] = std::move(ARoutes); }
  // Join mode: the switch to the next input, and the route into every converter and copy,
  // each closed at the end of the reading.
  void SetJoin(TJoinSwitch* ASwitch, std::vector<TStageOutput*> AJoinedRoutes);

  // The stage's thread: reads until the files end or the run ends, then ends every path it
  // feeds. Throws FFmpegException.
  void Run();

  // After the run: file AFile's time offset (µs) as the reading left it, and where the last
  // packet read of input stream AIst ends (µs; AV_NOPTS_VALUE when none was read), also for
  // a stream no output uses.
  int64_t TsOffset(int AFile) const { return FTsOffset[AFile - FFirst]; }
  bool Reads(int AFile) const { return AFile >= FFirst && AFile <= FLast; }
  int64_t PacketEnd(int AIst) const { return FClocks[AIst].PacketEnd; }

 private:
  struct TStreamClock {
    int64_t NextDts = AV_NOPTS_VALUE;  // µs: where the next packet should start
    int64_t LastDts = AV_NOPTS_VALUE;  // µs
    int64_t NextPts = AV_NOPTS_VALUE;  // µs: presentation time of a packet that has none
    int64_t Pts = 0;
    int64_t PacketEnd = AV_NOPTS_VALUE;  // µs: the latest end of a packet read
    bool SawFirstPacket = false;
    bool PastRecordingTime = false;
  };

  // Reads AFile to its end: true, or false when the run ends first.
  bool ReadFile(int AFile);
  // Takes a packet just read; false when the file has nothing more to give (every stream is
  // past the recording time).
  bool TakePacket(int AFile, TPacketHandle APacket);
  void AdjustPacketTimes(int AFile, int AIst, AVPacket* APkt);
  // A packet of a stream no output uses: only where it ends is kept (PacketEnd), so that the
  // file's end is known also where the used streams end earlier.
  void NoteUnusedPacket(int AFile, int AIst, const AVPacket* APkt);
  // The presentation time (µs) of a packet, also of one that carries none.
  int64_t PacketPts(int AIst, const AVPacket* APkt);
  // Seeks AFile back to its start for "loop_input"; false when it cannot.
  bool Restart(int AFile);
  // AFile has ended: its decoders hear where it announced its end.
  void SendSourceEnd(int AFile);
  // Sends a mark of ATime (µs, output timeline) along every path of AFile, now and then.
  void Mark(int AFile, int64_t ATime);
  // Join mode: once every output stream has taken AFile's end, the next file follows on where
  // the join switch says. False when the run ends first.
  bool SwitchInput(int AFile);
  // Ends what the reader feeds; AEndsRun when the end of the input ends the run.
  void EndPaths(bool AEndsRun);

  TStageControl& FControl;
  const TTaskSettings& FSettings;
  const std::vector<TInputFile>& FFiles;
  const std::vector<TInputStream>& FStreams;
  const int FFirst, FLast;
  const bool FJoin;
  std::vector<TReaderRoutes> FRoutes;  // per file read
  std::vector<int64_t> FTsOffset;      // per file read, µs
  std::vector<TStreamClock> FClocks;   // per stream of the whole table
  TJoinSwitch* FJoinSwitch = nullptr;
  std::vector<TStageOutput*> FJoinedRoutes;
  int64_t FLastMark = INT64_MIN;
};
