/*
 * Checks the mapping between a world window, whose y grows upward, and a screen viewport, whose v
 * grows downward, along with the rectangle and packed-point helpers. The window and viewport are
 * state shared by the whole program, so each mapping test sets both before converting, in either
 * order.
 */
#include "engine/window2d.h"

#include "mac/worldmap.h"

#include <gtest/gtest.h>

namespace {

TEST(Window2D, WorldToScreenAndBack) {
  // The order is left, top, right, bottom. With the viewport below, one world unit is 10 pixels.
  EngSetWorldWindow(0, 10, 10, 0);
  EngSetScreenViewport(EngPackPoint(0, 0), EngPackPoint(100, 100));
  struct Case {
    Vec2 world;
    int16_t h, v;
  } cases[] = {
      {{0, 10}, 0, 0}, {{10, 0}, 100, 100}, {{2.5f, 5}, 25, 50}, {{0.04f, 9.96f}, 0, 0},
      {{0.05f, 9.94f}, 1, 1}, {{-1, 11}, -10, -10},
  };
  // Results round to the nearest pixel, so 0.04 gives 0.4 and then 0, while 0.05 gives 0.5 and
  // then 1. Points outside the window are not clipped: x = -1 maps to -10.
  for (const Case& c : cases) {
    int32_t p = EngWorldToScreenPoint(c.world);
    EXPECT_EQ(EngPointH(p), c.h) << c.world.x;
    EXPECT_EQ(EngPointV(p), c.v) << c.world.y;
  }
  Vec2 w = EngScreenToWorldPoint(EngPackPoint(25, 50));
  EXPECT_FLOAT_EQ(w.x, 2.5f);
  EXPECT_FLOAT_EQ(w.y, 5.0f);
  w = EngScreenToWorldPoint(EngPackPoint(0, 100));
  EXPECT_FLOAT_EQ(w.x, 0.0f);
  EXPECT_FLOAT_EQ(w.y, 0.0f);

  FRect r;
  EngGetWorldWindow(&r);
  EXPECT_EQ(r.top, 10.0f);
  int32_t tl, br;
  EngGetScreenViewport(&tl, &br);
  EXPECT_EQ(br, EngPackPoint(100, 100));
}

TEST(Window2D, OffsetViewportMapsTheCorners) {
  // The scales differ per axis: 200/8 = 25 pixels per unit across and 100/2 = 50 down, so the
  // world origin lands at 20 + 4 * 25 = 120 and 30 + 50 = 80.
  EngSetScreenViewport(EngPackPoint(20, 30), EngPackPoint(220, 130));
  EngSetWorldWindow(-4, 1, 4, -1);
  Vec2 tl = {-4, 1}, br = {4, -1}, mid = {0, 0};
  int32_t p;
  EngWorldToScreen(&tl, &p);
  EXPECT_EQ(p, EngPackPoint(20, 30));
  EngWorldToScreen(&br, &p);
  EXPECT_EQ(p, EngPackPoint(220, 130));
  EngWorldToScreen(&mid, &p);
  EXPECT_EQ(p, EngPackPoint(120, 80));
  Vec2 back;
  EngScreenToWorld(EngPackPoint(120, 80), &back);
  EXPECT_NEAR(back.x, 0.0f, 1e-6f);
  EXPECT_NEAR(back.y, 0.0f, 1e-6f);
}

TEST(Window2D, FarPointsStayOnTheirSide) {
  EngSetWorldWindow(0, 10, 10, 0);
  EngSetScreenViewport(EngPackPoint(0, 0), EngPackPoint(100, 100));
  // The h value would be 10,000,000, which must saturate at the 16-bit limit. Plain truncation
  // would wrap it to -27008, on the opposite side.
  int32_t p = EngWorldToScreenPoint(Vec2{1e6f, -1e6f});
  EXPECT_EQ(EngPointH(p), 32767);
  EXPECT_EQ(EngPointV(p), 32767);
  p = EngWorldToScreenPoint(Vec2{-1e6f, 1e6f});
  EXPECT_EQ(EngPointH(p), -32768);
  EXPECT_EQ(EngPointV(p), -32768);
}

TEST(Window2D, RectangleHelpers) {
  FRect r;
  FRectSet(&r, 0, 4, 8, 0);
  FRectFitAspect(&r, 1.0f);  // too wide: the width shrinks
  EXPECT_EQ(r.left, 2.0f);
  EXPECT_EQ(r.right, 6.0f);
  EXPECT_EQ(r.top, 4.0f);
  EXPECT_EQ(r.bottom, 0.0f);
  FRectSet(&r, 0, 10, 2, 0);
  // The aspect is height over width: width 2 gives height 4, centred on 5, hence 7 and 3.
  FRectFitAspect(&r, 2.0f);  // too tall: the height shrinks about its centre
  EXPECT_EQ(r.top, 7.0f);
  EXPECT_EQ(r.bottom, 3.0f);
  EXPECT_EQ(r.left, 0.0f);

  FRectOffset(&r, 1, -1);
  EXPECT_EQ(r.left, 1.0f);
  EXPECT_EQ(r.right, 3.0f);
  EXPECT_EQ(r.top, 6.0f);
  EXPECT_EQ(r.bottom, 2.0f);
  Vec2 c = FRectCentre(&r);
  EXPECT_EQ(c.x, 2.0f);
  EXPECT_EQ(c.y, 4.0f);
  FRectCentreAtOrigin(&r);
  EXPECT_EQ(r.left, -1.0f);
  EXPECT_EQ(r.right, 1.0f);
  EXPECT_EQ(r.top, 2.0f);
  EXPECT_EQ(r.bottom, -2.0f);
}

TEST(Window2D, PackedPoints) {
  int32_t p = EngPackPoint(-3, 7);
  // h fills the high 16 bits and v the low 16; a negative v must not spill into h, and both are
  // sign-extended when read.
  EXPECT_EQ((uint32_t)p, 0xFFFD0007u);
  EXPECT_EQ(EngPointH(p), -3);
  EXPECT_EQ(EngPointV(p), 7);
  EXPECT_EQ(EngPointV(EngPackPoint(5, -1)), -1);
}

}  // namespace

namespace {

TEST(Window2D, OneMappingForTheWholeProgram) {
  // The compatibility layer's rectangle helpers map through the same window.
  EngSetWorldWindow(0, 10, 10, 0);
  EngSetScreenViewport(EngPackPoint(0, 0), EngPackPoint(100, 100));
  EXPECT_EQ(TbWorldToScreenPoint(2.5f, 5.0f), EngPackPoint(25, 50));
  // Only the window doubles; the viewport stays, so 5/20 of 100 is again 25.
  TbSetWorldWindow(0, 20, 20, 0);
  EXPECT_EQ(EngWorldToScreenPoint(Vec2{5, 10}), EngPackPoint(25, 50));
}

TEST(Window2D, MacRectSetStoresThePlatformOrder) {
  MacRect r;
  EngMacRectSet(&r, 1, 2, 3, 4);  // left, top, right, bottom
  EXPECT_EQ(r.left, 1);
  EXPECT_EQ(r.top, 2);
  EXPECT_EQ(r.right, 3);
  EXPECT_EQ(r.bottom, 4);
}

}  // namespace
