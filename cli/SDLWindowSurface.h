// velnor-play's video surface: an SDL window that the main thread paints with the latest
// picture the player presented.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <mutex>
#include <vector>

#include "preview/VideoSurface.h"

class TSDLWindowSurface : public TVideoSurface {
 public:
  // Main thread, after SDL_Init(SDL_INIT_VIDEO). False with SDL's reason in SDL_GetError().
  bool Create(const char* ATitle);
  ~TSDLWindowSurface() override { Destroy(); }
  // Main thread, before SDL_Quit: frees the window and its renderer.
  void Destroy();

  // Play thread.
  bool SetVideoMode(int AWidth, int AHeight, bool AFullScreen) override;
  void GetClientSize(int& AWidth, int& AHeight) const override;
  void FillBlack() override;
  void PresentPicture(const TSurfacePicture& APicture, const TSurfaceRect& ARect) override;
  void PresentBitmap(const TRGBBitmap& ABitmap, const TSurfaceRect& ARect) override;

  // Main thread: applies a size the player asked for and paints what was presented since the
  // last call. The SDL event type that tells the main thread to call it.
  void Paint();
  uint32_t PaintEvent() const { return FPaintEvent; }
  // Main thread: the window was resized by the user.
  void Resized(int AWidth, int AHeight);
  uint32_t WindowID() const;

 private:
  enum class TKind { None, Black, Picture, Bitmap };
  void RequestPaint();

  SDL_Window* FWindow = nullptr;
  SDL_Renderer* FRenderer = nullptr;
  SDL_Texture* FTexture = nullptr;
  int FTextureWidth = 0;
  int FTextureHeight = 0;
  uint32_t FTextureFormat = 0;
  uint32_t FPaintEvent = 0;
  // The picture being painted: taken over from the presented one under the lock, drawn without
  // it, so that the play thread never waits for the drawing.
  TKind FPaintKind = TKind::None;
  std::vector<uint8_t> FPaintPlanes[3];
  int FPaintStrides[3] = {0, 0, 0};
  int FPaintWidth = 0;
  int FPaintHeight = 0;
  TSurfaceRect FPaintRect;

  mutable std::mutex FLock;  // guards everything below
  int FWidth = 0;            // the surface size
  int FHeight = 0;
  int FWantedWidth = 0;  // a size the player asked for, not yet applied
  int FWantedHeight = 0;
  bool FFullScreen = false;
  bool FPending = false;
  TKind FKind = TKind::None;
  std::vector<uint8_t> FPlanes[3];
  int FStrides[3] = {0, 0, 0};
  int FPictureWidth = 0;
  int FPictureHeight = 0;
  TSurfaceRect FRect;
};
