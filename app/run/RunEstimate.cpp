// The whole list's progress and time left during a run.
#include "app/run/RunEstimate.h"

#include <QtGlobal>
#include <algorithm>

#include "app/i18n/Translations.h"
#include "core/TextFormat.h"

namespace {
constexpr int64_t kMinMeasureMs = 1000;  // less than this is no measure of speed
// The time-left text changes at most once per this interval.
constexpr int64_t kTextIntervalMs = 1000;
}  // namespace

void TRunEstimate::Start(const std::vector<int64_t>& ADurationsUs, int64_t ANowMs) {
  // Tasks from an earlier run are dropped. A negative duration becomes 0, which counts as unknown.
  FTasks.assign(ADurationsUs.size(), TTask{});
  for (size_t i = 0; i < ADurationsUs.size(); ++i)
    FTasks[i].DurationUs = std::max<int64_t>(0, ADurationsUs[i]);
  FStartMs = ANowMs;
  FPausedMs = 0;
  // -1 means no pause is going on and no text has been shown yet, so the first TextDue returns
  // true.
  FPauseStartMs = -1;
  FLastTextMs = -1;
}

void TRunEstimate::Progress(int ATask, int64_t ACurrentUs, int64_t ATotalUs) {
  if (ATask < 0 || ATask >= static_cast<int>(FTasks.size()))
    return;
  TTask& task = FTasks[static_cast<size_t>(ATask)];
  // A total of 0 or less from the engine keeps the duration known so far.
  if (ATotalUs > 0)
    task.DurationUs = ATotalUs;
  task.ConvertedUs = std::max<int64_t>(0, ACurrentUs);
}

void TRunEstimate::TaskEnded(int ATask) {
  if (ATask >= 0 && ATask < static_cast<int>(FTasks.size()))
    FTasks[static_cast<size_t>(ATask)].Ended = true;
}

void TRunEstimate::Pause(int64_t ANowMs) {
  // A second Pause during a pause keeps the first pause's start.
  if (FPauseStartMs < 0)
    FPauseStartMs = ANowMs;
}

void TRunEstimate::Resume(int64_t ANowMs) {
  if (FPauseStartMs < 0)
    return;
  // Example: paused at 10000 ms and resumed at 13000 ms adds 3000 ms to FPausedMs.
  FPausedMs += std::max<int64_t>(0, ANowMs - FPauseStartMs);
  FPauseStartMs = -1;
}

int64_t TRunEstimate::RunningMs(int64_t ANowMs) const {
  // During a pause the measure stops at the pause's start. Example: started at 0 with 3000 ms
  // paused, at 20000 it gives 17000.
  const int64_t end = FPauseStartMs >= 0 ? FPauseStartMs : ANowMs;
  return std::max<int64_t>(0, end - FStartMs - FPausedMs);
}

bool TRunEstimate::DurationsKnown() const {
  // An empty list counts as not known.
  return !FTasks.empty() && std::all_of(FTasks.begin(), FTasks.end(),
                                        [](const TTask& t) { return t.Ended || t.DurationUs > 0; });
}

int TRunEstimate::Percent() const {
  if (!DurationsKnown())
    return -1;
  int64_t total = 0;
  int64_t done = 0;
  for (const TTask& t : FTasks) {
    // An ended task of unknown length counts as nothing either way.
    total += t.DurationUs;
    // Example: tasks of 60 s and 40 s, the first with 30 s converted and the second ended, give 70
    // of 100, which is 70.
    done += t.Ended ? t.DurationUs : std::min(t.ConvertedUs, t.DurationUs);
  }
  if (total <= 0)
    return -1;
  return static_cast<int>(done * 100 / total);
}

int64_t TRunEstimate::SecondsLeft(int64_t ANowMs) const {
  if (!DurationsKnown())
    return kTimeLeftUnknown;
  int64_t converted = 0;
  int64_t left = 0;
  for (const TTask& t : FTasks) {
    // Converted time of ended tasks still counts towards the speed, but their remainder does not
    // count as left.
    converted += t.ConvertedUs;
    if (!t.Ended)
      left += std::max<int64_t>(0, t.DurationUs - t.ConvertedUs);
  }
  if (left == 0)
    return 0;
  const int64_t runningMs = RunningMs(ANowMs);
  if (runningMs < kMinMeasureMs || converted <= 0)
    return kTimeLeftMeasuring;
  // Media µs per wall ms, over all tasks together: left / speed, in seconds, rounded up.
  const double speed = static_cast<double>(converted) / static_cast<double>(runningMs);
  const double seconds = static_cast<double>(left) / speed / 1000.0;
  // Example: 300,000,000 µs converted in 10,000 ms is 30,000 µs per ms, so 600,000,000 µs left
  // gives 20 s. Adding 0.999 turns 20.4 into 21.
  return static_cast<int64_t>(seconds + 0.999);
}

bool TRunEstimate::TextDue(int64_t ANowMs) {
  // When the interval has not passed, FLastTextMs is left unchanged, so the interval is measured
  // from the last text that was shown.
  if (FLastTextMs >= 0 && ANowMs - FLastTextMs < kTextIntervalMs)
    return false;
  FLastTextMs = ANowMs;
  return true;
}

std::string TimeLeftText(int64_t ASeconds) {
  if (ASeconds == TRunEstimate::kTimeLeftUnknown)
    return Translated("TRunEstimate", QT_TRANSLATE_NOOP("TRunEstimate", "剩余时间：未知"));
  if (ASeconds < 0)
    return Translated("TRunEstimate", QT_TRANSLATE_NOOP("TRunEstimate", "剩余时间：正在估算…"));
  return Translated("TRunEstimate", QT_TRANSLATE_NOOP("TRunEstimate", "剩余时间：%1"),
                    {FormatText("%.2lld:%.2lld:%.2lld", static_cast<long long>(ASeconds / 3600),
                                static_cast<long long>(ASeconds / 60 % 60),
                                static_cast<long long>(ASeconds % 60))});
}

std::string RunTitle(int APercent, const std::string& ATitle) {
  // Example: 42 and the title give "42% - " followed by the title.
  if (APercent < 0)
    return ATitle;
  return FormatText("%d%% - %s", APercent, ATitle.c_str());
}
