// A video surface that keeps the latest picture in memory for a front end to paint on its own
// thread: the main window's preview widget draws from it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "core/AVHandles.h"
#include "preview/VideoSurface.h"

// The player draws into it on its play thread; the owner reads it on any other thread. Each
// picture is converted (swscale) to 32-bit pixels at the size of its rectangle outside the lock
// and swapped into the latest-picture slot under the lock, so a reader never waits for a
// conversion. AOnChanged runs after every change, on the thread that made it, without the lock
// held; a front end schedules a repaint there and must not call the player.
class TCanvasSurface : public TVideoSurface {
 public:
  // One picture in the slot: native-endian 32-bit words 0xffRRGGBB (a Qt RGB32 image), Stride
  // bytes per row, shown at Rect of a surface of SurfaceWidth x SurfaceHeight.
  struct TView {
    const uint8_t* Pixels = nullptr;  // null when the surface is all black
    int Width = 0;
    int Height = 0;
    int Stride = 0;
    TSurfaceRect Rect;
    int SurfaceWidth = 0;
    int SurfaceHeight = 0;
  };

  explicit TCanvasSurface(std::function<void()> AOnChanged = {});
  ~TCanvasSurface() override;
  TCanvasSurface(const TCanvasSurface&) = delete;
  TCanvasSurface& operator=(const TCanvasSurface&) = delete;

  // TVideoSurface, from the player's play thread. Full screen is not offered: the surface keeps
  // the size it is given.
  bool SetVideoMode(int AWidth, int AHeight, bool AFullScreen) override;
  void GetClientSize(int& AWidth, int& AHeight) const override;
  void FillBlack() override;
  void PresentPicture(const TSurfacePicture& APicture, const TSurfaceRect& ARect) override;
  void PresentBitmap(const TRGBBitmap& ABitmap, const TSurfaceRect& ARect) override;

  // The owner's side, any thread. Resize gives the surface a new size and empties it (the
  // player is told separately and redraws); Clear empties it.
  void Resize(int AWidth, int AHeight);
  void Clear();
  // Runs AReader with the slot under the lock; the view is valid only inside the call.
  void Read(const std::function<void(const TView& AView)>& AReader) const;
  // Pictures presented since creation.
  uint64_t PictureCount() const;

 private:
  struct TBuffer;

  // Scales a picture of the given planes and pixel format into the back buffer at ARect's size
  // and swaps it in. Play thread only (the back buffer and the scaler are its own).
  void Present(const uint8_t* const APlanes[], const int AStrides[], int AWidth, int AHeight,
               int APixelFormat, const TSurfaceRect& ARect);
  void Changed();

  std::function<void()> FOnChanged;
  mutable std::mutex FLock;
  std::unique_ptr<TBuffer> FFront;  // under FLock
  std::unique_ptr<TBuffer> FBack;   // play thread
  bool FHasPicture = false;         // under FLock
  TSurfaceRect FRect;               // under FLock
  int FWidth = 0;                   // under FLock
  int FHeight = 0;                  // under FLock
  uint64_t FPictures = 0;           // under FLock
  TSwsHandle FSws;                  // play thread
};
