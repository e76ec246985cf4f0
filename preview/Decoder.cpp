// A stream's decoder and its packet queue: opening under the codec lock, send/receive with the
// flush and end markers, subtitles, closing.
#include "preview/Decoder.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "core/CodecLock.h"

namespace {

// The library's error-recognition flags for the player's level (0 none ... 3 aggressive).
int ErrorRecognitionFlags(int ALevel) {
  // Levels below 0 count as 0, and any level above 3 gets the same flags as level 3.
  if (ALevel <= 0)
    return 0;
  if (ALevel == 1)
    return AV_EF_CAREFUL;
  if (ALevel == 2)
    return AV_EF_CAREFUL | AV_EF_COMPLIANT;
  return AV_EF_CAREFUL | AV_EF_COMPLIANT | AV_EF_AGGRESSIVE;
}

// The queue marks the end of a stream with a packet that has no data and no size. TakePacket
// checks for it before it reads a packet's time.
bool IsEndMarker(const AVPacket* APkt) {
  return APkt->data == nullptr && APkt->size == 0;
}

}  // namespace

TDecoder::~TDecoder() {
  // Close returns at once when no decoder was opened, so destroying a TDecoder that was never
  // opened does nothing more.
  Close();
}

bool TDecoder::Open(AVFormatContext* AContext, int AStreamIndex, const TPlayerSettings& ASettings,
                    double AFrom) {
  AVStream* st = AContext->streams[AStreamIndex];
  const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
  TCodecContextHandle ctx(codec ? avcodec_alloc_context3(codec) : nullptr);
  // A missing decoder, a failed allocation or parameters the context refuses all return false
  // here, before any member changes.
  if (!ctx || avcodec_parameters_to_context(ctx.get(), st->codecpar) < 0)
    return false;
  ctx->pkt_timebase = st->time_base;
  ctx->debug = ASettings.Debug;
  ctx->workaround_bugs = ASettings.WorkaroundBugs;
  if (ASettings.Lowres > 0)
    ctx->lowres = std::min(ASettings.Lowres, static_cast<int32_t>(codec->max_lowres));
  ctx->idct_algo = ASettings.IdctAlgo;
  if (ASettings.Fast)
    ctx->flags2 |= AV_CODEC_FLAG2_FAST;
  ctx->skip_frame = static_cast<AVDiscard>(ASettings.SkipFrame);
  ctx->skip_idct = static_cast<AVDiscard>(ASettings.SkipIdct);
  ctx->skip_loop_filter = static_cast<AVDiscard>(ASettings.SkipLoopFilter);
  ctx->err_recognition = ErrorRecognitionFlags(ASettings.ErrorRecognition);
  ctx->error_concealment = ASettings.ErrorConcealment;
  ctx->thread_count = 1;
  int ret = 0;
  {
    // The open runs under the shared codec lock. The failure path below and Close free the context
    // under the same lock.
    std::lock_guard<std::mutex> lock(CodecLock());
    ret = avcodec_open2(ctx.get(), codec, nullptr);
  }
  if (ret < 0)
    return false;
  FPacket.reset(av_packet_alloc());
  if (!FPacket) {
    std::lock_guard<std::mutex> lock(CodecLock());
    ctx.reset();
    return false;
  }
  FContext = std::move(ctx);
  FStream = st;
  FStreamIndex = AStreamIndex;
  // The decoding state is reset before the queue is re-initialised. The flush marker at the
  // queue's head makes the first TakePacket flush the decoder, adopt the serial and take AFrom as
  // From().
  FPending = false;
  FDraining = false;
  FEnded = false;
  FSerial = -1;
  FQueue.Init();
  FQueue.PutFlush(AFrom);
  return true;
}

void TDecoder::Start(std::function<void()> ABody) {
  FThread = std::thread(std::move(ABody));
}

void TDecoder::Close(const std::function<void()>& AWake) {
  if (!FContext)
    return;
  // Abort comes before the join, so a decoding thread blocked in the queue's Get gets grAborted
  // (drAborted) and can end.
  FQueue.Abort();
  if (AWake)
    AWake();
  if (FThread.joinable())
    FThread.join();
  FQueue.Flush();
  FPacket.reset();
  {
    std::lock_guard<std::mutex> lock(CodecLock());
    FContext.reset();
  }
  FStream = nullptr;
  FStreamIndex = -1;
}

TDecoder::TResult TDecoder::TakePacket(TTake ATake) {
  if (ATake == tkNone)
    return drEmpty;
  int serial = FSerial;
  double from = std::nan("");
  switch (FQueue.Get(FPacket.get(), ATake == tkWait, &serial, &from)) {
    case TPacketQueue::grAborted:
      return drAborted;
    case TPacketQueue::grNone:
      return drEmpty;
    // A flush marker drops what the decoder holds and starts a new serial. It clears FDraining and
    // FEnded, so an end from the old serial no longer counts.
    case TPacketQueue::grFlush:
      avcodec_flush_buffers(FContext.get());
      FSerial = serial;
      FFrom = from;
      FDraining = false;
      FEnded = false;
      return drFlushed;
    case TPacketQueue::grPacket:
      break;
  }
  FSerial = serial;
  // A second end marker while draining sends nothing more. If the decoder refuses the end, the
  // stream counts as ended at once, and drEnded is given here instead of from Decode.
  if (IsEndMarker(FPacket.get())) {
    // The decoder gives out what it still holds, then says it has ended.
    if (!FDraining && avcodec_send_packet(FContext.get(), nullptr) < 0)
      FEnded = true;
    FDraining = true;
    FPacketTime = std::nan("");
    return FEnded ? drEnded : drPacket;
  }
  const int64_t pts = FPacket->pts;
  // Example: pts 900 with a 1/90000 time base gives 0.01 s. A packet without pts gets NaN, which
  // makes Decode loop on instead of returning drPacket.
  FPacketTime = pts != AV_NOPTS_VALUE ? pts * av_q2d(FStream->time_base) : std::nan("");
  FPending = true;
  return drPacket;
}

TDecoder::TResult TDecoder::Decode(AVFrame* AFrame, TTake ATake) {
  for (;;) {
    if (FPending) {
      // EAGAIN means the decoder's output must be taken first, so the packet stays pending and is
      // sent again on the next pass. Any other result, success or error, consumes the packet.
      const int sent = avcodec_send_packet(FContext.get(), FPacket.get());
      if (sent != AVERROR(EAGAIN)) {
        av_packet_unref(FPacket.get());
        FPending = false;
        if (sent < 0)
          return drRefused;
      }
    }
    // Once drEnded has been given, no more frames are asked for until a flush marker clears
    // FEnded.
    if (!FEnded) {
      const int ret = avcodec_receive_frame(FContext.get(), AFrame);
      if (ret >= 0)
        return drFrame;
      if (ret == AVERROR_EOF) {
        FEnded = true;
        return drEnded;
      }
      if (FPending)
        continue;  // the decoder wanted its output taken before the packet
    }
    // With no frame to give, the next packet is taken. A drPacket whose time is NaN (an end marker
    // or a packet without pts) loops back to sending and receiving.
    const TResult taken = TakePacket(ATake);
    if (taken != drPacket)
      return taken;
    if (!std::isnan(FPacketTime))
      return drPacket;
  }
}

TDecoder::TResult TDecoder::DecodeSubtitle(AVSubtitle* ASubtitle, double& APts) {
  const TResult taken = TakePacket(tkWait);
  if (taken != drPacket)
    return taken;
  // TakePacket sets FPending only for a real packet, so false here means the end marker was taken.
  if (!FPending)
    return drEmpty;  // an end marker: subtitles have nothing to give out
  FPending = false;
  int got = 0;
  const int ret = avcodec_decode_subtitle2(FContext.get(), ASubtitle, &got, FPacket.get());
  // The time is read before the unref below clears the packet. A packet without pts gives 0 here,
  // not NaN as in Decode.
  APts = FPacket->pts != AV_NOPTS_VALUE ? FPacket->pts * av_q2d(FStream->time_base) : 0;
  av_packet_unref(FPacket.get());
  if (ret < 0)
    return drRefused;
  return got ? drFrame : drEmpty;
}
