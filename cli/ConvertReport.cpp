// velnor-convert's texts and JSON lines about its jobs.
#include "cli/ConvertReport.h"

#include <algorithm>

#include "cli/ConvertOptions.h"
#include "cli/JsonWriter.h"

namespace {

// Negative times become 0 before µs are turned into seconds.
double Seconds(int64_t AMicroseconds) {
  return static_cast<double>(std::max<int64_t>(AMicroseconds, 0)) / 1e6;
}

// A refusal is reported exactly like a failure in both summaries.
bool Failed(TJobState AState) {
  return AState == TJobState::jsFailed || AState == TJobState::jsRefused;
}

}  // namespace

// A job still running when the summary is made counts as stopped. Waiting and not-started jobs
// leave the switch and get "not started".
const char* StateWord(TJobState AState) {
  switch (AState) {
    case TJobState::jsFinished:
      return "finished";
    case TJobState::jsFailed:
    case TJobState::jsRefused:
      return "failed";
    case TJobState::jsStopped:
    case TJobState::jsRunning:
      return "stopped";
    case TJobState::jsWaiting:
    case TJobState::jsNotStarted:
      break;
  }
  return "not started";
}

// Same mapping as StateWord except that a finished job is "done". Failed and refused jobs leave
// the switch and get "failed".
const char* EndWord(TJobState AState) {
  switch (AState) {
    case TJobState::jsFinished:
      return "done";
    case TJobState::jsStopped:
    case TJobState::jsRunning:
      return "stopped";
    case TJobState::jsWaiting:
    case TJobState::jsNotStarted:
      return "not started";
    case TJobState::jsFailed:
    case TJobState::jsRefused:
      break;
  }
  return "failed";
}

std::string JobFailureText(const TConvertJob& AJob) {
  // Without a cause (a refused output name) the message is used as it is, prefixed with the input
  // unless it already starts with it.
  if (!AJob.HasCause)
    return JobMessageText(AJob.Input, AJob.Message);
  std::string details = AJob.Message;
  const std::string named = AJob.Input + ": ";
  // The input's name is removed from the details because the built text already begins with it.
  if (details.rfind(named, 0) == 0)
    details.erase(0, named.size());
  std::string text = AJob.Input + ": " + CauseSentence(AJob.End) + ".";
  if (!details.empty())
    text += " Details: " + details;
  // Newlines in the engine's text become spaces, so the failure stays on one line.
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

std::string SummaryLine(size_t ANumber, const TConvertJob& AJob, int64_t AOutputSize) {
  const std::string number = "[" + std::to_string(ANumber) + "] ";
  if (Failed(AJob.State))
    return number + "failed    " + JobFailureText(AJob);
  const bool finished = AJob.State == TJobState::jsFinished;
  // Stopped jobs, including those that never ran, show the time reached in Last and the size
  // passed in.
  std::string line = number + (finished ? "finished  " : "stopped   ") + AJob.Input + " -> " +
                     AJob.Output + "  " + TimeText(AJob.Last.CurrentDuration) + "  " +
                     ProgressSizeText(AOutputSize);
  if (finished && AJob.Verified)
    line += "  verified";
  if (finished && !AJob.Warning.empty())
    line += "  warning: " + AJob.Warning;
  return line;
}

std::string SummaryJson(size_t ANumber, const TConvertJob& AJob, int64_t AOutputSize) {
  const bool failed = Failed(AJob.State);
  const bool finished = AJob.State == TJobState::jsFinished;
  TJsonObject line;
  line.Str("event", "summary").Int("index", static_cast<int64_t>(ANumber));
  line.Str("input", AJob.Input)
      .StrOrNull("output", AJob.Output)
      .Str("state", StateWord(AJob.State));
  line.Bool("verified", finished && AJob.Verified);
  line.Num("time", Seconds(AJob.Last.CurrentDuration), 3).Int("size", AOutputSize);
  // warning is null unless a finished job has one.
  line.StrOrNull("warning", finished ? AJob.Warning : std::string());
  // cause is null when finished, the cause word (or "other" without a cause) when failed or
  // refused, and "stopped" for every other state, including jobs that never started.
  if (finished)
    line.Null("cause");
  else if (failed)
    line.Str("cause", AJob.HasCause ? CauseWord(AJob.End) : "other");
  else
    line.Str("cause", "stopped");
  // message appears only for failed or refused jobs and is null otherwise.
  line.StrOrNull("message", failed ? AJob.Message : std::string());
  return line.Text();
}

std::string ProgressJson(size_t ANumber, const std::string& AInput, const TProgressInfo& AInfo) {
  TJsonObject line;
  line.Str("event", "progress").Int("index", static_cast<int64_t>(ANumber)).Str("input", AInput);
  if (AInfo.TotalDuration > 0)
    line.Int("percent",
             std::clamp<int64_t>(AInfo.CurrentDuration * 100 / AInfo.TotalDuration, 0, 100));
  else
    line.Null("percent");
  line.Num("time", Seconds(AInfo.CurrentDuration), 3);
  if (AInfo.FPS >= 0)
    line.Int("fps", AInfo.FPS);
  else
    line.Null("fps");
  // A negative size is written as 0.
  return line.Int("size", std::max<int64_t>(AInfo.CurrentSize, 0)).Text();
}
