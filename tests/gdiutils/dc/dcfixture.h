// A started path renderer with stand-in services, and 24-bit memory device
// contexts wrapped as drawing surfaces.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "color/clrmodel.h"
#include "gdiutils/gdudc.h"
#include "platform/gdi/wingdi.h"
#include "suite/runtime/surface.h"

namespace gdutest {

// An inline function's local static is one object in every test file that includes this header, so
// the hooks and the tests share one log.
inline std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}
// Which service start fails (0: none), by start order 1-5.
inline int& FailingService() {
  static int which = 0;
  return which;
}

// The lambdas capture nothing, so they reach the log and the failure choice through the shared
// accessors. Only hmInit and hmExit pass through to the real function; the others log their name
// and report a result. With FailingService() at 3, bmpOpen is logged and returns 0.
inline GduServiceHooks RecordingServices() {
  GduServiceHooks h{};
  // The name is logged before the test, and && skips HmInit when this start is meant to fail.
  h.hmInit = [] { Calls().push_back("HmInit"); return BOOL(FailingService() != 1 && HmInit()); };
  h.hmExit = [] { Calls().push_back("HmExit"); return HmExit(); };
  h.inkOpen = [] { Calls().push_back("ClrInkOpen"); return BOOL(FailingService() != 2); };
  h.inkClose = [] { Calls().push_back("ClrInkClose"); return BOOL(1); };
  h.bmpOpen = [] { Calls().push_back("BmpOpen"); return int(FailingService() != 3); };
  h.bmpClose = [] { Calls().push_back("BmpClose"); return 1; };
  h.bmpInitList = [] { Calls().push_back("BmpInitList"); return int(FailingService() != 4); };
  h.bmpFreeList = [] { Calls().push_back("BmpFreeList"); return 1; };
  h.fmStartup = [] { Calls().push_back("FmStartup"); return BOOL(FailingService() != 5); };
  h.fmShutdown = [] { Calls().push_back("FmShutdown"); return BOOL(1); };
  return h;
}

// A memory context holding a 24-bit top-down picture, white.
struct MemoryDC {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  BYTE* bits = nullptr;
  int width, height, stride;
  DrawSurface* surface = nullptr;

  // The order matters: Clear writes through bits, so the section must exist first, and the bitmap
  // is selected before the context is wrapped.
  MemoryDC(int w, int h, HDC reference = nullptr) : width(w), height(h) {
    dc = CreateCompatibleDC(reference);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    // A negative height puts the top row first in memory, which lets Set and At index rows as y *
    // stride.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* p = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<BYTE*>(p);
    // Rows of a DIB are padded to four bytes: 10 pixels take 30 bytes and a stride of 33 / 4 * 4 =
    // 32.
    stride = ((w * 3 + 3) / 4) * 4;
    old = SelectObject(dc, bitmap);
    Clear(RGB(255, 255, 255));
    surface = SurfWrapDC(dc);
  }
  ~MemoryDC() {
    if (surface) SurfUnwrapDC(surface);
    // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
    // first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  void Clear(COLORREF c) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) Set(x, y, c);
  }
  void Set(int x, int y, COLORREF c) {
    BYTE* p = bits + y * stride + 3 * x;
    // A 24-bit DIB stores blue, green, red, the reverse of COLORREF's order.
    p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
  }
  COLORREF At(int x, int y) const {
    const BYTE* p = bits + y * stride + 3 * x;
    return RGB(p[2], p[1], p[0]);
  }
  // GDI may batch its drawing, so it is flushed before the bits are read directly. The copy
  // includes the padding of each row.
  std::vector<BYTE> Pixels() const {
    GdiFlush();
    return std::vector<BYTE>(bits, bits + size_t(stride) * height);
  }
  // Logical y up: the window's y runs opposite to the device's.
  void YUp(int scale = 1) {
    // The mode comes first because GDI ignores extents in its fixed mapping modes. With height 50
    // and scale 10, logical y 100 lands on device row 50 - 100 * 50 / 500 = 40.
    SurfSetMapMode(surface, MM_ANISOTROPIC);
    SurfSetWindowExt(surface, width * scale, height * scale, nullptr);
    SurfSetViewportExt(surface, width, -height, nullptr);
    SurfSetViewportOrg(surface, 0, height, nullptr);
  }
};

class DcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Calls().clear();
    FailingService() = 0;
    GduServiceHooks hooks = RecordingServices();
    GduSetServiceHooks(&hooks);
    ASSERT_EQ(1, GduStartup());
    // Start-up has filled the log, and a test should see only the calls it causes itself.
    Calls().clear();
  }
  void TearDown() override {
    GduSetDrawObserver(nullptr, nullptr);
    GduSetDcFountainColourSource(nullptr);
    // The hooks stay installed until the shutdown has run, so its calls are recorded too.
    GduShutdown();
    GduSetServiceHooks(nullptr);
  }
  UdxGdiParams Context(DrawSurface* surface) {
    UdxGdiParams p;
    UdxGdiParamsInit(&p, surface, nullptr);
    return p;
  }
};

inline FillRecord Uniform(COLORREF c) {
  FillRecord f;
  std::memset(&f, 0, sizeof f);
  FillSetI16(&f, FILL_OFF_TYPE, FILL_UNIFORM);
  ColourRecord rgb = ClrMakeRgb(GetRValue(c), GetGValue(c), GetBValue(c));
  ClrRecordStore(&rgb, f.bytes + 4);
  return f;
}

// The angle is in millionths of a degree (90000000 is a right angle) and the pad is a percentage
// at each end, 50 leaving nothing between. The two end colours are red and blue.
inline FillRecord Fountain(int kind, int steps, int angle = 0, int pad = 0) {
  FillRecord f;
  std::memset(&f, 0, sizeof f);
  FillSetI16(&f, FILL_OFF_TYPE, FILL_FOUNTAIN);
  FillSetI16(&f, FOUNT_OFF_SUBTYPE, kind);
  FillSetI16(&f, FOUNT_OFF_STEPS, steps);
  FillSetI32(&f, FOUNT_OFF_ANGLE, angle);
  FillSetI16(&f, FOUNT_OFF_EDGEPAD, pad);
  FillSetI16(&f, FOUNT_OFF_COLOURCOUNT, 2);
  ColourRecord a = ClrMakeRgb(255, 0, 0), b = ClrMakeRgb(0, 0, 255);
  ClrRecordStore(&a, f.bytes + FOUNT_OFF_COLOURS);
  ClrRecordStore(&b, f.bytes + FOUNT_OFF_COLOURS + FOUNT_COLOUR_ENTRY);
  return f;
}

// Band colour k of n: a distinct grey-blue per band.
inline COLORREF BandColour(int k) { return RGB(10 + (k * 37) % 200, 20 + (k * 11) % 200, 200 - (k * 5) % 150); }

inline int& LastBandCount() {
  static int n = 0;
  return n;
}

// Stands in for the renderer's own band colours. The count is noted even when the call then fails,
// and the block is handed back unlocked through out.
inline BOOL BandColours(UdxGdiParams*, const FillRecord*, int n, HmHandle* out) {
  LastBandCount() = n;
  void* mem = nullptr;
  if (n < 1 || !HmAllocLock(out, &mem, DWORD(n) * sizeof(ColourRecord))) return 0;
  ColourRecord* r = static_cast<ColourRecord*>(mem);
  for (int k = 0; k < n; ++k) {
    COLORREF c = BandColour(k);
    r[k] = ClrMakeRgb(GetRValue(c), GetGValue(c), GetBValue(c));
  }
  HmUnlock(*out);
  return 1;
}

// The two vectors run in parallel; Add is the one place that grows them, which keeps their lengths
// equal.
struct Path {
  std::vector<PathPoint> points;
  std::vector<BYTE> types;
  Path& Move(int x, int y, BYTE extra = 0) { return Add(x, y, PATH_MOVE | extra); }
  Path& Line(int x, int y, BYTE extra = 0) { return Add(x, y, PATH_LINE | extra); }
  Path& Curve(int x1, int y1, int x2, int y2, int x3, int y3, BYTE extra = 0) {
    Add(x1, y1, PATH_CONTROL);
    Add(x2, y2, PATH_CONTROL);
    return Add(x3, y3, PATH_CURVE_END | extra);
  }
  Path& Add(int x, int y, BYTE t) {
    points.push_back(PathPoint{x, y});
    types.push_back(t);
    return *this;
  }
  // A closed rectangle, the move-to and the last node carrying 0x08.
  Path& Rect(int l, int t, int r, int b) {
    // Five nodes result, the last repeating the first point.
    Move(l, t, PATH_CLOSED);
    Line(r, t);
    Line(r, b);
    Line(l, b);
    return Line(l, t, PATH_CLOSED);
  }
  int Count() const { return static_cast<int>(points.size()); }
};

inline OutlineRecord Outline(int width, int flags = OUTLINE_SOLID) {
  OutlineRecord o;
  OutlineRecordSetNone(&o);
  o.flags = static_cast<uint16_t>(flags);
  o.width = width;
  o.nibStretch = 100;
  XfSetIdentity(&o.penMatrix);
  o.colour = ClrMakeRgb(0, 0, 0);
  return o;
}

// Records what the renderer sends to the device.
struct Observed {
  struct Call {
    int kind;
    std::vector<POINT> points;
  };
  std::vector<Call> calls;
  Observed() { GduSetDrawObserver(&Observed::Take, this); }
  ~Observed() { GduSetDrawObserver(nullptr, nullptr); }
  // The user pointer is the Observed object itself, so the destructor takes the observer away
  // before that object dies. The points are copied and outlive the callback.
  static void Take(int kind, const POINT* p, int n, void* user) {
    static_cast<Observed*>(user)->calls.push_back(Call{kind, std::vector<POINT>(p, p + n)});
  }
  int Count(int kind) const {
    int n = 0;
    for (const Call& c : calls) n += c.kind == kind;
    return n;
  }
};

}  // namespace gdutest
