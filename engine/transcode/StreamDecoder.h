// The decoder of one input stream: its codec context and the frame it decodes into. Sends a
// packet and hands each picture or sound block it returns to the caller; subtitles decode a
// whole packet.
#pragma once

#include <functional>
#include <string>

#include "core/AVHandles.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

class TStreamDecoder {
 public:
  // Makes a decoder of ACodec for the stream parameters APar in time base ATimeBase;
  // AConfigure sets options on it, then it opens under the codec lock. Throws FFmpegException:
  // "Cannot allocate decoder context", or AOpenFailure when the codec does not open.
  void Open(const AVCodec* ACodec, const AVCodecParameters* APar, AVRational ATimeBase,
            const std::function<void(AVCodecContext* ACtx)>& AConfigure,
            const std::string& AOpenFailure);
  bool IsOpen() const { return FCtx != nullptr; }
  const AVCodecContext* Context() const { return FCtx.get(); }

  // Sends APkt (null: end of stream) and calls AOnFrame with each frame the decoder returns;
  // the frame is emptied after the call. False when the decoder refuses the packet or fails.
  bool Decode(const AVPacket* APkt, const std::function<void(AVFrame* AFrame)>& AOnFrame);
  // Decodes the subtitle of APkt into ASub. False on a decoding error; AGot tells whether a
  // subtitle came out.
  bool DecodeSubtitle(const AVPacket* APkt, TSubtitle& ASub, bool& AGot);
  // Forgets what the decoder holds, so that it starts afresh (an input read again).
  void Restart();
  // Closes the decoder (under the codec lock).
  void Close();

 private:
  TCodecContextHandle FCtx;
  TFrameHandle FFrame;
};
