// Owning handles for the media libraries' objects: each is a std::unique_ptr whose deleter is
// the library's own free function, so that every path out of a function frees what it made.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/buffer.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libavutil/tx.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace avhandle {

// Deleter for the free functions that take the address of the pointer (and null it).
template <typename T, void (*Free)(T**)>
struct TFreeAddress {
  void operator()(T* APointer) const { Free(&APointer); }
};

// Deleter for the free functions that take the pointer itself.
template <typename T, void (*Free)(T*)>
struct TFreePointer {
  void operator()(T* APointer) const { Free(APointer); }
};

// Sample planes from av_samples_alloc_array_and_samples: the samples, then the plane array.
struct TSamplePlanesFree {
  void operator()(uint8_t** APlanes) const {
    av_freep(&APlanes[0]);
    av_freep(&APlanes);
  }
};

// An I/O context writing into memory (avio_open_dyn_buf): closed with its buffer.
struct TDynamicBufferClose {
  void operator()(AVIOContext* AContext) const {
    uint8_t* buffer = nullptr;
    avio_close_dyn_buf(AContext, &buffer);
    av_free(buffer);
  }
};

struct TMemoryFree {
  void operator()(void* AMemory) const { av_free(AMemory); }
};

struct TFileClose {
  void operator()(FILE* AFile) const { std::fclose(AFile); }
};

}  // namespace avhandle

// A demuxer context from avformat_open_input.
using TInputFormatHandle =
    std::unique_ptr<AVFormatContext, avhandle::TFreeAddress<AVFormatContext, avformat_close_input>>;
// A muxer context from avformat_alloc_output_context2; its I/O context is closed apart.
using TOutputFormatHandle =
    std::unique_ptr<AVFormatContext,
                    avhandle::TFreePointer<AVFormatContext, avformat_free_context>>;
using TDynamicBufferHandle = std::unique_ptr<AVIOContext, avhandle::TDynamicBufferClose>;
// A codec context. An opened codec is closed under the codec lock by its owner before the
// handle lets it go; the handle itself takes no lock.
using TCodecContextHandle =
    std::unique_ptr<AVCodecContext, avhandle::TFreeAddress<AVCodecContext, avcodec_free_context>>;
using TFrameHandle = std::unique_ptr<AVFrame, avhandle::TFreeAddress<AVFrame, av_frame_free>>;
using TPacketHandle = std::unique_ptr<AVPacket, avhandle::TFreeAddress<AVPacket, av_packet_free>>;
using TSwsHandle = std::unique_ptr<SwsContext, avhandle::TFreePointer<SwsContext, sws_freeContext>>;
using TSwrHandle = std::unique_ptr<SwrContext, avhandle::TFreeAddress<SwrContext, swr_free>>;
using TAudioFifoHandle =
    std::unique_ptr<AVAudioFifo, avhandle::TFreePointer<AVAudioFifo, av_audio_fifo_free>>;
using TBsfHandle = std::unique_ptr<AVBSFContext, avhandle::TFreeAddress<AVBSFContext, av_bsf_free>>;
using TFilterGraphHandle =
    std::unique_ptr<AVFilterGraph, avhandle::TFreeAddress<AVFilterGraph, avfilter_graph_free>>;
// The open ends of a filter chain being parsed (avfilter_graph_parse_ptr).
using TFilterInOutHandle =
    std::unique_ptr<AVFilterInOut, avhandle::TFreeAddress<AVFilterInOut, avfilter_inout_free>>;
// A transform (FFT) context from av_tx_init.
using TTxHandle = std::unique_ptr<AVTXContext, avhandle::TFreeAddress<AVTXContext, av_tx_uninit>>;
using TBufferPoolHandle =
    std::unique_ptr<AVBufferPool, avhandle::TFreeAddress<AVBufferPool, av_buffer_pool_uninit>>;
using TDictionaryHandle =
    std::unique_ptr<AVDictionary, avhandle::TFreeAddress<AVDictionary, av_dict_free>>;
using TSamplePlanesHandle = std::unique_ptr<uint8_t*, avhandle::TSamplePlanesFree>;
// Memory from av_malloc.
template <typename T>
using TAVMemoryHandle = std::unique_ptr<T, avhandle::TMemoryFree>;
using TFileHandle = std::unique_ptr<FILE, avhandle::TFileClose>;

// A channel layout that uninitialises itself (a custom layout owns a channel map).
class TChannelLayout {
 public:
  TChannelLayout() = default;
  ~TChannelLayout() { av_channel_layout_uninit(&FLayout); }
  TChannelLayout(const TChannelLayout&) = delete;
  TChannelLayout& operator=(const TChannelLayout&) = delete;

  AVChannelLayout* get() { return &FLayout; }
  const AVChannelLayout* get() const { return &FLayout; }
  const AVChannelLayout& operator*() const { return FLayout; }
  const AVChannelLayout* operator->() const { return &FLayout; }

 private:
  AVChannelLayout FLayout{};
};

// A subtitle the decoder fills in place; its rectangles are freed with it.
class TSubtitle {
 public:
  TSubtitle() = default;
  ~TSubtitle() { avsubtitle_free(&FSubtitle); }
  TSubtitle(const TSubtitle&) = delete;
  TSubtitle& operator=(const TSubtitle&) = delete;

  // Frees what the decoder put in and leaves the subtitle empty, to be filled again.
  void Clear() { avsubtitle_free(&FSubtitle); }
  AVSubtitle* get() { return &FSubtitle; }
  AVSubtitle& operator*() { return FSubtitle; }
  AVSubtitle* operator->() { return &FSubtitle; }

 private:
  AVSubtitle FSubtitle{};
};

// Lends a handle's pointer to a library call that may replace or free it through its address
// (avformat_open_input, avformat_write_header with options), and takes back what the call
// leaves there:  TDictionaryHandle opts; Call(TOutPointer(opts));
// The handle holds the result only once the whole expression has ended: test the handle in
// the next statement, never in the same condition as the call.
template <typename THandle>
class TOutPointer {
 public:
  using TPointer = typename THandle::pointer;
  explicit TOutPointer(THandle& AHandle) : FHandle(AHandle), FPointer(AHandle.release()) {}
  ~TOutPointer() { FHandle.reset(FPointer); }
  TOutPointer(const TOutPointer&) = delete;
  TOutPointer& operator=(const TOutPointer&) = delete;
  operator TPointer*() { return &FPointer; }

 private:
  THandle& FHandle;
  TPointer FPointer;
};
