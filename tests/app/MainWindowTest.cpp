// The main window driven through its widgets: start-up, the job list operations with their
// command sets, output naming, drops, the list limit, hints, settings and closing.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <tuple>

#include "app/main_window/AboutBox.h"
#include "app/settings/AppSettings.h"
#include "app/settings/OptionsDialog.h"
#include "app/settings/SkinDialog.h"
#include "app/settings/Skins.h"
#include "core/FFLogger.h"
#include "profiles/ProfileJob.h"
#include "tests/app/WindowTestSupport.h"

namespace {

// Holds the expected enabled state of the five command sets that ExpectSets checks.
struct TSetStates {
  bool Add, Remove, Rename, Clear, Start;
};

// Compares each set's Enabled() with the expectation, labelling failures with AWhere. When Remove
// should be off, it also checks the remove button and the remove menu action directly. This
// catches a set whose members no longer follow its flag.
void ExpectSets(TMainWindow& AWindow, TSetStates AStates, const char* AWhere) {
  EXPECT_EQ(AWindow.AddSet.Enabled(), AStates.Add) << AWhere;
  EXPECT_EQ(AWindow.RemoveSet.Enabled(), AStates.Remove) << AWhere;
  EXPECT_EQ(AWindow.RenameSet.Enabled(), AStates.Rename) << AWhere;
  EXPECT_EQ(AWindow.ClearSet.Enabled(), AStates.Clear) << AWhere;
  EXPECT_EQ(AWindow.StartSet.Enabled(), AStates.Start) << AWhere;
  // Members of a set really switch together: a disabled set has no enabled member.
  if (!AStates.Remove) {
    EXPECT_FALSE(AWindow.findChild<QPushButton*>("btnRemove")->isEnabled()) << AWhere;
    EXPECT_FALSE(AWindow.findChild<QAction*>("mnuRemove")->isEnabled()) << AWhere;
  }
}

// With an empty list only Add is available; once a job is listed, all five sets are.
constexpr TSetStates kEmpty{true, false, false, false, false};
constexpr TSetStates kWithJobs{true, true, true, true, true};

// The picture and the list share a QStackedWidget. The picture counts as shown when it is the
// stack's current page.
bool EmptyPictureShown(TMainWindow& AWindow) {
  auto* picture = AWindow.findChild<QLabel*>("imgEmptyList");
  return static_cast<QStackedWidget*>(picture->parentWidget())->currentWidget() == picture;
}

}  // namespace

class TMainWindowTest : public TWindowTest {};

// At start the window writes defaults into the ini: the output folder, skin 0, and Overwrite_File
// 1, which the if-exists box shows as automatic renaming.
TEST_F(TMainWindowTest, StartsIdleWithTheFirstFormatAndTheStoredFolder) {
  EXPECT_EQ(Window->windowTitle(), QStringLiteral("VelnorMP4/MPG格式转换器"));
  ExpectSets(*Window, kEmpty, "start");
  EXPECT_TRUE(EmptyPictureShown(*Window));
  EXPECT_EQ(Window->ProfileControls().CategoryMenu.ItemIndex(), 0);
  EXPECT_EQ(Window->ProfileControls().FormatList.ItemIndex(), 0);
  EXPECT_EQ(Find<QToolButton>("btnCategory")->text(), QStringLiteral("MP4视频"));
  const QString folder = QString::fromStdString(TestPath("Velnor视频软件/输出"));
  EXPECT_EQ(Find<QLineEdit>("Video_OutPut_Folder_Edit")->text(), folder);
  EXPECT_EQ(Window->Ini().Read("OutPath", "OutPath"), folder.toStdString());
  EXPECT_EQ(Window->Ini().Read("Skin", "SetSkin"), "0");
  EXPECT_EQ(Window->Ini().Read("Options", "Overwrite_File"), "1");
  EXPECT_EQ(Find<QComboBox>("cbIfExists")->currentText(), QStringLiteral("自动重命名"));
  // Every column of the list is shown, with its caption.
  QHeaderView* header = Find<QTreeView>("lvFiles")->header();
  // The header must have exactly kJobColumnCount sections.
  ASSERT_EQ(header->count(), kJobColumnCount);
  for (int column = 0; column < kJobColumnCount; ++column)
    EXPECT_FALSE(header->isSectionHidden(column)) << column;
  EXPECT_EQ(Window->Jobs().headerData(jcOutputFile, Qt::Horizontal, Qt::DisplayRole).toString(),
            QStringLiteral("输出文件"));
}

// The About box names the project's version, the one the tools and the package give.
TEST_F(TMainWindowTest, AboutBoxShowsTheProjectVersion) {
  const auto* version = Window->AboutBox().findChild<QLabel*>(QStringLiteral("lblVersion"));
  ASSERT_NE(version, nullptr);
  // The expected text joins "Ver:" and the VELNOR_PROJECT_VERSION macro as adjacent string
  // literals.
  EXPECT_EQ(version->text(), QStringLiteral("Ver:" VELNOR_PROJECT_VERSION));
}

TEST_F(TMainWindowTest, AddingOneFileFillsItsRowAndSelectsIt) {
  // NextFile is what the replaced file dialog returns to btnAddClick.
  NextFile = QString::fromStdString(CopyClip("mp4", "in/clip.mp4"));
  Window->btnAddClick();
  ASSERT_EQ(Window->Jobs().Count(), 1);
  EXPECT_EQ(Cell(0, jcInputFile), NextFile);
  EXPECT_EQ(Cell(0, jcDuration), QStringLiteral("00:00:02"));
  EXPECT_TRUE(Cell(0, jcFileSize).endsWith(QStringLiteral("MB")))
      << Cell(0, jcFileSize).toStdString();
  EXPECT_EQ(Cell(0, jcOutputFile), QStringLiteral("clip.mp4"));
  const TJob& job = Window->Jobs().Job(0);
  EXPECT_EQ(job.Input.Path, NextFile.toStdString());
  // The probed duration may differ from 2 s by up to 0.2 s.
  EXPECT_NEAR(static_cast<double>(job.Input.DurationUs), 2e6, 2e5);
  EXPECT_EQ(job.Input.SizeBytes, static_cast<int64_t>(std::filesystem::file_size(job.Input.Path)));
  // A new job takes the selected profile, here 100, with DefaultChoiceIndexes for it.
  EXPECT_EQ(job.Profile.ProfileNumber, 100);
  EXPECT_EQ(job.Profile.Choices, *DefaultChoiceIndexes(100));
  EXPECT_EQ(job.OutputName, "clip.mp4");
  EXPECT_EQ(job.State, TJobState::Waiting);
  EXPECT_FALSE(Window->Jobs().Plan(0).Record.DisableVideo);
  EXPECT_EQ(Window->SelectedRow(), 0);
  // A listed job holds no engine task, and nothing is written to the output folder before the
  // run.
  EXPECT_EQ(Window->Engine().TasksCount(), 0);
  EXPECT_FALSE(std::filesystem::exists(TestPath("Velnor视频软件/输出/clip.mp4")));
  EXPECT_TRUE(Window->LogText().contains(QStringLiteral("***Can do convert.")));
  ExpectSets(*Window, kWithJobs, "after add");
  EXPECT_FALSE(EmptyPictureShown(*Window));

  // Cancelling the dialog adds nothing.
  NextFile.clear();
  Window->btnAddClick();
  EXPECT_EQ(Window->Jobs().Count(), 1);
}

TEST_F(TMainWindowTest, SeveralFilesAreAddedInTheirOrderWithTheStopAndSkipRules) {
  const QString a = QString::fromStdString(CopyClip("wav", "in/a.wav"));
  const QString b = QString::fromStdString(CopyClip("wav", "in/b.wav"));
  const QString c = QString::fromStdString(CopyClip("wav", "in/c.wav"));
  const QString junk = QString::fromStdString(TestPath("in/notes.txt"));
  std::ofstream(junk.toStdString()) << "not a media file";

  // The text file sits between c and a. It is refused with a log line and a message, but the
  // operation goes on. Rows keep the given order (c, a, b), not name order, and the last added row
  // is selected.
  AddFiles({c, junk, a, b});
  ASSERT_EQ(Window->Jobs().Count(), 3);
  EXPECT_EQ(Cell(0, jcInputFile), c);
  EXPECT_EQ(Cell(1, jcInputFile), a);
  EXPECT_EQ(Cell(2, jcInputFile), b);
  EXPECT_EQ(Window->SelectedRow(), 2);
  EXPECT_TRUE(Window->LogText().contains(QStringLiteral("***File load error: ")));
  EXPECT_EQ(Cell(1, jcOutputFile), QStringLiteral("a.mp4"));
  // One message after the operation names each file not added, with why.
  EXPECT_EQ(
      Messages,
      QStringList{
          QStringLiteral("以下文件没有添加到转换列表：\n%1：无法识别为视频或音频文件").arg(junk)});

  // A vanished file ends the operation: it and the files after it are not added, nothing is
  // selected by the operation.
  Window->btnClearClick();
  // gone.wav is never created, so the second path is missing. a is added, and c, the one file
  // after it, is skipped and counted in the message.
  const QString gone = QString::fromStdString(TestPath("in/gone.wav"));
  Messages.clear();
  AddFiles({a, gone, c});
  ASSERT_EQ(Window->Jobs().Count(), 1);
  EXPECT_EQ(Cell(0, jcInputFile), a);
  EXPECT_EQ(Window->SelectedRow(), -1);
  EXPECT_EQ(Messages, QStringList{QStringLiteral("以下文件没有添加到转换列表：\n%1：文件已不存在\n"
                                                 "添加在此停止，其后的 1 个文件没有添加。")
                                      .arg(gone)});
  // Nothing to say when every file was added.
  Messages.clear();
  // A fully successful add produces no message.
  AddFiles({b});
  EXPECT_TRUE(Messages.isEmpty());
}

TEST_F(TMainWindowTest, ADamagedMediaFileIsNamedAsDamagedAlsoInsideAFolder) {
  CopyClip("wav", "damaged/good.wav");
  std::ofstream(TestPath("damaged/notes.txt")) << "text";
  const QString cut = QString::fromStdString(TestPath("damaged/cut.mp4"));
  // The first half of an MP4: its header is there, its index (written at its end) is not.
  fixtures::MakeTruncated(Clip("mp4"), cut.toStdString());
  // Both ways of adding must give the same single message naming cut.mp4 as damaged.
  const QString folder = QString::fromStdString(TestPath("damaged"));
  const QString expected =
      QStringLiteral("以下文件没有添加到转换列表：\n%1：文件已损坏或不完整，无法读取").arg(cut);
  // Adding the file directly adds nothing. Adding its folder adds good.wav and passes notes.txt
  // over silently.
  const struct {
    const char* Way;
    std::function<void()> Add;
    int Added;
  } cases[] = {
      {"the file", [&] { AddFiles({cut}); }, 0},
      // The folder's text file is still passed over without a word; its good clip is added.
      {"its folder", [&] { Window->AddPaths({folder}); }, 1},
  };
  for (const auto& c : cases) {
    Window->btnClearClick();
    Messages.clear();
    c.Add();
    EXPECT_EQ(Window->Jobs().Count(), c.Added) << c.Way;
    EXPECT_EQ(Messages, QStringList{expected}) << c.Way;
  }
  // The log records the container the damaged file was recognised as.
  EXPECT_TRUE(Window->LogText().contains(QStringLiteral("***File damaged: recognised as mov")))
      << Window->LogText().toStdString();
}

TEST_F(TMainWindowTest, EveryWayOfAddingKeepsTheGivenOrder) {
  // A folder gives its files in natural name order: x2 before x10.
  for (const char* name : {"x10.wav", "x2.wav", "x1.wav"})
    CopyClip("wav", std::string("folder/") + name);
  const QString folder = QString::fromStdString(TestPath("folder"));
  const QString z = QString::fromStdString(CopyClip("wav", "in/z.wav"));
  const QString m = QString::fromStdString(CopyClip("wav", "in/m.wav"));
  const QString a = QString::fromStdString(CopyClip("wav", "in/a.wav"));
  // Joins the input file names of all rows with spaces, for comparison with a case's Rows.
  const auto inputs = [this] {
    QStringList names;
    for (int row = 0; row < Window->Jobs().Count(); ++row)
      names.push_back(QFileInfo(Cell(row, jcInputFile)).fileName());
    return names.join(QLatin1Char(' '));
  };
  // Sends a drag-enter and then a drop to the empty-list picture, as a real drag does. The picture
  // is the current page because each case starts from a cleared list.
  const auto drop = [this](const QList<QUrl>& AUrls) {
    QMimeData mime;
    mime.setUrls(AUrls);
    QWidget* picture = Find<QLabel>("imgEmptyList");
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(picture, &enter);
    QDropEvent event(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(picture, &event);
  };
  // A folder is expanded in place among the other paths, in natural order. Every case must end
  // with the last added row selected.
  const struct {
    const char* Way;
    std::function<void()> Add;
    const char* Rows;
  } cases[] = {
      {"command line",
       [&] {
         Window->AddPaths({z, folder, a});
       },
       "z.wav x1.wav x2.wav x10.wav a.wav"},
      {"several files",
       [&] {
         AddFiles({m, z, a});
       },
       "m.wav z.wav a.wav"},
      {"drop",
       [&] {
         drop({QUrl::fromLocalFile(z), QUrl::fromLocalFile(folder), QUrl::fromLocalFile(m)});
       },
       "z.wav x1.wav x2.wav x10.wav m.wav"},
      {"folder",
       [&] {
         NextFolder = folder;
         Window->AddFolderClick();
       },
       "x1.wav x2.wav x10.wav"},
  };
  for (const auto& c : cases) {
    Window->btnClearClick();
    c.Add();
    EXPECT_EQ(inputs(), QString::fromUtf8(c.Rows)) << c.Way;
    EXPECT_EQ(Window->SelectedRow(), Window->Jobs().Count() - 1) << c.Way;
  }
}

TEST_F(TMainWindowTest, FolderIsAddedInNameOrderWithoutSubfolders) {
  // The subfolder's file is not added, and the text file is skipped without a message.
  CopyClip("wav", "folder/take10.wav");
  CopyClip("wav", "folder/take2.wav");
  CopyClip("wav", "folder/sub/inner.wav");
  std::ofstream(TestPath("folder/a-readme.txt")) << "text";
  NextFolder = QString::fromStdString(TestPath("folder"));
  Window->AddFolderClick();
  ASSERT_EQ(Window->Jobs().Count(), 2);
  // In name order: take2, take10.
  EXPECT_TRUE(Cell(0, jcInputFile).endsWith(QStringLiteral("take2.wav")));
  EXPECT_TRUE(Cell(1, jcInputFile).endsWith(QStringLiteral("take10.wav")));
  EXPECT_TRUE(Messages.isEmpty());

  // A folder holding only a subfolder and a text file adds nothing and gives one message.
  std::filesystem::create_directories(TestPath("nothing/sub"));
  std::ofstream(TestPath("nothing/readme.txt")) << "text";
  NextFolder = QString::fromStdString(TestPath("nothing"));
  Window->AddFolderClick();
  EXPECT_EQ(Window->Jobs().Count(), 2);
  EXPECT_EQ(Messages, QStringList{QStringLiteral("在该目录没有发现可以用的视频或音频文件！")});
}

TEST_F(TMainWindowTest, FolderProgressCanBeCancelled) {
  // Twenty files make the add last long enough to be cancelled part-way.
  constexpr int kFiles = 20;
  for (int i = 0; i < kFiles; ++i)
    CopyClip("wav", "many/take" + std::to_string(i) + ".wav");
  NextFolder = QString::fromStdString(TestPath("many"));
  // Cancel is pressed as soon as the first jobs are in the list.
  QObject::connect(&Window->Jobs(), &QAbstractItemModel::rowsInserted, [&] {
    QTimer::singleShot(0, [&] {
      if (auto* progress = Window->findChild<QProgressDialog*>("dlgAddProgress"))
        progress->cancel();
    });
  });
  Window->AddFolderClick();
  const int added = Window->Jobs().Count();
  EXPECT_GE(added, 1);
  // At least one job and not all of them: the cancel took effect part-way.
  EXPECT_LT(added, kFiles);
  // The jobs added are the first ones, in name order.
  for (int row = 0; row < added; ++row)
    EXPECT_TRUE(Cell(row, jcInputFile).endsWith(QStringLiteral("/take%1.wav").arg(row))) << row;
  EXPECT_TRUE(Window->LogText().contains(QStringLiteral("***Adding cancelled.")));
}

TEST_F(TMainWindowTest, AFolderKeepsNameOrderAndItsJobsHoldNoFiles) {
  // Files are created from clip40 down to clip1. The rows must still come out clip1 to clip40.
  constexpr int kFiles = 40;
  for (int i = kFiles; i >= 1; --i)
    CopyClip("wav", "big/clip" + std::to_string(i) + ".wav");
  // Counts the process's open descriptors by listing /proc/self/fd, before and after adding.
  const auto openFiles = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                         std::filesystem::directory_iterator());
  };
  const auto before = openFiles();
  NextFolder = QString::fromStdString(TestPath("big"));
  Window->AddFolderClick();
  ASSERT_EQ(Window->Jobs().Count(), kFiles);
  for (int row = 0; row < kFiles; ++row)
    EXPECT_TRUE(Cell(row, jcInputFile).endsWith(QStringLiteral("/clip%1.wav").arg(row + 1))) << row;
  // The preview has the selected job's file open; the list itself holds nothing per job.
  EXPECT_LT(openFiles() - before, 10);
  // Listing 40 jobs writes nothing into the output folder.
  EXPECT_TRUE(std::filesystem::is_empty(Window->OutputFolder().toStdString()));
}

TEST_F(TMainWindowTest, RemoveSelectsTheFirstJobAndClearReturnsToStart) {
  const QString a = QString::fromStdString(CopyClip("wav", "in/a.wav"));
  const QString b = QString::fromStdString(CopyClip("wav", "in/b.wav"));
  const QString c = QString::fromStdString(CopyClip("wav", "in/c.wav"));
  AddFiles({a, b, c});
  ASSERT_EQ(Window->Jobs().Count(), 3);
  // Removing row 1 (b) leaves a and c, with c keeping c.mp4. The selection moves to row 0.
  Window->SelectRow(1);
  Find<QPushButton>("btnRemove")->click();
  ASSERT_EQ(Window->Jobs().Count(), 2);
  EXPECT_EQ(Cell(0, jcInputFile), a);
  EXPECT_EQ(Cell(1, jcInputFile), c);
  EXPECT_EQ(Window->Jobs().Job(1).OutputName, "c.mp4");
  EXPECT_EQ(Window->SelectedRow(), 0);

  // With nothing selected, Remove and Rename each give their own message and change nothing.
  Window->SelectRow(-1);
  Window->btnRemoveClick();
  EXPECT_EQ(Messages, QStringList{QStringLiteral("请先选择您需要删除的项目！")});
  Window->StartRename();
  EXPECT_EQ(Messages.back(), QStringLiteral("请先选中您需要重命名的项目！"));

  Window->SelectRow(0);
  // Each removal selects row 0 again, so two clicks empty the list.
  Window->btnRemoveClick();
  Window->btnRemoveClick();
  EXPECT_EQ(Window->Jobs().Count(), 0);
  EXPECT_TRUE(EmptyPictureShown(*Window));
  ExpectSets(*Window, kEmpty, "after removing the last");

  AddFiles({a, b});
  // Clear through the menu action also leaves no engine task and returns to the start state.
  Find<QAction>("mnuClear")->trigger();
  EXPECT_EQ(Window->Jobs().Count(), 0);
  EXPECT_EQ(Window->Engine().TasksCount(), 0);
  EXPECT_TRUE(EmptyPictureShown(*Window));
  ExpectSets(*Window, kEmpty, "after clear");
}

TEST_F(TMainWindowTest, MovingSwapsWholeJobsAndStopsAtTheEnds) {
  const QString a = QString::fromStdString(CopyClip("wav", "in/a.wav"));
  const QString b = QString::fromStdString(CopyClip("mp4", "in/b.mp4"));
  AddFiles({b, a});  // rows b, a
  ASSERT_EQ(Window->Jobs().Count(), 2);
  // Each row shows its own job: input, output name and profile.
  const auto job = [this](int ARow) {
    const TJob& j = Window->Jobs().Job(ARow);
    return std::make_tuple(Cell(ARow, jcInputFile), Cell(ARow, jcOutputFile), j.Input.Path,
                           j.OutputName, j.Profile.ProfileNumber, j.Profile.Choices);
  };
  const auto first = job(0);
  const auto second = job(1);
  // Up on the top row and Down on the bottom row change nothing and keep the selection. Down on
  // row 0 swaps the rows, and the selection follows the moved job.
  const struct {
    int Row;
    void (TMainWindow::*Move)();
    bool Swapped;
    int Selected;
  } cases[] = {
      {0, &TMainWindow::MoveUp, false, 0},
      {1, &TMainWindow::MoveDown, false, 1},
      {0, &TMainWindow::MoveDown, true, 1},
      {0, &TMainWindow::MoveUp, false, 0},
  };
  bool swapped = false;
  for (const auto& c : cases) {
    Window->SelectRow(c.Row);
    (Window.get()->*c.Move)();
    // XOR keeps track of whether the rows are currently swapped.
    swapped = swapped != c.Swapped;
    EXPECT_EQ(job(0), swapped ? second : first) << c.Row;
    EXPECT_EQ(job(1), swapped ? first : second) << c.Row;
    EXPECT_EQ(Window->SelectedRow(), c.Selected) << c.Row;
  }
  // After the single swap, a, which was added second, is first.
  EXPECT_EQ(Window->Jobs().Job(0).Input.Path, a.toStdString());
}

TEST_F(TMainWindowTest, RenameTakesTheFormatExtensionAndAFreeName) {
  const QString a = QString::fromStdString(CopyClip("wav", "in/a.wav"));
  const QString b = QString::fromStdString(CopyClip("wav", "in/b.wav"));
  auto* editor = Find<QLineEdit>("edtRename");
  const auto key = [editor](Qt::Key AKey) {
    QKeyEvent press(QEvent::KeyPress, AKey, Qt::NoModifier);
    QApplication::sendEvent(editor, &press);
  };
  const auto leave = [editor] {
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(editor, &out);
  };
  const auto enter = [&] { key(Qt::Key_Return); };
  // How the editor is left: Enter and leaving it commit, Escape cancels; a refused name is said
  // and the editor closes all the same.
  const struct {
    const char* Typed;
    std::function<void()> End;
    const char* Name;  // nullptr: unchanged
    const char* Message;
  } cases[] = {
      {"clip", enter, "clip.mp4", nullptr},
      {"left", leave, "left.mp4", nullptr},
      {"escaped", [&] { key(Qt::Key_Escape); }, nullptr, nullptr},
      {"", enter, nullptr, "输出文件名不能为空！"},
      {"   ", leave, nullptr, "输出文件名不能只包含空格！"},
      {"x/y", enter, nullptr, "输出文件名不能包含“/”！"},
      {"b", enter, "b_1.mp4", nullptr},  // planned for the other job
      {"a", enter, "a.mp4", nullptr},    // its own name stays its own
  };
  for (const auto& c : cases) {
    // Each case starts from rows a and b, so b.mp4 is already planned for row 1. Typing "b" for
    // row 0 therefore gives b_1.mp4, while "a" keeps row 0's own a.mp4.
    Window->btnClearClick();
    AddFiles({a, b});
    Window->SelectRow(0);
    const std::string before = Window->Jobs().Job(0).OutputName;
    Messages.clear();
    Window->StartRename();
    ASSERT_TRUE(editor->isVisible()) << c.Typed;
    // The editor opens with the output name without its extension.
    EXPECT_EQ(editor->text(), QStringLiteral("a"));
    editor->setText(QString::fromUtf8(c.Typed));
    c.End();
    EXPECT_FALSE(editor->isVisible()) << c.Typed;
    // Nothing is committed later either: the editor is gone when the focus moves on.
    leave();
    EXPECT_EQ(Window->Jobs().Job(0).OutputName, c.Name ? c.Name : before) << c.Typed;
    EXPECT_EQ(Messages, c.Message ? QStringList{QString::fromUtf8(c.Message)} : QStringList())
        << c.Typed;
  }
}

// Two inputs named clip.wav in different folders get clip.mp4 and then clip_1.mp4.
TEST_F(TMainWindowTest, OutputNamesNeverRepeatAPlannedNameOrAnInput) {
  const QString first = QString::fromStdString(CopyClip("wav", "a/clip.wav"));
  const QString second = QString::fromStdString(CopyClip("wav", "b/clip.wav"));
  AddFiles({first});
  AddFiles({second});
  EXPECT_EQ(Cell(0, jcOutputFile), QStringLiteral("clip.mp4"));
  EXPECT_EQ(Cell(1, jcOutputFile), QStringLiteral("clip_1.mp4"));

  // With the output folder beside an input of the same name, the input is never the output,
  // whatever the policy.
  Window->btnClearClick();
  const QString mp4 = QString::fromStdString(CopyClip("mp4", "same/clip.mp4"));
  NextFolder = QString::fromStdString(TestPath("same"));
  // btnBrowseClick takes NextFolder as the output folder and stores it as OutPath.
  Window->btnBrowseClick();
  EXPECT_EQ(Window->Ini().Read("OutPath", "OutPath"), TestPath("same"));
  // Index 0 is overwriting, which is the policy least likely to rename. Even so, the output gets
  // clip_1.mp4 rather than the input's own path.
  Find<QComboBox>("cbIfExists")->setCurrentIndex(0);
  AddFiles({mp4});
  EXPECT_EQ(Cell(0, jcOutputFile), QStringLiteral("clip_1.mp4"));
}

TEST_F(TMainWindowTest, FormatChangeToAnotherExtensionTakesAFreeName) {
  const QString a = QString::fromStdString(CopyClip("wav", "a/clip.wav"));
  const QString b = QString::fromStdString(CopyClip("wav", "b/clip.wav"));
  AddFiles({a});
  TProfileControls& controls = Window->ProfileControls();
  // The first job becomes clip.avi with profile 1302.
  controls.CategoryMenu.SetItemIndex(12);
  controls.FormatList.SetItemIndex(2);
  EXPECT_EQ(Cell(0, jcOutputFile), QStringLiteral("clip.avi"));
  // The second job, added with the same profile, cannot take clip.avi.
  AddFiles({b});
  ASSERT_EQ(Window->Jobs().Count(), 2);
  EXPECT_EQ(Cell(1, jcOutputFile), QStringLiteral("clip_1.avi"));
  // Back to MP4 for the first, then to 1302 again for the second's neighbour: clip.avi is free
  // again only for a job that gives it up.
  Window->SelectRow(0);
  controls.CategoryMenu.SetItemIndex(0);
  EXPECT_EQ(Cell(0, jcOutputFile), QStringLiteral("clip.mp4"));
  // Selecting the second job does not recompute its name, even though clip.avi is now free.
  Window->SelectRow(1);
  EXPECT_EQ(Cell(1, jcOutputFile), QStringLiteral("clip_1.avi"));
}

TEST_F(TMainWindowTest, TheListHoldsAtMost501Jobs) {
  const QString a = QString::fromStdString(CopyClip("wav", "in/a.wav"));
  AddFiles({a});
  ASSERT_EQ(Window->Jobs().Count(), 1);
  // Fill the list up to its size with copies of the job.
  Window->Jobs().Append(std::vector<TJob>(600, Window->Jobs().Job(0)));
  ASSERT_EQ(Window->Jobs().Count(), 501);
  NextFile = a;
  // A full list refuses the dialog's file with one message and starts no engine task. Adding two
  // more files gives just one more message, two in all.
  Window->btnAddClick();
  EXPECT_EQ(Window->Jobs().Count(), 501);
  EXPECT_EQ(Window->Engine().TasksCount(), 0);
  EXPECT_EQ(Messages, QStringList{QStringLiteral("转换列表最多只能容纳501个文件！")});
  AddFiles({a, a});
  EXPECT_EQ(Window->Jobs().Count(), 501);
  EXPECT_EQ(Messages.size(), 2);
}

TEST_F(TMainWindowTest, DroppedFilesAndFoldersAreAdded) {
  const QString a = QString::fromStdString(CopyClip("wav", "in/a.wav"));
  CopyClip("wav", "drop/b.wav");
  auto* picture = Find<QLabel>("imgEmptyList");
  QWidget* viewport = Find<QTreeView>("lvFiles")->viewport();
  // The first drop lands on the picture while the list is empty. The second lands on the list's
  // viewport. Its folder expands to b.wav and its https URL is ignored, giving 2 rows.
  const struct {
    QWidget* Target;
    QList<QUrl> Urls;
    int Rows;
  } cases[] = {
      {picture, {QUrl::fromLocalFile(a)}, 1},
      {viewport,
       {QUrl::fromLocalFile(QString::fromStdString(TestPath("drop"))), QUrl("https://x.org/a.mp4")},
       2},
  };
  for (const auto& c : cases) {
    QMimeData mime;
    mime.setUrls(c.Urls);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(c.Target, &enter);
    // Both targets accept the drag-enter, so the drop that follows is delivered.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(c.Target, &drop);
    EXPECT_EQ(Window->Jobs().Count(), c.Rows);
  }
  EXPECT_TRUE(Cell(1, jcInputFile).endsWith(QStringLiteral("b.wav")));
  EXPECT_EQ(Window->SelectedRow(), 1);
}

TEST_F(TMainWindowTest, HintsShowOverControlsAndClearOverTheBackground) {
  const struct {
    const char* Control;
    const char* Hint;
  } cases[] = {
      {"btnAdd", "添加需要转换的视频和音频"},
      {"btnRemoveTool", "删除选中的转换列表"},
      {"btnClear", "清空转换列表"},
      {"btnDown", "视频列表下移"},
      {"btnRename", "输出的视频重命名"},
      {"btnSkin", "软件皮肤设置"},
      {"btnStart", "开始转换视频和音频"},
      {"btnResume", "恢复视频的转换"},
      {"btnBrowse", "选择视频输出目录"},
      {"btnCategory", "选择输出视频类别"},
      {"btnPreviewSnapshot", "捕捉视频快照"},
      {"lvFiles", ""},
      {"imgEmptyList", ""},
  };
  // An Enter event over a control puts its hint in the status bar. The list and the empty-list
  // picture clear it.
  for (const auto& c : cases) {
    QWidget* control = Find<QWidget>(c.Control);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(control, &enter);
    EXPECT_EQ(Window->statusBar()->currentMessage(), QString::fromUtf8(c.Hint)) << c.Control;
  }
  // Picture-only buttons carry their hint as accessible name (Qt's own extension buttons of
  // the menu bar and toolbar aside).
  for (auto* button : Window->findChildren<QToolButton*>()) {
    if (!button->objectName().startsWith(QStringLiteral("qt_")) && button->text().isEmpty() &&
        !button->icon().isNull()) {
      EXPECT_FALSE(button->accessibleName().isEmpty()) << button->objectName().toStdString();
    }
  }
}

TEST_F(TMainWindowTest, OptionsDialogSetsTheListsOnOkAndForgetsCancelledChanges) {
  TOptionsDialog& dialog = Window->OptionsDialog();
  auto* count = dialog.findChild<QComboBox*>("cbThreadCount");
  auto* preview = dialog.findChild<QCheckBox*>("chkShowPreview");
  // Finds a radio button by its caption. If none matches, it records a failure and returns null.
  auto radio = [&](const char* ACaption) {
    for (auto* button : dialog.findChildren<QRadioButton*>()) {
      if (button->text() == QString::fromUtf8(ACaption))
        return button;
    }
    ADD_FAILURE() << ACaption;
    return static_cast<QRadioButton*>(nullptr);
  };
  // Cancel: nothing written and nothing changed; the dialog shows the stored values again.
  Window->Dialogs().RunOptions = [&](TOptionsDialog& ADialog) {
    count->setCurrentIndex(3);
    radio("不进行任何操作")->setChecked(true);
    ADialog.findChild<QPushButton*>("btnCancel")->click();
  };
  Find<QAction>("mnuOptions")->trigger();
  // After a cancel the ini still holds the defaults, the tab's boxes are unchanged, and the
  // dialog's own controls show the stored values again.
  EXPECT_EQ(Window->Ini().Read("Options", "After_Done"), "0");
  EXPECT_EQ(Find<QComboBox>("cbFilesAtOnce")->currentText(), QStringLiteral("1"));
  EXPECT_EQ(Find<QComboBox>("cbAfterDone")->currentIndex(), 0);
  EXPECT_EQ(count->currentText(), QStringLiteral("1"));
  EXPECT_TRUE(radio("自动打开输出文件夹")->isChecked());

  // OK: written, and the main window's lists follow.
  Window->Dialogs().RunOptions = [&](TOptionsDialog& ADialog) {
    // Count index 3 is stored as Thread_Count 4. The radios chosen below store After_Done 3,
    // Overwrite_File 0 and Thread_Priority 2.
    count->setCurrentIndex(3);
    radio("不进行任何操作")->setChecked(true);
    radio("直接覆盖输出文件")->setChecked(true);
    radio("较低优先级进行")->setChecked(true);
    preview->setChecked(true);
    ADialog.findChild<QPushButton*>("btnOK")->click();
  };
  Window->ShowOptions();
  // On OK the preview setting reaches the engine at once.
  EXPECT_TRUE(Window->Engine().Preview());
  const struct {
    const char* Key;
    const char* Value;
  } written[] = {{"Thread_Count", "4"},
                 {"After_Done", "3"},
                 {"Show_Preview", "1"},
                 {"Thread_Priority", "2"},
                 {"Overwrite_File", "0"}};
  for (const auto& w : written)
    EXPECT_EQ(Window->Ini().Read("Options", w.Key), w.Value) << w.Key;
  EXPECT_EQ(Find<QComboBox>("cbAfterDone")->currentText(), QStringLiteral("不进行任何操作"));
  EXPECT_EQ(Find<QComboBox>("cbIfExists")->currentText(), QStringLiteral("直接覆盖"));
  EXPECT_EQ(Find<QComboBox>("cbPriority")->currentText(), QStringLiteral("较低优先级"));

  // The next start reads them back: the preview is on at once, the main box stays unticked.
  MakeWindow();
  EXPECT_TRUE(Window->Engine().Preview());
  EXPECT_FALSE(Find<QCheckBox>("chkPreview")->isChecked());
  EXPECT_EQ(Find<QComboBox>("cbFilesAtOnce")->currentText(), QStringLiteral("4"));
  EXPECT_EQ(Find<QComboBox>("cbIfExists")->currentIndex(), 0);
}

TEST_F(TMainWindowTest, TheRunSettingsTabAndTheOptionsDialogShowAndStoreTheSameSettings) {
  TOptionsDialog& dialog = Window->OptionsDialog();
  // Each change in the tab: the key it writes and the dialog control that shows it.
  const struct {
    const char* Box;
    int Item;
    const char* Key;
    const char* Value;
    const char* Shown;  // the dialog's radio button, or the count
  } cases[] = {
      {"cbAfterDone", 3, "After_Done", "2", " 播放提示音乐"},
      {"cbAfterDone", 2, "After_Done", "3", "不进行任何操作"},
      {"cbAfterDone", 1, "After_Done", "1", "自动关闭计算机"},
      {"cbIfExists", 0, "Overwrite_File", "0", "直接覆盖输出文件"},
      {"cbIfExists", 1, "Overwrite_File", "1", "自动重命名输出文件"},
      {"cbPriority", 0, "Thread_Priority", "0", "系统空闲时进行"},
      {"cbFilesAtOnce", 5, "Thread_Count", "6", "6"},
  };
  for (const auto& c : cases) {
    Find<QComboBox>(c.Box)->setCurrentIndex(c.Item);
    EXPECT_EQ(Window->Ini().Read("Options", c.Key), c.Value) << c.Box << " " << c.Item;
    // The dialog shows the setting if its count text matches, or if a checked radio button has the
    // expected caption.
    bool shown = false;
    Window->Dialogs().RunOptions = [&](TOptionsDialog& ADialog) {
      if (ADialog.findChild<QComboBox*>("cbThreadCount")->currentText() == c.Shown)
        shown = true;
      for (auto* button : ADialog.findChildren<QRadioButton*>())
        shown = shown || (button->isChecked() && button->text() == QString::fromUtf8(c.Shown));
      ADialog.findChild<QPushButton*>("btnCancel")->click();
    };
    Window->ShowOptions();
    EXPECT_TRUE(shown) << c.Box << " " << c.Item;
  }
  // The sound chosen in the dialog shows in the tab, and the next start shows what was stored.
  Window->Dialogs().RunOptions = [&](TOptionsDialog& ADialog) {
    for (auto* button : ADialog.findChildren<QRadioButton*>())
      if (button->text() == QStringLiteral(" 播放提示音乐"))
        button->setChecked(true);
    ADialog.findChild<QPushButton*>("btnOK")->click();
  };
  Window->ShowOptions();
  EXPECT_EQ(Find<QComboBox>("cbAfterDone")->currentText(), QStringLiteral("播放提示音乐"));
  // The sound choice is stored as After_Done 2.
  EXPECT_EQ(dialog.Values().AfterDone, 2);
  // The next start shows the sound choice and the tab's last changes: overwrite policy 1, priority
  // 0 and six files at once.
  MakeWindow();
  EXPECT_EQ(Find<QComboBox>("cbAfterDone")->currentText(), QStringLiteral("播放提示音乐"));
  EXPECT_EQ(Find<QComboBox>("cbIfExists")->currentIndex(), 1);
  EXPECT_EQ(Find<QComboBox>("cbPriority")->currentIndex(), 0);
  EXPECT_EQ(Find<QComboBox>("cbFilesAtOnce")->currentText(), QStringLiteral("6"));
  EXPECT_EQ(Window->OptionsDialog().Values().ThreadCount, 6);
}

TEST_F(TMainWindowTest, TabInTheSkinDialogGoesFromTheListToItsButtonsPastTheSample) {
  // The dialog opens with skin 2 current, and tabbing through it must not change that row.
  TSkinDialog dialog(2, Window.get());
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  auto* list = dialog.findChild<QListWidget*>(QStringLiteral("lbSkins"));
  ASSERT_NE(list, nullptr);
  list->setFocus(Qt::TabFocusReason);
  ASSERT_EQ(dialog.focusWidget(), list);
  QStringList stops;
  QWidget* at = list;
  // Three Tabs reach OK, then Cancel, then wrap back to the list, never stopping on the sample
  // between them.
  for (int i = 0; i < 3; ++i) {
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(at, &tab);
    at = dialog.focusWidget();
    auto* button = qobject_cast<QPushButton*>(at);
    stops.push_back(button != nullptr ? button->text() : at->metaObject()->className());
  }
  EXPECT_EQ(stops, QStringList({QStringLiteral("确定"), QStringLiteral("取消"),
                                QStringLiteral("QListWidget")}));
  EXPECT_EQ(list->currentRow(), 2);
}

TEST_F(TMainWindowTest, SkinDialogAppliesAndAlwaysStoresTheIndex) {
  const struct {
    int Chosen;
    int Applied;
  } cases[] = {{3, 3}, {-1, 3}, {10, 10}, {0, 0}};
  for (const auto& c : cases) {
    NextSkin = c.Chosen;
    Find<QToolButton>("btnSkin")->click();
    EXPECT_EQ(Window->SkinIndex(), c.Applied);
    EXPECT_EQ(Window->Ini().Read("Skin", "SetSkin"), std::to_string(c.Applied));
    EXPECT_EQ(qApp->styleSheet(), SkinStyleSheet(c.Applied));
  }
  MakeWindow();
  // The next start reads back the last stored index, 0.
  EXPECT_EQ(Window->SkinIndex(), 0);
}

TEST_F(TMainWindowTest, EverySkinShowsWhenTheSliderOrTheTabsHaveTheFocus) {
  QApplication::setActiveWindow(Window.get());
  auto* elsewhere = Find<QPushButton>("btnDown");
  QWidget* const focused[] = {Find<QSlider>("sldPosition"),
                              Find<QTabWidget>("tabSettings")->tabBar()};
  // For every skin, each widget is grabbed without focus and with focus. The two images must
  // differ.
  for (int skin = 0; skin < kSkinCount; ++skin) {
    ASSERT_TRUE(ApplySkin(skin));
    for (QWidget* widget : focused) {
      elsewhere->setFocus(Qt::TabFocusReason);
      const QImage unfocused = widget->grab().toImage();
      widget->setFocus(Qt::TabFocusReason);
      ASSERT_TRUE(widget->hasFocus());
      EXPECT_TRUE(widget->grab().toImage() != unfocused)
          << SkinName(skin).toStdString() << " " << widget->metaObject()->className();
    }
  }
  // The style sheet is application-wide and the QApplication is shared by every test, so the
  // window's own skin is put back.
  ApplySkin(Window->SkinIndex());
}

TEST_F(TMainWindowTest, LinksHelpAndClosing) {
  // All three open through the replaced OpenUrl and are recorded in OpenedUrls in order: the web
  // site, a local help file that exists, and the output folder.
  Find<QToolButton>("btnWebSite")->click();
  Find<QAction>("mnuHelpSystem")->trigger();
  Find<QPushButton>("btnOpenFolder")->click();
  ASSERT_EQ(OpenedUrls.size(), 3);
  EXPECT_EQ(OpenedUrls[0].scheme(), QStringLiteral("https"));
  EXPECT_TRUE(OpenedUrls[1].isLocalFile());
  EXPECT_TRUE(QFileInfo::exists(OpenedUrls[1].toLocalFile()));
  EXPECT_EQ(OpenedUrls[2], QUrl::fromLocalFile(Window->OutputFolder()));

  // Closing detaches the logger: a line logged afterwards reaches no window.
  Window->close();
  // Closing empties OnLog.
  EXPECT_FALSE(static_cast<bool>(TFFLogger::Instance().OnLog));
}

TEST_F(TMainWindowTest, TabLandsOnTheWebLinkWhereReturnOpensIt) {
  QApplication::setActiveWindow(Window.get());
  const auto key = [](QWidget* ATo, int AKey, Qt::KeyboardModifiers AModifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, AKey, AModifiers);
    QApplication::sendEvent(ATo, &press);
  };
  auto* formats = Find<QComboBox>("cbFormat");
  auto* link = Find<QLabel>("lblWebSite");
  auto* start = Find<QPushButton>("btnStart");
  // One Tab from the format box lands on the link label, and Return on it opens the link.
  formats->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(formats->hasFocus());
  key(formats, Qt::Key_Tab);
  ASSERT_TRUE(link->hasFocus());
  key(link, Qt::Key_Return);
  ASSERT_EQ(OpenedUrls.size(), 1);
  EXPECT_EQ(OpenedUrls[0], QUrl(QStringLiteral("https://velnor.example.org/")));
  // One stop: the next Tab leaves the link; Shift+Tab comes back onto it.
  key(link, Qt::Key_Tab);
  EXPECT_FALSE(link->hasFocus());
  // Start is disabled with an empty list, and a disabled widget takes no focus, so it is enabled
  // to serve as the starting point for Shift+Tab.
  start->setEnabled(true);
  start->setFocus(Qt::TabFocusReason);
  key(start, Qt::Key_Backtab, Qt::ShiftModifier);
  ASSERT_TRUE(link->hasFocus());
  // Enter opens the link too.
  key(link, Qt::Key_Enter);
  EXPECT_EQ(OpenedUrls.size(), 2);
}

TEST_F(TMainWindowTest, TheDiagnosticLogOpensFromItsMenuAndEscapeClosesIt) {
  auto* log = Find<QPlainTextEdit>("mmoLog");
  // The log is a top-level window of its own. Escape hides it but leaves the main window shown.
  ASSERT_TRUE(log->isWindow());
  Find<QAction>("mnuLog")->trigger();
  ASSERT_TRUE(log->isVisible());
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(log, &escape);
  EXPECT_FALSE(log->isVisible());
  EXPECT_TRUE(Window->isVisible());
}

TEST_F(TMainWindowTest, UnfinishedOutputsAnEarlierRunLeftGoAtStart) {
  const std::filesystem::path folder = Window->OutputFolder().toStdString();
  const std::filesystem::path stale = folder / ".a.mp4.velnor-part";
  const std::filesystem::path young = folder / ".b.mp4.velnor-part";
  const std::filesystem::path output = folder / "c.mp4";
  // The first part file is an hour old, the second is fresh, and c.mp4 is a finished output.
  for (const auto& path : {stale, young, output})
    std::ofstream(path) << "data";
  // Dating the file an hour back makes it older than the new window's start, so the next start
  // removes it.
  std::filesystem::last_write_time(
      stale, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  MakeWindow();
  EXPECT_FALSE(std::filesystem::exists(stale));
  // One written since this program started may be another program's, still converting.
  EXPECT_TRUE(std::filesystem::exists(young));
  EXPECT_TRUE(std::filesystem::exists(output));
  // The removed file's path is written to the log.
  EXPECT_TRUE(Window->LogText().contains(QString::fromStdString(stale.string())));
}
