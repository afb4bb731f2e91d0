// The emulated device context of the metafile record players: state and
// defaults, the lazy window/viewport mapping, pens and brushes turned into
// outline and fill records, the object table, saved states, and the figures
// (polygons, rectangles, rounded rectangles, ellipses and arcs) sent as
// paths through the path callback.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "bmx/metaconv.h"
#include "players/metaplayint.h"
#include "udxutils/udxrecords.h"
#include "raster/rbbitmap.h"
#include "raster/rbimgobj.h"

namespace {

// The buffers start larger than the fixed figures below need (at most 20 points), so after
// MetaPlayerInit only polygons with many points make MetaReserve grow them.
constexpr size_t kInitialPoints = 300;
// Angles are counted in millionths of a degree, so a full turn is 360000000 and a quarter
// 90000000.
constexpr int64_t kTurn = 360000000;
constexpr int64_t kQuarter = 90000000;

// Takes 64 bits so that a difference of two 32-bit coordinates, or the negation of the smallest
// int32, cannot overflow before the result is narrowed.
int32_t Abs32(int64_t v) { return MetaClamp32(v < 0 ? -v : v); }

// Rounds half away from zero.
int32_t Round(double v) { return MetaClamp32(static_cast<int64_t>(v < 0 ? v - 0.5 : v + 0.5)); }

}  // namespace

// Clearing the whole state first puts the window origin and the current point at (0, 0) and leaves
// mappingValid at 0, so the first figure computes the mapping. The height is top minus bottom,
// positive for a target whose y axis points up.
void MetaDcInit(MetaDcState* dc, const RECT* t, int32_t keepAspect, bool wmf) {
  std::memset(dc, 0, sizeof *dc);
  const int32_t w = MetaClamp32(static_cast<int64_t>(t->right) - t->left);
  const int32_t h = MetaClamp32(static_cast<int64_t>(t->top) - t->bottom);
  dc->coordMode = 1;
  dc->rop2 = 13;
  dc->mapMode = 1;
  dc->bkMode = 2;
  dc->polyFillMode = 1;
  dc->stretchMode = 1;
  dc->brush = MetaBrush{0, 0xFFFFFF, 0};
  dc->font.height = 333;
  dc->font.width = 333;
  dc->font.weight = 400;
  // The WMF width of 1 makes MetaPenToOutline set OUTLINE_SCALED; the EMF width of 0 does not.
  dc->pen = MetaPen{0, wmf ? 1 : 0, 0, 0};
  dc->bkColour = 0xFFFFFF;
  // Window and viewport start with the same extent, so the first scale is 1 on both axes unless
  // the target is empty, in which case the mapping is unusable.
  dc->winExt = SIZE{w, h};
  // The viewport origin is the metafile's own, in its device units; the
  // target's corner is added after the header's scaling (see the mapping).
  dc->vpOrg = POINT{0, 0};
  dc->vpExt = SIZE{w, h};
  // The y of the horizontal line halfway up the target, about which the mapping flips the picture:
  // bottom 100 and top 300 give 200. The x has no effect, as the flip scales x by 1.
  dc->mirror = POINT{t->left, MetaClamp32(t->bottom + static_cast<int64_t>(h) / 2)};
  XfSetIdentity(&dc->mapping);
  dc->keepAspect = keepAspect;
}

// Resets what a playback builds up. The callbacks are cleared too, so the caller must set them
// after this call; device, screen and fromFile are not touched and keep the caller's values.
void MetaPlayerInit(MetaPlayerState* s, const RECT* target, int32_t keepAspect, bool wmf) {
  s->wmf = wmf;
  s->objects.clear();
  s->objects.reserve(30);
  s->stockCount = 0;
  s->pens.clear();
  s->brushes.clear();
  s->fontsW.clear();
  s->fontsA.clear();
  s->saved.clear();
  s->hasHeader = false;
  s->headerHandles = 0;
  s->points.assign(kInitialPoints, POINT{0, 0});
  s->types.assign(kInitialPoints, 0);
  MetaDcInit(&s->dc, target, keepAspect, wmf);
  s->target = *target;
  std::memset(&s->fill, 0, sizeof s->fill);
  OutlineRecordSetNone(&s->outline);
  s->callbacks = MetaPlayerCallbacks{};
}

// Empties the tables and both work buffers. The device context, target and callbacks keep their
// last values, so MetaPlayerInit has to run before the state plays another metafile.
void MetaPlayerFinish(MetaPlayerState* s) {
  s->objects = {};
  s->pens = {};
  s->brushes = {};
  s->fontsW = {};
  s->fontsA = {};
  s->saved = {};
  s->points = {};
  s->types = {};
  s->hasHeader = false;
}

void MetaScreenDpi(const MetaPlayerState* s, int32_t* x, int32_t* y) {
  *x = *y = 96;
  if (s->screen) {
    const int dx = GetDeviceCaps(s->screen, LOGPIXELSX), dy = GetDeviceCaps(s->screen, LOGPIXELSY);
    // Each axis is checked by itself, so a device that reports 0 or less for one of them keeps 96
    // there and callers never scale by 0.
    if (dx > 0) *x = dx;
    if (dy > 0) *y = dy;
  }
}

// ---------------------------------------------------------------------------
// Mapping

void MetaInvalidateMapping(MetaPlayerState* s) { s->dc.mappingValid = 0; }

// Builds the matrix only when something has marked it invalid, and otherwise answers from the
// cached flags. Code that changes the origins, extents, header bounds or target must therefore
// call MetaInvalidateMapping, or figures go on using the old matrix. The steps run from logical
// units through viewport units to the target, and their order matters because each scales about
// the origin the step before has set up.
bool MetaUpdateMapping(MetaPlayerState* s) {
  MetaDcState& d = s->dc;
  if (d.mappingValid) return d.mappingUsable != 0;
  // Set before the extent check, so that an unusable result is cached as well and is not worked
  // out again for each record.
  d.mappingValid = 1;
  // A window extent of 0 has no mapping: drawing records draw nothing until
  // the metafile gives a usable one.
  if (d.winExt.cx == 0 || d.winExt.cy == 0) {
    d.mappingUsable = 0;
    return false;
  }
  d.mappingUsable = 1;
  XfMatrix* m = &d.mapping;
  XfSetIdentity(m);
  // The window origin moves to (0, 0) first, which is the fixed point of the scaling below.
  XfTranslateD(m, -static_cast<double>(d.winOrg.x), -static_cast<double>(d.winOrg.y));
  float sx = static_cast<float>(d.vpExt.cx) / static_cast<float>(d.winExt.cx);
  float sy = static_cast<float>(d.vpExt.cy) / static_cast<float>(d.winExt.cy);
  // Both axes take the smaller magnitude but keep their own sign, so a mirrored axis stays
  // mirrored: factors 2 and -0.5 become 0.5 and -0.5.
  if (d.keepAspect) {
    const float k = std::fabs(sx) < std::fabs(sy) ? std::fabs(sx) : std::fabs(sy);
    sx = sx < 0 ? -k : k;
    sy = sy < 0 ? -k : k;
  }
  XfScaleAbout(m, sx, sy, 0, 0);
  XfTranslateD(m, d.vpOrg.x, d.vpOrg.y);
  if (s->hasHeader) {
    // The header's bounds (device units of the recording) are scaled onto
    // the target from their own corner, so that a picture whose bounds do
    // not start at (0, 0) still fills the target.
    const RECT& hb = s->headerBounds;
    // Widths are taken in 64 bits and without sign, so corners given in reverse order neither
    // overflow nor flip the picture.
    const int64_t bw = std::llabs(static_cast<int64_t>(hb.right) - hb.left);
    const int64_t bh = std::llabs(static_cast<int64_t>(hb.bottom) - hb.top);
    const int64_t tw = std::llabs(static_cast<int64_t>(s->target.right) - s->target.left);
    const int64_t th = std::llabs(static_cast<int64_t>(s->target.top) - s->target.bottom);
    // The smaller coordinate on each axis is the corner to move to the origin, whichever way round
    // the bounds are stored.
    XfTranslateD(m, -static_cast<double>(std::min(hb.left, hb.right)), -static_cast<double>(std::min(hb.top, hb.bottom)));
    // An empty bounds rectangle gives no factor on its axis.
    const double fx = bw ? static_cast<double>(tw) / static_cast<double>(bw) : 1.0;
    const double fy = bh ? static_cast<double>(th) / static_cast<double>(bh) : 1.0;
    XfScaleAbout(m, fx, fy, 0, 0);
  }
  // Only now to the target's corner: scaling after this move would move a
  // target that is not at (0, 0) by the factor too.
  XfTranslateD(m, s->target.left, s->target.bottom);
  // Turns the y axis from down to up about the middle of the target. With bottom 100 and top 300
  // the mirror lies at 200, so a viewport y of 0, moved to 100 above, ends at 300, the top edge.
  XfScaleAbout(m, 1, -1, d.mirror.x, d.mirror.y);
  return true;
}

// Converts the points in place, so the logical values are lost to the caller. The answer of
// MetaUpdateMapping is not passed on; a caller that must draw nothing without a mapping has to ask
// for it itself.
void MetaMapPoints(MetaPlayerState* s, POINT* points, int32_t count) {
  MetaUpdateMapping(s);
  XfTransformPoints(points, &s->dc.mapping, count);
}

int32_t MetaSetMapMode(MetaPlayerState* s, int32_t mode) {
  MetaDcState& d = s->dc;
  d.mapMode = mode;
  // Only a flag is cleared here, so doing it before the extents change is enough: the matrix is
  // rebuilt at the next use.
  MetaInvalidateMapping(s);
  if (mode == MM_TEXT) {
    int32_t dx, dy;
    MetaScreenDpi(s, &dx, &dy);
    d.winOrg = POINT{0, 0};
    // The window extent becomes the viewport's size in screen pixels. At 96 dpi a viewport width
    // of 508000 gives 508001 * 96 / 254000 = 192. A result of 0 is raised to 1 below, because a
    // window extent of 0 would stop all drawing.
    int64_t ex = (static_cast<int64_t>(d.vpExt.cx) + 1) * dx / 254000;
    int64_t ey = (static_cast<int64_t>(d.vpExt.cy) + 1) * dy / 254000;
    d.winExt = SIZE{ex ? MetaClamp32(ex) : 1, ey ? MetaClamp32(ey) : 1};
  } else if (mode != MM_ISOTROPIC && mode != MM_ANISOTROPIC) {
    // The remaining fixed modes make the window equal to the viewport, a scale of 1. The isotropic
    // and anisotropic modes reach neither branch and keep the extents the metafile has set.
    d.winOrg = d.vpOrg;
    d.winExt = d.vpExt;
  }
  return 0;
}

void MetaScaleExtent(SIZE* e, int32_t xNum, int32_t xDenom, int32_t yNum, int32_t yDenom) {
  // A denominator of 0 makes the record meaningless: it is ignored.
  if (xDenom == 0 || yDenom == 0) return;
  // The product is formed in double, where two 32-bit factors cannot overflow, and is cut toward
  // zero: 100 * 1 / 3 gives 33 and -100 gives -33. Only the extent is known here, so the caller
  // has to invalidate the mapping.
  e->cx = MetaClamp32(static_cast<int64_t>(std::trunc(static_cast<double>(e->cx) * xNum / xDenom)));
  e->cy = MetaClamp32(static_cast<int64_t>(std::trunc(static_cast<double>(e->cy) * yNum / yDenom)));
}

// ---------------------------------------------------------------------------
// Pens and brushes

void MetaColourFromRgb(ColourRecord* c, uint32_t rgb) {
  std::memset(c, 0, sizeof *c);
  c->model = CLR_MODEL_RGB;
  c->paletteType = PAL_TYPE_CUSTOM;
  // The low byte of the input is red but the record stores blue first: 0xFF8000 gives 0xFF, 0x80,
  // 0x00.
  c->c[0] = static_cast<uint8_t>(rgb >> 16);  // blue
  c->c[1] = static_cast<uint8_t>(rgb >> 8);   // green
  c->c[2] = static_cast<uint8_t>(rgb);        // red
}

void MetaSetNoFill(FillRecord* fill) { std::memset(fill->bytes, 0, sizeof fill->bytes); }

void MetaSetUniformFill(FillRecord* fill, uint32_t rgb) {
  // Clearing first matters because the record is reused from figure to figure, and fields of an
  // earlier fill would otherwise remain.
  MetaSetNoFill(fill);
  FillSetI16(fill, FILL_OFF_TYPE, FILL_UNIFORM);
  ColourRecord c;
  MetaColourFromRgb(&c, rgb);
  ClrRecordStore(&c, fill->bytes + FILL_OFF_UNIFORM_COLOUR);
}

// Rebuilds the outline from the current pen. The mapping has to be brought up to date first, since
// the outline carries its own copy of the matrix.
void MetaPenToOutline(MetaPlayerState* s) {
  MetaUpdateMapping(s);
  OutlineRecord& o = s->outline;
  std::memset(&o, 0, sizeof o);
  o.penMatrix = s->dc.mapping;
  static const int16_t kDash[] = {5, 5};
  static const int16_t kDot[] = {1, 5};
  static const int16_t kDashDot[] = {1, 5, 4, 5};
  static const int16_t kDashDotDot[] = {1, 5, 1, 5, 4, 5};
  const int16_t* dashes = nullptr;
  int n = 0;
  const MetaPen& pen = s->dc.pen;
  switch (pen.style) {
    case PS_SOLID:
    case PS_INSIDEFRAME: o.flags = OUTLINE_SOLID; break;
    case PS_DASH: dashes = kDash, n = 2; break;
    case PS_DOT: dashes = kDot, n = 2; break;
    case PS_DASHDOT: dashes = kDashDot, n = 4; break;
    case PS_DASHDOTDOT: dashes = kDashDotDot, n = 6; break;
    case PS_NULL: o.flags = OUTLINE_NONE; break;
    default: break;
  }
  if (dashes) {
    o.flags = OUTLINE_DASHED;
    o.dashCount = static_cast<uint16_t>(n);
    for (int i = 0; i < n; ++i) o.dashes[i] = dashes[i];
  }
  // A pen of width 0 does not get this flag, though its width is still stored as 1 below; that is
  // what tells it apart from a pen that is really 1 unit wide.
  if (pen.style != PS_NULL && pen.widthX > 0) o.flags |= OUTLINE_SCALED;
  MetaColourFromRgb(&o.colour, pen.colour);
  // Keeps the stored width at 1 or more, also for zero and negative widths.
  o.width = pen.widthX > 1 ? pen.widthX : 1;
  o.nibStretch = 100;
  o.nibAngle = 0;
}

// Starts from no fill, so a null or other unhandled brush style, and a hatched brush in
// transparent background mode, leave the figure unfilled.
void MetaBrushToFill(MetaPlayerState* s) {
  MetaSetNoFill(&s->fill);
  const MetaBrush& b = s->dc.brush;
  if (b.style == BS_SOLID) {
    MetaSetUniformFill(&s->fill, b.colour);
  } else if (b.style == BS_HATCHED && s->dc.bkMode == OPAQUE) {
    // A hatch is not drawn as lines but replaced by one flat colour: the background darkened by a
    // percentage that depends on the hatch style.
    int weight = 0;
    switch (b.hatch) {
      case HS_HORIZONTAL: weight = 4; break;
      case HS_VERTICAL: weight = 16; break;
      case HS_FDIAGONAL: weight = 8; break;
      case HS_BDIAGONAL: weight = 12; break;
      case HS_CROSS: weight = 20; break;
      case HS_DIAGCROSS: weight = 24; break;
      default: break;
    }
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
      const int bg = (s->dc.bkColour >> shift) & 0xFF, c = (b.colour >> shift) & 0xFF;
      // Worked per channel: a white background of 255, a black brush and HS_CROSS give 255 + 20 *
      // (0 - 255) / 100 = 204. As c - 255 is never positive, the result cannot exceed the
      // background and needs only the lower limit: a background of 10 with weight 24 would give
      // -51 and becomes 0.
      int v = bg + weight * (c - 255) / 100;
      if (v < 0) v = 0;
      out |= static_cast<uint32_t>(v) << shift;
    }
    MetaSetUniformFill(&s->fill, out);
  }
}

// ---------------------------------------------------------------------------
// Objects

namespace {

// The slot the record's own object index names, or SIZE_MAX when it names
// none to follow.
size_t NamedSlot(const MetaPlayerState* s, uint32_t named) {
  // The header's handle count also bounds how far a record can make the table grow. Without a
  // header the count is 0, so no index is followed.
  if (named == 0 || named & 0x80000000u || named >= s->headerHandles) return SIZE_MAX;
  // Indices count from 1 and slots from 0, with the stock objects added so far as an offset: index
  // 3 after two stock objects is slot 4.
  return static_cast<size_t>(named) + static_cast<size_t>(s->stockCount) - 1;
}

}  // namespace

int32_t MetaAddObject(MetaPlayerState* s, int32_t kind, int32_t index, uint32_t named) {
  const size_t want = NamedSlot(s, named);
  // An EMF creation record names the slot its object goes to (the index
  // the file selects and deletes it by); writers need not reuse the lowest
  // free number, nor any number at all, so the table grows to the named
  // slot with free slots between.  An object the record names no usable
  // slot for (and every WMF object) takes the first free slot, else the end.
  if (want != SIZE_MAX) {
    if (want >= s->objects.size()) s->objects.resize(want + 1, MetaObject{META_KIND_FREE, 0});
    // An object already in the slot is replaced. Its pen, brush or font stays in its own list, so
    // the list positions held by other slots remain right.
    s->objects[want] = MetaObject{kind, index};
    s->lastSlot = want;
    return 0;
  }
  for (size_t i = 0; i < s->objects.size(); ++i) {
    if (s->objects[i].kind == META_KIND_FREE) {
      s->objects[i] = MetaObject{kind, index};
      s->lastSlot = i;
      return 0;
    }
  }
  s->objects.push_back(MetaObject{kind, index});
  s->lastSlot = s->objects.size() - 1;
  return 0;
}

// The lists of pens, brushes and fonts only grow during playback, and the table stores a position
// in them. Removing an entry would shift the positions that other slots refer to.
int32_t MetaCreatePen(MetaPlayerState* s, const MetaPen& pen, uint32_t named) {
  s->pens.push_back(pen);
  return MetaAddObject(s, META_KIND_PEN, static_cast<int32_t>(s->pens.size() - 1), named);
}
int32_t MetaCreateBrush(MetaPlayerState* s, const MetaBrush& brush, uint32_t named) {
  s->brushes.push_back(brush);
  return MetaAddObject(s, META_KIND_BRUSH, static_cast<int32_t>(s->brushes.size() - 1), named);
}
int32_t MetaCreateFontW(MetaPlayerState* s, const MetaLogFontW& font, uint32_t named) {
  s->fontsW.push_back(font);
  return MetaAddObject(s, META_KIND_FONT, static_cast<int32_t>(s->fontsW.size() - 1), named);
}
int32_t MetaCreateFontA(MetaPlayerState* s, const MetaLogFont& font) {
  s->fontsA.push_back(font);
  return MetaAddObject(s, META_KIND_FONT, static_cast<int32_t>(s->fontsA.size() - 1));
}

// Copies the object's values into the device context, so deleting or replacing the slot later does
// not change what is selected. A slot outside the table answers 1; a free slot answers 0 and
// leaves the selection as it was.
int32_t MetaSelectSlot(MetaPlayerState* s, uint32_t slot) {
  if (slot >= s->objects.size()) return 1;
  const MetaObject o = s->objects[slot];
  // The cast through uint32_t turns a negative position into a very large one, which the range
  // checks below then refuse.
  const size_t i = static_cast<size_t>(static_cast<uint32_t>(o.index));
  switch (o.kind) {
    case META_KIND_PEN:
      if (i >= s->pens.size()) return 1;
      s->dc.pen = s->pens[i];
      return 0;
    case META_KIND_BRUSH:
      if (i >= s->brushes.size()) return 1;
      s->dc.brush = s->brushes[i];
      return 0;
    case META_KIND_FONT:
      // The two players keep fonts in separate lists, so the same position means a different font
      // depending on this flag.
      if (s->wmf) {
        if (i >= s->fontsA.size()) return 1;
        s->dc.font = s->fontsA[i];
        return 0;
      } else {
        if (i >= s->fontsW.size()) return 1;
        const MetaLogFontW& f = s->fontsW[i];
        MetaLogFont& d = s->dc.font;
        d.height = f.height;
        d.width = f.width;
        d.escapement = f.escapement;
        d.orientation = f.orientation;
        d.weight = f.weight;
        std::memcpy(d.style, f.style, 8);
        std::memset(d.face, 0, sizeof d.face);
        // Copies at most 31 characters into the cleared 32-byte face, which keeps its terminating
        // zero. Codes below 256 go over unchanged and higher ones, such as 0x0416, become a
        // question mark.
        for (int k = 0; k < 31 && f.face[k]; ++k) d.face[k] = static_cast<char>(f.face[k] < 256 ? f.face[k] : '?');
        return 0;
      }
    default: return 0;
  }
}

int32_t MetaDeleteSlot(MetaPlayerState* s, uint32_t slot) {
  if (slot >= s->objects.size()) return 1;
  // Only the slot is released for MetaAddObject to reuse. The object's data stays in its list, and
  // a device context that has it selected goes on drawing with its copy.
  s->objects[slot].kind = META_KIND_FREE;
  return 0;
}

// Copies a system stock object into the object table and selects it. Numbers 0 to 5 are read as
// brushes, 6 to 8 as pens and those from 10 on as fonts; where nothing can be read the answer is 0
// and the selection is unchanged.
int32_t MetaSelectStockObject(MetaPlayerState* s, uint32_t n) {
  HGDIOBJ stock = n <= 17 ? GetStockObject(static_cast<int>(n)) : nullptr;
  if (!stock) return 0;
  int32_t r = 0;
  if (n <= 5) {
    LOGBRUSH lb;
    std::memset(&lb, 0, sizeof lb);
    if (!GetObjectA(stock, sizeof lb, &lb)) return 0;
    r = MetaCreateBrush(s, MetaBrush{static_cast<int32_t>(lb.lbStyle), lb.lbColor, static_cast<int32_t>(lb.lbHatch)});
  } else if (n >= 6 && n <= 8) {
    LOGPEN lp;
    std::memset(&lp, 0, sizeof lp);
    if (!GetObjectA(stock, sizeof lp, &lp)) return 0;
    r = MetaCreatePen(s, MetaPen{static_cast<int32_t>(lp.lopnStyle), lp.lopnWidth.x, lp.lopnWidth.y, lp.lopnColor});
  } else if (n >= 10) {
    LOGFONTA lf;
    std::memset(&lf, 0, sizeof lf);
    if (!GetObjectA(stock, sizeof lf, &lf)) return 0;
    MetaLogFontW f;
    std::memset(&f, 0, sizeof f);
    f.height = lf.lfHeight;
    f.width = lf.lfWidth;
    f.escapement = lf.lfEscapement;
    f.orientation = lf.lfOrientation;
    f.weight = lf.lfWeight;
    const uint8_t style[8] = {lf.lfItalic, lf.lfUnderline, lf.lfStrikeOut, lf.lfCharSet, lf.lfOutPrecision,
                              lf.lfClipPrecision, lf.lfQuality, lf.lfPitchAndFamily};
    std::memcpy(f.style, style, 8);
    for (int k = 0; k < 31 && lf.lfFaceName[k]; ++k) f.face[k] = static_cast<uint8_t>(lf.lfFaceName[k]);
    // A WMF keeps its current font here: the entry built above is in the wide form, while
    // MetaSelectSlot reads WMF fonts from the 8-bit list.
    if (s->wmf) return 0;
    r = MetaCreateFontW(s, f);
  } else {
    return 0;
  }
  if (r) return r;
  // The object just added becomes current.
  r = MetaSelectSlot(s, static_cast<uint32_t>(s->lastSlot));
  // NamedSlot adds this count to the indices a file uses. The returns above that add no object
  // must leave it alone.
  ++s->stockCount;
  return r;
}

int32_t MetaSaveDc(MetaPlayerState* s) {
  // The copy includes the mapping and its valid flag, so a restore brings back a matrix that fits
  // the restored extents. The object table is not part of it.
  s->saved.push_back(s->dc);
  return 0;
}

// -1 takes back the latest saved state; a positive number names a level counted from 1 and drops
// that level and those above it. With three states saved, 2 restores the second and leaves one.
// Any other value, or an empty stack, answers 1 and changes nothing.
int32_t MetaRestoreDc(MetaPlayerState* s, int32_t relative) {
  const int32_t depth = static_cast<int32_t>(s->saved.size());
  if (depth == 0) return 1;
  if (relative == -1) {
    s->dc = s->saved.back();
    s->saved.pop_back();
    return 0;
  }
  if (relative > 0 && relative <= depth) {
    s->dc = s->saved[static_cast<size_t>(relative - 1)];
    s->saved.resize(static_cast<size_t>(relative - 1));
    return 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Figures

bool MetaReserve(MetaPlayerState* s, size_t count) {
  // Call this before writing the first point, since growing discards the contents, and never with
  // input points that lie in these buffers. They do not shrink during playback; asking for 301
  // points makes room for 321.
  if (count <= s->points.size()) return true;
  // Both buffers are replaced together, their contents dropped.
  s->points.assign(count + 20, POINT{0, 0});
  s->types.assign(count + 20, 0);
  return true;
}

namespace {

// Rebuilds pen and brush; false while there is no mapping.
bool Prepare(MetaPlayerState* s) {
  // The usable mapping comes first because the pen copies the matrix. Pen and brush are rebuilt
  // for each figure, as the figure before may have cleared the fill or the outline.
  if (!MetaUpdateMapping(s)) return false;
  MetaPenToOutline(s);
  MetaBrushToFill(s);
  return true;
}

// Maps the first `count` points of the buffer and sends them.
int32_t Send(MetaPlayerState* s, int32_t count, bool filled) {
  if (!filled) MetaSetNoFill(&s->fill);
  // The buffer holds target coordinates from here on, so the bounds below are in target units too
  // and a second Send of the same points would map them twice.
  XfTransformPoints(s->points.data(), &s->dc.mapping, count);
  RECT bounds;
  XfBoundPoints(s->points.data(), count, &bounds);
  if (!s->callbacks.path) return 0;
  return s->callbacks.path(s->device, count, s->points.data(), s->types.data(), &s->fill, &s->outline, 0, &bounds);
}

}  // namespace

// Copies the points behind type bytes: 0x04 starts a subpath and 0x44 is a line to the point. A
// polygon is closed by the 0x08 bit on its first and last point, without repeating the first, and
// only a polygon is filled.
int32_t MetaDrawPoly(MetaPlayerState* s, const POINT* points, int32_t count, bool polygon) {
  if (count <= 0) return 0;
  if (!Prepare(s)) return 0;
  MetaReserve(s, static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    s->points[i] = points[i];
    s->types[i] = i ? 0x44 : 0x04;
  }
  if (polygon) {
    s->types[0] |= 0x08;
    s->types[count - 1] |= 0x08;
  }
  return Send(s, count, polygon);
}

// Puts the polygons into one path, so that they are filled together. The counts must add up to
// total, as nothing here checks them against the buffer. For counts 3, 0 and 4 the closed marks
// land on points 0 and 2, then 3 and 6.
int32_t MetaDrawPolyPolygon(MetaPlayerState* s, const uint32_t* counts, int32_t nPolys, const POINT* points,
                            int32_t total) {
  if (total <= 0) return 0;
  if (!Prepare(s)) return 0;
  MetaReserve(s, static_cast<size_t>(total));
  int32_t at = 0;
  for (int32_t p = 0; p < nPolys; ++p) {
    const int32_t n = static_cast<int32_t>(counts[p]);
    // An empty polygon has no end points to mark and must not move the position.
    if (n <= 0) continue;
    for (int32_t i = 0; i < n; ++i) {
      s->points[at + i] = points[at + i];
      s->types[at + i] = i ? 0x44 : 0x04;
    }
    s->types[at] |= 0x08;
    s->types[at + n - 1] |= 0x08;
    at += n;
  }
  return Send(s, total, true);
}

int32_t MetaDrawLineTo(MetaPlayerState* s, POINT to) {
  MetaDcState& d = s->dc;
  POINT end = to;
  if (d.coordMode == 2)
    end = POINT{MetaClamp32(static_cast<int64_t>(d.current.x) + to.x),
                MetaClamp32(static_cast<int64_t>(d.current.y) + to.y)};
  const POINT from = d.current;
  // The current point moves before Prepare can give up, so a line that is not drawn for want of a
  // mapping still sets where the next one starts.
  d.current = end;
  if (!Prepare(s)) return 0;
  MetaReserve(s, 2);
  s->points[0] = from;
  s->points[1] = end;
  s->types[0] = 0x04;
  s->types[1] = 0x44;
  return Send(s, 2, false);
}

int32_t MetaDrawRectangle(MetaPlayerState* s, const RECT& b) {
  if (!Prepare(s)) return 0;
  MetaReserve(s, 5);
  // Unlike a polygon, the rectangle repeats its first corner as a fifth point, and the closed mark
  // sits on both copies (0x0C and 0x4C).
  const POINT p[5] = {{b.left, b.bottom}, {b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}};
  const BYTE t[5] = {0x0C, 0x44, 0x44, 0x44, 0x4C};
  for (int i = 0; i < 5; ++i) s->points[i] = p[i], s->types[i] = t[i];
  return Send(s, 5, true);
}

int32_t MetaDrawRoundRect(MetaPlayerState* s, const RECT& b, int32_t cornerW, int32_t cornerH) {
  if (!Prepare(s)) return 0;
  MetaReserve(s, 17);
  const int64_t W = Abs32(static_cast<int64_t>(b.right) - b.left), H = Abs32(static_cast<int64_t>(b.bottom) - b.top);
  const int64_t cw = Abs32(cornerW), ch = Abs32(cornerH);
  // The distance of the curve's control points from the box edge, 9/20 of the corner, which comes
  // close to a quarter ellipse. With a width of 200 and a corner of 20 the curve leaves the edge
  // at 180 and its control point lies at 191.
  const int64_t kx = cw * 9 / 20, ky = ch * 9 / 20;
  const int64_t x0 = b.left < b.right ? b.left : b.right, y0 = b.top < b.bottom ? b.top : b.bottom;
  // Offsets from the box's smallest corner, so a box with swapped sides gives the same figure.
  // After the start each side is one line point, and each corner two control points (0xC0) and a
  // curve end (0x84).
  const int64_t p[17][2] = {{cw, 0},      {W - cw, 0}, {W - kx, 0}, {W, ky},      {W, ch},      {W, H - ch},
                            {W, H - ky},  {W - kx, H}, {W - cw, H}, {cw, H},      {kx, H},      {0, H - ky},
                            {0, H - ch},  {0, ch},     {0, ky},     {kx, 0},      {cw, 0}};
  const BYTE t[17] = {0x0C, 0x44, 0xC0, 0xC0, 0x84, 0x44, 0xC0, 0xC0, 0x84,
                      0x44, 0xC0, 0xC0, 0x84, 0x44, 0xC0, 0xC0, 0x8C};
  for (int i = 0; i < 17; ++i) {
    s->points[i] = POINT{MetaClamp32(x0 + p[i][0]), MetaClamp32(y0 + p[i][1])};
    s->types[i] = t[i];
  }
  return Send(s, 17, true);
}

// Builds the arc on a circle of radius 256 about (0, 0), from a to b by growing angle, then
// stretches it onto the box. Point 0 and the last point are the centre; the arc itself runs from
// point 1 to point n - 2, and the callers rely on those places.
int32_t MetaArcPath(POINT* pts, BYTE* types, const RECT& box, int64_t a, int64_t b) {
  const int64_t W = Abs32(static_cast<int64_t>(box.right) - box.left), H = Abs32(static_cast<int64_t>(box.bottom) - box.top);
  const int64_t x0 = box.left < box.right ? box.left : box.right, y0 = box.top < box.bottom ? box.top : box.bottom;
  int64_t s = a;
  // Brings a negative start into one turn: -90000000 becomes 270000000.
  if (s < 0) s = (kTurn - 1) - (((kTurn - 1) - a) % kTurn);
  int64_t e = b;
  // Raises the end by whole turns until it lies beyond the start: 270000000 to 0 becomes 270000000
  // to 360000000. Equal angles therefore give a full turn, not an empty arc.
  if (s >= e) e += ((s - e + kTurn) / kTurn) * kTurn;
  auto unit = [](int64_t angle) {
    const double r = static_cast<double>(angle) / XF_MICRODEG_PER_RAD;
    return POINT{Round(256 * std::cos(r)), Round(256 * std::sin(r))};
  };
  int32_t n = 0;
  pts[n] = POINT{0, 0};
  types[n++] = 0x04;
  pts[n] = unit(s);
  types[n++] = 0x04;
  while (s < e) {
    // Goes to the next quarter boundary strictly beyond s, so the loop always advances: 30 degrees
    // goes to 90, and 90 to 180. No curve spans more than a quarter.
    int64_t t = ((s + kQuarter) / kQuarter) * kQuarter;
    if (t > e) t = e;
    const double h = static_cast<double>(t - s) / 2 / XF_MICRODEG_PER_RAD;
    // The length of the control arms for a circle of radius 256, from half the segment's angle. A
    // full quarter gives 0.4142 * 1024 / 3, cut to 141. As t is beyond s, the sine is never 0.
    const int64_t k = static_cast<int64_t>(std::trunc((1 - std::cos(h)) / std::sin(h) * 1024 / 3));
    const POINT P = pts[n - 1], Q = unit(t);
    // The arms follow the tangents at both ends: from (256, 0) to (0, 256) the control points are
    // (256, 141) and (141, 256).
    pts[n] = POINT{MetaClamp32(P.x - k * P.y / 256), MetaClamp32(P.y + k * P.x / 256)};
    types[n++] = 0xC0;
    pts[n] = POINT{MetaClamp32(Q.x + k * Q.y / 256), MetaClamp32(Q.y - k * Q.x / 256)};
    types[n++] = 0xC0;
    pts[n] = Q;
    types[n++] = 0x84;
    s = t;
  }
  pts[n] = POINT{0, 0};
  types[n++] = 0x04;
  XfMatrix m;
  XfSetIdentity(&m);
  // Moves the circle into 0 to 512, so that dividing by 512 fits it to the box's width and height.
  // The result is still in logical units; Send applies the mapping.
  XfTranslate(&m, 256, 256);
  XfScaleAbout(&m, static_cast<double>(W) / 512, static_cast<double>(H) / 512, 0, 0);
  XfTranslateD(&m, static_cast<double>(x0), static_cast<double>(y0));
  XfTransformPoints(pts, &m, n);
  return n;
}

int32_t MetaDrawEllipse(MetaPlayerState* s, const RECT& box) {
  if (!Prepare(s)) return 0;
  MetaReserve(s, 20);
  const int32_t n = MetaArcPath(s->points.data(), s->types.data(), box, 0, kTurn);
  // The closed marks go on the ends of the curve, not on the centre points around it: four
  // quarters give 15 points, and points 1 and 13 are marked.
  s->types[1] |= 0x08;
  s->types[n - 2] |= 0x08;
  return Send(s, n, true);
}

int32_t MetaDrawArc(MetaPlayerState* s, const RECT& box, POINT start, POINT end, int32_t kind) {
  const int64_t W = Abs32(static_cast<int64_t>(box.right) - box.left), H = Abs32(static_cast<int64_t>(box.bottom) - box.top);
  // A flat box has no direction to measure, and the angle below divides by H.
  if (W == 0 || H == 0) return 0;
  if (!Prepare(s)) return 0;
  const int64_t cx = (static_cast<int64_t>(box.left) + box.right) / 2, cy = (static_cast<int64_t>(box.top) + box.bottom) / 2;
  auto angle = [&](POINT p) {
    // Stretching the y distance by W / H turns the ellipse into a circle, so the angle is the one
    // MetaArcPath uses. In a box of 200 by 100, a point 100 right of and 50 below the centre gives
    // 45 degrees.
    const double r = std::atan2(static_cast<double>(W) * static_cast<double>(p.y - cy) / static_cast<double>(H),
                                static_cast<double>(p.x - cx));
    return static_cast<int64_t>(std::trunc(r * 180000000.0 / M_PI));
  };
  // Enough for the longest arc: one that starts and ends inside a quarter takes five curves, which
  // with the start and two centre points makes 18 points.
  MetaReserve(s, 20);
  // End and start are swapped on purpose. Metafile arcs run counterclockwise from start to end by
  // default, while growing angles run clockwise where y points down.
  const int32_t n = MetaArcPath(s->points.data(), s->types.data(), box, angle(end), angle(start));
  if (kind == 0) return Send(s, n, false);
  if (kind == 1) {
    // A chord's closing line goes to the arc's first point, which takes the place of the centre.
    s->points[n - 1] = s->points[1];
    s->types[n - 1] = 0x4C;
  } else {
    s->types[n - 1] = 0x4C;
    MetaBrushToFill(s);
  }
  s->types[0] |= 0x08;
  return Send(s, n, true);
}

int32_t MetaPatBlt(MetaPlayerState* s, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t rop) {
  // Only PATCOPY, WHITENESS and BLACKNESS are drawn; the other operations depend on what is
  // already on the surface or draw nothing here, and answer 0.
  if (rop != 0x00F00021u && rop != 0x00FF0062u && rop != 0x00000042u) return 0;
  if (!Prepare(s)) return 0;
  // The blit has no border, so the outline is dropped after Prepare has built it from the pen.
  OutlineRecordSetNone(&s->outline);
  // PATCOPY keeps the brush's colour; the other two overwrite only the colour of a uniform fill
  // with white or black.
  if (rop != 0x00F00021u && FillType(&s->fill) == FILL_UNIFORM) {
    ColourRecord c;
    MetaColourFromRgb(&c, rop == 0x00FF0062u ? 0xFFFFFF : 0);
    ClrRecordStore(&c, s->fill.bytes + FILL_OFF_UNIFORM_COLOUR);
  }
  MetaReserve(s, 5);
  // The sums are formed in 64 bits; a negative width or height puts the far corner on the other
  // side of the origin.
  const int32_t r = MetaClamp32(static_cast<int64_t>(x) + w), b = MetaClamp32(static_cast<int64_t>(y) + h);
  const POINT p[5] = {{x, b}, {x, y}, {r, y}, {r, b}, {x, b}};
  const BYTE t[5] = {0x0C, 0x44, 0x44, 0x44, 0x4C};
  for (int i = 0; i < 5; ++i) s->points[i] = p[i], s->types[i] = t[i];
  return Send(s, 5, true);
}
