/*
 * One port at a time is current, and gPort and gDC hold it and its device context for all drawing
 * code. SetPort makes the switch: it takes the old port's objects out of its context, releases a
 * context fetched from a window, obtains the new one and marks everything for remaking. A context
 * lent through TbSetPortDC stays with its lender and is neither fetched nor released here. Clip
 * regions are kept in port coordinates and shifted to device coordinates when applied.
 */
#include "mac/ports.h"

#include "mac/memory.h"
#include "mac/offscreen.h"
#include "platform/gdi/wingdi.h"
#include "platform/user/winuser.h"

QDPatterns qd = {0, 1, 2, 3, 4};

namespace {

GrafPort* gPort = nullptr;
HDC gDC = nullptr;
// Counts failures since InitGraf; reading it through QDError does not reset it, so a caller
// compares the values before and after a call.
int16_t gFailures = 0;

const RECT kDefaultPortRect = {0, 0, 640, 480};

// Puts the stock pen, brush and font into the context so that the port's
// own objects are free to be deleted or replaced.
void SelectStockObjects(HDC dc) {
  if (!dc) return;
  SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
}

GrafPort* NewWindowPort(int32_t refCon) {
  Ptr block = nullptr;
  // The block must be zero-filled, because TbInitPort leaves the context, window, owner and owned
  // GDI objects untouched.
  if (NewPtrClear((int32_t)sizeof(WindowRecord), &block) != noErr || !block) return nullptr;
  WindowRecord* w = reinterpret_cast<WindowRecord*>(block);
  TbInitPort(&w->port, nullptr);
  w->port.hasWindowPart = 1;
  w->refCon = refCon;
  return &w->port;
}

// The drawing module sets itself up once, before anything draws.
[[maybe_unused]] const bool gStarted = (InitGraf(), true);

}  // namespace

WindowRecord* TbWindowPart(GrafPort* port) {
  if (!port || !port->hasWindowPart) return nullptr;
  // The cast relies on the port being the first member of WindowRecord; the flag keeps a plain
  // port from being read as a larger record.
  return reinterpret_cast<WindowRecord*>(port);
}

void TbInitPort(GrafPort* port, const RECT* rect) {
  if (!port) return;
  port->portRect = rect ? *rect : kDefaultPortRect;
  port->visRgn = NewRgn();
  port->clipRgn = NewRgn();
  RectRgn(port->visRgn, &port->portRect);
  RectRgn(port->clipRgn, &port->portRect);
  port->bkPat = qd.white;
  port->fillPat = qd.black;
  port->pnPat = qd.black;
  port->pnMode = kPenModeCopy;
  port->pnWidth = 1;
  port->pnHeight = 1;
  port->pnVis = 1;
  port->txFont = 0;
  port->txFace = 0;
  port->txMode = 13;
  port->txSize = 12;
  port->spExtra = 0;
  port->foreColor = RGBColor{0, 0, 0};
  port->backColor = RGBColor{65535, 65535, 65535};
  port->picSave = nullptr;
  port->rgnSave = nullptr;
  port->polySave = nullptr;
  port->pixMap = nullptr;
  // With every flag up, the first drawing call makes its objects from the fields above.
  port->penDirty = port->fontDirty = port->brushDirty = port->backDirty = 1;
  port->penStock = port->brushStock = port->fontStock = port->bitmapStock = 1;
}

void TbClosePort(GrafPort* port) {
  if (!port) return;
  // The port's objects must leave the context before they are deleted below.
  SelectStockObjects(port->dc);
  DisposeRgn(port->visRgn);
  DisposeRgn(port->clipRgn);
  DisposeRgn(port->rgnSave);  // a region recording left open belongs to the port
  port->visRgn = port->clipRgn = port->rgnSave = nullptr;
  if (port->ownPen) DeleteObject(port->ownPen);
  if (port->ownBrush) DeleteObject(port->ownBrush);
  if (port->ownFont) DeleteObject(port->ownFont);
  port->ownPen = nullptr;
  port->ownBrush = nullptr;
  port->ownFont = nullptr;
  port->penStock = port->brushStock = port->fontStock = 1;
}

// Only refCon is used. No system window is made here; one is tied to the port later through
// TbAttachPortWindow.
GrafPort* NewWindow(void*, const RECT*, ConstStr255Param, Boolean, int32_t, GrafPort*, Boolean, int32_t refCon) {
  return NewWindowPort(refCon);
}

GrafPort* NewCWindow(void* storage, const RECT* bounds, ConstStr255Param title, Boolean visible, int32_t procId,
                     GrafPort* behind, Boolean goAway, int32_t refCon) {
  return NewWindow(storage, bounds, title, visible, (int16_t)procId, behind, goAway, refCon);
}

GrafPort* GetNewWindow(int16_t, void*, GrafPort*) { return NewWindowPort(0); }
GrafPort* GetNewCWindow(int16_t, void*, GrafPort*) { return NewWindowPort(0); }
GrafPort* GetNewDialog(int16_t, void*, GrafPort*) { return NewWindowPort(0); }

void TbDisposePort(GrafPort* port) {
  if (!port) return;
  // This has to come before the block is freed: it releases the window's context and keeps gPort
  // from pointing at freed memory.
  if (port == gPort) SetPort(nullptr);
  TbClosePort(port);
  DisposePtr(reinterpret_cast<Ptr>(port));
}

void DisposeWindow(GrafPort* port) { TbDisposePort(port); }

void TbAttachPortWindow(GrafPort* port, void* owner, HWND window) {
  if (!port) return;
  port->owner = owner;
  port->window = window;
}

void TbSetPortDC(GrafPort* port, HDC dc) {
  if (!port) return;
  // Deselecting first lets SetPort release the port's own window context before the lent one
  // overwrites it. The caller must make the port current again to draw.
  if (port == gPort) SetPort(nullptr);
  port->dc = dc;
  port->dcLent = 1;
}

void TbClearPortDC(GrafPort* port) {
  if (!port) return;
  // The port stays current but has no context until it is given one.
  if (port == gPort && gDC) {
    // The lender takes its context back: leave nothing of ours selected in it.
    SelectStockObjects(gDC);
    gDC = nullptr;
  }
  port->dcLent = 0;
  port->dc = nullptr;
}

void SetPort(GrafPort* port) {
  if (gPort) {
    if (gPort->dc) SelectStockObjects(gPort->dc);
    // Only a context that came from GetDC is released; a lent one, or one of a port without a
    // window, stays in the port.
    if (!gPort->dcLent && gPort->window) {
      if (gPort->dc) ReleaseDC(gPort->window, gPort->dc);
      gPort->dc = nullptr;
      gDC = nullptr;
    }
  }
  if (!port) {
    gPort = nullptr;
    gDC = nullptr;
    return;
  }
  if (!port->dcLent && port->window) port->dc = GetDC(port->window);
  // The failure is counted, but the port still becomes current, so its state can be changed
  // without a context.
  if (!port->dc) TbQDFail();
  gPort = port;
  gDC = port->dc;
  if (port->window && !IsWindow(port->window)) return;
  if (port->window) {
    RECT client = {0, 0, 0, 0};
    GetClientRect(port->window, &client);
    // A window with no client area gets a 1 x 1 rectangle, so the port rectangle is not empty.
    if (EmptyRect(&client)) {
      client.right = client.left + 1;
      client.bottom = client.top + 1;
    }
    port->portRect = client;
    if (port->visRgn) {
      const RECT& vis = (*port->visRgn)->bounds;
      if (vis.left != client.left || vis.top != client.top || vis.right != client.right ||
          vis.bottom != client.bottom)
        RectRgn(port->visRgn, &client);
    }
  }
  if (gDC) {
    // Position and origin belong to the context, so the port's copies are refreshed from the one
    // just obtained.
    GetCurrentPositionEx(gDC, &port->pnLoc);
    GetWindowOrgEx(gDC, &port->windowOrigin);
  }
  // The context may hold stock objects or be newly fetched, so nothing realized earlier can be
  // relied on.
  port->penDirty = port->fontDirty = port->brushDirty = port->backDirty = 1;
  // Passing the port's own region skips the copy in SetClip and only applies the clip to the new
  // context.
  SetClip(port->clipRgn);
}

void GetPort(GrafPort** out) {
  if (out) *out = gPort;
}

void TbSetPortAlias(GrafPort* port) { SetPort(port); }
void TbClearPort() { SetPort(nullptr); }
GrafPort* TbCurrentPort() { return gPort; }
HDC TbCurrentDC() { return gDC; }

void SetOrigin(int16_t h, int16_t v) {
  GrafPort* port = gPort;
  if (!port) return;
  BITMAPINFO* header = port->pixMap && *port->pixMap ? (*port->pixMap)->header : nullptr;
  if (header && header->bmiHeader.biHeight < 0) {
    // Top-down rows: the move is made mirrored, with the height positive
    // meanwhile so that the nested call takes the plain path.
    header->bmiHeader.biHeight = -header->bmiHeader.biHeight;
    SetOrigin((int16_t)-h, (int16_t)-v);
    header->bmiHeader.biHeight = -header->bmiHeader.biHeight;
    return;
  }
  port->windowOrigin = POINT{h, v};
  if (gDC && !SetWindowOrgEx(gDC, h, v, nullptr)) TbQDFail();
  OffsetRect(&port->portRect, -h, -v);
  RectRgn(port->visRgn, &port->portRect);
  if (port->pixMap && *port->pixMap) OffsetRect(&(*port->pixMap)->bounds, -h, -v);
}

void TbApplyClipOrigin(GrafPort* port) {
  if (!port || !port->dc || !port->clipRgn || !(*port->clipRgn)->rgn) return;
  // CombineRgn needs an existing region to write to. The shift is made on this copy so that
  // clipRgn keeps its port coordinates.
  HRGN device = CreateRectRgn(0, 0, 0, 0);
  if (!device) {
    TbQDFail();
    return;
  }
  if (CombineRgn(device, (*port->clipRgn)->rgn, nullptr, RGN_COPY) == ERROR) TbQDFail();
  // With a window origin of (10, 20), a clip edge at x = 30 lies at device x = 20.
  if (::OffsetRgn(device, -port->windowOrigin.x, -port->windowOrigin.y) == ERROR) TbQDFail();
  if (SelectClipRgn(port->dc, device) == ERROR) TbQDFail();
  // SelectClipRgn uses a copy of the region, so this one can be deleted at once.
  DeleteObject(device);
}

// A null region changes nothing stored and applies the current clip again.
void SetClip(Region rgn) {
  if (!gPort) return;
  if (rgn && rgn != gPort->clipRgn) CopyRgn(rgn, gPort->clipRgn);
  TbApplyClipOrigin(gPort);
}

void GetClip(Region rgn) {
  if (!gPort || !rgn) return;
  CopyRgn(gPort->clipRgn, rgn);
}

void ClipRect(const RECT* rect) {
  if (!gPort || !rect) return;
  RectRgn(gPort->clipRgn, rect);
  // A clip equal to the whole port needs no region in the context, though clipRgn still records
  // it.
  if (EqualRect(rect, &gPort->portRect)) {
    if (gDC && SelectClipRgn(gDC, nullptr) == ERROR) TbQDFail();
  } else {
    TbApplyClipOrigin(gPort);
  }
}

void InvalRect(const RECT* rect) {
  if (!gPort || !gPort->window || !rect) return;
  InvalidateRect(gPort->window, rect, TRUE);
}

void InvalRgn(Region rgn) {
  if (!gPort || !gPort->window || !rgn || !(*rgn)->rgn) return;
  InvalidateRgn(gPort->window, (*rgn)->rgn, TRUE);
}

void ValidRect(const RECT* rect) {
  if (!gPort || !gPort->window || !rect) return;
  ValidateRect(gPort->window, rect);
}

void ValidRgn(Region rgn) {
  if (!gPort || !gPort->window || !rgn || !(*rgn)->rgn) return;
  ValidateRgn(gPort->window, (*rgn)->rgn);
}

void SetWRefCon(GrafPort* port, int32_t value) {
  WindowRecord* w = TbWindowPart(port);
  if (w) w->refCon = value;
}

// Ports without a window part give 0, the same as a stored value of 0.
int32_t GetWRefCon(GrafPort* port) {
  WindowRecord* w = TbWindowPart(port);
  return w ? w->refCon : 0;
}

void LocalToGlobal(POINT* point) {
  if (point && gPort && gPort->window) ClientToScreen(gPort->window, point);
}

void GlobalToLocal(POINT* point) {
  if (point && gPort && gPort->window) ScreenToClient(gPort->window, point);
}

int16_t QDError() { return gFailures; }

void TbQDFail() { gFailures = (int16_t)(gFailures + 1); }

// The current port is dropped without the cleanup SetPort does, so this belongs before any port is
// made current.
void InitGraf() {
  qd = QDPatterns{WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH};
  gFailures = 0;
  gPort = nullptr;
  gDC = nullptr;
}

void GetMouse(POINT* out) {
  if (!out) return;
  POINT p = {0, 0};
  GetCursorPos(&p);
  // Without a port window the point stays in screen coordinates.
  if (gPort && gPort->window) ScreenToClient(gPort->window, &p);
  *out = p;
}

int16_t Button() {
  // The high bit means the button is down now; either mouse button counts.
  return ((GetAsyncKeyState(VK_LBUTTON) | GetAsyncKeyState(VK_RBUTTON)) & 0x8000) ? 1 : 0;
}

int16_t StillDown() { return Button(); }

void SysBeep(int16_t) { MessageBeep(MB_OK); }

void SetCursor(const MacCursor*) {}

// The system keeps a display counter, so each hide needs its own ShowCursor.
void HideCursor() { ::ShowCursor(FALSE); }

void ShowCursor() { ::ShowCursor(TRUE); }

void TbEventNoOp(int32_t) {}

int16_t TbScreenDepthStub() { return (int16_t)GetDeviceCaps(nullptr, BITSPIXEL); }
