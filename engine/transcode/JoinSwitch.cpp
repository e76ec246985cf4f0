// The join of several inputs.
#include "engine/transcode/JoinSwitch.h"

#include <algorithm>
#include <chrono>

void TJoinSwitch::SetTold(int AFile, std::vector<TStageOutput*> ARoutes) {
  if (static_cast<int>(FTold.size()) <= AFile)
    FTold.resize(AFile + 1);
  FTold[AFile] = std::move(ARoutes);
}

void TJoinSwitch::Report(int64_t APosition) {
  {
    std::lock_guard<std::mutex> lock(FLock);
    FLargest = FReports == 0 ? APosition : std::max(FLargest, APosition);
    ++FReports;
  }
  FChanged.notify_all();
}

bool TJoinSwitch::Switch(int AFile, int64_t& APosition) {
  if (AFile < static_cast<int>(FTold.size()))
    for (TStageOutput* route : FTold[AFile])
      route->Push(TStageItem::Mark(TStageItem::TKind::InputEnd));
  std::unique_lock<std::mutex> lock(FLock);
  // A stop is asked for from outside the run; look at it now and then.
  while (FReports < FReporters && !FControl.Ending())
    FChanged.wait_for(lock, std::chrono::milliseconds(20));
  if (FReports < FReporters)
    return false;
  APosition = FReporters > 0 ? FLargest : 0;
  FReports = 0;
  FLargest = 0;
  return true;
}
