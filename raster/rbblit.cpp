// The blit entry: operation codes, rectangle clipping and the copy family.
#include "raster/rbblit.h"

#include "raster/rbbitmap.h"
#include "raster/rbfamily.h"
#include "raster/rbmask.h"
#include "raster/rbrect.h"
#include "raster/rbrowops.h"
#include "raster/rbrows.h"

namespace {

// A clip mask object without data counts as no mask, so the blit goes ahead unclipped.
bool HasMaskData(const RasterBitmap* b) { return b->clipMask && b->clipMask->data; }

// The rectangle of a blit given as x, y, width, height; false when an edge
// leaves the 32-bit range.
bool BlitRect(RasterRect* r, int x, int y, int width, int height) {
  // Edges are inclusive, so x = 10 and width = 5 end at 14. The sum is made in 64 bits so that it
  // can be range-checked before it is narrowed.
  int64_t right = static_cast<int64_t>(x) + width - 1;
  int64_t top = static_cast<int64_t>(y) + height - 1;
  if (right < INT32_MIN || right > INT32_MAX || top < INT32_MIN || top > INT32_MAX) return false;
  RasterSetRect(r, x, static_cast<int>(top), static_cast<int>(right), y);
  return true;
}

// Both edges belong to the rectangle, hence the + 1; top is the larger y because rows grow upward.
int Width(const RasterRect& r) { return r.right - r.left + 1; }
int Height(const RasterRect& r) { return r.top - r.bottom + 1; }

}  // namespace

// Clips a blit that does not scale. The destination is clipped first and its loss carried to the
// source, then the source is clipped and its loss carried back. The output rectangles stay
// unwritten when an edge overflows or an intersection is empty.
bool RasterClipBlitRects(const RasterRect* dstBounds, int x, int y, int width, int height,
                         const RasterRect* srcBounds, int sourceX, int sourceY,
                         RasterRect* srcRect, RasterRect* dstRect) {
  RasterRect d, s, i;
  if (!BlitRect(&d, x, y, width, height) || !BlitRect(&s, sourceX, sourceY, width, height))
    return false;
  if (!RasterIntersectRect(&i, &d, dstBounds)) return false;
  // With bounds that start at 0, x = -3 clips to 0 and moves the source start 3 pixels to the
  // right, which keeps the pixels paired.
  if (i.left != d.left) s.left -= d.left;
  if (i.bottom != d.bottom) s.bottom -= d.bottom;
  d = i;
  if (!RasterIntersectRect(&i, &s, srcBounds)) return false;
  if (i.left != s.left) d.left -= s.left;
  if (i.bottom != s.bottom) d.bottom -= s.bottom;
  s = i;
  // Cuts at the right or top shortened just one of the rectangles, so both take the smaller size,
  // measured from their left and bottom edges.
  int w = Width(d) < Width(s) ? Width(d) : Width(s);
  int h = Height(d) < Height(s) ? Height(d) : Height(s);
  d.right = d.left + w - 1;
  s.right = s.left + w - 1;
  d.top = d.bottom + h - 1;
  s.top = s.bottom + h - 1;
  *srcRect = s;
  *dstRect = d;
  // The size can still be empty here. For a 3-pixel-wide destination, x = 0, width 10 and sourceX
  // = -5, the destination is cut to 0..2 and its left edge then moves to 5, which gives a width of
  // -2.
  return w > 0 && h > 0;
}

bool RasterClipScaledBlitRects(const RasterBitmap* dst, int x, int y, int width, int height,
                               const RasterBitmap* src, int sourceX, int sourceY, int sourceWidth,
                               int sourceHeight, RasterRect* srcRect, RasterRect* dstRect) {
  // Sizes below 1 are refused before they are used as divisors.
  if (width < 1 || height < 1 || sourceWidth < 1 || sourceHeight < 1) return false;
  // Source pixels per destination pixel: a factor above 1 shrinks the image and one below 1
  // enlarges it. Destination cuts are multiplied by it and source cuts divided by it.
  const double kx = static_cast<double>(sourceWidth) / width;
  const double ky = static_cast<double>(sourceHeight) / height;
  RasterRect d, s, i, bounds;
  if (!BlitRect(&d, x, y, width, height) ||
      !BlitRect(&s, sourceX, sourceY, sourceWidth, sourceHeight))
    return false;
  // Running sizes of both rectangles, reduced with every cut and used at the end to place the
  // right and top edges.
  int64_t w = width, h = height, sw = sourceWidth, sh = sourceHeight;
  RasterBitmapBounds(&bounds, dst);
  if (!RasterIntersectRect(&i, &d, &bounds)) return false;
  if (i.left != d.left) {
    // For 20 source pixels on 10, kx is 2: a cut of 3 on the left drops 6 source pixels and leaves
    // sizes 14 and 7. Fractions are dropped, so when 4 pixels are enlarged to 10 a cut of 2
    // removes 0.8, taken as 0, and the partly visible source pixel stays.
    int64_t e = static_cast<int64_t>(i.left) - d.left, t = static_cast<int64_t>(e * kx);
    s.left = static_cast<int>(s.left + t);
    sw -= t;
    w -= e;
  }
  if (i.bottom != d.bottom) {
    int64_t e = static_cast<int64_t>(i.bottom) - d.bottom, t = static_cast<int64_t>(e * ky);
    s.bottom = static_cast<int>(s.bottom + t);
    sh -= t;
    h -= e;
  }
  if (i.right != d.right) {
    int64_t e = static_cast<int64_t>(d.right) - i.right, t = static_cast<int64_t>(e * kx);
    s.right = static_cast<int>(s.right - t);
    sw -= t;
    w -= e;
  }
  if (i.top != d.top) {
    int64_t e = static_cast<int64_t>(d.top) - i.top, t = static_cast<int64_t>(e * ky);
    s.top = static_cast<int>(s.top - t);
    sh -= t;
    h -= e;
  }
  // The destination cuts are settled before the source is tested, because they have moved the
  // source rectangle.
  d = i;
  RasterBitmapBounds(&bounds, src);
  if (!RasterIntersectRect(&i, &s, &bounds)) return false;
  if (i.left != s.left) {
    // The same step in the other direction: with kx = 2, a source that starts 4 pixels outside its
    // bitmap moves the destination 2 pixels in.
    int64_t e = static_cast<int64_t>(i.left) - s.left, t = static_cast<int64_t>(e / kx);
    d.left = static_cast<int>(d.left + t);
    w -= t;
    sw -= e;
  }
  if (i.bottom != s.bottom) {
    int64_t e = static_cast<int64_t>(i.bottom) - s.bottom, t = static_cast<int64_t>(e / ky);
    d.bottom = static_cast<int>(d.bottom + t);
    h -= t;
    sh -= e;
  }
  if (i.right != s.right) {
    int64_t e = static_cast<int64_t>(s.right) - i.right, t = static_cast<int64_t>(e / kx);
    d.right = static_cast<int>(d.right - t);
    w -= t;
    sw -= e;
  }
  if (i.top != s.top) {
    int64_t e = static_cast<int64_t>(s.top) - i.top, t = static_cast<int64_t>(e / ky);
    d.top = static_cast<int>(d.top - t);
    h -= t;
    sh -= e;
  }
  s = i;
  s.right = static_cast<int>(s.left + sw - 1);
  s.top = static_cast<int>(s.bottom + sh - 1);
  d.right = static_cast<int>(d.left + w - 1);
  d.top = static_cast<int>(d.bottom + h - 1);
  *srcRect = s;
  *dstRect = d;
  // Each side was cut by its own rounded amount, so both rectangles are tested for remaining
  // pixels.
  return !RasterIsRectEmpty(&s) && !RasterIsRectEmpty(&d);
}

// Equal sizes take the integer path, which has no factors and no rounding. Both helpers take
// srcRect before dstRect, the reverse of the order here.
bool RasterClipBlit(const RasterBitmap* dst, int x, int y, int width, int height,
                    RasterRect* dstRect, const RasterBitmap* src, int sourceX, int sourceY,
                    int sourceWidth, int sourceHeight, RasterRect* srcRect) {
  if (width == sourceWidth && height == sourceHeight) {
    RasterRect db, sb;
    RasterBitmapBounds(&db, dst);
    RasterBitmapBounds(&sb, src);
    return RasterClipBlitRects(&db, x, y, width, height, &sb, sourceX, sourceY, srcRect, dstRect);
  }
  return RasterClipScaledBlitRects(dst, x, y, width, height, src, sourceX, sourceY, sourceWidth,
                                   sourceHeight, srcRect, dstRect);
}

int RasterCopyBlit(const RasterContext* context, RasterBitmap* dst, const RasterRect* dstRect,
                   const RasterBitmap* src, const RasterRect* srcRect, uint32_t flags) {
  if (!dst || !src || !dstRect || !srcRect) return 0;
  // Other bits are dropped, so a plain copy ignores planes and source masks even if a caller
  // passes their flags.
  flags &= BLIT_DST_CLIP;
  // Whole-factor reductions of 1-bit images onto grey count the bits of
  // each block; the row driver takes whatever the reduction declines.
  if (dst->type == RASTER_GREY && src->type == RASTER_MONO) {
    // A result of 0 means the reduction did not handle the blit, and the driver below then does
    // it.
    int rows = RasterReduceMonoToGrey(dst, dstRect, src, srcRect);
    if (rows) return rows;
  }
  return RasterBlitPairDriver(context, dst, dstRect, src, srcRect, flags, RasterCopySpan,
                              RasterCopySpan);
}

// Picks the family from what the bitmaps carry: a source plane comes first, then a source mask,
// then a destination plane, and a plain copy last. The flags are gathered beforehand, so the
// chosen family also learns of the other attachments; a source with both plane and mask goes to
// the plane family with both flags set.
int RasterBlitAuto(const RasterContext* context, RasterBitmap* dst, const RasterRect* dstRect,
                   const RasterBitmap* src, const RasterRect* srcRect) {
  if (!dst || !src) return 0;
  uint32_t flags = 0;
  if (HasMaskData(dst)) flags |= BLIT_DST_CLIP;
  if (HasMaskData(src)) flags |= BLIT_SRC_CLIP;
  if (dst->transparency) flags |= BLIT_DST_PLANE;
  if (src->transparency) flags |= BLIT_SRC_PLANE;
  if (src->transparency) return RasterSourcePlaneBlit(context, dst, dstRect, src, srcRect, flags);
  if (HasMaskData(src)) return RasterSourceMaskBlit(context, dst, dstRect, src, srcRect, flags);
  if (dst->transparency) return RasterDestPlaneBlit(context, dst, dstRect, src, srcRect, flags);
  return RasterCopyBlit(context, dst, dstRect, src, srcRect, flags & BLIT_DST_CLIP);
}

// Checks the bitmaps, clips both rectangles and hands them to the family of the operation. The
// result is 0 when there is no bitmap to work on, nothing is left after clipping, or the code is
// unknown.
int RasterBlit(const RasterContext* context, RasterBitmap* dst, int x, int y, int width, int height,
               const RasterBitmap* src, int sourceX, int sourceY, int sourceWidth,
               int sourceHeight, int operation) {
  if (!dst) return 0;
  if (operation == RASTER_OP_INVERT || operation == RASTER_OP_FLIP_VERTICAL ||
      operation == RASTER_OP_FLIP_HORIZONTAL) {
    // These operations work in place, so the caller's source arguments are replaced and src may be
    // null. Equal sizes also send them through the unscaled clipping.
    src = dst;
    sourceX = x;
    sourceY = y;
    sourceWidth = width;
    sourceHeight = height;
  }
  if (!src) return 0;
  RasterRect d, s;
  if (!RasterClipBlit(dst, x, y, width, height, &d, src, sourceX, sourceY, sourceWidth,
                      sourceHeight, &s))
    return 0;
  // The destination's clip mask applies by its presence alone, without being named in the
  // operation code.
  const uint32_t D = HasMaskData(dst) ? uint32_t{BLIT_DST_CLIP} : 0u;
  switch (operation) {
    case RASTER_OP_COPY: return RasterCopyBlit(context, dst, &d, src, &s, D);
    case RASTER_OP_AND: return RasterBlitAnd(context, dst, &d, src, &s, D);
    case RASTER_OP_OR: return RasterBlitOr(context, dst, &d, src, &s, D);
    case RASTER_OP_XOR: return RasterBlitXor(context, dst, &d, src, &s, D);
    case RASTER_OP_AND_NOT: return RasterBlitAndNot(context, dst, &d, src, &s, D);
    case RASTER_OP_INVERT:
    // The two codes differ just in their source: RASTER_OP_INVERT had it replaced by the
    // destination above.
    case RASTER_OP_INVERTED_COPY: return RasterInvertBlit(context, dst, &d, src, &s, D);
    case RASTER_OP_DST_PLANE:
      // In the plane and mask operations the code itself sets the flags, without a look at what
      // the bitmaps carry; RasterBlitAuto is the one that looks.
      return RasterDestPlaneBlit(context, dst, &d, src, &s, D | BLIT_DST_PLANE);
    case RASTER_OP_SRC_MASK:
      return RasterSourceMaskBlit(context, dst, &d, src, &s, D | BLIT_SRC_CLIP);
    case RASTER_OP_SRC_MASK_DST_PLANE:
      return RasterSourceMaskBlit(context, dst, &d, src, &s, D | BLIT_SRC_CLIP | BLIT_DST_PLANE);
    case RASTER_OP_SRC_PLANE:
      return RasterSourcePlaneBlit(context, dst, &d, src, &s, D | BLIT_SRC_PLANE);
    case RASTER_OP_SRC_PLANE_MASK:
      return RasterSourcePlaneBlit(context, dst, &d, src, &s, D | BLIT_SRC_PLANE | BLIT_SRC_CLIP);
    case RASTER_OP_SRC_PLANE_DST_PLANE:
      return RasterSourcePlaneBlit(context, dst, &d, src, &s, D | BLIT_SRC_PLANE | BLIT_DST_PLANE);
    case RASTER_OP_SRC_PLANE_MASK_DST_PLANE:
      return RasterSourcePlaneBlit(context, dst, &d, src, &s,
                                   D | BLIT_SRC_CLIP | BLIT_SRC_PLANE | BLIT_DST_PLANE);
    // D is not passed on because RasterBlitAuto works out its own flags.
    case RASTER_OP_AUTO: return RasterBlitAuto(context, dst, &d, src, &s);
    // A flip receives the clipped rectangle, so it mirrors the visible part within itself: x = -2
    // with width 10 mirrors columns 0 to 7 on a bitmap at least 8 wide.
    case RASTER_OP_FLIP_VERTICAL: return RasterFlipVertical(context, dst, &d);
    case RASTER_OP_FLIP_HORIZONTAL: return RasterFlipHorizontal(context, dst, &d);
    default: return 0;
  }
}
