// A private folder under the system's temporary folder, removed with everything in it when
// its owner goes.
//
// The owner is recorded by a lock: the folder holds "owner.lock", on which the owning process
// keeps an exclusive flock for as long as it lives. The kernel drops the lock when the process
// ends in any way (a kill included), so a folder whose lock can be taken has no owner any more;
// a process id written down instead could be reused by an unrelated process.
#pragma once

#include <string>

class TScratchFolder {
 public:
  // Creates the folder ("velnor-" and six random characters) in the temporary folder, or in
  // AParent when given, and takes its lock; Path() is empty when that failed, and File() then
  // names paths that cannot be created.
  explicit TScratchFolder(const std::string& AParent = {});
  ~TScratchFolder();
  TScratchFolder(const TScratchFolder&) = delete;
  TScratchFolder& operator=(const TScratchFolder&) = delete;

  const std::string& Path() const { return FPath; }
  // The path of AName inside the folder.
  std::string File(const std::string& AName) const;

 private:
  std::string FPath;
  int FLock = -1;  // the open "owner.lock", flocked
};

// Removes the scratch folders in the temporary folder (or AParent) whose owner no longer runs:
// only directories (not links) named "velnor-" and six letters or digits, owned by this user,
// that hold an "owner.lock" whose lock can be taken. A folder without that file is never
// removed (another program's, or one being created). Returns the folders removed.
int RemoveOrphanedScratchFolders(const std::string& AParent = {});
