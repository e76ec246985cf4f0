// Checks the files being added on worker threads: each is opened by an engine task of the
// worker's own, which describes it and vets the output settings of the job, and the task goes
// again at once. The results are handed out in the order of the files.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/jobs/Job.h"
#include "engine/options/OptionRecords.h"

// What checking one file found.
struct TCheckedInput {
  enum class TOutcome {
    Accepted,    // the engine opened the file and took the output settings
    Unreadable,  // not a media file the probe reads: skipped
    Damaged,     // its content is a media container's, but it cannot be read: skipped, named
    OpenFailed,  // the probe reads it but the engine cannot open it: adding stops
    Refused,     // the engine refused the output settings: adding stops
    Vanished,    // the file no longer exists: adding stops
  };
  TOutcome Outcome = TOutcome::Vanished;
  TJobInput Input;       // path, probed duration and size
  std::string InfoText;  // the probe's description of the file (Accepted)
  std::string Error;     // why it was not accepted
};

// Owned and driven by one thread (the main thread); the workers are its own. The media
// libraries must be loaded.
class TInputChecker {
 public:
  // Checks APaths against ARecord (the record of the jobs' profile) with at most AThreads
  // workers (at least 1). The engine vets each output on a name with AExtension in
  // AScratchFolder, where nothing else is written; no file is left there.
  TInputChecker(std::vector<std::string> APaths, const TOutputOptions& ARecord,
                std::string AScratchFolder, std::string AExtension, int AThreads);
  // Stops the workers after the file each is checking, and waits for them; on the main thread
  // it serves the main-thread call queue meanwhile (a worker's engine may log through it).
  ~TInputChecker();
  TInputChecker(const TInputChecker&) = delete;
  TInputChecker& operator=(const TInputChecker&) = delete;

  size_t Count() const { return FPaths.size(); }
  // The result of the next file in order, waiting at most ATimeoutMs for it; nothing when it is
  // not ready yet or every result has been taken.
  std::optional<TCheckedInput> Next(int ATimeoutMs);

 private:
  void Work(int AWorker);
  TCheckedInput Check(const std::string& APath, class TFFEngine& AEngine,
                      const std::string& AVettingPath) const;

  const std::vector<std::string> FPaths;
  const TOutputOptions FRecord;
  const std::string FScratchFolder;
  const std::string FExtension;

  std::mutex FLock;
  std::condition_variable FChanged;  // a result is ready, one was taken, or the end came
  std::vector<std::optional<TCheckedInput>> FResults;
  size_t FNext = 0;   // the next file a worker takes
  size_t FTaken = 0;  // the next result handed out
  int FRunning = 0;   // workers still running
  bool FStopping = false;
  std::vector<std::thread> FWorkers;
};
