// The copy of one input stream's packets into an output stream ("copy" codecs), done on the
// reader's thread: packets from the start time on and from the first key picture on, their
// times moved to the output's, up to the stream's frame limit. Owns the stream's count of
// packets and where its packets end.
#pragma once

#include <cstdint>

#include "engine/options/TaskSettings.h"
#include "engine/transcode/TranscodeStreams.h"

class TOutputWriter;

class TStreamCopy {
 public:
  // Copies into AOst, output stream AIndex of the writer's table.
  TStreamCopy(const TTaskSettings& ASettings, TOutputStream& AOst, TOutputWriter& AWriter,
              int AIndex);

  // Before the first packet: a stream allowed no packet at all ends at once.
  void Begin();
  // A packet of AInput (times in its time base); APts is its presentation time (µs), known
  // also when the packet carries none.
  void Take(const AVPacket* APkt, const AVStream* AInput, int64_t APts);
  // The input has come as far as ATime (µs, in the output's timeline).
  void Mark(int64_t ATime);
  // No more packets; AEndsRun: the stream's end ends the run.
  void End(bool AEndsRun);
  // Where the stream's packets end (µs), for a joined input that follows.
  int64_t Position() const;

 private:
  const TTaskSettings& FSettings;
  TOutputStream& FOst;
  TOutputWriter& FWriter;
  const int FIndex;
  int64_t FFrameNumber = 0;
  int64_t FLastEnd = 0;  // in the packet time base
  bool FEnded = false;
};
