// Painting: update regions, the paint cycle (BeginPaint / EndPaint) and the
// device contexts of windows.  A window's contexts draw into the backing
// surface of its top-level window, clipped to its visible region: its own
// rectangle (client or whole window) inside every parent's client area,
// less the siblings above it where WS_CLIPSIBLINGS asks and less its
// children where WS_CLIPCHILDREN asks.
#include <algorithm>

#include "platform/base/winbase.h"
#include "platform/gdi/surface.h"
#include "platform/gdi/wingdi.h"
#include "platform/user/presenter.h"
#include "platform/user/wndfamily.h"
#include "platform/user/wndobj.h"

namespace {

struct DcRecord {
  HDC dc;
  HWND hwnd;
  DWORD flags;
  bool own;    // the window's own context (CS_OWNDC), kept until it goes
  bool paint;  // made by BeginPaint
  HRGN clip;   // the region of DCX_INTERSECTRGN / DCX_EXCLUDERGN, deleted on release
};

std::vector<DcRecord> g_dcs;

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

HRGN EmptyRgn() { return CreateRectRgn(0, 0, 0, 0); }

// A rectangle of screen coordinates in the surface of `owner`.
RECT ToSurface(RECT r, const Wnd* owner) {
  OffsetRect(&r, -owner->rect.left, -owner->rect.top);
  return r;
}

void Subtract(HRGN region, const RECT& r) {
  HRGN cut = CreateRectRgnIndirect(&r);
  CombineRgn(region, region, cut, RGN_DIFF);
  DeleteObject(cut);
}

void Intersect(HRGN region, const RECT& r) {
  HRGN keep = CreateRectRgnIndirect(&r);
  CombineRgn(region, region, keep, RGN_AND);
  DeleteObject(keep);
}

DWORD StyleFlags(const Wnd* w) {
  DWORD flags = 0;
  if (w->style & WS_CLIPCHILDREN) flags |= DCX_CLIPCHILDREN;
  if (w->style & WS_CLIPSIBLINGS) flags |= DCX_CLIPSIBLINGS;
  if ((w->cls->style & CS_PARENTDC) && WndIsChild(w)) flags |= DCX_PARENTCLIP;
  return flags;
}

// The visible region of the window in its surface's coordinates.
HRGN VisibleRegion(Wnd* w, DWORD flags) {
  Wnd* owner = WndSurfaceOwner(w);
  if (!WndVisible(w)) return EmptyRgn();
  if ((flags & DCX_PARENTCLIP) && WndIsChild(w))
    return VisibleRegion(w->parent, StyleFlags(w->parent) & ~DWORD(DCX_CLIPCHILDREN | DCX_PARENTCLIP));
  RECT r = ToSurface((flags & DCX_WINDOW) ? WndScreenRect(w) : WndClientScreenRect(w), owner);
  HRGN region = CreateRectRgnIndirect(&r);
  if (owner->surface) {
    RECT bounds{0, 0, owner->surface->view.width, owner->surface->view.height};
    Intersect(region, bounds);
  }
  for (Wnd* c = w; WndIsChild(c); c = c->parent) {
    Wnd* p = c->parent;
    Intersect(region, ToSurface(WndClientScreenRect(p), owner));
    bool clipSiblings = c == w ? (flags & DCX_CLIPSIBLINGS) != 0 : (c->style & WS_CLIPSIBLINGS) != 0;
    if (!clipSiblings) continue;
    for (Wnd* s : p->children) {
      if (s == c) break;
      if (s->style & WS_VISIBLE) Subtract(region, ToSurface(WndScreenRect(s), owner));
    }
  }
  if (flags & DCX_CLIPCHILDREN)
    for (Wnd* k : w->children)
      if (k->style & WS_VISIBLE) Subtract(region, ToSurface(WndScreenRect(k), owner));
  return region;
}

POINT DcOrigin(Wnd* w, DWORD flags) {
  Wnd* owner = WndSurfaceOwner(w);
  POINT o = (flags & DCX_WINDOW) ? WndScreenOrigin(w) : WndClientScreenOrigin(w);
  return {o.x - owner->rect.left, o.y - owner->rect.top};
}

// The visible region combined with the caller's region (screen coordinates)
// and, for a paint context, with the update region being painted.
HRGN ContextRegion(Wnd* w, DWORD flags, HRGN clip, HRGN paintRegion) {
  HRGN region = VisibleRegion(w, flags);
  // A locked window draws nothing, except through DCX_LOCKWINDOWUPDATE.
  if (!(flags & DCX_LOCKWINDOWUPDATE) && PaintUpdateLocked(w)) SetRectRgn(region, 0, 0, 0, 0);
  Wnd* owner = WndSurfaceOwner(w);
  if (clip && (flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN))) {
    HRGN moved = EmptyRgn();
    CombineRgn(moved, clip, nullptr, RGN_COPY);
    OffsetRgn(moved, -owner->rect.left, -owner->rect.top);
    CombineRgn(region, region, moved, (flags & DCX_INTERSECTRGN) ? RGN_AND : RGN_DIFF);
    DeleteObject(moved);
  }
  if (paintRegion) CombineRgn(region, region, paintRegion, RGN_AND);
  return region;
}

DcRecord* FindDc(HDC dc) {
  for (DcRecord& r : g_dcs)
    if (r.dc == dc) return &r;
  return nullptr;
}

void NoteChanged(Wnd* w, DWORD flags, HRGN paintRegion);

// GdiFlush: every held context other than a paint's (EndPaint reports
// those) is reported as changed in all it can reach.
void FlushHeldContexts() {
  for (size_t i = 0; i < g_dcs.size(); ++i) {
    const DcRecord r = g_dcs[i];
    if (r.paint) continue;
    if (Wnd* w = WndGet(r.hwnd)) NoteChanged(w, r.flags, nullptr);
  }
}

HDC MakeContext(Wnd* w, DWORD flags, HRGN clip, HRGN paintRegion, bool own, bool paint) {
  static const bool flushHooked = (GdiSetFlushHook(FlushHeldContexts), true);
  (void)flushHooked;
  Wnd* owner = WndSurfaceOwner(w);
  if (!owner->surface) WndSizeSurface(owner);
  HRGN region = ContextRegion(w, flags, clip, paintRegion);
  POINT o = DcOrigin(w, flags);
  HDC dc = GdiCreateSurfaceDC(&owner->surface->full, o.x, o.y, region);
  DeleteObject(region);
  if (!dc) {
    if (clip) DeleteObject(clip);
    return nullptr;
  }
  g_dcs.push_back({dc, w->handle, flags, own, paint, clip});
  return dc;
}

void RefreshContext(const DcRecord& r, HRGN paintRegion) {
  Wnd* w = WndGet(r.hwnd);
  if (!w) return;
  HRGN region = ContextRegion(w, r.flags, r.clip, paintRegion);
  POINT o = DcOrigin(w, r.flags);
  GdiSetSurfaceDCVisible(r.dc, o.x, o.y, region);
  DeleteObject(region);
}

void NoteChanged(Wnd* w, DWORD flags, HRGN paintRegion) {
  Wnd* owner = WndSurfaceOwner(w);
  if (!WndIsTopLevel(owner)) return;
  HRGN region = VisibleRegion(w, flags);
  if (paintRegion) CombineRgn(region, region, paintRegion, RGN_AND);
  RECT box;
  if (GetRgnBox(region, &box) != NULLREGION) UserGetPresenter()->SurfaceChanged(owner->handle, box);
  DeleteObject(region);
}

// The update region of the window in its surface's coordinates.
HRGN UpdateInSurface(Wnd* w, HRGN update) {
  HRGN region = EmptyRgn();
  if (update) {
    CombineRgn(region, update, nullptr, RGN_COPY);
    POINT o = DcOrigin(w, 0);
    OffsetRgn(region, o.x, o.y);
  }
  return region;
}

void ClearUpdate(Wnd* w) {
  if (w->update) DeleteObject(w->update);
  w->update = nullptr;
  w->erase = false;
}

bool RegionEmpty(HRGN region) {
  RECT box;
  return GetRgnBox(region, &box) == NULLREGION;
}

bool IncludeChildren(const Wnd* w, UINT flags) {
  if (flags & RDW_NOCHILDREN) return false;
  return (flags & RDW_ALLCHILDREN) || !(w->style & WS_CLIPCHILDREN);
}

void Redraw(Wnd* w, HRGN region, UINT flags);

// Applies the invalidation or validation of `region` (the client
// coordinates of `w`) to every visible child it touches: the part of the
// child's frame inside it marks the frame.
void RedrawChildren(Wnd* w, HRGN region, UINT flags) {
  for (Wnd* c : w->children) {
    if (!(c->style & WS_VISIBLE)) continue;
    HRGN part = CreateRectRgnIndirect(&c->rect);
    CombineRgn(part, part, region, RGN_AND);
    if (!RegionEmpty(part)) {
      HRGN frame = EmptyRgn();
      HRGN inner = CreateRectRgnIndirect(&c->client);
      CombineRgn(frame, part, inner, RGN_DIFF);
      if ((flags & RDW_INVALIDATE) && !RegionEmpty(frame)) c->ncPaint = true;
      DeleteObject(frame);
      DeleteObject(inner);
      OffsetRgn(part, -c->client.left, -c->client.top);
      Redraw(c, part, flags & ~UINT(RDW_FRAME | RDW_NOFRAME | RDW_INTERNALPAINT));
    }
    DeleteObject(part);
  }
}

// Applies the invalidation or validation of `region` (client coordinates,
// owned by the caller) to the window and, as the flags say, its children.
void Redraw(Wnd* w, HRGN region, UINT flags) {
  RECT client{0, 0, Width(w->client), Height(w->client)};
  Intersect(region, client);
  if (flags & RDW_INVALIDATE) {
    if (!RegionEmpty(region)) {
      if (!w->update) w->update = EmptyRgn();
      CombineRgn(w->update, w->update, region, RGN_OR);
      if (flags & RDW_ERASE) w->erase = true;
    }
    if (flags & RDW_FRAME) w->ncPaint = true;
    if (flags & RDW_INTERNALPAINT) w->internalPaint = true;
  } else if (flags & RDW_VALIDATE) {
    if (w->update) {
      CombineRgn(w->update, w->update, region, RGN_DIFF);
      if (RegionEmpty(w->update)) ClearUpdate(w);
    }
    if (flags & RDW_NOERASE) w->erase = false;
    if (flags & RDW_NOFRAME) w->ncPaint = false;
    if (flags & RDW_NOINTERNALPAINT) w->internalPaint = false;
  }
  if (IncludeChildren(w, flags)) RedrawChildren(w, region, flags);
}

// WM_NCPAINT and WM_ERASEBKGND when due, without WM_PAINT.
void EraseNow(HWND hwnd) {
  Wnd* w = WndGet(hwnd);
  if (!w) return;
  if (w->ncPaint) {
    w->ncPaint = false;
    WndSend(hwnd, WM_NCPAINT, 1, 0);
    if (!(w = WndGet(hwnd))) return;
  }
  if (w->erase && w->update) {
    w->erase = false;
    HRGN paint = UpdateInSurface(w, w->update);
    HDC dc = MakeContext(w, StyleFlags(w), nullptr, paint, false, false);
    DeleteObject(paint);
    if (dc) {
      if (!WndSend(hwnd, WM_ERASEBKGND, WPARAM(dc), 0))
        if ((w = WndGet(hwnd))) w->erase = true;
      ReleaseDC(hwnd, dc);
    }
  }
}

// Sends WM_PAINT to the window and, as the flags say, its children that
// need it; with only `erase`, WM_NCPAINT and WM_ERASEBKGND.
void UpdateNow(HWND hwnd, UINT flags, bool paint) {
  Wnd* w = WndGet(hwnd);
  if (!w || !WndVisible(w)) return;
  if (PaintNeeded(w)) {
    if (paint) {
      w->beganPaint = false;
      WndSend(hwnd, WM_PAINT, 0, 0);
      PaintDidDispatch(hwnd);
    } else {
      EraseNow(hwnd);
    }
  }
  if (!(w = WndGet(hwnd)) || !IncludeChildren(w, flags)) return;
  std::vector<HWND> children;
  for (Wnd* c : w->children) children.push_back(c->handle);
  for (HWND c : children) UpdateNow(c, flags, paint);
}

HWND FindInvalid(Wnd* w, HWND filter, Wnd* filterWnd) {
  if (!(w->style & WS_VISIBLE)) return nullptr;
  if (PaintNeeded(w) && (!filterWnd || w == filterWnd || WndIsAncestor(filterWnd, w))) return w->handle;
  for (Wnd* c : w->children)
    if (HWND h = FindInvalid(c, filter, filterWnd)) return h;
  return nullptr;
}

// Makes the region of an InvalidateRect / ValidateRect call: the rectangle,
// or the whole client area when there is none.
HRGN RegionOfRect(Wnd* w, const RECT* rect) {
  if (rect) return CreateRectRgnIndirect(rect);
  return CreateRectRgn(0, 0, Width(w->client), Height(w->client));
}

}  // namespace

// ---------------------------------------------------------------------------
// Hooks of the window code

void PaintWindowGone(Wnd* w) {
  for (size_t i = 0; i < g_dcs.size();) {
    if (g_dcs[i].hwnd == w->handle) {
      GdiDeleteSurfaceDC(g_dcs[i].dc);
      if (g_dcs[i].clip) DeleteObject(g_dcs[i].clip);
      g_dcs.erase(g_dcs.begin() + long(i));
    } else {
      ++i;
    }
  }
  if (w->ownDC) w->ownDC = nullptr;
  ClearUpdate(w);
  w->ncPaint = w->internalPaint = false;
}

void PaintWindowMoved(Wnd* owner) {
  for (const DcRecord& r : g_dcs) {
    Wnd* w = WndGet(r.hwnd);
    if (w && !r.paint && WndSurfaceOwner(w) == owner) RefreshContext(r, nullptr);
  }
}

void PaintReset() {
  for (const DcRecord& r : g_dcs) {
    GdiDeleteSurfaceDC(r.dc);
    if (r.clip) DeleteObject(r.clip);
  }
  g_dcs.clear();
}

void PaintInvalidateAll(Wnd* w, bool erase, bool frame, bool children) {
  UINT flags = RDW_INVALIDATE | (erase ? RDW_ERASE : 0) | (frame ? RDW_FRAME : 0) | (children ? RDW_ALLCHILDREN : 0);
  HRGN all = CreateRectRgn(0, 0, Width(w->client), Height(w->client));
  Redraw(w, all, flags);
  DeleteObject(all);
  if (frame && children) {
    // Every child's frame too, not only those the client area touches.
    for (Wnd* c : w->children)
      if (c->style & WS_VISIBLE) PaintInvalidateAll(c, erase, true, true);
  }
}

void PaintExposeInParent(Wnd* parent, const RECT& rect) {
  if (!WndVisible(parent)) return;
  HRGN region = CreateRectRgnIndirect(&rect);
  Redraw(parent, region, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  DeleteObject(region);
  // The parent's frame lies outside its client area and is not touched.
}

bool PaintNeeded(const Wnd* w) { return w->update || w->ncPaint || w->internalPaint; }

HWND PaintFindWindow(HWND filter) {
  Wnd* filterWnd = filter ? WndGet(filter) : nullptr;
  if (filter && !filterWnd) return nullptr;
  for (Wnd* top : WndDesktop()->children)
    if (HWND h = FindInvalid(top, filter, filterWnd)) return h;
  return nullptr;
}

void PaintDidDispatch(HWND hwnd) {
  Wnd* w = WndGet(hwnd);
  // A WM_PAINT handler that never called BeginPaint would get WM_PAINT for
  // ever: what it left unpainted counts as painted.
  if (w && !w->beganPaint) {
    ClearUpdate(w);
    w->ncPaint = w->internalPaint = false;
  }
}

// ---------------------------------------------------------------------------
// Update regions

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags) {
  Wnd* w = hwnd ? WndCheck(hwnd) : WndDesktop();
  if (!w) return FALSE;
  if (!hwnd) flags |= RDW_ALLCHILDREN;
  if ((flags & (RDW_INVALIDATE | RDW_VALIDATE)) && WndVisible(w)) {
    HRGN r = EmptyRgn();
    if (region)
      CombineRgn(r, region, nullptr, RGN_COPY);
    else if (rect)
      SetRectRgn(r, rect->left, rect->top, rect->right, rect->bottom);
    else
      SetRectRgn(r, 0, 0, Width(w->client), Height(w->client));
    Redraw(w, r, flags);
    DeleteObject(r);
    if ((flags & RDW_INVALIDATE) && (flags & RDW_FRAME) && !rect && !region && IncludeChildren(w, flags)) {
      for (Wnd* c : w->children)
        if (c->style & WS_VISIBLE) RedrawWindow(c->handle, nullptr, nullptr, flags);
    }
  }
  HWND h = w->handle;
  if (flags & RDW_UPDATENOW)
    UpdateNow(h, flags, true);
  else if (flags & RDW_ERASENOW)
    UpdateNow(h, flags, false);
  return TRUE;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  if (!hwnd) return RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
  Wnd* w = WndCheck(hwnd);
  if (!w) return FALSE;
  HRGN r = RegionOfRect(w, rect);
  BOOL ok = RedrawWindow(hwnd, nullptr, r, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
  DeleteObject(r);
  return ok;
}

BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase) {
  if (!hwnd) return RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
  return RedrawWindow(hwnd, nullptr, region, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  if (!hwnd) return RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ERASENOW);
  Wnd* w = WndCheck(hwnd);
  if (!w) return FALSE;
  HRGN r = RegionOfRect(w, rect);
  BOOL ok = RedrawWindow(hwnd, nullptr, r, RDW_VALIDATE | RDW_NOCHILDREN);
  DeleteObject(r);
  return ok;
}

BOOL ValidateRgn(HWND hwnd, HRGN region) {
  if (!hwnd) return ValidateRect(nullptr, nullptr);
  Wnd* w = WndCheck(hwnd);
  if (!w) return FALSE;
  if (!region) return ValidateRect(hwnd, nullptr);
  return RedrawWindow(hwnd, nullptr, region, RDW_VALIDATE | RDW_NOCHILDREN);
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase) {
  Wnd* w = WndCheck(hwnd);
  if (!w) return FALSE;
  RECT box{0, 0, 0, 0};
  if (w->update) GetRgnBox(w->update, &box);
  if (rect) *rect = box;
  bool invalid = !IsRectEmpty(&box);
  if (erase && invalid && w->erase) EraseNow(hwnd);
  return invalid;
}

int GetUpdateRgn(HWND hwnd, HRGN region, BOOL erase) {
  Wnd* w = WndCheck(hwnd);
  if (!w || !region) return ERROR;
  int kind;
  if (w->update)
    kind = CombineRgn(region, w->update, nullptr, RGN_COPY);
  else
    kind = SetRectRgn(region, 0, 0, 0, 0) ? NULLREGION : ERROR;
  if (erase && w->update && w->erase) EraseNow(hwnd);
  return kind;
}

BOOL UpdateWindow(HWND hwnd) {
  if (!WndCheck(hwnd)) return FALSE;
  UpdateNow(hwnd, RDW_ALLCHILDREN, true);
  return TRUE;
}

// ---------------------------------------------------------------------------
// The paint cycle

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
  Wnd* w = WndCheck(hwnd);
  if (!w || !ps) return nullptr;
  *ps = PAINTSTRUCT{};
  w->beganPaint = true;
  CaretPaintBegin(hwnd);
  if (w->ncPaint) {
    w->ncPaint = false;
    WndSend(hwnd, WM_NCPAINT, 1, 0);
    if (!(w = WndGet(hwnd))) return nullptr;
  }
  HRGN update = w->update;
  bool erase = w->erase;
  w->update = nullptr;
  w->erase = false;
  w->internalPaint = false;
  RECT box{0, 0, 0, 0};
  if (update) {
    GetRgnBox(update, &box);
    RECT client{0, 0, Width(w->client), Height(w->client)};
    IntersectRect(&box, &box, &client);
  }
  HRGN paint = UpdateInSurface(w, update);
  // A context that does not leave out the children (no WS_CLIPCHILDREN, or
  // CS_PARENTDC) lets the erase and the painting cover them.  A child that
  // painted itself first (UpdateWindow on it, as an edit does after a
  // change of text) would stay covered: the part painted over is marked for
  // painting again, and the children are painted after their parent.
  const DWORD paintFlags = StyleFlags(w);
  if (update && !w->children.empty() &&
      (!(paintFlags & DCX_CLIPCHILDREN) || (paintFlags & DCX_PARENTCLIP)))
    RedrawChildren(w, update, RDW_INVALIDATE | RDW_ERASE);
  if (update) DeleteObject(update);
  HDC dc;
  if (w->cls->style & CS_OWNDC) {
    dc = GetDC(hwnd);
    if (DcRecord* r = FindDc(dc)) {
      r->paint = true;
      RefreshContext(*r, paint);
    }
  } else {
    dc = MakeContext(w, paintFlags, nullptr, paint, false, true);
  }
  DeleteObject(paint);
  ps->hdc = dc;
  ps->rcPaint = box;
  if (erase && dc) {
    ps->fErase = WndSend(hwnd, WM_ERASEBKGND, WPARAM(dc), 0) == 0;
  }
  return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  CaretPaintEnd(hwnd);
  if (!ps || !ps->hdc) return TRUE;
  DcRecord* r = FindDc(ps->hdc);
  Wnd* w = WndGet(hwnd);
  if (w && r) {
    HRGN box = CreateRectRgnIndirect(&ps->rcPaint);
    POINT o = DcOrigin(w, 0);
    OffsetRgn(box, o.x, o.y);
    NoteChanged(w, StyleFlags(w), box);
    DeleteObject(box);
  }
  if (r && r->own) {
    r->paint = false;
    RefreshContext(*r, nullptr);
    return TRUE;
  }
  if (r) {
    GdiDeleteSurfaceDC(r->dc);
    g_dcs.erase(g_dcs.begin() + (r - g_dcs.data()));
  }
  return TRUE;
}

// ---------------------------------------------------------------------------
// Device contexts

HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags) {
  Wnd* w = hwnd ? WndCheck(hwnd) : WndDesktop();
  if (!w) return nullptr;
  // The region is the window system's only when the flags use it.
  if (!(flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN))) clip = nullptr;
  bool own = (w->cls->style & CS_OWNDC) && !(flags & (DCX_CACHE | DCX_WINDOW)) && !clip;
  if (own && w->ownDC) {
    if (DcRecord* r = FindDc(w->ownDC)) RefreshContext(*r, nullptr);
    return w->ownDC;
  }
  HRGN paint = nullptr;
  if (flags & (DCX_INTERSECTUPDATE | DCX_EXCLUDEUPDATE)) {
    paint = UpdateInSurface(w, w->update);
    if (flags & DCX_EXCLUDEUPDATE) {
      HRGN all = VisibleRegion(w, flags);
      CombineRgn(all, all, paint, RGN_DIFF);
      DeleteObject(paint);
      paint = all;
    }
    if (flags & DCX_VALIDATE) ClearUpdate(w);
  }
  HDC dc = MakeContext(w, flags, clip, paint, own, false);
  if (paint) DeleteObject(paint);
  if (own) w->ownDC = dc;
  return dc;
}

HDC GetDC(HWND hwnd) {
  Wnd* w = hwnd ? WndCheck(hwnd) : WndDesktop();
  if (!w) return nullptr;
  return GetDCEx(hwnd, nullptr, StyleFlags(w));
}

HDC GetWindowDC(HWND hwnd) {
  Wnd* w = hwnd ? WndCheck(hwnd) : WndDesktop();
  if (!w) return nullptr;
  return GetDCEx(hwnd, nullptr, (StyleFlags(w) & ~DWORD(DCX_PARENTCLIP)) | DCX_WINDOW);
}

int ReleaseDC(HWND hwnd, HDC dc) {
  DcRecord* r = FindDc(dc);
  if (!r) return 0;
  if (Wnd* w = WndGet(r->hwnd)) NoteChanged(w, r->flags, nullptr);
  if (r->own) return 1;
  GdiDeleteSurfaceDC(r->dc);
  if (r->clip) DeleteObject(r->clip);
  g_dcs.erase(g_dcs.begin() + (r - g_dcs.data()));
  return 1;
}

HWND WindowFromDC(HDC dc) {
  DcRecord* r = FindDc(dc);
  return r ? r->hwnd : nullptr;
}

BOOL DrawFocusRect(HDC dc, const RECT* rect) {
  if (!dc || !rect) return FALSE;
  // A checkered brush inverts every other pixel of a one-pixel frame.
  static const WORD kChecker[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
  HBITMAP pattern = CreateBitmap(8, 8, 1, 1, kChecker);
  HBRUSH brush = CreatePatternBrush(pattern);
  COLORREF text = SetTextColor(dc, RGB(0, 0, 0));
  COLORREF back = SetBkColor(dc, RGB(255, 255, 255));
  HGDIOBJ old = SelectObject(dc, brush);
  int w = rect->right - rect->left, h = rect->bottom - rect->top;
  if (w > 0 && h > 0) {
    PatBlt(dc, rect->left, rect->top, w, 1, PATINVERT);
    if (h > 1) PatBlt(dc, rect->left, rect->bottom - 1, w, 1, PATINVERT);
    if (h > 2) {
      PatBlt(dc, rect->left, rect->top + 1, 1, h - 2, PATINVERT);
      if (w > 1) PatBlt(dc, rect->right - 1, rect->top + 1, 1, h - 2, PATINVERT);
    }
  }
  SelectObject(dc, old);
  SetTextColor(dc, text);
  SetBkColor(dc, back);
  DeleteObject(brush);
  DeleteObject(pattern);
  return TRUE;
}
