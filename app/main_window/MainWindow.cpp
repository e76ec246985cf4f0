// The main window: creation, the wiring of its commands, the job list operations, the
// diagnostic log and the events it watches.
#include "app/main_window/MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStatusBar>
#include <QThread>
#include <QToolButton>
#include <algorithm>

#include "app/bridge/EngineBridge.h"
#include "app/i18n/Translations.h"
#include "app/jobs/AddSequence.h"
#include "app/jobs/AddingSession.h"
#include "app/jobs/FolderFiles.h"
#include "app/jobs/JobListView.h"
#include "app/main_window/AboutBox.h"
#include "app/main_window/VendorLinks.h"
#include "app/preview/PreviewPanel.h"
#include "app/profiles/ChoiceComboBox.h"
#include "app/profiles/MyProfilesMenu.h"
#include "app/profiles/ProfileEditor.h"
#include "app/run/PreviewWindow.h"
#include "app/run/RunController.h"
#include "app/run/RunPanel.h"
#include "app/run/RunStatus.h"
#include "app/settings/AppSettings.h"
#include "app/settings/OptionsDialog.h"
#include "app/settings/Skins.h"
#include "app/widgets/HintedButton.h"
#include "app/widgets/LinkLabel.h"

namespace {

QString ToQ(const std::string& AText) {
  return QString::fromStdString(AText);
}

// Converts a QString back to UTF-8 std::string, the form the engine, model and naming functions
// take.
std::string ToS(const QString& AText) {
  return AText.toStdString();
}

}  // namespace

// Converts a UTF-8 std::string to a QString, for passing engine and model text to Qt.
TMainWindow::TMainWindow(const std::string& AIniPath, const std::string& AExeDir, QWidget* AParent)
    : QMainWindow(AParent),
      FIni(AIniPath),
      FExeDir(AExeDir),
      FBridge(std::make_unique<TEngineBridge>()),
      FEngine(std::make_unique<TFFEngine>()) {
  // The title, dialogs and log connection come first, so any line logged while the rest of the
  // window is built reaches Log.
  InitResources();
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(AppTitle());
  setWindowIcon(QIcon(QStringLiteral(":/icons/velnor.svg")));
  FDialogs = DefaultDialogs(this, AppTitle());
  connect(FBridge.get(), &TEngineBridge::LogLine, this, &TMainWindow::Log);

  // The diagnostic log: a window of its own, shown by "诊断日志".
  mmoLog = new QPlainTextEdit;
  mmoLog->setObjectName(QStringLiteral("mmoLog"));
  mmoLog->setReadOnly(true);
  // Giving the log the window as parent with Qt::Window makes it a separate top-level window that
  // is still deleted with the main window.
  mmoLog->setParent(this, Qt::Window);
  mmoLog->setWindowTitle(tr("诊断日志"));
  mmoLog->resize(640, 420);
  // The filter lets eventFilter close the log on Escape.
  mmoLog->installEventFilter(this);
  FJobs = new TJobListModel(this);
  // The preview and run panels are created without a parent; BuildMainWindowUi adds them to the
  // central layout, which reparents them into the window.
  FPreview = new TPreviewPanel(FIni, FExeDir);
  FRunPanel = new TRunPanel;
  // Every menu action and button gets its object name here, so the findChild lookups in
  // WireCommands, MakeCommandSets and WireControls need this call to come first.
  FUi = BuildMainWindowUi(this, *FJobs, FPreview, FRunPanel);
  FPreview->FocusTarget = FUi.lvFiles;
  FPreview->OpenUrl = [this](const QUrl& AUrl) { FDialogs.OpenUrl(AUrl); };
  FPreview->SelectFolder = [this](const QString& ATitle, const QString& AStart) {
    return FDialogs.SelectFolder(ATitle, AStart);
  };
  connect(FPreview, &TPreviewPanel::LogLine, this, &TMainWindow::Log);
  FRunStatus = new TRunStatus(this, AppTitle());
  // Commands are wired before the command sets are built and before the controls, so every named
  // item exists and is connected by the time the first UpdateCommandSets runs.
  WireCommands();
  MakeCommandSets();
  WireControls();

  // Creation steps: the output folder, the filters, the skin, the first category with its
  // formats and choices.
  FUi.Video_OutPut_Folder_Edit->setText(ToQ(ReadOutputFolder(FIni)));
  // Uses the output folder read from the ini just above, so these steps must follow the setText.
  RemoveStaleOutputs();
  RemoveOrphanedScratch();
  FOpenFilter = OpenFileFilter();
  // A skin is applied only when the ini holds a usable index; otherwise FSkinIndex keeps its
  // default of 0 and no skin is applied.
  if (const auto skin = ReadSkinIndex(FIni, kSkinCount)) {
    FSkinIndex = *skin;
    ApplySkin(FSkinIndex);
  }
  // The profile editor must exist before the category menu and format list are filled, since it is
  // bound to those controls.
  BindProfileControls();
  FillCategoryMenu(FControls);
  FillFormatList(FControls);

  // The about box's links go through FDialogs.OpenUrl, so a test that replaces the dialogs also
  // catches these links.
  FAbout = new TAboutBox([this](const QUrl& AUrl) { FDialogs.OpenUrl(AUrl); }, this);
  RefreshLinkLabels(this);
  MakeOptions();
  MakeRun();

  // Only the run commands are forced off after the general update: nothing is running when the
  // window opens.
  UpdateCommandSets();
  StopSet.SetEnabled(false);
  PauseSet.SetEnabled(false);
  ResumeSet.SetEnabled(false);
  ShowEmptyPicture(true);
  // An application-wide filter, so eventFilter sees the Enter and Leave events of every widget and
  // can show their hints in the status bar.
  qApp->installEventFilter(this);
  resize(869, 515 + 22 + 89 + 35);
}

// Teardown order: stop filtering the application's events first, then shut the preview, detach the
// run and the bridge from the engine, and only then destroy the engine, so no callback reaches a
// half-destroyed window.
TMainWindow::~TMainWindow() {
  qApp->removeEventFilter(this);
  FPreview->Shutdown();
  FRun->Detach();
  FBridge->Detach(*FEngine);
  FEngine.reset();
}

// ---------------------------------------------------------------------------------------------
// Wiring

void TMainWindow::MakeOptions() {
  // Besides switching the engine's preview, the dialog's preview setting is applied at once and
  // again on each PreviewSwitched signal.
  FOptions = new TOptionsDialog(FIni, this);
  connect(FOptions, &TOptionsDialog::PreviewSwitched, this,
          [this](bool AOn) { FEngine->SetPreview(AOn); });
  FEngine->SetPreview(FOptions->Values().ShowPreview);
  // The engine makes a preview window for a task through this factory; AClosed is handed on so the
  // window can report its closing.
  FEngine->SetPreviewWindowFactory([](int32_t ATaskIndex, std::function<void()> AClosed) {
    return std::make_unique<TPreviewWindow>(ATaskIndex, std::move(AClosed));
  });
  connect(FOptions, &TOptionsDialog::Saved, this, [this] { ApplyOptionsToLists(); });
  // Called once here as well as on each Saved, so the run settings tab shows the stored values
  // from the start.
  ApplyOptionsToLists();
  // The run settings tab shows the same settings as the dialog: a change in either is stored.
  for (QComboBox* box : {FUi.AfterDoneBox, FUi.IfExistsBox, FUi.PriorityBox, FUi.CountBox})
    connect(box, &QComboBox::currentIndexChanged, this, &TMainWindow::StoreListSettings);
}

void TMainWindow::WireCommands() {
  // Menu items and buttons by object name: several reach the same operation.
  const struct {
    // Several names may share one entry. For example, "mnuRemove btnRemoveTool btnRemove" connects
    // one action and two buttons to btnRemoveClick.
    const char* Names;  // menu items and buttons, separated by spaces
    void (TMainWindow::*Slot)();
  } commands[] = {
      {"mnuAddFile", &TMainWindow::btnAddClick},
      {"mnuAddFiles", &TMainWindow::AddFilesClick},
      {"mnuAddFolder", &TMainWindow::AddFolderClick},
      {"mnuMoveUp btnUp", &TMainWindow::MoveUp},
      {"mnuMoveDown btnDown", &TMainWindow::MoveDown},
      {"mnuRemove btnRemoveTool btnRemove", &TMainWindow::btnRemoveClick},
      {"mnuClear btnClearTool btnClear", &TMainWindow::btnClearClick},
      {"mnuRename btnRename", &TMainWindow::StartRename},
      {"mnuStart btnStart", &TMainWindow::btnStartClick},
      {"mnuStop btnStop", &TMainWindow::btnStopClick},
      {"mnuPause btnPause", &TMainWindow::btnPauseClick},
      {"mnuResume btnResume", &TMainWindow::btnResumeClick},
      {"mnuOptions", &TMainWindow::ShowOptions},
      {"mnuSkin btnSkin", &TMainWindow::ShowSkinDialog},
      {"mnuLog", &TMainWindow::ShowLog},
      {"mnuHelpSystem", &TMainWindow::ShowHelp},
      {"mnuWebSite btnWebSite", &TMainWindow::ShowWebSite},
      {"mnuAbout", &TMainWindow::ShowAbout},
      {"btnBrowse", &TMainWindow::btnBrowseClick},
      {"btnOpenFolder", &TMainWindow::btnOpenClick},
  };
  // For each name, an action is looked up first and then a button. A name that matches neither is
  // skipped silently, so a renamed control simply loses its command.
  for (const auto& c : commands) {
    for (const QString& name : QString::fromUtf8(c.Names).split(QLatin1Char(' '))) {
      if (auto* item = findChild<QAction*>(name))
        connect(item, &QAction::triggered, this, c.Slot);
      else if (auto* button = findChild<QAbstractButton*>(name))
        connect(button, &QAbstractButton::clicked, this, c.Slot);
    }
  }
  // Exit goes through close(), and so through closeEvent with its question while a run is going.
  connect(findChild<QAction*>(QStringLiteral("mnuExit")), &QAction::triggered, this,
          &QWidget::close);
}

// Each set groups the menu items and buttons that are enabled and disabled together. btnAdd is in
// AddSet even though it is not wired above: it only pops up the add menu.
void TMainWindow::MakeCommandSets() {
  AddSet = CommandSetOf(this, {"btnAdd", "mnuAddFile", "mnuAddFiles", "mnuAddFolder"});
  RemoveSet = CommandSetOf(this, {"btnRemoveTool", "btnRemove", "mnuRemove"});
  RenameSet = CommandSetOf(this, {"btnRename", "mnuRename"});
  ClearSet = CommandSetOf(this, {"btnClearTool", "btnClear", "mnuClear"});
  StartSet = CommandSetOf(this, {"btnStart", "mnuStart"});
  MoveSet = CommandSetOf(this, {"btnUp", "btnDown", "mnuMoveUp", "mnuMoveDown"});
  StopSet = CommandSetOf(this, {"btnStop", "mnuStop"});
  PauseSet = CommandSetOf(this, {"btnPause", "mnuPause"});
  ResumeSet = CommandSetOf(this, {"btnResume", "mnuResume"});
}

void TMainWindow::WireControls() {
  TJobListView* list = FUi.lvFiles;
  // A drop is accepted only while adding is enabled, the same rule that AddPaths checks.
  list->CanDrop = [this] { return AddSet.Enabled(); };
  connect(list, &TJobListView::SelectionChanged, this, &TMainWindow::lvFilesSelectItem);
  connect(list, &QTreeView::clicked, this, &TMainWindow::lvFilesClick);
  connect(list, &TJobListView::RowDoubleClicked, this, [this] {
    // A double click starts renaming only on a selected row and only while renaming is allowed.
    if (SelectedRow() >= 0 && RenameSet.Enabled())
      StartRename();
  });
  connect(list, &TJobListView::RenameCommitted, this, &TMainWindow::CommitRename);
  connect(list, &TJobListView::PathsDropped, this, &TMainWindow::AddPaths);
  // A right click on the format list pops up the same add menu that the toolbar's add button
  // shows.
  connect(FUi.FormatList, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& APos) { FUi.AddMenu->popup(FUi.FormatList->mapToGlobal(APos)); });
  connect(FUi.lblWebSite, &QLabel::linkActivated, this,
          [this](const QString& ALink) { FDialogs.OpenUrl(QUrl(ALink)); });
  connect(FUi.PreviewBox, &QCheckBox::toggled, this,
          [this](bool AOn) { FEngine->SetPreview(AOn); });
  // Lets eventFilter catch mouse presses on the read-only folder edit.
  FUi.Video_OutPut_Folder_Edit->installEventFilter(this);
}

void TMainWindow::BindProfileControls() {
  // The free-name callback gives the editor the same naming rule that CommitRename uses.
  FEditor = std::make_unique<TProfileEditor>(
      FControls, *FJobs, *FUi.lvFiles, FUi.ChoiceBoxes,
      [this](int ARow, const std::string& AName) { return FreeName(ARow, AName); });
  FEditor->Bind(FUi.CategoryButton, FUi.CategoryMenu, FUi.FormatList);
  // The dialogs are looked up at each call: tests replace them after the window is made.
  TMyProfilesAsk ask;
  ask.AskText = [this](const QString& ATitle, const QString& ALabel, const QString& AText) {
    return FDialogs.AskText(ATitle, ALabel, AText);
  };
  ask.SaveFile = [this](const QString& ATitle, const QString& AFilter) {
    return FDialogs.SaveFile(ATitle, AFilter);
  };
  ask.OpenFile = [this](const QString& ATitle, const QString& AFilter) {
    return FDialogs.OpenFile(ATitle, AFilter);
  };
  ask.Message = [this](const QString& AText, const QString& ATitle) {
    FDialogs.Message(AText, ATitle);
  };
  ask.Question = [this](const QString& AText, const QString& ATitle) {
    return FDialogs.Question(AText, ATitle);
  };
  FMyMenu = new TMyProfilesMenu(
      this, FMyProfiles, std::move(ask), [this] { return FEditor->ControlsProfile(); },
      [this](const TJobProfile& AProfile) { FEditor->ApplySaved(AProfile); });
  // Both the button and the "我的格式" tile of the category menu show this same menu.
  FUi.MyProfilesButton->setMenu(FMyMenu->Menu());
  connect(FUi.MyProfilesCategory, &QToolButton::clicked, this, [this] {
    // The category menu is closed first, and the profiles menu then pops up just below the
    // category button, where that menu would have opened.
    FUi.CategoryMenu->close();
    FMyMenu->Menu()->popup(
        FUi.CategoryButton->mapToGlobal(QPoint(0, FUi.CategoryButton->height())));
  });
}

// ---------------------------------------------------------------------------------------------
// Adding

bool TMainWindow::EnsureLibraries() {
  // The libraries are loaded once, on the first add. A failed load logs the engine's message and
  // makes the calling add command do nothing.
  if (FEngine->AVLibLoaded())
    return true;
  if (FEngine->LoadAVLib(FExeDir + "/LibAV"))
    return true;
  Log(ToQ(FEngine->LastErrMsg()));
  return false;
}

// Collects the paths a new output name may not take. Every row's input is added, and every row's
// planned output except ARow's. For example, with rows 0 to 2 and ARow 1, the three inputs and the
// outputs of rows 0 and 2 are taken. ARow -1 excludes no output.
TTakenPaths TMainWindow::TakenPaths(int ARow) const {
  TTakenPaths taken;
  const std::string folder = ToS(OutputFolder());
  for (int row = 0; row < FJobs->Count(); ++row) {
    taken.AddInput(FJobs->Job(row).Input.Path);
    if (row != ARow)
      taken.AddPlanned(folder + "/" + FJobs->Job(row).OutputName);
  }
  return taken;
}

std::string TMainWindow::FreeName(int ARow, const std::string& AName) const {
  const TTakenPaths taken = TakenPaths(ARow);
  // The name is checked against the list's taken paths under the current if-exists policy, so a
  // row being renamed does not collide with its own old name.
  return FreeOutputName(ToS(OutputFolder()), AName, TakenCheck(taken, IfExistsPolicy()));
}

bool TMainWindow::AddFileList(const QStringList& AFiles, QString& ARefused,
                              const QSet<QString>& AFound) {
  // Without a complete profile from the controls nothing is added, and ARefused is left as it was.
  const auto profile = FEditor->ControlsProfile();
  if (!profile)
    return false;
  std::vector<std::string> paths;
  paths.reserve(static_cast<size_t>(AFiles.size()));
  for (const QString& file : AFiles)
    paths.push_back(ToS(file));
  // At least one thread is used, whatever Qt reports for the machine.
  const int threads = static_cast<int>(std::max(1, QThread::idealThreadCount()));
  // TakenPaths() with no row counts the outputs of every existing job as taken, so new jobs never
  // plan the same file as an existing one.
  TAddSequence sequence(std::move(paths), *profile, ToS(OutputFolder()), IfExistsPolicy(),
                        TakenPaths(), FScratch.Path(), threads);
  if (!sequence.Valid()) {
    // The error is logged between blank lines, and nothing is added.
    LogLines({QString(), QStringLiteral("***Cannot do convert, error: ") + ToQ(sequence.Error()),
              QString()});
    return false;
  }
  TAddingSession session(*FJobs, this);
  session.Log = [this](const QStringList& ALines) { LogLines(ALines); };
  session.Message = [this](const QString& AText) { ShowMessage(AText); };
  TAddingResult result = session.Run(sequence);
  // A folder's files that are no media at all are skipped quietly (the log names them); damaged
  // media files are named with the others.
  const std::string notMedia = AddRefusalText(TCheckedInput::TOutcome::Unreadable);
  // Only refusals that have the "unreadable" reason and come from a folder's file list are
  // dropped. A single file the user picked and that is not media is still reported.
  std::erase_if(result.Refused, [&](const TRefusedFile& AFile) {
    return AFile.Reason == notMedia && AFound.contains(ToQ(AFile.Path));
  });
  // ARefused is set even when the operation stopped, so callers show what was refused either way.
  ARefused = ToQ(RefusedFilesText(result.Refused, result.NotTried));
  if (result.Added > 0) {
    ShowEmptyPicture(false);
    UpdateCommandSets();
    FUi.lvFiles->setFocus();
  }
  return !result.Stopped;
}

// Does nothing on an empty list.
void TMainWindow::SelectLastRow() {
  if (FJobs->Count() > 0) {
    SelectRow(FJobs->Count() - 1);
    FUi.lvFiles->setFocus();
  }
}

void TMainWindow::btnAddClick() {
  if (!EnsureLibraries())
    return;
  const QString path = FDialogs.OpenFile(tr("打开文件"), FOpenFilter);
  if (path.isEmpty() || !QFileInfo::exists(path))
    return;
  const int before = FJobs->Count();
  QString refused;
  // The new row is selected only when the list really grew, so a refused file leaves the selection
  // where it was.
  if (AddFileList({path}, refused) && FJobs->Count() > before)
    SelectLastRow();
  ShowRefused(refused);
}

void TMainWindow::AddFilesClick() {
  if (!EnsureLibraries())
    return;
  const QStringList files = FDialogs.OpenFiles(tr("打开文件"), FOpenFilter);
  // Only the first chosen file is checked for existence here; files that vanish later are reported
  // by the add session.
  if (files.isEmpty() || !QFileInfo::exists(files.first()))
    return;
  QString refused;
  // On success the last row is selected, even when the list did not grow, as long as it has rows.
  if (AddFileList(files, refused))
    SelectLastRow();
  ShowRefused(refused);
}

void TMainWindow::AddFolderClick() {
  if (!EnsureLibraries())
    return;
  const QString folder = FDialogs.SelectFolder(tr("选择目录"), QDir::homePath());
  if (folder.isEmpty() || !QFileInfo(folder).isDir())
    return;
  AddPaths({folder});
}

void TMainWindow::AddPaths(const QStringList& APaths) {
  // Drops and command-line paths follow the same rules as the menu commands: nothing is added
  // while adding is disabled or the libraries fail to load.
  if (APaths.isEmpty() || !AddSet.Enabled() || !EnsureLibraries())
    return;
  const int before = FJobs->Count();
  QStringList files;
  QSet<QString> found;
  bool folderGiven = false;
  for (const QString& path : APaths) {
    const QFileInfo info(path);
    if (info.isDir()) {
      folderGiven = true;
      // A folder's files are placed where the folder stands among APaths, and they are also
      // remembered in found. A separate file is added by its absolute path.
      const QStringList inFolder = GetFilenames(info.absoluteFilePath());
      files += inFolder;
      found.unite(QSet<QString>(inFolder.begin(), inFolder.end()));
    } else {
      files.push_back(info.absoluteFilePath());
    }
  }
  QString refused;
  if (AddFileList(files, refused, found)) {
    SelectLastRow();
    // The folder's message and the files it refused make one message.
    if (folderGiven && FJobs->Count() <= before)
      refused = tr("在该目录没有发现可以用的视频或音频文件！") +
                (refused.isEmpty() ? QString() : QStringLiteral("\n\n") + refused);
  }
  ShowRefused(refused);
}

void TMainWindow::ShowRefused(const QString& AText) {
  // An empty text means every file was added, and then no message box is shown.
  if (!AText.isEmpty())
    ShowMessage(AText);
}

// ---------------------------------------------------------------------------------------------
// Remove, clear, move, rename, selection

void TMainWindow::btnRemoveClick() {
  // Removes the single selected row; with no selection it only asks for one.
  const int row = SelectedRow();
  if (row < 0) {
    ShowMessage(tr("请先选择您需要删除的项目！"));
    return;
  }
  FJobs->Remove(row);
  // The editor re-reads the selection after the model changed, before the command sets are
  // updated.
  FEditor->FollowSelection();
  UpdateCommandSets();
  FUi.lvFiles->setFocus();
  if (FJobs->Count() > 0) {
    // After a removal the first row is selected, not the neighbour of the removed one.
    SelectRow(0);
    FUi.lvFiles->setFocus();
  } else {
    ShowEmptyPicture(true);
    // When the list becomes empty, the empty-list picture is shown and the preview player is
    // stopped.
    FPreview->StopPlayer();
  }
}

void TMainWindow::btnClearClick() {
  // Clearing also wipes the run's end message, which otherwise stays in the status bar until the
  // next Start.
  FRunMessage->clear();
  // The engine's tasks are dropped before the model's rows.
  FEngine->ClearTasks();
  FJobs->Clear();
  FEditor->FollowSelection();
  // Adding is re-enabled explicitly, whatever state the sets were left in.
  AddSet.SetEnabled(true);
  UpdateCommandSets();
  ShowEmptyPicture(true);
  FPreview->StopPlayer();
}

void TMainWindow::MoveUp() {
  // The view moves the selected row by the given step: -1 moves it up, 1 moves it down.
  FUi.lvFiles->MoveSelected(-1);
}

void TMainWindow::MoveDown() {
  FUi.lvFiles->MoveSelected(1);
}

void TMainWindow::StartRename() {
  const int row = SelectedRow();
  if (row < 0) {
    ShowMessage(tr("请先选中您需要重命名的项目！"));
    return;
  }
  FUi.lvFiles->StartRename(row);
}

void TMainWindow::CommitRename(int ARow, const QString& AText) {
  // A row past the end of the list is ignored.
  if (ARow >= FJobs->Count())
    return;
  const std::string text = ToS(AText);
  if (const auto problem = TypedNameProblem(text)) {
    // The problem text is a source string, translated in the TOutputNaming context.
    ShowMessage(QCoreApplication::translate("TOutputNaming", problem->c_str()));
    return;
  }
  // The user types the name without its extension; the job's planned extension is appended.
  std::string name = text + FJobs->Plan(ARow).Extension;
  // An unchanged name is kept as it is. A changed one goes through FreeName; for example, typing
  // "b" while another row plans "b.mp4" yields a different free name.
  if (name != FJobs->Job(ARow).OutputName)
    name = FreeName(ARow, name);
  FJobs->SetOutputName(ARow, name);
}

void TMainWindow::lvFilesSelectItem() {
  FEditor->FollowSelection();
  const int row = SelectedRow();
  // The preview opens the input only when the editor accepts the selected job.
  if (row >= 0 && FEditor->ShowJob(row))
    FPreview->OpenFile(ToQ(FJobs->Job(row).Input.Path));
}

void TMainWindow::lvFilesClick() {
  // A click that leaves no row selected stops the preview player.
  if (SelectedRow() < 0)
    FPreview->StopPlayer();
}

int TMainWindow::SelectedRow() const {
  return FUi.lvFiles->SelectedRow();
}

void TMainWindow::SelectRow(int ARow) {
  FUi.lvFiles->SelectRow(ARow);
}

// ---------------------------------------------------------------------------------------------
// Events

bool TMainWindow::eventFilter(QObject* AWatched, QEvent* AEvent) {
  const QEvent::Type type = AEvent->type();
  // Hints are handled only for widgets inside this window; dialogs and other top-level windows are
  // left alone. Returning false lets every Enter and Leave event go on to its widget.
  if ((type == QEvent::Enter || type == QEvent::Leave) && AWatched->isWidgetType()) {
    auto* widget = static_cast<QWidget*>(AWatched);
    if (widget->window() == this) {
      const QString hint = HintOf(widget);
      // Entering shows the widget's hint, even an empty one. Leaving clears the status bar only
      // when the widget has a hint, so leaving an unhinted widget keeps the current message.
      if (type == QEvent::Enter)
        statusBar()->showMessage(hint);
      else if (!hint.isEmpty())
        statusBar()->clearMessage();
    }
    return false;
  }
  // A press on the read-only folder edit is consumed and the focus goes to the job list, so the
  // edit never takes the focus by mouse.
  if (AWatched == FUi.Video_OutPut_Folder_Edit && type == QEvent::MouseButtonPress) {
    FUi.lvFiles->setFocus();
    return true;
  }
  // Escape closes the diagnostic log, as it closes the window's dialogs.
  if (AWatched == mmoLog && type == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(AEvent)->key() == Qt::Key_Escape) {
    // The log window is closed rather than deleted, so "诊断日志" can show it again with its text.
    mmoLog->close();
    return true;
  }
  return QMainWindow::eventFilter(AWatched, AEvent);
}
