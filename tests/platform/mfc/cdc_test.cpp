// The drag frame routine: it inverts the new frame and restores the old
// one, touching only their difference, on a memory picture.
#include <gtest/gtest.h>

#include "platform/mfc/cdc.h"

#include "platform/user/wincalls.h"
#include "tests/platform/user/fixture.h"

namespace {

class DragRectTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    bitmap = CreateBitmap(40, 40, 1, 32, nullptr);
    old = dc.SelectObject(bitmap);
    RECT all{0, 0, 40, 40};
    dc.FillSolidRect(&all, RGB(255, 255, 255));
  }
  void TearDown() override {
    dc.SelectObject(old);
    dc.DeleteDC();
    DeleteObject(bitmap);
    UserTest::TearDown();
  }
  bool Dark(int x, int y) { return GetPixel(dc, x, y) == RGB(0, 0, 0); }
  int DarkCount() {
    int n = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) n += Dark(x, y);
    return n;
  }
  CDC dc;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
};

TEST_F(DragRectTest, TheNewFrameIsInvertedAndTheOldOneRestored) {
  CBrush white(RGB(255, 255, 255));  // inverting white with white gives black
  RECT a{5, 5, 25, 25}, b{10, 10, 30, 30};
  dc.DrawDragRect(&a, SIZE{2, 2}, nullptr, SIZE{0, 0}, &white);
  EXPECT_TRUE(Dark(5, 5));
  EXPECT_TRUE(Dark(6, 24));
  EXPECT_FALSE(Dark(7, 7));  // inside the border
  EXPECT_FALSE(Dark(4, 5));  // outside
  EXPECT_EQ(DarkCount(), 20 * 20 - 16 * 16);

  dc.DrawDragRect(&b, SIZE{2, 2}, &a, SIZE{2, 2}, &white);
  EXPECT_FALSE(Dark(5, 5));   // the old frame is gone
  EXPECT_TRUE(Dark(10, 10));  // the new one drawn
  EXPECT_TRUE(Dark(24, 10));  // where both lie, it stays drawn (inverted twice = once)
  EXPECT_EQ(DarkCount(), 20 * 20 - 16 * 16);

  // Zero borders only erase.
  dc.DrawDragRect(&b, SIZE{0, 0}, &b, SIZE{2, 2}, &white);
  EXPECT_EQ(DarkCount(), 0);
}

TEST_F(DragRectTest, TheDefaultBrushIsTheHalftoneChecker) {
  RECT a{4, 4, 20, 20};
  dc.DrawDragRect(&a, SIZE{4, 4}, nullptr, SIZE{0, 0});
  // Neighbours along the border alternate.
  EXPECT_NE(Dark(4, 4), Dark(5, 4));
  EXPECT_NE(Dark(4, 4), Dark(4, 5));
  EXPECT_EQ(Dark(4, 4), Dark(5, 5));
  EXPECT_EQ(CDC::GetHalftoneBrush(), CDC::GetHalftoneBrush());
  // Drawn again over itself with the last frame given, nothing changes; a
  // frame drawn twice without a last frame erases itself.
  dc.DrawDragRect(&a, SIZE{4, 4}, &a, SIZE{4, 4});
  const int drawn = DarkCount();
  EXPECT_GT(drawn, 0);
  dc.DrawDragRect(&a, SIZE{4, 4}, nullptr, SIZE{0, 0});
  EXPECT_EQ(DarkCount(), 0);
}

}  // namespace

namespace {

// Drag frames are drawn on the desktop's own surface (what the window
// system shows above the windows), with the desktop's updates locked, as
// the drag loops do; erasing gives the surface back.
class DesktopDragTest : public UserTest {};

TEST_F(DesktopDragTest, AFrameIsDrawnAndErasedOnTheDesktopsSurface) {
  HWND top = TopLevel(WS_POPUP | WS_VISIBLE, 100, 50, 200, 150);
  UpdateWindow(top);
  HWND desktop = GetDesktopWindow();
  const COLORREF corner = PixelAt(desktop, 120, 70), inside = PixelAt(desktop, 125, 75);
  ASSERT_NE(corner, CLR_INVALID);
  ASSERT_TRUE(LockWindowUpdate(desktop));
  CDC dc;
  ASSERT_TRUE(dc.Attach(GetDCEx(desktop, nullptr, DCX_WINDOW | DCX_CACHE | DCX_LOCKWINDOWUPDATE)));
  CBrush white(RGB(255, 255, 255));
  RECT frame{120, 70, 180, 120};
  dc.DrawDragRect(&frame, SIZE{1, 1}, nullptr, SIZE{0, 0}, &white);
  EXPECT_EQ(PixelAt(desktop, 120, 70), corner ^ RGB(255, 255, 255));
  EXPECT_EQ(PixelAt(desktop, 125, 75), inside);
  // The window itself is not drawn on.
  EXPECT_EQ(PixelAt(top, 20, 20), RGB(255, 255, 255));
  dc.DrawDragRect(&frame, SIZE{0, 0}, &frame, SIZE{1, 1}, &white);
  EXPECT_EQ(PixelAt(desktop, 120, 70), corner);
  ReleaseDC(desktop, dc.Detach());
  LockWindowUpdate(nullptr);
  DestroyWindow(top);
}

}  // namespace
