// Converting the list from the window: Start, Stop, Pause and Resume with their command sets,
// progress and end of each task in its own row, the end of the run and its completion action.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QToolButton>
#include <filesystem>
#include <functional>

#include "app/run/PreviewWindow.h"
#include "app/run/RunController.h"
#include "app/run/RunStatus.h"
#include "app/settings/OptionsDialog.h"
#include "core/MainThreadQueue.h"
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
  bool RunEnded() const { return Window->statusBar()->currentMessage() == kRunEnded; }
  // Two silent 12 s mp4 jobs, long enough for both tasks to be converting at the same time.
  void AddTwoLongJobs() {
    fixtures::TClipSpec clip = fixtures::StandardSpec("mp4");
    clip.DurationSec = 12.0;
    clip.Audio.clear();
    for (const char* name : {"p.mp4", "q.mp4"})
      fixtures::MakeClip(TestPath(name), clip);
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
  Find<QComboBox>("bsSkinComboBox5")->setCurrentIndex(1);  // shut down when done
  Button("btnStart")->click();
  EXPECT_FALSE(Window->AddSet.Enabled());
  EXPECT_FALSE(Window->ClearSet.Enabled());
  EXPECT_TRUE(Window->StopSet.Enabled());
  EXPECT_TRUE(Window->PauseSet.Enabled());
  EXPECT_FALSE(Find<QComboBox>("bsSkinComboBox2")->isEnabled());
  EXPECT_FALSE(Find<QPushButton>("btnUp")->isEnabled());
  ASSERT_TRUE(RunUntil([&] { return !Cell(0, jcProgress).isEmpty() || RunEnded(); }));
  Button("btnStop")->click();
  ASSERT_TRUE(RunUntil([&] { return RunEnded(); }));
  EXPECT_NE(Cell(2, jcProgress), QStringLiteral("100%"));
  EXPECT_EQ(PowerOffs, 0);  // a stopped run does not power off
  EXPECT_TRUE(Button("btnStart")->isEnabled());
  EXPECT_TRUE(Window->ClearSet.Enabled());
  EXPECT_FALSE(Window->AddSet.Enabled());
  EXPECT_TRUE(Find<QComboBox>("bsSkinComboBox2")->isEnabled());

  Window->statusBar()->clearMessage();
  Button("btnStart")->click();
  ASSERT_TRUE(RunUntil([&] { return RunEnded(); }));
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
  Find<QComboBox>("bsSkinComboBox5")->setCurrentIndex(0);  // open the folder when done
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
  std::filesystem::remove(Cell(1, jcInputFile).toStdString());
  Find<QComboBox>("bsSkinComboBox5")->setCurrentIndex(2);
  Button("btnStart")->click();
  ASSERT_TRUE(RunUntil([&] { return RunEnded(); }));
  EXPECT_EQ(Cell(0, jcProgress), QStringLiteral("100%"));
  EXPECT_EQ(Cell(1, jcProgress), QStringLiteral("失败"));
  EXPECT_EQ(Window->Jobs().Job(1).State, TJobState::Refused);
  EXPECT_FALSE(Window->Jobs()
                   .data(Window->Jobs().index(1, jcProgress), Qt::ToolTipRole)
                   .toString()
                   .isEmpty());
  EXPECT_EQ(Cell(2, jcProgress), QStringLiteral("100%"));
  EXPECT_TRUE(OpenedUrls.isEmpty());
}

TEST_F(TRunControlTest, SameOutputNamesAreMadeDistinctWhenTheRunStarts) {
  AddThreeJobs();
  Find<QComboBox>("bsSkinComboBox5")->setCurrentIndex(2);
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
  Find<QComboBox>("bsSkinComboBox5")->setCurrentIndex(2);
  Button("btnStart")->click();
  ASSERT_TRUE(RunUntil([&] { return RunEnded(); }));
  EXPECT_EQ(Cell(0, jcProgress), QStringLiteral("100%"));
  EXPECT_EQ(Cell(1, jcProgress), QStringLiteral("失败"));
  EXPECT_EQ(Window->Jobs().Job(1).State, TJobState::Failed);
  EXPECT_EQ(Cell(2, jcProgress), QStringLiteral("100%"));
  EXPECT_EQ(Window->Jobs().Job(2).State, TJobState::Finished);
  ASSERT_EQ(Warnings.size(), 1);
  EXPECT_TRUE(Warnings[0].contains(QString::fromStdString(cut))) << Warnings[0].toStdString();
  EXPECT_EQ(Window->Jobs().data(Window->Jobs().index(1, jcProgress), Qt::ToolTipRole).toString(),
            Warnings[0]);
}

// How the end of a task shows in its row, as the engine reports it (a finished output that did
// not pass the check comes as a failure with the check's message).
struct TEndCase {
  const char* Name;
  bool Finished;
  bool Exception;
  const char* Message;
  TJobState State;   // the job's state afterwards
  QString Progress;  // the row's progress text afterwards
  bool Tooltip;      // the message is the progress cell's tooltip
};

TEST_F(TRunControlTest, EachTaskEndShowsInItsOwnRow) {
  AddThreeJobs();
  Find<QComboBox>("bsSkinComboBox5")->setCurrentIndex(2);
  Button("btnStart")->click();
  ASSERT_TRUE(RunUntil([&] { return RunEnded(); }));
  const TEndCase cases[] = {
      {"finished", true, false, "", TJobState::Finished, QStringLiteral("100%"), false},
      {"stopped", false, false, "", TJobState::Stopped, QStringLiteral("37%"), false},
      {"failed", false, true, "a.mp4: Invalid data found when processing input", TJobState::Failed,
       QStringLiteral("失败"), true},
      {"output check failed", false, true,
       "out.mp4: the finished output does not hold what was converted: it lasts 1.00 s where "
       "2.00 s were expected (the file was kept)",
       TJobState::Failed, QStringLiteral("失败"), true},
  };
  for (const TEndCase& c : cases) {
    Window->Jobs().SetState(1, TJobState::Converting);
    TJobProgress progress;
    progress.CurrentUs = 740000;
    progress.TotalUs = 2000000;
    Window->Jobs().SetProgress(1, progress);
    Warnings.clear();
    TTerminateInfo info;
    info.TaskIndex = 1;
    info.Finished = c.Finished;
    info.Exception = c.Exception;
    info.ExceptionMsg = c.Message;
    info.Verified = c.Finished;
    Window->Run().FFEngineTerminate(info);
    EXPECT_EQ(Window->Jobs().Job(1).State, c.State) << c.Name;
    EXPECT_EQ(Cell(1, jcProgress), c.Progress) << c.Name;
    EXPECT_EQ(Cell(0, jcProgress), QStringLiteral("100%")) << c.Name;
    EXPECT_EQ(Cell(2, jcProgress), QStringLiteral("100%")) << c.Name;
    const QString tip =
        Window->Jobs().data(Window->Jobs().index(1, jcProgress), Qt::ToolTipRole).toString();
    EXPECT_EQ(tip == QString::fromUtf8(c.Message), c.Tooltip) << c.Name << " " << tip.toStdString();
    EXPECT_EQ(Warnings.size(), c.Exception ? 1 : 0) << c.Name;
  }
}

TEST_F(TRunControlTest, TwoTasksShowTwoPreviewWindowsAndClosingOneStopsOnlyIts) {
  AddTwoLongJobs();
  ASSERT_EQ(Window->Jobs().Count(), 2);
  Find<QComboBox>("bsSkinComboBox5")->setCurrentIndex(2);
  Find<QComboBox>("bsSkinComboBox8")->setCurrentIndex(1);  // two at once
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
  Find<QComboBox>("bsSkinComboBox5")->setCurrentIndex(2);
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
  Find<QComboBox>("bsSkinComboBox5")->setCurrentIndex(2);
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
    Find<QComboBox>("bsSkinComboBox5")->setCurrentIndex(2);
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
  AddThreeJobs();
  Find<QComboBox>("bsSkinComboBox5")->setCurrentIndex(2);
  QWidget other;
  other.show();
  QApplication::setActiveWindow(&other);
  Button("btnStart")->click();
  Button("btnStop")->click();
  ASSERT_TRUE(RunUntil([&] { return EndedRuns == 1; }));
  const TRunStatus& run = Window->RunStatus();
  EXPECT_EQ(run.FinishedJobs() + run.UnfinishedJobs(), 3);
  EXPECT_GE(run.UnfinishedJobs(), 2);
  ASSERT_EQ(Notifications.size(), 1);
  EXPECT_TRUE(Notifications[0].contains(QStringLiteral("，未完成 %1 个").arg(run.UnfinishedJobs())))
      << Notifications[0].toStdString();
}

TEST_F(TRunControlTest, TheNoticeSoundPlaysWhenTheOptionsChooseIt) {
  // The options dialog's completion choices, in its order; the list shows the sound choice as
  // "不进行任何操作".
  const struct {
    int Choice;
    int Plays;
  } cases[] = {{2, 1}, {3, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Choice);
    if (Window->Jobs().Count() > 0)
      Window->btnClearClick();
    NoticePlays = 0;
    AddFiles({QString::fromStdString(CopyClip("mp4", "in/a.mp4"))});
    const auto radios = Window->OptionsDialog().findChildren<QRadioButton*>();
    QRadioButton* sound = nullptr;
    QRadioButton* nothing = nullptr;
    for (QRadioButton* radio : radios) {
      if (radio->text() == QStringLiteral(" 播放提示音乐"))
        sound = radio;
      if (radio->text() == QStringLiteral("不进行任何操作"))
        nothing = radio;
    }
    ASSERT_NE(sound, nullptr);
    ASSERT_NE(nothing, nullptr);
    (c.Choice == 2 ? sound : nothing)->setChecked(true);
    Find<QComboBox>("bsSkinComboBox5")->setCurrentIndex(2);
    Button("btnStart")->click();
    ASSERT_TRUE(RunUntil([&] { return RunEnded(); }));
    EXPECT_EQ(NoticePlays, c.Plays);
    Window->statusBar()->clearMessage();
  }
}

TEST_F(TRunControlTest, ClosingTheWindowDuringARunFreesThePreviewWindows) {
  AddTwoLongJobs();
  Find<QComboBox>("bsSkinComboBox5")->setCurrentIndex(2);
  Find<QComboBox>("bsSkinComboBox8")->setCurrentIndex(1);
  Find<QCheckBox>("chkPreview")->setChecked(true);
  Button("btnStart")->click();
  ASSERT_TRUE(RunUntil([&] { return PreviewWindows().size() == 2 || RunEnded(); }));
  ASSERT_EQ(PreviewWindows().size(), 2u);
  // Closing stops the run and waits for its tasks, whose windows go with them.
  Window->close();
  EXPECT_TRUE(PreviewWindows().empty());
  Window.reset();
  EXPECT_TRUE(PreviewWindows().empty());
}

TEST_F(TRunControlTest, AJobSwitchedToDvdPalConvertsToAPalDvdStream) {
  // Added under MP4, then "DVD - PAL" through the category menu and the format list.
  AddFiles({QString::fromStdString(CopyClip("mp4", "in/a.mp4"))});
  ASSERT_EQ(Window->Jobs().Count(), 1);
  Find<QToolButton>("category11")->click();
  emit Find<QComboBox>("bsSkinOfficeComboBox1")->activated(0);
  ASSERT_EQ(Window->Jobs().Job(0).Profile.ProfileNumber, 1200);
  ASSERT_EQ(Window->Jobs().Job(0).OutputName, "a.mpg");
  Find<QComboBox>("bsSkinComboBox5")->setCurrentIndex(2);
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
  EXPECT_EQ(Window->Jobs().Plan(0).Used.FrameSize,
            std::to_string(video->Width) + "x" + std::to_string(video->Height));
}
