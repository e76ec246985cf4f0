// Whether a run's outputs will fit: the bytes each output is expected to take, from the input's
// duration and the bit rates its record sets (the durations the time left is estimated from),
// added up per file system and compared with the space free there before the run starts.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/options/OptionRecords.h"

// The bytes an output of ARecord is expected to take for an input of ADurationUs µs and
// AInputBytes bytes. Streams whose bit rate the record sets count at that rate for the
// duration; a stream kept without one (copied, or coded for a quality) is taken to be as large
// as the input. 0 when nothing is known (no duration and no input size).
int64_t ExpectedOutputBytes(const TOutputOptions& ARecord, int64_t ADurationUs,
                            int64_t AInputBytes);

// One planned output: its path and its expected bytes.
struct TPlannedSize {
  std::string OutputPath;
  int64_t Bytes = 0;
};

// A file system's identity and the bytes free for this user there.
struct TFileSystemSpace {
  uint64_t Device = 0;
  int64_t FreeBytes = 0;
};

// The space of the file system that holds AFolder (its nearest existing folder when it does
// not exist yet); nothing when it cannot be told.
std::optional<TFileSystemSpace> FolderSpace(const std::string& AFolder);

// A folder whose outputs will not fit: the outputs of a file system count together, named by
// the folder of its first output.
struct TSpaceShortage {
  std::string Folder;
  int64_t NeededBytes = 0;
  int64_t FreeBytes = 0;
  int Outputs = 0;
};

// The file systems of AOutputs whose free space is less than their outputs' expected bytes, in
// the order of their first output. ASpace tells a folder's file system (FolderSpace unless a
// test gives another); a folder it cannot tell about is not reported.
std::vector<TSpaceShortage> SpaceShortages(
    const std::vector<TPlannedSize>& AOutputs,
    const std::function<std::optional<TFileSystemSpace>(const std::string&)>& ASpace = FolderSpace);

// "1.5 MB", "820 KB", "3.2 GB": a size for a message (1024-based, one decimal above KB).
std::string SpaceText(int64_t ABytes);
