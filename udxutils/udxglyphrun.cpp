// The glyph-run renderer: mapping normalisation, the choice between brush
// runs and glyph outlines, runs split by angle and small glyphs, and the
// per-glyph culling of the outline road.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "color/clrdevice.h"
#include "fontman/fmglyphs.h"
#include "fontman/fmoutline.h"
#include "gdiutils/gdudc.h"
#include "gdiutils/gdudcint.h"
#include "gdiutils/gdufill.h"
#include "platform/gdi/wingdi.h"
#include "suite/runtime/hmem.h"
#include "suite/runtime/surfdraw.h"
#include "suite/runtime/surface.h"
#include "suite/runtime/xform.h"
#include "udxutils/gduglyphs.h"

namespace {

int32_t FontManagerRun(DrawSurface*, int32_t font, int32_t count, const uint16_t* codes, const POINT* positions) {
  // The font manager may change the codes (case modes): a copy.
  std::vector<WORD> copy(codes, codes + count);
  return FmDrawCharRun(font, count, copy.data(), positions) ? 1 : 0;
}

// Shared by every FillRuns call. Its drawRun is not tested for null there, which works because
// GduSetGlyphHooks falls back to the default.
GduGlyphHooks g_hooks = {FontManagerRun};

bool IsMetafile(DrawSurface* surface) { return GduTechnology(surface) == DT_METAFILE; }

// The surface's mapping made anisotropic with y up and x to the right on
// the device; the transform copy mirrored alike.
void Normalise(DrawSurface* surface, XfMatrix* xf) {
  // A metafile keeps the mapping it has, and the transform stays unmirrored to match.
  if (IsMetafile(surface)) return;
  SIZE we, ve;
  POINT wo, vo;
  SurfGetWindowExt(surface, &we);
  SurfGetViewportExt(surface, &ve);
  SurfGetWindowOrg(surface, &wo);
  SurfGetViewportOrg(surface, &vo);
  // Opposite signs mean that x runs to the left on the device. Negating the window origin, the
  // viewport extent and the transform's x row together leaves device positions unchanged: with
  // extents 100 and -200, x 10 lands at -20, and afterwards -10 with extents 100 and 200 does too.
  if ((we.cx < 0) != (ve.cx < 0)) {
    wo.x = -wo.x;
    ve.cx = -ve.cx;
    xf->m[0] = -xf->m[0];
    xf->m[1] = -xf->m[1];
    xf->m[2] = -xf->m[2];
  }
  // Device y grows downwards, so here equal signs call for the flip. With extents 1 and 1, y 10
  // lands at 10; afterwards -10 with a viewport extent of -1 lands there as well.
  if ((we.cy < 0) == (ve.cy < 0)) {
    wo.y = -wo.y;
    ve.cy = -ve.cy;
    xf->m[3] = -xf->m[3];
    xf->m[4] = -xf->m[4];
    xf->m[5] = -xf->m[5];
  }
  // The mode is set before the extents because GDI ignores extent changes in its fixed mapping
  // modes, such as MM_TEXT.
  SurfSetMapMode(surface, MM_ANISOTROPIC);
  SurfSetWindowOrg(surface, wo.x, wo.y, nullptr);
  SurfSetViewportOrg(surface, vo.x, vo.y, nullptr);
  SurfSetWindowExt(surface, we.cx, we.cy, nullptr);
  SurfSetViewportExt(surface, ve.cx, ve.cy, nullptr);
}

// Saves the surface's state, copies the transform (null: identity) and
// normalises the mapping; the saved level, 0 when the state cannot be saved.
int Prepare(DrawSurface* surface, const XfMatrix* transform, XfMatrix* xf) {
  if (transform)
    *xf = *transform;
  else
    XfSetIdentity(xf);
  // The state is saved before the mapping changes, so restoring the returned level undoes
  // Normalise. On 0 the mapping has not been touched and the caller has nothing to restore.
  const int saved = SurfSaveDC(surface);
  if (saved) Normalise(surface, xf);
  return saved;
}

// A null array means angle 0 for the whole text.
int32_t AngleAt(const int32_t* angles, int32_t i) { return angles ? angles[i] : 0; }

// Brush runs: a run closes where the angle changes; with tiny glyphs
// (params given) a tiny glyph closes the run and is drawn as its box.
int32_t FillRuns(DrawSurface* surface, const UdxGdiParams* params, HBRUSH brush, int32_t font,
                 const UdxCharSettings* settings, const uint16_t* codes, int32_t count, const POINT* positions,
                 const XfMatrix* xf, const int32_t* angles) {
  HDC dc = surface->hdc;
  // The null pen keeps shapes from getting a border. The previous objects are selected back at the
  // end, which the caller relies on: GDI cannot properly delete a brush that is still selected.
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  const int oldMode = ::SetPolyFillMode(dc, ALTERNATE);
  int32_t result = 1;
  int32_t start = 0, length = 0;
  // Draws the pending glyphs from start on with one hook call and empties the run. After a failure
  // result is 0, so later calls draw nothing.
  auto flush = [&]() {
    if (length > 0 && result) result = g_hooks.drawRun(surface, font, length, codes + start, positions + start);
    length = 0;
  };
  for (int32_t i = 0; i < count && result; ++i) {
    POINT box[5];
    // The pending run goes out first to keep the drawing order. The tiny glyph joins no run, and
    // the next ordinary glyph starts a new one because length is 0.
    if (params && GduGlyphIsTiny(params, settings->size, &positions[i], xf, box)) {
      flush();
      if (result && !SurfPolygon(surface, box, 5)) result = 0;
      continue;
    }
    // Compares with the first glyph of the run: angles 0, 0, 5, 5 give two runs of two glyphs
    // each.
    if (length > 0 && AngleAt(angles, i) != AngleAt(angles, start)) flush();
    if (length == 0) start = i;
    ++length;
  }
  // The last run has no following glyph to close it.
  flush();
  if (oldMode) ::SetPolyFillMode(dc, oldMode);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  return result;
}

// Glyph outlines through the path renderer, glyph by glyph.
int32_t GlyphPaths(UdxGdiParams* params, int32_t font, const UdxCharSettings* settings, const uint16_t* codes,
                   int32_t count, const POINT* positions, const XfMatrix* xf, const int32_t* angles, FillRecord* fill,
                   const OutlineRecord* outline, int32_t reserved, const RECT* bounds, RECT* extent) {
  DrawSurface* surface = params->surface;
  const bool metafile = IsMetafile(surface);
  int64_t margin = outline ? GduOutlineExtent(outline) : 0;
  if (metafile) {
    margin += 1;
  } else {
    // Two device pixels in logical units; the 1 keeps the margin positive when both conversions
    // come out as 0.
    const int two = std::max({GduPixelsToLogicalX(surface, 2), GduPixelsToLogicalY(surface, 2), 1});
    margin += two;
  }
  const int64_t s = settings->size;
  std::vector<POINT> points;
  std::vector<BYTE> types;
  auto clamp = [](int64_t v) { return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  for (int32_t i = 0; i < count; ++i) {
    const int64_t x = positions[i].x, y = positions[i].y;
    // A cell larger than the glyph, with y upwards. Size 90 and margin 10 at (0,0) give left -100,
    // right 190, top 145 and bottom -100.
    POINT cell[4] = {{clamp(x - s - margin), clamp(y + s + s / 2 + margin)},
                     {clamp(x + 2 * s + margin), clamp(y + s + s / 2 + margin)},
                     {clamp(x + 2 * s + margin), clamp(y - s - margin)},
                     {clamp(x - s - margin), clamp(y - s - margin)}};
    XfTransformPointsClamped(cell, xf, 4);
    RECT cellBounds;
    GduPointsBounds(surface, cell, 4, &cellBounds);
    // Visibility is tested before the outline is fetched, which saves the font manager call for
    // glyphs off the surface. A metafile takes each glyph regardless.
    if (!metafile && !SurfRectVisible(surface, &cellBounds)) continue;
    POINT box[5];
    // The outline of a tiny glyph is not fetched. Its box comes back already transformed, so it
    // can go to the stroker as it is; a pass without an outline record skips the glyph.
    if (GduGlyphIsTiny(params, settings->size, &positions[i], xf, box)) {
      if (!outline) continue;
      const BYTE boxTypes[5] = {0x02, 0x40, 0x40, 0x40, 0x48};
      if (!GduDrawOutline(surface, boxTypes, box, 5, outline, params->flattenLevel, params->miterLimit, nullptr, 0))
        return 0;
      continue;
    }
    HmHandle block = 0;
    void* address = nullptr;
    if (!FmCopyGlyphOutline(font, codes[i], &block, &address)) return 0;
    uint16_t n = 0;
    std::memcpy(&n, address, 2);
    if (n == 0) {
      HmUnlock(block);
      HmFree(block);
      continue;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(address);
    // The vectors are reused from glyph to glyph. Points and types are copied into them because
    // the block is unlocked and freed before the path is changed and drawn.
    points.resize(n);
    types.resize(n);
    std::memcpy(points.data(), bytes + 4, sizeof(POINT) * n);
    std::memcpy(types.data(), bytes + 4 + sizeof(POINT) * n, n);
    HmUnlock(block);
    HmFree(block);
    types[0] |= 0x02;
    for (uint16_t k = 1; k < n; ++k) types[k] &= static_cast<BYTE>(~0x02);
    // The turn is about the glyph's own origin, so it has to happen before the placement below
    // moves the points away from (0,0).
    if (AngleAt(angles, i) != 0) {
      XfMatrix turn;
      XfSetIdentity(&turn);
      XfRotateAbout(&turn, AngleAt(angles, i), 0, 0);
      XfTransformPoints(points.data(), &turn, n);
    }
    // A fresh copy for each glyph; adding the position to xf itself would pile up the offsets of
    // all earlier glyphs.
    XfMatrix place = *xf;
    place.m[2] += place.m[0] * double(x) + place.m[1] * double(y);
    place.m[5] += place.m[3] * double(x) + place.m[4] * double(y);
    XfTransformPointsClamped(points.data(), &place, n);
    if (!GduDrawPath(params, n, points.data(), types.data(), fill, outline, reserved, bounds, extent)) return 0;
  }
  return 1;
}

// An outline record with flag bit 1 set counts as no outline when the drawing road is chosen.
bool VisibleOutline(const OutlineRecord* outline) { return outline && !(outline->flags & 1); }

// The range test relies on the fill constants from FILL_MONOBITMAP1 to FILL_TEXTURE being
// consecutive. A null fill is not complex.
bool IsComplexFill(const FillRecord* fill) {
  if (!fill) return false;
  const int t = FillType(fill);
  return t == FILL_FOUNTAIN || (t >= FILL_MONOBITMAP1 && t <= FILL_TEXTURE);
}

}  // namespace

// Copies the hook structure, so the caller's need not outlive the call. Null, or a structure
// without drawRun, brings back the font manager.
void GduSetGlyphHooks(const GduGlyphHooks* hooks) {
  g_hooks = hooks && hooks->drawRun ? *hooks : GduGlyphHooks{FontManagerRun};
}
const GduGlyphHooks& GduGetGlyphHooks() { return g_hooks; }

// A value of 0 sends GduDrawGlyphs down the outline road.
int32_t GduFontRasterizer() { return GduState().fontRasterizer; }

int32_t GduGlyphIsTiny(const UdxGdiParams* params, int32_t s, const POINT* position, const XfMatrix* transform,
                       POINT box[5]) {
  XfMatrix identity;
  XfSetIdentity(&identity);
  const XfMatrix* xf = transform ? transform : &identity;
  const LONG x = position->x, y = position->y;
  // The box is a third of the size wide and two thirds high: size 90 gives 30 by 60. The product
  // is formed in 64 bits so that doubling a large size cannot overflow.
  const int64_t two = int64_t{2} * s / 3, one = s / 3;
  auto c = [](int64_t v) { return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  box[0] = {x, y};
  box[1] = {x, c(y + two)};
  box[2] = {c(x + one), c(y + two)};
  box[3] = {c(x + one), y};
  box[4] = {x, y};
  XfTransformPointsClamped(box, xf, 5);
  if (!params || !params->surface || IsMetafile(params->surface)) return 0;
  // A limit of 0 or less switches the test off.
  const int32_t limit = params->smallTextLimit;
  if (limit <= 0) return 0;
  // The origin and one size step along each axis are mapped to the device. Subtracting the mapped
  // origin removes any shift, and all four differences must lie below the limit: with limit 4, a
  // step of 3 pixels passes and one of 4 does not.
  POINT p[3] = {{0, 0}, {0, s}, {s, 0}};
  XfTransformPointsClamped(p, xf, 3);
  POINT d[3];
  SurfLPtoDPClamped(params->surface, p, d, 3);
  auto small = [&](int64_t v) { return std::llabs(v) < limit; };
  return small(int64_t{d[2].x} - d[0].x) && small(int64_t{d[2].y} - d[0].y) && small(int64_t{d[1].x} - d[0].x) &&
                 small(int64_t{d[1].y} - d[0].y)
             ? 1
             : 0;
}

int32_t GduDrawGlyphs(UdxGdiParams* params, int32_t font, const UdxCharSettings* settings, const uint16_t* codes,
                      int32_t count, const POINT* positions, const XfMatrix* transform, const int32_t* angles,
                      FillRecord* fill, const OutlineRecord* outline, int32_t reserved, const RECT* bounds,
                      RECT* extent) {
  // Comes before the pointer checks, so an empty text succeeds even with null arguments.
  if (count <= 0) return 1;
  if (!params || !params->surface || !settings || !codes || !positions) return 0;
  DrawSurface* surface = params->surface;
  const bool metafile = IsMetafile(surface);
  RECT box = bounds ? *bounds : RECT{0, 0, 0, 0};
  POINT frame[5] = {{box.left, box.top}, {box.right, box.top}, {box.right, box.bottom}, {box.left, box.bottom},
                    {box.left, box.top}};
  XfMatrix xf;
  const int saved = Prepare(surface, transform, &xf);
  if (!saved) return 0;
  int32_t result = 1;
  // Any one of these conditions selects outlines; brush runs need all of them to be false.
  const bool pathMode = VisibleOutline(outline) || GduFontRasterizer() == 0 || params->outlineText ||
                        params->nested || metafile;
  if (pathMode) {
    if (IsComplexFill(fill)) {
      // With a complex fill, outline and fill are separate passes over the whole text. Flag 0x10
      // puts the outline pass first, so the fills cover it; otherwise the outlines lie on top of
      // all the fills. A failed pass stops the next one.
      const bool behind = outline && (outline->flags & 0x10);
      if (outline && behind)
        result = GlyphPaths(params, font, settings, codes, count, positions, &xf, angles, nullptr, outline, reserved,
                            bounds, extent);
      if (result)
        result = GlyphPaths(params, font, settings, codes, count, positions, &xf, angles, fill, nullptr, reserved,
                            bounds, extent);
      if (result && outline && !behind)
        result = GlyphPaths(params, font, settings, codes, count, positions, &xf, angles, nullptr, outline, reserved,
                            bounds, extent);
    } else {
      result = GlyphPaths(params, font, settings, codes, count, positions, &xf, angles, fill, outline, reserved,
                          bounds, extent);
    }
  } else if (fill) {
    const int type = FillType(fill);
    if (type == FILL_UNIFORM) {
      ColourRecord colour;
      ClrRecordLoad(&colour, fill->bytes + 4);
      // The brush belongs to this call. FillRuns has selected the old one back by the time it is
      // deleted.
      HBRUSH brush = ClrCreateDeviceBrush(params->colourContext, surface->hdc, &colour, params->colourMode);
      if (!brush) {
        result = 0;
      } else {
        result = FillRuns(surface, params, brush, font, settings, codes, count, positions, &xf, angles);
        DeleteObject(brush);
      }
    } else if (IsComplexFill(fill)) {
      const int32_t five = 5;
      // The order matters: a first fill of the frame with last argument 1, the glyphs in black,
      // then a second fill with last argument 0. Each step runs only if the one before succeeded.
      result = GduFillComplex(params, frame, 5, &box, &box, fill, 0, &five, 1, 1);
      if (result)
        result = FillRuns(surface, params, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), font, settings, codes,
                          count, positions, &xf, angles);
      if (result) result = GduFillComplex(params, frame, 5, &box, &box, fill, 0, &five, 1, 0);
    } else if (type == FILL_POSTSCRIPT) {
      // This brush is shared state and is not deleted here. Without it the call fails.
      HBRUSH brush = GduState().postScriptBrush;
      result = brush ? FillRuns(surface, params, brush, font, settings, codes, count, positions, &xf, angles) : 0;
    }
    // Types 3, 4 and 5 draw nothing.
  }
  // Reached on success and failure alike once Prepare has saved the state, so the changed mapping
  // does not leak to the caller.
  SurfRestoreDC(surface, saved);
  return result;
}

// Draws brush runs with a brush that stays the caller's. The null params passed to FillRuns switch
// off the tiny-glyph test, so each glyph goes through the hook.
int32_t GduDrawGlyphsWithBrush(DrawSurface* surface, int32_t font, const UdxCharSettings* settings,
                               const uint16_t* codes, int32_t count, const POINT* positions, const XfMatrix* transform,
                               const int32_t* angles, int32_t, int32_t, HBRUSH brush) {
  if (count <= 0) return 1;
  if (!surface || !settings || !codes || !positions) return 0;
  XfMatrix xf;
  const int saved = Prepare(surface, transform, &xf);
  if (!saved) return 0;
  const int32_t result = FillRuns(surface, nullptr, brush, font, settings, codes, count, positions, &xf, angles);
  SurfRestoreDC(surface, saved);
  return result;
}
