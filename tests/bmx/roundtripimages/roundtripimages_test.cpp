// Round trips of the larger cases: texts past the short instruction
// form, bitmaps with linked files, and masked bitmaps (32-bit files only).
#include "tests/bmx/roundtrip.h"

namespace {

const Drawing kLongDrawings[] = {
    {"long texts",
     [](UdxDevice* d) {
       // Past the short instruction form, and the wide text's character
       // field past what a 16-bit field size holds.
       FillRecord black = Uniform(0, 0, 0);
       UdxStyle s{&black, nullptr, nullptr, 0, 0};
       int32_t face = FmFindFaceExact("DejaVu Sans");
       const int32_t n = 7000;
       std::vector<uint16_t> codes(n);
       std::vector<POINT> at(n);
       for (int32_t i = 0; i < n; ++i) {
         codes[size_t(i)] = uint16_t('A' + i % 50);
         at[size_t(i)] = POINT{(i % 100) * 8 * U, (i / 100) * 12 * U};
       }
       XfMatrix id;
       XfSetIdentity(&id);
       RECT b{0, 840 * U, 800 * U, 0};
       d->BeginPage();
       d->DrawWideText(&s, face, FM_STYLE_REGULAR, 12 * U, 0, &id, at.data(), codes.data(), n, &b);
       d->DrawChars(n, codes.data(), at.data());
       d->EndPage();
     }},
};

// Bitmaps.  The image's row padding holds stray bytes on purpose: they
// must not reach the file (read back, the padding is clear).
const Drawing kBitmapDrawings[] = {
    {"bitmaps",
     [](UdxDevice* d) {
       static ImageObject* image = [] {
         ImageObject* im = ImgCreate(1, nullptr, 5, 3, 0, 0);
         RasterBitmap* b = RasterImageGetBitmap(ImgGetImage(im));
         for (uint32_t i = 0; i < b->stride * uint32_t(b->height); ++i) b->bits[i] = uint8_t(i * 37);
         RasterFreeBitmap(b);
         return im;
       }();
       d->BeginPage();
       RECT rect{0, 30 * U, 50 * U, 0};
       RECT crop{0, 30 * U, 50 * U, 0};
       XfMatrix m{{2, 0, 10 * U, 0, 2, 20 * U}};
       UdxStyle none{};
       // A linked file of its own (opaque bytes), alone and with a picture.
       static TmpId linked = TmpCreateFromBuffer("linked file bytes", 17);
       d->DrawBitmap(&none, image, 0, &rect, &m, &crop, 0, 0);
       d->DrawBitmap(&none, image, 1, &rect, &m, &crop, 0, 0);
       d->DrawBitmap(&none, nullptr, 0, &rect, &m, &crop, 0, int32_t(linked));
       d->DrawBitmap(&none, image, 0, &rect, &m, &crop, 0, int32_t(linked));
       d->EndPage();
     }},
};

// An image with a mask whose pixels follow a pattern; masks of 4,096
// bytes and more are stored packed in little-endian files.
ImageObject* MaskedImage(int32_t w, int32_t h, int type = RASTER_RGB) {
  ImageObject* im = ImgCreate(type, nullptr, w, h, 2835000, 2835000);
  ImageObject* mask = ImgCreate(RASTER_MONO, nullptr, w, h, 2835000, 2835000);
  RasterBitmap* b = RasterImageGetBitmap(ImgGetImage(im));
  RasterBitmap* m = RasterImageGetBitmap(ImgGetImage(mask));
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < (w * b->bitsPerPixel + 7) / 8; ++x)
      b->bits[uint32_t(y) * b->stride + uint32_t(x)] = uint8_t(x * 7 + y);
    for (int32_t x = 0; x < w; ++x)
      if ((x / (w / 4) + y / 5) % 3 == 0) m->bits[uint32_t(y) * m->stride + uint32_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
  }
  RasterFreeBitmap(b);
  RasterFreeBitmap(m);
  ImgSetMask(im, mask);
  ImgRelease(mask);
  return im;
}

// Masks travel in 32-bit files only.
const Drawing kMaskedDrawings[] = {
    {"bitmaps with masks",
     [](UdxDevice* d) {
       static ImageObject* small = MaskedImage(5, 3);
       static ImageObject* large = MaskedImage(400, 100);
       d->BeginPage();
       RECT rect{0, 30 * U, 50 * U, 0};
       XfMatrix m{{1, 0, 0, 0, 1, 0}};
       UdxStyle none{};
       d->DrawBitmap(&none, small, 0, &rect, &m, &rect, 0, 0);
       d->DrawBitmap(&none, large, 0, &rect, &m, &rect, 0, 0);
       d->EndPage();
     }},
    {"one-bit bitmap with a packed mask",
     [](UdxDevice* d) {
       // Small enough for a seed: a 256 x 128 one-bit image, its mask
       // packed in little-endian files.
       static ImageObject* mono = MaskedImage(256, 128, RASTER_MONO);
       d->BeginPage();
       RECT rect{0, 30 * U, 50 * U, 0};
       XfMatrix m{{1, 0, 0, 0, 1, 0}};
       UdxStyle none{};
       d->DrawBitmap(&none, mono, 0, &rect, &m, &rect, 0, 0);
       d->EndPage();
     }},
};


TEST_F(RoundTrip, LongTexts) {
  CheckRoundTrips(std::vector<Drawing>(std::begin(kLongDrawings), std::end(kLongDrawings)), "lt_");
}

TEST_F(RoundTrip, Bitmaps) {
  CheckRoundTrips(std::vector<Drawing>(std::begin(kBitmapDrawings), std::end(kBitmapDrawings)), "bm_");
}

TEST_F(RoundTrip, BitmapsWithMasks) {
  CheckRoundTrips(std::vector<Drawing>(std::begin(kMaskedDrawings), std::end(kMaskedDrawings)), "mk_", 2);
}

}  // namespace
