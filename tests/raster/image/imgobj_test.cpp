/*
 * Exercises reference-counted image objects, whose linked list of renditions starts with the main
 * image and goes on to smaller copies. A test builds an object from a size, a bitmap or a
 * temporary file, changes it through the Img calls, and then checks both what the calls return and
 * the fields behind them. Further tests cover the run-length packing of one-bit bitmaps and what
 * the BMP reader reports. Hooks that make allocations fail are global, so a test that sets one
 * lifts it again before going on.
 */
#include <gtest/gtest.h>

#include <random>

#include "platform/kernel/globalmem.h"
#include "suite/runtime/sysutil.h"

#include "color/clreffect.h"
#include "raster/rbbitmap.h"
#include "raster/rbbmp.h"
#include "raster/rbengine.h"
#include "raster/rbimage.h"
#include "raster/rbimgobj.h"
#include "raster/rbpalette.h"
#include "tests/raster/image/bmpenv.h"
#include "tests/raster/image/imagefixture.h"
#include "tests/raster/rasterfixture.h"

using rastertest::Bitmap;

namespace {

// Owns one reference and gives it back at the end of the scope. Copying is deleted because a
// second owner would release the same reference twice.
struct Object {
  ImageObject* o;
  explicit Object(ImageObject* object) : o(object) {}
  ~Object() { ImgRelease(o); }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  ImageObject* operator->() const { return o; }
  operator ImageObject*() const { return o; }
};

int Renditions(const ImageObject* o) {
  int n = 0;
  for (const ImageRendition* r = o->first; r; r = r->next) ++n;
  return n;
}

class ImageObjects : public imagetest::BmpEnv {};

TEST_F(ImageObjects, RenditionChoiceByWidth) {
  Object o(ImgCreate(RASTER_GREY, nullptr, 1000, 100, 0, 0));
  ASSERT_NE(o.o, nullptr);
  ASSERT_EQ(ImgAddRendition(o, 500, 0), 1);
  ASSERT_EQ(ImgAddRendition(o, 250, 0), 1);
  ASSERT_EQ(Renditions(o), 3);
  // The narrowest rendition at least as wide as wanted is chosen, and the widest when none is wide
  // enough. With widths 1000, 500 and 250, a wish of 500 still gets 500, 501 moves up to 1000, and
  // 2000 makes do with 1000.
  struct Case {
    int wanted, width;
  } cases[] = {{300, 500}, {2000, 1000}, {100, 250}, {500, 500}, {501, 1000}};
  for (const Case& c : cases)
    EXPECT_EQ(ImgFindRendition(o, c.wanted, 1, nullptr)->header->width, c.width) << c.wanted;
  EXPECT_EQ(ImgGetPreview(o)->header->width, 250);
  EXPECT_EQ(ImgGetImage(o)->header->width, 1000);
}

TEST_F(ImageObjects, AddedRenditionsKeepProportionsAndNeverPassTheMainImage) {
  Object o(ImgCreate(RASTER_GREY, nullptr, 400, 100, 0, 0));
  // At 4:1 a width of 20 would be only 5 high; the result is 10 high, and the width grows to 40 to
  // keep the proportions.
  ASSERT_EQ(ImgAddRendition(o, 20, 0), 1);
  EXPECT_EQ(o->last->width, 40);
  EXPECT_EQ(o->last->height, 10);
  ASSERT_EQ(ImgAddRendition(o, 20, 999), 1);
  EXPECT_EQ(Renditions(o), 2);
  // Wider than the main image: the main image's size, which exists.
  ASSERT_EQ(ImgAddRendition(o, 900, 0), 1);
  EXPECT_EQ(Renditions(o), 2);
  Object big(ImgCreate(RASTER_GREY, nullptr, 1000, 800, 0, 0));
  ASSERT_EQ(ImgAddReducedRenditions(big), 1);
  // Heights follow the 1000 to 800 shape and are cut to whole numbers: 128 gives 102.4, stored as
  // 102, and 32 gives 25.6, stored as 25.
  const int want[][2] = {{1000, 800}, {500, 400}, {250, 200}, {128, 102}, {32, 25}};
  int i = 0;
  for (const ImageRendition* r = big->first; r; r = r->next, ++i) {
    ASSERT_LT(i, 5);
    EXPECT_EQ(r->width, want[i][0]);
    EXPECT_EQ(r->height, want[i][1]);
    EXPECT_EQ(r->image->header->width, want[i][0]);
  }
  EXPECT_EQ(i, 5);
}

TEST_F(ImageObjects, NamesAndLinks) {
  Object o(ImgCreate(RASTER_MONO, nullptr, 10, 10, 0, 0));
  std::string text(300, 'n');
  text[258] = 'L';
  ASSERT_EQ(ImgSetName(o, text.data(), 300), 1);
  EXPECT_EQ(std::strlen(o->name), 259u);
  EXPECT_EQ(o->name[258], 'L');
  char small[8];
  std::memset(small, 'x', sizeof small);
  ASSERT_EQ(ImgGetName(o, small, sizeof small), 1);
  EXPECT_EQ(std::string(small), "nnnnnnn");  // 7 and a zero
  char whole[400];
  ASSERT_EQ(ImgGetName(o, whole, sizeof whole), 1);
  EXPECT_EQ(std::strlen(whole), 259u);
  EXPECT_EQ(ImgIsNamedOnly(o), 1);
  int thing = 0;
  ImgSetLink(o, &thing, nullptr, 0);
  EXPECT_EQ(std::strlen(o->name), 259u);
  EXPECT_EQ(ImgIsNamedOnly(o), 0);
  void* link = nullptr;
  char buffer[4];
  EXPECT_EQ(ImgGetLink(o, &link, buffer, sizeof buffer), 1);
  EXPECT_EQ(link, &thing);
  EXPECT_STREQ(buffer, "nnn");
  // With link and name both null the name goes too. ImgGetLink then returns 0 and still overwrites
  // the out-pointer, which held the old link, with null.
  ImgSetLink(o, nullptr, nullptr, 0);
  EXPECT_EQ(o->name[0], 0);
  EXPECT_EQ(ImgGetLink(o, &link, nullptr, 0), 0);
  EXPECT_EQ(link, nullptr);
  EXPECT_EQ(ImgIsNamedOnly(o), 0);
}

TEST_F(ImageObjects, MasksFromOtherSizesAndTheirReplacement) {
  Object o(ImgCreate(RASTER_RGB, nullptr, 20, 20, 0, 0));
  ASSERT_EQ(ImgAddRendition(o, 10, 10), 1);
  Object greyMask(ImgCreate(RASTER_GREY, nullptr, 10, 10, 0, 0));
  RasterBitmap* g = RasterImageGetBitmap(ImgGetImage(greyMask));
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) RasterPixelAddress(g, x, y)[0] = x < 5 ? 255 : 0;
  RasterFreeBitmap(g);
  ASSERT_EQ(ImgSetMask(o, greyMask), 1);
  RasterImage* mask = nullptr;
  ImgGetImageAndMask(o, &mask);
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->header->type, RASTER_MONO);
  EXPECT_EQ(mask->header->width, 20);
  // The 10 pixel mask is stretched to 20 and turned into one bit a pixel. Source columns 0 to 4
  // were 255, so columns 0 to 9 are set.
  for (int x : {0, 9, 10, 19}) EXPECT_EQ(rastertest::GetBit(mask->header, x, 7), x < 10) << x;
  // The smaller rendition got its own scaled mask.
  RasterImage* small = nullptr;
  ImgFindRendition(o, 10, 10, &small);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small->header->width, 10);
  EXPECT_TRUE(rastertest::GetBit(small->header, 4, 3));
  EXPECT_FALSE(rastertest::GetBit(small->header, 5, 3));
  // A replacement that fails keeps the old mask; the out-pointer gets null.
  RasterImage* old = reinterpret_cast<RasterImage*>(1);
  RasterLimitAllocations(0);
  EXPECT_EQ(ImgReplaceMask(o, ImgGetImage(greyMask), &old), 0);
  RasterLimitAllocations(-1);
  EXPECT_EQ(old, nullptr);
  EXPECT_EQ(o->first->mask, mask);
  ASSERT_EQ(ImgSetMask(o, nullptr), 1);
  EXPECT_EQ(o->first->mask, nullptr);
  EXPECT_EQ(o->last->mask, nullptr);
}

TEST_F(ImageObjects, DuplicatesAndReferences) {
  rastertest::Palette p(rastertest::MakePalette({{1, 2, 3}, {4, 5, 6}}));
  Object o(ImgCreate(RASTER_PALETTED, p, 64, 32, 0, 0));
  ASSERT_NE(o.o, nullptr);
  EXPECT_NE(o->palette, p.p);
  ImgAddRendition(o, 32, 0);
  ImgAddRendition(o, 16, 0);
  Object copy(ImgDuplicate(o));
  ASSERT_NE(copy.o, nullptr);
  EXPECT_EQ(copy->references, 1);
  EXPECT_EQ(Renditions(copy), 3);
  // Both lists are walked in step. The images must not be shared, and each copied image has to
  // point at the copy's palette, since the source may be released first.
  for (ImageRendition *a = o->first, *b = copy->first; a && b; a = a->next, b = b->next) {
    EXPECT_EQ(a->width, b->width);
    EXPECT_NE(a->image, b->image);
    EXPECT_EQ(b->image->header->palette, copy->palette);
  }
  EXPECT_EQ(ImgAddRef(o), o.o);
  ImgRelease(o);
  EXPECT_EQ(o->references, 1);
}

TEST_F(ImageObjects, FromBitmapsAndTemporaryFiles) {
  Bitmap rgb(RasterCreateBitmap(RASTER_RGB, 5, 3, 0, 0));
  for (uint32_t i = 0; i < rgb->imageSize; ++i) rgb->bits[i] = static_cast<uint8_t>(i * 3);
  Object o(ImgCreateFromBitmap(rgb));
  ASSERT_NE(o.o, nullptr);
  for (int y = 0; y < 3; ++y)
    EXPECT_EQ(std::memcmp(rastertest::Row(ImgGetImage(o)->header, y), rastertest::Row(rgb, y), 15), 0);
  // A 4-bit paletted bitmap enters an 8-bit image as index bytes.
  rastertest::Palette p(RasterCreatePalette(RASTER_PAL_COLOUR, 16));
  Bitmap four(RasterCreatePalettedBitmap(p, 4, 1, 4, 1, 0, 0));
  four->bits[0] = 0x1F;
  four->bits[1] = 0x70;
  Object f(ImgCreateFromBitmap(four));
  ASSERT_NE(f.o, nullptr);
  const uint8_t want[4] = {1, 15, 7, 0};
  EXPECT_EQ(std::memcmp(ImgGetImage(f)->header->bits, want, 4), 0);
  // Pixels that cannot be written fail the object instead of leaving its
  // pixels undefined.
  Bitmap none(RasterCreateBitmapOverBits(RASTER_RGB, 3, 3, 0, 0, nullptr));
  EXPECT_EQ(ImgCreateFromBitmap(none), nullptr);
  TmpId id = 0;
  ASSERT_EQ(BmpSaveBitmap(&id, rgb), 1);
  Object t(ImgCreateFromTempFile(id));
  ASSERT_NE(t.o, nullptr);
  for (int y = 0; y < 3; ++y)
    EXPECT_EQ(std::memcmp(rastertest::Row(ImgGetImage(t)->header, y), rastertest::Row(rgb, y), 15), 0);
  BmpFreeId(id);
}

// A picture the reader can only give in part (memory short) is refused.
TEST_F(ImageObjects, PartlyReadPicturesAreRefused) {
  Bitmap grey(RasterCreateBitmap(RASTER_GREY, 100, 100, 0, 0));
  RasterFillBits(grey, 9);
  TmpId id = 0;
  ASSERT_EQ(BmpRegisterMemoryBitmap(&id, grey), 1);
  // The ceiling is 6064 bytes: a 40-byte header, 256 table entries of 4 bytes and half of the
  // 10,000 pixel bytes. One block for the whole picture therefore fails, while a part of its rows
  // can still be had.
  SysSetGlobalAllocForTests([](UINT flags, SIZE_T size) -> HGLOBAL {
    return size > 40 + 1024 + 5000 ? nullptr : GlobalAlloc(flags, size);
  });
  ImageObject* o = ImgCreateFromTempFile(id);
  SysSetGlobalAllocForTests(nullptr);
  EXPECT_EQ(o, nullptr);
  ImgRelease(o);
  Object whole(ImgCreateFromTempFile(id));
  EXPECT_NE(whole.o, nullptr);
  BmpFreeId(id);
}

TEST_F(ImageObjects, PackedRowsAndUnpacking) {
  Bitmap small(RasterCreateBitmap(RASTER_MONO, 100, 100, 0, 0));
  // 0x5A gives runs of one or two pixels. At two bytes a run they would take more room than the
  // plain rows, so the result stays plain and points at the bits of `small`, which has to outlive
  // it.
  RasterFillBits(small, 0x5A);
  Bitmap plain(ImgPackBitmap(small));
  ASSERT_NE(plain.b, nullptr);
  EXPECT_EQ(plain->encoding, RASTER_ENCODING_PLAIN);
  EXPECT_EQ(plain->bits, small->bits);

  Bitmap wide(RasterCreateBitmap(RASTER_MONO, 70000, 1, 0, 0));
  RasterFillBits(wide, 0xFF);
  Bitmap packed(ImgPackBitmap(wide));
  ASSERT_NE(packed.b, nullptr);
  ASSERT_EQ(packed->encoding, RASTER_ENCODING_PACKED);
  EXPECT_EQ(packed->packedSize, 4096u);
  EXPECT_EQ(packed->imageSize, wide->imageSize);
  EXPECT_EQ(RbLoad32(packed->bits), 12u);
  // Runs alternate between clear and set pixels and start with clear, so an all-set row opens with
  // 0. A 16-bit run cannot hold 70,000, so an empty clear run splits it: 65528 + 0 + 4472. The
  // record length of 12 is 4 bytes for itself and 4 runs of 2.
  const int runs[] = {0, 65528, 0, 4472};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(RbLoad16(packed->bits + 4 + 2 * i), runs[i]);
  Bitmap back(ImgUnpackBitmap(packed));
  ASSERT_NE(back.b, nullptr);
  EXPECT_EQ(std::memcmp(back->bits, wide->bits, 70000 / 8), 0);

  // A row of 16 pixels 0x0F 0xF0.
  const uint8_t row[2] = {0x0F, 0xF0};
  std::vector<uint8_t> record(ImgPackedRowRoom(16));
  // Four clear, eight set and four clear pixels make three runs, so the record takes 4 + 3 * 2 =
  // 10 bytes.
  ASSERT_EQ(ImgPackRow(row, 16, record.data()), 10u);
  EXPECT_EQ(RbLoad32(record.data()), 10u);
  EXPECT_EQ(RbLoad16(record.data() + 4), 4);
  EXPECT_EQ(RbLoad16(record.data() + 6), 8);
  EXPECT_EQ(RbLoad16(record.data() + 8), 4);
  EXPECT_EQ(ImgPackRow(row, 0, record.data()), 4u);
}

TEST_F(ImageObjects, UnpackingGivesTheBitsBack) {
  std::mt19937 random(43);
  for (int round = 0; round < 12; ++round) {
    int width = 1 + static_cast<int>(random() % 200), height = 1 + static_cast<int>(random() % 300);
    Bitmap b(RasterCreateBitmap(RASTER_MONO, width, height, 0, 0));
    RasterFillBits(b, 0);
    // Long runs, so that packing pays and the packed form is used.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width;) {
        int run = 1 + static_cast<int>(random() % 60);
        bool set = random() & 1;
        for (int k = 0; k < run && x < width; ++k, ++x) rastertest::SetBit(b, x, y, set);
      }
    Bitmap packed(ImgPackBitmap(b));
    ASSERT_NE(packed.b, nullptr);
    Bitmap back(ImgUnpackBitmap(packed));
    ASSERT_NE(back.b, nullptr);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) ASSERT_EQ(rastertest::GetBit(back, x, y), rastertest::GetBit(b, x, y));
  }
}

TEST_F(ImageObjects, UnpackingRefusesRecordsThatDoNotCheckOut) {
  // Rows of 256 pixels whose runs are 4, 8, 244: packing pays.
  Bitmap rows(RasterCreateBitmap(RASTER_MONO, 256, 2000, 0, 0));
  RasterFillBits(rows, 0);
  for (int y = 0; y < 2000; ++y) {
    rastertest::Row(rows, y)[0] = 0x0F;
    rastertest::Row(rows, y)[1] = 0xF0;
  }
  Bitmap good(ImgPackBitmap(rows));
  ASSERT_EQ(good->encoding, RASTER_ENCODING_PACKED);
  // One damaged field: `at` is its byte offset in the first record, and `wide` picks the 32-bit
  // length over a 16-bit run. A first run of 9 makes 9 + 8 + 244 = 261 pixels for a row of 256; a
  // third run of 3 makes only 4 + 8 + 3 = 15.
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
    bool wide;
  } cases[] = {
      {"length below 4", 0, 2, true},    {"odd length", 0, 11, true},
      {"length past the data", 0, 1u << 30, true},
      {"runs past the width", 4, 9, false}, {"runs short of the width", 8, 3, false},
  };
  for (const Case& c : cases) {
    // The good bytes are put back after each case, or the first damage would hide the later ones.
    std::vector<uint8_t> saved(good->bits, good->bits + good->packedSize);
    if (c.wide)
      RbStore32(good->bits + c.at, c.value);
    else
      RbStore16(good->bits + c.at, c.value);
    RasterBitmap* r = ImgUnpackBitmap(good);
    EXPECT_EQ(r, nullptr) << c.what;
    RasterFreeBitmap(r);
    std::memcpy(good->bits, saved.data(), saved.size());
  }
  uint32_t size = good->packedSize;
  // Each of the 2000 records takes 10 bytes, 4 of length and three runs of 2, so 19,999 is one
  // byte short.
  good->packedSize = 2000 * 10 - 1;  // the last record cut
  EXPECT_EQ(ImgUnpackBitmap(good), nullptr);
  good->packedSize = size;
}

}  // namespace

namespace {

// Owns a list with a single invert effect at strength 1000. Objects given the list keep the bare
// pointer, not a copy.
struct InvertList {
  ColourEffectList* list = ClrFxListNew();
  InvertList() { ClrFxListPush(list, ClrFxCreate(nullptr, 1000, CLR_FX_INVERT)); }
  ~InvertList() { ClrFxListFree(list); }
};

// Effects set on the object reach the image that is found, and a converted
// copy holds them in its pixels (or, paletted, in its palette).
TEST_F(ImageObjects, EffectsFollowTheObjectAndConvertBakesThemIn) {
  InvertList invert;
  Object o(ImgCreate(RASTER_GREY, nullptr, 40, 20, 0, 0));
  RasterFillBits(ImgGetImage(o)->header, 30);
  ASSERT_EQ(ImgAddRendition(o, 20, 0), 1);
  EXPECT_EQ(ImgSetEffects(o, invert.list), nullptr);
  EXPECT_EQ(RasterImageGetEffects(ImgGetPreview(o)), invert.list);
  Object c(ImgConvert(o));
  ASSERT_NE(c.o, nullptr);
  EXPECT_EQ(ImgGetEffects(c), nullptr);
  EXPECT_EQ(Renditions(c), 2);
  RasterImage* main = ImgGetImage(c);
  ASSERT_EQ(main->header->type, RASTER_RGB);
  // 255 - 30 = 225, now stored in the pixels. The copy carries no effect list, or the inversion
  // would be applied a second time on reading.
  EXPECT_EQ(RasterPixelAddress(main->header, 7, 3)[1], 225);
  EXPECT_EQ(RasterPixelAddress(c->last->image->header, 5, 5)[0], 225);

  rastertest::Palette p(rastertest::MakePalette({{0, 0, 0}, {255, 200, 100}}));
  Object pal(ImgCreate(RASTER_PALETTED, p, 4, 4, 0, 0));
  RasterFillBits(ImgGetImage(pal)->header, 1);
  ImgSetEffects(pal, invert.list);
  Object pc(ImgConvert(pal));
  ASSERT_NE(pc.o, nullptr);
  int r = 0, g = 0, b = 0;
  // For a paletted image the entry changes and not the index: (255, 200, 100) becomes (0, 55,
  // 155), and the pixel byte stays 1.
  RasterGetPaletteEntry(pc->palette, &r, &g, &b, 1);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(g, 55);
  EXPECT_EQ(b, 155);
  EXPECT_EQ(ImgGetImage(pc)->header->bits[0], 1);
  RasterGetPaletteEntry(pal->palette, &r, &g, &b, 1);
  EXPECT_EQ(r, 255);  // the source keeps its palette
}

TEST_F(ImageObjects, ScaledReadsAndReaderInfo) {
  Object o(ImgCreate(RASTER_GREY, nullptr, 2, 2, 0, 0));
  RasterBitmap* h = ImgGetImage(o)->header;
  RasterPixelAddress(h, 0, 0)[0] = 10;
  RasterPixelAddress(h, 1, 1)[0] = 40;
  Bitmap big(RasterCreateBitmap(RASTER_GREY, 4, 4, 0, 0));
  // Each source pixel covers a block of 2 by 2, so (1, 1) comes from (0, 0) and (3, 2) from (1,
  // 1).
  ASSERT_NE(RasterImageReadRectScaled(big, 0, 0, 4, 4, ImgGetImage(o), 0, 0, 2, 2), 0);
  EXPECT_EQ(RasterPixelAddress(big, 1, 1)[0], 10);
  EXPECT_EQ(RasterPixelAddress(big, 3, 2)[0], 40);

  Bitmap rgb(RasterCreateBitmap(RASTER_RGB, 640, 480, 2835000, 2835000));
  TmpId id = 0;
  ASSERT_EQ(BmpRegisterMemoryBitmap(&id, rgb), 1);
  int width = 0, height = 0, depth = 0;
  // Asks for 300 by 200 at 8 bits. The 640 by 480 picture is halved once, to 320 by 240; another
  // halving would fall below the request.
  BmpHandle* r = BmpOpenReader(id, 300, 200, &width, &height, &depth, nullptr, 0, 8);
  ASSERT_NE(r, nullptr);
  BITMAPINFOHEADER info{};
  // The header mixes two scales: biWidth is that of the full picture, while biSizeImage is 320 *
  // 240 = 76,800 bytes. A buffer size cannot be worked out from biWidth.
  ASSERT_EQ(BmpGetReaderInfo(r, &info), 1);
  EXPECT_EQ(info.biWidth, 640);  // the full image's size
  EXPECT_EQ(info.biBitCount, 8);
  EXPECT_EQ(info.biClrUsed, 216u);
  EXPECT_EQ(info.biSizeImage, 320u * 240);  // the chosen level's at 8 bits
  BmpCloseReader(&r);
  EXPECT_EQ(r, nullptr);
  BmpFreeId(id);
}

}  // namespace
