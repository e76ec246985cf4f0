// Option parsing and the statistics summary of velnor-play.
#include "cli/PlayOptions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

bool ParseNumber(const std::string& AText, double& AValue) {
  if (AText.empty())
    return false;
  char* end = nullptr;
  AValue = std::strtod(AText.c_str(), &end);
  return end && *end == '\0' && std::isfinite(AValue);
}

// The option of a switch that takes no value; null for any other argument.
bool TPlayOptions::*Flag(const std::string& AArg) {
  static const std::pair<const char*, bool TPlayOptions::*> kFlags[] = {
      {"--help", &TPlayOptions::Help},       {"-h", &TPlayOptions::Help},
      {"--version", &TPlayOptions::Version}, {"--paused", &TPlayOptions::Paused},
      {"--mute", &TPlayOptions::Mute},       {"--no-display", &TPlayOptions::NoDisplay},
      {"--stats", &TPlayOptions::Stats}};
  for (const auto& [name, flag] : kFlags)
    if (AArg == name)
      return flag;
  return nullptr;
}

}  // namespace

const char* const kPlayUsage =
    "usage: velnor-play [--paused] [--start SECONDS] [--volume 0..128] [--mute] [--no-display]\n"
    "                   [--stats] FILE\n"
    "Plays FILE in a window with its sound. Keys: space pause, left/right seek 10 s, down/up\n"
    "seek 60 s, s step one picture, m mute, q quit.\n"
    "  --paused        open paused on the first picture\n"
    "  --start SECONDS start at this position\n"
    "  --volume N      mixing volume, 0 (silent) to 128 (full, the default)\n"
    "  --mute          start muted\n"
    "  --no-display    no window: sound only, or the pictures decoded and timed unseen when\n"
    "                  the file has no sound\n"
    "  --stats         print pictures shown and dropped and the audio-video difference\n"
    "  -h, --help      print this text\n"
    "  --version       print the version\n"
    "  --              the next argument is FILE, also when it begins with \"-\"\n"
    "Exit status: 0 played to the end (or quit), 1 the file cannot be played, 2 bad\n"
    "arguments, 130 interrupted.\n";

bool ParsePlayOptions(const std::vector<std::string>& AArgs, TPlayOptions& AOptions,
                      std::string& AError) {
  std::vector<std::string> files;
  for (size_t i = 0; i < AArgs.size(); ++i) {
    const std::string& arg = AArgs[i];
    const auto value = [&](double& AValue) {
      if (i + 1 >= AArgs.size() || !ParseNumber(AArgs[i + 1], AValue)) {
        AError = "option " + arg + " needs a number";
        return false;
      }
      ++i;
      return true;
    };
    double number = 0;
    if (bool TPlayOptions::*flag = Flag(arg)) {
      AOptions.*flag = true;
    } else if (arg == "--start") {
      if (!value(number))
        return false;
      if (number < 0) {
        AError = "--start must not be negative";
        return false;
      }
      AOptions.StartUs = std::llround(number * 1000000.0);
    } else if (arg == "--volume") {
      if (!value(number))
        return false;
      if (number < 0 || number > 128 || number != std::floor(number)) {
        AError = "--volume takes a whole number from 0 to 128";
        return false;
      }
      AOptions.Volume = static_cast<int>(number);
    } else if (arg == "--") {
      files.insert(files.end(), AArgs.begin() + static_cast<long>(i) + 1, AArgs.end());
      break;
    } else if (arg.size() > 1 && arg[0] == '-') {
      AError = "unknown option " + arg;
      return false;
    } else {
      files.push_back(arg);
    }
  }
  if (AOptions.Help || AOptions.Version)
    return true;
  if (files.size() != 1) {
    AError = files.empty() ? "no file given" : "give one file";
    return false;
  }
  AOptions.FileName = files.front();
  return true;
}

TAVSummary SummariseAVDiff(const std::vector<double>& ADiffMs) {
  TAVSummary s;
  if (ADiffMs.empty())
    return s;
  double sum = 0;
  size_t within = 0;
  for (double d : ADiffMs) {
    sum += d;
    within += d >= -60.0 && d <= 40.0;
  }
  s.MeanMs = sum / static_cast<double>(ADiffMs.size());
  s.AheadMs = std::max(0.0, *std::max_element(ADiffMs.begin(), ADiffMs.end()));
  s.BehindMs = std::min(0.0, *std::min_element(ADiffMs.begin(), ADiffMs.end()));
  s.WithinPercent = 100.0 * static_cast<double>(within) / static_cast<double>(ADiffMs.size());
  return s;
}
