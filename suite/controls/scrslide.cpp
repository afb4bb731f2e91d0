// The scroll slider: registration, the window data, the scroll codes, the
// drag step, the tick scale, the fills of the track and the thumb.
#include "suite/controls/scrslide.h"

#include <cstdint>

#include "platform/gdi/rect.h"
#include "platform/gdi/wingdi.h"
#include "platform/user/controls.h"
#include "platform/user/resload.h"
#include "platform/user/vkeys.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "suite/runtime/config.h"
#include "suite/runtime/reslib.h"

namespace {

// Byte offsets of the five 32-bit values kept in each slider's window data. kExtra is their total
// size and goes into cbWndExtra, so a new value must sit before it and raise it by 4. The two
// colours are read only by the default fill kind.
enum { kMin = 0, kMax = 4, kPos = 8, kFirst = 12, kSecond = 16, kExtra = 20 };

// The thumb metrics, recomputed from the slider's cross size before each use.
struct Metrics {
  // Length runs along the track and depth across it; half is length / 2 (7 or 5) and is also the
  // margin the track leaves at both ends, so that the thumb fits when centred on an end.
  int length, depth, half;
  int t;  // where the track's cross extent ends
};
// The grab offset of the running drag (one slider holds the capture).
int g_grab = 0;
// Loaded by ThumbBitmap on first use and shared by every slider in the process, so no caller may
// delete it.
HBITMAP g_thumb = nullptr;

bool Vertical(HWND hwnd) { return (GetWindowLongA(hwnd, GWL_STYLE) & SSS_VERTICAL) != 0; }
int Min(HWND hwnd) { return GetWindowLongA(hwnd, kMin); }
int Max(HWND hwnd) { return GetWindowLongA(hwnd, kMax); }
int Pos(HWND hwnd) { return GetWindowLongA(hwnd, kPos); }

// Guards the exported functions: a null or destroyed window beeps and makes them return early. It
// tests only that the window exists, so the caller must pass a real slider, because the accessors
// read fixed offsets in its window data.
bool Missing(HWND hwnd) {
  if (hwnd && IsWindow(hwnd)) return false;
  MessageBeep(MB_OK);
  return true;
}

// The cross size alone picks the thumb size. A horizontal slider 25 pixels high gives s = 24, so
// the thumb is 15 by 14, half is 7 and t is 24 - 0 - 14 - 2 = 8. The thumb then covers rows 10 to
// 23, two below the track's end.
Metrics MetricsOf(HWND hwnd) {
  RECT c;
  GetClientRect(hwnd, &c);
  int s = Vertical(hwnd) ? c.right - c.left - 1 : c.bottom - c.top - 1;
  Metrics m{};
  if (s < 23) {
    m.length = 10;
    m.depth = 10;
  } else {
    m.length = 15;
    m.depth = 14;
  }
  m.half = m.length / 2;
  // Both depths are even, so the parity term takes one pixel off when s is odd: s = 25 gives t =
  // 8, the same as s = 24.
  m.t = s - ((s & 1) ^ (m.depth & 1)) - m.depth - 2;
  return m;
}

// The track length (client length less h at both ends).
int TrackLength(HWND hwnd, const Metrics& m) {
  RECT c;
  GetClientRect(hwnd, &c);
  return Vertical(hwnd) ? (c.bottom - c.top) - 2 * m.half : (c.right - c.left) - 2 * m.half;
}

// The thumb centre along the track, in client coordinates.
int ThumbCentre(HWND hwnd, const Metrics& m) {
  RECT c;
  GetClientRect(hwnd, &c);
  int range = Max(hwnd) - Min(hwnd);
  int len = TrackLength(hwnd, m);
  // An empty range has no scale to divide by, so the centre stays at the track's top or left end.
  if (range == 0) return Vertical(hwnd) ? c.top + m.half - 1 : c.left + m.half;
  // A vertical slider has its maximum at the top, so the distance is measured from the maximum.
  // With range 0 to 100, track length 100, half 5 and position 30, the centre is 0 + 5 - 1 + 70 =
  // 74. The 64-bit product keeps large ranges from overflowing.
  if (Vertical(hwnd)) return c.top + m.half - 1 + static_cast<int>(int64_t(len) * (Max(hwnd) - Pos(hwnd)) / range);
  return c.left + m.half + static_cast<int>(int64_t(len) * (Pos(hwnd) - Min(hwnd)) / range);
}

// Tells the parent and changes nothing here: the thumb moves only when someone calls
// ScrollSliderSetPos, as ScrollSliderHandleScroll does. The position travels in the high word, so
// it must fit 16 bits, and a negative one reads back correctly only as a signed short.
void Notify(HWND hwnd, int code, int position) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  SendMessageA(parent, Vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL,
               MAKEWPARAM(code, code == SB_THUMBTRACK ? position : 0), reinterpret_cast<LPARAM>(hwnd));
}

// Turns a mouse point into a value and reports it as SB_THUMBTRACK. An empty range or a zero track
// length sends nothing.
void TrackPoint(HWND hwnd, int x, int y) {
  Metrics m = MetricsOf(hwnd);
  int minimum = Min(hwnd), maximum = Max(hwnd);
  if (maximum == minimum) return;
  RECT c;
  GetClientRect(hwnd, &c);
  int len = TrackLength(hwnd, m);
  if (len == 0) return;
  // Only x takes the grab offset, because Press leaves it at 0 for vertical sliders.
  x += g_grab;
  // The offset grows towards the maximum in both orientations, hence the count upwards from the
  // bottom when vertical. It can be negative or exceed the track length when the mouse leaves the
  // track; ScrollSliderValueAt clamps the result.
  int a = Vertical(hwnd) ? (c.bottom - y) - (c.top + m.half) : x - (c.left + m.half);
  Notify(hwnd, SB_THUMBTRACK, ScrollSliderValueAt(minimum, maximum, len, a));
}

// Takes a 64-bit value so that sums beyond the int range are limited before they are narrowed.
int Clamp(int64_t v, int lo, int hi) { return static_cast<int>(v < lo ? lo : (v > hi ? hi : v)); }

void FillSolid(HDC dc, const RECT& r, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

int Channel(COLORREF c, int shift) { return (c >> shift) & 0xFF; }

// Strip k of 40 along the inner rectangle, clipped to it.
RECT Strip(const RECT& inner, bool vertical, int k) {
  RECT r = inner;
  int length = vertical ? inner.bottom - inner.top : inner.right - inner.left;
  // Rounding down leaves gaps between strips of one fixed size, so each is one pixel wider and the
  // next paints over the overlap. For length 100, strip 1 covers 2 to 5 and strip 2 starts at 5;
  // strip 39 covers 97 to 100.
  int from = k * length / 40, width = length / 40 + 1;
  if (vertical) {
    r.top = inner.top + from;
    r.bottom = r.top + width;
  } else {
    r.left = inner.left + from;
    r.right = r.left + width;
  }
  IntersectRect(&r, &r, &inner);
  return r;
}

// A ramp over 40 strips from `from` at the minimum end to `to` at the
// maximum end (the bottom of a vertical slider is its minimum end).
void Ramp(HDC dc, const RECT& inner, bool vertical, COLORREF from, COLORREF to) {
  // Strip 0 is at the top of a vertical slider, which is the maximum end, so the colours change
  // places.
  if (vertical) {
    COLORREF swap = from;
    from = to;
    to = swap;
  }
  for (int k = 0; k < 40; ++k) {
    int ch[3];
    // The weights 39 - k and k add up to 39, so strip 0 has exactly the first colour and strip 39
    // exactly the second.
    for (int i = 0; i < 3; ++i) ch[i] = (Channel(from, 8 * i) * (39 - k) + Channel(to, 8 * i) * k) / 39;
    FillSolid(dc, Strip(inner, vertical, k), RGB(ch[0], ch[1], ch[2]));
  }
}

// One colour channel from a hue in tenths of a degree. The hue is wrapped into 0 to 3599 first, as
// callers pass it shifted by a third of a turn either way. m1 and m2 are the channel's low and
// high levels in thousandths; the result is 0 to 255.
int HueChannel(int m1, int m2, int h) {
  h %= 3600;
  if (h < 0) h += 3600;
  int v;
  if (h < 600)
    v = m1 + (m2 - m1) * h / 600;
  else if (h < 1800)
    v = m2;
  else if (h < 2400)
    v = m1 + (m2 - m1) * (2400 - h) / 600;
  else
    v = m1;
  return v * 255 / 1000;
}

// With the fixed lightness and saturation m2 is 1000 and m1 is 0, which gives pure hues. Hue 0
// asks for 1200, 0 and 2400 and yields 255, 0, 0; hue 600 asks for 1800, 600 and 3000 and yields
// 255, 255, 0.
COLORREF HueColor(int hue) {
  const int l = 500, s = 1000;
  int m2 = l <= 500 ? l * (s + 1000) / 1000 : l + s - l * s / 1000;
  int m1 = 2 * l - m2;
  return RGB(HueChannel(m1, m2, hue + 1200), HueChannel(m1, m2, hue), HueChannel(m1, m2, hue - 1200));
}

void Triangle(HDC dc, POINT a, POINT b, POINT c, int stock) {
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(stock));
  // Polygon draws its outline with the current pen, so the pen must match the brush or the edge
  // would show in another colour.
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(stock == BLACK_BRUSH ? BLACK_PEN : WHITE_PEN));
  POINT p[3] = {a, b, c};
  Polygon(dc, p, 3);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
}

void Fill(HWND hwnd, HDC dc, const RECT& inner) {
  bool vertical = Vertical(hwnd);
  // Bits 4 to 7 of the window style select the fill. Kinds without a case of their own ramp
  // between the two colours set by ScrollSliderSetColors.
  int kind = (GetWindowLongA(hwnd, GWL_STYLE) >> 4) & 0xF;
  int x = inner.left, y = inner.top, w = inner.right - inner.left, height = inner.bottom - inner.top;
  switch (kind) {
    case 0x2:
    case 0xA:
      Ramp(dc, inner, vertical, RGB(0, 0, 0), RGB(255, 255, 255));
      break;
    case 0x3:
    case 0xD:
      for (int k = 0; k < 40; ++k) {
        // These strips always run left to right, even on a vertical slider. Each is split at half
        // height: the upper part goes from 128 to 255 and the lower from 127 to 0, as g reaches
        // 255 * 39 / 78 = 127 in the last strip.
        RECT r = Strip(inner, false, k), upper = r, lower = r;
        upper.bottom = lower.top = r.top + (r.bottom - r.top) / 2;
        int g = 255 * k / 78;
        FillSolid(dc, upper, RGB(128 + g, 128 + g, 128 + g));
        FillSolid(dc, lower, RGB(127 - g, 127 - g, 127 - g));
      }
      break;
    case 0x4:
      FillRect(dc, &inner, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
      // The white and black triangles meet at the left edge and narrow to the right, so the gray
      // between them widens along the track.
      Triangle(dc, {x, y}, {x, y + height / 2}, {x + w - 1, y}, WHITE_BRUSH);
      Triangle(dc, {x, y + height - 1}, {x, y + height - 1 - height / 2}, {x + w - 1, y + height - 1}, BLACK_BRUSH);
      break;
    case 0x5: {
      RECT white{x, y + 1, x + w, y + 1 + height - 2};
      FillRect(dc, &white, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      Triangle(dc, {x, y}, {x, y + height - 1}, {x + w - 1, y + height / 2}, BLACK_BRUSH);
      break;
    }
    case 0x6:
      Ramp(dc, inner, vertical, RGB(0, 0, 0), RGB(255, 0, 0));
      break;
    case 0x7:
      Ramp(dc, inner, vertical, RGB(0, 0, 0), RGB(0, 255, 0));
      break;
    case 0x8:
      Ramp(dc, inner, vertical, RGB(0, 0, 0), RGB(0, 0, 255));
      break;
    case 0x9:
      for (int k = 0; k < 40; ++k) {
        // The hue makes a full turn from 0 to 3600, so both ends are red. The vertical form runs
        // backwards to keep hue 0 at the bottom.
        int hue = vertical ? 3600 - 3600 * k / 39 : 3600 * k / 39;
        FillSolid(dc, Strip(inner, vertical, k), HueColor(hue));
      }
      break;
    case 0xB:
      Ramp(dc, inner, vertical, RGB(128, 128, 128), RGB(0, 0, 255));
      break;
    default:
      Ramp(dc, inner, vertical, static_cast<COLORREF>(GetWindowLongA(hwnd, kFirst)),
           static_cast<COLORREF>(GetWindowLongA(hwnd, kSecond)));
      break;
  }
}

// The tick scale beyond the track: span pixels along it from `start`, depth
// across from `across`.
void Ticks(HWND hwnd, HDC dc, int start, int span, int across, int depth) {
  int count = Max(hwnd) - Min(hwnd);
  // An empty or reversed range is drawn as a single interval, which also keeps the divisions below
  // valid.
  if (count <= 0) count = 1;
  // The step depends on the number of values, one more than the range. For a range of 100 on 200
  // pixels it is 2, so n is 50 and the ticks lie 4 pixels apart.
  int g = ScrollSliderTickStep(span, count + 1);
  int major, minor;
  switch (count) {
    case 1000:
      major = 250, minor = 50;
      break;
    case 255:
      major = 64, minor = g <= 4 ? 16 : 32;
      break;
    case 360:
      major = 60, minor = 30;
      break;
    case 3600:
    case 3610:
      major = 600, minor = 300;
      break;
    default:
      major = 50, minor = g > 10 ? g : 10;
      break;
  }
  // A range of 255 counts as 256 here, so that the power-of-two steps divide it evenly.
  int n = count == 255 ? 256 / g : count / g;
  // A step above the count leaves no interval: the scale is then one
  // interval from end to end.
  if (n < 1) n = 1;
  bool vertical = Vertical(hwnd);
  HBRUSH brush = GetSysColorBrush(COLOR_BTNTEXT);
  // Both counters start full, so the first tick is a long one. They then add up values, not
  // pixels: with step 2, major 50 and minor 10, every fifth tick is two thirds long and every
  // twenty-fifth is full length.
  int majorCounter = major, minorCounter = minor;
  for (int i = 0; i <= n; ++i) {
    int size;
    // The last tick is full length whatever the counters say, since the range need not be a
    // multiple of the major interval.
    if (i == n) {
      size = depth;
    } else if (minorCounter >= minor) {
      if (majorCounter == major) {
        size = depth;
        majorCounter = 0;
      } else {
        size = depth * 2 / 3;
      }
      minorCounter = 0;
    } else {
      size = depth / 3;
    }
    majorCounter += g;
    minorCounter += g;
    // Each tick is placed from its own index instead of by adding a rounded spacing, so errors do
    // not build up and the last one lands exactly at span.
    int along = static_cast<int>(int64_t(i) * span / n);
    RECT r = vertical ? RECT{across, start - along, across + size, start - along + 1}
                      : RECT{start + along, across, start + along + 1, across + size};
    FillRect(dc, &r, brush);
  }
}

HBITMAP ThumbBitmap() {
  // A failed load leaves the handle null, so the next paint tries again; Thumb draws nothing
  // meanwhile.
  if (!g_thumb) {
    HINSTANCE res = RtResourceInstance();
    if (res) g_thumb = LoadBitmapA(res, MAKEINTRESOURCEA(SCROLLSLIDER_THUMB_BITMAP));
  }
  return g_thumb;
}

// The thumb drawn transparently through its mask at (x, y).
void Thumb(HDC dc, bool vertical, const Metrics& m, int x, int y) {
  HBITMAP bitmap = ThumbBitmap();
  if (!bitmap) return;
  HDC mem = CreateCompatibleDC(dc);
  if (!mem) return;
  HGDIOBJ old = SelectObject(mem, bitmap);
  // The bitmap holds four rows 16 pixels apart: small and large horizontal, then small and large
  // vertical. Each row has three pictures, at x = 0, 16 and 32, which the blits below combine.
  int row = (vertical ? 32 : 0) + (m.length == 15 ? 16 : 0);
  int w = vertical ? m.depth : m.length, h = vertical ? m.length : m.depth;
  BitBlt(dc, x, y, w, h, mem, 32, row, SRCAND);
  // The brush must be selected before the next blit, whose raster operation combines it with the
  // source and the screen.
  HGDIOBJ oldBrush = SelectObject(dc, GetSysColorBrush(COLOR_BTNFACE));
  BitBlt(dc, x, y, w, h, mem, 32, row, 0x00BA0B09);
  SelectObject(dc, oldBrush);
  // The AND has to come before the OR: it clears the pixels that the picture at x = 0 then fills,
  // while the rest keep what is already on screen.
  BitBlt(dc, x, y, w, h, mem, 16, row, SRCAND);
  BitBlt(dc, x, y, w, h, mem, 0, row, SRCPAINT);
  SelectObject(mem, old);
  DeleteDC(mem);
}

void Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  Metrics m = MetricsOf(hwnd);
  bool vertical = Vertical(hwnd);
  RECT c;
  GetClientRect(hwnd, &c);
  RECT track;
  if (vertical)
    track = RECT{c.left, c.top + m.half, m.t, c.bottom - m.half};
  else
    track = RECT{c.left + m.half, c.top, c.right - m.half, m.t};
  // The track is skipped when the update region misses it. ScrollSliderSetPos relies on this: its
  // band starts beyond the track, so moving the thumb does not redraw the fill.
  if (RectVisible(dc, &track)) {
    RECT inner = track;
    InflateRect(&inner, -1, -1);
    if (inner.right > inner.left && inner.bottom > inner.top) Fill(hwnd, dc, inner);
    FrameRect(dc, &track, GetSysColorBrush(COLOR_WINDOWTEXT));
  }
  int len = TrackLength(hwnd, m);
  // With an empty range or no track length only the track is drawn, without scale or thumb.
  if (Min(hwnd) != Max(hwnd) && len > 0) {
    if (vertical) {
      int right = c.right - 1;
      // From the minimum at the bottom, on the rows the thumb centre takes.
      Ticks(hwnd, dc, c.bottom - m.half - 1, len, m.t + 1, right - (m.t + 1) + 1);
      // The thumb goes on after the ticks because it covers part of them.
      Thumb(dc, true, m, m.t + 2, ThumbCentre(hwnd, m) - m.half);
    } else {
      int bottom = c.bottom - 1;
      Ticks(hwnd, dc, c.left + m.half, len, m.t + 1, bottom - (m.t + 1) + 1);
      Thumb(dc, false, m, ThumbCentre(hwnd, m) - m.half, m.t + 2);
    }
  }
  EndPaint(hwnd, &ps);
}

// Starts a drag. The capture taken here is what the move and release handlers test. The press
// itself already reports a position, so a click on the track moves at once.
void Press(HWND hwnd, LPARAM lParam) {
  SetCapture(hwnd);
  SetFocus(hwnd);
  g_grab = 0;
  int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  if (!Vertical(hwnd)) {
    int centre = ThumbCentre(hwnd, MetricsOf(hwnd));
    int off = centre - x;
    // Grabbing the thumb off its centre must not make it jump. With the centre at 60 and a press
    // at 57 the offset is 3, so TrackPoint works with 60. A press farther away keeps offset 0 and
    // goes to the pointer.
    if (off >= -MetricsOf(hwnd).half && off <= MetricsOf(hwnd).half) g_grab = off;
  }
  TrackPoint(hwnd, x, y);
}

LRESULT CALLBACK ScrollSliderWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      SetWindowLongA(hwnd, kMin, 0);
      SetWindowLongA(hwnd, kMax, 100);
      SetWindowLongA(hwnd, kPos, 0);
      SetWindowLongA(hwnd, kFirst, static_cast<LONG>(RGB(0, 0, 0)));
      SetWindowLongA(hwnd, kSecond, static_cast<LONG>(RGB(255, 255, 255)));
      if (Vertical(hwnd)) {
        // The track spans the template's height: the window grows by h at
        // both ends.
        Metrics m = MetricsOf(hwnd);
        RECT w, c;
        GetWindowRect(hwnd, &w);
        GetClientRect(hwnd, &c);
        HWND parent = GetParent(hwnd);
        // GetWindowRect gives screen coordinates, but SetWindowPos places a child in its parent's
        // client coordinates.
        if (parent) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&w), 2);
        SetWindowPos(hwnd, nullptr, w.left, w.top - m.half, w.right - w.left, c.bottom - c.top - 1 + 2 * m.half,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      }
      return 0;
    }
    case WM_DESTROY:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_KEYUP:
      return 0;
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_GETDLGCODE:
      // Without this a dialog would use the arrow keys to move between its controls.
      return DLGC_WANTARROWS;
    case WM_KEYDOWN:
      switch (wParam) {
        case VK_TAB:
        case VK_RETURN:
        case VK_ESCAPE:
          // These keys are not for the slider: they go through the case below, which gives the
          // focus to the parent and sends it the key as WM_SYSKEYDOWN.
          return ScrollSliderWndProc(hwnd, WM_SYSKEYDOWN, wParam, lParam);
        case VK_PRIOR:
          Notify(hwnd, SB_PAGEUP, 0);
          break;
        case VK_NEXT:
          Notify(hwnd, SB_PAGEDOWN, 0);
          break;
        case VK_END:
          Notify(hwnd, SB_BOTTOM, 0);
          break;
        case VK_HOME:
          Notify(hwnd, SB_TOP, 0);
          break;
        case VK_UP:
        case VK_RIGHT:
          // Up and right send SB_LINEUP, which ScrollSliderHandleScroll takes as an increase, the
          // reverse of a standard scroll bar.
          Notify(hwnd, SB_LINEUP, 0);
          break;
        case VK_LEFT:
        case VK_DOWN:
          Notify(hwnd, SB_LINEDOWN, 0);
          break;
      }
      return 0;
    case WM_SYSKEYDOWN: {
      HWND parent = GetParent(hwnd);
      if (parent) {
        SetFocus(parent);
        return SendMessageA(parent, message, wParam, lParam);
      }
      return 0;
    }
    case WM_LBUTTONDBLCLK:
      MessageBeep(MB_OK);
      Press(hwnd, lParam);
      return 0;
    case WM_LBUTTONDOWN:
      Press(hwnd, lParam);
      return 0;
    case WM_MOUSEMOVE:
      // Moves count only during a drag, that is while this window holds the capture.
      if (GetCapture() == hwnd) TrackPoint(hwnd, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_LBUTTONUP:
      if (GetCapture() == hwnd) {
        // The capture ends before the last position is reported, so the parent handles that
        // message with the mouse already free.
        ReleaseCapture();
        TrackPoint(hwnd, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      }
      return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

// The smallest step from a fixed list that puts ticks at least 3 pixels apart, for n values on len
// pixels. 200 pixels and 1001 values give 25, as 25 * 200 / 1001 is 4 while step 10 gives 1. If no
// step fits, the largest is returned: 16 for 256 values, otherwise 100.
int ScrollSliderTickStep(int len, int n) {
  if (n == 0 || len / n > 2) return 1;
  if (2 * len / n > 2) return 2;
  // 256 values use powers of two: 200 pixels give step 4, as 800 / 256 is 3.
  if (n == 256) {
    if (4 * len / 256 > 2) return 4;
    if (8 * len / 256 >= 3) return 8;
    return 16;
  }
  for (int g : {5, 10, 25, 50})
    if (int64_t(g) * len / n >= 3) return g;
  return 100;
}

// Converts an offset from the minimum end into a value, limited to the range. For 0 to 10 on 100
// pixels the rounding term is 5, so offset 33 gives (10 * 38 + 5) / 100 = 3 and offset 36 gives 4.
int ScrollSliderValueAt(int minimum, int maximum, int len, int a) {
  int64_t range = int64_t(maximum) - minimum;
  if (range == 0 || len == 0) return minimum;
  // The rounding term is half a value's width; with two values (range 1)
  // the switch lies at the track's middle.
  int64_t rounding = range == 1 ? len / 2 : (len / (range - 1)) / 2;
  int64_t value = minimum + (range * (a + rounding) + range / 2) / len;
  // The bounds are put in order because the minimum may be the larger one, and Clamp needs them
  // ascending.
  int lo = minimum < maximum ? minimum : maximum, hi = minimum < maximum ? maximum : minimum;
  value = Clamp(value, lo, hi);
  if (range > 0 && range / len != 0) {
    // More values than pixels: the first value that maps to the pixel, or a
    // tick-step multiple that maps to it exactly.
    if (range > 0 && a > 0) {
      int64_t first = minimum + (int64_t(a) * range + len - 1) / len;
      if (value < first) value = first < hi ? first : hi;
    }
    // Prefers round values, tested with the same truncating division that ThumbCentre uses. For 0
    // to 255 on 100 pixels, offset 25 first gives 65; the step is 8, and 64 also maps to pixel 25,
    // so the result is 64.
    int64_t g = ScrollSliderTickStep(len, static_cast<int>(range + 1));
    int64_t below = (value - minimum) / g * g;
    for (int64_t m : {below, below + g})
      if (m * len / range == a) {
        value = minimum + m;
        break;
      }
    value = Clamp(value, lo, hi);
  }
  return static_cast<int>(value);
}

BOOL ScrollSliderRegister(HINSTANCE instance) {
  WNDCLASSA wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = ScrollSliderWndProc;
  wc.cbWndExtra = kExtra;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  // A class background given as a system colour index has to be one higher than the index.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>((CfgGet3DLook() ? COLOR_BTNFACE : COLOR_WINDOW) + 1));
  wc.lpszClassName = SCROLLSLIDER_CLASS;
  return RegisterClassA(&wc) != 0;
}

void ScrollSliderUnregister(HINSTANCE instance) { UnregisterClassA(SCROLLSLIDER_CLASS, instance); }

void ScrollSliderSetColors(HWND slider, COLORREF first, COLORREF second, BOOL redraw) {
  if (Missing(slider)) return;
  SetWindowLongA(slider, kFirst, static_cast<LONG>(first));
  SetWindowLongA(slider, kSecond, static_cast<LONG>(second));
  if (redraw) InvalidateRect(slider, nullptr, TRUE);
}

// Leaves the position as it is, even if it now lies outside the new range; the caller sets it
// afterwards.
void ScrollSliderSetRange(HWND slider, int minimum, int maximum, BOOL redraw) {
  if (Missing(slider)) return;
  SetWindowLongA(slider, kMin, minimum);
  SetWindowLongA(slider, kMax, maximum);
  if (redraw) {
    Metrics m = MetricsOf(slider);
    RECT r;
    GetClientRect(slider, &r);
    if (Vertical(slider))
      InflateRect(&r, 0, -m.half);
    else
      InflateRect(&r, -m.half, 0);
    InvalidateRect(slider, &r, TRUE);
    UpdateWindow(slider);
  }
}

// Stores the position unclamped and returns the previous one. An unchanged position returns at
// once without any repaint.
int ScrollSliderSetPos(HWND slider, int position, BOOL redraw) {
  if (Missing(slider)) return 0;
  int previous = Pos(slider);
  if (previous == position) return previous;
  Metrics m = MetricsOf(slider);
  // The old centre must be taken before the new position is stored, since ThumbCentre reads the
  // window data.
  int oldCentre = ThumbCentre(slider, m);
  SetWindowLongA(slider, kPos, position);
  if (redraw) {
    int newCentre = ThumbCentre(slider, m);
    bool vertical = Vertical(slider);
    RECT c;
    GetClientRect(slider, &c);
    HDC dc = GetDC(slider);
    RECT erase = vertical ? RECT{m.t + 2, oldCentre - m.half, m.t + 2 + m.depth, oldCentre - m.half + m.length + 1}
                          : RECT{oldCentre - m.half, m.t + 2, oldCentre - m.half + m.length + 1, m.t + 2 + m.depth};
    FillRect(dc, &erase, GetSysColorBrush(COLOR_BTNFACE));
    ReleaseDC(slider, dc);
    int lo = oldCentre < newCentre ? oldCentre : newCentre, hi = oldCentre < newCentre ? newCentre : oldCentre;
    // The band spans the old and new thumb places with a small margin and begins one pixel past
    // the track, so the ticks between them are redrawn too. UpdateWindow then paints at once,
    // which keeps the thumb with the mouse during a drag.
    RECT band = vertical ? RECT{m.t + 1, lo - m.half - 1, c.right, hi + m.half + 2}
                         : RECT{lo - m.half - 1, m.t + 1, hi + m.half + 2, c.bottom};
    InvalidateRect(slider, &band, TRUE);
    UpdateWindow(slider);
  }
  return previous;
}

// Either pointer may be null. For a missing window the outputs are left untouched.
void ScrollSliderGetRange(HWND slider, int* minimum, int* maximum) {
  if (Missing(slider)) return;
  if (minimum) *minimum = Min(slider);
  if (maximum) *maximum = Max(slider);
}

int ScrollSliderGetPos(HWND slider) { return Missing(slider) ? 0 : Pos(slider); }

void ScrollSliderSetup(HWND dialog, int id, int position, int minimum, int maximum) {
  HWND slider = dialog ? GetDlgItem(dialog, id) : nullptr;
  if (Missing(slider)) return;
  // The range goes first because ScrollSliderSetPos computes the thumb's place from it.
  ScrollSliderSetRange(slider, minimum, maximum, FALSE);
  ScrollSliderSetPos(slider, position, TRUE);
}

// Applies a scroll code for the parent and returns the new position in the low word with 1 in the
// high word. Up codes add and down codes subtract; a step past an end beeps and stops there.
LRESULT ScrollSliderHandleScroll(HWND slider, int, int code, int thumbPosition, int page) {
  if (Missing(slider)) return MAKELONG(0, 1);
  int minimum = Min(slider), maximum = Max(slider);
  int lo = minimum < maximum ? minimum : maximum, hi = minimum < maximum ? maximum : minimum;
  int pos = Pos(slider);
  // 64 bits, so that adding a page near the int limits cannot overflow before Clamp.
  int64_t next;
  switch (code) {
    case SB_LINEUP:
      if (pos >= hi) MessageBeep(MB_OK);
      next = int64_t(pos) + 1;
      break;
    case SB_LINEDOWN:
      if (pos <= lo) MessageBeep(MB_OK);
      next = int64_t(pos) - 1;
      break;
    case SB_PAGEUP:
      if (pos >= hi) MessageBeep(MB_OK);
      next = int64_t(pos) + page;
      break;
    case SB_PAGEDOWN:
      if (pos <= lo) MessageBeep(MB_OK);
      next = int64_t(pos) - page;
      break;
    case SB_TOP:
      next = lo;
      break;
    case SB_BOTTOM:
      next = hi;
      break;
    default:
      // Takes SB_THUMBTRACK and any other code: the given position is used as it is and then
      // clamped.
      next = thumbPosition;
      break;
  }
  int value = Clamp(next, lo, hi);
  ScrollSliderSetPos(slider, value, TRUE);
  return MAKELONG(value, 1);
}

void ScrollBarSetup(HWND dialog, int id, int position, int minimum, int maximum, int) {
  HWND bar = dialog ? GetDlgItem(dialog, id) : nullptr;
  if (Missing(bar)) return;
  // The range is set first because SetScrollPos limits the position to the current range. Neither
  // call redraws the bar.
  SetScrollRange(bar, SB_CTL, minimum, maximum, FALSE);
  SetScrollPos(bar, SB_CTL, position, FALSE);
}
