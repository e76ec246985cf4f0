// The task settings that option records, ExtOptions lines and target presets write into and
// that opening inputs and creating outputs read, with the setters shared by the record fields
// and the option lines.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/options/OptionRecords.h"

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
#include <libavutil/samplefmt.h>
}

// Size of the per-stream tables: stream id map, timestamp scales, stream maps per file.
inline constexpr int kMaxStreams = 20;

// One "map" line: output stream i takes input stream FileIndex.StreamIndex and synchronises on
// SyncFileIndex.SyncStreamIndex.
struct TStreamMap {
  int FileIndex = 0;
  int StreamIndex = 0;
  int SyncFileIndex = 0;
  int SyncStreamIndex = 0;
};

// One "map_meta_data" line: output file OutFile takes the container metadata of input InFile.
struct TMetaDataMap {
  int OutFile = 0;
  int InFile = 0;
};

// A frame-hook plug-in added by "vhook". Process runs on every decoded video picture before it
// is encoded (on the task's worker thread); the destructor releases the plug-in's context.
class TFrameHookPlugin {
 public:
  virtual ~TFrameHookPlugin() = default;
  virtual void Process(uint8_t* AData[4], int ALinesize[4], AVPixelFormat APixFmt, int AWidth,
                       int AHeight, int64_t APts) = 0;
};

// Media kinds indexed as the library's AVMediaType (video 0, audio 1, data 2, subtitle 3).
inline constexpr int kFrameKinds = 4;

struct TTaskSettings {
  // picture
  int FrameWidth = 0;
  int FrameHeight = 0;
  double FrameAspectRatio = 0.0;  // display aspect; 0 unknown
  // Degrees (0, 90, 180, 270) the main video's pictures are turned clockwise to be shown
  // upright; FrameWidth, FrameHeight and FrameAspectRatio are those of the turned pictures.
  int FrameRotation = 0;
  // The job's turn (degrees clockwise) and mirrors of the shown and cropped pictures;
  // FrameWidth, FrameHeight and FrameAspectRatio follow a quarter turn.
  int PictureTurn = 0;
  bool MirrorHorizontal = false;
  bool MirrorVertical = false;
  AVPixelFormat FramePixFmt = AV_PIX_FMT_NONE;
  bool FramePixFmtAsked = false;  // FramePixFmt was given by an option, not taken from the input
  int CropTop = 0;
  int CropBottom = 0;
  int CropLeft = 0;
  int CropRight = 0;
  AVRational FrameRate{0, 0};  // 0/0 unknown
  std::string VideoFilters;
  bool DoDeinterlace = false;
  bool SameQuality = false;
  bool IntraOnly = false;
  bool ForceFps = false;
  bool QpHist = false;
  bool DoPSNR = false;
  float VideoQScale = 0.0f;  // 0 unset
  int TopFieldFirst = -1;    // -1 auto
  int IntraDcPrecision = 8;
  int MeThreshold = 0;
  std::optional<std::array<uint16_t, 64>> IntraMatrix;
  std::optional<std::array<uint16_t, 64>> InterMatrix;
  std::string RcOverride;     // "first,last,q/first,last,q/..."; empty none
  int VideoDiscard = 0;       // "vdt": AVDiscard level of input video streams
  int VideoChannel = 0;       // "vc": for device inputs
  std::string TVStandard;     // "tvstd": for device inputs
  int VideoGlobalHeader = 0;  // "vglobal": bit 1 global headers, bit 2 local headers

  // audio
  int AudioSampleRate = 44100;
  int AudioChannels = 2;
  uint64_t ChannelLayout = 0;  // channel mask; 0 unknown
  AVSampleFormat AudioSampleFmt = AV_SAMPLE_FMT_NONE;
  float AudioQScale = -99999.0f;  // -99999 unset
  int AudioVolume = 256;          // 1/256 units

  // codecs: names, copy switches, disables and languages are consumed by the stream they make
  std::string VideoCodecName;
  std::string AudioCodecName;
  std::string SubtitleCodecName;
  bool VideoStreamCopy = false;
  bool AudioStreamCopy = false;
  bool SubtitleStreamCopy = false;
  uint32_t VideoCodecTag = 0;
  uint32_t AudioCodecTag = 0;
  uint32_t SubtitleCodecTag = 0;
  std::string VideoLanguage;
  std::string AudioLanguage;
  std::string SubtitleLanguage;
  bool VideoDisable = false;
  bool AudioDisable = false;
  bool SubtitleDisable = false;
  // Bitstream filter names ("h264_mp4toannexb", ...), applied in order to the next stream of
  // that kind, which empties the chain.
  std::vector<std::string> VideoBitstreamFilters;
  std::vector<std::string> AudioBitstreamFilters;
  std::vector<std::string> SubtitleBitstreamFilters;

  // timing (µs unless noted)
  int64_t StartTime = 0;
  int64_t RecordingTime = std::numeric_limits<int64_t>::max();
  int64_t InputTsOffset = 0;
  std::array<double, kMaxStreams> InputTsScale{};  // for the next input; 0 not given
  int64_t RecordingTimestamp = 0;                  // seconds since 1970 UTC; 0 none
  bool CopyTs = false;
  bool Shortest = false;
  bool InputSync = false;
  int VideoSyncMethod = -1;
  int AudioSyncMethod = 0;
  float AudioDriftThreshold = 0.1f;  // s
  float DtsDeltaThreshold = 10.0f;   // s
  int CopyInitialNonKeyframes = 0;
  bool RateEmu = false;  // "re"

  // muxing
  float MuxPreload = 0.5f;   // s
  float MuxMaxDelay = 0.7f;  // s
  bool LoopInput = false;
  int LoopOutput = -1;                                        // -1 the container's default
  int64_t LimitFileSize = 0;                                  // bytes; 0 none
  std::vector<std::pair<std::string, std::string>> Metadata;  // for the next output file
  std::array<int, kMaxStreams> StreamIdMap{};                 // per output stream index
  std::string ForcedFormat;                                   // next input or output
  std::vector<TStreamMap> StreamMaps;
  std::vector<TMetaDataMap> MetaDataMaps;

  // frames: maximum per media kind (video, audio, data, subtitle)
  std::array<int, kFrameKinds> MaxFrames{
      std::numeric_limits<int>::max(), std::numeric_limits<int>::max(),
      std::numeric_limits<int>::max(), std::numeric_limits<int>::max()};

  // misc
  int DoPass = 0;  // 0, 1 or 2
  std::string PassLogFilename;
  int Verbose = 1;
  int SwsFlags = 4;  // SWS_BICUBIC
  bool ExitOnError = false;
  int ProgramID = 0;              // 0 none
  int64_t ExpectedDuration = -1;  // µs, -1 unknown; the progress total
  bool DoPktDump = false;
  bool DoHexDump = false;
  bool DoVStats = false;
  std::string VStatsFilename;
  std::vector<std::shared_ptr<TFrameHookPlugin>> FrameHooks;

  // Frame rates of the video streams of the inputs opened so far, in input and stream order;
  // kept by the task and read by the target presets' norm detection.
  std::vector<AVRational> InputVideoFrameRates;
};

class TOptionHolders;
struct TDiscFigures;

// Setters shared by the output record's fields and the ExtOptions lines. Each throws
// FFmpegException with the system's message on invalid input and leaves the settings
// unchanged then.

// A record's typed values: a rate of num and den above 0 ("Incorrect frame rate"), a size of
// both sides above 0 ("Incorrect frame size"), an aspect of den above 0 and num not 0
// ("Incorrect aspect ratio specification.").
void SetFrameRateValue(TTaskSettings& S, AVRational ARate);
void SetFrameSizeValue(TTaskSettings& S, TFrameSize ASize);
void SetAspectValue(TTaskSettings& S, AVRational AAspect);
// The same read from a text (ParseFrameRate, ParseFrameSize, ParseAspectRatio).
// "25", "30000/1001", "ntsc", ...; "Incorrect frame rate".
void SetFrameRateText(TTaskSettings& S, const std::string& AText);
// "640x480", "320*240" (any one separator character), "vga", ...; "Incorrect frame size".
void SetFrameSizeText(TTaskSettings& S, const std::string& AText);
// "16:9" or "1.7777"; "Incorrect aspect ratio specification.".
void SetAspectText(TTaskSettings& S, const std::string& AText);
// A crop band: a top or bottom band must be smaller than the frame height, a left or right
// one smaller than the width; reduces the frame size and logs the deprecation warning.
enum class TCropSide { Top, Bottom, Left, Right };
void SetCrop(TTaskSettings& S, TCropSide ASide, int AValue);
// Four characters, first in the lowest byte; AKindName "audio", "video" or "subtitle" names
// the kind in "%s tag parameter must be 4 chars".
uint32_t CodecTagFromText(const std::string& AText, const char* AKindName);

// The television norm of a disc target. FILM is NTSC at 24000/1001 pictures per second.
enum class TDiscNorm { PAL, NTSC, FILM };

// The norm of a target preset: ANorm "pal", "ntsc" or "film" names it; otherwise ("auto") the
// frame rate of the settings decides (25 PAL, 23.976 or 29.97 NTSC), else the first input
// video stream whose rate is one of these, else ADefaultNorm ("ntsc" NTSC, anything else
// PAL); an automatic decision logs "Assuming %s for target." at level Verbose when verbose is
// above 0. Throws "frame_rate is invalid." when "auto" finds the frame rate unknown.
TDiscNorm DecideTargetNorm(const TTaskSettings& S, const std::string& ANorm,
                           const std::string& ADefaultNorm);
// The same with the norm given (nothing: "auto") and the default norm as values.
TDiscNorm DecideTargetNorm(const TTaskSettings& S, std::optional<TDiscNorm> AGiven,
                           TDiscNorm ADefaultNorm);
// The frame rate of a norm: 25, 30000/1001, 24000/1001.
AVRational TargetNormRate(TDiscNorm ANorm);

// The VCD, SVCD, DVD (and DV) presets. ATarget is "vcd", "svcd", "dvd", "dv" or "dv50",
// optionally prefixed by "pal-", "ntsc-" or "film-" which fixes the norm; ANorm ("pal", "ntsc"
// or "auto") is used when there is no prefix; ADefaultNorm ("pal" or "ntsc") decides when
// "auto" cannot. Library options go to AHolders (a refused one logs "Target option %s=%s was
// not accepted"). Throws "frame_rate is invalid.", "Unknown target type" or a setter's
// message.
void ApplyTargetPreset(TTaskSettings& S, const std::string& ATarget, const std::string& ANorm,
                       const std::string& ADefaultNorm, TOptionHolders& AHolders);
// The preset of one disc standard (VCD, SVCD, DVD) under ANorm: its codecs, container, frame
// size, the norm's frame rate, its figures as library options (numbers), sample rate,
// channels, mux preload and assumed aspect.
void ApplyDiscPreset(TTaskSettings& S, const TDiscFigures& AFigures, TDiscNorm ANorm,
                     TOptionHolders& AHolders);

// What option lines reach besides the settings; implemented by the task.
class TTaskOptionHost {
 public:
  virtual ~TTaskOptionHost() = default;
  virtual TTaskSettings& Settings() = 0;
  // "newvideo", "newaudio", "newsubtitle": one more stream of AKind in the task's last output.
  // Throws "At least one output file must be specified" without an output.
  virtual void NewStream(AVMediaType AKind) = 0;
};
