// velnor-play's video surface: an SDL window that the main thread paints with the latest
// picture the player presented.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "preview/VideoSurface.h"

// Owns an SDL object and destroys it with AFree.
template <typename T, void (*AFree)(T*)>
struct TSDLDestroy {
  void operator()(T* AObject) const { AFree(AObject); }
};
using TSDLWindowHandle = std::unique_ptr<SDL_Window, TSDLDestroy<SDL_Window, SDL_DestroyWindow>>;
using TSDLRendererHandle =
    std::unique_ptr<SDL_Renderer, TSDLDestroy<SDL_Renderer, SDL_DestroyRenderer>>;
using TSDLTextureHandle =
    std::unique_ptr<SDL_Texture, TSDLDestroy<SDL_Texture, SDL_DestroyTexture>>;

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

  TSDLWindowHandle FWindow;
  TSDLRendererHandle FRenderer;
  TSDLTextureHandle FTexture;
  int FTextureWidth = 0;
  int FTextureHeight = 0;
  uint32_t FTextureFormat = 0;
  uint32_t FPaintEvent = 0;
  // A picture copied out of the player: YUV 4:2:0 planes, or RGB in the first plane.
  struct TPictureCopy {
    TKind Kind = TKind::None;
    std::vector<uint8_t> Planes[3];
    int Strides[3] = {0, 0, 0};
    int Width = 0;
    int Height = 0;
    TSurfaceRect Rect;
  };
  // The picture being painted: swapped with the presented one under the lock, drawn without
  // it, so that the play thread never waits for the drawing.
  TPictureCopy FPaint;

  mutable std::mutex FLock;  // guards everything below
  int FWidth = 0;            // the surface size
  int FHeight = 0;
  int FWantedWidth = 0;  // a size the player asked for, not yet applied
  int FWantedHeight = 0;
  bool FFullScreen = false;
  bool FPending = false;
  TPictureCopy FPresented;
};
