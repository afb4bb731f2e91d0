// The raster device's image drawing: a rendition of the picture read in
// strips, each strip transformed onto the device bitmap's pixels and
// composited (one-bit pictures: their clear bits painted in the outline's
// colour, the set ones, white, leave what lies below).
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "color/clrhooks.h"
#include "gdiutils/gdufill.h"
#include "raster/rbbitmap.h"
#include "raster/rbblit.h"
#include "raster/rbcontext.h"
#include "raster/rbconvert.h"
#include "raster/rbdraw.h"
#include "raster/rbimage.h"
#include "raster/rbimgobj.h"
#include "raster/rbmask.h"
#include "raster/rbxform.h"
#include "suite/runtime/xform.h"
#include "udxutils/udxrasterdev.h"

namespace {

// Applies the matrix to a point in doubles.
void Apply(const XfMatrix& m, double x, double y, double* ox, double* oy) {
  *ox = m.m[0] * x + m.m[1] * y + m.m[2];
  *oy = m.m[3] * x + m.m[4] * y + m.m[5];
}

// result = first, then second.
XfMatrix Then(const XfMatrix& first, const XfMatrix& second) {
  XfMatrix r;
  RasterXformConcat(&r, &first, &second);
  return r;
}

XfMatrix Translation(double x, double y) {
  XfMatrix m;
  RasterXformTranslate(&m, x, y);
  return m;
}

XfMatrix Scale(double x, double y) {
  XfMatrix m;
  RasterXformScale(&m, x, y);
  return m;
}

struct Box {
  double left, bottom, right, top;
};

Box Bound(const XfMatrix& m, double l, double b, double r, double t) {
  double xs[4], ys[4];
  Apply(m, l, b, &xs[0], &ys[0]);
  Apply(m, r, b, &xs[1], &ys[1]);
  Apply(m, r, t, &xs[2], &ys[2]);
  Apply(m, l, t, &xs[3], &ys[3]);
  return Box{*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4), *std::max_element(xs, xs + 4),
             *std::max_element(ys, ys + 4)};
}

}  // namespace

// The device keeps the mapping in its context; images are placed through
// the matrix from logical units to continuous pixel coordinates (the
// logical rectangle's left-bottom corner at 0, its extents right - left + 1
// and top - bottom + 1 over the bitmap's width and height).
int32_t UdxRasterDevice::DrawBitmap(const UdxStyle* style, ImageObject* image, int32_t kind, const RECT* imageRect,
                                    const XfMatrix* transform, const RECT* crop, int32_t, int32_t) {
  if (!valid_ || !image || !imageRect) return UDX_OK;
  RECT source = *imageRect;
  RECT dest = crop ? *crop : *imageRect;
  XfMatrix xf;
  if (transform)
    xf = *transform;
  else
    XfSetIdentity(&xf);
  if (source.top < source.bottom) {
    std::swap(source.top, source.bottom);
    std::swap(dest.top, dest.bottom);
    XfMatrix flip;
    XfSetIdentity(&flip);
    XfScaleAbout(&flip, 1.0, -1.0, 0, static_cast<LONG>(source.top / 2 + source.bottom / 2));
    xf = Then(flip, xf);
  }
  const bool mono = kind >= 0 && kind <= 2;
  ColourRecord ink{};
  if (mono) {
    // One-bit pictures need a visible outline, whose colour they take.
    if (!style || !style->outline || (style->outline->flags & 1)) return UDX_OK;
    ink = EngineColour(&style->outline->colour);
  }
  const UdxRasterParams& p = *params_;
  const double rx = double(bitmap_->width) / (double(p.right) - p.left + 1);
  const double ry = double(bitmap_->height) / (double(p.top) - p.bottom + 1);
  const XfMatrix mapping = Then(Translation(-double(p.left), -double(p.bottom)), Scale(rx, ry));
  const XfMatrix full = Then(Then(Then(Translation(-double(dest.left), -double(dest.bottom)), xf),
                                  Translation(double(dest.left), double(dest.bottom))),
                             mapping);
  // Pixels the destination can cover.
  const Box db = Bound(full, dest.left, dest.bottom, dest.right, dest.top);
  const int left = std::max(0, int(std::floor(std::max(db.left, -1.0))));
  const int bottom = std::max(0, int(std::floor(std::max(db.bottom, -1.0))));
  const int right = std::min(bitmap_->width, int(std::ceil(std::min(db.right, double(bitmap_->width) + 1))));
  const int top = std::min(bitmap_->height, int(std::ceil(std::min(db.top, double(bitmap_->height) + 1))));
  if (left >= right || bottom >= top) return UDX_OK;
  // The rendition nearest the pixel size of the transformed source.
  const Box sb = Bound(full, source.left, source.bottom, source.right, source.top);
  const int wantW = std::max(1, int(std::min(sb.right - sb.left, 65536.0)));
  const int wantH = std::max(1, int(std::min(sb.top - sb.bottom, 65536.0)));
  RasterImage* maskImage = nullptr;
  RasterImage* rendition = ImgFindRendition(image, wantW, wantH, &maskImage);
  if (!rendition || !rendition->header) return UDX_E_FAILED;
  const int rw = rendition->header->width, rh = rendition->header->height;
  if (rw <= 0 || rh <= 0) return UDX_OK;
  // Rendition pixels to bitmap pixels.
  const double sw = double(source.right) - source.left, sh = double(source.top) - source.bottom;
  XfMatrix toPixels;
  if (XfIsAxisAligned(&xf)) {
    double x0, y0, x1, y1;
    Apply(full, source.left, source.bottom, &x0, &y0);
    Apply(full, source.right, source.top, &x1, &y1);
    const double tw = x1 - x0, th = y1 - y0;
    // The rendition's corners land exactly on the destination's: an offset
    // in rendition pixels would move the picture by a share of a source
    // pixel, many device pixels for a small DIB stretched large.
    // The resampler gives a device pixel the rendition pixel under its low
    // corner.  On a mirrored axis that corner is the high end of the
    // rendition pixel it covers, so the picture is moved back by one device
    // pixel there: the mirrored picture covers the same pixels as the
    // upright one.
    toPixels = Then(Scale((tw == 0 ? 1 : tw) / rw, (th == 0 ? 1 : th) / rh),
                    Translation(x0 - (tw < 0 ? 1 : 0), y0 - (th < 0 ? 1 : 0)));
  } else {
    // Turned or skewed: the rendition spans the source rectangle corner to
    // corner before the transform, as in the axis-aligned case, and each
    // device pixel takes the rendition pixel under its centre (the half
    // pixel moved below), so that a turned picture covers the pixels of
    // the upright one turned, whichever way it is turned.
    toPixels = Then(Then(Then(Scale(sw / rw, sh / rh), Translation(double(source.left), double(source.bottom))), full),
                    Translation(-0.5, -0.5));
  }
  // Strips of at most 300 x 300 rendition pixels, halved (not below 32)
  // while a transformed strip would cover more pixels than it holds.
  int stripW = std::min(300, rw), stripH = std::min(300, rh);
  auto covered = [&](int w, int h) {
    const Box b = Bound(toPixels, 0, 0, w, h);
    return (b.right - b.left) * (b.top - b.bottom);
  };
  while ((stripW > 32 || stripH > 32) && covered(stripW, stripH) > double(stripW) * stripH * 4 &&
         covered(stripW, stripH) > 1 << 20) {
    stripW = std::max(32, stripW / 2);
    stripH = std::max(32, stripH / 2);
  }
  int32_t result = UDX_OK;
  const int imageType = rendition->header->type;
  const bool oneBit = mono;
  for (int sy = 0; sy < rh && result == UDX_OK; sy += stripH) {
    for (int sx = 0; sx < rw && result == UDX_OK; sx += stripW) {
      const int w = std::min(stripW, rw - sx), h = std::min(stripH, rh - sy);
      // The strip's place on the device bitmap.
      const XfMatrix stripToPixels = Then(Translation(sx, sy), toPixels);
      const Box pb = Bound(stripToPixels, 0, 0, w, h);
      const int pl = std::max(left, int(std::floor(pb.left)) - 1);
      const int pbm = std::max(bottom, int(std::floor(pb.bottom)) - 1);
      const int pr = std::min(right, int(std::ceil(pb.right)) + 1);
      const int pt = std::min(top, int(std::ceil(pb.top)) + 1);
      if (pl >= pr || pbm >= pt) continue;
      const int ow = pr - pl, oh = pt - pbm;
      // Read the strip (converted to one bit or to the device's model).
      RasterBitmap* strip = oneBit ? RasterCreateBitmap(RASTER_MONO, w, h, 1000, 1000)
                                   : RasterCreateBitmap(imageType == RASTER_PALETTED ? RASTER_RGB : imageType == RASTER_MONO ? RASTER_GREY : imageType, w, h,
                                                        1000, 1000);
      RasterBitmap* out = strip ? RasterCreateLikeBitmap(strip, ow, oh) : nullptr;
      RasterBitmap* maskStrip = nullptr;
      RasterBitmap* maskOut = nullptr;
      bool ok = strip && out && RasterImageReadRect(strip, 0, 0, w, h, rendition, sx, sy);
      // A one-bit picture's set bits are white and its clear bits take the
      // ink, as on the printer and the screen: the strip is inverted before
      // it is placed, so that the ink bits become the mask painted below
      // and the pixels outside the strip stay clear.
      if (ok && oneBit)
        for (int y = 0; y < h; ++y) RasterXorBitRun(RasterPixelAddress(strip, 0, y), 0, w, 1);
      if (ok && maskImage && !oneBit) {
        maskStrip = RasterCreateBitmap(RASTER_MONO, w, h, 1000, 1000);
        maskOut = RasterCreateBitmap(RASTER_MONO, ow, oh, 1000, 1000);
        ok = maskStrip && maskOut && RasterImageReadRect(maskStrip, 0, 0, w, h, maskImage, sx, sy) &&
             RasterFillBits(maskOut, 0);
      }
      if (ok) {
        RasterFillBits(out, 0);
        const XfMatrix m = Then(stripToPixels, Translation(-pl, -pbm));
        ok = RasterTransformBitmap(context_, strip, out, nullptr, m.m[0], m.m[1], m.m[2], m.m[3], m.m[4], m.m[5]);
        if (ok && maskOut)
          ok = RasterTransformBitmap(context_, maskStrip, maskOut, nullptr, m.m[0], m.m[1], m.m[2], m.m[3], m.m[4],
                                     m.m[5]);
        if (ok && !oneBit && !maskOut) {
          // Only the pixels the strip covers: a mask of its shape.
          RasterBitmap* whole = RasterCreateBitmap(RASTER_MONO, w, h, 1000, 1000);
          maskOut = RasterCreateBitmap(RASTER_MONO, ow, oh, 1000, 1000);
          ok = whole && maskOut && RasterFillBits(whole, 0xFF) && RasterFillBits(maskOut, 0) &&
               RasterTransformBitmap(context_, whole, maskOut, nullptr, m.m[0], m.m[1], m.m[2], m.m[3], m.m[4],
                                     m.m[5]);
          RasterFreeBitmap(whole);
        }
      }
      if (ok && oneBit) {
        const ColourRecord c = mono ? ink : EngineColour(nullptr);
        RasterPaintMask(context_, bitmap_, pl, pbm, ow, oh, out, 0, 0, &c, 0);
      } else if (ok) {
        RunMask* runs = RasterRunMaskFromMono(maskOut);
        RunMask* old = runs ? RasterSetClipMask(out, runs) : nullptr;
        ok = runs && RasterBlit(context_, bitmap_, pl, pbm, ow, oh, out, 0, 0, ow, oh, RASTER_OP_AUTO);
        RasterFreeRunMask(RasterSetClipMask(out, old));
        // An empty clip of the blit is no failure.
        ok = runs != nullptr;
      }
      if (!ok) result = UDX_E_FAILED;
      RasterFreeBitmap(strip);
      RasterFreeBitmap(out);
      RasterFreeBitmap(maskStrip);
      RasterFreeBitmap(maskOut);
    }
  }
  return result;
}
