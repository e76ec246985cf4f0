// Converting the list from the window: Start, Stop, Pause and Resume with their command sets,
// progress and end of each task in its own row, the end of the run and its completion action.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QToolButton>
#include <csignal>
#include <filesystem>
#include <functional>

#include "app/main_window/ProcessEnding.h"
#include "app/run/PreviewWindow.h"
#include "app/run/RunController.h"
#include "app/run/RunStatus.h"
#include "app/settings/OptionsDialog.h"
#include "core/MainThreadQueue.h"
#include "engine/task/SpaceCheck.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/support/OutputInspection.h"

namespace {

const QString kRunEnded = QStringLiteral(
    "所有视频转换完成！如需转换其他视频文件，您可以点击“清空”按钮“清空”转换列表，然后进行添加文件"
    "。");

// The conversion preview windows on screen, by task index.
std::map<int, QPointer<TPreviewWindow>> PreviewWindows() {
  std::map<int, QPointer<TPreviewWindow>> windows;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* window = qobject_cast<TPreviewWindow*>(widget))
      windows[window->TaskIndex()] = window;
  return windows;
}

}  // namespace

class TRunControlTest : public TWindowTest {
 protected:
  void SetUp() override {
    TWindowTest::SetUp();
    Window->Dialogs().PowerOff = [this] { ++PowerOffs; };
    Window->Dialogs().Warning = [this](const QString& AText, const QString& ATitle) {
      EXPECT_EQ(ATitle, QStringLiteral("VelnorMP4/MPG格式转换器"));
      Warnings.push_back(AText);
    };
    QObject::connect(Window.get(), &TMainWindow::RunEnded, [this] { ++EndedRuns; });
  }
  // Serves the window's events until ADone holds; false after a minute without it.
  bool RunUntil(const std::function<bool()>& ADone) {
    QElapsedTimer timer;
    timer.start();
    while (!ADone()) {
      if (timer.elapsed() > 60000)
        return false;
      QApplication::processEvents(QEventLoop::AllEvents, 10);
      TMainThreadQueue::Instance().CheckSynchronize(5);
    }
    return true;
  }
  // The message the last run left in the status bar (hints show over it, it stays).
  QString RunMessage() const { return Find<QLabel>("lblRunMessage")->text(); }
  bool RunEnded() const { return !RunMessage().isEmpty(); }
  QString ToolTip(int ARow) const {
    return Window->Jobs().data(Window->Jobs().index(ARow, jcProgress), Qt::ToolTipRole).toString();
  }
  // The hidden unfinished outputs in the output folder.
  int PartFiles() const {
    int count = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(Window->OutputFolder().toStdString()))
      count += entry.path().filename().string().ends_with(".velnor-part") ? 1 : 0;
    return count;
  }
  std::string OutputPath(int ARow) const {
    return Window->OutputFolder().toStdString() + "/" + Window->Jobs().Job(ARow).OutputName;
  }
  // Two silent mp4 jobs, long enough for both tasks to be converting at the same time. Tasks
  // report every 100 ms, the shortest interval, so that the window hears of the first job within
  // its first few seconds of media: a test that acts on the first report (a pause, a close) finds
  // that job still converting and the second not begun (at the default 500 ms a loaded machine's
  // window could act only after the first job had ended).
  void AddTwoLongJobs(double ASeconds = 12.0) {
    fixtures::TClipSpec clip = fixtures::StandardSpec("mp4");
    clip.DurationSec = ASeconds;
    clip.Audio.clear();
    for (const char* name : {"p.mp4", "q.mp4"})
      fixtures::MakeClip(TestPath(name), clip);
    Window->Engine().SetProgressInterval(100);
    AddFiles(
        {QString::fromStdString(TestPath("q.mp4")), QString::fromStdString(TestPath("p.mp4"))});
  }
  // Three mp4 jobs, rows 0..2.
  void AddThreeJobs() {
    AddFiles({QString::fromStdString(CopyClip("mp4", "in/c.mp4")),
              QString::fromStdString(CopyClip("mp4", "in/b.mp4")),
              QString::fromStdString(CopyClip("mp4", "in/a.mp4"))});
    ASSERT_EQ(Window->Jobs().Count(), 3);
  }
  QPushButton* Button(const char* AName) { return Find<QPushButton>(AName); }

  int PowerOffs = 0;
  QStringList Warnings;
  int EndedRuns = 0;  // ends of runs the window handled
};

TEST_F(TRunControlTest, StopEndsEveryTaskAndStartRunsThemAllAgain) {
  AddThreeJobs();
  Find<QComboBox>("cbAfterDone")->setCurrentIndex(1);  // shut down when done
  Button("btnStart")->click();
  EXPECT_FALSE(Window->AddSet.Enabled());
  EXPECT_FALSE(Window->ClearSet.Enabled());
  EXPECT_TRUE(Window->StopSet.Enabled());
  EXPECT_TRUE(Window->PauseSet.Enabled());
  EXPECT_FALSE(Find<QComboBox>("cbVideoBitrate")->isEnabled());
  EXPECT_FALSE(Find<QPushButton>("btnUp")->isEnabled());
  ASSERT_TRUE(RunUntil([&] { return !Cell(0, jcProgress).isEmpty() || RunEnded(); }));
  Button("btnStop")->click();
  ASSERT_TRUE(RunUntil([&] { return RunEnded(); }));
  EXPECT_NE(Cell(2, jcProgress), QStringLiteral("100%"));
  EXPECT_EQ(PowerOffs, 0);  // a stopped run does not power off
  EXPECT_TRUE(Button("btnStart")->isEnabled());
  // The menu item and its key follow the button, so the keyboard can start again.
  auto* startItem = Find<QAction>("mnuStart");
  EXPECT_TRUE(startItem->isEnabled());
  EXPECT_EQ(startItem->shortcut(), QKeySequence(Qt::Key_F5));
  EXPECT_TRUE(Window->StartSet.Enabled());
  EXPECT_TRUE(Window->ClearSet.Enabled());
  EXPECT_FALSE(Window->AddSet.Enabled());
  EXPECT_TRUE(Find<QComboBox>("cbVideoBitrate")->isEnabled());

  EXPECT_NE(RunMessage(), kRunEnded);

  // The new run, started from the menu item, starts from clean rows and an empty status bar.
  startItem->trigger();
  EXPECT_FALSE(Window->StartSet.Enabled());
  EXPECT_TRUE(RunMessage().isEmpty()) << RunMessage().toStdString();
  for (int row = 0; row < 3; ++row) {
    for (const int column : {jcProgress, jcCurrentTime, jcConvertedSize})
      EXPECT_TRUE(Cell(row, column).isEmpty()) << row << " " << column;
    EXPECT_TRUE(ToolTip(row).isEmpty() || ToolTip(row) == Cell(row, jcProgress)) << row;
  }
  ASSERT_TRUE(RunUntil([&] { return RunEnded(); }));
  EXPECT_EQ(RunMessage(), kRunEnded);
  for (int row = 0; row < 3; ++row)
    EXPECT_EQ(Cell(row, jcProgress), QStringLiteral("100%")) << row;
  EXPECT_EQ(Cell(0, jcCurrentTime), QStringLiteral("00:00:02"));
  EXPECT_EQ(PowerOffs, 1);
  EXPECT_FALSE(Button("btnStart")->isEnabled());
  EXPECT_TRUE(Warnings.isEmpty());
  for (int row = 0; row < 3; ++row)
    EXPECT_TRUE(std::filesystem::file_size(Window->OutputFolder().toStdString() + "/" +
                                           Cell(row, jcOutputFile).toStdString()) > 0);
}

TEST_F(TRunControlTest, PauseAndResumeShareOnePlace) {
  AddThreeJobs();
  Find<QComboBox>("cbAfterDone")->setCurrentIndex(0);  // open the folder when done
  Button("btnStart")->click();
  Button("btnPause")->click();
  EXPECT_FALSE(Window->PauseSet.Enabled());
  EXPECT_TRUE(Window->ResumeSet.Enabled());
  EXPECT_TRUE(Button("btnResume")->isVisible());
  EXPECT_FALSE(Button("btnPause")->isVisible());
  Button("btnResume")->click();
  EXPECT_TRUE(Button("btnPause")->isVisible());
  ASSERT_TRUE(RunUntil([&] { return RunEnded(); }));
  EXPECT_EQ(OpenedUrls.back(), QUrl::fromLocalFile(Window->OutputFolder()));
  EXPECT_FALSE(Window->PauseSet.Enabled());
  EXPECT_FALSE(Window->ResumeSet.Enabled());
}

TEST_F(TRunControlTest, ARefusedJobFailsInItsOwnRowAndTheOthersRun) {
  AddThreeJobs();
  const QString gone = Cell(1, jcInputFile);
  std::filesystem::remove(gone.toStdString());
  Find<QComboBox>("cbAfterDone")->setCurrentIndex(2);
  Button("btnStart")->click();
  // Told once, at the start, naming the file and why.
  ASSERT_EQ(Warnings.size(), 1);
  EXPECT_TRUE(
      Warnings[0].startsWith(QStringLiteral("文件“%1”转换失败：输入文件已不存在。").arg(gone)))
      << Warnings[0].toStdString();
  ASSERT_TRUE(RunUntil([&] { return RunEnded(); }));
  EXPECT_EQ(Cell(0, jcProgress), QStringLiteral("100%"));
  EXPECT_EQ(Cell(1, jcProgress), QStringLiteral("失败"));
  EXPECT_EQ(Window->Jobs().Job(1).State, TJobState::Refused);
  EXPECT_EQ(ToolTip(1), Warnings[0]);
  EXPECT_EQ(Cell(2, jcProgress), QStringLiteral("100%"));
  EXPECT_EQ(RunMessage(),
            QStringLiteral("转换结束：完成 2 个，失败 1 个。把鼠标移到“失败”上可以看到原因。"));
  EXPECT_EQ(Warnings.size(), 1);
  EXPECT_TRUE(OpenedUrls.isEmpty());
}

TEST_F(TRunControlTest, SameOutputNamesAreMadeDistinctWhenTheRunStarts) {
  AddThreeJobs();
  Find<QComboBox>("cbAfterDone")->setCurrentIndex(2);
  // Overwrite policy: the second job is renamed by hand onto the first one's output.
  Window->Jobs().SetOutputName(1, Window->Jobs().Job(0).OutputName);
  Button("btnStart")->click();
  ASSERT_TRUE(RunUntil([&] { return RunEnded(); }));
  EXPECT_TRUE(Window->LogText().contains(QStringLiteral("***Output file of job 2 is taken")));
  for (int row = 0; row < 3; ++row)
    EXPECT_EQ(Cell(row, jcProgress), QStringLiteral("100%")) << row;
}

TEST_F(TRunControlTest, AFailedJobInTheMiddleOfTheListFailsInItsRowAndTheOthersFinish) {
  // The middle input opens and describes its streams, but its media data is cut off, so the
  // task fails while it converts.
  fixtures::TClipSpec clip = fixtures::StandardSpec("mp4");
  clip.MuxOptions = {{"movflags", "faststart"}};
  const std::string whole = TestPath("whole.mp4");
  fixtures::MakeClip(whole, clip);
  const std::string cut = TestPath("in/b.mp4");
  std::filesystem::create_directories(TestPath("in"));
  fixtures::MakeCutAtData(whole, cut, "mdat");
  AddFiles({QString::fromStdString(CopyClip("mp4", "in/c.mp4")), QString::fromStdString(cut),
            QString::fromStdString(CopyClip("mp4", "in/a.mp4"))});
  ASSERT_EQ(Window->Jobs().Count(), 3);
  ASSERT_EQ(Cell(1, jcInputFile), QString::fromStdString(cut));
  Find<QComboBox>("cbAfterDone")->setCurrentIndex(2);
  Button("btnStart")->click();
  ASSERT_TRUE(RunUntil([&] { return RunEnded(); }));
  EXPECT_EQ(Cell(0, jcProgress), QStringLiteral("100%"));
  EXPECT_EQ(Cell(1, jcProgress), QStringLiteral("失败"));
  EXPECT_EQ(Window->Jobs().Job(1).State, TJobState::Failed);
  EXPECT_EQ(Cell(2, jcProgress), QStringLiteral("100%"));
  EXPECT_EQ(Window->Jobs().Job(2).State, TJobState::Finished);
  ASSERT_EQ(Warnings.size(), 1);
  // One sentence naming the file, the engine's own words on a second line and in the log.
  const QStringList lines = Warnings[0].split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 2) << Warnings[0].toStdString();
  EXPECT_TRUE(
      lines[0].startsWith(QStringLiteral("文件“%1”转换失败：").arg(QString::fromStdString(cut))))
      << lines[0].toStdString();
  EXPECT_TRUE(lines[1].startsWith(QStringLiteral("详细信息："))) << lines[1].toStdString();
  EXPECT_TRUE(Window->LogText().contains(lines[1].mid(5))) << lines[1].toStdString();
  EXPECT_EQ(ToolTip(1), Warnings[0]);
  EXPECT_EQ(RunMessage(),
            QStringLiteral("转换结束：完成 2 个，失败 1 个。把鼠标移到“失败”上可以看到原因。"));
}

// How the end of a task shows in its row, as the engine reports it: the state, the progress
// text and the tooltip (%1 stands for the input's path, %2 for the output's). The engine's text
// is the exception's message of a failed task and the warning of a finished one.
struct TEndCase {
  const char* Name;
  bool Finished;
  bool Exception;
  TEndCause Cause;
  TRefusedSetting Setting;
  TOutputProblem Problem;
  const char* EngineText;
  TJobState State;
  const char* Progress;
  const char* Tooltip;  // empty: the tooltip is the cell's text
};

TEST_F(TRunControlTest, EachTaskEndShowsInItsOwnRow) {
  AddThreeJobs();
  Find<QComboBox>("cbAfterDone")->setCurrentIndex(2);
  Button("btnStart")->click();
  ASSERT_TRUE(RunUntil([&] { return RunEnded(); }));
  using C = TEndCause;
  using S = TRefusedSetting;
  using P = TOutputProblem;
  const TEndCase cases[] = {
      {"finished", true, false, C::Finished, S::Unknown, P::Unknown, "", TJobState::Finished,
       "100%", ""},
      {"finished with a warning", true, false, C::Finished, S::Unknown, P::Unknown,
       "the input ends at 0:01.00 although it announces 0:02.00", TJobState::Finished, "100%",
       "转换完成，但转换时出现了需要注意的情况。\n详细信息：the input ends at 0:01.00 although it "
       "announces 0:02.00"},
      {"stopped", false, false, C::Stopped, S::Unknown, P::Unknown, "", TJobState::Stopped,
       "已停止 37%", "转换已停止，已转换的部分保存在“%2”中"},
      {"not started", false, false, C::NotStarted, S::Unknown, P::Unknown, "",
       TJobState::NotStarted, "未开始", "转换在这个文件开始之前就停止了"},
      {"input unreadable", false, true, C::InputUnreadable, S::Unknown, P::Unknown,
       "a.mp4: Invalid data found when processing input", TJobState::Failed, "失败",
       "文件“%1”转换失败：无法打开或解码输入文件。\n详细信息：a.mp4: Invalid data found when "
       "processing input"},
      {"frame size refused", false, true, C::EncoderRefused, S::FrameSize, P::Unknown,
       "Error while opening encoder for output stream #0:0", TJobState::Failed, "失败",
       "文件“%1”转换失败：编码器不接受所设的视频分辨率，请换一个视频分辨率再试。\n详细信息：Error "
       "while opening encoder for output stream #0:0"},
      {"sample rate refused", false, true, C::EncoderRefused, S::SampleRate, P::Unknown, "x",
       TJobState::Failed, "失败",
       "文件“%1”转换失败：编码器不接受所设的音频采样率，请换一个音频采样率再试。\n详细信息：x"},
      {"read-only folder", false, true, C::OutputUnwritable, S::Unknown, P::ReadOnly, "x",
       TJobState::Failed, "失败",
       "文件“%1”转换失败：输出目录是只读的，无法写入，请选择另一个输出目录。\n详细信息：x"},
      {"disk full", false, true, C::OutputUnwritable, S::Unknown, P::DiskFull, "x",
       TJobState::Failed, "失败",
       "文件“%1”转换失败：磁盘空间已满，请腾出空间或选择另一个输出目录。\n详细信息：x"},
      {"output check failed", false, true, C::OutputCheckFailed, S::Unknown, P::Unknown,
       "out.mp4: the finished output does not hold what was converted", TJobState::Failed, "失败",
       "文件“%1”转换失败：转换完成的输出文件没有通过检查，其中的内容不完整。\n详细信息：out.mp4: "
       "the finished output does not hold what was converted"},
      {"other", false, true, C::Other, S::Unknown, P::Unknown, "x", TJobState::Failed, "失败",
       "文件“%1”转换失败：转换时出错。\n详细信息：x"},
  };
  for (const TEndCase& c : cases) {
    Window->Jobs().SetState(1, TJobState::Converting);
    TJobProgress progress;
    progress.Reported = true;
    progress.CurrentUs = 740000;
    progress.TotalUs = 2000000;
    progress.SizeBytes = 4096;
    Window->Jobs().SetProgress(1, progress);
    Warnings.clear();
    TTerminateInfo info;
    info.TaskIndex = 1;
    info.Finished = c.Finished;
    info.Exception = c.Exception;
    info.Cause = c.Cause;
    info.RefusedSetting = c.Setting;
    info.OutputProblem = c.Problem;
    (c.Finished ? info.WarningMsg : info.ExceptionMsg) = c.EngineText;
    info.Verified = c.Finished;
    Window->Run().FFEngineTerminate(info);
    EXPECT_EQ(Window->Jobs().Job(1).State, c.State) << c.Name;
    EXPECT_EQ(Cell(1, jcProgress), QString::fromUtf8(c.Progress)) << c.Name;
    EXPECT_EQ(Cell(0, jcProgress), QStringLiteral("100%")) << c.Name;
    EXPECT_EQ(Cell(2, jcProgress), QStringLiteral("100%")) << c.Name;
    const QString tip =
        *c.Tooltip == 0 ? Cell(1, jcProgress)
                        : QString::fromUtf8(c.Tooltip)
                              .replace(QStringLiteral("%1"), Cell(1, jcInputFile))
                              .replace(QStringLiteral("%2"), QString::fromStdString(OutputPath(1)));
    EXPECT_EQ(ToolTip(1), tip) << c.Name;
    ASSERT_EQ(Warnings.size(), c.Exception ? 1 : 0) << c.Name;
    if (c.Exception) {
      EXPECT_EQ(Warnings[0], tip) << c.Name;
    }
  }
}

TEST_F(TRunControlTest, TwoTasksShowTwoPreviewWindowsAndClosingOneStopsOnlyIts) {
  // The previews show a few pictures a second: the open one must still have some to show after
  // the resume however fast the machine converts.
  AddTwoLongJobs(48.0);
  ASSERT_EQ(Window->Jobs().Count(), 2);
  Find<QComboBox>("cbAfterDone")->setCurrentIndex(2);
  Find<QComboBox>("cbFilesAtOnce")->setCurrentIndex(1);  // two at once
  ASSERT_EQ(Window->RunThreadCount(), 2);
  Find<QCheckBox>("chkPreview")->setChecked(true);
  ASSERT_TRUE(Window->Engine().Preview());
  Button("btnStart")->click();

  const QRegularExpression caption(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d$"));
  // Both tasks hold once both windows show a picture (windows are freed on this thread only, so
  // both are still there when the pause comes).
  ASSERT_TRUE(RunUntil([&] {
    const auto windows = PreviewWindows();
    if (windows.size() == 2 && windows.at(0)->Pictures() > 0 && windows.at(1)->Pictures() > 0) {
      Button("btnPause")->click();
      return true;
    }
    return RunEnded();
  }));
  auto windows = PreviewWindows();
  ASSERT_EQ(windows.size(), 2u);
  for (auto& [task, window] : windows) {
    EXPECT_TRUE(window->isVisible()) << task;
    EXPECT_TRUE(caption.match(window->windowTitle()).hasMatch())
        << window->windowTitle().toStdString();
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(window->size(), QSize(320, 240));
  }
  EXPECT_NE(windows.at(0)->objectName(), windows.at(1)->objectName());
  // The second window does not cover the first one.
  EXPECT_NE(windows.at(0)->pos(), windows.at(1)->pos());

  // The user closes task 0's window; task 1 keeps its own. Every picture shown changes the
  // title, which is counted as it happens.
  QPointer<TPreviewWindow> closed = windows.at(0);
  QPointer<TPreviewWindow> open = windows.at(1);
  int closedPictures = 0;
  int openPictures = 0;
  QObject::connect(closed, &QWidget::windowTitleChanged, [&] { ++closedPictures; });
  QObject::connect(open, &QWidget::windowTitleChanged, [&] { ++openPictures; });
  closed->close();
  EXPECT_FALSE(closed->isVisible());
  Button("btnResume")->click();
  ASSERT_TRUE(RunUntil([&] { return RunEnded(); }));
  EXPECT_EQ(closedPictures, 0);
  EXPECT_GT(openPictures, 0);
  EXPECT_EQ(Cell(0, jcProgress), QStringLiteral("100%"));
  EXPECT_EQ(Cell(1, jcProgress), QStringLiteral("100%"));
  // Every window went with its task.
  EXPECT_TRUE(PreviewWindows().empty());
  EXPECT_TRUE(closed.isNull());
  EXPECT_TRUE(open.isNull());
}

TEST_F(TRunControlTest, APreviewWindowIsCentredAndDraggedByItsPicture) {
  AddFiles({QString::fromStdString(CopyClip("mp4", "in/a.mp4"))});
  Find<QComboBox>("cbAfterDone")->setCurrentIndex(2);
  Find<QCheckBox>("chkPreview")->setChecked(true);
  Button("btnStart")->click();
  // The run holds from the first picture on; the window is freed on this thread only, so it is
  // still there when the pause comes.
  ASSERT_TRUE(RunUntil([&] {
    if (PreviewWindows().empty())
      return RunEnded();
    Button("btnPause")->click();
    return true;
  }));
  const auto windows = PreviewWindows();
  ASSERT_EQ(windows.size(), 1u);
  TPreviewWindow* window = windows.begin()->second;
  const QRect screen = window->screen()->availableGeometry();
  EXPECT_LE((window->geometry().center() - screen.center()).manhattanLength(), 2);
  const QPoint start = window->pos();
  const QPointF inside(10, 10);
  QMouseEvent press(QEvent::MouseButtonPress, inside, window->mapToGlobal(inside), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &press);
  const QPointF moved = inside + QPointF(40, 25);
  QMouseEvent move(QEvent::MouseMove, moved, window->mapToGlobal(moved), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &move);
  QMouseEvent release(QEvent::MouseButtonRelease, moved, window->mapToGlobal(moved), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(window, &release);
  EXPECT_EQ(window->pos(), start + QPoint(40, 25));
  // Switching the preview off frees the window while the task goes on.
  Find<QCheckBox>("chkPreview")->setChecked(false);
  EXPECT_TRUE(PreviewWindows().empty());
  Button("btnResume")->click();
  ASSERT_TRUE(RunUntil([&] { return RunEnded(); }));
  EXPECT_EQ(Cell(0, jcProgress), QStringLiteral("100%"));
  EXPECT_TRUE(PreviewWindows().empty());
}

TEST_F(TRunControlTest, TheTitleAndTheStatusBarFollowTheWholeList) {
  AddFiles({QString::fromStdString(CopyClip("mp4", "in/b.mp4")),
            QString::fromStdString(CopyClip("mp4", "in/a.mp4"))});
  Find<QComboBox>("cbAfterDone")->setCurrentIndex(2);
  const QString title = Window->windowTitle();
  auto* timeLeft = Find<QLabel>("lblTimeLeft");
  EXPECT_FALSE(timeLeft->isVisible());
  Button("btnStart")->click();
  // The run holds, so that only the progress given here reaches the window meanwhile.
  Button("btnPause")->click();
  EXPECT_TRUE(timeLeft->isVisible());
  EXPECT_TRUE(timeLeft->text().startsWith(QStringLiteral("剩余时间：")))
      << timeLeft->text().toStdString();
  const struct {
    int64_t First, Second;  // converted µs of the two 2 s tasks
    QString Title;
  } steps[] = {{0, 0, QStringLiteral("0% - ") + title},
               {1000000, 0, QStringLiteral("25% - ") + title},
               {2000000, 1000000, QStringLiteral("75% - ") + title}};
  for (const auto& s : steps) {
    TProgressInfo info;
    info.TotalDuration = 2000000;
    info.TaskIndex = 0;
    info.CurrentDuration = s.First;
    Window->Run().FFEngineProgress(info);
    info.TaskIndex = 1;
    info.CurrentDuration = s.Second;
    Window->Run().FFEngineProgress(info);
    EXPECT_EQ(Window->windowTitle(), s.Title);
  }
  Button("btnResume")->click();
  ASSERT_TRUE(RunUntil([&] { return RunEnded(); }));
  EXPECT_EQ(Window->windowTitle(), title);
  EXPECT_FALSE(timeLeft->isVisible());
}

TEST_F(TRunControlTest, TheDesktopIsToldOfTheEndOnlyWhileTheWindowIsNotActive) {
  for (const bool active : {true, false}) {
    SCOPED_TRACE(active ? "active" : "not active");
    if (Window->Jobs().Count() > 0)
      Window->btnClearClick();
    Notifications.clear();
    AddThreeJobs();
    std::filesystem::remove(Cell(2, jcInputFile).toStdString());  // refused: one failure
    Find<QComboBox>("cbAfterDone")->setCurrentIndex(2);
    QWidget other;
    if (active) {
      Window->activateWindow();
      QApplication::setActiveWindow(Window.get());
    } else {
      other.show();
      other.activateWindow();
      QApplication::setActiveWindow(&other);
    }
    ASSERT_EQ(Window->isActiveWindow(), active);
    const int ended = EndedRuns;
    Button("btnStart")->click();
    ASSERT_TRUE(RunUntil([&] { return EndedRuns == ended + 1; }));
    if (active) {
      EXPECT_TRUE(Notifications.isEmpty());
    } else {
      ASSERT_EQ(Notifications.size(), 1);
      EXPECT_EQ(Notifications[0], QStringLiteral("转换结束: 完成 2 个，失败 1 个"));
    }
    Window->statusBar()->clearMessage();
  }
}

TEST_F(TRunControlTest, AStoppedRunTellsWhatWasNotFinished) {
  AddTwoLongJobs(48.0);
  ASSERT_EQ(Window->Jobs().Count(), 2);
  Find<QComboBox>("cbAfterDone")->setCurrentIndex(2);
  QWidget other;
  other.show();
  QApplication::setActiveWindow(&other);
  Button("btnStart")->click();
  // The first job holds once it has converted something; the stop finds the second one waiting.
  ASSERT_TRUE(RunUntil([&] {
    if (Window->Jobs().Job(0).Progress.CurrentUs > 0 &&
        Window->Jobs().Job(0).State == TJobState::Converting) {
      Button("btnPause")->click();
      return true;
    }
    return RunEnded();
  }));
  ASSERT_FALSE(RunEnded());
  const QString converted = Cell(0, jcProgress);
  Button("btnStop")->click();
  ASSERT_TRUE(RunUntil([&] { return EndedRuns == 1; }));
  EXPECT_EQ(Window->Jobs().Job(1).State, TJobState::NotStarted);
  EXPECT_EQ(Cell(1, jcProgress), QStringLiteral("未开始"));
  EXPECT_FALSE(std::filesystem::exists(OutputPath(1)));
  // The first job was stopped where it stood (a report under way when the pause came may still
  // arrive, so its figure is at least the one shown at the pause).
  const QString first = Cell(0, jcProgress);
  ASSERT_EQ(Window->Jobs().Job(0).State, TJobState::Stopped);
  ASSERT_TRUE(first.startsWith(QStringLiteral("已停止 ")) && first.endsWith(QLatin1Char('%')))
      << first.toStdString();
  EXPECT_GE(first.mid(4).chopped(1).toInt(), converted.chopped(1).toInt()) << first.toStdString();
  EXPECT_EQ(RunMessage(), QStringLiteral("转换结束：完成 0 个，已停止 1 个，未开始 1 个。"));
  EXPECT_EQ(Notifications,
            QStringList{QStringLiteral("转换结束: 完成 0 个，已停止 1 个，未开始 1 个")});
  // What the first job wrote is closed under its own name and plays.
  EXPECT_EQ(PartFiles(), 0);
  const TInspectedOutput out = InspectOutput(OutputPath(0));
  ASSERT_TRUE(out.Opened) << out.Error;
  EXPECT_NE(out.First(AVMEDIA_TYPE_VIDEO), nullptr);
  // A hint shows over the run's message for as long as the mouse is on its control.
  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(Button("btnStart"), &enter);
  EXPECT_EQ(Window->StatusText(), QStringLiteral("开始转换视频和音频"));
  QApplication::sendEvent(Find<QWidget>("lvFiles"), &enter);
  EXPECT_EQ(Window->StatusText(), RunMessage());
  // Once the run has ended, closing asks nothing.
  EXPECT_TRUE(Window->close());
  EXPECT_TRUE(Questions.isEmpty());
}

TEST_F(TRunControlTest, TheNoticeSoundPlaysWhenTheSettingsChooseIt) {
  // The run settings tab's completion list: the sound is its last item, "不进行任何操作" the
  // third.
  const struct {
    int ListItem;
    int Plays;
  } cases[] = {{3, 1}, {2, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ListItem);
    if (Window->Jobs().Count() > 0)
      Window->btnClearClick();
    NoticePlays = 0;
    AddFiles({QString::fromStdString(CopyClip("mp4", "in/a.mp4"))});
    Find<QComboBox>("cbAfterDone")->setCurrentIndex(c.ListItem);
    Button("btnStart")->click();
    ASSERT_TRUE(RunUntil([&] { return RunEnded(); }));
    EXPECT_EQ(NoticePlays, c.Plays);
    Window->statusBar()->clearMessage();
  }
}

TEST_F(TRunControlTest, ClosingTheWindowDuringARunFreesThePreviewWindows) {
  AddTwoLongJobs();
  Find<QComboBox>("cbAfterDone")->setCurrentIndex(2);
  Find<QComboBox>("cbFilesAtOnce")->setCurrentIndex(1);
  Find<QCheckBox>("chkPreview")->setChecked(true);
  Button("btnStart")->click();
  ASSERT_TRUE(RunUntil([&] { return PreviewWindows().size() == 2 || RunEnded(); }));
  ASSERT_EQ(PreviewWindows().size(), 2u);
  // Closing stops the run and waits for its tasks, whose windows go with them.
  NextAnswer = true;
  Window->close();
  EXPECT_TRUE(PreviewWindows().empty());
  Window.reset();
  EXPECT_TRUE(PreviewWindows().empty());
}

TEST_F(TRunControlTest, ClosingDuringARunAsksAndYesStopsItKeepingWhatWasWritten) {
  AddTwoLongJobs(48.0);
  Find<QComboBox>("cbAfterDone")->setCurrentIndex(2);
  Button("btnStart")->click();
  ASSERT_TRUE(RunUntil([&] { return Window->Jobs().Job(0).Progress.SizeBytes > 0 || RunEnded(); }));
  ASSERT_FALSE(RunEnded());
  ASSERT_EQ(Window->Jobs().Job(1).State, TJobState::Waiting);
  const QString question = QStringLiteral("正在转换，确定要停止转换并退出吗？");
  // No: the window stays and the run goes on.
  NextAnswer = false;
  EXPECT_FALSE(Window->close());
  EXPECT_EQ(Questions, QStringList{question});
  EXPECT_TRUE(Window->isVisible());
  EXPECT_TRUE(Window->Run().Running());
  EXPECT_TRUE(Window->StopSet.Enabled());
  // Yes: stopped as Stop does, and closed.
  NextAnswer = true;
  EXPECT_TRUE(Window->close());
  EXPECT_EQ(Questions, (QStringList{question, question}));
  EXPECT_FALSE(Window->isVisible());
  EXPECT_EQ(PartFiles(), 0);
  const TInspectedOutput out = InspectOutput(OutputPath(0));
  ASSERT_TRUE(out.Opened) << out.Error;
  EXPECT_NE(out.First(AVMEDIA_TYPE_VIDEO), nullptr);
  EXPECT_FALSE(std::filesystem::exists(OutputPath(1)));
}

TEST_F(TRunControlTest, AStopSignalEndsEvenAPausedRunAndClosesWithoutAQuestion) {
  auto* ending = new TProcessEnding(*Window);
  AddTwoLongJobs(48.0);
  Find<QComboBox>("cbAfterDone")->setCurrentIndex(2);
  Button("btnStart")->click();
  ASSERT_TRUE(RunUntil([&] {
    if (Window->Jobs().Job(0).Progress.SizeBytes > 0) {
      Button("btnPause")->click();
      return true;
    }
    return RunEnded();
  }));
  ASSERT_FALSE(RunEnded());
  ASSERT_EQ(Window->Jobs().Job(1).State, TJobState::Waiting);
  ASSERT_EQ(::raise(SIGTERM), 0);
  ASSERT_TRUE(RunUntil([&] { return !Window->isVisible(); }));
  EXPECT_EQ(ending->ExitCode(), 128 + SIGTERM);
  EXPECT_TRUE(Questions.isEmpty());
  EXPECT_FALSE(Window->Run().Running());
  EXPECT_EQ(PartFiles(), 0);
  const TInspectedOutput out = InspectOutput(OutputPath(0));
  ASSERT_TRUE(out.Opened) << out.Error;
  EXPECT_FALSE(std::filesystem::exists(OutputPath(1)));
}

// The run buttons disable or hide themselves when used; the keyboard focus goes on to the
// button that takes their place, so that keys keep steering the run.
TEST_F(TRunControlTest, TheRunButtonsHandTheKeyboardFocusOn) {
  AddTwoLongJobs(48.0);
  Find<QComboBox>("cbAfterDone")->setCurrentIndex(2);
  Window->activateWindow();
  QApplication::setActiveWindow(Window.get());
  Button("btnStart")->setFocus();
  ASSERT_TRUE(Button("btnStart")->hasFocus());
  // One turn of the event loop: the run cannot end in between.
  Button("btnStart")->click();
  EXPECT_TRUE(Button("btnPause")->hasFocus());
  Button("btnPause")->click();
  EXPECT_TRUE(Button("btnResume")->hasFocus());
  Button("btnResume")->click();
  EXPECT_TRUE(Button("btnPause")->hasFocus());
  // The mouse leaves the focus where it is.
  Find<QWidget>("lvFiles")->setFocus();
  Button("btnPause")->click();
  EXPECT_TRUE(Find<QWidget>("lvFiles")->hasFocus());
  Button("btnStop")->click();
  ASSERT_TRUE(RunUntil([&] { return RunEnded(); }));
}

// A stop signal that comes while the program starts, before the window can act on it, is kept
// and closes the window once it can, as a later one would (it no longer ends the process on the
// spot, leaving the scratch folder the window had made).
TEST_F(TRunControlTest, AStopSignalDuringStartUpClosesTheWindowOnceItIsReady) {
  CatchStopSignals();
  ASSERT_EQ(::raise(SIGTERM), 0);
  QApplication::processEvents();
  EXPECT_TRUE(Window->isVisible());
  auto* ending = new TProcessEnding(*Window);
  ASSERT_TRUE(RunUntil([&] { return !Window->isVisible(); }));
  EXPECT_EQ(ending->ExitCode(), 128 + SIGTERM);
  EXPECT_TRUE(Questions.isEmpty());
}

TEST_F(TRunControlTest, AJobSwitchedToDvdPalConvertsToAPalDvdStream) {
  // Added under MP4, then "DVD - PAL" through the category menu and the format list.
  AddFiles({QString::fromStdString(CopyClip("mp4", "in/a.mp4"))});
  ASSERT_EQ(Window->Jobs().Count(), 1);
  Find<QToolButton>("category11")->click();
  emit Find<QComboBox>("cbFormat")->activated(0);
  ASSERT_EQ(Window->Jobs().Job(0).Profile.ProfileNumber, 1200);
  ASSERT_EQ(Window->Jobs().Job(0).OutputName, "a.mpg");
  Find<QComboBox>("cbAfterDone")->setCurrentIndex(2);
  Button("btnStart")->click();
  ASSERT_TRUE(RunUntil([&] { return RunEnded(); }));
  ASSERT_EQ(Window->Jobs().Job(0).State, TJobState::Finished) << Window->Jobs().Job(0).Message;
  const TInspectedOutput out =
      InspectOutput(Window->OutputFolder().toStdString() + "/" + Window->Jobs().Job(0).OutputName);
  ASSERT_TRUE(out.Opened) << out.Error;
  const TInspectedStream* video = out.First(AVMEDIA_TYPE_VIDEO);
  const TInspectedStream* audio = out.First(AVMEDIA_TYPE_AUDIO);
  ASSERT_NE(video, nullptr);
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(video->CodecName, "mpeg2video");
  EXPECT_EQ(video->Height, 576);
  EXPECT_TRUE(video->Width == 704 || video->Width == 720) << video->Width;
  EXPECT_EQ(video->FrameRate.num * 1.0 / video->FrameRate.den, 25.0);
  EXPECT_TRUE(audio->CodecName == "ac3" || audio->CodecName == "mp2") << audio->CodecName;
  EXPECT_EQ(audio->SampleRate, 48000);
  // The row showed the size the output has.
  EXPECT_EQ(Window->Jobs().Plan(0).Used.FrameSize, (TFrameSize{video->Width, video->Height}));
}

TEST_F(TRunControlTest, StartTellsTheFiguresWhenTheOutputsWillNotFitAndStartsOnlyIfAsked) {
  AddThreeJobs();
  // The outputs' disk has 100 KB free; the three outputs are expected to take more.
  int64_t needed = 0;
  for (int row = 0; row < 3; ++row)
    needed +=
        ExpectedOutputBytes(Window->Jobs().Plan(row).Used, Window->Jobs().Job(row).Input.DurationUs,
                            Window->Jobs().Job(row).Input.SizeBytes);
  ASSERT_GT(needed, 100 * 1024);
  Window->FolderSpaceOf = [](const std::string&) {
    return std::optional<TFileSystemSpace>(TFileSystemSpace{7, 100 * 1024});
  };
  struct TCase {
    bool Answer;
    bool Starts;
  } cases[] = {{false, false}, {true, true}};
  for (const TCase& c : cases) {
    Questions.clear();
    NextAnswer = c.Answer;
    Button("btnStart")->click();
    ASSERT_EQ(Questions.size(), 1) << c.Answer;
    const QString question = Questions.front();
    EXPECT_TRUE(question.contains(QStringLiteral("“%1”").arg(Window->OutputFolder())))
        << question.toStdString();
    EXPECT_TRUE(question.contains(QStringLiteral("只有 100 KB 可用空间")))
        << question.toStdString();
    EXPECT_TRUE(question.contains(
        QStringLiteral("3 个输出文件预计需要 %1").arg(QString::fromStdString(SpaceText(needed)))))
        << question.toStdString();
    EXPECT_EQ(Window->Run().Running(), c.Starts);
    EXPECT_EQ(Window->StartSet.Enabled(), !c.Starts);
  }
  ASSERT_TRUE(RunUntil([&] { return RunEnded(); }));
  // Room enough: Start asks nothing.
  Window->FolderSpaceOf = [](const std::string&) {
    return std::optional<TFileSystemSpace>(TFileSystemSpace{7, int64_t{1} << 40});
  };
  Questions.clear();
  Window->btnStartClick();
  EXPECT_TRUE(Questions.isEmpty());
  EXPECT_TRUE(Window->Run().Running());
  ASSERT_TRUE(RunUntil([&] { return RunEnded(); }));
}

TEST_F(TRunControlTest, AFinishedJobsRowKeepsDescribingTheFileItWrote) {
  AddThreeJobs();
  Button("btnStart")->click();
  ASSERT_TRUE(RunUntil([&] { return RunEnded(); }));
  ASSERT_EQ(Cell(0, jcProgress), QStringLiteral("100%"));
  const TJob before = Window->Jobs().Job(0);
  ASSERT_TRUE(std::filesystem::exists(OutputPath(0)));
  TProfileControls& controls = Window->ProfileControls();
  Window->SelectRow(0);
  // Its category, format and choices are locked, as the row's other settings are.
  EXPECT_FALSE(controls.CategoryMenu.Enabled());
  EXPECT_FALSE(controls.FormatList.Enabled());
  for (const TChoiceBoxInfo& info : ChoiceBoxInfos())
    EXPECT_FALSE(controls.Box(info.Kind).Enabled()) << info.Name;
  // Not even the program's own selection of another format or category reaches the job.
  const int format = controls.FormatList.ItemIndex();
  controls.FormatList.SetItemIndex(format == 0 ? 1 : 0);
  controls.CategoryMenu.SetItemIndex(controls.CategoryMenu.ItemIndex() == 0 ? 1 : 0);
  const TJob& after = Window->Jobs().Job(0);
  EXPECT_EQ(after.Profile, before.Profile);
  EXPECT_EQ(after.OutputName, before.OutputName);
  EXPECT_EQ(Cell(0, jcProgress), QStringLiteral("100%"));
  EXPECT_TRUE(std::filesystem::exists(OutputPath(0)));
  // Once the list is cleared the controls choose the format of new jobs again.
  Window->btnClearClick();
  EXPECT_TRUE(controls.CategoryMenu.Enabled());
  EXPECT_TRUE(controls.FormatList.Enabled());
}
