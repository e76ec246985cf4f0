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
#include "core/Version.h"

namespace {

const char* const kUsage =
    "Usage: velnor [--convert] [FILE|FOLDER...]\n"
    "Starts the Velnor window with the files given (and the files of the folders given) in its\n"
    "job list.\n"
    "  --convert  convert the list at once with the saved settings, without the splash window,\n"
    "             and end when the run has ended, with one summary line per job on standard\n"
    "             output (exit status 0 when every job finished)\n"
    "  --help     show this text\n"
    "  --version  show the version\n";

bool Asked(int argc, char* argv[], const char* ASwitch) {
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == ASwitch)
      return true;
  }
  return false;
}

// Names, style, icon and language of the application, from the first window on: the language
// stored in option.ini, else the desktop's.
void SetUpApplication(const std::string& AExeDir, TAppTranslations& ATranslations) {
  InitResources();
  ATranslations.Install(ResolveLanguage(
      static_cast<TLanguageChoice>(ReadLanguageChoice(TOptionIni(OptionIniPath(AExeDir)))),
      QLocale::system()));
  QApplication::setApplicationName(QStringLiteral("velnor"));
  QApplication::setApplicationDisplayName(AppTitle());
  QApplication::setDesktopFileName(QStringLiteral("org.velnor.Velnor"));
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/velnor.svg")));
}

// A scripted run waits for nobody: its messages go to standard error. It keeps no job list for
// later either: the script has it.
void MessagesToStandardError(TMainWindow& AWindow) {
  const auto toStderr = [](const QString& AText, const QString&) {
    std::fprintf(stderr, "velnor: %s\n", AText.toLocal8Bit().constData());
  };
  AWindow.Dialogs().Message = toStderr;
  AWindow.Dialogs().Warning = toStderr;
  // A question (too little space for the outputs) is told, and the run goes on as asked.
  AWindow.Dialogs().Question = [toStderr](const QString& AText, const QString& ATitle) {
    toStderr(AText, ATitle);
    return true;
  };
}

// Starts the list once the event loop runs and ends the program with the run.
void ConvertAtOnce(TMainWindow& AWindow) {
  QObject::connect(&AWindow, &TMainWindow::RunEnded, qApp, [&AWindow] {
    const TRunStatus& run = AWindow.RunStatus();
    QApplication::exit(run.FailedJobs() + run.UnfinishedJobs() == 0 ? 0 : 1);
  });
  QTimer::singleShot(0, &AWindow, [&AWindow] {
    AWindow.btnStartClick();
    // Nothing to convert, or the run did not start.
    if (AWindow.Jobs().Count() == 0 || AWindow.StartSet.Enabled())
      QApplication::exit(1);
  });
}

// One summary line per job on standard output, as velnor-convert prints them.
void PrintSummaryLines(TMainWindow& AWindow) {
  const TJobListModel& jobs = AWindow.Jobs();
  const std::string folder = AWindow.OutputFolder().toStdString();
  for (int row = 0; row < jobs.Count(); ++row)
    std::printf(
        "%s\n",
        JobSummaryLine(row + 1, jobs.Job(row), folder + "/" + jobs.Job(row).OutputName).c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (Asked(argc, argv, "--help")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (Asked(argc, argv, "--version")) {
    std::printf("%s\n", VersionLine("velnor").c_str());
    return 0;
  }
  // A stop signal from here on waits for the window, which then ends as it does for any.
  CatchStopSignals();
  // The main-thread call queue knows the main thread from its first use.
  TMainThreadQueue::Instance();
  QApplication app(argc, argv);
  QStringList files = QApplication::arguments();
  files.removeFirst();
  const bool convert = files.removeAll(QStringLiteral("--convert")) > 0;
  const std::string exeDir = QApplication::applicationDirPath().toStdString();
  TAppTranslations translations;
  SetUpApplication(exeDir, translations);

  QElapsedTimer shown;
  QSplashScreen splash(SplashPicture());
  splash.setObjectName(QStringLiteral("frmSplash"));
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
  if (convert)
    MessagesToStandardError(window);
  else
    window.OpenJournal();
  if (!files.isEmpty())
    window.AddPaths(files);
  if (convert)
    ConvertAtOnce(window);
  // A signal that came before the event loop ran has closed the window already.
  int result = ending.ExitCode() == 0 ? QApplication::exec() : 0;
  if (ending.ExitCode() != 0)
    result = ending.ExitCode();
  if (convert)
    PrintSummaryLines(window);
  TMainThreadQueue::Instance().SetWakeUp({});
  return result;
}
