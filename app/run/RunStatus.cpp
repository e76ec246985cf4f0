// The state of a run beside the rows: time left, title progress, the tally of ended tasks.
#include "app/run/RunStatus.h"

#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

#include "engine/options/OptionRecords.h"

TRunStatus::TRunStatus(QMainWindow* AWindow, const QString& ATitle)
    : QObject(AWindow), FWindow(AWindow), FTitle(ATitle) {
  FLabel = new QLabel;
  FLabel->setObjectName(QStringLiteral("lblTimeLeft"));
  FLabel->setVisible(false);
  FWindow->statusBar()->addPermanentWidget(FLabel);
  FClock.start();
}

void TRunStatus::Start(const std::vector<int64_t>& ADurationsUs, int ARefused) {
  FEstimate.Start(ADurationsUs, FClock.elapsed());
  FRunning = true;
  FFinished = 0;
  FFailed = ARefused;
  FUnfinished = 0;
  FLabel->setVisible(true);
  Show();
}

void TRunStatus::Progress(int ATask, int64_t ACurrentUs, int64_t ATotalUs) {
  FEstimate.Progress(ATask, ACurrentUs, ATotalUs);
  Show();
}

void TRunStatus::TaskEnded(const TTerminateInfo& AInfo) {
  if (AInfo.Exception)
    ++FFailed;
  else if (AInfo.Finished)
    ++FFinished;
  else
    ++FUnfinished;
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
  FRunning = false;
  FLabel->setVisible(false);
  FLabel->clear();
  FWindow->setWindowTitle(FTitle);
}

void TRunStatus::Show() {
  if (!FRunning)
    return;
  FWindow->setWindowTitle(
      QString::fromStdString(RunTitle(FEstimate.Percent(), FTitle.toStdString())));
  const int64_t now = FClock.elapsed();
  if (FEstimate.TextDue(now))
    FLabel->setText(QString::fromStdString(TimeLeftText(FEstimate.SecondsLeft(now))));
}
