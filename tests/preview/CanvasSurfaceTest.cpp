// The in-memory video surface: pictures land in their rectangle at its size and colour, black
// empties it, and every change is announced.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "preview/CanvasSurface.h"

namespace {

// A planar 4:2:0 picture of one colour.
struct TFlatPicture {
  // The chroma planes are half width and half height, rounded down. A 5x3 picture therefore gets
  // 2x1 U and V planes. Every plane's stride equals its width, so the rows are packed.
  TFlatPicture(int AWidth, int AHeight, uint8_t AY, uint8_t AU, uint8_t AV)
      : Y(static_cast<size_t>(AWidth) * AHeight, AY),
        U(static_cast<size_t>(AWidth / 2) * (AHeight / 2), AU),
        V(static_cast<size_t>(AWidth / 2) * (AHeight / 2), AV) {
    Picture.Planes[0] = Y.data();
    Picture.Planes[1] = U.data();
    Picture.Planes[2] = V.data();
    Picture.Strides[0] = AWidth;
    Picture.Strides[1] = AWidth / 2;
    Picture.Strides[2] = AWidth / 2;
    Picture.Width = AWidth;
    Picture.Height = AHeight;
  }
  // Picture's plane pointers point into these vectors, so Picture is usable only while this object
  // is alive and unchanged.
  std::vector<uint8_t> Y, U, V;
  TSurfacePicture Picture;
};

// The 0xffRRGGBB word at x, y of the view's picture.
uint32_t PixelAt(const TCanvasSurface::TView& AView, int AX, int AY) {
  // Row AY starts AY*Stride bytes in, and the pixel is the AX-th 32-bit word of that row. Nothing
  // checks the coordinates.
  return reinterpret_cast<const uint32_t*>(AView.Pixels +
                                           static_cast<size_t>(AY) * AView.Stride)[AX];
}

}  // namespace

TEST(CanvasSurface, PicturesLandInTheirRectangleAtItsSize) {
  int changes = 0;
  // The callback counts the announcements, one for each change.
  TCanvasSurface surface([&] { ++changes; });
  int w = -1;
  int h = -1;
  surface.GetClientSize(w, h);
  // Before any video mode is set, the client width is 0.
  EXPECT_EQ(w, 0);
  // A zero width is refused, and the next call still sets 400x200.
  EXPECT_FALSE(surface.SetVideoMode(0, 100, false));
  ASSERT_TRUE(surface.SetVideoMode(400, 200, false));
  surface.GetClientSize(w, h);
  EXPECT_EQ(w, 400);
  EXPECT_EQ(h, 200);

  const struct {
    int Width, Height;  // picture
    TSurfaceRect Rect;
    uint8_t Y, U, V;
    uint32_t Expected;  // 0xffRRGGBB, each channel within 3
  } cases[] = {
      {320, 240, {66, 0, 266, 200}, 235, 128, 128, 0xffffffff},  // white, pillar-boxed
      {64, 48, {0, 25, 400, 150}, 16, 128, 128, 0xff000000},     // black, scaled up
      {640, 360, {0, 0, 400, 200}, 82, 90, 240, 0xffff0000},     // red, scaled down
  };
  // The view covers only the case's rectangle. For example, the 320x240 picture is placed in the
  // 266x200 box starting at x 66 on the 400-wide surface.
  for (const auto& c : cases) {
    TFlatPicture picture(c.Width, c.Height, c.Y, c.U, c.V);
    const int before = changes;
    surface.PresentPicture(picture.Picture, c.Rect);
    // Each present announces exactly one change.
    EXPECT_EQ(changes, before + 1);
    surface.Read([&](const TCanvasSurface::TView& AView) {
      ASSERT_NE(AView.Pixels, nullptr);
      EXPECT_EQ(AView.Width, c.Rect.Width);
      EXPECT_EQ(AView.Height, c.Rect.Height);
      // The stride may be larger than 4 bytes per pixel because of row padding.
      EXPECT_GE(AView.Stride, AView.Width * 4);
      EXPECT_EQ(AView.Rect.X, c.Rect.X);
      EXPECT_EQ(AView.Rect.Y, c.Rect.Y);
      EXPECT_EQ(AView.SurfaceWidth, 400);
      // Two corners and the centre are sampled, so both the edges and the inside of the scaled
      // picture are checked.
      for (const auto& [x, y] : {std::pair{0, 0},
                                 {AView.Width - 1, AView.Height - 1},
                                 {AView.Width / 2, AView.Height / 2}}) {
        const uint32_t pixel = PixelAt(AView, x, y);
        // All four bytes are compared, alpha included, each within 3 of the expected value.
        for (int shift : {0, 8, 16, 24}) {
          const int got = (pixel >> shift) & 0xff;
          const int want = (c.Expected >> shift) & 0xff;
          EXPECT_NEAR(got, want, 3) << c.Width << "x" << c.Height << " at " << x << "," << y;
        }
      }
    });
  }
  EXPECT_EQ(surface.PictureCount(), 3u);

  // Black and a new size both empty the surface.
  surface.FillBlack();
  // After FillBlack the view has no pixels at all, not a black picture.
  surface.Read([](const TCanvasSurface::TView& AView) { EXPECT_EQ(AView.Pixels, nullptr); });
  TFlatPicture picture(32, 32, 200, 128, 128);
  surface.PresentPicture(picture.Picture, {0, 0, 32, 32});
  // A resize empties the surface in the same way and reports the new surface size.
  surface.Resize(100, 50);
  surface.Read([](const TCanvasSurface::TView& AView) {
    EXPECT_EQ(AView.Pixels, nullptr);
    EXPECT_EQ(AView.SurfaceWidth, 100);
    EXPECT_EQ(AView.SurfaceHeight, 50);
  });
}

TEST(CanvasSurface, AudioPicturesAndEmptyRectanglesAreHandled) {
  TCanvasSurface surface;
  ASSERT_TRUE(surface.SetVideoMode(200, 100, false));
  TRGBBitmap bitmap;
  bitmap.Resize(50, 20);
  // Bitmap rows are 3 bytes per pixel, and byte 1 of each pixel is set, so every pixel is green.
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 50; ++x)
      bitmap.Row(y)[x * 3 + 1] = 255;  // green
  }
  // The 50x20 bitmap is stretched over the whole 200x100 surface, so (100, 50) falls inside it.
  surface.PresentBitmap(bitmap, {0, 0, 200, 100});
  surface.Read([](const TCanvasSurface::TView& AView) {
    ASSERT_NE(AView.Pixels, nullptr);
    // Alpha is masked off, so only the colour is compared.
    EXPECT_EQ(PixelAt(AView, 100, 50) & 0xffffff, 0x00ff00u);
  });
  // Nothing to show: the slot keeps what it had.
  surface.PresentBitmap(bitmap, {0, 0, 0, 0});
  // A zero-sized rectangle and an empty bitmap both leave the count at the single bitmap shown
  // before.
  TRGBBitmap empty;
  surface.PresentBitmap(empty, {0, 0, 200, 100});
  EXPECT_EQ(surface.PictureCount(), 1u);
}
