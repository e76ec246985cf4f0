// The copying stage of one output stream ("copy" codecs), on a thread of its own during the
// run: takes the packets of its source stream from the reader and hands on those from the
// start time on and from the first key picture on, their times moved to the output's, up to
// the stream's frame limit; passes the reader's marks of how far the input has come on to the
// writer, and at a joined input's end reports where its packets end. Owns the stream's count of
// packets and where its packets end.
#pragma once

#include <cstdint>

#include "engine/options/TaskSettings.h"
#include "engine/transcode/JoinSwitch.h"
#include "engine/transcode/StageControl.h"
#include "engine/transcode/StageQueue.h"

class TStreamCopy {
 public:
  // Copies into a stream of AKind whose packets are in APacketTb.
  TStreamCopy(const TTaskSettings& ASettings, AVMediaType AKind, AVRational APacketTb);
  TStreamCopy(const TStreamCopy&) = delete;
  TStreamCopy& operator=(const TStreamCopy&) = delete;

  // Wiring before the run: the reader's route in, the writer's route out, and the join switch
  // the stage reports to (null when the inputs are not joined).
  void Bind(TStageInput& AInput, TStageOutput& AOutput, TJoinSwitch* AJoin);

  // The stage's thread: copies until the input ends, then ends the stream at the writer.
  // Throws FFmpegException.
  void Run();

 private:
  // A packet read from the input: its times in ATb, APts its presentation time (µs), known
  // also when the packet carries none.
  void Take(TPacketHandle APacket, AVRational ATb, int64_t APts);
  // No more packets; AEndsRun: the stream's end ends the run.
  void End(bool AEndsRun);
  // Where the stream's packets end (µs), for a joined input that follows.
  int64_t Position() const;
  bool LimitReached() const;

  const TTaskSettings& FSettings;
  const AVMediaType FKind;
  const AVRational FPacketTb;
  TStageInput* FInput = nullptr;
  TStageOutput* FOutput = nullptr;
  TJoinSwitch* FJoin = nullptr;
  int64_t FFrameNumber = 0;
  int64_t FLastEnd = 0;  // in the packet time base
  bool FEnded = false;
};
