// Converts decoded pictures to 24-bit RGB bitmaps and back, keeping its scaler context
// between pictures. Used by the engine's custom hook and previews and by the player's capture
// and hook.
#pragma once

#include "core/AVHandles.h"
#include "core/RGBBitmap.h"

extern "C" {
#include <libavutil/frame.h>
}

class TRGBConverter {
 public:
  TRGBConverter() = default;
  TRGBConverter(const TRGBConverter&) = delete;
  TRGBConverter& operator=(const TRGBConverter&) = delete;

  // Converts AFrame (any size and pixel format the scaler knows) into ABitmap, resized to
  // AWidth x AHeight (the picture's own size when 0). False when no scaler can be made.
  bool ToRGB(const AVFrame* AFrame, TRGBBitmap& ABitmap, int AWidth = 0, int AHeight = 0);
  // Converts ABitmap back into AFrame's planes, scaled to AFrame's size and pixel format;
  // AFrame must be writable. False when no scaler can be made.
  bool FromRGB(const TRGBBitmap& ABitmap, AVFrame* AFrame);

 private:
  TSwsHandle FSws;
};
