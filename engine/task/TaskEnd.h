// How a task ended or why the engine refused it, as every front end tells it: the cause (with
// the setting an encoder refused, what stops an output being written, or a missing input), a
// fixed word for scripts ("disk_full") and a sentence in English without a full stop ("the disk
// is full"). The window says the same sentences in its own languages (app/jobs/JobOutcome.h);
// the command-line tools print these.
#pragma once

#include <string>

#include "engine/options/OptionRecords.h"

struct TTaskEnd {
  TEndCause Cause = TEndCause::Finished;
  TRefusedSetting Setting = TRefusedSetting::Unknown;  // with EncoderRefused
  TOutputProblem Problem = TOutputProblem::Unknown;    // with OutputUnwritable
  bool InputMissing = false;                           // with InputUnreadable: no such file
  bool operator==(const TTaskEnd&) const = default;
};

// The cause of a task's end report.
TTaskEnd TaskEndOf(const TTerminateInfo& AInfo);

// Why the engine refused to set a task's output into AFolder before the run (SetOutputFile): the
// folder is missing, or it cannot be written to; otherwise the encoder refused the settings.
TTaskEnd OutputRefusal(const std::string& AFolder);

// Why the engine refused a task's input APath (AddTask): it is not there, or it cannot be read.
TTaskEnd InputRefusal(const std::string& APath);

// The word of a cause: input_unreadable, encoder_refused, output_unwritable, disk_full,
// folder_missing, read_only, output_check_failed, stopped (also for a task the run never
// started) or other; "" for a finished task.
const char* CauseWord(const TTaskEnd& AEnd);

// The sentence of a cause in English, without a full stop; "" for a finished task.
std::string CauseSentence(const TTaskEnd& AEnd);
