// The library option setter over a task's holders and the copying into created objects.
#include "engine/options/OptionHolders.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "core/FFLogger.h"
#include "core/TextHelpers.h"
#include "engine/options/OptionRecords.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

// The order of these kinds is the order of FCodecs: slot i holds the holder of kHolderKinds[i],
// and Route offers a name to the codec holders in this order, video first.
constexpr std::array<AVMediaType, 5> kHolderKinds = {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO,
                                                     AVMEDIA_TYPE_DATA, AVMEDIA_TYPE_SUBTITLE,
                                                     AVMEDIA_TYPE_ATTACHMENT};

// The option flag of a media kind; the data and attachment holders take any option.
int KindFlag(AVMediaType AKind) {
  // Data and attachment fall to the default, so their holders get 0 as kind flag and accept any
  // option of their classes.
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

// Maps a media kind to its slot in FCodecs, or -1 for a kind without a holder, which Codec turns
// into an exception and the Apply and Options methods into doing nothing.
int HolderIndex(AVMediaType AKind) {
  for (size_t i = 0; i < kHolderKinds.size(); ++i) {
    if (kHolderKinds[i] == AKind)
      return static_cast<int>(i);
  }
  return -1;
}

// Skips null classes (codecs or formats without private options) and duplicates, so a class shared
// by several codecs is checked once, at the place of its first appearance.
void AddClass(std::vector<const AVClass*>& AList, const AVClass* AClass) {
  if (AClass != nullptr && std::find(AList.begin(), AList.end(), AClass) == AList.end()) {
    AList.push_back(AClass);
  }
}

// Private classes of the codecs of each media kind, in the order a private value is checked:
// the libx264 encoder first (the old option names translate to its options), then the other
// encoders, then the decoders. The codec list is fixed for the life of the process.
const std::vector<const AVClass*>& CodecPrivateClasses(AVMediaType AKind) {
  // Built once on the first call; every later call, for any kind, reads the same lists. AKind
  // indexes the array directly, so it must lie in 0..AVMEDIA_TYPE_NB-1, which the kinds of
  // kHolderKinds do.
  static const std::array<std::vector<const AVClass*>, AVMEDIA_TYPE_NB> kClasses = [] {
    std::array<std::vector<const AVClass*>, AVMEDIA_TYPE_NB> out;
    if (const AVCodec* x264 = avcodec_find_encoder_by_name("libx264")) {
      AddClass(out[AVMEDIA_TYPE_VIDEO], x264->priv_class);
    }
    // Two passes over the codec list, encoders then decoders, so every encoder class precedes
    // every decoder class; libx264's class stays first because AddClass skips it when met again.
    for (const bool encoders : {true, false}) {
      void* it = nullptr;
      while (const AVCodec* c = av_codec_iterate(&it)) {
        // Codecs with an out-of-range kind are skipped so that out[c->type] stays inside the
        // array.
        if (c->type < 0 || c->type >= AVMEDIA_TYPE_NB)
          continue;
        if ((av_codec_is_encoder(c) != 0) == encoders)
          AddClass(out[c->type], c->priv_class);
      }
    }
    return out;
  }();
  return kClasses[AKind];
}

// Private classes of every muxer, then every demuxer.
const std::vector<const AVClass*>& FormatPrivateClasses() {
  // Muxer classes come before demuxer classes, so a name declared by both is checked against the
  // muxer's option.
  static const std::vector<const AVClass*> kClasses = [] {
    std::vector<const AVClass*> out;
    void* it = nullptr;
    while (const AVOutputFormat* f = av_muxer_iterate(&it))
      AddClass(out, f->priv_class);
    // The iterator must be reset before the demuxer walk, or it would continue from the end of the
    // muxer list.
    it = nullptr;
    while (const AVInputFormat* f = av_demuxer_iterate(&it))
      AddClass(out, f->priv_class);
    return out;
  }();
  return kClasses;
}

// Turns a null from a library allocator into std::bad_alloc, so construction fails before a holder
// could take a null object.
template <typename T>
T* Checked(T* APointer) {
  if (APointer == nullptr)
    throw std::bad_alloc();
  return APointer;
}

}  // namespace

// Each of the five codec holders gets its own context allocated without a codec; the free lambda
// copies the pointer into a local because avcodec_free_context takes a pointer to it.
TOptionHolders::TOptionHolders(int ASwsFlags) {
  for (size_t i = 0; i < kHolderKinds.size(); ++i) {
    const AVMediaType kind = kHolderKinds[i];
    FCodecs[i] = std::make_unique<TOptionHolder>(
        Checked(avcodec_alloc_context3(nullptr)),
        [](void* AObject) {
          AVCodecContext* c = static_cast<AVCodecContext*>(AObject);
          avcodec_free_context(&c);
        },
        KindFlag(kind), kind, CodecPrivateClasses(kind));
  }
  // Container and scaler holders take options of any kind (kind flag 0) and translate no old
  // names; the scaler holder has no private classes.
  FContainer = std::make_unique<TOptionHolder>(
      Checked(avformat_alloc_context()),
      [](void* AObject) { avformat_free_context(static_cast<AVFormatContext*>(AObject)); }, 0,
      AVMEDIA_TYPE_UNKNOWN, FormatPrivateClasses());
  FScaler = std::make_unique<TOptionHolder>(
      Checked(sws_alloc_context()),
      [](void* AObject) { sws_freeContext(static_cast<SwsContext*>(AObject)); }, 0,
      AVMEDIA_TYPE_UNKNOWN, std::vector<const AVClass*>{});
  // Seeds the scaler flags, so ScalerFlags returns ASwsFlags until a "sws_flags" line changes
  // them.
  av_opt_set_int(FScaler->Object(), "sws_flags", ASwsFlags, 0);
}

bool TOptionHolders::Set(const std::string& AName, const std::string& AValue) {
  const std::string name = TrimText(AName);
  const std::string value = TrimText(AValue);
  if (name.empty() || value.empty())
    return false;
  // The lambda holds the trimmed value by reference, which stays valid because Route calls it
  // before Set returns.
  return Route(name, value,
               [&value](TOptionHolder& AHolder, const std::string& AOption, bool AAnyKind) {
                 return AHolder.Set(AOption, value, AAnyKind);
               });
}

bool TOptionHolders::SetNumber(const std::string& AName, int64_t AValue) {
  if (AName.empty())
    return false;
  // The decimal text is used only in the error log; the holders receive the number itself.
  return Route(AName, std::to_string(AValue),
               [AValue](TOptionHolder& AHolder, const std::string& AOption, bool AAnyKind) {
                 return AHolder.SetNumber(AOption, AValue, AAnyKind);
               });
}

bool TOptionHolders::Route(const std::string& AName, const std::string& AValueText,
                           const TSetter& ASet) {
  using R = TOptionHolder::TResult;
  // A name may be stored by several codec holders; the result is Set once any of them stored it,
  // but a Rejected from any holder ends the loop and the whole call returns false, while holders
  // asked earlier keep what they stored.
  R result = R::Unknown;
  for (const auto& holder : FCodecs) {
    const R r = ASet(*holder, AName, false);
    if (r == R::Rejected) {
      result = r;
      break;
    }
    if (r == R::Set)
      result = r;
  }
  // The container and scaler are asked only when no codec holder knew the name, so a name declared
  // by a codec and the container goes to the codecs only.
  if (result == R::Unknown)
    result = ASet(*FContainer, AName, false);
  if (result == R::Unknown)
    result = ASet(*FScaler, AName, false);
  // Example: "vb" with "2M": no holder knows "vb", so 'v' picks the video holder and "b" is set
  // there with AAnyKind true, which waives the video kind flag. A one-letter name is never split.
  if (result == R::Unknown && AName.size() > 1 &&
      (AName[0] == 'a' || AName[0] == 'v' || AName[0] == 's')) {
    const AVMediaType kind = AName[0] == 'a'   ? AVMEDIA_TYPE_AUDIO
                             : AName[0] == 'v' ? AVMEDIA_TYPE_VIDEO
                                               : AVMEDIA_TYPE_SUBTITLE;
    result = ASet(Codec(kind), AName.substr(1), true);
  }

  switch (result) {
    case R::Unknown:
      return false;
    case R::Rejected:
      av_log(nullptr, AV_LOG_ERROR, "Invalid value \"%s\" for option \"%s\"\n", AValueText.c_str(),
             AName.c_str());
      return false;
    case R::Set:
      break;
  }
  // The name is recorded as given, with its prefix: "vb", not "b".
  FNames.push_back(AName);
  // Checked after each successful set, so a non-zero "debug" or "fdebug" raises the log level at
  // once; nothing here lowers it again.
  if (DebugRequested())
    TFFLogger::Instance().SetLogLevel(llDebug);
  return true;
}

bool TOptionHolders::DebugRequested() const {
  int64_t debug = 0;
  int64_t fdebug = 0;
  // Results are ignored; a failed read leaves the value at 0.
  av_opt_get_int(Codec(AVMEDIA_TYPE_VIDEO).Object(), "debug", 0, &debug);
  av_opt_get_int(FContainer->Object(), "fdebug", 0, &fdebug);
  return debug != 0 || fdebug != 0;
}

TOptionHolder& TOptionHolders::Codec(AVMediaType AKind) {
  const int i = HolderIndex(AKind);
  if (i < 0)
    throw std::out_of_range("no option holder for this media kind");
  return *FCodecs[i];
}

const TOptionHolder& TOptionHolders::Codec(AVMediaType AKind) const {
  return const_cast<TOptionHolders*>(this)->Codec(AKind);
}

int64_t TOptionHolders::BitRate(AVMediaType AKind) const {
  // Reads the field of the holder's codec context directly: the value "b" was set to, or the
  // context default.
  return static_cast<const AVCodecContext*>(Codec(AKind).Object())->bit_rate;
}

int TOptionHolders::ScalerFlags() const {
  int64_t flags = 0;
  av_opt_get_int(FScaler->Object(), "sws_flags", 0, &flags);
  return static_cast<int>(flags);
}

int TOptionHolders::ApplyCodecOptions(AVCodecContext* ACodec, bool AEncoder) const {
  if (ACodec == nullptr || HolderIndex(ACodec->codec_type) < 0)
    return 0;
  // Example: a video encoder asks AV_OPT_FLAG_ENCODING_PARAM | AV_OPT_FLAG_VIDEO_PARAM, so only
  // options carrying both flags are copied; data and attachment codecs add 0.
  const int flags = (AEncoder ? AV_OPT_FLAG_ENCODING_PARAM : AV_OPT_FLAG_DECODING_PARAM) |
                    KindFlag(ACodec->codec_type);
  // priv_data is passed only when the codec has a private class, since only then does it hold an
  // object options can be set on.
  void* priv = (ACodec->codec != nullptr && ACodec->codec->priv_class != nullptr)
                   ? ACodec->priv_data
                   : nullptr;
  return Codec(ACodec->codec_type).ApplyTo(ACodec, priv, flags);
}

AVDictionary* TOptionHolders::CodecOptions(const AVCodec* ACodec, bool AEncoder) const {
  AVDictionary* dict = nullptr;
  if (ACodec == nullptr || HolderIndex(ACodec->type) < 0)
    return dict;
  const int flags =
      (AEncoder ? AV_OPT_FLAG_ENCODING_PARAM : AV_OPT_FLAG_DECODING_PARAM) | KindFlag(ACodec->type);
  Codec(ACodec->type).AddTo(&dict, avcodec_get_class(), ACodec->priv_class, flags);
  return dict;
}

int TOptionHolders::ApplyFormatOptions(AVFormatContext* AFormat, bool AEncoder) const {
  if (AFormat == nullptr)
    return 0;
  const AVClass* privClass = nullptr;
  // A muxing context uses the output format's private class, a demuxing one the input format's;
  // without one, only generic options are copied.
  if (AEncoder && AFormat->oformat != nullptr)
    privClass = AFormat->oformat->priv_class;
  if (!AEncoder && AFormat->iformat != nullptr)
    privClass = AFormat->iformat->priv_class;
  void* priv = (privClass != nullptr) ? AFormat->priv_data : nullptr;
  return FContainer->ApplyTo(AFormat, priv,
                             AEncoder ? AV_OPT_FLAG_ENCODING_PARAM : AV_OPT_FLAG_DECODING_PARAM);
}

AVDictionary* TOptionHolders::FormatOptions(const AVClass* APrivateClass, bool AEncoder) const {
  AVDictionary* dict = nullptr;
  FContainer->AddTo(&dict, avformat_get_class(), APrivateClass,
                    AEncoder ? AV_OPT_FLAG_ENCODING_PARAM : AV_OPT_FLAG_DECODING_PARAM);
  return dict;
}

int TOptionHolders::ApplyScalerOptions(SwsContext* AScaler) const {
  if (AScaler == nullptr)
    return 0;
  // Flags 0 ask no bits, so every scaler option set so far is offered to AScaler.
  return FScaler->ApplyTo(AScaler, nullptr, 0);
}
