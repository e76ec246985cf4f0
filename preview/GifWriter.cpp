// The snapshot GIF writer: scaler to RGB8, the "gif" encoder and the "gif" container.
#include "preview/GifWriter.h"

#include <cstdio>
#include <filesystem>
#include <mutex>

#include "core/AVHandles.h"
#include "core/CodecLock.h"
#include "core/MediaError.h"
#include "core/UnicodeNames.h"

namespace {

// An opened encoder, closed under the codec lock.
struct TEncoder {
  TCodecContextHandle Ctx;
  // Runs on every return from Encode, so a context that was opened is also closed under
  // CodecLock(), the same lock that guards avcodec_open2 below.
  ~TEncoder() {
    std::lock_guard<std::mutex> lock(CodecLock());
    Ctx.reset();
  }
};

// The steps after the file exists; false with AError set.
bool Encode(const TRGBBitmap& ABitmap, AVFormatContext* AOutput, std::string& AError) {
  const AVCodec* codec = avcodec_find_encoder_by_name("gif");
  if (!codec) {
    AError = "the gif encoder is missing";
    return false;
  }
  // The context goes straight into TEncoder so every return below frees it; a null from the
  // allocator is caught by the check together with the frame and packet.
  TEncoder owner{TCodecContextHandle(avcodec_alloc_context3(codec))};
  AVCodecContext* encoder = owner.Ctx.get();
  TFrameHandle frame(av_frame_alloc());
  TPacketHandle packet(av_packet_alloc());
  if (!encoder || !frame || !packet) {
    AError = "out of memory";
    return false;
  }
  encoder->width = ABitmap.Width;
  encoder->height = ABitmap.Height;
  // The encoder is given RGB8 and the scaler below converts the picture to it; the 1/25 time base
  // with pts 0 places the single frame at time zero.
  encoder->pix_fmt = AV_PIX_FMT_RGB8;
  encoder->time_base = AVRational{1, 25};
  int err = 0;
  {
    std::lock_guard<std::mutex> lock(CodecLock());
    err = avcodec_open2(encoder, codec, nullptr);
  }
  if (err < 0) {
    AError = "gif encoder: " + MediaErrorReason(err);
    return false;
  }
  AVStream* stream = avformat_new_stream(AOutput, nullptr);
  if (!stream || avcodec_parameters_from_context(stream->codecpar, encoder) < 0) {
    AError = "cannot make the picture stream";
    return false;
  }
  // The packets are still rescaled below, because the muxer may change the stream's time base when
  // it writes the header.
  stream->time_base = encoder->time_base;
  // A still picture: no loop block.
  TDictionaryHandle options;
  err = av_dict_set(TOutPointer(options), "loop", "-1", 0);
  // A failed av_dict_set skips the header and goes to the same error branch.
  if (err >= 0)
    err = avformat_write_header(AOutput, TOutPointer(options));
  if (err < 0) {
    AError = "gif header: " + MediaErrorReason(err);
    return false;
  }

  frame->format = AV_PIX_FMT_RGB8;
  frame->width = ABitmap.Width;
  frame->height = ABitmap.Height;
  frame->pts = 0;
  // Allocates the frame's planes for the format and size set above; alignment 0 lets the library
  // choose.
  if (av_frame_get_buffer(frame.get(), 0) < 0) {
    AError = "out of memory";
    return false;
  }
  // Equal source and destination sizes with SWS_POINT: no scaling, only the conversion from 24-bit
  // RGB to RGB8.
  TSwsHandle scaler(sws_getContext(ABitmap.Width, ABitmap.Height, AV_PIX_FMT_RGB24, ABitmap.Width,
                                   ABitmap.Height, AV_PIX_FMT_RGB8, SWS_POINT, nullptr, nullptr,
                                   nullptr));
  const uint8_t* src[1] = {ABitmap.Bytes.data()};
  const int srcStride[1] = {ABitmap.Stride};
  // sws_scale returns the number of rows it wrote, so zero or less means no picture.
  if (!scaler || sws_scale(scaler.get(), src, srcStride, 0, ABitmap.Height, frame->data,
                           frame->linesize) <= 0) {
    AError = "cannot convert the picture to 8 bits";
    return false;
  }

  // One frame in, then drain.
  for (AVFrame* input : {frame.get(), static_cast<AVFrame*>(nullptr)}) {
    err = avcodec_send_frame(encoder, input);
    if (err < 0) {
      AError = "gif encoder: " + MediaErrorReason(err);
      return false;
    }
    for (;;) {
      err = avcodec_receive_packet(encoder, packet.get());
      // EAGAIN means the encoder wants more input (go to the next pass); EOF means it is fully
      // drained after the flush.
      if (err == AVERROR(EAGAIN) || err == AVERROR_EOF)
        break;
      if (err < 0) {
        AError = "gif encoder: " + MediaErrorReason(err);
        return false;
      }
      av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
      packet->stream_index = stream->index;
      err = av_interleaved_write_frame(AOutput, packet.get());
      if (err < 0) {
        AError = "gif write: " + MediaErrorReason(err);
        return false;
      }
    }
  }
  err = av_write_trailer(AOutput);
  if (err < 0) {
    AError = "gif trailer: " + MediaErrorReason(err);
    return false;
  }
  return true;
}

}  // namespace

bool WriteGifImage(const TRGBBitmap& ABitmap, const std::string& APath, std::string& AError) {
  // The bytes must cover Stride x Height: at stride 32 and height 4 that is 128 bytes, so a
  // 120-byte buffer is refused before any file is made.
  if (ABitmap.Width <= 0 || ABitmap.Height <= 0 ||
      ABitmap.Bytes.size() < static_cast<size_t>(ABitmap.Stride) * ABitmap.Height) {
    AError = "no picture";
    return false;
  }
  const std::string libName = ToLibraryName(APath);
  AVFormatContext* raw = nullptr;
  if (avformat_alloc_output_context2(&raw, nullptr, "gif", libName.c_str()) < 0 || !raw) {
    AError = "the gif container is missing";
    return false;
  }
  TOutputFormatHandle output(raw);
  // avio_open creates the file; after this, a failure leaves a file behind, which the end of this
  // function removes.
  const int err = avio_open(&output->pb, libName.c_str(), AVIO_FLAG_WRITE);
  if (err < 0) {
    AError = MediaErrorText(APath, err);
    return false;
  }
  bool written = Encode(ABitmap, output.get(), AError);
  // Closing writes what is still buffered: a full disk may show only here.
  const int closed = avio_closep(&output->pb);
  // Encode's own message is kept; a close error replaces the message only when encoding itself
  // succeeded.
  if (written && closed < 0) {
    AError = MediaErrorText(APath, closed);
    written = false;
  }
  output.reset();
  // Only a file of our own goes; a device or pipe named as the output stays.
  std::error_code ec;
  if (!written && std::filesystem::is_regular_file(APath, ec))
    std::remove(APath.c_str());
  return written;
}
