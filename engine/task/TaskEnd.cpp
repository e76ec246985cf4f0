// The causes of a task's end in words.
#include "engine/task/TaskEnd.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace {

// Unknown and any value outside the listed cases fall through to the general sentence after the
// switch.
const char* RefusedSettingSentence(TRefusedSetting ASetting) {
  switch (ASetting) {
    case TRefusedSetting::FrameSize:
      return "the encoder does not take this frame size";
    case TRefusedSetting::FrameRate:
      return "the encoder does not take this frame rate";
    case TRefusedSetting::BitRate:
      return "the encoder does not take this bit rate";
    case TRefusedSetting::SampleRate:
      return "the encoder does not take this sample rate";
    case TRefusedSetting::Channels:
      return "the encoder does not take this file's channels";
    case TRefusedSetting::Unknown:
      break;
  }
  return "the encoder does not take these settings";
}

const char* OutputProblemSentence(TOutputProblem AProblem) {
  switch (AProblem) {
    case TOutputProblem::FolderMissing:
      return "the output folder does not exist";
    case TOutputProblem::ReadOnly:
      return "the output folder is read-only";
    case TOutputProblem::DiskFull:
      return "the disk is full";
    case TOutputProblem::Unknown:
      break;
  }
  return "the output file cannot be written";
}

}  // namespace

// Setting and Problem are copied only for their own cause, so unrelated fields stay Unknown and
// the defaulted operator== compares ends by their cause alone.
TTaskEnd TaskEndOf(const TTerminateInfo& AInfo) {
  TTaskEnd end;
  end.Cause = AInfo.Cause;
  if (AInfo.Cause == TEndCause::EncoderRefused)
    end.Setting = AInfo.RefusedSetting;
  if (AInfo.Cause == TEndCause::OutputUnwritable)
    end.Problem = AInfo.OutputProblem;
  return end;
}

// The order matters: a missing folder would also fail the access check and be reported as
// read-only.
TTaskEnd OutputRefusal(const std::string& AFolder) {
  std::error_code error;
  // Through the error_code overload, a path that cannot be examined, or one that is a plain file,
  // counts as a missing folder.
  if (!std::filesystem::is_directory(AFolder, error))
    return {.Cause = TEndCause::OutputUnwritable, .Problem = TOutputProblem::FolderMissing};
  if (::access(AFolder.c_str(), W_OK) != 0)
    return {.Cause = TEndCause::OutputUnwritable, .Problem = TOutputProblem::ReadOnly};
  // An existing, writable folder leaves the encoder to blame, with Setting left Unknown, which
  // gives the general refusal sentence.
  return {.Cause = TEndCause::EncoderRefused};
}

TTaskEnd InputRefusal(const std::string& APath) {
  std::error_code error;
  // exists yields false on an error, so an input whose path cannot be examined is reported as
  // missing.
  const bool missing = !std::filesystem::exists(APath, error);
  return {.Cause = TEndCause::InputUnreadable, .InputMissing = missing};
}

// Stopped and NotStarted share one word. OutputUnwritable is refined by Problem, and an Unknown
// problem falls back to output_unwritable.
const char* CauseWord(const TTaskEnd& AEnd) {
  switch (AEnd.Cause) {
    case TEndCause::Finished:
      return "";
    case TEndCause::Stopped:
    case TEndCause::NotStarted:
      return "stopped";
    case TEndCause::InputUnreadable:
      return "input_unreadable";
    case TEndCause::EncoderRefused:
      return "encoder_refused";
    case TEndCause::OutputUnwritable:
      switch (AEnd.Problem) {
        case TOutputProblem::FolderMissing:
          return "folder_missing";
        case TOutputProblem::ReadOnly:
          return "read_only";
        case TOutputProblem::DiskFull:
          return "disk_full";
        case TOutputProblem::Unknown:
          break;
      }
      return "output_unwritable";
    case TEndCause::OutputCheckFailed:
      return "output_check_failed";
    case TEndCause::Other:
      break;
  }
  // Reached for Other and for any value outside the listed cases.
  return "other";
}

// Unlike CauseWord, Stopped and NotStarted get separate sentences here.
std::string CauseSentence(const TTaskEnd& AEnd) {
  switch (AEnd.Cause) {
    case TEndCause::Finished:
      return {};
    case TEndCause::Stopped:
      return "conversion stopped";
    case TEndCause::NotStarted:
      return "the conversion was stopped before this file started";
    case TEndCause::InputUnreadable:
      return AEnd.InputMissing ? "the input file does not exist"
                               : "the input file cannot be opened or decoded";
    case TEndCause::EncoderRefused:
      return RefusedSettingSentence(AEnd.Setting);
    case TEndCause::OutputUnwritable:
      return OutputProblemSentence(AEnd.Problem);
    case TEndCause::OutputCheckFailed:
      return "the converted output file failed its check: it is incomplete";
    case TEndCause::Other:
      break;
  }
  // Reached for Other and for any value outside the listed cases.
  return "an error occurred while converting";
}
