// The adding sequence: checked files become jobs in their order.
#include "app/jobs/AddSequence.h"

#include <utility>

#include "app/jobs/JobOutcome.h"
#include "core/TextHelpers.h"
#include "profiles/ProfileParameters.h"

namespace {

// A log block: the line between two empty lines.
std::vector<std::string> Block(const std::string& ALine) {
  // The list is three elements: an empty line, ALine, and another empty line.
  return {std::string(), ALine, std::string()};
}

}  // namespace

TAddSequence::TAddSequence(std::vector<std::string> APaths, const TJobProfile& AProfile,
                           std::string AFolder, TIfExistsPolicy APolicy, TTakenPaths ATaken,
                           const std::string& AScratchFolder, int AThreads)
    : FProfile(AProfile),
      FPlan(PlanJob(AProfile)),
      FFolder(std::move(AFolder)),
      FPolicy(APolicy),
      FTaken(std::move(ATaken)),
      FCount(APaths.size()) {
  // With an invalid plan or no paths, the sequence is done from the start and no checker is
  // created. Next then returns nothing without touching FChecker.
  FDone = !FPlan.Valid || FCount == 0;
  if (!FDone)
    FChecker = std::make_unique<TInputChecker>(std::move(APaths), FPlan.Record, AScratchFolder,
                                               FPlan.Extension, AThreads);
}

std::optional<TAddStep> TAddSequence::Next(int ATimeoutMs) {
  if (FDone)
    return std::nullopt;
  // Nothing here means the next file in order was not checked within ATimeoutMs. FProcessed is
  // unchanged, so the caller simply calls again.
  std::optional<TCheckedInput> checked = FChecker->Next(ATimeoutMs);
  if (!checked)
    return std::nullopt;
  ++FProcessed;
  // Done is set after the last file's step. The Stopped branch below can end the sequence earlier,
  // leaving FProcessed below FCount.
  FDone = FProcessed == FCount;
  if (checked->Outcome == TCheckedInput::TOutcome::Accepted)
    return Added(std::move(*checked));
  TAddStep step;
  step.Refusal = AddRefusalText(checked->Outcome);
  step.Job.Input = std::move(checked->Input);
  // Unreadable and Damaged return Skipped, so the next file follows. OpenFailed, Refused and
  // Vanished fall through to Stopped, and Vanished adds no log lines.
  switch (checked->Outcome) {
    case TCheckedInput::TOutcome::Accepted:
      break;
    case TCheckedInput::TOutcome::Unreadable:
      step.Kind = TAddStep::TKind::Skipped;
      step.Log = Block("***File load error: " + checked->Error);
      return step;
    case TCheckedInput::TOutcome::Damaged:
      step.Kind = TAddStep::TKind::Skipped;
      step.Log = Block("***File damaged: " + checked->Error);
      return step;
    case TCheckedInput::TOutcome::OpenFailed:
      step.Log = Block("***File open error: " + checked->Error);
      break;
    case TCheckedInput::TOutcome::Refused:
      step.Log = Block("***Cannot do convert, error: " + checked->Error);
      break;
    case TCheckedInput::TOutcome::Vanished:
      break;
  }
  step.Kind = TAddStep::TKind::Stopped;
  FDone = true;
  return step;
}

TAddStep TAddSequence::Added(TCheckedInput AInput) {
  TAddStep step;
  step.Kind = TAddStep::TKind::Added;
  TJob& job = step.Job;
  job.Input = std::move(AInput.Input);
  job.Profile = FProfile;
  // The name the format's caption announces, free under the policy: inputs (its own too) and
  // the names planned for the list count as taken, and the new name is taken from now on.
  FTaken.AddInput(job.Input.Path);
  job.OutputName = FileNamePart(ProposeOutputPath(job.Input.Path, FFolder, FPlan.Extension, FPolicy,
                                                  TakenCheck(FTaken, FPolicy)));
  // The planned path is recorded after naming, so a later file in this sequence whose proposed
  // name matches finds it taken.
  FTaken.AddPlanned(FFolder + "/" + job.OutputName);
  // The log shows the probe's description, then the acceptance line, each between empty lines.
  step.Log = {std::string(), TrimText(AInput.InfoText), std::string(), "***Can do convert.",
              std::string()};
  return step;
}
