// What the end of a job, or the refusal of a file, means to the user: one plain Chinese sentence
// for each cause the engine reports, and the messages that name the file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "app/jobs/InputChecker.h"
#include "app/jobs/Job.h"
#include "engine/options/OptionRecords.h"

// Why a task ended, as one sentence without the file's name and without a full stop: what went
// wrong and, where the user can do something about it, what.
std::string EndCauseText(TEndCause ACause, TRefusedSetting ASetting = TRefusedSetting::Unknown,
                         TOutputProblem AProblem = TOutputProblem::Unknown);

// The message of a job that failed or was refused: the first line names AInputPath and says
// ASentence; the engine's own text follows on a second line "详细信息：…" when there is one.
std::string FailureText(const std::string& AInputPath, const std::string& ASentence,
                        const std::string& AEngineText);

// The tooltip of a finished job the engine gave a warning (an input that ends before the
// duration it announces): that it finished, then the engine's own text on a second line.
std::string FinishedWithWarningText(const std::string& AWarning);

// Why checking a file for the list did not add it.
std::string AddRefusalText(TCheckedInput::TOutcome AOutcome);

// A file an add operation did not take, and why.
struct TRefusedFile {
  std::string Path;
  std::string Reason;
};

// AHeader, then each file with its reason on a line of its own: the first AMaxListed of them,
// then how many more (the diagnostic log names them).
std::string FileReasonsText(const std::string& AHeader, const std::vector<TRefusedFile>& AFiles,
                            size_t AMaxListed = 20);

// The one message after an add operation that refused files: every file with its reason (the
// first AMaxListed of them, then how many more), and, when the operation stopped at a file,
// how many files after it were not tried. Empty when nothing was refused.
std::string RefusedFilesText(const std::vector<TRefusedFile>& AFiles, size_t ANotTried,
                             size_t AMaxListed = 20);

// The line a scripted run prints for a job after the run, as velnor-convert does: "[N] finished
// INPUT -> OUTPUT  hh:mm:ss  S MB" (converted time and the output file's size) and "  verified"
// when the finished output was read back and found whole, "stopped" in place of "finished" for
// a job that did not finish, or "[N] failed    " and the job's message on one line; a finished
// job's warning follows as "  warning: " and its message. ANumber counts
// from 1; AOutputPath is the output's full path.
std::string JobSummaryLine(int ANumber, const TJob& AJob, const std::string& AOutputPath);
