// The window side of bench/chaos.sh (a program, not a test): the real main window, offscreen,
// converting a job list while the script interrupts it, and the window's next start.
//
// Usage: chaos_window_driver run INI READY_FILE FILE...
//          adds the files, keeps the journal, starts the run and writes READY_FILE once it
//          runs; SIGUSR1 pauses the run and resumes it half a second later, SIGUSR2 stops it,
//          SIGTERM ends the window as any stop signal does. At the end of the run prints one
//          summary line per job and closes the window normally (exit 0 when every job
//          finished, 1 otherwise).
//        chaos_window_driver restore INI
//          starts the window as the next start does (stale outputs and orphaned scratch folders
//          go), answers Yes to restoring a journal it finds, prints "restored N" and one
//          "job STATE INPUT" line per restored job, and closes normally.
// Messages and questions go to standard error, each line starting with "velnor: ".
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>

#include "app/jobs/JobOutcome.h"
#include "app/main_window/MainWindow.h"
#include "app/main_window/ProcessEnding.h"
#include "app/run/RunStatus.h"
#include "app/settings/Skins.h"

namespace {

int gSignalPipe[2] = {-1, -1};

void OnControlSignal(int ASignal) {
  const char code = static_cast<char>(ASignal);
  [[maybe_unused]] const ssize_t written = ::write(gSignalPipe[1], &code, 1);
}

void ToStandardError(TMainWindow& AWindow) {
  const auto say = [](const QString& AText, const QString&) {
    std::fprintf(stderr, "velnor: %s\n", AText.toLocal8Bit().constData());
  };
  AWindow.Dialogs().Message = say;
  AWindow.Dialogs().Warning = say;
  AWindow.Dialogs().Question = [say](const QString& AText, const QString& ATitle) {
    say(AText, ATitle);
    return true;
  };
  AWindow.Dialogs().OpenUrl = [](const QUrl&) {};
  AWindow.Dialogs().PowerOff = [] {};
  AWindow.Dialogs().Notify = [](const QString&, const QString&) {};
  AWindow.Dialogs().PlayNotice = [] {};
}

const char* StateWord(TJobState AState) {
  switch (AState) {
    case TJobState::Finished:
    case TJobState::FinishedEarlier:
      return "finished";
    case TJobState::Failed:
    case TJobState::Refused:
      return "failed";
    case TJobState::Stopped:
      return "stopped";
    default:
      return "waiting";
  }
}

}  // namespace

int main(int argc, char** argv) {
  CatchStopSignals();
  QApplication app(argc, argv);
  InitResources();
  const QStringList args = QCoreApplication::arguments();
  const bool run = args.size() >= 5 && args[1] == QStringLiteral("run");
  const bool restore = args.size() == 3 && args[1] == QStringLiteral("restore");
  if (!run && !restore) {
    std::fprintf(stderr,
                 "usage: chaos_window_driver run INI READY_FILE FILE...\n"
                 "       chaos_window_driver restore INI\n");
    return 2;
  }
  TMainWindow window(args[2].toStdString(), QCoreApplication::applicationDirPath().toStdString());
  ToStandardError(window);
  window.show();
  TProcessEnding ending(window);
  window.OpenJournal();

  if (restore) {
    const TJobListModel& jobs = window.Jobs();
    std::printf("restored %d\n", jobs.Count());
    for (int row = 0; row < jobs.Count(); ++row)
      std::printf("job %s %s\n", StateWord(jobs.Job(row).State), jobs.Job(row).Input.Path.c_str());
    std::fflush(stdout);
    window.close();
    return ending.ExitCode();
  }

  // SIGUSR1 and SIGUSR2 reach the UI thread through a pipe.
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, gSignalPipe) != 0)
    return 2;
  QSocketNotifier notifier(gSignalPipe[0], QSocketNotifier::Read);
  QObject::connect(&notifier, &QSocketNotifier::activated, [&window] {
    char code = 0;
    if (::read(gSignalPipe[0], &code, 1) != 1)
      return;
    if (code == SIGUSR1 && window.PauseSet.Enabled()) {
      window.btnPauseClick();
      QTimer::singleShot(500, &window, [&window] {
        if (window.ResumeSet.Enabled())
          window.btnResumeClick();
      });
    } else if (code == SIGUSR2 && window.StopSet.Enabled()) {
      window.btnStopClick();
    }
  });
  struct sigaction action {};
  action.sa_handler = OnControlSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGUSR1, &action, nullptr);
  sigaction(SIGUSR2, &action, nullptr);

  QStringList files = args.mid(4);
  window.AddPaths(files);
  const QString ready = args[3];
  QObject::connect(&window, &TMainWindow::RunEnded, &app, [&window] {
    const TJobListModel& jobs = window.Jobs();
    const std::string folder = window.OutputFolder().toStdString();
    for (int row = 0; row < jobs.Count(); ++row)
      std::printf(
          "%s\n",
          JobSummaryLine(row + 1, jobs.Job(row), folder + "/" + jobs.Job(row).OutputName).c_str());
    std::fflush(stdout);
    const TRunStatus& status = window.RunStatus();
    QApplication::exit(status.FailedJobs() + status.UnfinishedJobs() == 0 ? 0 : 1);
  });
  QTimer::singleShot(0, &window, [&window, ready] {
    window.btnStartClick();
    QFile marker(ready);
    marker.open(QIODevice::WriteOnly);
    if (window.Jobs().Count() == 0 || window.StartSet.Enabled())
      QApplication::exit(1);
  });
  int result = ending.ExitCode() == 0 ? QApplication::exec() : 0;
  if (ending.ExitCode() != 0)
    result = ending.ExitCode();
  window.close();
  return result;
}
