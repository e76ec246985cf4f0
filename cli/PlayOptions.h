// Command-line options of velnor-play.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TPlayOptions {
  bool Paused = false;
  int64_t StartUs = INT64_MIN;  // unset
  int Volume = 128;
  bool Mute = false;
  bool NoDisplay = false;
  bool Stats = false;
  bool Help = false;     // --help: print the usage and play nothing
  bool Version = false;  // --version: print the version and play nothing
  std::string FileName;
};

// The usage text of velnor-play, several lines ended by a line feed.
extern const char* const kPlayUsage;

// Parses the arguments after the program name. False with AError for an unknown option, a
// missing or bad value, or not exactly one file (none is needed with --help).
bool ParsePlayOptions(const std::vector<std::string>& AArgs, TPlayOptions& AOptions,
                      std::string& AError);

// Figures of --stats from the audio-video differences (ms) at each shown picture.
struct TAVSummary {
  double MeanMs = 0;
  double AheadMs = 0;        // largest positive difference (sound ahead of the picture)
  double BehindMs = 0;       // most negative difference (sound behind the picture)
  double WithinPercent = 0;  // share of pictures within -60..+40 ms
};
TAVSummary SummariseAVDiff(const std::vector<double>& ADiffMs);
