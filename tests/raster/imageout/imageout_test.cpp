// Placed pictures on drawing devices, their corner geometry and the mask
// row tests.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gdiutils/gdufill.h"
#include "platform/kernel/globalmem.h"
#include "raster/rbbitmap.h"
#include "raster/rbhooks.h"
#include "raster/rbimage.h"
#include "raster/rbimgobj.h"
#include "raster/rbimgout.h"
#include "raster/rbpalette.h"
#include "tests/raster/rasterfixture.h"
#include "udxutils/udxbase.h"
#include "udxutils/udxentry.h"
#include "udxutils/udxhandle.h"

using rastertest::Bitmap;
using rastertest::Palette;
using rastertest::Row;

namespace {

// What the stand-in device received.
struct Received {
  int calls = 0;
  int kind = 0;
  bool hasFill = false, hasOutline = false;
  FillRecord fill{};
  OutlineRecord outline{};
  RECT rect{}, crop{};
  XfMatrix matrix{};
  // Starting at -1 keeps a 0 passed by the engine apart from no call at all.
  int render = -1, extra = -1;
  int imageType = 0, imageBits = 0;
  int inherited = 0;
};
// Shared by all recorders, because the tests hold only a device handle and have no way to reach
// the driver object behind it.
Received g_got;

// A device driver that draws nothing and copies its arguments into g_got. It returns 7 from
// DrawBitmap and 9 from InheritState, so a test can tell that the driver's own result came back
// through the layers above.
class Recorder : public UdxDriver {
 public:
  explicit Recorder(UdxDeviceHandle* owner) : UdxDriver(owner) {}
  UdxDevice* CloneOnto(UdxDevice* target) override { return target; }
  int32_t QueryCapability(int32_t, const void*) override { return 1; }
  int32_t IsValid() override { return 1; }
  int32_t DrawBitmap(const UdxStyle* style, ImageObject* image, int32_t kind, const RECT* imageRect,
                     const XfMatrix* transform, const RECT* crop, int32_t render, int32_t extra) override {
    ++g_got.calls;
    g_got.kind = kind;
    g_got.hasFill = style && style->fill;
    g_got.hasOutline = style && style->outline;
    // Fill and outline are copied by value, since the caller's records may be gone by the time a
    // test looks at them.
    if (g_got.hasFill) g_got.fill = *style->fill;
    if (g_got.hasOutline) g_got.outline = *style->outline;
    g_got.rect = *imageRect;
    // Only the crop may be null here, and it is then recorded as all zeros; the rectangle and the
    // transform are read unconditionally.
    g_got.crop = crop ? *crop : RECT{};
    g_got.matrix = *transform;
    g_got.render = render;
    g_got.extra = extra;
    // The type and depth are read during the call, because the image may not outlive it.
    RasterImage* main = ImgGetImage(image);
    g_got.imageType = RasterImageType(main);
    g_got.imageBits = RasterImageBitsPerPixel(main);
    return 7;
  }
  int32_t InheritState(UdxDevice*) override {
    ++g_got.inherited;
    return 9;
  }
};

constexpr int32_t kType = UDX_DEVICE_CALLBACK;
UdxDevice* MakeRecorder(int32_t, UdxDeviceHandle* owner, void*) { return new Recorder(owner); }

// Puts the recorder in place of the callback back end for the length of a test. Two can be alive
// at once: the inner one then saves the recorder's maker as its old one, so they must be destroyed
// in reverse order for the first back end to return.
struct Device {
  UdxBackEndMaker old;
  UdxDeviceHandle* h;
  Device() {
    // Registration comes before UdxCreateDevice, which is what has to find the recorder's maker.
    old = UdxRegisterBackEnd(kType, &MakeRecorder);
    UdxStartup();
    h = UdxCreateDevice(kType, nullptr);
    // Cleared last, so that nothing recorded while the device was being made counts.
    g_got = Received{};
  }
  ~Device() {
    UdxDestroyDevice(h);
    UdxShutdown();
    UdxRegisterBackEnd(kType, old);
  }
};

RasterBitmap* Filled(int type, int w, int h, int value) {
  RasterBitmap* b = RasterCreateBitmap(type, w, h, 0, 0);
  RasterFillBits(b, value);
  return b;
}

// A packed DIB of the depth in a movable block.
HGLOBAL PackedDib(int bits, int w, int h) {
  // Up to 8 bits the colour table is full: 16 entries for 4 bits, 256 for 8, none for deeper
  // pictures.
  const int entries = bits <= 8 ? 1 << bits : 0;
  // Rows are rounded up to 32 bits: 7 pixels take 4 bytes at 4 bits (28 bits) and 8 bytes at 8
  // bits (56 bits).
  const int stride = ((w * bits + 31) / 32) * 4;
  const size_t size = sizeof(BITMAPINFOHEADER) + 4 * entries + static_cast<size_t>(stride) * h;
  // Zeroed memory matters beyond the pixels: it leaves the compression at none and the used colour
  // count at 0, which means a full table.
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  auto* info = static_cast<BITMAPINFO*>(GlobalLock(g));
  info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info->bmiHeader.biWidth = w;
  info->bmiHeader.biHeight = h;
  info->bmiHeader.biPlanes = 1;
  info->bmiHeader.biBitCount = static_cast<WORD>(bits);
  // RGBQUAD lists blue first. Blue wraps from entry 37 on, where 259 is stored as 3.
  for (int i = 0; i < entries; ++i)
    info->bmiColors[i] = RGBQUAD{static_cast<BYTE>(i * 7), static_cast<BYTE>(255 - i), static_cast<BYTE>(i), 0};
  // The handle is returned unlocked, and the caller has to free it.
  GlobalUnlock(g);
  return g;
}

}  // namespace

TEST(ImageOnDevice, OneBitPicturesGoWithWhiteFillAndBlackOutline) {
  Device d;
  Bitmap mono(Filled(RASTER_MONO, 20, 10, 0xAA));
  // Left, top, right, bottom with y pointing up, so the top is the larger number: 200 wide and 300
  // high.
  const RasterRect placement{100, 500, 300, 200};
  EXPECT_EQ(ImgDrawBitmapOnDevice(d.h, mono, &placement), 7);
  ASSERT_EQ(g_got.calls, 1);
  EXPECT_EQ(g_got.kind, 2);
  ASSERT_TRUE(g_got.hasFill);
  ASSERT_TRUE(g_got.hasOutline);
  EXPECT_EQ(FillType(&g_got.fill), FILL_UNIFORM);
  ColourRecord c;
  // The colour of a uniform fill is stored 4 bytes into the record.
  ClrRecordLoad(&c, g_got.fill.bytes + 4);
  EXPECT_EQ(c.model, CLR_MODEL_RGB);
  EXPECT_EQ(c.c[0], 255);
  EXPECT_EQ(c.c[1], 255);
  EXPECT_EQ(c.c[2], 255);
  EXPECT_EQ(g_got.outline.flags, 2);
  EXPECT_EQ(g_got.outline.width, 254);
  EXPECT_EQ(g_got.outline.nibStretch, 100);
  EXPECT_TRUE(XfIsIdentity(&g_got.outline.penMatrix));
  EXPECT_EQ(g_got.outline.colour.model, CLR_MODEL_RGB);
  // The OR is 0 only if all three components are 0, which is black.
  EXPECT_EQ(g_got.outline.colour.c[0] | g_got.outline.colour.c[1] | g_got.outline.colour.c[2], 0);
  EXPECT_EQ(g_got.outline.capStyle, 0);
  EXPECT_EQ(g_got.outline.dashCount, 0);
  // The placement as a translation and a rectangle hanging from the origin.
  EXPECT_EQ(g_got.matrix.m[2], 100);
  // The translation carries the placement's left-top corner (100, 500); the rectangle therefore
  // starts at 0, 0.
  EXPECT_EQ(g_got.matrix.m[5], 500);
  EXPECT_EQ(g_got.matrix.m[0], 1);
  EXPECT_EQ(g_got.matrix.m[4], 1);
  EXPECT_EQ(g_got.rect.left, 0);
  EXPECT_EQ(g_got.rect.top, 0);
  EXPECT_EQ(g_got.rect.right, 200);
  // Bottom minus top, 200 - 500, is negative because the rectangle hangs down from its origin.
  EXPECT_EQ(g_got.rect.bottom, -300);
  // With no crop requested the device still gets one, as wide as the whole picture.
  EXPECT_EQ(g_got.crop.right, 200);
  EXPECT_EQ(g_got.render, 0);
  EXPECT_EQ(g_got.extra, 0);
}

TEST(ImageOnDevice, ColourPicturesGoWithKindFiveAndNoColours) {
  Device d;
  Bitmap rgb(Filled(RASTER_RGB, 8, 8, 40));
  const RasterRect placement{0, 10, 10, 0};
  EXPECT_EQ(ImgDrawBitmapOnDevice(d.h, rgb, &placement), 7);
  EXPECT_EQ(g_got.kind, 5);
  EXPECT_FALSE(g_got.hasFill);
  EXPECT_FALSE(g_got.hasOutline);
  EXPECT_EQ(g_got.imageBits, 24);
}

TEST(ImageOnDevice, FourBitDibsAreCopiedToEightBitsOthersDrawnInPlace) {
  Device d;
  const RasterRect placement{0, 10, 10, 0};
  HGLOBAL four = PackedDib(4, 7, 3);
  EXPECT_EQ(ImgDrawDibOnDevice(d.h, four, &placement), 7);
  EXPECT_EQ(g_got.imageType, RASTER_PALETTED);
  // The 4-bit picture reaches the device with 8 bits a pixel.
  EXPECT_EQ(g_got.imageBits, 8);
  HGLOBAL eight = PackedDib(8, 7, 3);
  EXPECT_EQ(ImgDrawDibOnDevice(d.h, eight, &placement), 7);
  EXPECT_EQ(g_got.imageBits, 8);
  EXPECT_EQ(g_got.calls, 2);
  // The draw calls leave the blocks to their owner, so they are freed here.
  GlobalFree(four);
  GlobalFree(eight);
  EXPECT_EQ(ImgDrawDibOnDevice(d.h, nullptr, &placement), 201);
}

TEST(ImageOnDevice, FailuresAndUnsetHooks) {
  const RasterRect placement{0, 10, 10, 0};
  Bitmap rgb(Filled(RASTER_RGB, 8, 8, 40));
  // The failure codes differ by entry point: 201 for a missing bitmap, 100 for a missing image
  // object, and 0 from the device layer when it is handed no devices.
  EXPECT_EQ(ImgDrawBitmapOnDevice(nullptr, nullptr, &placement), 201);
  EXPECT_EQ(ImgDrawOnDevice(nullptr, nullptr, &placement), 100);
  EXPECT_EQ(UdxInheritState(nullptr, nullptr), 0);
  // Without the device layer's entries: 100, nothing done.
  const RasterOutputHooks saved = RasterGetOutputHooks();
  // From here to the restoring call only non-fatal checks are used, so the saved hooks do go back
  // in and later tests find them.
  RasterSetOutputHooks(nullptr);
  // A non-null pointer that is no device: the calls below have to give up before they look at what
  // it points to.
  int marker = 0;
  EXPECT_EQ(ImgDrawBitmapOnDevice(&marker, rgb, &placement), 100);
  EXPECT_EQ(UdxInheritState(&marker, &marker), 100);
  // Without a hook the caller's default comes back, here 32.
  EXPECT_EQ(RasterHookPmGetIniIntDef(12567, 32), 32);
  EXPECT_EQ(RasterHookPmGetIniInt(0), 0);
  EXPECT_EQ(RasterHookFillPath(nullptr, 0, nullptr, nullptr, nullptr, nullptr), 0);
  RasterSetOutputHooks(&saved);
}

TEST(ImageOnDevice, InheritStateReachesTheDevice) {
  Device d;
  // Its constructor clears g_got again, so both devices have to exist before the call that is
  // counted.
  Device other;
  EXPECT_EQ(UdxInheritState(d.h, other.h), 9);
  EXPECT_EQ(g_got.inherited, 1);
}

TEST(ImageGeometry, CornersUnderAQuarterTurn) {
  XfMatrix m;
  XfSetIdentity(&m);
  // Angles are in millionths of a degree. A quarter turn takes (x, y) to (-y, x), so (20, 10)
  // lands on (-10, 20) and the result spans x -10 to 0 and y 0 to 20.
  XfRotate(&m, 90000000);
  const RasterRect r{0, 10, 20, 0};
  RasterRect out;
  ImgRectCorners(&out, &m, &r);
  EXPECT_EQ(out.left, -10);
  EXPECT_EQ(out.top, 20);
  EXPECT_EQ(out.right, 0);
  EXPECT_EQ(out.bottom, 0);
  POINT p[4];
  ImgTransformRectCorners(&m, &r, p);
  // Here the corners keep their own order instead of being sorted into a rectangle.
  EXPECT_EQ(p[1].x, -10);  // (left, top) turned
  EXPECT_EQ(p[1].y, 0);
}

// The counters start at a given row and stop at the first row that fails; later rows that would
// pass again are not counted.
TEST(ImageMasks, SetRowsFromAColumnReadOnlyThatColumnOn) {
  Bitmap mask(RasterCreateBitmap(RASTER_MONO, 40, 6, 0, 0));
  RasterFillBits(mask, 0xFF);
  rastertest::SetBit(mask, 10, 1, false);  // before column 20: not looked at
  rastertest::SetBit(mask, 39, 3, false);  // the last pixel of row 3
  const int stride = static_cast<int>(mask->stride);
  // Rows 0 to 2 pass, since the clear pixel of row 1 lies left of column 20; row 3 stops the
  // count.
  EXPECT_EQ(ImgCountSetRows(0, stride, mask->bits, 40, 6, 20), 3);
  // From column 0 the clear pixel in row 1 is seen, which leaves row 0 alone.
  EXPECT_EQ(ImgCountSetRows(0, stride, mask->bits, 40, 6, 0), 1);
  EXPECT_EQ(ImgCountSetRows(4, stride, mask->bits, 40, 6, 20), 2);
  // Starting at the width leaves no column to test, and that counts as no rows, not as all of
  // them.
  EXPECT_EQ(ImgCountSetRows(0, stride, mask->bits, 40, 6, 40), 0);
  // A width of 39 leaves pixel 39 out, so all six rows pass.
  EXPECT_EQ(ImgCountSetRows(0, stride, mask->bits, 39, 6, 20), 6);
  RasterFillBits(mask, 0);
  rastertest::SetBit(mask, 5, 2, true);
  EXPECT_EQ(ImgCountClearRows(stride, mask->bits, 40, 6), 2);
  // The set pixel is in column 5, just outside a width of 5.
  EXPECT_EQ(ImgCountClearRows(stride, mask->bits, 5, 6), 6);
}

TEST(ImageMasks, RunsOfSetPixels) {
  uint8_t row[8] = {0x00, 0x0F, 0xFF, 0xF0, 0x00, 0x81, 0, 0};
  int start = -1, length = -1;
  ASSERT_EQ(ImgNextSetRun(row, 64, 0, &start, &length), 1);
  // The run crosses byte borders: the low half of byte 1, all of byte 2 and the high half of byte
  // 3 make pixels 12 to 27.
  EXPECT_EQ(start, 12);
  EXPECT_EQ(length, 16);
  ASSERT_EQ(ImgNextSetRun(row, 64, 28, &start, &length), 1);
  // 0x81 sets pixels 40 and 47 with a gap between them, so this run is one pixel long.
  EXPECT_EQ(start, 40);
  EXPECT_EQ(length, 1);
  ASSERT_EQ(ImgNextSetRun(row, 20, 0, &start, &length), 1);
  // Pixels 12 to 19 remain when the row ends at column 20.
  EXPECT_EQ(length, 8);  // cut at the end column
  EXPECT_EQ(ImgNextSetRun(row, 64, 48, &start, &length), 0);
}

TEST(ImageMasks, ClearAndFullMasks) {
  // A width of 33 puts the last pixel alone in a fifth byte, so the checks must handle a partly
  // used byte at the end of a row.
  RasterImage* mask = RasterImageCreate(RASTER_MONO, nullptr, 33, 5, 0, 0);
  ASSERT_NE(mask, nullptr);
  RasterFillBits(mask->header, 0);
  EXPECT_EQ(ImgIsMaskClear(mask), 1);
  EXPECT_EQ(ImgIsMaskFull(mask), 0);
  RasterFillBits(mask->header, 0xFF);
  EXPECT_EQ(ImgIsMaskClear(mask), 0);
  EXPECT_EQ(ImgIsMaskFull(mask), 1);
  RasterImageFree(mask);
  // A missing mask does not count as full.
  EXPECT_EQ(ImgIsMaskFull(nullptr), 0);
}
