// The main window's side of a run: the run commands, the command sets and settings a run
// locks, and the run controller's wiring.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>

#include "app/i18n/Translations.h"
#include "app/jobs/JobListView.h"
#include "app/main_window/MainWindow.h"
#include "app/profiles/ProfileEditor.h"
#include "app/run/RunController.h"
#include "app/run/RunPanel.h"
#include "app/run/RunStatus.h"
#include "app/settings/OptionsDialog.h"

namespace {

// Makes AChange; when AFrom had the keyboard focus it goes on to ATo (a run button that disables
// or hides itself would otherwise hand it to whatever follows in the tab order, the toolbar's
// skin button, and the next Space would open the skin dialog).
template <typename TChange>
void HandFocus(QWidget* AFrom, QWidget* ATo, TChange AChange) {
  const bool focused = AFrom->hasFocus();
  AChange();
  if (focused)
    ATo->setFocus(Qt::OtherFocusReason);
}

}  // namespace

int TMainWindow::RunThreadCount() const {
  return FOptions->MultiThread() ? FUi.CountBox->currentIndex() + 1 : 1;
}

void TMainWindow::MakeRun() {
  TRunActions actions;
  actions.OpenOutputFolder = [this] { FDialogs.OpenUrl(QUrl::fromLocalFile(OutputFolder())); };
  actions.PowerOff = [this] { FDialogs.PowerOff(); };
  actions.Notify = [this](const QString& ASummary, const QString& ABody) {
    FDialogs.Notify(ASummary, ABody);
  };
  actions.PlayNotice = [this] { FDialogs.PlayNotice(); };
  actions.Completion = [this] { return CompletionAction(); };
  actions.WindowActive = [this] { return isActiveWindow(); };
  FRun = new TRunController(*FEngine, *FJobs, *FRunStatus, std::move(actions), this);
  // The run's message is a widget of the status bar: a hint shows over it for a while, and it
  // shows again when the hint goes, until the next run or Clear.
  FRunMessage = new QLabel;
  FRunMessage->setObjectName(QStringLiteral("lblRunMessage"));
  statusBar()->addWidget(FRunMessage, 1);
  connect(FRun, &TRunController::LogLine, this, &TMainWindow::Log);
  connect(FRun, &TRunController::Warning, this,
          [this](const QString& AText) { FDialogs.Warning(AText, AppTitle()); });
  connect(FRun, &TRunController::Ending, this, &TMainWindow::RunEnding);
  connect(FRun, &TRunController::Ended, this, &TMainWindow::RunEnded);
}

void TMainWindow::LockSettings(bool ALocked) {
  for (QWidget* widget :
       {static_cast<QWidget*>(FUi.AfterDoneBox), static_cast<QWidget*>(FUi.IfExistsBox),
        static_cast<QWidget*>(FUi.PriorityBox), static_cast<QWidget*>(FUi.CountBox),
        findChild<QWidget*>(QStringLiteral("btnBrowse"))})
    widget->setEnabled(!ALocked);
  FEditor->SetLocked(ALocked);
  // Rows keep the positions the run's events address while it goes on.
  MoveSet.SetEnabled(!ALocked);
}

bool TMainWindow::OutputsFit() {
  // The jobs the run converts, each expected to take what its profile's bit rates make of its
  // input's duration: the durations the time left is estimated from.
  std::vector<TPlannedSize> sizes;
  const std::string folder = OutputFolder().toStdString();
  for (int row = 0; row < FJobs->Count(); ++row) {
    const TJob& job = FJobs->Job(row);
    if (job.State == TJobState::FinishedEarlier)
      continue;
    sizes.push_back(
        {folder + "/" + job.OutputName,
         ExpectedOutputBytes(FJobs->Plan(row).Used, job.Input.DurationUs, job.Input.SizeBytes)});
  }
  const std::vector<TSpaceShortage> shortages = SpaceShortages(sizes, FolderSpaceOf);
  if (shortages.empty())
    return true;
  QString text;
  for (const TSpaceShortage& shortage : shortages)
    text += tr("输出目录“%1”所在的磁盘只有 %2 可用空间，这次转换的 %3 个输出文件预计需要 %4。")
                .arg(QString::fromStdString(shortage.Folder))
                .arg(QString::fromStdString(SpaceText(shortage.FreeBytes)))
                .arg(shortage.Outputs)
                .arg(QString::fromStdString(SpaceText(shortage.NeededBytes))) +
            QLatin1Char('\n');
  text += tr("磁盘空间不足时转换会失败。是否仍然开始转换？");
  Log(QStringLiteral("***Expected output sizes exceed the free space: ") + text);
  return FDialogs.Question(text, tr("提示"));
}

void TMainWindow::btnStartClick() {
  if (!OutputsFit())
    return;
  TRunRequest request;
  request.Priority = static_cast<TThreadPriority>(FUi.PriorityBox->currentIndex());
  request.Threads = RunThreadCount();
  request.OutputFolder = OutputFolder().toStdString();
  FUi.lvFiles->CancelRename();
  RemoveStaleOutputs();
  FRunMessage->clear();
  statusBar()->clearMessage();
  HandFocus(FRunPanel->btnStart, FRunPanel->btnPause, [&] {
    if (FRun->Start(request))
      RunStarted();
  });
}

QString TMainWindow::StatusText() const {
  const QString hint = statusBar()->currentMessage();
  return hint.isEmpty() ? FRunMessage->text() : hint;
}

void TMainWindow::RunStarted() {
  for (const TCommandSet* set : {&AddSet, &RemoveSet, &RenameSet, &ClearSet, &StartSet})
    set->SetEnabled(false);
  LockSettings(true);
  StopSet.SetEnabled(true);
  PauseSet.SetEnabled(true);
  ResumeSet.SetEnabled(false);
  FRunPanel->ShowPauseButton(true);
}

void TMainWindow::btnStopClick() {
  HandFocus(FRunPanel->btnStop, FRunPanel->btnStart, [this] {
    StopSet.SetEnabled(false);
    StartSet.SetEnabled(true);
  });
  LockSettings(false);
  FRun->Stop();
}

void TMainWindow::btnPauseClick() {
  HandFocus(FRunPanel->btnPause, FRunPanel->btnResume, [this] {
    PauseSet.SetEnabled(false);
    ResumeSet.SetEnabled(true);
    FRunPanel->ShowPauseButton(false);
  });
  FRun->Pause();
}

void TMainWindow::btnResumeClick() {
  HandFocus(FRunPanel->btnResume, FRunPanel->btnPause, [this] {
    PauseSet.SetEnabled(true);
    ResumeSet.SetEnabled(false);
    FRunPanel->ShowPauseButton(true);
  });
  FRun->Resume();
}

void TMainWindow::RunEnding() {
  RemoveSet.SetEnabled(false);
  RenameSet.SetEnabled(false);
  ClearSet.SetEnabled(true);
  StopSet.SetEnabled(false);
  PauseSet.SetEnabled(false);
  ResumeSet.SetEnabled(false);
  LockSettings(false);
  statusBar()->clearMessage();
  FRunMessage->setText(FRunStatus->EndText());
  FUi.lvFiles->setFocus();
}
