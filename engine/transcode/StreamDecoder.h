// Decoding of one input stream at a time: sends a packet to the stream's decoder and hands
// each picture or sound block it returns to the caller; subtitles decode a whole packet.
#pragma once

#include <cstdint>
#include <functional>

#include "core/AVHandles.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

class TStreamDecoder {
 public:
  // Allocates the frame the decoders fill; false when out of memory.
  [[nodiscard]] bool Open();
  // Sends APkt (null: end of stream) to ADec and calls AOnFrame with each frame it returns;
  // the frame is emptied after the call. False when the decoder refuses the packet or fails.
  bool Decode(AVCodecContext* ADec, const AVPacket* APkt,
              const std::function<void(AVFrame* AFrame)>& AOnFrame);
  // Decodes the subtitle of APkt into ASub. Returns false on a decoding error; AGot tells
  // whether a subtitle came out.
  bool DecodeSubtitle(AVCodecContext* ADec, const AVPacket* APkt, TSubtitle& ASub, bool& AGot);
  // Frees the frame (end of the task).
  void Free() { FFrame.reset(); }

 private:
  TFrameHandle FFrame;
};
