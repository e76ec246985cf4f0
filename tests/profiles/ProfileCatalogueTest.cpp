// Profile catalogue: categories, formats, profile numbers and caption extensions.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "profiles/ProfileCatalogue.h"

namespace {

// One expected category row, in menu order: its caption, its icon index and how many formats it
// lists.
struct TCategoryCase {
  const char* Caption;
  int32_t Icon;
  int32_t Formats;
};

// Indexes 0 to 21 are the category positions, and the Formats column adds up to 162.
const TCategoryCase kCategoryCases[] = {
    {"MP4视频", 2, 7},    {"MPEG视频", 3, 11}, {"电脑视频", 17, 15}, {"AVI视频", 0, 9},
    {"FLV视频", 4, 6},    {"iPad视频", 5, 6},  {"iPhone视频", 6, 6}, {"MKV视频", 9, 7},
    {"MOV视频", 10, 4},   {"WMV视频", 12, 4},  {"SWF视频", 13, 7},   {"DVD视频", 14, 8},
    {"HD高清", 15, 10},   {"VCD视频", 16, 8},  {"MP5视频", 20, 9},   {"DV视频", 21, 5},
    {"H.264视频", 22, 4}, {"MP3音频", 25, 4},  {"WMA音频", 27, 4},   {"WAV音频", 28, 4},
    {"更多音频", 29, 13}, {"新格式", 8, 11},
};

}  // namespace

// Checks each category against its row by position, checks that CategoryFormats agrees with the
// stored count, and checks that positions outside 0..21 give an empty list.
TEST(ProfileCatalogue, CategoriesInMenuOrder) {
  const auto categories = ProfileCategories();
  ASSERT_EQ(categories.size(), std::size(kCategoryCases));
  int32_t total = 0;
  for (size_t i = 0; i < categories.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(categories[i].Position, static_cast<int32_t>(i));
    EXPECT_EQ(categories[i].Caption, kCategoryCases[i].Caption);
    EXPECT_EQ(categories[i].Icon, kCategoryCases[i].Icon);
    EXPECT_EQ(categories[i].FormatCount, kCategoryCases[i].Formats);
    EXPECT_EQ(CategoryFormats(static_cast<int32_t>(i)).size(),
              static_cast<size_t>(kCategoryCases[i].Formats));
    total += categories[i].FormatCount;
  }
  // The per-category counts and the flat list of all formats must both come to 162, the sum of the
  // Formats column.
  EXPECT_EQ(total, 162);
  EXPECT_EQ(ProfileFormats().size(), 162u);
  EXPECT_TRUE(CategoryFormats(-1).empty());
  // 22 is one past the last category, the first out-of-range position above the menu.
  EXPECT_TRUE(CategoryFormats(22).empty());
}

// Walks every (category, format) pair: encoding, decoding and lookup must agree, and
// FindProfileFormat must return the very element that CategoryFormats hands out.
TEST(ProfileCatalogue, EveryProfileNumberRoundTrips) {
  std::set<int32_t> numbers;
  for (int32_t c = 0; c < kCategoryCount; ++c) {
    const auto formats = CategoryFormats(c);
    for (int32_t f = 0; f < static_cast<int32_t>(formats.size()); ++f) {
      const int32_t number = ProfileNumber({c, f});
      SCOPED_TRACE(number);
      EXPECT_EQ(formats[static_cast<size_t>(f)].ProfileNumber, number);
      const auto decoded = DecodeProfileNumber(number);
      ASSERT_TRUE(decoded.has_value());
      EXPECT_EQ(*decoded, (TProfilePosition{c, f}));
      EXPECT_EQ(FindProfileFormat(number), &formats[static_cast<size_t>(f)]);
      // insert fails on a repeated number, so two positions that encode alike would show here.
      EXPECT_TRUE(numbers.insert(number).second);
    }
  }
  EXPECT_EQ(numbers.size(), 162u);
  // As the decoding cases show, a number is (category + 1) * 100 + format: {0, 0} gives 100, and
  // {21, 10}, the last format of the last category, gives 2210.
  EXPECT_EQ(*numbers.begin(), 100);
  EXPECT_EQ(*numbers.rbegin(), 2210);
}

TEST(ProfileCatalogue, DecodesNumbersAndRefusesUnknownOnes) {
  struct TCase {
    int32_t Number;
    bool Known;
    TProfilePosition Position;
    const char* Category;
    const char* Format;
  };
  // Known numbers decode to the position they hold. Unknown ones have a category part below 1 or
  // above 22 (0, 99, -100, 2300), or a format part past the category's count, as in 2113 where
  // category 20 has formats 0 to 12.
  const TCase cases[] = {
      {1207, true, {11, 7}, "DVD视频", "VCD - NTSC视频格式(*.mpg)"},
      {2112, true, {20, 12}, "更多音频", "AMR - 手机音频格式(*.amr)"},
      {100, true, {0, 0}, "MP4视频", "MP4 - MP4机播放的MP4视频格式(*.mp4)"},
      {314, true, {2, 14}, "电脑视频", "RM - REAL视频格式(*.rm)"},
      {0, false, {}, "", ""},
      {99, false, {}, "", ""},
      {-100, false, {}, "", ""},
      {107, false, {}, "", ""},   // category 0 has 7 formats
      {1310, false, {}, "", ""},  // category 12 has 10
      {2113, false, {}, "", ""},
      {2200, true, {21, 0}, "新格式", "MP4 - H.265/HEVC高效视频(*.mp4)"},
      {2210, true, {21, 10}, "新格式", "GIF - 动画图片(*.gif)"},
      {2211, false, {}, "", ""},
      {2300, false, {}, "", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Number);
    const auto decoded = DecodeProfileNumber(c.Number);
    // A mismatch ends the test here, so *decoded below is never read from an empty optional.
    ASSERT_EQ(decoded.has_value(), c.Known);
    EXPECT_EQ(FindProfileFormat(c.Number) != nullptr, c.Known);
    if (!c.Known)
      continue;
    EXPECT_EQ(*decoded, c.Position);
    EXPECT_EQ(ProfileCategories()[static_cast<size_t>(decoded->Category)].Caption, c.Category);
    EXPECT_EQ(FindProfileFormat(*decoded)->Caption, c.Format);
  }
  // Lookup by position refuses negative indexes as well as numbers that are too large.
  EXPECT_EQ(FindProfileFormat(TProfilePosition{0, -1}), nullptr);
  EXPECT_EQ(FindProfileFormat(TProfilePosition{-1, 0}), nullptr);
}

TEST(ProfileCatalogue, ExtensionFromCaptionReadsTheBracketTail) {
  // Spaces before the bracket, as in the iPad and VOB rows, do not change what is read. An
  // extension that differs from the named format, as in the AVI row, is still returned as written.
  const std::pair<const char*, const char*> cases[] = {
      {"RA - RealAudio音频格式(*.ra)", ".ra"},
      {"FLAC - 音频格式(*.flac)", ".flac"},
      {"AIFF - 音频交换文件格式(*.aiff)", ".aiff"},
      {"iPad - iPad MPEG-4视频格式 XviD编码 (*.mp4)", ".mp4"},
      {"HD - 高清AVI视频格式H.264视频编码(*.avi)", ".avi"},
      {"AVI - AVI视频格式H.264视频编码(*.mp4)", ".mp4"},
      {"VOB  - DVD视频格式(*.vob)", ".vob"},
      {"x(*.rm)", ".rm"},
      {"", ""},
      {"(*.)", ""},
      {"MPEG(*.mpeg)", ""},  // the four characters are no extension
  };
  for (const auto& [caption, extension] : cases) {
    EXPECT_EQ(ExtensionFromCaption(caption), extension) << caption;
  }
}

// Every caption announces its extension as "(*.ext)"; the rule reads exactly that, and the
// proposed output extension agrees except for two formats (1302, 1502).
TEST(ProfileCatalogue, CaptionExtensionsMatchTheOutputExtensions) {
  const std::set<int32_t> exceptions = {1302, 1502};
  for (const TProfileFormat& format : ProfileFormats()) {
    SCOPED_TRACE(format.ProfileNumber);
    const std::string caption(format.Caption);
    // rfind takes the last "(*", so no earlier bracket in the caption is used.
    const auto open = caption.rfind("(*");
    ASSERT_NE(open, std::string::npos);
    ASSERT_EQ(caption.back(), ')');
    // Drops "(*" and the final ")": for "x(*.rm)", open is 1 and size 7, so substr(3, 3) gives
    // ".rm".
    const std::string announced = caption.substr(open + 2, caption.size() - open - 3);
    EXPECT_EQ(ExtensionFromCaption(caption), announced);
    // Equality must hold exactly for the formats outside the exception set; for 1302 and 1502 the
    // announced extension must differ from OutExt.
    EXPECT_EQ(announced == format.OutExt, exceptions.count(format.ProfileNumber) == 0);
  }
  EXPECT_EQ(FindProfileFormat(1302)->OutExt, ".mp4");
  EXPECT_EQ(FindProfileFormat(1502)->OutExt, ".avi");
}

// Sorts each format into sets by mode, disc target and container extension, then compares each set
// with its designed member list.
TEST(ProfileCatalogue, ModesAndContainerExtensions) {
  std::set<int32_t> audioOnly, picturesOnly, disc, noContainerExt, otherContainerExt;
  for (const TProfileFormat& format : ProfileFormats()) {
    SCOPED_TRACE(format.ProfileNumber);
    if (IsAudioOnly(format))
      audioOnly.insert(format.ProfileNumber);
    if (IsPicturesOnly(format))
      picturesOnly.insert(format.ProfileNumber);
    // A disc format leaves its codecs, size and rate empty and both bit rates at -1000, and only
    // disc formats carry a PAL or NTSC norm.
    if (!DiscTarget(format).empty()) {
      disc.insert(format.ProfileNumber);
      EXPECT_TRUE(DiscNorm(format) == "PAL" || DiscNorm(format) == "NTSC");
      EXPECT_EQ(format.VideoBitrate, -1000);
      EXPECT_EQ(format.AudioBitrate, -1000);
      EXPECT_TRUE(format.VideoCodec.empty() && format.AudioCodec.empty());
      EXPECT_TRUE(format.FrameSize.empty() && format.FrameRate.empty());
    } else {
      EXPECT_TRUE(DiscNorm(format).empty());
      EXPECT_TRUE(format.Mode == "V" || format.Mode == "A" || format.Mode == "P");
    }
    // An empty FileExt means no container extension of its own; a set one is collected only when
    // it differs from OutExt.
    if (format.FileExt.empty()) {
      noContainerExt.insert(format.ProfileNumber);
    } else if (format.FileExt != format.OutExt) {
      otherContainerExt.insert(format.ProfileNumber);
    }
  }
  // The 29 designed ones and the Opus, AAC-LC and FLAC sound of the modern formats.
  EXPECT_EQ(audioOnly.size(), 32u);
  EXPECT_EQ(picturesOnly, (std::set<int32_t>{2210}));
  EXPECT_EQ(disc, (std::set<int32_t>{208,  209,  210,  311,  312,  313,  1200, 1201, 1202, 1204,
                                     1205, 1206, 1207, 1400, 1401, 1402, 1403, 1404, 1405, 1406}));
  std::set<int32_t> expectedNoExt = disc;
  // Every disc format also lacks a container extension, and five non-disc formats join them.
  expectedNoExt.insert({314, 504, 505, 1105, 1106});
  EXPECT_EQ(noContainerExt, expectedNoExt);
  EXPECT_EQ(otherContainerExt, (std::set<int32_t>{1306, 2106}));
  EXPECT_EQ(FindProfileFormat(1306)->FileExt, ".asf");
  EXPECT_EQ(FindProfileFormat(2106)->FileExt, ".rm");
  EXPECT_EQ(DiscTarget(*FindProfileFormat(1403)), "svcd");
  EXPECT_EQ(DiscNorm(*FindProfileFormat(1403)), "NTSC");
}

TEST(ProfileCatalogue, SameCaptionInTwoCategoriesIsTwoProfiles) {
  EXPECT_EQ(FindProfileFormat(1206)->Caption, "VCD - PAL视频格式(*.mpg)");
  EXPECT_EQ(FindProfileFormat(1400)->Caption, "VCD - PAL视频格式(*.mpg)");
  // Two catalogue entries sharing a caption are distinct objects, reached by distinct numbers.
  EXPECT_NE(FindProfileFormat(1206), FindProfileFormat(1400));
}

TEST(ProfileCatalogue, FormatListIconsAlternate) {
  for (int32_t f = 0; f < 15; ++f)
    EXPECT_EQ(FormatListIcon(f), f % 2 == 0 ? 0 : 1);
}
