// The complex-object filter's bitmap road: pictures of raster types the
// device cannot take are converted, frames the device cannot fill are
// drawn as paths, and pictures with a transparency mask become opaque
// strips for devices without masked bitmaps.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "raster/rbbitmap.h"
#include "raster/rbimage.h"
#include "raster/rbimgobj.h"
#include "raster/rbrect.h"
#include "suite/runtime/xform.h"
#include "udxutils/udxfilters.h"
#include "udxutils/udxgeom.h"

namespace {

// Shared by the whole program and empty at first; DrawMaskedBitmap checks the function pointer
// before using it.
UdxImageHooks gImageHooks{};

// The bounding box of the rectangle's four corners under the matrix
// (y up: top the largest y).
RasterRect CornersBox(const XfMatrix* m, const RECT& r) {
  POINT p[4] = {{r.left, r.bottom}, {r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}};
  XfTransformPoints(p, m, 4);
  RasterRect out{p[0].x, p[0].y, p[0].x, p[0].y};
  // Takes in all four corners, since under a rotation any of them may be the outermost on a side.
  for (const POINT& q : p) {
    out.left = std::min<int32_t>(out.left, q.x);
    out.right = std::max<int32_t>(out.right, q.x);
    out.top = std::max<int32_t>(out.top, q.y);
    out.bottom = std::min<int32_t>(out.bottom, q.y);
  }
  return out;
}

// Cuts toward zero and clamps to the int32_t range: -2.7 gives -2, 3e9 gives INT32_MAX. The first
// test is written as a negation so that NaN, which fails every comparison, gives INT32_MIN.
int32_t Trunc32(double v) {
  if (!(v > -2147483648.0)) return INT32_MIN;
  if (!(v < 2147483647.0)) return INT32_MAX;
  return static_cast<int32_t>(std::trunc(v));
}

// Copies the linked object and the name of one picture onto another.
void CopyLinkAndName(const ImageObject* from, ImageObject* to) {
  char text[kImgNameSize] = {};
  if (ImgHasLink(from)) {
    void* link = nullptr;
    ImgGetLink(from, &link, text, kImgNameSize - 1);
    ImgSetLink(to, link, text, static_cast<int>(std::strlen(text)));
  }
  // Cleared so that leftover link text cannot pass for a name when the picture has none.
  std::memset(text, 0, sizeof text);
  ImgGetName(from, text, kImgNameSize - 1);
  if (text[0]) ImgSetName(to, text, static_cast<int>(std::strlen(text)));
}

// The strips of one masked picture: their pixels in one block that grows
// only when a strip needs more, the header and picture over it remade
// whenever the size or the block changes.
class StripMaker {
 public:
  StripMaker(ImageObject* source, RasterImage* rendition, const RasterBitmap* format)
      : source_(source), rendition_(rendition), format_(format) {}
  // The picture and header lie over block_, so they go before the memory does.
  ~StripMaker() {
    Drop();
    std::free(block_);
  }
  // The picture of the strip's pixels, or null when memory runs out.
  ImageObject* Make(int32_t column, int32_t row, int32_t width, int32_t height) {
    // Rows are padded to four bytes: 33 pixels of one bit give (33 + 31) / 32 = 2 words, or 8
    // bytes. The 64-bit product keeps wide rows from overflowing.
    const size_t rowBytes = static_cast<size_t>((int64_t(width) * format_->bitsPerPixel + 31) / 32) * 4;
    const size_t need = rowBytes * static_cast<size_t>(std::max(format_->planes, 1)) * static_cast<size_t>(height);
    bool remake = !image_ || width != width_ || height != height_;
    if (need > capacity_) {
      void* grown = std::realloc(block_, need);
      // A failed realloc leaves the old block valid and still held in block_, so the destructor
      // frees it.
      if (!grown) return nullptr;
      block_ = grown;
      capacity_ = need;
      // realloc may have moved the block, which leaves the old header pointing at freed memory
      // even if the size is unchanged.
      remake = true;
    }
    if (remake) {
      Drop();
      if (format_->type == RASTER_PALETTED)
        header_ = RasterCreatePalettedOverBits(format_->palette, width, height, format_->bitsPerPixel,
                                               format_->planes, format_->xResolution, format_->yResolution, block_);
      else
        header_ = RasterCreateBitmapOverBits(format_->type, width, height, format_->xResolution,
                                             format_->yResolution, block_);
      if (!header_) return nullptr;
      image_ = ImgWrapBitmap(header_);
      if (!image_) return nullptr;
      CopyLinkAndName(source_, image_);
      width_ = width;
      height_ = height;
    }
    // Runs on every call, also when the picture is reused. The returned picture therefore holds
    // its pixels only until the next Make, and this object keeps ownership of it.
    RasterImageReadRect(header_, 0, 0, width, height, rendition_, column, row);
    return image_;
  }

 private:
  void Drop() {
    ImgRelease(image_);
    image_ = nullptr;
    RasterFreeBitmap(header_);
    header_ = nullptr;
  }

  ImageObject* source_;
  RasterImage* rendition_;
  const RasterBitmap* format_;
  void* block_ = nullptr;
  size_t capacity_ = 0;
  RasterBitmap* header_ = nullptr;
  ImageObject* image_ = nullptr;
  int32_t width_ = 0, height_ = 0;
};

}  // namespace

// Null puts the empty hooks back.
void UdxSetImageHooks(const UdxImageHooks* hooks) { gImageHooks = hooks ? *hooks : UdxImageHooks{}; }
const UdxImageHooks& UdxGetImageHooks() { return gImageHooks; }

// Finds the next run of set bits at or after start, the highest bit of a byte being the leftmost.
// For the byte 0x3C with limit 8 and start 0 it gives runStart 2 and runLength 4. When it returns
// 0 the outputs are untouched.
int32_t UdxFindBitRun(int32_t rowIndex, uint32_t stride, const uint8_t* bits, int32_t limit, int32_t start,
                      int32_t* runStart, int32_t* runLength) {
  if (!bits || rowIndex < 0) return 0;
  const uint8_t* row = bits + size_t(stride) * size_t(rowIndex);
  // limit is exclusive and is cut to the bits one row holds, so a search cannot run into the next
  // row.
  const int64_t end = std::min<int64_t>(limit, int64_t(stride) * 8);
  auto bit = [row](int64_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; };
  int64_t x = std::max(start, 0);
  while (x < end) {
    // Skips an empty byte at once. This may carry x past end, which the test after the loop allows
    // for.
    if ((x & 7) == 0 && row[x >> 3] == 0) {
      x += 8;
      continue;
    }
    if (bit(x)) break;
    ++x;
  }
  if (x >= end) return 0;
  int64_t y = x;
  while (y < end) {
    // A full byte is taken whole only if it ends within the limit; otherwise the run would come
    // out too long.
    if ((y & 7) == 0 && y + 8 <= end && row[y >> 3] == 0xFF) {
      y += 8;
      continue;
    }
    if (!bit(y)) break;
    ++y;
  }
  *runStart = static_cast<int32_t>(x);
  *runLength = static_cast<int32_t>(y - x);
  return 1;
}

// Converts the picture if the device refuses its raster type, then deals with the frame's fill,
// and leaves the picture itself to DrawMaskedBitmap.
int32_t UdxComplexObjectFilter::DrawBitmap(const UdxStyle* style, ImageObject* image, int32_t kind,
                                           const RECT* imageRect, const XfMatrix* transform, const RECT* crop,
                                           int32_t render, int32_t extra) {
  RasterImage* mask = nullptr;
  RasterImage* rendition = image ? ImgGetImageAndMask(image, &mask) : nullptr;
  ImageObject* converted = nullptr;
  RasterBitmap* pixels = nullptr;
  struct Release {
    // References, so that the destructor sees what the pointers hold at the return, whichever
    // return that is. The object goes first because it wraps the bitmap.
    ImageObject*& object;
    RasterBitmap*& bitmap;
    ~Release() {
      ImgRelease(object);
      RasterFreeBitmap(bitmap);
    }
  } release{converted, pixels};

  const int32_t type = rendition ? rendition->header->type : 0;
  int32_t cmyk = type == RASTER_CMYK ? 1 : 0;
  if (!next_->QueryCapability(UDX_CAP_COLOUR_BITMAP, &cmyk) && rendition && type != RASTER_RGB &&
      type != RASTER_GREY && type != RASTER_MONO) {
    RasterRect whole{};
    RasterImageBounds(rendition, &whole);
    // Bounds are inclusive with y up, so columns 0 to 99 make a width of 100.
    const int32_t w = whole.right - whole.left + 1, h = whole.top - whole.bottom + 1;
    pixels = RasterImageCreateMonoOrRgbBuffer(rendition, w, h);
    if (!pixels) return UDX_E_FAILED;
    RasterImageReadRect(pixels, 0, 0, w, h, rendition, whole.left, whole.bottom);
    converted = ImgWrapBitmap(pixels);
    if (!converted) return UDX_E_FAILED;
    // The new picture starts from the pixels alone; without the mask its transparent parts would
    // be drawn.
    if (mask) {
      RasterImage* old = nullptr;
      ImgReplaceMask(converted, mask, &old);
      RasterImageFree(old);
    }
    CopyLinkAndName(image, converted);
    image = converted;
  }

  const FillRecord* fill = style ? style->fill : nullptr;
  if (!fill || next_->QueryCapability(UDX_CAP_FILL, fill))
    return DrawMaskedBitmap(style, image, kind, imageRect, transform, crop, render, extra);
  // For these kinds no frame is drawn and the style goes on with its fill.
  if (kind > 2) return DrawMaskedBitmap(style, image, kind, imageRect, transform, crop, render, extra);
  // The frame the device cannot fill is drawn as a path first.
  const RECT* visible = crop ? crop : imageRect;
  if (visible) {
    POINT frame[5];
    BYTE types[5];
    RECT bounds;
    UdxRectToFramePath(visible, transform, frame, types, &bounds);
    UdxStyle frameStyle = *style;
    // The outline stays in the style used for the picture below, so drawing it here would draw it
    // twice.
    frameStyle.outline = nullptr;
    int32_t r = DrawPath(&frameStyle, 5, frame, types, &bounds, nullptr);
    if (r != 0) return r;
  }
  UdxStyle noFill = *style;
  noFill.fill = nullptr;
  return DrawMaskedBitmap(&noFill, image, kind, imageRect, transform, crop, render, extra);
}

// Draws the set parts of the mask as opaque strips. The picture is passed on whole when the device
// handles masks itself, there is no mask, or the picture is linked or only named.
int32_t UdxComplexObjectFilter::DrawMaskedBitmap(const UdxStyle* style, ImageObject* image, int32_t kind,
                                                 const RECT* imageRect, const XfMatrix* transform, const RECT* crop,
                                                 int32_t render, int32_t extra) {
  auto passOn = [&] { return next_->DrawBitmap(style, image, kind, imageRect, transform, crop, render, extra); };
  if (!image || !imageRect || next_->QueryCapability(UDX_CAP_MASKED_BITMAPS, nullptr)) return passOn();
  RasterImage* mask = nullptr;
  RasterImage* rendition = ImgGetImageAndMask(image, &mask);
  if (!rendition || !mask || ImgHasLink(image) || ImgIsNamedOnly(image)) return passOn();
  const RasterBitmap* m = mask->header;
  // Strips are cut from plain one-bit rows only.
  if (!m || !m->bits || m->bitsPerPixel != 1 || m->encoding != RASTER_ENCODING_PLAIN || m->width <= 0 ||
      m->height <= 0)
    return passOn();

  const RECT& dest = *imageRect;
  // Destination units per mask pixel, edges inclusive: 0 to 199 over a mask 100 wide gives (199 -
  // 0 + 1) / 100 = 2.
  const double sx = (double(dest.right) - dest.left + 1) / m->width;
  const double sy = (double(dest.top) - dest.bottom + 1) / m->height;
  // A destination of no extent draws nothing, and the scaling below would divide by zero.
  if (!(sx != 0) || !(sy != 0)) return 0;
  XfMatrix toMask;
  XfSetIdentity(&toMask);
  // The shift must come before the scaling: it brings the destination's corner to mask pixel 0, 0,
  // and only then are units turned into pixels.
  XfTranslateD(&toMask, -double(dest.left), -double(dest.bottom));
  XfScaleAbout(&toMask, 1 / sx, 1 / sy, 0, 0);
  const RECT visible = crop ? *crop : dest;
  RasterRect seen = CornersBox(&toMask, visible);
  const RasterRect maskBounds{0, m->height - 1, m->width - 1, 0};
  RasterRect area{};
  // Nothing of the mask is visible, which is success and not an error.
  if (!RasterIntersectRect(&area, &seen, &maskBounds)) return 0;

  // One pixel is enough, as only the type, depth, palette and resolution are read from it.
  RasterBitmap* format = RasterImageCreateRowBuffer(rendition, 1, 1);
  if (!format) return UDX_E_NO_DEVICE;
  int32_t result = 0;
  {
    StripMaker strips(image, rendition, format);
    XfMatrix caller;
    if (transform)
      caller = *transform;
    else
      XfSetIdentity(&caller);
    auto draw = [&](int32_t column, int32_t row, int32_t width, int32_t height) -> int32_t {
      ImageObject* strip = strips.Make(column, row, width, height);
      if (!strip) return UDX_E_NO_DEVICE;
      // Each edge is computed from its own mask column or row, not as start plus scaled width, so
      // neighbours meet without a gap. At sx 1.5, column 1 spans 1 to 3 and column 2 starts at 3.
      RECT r{dest.left + Trunc32(column * sx), dest.bottom + Trunc32((int64_t(row) + height) * sy),
             dest.left + Trunc32((int64_t(column) + width) * sx), dest.bottom + Trunc32(row * sy)};
      // The caller's matrix is applied relative to the visible corner, so a strip is shifted by
      // its offset before it and back after it. With an identity matrix the shifts cancel; with a
      // scale of 2 and dx 10, x becomes 2 * (x + 10) - 10.
      const double dx = double(r.left) - visible.left, dy = double(r.bottom) - visible.bottom;
      XfMatrix t;
      XfSetIdentity(&t);
      XfTranslateD(&t, dx, dy);
      XfConcat(&t, &caller);
      XfTranslateD(&t, -dx, -dy);
      return next_->DrawBitmap(style, strip, kind, &r, &t, &r, render, extra);
    };
    const uint8_t* bits = m->bits;
    for (int32_t y = area.bottom; y <= area.top && result == 0;) {
      // The hook may report several rows that can go out as one strip over the full visible width.
      // With no hook, or a count below 1, the row is searched run by run.
      int32_t n = gImageHooks.countSetRows
                      ? gImageHooks.countSetRows(y, m->stride, bits, area.right + 1, area.top + 1, area.left)
                      : 0;
      if (n >= 1) {
        // Keeps a count that reaches beyond the visible rows from drawing outside them.
        n = std::min(n, area.top - y + 1);
        result = draw(area.left, y, area.right - area.left + 1, n);
        y += n;
        continue;
      }
      int32_t at = area.left, start = 0, length = 0;
      // One strip for each run: bits 2 to 5 and 9 to 10 give a strip of length 4 at 2 and one of
      // length 2 at 9. An error ends this loop and the outer one.
      while (result == 0 && UdxFindBitRun(y, m->stride, bits, area.right + 1, at, &start, &length)) {
        result = draw(start, y, length, 1);
        at = start + length;
      }
      ++y;
    }
  }
  // Freed only after the block above has ended the StripMaker, which holds a pointer to it.
  RasterFreeBitmap(format);
  return result;
}
