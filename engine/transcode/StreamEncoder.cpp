// The encoding stage of one output stream.
#include "engine/transcode/StreamEncoder.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "core/CodecLock.h"
#include "core/FFLogger.h"
#include "core/FFmpegException.h"
#include "core/TextFormat.h"
#include "engine/transcode/EncoderTrial.h"
#include "engine/transcode/TaskFailure.h"

#if defined(__SANITIZE_ADDRESS__)
// libx265 3.5 allocates one block of about 1 KiB in x265_encoder_open that its encoder_close
// never frees, once per encoder opened, whatever the engine does. The sanitizer build's leak
// check is told to pass over what that library allocates itself (this hook is the sanitizer's
// documented way; its names are not in the library's symbols, so the library is named): an
// encoder context the engine failed to free would still be reported through libavcodec.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libx265.so\n";
}
#endif

TStreamEncoder::TStreamEncoder(TStageControl& AControl, const TTaskSettings& ASettings,
                               TOutputStream& AOst)
    : FControl(AControl),
      FSettings(ASettings),
      FKind(AOst.Kind),
      FFileIndex(AOst.FileIndex),
      FIndex(AOst.Index),
      FEnc(std::move(AOst.Enc)),
      FPacket(av_packet_alloc()) {
  if (!FPacket)
    throw FFmpegException("Cannot allocate packet buffers");
}

void TStreamEncoder::Open(const AVCodec* ACodec,
                          const std::function<void(AVCodecContext* ACtx)>& AConfigure,
                          const std::function<void(AVCodecContext* ACtx)>& AApplyOptions) {
  AVCodecContext* enc = FEnc.get();
  AConfigure(enc);
  const TEncoderTrial trial(*enc);
  int err = 0;
  {
    std::lock_guard<std::mutex> lock(CodecLock());
    err = avcodec_open2(enc, ACodec, nullptr);
  }
  if (err < 0)
    throw TTaskFailure(
        trial.RefusedSetting(ACodec, AApplyOptions),
        FormatText("Error while opening encoder for output stream #%d.%d (%s) - maybe incorrect "
                   "parameters such as bit_rate, rate, width or height. Please check error log "
                   "message to find out more detail information.",
                   FFileIndex, FIndex, MediaKindName(FKind)));
  FOpened = true;
}

void TStreamEncoder::Close() {
  if (FOpened) {
    std::lock_guard<std::mutex> lock(CodecLock());
    FEnc.reset();
  }
  FEnc.reset();
  FOpened = false;
}

void TStreamEncoder::Bind(TStageInput& AInput, TStageOutput& AOutput) {
  FInput = &AInput;
  FOutput = &AOutput;
}

void TStreamEncoder::Run() {
  TStageItem item;
  while (FInput->Pop(item)) {
    switch (item.Kind) {
      case TStageItem::TKind::Frame:
        Encode(item.Frame.get());
        break;
      case TStageItem::TKind::Subtitle:
        EncodeSubtitle(**item.Subtitle, item.Time);
        break;
      case TStageItem::TKind::Position:
        FOutput->Push(std::move(item));
        break;
      default:
        break;
    }
    item = TStageItem();
  }
  if (!FControl.Failed() && !FControl.RunEnded()) {
    if (FKind == AVMEDIA_TYPE_SUBTITLE)
      HandPendingClear(AV_NOPTS_VALUE);
    else
      Encode(nullptr);
  }
  FOutput->Close(FInput->EndsRun());
}

void TStreamEncoder::Encode(const AVFrame* AFrame) {
  const bool video = FKind == AVMEDIA_TYPE_VIDEO;
  const char* failure = video ? "Video encoding failed" : "Audio encoding failed";
  AVCodecContext* enc = FEnc.get();
  int ret = avcodec_send_frame(enc, AFrame);
  if (ret < 0 && ret != AVERROR_EOF)
    throw FFmpegException(failure);
  for (;;) {
    ret = avcodec_receive_packet(enc, FPacket.get());
    if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
      return;
    if (ret < 0)
      throw FFmpegException(failure);
    if (video)
      TakeCodedPicture(FPacket.get());
    Hand(FPacket.get());
  }
}

void TStreamEncoder::TakeCodedPicture(AVPacket* APacket) {
  const AVCodecContext* enc = FEnc.get();
  FTwoPass.Write(enc->stats_out);
  // Encoders leave a picture's duration at 0; without it the stream's position, and so the
  // converted time, would end one frame short of the pictures written.
  if (APacket->duration <= 0)
    APacket->duration =
        enc->framerate.num > 0 && enc->framerate.den > 0
            ? std::max<int64_t>(1, av_rescale_q(1, av_inv_q(enc->framerate), enc->time_base))
            : 1;
}

void TStreamEncoder::EncodeSubtitle(const AVSubtitle& ASub, int64_t AStart) {
  if (FSubtitlesLeftOut)
    return;
  if (FSubtitleBuf.empty())
    FSubtitleBuf.resize(1 << 20);
  AVCodecContext* enc = FEnc.get();
  const int count = enc->codec_id == AV_CODEC_ID_DVB_SUBTITLE ? 2 : 1;
  AVSubtitle sub = ASub;
  sub.pts = AStart;
  sub.end_display_time = ASub.end_display_time - ASub.start_display_time;
  sub.start_display_time = 0;
  const int64_t shown = static_cast<int64_t>(sub.end_display_time) * 1000;
  for (int i = 0; i < count; ++i) {
    if (i == 1)
      sub.num_rects = 0;  // the clearing packet of DVB subtitles
    const int size = avcodec_encode_subtitle(enc, FSubtitleBuf.data(),
                                             static_cast<int>(FSubtitleBuf.size()), &sub);
    if (size < 0) {
      // Subtitles the encoder cannot take cost the output its subtitles, not the conversion.
      if (FSettings.ExitOnError)
        throw FFmpegException("Subtitle encoding failed");
      FSubtitlesLeftOut = true;
      TFFLogger::Instance().LogFmt(FControl.Run().LogSender(), llWarning,
                                   "Subtitle encoding failed for output stream #%d.%d; its "
                                   "subtitles are left out from here on",
                                   FFileIndex, FIndex);
      return;
    }
    if (av_new_packet(FPacket.get(), size) < 0)
      throw FFmpegException("Out of memory");
    std::memcpy(FPacket->data, FSubtitleBuf.data(), size);
    FPacket->pts = AStart + (i == 1 ? shown : 0);
    FPacket->dts = FPacket->pts;
    FPacket->duration = i == 0 ? shown : 0;
    if (i == 1) {
      // The clearing packet of a DVB subtitle waits for the next subtitle.
      FPendingClear.reset(av_packet_alloc());
      if (!FPendingClear)
        throw FFmpegException("Out of memory");
      av_packet_move_ref(FPendingClear.get(), FPacket.get());
      continue;
    }
    HandPendingClear(FPacket->pts);
    Hand(FPacket.get());
  }
}

void TStreamEncoder::HandPendingClear(int64_t ANext) {
  TPacketHandle clear = std::move(FPendingClear);
  if (clear && (ANext == AV_NOPTS_VALUE || clear->pts < ANext))
    Hand(clear.get());
}

void TStreamEncoder::Hand(AVPacket* APacket) {
  TStageItem item;
  item.Packet.reset(av_packet_alloc());
  if (!item.Packet)
    throw FFmpegException("Out of memory");
  av_packet_move_ref(item.Packet.get(), APacket);
  FOutput->Push(std::move(item));
}
