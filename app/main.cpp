// velnor: the splash window, then the main window with the files given on the command line;
// with --convert the window converts them at once and the program ends with the run.
#include <QApplication>
#include <QElapsedTimer>
#include <QSplashScreen>
#include <QStyleFactory>
#include <QThread>
#include <QTimer>
#include <cstdio>

#include "app/i18n/Translations.h"
#include "app/jobs/JobOutcome.h"
#include "app/main_window/MainWindow.h"
#include "app/main_window/ProcessEnding.h"
#include "app/main_window/SplashWindow.h"
#include "app/run/RunStatus.h"
#include "app/settings/AppSettings.h"
#include "app/settings/OptionIni.h"
#include "app/settings/Skins.h"
#include "core/MainThreadQueue.h"

namespace {

const char* const kUsage =
    "Usage: velnor [--convert] [FILE|FOLDER...]\n"
    "Starts the Velnor window with the files given (and the files of the folders given) in its\n"
    "job list.\n"
    "  --convert  convert the list at once with the saved settings, without the splash window,\n"
    "             and end when the run has ended, with one summary line per job on standard\n"
    "             output (exit status 0 when every job finished)\n"
    "  --help     show this text\n";

}  // namespace

int main(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
  }
  // The main-thread call queue knows the main thread from its first use.
  TMainThreadQueue::Instance();
  QApplication app(argc, argv);
  QStringList files = QApplication::arguments();
  files.removeFirst();
  const bool convert = files.removeAll(QStringLiteral("--convert")) > 0;
  InitResources();
  const std::string exeDir = QApplication::applicationDirPath().toStdString();
  // The language stored in option.ini, else the desktop's, from the first window on.
  TAppTranslations translations;
  translations.Install(ResolveLanguage(
      static_cast<TLanguageChoice>(ReadLanguageChoice(TOptionIni(OptionIniPath(exeDir)))),
      QLocale::system()));
  QApplication::setApplicationName(QStringLiteral("velnor"));
  QApplication::setApplicationDisplayName(AppTitle());
  QApplication::setDesktopFileName(QStringLiteral("org.velnor.Velnor"));
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/velnor.svg")));

  QElapsedTimer shown;
  QSplashScreen splash(SplashPicture());
  splash.setObjectName(QStringLiteral("Form7"));
  if (!convert) {
    splash.show();
    QApplication::processEvents();
  }
  shown.start();

  TMainWindow window(OptionIniPath(exeDir), exeDir);
  // The splash stays at least one second, until every window exists.
  while (!convert && shown.elapsed() < 1000) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(10);
  }
  window.show();
  splash.finish(&window);
  // Stop signals and the loss of the display end the run as Stop does.
  TProcessEnding ending(window);
  if (convert) {
    // A scripted run waits for nobody: its messages go to standard error. It keeps no job list
    // for later either: the script has it.
    const auto toStderr = [](const QString& AText, const QString&) {
      std::fprintf(stderr, "velnor: %s\n", AText.toLocal8Bit().constData());
    };
    window.Dialogs().Message = toStderr;
    window.Dialogs().Warning = toStderr;
  } else {
    window.OpenJournal();
  }

  if (!files.isEmpty())
    window.AddPaths(files);
  if (convert) {
    QObject::connect(&window, &TMainWindow::RunEnded, &app, [&window] {
      const TRunStatus& run = window.RunStatus();
      QApplication::exit(run.FailedJobs() + run.UnfinishedJobs() == 0 ? 0 : 1);
    });
    QTimer::singleShot(0, &window, [&window] {
      window.btnStartClick();
      // Nothing to convert, or the run did not start.
      if (window.Jobs().Count() == 0 || window.StartSet.Enabled())
        QApplication::exit(1);
    });
  }
  // A signal that came before the event loop ran has closed the window already.
  int result = ending.ExitCode() == 0 ? QApplication::exec() : 0;
  if (ending.ExitCode() != 0)
    result = ending.ExitCode();
  if (convert) {
    const TJobListModel& jobs = window.Jobs();
    const std::string folder = window.OutputFolder().toStdString();
    for (int row = 0; row < jobs.Count(); ++row)
      std::printf(
          "%s\n",
          JobSummaryLine(row + 1, jobs.Job(row), folder + "/" + jobs.Job(row).OutputName).c_str());
    std::fflush(stdout);
  }
  TMainThreadQueue::Instance().SetWakeUp({});
  return result;
}
