// setup_bench: the main-thread time a front end spends per job when it builds the run's tasks
// (AddTask with the input, SetOutputFile with a profile's record), as the window's Start and
// velnor-convert do before the tasks convert on their workers.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/FFLogger.h"
#include "core/ProgramFolder.h"
#include "engine/FFEngine.h"
#include "profiles/ProfileJob.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "Usage: setup_bench INPUT [JOBS [PROFILE]]\n");
    return 2;
  }
  const std::string input = argv[1];
  // By default there are 20 jobs with profile 102, and every job uses the same INPUT.
  const int jobs = argc > 2 ? std::atoi(argv[2]) : 20;
  const int profile = argc > 3 ? std::atoi(argv[3]) : 102;
  TOutputOptions record;
  std::string error;
  // When the job count is bad the profile is not looked up, so the error stays empty and the
  // message names the count instead.
  if (jobs < 1 || !ProfileOutputRecord(profile, "", record, error)) {
    std::fprintf(stderr, "setup_bench: %s\n", error.empty() ? "bad job count" : error.c_str());
    return 2;
  }
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "velnor-setup";
  std::filesystem::create_directories(folder);
  TFFLogger::Instance().SetLogLevel(llError);
  TFFEngine engine;
  if (!engine.LoadAVLib(ProgramFolder() + "LibAV")) {
    std::fprintf(stderr, "setup_bench: %s\n", engine.LastErrMsg().c_str());
    return 1;
  }
  using TClock = std::chrono::steady_clock;
  std::vector<double> added;
  std::vector<double> output;
  // Each job is timed in two parts: from before AddTask to after it, and from there to after
  // SetOutputFile.
  for (int i = 0; i < jobs; ++i) {
    const TClock::time_point start = TClock::now();
    const int32_t index = engine.AddTask(input, nullptr);
    const TClock::time_point mid = TClock::now();
    // Every job is given its own copy of the profile's record, so each starts from the same
    // record.
    TOutputOptions copy = record;
    const std::string name = (folder / ("out" + std::to_string(i) + ".mp4")).string();
    if (index < 0 || !engine.SetOutputFile(index, name, &copy)) {
      std::fprintf(stderr, "setup_bench: %s\n", engine.LastErrMsg().c_str());
      return 1;
    }
    const TClock::time_point end = TClock::now();
    added.push_back(std::chrono::duration<double, std::milli>(mid - start).count());
    output.push_back(std::chrono::duration<double, std::milli>(end - mid).count());
  }
  // The times come by value, so sorting them leaves added and output in job order, which the
  // per-job totals below need to pair the two parts of each job.
  const auto report = [](const char* AName, std::vector<double> ATimes) {
    std::sort(ATimes.begin(), ATimes.end());
    double sum = 0;
    for (const double t : ATimes)
      sum += t;
    // The median is the element at half the count, the upper of the middle two for an even count:
    // with 20 jobs, the eleventh smallest. The vector is never empty, as the job count is at least
    // one.
    std::printf("%-14s mean %7.2f ms  median %7.2f ms  min %7.2f ms  max %7.2f ms\n", AName,
                sum / static_cast<double>(ATimes.size()), ATimes[ATimes.size() / 2], ATimes.front(),
                ATimes.back());
  };
  std::printf("%d jobs of %s, profile %d\n", jobs, input.c_str(), profile);
  report("AddTask", added);
  report("SetOutputFile", output);
  std::vector<double> total;
  for (size_t i = 0; i < added.size(); ++i)
    total.push_back(added[i] + output[i]);
  report("per job", total);
  // The tasks are cleared before their output folder is removed.
  engine.ClearTasks();
  std::filesystem::remove_all(folder);
  return 0;
}
