// The run control of the main window: Start builds one engine task per job row, Stop, Pause and
// Resume, progress into the rows, the end of each task and of the run, and the completion
// action.
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeView>

#include "JobText.h"
#include "MainWindow.h"
#include "OptionsDialog.h"
#include "OutputNaming.h"
#include "RunPanel.h"
#include "RunStatus.h"

namespace {

const QString kAppTitle = QStringLiteral("VelnorMP4/MPG格式转换器");

std::string ToS(const QString& AText) {
  return AText.toStdString();
}

// The output record of a job as the run gives it to the engine: the stored record updated from
// the row's parameter columns. False with AError when a number column is not a decimal integer.
bool OutputFromRow(const TJob& AJob, TOutputOptions& AOutput, QString& AError) {
  const auto& c = AJob.Columns;
  const auto integer = [&AError](const QString& AText, int32_t& AValue) {
    bool ok = false;
    const int value = AText.toInt(&ok);
    if (!ok) {
      AError = QStringLiteral("'%1' is not a valid integer value").arg(AText);
      return false;
    }
    AValue = value;
    return true;
  };
  AOutput = AJob.Output;
  if (!c[jcVideoCodec].isEmpty()) {
    AOutput.VideoCodec = ToS(c[jcVideoCodec]);
    AOutput.VideoPreset = c[jcVideoCodec] == QStringLiteral("libx264") ? "libx264-default" : "";
  }
  if (!c[jcAudioCodec].isEmpty() && c[jcAudioCodec] != QStringLiteral("AUTO"))
    AOutput.AudioCodec = ToS(c[jcAudioCodec]);
  if (!c[jcAudioChannels].isEmpty() && !integer(c[jcAudioChannels], AOutput.AudioChannels))
    return false;
  AOutput.VideoTag = !c[jcVideoTag].isEmpty() && c[jcVideoCodec] != QStringLiteral("libx264")
                         ? ToS(c[jcVideoTag])
                         : std::string();
  if (!c[jcFileExt].isEmpty())
    AOutput.FileExt = ToS(c[jcFileExt]);
  if (!c[jcFrameSize].isEmpty())
    AOutput.FrameSize = ToS(c[jcFrameSize]);
  if (!c[jcVideoBitrate].isEmpty() && !integer(c[jcVideoBitrate], AOutput.VideoBitrate))
    return false;
  if (!c[jcFrameRate].isEmpty())
    AOutput.FrameRate = ToS(c[jcFrameRate]);
  if (c[jcAudioBitrate] != QStringLiteral("-1000") &&
      c[jcAudioBitrate] != QStringLiteral("-2000") &&
      !integer(c[jcAudioBitrate], AOutput.AudioBitrate))
    return false;
  if (!c[jcAudioSampleRate].isEmpty() && c[jcAudioSampleRate] != QStringLiteral("AUTO") &&
      !integer(c[jcAudioSampleRate], AOutput.AudioSampleRate))
    return false;
  if (!c[jcAspectRatio].isEmpty())
    AOutput.FrameAspectRatio = ToS(c[jcAspectRatio]);
  AOutput.DisableVideo = c[jcDisableVideo] == QStringLiteral("True");
  if (!c[jcTargetType].isEmpty()) {
    const QString& target = c[jcTargetType];
    AOutput.TargetType = target == QStringLiteral("vcd")    ? ttVCD
                         : target == QStringLiteral("svcd") ? ttSVCD
                         : target == QStringLiteral("dvd")  ? ttDVD
                                                            : ttIgnore;
  }
  AOutput.NormType = c[jcNormType] == QStringLiteral("PAL")    ? ntPAL
                     : c[jcNormType] == QStringLiteral("NTSC") ? ntNTSC
                                                               : ntAuto;
  return true;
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
  const std::string folder = ToS(OutputFolder());
  std::vector<TRunOutput> outputs;
  for (int row = 0; row < FJobs->Count(); ++row)
    outputs.push_back(
        {ToS(FJobs->Text(row, jcInputFile)), folder + "/" + ToS(FJobs->Text(row, jcOutputFile))});
  for (const TRunOutputChange& change : ResolveRunOutputs(outputs))
    LogBlock(QStringLiteral("***Output file of job %1 is taken, it writes: %2")
                 .arg(change.Row + 1)
                 .arg(QString::fromStdString(change.Output)));
  for (int row = 0; row < FJobs->Count(); ++row) {
    TJob& job = FJobs->MutableJob(row);
    job.Failure.clear();
    job.Input.FileName = ToS(job.Columns[jcInputFile]);
    TOutputOptions output;
    QString error;
    if (!OutputFromRow(job, output, error)) {
      FEngine->ClearTasks();
      FTaskRows.clear();
      FDialogs.Warning(error, kAppTitle);
      return false;
    }
    job.Output = output;
    const int32_t task = FEngine->AddTask(job.Input.FileName, &job.Input);
    if (task >= 0 &&
        FEngine->SetOutputFile(task, outputs[static_cast<size_t>(row)].Output, &job.Output)) {
      FTaskRows.push_back(row);
      FJobs->SetText(row, jcTaskNumber, QString::number(task + 1));
      continue;
    }
    if (task >= 0)
      FEngine->RemoveTask(task);
    MarkFailed(row, QString::fromStdString(FEngine->LastErrMsg()));
  }
  return true;
}

void TMainWindow::MarkFailed(int ARow, const QString& AMessage) {
  FJobs->MutableJob(ARow).Failure = AMessage;
  FJobs->SetText(ARow, jcProgress, QStringLiteral("失败"));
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

void TMainWindow::btnPauseClick() {
  PauseSet.SetEnabled(false);
  ResumeSet.SetEnabled(true);
  FRunPanel->ShowPauseButton(false);
  FRunStatus->Pause();
  FEngine->Pause();
}

void TMainWindow::btnResumeClick() {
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
  FJobs->SetText(row, jcProgress,
                 QString::fromStdString(ProgressText(AInfo.CurrentDuration, AInfo.TotalDuration)));
  if (AInfo.FPS > 0)
    FJobs->SetText(row, jcFps, QString::number(AInfo.FPS));
  FJobs->SetText(row, jcCurrentTime,
                 QString::fromStdString(SecToDate(AInfo.CurrentDuration / 1000000)));
  FJobs->SetText(row, jcConvertedSize, QString::fromStdString(SizeText(AInfo.CurrentSize)));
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
    if (AInfo.Finished)
      FJobs->SetText(row, jcProgress, QStringLiteral("100%"));
    if (AInfo.Exception)
      MarkFailed(row, QString::fromStdString(AInfo.ExceptionMsg));
  }
  if (AInfo.Exception)
    FDialogs.Warning(QString::fromStdString(AInfo.ExceptionMsg), kAppTitle);
  if (AInfo.TaskIndex < 0)
    emit RunEnded();
}
