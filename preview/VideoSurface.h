// The video surface the player draws into: a window of the front end (an SDL window in
// velnor-play, a widget in the main window, a recorder in tests).
#pragma once

#include <cstdint>

#include "core/RGBBitmap.h"

// A planar YUV 4:2:0 picture (luma, then the two chroma planes at half size in each
// direction). The planes belong to the player and are valid only during the call.
struct TSurfacePicture {
  const uint8_t* Planes[3] = {nullptr, nullptr, nullptr};
  int Strides[3] = {0, 0, 0};
  int Width = 0;
  int Height = 0;
};

// A rectangle on the surface, in pixels from its top left corner.
struct TSurfaceRect {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
};

// Called by the player on its play thread only (GetClientSize also on the main thread). An
// implementation copies what it is given and shows it on its own thread; it never calls back
// into the player from these calls.
class TVideoSurface {
 public:
  virtual ~TVideoSurface() = default;

  // Makes the surface AWidth x AHeight, or the whole screen when AFullScreen. False when the
  // surface cannot be made; the player then reports it and draws nothing.
  virtual bool SetVideoMode(int AWidth, int AHeight, bool AFullScreen) = 0;
  // The size of the surface in pixels; 0 x 0 while it has none.
  virtual void GetClientSize(int& AWidth, int& AHeight) const = 0;
  // Paints the whole surface black.
  virtual void FillBlack() = 0;
  // Shows APicture scaled into ARect; the rest of the surface stays black.
  virtual void PresentPicture(const TSurfacePicture& APicture, const TSurfaceRect& ARect) = 0;
  // Shows an RGB picture (the audio picture) in ARect.
  virtual void PresentBitmap(const TRGBBitmap& ABitmap, const TSurfaceRect& ARect) = 0;
};
