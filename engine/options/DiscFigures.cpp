// The VCD, SVCD and DVD standards' figures.
#include "engine/options/DiscFigures.h"

#include <array>
#include <cstring>

namespace {

// In each list the first codec is the standard's own; any other listed codec is allowed as well.
constexpr AVCodecID kMp2Only[] = {AV_CODEC_ID_MP2};
constexpr AVCodecID kAc3OrMp2[] = {AV_CODEC_ID_AC3, AV_CODEC_ID_MP2};

constexpr TDiscFrameSize kVcdPal[] = {{352, 288}};
constexpr TDiscFrameSize kVcdNtsc[] = {{352, 240}};
constexpr TDiscFrameSize kSvcdPal[] = {{480, 576}};
constexpr TDiscFrameSize kSvcdNtsc[] = {{480, 480}};
// Only the first FullSizes entries have the full 576 height, so the half-height 352x288 is allowed
// but is never picked as a replacement size.
constexpr TDiscFrameSize kDvdPal[] = {{720, 576}, {704, 576}, {352, 576}, {352, 288}};
constexpr TDiscFrameSize kDvdNtsc[] = {{720, 480}, {704, 480}, {352, 480}, {352, 240}};

// The VCD bit rate, maximum and minimum are all 1150000, and with FixedVideoRate each of them is
// forced to that value. MuxRate equals MaxMuxRate, and FixedMuxRate makes it the only rate taken.
constexpr TDiscFigures kVcd{.Name = "VCD",
                            .Format = "vcd",
                            .VideoCodec = "mpeg1video",
                            .AudioCodec = "mp2",
                            .AudioCodecs = kMp2Only,
                            .PalSizes = kVcdPal,
                            .NtscSizes = kVcdNtsc,
                            .FullSizes = 1,
                            .PalGop = 15,
                            .NtscGop = 18,
                            .VideoBitrate = 1150000,
                            .VideoMaxRate = 1150000,
                            .VideoMinRate = 1150000,
                            .VideoBufSize = 327680,
                            .FixedVideoRate = true,
                            .AudioBitrate = 224000,
                            .FixedAudioBitrate = true,
                            .SampleRate = 44100,
                            .AlwaysStereo = true,
                            .PacketSize = 2324,
                            .MuxRate = 1411200,
                            .MaxMuxRate = 1411200,
                            .FixedMuxRate = true,
                            .MuxPreload = 0.44f,
                            .ScanOffset = false,
                            .Aspect = 4.0 / 3.0,
                            .AspectText = "4:3"};

// The SVCD preset names no mux rate; the disc's own rate (150 sectors of 2324 bytes a second)
// is its limit.
constexpr TDiscFigures kSvcd{.Name = "SVCD",
                             .Format = "svcd",
                             .VideoCodec = "mpeg2video",
                             .AudioCodec = "mp2",
                             .AudioCodecs = kMp2Only,
                             .PalSizes = kSvcdPal,
                             .NtscSizes = kSvcdNtsc,
                             .FullSizes = 1,
                             .PalGop = 15,
                             .NtscGop = 18,
                             .VideoBitrate = 2040000,
                             .VideoMaxRate = 2516000,
                             .VideoMinRate = 0,
                             .VideoBufSize = 1835008,
                             .FixedVideoRate = false,
                             .AudioBitrate = 224000,
                             .FixedAudioBitrate = false,
                             .SampleRate = 44100,
                             .AlwaysStereo = false,
                             .PacketSize = 2324,
                             .MuxRate = 0,
                             .MaxMuxRate = 2788800,
                             .FixedMuxRate = false,
                             .MuxPreload = 0.0f,
                             .ScanOffset = true,
                             .Aspect = 4.0 / 3.0,
                             .AspectText = "4:3"};

// Because MuxRate is non-zero, the rules built from these figures supply no mux rate for a record
// that lacks one, unlike SVCD. Two audio codecs are allowed, with AC-3 as the standard's own.
constexpr TDiscFigures kDvd{.Name = "DVD",
                            .Format = "dvd",
                            .VideoCodec = "mpeg2video",
                            .AudioCodec = "ac3",
                            .AudioCodecs = kAc3OrMp2,
                            .PalSizes = kDvdPal,
                            .NtscSizes = kDvdNtsc,
                            .FullSizes = 3,
                            .PalGop = 15,
                            .NtscGop = 18,
                            .VideoBitrate = 6000000,
                            .VideoMaxRate = 9000000,
                            .VideoMinRate = 0,
                            .VideoBufSize = 1835008,
                            .FixedVideoRate = false,
                            .AudioBitrate = 448000,
                            .FixedAudioBitrate = false,
                            .SampleRate = 48000,
                            .AlwaysStereo = false,
                            .PacketSize = 2048,
                            .MuxRate = 10080000,
                            .MaxMuxRate = 10080000,
                            .FixedMuxRate = false,
                            .MuxPreload = 0.0f,
                            .ScanOffset = false,
                            .Aspect = 16.0 / 9.0,
                            .AspectText = "16:9"};

// Used only for lookup by format name; the order decides nothing, since the names differ.
constexpr std::array<const TDiscFigures*, 3> kStandards = {&kVcd, &kSvcd, &kDvd};

}  // namespace

// ttIgnore, and any value the switch does not list, gives null.
const TDiscFigures* DiscFiguresOf(TOptionTargetType ATarget) {
  switch (ATarget) {
    case ttVCD:
      return &kVcd;
    case ttSVCD:
      return &kSvcd;
    case ttDVD:
      return &kDvd;
    case ttIgnore:
      break;
  }
  return nullptr;
}

// The comparison is exact and case-sensitive: "dvd" matches but "DVD" gives null. AFormat must not
// be null.
const TDiscFigures* DiscFiguresNamed(const char* AFormat) {
  for (const TDiscFigures* figures : kStandards) {
    if (std::strcmp(figures->Format, AFormat) == 0)
      return figures;
  }
  return nullptr;
}
