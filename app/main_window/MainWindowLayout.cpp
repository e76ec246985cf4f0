// The main window's controls and where they sit.
#include "app/main_window/MainWindowLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <string>

#include "app/jobs/JobListView.h"
#include "app/main_window/VendorLinks.h"
#include "app/preview/PreviewPanel.h"
#include "app/profiles/ChoiceComboBox.h"
#include "app/profiles/ProfileIcons.h"
#include "app/run/RunPanel.h"
#include "app/settings/AppSettings.h"
#include "app/widgets/HintedButton.h"
#include "app/widgets/LinkLabel.h"
#include "profiles/ProfileCatalogue.h"
#include "profiles/ProfileParameters.h"

namespace {

QString Utf8(const char* AText) {
  return QString::fromUtf8(AText);
}

QString Text(std::string_view AText) {
  return QString::fromUtf8(AText.data(), static_cast<qsizetype>(AText.size()));
}

QLabel* Label(const char* AText) {
  return new QLabel(Utf8(AText));
}

template <typename TBox = QComboBox>
TBox* NamedCombo(const QString& AName) {
  auto* box = new TBox;
  box->setObjectName(AName);
  box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  box->setMinimumContentsLength(8);
  return box;
}

// Items: the object name and the caption, "-" for a separator.
QMenu* AddMenu(QMenuBar* ABar, const char* AName, const char* ACaption,
               std::initializer_list<std::pair<const char*, const char*>> AItems) {
  QMenu* menu = ABar->addMenu(Utf8(ACaption));
  menu->setObjectName(Utf8(AName));
  for (const auto& [name, caption] : AItems) {
    if (std::string_view(name) == "-")
      menu->addSeparator();
    else
      menu->addAction(Utf8(caption))->setObjectName(Utf8(name));
  }
  return menu;
}

void BuildMenus(QMainWindow* AWindow, TMainWindowUi& AUi) {
  QMenuBar* bar = AWindow->menuBar();
  bar->setObjectName(QStringLiteral("bsSkinMainMenuBar1"));
  QMenu* file = AddMenu(bar, "mnuFile", "文件",
                        {{"mnuAddFile", "添加一个文件"},
                         {"mnuAddFiles", "添加多个文件"},
                         {"mnuAddFolder", "添加整个目录"},
                         {"-", ""},
                         {"mnuExit", "退出"}});
  AddMenu(bar, "mnuEdit", "编辑",
          {{"mnuMoveUp", "上移文件"},
           {"mnuMoveDown", "下移文件"},
           {"-", ""},
           {"mnuRemove", "删除选择"},
           {"mnuClear", "清空文件"},
           {"-", ""},
           {"mnuRename", "重新命名"}});
  AddMenu(bar, "mnuAction", "动作",
          {{"mnuStart", "开始转换"},
           {"mnuStop", "停止转换"},
           {"-", ""},
           {"mnuPause", "暂停转换"},
           {"mnuResume", "继续继续"}});
  AddMenu(bar, "mnuTools", "功能",
          {{"mnuOptions", "转换设置"}, {"mnuSkin", "软件皮肤"}, {"-", ""}, {"mnuLog", "诊断日志"}});
  AddMenu(bar, "mnuHelp", "帮助",
          {{"mnuHelpSystem", "帮助系统"},
           {"-", ""},
           {"mnuWebSite", "官方网站"},
           {"mnuAbout", "关于软件"}});
  // The add menu of the toolbar's add button (and of the format list) shares the File items.
  AUi.AddMenu = new QMenu(AWindow);
  AUi.AddMenu->setObjectName(QStringLiteral("bsSkinPopupMenu1"));
  AUi.AddMenu->addActions(file->actions().mid(0, 3));
}

void BuildToolBar(QMainWindow* AWindow, const TMainWindowUi& AUi) {
  QToolBar* bar = AWindow->addToolBar(QStringLiteral("toolbar"));
  bar->setObjectName(QStringLiteral("bsSkinToolBar1"));
  bar->setMovable(false);
  bar->setFloatable(false);
  bar->setIconSize(QSize(48, 48));
  bar->setMinimumHeight(64);
  bar->toggleViewAction()->setVisible(false);
  AWindow->setContextMenuPolicy(Qt::NoContextMenu);
  const struct {
    const char* Name;
    const char* Icon;
    const char* Hint;
  } buttons[] = {
      {"btnAdd", ":/icons/add.svg", "添加需要转换的视频和音频"},
      {"btnRemoveTool", ":/icons/remove.svg", "删除选中的转换列表"},
      {"btnClearTool", ":/icons/clear.svg", "清空转换列表"},
      {"", "", ""},
      {"btnSkin", ":/icons/skin.svg", "软件皮肤设置"},
      {"btnWebSite", ":/icons/web.svg", "访问软件网站"},
  };
  for (const auto& b : buttons) {
    if (*b.Name == '\0') {
      bar->addSeparator();
      continue;
    }
    bar->addWidget(HintedButton(Utf8(b.Name), Utf8(b.Icon), Utf8(b.Hint), QSize(48, 48)));
  }
  auto* add = bar->findChild<QToolButton*>(QStringLiteral("btnAdd"));
  add->setMenu(AUi.AddMenu);
  add->setPopupMode(QToolButton::InstantPopup);
}

QWidget* BuildJobPanel(TJobListModel& AJobs, TMainWindowUi& AUi) {
  auto* panel = new QFrame;
  panel->setObjectName(QStringLiteral("listPanel"));
  AUi.lvFiles = new TJobListView(AJobs);
  AUi.EmptyPicture = new QLabel;
  AUi.EmptyPicture->setObjectName(QStringLiteral("imgEmptyList"));
  AUi.EmptyPicture->setAlignment(Qt::AlignCenter);
  AUi.EmptyPicture->setPixmap(QIcon(QStringLiteral(":/icons/emptylist.svg")).pixmap(240, 150));
  AUi.EmptyPicture->setAutoFillBackground(true);
  AUi.lvFiles->AcceptDropsOn(AUi.EmptyPicture);
  AUi.ListStack = new QStackedWidget;
  AUi.ListStack->addWidget(AUi.EmptyPicture);
  AUi.ListStack->addWidget(AUi.lvFiles);
  const struct {
    const char* Name;
    const char* Caption;
    const char* Hint;
  } buttons[] = {
      {"btnRemove", "删除", "删除选中的转换列表"}, {"btnClear", "清空", "清空转换列表"},
      {"btnDown", "下移", "视频列表下移"},         {"btnUp", "上移", "视频列表上移"},
      {"btnRename", "重命名", "输出的视频重命名"},
  };
  auto* row = new QHBoxLayout;
  row->addStretch();
  for (const auto& b : buttons) {
    auto* button = new QPushButton(Utf8(b.Caption));
    button->setObjectName(Utf8(b.Name));
    SetHint(button, Utf8(b.Hint), false);
    row->addWidget(button);
  }
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(AUi.ListStack, 1);
  layout->addLayout(row);
  return panel;
}

// The category menu: a grid of three columns of icon buttons in a drop-down.
void BuildCategoryMenu(QWidget* AOwner, TMainWindowUi& AUi) {
  AUi.bsSkinImagesMenu1 = new QMenu(AOwner);
  AUi.bsSkinImagesMenu1->setObjectName(QStringLiteral("bsSkinImagesMenu1"));
  auto* grid = new QWidget;
  auto* gridLayout = new QGridLayout(grid);
  gridLayout->setSpacing(2);
  const auto categories = ProfileCategories();
  for (int i = 0; i < static_cast<int>(categories.size()); ++i) {
    auto* item = new QToolButton;
    item->setObjectName(QStringLiteral("category%1").arg(i));
    item->setText(Text(categories[static_cast<size_t>(i)].Caption));
    item->setIcon(CategoryIcon(i));
    item->setIconSize(QSize(48, 48));
    item->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    item->setCheckable(true);
    item->setAutoRaise(true);
    item->setMinimumWidth(150);
    gridLayout->addWidget(item, i / 3, i % 3);
  }
  auto* gridAction = new QWidgetAction(AUi.bsSkinImagesMenu1);
  gridAction->setDefaultWidget(grid);
  AUi.bsSkinImagesMenu1->addAction(gridAction);
}

QWidget* BuildFormatTab(QWidget* AOwner, TMainWindowUi& AUi) {
  auto* tab = new QWidget;
  auto* grid = new QGridLayout(tab);
  AUi.bsSkinMenuSpeedButton2 = new QToolButton;
  QToolButton* category = AUi.bsSkinMenuSpeedButton2;
  category->setObjectName(QStringLiteral("bsSkinMenuSpeedButton2"));
  category->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  category->setIconSize(QSize(24, 24));
  category->setPopupMode(QToolButton::InstantPopup);
  category->setMinimumWidth(130);
  SetHint(category, QStringLiteral("选择输出视频类别"), false);
  BuildCategoryMenu(AOwner, AUi);
  category->setMenu(AUi.bsSkinImagesMenu1);
  AUi.bsSkinOfficeComboBox1 = NamedCombo(QStringLiteral("bsSkinOfficeComboBox1"));
  QComboBox* formats = AUi.bsSkinOfficeComboBox1;
  formats->setIconSize(QSize(32, 32));
  formats->setMaxVisibleItems(3);
  formats->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  formats->setMinimumContentsLength(20);
  formats->setContextMenuPolicy(Qt::CustomContextMenu);
  AUi.lblWebSite = MakeLinkLabel(Utf8(kVendorWebSite), Utf8(kVendorWebSite));
  AUi.lblWebSite->setObjectName(QStringLiteral("lblWebSite"));
  grid->addWidget(Label("输出格式："), 0, 0);
  grid->addWidget(category, 0, 1);
  grid->addWidget(formats, 0, 2);
  grid->addWidget(Label("软件网站："), 1, 0);
  grid->addWidget(AUi.lblWebSite, 1, 1, 1, 2);
  grid->setColumnStretch(2, 1);
  return tab;
}

// "视频参数" and "音频参数": the six boxes as the profile model names them, two a row.
void AddChoiceTabs(QTabWidget* ATabs, TMainWindowUi& AUi) {
  QWidget* pages[2] = {new QWidget, new QWidget};
  QGridLayout* grids[2] = {new QGridLayout(pages[0]), new QGridLayout(pages[1])};
  int counts[2] = {0, 0};
  for (const TChoiceBoxInfo& info : ChoiceBoxInfos()) {
    const int page = info.Page == "视频参数" ? 0 : 1;
    auto* box = NamedCombo<TChoiceComboBox>(Text(info.ObjectName));
    AUi.ChoiceBoxes[ChoiceSlot(info.Kind)] = box;
    const int at = counts[page]++;
    grids[page]->addWidget(new QLabel(Text(info.Label)), at / 2, (at % 2) * 2);
    grids[page]->addWidget(box, at / 2, (at % 2) * 2 + 1);
  }
  for (QGridLayout* grid : grids) {
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(2, 1);
  }
  ATabs->addTab(pages[0], QStringLiteral("视频参数"));
  ATabs->addTab(pages[1], QStringLiteral("音频参数"));
}

QWidget* BuildFolderTab(TMainWindowUi& AUi) {
  auto* tab = new QWidget;
  auto* grid = new QGridLayout(tab);
  AUi.Video_OutPut_Folder_Edit = new QLineEdit;
  AUi.Video_OutPut_Folder_Edit->setObjectName(QStringLiteral("Video_OutPut_Folder_Edit"));
  AUi.Video_OutPut_Folder_Edit->setReadOnly(true);
  auto* browse = new QPushButton(QStringLiteral("浏览"));
  browse->setObjectName(QStringLiteral("btnBrowse"));
  SetHint(browse, QStringLiteral("选择视频输出目录"), false);
  auto* open = new QPushButton(QStringLiteral("打开"));
  open->setObjectName(QStringLiteral("btnOpenFolder"));
  SetHint(open, QStringLiteral("打开视频输出目录"), false);
  grid->addWidget(Label("输出目录："), 0, 0);
  grid->addWidget(AUi.Video_OutPut_Folder_Edit, 0, 1, 1, 3);
  grid->addWidget(browse, 1, 2);
  grid->addWidget(open, 1, 3);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(2, 1);
  return tab;
}

QWidget* BuildRunSettingsTab(TMainWindowUi& AUi) {
  auto* tab = new QWidget;
  auto* grid = new QGridLayout(tab);
  AUi.AfterDoneBox = NamedCombo(QStringLiteral("bsSkinComboBox5"));
  AUi.AfterDoneBox->addItems({QStringLiteral("打开输出文件夹"), QStringLiteral("关闭计算机"),
                              QStringLiteral("不进行任何操作")});
  AUi.IfExistsBox = NamedCombo(QStringLiteral("bsSkinComboBox6"));
  for (const std::string_view item : kIfExistsItems)
    AUi.IfExistsBox->addItem(Text(item));
  AUi.IfExistsBox->setCurrentIndex(1);
  AUi.PriorityBox = NamedCombo(QStringLiteral("bsSkinComboBox7"));
  AUi.PriorityBox->addItems({QStringLiteral("系统空闲时"), QStringLiteral("最低优先级"),
                             QStringLiteral("较低优先级"), QStringLiteral("正常优先级")});
  AUi.PriorityBox->setCurrentIndex(3);
  AUi.CountBox = NamedCombo(QStringLiteral("bsSkinComboBox8"));
  for (int i = 1; i <= kMaxThreadCount; ++i)
    AUi.CountBox->addItem(QString::number(i));
  grid->addWidget(Label("转换完成后："), 0, 0);
  grid->addWidget(AUi.AfterDoneBox, 0, 1);
  grid->addWidget(Label("输出文件存在时："), 0, 2);
  grid->addWidget(AUi.IfExistsBox, 0, 3);
  grid->addWidget(Label("CPU利用方式："), 1, 0);
  grid->addWidget(AUi.PriorityBox, 1, 1);
  grid->addWidget(Label("同时转换的文件数："), 1, 2);
  grid->addWidget(AUi.CountBox, 1, 3);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);
  grid->setRowStretch(2, 1);
  return tab;
}

QWidget* BuildTabs(QWidget* AOwner, TMainWindowUi& AUi) {
  auto* tabs = new QTabWidget;
  tabs->setObjectName(QStringLiteral("bsSkinPageControl1"));
  tabs->addTab(BuildFormatTab(AOwner, AUi), QStringLiteral("输出格式"));
  AddChoiceTabs(tabs, AUi);
  tabs->addTab(BuildFolderTab(AUi), QStringLiteral("输出目录"));
  tabs->addTab(BuildRunSettingsTab(AUi), QStringLiteral("转换设置"));
  auto* other = new QWidget;
  auto* otherLayout = new QVBoxLayout(other);
  AUi.PreviewBox = new QCheckBox(QStringLiteral("转换时进行实时视频预览"));
  AUi.PreviewBox->setObjectName(QStringLiteral("chkPreview"));
  otherLayout->addWidget(AUi.PreviewBox);
  otherLayout->addStretch();
  tabs->addTab(other, QStringLiteral("其他设置"));
  tabs->setMinimumHeight(112);
  return tabs;
}

}  // namespace

TMainWindowUi BuildMainWindowUi(QMainWindow* AWindow, TJobListModel& AJobs, TPreviewPanel* APreview,
                                TRunPanel* ARunPanel) {
  TMainWindowUi ui;
  BuildMenus(AWindow, ui);
  BuildToolBar(AWindow, ui);
  auto* central = new QWidget;
  central->setObjectName(QStringLiteral("centralWidget"));
  auto* top = new QHBoxLayout;
  top->addWidget(BuildJobPanel(AJobs, ui), 575);
  top->addWidget(APreview, 271);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(BuildTabs(AWindow, ui), 575);
  bottom->addWidget(ARunPanel, 272);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addLayout(top, 1);
  layout->addLayout(bottom, 0);
  AWindow->setCentralWidget(central);
  AWindow->statusBar()->setObjectName(QStringLiteral("bsSkinStatusBar1"));
  AWindow->statusBar()->setMinimumHeight(35);
  AWindow->statusBar()->setSizeGripEnabled(true);
  return ui;
}
