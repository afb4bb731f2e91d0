// Offscreen ports, their pixel maps and colour tables, UpdateGWorld and
// CopyBits.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "mac/memory.h"
#include "mac/offscreen.h"
#include "mac/pens.h"
#include "mac/ports.h"
#include "mac/shapes.h"
#include "mac/stdpalette.h"
#include "suite/runtime/sysutil.h"
#include "platform/gdi/wingdi.h"
#include "platform/user/resload.h"
#include "platform/user/winuser.h"

namespace {

// Owns one offscreen port for the length of a test and reads or writes its memory directly, so
// expectations do not depend on the drawing calls under test. Copying a World would dispose the
// same port twice. A test whose UpdateGWorld call replaces the port must store the new pointer
// back in port before the World goes out of scope.
struct World {
  GWorldPtr port = nullptr;
  World(LONG l, LONG t, LONG r, LONG b, int16_t depth = 32) {
    RECT bounds = {l, t, r, b};
    // A failed expectation does not stop the constructor, so port may still be null afterwards;
    // tests that look inside a doubtful port assert on it first.
    EXPECT_EQ(NewGWorld(&port, depth, &bounds, nullptr, nullptr, 0), noErr);
  }
  ~World() { DisposeGWorld(port); }
  // Works for 32-bit ports only, since it steps 4 bytes a pixel. Coordinates count from the
  // top-left of the bitmap, not in port coordinates: in a port with bounds starting at (20, 20),
  // Pixel(2, 2) is port point (22, 22).
  uint32_t Pixel(int x, int y) const {
    const uint8_t* px = reinterpret_cast<uint8_t*>((*port->pixMap)->baseAddr) + y * TbPixMapRowBytes(port->pixMap) +
                        x * 4;
    // Memory holds blue, green, red, so the bytes are swapped into 0xRRGGBB. The fourth byte is
    // ignored here and left alone by Set.
    return (uint32_t)(px[2] << 16 | px[1] << 8 | px[0]);
  }
  void Set(int x, int y, uint32_t rgb) {
    uint8_t* px = reinterpret_cast<uint8_t*>((*port->pixMap)->baseAddr) + y * TbPixMapRowBytes(port->pixMap) + x * 4;
    px[0] = rgb & 0xFF;
    px[1] = (rgb >> 8) & 0xFF;
    px[2] = (rgb >> 16) & 0xFF;
  }
  void Fill(uint32_t rgb) {
    int w = port->portRect.right - port->portRect.left, h = port->portRect.bottom - port->portRect.top;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) Set(x, y, rgb);
  }
};

class OffscreenTest : public ::testing::Test {
 protected:
  // Screen format and current port are state shared by the whole process. Both are set before and
  // after each test, because one test switches the screen to 16 bits and most leave a port
  // current.
  void SetUp() override {
    GdiSetScreenFormat(1024, 768, 32);
    SetPort(nullptr);
  }
  void TearDown() override {
    SetPort(nullptr);
    GdiSetScreenFormat(1024, 768, 32);
  }
};

TEST_F(OffscreenTest, TinyBoundsMakeATwoByTwoPort) {
  // Bounds of 1 x 1 are raised to 2 x 2, and port, pixel map and bitmap header must agree on that.
  World w(0, 0, 1, 1);
  ASSERT_NE(w.port, nullptr);
  EXPECT_EQ(w.port->portRect.right, 2);
  EXPECT_EQ(w.port->portRect.bottom, 2);
  PixMap& pm = **w.port->pixMap;
  EXPECT_EQ(pm.bounds.right, 2);
  EXPECT_EQ(pm.header->bmiHeader.biWidth, 2);
  // A negative height marks a top-down bitmap, so row 0 comes first in memory. Pixel and Set rely
  // on this.
  EXPECT_EQ(pm.header->bmiHeader.biHeight, -2);
  EXPECT_EQ(pm.pixelSize, 32);
  EXPECT_EQ(pm.pixelType, 0);
  EXPECT_EQ(pm.cmpCount, 3);
  // Two pixels of 4 bytes make 8; the top bit is a flag stored in the same field and must be
  // masked off before the value serves as a stride.
  EXPECT_EQ(pm.rowBytes, 0x8000 | 8);
  EXPECT_EQ(w.port->window, nullptr);
  EXPECT_EQ(w.port->bitmapStock, 0);
  EXPECT_EQ(w.port->windowOrigin.x, 0);
  EXPECT_EQ(GetPixBaseAddr(GetGWorldPixMap(w.port)), pm.baseAddr);
  EXPECT_TRUE(LockPixels(w.port->pixMap));
  EXPECT_EQ(GetPixelsState(w.port->pixMap), 0);
}

// An asked depth of 0 follows the screen, except that a 16-bit screen gives a 24-bit port.
// Explicit depths ignore the screen. The 1-bit case is the one whose rowBytes carries no flag bit.
TEST_F(OffscreenTest, DepthsAndColourTables) {
  struct Case {
    int16_t asked;
    int screen;
    int16_t depth;
    int16_t pixelType;
    uint16_t flag;
  } cases[] = {{0, 16, 24, 0, 0x8000}, {0, 32, 32, 0, 0x8000}, {32, 16, 32, 0, 0x8000},
               {8, 32, 8, 16, 0x8000}, {4, 32, 4, 16, 0x8000}, {1, 32, 1, 16, 0}};
  for (const Case& c : cases) {
    // The format has to be set before the port is made, because depth 0 is resolved from it at
    // that moment.
    GdiSetScreenFormat(1024, 768, c.screen);
    World w(5, 6, 38, 20, c.asked);
    ASSERT_NE(w.port, nullptr) << c.asked;
    PixMap& pm = **w.port->pixMap;
    EXPECT_EQ(pm.pixelSize, c.depth) << c.asked << " on " << c.screen;
    EXPECT_EQ(pm.header->bmiHeader.biBitCount, c.depth);
    EXPECT_EQ(pm.pixelType, c.pixelType);
    EXPECT_EQ(pm.rowBytes & 0x8000, c.flag);
    EXPECT_EQ((pm.rowBytes & 0x7FFF) % 4, 0);
    // The bounds are 38 - 5 = 33 pixels wide, which leaves a remainder at low depths: 33 bits need
    // 5 bytes, and rounding to a multiple of 4 makes 8.
    EXPECT_GE((pm.rowBytes & 0x7FFF) * 8, 33 * c.depth);
    EXPECT_EQ(w.port->windowOrigin.x, 5);
    EXPECT_EQ(w.port->windowOrigin.y, 6);
  }
}

// The 8-bit table is a 6 x 6 x 6 colour cube in entries 0 to 215, then 20 greys from 216, then
// zeroed entries from 236 on.
TEST_F(OffscreenTest, StandardColourTables) {
  World eight(0, 0, 4, 4, 8);
  const RGBQUAD* t = (*eight.port->pixMap)->header->bmiColors;
  EXPECT_EQ(t[0].rgbRed, 0);
  EXPECT_EQ(t[215].rgbBlue, 255);
  // Index 36 * red + 6 * green + blue, with each level from 0 to 5 and worth 51. Levels 1, 2, 3
  // give entry 51 with the colour 51, 102, 153.
  EXPECT_EQ(t[36 * 1 + 6 * 2 + 3].rgbRed, 51);
  EXPECT_EQ(t[36 * 1 + 6 * 2 + 3].rgbGreen, 102);
  EXPECT_EQ(t[36 * 1 + 6 * 2 + 3].rgbBlue, 153);
  const int greys[] = {0, 13, 26, 40, 53, 67, 80, 93, 107, 120, 134, 147, 161, 174, 187, 201, 214, 228, 241, 255};
  for (int k = 0; k < 20; ++k) {
    EXPECT_EQ(t[216 + k].rgbRed, greys[k]) << k;
    EXPECT_EQ(t[216 + k].rgbGreen, greys[k]) << k;
  }
  for (int i = 236; i < 256; ++i) EXPECT_EQ(t[i].rgbRed | t[i].rgbGreen | t[i].rgbBlue | t[i].rgbReserved, 0) << i;

  RGBQUAD four[16];
  // A filler that is neither 0 nor 255 shows which bytes the palette call leaves unwritten.
  std::memset(four, 0x5A, sizeof four);
  BrgStandardPalette(four, 4);
  const uint8_t expect[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},     {128, 128, 0},
                                 {0, 0, 128},     {128, 0, 128}, {0, 128, 128},   {128, 128, 128},
                                 {192, 192, 192}, {255, 0, 0},   {0, 255, 0},     {255, 255, 0},
                                 {0, 0, 255},     {255, 0, 255}, {0, 255, 255},   {255, 255, 255}};
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(four[i].rgbRed, expect[i][0]) << i;
    EXPECT_EQ(four[i].rgbGreen, expect[i][1]) << i;
    EXPECT_EQ(four[i].rgbBlue, expect[i][2]) << i;
    EXPECT_EQ(four[i].rgbReserved, 0x5A);  // left as the caller had it
  }

  // An 8-bit port shows the table's colours.
  SetPort(eight.port);
  RGBColor c;
  // Four rows of 4 bytes fill the whole image with entry 225, the tenth grey, whose value is 120.
  // GetCPixel reports it as a 16-bit component, 120 * 256.
  std::memset((*eight.port->pixMap)->baseAddr, 216 + 9, 4 * 4);
  GetCPixel(1, 1, &c);
  EXPECT_EQ(c.red, 120 * 256);
}

// With unchanged bounds and depth the port is reused: the pointer stays valid, but the pixels are
// cleared and the conversion mark is reset. Callers cannot count on the old image surviving an
// update.
TEST_F(OffscreenTest, UpdateWithSameBoundsKeepsAndClears) {
  World w(0, 0, 8, 8);
  World other(0, 0, 4, 4);
  w.Fill(0x123456);
  (*w.port->pixMap)->convert = kPixConvertNoDither;
  SetPort(other.port);
  GWorldPtr var = w.port;
  RECT bounds = {0, 0, 8, 8};
  EXPECT_EQ(UpdateGWorld(&var, 32, &bounds, nullptr, nullptr, 0), noErr);
  EXPECT_EQ(var, w.port);
  EXPECT_EQ(w.Pixel(0, 0), 0u);
  EXPECT_EQ(w.Pixel(7, 7), 0u);
  EXPECT_EQ((*w.port->pixMap)->convert, kPixConvertNone);
  EXPECT_EQ(TbCurrentPort(), other.port);
}

// New bounds or a new depth give a different port, handed back through the variable. Whether it
// becomes current depends on whether the old one was.
TEST_F(OffscreenTest, UpdateWithNewBoundsReplacesThePort) {
  World other(0, 0, 4, 4);
  GWorldPtr var = nullptr;
  RECT small = {0, 0, 8, 8}, large = {0, 0, 20, 10};
  ASSERT_EQ(NewGWorld(&var, 32, &small, nullptr, nullptr, 0), noErr);

  // Not current: the previous port stays current.
  SetPort(other.port);
  ASSERT_EQ(UpdateGWorld(&var, 32, &large, nullptr, nullptr, 0), noErr);
  EXPECT_EQ(var->portRect.right, 20);
  EXPECT_EQ(TbCurrentPort(), other.port);
  const uint8_t* px = reinterpret_cast<uint8_t*>((*var->pixMap)->baseAddr);
  EXPECT_EQ(px[0] | px[1] | px[2], 0);

  // Current: the new port becomes current.
  SetPort(var);
  // The bounds are the same as before; the depth alone, 32 to 8, forces the replacement.
  ASSERT_EQ(UpdateGWorld(&var, 8, &large, nullptr, nullptr, 0), noErr);
  EXPECT_EQ((*var->pixMap)->pixelSize, 8);
  EXPECT_EQ(TbCurrentPort(), var);
  DisposeGWorld(var);
  // Disposing the current port leaves no port current rather than a dangling pointer.
  EXPECT_EQ(TbCurrentPort(), nullptr);
}

// A port UpdateGWorld makes anew holds, at every depth, the bytes of a new
// port filled black.
TEST_F(OffscreenTest, AReplacedPortComesBlackAtEveryDepth) {
  World other(0, 0, 4, 4);
  // A width of 21 leaves padding at the end of the row at depths such as 1, 8 and 24, so the
  // comparison covers padding as well as pixels.
  const RECT small = {0, 0, 8, 8}, large = {0, 0, 21, 10};
  for (int16_t depth : {1, 4, 8, 16, 24, 32}) {
    SCOPED_TRACE(depth);
    GWorldPtr var = nullptr, want = nullptr;
    ASSERT_EQ(NewGWorld(&var, depth, &small, nullptr, nullptr, 0), noErr);
    ASSERT_EQ(NewGWorld(&want, depth, &large, nullptr, nullptr, 0), noErr);
    SetPort(want);
    // The reference is painted through the ordinary drawing path, so the test need not know which
    // bytes mean black at a given depth.
    FillRect(&want->portRect, &qd.black);
    SetPort(other.port);
    ASSERT_EQ(UpdateGWorld(&var, depth, &large, nullptr, nullptr, 0), noErr);
    const size_t bytes = (size_t)TbPixMapRowBytes(want->pixMap) * 10;
    ASSERT_EQ(TbPixMapRowBytes(var->pixMap), TbPixMapRowBytes(want->pixMap));
    const uint8_t* got = reinterpret_cast<uint8_t*>((*var->pixMap)->baseAddr);
    const uint8_t* black = reinterpret_cast<uint8_t*>((*want->pixMap)->baseAddr);
    EXPECT_EQ(std::vector<uint8_t>(got, got + bytes), std::vector<uint8_t>(black, black + bytes));
    DisposeGWorld(var);
    DisposeGWorld(want);
  }
}

// QDError is a running count that is not cleared between calls. Code that wants to know whether
// its own work failed must compare the count before and after; testing for nonzero would make each
// call after the first failure look failed.
TEST_F(OffscreenTest, EarlierFailuresDoNotCondemnLaterCalls) {
  // Something failed long before: the counter is not 0 any more.
  TbQDFail();
  ASSERT_NE(QDError(), 0);
  int16_t before = QDError();

  World w(0, 0, 8, 8);
  GWorldPtr var = w.port;
  RECT bounds = {0, 0, 16, 16};
  EXPECT_EQ(UpdateGWorld(&var, 32, &bounds, nullptr, nullptr, 0), noErr);
  EXPECT_NE(var, w.port);
  EXPECT_EQ(var->portRect.right, 16);
  w.port = var;  // the old port was disposed; the world owns the new one

  // A masked copy still honours its mask.
  World src(0, 0, 16, 16);
  src.Fill(0xFF0000);
  w.Fill(0xFFFFFF);
  SetPort(w.port);
  Region mask = NewRgn();
  RECT m = {0, 0, 4, 4};
  RectRgn(mask, &m);
  CopyBits(src.port, w.port, &src.port->portRect, &w.port->portRect, kCopyModeCopy, mask);
  EXPECT_EQ(w.Pixel(2, 2), 0xFF0000u);
  EXPECT_EQ(w.Pixel(8, 8), 0xFFFFFFu);
  DisposeRgn(mask);
  EXPECT_EQ(QDError(), before);
}

// Refuses the first allocation asked for after it is armed, then lets
// everything through again.
int gRefusals = 0;
// The first call only counts, leaving the limit in force so that one request fails; the second
// lifts the limit by passing -1. gRefusals must be set to 0 before each use.
void RefuseOnce() {
  if (++gRefusals > 1) TbLimitAllocations(-1);
}

TEST_F(OffscreenTest, FailuresDuringTheUpdateKeepTheOldPort) {
  World w(0, 0, 8, 8);
  GWorldPtr var = w.port;
  RECT bounds = {0, 0, 16, 16};
  int16_t before = QDError();
  // The new port's first region cannot be made: one failure during the call.
  gRefusals = 0;
  GrowZoneProcPtr previous = SetGrowZone(RefuseOnce);
  TbLimitAllocations(1);
  OSErr err = UpdateGWorld(&var, 32, &bounds, nullptr, nullptr, 0);
  // Limit and grow zone are put back before the checks, since the fixture's TearDown resets
  // neither.
  TbLimitAllocations(-1);
  SetGrowZone(previous);
  EXPECT_EQ(err, 1);
  // Exactly one failure is added, and the variable still names the old port at its old size, which
  // the World then disposes as usual.
  EXPECT_EQ(QDError(), (int16_t)(before + 1));
  EXPECT_EQ(var, w.port);
  EXPECT_EQ(var->portRect.right, 8);
}

// Doubling 2 x 2 to 4 x 4 turns each source pixel into a 2 x 2 block: source (1, 0) lands on x 4
// to 5, y 2 to 3. The probes at (1, 1) and (6, 6) lie just outside the target.
TEST_F(OffscreenTest, CopyBitsStretchesWithTheModesOperation) {
  World src(0, 0, 2, 2), dst(0, 0, 8, 8);
  src.Set(0, 0, 0xFF0000);
  src.Set(1, 0, 0x00FF00);
  src.Set(0, 1, 0x0000FF);
  src.Set(1, 1, 0xFFFFFF);
  dst.Fill(0x000000);
  RECT from = {0, 0, 2, 2}, to = {2, 2, 6, 6};
  CopyBits(src.port, dst.port, &from, &to, kCopyModeCopy, nullptr);
  struct Probe {
    int x, y;
    uint32_t rgb;
  } copy[] = {{2, 2, 0xFF0000}, {3, 3, 0xFF0000}, {4, 2, 0x00FF00}, {5, 3, 0x00FF00},
              {2, 4, 0x0000FF}, {5, 5, 0xFFFFFF}, {1, 1, 0x000000}, {6, 6, 0x000000}};
  for (const Probe& p : copy) EXPECT_EQ(dst.Pixel(p.x, p.y), p.rgb) << p.x << "," << p.y;

  // Merge paint: the inverted source ORed with the destination.
  dst.Fill(0x000080);
  CopyBits(src.port, dst.port, &from, &to, kCopyModeMergePaint, nullptr);
  // Red inverted is 0x00FFFF, and ORing in 0x80 changes nothing. White inverted is 0, so at (5, 5)
  // the destination 0x000080 remains.
  EXPECT_EQ(dst.Pixel(2, 2), 0x00FFFFu);
  EXPECT_EQ(dst.Pixel(4, 2), 0xFF00FFu);
  EXPECT_EQ(dst.Pixel(5, 5), 0x000080u);
  EXPECT_EQ(dst.Pixel(0, 0), 0x000080u);
}

// The mask narrows the port's clip for the one copy, in port coordinates, and the caller's own
// clip must be in place again afterwards.
TEST_F(OffscreenTest, MaskActsOnTheCurrentPortAndTheClipComesBack) {
  World src(0, 0, 10, 10), dst(20, 20, 30, 30);
  src.Fill(0x00FF00);
  dst.Fill(0x000000);
  SetPort(dst.port);
  RECT keep = {20, 20, 30, 25};
  ClipRect(&keep);
  Region mask = NewRgn();
  RECT m = {22, 22, 28, 28};
  RectRgn(mask, &m);
  RECT to = {20, 20, 30, 30};
  CopyBits(src.port, dst.port, &src.port->portRect, &to, kCopyModeCopy, mask);
  // Drawn where both the clip and the mask allow: x 22..27, y 22..24.
  int green = 0;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      // Port coordinates less the origin of 20: x 22 to 27 becomes 2 to 7 and y 22 to 24 becomes 2
      // to 4, or 6 * 3 = 18 pixels.
      bool want = x >= 2 && x < 8 && y >= 2 && y < 5;
      EXPECT_EQ(dst.Pixel(x, y) == 0x00FF00u, want) << x << "," << y;
      green += dst.Pixel(x, y) == 0x00FF00u;
    }
  EXPECT_EQ(green, 18);
  const RECT& clip = (*dst.port->clipRgn)->bounds;
  EXPECT_EQ(clip.bottom, 25);
  EXPECT_EQ(clip.top, 20);
  DisposeRgn(mask);
}

TEST_F(OffscreenTest, EmptyRectanglesCopyNothing) {
  World src(0, 0, 4, 4), dst(0, 0, 4, 4);
  src.Fill(0xFFFFFF);
  dst.Fill(0x000000);
  // The left and right edges are equal, so the width is 0 though the height is 2. It is tried once
  // as source and once as destination.
  RECT empty = {2, 2, 2, 4}, full = {0, 0, 4, 4};
  CopyBits(src.port, dst.port, &empty, &full, kCopyModeCopy, nullptr);
  CopyBits(src.port, dst.port, &full, &empty, kCopyModeCopy, nullptr);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.Pixel(x, y), 0u);
}

// The offscreen code asks the suite runtime's system question: one
// definition, answering BOOL, for every library that links both.
static_assert(std::is_same_v<decltype(SysIsWindowsNT()), BOOL>);

// TbRoundUp goes up to the next multiple and returns the value unchanged for a step of 0. Copy
// modes without an operation of their own, here 13, 64, 0 and 7, fall back to the plain source
// copy.
TEST_F(OffscreenTest, SmallHelpers) {
  EXPECT_EQ(SysIsWindowsNT(), 1);
  EXPECT_EQ(TbRoundUp(10, 4), 12);
  EXPECT_EQ(TbRoundUp(12, 4), 12);
  EXPECT_EQ(TbRoundUp(0, 4), 0);
  EXPECT_EQ(TbRoundUp(7, 0), 7);
  EXPECT_EQ(TbCopyModeToRop(15), 0xBB0226u);
  for (int16_t mode : {13, 64, 0, 7}) EXPECT_EQ(TbCopyModeToRop(mode), 0xCC0020u) << mode;
}

TEST_F(OffscreenTest, PackTo24HappensOnce) {
  World w(0, 0, 3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) w.Set(x, y, 0x010203 * (uint32_t)(1 + x + 3 * y));
  TbPack32To24(w.port->pixMap);
  EXPECT_EQ((*w.port->pixMap)->convert, kPixConvertPacked24);
  const uint8_t* base = reinterpret_cast<uint8_t*>((*w.port->pixMap)->baseAddr);
  std::vector<uint8_t> packed(base, base + 2 * 12);
  // Row 1 starts 12 bytes in (3 pixels x 3 bytes, rounded to 4).
  EXPECT_EQ(packed[0], 3);       // blue of pixel (0, 0)
  EXPECT_EQ(packed[3 + 2], 2);   // red of pixel (1, 0)
  EXPECT_EQ(packed[12], 3 * 4);  // blue of pixel (0, 1)
  // The convert mark set by the first call makes the second a no-op; packing already packed bytes
  // again would scramble them.
  TbPack32To24(w.port->pixMap);
  EXPECT_EQ(std::memcmp(packed.data(), base, packed.size()), 0);
}

TEST_F(OffscreenTest, FlipRowsKeepsWholeRowsAtOddWidths) {
  // 33 pixels at 1 bit need 5 bytes, so rows are 8 bytes long.
  BITMAPINFO header = {};
  header.bmiHeader.biWidth = 33;
  header.bmiHeader.biHeight = -3;
  header.bmiHeader.biBitCount = 1;
  uint8_t rows[3][8];
  for (int r = 0; r < 3; ++r)
    for (int b = 0; b < 8; ++b) rows[r][b] = (uint8_t)(r * 16 + b);
  TbFlipRows(&header, rows);
  for (int b = 0; b < 8; ++b) {
    EXPECT_EQ(rows[0][b], 2 * 16 + b);
    EXPECT_EQ(rows[1][b], 1 * 16 + b);
    EXPECT_EQ(rows[2][b], b);
  }
}

TEST_F(OffscreenTest, GWorldCallsFollowTheCurrentPort) {
  World w(0, 0, 4, 4);
  SetGWorld(w.port, nullptr);
  GWorldPtr got = nullptr;
  // A non-null start value proves that GetGWorld writes the device and does not merely leave it
  // alone.
  GDHandle device = reinterpret_cast<GDHandle>(1);
  GetGWorld(&got, &device);
  EXPECT_EQ(got, w.port);
  EXPECT_EQ(device, nullptr);
  GWorldPtr none = nullptr;
  RECT bounds = {0, 0, 4, 4};
  // No grow zone may step in while allocations are refused; the failure then has to reach the
  // caller as memFullErr, with the port variable still null.
  GrowZoneProcPtr previous = SetGrowZone(nullptr);
  TbLimitAllocations(0);
  EXPECT_EQ(NewGWorld(&none, 32, &bounds, nullptr, nullptr, 0), memFullErr);
  TbLimitAllocations(-1);
  SetGrowZone(previous);
  EXPECT_EQ(none, nullptr);
}

}  // namespace

namespace {

// A 16 x 16 icon whose image is the colour where the mask lets it show:
// the left half shows (mask bits 0), the right half keeps the screen.
HICON HalfIcon(COLORREF colour) {
  // The bitmap is made from the screen's DC because a fresh memory DC holds a monochrome bitmap,
  // and one compatible with it would lose the colour.
  HDC screen = GetDC(nullptr);
  HBITMAP image = CreateCompatibleBitmap(screen, 16, 16);
  ReleaseDC(nullptr, screen);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, image);
  HBRUSH brush = CreateSolidBrush(colour);
  RECT left{0, 0, 8, 16}, right{8, 0, 16, 16};
  FillRect(dc, &left, brush);
  // Where the mask bit is 1 the image is XORed onto the screen, so it has to be black there for
  // the screen to stay as it was.
  FillRect(dc, &right, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  // The bitmap must be out of the DC before the icon is made from it and before it is deleted.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(brush);
  BYTE rows[32];
  for (int y = 0; y < 16; ++y) {
    // One bit a pixel makes 2 bytes a row: the first covers x 0 to 7, the second x 8 to 15.
    rows[2 * y] = 0x00;
    rows[2 * y + 1] = 0xFF;
  }
  HBITMAP mask = CreateBitmap(16, 16, 1, 1, rows);
  ICONINFO info{TRUE, 0, 0, mask, image};
  HICON icon = CreateIconIndirect(&info);
  // CreateIconIndirect copies both bitmaps, so they are deleted here; the caller owns the returned
  // icon alone.
  DeleteObject(mask);
  DeleteObject(image);
  return icon;
}

TEST_F(OffscreenTest, PlotIconDrawsAtTheRectanglesCorner) {
  World w(0, 0, 40, 40);
  w.Fill(0x0000FF);
  SetPort(w.port);
  HICON icon = HalfIcon(RGB(255, 0, 0));
  ASSERT_NE(icon, nullptr);
  const int16_t before = QDError();
  // The rectangle is 20 x 28 but the icon is not stretched: it covers x 10 to 25 and y 12 to 27,
  // which is why (11, 29) keeps the background.
  const RECT at{10, 12, 30, 40};
  PlotIcon(&at, icon);
  EXPECT_EQ(QDError(), before);
  EXPECT_EQ(w.Pixel(11, 13), 0xFF0000u);  // the icon's left half
  EXPECT_EQ(w.Pixel(17, 27), 0xFF0000u);
  EXPECT_EQ(w.Pixel(20, 13), 0x0000FFu);  // its masked right half: the port as it was
  EXPECT_EQ(w.Pixel(11, 29), 0x0000FFu);  // below the icon's 16 rows
  EXPECT_EQ(w.Pixel(9, 13), 0x0000FFu);
  // Without a port or an icon nothing is drawn and the failure is counted.
  PlotIcon(&at, nullptr);
  EXPECT_NE(QDError(), before);
  SetPort(nullptr);
  PlotIcon(&at, icon);
  TbDisposeIcon(icon);
}

}  // namespace
