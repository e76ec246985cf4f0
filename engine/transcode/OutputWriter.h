// The last stage of a run: writing the output files. Before the run it writes their headers
// and covers; on its own thread it takes the coded and copied packets of every output stream
// and writes them in one order that depends only on the packets (the smallest time first,
// deciding only when every stream has shown its next packet or how far it has come), so the
// files come out the same whatever the threads' timing; it reports progress, ends the run at
// the size limit, and writes the trailers. Owns each stream's muxing state.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/options/TaskSettings.h"
#include "engine/transcode/ProgressReport.h"
#include "engine/transcode/StageControl.h"
#include "engine/transcode/StageQueue.h"
#include "engine/transcode/TaskRun.h"
#include "engine/transcode/TranscodeStreams.h"

class TOutputWriter {
 public:
  TOutputWriter(TStageControl& AControl, const TTaskSettings& ASettings, TProgressReport& AProgress,
                std::vector<std::unique_ptr<TOutputFile>>& AFiles,
                std::vector<std::unique_ptr<TOutputStream>>& AStreams,
                const std::vector<TInputFile>& AInputFiles,
                const std::vector<TInputStream>& AInputStreams);
  TOutputWriter(const TOutputWriter&) = delete;
  TOutputWriter& operator=(const TOutputWriter&) = delete;

  // Before the run, once the encoders are open: the headers of every output file, then their
  // cover pictures. Throws FFmpegException.
  void WriteHeaders();
  void WriteCovers();

  // From the stage feeding output stream AStream (its index in the stream table): a packet in
  // the stream's packet time base, or a Position. Never waits.
  void Push(int AStream, TStageItem AItem);
  // The stage feeding AStream is done; AEndsRun: its end ends the run.
  void Close(int AStream, bool AEndsRun);
  // A stage failed: the writer ends at once and writes nothing more.
  void Abort();

  // The writer's thread: writes until every stream is done or the run ends at a limit, then
  // the trailers and the last progress report (not after Abort). Throws FFmpegException.
  void Run();

  // After the run: throws when an output received no packet (the task made nothing); such an
  // output is removed when it is closed, unless its name was taken before the task.
  void CheckOutputsWritten() const;
  // Bytes written to the first output so far.
  int64_t OutputSizeSoFar() const;

 private:
  struct TStreamState {
    std::deque<TStageItem> Items;
    bool Closed = false;
    bool EndsRun = false;
    int64_t LastKey = INT64_MIN;  // µs of the last item taken
    int64_t Written = 0;          // packets written
  };
  enum class TNext { Item, Done, EndRun, Aborted };

  // Waits until every open stream has an item or is done, then picks the stream whose item
  // comes first. Under FLock.
  TNext Choose(std::unique_lock<std::mutex>& ALock, int& AStream);
  int64_t ItemKey(int AStream, const TStageItem& AItem) const;
  void WritePacket(int AStream, AVPacket* APacket);
  void WriteTrailers();
  void Report(int AStream, bool ALast);
  bool SizeLimitReached() const;

  TStageControl& FControl;
  ITaskRun& FRun;
  const TTaskSettings& FSettings;
  TProgressReport& FProgress;
  std::vector<std::unique_ptr<TOutputFile>>& FFiles;
  std::vector<std::unique_ptr<TOutputStream>>& FStreams;
  const std::vector<TInputFile>& FInputFiles;
  const std::vector<TInputStream>& FInputStreams;

  std::mutex FLock;  // guards FState's items and flags, FAborted and FFinished
  std::condition_variable FArrived;
  std::vector<TStreamState> FState;
  bool FAborted = false;
  bool FFinished = false;  // nothing more is written: what still comes goes
  // The writer's thread only.
  std::vector<TPictureQuality> FQuality;
};
