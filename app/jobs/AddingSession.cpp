// The adding operation with its batches and progress dialog.
#include "app/jobs/AddingSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <memory>
#include <utility>
#include <vector>

#include "app/jobs/AddSequence.h"
#include "app/jobs/JobListModel.h"
#include "core/MainThreadQueue.h"

namespace {

// A folder with more files than this shows a cancellable progress dialog while they are added.
constexpr size_t kProgressThreshold = 10;
// The list and the dialog are brought up to date at least this often (ms).
constexpr qint64 kBatchMs = 100;

std::unique_ptr<QProgressDialog> ProgressDialog(size_t ACount, QWidget* AParent) {
  auto dialog =
      std::make_unique<QProgressDialog>(QStringLiteral("正在读取文件……"), QStringLiteral("取消"), 0,
                                        static_cast<int>(ACount), AParent);
  dialog->setObjectName(QStringLiteral("dlgAddProgress"));
  dialog->setWindowTitle(QStringLiteral("VelnorMP4/MPG格式转换器"));
  dialog->setWindowModality(Qt::WindowModal);
  dialog->setMinimumDuration(0);
  dialog->setValue(0);
  return dialog;
}

}  // namespace

TAddingSession::TAddingSession(TJobListModel& AJobs, QWidget* ADialogParent)
    : FJobs(AJobs), FDialogParent(ADialogParent) {}

TAddingResult TAddingSession::Run(TAddSequence& ASequence) {
  TAddingResult result;
  std::unique_ptr<QProgressDialog> progress;
  if (ASequence.Count() > kProgressThreshold)
    progress = ProgressDialog(ASequence.Count(), FDialogParent);
  std::vector<TJob> batch;
  QStringList lines;
  const auto flush = [&] {
    result.Added += FJobs.Append(std::move(batch));
    batch.clear();
    if (!lines.isEmpty() && Log)
      Log(lines);
    lines.clear();
    if (progress)
      progress->setValue(static_cast<int>(ASequence.Processed()));
  };
  QElapsedTimer sinceFlush;
  sinceFlush.start();
  while (!ASequence.Done()) {
    if (progress && progress->wasCanceled()) {
      lines.push_back(QStringLiteral("***Adding cancelled."));
      result.Cancelled = true;
      break;
    }
    std::optional<TAddStep> step = ASequence.Next(10);
    if (step) {
      for (const std::string& line : step->Log)
        lines.push_back(QString::fromStdString(line));
      if (step->Kind == TAddStep::TKind::Stopped) {
        result.Stopped = true;
        break;
      }
      if (step->Kind == TAddStep::TKind::Added) {
        if (FJobs.Count() + static_cast<int>(batch.size()) >= kMaxJobs) {
          if (Message)
            Message(QStringLiteral("转换列表最多只能容纳%1个文件！").arg(kMaxJobs));
          lines << QString()
                << QStringLiteral("***List full, file not added: ") +
                       QString::fromStdString(step->Job.Input.Path)
                << QString();
          result.Stopped = true;
          break;
        }
        batch.push_back(std::move(step->Job));
      }
    }
    TMainThreadQueue::Instance().CheckSynchronize(0);
    // The first job shows at once, the others in batches.
    if (sinceFlush.elapsed() >= kBatchMs || (result.Added == 0 && !batch.empty())) {
      flush();
      QCoreApplication::processEvents(progress ? QEventLoop::AllEvents
                                               : QEventLoop::ExcludeUserInputEvents);
      sinceFlush.restart();
    }
  }
  flush();
  return result;
}
