// Setters shared by output records and option lines, and the disc target presets.
#include "engine/options/TaskSettings.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "core/FFLogger.h"
#include "core/FFmpegException.h"
#include "engine/options/DiscFigures.h"
#include "engine/options/OptionHolders.h"

extern "C" {
#include <libavutil/parseutils.h>
}

// Both parts must be above 0, so an unknown 0/0 rate can never be stored through this setter. The
// norm detection and the disc presets rely on every stored rate being positive.
void SetFrameRateValue(TTaskSettings& S, AVRational ARate) {
  if (ARate.num <= 0 || ARate.den <= 0)
    throw FFmpegException("Incorrect frame rate");
  S.FrameRate = ARate;
}

// Both sides are checked before either is written, so a rejected size leaves width and height as
// they were.
void SetFrameSizeValue(TTaskSettings& S, TFrameSize ASize) {
  if (ASize.Width <= 0 || ASize.Height <= 0)
    throw FFmpegException("Incorrect frame size");
  S.FrameWidth = ASize.Width;
  S.FrameHeight = ASize.Height;
}

// Only den must be positive and num nonzero. The rational is stored as a double through av_q2d, so
// 16/9 becomes about 1.7778 and the fraction itself is not kept.
void SetAspectValue(TTaskSettings& S, AVRational AAspect) {
  if (AAspect.den <= 0 || AAspect.num == 0)
    throw FFmpegException("Incorrect aspect ratio specification.");
  S.FrameAspectRatio = av_q2d(AAspect);
}

// Parsing only turns the text into a rational. The range check is left to SetFrameRateValue, so
// "30000/1001" and a record's typed rate pass the same test.
void SetFrameRateText(TTaskSettings& S, const std::string& AText) {
  const std::optional<AVRational> rate = ParseFrameRate(AText);
  if (!rate)
    throw FFmpegException("Incorrect frame rate");
  SetFrameRateValue(S, *rate);
}

// As with the rate, ParseFrameSize only reads the text. SetFrameSizeValue then rejects a width or
// height of 0 or less.
void SetFrameSizeText(TTaskSettings& S, const std::string& AText) {
  const std::optional<TFrameSize> size = ParseFrameSize(AText);
  if (!size)
    throw FFmpegException("Incorrect frame size");
  SetFrameSizeValue(S, *size);
}

namespace {

// A whole decimal number with a point, or 0 when the text is not one.
double DecimalOrZero(const std::string& AText) {
  // The parse must use up the whole text. "1.7777" gives 1.7777, but "1.7777x" stops early (p !=
  // e) and so gives 0.
  double v = 0.0;
  const char* b = AText.data();
  const char* e = b + AText.size();
  auto [p, ec] = std::from_chars(b, e, v);
  if (ec != std::errc() || p != e)
    return 0.0;
  return v;
}

}  // namespace

// ParseAspectRatio decides whether the text is valid at all. A text without ':' is then stored
// through DecimalOrZero and skips SetAspectValue. If that text is not a plain decimal, 0 is
// stored, which the settings read as an unknown aspect.
void SetAspectText(TTaskSettings& S, const std::string& AText) {
  const std::optional<AVRational> aspect = ParseAspectRatio(AText);
  if (!aspect)
    throw FFmpegException("Incorrect aspect ratio specification.");
  // A decimal keeps its own value; two integers are their quotient.
  if (AText.find(':') == std::string::npos)
    S.FrameAspectRatio = DecimalOrZero(AText);
  else
    SetAspectValue(S, *aspect);
}

// Each accepted band is checked against the current size and then subtracted from it, so later
// bands meet the smaller frame. For example, at height 576 a top band of 16 leaves 560, and a
// bottom band must then be below 560. A value of 0 passes and still logs the warning.
void SetCrop(TTaskSettings& S, TCropSide ASide, int AValue) {
  static const char* kVertical =
      "Vertical crop dimensions are outside the range of the original image.\n"
      "Remember to crop first and scale second.";
  static const char* kHorizontal =
      "Horizontal crop dimensions are outside the range of the original image.\n"
      "Remember to crop first and scale second.";
  const bool vertical = ASide == TCropSide::Top || ASide == TCropSide::Bottom;
  if (vertical) {
    if (AValue < 0 || AValue >= S.FrameHeight)
      throw FFmpegException(kVertical);
  } else {
    if (AValue < 0 || AValue >= S.FrameWidth)
      throw FFmpegException(kHorizontal);
  }
  // The names are indexed by the enumerator's value, so they must stay in the order Top, Bottom,
  // Left, Right of TCropSide.
  static const char* kNames[] = {"CropTop", "CropBottom", "CropLeft", "CropRight"};
  TFFLogger::Instance().LogFmt(nullptr, llWarning, "%s is deprecated in favor of the crop avfilter",
                               kNames[static_cast<int>(ASide)]);
  switch (ASide) {
    case TCropSide::Top:
      S.CropTop = AValue;
      S.FrameHeight -= AValue;
      break;
    case TCropSide::Bottom:
      S.CropBottom = AValue;
      S.FrameHeight -= AValue;
      break;
    case TCropSide::Left:
      S.CropLeft = AValue;
      S.FrameWidth -= AValue;
      break;
    case TCropSide::Right:
      S.CropRight = AValue;
      S.FrameWidth -= AValue;
      break;
  }
}

// The text must be exactly 4 bytes. Each byte goes through unsigned char so that a byte above 127
// is not sign-extended into the upper bits. For example, "abcd" packs to 0x64636261.
uint32_t CodecTagFromText(const std::string& AText, const char* AKindName) {
  if (AText.size() != 4)
    RaiseFmt("%s tag parameter must be 4 chars", AKindName);
  const auto b = [&](int i) { return static_cast<uint32_t>(static_cast<unsigned char>(AText[i])); };
  return b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24);
}

namespace {

// PAL or NTSC from a frame rate × 1000 rounded; nullopt for other rates.
std::optional<TDiscNorm> NormOfRate(AVRational ARate) {
  // The rate is multiplied by 1000 and rounded. 30000/1001 gives 29970 and 24000/1001 gives 23976,
  // both NTSC. 25/1 gives 25000, PAL. 30/1 gives 30000 and matches nothing. FILM is never returned
  // here.
  if (ARate.num <= 0 || ARate.den <= 0)
    return std::nullopt;
  const long fr = std::lrint(av_q2d(ARate) * 1000.0);
  if (fr == 25000)
    return TDiscNorm::PAL;
  if (fr == 23976 || fr == 29970)
    return TDiscNorm::NTSC;
  return std::nullopt;
}

// A refused option is only logged, so the rest of the preset is still applied.
void RefusedTargetOption(const char* AName, const std::string& AValue) {
  TFFLogger::Instance().LogFmt(nullptr, llWarning, "Target option %s=%s was not accepted", AName,
                               AValue.c_str());
}

void SetOption(TOptionHolders& AHolders, const char* AName, const char* AValue) {
  if (!AHolders.Set(AName, AValue))
    RefusedTargetOption(AName, AValue);
}

// A figure reaches the holders as the number it is.
void SetNumberOption(TOptionHolders& AHolders, const char* AName, int64_t AValue) {
  if (!AHolders.SetNumber(AName, AValue))
    RefusedTargetOption(AName, std::to_string(AValue));
}

}  // namespace

// Any text other than the three names, including "auto" or an empty text, means no norm is given.
// Only a default of exactly "ntsc" picks NTSC; every other default falls back to PAL.
TDiscNorm DecideTargetNorm(const TTaskSettings& S, const std::string& ANorm,
                           const std::string& ADefaultNorm) {
  std::optional<TDiscNorm> given;
  if (ANorm == "pal")
    given = TDiscNorm::PAL;
  else if (ANorm == "ntsc")
    given = TDiscNorm::NTSC;
  else if (ANorm == "film")
    given = TDiscNorm::FILM;
  return DecideTargetNorm(S, given, ADefaultNorm == "ntsc" ? TDiscNorm::NTSC : TDiscNorm::PAL);
}

// A given norm returns before the frame rate is checked, so an explicit norm works even while the
// rate is unknown. Under "auto" the settings' own rate is tried first, then the input video rates
// in order, and the first match wins.
TDiscNorm DecideTargetNorm(const TTaskSettings& S, std::optional<TDiscNorm> AGiven,
                           TDiscNorm ADefaultNorm) {
  if (AGiven)
    return *AGiven;
  if (S.FrameRate.num <= 0 || S.FrameRate.den <= 0)
    throw FFmpegException("frame_rate is invalid.");
  std::optional<TDiscNorm> found = NormOfRate(S.FrameRate);
  for (size_t i = 0; !found && i < S.InputVideoFrameRates.size(); ++i)
    found = NormOfRate(S.InputVideoFrameRates[i]);
  const TDiscNorm norm = found ? *found : ADefaultNorm;
  if (S.Verbose > 0)
    TFFLogger::Instance().LogFmt(nullptr, llVerbose, "Assuming %s for target.",
                                 norm == TDiscNorm::PAL ? "PAL" : "NTSC");
  return norm;
}

// FILM leaves the switch by break and reaches the final return, 24000/1001.
AVRational TargetNormRate(TDiscNorm ANorm) {
  switch (ANorm) {
    case TDiscNorm::PAL:
      return {25, 1};
    case TDiscNorm::NTSC:
      return {30000, 1001};
    case TDiscNorm::FILM:
      break;
  }
  return {24000, 1001};
}

// Only PAL picks the PAL sizes and GOP, so FILM uses the NTSC figures with its own rate. The frame
// size is the first entry of the norm's list. Clearing both copy switches makes the preset's
// codecs be used for encoding.
void ApplyDiscPreset(TTaskSettings& S, const TDiscFigures& F, TDiscNorm ANorm,
                     TOptionHolders& AHolders) {
  const bool pal = ANorm == TDiscNorm::PAL;
  S.VideoCodecName = F.VideoCodec;
  S.AudioCodecName = F.AudioCodec;
  S.VideoStreamCopy = S.AudioStreamCopy = false;
  S.ForcedFormat = F.Format;
  const TDiscFrameSize size = (pal ? F.PalSizes : F.NtscSizes).front();
  S.FrameWidth = size.Width;
  S.FrameHeight = size.Height;
  // This cannot throw, because every norm rate is positive.
  SetFrameRateValue(S, TargetNormRate(ANorm));
  SetNumberOption(AHolders, "g", pal ? F.PalGop : F.NtscGop);
  SetNumberOption(AHolders, "b", F.VideoBitrate);
  SetNumberOption(AHolders, "maxrate", F.VideoMaxRate);
  SetNumberOption(AHolders, "minrate", F.VideoMinRate);
  SetNumberOption(AHolders, "bufsize", F.VideoBufSize);
  // The scan-offset switch of the old "flags" is the MPEG-2 encoder's own option now.
  if (F.ScanOffset)
    SetOption(AHolders, "scan_offset", "1");
  SetNumberOption(AHolders, "ab", F.AudioBitrate);
  S.AudioSampleRate = F.SampleRate;
  // A mono request is raised to stereo as well. The layout is reset to 0, meaning unknown, so it
  // no longer has to match the old channel count.
  if (F.AlwaysStereo || S.AudioChannels == 1) {
    S.AudioChannels = 2;
    S.ChannelLayout = 0;
  }
  SetNumberOption(AHolders, "packetsize", F.PacketSize);
  // A figure of 0 or less for the mux rate or preload leaves the earlier value in place.
  if (F.MuxRate > 0)
    SetNumberOption(AHolders, "muxrate", F.MuxRate);
  if (F.MuxPreload > 0.0f)
    S.MuxPreload = F.MuxPreload;
  // The preset's aspect is used only when none was set before, so an aspect given ahead of the
  // target is kept.
  if (S.FrameAspectRatio == 0.0) {
    TFFLogger::Instance().LogFmt(nullptr, llInfo, "Assuming %s for aspect ratio", F.AspectText);
    S.FrameAspectRatio = F.Aspect;
  }
}

namespace {

// The DV preset ("dv", "dv50") under ANorm.
void ApplyDvPreset(TTaskSettings& S, const std::string& ATarget, TDiscNorm ANorm) {
  // Only PAL picks 576 lines. "dv50" always uses 4:2:2; otherwise PAL uses 4:2:0, and NTSC and
  // FILM use 4:1:1. FramePixFmtAsked marks the format as given by an option.
  const bool pal = ANorm == TDiscNorm::PAL;
  S.ForcedFormat = "dv";
  SetFrameSizeText(S, pal ? "720x576" : "720x480");
  SetFrameRateValue(S, TargetNormRate(ANorm));
  S.FramePixFmt =
      ATarget == "dv50" ? AV_PIX_FMT_YUV422P : (pal ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_YUV411P);
  S.FramePixFmtAsked = true;
  S.AudioSampleRate = 48000;
  S.AudioChannels = 2;
  S.ChannelLayout = 0;
}

}  // namespace

// A prefix overrides ANorm. For example, "pal-dvd" becomes norm "pal" and target "dvd", with the
// dash cut off by size()-1. The target is checked before the norm is decided, so an unknown target
// throws before any setting changes.
void ApplyTargetPreset(TTaskSettings& S, const std::string& ATarget, const std::string& ANorm,
                       const std::string& ADefaultNorm, TOptionHolders& AHolders) {
  std::string target = ATarget;
  std::string normName = ANorm.empty() ? "auto" : ANorm;
  for (const char* prefix : {"pal-", "ntsc-", "film-"}) {
    const std::string p = prefix;
    if (target.compare(0, p.size(), p) == 0) {
      normName = p.substr(0, p.size() - 1);
      target = target.substr(p.size());
      break;
    }
  }
  const TDiscFigures* disc = DiscFiguresNamed(target.c_str());
  if (disc == nullptr && target != "dv" && target != "dv50")
    throw FFmpegException("Unknown target type");

  const TDiscNorm norm = DecideTargetNorm(S, normName, ADefaultNorm);
  if (disc != nullptr)
    ApplyDiscPreset(S, *disc, norm, AHolders);
  else
    ApplyDvPreset(S, target, norm);
}
