// The window layer: floater registry, activation, the "Document Layer"
// window, idle tasks and the small input helpers.
#include "mac/winlayer.h"

#include <algorithm>
#include <cstdlib>

#include "mac/appstate.h"
#include "mac/memory.h"
#include "mac/pens.h"
#include "mac/rects.h"
#include "mac/regions.h"
#include "mac/shapes.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/thread.h"
#include "platform/user/vkeys.h"
#include "platform/user/winuser.h"

namespace {

TbWinLayerHooks gHooks = {};
FloaterRec* gFloaters = nullptr;  // sorted by window address
WindowPtr gActive = nullptr;
WindowPtr gLayerWindow = nullptr;
int32_t gLayerVisible = 0;
int32_t gDoubleClick = 0;
// The Macintosh modifier word that the masks 2 and 0x8000 test.  Nothing on
// this platform fills it.
int16_t gSavedModifiers = 0;
POINT gPinned = {0, 0};

constexpr int16_t kActivateEvent = 8;
constexpr int16_t kActiveFlag = 1;

// The window's registry position: the first record whose window is not
// below the given one (null at the end of the list), and its predecessor.
FloaterRec* FirstNotBelow(WindowPtr window, FloaterRec** prev) {
  FloaterRec* before = nullptr;
  FloaterRec* r = gFloaters;
  while (r && reinterpret_cast<uintptr_t>(r->window) < reinterpret_cast<uintptr_t>(window)) {
    before = r;
    r = r->next;
  }
  if (prev) *prev = before;
  return r;
}

}  // namespace

void TbSetWinLayerHooks(const TbWinLayerHooks* hooks) { gHooks = hooks ? *hooks : TbWinLayerHooks{}; }

const TbWinLayerHooks& TbGetWinLayerHooks() { return gHooks; }

// --- Floater registry ----------------------------------------------------------

int32_t TbRegisterFloater(WindowPtr window, int16_t kind, TbFloaterProc handler) {
  WindowRecord* w = TbWindowPart(window);
  if (!w) return 0;
  Ptr block = nullptr;
  if (NewPtrClear((int32_t)sizeof(FloaterRec), &block) != noErr || !block) return 0;
  FloaterRec* rec = reinterpret_cast<FloaterRec*>(block);
  rec->window = window;
  rec->kind = kind;
  rec->handler = handler;
  FloaterRec* prev = nullptr;
  FloaterRec* at = FirstNotBelow(window, &prev);
  rec->next = at;
  rec->prev = prev;
  if (at) at->prev = rec;
  if (prev) {
    prev->next = rec;
  } else {
    gFloaters = rec;
  }
  if (w->windowKind != kWinKindDialog) w->windowKind = kWinKindFloater;
  w->refCon = kFloaterRefCon;
  return 1;
}

void TbUnregisterFloater(WindowPtr window) {
  FloaterRec* rec = TbFindFloater(window);
  if (!rec) return;
  if (rec->prev) {
    rec->prev->next = rec->next;
  } else {
    gFloaters = rec->next;
  }
  if (rec->next) rec->next->prev = rec->prev;
  DisposePtr(reinterpret_cast<Ptr>(rec));
}

FloaterRec* TbFindFloater(WindowPtr window) {
  if (!window) return nullptr;
  FloaterRec* r = FirstNotBelow(window, nullptr);
  return r && r->window == window ? r : nullptr;
}

void TbClearFloaters() {
  while (gFloaters) {
    FloaterRec* next = gFloaters->next;
    DisposePtr(reinterpret_cast<Ptr>(gFloaters));
    gFloaters = next;
  }
}

int16_t TbGetWindowKind(WindowPtr window) {
  const WindowRecord* w = TbWindowPart(window);
  if (!w) return 0;
  if (w->refCon == kFloaterRefCon) {
    if (const FloaterRec* rec = TbFindFloater(window)) return rec->kind;
  }
  return w->windowKind;
}

void TbSetFloaterData(WindowPtr window, void* data) {
  if (FloaterRec* rec = TbFindFloater(window)) rec->data = data;
}

void* TbGetFloaterData(WindowPtr window) {
  const FloaterRec* rec = TbFindFloater(window);
  return rec ? rec->data : nullptr;
}

int32_t TbIsFloatingKind(int16_t kind) { return kind >= kWinKindFloatFirst && kind <= kWinKindFloatLast ? 1 : 0; }
int32_t TbIsAppWindowKind(int16_t kind) { return kind > 17 ? 1 : 0; }
int32_t TbIsDeskAccessoryKind(int16_t kind) { return kind < 0 ? 1 : 0; }

// --- Activation -----------------------------------------------------------------

void TbActivateWindow(WindowPtr window) {
  if (!window) return;
  gActive = window;
  if (!TbIsFloatingKind(TbGetWindowKind(window))) TbHiliteWindow(window, 1);
}

void TbDeactivateWindow(WindowPtr) {}

WindowPtr TbGetActiveWindow() { return gActive; }

void TbSetActiveWindow(WindowPtr window) { gActive = window; }

void TbSetWindowPort(WindowPtr window) {
  if (window) SetPort(window);
}

void TbRedrawWindow(WindowPtr window) {
  const FloaterRec* rec = TbFindFloater(window);
  if (!rec || !rec->handler) return;
  GrafPort* saved = nullptr;
  GetPort(&saved);
  SetPort(window);
  rec->handler(window);
  SetPort(saved);
}

void TbHiliteWindow(WindowPtr window, int32_t on) {
  WindowRecord* w = TbWindowPart(window);
  if (!w || !w->visible) return;
  const int16_t kind = TbGetWindowKind(window);
  if (TbIsFloatingKind(kind)) {
    if (gActive) TbRedrawWindow(gActive);
    return;
  }
  w->hilited = on ? 1 : 0;
  switch (kind) {
    case kWinKindSceneView:
      if (gHooks.activateView) gHooks.activateView(window, on ? 1 : 0);
      break;
    case kWinKindTimeLine:
      if (gHooks.enableTimeLine) gHooks.enableTimeLine(window, on ? 1 : 0);
      break;
    case kWinKindShopA:
    case kWinKindShopB:
      if (gHooks.redrawShopWindow) gHooks.redrawShopWindow(window);
      break;
    default:
      break;
  }
}

void TbNotifyLayerChange(int32_t on) {
  if (!gLayerVisible) return;
  if (gHooks.showTimeLine) gHooks.showTimeLine(on ? 1 : 0);
  if (gHooks.activateViewList) gHooks.activateViewList(on ? 1 : 0);
}

void TbHideFloaters() {}
void TbShowFloaters() {}

int32_t TbGetWindowState() { return -1; }
void TbSetWindowState(int32_t) {}

void TbDispatchEvent(int16_t what, WindowPtr window, int16_t modifiers) {
  if (what != kActivateEvent) return;
  TbHiliteWindow(window, (modifiers & kActiveFlag) ? 1 : 0);
}

// --- "Document Layer" window ------------------------------------------------------

OSErr TbCreateLayerWindow() {
  TbDisposeLayerWindow();
  // The port has no title field: the window is known by its template and
  // the layer's own pointer.
  gLayerWindow = GetNewWindow(kLayerWindowTemplate, nullptr, nullptr);
  return gLayerWindow ? noErr : memFailErr;
}

WindowPtr TbGetLayerWindow() { return gLayerWindow; }

void TbActivateLayer() {
  gActive = gLayerWindow;
  gLayerVisible = 1;
}

void TbDeactivateLayer() { gLayerVisible = 0; }

int32_t TbLayerVisible() { return gLayerVisible; }

void TbDisposeLayerWindow() {
  if (!gLayerWindow) return;
  if (gActive == gLayerWindow) gActive = nullptr;
  TbUnregisterFloater(gLayerWindow);
  DisposeWindow(gLayerWindow);
  gLayerWindow = nullptr;
  gLayerVisible = 0;
}

// --- Idle tasks ----------------------------------------------------------------------

int32_t TbIdleTasks() {
  if (TbTestModeFlags(MODE_NO_DOCUMENT)) return 0;
  if (gHooks.timeLineIdle) gHooks.timeLineIdle();
  const int32_t redrawn = gHooks.redrawOneView ? gHooks.redrawOneView() : 0;
  if (!redrawn && TbTestModeFlags(MODE_APP_ACTIVE | MODE_MARK_BLINK) && gHooks.blinkMarks) gHooks.blinkMarks();
  return redrawn ? 1 : 0;
}

// --- Modifiers and clicks ------------------------------------------------------------

int32_t TbTestModifier(int32_t mask) {
  switch (mask) {
    case 1:
      return (GetAsyncKeyState(VK_SHIFT) & 0x8000) ? 1 : 0;
    case 4:
      return (GetAsyncKeyState(VK_MENU) & 0x8000) ? 1 : 0;
    case 8:
      return (GetAsyncKeyState(VK_CONTROL) & 0x8000) ? 1 : 0;
    case 2:
      return (gSavedModifiers & 0x0400) ? 1 : 0;
    case 0x8000:
      return (gSavedModifiers & 0x0100) ? 1 : 0;
    default:
      return 0;
  }
}

int32_t TbModifierDown(int32_t mask) { return TbTestModifier(mask); }

int32_t TbMouseFlagDown() { return TbTestModifier(0x8000); }

void TbSetDoubleClick(int32_t flag) { gDoubleClick = flag; }

int32_t TbIsDoubleClick() { return gDoubleClick; }

// --- Tracking helpers ----------------------------------------------------------------

POINT* TbPinPoint(const RECT* rect, int32_t h, int32_t v) {
  gPinned = POINT{h, v};
  if (!rect) return &gPinned;
  // Right and bottom first, so that left and top win on an inverted rectangle.
  if (gPinned.x > rect->right) gPinned.x = rect->right;
  if (gPinned.x < rect->left) gPinned.x = rect->left;
  if (gPinned.y > rect->bottom) gPinned.y = rect->bottom;
  if (gPinned.y < rect->top) gPinned.y = rect->top;
  return &gPinned;
}

POINT* TbPinPointToRect(POINT point, const RECT* rect) { return TbPinPoint(rect, point.x, point.y); }

void TbLocalToGlobalRect(RECT* rect) {
  if (!rect) return;
  POINT a{rect->left, rect->top};
  POINT b{rect->right, rect->bottom};
  LocalToGlobal(&a);
  LocalToGlobal(&b);
  *rect = RECT{a.x, a.y, b.x, b.y};
}

namespace {

// The rectangle spanned by the anchor and the point; with `square` both
// sides take the smaller extent, keeping their directions.
RECT Spanned(int32_t h, int32_t v, POINT p, int32_t square) {
  int32_t dx = p.x - h;
  int32_t dy = p.y - v;
  if (square) {
    const int32_t side = std::min(std::abs(dx), std::abs(dy));
    dx = dx < 0 ? -side : side;
    dy = dy < 0 ? -side : side;
  }
  return RECT{std::min(h, h + dx), std::min(v, v + dy), std::max(h, h + dx), std::max(v, v + dy)};
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

void FocusFrame(const RECT& r) {
  if (HDC dc = TbCurrentDC()) DrawFocusRect(dc, &r);
}

POINT PinnedMouse(const RECT* limit) {
  POINT m;
  GetMouse(&m);
  return *TbPinPoint(limit, m.x, m.y);
}

}  // namespace

int32_t TbDragConstrainedRect(RECT* out, const RECT* limit, int32_t h, int32_t v, int32_t finish, int32_t square,
                              int32_t constrained) {
  if (!constrained && TbTestModifier(1)) square = !square;
  RECT r{h, v, h, v};
  PenMode(kPenModeXor);
  PenPat(&qd.gray);
  POINT last{h, v};
  bool drawn = false;
  while (Button()) {
    const POINT p = PinnedMouse(limit);
    if (p.x == last.x && p.y == last.y) continue;
    last = p;
    const RECT next = Spanned(h, v, p, square);
    FocusFrame(next);
    if (drawn) FocusFrame(r);
    r = next;
    drawn = true;
  }
  if (finish == 1 && drawn) FocusFrame(r);
  PenPat(&qd.black);
  PenMode(kPenModeCopy);
  if (out) *out = r;
  return EmptyRect(&r) ? 0 : 1;
}

int32_t TbDragRubberRect(const RECT* limit, int32_t h, int32_t v, int32_t frame, TbRubberProc callback, void* user,
                         RECT* out) {
  Region saved = NewRgn();
  if (!saved) return 0x50000;
  GetClip(saved);
  if (limit) ClipRect(limit);
  PenMode(kPenModeXor);
  PenPat(&qd.gray);
  RECT r{h, v, h, v};
  bool drawn = false;
  int32_t result = 0;
  while (Button()) {
    const RECT next = Spanned(h, v, PinnedMouse(limit), 0);
    if (callback) {
      PenMode(kPenModeCopy);
      result = callback(&next, user);
      PenMode(kPenModeXor);
      if (result) break;
    }
    if (drawn && SameRect(next, r)) continue;
    if (drawn) FrameRect(&r);
    FrameRect(&next);
    r = next;
    drawn = true;
  }
  if (frame && drawn) FrameRect(&r);
  PenNormal();
  SetClip(saved);
  DisposeRgn(saved);
  if (out) *out = r;
  return result;
}

int32_t TbTrackRect(const RECT* rect, TbTrackAction action, TbTrackHighlight highlight, void* user) {
  if (!rect) return 0;
  bool inside = false;
  while (Button()) {
    POINT m;
    GetMouse(&m);
    const bool now = PtInRect(m, rect) != 0;
    if (now != inside) {
      inside = now;
      if (highlight) highlight(rect, inside ? 1 : 0, 0, user);
    }
    if (inside && action) action(user);
  }
  TbWaitTicks(2);
  if (!inside) return 0;
  if (highlight) highlight(rect, 0, 1, user);
  return 1;
}

void TbWaitTicks(int32_t n) {
  const DWORD start = GetTickCount();
  while ((int32_t)(GetTickCount() - start) < n) Sleep(1);
}

void TbDrawFloaterFrame() {
  GrafPort* port = TbCurrentPort();
  if (port) ClipRect(&port->portRect);
}

void TbResetWindowLayer() {
  TbDisposeLayerWindow();
  TbClearFloaters();
  gActive = nullptr;
  gLayerVisible = 0;
  gDoubleClick = 0;
  gSavedModifiers = 0;
}
