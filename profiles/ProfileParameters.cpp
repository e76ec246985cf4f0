// Resetting and applying a profile, the output path proposal and the profile's output record.
#include "profiles/ProfileParameters.h"

#include <array>
#include <charconv>
#include <filesystem>
#include <system_error>
#include <utility>

#include "engine/options/EncoderPresets.h"

void ResetProfileParameters(TProfileParameters& AParams) {
  // A fresh object gives every default in one step; only the input path is moved across, so it
  // survives the move-assignment that replaces everything else.
  TProfileParameters fresh;
  fresh.Video_AddFileName = std::move(AParams.Video_AddFileName);
  AParams = std::move(fresh);
}

bool PathExists(const std::string& APath) {
  std::error_code error;
  // symlink_status does not follow links, so a dangling link counts as taken; a missing path comes
  // back as not_found, not as an error.
  const auto status = std::filesystem::symlink_status(APath, error);
  if (error)
    return false;
  return status.type() != std::filesystem::file_type::not_found;
}

std::string FileNamePart(std::string_view APath) {
  // Only '/' separates components; with none, the whole text is the name.
  const auto slash = APath.rfind('/');
  return std::string(slash == std::string_view::npos ? APath : APath.substr(slash + 1));
}

namespace {

// Position of the dot that starts a path's extension, or npos.
size_t ExtensionStart(std::string_view APath) {
  const auto slash = APath.rfind('/');
  const size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  const auto dot = APath.rfind('.');
  // A dot at the name's start or in an earlier folder starts no extension: "/v/.clip" has its
  // slash at 2 and dot at 3, nameStart 3, so npos; "a.b/c" has its dot at 1, before nameStart 4.
  if (dot == std::string_view::npos || dot <= nameStart)
    return std::string_view::npos;
  return dot;
}

std::string JoinPath(std::string_view AFolder, std::string_view AName) {
  std::string path(AFolder);
  if (!path.empty() && path.back() != '/')
    path += '/';
  path += AName;
  return path;
}

// Whether two paths name the same file: the same path once "." and ".." are resolved, or one
// file reached by two names (links, a folder given two ways).
bool SameFile(const std::string& APath, std::string_view AOther) {
  namespace fs = std::filesystem;
  const fs::path a(APath);
  const fs::path b(AOther);
  // Equal normal forms decide without touching the disk; otherwise equivalent gives false, or an
  // error when either file is missing, and both make the result false.
  if (a.lexically_normal() == b.lexically_normal())
    return true;
  std::error_code error;
  return fs::equivalent(a, b, error) && !error;
}

// A whole decimal integer with an optional minus sign, nothing else.
bool ParseInt32(const std::string& AText, int32_t& AValue) {
  const char* first = AText.data();
  const char* last = first + AText.size();
  const auto result = std::from_chars(first, last, AValue);
  // from_chars takes a leading minus but no plus, spaces or trailing text; ptr == last rejects
  // "12a", and an out-of-range value sets ec, so "3000000000" fails.
  return !AText.empty() && result.ec == std::errc() && result.ptr == last;
}

}  // namespace

std::string ReplaceExtension(std::string_view AName, std::string_view AExt) {
  const size_t dot = ExtensionStart(AName);
  // "movie.2013.rmvb" with ".mp4": the last dot, at 10, starts the extension, giving
  // "movie.2013.mp4".
  std::string result(dot == std::string_view::npos ? AName : AName.substr(0, dot));
  result += AExt;
  return result;
}

std::string ProposeOutputPath(std::string_view AInputFile, std::string_view AFolder,
                              std::string_view AExt, TIfExistsPolicy APolicy,
                              const TFileExists& AExists) {
  const std::string name = ReplaceExtension(FileNamePart(AInputFile), AExt);
  const std::string path = JoinPath(AFolder, name);
  // Overwriting is never allowed to reach the input itself: the conversion would truncate the
  // file it reads.
  const bool taken = AExists(path);
  if (!taken)
    return path;
  // Overwrite keeps a taken path unless it is the input file itself; AutoRename always looks for
  // another name.
  if (APolicy != TIfExistsPolicy::AutoRename && !SameFile(path, AInputFile))
    return path;
  // The name ends in AExt because ReplaceExtension appended it, so cutting AExt's length leaves
  // the base: input "/v/movie.2013.rmvb", folder "/out" and ".mp4" try "/out/movie.2013.mp4", then
  // "/out/movie.2013_1.mp4", "_2" and so on.
  const std::string base = name.substr(0, name.size() - AExt.size());
  for (uint64_t n = 1;; ++n) {
    std::string candidate = JoinPath(AFolder, base + "_" + std::to_string(n) + std::string(AExt));
    // The loop ends only at a candidate AExists calls free.
    if (!AExists(candidate))
      return candidate;
  }
}

bool ApplyProfile(TProfileParameters& AParams, TProfilePosition APosition, std::string_view AFolder,
                  TIfExistsPolicy APolicy, const TFileExists& AExists) {
  const TProfileFormat* format = FindProfileFormat(APosition);
  // The lookup comes before the reset so an unknown position leaves the parameters untouched.
  if (format == nullptr)
    return false;
  ResetProfileParameters(AParams);
  AParams.Video_FileExt = format->FileExt;
  AParams.Video_VideoCodec = format->VideoCodec;
  AParams.Video_VideoTag = format->VideoTag;
  AParams.Video_FrameSize = format->FrameSize;
  AParams.Video_FrameRate = format->FrameRate;
  AParams.Video_FrameAspectRatio = format->FrameAspectRatio;
  AParams.Video_VideoBitrate = format->VideoBitrate;
  AParams.Video_AudioCodec = format->AudioCodec;
  AParams.Video_AudioChannels = format->AudioChannels;
  AParams.Video_AudioSampleRate = format->AudioSampleRate;
  AParams.Video_AudioBitrate = format->AudioBitrate;
  // The two disable flags and the disc target and norm are derived from the row rather than
  // copied.
  AParams.Video_DisableVideo = IsAudioOnly(*format);
  AParams.Video_DisableAudio = IsPicturesOnly(*format);
  AParams.Video_TargetType = DiscTarget(*format);
  AParams.Video_NormType = DiscNorm(*format);
  // The proposal uses Video_AddFileName, which the reset kept, and format->OutExt rather than
  // Video_FileExt.
  AParams.Video_OutPutFileName =
      ProposeOutputPath(AParams.Video_AddFileName, AFolder, format->OutExt, APolicy, AExists);
  return true;
}

int32_t EncoderQuality(std::string_view ACodec, int32_t ALevel) {
  // High quality, standard, smaller file. Each encoder's standard is its own default or
  // near it; a step of 4 to 7 rate factors halves or doubles the size about.
  struct TScale {
    std::string_view Codec;
    std::array<int32_t, 3> Levels;
  };
  static constexpr std::array<TScale, 4> kScales = {{
      {"libx264", {19, 23, 28}},
      {"libx265", {23, 28, 33}},
      {"libsvtav1", {28, 35, 43}},
      {"libvpx-vp9", {27, 33, 40}},
  }};
  // The level is checked before the table is searched; libx265 at level 1 gives 28, and an encoder
  // not in the table gives -1 at any level.
  if (ALevel < 0 || ALevel >= 3)
    return -1;
  for (const TScale& scale : kScales) {
    if (scale.Codec == ACodec)
      return scale.Levels[static_cast<size_t>(ALevel)];
  }
  return -1;
}

bool OutputOptionsFromProfile(const TProfileParameters& AParams, TOutputOptions& AOptions) {
  // The record starts from its reset state, so every field not written below keeps its unset
  // value.
  ResetOutputOptions(AOptions);
  bool numbersRead = true;
  // A text that fails to parse leaves its field at the reset value and clears numbersRead, but the
  // remaining fields are still filled.
  const auto readInt = [&numbersRead](const std::string& AText, int32_t& AField) {
    int32_t value = 0;
    if (ParseInt32(AText, value)) {
      AField = value;
    } else {
      numbersRead = false;
    }
  };
  // The catalogue's and the lists' picture texts are read once, here, into typed values.
  const auto readValue = [&numbersRead](const std::string& AText, auto AParse, auto& AField) {
    if (const auto value = AParse(AText))
      AField = *value;
    else
      numbersRead = false;
  };

  if (!AParams.Video_VideoCodec.empty()) {
    AOptions.VideoCodec = AParams.Video_VideoCodec;
    // libx264 gets its preset name without a lookup; another codec gets "<codec>-default" only
    // when FindEncoderPreset knows it.
    if (AParams.Video_VideoCodec == "libx264")
      AOptions.VideoPreset = "libx264-default";
    else if (FindEncoderPreset(AParams.Video_VideoCodec + "-default") != nullptr)
      AOptions.VideoPreset = AParams.Video_VideoCodec + "-default";
    // A level of -1 or an encoder without a scale gives -1.
    AOptions.VideoQuality = EncoderQuality(AParams.Video_VideoCodec, AParams.Video_VideoQuality);
  }
  if (!AParams.Video_AudioCodec.empty() && AParams.Video_AudioCodec != "AUTO") {
    AOptions.AudioCodec = AParams.Video_AudioCodec;
  }
  if (!AParams.Video_FrameRate.empty())
    readValue(AParams.Video_FrameRate, ParseFrameRate, AOptions.FrameRate);
  AOptions.DisableVideo = AParams.Video_DisableVideo;
  AOptions.DisableAudio = AParams.Video_DisableAudio;
  if (!AParams.Video_AudioChannels.empty()) {
    readInt(AParams.Video_AudioChannels, AOptions.AudioChannels);
  }
  if (!AParams.Video_AudioSampleRate.empty() && AParams.Video_AudioSampleRate != "AUTO") {
    readInt(AParams.Video_AudioSampleRate, AOptions.AudioSampleRate);
  }
  if (!AParams.Video_FrameSize.empty())
    readValue(AParams.Video_FrameSize, ParseFrameSize, AOptions.FrameSize);
  // An empty target word leaves the reset target; any other unknown word sets ttIgnore.
  if (!AParams.Video_TargetType.empty()) {
    if (AParams.Video_TargetType == "vcd") {
      AOptions.TargetType = ttVCD;
    } else if (AParams.Video_TargetType == "svcd") {
      AOptions.TargetType = ttSVCD;
    } else if (AParams.Video_TargetType == "dvd") {
      AOptions.TargetType = ttDVD;
    } else {
      AOptions.TargetType = ttIgnore;
    }
  }
  // The norm is always written: any word other than "PAL" or "NTSC", empty included, gives ntAuto.
  if (AParams.Video_NormType == "PAL") {
    AOptions.NormType = ntPAL;
  } else if (AParams.Video_NormType == "NTSC") {
    AOptions.NormType = ntNTSC;
  } else {
    AOptions.NormType = ntAuto;
  }
  // The volume is read even when empty, so an empty volume text makes the result false; the reset
  // default "256" reads as 256.
  readInt(AParams.Video_AudioVolume, AOptions.AudioVolume);
  if (!AParams.Video_FrameAspectRatio.empty())
    readValue(AParams.Video_FrameAspectRatio, ParseAspectRatio, AOptions.FrameAspectRatio);
  // Only the two sentinels are skipped; any other value, kBitrateNotGiven included, is copied.
  if (AParams.Video_AudioBitrate != kBitrateLeftToTarget &&
      AParams.Video_AudioBitrate != kBitrateKeepStored) {
    AOptions.AudioBitrate = AParams.Video_AudioBitrate;
  }
  if (!AParams.Video_FileFormat.empty())
    AOptions.FileFormat = AParams.Video_FileFormat;
  if (!AParams.Video_VideoFilters.empty())
    AOptions.VideoFilters = AParams.Video_VideoFilters;
  if (!AParams.Video_VideoTag.empty())
    AOptions.VideoTag = AParams.Video_VideoTag;
  // For video only kBitrateLeftToTarget is skipped.
  if (AParams.Video_VideoBitrate != kBitrateLeftToTarget) {
    AOptions.VideoBitrate = AParams.Video_VideoBitrate;
  }
  return numbersRead;
}
