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

// Names of old encoders that the current library calls differently.
std::string CodecAlias(const std::string& AName) {
  if (AName == "libfaac")
    return "aac";
  return AName;
}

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

namespace {

// Looks up an encoder or decoder of AKind by name; throws the lookup messages.
const AVCodec* FindCodec(const std::string& AName, AVMediaType AKind, bool AEncoder, int AStrict) {
  if (AName.empty())
    return nullptr;
  const std::string name = CodecAlias(AName);
  const char* what = AEncoder ? "encoder" : "decoder";
  const AVCodec* codec = AEncoder ? avcodec_find_encoder_by_name(name.c_str())
                                  : avcodec_find_decoder_by_name(name.c_str());
  if (!codec)
    RaiseFmt("Unknown %s '%s'", what, AName.c_str());
  if (codec->type != AKind)
    RaiseFmt("Invalid %s type '%s'", what, AName.c_str());
  if ((codec->capabilities & AV_CODEC_CAP_EXPERIMENTAL) && AStrict > FF_COMPLIANCE_EXPERIMENTAL) {
    std::string msg = FormatText(
        "%s '%s' is experimental and might produce bad results.\r\nAdd '-strict experimental' "
        "if you want to use it.",
        what, codec->name);
    const AVCodec* other =
        AEncoder ? avcodec_find_encoder(codec->id) : avcodec_find_decoder(codec->id);
    if (other && !(other->capabilities & AV_CODEC_CAP_EXPERIMENTAL))
      msg += FormatText("\r\nOr use the non experimental %s '%s'.", what, other->name);
    throw FFmpegException(msg);
  }
  return codec;
}

}  // namespace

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

void TTranscoder::OpenInputFile(const std::string& AFileName) {
  const AVInputFormat* fmt = nullptr;
  if (!S.ForcedFormat.empty()) {
    const std::string name = S.ForcedFormat;
    S.ForcedFormat.clear();
    fmt = av_find_input_format(name.c_str());
    if (!fmt)
      RaiseFmt("Unknown input format: \"%s\"", name.c_str());
  }
  TInputFormatHandle input(avformat_alloc_context());
  if (!input)
    throw FFmpegException("avformat_alloc_context failed");
  TDictionaryHandle opts = DemuxerOptions(fmt);

  const int strict = Strictness();
  TInputFile file;
  file.FileName = AFileName;
  const AVMediaType kinds[3] = {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO, AVMEDIA_TYPE_SUBTITLE};
  const std::string* names[3] = {&S.VideoCodecName, &S.AudioCodecName, &S.SubtitleCodecName};
  for (int i = 0; i < 3; ++i) {
    if (names[i]->empty())
      continue;
    FindCodec(*names[i], kinds[i], false, strict);
    file.DecoderNames[kinds[i]] = *names[i];
  }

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
  file.IstIndex = static_cast<int>(FInputStreams.size());
  file.NbStreams = static_cast<int>(ic->nb_streams);
  const int fileIndex = static_cast<int>(FInputFiles.size());
  for (unsigned i = 0; i < ic->nb_streams; ++i) {
    TInputStream ist;
    ist.FileIndex = fileIndex;
    ist.StreamIndex = static_cast<int>(i);
    ist.St = ic->streams[i];
    FInputStreams.push_back(std::move(ist));
  }
  FInputFiles.push_back(std::move(file));

  S.VideoChannel = 0;
  S.VideoCodecName.clear();
  S.AudioCodecName.clear();
  S.SubtitleCodecName.clear();
  S.VideoStreamCopy = S.AudioStreamCopy = S.SubtitleStreamCopy = false;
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

int TTranscoder::Strictness() const {
  const auto* ctx = static_cast<const AVCodecContext*>(FHolders.Codec(AVMEDIA_TYPE_VIDEO).Object());
  return ctx ? ctx->strict_std_compliance : FF_COMPLIANCE_NORMAL;
}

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
  CreateOutputFile(AFileName, AOptions && AOptions->Join);
  FDefaultList = std::move(defaults);
  try {
    for (const TExtOption& line : newStreamLines) {
      const std::string name = LowerCase(line.Name);
      NewStream(name == "newvideo"   ? AVMEDIA_TYPE_VIDEO
                : name == "newaudio" ? AVMEDIA_TYPE_AUDIO
                                     : AVMEDIA_TYPE_SUBTITLE);
    }
  } catch (...) {
    DropLastOutput();
    FJoinMode = false;
    throw;
  }
}

void TTranscoder::ApplyOutputOptions(const TOutputOptions& O, std::vector<TExtOption>& ADefaults,
                                     std::vector<TExtOption>& ANewStreamLines) {
  // The default list: the record's values, then the first ExtOptions value of each name.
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
  const std::vector<TExtOption> lines = ParseExtOptions(O.ExtOptions);
  for (const TExtOption& line : lines) {
    std::string name = LowerCase(line.Name);
    if (!IsDefaultListName(name) || line.Value.empty())
      continue;
    if (name == "vfilters")
      name = "vf";
    if (!FindDefault(ADefaults, "def_" + name))
      ADefaults.push_back({"def_" + name, line.Value});
    ADefaults.push_back({name, line.Value});
  }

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
  // A disc target fixes the rate-control range around its own bit rate (VCD: exactly 1150
  // kbit/s). A bit rate that the record chooses outside that range would make the encoder
  // refuse to open, so the range widens to take it in unless the record sets the limits too.
  if (O.TargetType != ttIgnore && O.VideoBitrate > 0) {
    const auto* video =
        static_cast<const AVCodecContext*>(FHolders.Codec(AVMEDIA_TYPE_VIDEO).Object());
    if (O.VideoMinRate <= 0 && video->rc_min_rate > O.VideoBitrate)
      SetLibOptionChecked("minrate", O.VideoBitrate);
    if (O.VideoMaxRate <= 0 && video->rc_max_rate > 0 && video->rc_max_rate < O.VideoBitrate)
      SetLibOptionChecked("maxrate", O.VideoBitrate);
  }
  S.VideoSyncMethod = O.VideoSyncMethod;
  if (!O.VideoTag.empty())
    S.VideoCodecTag = CodecTagFromText(O.VideoTag, "video");
  if (!O.VideoLanguage.empty())
    S.VideoLanguage = O.VideoLanguage;
  if (O.DisableSubtitle)
    S.SubtitleDisable = true;
  if (!O.SubtitleLanguage.empty())
    S.SubtitleLanguage = O.SubtitleLanguage;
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

void TTranscoder::CreateOutputFile(const std::string& AFileName, bool AJoin) {
  if (FJoinMode)
    throw FFmpegException("Cannot join more than one output file.");
  const std::string libName = ToLibraryName(AFileName);

  const AVOutputFormat* ofmt = nullptr;
  if (!S.ForcedFormat.empty()) {
    const std::string name = S.ForcedFormat;
    S.ForcedFormat.clear();
    ofmt = av_guess_format(name.c_str(), nullptr, nullptr);
    if (!ofmt)
      RaiseFmt("Requested output format '%s' is not a suitable output format", name.c_str());
  } else {
    ofmt = av_guess_format(nullptr, libName.c_str(), nullptr);
    if (!ofmt)
      RaiseFmt("Unable to find a suitable output format for '%s'", AFileName.c_str());
  }

  auto file = std::make_unique<TOutputFile>();
  file->FileName = AFileName;
  const int made =
      avformat_alloc_output_context2(TOutPointer(file->Ctx), ofmt, nullptr, libName.c_str());
  if (made < 0 || !file->Ctx)
    throw FFmpegException("avformat_alloc_context failed");
  FOutputFiles.push_back(std::move(file));
  TOutputFile& f = *FOutputFiles.back();

  try {
    // Which kinds of stream the output gets.
    bool useVideo =
        (ofmt->video_codec != AV_CODEC_ID_NONE && ofmt->video_codec != AV_CODEC_ID_PNG) ||
        !S.VideoCodecName.empty() || S.VideoStreamCopy;
    bool useAudio =
        ofmt->audio_codec != AV_CODEC_ID_NONE || !S.AudioCodecName.empty() || S.AudioStreamCopy;
    bool useSubtitle = ofmt->subtitle_codec != AV_CODEC_ID_NONE || !S.SubtitleCodecName.empty() ||
                       S.SubtitleStreamCopy;
    // The inputs that decide: in join mode the first one only.
    const size_t files = AJoin ? std::min<size_t>(1, FInputFiles.size()) : FInputFiles.size();
    if (!FInputFiles.empty()) {
      bool hasKind[AVMEDIA_TYPE_NB] = {};
      for (size_t i = 0; i < files; ++i) {
        for (unsigned k = 0; k < FInputFiles[i].Ctx->nb_streams; ++k) {
          const AVStream* ist = FInputFiles[i].Ctx->streams[k];
          const int type = ist->codecpar->codec_type;
          // A cover picture is a tag of the file, not a video stream to convert.
          if (type == AVMEDIA_TYPE_UNKNOWN || IsAttachedPicture(ist))
            continue;
          if (type < 0 || type >= AVMEDIA_TYPE_NB)
            throw FFmpegException(
                "check_audio_video_sub_inputs fail: invalid codec_type of input file");
          hasKind[type] = true;
        }
      }
      useVideo = useVideo && hasKind[AVMEDIA_TYPE_VIDEO];
      useAudio = useAudio && hasKind[AVMEDIA_TYPE_AUDIO];
      useSubtitle = useSubtitle && hasKind[AVMEDIA_TYPE_SUBTITLE];
    }
    if (S.VideoDisable)
      useVideo = false;
    if (S.AudioDisable)
      useAudio = false;
    if (S.SubtitleDisable)
      useSubtitle = false;

    if (useVideo) {
      try {
        NewVideoStream(f);
      } catch (const FFmpegException& e) {
        RaiseFmt("new_video_stream fail: %s", e.what());
      }
    }
    if (useAudio) {
      try {
        NewAudioStream(f);
      } catch (const FFmpegException& e) {
        RaiseFmt("new_audio_stream fail: %s", e.what());
      }
    }
    if (useSubtitle) {
      try {
        NewSubtitleStream(f);
      } catch (const FFmpegException& e) {
        RaiseFmt("new_subtitle_stream fail: %s", e.what());
      }
    }
    // Covers follow the chosen streams of an output that has any; explicit stream maps name
    // every stream of the output.
    if (S.StreamMaps.empty() && f.Ctx->nb_streams > 0)
      AddCovers(f, files);

    AVFormatContext* oc = f.Ctx.get();
    if (S.RecordingTimestamp != 0) {
      const time_t t = static_cast<time_t>(S.RecordingTimestamp);
      struct tm utc {};
      gmtime_r(&t, &utc);
      char buf[64];
      strftime(buf, sizeof(buf), "%Y-%m-%dT%H:%M:%S.000000Z", &utc);
      av_dict_set(&oc->metadata, "creation_time", buf, 0);
    }
    // Pairs given later replace earlier ones of the same key.
    for (const auto& [key, value] : S.Metadata)
      av_dict_set(&oc->metadata, key.c_str(), value.c_str(), 0);
    S.Metadata.clear();

    if ((ofmt->flags & AVFMT_NEEDNUMBER) && !av_filename_number_test(libName.c_str()))
      throw FFmpegException(AFileName + ": Number syntax expected in filename");
    if (!(ofmt->flags & AVFMT_NOFILE)) {
      struct stat existing {};
      f.ExistedBefore = stat(AFileName.c_str(), &existing) == 0;
      const int err = avio_open(&oc->pb, libName.c_str(), AVIO_FLAG_WRITE);
      if (err < 0)
        throw FFmpegException(MediaErrorText(AFileName, err));
      f.FileOpened = true;
    }

    oc->max_delay = static_cast<int>(S.MuxMaxDelay * 1000000.0f);
    if (oc->priv_data && av_opt_find(oc->priv_data, "preload", nullptr, 0, 0))
      av_opt_set_int(oc->priv_data, "preload", static_cast<int64_t>(S.MuxPreload * 1000000.0f), 0);
    if (S.LoopOutput >= 0 && oc->priv_data && av_opt_find(oc->priv_data, "loop", nullptr, 0, 0))
      av_opt_set_int(oc->priv_data, "loop", S.LoopOutput, 0);
    FHolders.ApplyFormatOptions(oc, true);
    f.LimitFileSize = S.LimitFileSize;
    S.StreamIdMap = {};

    if (AJoin && FInputFiles.size() > 1) {
      FJoinMode = true;
      int64_t sum = 0;
      for (const TInputFile& in : FInputFiles)
        if (in.Duration != AV_NOPTS_VALUE && in.Duration > 0)
          sum += in.Duration;
      S.ExpectedDuration = sum > 0 ? sum : -1;
    }
  } catch (...) {
    DropLastOutput();
    throw;
  }
}

void TTranscoder::AddCovers(TOutputFile& AFile, size_t AInputs) {
  for (size_t i = 0; i < AInputs; ++i) {
    const AVFormatContext* ic = FInputFiles[i].Ctx.get();
    for (unsigned k = 0; k < ic->nb_streams; ++k) {
      const AVStream* cover = ic->streams[k];
      if (!IsAttachedPicture(cover))
        continue;
      if (AVStream* out = AddCoverStream(AFile.Ctx.get(), cover))
        AFile.Covers.push_back({out, cover});
    }
  }
}

void TTranscoder::DropLastOutput() {
  const int fileIndex = static_cast<int>(FOutputFiles.size()) - 1;
  std::erase_if(FOutputStreams, [fileIndex](const std::unique_ptr<TOutputStream>& AOst) {
    return AOst->FileIndex == fileIndex;
  });
  // The file was made by this set-up; it goes with the output.
  FOutputFiles.back()->RemoveOnClose = true;
  FOutputFiles.pop_back();
}

TOutputStream& TTranscoder::NewOutputStream(TOutputFile& AFile, AVMediaType AKind) {
  AVStream* st = avformat_new_stream(AFile.Ctx.get(), nullptr);
  if (!st)
    throw FFmpegException("Could not alloc stream");
  if (st->index < kMaxStreams && S.StreamIdMap[st->index] != 0)
    st->id = S.StreamIdMap[st->index];
  auto ost = std::make_unique<TOutputStream>(FRun, S);
  ost->FileIndex = static_cast<int>(FOutputFiles.size()) - 1;
  for (int i = 0; i < static_cast<int>(FOutputFiles.size()); ++i)
    if (FOutputFiles[i].get() == &AFile)
      ost->FileIndex = i;
  ost->Index = st->index;
  ost->Kind = AKind;
  ost->St = st;
  st->codecpar->codec_type = AKind;
  FOutputStreams.push_back(std::move(ost));
  return *FOutputStreams.back();
}

const AVCodec* TTranscoder::ChooseEncoder(TOutputFile& AFile, AVMediaType AKind,
                                          const std::string& AName) {
  if (!AName.empty())
    return FindCodec(AName, AKind, true, Strictness());
  const AVCodecID id = av_guess_codec(AFile.Ctx->oformat, nullptr, AFile.Ctx->url, nullptr, AKind);
  return id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_encoder(id);
}

namespace {

// Parses "first,last,q/first,last,q/..." into the encoder's rate-control overrides.
void ParseRcOverride(AVCodecContext* AEnc, const std::string& AText) {
  std::vector<RcOverride> entries;
  size_t pos = 0;
  while (pos <= AText.size()) {
    const size_t slash = AText.find('/', pos);
    const std::string item =
        AText.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
    int start = 0, end = 0, q = 0;
    char tail = 0;
    if (std::sscanf(item.c_str(), "%d,%d,%d%c", &start, &end, &q, &tail) != 3)
      throw FFmpegException("error parsing rc_override");
    RcOverride o{};
    o.start_frame = start;
    o.end_frame = end;
    if (q > 0) {
      o.qscale = q;
      o.quality_factor = 1.0f;
    } else {
      o.qscale = 0;
      o.quality_factor = -q / 100.0f;
    }
    entries.push_back(o);
    if (slash == std::string::npos)
      break;
    pos = slash + 1;
  }
  AEnc->rc_override = static_cast<RcOverride*>(av_malloc_array(entries.size(), sizeof(RcOverride)));
  if (!AEnc->rc_override)
    throw FFmpegException("error parsing rc_override");
  std::memcpy(AEnc->rc_override, entries.data(), entries.size() * sizeof(RcOverride));
  AEnc->rc_override_count = static_cast<int>(entries.size());
}

uint16_t* CopyMatrix(const std::array<uint16_t, 64>& AMatrix) {
  auto* m = static_cast<uint16_t*>(av_malloc(64 * sizeof(uint16_t)));
  if (m)
    std::memcpy(m, AMatrix.data(), 64 * sizeof(uint16_t));
  return m;
}

// The sample aspect ratio of a picture of AWidth x AHeight shown at display ratio AAspect.
AVRational SampleAspect(double AAspect, int AWidth, int AHeight) {
  if (AAspect <= 0.0)
    return AVRational{0, 1};
  const double sar = AWidth > 0 && AHeight > 0 ? AAspect * AHeight / AWidth : AAspect * 3.0 / 4.0;
  return av_d2q(sar, 255);
}

}  // namespace

void TTranscoder::NewVideoStream(TOutputFile& AFile) {
  TOutputStream& ost = NewOutputStream(AFile, AVMEDIA_TYPE_VIDEO);
  AVStream* st = ost.St;
  ost.Muxer.SetFilterNames(std::move(S.VideoBitstreamFilters));
  S.VideoBitstreamFilters.clear();
  ost.Pictures.SetShape({.CropTop = S.CropTop,
                         .CropBottom = S.CropBottom,
                         .CropLeft = S.CropLeft,
                         .CropRight = S.CropRight,
                         .Filters = S.VideoFilters,
                         .SwsFlags = FHolders.ScalerFlags()});
  const AVRational sar = SampleAspect(S.FrameAspectRatio, S.FrameWidth, S.FrameHeight);
  st->sample_aspect_ratio = sar;
  if (S.VideoStreamCopy) {
    ost.StreamCopy = true;
    ost.CopySar = sar;
    st->codecpar->codec_tag = S.VideoCodecTag;
  } else {
    AVRational rate = S.FrameRate.num > 0 && S.FrameRate.den > 0 ? S.FrameRate : AVRational{25, 1};
    if (rate.num > 65535)
      av_reduce(&rate.num, &rate.den, rate.num, rate.den, 65535);
    uint32_t codecTag = S.VideoCodecTag;
    const AVCodec* codec = AllocEncoder(
        ost, AFile, S.VideoCodecName,
        TStreamShape{.Width = S.FrameWidth, .Height = S.FrameHeight, .FrameRate = rate}, codecTag);
    AVCodecContext* enc = ost.Enc.get();
    if (codec && codec->supported_framerates && !S.ForceFps)
      rate = codec->supported_framerates[av_find_nearest_q_idx(rate, codec->supported_framerates)];
    enc->time_base = av_inv_q(rate);
    enc->framerate = rate;
    enc->width = S.FrameWidth;
    enc->height = S.FrameHeight;
    enc->sample_aspect_ratio = sar;

    AVPixelFormat pix = S.FramePixFmt;
    if (codec && codec->pix_fmts) {
      bool supported = false;
      for (const AVPixelFormat* p = codec->pix_fmts; *p != AV_PIX_FMT_NONE; ++p)
        if (*p == pix)
          supported = true;
      if (codec->id == AV_CODEC_ID_MJPEG && enc->strict_std_compliance < FF_COMPLIANCE_NORMAL &&
          (pix == AV_PIX_FMT_YUV420P || pix == AV_PIX_FMT_YUV422P))
        supported = true;
      if (!supported)
        pix = codec->pix_fmts[0];
    }
    if (pix == AV_PIX_FMT_NONE)
      pix = AV_PIX_FMT_YUV420P;
    enc->pix_fmt = pix;

    if (S.IntraOnly)
      enc->gop_size = 0;
    if (S.VideoQScale > 0.0f || S.SameQuality) {
      enc->flags |= AV_CODEC_FLAG_QSCALE;
      enc->global_quality = static_cast<int>(FF_QP2LAMBDA * S.VideoQScale);
    }
    if (S.IntraMatrix)
      enc->intra_matrix = CopyMatrix(*S.IntraMatrix);
    if (S.InterMatrix)
      enc->inter_matrix = CopyMatrix(*S.InterMatrix);
    if (!S.RcOverride.empty())
      ParseRcOverride(enc, S.RcOverride);
    if (!enc->rc_initial_buffer_occupancy)
      enc->rc_initial_buffer_occupancy = enc->rc_buffer_size * 3 / 4;
    enc->intra_dc_precision = S.IntraDcPrecision - 8;
    if (S.DoPSNR)
      enc->flags |= AV_CODEC_FLAG_PSNR;
    if (S.DoPass == 1)
      enc->flags |= AV_CODEC_FLAG_PASS1;
    if (S.DoPass == 2)
      enc->flags |= AV_CODEC_FLAG_PASS2;
    if (codecTag)
      enc->codec_tag = codecTag;
    if ((S.VideoGlobalHeader & 1) ||
        (S.VideoGlobalHeader == 0 && (AFile.Ctx->oformat->flags & AVFMT_GLOBALHEADER)))
      enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (S.VideoGlobalHeader & 2)
      enc->flags2 |= AV_CODEC_FLAG2_LOCAL_HEADER;
  }
  if (!S.VideoLanguage.empty())
    av_dict_set(&st->metadata, "language", S.VideoLanguage.c_str(), 0);
  S.VideoLanguage.clear();
  S.VideoDisable = false;
  S.VideoCodecName.clear();
  S.VideoStreamCopy = false;
  S.FramePixFmt = AV_PIX_FMT_NONE;
}

const AVCodec* TTranscoder::AllocEncoder(TOutputStream& AOst, TOutputFile& AFile,
                                         const std::string& AName, const TStreamShape& AShape,
                                         uint32_t& ACodecTag) {
  const AVCodec* codec = ChooseEncoder(AFile, AOst.Kind, AName);
  if (codec) {
    const TCodecChoice choice =
        MendOutputCodec(AFile.Ctx->oformat, AOst.Kind, codec, ACodecTag, AShape, FRun.LogSender());
    codec = choice.Encoder;
    ACodecTag = choice.CodecTag;
  }
  AOst.EncCodec = codec;
  AOst.Enc.reset(avcodec_alloc_context3(codec));
  if (!AOst.Enc)
    throw FFmpegException("Could not alloc stream");
  AOst.Enc->codec_type = AOst.Kind;
  if (!codec)
    AOst.Enc->codec_id =
        av_guess_codec(AFile.Ctx->oformat, nullptr, AFile.Ctx->url, nullptr, AOst.Kind);
  FHolders.ApplyCodecOptions(AOst.Enc.get(), true);
  return codec;
}

void TTranscoder::NewAudioStream(TOutputFile& AFile) {
  TOutputStream& ost = NewOutputStream(AFile, AVMEDIA_TYPE_AUDIO);
  AVStream* st = ost.St;
  ost.Muxer.SetFilterNames(std::move(S.AudioBitstreamFilters));
  S.AudioBitstreamFilters.clear();
  if (S.AudioStreamCopy) {
    ost.StreamCopy = true;
    st->codecpar->sample_rate = S.AudioSampleRate;
    av_channel_layout_default(&st->codecpar->ch_layout, S.AudioChannels);
    st->codecpar->codec_tag = S.AudioCodecTag;
  } else {
    uint32_t codecTag = S.AudioCodecTag;
    const AVCodec* codec = AllocEncoder(
        ost, AFile, S.AudioCodecName,
        TStreamShape{.SampleRate = S.AudioSampleRate, .Channels = S.AudioChannels}, codecTag);
    AVCodecContext* enc = ost.Enc.get();
    if (S.AudioQScale > -99999.0f) {
      enc->flags |= AV_CODEC_FLAG_QSCALE;
      enc->global_quality = static_cast<int>(FF_QP2LAMBDA * S.AudioQScale);
    }
    const int channels = S.AudioChannels > 0 ? S.AudioChannels : 2;
    av_channel_layout_uninit(&enc->ch_layout);
    if (S.ChannelLayout && av_popcount64(S.ChannelLayout) == channels)
      av_channel_layout_from_mask(&enc->ch_layout, S.ChannelLayout);
    else
      av_channel_layout_default(&enc->ch_layout, channels);
    if (codec && codec->ch_layouts) {
      // The encoder lists its layouts: keep ours, else one of the same channel count, else
      // its first.
      const AVChannelLayout* same = nullptr;
      bool listed = false;
      for (const AVChannelLayout* l = codec->ch_layouts; l->nb_channels; ++l) {
        if (!av_channel_layout_compare(l, &enc->ch_layout))
          listed = true;
        if (!same && l->nb_channels == channels)
          same = l;
      }
      if (!listed) {
        const AVChannelLayout* pick = same ? same : codec->ch_layouts;
        av_channel_layout_uninit(&enc->ch_layout);
        av_channel_layout_copy(&enc->ch_layout, pick);
      }
    }
    AVSampleFormat fmt = S.AudioSampleFmt;
    if (codec && codec->sample_fmts) {
      bool listed = false;
      for (const AVSampleFormat* p = codec->sample_fmts; *p != AV_SAMPLE_FMT_NONE; ++p)
        if (*p == fmt)
          listed = true;
      if (!listed)
        fmt = codec->sample_fmts[0];
    }
    if (fmt == AV_SAMPLE_FMT_NONE)
      fmt = AV_SAMPLE_FMT_S16;
    enc->sample_fmt = fmt;
    int rate = S.AudioSampleRate > 0 ? S.AudioSampleRate : 44100;
    if (codec && codec->supported_samplerates) {
      int best = 0;
      bool listed = false;
      for (const int* r = codec->supported_samplerates; *r; ++r) {
        if (*r == rate)
          listed = true;
        if (!best || std::abs(*r - rate) < std::abs(best - rate))
          best = *r;
      }
      if (!listed) {
        TFFLogger::Instance().LogFmt(
            FRun.LogSender(), llWarning,
            "Requested sampling rate unsupported using closest supported (%d)", best);
        rate = best;
      }
    }
    enc->sample_rate = rate;
    enc->time_base = AVRational{1, rate};
    if (codecTag)
      enc->codec_tag = codecTag;
    if (AFile.Ctx->oformat->flags & AVFMT_GLOBALHEADER)
      enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  }
  if (!S.AudioLanguage.empty())
    av_dict_set(&st->metadata, "language", S.AudioLanguage.c_str(), 0);
  S.AudioLanguage.clear();
  S.AudioDisable = false;
  S.AudioCodecName.clear();
  S.AudioStreamCopy = false;
}

void TTranscoder::NewSubtitleStream(TOutputFile& AFile) {
  TOutputStream& ost = NewOutputStream(AFile, AVMEDIA_TYPE_SUBTITLE);
  AVStream* st = ost.St;
  ost.Muxer.SetFilterNames(std::move(S.SubtitleBitstreamFilters));
  S.SubtitleBitstreamFilters.clear();
  if (S.SubtitleStreamCopy) {
    ost.StreamCopy = true;
    st->codecpar->codec_tag = S.SubtitleCodecTag;
  } else {
    const AVCodec* codec = nullptr;
    if (!S.SubtitleCodecName.empty()) {
      codec = FindCodec(S.SubtitleCodecName, AVMEDIA_TYPE_SUBTITLE, true, Strictness());
    } else {
      // Without a name the container's own subtitle encoder is taken when it can encode the
      // inputs' subtitles (text to text, bitmap to bitmap).
      codec = ChooseEncoder(AFile, AVMEDIA_TYPE_SUBTITLE, std::string());
      const AVCodecDescriptor* out = codec ? avcodec_descriptor_get(codec->id) : nullptr;
      bool fits = false;
      for (const TInputFile& in : FInputFiles) {
        for (unsigned k = 0; out && k < in.Ctx->nb_streams; ++k) {
          const AVCodecParameters* par = in.Ctx->streams[k]->codecpar;
          if (par->codec_type != AVMEDIA_TYPE_SUBTITLE)
            continue;
          const AVCodecDescriptor* d = avcodec_descriptor_get(par->codec_id);
          const int kinds = AV_CODEC_PROP_TEXT_SUB | AV_CODEC_PROP_BITMAP_SUB;
          if (d && (d->props & out->props & kinds))
            fits = true;
        }
      }
      if (!fits)
        codec = nullptr;
    }
    ost.EncCodec = codec;
    ost.Enc.reset(avcodec_alloc_context3(codec));
    if (!ost.Enc)
      throw FFmpegException("Could not alloc stream");
    ost.Enc->codec_type = AVMEDIA_TYPE_SUBTITLE;
    FHolders.ApplyCodecOptions(ost.Enc.get(), true);
    if (S.SubtitleCodecTag)
      ost.Enc->codec_tag = S.SubtitleCodecTag;
  }
  if (!S.SubtitleLanguage.empty())
    av_dict_set(&st->metadata, "language", S.SubtitleLanguage.c_str(), 0);
  S.SubtitleLanguage.clear();
  S.SubtitleDisable = false;
  S.SubtitleCodecName.clear();
  S.SubtitleStreamCopy = false;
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
    NewVideoStream(f);
  if (AKind == AVMEDIA_TYPE_AUDIO)
    NewAudioStream(f);
  if (AKind == AVMEDIA_TYPE_SUBTITLE)
    NewSubtitleStream(f);
}
