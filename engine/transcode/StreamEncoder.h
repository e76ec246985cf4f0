// Encoding for the output streams: pictures and sound by send/receive, subtitles a whole
// subtitle at a time (DVB subtitles with their clearing packet). Each coded packet goes to the
// caller, which counts it and hands it to the stream's muxer.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/AVHandles.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

class TStreamEncoder {
 public:
  using TPacketSink = std::function<void(AVPacket* APacket)>;

  // Allocates the packet the encoders fill; false when out of memory.
  [[nodiscard]] bool Open();
  // Sends AFrame (null: end of stream) to AEnc and calls AOnPacket with each packet it
  // returns. Throws FFmpegException(AFailure) when the encoder fails.
  void Encode(AVCodecContext* AEnc, const AVFrame* AFrame, const char* AFailure,
              const TPacketSink& AOnPacket);
  // Encodes ASub, shown from AStart (µs, output time), and calls AOnPacket with its packet
  // (two for DVB subtitles: the picture and the clearing one). False when the encoder refuses
  // the subtitle; throws FFmpegException when memory runs out.
  bool EncodeSubtitle(AVCodecContext* AEnc, const AVSubtitle& ASub, int64_t AStart,
                      const TPacketSink& AOnPacket);
  // Frees the packet and the subtitle buffer (end of the task).
  void Free();

 private:
  TPacketHandle FPacket;
  std::vector<uint8_t> FSubtitleBuf;
};
