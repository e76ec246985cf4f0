// make_convert_clip: writes the convert benchmark's input, an H.264 + AAC MP4 clip of moving
// synthetic pictures and a stereo tone, made with the test media fixtures.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "MediaFixtures.h"

extern "C" {
#include <libavutil/log.h>
}

// Usage errors exit with 2 and a failed clip with 1. WIDTH and HEIGHT count only together: with
// three arguments (OUT 10 640) the width is ignored and the clip is 1280x720.
int main(int argc, char** argv) {
  if (argc < 2 || argc > 5) {
    std::fprintf(stderr, "Usage: make_convert_clip OUT.mp4 [SECONDS [WIDTH HEIGHT]]\n");
    return 2;
  }
  fixtures::TClipSpec clipSpec;
  clipSpec.FormatName = "mp4";
  // A SECONDS that is not a number reads as 0 and is refused by the check below, as is a zero or
  // negative width or height.
  clipSpec.DurationSec = argc > 2 ? std::atof(argv[2]) : 20.0;
  fixtures::TVideoSpec video;
  video.Codec = "libx264";
  video.Width = argc > 4 ? std::atoi(argv[3]) : 1280;
  video.Height = argc > 4 ? std::atoi(argv[4]) : 720;
  video.FrameRateNum = 25;
  video.FrameRateDen = 1;
  video.BitRate = 4000000;
  clipSpec.Video = video;
  fixtures::TAudioSpec audio;
  audio.Codec = "aac";
  audio.SampleRate = 44100;
  audio.Channels = 2;
  audio.BitRate = 128000;
  clipSpec.Audio.push_back(audio);
  if (clipSpec.DurationSec <= 0 || video.Width <= 0 || video.Height <= 0) {
    std::fprintf(stderr, "make_convert_clip: bad duration or size\n");
    return 2;
  }
  // Only library errors are printed while the clip is encoded.
  av_log_set_level(AV_LOG_ERROR);
  try {
    fixtures::MakeClip(argv[1], clipSpec);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_convert_clip: %s\n", e.what());
    return 1;
  }
  return 0;
}
