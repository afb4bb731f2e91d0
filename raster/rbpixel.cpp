// Pixels, spans and rectangle fills: the one place where a colour meets a
// pixel under the context's opacity, display raster operation and merge
// mode.  Operation 1 goes through the compositing kernels; 2, 3 and 4 combine
// the stored bytes with AND, OR and XOR directly.
#include <algorithm>
#include <cstring>

#include "color/clrmodel.h"
#include "raster/rbbitmap.h"
#include "raster/rbblit.h"
#include "raster/rbcontext.h"
#include "raster/rbdraw.h"
#include "raster/rbdrawint.h"
#include "raster/rbfill.h"
#include "raster/rbfixpal.h"
#include "raster/rbinvmap.h"
#include "raster/rbkern.h"
#include "raster/rbmask.h"
#include "raster/rbpalette.h"
#include "raster/rbplane.h"
#include "raster/rbrect.h"
#include "raster/rbrowops.h"

namespace {

// Both users of this word only compare it with zero, so a colour counts as set as soon as one of
// its four bytes is nonzero.
inline uint32_t ColourWord(const ColourRecord* colour) {
  return static_cast<uint32_t>(colour->c[0]) | (static_cast<uint32_t>(colour->c[1]) << 8) |
         (static_cast<uint32_t>(colour->c[2]) << 16) | (static_cast<uint32_t>(colour->c[3]) << 24);
}

// The row number is widened before the multiplication, so the offset is computed in pointer width
// and not in int. Coordinates are not checked here; callers clip first.
inline uint8_t* RowOf(const RasterBitmap* b, int y) {
  return b->bits + static_cast<ptrdiff_t>(y) * b->stride;
}

inline const uint8_t* PlaneByte(const RasterBitmap* b, int x, int y) {
  // A bitmap's transparency plane has the bitmap's size.
  const RasterPlane* p = b->transparency;
  // Null means that the bitmap has no plane bytes. Callers hand the result straight to the kernels
  // as their plane argument.
  if (!p || !p->data) return nullptr;
  return p->data + static_cast<ptrdiff_t>(y) * p->stride + x;
}

// Bytes combined with a colour by operation 2, 3 or 4.
inline void CombineBytes(uint8_t* px, const uint8_t* c, int channels, int rop) {
  // Anything other than 2 or 3 ends up as XOR, so callers must have sorted out operation 1 and
  // unknown operations beforehand.
  for (int i = 0; i < channels; ++i) {
    if (rop == 2)
      px[i] &= c[i];
    else if (rop == 3)
      px[i] |= c[i];
    else
      px[i] ^= c[i];
  }
}

// Combines a run of pixels of `channels` bytes with a colour.
void CombineRun(uint8_t* px, const uint8_t* c, int channels, int rop, int n) {
  for (int i = 0; i < n; ++i, px += channels) CombineBytes(px, c, channels, rop);
}

// The colour of a 1-bit paletted pixel recast as black and white.
inline ColourRecord MonoOfIndex(const ColourRecord* colour) {
  ColourRecord bw{};
  bw.model = CLR_MODEL_BW;
  bw.paletteType = PAL_TYPE_CUSTOM;
  // Only the low two bytes survive and the others stay zero. Since the bit painters ask only
  // whether the colour word is nonzero, index 0 clears a bit and index 1 sets it.
  uint32_t v = static_cast<uint32_t>(colour->c[0]) | (static_cast<uint32_t>(colour->c[1]) << 8);
  bw.c[0] = static_cast<uint8_t>(v);
  bw.c[1] = static_cast<uint8_t>(v >> 8);
  return bw;
}

}  // namespace

// ---------------------------------------------------------------------------
// The pixel painter prepared once for a bitmap, an opacity, an operation and
// a merge mode.

void RasterPixelPainter::Prepare(RasterBitmap* b, const ColourRecord* c, int op, int r, int m) {
  bitmap = b;
  // The colour is copied, so the caller's record need not outlive this call. It must already be in
  // the bitmap's own form: nothing here converts it apart from the 1-bit recast below.
  colour = *c;
  opacity = static_cast<uint8_t>(op);
  rop = r;
  merge = static_cast<uint32_t>(m);
  // The painter starts out painting nothing. An unknown type, or a paletted depth other than 1, 4
  // or 8, leaves it so, and Paint then does nothing without reporting a failure.
  kind = PAINT_NONE;
  kernel = RasterNoPaintKernel;
  switch (b->type) {
    case RASTER_RGB:
      kind = PAINT_BYTES;
      channels = 3;
      break;
    case RASTER_CMYK:
      kind = PAINT_BYTES;
      channels = 4;
      break;
    case RASTER_GREY:
      kind = PAINT_BYTES;
      channels = 1;
      break;
    case RASTER_MONO:
      kind = PAINT_BIT;
      break;
    case RASTER_PALETTED:
      if (b->bitsPerPixel == 8)
        kind = PAINT_INDEX8;
      else if (b->bitsPerPixel == 4)
        kind = PAINT_NIBBLE;
      else if (b->bitsPerPixel == 1) {
        kind = PAINT_INDEX1;
        // The stored copy is replaced by its black and white form, because the kernel chosen below
        // for 1-bit indices comes from a fixed cell and is not selected by bitmap type.
        colour = MonoOfIndex(c);
      }
      break;
    default:
      break;
  }
  // For 1-bit indices the cell number is built from two facts: opaque without a plane is 0, opaque
  // with a plane 1, translucent 2, and translucent with a plane 3. Nibbles need no kernel.
  if (kind == PAINT_BYTES || kind == PAINT_BIT || kind == PAINT_INDEX8)
    kernel = RasterSelectPaintKernel(b, opacity);
  else if (kind == PAINT_INDEX1)
    kernel = RasterPaintKernelCell(0, (opacity == 255 ? 0 : 2) + (b->transparency ? 1 : 0));
  // This has to come last, since it reads the kind, operation, opacity, merge mode and bitmap
  // stored above.
  UpdateDirect();
}

// An opaque copy in replace mode without a plane stores the bytes (what the
// kernel's replace does) without the kernel call.
void RasterPixelPainter::UpdateDirect() {
  direct = kind == PAINT_BYTES && rop == 1 && opacity == 255 && merge == 0 &&
           bitmap->transparency == nullptr;
  // Opacity is deliberately absent from this test, as Paint handles it. Merge modes above 21 are
  // treated like mode 0, so mode 22 at opacity 255 is not direct but still takes the blend path,
  // which then copies the bytes.
  blend = kind == PAINT_BYTES && rop == 1 && (merge == 0 || merge > 21) &&
          bitmap->transparency == nullptr;
}

// Lets a caller vary the opacity from pixel to pixel without a full Prepare. The kernel and the
// shortcuts depend on opacity only through whether it is 255, so going from 100 to 200 just stores
// the value, while 200 to 255 selects again.
void RasterPixelPainter::SetOpacity(int op) {
  uint8_t o = static_cast<uint8_t>(op);
  bool changes = (o == 255) != (opacity == 255);
  // Stored before the selection below, because both UpdateDirect and the kernel choice read the
  // new value.
  opacity = o;
  if (!changes) return;
  UpdateDirect();
  if (kind == PAINT_BYTES || kind == PAINT_BIT || kind == PAINT_INDEX8)
    kernel = RasterSelectPaintKernel(bitmap, opacity);
  else if (kind == PAINT_INDEX1)
    kernel = RasterPaintKernelCell(0, (opacity == 255 ? 0 : 2) + (bitmap->transparency ? 1 : 0));
}

// Neither the bounds nor the clip mask are tested here. Callers must have done both, as
// RasterPaintPixelConverted and RasterPaintVSpan do.
void RasterPixelPainter::Paint(int x, int y) const {
  uint8_t* row = RowOf(bitmap, y);
  switch (kind) {
    case PAINT_BYTES: {
      uint8_t* px = row + static_cast<ptrdiff_t>(x) * channels;
      if (direct) {
        std::memcpy(px, colour.c, static_cast<size_t>(channels));
      } else if (blend) {
        int a = opacity;
        // Full opacity gets here only with a merge mode above 21; with mode 0 the direct branch
        // has already taken it.
        if (a == 255) {
          std::memcpy(px, colour.c, static_cast<size_t>(channels));
        } else if (channels == 3) {
          // The colour read before the pixel is written (the bytes may alias).
          int c0 = colour.c[0], c1 = colour.c[1], c2 = colour.c[2];
          int d0 = px[0], d1 = px[1], d2 = px[2];
          // The difference is signed and the division truncates towards zero, so the result stays
          // between the old byte and the colour. With 100 stored, colour 200 and opacity 128,
          // 12800 / 255 gives 50 and the byte becomes 150.
          px[0] = static_cast<uint8_t>(d0 + (c0 - d0) * a / 255);
          px[1] = static_cast<uint8_t>(d1 + (c1 - d1) * a / 255);
          px[2] = static_cast<uint8_t>(d2 + (c2 - d2) * a / 255);
        } else {
          for (int i = 0; i < channels; ++i) px[i] = static_cast<uint8_t>(px[i] + (colour.c[i] - px[i]) * a / 255);
        }
      } else if (rop == 1)
        kernel(px, 0, &colour, PlaneByte(bitmap, x, y), opacity, merge);
      else if (rop >= 2 && rop <= 4)
        CombineBytes(px, colour.c, channels, rop);
      break;
    }
    case PAINT_BIT: {
      uint8_t* px = row + (x >> 3);
      // The leftmost pixel of a byte is its highest bit. For x = 10 the byte is 1 and the mask is
      // 0x80 >> 2, or 0x20.
      uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
      bool set = ColourWord(&colour) != 0;
      if (rop == 1)
        kernel(px, x & 7, &colour, PlaneByte(bitmap, x, y), opacity, merge);
      else if (rop == 2) {
        // AND with a set colour leaves the bit as it is, so only a clear colour has work to do.
        // For OR and XOR below it is the other way round.
        if (!set) *px &= static_cast<uint8_t>(~bit);
      } else if (rop == 3) {
        if (set) *px |= bit;
      } else if (rop == 4) {
        if (set) *px ^= bit;
      }
      break;
    }
    case PAINT_INDEX8:
      kernel(row + x, RasterPaletteAux(bitmap->palette), &colour, PlaneByte(bitmap, x, y), opacity,
             merge);
      break;
    case PAINT_NIBBLE: {
      uint8_t* px = row + (x >> 1);
      // The index is stored outright; opacity, plane and merge mode play no part at this depth.
      // Even x takes the high half of the byte and odd x the low half, and the other half is kept:
      // x = 5 changes the low half of byte 2.
      uint8_t v = colour.c[0] & 0x0F;
      if (x & 1)
        *px = static_cast<uint8_t>((*px & 0xF0) | v);
      else
        *px = static_cast<uint8_t>((*px & 0x0F) | (v << 4));
      break;
    }
    case PAINT_INDEX1:
      kernel(row + (x >> 3), x & 7, &colour, PlaneByte(bitmap, x, y), opacity, merge);
      break;
    default:
      break;
  }
}

// Gives the form that the painters expect: a palette index for paletted bitmaps, a colour in the
// bitmap's own model for the rest. Functions that take an already converted colour must not be
// given the caller's original.
void RasterColourForDrawing(ColourRecord* out, RasterBitmap* bitmap, const ColourRecord* colour) {
  if (bitmap->type == RASTER_PALETTED)
    RasterColourToIndex(out, bitmap->palette, colour);
  else
    RasterColourForBitmap(out, bitmap, colour);
}

// ---------------------------------------------------------------------------
// Pixels.

int RasterReadPixel(ColourRecord* out, const RasterBitmap* bitmap, int x, int y) {
  *out = ColourRecord{};
  // The result is a valid RGB record with zero channels before the first check, so a failed read
  // leaves black and not stale data.
  out->model = CLR_MODEL_RGB;
  out->paletteType = PAL_TYPE_CUSTOM;
  if (!bitmap || !bitmap->bits || x < 0 || y < 0 || x >= bitmap->width || y >= bitmap->height)
    return 0;
  const uint8_t* row = RowOf(bitmap, y);
  switch (bitmap->type) {
    case RASTER_RGB:
      std::memcpy(out->c, row + 3 * static_cast<ptrdiff_t>(x), 3);
      return 1;
    case RASTER_CMYK:
      out->model = CLR_MODEL_CMYK255;
      std::memcpy(out->c, row + 4 * static_cast<ptrdiff_t>(x), 4);
      return 1;
    case RASTER_GREY:
      out->c[0] = out->c[1] = out->c[2] = row[x];
      return 1;
    case RASTER_MONO: {
      // Shifting by 7 - (x & 7) brings the pixel's bit to the bottom: x = 10 shifts byte 1 right
      // by 5. The bit is then widened to 0 or 255 in all three channels.
      uint8_t v = ((row[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0;
      out->c[0] = out->c[1] = out->c[2] = v;
      return 1;
    }
    case RASTER_PALETTED: {
      int index;
      if (bitmap->bitsPerPixel == 1)
        index = (row[x >> 3] >> (7 - (x & 7))) & 1;
      else if (bitmap->bitsPerPixel == 4)
        index = (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
      else if (bitmap->bitsPerPixel == 8)
        index = row[x];
      else
        return 0;
      // The index is wrapped as a palette index colour so that the shared conversion does the
      // lookup. Callers therefore receive RGB from a paletted bitmap, never the index.
      ColourRecord idx{};
      idx.model = CLR_MODEL_PALINDEX;
      idx.paletteType = PAL_TYPE_CUSTOM;
      idx.c[0] = static_cast<uint8_t>(index);
      RasterColourToRgb(out, bitmap->palette, &idx);
      return 1;
    }
    default:
      return 0;
  }
}

// Expects a colour that has been through RasterColourForDrawing. Callers with an ordinary colour
// use RasterPaintPixel, which converts it first.
int RasterPaintPixelConverted(RasterBitmap* bitmap, int x, int y, const ColourRecord* colour,
                              int opacity, int displayRop, int mergeMode) {
  if (!bitmap || !bitmap->bits || x < 0 || y < 0 || x >= bitmap->width || y >= bitmap->height)
    return 0;
  // A pixel hidden by the clip mask counts as success, unlike one outside the bitmap, which
  // returns 0. A mask without data does not clip.
  if (bitmap->clipMask && bitmap->clipMask->data && !RasterRunMaskTest(bitmap->clipMask, x, y))
    return 1;
  RasterPixelPainter painter;
  painter.Prepare(bitmap, colour, opacity, displayRop, mergeMode);
  painter.Paint(x, y);
  return 1;
}

int RasterPaintPixel(RasterBitmap* bitmap, int x, int y, const ColourRecord* colour, int opacity,
                     int displayRop, int mergeMode) {
  if (!bitmap || !colour) return 0;
  ColourRecord c;
  RasterColourForDrawing(&c, bitmap, colour);
  return RasterPaintPixelConverted(bitmap, x, y, &c, opacity, displayRop, mergeMode);
}

int RasterGetPixel(ColourRecord* out, RasterContext* context, const RasterBitmap* bitmap, int x,
                   int y) {
  // The model and palette type are cleared before the arguments are checked, so the record does
  // not keep an old model when the call fails.
  if (out) {
    out->model = 0;
    out->paletteType = 0;
  }
  if (!out || !context || !bitmap || !bitmap->bits) return 0;
  RasterPoint p{x, y};
  // Reading a pixel also moves the context's position, and the move remains afterwards. The
  // coordinates are then taken back from the context rather than from the arguments.
  RasterSetPosition(context, &p);
  return RasterReadPixel(out, bitmap, context->position.x, context->position.y);
}

int RasterGetPixelAtPosition(ColourRecord* out, const RasterContext* context,
                             const RasterBitmap* bitmap) {
  if (out) {
    out->model = 0;
    out->paletteType = 0;
  }
  if (!out || !context || !bitmap || !bitmap->bits) return 0;
  return RasterReadPixel(out, bitmap, context->position.x, context->position.y);
}

int RasterSetPixelAtPosition(RasterContext* context, RasterBitmap* bitmap,
                             const ColourRecord* colour) {
  if (!context || !bitmap || !bitmap->bits || !colour) return 0;
  // The colour is passed on unconverted, since RasterPaintPixel converts it. Opacity, operation
  // and merge mode come from the context.
  return RasterPaintPixel(bitmap, context->position.x, context->position.y, colour,
                          context->opacity, context->displayRop, context->mergeMode);
}

int RasterSetPixel(RasterContext* context, RasterBitmap* bitmap, const ColourRecord* colour, int x,
                   int y) {
  if (!context || !bitmap || !bitmap->bits || !colour) return 0;
  RasterPoint p{x, y};
  // The position is set first because the painting call takes its coordinates from the context. It
  // stays there after the call, even if the pixel lies outside the bitmap.
  RasterSetPosition(context, &p);
  return RasterSetPixelAtPosition(context, bitmap, colour);
}

// ---------------------------------------------------------------------------
// Spans.

void RasterFillNibbleRun(uint8_t* row, int x, int n, int index) {
  // Takes a run apart into a leading half byte, whole bytes and a trailing half byte. With x = 3,
  // n = 4 and index 5, the low half of byte 1 is set, byte 2 becomes 0x55 and the high half of
  // byte 3 is set. A length of 0 touches nothing.
  uint8_t v = static_cast<uint8_t>(index & 0x0F);
  uint8_t* p = row + (x >> 1);
  if ((x & 1) && n > 0) {
    *p = static_cast<uint8_t>((*p & 0xF0) | v);
    ++p;
    --n;
  }
  if (n >= 2) {
    std::memset(p, v | (v << 4), static_cast<size_t>(n / 2));
    p += n / 2;
  }
  // After the leading half byte the run begins on a byte boundary, so one leftover pixel is always
  // a high half and its right neighbour must be kept.
  if (n & 1) *p = static_cast<uint8_t>((*p & 0x0F) | (v << 4));
}

// The span painters of one piece x .. x + n - 1 of row y.
void RasterSpanPainter::PaintPiece(int y, int x, int n) const {
  // The piece must already lie inside the bitmap and inside one run of the clip mask, with n above
  // 0. PaintInside ensures the mask and the length.
  const RasterSpanPainter& s = *this;
  RasterBitmap* b = s.bitmap;
  uint8_t* row = RowOf(b, y);
  const uint8_t* plane = PlaneByte(b, x, y);
  switch (s.kind) {
    case RasterPixelPainter::PAINT_BYTES: {
      uint8_t* px = row + static_cast<ptrdiff_t>(x) * s.channels;
      if (s.solid) {
        if (s.channels == 1) {
          std::memset(px, s.colour.c[0], static_cast<size_t>(n));
        } else {
          size_t bytes = static_cast<size_t>(n) * static_cast<size_t>(s.channels);
          // Each block copy starts again at the first pattern byte, so the pattern's size must be
          // a multiple of the channel count; otherwise the channels would shift at every block.
          for (; bytes >= sizeof s.pattern; bytes -= sizeof s.pattern, px += sizeof s.pattern)
            std::memcpy(px, s.pattern, sizeof s.pattern);
          // What is left is shorter than the pattern and may be zero bytes.
          std::memcpy(px, s.pattern, bytes);
        }
      } else if (s.rop == 1)
        s.kernel(px, 0, &s.colour, plane, nullptr, s.opacity, static_cast<uint32_t>(n), s.merge);
      else
        CombineRun(px, s.colour.c, s.channels, s.rop, n);
      break;
    }
    case RasterPixelPainter::PAINT_BIT:
    case RasterPixelPainter::PAINT_INDEX1: {
      // Paletted bits use the recast colour and plain mono bits the original one. The flag serves
      // operations 2 to 4 only; the kernel gets the whole record.
      const ColourRecord* c = s.kind == RasterPixelPainter::PAINT_BIT ? &s.colour : &s.mono;
      int flag = ColourWord(c) != 0;
      if (s.rop == 1)
        s.kernel(row + (x >> 3), x & 7, c, plane, nullptr, s.opacity, static_cast<uint32_t>(n),
                 s.merge);
      else if (s.rop == 2)
        RasterAndBitRun(row, x, n, flag);
      else if (s.rop == 3)
        RasterOrBitRun(row, x, n, flag);
      else
        RasterXorBitRun(row, x, n, flag);
      break;
    }
    case RasterPixelPainter::PAINT_INDEX8:
      if (s.rop == 1)
        s.kernel(row + x, RasterPaletteAux(b->palette), &s.colour, plane, nullptr, s.opacity,
                 static_cast<uint32_t>(n), s.merge);
      break;
    case RasterPixelPainter::PAINT_NIBBLE:
      RasterFillNibbleRun(row, x, n, s.colour.c[0]);
      break;
    default:
      break;
  }
}

// Sets up the span state; 0 when the type, depth or operation is refused.
int RasterSpanPainter::Prepare(const RasterContext* context, RasterBitmap* bitmap,
                               const ColourRecord* colour) {
  // The colour must already be converted for the bitmap. Without a context the span is painted
  // with operation 1 at full opacity and merge mode 0.
  RasterSpanPainter* s = this;
  s->bitmap = bitmap;
  s->colour = *colour;
  s->rop = context ? context->displayRop : 1;
  s->opacity = context ? context->opacity : 255;
  s->merge = context ? static_cast<uint32_t>(context->mergeMode) : 0;
  s->kernel = RasterNoColourKernel;
  s->channels = 0;
  switch (bitmap->type) {
    case RASTER_RGB:
      s->kind = RasterPixelPainter::PAINT_BYTES;
      s->channels = 3;
      break;
    case RASTER_CMYK:
      s->kind = RasterPixelPainter::PAINT_BYTES;
      s->channels = 4;
      break;
    case RASTER_GREY:
      s->kind = RasterPixelPainter::PAINT_BYTES;
      s->channels = 1;
      break;
    case RASTER_MONO:
      s->kind = RasterPixelPainter::PAINT_BIT;
      break;
    case RASTER_PALETTED:
      if (bitmap->bitsPerPixel == 8)
        s->kind = RasterPixelPainter::PAINT_INDEX8;
      else if (bitmap->bitsPerPixel == 4)
        s->kind = RasterPixelPainter::PAINT_NIBBLE;
      else if (bitmap->bitsPerPixel == 1) {
        s->kind = RasterPixelPainter::PAINT_INDEX1;
        s->mono = MonoOfIndex(colour);
      } else
        return 0;
      break;
    default:
      return 0;
  }
  s->solid = false;
  switch (s->kind) {
    case RasterPixelPainter::PAINT_BYTES:
    case RasterPixelPainter::PAINT_INDEX8:
      // Operations outside 1-4 paint nothing but do not fail.
      if (s->rop == 1) s->kernel = RasterSelectColourKernel(context, bitmap, nullptr);
      // The same conditions under which the pixel painter just copies bytes, merge modes above 21
      // included. The colour is then repeated through the pattern, for RGB as c0 c1 c2 c0 c1 c2,
      // so that PaintPiece can copy whole blocks.
      if (s->kind == RasterPixelPainter::PAINT_BYTES && s->rop == 1 && s->opacity == 255 &&
          (s->merge == 0 || s->merge > 21) && !bitmap->transparency) {
        s->solid = true;
        for (size_t i = 0; i < sizeof s->pattern; ++i)
          s->pattern[i] = s->colour.c[i % static_cast<size_t>(s->channels)];
      }
      // Changed only after the tests above have used the kind. PaintPiece can then take every
      // operation other than 1 on byte pixels as one of 2, 3 or 4.
      if (s->rop < 1 || s->rop > 4) s->kind = RasterPixelPainter::PAINT_NONE;
      return 1;
    case RasterPixelPainter::PAINT_BIT:
    case RasterPixelPainter::PAINT_INDEX1:
      // Bit bitmaps refuse an unknown operation with 0, whereas byte pixels accept it and paint
      // nothing.
      if (s->rop < 1 || s->rop > 4) return 0;
      if (s->rop == 1) {
        if (s->kind == RasterPixelPainter::PAINT_BIT)
          s->kernel = RasterSelectColourKernel(context, bitmap, nullptr);
        else
          s->kernel = RasterColourKernelCell(
              0, RasterKernelVariant(false, bitmap->transparency != nullptr, s->opacity));
      }
      return 1;
    case RasterPixelPainter::PAINT_NIBBLE:
      // Half bytes are only ever overwritten by the span code, so the combining operations are
      // refused.
      return s->rop == 1 ? 1 : 0;
    default:
      return 0;
  }
}

// Paints x .. x + n - 1 of row y (already inside the bitmap) through the
// clip mask's set runs.
void RasterSpanPainter::PaintInside(int y, int x, int n) const {
  const RunMask* mask = bitmap->clipMask;
  if (!mask || !mask->data) {
    PaintPiece(y, x, n);
    return;
  }
  // A row without a record paints nothing.
  const uint8_t* record = RasterRunMaskRow(mask, y);
  if (!record) return;
  int start = 0, length = 0;
  // The search gives the run from which to start as an absolute position; later runs arrive as
  // distances from the start of the one before, which is why start is accumulated below.
  int index = RasterRunMaskFindRun(record, x, &start, &length);
  int end = x + n;
  while (index >= 0 && start < end) {
    // Each run is cut to the span. For x = 10 and n = 20, a run at 5 of length 10 paints 10 to 14;
    // a next run at distance 20 starts at 25, and with length 10 it paints 25 to 29.
    int a = std::max(x, start);
    int b = std::min(end, start + length);
    if (b > a) PaintPiece(y, a, b - a);
    int distance = 0;
    index = RasterRunMaskNextRun(record, &distance, &length, index);
    start += distance;
  }
}

// Prepare must have returned 1 before this is used. Coordinates are 64-bit so that callers can
// pass far-off spans, and they are narrowed only after clipping has brought them into the bitmap.
int RasterSpanPainter::Paint(int64_t y, int64_t x, int64_t n) const {
  if (y < 0 || y >= bitmap->height || x >= bitmap->width) return 0;
  if (x < 0) {
    // The part left of the bitmap is dropped by shortening the run: x = -3 with n = 10 becomes x =
    // 0 with n = 7.
    n += x;
    if (n <= 0) return 0;
    x = 0;
  }
  n = std::min<int64_t>(n, bitmap->width - x);
  if (n > 0) PaintInside(static_cast<int>(y), static_cast<int>(x), static_cast<int>(n));
  return 1;
}

// The colour goes to the span painter unconverted, so it must already suit the bitmap. Bounds are
// checked before Prepare, so a span wholly outside returns 0 without any set-up.
int RasterPaintHSpan(const RasterContext* context, RasterBitmap* bitmap, int y, int x, int n,
                     const ColourRecord* colour) {
  if (!bitmap || !bitmap->bits || !colour) return 0;
  if (y < 0 || y >= bitmap->height || x >= bitmap->width) return 0;
  if (x < 0) {
    // The sum is made in 64 bits because a very negative x with a negative n would overflow int.
    // As x is below zero, a positive result is smaller than n and fits again.
    int64_t m = static_cast<int64_t>(n) + x;
    if (m <= 0) return 0;
    n = static_cast<int>(m);
    x = 0;
  }
  n = std::min(n, bitmap->width - x);
  RasterSpanPainter s;
  if (!s.Prepare(context, bitmap, colour)) return 0;
  // An empty span inside the bitmap paints nothing and succeeds.
  if (n > 0) s.PaintInside(y, x, n);
  return 1;
}

int RasterPaintVSpan(const RasterContext* context, RasterBitmap* bitmap, int x, int y, int n,
                     const ColourRecord* colour) {
  if (!bitmap || !bitmap->bits || !colour) return 0;
  if (x < 0 || x >= bitmap->width || y >= bitmap->height) return 0;
  if (y < 0) {
    int64_t m = static_cast<int64_t>(n) + y;
    if (m <= 0) return 0;
    n = static_cast<int>(m);
    y = 0;
  }
  n = std::min(n, bitmap->height - y);
  int rop = context ? context->displayRop : 1;
  int type = bitmap->type;
  int bits = bitmap->bitsPerPixel;
  // The pixel painter accepts any bitmap and silently paints nothing on an unknown one, so the
  // refusal has to be made here.
  if (type != RASTER_RGB && type != RASTER_CMYK && type != RASTER_GREY && type != RASTER_MONO &&
      !(type == RASTER_PALETTED && (bits == 1 || bits == 4 || bits == 8)))
    return 0;
  // The painter is prepared once for the whole column; each row then costs only a mask test and a
  // Paint.
  RasterPixelPainter painter;
  painter.Prepare(bitmap, colour, context ? context->opacity : 255, rop,
                  context ? context->mergeMode : 0);
  const RunMask* mask = bitmap->clipMask;
  bool masked = mask && mask->data;
  for (int i = 0; i < n; ++i) {
    if (masked && !RasterRunMaskTest(mask, x, y + i)) continue;
    painter.Paint(x, y + i);
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Rectangles.

void RasterLogicalBoxToPixels(RasterRect* out, const RasterContext* context, int x, int y,
                              int width, int height) {
  // A positive size spans size units from the corner; a negative one spans
  // |size| units ending at it; 0 the corner's unit alone.
  int64_t x1 = width > 0 ? static_cast<int64_t>(x) + width - 1
                         : (width < 0 ? static_cast<int64_t>(x) + width + 1 : x);
  // The far corner is inclusive. With y = 10, a height of 5 gives 14, a height of -5 gives 6 and a
  // height of 0 gives 10.
  int64_t y1 = height > 0 ? static_cast<int64_t>(y) + height - 1
                          : (height < 0 ? static_cast<int64_t>(y) + height + 1 : y);
  RasterPoint a{x, y};
  // The sum of a corner and a size can leave the 32-bit range, so it is clamped before it is
  // narrowed.
  RasterPoint b{static_cast<int32_t>(std::clamp<int64_t>(x1, INT32_MIN, INT32_MAX)),
                static_cast<int32_t>(std::clamp<int64_t>(y1, INT32_MIN, INT32_MAX))};
  RasterPoint pa, pb;
  RasterLogicalToBitmap(&pa, context, &a);
  RasterLogicalToBitmap(&pb, context, &b);
  // The mapping may reverse an axis, so the two mapped corners are sorted. Top is the larger y and
  // bottom the smaller, and all four edges belong to the box.
  out->left = std::min(pa.x, pb.x);
  out->right = std::max(pa.x, pb.x);
  out->top = std::max(pa.y, pb.y);
  out->bottom = std::min(pa.y, pb.y);
}

int RasterFillPixelRect(const RasterContext* context, RasterBitmap* bitmap, const RasterRect* rect,
                        const ColourRecord* colour) {
  if (!bitmap || !bitmap->bits || !rect || !colour) return 0;
  ColourRecord c;
  // The colour is converted here, so callers pass an ordinary colour, unlike with
  // RasterPaintHSpan.
  RasterColourForDrawing(&c, bitmap, colour);
  RasterRect bounds, r;
  RasterBitmapBounds(&bounds, bitmap);
  // A rectangle wholly outside the bitmap is a success with nothing to paint. From here on, r lies
  // inside the bitmap with inclusive edges.
  if (!RasterIntersectRect(&r, rect, &bounds)) return 1;
  int rop = context ? context->displayRop : 1;
  int opacity = context ? context->opacity : 255;
  int merge = context ? context->mergeMode : 0;
  int type = bitmap->type;
  bool plain = !bitmap->clipMask && !bitmap->transparency;
  // Opaque replacement without mask or plane needs no per-pixel work: one row is built and then
  // copied to the others.
  if (rop == 1 && opacity == 255 && merge == 0 && plain &&
      (type == RASTER_RGB || type == RASTER_CMYK || type == RASTER_GREY)) {
    int px = type == RASTER_RGB ? 3 : (type == RASTER_CMYK ? 4 : 1);
    size_t bytes = static_cast<size_t>(r.right - r.left + 1) * px;
    uint8_t* first = RowOf(bitmap, r.bottom) + static_cast<ptrdiff_t>(r.left) * px;
    if (px == 1) {
      std::memset(first, c.c[0], bytes);
    } else {
      // Doubling copies fill the first row from one pixel.
      std::memcpy(first, c.c, static_cast<size_t>(px));
      // The filled part doubles until the row is complete. For ten RGB pixels it grows from 3 to
      // 6, 12, 24 and then 30 bytes; the last copy is cut to 6. Source and target never overlap,
      // as k is at most done.
      size_t done = static_cast<size_t>(px);
      while (done < bytes) {
        size_t k = std::min(done, bytes - done);
        std::memcpy(first + done, first, k);
        done += k;
      }
    }
    for (int y = r.bottom + 1; y <= r.top; ++y)
      std::memcpy(RowOf(bitmap, y) + static_cast<ptrdiff_t>(r.left) * px, first, bytes);
    return 1;
  }
  RasterSpanPainter s;
  // A bitmap or operation that the span painter refuses is reported as success with nothing
  // painted.
  if (!s.Prepare(context, bitmap, &c)) return 1;
  int n = r.right - r.left + 1;
  // The rectangle has been clipped already, so the rows skip the checks in Paint and only the clip
  // mask remains to be applied.
  for (int y = r.bottom; y <= r.top; ++y) s.PaintInside(y, r.left, n);
  return 1;
}

int RasterFillRect(RasterContext* context, RasterBitmap* bitmap, int x, int y, int width,
                   int height, const ColourRecord* colour) {
  if (!context || !bitmap || !bitmap->bits || !colour) return 0;
  RasterRect r;
  RasterLogicalBoxToPixels(&r, context, x, y, width, height);
  return RasterFillPixelRect(context, bitmap, &r, colour);
}

// ---------------------------------------------------------------------------
// Coverage.

int RasterBlendCoverage(RasterBitmap* bitmap, int x, int y, const RasterBitmap* coverage,
                        int coverageX, int coverageY, int width, int height,
                        const ColourRecord* colour) {
  if (!bitmap || !bitmap->bits || !coverage || !coverage->bits || !colour) return 0;
  if (coverage->type != RASTER_GREY) return 0;
  int channels;
  switch (bitmap->type) {
    case RASTER_RGB: channels = 3; break;
    case RASTER_CMYK: channels = 4; break;
    case RASTER_GREY: channels = 1; break;
    case RASTER_MONO: return 1;
    case RASTER_PALETTED:
      // Only 8-bit indices are blended; the palette must carry its map.
      if (bitmap->bitsPerPixel != 8 || !bitmap->palette || !bitmap->palette->map) return 0;
      // Zero channels marks the palette path in the loop below.
      channels = 0;
      break;
    default: return 0;
  }
  // The area in coverage coordinates, clipped to the coverage bitmap and to
  // the target (64-bit so that far offsets cannot wrap).
  int64_t u0 = coverageX, v0 = coverageY;
  int64_t u1 = u0 + width, v1 = v0 + height;
  // The offset from coverage to target coordinates. With x = -4 and coverageX = 0 it is -4, so the
  // lower bound -dx starts the loop at u = 4, which lands on target column 0.
  int64_t dx = static_cast<int64_t>(x) - coverageX, dy = static_cast<int64_t>(y) - coverageY;
  u0 = std::max<int64_t>({u0, 0, -dx});
  v0 = std::max<int64_t>({v0, 0, -dy});
  u1 = std::min<int64_t>({u1, coverage->width, bitmap->width - dx});
  v1 = std::min<int64_t>({v1, coverage->height, bitmap->height - dy});
  if (u0 >= u1 || v0 >= v1) return 1;
  ColourRecord c;
  // RasterColourForDrawing would give an index for a paletted target, but the loop needs channel
  // values to mix with the palette entries.
  RasterColourForBitmap(&c, bitmap, colour);
  for (int64_t v = v0; v < v1; ++v) {
    const uint8_t* cov = RowOf(coverage, static_cast<int>(v));
    uint8_t* row = RowOf(bitmap, static_cast<int>(v + dy));
    for (int64_t u = u0; u < u1; ++u) {
      int cv = cov[u];
      // Low coverage bytes weigh most: 0 gives 127 and 255 gives 0, so the target moves at most
      // about half way towards the colour. A byte of 100 under colour 200 at weight 127 becomes
      // 149.
      int w = (255 - cv) / 2;
      int64_t tx = u + dx;
      if (channels) {
        uint8_t* px = row + tx * channels;
        for (int k = 0; k < channels; ++k) px[k] = static_cast<uint8_t>(px[k] + w * (c.c[k] - px[k]) / 255);
      } else {
        // A weight of zero would leave the entry's colour unchanged, so the palette search is
        // avoided and the pixel keeps its index.
        if (cv == 255) continue;
        RasterPalette* pal = bitmap->palette;
        // An entry is three bytes in the order blue, green, red, while the search takes red first.
        // The mixed colour is rarely in the palette itself, so the nearest entry's index is
        // stored.
        const uint8_t* e = RasterPaletteEntries(pal) + 3 * row[tx];
        int blue = e[0] + w * (c.c[0] - e[0]) / 255;
        int green = e[1] + w * (c.c[1] - e[1]) / 255;
        int red = e[2] + w * (c.c[2] - e[2]) / 255;
        row[tx] = static_cast<uint8_t>(RasterNearestPaletteIndex(pal, red, green, blue));
      }
    }
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Rectangle drawing.

int RasterDrawRect(RasterContext* context, RasterBitmap* bitmap, const RasterPoint* corner,
                   int width, int height) {
  if (!context || !bitmap || !bitmap->bits || !corner) return 0;
  RasterRect r;
  RasterLogicalBoxToPixels(&r, context, corner->x, corner->y, width, height);
  // A context without a style outlines, as its default style would.
  const FillStyle* style = context->fill;
  uint32_t type = style ? style->type : FILL_OUTLINE;
  if (type == FILL_OUTLINE) {
    ColourRecord c;
    // Converted once for all four sides, because the span and line calls below take a colour
    // already in the bitmap's form.
    RasterColourForDrawing(&c, bitmap, &context->secondColour);
    // The edges may lie far apart on either side of zero, so the width is computed in 64 bits and
    // capped to what an int can hold.
    int64_t n64 = static_cast<int64_t>(r.right) - r.left + 1;
    int n = static_cast<int>(std::min<int64_t>(n64, INT32_MAX));
    if (!RasterPaintHSpan(context, bitmap, r.bottom, r.left, n, &c)) return 0;
    // A box one pixel high or wide has one row or column: each border pixel
    // is painted once, so XOR inverts it once.
    if (r.top == r.bottom) return 1;
    if (!RasterPaintHSpan(context, bitmap, r.top, r.left, n, &c)) return 0;
    // With two rows the spans have already covered the whole border and no sides are left to draw.
    if (r.top - r.bottom < 2) return 1;
    RasterPoint a{r.left, r.bottom}, b{r.left, r.top};
    int result = RasterLinePixels(context, bitmap, &a, &b, 1, 1, &c);
    // A box one column wide has a single side, and drawing it a second time would undo it under
    // XOR.
    if (r.right != r.left) {
      a.x = b.x = r.right;
      result = RasterLinePixels(context, bitmap, &a, &b, 1, 1, &c);
    }
    return result;
  }
  if (type == FILL_UNIFORM) return RasterFillPixelRect(context, bitmap, &r, &style->stops[0]);
  // A missing style was treated as an outline above, so style is not null from here on.
  if (type < FILL_LINEAR || type > FILL_CALLBACK) return 0;
  RasterRect bounds, clamped;
  RasterBitmapBounds(&bounds, bitmap);
  // Only the visible part gets a scratch bitmap, so a huge box costs no more memory than the
  // target's own area requires.
  if (!RasterIntersectRect(&clamped, &r, &bounds)) return 1;
  int w = clamped.right - clamped.left + 1, h = clamped.top - clamped.bottom + 1;
  RasterBitmap* scratch = RasterCreateScratchBitmap(bitmap, w, h);
  if (!scratch) return 0;
  ProgressScope scope;
  RasterProgressPushScope(&scope, context, 9, 10);
  int result = RasterFillBitmapWithStyle(context, scratch);
  if (result) {
    RasterProgressLastPart(&scope);
    // The source is the whole scratch bitmap, the same size as the clamped area, with the top edge
    // again the larger y.
    RasterRect source{0, h - 1, w - 1, 0};
    result = RasterBlitAuto(context, bitmap, &clamped, scratch, &source);
  }
  // The scope is closed and the scratch bitmap freed whether or not the fill and the copy
  // succeeded; the result is kept until then.
  RasterProgressPopScope(&scope, context);
  RasterFreeScratchBitmap(scratch);
  return result;
}
