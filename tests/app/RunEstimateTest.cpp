// The whole list's progress and time left during a run, and the notice chime.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/run/NoticeSound.h"
#include "app/run/RunEstimate.h"

namespace {

struct TTextCase {
  int64_t Seconds;
  const char* Text;
};

// Hours keep counting past 24 and past two digits: 100 hours give "100:00:00" and 30 days give 720
// hours. The two sentinel constants give fixed words instead of a clock.
TEST(TimeLeftText, HoursNeverWrap) {
  const TTextCase cases[] = {
      {0, "剩余时间：00:00:00"},
      {59, "剩余时间：00:00:59"},
      {61, "剩余时间：00:01:01"},
      {3600 + 2 * 60 + 3, "剩余时间：01:02:03"},
      {99 * 3600 + 59 * 60 + 59, "剩余时间：99:59:59"},
      {100 * 3600, "剩余时间：100:00:00"},
      {int64_t{30} * 24 * 3600, "剩余时间：720:00:00"},
      {TRunEstimate::kTimeLeftMeasuring, "剩余时间：正在估算…"},
      {TRunEstimate::kTimeLeftUnknown, "剩余时间：未知"},
  };
  for (const TTextCase& c : cases)
    EXPECT_EQ(TimeLeftText(c.Seconds), c.Text) << c.Seconds;
}

// A negative percent, as Percent() gives while a task's length is unknown, leaves the title
// without a prefix; zero still gets one.
TEST(RunTitle, PercentBeforeTheTitle) {
  EXPECT_EQ(RunTitle(37, "Velnor"), "37% - Velnor");
  EXPECT_EQ(RunTitle(0, "Velnor"), "0% - Velnor");
  EXPECT_EQ(RunTitle(-1, "Velnor"), "Velnor");
}

// Durations and positions are in microseconds; step times are in milliseconds.
constexpr int64_t kSec = 1000000;  // µs

// One step of a run, at a wall-clock time in ms, and what the estimate says afterwards.
struct TStep {
  int64_t AtMs;
  std::function<void(TRunEstimate&, int64_t)> Do;
  int Percent;
  int64_t SecondsLeft;
};

struct TRunCase {
  const char* Name;
  // Length of each task handed to Start; 0 stands for a length not yet known, as the
  // unknown-length case shows.
  std::vector<int64_t> DurationsUs;
  std::vector<TStep> Steps;
};

// Passes -1 as the third argument, the place where the unknown-length case tells a task's length;
// -1 tells none.
void Progress(TRunEstimate& AEstimate, int ATask, int64_t AUs) {
  AEstimate.Progress(ATask, AUs, -1);
}

TEST(RunEstimate, FromTheDurationsLeftAndTheMeasuredSpeed) {
  const auto nothing = [](TRunEstimate&, int64_t) {};
  // Percent is truncated: 1 s of 60 s gives 1, 20 s gives 33 and 50 s gives 83. Time left is the
  // duration still to convert divided by the measured speed: 20 s converted in 10 s is twice real
  // time, so 40 s left take 20 s, and at 25 s the 10 s left take 5 s. Under a second of measuring
  // gives the measuring sentinel.
  const TRunCase cases[] = {
      {"one task at twice real time",
       {60 * kSec},
       {{0, nothing, 0, TRunEstimate::kTimeLeftMeasuring},
        {500, [](TRunEstimate& E, int64_t) { Progress(E, 0, 1 * kSec); }, 1,
         TRunEstimate::kTimeLeftMeasuring},  // less than a second measured
        {10000, [](TRunEstimate& E, int64_t) { Progress(E, 0, 20 * kSec); }, 33, 20},
        {25000, [](TRunEstimate& E, int64_t) { Progress(E, 0, 50 * kSec); }, 83, 5}}},
      {"the durations still to convert of every task count",
       {10 * kSec, 10 * kSec, 20 * kSec},
       {{2000,
         [](TRunEstimate& E, int64_t) {
           // Task 0 ends at its full length, so 10 of 40 s are done: 25%.
           Progress(E, 0, 10 * kSec);
           E.TaskEnded(0);
         },
         25, 6}}},  // 10 s in 2 s: 30 s left take 6 s
      {"a failed or stopped task leaves nothing to convert",
       {10 * kSec, 10 * kSec},
       {{1000,
         [](TRunEstimate& E, int64_t) {
           // Ending task 0 after 2 s of its 10 s counts its whole length as done: 10 of 20 s is
           // 50%, and at 2 s converted in 1 s the 10 s left take 5 s.
           Progress(E, 0, 2 * kSec);
           E.TaskEnded(0);
         },
         50, 5}}},
      {"paused time is no converting time",
       {10 * kSec},
       {{1000, [](TRunEstimate& E, int64_t) { Progress(E, 0, 2 * kSec); }, 20, 4},
        {1000, [](TRunEstimate& E, int64_t ANow) { E.Pause(ANow); }, 20, 4},
        {61000, nothing, 20, 4},
        {61000, [](TRunEstimate& E, int64_t ANow) { E.Resume(ANow); }, 20, 4},
        {62000, [](TRunEstimate& E, int64_t) { Progress(E, 0, 4 * kSec); }, 40, 3}}},
      {"a task of unknown length until the engine tells it",
       {10 * kSec, 0},
       {{2000, [](TRunEstimate& E, int64_t) { Progress(E, 0, 4 * kSec); }, -1,
         TRunEstimate::kTimeLeftUnknown},
        {2000, [](TRunEstimate& E, int64_t) { E.Progress(1, 0, 10 * kSec); }, 20, 8}}},
      {"a long list over a hundred hours",
       {200 * 3600 * kSec},
       {{3600000, [](TRunEstimate& E, int64_t) { Progress(E, 0, 3600 * kSec); }, 0, 199 * 3600}}},
      {"all done", {5 * kSec}, {{1000, [](TRunEstimate& E, int64_t) { E.TaskEnded(0); }, 100, 0}}},
  };
  // Each case starts a fresh estimate and runs its steps in order on it, so pauses and progress
  // carry from step to step. In the pause case the minute between Pause and Resume is left out: 4
  // s converted in 2 s of running time is still twice real time, so 6 s left take 3 s.
  for (const TRunCase& c : cases) {
    TRunEstimate estimate;
    // In the long list, 1 h of 200 h converted in 1 h is real time, so 199 h are left, and 0.5%
    // truncates to 0.
    estimate.Start(c.DurationsUs, 0);
    for (size_t i = 0; i < c.Steps.size(); ++i) {
      const TStep& step = c.Steps[i];
      step.Do(estimate, step.AtMs);
      EXPECT_EQ(estimate.Percent(), step.Percent) << c.Name << ", step " << i;
      // SecondsLeft is asked at the step's time, so time passes even for steps that do nothing. In
      // the unknown-length case, telling task 1 is 10 s long makes 4 of 20 s done, 20%, and 16 s
      // left at twice real time take 8 s.
      EXPECT_EQ(estimate.SecondsLeft(step.AtMs), step.SecondsLeft) << c.Name << ", step " << i;
    }
  }
}

// Text is due at the start and then no more than once per 1000 ms: 6000 is due 1000 ms after 5000,
// 5999 is not, and 9001 is not, right after 9000 was.
TEST(RunEstimate, TheTextChangesAtMostOnceASecond) {
  TRunEstimate estimate;
  estimate.Start({10 * kSec}, 5000);
  const struct {
    int64_t AtMs;
    bool Due;
  } steps[] = {{5000, true},  {5400, false}, {5999, false}, {6000, true},
               {6500, false}, {9000, true},  {9001, false}};
  for (const auto& s : steps)
    EXPECT_EQ(estimate.TextDue(s.AtMs), s.Due) << s.AtMs;
  // Start resets the timing, so a text is due at the new start time.
  estimate.Start({10 * kSec}, 20000);  // a new run shows its first text at once
  EXPECT_TRUE(estimate.TextDue(20000));
}

TEST(NoticeTone, TwoNotesThatFadeToSilence) {
  const int rate = 44100;
  const std::vector<int16_t> tone = NoticeTone(rate);
  // The first note lasts 0.15 s at 880 Hz, the second 0.25 s at 1318.5 Hz, and each part's sample
  // count is truncated on its own: at 44100 Hz, 6615 + 11025 = 17640 samples.
  ASSERT_EQ(tone.size(), static_cast<size_t>(0.15 * rate) + static_cast<size_t>(0.25 * rate));
  const auto peak = [&](size_t AFrom, size_t ATo) {
    int value = 0;
    for (size_t i = AFrom; i < ATo; ++i)
      value = std::max(value, std::abs(static_cast<int>(tone[i])));
    return value;
  };
  // Loud enough to hear, far from clipping, and silent where each note ends.
  EXPECT_GT(peak(0, tone.size()), 32767 / 5);
  // The peak must lie above a fifth and at most three tenths of full scale, with one step of
  // rounding room.
  EXPECT_LE(peak(0, tone.size()), 32767 * 3 / 10 + 1);
  EXPECT_EQ(tone.front(), 0);
  EXPECT_LE(std::abs(static_cast<int>(tone.back())), 1);
  const size_t first = static_cast<size_t>(0.15 * rate);
  // The last sample of the first note, index 6614, must be near silence, as must the last sample
  // of the whole tone.
  EXPECT_LE(std::abs(static_cast<int>(tone[first - 1])), 1);
  // The pitch of each note from its sign changes (two per period).
  const auto crossings = [&](size_t AFrom, size_t ATo) {
    int count = 0;
    for (size_t i = AFrom + 1; i < ATo; ++i)
      count += (tone[i - 1] < 0) != (tone[i] < 0);
    return count;
  };
  // Two crossings per period: 2 × 880 × 0.15 = 264 for the first note and 2 × 1318.5 × 0.25 ≈ 659
  // for the second, with six crossings of slack.
  EXPECT_NEAR(crossings(0, first), 2 * 880 * 0.15, 6);
  EXPECT_NEAR(crossings(first, tone.size()), 2 * 1318.5 * 0.25, 6);
  // A rate of zero gives no samples at all.
  EXPECT_TRUE(NoticeTone(0).empty());
}

TEST(NoticeSound, PlaysOnTheAudioDeviceAndClosesItAfterwards) {
  // The test programs run with SDL's silent driver.
  if (SDL_GetCurrentAudioDriver() == nullptr) {
    ASSERT_EQ(SDL_AudioInit("dummy"), 0) << SDL_GetError();
  }
  TNoticeSound sound;
  ASSERT_TRUE(sound.Play());
  EXPECT_TRUE(sound.Playing());
  QElapsedTimer timer;
  timer.start();
  // Events are processed in slices of at most 20 ms until Playing turns false or 10 s pass, so a
  // sound that never ends fails the next check instead of hanging the test.
  while (sound.Playing() && timer.elapsed() < 10000)
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_FALSE(sound.Playing());
  SDL_AudioQuit();
}

}  // namespace
