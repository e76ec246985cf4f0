// Writes the seed inputs of the fuzz targets: small clips of the common containers made
// through the libraries, plus a few broken ones. Usage: make_fuzz_seeds FOLDER
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "MediaFixtures.h"

extern "C" {
#include <libavutil/log.h>
}

// Returns 2 on a wrong argument count and 1 when any fixture step throws. The folder, with any
// missing parents, is made before the first clip is written.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds FOLDER\n");
    return 2;
  }
  av_log_set_level(AV_LOG_QUIET);
  const std::string dir = argv[1];
  std::filesystem::create_directories(dir);
  try {
    // Each name picks a standard clip spec from the fixtures and is also the extension of its seed
    // file, so the mp4 clip lands in "seed.mp4".
    for (const char* name : {"mp4", "avi", "mkv", "mpg", "flv", "mp3", "wav"}) {
      fixtures::TClipSpec clip = fixtures::StandardSpec(name);
      // Every clip is shrunk to 0.2 s, 32x24 pictures and mono 32 kbit/s sound with no tags, which
      // keeps the seeds small.
      clip.DurationSec = 0.2;
      if (clip.Video) {
        clip.Video->Width = 32;
        clip.Video->Height = 24;
        clip.Video->BitRate = 50000;
      }
      for (fixtures::TAudioSpec& a : clip.Audio) {
        // mp2 sound gets 32000 Hz and every other sound codec 22050 Hz.
        a.SampleRate = a.Codec == "mp2" ? 32000 : 22050;
        a.Channels = 1;
        a.BitRate = 32000;
      }
      clip.Tags.clear();
      const std::string path = dir + "/seed." + name;
      fixtures::MakeClip(path, clip);
      // The mp4 also yields two broken seeds: a truncated copy, and a faststart clip cut at its
      // "mdat" data. The intermediate faststart file is removed, so only the cut version stays.
      if (std::string(name) == "mp4") {
        fixtures::MakeTruncated(path, dir + "/truncated.mp4");
        clip.MuxOptions = {{"movflags", "faststart"}};
        fixtures::MakeClip(dir + "/faststart.mp4", clip);
        fixtures::MakeCutAtData(dir + "/faststart.mp4", dir + "/cut.mp4", "mdat");
        std::filesystem::remove(dir + "/faststart.mp4");
      }
      // The wav seed cut at its "data" chunk gives a file with a header and no samples.
      if (std::string(name) == "wav")
        fixtures::MakeCutAtData(path, dir + "/header-only.wav", "data");
      if (std::string(name) == "avi")
        fixtures::MakeUndecodableAvi(path, dir + "/undecodable.avi");
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_fuzz_seeds: %s\n", e.what());
    return 1;
  }
  return 0;
}
