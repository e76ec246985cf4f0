// The option holders of one task: five codec holders by media kind, the container holder and
// the scaler holder, the library option setter over them, and the copying of what was set
// into the decoders, encoders, containers and scalers the task creates.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/options/OptionHolder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

class TOptionHolders {
 public:
  // Fresh holders; the scaler holder starts with ASwsFlags (SWS_BICUBIC ...) as its flags.
  // Throws std::bad_alloc when the library cannot allocate a holder object.
  explicit TOptionHolders(int ASwsFlags = SWS_BICUBIC);
  TOptionHolders(const TOptionHolders&) = delete;
  TOptionHolders& operator=(const TOptionHolders&) = delete;

  // The library option setter. Name and value are trimmed; an empty one gives false. The
  // name goes to every codec holder (video, audio, data, subtitle, attachment) whose media
  // kind the option belongs to (the data and attachment holders take any codec option); a
  // rejected value stops there. When no codec holder knows it: the container holder, then the
  // scaler holder. Still unknown and starting with "a", "v" or "s": the rest of the name in
  // the audio, video or subtitle holder ("vb" is video "b", "abt" audio "bt"). A rejected
  // value logs "Invalid value \"%s\" for option \"%s\"" at error level in the library's log.
  // On success the name joins Names(), and a non-zero debug option of the video holder
  // ("debug") or of the container ("fdebug") switches the logger to llDebug.
  bool Set(const std::string& AName, const std::string& AValue);
  // Set for a number (a record's bit rate, ...): the same holders in the same order take it,
  // as a number where the option is a generic integer one (TOptionHolder::SetNumber). AName is
  // not trimmed.
  bool SetNumber(const std::string& AName, int64_t AValue);

  // Every name set successfully, once per successful Set, in order, as the caller gave it.
  const std::vector<std::string>& Names() const { return FNames; }

  // The holder of a media kind (video, audio, data, subtitle, attachment).
  TOptionHolder& Codec(AVMediaType AKind);
  const TOptionHolder& Codec(AVMediaType AKind) const;
  TOptionHolder& Container() { return *FContainer; }
  const TOptionHolder& Container() const { return *FContainer; }
  TOptionHolder& Scaler() { return *FScaler; }
  const TOptionHolder& Scaler() const { return *FScaler; }

  // Bit rate ("b") stored in the holder of AKind, bits per second.
  int64_t BitRate(AVMediaType AKind) const;
  // The scaler flags: those the holders were made with, as changed by "sws_flags" lines.
  int ScalerFlags() const;

  // Copies into ACodec (allocated with avcodec_alloc_context3 for its codec, not opened) the
  // options of the holder of the codec's media kind that the codec declares for encoding
  // (AEncoder) or decoding and that media kind, generic ones and the codec's private ones.
  // Returns 0 or the first library error (every rejected value is logged).
  int ApplyCodecOptions(AVCodecContext* ACodec, bool AEncoder) const;
  // The same options as a dictionary for avcodec_open2; the caller frees it (av_dict_free).
  AVDictionary* CodecOptions(const AVCodec* ACodec, bool AEncoder) const;
  // Copies the container options declared for muxing (AEncoder) or demuxing into AFormat,
  // generic ones and, when AFormat already has its private data (an output context from
  // avformat_alloc_output_context2, an opened input), the format's private ones.
  int ApplyFormatOptions(AVFormatContext* AFormat, bool AEncoder) const;
  // The container options for avformat_open_input (APrivateClass: the input format's
  // private class or null) or avformat_write_header (the output format's); caller frees.
  AVDictionary* FormatOptions(const AVClass* APrivateClass, bool AEncoder) const;
  // Copies the scaler options set so far into AScaler (from sws_alloc_context, before
  // sws_init_context).
  int ApplyScalerOptions(SwsContext* AScaler) const;

 private:
  using TSetter = std::function<TOptionHolder::TResult(TOptionHolder& AHolder,
                                                       const std::string& AName, bool AAnyKind)>;
  // Gives AName to the codec holders, else the container, else the scaler, else by its kind
  // prefix to one codec holder, each through ASet; AValueText is the value for the log.
  bool Route(const std::string& AName, const std::string& AValueText, const TSetter& ASet);
  bool DebugRequested() const;

  std::array<std::unique_ptr<TOptionHolder>, 5> FCodecs;
  std::unique_ptr<TOptionHolder> FContainer;
  std::unique_ptr<TOptionHolder> FScaler;
  std::vector<std::string> FNames;
};
