// Stop signals through a pipe onto the UI thread, and the exit hook.
#include "app/main_window/ProcessEnding.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "app/main_window/MainWindow.h"

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe the handler writes the signal's number into: [0] read by the UI thread, [1] written
// by the handler.
int gSignalPipe[2] = {-1, -1};
// The window the exit hook stops; set while a TProcessEnding lives.
std::atomic<TMainWindow*> gWindow{nullptr};

void OnStopSignal(int ASignal) {
  const int saved = errno;
  const auto number = static_cast<unsigned char>(ASignal);
  // Nothing to do when the pipe is full: a signal is waiting to be read already.
  [[maybe_unused]] const ssize_t written = ::write(gSignalPipe[1], &number, 1);
  errno = saved;
}

// Runs first among the exit's handlers (registered after the objects of the program's start):
// the run stops, then the process ends at once with AStatus. The window's other threads (the
// player's among them) may still wait for the main thread, which never serves them again, so
// the static objects they wait on must not be destroyed under them.
void StopAtExit(int AStatus, void*) {
  if (TMainWindow* window = gWindow.exchange(nullptr)) {
    window->StopForExit();
    std::fflush(nullptr);
    std::_Exit(AStatus);
  }
}

}  // namespace

void CatchStopSignals() {
  if (gSignalPipe[0] < 0 && ::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
    return;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // A second signal of the kind takes its default action: the user insists.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  for (const int signal : kStopSignals)
    ::sigaction(signal, &action, nullptr);
}

TProcessEnding::TProcessEnding(TMainWindow& AWindow) : QObject(&AWindow), FWindow(AWindow) {
  CatchStopSignals();
  if (gSignalPipe[0] >= 0) {
    // A signal caught before now waits in the pipe and is read once the event loop runs.
    FNotifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TProcessEnding::SignalArrived);
  }
  static const bool hooked = ::on_exit(StopAtExit, nullptr) == 0;
  (void)hooked;
  gWindow = &FWindow;
}

TProcessEnding::~TProcessEnding() {
  gWindow = nullptr;
  for (const int signal : kStopSignals)
    std::signal(signal, SIG_DFL);
}

void TProcessEnding::SignalArrived() {
  unsigned char number = 0;
  while (::read(gSignalPipe[0], &number, 1) == 1) {
    if (FSignal == 0)
      FSignal = number;
  }
  if (FSignal == 0)
    return;
  FNotifier->setEnabled(false);
  FWindow.CloseForSignal();
  // Dialogs the user has open end too, and with them every event loop.
  QApplication::closeAllWindows();
  // Only a running loop can be left; the program checks ExitCode before it starts its loop.
  if (QThread::currentThread()->loopLevel() > 0)
    QApplication::exit(ExitCode());
}
