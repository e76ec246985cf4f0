#include "engine/transcode/VideoSync.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TSyncCase {
  const char* Name;
  int Method;
  bool VariableRate;
  double Slot;
  int64_t Position;
  int64_t Repeats;      // expected
  int64_t NewPosition;  // expected
};

const TSyncCase kCases[] = {
    // Pass-through: one picture each, the position follows the picture's slot but never back.
    {"PassThroughFollows", 0, false, 5.4, 3, 1, 5},
    {"PassThroughKeepsUsedSlot", 0, false, 2.0, 3, 1, 3},
    {"PassThroughLateStillOut", 0, true, -4.0, 3, 1, 3},
    // Constant rate: far too early drops, on time passes, late repeats to fill the gap.
    {"ConstantEarlyDrops", 1, false, 1.0, 3, 0, 3},
    {"ConstantSlightlyEarlyPasses", 1, false, 2.0, 3, 1, 3},
    {"ConstantOnTime", 1, false, 3.5, 3, 1, 3},
    {"ConstantAtToleranceOnce", 1, false, 4.1, 3, 1, 3},
    {"ConstantLateRepeats", 1, false, 6.0, 3, 3, 3},
    {"ConstantLateRoundsRepeats", 1, false, 5.6, 3, 3, 3},
    // Variable rate: early pictures drop, late ones move the position instead of repeating.
    {"VariableEarlyDrops", 2, false, 2.2, 3, 0, 3},
    {"VariableFarEarlyDrops", 2, false, 1.5, 3, 0, 3},
    {"VariableOnTime", 2, false, 3.5, 3, 1, 3},
    {"VariableLateMoves", 2, false, 6.0, 3, 1, 6},
    {"VariableSlightlyLateMoves", 2, false, 3.8, 3, 1, 4},
    // Automatic: the container decides between the two.
    {"AutoVariableContainer", -1, true, 6.0, 3, 1, 6},
    {"AutoConstantContainer", -1, false, 6.0, 3, 3, 3},
    {"AutoVariableEarlyDrops", -1, true, 2.2, 3, 0, 3},
    {"AutoConstantSlightlyEarlyPasses", -1, false, 2.2, 3, 1, 3},
};

class VideoSyncCases : public ::testing::TestWithParam<TSyncCase> {};

TEST_P(VideoSyncCases, RepeatsAndPosition) {
  const TSyncCase& c = GetParam();
  int64_t position = c.Position;
  EXPECT_EQ(VideoSyncRepeats(c.Method, c.VariableRate, c.Slot, position), c.Repeats);
  EXPECT_EQ(position, c.NewPosition);
}

INSTANTIATE_TEST_SUITE_P(Table, VideoSyncCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TSyncCase>& AInfo) {
                           return std::string(AInfo.param.Name);
                         });

struct TLastPictureCase {
  const char* Name;
  int Method;
  bool VariableRate;
  int64_t EndSlot;
  int64_t Position;
  int64_t Repeats;      // expected
  int64_t NewPosition;  // expected
};

TEST(VideoSync, LastPictureKeepsItsTime) {
  const TLastPictureCase cases[] = {
      // The picture of slot 225 shown for 25 slots: a constant rate repeats it 24 times.
      {"ConstantRepeatsToTheEnd", 1, false, 250, 226, 24, 226},
      {"AutoConstantContainer", -1, false, 250, 226, 24, 226},
      // A variable rate shows it once more in the slot before the end.
      {"VariableOnceBeforeTheEnd", 2, false, 250, 226, 1, 249},
      {"AutoVariableContainer", -1, true, 250, 226, 1, 249},
      {"PassThrough", 0, false, 250, 226, 1, 249},
      {"VariableOneSlotLeft", 2, false, 227, 226, 1, 226},
      // Nothing is missing: nothing goes out again.
      {"ConstantComplete", 1, false, 226, 226, 0, 226},
      {"VariablePastTheEnd", 2, false, 200, 226, 0, 226},
  };
  for (const TLastPictureCase& c : cases) {
    int64_t position = c.Position;
    EXPECT_EQ(LastPictureRepeats(c.Method, c.VariableRate, c.EndSlot, position), c.Repeats)
        << c.Name;
    EXPECT_EQ(position, c.NewPosition) << c.Name;
  }
}

}  // namespace
