// The current profile parameters: the profile being applied to a file, the output path
// proposed for it under the if-exists policy, and the output record they make.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/options/OptionRecords.h"
#include "profiles/ProfileCatalogue.h"

// Bit-rate sentinels of the profile parameters and the job columns.
inline constexpr int32_t kBitrateNotGiven = -1;
// Left to the disc target, or the format has no video.
inline constexpr int32_t kBitrateLeftToTarget = -1000;
// An audio bit rate that keeps the value the job's record holds already.
inline constexpr int32_t kBitrateKeepStored = -2000;

// The parameters of the profile being applied. Field names and meanings are those the job
// columns and the output record take them from; see ResetProfileParameters for the values
// that mean "not given".
struct TProfileParameters {
  std::string Video_AddFileName{};     // input path; set by the caller, never reset
  std::string Video_OutPutFileName{};  // proposed output path
  std::string Video_FileExt{};         // container extension with its dot
  std::string Video_VideoCodec{};
  std::string Video_VideoTag{};
  std::string Video_FrameSize{};  // "1280*720"; empty keeps the input's
  std::string Video_FrameRate{};  // "25", "29.97"; empty keeps the input's
  std::string Video_FrameAspectRatio{};
  int32_t Video_VideoBitrate = kBitrateNotGiven;
  // Level of the quality list (0 high, 1 standard, 2 smaller file); -1 when the format encodes
  // at a bit rate.
  int32_t Video_VideoQuality = -1;
  std::string Video_AudioCodec{};
  std::string Video_AudioChannels{};
  std::string Video_AudioSampleRate{};
  int32_t Video_AudioBitrate = kBitrateNotGiven;
  std::string Video_AudioVolume = "256";  // 1/256 units
  std::string Video_TargetType{};         // "vcd", "svcd", "dvd" or empty
  std::string Video_NormType{};           // "PAL", "NTSC" or empty
  bool Video_DisableVideo = false;
  bool Video_DisableAudio = false;  // animated pictures carry no sound
  std::string Video_VideoFilters{};
  std::string Video_CopyTimestamp{};
  std::string Video_FileFormat{};
  int32_t Video_TimeStart = -1;
  int32_t Video_TimeLength = -1;
};

// Puts every field back to its reset value (empty texts, bit rates -1, volume "256", video
// enabled, times -1). Video_AddFileName keeps its value.
void ResetProfileParameters(TProfileParameters& AParams);

// What happens when the proposed output file exists already: the items of the box
// "输出文件存在时：" in their order.
enum class TIfExistsPolicy { Overwrite, AutoRename };
inline constexpr std::array<std::string_view, 2> kIfExistsItems = {"直接覆盖", "自动重命名"};
// The policy of the box's selected item: the second item renames, any other overwrites.
constexpr TIfExistsPolicy IfExistsPolicyFromIndex(int32_t AIndex) {
  return AIndex == 1 ? TIfExistsPolicy::AutoRename : TIfExistsPolicy::Overwrite;
}

// Tells whether a path is taken. Callers may widen it, for example to names planned for
// other jobs.
using TFileExists = std::function<bool(const std::string& APath)>;
// True when anything (file, folder, or link, even a dangling one) exists at the path. A path
// that cannot be examined counts as free, so that a search for a free name always ends.
bool PathExists(const std::string& APath);

// The last component of a path ("/v/movie.2013.rmvb" gives "movie.2013.rmvb").
std::string FileNamePart(std::string_view APath);
// A file name or path with its extension (from the last dot of its last component on) replaced
// by AExt, or with AExt appended when it has none. A name's leading dot starts no extension
// (".clip" gives
// ".clip.avi").
std::string ReplaceExtension(std::string_view AName, std::string_view AExt);

// The output path for AInputFile in AFolder with extension AExt: folder, "/", the input's file
// name with its extension replaced ("/" is not doubled after a folder that ends in one, and an
// empty folder gives the name alone). When that path exists and the policy renames, the first
// of base + "_" + N + AExt (N = 1, 2, ...) that does not exist. When the path is the input
// file itself, it is renamed the same way whatever the policy.
std::string ProposeOutputPath(std::string_view AInputFile, std::string_view AFolder,
                              std::string_view AExt, TIfExistsPolicy APolicy,
                              const TFileExists& AExists = PathExists);

// Resets the parameters, fills them from the catalogue row of APosition and proposes
// Video_OutPutFileName for Video_AddFileName in AFolder. False, with the parameters unchanged,
// when the catalogue has no such profile.
bool ApplyProfile(TProfileParameters& AParams, TProfilePosition APosition, std::string_view AFolder,
                  TIfExistsPolicy APolicy, const TFileExists& AExists = PathExists);

// The constant quality a quality level (0 high, 1 standard, 2 smaller file) asks of a video
// encoder, on the encoder's own scale (the constant rate factor of libx264, libx265, libsvtav1
// and libvpx-vp9); -1 for an encoder without one or a level outside 0..2.
int32_t EncoderQuality(std::string_view ACodec, int32_t ALevel);

// The output record that a job added with these parameters receives: a fresh record in its
// unset state with the fields the parameters give (libx264 runs with the preset
// "libx264-default", libx265, libsvtav1 and libvpx-vp9 with the engine's "<codec>-default"
// speed preset; a quality level becomes the encoder's quality; "AUTO" and empty codecs and
// sample rates, the -1000 bit rates and the -2000 audio bit rate leave the engine's choice; the
// target and norm words become their enumeration values; the frame size, rate and aspect texts
// are read into their values, ParseFrameSize, ParseFrameRate, ParseAspectRatio). False when
// channels, sample rate or volume is not an integer or a picture text is not a value; that
// field then stays unset and every other field is filled.
bool OutputOptionsFromProfile(const TProfileParameters& AParams, TOutputOptions& AOptions);
