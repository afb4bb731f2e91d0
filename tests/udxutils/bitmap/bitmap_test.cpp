// The complex-object filter's bitmaps: conversion of raster types the
// device cannot take, frames drawn as paths, masked pictures as opaque
// strips.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "raster/rbbitmap.h"
#include "raster/rbhooks.h"
#include "raster/rbimage.h"
#include "raster/rbimgobj.h"
#include "suite/runtime/xform.h"
#include "tests/raster/image/bmpenv.h"
#include "udxutils/udxentry.h"
#include "udxutils/udxfilters.h"
#include "udxutils/udxrecords.h"

namespace {

// Drives the complex-object filter with small grey or CMYK pictures and checks what it hands to
// the device below it. The fixture puts the filter in front of a recording device: a test builds a
// picture, perhaps gives it a mask, sets the device's capabilities and draws. The filter either
// passes the picture on or calls the device with pieces of its own making, and the assertions read
// the recorded calls, rectangles, transforms and pixels. The row-counter hook is set outside the
// fixture's objects, so it has to be cleared after each test. The last test calls the bit-run
// search directly, with no device.
struct Strip {
  RECT rect;
  XfMatrix transform;
  int type;
  int width, height;
  std::vector<int> pixels;  // bottom row first
};

// Stands in for the output device. Tests change caps and failAt before drawing and read the other
// fields afterwards. The image pointers are kept only to compare identity with the source picture
// and must not be dereferenced later, while the strips hold copies of what is checked.
class BitmapDevice : public UdxDriver {
 public:
  BitmapDevice() : UdxDriver(nullptr) {}
  int32_t QueryCapability(int32_t cap, const void* arg) override {
    // cmykWord stays -1 until the colour-bitmap capability is asked for with an argument, so a
    // test can tell that the question was put and with what value.
    if (cap == UDX_CAP_COLOUR_BITMAP && arg) cmykWord = *static_cast<const int32_t*>(arg);
    return caps.count(cap) ? 1 : 0;
  }
  int32_t DrawBitmap(const UdxStyle* style, ImageObject* image, int32_t, const RECT* rect,
                     const XfMatrix* transform, const RECT*, int32_t, int32_t) override {
    // The capital letter marks a draw whose style still carries a fill; the small one marks a draw
    // without.
    log += style && style->fill ? "B" : "b";
    Strip s{};
    if (rect) s.rect = *rect;
    if (transform) s.transform = *transform;
    RasterImage* img = ImgGetImage(image);
    const RasterBitmap* h = img->header;
    s.type = h->type;
    s.width = h->width;
    s.height = h->height;
    // Only grey pictures have their pixels copied, as one byte a pixel is read here; for other
    // types the list stays empty.
    if (h->type == RASTER_GREY)
      for (int y = 0; y < h->height; ++y)
        for (int x = 0; x < h->width; ++x) s.pixels.push_back(RasterPixelAddress(h, x, y)[0]);
    strips.push_back(s);
    images.push_back(image);
    // The call is recorded before it can be refused, so a refused strip still counts in strips.
    // calls is already 1 at the first comparison, so a failAt of 0 refuses nothing.
    return ++calls == failAt ? 100 : 0;
  }
  // The comma operator appends to the log and then returns 0 for success, so the log keeps the
  // order of the calls.
  int32_t BeginGroup() override { return log += "G(", 0; }
  int32_t EndGroup() override { return log += ")", 0; }
  int32_t FillPathColour(const POINT*, const BYTE*, int32_t, const ColourRecord*) override { return log += "F", 0; }

  std::set<int> caps = {UDX_CAP_FILL, UDX_CAP_COLOUR_BITMAP, UDX_CAP_FILL_PATH_COLOUR};
  int32_t cmykWord = -1;
  std::string log;
  std::vector<Strip> strips;
  std::vector<ImageObject*> images;
  int calls = 0;
  int failAt = 0;
};

// The grey picture's pixel at (x, y) is 10 x + y.
ImageObject* GreyPicture(int width, int height) {
  ImageObject* o = ImgCreate(RASTER_GREY, nullptr, width, height, 0, 0);
  RasterBitmap* b = RasterImageGetBitmap(ImgGetImage(o));
  // Each value names its own pixel as long as y stays below 10 and the sum within a byte: in an 8
  // x 4 picture the largest is 10 * 7 + 3 = 73.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) RasterPixelAddress(b, x, y)[0] = static_cast<uint8_t>(10 * x + y);
  RasterFreeBitmap(b);
  return o;
}

// Sets the mask from rows of '#' (set) and '.' (clear), the first string
// the bottom row.
void SetMask(ImageObject* o, const std::vector<std::string>& rows) {
  // The first row sets the width, so there must be at least one row and none may be shorter than
  // the first.
  const int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
  ImageObject* grey = ImgCreate(RASTER_GREY, nullptr, w, h, 0, 0);
  RasterBitmap* b = RasterImageGetBitmap(ImgGetImage(grey));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) RasterPixelAddress(b, x, y)[0] = rows[y][x] == '#' ? 255 : 0;
  RasterFreeBitmap(b);
  ASSERT_EQ(1, ImgSetMask(o, grey));
  ImgRelease(grey);
}

// The image output layer's row counter, as that layer defines it.
int32_t CountSetRows(int32_t first, uint32_t stride, const uint8_t* bits, int32_t width, int32_t height,
                     int32_t column) {
  // Counts the rows from first on whose bits are all set from column up to width, stopping at the
  // first clear bit. The leftmost pixel is the highest bit of its byte. With kMask, starting at
  // row 0 gives 2 and starting at row 2 gives 0.
  int32_t n = 0;
  for (int32_t y = first; y < height; ++y, ++n) {
    const uint8_t* row = bits + size_t(stride) * y;
    for (int32_t x = column; x < width; ++x)
      if (!((row[x >> 3] >> (7 - (x & 7))) & 1)) return n;
  }
  return n;
}

class ComplexBitmaps : public imagetest::BmpEnv {
 protected:
  void TearDown() override {
    // The hook setting outlasts a test; left in place, it would make the test without a row
    // counter join the full rows.
    UdxSetImageHooks(nullptr);
    filter.SetNext(nullptr);
    imagetest::BmpEnv::TearDown();
  }
  int32_t Draw(ImageObject* o, const RECT& dest, const RECT* visible = nullptr, const XfMatrix* t = nullptr) {
    // Kind 3 draws no frame, so the device sees bitmap calls only.
    return filter.DrawBitmap(&style, o, 3, &dest, t, visible, 0, 0);
  }
  // Must stay declared before filter, which takes its address on construction; this way it is also
  // destroyed after the filter.
  BitmapDevice dev;
  UdxComplexObjectFilter filter{nullptr, &dev};
  FillRecord fill{};
  UdxStyle style{nullptr, nullptr, nullptr, 0, 0};
};

// One mask for three cases: two neighbouring full rows that can be joined, a row with two separate
// runs (columns 2-4 and 6-7), and an empty row that must give no strip.
const std::vector<std::string> kMask = {
    "########",  // row 0
    "########",  // row 1
    "..###.##",  // row 2
    "........",  // row 3
};
// The edges are inclusive and y grows upwards: 0 to 799 is 800 units for 8 columns, 0 to 399 is
// 400 units for 4 rows.
const RECT kDest = {0, 399, 799, 0};  // 100 design units a mask pixel

TEST_F(ComplexBitmaps, FullRowsAreOneTallStripAndTheOthersGoRunByRun) {
  UdxImageHooks hooks{&CountSetRows};
  UdxSetImageHooks(&hooks);
  ImageObject* o = GreyPicture(8, 4);
  SetMask(o, kMask);
  EXPECT_EQ(0, Draw(o, kDest));
  ASSERT_EQ(dev.strips.size(), 3u);
  const Strip& tall = dev.strips[0];
  EXPECT_EQ(tall.width, 8);
  EXPECT_EQ(tall.height, 2);
  EXPECT_EQ(tall.rect.left, 0);
  EXPECT_EQ(tall.rect.right, 800);
  EXPECT_EQ(tall.rect.bottom, 0);
  EXPECT_EQ(tall.rect.top, 200);
  // The strip holds the picture's pixels from its row and column.
  ASSERT_EQ(tall.pixels.size(), 16u);
  EXPECT_EQ(tall.pixels[0], 0);
  // Row 1, column 3 of the strip: 10 * 3 + 1 = 31.
  EXPECT_EQ(tall.pixels[8 + 3], 31);
  const Strip& run = dev.strips[1];
  EXPECT_EQ(run.width, 3);
  EXPECT_EQ(run.height, 1);
  EXPECT_EQ((std::vector<LONG>{run.rect.left, run.rect.top, run.rect.right, run.rect.bottom}),
            (std::vector<LONG>{200, 300, 500, 200}));
  // Columns 2 to 4 of row 2, which shows that the strip was cut at the run's own column and row.
  EXPECT_EQ(run.pixels, (std::vector<int>{22, 32, 42}));
  EXPECT_EQ(dev.strips[2].rect.left, 600);
  EXPECT_EQ(dev.strips[2].width, 2);
  for (ImageObject* strip : dev.images) EXPECT_NE(strip, o);
  ImgRelease(o);
}

TEST_F(ComplexBitmaps, WithoutTheRowCounterEveryRowGoesRunByRun) {
  ImageObject* o = GreyPicture(8, 4);
  SetMask(o, kMask);
  EXPECT_EQ(0, Draw(o, kDest));
  // Rows 0 and 1 give one strip each and row 2 gives two.
  ASSERT_EQ(dev.strips.size(), 4u);
  EXPECT_EQ(dev.strips[0].rect.top, 100);
  EXPECT_EQ(dev.strips[1].rect.bottom, 100);
  EXPECT_EQ(dev.strips[1].width, 8);
  ImgRelease(o);
}

TEST_F(ComplexBitmaps, AVisibleRectangleOutsideTheMaskDrawsNothing) {
  ImageObject* o = GreyPicture(8, 4);
  SetMask(o, kMask);
  RECT away = {5000, 6000, 6000, 5000};
  EXPECT_EQ(0, Draw(o, kDest, &away));
  EXPECT_TRUE(dev.strips.empty());
  // A visible rectangle over the right half keeps its columns only.
  RECT right = {400, 399, 799, 0};
  EXPECT_EQ(0, Draw(o, kDest, &right));
  ASSERT_FALSE(dev.strips.empty());
  // Row 2's first run begins at column 2, or 200 units, so this holds only if the run is cut to
  // start at column 4.
  for (const Strip& s : dev.strips) EXPECT_GE(s.rect.left, 400);
  ImgRelease(o);
}

// The device layer's start-up gives the strips the image output layer's
// row counter: the two full rows go out as one tall strip.
TEST_F(ComplexBitmaps, StartUpConnectsTheImageLayersRowCounter) {
  // These hooks also outlast the test, so a copy is taken before start-up and put back after
  // shut-down.
  const RasterOutputHooks rasterHooks = RasterGetOutputHooks();
  ASSERT_EQ(UdxStartup(), 1);
  ImageObject* o = GreyPicture(8, 4);
  SetMask(o, kMask);
  EXPECT_EQ(0, Draw(o, kDest));
  // Three strips, not four, prove that a counter is connected, since this test sets none itself.
  ASSERT_EQ(dev.strips.size(), 3u);
  EXPECT_EQ(dev.strips[0].width, 8);
  EXPECT_EQ(dev.strips[0].height, 2);
  ImgRelease(o);
  UdxShutdown();
  RasterSetOutputHooks(&rasterHooks);
}

TEST_F(ComplexBitmaps, StripsStopAtTheFirstRefusalAndGiveItsResult) {
  ImageObject* o = GreyPicture(8, 4);
  SetMask(o, kMask);
  // Without a row counter four strips would go out; the second, row 1, is refused and row 2 is
  // never tried.
  dev.failAt = 2;
  EXPECT_EQ(100, Draw(o, kDest));
  EXPECT_EQ(dev.strips.size(), 2u);
  ImgRelease(o);
}

TEST_F(ComplexBitmaps, StripTransformsPlaceEachStripWhereTheWholeWouldBe) {
  UdxImageHooks hooks{&CountSetRows};
  UdxSetImageHooks(&hooks);
  ImageObject* o = GreyPicture(8, 4);
  SetMask(o, kMask);
  XfMatrix twice;
  XfSetIdentity(&twice);
  XfScaleAbout(&twice, 2, 2, 0, 0);
  EXPECT_EQ(0, Draw(o, kDest, nullptr, &twice));
  ASSERT_EQ(dev.strips.size(), 3u);
  // The run at (200, 200): the device puts its corner at 200 + t(0) = 400.
  const XfMatrix& t = dev.strips[1].transform;
  EXPECT_DOUBLE_EQ(t.m[0], 2);
  EXPECT_DOUBLE_EQ(t.m[4], 2);
  // The device adds the offset to the strip's unscaled corner. The whole picture's doubling takes
  // 200 to 400, so the offset must be 400 - 200 = 200. The first strip would not show this, as its
  // corner lies at 0.
  EXPECT_DOUBLE_EQ(t.m[2], 200);
  EXPECT_DOUBLE_EQ(t.m[5], 200);
  ImgRelease(o);
}

TEST_F(ComplexBitmaps, DevicesWithMaskedBitmapsOrPicturesWithoutMasksGetThePictureItself) {
  ImageObject* o = GreyPicture(8, 4);
  EXPECT_EQ(0, Draw(o, kDest));
  ASSERT_EQ(dev.images.size(), 1u);
  EXPECT_EQ(dev.images[0], o);
  SetMask(o, kMask);
  dev.caps.insert(UDX_CAP_MASKED_BITMAPS);
  EXPECT_EQ(0, Draw(o, kDest));
  ASSERT_EQ(dev.images.size(), 2u);
  EXPECT_EQ(dev.images[1], o);
  ImgRelease(o);
}

TEST_F(ComplexBitmaps, CmykPicturesAreConvertedForDevicesWithoutThem) {
  ImageObject* o = ImgCreate(RASTER_CMYK, nullptr, 4, 4, 0, 0);
  ASSERT_NE(o, nullptr);
  dev.caps.erase(UDX_CAP_COLOUR_BITMAP);
  EXPECT_EQ(0, Draw(o, kDest));
  EXPECT_EQ(dev.cmykWord, 1);
  ASSERT_EQ(dev.strips.size(), 1u);
  EXPECT_EQ(dev.strips[0].type, RASTER_RGB);
  EXPECT_NE(dev.images[0], o);
  // With the capability the picture goes as it is.
  dev.caps.insert(UDX_CAP_COLOUR_BITMAP);
  EXPECT_EQ(0, Draw(o, kDest));
  EXPECT_EQ(dev.images[1], o);
  EXPECT_EQ(dev.strips[1].type, RASTER_CMYK);
  ImgRelease(o);
}

TEST_F(ComplexBitmaps, AFrameTheDeviceCannotFillIsDrawnAsAPathFirst) {
  ImageObject* o = GreyPicture(8, 4);
  ColourRecord red{};
  red.model = CLR_MODEL_RGB;
  red.c[2] = 255;
  UdxUniformFill(&fill, &red);
  style.fill = &fill;
  // The path-fill capability stays in the set, which leaves the filter a way to draw the frame.
  dev.caps.erase(UDX_CAP_FILL);
  EXPECT_EQ(0, filter.DrawBitmap(&style, o, 1, &kDest, nullptr, nullptr, 0, 0));
  // The frame's fill emulated in a group, then the picture without fill.
  EXPECT_EQ(dev.log, "G(F)b");
  // Kinds above 2 have no frame.
  dev.log.clear();
  EXPECT_EQ(0, filter.DrawBitmap(&style, o, 3, &kDest, nullptr, nullptr, 0, 0));
  EXPECT_EQ(dev.log, "B");
  ImgRelease(o);
}

TEST(BitRuns, RunsOfSetBitsAreFoundAndCutAtTheLimit) {
  // Row 0: bits 3-12 set, then 16-31.
  const uint8_t bits[4] = {0x1F, 0xF8, 0xFF, 0xFF};
  int32_t start = -1, length = -1;
  ASSERT_EQ(1, UdxFindBitRun(0, 4, bits, 32, 0, &start, &length));
  EXPECT_EQ(start, 3);
  EXPECT_EQ(length, 10);
  ASSERT_EQ(1, UdxFindBitRun(0, 4, bits, 32, 13, &start, &length));
  EXPECT_EQ(start, 16);
  EXPECT_EQ(length, 16);
  // The limit is exclusive: with 20 the run from 16 ends at bit 19, so its length is 4. With 16,
  // only the clear bits 13 to 15 are left and the search returns 0.
  ASSERT_EQ(1, UdxFindBitRun(0, 4, bits, 20, 13, &start, &length));
  EXPECT_EQ(length, 4);
  EXPECT_EQ(0, UdxFindBitRun(0, 4, bits, 16, 13, &start, &length));
}

}  // namespace
