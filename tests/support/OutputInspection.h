// Reads a converted file back for tests: its container, its streams with their codecs, and a
// full decode of every stream counting pictures and samples and measuring their timing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/avutil.h>
#include <libavutil/rational.h>
}

struct TInspectedStream {
  AVMediaType Kind = AVMEDIA_TYPE_UNKNOWN;
  AVCodecID Codec = AV_CODEC_ID_NONE;
  bool AttachedPicture = false;  // a cover picture of the file, not moving pictures
  // Video, from the decoded pictures: their size (0 when they differ from one another), the
  // sample aspect the file gives (0/1 unknown), the number of pictures and the pictures per
  // second between the first and the last presentation time.
  int Width = 0;
  int Height = 0;
  AVRational FrameRate{0, 1};  // the stream's own rate as the container and codec give it
  AVRational SampleAspect{0, 1};
  int64_t Pictures = 0;
  double PicturesPerSecond = 0.0;
  // Audio, from the decoded samples (rate and channels 0 when frames differ).
  int SampleRate = 0;
  int Channels = 0;
  int64_t BitRate = 0;  // bit/s as the stream's headers give it; 0 unknown
  int64_t Samples = 0;
  // Decoded length in seconds: samples / rate, or the span of the pictures plus one picture.
  double DurationSec = 0.0;
  int DecodeErrors = 0;  // packets or frames the decoder refused

  double DisplayAspect() const;
};

struct TInspectedOutput {
  bool Opened = false;
  std::string Error;  // why it could not be opened or decoded
  std::string FormatName;
  double DurationSec = -1.0;  // the container's duration; -1 unknown
  int64_t FileSize = 0;
  std::vector<TInspectedStream> Streams;

  int Count(AVMediaType AKind) const;
  // The first stream of a kind, or null.
  const TInspectedStream* First(AVMediaType AKind) const;
};

// Opens APath, reads its stream parameters and decodes every audio and video stream to the
// end. Codec opens hold the engine's codec lock.
TInspectedOutput InspectOutput(const std::string& APath);
