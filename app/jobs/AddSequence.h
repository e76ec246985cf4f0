// The adding sequence of one operation, without a window: each file is checked (probe and
// engine task, on worker threads), given the profile and an output name, and handed out as a
// job in the order the files were given.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/jobs/InputChecker.h"
#include "app/jobs/Job.h"
#include "app/jobs/JobPlan.h"
#include "app/jobs/OutputNaming.h"

// What adding one file gave.
struct TAddStep {
  enum class TKind {
    Added,    // Job is the new job
    Skipped,  // not a media file, or a damaged one; the next file follows
    Stopped,  // the operation ends here: the file vanished or the engine refused it
  };
  TKind Kind = TKind::Stopped;
  TJob Job;                      // the new job; only its input's path when not added
  std::string Refusal;           // why the file was not added (Skipped and Stopped)
  std::vector<std::string> Log;  // lines for the diagnostic log
};

class TAddSequence {
 public:
  // Adds APaths under AProfile with output names in AFolder under APolicy. ATaken holds the
  // inputs and planned outputs of the jobs listed already; the new jobs' are added to it as
  // they come. The engine vets outputs in AScratchFolder; at most AThreads files are checked
  // at once.
  TAddSequence(std::vector<std::string> APaths, const TJobProfile& AProfile, std::string AFolder,
               TIfExistsPolicy APolicy, TTakenPaths ATaken, const std::string& AScratchFolder,
               int AThreads);

  // The profile gives no record (no file is checked then); Error says why.
  bool Valid() const { return FPlan.Valid; }
  const std::string& Error() const { return FPlan.Error; }
  size_t Count() const { return FCount; }
  // Steps handed out so far.
  size_t Processed() const { return FProcessed; }
  // Every file had its step, or a step stopped the operation.
  bool Done() const { return FDone; }

  // The next step, waiting at most ATimeoutMs for its file to be checked; nothing when it is
  // not checked yet or the sequence is done.
  std::optional<TAddStep> Next(int ATimeoutMs);

 private:
  TAddStep Added(TCheckedInput AInput);

  const TJobProfile FProfile;
  const TJobPlan FPlan;
  const std::string FFolder;
  const TIfExistsPolicy FPolicy;
  TTakenPaths FTaken;
  const size_t FCount;
  size_t FProcessed = 0;
  bool FDone = false;
  std::unique_ptr<TInputChecker> FChecker;
};
