// The state of a run beside the rows: the time left for the whole list in the status bar
// (at most once a second), the list's progress in the window title, and the tally of how the
// tasks ended.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <cstdint>
#include <vector>

#include "app/run/RunEstimate.h"

class QLabel;
class QMainWindow;
struct TTerminateInfo;

// UI thread only.
class TRunStatus : public QObject {
  Q_OBJECT
 public:
  // Puts its label ("lblTimeLeft", hidden between runs) into AWindow's status bar; ATitle is
  // the window's own title.
  TRunStatus(QMainWindow* AWindow, const QString& ATitle);

  // A run of tasks with these media durations (µs, 0 or less when unknown) starts; ARefused
  // jobs were refused by the engine and count as failed.
  void Start(const std::vector<int64_t>& ADurationsUs, int ARefused);
  void Progress(int ATask, int64_t ACurrentUs, int64_t ATotalUs);
  void TaskEnded(const TTerminateInfo& AInfo);
  void Pause();
  void Resume();
  // The run ended: the label goes, the title returns.
  void Finish();

  int FinishedJobs() const { return FFinished; }
  int FailedJobs() const { return FFailed; }
  // Stopped while they converted.
  int StoppedJobs() const { return FStopped; }
  // Stopped before they started.
  int NotStartedJobs() const { return FNotStarted; }
  // Ended without finishing or failing: stopped, or never started after a stop.
  int UnfinishedJobs() const { return FStopped + FNotStarted; }
  // What the run's end says in the status bar: the designed text when every job finished,
  // otherwise how many jobs finished, failed, stopped and did not start.
  QString EndText() const;
  // The body of the desktop notification of the run's end.
  QString EndNotice() const;
  QLabel* TimeLeftLabel() const { return FLabel; }

 private:
  void Show();

  QMainWindow* FWindow;
  QString FTitle;
  QLabel* FLabel = nullptr;
  QElapsedTimer FClock;
  TRunEstimate FEstimate;
  bool FRunning = false;
  // The counts as a text: "完成 n 个" and each other count that is not 0.
  QString Counts() const;

  int FFinished = 0;
  int FFailed = 0;
  int FStopped = 0;
  int FNotStarted = 0;
};
