// Task set-up: applying input and output records, opening inputs, creating outputs and their
// encoder streams, and the new-stream lines.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <mutex>

#include "core/CodecLock.h"
#include "core/FFLogger.h"
#include "core/MediaError.h"
#include "core/TextHelpers.h"
#include "core/UnicodeNames.h"
#include "engine/options/DiscStandard.h"
#include "engine/options/OptionVocabulary.h"
#include "engine/transcode/CodecFallback.h"
#include "engine/transcode/CoverArt.h"
#include "engine/transcode/Transcoder.h"

extern "C" {
#include <libavutil/avstring.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace {

bool IsOneOf(const std::string& AName, std::initializer_list<const char*> ANames) {
  for (const char* n : ANames)
    if (AName == n)
      return true;
  return false;
}

// The ExtOptions names that set-up handles itself rather than the dispatcher.
bool IsSetupOnlyName(const std::string& AName) {
  return IsOneOf(AName,
                 {"newvideo", "newaudio", "newsubtitle", "apre", "vpre", "spre", "vfilters", "vf"});
}

bool IsDefaultListName(const std::string& AName) {
  return IsOneOf(AName,
                 {"acodec", "vcodec", "scodec", "apre", "vpre", "spre", "s", "vfilters", "vf"});
}

const std::string* FindDefault(const std::vector<TExtOption>& AList, const std::string& AName) {
  for (const auto& o : AList)
    if (o.Name == AName)
      return &o.Value;
  return nullptr;
}

// Seconds since 1970-01-01 UTC of a local date-time given as days since 1899-12-30: the
// value's calendar fields are read as local wall-clock time.
int64_t UnixTimeOfLocalDateTime(double ADays) {
  const time_t fieldsAsUtc = static_cast<time_t>(std::floor((ADays - 25569.0) * 86400.0 + 0.5));
  struct tm fields {};
  gmtime_r(&fieldsAsUtc, &fields);
  fields.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&fields));
}

}  // namespace

TTranscoder::TTranscoder(ITaskRun& ARun, int AMaxFiles)
    : FRun(ARun), FMaxFiles(AMaxFiles), FHolders(SWS_BICUBIC) {}

TTranscoder::~TTranscoder() {
  try {
    CloseEncoders();
    CloseDecoders();
    FreeResources();
  } catch (const std::exception& e) {
    TFFLogger::Instance().Log(FRun.LogSender(), llError,
                              FormatText("Freeing the task failed: %s", e.what()));
  }
}

const AVFormatContext* TTranscoder::InputContext(int AIndex) const {
  if (AIndex < 0 || AIndex >= static_cast<int>(FInputFiles.size()))
    return nullptr;
  return FInputFiles[AIndex].Ctx.get();
}

const char* TTranscoder::KindName(AVMediaType AKind) const {
  switch (AKind) {
    case AVMEDIA_TYPE_VIDEO:
      return "Video";
    case AVMEDIA_TYPE_AUDIO:
      return "Audio";
    case AVMEDIA_TYPE_DATA:
      return "Data";
    case AVMEDIA_TYPE_SUBTITLE:
      return "Subtitle";
    case AVMEDIA_TYPE_ATTACHMENT:
      return "Attachment";
    default:
      return "Unknown";
  }
}

// --- inputs ---

void TTranscoder::AddInput(const std::string& AFileName, const TInputOptions* AOptions) {
  if (FPrepared)
    throw FFmpegException("Cannot add an input to a task that has run");
  if (AOptions)
    ApplyInputOptions(*AOptions);
  OpenInputFile(AFileName);
}

namespace {

void SetForcedFormat(TTaskSettings& S, const std::string& AName) {
  if (AName == "pgmyuv") {
    TFFLogger::Instance().Log(nullptr, llInfo, "pgmyuv format is deprecated, use image2");
    S.ForcedFormat = "image2";
  } else {
    S.ForcedFormat = AName;
  }
}

}  // namespace

void TTranscoder::ApplyInputOptions(const TInputOptions& O) {
  for (const TExtOption& line : ParseExtOptions(O.ExtOptions)) {
    const std::string name = LowerCase(line.Name);
    if (IsSetupOnlyName(name))
      continue;
    ApplyExtOption(*this, name, line.Value);
  }
  if (!O.FileFormat.empty())
    SetForcedFormat(S, O.FileFormat);
  if (O.TimeStart != AV_UNSET_TIME)
    S.StartTime = O.TimeStart;
  if (O.ProgramID >= 0)
    S.ProgramID = O.ProgramID;
}

// Sets one demuxer option; only an allocation can fail.
void SetDemuxerOption(TDictionaryHandle& AOptions, const char* AName, const std::string& AValue) {
  if (av_dict_set(TOutPointer(AOptions), AName, AValue.c_str(), 0) < 0)
    RaiseFmt("Could not set the input option %s", AName);
}

TDictionaryHandle TTranscoder::DemuxerOptions(const AVInputFormat* AFormat) const {
  TDictionaryHandle opts(FHolders.FormatOptions(AFormat ? AFormat->priv_class : nullptr, false));
  // Parameters for raw and device inputs; other demuxers leave them unused.
  if (S.AudioSampleRate > 0)
    SetDemuxerOption(opts, "sample_rate", std::to_string(S.AudioSampleRate));
  if (S.AudioChannels > 0)
    SetDemuxerOption(opts, "channels", std::to_string(S.AudioChannels));
  if (S.FrameRate.num > 0 && S.FrameRate.den > 0)
    SetDemuxerOption(opts, "framerate", FormatText("%d/%d", S.FrameRate.num, S.FrameRate.den));
  if (S.FrameWidth > 0 && S.FrameHeight > 0)
    SetDemuxerOption(opts, "video_size", FormatText("%dx%d", S.FrameWidth, S.FrameHeight));
  if (S.FramePixFmt != AV_PIX_FMT_NONE)
    SetDemuxerOption(opts, "pixel_format", av_get_pix_fmt_name(S.FramePixFmt));
  if (S.VideoChannel)
    SetDemuxerOption(opts, "channel", std::to_string(S.VideoChannel));
  if (!S.TVStandard.empty())
    SetDemuxerOption(opts, "standard", S.TVStandard);
  return opts;
}

const AVInputFormat* TTranscoder::ForcedInputFormat() {
  if (S.ForcedFormat.empty())
    return nullptr;
  const std::string name = S.ForcedFormat;
  S.ForcedFormat.clear();
  const AVInputFormat* fmt = av_find_input_format(name.c_str());
  if (!fmt)
    RaiseFmt("Unknown input format: \"%s\"", name.c_str());
  return fmt;
}

void TTranscoder::TakeDecoderNames(TInputFile& AFile) const {
  const int strict = CodecStrictness(FHolders);
  const AVMediaType kinds[3] = {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO, AVMEDIA_TYPE_SUBTITLE};
  const std::string* names[3] = {&S.VideoCodecName, &S.AudioCodecName, &S.SubtitleCodecName};
  for (int i = 0; i < 3; ++i) {
    if (names[i]->empty())
      continue;
    FindCodec(*names[i], kinds[i], false, strict);
    AFile.DecoderNames[kinds[i]] = *names[i];
  }
}

void TTranscoder::OpenInputFile(const std::string& AFileName) {
  const AVInputFormat* fmt = ForcedInputFormat();
  TInputFormatHandle input(avformat_alloc_context());
  if (!input)
    throw FFmpegException("avformat_alloc_context failed");
  TDictionaryHandle opts = DemuxerOptions(fmt);
  TInputFile file;
  file.FileName = AFileName;
  TakeDecoderNames(file);

  input->flags |= AVFMT_FLAG_NONBLOCK;
  // On failure the library frees the context and leaves null in the handle.
  const int err = avformat_open_input(TOutPointer(input), ToLibraryName(AFileName).c_str(), fmt,
                                      TOutPointer(opts));
  opts.reset();
  if (err < 0)
    throw FFmpegException(MediaErrorText(AFileName, err));
  AVFormatContext* ic = input.get();
  SelectProgram(ic);
  FindStreamParameters(ic, AFileName);
  const int64_t timestamp = SeekToStart(ic, AFileName);
  TakeStreamDefaults(ic);

  if (ic->duration != AV_NOPTS_VALUE && ic->duration > 0) {
    file.Duration = ic->duration;
    S.ExpectedDuration = std::max(S.ExpectedDuration, ic->duration);
  }
  file.TsOffset = S.CopyTs ? S.InputTsOffset : S.InputTsOffset - timestamp;
  file.TsScale = S.InputTsScale;
  S.InputTsScale = {};

  if (S.Verbose >= 0)
    av_dump_format(ic, static_cast<int>(FInputFiles.size()), AFileName.c_str(), 0);

  file.Ctx = std::move(input);
  AddInputFile(std::move(file));
  S.VideoChannel = 0;
  S.VideoCodecName.clear();
  S.AudioCodecName.clear();
  S.SubtitleCodecName.clear();
  S.VideoStreamCopy = S.AudioStreamCopy = S.SubtitleStreamCopy = false;
}

void TTranscoder::AddInputFile(TInputFile&& AFile) {
  const AVFormatContext* ic = AFile.Ctx.get();
  AFile.IstIndex = static_cast<int>(FInputStreams.size());
  AFile.NbStreams = static_cast<int>(ic->nb_streams);
  const int fileIndex = static_cast<int>(FInputFiles.size());
  for (unsigned i = 0; i < ic->nb_streams; ++i) {
    TInputStream ist;
    ist.FileIndex = fileIndex;
    ist.StreamIndex = static_cast<int>(i);
    ist.St = ic->streams[i];
    FInputStreams.push_back(std::move(ist));
  }
  FInputFiles.push_back(std::move(AFile));
}

void TTranscoder::SelectProgram(AVFormatContext* AInput) {
  if (S.ProgramID == 0)
    return;
  const int wanted = S.ProgramID;
  S.ProgramID = 0;
  bool found = false;
  for (unsigned i = 0; i < AInput->nb_streams; ++i)
    AInput->streams[i]->discard = AVDISCARD_ALL;
  for (unsigned p = 0; p < AInput->nb_programs; ++p) {
    AVProgram* prog = AInput->programs[p];
    if (prog->id != wanted)
      continue;
    found = true;
    for (unsigned k = 0; k < prog->nb_stream_indexes; ++k)
      AInput->streams[prog->stream_index[k]]->discard = AVDISCARD_DEFAULT;
  }
  if (!found)
    throw FFmpegException("Specified program id not found");
}

void TTranscoder::FindStreamParameters(AVFormatContext* AInput, const std::string& AFileName) {
  int err = 0;
  {
    std::lock_guard<std::mutex> lock(CodecLock());
    err = avformat_find_stream_info(AInput, nullptr);
  }
  if (err >= 0)
    return;
  const std::string msg = FormatText("%s: could not find codec parameters", AFileName.c_str());
  if (S.Verbose >= 0)
    throw FFmpegException(msg);
  TFFLogger::Instance().Log(FRun.LogSender(), llVerbose, msg);
}

int64_t TTranscoder::SeekToStart(AVFormatContext* AInput, const std::string& AFileName) {
  int64_t timestamp = S.StartTime;
  if (AInput->start_time != AV_NOPTS_VALUE)
    timestamp += AInput->start_time;
  if (S.StartTime != 0) {
    if (av_seek_frame(AInput, -1, timestamp, AVSEEK_FLAG_BACKWARD) < 0 && S.Verbose > 0)
      TFFLogger::Instance().LogFmt(FRun.LogSender(), llVerbose,
                                   "%s: could not seek to position %0.3f", AFileName.c_str(),
                                   static_cast<double>(timestamp) / AV_TIME_BASE);
  }
  S.StartTime = 0;
  return timestamp;
}

void TTranscoder::TakeStreamDefaults(AVFormatContext* AInput) {
  // The picture and sound defaults come from the file's main stream of each kind, the one the
  // stream mapping prefers too. A cover picture is never the main video stream.
  const int mainVideo = MainVideoStream(AInput);
  const int mainAudio = av_find_best_stream(AInput, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  for (unsigned i = 0; i < AInput->nb_streams; ++i) {
    AVStream* st = AInput->streams[i];
    const bool isMain = static_cast<int>(i) == mainVideo || static_cast<int>(i) == mainAudio;
    switch (st->codecpar->codec_type) {
      case AVMEDIA_TYPE_VIDEO:
        TakeVideoDefaults(st, isMain);
        break;
      case AVMEDIA_TYPE_AUDIO:
        TakeAudioDefaults(st, isMain);
        break;
      case AVMEDIA_TYPE_SUBTITLE:
        if (S.SubtitleDisable)
          st->discard = AVDISCARD_ALL;
        break;
      case AVMEDIA_TYPE_DATA:
      case AVMEDIA_TYPE_ATTACHMENT:
      case AVMEDIA_TYPE_UNKNOWN:
        break;
      default:
        throw FFmpegException("invalid codec_type");
    }
  }
}

void TTranscoder::TakeVideoDefaults(AVStream* AStream, bool AIsMain) {
  const AVCodecParameters* par = AStream->codecpar;
  const AVRational rate =
      AStream->r_frame_rate.num > 0 ? AStream->r_frame_rate : AStream->avg_frame_rate;
  if (!IsAttachedPicture(AStream))
    S.InputVideoFrameRates.push_back(rate);
  if (!AIsMain) {
    if (S.VideoDisable)
      AStream->discard = AVDISCARD_ALL;
    return;
  }
  S.FrameWidth = par->width;
  S.FrameHeight = par->height;
  const AVRational sar =
      AStream->sample_aspect_ratio.num ? AStream->sample_aspect_ratio : par->sample_aspect_ratio;
  if (par->width > 0 && par->height > 0) {
    const double wh = static_cast<double>(par->width) / par->height;
    S.FrameAspectRatio = sar.num > 0 && sar.den > 0 ? av_q2d(sar) * wh : wh;
  } else {
    S.FrameAspectRatio = sar.num > 0 && sar.den > 0 ? av_q2d(sar) : 4.0 / 3.0;
  }
  S.FramePixFmt =
      par->format == AV_PIX_FMT_NONE ? AV_PIX_FMT_YUV420P : static_cast<AVPixelFormat>(par->format);
  S.FrameRate = rate;
  const AVRational avg = AStream->avg_frame_rate;
  const AVRational real = AStream->r_frame_rate;
  if (avg.num > 0 && real.num > 0 && av_cmp_q(avg, real) != 0 && S.Verbose >= 0)
    TFFLogger::Instance().LogFmt(
        FRun.LogSender(), llInfo,
        "Seems stream %d codec frame rate differs from container frame rate: %2.2f (%d/%d) -> "
        "%2.2f (%d/%d)",
        AStream->index, av_q2d(avg), avg.num, avg.den, av_q2d(real), real.num, real.den);
  if (S.VideoDisable)
    AStream->discard = AVDISCARD_ALL;
  else if (AStream->discard != AVDISCARD_ALL && S.VideoDiscard)
    AStream->discard = static_cast<AVDiscard>(S.VideoDiscard);
}

void TTranscoder::TakeAudioDefaults(AVStream* AStream, bool AIsMain) {
  const AVCodecParameters* par = AStream->codecpar;
  if (AIsMain) {
    S.ChannelLayout = par->ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? par->ch_layout.u.mask : 0;
    S.AudioChannels = par->ch_layout.nb_channels > 0 ? par->ch_layout.nb_channels : S.AudioChannels;
    if (par->sample_rate > 0)
      S.AudioSampleRate = par->sample_rate;
    S.AudioSampleFmt = static_cast<AVSampleFormat>(par->format);
  }
  if (S.AudioDisable)
    AStream->discard = AVDISCARD_ALL;
}

// --- outputs ---

void TTranscoder::SetFrameRate(const std::string& AText) {
  SetFrameRateText(S, AText);
}
void TTranscoder::SetFrameSize(const std::string& AText) {
  SetFrameSizeText(S, AText);
}
void TTranscoder::SetAspect(const std::string& AText) {
  SetAspectText(S, AText);
}
void TTranscoder::SetCrop(TCropSide ASide, int AValue) {
  ::SetCrop(S, ASide, AValue);
}

void TTranscoder::SetTarget(const std::string& AValue) {
  ApplyTargetPreset(S, AValue, "auto", "ntsc",
                    [this](const std::string& AName, const std::string& AOptValue) {
                      return SetLibraryOption(*this, AName, AOptValue);
                    });
}

void TTranscoder::SetCodecTag(AVMediaType AKind, const std::string& AText) {
  switch (AKind) {
    case AVMEDIA_TYPE_VIDEO:
      S.VideoCodecTag = CodecTagFromText(AText, "video");
      break;
    case AVMEDIA_TYPE_AUDIO:
      S.AudioCodecTag = CodecTagFromText(AText, "audio");
      break;
    default:
      S.SubtitleCodecTag = CodecTagFromText(AText, "subtitle");
      break;
  }
}

void TTranscoder::SetLibOptionChecked(const char* AName, int64_t AValue) {
  const std::string value = std::to_string(AValue);
  if (!SetLibraryOption(*this, AName, value))
    TFFLogger::Instance().LogFmt(FRun.LogSender(), llWarning, "Option %s=%s was not accepted",
                                 AName, value.c_str());
}

void TTranscoder::AddOutput(const std::string& AFileName, const TOutputOptions* AOptions) {
  if (FPrepared)
    throw FFmpegException("Cannot add an output to a task that has run");
  std::vector<TExtOption> defaults;
  std::vector<TExtOption> newStreamLines;
  if (AOptions && AOptions->TargetType != ttIgnore) {
    // What the disc standard fixes wins over the record's own values.
    const TOutputOptions disc =
        KeepToDiscStandard(*AOptions, DiscNormOfRecord(*AOptions, S), FRun.LogSender());
    ApplyOutputOptions(disc, defaults, newStreamLines);
  } else if (AOptions) {
    ApplyOutputOptions(*AOptions, defaults, newStreamLines);
  }
  if (FJoinMode)
    throw FFmpegException("Cannot join more than one output file.");
  if (FBuilder.CreateFile(AFileName, AOptions && AOptions->Join))
    FJoinMode = true;
  FDefaultList = std::move(defaults);
  try {
    for (const TExtOption& line : newStreamLines) {
      const std::string name = LowerCase(line.Name);
      NewStream(name == "newvideo"   ? AVMEDIA_TYPE_VIDEO
                : name == "newaudio" ? AVMEDIA_TYPE_AUDIO
                                     : AVMEDIA_TYPE_SUBTITLE);
    }
  } catch (...) {
    FBuilder.DropLastFile();
    FJoinMode = false;
    throw;
  }
}

namespace {

// The default list of an output record: its own values as "def_<name>", then for each
// ExtOptions line of a default-list name the line itself and, for the first of a name, its
// "def_<name>".
void BuildDefaultList(const TOutputOptions& O, const std::vector<TExtOption>& ALines,
                      std::vector<TExtOption>& ADefaults) {
  auto addDefault = [&ADefaults](const char* AName, const std::string& AValue) {
    if (!AValue.empty())
      ADefaults.push_back({AName, AValue});
  };
  addDefault("def_acodec", O.AudioCodec);
  addDefault("def_vcodec", O.VideoCodec);
  addDefault("def_scodec", O.SubtitleCodec);
  addDefault("def_apre", O.AudioPreset);
  addDefault("def_vpre", O.VideoPreset);
  addDefault("def_spre", O.SubtitlePreset);
  addDefault("def_s", O.FrameSize);
  addDefault("def_vf", O.VideoFilters);
  for (const TExtOption& line : ALines) {
    std::string name = LowerCase(line.Name);
    if (!IsDefaultListName(name) || line.Value.empty())
      continue;
    if (name == "vfilters")
      name = "vf";
    if (!FindDefault(ADefaults, "def_" + name))
      ADefaults.push_back({"def_" + name, line.Value});
    ADefaults.push_back({name, line.Value});
  }
}

}  // namespace

void TTranscoder::ApplyOutputOptions(const TOutputOptions& O, std::vector<TExtOption>& ADefaults,
                                     std::vector<TExtOption>& ANewStreamLines) {
  const std::vector<TExtOption> lines = ParseExtOptions(O.ExtOptions);
  BuildDefaultList(O, lines, ADefaults);

  if (O.TargetType != ttIgnore) {
    static const char* kTargets[] = {"", "vcd", "svcd", "dvd"};
    const char* norm = O.NormType == ntPAL ? "pal" : O.NormType == ntNTSC ? "ntsc" : "auto";
    const char* defNorm = O.NormDefault == ntPAL ? "pal" : "ntsc";
    ApplyTargetPreset(S, kTargets[O.TargetType], norm, defNorm,
                      [this](const std::string& AName, const std::string& AValue) {
                        return SetLibraryOption(*this, AName, AValue);
                      });
  }

  auto def = [&ADefaults](const char* AName) -> std::string {
    const std::string* v = FindDefault(ADefaults, AName);
    return v ? *v : std::string();
  };
  SetCodecName(S, AVMEDIA_TYPE_AUDIO, def("def_acodec"));
  SetCodecName(S, AVMEDIA_TYPE_VIDEO, def("def_vcodec"));
  SetCodecName(S, AVMEDIA_TYPE_SUBTITLE, def("def_scodec"));
  ::ApplyPreset(*this, "apre", def("def_apre"));
  ::ApplyPreset(*this, "vpre", def("def_vpre"));
  ::ApplyPreset(*this, "spre", def("def_spre"));

  for (const TExtOption& line : lines) {
    const std::string name = LowerCase(line.Name);
    if (IsOneOf(name, {"newvideo", "newaudio", "newsubtitle"})) {
      ANewStreamLines.push_back(line);
      continue;
    }
    if (IsSetupOnlyName(name) || IsDefaultListName(name))
      continue;
    ApplyExtOption(*this, name, line.Value);
  }

  ApplyOutputFields(O);

  if (const std::string size = def("def_s"); !size.empty())
    SetFrameSizeText(S, size);
  if (const std::string vf = def("def_vf"); !vf.empty())
    S.VideoFilters = vf;
  if (O.CustomHook)
    FCustomHook = true;
}

void TTranscoder::ApplyOutputFields(const TOutputOptions& O) {
  if (!O.FileFormat.empty())
    SetForcedFormat(S, O.FileFormat);
  if (O.PacketSize > 0)
    SetLibOptionChecked("packetsize", O.PacketSize);
  if (O.MuxRate > 0)
    SetLibOptionChecked("muxrate", O.MuxRate);
  if (O.MuxDelay > 0)
    S.MuxMaxDelay = O.MuxDelay;
  if (O.MuxPreload > 0)
    S.MuxPreload = O.MuxPreload;
  ApplyAudioFields(O);
  ApplyVideoFields(O);
  if (O.DisableSubtitle)
    S.SubtitleDisable = true;
  if (!O.SubtitleLanguage.empty())
    S.SubtitleLanguage = O.SubtitleLanguage;
  ApplyTimeAndInfoFields(O);
}

void TTranscoder::ApplyAudioFields(const TOutputOptions& O) {
  if (O.DisableAudio)
    S.AudioDisable = true;
  if (O.AudioVolume >= 0)
    S.AudioVolume = O.AudioVolume;
  if (O.AudioChannels > 0)
    S.AudioChannels = O.AudioChannels;
  if (O.AudioSampleRate > 0)
    S.AudioSampleRate = O.AudioSampleRate;
  if (O.AudioBitrate > 0)
    SetLibOptionChecked("ab", O.AudioBitrate);
  if (O.AudioBitRateTolerance > 0)
    SetLibOptionChecked("abt", O.AudioBitRateTolerance);
  if (!O.AudioLanguage.empty())
    S.AudioLanguage = O.AudioLanguage;
  S.AudioSyncMethod = O.AudioSyncMethod;
  if (!O.AudioTag.empty())
    S.AudioCodecTag = CodecTagFromText(O.AudioTag, "audio");
}

void TTranscoder::ApplyVideoFields(const TOutputOptions& O) {
  if (O.DisableVideo)
    S.VideoDisable = true;
  if (!O.FrameRate.empty())
    SetFrameRateText(S, O.FrameRate);
  if (!O.FrameAspectRatio.empty())
    SetAspectText(S, O.FrameAspectRatio);
  if (O.CropTop > 0)
    SetCrop(TCropSide::Top, O.CropTop);
  if (O.CropBottom > 0)
    SetCrop(TCropSide::Bottom, O.CropBottom);
  if (O.CropLeft > 0)
    SetCrop(TCropSide::Left, O.CropLeft);
  if (O.CropRight > 0)
    SetCrop(TCropSide::Right, O.CropRight);
  if (O.GroupPictureSize > 0)
    SetLibOptionChecked("g", O.GroupPictureSize);
  if (O.VideoBitrate > 0)
    SetLibOptionChecked("vb", O.VideoBitrate);
  if (O.VideoMaxRate > 0)
    SetLibOptionChecked("maxrate", O.VideoMaxRate);
  if (O.VideoMinRate > 0)
    SetLibOptionChecked("minrate", O.VideoMinRate);
  if (O.VideoBitRateTolerance > 0)
    SetLibOptionChecked("bt", O.VideoBitRateTolerance);
  if (O.VideoBufSize > 0)
    SetLibOptionChecked("bufsize", O.VideoBufSize);
  WidenDiscRateRange(O);
  S.VideoSyncMethod = O.VideoSyncMethod;
  if (!O.VideoTag.empty())
    S.VideoCodecTag = CodecTagFromText(O.VideoTag, "video");
  if (!O.VideoLanguage.empty())
    S.VideoLanguage = O.VideoLanguage;
}

void TTranscoder::WidenDiscRateRange(const TOutputOptions& O) {
  // A disc target fixes the rate-control range around its own bit rate (VCD: exactly 1150
  // kbit/s). A bit rate that the record chooses outside that range would make the encoder
  // refuse to open, so the range widens to take it in unless the record sets the limits too.
  if (O.TargetType == ttIgnore || O.VideoBitrate <= 0)
    return;
  const auto* video =
      static_cast<const AVCodecContext*>(FHolders.Codec(AVMEDIA_TYPE_VIDEO).Object());
  if (O.VideoMinRate <= 0 && video->rc_min_rate > O.VideoBitrate)
    SetLibOptionChecked("minrate", O.VideoBitrate);
  if (O.VideoMaxRate <= 0 && video->rc_max_rate > 0 && video->rc_max_rate < O.VideoBitrate)
    SetLibOptionChecked("maxrate", O.VideoBitrate);
}

void TTranscoder::ApplyTimeAndInfoFields(const TOutputOptions& O) {
  S.InputSync = O.InputSync;
  if (O.CopyTimestamp)
    S.CopyTs = true;
  if (O.TimeStart != AV_UNSET_TIME)
    S.StartTime = O.TimeStart;
  if (O.TimeLength != AV_UNSET_TIME) {
    S.RecordingTime = O.TimeLength;
    S.ExpectedDuration = O.TimeLength;
  }
  const TStreamInfo& info = O.Info;
  if (info.TimeStamp == 0.0) {
    S.RecordingTimestamp = static_cast<int64_t>(time(nullptr));
  } else if (info.TimeStamp > 0.0) {
    S.RecordingTimestamp = UnixTimeOfLocalDateTime(info.TimeStamp);
  }
  if (info.Year > 0)
    S.Metadata.emplace_back("year", std::to_string(info.Year));
  if (info.Track > 0)
    S.Metadata.emplace_back("track", std::to_string(info.Track));
  const std::pair<const char*, const std::string*> texts[] = {
      {"title", &info.Title},     {"author", &info.Author}, {"copyright", &info.Copyright},
      {"comment", &info.Comment}, {"album", &info.Album},   {"genre", &info.Genre}};
  for (const auto& [key, value] : texts)
    if (!value->empty())
      S.Metadata.emplace_back(key, *value);
}

void TTranscoder::ApplyNewStreamDefaults(AVMediaType AKind) {
  std::vector<const char*> names;
  if (AKind == AVMEDIA_TYPE_AUDIO)
    names = {"acodec", "apre"};
  if (AKind == AVMEDIA_TYPE_VIDEO)
    names = {"vcodec", "vpre", "s", "vf"};
  if (AKind == AVMEDIA_TYPE_SUBTITLE)
    names = {"scodec", "spre"};
  for (const char* name : names) {
    std::string value;
    auto it = std::find_if(FDefaultList.begin(), FDefaultList.end(),
                           [name](const TExtOption& o) { return o.Name == name; });
    if (it != FDefaultList.end()) {
      value = it->Value;
      FDefaultList.erase(it);
    } else if (const std::string* d = FindDefault(FDefaultList, std::string("def_") + name)) {
      value = *d;
    }
    if (value.empty())
      continue;
    const std::string n = name;
    if (n == "acodec")
      SetCodecName(S, AVMEDIA_TYPE_AUDIO, value);
    if (n == "vcodec")
      SetCodecName(S, AVMEDIA_TYPE_VIDEO, value);
    if (n == "scodec")
      SetCodecName(S, AVMEDIA_TYPE_SUBTITLE, value);
    if (n == "apre" || n == "vpre" || n == "spre")
      ::ApplyPreset(*this, n, value);
    if (n == "s")
      SetFrameSizeText(S, value);
    if (n == "vf")
      S.VideoFilters = value;
  }
}

void TTranscoder::NewStream(AVMediaType AKind) {
  if (FOutputFiles.empty())
    throw FFmpegException("At least one output file must be specified");
  ApplyNewStreamDefaults(AKind);
  TOutputFile& f = *FOutputFiles.back();
  if (AKind == AVMEDIA_TYPE_VIDEO)
    FBuilder.NewVideoStream(f);
  if (AKind == AVMEDIA_TYPE_AUDIO)
    FBuilder.NewAudioStream(f);
  if (AKind == AVMEDIA_TYPE_SUBTITLE)
    FBuilder.NewSubtitleStream(f);
}
