// Option records of a task's input and output files, the records of the engine's events,
// and the ExtOptions text that carries further options as "name=value" lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/MediaTime.h"
#include "core/RGBBitmap.h"

extern "C" {
#include <libavutil/rational.h>
}

// Two fractions are the same value written the same way (30000/1001 is not 60000/2002).
inline bool operator==(const AVRational& A, const AVRational& B) {
  return A.num == B.num && A.den == B.den;
}

enum TOptionTargetType : int32_t { ttIgnore, ttVCD, ttSVCD, ttDVD };
enum TOptionNormType : int32_t { ntAuto, ntPAL, ntNTSC };
// A job's turn of its pictures, clockwise, as they are shown (after the input's own display
// rotation, which is always applied); the value is the degrees.
enum class TPictureTurn : int32_t { None = 0, Quarter = 90, Half = 180, ThreeQuarters = 270 };
// Norm used when ntAuto cannot decide: ntPAL or ntNTSC only.
using TOptionNormDefault = TOptionNormType;

// Options of one input file. Every field starts unset (see ResetInputOptions).
struct TInputOptions {
  std::string FileName;
  std::string FileFormat;             // forced container short name; empty: probe
  int64_t TimeStart = AV_UNSET_TIME;  // µs added to the file's own start time
  int32_t ProgramID = -1;             // > 0 reads only that program's streams
  std::string ExtOptions;
  int32_t Tag = 0;
  void* Data = nullptr;
};
using PInputOptions = TInputOptions*;

// Container metadata written into an output file.
struct TStreamInfo {
  double TimeStamp = -1.0;  // days since 1899-12-30 local time; 0 = now; < 0 = none
  int32_t Year = -1;
  int32_t Track = -1;
  std::string Title;
  std::string Author;
  std::string Copyright;
  std::string Comment;
  std::string Album;
  std::string Genre;
  bool operator==(const TStreamInfo&) const = default;
};

// A picture size in pixels. 0x0 is unset: the output keeps the input's size. Any other value
// is applied; one with a side of 0 or less is refused with "Incorrect frame size".
struct TFrameSize {
  int32_t Width = 0;
  int32_t Height = 0;
  bool IsSet() const { return Width != 0 || Height != 0; }
  bool operator==(const TFrameSize&) const = default;
};

// An unset fraction (frame rate, display aspect): 0/0.
inline constexpr AVRational kUnsetRational{0, 0};
inline bool IsSetRational(AVRational AValue) {
  return AValue.num != 0 || AValue.den != 0;
}

// Options of one output file. Fields are applied only when they differ from their unset
// value in the way each comment says; otherwise the engine default stays.
struct TOutputOptions {
  std::string FileName;
  std::string FileExt;
  std::string FileFormat;
  int32_t PacketSize = -1;
  int32_t MuxRate = -1;
  float MuxDelay = -1.0f;    // seconds
  float MuxPreload = -1.0f;  // seconds
  std::string AudioCodec;
  std::string AudioPreset;
  bool DisableAudio = false;
  int32_t AudioVolume = -1;  // 1/256 units, applied when >= 0
  int32_t AudioChannels = -1;
  int32_t AudioSampleRate = -1;
  int32_t AudioBitrate = -1;
  int32_t AudioBitRateTolerance = -1;
  std::string AudioLanguage;
  int32_t AudioSyncMethod = 0;
  std::string AudioTag;
  std::string VideoCodec;
  std::string VideoPreset;
  bool DisableVideo = false;
  // Pictures per second; unset 0/0 keeps the input's. A set rate must be positive ("Incorrect
  // frame rate").
  AVRational FrameRate = kUnsetRational;
  TFrameSize FrameSize;
  // Display aspect (16/9); unset 0/0 keeps the input's. A set aspect needs a denominator
  // above 0 and a numerator other than 0 ("Incorrect aspect ratio specification.").
  AVRational FrameAspectRatio = kUnsetRational;
  int32_t CropTop = -1;
  int32_t CropBottom = -1;
  int32_t CropLeft = -1;
  int32_t CropRight = -1;
  // The job's turn, then its mirrors, of the cropped pictures; a quarter turn swaps the
  // output's width and height.
  TPictureTurn Turn = TPictureTurn::None;
  bool MirrorHorizontal = false;  // left and right swapped
  bool MirrorVertical = false;    // top and bottom swapped
  int32_t GroupPictureSize = -1;
  int32_t VideoBitrate = -1;
  // Constant quality on the video encoder's own scale, applied when >= 0: the constant rate
  // factor of libx264, libx265, libsvtav1 and libvpx-vp9 (lower is better). Other encoders
  // leave it unused, with a warning.
  int32_t VideoQuality = -1;
  int32_t VideoMaxRate = -1;
  int32_t VideoMinRate = -1;
  int32_t VideoBitRateTolerance = -1;
  int32_t VideoBufSize = -1;
  int32_t VideoSyncMethod = -1;
  std::string VideoTag;
  std::string VideoFilters;
  std::string VideoLanguage;
  std::string SubtitleCodec;
  std::string SubtitlePreset;
  bool DisableSubtitle = false;
  std::string SubtitleLanguage;
  bool InputSync = false;
  bool CopyTimestamp = false;
  int64_t TimeStart = AV_UNSET_TIME;
  int64_t TimeLength = AV_UNSET_TIME;
  TStreamInfo Info;
  TOptionTargetType TargetType = ttIgnore;
  TOptionNormType NormType = ntAuto;
  TOptionNormDefault NormDefault = ntPAL;
  bool CustomHook = false;
  bool Join = false;
  std::string ExtOptions;
  int32_t Tag = 0;
  void* Data = nullptr;
  bool operator==(const TOutputOptions&) const = default;
};
using POutputOptions = TOutputOptions*;

struct TProgressInfo {
  int32_t TaskIndex = -1;
  int32_t FileIndex = -1;
  int32_t FrameNumber = -1;
  int32_t FPS = -1;
  float Quality = -1.0f;
  float BitRate = 0.0f;  // kbit/s
  int64_t CurrentSize = 0;
  int64_t CurrentDuration = 0;  // µs
  int64_t TotalDuration = -1;   // µs
};
using PProgressInfo = TProgressInfo*;

// How a task ended (TTerminateInfo::Cause).
enum class TEndCause : int32_t {
  Finished,           // it converted all its input; also the final event of a run
  Stopped,            // Stop ended it while it converted (its outputs are closed and kept)
  NotStarted,         // Stop ended the run before the task started
  InputUnreadable,    // an input cannot be opened, or nothing of it can be decoded
  EncoderRefused,     // an encoder refused a setting: TTerminateInfo::RefusedSetting
  OutputUnwritable,   // an output cannot be written: TTerminateInfo::OutputProblem
  OutputCheckFailed,  // a finished output, read back, does not hold what was converted
  Other,              // any other error; ExceptionMsg tells it
};

// The setting an encoder refused to open with (EncoderRefused).
enum class TRefusedSetting : int32_t {
  Unknown,
  FrameSize,
  FrameRate,
  BitRate,
  SampleRate,
  Channels
};

// Why an output cannot be written (OutputUnwritable).
enum class TOutputProblem : int32_t { Unknown, FolderMissing, ReadOnly, DiskFull };

struct TTerminateInfo {
  int32_t TaskIndex = -1;
  bool Finished = false;
  bool Exception = false;
  // The engine's own text of the error when Exception is true; empty otherwise.
  std::string ExceptionMsg;
  // Every output of the finished task was opened again and held the streams and the duration
  // the task made (false when no output could be checked, or when the task did not finish).
  bool Verified = false;
  // Finished, Stopped and NotStarted come without Exception; every other cause with it.
  TEndCause Cause = TEndCause::Finished;
  TRefusedSetting RefusedSetting = TRefusedSetting::Unknown;  // with EncoderRefused
  TOutputProblem OutputProblem = TOutputProblem::Unknown;     // with OutputUnwritable
  // A finished task's warning: what the user should know although everything was converted
  // (an input that ends well before the duration it announces). Empty otherwise.
  std::string WarningMsg;
};

struct TPreviewInfo {
  int32_t TaskIndex = -1;
  const TRGBBitmap* Bitmap = nullptr;  // owned by the engine, valid during the event only
  int32_t FrameNumber = 0;
  int64_t PTS = 0;
};

struct THookInfo {
  int32_t TaskIndex = -1;
  TRGBBitmap* Bitmap = nullptr;
  int32_t FrameNumber = 0;
  int64_t PTS = 0;
  bool Update = true;
  bool StopHook = false;
};
using PHookInfo = THookInfo*;

void ResetInputOptions(TInputOptions& AOptions);
void ResetOutputOptions(TOutputOptions& AOptions);

// One "name=value" line of an ExtOptions text. Name and value are not trimmed.
struct TExtOption {
  std::string Name;   // as written
  std::string Value;  // as written
};

// Normalises line ends (CR LF, lone CR and the literal "<CRLF>" become LF), trims the whole
// text of blanks and control characters, and cuts it into lines split at the first "=".
std::vector<TExtOption> ParseExtOptions(const std::string& AText);

// Builds an input record from ExtOptions text: "TimeStart" sets the start time, every other
// line is kept in ExtOptions.
TInputOptions InputOptionsFromText(const std::string& AExtOptions);
// The typed values of a record's picture fields read from their texts, the one reading of such
// a text for a record (profiles, the option vocabulary), or nothing when the text is not one.
// A size as the library's size parser reads it ("640x480", "1280*720": any one separator,
// "vga"); a rate as its rate parser reads it ("25", "29.97", "30000/1001", "ntsc"); an aspect
// as two integers joined by a colon ("16:9", each read up to its first non-digit) or a decimal
// number ("1.7777", kept as the nearest fraction).
std::optional<TFrameSize> ParseFrameSize(const std::string& AText);
std::optional<AVRational> ParseFrameRate(const std::string& AText);
std::optional<AVRational> ParseAspectRatio(const std::string& AText);
// The texts of the log and the tools: "704x576"; "25", "29.97", "23.976" (whole numbers, else
// three decimals at most, trailing zeros cut).
std::string FrameSizeText(TFrameSize ASize);
std::string FrameRateText(AVRational ARate);

// Builds an output record from ExtOptions text: "TimeStart"/"TimeLength" set the times,
// "Hook"/"CustomHook" set CustomHook, "Join" sets Join, every other line is kept.
TOutputOptions OutputOptionsFromText(const std::string& AExtOptions);
