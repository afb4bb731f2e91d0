// Bitmap placement of the metafile record players: a packed DIB of a
// record, checked against the record's bytes, copied into a block of its
// own, laid under a raster bitmap and an image object, and placed by the
// destination and source rectangles through the bitmap callback.
#include <cmath>

#include "bmx/metaconv.h"
#include "platform/base/byteorder.h"
#include "players/metaplayint.h"
#include "raster/rbbitmap.h"
#include "raster/rbimgobj.h"

namespace {

uint32_t Load32(const uint8_t* p) { return LoadLE32(p); }
uint16_t Load16(const uint8_t* p) { return LoadLE16(p); }

}  // namespace

bool MetaDibLayout(const uint8_t* dib, size_t available, size_t* headerAndTable, size_t* rows) {
  if (!dib || available < 12) return false;
  const uint32_t headerSize = Load32(dib);
  int64_t width, height;
  uint32_t bits, used = 0, entryBytes;
  if (headerSize == 12) {
    width = Load16(dib + 4);
    height = Load16(dib + 6);
    bits = Load16(dib + 10);
    entryBytes = 3;
  } else if (headerSize >= 40 && headerSize <= 4096 && available >= 40) {
    width = static_cast<int32_t>(Load32(dib + 4));
    height = static_cast<int32_t>(Load32(dib + 8));
    bits = Load16(dib + 14);
    used = Load32(dib + 32);
    entryBytes = 4;
  } else {
    return false;
  }
  if (width <= 0 || height <= 0 || used > 256) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
  const uint64_t colours = bits >= 24 ? used : (used ? used : (1u << bits));
  const uint64_t stride = ((static_cast<uint64_t>(width) * bits + 31) / 32) * 4;
  const uint64_t rowBytes = stride * static_cast<uint64_t>(height);
  *headerAndTable = static_cast<size_t>(headerSize + colours * entryBytes);
  // Sizes past 2^40 cannot be within any record; keep the products exact.
  if (stride > (1ull << 40) / static_cast<uint64_t>(height)) return false;
  *rows = static_cast<size_t>(rowBytes);
  return *headerAndTable <= available;
}

int32_t MetaDrawBitmap(MetaPlayerState* s, const MetaBlit& b, const uint8_t* dib, size_t dibBytes,
                       const uint8_t* bits, size_t bitsBytes) {
  // A source of no width or height gives no scale: nothing is drawn.
  if (b.cxSrc == 0 || b.cySrc == 0) return 0;
  size_t head = 0, rows = 0;
  if (!MetaDibLayout(dib, dibBytes, &head, &rows)) return 0;
  // The rows directly behind the colour table, unless the record names them
  // elsewhere; either way they must lie inside the record.
  const uint8_t* pixels = bits ? bits : dib + head;
  const size_t pixelBytes = bits ? bitsBytes : dibBytes - head;
  if (rows > pixelBytes) return 0;
  if (!MetaUpdateMapping(s)) return 0;
  // A copy of the DIB in one aligned block, as the raster engine reads it.
  std::vector<uint32_t> copy;
  uint8_t* packed = nullptr;
  if (s->fromFile && head >= 40 && Load32(dib) >= 40 && Load16(dib + 14) == 32 && Load32(dib + 16) == 0) {
    // Other programs write 32-bit BI_RGB pictures as blue, green, red and
    // an unused byte; the engine reads a 32-bit DIB as CMYK, which would
    // draw such a picture as nothing.  Here it becomes the 24-bit picture
    // of the same colours.
    const uint64_t width = Load32(dib + 4), height = Load32(dib + 8);
    const uint64_t stride24 = (width * 3 + 3) & ~3ull, stride32 = width * 4;
    const uint64_t rows24 = stride24 * height;
    copy.resize(static_cast<size_t>((head + rows24 + 3) / 4));
    packed = reinterpret_cast<uint8_t*>(copy.data());
    std::memcpy(packed, dib, head);
    packed[14] = 24;
    packed[15] = 0;
    StoreLE32(packed + 20, static_cast<uint32_t>(rows24));
    for (uint64_t y = 0; y < height; ++y) {
      const uint8_t* from = pixels + y * stride32;
      uint8_t* to = packed + head + y * stride24;
      for (uint64_t x = 0; x < width; ++x) std::memcpy(to + 3 * x, from + 4 * x, 3);
    }
  } else {
    copy.resize((head + rows + 3) / 4);
    packed = reinterpret_cast<uint8_t*>(copy.data());
    std::memcpy(packed, dib, head);
    std::memcpy(packed + head, pixels, rows);
  }
  RasterBitmap* raster = RasterBitmapOverDib(packed);
  if (!raster) return 1;
  ImageObject* image = ImgCreateFromBitmap(raster);
  if (!image) {
    RasterFreeBitmap(raster);
    return 2;
  }
  const bool core = Load32(packed) == 12;
  const int64_t biWidth = core ? Load16(packed + 4) : static_cast<int32_t>(Load32(packed + 4));
  const int64_t biHeight = core ? Load16(packed + 6) : static_cast<int32_t>(Load32(packed + 8));
  const int32_t bitCount = core ? Load16(packed + 10) : Load16(packed + 14);

  POINT p[2] = {{b.xDest, b.yDest},
                {MetaClamp32(static_cast<int64_t>(b.xDest) + b.cxDest), MetaClamp32(static_cast<int64_t>(b.yDest) + b.cyDest)}};
  XfTransformPoints(p, &s->dc.mapping, 2);
  const int64_t DW = static_cast<int64_t>(p[1].x) - p[0].x, DH = static_cast<int64_t>(p[1].y) - p[0].y;
  RECT bitmapRect{0, 0, MetaClamp32(biWidth), MetaClamp32(-biHeight)};
  RECT sourceRect{b.xSrc, MetaClamp32(static_cast<int64_t>(b.ySrc) + b.cySrc - biHeight),
                  MetaClamp32(static_cast<int64_t>(b.xSrc) + b.cxSrc), MetaClamp32(static_cast<int64_t>(b.ySrc) - biHeight)};
  XfMatrix m;
  XfSetIdentity(&m);
  XfScaleAbout(&m, static_cast<double>(DW) / b.cxSrc, static_cast<double>(DH) / b.cySrc, 0, 0);
  XfScaleAbout(&m, 1, -1, 0, 0);
  const int64_t tx = p[0].x - static_cast<int64_t>(b.xSrc) * DW / b.cxSrc;
  const int64_t ty = DH + (biHeight - b.cySrc) * DH / b.cySrc - biHeight * DH / b.cySrc + p[0].y;
  XfTranslateD(&m, static_cast<double>(tx), static_cast<double>(ty));
  MetaNormaliseSourceRect(&bitmapRect, &sourceRect, &m);

  if (s->wmf)
    MetaSetUniformFill(&s->fill, 0xFFFFFF);
  else
    MetaSetNoFill(&s->fill);
  std::memset(&s->outline, 0, sizeof s->outline);
  s->outline.flags = OUTLINE_SOLID;
  s->outline.width = 1;
  s->outline.nibStretch = 100;
  MetaColourFromRgb(&s->outline.colour, 0);
  XfSetIdentity(&s->outline.penMatrix);
  int32_t r = 0;
  if (s->callbacks.bitmap)
    r = s->callbacks.bitmap(s->device, image, MetaClamp32(biWidth), MetaClamp32(-biHeight), &bitmapRect, &sourceRect,
                            &m, &s->fill, &s->outline, bitCount == 1);
  ImgRelease(image);
  RasterFreeBitmap(raster);
  return r;
}
