// The space check before a run: the expected size of an output from its record's bit rates and
// the input's duration, the outputs of one file system added up against its free space.
#include "engine/task/SpaceCheck.h"

#include <gtest/gtest.h>

#include <map>

#include "tests/support/MediaFixtures.h"

TEST(SpaceCheckTest, ExpectedBytesFollowTheRatesAndTheDuration) {
  struct TCase {
    const char* Name;
    int32_t VideoRate;
    int32_t AudioRate;
    bool NoVideo;
    bool NoAudio;
    int64_t DurationUs;
    int64_t InputBytes;
    int64_t Min;  // expected bytes lie in [Min, Max]
    int64_t Max;
  } cases[] = {
      // 1 Mbit/s + 128 kbit/s for 10 s: 1.41 MB of streams and a little container.
      {"both rated", 1000000, 128000, false, false, 10000000, 5000, 1410000, 1500000},
      {"sound only", 1000000, 128000, true, false, 10000000, 5000, 160000, 170000},
      {"pictures only", 1000000, -1, false, true, 10000000, 5000, 1250000, 1300000},
      // A stream kept without a rate of its own counts as large as the input.
      {"video unrated", -1, 128000, false, false, 10000000, 7000000, 7000000, 7000000},
      {"no duration", 1000000, 128000, false, false, 0, 3000000, 3000000, 3000000},
      {"nothing known", -1, -1, false, false, 0, -1, 0, 0},
  };
  for (const TCase& c : cases) {
    TOutputOptions record;
    record.VideoBitrate = c.VideoRate;
    record.AudioBitrate = c.AudioRate;
    record.DisableVideo = c.NoVideo;
    record.DisableAudio = c.NoAudio;
    const int64_t bytes = ExpectedOutputBytes(record, c.DurationUs, c.InputBytes);
    EXPECT_GE(bytes, c.Min) << c.Name;
    EXPECT_LE(bytes, c.Max) << c.Name;
  }
}

TEST(SpaceCheckTest, OutputsOfOneFileSystemCountTogether) {
  // Two folders on device 1 (10 MB free), one on device 2 (100 MB free), one unknown.
  const std::map<std::string, TFileSystemSpace> spaces = {
      {"/a", {1, 10'000'000}}, {"/b", {1, 10'000'000}}, {"/c", {2, 100'000'000}}};
  const auto space = [&](const std::string& AFolder) -> std::optional<TFileSystemSpace> {
    const auto it = spaces.find(AFolder);
    return it == spaces.end() ? std::nullopt : std::optional(it->second);
  };
  // 6 MB in each of /a and /b fit one by one but not together; /c has room; /d is not known.
  const std::vector<TSpaceShortage> short1 = SpaceShortages({{"/a/1.mp4", 6'000'000},
                                                             {"/c/2.mp4", 6'000'000},
                                                             {"/b/3.mp4", 6'000'000},
                                                             {"/d/4.mp4", 900'000'000}},
                                                            space);
  ASSERT_EQ(short1.size(), 1u);
  EXPECT_EQ(short1[0].Folder, "/a");
  EXPECT_EQ(short1[0].NeededBytes, 12'000'000);
  EXPECT_EQ(short1[0].FreeBytes, 10'000'000);
  EXPECT_EQ(short1[0].Outputs, 2);
  // Exactly the free space fits.
  EXPECT_TRUE(SpaceShortages({{"/a/1.mp4", 4'000'000}, {"/b/2.mp4", 6'000'000}}, space).empty());
}

TEST(SpaceCheckTest, TheFreeSpaceOfAFolderThatDoesNotExistYetIsItsParents) {
  fixtures::TFixtureDir dir;
  const auto parent = FolderSpace(dir.Path());
  const auto missing = FolderSpace(dir.File("not/yet/made"));
  ASSERT_TRUE(parent && missing);
  EXPECT_EQ(parent->Device, missing->Device);
  EXPECT_GT(parent->FreeBytes, 0);
  // Far more than any disk holds does not fit there.
  const auto shortages = SpaceShortages({{dir.File("out.mp4"), int64_t{1} << 60}});
  ASSERT_EQ(shortages.size(), 1u);
  EXPECT_EQ(shortages[0].Folder, dir.Path());
}

TEST(SpaceCheckTest, SizesReadAsTheListShowsThem) {
  EXPECT_EQ(SpaceText(512 * 1024), "512 KB");
  EXPECT_EQ(SpaceText(6690000), "6.4 MB");
  EXPECT_EQ(SpaceText(int64_t{3} * 1024 * 1024 * 1024 + 200 * 1024 * 1024), "3.2 GB");
}
