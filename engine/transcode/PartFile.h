// Unfinished outputs. While a task writes a local output file, the file has a hidden name in
// the same folder with a suffix that marks it as this program's (".clip.mp4.velnor-part" for
// "clip.mp4"), and it takes its final name only when it is closed, so that no file under a
// final name is ever a half-written one. The writer holds a lock on its part file: removing the
// part files an earlier run left behind never takes one that a running program still writes.
#pragma once

#include <string>
#include <vector>

// The part name of AFinalName: "." + its file name + ".velnor-part", in the same folder.
std::string PartFileName(const std::string& AFinalName);
// True for a file name (no folder) of the part-name form.
bool IsPartFileName(const std::string& AName);

// The part file of one output, locked while it is written. Not copyable.
class TPartFile {
 public:
  TPartFile() = default;
  // Lets go of the lock; leaves the file as it is.
  ~TPartFile();
  TPartFile(const TPartFile&) = delete;
  TPartFile& operator=(const TPartFile&) = delete;

  // Creates the part file of AFinalName (or takes over one an earlier run left) and locks it.
  // Returns 0, or the errno value of the failure (EBUSY: another program is writing it).
  int Create(const std::string& AFinalName);
  // Gives the written part file its final name, replacing a file of that name, once its data
  // is on the disk. Returns 0, or the errno value of the failure; the part file is removed
  // then.
  int Commit();
  // Removes the part file.
  void Discard();

  // A part file was created and neither committed nor discarded yet.
  bool Active() const { return FLock >= 0; }
  const std::string& PartName() const { return FPart; }
  const std::string& FinalName() const { return FFinal; }

 private:
  void Release();

  std::string FFinal;
  std::string FPart;
  int FLock = -1;  // descriptor holding the lock
};

// Removes from AFolder the part files of this program that no running program is writing and
// that were last written before this process started, logging each at level Info. Returns
// their paths. A folder that cannot be read gives none.
std::vector<std::string> RemoveStalePartFiles(const std::string& AFolder);
