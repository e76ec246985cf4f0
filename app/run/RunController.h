// A conversion run of the whole job list: Start builds one engine task per job (its record from
// the job's profile as it is then), Stop, Pause and Resume steer the engine, the engine's
// progress and termination events reach the jobs, and the end of the run carries out the
// completion action. The window follows through the signals.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/jobs/Job.h"
#include "engine/options/OptionRecords.h"
#include "engine/task/ThreadPriority.h"

class TFFEngine;
class TJobListModel;
class TRunStatus;

// What the end of a run does, chosen when it ends.
enum class TCompletion { OpenFolder, PowerOff, Nothing, PlayNotice };

// The desktop calls of a run's end; the window points them at its replaceable dialogs.
struct TRunActions {
  std::function<void()> OpenOutputFolder;
  std::function<void()> PowerOff;
  std::function<void(const QString& ASummary, const QString& ABody)> Notify;
  std::function<void()> PlayNotice;
  // The completion action chosen now.
  std::function<TCompletion()> Completion;
  // Whether the user is looking at the window (no desktop notification then).
  std::function<bool()> WindowActive;
};

// What a run starts with.
struct TRunRequest {
  TThreadPriority Priority = tpNormal;
  int Threads = 1;
  std::string OutputFolder;
};

// UI thread only. Owns the engine's progress and termination handlers while it lives.
class TRunController : public QObject {
  Q_OBJECT
 public:
  // Sets the engine's progress and termination handlers; whoever destroys the engine or the
  // controller detaches them first (TEngineBridge::Detach).
  TRunController(TFFEngine& AEngine, TJobListModel& AJobs, TRunStatus& AStatus,
                 TRunActions AActions, QObject* AParent = nullptr);

  // Starts a run over every job but those finished before the list was restored; false, with
  // nothing changed, when no job is left to run or a run is going on. Jobs the engine refuses
  // fail at once and are told in one Warning.
  bool Start(const TRunRequest& ARequest);
  // A run was started and has not ended yet.
  bool Running() const;
  void Stop();
  void Pause();
  void Resume();
  // No event reaches the jobs from now on (the window closes).
  void Detach();

  // The engine's events, on the UI thread.
  void FFEngineProgress(const TProgressInfo& AInfo);
  void FFEngineTerminate(const TTerminateInfo& AInfo);

 signals:
  void LogLine(const QString& ALine);
  // A task failed, or jobs were refused at the start: the window shows AText, which names the
  // input files and says why in Chinese.
  void Warning(const QString& AText);
  // The run has ended; the completion action follows at once.
  void Ending();
  // The end of the run was handled, its completion action included.
  void Ended();

 private:
  void BuildTasks(const std::string& AFolder);
  // ARow's job is refused: ASentence says why, AEngineText is the engine's own text.
  void MarkRefused(int ARow, const std::string& ASentence, const std::string& AEngineText);
  // The one message of the jobs refused at the start (empty when none was).
  QString RefusedAtStartText() const;
  // Every job in state AFrom goes to ATo.
  void SetStates(TJobState AFrom, TJobState ATo);
  void EndRun();

  TFFEngine& FEngine;
  TJobListModel& FJobs;
  TRunStatus& FStatus;
  TRunActions FActions;
  std::string FOutputFolder;
  bool FUserStopped = false;
  bool FDetached = false;
  bool FRunning = false;
  // The rows refused at the start of the current run, with the sentence saying why.
  std::vector<std::pair<int, std::string>> FRefused;
  // The row of each engine task of the current run, by task index.
  std::vector<int> FTaskRows;
  // The output path of each engine task of the current run, by task index.
  std::vector<std::string> FTaskOutputs;
};
