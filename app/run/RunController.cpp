// The run of the job list.
#include "app/run/RunController.h"

#include <utility>

#include "app/jobs/JobListModel.h"
#include "app/jobs/JobPlan.h"
#include "app/jobs/OutputNaming.h"
#include "app/run/RunStatus.h"
#include "core/MainThreadQueue.h"
#include "engine/FFEngine.h"

namespace {

QString Block(const QString& ALine) {
  return QLatin1Char('\n') + ALine + QLatin1Char('\n');
}

}  // namespace

TRunController::TRunController(TFFEngine& AEngine, TJobListModel& AJobs, TRunStatus& AStatus,
                               TRunActions AActions, QObject* AParent)
    : QObject(AParent),
      FEngine(AEngine),
      FJobs(AJobs),
      FStatus(AStatus),
      FActions(std::move(AActions)) {
  FEngine.SetOnProgress([this](void*, PProgressInfo AInfo) {
    if (!FDetached)
      FFEngineProgress(*AInfo);
  });
  // Termination events arrive on engine threads; their handling runs on the UI thread.
  FEngine.SetOnTerminate([this](void*, const TTerminateInfo& AInfo) {
    TMainThreadQueue::Instance().Synchronize([this, &AInfo] {
      if (!FDetached)
        FFEngineTerminate(AInfo);
    });
  });
}

void TRunController::Detach() {
  FDetached = true;
}

bool TRunController::Start(const TRunRequest& ARequest) {
  // A run that has ended leaves the engine "working" until its tasks are cleared.
  if (FJobs.Count() == 0 || (FEngine.Working() && !FEngine.Terminated()))
    return false;
  FEngine.ThreadPriority = ARequest.Priority;
  FOutputFolder = ARequest.OutputFolder;
  BuildTasks(ARequest.OutputFolder);
  FUserStopped = false;
  // The media length of each task, as its input was opened for the run.
  std::vector<int64_t> durations;
  for (size_t task = 0; task < FTaskRows.size(); ++task) {
    TAVProbe* probe = FEngine.TaskAVProbe(static_cast<int32_t>(task), 0);
    durations.push_back(probe != nullptr ? probe->FileStreamInfo().Duration : -1);
  }
  FStatus.Start(durations, FJobs.Count() - static_cast<int>(FTaskRows.size()));
  FEngine.Start(ARequest.Threads);
  return true;
}

void TRunController::BuildTasks(const std::string& AFolder) {
  FEngine.ClearTasks();
  FTaskRows.clear();
  FJobs.ResetRunStates();
  std::vector<TRunOutput> outputs;
  for (int row = 0; row < FJobs.Count(); ++row)
    outputs.push_back({FJobs.Job(row).Input.Path, AFolder + "/" + FJobs.Job(row).OutputName});
  for (const TRunOutputChange& change : ResolveRunOutputs(outputs))
    emit LogLine(Block(QStringLiteral("***Output file of job %1 is taken, it writes: %2")
                           .arg(change.Row + 1)
                           .arg(QString::fromStdString(change.Output))));
  for (int row = 0; row < FJobs.Count(); ++row) {
    // The record comes from the job's profile and choices as they are now, whatever profile
    // the job had before; the engine applies the disc standard to it.
    TOutputOptions output;
    std::string error;
    if (!RunRecord(FJobs.Job(row).Profile, output, error)) {
      MarkRefused(row, error);
      continue;
    }
    TInputOptions input;
    ResetInputOptions(input);
    input.FileName = FJobs.Job(row).Input.Path;
    const int32_t task = FEngine.AddTask(input.FileName, &input);
    if (task >= 0 &&
        FEngine.SetOutputFile(task, outputs[static_cast<size_t>(row)].Output, &output)) {
      FTaskRows.push_back(row);
      continue;
    }
    if (task >= 0)
      FEngine.RemoveTask(task);
    MarkRefused(row, FEngine.LastErrMsg());
  }
}

void TRunController::MarkRefused(int ARow, const std::string& AMessage) {
  FJobs.SetState(ARow, TJobState::Refused, AMessage);
  emit LogLine(
      Block(QStringLiteral("***Job %1 failed: ").arg(ARow + 1) + QString::fromStdString(AMessage)));
}

void TRunController::Stop() {
  FUserStopped = true;
  FEngine.Stop(true);
}

void TRunController::Pause() {
  SetStates(TJobState::Converting, TJobState::Paused);
  FStatus.Pause();
  FEngine.Pause();
}

void TRunController::Resume() {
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
  if (AInfo.TaskIndex < 0 || AInfo.TaskIndex >= static_cast<int>(FTaskRows.size()))
    return;
  const int row = FTaskRows[static_cast<size_t>(AInfo.TaskIndex)];
  TJobProgress progress = FJobs.Job(row).Progress;
  progress.CurrentUs = AInfo.CurrentDuration;
  progress.TotalUs = AInfo.TotalDuration;
  progress.SizeBytes = AInfo.CurrentSize;
  if (AInfo.FPS > 0)
    progress.FramesPerSecond = AInfo.FPS;
  FJobs.SetProgress(row, progress);
  if (FJobs.Job(row).State == TJobState::Waiting)
    FJobs.SetState(row, FEngine.Paused() ? TJobState::Paused : TJobState::Converting);
  FStatus.Progress(AInfo.TaskIndex, AInfo.CurrentDuration, AInfo.TotalDuration);
}

void TRunController::FFEngineTerminate(const TTerminateInfo& AInfo) {
  if (AInfo.TaskIndex < 0) {
    EndRun();
  } else if (AInfo.TaskIndex < static_cast<int>(FTaskRows.size())) {
    const int row = FTaskRows[static_cast<size_t>(AInfo.TaskIndex)];
    FStatus.TaskEnded(AInfo);
    if (AInfo.Exception) {
      FJobs.SetState(row, TJobState::Failed, AInfo.ExceptionMsg);
      emit LogLine(Block(QStringLiteral("***Job %1 failed: ").arg(row + 1) +
                         QString::fromStdString(AInfo.ExceptionMsg)));
    } else {
      FJobs.SetState(row, AInfo.Finished ? TJobState::Finished : TJobState::Stopped);
    }
  }
  if (AInfo.Exception)
    emit Warning(QString::fromStdString(AInfo.ExceptionMsg));
  if (AInfo.TaskIndex < 0)
    emit Ended();
}

void TRunController::EndRun() {
  emit Ending();
  FStatus.Finish();
  // Told by the desktop when the user is not looking at the window.
  if (!FActions.WindowActive()) {
    QString body =
        tr("完成 %1 个，失败 %2 个").arg(FStatus.FinishedJobs()).arg(FStatus.FailedJobs());
    if (FStatus.UnfinishedJobs() > 0)
      body += tr("，未完成 %1 个").arg(FStatus.UnfinishedJobs());
    FActions.Notify(tr("转换结束"), body);
  }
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
