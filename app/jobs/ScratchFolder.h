// A private folder under the system's temporary folder, removed with everything in it when
// its owner goes.
#pragma once

#include <string>

class TScratchFolder {
 public:
  // Creates the folder ("velnor-" and six random characters); Path() is empty when that
  // failed, and File() then names paths that cannot be created.
  TScratchFolder();
  ~TScratchFolder();
  TScratchFolder(const TScratchFolder&) = delete;
  TScratchFolder& operator=(const TScratchFolder&) = delete;

  const std::string& Path() const { return FPath; }
  // The path of AName inside the folder.
  std::string File(const std::string& AName) const;

 private:
  std::string FPath;
};
