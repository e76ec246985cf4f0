// The state of a run beside the rows: time left, title progress, the tally of ended tasks.
#include "app/run/RunStatus.h"

#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

#include "engine/options/OptionRecords.h"

// The window becomes the status's QObject parent. The label is handed to the status bar.
TRunStatus::TRunStatus(QMainWindow* AWindow, const QString& ATitle)
    : QObject(AWindow), FWindow(AWindow), FTitle(ATitle) {
  FLabel = new QLabel;
  FLabel->setObjectName(QStringLiteral("lblTimeLeft"));
  FLabel->setVisible(false);
  FWindow->statusBar()->addPermanentWidget(FLabel);
  // The clock runs from construction; the estimate only uses differences between its readings.
  FClock.start();
}

void TRunStatus::Start(const std::vector<int64_t>& ADurationsUs, int ARefused) {
  FEstimate.Start(ADurationsUs, FClock.elapsed());
  FRunning = true;
  FFinished = 0;
  // Refused jobs count as failed from the start of the run.
  FFailed = ARefused;
  FStopped = 0;
  FNotStarted = 0;
  FLabel->setVisible(true);
  Show();
}

void TRunStatus::Progress(int ATask, int64_t ACurrentUs, int64_t ATotalUs) {
  FEstimate.Progress(ATask, ACurrentUs, ATotalUs);
  Show();
}

void TRunStatus::TaskEnded(const TTerminateInfo& AInfo) {
  // The order matters: an exception counts as failed even when Finished is also set.
  if (AInfo.Exception)
    ++FFailed;
  else if (AInfo.Finished)
    ++FFinished;
  else if (AInfo.Cause == TEndCause::NotStarted)
    ++FNotStarted;
  else
    ++FStopped;
  FEstimate.TaskEnded(AInfo.TaskIndex);
  Show();
}

void TRunStatus::Pause() {
  FEstimate.Pause(FClock.elapsed());
}

void TRunStatus::Resume() {
  FEstimate.Resume(FClock.elapsed());
}

void TRunStatus::Finish() {
  // The counts are kept after Finish, so EndText and EndNotice can report the run.
  FRunning = false;
  FLabel->setVisible(false);
  FLabel->clear();
  FWindow->setWindowTitle(FTitle);
}

void TRunStatus::Show() {
  if (!FRunning)
    return;
  // The title is updated on every call; only the time-left text is limited by TextDue.
  FWindow->setWindowTitle(
      QString::fromStdString(RunTitle(FEstimate.Percent(), FTitle.toStdString())));
  const int64_t now = FClock.elapsed();
  if (FEstimate.TextDue(now))
    FLabel->setText(QString::fromStdString(TimeLeftText(FEstimate.SecondsLeft(now))));
}

QString TRunStatus::Counts() const {
  QString text = tr("完成 %1 个").arg(FFinished);
  // Each further count is appended only when it is above 0. Example: 3 finished and 1 failed give
  // 完成 3 个，失败 1 个.
  const struct {
    int Count;
    const char* Text;
  } others[] = {{FFailed, QT_TR_NOOP("，失败 %1 个")},
                {FStopped, QT_TR_NOOP("，已停止 %1 个")},
                {FNotStarted, QT_TR_NOOP("，未开始 %1 个")}};
  for (const auto& other : others) {
    if (other.Count > 0)
      text += tr(other.Text).arg(other.Count);
  }
  return text;
}

QString TRunStatus::EndText() const {
  // Only when no job failed, stopped or stayed unstarted is the fixed all-done text shown.
  if (FFailed + FStopped + FNotStarted == 0)
    return tr(
        "所有视频转换完成！如需转换其他视频文件，您可以点击“清空”按钮“清空”转换列表，然后进行添加"
        "文件。");
  QString text = tr("转换结束：%1。").arg(Counts());
  // The hint about hovering over the failure is added only when some job failed.
  if (FFailed > 0)
    text += tr("把鼠标移到“失败”上可以看到原因。");
  return text;
}

QString TRunStatus::EndNotice() const {
  // When every job finished, only the finished count is given; otherwise the same counts as the
  // status bar text.
  return FFailed + FStopped + FNotStarted == 0 ? tr("所有视频转换完成（%1 个）").arg(FFinished)
                                               : Counts();
}
