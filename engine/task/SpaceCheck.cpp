// The space check of a run's outputs.
#include "engine/task/SpaceCheck.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

// Container overhead on top of the streams' bytes (headers, index, packet framing).
constexpr double kContainerShare = 1.03;

}  // namespace

int64_t ExpectedOutputBytes(const TOutputOptions& ARecord, int64_t ADurationUs,
                            int64_t AInputBytes) {
  const bool video = !ARecord.DisableVideo;
  const bool audio = !ARecord.DisableAudio;
  const bool videoRated = video && ARecord.VideoBitrate > 0;
  const bool audioRated = audio && ARecord.AudioBitrate > 0;
  const int64_t input = AInputBytes > 0 ? AInputBytes : 0;
  // A stream without a rate of its own: the input's size stands for it.
  if ((video && !videoRated) || (audio && !audioRated) || ADurationUs <= 0)
    return input;
  const double bitsPerSecond = (videoRated ? ARecord.VideoBitrate : 0) +
                               (audioRated ? static_cast<double>(ARecord.AudioBitrate) : 0.0);
  const double seconds = static_cast<double>(ADurationUs) / 1e6;
  // Example: video 2,000,000 plus audio 128,000 bits per second for 60 s gives 2,128,000 / 8 × 60
  // = 15,960,000 bytes, times 1.03 = 16,438,800.
  return static_cast<int64_t>(bitsPerSecond / 8.0 * seconds * kContainerShare);
}

std::optional<TFileSystemSpace> FolderSpace(const std::string& AFolder) {
  // An empty folder, which is what a bare output file name yields, means the current directory.
  std::filesystem::path folder =
      AFolder.empty() ? std::filesystem::path(".") : std::filesystem::path(AFolder);
  // A folder the run will create: its nearest existing parent's file system.
  std::error_code error;
  // With an error_code, exists returns false on failure instead of throwing, so an unreadable path
  // also climbs. The loop stops at the root, whose parent is itself.
  while (!std::filesystem::exists(folder, error) && folder.has_parent_path() &&
         folder.parent_path() != folder)
    folder = folder.parent_path();
  struct statvfs space {};
  struct stat info {};
  // Both calls are needed: statvfs gives the free space, and stat gives st_dev, which identifies
  // the file system.
  if (::statvfs(folder.c_str(), &space) != 0 || ::stat(folder.c_str(), &info) != 0)
    return std::nullopt;
  // f_bavail counts blocks free to unprivileged users, in units of f_frsize.
  return TFileSystemSpace{
      static_cast<uint64_t>(info.st_dev),
      static_cast<int64_t>(space.f_bavail) * static_cast<int64_t>(space.f_frsize)};
}

std::vector<TSpaceShortage> SpaceShortages(
    const std::vector<TPlannedSize>& AOutputs,
    const std::function<std::optional<TFileSystemSpace>(const std::string&)>& ASpace) {
  std::vector<TSpaceShortage> needs;
  std::vector<uint64_t> devices;
  for (const TPlannedSize& output : AOutputs) {
    const std::string folder = std::filesystem::path(output.OutputPath).parent_path().string();
    const std::optional<TFileSystemSpace> space = ASpace(folder);
    if (!space)
      continue;
    // devices and needs are kept parallel, so index `at` addresses the same file system in both.
    size_t at = 0;
    while (at < devices.size() && devices[at] != space->Device)
      ++at;
    if (at == devices.size()) {
      devices.push_back(space->Device);
      // The entry takes its folder name and free bytes from the first output seen on that device.
      needs.push_back({folder, 0, space->FreeBytes, 0});
    }
    needs[at].NeededBytes += output.Bytes > 0 ? output.Bytes : 0;
    ++needs[at].Outputs;
  }
  // A file system whose need exactly equals its free space counts as fitting and is dropped.
  std::erase_if(needs,
                [](const TSpaceShortage& ANeed) { return ANeed.NeededBytes <= ANeed.FreeBytes; });
  return needs;
}

std::string SpaceText(int64_t ABytes) {
  const double bytes = static_cast<double>(ABytes < 0 ? 0 : ABytes);
  char text[32];
  // Example: 1,572,864 bytes gives "1.5 MB", and 500 bytes gives "0 KB".
  if (bytes >= 1024.0 * 1024.0 * 1024.0)
    std::snprintf(text, sizeof text, "%.1f GB", bytes / (1024.0 * 1024.0 * 1024.0));
  else if (bytes >= 1024.0 * 1024.0)
    std::snprintf(text, sizeof text, "%.1f MB", bytes / (1024.0 * 1024.0));
  else
    std::snprintf(text, sizeof text, "%.0f KB", bytes / 1024.0);
  return text;
}
