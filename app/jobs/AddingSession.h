// One adding operation of the window: the sequence's jobs reach the list in batches while the
// files are checked, with a cancellable progress dialog for more than ten files.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "app/jobs/Job.h"
#include "app/jobs/JobOutcome.h"

class QProgressDialog;
class QWidget;
class TAddSequence;
struct TAddStep;
class TJobListModel;

struct TAddingResult {
  int Added = 0;
  bool Stopped = false;               // a file or the full list ended the operation early
  bool Cancelled = false;             // the user cancelled it
  std::vector<TRefusedFile> Refused;  // the files not added, in their order, with the reason
  size_t NotTried = 0;                // files after the one the operation stopped at
};

// UI thread only.
class TAddingSession {
 public:
  // The dialog, when one shows, is window-modal over ADialogParent.
  TAddingSession(TJobListModel& AJobs, QWidget* ADialogParent);
  ~TAddingSession();

  // Lines for the diagnostic log, given in batches.
  std::function<void(const QStringList& ALines)> Log;
  // A message box (the list is full).
  std::function<void(const QString& AText)> Message;

  // Runs ASequence to its end, the user's cancel or the list's limit. Events are served
  // meanwhile; without a dialog the user's input waits until the operation is over.
  TAddingResult Run(TAddSequence& ASequence);

 private:
  // Takes one step's job (into the batch) and log lines; false when the operation ends with it.
  bool Take(TAddStep& AStep);
  // The batch into the list, the lines into the log, the count into the dialog.
  void Flush(size_t AProcessed);

  TJobListModel& FJobs;
  QWidget* FDialogParent;
  std::unique_ptr<QProgressDialog> FProgress;
  std::vector<TJob> FBatch;
  QStringList FLines;
  TAddingResult FResult;
};
