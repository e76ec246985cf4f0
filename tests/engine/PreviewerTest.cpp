// The conversion preview windows: their titles, one window per running task made and freed on
// the main thread, closing one window, and switching the preview off during a run.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "MediaFixtures.h"
#include "core/MainThreadQueue.h"
#include "core/MediaTime.h"
#include "engine/FFEngine.h"
#include "engine/Previewer.h"

namespace {

struct TCaptionCase {
  int64_t PtsUs;
  const char* Caption;
};

TEST(PreviewCaption, ShowsTheTimeOrNA) {
  const TCaptionCase cases[] = {
      {0, "00:00:00.000"},
      {999, "00:00:00.000"},
      {1234567, "00:00:01.234"},
      {59999000, "00:00:59.999"},
      {3723004000, "01:02:03.004"},
      {int64_t{100} * 3600 * 1000000, "100:00:00.000"},  // hours never wrap
      {AV_UNSET_TIME, "N/A"},
  };
  for (const TCaptionCase& c : cases)
    EXPECT_EQ(PreviewCaption(c.PtsUs), c.Caption) << c.PtsUs;
}

// What the fake windows of one test saw; touched on the main thread only.
struct TWindowLog {
  int Made = 0;
  int Freed = 0;
  bool MadeOffMain = false;
  bool FreedOffMain = false;
  std::vector<std::string> Captions;
  std::vector<int> Sizes;  // width of each picture
};

class TFakeWindow : public IPreviewWindow {
 public:
  TFakeWindow(TWindowLog& ALog, std::function<void()> AClosed,
              std::function<void(TFakeWindow&)> AOnShow)
      : FLog(ALog), FClosed(std::move(AClosed)), FOnShow(std::move(AOnShow)) {
    ++FLog.Made;
    FLog.MadeOffMain |= !TMainThreadQueue::IsMainThread();
  }
  ~TFakeWindow() override {
    ++FLog.Freed;
    FLog.FreedOffMain |= !TMainThreadQueue::IsMainThread();
  }
  void Show(const TRGBBitmap& ABitmap, const std::string& ACaption) override {
    FLog.Captions.push_back(ACaption);
    FLog.Sizes.push_back(ABitmap.Width);
    if (FOnShow)
      FOnShow(*this);
  }
  // The user closes the window.
  void Close() { FClosed(); }
  int Shown() const { return static_cast<int>(FLog.Captions.size()); }

 private:
  TWindowLog& FLog;
  std::function<void()> FClosed;
  std::function<void(TFakeWindow&)> FOnShow;
};

class PreviewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixtures::TClipSpec clip;
    clip.FormatName = "avi";
    clip.DurationSec = 2.0;
    fixtures::TVideoSpec video;
    video.Codec = "mpeg4";
    video.Width = 160;
    video.Height = 120;
    clip.Video = video;
    FClip = FDir.File("clip.avi");
    fixtures::MakeClip(FClip, clip);
    ASSERT_TRUE(FEngine.LoadAVLib("LibAV")) << FEngine.LastErrMsg();
    FEngine.SetOnTerminate([this](void*, const TTerminateInfo& AInfo) {
      if (AInfo.TaskIndex < 0)
        FEnded = true;
    });
  }

  void AddTasks(int ACount) {
    for (int i = 0; i < ACount; ++i) {
      const int32_t index = FEngine.AddTask(FClip, nullptr);
      ASSERT_EQ(index, i) << FEngine.LastErrMsg();
      TOutputOptions o;
      o.VideoCodec = "mpeg4";
      ASSERT_TRUE(FEngine.SetOutputFile(index, FDir.File("out" + std::to_string(i) + ".avi"), &o))
          << FEngine.LastErrMsg();
    }
  }

  void WaitForEnd() {
    TMainThreadQueue::Instance().ServeUntil([this] { return FEnded.load(); }, 5);
  }

  fixtures::TFixtureDir FDir;
  std::string FClip;
  TFFEngine FEngine;
  std::atomic<bool> FEnded{false};
};

TEST_F(PreviewerTest, EachTaskHasItsOwnWindowAndClosingOneStopsOnlyItsPictures) {
  std::map<int, TWindowLog> logs;
  FEngine.SetPreviewWindowFactory([&](int32_t ATaskIndex, std::function<void()> AClosed) {
    auto onShow = [ATaskIndex](TFakeWindow& AWindow) {
      if (ATaskIndex == 0) {
        // The user closes task 0's window at its first picture; the next picture is due when
        // this paint returns.
        AWindow.Close();
        std::this_thread::sleep_for(std::chrono::milliseconds(110));
        return;
      }
      // Task 1's window is slow for a few pictures, so that more than one is due.
      if (AWindow.Shown() <= 3)
        std::this_thread::sleep_for(std::chrono::milliseconds(110));
    };
    return std::make_unique<TFakeWindow>(logs[ATaskIndex], std::move(AClosed), onShow);
  });
  FEngine.SetPreview(true);
  AddTasks(2);
  FEngine.Start(2);
  WaitForEnd();

  ASSERT_EQ(logs.size(), 2u);
  for (auto& [task, log] : logs) {
    EXPECT_EQ(log.Made, 1) << task;
    EXPECT_EQ(log.Freed, 1) << task;  // freed when the task ended
    EXPECT_FALSE(log.MadeOffMain) << task;
    EXPECT_FALSE(log.FreedOffMain) << task;
    for (const std::string& caption : log.Captions)
      EXPECT_EQ(caption.size(), std::string("00:00:00.000").size()) << caption;
    for (int width : log.Sizes)
      EXPECT_EQ(width, 160) << task;
  }
  EXPECT_EQ(logs[0].Captions.size(), 1u);  // nothing after the window was closed
  EXPECT_GE(logs[1].Captions.size(), 3u);
  // Each window shows its own task's times, which advance.
  EXPECT_LT(logs[1].Captions.front(), logs[1].Captions.back());
}

TEST_F(PreviewerTest, SwitchingThePreviewOffFreesTheWindowWhileTheTaskRuns) {
  TWindowLog log;
  FEngine.SetPreviewWindowFactory([&](int32_t, std::function<void()> AClosed) {
    // The run holds at the first picture, so that the switch comes while the task runs.
    return std::make_unique<TFakeWindow>(log, std::move(AClosed),
                                         [this](TFakeWindow&) { FEngine.Pause(); });
  });
  FEngine.SetPreview(true);
  AddTasks(1);
  FEngine.Start(1);
  TMainThreadQueue::Instance().ServeUntil([&] { return log.Made > 0 || FEnded.load(); }, 5);
  ASSERT_EQ(log.Made, 1);
  FEngine.SetPreview(false);
  EXPECT_EQ(log.Freed, 1);
  EXPECT_FALSE(FEnded.load());
  FEngine.Resume();
  WaitForEnd();
  EXPECT_EQ(log.Made, 1);  // no window while the preview is off
  EXPECT_EQ(log.Freed, 1);
  EXPECT_FALSE(log.FreedOffMain);
}

TEST_F(PreviewerTest, WithoutAFactoryNoPictureIsPaintedAndTheTaskFinishes) {
  FEngine.SetPreview(true);
  AddTasks(1);
  std::atomic<bool> finished{false};
  FEngine.SetOnTerminate([&](void*, const TTerminateInfo& AInfo) {
    if (AInfo.TaskIndex == 0)
      finished = AInfo.Finished;
    if (AInfo.TaskIndex < 0)
      FEnded = true;
  });
  FEngine.Start(1);
  WaitForEnd();
  EXPECT_TRUE(finished);
}

}  // namespace
