// Part files of unfinished outputs: naming, the writer's lock, the final rename and the
// removal of those an earlier run left behind.
#include "engine/transcode/PartFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "core/FFLogger.h"

namespace {

constexpr const char kPartSuffix[] = ".velnor-part";

// When this process started, as the system clock tells it; set before main runs.
const std::chrono::system_clock::time_point kProcessStart = std::chrono::system_clock::now();

// Converts the file's modification time (seconds plus nanoseconds) to a system_clock time point so
// it can be compared with kProcessStart. A file written after this process began counts as live
// and is kept, even when it is not locked.
bool WrittenBeforeProcessStart(const struct stat& AStat) {
  const auto written = std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(AStat.st_mtim.tv_sec) +
          std::chrono::nanoseconds(AStat.st_mtim.tv_nsec)));
  return written < kProcessStart;
}

}  // namespace

std::string PartFileName(const std::string& AFinalName) {
  const size_t slash = AFinalName.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  // The dot goes before the file name, not before the folder. For "out/clip.mp4", slash is 3 and
  // nameStart is 4, giving "out/" + "." + "clip.mp4" + suffix. Without a slash, nameStart is 0 and
  // the whole name follows the dot.
  return AFinalName.substr(0, nameStart) + "." + AFinalName.substr(nameStart) + kPartSuffix;
}

bool IsPartFileName(const std::string& AName) {
  const size_t suffix = sizeof(kPartSuffix) - 1;
  // Size must exceed suffix + 1, so at least one character sits between the leading dot and the
  // suffix. Any name containing a folder part is rejected.
  return AName.size() > suffix + 1 && AName[0] == '.' && AName.find('/') == std::string::npos &&
         AName.compare(AName.size() - suffix, suffix, kPartSuffix) == 0;
}

TPartFile::~TPartFile() {
  Release();
}

void TPartFile::Release() {
  if (FLock >= 0)
    close(FLock);
  FLock = -1;
}

int TPartFile::Create(const std::string& AFinalName) {
  Release();
  FFinal = AFinalName;
  FPart = PartFileName(AFinalName);
  FLock = open(FPart.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (FLock < 0)
    return errno;
  if (flock(FLock, LOCK_EX | LOCK_NB) != 0) {
    // A non-blocking flock fails with EWOULDBLOCK when another descriptor holds the lock; that
    // case is reported as EBUSY. The descriptor is closed, so Active() stays false.
    const int error = errno == EWOULDBLOCK ? EBUSY : errno;
    Release();
    return error;
  }
  return 0;
}

int TPartFile::Commit() {
  if (FLock < 0)
    return EBADF;
  // fsync runs before rename, so the final name only ever appears on data already on disk. After
  // any failure the part file is unlinked and the lock released.
  int error = fsync(FLock) == 0 ? 0 : errno;
  if (error == 0 && std::rename(FPart.c_str(), FFinal.c_str()) != 0)
    error = errno;
  if (error != 0)
    unlink(FPart.c_str());
  Release();
  return error;
}

void TPartFile::Discard() {
  if (FLock < 0)
    return;
  unlink(FPart.c_str());
  Release();
}

std::vector<std::string> RemoveStalePartFiles(const std::string& AFolder) {
  std::vector<std::string> removed;
  std::error_code ec;
  // An empty folder means the current one. The error_code overloads end the loop quietly when the
  // folder cannot be read or an increment fails, keeping what was removed so far.
  std::filesystem::directory_iterator it(AFolder.empty() ? "." : AFolder, ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (!IsPartFileName(it->path().filename().string()))
      continue;
    const std::string path = it->path().string();
    // O_NONBLOCK keeps open from hanging on a FIFO that has a part name; the S_ISREG check below
    // then skips it.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
      continue;
    struct stat st {};
    // A part file that a running program writes is locked, or younger than this process.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && WrittenBeforeProcessStart(st) &&
        flock(fd, LOCK_EX | LOCK_NB) == 0 && unlink(path.c_str()) == 0) {
      removed.push_back(path);
      TFFLogger::Instance().LogFmt(
          nullptr, llInfo, "Removed the unfinished output %s left by an earlier run", path.c_str());
    }
    close(fd);
  }
  return removed;
}
