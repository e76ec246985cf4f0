// The run control of the main window: Start builds one engine task per job row, Stop, Pause and
// Resume, progress into the rows, the end of each task and of the run, and the completion
// action.
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeView>

#include "MainWindow.h"
#include "OptionsDialog.h"
#include "OutputNaming.h"
#include "RunPanel.h"
#include "RunStatus.h"
#include "app/jobs/JobPlan.h"

namespace {

const QString kAppTitle = QStringLiteral("VelnorMP4/MPG格式转换器");

std::string ToS(const QString& AText) {
  return AText.toStdString();
}

}  // namespace

int TMainWindow::RunThreadCount() const {
  return FOptions->MultiThread() ? FCountBox->currentIndex() + 1 : 1;
}

void TMainWindow::LockSettings(bool ALocked) {
  for (QWidget* widget : {static_cast<QWidget*>(FAfterDoneBox), static_cast<QWidget*>(FIfExistsBox),
                          static_cast<QWidget*>(FPriorityBox), static_cast<QWidget*>(FCountBox),
                          findChild<QWidget*>(QStringLiteral("btnBrowse"))})
    widget->setEnabled(!ALocked);
  FControls.FormatList.SetEnabled(!ALocked);
  const auto position = SelectedProfile(FControls);
  const TProfileFormat* format = position ? FindProfileFormat(*position) : nullptr;
  const bool audioOnly = format != nullptr && IsAudioOnly(*format);
  for (const TChoiceKind kind : kFillOrder) {
    const bool video = kind == TChoiceKind::Resolution || kind == TChoiceKind::VideoBitrate ||
                       kind == TChoiceKind::Aspect || kind == TChoiceKind::FrameRate;
    FControls.Box(kind).SetEnabled(!ALocked && !(video && audioOnly));
  }
  // Rows keep the positions the run's events address while it goes on.
  MoveSet.SetEnabled(!ALocked);
}

bool TMainWindow::BuildTasks() {
  FEngine->ClearTasks();
  FTaskRows.clear();
  FJobs->ResetRunStates();
  const std::string folder = ToS(OutputFolder());
  std::vector<TRunOutput> outputs;
  for (int row = 0; row < FJobs->Count(); ++row) {
    const TJob& job = FJobs->Job(row);
    outputs.push_back({job.Input.Path, folder + "/" + job.OutputName});
  }
  for (const TRunOutputChange& change : ResolveRunOutputs(outputs))
    LogBlock(QStringLiteral("***Output file of job %1 is taken, it writes: %2")
                 .arg(change.Row + 1)
                 .arg(QString::fromStdString(change.Output)));
  for (int row = 0; row < FJobs->Count(); ++row) {
    const TJob& job = FJobs->Job(row);
    // The record comes from the job's profile and choices as they are now, whatever profile
    // the job had before; the engine applies the disc standard to it.
    TOutputOptions output;
    std::string error;
    if (!RunRecord(job.Profile, output, error)) {
      MarkRefused(row, QString::fromStdString(error));
      continue;
    }
    TInputOptions input;
    ResetInputOptions(input);
    input.FileName = job.Input.Path;
    const int32_t task = FEngine->AddTask(input.FileName, &input);
    if (task >= 0 &&
        FEngine->SetOutputFile(task, outputs[static_cast<size_t>(row)].Output, &output)) {
      FTaskRows.push_back(row);
      continue;
    }
    if (task >= 0)
      FEngine->RemoveTask(task);
    MarkRefused(row, QString::fromStdString(FEngine->LastErrMsg()));
  }
  return true;
}

void TMainWindow::MarkRefused(int ARow, const QString& AMessage) {
  FJobs->SetState(ARow, TJobState::Refused, AMessage.toStdString());
  LogBlock(QStringLiteral("***Job %1 failed: ").arg(ARow + 1) + AMessage);
}

void TMainWindow::btnStartClick() {
  // A run that has ended leaves the engine "working" until its tasks are cleared.
  if (FJobs->Count() == 0 || (FEngine->Working() && !FEngine->Terminated()))
    return;
  FEngine->ThreadPriority = static_cast<TThreadPriority>(FPriorityBox->currentIndex());
  if (!BuildTasks())
    return;
  FUserStopped = false;
  AddSet.SetEnabled(false);
  RemoveSet.SetEnabled(false);
  RenameSet.SetEnabled(false);
  ClearSet.SetEnabled(false);
  StartSet.SetEnabled(false);
  LockSettings(true);
  StopSet.SetEnabled(true);
  PauseSet.SetEnabled(true);
  ResumeSet.SetEnabled(false);
  FRunPanel->ShowPauseButton(true);
  // The media length of each task, as its input was opened for the run.
  std::vector<int64_t> durations;
  for (size_t task = 0; task < FTaskRows.size(); ++task) {
    TAVProbe* probe = FEngine->TaskAVProbe(static_cast<int32_t>(task), 0);
    durations.push_back(probe != nullptr ? probe->FileStreamInfo().Duration : -1);
  }
  FRunStatus->Start(durations, FJobs->Count() - static_cast<int>(FTaskRows.size()));
  FEngine->Start(RunThreadCount());
}

void TMainWindow::btnStopClick() {
  FUserStopped = true;
  StopSet.SetEnabled(false);
  FRunPanel->btnStart->setEnabled(true);
  LockSettings(false);
  FEngine->Stop(true);
}

void TMainWindow::SetConvertingState(TJobState AFrom, TJobState ATo) {
  for (int row = 0; row < FJobs->Count(); ++row) {
    if (FJobs->Job(row).State == AFrom)
      FJobs->SetState(row, ATo);
  }
}

void TMainWindow::btnPauseClick() {
  SetConvertingState(TJobState::Converting, TJobState::Paused);
  PauseSet.SetEnabled(false);
  ResumeSet.SetEnabled(true);
  FRunPanel->ShowPauseButton(false);
  FRunStatus->Pause();
  FEngine->Pause();
}

void TMainWindow::btnResumeClick() {
  SetConvertingState(TJobState::Paused, TJobState::Converting);
  PauseSet.SetEnabled(true);
  ResumeSet.SetEnabled(false);
  FRunPanel->ShowPauseButton(true);
  FRunStatus->Resume();
  FEngine->Resume();
}

void TMainWindow::FFEngineProgress(const TProgressInfo& AInfo) {
  if (AInfo.TaskIndex < 0 || AInfo.TaskIndex >= static_cast<int>(FTaskRows.size()))
    return;
  const int row = FTaskRows[static_cast<size_t>(AInfo.TaskIndex)];
  TJobProgress progress = FJobs->Job(row).Progress;
  progress.CurrentUs = AInfo.CurrentDuration;
  progress.TotalUs = AInfo.TotalDuration;
  progress.SizeBytes = AInfo.CurrentSize;
  if (AInfo.FPS > 0)
    progress.FramesPerSecond = AInfo.FPS;
  FJobs->SetProgress(row, progress);
  if (FJobs->Job(row).State == TJobState::Waiting)
    FJobs->SetState(row, FEngine->Paused() ? TJobState::Paused : TJobState::Converting);
  FRunStatus->Progress(AInfo.TaskIndex, AInfo.CurrentDuration, AInfo.TotalDuration);
}

void TMainWindow::FFEngineTerminate(const TTerminateInfo& AInfo) {
  if (AInfo.TaskIndex < 0) {
    RemoveSet.SetEnabled(false);
    RenameSet.SetEnabled(false);
    ClearSet.SetEnabled(true);
    StopSet.SetEnabled(false);
    PauseSet.SetEnabled(false);
    ResumeSet.SetEnabled(false);
    LockSettings(false);
    statusBar()->showMessage(
        QStringLiteral("所有视频转换完成！如需转换其他视频文件，您可以点击“清空”按钮“清空”转换列表"
                       "，然后进行添加文件。"));
    FRunStatus->Finish();
    // Told by the desktop when the user is not looking at the window.
    if (!isActiveWindow()) {
      const TRunStatus& run = *FRunStatus;
      QString body =
          QStringLiteral("完成 %1 个，失败 %2 个").arg(run.FinishedJobs()).arg(run.FailedJobs());
      if (run.UnfinishedJobs() > 0)
        body += QStringLiteral("，未完成 %1 个").arg(run.UnfinishedJobs());
      FDialogs.Notify(QStringLiteral("转换结束"), body);
    }
    switch (FAfterDoneBox->currentIndex()) {
      case 0:
        FDialogs.OpenUrl(QUrl::fromLocalFile(OutputFolder()));
        break;
      case 1:
        // A run the user stopped does not power the computer off.
        if (!FUserStopped)
          FDialogs.PowerOff();
        break;
      default:
        // The list has no item of its own for the options dialog's sound; the dialog's choice
        // shows there as "不进行任何操作".
        if (FOptions->Values().AfterDone == 2)
          FDialogs.PlayNotice();
        break;
    }
  } else if (AInfo.TaskIndex < static_cast<int>(FTaskRows.size())) {
    const int row = FTaskRows[static_cast<size_t>(AInfo.TaskIndex)];
    FRunStatus->TaskEnded(AInfo);
    if (AInfo.Exception) {
      FJobs->SetState(row, TJobState::Failed, AInfo.ExceptionMsg);
      LogBlock(QStringLiteral("***Job %1 failed: ").arg(row + 1) +
               QString::fromStdString(AInfo.ExceptionMsg));
    } else {
      FJobs->SetState(row, AInfo.Finished ? TJobState::Finished : TJobState::Stopped);
    }
  }
  if (AInfo.Exception)
    FDialogs.Warning(QString::fromStdString(AInfo.ExceptionMsg), kAppTitle);
  if (AInfo.TaskIndex < 0)
    emit RunEnded();
}
