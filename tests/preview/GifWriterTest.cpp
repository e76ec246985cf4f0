// The snapshot GIF writer: one picture that reads back at its size and about its colours, and a
// file that cannot be written leaves nothing behind.
#include <gtest/gtest.h>

#include <filesystem>

#include "MediaFixtures.h"
#include "core/AVHandles.h"
#include "preview/GifWriter.h"

namespace {

// The first picture of a file decoded to RGB24; empty when it cannot be read.
TRGBBitmap DecodeFirst(const std::string& APath) {
  // Returns an empty bitmap on any failure, so the size checks in the test catch both an
  // unreadable file and a wrong decode.
  TRGBBitmap out;
  AVFormatContext* raw = nullptr;
  // On failure avformat_open_input frees the context and leaves raw null, so the owning handle is
  // created only after success.
  if (avformat_open_input(&raw, APath.c_str(), nullptr, nullptr) < 0)
    return out;
  TInputFormatHandle input(raw);
  // A written snapshot must hold exactly one stream, and it must be GIF.
  if (avformat_find_stream_info(input.get(), nullptr) < 0 || input->nb_streams != 1)
    return out;
  const AVCodecParameters* par = input->streams[0]->codecpar;
  if (par->codec_id != AV_CODEC_ID_GIF)
    return out;
  const AVCodec* codec = avcodec_find_decoder(par->codec_id);
  TCodecContextHandle dec(avcodec_alloc_context3(codec));
  TPacketHandle pkt(av_packet_alloc());
  TFrameHandle frame(av_frame_alloc());
  if (avcodec_parameters_to_context(dec.get(), par) < 0 ||
      avcodec_open2(dec.get(), codec, nullptr) < 0)
    return out;
  // Packets go to the decoder one at a time. The loop stops at the first decoded frame, so it
  // reads only as far as the first picture.
  while (av_read_frame(input.get(), pkt.get()) >= 0) {
    avcodec_send_packet(dec.get(), pkt.get());
    av_packet_unref(pkt.get());
    if (avcodec_receive_frame(dec.get(), frame.get()) >= 0)
      break;
  }
  // If the file ends before any frame decodes, the frame keeps a width of 0 and the result stays
  // empty.
  if (frame->width <= 0)
    return out;
  out.Resize(frame->width, frame->height);
  // Source and destination sizes are the same, so only the pixel format changes (a GIF decodes to
  // palette pixels). Point sampling keeps each colour unblended.
  TSwsHandle sws(sws_getContext(
      frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), frame->width,
      frame->height, AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr));
  // The bitmap's own stride is the destination line size, so any row padding in the bitmap is
  // kept.
  uint8_t* dst[1] = {out.Bytes.data()};
  const int dstStride[1] = {out.Stride};
  sws_scale(sws.get(), frame->data, frame->linesize, 0, frame->height, dst, dstStride);
  return out;
}

}  // namespace

TEST(GifWriter, OnePictureReadsBackAtItsSizeAndColours) {
  fixtures::TFixtureDir dir;
  TRGBBitmap bitmap;
  bitmap.Resize(90, 60);
  // Left half red, right half blue.
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 90; ++x)
      bitmap.Row(y)[x * 3 + (x < 45 ? 0 : 2)] = 255;
  }
  // A non-ASCII name with a space checks that the writer passes the path through unchanged.
  const std::string path = dir.File("快照 1.gif");
  std::string error;
  ASSERT_TRUE(WriteGifImage(bitmap, path, error)) << error;
  const TRGBBitmap back = DecodeFirst(path);
  ASSERT_EQ(back.Width, 90);
  ASSERT_EQ(back.Height, 60);
  // Columns 10 and 80 on the middle row are far from the colour edge at 45. The 200/60 bounds
  // allow for palette rounding.
  const uint8_t* left = back.Row(30) + 10 * 3;
  const uint8_t* right = back.Row(30) + 80 * 3;
  EXPECT_GT(left[0], 200);
  EXPECT_LT(left[2], 60);
  EXPECT_GT(right[2], 200);
  EXPECT_LT(right[0], 60);
}

TEST(GifWriter, FailuresSayWhyAndLeaveNoFile) {
  fixtures::TFixtureDir dir;
  TRGBBitmap bitmap;
  std::string error;
  // A bitmap that was never resized has no size, so the writer must refuse it and create nothing.
  EXPECT_FALSE(WriteGifImage(bitmap, dir.File("empty.gif"), error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(std::filesystem::exists(dir.File("empty.gif")));
  bitmap.Resize(16, 16);
  error.clear();
  // The parent folders do not exist, so opening the output fails.
  EXPECT_FALSE(WriteGifImage(bitmap, dir.File("no/such/folder/x.gif"), error));
  EXPECT_FALSE(error.empty());
}
