// Media probe: opening, stream counting, stream records and the file information text.
#include "probe/AVProbe.h"

#include <sys/stat.h>

#include <cctype>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "core/AVHandles.h"
#include "core/CodecLock.h"
#include "core/FFLogger.h"
#include "core/FFmpegLoader.h"
#include "core/MediaError.h"
#include "core/TextFormat.h"
#include "core/TextHelpers.h"
#include "core/UnicodeNames.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/dict.h>
#include <libavutil/mathematics.h>
#include <libavutil/parseutils.h>
}

namespace {

// The microsecond time base: the unit of every Scaled field and of the container's own times.
constexpr AVRational kMicroseconds{1, 1000000};

// Saturates instead of wrapping; for example a bit rate of 5000000000 becomes INT32_MAX.
int32_t ClampToInt32(int64_t AValue) {
  if (AValue > INT32_MAX)
    return INT32_MAX;
  if (AValue < INT32_MIN)
    return INT32_MIN;
  return static_cast<int32_t>(AValue);
}

// The tag with the whole key AKey in any case (containers differ: Matroska writes "COMMENT");
// empty when absent.
std::string Tag(const AVDictionary* ATags, const char* AKey) {
  // With flags 0 the key must match whole, ignoring case, and the first matching entry is
  // returned.
  const AVDictionaryEntry* e = av_dict_get(ATags, AKey, nullptr, 0);
  return e != nullptr && e->value != nullptr ? e->value : "";
}

// The leading integer of the first of the tags that is present ("2009-05-01" -> 2009,
// "3/12" -> 3); 0 when none is present or none starts with a number.
int32_t LeadingNumberTag(const AVDictionary* ATags, std::initializer_list<const char*> AKeys) {
  // Keys are tried in the given order, and a present tag that does not start with a number does
  // not stop the search: year "unknown" with date "2009" gives 2009. strtol accepts leading blanks
  // and a sign, and the result is clamped.
  for (const char* key : AKeys) {
    const AVDictionaryEntry* e = av_dict_get(ATags, key, nullptr, 0);
    if (e == nullptr || e->value == nullptr)
      continue;
    char* end = nullptr;
    const long v = std::strtol(e->value, &end, 10);
    if (end != e->value)
      return ClampToInt32(v);
  }
  return 0;
}

// A time base that can be rescaled from: a denominator of 0 takes the numerator, then 1.
AVRational UsableTimeBase(AVRational ATimeBase) {
  // For example 1/0 becomes 1/1 and 0/0 becomes 0/1.
  if (ATimeBase.den == 0) {
    ATimeBase.den = ATimeBase.num != 0 ? ATimeBase.num : 1;
  }
  return ATimeBase;
}

// Returns -1 for an unset value, else microseconds; 90000 ticks at 1/90000 give 1000000.
int64_t ScaledOrUnset(int64_t AValue, AVRational ATimeBase) {
  if (AValue == AV_NOPTS_VALUE)
    return -1;
  return av_rescale_q(AValue, UsableTimeBase(ATimeBase), kMicroseconds);
}

// The library's one-line description of a stream's codec, made through a temporary codec
// context since streams no longer carry one.
std::string CodecDescription(const AVCodecParameters* APar) {
  // Falls back to the bare codec name when no context can be built. avcodec_string writes at most
  // 255 characters into buf.
  TCodecContextHandle ctx(avcodec_alloc_context3(nullptr));
  if (!ctx || avcodec_parameters_to_context(ctx.get(), APar) < 0) {
    return avcodec_get_name(APar->codec_id);
  }
  char buf[256] = {0};
  avcodec_string(buf, sizeof buf, ctx.get(), 0);
  return buf;
}

// Maps ID3 frame ids, both the four-letter and the three-letter forms, to display names.
// ID3DisplayName searches the table linearly.
struct TID3Name {
  const char* Key;
  const char* Name;
};

constexpr TID3Name kID3Names[] = {
    {"TALB", "album"},     {"TAL", "album"},      {"TCOM", "composer"},  {"TCON", "genre"},
    {"TCO", "genre"},      {"TCOP", "copyright"}, {"TDRL", "date"},      {"TENC", "encoder"},
    {"TEN", "encoder"},    {"TIT2", "title"},     {"TT2", "title"},      {"TLAN", "language"},
    {"TPE1", "artist"},    {"TP1", "artist"},     {"TPOS", "disc"},      {"TPUB", "publisher"},
    {"TRCK", "track"},     {"TRK", "track"},      {"TSOA", "albumsort"}, {"TSOP", "authorsort"},
    {"TSOT", "titlesort"}, {"TYER", "year"},
};

}  // namespace

namespace probetext {

// Each bound is inclusive: 1024 gives "1024 Byte" and 1025 gives "1.00 KB". An unknown size of -1
// gives "-1 Byte".
std::string SizeText(int64_t ABytes) {
  if (ABytes <= 1024)
    return FormatText("%" PRId64 " Byte", ABytes);
  const double b = static_cast<double>(ABytes);
  if (ABytes <= 1048576)
    return FormatText("%.2f KB", b / 1024.0);
  if (ABytes <= 1073741824)
    return FormatText("%.2f MB", b / 1048576.0);
  return FormatText("%.2f GB", b / 1073741824.0);
}

// Milliseconds are truncated: 3723456789 gives "01:02:03.456". Hours are padded to at least two
// digits.
std::string DurationText(int64_t AMicroseconds) {
  if (AMicroseconds == AV_NOPTS_VALUE || AMicroseconds < 0)
    return "N/A";
  const int64_t secs = AMicroseconds / 1000000;
  const int64_t ms = (AMicroseconds % 1000000) * 1000 / 1000000;
  return FormatText("%.2" PRId64 ":%.2d:%.2d.%.3d", secs / 3600, static_cast<int>(secs / 60 % 60),
                    static_cast<int>(secs % 60), static_cast<int>(ms));
}

// For example -1500000 gives "-1.500000".
std::string SecondsText(int64_t AMicroseconds) {
  // Magnitude as unsigned so that the most negative value stays exact.
  const bool negative = AMicroseconds < 0;
  const uint64_t mag =
      negative ? 0 - static_cast<uint64_t>(AMicroseconds) : static_cast<uint64_t>(AMicroseconds);
  return FormatText("%s%" PRIu64 ".%.6d", negative ? "-" : "", mag / 1000000,
                    static_cast<int>(mag % 1000000));
}

// A rate with a fractional part shows two decimals ("29.97 fps"), a whole one shows none ("25
// fps"), and a multiple of 1000 is shown in thousands: 90000 gives "90k tbn". Callers pass a
// nonzero denominator.
std::string RateText(int ANum, int ADen, const std::string& ALabel) {
  const double v = static_cast<double>(ANum) / ADen;
  const long long hundredths = std::llround(v * 100);
  if (hundredths % 100 != 0)
    return FormatText("%3.2f %s", v, ALabel.c_str());
  if (hundredths % 100000 != 0)
    return FormatText("%1.0f %s", v, ALabel.c_str());
  return FormatText("%1.0fk %s", v / 1000, ALabel.c_str());
}

// Reduces by the greatest common divisor, so 2/50 becomes 1/25. When both parts are 0 the divisor
// becomes 1 and the text is "0/0".
std::string ReducedTimeBaseText(int ANum, int ADen) {
  int64_t g = std::gcd(static_cast<int64_t>(ANum), static_cast<int64_t>(ADen));
  if (g == 0)
    g = 1;
  return FormatText("%" PRId64 "/%" PRId64, ANum / g, ADen / g);
}

std::string ID3DisplayName(const std::string& AKey) {
  for (const TID3Name& n : kID3Names) {
    if (AKey == n.Key)
      return n.Name;
  }
  return AKey;
}

// The low byte is the first character. Tag 0x34363248 has four printable bytes and gives "H264 /
// 0x34363248"; a tag with any unprintable byte gives hex only.
std::string CodecTagText(uint32_t ATag) {
  const unsigned char c[4] = {static_cast<unsigned char>(ATag & 0xff),
                              static_cast<unsigned char>((ATag >> 8) & 0xff),
                              static_cast<unsigned char>((ATag >> 16) & 0xff),
                              static_cast<unsigned char>((ATag >> 24) & 0xff)};
  bool printable = true;
  for (unsigned char ch : c)
    printable = printable && ch >= 32 && ch <= 126;
  if (printable)
    return FormatText("%c%c%c%c / 0x%04X", c[0], c[1], c[2], c[3], ATag);
  return FormatText("0x%04x", ATag);
}

// Tried in order: the decoder's name followed by its long name in parentheses, then "mpeg2ts",
// then the codec descriptor's name, then the tag text.
std::string CodecNameText(int ACodecID, uint32_t ACodecTag) {
  const auto id = static_cast<AVCodecID>(ACodecID);
  if (const AVCodec* dec = avcodec_find_decoder(id)) {
    std::string text = dec->name;
    if (dec->long_name != nullptr && !TrimText(dec->long_name).empty()) {
      text.append("(").append(dec->long_name).append(")");
    }
    return text;
  }
  if (id == AV_CODEC_ID_MPEG2TS)
    return "mpeg2ts";
  // Streams no longer carry a codec name of their own; the library's name for a known id
  // stands in for it.
  if (id != AV_CODEC_ID_NONE) {
    if (const AVCodecDescriptor* d = avcodec_descriptor_get(id)) {
      const std::string name = TrimText(d->name);
      if (!name.empty())
        return name;
    }
  }
  return CodecTagText(ACodecTag);
}

// Local time, e.g. "2001-02-03 04:05:06"; empty when the seconds cannot be converted.
std::string TimeStampText(int64_t ASeconds) {
  const time_t t = static_cast<time_t>(ASeconds);
  struct tm local {};
  if (localtime_r(&t, &local) == nullptr)
    return "";
  char buf[64];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
  return buf;
}

// Empty when there are no tags or only a language tag. The language tag is otherwise skipped,
// since StreamLine shows it. Keys are mapped through ID3DisplayName and padded to 16 columns. An
// empty key with AV_DICT_IGNORE_SUFFIX walks every entry.
std::vector<std::string> MetadataBlock(const AVDictionary* ATags, const std::string& APrefix) {
  std::vector<std::string> lines;
  const int count = av_dict_count(ATags);
  if (count == 0)
    return lines;
  if (count == 1 && av_dict_get(ATags, "language", nullptr, AV_DICT_MATCH_CASE) != nullptr) {
    return lines;
  }
  lines.push_back(APrefix + "Metadata:");
  const AVDictionaryEntry* e = nullptr;
  while ((e = av_dict_get(ATags, "", e, AV_DICT_IGNORE_SUFFIX)) != nullptr) {
    const std::string key = e->key;
    if (key == "language")
      continue;
    lines.push_back(FormatText("%s  %-16s: %s", APrefix.c_str(), ID3DisplayName(key).c_str(),
                               e->value != nullptr ? e->value : ""));
  }
  return lines;
}

}  // namespace probetext

using namespace probetext;

TCustomAVProbe::TCustomAVProbe() : TFFBaseComponent(kProbeLibraries) {}

// Only a context the probe opened itself is freed.
TCustomAVProbe::~TCustomAVProbe() {
  ReleaseFile();
}

// Throws for the first library, in this order, that is not loaded.
void TCustomAVProbe::CheckLibraries() const {
  const TFFmpegLoader& loader = TFFmpegLoader::Instance();
  if (!loader.Loaded(avCodec))
    throw std::runtime_error("LibAVCodec not loaded.");
  if (!loader.Loaded(avFormat))
    throw std::runtime_error("LibAVFormat not loaded.");
  if (!loader.Loaded(avUtil))
    throw std::runtime_error("LibAVUtil not loaded.");
  if (!loader.Loaded(swScale))
    throw std::runtime_error("LibSwScale not loaded.");
}

void TCustomAVProbe::Report(TLogLevel ALevel, const std::string& AMsg) {
  FLastErrMsg = AMsg;
  TFFLogger::Instance().Log(this, ALevel, AMsg);
}

// Only a context opened by LoadFile is freed, through FOwnedFile. A context given to SetFileHandle
// is just forgotten.
void TCustomAVProbe::ReleaseFile() {
  FForceFormat.clear();
  FOwnedFile.reset();
  FFileHandle = nullptr;
}

// The previous file is closed before anything else, so a failed load leaves no file open, with the
// reason in FLastErrMsg. CheckLibraries may throw before that.
bool TCustomAVProbe::LoadFile(const std::string& AFileName, const std::string& AFormatName) {
  CheckLibraries();
  CloseFile();

  const AVInputFormat* format = nullptr;
  if (!AFormatName.empty()) {
    format = av_find_input_format(AFormatName.c_str());
    if (format == nullptr) {
      FLastErrMsg = "Unknown input format: " + AFormatName;
      return false;
    }
  }

  TInputFormatHandle ctx;
  int ret =
      avformat_open_input(TOutPointer(ctx), ToLibraryName(AFileName).c_str(), format, nullptr);
  if (ret < 0) {
    Report(llError, MediaErrorText(AFileName, ret));
    return false;
  }
  {
    // Finding stream info is serialised with everyone else who holds CodecLock.
    std::lock_guard<std::mutex> g(CodecLock());
    ret = avformat_find_stream_info(ctx.get(), nullptr);
  }
  // The handle going out of scope frees the context. The counts stay at -1 from CloseFile.
  if (ret < 0) {
    FLastErrMsg = AFileName + ": could not find codec parameters";
    return false;
  }

  FOwnedFile = std::move(ctx);
  FFileHandle = FOwnedFile.get();
  UpdateStreamInfo();
  // The forced format is only recorded once loading has succeeded.
  FForceFormat = AFormatName;
  return true;
}

void TCustomAVProbe::CloseFile() {
  ReleaseFile();
  UpdateStreamInfo();
}

// The context is borrowed: ReleaseFile later forgets it without freeing it.
void TCustomAVProbe::SetFileHandle(AVFormatContext* AValue) {
  CheckLibraries();
  CloseFile();
  FFileHandle = AValue;
  UpdateStreamInfo();
}

// Every field is -1 while there is no file. With a file the per-type counts start at 0, and a
// first index stays -1 when the file has no stream of that type.
void TCustomAVProbe::UpdateStreamInfo() {
  FFileSize = -1;
  FStreamCount = FProgramCount = -1;
  FAudioStreamCount = FVideoStreamCount = FSubtitleStreamCount = -1;
  FFirstAudioStreamIndex = FFirstVideoStreamIndex = FFirstSubtitleStreamIndex = -1;
  if (FFileHandle == nullptr)
    return;

  // The size of a file on disk comes from its directory entry, which never touches the I/O
  // context another thread may be reading; other inputs ask their I/O context.
  const std::string path = FileName();
  struct stat st {};
  // Only regular files use stat; other inputs ask avio_size, and a negative answer becomes -1.
  if (!path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    FFileSize = st.st_size;
  } else if (FFileHandle->pb != nullptr) {
    const int64_t size = avio_size(FFileHandle->pb);
    FFileSize = size >= 0 ? size : -1;
  }

  FStreamCount = static_cast<int32_t>(FFileHandle->nb_streams);
  FProgramCount = static_cast<int32_t>(FFileHandle->nb_programs);
  FAudioStreamCount = FVideoStreamCount = FSubtitleStreamCount = 0;
  // A first index is recorded when its count goes from 0 to 1. Streams of other types count only
  // in FStreamCount.
  for (int32_t i = 0; i < FStreamCount; ++i) {
    switch (FFileHandle->streams[i]->codecpar->codec_type) {
      case AVMEDIA_TYPE_VIDEO:
        if (FVideoStreamCount++ == 0)
          FFirstVideoStreamIndex = i;
        break;
      case AVMEDIA_TYPE_AUDIO:
        if (FAudioStreamCount++ == 0)
          FFirstAudioStreamIndex = i;
        break;
      case AVMEDIA_TYPE_SUBTITLE:
        if (FSubtitleStreamCount++ == 0)
          FFirstSubtitleStreamIndex = i;
        break;
      default:
        break;
    }
  }
}

std::string TCustomAVProbe::FileName() const {
  if (FFileHandle == nullptr || FFileHandle->url == nullptr)
    return "";
  return FromLibraryName(FFileHandle->url);
}

std::string TCustomAVProbe::FormatName() const {
  if (FFileHandle == nullptr)
    return "";
  if (FFileHandle->iformat != nullptr)
    return FFileHandle->iformat->name;
  if (FFileHandle->oformat != nullptr)
    return FFileHandle->oformat->name;
  return "";
}

// When both formats are set, the output format's long name wins, which is the reverse of
// FormatName's order.
std::string TCustomAVProbe::FormatLongName() const {
  if (FFileHandle == nullptr)
    return "";
  const char* name = nullptr;
  if (FFileHandle->iformat != nullptr)
    name = FFileHandle->iformat->long_name;
  if (FFileHandle->oformat != nullptr)
    name = FFileHandle->oformat->long_name;
  return name != nullptr ? name : "";
}

// The index must be within both the cached count and the context's current count, and an
// out-of-range index is reported.
bool TCustomAVProbe::IsStreamOfType(int AStreamIndex, int AType) {
  if (FFileHandle == nullptr) {
    Report(llWarning, "file not loaded.");
    return false;
  }
  if (AStreamIndex < 0 || AStreamIndex >= FStreamCount ||
      AStreamIndex >= static_cast<int>(FFileHandle->nb_streams)) {
    Report(llError, FormatText("stream index #%d is invalid.", AStreamIndex));
    return false;
  }
  return FFileHandle->streams[AStreamIndex]->codecpar->codec_type == AType;
}

bool TCustomAVProbe::IsAudioStream(int AStreamIndex) {
  return IsStreamOfType(AStreamIndex, AVMEDIA_TYPE_AUDIO);
}

bool TCustomAVProbe::IsVideoStream(int AStreamIndex) {
  return IsStreamOfType(AStreamIndex, AVMEDIA_TYPE_VIDEO);
}

bool TCustomAVProbe::IsSubtitleStream(int AStreamIndex) {
  return IsStreamOfType(AStreamIndex, AVMEDIA_TYPE_SUBTITLE);
}

// A negative index asks for the first stream of the type; when there is none it reports and
// returns -1. A given index must be in range and of the type. For example, audio with -1 and the
// first audio stream at 1 gives 1, while index 0 on a video stream gives -1.
int TCustomAVProbe::ResolveStream(int AStreamIndex, int AType, const char* AKind) {
  if (FFileHandle == nullptr) {
    Report(llWarning, "file not loaded.");
    return -1;
  }
  if (AStreamIndex < 0) {
    // Any type other than audio or video takes the subtitle index.
    const int first = AType == AVMEDIA_TYPE_AUDIO   ? FFirstAudioStreamIndex
                      : AType == AVMEDIA_TYPE_VIDEO ? FFirstVideoStreamIndex
                                                    : FFirstSubtitleStreamIndex;
    if (first < 0)
      Report(llError, FormatText("no %s stream.", AKind));
    return first;
  }
  if (AStreamIndex >= FStreamCount || AStreamIndex >= static_cast<int>(FFileHandle->nb_streams)) {
    Report(llError, FormatText("stream index #%d is invalid.", AStreamIndex));
    return -1;
  }
  if (FFileHandle->streams[AStreamIndex]->codecpar->codec_type != AType) {
    Report(llError, FormatText("stream #%d is not %s stream.", AStreamIndex, AKind));
    return -1;
  }
  return AStreamIndex;
}

namespace {

// The fields audio and video stream records share.
void FillCommon(TMediaStreamInfo& ARecord, const AVStream* AStream) {
  // Fills each time both raw, in the stream's time base, and scaled to microseconds, with -1 as
  // the scaled value when it is unset.
  const AVCodecParameters* par = AStream->codecpar;
  ARecord.Language = Tag(AStream->metadata, "language");
  ARecord.CodecName = CodecNameText(par->codec_id, par->codec_tag);
  ARecord.StartTime = AStream->start_time;
  ARecord.StartTimeScaled = ScaledOrUnset(AStream->start_time, AStream->time_base);
  ARecord.Duration = AStream->duration;
  ARecord.DurationScaled = ScaledOrUnset(AStream->duration, AStream->time_base);
  ARecord.BitRate = ClampToInt32(par->bit_rate);
}

}  // namespace

TAudioStreamInfo TCustomAVProbe::GetAudioStreamInfo(int AStreamIndex) {
  TAudioStreamInfo info;
  const int i = ResolveStream(AStreamIndex, AVMEDIA_TYPE_AUDIO, "audio");
  if (i < 0)
    return info;
  const AVStream* st = FFileHandle->streams[i];
  FillCommon(info, st);
  info.Channels = st->codecpar->ch_layout.nb_channels;
  info.SampleRate = st->codecpar->sample_rate;
  info.SampleFormat = st->codecpar->format;
  return info;
}

TVideoStreamInfo TCustomAVProbe::GetVideoStreamInfo(int AStreamIndex) {
  TVideoStreamInfo info;
  const int i = ResolveStream(AStreamIndex, AVMEDIA_TYPE_VIDEO, "video");
  if (i < 0)
    return info;
  const AVStream* st = FFileHandle->streams[i];
  const AVCodecParameters* par = st->codecpar;
  FillCommon(info, st);
  info.Height = par->height;
  info.Width = par->width;
  info.PixFmt = par->format;
  const AVRational sar = par->sample_aspect_ratio;
  // The display aspect is width * SAR / height: 720x576 at 16/15 gives 1.333. It is 0 when the SAR
  // or the height is unknown.
  if (sar.num == 0 || sar.den == 0 || par->height == 0) {
    info.AspectRatio = 0.0f;
  } else {
    info.AspectRatio =
        static_cast<float>(static_cast<double>(par->width) * sar.num / sar.den / par->height);
  }
  info.FrameRate = {st->r_frame_rate.num, st->r_frame_rate.den};
  return info;
}

TSubtitleStreamInfo TCustomAVProbe::GetSubtitleStreamInfo(int AStreamIndex) {
  TSubtitleStreamInfo info;
  const int i = ResolveStream(AStreamIndex, AVMEDIA_TYPE_SUBTITLE, "subtitle");
  if (i < 0)
    return info;
  const AVStream* st = FFileHandle->streams[i];
  info.Language = Tag(st->metadata, "language");
  info.CodecName = CodecNameText(st->codecpar->codec_id, st->codecpar->codec_tag);
  return info;
}

// Unknown start time and duration become -1. TimeStamp is in seconds since the epoch, parsed as a
// date by av_parse_time, and 0 when the tag is absent or cannot be parsed.
TFileStreamInfo TCustomAVProbe::FileStreamInfo() {
  TFileStreamInfo info;
  if (FFileHandle == nullptr) {
    Report(llWarning, "file not loaded.");
    return info;
  }
  const AVFormatContext* ctx = FFileHandle;
  info.StartTime = ctx->start_time == AV_NOPTS_VALUE ? -1 : ctx->start_time;
  info.Duration = ctx->duration == AV_NOPTS_VALUE ? -1 : ctx->duration;
  info.BitRate = ClampToInt32(ctx->bit_rate);
  // Containers report their time stamp as the "creation_time" tag.
  info.TimeStamp = 0;
  const AVDictionaryEntry* created = av_dict_get(ctx->metadata, "creation_time", nullptr, 0);
  int64_t us = 0;
  if (created != nullptr && av_parse_time(&us, created->value, 0) == 0) {
    info.TimeStamp = us / 1000000;
  }
  // The "year" tag is tried first, then "date".
  info.Year = LeadingNumberTag(ctx->metadata, {"year", "date"});
  info.Track = LeadingNumberTag(ctx->metadata, {"track"});
  info.Title = Tag(ctx->metadata, "title");
  info.Author = Tag(ctx->metadata, "author");
  info.Copyright = Tag(ctx->metadata, "copyright");
  info.Comment = Tag(ctx->metadata, "comment");
  info.Album = Tag(ctx->metadata, "album");
  info.Genre = Tag(ctx->metadata, "genre");
  return info;
}

// Builds one line in this order: index, optional id, language, reduced time base, codec
// description, PAR/DAR, rates, start time and duration. Its only caller, FileInfoText, has checked
// the handle and passes indices below the stream count.
std::string TCustomAVProbe::StreamLine(int AIndex) const {
  const AVStream* st = FFileHandle->streams[AIndex];
  const AVCodecParameters* par = st->codecpar;
  std::string line = FormatText("Stream #%d", AIndex);

  int flags = 0;
  // When both formats are set, the output format's flags win.
  if (FFileHandle->iformat != nullptr)
    flags = FFileHandle->iformat->flags;
  if (FFileHandle->oformat != nullptr)
    flags = FFileHandle->oformat->flags;
  if (flags & AVFMT_SHOW_IDS)
    line += FormatText("[0x%x]", static_cast<unsigned>(st->id));

  const std::string language = Tag(st->metadata, "language");
  if (!language.empty())
    line += "(" + language + ")";
  line += ", " + ReducedTimeBaseText(st->time_base.num, st->time_base.den);
  line += ": " + CodecDescription(par);

  const AVRational sar = st->sample_aspect_ratio;
  // PAR and DAR are added only when the stream's SAR is set and differs from the codec
  // parameters'. The DAR reduces width * num : height * den with a limit of 1024 * 1024: 720x576
  // at 16:15 gives 11520:8640, which reduces to 4:3.
  if (sar.num != 0 && av_cmp_q(sar, par->sample_aspect_ratio) != 0) {
    int dn = 0;
    int dd = 0;
    av_reduce(&dn, &dd, static_cast<int64_t>(par->width) * sar.num,
              static_cast<int64_t>(par->height) * sar.den, 1024 * 1024);
    line += FormatText(", PAR %d:%d DAR %d:%d", sar.num, sar.den, dn, dd);
  }

  if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
    const auto addRate = [&line](AVRational ARate, const char* ALabel) {
      if (ARate.num != 0 && ARate.den != 0)
        line += ", " + RateText(ARate.num, ARate.den, ALabel);
    };
    addRate(st->avg_frame_rate, "fps");
    addRate(st->r_frame_rate, "tbr");
    addRate(av_inv_q(st->time_base), "tbn");
#if LIBAVFORMAT_VERSION_MAJOR < 60
    // The codec time base is that of the demuxer's own codec context for the stream, which
    // the library still reports; it is 0/1, and so left out, when no decoder has set it (a
    // context built by hand, or a codec that does not use one).
    addRate(av_inv_q(av_stream_get_codec_timebase(st)), "tbc");
#endif
  }

  if (st->start_time != AV_NOPTS_VALUE) {
    line += ", StartTime: " + SecondsText(ScaledOrUnset(st->start_time, st->time_base));
  }
  if (st->duration == AV_NOPTS_VALUE) {
    line += ", Duration: N/A";
  } else {
    line += ", Duration: " + DurationText(ScaledOrUnset(st->duration, st->time_base));
  }
  return line;
}

std::string TCustomAVProbe::FileInfoText() {
  if (FFileHandle == nullptr) {
    Report(llWarning, "file not loaded.");
    return "";
  }
  const AVFormatContext* ctx = FFileHandle;
  const TFileStreamInfo info = FileStreamInfo();
  std::vector<std::string> lines;
  lines.push_back("File Name: " + FileName());
  lines.push_back("Format Name: " + FormatName());
  lines.push_back("Format Long Name: " + FormatLongName());
  lines.push_back("File Size: " + SizeText(FFileSize));
  lines.push_back("Duration: " + DurationText(info.Duration));
  if (info.StartTime >= 0)
    lines.push_back("StartTime: " + SecondsText(info.StartTime));
  // A bit rate below 1 (unknown, or clamped negative) shows N/A. Otherwise it is truncated to
  // kb/s, so 128999 gives 128.
  lines.push_back(info.BitRate < 1 ? std::string("Bit Rate: N/A")
                                   : FormatText("Bit Rate: %d kb/s", info.BitRate / 1000));
  if (info.TimeStamp > 0)
    lines.push_back("Time Stamp: " + TimeStampText(info.TimeStamp));
  for (std::string& l : MetadataBlock(ctx->metadata, ""))
    lines.push_back(std::move(l));

  // Streams and programs are counted once: a demuxer may add streams to a context that
  // another part of the program is reading.
  const unsigned programCount = ctx->nb_programs;
  const auto listing = StreamListing(ctx, ctx->nb_streams, programCount);
  // Lists a program's streams in listing order, each with its metadata; -1 selects the streams
  // that belong to no program. A stream in two programs is listed under each.
  auto listStreams = [&](int AProgram) {
    for (const auto& [program, index] : listing) {
      if (program != AProgram)
        continue;
      lines.push_back(StreamLine(static_cast<int>(index)));
      for (std::string& l : MetadataBlock(ctx->streams[index]->metadata, "  "))
        lines.push_back(std::move(l));
    }
  };
  for (unsigned p = 0; p < programCount; ++p) {
    const AVProgram* program = ctx->programs[p];
    // Current demuxers name these tags "service_provider" and "service_name".
    std::string provider = Tag(program->metadata, "provider_name");
    if (provider.empty())
      provider = Tag(program->metadata, "service_provider");
    std::string name = Tag(program->metadata, "name");
    if (name.empty())
      name = Tag(program->metadata, "service_name");
    // A name still empty after both tags shows as N/A.
    if (provider.empty())
      provider = "N/A";
    if (name.empty())
      name = "N/A";
    lines.push_back(FormatText("Program %d %s@%s", program->id, provider.c_str(), name.c_str()));
    for (std::string& l : MetadataBlock(program->metadata, "  "))
      lines.push_back(std::move(l));
    listStreams(static_cast<int>(p));
  }
  listStreams(-1);

  // Each line ends in CR LF, including the last.
  std::string text;
  for (const std::string& l : lines)
    text += l + "\r\n";
  return text;
}

namespace probetext {

// Pairs of (program, stream index) in program order, then every stream no program named, paired
// with -1. Indices at or beyond AStreamCount and programs beyond the context's count are skipped.
// For example, 3 streams with program 0 holding 0 and 2 give (0,0), (0,2), (-1,1).
std::vector<std::pair<int, unsigned>> StreamListing(const AVFormatContext* AContext,
                                                    unsigned AStreamCount, unsigned AProgramCount) {
  std::vector<std::pair<int, unsigned>> listing;
  std::vector<bool> listed(AStreamCount, false);
  for (unsigned p = 0; p < AProgramCount && p < AContext->nb_programs; ++p) {
    const AVProgram* program = AContext->programs[p];
    for (unsigned k = 0; k < program->nb_stream_indexes; ++k) {
      const unsigned i = program->stream_index[k];
      if (i >= AStreamCount)
        continue;
      listed[i] = true;
      listing.emplace_back(static_cast<int>(p), i);
    }
  }
  for (unsigned i = 0; i < AStreamCount; ++i) {
    if (!listed[i])
      listing.emplace_back(-1, i);
  }
  return listing;
}

}  // namespace probetext

TAVProbe::~TAVProbe() = default;

void TAVProbe::CloseFile() {
  TCustomAVProbe::CloseFile();
  FPositionStreamIndex = -1;
  FFileStartTime = 0;
}

// The position stream is the first video stream, else the first audio stream. The start time is
// that stream's start in microseconds, else the container's start, which is already in
// microseconds, else 0.
void TAVProbe::UpdateStreamInfo() {
  TCustomAVProbe::UpdateStreamInfo();
  FPositionStreamIndex =
      FFirstVideoStreamIndex >= 0 ? FFirstVideoStreamIndex : FFirstAudioStreamIndex;
  FFileStartTime = 0;
  if (FFileHandle == nullptr)
    return;
  if (FPositionStreamIndex >= 0) {
    const AVStream* st = FFileHandle->streams[FPositionStreamIndex];
    if (st->start_time != AV_NOPTS_VALUE) {
      FFileStartTime = ScaledOrUnset(st->start_time, st->time_base);
      return;
    }
  }
  if (FFileHandle->start_time != AV_NOPTS_VALUE)
    FFileStartTime = FFileHandle->start_time;
}

// Reads up to 64 KiB into a zeroed buffer padded by AVPROBE_PADDING_SIZE, as the probe requires.
// An empty file name keeps extension matching out. Returns the format name only for a content
// match above the extension score, and empty when the file cannot be read or the match is weak.
std::string RecognisedContainer(const std::string& APath) {
  // Enough of the file for every demuxer's content probe.
  constexpr size_t kProbeBytes = 64 * 1024;
  std::vector<unsigned char> buffer(kProbeBytes + AVPROBE_PADDING_SIZE, 0);
  std::FILE* file = std::fopen(APath.c_str(), "rb");
  if (file == nullptr)
    return {};
  const size_t read = std::fread(buffer.data(), 1, kProbeBytes, file);
  std::fclose(file);
  if (read == 0)
    return {};
  AVProbeData data{};
  data.filename = "";
  data.buf = buffer.data();
  data.buf_size = static_cast<int>(read);
  int score = 0;
  const AVInputFormat* format = av_probe_input_format3(&data, 1, &score);
  // Above the score a file name's extension alone gives: the content itself was recognised.
  if (format == nullptr || score <= AVPROBE_SCORE_EXTENSION)
    return {};
  return format->name;
}
