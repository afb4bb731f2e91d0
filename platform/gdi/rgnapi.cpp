// The region calls, clipping, and painting of regions and rectangles.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/base/winbase.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/gdihooks.h"
#include "platform/gdi/raster.h"
#include "platform/gdi/scan.h"

using namespace gdi;

namespace {

// Carries the handle-based region, painting and clipping calls on top of gdi::Region. Region calls
// look up the object behind a handle and change or query it in place. Painting calls map logical
// shapes to device pixels, build a Paint and pass both to the raster fill, which applies the clip;
// on a metafile context they record a closure that repeats the call instead. Clip calls keep a
// device-space region in the context state and must announce each change through ClipChanged. The
// hook table is the one piece of state shared across contexts, and it starts out zeroed.
GdiUserHooks& HookTable() {
  static GdiUserHooks hooks{};
  return hooks;
}

HRGN Make(Region&& r) { return NewRegionHandle(std::move(r)); }

// Curved and polygonal regions keep to rows within 2^20 of the origin, so
// that absurd coordinates cannot ask for billions of bands.
RowLimit RegionRows() {
  RowLimit r;
  r.top = -(1 << 20);
  r.bottom = 1 << 20;
  return r;
}

// A region given in logical units, in device pixels.
Region ToDeviceRegion(DC* dc, const Region& r) {
  const DCState& s = dc->st;
  if (AxisAligned(dc)) {
    double sx = ScaleX(dc), sy = ScaleY(dc);
    // In advanced mode the factors come from the world matrix times the viewport to window ratio,
    // so a world scale of 0.5 with a ratio of 2 counts as 1.
    if (s.graphicsMode == GM_ADVANCED) {
      sx = s.world.eM11 * static_cast<double>(s.vpExt.cx) / s.winExt.cx;
      sy = s.world.eM22 * static_cast<double>(s.vpExt.cy) / s.winExt.cy;
    }
    if (sx == 1 && sy == 1) {
      // With both factors at 1 the mapping is a pure move, so the image of the origin is the whole
      // offset and the bands can be shifted as they are.
      POINT o = ToDevice(dc, 0, 0);
      Region out = r;
      out.Offset(o.x, o.y);
      return out;
    }
  }
  // Any other mapping goes rectangle by rectangle. The results may overlap or come out of order,
  // which FromRects accepts.
  std::vector<RECT> rects = r.Rects();
  for (RECT& q : rects) q = ToDeviceRect(dc, q.left, q.top, q.right, q.bottom);
  return Region::FromRects(rects);
}

// The whole drawing area of a context, for clip operations without a clip.
Region WholeArea(DC* dc) {
  // With no target there is no size to go by, so a box of 2^27 each way stands in, well inside the
  // 2^30 limit of Region::Offset.
  if (!dc->target) return Region::FromRect(-(1 << 27), -(1 << 27), 1 << 27, 1 << 27);
  // Painting adds the origin to a device coordinate to reach a target pixel, so it is subtracted
  // here. With originX 10 and width 100 the area runs from -10 to 90.
  return Region::FromRect(-dc->originX, -dc->originY, dc->target->width - dc->originX,
                          dc->target->height - dc->originY);
}

// The clip is stored before ClipChanged is called, and the complexity is read from dc->Clip() only
// after that.
int SetClip(DC* dc, Region&& r) {
  dc->st.hasClip = true;
  dc->st.clip = std::move(r);
  dc->ClipChanged();
  return dc->Clip().Complexity();
}

HBRUSH BrushOrSysColor(HBRUSH brush, HBRUSH* made) {
  *made = nullptr;
  uintptr_t v = reinterpret_cast<uintptr_t>(brush);
  // A small value that is no live handle is a system colour index plus one, so 6 asks for colour
  // 5. The brush made for it goes to the caller through made, and the caller must delete it.
  if (v > 0 && v <= 64 && !Lookup(brush)) {
    if (!HookTable().sysColor) return nullptr;
    *made = CreateSolidBrush(HookTable().sysColor(static_cast<int>(v - 1)));
    return *made;
  }
  return brush;
}

}  // namespace

// The table is copied, so the caller's structure need not outlive the call. Null resets every
// hook.
void GdiSetUserHooks(const GdiUserHooks* hooks) { HookTable() = hooks ? *hooks : GdiUserHooks{}; }
const GdiUserHooks& GdiHooks() { return HookTable(); }

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  return Make(Region::FromRect(left, top, right, bottom));
}

HRGN CreateRectRgnIndirect(const RECT* r) {
  if (!r) return nullptr;
  return CreateRectRgn(r->left, r->top, r->right, r->bottom);
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
  return Make(Region::FromSpans(EllipseSpans(left, top, right, bottom, RegionRows())));
}

HRGN CreateEllipticRgnIndirect(const RECT* r) {
  if (!r) return nullptr;
  return CreateEllipticRgn(r->left, r->top, r->right, r->bottom);
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height) {
  return Make(Region::FromSpans(RoundRectSpans(left, top, right, bottom, width, height, RegionRows())));
}

HRGN CreatePolyPolygonRgn(const POINT* points, const INT* counts, int polygons, int fillMode) {
  if (!points || !counts || polygons <= 0 || (fillMode != ALTERNATE && fillMode != WINDING)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<Contour> contours;
  const POINT* p = points;
  for (int i = 0; i < polygons; ++i) {
    if (counts[i] < 0) return nullptr;
    Contour c;
    for (int k = 0; k < counts[i]; ++k) c.push_back(PointF{static_cast<double>(p[k].x), static_cast<double>(p[k].y)});
    // The polygons' points lie end to end in one array, so each polygon starts where the previous
    // one stopped.
    p += counts[i];
    contours.push_back(std::move(c));
  }
  return Make(Region::FromSpans(PolygonSpans(contours, fillMode, RegionRows())));
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) {
  INT n = count;
  return CreatePolyPolygonRgn(points, &n, 1, fillMode);
}

// The destination must already be a region; its old contents are replaced. It may also be a
// source, because Combine finishes its result before the assignment.
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode) {
  Region* d = RegionOf(dest);
  Region* ra = RegionOf(a);
  if (!d || !ra || mode < RGN_AND || mode > RGN_COPY) {
    SetLastError(ERROR_INVALID_HANDLE);
    return ERROR;
  }
  // A copy is settled before b is looked up, so b may be null in this mode.
  if (mode == RGN_COPY) {
    *d = *ra;
    return d->Complexity();
  }
  Region* rb = RegionOf(b);
  if (!rb) {
    SetLastError(ERROR_INVALID_HANDLE);
    return ERROR;
  }
  *d = Region::Combine(*ra, *rb, mode);
  return d->Complexity();
}

int OffsetRgn(HRGN h, int dx, int dy) {
  Region* r = RegionOf(h);
  if (!r) return ERROR;
  r->Offset(dx, dy);
  return r->Complexity();
}

BOOL PtInRegion(HRGN h, int x, int y) {
  Region* r = RegionOf(h);
  return r && r->Contains(x, y);
}

BOOL RectInRegion(HRGN h, const RECT* rect) {
  Region* r = RegionOf(h);
  return r && rect && r->Overlaps(*rect);
}

BOOL EqualRgn(HRGN a, HRGN b) {
  Region *ra = RegionOf(a), *rb = RegionOf(b);
  // ERROR is 0, so a bad handle reads as not equal.
  if (!ra || !rb) return ERROR;
  return *ra == *rb;
}

int GetRgnBox(HRGN h, LPRECT box) {
  Region* r = RegionOf(h);
  if (!r || !box) return ERROR;
  *box = r->Box();
  return r->Complexity();
}

BOOL SetRectRgn(HRGN h, int left, int top, int right, int bottom) {
  Region* r = RegionOf(h);
  if (!r) return FALSE;
  *r = Region::FromRect(left, top, right, bottom);
  return TRUE;
}

// Called with null data it returns the bytes needed, so a caller can ask first, allocate and call
// again. A buffer that is too small gets nothing written and gives 0.
DWORD GetRegionData(HRGN h, DWORD size, LPRGNDATA data) {
  Region* r = RegionOf(h);
  if (!r) return 0;
  std::vector<RECT> rects = r->Rects();
  DWORD needed = static_cast<DWORD>(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
  if (!data) return needed;
  if (size < needed) return 0;
  data->rdh.dwSize = sizeof(RGNDATAHEADER);
  data->rdh.iType = RDH_RECTANGLES;
  data->rdh.nCount = static_cast<DWORD>(rects.size());
  data->rdh.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
  data->rdh.rcBound = r->Box();
  if (!rects.empty()) std::memcpy(data->Buffer, rects.data(), rects.size() * sizeof(RECT));
  return size;
}

HRGN ExtCreateRegion(const XFORM* xform, DWORD size, const RGNDATA* data) {
  if (!data || size < sizeof(RGNDATAHEADER) || data->rdh.dwSize < sizeof(RGNDATAHEADER) ||
      data->rdh.dwSize > size || data->rdh.iType != RDH_RECTANGLES) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  DWORD count = data->rdh.nCount;
  // Dividing the space left avoids the overflow that multiplying a huge count by the rectangle
  // size could cause. The checks above ensure that the subtraction does not go below zero.
  if (count > (size - data->rdh.dwSize) / sizeof(RECT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<RECT> rects(count);
  // The rectangles start after the header size the data itself states, which may be larger than
  // the structure known here.
  if (count)
    std::memcpy(rects.data(), reinterpret_cast<const char*>(data) + data->rdh.dwSize, count * sizeof(RECT));
  Region r = Region::FromRects(rects);
  if (xform) {
    // Rotation or shear would turn rectangles into shapes that bands cannot hold.
    if (xform->eM12 != 0 || xform->eM21 != 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    r = r.Transformed(xform->eM11, xform->eM22, xform->eDx, xform->eDy);
  }
  return Make(std::move(r));
}

// ---------------------------------------------------------------------------
// Painting regions

BOOL FillRgn(HDC h, HRGN rgn, HBRUSH brush) {
  DC* dc = DCOf(h);
  Region* r = RegionOf(rgn);
  if (!dc || !r || !As<Brush>(brush, OBJ_BRUSH)) return FALSE;
  if (dc->meta) {
    // The closure owns a copy of the region, since the caller may change or delete the original
    // before playback. Each playback wraps that copy in a temporary handle and deletes it
    // afterwards.
    Region copy = *r;
    HBRUSH b = static_cast<HBRUSH>(MetaKeep(dc, brush));
    Record(dc, [copy, b](HDC t) {
      HRGN tmp = NewRegionHandle(Region(copy));
      BOOL ok = FillRgn(t, tmp, b);
      DeleteObject(tmp);
      return ok;
    });
    return TRUE;
  }
  // Passing false for the gaps paints them in the background colour, whatever the background mode.
  // PaintRgn goes through FillPaint instead and follows the context's mode and raster operation.
  FillRegion(dc, ToDeviceRegion(dc, *r), BrushPaint(dc, brush, R2_COPYPEN, false));
  return TRUE;
}

BOOL PaintRgn(HDC h, HRGN rgn) {
  DC* dc = DCOf(h);
  if (!dc || !RegionOf(rgn)) return FALSE;
  Region* r = RegionOf(rgn);
  if (dc->meta) {
    Region copy = *r;
    Record(dc, [copy](HDC t) {
      HRGN tmp = NewRegionHandle(Region(copy));
      BOOL ok = PaintRgn(t, tmp);
      DeleteObject(tmp);
      return ok;
    });
    return TRUE;
  }
  FillRegion(dc, ToDeviceRegion(dc, *r), FillPaint(dc));
  return TRUE;
}

BOOL InvertRgn(HDC h, HRGN rgn) {
  DC* dc = DCOf(h);
  Region* r = RegionOf(rgn);
  if (!dc || !r) return FALSE;
  if (dc->meta) {
    Region copy = *r;
    Record(dc, [copy](HDC t) {
      HRGN tmp = NewRegionHandle(Region(copy));
      BOOL ok = InvertRgn(t, tmp);
      DeleteObject(tmp);
      return ok;
    });
    return TRUE;
  }
  // R2_NOT looks only at the destination, so the paint needs no colour.
  Paint p;
  p.none = !dc->target;
  p.rop2 = R2_NOT;
  FillRegion(dc, ToDeviceRegion(dc, *r), p);
  return TRUE;
}

BOOL FrameRgn(HDC h, HRGN rgn, HBRUSH brush, int width, int height) {
  DC* dc = DCOf(h);
  Region* r = RegionOf(rgn);
  if (!dc || !r || !As<Brush>(brush, OBJ_BRUSH) || width < 0 || height < 0) return FALSE;
  if (dc->meta) {
    Region copy = *r;
    HBRUSH b = static_cast<HBRUSH>(MetaKeep(dc, brush));
    Record(dc, [copy, b, width, height](HDC t) {
      HRGN tmp = NewRegionHandle(Region(copy));
      BOOL ok = FrameRgn(t, tmp, b, width, height);
      DeleteObject(tmp);
      return ok;
    });
    return TRUE;
  }
  Region dev = ToDeviceRegion(dc, *r);
  // The frame size is scaled to device pixels but never falls below one, so a thin frame stays
  // visible when scaled down.
  int w = std::max(1, static_cast<int>(std::lround(width * std::fabs(ScaleX(dc)))));
  int hh = std::max(1, static_cast<int>(std::lround(height * std::fabs(ScaleY(dc)))));
  // The frame is what erosion by the frame size removes.
  Region inner = dev;
  const int shifts[4][2] = {{w, 0}, {-w, 0}, {0, hh}, {0, -hh}};
  // A pixel stays in inner only if the pixels w to either side and hh above and below are in the
  // region too. For a 10 by 10 square with both sizes 2, inner is 2..8 each way and the frame is
  // two pixels wide.
  for (const auto& s : shifts) {
    Region moved = dev;
    moved.Offset(s[0], s[1]);
    inner = Region::Combine(inner, moved, RGN_AND);
  }
  FillRegion(dc, Region::Combine(dev, inner, RGN_DIFF), BrushPaint(dc, brush, R2_COPYPEN, false));
  return TRUE;
}

int FillRect(HDC h, const RECT* rect, HBRUSH brush) {
  DC* dc = DCOf(h);
  if (!dc || !rect) return 0;
  HBRUSH made;
  HBRUSH use = BrushOrSysColor(brush, &made);
  if (!As<Brush>(use, OBJ_BRUSH)) return 0;
  if (dc->meta) {
    RECT r = *rect;
    // MetaKeep must see the brush before a temporary one is deleted, as the recorded call uses the
    // handle it returns.
    HBRUSH keep = static_cast<HBRUSH>(MetaKeep(dc, use));
    if (made) DeleteObject(made);
    Record(dc, [r, keep](HDC t) { return FillRect(t, &r, keep) != 0; });
    return 1;
  }
  RECT d = ToDeviceRect(dc, rect->left, rect->top, rect->right, rect->bottom);
  FillDeviceRect(dc, d, BrushPaint(dc, use, R2_COPYPEN, false));
  if (made) DeleteObject(made);
  return 1;
}

int FrameRect(HDC h, const RECT* rect, HBRUSH brush) {
  DC* dc = DCOf(h);
  if (!dc || !rect) return 0;
  HBRUSH made;
  HBRUSH use = BrushOrSysColor(brush, &made);
  if (!As<Brush>(use, OBJ_BRUSH)) return 0;
  if (dc->meta) {
    RECT r = *rect;
    HBRUSH keep = static_cast<HBRUSH>(MetaKeep(dc, use));
    if (made) DeleteObject(made);
    Record(dc, [r, keep](HDC t) { return FrameRect(t, &r, keep) != 0; });
    return 1;
  }
  RECT d = ToDeviceRect(dc, rect->left, rect->top, rect->right, rect->bottom);
  if (d.right > d.left && d.bottom > d.top) {
    Region outer = Region::FromRect(d);
    Region inner = Region::FromRect(d.left + 1, d.top + 1, d.right - 1, d.bottom - 1);
    // FromRect swaps reversed sides, so a one-pixel-wide rectangle 5..6 would give an inner part
    // of 6..5, turned back into 5..6, and the frame would vanish. At two pixels or less everything
    // is frame.
    if (d.right - d.left <= 2 || d.bottom - d.top <= 2) inner = Region();
    FillRegion(dc, Region::Combine(outer, inner, RGN_DIFF), BrushPaint(dc, use, R2_COPYPEN, false));
  }
  if (made) DeleteObject(made);
  return 1;
}

BOOL InvertRect(HDC h, const RECT* rect) {
  DC* dc = DCOf(h);
  if (!dc || !rect) return FALSE;
  if (dc->meta) {
    RECT r = *rect;
    Record(dc, [r](HDC t) { return InvertRect(t, &r); });
    return TRUE;
  }
  Paint p;
  p.none = !dc->target;
  p.rop2 = R2_NOT;
  FillDeviceRect(dc, ToDeviceRect(dc, rect->left, rect->top, rect->right, rect->bottom), p);
  return TRUE;
}

// ---------------------------------------------------------------------------
// Clipping

int SelectClipRgn(HDC h, HRGN rgn) { return ExtSelectClipRgn(h, rgn, RGN_COPY); }

int ExtSelectClipRgn(HDC h, HRGN rgn, int mode) {
  DC* dc = DCOf(h);
  if (!dc) return ERROR;
  Region* r = rgn ? RegionOf(rgn) : nullptr;
  if (rgn && !r) return ERROR;
  // A null region means removing the clip, which makes sense only as a copy.
  if (!r && mode != RGN_COPY) return ERROR;
  if (mode < RGN_AND || mode > RGN_COPY) return ERROR;
  if (dc->meta) {
    // Recording does not end the call: the clip of the metafile context itself is updated below as
    // well.
    Region copy = r ? *r : Region();
    bool none = !r;
    Record(dc, [copy, none, mode](HDC t) -> BOOL {
      if (none) return ExtSelectClipRgn(t, nullptr, RGN_COPY) != ERROR;
      DC* target = DCOf(t);
      if (!target) return FALSE;
      // The region is fitted to the playing context at playback, because its coordinates are
      // device units and get no logical mapping.
      HRGN tmp = NewRegionHandle(PostMapped(target, copy));
      int result = ExtSelectClipRgn(t, tmp, mode);
      DeleteObject(tmp);
      return result != ERROR;
    });
  }
  if (!r) {
    dc->st.hasClip = false;
    dc->st.clip = Region();
    dc->ClipChanged();
    return dc->target ? dc->Clip().Complexity() : SIMPLEREGION;
  }
  if (mode == RGN_COPY) return SetClip(dc, Region(*r));
  // Without a clip the whole drawing area is the starting point, so that excluding or intersecting
  // has something to work on.
  Region current = dc->st.hasClip ? dc->st.clip : WholeArea(dc);
  return SetClip(dc, Region::Combine(current, *r, mode));
}

int IntersectClipRect(HDC h, int left, int top, int right, int bottom) {
  DC* dc = DCOf(h);
  if (!dc) return ERROR;
  // The closure keeps the logical numbers, so playback maps them through the context it plays
  // into. The call then goes on to update this context's own clip.
  Record(dc, [=](HDC t) { return IntersectClipRect(t, left, top, right, bottom) != ERROR; });
  Region rect = Region::FromRect(ToDeviceRect(dc, left, top, right, bottom));
  // Intersecting with the whole area keeps the stored clip within the target even when the
  // rectangle reaches past it.
  if (!dc->st.hasClip) return SetClip(dc, Region::Combine(WholeArea(dc), rect, RGN_AND));
  return SetClip(dc, Region::Combine(dc->st.clip, rect, RGN_AND));
}

int ExcludeClipRect(HDC h, int left, int top, int right, int bottom) {
  DC* dc = DCOf(h);
  if (!dc) return ERROR;
  Record(dc, [=](HDC t) { return ExcludeClipRect(t, left, top, right, bottom) != ERROR; });
  Region rect = Region::FromRect(ToDeviceRect(dc, left, top, right, bottom));
  Region current = dc->st.hasClip ? dc->st.clip : WholeArea(dc);
  return SetClip(dc, Region::Combine(current, rect, RGN_DIFF));
}

int OffsetClipRgn(HDC h, int dx, int dy) {
  DC* dc = DCOf(h);
  if (!dc) return ERROR;
  Record(dc, [=](HDC t) { return OffsetClipRgn(t, dx, dy) != ERROR; });
  // With no clip set there is nothing to move, and the call only reports the complexity.
  if (dc->st.hasClip) {
    // The distance is scaled without adding an origin, because it is a shift and not a position: 3
    // units at scale 2 move the clip 6 pixels.
    dc->st.clip.Offset(static_cast<int>(std::lround(dx * ScaleX(dc))),
                       static_cast<int>(std::lround(dy * ScaleY(dc))));
    dc->ClipChanged();
  }
  return dc->target ? dc->Clip().Complexity() : SIMPLEREGION;
}

int GetClipBox(HDC h, LPRECT box) {
  DC* dc = DCOf(h);
  if (!dc || !box) return ERROR;
  Region area = dc->target ? dc->Clip() : (dc->st.hasClip ? dc->st.clip : WholeArea(dc));
  RECT d = area.Box();
  // The box is found in device pixels and its corners are mapped back, since callers expect
  // logical units.
  POINT a = ToLogical(dc, d.left, d.top), b = ToLogical(dc, d.right, d.bottom);
  *box = RECT{a.x, a.y, b.x, b.y};
  return area.Complexity();
}

int GetClipRgn(HDC h, HRGN rgn) {
  DC* dc = DCOf(h);
  Region* r = RegionOf(rgn);
  if (!dc || !r) return -1;
  // Returns 0 when no clip is set, leaving the caller's region as it was; 1 means a copy was
  // stored and -1 a bad handle.
  if (!dc->st.hasClip) return 0;
  *r = dc->st.clip;
  return 1;
}

BOOL PtVisible(HDC h, int x, int y) {
  DC* dc = DCOf(h);
  if (!dc) return FALSE;
  POINT p = ToDevice(dc, x, y);
  return dc->Clip().Contains(p.x, p.y);
}

BOOL RectVisible(HDC h, const RECT* rect) {
  DC* dc = DCOf(h);
  if (!dc || !rect) return FALSE;
  // A metafile context reports every rectangle as visible without consulting its clip.
  if (dc->kind == DCKind::Metafile) return TRUE;
  return dc->Clip().Overlaps(ToDeviceRect(dc, rect->left, rect->top, rect->right, rect->bottom));
}
