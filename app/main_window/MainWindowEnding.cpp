// The main window's ways of ending (its close, a stop signal, the end of the process while it is
// open) and the job list's journal with its restoring at start.
#include <QCloseEvent>
#include <QFileInfo>
#include <QPlainTextEdit>

#include "app/bridge/EngineBridge.h"
#include "app/jobs/JobJournal.h"
#include "app/jobs/JobOutcome.h"
#include "app/main_window/MainWindow.h"
#include "app/preview/PreviewPanel.h"
#include "app/run/RunController.h"
#include "core/MainThreadQueue.h"
#include "engine/transcode/PartFile.h"

void TMainWindow::closeEvent(QCloseEvent* AEvent) {
  if (!FClosing && !FSignalled && FRun->Running() &&
      !FDialogs.Question(tr("正在转换，确定要停止转换并退出吗？"), tr("提示"))) {
    AEvent->ignore();
    return;
  }
  if (!FClosing) {
    FClosing = true;
    FPreview->Shutdown();
    FRun->Detach();
    FBridge->Detach(*FEngine);
    // Stopped as Stop does: what the running tasks wrote is closed and keeps its name.
    FEngine->Stop(true);
    // A list closed by the user has ended normally; after a signal it is offered at the next
    // start.
    if (FJournal != nullptr && !FSignalled)
      FJournal->Remove();
  }
  mmoLog->close();
  AEvent->accept();
}

void TMainWindow::CloseForSignal() {
  FSignalled = true;
  close();
}

void TMainWindow::StopForExit() {
  if (FClosing)
    return;
  FClosing = true;
  FRun->Detach();
  FBridge->Detach(*FEngine);
  // Only the UI thread serves the calls the tasks wait for while they end.
  const bool onUiThread = TMainThreadQueue::IsMainThread();
  FEngine->Stop(onUiThread);
  if (onUiThread)
    FPreview->Shutdown();
}

void TMainWindow::RemoveStaleOutputs() {
  // Each file removed is logged by the engine.
  RemoveStalePartFiles(OutputFolder().toStdString());
}

void TMainWindow::RemoveOrphanedScratch() {
  // This window's own folder is locked by now, so it is never taken for an orphan.
  if (const int removed = RemoveOrphanedScratchFolders())
    Log(QStringLiteral("***Removed %1 scratch folder(s) of windows that no longer run.")
            .arg(removed));
}

void TMainWindow::OpenJournal() {
  if (FJournal != nullptr)
    return;
  FJournal = new TJobJournal(*FJobs, TJobJournal::DefaultFolder(), this);
  connect(FJournal, &TJobJournal::LogLine, this, &TMainWindow::Log);
  if (!FJournal->Held()) {
    Log(QStringLiteral("***Another Velnor window keeps its job list in %1; this one keeps none.")
            .arg(FJournal->Path()));
  } else if (!FJournal->Left().empty() &&
             FDialogs.Question(tr("上次的转换列表没有正常结束，是否恢复？"), tr("提示"))) {
    RestoreJobs(FJournal->Left());
  }
  FJournal->Start();
}

void TMainWindow::RestoreJobs(std::vector<TJob> AJobs) {
  std::vector<TJob> present;
  std::vector<TRefusedFile> missing;
  for (TJob& job : AJobs) {
    if (QFileInfo::exists(QString::fromStdString(job.Input.Path))) {
      present.push_back(std::move(job));
      continue;
    }
    Log(QStringLiteral("\n***File of the restored list not found: %1\n")
            .arg(QString::fromStdString(job.Input.Path)));
    missing.push_back({job.Input.Path, AddRefusalText(TCheckedInput::TOutcome::Vanished)});
  }
  // Restored jobs keep the output names they had: the files a finished job wrote are its own.
  if (FJobs->Append(std::move(present)) > 0) {
    ShowEmptyPicture(false);
    UpdateCommandSets();
    SelectLastRow();
  }
  ShowRefused(QString::fromStdString(RefusedFilesText(missing, 0)));
}
