// Path masks through the raster device's type, and 1-bit DIBs turned into
// raster bitmaps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "color/clrmodel.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/globalmem.h"
#include "raster/rbbitmap.h"
#include "udxutils/udxbase.h"
#include "udxutils/udxhandle.h"

namespace {

// Stands in for the raster device: makes the bitmap its record asks for
// and records the calls that reach it.
class MaskBackEnd : public UdxDriver {
 public:
  explicit MaskBackEnd(UdxDeviceHandle* owner) : UdxDriver(owner) {}
  ~MaskBackEnd() override { ++destroyed; }

  // The device is made and destroyed inside UdxPathToMaskBitmap, so a test never holds the object.
  // What it saw is kept in statics that outlive it.
  static inline int destroyed = 0;
  static inline int valid = 1;
  static inline UdxRasterParams seen{};
  static inline std::vector<std::string> log;
  static inline std::vector<POINT> points;
  static inline std::vector<BYTE> types;

  // The record is copied after the bitmap has been put into it, so seen.bitmap is the pointer a
  // test can compare with the mask it gets back. With valid at 0 no bitmap is made, yet a device
  // is still returned, so that the refusal comes from IsValid.
  static UdxDevice* Make(int32_t, UdxDeviceHandle* owner, void* params) {
    auto* record = static_cast<UdxRasterParams*>(params);
    if (valid) record->bitmap = RasterCreateBitmap(RASTER_MONO, record->width, record->height, 0, 0);
    seen = *record;
    return new MaskBackEnd(owner);
  }

  UdxDevice* CloneOnto(UdxDevice* target) override { return target; }
  int32_t IsValid() override { return valid; }
  int32_t Clear(int32_t reserved, const ColourRecord* c) override {
    log.push_back("Clear " + std::to_string(reserved) + " " + Colour(c));
    return 0;
  }
  // Copies the nodes, because the test reads them after the drawing call has returned.
  int32_t FillPathColour(const POINT* p, const BYTE* t, int32_t count, const ColourRecord* c) override {
    log.push_back("FillPathColour " + std::to_string(count) + " " + Colour(c));
    points.assign(p, p + count);
    types.assign(t, t + count);
    return 0;
  }

  // Gives the model, then components 2, 1 and 0, so white in model 5 reads "5:255,255,255".
  static std::string Colour(const ColourRecord* c) {
    return std::to_string(c->model) + ":" + std::to_string(c->c[2]) + "," + std::to_string(c->c[1]) + "," +
           std::to_string(c->c[0]);
  }
};

class MaskTest : public ::testing::Test {
 protected:
  // The statics are shared by all tests of the fixture, so counts and log entries left by one test
  // would fail the exact comparisons of the next. The nodes need no reset, since FillPathColour
  // replaces them.
  void SetUp() override {
    MaskBackEnd::destroyed = 0;
    MaskBackEnd::valid = 1;
    MaskBackEnd::seen = {};
    MaskBackEnd::log.clear();
  }
  // Takes the fake back end off again, so that the test of the built-in device does not depend on
  // the order in which the tests run.
  void TearDown() override { UdxRegisterBackEnd(UDX_DEVICE_RASTER, nullptr); }
};

// The last node repeats the first point, and its type 0x48 joins the line bit 0x40 with the
// closing bit 0x08.
const POINT kTriangle[4] = {{0, 0}, {1000, 0}, {500, 800}, {0, 0}};
const BYTE kTriangleTypes[4] = {0x08, 0x40, 0x40, 0x48};
// In RECT order this is left 0, top 1000, right 1000, bottom 0: y grows upwards.
const RECT kRect = {0, 1000, 1000, 0};

TEST_F(MaskTest, TheRasterDeviceDrawsTheMask) {
  // The built-in raster device: a 1-bit bitmap, white inside the path.
  RasterBitmap* mask = UdxPathToMaskBitmap(16, 8, 4, kTriangle, kTriangleTypes, &kRect);
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->type, RASTER_MONO);
  EXPECT_EQ(mask->width, 16);
  EXPECT_EQ(mask->height, 8);
  // The leftmost pixel of a byte is its highest bit: x = 8 shifts by 7, x = 15 by 0.
  auto bit = [&](int x, int y) { return (RasterPixelAddress(mask, x, y)[0] >> (7 - x % 8)) & 1; };
  // A pixel is 62.5 by 125 units here, so the centre of (8, 1) is near (531, 187), where the
  // triangle reaches from about 117 to 883.
  EXPECT_EQ(bit(8, 1), 1);   // inside, near the base
  EXPECT_EQ(bit(1, 6), 0);   // outside, left of the apex
  EXPECT_EQ(bit(15, 6), 0);
  UdxFreeMaskBitmap(mask);
}

TEST_F(MaskTest, ClearsBlackFillsWhiteAndHandsBackTheBitmap) {
  UdxRegisterBackEnd(UDX_DEVICE_RASTER, &MaskBackEnd::Make);
  RasterBitmap* mask = UdxPathToMaskBitmap(16, 8, 4, kTriangle, kTriangleTypes, &kRect);
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask, MaskBackEnd::seen.bitmap);
  EXPECT_EQ(mask->width, 16);
  EXPECT_EQ(mask->height, 8);
  // The whole log is compared, so a swapped order or a second clear or fill fails as well.
  const std::vector<std::string> want = {"Clear 0 5:0,0,0", "FillPathColour 4 5:255,255,255"};
  EXPECT_EQ(MaskBackEnd::log, want);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(MaskBackEnd::points[i].x, kTriangle[i].x) << i;
    EXPECT_EQ(MaskBackEnd::points[i].y, kTriangle[i].y) << i;
    EXPECT_EQ(MaskBackEnd::types[i], kTriangleTypes[i]) << i;
  }
  // The record the device was made on.
  const UdxRasterParams& p = MaskBackEnd::seen;
  EXPECT_EQ(p.isDib, 0);
  EXPECT_EQ(p.create, 1);
  EXPECT_EQ(p.kind, 1);
  EXPECT_EQ(p.width, 16);
  EXPECT_EQ(p.height, 8);
  EXPECT_EQ(p.left, 0);
  EXPECT_EQ(p.top, 1000);
  EXPECT_EQ(p.right, 1000);
  EXPECT_EQ(p.bottom, 0);
  EXPECT_EQ(p.fountainSteps, 10);
  EXPECT_EQ(p.limitWord, 100);
  EXPECT_EQ(p.word14, 1);
  EXPECT_EQ(p.word20, 1);
  EXPECT_EQ(p.ditherSelector, 3);
  EXPECT_EQ(p.word22, 10);
  EXPECT_EQ(p.dib, nullptr);
  EXPECT_EQ(p.smoothing, nullptr);
  // The device is gone before the bitmap is handed back.
  EXPECT_EQ(MaskBackEnd::destroyed, 1);
  EXPECT_EQ(UdxFreeMaskBitmap(mask), 1);
}

TEST_F(MaskTest, AnInvalidDeviceGivesNullAndIsDestroyed) {
  UdxRegisterBackEnd(UDX_DEVICE_RASTER, &MaskBackEnd::Make);
  MaskBackEnd::valid = 0;
  EXPECT_EQ(UdxPathToMaskBitmap(16, 8, 4, kTriangle, kTriangleTypes, &kRect), nullptr);
  EXPECT_EQ(MaskBackEnd::destroyed, 1);
  // An empty log shows that validity is asked before anything is drawn.
  EXPECT_TRUE(MaskBackEnd::log.empty());
}

// A packed DIB in a movable global block: header, table, rows padded to
// four bytes, bottom row first.
HGLOBAL MakeDib(int width, int height, int bits, const std::vector<uint8_t>& rows, size_t cut = 0) {
  // Rounds a row up to whole 32-bit words: 20 pixels take 4 bytes at one bit and 20 bytes at
  // eight.
  const uint32_t stride = ((width * bits + 31) / 32) * 4;
  const int entries = bits <= 8 ? 1 << bits : 0;
  // The cut shortens only the block, while the header still claims every row. A 20 x 3 one-bit DIB
  // needs 40 + 8 + 12 = 60 bytes, so a cut of 2 leaves 58.
  const size_t size = sizeof(BITMAPINFOHEADER) + 4 * entries + stride * height - cut;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  auto* base = static_cast<uint8_t*>(GlobalLock(block));
  BITMAPINFOHEADER h{};
  h.biSize = sizeof(h);
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bits);
  std::memcpy(base, &h, sizeof(h));
  uint8_t* table = base + sizeof(h);
  for (int i = 0; i < entries; ++i) {
    // Two entries become black and white, 256 become a grey ramp.
    uint8_t v = static_cast<uint8_t>(entries == 2 ? i * 255 : i);
    table[4 * i] = table[4 * i + 1] = table[4 * i + 2] = v;
  }
  // Bounds the copy by what is left of the block, so a cut block or an overlong row vector is not
  // written past its end.
  size_t room = size - sizeof(h) - 4 * entries;
  std::memcpy(table + 4 * entries, rows.data(), std::min(room, rows.size()));
  GlobalUnlock(block);
  return block;
}

int Pixel(const RasterBitmap* b, int x, int y) {
  return (b->bits[y * b->stride + x / 8] >> (7 - x % 8)) & 1;
}

TEST(DibToMono, CopiesEveryPixelInRowOrder) {
  // 20 pixels across (rows of 4 bytes, three of them used), three rows,
  // each with its own pattern so that a swapped or shifted row shows.
  const std::vector<uint8_t> rows = {0xF0, 0x0F, 0xA0, 0, 0x81, 0x42, 0x30, 0, 0x00, 0xFF, 0x50, 0};
  HGLOBAL dib = MakeDib(20, 3, 1, rows);
  RasterBitmap* mono = UdxDibToMonoBitmap(dib);
  ASSERT_NE(mono, nullptr);
  EXPECT_EQ(mono->type, RASTER_MONO);
  EXPECT_EQ(mono->bitsPerPixel, 1);
  EXPECT_EQ(mono->width, 20);
  EXPECT_EQ(mono->height, 3);
  // MakeDib leaves the header's resolution at zero, so this value does not come from the DIB.
  EXPECT_EQ(mono->xResolution, 1000u);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 20; ++x)
      EXPECT_EQ(Pixel(mono, x, y), (rows[y * 4 + x / 8] >> (7 - x % 8)) & 1) << x << "," << y;
  RasterFreeBitmap(mono);
  // The block is the caller's, unlocked again.
  EXPECT_NE(GlobalFree(dib), dib);
}

TEST(DibToMono, RefusesWhatIsNotAOneBitDibInsideItsBlock) {
  EXPECT_EQ(UdxDibToMonoBitmap(nullptr), nullptr);
  struct Case {
    const char* name;
    int bits;
    size_t cut;
  } cases[] = {
      {"8-bit", 8, 0},
      {"rows past the block", 1, 2},
  };
  for (const Case& c : cases) {
    // Sixty bytes fill the three 20-byte rows of the 8-bit case exactly; the one-bit case copies
    // only the first ten.
    HGLOBAL dib = MakeDib(20, 3, c.bits, std::vector<uint8_t>(60, 0x55), c.cut);
    EXPECT_EQ(UdxDibToMonoBitmap(dib), nullptr) << c.name;
    GlobalFree(dib);
  }
  // Eight bytes cannot hold the 40-byte header, so the size has to be checked before any header
  // field is read.
  HGLOBAL tiny = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 8);
  EXPECT_EQ(UdxDibToMonoBitmap(tiny), nullptr);
  GlobalFree(tiny);
}

}  // namespace
