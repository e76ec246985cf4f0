// The main window: layout, command sets, the job list operations, the profile handlers and the
// settings lists.
#include "MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "AboutBox.h"
#include "AppSettings.h"
#include "DesktopNotification.h"
#include "EngineBridge.h"
#include "FolderFiles.h"
#include "HintedButton.h"
#include "JobText.h"
#include "LinkLabel.h"
#include "NoticeSound.h"
#include "OptionsDialog.h"
#include "OutputNaming.h"
#include "PreviewPanel.h"
#include "PreviewWindow.h"
#include "ProfileBinding.h"
#include "ProfileIcons.h"
#include "RunPanel.h"
#include "RunStatus.h"
#include "SkinDialog.h"
#include "Skins.h"
#include "VendorLinks.h"
#include "app/profiles/ChoiceComboBox.h"
#include "core/MainThreadQueue.h"
#include "probe/AVProbe.h"
#include "profiles/ChoiceLists.h"

namespace {

const QString kAppTitle = QStringLiteral("VelnorMP4/MPG格式转换器");
const QString kMessageTitle = QStringLiteral("提示");
// A folder with more files than this shows a cancellable progress dialog while they are probed.
constexpr int kProgressThreshold = 10;

// The open-file filter list in the order the dialogs offer it; the first entry is selected
// when a dialog opens. Patterns are matched without regard to case.
QString OpenFileFilter() {
  const char* const entries[] = {
      "所有文件格式 (*.*)|*",
      "支持的视频/音频文件格式|*.AVI;*.ASF;*.asx;*.WMV;*.AVS;*.FLV;*.MKV;*.MOV;*.3GP;*.MP4;*.MPG;"
      "*.MPEG;*.DAT;*.OGM;*.VOB;*.RM;*.RMVB;*.TS;*.TP;*.IFO;*.NSV;*.MP3;*.AAC;*.WAV;*.WMA;*.CDA;"
      "*.SWF;*.FLAC;*.M4A;*.MID;*.MKA;*.MP2;*.MPA;*.MPC;*.APE;*.OFR;*.OGG;*.RA;*.WV;*.TTA;*.AC3;"
      "*.DTS;*.DV;*.m4v;*.3g2;*.mkv;*.dv;*.yuv;*.h261;*.h264;*.mjpeg;*.dif;*.m4v;*.3gpp;*.3gp2;"
      "*.qt",
      "支持的视频文件格式|*.AVI;*.ASF;*.asx;*.WMV;*.AVS;*.FLV;*.MKV;*.MOV;*.3GP;*.MP4;*.MPG;*.MPEG;"
      "*.DAT;*.OGM;*.VOB;*.RM;*.RMVB;*.TS;*.TP;*.IFO;*.NSV;*.SWF;*.WV;*.TTA;*.AC3;*.DTS;*.DV;*.m4v;"
      "*.3g2;*.mkv;*.dv;*.yuv;*.h261;*.h264;*.mjpeg;*.dif;*.m4v;*.3gpp;*.3gp2;*.qt",
      "支持的音频文件格式|*.MP3;*.AAC;*.WAV;*.WMA;*.CDA;*.FLAC;*.M4A;*.MID;*.MKA;*.MP2;*.MPA;*.MPC;"
      "*.APE;*.OFR;*.OGG;*.RA;*.WV;*.TTA;*.AC3",
  };
  QStringList filters;
  for (const char* entry : entries) {
    const QStringList parts = QString::fromUtf8(entry).split(QLatin1Char('|'));
    QStringList patterns = parts[1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    filters.push_back(parts[0] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                      QStringLiteral(")"));
  }
  return filters.join(QStringLiteral(";;"));
}

QComboBox* NamedCombo(const char* AName) {
  auto* box = new QComboBox;
  box->setObjectName(QString::fromUtf8(AName));
  box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  box->setMinimumContentsLength(8);
  return box;
}

QString ToQ(const std::string& AText) {
  return QString::fromStdString(AText);
}

std::string ToS(const QString& AText) {
  return AText.toStdString();
}

TWindowDialogs DefaultDialogs(QWidget* AParent) {
  TWindowDialogs dialogs;
  dialogs.OpenFile = [AParent](const QString& ATitle, const QString& AFilter) {
    return QFileDialog::getOpenFileName(AParent, ATitle, QDir::homePath(), AFilter);
  };
  dialogs.OpenFiles = [AParent](const QString& ATitle, const QString& AFilter) {
    return QFileDialog::getOpenFileNames(AParent, ATitle, QDir::homePath(), AFilter);
  };
  dialogs.SelectFolder = [AParent](const QString& ATitle, const QString& AStart) {
    return QFileDialog::getExistingDirectory(AParent, ATitle, AStart);
  };
  dialogs.Message = [AParent](const QString& AText, const QString& ATitle) {
    QMessageBox::information(AParent, ATitle, AText, QMessageBox::Ok);
  };
  dialogs.OpenUrl = [](const QUrl& AUrl) { QDesktopServices::openUrl(AUrl); };
  dialogs.SelectSkin = [AParent](int ACurrent) {
    TSkinDialog dialog(ACurrent, AParent);
    return dialog.exec() == QDialog::Accepted ? dialog.SelectedSkin() : -1;
  };
  dialogs.RunOptions = [](TOptionsDialog& ADialog) { ADialog.exec(); };
  // Shown once the event that reported the failure has returned, so that no engine thread
  // waits for the user.
  dialogs.Warning = [AParent](const QString& AText, const QString& ATitle) {
    QMetaObject::invokeMethod(
        AParent, [AParent, AText, ATitle] { QMessageBox::warning(AParent, ATitle, AText); },
        Qt::QueuedConnection);
  };
  dialogs.PowerOff = [] {
    QDBusInterface login(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QDBusConnection::systemBus());
    // Not interactive: a refusal is not reported.
    login.call(QStringLiteral("PowerOff"), false);
  };
  dialogs.Notify = [](const QString& ASummary, const QString& ABody) {
    SendDesktopNotification(QDBusConnection::sessionBus(), kAppTitle, ASummary, ABody);
  };
  dialogs.PlayNotice = [sound = std::make_shared<TNoticeSound>()] { sound->Play(); };
  return dialogs;
}

}  // namespace

TMainWindow::TMainWindow(const std::string& AIniPath, const std::string& AExeDir, QWidget* AParent)
    : QMainWindow(AParent),
      FIni(AIniPath),
      FExeDir(AExeDir),
      FBridge(std::make_unique<TEngineBridge>()),
      FEngine(std::make_unique<TFFEngine>()) {
  InitResources();
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(kAppTitle);
  setWindowIcon(QIcon(QStringLiteral(":/icons/velnor.svg")));
  FDialogs = DefaultDialogs(this);
  connect(FBridge.get(), &TEngineBridge::LogLine, this, &TMainWindow::Log);

  mmoLog = new QPlainTextEdit;
  mmoLog->setObjectName(QStringLiteral("mmoLog"));
  mmoLog->setReadOnly(true);
  mmoLog->setParent(this, Qt::Window);
  mmoLog->setWindowTitle(QStringLiteral("诊断日志"));
  mmoLog->resize(640, 420);
  mmoLog->hide();

  BuildMenus();
  BuildToolBar();

  auto* central = new QWidget;
  central->setObjectName(QStringLiteral("centralWidget"));
  auto* top = new QHBoxLayout;
  top->addWidget(BuildJobPanel(), 575);
  FPreview = new TPreviewPanel(FIni, FExeDir);
  FPreview->FocusTarget = lvFiles;
  FPreview->OpenUrl = [this](const QUrl& AUrl) { FDialogs.OpenUrl(AUrl); };
  FPreview->SelectFolder = [this](const QString& ATitle, const QString& AStart) {
    return FDialogs.SelectFolder(ATitle, AStart);
  };
  connect(FPreview, &TPreviewPanel::LogLine, this, &TMainWindow::Log);
  top->addWidget(FPreview, 271);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(BuildTabs(), 575);
  FRunPanel = new TRunPanel;
  bottom->addWidget(FRunPanel, 272);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addLayout(top, 1);
  layout->addLayout(bottom, 0);
  setCentralWidget(central);
  statusBar()->setObjectName(QStringLiteral("bsSkinStatusBar1"));
  statusBar()->setMinimumHeight(35);
  statusBar()->setSizeGripEnabled(true);
  FRunStatus = new TRunStatus(this, kAppTitle);

  const auto widget = [this](const char* AName) {
    return findChild<QWidget*>(QString::fromUtf8(AName));
  };
  const auto item = [this](const char* AName) {
    return findChild<QAction*>(QString::fromUtf8(AName));
  };
  AddSet = {widget("btnAdd"), item("mnuAddFile"), item("mnuAddFiles"), item("mnuAddFolder")};
  RemoveSet = {widget("btnRemoveTool"), widget("btnRemove"), item("mnuRemove")};
  RenameSet = {widget("btnRename"), item("mnuRename")};
  ClearSet = {widget("btnClearTool"), widget("btnClear"), item("mnuClear")};
  StartSet = {FRunPanel->btnStart, findChild<QAction*>(QStringLiteral("mnuStart"))};
  MoveSet = {widget("btnUp"), widget("btnDown"), item("mnuMoveUp"), item("mnuMoveDown")};
  StopSet = {FRunPanel->btnStop, findChild<QAction*>(QStringLiteral("mnuStop"))};
  PauseSet = {FRunPanel->btnPause, findChild<QAction*>(QStringLiteral("mnuPause"))};
  ResumeSet = {FRunPanel->btnResume, findChild<QAction*>(QStringLiteral("mnuResume"))};

  // Creation steps: the records are empty, the output folder, the filters, the skin, the first
  // category with its formats and choices.
  FFileOutPutPath = ToQ(ReadOutputFolder(FIni));
  Video_OutPut_Folder_Edit->setText(FFileOutPutPath);
  FOpenFilter = OpenFileFilter();
  if (const auto skin = ReadSkinIndex(FIni, kSkinCount)) {
    FSkinIndex = *skin;
    ApplySkin(FSkinIndex);
  }
  BindProfileControls();
  FillCategoryMenu(FControls);
  FillFormatList(FControls);

  FAbout = new TAboutBox([this](const QUrl& AUrl) { FDialogs.OpenUrl(AUrl); }, this);
  RefreshLinkLabels(this);
  FOptions = new TOptionsDialog(FIni, this);
  connect(FOptions, &TOptionsDialog::PreviewSwitched, this,
          [this](bool AOn) { FEngine->SetPreview(AOn); });
  FEngine->SetPreview(FOptions->Values().ShowPreview);
  FEngine->SetPreviewWindowFactory([](int32_t ATaskIndex, std::function<void()> AClosed) {
    return std::make_unique<TPreviewWindow>(ATaskIndex, std::move(AClosed));
  });
  connect(FOptions, &TOptionsDialog::Saved, this, [this] { ApplyOptionsToLists(); });
  connect(FOptions, &TOptionsDialog::ThreadCountChanged, this,
          [this](int ACount) { FCountBox->setCurrentIndex(ACount - 1); });
  ApplyOptionsToLists();

  UpdateCommandSets();
  StopSet.SetEnabled(false);
  PauseSet.SetEnabled(false);
  ResumeSet.SetEnabled(false);
  const auto wire = [this](QPushButton* AButton, const char* AItem, void (TMainWindow::*ASlot)()) {
    connect(AButton, &QPushButton::clicked, this, ASlot);
    connect(findChild<QAction*>(QString::fromUtf8(AItem)), &QAction::triggered, this, ASlot);
  };
  wire(FRunPanel->btnStart, "mnuStart", &TMainWindow::btnStartClick);
  wire(FRunPanel->btnStop, "mnuStop", &TMainWindow::btnStopClick);
  wire(FRunPanel->btnPause, "mnuPause", &TMainWindow::btnPauseClick);
  wire(FRunPanel->btnResume, "mnuResume", &TMainWindow::btnResumeClick);
  FEngine->SetOnProgress([this](void*, PProgressInfo AInfo) {
    if (!FClosing)
      FFEngineProgress(*AInfo);
  });
  // Termination events arrive on engine threads; their handling runs on the UI thread.
  FEngine->SetOnTerminate([this](void*, const TTerminateInfo& AInfo) {
    TMainThreadQueue::Instance().Synchronize([this, &AInfo] {
      if (!FClosing)
        FFEngineTerminate(AInfo);
    });
  });
  ShowEmptyPicture(true);
  qApp->installEventFilter(this);
  resize(869, 515 + 22 + 89 + 35);
}

TMainWindow::~TMainWindow() {
  qApp->removeEventFilter(this);
  FPreview->Shutdown();
  FBridge->Detach(*FEngine);
  FEngine.reset();
}

// ---------------------------------------------------------------------------------------------
// Layout

void TMainWindow::BuildMenus() {
  auto action = [this](QMenu* AMenu, const char* AName, const char* ACaption, auto ASlot) {
    QAction* item = AMenu->addAction(QString::fromUtf8(ACaption));
    item->setObjectName(QString::fromUtf8(AName));
    connect(item, &QAction::triggered, this, ASlot);
    return item;
  };
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("bsSkinMainMenuBar1"));

  QMenu* file = bar->addMenu(QStringLiteral("文件"));
  file->setObjectName(QStringLiteral("mnuFile"));
  QAction* addFile = action(file, "mnuAddFile", "添加一个文件", &TMainWindow::btnAddClick);
  QAction* addFiles = action(file, "mnuAddFiles", "添加多个文件", &TMainWindow::Button8Click);
  QAction* addFolder = action(file, "mnuAddFolder", "添加整个目录", &TMainWindow::Button12Click);
  file->addSeparator();
  action(file, "mnuExit", "退出", &QWidget::close);

  QMenu* edit = bar->addMenu(QStringLiteral("编辑"));
  edit->setObjectName(QStringLiteral("mnuEdit"));
  action(edit, "mnuMoveUp", "上移文件", &TMainWindow::MoveUp);
  action(edit, "mnuMoveDown", "下移文件", &TMainWindow::MoveDown);
  edit->addSeparator();
  action(edit, "mnuRemove", "删除选择", &TMainWindow::btnRemoveClick);
  action(edit, "mnuClear", "清空文件", &TMainWindow::btnClearClick);
  edit->addSeparator();
  action(edit, "mnuRename", "重新命名", &TMainWindow::StartRename);

  // The run control connects these items.
  QMenu* run = bar->addMenu(QStringLiteral("动作"));
  run->setObjectName(QStringLiteral("mnuAction"));
  run->addAction(QStringLiteral("开始转换"))->setObjectName(QStringLiteral("mnuStart"));
  run->addAction(QStringLiteral("停止转换"))->setObjectName(QStringLiteral("mnuStop"));
  run->addSeparator();
  run->addAction(QStringLiteral("暂停转换"))->setObjectName(QStringLiteral("mnuPause"));
  run->addAction(QStringLiteral("继续继续"))->setObjectName(QStringLiteral("mnuResume"));

  QMenu* tools = bar->addMenu(QStringLiteral("功能"));
  tools->setObjectName(QStringLiteral("mnuTools"));
  action(tools, "mnuOptions", "转换设置", &TMainWindow::ShowOptions);
  action(tools, "mnuSkin", "软件皮肤", &TMainWindow::ShowSkinDialog);
  tools->addSeparator();
  action(tools, "mnuLog", "诊断日志", &TMainWindow::ShowLog);

  QMenu* help = bar->addMenu(QStringLiteral("帮助"));
  help->setObjectName(QStringLiteral("mnuHelp"));
  action(help, "mnuHelpSystem", "帮助系统", &TMainWindow::ShowHelp);
  help->addSeparator();
  action(help, "mnuWebSite", "官方网站", &TMainWindow::ShowWebSite);
  action(help, "mnuAbout", "关于软件", &TMainWindow::ShowAbout);

  // The add menu of the toolbar's add button (and of the format list) shares the File items.
  FAddMenu = new QMenu(this);
  FAddMenu->setObjectName(QStringLiteral("bsSkinPopupMenu1"));
  FAddMenu->addActions({addFile, addFiles, addFolder});
}

void TMainWindow::BuildToolBar() {
  QToolBar* bar = addToolBar(QStringLiteral("toolbar"));
  bar->setObjectName(QStringLiteral("bsSkinToolBar1"));
  bar->setMovable(false);
  bar->setFloatable(false);
  bar->setIconSize(QSize(48, 48));
  bar->setMinimumHeight(64);
  bar->toggleViewAction()->setVisible(false);
  setContextMenuPolicy(Qt::NoContextMenu);

  QToolButton* add = HintedButton(QStringLiteral("btnAdd"), QStringLiteral(":/icons/add.svg"),
                                  QStringLiteral("添加需要转换的视频和音频"), QSize(48, 48));
  add->setMenu(FAddMenu);
  add->setPopupMode(QToolButton::InstantPopup);
  QToolButton* remove =
      HintedButton(QStringLiteral("btnRemoveTool"), QStringLiteral(":/icons/remove.svg"),
                   QStringLiteral("删除选中的转换列表"), QSize(48, 48));
  connect(remove, &QToolButton::clicked, this, &TMainWindow::btnRemoveClick);
  QToolButton* clear =
      HintedButton(QStringLiteral("btnClearTool"), QStringLiteral(":/icons/clear.svg"),
                   QStringLiteral("清空转换列表"), QSize(48, 48));
  connect(clear, &QToolButton::clicked, this, &TMainWindow::btnClearClick);
  QToolButton* skin = HintedButton(QStringLiteral("btnSkin"), QStringLiteral(":/icons/skin.svg"),
                                   QStringLiteral("软件皮肤设置"), QSize(48, 48));
  connect(skin, &QToolButton::clicked, this, &TMainWindow::ShowSkinDialog);
  QToolButton* web = HintedButton(QStringLiteral("btnWebSite"), QStringLiteral(":/icons/web.svg"),
                                  QStringLiteral("访问软件网站"), QSize(48, 48));
  connect(web, &QToolButton::clicked, this, &TMainWindow::ShowWebSite);
  bar->addWidget(add);
  bar->addWidget(remove);
  bar->addWidget(clear);
  bar->addSeparator();
  bar->addWidget(skin);
  bar->addWidget(web);
}

QWidget* TMainWindow::BuildJobPanel() {
  auto* panel = new QFrame;
  panel->setObjectName(QStringLiteral("listPanel"));
  FJobs = new TJobListModel(this);
  lvFiles = new QTreeView;
  lvFiles->setObjectName(QStringLiteral("lvFiles"));
  lvFiles->setModel(FJobs);
  lvFiles->setRootIsDecorated(false);
  lvFiles->setItemsExpandable(false);
  lvFiles->setUniformRowHeights(true);
  lvFiles->setSelectionMode(QAbstractItemView::SingleSelection);
  lvFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvFiles->setAllColumnsShowFocus(true);
  lvFiles->setAlternatingRowColors(true);
  lvFiles->setTextElideMode(Qt::ElideMiddle);
  QHeaderView* header = lvFiles->header();
  header->setStretchLastSection(false);
  header->setSectionsMovable(false);
  for (int column = 0; column < kJobColumnCount; ++column)
    header->resizeSection(column, JobColumnWidth(column));
  header->resizeSection(jcInputFile, 150);
  header->resizeSection(jcOutputFile, 110);
  lvFiles->viewport()->setAcceptDrops(true);
  lvFiles->viewport()->installEventFilter(this);
  connect(lvFiles->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TMainWindow::lvFilesSelectItem);
  connect(lvFiles, &QTreeView::clicked, this, &TMainWindow::lvFilesClick);
  connect(lvFiles, &QTreeView::doubleClicked, this, [this] {
    if (SelectedRow() >= 0 && RenameSet.Enabled())
      StartRename();
  });

  FEmptyPicture = new QLabel;
  FEmptyPicture->setObjectName(QStringLiteral("imgEmptyList"));
  FEmptyPicture->setAlignment(Qt::AlignCenter);
  FEmptyPicture->setPixmap(QIcon(QStringLiteral(":/icons/emptylist.svg")).pixmap(240, 150));
  FEmptyPicture->setAcceptDrops(true);
  FEmptyPicture->installEventFilter(this);
  FEmptyPicture->setAutoFillBackground(true);
  FListStack = new QStackedWidget;
  FListStack->addWidget(FEmptyPicture);
  FListStack->addWidget(lvFiles);

  edtRename = new QLineEdit(lvFiles->viewport());
  edtRename->setObjectName(QStringLiteral("edtRename"));
  edtRename->hide();
  edtRename->installEventFilter(this);
  connect(edtRename, &QLineEdit::returnPressed, this, &TMainWindow::edtExit);

  struct TListButton {
    const char* Name;
    const char* Caption;
    const char* Hint;
    void (TMainWindow::*Slot)();
  };
  const TListButton buttons[] = {
      {"btnRemove", "删除", "删除选中的转换列表", &TMainWindow::btnRemoveClick},
      {"btnClear", "清空", "清空转换列表", &TMainWindow::btnClearClick},
      {"btnDown", "下移", "视频列表下移", &TMainWindow::MoveDown},
      {"btnUp", "上移", "视频列表上移", &TMainWindow::MoveUp},
      {"btnRename", "重命名", "输出的视频重命名", &TMainWindow::StartRename},
  };
  auto* row = new QHBoxLayout;
  row->addStretch();
  for (const TListButton& info : buttons) {
    auto* button = new QPushButton(QString::fromUtf8(info.Caption));
    button->setObjectName(QString::fromUtf8(info.Name));
    SetHint(button, QString::fromUtf8(info.Hint), false);
    connect(button, &QPushButton::clicked, this, info.Slot);
    row->addWidget(button);
  }
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FListStack, 1);
  layout->addLayout(row);

  return panel;
}

QWidget* TMainWindow::BuildTabs() {
  auto* tabs = new QTabWidget;
  tabs->setObjectName(QStringLiteral("bsSkinPageControl1"));
  auto label = [](const char* AText) { return new QLabel(QString::fromUtf8(AText)); };

  // "输出格式"
  auto* format = new QWidget;
  auto* formatLayout = new QGridLayout(format);
  bsSkinMenuSpeedButton2 = new QToolButton;
  bsSkinMenuSpeedButton2->setObjectName(QStringLiteral("bsSkinMenuSpeedButton2"));
  bsSkinMenuSpeedButton2->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  bsSkinMenuSpeedButton2->setIconSize(QSize(24, 24));
  bsSkinMenuSpeedButton2->setPopupMode(QToolButton::InstantPopup);
  bsSkinMenuSpeedButton2->setMinimumWidth(130);
  SetHint(bsSkinMenuSpeedButton2, QStringLiteral("选择输出视频类别"), false);
  bsSkinImagesMenu1 = new QMenu(this);
  bsSkinImagesMenu1->setObjectName(QStringLiteral("bsSkinImagesMenu1"));
  bsSkinMenuSpeedButton2->setMenu(bsSkinImagesMenu1);
  bsSkinOfficeComboBox1 = NamedCombo("bsSkinOfficeComboBox1");
  bsSkinOfficeComboBox1->setIconSize(QSize(32, 32));
  bsSkinOfficeComboBox1->setMaxVisibleItems(3);
  bsSkinOfficeComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  bsSkinOfficeComboBox1->setMinimumContentsLength(20);
  bsSkinOfficeComboBox1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(
      bsSkinOfficeComboBox1, &QWidget::customContextMenuRequested, this,
      [this](const QPoint& APos) { FAddMenu->popup(bsSkinOfficeComboBox1->mapToGlobal(APos)); });
  QLabel* site =
      MakeLinkLabel(QString::fromUtf8(kVendorWebSite), QString::fromUtf8(kVendorWebSite));
  site->setObjectName(QStringLiteral("lblWebSite"));
  connect(site, &QLabel::linkActivated, this,
          [this](const QString& ALink) { FDialogs.OpenUrl(QUrl(ALink)); });
  formatLayout->addWidget(label("输出格式："), 0, 0);
  formatLayout->addWidget(bsSkinMenuSpeedButton2, 0, 1);
  formatLayout->addWidget(bsSkinOfficeComboBox1, 0, 2);
  formatLayout->addWidget(label("软件网站："), 1, 0);
  formatLayout->addWidget(site, 1, 1, 1, 2);
  formatLayout->setColumnStretch(2, 1);
  tabs->addTab(format, QStringLiteral("输出格式"));

  // "视频参数" and "音频参数": the six boxes as the profile model names them.
  auto* video = new QWidget;
  auto* videoLayout = new QGridLayout(video);
  auto* audio = new QWidget;
  auto* audioLayout = new QGridLayout(audio);
  int videoCount = 0;
  int audioCount = 0;
  for (const TChoiceBoxInfo& info : ChoiceBoxInfos()) {
    const bool onVideo = info.Page == "视频参数";
    QGridLayout* grid = onVideo ? videoLayout : audioLayout;
    int& count = onVideo ? videoCount : audioCount;
    auto* box = new TChoiceComboBox;
    box->setObjectName(ToQ(std::string(info.ObjectName)));
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    box->setMinimumContentsLength(8);
    grid->addWidget(new QLabel(ToQ(std::string(info.Label))), count / 2, (count % 2) * 2);
    grid->addWidget(box, count / 2, (count % 2) * 2 + 1);
    ++count;
  }
  for (QGridLayout* grid : {videoLayout, audioLayout}) {
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(2, 1);
  }
  tabs->addTab(video, QStringLiteral("视频参数"));
  tabs->addTab(audio, QStringLiteral("音频参数"));

  // "输出目录"
  auto* folder = new QWidget;
  auto* folderLayout = new QGridLayout(folder);
  Video_OutPut_Folder_Edit = new QLineEdit;
  Video_OutPut_Folder_Edit->setObjectName(QStringLiteral("Video_OutPut_Folder_Edit"));
  Video_OutPut_Folder_Edit->setReadOnly(true);
  Video_OutPut_Folder_Edit->installEventFilter(this);
  auto* browse = new QPushButton(QStringLiteral("浏览"));
  browse->setObjectName(QStringLiteral("btnBrowse"));
  SetHint(browse, QStringLiteral("选择视频输出目录"), false);
  connect(browse, &QPushButton::clicked, this, &TMainWindow::btnBrowseClick);
  auto* open = new QPushButton(QStringLiteral("打开"));
  open->setObjectName(QStringLiteral("btnOpenFolder"));
  SetHint(open, QStringLiteral("打开视频输出目录"), false);
  connect(open, &QPushButton::clicked, this, &TMainWindow::btnOpenClick);
  folderLayout->addWidget(label("输出目录："), 0, 0);
  folderLayout->addWidget(Video_OutPut_Folder_Edit, 0, 1, 1, 3);
  folderLayout->addWidget(browse, 1, 2);
  folderLayout->addWidget(open, 1, 3);
  folderLayout->setColumnStretch(1, 1);
  folderLayout->setRowStretch(2, 1);
  tabs->addTab(folder, QStringLiteral("输出目录"));

  // "转换设置"
  auto* settings = new QWidget;
  auto* settingsLayout = new QGridLayout(settings);
  FAfterDoneBox = NamedCombo("bsSkinComboBox5");
  FAfterDoneBox->addItems({QStringLiteral("打开输出文件夹"), QStringLiteral("关闭计算机"),
                           QStringLiteral("不进行任何操作")});
  FIfExistsBox = NamedCombo("bsSkinComboBox6");
  for (const std::string_view item : kIfExistsItems)
    FIfExistsBox->addItem(ToQ(std::string(item)));
  FIfExistsBox->setCurrentIndex(1);
  FPriorityBox = NamedCombo("bsSkinComboBox7");
  FPriorityBox->addItems({QStringLiteral("系统空闲时"), QStringLiteral("最低优先级"),
                          QStringLiteral("较低优先级"), QStringLiteral("正常优先级")});
  FPriorityBox->setCurrentIndex(3);
  FCountBox = NamedCombo("bsSkinComboBox8");
  for (int i = 1; i <= kMaxThreadCount; ++i)
    FCountBox->addItem(QString::number(i));
  connect(FCountBox, &QComboBox::activated, this,
          [this](int AIndex) { FOptions->SetThreadCount(AIndex + 1); });
  settingsLayout->addWidget(label("转换完成后："), 0, 0);
  settingsLayout->addWidget(FAfterDoneBox, 0, 1);
  settingsLayout->addWidget(label("输出文件存在时："), 0, 2);
  settingsLayout->addWidget(FIfExistsBox, 0, 3);
  settingsLayout->addWidget(label("CPU利用方式："), 1, 0);
  settingsLayout->addWidget(FPriorityBox, 1, 1);
  settingsLayout->addWidget(label("同时转换的文件数："), 1, 2);
  settingsLayout->addWidget(FCountBox, 1, 3);
  settingsLayout->setColumnStretch(1, 1);
  settingsLayout->setColumnStretch(3, 1);
  settingsLayout->setRowStretch(2, 1);
  tabs->addTab(settings, QStringLiteral("转换设置"));

  // "其他设置"
  auto* other = new QWidget;
  auto* otherLayout = new QVBoxLayout(other);
  FPreviewBox = new QCheckBox(QStringLiteral("转换时进行实时视频预览"));
  FPreviewBox->setObjectName(QStringLiteral("chkPreview"));
  connect(FPreviewBox, &QCheckBox::toggled, this, [this](bool AOn) { FEngine->SetPreview(AOn); });
  otherLayout->addWidget(FPreviewBox);
  otherLayout->addStretch();
  tabs->addTab(other, QStringLiteral("其他设置"));
  tabs->setMinimumHeight(112);
  return tabs;
}

void TMainWindow::BindProfileControls() {
  // The category menu: a grid of three columns of icon buttons in a drop-down.
  auto* grid = new QWidget;
  auto* gridLayout = new QGridLayout(grid);
  gridLayout->setSpacing(2);
  const auto categories = ProfileCategories();
  for (int i = 0; i < static_cast<int>(categories.size()); ++i) {
    auto* item = new QToolButton;
    item->setObjectName(QStringLiteral("category%1").arg(i));
    item->setText(ToQ(std::string(categories[static_cast<size_t>(i)].Caption)));
    item->setIcon(CategoryIcon(i));
    item->setIconSize(QSize(48, 48));
    item->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    item->setCheckable(true);
    item->setAutoRaise(true);
    item->setMinimumWidth(150);
    connect(item, &QToolButton::clicked, this, [this, i] {
      bsSkinImagesMenu1->close();
      SelectCategoryFromMenu(i);
    });
    gridLayout->addWidget(item, i / 3, i % 3);
  }
  auto* gridAction = new QWidgetAction(bsSkinImagesMenu1);
  gridAction->setDefaultWidget(grid);
  bsSkinImagesMenu1->addAction(gridAction);

  BindCategoryButton(FControls.CategoryMenu, bsSkinMenuSpeedButton2);
  const auto showCategory = FControls.CategoryMenu.OnUpdate;
  FControls.CategoryMenu.OnUpdate = [this, grid, showCategory] {
    showCategory();
    const int selected = FControls.CategoryMenu.ItemIndex();
    for (auto* item : grid->findChildren<QToolButton*>())
      item->setChecked(item->objectName() == QStringLiteral("category%1").arg(selected));
  };
  FControls.CategoryMenu.OnChange = [this] { bsSkinImagesMenu1Change(); };

  BindComboBox(FControls.FormatList, bsSkinOfficeComboBox1,
               [](int AImage) { return FormatImage(AImage); });
  FControls.FormatList.OnChange = [this] { bsSkinOfficeComboBox1Change(); };

  for (const TChoiceBoxInfo& info : ChoiceBoxInfos()) {
    auto* box = findChild<QComboBox*>(ToQ(std::string(info.ObjectName)));
    TListControl& control = FControls.Box(info.Kind);
    BindComboBox(control, box);
    const TChoiceKind kind = info.Kind;
    control.OnChange = [this, kind] { ChoiceChanged(kind); };
  }
}

// ---------------------------------------------------------------------------------------------
// Diagnostic log, messages, state

void TMainWindow::Log(const QString& ALine) {
  if (FClosing)
    return;
  mmoLog->appendPlainText(ALine);
}

void TMainWindow::LogBlock(const QString& ALine) {
  Log(QString());
  Log(ALine);
  Log(QString());
}

QString TMainWindow::LogText() const {
  return mmoLog->toPlainText();
}

void TMainWindow::ShowMessage(const QString& AText) {
  FDialogs.Message(AText, kMessageTitle);
}

int TMainWindow::SelectedRow() const {
  const QModelIndexList rows = lvFiles->selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.first().row();
}

void TMainWindow::SelectRow(int ARow) {
  if (ARow < 0 || ARow >= FJobs->Count()) {
    lvFiles->selectionModel()->clearSelection();
    return;
  }
  const QModelIndex at = FJobs->index(ARow, 0);
  lvFiles->selectionModel()->setCurrentIndex(
      at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  lvFiles->scrollTo(at);
}

TIfExistsPolicy TMainWindow::IfExistsPolicy() const {
  return IfExistsPolicyFromIndex(FIfExistsBox->currentIndex());
}

QString TMainWindow::OutputFolder() const {
  return Video_OutPut_Folder_Edit->text();
}

void TMainWindow::ShowEmptyPicture(bool AShow) {
  FListStack->setCurrentWidget(AShow ? static_cast<QWidget*>(FEmptyPicture) : lvFiles);
}

void TMainWindow::UpdateCommandSets() {
  const bool hasJobs = FJobs->Count() > 0;
  RemoveSet.SetEnabled(hasJobs);
  RenameSet.SetEnabled(hasJobs);
  ClearSet.SetEnabled(hasJobs);
  StartSet.SetEnabled(hasJobs);
}

void TMainWindow::ApplyOptionsToLists() {
  const TOptionsValues values = FOptions->Values();
  // The dialog's "不进行任何操作" is the list's last item; its sound item has no list item and
  // leaves the list at "不进行任何操作" too.
  FAfterDoneBox->setCurrentIndex(values.AfterDone <= 1 ? values.AfterDone : 2);
  FIfExistsBox->setCurrentIndex(values.OverwriteFile);
  FPriorityBox->setCurrentIndex(values.ThreadPriority);
  FCountBox->setCurrentIndex(values.ThreadCount - 1);
}

// ---------------------------------------------------------------------------------------------
// Adding

bool TMainWindow::EnsureLibraries() {
  if (FEngine->AVLibLoaded())
    return true;
  if (FEngine->LoadAVLib(FExeDir + "/LibAV"))
    return true;
  Log(ToQ(FEngine->LastErrMsg()));
  return false;
}

std::function<bool(const std::string&)> TMainWindow::TakenCheckFor(
    int ARow, const std::string& ANewInput) const {
  TTakenPaths taken;
  const std::string folder = ToS(OutputFolder());
  for (int row = 0; row < FJobs->Count(); ++row) {
    const TJob& job = FJobs->Job(row);
    taken.Inputs.push_back(job.Input.Path);
    if (row != ARow)
      taken.PlannedOutputs.push_back(folder + "/" + job.OutputName);
  }
  if (!ANewInput.empty())
    taken.Inputs.push_back(ANewInput);
  return TakenCheck(taken, IfExistsPolicy());
}

TMainWindow::TAddResult TMainWindow::AddOneFile(const QString& APath) {
  const std::string path = ToS(APath);
  if (FJobs->Full()) {
    ShowMessage(QStringLiteral("转换列表最多只能容纳%1个文件！").arg(kMaxJobs));
    LogBlock(QStringLiteral("***List full, file not added: ") + APath);
    return TAddResult::Stop;
  }
  TAVProbe& probe = *FEngine->AVProbe();
  if (!probe.LoadFile(path, "")) {
    LogBlock(QStringLiteral("***File load error: ") + ToQ(probe.LastErrMsg()));
    return TAddResult::Skipped;
  }
  TJob job;
  job.Input = {path, probe.FileStreamInfo().Duration, probe.FileSize()};

  TInputOptions input;
  ResetInputOptions(input);
  const int32_t task = FEngine->AddTask(path, &input);
  if (task < 0) {
    LogBlock(QStringLiteral("***File open error: ") + ToQ(FEngine->LastErrMsg()));
    return TAddResult::Stop;
  }
  Log(QString());
  if (TAVProbe* taskProbe = FEngine->TaskAVProbe(task, 0))
    Log(ToQ(taskProbe->FileInfoText()).trimmed());

  const auto profile = ControlsProfile();
  const TJobPlan plan = profile ? PlanJob(*profile) : TJobPlan();
  if (!plan.Valid) {
    FEngine->RemoveTask(task);
    LogBlock(QStringLiteral("***Cannot do convert, error: no output format selected"));
    return TAddResult::Stop;
  }
  job.Profile = *profile;
  // The extension the format's caption announces, as a later change of format gives it.
  job.OutputName = FileNamePart(ProposeOutputPath(path, ToS(OutputFolder()), plan.Extension,
                                                  IfExistsPolicy(), TakenCheckFor(-1, path)));
  // The engine vets the output settings on a name of its own in a scratch folder: the output
  // folder is not touched before the run.
  TOutputOptions record = plan.Record;
  const bool accepted =
      FEngine->SetOutputFile(task, FScratch.File("vetting" + plan.Extension), &record);
  const QString reason = ToQ(FEngine->LastErrMsg());
  FEngine->RemoveTask(task);
  if (!accepted) {
    LogBlock(QStringLiteral("***Cannot do convert, error: ") + reason);
    return TAddResult::Stop;
  }

  ShowEmptyPicture(false);
  FJobs->Append({std::move(job)});
  lvFiles->setFocus();
  UpdateCommandSets();
  LogBlock(QStringLiteral("***Can do convert."));
  return TAddResult::Added;
}

void TMainWindow::AfterJobAdded() {
  if (FJobs->Count() > 0) {
    SelectRow(FJobs->Count() - 1);
    lvFiles->setFocus();
  }
}

void TMainWindow::btnAddClick() {
  if (!EnsureLibraries())
    return;
  const QString path = FDialogs.OpenFile(QStringLiteral("打开文件"), FOpenFilter);
  if (path.isEmpty() || !QFileInfo::exists(path))
    return;
  if (AddOneFile(path) == TAddResult::Added)
    AfterJobAdded();
}

bool TMainWindow::AddFileList(const QStringList& AFiles) {
  std::unique_ptr<QProgressDialog> progress;
  if (AFiles.size() > kProgressThreshold) {
    progress =
        std::make_unique<QProgressDialog>(QStringLiteral("正在读取文件……"), QStringLiteral("取消"),
                                          0, static_cast<int>(AFiles.size()), this);
    progress->setObjectName(QStringLiteral("dlgAddProgress"));
    progress->setWindowTitle(kAppTitle);
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(0);
    progress->setValue(0);
  }
  int done = 0;
  for (auto it = AFiles.cbegin(); it != AFiles.cend(); ++it) {
    if (progress) {
      QCoreApplication::processEvents();
      if (progress->wasCanceled()) {
        Log(QStringLiteral("***Adding cancelled."));
        return true;
      }
      progress->setValue(done++);
    }
    if (!QFileInfo::exists(*it))
      return false;
    if (AddOneFile(*it) == TAddResult::Stop)
      return false;
  }
  return true;
}

void TMainWindow::Button8Click() {
  if (!EnsureLibraries())
    return;
  const QStringList files = FDialogs.OpenFiles(QStringLiteral("打开文件"), FOpenFilter);
  if (files.isEmpty() || !QFileInfo::exists(files.first()))
    return;
  if (AddFileList(files))
    AfterJobAdded();
}

void TMainWindow::Button12Click() {
  const int before = FJobs->Count();
  if (!EnsureLibraries())
    return;
  const QString folder = FDialogs.SelectFolder(QStringLiteral("选择目录"), QDir::homePath());
  if (folder.isEmpty() || !QFileInfo(folder).isDir())
    return;
  if (!AddFileList(GetFilenames(folder)))
    return;
  AfterJobAdded();
  if (FJobs->Count() <= before)
    ShowMessage(QStringLiteral("在该目录没有发现可以用的视频或音频文件！"));
}

void TMainWindow::AddPaths(const QStringList& APaths) {
  if (APaths.isEmpty() || !AddSet.Enabled())
    return;
  const int before = FJobs->Count();
  if (!EnsureLibraries())
    return;
  QStringList files;
  bool folderGiven = false;
  for (const QString& path : APaths) {
    const QFileInfo info(path);
    if (info.isDir()) {
      folderGiven = true;
      files += GetFilenames(info.absoluteFilePath());
    } else {
      files.push_back(info.absoluteFilePath());
    }
  }
  if (!AddFileList(files))
    return;
  AfterJobAdded();
  if (folderGiven && FJobs->Count() <= before)
    ShowMessage(QStringLiteral("在该目录没有发现可以用的视频或音频文件！"));
}

// ---------------------------------------------------------------------------------------------
// Remove, clear, move, rename

void TMainWindow::btnRemoveClick() {
  const int row = SelectedRow();
  if (row < 0) {
    ShowMessage(QStringLiteral("请先选择您需要删除的项目！"));
    return;
  }
  CancelRename();
  FJobs->Remove(row);
  UpdateCommandSets();
  lvFiles->setFocus();
  if (FJobs->Count() > 0) {
    SelectRow(0);
    lvFiles->setFocus();
  } else {
    ShowEmptyPicture(true);
    FPreview->StopPlayer();
  }
}

void TMainWindow::btnClearClick() {
  FEngine->ClearTasks();
  CancelRename();
  FJobs->Clear();
  AddSet.SetEnabled(true);
  UpdateCommandSets();
  ShowEmptyPicture(true);
  FPreview->StopPlayer();
}

void TMainWindow::CancelRename() {
  // Emptied first, so that the focus leaving the editor commits nothing.
  edtRename->clear();
  edtRename->hide();
}

void TMainWindow::SwapRows(int ARow, int AOther) {
  CancelRename();
  FJobs->Swap(ARow, AOther);
  SelectRow(AOther);
  lvFiles->setFocus();
}

void TMainWindow::MoveUp() {
  const int row = SelectedRow();
  if (row > 0)
    SwapRows(row, row - 1);
}

void TMainWindow::MoveDown() {
  const int row = SelectedRow();
  if (row >= 0 && row < FJobs->Count() - 1)
    SwapRows(row, row + 1);
}

void TMainWindow::StartRename() {
  const int row = SelectedRow();
  if (row < 0) {
    ShowMessage(QStringLiteral("请先选中您需要重命名的项目！"));
    return;
  }
  const QRect cell = lvFiles->visualRect(FJobs->index(row, jcOutputFile));
  edtRename->setGeometry(cell.left(), cell.top(), std::max(cell.width(), 120), cell.height() + 4);
  edtRename->setText(QFileInfo(ToQ(FJobs->Job(row).OutputName)).completeBaseName());
  edtRename->show();
  edtRename->raise();
  edtRename->selectAll();
  edtRename->setFocus();
}

void TMainWindow::edtExit() {
  if (!edtRename->isVisible())
    return;
  const std::string text = ToS(edtRename->text());
  const int row = SelectedRow();
  // The editor closes whatever the text: a refused name is said, not left to be mended.
  CancelRename();
  lvFiles->setFocus();
  if (row < 0)
    return;
  if (const auto problem = TypedNameProblem(text)) {
    ShowMessage(ToQ(*problem));
    return;
  }
  std::string name = text + FJobs->Plan(row).Extension;
  if (name != FJobs->Job(row).OutputName)
    name = FreeOutputName(ToS(OutputFolder()), name, TakenCheckFor(row));
  FJobs->SetOutputName(row, name);
}

void TMainWindow::lvFilesClick() {
  if (SelectedRow() < 0)
    FPreview->StopPlayer();
}

// ---------------------------------------------------------------------------------------------
// Profile handlers

void TMainWindow::SelectCategoryFromMenu(int ACategory) {
  FControls.CategoryMenu.SetItemIndex(ACategory);
}

void TMainWindow::bsSkinImagesMenu1Change() {
  FillFormatList(FControls);
}

void TMainWindow::bsSkinOfficeComboBox1Change() {
  // The defaults the lists select belong to the new format: no job takes them one by one.
  FFillingChoices = true;
  FillChoiceLists(FControls);
  FFillingChoices = false;
  if (FSelecting)
    return;
  ShowUsedValues();
  const int row = SelectedRow();
  const auto profile = ControlsProfile();
  if (row < 0 || !profile)
    return;
  FJobs->SetProfile(row, *profile);
  const std::string& current = FJobs->Job(row).OutputName;
  const std::string name = ReplaceExtension(current, FJobs->Plan(row).Extension);
  if (name != current)
    FJobs->SetOutputName(row, FreeOutputName(ToS(OutputFolder()), name, TakenCheckFor(row)));
  lvFiles->setFocus();
}

void TMainWindow::ChoiceChanged(TChoiceKind) {
  if (FFillingChoices || FSelecting)
    return;
  ShowUsedValues();
  const int row = SelectedRow();
  const auto profile = ControlsProfile();
  if (row < 0 || !profile)
    return;
  // Only the box's own choice changes: the format stays the job's.
  TJobProfile changed = FJobs->Job(row).Profile;
  changed.Choices = profile->Choices;
  FJobs->SetProfile(row, changed);
  lvFiles->setFocus();
}

std::optional<TJobProfile> TMainWindow::ControlsProfile() const {
  const auto position = SelectedProfile(FControls);
  if (!position)
    return std::nullopt;
  return TJobProfile{ProfileNumber(*position), SelectedChoiceIndexes(FControls)};
}

void TMainWindow::ShowUsedValues() {
  const auto profile = ControlsProfile();
  const TJobPlan plan = profile ? PlanJob(*profile) : TJobPlan();
  for (const TChoiceBoxInfo& info : ChoiceBoxInfos()) {
    auto* box = findChild<TChoiceComboBox*>(ToQ(std::string(info.ObjectName)));
    const auto fixed = FixedChoiceText(plan, info.Kind);
    box->SetShownText(fixed ? ToQ(*fixed) : QString(),
                      fixed ? ToQ(FixedChoiceHint(plan, *fixed)) : QString());
  }
}

void TMainWindow::lvFilesSelectItem() {
  const int row = SelectedRow();
  if (row < 0 || FSelecting)
    return;
  const TJobProfile profile = FJobs->Job(row).Profile;
  const auto position = DecodeProfileNumber(profile.ProfileNumber);
  if (!position)
    return;
  // The controls show the job's profile; the job itself does not change.
  FSelecting = true;
  const bool restored = FControls.CategoryMenu.SetItemIndexSilently(position->Category) &&
                        FillFormatList(FControls) &&
                        FControls.FormatList.SetItemIndex(position->Format) &&
                        SelectChoiceIndexes(FControls, profile.Choices);
  FSelecting = false;
  if (!restored)
    return;
  ShowUsedValues();
  FPreview->OpenFile(ToQ(FJobs->Job(row).Input.Path));
}

// ---------------------------------------------------------------------------------------------
// Folder, dialogs, help

void TMainWindow::btnBrowseClick() {
  const QString folder = FDialogs.SelectFolder(QStringLiteral("选择输出目录"), OutputFolder());
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
    FFileOutPutPath = QDir::cleanPath(folder);
    Video_OutPut_Folder_Edit->setText(FFileOutPutPath);
    WriteOutputFolder(FIni, ToS(FFileOutPutPath));
  }
  lvFiles->setFocus();
}

void TMainWindow::btnOpenClick() {
  FDialogs.OpenUrl(QUrl::fromLocalFile(OutputFolder()));
  lvFiles->setFocus();
}

void TMainWindow::ShowOptions() {
  FDialogs.RunOptions(*FOptions);
  // The count is one setting with the main window's list, kept also after "取消".
  FCountBox->setCurrentIndex(FOptions->Values().ThreadCount - 1);
}

void TMainWindow::ShowSkinDialog() {
  const int chosen = FDialogs.SelectSkin(FSkinIndex);
  if (chosen >= 0 && chosen < kSkinCount) {
    FSkinIndex = chosen;
    ApplySkin(FSkinIndex);
    RefreshLinkLabels(this);
  }
  WriteSkinIndex(FIni, FSkinIndex);
}

void TMainWindow::ShowAbout() {
  FAbout->exec();
}

QString TMainWindow::HelpFile() const {
  const QString exeDir = ToQ(FExeDir);
  for (const QString& candidate : {exeDir + QStringLiteral("/help.html"),
                                   exeDir + QStringLiteral("/../share/velnor/help.html")}) {
    if (QFileInfo::exists(candidate))
      return QDir::cleanPath(candidate);
  }
  // Neither beside the program nor installed: the copy in the resources is written out.
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  QDir().mkpath(cache);
  const QString target = cache + QStringLiteral("/help.html");
  QFile::remove(target);
  QFile::copy(QStringLiteral(":/help.html"), target);
  return target;
}

void TMainWindow::ShowHelp() {
  FDialogs.OpenUrl(QUrl::fromLocalFile(HelpFile()));
}

void TMainWindow::ShowWebSite() {
  FDialogs.OpenUrl(QUrl(QString::fromUtf8(kVendorWebSite)));
}

void TMainWindow::ShowLog() {
  mmoLog->show();
  mmoLog->raise();
}

// ---------------------------------------------------------------------------------------------
// Events

void TMainWindow::closeEvent(QCloseEvent* AEvent) {
  FClosing = true;
  FPreview->Shutdown();
  FBridge->Detach(*FEngine);
  FEngine->Stop(true);
  mmoLog->close();
  AEvent->accept();
}

bool TMainWindow::eventFilter(QObject* AWatched, QEvent* AEvent) {
  const QEvent::Type type = AEvent->type();
  if ((type == QEvent::Enter || type == QEvent::Leave) && AWatched->isWidgetType()) {
    auto* widget = static_cast<QWidget*>(AWatched);
    if (widget->window() == this) {
      const QString hint = HintOf(widget);
      if (type == QEvent::Enter)
        statusBar()->showMessage(hint);
      else if (!hint.isEmpty())
        statusBar()->clearMessage();
    }
    return false;
  }
  if (AWatched == edtRename && type == QEvent::FocusOut) {
    edtExit();
    return false;
  }
  if (AWatched == edtRename && type == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(AEvent)->key() == Qt::Key_Escape) {
    CancelRename();
    lvFiles->setFocus();
    return true;
  }
  if (AWatched == Video_OutPut_Folder_Edit && type == QEvent::MouseButtonPress) {
    lvFiles->setFocus();
    return true;
  }
  if (AWatched == lvFiles->viewport() || AWatched == FEmptyPicture) {
    if (type == QEvent::DragEnter || type == QEvent::DragMove) {
      auto* drag = static_cast<QDropEvent*>(AEvent);
      if (drag->mimeData()->hasUrls() && AddSet.Enabled()) {
        drag->acceptProposedAction();
        return true;
      }
      return false;
    }
    if (type == QEvent::Drop) {
      auto* drop = static_cast<QDropEvent*>(AEvent);
      QStringList paths;
      for (const QUrl& url : drop->mimeData()->urls()) {
        if (url.isLocalFile())
          paths.push_back(url.toLocalFile());
      }
      drop->acceptProposedAction();
      AddPaths(paths);
      return true;
    }
  }
  return QMainWindow::eventFilter(AWatched, AEvent);
}
