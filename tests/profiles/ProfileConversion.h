// Converts a file with one output record the way the window's run does, for the profile tests.
#pragma once

#include <string>

#include "engine/options/OptionRecords.h"

struct TConversion {
  bool Ok = false;
  std::string Message;  // why it failed
  // The last progress report of the task (FrameNumber -1: no video output); ProgressSeen
  // false when none came.
  bool ProgressSeen = false;
  TProgressInfo LastProgress{};
};

// Converts AInput into AOutput with the record, as the window's run does: one task added with
// an unset input record, its output set, the engine started with one worker thread, and the
// main thread serving the engine's calls until the run has ended. Call on the main thread.
TConversion Convert(const std::string& AInput, const std::string& AOutput, TOutputOptions ARecord);
