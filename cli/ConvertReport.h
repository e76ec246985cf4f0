// What velnor-convert says about its jobs: the failure text, the summary line after the run and
// the JSON lines of --json (progress and summary), all made from one record per input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/options/OptionRecords.h"
#include "engine/task/TaskEnd.h"

enum class TJobState {
  jsRefused,
  jsWaiting,
  jsRunning,
  jsFinished,
  jsFailed,
  jsStopped,
  jsNotStarted
};

// One input of the command line.
struct TConvertJob {
  std::string Input;
  std::string Output;  // empty when no output could be chosen
  int32_t TaskIndex = -1;
  TJobState State = TJobState::jsWaiting;
  // Why it failed or was refused: its cause, and the engine's (or the naming's) own text.
  TTaskEnd End;
  bool HasCause = false;  // false for a refusal of the output's name: Message says it all
  std::string Message;
  TProgressInfo Last;
  bool Verified = false;  // the engine read the finished output back and found it whole
  std::string Warning;    // what the engine says of a finished job (an input ending early)
};

// The state in the summary: "finished", "failed", "stopped" or "not started" (a job the run
// never started, also one whose run a stop ended before it began).
const char* StateWord(TJobState AState);

// The word of the line that tells a job's end as it comes during the run: "done", "stopped",
// "not started" or "failed".
const char* EndWord(TJobState AState);

// What the tool says about a job that failed or was refused, on one line: "INPUT: SENTENCE.
// Details: TEXT" with the cause's sentence and the engine's text (without the input's name when
// the text begins with it), or "INPUT: TEXT" without a cause.
std::string JobFailureText(const TConvertJob& AJob);

// The summary line of job ANumber (from 1) with its output's size in bytes: "[N] finished  INPUT
// -> OUTPUT  hh:mm:ss  S MB" with "  verified" and "  warning: TEXT" when they apply, "stopped"
// for a job that did not finish (also one that never started), "[N] failed    " and
// FailureText.
std::string SummaryLine(size_t ANumber, const TConvertJob& AJob, int64_t AOutputSize);

// The JSON summary of job ANumber: {"event":"summary","index":N,"input":…,"output":…,
// "state":…,"verified":…,"time":seconds,"size":bytes,"warning":…,"cause":…,"message":…}.
std::string SummaryJson(size_t ANumber, const TConvertJob& AJob, int64_t AOutputSize);

// The JSON progress line of job ANumber: {"event":"progress","index":N,"input":…,"percent":…,
// "time":seconds,"fps":…,"size":bytes}; percent is null when the duration is unknown, fps null
// without pictures.
std::string ProgressJson(size_t ANumber, const std::string& AInput, const TProgressInfo& AInfo);
