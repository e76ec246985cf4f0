// velnor: the splash window, then the main window with the files given on the command line.
#include <QApplication>
#include <QElapsedTimer>
#include <QSplashScreen>
#include <QStyleFactory>
#include <QThread>

#include "MainWindow.h"
#include "OptionIni.h"
#include "Skins.h"
#include "SplashWindow.h"
#include "core/MainThreadQueue.h"

int main(int argc, char* argv[]) {
  // The main-thread call queue knows the main thread from its first use.
  TMainThreadQueue::Instance();
  QApplication app(argc, argv);
  InitResources();
  QApplication::setApplicationName(QStringLiteral("velnor"));
  QApplication::setApplicationDisplayName(QStringLiteral("VelnorMP4/MPG格式转换器"));
  QApplication::setDesktopFileName(QStringLiteral("org.velnor.Velnor"));
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/velnor.svg")));

  QElapsedTimer shown;
  QSplashScreen splash(SplashPicture());
  splash.setObjectName(QStringLiteral("Form7"));
  splash.show();
  QApplication::processEvents();
  shown.start();

  const std::string exeDir = QApplication::applicationDirPath().toStdString();
  TMainWindow window(OptionIniPath(exeDir), exeDir);
  // The splash stays at least one second, until every window exists.
  while (shown.elapsed() < 1000) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(10);
  }
  window.show();
  splash.finish(&window);

  QStringList files = QApplication::arguments();
  files.removeFirst();
  if (!files.isEmpty())
    window.AddPaths(files);
  const int result = QApplication::exec();
  TMainThreadQueue::Instance().SetWakeUp({});
  return result;
}
