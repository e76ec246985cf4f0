// Media probe: opens a media file (or attaches to a format context opened elsewhere), counts
// its streams and describes the file, its streams and its tags.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/AVHandles.h"
#include "core/FFBaseComponent.h"
#include "core/FFLogger.h"

struct AVFormatContext;
struct AVDictionary;

// A rational number as the media libraries keep it.
struct TRational {
  int32_t Num = -1;
  int32_t Den = -1;
};

// File-level information. Times are microseconds.
struct TFileStreamInfo {
  int64_t StartTime = -1;  // -1 when the container has no start time
  int64_t Duration = -1;   // -1 when the container has no duration
  int32_t BitRate = -1;    // bit/s as the library reports it (0 when unknown)
  int64_t TimeStamp = -1;  // creation time, seconds since 1970-01-01 UTC; 0 when none
  int32_t Year = -1;       // 0 when none
  int32_t Track = -1;      // 0 when none
  std::string Title;
  std::string Author;
  std::string Copyright;
  std::string Comment;
  std::string Album;
  std::string Genre;
};

// The fields that audio and video stream records share, in their order. StartTime and
// Duration are in the stream's time base and keep the unset time when the stream has none;
// the *Scaled values are microseconds, -1 when unset.
struct TMediaStreamInfo {
  std::string Language;
  std::string CodecName;
  int64_t StartTime = -1;
  int64_t StartTimeScaled = -1;
  int64_t Duration = -1;
  int64_t DurationScaled = -1;
  int32_t BitRate = -1;
};

struct TAudioStreamInfo : TMediaStreamInfo {
  int32_t Channels = -1;
  int32_t SampleRate = -1;
  int32_t SampleFormat = -1;  // the library's sample format number
};

struct TVideoStreamInfo : TMediaStreamInfo {
  int32_t Height = -1;
  int32_t Width = -1;
  float AspectRatio = -1.0f;  // display aspect: Width * sample aspect / Height
  int32_t PixFmt = -1;        // the library's pixel format number
  TRational FrameRate;        // the stream's real base frame rate
};

struct TSubtitleStreamInfo {
  std::string Language;
  std::string CodecName;
};

// Text pieces of the file information text; pure functions, exposed for testing.
namespace probetext {

// "%d Byte" up to 1024 bytes, then "%.2f KB", "%.2f MB" and "%.2f GB".
std::string SizeText(int64_t ABytes);
// "hh:mm:ss.mmm" with hours not limited to 24; "N/A" for the unset time or a negative value.
std::string DurationText(int64_t AMicroseconds);
// Seconds with six decimals ("%d.%.6d"), with a leading "-" for a negative value.
std::string SecondsText(int64_t AMicroseconds);
// A rate with its label: "29.97 fps" when it has hundredths, else "25 fps", and "90k tbn" for
// whole thousands. ADen must not be 0.
std::string RateText(int ANum, int ADen, const std::string& ALabel);
// "num/den" divided by their greatest common divisor (a divisor of 0 counts as 1).
std::string ReducedTimeBaseText(int ANum, int ADen);
// The readable name of an ID3v2 frame key ("TPE1" -> "artist"); other keys unchanged.
std::string ID3DisplayName(const std::string& AKey);
// A codec tag as four characters and its number ("XVID / 0x44495658") when all four bytes
// are printable, else "0x%04x".
std::string CodecTagText(uint32_t ATag);
// The decoder's name and long name ("h264(H.264 / AVC / ...)"); without a decoder "mpeg2ts"
// for the transport-stream id, the codec's known name, or the codec tag text.
std::string CodecNameText(int ACodecID, uint32_t ACodecTag);
// The local date and time of seconds since 1970-01-01 UTC as "yyyy-mm-dd hh:nn:ss".
std::string TimeStampText(int64_t ASeconds);
// "<prefix>Metadata:" and one "<prefix>  <key padded to 16>: <value>" line per tag; nothing
// for no tags or a lone "language" tag; "language" itself is never listed.
std::vector<std::string> MetadataBlock(const AVDictionary* ATags, const std::string& APrefix);
// The streams in the order the file-information text lists them: for each of the first
// AProgramCount programs its streams (paired with the program's position), then every stream
// no program named (paired with -1). Only streams below AStreamCount appear: the caller reads
// the context's counts once and passes them, so that a stream or program the demuxer adds
// meanwhile is neither listed nor looked up.
std::vector<std::pair<int, unsigned>> StreamListing(const AVFormatContext* AContext,
                                                    unsigned AStreamCount, unsigned AProgramCount);

}  // namespace probetext

// All behaviour of the probe. Used from one thread at a time. Queries that fail log their
// reason, store it as LastErrMsg and return false, an empty text or a cleared record; only the
// library check in LoadFile and SetFileHandle throws (std::runtime_error).
class TCustomAVProbe : public TFFBaseComponent {
 public:
  TCustomAVProbe();
  ~TCustomAVProbe() override;
  TCustomAVProbe(const TCustomAVProbe&) = delete;
  TCustomAVProbe& operator=(const TCustomAVProbe&) = delete;

  // Opens AFileName, with the input format AFormatName or, when empty, the one the library
  // detects, and reads its stream parameters. Failure leaves the probe empty.
  bool LoadFile(const std::string& AFileName, const std::string& AFormatName = "");
  // Closes an owned file and leaves the probe empty; an attached context is only forgotten.
  virtual void CloseFile();
  // Attaches a format context owned elsewhere (not closed by the probe); null empties the
  // probe. The owner must attach null before it closes the context.
  virtual void SetFileHandle(AVFormatContext* AValue);
  // Recounts the streams of the current context; all counts -1 when there is none.
  virtual void UpdateStreamInfo();

  bool IsAudioStream(int AStreamIndex);
  bool IsVideoStream(int AStreamIndex);
  bool IsSubtitleStream(int AStreamIndex);

  // A negative index means the first stream of the kind.
  TAudioStreamInfo GetAudioStreamInfo(int AStreamIndex);
  TVideoStreamInfo GetVideoStreamInfo(int AStreamIndex);
  TSubtitleStreamInfo GetSubtitleStreamInfo(int AStreamIndex);
  TAudioStreamInfo FirstAudioStreamInfo() { return GetAudioStreamInfo(-1); }
  TVideoStreamInfo FirstVideoStreamInfo() { return GetVideoStreamInfo(-1); }
  TSubtitleStreamInfo FirstSubtitleStreamInfo() { return GetSubtitleStreamInfo(-1); }

  TFileStreamInfo FileStreamInfo();
  // The whole description, each line ended by "\r\n"; empty when no file is loaded.
  std::string FileInfoText();

  AVFormatContext* FileHandle() const { return FFileHandle; }
  // The opened name as the user gave it; empty when no file.
  std::string FileName() const;
  int64_t FileSize() const { return FFileSize; }
  const std::string& ForceFormat() const { return FForceFormat; }
  // Short name (may be a comma-separated list) and long name of the container format.
  std::string FormatName() const;
  std::string FormatLongName() const;
  int32_t StreamCount() const { return FStreamCount; }
  int32_t ProgramCount() const { return FProgramCount; }
  int32_t AudioStreamCount() const { return FAudioStreamCount; }
  int32_t VideoStreamCount() const { return FVideoStreamCount; }
  int32_t SubtitleStreamCount() const { return FSubtitleStreamCount; }
  int32_t FirstAudioStreamIndex() const { return FFirstAudioStreamIndex; }
  int32_t FirstVideoStreamIndex() const { return FFirstVideoStreamIndex; }
  int32_t FirstSubtitleStreamIndex() const { return FFirstSubtitleStreamIndex; }

 protected:
  // Throws std::runtime_error naming the first probe library that is not loaded.
  void CheckLibraries() const;
  // Logs AMsg at ALevel and keeps it as LastErrMsg.
  void Report(TLogLevel ALevel, const std::string& AMsg);
  // Closes an owned context and forgets the handle and the forced format, without recounting.
  void ReleaseFile();
  // Validates an index for a stream record of kind AType (the library's media type); returns
  // the stream index to use or -1 after reporting why there is none.
  int ResolveStream(int AStreamIndex, int AType, const char* AKind);
  bool IsStreamOfType(int AStreamIndex, int AType);
  std::string StreamLine(int AIndex) const;

  AVFormatContext* FFileHandle = nullptr;  // the context in use, owned or attached
  TInputFormatHandle FOwnedFile;           // set when the probe opened the file itself
  std::string FForceFormat;
  int64_t FFileSize = -1;
  int32_t FStreamCount = -1;
  int32_t FProgramCount = -1;
  int32_t FAudioStreamCount = -1;
  int32_t FVideoStreamCount = -1;
  int32_t FSubtitleStreamCount = -1;
  int32_t FFirstAudioStreamIndex = -1;
  int32_t FFirstVideoStreamIndex = -1;
  int32_t FFirstSubtitleStreamIndex = -1;
};

// The probe that components own. Adds the positioning stream: the first video stream, else
// the first audio stream, and the start time positions are measured from.
class TAVProbe : public TCustomAVProbe {
 public:
  TAVProbe() = default;
  ~TAVProbe() override;

  void CloseFile() override;
  void UpdateStreamInfo() override;

  // -1 when the file has neither video nor audio.
  int32_t PositionStreamIndex() const { return FPositionStreamIndex; }
  // µs: the positioning stream's start time, else the container's; 0 when neither is known.
  int64_t FileStartTime() const { return FFileStartTime; }

 private:
  int32_t FPositionStreamIndex = -1;
  int64_t FFileStartTime = 0;
};

// The short name of the container format the first bytes of APath are recognised as (by their
// content alone, not the file's name), or empty when no format recognises them with confidence.
// Tells a damaged media file (an MP4 cut short: its header is there, its index is not) from a
// file that is no media at all, when neither can be opened.
std::string RecognisedContainer(const std::string& APath);
