// The one place where a new output stream's encoder and codec tag are mended when the
// container refuses the pair the task asked for: the stream takes the container's own default
// codec of that kind, or the container's own tag for the codec, and the log says so. Also the
// picture sizes that encoders refuse, fitted to the nearest size they take.
//
// Several catalogue formats name pairs that the current libraries refuse (AAC in an MPEG
// program stream, the tag "DX50" in MP4); without this the task would fail when it writes the
// header. The engine calls MendOutputCodec while it creates an encoded audio or video stream,
// after the codec has been named or guessed and before the encoder is set up from it.
#pragma once

#include <cstdint>
#include <string>

#include "engine/options/OptionHolders.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

// What is known of a stream when its codec is chosen; used only to ask a container that
// cannot answer from its tables (a header is then written into memory with such a stream).
struct TStreamShape {
  int Width = 0;  // video
  int Height = 0;
  AVRational FrameRate{25, 1};
  int SampleRate = 44100;  // audio
  int Channels = 2;
};

// Whether AFormat stores a stream of codec ACodecId of kind AKind. The container's default
// codec of that kind is always taken; otherwise the container's own answer when it gives one;
// otherwise a header with such a stream, shaped by AShape, is written into memory, and the
// answer is whether that succeeds (the container's refusal then appears in the log).
bool ContainerTakesCodec(const AVOutputFormat* AFormat, AVMediaType AKind, AVCodecID ACodecId,
                         const TStreamShape& AShape);

// Whether AFormat accepts the four-character tag ATag on a stream of ACodecId: the container
// has no tag tables, or its tables give ATag to this codec, or they know neither ATag nor the
// codec. A tag of 0 is always accepted.
bool ContainerTakesTag(const AVOutputFormat* AFormat, AVCodecID ACodecId, uint32_t ATag);

// The encoder and tag a new output stream gets.
struct TCodecChoice {
  const AVCodec* Encoder = nullptr;
  uint32_t CodecTag = 0;
  // Empty when the request stands; otherwise what was changed, as logged.
  std::string Note;
};

// Mends the request for a new encoded stream of kind AKind (audio or video) in AFormat:
// ARequested (not null) is the encoder named or guessed, ATag the tag asked for (0 none). When
// the container does not take ARequested's codec and has a default codec of that kind with an
// encoder, that encoder is chosen instead; when it does not take ATag for the chosen codec,
// the tag becomes 0 so that the container writes its own. Each change is logged at level
// Warning through the process-wide logger with ASender. Any thread; holds no lock.
TCodecChoice MendOutputCodec(const AVOutputFormat* AFormat, AVMediaType AKind,
                             const AVCodec* ARequested, uint32_t ATag, const TStreamShape& AShape,
                             void* ASender = nullptr);

// The picture size nearest to AWidth x AHeight that an encoder of ACodecId fed pictures of
// AFormat takes: whole chroma samples for subsampled formats (an even width and height for
// 4:2:0, an even width for 4:2:2), multiples of 4 for H.263+ and RealVideo 2.0, of 16 for
// RealVideo 1.0, and one of the five standard sizes for H.263. True when the size changed;
// an unknown size (0) stays.
bool FitFrameSize(AVCodecID ACodecId, AVPixelFormat AFormat, int& AWidth, int& AHeight);

// A codec tag as text ("DX50"); unprintable bytes as "[n]".
std::string CodecTagText(uint32_t ATag);

// Looks up the encoder (AEncoder) or decoder named AName for a stream of AKind; null for an
// empty name. An old encoder name is taken as the current library's. Throws FFmpegException
// for an unknown name, a codec of another kind, or an experimental codec while the
// strictness AStrict does not allow one.
const AVCodec* FindCodec(const std::string& AName, AVMediaType AKind, bool AEncoder, int AStrict);

// Codec strictness ("strict") of a task's option holders, for codec lookups.
int CodecStrictness(const TOptionHolders& AHolders);
