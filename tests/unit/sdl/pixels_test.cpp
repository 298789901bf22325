#include <gtest/gtest.h>

#include "platform/sdl/Pixels.h"

using kalvora::sdl::Composite;
using kalvora::sdl::Crop;
using kalvora::sdl::NineSlice;
using kalvora::sdl::Pixels;
using kalvora::sdl::Resize;
using kalvora::sdl::Rotate;
using kalvora::sdl::Tint;

namespace {

void Set(Pixels& p, int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  uint8_t* px = p.at(x, y);
  px[0] = r;
  px[1] = g;
  px[2] = b;
  px[3] = a;
}

TEST(PixelsTest, ShrinkingAveragesTheArea) {
  Pixels p(2, 2);
  Set(p, 0, 0, 200, 0, 0, 255);
  Set(p, 1, 0, 0, 200, 0, 255);
  Set(p, 0, 1, 0, 0, 200, 255);
  Set(p, 1, 1, 200, 200, 200, 255);
  Pixels one = Resize(p, 1, 1);
  ASSERT_EQ(one.width, 1);
  EXPECT_EQ(one.at(0, 0)[0], 100);
  EXPECT_EQ(one.at(0, 0)[1], 100);
  EXPECT_EQ(one.at(0, 0)[2], 100);
  EXPECT_EQ(one.at(0, 0)[3], 255);
}

TEST(PixelsTest, TransparentPixelsDoNotDarkenEdges) {
  // Half opaque white, half fully transparent black: the colour stays white.
  Pixels p(2, 1);
  Set(p, 0, 0, 255, 255, 255, 255);
  Set(p, 1, 0, 0, 0, 0, 0);
  Pixels one = Resize(p, 1, 1);
  EXPECT_EQ(one.at(0, 0)[0], 255);
  EXPECT_NEAR(one.at(0, 0)[3], 128, 1);
  EXPECT_TRUE(Resize(p, 3, 1).at(0, 0)[0] == 255);
}

TEST(PixelsTest, GrowingInterpolatesAndKeepsTheBorder) {
  Pixels p(2, 1);
  Set(p, 0, 0, 0, 0, 0, 255);
  Set(p, 1, 0, 200, 0, 0, 255);
  Pixels big = Resize(p, 4, 1);
  EXPECT_EQ(big.at(0, 0)[0], 0);
  EXPECT_EQ(big.at(3, 0)[0], 200);
  EXPECT_GT(big.at(2, 0)[0], big.at(1, 0)[0]);
}

TEST(PixelsTest, TurningAQuarterSwapsTheSides) {
  // A 4 x 2 picture, red on its left half.
  Pixels p(4, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) Set(p, x, y, x < 2 ? 255 : 0, 0, x < 2 ? 0 : 255, 255);
  Pixels r = Rotate(p, 90);  // counter-clockwise on the canvas
  EXPECT_EQ(r.width, 2 + 2);
  EXPECT_EQ(r.height, 4 + 2);
  // The left (red) half is now at the bottom.
  const uint8_t* bottom = r.at(r.width / 2, r.height - 2);
  const uint8_t* top = r.at(r.width / 2, 1);
  EXPECT_GT(bottom[0], 200);
  EXPECT_GT(top[2], 200);
  EXPECT_FALSE(r.Opaque());  // the corners of the box are clear
}

TEST(PixelsTest, CompositeDrawsOver) {
  Pixels dst(1, 1), src(1, 1);
  Set(dst, 0, 0, 0, 0, 255, 255);
  Set(src, 0, 0, 255, 0, 0, 128);
  Composite(dst, src, 0, 0);
  EXPECT_NEAR(dst.at(0, 0)[0], 128, 1);
  EXPECT_NEAR(dst.at(0, 0)[2], 127, 1);
  EXPECT_EQ(dst.at(0, 0)[3], 255);
  // Onto a clear picture the source colour stays as it is.
  Pixels clear(1, 1);
  Composite(clear, src, 0, 0);
  EXPECT_EQ(clear.at(0, 0)[0], 255);
  EXPECT_EQ(clear.at(0, 0)[3], 128);
  // Outside the destination: nothing, no crash.
  Composite(clear, src, 5, -3);
}

TEST(PixelsTest, NineSliceKeepsTheCornersWhole) {
  // 6 x 6: a red 2-pixel frame around blue.
  Pixels p(6, 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) {
      bool edge = x < 2 || y < 2 || x > 3 || y > 3;
      Set(p, x, y, edge ? 255 : 0, 0, edge ? 0 : 255, 255);
    }
  Pixels big = NineSlice(p, 20, 10, 2, 2);
  ASSERT_EQ(big.width, 20);
  ASSERT_EQ(big.height, 10);
  // The frame stays two pixels thick however wide the picture is drawn.
  EXPECT_EQ(big.at(1, 5)[0], 255);
  EXPECT_EQ(big.at(18, 5)[0], 255);
  EXPECT_EQ(big.at(10, 1)[0], 255);
  EXPECT_EQ(big.at(2, 5)[2], 255);
  EXPECT_EQ(big.at(17, 5)[2], 255);
  EXPECT_EQ(big.at(10, 5)[2], 255);
  Pixels part = Crop(p, 4, 4, 5, 5);  // clipped to the picture
  EXPECT_EQ(part.width, 2);
  EXPECT_EQ(part.at(1, 1)[0], 255);
}

TEST(PixelsTest, TintAndTheOpaqueMiddle) {
  Pixels p(10, 8);
  std::fill(p.rgba.begin(), p.rgba.end(), uint8_t{255});
  EXPECT_EQ(p.OpaqueInset(), 0);
  Set(p, 0, 0, 0, 0, 0, 0);  // a clear corner, as a card has
  Set(p, 1, 1, 0, 0, 0, 100);
  EXPECT_EQ(p.OpaqueInset(), 2);
  Set(p, 5, 4, 0, 0, 0, 0);  // a hole in the middle: no opaque middle at all
  EXPECT_EQ(p.OpaqueInset(), -1);
  Tint(p, 255, 128, 0, 128);
  EXPECT_EQ(p.at(9, 7)[0], 255);
  EXPECT_EQ(p.at(9, 7)[1], 128);
  EXPECT_EQ(p.at(9, 7)[2], 0);
  EXPECT_EQ(p.at(9, 7)[3], 128);
}

}  // namespace
