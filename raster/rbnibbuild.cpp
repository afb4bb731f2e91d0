// Building and stamping brush nibs, and scratch shapes through which
// source pixels are copied onto a target.
#include <cmath>
#include <cstring>

#include "raster/rbbitmap.h"
#include "raster/rbblit.h"
#include "raster/rbcontext.h"
#include "raster/rbdraw.h"
#include "raster/rbengine.h"
#include "raster/rbfill.h"
#include "raster/rbmask.h"
#include "raster/rbnib.h"
#include "raster/rbplane.h"
#include "raster/rbrect.h"
#include "raster/rbxform.h"

namespace {

// The curved profile's last level, shared by every nib build.
int gLastCurvedLevel = 0;

// Clamping first keeps a level outside 0-255, as a density above 100 percent would give, from
// wrapping in the byte cast.
ColourRecord GreyLevel(int v) {
  ColourRecord c{};
  c.model = CLR_MODEL_GREY;
  c.paletteType = PAL_TYPE_CUSTOM;
  c.c[0] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
  return c;
}

ColourRecord BlackWhite(int v) {
  ColourRecord c{};
  c.model = CLR_MODEL_BW;
  c.paletteType = PAL_TYPE_CUSTOM;
  ClrSetLong(&c, v);
  return c;
}

// A context whose style is a uniform fill of the colour.
RasterContext* UniformContext(const ColourRecord& colour) {
  RasterContext* context = RasterCreateContext();
  if (!context) return nullptr;
  FillStyle* style = RasterCreateFill(FILL_UNIFORM, 1, 1, &colour, nullptr, &colour, &colour, 0, 0,
                                      0, 0, nullptr, nullptr, 0);
  if (!style) {
    RasterFreeContext(context);
    return nullptr;
  }
  // The setter hands back the style it displaced, which is freed here. From now on callers hold
  // just the context and release only that.
  RasterFreeFill(RasterSetFillStyle(context, style));
  return context;
}

// Recolours stop 0 of the style already in the context, so a drawing loop can change level without
// building a new fill each time.
void SetUniformColour(RasterContext* context, const ColourRecord& colour) {
  RasterSetFillStop(nullptr, RasterGetFillStyle(context), &colour, 0);
}

// Turns a drawn shape by its angle; the turned bitmap replaces it.
bool Turn(RasterBitmap** bitmap, int angle) {
  if (angle == 0) return true;
  RasterBitmap* turned = RasterRotateBitmapSimple(nullptr, *bitmap, angle, 0);
  // On failure the drawn bitmap is untouched and still the caller's to free; the old one is
  // released only once its replacement exists.
  if (!turned) return false;
  RasterFreeBitmap(*bitmap);
  *bitmap = turned;
  return true;
}

}  // namespace

// Needs m above 0 and a centre not below the edge: linear and root are worked out for every
// profile, and the root of a negative span is not a number. root squared is the span times (g/m)
// squared. With edge 127, centre 255, g 7 and m 10, profile 1 gives 127 + 89 = 216 and profile 3
// gives 127 + 62 = 189.
int RasterNibProfileValue(int profile, int centre, int edge, int g, int m) {
  const double span = centre - edge;
  const double linear = edge + std::trunc(static_cast<double>(g) / m * span);
  const double root = std::sqrt(span / (static_cast<double>(m) * m)) * g;
  int level;
  switch (profile) {
    case 1: level = static_cast<int>(linear); break;
    case 3: level = edge + static_cast<int>(root * root); break;
    case 2: {
      // The quadratic steepened by 1.4 overshoots the centre once g passes about 0.85 m; the
      // linear level then takes over, held up by the last level so the curve does not dip. With
      // edge 127, centre 255 and m 10, g 8 gives 127 + 114 = 241, while g 9 would give 272 and so
      // takes the linear 242.
      int x = edge + static_cast<int>(1.4 * root * root);
      if (x > centre) {
        x = static_cast<int>(linear);
        if (x < gLastCurvedLevel) x = gLastCurvedLevel;
      }
      // Stored also when the curve is still below the centre, where no comparison is made. A build
      // starts at g 0, which yields the edge level, so the value left by an earlier nib is
      // overwritten before it can act as a floor. This relies on calls running upward from g 0.
      gLastCurvedLevel = x;
      level = x;
      break;
    }
    default: level = edge; break;  // unknown profiles keep the edge level
  }
  return level < 0 ? 0 : (level > 255 ? 255 : level);
}

RasterPlane* RasterBuildNibPlane(int size, int shape, int flatness, int angle, int hardness,
                                 int density, int profile) {
  if (size < 1) return nullptr;
  RasterBitmap* grey = RasterCreateBitmap(RASTER_GREY, size, size, 0, 0);
  if (!grey) return nullptr;
  // Pixels the rings do not reach keep coverage 0, and a shape other than 0 or 1 keeps the whole
  // plane at 0.
  RasterFillBits(grey, 0);
  if (shape == 0 || shape == 1) {
    const int c = static_cast<int>(density * 0.01 * 255);
    const int a = static_cast<int>(hardness * 0.01 * 255);
    // The edge level falls below the centre level by what the hardness lacks of 255. Density 100
    // and hardness 50 give c 255, a 127 and e 127; hardness 100 makes e equal c, a nib without
    // fall-off.
    int e = a + c - 255;
    if (e < 0) e = 0;
    int m = size / 2;
    if (m < 1) m = 1;
    const float ratio = static_cast<float>(flatness * 0.01f);
    // The height is rounded to the nearest pixel but never below one row. Size 20 at flatness 50
    // gives v 10 and step 0.5, the height lost per pixel of width.
    int v = static_cast<int>(size * ratio + 0.5f);
    if (v < 1) v = 1;
    const float step = static_cast<float>(v) / static_cast<float>(size);
    RasterContext* context = UniformContext(GreyLevel(e));
    if (!context) {
      RasterFreeBitmap(grey);
      return nullptr;
    }
    // Only the rectangle uses this corner, which centres the flattened height in the square: size
    // 20 and v 10 start at row 5. The ellipse call takes no point and relies on the context
    // position set next.
    const RasterPoint origin = {0, (size - v) / 2};
    context->position = {size / 2, size / 2};
    int level = e;
    // Shapes are painted from the largest inward, each covering the middle of the one before, so
    // only a one-step rim of each level stays visible. Reversing the order would leave just the
    // edge level.
    for (int g = 0; g < m; ++g) {
      const int w = size - 2 * g;
      // The height shrinks in proportion to the width, so inner rings keep the flatness: with size
      // 20 and v 10, ring 4 is 12 wide and 6 high.
      const int h = v - static_cast<int>(step * 2 * g);
      SetUniformColour(context, GreyLevel(level));
      if (w > 0 && h > 0) {
        if (shape == 0) {
          RasterEllipse(context, grey, w, h);
        } else {
          const RasterPoint corner = {origin.x + g, origin.y + static_cast<int>(g * step)};
          RasterDrawRect(context, grey, &corner, w, h);
        }
      }
      // This level is for the next pass, so rings 0 and 1 both carry the edge level. With e 127, c
      // 255 and m 10, the linear profile gives ring 2 the level 127 + 12 = 139.
      level = RasterNibProfileValue(profile, c, e, g, m);
    }
    RasterFreeContext(context);
    // The shape is drawn upright and turned afterwards, since the drawing calls take no angle.
    if (!Turn(&grey, angle)) {
      RasterFreeBitmap(grey);
      return nullptr;
    }
  }
  RasterPlane* plane = RasterPlaneFromGrey(grey);
  RasterFreeBitmap(grey);
  return plane;
}

BrushNib* RasterCreateNib(int size, int shape, int flatness, int angle, int hardness, int density,
                          int profile, const ColourRecord* colour, const RasterPlane* plane) {
  if (!colour) return nullptr;
  auto* nib = static_cast<BrushNib*>(RasterAlloc(sizeof(BrushNib)));
  if (!nib) return nullptr;
  nib->size = static_cast<int16_t>(size);
  nib->shape = static_cast<int16_t>(shape);
  nib->flatness = static_cast<int16_t>(flatness);
  nib->angle = static_cast<int16_t>(angle);
  nib->hardness = static_cast<int16_t>(hardness);
  nib->density = static_cast<int16_t>(density);
  nib->profile = static_cast<int16_t>(profile);
  nib->colour = *colour;
  // The plane is built from the narrowed fields, so it agrees with what the nib records and what a
  // later resize reads. A copied plane keeps its own dimensions whatever size says; shape 2
  // without a plane gets a blank one.
  if (shape == 2 && plane)
    nib->plane = RasterCopyPlane(plane);
  else
    nib->plane = RasterBuildNibPlane(nib->size, nib->shape, nib->flatness, nib->angle,
                                     nib->hardness, nib->density, nib->profile);
  // A nib whose plane could not be made would be stamped through nothing.
  if (!nib->plane) {
    RasterFreeBlock(nib);
    return nullptr;
  }
  return nib;
}

// previous and colour must be different records: previous is cleared and then given the old colour
// before colour is read.
void RasterSwapNibColour(ColourRecord* previous, BrushNib* nib, const ColourRecord* colour) {
  if (previous) *previous = ColourRecord{};
  if (!nib || !colour) return;
  if (previous) *previous = nib->colour;
  nib->colour = *colour;
}

void RasterGetNibColour(ColourRecord* out, const BrushNib* nib) {
  if (!out) return;
  *out = ColourRecord{};
  if (nib) *out = nib->colour;
}

int RasterSetNibSize(BrushNib* nib, int size) {
  if (!nib) return 0;
  // A custom plane cannot be redrawn from the nib's fields, so shape 2 keeps its plane and its
  // recorded size.
  if (size == nib->size || nib->shape == 2) return 1;
  RasterPlane* plane = RasterBuildNibPlane(size, nib->shape, nib->flatness, nib->angle,
                                           nib->hardness, nib->density, nib->profile);
  if (!plane) return 0;  // the nib keeps its size and plane
  // The old plane goes only after the new one exists. Any scaling by RasterScaleNibPlane goes with
  // it, as the fields do not record it.
  RasterFreePlane(nib->plane);
  nib->plane = plane;
  nib->size = static_cast<int16_t>(size);
  return 1;
}

int RasterStampNib(RasterContext* context, RasterBitmap* bitmap, int x, int y) {
  if (!context || !bitmap) return 0;
  BrushNib* nib = RasterGetContextNib(context);
  if (!nib || !nib->plane) return 0;
  const RasterPoint logical = {x, y};
  RasterPoint p;
  RasterLogicalToBitmap(&p, context, &logical);
  const RasterPlane* plane = nib->plane;
  // The plane's own dimensions are used because a custom plane need not match the nib's size. An
  // even width of 20 reaches 10 pixels left of the point and 9 right.
  return RasterPaintCoverage(context, bitmap, p.x - plane->width / 2, p.y - plane->height / 2,
                             plane->width, plane->height, plane, 0, 0, &nib->colour);
}

int RasterScaleNibPlane(BrushNib* nib, int percent) {
  if (!nib || !nib->plane) return 0;
  if (percent >= 100) return 1;
  // percent must not be negative, or the fourth root is taken of a negative number. At 50, b is
  // -0.5, the root about 0.984 and k 983, so level 200 becomes 196; at 0 every level becomes 0.
  const double b = percent / 100.0 - 1;
  const double c = std::pow(1 - b * b * b * b, 0.25);
  const int k = static_cast<int>(1000 * c);
  uint8_t table[256];
  for (int v = 0; v < 256; ++v) table[v] = static_cast<uint8_t>(v * k / 1000);
  RasterPlane* plane = nib->plane;
  for (int y = 0; y < plane->height; ++y) {
    uint8_t* row = plane->data + static_cast<size_t>(y) * plane->stride;
    // Levels are rewritten in place, so repeated calls compound. Row padding beyond the width is
    // left alone.
    for (int i = 0; i < plane->width; ++i) row[i] = table[row[i]];
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Scratch shapes.

namespace {

// The one-bit shape of a round or square scratch tip.
RasterBitmap* BuildScratchShape(int size, int kind, int flatness, int angle) {
  RasterBitmap* mono = RasterCreateBitmap(RASTER_MONO, size, size, 0, 0);
  if (!mono) return nullptr;
  RasterFillBits(mono, 0);
  RasterContext* context = UniformContext(BlackWhite(1));
  if (!context) {
    RasterFreeBitmap(mono);
    return nullptr;
  }
  // Rounding up gives any flatness above 0 at least one row: size 15 at 30 percent gives 5. At 0
  // nothing is drawn.
  const int e = static_cast<int>(std::ceil(size * flatness * 0.01));
  if (e > 0) {
    // Another kind, such as 2 without a mask, leaves the bitmap blank.
    if (kind == 0) {
      context->position = {size / 2, size / 2};
      RasterEllipse(context, mono, size, e);
    } else if (kind == 1) {
      const RasterPoint corner = {0, (size - e) / 2};
      RasterDrawRect(context, mono, &corner, size, e);
    }
  }
  RasterFreeContext(context);
  if (!Turn(&mono, angle)) {
    RasterFreeBitmap(mono);
    return nullptr;
  }
  return mono;
}

int32_t CopyIntoHolder(RasterScratchShape*, RasterBitmap* source, const RasterRect* rect,
                       RasterBitmap* holder, const RasterPoint* offset, uint32_t) {
  // Rectangle sides are inclusive, hence the + 1: left 10 and right 19 span 10 pixels. Both sizes
  // are equal, so nothing is scaled.
  return RasterBlit(nullptr, holder, offset->x, offset->y, rect->right - rect->left + 1,
                    rect->top - rect->bottom + 1, source, rect->left, rect->bottom,
                    rect->right - rect->left + 1, rect->top - rect->bottom + 1, RASTER_OP_COPY);
}

}  // namespace

RasterScratchShape* RasterCreateScratchShape(int size, int kind, int flatness, int angle,
                                             const RunMask* mask, uint32_t user,
                                             ScratchFillCallback callback) {
  if (size <= 0) return nullptr;
  auto* shape = static_cast<RasterScratchShape*>(RasterAlloc(sizeof(RasterScratchShape)));
  if (!shape) return nullptr;
  shape->size = static_cast<int16_t>(size);
  shape->kind = static_cast<int16_t>(kind);
  shape->flatness = static_cast<int16_t>(flatness);
  shape->angle = static_cast<int16_t>(angle);
  shape->user = user;
  shape->callback = callback;
  // Set before anything can fail, because the shared cleanup below looks at it.
  shape->holder = nullptr;
  RunMask* clip = nullptr;
  if (kind == 2 && mask) {
    // The holder takes the mask's dimensions, not size, so the clip mask fits it exactly.
    shape->holder = RasterCreateBitmap(RASTER_CMYK, mask->width, mask->height, 0, 0);
    clip = shape->holder ? RasterCopyRunMask(mask) : nullptr;
  } else {
    RasterBitmap* mono = BuildScratchShape(size, kind, flatness, angle);
    if (mono) {
      shape->holder = RasterCreateBitmap(RASTER_CMYK, mono->width, mono->height, 0, 0);
      clip = shape->holder ? RasterRunMaskFromMono(mono) : nullptr;
      RasterFreeBitmap(mono);
    }
  }
  if (!shape->holder || !clip) {
    RasterFreeRunMask(clip);
    RasterFreeBitmap(shape->holder);
    RasterFreeBlock(shape);
    return nullptr;
  }
  RasterFillBits(shape->holder, 0);
  // The holder now carries the mask, and RasterFreeScratch frees it from there.
  RasterSetClipMask(shape->holder, clip);
  return shape;
}

uint32_t RasterSetScratchShapeWord(RasterScratchShape* shape, uint32_t word) {
  if (!shape) return 0;
  const uint32_t previous = RasterGetScratchShapeWord(shape);
  // Only the fields change; the holder's clip mask keeps the shape it was created with.
  shape->flatness = static_cast<int16_t>(word & 0xFFFF);
  shape->angle = static_cast<int16_t>(word >> 16);
  return previous;
}

uint32_t RasterGetScratchShapeWord(const RasterScratchShape* shape) {
  if (!shape) return 0;
  // Going through uint16_t stops sign extension, which would let a negative flatness fill the
  // angle's half. Flatness 50 and angle -1 give 0xFFFF0032.
  return static_cast<uint16_t>(shape->flatness) |
         (static_cast<uint32_t>(static_cast<uint16_t>(shape->angle)) << 16);
}

// Sides are inclusive, and both rectangles must start at the same size to stay matched. With a
// spanning -3 to 16, b 0 to 19 and a left bound of 0, a starts at 0 and b at 3. Both may have been
// altered even when the result is false.
bool RasterClipPlacement(RasterRect* a, RasterRect* b, const RasterRect* bounds) {
  if (a->left < bounds->left) {
    const int d = bounds->left - a->left;
    a->left += d;
    b->left += d;
  }
  if (a->right > bounds->right) {
    const int d = a->right - bounds->right;
    a->right -= d;
    b->right -= d;
  }
  if (a->bottom < bounds->bottom) {
    const int d = bounds->bottom - a->bottom;
    a->bottom += d;
    b->bottom += d;
  }
  if (a->top > bounds->top) {
    const int d = a->top - bounds->top;
    a->top -= d;
    b->top -= d;
  }
  return a->left <= a->right && a->bottom <= a->top;
}

int RasterStampFromSource(RasterContext* context, RasterBitmap* target, int targetX, int targetY,
                          const RasterContext* sourceContext, const RasterBitmap* source,
                          int sourceX, int sourceY) {
  if (!context || !target || !source || !target->bits || !source->bits) return 0;
  RasterScratchShape* shape = context->scratch;
  if (!shape || !shape->holder) return 0;
  RasterBitmap* holder = shape->holder;
  const RasterPoint tl = {targetX, targetY}, sl = {sourceX, sourceY};
  RasterPoint tp, sp;
  RasterLogicalToBitmap(&tp, context, &tl);
  if (sourceContext)
    RasterLogicalToBitmap(&sp, sourceContext, &sl);
  else
    sp = sl;
  const int hw = holder->width, hh = holder->height;
  // The holder-sized rectangle centred on the source point.
  RasterRect src;
  src.left = sp.x - hw / 2;
  src.bottom = sp.y - hh / 2;
  src.right = src.left + hw - 1;
  src.top = src.bottom + hh - 1;
  // The fields run left, top, right, bottom, so this is the whole holder, with row 0 at the
  // bottom.
  RasterRect inHolder = {0, hh - 1, hw - 1, 0};
  RasterRect bounds;
  RasterBitmapBounds(&bounds, source);
  // This is the last early return: the holder is changed below, and each path from there must
  // reach the restoring lines.
  if (!RasterClipPlacement(&src, &inHolder, &bounds)) return 0;

  // The holder's rows have room for a pixel of any type: it takes the
  // target's layout for this stamp and goes back to its own after it.
  const int32_t type = holder->type, bits = holder->bitsPerPixel, planes = holder->planes;
  const uint32_t stride = holder->stride, imageSize = holder->imageSize;
  holder->type = target->type;
  holder->bitsPerPixel = target->bitsPerPixel;
  holder->planes = target->planes;
  // The palette is only lent for the stamp and is detached at the end, so the holder never keeps a
  // pointer into the target.
  holder->palette = target->palette;
  holder->flags |= RASTER_FLAG_SHARED_PALETTE;
  holder->stride = RasterRowBytes(hw, target->bitsPerPixel);
  holder->imageSize = holder->stride * static_cast<uint32_t>(hh);

  // Where source edges were clipped, the pixels start this far into the holder, which keeps them
  // aligned with its clip mask.
  const RasterPoint offset = {inHolder.left, inHolder.bottom};
  ScratchFillCallback fill = shape->callback ? shape->callback : CopyIntoHolder;
  int result = fill(shape, const_cast<RasterBitmap*>(source), &src, holder, &offset, shape->user);

  // The clipped source rectangle shifted by the distance between the two points: with sp.x 100 and
  // tp.x 300, a left side of 90 lands at 290.
  RasterRect dst = {src.left + tp.x - sp.x, src.top + tp.y - sp.y, src.right + tp.x - sp.x,
                    src.bottom + tp.y - sp.y};
  RasterRect fromHolder = inHolder;
  RasterBitmapBounds(&bounds, target);
  if (RasterClipPlacement(&dst, &fromHolder, &bounds))
    result = RasterBlitAuto(context, target, &dst, holder, &fromHolder);

  holder->type = type;
  holder->bitsPerPixel = bits;
  holder->planes = planes;
  holder->stride = stride;
  holder->imageSize = imageSize;
  holder->palette = nullptr;
  return result;
}
