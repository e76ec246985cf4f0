// Library control shared by the components.
#include "core/FFBaseComponent.h"

bool TFFBaseComponent::LoadAVLib(const std::string& APath) {
  TFFmpegLoader& loader = TFFmpegLoader::Instance();
  // The folder is set on the shared loader, so it also applies to later loads by other components.
  loader.LibraryPath = APath;
  if (loader.Load(FLibraries))
    return true;
  FLastErrMsg = loader.LastErrMsg();
  return false;
}

bool TFFBaseComponent::AVLibLoaded() const {
  return TFFmpegLoader::Instance().Loaded(FLibraries);
}

void TFFBaseComponent::UnloadAVLib() {
  TFFmpegLoader::Instance().Unload(FLibraries);
}
