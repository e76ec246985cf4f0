// Test helper: the standard clips made once for the engine's task tests, and running a task.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "MediaFixtures.h"
#include "engine/task/FFmpegTask.h"

// The standard clips, made once per test binary in a folder of their own.
class TClips {
 public:
  static TClips& Instance();
  const std::string& Path(const std::string& AName) const { return FPaths.at(AName); }
  const std::string& Dir() const { return FDir.Path(); }

 private:
  TClips();
  fixtures::TFixtureDir FDir;
  std::map<std::string, std::string> FPaths;
};

// Runs ATask on the calling thread (no worker) and returns whether it finished; the fatal
// message, when any, lands in AError.
bool RunTask(TCustomFFmpeg& ATask, std::string* AError = nullptr);

// Runs ATask on a worker thread, serving the main-thread queue until it ends.
bool RunTaskThreaded(TCustomFFmpeg& ATask, std::string* AError = nullptr);

bool FileExists(const std::string& APath);
int64_t FileSize(const std::string& APath);
