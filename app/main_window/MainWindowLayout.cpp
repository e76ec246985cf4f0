// The main window's controls and where they sit.
#include "app/main_window/MainWindowLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <string>

#include "app/i18n/Translations.h"
#include "app/jobs/JobListView.h"
#include "app/main_window/VendorLinks.h"
#include "app/preview/PreviewPanel.h"
#include "app/profiles/ChoiceComboBox.h"
#include "app/profiles/ProfileIcons.h"
#include "app/run/RunPanel.h"
#include "app/settings/AppSettings.h"
#include "app/widgets/HintedButton.h"
#include "app/widgets/LinkLabel.h"
#include "app/widgets/TileMenuAccessible.h"
#include "profiles/ProfileCatalogue.h"
#include "profiles/ProfileParameters.h"

namespace {

// Wraps a UTF-8 C string, such as an object name, icon path or link, without translating it.
QString Utf8(const char* AText) {
  return QString::fromUtf8(AText);
}

// A text of the layout (marked with QT_TRANSLATE_NOOP in its context) in the window's language.
QString Tr(const char* AText) {
  // Every text of the layout is looked up in the "TMainWindowLayout" context; untranslated texts
  // come back as the Chinese source.
  return QCoreApplication::translate("TMainWindowLayout", AText);
}

QString Text(std::string_view AText) {
  // Uses the view's explicit size, because a string_view need not end with a null character.
  return QString::fromUtf8(AText.data(), static_cast<qsizetype>(AText.size()));
}

// The buddy lets the label's access key move the focus to ABuddy.
QLabel* Label(const char* AText, QWidget* ABuddy) {
  auto* label = new QLabel(Tr(AText));
  label->setBuddy(ABuddy);
  return label;
}

// A list as wide as its longest item, and never narrower (the window's smallest size keeps it
// whole, in every language).
template <typename TBox = QComboBox>
TBox* NamedCombo(const QString& AName) {
  // Callers may change the size policy afterwards; the format list does.
  auto* box = new TBox;
  box->setObjectName(AName);
  box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  return box;
}

struct TMenuItem {
  // A separator entry uses "-" here, and its other fields are ignored.
  const char* Name;     // object name, "-" for a separator
  const char* Caption;  // source text
  char Key;             // access key of the Chinese caption (the English one has its own)
  QKeySequence Shortcut;
};

// ACaption in the window's language with an access key: a translation brings its own "&", the
// Chinese caption is followed by AKey in brackets ("文件(&F)"), as Chinese desktops show it.
QString WithAccessKey(const char* ACaption, char AKey) {
  // Example: with no translation, "文件" with 'F' becomes "文件(&F)". A translation such as "&File"
  // already holds "&" and is kept as it is. A translation without "&" also gets the bracketed key.
  QString caption = Tr(ACaption);
  if (!caption.contains(QLatin1Char('&')))
    caption += QStringLiteral("(&%1)").arg(QLatin1Char(AKey));
  return caption;
}

// A menu of the menu bar; its title and its items have access keys.
QMenu* AddMenu(QMenuBar* ABar, const char* AName, const char* ACaption, char AKey,
               std::initializer_list<TMenuItem> AItems) {
  // The menu's own title gets its access key in the same way as its items.
  QMenu* menu = ABar->addMenu(WithAccessKey(ACaption, AKey));
  menu->setObjectName(Utf8(AName));
  for (const TMenuItem& item : AItems) {
    // Separators are matched by name, so "-" can never be used as a real action name.
    if (std::string_view(item.Name) == "-") {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(WithAccessKey(item.Caption, item.Key));
    action->setObjectName(Utf8(item.Name));
    // An empty QKeySequence gives an item no shortcut.
    action->setShortcut(item.Shortcut);
  }
  return menu;
}

// The everyday commands have the keys desktop programs use for them; none is a key the job
// list itself handles (arrows, Home, End, Page keys, Space, Escape in the rename editor).
void BuildMenus(QMainWindow* AWindow, TMainWindowUi& AUi) {
  QMenuBar* bar = AWindow->menuBar();
  bar->setObjectName(QStringLiteral("mainMenuBar"));
  // An empty sequence, for items and separators that have no shortcut.
  const QKeySequence none;
  QMenu* file = AddMenu(bar, "mnuFile", QT_TRANSLATE_NOOP("TMainWindowLayout", "文件"), 'F',
                        {{"mnuAddFile", QT_TRANSLATE_NOOP("TMainWindowLayout", "添加一个文件"), 'F',
                          QKeySequence(Qt::CTRL | Qt::Key_O)},
                         {"mnuAddFiles", QT_TRANSLATE_NOOP("TMainWindowLayout", "添加多个文件"),
                          'I', QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)},
                         {"mnuAddFolder", QT_TRANSLATE_NOOP("TMainWindowLayout", "添加整个目录"),
                          'O', QKeySequence(Qt::CTRL | Qt::Key_D)},
                         {"-", "", ' ', none},
                         {"mnuExit", QT_TRANSLATE_NOOP("TMainWindowLayout", "退出"), 'X',
                          QKeySequence(Qt::CTRL | Qt::Key_Q)}});
  // The Delete keys used here are not keys the job list handles itself, so they reach these
  // actions.
  AddMenu(bar, "mnuEdit", QT_TRANSLATE_NOOP("TMainWindowLayout", "编辑"), 'E',
          {{"mnuMoveUp", QT_TRANSLATE_NOOP("TMainWindowLayout", "上移文件"), 'U',
            QKeySequence(Qt::CTRL | Qt::Key_Up)},
           {"mnuMoveDown", QT_TRANSLATE_NOOP("TMainWindowLayout", "下移文件"), 'D',
            QKeySequence(Qt::CTRL | Qt::Key_Down)},
           {"-", "", ' ', none},
           {"mnuRemove", QT_TRANSLATE_NOOP("TMainWindowLayout", "删除选择"), 'R',
            QKeySequence(Qt::Key_Delete)},
           {"mnuClear", QT_TRANSLATE_NOOP("TMainWindowLayout", "清空文件"), 'C',
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete)},
           {"-", "", ' ', none},
           {"mnuRename", QT_TRANSLATE_NOOP("TMainWindowLayout", "重新命名"), 'N',
            QKeySequence(Qt::Key_F2)}});
  // Pause and resume share F6: only one of them is enabled at a time.
  AddMenu(bar, "mnuAction", QT_TRANSLATE_NOOP("TMainWindowLayout", "动作"), 'C',
          {{"mnuStart", QT_TRANSLATE_NOOP("TMainWindowLayout", "开始转换"), 'S',
            QKeySequence(Qt::Key_F5)},
           {"mnuStop", QT_TRANSLATE_NOOP("TMainWindowLayout", "停止转换"), 'T',
            QKeySequence(Qt::SHIFT | Qt::Key_F5)},
           {"-", "", ' ', none},
           {"mnuPause", QT_TRANSLATE_NOOP("TMainWindowLayout", "暂停转换"), 'P',
            QKeySequence(Qt::Key_F6)},
           {"mnuResume", QT_TRANSLATE_NOOP("TMainWindowLayout", "继续继续"), 'R',
            QKeySequence(Qt::Key_F6)}});
  // The options and log commands use Ctrl with a letter or comma; the skin item has no shortcut.
  AddMenu(bar, "mnuTools", QT_TRANSLATE_NOOP("TMainWindowLayout", "功能"), 'T',
          {{"mnuOptions", QT_TRANSLATE_NOOP("TMainWindowLayout", "转换设置"), 'O',
            QKeySequence(Qt::CTRL | Qt::Key_Comma)},
           {"mnuSkin", QT_TRANSLATE_NOOP("TMainWindowLayout", "软件皮肤"), 'S', none},
           {"-", "", ' ', none},
           {"mnuLog", QT_TRANSLATE_NOOP("TMainWindowLayout", "诊断日志"), 'L',
            QKeySequence(Qt::CTRL | Qt::Key_L)}});
  // F1 opens the help page; the web site and about items have only access keys.
  AddMenu(bar, "mnuHelp", QT_TRANSLATE_NOOP("TMainWindowLayout", "帮助"), 'H',
          {{"mnuHelpSystem", QT_TRANSLATE_NOOP("TMainWindowLayout", "帮助系统"), 'C',
            QKeySequence(Qt::Key_F1)},
           {"-", "", ' ', none},
           {"mnuWebSite", QT_TRANSLATE_NOOP("TMainWindowLayout", "官方网站"), 'W', none},
           {"mnuAbout", QT_TRANSLATE_NOOP("TMainWindowLayout", "关于软件"), 'A', none}});
  // The add menu of the toolbar's add button (and of the format list) shares the File items.
  AUi.AddMenu = new QMenu(AWindow);
  AUi.AddMenu->setObjectName(QStringLiteral("mnuAddPopup"));
  // The popup takes the File menu's first three actions (add one file, add several, add folder).
  // Reordering the File items would change what this popup offers.
  AUi.AddMenu->addActions(file->actions().mid(0, 3));
}

void BuildToolBar(QMainWindow* AWindow, const TMainWindowUi& AUi) {
  // The toolbar is fixed in place. Its toggle action is hidden, and the window shows no context
  // menu, so the toolbar cannot be hidden by the user.
  QToolBar* bar = AWindow->addToolBar(QStringLiteral("toolbar"));
  bar->setObjectName(QStringLiteral("mainToolBar"));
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
      {"btnAdd", ":/icons/add.svg",
       QT_TRANSLATE_NOOP("TMainWindowLayout", "添加需要转换的视频和音频")},
      {"btnRemoveTool", ":/icons/remove.svg",
       QT_TRANSLATE_NOOP("TMainWindowLayout", "删除选中的转换列表")},
      {"btnClearTool", ":/icons/clear.svg", QT_TRANSLATE_NOOP("TMainWindowLayout", "清空转换列表")},
      {"", "", ""},
      {"btnSkin", ":/icons/skin.svg", QT_TRANSLATE_NOOP("TMainWindowLayout", "软件皮肤设置")},
      {"btnWebSite", ":/icons/web.svg", QT_TRANSLATE_NOOP("TMainWindowLayout", "访问软件网站")},
  };
  for (const auto& b : buttons) {
    // An entry with an empty name stands for a separator between the list commands and the other
    // commands.
    if (*b.Name == '\0') {
      bar->addSeparator();
      continue;
    }
    bar->addWidget(HintedButton(Utf8(b.Name), Utf8(b.Icon), Tr(b.Hint), QSize(48, 48)));
  }
  // btnAdd is found by the object name HintedButton gave it.
  auto* add = bar->findChild<QToolButton*>(QStringLiteral("btnAdd"));
  // InstantPopup opens the add menu on a plain click, and btnAdd has no command of its own.
  add->setMenu(AUi.AddMenu);
  add->setPopupMode(QToolButton::InstantPopup);
}

QWidget* BuildJobPanel(TJobListModel& AJobs, TMainWindowUi& AUi) {
  auto* panel = new QFrame;
  panel->setObjectName(QStringLiteral("listPanel"));
  // The stack holds the empty-list picture at index 0 and the list at index 1.
  AUi.lvFiles = new TJobListView(AJobs);
  AUi.lvFiles->setAccessibleName(Tr(QT_TRANSLATE_NOOP("TMainWindowLayout", "转换列表")));
  AUi.EmptyPicture = new QLabel;
  AUi.EmptyPicture->setObjectName(QStringLiteral("imgEmptyList"));
  AUi.EmptyPicture->setAlignment(Qt::AlignCenter);
  AUi.EmptyPicture->setPixmap(QIcon(QStringLiteral(":/icons/emptylist.svg")).pixmap(240, 150));
  AUi.EmptyPicture->setAutoFillBackground(true);
  // Drops on the empty-list picture reach the list's own drop handling, so files can be dropped on
  // an empty list.
  AUi.lvFiles->AcceptDropsOn(AUi.EmptyPicture);
  AUi.ListStack = new QStackedWidget;
  AUi.ListStack->addWidget(AUi.EmptyPicture);
  AUi.ListStack->addWidget(AUi.lvFiles);
  const struct {
    const char* Name;
    const char* Caption;
    const char* Hint;
  } buttons[] = {
      {"btnRemove", QT_TRANSLATE_NOOP("TMainWindowLayout", "删除"),
       QT_TRANSLATE_NOOP("TMainWindowLayout", "删除选中的转换列表")},
      {"btnClear", QT_TRANSLATE_NOOP("TMainWindowLayout", "清空"),
       QT_TRANSLATE_NOOP("TMainWindowLayout", "清空转换列表")},
      {"btnDown", QT_TRANSLATE_NOOP("TMainWindowLayout", "下移"),
       QT_TRANSLATE_NOOP("TMainWindowLayout", "视频列表下移")},
      {"btnUp", QT_TRANSLATE_NOOP("TMainWindowLayout", "上移"),
       QT_TRANSLATE_NOOP("TMainWindowLayout", "视频列表上移")},
      {"btnRename", QT_TRANSLATE_NOOP("TMainWindowLayout", "重命名"),
       QT_TRANSLATE_NOOP("TMainWindowLayout", "输出的视频重命名")},
  };
  auto* row = new QHBoxLayout;
  // The leading stretch pushes the button row to the right edge. The buttons appear in the order
  // of the table: Remove, Clear, Down, Up, Rename.
  row->addStretch();
  for (const auto& b : buttons) {
    auto* button = new QPushButton(Tr(b.Caption));
    button->setObjectName(Utf8(b.Name));
    // The hint is the text that eventFilter shows in the status bar on Enter.
    SetHint(button, Tr(b.Hint), false);
    row->addWidget(button);
  }
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  // The stack takes all the spare height, and the button row keeps its natural height.
  layout->addWidget(AUi.ListStack, 1);
  layout->addLayout(row);
  return panel;
}

// The keyboard in the category grid: the arrow keys move between the categories, Return and
// Space pick one; the checked category has the focus when the menu opens.
class TCategoryGridKeys final : public QObject {
 public:
  // The filter is parented to the menu, so it lives and dies with it. AButtons must be in grid
  // order, row by row, AColumns per row.
  TCategoryGridKeys(QList<QToolButton*> AButtons, int AColumns, QMenu* AMenu)
      : QObject(AMenu), FButtons(std::move(AButtons)), FColumns(AColumns) {
    for (QToolButton* button : FButtons)
      button->installEventFilter(this);
    // Setting the focus is deferred to the event loop so that it happens after the menu has been
    // shown; only the checked button gets it.
    connect(AMenu, &QMenu::aboutToShow, this, [this] {
      for (QToolButton* button : FButtons) {
        if (button->isChecked())
          QTimer::singleShot(0, button, [button] { button->setFocus(Qt::PopupFocusReason); });
      }
    });
  }

 protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
    if (AEvent->type() != QEvent::KeyPress)
      return false;
    // A button's position in FButtons stands for its place in the grid.
    const auto at = static_cast<int>(FButtons.indexOf(static_cast<QToolButton*>(AWatched)));
    int to = at;
    switch (static_cast<QKeyEvent*>(AEvent)->key()) {
      case Qt::Key_Left:
        // Left and Right step through the list in order. For example, Left on index 3, the first
        // of the second row, goes to index 2, the end of the first row.
        to = at - 1;
        break;
      case Qt::Key_Right:
        to = at + 1;
        break;
      case Qt::Key_Up:
        // With 3 columns, Up on index 4 goes to 1 and Down on index 4 goes to 7.
        to = at - FColumns;
        break;
      case Qt::Key_Down:
        to = at + FColumns;
        break;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        FButtons[at]->click();
        return true;
      default:
        return false;
    }
    // A move past either end leaves the focus where it is, but the key is still consumed.
    if (to >= 0 && to < FButtons.size())
      FButtons[to]->setFocus(Qt::TabFocusReason);
    return true;
  }

 private:
  QList<QToolButton*> FButtons;
  int FColumns;
};

// The category menu: a grid of three columns of icon buttons in a drop-down.
void BuildCategoryMenu(QWidget* AOwner, TMainWindowUi& AUi) {
  AUi.CategoryMenu = new QMenu(AOwner);
  AUi.CategoryMenu->setObjectName(QStringLiteral("mnuCategory"));
  auto* grid = new QWidget;
  auto* gridLayout = new QGridLayout(grid);
  gridLayout->setSpacing(2);
  const auto categories = ProfileCategories();
  QList<QToolButton*> items;
  // Category i goes to row i / 3, column i % 3; for example, i = 4 lands in row 1, column 1.
  for (int i = 0; i < static_cast<int>(categories.size()); ++i) {
    auto* item = new QToolButton;
    items.push_back(item);
    item->setObjectName(QStringLiteral("category%1").arg(i));
    item->setText(CatalogueText(categories[static_cast<size_t>(i)].Caption));
    item->setIcon(CategoryIcon(i));
    item->setIconSize(QSize(48, 48));
    item->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    item->setCheckable(true);
    item->setAutoRaise(true);
    item->setMinimumWidth(150);
    // Category tiles are checkable, so the current category shows as checked and takes the focus
    // when the menu opens.
    gridLayout->addWidget(item, i / 3, i % 3);
  }
  // The user's own profiles, a category of their own at the end of the menu.
  auto* mine = new QToolButton;
  items.push_back(mine);
  mine->setObjectName(QStringLiteral("btnMyProfilesCategory"));
  mine->setText(Tr(QT_TRANSLATE_NOOP("TMainWindowLayout", "我的格式")));
  mine->setIcon(MyProfilesIcon());
  mine->setIconSize(QSize(48, 48));
  mine->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // Unlike the categories, this tile is not checkable: it never becomes the current category, it
  // only opens the profiles menu.
  mine->setAutoRaise(true);
  mine->setMinimumWidth(150);
  const int last = static_cast<int>(categories.size());
  // The tile takes the next free cell after the last category, following the same three-column
  // rule.
  gridLayout->addWidget(mine, last / 3, last % 3);
  AUi.MyProfilesCategory = mine;
  auto* gridAction = new QWidgetAction(AUi.CategoryMenu);
  gridAction->setDefaultWidget(grid);
  AUi.CategoryMenu->addAction(gridAction);
  // The key handler gets the same list, in the same order, as the grid, including the profiles
  // tile.
  new TCategoryGridKeys(items, 3, AUi.CategoryMenu);
  // A screen reader finds the categories as the menu's items.
  AUi.CategoryMenu->setAccessibleName(
      Tr(QT_TRANSLATE_NOOP("TMainWindowLayout", "选择输出视频类别")));
  // Needs AUi.CategoryButton, so BuildFormatTab creates that button before calling this function.
  MakeTilesAccessible(AUi.CategoryButton, AUi.CategoryMenu, items);
}

// AOwner is passed on as the parent of the category menu; the tab itself gets its parent when it
// is added to the tab widget.
QWidget* BuildFormatTab(QWidget* AOwner, TMainWindowUi& AUi) {
  auto* tab = new QWidget;
  auto* grid = new QGridLayout(tab);
  AUi.CategoryButton = new QToolButton;
  QToolButton* category = AUi.CategoryButton;
  category->setObjectName(QStringLiteral("btnCategory"));
  category->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  category->setIconSize(QSize(24, 24));
  category->setPopupMode(QToolButton::InstantPopup);
  category->setMinimumWidth(130);
  SetHint(category, Tr(QT_TRANSLATE_NOOP("TMainWindowLayout", "选择输出视频类别")), false);
  BuildCategoryMenu(AOwner, AUi);
  // InstantPopup and the menu make the category button open the grid on any click.
  category->setMenu(AUi.CategoryMenu);
  // A choice box for what assistive technology reads: its name says what the output gets.
  AUi.FormatList = NamedCombo<TChoiceComboBox>(QStringLiteral("cbFormat"));
  QComboBox* formats = AUi.FormatList;
  formats->setIconSize(QSize(32, 32));
  formats->setMaxVisibleItems(3);
  // This policy replaces NamedCombo's AdjustToContents: the list is sized for 20 characters plus
  // its icon instead of its longest item. At most 3 items show when it drops down.
  formats->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  formats->setMinimumContentsLength(20);
  // The custom context menu is answered in WireControls with the add menu.
  formats->setContextMenuPolicy(Qt::CustomContextMenu);
  formats->setAccessibleName(Tr(QT_TRANSLATE_NOOP("TMainWindowLayout", "输出格式")));
  AUi.lblWebSite = MakeLinkLabel(Utf8(kVendorWebSite), Utf8(kVendorWebSite));
  AUi.lblWebSite->setObjectName(QStringLiteral("lblWebSite"));
  // The label's buddy is the category button, so the label's access key focuses that button.
  grid->addWidget(Label(QT_TRANSLATE_NOOP("TMainWindowLayout", "输出格式："), category), 0, 0);
  grid->addWidget(category, 0, 1);
  // Before the format list in the focus chain: the web link stays one Tab after the list.
  AUi.MyProfilesButton = new QToolButton;
  AUi.MyProfilesButton->setObjectName(QStringLiteral("btnMyProfiles"));
  AUi.MyProfilesButton->setText(Tr(QT_TRANSLATE_NOOP("TMainWindowLayout", "我的格式")));
  AUi.MyProfilesButton->setAccessibleName(AUi.MyProfilesButton->text());
  AUi.MyProfilesButton->setPopupMode(QToolButton::InstantPopup);
  AUi.MyProfilesButton->setFocusPolicy(Qt::StrongFocus);
  grid->addWidget(AUi.MyProfilesButton, 0, 3);
  // The format list is in column 2, and column 2 alone stretches; the profiles button, added just
  // before it, sits in column 3.
  grid->addWidget(formats, 0, 2);
  grid->addWidget(Label(QT_TRANSLATE_NOOP("TMainWindowLayout", "软件网站："), AUi.lblWebSite), 1,
                  0);
  // The link spans the category and format columns under them.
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
    // The page is chosen by comparing the box's page text: "视频参数" goes to the first page, and any
    // other text goes to the second.
    const int page = info.Page == "视频参数" ? 0 : 1;
    auto* box = NamedCombo<TChoiceComboBox>(QStringLiteral("cb") + Text(info.Name));
    // The box is stored in the slot that its kind maps to, which is where the profile editor finds
    // it.
    AUi.ChoiceBoxes[ChoiceSlot(info.Kind)] = box;
    // Boxes are counted per page and placed two to a row: at / 2 gives the row, and the label
    // takes column (at % 2) * 2 with the box to its right. For example, at = 3 gives row 1, label
    // column 2, box column 3.
    const int at = counts[page]++;
    auto* label = new QLabel(CatalogueText(info.Label));
    label->setBuddy(box);
    grids[page]->addWidget(label, at / 2, (at % 2) * 2);
    grids[page]->addWidget(box, at / 2, (at % 2) * 2 + 1);
  }
  for (QGridLayout* grid : grids) {
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    // The stretch on row 2 keeps the rows of boxes at the top of the page.
    grid->setRowStretch(2, 1);
  }
  ATabs->addTab(pages[0], Tr(QT_TRANSLATE_NOOP("TMainWindowLayout", "视频参数")));
  ATabs->addTab(pages[1], Tr(QT_TRANSLATE_NOOP("TMainWindowLayout", "音频参数")));
}

QWidget* BuildFolderTab(TMainWindowUi& AUi) {
  auto* tab = new QWidget;
  auto* grid = new QGridLayout(tab);
  AUi.Video_OutPut_Folder_Edit = new QLineEdit;
  AUi.Video_OutPut_Folder_Edit->setObjectName(QStringLiteral("Video_OutPut_Folder_Edit"));
  // Read-only: the folder is changed only through the browse button, and eventFilter keeps the
  // mouse from focusing this edit.
  AUi.Video_OutPut_Folder_Edit->setReadOnly(true);
  auto* browse = new QPushButton(Tr(QT_TRANSLATE_NOOP("TMainWindowLayout", "浏览")));
  browse->setObjectName(QStringLiteral("btnBrowse"));
  SetHint(browse, Tr(QT_TRANSLATE_NOOP("TMainWindowLayout", "选择视频输出目录")), false);
  auto* open = new QPushButton(Tr(QT_TRANSLATE_NOOP("TMainWindowLayout", "打开")));
  open->setObjectName(QStringLiteral("btnOpenFolder"));
  SetHint(open, Tr(QT_TRANSLATE_NOOP("TMainWindowLayout", "打开视频输出目录")), false);
  grid->addWidget(
      Label(QT_TRANSLATE_NOOP("TMainWindowLayout", "输出目录："), AUi.Video_OutPut_Folder_Edit), 0,
      0);
  // The edit spans columns 1 to 3, with Browse and Open under its right end.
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
  AUi.AfterDoneBox = NamedCombo(QStringLiteral("cbAfterDone"));
  AUi.AfterDoneBox->addItems({Tr(QT_TRANSLATE_NOOP("TMainWindowLayout", "打开输出文件夹")),
                              Tr(QT_TRANSLATE_NOOP("TMainWindowLayout", "关闭计算机")),
                              Tr(QT_TRANSLATE_NOOP("TMainWindowLayout", "不进行任何操作")),
                              Tr(QT_TRANSLATE_NOOP("TMainWindowLayout", "播放提示音乐"))});
  AUi.IfExistsBox = NamedCombo(QStringLiteral("cbIfExists"));
  for (const std::string_view item : kIfExistsItems)
    AUi.IfExistsBox->addItem(CatalogueText(item));
  // Index 1 is the starting choice until ApplyOptionsToLists sets the stored setting.
  AUi.IfExistsBox->setCurrentIndex(1);
  AUi.PriorityBox = NamedCombo(QStringLiteral("cbPriority"));
  AUi.PriorityBox->addItems({Tr(QT_TRANSLATE_NOOP("TMainWindowLayout", "系统空闲时")),
                             Tr(QT_TRANSLATE_NOOP("TMainWindowLayout", "最低优先级")),
                             Tr(QT_TRANSLATE_NOOP("TMainWindowLayout", "较低优先级")),
                             Tr(QT_TRANSLATE_NOOP("TMainWindowLayout", "正常优先级"))});
  // Index 3, the last of the four items, is the starting choice until the stored setting is
  // applied.
  AUi.PriorityBox->setCurrentIndex(3);
  AUi.CountBox = NamedCombo(QStringLiteral("cbFilesAtOnce"));
  // Item i - 1 holds the number i, from 1 up to kMaxThreadCount.
  for (int i = 1; i <= kMaxThreadCount; ++i)
    AUi.CountBox->addItem(QString::number(i));
  grid->addWidget(Label(QT_TRANSLATE_NOOP("TMainWindowLayout", "转换完成后："), AUi.AfterDoneBox),
                  0, 0);
  grid->addWidget(AUi.AfterDoneBox, 0, 1);
  grid->addWidget(
      Label(QT_TRANSLATE_NOOP("TMainWindowLayout", "输出文件存在时："), AUi.IfExistsBox), 0, 2);
  grid->addWidget(AUi.IfExistsBox, 0, 3);
  grid->addWidget(Label(QT_TRANSLATE_NOOP("TMainWindowLayout", "CPU利用方式："), AUi.PriorityBox),
                  1, 0);
  grid->addWidget(AUi.PriorityBox, 1, 1);
  grid->addWidget(Label(QT_TRANSLATE_NOOP("TMainWindowLayout", "同时转换的文件数："), AUi.CountBox),
                  1, 2);
  grid->addWidget(AUi.CountBox, 1, 3);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);
  grid->setRowStretch(2, 1);
  return tab;
}

QWidget* BuildTabs(QWidget* AOwner, TMainWindowUi& AUi) {
  auto* tabs = new QTabWidget;
  tabs->setObjectName(QStringLiteral("tabSettings"));
  tabs->addTab(BuildFormatTab(AOwner, AUi), Tr(QT_TRANSLATE_NOOP("TMainWindowLayout", "输出格式")));
  AddChoiceTabs(tabs, AUi);
  tabs->addTab(BuildFolderTab(AUi), Tr(QT_TRANSLATE_NOOP("TMainWindowLayout", "输出目录")));
  // The tab shares its caption with the menu item that opens the options dialog.
  tabs->addTab(BuildRunSettingsTab(AUi),
               QCoreApplication::translate("TMainWindowLayout", "转换设置", "tab"));
  auto* other = new QWidget;
  auto* otherLayout = new QVBoxLayout(other);
  AUi.PreviewBox =
      new QCheckBox(Tr(QT_TRANSLATE_NOOP("TMainWindowLayout", "转换时进行实时视频预览")));
  AUi.PreviewBox->setObjectName(QStringLiteral("chkPreview"));
  otherLayout->addWidget(AUi.PreviewBox);
  otherLayout->addStretch();
  tabs->addTab(other, Tr(QT_TRANSLATE_NOOP("TMainWindowLayout", "其他设置")));
  // The minimum height keeps the settings tabs readable when the window is made small.
  tabs->setMinimumHeight(112);
  return tabs;
}

}  // namespace

TMainWindowUi BuildMainWindowUi(QMainWindow* AWindow, TJobListModel& AJobs, TPreviewPanel* APreview,
                                TRunPanel* ARunPanel) {
  TMainWindowUi ui;
  // Menus must be built before the toolbar, because the toolbar's add button takes the AddMenu
  // that BuildMenus creates.
  BuildMenus(AWindow, ui);
  BuildToolBar(AWindow, ui);
  auto* central = new QWidget;
  central->setObjectName(QStringLiteral("centralWidget"));
  auto* top = new QHBoxLayout;
  // The stretch factors 575 and 271 share the top row's width between the job panel and the
  // preview.
  top->addWidget(BuildJobPanel(AJobs, ui), 575);
  top->addWidget(APreview, 271);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(BuildTabs(AWindow, ui), 575);
  // The bottom row uses nearly the same shares, 575 and 272, so the tabs line up under the job
  // panel.
  bottom->addWidget(ARunPanel, 272);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addLayout(top, 1);
  // The top row takes all the spare height; the tabs and run panel keep theirs.
  layout->addLayout(bottom, 0);
  AWindow->setCentralWidget(central);
  AWindow->statusBar()->setObjectName(QStringLiteral("mainStatusBar"));
  AWindow->statusBar()->setMinimumHeight(35);
  AWindow->statusBar()->setSizeGripEnabled(true);
  // The returned struct only holds pointers; the widgets themselves belong to AWindow.
  return ui;
}
