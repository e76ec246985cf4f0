// The scratch folder and the removal of those whose owner has gone.
#include "app/jobs/ScratchFolder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

constexpr const char* kPrefix = "velnor-";
constexpr const char* kLockName = "owner.lock";

std::filesystem::path ParentFolder(const std::string& AParent) {
  if (!AParent.empty())
    return AParent;
  std::error_code error;
  std::filesystem::path temp = std::filesystem::temp_directory_path(error);
  return error ? std::filesystem::path("/tmp") : temp;
}

// "velnor-" and the six letters or digits mkdtemp puts in place of "XXXXXX".
bool IsScratchName(const std::string& AName) {
  const std::string prefix = kPrefix;
  if (AName.size() != prefix.size() + 6 || AName.compare(0, prefix.size(), prefix) != 0)
    return false;
  for (size_t i = prefix.size(); i < AName.size(); ++i) {
    if (!std::isalnum(static_cast<unsigned char>(AName[i])))
      return false;
  }
  return true;
}

}  // namespace

TScratchFolder::TScratchFolder(const std::string& AParent) {
  const std::string pattern = (ParentFolder(AParent) / "velnor-XXXXXX").string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr)
    return;
  const std::string folder = name.data();
  // The lock is taken on a file of another name and then renamed into place, so that a folder
  // never shows an "owner.lock" that is not locked yet (another start would take it as
  // orphaned).
  const std::string taking = folder + "/owner.taking";
  const int fd = ::open(taking.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
      ::rename(taking.c_str(), (folder + "/" + kLockName).c_str()) != 0) {
    if (fd >= 0)
      ::close(fd);
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    return;
  }
  // The owner's process id, for whoever looks inside; the lock is what counts.
  const std::string pid = std::to_string(::getpid()) + "\n";
  [[maybe_unused]] const ssize_t written = ::write(fd, pid.data(), pid.size());
  FLock = fd;
  FPath = folder;
}

TScratchFolder::~TScratchFolder() {
  if (!FPath.empty()) {
    std::error_code error;
    std::filesystem::remove_all(FPath, error);
  }
  if (FLock >= 0)
    ::close(FLock);
}

std::string TScratchFolder::File(const std::string& AName) const {
  return (FPath.empty() ? std::string("/nonexistent") : FPath) + "/" + AName;
}

int RemoveOrphanedScratchFolders(const std::string& AParent) {
  std::error_code error;
  std::filesystem::directory_iterator it(ParentFolder(AParent), error);
  if (error)
    return 0;
  int removed = 0;
  for (const std::filesystem::directory_entry& entry : it) {
    const std::filesystem::path folder = entry.path();
    if (!IsScratchName(folder.filename().string()))
      continue;
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
      continue;
    const std::string lockPath = (folder / kLockName).string();
    const int fd = ::open(lockPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
      continue;
    struct stat lockInfo {};
    // The owner's lock is held by a running process: its folder stays. The lock is kept while
    // the folder goes, so that nothing else judges it meanwhile.
    if (::fstat(fd, &lockInfo) == 0 && S_ISREG(lockInfo.st_mode) &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      std::error_code removeError;
      std::filesystem::remove_all(folder, removeError);
      if (!removeError)
        ++removed;
    }
    ::close(fd);
  }
  return removed;
}
