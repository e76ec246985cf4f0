// Preparing a run: the stream mapping, each output stream's copy or encoding, the two-pass
// logs, opening the decoders and encoders, the chapters and metadata, the headers.
#include "engine/transcode/Scheduler.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>

#include "core/CodecLock.h"
#include "core/FFLogger.h"
#include "core/TextFormat.h"
#include "engine/transcode/CoverArt.h"
#include "engine/transcode/TaskFailure.h"

namespace {

constexpr AVRational kMicros{1, AV_TIME_BASE};

int64_t ToMicros(int64_t ATs, AVRational ATb) {
  return av_rescale_q(ATs, ATb, kMicros);
}

// The time (µs of the file) of the first key picture of stream AStream read from where the
// file stands; AV_NOPTS_VALUE when none comes within a few thousand packets.
int64_t FirstKeyPictureTime(AVFormatContext* ACtx, int AStream) {
  TPacketHandle pkt(av_packet_alloc());
  if (!pkt)
    throw FFmpegException("Out of memory");
  for (int n = 0; n < 5000 && av_read_frame(ACtx, pkt.get()) >= 0; ++n) {
    const bool key = pkt->stream_index == AStream && (pkt->flags & AV_PKT_FLAG_KEY);
    const int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
    av_packet_unref(pkt.get());
    if (key && ts != AV_NOPTS_VALUE)
      return ToMicros(ts, ACtx->streams[AStream]->time_base);
  }
  return AV_NOPTS_VALUE;
}

// Seeks AContext to a place from which the first key picture of its main video stream is at
// or before ATarget (µs of the file). A file with an index lands on that picture at once; one
// without (a program stream) lands on a packet before ATarget, whose next key picture may
// come after it: the seek goes back further until one does not. False when the file cannot
// seek; it is then read from its start.
bool SeekBeforeKeyPicture(AVFormatContext* AContext, int64_t ATarget) {
  const int video = av_find_best_stream(AContext, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const int64_t first = AContext->start_time != AV_NOPTS_VALUE ? AContext->start_time : 0;
  int64_t at = ATarget;
  for (int attempt = 0; attempt < 8 && at > first; ++attempt) {
    if (av_seek_frame(AContext, -1, at, AVSEEK_FLAG_BACKWARD) < 0)
      break;
    const int64_t key = video >= 0 ? FirstKeyPictureTime(AContext, video) : AV_NOPTS_VALUE;
    if (key == AV_NOPTS_VALUE || key <= ATarget)
      return av_seek_frame(AContext, -1, at, AVSEEK_FLAG_BACKWARD) >= 0;
    at -= std::max<int64_t>(2 * (key - at), AV_TIME_BASE);
  }
  return av_seek_frame(AContext, -1, first, AVSEEK_FLAG_BACKWARD) >= 0 && at <= first;
}

}  // namespace

void TScheduler::ApplyCodecThreads(AVCodecContext* ACtx, const AVCodec* ACodec) const {
  // Tasks converting at once share the machine: each gets cores / tasks. Within a task the
  // video decoders and encoders already run side by side on threads of their own, so a codec
  // gets the cores the task's other video stages leave over, at least one. An encoder that
  // runs threads of its own making (libx264, for one) gets all of the task's cores: it keeps
  // them busy at little cost and is, as a rule, the slowest stage by far; a task converting
  // alone leaves its count to the library, which uses the whole machine.
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const int running = std::max(1, RunningTaskCount());
  const int taskCores = std::max(1, cores / running);
  const bool video = ACodec->type == AVMEDIA_TYPE_VIDEO;
  const bool ownThreads =
      av_codec_is_encoder(ACodec) && (ACodec->capabilities & AV_CODEC_CAP_OTHER_THREADS);
  if (ownThreads)
    ACtx->thread_count = running <= 1 ? 0 : taskCores;
  else if (video)
    ACtx->thread_count = std::max(1, taskCores - (FVideoStages - 1));
  else
    ACtx->thread_count = 1;
}

// ---------------------------------------------------------------- preparation

void TScheduler::Prepare() {
  for (TInputStream& ist : FInputStreams)
    ist.Discard = true;
  for (size_t f = 0; f < FOutputFiles.size(); ++f)
    if (FOutputFiles[f]->Ctx->nb_streams == 0)
      RaiseFmt("Output file #%d does not contain any stream", static_cast<int>(f));
  CheckStreamMaps();
  MapStreams();
  FHooks.Prepare(FCustomHook);
  PrepareOutputStreams();
  FVideoStages = 0;
  for (const TInputStream& ist : FInputStreams)
    FVideoStages += ist.DecodingNeeded && ist.St->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
  for (const auto& ost : FOutputStreams)
    FVideoStages += ost->EncodingNeeded && ost->Kind == AVMEDIA_TYPE_VIDEO;
  SeekToCut();
  OpenDecoders();
  FWriter = std::make_unique<TOutputWriter>(FControl, S, FProgress, FOutputFiles, FOutputStreams,
                                            FInputFiles, FInputStreams);
  OpenEncoders();
  CopyChaptersAndMetadata();
  FWriter->WriteHeaders();
  FWriter->WriteCovers();
  LogStreamMapping();
  FProgress.Start();
}

// A start time inside the files (the start of a cut) reads each input from the key picture
// before it instead of decoding everything before it; what lies between that picture and the
// start is decoded and dropped as before, so the output starts at the start exactly. Joined
// inputs follow one another in one timeline and are read from their beginnings.
void TScheduler::SeekToCut() {
  if (S.StartTime <= 0 || FJoinMode)
    return;
  for (TInputFile& in : FInputFiles) {
    const bool scaled = std::any_of(in.TsScale.begin(), in.TsScale.end(),
                                    [](double AScale) { return AScale > 0.0 || AScale < 0.0; });
    // The file's own time of the start: packet times are the file's moved by its offset.
    const int64_t target = S.StartTime - in.TsOffset;
    if (scaled || target <= 0)
      continue;
    if (!SeekBeforeKeyPicture(in.Ctx.get(), target))
      TFFLogger::Instance().LogFmt(FControl.Run().LogSender(), llVerbose,
                                   "%s: could not seek to position %0.3f, reading from its start",
                                   in.FileName.c_str(), static_cast<double>(target) / AV_TIME_BASE);
  }
}

void TScheduler::CheckStreamMaps() const {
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

void TScheduler::PrepareOutputStreams() {
  const size_t outputs = FOutputStreams.size();
  FConverters.resize(outputs);
  FEncoders.resize(outputs);
  for (size_t o = 0; o < outputs; ++o) {
    TOutputStream& ost = *FOutputStreams[o];
    TInputStream& ist = FInputStreams[ost.SourceIndex];
    if (av_dict_copy(&ost.St->metadata, ist.St->metadata, AV_DICT_DONT_OVERWRITE) < 0)
      throw FFmpegException("Out of memory");
    if (ost.StreamCopy) {
      PrepareStreamCopy(ost, ist);
      continue;
    }
    PrepareEncoding(static_cast<int>(o));
    ist.DecodingNeeded = true;
    for (int src : ost.JoinSources)
      FInputStreams[src].DecodingNeeded = true;
  }
}

void TScheduler::PrepareEncoding(int AOutput) {
  TOutputStream& ost = *FOutputStreams[AOutput];
  const TInputStream& ist = FInputStreams[ost.SourceIndex];
  ost.EncodingNeeded = true;
  const bool vfr = (FOutputFiles[ost.FileIndex]->Ctx->oformat->flags & AVFMT_VARIABLE_FPS) != 0;
  FConverters[AOutput] =
      std::make_unique<TStreamConverter>(FControl, S, FProgress, FHooks, ost, vfr);
  FEncoders[AOutput] = std::make_unique<TStreamEncoder>(FControl, S, ost);
  TStreamConverter& converter = *FConverters[AOutput];
  TStreamEncoder& encoder = *FEncoders[AOutput];
  AVCodecContext* enc = encoder.Settings();
  if (ost.Kind == AVMEDIA_TYPE_VIDEO) {
    converter.PreparePictures(ist.St, ist.FileIndex, enc);
    // A size fitted to the encoder carries the aspect it keeps.
    ost.St->sample_aspect_ratio = enc->sample_aspect_ratio;
  }
  if (ost.Kind == AVMEDIA_TYPE_AUDIO)
    converter.PrepareSound(ist.St->codecpar->sample_rate, enc);
  if (ost.Kind == AVMEDIA_TYPE_VIDEO && (enc->flags & (AV_CODEC_FLAG_PASS1 | AV_CODEC_FLAG_PASS2)))
    OpenTwoPassLog(encoder, AOutput);
}

int TScheduler::PickInputStream(AVMediaType AKind, int AFile, bool AAllowReuse) const {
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

void TScheduler::MapStreams() {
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
                 m.StreamIndex, MediaKindName(from), ost.FileIndex, ost.Index,
                 MediaKindName(ost.Kind));
    } else {
      src = PickInputStream(ost.Kind, FJoinMode ? 0 : -1, false);
      if (src < 0 && !FJoinMode)
        src = PickInputStream(ost.Kind, -1, true);
      if (src < 0)
        RaiseFmt("Could not find input stream matching output stream #%d.%d (%s)", ost.FileIndex,
                 ost.Index, MediaKindName(ost.Kind));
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

void TScheduler::PrepareStreamCopy(TOutputStream& AOst, TInputStream& AIst) {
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
    // Copied pictures stay as they are stored: the turn that shows them upright goes along.
    size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(AIst.St, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (matrix) {
      uint8_t* copy = av_stream_new_side_data(AOst.St, AV_PKT_DATA_DISPLAYMATRIX, size);
      if (!copy)
        throw FFmpegException("Out of memory");
      std::memcpy(copy, matrix, size);
    }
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

void TScheduler::OpenTwoPassLog(TStreamEncoder& AEncoder, int AIndex) {
  std::string name = FormatText(
      "%s-%d.log", S.PassLogFilename.empty() ? "ffmpeg2pass" : S.PassLogFilename.c_str(), AIndex);
  if (name.size() > 1023)
    name.resize(1023);
  AEncoder.OpenTwoPassLog(name);
}

void TScheduler::OpenDecoders() {
  FDecoders.resize(FInputStreams.size());
  try {
    for (size_t i = 0; i < FInputStreams.size(); ++i)
      if (FInputStreams[i].DecodingNeeded)
        OpenDecoder(static_cast<int>(i));
  } catch (const FFmpegException& e) {
    // A stream no decoder opens cannot be decoded.
    throw TTaskFailure(TEndCause::InputUnreadable, e.what());
  }
}

void TScheduler::OpenDecoder(int AIst) {
  const TInputStream& ist = FInputStreams[AIst];
  const AVCodecParameters* par = ist.St->codecpar;
  const TInputFile& file = FInputFiles[ist.FileIndex];
  const std::string& forced = par->codec_type >= 0 && par->codec_type < AVMEDIA_TYPE_NB
                                  ? file.DecoderNames[par->codec_type]
                                  : std::string();
  const AVCodec* codec = forced.empty() ? avcodec_find_decoder(par->codec_id)
                                        : avcodec_find_decoder_by_name(forced.c_str());
  if (!codec)
    RaiseFmt("Decoder (codec id %d) not found for input stream #%d.%d (%s)",
             static_cast<int>(par->codec_id), ist.FileIndex, ist.StreamIndex,
             MediaKindName(par->codec_type));
  FDecoders[AIst] =
      std::make_unique<TStreamDecoder>(FControl, S, FHooks, ist.St, ist.FileIndex, ist.StreamIndex);
  FDecoders[AIst]->Open(
      codec,
      [&](AVCodecContext* ACtx) {
        FHolders.ApplyCodecOptions(ACtx, false);
        ApplyCodecThreads(ACtx, codec);
      },
      FormatText("Error while opening decoder for input stream #%d.%d (%s)", ist.FileIndex,
                 ist.StreamIndex, MediaKindName(par->codec_type)));
}

void TScheduler::OpenEncoders() {
  for (size_t o = 0; o < FOutputStreams.size(); ++o) {
    if (FOutputStreams[o]->EncodingNeeded)
      OpenEncoder(static_cast<int>(o));
    FWriter->OpenMuxer(static_cast<int>(o));
  }
}

void TScheduler::OpenEncoder(int AOutput) {
  TOutputStream& ost = *FOutputStreams[AOutput];
  TStreamEncoder& encoder = *FEncoders[AOutput];
  const AVCodecID id = encoder.Settings()->codec_id;
  const AVCodec* codec = ost.EncCodec ? ost.EncCodec : avcodec_find_encoder(id);
  if (!codec)
    RaiseFmt("Encoder (codec id %d) not found for output stream #%d.%d (%s)", static_cast<int>(id),
             ost.FileIndex, ost.Index, MediaKindName(ost.Kind));
  encoder.Open(
      codec,
      [&](AVCodecContext* ACtx) {
        if (ost.Kind == AVMEDIA_TYPE_SUBTITLE)
          TakeSubtitleHeader(ost, ACtx);
        ApplyCodecThreads(ACtx, codec);
      },
      [this](AVCodecContext* ACtx) { FHolders.ApplyCodecOptions(ACtx, true); });
  const AVCodecContext& enc = encoder.Context();
  if (avcodec_parameters_from_context(ost.St->codecpar, &enc) < 0)
    throw FFmpegException("Could not copy encoder parameters");
  ost.St->time_base = enc.time_base;
  if (ost.Kind == AVMEDIA_TYPE_VIDEO) {
    ost.St->avg_frame_rate = enc.framerate;
    ost.St->r_frame_rate = enc.framerate;
  }
  ost.PacketTb = enc.time_base;
  ost.Width = enc.width;
  ost.Height = enc.height;
  ost.Psnr = (enc.flags & AV_CODEC_FLAG_PSNR) != 0;
  FProgress.CountHeaderBytes(enc.extradata_size);
  FConverters[AOutput]->EncoderOpened(enc);
}

void TScheduler::TakeSubtitleHeader(const TOutputStream& AOst, AVCodecContext* AEnc) {
  const TStreamDecoder* decoder = FDecoders[AOst.SourceIndex].get();
  const AVCodecContext* dec = decoder ? decoder->Context() : nullptr;
  AEnc->time_base = kMicros;
  if (!dec || !dec->subtitle_header || AEnc->subtitle_header)
    return;
  AEnc->subtitle_header = static_cast<uint8_t*>(av_mallocz(dec->subtitle_header_size + 1));
  if (!AEnc->subtitle_header)
    throw FFmpegException("Out of memory");
  std::memcpy(AEnc->subtitle_header, dec->subtitle_header, dec->subtitle_header_size);
  AEnc->subtitle_header_size = dec->subtitle_header_size;
}

void TScheduler::CopyChaptersAndMetadata() {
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

void TScheduler::LogStreamMapping() {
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
                         MediaKindName(sync.St->codecpar->codec_type));
    }
    log.Log(FRun.LogSender(), llVerbose, line);
  }
}
