// Reads a converted file back for tests: its container, its streams with their codecs, and a
// full decode of every audio and video stream counting pictures and samples and measuring
// their timing, level and content.
#pragma once

#include <strings.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/avutil.h>
#include <libavutil/rational.h>
}

// One stream. For a stream without a decoder (subtitles, data) the size, sample aspect, rate
// and channels are the container's.
struct TInspectedStream {
  AVMediaType Kind = AVMEDIA_TYPE_UNKNOWN;
  AVCodecID Codec = AV_CODEC_ID_NONE;
  std::string CodecName;          // the library's short name of Codec, e.g. "mpeg4"
  uint32_t Tag = 0;               // the container's codec tag
  bool AttachedPicture = false;   // a cover picture of the file, not moving pictures
  std::string Language;           // the stream's "language" tag
  AVRational FrameRate{0, 1};     // the stream's own rate as the container and codec give it
  double AverageFrameRate = 0.0;  // the container's average frame rate of the stream
  int64_t BitRate = 0;            // bit/s as the stream's headers give it; 0 unknown

  // Video: the size of the decoded pictures (0 when they differ from one another or none was
  // decoded), the sample aspect the file gives (0/1 unknown),
  // the number of pictures and the pictures per second between the first and the last
  // presentation time.
  int Width = 0;
  int Height = 0;
  AVRational SampleAspect{0, 1};
  std::string PixelFormat;  // the library's name of the stored pictures' format
  int Rotation = 0;         // degrees the file says to turn the pictures clockwise to show them
  int64_t Pictures = 0;
  double PicturesPerSecond = 0.0;
  double MaxGapSec = 0.0;             // largest step between two consecutive pictures
  double MeanLuma = 0.0;              // mean of the first plane over all pictures, 0..255
  std::vector<uint32_t> FrameHashes;  // one per decoded picture when asked for
  // One per decoded picture when asked for: the number it shows as a FrameCounter clip's
  // picture (fixtures::ReadFrameCounter), -1 where none can be read.
  std::vector<int> FrameCounters;
  // The first picture's mean luma in its quarters: top left, top right, bottom left, bottom
  // right.
  std::array<double, 4> FirstQuarterLuma{};

  // Audio, from the decoded samples (rate and channels 0 when frames differ or none was
  // decoded).
  int SampleRate = 0;
  int Channels = 0;
  int64_t Samples = 0;
  double Peak = 0.0;  // largest sample magnitude, 1.0 full scale
  // The largest distance in seconds between where a decoded sound frame starts and where the
  // frame before it ended (a gap or an overlap in the sound's times).
  double MaxSoundJump = 0.0;

  // Decoded length in seconds: samples / rate, or the span of the pictures plus one picture.
  double DurationSec = 0.0;
  // The decoded data's first start and its last end minus its first start, in seconds.
  double FirstTimeSec = 0.0;
  double SpanSec = 0.0;
  int DecodeErrors = 0;  // packets or frames the decoder refused

  // Decoded pictures (video) or samples (audio).
  int64_t Frames() const { return Kind == AVMEDIA_TYPE_AUDIO ? Samples : Pictures; }
  double DisplayAspect() const;
};

struct TInspectedOutput {
  bool Opened = false;
  std::string Error;  // why it could not be opened or decoded
  std::string FormatName;
  double DurationSec = -1.0;  // the container's duration; -1 unknown
  int64_t FileSize = 0;
  std::vector<TInspectedStream> Streams;
  std::vector<std::pair<std::string, std::string>> Tags;  // the container's metadata

  int Count(int AKind) const;
  // The first stream of a kind, or null.
  const TInspectedStream* First(int AKind) const;
  std::vector<const TInspectedStream*> All(int AKind) const;
  // A container tag by key, any case; empty when absent.
  std::string Tag(const std::string& AKey) const;
};

// Opens APath, reads its stream parameters and decodes every audio and video stream to the
// end; AHashes records a checksum per picture. Codec opens hold the engine's codec lock.
TInspectedOutput InspectOutput(const std::string& APath, bool AHashes = false);
