// Library options of a task: names checked against the libraries' option tables, remembered
// in order and copied into each codec and container the task creates. ExtOptions lines that
// change task settings are handled here as well.
#include "TaskOptionSet.h"

#include <cstdlib>
#include <utility>
#include <vector>

#include "FFLogger.h"
#include "FFmpegException.h"
#include "OptionRecords.h"

extern "C" {
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

// Every byte up to the space character, control bytes included, counts as blank; bytes from 0x80
// up stay, because of the unsigned cast. For example, " \tb \n" becomes "b", and an all-blank text
// becomes empty.
std::string Trim(const std::string& AText) {
  size_t b = 0;
  size_t e = AText.size();
  while (b < e && static_cast<unsigned char>(AText[b]) <= ' ')
    ++b;
  while (e > b && static_cast<unsigned char>(AText[e - 1]) <= ' ')
    --e;
  return AText.substr(b, e - b);
}

// Gives the option flag that limits a codec search to one media kind. Any other kind gives 0, and
// with 0 the search applies no kind filter.
int KindFlag(AVMediaType AKind) {
  switch (AKind) {
    case AVMEDIA_TYPE_VIDEO:
      return AV_OPT_FLAG_VIDEO_PARAM;
    case AVMEDIA_TYPE_AUDIO:
      return AV_OPT_FLAG_AUDIO_PARAM;
    case AVMEDIA_TYPE_SUBTITLE:
      return AV_OPT_FLAG_SUBTITLE_PARAM;
    default:
      return 0;
  }
}

// True when the codec option table (with every codec's private options) declares AName for
// AKind.
bool CodecKnows(const std::string& AName, AVMediaType AKind) {
  // AV_OPT_SEARCH_FAKE_OBJ lets the class be searched without a context instance, and
  // AV_OPT_SEARCH_CHILDREN also reaches each codec's private options.
  const AVClass* cls = avcodec_get_class();
  const AVOption* o = av_opt_find(&cls, AName.c_str(), nullptr, KindFlag(AKind),
                                  AV_OPT_SEARCH_CHILDREN | AV_OPT_SEARCH_FAKE_OBJ);
  return o != nullptr;
}

bool FormatKnows(const std::string& AName) {
  const AVClass* cls = avformat_get_class();
  return av_opt_find(&cls, AName.c_str(), nullptr, 0,
                     AV_OPT_SEARCH_CHILDREN | AV_OPT_SEARCH_FAKE_OBJ) != nullptr;
}

// Unlike the codec and container checks, this search leaves out child classes.
bool ScalerKnows(const std::string& AName) {
  const AVClass* cls = sws_get_class();
  return av_opt_find(&cls, AName.c_str(), nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ) != nullptr;
}

}  // namespace

struct TTaskOptionSet::TImpl {
  explicit TImpl(TTaskOptionHost& AHost) : Host(AHost) {}
  TTaskOptionHost& Host;
  struct TEntry {
    std::string Name;
    std::string Value;
    // Kinds uses bit (1 << AVMediaType), so video is 1, audio 2 and subtitle 8; an option such as
    // "b" that is known to both video and audio gets 3.
    int Kinds = 0;  // bit per AVMediaType for codec options; -1 for container, -2 scaler
  };
  std::vector<TEntry> Entries;
  // Kept apart from Entries so that SwsFlags() needs no parsing; it is replaced only by a valid
  // "sws_flags" value.
  int SwsFlags = SWS_BICUBIC;
};

TTaskOptionSet::TTaskOptionSet(TTaskOptionHost& AHost) : FImpl(std::make_unique<TImpl>(AHost)) {}
TTaskOptionSet::~TTaskOptionSet() = default;

bool TTaskOptionSet::SetLibOption(const std::string& AName, const std::string& AValue) {
  std::string name = Trim(AName);
  const std::string value = Trim(AValue);
  if (name.empty() || value.empty())
    return false;
  int kinds = 0;
  for (AVMediaType k : {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO, AVMEDIA_TYPE_SUBTITLE})
    if (CodecKnows(name, k))
      kinds |= 1 << k;
  // The lookup order is codec table, then container, then scaler, then a kind-prefixed name. A
  // name the codec table knows is never stored as a container or scaler option.
  if (kinds == 0 && FormatKnows(name)) {
    kinds = -1;
  } else if (kinds == 0 && ScalerKnows(name)) {
    kinds = -2;
  } else if (kinds == 0 && name.size() > 1 &&
             (name[0] == 'a' || name[0] == 'v' || name[0] == 's')) {
    const AVMediaType k = name[0] == 'a'   ? AVMEDIA_TYPE_AUDIO
                          : name[0] == 'v' ? AVMEDIA_TYPE_VIDEO
                                           : AVMEDIA_TYPE_SUBTITLE;
    if (CodecKnows(name.substr(1), k)) {
      name = name.substr(1);
      kinds = 1 << k;
    }
  }
  if (kinds == 0)
    return false;
  // The flags are parsed now so that a bad value rejects the whole option and nothing is
  // remembered.
  if (kinds == -2 && name == "sws_flags") {
    const AVClass* cls = sws_get_class();
    int flags = 0;
    if (av_opt_eval_flags(&cls, av_opt_find(&cls, "sws_flags", nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ),
                          value.c_str(), &flags) < 0)
      return false;
    FImpl->SwsFlags = flags;
  }
  // Duplicates are appended, not merged. Entries are applied in order, so the last value given for
  // a name wins.
  FImpl->Entries.push_back({name, value, kinds});
  return true;
}

void TTaskOptionSet::ApplyToCodec(AVCodecContext* ACtx, AVMediaType AKind, bool AEncoder) const {
  (void)AEncoder;
  for (const auto& e : FImpl->Entries) {
    // Skips container and scaler entries (negative Kinds) and codec entries that lack the bit for
    // AKind.
    if (e.Kinds <= 0 || !(e.Kinds & (1 << AKind)))
      continue;
    // Entries were checked against every codec, so an option private to another codec is skipped
    // here without a warning.
    if (!av_opt_find(ACtx, e.Name.c_str(), nullptr, 0, AV_OPT_SEARCH_CHILDREN))
      continue;
    // A rejected value only logs a warning; the remaining options are still applied.
    if (av_opt_set(ACtx, e.Name.c_str(), e.Value.c_str(), AV_OPT_SEARCH_CHILDREN) < 0)
      TFFLogger::Instance().LogFmt(nullptr, llWarning, "Invalid value \"%s\" for option \"%s\"",
                                   e.Value.c_str(), e.Name.c_str());
  }
}

void TTaskOptionSet::ApplyToFormat(AVFormatContext* ACtx, bool AOutput,
                                   AVDictionary** AOptions) const {
  (void)AOutput;
  for (const auto& e : FImpl->Entries) {
    if (e.Kinds != -1)
      continue;
    // With a null context nothing is added to AOptions.
    if (ACtx && av_opt_find(ACtx, e.Name.c_str(), nullptr, 0, AV_OPT_SEARCH_CHILDREN))
      av_dict_set(AOptions, e.Name.c_str(), e.Value.c_str(), 0);
  }
}

int TTaskOptionSet::Strictness() const {
  // Runs the video options through a scratch context and reads the strictness that results. If
  // allocation fails, the normal level is returned.
  AVCodecContext* ctx = avcodec_alloc_context3(nullptr);
  if (!ctx)
    return FF_COMPLIANCE_NORMAL;
  ApplyToCodec(ctx, AVMEDIA_TYPE_VIDEO, true);
  const int strict = ctx->strict_std_compliance;
  avcodec_free_context(&ctx);
  return strict;
}

int TTaskOptionSet::SwsFlags() const {
  return FImpl->SwsFlags;
}

void TTaskOptionSet::ApplyPreset(const std::string& AKey, const std::string& AValue) {
  if (AKey.empty() || AValue.empty())
    return;
  RaiseFmt("Preset \"%s\" not found", AValue.c_str());
}

void TTaskOptionSet::Dispatch(const std::string& AName, const std::string& AValue) {
  TTaskSettings& s = FImpl->Host.Settings();
  const std::string& n = AName;
  // Only the exact text "0" turns a switch off; any other value, such as "1" or "no", turns it on.
  auto flag = [&]() { return AValue != "0"; };
  if (n == "vcodec" || n == "acodec" || n == "scodec") {
    // "copy" clears the codec name and marks the stream for copying. Any other value names an
    // encoder and turns copying off.
    const bool copy = AValue == "copy";
    if (n == "vcodec") {
      s.VideoCodecName = copy ? "" : AValue;
      s.VideoStreamCopy = copy;
    } else if (n == "acodec") {
      s.AudioCodecName = copy ? "" : AValue;
      s.AudioStreamCopy = copy;
    } else {
      s.SubtitleCodecName = copy ? "" : AValue;
      s.SubtitleStreamCopy = copy;
    }
  } else if (n == "s") {
    SetFrameSizeText(s, AValue);
  } else if (n == "r") {
    SetFrameRateText(s, AValue);
  } else if (n == "aspect") {
    SetAspectText(s, AValue);
  } else if (n == "f") {
    s.ForcedFormat = AValue;
  } else if (n == "vsync") {
    s.VideoSyncMethod = std::atoi(AValue.c_str());
  } else if (n == "async") {
    s.AudioSyncMethod = std::atoi(AValue.c_str());
  } else if (n == "vn") {
    s.VideoDisable = flag();
  } else if (n == "an") {
    s.AudioDisable = flag();
  } else if (n == "sn") {
    s.SubtitleDisable = flag();
  } else if (n == "ar") {
    // A value that is zero, negative or not a number leaves the earlier sample rate as it is.
    if (std::atoi(AValue.c_str()) > 0)
      s.AudioSampleRate = std::atoi(AValue.c_str());
  } else if (n == "ac") {
    if (std::atoi(AValue.c_str()) > 0)
      s.AudioChannels = std::atoi(AValue.c_str());
  } else if (n == "vol") {
    s.AudioVolume = std::atoi(AValue.c_str());
  } else if (n == "vf" || n == "vfilters") {
    s.VideoFilters = AValue;
  } else if (n == "deinterlace") {
    s.DoDeinterlace = flag();
  } else if (n == "newvideo") {
    FImpl->Host.NewStream(AVMEDIA_TYPE_VIDEO);
  } else if (n == "newaudio") {
    FImpl->Host.NewStream(AVMEDIA_TYPE_AUDIO);
  } else if (n == "newsubtitle") {
    FImpl->Host.NewStream(AVMEDIA_TYPE_SUBTITLE);
  } else if (n == "target") {
    // The preset's library options go through SetLibOption, so they are checked and remembered
    // like the user's own.
    ApplyTargetPreset(
        s, AValue, "auto", "ntsc",
        [this](const std::string& k, const std::string& v) { return SetLibOption(k, v); });
  } else if (n == "threads") {
    throw FFmpegException("TODO: option - " + n);
  } else if (n == "qscale") {
    const double q = std::atof(AValue.c_str());
    // Written as !(q > 0.0) so that NaN is rejected too; non-numeric text parses as 0 and throws.
    if (!(q > 0.0) || q > 255.0)
      throw FFmpegException("qscale must be > 0.0 and <= 255");
    s.VideoQScale = static_cast<float>(q);
  } else {
    // Any other name is tried as a library option. An unknown one is dropped without an exception.
    SetLibOption(n, AValue);
  }
}
