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
#include "cli/ProfileOptions.h"
#include "core/FFLogger.h"
#include "core/MainThreadQueue.h"
#include "core/ProgramFolder.h"
#include "engine/FFEngine.h"
#include "engine/transcode/PartFile.h"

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

enum class TJobState { jsRefused, jsWaiting, jsRunning, jsFinished, jsFailed, jsStopped };

// One input of the command line.
struct TJob {
  std::string Input;
  std::string Output;
  int32_t TaskIndex = -1;
  TJobState State = TJobState::jsWaiting;
  std::string Message;
  TProgressInfo Last;
  bool Verified = false;  // the engine read the finished output back and found it whole
  std::string Warning;    // what the engine says of a finished job (an input ending early)
};

// The progress lines of the running tasks: redrawn in place on a terminal, printed as plain
// lines otherwise. Main thread only.
class TProgressView {
 public:
  explicit TProgressView(bool ATerminal) : FTerminal(ATerminal) {}

  void Update(const std::vector<TJob>& AJobs, size_t AJob) {
    if (!FTerminal) {
      std::printf("[%zu] %s  %s\n", AJob + 1, AJobs[AJob].Input.c_str(),
                  ProgressText(AJobs[AJob].Last).c_str());
      std::fflush(stdout);
      return;
    }
    Redraw(AJobs);
  }

  // A line that stays above the progress block.
  void Print(const std::vector<TJob>& AJobs, const std::string& ALine) {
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

  void Redraw(const std::vector<TJob>& AJobs) {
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

int Run(const TConvertArgs& AArgs, const TProfileArgs& AProfile) {
  if (!AArgs.OutDir.empty()) {
    std::error_code ec;
    fs::create_directories(AArgs.OutDir, ec);
    if (ec) {
      std::fprintf(stderr, "velnor-convert: cannot create %s: %s\n", AArgs.OutDir.c_str(),
                   ec.message().c_str());
      return 1;
    }
  }

  InstallSignalHandlers();
  const bool terminal = isatty(STDOUT_FILENO) != 0;
  // Declared before the engine: its handlers use them until it is destroyed.
  std::vector<TJob> jobs(AArgs.Inputs.size());
  std::map<int32_t, size_t> jobOfTask;
  TProgressView view(terminal);
  bool runEnded = false;

  TFFLogger::Instance().SetLogLevel(llQuiet);
  TFFEngine engine;
  if (!engine.LoadAVLib(ProgramFolder() + "LibAV")) {
    std::fprintf(stderr, "velnor-convert: %s\n", engine.LastErrMsg().c_str());
    return 1;
  }
  engine.ThreadPriority = AArgs.Priority;
  engine.SetProgressInterval(terminal ? 500 : 1000);

  // One task per input; refused inputs keep their message.
  const std::vector<TPlannedOutput> plan =
      AProfile.Profile != 0 ? PlanProfileOutputs(AArgs, AProfile) : PlanOutputs(AArgs);
  // What an earlier run that did not end cleanly left unfinished in the output folders goes.
  std::set<std::string> folders;
  for (const TPlannedOutput& planned : plan)
    if (planned.Error.empty() && !planned.Path.empty())
      folders.insert(fs::path(planned.Path).parent_path().string());
  for (const std::string& folder : folders)
    for (const std::string& removed : RemoveStalePartFiles(folder))
      std::printf("removed %s, an unfinished output of an earlier run\n", removed.c_str());
  const std::string inputText = JoinOptionLines(AArgs.InputOptions);
  const std::string outputText = JoinOptionLines(AArgs.OutputOptions);
  for (size_t i = 0; i < jobs.size(); ++i) {
    TJob& job = jobs[i];
    job.Input = AArgs.Inputs[i];
    job.Output = plan[i].Path;
    job.State = TJobState::jsRefused;
    if (!plan[i].Error.empty()) {
      job.Message = plan[i].Error;
      continue;
    }
    const int32_t index = engine.AddTask(job.Input, inputText);
    if (index < 0) {
      job.Message = engine.LastErrMsg();
      continue;
    }
    job.Message =
        AProfile.Profile != 0
            ? SetProfileOutput(engine, index, AProfile, job.Input, job.Output, outputText)
            : (engine.SetOutputFile(index, job.Output, outputText) ? "" : engine.LastErrMsg());
    if (!job.Message.empty()) {
      engine.RemoveTask(index);
      continue;
    }
    job.TaskIndex = index;
    job.State = TJobState::jsWaiting;
    jobOfTask[index] = i;
  }
  for (const TJob& job : jobs) {
    if (job.State == TJobState::jsRefused) {
      std::fprintf(stderr, "velnor-convert: %s\n", JobMessageText(job.Input, job.Message).c_str());
    }
  }

  engine.SetOnProgress([&](void*, PProgressInfo AInfo) {
    auto it = jobOfTask.find(AInfo->TaskIndex);
    if (it == jobOfTask.end())
      return;
    TJob& job = jobs[it->second];
    if (job.State == TJobState::jsWaiting)
      job.State = TJobState::jsRunning;
    if (job.State != TJobState::jsRunning)
      return;
    job.Last = *AInfo;
    view.Update(jobs, it->second);
  });
  // Termination events come on threads of the engine; their handling moves to this thread.
  engine.SetOnTerminate([&](void*, const TTerminateInfo& AInfo) {
    const TTerminateInfo info = AInfo;
    TMainThreadQueue::Instance().Synchronize([&] {
      if (info.TaskIndex < 0) {
        runEnded = true;
        return;
      }
      auto it = jobOfTask.find(info.TaskIndex);
      if (it == jobOfTask.end())
        return;
      TJob& job = jobs[it->second];
      if (info.Exception) {
        job.State = TJobState::jsFailed;
        job.Message = info.ExceptionMsg;
        std::fprintf(stderr, "velnor-convert: %s\n",
                     JobMessageText(job.Input, job.Message).c_str());
      } else {
        job.State = info.Finished ? TJobState::jsFinished : TJobState::jsStopped;
      }
      job.Verified = info.Verified;
      job.Warning = info.WarningMsg;
      const char* word = job.State == TJobState::jsFinished  ? "done"
                         : job.State == TJobState::jsStopped ? "stopped"
                                                             : "failed";
      view.Print(jobs, "[" + std::to_string(it->second + 1) + "] " + word + "  " + job.Input);
    });
  });

  if (engine.TasksCount() > 0) {
    engine.Start(AArgs.Jobs);
    bool stopping = false;
    while (!runEnded) {
      TMainThreadQueue::Instance().CheckSynchronize(50);
      if (gStopSignal != 0 && !stopping) {
        stopping = true;
        view.Print(jobs, "stopping...");
        engine.Stop(true);
      }
    }
  }
  view.Finish();

  // Summary, one line per input in command-line order. The size is the output file's own.
  bool failed = false;
  for (size_t i = 0; i < jobs.size(); ++i) {
    const TJob& job = jobs[i];
    std::error_code ec;
    const auto size = job.Output.empty() ? 0 : fs::file_size(job.Output, ec);
    const std::string figures = TimeText(job.Last.CurrentDuration) + "  " +
                                ProgressSizeText(ec ? 0 : static_cast<int64_t>(size));
    switch (job.State) {
      case TJobState::jsFinished:
        std::printf("[%zu] finished  %s -> %s  %s%s%s\n", i + 1, job.Input.c_str(),
                    job.Output.c_str(), figures.c_str(), job.Verified ? "  verified" : "",
                    job.Warning.empty() ? "" : ("  warning: " + job.Warning).c_str());
        break;
      case TJobState::jsStopped:
      case TJobState::jsWaiting:
      case TJobState::jsRunning:
        std::printf("[%zu] stopped   %s -> %s  %s\n", i + 1, job.Input.c_str(), job.Output.c_str(),
                    figures.c_str());
        failed = true;
        break;
      case TJobState::jsFailed:
      case TJobState::jsRefused:
        std::printf("[%zu] failed    %s\n", i + 1, JobMessageText(job.Input, job.Message).c_str());
        failed = true;
        break;
    }
  }
  std::fflush(stdout);
  if (gStopSignal != 0)
    return 128 + gStopSignal;
  return failed ? 1 : 0;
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
  if (parsed.Help) {
    std::fputs(ConvertUsage().c_str(), stdout);
    std::fputs(("\n" + ProfileUsage()).c_str(), stdout);
    return 0;
  }
  return Run(parsed, profile);
}
