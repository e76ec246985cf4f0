// The run of the job list.
#include "app/run/RunController.h"

#include <utility>

#include "app/i18n/Translations.h"
#include "app/jobs/JobListModel.h"
#include "app/jobs/JobOutcome.h"
#include "app/jobs/JobPlan.h"
#include "app/jobs/OutputNaming.h"
#include "app/run/RunStatus.h"
#include "core/MainThreadQueue.h"
#include "engine/FFEngine.h"
#include "engine/task/TaskEnd.h"

namespace {

// Puts a newline before and after ALine, so each entry the controller logs sits on lines of its
// own, whatever text comes before or after it in the log.
QString Block(const QString& ALine) {
  return QLatin1Char('\n') + ALine + QLatin1Char('\n');
}

// Why the engine refused a task's output when the run started: what the output folder is like
// tells the causes a user can mend (the classification the command-line tools share).
std::string OutputRefusalText(const std::string& AFolder) {
  // The folder's classification gives a cause together with the setting and the problem it
  // concerns; EndCauseText turns these three into the sentence.
  const TTaskEnd end = OutputRefusal(AFolder);
  return EndCauseText(end.Cause, end.Setting, end.Problem);
}

// Why the engine refused a task's input when the run started.
std::string InputRefusalText(const std::string& APath) {
  // A missing input gets its own sentence. Any other refusal of the input is reported as
  // unreadable, whatever else InputRefusal found.
  return InputRefusal(APath).InputMissing
             ? Translated("TRunController", QT_TRANSLATE_NOOP("TRunController", "输入文件已不存在"))
             : EndCauseText(TEndCause::InputUnreadable);
}

}  // namespace

TRunController::TRunController(TFFEngine& AEngine, TJobListModel& AJobs, TRunStatus& AStatus,
                               TRunActions AActions, QObject* AParent)
    : QObject(AParent),
      FEngine(AEngine),
      FJobs(AJobs),
      FStatus(AStatus),
      FActions(std::move(AActions)) {
  // Progress is handled directly in the engine's callback, without going through the main-thread
  // queue. The pointer is dereferenced only while the controller is attached.
  FEngine.SetOnProgress([this](void*, PProgressInfo AInfo) {
    if (!FDetached)
      FFEngineProgress(*AInfo);
  });
  // Termination events arrive on engine threads; their handling runs on the UI thread.
  FEngine.SetOnTerminate([this](void*, const TTerminateInfo& AInfo) {
    // FDetached is checked inside the queued call, so a Detach made before the call runs still
    // keeps the event away from the jobs.
    TMainThreadQueue::Instance().Synchronize([this, &AInfo] {
      if (!FDetached)
        FFEngineTerminate(AInfo);
    });
  });
}

void TRunController::Detach() {
  // Only the flag is set; both handlers stay installed on the engine and ignore whatever arrives
  // from then on.
  FDetached = true;
}

bool TRunController::Running() const {
  // A run that has ended leaves the engine "working" until its tasks are cleared.
  return FRunning && FEngine.Working() && !FEngine.Terminated();
}

bool TRunController::Start(const TRunRequest& ARequest) {
  // Jobs in state FinishedEarlier are left out of every run. When they are the only jobs, there is
  // nothing to start.
  bool anyToRun = false;
  for (int row = 0; row < FJobs.Count(); ++row)
    anyToRun = anyToRun || FJobs.Job(row).State != TJobState::FinishedEarlier;
  // A working engine that has terminated holds an ended run that kept its tasks, so a new run may
  // begin; BuildTasks clears those tasks.
  if (!anyToRun || (FEngine.Working() && !FEngine.Terminated()))
    return false;
  FEngine.ThreadPriority = ARequest.Priority;
  FOutputFolder = ARequest.OutputFolder;
  // BuildTasks must come first, because it creates the tasks whose probes the loop below reads.
  // That loop takes positions in FTaskRows as engine task indices.
  BuildTasks(ARequest.OutputFolder);
  // FUserStopped is reset for each run, so a stop in an earlier run cannot block this run's
  // power-off.
  FUserStopped = false;
  FRunning = true;
  // The media length of each task, as its input was opened for the run.
  std::vector<int64_t> durations;
  for (size_t task = 0; task < FTaskRows.size(); ++task) {
    TAVProbe* probe = FEngine.TaskAVProbe(static_cast<int32_t>(task), 0);
    // -1 marks a task without a probe. TRunEstimate clamps it to 0, an unknown length, so the
    // percentage stays -1 until the engine reports a total for that task.
    durations.push_back(probe != nullptr ? probe->FileStreamInfo().Duration : -1);
  }
  // Refused jobs never become tasks, so they enter the tally as failed from the start.
  FStatus.Start(durations, static_cast<int>(FRefused.size()));
  if (!FRefused.empty())
    emit Warning(RefusedAtStartText());
  // The engine starts last, after the status was started, so the first progress event finds the
  // estimate ready.
  FEngine.Start(ARequest.Threads);
  return true;
}

void TRunController::BuildTasks(const std::string& AFolder) {
  // Everything left from an earlier run is dropped first: the engine's tasks, both index maps, the
  // refused list and the jobs' run states.
  FEngine.ClearTasks();
  FTaskRows.clear();
  FTaskOutputs.clear();
  FRefused.clear();
  FJobs.ResetRunStates();
  std::vector<TRunOutput> outputs;
  // An output is built for every row, FinishedEarlier rows included, so outputs stays indexed by
  // row. ResolveRunOutputs reports the rows whose output is taken, and the log gives the path each
  // of them writes.
  for (int row = 0; row < FJobs.Count(); ++row)
    outputs.push_back({FJobs.Job(row).Input.Path, AFolder + "/" + FJobs.Job(row).OutputName});
  for (const TRunOutputChange& change : ResolveRunOutputs(outputs))
    emit LogLine(Block(QStringLiteral("***Output file of job %1 is taken, it writes: %2")
                           .arg(change.Row + 1)
                           .arg(QString::fromStdString(change.Output))));
  for (int row = 0; row < FJobs.Count(); ++row) {
    if (FJobs.Job(row).State == TJobState::FinishedEarlier)
      continue;
    // The record comes from the job's profile and choices as they are now, whatever profile
    // the job had before; the engine applies the disc standard to it.
    TOutputOptions output;
    std::string error;
    // When the profile's record cannot be built, the job is refused before any engine task exists,
    // and the record's own error serves as the engine text.
    if (!RunRecord(FJobs.Job(row).Profile, output, error)) {
      MarkRefused(row,
                  Translated("TRunController",
                             QT_TRANSLATE_NOOP("TRunController", "所选输出格式的设置无效")),
                  error);
      continue;
    }
    TInputOptions input;
    // The input options start from their defaults; only the file name comes from the job.
    ResetInputOptions(input);
    input.FileName = FJobs.Job(row).Input.Path;
    const int32_t task = FEngine.AddTask(input.FileName, &input);
    // A task counts only when adding it and setting its output both succeed. Its row and output
    // path are then appended at the same position, which is the task's index in progress and
    // termination events.
    if (task >= 0 &&
        FEngine.SetOutputFile(task, outputs[static_cast<size_t>(row)].Output, &output)) {
      FTaskRows.push_back(row);
      FTaskOutputs.push_back(outputs[static_cast<size_t>(row)].Output);
      continue;
    }
    // The engine's message is read before RemoveTask, so the logged text is the one left by the
    // failed AddTask or SetOutputFile.
    const std::string engineText = FEngine.LastErrMsg();
    if (task >= 0)
      FEngine.RemoveTask(task);
    // A negative task means AddTask refused the input. Otherwise the task existed and
    // SetOutputFile refused the output, so the output folder is examined.
    MarkRefused(row, task >= 0 ? OutputRefusalText(AFolder) : InputRefusalText(input.FileName),
                engineText);
  }
}

void TRunController::MarkRefused(int ARow, const std::string& ASentence,
                                 const std::string& AEngineText) {
  // The job's message joins its input path, the sentence and the engine text. FRefused keeps only
  // the sentence, for the combined warning.
  FJobs.SetState(ARow, TJobState::Refused,
                 FailureText(FJobs.Job(ARow).Input.Path, ASentence, AEngineText));
  FRefused.emplace_back(ARow, ASentence);
  // Rows count from 0 but the log counts jobs from 1, so row 0 is logged as job 1.
  emit LogLine(Block(QStringLiteral("***Job %1 failed: ").arg(ARow + 1) +
                     QString::fromStdString(AEngineText)));
}

QString TRunController::RefusedAtStartText() const {
  // One refused job shows its own full message. With more, a header carries the count (for example
  // 3) and each file follows with its path and sentence.
  if (FRefused.size() == 1)
    return QString::fromStdString(FJobs.Job(FRefused.front().first).Message);
  std::vector<TRefusedFile> files;
  for (const auto& [row, sentence] : FRefused)
    files.push_back({FJobs.Job(row).Input.Path, sentence});
  return QString::fromStdString(
      FileReasonsText(tr("%1 个文件无法开始转换：").arg(FRefused.size()).toStdString(), files));
}

void TRunController::Stop() {
  // The flag is set first so that EndRun skips the power-off. The run's end still arrives through
  // the termination event.
  FUserStopped = true;
  FEngine.Stop(true);
}

void TRunController::Pause() {
  // Only converting jobs become paused; waiting jobs stay waiting. The estimate stops counting
  // time before the engine pauses.
  SetStates(TJobState::Converting, TJobState::Paused);
  FStatus.Pause();
  FEngine.Pause();
}

void TRunController::Resume() {
  // This mirrors Pause: paused jobs go back to converting, the estimate counts time again, and
  // then the engine resumes.
  SetStates(TJobState::Paused, TJobState::Converting);
  FStatus.Resume();
  FEngine.Resume();
}

void TRunController::SetStates(TJobState AFrom, TJobState ATo) {
  for (int row = 0; row < FJobs.Count(); ++row) {
    if (FJobs.Job(row).State == AFrom)
      FJobs.SetState(row, ATo);
  }
}

void TRunController::FFEngineProgress(const TProgressInfo& AInfo) {
  // Indices outside the current task list are dropped, so FTaskRows is never read out of range.
  if (AInfo.TaskIndex < 0 || AInfo.TaskIndex >= static_cast<int>(FTaskRows.size()))
    return;
  const int row = FTaskRows[static_cast<size_t>(AInfo.TaskIndex)];
  // The job's progress is copied and then updated, so fields the event does not carry, such as
  // Verified, are kept. A frame rate of 0 or less keeps the last known rate.
  TJobProgress progress = FJobs.Job(row).Progress;
  progress.CurrentUs = AInfo.CurrentDuration;
  progress.TotalUs = AInfo.TotalDuration;
  progress.SizeBytes = AInfo.CurrentSize;
  if (AInfo.FPS > 0)
    progress.FramesPerSecond = AInfo.FPS;
  FJobs.SetProgress(row, progress);
  // A job leaves Waiting on its first progress event. If the engine is paused at that moment, the
  // job goes straight to Paused.
  if (FJobs.Job(row).State == TJobState::Waiting)
    FJobs.SetState(row, FEngine.Paused() ? TJobState::Paused : TJobState::Converting);
  // The estimate is keyed by task index, not by row.
  FStatus.Progress(AInfo.TaskIndex, AInfo.CurrentDuration, AInfo.TotalDuration);
}

void TRunController::FFEngineTerminate(const TTerminateInfo& AInfo) {
  // A negative index is the end of the whole run. Any other index in range is the end of one task.
  if (AInfo.TaskIndex < 0) {
    EndRun();
  } else if (AInfo.TaskIndex < static_cast<int>(FTaskRows.size())) {
    const int row = FTaskRows[static_cast<size_t>(AInfo.TaskIndex)];
    // The tally is updated for every task end. Its branches follow the same order as those below,
    // so an exception counts as failed even when Finished is also set, and the tally agrees with
    // the job's state.
    FStatus.TaskEnded(AInfo);
    if (AInfo.Exception) {
      const std::string message = FailureText(
          FJobs.Job(row).Input.Path,
          EndCauseText(AInfo.Cause, AInfo.RefusedSetting, AInfo.OutputProblem), AInfo.ExceptionMsg);
      FJobs.SetState(row, TJobState::Failed, message);
      emit LogLine(Block(QStringLiteral("***Job %1 failed: ").arg(row + 1) +
                         QString::fromStdString(AInfo.ExceptionMsg)));
      emit Warning(QString::fromStdString(message));
    } else if (AInfo.Finished) {
      if (AInfo.Verified) {
        TJobProgress progress = FJobs.Job(row).Progress;
        progress.Verified = true;
        FJobs.SetProgress(row, progress);
      }
      // A finished job carries a message only when the engine gave a warning.
      FJobs.SetState(
          row, TJobState::Finished,
          AInfo.WarningMsg.empty() ? std::string() : FinishedWithWarningText(AInfo.WarningMsg));
    } else if (AInfo.Cause == TEndCause::NotStarted) {
      FJobs.SetState(row, TJobState::NotStarted, EndCauseText(TEndCause::NotStarted));
    } else {
      // What was written is kept under the output's name; nothing written leaves no file.
      const bool written = FJobs.Job(row).Progress.SizeBytes > 0;
      FJobs.SetState(row, TJobState::Stopped,
                     EndCauseText(TEndCause::Stopped) +
                         (written ? Translated("TRunController",
                                               QT_TRANSLATE_NOOP("TRunController",
                                                                 "，已转换的部分保存在“%1”中"),
                                               {FTaskOutputs[static_cast<size_t>(AInfo.TaskIndex)]})
                                  : std::string()));
    }
  }
  // Ended comes after EndRun, so the completion action has already been carried out when listeners
  // hear it.
  if (AInfo.TaskIndex < 0)
    emit Ended();
}

void TRunController::EndRun() {
  // FRunning is cleared before Ending, so Running() is already false for its listeners.
  FRunning = false;
  emit Ending();
  // Finish keeps the tallies, so EndNotice below still reports this run.
  FStatus.Finish();
  // Told by the desktop when the user is not looking at the window.
  if (!FActions.WindowActive())
    FActions.Notify(tr("转换结束"), FStatus.EndNotice());
  // The completion action is asked for only now, so a choice the user changed during the run takes
  // effect.
  switch (FActions.Completion()) {
    case TCompletion::OpenFolder:
      FActions.OpenOutputFolder();
      break;
    case TCompletion::PowerOff:
      // A run the user stopped does not power the computer off.
      if (!FUserStopped)
        FActions.PowerOff();
      break;
    case TCompletion::PlayNotice:
      FActions.PlayNotice();
      break;
    case TCompletion::Nothing:
      break;
  }
}
