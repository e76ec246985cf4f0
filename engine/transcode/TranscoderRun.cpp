// The transcoding run of a task: preparation of decoders, encoders and converters, the main
// packet loop, the routing of decoded frames through picture and sample conversion to the
// encoders and of coded packets to the muxers, progress reports, the end of the loop and the
// clean-up.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "core/CodecLock.h"
#include "core/FFLogger.h"
#include "core/MediaError.h"
#include "core/TextFormat.h"
#include "engine/transcode/CoverArt.h"
#include "engine/transcode/EncoderTrial.h"
#include "engine/transcode/TaskFailure.h"
#include "engine/transcode/Transcoder.h"
#include "engine/transcode/VideoSync.h"

extern "C" {
#include <libavutil/avstring.h>
#include <libavutil/opt.h>
#include <libavutil/time.h>
}

namespace {

constexpr AVRational kMicros{1, AV_TIME_BASE};

int64_t ToMicros(int64_t ATs, AVRational ATb) {
  return av_rescale_q(ATs, ATb, kMicros);
}

// Presentation time (µs) of a frame just decoded from AIst: its own best-effort time, else the
// time the stream expected next, else the stream's last one.
int64_t DecodedPts(const AVFrame* AFrame, const TInputStream& AIst) {
  if (AFrame->best_effort_timestamp != AV_NOPTS_VALUE)
    return ToMicros(AFrame->best_effort_timestamp, AIst.St->time_base);
  return AIst.NextPts != AV_NOPTS_VALUE ? AIst.NextPts : AIst.Pts;
}

// "0:11.75", "1:00.02", "1:02:03.40": a time (µs) in hours, minutes and seconds to the
// hundredth, the hours only when there are any.
std::string ClockText(int64_t AMicros) {
  const int64_t cs = std::llround(static_cast<double>(std::max<int64_t>(0, AMicros)) / 1e4);
  const int64_t hours = cs / 360000;
  const int minutes = static_cast<int>(cs / 6000 % 60);
  const int seconds = static_cast<int>(cs / 100 % 60);
  const int hundredths = static_cast<int>(cs % 100);
  if (hours > 0)
    return FormatText("%lld:%02d:%02d.%02d", static_cast<long long>(hours), minutes, seconds,
                      hundredths);
  return FormatText("%d:%02d.%02d", minutes, seconds, hundredths);
}

// The stream has given a frame (or copied packet) that ends at AEnd (µs).
void ReachEnd(TInputStream& AIst, int64_t AEnd) {
  if (AIst.DecodedEnd == AV_NOPTS_VALUE || AEnd > AIst.DecodedEnd)
    AIst.DecodedEnd = AEnd;
}

// Scales ACount floating-point samples by AVolume / 256.
template <typename T>
void ScaleSamples(T* ASamples, int ACount, int AVolume) {
  const T factor = static_cast<T>(AVolume) / 256;
  for (int i = 0; i < ACount; ++i)
    ASamples[i] *= factor;
}

// Applies the volume factor (1/256 units) to decoded samples in place.
void ApplyVolume(AVFrame* AFrame, int AVolume) {
  const int channels = AFrame->ch_layout.nb_channels;
  const AVSampleFormat fmt = static_cast<AVSampleFormat>(AFrame->format);
  const bool planar = av_sample_fmt_is_planar(fmt);
  const int planes = planar ? channels : 1;
  const int count = planar ? AFrame->nb_samples : AFrame->nb_samples * channels;
  for (int p = 0; p < planes; ++p) {
    uint8_t* data = AFrame->extended_data[p];
    switch (av_get_packed_sample_fmt(fmt)) {
      case AV_SAMPLE_FMT_U8: {
        for (int i = 0; i < count; ++i) {
          const int v = (((data[i] - 128) * AVolume + 128) >> 8) + 128;
          data[i] = static_cast<uint8_t>(std::clamp(v, 0, 255));
        }
        break;
      }
      case AV_SAMPLE_FMT_S16: {
        auto* s = reinterpret_cast<int16_t*>(data);
        for (int i = 0; i < count; ++i)
          s[i] = static_cast<int16_t>(std::clamp((s[i] * AVolume + 128) >> 8, -32768, 32767));
        break;
      }
      case AV_SAMPLE_FMT_S32: {
        auto* s = reinterpret_cast<int32_t*>(data);
        for (int i = 0; i < count; ++i)
          s[i] = static_cast<int32_t>(std::clamp<int64_t>(
              (static_cast<int64_t>(s[i]) * AVolume + 128) >> 8, INT32_MIN, INT32_MAX));
        break;
      }
      case AV_SAMPLE_FMT_FLT:
        ScaleSamples(reinterpret_cast<float*>(data), count, AVolume);
        break;
      case AV_SAMPLE_FMT_DBL:
        ScaleSamples(reinterpret_cast<double*>(data), count, AVolume);
        break;
      default:
        break;
    }
  }
}

}  // namespace

void TTranscoder::ApplyCodecThreads(AVCodecContext* ACtx) const {
  // Tasks converting at once share the machine: each codec gets cores / tasks threads. A task
  // converting alone leaves the count to the library, whose automatic count uses the whole
  // machine (libx264, for one, runs more threads than cores to keep them all busy).
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const int running = RunningTaskCount();
  ACtx->thread_count = running <= 1 ? 0 : std::max(1, cores / running);
}

void TTranscoder::Fail(const std::string& AMessage, bool AExitOnError) {
  if (AExitOnError)
    throw FFmpegException(AMessage);
  TFFLogger::Instance().Log(FRun.LogSender(), llError, AMessage);
}

// ---------------------------------------------------------------- preparation

void TTranscoder::Transcode() {
  if (FAccess != TFileAccess::Open)
    throw FFmpegException("A task set up to vet its files cannot run");
  FPrepared = true;
  Prepare();
  MainLoop();
  EndOfLoop();
}

void TTranscoder::Prepare() {
  for (TInputStream& ist : FInputStreams)
    ist.Discard = true;
  for (size_t f = 0; f < FOutputFiles.size(); ++f)
    if (FOutputFiles[f]->Ctx->nb_streams == 0)
      RaiseFmt("Output file #%d does not contain any stream", static_cast<int>(f));
  CheckStreamMaps();
  MapStreams();
  FHooks.Prepare(FCustomHook);
  PrepareOutputStreams();

  FPacket.reset(av_packet_alloc());
  FOutPacket.reset(av_packet_alloc());
  if (!FPacket || !FOutPacket || !FEncoder.Open())
    throw FFmpegException("Cannot allocate packet buffers");

  OpenDecoders();
  OpenEncoders();
  ResetInputClocks();
  CopyChaptersAndMetadata();
  WriteHeaders();
  WriteCovers();
  LogStreamMapping();
  FProgress.Start();
}

void TTranscoder::CheckStreamMaps() const {
  if (S.StreamMaps.empty())
    return;
  if (S.StreamMaps.size() != FOutputStreams.size())
    throw FFmpegException("Number of stream maps must match number of output streams");
  for (const TStreamMap& m : S.StreamMaps) {
    if (m.FileIndex < 0 || m.FileIndex >= InputCount() || m.StreamIndex < 0 ||
        m.StreamIndex >= FInputFiles[m.FileIndex].NbStreams)
      RaiseFmt("Could not find input stream #%d.%d", m.FileIndex, m.StreamIndex);
    if (m.SyncFileIndex < 0 || m.SyncFileIndex >= InputCount() || m.SyncStreamIndex < 0 ||
        m.SyncStreamIndex >= FInputFiles[m.SyncFileIndex].NbStreams)
      RaiseFmt("Could not find sync stream #%d.%d", m.SyncFileIndex, m.SyncStreamIndex);
  }
}

void TTranscoder::PrepareOutputStreams() {
  for (size_t o = 0; o < FOutputStreams.size(); ++o) {
    TOutputStream& ost = *FOutputStreams[o];
    TInputStream& ist = FInputStreams[ost.SourceIndex];
    if (av_dict_copy(&ost.St->metadata, ist.St->metadata, AV_DICT_DONT_OVERWRITE) < 0)
      throw FFmpegException("Out of memory");
    if (ost.StreamCopy) {
      PrepareStreamCopy(ost, ist);
      continue;
    }
    ost.EncodingNeeded = true;
    if (ost.Kind == AVMEDIA_TYPE_VIDEO) {
      ost.Pictures.Prepare(ist.St, ist.FileIndex, ost.Enc.get());
      // A size fitted to the encoder carries the aspect it keeps.
      ost.St->sample_aspect_ratio = ost.Enc->sample_aspect_ratio;
    }
    if (ost.Kind == AVMEDIA_TYPE_AUDIO)
      ost.Sound.Prepare(ist.St->codecpar->sample_rate, ost.Enc.get());
    if (ost.Kind == AVMEDIA_TYPE_VIDEO &&
        (ost.Enc->flags & (AV_CODEC_FLAG_PASS1 | AV_CODEC_FLAG_PASS2)))
      OpenTwoPassLog(ost, static_cast<int>(o));
    ist.DecodingNeeded = true;
    for (int src : ost.JoinSources)
      FInputStreams[src].DecodingNeeded = true;
  }
}

void TTranscoder::ResetInputClocks() {
  for (TInputStream& ist : FInputStreams) {
    const AVRational fr = ist.St->avg_frame_rate;
    ist.Pts =
        ist.Decoder.IsOpen() && fr.num > 0 && fr.den > 0
            ? -static_cast<int64_t>(ist.Decoder.Context()->has_b_frames * AV_TIME_BASE / av_q2d(fr))
            : 0;
    ist.NextPts = AV_NOPTS_VALUE;
    ist.IsStart = true;
  }
}

int TTranscoder::PickInputStream(AVMediaType AKind, int AFile, bool AAllowReuse) const {
  auto candidate = [&](const TInputStream& ist) {
    return (AFile < 0 || ist.FileIndex == AFile) && ist.St->codecpar->codec_type == AKind &&
           ist.St->discard != AVDISCARD_ALL && !IsAttachedPicture(ist.St);
  };
  int first = -1;
  for (int i = 0; i < static_cast<int>(FInputStreams.size()); ++i) {
    const TInputStream& ist = FInputStreams[i];
    if (!candidate(ist) || !ist.Discard)
      continue;
    if (first < 0)
      first = i;
    if (av_find_best_stream(FInputFiles[ist.FileIndex].Ctx.get(), AKind, -1, -1, nullptr, 0) ==
        ist.StreamIndex)
      return i;
  }
  if (first >= 0 || !AAllowReuse)
    return first;
  for (int i = static_cast<int>(FInputStreams.size()) - 1; i >= 0; --i)
    if (candidate(FInputStreams[i]))
      return i;
  return -1;
}

void TTranscoder::MapStreams() {
  for (size_t o = 0; o < FOutputStreams.size(); ++o) {
    TOutputStream& ost = *FOutputStreams[o];
    int src = -1;
    int sync = -1;
    if (!S.StreamMaps.empty()) {
      const TStreamMap& m = S.StreamMaps[o];
      src = FInputFiles[m.FileIndex].IstIndex + m.StreamIndex;
      sync = FInputFiles[m.SyncFileIndex].IstIndex + m.SyncStreamIndex;
      const AVMediaType from = FInputStreams[src].St->codecpar->codec_type;
      if (from != ost.Kind)
        RaiseFmt("Codec type mismatch for mapping #%d.%d (%s) -> #%d.%d (%s)", m.FileIndex,
                 m.StreamIndex, KindName(from), ost.FileIndex, ost.Index, KindName(ost.Kind));
    } else {
      src = PickInputStream(ost.Kind, FJoinMode ? 0 : -1, false);
      if (src < 0 && !FJoinMode)
        src = PickInputStream(ost.Kind, -1, true);
      if (src < 0)
        RaiseFmt("Could not find input stream matching output stream #%d.%d (%s)", ost.FileIndex,
                 ost.Index, KindName(ost.Kind));
      sync = src;
    }
    FInputStreams[src].Discard = false;
    ost.SourceIndex = src;
    ost.SyncIst = sync;
    ost.ShowFps = true;
    if (FJoinMode) {
      ost.JoinSources.assign(FInputFiles.size(), -1);
      ost.JoinSources[0] = src;
      for (int f = 1; f < InputCount(); ++f) {
        const int s = PickInputStream(ost.Kind, f, false);
        ost.JoinSources[f] = s;
        if (s >= 0)
          FInputStreams[s].Discard = false;
      }
    }
  }
}

void TTranscoder::PrepareStreamCopy(TOutputStream& AOst, TInputStream& AIst) {
  AVCodecParameters* par = AOst.St->codecpar;
  const AVCodecParameters* ipar = AIst.St->codecpar;
  if (AOst.Kind == AVMEDIA_TYPE_VIDEO) {
    if (FCustomHook)
      throw FFmpegException(
          "-vcodec copy and CustomHook are incompatible (frames are not decoded)");
    if (!S.FrameHooks.empty())
      throw FFmpegException("-vcodec copy and -vhook are incompatible (frames are not decoded)");
    if (FRun.PreviewWindowOn() || FRun.PreviewBitmapOn())
      throw FFmpegException("-vcodec copy and PostHooks are incompatible (frames are not decoded)");
  }
  if (AOst.Kind == AVMEDIA_TYPE_AUDIO && S.AudioVolume != 256)
    throw FFmpegException("-acodec copy and -vol are incompatible (frames are not decoded)");
  if (ipar->extradata_size > INT_MAX - 8)
    throw FFmpegException("icodec.extradata_size is invalid (too large)");

  const uint32_t forcedTag = par->codec_tag;
  if (avcodec_parameters_copy(par, ipar) < 0)
    throw FFmpegException("Could not copy stream parameters");
  const AVOutputFormat* ofmt = FOutputFiles[AOst.FileIndex]->Ctx->oformat;
  bool keepTag = !ofmt->codec_tag;
  if (!keepTag) {
    unsigned int tag = 0;
    keepTag = av_codec_get_id(ofmt->codec_tag, ipar->codec_tag) == ipar->codec_id ||
              !av_codec_get_tag2(ofmt->codec_tag, ipar->codec_id, &tag);
  }
  par->codec_tag = forcedTag ? forcedTag : (keepTag ? ipar->codec_tag : 0);

  AVRational tb = AIst.St->time_base;
  if (AOst.Kind == AVMEDIA_TYPE_VIDEO) {
    const AVRational fr =
        AIst.St->r_frame_rate.num > 0 ? AIst.St->r_frame_rate : AIst.St->avg_frame_rate;
    if (fr.num > 0 && fr.den > 0 && av_q2d(tb) < 1.0 / 1000 && av_q2d(av_inv_q(fr)) > av_q2d(tb))
      tb = av_inv_q(fr);
    AOst.St->avg_frame_rate = AIst.St->avg_frame_rate;
    AOst.St->r_frame_rate = AIst.St->r_frame_rate;
    AOst.St->sample_aspect_ratio =
        AIst.St->sample_aspect_ratio.num ? AIst.St->sample_aspect_ratio : ipar->sample_aspect_ratio;
  }
  if (AOst.Kind == AVMEDIA_TYPE_AUDIO) {
    if ((ipar->block_align == 1 && ipar->codec_id == AV_CODEC_ID_MP3) ||
        ipar->codec_id == AV_CODEC_ID_AC3)
      par->block_align = 0;
  }
  AOst.PacketTb = tb;
  AOst.St->time_base = tb;
  AOst.EncodingNeeded = false;
}

void TTranscoder::OpenTwoPassLog(TOutputStream& AOst, int AIndex) {
  std::string name = FormatText(
      "%s-%d.log", S.PassLogFilename.empty() ? "ffmpeg2pass" : S.PassLogFilename.c_str(), AIndex);
  if (name.size() > 1023)
    name.resize(1023);
  AOst.TwoPass.Open(name, AOst.Enc.get());
}

void TTranscoder::OpenDecoders() {
  try {
    for (TInputStream& ist : FInputStreams)
      if (ist.DecodingNeeded)
        OpenDecoder(ist);
  } catch (const FFmpegException& e) {
    // A stream no decoder opens cannot be decoded.
    throw TTaskFailure(TEndCause::InputUnreadable, e.what());
  }
}

void TTranscoder::OpenDecoder(TInputStream& AIst) {
  const AVCodecParameters* par = AIst.St->codecpar;
  const TInputFile& file = FInputFiles[AIst.FileIndex];
  const std::string& forced = par->codec_type >= 0 && par->codec_type < AVMEDIA_TYPE_NB
                                  ? file.DecoderNames[par->codec_type]
                                  : std::string();
  const AVCodec* codec = forced.empty() ? avcodec_find_decoder(par->codec_id)
                                        : avcodec_find_decoder_by_name(forced.c_str());
  if (!codec)
    RaiseFmt("Decoder (codec id %d) not found for input stream #%d.%d (%s)",
             static_cast<int>(par->codec_id), AIst.FileIndex, AIst.StreamIndex,
             KindName(par->codec_type));
  AIst.Decoder.Open(
      codec, par, AIst.St->time_base,
      [&](AVCodecContext* ACtx) {
        FHolders.ApplyCodecOptions(ACtx, false);
        ApplyCodecThreads(ACtx);
      },
      FormatText("Error while opening decoder for input stream #%d.%d (%s)", AIst.FileIndex,
                 AIst.StreamIndex, KindName(par->codec_type)));
}

void TTranscoder::OpenEncoders() {
  for (auto& o : FOutputStreams) {
    TOutputStream& ost = *o;
    if (ost.EncodingNeeded)
      OpenEncoder(ost);
    ost.Muxer.Open(*FOutputFiles[ost.FileIndex], ost.St, ost.PacketTb, ost.StreamCopy);
  }
}

void TTranscoder::OpenEncoder(TOutputStream& AOst) {
  AVCodecContext* enc = AOst.Enc.get();
  const AVCodec* codec = AOst.EncCodec ? AOst.EncCodec : avcodec_find_encoder(enc->codec_id);
  if (!codec)
    RaiseFmt("Encoder (codec id %d) not found for output stream #%d.%d (%s)",
             static_cast<int>(enc->codec_id), AOst.FileIndex, AOst.Index, KindName(AOst.Kind));
  if (AOst.Kind == AVMEDIA_TYPE_SUBTITLE)
    TakeSubtitleHeader(AOst);
  ApplyCodecThreads(enc);
  const TEncoderTrial trial(*enc);
  int err = 0;
  {
    std::lock_guard<std::mutex> lock(CodecLock());
    err = avcodec_open2(enc, codec, nullptr);
  }
  if (err < 0)
    throw TTaskFailure(
        trial.RefusedSetting(
            codec, [this](AVCodecContext* ACtx) { FHolders.ApplyCodecOptions(ACtx, true); }),
        FormatText("Error while opening encoder for output stream #%d.%d (%s) - maybe incorrect "
                   "parameters such as bit_rate, rate, width or height. Please check error log "
                   "message to find out more detail information.",
                   AOst.FileIndex, AOst.Index, KindName(AOst.Kind)));
  AOst.EncoderOpened = true;
  if (avcodec_parameters_from_context(AOst.St->codecpar, enc) < 0)
    throw FFmpegException("Could not copy encoder parameters");
  AOst.St->time_base = enc->time_base;
  if (AOst.Kind == AVMEDIA_TYPE_VIDEO) {
    AOst.St->avg_frame_rate = enc->framerate;
    AOst.St->r_frame_rate = enc->framerate;
  }
  AOst.PacketTb = enc->time_base;
  FProgress.CountHeaderBytes(enc->extradata_size);
  if (AOst.Kind == AVMEDIA_TYPE_AUDIO)
    AOst.Sound.Open();
}

void TTranscoder::TakeSubtitleHeader(TOutputStream& AOst) {
  AVCodecContext* enc = AOst.Enc.get();
  const AVCodecContext* dec = FInputStreams[AOst.SourceIndex].Decoder.Context();
  enc->time_base = kMicros;
  if (!dec || !dec->subtitle_header || enc->subtitle_header)
    return;
  enc->subtitle_header = static_cast<uint8_t*>(av_mallocz(dec->subtitle_header_size + 1));
  if (!enc->subtitle_header)
    throw FFmpegException("Out of memory");
  std::memcpy(enc->subtitle_header, dec->subtitle_header, dec->subtitle_header_size);
  enc->subtitle_header_size = dec->subtitle_header_size;
}

void TTranscoder::CopyChaptersAndMetadata() {
  for (const TMetaDataMap& m : S.MetaDataMaps) {
    if (m.OutFile < 0 || m.OutFile >= OutputCount())
      RaiseFmt("Invalid output file index %d map_meta_data(%d,%d)", m.OutFile, m.OutFile, m.InFile);
    if (m.InFile < 0 || m.InFile >= InputCount())
      RaiseFmt("Invalid input file index %d map_meta_data(%d,%d)", m.InFile, m.OutFile, m.InFile);
    if (av_dict_copy(&FOutputFiles[m.OutFile]->Ctx->metadata, FInputFiles[m.InFile].Ctx->metadata,
                     AV_DICT_DONT_OVERWRITE) < 0)
      throw FFmpegException("Out of memory");
  }
  // Chapters overlapping the output window, shifted to the window and cut to it. In join mode
  // the inputs follow one another, so only the first one's chapters keep their times.
  const int64_t winStart = S.StartTime;
  const int64_t winEnd = S.RecordingTime == std::numeric_limits<int64_t>::max()
                             ? std::numeric_limits<int64_t>::max()
                             : winStart + S.RecordingTime;
  const int files = FJoinMode ? std::min(1, InputCount()) : InputCount();
  for (int f = 0; f < files; ++f) {
    const TInputFile& in = FInputFiles[f];
    for (unsigned c = 0; c < in.Ctx->nb_chapters; ++c) {
      const AVChapter* ic = in.Ctx->chapters[c];
      const int64_t start = ToMicros(ic->start, ic->time_base) + in.TsOffset;
      const int64_t end = ToMicros(ic->end, ic->time_base) + in.TsOffset;
      if (end <= winStart || start >= winEnd)
        continue;
      for (auto& of : FOutputFiles) {
        AVFormatContext* oc = of->Ctx.get();
        auto** list = static_cast<AVChapter**>(
            av_realloc_array(oc->chapters, oc->nb_chapters + 1, sizeof(AVChapter*)));
        if (!list)
          throw FFmpegException("Out of memory");
        oc->chapters = list;
        auto* ch = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
        if (!ch)
          throw FFmpegException("Out of memory");
        ch->id = ic->id;
        ch->time_base = kMicros;
        ch->start = std::max<int64_t>(start, winStart) - winStart;
        ch->end = std::min<int64_t>(end, winEnd) - winStart;
        // The output owns the chapter from here on, its tags too.
        oc->chapters[oc->nb_chapters++] = ch;
        if (av_dict_copy(&ch->metadata, ic->metadata, 0) < 0)
          throw FFmpegException("Out of memory");
      }
    }
  }
}

void TTranscoder::WriteHeaders() {
  bool allRtp = !FOutputFiles.empty();
  for (size_t f = 0; f < FOutputFiles.size(); ++f) {
    TOutputFile& of = *FOutputFiles[f];
    const int err = avformat_write_header(of.Ctx.get(), TOutPointer(of.MuxOptions));
    of.MuxOptions.reset();
    if (err < 0) {
      ThrowOutputFailure(
          FormatText("Could not write header for output file #%d (incorrect codec parameters ?)",
                     static_cast<int>(f)),
          of.Ctx->pb);
    }
    of.HeaderWritten = true;
    if (std::strcmp(of.Ctx->oformat->name, "rtp") != 0)
      allRtp = false;
  }
  if (allRtp) {
    std::vector<AVFormatContext*> ctxs;
    for (auto& of : FOutputFiles)
      ctxs.push_back(of->Ctx.get());
    char sdp[16384];
    if (av_sdp_create(ctxs.data(), static_cast<int>(ctxs.size()), sdp, sizeof(sdp)) == 0)
      TFFLogger::Instance().Log(FRun.LogSender(), llInfo, std::string("SDP:\n") + sdp);
  }
}

void TTranscoder::WriteCovers() {
  for (size_t f = 0; f < FOutputFiles.size(); ++f) {
    TOutputFile& of = *FOutputFiles[f];
    for (const TOutputFile::TCover& cover : of.Covers) {
      // A cover the writer refuses costs the output its cover, not the conversion.
      const int err = WriteCoverPicture(of.Ctx.get(), cover.Out, cover.Source);
      if (err < 0)
        TFFLogger::Instance().LogFmt(FRun.LogSender(), llWarning,
                                     "Output file #%d: the cover picture was not written: %s",
                                     static_cast<int>(f), MediaErrorReason(err).c_str());
    }
  }
}

void TTranscoder::LogStreamMapping() {
  TFFLogger& log = TFFLogger::Instance();
  log.Log(FRun.LogSender(), llVerbose, "Stream mapping:");
  for (const auto& o : FOutputStreams) {
    const TInputStream& ist = FInputStreams[o->SourceIndex];
    std::string line =
        FormatText("  Stream #%d.%d -> #%d.%d (%s)", ist.FileIndex, ist.StreamIndex, o->FileIndex,
                   o->Index, o->StreamCopy ? "copy" : (o->EncCodec ? o->EncCodec->name : "?"));
    if (o->SyncIst != o->SourceIndex && o->SyncIst >= 0) {
      const TInputStream& sync = FInputStreams[o->SyncIst];
      line += FormatText(" [sync #%d.%d (%s)]", sync.FileIndex, sync.StreamIndex,
                         KindName(sync.St->codecpar->codec_type));
    }
    log.Log(FRun.LogSender(), llVerbose, line);
  }
}

// ---------------------------------------------------------------- main loop

int TTranscoder::ChooseInputFile(bool& AEndLoop) {
  AEndLoop = false;
  for (const auto& o : FOutputStreams) {
    if (o->Kind >= 0 && o->Kind < kFrameKinds && o->FrameNumber >= S.MaxFrames[o->Kind]) {
      AEndLoop = true;
      return -1;
    }
  }
  if (FJoinMode)
    return FJoinCurrent;
  double minOut = 1e300;
  double minIn = 1e300;
  int fileOut = -1;
  int fileIn = -1;
  bool retry = false;
  for (const auto& o : FOutputStreams) {
    const TInputStream& ist = FInputStreams[o->SourceIndex];
    const TInputFile& file = FInputFiles[ist.FileIndex];
    if (file.EofReached)
      continue;
    if (file.Retry) {
      retry = true;
      continue;
    }
    const double opts = o->EncodingNeeded && o->Enc
                            ? static_cast<double>(o->SyncOpts) * av_q2d(o->Enc->time_base)
                            : static_cast<double>(o->Muxer.LastEnd()) * av_q2d(o->St->time_base);
    const double ipts = static_cast<double>(ist.Pts) / AV_TIME_BASE;
    if (ipts < minIn) {
      minIn = ipts;
      fileIn = ist.FileIndex;
    }
    if (opts < minOut) {
      minOut = opts;
      fileOut = ist.FileIndex;
    }
  }
  const int chosen = S.InputSync ? fileIn : fileOut;
  if (chosen >= 0)
    return chosen;
  if (!retry) {
    AEndLoop = true;
    return -1;
  }
  for (TInputFile& f : FInputFiles)
    f.Retry = false;
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return -1;
}

void TTranscoder::AdjustPacketTimes(TInputFile& AFile, TInputStream& AIst, AVPacket* APkt) {
  const AVRational tb = AIst.St->time_base;
  const int64_t offset = av_rescale_q(AFile.TsOffset, kMicros, tb);
  if (APkt->dts != AV_NOPTS_VALUE)
    APkt->dts += offset;
  if (APkt->pts != AV_NOPTS_VALUE)
    APkt->pts += offset;
  if (APkt->stream_index < kMaxStreams) {
    const double scale = AFile.TsScale[APkt->stream_index];
    if (scale > 0.0 || scale < 0.0) {
      if (APkt->dts != AV_NOPTS_VALUE)
        APkt->dts = static_cast<int64_t>(APkt->dts * scale);
      if (APkt->pts != AV_NOPTS_VALUE)
        APkt->pts = static_cast<int64_t>(APkt->pts * scale);
    }
  }
  if (APkt->dts != AV_NOPTS_VALUE && AIst.NextPts != AV_NOPTS_VALUE &&
      (AFile.Ctx->iformat->flags & AVFMT_TS_DISCONT) && !S.CopyTs) {
    const int64_t dts = ToMicros(APkt->dts, tb);
    const int64_t delta = dts - AIst.NextPts;
    if (std::llabs(delta) > static_cast<int64_t>(S.DtsDeltaThreshold * AV_TIME_BASE) ||
        dts + 1 < AIst.Pts) {
      AFile.TsOffset -= delta;
      const int64_t d = av_rescale_q(delta, kMicros, tb);
      APkt->dts -= d;
      if (APkt->pts != AV_NOPTS_VALUE)
        APkt->pts -= d;
      if (S.Verbose >= 3)
        TFFLogger::Instance().LogFmt(FRun.LogSender(), llVerbose,
                                     "timestamp discontinuity %d, new offset= %d",
                                     static_cast<int>(delta), static_cast<int>(AFile.TsOffset));
    }
  }
}

void TTranscoder::MainLoop() {
  while (!FRun.StopRequested()) {
    FRun.WaitWhilePaused();
    if (FRun.StopRequested())
      break;
    bool endLoop = false;
    const int fileIndex = ChooseInputFile(endLoop);
    if (endLoop || (fileIndex >= 0 && OutputLimitReached()))
      break;
    if (fileIndex < 0)
      continue;
    TInputFile& file = FInputFiles[fileIndex];
    const int ret = av_read_frame(file.Ctx.get(), FPacket.get());
    if (ret == AVERROR(EAGAIN)) {
      file.Retry = true;
      continue;
    }
    if (ret < 0) {
      if (!InputEnded(file, ret))
        break;
      continue;
    }
    const TPacketOutcome outcome = TakePacket(file);
    if (outcome == TPacketOutcome::EndLoop)
      break;
    if (outcome == TPacketOutcome::Done && FProgress.Due())
      ProgressReport(fileIndex, false);
  }
}

bool TTranscoder::OutputLimitReached() const {
  const TOutputFile& first = *FOutputFiles[0];
  const int64_t limit = first.LimitFileSize > 0 ? first.LimitFileSize : S.LimitFileSize;
  if (limit <= 0)
    return false;
  AVIOContext* pb = first.Ctx->pb;
  return pb && avio_tell(pb) >= limit;
}

bool TTranscoder::InputEnded(TInputFile& AFile, int AResult) {
  if (AResult != AVERROR_EOF && !(AFile.Ctx->pb && AFile.Ctx->pb->eof_reached))
    TFFLogger::Instance().Log(FRun.LogSender(), llVerbose, MediaErrorText(AFile.FileName, AResult));
  if (S.LoopInput && !FJoinMode && AFile.Duration > 0 && RestartInput(AFile))
    return true;
  AFile.EofReached = true;
  if (S.Shortest && !FJoinMode)
    return false;
  return !FJoinMode || SwitchJoinInput();
}

bool TTranscoder::RestartInput(TInputFile& AFile) {
  const int64_t start = AFile.Ctx->start_time != AV_NOPTS_VALUE ? AFile.Ctx->start_time : 0;
  if (av_seek_frame(AFile.Ctx.get(), -1, start, AVSEEK_FLAG_BACKWARD) < 0)
    return false;
  // Read the input again from its start, following on where it ended.
  AFile.TsOffset += AFile.Duration;
  for (int k = 0; k < AFile.NbStreams; ++k) {
    TInputStream& s = FInputStreams[AFile.IstIndex + k];
    if (!s.Decoder.IsOpen())
      continue;
    // The pictures still held by the decoder come out first; then it starts afresh.
    ProcessPacket(AFile.IstIndex + k, nullptr);
    s.Decoder.Restart();
    s.NextPts = AV_NOPTS_VALUE;
  }
  return true;
}

TTranscoder::TPacketOutcome TTranscoder::TakePacket(TInputFile& AFile) {
  if (S.DoPktDump && FPacket->stream_index < static_cast<int>(AFile.Ctx->nb_streams))
    av_pkt_dump_log2(nullptr, AV_LOG_INFO, FPacket.get(), S.DoHexDump,
                     AFile.Ctx->streams[FPacket->stream_index]);
  if (FPacket->stream_index >= AFile.NbStreams) {
    av_packet_unref(FPacket.get());
    return TPacketOutcome::Skipped;
  }
  const int istIndex = AFile.IstIndex + FPacket->stream_index;
  TInputStream& ist = FInputStreams[istIndex];
  if (ist.Discard) {
    av_packet_unref(FPacket.get());
    return TPacketOutcome::Skipped;
  }
  AdjustPacketTimes(AFile, ist, FPacket.get());

  const int64_t packetTime = FPacket->pts != AV_NOPTS_VALUE ? FPacket->pts : FPacket->dts;
  if (S.RecordingTime != std::numeric_limits<int64_t>::max() && packetTime != AV_NOPTS_VALUE &&
      ToMicros(packetTime, ist.St->time_base) >= S.StartTime + S.RecordingTime) {
    ist.IsPastRecordingTime = true;
    av_packet_unref(FPacket.get());
    return PastRecordingTime(AFile) ? TPacketOutcome::EndLoop : TPacketOutcome::Done;
  }
  const bool processed = ProcessPacket(istIndex, FPacket.get());
  av_packet_unref(FPacket.get());
  if (processed)
    return TPacketOutcome::Done;
  const std::string msg = FormatText("Error while decoding stream #%d.%d (%s)", ist.FileIndex,
                                     ist.StreamIndex, KindName(ist.St->codecpar->codec_type));
  if (S.ExitOnError)
    throw TTaskFailure(TEndCause::InputUnreadable, msg);
  if (S.Verbose >= 0)
    TFFLogger::Instance().Log(FRun.LogSender(), llVerbose, msg);
  return TPacketOutcome::Skipped;
}

bool TTranscoder::PastRecordingTime(TInputFile& AFile) {
  // Once every used stream of the file is past the recording time the file has nothing more
  // to give.
  for (int k = 0; k < AFile.NbStreams; ++k) {
    const TInputStream& s = FInputStreams[AFile.IstIndex + k];
    if (!s.Discard && !s.IsPastRecordingTime)
      return false;
  }
  AFile.EofReached = true;
  return FJoinMode && !SwitchJoinInput();
}

bool TTranscoder::SwitchJoinInput() {
  const int cur = FJoinCurrent;
  // Drain the decoders of the finished input; the encoders go on with the next one.
  for (int k = 0; k < FInputFiles[cur].NbStreams; ++k) {
    const int idx = FInputFiles[cur].IstIndex + k;
    TInputStream& ist = FInputStreams[idx];
    if (ist.DecodingNeeded && !ist.DecoderFlushed) {
      ProcessPacket(idx, nullptr);
      ist.DecoderFlushed = true;
    }
  }
  for (auto& o : FOutputStreams)
    if (o->Kind == AVMEDIA_TYPE_VIDEO && o->EncoderOpened)
      FinishLastPicture(*o);
  int64_t position = 0;
  for (auto& o : FOutputStreams) {
    // An audio stream's position counts the samples still waiting to be encoded.
    const int64_t pending = o->Kind == AVMEDIA_TYPE_AUDIO ? o->Sound.PendingSamples() : 0;
    const double pos = o->EncodingNeeded && o->Enc
                           ? static_cast<double>(o->SyncOpts + pending) * av_q2d(o->Enc->time_base)
                           : static_cast<double>(o->Muxer.LastEnd()) * av_q2d(o->St->time_base);
    position = std::max(position, static_cast<int64_t>(pos * AV_TIME_BASE));
  }
  if (cur + 1 >= InputCount())
    return false;
  const int next = cur + 1;
  FInputFiles[next].TsOffset += position;
  FJoinCurrent = next;
  for (auto& o : FOutputStreams) {
    if (o->JoinSources.size() > static_cast<size_t>(next) && o->JoinSources[next] >= 0) {
      o->SourceIndex = o->JoinSources[next];
      o->SyncIst = o->SourceIndex;
    }
  }
  return true;
}

bool TTranscoder::ProcessPacket(int AIstIndex, AVPacket* APkt) {
  TInputStream& ist = FInputStreams[AIstIndex];
  if (APkt && APkt->dts != AV_NOPTS_VALUE) {
    ist.NextPts = ToMicros(APkt->dts, ist.St->time_base);
    if (!ist.SawFirstPacket)
      ist.Pts = ist.NextPts;
  }
  if (APkt && !ist.SawFirstPacket)
    ist.StartWall = av_gettime_relative();
  if (APkt)
    ist.SawFirstPacket = true;

  if (!ist.DecodingNeeded) {
    if (APkt) {
      const int64_t pts = APkt->pts != AV_NOPTS_VALUE     ? ToMicros(APkt->pts, ist.St->time_base)
                          : ist.NextPts != AV_NOPTS_VALUE ? ist.NextPts
                                                          : ist.Pts;
      ist.Pts = pts;
      int64_t dur = APkt->duration > 0 ? ToMicros(APkt->duration, ist.St->time_base) : 0;
      if (!dur && ist.St->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
          ist.St->avg_frame_rate.num > 0)
        dur = static_cast<int64_t>(AV_TIME_BASE / av_q2d(ist.St->avg_frame_rate));
      ist.NextPts = pts + dur;
      ReachEnd(ist, ist.NextPts);
      CopyPacket(ist, AIstIndex, APkt);
    }
    return true;
  }
  bool ok = true;
  switch (ist.St->codecpar->codec_type) {
    case AVMEDIA_TYPE_VIDEO:
      ok = DecodeVideo(ist, AIstIndex, APkt);
      break;
    case AVMEDIA_TYPE_AUDIO:
      ok = DecodeAudio(ist, AIstIndex, APkt);
      break;
    case AVMEDIA_TYPE_SUBTITLE:
      ok = DecodeSubtitle(ist, AIstIndex, APkt);
      break;
    default:
      break;
  }
  if (APkt)
    CopyPacket(ist, AIstIndex, APkt);
  return ok;
}

void TTranscoder::RateEmulate(const TInputStream& AIst) {
  if (!S.RateEmu)
    return;
  const int64_t elapsed = av_gettime_relative() - AIst.StartWall;
  const int64_t ahead = AIst.Pts - elapsed;
  if (ahead > 1000)
    std::this_thread::sleep_for(std::chrono::microseconds(ahead));
}

bool TTranscoder::DecodeFrames(TInputStream& AIst, AVPacket* APkt,
                               const std::function<void(AVFrame* AFrame, int64_t APts)>& AOnFrame) {
  return AIst.Decoder.Decode(APkt, [&](AVFrame* AFrame) {
    const int64_t pts = DecodedPts(AFrame, AIst);
    AIst.Pts = pts;
    AOnFrame(AFrame, pts);
  });
}

bool TTranscoder::DecodeVideo(TInputStream& AIst, int AIstIndex, AVPacket* APkt) {
  const AVRational fr =
      AIst.St->avg_frame_rate.num > 0 ? AIst.St->avg_frame_rate : AIst.St->r_frame_rate;
  return DecodeFrames(AIst, APkt, [&](AVFrame* AFrame, int64_t APts) {
    int64_t dur = 0;
    if (AFrame->pkt_duration > 0) {
      dur = ToMicros(AFrame->pkt_duration, AIst.St->time_base);
    } else if (fr.num > 0 && fr.den > 0) {
      dur = static_cast<int64_t>(AV_TIME_BASE / av_q2d(fr) * (1.0 + AFrame->repeat_pict * 0.5));
    }
    AIst.NextPts = APts + dur;
    ReachEnd(AIst, AIst.NextPts);
    RateEmulate(AIst);
    HandleDecodedPicture(AIstIndex, AFrame, APts);
  });
}

bool TTranscoder::DecodeAudio(TInputStream& AIst, int AIstIndex, AVPacket* APkt) {
  return DecodeFrames(AIst, APkt, [&](AVFrame* AFrame, int64_t APts) {
    if (AFrame->sample_rate > 0) {
      AIst.NextPts =
          APts + static_cast<int64_t>(AFrame->nb_samples) * AV_TIME_BASE / AFrame->sample_rate;
      ReachEnd(AIst, AIst.NextPts);
    }
    if (S.AudioVolume != 256) {
      if (av_frame_make_writable(AFrame) < 0)
        throw FFmpegException("Out of memory in do_audio_out");
      ApplyVolume(AFrame, S.AudioVolume);
    }
    RateEmulate(AIst);
    if (APts >= S.StartTime) {
      for (auto& o : FOutputStreams)
        if (o->SourceIndex == AIstIndex && o->EncodingNeeded)
          AudioOut(*o, AIst, AFrame);
    }
  });
}

bool TTranscoder::DecodeSubtitle(TInputStream& AIst, int AIstIndex, AVPacket* APkt) {
  if (!APkt)
    return true;
  TSubtitle sub;
  bool got = false;
  if (!AIst.Decoder.DecodeSubtitle(APkt, sub, got))
    return false;
  if (!got)
    return true;
  int64_t pts = sub->pts;
  if (pts == AV_NOPTS_VALUE && APkt->pts != AV_NOPTS_VALUE)
    pts = ToMicros(APkt->pts, AIst.St->time_base);
  if (pts == AV_NOPTS_VALUE || pts >= S.StartTime) {
    for (auto& o : FOutputStreams)
      if (o->SourceIndex == AIstIndex && o->EncodingNeeded)
        SubtitleOut(*o, *sub, pts);
  }
  return true;
}

void TTranscoder::CopyPacket(TInputStream& AIst, int AIstIndex, const AVPacket* APkt) {
  const int64_t pts =
      APkt->pts != AV_NOPTS_VALUE ? ToMicros(APkt->pts, AIst.St->time_base) : AIst.Pts;
  if (pts < S.StartTime)
    return;
  for (auto& o : FOutputStreams) {
    TOutputStream& ost = *o;
    if (ost.SourceIndex != AIstIndex || !ost.StreamCopy)
      continue;
    if (!ost.FrameNumber && !(APkt->flags & AV_PKT_FLAG_KEY) && !S.CopyInitialNonKeyframes)
      continue;
    if (av_packet_ref(FOutPacket.get(), APkt) < 0)
      throw FFmpegException("Out of memory");
    const int64_t startOff = av_rescale_q(S.StartTime, kMicros, ost.PacketTb);
    if (FOutPacket->pts != AV_NOPTS_VALUE)
      FOutPacket->pts = av_rescale_q(APkt->pts, AIst.St->time_base, ost.PacketTb) - startOff;
    if (FOutPacket->dts != AV_NOPTS_VALUE)
      FOutPacket->dts = av_rescale_q(APkt->dts, AIst.St->time_base, ost.PacketTb) - startOff;
    FOutPacket->duration = av_rescale_q(APkt->duration, AIst.St->time_base, ost.PacketTb);
    if (ost.Kind == AVMEDIA_TYPE_VIDEO)
      FProgress.CountVideoBytes(APkt->size);
    if (ost.Kind == AVMEDIA_TYPE_AUDIO)
      FProgress.CountAudioBytes(APkt->size);
    ++ost.FrameNumber;
    ost.Muxer.Write(FOutPacket.get());
  }
}

// ---------------------------------------------------------------- video

void TTranscoder::HandleDecodedPicture(int AIstIndex, AVFrame* AFrame, int64_t APts) {
  AVFrame* picture = FHooks.Apply(AFrame, APts);
  if (APts < S.StartTime)
    return;
  for (auto& o : FOutputStreams) {
    TOutputStream& ost = *o;
    if (ost.SourceIndex != AIstIndex || !ost.EncodingNeeded || ost.Kind != AVMEDIA_TYPE_VIDEO)
      continue;
    ost.LastPictureEnd = FInputStreams[AIstIndex].NextPts;
    if (ost.Pictures.Filtering())
      FilterPicture(ost, picture, APts);
    else
      VideoOut(ost, picture, APts);
  }
}

void TTranscoder::FilterPicture(TOutputStream& AOst, AVFrame* AIn, int64_t APts) {
  AOst.Pictures.Filter(AIn, APts,
                       [&](AVFrame* AOut, int64_t AOutPts) { VideoOut(AOst, AOut, AOutPts); });
}

int64_t TTranscoder::PictureRepeats(TOutputStream& AOst, int64_t APts) {
  const double slot =
      static_cast<double>(APts - S.StartTime) / AV_TIME_BASE / av_q2d(AOst.Enc->time_base);
  const bool vfr = (FOutputFiles[AOst.FileIndex]->Ctx->oformat->flags & AVFMT_VARIABLE_FPS) != 0;
  const int64_t frames = VideoSyncRepeats(S.VideoSyncMethod, vfr, slot, AOst.SyncOpts);
  if (frames == 0)
    FProgress.CountDropped();
  else if (frames > 1)
    FProgress.CountDuplicated(frames - 1);
  return frames;
}

void TTranscoder::VideoOut(TOutputStream& AOst, AVFrame* APicture, int64_t APts) {
  const int64_t frames = std::min<int64_t>(PictureRepeats(AOst, APts),
                                           S.MaxFrames[AVMEDIA_TYPE_VIDEO] - AOst.FrameNumber);
  if (frames <= 0)
    return;
  AVFrame* out = AOst.Pictures.Filtering() ? APicture : AOst.Pictures.Convert(APicture);
  if (!out)
    return;
  out->interlaced_frame = APicture->interlaced_frame;
  out->top_field_first = S.TopFieldFirst >= 0 ? S.TopFieldFirst : APicture->top_field_first;
  SendPicture(AOst, out, frames, APts);
  // Kept (by reference) for the end of the stream.
  if (!AOst.LastPicture)
    AOst.LastPicture.reset(av_frame_alloc());
  av_frame_unref(AOst.LastPicture.get());
  if (!AOst.LastPicture || av_frame_ref(AOst.LastPicture.get(), out) < 0)
    throw FFmpegException("Out of memory");
}

void TTranscoder::SendPicture(TOutputStream& AOst, AVFrame* APicture, int64_t ACount,
                              int64_t APts) {
  for (int64_t i = 0; i < ACount && !FRun.StopRequested(); ++i) {
    APicture->pts = AOst.SyncOpts;
    APicture->pict_type = AV_PICTURE_TYPE_NONE;
    APicture->key_frame = 0;
    if (S.VideoQScale > 0.0f)
      APicture->quality = AOst.Enc->global_quality;
    SendFrameToEncoder(AOst, APicture);
    FHooks.Preview(APicture, APts);
    ++AOst.FrameNumber;
    ++AOst.SyncOpts;
  }
}

void TTranscoder::FinishLastPicture(TOutputStream& AOst) {
  AVFrame* last = AOst.LastPicture.get();
  int64_t end = AOst.LastPictureEnd;
  if (!last || !last->buf[0] || end == AV_NOPTS_VALUE)
    return;
  // A last picture claiming more time than its file announces (a broken duration) is shown up
  // to the file's end at most; a recording time cuts it too.
  const int64_t announced = AnnouncedEnd(FInputFiles[FInputStreams[AOst.SourceIndex].FileIndex]);
  if (announced != AV_NOPTS_VALUE)
    end = std::min(end, announced);
  if (S.RecordingTime != std::numeric_limits<int64_t>::max())
    end = std::min(end, S.StartTime + S.RecordingTime);
  const double slot =
      static_cast<double>(end - S.StartTime) / AV_TIME_BASE / av_q2d(AOst.Enc->time_base);
  const bool vfr = (FOutputFiles[AOst.FileIndex]->Ctx->oformat->flags & AVFMT_VARIABLE_FPS) != 0;
  const int64_t repeats = std::min<int64_t>(
      LastPictureRepeats(S.VideoSyncMethod, vfr, std::llrint(slot), AOst.SyncOpts),
      S.MaxFrames[AVMEDIA_TYPE_VIDEO] - AOst.FrameNumber);
  if (repeats > 0)
    FProgress.CountDuplicated(repeats);
  SendPicture(AOst, last, repeats, end);
  av_frame_unref(last);
}

// ---------------------------------------------------------------- audio

void TTranscoder::AudioOut(TOutputStream& AOst, TInputStream& AIst, AVFrame* AFrame) {
  AOst.Sound.Take(AFrame, AIst.Pts, AIst.IsStart, AOst.SyncOpts);
  EncodeQueuedSound(AOst, false);
}

void TTranscoder::EncodeQueuedSound(TOutputStream& AOst, bool AFlush) {
  // "aframes": the stream takes no more sound frames than that.
  while (AOst.FrameNumber < S.MaxFrames[AVMEDIA_TYPE_AUDIO]) {
    AVFrame* frame = AOst.Sound.NextFrame(AFlush);
    if (!frame)
      break;
    frame->pts = AOst.SyncOpts;
    AOst.SyncOpts += frame->nb_samples;
    SendFrameToEncoder(AOst, frame);
    ++AOst.FrameNumber;
  }
}

// ---------------------------------------------------------------- subtitles

void TTranscoder::SubtitleOut(TOutputStream& AOst, AVSubtitle& ASub, int64_t APts) {
  if (AOst.SubtitlesLeftOut)
    return;
  if (APts == AV_NOPTS_VALUE) {
    Fail("Subtitle packets must have a pts", S.ExitOnError);
    return;
  }
  const int64_t start = APts + static_cast<int64_t>(ASub.start_display_time) * 1000 - S.StartTime;
  int packets = 0;
  const bool encoded = FEncoder.EncodeSubtitle(AOst.Enc.get(), ASub, start, [&](AVPacket* APacket) {
    ++AOst.FrameNumber;
    if (packets++ == 1) {
      // The clearing packet of a DVB subtitle waits for the next subtitle.
      AOst.PendingClear.reset(av_packet_clone(APacket));
      if (!AOst.PendingClear)
        throw FFmpegException("Out of memory");
      return;
    }
    WritePendingClear(AOst, APacket->pts);
    AOst.Muxer.Write(APacket);
  });
  if (encoded)
    return;
  // Subtitles the encoder cannot take cost the output its subtitles, not the conversion.
  if (S.ExitOnError)
    throw FFmpegException("Subtitle encoding failed");
  AOst.SubtitlesLeftOut = true;
  TFFLogger::Instance().LogFmt(FRun.LogSender(), llWarning,
                               "Subtitle encoding failed for output stream #%d.%d; its subtitles "
                               "are left out from here on",
                               AOst.FileIndex, AOst.Index);
}

// ---------------------------------------------------------------- encoding and writing

void TTranscoder::SendFrameToEncoder(TOutputStream& AOst, AVFrame* AFrame) {
  const bool video = AOst.Kind == AVMEDIA_TYPE_VIDEO;
  FEncoder.Encode(AOst.Enc.get(), AFrame, video ? "Video encoding failed" : "Audio encoding failed",
                  [&](AVPacket* APacket) {
                    if (video)
                      TakeCodedPicture(AOst, APacket);
                    else
                      FProgress.CountAudioBytes(APacket->size);
                    AOst.Muxer.Write(APacket);
                  });
}

void TTranscoder::TakeCodedPicture(TOutputStream& AOst, AVPacket* APacket) {
  const AVCodecContext* enc = AOst.Enc.get();
  FProgress.CountVideoBytes(APacket->size);
  AOst.Quality.Take(APacket, (enc->flags & AV_CODEC_FLAG_PSNR) != 0);
  AOst.TwoPass.Write(enc->stats_out);
  FProgress.VStatsLine(AOst.FrameNumber, AOst.Quality.LastQuality, APacket->size,
                       static_cast<double>(AOst.SyncOpts) * av_q2d(enc->time_base));
  // Encoders leave a picture's duration at 0; without it the stream's position, and so the
  // converted time, would end one frame short of the pictures written.
  if (APacket->duration <= 0)
    APacket->duration =
        enc->framerate.num > 0 && enc->framerate.den > 0
            ? std::max<int64_t>(1, av_rescale_q(1, av_inv_q(enc->framerate), enc->time_base))
            : 1;
}

// ---------------------------------------------------------------- progress

int64_t TTranscoder::OutputSizeSoFar() const {
  AVIOContext* pb = FOutputFiles.empty() ? nullptr : FOutputFiles[0]->Ctx->pb;
  if (!pb)
    return 0;
  int64_t size = avio_tell(pb);
  // After the trailer the writer may stand anywhere (AVI goes back to patch its header).
  if (FOutputFiles[0]->TrailerWritten)
    size = std::max(size, avio_size(pb));
  if (size < 0)
    size = avio_size(pb);
  return size < 0 ? 0 : size;
}

void TTranscoder::ProgressReport(int AFileIndex, bool ALast) {
  FProgress.Report(FOutputStreams, OutputSizeSoFar(), AFileIndex, ALast);
}

// ---------------------------------------------------------------- end of the run

void TTranscoder::FlushStream(int AIstIndex) {
  TInputStream& ist = FInputStreams[AIstIndex];
  if (ist.DecodingNeeded && !ist.DecoderFlushed) {
    ProcessPacket(AIstIndex, nullptr);
    ist.DecoderFlushed = true;
  }
}

void TTranscoder::WritePendingClear(TOutputStream& AOst, int64_t ANext) {
  TPacketHandle clear = std::move(AOst.PendingClear);
  if (clear && (ANext == AV_NOPTS_VALUE || clear->pts < ANext))
    AOst.Muxer.Write(clear.get());
}

void TTranscoder::FlushEncoder(TOutputStream& AOst) {
  if (AOst.Flushed || !AOst.EncoderOpened)
    return;
  AOst.Flushed = true;
  if (AOst.Kind == AVMEDIA_TYPE_SUBTITLE)
    WritePendingClear(AOst, AV_NOPTS_VALUE);
  if (AOst.Kind == AVMEDIA_TYPE_VIDEO) {
    if (AOst.Pictures.Filtering())
      FilterPicture(AOst, nullptr, 0);
    FinishLastPicture(AOst);
    SendFrameToEncoder(AOst, nullptr);
  } else if (AOst.Kind == AVMEDIA_TYPE_AUDIO) {
    AOst.Sound.DrainResampler();
    EncodeQueuedSound(AOst, true);
    SendFrameToEncoder(AOst, nullptr);
  }
}

void TTranscoder::EndOfLoop() {
  for (size_t i = 0; i < FInputStreams.size(); ++i)
    FlushStream(static_cast<int>(i));
  for (auto& o : FOutputStreams)
    FlushEncoder(*o);
  for (size_t f = 0; f < FOutputFiles.size(); ++f) {
    TOutputFile& of = *FOutputFiles[f];
    if (!of.HeaderWritten || of.TrailerWritten)
      continue;
    of.TrailerWritten = true;
    const int err = av_write_trailer(of.Ctx.get());
    if (err < 0)
      ThrowOutputFailure(MediaErrorText(of.FileName, err), of.Ctx->pb);
  }
  ProgressReport(-1, true);
  CloseEncoders();
  CloseDecoders();
  if (!FRun.StopRequested())
    CheckOutputsWritten();
}

bool TTranscoder::ReadingCutShort() const {
  if (S.Shortest || S.LoopInput || S.LimitFileSize > 0 ||
      S.RecordingTime != std::numeric_limits<int64_t>::max())
    return true;
  for (int kind = 0; kind < kFrameKinds; ++kind)
    if (S.MaxFrames[kind] != std::numeric_limits<int>::max())
      return true;
  for (const auto& of : FOutputFiles)
    if (of->LimitFileSize > 0)
      return true;
  return false;
}

int64_t TTranscoder::AnnouncedEnd(const TInputFile& AFile) const {
  if (AFile.Duration == AV_NOPTS_VALUE || AFile.Duration <= 0)
    return AV_NOPTS_VALUE;
  // Packet times are the file's own moved by its offset, which takes off its start time.
  const int64_t start = AFile.Ctx->start_time != AV_NOPTS_VALUE ? AFile.Ctx->start_time : 0;
  return start + AFile.Duration + AFile.TsOffset;
}

int64_t TTranscoder::ConvertedDuration(int AFileIndex) const {
  // A limit of frames or size, or "shortest", ends an output before its streams' ends.
  if (S.Shortest || S.LimitFileSize > 0 || FOutputFiles[AFileIndex]->LimitFileSize > 0)
    return -1;
  for (int kind = 0; kind < kFrameKinds; ++kind)
    if (S.MaxFrames[kind] != std::numeric_limits<int>::max())
      return -1;
  int64_t end = AV_NOPTS_VALUE;
  for (const auto& o : FOutputStreams) {
    if (o->FileIndex != AFileIndex ||
        (o->Kind != AVMEDIA_TYPE_VIDEO && o->Kind != AVMEDIA_TYPE_AUDIO))
      continue;
    std::vector<int> sources = o->JoinSources;
    sources.push_back(o->SourceIndex);
    for (int src : sources) {
      const int64_t e = src >= 0 ? FInputStreams[src].DecodedEnd : AV_NOPTS_VALUE;
      if (e != AV_NOPTS_VALUE && (end == AV_NOPTS_VALUE || e > end))
        end = e;
    }
  }
  if (end == AV_NOPTS_VALUE)
    return -1;
  return std::clamp<int64_t>(end - S.StartTime, 0, S.RecordingTime);
}

std::vector<TOutputCheck> TTranscoder::OutputChecks() const {
  std::vector<TOutputCheck> checks;
  for (size_t f = 0; f < FOutputFiles.size(); ++f) {
    const TOutputFile& of = *FOutputFiles[f];
    // Only files of our own on the local file system can be opened again.
    struct stat st {};
    if (!of.FileOpened || stat(of.WrittenName().c_str(), &st) != 0 || !S_ISREG(st.st_mode))
      continue;
    TOutputCheck check;
    check.FileName = of.FileName;
    check.ExpectedDuration = ConvertedDuration(static_cast<int>(f));
    for (const auto& o : FOutputStreams) {
      if (o->FileIndex != static_cast<int>(f))
        continue;
      check.VideoStreams += o->Kind == AVMEDIA_TYPE_VIDEO ? 1 : 0;
      check.AudioStreams += o->Kind == AVMEDIA_TYPE_AUDIO ? 1 : 0;
      check.SubtitleStreams += o->Kind == AVMEDIA_TYPE_SUBTITLE ? 1 : 0;
    }
    checks.push_back(std::move(check));
  }
  return checks;
}

std::string TTranscoder::InputShortfalls() const {
  if (ReadingCutShort())
    return "";
  std::string text;
  for (const TInputFile& in : FInputFiles) {
    const int64_t announced = AnnouncedEnd(in);
    if (announced == AV_NOPTS_VALUE)
      continue;
    int64_t read = AV_NOPTS_VALUE;
    for (int k = 0; k < in.NbStreams; ++k) {
      const TInputStream& ist = FInputStreams[in.IstIndex + k];
      const AVMediaType kind = ist.St->codecpar->codec_type;
      if (ist.Discard || (kind != AVMEDIA_TYPE_VIDEO && kind != AVMEDIA_TYPE_AUDIO))
        continue;
      if (ist.DecodedEnd != AV_NOPTS_VALUE && (read == AV_NOPTS_VALUE || ist.DecodedEnd > read))
        read = ist.DecodedEnd;
    }
    if (read == AV_NOPTS_VALUE || read >= announced - DurationTolerance(in.Duration))
      continue;
    // Times as the file counts them, from its start.
    const int64_t readInFile = in.Duration - (announced - read);
    if (!text.empty())
      text += "; ";
    if (FInputFiles.size() > 1)
      text += in.FileName + ": ";
    text += FormatText(
        "the input ends at %s although it announces %s; everything there was "
        "converted",
        ClockText(readInFile).c_str(), ClockText(in.Duration).c_str());
  }
  return text;
}

void TTranscoder::CheckOutputsWritten() {
  for (size_t f = 0; f < FOutputFiles.size(); ++f) {
    TOutputFile& of = *FOutputFiles[f];
    if (of.PacketsWritten > 0)
      continue;
    // The inputs that feed this output, in file order.
    std::vector<bool> feeds(FInputFiles.size(), false);
    for (const auto& o : FOutputStreams) {
      if (o->FileIndex != static_cast<int>(f))
        continue;
      if (o->SourceIndex >= 0)
        feeds[FInputStreams[o->SourceIndex].FileIndex] = true;
      for (int src : o->JoinSources)
        if (src >= 0)
          feeds[FInputStreams[src].FileIndex] = true;
    }
    std::string inputs;
    for (size_t i = 0; i < FInputFiles.size(); ++i) {
      if (!feeds[i])
        continue;
      inputs += (inputs.empty() ? "" : ", ") + FInputFiles[i].FileName;
    }
    if (inputs.empty() && !FInputFiles.empty())
      inputs = FInputFiles[0].FileName;
    of.RemoveOnClose = of.FileOpened && !of.ExistedBefore;
    throw TTaskFailure(
        TEndCause::InputUnreadable,
        FormatText("%s: no audio or video could be decoded from it; nothing was written to %s%s",
                   inputs.c_str(), of.FileName.c_str(),
                   of.RemoveOnClose ? " (the empty output was removed)" : ""));
  }
}

void TTranscoder::CloseEncoders() {
  for (auto& o : FOutputStreams) {
    if (o->EncoderOpened) {
      std::lock_guard<std::mutex> lock(CodecLock());
      o->Enc.reset();
    }
    o->Enc.reset();
    o->EncoderOpened = false;
  }
}

void TTranscoder::CloseDecoders() {
  for (TInputStream& ist : FInputStreams)
    ist.Decoder.Close();
}

void TTranscoder::FreeResources() {
  FPacket.reset();
  FOutPacket.reset();
  FEncoder.Free();
  FHooks.Free();
  FProgress.CloseFiles();
  FInputFiles.clear();
  FInputStreams.clear();
  S.FrameHooks.clear();
  FreeOutputs();
}

void TTranscoder::FreeOutputs() {
  FOutputStreams.clear();
  // Every file is closed; the first failure is reported once all of them are.
  std::exception_ptr failure;
  for (auto& of : FOutputFiles) {
    try {
      of->Close();
    } catch (...) {
      if (!failure)
        failure = std::current_exception();
    }
  }
  FOutputFiles.clear();
  if (failure)
    std::rethrow_exception(failure);
}
