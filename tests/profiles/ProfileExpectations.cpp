// The expected output of a profile conversion, from the catalogue and the designed rules.
#include "ProfileExpectations.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string_view>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/parseutils.h>
}

#include "engine/transcode/CodecFallback.h"
#include "profiles/ChoiceLists.h"
#include "profiles/ProfileCatalogue.h"

namespace {

// The presets of the disc targets: the values a target gives wherever the job's record leaves
// them open, and the disc standard that wins over the record. Frame rates by norm: PAL 25,
// every other norm 30000/1001.
struct TDiscTarget {
  std::string_view Name;  // also the container it writes
  AVCodecID Video;
  AVCodecID Audio;
  int PalWidth, PalHeight;
  int OtherWidth, OtherHeight;
  int SampleRate;
  bool AlwaysStereo;  // otherwise only a mono input becomes stereo
  // The widths the standard allows at the norm's full height; DVD also allows half height at
  // 352.
  std::array<int, 3> FullWidths;
};
constexpr TDiscTarget kDiscTargets[] = {
    {"vcd", AV_CODEC_ID_MPEG1VIDEO, AV_CODEC_ID_MP2, 352, 288, 352, 240, 44100, true, {352}},
    {"svcd", AV_CODEC_ID_MPEG2VIDEO, AV_CODEC_ID_MP2, 480, 576, 480, 480, 44100, false, {480}},
    {"dvd",
     AV_CODEC_ID_MPEG2VIDEO,
     AV_CODEC_ID_AC3,
     720,
     576,
     720,
     480,
     48000,
     false,
     {720, 704, 352}},
};

// The size a disc keeps for the size asked: an allowed one stays, any other becomes the full
// height size nearest in width.
void DiscFrameSize(const TDiscTarget& ATarget, bool APal, int& AWidth, int& AHeight) {
  const int full = APal ? ATarget.PalHeight : ATarget.OtherHeight;
  bool allowed = false;
  int nearest = ATarget.FullWidths[0];
  for (const int width : ATarget.FullWidths) {
    if (width == 0)
      continue;
    allowed = allowed || (AWidth == width && AHeight == full);
    if (std::abs(width - AWidth) < std::abs(nearest - AWidth))
      nearest = width;
  }
  if (ATarget.Name == "dvd")
    allowed = allowed || (AWidth == 352 && AHeight == full / 2);
  if (!allowed) {
    AWidth = nearest;
    AHeight = full;
  }
}

const TDiscTarget* FindDiscTarget(std::string_view AName) {
  for (const TDiscTarget& target : kDiscTargets) {
    if (target.Name == AName)
      return &target;
  }
  return nullptr;
}

// The encoder of a catalogue name; names of the old library that the current one no longer
// has are carried over as the engine does ("libfaac" is the built-in "aac").
const AVCodec* EncoderOf(std::string_view AName) {
  const std::string name(AName);
  const AVCodec* codec = avcodec_find_encoder_by_name(name.c_str());
  if (codec == nullptr && AName == "libfaac")
    codec = avcodec_find_encoder_by_name("aac");
  return codec;
}

// Containers and codecs that have no place for a sample aspect: a picture written through
// both is shown with square pixels.
bool AspectLost(const AVOutputFormat* AFormat, AVCodecID ACodec) {
  const std::string_view format = AFormat->name;
  const bool containerHasNone = format == "flv" || format == "swf" || format == "rm";
  const bool codecHasNone =
      ACodec == AV_CODEC_ID_FLV1 || ACodec == AV_CODEC_ID_RV10 || ACodec == AV_CODEC_ID_RV20;
  return containerHasNone && codecHasNone;
}

// The default item's value of one of the format's boxes.
TChoiceValue DefaultValue(const TFormatOffer& AOffer, TChoiceKind AKind) {
  const TChoiceOffer& offer = AOffer.Offer(AKind);
  return ChoiceValue(AKind, offer.Default).value_or(TChoiceValue{});
}

double AspectOfText(const std::string& AText) {
  const auto colon = AText.find(':');
  if (colon == std::string::npos)
    return std::atof(AText.c_str());
  const double den = std::atof(AText.c_str() + colon + 1);
  return den > 0 ? std::atof(AText.substr(0, colon).c_str()) / den : 0.0;
}

int ClosestSampleRate(const AVCodec* AEncoder, int ARate) {
  if (AEncoder->supported_samplerates == nullptr)
    return ARate;
  int best = AEncoder->supported_samplerates[0];
  for (const int* rate = AEncoder->supported_samplerates; *rate != 0; ++rate) {
    if (*rate == ARate)
      return ARate;
    if (std::abs(*rate - ARate) < std::abs(best - ARate))
      best = *rate;
  }
  return best;
}

// The encoder a stream ends with: the one asked for, or the container's default of that kind
// when the container refuses it (noted in AMends).
const AVCodec* MendedEncoder(const AVOutputFormat* AFormat, AVMediaType AKind,
                             const AVCodec* AEncoder, const TStreamShape& AShape,
                             std::vector<std::string>& AMends) {
  if (ContainerTakesCodec(AFormat, AKind, AEncoder->id, AShape))
    return AEncoder;
  const AVCodecID fallbackId =
      AKind == AVMEDIA_TYPE_VIDEO ? AFormat->video_codec : AFormat->audio_codec;
  const AVCodec* fallback = avcodec_find_encoder(fallbackId);
  if (fallback == nullptr)
    return AEncoder;
  AMends.push_back(std::string(AKind == AVMEDIA_TYPE_VIDEO ? "video" : "audio") + " codec " +
                   AEncoder->name + " -> " + fallback->name);
  return fallback;
}

}  // namespace

std::string RationalText(AVRational AValue) {
  return std::to_string(AValue.num) + "/" + std::to_string(AValue.den);
}

TExpectedOutput ExpectedOutput(int32_t AProfileNumber, const TClipFacts& AInput) {
  const TProfileFormat& format = *FindProfileFormat(AProfileNumber);
  const TFormatOffer& offer = *FindFormatOffer(AProfileNumber);
  const TDiscTarget* target = FindDiscTarget(DiscTarget(format));
  const bool pal = DiscNorm(format) == "PAL";

  TExpectedOutput expected;
  expected.ProfileNumber = AProfileNumber;
  expected.OutputExt = std::string(format.OutExt);
  expected.DurationSec = AInput.DurationSec;
  // A disc target writes its own container; otherwise the library guesses it from the name.
  const std::string outputName = "output" + expected.OutputExt;
  const AVOutputFormat* container =
      target != nullptr ? av_guess_format(std::string(target->Name).c_str(), nullptr, nullptr)
                        : av_guess_format(nullptr, outputName.c_str(), nullptr);
  expected.FormatName = container->name;
  expected.NavigationStream = expected.FormatName == "dvd";

  // The six boxes' defaults replace the catalogue's size, rates, bit rates and aspect.
  const std::string sizeText = DefaultValue(offer, TChoiceKind::Resolution).Text;
  const std::string rateText = DefaultValue(offer, TChoiceKind::FrameRate).Text;
  const std::string aspectText = DefaultValue(offer, TChoiceKind::Aspect).Text;
  // An empty sample rate keeps the input's.
  const std::string sampleRateText = DefaultValue(offer, TChoiceKind::SampleRate).Text;
  const int sampleRate = target != nullptr        ? target->SampleRate
                         : sampleRateText.empty() ? AInput.SampleRate
                                                  : std::atoi(sampleRateText.c_str());

  if (!IsAudioOnly(format) && AInput.HasVideo) {
    const AVCodec* encoder = nullptr;
    if (!format.VideoCodec.empty()) {
      encoder = EncoderOf(format.VideoCodec);
    } else if (target != nullptr) {
      encoder = avcodec_find_encoder(target->Video);
    } else if (container->video_codec != AV_CODEC_ID_NONE) {
      encoder = avcodec_find_encoder(container->video_codec);
    }
    if (encoder != nullptr) {
      TExpectedVideo video;
      if (!sizeText.empty()) {
        av_parse_video_size(&video.Width, &video.Height, sizeText.c_str());
        if (target != nullptr)
          DiscFrameSize(*target, pal, video.Width, video.Height);
      } else if (target != nullptr) {
        video.Width = pal ? target->PalWidth : target->OtherWidth;
        video.Height = pal ? target->PalHeight : target->OtherHeight;
      } else {
        video.Width = AInput.Width;
        video.Height = AInput.Height;
      }
      AVRational rate = AInput.FrameRate;
      if (target != nullptr) {
        rate = pal ? AVRational{25, 1} : AVRational{30000, 1001};
      } else if (!rateText.empty()) {
        av_parse_video_rate(&rate, rateText.c_str());
      }
      const TStreamShape shape{.Width = video.Width, .Height = video.Height, .FrameRate = rate};
      encoder = MendedEncoder(container, AVMEDIA_TYPE_VIDEO, encoder, shape, expected.Mends);
      if (encoder->supported_framerates != nullptr)
        rate =
            encoder
                ->supported_framerates[av_find_nearest_q_idx(rate, encoder->supported_framerates)];
      video.Codec = encoder->id;
      video.FrameRate = rate;
      // With the container's own timing (variable frame rate) late pictures are dropped but
      // none is duplicated: a higher rate keeps the input's pictures.
      video.PicturesPerSecond = (container->flags & AVFMT_VARIABLE_FPS) != 0
                                    ? std::min(av_q2d(rate), av_q2d(AInput.FrameRate))
                                    : av_q2d(rate);
      video.DisplayAspect = aspectText.empty() ? AInput.DisplayAspect : AspectOfText(aspectText);
      if (AspectLost(container, video.Codec))
        video.DisplayAspect = static_cast<double>(video.Width) / video.Height;
      if (!format.VideoTag.empty()) {
        const std::string tag(format.VideoTag);
        const uint32_t code = static_cast<uint32_t>(static_cast<unsigned char>(tag[0])) |
                              static_cast<uint32_t>(static_cast<unsigned char>(tag[1])) << 8 |
                              static_cast<uint32_t>(static_cast<unsigned char>(tag[2])) << 16 |
                              static_cast<uint32_t>(static_cast<unsigned char>(tag[3])) << 24;
        if (!ContainerTakesTag(container, video.Codec, code))
          expected.Mends.push_back("video tag " + tag + " -> the container's own");
      }
      expected.Video = video;
    }
  }

  if (AInput.HasAudio && !IsPicturesOnly(format)) {
    const AVCodec* encoder = nullptr;
    if (!format.AudioCodec.empty()) {
      encoder = EncoderOf(format.AudioCodec);
    } else if (target != nullptr) {
      encoder = avcodec_find_encoder(target->Audio);
    } else if (container->audio_codec != AV_CODEC_ID_NONE) {
      encoder = avcodec_find_encoder(container->audio_codec);
    }
    if (encoder != nullptr) {
      TExpectedAudio audio;
      if (!format.AudioChannels.empty()) {
        audio.Channels = std::atoi(std::string(format.AudioChannels).c_str());
      } else if (target != nullptr) {
        audio.Channels = target->AlwaysStereo || AInput.Channels == 1 ? 2 : AInput.Channels;
      } else {
        audio.Channels = AInput.Channels;
      }
      const TStreamShape shape{.SampleRate = sampleRate, .Channels = audio.Channels};
      encoder = MendedEncoder(container, AVMEDIA_TYPE_AUDIO, encoder, shape, expected.Mends);
      audio.Codec = encoder->id;
      audio.SampleRate = ClosestSampleRate(encoder, sampleRate);
      expected.Audio = audio;
    }
  }
  return expected;
}
