// The ways the program ends besides closing its window: SIGTERM, SIGINT and SIGHUP stop a run as
// Stop does and close the window without a question (a second such signal ends the program at
// once); an exit of the process while the window is still open (Qt's end of a program whose
// display connection was lost) stops the run first, so that no task is left waiting, and ends
// the process with the exit's status without destroying static objects that threads still use.
#pragma once

#include <QObject>

class QSocketNotifier;
class TMainWindow;

// From now on the stop signals are caught and kept for the window's TProcessEnding, which acts
// on them once it exists: a signal during start-up then ends the program as a signal to the
// window does, instead of leaving what the start made (the scratch folder) behind. Call it
// first thing in main, before any thread starts; a later call installs the handlers again
// (after a first signal, or a TProcessEnding that has gone, put the default back).
void CatchStopSignals();

// One per process, made on the UI thread after the window.
class TProcessEnding : public QObject {
  Q_OBJECT
 public:
  // Catches the stop signals (CatchStopSignals; their signals reach the UI thread through a
  // pipe, those caught before now included) and installs the exit hook for AWindow.
  explicit TProcessEnding(TMainWindow& AWindow);
  // Puts the default signal handling back; the exit hook forgets the window.
  ~TProcessEnding() override;
  TProcessEnding(const TProcessEnding&) = delete;
  TProcessEnding& operator=(const TProcessEnding&) = delete;

  // 128 + the signal that closed the window, or 0.
  int ExitCode() const { return FSignal != 0 ? 128 + FSignal : 0; }

 private:
  void SignalArrived();

  TMainWindow& FWindow;
  QSocketNotifier* FNotifier = nullptr;
  int FSignal = 0;
};
