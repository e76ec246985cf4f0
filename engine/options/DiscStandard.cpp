// Keeps a record with a VCD, SVCD or DVD target to the disc standard of its norm.
#include "engine/options/DiscStandard.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <utility>
#include <vector>

#include "core/FFLogger.h"
#include "engine/options/DiscFigures.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

// MPEG-1 audio layer II at 32 to 48 kHz, and AC-3 up to the DVD's limit (bit/s).
constexpr int32_t kMp2Rates[] = {32000,  48000,  56000,  64000,  80000,  96000,  112000,
                                 128000, 160000, 192000, 224000, 256000, 320000, 384000};
constexpr int32_t kDvdAc3Rates[] = {32000,  40000,  48000,  56000,  64000,  80000,  96000,  112000,
                                    128000, 160000, 192000, 224000, 256000, 320000, 384000, 448000};

// What one disc standard fixes under one norm, from its figures.
struct TDiscRules {
  const char* Name = nullptr;  // for the log: "VCD", "SVCD", "DVD"
  // The frame sizes allowed; the first FullSizes of them have the norm's full height.
  std::span<const TDiscFrameSize> Sizes;
  size_t FullSizes = 0;
  int SampleRate = 0;
  std::span<const AVCodecID> AudioCodecs;  // the first is the target's own
  const char* OwnAudioCodec = nullptr;
  int32_t FixedAudioRate = 0;  // 0 none
  // Video rate control: a fixed rate (VCD) or upper limits (0 none).
  int32_t FixedVideoRate = 0;
  int32_t MaxVideoRate = 0;
  int32_t FixedBufSize = 0;
  int32_t MaxBufSize = 0;
  // The program stream's mux rate: fixed (VCD) or at most MaxMuxRate; the rate a record
  // without one gets where the preset names none (SVCD), else 0.
  int32_t FixedMuxRate = 0;
  int32_t MaxMuxRate = 0;
  int32_t UnsetMuxRate = 0;
};

TDiscRules RulesOf(TOptionTargetType ATarget, bool APal) {
  const TDiscFigures* figures = DiscFiguresOf(ATarget);
  const TDiscFigures& f = figures != nullptr ? *figures : *DiscFiguresOf(ttDVD);
  return {.Name = f.Name,
          .Sizes = APal ? f.PalSizes : f.NtscSizes,
          .FullSizes = f.FullSizes,
          .SampleRate = f.SampleRate,
          .AudioCodecs = f.AudioCodecs,
          .OwnAudioCodec = f.AudioCodec,
          .FixedAudioRate = f.FixedAudioBitrate ? f.AudioBitrate : 0,
          .FixedVideoRate = f.FixedVideoRate ? f.VideoBitrate : 0,
          .MaxVideoRate = f.VideoMaxRate,
          .FixedBufSize = f.FixedVideoRate ? f.VideoBufSize : 0,
          .MaxBufSize = f.VideoBufSize,
          .FixedMuxRate = f.FixedMuxRate ? f.MaxMuxRate : 0,
          .MaxMuxRate = f.MaxMuxRate,
          .UnsetMuxRate = f.MuxRate > 0 ? 0 : f.MaxMuxRate};
}

// The codec id of an encoder name; AV_CODEC_ID_NONE for an unknown name.
AVCodecID EncoderId(const std::string& AName) {
  const AVCodec* codec = avcodec_find_encoder_by_name(AName.c_str());
  return codec != nullptr ? codec->id : AV_CODEC_ID_NONE;
}

// The entry of ATable nearest to AValue; a value halfway between two takes the lower one.
int32_t Nearest(std::span<const int32_t> ATable, int32_t AValue) {
  int32_t best = ATable.front();
  for (const int32_t v : ATable) {
    if (std::llabs(static_cast<int64_t>(v) - AValue) <
        std::llabs(static_cast<int64_t>(best) - AValue))
      best = v;
  }
  return best;
}

// Replaces a record's value and notes the change.
class TMender {
 public:
  explicit TMender(std::vector<TDiscChange>& AChanges) : FChanges(AChanges) {}

  template <typename T>
  void Replace(T& AField, TDiscField AWhat, const T& AUsed) const {
    FChanges.push_back({AWhat, AField, AUsed});
    AField = AUsed;
  }

 private:
  std::vector<TDiscChange>& FChanges;
};

void KeepFrameSize(TOutputOptions& O, const TDiscRules& ARules, const TMender& AMender) {
  const TFrameSize asked = O.FrameSize;
  // No size keeps the preset's; a size the engine refuses is left for its message.
  if (asked.Width <= 0 || asked.Height <= 0)
    return;
  for (const TDiscFrameSize& size : ARules.Sizes) {
    if (size.Width == asked.Width && size.Height == asked.Height)
      return;
  }
  TDiscFrameSize used = ARules.Sizes.front();
  for (const TDiscFrameSize& size : ARules.Sizes.first(ARules.FullSizes)) {
    if (std::abs(size.Width - asked.Width) < std::abs(used.Width - asked.Width))
      used = size;
  }
  AMender.Replace(O.FrameSize, TDiscField::FrameSize, TFrameSize{used.Width, used.Height});
}

void KeepFrameRate(TOutputOptions& O, AVRational ANormRate, const TMender& AMender) {
  const AVRational asked = O.FrameRate;
  if (asked.num <= 0 || asked.den <= 0)
    return;
  // The lists write 29.97 for 30000/1001: the same rate to the thousandth is the norm's.
  if (std::lrint(av_q2d(asked) * 1000.0) == std::lrint(av_q2d(ANormRate) * 1000.0))
    O.FrameRate = ANormRate;
  else
    AMender.Replace(O.FrameRate, TDiscField::FrameRate, ANormRate);
}

void KeepAudio(TOutputOptions& O, const TDiscRules& ARules, const TMender& AMender) {
  if (O.AudioSampleRate > 0 && O.AudioSampleRate != ARules.SampleRate)
    AMender.Replace(O.AudioSampleRate, TDiscField::SampleRate, ARules.SampleRate);

  AVCodecID codec = ARules.AudioCodecs.front();
  if (!O.AudioCodec.empty() && O.AudioCodec != "copy") {
    const AVCodecID asked = EncoderId(O.AudioCodec);
    bool allowed = asked == AV_CODEC_ID_NONE;  // unknown: the engine reports it
    for (const AVCodecID id : ARules.AudioCodecs)
      allowed = allowed || asked == id;
    if (allowed)
      codec = asked;
    else
      AMender.Replace(O.AudioCodec, TDiscField::AudioCodec, std::string(ARules.OwnAudioCodec));
  }

  if (O.AudioBitrate <= 0)
    return;
  int32_t used = O.AudioBitrate;
  if (ARules.FixedAudioRate > 0)
    used = ARules.FixedAudioRate;
  else if (codec == AV_CODEC_ID_AC3)
    used = Nearest(kDvdAc3Rates, O.AudioBitrate);
  else if (codec == AV_CODEC_ID_MP2)
    used = Nearest(kMp2Rates, O.AudioBitrate);
  if (used != O.AudioBitrate)
    AMender.Replace(O.AudioBitrate, TDiscField::AudioBitrate, used);
}

void KeepVideoRates(TOutputOptions& O, const TDiscRules& ARules, const TMender& AMender) {
  auto keep = [&AMender](int32_t& AField, TDiscField AWhat, int32_t AFixed, int32_t AMax) {
    if (AField <= 0)
      return;
    if (AFixed > 0 && AField != AFixed)
      AMender.Replace(AField, AWhat, AFixed);
    else if (AMax > 0 && AField > AMax)
      AMender.Replace(AField, AWhat, AMax);
  };
  keep(O.VideoBitrate, TDiscField::VideoBitrate, ARules.FixedVideoRate, ARules.MaxVideoRate);
  keep(O.VideoMaxRate, TDiscField::VideoMaxRate, ARules.FixedVideoRate, ARules.MaxVideoRate);
  keep(O.VideoMinRate, TDiscField::VideoMinRate, ARules.FixedVideoRate, 0);
  keep(O.VideoBufSize, TDiscField::VideoBufSize, ARules.FixedBufSize, ARules.MaxBufSize);
  keep(O.MuxRate, TDiscField::MuxRate, ARules.FixedMuxRate, ARules.MaxMuxRate);
  // The SVCD preset names no mux rate, and the muxer's own estimate from the average bit rates
  // is too low for the peaks the picture may have up to its maximum rate: packets would reach
  // the muxer before its clock lets them in. The disc's own rate (150 sectors of 2324 bytes a
  // second) carries every peak the standard allows.
  if (O.MuxRate <= 0 && ARules.UnsetMuxRate > 0)
    O.MuxRate = ARules.UnsetMuxRate;
}

}  // namespace

TDiscNorm DiscNormOfRecord(const TOutputOptions& AOptions, const TTaskSettings& S) {
  std::optional<TDiscNorm> given;
  if (AOptions.NormType == ntPAL)
    given = TDiscNorm::PAL;
  else if (AOptions.NormType == ntNTSC)
    given = TDiscNorm::NTSC;
  return DecideTargetNorm(S, given,
                          AOptions.NormDefault == ntPAL ? TDiscNorm::PAL : TDiscNorm::NTSC);
}

const char* DiscFieldName(TDiscField AField) {
  switch (AField) {
    case TDiscField::FrameSize:
      return "frame size";
    case TDiscField::FrameRate:
      return "frame rate";
    case TDiscField::SampleRate:
      return "sample rate";
    case TDiscField::AudioCodec:
      return "audio codec";
    case TDiscField::AudioBitrate:
      return "audio bit rate";
    case TDiscField::VideoBitrate:
      return "video bit rate";
    case TDiscField::VideoMaxRate:
      return "maximum video bit rate";
    case TDiscField::VideoMinRate:
      return "minimum video bit rate";
    case TDiscField::VideoBufSize:
      return "video buffer size";
    case TDiscField::MuxRate:
      return "mux rate";
  }
  return "value";
}

TDiscStandardResult ApplyDiscStandard(const TOutputOptions& AOptions, TDiscNorm ANorm) {
  TDiscStandardResult result;
  result.Options = AOptions;
  TOutputOptions& O = result.Options;
  if (O.TargetType == ttIgnore)
    return result;
  const bool pal = ANorm == TDiscNorm::PAL;
  const TDiscRules rules = RulesOf(O.TargetType, pal);
  result.Standard = std::string(rules.Name) + (pal ? " PAL" : " NTSC");
  const TMender mender(result.Changes);
  KeepFrameSize(O, rules, mender);
  KeepFrameRate(O, TargetNormRate(pal ? TDiscNorm::PAL : TDiscNorm::NTSC), mender);
  KeepAudio(O, rules, mender);
  KeepVideoRates(O, rules, mender);
  O.NormType = pal ? ntPAL : ntNTSC;
  return result;
}

std::string DiscValueText(const TDiscValue& AValue) {
  if (const auto* size = std::get_if<TFrameSize>(&AValue))
    return FrameSizeText(*size);
  if (const auto* rate = std::get_if<AVRational>(&AValue))
    return FrameRateText(*rate);
  if (const auto* number = std::get_if<int32_t>(&AValue))
    return std::to_string(*number);
  return std::get<std::string>(AValue);
}

TOutputOptions KeepToDiscStandard(const TOutputOptions& AOptions, TDiscNorm ANorm, void* ASender) {
  TDiscStandardResult result = ApplyDiscStandard(AOptions, ANorm);
  for (const TDiscChange& change : result.Changes)
    TFFLogger::Instance().LogFmt(ASender, llWarning, "%s: %s %s asked for, %s used",
                                 result.Standard.c_str(), DiscFieldName(change.Field),
                                 DiscValueText(change.Asked).c_str(),
                                 DiscValueText(change.Used).c_str());
  return std::move(result.Options);
}
