// What converting a known clip through a catalogue profile with its default choices must give,
// derived in one place from the catalogue row, the format's default choices, the disc target
// presets and the rules by which the engine sets up its outputs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/rational.h>
}

// What the test knows of its input clip.
struct TClipFacts {
  bool HasVideo = false;
  int Width = 0;
  int Height = 0;
  AVRational FrameRate{0, 1};
  double DisplayAspect = 0.0;  // width / height times the sample aspect
  bool HasAudio = false;
  int SampleRate = 0;
  int Channels = 0;
  double DurationSec = 0.0;
};

struct TExpectedVideo {
  AVCodecID Codec = AV_CODEC_ID_NONE;
  int Width = 0;
  int Height = 0;
  // The encoder's frame rate, and the pictures per second the file holds: the container's
  // own timing may pass the input's pictures through without duplicating any.
  AVRational FrameRate{0, 1};
  double PicturesPerSecond = 0.0;
  // The display aspect a reader shows: the aspect asked for, or width / height when neither
  // the codec nor the container can store a sample aspect.
  double DisplayAspect = 0.0;
};

struct TExpectedAudio {
  AVCodecID Codec = AV_CODEC_ID_NONE;
  int SampleRate = 0;
  int Channels = 0;
};

struct TExpectedOutput {
  int32_t ProfileNumber = 0;
  std::string OutputExt;   // extension of the output file name
  std::string FormatName;  // the container the engine writes ("mp4", "svcd", "dvd", ...)
  std::optional<TExpectedVideo> Video;
  std::optional<TExpectedAudio> Audio;
  // A DVD program stream carries the disc's navigation packets, which a reader lists as one
  // data stream beside the picture and the sound.
  bool NavigationStream = false;
  double DurationSec = 0.0;
  // The catalogue's requests that the current libraries refuse and that the engine mends, one
  // line each ("audio codec aac -> mp2"); empty when the profile converts as designed.
  std::vector<std::string> Mends;
};

// The expected output of converting AInput with profile AProfileNumber and the format's default
// choices. The number must be one of the catalogue.
TExpectedOutput ExpectedOutput(int32_t AProfileNumber, const TClipFacts& AInput);

// Short text of a rational for messages ("30000/1001").
std::string RationalText(AVRational AValue);
