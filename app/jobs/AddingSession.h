// One adding operation of the window: the sequence's jobs reach the list in batches while the
// files are checked, with a cancellable progress dialog for more than ten files.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;
class TAddSequence;
class TJobListModel;

struct TAddingResult {
  int Added = 0;
  bool Stopped = false;    // a file or the full list ended the operation early
  bool Cancelled = false;  // the user cancelled it
};

// UI thread only.
class TAddingSession {
 public:
  // The dialog, when one shows, is window-modal over ADialogParent.
  TAddingSession(TJobListModel& AJobs, QWidget* ADialogParent);

  // Lines for the diagnostic log, given in batches.
  std::function<void(const QStringList& ALines)> Log;
  // A message box (the list is full).
  std::function<void(const QString& AText)> Message;

  // Runs ASequence to its end, the user's cancel or the list's limit. Events are served
  // meanwhile; without a dialog the user's input waits until the operation is over.
  TAddingResult Run(TAddSequence& ASequence);

 private:
  TJobListModel& FJobs;
  QWidget* FDialogParent;
};
