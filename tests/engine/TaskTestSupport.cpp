// Shared clips and task runners for the engine's task tests.
#include "TaskTestSupport.h"

#include <sys/stat.h>

#include "core/FFBaseComponent.h"
#include "core/FFLogger.h"
#include "core/MainThreadQueue.h"

TClips& TClips::Instance() {
  static TClips clips;
  return clips;
}

TClips::TClips() {
  TFFBaseComponent loader(kEngineLibraries);
  loader.LoadAVLib("");
  FPaths = fixtures::MakeStandardClips(FDir.Path());
}

bool RunTask(TCustomFFmpeg& ATask, std::string* AError) {
  // The conversion runs on this (the main) thread, which serves no queued calls meanwhile:
  // lines that codec threads log go out directly, so they have reached the handler when the
  // run returns.
  TFFLogger& logger = TFFLogger::Instance();
  const bool marshal = logger.TriggerEventInMainThread;
  logger.TriggerEventInMainThread = false;
  ATask.StartConvert(false, tpNormal);
  logger.TriggerEventInMainThread = marshal;
  if (AError)
    *AError = ATask.FatalMessage();
  return ATask.Finished();
}

bool RunTaskThreaded(TCustomFFmpeg& ATask, std::string* AError) {
  ATask.StartConvert(true, tpNormal);
  TMainThreadQueue::Instance().ServeUntil([&ATask] { return ATask.Terminated(); }, 5);
  ATask.Stop(true);
  if (AError)
    *AError = ATask.FatalMessage();
  return ATask.Finished();
}

bool FileExists(const std::string& APath) {
  struct stat st {};
  return stat(APath.c_str(), &st) == 0;
}

int64_t FileSize(const std::string& APath) {
  struct stat st {};
  return stat(APath.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}
