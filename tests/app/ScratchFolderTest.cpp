// Scratch folders: a window's own folder is locked while it lives and goes with it; at the next
// start only the folders of our own pattern whose owner no longer runs are removed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/jobs/ScratchFolder.h"
#include "tests/support/MediaFixtures.h"

namespace fs = std::filesystem;

namespace {

// A folder as a window that was killed leaves it: an "owner.lock" nobody holds.
void MakeOrphan(const fs::path& AFolder) {
  fs::create_directories(AFolder);
  std::ofstream(AFolder / "owner.lock") << "12345\n";
  std::ofstream(AFolder / "vetting0.mp4") << "x";
}

}  // namespace

TEST(ScratchFolderTest, OwnFolderIsLockedWhileItLivesAndGoesWithIt) {
  fixtures::TFixtureDir dir;
  std::string path;
  {
    TScratchFolder scratch(dir.Path());
    path = scratch.Path();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(fs::path(path).parent_path(), fs::path(dir.Path()));
    EXPECT_TRUE(fs::is_regular_file(fs::path(path) / "owner.lock"));
    EXPECT_FALSE(fs::exists(fs::path(path) / "owner.taking"));
    // Another start sees a running owner: the folder stays.
    EXPECT_EQ(RemoveOrphanedScratchFolders(dir.Path()), 0);
    EXPECT_TRUE(fs::is_directory(path));
  }
  EXPECT_FALSE(fs::exists(path));
}

TEST(ScratchFolderTest, OnlyOrphansOfOurPatternAreRemoved) {
  fixtures::TFixtureDir dir;
  const fs::path parent = dir.Path();
  struct TCase {
    const char* Name;
    bool Removed;
  } cases[] = {
      {"velnor-Ab12Cd", true},             // our pattern, owner gone
      {"velnor-abc", false},               // too short
      {"velnor-abcdefg", false},           // too long
      {"velnor-mp4-bench-Ab12Cd", false},  // a benchmark's work folder
      {"other-Ab12Cd", false},             // another program's
      {"velnor-Ab_2Cd", false},            // not what mkdtemp makes
  };
  for (const TCase& c : cases)
    MakeOrphan(parent / c.Name);
  // Our pattern without the lock file (a test fixture's folder, or one being made): stays.
  fs::create_directories(parent / "velnor-NoLock");
  // A link of our pattern to an orphan elsewhere: neither it nor its target goes.
  MakeOrphan(parent / "elsewhere" / "velnor-Target");
  fs::create_directory_symlink(parent / "elsewhere" / "velnor-Target", parent / "velnor-Link01");
  // A file of our pattern: stays.
  std::ofstream(parent / "velnor-File01") << "x";

  EXPECT_EQ(RemoveOrphanedScratchFolders(parent.string()), 1);
  for (const TCase& c : cases)
    EXPECT_EQ(!fs::exists(parent / c.Name), c.Removed) << c.Name;
  EXPECT_TRUE(fs::is_directory(parent / "velnor-NoLock"));
  EXPECT_TRUE(fs::is_symlink(parent / "velnor-Link01"));
  EXPECT_TRUE(fs::exists(parent / "elsewhere" / "velnor-Target" / "owner.lock"));
  EXPECT_TRUE(fs::is_regular_file(parent / "velnor-File01"));
}

TEST(ScratchFolderTest, AFolderGoesOnlyOnceItsOwnerHasEnded) {
  fixtures::TFixtureDir dir;
  const fs::path folder = fs::path(dir.Path()) / "velnor-Live01";
  MakeOrphan(folder);
  // The owner's lock, held through an open file of its own as a running window holds it.
  const int owner = ::open((folder / "owner.lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(owner, 0);
  ASSERT_EQ(::flock(owner, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(RemoveOrphanedScratchFolders(dir.Path()), 0);
  EXPECT_TRUE(fs::exists(folder / "vetting0.mp4"));
  // The owner ends: the kernel drops its lock.
  ::close(owner);
  EXPECT_EQ(RemoveOrphanedScratchFolders(dir.Path()), 1);
  EXPECT_FALSE(fs::exists(folder));
}
