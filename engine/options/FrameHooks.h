// Frame-hook plug-ins named by "vhook" option values: loading the library, configuring the
// plug-in and running it on the task's pictures.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/options/FrameHookApi.h"
#include "engine/options/TaskSettings.h"

// One configured plug-in of a task. Process may run on the task's worker thread; the
// destructor calls the plug-in's "Release" with its context.
class TFrameHook : public TFrameHookPlugin {
 public:
  TFrameHook(std::string ALibrary, void* AContext, VelnorHookProcess AProcess,
             VelnorHookRelease ARelease);
  ~TFrameHook() override;
  TFrameHook(const TFrameHook&) = delete;
  TFrameHook& operator=(const TFrameHook&) = delete;

  void Process(uint8_t* AData[4], int ALinesize[4], AVPixelFormat APixFmt, int AWidth, int AHeight,
               int64_t APts) override;
  const std::string& Library() const { return FLibrary; }

 private:
  std::string FLibrary;
  void* FContext;
  VelnorHookProcess FProcess;
  VelnorHookRelease FRelease;
};

// The words of a "vhook" value: split at "|" when it contains one, else at blanks and tabs;
// empty words are dropped and at most 254 words are kept.
std::vector<std::string> SplitFrameHookWords(const std::string& AValue);

// Loads the plug-in the first word names (a path, or a name looked for in the program's
// folder first and then where the system looks), finds its entry points and configures it
// with the word list. Libraries stay loaded for the life of the process and are loaded once
// per name. On failure the reason goes to the library's log at error level ("Failed to find
// Process entrypoint in %s", "Failed to find Configure entrypoint in %s", "Failed to
// Configure %s", or the system's text for a library that does not load) and the result is
// null. Thread-safe.
std::shared_ptr<TFrameHookPlugin> LoadFrameHook(const std::string& AValue);
