// The adding operation with its batches and progress dialog.
#include "app/jobs/AddingSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <memory>
#include <utility>
#include <vector>

#include "app/i18n/Translations.h"
#include "app/jobs/AddSequence.h"
#include "app/jobs/JobListModel.h"
#include "core/MainThreadQueue.h"

namespace {

// A folder with more files than this shows a cancellable progress dialog while they are added.
constexpr size_t kProgressThreshold = 10;
// The list and the dialog are brought up to date at least this often (ms).
constexpr qint64 kBatchMs = 100;

// The dialog's range is 0 to ACount, and Flush sets its value to the number of steps handed out. A
// minimum duration of 0 shows it at once, and window modality keeps the parent from taking input.
std::unique_ptr<QProgressDialog> ProgressDialog(size_t ACount, QWidget* AParent) {
  auto dialog = std::make_unique<QProgressDialog>(
      QCoreApplication::translate("TAddingSession", "正在读取文件……"),
      QCoreApplication::translate("TAddingSession", "取消"), 0, static_cast<int>(ACount), AParent);
  dialog->setObjectName(QStringLiteral("dlgAddProgress"));
  dialog->setWindowTitle(AppTitle());
  dialog->setWindowModality(Qt::WindowModal);
  dialog->setMinimumDuration(0);
  dialog->setValue(0);
  return dialog;
}

}  // namespace

TAddingSession::TAddingSession(TJobListModel& AJobs, QWidget* ADialogParent)
    : FJobs(AJobs), FDialogParent(ADialogParent) {}

TAddingSession::~TAddingSession() = default;

TAddingResult TAddingSession::Run(TAddSequence& ASequence) {
  FResult = {};
  // Only a run of more than ten files gets a dialog, and therefore a way to cancel.
  if (ASequence.Count() > kProgressThreshold)
    FProgress = ProgressDialog(ASequence.Count(), FDialogParent);
  QElapsedTimer sinceFlush;
  sinceFlush.start();
  while (!ASequence.Done()) {
    // Cancel is checked before each step. A cancelled run leaves Stopped false, so NotTried stays
    // 0.
    if (FProgress && FProgress->wasCanceled()) {
      FLines.push_back(QStringLiteral("***Adding cancelled."));
      FResult.Cancelled = true;
      break;
    }
    // The wait is kept to 10 ms so that events and the main-thread queue are still served while a
    // worker checks a slow file.
    std::optional<TAddStep> step = ASequence.Next(10);
    if (step && !Take(*step))
      break;
    // This serves calls the workers' engines posted to the main-thread queue, such as log lines,
    // which would otherwise wait for the loop.
    TMainThreadQueue::Instance().CheckSynchronize(0);
    // The first job shows at once, the others in batches.
    if (sinceFlush.elapsed() >= kBatchMs || (FResult.Added == 0 && !FBatch.empty())) {
      Flush(ASequence.Processed());
      // With a dialog, all events are served so its Cancel button works. Without one, user input
      // is held back until the run ends.
      QCoreApplication::processEvents(FProgress ? QEventLoop::AllEvents
                                                : QEventLoop::ExcludeUserInputEvents);
      sinceFlush.restart();
    }
  }
  // The last flush delivers whatever the loop batched before it ended or broke out.
  Flush(ASequence.Processed());
  FProgress.reset();
  // The stopping file was counted in Processed, because Next counts a step before returning it.
  // For example, 20 files stopped at the 7th leave 13 not tried.
  if (FResult.Stopped)
    FResult.NotTried = ASequence.Count() - ASequence.Processed();
  return FResult;
}

bool TAddingSession::Take(TAddStep& AStep) {
  for (const std::string& line : AStep.Log)
    FLines.push_back(QString::fromStdString(line));
  if (!AStep.Refusal.empty())
    FResult.Refused.push_back({AStep.Job.Input.Path, AStep.Refusal});
  if (AStep.Kind == TAddStep::TKind::Skipped)
    return true;
  // The limit counts the jobs in the list plus the unflushed batch. With the list at kMaxJobs − 1
  // and one job batched, the next added job is refused.
  if (AStep.Kind == TAddStep::TKind::Added &&
      FJobs.Count() + static_cast<int>(FBatch.size()) < kMaxJobs) {
    FBatch.push_back(std::move(AStep.Job));
    return true;
  }
  // A non-Added step (Stopped) reaches the end directly. An Added step here found the list full,
  // so the user is told and the file is logged before the run stops.
  if (AStep.Kind == TAddStep::TKind::Added) {
    if (Message)
      Message(QCoreApplication::translate("TAddingSession", "转换列表最多只能容纳%1个文件！")
                  .arg(kMaxJobs));
    FLines << QString()
           << QStringLiteral("***List full, file not added: ") +
                  QString::fromStdString(AStep.Job.Input.Path)
           << QString();
  }
  FResult.Stopped = true;
  return false;
}

void TAddingSession::Flush(size_t AProcessed) {
  // Added grows by what Append reports, not by the batch size. The clear that follows returns the
  // moved-from vector to a known empty state.
  FResult.Added += FJobs.Append(std::move(FBatch));
  FBatch.clear();
  if (!FLines.isEmpty() && Log)
    Log(FLines);
  FLines.clear();
  if (FProgress)
    FProgress->setValue(static_cast<int>(AProcessed));
}
