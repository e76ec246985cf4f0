// The in-memory video surface: pictures scaled into a swapped pair of 32-bit buffers.
#include "preview/CanvasSurface.h"

#include <algorithm>
#include <utility>

#include "core/AVHandles.h"

// A 32-bit picture in memory the scaler may write at full speed: rows aligned to 64 bytes.
struct TCanvasSurface::TBuffer {
  // Data points into Memory. Capacity only grows, and it drops to 0 only when an allocation fails.
  TAVMemoryHandle<uint8_t> Memory;
  uint8_t* Data = nullptr;
  int Width = 0;
  int Height = 0;
  int Stride = 0;
  size_t Capacity = 0;

  bool Reserve(int AWidth, int AHeight) {
    // Each row is rounded up to a multiple of 64 bytes: a width of 100 is 400 bytes, which becomes
    // 448.
    const int stride = (AWidth * 4 + 63) & ~63;
    const size_t bytes = static_cast<size_t>(stride) * AHeight;
    // A smaller picture reuses the block it already has. On failure the old block is gone and
    // Width, Height and Stride are left unchanged.
    if (bytes > Capacity) {
      Memory.reset(static_cast<uint8_t*>(av_malloc(bytes)));
      Data = Memory.get();
      Capacity = Data ? bytes : 0;
      if (!Data)
        return false;
    }
    Width = AWidth;
    Height = AHeight;
    Stride = stride;
    return true;
  }
};

// Both buffers start empty, and the first Present allocates their memory.
TCanvasSurface::TCanvasSurface(std::function<void()> AOnChanged)
    : FOnChanged(std::move(AOnChanged)),
      FFront(std::make_unique<TBuffer>()),
      FBack(std::make_unique<TBuffer>()) {}

TCanvasSurface::~TCanvasSurface() = default;

// Full screen is ignored. A size of zero or less is refused, and the surface is left as it was.
bool TCanvasSurface::SetVideoMode(int AWidth, int AHeight, bool) {
  if (AWidth <= 0 || AHeight <= 0)
    return false;
  Resize(AWidth, AHeight);
  return true;
}

void TCanvasSurface::GetClientSize(int& AWidth, int& AHeight) const {
  std::lock_guard<std::mutex> lock(FLock);
  AWidth = FWidth;
  AHeight = FHeight;
}

void TCanvasSurface::FillBlack() {
  Clear();
}

void TCanvasSurface::Resize(int AWidth, int AHeight) {
  {
    std::lock_guard<std::mutex> lock(FLock);
    FWidth = std::max(0, AWidth);
    FHeight = std::max(0, AHeight);
    FHasPicture = false;
  }
  Changed();
}

void TCanvasSurface::Clear() {
  {
    std::lock_guard<std::mutex> lock(FLock);
    FHasPicture = false;
  }
  Changed();
}

void TCanvasSurface::PresentPicture(const TSurfacePicture& APicture, const TSurfaceRect& ARect) {
  Present(APicture.Planes, APicture.Strides, APicture.Width, APicture.Height, AV_PIX_FMT_YUV420P,
          ARect);
}

void TCanvasSurface::PresentBitmap(const TRGBBitmap& ABitmap, const TSurfaceRect& ARect) {
  const uint8_t* planes[3] = {ABitmap.Bytes.data(), nullptr, nullptr};
  const int strides[3] = {ABitmap.Stride, 0, 0};
  Present(planes, strides, ABitmap.Width, ABitmap.Height, AV_PIX_FMT_RGB24, ARect);
}

void TCanvasSurface::Present(const uint8_t* const APlanes[], const int AStrides[], int AWidth,
                             int AHeight, int APixelFormat, const TSurfaceRect& ARect) {
  if (AWidth <= 0 || AHeight <= 0 || ARect.Width <= 0 || ARect.Height <= 0)
    return;
  // The cached call may free the context it is given, so ownership is released into it and then
  // taken back from what it returns.
  FSws.reset(sws_getCachedContext(
      FSws.release(), AWidth, AHeight, static_cast<AVPixelFormat>(APixelFormat), ARect.Width,
      ARect.Height, AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr));
  // Every early return leaves the earlier front picture on show untouched.
  if (!FSws || !FBack->Reserve(ARect.Width, ARect.Height))
    return;
  // The back buffer is filled without the lock; only the swap below is guarded, so Read never sees
  // a half-scaled picture.
  uint8_t* dst[4] = {FBack->Data, nullptr, nullptr, nullptr};
  const int dstStrides[4] = {FBack->Stride, 0, 0, 0};
  // sws_scale returns the height it wrote; zero or less means nothing is swapped in.
  if (sws_scale(FSws.get(), APlanes, AStrides, 0, AHeight, dst, dstStrides) <= 0)
    return;
  {
    std::lock_guard<std::mutex> lock(FLock);
    std::swap(FFront, FBack);
    FRect = ARect;
    FHasPicture = true;
    ++FPictures;
  }
  Changed();
}

// AReader runs with FLock held, and std::mutex is not recursive, so AReader must not call any of
// this surface's methods.
void TCanvasSurface::Read(const std::function<void(const TView& AView)>& AReader) const {
  std::lock_guard<std::mutex> lock(FLock);
  TView view;
  view.SurfaceWidth = FWidth;
  view.SurfaceHeight = FHeight;
  if (FHasPicture) {
    view.Pixels = FFront->Data;
    view.Width = FFront->Width;
    view.Height = FFront->Height;
    view.Stride = FFront->Stride;
    view.Rect = FRect;
  }
  AReader(view);
}

uint64_t TCanvasSurface::PictureCount() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FPictures;
}

void TCanvasSurface::Changed() {
  // The callback runs after the lock is released, so it may call Read.
  if (FOnChanged)
    FOnChanged();
}
