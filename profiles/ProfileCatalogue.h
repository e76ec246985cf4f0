// The built-in catalogue of output profiles: 22 categories with 162 formats, the profile
// number that names a (category, format) pair, and the extension a format caption announces.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// One category of the category menu. Icon is the image number in the 48x48 category icon
// strip; it is not the menu position.
struct TProfileCategory {
  int32_t Position = 0;  // menu position, 0 to 21
  std::string_view Caption;
  int32_t Icon = 0;
  int32_t FormatCount = 0;
};

// One format of a category with the codec parameters it puts into the current profile
// parameters. Empty texts and bit rates of -1 leave the reset value in place.
struct TProfileFormat {
  int32_t ProfileNumber = 0;
  std::string_view Caption;
  std::string_view OutExt;   // extension of the proposed output path
  std::string_view FileExt;  // container extension (Video_FileExt)
  // "V" video and audio, "A" audio only, "P" moving pictures without sound (animated images),
  // or a disc target and its norm ("dvd PAL").
  std::string_view Mode;
  std::string_view VideoCodec;
  std::string_view VideoTag;
  std::string_view FrameSize;
  std::string_view FrameRate;
  std::string_view FrameAspectRatio;
  int32_t VideoBitrate = -1;  // bit/s
  std::string_view AudioCodec;
  std::string_view AudioChannels;
  std::string_view AudioSampleRate;
  int32_t AudioBitrate = -1;  // bit/s
};

// A category position and a format position within it, both 0-based.
struct TProfilePosition {
  int32_t Category = 0;
  int32_t Format = 0;
  bool operator==(const TProfilePosition&) const = default;
};

inline constexpr int32_t kCategoryCount = 22;
inline constexpr int32_t kFormatCount = 162;

// The 22 categories in menu order.
std::span<const TProfileCategory> ProfileCategories();
// All 162 formats in menu order: category 0's formats first, each category's in list order.
std::span<const TProfileFormat> ProfileFormats();
// The formats of one category in list order; empty for a position outside 0..21.
std::span<const TProfileFormat> CategoryFormats(int32_t ACategory);

// category × 100 + format + 100. Does not check that the pair exists.
constexpr int32_t ProfileNumber(TProfilePosition APosition) {
  return APosition.Category * 100 + APosition.Format + 100;
}
// The pair that a profile number names, or nothing when the catalogue has no such profile.
std::optional<TProfilePosition> DecodeProfileNumber(int32_t ANumber);

// The format at a pair of positions / of a profile number; nullptr when there is none.
const TProfileFormat* FindProfileFormat(TProfilePosition APosition);
const TProfileFormat* FindProfileFormat(int32_t ANumber);

// Image number of a format's list icon in the 32x32 strip: 0 at even, 1 at odd positions.
constexpr int32_t FormatListIcon(int32_t AFormatPosition) {
  return AFormatPosition % 2;
}

// Whether a format writes no video stream (mode "A").
bool IsAudioOnly(const TProfileFormat& AFormat);
// Whether a format writes no sound stream (mode "P": animated pictures).
bool IsPicturesOnly(const TProfileFormat& AFormat);
// The disc target word of a disc format ("dvd", "svcd", "vcd") and its norm word ("PAL",
// "NTSC"); both empty for every other format.
std::string_view DiscTarget(const TProfileFormat& AFormat);
std::string_view DiscNorm(const TProfileFormat& AFormat);

// The output extension, with its dot, that a caption ending in "(*.ext)" announces. Reads the
// four characters before the last one: "flac", "aiff", "webm" and "opus" give ".flac",
// ".aiff", ".webm" and ".opus", "*.rm" and
// "*.ra" give ".rm" and ".ra", four characters that begin with a dot are the extension itself
// (".mp4"). Any other caption (shorter than five characters, or with a longer or unusual
// extension) gives an empty text, never an extension without its dot.
std::string ExtensionFromCaption(std::string_view ACaption);
