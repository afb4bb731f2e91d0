// The drawing surface record: creation, mapping, conversions, the limit
// square and its clippers, the saved-state stack and the scratch buffers.
#include "suite/runtime/surface.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "platform/kernel/globalmem.h"
#include "platform/user/winuser.h"
#include "suite/runtime/drawround.h"

// ---------------------------------------------------------------------------
// Memory

static BOOL (*g_mayAllocate)(SIZE_T) = nullptr;

// A null hook lets each request through to GlobalAlloc.
void SurfSetAllocHookForTests(BOOL (*mayAllocate)(SIZE_T bytes)) { g_mayAllocate = mayAllocate; }

HGLOBAL SurfGlobalAlloc(UINT flags, SIZE_T bytes) {
  if (g_mayAllocate && !g_mayAllocate(bytes)) return nullptr;
  return GlobalAlloc(flags, bytes);
}

// Zero-initialised, so each entry reads as null until a set is installed; callers must test an
// entry before calling through it.
static SurfPlatformHooks g_platform{};

void SurfSetPlatformHooks(const SurfPlatformHooks* hooks) { g_platform = hooks ? *hooks : SurfPlatformHooks{}; }
const SurfPlatformHooks& SurfGetPlatformHooks() { return g_platform; }

// A record in movable global memory, locked for its whole life.
static DrawSurface* NewRecord(HDC dc) {
  // Zeroed memory leaves the extents at 0 and isMetafile at 0, so each creation path must fill in
  // the mapping before the record is used for a conversion. On failure the context is not touched:
  // giving it back is the caller's part.
  HGLOBAL h = SurfGlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DrawSurface));
  if (!h) return nullptr;
  DrawSurface* s = static_cast<DrawSurface*>(GlobalLock(h));
  if (!s) {
    GlobalFree(h);
    return nullptr;
  }
  s->hdc = dc;
  s->stateStack = nullptr;
  // The zero fill would mean "one state at index 0"; -1 is what marks the stack as empty.
  s->stackTop = -1;
  return s;
}

// Frees only the surface's own copies. Levels that SurfSaveDC opened on the context with SaveDC
// are not restored here.
static void FreeStack(DrawSurface* s) {
  if (!s->stateStack) return;
  for (int i = 0; i <= s->stackTop; ++i) GlobalFree(s->stateStack[i]);
  GlobalFree(s->stateStack);
  s->stateStack = nullptr;
  s->stackTop = -1;
}

// Leaves the context alone, so callers must release it, or copy hdc out, before this call ends the
// record's life. GlobalHandle finds the handle again from the locked pointer, which is why the
// record need not store it.
static void FreeRecord(DrawSurface* s) {
  if (!s) return;
  FreeStack(s);
  HGLOBAL h = GlobalHandle(s);
  GlobalUnlock(h);
  GlobalFree(h);
}

// The record's 1:1 state: anisotropic, unit extents, zero origins.
static void RecordIdentity(DrawSurface* s, int mapMode) {
  // The mode is a parameter because SurfBeginPaint reports MM_TEXT while the other callers report
  // MM_ANISOTROPIC; the numbers are 1:1 in both cases.
  s->mapMode = mapMode;
  s->windowExt = SIZE{1, 1};
  s->viewportExt = SIZE{1, 1};
  s->windowOrg = POINT{0, 0};
  s->viewportOrg = POINT{0, 0};
}

// For contexts whose viewport must stay as it is. The map mode has to come first: GDI ignores
// extent changes while a fixed mode such as MM_TEXT is set.
static void ContextWindowOneToOne(HDC dc) {
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowOrgEx(dc, 0, 0, nullptr);
  SetWindowExtEx(dc, 1, 1, nullptr);
}

static void ContextOneToOne(HDC dc) {
  SetMapMode(dc, MM_ANISOTROPIC);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  SetWindowOrgEx(dc, 0, 0, nullptr);
  SetViewportExtEx(dc, 1, 1, nullptr);
  SetWindowExtEx(dc, 1, 1, nullptr);
}

// Resets the mapping only; saved states and the isMetafile mark survive.
void SurfInitMapping(DrawSurface* s) {
  if (!s) return;
  RecordIdentity(s, MM_ANISOTROPIC);
  ContextOneToOne(s->hdc);
}

// A record over a context just made; the context is deleted when memory
// runs out.
static DrawSurface* Adopt(HDC dc) {
  // Takes ownership of the context at once, so it suits only contexts that end with DeleteDC.
  // Those from GetDC or BeginPaint need their own release call and are handled in their own
  // functions.
  if (!dc) return nullptr;
  DrawSurface* s = NewRecord(dc);
  if (!s) {
    DeleteDC(dc);
    return nullptr;
  }
  SurfInitMapping(s);
  return s;
}

// ---------------------------------------------------------------------------
// Creation and release

DrawSurface* SurfCreateForWindow(HWND window) {
  HDC dc = GetDC(window);
  if (!dc) return nullptr;
  DrawSurface* s = NewRecord(dc);
  if (!s) {
    ReleaseDC(window, dc);
    return nullptr;
  }
  SurfInitMapping(s);
  return s;
}

int SurfReleaseForWindow(HWND window, DrawSurface* s) {
  if (!s) return 0;
  // The context is released first, while the record that holds its handle still exists.
  int result = ReleaseDC(window, s->hdc);
  FreeRecord(s);
  return result;
}

DrawSurface* SurfCreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODEA* mode) {
  return Adopt(CreateDCA(driver, device, output, mode));
}

DrawSurface* SurfCreateIC(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODEA* mode) {
  return Adopt(CreateICA(driver, device, output, mode));
}

DrawSurface* SurfCreateCompatible(DrawSurface* surface) {
  return Adopt(CreateCompatibleDC(surface ? surface->hdc : nullptr));
}

// Both kinds of picture get window settings only, but isMetafile is 1 just for the old-style one.
// An enhanced picture therefore behaves like an ordinary surface later: SurfSetWindowExt changes
// its record alone and SurfSetMapMode resets its viewport.
static DrawSurface* AdoptPicture(HDC dc, int isMetafile) {
  if (!dc) return nullptr;
  DrawSurface* s = NewRecord(dc);
  if (!s) {
    DeleteDC(dc);
    return nullptr;
  }
  RecordIdentity(s, MM_ANISOTROPIC);
  s->isMetafile = isMetafile;
  ContextWindowOneToOne(dc);
  return s;
}

DrawSurface* SurfCreateMetafile(LPCSTR fileName) { return AdoptPicture(CreateMetaFileA(fileName), 1); }

DrawSurface* SurfCreateEnhMetafile(DrawSurface* reference, LPCSTR fileName, const RECT* frame, LPCSTR description) {
  return AdoptPicture(CreateEnhMetaFileA(reference ? reference->hdc : nullptr, fileName, frame, description), 0);
}

DrawSurface* SurfBeginPaint(HWND window, PAINTSTRUCT* paint) {
  HDC dc = BeginPaint(window, paint);
  if (!dc) return nullptr;
  DrawSurface* s = NewRecord(dc);
  if (!s) {
    EndPaint(window, paint);
    return nullptr;
  }
  // The record says MM_TEXT, which SurfGetMapMode will answer, although the context itself is put
  // in anisotropic mode.
  RecordIdentity(s, MM_TEXT);
  ContextOneToOne(dc);
  return s;
}

BOOL SurfEndPaint(HWND window, const PAINTSTRUCT* paint, DrawSurface* s) {
  // Painting is ended even when the record is null, and FreeRecord accepts null.
  BOOL result = EndPaint(window, paint);
  FreeRecord(s);
  return result;
}

// The old mapping must be read before ContextOneToOne wipes it; from then on the conversions apply
// it in the context's place. When memory runs out the context is returned to nobody and keeps its
// mapping, so the caller still owns it as it was.
DrawSurface* SurfWrapDC(HDC dc) {
  if (!dc) return nullptr;
  DrawSurface* s = NewRecord(dc);
  if (!s) return nullptr;
  s->mapMode = GetMapMode(dc);
  GetWindowExtEx(dc, &s->windowExt);
  GetViewportExtEx(dc, &s->viewportExt);
  GetWindowOrgEx(dc, &s->windowOrg);
  GetViewportOrgEx(dc, &s->viewportOrg);
  ContextOneToOne(dc);
  return s;
}

DrawSurface* SurfWrapDCAnisotropic(HDC dc) {
  if (!dc) return nullptr;
  DrawSurface* s = NewRecord(dc);
  if (!s) return nullptr;
  s->mapMode = GetMapMode(dc);
  GetWindowExtEx(dc, &s->windowExt);
  GetWindowOrgEx(dc, &s->windowOrg);
  // The owner's viewport is neither read nor changed, so the record assumes 1:1. Setting
  // isMetafile makes SurfSetMapMode preserve that viewport and SurfSetWindowExt pass its extent on
  // to the context.
  s->viewportExt = SIZE{1, 1};
  s->viewportOrg = POINT{0, 0};
  s->isMetafile = 1;
  ContextWindowOneToOne(dc);
  return s;
}

HDC SurfUnwrapDC(DrawSurface* s) {
  if (!s) return nullptr;
  HDC dc = s->hdc;
  FreeRecord(s);
  return dc;
}

BOOL SurfDelete(DrawSurface* s) {
  if (!s) return 0;
  DeleteDC(s->hdc);
  FreeRecord(s);
  return 1;
}

// ---------------------------------------------------------------------------
// Mapping

int SurfSetMapMode(DrawSurface* s, int mode) {
  // The platform works out the extents: the mode is set on the context for a moment, the resulting
  // extents are copied into the record, and the context goes back to 1:1. The record's origins are
  // not changed.
  if (!s) return 0;
  int previous = s->mapMode;
  HDC dc = s->hdc;
  // A picture's viewport belongs to whoever plays it: keep it as it was,
  // even though the platform moves it with the map mode.
  POINT vpOrg{0, 0};
  SIZE vpExt{1, 1};
  BOOL haveViewport = FALSE;
  // When either value cannot be read, haveViewport stays FALSE and nothing is put back below, so
  // the placeholder values never reach the context.
  if (s->isMetafile) haveViewport = GetViewportOrgEx(dc, &vpOrg) && GetViewportExtEx(dc, &vpExt);
  SetMapMode(dc, mode);
  SIZE we, ve;
  // A context that does not answer leaves the record's former extents in place.
  if (GetWindowExtEx(dc, &we)) s->windowExt = we;
  if (GetViewportExtEx(dc, &ve)) s->viewportExt = ve;
  s->mapMode = mode;
  // Must follow the reads above, since it overwrites the extents just obtained.
  ContextWindowOneToOne(dc);
  if (!s->isMetafile) {
    SetViewportOrgEx(dc, 0, 0, nullptr);
    SetViewportExtEx(dc, 1, 1, nullptr);
  } else if (haveViewport) {
    POINT o;
    SIZE e;
    // Written only when the mode change really moved it, so an unchanged viewport causes no
    // further call on the picture's context.
    if (GetViewportExtEx(dc, &e) && (e.cx != vpExt.cx || e.cy != vpExt.cy)) SetViewportExtEx(dc, vpExt.cx, vpExt.cy, nullptr);
    if (GetViewportOrgEx(dc, &o) && (o.x != vpOrg.x || o.y != vpOrg.y)) SetViewportOrgEx(dc, vpOrg.x, vpOrg.y, nullptr);
  }
  return previous;
}

int SurfGetMapMode(DrawSurface* s) { return s ? s->mapMode : 0; }

static BOOL SetPoint(POINT* field, LONG x, LONG y, POINT* previous) {
  // Copied out before the field is overwritten, so the caller gets the old value.
  if (previous) *previous = *field;
  field->x = x;
  field->y = y;
  return 1;
}

static BOOL SetSize(SIZE* field, LONG x, LONG y, SIZE* previous) {
  if (previous) *previous = *field;
  field->cx = x;
  field->cy = y;
  return 1;
}

// Holds a 64-bit result to the 32-bit range: 2147483648 becomes 2147483647 instead of wrapping to
// a negative number.
static LONG Sat(long long v) {
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<LONG>(v);
}

BOOL SurfSetWindowOrg(DrawSurface* s, int x, int y, POINT* previous) {
  return s ? SetPoint(&s->windowOrg, x, y, previous) : 0;
}

BOOL SurfGetWindowOrg(DrawSurface* s, POINT* out) {
  if (!s || !out) return 0;
  *out = s->windowOrg;
  return 1;
}

BOOL SurfOffsetWindowOrg(DrawSurface* s, int dx, int dy, POINT* previous) {
  if (!s) return 0;
  // The leading 0LL makes the whole sum 64-bit, so it cannot overflow before Sat limits it.
  return SetPoint(&s->windowOrg, Sat(0LL + s->windowOrg.x + dx), Sat(0LL + s->windowOrg.y + dy), previous);
}

// The picture's own extent for a window extent: 846 design units to one
// picture unit, the larger side scaled down to 16000 when it is beyond.
static void PictureExtent(LONG x, LONG y, long long* outX, long long* outY) {
  // For example 16920000 by 8460000 gives 20000 by 10000; the larger side is too big, f is 20000 /
  // 16000 = 1.25, and the result is 16000 by 8000. Both sides share one factor, which keeps the
  // proportions.
  long long px = x / 846, py = y / 846;
  long long ax = px < 0 ? -px : px, ay = py < 0 ? -py : py;
  if (ax > 16000 || ay > 16000) {
    double f = static_cast<double>(ax > ay ? ax : ay) * 0.0000625;
    px = DrawRoundHalfAway(static_cast<double>(px) / f);
    py = DrawRoundHalfAway(static_cast<double>(py) / f);
    // The sign is dropped: the picture's extent is positive even for a y-up window with a negative
    // height.
    ax = px < 0 ? -px : px;
    ay = py < 0 ? -py : py;
  }
  // A small but non-zero extent keeps one unit instead of collapsing the
  // whole picture onto a point.
  if (ax == 0 && x != 0) ax = 1;
  // The test is on the extent as given, so 500 / 846 = 0 becomes 1 while a true zero stays 0.
  if (ay == 0 && y != 0) ay = 1;
  *outX = ax;
  *outY = ay;
}

BOOL SurfSetWindowExt(DrawSurface* s, int x, int y, SIZE* previous) {
  if (!s) return 0;
  SetSize(&s->windowExt, x, y, previous);
  if (s->isMetafile) {
    // The record maps the design window onto the picture's extent, and the context's window gets
    // that same extent, because the coordinates drawn on it are already picture units. With a
    // height of -8460 the viewport height is 10, so design y -8460 lands on 10 when both origins
    // are 0.
    long long ax, ay;
    PictureExtent(x, y, &ax, &ay);
    s->viewportOrg = POINT{0, 0};
    s->viewportExt = SIZE{static_cast<LONG>(ax), static_cast<LONG>(ay)};
    SetWindowExtEx(s->hdc, static_cast<int>(ax), static_cast<int>(ay), nullptr);
    SetWindowOrgEx(s->hdc, 0, 0, nullptr);
  }
  return 1;
}

BOOL SurfGetWindowExt(DrawSurface* s, SIZE* out) {
  if (!s || !out) return 0;
  *out = s->windowExt;
  return 1;
}

static BOOL ScaleSize(SIZE* field, int xNum, int xDenom, int yNum, int yDenom, SIZE* previous) {
  // Both denominators are checked before anything is written, so a zero on one axis leaves the
  // other axis and *previous unchanged too.
  if (xDenom == 0 || yDenom == 0) return 0;
  // The product of two 32-bit numbers fits in 64 bits; the division truncates toward zero, so 100
  // * 2 / 3 gives 66 and -100 * 2 / 3 gives -66.
  long long x = static_cast<long long>(field->cx) * xNum / xDenom;
  long long y = static_cast<long long>(field->cy) * yNum / yDenom;
  return SetSize(field, Sat(x), Sat(y), previous);
}

BOOL SurfScaleWindowExt(DrawSurface* s, int xNum, int xDenom, int yNum, int yDenom, SIZE* previous) {
  return s ? ScaleSize(&s->windowExt, xNum, xDenom, yNum, yDenom, previous) : 0;
}

BOOL SurfSetViewportExt(DrawSurface* s, int x, int y, SIZE* previous) {
  return s ? SetSize(&s->viewportExt, x, y, previous) : 0;
}

BOOL SurfGetViewportExt(DrawSurface* s, SIZE* out) {
  if (!s || !out) return 0;
  *out = s->viewportExt;
  return 1;
}

BOOL SurfScaleViewportExt(DrawSurface* s, int xNum, int xDenom, int yNum, int yDenom, SIZE* previous) {
  return s ? ScaleSize(&s->viewportExt, xNum, xDenom, yNum, yDenom, previous) : 0;
}

BOOL SurfSetViewportOrg(DrawSurface* s, int x, int y, POINT* previous) {
  return s ? SetPoint(&s->viewportOrg, x, y, previous) : 0;
}

BOOL SurfGetViewportOrg(DrawSurface* s, POINT* out) {
  if (!s || !out) return 0;
  *out = s->viewportOrg;
  return 1;
}

BOOL SurfOffsetViewportOrg(DrawSurface* s, int dx, int dy, POINT* previous) {
  if (!s) return 0;
  return SetPoint(&s->viewportOrg, Sat(0LL + s->viewportOrg.x + dx), Sat(0LL + s->viewportOrg.y + dy), previous);
}

// ---------------------------------------------------------------------------
// Conversions: every step in double precision, the division before the
// multiplication, so design coordinates never overflow on the way.

static bool gSurfMoveShortcut = true;
void SurfSetMoveShortcut(bool on) { gSurfMoveShortcut = on; }

// With v 150, window origin 100 and extent 1000, viewport extent 500 and origin 10, this is 50 /
// 1000 * 500 + 10 = 35. Swapping the window and viewport arguments gives the inverse, which is how
// SurfDPtoLP uses it.
static double ToDeviceD(LONG v, LONG wOrg, LONG wExt, LONG vExt, LONG vOrg) {
  return (static_cast<double>(v) - static_cast<double>(wOrg)) / static_cast<double>(wExt) * static_cast<double>(vExt) +
         static_cast<double>(vOrg);
}

// Equal window and viewport extents on an axis: (v - wOrg) / e * e is within
// a few units in the last place of v - wOrg (below 2^33), far less than the
// half that the rounding would need to move, so the mapping comes to the
// integer v - wOrg + vOrg, held to the 32-bit range as DrawFloor holds it.
static LONG Moved(LONG v, LONG wOrg, LONG vOrg) {
  const long long t = static_cast<long long>(v) - wOrg + vOrg;
  return t > INT_MAX ? INT_MAX : (t < INT_MIN ? INT_MIN : static_cast<LONG>(t));
}

BOOL SurfLPtoDP(const DrawSurface* s, const POINT* src, POINT* dst, int count) {
  // A count of 0 succeeds even with null arrays.
  if (!s || count < 0 || (count > 0 && (!src || !dst))) return 0;
  // Both axes must qualify, otherwise both take the general formula. Zero extents are equal as
  // well but describe no plain move, so they are excluded.
  if (s->windowExt.cx == s->viewportExt.cx && s->windowExt.cy == s->viewportExt.cy && s->windowExt.cx &&
      s->windowExt.cy && gSurfMoveShortcut) {
    for (int i = 0; i < count; ++i) {
      const POINT p = src[i];
      dst[i].x = Moved(p.x, s->windowOrg.x, s->viewportOrg.x);
      dst[i].y = Moved(p.y, s->windowOrg.y, s->viewportOrg.y);
    }
    return 1;
  }
  for (int i = 0; i < count; ++i) {
    // The whole point is copied before either coordinate is written, which is what lets source and
    // destination be the same array.
    POINT p = src[i];
    // Halves go up whatever the sign: 2.5 becomes 3 and -2.5 becomes -2.
    dst[i].x = DrawFloor(ToDeviceD(p.x, s->windowOrg.x, s->windowExt.cx, s->viewportExt.cx, s->viewportOrg.x) + 0.5);
    dst[i].y = DrawFloor(ToDeviceD(p.y, s->windowOrg.y, s->windowExt.cy, s->viewportExt.cy, s->viewportOrg.y) + 0.5);
  }
  return 1;
}

static LONG Clamp(LONG v, int limit) { return v > limit ? limit : (v < -limit ? -limit : v); }

// Each coordinate is held on its own, so a segment with an end outside the square can change its
// slope; SurfMapClipPolygon clips along the segment instead.
BOOL SurfLPtoDPClamped(const DrawSurface* s, const POINT* src, POINT* dst, int count) {
  if (!SurfLPtoDP(s, src, dst, count)) return 0;
  int limit = SurfCoordLimit(s);
  for (int i = 0; i < count; ++i) {
    dst[i].x = Clamp(dst[i].x, limit);
    dst[i].y = Clamp(dst[i].y, limit);
  }
  return 1;
}

// Not an exact inverse of SurfLPtoDP because both directions round. With zero origins, window
// extent 1000 and viewport extent 250, logical 3 maps to 0.75, hence device 1, which comes back as
// 4.
BOOL SurfDPtoLP(const DrawSurface* s, const POINT* src, POINT* dst, int count) {
  if (!s || count < 0 || (count > 0 && (!src || !dst))) return 0;
  for (int i = 0; i < count; ++i) {
    POINT p = src[i];
    dst[i].x = DrawFloor(ToDeviceD(p.x, s->viewportOrg.x, s->viewportExt.cx, s->windowExt.cx, s->windowOrg.x) + 0.5);
    dst[i].y = DrawFloor(ToDeviceD(p.y, s->viewportOrg.y, s->viewportExt.cy, s->windowExt.cy, s->windowOrg.y) + 0.5);
  }
  return 1;
}

void SurfLPtoDPDouble(const DrawSurface* s, const POINT* p, double* x, double* y) {
  // With a null surface or point the outputs are left unwritten, so callers should not count on
  // them being set.
  if (!s || !p) return;
  if (x) *x = ToDeviceD(p->x, s->windowOrg.x, s->windowExt.cx, s->viewportExt.cx, s->viewportOrg.x);
  if (y) *y = ToDeviceD(p->y, s->windowOrg.y, s->windowExt.cy, s->viewportExt.cy, s->viewportOrg.y);
}

// A length has no position, so the origins play no part. The rounding is not symmetric: at a ratio
// of 500 / 1000 a length of 3 gives 2, but -3 gives -1.
static int ScaleLength(LONG num, LONG den, int length) {
  return DrawFloor(static_cast<double>(num) / static_cast<double>(den) * length + 0.5);
}

// Without a surface a length passes through these four functions unchanged.
int SurfScaleX(const DrawSurface* s, int length) { return s ? ScaleLength(s->viewportExt.cx, s->windowExt.cx, length) : length; }
int SurfScaleY(const DrawSurface* s, int length) { return s ? ScaleLength(s->viewportExt.cy, s->windowExt.cy, length) : length; }
int SurfUnscaleX(const DrawSurface* s, int length) { return s ? ScaleLength(s->windowExt.cx, s->viewportExt.cx, length) : length; }
int SurfUnscaleY(const DrawSurface* s, int length) { return s ? ScaleLength(s->windowExt.cy, s->viewportExt.cy, length) : length; }

int SurfGetDeviceCaps(const DrawSurface* s, int index) {
  int value;
  if (s) {
    value = GetDeviceCaps(s->hdc, index);
  } else {
    HDC screen = GetDC(nullptr);
    value = GetDeviceCaps(screen, index);
    ReleaseDC(nullptr, screen);
  }
  if (index == TECHNOLOGY && value == 11) value = DT_RASPRINTER;
  return value;
}

int SurfCoordLimit(const DrawSurface* s) {
  if (!s) return SURF_LIMIT_OTHER;
  // Asks the context directly, without the translation of 11 in SurfGetDeviceCaps; that makes no
  // difference here, as neither 11 nor DT_RASPRINTER equals DT_RASDISPLAY.
  return GetDeviceCaps(s->hdc, TECHNOLOGY) == DT_RASDISPLAY ? SURF_LIMIT_DISPLAY : SURF_LIMIT_OTHER;
}

// The origin lives in the context alone and is passed on without any mapping.
BOOL SurfSetBrushOrg(DrawSurface* s, int x, int y, POINT* previous) {
  return s ? SetBrushOrgEx(s->hdc, x, y, previous) : 0;
}

BOOL SurfGetBrushOrg(DrawSurface* s, POINT* out) { return s ? GetBrushOrgEx(s->hdc, out) : 0; }

// ---------------------------------------------------------------------------
// The limit square

int SurfLimitTest(LONG v, int limit) { return v > limit ? limit : (v < -limit ? -limit : 0); }

static long long LimitTest64(long long v, int limit) { return v > limit ? limit : (v < -limit ? -limit : 0); }

POINT SurfClipSegmentEnd(POINT a, POINT b, int limit) {
  // Example with limit 6000, a (0, 0) and b (16000, 8000): the y step has t 0.75 and gives (12000,
  // 6000), then the x step has t 0.5 and gives (6000, 3000), still on the line.
  long long x = b.x, y = b.y;
  long long limY = LimitTest64(y, limit), limX = LimitTest64(x, limit);
  if (limY != 0 && b.y != a.y) {
    double t = static_cast<double>(limY - a.y) / static_cast<double>(static_cast<long long>(b.y) - a.y);
    // A t outside 0 to 1 means the segment does not cross this edge, as when both ends lie beyond
    // the same side; the coordinate is then left for the final clamp.
    if (t >= 0.0 && t <= 1.0) {
      x = a.x + static_cast<long long>(std::trunc(t * static_cast<double>(static_cast<long long>(b.x) - a.x)));
      y = limY;
      // Shortening the segment in y also moves x, so the x test must be made again: b (8000,
      // 16000) becomes (3000, 6000) and needs no x step.
      limX = LimitTest64(x, limit);
    }
  }
  if (limX != 0 && x != a.x) {
    double t = static_cast<double>(limX - a.x) / static_cast<double>(x - a.x);
    if (t >= 0.0 && t <= 1.0) {
      // Uses the y left by the first step, not b.y, so that the shortened segment is the one being
      // cut.
      y = a.y + static_cast<long long>(std::trunc(t * static_cast<double>(y - a.y)));
      x = limX;
    }
  }
  // Guarantees a result within the square even for a segment that misses it altogether; such an
  // end is moved to the edge.
  if (x > limit) x = limit;
  if (x < -limit) x = -limit;
  if (y > limit) y = limit;
  if (y < -limit) y = -limit;
  return POINT{static_cast<LONG>(x), static_cast<LONG>(y)};
}

// Each segment can write two points, so 5 points need at most 8 and get room for 10. The floor of
// minCount covers the padding SurfClipPolyline adds.
int SurfClipCapacity(int count, int minCount) {
  long long n = count > 0 ? 2LL * count : 0;
  if (n < minCount) n = minCount;
  if (n < 1) n = 1;
  return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

static bool Inside(POINT p, int limit) { return SurfLimitTest(p.x, limit) == 0 && SurfLimitTest(p.y, limit) == 0; }

// Segments wholly outside are not dropped but held to the edge. With limit 6000, the points (0,
// 0), (12000, 0), (12000, 3000) give (0, 0), (6000, 0), (6000, 3000). The output must not overlap
// the input, since two points per segment let writing run ahead of reading.
int SurfClipPolyline(const POINT* pts, int count, POINT* out, int minCount, int limit) {
  if (!pts || !out || count <= 0) return 0;
  int n = 0;
  auto append = [&](POINT p) {
    // Neighbouring segments share a vertex, which would otherwise be written twice.
    if (n > 0 && out[n - 1].x == p.x && out[n - 1].y == p.y) return;
    out[n++] = p;
  };
  if (count == 1) {
    // A lone point: held inside the square like any end.
    append(POINT{Clamp(pts[0].x, limit), Clamp(pts[0].y, limit)});
  }
  // Every point inside: each segment gives its ends, that is the points
  // themselves less repeats.
  bool inside = count > 1;
  // Stops at the first point outside, after which the segment loop below does the work instead.
  for (int i = 0; i < count && inside; ++i) inside = Inside(pts[i], limit);
  if (inside)
    for (int i = 0; i < count; ++i) append(pts[i]);
  for (int i = 1; i < count && !inside; ++i) {
    POINT a = pts[i - 1], b = pts[i];
    bool inA = Inside(a, limit), inB = Inside(b, limit);
    POINT sa = a, sb = b;
    if (!inA && inB) {
      sa = SurfClipSegmentEnd(b, a, limit);
    } else if (inA && !inB) {
      sb = SurfClipSegmentEnd(a, b, limit);
    } else if (!inA && !inB) {
      // Both ends are computed from the original a and b, so rounding in one does not affect the
      // other.
      sb = SurfClipSegmentEnd(a, b, limit);
      sa = SurfClipSegmentEnd(b, a, limit);
    }
    append(sa);
    append(sb);
  }
  // At least one point has been written by now, because the first append always stores its point;
  // out[n - 1] therefore exists.
  while (n < minCount) {
    out[n] = out[n - 1];
    ++n;
  }
  return n;
}

// ---------------------------------------------------------------------------
// Scratch buffers

static const size_t kScratchSize[3] = {4000, 4000, 2000};
// Locked once and shared by all callers: two overlapping uses of the same number would overwrite
// each other's data.
static void* g_scratch[3] = {nullptr, nullptr, nullptr};

void* SurfScratchGet(int which, size_t bytes, SurfScratch* sc) {
  // Cleared first so that SurfScratchDone may also be called after a failed request.
  sc->data = nullptr;
  sc->temporary = nullptr;
  if (which < 1 || which > 3) return nullptr;
  int i = which - 1;
  // Buffer 1 holds 4000 bytes, that is 500 points of 8 bytes; a request for 501 takes a temporary
  // block.
  if (bytes <= kScratchSize[i]) {
    if (!g_scratch[i]) {
      HGLOBAL h = SurfGlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kScratchSize[i]);
      if (!h) return nullptr;
      g_scratch[i] = GlobalLock(h);
      if (!g_scratch[i]) {
        GlobalFree(h);
        return nullptr;
      }
    }
    // Zeroed only when first made, so the data of the previous user may still be there; a
    // temporary block always starts as zeros.
    sc->data = g_scratch[i];
    return sc->data;
  }
  HGLOBAL h = SurfGlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
  if (!h) return nullptr;
  sc->data = GlobalLock(h);
  if (!sc->data) {
    GlobalFree(h);
    return nullptr;
  }
  sc->temporary = h;
  return sc->data;
}

void SurfScratchDone(SurfScratch* sc) {
  // A shared buffer has no temporary handle and stays allocated for the next request.
  if (sc->temporary) {
    GlobalUnlock(sc->temporary);
    GlobalFree(sc->temporary);
  }
  sc->temporary = nullptr;
  sc->data = nullptr;
}

POINT* SurfMapClipPolygon(DrawSurface* s, const POINT* points, int* count) {
  if (!count) return nullptr;
  // The input is read and then cleared at once, so each failing exit already reports 0 points.
  int n = *count;
  *count = 0;
  if (!s || !points || n <= 0) return nullptr;
  SurfScratch mapped;
  POINT* dev = static_cast<POINT*>(SurfScratchGet(1, static_cast<size_t>(n) * sizeof(POINT), &mapped));
  if (!dev) return nullptr;
  SurfLPtoDP(s, points, dev, n);
  // Sixteen bytes are two points, giving 2n + 2 places. Clipping writes at most 2n - 2 points for
  // n above 1 and one for a single point, which leaves room for the points added below. GPTR
  // memory is fixed, so the handle is itself the pointer.
  HGLOBAL h = SurfGlobalAlloc(GPTR, (static_cast<size_t>(n) + 1) * 16);
  POINT* out = static_cast<POINT*>(h);
  if (!out) {
    SurfScratchDone(&mapped);
    return nullptr;
  }
  int m = SurfClipPolyline(dev, n, out, 1, SurfCoordLimit(s));
  // A polygon that shrinks to a single point is given a second one beside it, so the caller never
  // receives just one.
  if (m == 1) {
    out[1] = POINT{out[0].x + 1, out[0].y};
    m = 2;
  }
  // Closure is judged on the caller's points, because clipping can separate the ends. With limit
  // 6000 and 1:1 mapping, a start at (12000, 0) whose neighbours are (0, -6000) and (0, 6000) is
  // cut to (6000, -3000) on the first edge and (6000, 3000) on the last; repeating out[0] closes
  // the gap.
  bool closed = n > 2 && points[0].x == points[n - 1].x && points[0].y == points[n - 1].y;
  if (closed && m > 0 && (out[0].x != out[m - 1].x || out[0].y != out[m - 1].y)) out[m++] = out[0];
  SurfScratchDone(&mapped);
  if (m == 0) {
    GlobalFree(h);
    return nullptr;
  }
  *count = m;
  return out;
}

// ---------------------------------------------------------------------------
// Saved states

int SurfSaveDC(DrawSurface* s) {
  if (!s) return 0;
  // Allocated before SaveDC, so running out of memory here leaves the context untouched; the later
  // failures undo the save with RestoreDC(-1).
  SurfSavedState* state = static_cast<SurfSavedState*>(SurfGlobalAlloc(GPTR, sizeof(SurfSavedState)));
  if (!state) return 0;
  // The context's level is stored separately since it can differ from the depth returned: a
  // wrapped context already saved twice gives level 3 for depth 1.
  state->level = SaveDC(s->hdc);
  if (state->level == 0) {
    GlobalFree(state);
    return 0;
  }
  state->copy = *s;
  if (!s->stateStack) {
    s->stateStack = static_cast<SurfSavedState**>(SurfGlobalAlloc(GPTR, SURF_MAX_SAVED * sizeof(SurfSavedState*)));
    if (!s->stateStack) {
      RestoreDC(s->hdc, -1);
      GlobalFree(state);
      return 0;
    }
  }
  if (s->stackTop >= SURF_MAX_SAVED - 1) {
    RestoreDC(s->hdc, -1);
    GlobalFree(state);
    return 0;
  }
  s->stateStack[++s->stackTop] = state;
  return s->stackTop + 1;
}

BOOL SurfRestoreDC(DrawSurface* s, int level) {
  if (!s || !s->stateStack || level == 0) return 0;
  // With three states saved (stackTop 2), level 2 means index 1, -1 means index 2 and -3 means
  // index 0.
  int target = level > 0 ? level - 1 : s->stackTop + level + 1;
  if (target < 0 || target > s->stackTop) return 0;
  while (s->stackTop > target) GlobalFree(s->stateStack[s->stackTop--]);
  SurfSavedState* state = s->stateStack[target];
  // Going back to this level also drops the newer levels of the context, matching the newer states
  // just freed.
  RestoreDC(s->hdc, state->level);
  // Only the mapping is copied back. The saved copy also holds the stack pointer and depth of that
  // moment, which would be stale now.
  s->mapMode = state->copy.mapMode;
  s->windowExt = state->copy.windowExt;
  s->viewportExt = state->copy.viewportExt;
  s->windowOrg = state->copy.windowOrg;
  s->viewportOrg = state->copy.viewportOrg;
  GlobalFree(state);
  s->stateStack[s->stackTop--] = nullptr;
  // Releasing the emptied array keeps the rule that stateStack is null while nothing is saved;
  // SurfSaveDC makes a new one when needed.
  if (s->stackTop < 0) {
    GlobalFree(s->stateStack);
    s->stateStack = nullptr;
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Rectangles

RECT* RectSet(RECT* r, LONG left, LONG top, LONG right, LONG bottom) {
  r->left = left;
  r->top = top;
  r->right = right;
  r->bottom = bottom;
  return r;
}

// Counts as empty for RectIsEmptyYUp, as left 1 is not below right -1.
RECT* RectSetInverted(RECT* r) { return RectSet(r, 1, -1, -1, 1); }

// Equal edges count as empty, so a rectangle without width or height is empty too.
BOOL RectIsEmptyYUp(const RECT* r) { return !(r->left < r->right && r->bottom < r->top); }

RECT* RectOffset(RECT* r, LONG dx, LONG dy) {
  // Each edge is held to the 32-bit range by itself, so a rectangle pushed against the end of the
  // range gets smaller instead of wrapping round.
  r->left = Sat(0LL + r->left + dx);
  r->right = Sat(0LL + r->right + dx);
  r->top = Sat(0LL + r->top + dy);
  r->bottom = Sat(0LL + r->bottom + dy);
  return r;
}
