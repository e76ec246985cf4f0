// Base of the engine, probe and player components: the library set each needs and the last
// error text.
#pragma once

#include <string>

#include "core/FFmpegLoader.h"

class TFFBaseComponent {
 public:
  explicit TFFBaseComponent(TLibraries ALibraries) : FLibraries(ALibraries) {}
  virtual ~TFFBaseComponent() = default;

  // Records APath as the loader's library folder and loads this component's set; on failure
  // copies the loader's reason into LastErrMsg.
  bool LoadAVLib(const std::string& APath);
  bool AVLibLoaded() const;
  void UnloadAVLib();

  const std::string& LastErrMsg() const { return FLastErrMsg; }

 protected:
  TLibraries FLibraries;
  std::string FLastErrMsg;
};
