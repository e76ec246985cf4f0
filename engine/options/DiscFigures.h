// The figures of the VCD, SVCD and DVD standards, written once: what a target's preset sets
// (TaskSettings.cpp) and what a record with that target is kept to (DiscStandard.cpp) both read
// them here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/options/OptionRecords.h"

extern "C" {
#include <libavcodec/codec_id.h>
}

struct TDiscFrameSize {
  int Width = 0;
  int Height = 0;
};

// One disc standard. Bit rates in bit/s, buffer sizes in bits, mux rates in bit/s.
struct TDiscFigures {
  const char* Name = nullptr;        // for the log: "VCD", "SVCD", "DVD"
  const char* Format = nullptr;      // the container the preset forces: "vcd", "svcd", "dvd"
  const char* VideoCodec = nullptr;  // the preset's video encoder
  const char* AudioCodec = nullptr;  // the preset's audio encoder, the standard's own
  // The audio codecs the standard allows; the first is the standard's own.
  std::span<const AVCodecID> AudioCodecs;
  // The frame sizes allowed under PAL and NTSC; the first is the preset's, the first FullSizes
  // have the norm's full height.
  std::span<const TDiscFrameSize> PalSizes;
  std::span<const TDiscFrameSize> NtscSizes;
  size_t FullSizes = 0;
  int PalGop = 0;   // the preset's group of pictures
  int NtscGop = 0;  //
  // Video rate control: the preset's bit rate, maximum, minimum and buffer size. With
  // FixedVideoRate the standard takes the bit rate, minimum and maximum only at VideoMaxRate
  // and the buffer only at VideoBufSize; otherwise those are upper limits.
  int32_t VideoBitrate = 0;
  int32_t VideoMaxRate = 0;
  int32_t VideoMinRate = 0;
  int32_t VideoBufSize = 0;
  bool FixedVideoRate = false;
  // The preset's audio bit rate; with FixedAudioBitrate the only one the standard takes.
  int32_t AudioBitrate = 0;
  bool FixedAudioBitrate = false;
  int SampleRate = 0;
  // Every sound becomes stereo (VCD); otherwise only mono sound does.
  bool AlwaysStereo = false;
  int PacketSize = 0;
  // The program stream's mux rate: the preset's (0: the preset names none) and the standard's
  // limit, which with FixedMuxRate is the only rate it takes.
  int32_t MuxRate = 0;
  int32_t MaxMuxRate = 0;
  bool FixedMuxRate = false;
  float MuxPreload = 0.0f;  // s; 0 keeps the task's
  bool ScanOffset = false;  // the MPEG-2 encoder's scan offset (SVCD)
  // The display aspect assumed when none is given, as a value and as the log writes it.
  double Aspect = 0.0;
  const char* AspectText = nullptr;
};

// The figures of a disc target (ttVCD, ttSVCD, ttDVD); null for ttIgnore.
const TDiscFigures* DiscFiguresOf(TOptionTargetType ATarget);
// The figures of a target preset's name ("vcd", "svcd", "dvd"); null for any other.
const TDiscFigures* DiscFiguresNamed(const char* AFormat);
