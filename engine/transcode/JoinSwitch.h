// The join of several inputs, kept by the scheduler: when the reader has read one joined input
// to its end, every output stream's stage reports where its output stands, and the next input
// follows on at the largest of those positions. One per run of joined inputs.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/transcode/StageControl.h"
#include "engine/transcode/StageQueue.h"

class TJoinSwitch {
 public:
  explicit TJoinSwitch(TStageControl& AControl) : FControl(AControl) {}
  TJoinSwitch(const TJoinSwitch&) = delete;
  TJoinSwitch& operator=(const TJoinSwitch&) = delete;

  // Wiring before the run: the stages that report at each input's end (AReporters of them),
  // and for each input file the routes that hear of its end from the switch itself (those of
  // the stages its decoders do not feed).
  void SetReporters(int AReporters) { FReporters = AReporters; }
  void SetTold(int AFile, std::vector<TStageOutput*> ARoutes);

  // The reader's thread, once joined input AFile has ended and its decoders were told: tells
  // the other stages, waits for every report and gives the largest position (µs). False when
  // the run ends meanwhile.
  bool Switch(int AFile, int64_t& APosition);
  // A stage's thread, at an input's end: where its output stands (µs).
  void Report(int64_t APosition);

 private:
  TStageControl& FControl;
  int FReporters = 0;                             // immutable during the run
  std::vector<std::vector<TStageOutput*>> FTold;  // per input file; immutable during the run
  std::mutex FLock;                               // guards what follows
  std::condition_variable FChanged;
  int FReports = 0;
  int64_t FLargest = 0;
};
