// A 24-bit RGB picture in memory: what the engine's hooks and previews and the player's
// capture and hook hand to their front ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// An RGB24 picture: rows of width*3 bytes, Stride bytes apart. The Qt layer wraps it in a
// QImage without copying.
struct TRGBBitmap {
  int Width = 0;
  int Height = 0;
  int Stride = 0;
  std::vector<uint8_t> Bytes;

  uint8_t* Row(int y) { return Bytes.data() + static_cast<size_t>(y) * Stride; }
  const uint8_t* Row(int y) const { return Bytes.data() + static_cast<size_t>(y) * Stride; }
  void Resize(int w, int h) {
    Width = w;
    Height = h;
    Stride = w * 3;
    Bytes.assign(static_cast<size_t>(Stride) * h, 0);
  }
};
