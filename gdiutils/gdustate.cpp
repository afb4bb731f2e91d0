// Start and stop of the path renderer and its module state.
#include <cstring>

#include "color/clrinks.h"
#include "fontman/fontman.h"
#include "gdiutils/gdudcint.h"
#include "gdiutils/gduraster.h"
#include "platform/user/resload.h"
#include "platform/user/winuser.h"
#include "raster/rbbmp.h"
#include "suite/runtime/config.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/surface.h"

namespace {

// Counts the starts and stops of the renderer: the first start brings up five services, the
// pattern brush, the screen palette and the working buffers, and the last stop releases them, the
// services in reverse order. Nested starts only raise the count. Callers share this one record,
// which is zeroed at both ends, while the hooks and the observer live beside it and so outlast a
// stop.
GduRenderState g_state;
// A null entry falls back to the real service, so a caller may replace just some of them. Keep the
// same hooks from the first start to the last stop, or the stop would close a service other than
// the one opened.
GduServiceHooks g_hooks;
GduDrawObserver g_observer;
void* g_observerUser;

BOOL CallHmInit() { return g_hooks.hmInit ? g_hooks.hmInit() : HmInit(); }
void CallHmExit() { g_hooks.hmExit ? g_hooks.hmExit() : HmExit(); }
BOOL CallInkOpen() { return g_hooks.inkOpen ? g_hooks.inkOpen() : ClrInkOpen(); }
void CallInkClose() { g_hooks.inkClose ? g_hooks.inkClose() : ClrInkClose(); }
int CallBmpOpen() { return g_hooks.bmpOpen ? g_hooks.bmpOpen() : BmpOpen(); }
void CallBmpClose() { g_hooks.bmpClose ? g_hooks.bmpClose() : BmpClose(); }
int CallBmpInitList() { return g_hooks.bmpInitList ? g_hooks.bmpInitList() : BmpInitList(); }
void CallBmpFreeList() { g_hooks.bmpFreeList ? g_hooks.bmpFreeList() : BmpFreeList(); }
BOOL CallFmStartup() { return g_hooks.fmStartup ? g_hooks.fmStartup() : FmStartup(); }
void CallFmShutdown() { g_hooks.fmShutdown ? g_hooks.fmShutdown() : FmShutdown(); }

// The services in start order; a stop undoes the starts before it.
void StopServices(int started) {
  if (started >= 5) CallFmShutdown();
  if (started >= 4) CallBmpFreeList();
  if (started >= 3) CallBmpClose();
  if (started >= 2) CallInkClose();
  if (started >= 1) CallHmExit();
}

// One row of the start's allocation table: where the handle goes, where the locked address goes,
// and the size.
struct Buffer {
  HmHandle* handle;
  void** address;
  DWORD bytes;
};

// Skips zero handles, so it also serves a start that failed halfway: the record was zeroed before
// the first allocation.
void FreeBuffers() {
  GduRenderState& s = g_state;
  HmHandle* handles[] = {&s.pointsAHandle, &s.countsAHandle, &s.pointsBHandle, &s.countsBHandle, &s.deviceCHandle};
  for (HmHandle* h : handles)
    if (*h) HmUnlockFree(h);
  s.pointsA = s.pointsB = nullptr;
  s.countsA = s.countsB = nullptr;
  s.deviceC = nullptr;
}

}  // namespace

GduRenderState& GduState() { return g_state; }
BOOL GduIsStarted() { return g_state.refs > 0; }
int GduReturnOne() { return 1; }
void GduSetClippingMask(int mask) { g_state.useClipping = mask; }
int GduGetClippingMask() { return g_state.useClipping; }

void GduSetServiceHooks(const GduServiceHooks* hooks) {
  if (hooks) g_hooks = *hooks;
  else std::memset(&g_hooks, 0, sizeof g_hooks);
}
const GduServiceHooks& GduGetServiceHooks() { return g_hooks; }

void GduSetDrawObserver(GduDrawObserver observer, void* user) {
  g_observer = observer;
  g_observerUser = user;
}

void GduObserve(int kind, const POINT* points, int count) {
  if (g_observer) g_observer(kind, points, count, g_observerUser);
}

HDC GduDC(DrawSurface* surface) { return surface ? surface->hdc : nullptr; }

int GduStartup() {
  GduRenderState& s = g_state;
  if (s.refs > 0) {
    ++s.refs;
    return 1;
  }
  // This also wipes a clipping mask set before the start; the mask is read from the configuration
  // further down.
  std::memset(&s, 0, sizeof s);
  int started = 0;
  // Each service starts only if the one before it did, so the number is also the level to undo:
  // when the bitmap list fails it is 3, and StopServices closes those three.
  if (CallHmInit()) started = 1;
  if (started == 1 && CallInkOpen()) started = 2;
  if (started == 2 && CallBmpOpen()) started = 3;
  if (started == 3 && CallBmpInitList()) started = 4;
  if (started == 4 && CallFmStartup()) started = 5;
  if (started < 5) {
    StopServices(started);
    return 0;
  }
  // The raster engine's picture output fills paths and clips them here.
  GduConnectRaster();
  // The pattern that stands for PostScript fills on ordinary contexts.
  if (HINSTANCE library = RtResourceInstance()) {
    if (HBITMAP bitmap = LoadBitmapA(library, MAKEINTRESOURCEA(0x300c))) {
      // The brush keeps its own copy of the pattern, so the bitmap can go at once. A missing
      // library or bitmap leaves the brush null and the start goes on.
      s.postScriptBrush = CreatePatternBrush(bitmap);
      DeleteObject(bitmap);
    }
  }
  s.fontRasterizer = CfgGetFontRasterizer();
  s.useClipping = CfgGetUseClippingForFills();
  HDC screen = GetDC(nullptr);
  s.screenPalette = GduCreateScreenPalette(screen, 0, nullptr);
  if (screen) ReleaseDC(nullptr, screen);
  Buffer buffers[] = {
      {&s.pointsAHandle, reinterpret_cast<void**>(&s.pointsA), kGduPointsA * sizeof(PathPoint)},
      {&s.countsAHandle, reinterpret_cast<void**>(&s.countsA), kGduCounts * 4},
      {&s.pointsBHandle, reinterpret_cast<void**>(&s.pointsB), kGduPointsB * sizeof(PathPoint)},
      {&s.countsBHandle, reinterpret_cast<void**>(&s.countsB), kGduCounts * 4},
      {&s.deviceCHandle, reinterpret_cast<void**>(&s.deviceC), kGduDevicePoints * sizeof(POINT)},
  };
  for (Buffer& b : buffers) {
    if (!HmAllocLock(b.handle, b.address, b.bytes)) {
      if (s.screenPalette) DeleteObject(s.screenPalette);
      FreeBuffers();
      if (s.postScriptBrush) DeleteObject(s.postScriptBrush);
      StopServices(5);
      std::memset(&s, 0, sizeof s);
      return 0;
    }
  }
  // Set last, so GduIsStarted stays false until the start has succeeded.
  s.refs = 1;
  return 1;
}

int GduShutdown() {
  GduRenderState& s = g_state;
  if (s.refs <= 0) return 1;
  if (--s.refs > 0) return 1;
  // Cached tiles are handle memory, so they must go before HmExit and before the record that lists
  // them is zeroed.
  GduTileCacheClear();
  if (s.screenPalette) DeleteObject(s.screenPalette);
  FreeBuffers();
  if (s.postScriptBrush) DeleteObject(s.postScriptBrush);
  CallFmShutdown();
  CallBmpFreeList();
  CallBmpClose();
  CallInkClose();
  CallHmExit();
  std::memset(&s, 0, sizeof s);
  return 1;
}
