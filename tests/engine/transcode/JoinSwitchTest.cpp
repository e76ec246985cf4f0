// The switch between joined inputs: the stages the finished input did not feed hear of its end
// from the switch, the next input follows on at the largest position reported, and a stop ends
// the wait.
#include "engine/transcode/JoinSwitch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// A task that is never paused and reports nothing; a stop is asked for through Stop.
class TQuietRun : public ITaskRun {
 public:
  std::atomic<bool> Stop{false};

  bool StopRequested() const override { return Stop.load(); }
  void WaitWhilePaused() override {}
  void* LogSender() override { return nullptr; }
  int64_t ProgressIntervalUs() const override { return 0; }
  bool HasProgressSink() const override { return false; }
  void SendProgress(const TProgressInfo&) override {}
  bool HasHookSink() const override { return false; }
  void SendHook(THookInfo&) override {}
  bool PreviewWindowOn() const override { return false; }
  bool PreviewBitmapOn() const override { return false; }
  bool HasPreviewBitmapSink() const override { return false; }
  void SendPreviewBitmap(const TPreviewInfo&) override {}
  bool HasPreviewPainter() const override { return false; }
  bool PaintPreview(const TRGBBitmap&, int64_t) override { return false; }
};

// Takes the input-end mark from each of ARoutes and reports APositions[i] for route i.
void ReportAfterTheMark(std::vector<TStageQueue*> ARoutes, std::vector<int64_t> APositions,
                        TJoinSwitch& ASwitch) {
  for (size_t i = 0; i < ARoutes.size(); ++i) {
    TStageItem item;
    ASSERT_TRUE(ARoutes[i]->Pop(item));
    EXPECT_EQ(item.Kind, TStageItem::TKind::InputEnd);
    ASwitch.Report(APositions[i]);
  }
}

TEST(JoinSwitch, TheNextInputFollowsOnAtTheLargestReportOfEveryStage) {
  TQuietRun run;
  TStageControl control(run);
  TJoinSwitch joinSwitch(control);
  TStageQueue idle0(0), idle1(0), fed(0);
  joinSwitch.SetReporters(3);
  joinSwitch.SetTold(0, {&idle0, &idle1});
  joinSwitch.SetTold(1, {&fed});
  // File 0: two stages hear of its end from the switch; the third (fed by the file's decoder)
  // reports on its own.
  std::thread stages([&] {
    ReportAfterTheMark({&idle0, &idle1}, {4000000, 2500000}, joinSwitch);
    joinSwitch.Report(3000000);
  });
  int64_t position = -1;
  EXPECT_TRUE(joinSwitch.Switch(0, position));
  stages.join();
  EXPECT_EQ(position, 4000000);
  // File 1: the reports start afresh; smaller positions than the last switch's count.
  std::thread next([&] {
    ReportAfterTheMark({&fed}, {1000000}, joinSwitch);
    joinSwitch.Report(1500000);
    joinSwitch.Report(500000);
  });
  EXPECT_TRUE(joinSwitch.Switch(1, position));
  next.join();
  EXPECT_EQ(position, 1500000);
}

TEST(JoinSwitch, WithoutStagesTheNextInputFollowsOnAtZero) {
  TQuietRun run;
  TStageControl control(run);
  TJoinSwitch joinSwitch(control);
  int64_t position = -1;
  EXPECT_TRUE(joinSwitch.Switch(0, position));
  EXPECT_EQ(position, 0);
}

TEST(JoinSwitch, AStopEndsTheWaitForReports) {
  TQuietRun run;
  TStageControl control(run);
  TJoinSwitch joinSwitch(control);
  joinSwitch.SetReporters(2);
  joinSwitch.Report(1000000);
  run.Stop = true;
  int64_t position = -1;
  EXPECT_FALSE(joinSwitch.Switch(0, position));
  EXPECT_EQ(position, -1);
}

}  // namespace
