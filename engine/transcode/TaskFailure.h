// The error that ends a task with a cause its end reports (TTerminateInfo::Cause): thrown
// where the cause is known, caught at the task's boundary like every FFmpegException.
#pragma once

#include <string>

#include "core/FFmpegException.h"
#include "engine/options/OptionRecords.h"

struct AVIOContext;

class TTaskFailure : public FFmpegException {
 public:
  TTaskFailure(TEndCause ACause, const std::string& AMessage)
      : FFmpegException(AMessage), Cause(ACause) {}
  // An encoder refused ASetting.
  TTaskFailure(TRefusedSetting ASetting, const std::string& AMessage)
      : FFmpegException(AMessage), Cause(TEndCause::EncoderRefused), Setting(ASetting) {}
  // An output cannot be written.
  TTaskFailure(TOutputProblem AProblem, const std::string& AMessage)
      : FFmpegException(AMessage), Cause(TEndCause::OutputUnwritable), Problem(AProblem) {}

  TEndCause Cause = TEndCause::Other;
  TRefusedSetting Setting = TRefusedSetting::Unknown;
  TOutputProblem Problem = TOutputProblem::Unknown;
};

// What an errno value of writing or creating a file says of the output: a missing folder
// (ENOENT, ENOTDIR), no permission or a read-only file system (EACCES, EPERM, EROFS), a full
// disk (ENOSPC, EDQUOT, EFBIG); Unknown for any other.
TOutputProblem OutputProblemOf(int AErrno);

// Throws AMessage as an output that cannot be written when AWriter (may be null) has failed
// to write (its error is kept), else as a plain FFmpegException.
[[noreturn]] void ThrowOutputFailure(const std::string& AMessage, const AVIOContext* AWriter);
