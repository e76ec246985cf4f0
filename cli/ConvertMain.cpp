// velnor-convert: converts media files from the command line with the conversion engine.
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "cli/ConvertOptions.h"
#include "cli/ConvertReport.h"
#include "cli/ProfileOptions.h"
#include "core/FFLogger.h"
#include "core/MainThreadQueue.h"
#include "core/ProgramFolder.h"
#include "core/Version.h"
#include "engine/FFEngine.h"
#include "engine/task/SpaceCheck.h"
#include "engine/task/TaskEnd.h"
#include "engine/transcode/PartFile.h"
#include "probe/AVProbe.h"

namespace fs = std::filesystem;

namespace {

// The signal that asked us to stop (SIGINT, SIGTERM, SIGHUP), 0 while none came. Written by the
// handler, polled by the main loop, which then stops the run as a user's stop does: every
// output is closed properly and takes its name.
volatile sig_atomic_t gStopSignal = 0;

void OnStopSignal(int ASignal) {
  gStopSignal = ASignal;
  // A second signal ends the program at once.
  signal(ASignal, SIG_DFL);
}

void InstallSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

// The progress lines of the running tasks: redrawn in place on a terminal, printed as plain
// lines otherwise. Main thread only.
class TProgressView {
 public:
  explicit TProgressView(bool ATerminal) : FTerminal(ATerminal) {}

  void Update(const std::vector<TConvertJob>& AJobs, size_t AJob) {
    if (!FTerminal) {
      std::printf("[%zu] %s  %s\n", AJob + 1, AJobs[AJob].Input.c_str(),
                  ProgressText(AJobs[AJob].Last).c_str());
      std::fflush(stdout);
      return;
    }
    Redraw(AJobs);
  }

  // A line that stays above the progress block.
  void Print(const std::vector<TConvertJob>& AJobs, const std::string& ALine) {
    if (FTerminal)
      Erase();
    std::printf("%s\n", ALine.c_str());
    if (FTerminal)
      Redraw(AJobs);
    std::fflush(stdout);
  }

  void Finish() {
    if (FTerminal)
      Erase();
    std::fflush(stdout);
  }

 private:
  void Erase() {
    for (int i = 0; i < FDrawn; ++i)
      std::fputs("\x1b[1A\r\x1b[2K", stdout);
    FDrawn = 0;
  }

  void Redraw(const std::vector<TConvertJob>& AJobs) {
    Erase();
    winsize size{};
    const int width =
        ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
    for (size_t i = 0; i < AJobs.size(); ++i) {
      if (AJobs[i].State != TJobState::jsRunning)
        continue;
      std::string line = "[" + std::to_string(i + 1) + "] " + ProgressText(AJobs[i].Last) + "  " +
                         fs::path(AJobs[i].Input).filename().string();
      // Lines must not wrap, or the block could not be erased again.
      if (static_cast<int>(line.size()) >= width)
        line.resize(static_cast<size_t>(width - 1));
      std::printf("%s\n", line.c_str());
      ++FDrawn;
    }
    std::fflush(stdout);
  }

  bool FTerminal;
  int FDrawn = 0;
};

// Everything the run's event handlers share with the main loop. Main thread only.
struct TRun {
  explicit TRun(const TConvertArgs& AArgs)
      : Json(AArgs.Json), View(!AArgs.Json && isatty(STDOUT_FILENO) != 0) {}

  // A line for the person at the terminal: above the progress block, or on standard error with
  // --json, where standard output holds only JSON lines.
  void Notice(const std::string& ALine) {
    if (Json)
      std::fprintf(stderr, "velnor-convert: %s\n", ALine.c_str());
    else
      View.Print(Jobs, ALine);
  }

  const bool Json;
  std::vector<TConvertJob> Jobs;
  std::map<int32_t, size_t> JobOfTask;
  TProgressView View;
  bool Ended = false;
};

bool MakeOutDir(const TConvertArgs& AArgs) {
  if (AArgs.OutDir.empty())
    return true;
  std::error_code ec;
  fs::create_directories(AArgs.OutDir, ec);
  if (ec)
    std::fprintf(stderr, "velnor-convert: cannot create %s: %s\n", AArgs.OutDir.c_str(),
                 ec.message().c_str());
  return !ec;
}

// What an earlier run that did not end cleanly left unfinished in the output folders goes.
void RemoveLeftovers(const std::vector<TPlannedOutput>& APlan, TRun& ARun) {
  std::set<std::string> folders;
  for (const TPlannedOutput& planned : APlan)
    if (planned.Error.empty() && !planned.Path.empty())
      folders.insert(fs::path(planned.Path).parent_path().string());
  for (const std::string& folder : folders)
    for (const std::string& removed : RemoveStalePartFiles(folder))
      ARun.Notice("removed " + removed + ", an unfinished output of an earlier run");
}

// Makes the task of one input, or says why the engine refused it.
void AddTask(TFFEngine& AEngine, const TConvertArgs& AArgs, const TProfileArgs& AProfile,
             TConvertJob& AJob) {
  const int32_t index = AEngine.AddTask(AJob.Input, JoinOptionLines(AArgs.InputOptions));
  if (index < 0) {
    AJob.Message = AEngine.LastErrMsg();
    AJob.End = InputRefusal(AJob.Input);
    AJob.HasCause = true;
    return;
  }
  const std::string options = JoinOptionLines(AArgs.OutputOptions);
  TOutputOptions record = OutputOptionsFromText(options);
  ApplyEdits(AArgs.Edits, record);
  AJob.Message =
      AProfile.Profile != 0
          ? SetProfileOutput(AEngine, index, AProfile, AJob.Input, AJob.Output, options,
                             AArgs.Edits)
          : (AEngine.SetOutputFile(index, AJob.Output, &record) ? "" : AEngine.LastErrMsg());
  if (!AJob.Message.empty()) {
    AEngine.RemoveTask(index);
    AJob.End = OutputRefusal(fs::path(AJob.Output).parent_path().string());
    AJob.HasCause = true;
    return;
  }
  AJob.TaskIndex = index;
  AJob.State = TJobState::jsWaiting;
}

// One task per input; a refused input keeps its message, which goes to standard error.
void AddTasks(TFFEngine& AEngine, const TConvertArgs& AArgs, const TProfileArgs& AProfile,
              TRun& ARun) {
  const std::vector<TPlannedOutput> plan =
      AProfile.Profile != 0 ? PlanProfileOutputs(AArgs, AProfile) : PlanOutputs(AArgs);
  RemoveLeftovers(plan, ARun);
  ARun.Jobs.resize(AArgs.Inputs.size());
  for (size_t i = 0; i < ARun.Jobs.size(); ++i) {
    TConvertJob& job = ARun.Jobs[i];
    job.Input = AArgs.Inputs[i];
    job.Output = plan[i].Path;
    job.State = TJobState::jsRefused;
    job.End.Cause = TEndCause::Other;
    job.Message = plan[i].Error;
    if (job.Message.empty())
      AddTask(AEngine, AArgs, AProfile, job);
    if (job.State == TJobState::jsRefused)
      std::fprintf(stderr, "velnor-convert: %s\n", JobFailureText(job).c_str());
    else
      ARun.JobOfTask[job.TaskIndex] = i;
  }
}

// Warns when the outputs of the waiting jobs are expected to take more than the free space of
// their folders' disks; the run goes on (a script decides for itself). Without a profile the
// tool knows no bit rates, and an input's size stands for its output's.
void WarnOfSpace(TFFEngine& AEngine, const TConvertArgs& AArgs, const TProfileArgs& AProfile,
                 const TRun& ARun) {
  const std::string options = JoinOptionLines(AArgs.OutputOptions);
  std::vector<TPlannedSize> sizes;
  for (const TConvertJob& job : ARun.Jobs) {
    if (job.State != TJobState::jsWaiting)
      continue;
    TOutputOptions record;
    std::string error;
    if (AProfile.Profile != 0)
      ProfileOutputOptions(AProfile, job.Input, options, record, error);
    TAVProbe* probe = AEngine.TaskAVProbe(job.TaskIndex, 0);
    sizes.push_back(
        {job.Output, ExpectedOutputBytes(record, probe ? probe->FileStreamInfo().Duration : 0,
                                         probe ? probe->FileSize() : -1)});
  }
  for (const TSpaceShortage& shortage : SpaceShortages(sizes))
    std::fprintf(stderr,
                 "velnor-convert: warning: %d output(s) in %s are expected to take %s, but only "
                 "%s is free there\n",
                 shortage.Outputs, shortage.Folder.c_str(), SpaceText(shortage.NeededBytes).c_str(),
                 SpaceText(shortage.FreeBytes).c_str());
}

void OnProgress(TRun& ARun, const TProgressInfo& AInfo) {
  auto it = ARun.JobOfTask.find(AInfo.TaskIndex);
  if (it == ARun.JobOfTask.end())
    return;
  TConvertJob& job = ARun.Jobs[it->second];
  if (job.State == TJobState::jsWaiting)
    job.State = TJobState::jsRunning;
  if (job.State != TJobState::jsRunning)
    return;
  job.Last = AInfo;
  if (ARun.Json) {
    std::printf("%s\n", ProgressJson(it->second + 1, job.Input, AInfo).c_str());
    std::fflush(stdout);
  } else {
    ARun.View.Update(ARun.Jobs, it->second);
  }
}

void OnTerminate(TRun& ARun, const TTerminateInfo& AInfo) {
  if (AInfo.TaskIndex < 0) {
    ARun.Ended = true;
    return;
  }
  auto it = ARun.JobOfTask.find(AInfo.TaskIndex);
  if (it == ARun.JobOfTask.end())
    return;
  TConvertJob& job = ARun.Jobs[it->second];
  job.End = TaskEndOf(AInfo);
  if (AInfo.Exception) {
    job.State = TJobState::jsFailed;
    job.HasCause = true;
    job.Message = AInfo.ExceptionMsg;
    std::fprintf(stderr, "velnor-convert: %s\n", JobFailureText(job).c_str());
  } else {
    job.State = AInfo.Finished                         ? TJobState::jsFinished
                : AInfo.Cause == TEndCause::NotStarted ? TJobState::jsNotStarted
                                                       : TJobState::jsStopped;
  }
  job.Verified = AInfo.Verified;
  job.Warning = AInfo.WarningMsg;
  if (ARun.Json)
    return;
  ARun.View.Print(ARun.Jobs, "[" + std::to_string(it->second + 1) + "] " + EndWord(job.State) +
                                 "  " + job.Input);
}

// Runs the tasks until the engine's last end report; a stop signal stops them as a user's stop
// does: every output is closed properly and takes its name.
void RunTasks(TFFEngine& AEngine, const TConvertArgs& AArgs, TRun& ARun) {
  AEngine.SetOnProgress([&ARun](void*, PProgressInfo AInfo) { OnProgress(ARun, *AInfo); });
  // Termination events come on threads of the engine; their handling moves to this thread.
  AEngine.SetOnTerminate([&ARun](void*, const TTerminateInfo& AInfo) {
    TMainThreadQueue::Instance().Synchronize([&ARun, &AInfo] { OnTerminate(ARun, AInfo); });
  });
  if (AEngine.TasksCount() == 0)
    return;
  AEngine.Start(AArgs.Jobs);
  bool stopping = false;
  while (!ARun.Ended) {
    TMainThreadQueue::Instance().CheckSynchronize(50);
    if (gStopSignal != 0 && !stopping) {
      stopping = true;
      ARun.Notice("stopping...");
      AEngine.Stop(true);
    }
  }
}

// The summary, one line per input in command-line order; true when every job finished. The
// size is the output file's own.
bool PrintSummary(const TRun& ARun) {
  bool allFinished = true;
  for (size_t i = 0; i < ARun.Jobs.size(); ++i) {
    const TConvertJob& job = ARun.Jobs[i];
    std::error_code ec;
    const auto size = job.Output.empty() ? 0 : fs::file_size(job.Output, ec);
    const int64_t bytes = ec ? 0 : static_cast<int64_t>(size);
    const std::string line =
        ARun.Json ? SummaryJson(i + 1, job, bytes) : SummaryLine(i + 1, job, bytes);
    std::printf("%s\n", line.c_str());
    allFinished = allFinished && job.State == TJobState::jsFinished;
  }
  std::fflush(stdout);
  return allFinished;
}

// The edits checked against every input before anything is written: false (a usage error)
// with the message printed when one does not fit an input.
bool CheckInputsForEdits(const TConvertArgs& AArgs) {
  if (!AArgs.Edits.NeedsInput())
    return true;
  TFFLogger::Instance().SetLogLevel(llQuiet);
  TAVProbe probe;
  if (!probe.LoadAVLib(ProgramFolder() + "LibAV"))
    return true;  // the engine's own loading says what is wrong
  for (const std::string& input : AArgs.Inputs) {
    // An input that cannot be read is the engine's to refuse, with the reason.
    if (!probe.LoadFile(input))
      continue;
    std::string error;
    const bool fits =
        CheckEditsForInput(AArgs.Edits, input, probe.FileStreamInfo().Duration, error);
    probe.CloseFile();
    if (!fits) {
      std::fprintf(stderr, "velnor-convert: %s\nTry 'velnor-convert --help'.\n", error.c_str());
      return false;
    }
  }
  return true;
}

int Run(const TConvertArgs& AArgs, const TProfileArgs& AProfile) {
  if (!CheckInputsForEdits(AArgs))
    return 2;
  if (!MakeOutDir(AArgs))
    return 1;
  InstallSignalHandlers();
  // Declared before the engine: its handlers use it until it is destroyed.
  TRun run(AArgs);
  TFFLogger::Instance().SetLogLevel(llQuiet);
  TFFEngine engine;
  if (!engine.LoadAVLib(ProgramFolder() + "LibAV")) {
    std::fprintf(stderr, "velnor-convert: %s\n", engine.LastErrMsg().c_str());
    return 1;
  }
  engine.ThreadPriority = AArgs.Priority;
  // JSON progress lines come every half second at most, as on a terminal.
  engine.SetProgressInterval(run.Json || isatty(STDOUT_FILENO) != 0 ? 500 : 1000);
  AddTasks(engine, AArgs, AProfile, run);
  WarnOfSpace(engine, AArgs, AProfile, run);
  RunTasks(engine, AArgs, run);
  run.View.Finish();
  const bool allFinished = PrintSummary(run);
  if (gStopSignal != 0)
    return 128 + gStopSignal;
  return allFinished ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  TConvertArgs parsed;
  TProfileArgs profile;
  std::string error;
  if (!ExtractProfileArgs(args, profile, error) ||
      (!profile.Listing() && !ParseConvertArgs(args, parsed, error))) {
    std::fprintf(stderr, "velnor-convert: %s\nTry 'velnor-convert --help'.\n", error.c_str());
    return 2;
  }
  if (profile.Listing()) {
    PrintProfileListings(profile, std::cout);
    return 0;
  }
  if (parsed.Version) {
    std::printf("%s\n", VersionLine("velnor-convert").c_str());
    return 0;
  }
  if (parsed.Help) {
    std::fputs(ConvertUsage().c_str(), stdout);
    std::fputs(("\n" + ProfileUsage()).c_str(), stdout);
    return 0;
  }
  return Run(parsed, profile);
}
