// make_probe_files: writes COUNT small media files into DIR for the probe benchmark, cycling
// through the standard test clip kinds with short, varying durations.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "MediaFixtures.h"

extern "C" {
#include <libavutil/log.h>
}

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "Usage: make_probe_files DIR COUNT\n");
    return 2;
  }
  const std::string dir = argv[1];
  // A COUNT that is not a number reads as 0 and is refused.
  const int count = std::atoi(argv[2]);
  if (count <= 0) {
    std::fprintf(stderr, "make_probe_files: COUNT must be a positive number\n");
    return 2;
  }
  struct TKind {
    const char* Name;
    const char* Ext;
  };
  static const TKind kKinds[] = {{"mp4", "mp4"}, {"avi", "avi"}, {"mkv", "mkv"}, {"mpg", "mpg"},
                                 {"flv", "flv"}, {"mp3", "mp3"}, {"wav", "wav"}};
  constexpr int kKindCount = sizeof kKinds / sizeof kKinds[0];
  av_log_set_level(AV_LOG_ERROR);
  try {
    for (int i = 0; i < count; ++i) {
      const TKind& kind = kKinds[i % kKindCount];
      fixtures::TClipSpec clip = fixtures::StandardSpec(kind.Name);
      // The duration steps up each time all seven kinds have been used, through 0.5, 0.75, 1.0 and
      // 1.25 seconds and round again; file 9, for example, is the third kind, mkv, in round 9 / 7
      // = 1, so 0.75 seconds.
      clip.DurationSec = 0.5 + 0.25 * ((i / kKindCount) % 4);
      char name[64];
      // Names are numbered from 0, padded to three digits, and start with a slash to join DIR:
      // file 9 becomes DIR/probe_009.mkv.
      std::snprintf(name, sizeof name, "/probe_%03d.%s", i, kind.Ext);
      fixtures::MakeClip(dir + name, clip);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_probe_files: %s\n", e.what());
    return 1;
  }
  return 0;
}
