// Test helper: opens a converted file and decodes it completely, summarising its streams.
#pragma once

#include <strings.h>

#include <cstdint>
#include <string>
#include <vector>

struct TStreamSummary {
  int Kind = -1;  // AVMediaType
  std::string Codec;
  uint32_t Tag = 0;
  int Width = 0;
  int Height = 0;
  int SarNum = 0;
  int SarDen = 0;
  double FrameRate = 0.0;  // average frame rate of the stream
  int SampleRate = 0;
  int Channels = 0;
  int64_t Frames = 0;     // decoded pictures or audio samples
  double Duration = 0.0;  // s: last end minus first start of the decoded data
  double FirstTime = 0.0;
  double MaxGap = 0.0;  // s, largest step between two consecutive pictures (video)
  // Audio: s, the largest distance between where a decoded frame starts and where the frame
  // before it ended (a gap or an overlap in the sound's times).
  double MaxSoundJump = 0.0;
  double Peak = 0.0;      // audio: largest sample magnitude, 1.0 full scale
  double MeanLuma = 0.0;  // video: mean of the first plane over all pictures, 0..255
  std::string Language;
  std::vector<uint32_t> FrameHashes;  // one per decoded picture, for comparing runs
};

struct TFileSummary {
  bool Opened = false;
  std::string Error;
  std::string Format;
  double Duration = 0.0;  // container duration, s
  std::vector<TStreamSummary> Streams;
  std::vector<std::pair<std::string, std::string>> Tags;

  const TStreamSummary* First(int AKind) const {
    for (const auto& s : Streams)
      if (s.Kind == AKind)
        return &s;
    return nullptr;
  }
  std::vector<const TStreamSummary*> All(int AKind) const {
    std::vector<const TStreamSummary*> out;
    for (const auto& s : Streams)
      if (s.Kind == AKind)
        out.push_back(&s);
    return out;
  }
  int Count(int AKind) const {
    int n = 0;
    for (const auto& s : Streams)
      if (s.Kind == AKind)
        ++n;
    return n;
  }
  std::string Tag(const std::string& AKey) const {
    for (const auto& [k, v] : Tags)
      if (strcasecmp(k.c_str(), AKey.c_str()) == 0)
        return v;
    return std::string();
  }
};

// Opens APath and decodes every stream; AHashes records a checksum per picture.
TFileSummary InspectOutput(const std::string& APath, bool AHashes = false);
