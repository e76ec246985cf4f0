// A video surface for tests: remembers what the player showed on it.
#pragma once

#include <mutex>
#include <vector>

#include "preview/VideoSurface.h"

// Records every call under one mutex, because the player's thread presents pictures while the test
// thread reads the record.
class TTestSurface : public TVideoSurface {
 public:
  struct TShown {
    int Width = 0;  // picture size
    int Height = 0;
    TSurfaceRect Rect;
  };

  // Always succeeds. The size it is given becomes the client size that GetClientSize reports, so
  // the player draws into an area exactly the size it asked for.
  bool SetVideoMode(int AWidth, int AHeight, bool) override {
    std::lock_guard<std::mutex> lock(FLock);
    FWidth = AWidth;
    FHeight = AHeight;
    ++FModes;
    return true;
  }
  void GetClientSize(int& AWidth, int& AHeight) const override {
    std::lock_guard<std::mutex> lock(FLock);
    AWidth = FWidth;
    AHeight = FHeight;
  }
  void FillBlack() override {
    std::lock_guard<std::mutex> lock(FLock);
    ++FBlackFills;
  }
  // Only the picture's size and target rectangle are kept, never its pixels.
  void PresentPicture(const TSurfacePicture& APicture, const TSurfaceRect& ARect) override {
    std::lock_guard<std::mutex> lock(FLock);
    FPictures.push_back({APicture.Width, APicture.Height, ARect});
  }
  // The count is reset on every call, so it describes only the latest bitmap. It counts bytes, so
  // one pure red pixel adds 1 and a white pixel adds 3.
  void PresentBitmap(const TRGBBitmap& ABitmap, const TSurfaceRect&) override {
    std::lock_guard<std::mutex> lock(FLock);
    ++FBitmaps;
    FLitPixels = 0;
    for (uint8_t b : ABitmap.Bytes)
      FLitPixels += b != 0;
  }

  // Returns a copy, so the caller reads it without holding the lock.
  std::vector<TShown> Pictures() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FPictures;
  }
  int Bitmaps() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FBitmaps;
  }
  // Non-black bytes of the last audio picture.
  long LitPixels() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FLitPixels;
  }

 private:
  // Mutable so the const getters can lock it.
  mutable std::mutex FLock;
  int FWidth = 0;
  int FHeight = 0;
  int FModes = 0;
  int FBlackFills = 0;
  int FBitmaps = 0;
  long FLitPixels = 0;
  std::vector<TShown> FPictures;
};
