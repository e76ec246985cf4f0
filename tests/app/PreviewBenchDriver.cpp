// Plays one file in the main window's preview panel from its first picture to its end and quits:
// the window side of bench/preview_bench.sh (a program, not a test).
//
// Usage: preview_bench_driver FILE [--idle] [--large]
//   --idle   quit as soon as the preview waits on the file's first picture (start-up only)
//   --large  a 1600x1000 window (a larger preview) instead of the window's first size
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <cstdio>

#include "app/main_window/MainWindow.h"
#include "app/preview/PreviewPanel.h"
#include "app/preview/VideoSurfaceWidget.h"
#include "app/settings/Skins.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  InitResources();
  const QStringList args = QCoreApplication::arguments();
  if (args.size() < 2) {
    std::fprintf(stderr, "usage: preview_bench_driver FILE [--idle] [--large]\n");
    return 2;
  }
  const QString file = QFileInfo(args[1]).absoluteFilePath();
  const bool idle = args.contains(QStringLiteral("--idle"));
  QTemporaryDir dir;
  TMainWindow window((dir.path() + QStringLiteral("/option.ini")).toStdString(),
                     QCoreApplication::applicationDirPath().toStdString());
  if (args.contains(QStringLiteral("--large")))
    window.resize(1600, 1000);
  window.show();
  window.AddPaths({file});
  auto* panel = window.findChild<TPreviewPanel*>(QStringLiteral("grpPreview"));
  auto* play = window.findChild<QToolButton*>(QStringLiteral("btnPreviewPlay"));
  if (!panel || !play)
    return 1;

  enum class TStep { Opening, Playing } step = TStep::Opening;
  QElapsedTimer clock;
  clock.start();
  int result = 0;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    TFFPlayer& player = panel->Player();
    if (clock.elapsed() > 600000) {
      result = 1;
      window.close();
      app.quit();
    } else if (step == TStep::Opening && player.Playing() && player.PlayState() == psPause &&
               panel->Surface->Surface().PictureCount() > 0) {
      std::printf("first picture after %lld ms\n", static_cast<long long>(clock.elapsed()));
      if (idle) {
        window.close();
        app.quit();
        return;
      }
      step = TStep::Playing;
      clock.restart();
      play->click();
    } else if (step == TStep::Playing && window.LogText().contains(QStringLiteral("\nEnd"))) {
      std::printf("played to the end in %lld ms, %llu pictures presented on %dx%d\n",
                  static_cast<long long>(clock.elapsed()),
                  static_cast<unsigned long long>(panel->Surface->Surface().PictureCount()),
                  panel->Surface->width(), panel->Surface->height());
      window.close();
      app.quit();
    }
  });
  poll.start(20);
  app.exec();
  return result;
}
