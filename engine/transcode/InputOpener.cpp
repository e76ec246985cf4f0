// Opening an input file for a task: its demuxer with the task's options, its program, its
// streams' parameters, the start position, and the settings its main streams give.
#include "engine/transcode/InputOpener.h"

#include <algorithm>
#include <mutex>

#include "core/CodecLock.h"
#include "core/FFLogger.h"
#include "core/FFmpegException.h"
#include "core/MediaError.h"
#include "core/TextFormat.h"
#include "core/UnicodeNames.h"
#include "engine/transcode/CodecFallback.h"
#include "engine/transcode/CoverArt.h"
#include "engine/transcode/PictureConverter.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace {

// Sets one demuxer option; only an allocation can fail.
void SetDemuxerOption(TDictionaryHandle& AOptions, const char* AName, const std::string& AValue) {
  if (av_dict_set(TOutPointer(AOptions), AName, AValue.c_str(), 0) < 0)
    RaiseFmt("Could not set the input option %s", AName);
}

}  // namespace

TDictionaryHandle TInputOpener::DemuxerOptions(const AVInputFormat* AFormat) const {
  TDictionaryHandle opts(FHolders.FormatOptions(AFormat ? AFormat->priv_class : nullptr, false));
  // Parameters for raw and device inputs; other demuxers leave them unused.
  if (S.AudioSampleRate > 0)
    SetDemuxerOption(opts, "sample_rate", std::to_string(S.AudioSampleRate));
  if (S.AudioChannels > 0)
    SetDemuxerOption(opts, "channels", std::to_string(S.AudioChannels));
  // Both terms must be positive; for example 30000/1001 is passed as "30000/1001".
  if (S.FrameRate.num > 0 && S.FrameRate.den > 0)
    SetDemuxerOption(opts, "framerate", FormatText("%d/%d", S.FrameRate.num, S.FrameRate.den));
  // A size is passed only when both sides are set; 640 and 480 give "640x480".
  if (S.FrameWidth > 0 && S.FrameHeight > 0)
    SetDemuxerOption(opts, "video_size", FormatText("%dx%d", S.FrameWidth, S.FrameHeight));
  if (S.FramePixFmt != AV_PIX_FMT_NONE)
    SetDemuxerOption(opts, "pixel_format", av_get_pix_fmt_name(S.FramePixFmt));
  // Channel 0 means none and is not passed.
  if (S.VideoChannel)
    SetDemuxerOption(opts, "channel", std::to_string(S.VideoChannel));
  if (!S.TVStandard.empty())
    SetDemuxerOption(opts, "standard", S.TVStandard);
  return opts;
}

const AVInputFormat* TInputOpener::ForcedInputFormat() {
  if (S.ForcedFormat.empty())
    return nullptr;
  const std::string name = S.ForcedFormat;
  // The name is cleared before the lookup, so the forced format applies to this input only, even
  // when the name is unknown and the lookup throws.
  S.ForcedFormat.clear();
  const AVInputFormat* fmt = av_find_input_format(name.c_str());
  if (!fmt)
    RaiseFmt("Unknown input format: \"%s\"", name.c_str());
  return fmt;
}

void TInputOpener::TakeDecoderNames(TInputFile& AFile) const {
  // Each named decoder is checked by FindCodec at the held codec strictness before it is recorded
  // for its media type; an empty name records nothing for that kind.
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

namespace {

// How an input is opened, for the key of what vetting found: the forced format and the
// demuxer options.
std::string OpenedWithText(const AVInputFormat* AFormat, const AVDictionary* AOptions) {
  std::string text = AFormat != nullptr ? AFormat->name : "";
  char* options = nullptr;
  // The options are written as key=value lines. With no options, or a failed write, the text is
  // only the format name, or empty.
  if (av_dict_get_string(AOptions, &options, '=', '\n') >= 0 && options != nullptr)
    text += std::string("\n") + options;
  av_free(options);
  return text;
}

int MainAudioStream(AVFormatContext* AInput) {
  return av_find_best_stream(AInput, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
}

}  // namespace

TInputContextHandle TInputOpener::OpenProbed(const std::string& AFileName,
                                             const AVInputFormat* AFormat,
                                             TDictionaryHandle& AOptions, bool& AProbed) {
  TInputFormatHandle input(avformat_alloc_context());
  if (!input)
    throw FFmpegException("avformat_alloc_context failed");
  // The demuxer is asked not to block on reads.
  input->flags |= AVFMT_FLAG_NONBLOCK;
  // On failure the library frees the context and leaves null in the handle.
  const int err = avformat_open_input(TOutPointer(input), ToLibraryName(AFileName).c_str(), AFormat,
                                      TOutPointer(AOptions));
  // Whatever the demuxer did not take is left in AOptions; it is dropped here whether the opening
  // succeeded or not.
  AOptions.reset();
  if (err < 0)
    throw FFmpegException(MediaErrorText(AFileName, err));
  // The program is chosen before the stream parameters are read.
  SelectProgram(input.get());
  AProbed = FindStreamParameters(input.get(), AFileName);
  // The default deleter closes the context with avformat_close_input, as it does for any opened
  // input.
  return TInputContextHandle(input.release());
}

void TInputOpener::Open(const std::string& AFileName) {
  const AVInputFormat* fmt = ForcedInputFormat();
  TDictionaryHandle opts = DemuxerOptions(fmt);
  TInputFile file;
  file.FileName = AFileName;
  TakeDecoderNames(file);

  // Vetting a file again takes what its first vetting found, when the file has not changed
  // and is opened the same way: the file is opened and probed once, when it is added.
  const std::string key = FAccess == TFileAccess::Vet && S.ProgramID == 0
                              ? TProbedInputs::KeyOf(AFileName, OpenedWithText(fmt, opts.get()))
                              : std::string();
  // Only a vetting with no program and no start time uses what is kept. A description has no
  // demuxer to seek in, and choosing a program sets discard flags on an opened input.
  TProbedInput known =
      !key.empty() && S.StartTime == 0 ? TProbedInputs::Instance().Find(key) : TProbedInput{};
  // On a hit, input is a description whose deleter frees it. The kept main-stream indexes are used
  // because a description ranks streams without the probe's frame counts.
  TInputContextHandle input = std::move(known.Description);
  if (!input) {
    bool probed = false;
    input = OpenProbed(AFileName, fmt, opts, probed);
    known.MainVideo = MainVideoStream(input.get());
    known.MainAudio = MainAudioStream(input.get());
    // Only a probe that found the parameters is kept, so a quiet failure is probed again next
    // time. It is kept before SeekToStart, so the description is of the input as probed.
    if (probed && !key.empty())
      TProbedInputs::Instance().Keep(key, *input, known.MainVideo, known.MainAudio);
  }
  // The options are released on both paths, cache hit or not.
  opts.reset();
  AVFormatContext* ic = input.get();
  // The seek comes before the defaults are taken and the file is entered; its result sets the
  // file's timestamp offset.
  const int64_t timestamp = SeekToStart(ic, AFileName);
  TakeStreamDefaults(ic, known.MainVideo, known.MainAudio);
  EnterInput(std::move(file), std::move(input), timestamp);
}

void TInputOpener::EnterInput(TInputFile&& AFile, TInputContextHandle AInput, int64_t AStart) {
  AVFormatContext* ic = AInput.get();
  if (ic->duration != AV_NOPTS_VALUE && ic->duration > 0) {
    AFile.Duration = ic->duration;
    S.ExpectedDuration = std::max(S.ExpectedDuration, ic->duration);
  }
  // With InputTsOffset 0 and a start of 6400000 µs, TsOffset is -6400000, which moves the input's
  // first timestamps to zero. With CopyTs the start is not subtracted.
  AFile.TsOffset = S.CopyTs ? S.InputTsOffset : S.InputTsOffset - AStart;
  AFile.TsScale = S.InputTsScale;
  // The scale, and the per-input names and switches below, are cleared so that the next input
  // starts from defaults.
  S.InputTsScale = {};

  if (FAccess == TFileAccess::Vet) {
    // The file is described when it is first opened; the run opens it again.
    if (S.Verbose >= 0)
      av_dump_format(ic, static_cast<int>(FInputFiles.size()), AFile.FileName.c_str(), 0);
    // An opened input is described here and closed when AInput leaves scope at the end of this
    // method; a description from the cache is kept as it is.
    AFile.Ctx = AInput.get_deleter().Description ? std::move(AInput) : DescribeInput(*ic);
  } else {
    AFile.Ctx = std::move(AInput);
  }
  AddInputFile(std::move(AFile));
  S.VideoChannel = 0;
  S.VideoCodecName.clear();
  S.AudioCodecName.clear();
  S.SubtitleCodecName.clear();
  S.VideoStreamCopy = S.AudioStreamCopy = S.SubtitleStreamCopy = false;
}

void TInputOpener::AddInputFile(TInputFile&& AFile) {
  const AVFormatContext* ic = AFile.Ctx.get();
  // Streams take global indexes after those already entered. With 3 before and a file of 2
  // streams, they get 3 and 4, and IstIndex is 3.
  AFile.IstIndex = static_cast<int>(FInputStreams.size());
  AFile.NbStreams = static_cast<int>(ic->nb_streams);
  const int fileIndex = static_cast<int>(FInputFiles.size());
  for (unsigned i = 0; i < ic->nb_streams; ++i) {
    TInputStream ist;
    ist.FileIndex = fileIndex;
    ist.StreamIndex = static_cast<int>(i);
    // St points into the context that AFile.Ctx owns; moving that handle into FInputFiles keeps
    // the pointer valid.
    ist.St = ic->streams[i];
    FInputStreams.push_back(std::move(ist));
  }
  FInputFiles.push_back(std::move(AFile));
}

void TInputOpener::SelectProgram(AVFormatContext* AInput) {
  if (S.ProgramID == 0)
    return;
  const int wanted = S.ProgramID;
  // The id is consumed before the search, so even after a throw the next input has no program set.
  S.ProgramID = 0;
  bool found = false;
  // Every stream is discarded first, then the streams of each program with the wanted id are
  // enabled again. Streams in no matching program stay discarded.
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

bool TInputOpener::FindStreamParameters(AVFormatContext* AInput, const std::string& AFileName) {
  int err = 0;
  {
    // avformat_find_stream_info may open decoders to probe, so it runs under CodecLock.
    std::lock_guard<std::mutex> lock(CodecLock());
    err = avformat_find_stream_info(AInput, nullptr);
  }
  if (err >= 0)
    return true;
  const std::string msg = FormatText("%s: could not find codec parameters", AFileName.c_str());
  // Verbose below 0 is quiet: the failure is only logged at verbose level, and the caller goes on
  // with what the demuxer gave.
  if (S.Verbose >= 0)
    throw FFmpegException(msg);
  TFFLogger::Instance().Log(FRun.LogSender(), llVerbose, msg);
  return false;
}

int64_t TInputOpener::SeekToStart(AVFormatContext* AInput, const std::string& AFileName) {
  int64_t timestamp = S.StartTime;
  // A start time of 5 s (5000000) on an input starting at 1.4 s gives 6400000. With no start time
  // asked, the result is just the input's own start, or 0 when that is unknown.
  if (AInput->start_time != AV_NOPTS_VALUE)
    timestamp += AInput->start_time;
  if (S.StartTime != 0) {
    // The seek lands at or before the time. A failed seek is not an error and is logged only when
    // Verbose is above 0.
    if (av_seek_frame(AInput, -1, timestamp, AVSEEK_FLAG_BACKWARD) < 0 && S.Verbose > 0)
      TFFLogger::Instance().LogFmt(FRun.LogSender(), llVerbose,
                                   "%s: could not seek to position %0.3f", AFileName.c_str(),
                                   static_cast<double>(timestamp) / AV_TIME_BASE);
  }
  S.StartTime = 0;
  return timestamp;
}

void TInputOpener::TakeStreamDefaults(AVFormatContext* AInput, int AMainVideo, int AMainAudio) {
  // The picture and sound defaults come from the file's main stream of each kind, the one the
  // stream mapping prefers too. A cover picture is never the main video stream.
  for (unsigned i = 0; i < AInput->nb_streams; ++i) {
    AVStream* st = AInput->streams[i];
    // Main indexes of -1 match no stream.
    const bool isMain = static_cast<int>(i) == AMainVideo || static_cast<int>(i) == AMainAudio;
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
        // Any other media type ends the opening with a throw.
        throw FFmpegException("invalid codec_type");
    }
  }
}

void TInputOpener::TakeVideoDefaults(AVStream* AStream, bool AIsMain) {
  const AVCodecParameters* par = AStream->codecpar;
  // r_frame_rate is preferred; avg_frame_rate is used when r_frame_rate is unknown.
  const AVRational rate =
      AStream->r_frame_rate.num > 0 ? AStream->r_frame_rate : AStream->avg_frame_rate;
  // The rate of every video stream that is not a cover picture is listed, main or not.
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
    // 720x576 with SAR 16/15 gives 1.25 × 16/15 ≈ 1.333; without a usable SAR the result is just
    // 1.25.
    S.FrameAspectRatio = sar.num > 0 && sar.den > 0 ? av_q2d(sar) * wh : wh;
  } else {
    // With no picture size, the SAR alone is used, or 4/3 when there is none.
    S.FrameAspectRatio = sar.num > 0 && sar.den > 0 ? av_q2d(sar) : 4.0 / 3.0;
  }
  S.FrameRotation = DisplayRotation(AStream);
  // A rotation of 90 or 270 turns the picture: 1920x1080 becomes 1080x1920, and 16/9 becomes 9/16.
  if (S.FrameRotation % 180 != 0) {
    std::swap(S.FrameWidth, S.FrameHeight);
    S.FrameAspectRatio = 1.0 / S.FrameAspectRatio;
  }
  S.FramePixFmt =
      par->format == AV_PIX_FMT_NONE ? AV_PIX_FMT_YUV420P : static_cast<AVPixelFormat>(par->format);
  S.FramePixFmtAsked = false;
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

void TInputOpener::TakeAudioDefaults(AVStream* AStream, bool AIsMain) {
  const AVCodecParameters* par = AStream->codecpar;
  if (AIsMain) {
    // Only a native-order layout has a bit mask; any other order gives 0.
    S.ChannelLayout = par->ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? par->ch_layout.u.mask : 0;
    // A zero channel count keeps the value already set.
    S.AudioChannels = par->ch_layout.nb_channels > 0 ? par->ch_layout.nb_channels : S.AudioChannels;
    if (par->sample_rate > 0)
      S.AudioSampleRate = par->sample_rate;
    S.AudioSampleFmt = static_cast<AVSampleFormat>(par->format);
  }
  // AudioDisable discards every audio stream, main or not.
  if (S.AudioDisable)
    AStream->discard = AVDISCARD_ALL;
}
