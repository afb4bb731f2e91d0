// Drawing ports: creation, becoming current, origins, clipping and
// invalidation, on windows of the headless window system and on offscreen
// ports.
#include <gtest/gtest.h>

#include "mac/offscreen.h"
#include "mac/pens.h"
#include "mac/ports.h"
#include "mac/shapes.h"
#include "platform/gdi/surface.h"
#include "platform/gdi/wingdi.h"
#include "platform/user/headless.h"
#include "platform/user/winuser.h"

namespace {

bool RectIs(const RECT& r, LONG left, LONG top, LONG right, LONG bottom) {
  return r.left == left && r.top == top && r.right == right && r.bottom == bottom;
}

::testing::AssertionResult Rect(const RECT& r, LONG left, LONG top, LONG right, LONG bottom) {
  if (RectIs(r, left, top, right, bottom)) return ::testing::AssertionSuccess();
  // The actual edges go into the failure message, which a bare bool from RectIs would lose.
  // Callers wrap the result in EXPECT_TRUE.
  return ::testing::AssertionFailure() << "rect is " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
}

class PortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetUp registers the same class name for each test, and Windows refuses a name that is
    // already registered, so the window system is reset on both sides of a test.
    UserResetState();
    HeadlessClearInput();
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "MacPortTest";
    ASSERT_NE(RegisterClassA(&wc), 0);
  }
  void TearDown() override {
    // No port is current while the ports are disposed, and the window system is reset last, after
    // the ports bound to its windows are gone.
    SetPort(nullptr);
    for (GrafPort* p : ports_) DisposeWindow(p);
    UserResetState();
  }
  HWND Window(int x, int y, int width, int height) {
    // A popup window has no caption or frame, so the client area equals the requested size and
    // tests can compare portRect with width and height directly.
    return CreateWindowExA(0, "MacPortTest", "w", WS_POPUP | WS_VISIBLE, x, y, width, height, nullptr, nullptr,
                           nullptr, nullptr);
  }
  // Makes a port and records it in ports_, so TearDown disposes it and a test must not do so
  // itself. A null hwnd leaves the port without a window.
  GrafPort* WindowPort(HWND hwnd, int32_t refCon = 0) {
    GrafPort* p = NewWindow(nullptr, nullptr, nullptr, 1, 0, nullptr, 0, refCon);
    if (p) {
      ports_.push_back(p);
      if (hwnd) TbAttachPortWindow(p, nullptr, hwnd);
    }
    return p;
  }
  std::vector<GrafPort*> ports_;
};

TEST_F(PortTest, NewWindowMeasures640By480UntilBound) {
  GrafPort* p = WindowPort(nullptr, 42);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(Rect(p->portRect, 0, 0, 640, 480));
  EXPECT_TRUE(Rect((*p->clipRgn)->bounds, 0, 0, 640, 480));
  EXPECT_EQ(p->pnMode, 13);
  EXPECT_EQ(p->pnVis, 1);
  EXPECT_EQ(p->backColor.red, 65535);
  EXPECT_EQ(GetWRefCon(p), 42);
  SetWRefCon(p, 7);
  EXPECT_EQ(GetWRefCon(p), 7);
  EXPECT_EQ(TbWindowPart(p)->windowKind, 0);

  // A port without a window gets no device context: that is a failure.
  int16_t before = QDError();
  SetPort(p);
  // The counter is compared with its earlier value because other tests may have raised it. The sum
  // is an int, so the cast brings it back to 16 bits and the comparison holds even where the
  // counter wraps.
  EXPECT_EQ(QDError(), (int16_t)(before + 1));
  // The failure does not stop the switch: the port becomes current without a device context and
  // keeps its rectangle.
  EXPECT_EQ(TbCurrentPort(), p);
  EXPECT_TRUE(Rect(p->portRect, 0, 0, 640, 480));
}

TEST_F(PortTest, WindowPortTakesItsClientArea) {
  struct Case {
    int width, height;
    // A client area that is empty in either direction is measured as 1 by 1, so 37 by 0 gives 1 by
    // 1 and not 37 by 1.
    LONG right, bottom;
  } cases[] = {{100, 80, 100, 80}, {0, 0, 1, 1}, {37, 0, 1, 1}};
  for (const Case& c : cases) {
    HWND hwnd = Window(10, 10, c.width, c.height);
    ASSERT_NE(hwnd, nullptr);
    GrafPort* p = WindowPort(hwnd);
    SetPort(p);
    EXPECT_NE(p->dc, nullptr);
    EXPECT_TRUE(Rect(p->portRect, 0, 0, c.right, c.bottom)) << c.width << " x " << c.height;
    EXPECT_TRUE(Rect((*p->visRgn)->bounds, 0, 0, c.right, c.bottom));
    SetPort(nullptr);
  }
}

TEST_F(PortTest, SetOriginOnWindowPortMovesRectangleBack) {
  GrafPort* p = WindowPort(Window(0, 0, 100, 80));
  SetPort(p);
  SetOrigin(5, 7);
  // The size stays 100 by 80 while the edges move by the negated arguments: 0 - 5 = -5, 0 - 7 =
  // -7, 100 - 5 = 95 and 80 - 7 = 73. The device context's window origin takes the arguments with
  // their own sign.
  EXPECT_TRUE(Rect(p->portRect, -5, -7, 95, 73));
  POINT org;
  GetWindowOrgEx(p->dc, &org);
  EXPECT_EQ(org.x, 5);
  EXPECT_EQ(org.y, 7);
  EXPECT_EQ(p->windowOrigin.x, 5);
  EXPECT_EQ(p->windowOrigin.y, 7);
}

TEST_F(PortTest, SetOriginOnTopDownOffscreenPortIsMirrored) {
  GWorldPtr g = nullptr;
  RECT bounds = {30, 40, 80, 90};
  ASSERT_EQ(NewGWorld(&g, 32, &bounds, nullptr, nullptr, 0), noErr);
  SetPort(g);
  SetOrigin(10, 20);
  POINT org;
  GetWindowOrgEx(g->dc, &org);
  EXPECT_EQ(org.x, -10);
  EXPECT_EQ(org.y, -20);
  EXPECT_EQ(g->windowOrigin.x, -10);
  // Here the signs are the other way round: the rectangle moves by +10, +20, so left 30 becomes 40
  // and top 40 becomes 60. The window origin is the negated arguments alone; the corner 30, 40 of
  // the bounds does not enter into it.
  EXPECT_TRUE(Rect(g->portRect, 40, 60, 90, 110));
  EXPECT_TRUE(Rect((*g->pixMap)->bounds, 40, 60, 90, 110));
  // A negative height in a bitmap header means that the first row in memory is the top one.
  EXPECT_LT((*g->pixMap)->header->bmiHeader.biHeight, 0);
  DisposeGWorld(g);
  // Disposing the current port must also clear the current port, or later drawing would go to a
  // freed one.
  EXPECT_EQ(TbCurrentPort(), nullptr);
}

TEST_F(PortTest, ClipRectClipsInPortCoordinatesOrRemovesClipping) {
  GWorldPtr g = nullptr;
  RECT bounds = {100, 100, 200, 200};
  ASSERT_EQ(NewGWorld(&g, 32, &bounds, nullptr, nullptr, 0), noErr);
  SetPort(g);
  // The origin starts at the corner of the bounds, so port coordinate 100 falls on device column
  // 0.
  EXPECT_EQ(g->windowOrigin.x, 100);
  FillRect(&g->portRect, &qd.white);

  RECT clip = {120, 130, 150, 160};
  ClipRect(&clip);
  HRGN device = CreateRectRgn(0, 0, 0, 0);
  // GetClipRgn returns 1 when the context has a clip region and 0 when it has none. The region
  // comes back in device coordinates, so the box below is the clip less 100: 120 becomes 20 and
  // 160 becomes 60.
  ASSERT_EQ(GetClipRgn(g->dc, device), 1);
  RECT box;
  GetRgnBox(device, &box);
  EXPECT_TRUE(Rect(box, 20, 30, 50, 60));
  EXPECT_TRUE(Rect((*g->clipRgn)->bounds, 120, 130, 150, 160));

  // The paint asks for the whole port, so whatever stays white was held back by the clip.
  PaintRect(&g->portRect);
  PixMap& pm = **g->pixMap;
  int black = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      // The pixels are read straight from memory, so x and y count from the first pixel and not
      // from the port's corner at 100, 100.
      const uint8_t* px = reinterpret_cast<uint8_t*>(pm.baseAddr) + y * TbPixMapRowBytes(g->pixMap) + x * 4;
      bool isBlack = px[0] == 0 && px[1] == 0 && px[2] == 0;
      bool inside = x >= 20 && x < 50 && y >= 30 && y < 60;
      EXPECT_EQ(isBlack, inside) << x << "," << y;
      black += isBlack;
      if (isBlack != inside) return;
    }
  EXPECT_EQ(black, 30 * 30);

  // A clip equal to the port's own rectangle takes the region off the device context, while
  // clipRgn still records the rectangle.
  ClipRect(&g->portRect);
  EXPECT_EQ(GetClipRgn(g->dc, device), 0);
  EXPECT_TRUE(Rect((*g->clipRgn)->bounds, 100, 100, 200, 200));
  DeleteObject(device);
  DisposeGWorld(g);
}

TEST_F(PortTest, DeviceContextsComeAndGoWithTheCurrentPort) {
  HWND hwnd = Window(0, 0, 60, 40);
  GrafPort* p = WindowPort(hwnd);
  SetPort(p);
  EXPECT_NE(p->dc, nullptr);
  EXPECT_EQ(TbCurrentDC(), p->dc);
  SetPort(nullptr);
  EXPECT_EQ(p->dc, nullptr);
  EXPECT_EQ(TbCurrentDC(), nullptr);
  SetPort(p);
  EXPECT_NE(p->dc, nullptr);
  SetPort(nullptr);

  // A lent context stays with the port until it is taken back.
  HDC lent = GetDC(hwnd);
  GrafPort* q = WindowPort(hwnd);
  TbSetPortDC(q, lent);
  SetPort(q);
  EXPECT_EQ(TbCurrentDC(), lent);
  SetPort(p);
  // A context the port obtained itself is dropped when another port becomes current, but a lent
  // one survives the switch.
  EXPECT_EQ(q->dc, lent);
  SetPort(q);
  EXPECT_EQ(TbCurrentDC(), lent);
  // The port stays current but is left without a context, so TbCurrentDC turns null at once. The
  // caller that got the context still has to release it.
  TbClearPortDC(q);
  EXPECT_EQ(q->dc, nullptr);
  EXPECT_EQ(q->dcLent, 0);
  EXPECT_EQ(TbCurrentDC(), nullptr);
  ReleaseDC(hwnd, lent);
}

TEST_F(PortTest, PortOfDestroyedWindowKeepsItsRectangleAndClip) {
  HWND hwnd = Window(0, 0, 60, 40);
  GrafPort* p = WindowPort(hwnd);
  SetPort(p);
  RECT clip = {5, 5, 20, 20};
  ClipRect(&clip);
  SetPort(nullptr);
  DestroyWindow(hwnd);
  int16_t before = QDError();
  SetPort(p);
  EXPECT_EQ(TbCurrentPort(), p);
  EXPECT_EQ(QDError(), (int16_t)(before + 1));
  // With the window gone there is nothing to measure, so the last measured 60 by 40 stays, along
  // with the clip set before.
  EXPECT_TRUE(Rect(p->portRect, 0, 0, 60, 40));
  EXPECT_TRUE(Rect((*p->clipRgn)->bounds, 5, 5, 20, 20));
}

TEST_F(PortTest, InvalidationGoesToTheCurrentPortsWindow) {
  HWND hwnd = Window(0, 0, 60, 40);
  GrafPort* p = WindowPort(hwnd);
  // A newly shown window already has an update area. It is emptied first, so that an update
  // rectangle found later can come from InvalRect alone.
  ValidateRect(hwnd, nullptr);
  RECT area = {10, 10, 20, 20}, update;
  InvalRect(&area);  // no current port: nothing
  EXPECT_FALSE(GetUpdateRect(hwnd, &update, FALSE));
  SetPort(p);
  InvalRect(&area);
  ASSERT_TRUE(GetUpdateRect(hwnd, &update, FALSE));
  EXPECT_TRUE(Rect(update, 10, 10, 20, 20));
  ValidRect(&area);
  EXPECT_FALSE(GetUpdateRect(hwnd, &update, FALSE));
}

TEST_F(PortTest, MouseIsReadInWindowCoordinates) {
  GrafPort* p = WindowPort(Window(100, 50, 60, 40));
  HeadlessMouseMove(130, 75);
  POINT pt;
  // Without a current port the position is in screen coordinates. With the port of the window at
  // 100, 50 it becomes 130 - 100 = 30 and 75 - 50 = 25.
  GetMouse(&pt);
  EXPECT_EQ(pt.x, 130);
  EXPECT_EQ(pt.y, 75);
  SetPort(p);
  GetMouse(&pt);
  EXPECT_EQ(pt.x, 30);
  EXPECT_EQ(pt.y, 25);
  POINT g = pt;
  LocalToGlobal(&g);
  EXPECT_EQ(g.x, 130);
  GlobalToLocal(&g);
  EXPECT_EQ(g.x, 30);
}

TEST_F(PortTest, CopyToAWindowKeepsTheRowOrder) {
  HWND hwnd = Window(0, 0, 40, 30);
  GrafPort* p = WindowPort(hwnd);
  GWorldPtr g = nullptr;
  RECT bounds = {0, 0, 4, 2};
  ASSERT_EQ(NewGWorld(&g, 32, &bounds, nullptr, nullptr, 0), noErr);
  uint8_t* base = reinterpret_cast<uint8_t*>((*g->pixMap)->baseAddr);
  int32_t row = TbPixMapRowBytes(g->pixMap);
  for (int x = 0; x < 4; ++x) {
    // Pixels are stored blue, green, red, alpha, so offset 2 is red. One byte is written per
    // pixel, and the exact colours compared below need the others to be zero.
    base[x * 4 + 2] = 0xFF;        // top row red
    base[row + x * 4 + 0] = 0xFF;  // bottom row blue
  }
  SetPort(p);
  // The 4 by 2 source is stretched to 8 by 4, so each source row covers two rows: 10 and 11 are
  // red, 12 and 13 blue. A flipped copy would swap them.
  RECT to = {10, 10, 18, 14};
  CopyBits(g, p, &bounds, &to, kCopyModeCopy, nullptr);
  GdiSurface surface;
  POINT origin;
  // The window's own pixels are read from its surface, where origin is the place of its top left
  // corner.
  ASSERT_TRUE(UserGetWindowSurface(hwnd, &surface, &origin));
  auto at = [&](int x, int y) {
    const uint8_t* row0 = reinterpret_cast<const uint8_t*>(surface.pixels) + (origin.y + y) * surface.stride;
    return (uint32_t)(row0[(origin.x + x) * 4 + 2] << 16 | row0[(origin.x + x) * 4 + 1] << 8 | row0[(origin.x + x) * 4]);
  };
  EXPECT_EQ(at(10, 10), 0xFF0000u);
  EXPECT_EQ(at(17, 11), 0xFF0000u);
  EXPECT_EQ(at(10, 12), 0x0000FFu);
  EXPECT_EQ(at(17, 13), 0x0000FFu);
  EXPECT_NE(at(9, 10), 0xFF0000u);  // nothing outside the destination
  EXPECT_NE(at(18, 10), 0xFF0000u);
  EXPECT_NE(at(10, 14), 0x0000FFu);
  SetPort(nullptr);
  DisposeGWorld(g);
}

TEST_F(PortTest, OffscreenPortHasNoWindowFields) {
  GWorldPtr g = nullptr;
  RECT bounds = {0, 0, 4, 4};
  ASSERT_EQ(NewGWorld(&g, 32, &bounds, nullptr, nullptr, 0), noErr);
  EXPECT_EQ(TbWindowPart(g), nullptr);
  SetWRefCon(g, 99);
  // An offscreen port has no window part to hold the value, so the 99 is dropped and 0 is read
  // back.
  EXPECT_EQ(GetWRefCon(g), 0);
  DisposeGWorld(g);
}

}  // namespace
