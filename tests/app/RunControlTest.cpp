// Converting the list from the window: Start, Stop, Pause and Resume with their command sets,
// progress and end of each task in its own row, the end of the run and its completion action.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QStatusBar>
#include <filesystem>
#include <functional>

#include "WindowTestSupport.h"
#include "core/MainThreadQueue.h"

namespace {

const QString kRunEnded = QStringLiteral(
    "所有视频转换完成！如需转换其他视频文件，您可以点击“清空”按钮“清空”转换列表，然后进行添加文件"
    "。");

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
  Window->Jobs().SetText(1, jcOutputFile, Cell(0, jcOutputFile));
  Button("btnStart")->click();
  ASSERT_TRUE(RunUntil([&] { return RunEnded(); }));
  EXPECT_TRUE(Window->LogText().contains(QStringLiteral("***Output file of job 2 is taken")));
  for (int row = 0; row < 3; ++row)
    EXPECT_EQ(Cell(row, jcProgress), QStringLiteral("100%")) << row;
}
