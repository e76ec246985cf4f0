// SDL window surface of velnor-play.
#include "cli/SDLWindowSurface.h"

#include <utility>

extern "C" {
#include <libavutil/imgutils.h>
}

bool TSDLWindowSurface::Create(const char* ATitle) {
  // SDL_RegisterEvents returns (Uint32)-1 when no user event types are left. The type it gives is
  // what RequestPaint pushes and what the main loop matches through PaintEvent.
  FPaintEvent = SDL_RegisterEvents(1);
  if (FPaintEvent == static_cast<uint32_t>(-1))
    return false;
  // The window starts hidden at 640x480. Paint shows it only once SetVideoMode has asked for a
  // size.
  FWindow.reset(SDL_CreateWindow(ATitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480,
                                 SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN));
  if (!FWindow)
    return false;
  FRenderer.reset(SDL_CreateRenderer(FWindow.get(), -1, 0));
  if (!FRenderer)
    return false;
  return true;
}

// Freed in reverse order of creation: the texture belongs to the renderer, and the renderer to the
// window.
void TSDLWindowSurface::Destroy() {
  FTexture.reset();
  FRenderer.reset();
  FWindow.reset();
}

uint32_t TSDLWindowSurface::WindowID() const {
  // 0 before Create or after Destroy.
  return FWindow ? SDL_GetWindowID(FWindow.get()) : 0;
}

// The play thread never draws. It pushes this event, and the main thread answers it by calling
// Paint. A failed push is ignored.
void TSDLWindowSurface::RequestPaint() {
  SDL_Event event{};
  event.type = FPaintEvent;
  SDL_PushEvent(&event);
}

// Sets both the current and the wanted size. The wanted size stays set until Paint applies it. The
// presented picture becomes black, so the next paint clears the resized window.
bool TSDLWindowSurface::SetVideoMode(int AWidth, int AHeight, bool AFullScreen) {
  if (AWidth <= 0 || AHeight <= 0)
    return false;
  {
    std::lock_guard<std::mutex> lock(FLock);
    FWantedWidth = AWidth;
    FWantedHeight = AHeight;
    FWidth = AWidth;
    FHeight = AHeight;
    FFullScreen = AFullScreen;
    FPresented.Kind = TKind::Black;
    FPending = true;
  }
  RequestPaint();
  return true;
}

void TSDLWindowSurface::GetClientSize(int& AWidth, int& AHeight) const {
  std::lock_guard<std::mutex> lock(FLock);
  AWidth = FWidth;
  AHeight = FHeight;
}

void TSDLWindowSurface::Resized(int AWidth, int AHeight) {
  std::lock_guard<std::mutex> lock(FLock);
  FWidth = AWidth;
  FHeight = AHeight;
}

void TSDLWindowSurface::FillBlack() {
  {
    std::lock_guard<std::mutex> lock(FLock);
    FPresented.Kind = TKind::Black;
    FPending = true;
  }
  RequestPaint();
}

void TSDLWindowSurface::PresentPicture(const TSurfacePicture& APicture, const TSurfaceRect& ARect) {
  {
    std::lock_guard<std::mutex> lock(FLock);
    // Plane 0 is full size and the two chroma planes are half size, rounded up: 641x481 gives
    // 321x241 chroma. The copy is tightly packed (stride equals width). The buffers reused here
    // are the ones swapped back from FPaint.
    for (int p = 0; p < 3; ++p) {
      const int rows = p == 0 ? APicture.Height : (APicture.Height + 1) / 2;
      const int bytes = p == 0 ? APicture.Width : (APicture.Width + 1) / 2;
      FPresented.Strides[p] = bytes;
      FPresented.Planes[p].resize(static_cast<size_t>(bytes) * rows);
      av_image_copy_plane(FPresented.Planes[p].data(), bytes, APicture.Planes[p],
                          APicture.Strides[p], bytes, rows);
    }
    FPresented.Width = APicture.Width;
    FPresented.Height = APicture.Height;
    FPresented.Rect = ARect;
    FPresented.Kind = TKind::Picture;
    FPending = true;
  }
  RequestPaint();
}

void TSDLWindowSurface::PresentBitmap(const TRGBBitmap& ABitmap, const TSurfaceRect& ARect) {
  {
    std::lock_guard<std::mutex> lock(FLock);
    // The bitmap's bytes and stride are taken as they are. Planes 1 and 2 keep stale data, which
    // Paint does not read for a bitmap.
    FPresented.Planes[0] = ABitmap.Bytes;
    FPresented.Strides[0] = ABitmap.Stride;
    FPresented.Width = ABitmap.Width;
    FPresented.Height = ABitmap.Height;
    FPresented.Rect = ARect;
    FPresented.Kind = TKind::Bitmap;
    FPending = true;
  }
  RequestPaint();
}

void TSDLWindowSurface::Paint() {
  int wantedWidth = 0;
  int wantedHeight = 0;
  bool fullScreen = false;
  {
    std::lock_guard<std::mutex> lock(FLock);
    wantedWidth = FWantedWidth;
    wantedHeight = FWantedHeight;
    fullScreen = FFullScreen;
    // Clearing the wanted size means each SetVideoMode resizes the window once. A later resize by
    // the user is not undone on the following paints.
    FWantedWidth = 0;
    FWantedHeight = 0;
    if (FPending) {
      FPending = false;
      // The next picture is written into the buffers of the one painted before.
      std::swap(FPaint, FPresented);
    } else if (wantedWidth <= 0) {
      // Nothing new was presented and no size was asked, so the window is not redrawn.
      return;
    }
  }
  if (wantedWidth > 0) {
    // Full screen uses the desktop mode. The size is still applied, so leaving full screen returns
    // to the asked size.
    SDL_SetWindowFullscreen(FWindow.get(), fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    SDL_SetWindowSize(FWindow.get(), wantedWidth, wantedHeight);
    SDL_ShowWindow(FWindow.get());
  }
  // Every paint clears to black first. A Black or None kind draws nothing else.
  SDL_SetRenderDrawColor(FRenderer.get(), 0, 0, 0, 255);
  SDL_RenderClear(FRenderer.get());
  if (FPaint.Kind == TKind::Picture || FPaint.Kind == TKind::Bitmap) {
    const uint32_t format =
        FPaint.Kind == TKind::Picture ? SDL_PIXELFORMAT_IYUV : SDL_PIXELFORMAT_RGB24;
    // The texture is rebuilt only when the size or format changes. A bitmap following a same-sized
    // picture still gets a new one, because IYUV becomes RGB24.
    if (!FTexture || FTextureWidth != FPaint.Width || FTextureHeight != FPaint.Height ||
        FTextureFormat != format) {
      FTexture.reset(SDL_CreateTexture(FRenderer.get(), format, SDL_TEXTUREACCESS_STREAMING,
                                       FPaint.Width, FPaint.Height));
      FTextureWidth = FPaint.Width;
      FTextureHeight = FPaint.Height;
      FTextureFormat = format;
    }
    // When texture creation failed, only the black clear is shown. The null handle makes the next
    // paint try again.
    if (FTexture) {
      if (FPaint.Kind == TKind::Picture)
        SDL_UpdateYUVTexture(FTexture.get(), nullptr, FPaint.Planes[0].data(), FPaint.Strides[0],
                             FPaint.Planes[1].data(), FPaint.Strides[1], FPaint.Planes[2].data(),
                             FPaint.Strides[2]);
      else
        SDL_UpdateTexture(FTexture.get(), nullptr, FPaint.Planes[0].data(), FPaint.Strides[0]);
      // SDL scales the picture into the player's rectangle. Whatever lies outside it stays black.
      const SDL_Rect dst{FPaint.Rect.X, FPaint.Rect.Y, FPaint.Rect.Width, FPaint.Rect.Height};
      SDL_RenderCopy(FRenderer.get(), FTexture.get(), nullptr, &dst);
    }
  }
  SDL_RenderPresent(FRenderer.get());
}
