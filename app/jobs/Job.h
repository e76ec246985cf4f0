// One job of the list as typed data: the input file and what its probe found, the profile with
// its six choices, the planned output name, and the state of its conversion.
#pragma once

#include <cstdint>
#include <string>

#include "profiles/ChoiceLists.h"

// The input file of a job and what the probe found when it was added.
struct TJobInput {
  std::string Path;
  int64_t DurationUs = 0;  // the probed duration; 0 or less when unknown
  int64_t SizeBytes = -1;  // the file size; negative when unknown
};

// The job's own profile: the catalogue's profile number and the selected index of each of the
// six choice boxes (by ChoiceSlot).
struct TJobProfile {
  int32_t ProfileNumber = 100;
  TChoiceIndexes Choices{};
  bool operator==(const TJobProfile&) const = default;
};

// Where a job stands in the current or last run.
enum class TJobState {
  Waiting,          // not converted yet, or not yet reached in the run
  Converting,       // its task converts
  Paused,           // its task converts and the run is paused
  Finished,         // its task finished and the output passed the check; Message may hold a warning
  Failed,           // its task failed while converting; Message says why
  Stopped,          // Stop ended its task while it converted (what was written is kept)
  NotStarted,       // the run was stopped before its task started
  Refused,          // the engine refused its task when the run started; Message says why
  FinishedEarlier,  // finished in the run of a list restored from the journal: runs leave it
};

// The figures of the last progress report of the job's task.
struct TJobProgress {
  bool Reported = false;  // a report arrived in this run
  int64_t CurrentUs = 0;  // converted media time
  int64_t TotalUs = -1;   // the media time to convert; 0 or less when unknown
  int64_t SizeBytes = 0;  // output bytes written
  int32_t FramesPerSecond = 0;
  bool Verified = false;  // the finished output was read back and found whole
};

struct TJob {
  TJobInput Input;
  TJobProfile Profile;
  std::string OutputName;  // file name with extension, without the folder
  TJobState State = TJobState::Waiting;
  TJobProgress Progress;
  std::string Message;  // why the job failed or was refused; empty otherwise
};

// The text of the job's progress cell: empty while waiting or before the first report, "N%"
// (or "N/A" without a total) while converting or paused, "已停止 N%" (or "已停止" before the
// first report) after a stop, "未开始" when the stop came before it started, "100%" when
// finished, "失败" when it failed or was refused.
std::string ProgressCellText(const TJob& AJob);
