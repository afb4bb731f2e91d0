/*
 * Draws the current port's shapes through GDI and feeds them to a region recording. Framing or
 * painting a rectangle, oval or polygon records it first and then draws only if the pen is
 * visible; erasing and filling do not record. Drawing borrows the device context's pen or brush
 * and afterwards puts back the saved one or the port's own, so the next call finds the port's
 * objects selected. Failed drawing calls are only counted with TbQDFail. Polygons are growing
 * handles: OpenPoly attaches one to the port, and ClosePoly or KillPoly detaches it.
 */
#include "mac/shapes.h"

#include <cstddef>

#include "mac/memory.h"
#include "mac/pens.h"
#include "platform/gdi/wingdi.h"
#include "platform/resource/libloader.h"
#include "platform/user/uidraw.h"
#include "platform/user/winuser.h"

// Fills through Rectangle, Ellipse and RoundRect with the null pen stop one
// unit short of the right and bottom edges; those fills are given the shape
// one unit larger, so that a painted or erased shape covers the same pixels
// as its frame.

namespace {

// pnVis is a level, not a flag: zero or less hides the pen. True also proves that there is a
// current port, which FrameRgn relies on when it reads the pen size.
bool Visible() {
  GrafPort* p = TbCurrentPort();
  return p && p->pnVis > 0;
}

bool Recording() {
  GrafPort* p = TbCurrentPort();
  return p && p->rgnSave;
}

// A pattern is itself a stock brush index from WHITE_BRUSH to BLACK_BRUSH. Any other value gives
// null, which the callers count as a failure.
HBRUSH StockBrush(Pattern pattern) {
  if (pattern < WHITE_BRUSH || pattern > BLACK_BRUSH) return nullptr;
  return (HBRUSH)GetStockObject(pattern);
}

// The brush that belongs in the device context between calls: the port's own, or black when it has
// none.
HBRUSH OwnOrStockBrush() {
  GrafPort* p = TbCurrentPort();
  return p && p->ownBrush ? p->ownBrush : (HBRUSH)GetStockObject(BLACK_BRUSH);
}

void Check(BOOL ok) {
  if (!ok) TbQDFail();
}

enum class Shape { Rect, Oval, RoundRect };

struct ShapeArgs {
  Shape shape;
  RECT r;
  int16_t ow, oh;
};

// With left 10 and right 20 a frame covers columns 10 to 19. The null pen would stop a fill at 18,
// so fills pass grow 1 and frames pass 0.
BOOL DrawShape(const ShapeArgs& s, int grow) {
  HDC dc = TbCurrentDC();
  int right = s.r.right + grow, bottom = s.r.bottom + grow;
  switch (s.shape) {
    case Shape::Rect: return Rectangle(dc, s.r.left, s.r.top, right, bottom);
    case Shape::Oval: return Ellipse(dc, s.r.left, s.r.top, right, bottom);
    case Shape::RoundRect: return RoundRect(dc, s.r.left, s.r.top, right, bottom, s.ow, s.oh);
  }
  return FALSE;
}

void RecordShape(const ShapeArgs& s) {
  if (!Recording()) return;
  const RECT& r = s.r;
  // An oval less than 3 units wide or high, such as 2 by 10, is recorded as its rectangle.
  // TbRgnRecordShape deletes the GDI region, so it is not freed here.
  if (s.shape == Shape::Oval && r.right - r.left >= 3 && r.bottom - r.top >= 3)
    TbRgnRecordShape(CreateEllipticRgn(r.left, r.top, r.right, r.bottom));
  else
    TbRgnRecordShape(CreateRectRgn(r.left, r.top, r.right, r.bottom));
}

void FrameShape(const ShapeArgs& s) {
  // Recording comes before the visibility check because OpenRgn hides the pen; the other way round
  // nothing would be recorded. Rounded rectangles are left out.
  if (s.shape != Shape::RoundRect) RecordShape(s);
  if (!Visible()) return;
  TbRealizePen();
  HBRUSH saved;
  TbSelectHollowBrush(&saved);
  Check(DrawShape(s, 0));
  TbRestoreBrush(saved);
}

void PaintShape(const ShapeArgs& s) {
  if (s.shape != Shape::RoundRect) RecordShape(s);
  if (!Visible()) return;
  TbRealizeBrush();
  HPEN saved;
  TbSelectNullPen(&saved);
  Check(DrawShape(s, 1));
  TbRestorePen(saved);
}

// Erase and Fill of ovals and rounded rectangles: the null pen and a stock
// brush, then the port's own brush and the saved pen again.
void FillShapeWith(const ShapeArgs& s, Pattern pattern) {
  if (!Visible()) return;
  HDC dc = TbCurrentDC();
  // Looked up before anything is selected, so a bad pattern returns with the device context
  // unchanged.
  HBRUSH stock = StockBrush(pattern);
  if (!stock) {
    TbQDFail();
    return;
  }
  HPEN saved;
  TbSelectNullPen(&saved);
  if (!SelectObject(dc, stock)) TbQDFail();
  Check(DrawShape(s, 1));
  if (!SelectObject(dc, OwnOrStockBrush())) TbQDFail();
  TbRestorePen(saved);
}

void FillRectWith(const RECT* rect, Pattern pattern) {
  if (!rect || !Visible()) return;
  HBRUSH stock = StockBrush(pattern);
  // FillRect takes its brush as an argument, so there is nothing to select or restore. It leaves
  // out the right and bottom edges just as a frame does, so the rectangle is not enlarged.
  if (!stock || !::FillRect(TbCurrentDC(), rect, stock)) TbQDFail();
}

// Dereferences r, so callers check for null first.
ShapeArgs Args(Shape shape, const RECT* r, int16_t ow = 0, int16_t oh = 0) { return ShapeArgs{shape, *r, ow, oh}; }

HRGN NativeRgn(Region rgn) { return rgn && *rgn ? (*rgn)->rgn : nullptr; }

// The polygon's point count, checked against the handle's real size.
int32_t CheckedPointCount(PolyHandle poly) {
  if (!poly || !*poly) return 0;
  int32_t size = (*poly)->size;
  // A size below one point or beyond the real block gives 0, and the callers then do nothing. A
  // size of 44 gives (44 - 28) / 8 + 1 = 3 points.
  if (size < kPolygonOnePointSize || size > TbHandleSize((Handle)poly)) return 0;
  return (size - kPolygonOnePointSize) / kPolygonPointSize + 1;
}

enum class PolyDraw { Frame, Paint, Fill };

void DrawPoly(PolyHandle poly, PolyDraw how, Pattern pattern) {
  int32_t count = CheckedPointCount(poly);
  if (count == 0) return;
  POINT* pts = TbPolyPoints(poly);
  // Done before the visibility check, as for the other shapes, since recording runs with the pen
  // hidden.
  if (how != PolyDraw::Fill && Recording()) TbRgnRecordShape(CreatePolygonRgn(pts, count, ALTERNATE));
  if (!Visible()) return;
  HDC dc = TbCurrentDC();
  if (how == PolyDraw::Frame) {
    TbRealizePen();
    HBRUSH saved;
    TbSelectHollowBrush(&saved);
    Check(Polygon(dc, pts, count));
    TbRestoreBrush(saved);
    return;
  }
  HPEN saved;
  TbSelectNullPen(&saved);
  if (how == PolyDraw::Paint) {
    TbRealizeBrush();
  } else {
    HBRUSH stock = StockBrush(pattern);
    if (!stock || !SelectObject(dc, stock)) TbQDFail();
  }
  int oldMode = SetPolyFillMode(dc, ALTERNATE);
  Check(Polygon(dc, pts, count));
  // SetPolyFillMode returns 0 on failure, and then there is no earlier mode to put back.
  if (oldMode) SetPolyFillMode(dc, oldMode);
  // Only Fill replaced the brush; Paint used the port's own, which may stay selected.
  if (how == PolyDraw::Fill && !SelectObject(dc, OwnOrStockBrush())) TbQDFail();
  TbRestorePen(saved);
}

}  // namespace

void FrameRect(const RECT* rect) {
  if (rect) FrameShape(Args(Shape::Rect, rect));
}

void PaintRect(const RECT* rect) {
  if (rect) PaintShape(Args(Shape::Rect, rect));
}

void EraseRect(const RECT* rect) {
  if (GrafPort* p = TbCurrentPort()) FillRectWith(rect, p->bkPat);
}

void FillRect(const RECT* rect, const Pattern* pattern) {
  if (pattern) FillRectWith(rect, *pattern);
}

void InvertRect(const RECT* rect) {
  if (!rect || !Visible()) return;
  Check(::InvertRect(TbCurrentDC(), rect));
}

void FrameOval(const RECT* rect) {
  if (rect) FrameShape(Args(Shape::Oval, rect));
}

void PaintOval(const RECT* rect) {
  if (rect) PaintShape(Args(Shape::Oval, rect));
}

void EraseOval(const RECT* rect) {
  GrafPort* p = TbCurrentPort();
  if (rect && p) FillShapeWith(Args(Shape::Oval, rect), p->bkPat);
}

void FillOval(const RECT* rect, const Pattern* pattern) {
  if (rect && pattern) FillShapeWith(Args(Shape::Oval, rect), *pattern);
}

void FrameRoundRect(const RECT* rect, int16_t ovalWidth, int16_t ovalHeight) {
  if (rect) FrameShape(Args(Shape::RoundRect, rect, ovalWidth, ovalHeight));
}

void PaintRoundRect(const RECT* rect, int16_t ovalWidth, int16_t ovalHeight) {
  if (rect) PaintShape(Args(Shape::RoundRect, rect, ovalWidth, ovalHeight));
}

void EraseRoundRect(const RECT* rect, int16_t ovalWidth, int16_t ovalHeight) {
  GrafPort* p = TbCurrentPort();
  if (rect && p) FillShapeWith(Args(Shape::RoundRect, rect, ovalWidth, ovalHeight), p->bkPat);
}

void FillRoundRect(const RECT* rect, int16_t ovalWidth, int16_t ovalHeight, const Pattern* pattern) {
  if (rect && pattern) FillShapeWith(Args(Shape::RoundRect, rect, ovalWidth, ovalHeight), *pattern);
}

void FrameRgn(Region rgn) {
  HRGN r = NativeRgn(rgn);
  if (!r || !Visible()) return;
  GrafPort* p = TbCurrentPort();
  TbRealizeBrush();
  Check(::FrameRgn(TbCurrentDC(), r, OwnOrStockBrush(), p->pnWidth, p->pnHeight));
}

void PaintRgn(Region rgn) {
  HRGN r = NativeRgn(rgn);
  if (!r || !Visible()) return;
  TbRealizeBrush();
  Check(::PaintRgn(TbCurrentDC(), r));
}

void EraseRgn(Region rgn) {
  GrafPort* p = TbCurrentPort();
  if (p) FillRgn(rgn, &p->bkPat);
}

void FillRgn(Region rgn, const Pattern* pattern) {
  HRGN r = NativeRgn(rgn);
  if (!r || !pattern || !Visible()) return;
  HBRUSH stock = StockBrush(*pattern);
  if (!stock || !::FillRgn(TbCurrentDC(), r, stock)) TbQDFail();
}

void InvertRgn(Region rgn) {
  HRGN r = NativeRgn(rgn);
  if (!r || !TbCurrentPort()) return;
  Check(::InvertRgn(TbCurrentDC(), r));
}

// Frame and Paint ignore the pattern argument, so 0 is just a filler.
void FramePoly(PolyHandle poly) { DrawPoly(poly, PolyDraw::Frame, 0); }
void PaintPoly(PolyHandle poly) { DrawPoly(poly, PolyDraw::Paint, 0); }

void ErasePoly(PolyHandle poly) {
  if (GrafPort* p = TbCurrentPort()) DrawPoly(poly, PolyDraw::Fill, p->bkPat);
}

void FillPoly(PolyHandle poly, const Pattern* pattern) {
  if (pattern) DrawPoly(poly, PolyDraw::Fill, *pattern);
}

PolyHandle OpenPoly() {
  GrafPort* p = TbCurrentPort();
  if (!p) return nullptr;
  Handle h = nullptr;
  // The cleared block already counts as one point at (0, 0), which TbPolySetFirstPoint overwrites.
  // On failure the pen is not hidden, so no ClosePoly is needed.
  if (NewHandleClear(kPolygonOnePointSize, &h) != noErr || !h) {
    TbQDFail();
    return nullptr;
  }
  PolyHandle poly = (PolyHandle)h;
  (*poly)->size = kPolygonOnePointSize;
  p->polySave = poly;
  HidePen();
  return poly;
}

void ClosePoly() {
  GrafPort* p = TbCurrentPort();
  // Without a recording the pen is not shown either, which keeps each ShowPen here paired with the
  // HidePen in OpenPoly. The polygon itself stays with the caller until KillPoly.
  if (!p || !p->polySave) return;
  p->polySave = nullptr;
  ShowPen();
}

void KillPoly(PolyHandle poly) {
  if (!poly) return;
  GrafPort* p = TbCurrentPort();
  // Ends a recording still running on the current port, so that the port does not keep a freed
  // handle and a hidden pen.
  if (p && p->polySave == poly) ClosePoly();
  DisposeHandle((Handle)poly);
}

void OffsetPoly(PolyHandle poly, int16_t dh, int16_t dv) {
  int32_t count = CheckedPointCount(poly);
  if (count == 0) return;
  POINT* pts = TbPolyPoints(poly);
  for (int32_t i = 0; i < count; ++i) {
    pts[i].x += dh;
    pts[i].y += dv;
  }
  OffsetRect(&(*poly)->bounds, dh, dv);
}

int32_t TbPolyPointCount(PolyHandle poly) { return CheckedPointCount(poly); }

// The pointer leads into the handle's block, so fetch it again after the handle has been resized.
POINT* TbPolyPoints(PolyHandle poly) {
  if (!poly || !*poly) return nullptr;
  return reinterpret_cast<POINT*>(reinterpret_cast<char*>(*poly) + offsetof(PolygonRec, points));
}

void TbPolyAddPoint(PolyHandle poly, int16_t h, int16_t v) {
  int32_t count = CheckedPointCount(poly);
  // The size is a signed 16-bit field. The largest that fits is 28 + 4092 x 8 = 32764, so a
  // polygon stops at 4093 points and further ones are dropped.
  if (count == 0 || (*poly)->size > 0x7FFF - kPolygonPointSize) return;
  int32_t size = (*poly)->size + kPolygonPointSize;
  // The block grows before the size field is raised, so the field never exceeds the real block, as
  // CheckedPointCount demands. The old count is the index of the new point.
  if (SetHandleSize((Handle)poly, size) != noErr) return;
  (*poly)->size = (int16_t)size;
  TbPolyPoints(poly)[count] = POINT{h, v};
}

void TbPolySetFirstPoint(PolyHandle poly, int16_t h, int16_t v) {
  if (CheckedPointCount(poly) == 0) return;
  TbPolyPoints(poly)[0] = POINT{h, v};
}

void ScrollRect(const RECT* rect, int16_t dh, int16_t dv, Region updateRgn) {
  if (!rect || !TbCurrentPort()) return;
  RECT updated = {0, 0, 0, 0};
  if (!ScrollDC(TbCurrentDC(), dh, dv, rect, rect, NativeRgn(updateRgn), &updated)) TbQDFail();
  // ScrollDC changes the GDI region directly, so the bounds kept beside it must be read again.
  if (updateRgn) TbRgnRefreshBounds(updateRgn);
}

HICON TbLoadIcon(int16_t number) {
  HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(number));
  if (!icon) TbQDFail();
  return icon;
}

void PlotIcon(const RECT* rect, HICON icon) {
  // At the rectangle's top-left corner in the icon's own size.
  HDC dc = TbCurrentPort() ? TbCurrentDC() : nullptr;
  // Zero width and height without DI_DEFAULTSIZE draw the icon in its actual size. A null
  // rectangle, icon or port counts as one failure.
  if (!rect || !icon || !dc || !DrawIconEx(dc, rect->left, rect->top, icon, 0, 0, 0, nullptr, DI_NORMAL)) TbQDFail();
}

void TbDisposeIcon(HICON icon) {
  if (icon && !DestroyIcon(icon)) TbQDFail();
}
