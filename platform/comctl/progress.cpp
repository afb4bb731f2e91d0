// "msctls_progress32": a bar filled from the left (from the bottom with
// PBS_VERTICAL) in proportion to the position within the range, in blocks
// or, with PBS_SMOOTH, as one solid bar.
#include "platform/comctl/ccpriv.h"

namespace {

// Per-window state, allocated in WM_NCCREATE and freed in WM_NCDESTROY. CLR_DEFAULT in either
// colour is resolved to a system colour at paint time, so an unset colour follows the current
// scheme.
struct Progress {
  int low = 0;
  int high = 100;
  int pos = 0;
  int step = 10;
  COLORREF bar = CLR_DEFAULT;
  COLORREF back = CLR_DEFAULT;
};

// Sorts the two ends first, so a reversed range still limits the value: with low 100 and high 0,
// 150 becomes 100 and -5 becomes 0.
int Clamp(const Progress* p, int v) {
  int lo = p->low < p->high ? p->low : p->high;
  int hi = p->low < p->high ? p->high : p->low;
  return v < lo ? lo : (v > hi ? hi : v);
}

// Sets the position and redraws when it changed; the previous position.
int SetPos(HWND hwnd, Progress* p, int v) {
  int old = p->pos;
  p->pos = Clamp(p, v);
  if (p->pos != old) InvalidateRect(hwnd, nullptr, TRUE);
  return old;
}

void Paint(HWND hwnd, Progress* p, HDC dc) {
  RECT c;
  GetClientRect(hwnd, &c);
  CcFill(dc, c, p->back == CLR_DEFAULT ? GetSysColor(COLOR_BTNFACE) : p->back);
  CcEdge(dc, c, false);
  RECT in{c.left + 1, c.top + 1, c.right - 1, c.bottom - 1};
  if (in.right <= in.left || in.bottom <= in.top) return;
  bool vertical = (GetWindowLongA(hwnd, GWL_STYLE) & PBS_VERTICAL) != 0;
  bool smooth = (GetWindowLongA(hwnd, GWL_STYLE) & PBS_SMOOTH) != 0;
  int span = vertical ? in.bottom - in.top : in.right - in.left;
  // Computed in 64 bits because the difference of two ints, and its product with the pixel span
  // below, can exceed an int. Position 30 in 0..100 over 200 pixels gives an extent of 60. An
  // empty or reversed range draws no bar.
  long long range = static_cast<long long>(p->high) - p->low;
  int extent = range > 0 ? static_cast<int>((static_cast<long long>(p->pos) - p->low) * span / range) : 0;
  if (extent <= 0) return;
  COLORREF colour = p->bar == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT) : p->bar;
  int thick = vertical ? in.right - in.left : in.bottom - in.top;
  // A block is two thirds of the bar's thickness, but at least 2 pixels, so the loop below
  // advances. A thickness of 15 gives blocks of 10 starting at 0, 12, 24; an extent of 30 cuts the
  // third one to 6. A smooth bar uses the whole span as one block, so the loop runs once.
  int chunk = smooth ? span : (thick * 2 / 3 > 2 ? thick * 2 / 3 : 2);
  int gap = smooth ? 0 : 2;
  for (int at = 0; at < extent; at += chunk + gap) {
    int end = at + chunk < extent ? at + chunk : extent;
    // Offsets count from the bottom edge upwards for a vertical bar, hence the swapped roles of at
    // and end.
    RECT b = vertical ? RECT{in.left, in.bottom - end, in.right, in.bottom - at}
                      : RECT{in.left + at, in.top, in.left + end, in.bottom};
    CcFill(dc, b, colour);
  }
}

LRESULT CALLBACK ProgressProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Progress* p = CcData<Progress>(hwnd);
  switch (message) {
    case WM_NCCREATE:
      CcSetData(hwnd, new Progress);
      break;
    case WM_NCDESTROY:
      delete p;
      CcSetData<Progress>(hwnd, nullptr);
      break;
    // Paint fills the whole client area itself, so erasing first would only add flicker.
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (p) Paint(hwnd, p, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
      if (!p) return 0;
      LRESULT old = MAKELONG(p->low, p->high);
      if (message == PBM_SETRANGE) {
        p->low = LOWORD(lParam);
        p->high = HIWORD(lParam);
      } else {
        p->low = static_cast<int>(wParam);
        p->high = static_cast<int>(lParam);
      }
      // Pulls the position into the new range. The redraw after it is unconditional because an
      // unchanged position can still mean a different proportion.
      SetPos(hwnd, p, p->pos);
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case PBM_GETRANGE: {
      if (!p) return 0;
      if (lParam) {
        auto* r = reinterpret_cast<PBRANGE*>(lParam);
        r->iLow = p->low;
        r->iHigh = p->high;
      }
      return wParam ? p->low : p->high;
    }
    case PBM_SETPOS:
      return p ? SetPos(hwnd, p, static_cast<int>(wParam)) : 0;
    case PBM_DELTAPOS:
      return p ? SetPos(hwnd, p, p->pos + static_cast<int>(wParam)) : 0;
    case PBM_GETPOS:
      return p ? p->pos : 0;
    case PBM_SETSTEP: {
      if (!p) return 0;
      int old = p->step;
      p->step = static_cast<int>(wParam);
      return old;
    }
    case PBM_STEPIT: {
      if (!p) return 0;
      // Passing either end starts over from the other one.
      long long range = static_cast<long long>(p->high) - p->low;
      long long v = static_cast<long long>(p->pos) + p->step;
      // Landing exactly on an end stays there; only going past it wraps. In 0..100, position 95
      // with step 10 gives 105, offset 5, position 5.
      if (range > 0 && (v > p->high || v < p->low)) {
        long long off = (v - p->low) % range;
        // The remainder keeps the sign of its left operand: position 5 with step -10 gives offset
        // -5, corrected to 95.
        if (off < 0) off += range;
        v = p->low + off;
      }
      return SetPos(hwnd, p, static_cast<int>(v));
    }
    case PBM_SETBARCOLOR:
    case PBM_SETBKCOLOR: {
      if (!p) return 0;
      COLORREF& c = message == PBM_SETBARCOLOR ? p->bar : p->back;
      COLORREF old = c;
      c = static_cast<COLORREF>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

void ProgressRegisterClass() { CcRegister(PROGRESS_CLASSA, ProgressProc, CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW); }
