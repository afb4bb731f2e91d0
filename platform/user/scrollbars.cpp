// Scroll bars: the values of every bar (a window's WS_HSCROLL / WS_VSCROLL
// bars and "ScrollBar" controls), their drawing in the plain look, the
// mouse-tracking loop, and the calls SetScrollInfo ... EnableScrollBar.
//
// A bar is laid out along its length as: arrow, page area, thumb, page
// area, arrow.  Arrows are as long as the bar is thick (half the length each
// when the bar is too short); the thumb is as long as the page is in the
// range (at least 8 pixels; as long as the bar is thick without a page), and
// there is no thumb while nothing can scroll (a disabled window keeps it).
#include <algorithm>
#include <unordered_map>

#include "platform/base/winbase.h"
#include "platform/gdi/wingdi.h"
#include "platform/user/ctlprivate.h"
#include "platform/user/userhooks.h"
#include "platform/user/wndfamily.h"

namespace {

// One entry per window, holding the values of its own two bars and of a control alike. `used` is
// indexed by SB_HORZ, SB_VERT and SB_CTL (0, 1, 2), and GetScrollInfo reads it.
struct WindowBars {
  ScrollBarState horz;
  ScrollBarState vert;
  ScrollBarState ctl;
  bool used[3] = {false, false, false};  // touched by a call
};

// An unordered_map leaves its elements in place when it grows, so a ScrollBarState pointer stays
// good until its own entry is erased.
std::unordered_map<HWND, WindowBars>& Bars() {
  static std::unordered_map<HWND, WindowBars> bars;
  return bars;
}

// Erases the entries of windows that no longer exist. ScrollBarGet runs it before adding a window
// once 64 or more are held.
void Purge() {
  auto& bars = Bars();
  for (auto it = bars.begin(); it != bars.end();) {
    if (!IsWindow(it->first))
      it = bars.erase(it);
    else
      ++it;
  }
}

enum Part { kNone, kArrow1, kPage1, kThumb, kPage2, kArrow2 };

// Only `start` is in the caller's coordinates; thumbStart counts from it, so window and screen
// rectangles are measured alike.
struct Geometry {
  int start;      // the bar's first pixel along its length
  int length;
  int thick;
  int arrow;      // each arrow's length
  int trackLen;   // between the arrows
  bool thumb;     // a thumb is drawn
  int thumbStart; // from `start`
  int thumbLen;
};

const int kMinThumb = 8;
const UINT_PTR kRepeatTimer = 0xFFFE;  // the window system's own id while tracking
const UINT kRepeatDelay = 400;
const UINT kRepeatRate = 50;

// Lays the bar out for position `pos`. A vertical bar 16 wide and 200 high has arrows of 16 and a
// track of 168. With range 0 to 99 and page 10 the thumb is 168 * 10 / 100 = 16 long, the last
// position is 90, and position 45 puts the thumb at 16 + 152 * 45 / 90 = 92.
Geometry Measure(const RECT& r, bool vertical, const ScrollBarState& s, int pos) {
  Geometry g{};
  g.start = vertical ? r.top : r.left;
  g.length = vertical ? r.bottom - r.top : r.right - r.left;
  g.thick = vertical ? r.right - r.left : r.bottom - r.top;
  g.arrow = g.length < 2 * g.thick ? g.length / 2 : g.thick;
  g.trackLen = std::max(0, g.length - 2 * g.arrow);
  int span = ScrollBarMaxPos(s) - s.min;
  // The thumb's place is found by dividing by span, so a thumb needs a positive one. Without a
  // thumb its start and length stay 0.
  g.thumb = span > 0 && !s.disabled && g.trackLen >= kMinThumb;
  if (!g.thumb) return g;
  if (s.page > 0) {
    long long range = (long long)s.max - s.min + 1;
    g.thumbLen = int(std::max<long long>(kMinThumb, (long long)g.trackLen * s.page / range));
  } else {
    g.thumbLen = std::max(kMinThumb, g.thick);
  }
  // A bar 40 thick and 90 long has a track of only 10, so a thumb of 40 is cut to 10.
  g.thumbLen = std::min(g.thumbLen, g.trackLen);
  int p = std::clamp(pos, s.min, ScrollBarMaxPos(s));
  g.thumbStart = g.arrow + int((long long)(g.trackLen - g.thumbLen) * (p - s.min) / span);
  return g;
}

// `along` must be in the same coordinates as g.start. With no thumb the whole track gives kNone,
// so a press there starts nothing.
Part HitPart(const Geometry& g, int along) {
  int a = along - g.start;
  if (a < 0 || a >= g.length) return kNone;
  if (a < g.arrow) return kArrow1;
  if (a >= g.length - g.arrow) return kArrow2;
  if (!g.thumb) return kNone;
  if (a < g.thumbStart) return kPage1;
  if (a < g.thumbStart + g.thumbLen) return kThumb;
  return kPage2;
}

// The dark edges are filled last and so take the top right and bottom left corners. Pressed, all
// four edges share one colour and the box looks flat.
void Box(HDC dc, RECT r, bool pressed) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  HBRUSH light = GetSysColorBrush(pressed ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT);
  HBRUSH dark = GetSysColorBrush(pressed ? COLOR_BTNSHADOW : COLOR_3DDKSHADOW);
  RECT t{r.left, r.top, r.right, r.top + 1};
  FillRect(dc, &t, light);
  t = {r.left, r.top, r.left + 1, r.bottom};
  FillRect(dc, &t, light);
  t = {r.left, r.bottom - 1, r.right, r.bottom};
  FillRect(dc, &t, dark);
  t = {r.right - 1, r.top, r.right, r.bottom};
  FillRect(dc, &t, dark);
}

// A small solid triangle pointing up, down, left or right in the box.
void Arrow(HDC dc, const RECT& r, int direction, bool enabled, bool pressed) {
  int cx = (r.left + r.right) / 2 + (pressed ? 1 : 0);
  int cy = (r.top + r.bottom) / 2 + (pressed ? 1 : 0);
  // A quarter of the shorter side: a 16 pixel box gives 4 strips, 1, 3, 5 and 7 pixels long from
  // the tip.
  int size = std::max(1, std::min(r.right - r.left, r.bottom - r.top) / 4);
  HBRUSH brush = GetSysColorBrush(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  for (int i = 0; i < size; ++i) {
    RECT line;
    switch (direction) {
      case 0:  // up
        line = {cx - i, cy - size / 2 + i, cx + i + 1, cy - size / 2 + i + 1};
        break;
      case 1:  // down
        line = {cx - i, cy + size / 2 - i, cx + i + 1, cy + size / 2 - i + 1};
        break;
      case 2:  // left
        line = {cx - size / 2 + i, cy - i, cx - size / 2 + i + 1, cy + i + 1};
        break;
      default:  // right
        line = {cx + size / 2 - i, cy - i, cx + size / 2 - i + 1, cy + i + 1};
        break;
    }
    FillRect(dc, &line, brush);
  }
}

// One pair serves all bars, as ScrollBarTrack follows one press at a time. ScrollBarDraw compares
// the address, so it must be given the stored state, not a copy.
int g_pressedPart = kNone;  // drawn pressed while tracking
const ScrollBarState* g_pressedBar = nullptr;

RECT PartRect(const RECT& r, bool vertical, int from, int to) {
  RECT p = r;
  if (vertical) {
    p.top = r.top + from;
    p.bottom = r.top + to;
  } else {
    p.left = r.left + from;
    p.right = r.left + to;
  }
  return p;
}

// The window is checked each time because an earlier message may have destroyed it. The position
// is cut to 16 bits: 70000 arrives as 4464, while GetScrollInfo gives the full value.
void SendScroll(HWND notify, UINT message, int code, int pos, LPARAM lParam) {
  if (IsWindow(notify)) SendMessageA(notify, message, MAKEWPARAM(WORD(code), WORD(pos)), lParam);
}

// Any bar other than SB_HORZ and SB_VERT means both. SWP_FRAMECHANGED has the frame worked out
// again, so the client area gives up or regains the bar's strip.
void ShowWindowBar(HWND hwnd, int bar, bool show) {
  Wnd* w = WndGet(hwnd);
  if (!w) return;
  DWORD bits = bar == SB_HORZ ? WS_HSCROLL : bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL | WS_VSCROLL;
  DWORD style = show ? (w->style | bits) : (w->style & ~bits);
  if (style == w->style) return;
  w->style = style;
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// A control is repainted at once through its own WM_PAINT, so the change shows before the next
// scroll message goes out. A window's bar lies outside the client area and is drawn directly.
void Redraw(HWND hwnd, int bar) {
  if (!IsWindowVisible(hwnd)) return;
  if (bar == SB_CTL) {
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
  } else {
    ScrollBarRedrawWindowBar(hwnd, bar);
  }
}

// The bar's rectangle in screen coordinates.
RECT ScreenRect(HWND hwnd, int bar) {
  Wnd* w = WndGet(hwnd);
  if (!w) return RECT{};
  if (bar == SB_CTL) return WndClientScreenRect(w);
  // This rectangle counts from the window's corner, so the window's screen origin is added.
  RECT r = ScrollBarWindowRect(w, bar);
  POINT o = WndScreenOrigin(w);
  OffsetRect(&r, o.x, o.y);
  return r;
}

bool Vertical(HWND hwnd, int bar) {
  if (bar == SB_CTL) return (GetWindowLongA(hwnd, GWL_STYLE) & SBS_VERT) != 0;
  return bar == SB_VERT;
}

// The arrow flags matter to the two arrows only; page areas and thumb depend on the window and on
// `disabled`.
bool ArrowEnabled(const ScrollBarState& s, Part part, bool windowEnabled) {
  if (!windowEnabled || s.disabled) return false;
  if (part == kArrow1) return !(s.disabledArrows & ESB_DISABLE_LTUP);
  if (part == kArrow2) return !(s.disabledArrows & ESB_DISABLE_RTDN);
  return true;
}

// False when the page covers the range: 0 to 9 with page 10 has 0 as its last position.
bool Scrollable(const ScrollBarState& s) { return ScrollBarMaxPos(s) > s.min; }

}  // namespace

// The last position still shows a full page: 0 to 99 with page 10 gives 90, and with no page 99.
// The result is never below min, which the std::clamp calls rely on.
int ScrollBarMaxPos(const ScrollBarState& s) {
  int extra = s.page > 0 ? int(s.page) - 1 : 0;
  return std::max(s.min, s.max - extra);
}

// Makes the window's entry on first use. Null means a dead window or a bar outside SB_HORZ to
// SB_CTL, so SB_BOTH must be split by the caller.
ScrollBarState* ScrollBarGet(HWND hwnd, int bar) {
  if (!IsWindow(hwnd) || bar < SB_HORZ || bar > SB_CTL) return nullptr;
  auto& bars = Bars();
  auto it = bars.find(hwnd);
  if (it == bars.end()) {
    if (bars.size() >= 64) Purge();
    it = bars.emplace(hwnd, WindowBars()).first;
    it->second.ctl.max = 0;  // a control's range starts empty
  }
  WindowBars& b = it->second;
  b.used[bar] = true;
  return bar == SB_HORZ ? &b.horz : bar == SB_VERT ? &b.vert : &b.ctl;
}

// Paints back to front: track, held page area, arrows, thumb. During a drag the thumb is placed by
// trackPos, as the stored position changes only when the owner sets it.
void ScrollBarDraw(HDC dc, const RECT& r, bool vertical, const ScrollBarState& s, bool enabled, HBRUSH track) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  Geometry g = Measure(r, vertical, s, s.tracking ? s.trackPos : s.pos);
  int pressed = g_pressedBar == &s ? g_pressedPart : kNone;
  RECT trackRect = PartRect(r, vertical, g.arrow, g.length - g.arrow);
  FillRect(dc, &trackRect, track);
  if (g.thumb && (pressed == kPage1 || pressed == kPage2)) {
    // The page part held down is darkened.
    RECT p = pressed == kPage1 ? PartRect(r, vertical, g.arrow, g.thumbStart)
                               : PartRect(r, vertical, g.thumbStart + g.thumbLen, g.length - g.arrow);
    FillRect(dc, &p, GetSysColorBrush(COLOR_3DDKSHADOW));
  }
  RECT a1 = PartRect(r, vertical, 0, g.arrow);
  RECT a2 = PartRect(r, vertical, g.length - g.arrow, g.length);
  Box(dc, a1, pressed == kArrow1);
  Box(dc, a2, pressed == kArrow2);
  // An arrow is also greyed when nothing can scroll, matching ScrollBarTrack, which ignores such
  // presses.
  Arrow(dc, a1, vertical ? 0 : 2, ArrowEnabled(s, kArrow1, enabled) && Scrollable(s), pressed == kArrow1);
  Arrow(dc, a2, vertical ? 1 : 3, ArrowEnabled(s, kArrow2, enabled) && Scrollable(s), pressed == kArrow2);
  // A disabled window keeps its thumb where its value puts it: a greyed
  // slider still shows the value its text gives (only a bar with nothing to
  // scroll has no thumb).
  if (g.thumb) Box(dc, PartRect(r, vertical, g.thumbStart, g.thumbStart + g.thumbLen), false);
}

// Measures with the same position as ScrollBarDraw, so a focus frame lands on the drawn thumb.
// Empty when there is no thumb.
RECT ScrollBarThumbRect(const RECT& r, bool vertical, const ScrollBarState& s) {
  if (r.right <= r.left || r.bottom <= r.top) return RECT{};
  const Geometry g = Measure(r, vertical, s, s.tracking ? s.trackPos : s.pos);
  return g.thumb ? PartRect(r, vertical, g.thumbStart, g.thumbStart + g.thumbLen) : RECT{};
}

// Relative to the window's corner, as a window DC expects. The bars lie just outside the client
// area, right of it and below it; a bar whose style bit is missing gives an empty rectangle.
RECT ScrollBarWindowRect(const Wnd* w, int bar) {
  RECT c = w->client;
  OffsetRect(&c, -w->rect.left, -w->rect.top);
  if (bar == SB_VERT && (w->style & WS_VSCROLL))
    return RECT{c.right, c.top, c.right + GetSystemMetrics(SM_CXVSCROLL), c.bottom};
  if (bar == SB_HORZ && (w->style & WS_HSCROLL))
    return RECT{c.left, c.bottom, c.right, c.bottom + GetSystemMetrics(SM_CYHSCROLL)};
  return RECT{0, 0, 0, 0};
}

void ScrollBarRedrawWindowBar(HWND hwnd, int bar) {
  Wnd* w = WndGet(hwnd);
  if (!w || !WndVisible(w)) return;
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  ScrollBarState* s = ScrollBarGet(hwnd, bar);
  RECT r = ScrollBarWindowRect(w, bar);
  ScrollBarDraw(dc, r, bar == SB_VERT, *s, !(w->style & WS_DISABLED), GetSysColorBrush(COLOR_SCROLLBAR));
  ReleaseDC(hwnd, dc);
}

void ScrollBarsPaint(Wnd* w, HDC dc) {
  bool enabled = !(w->style & WS_DISABLED);
  for (int bar : {SB_HORZ, SB_VERT}) {
    RECT r = ScrollBarWindowRect(w, bar);
    if (IsRectEmpty(&r)) continue;
    ScrollBarDraw(dc, r, bar == SB_VERT, *ScrollBarGet(w->handle, bar), enabled, GetSysColorBrush(COLOR_SCROLLBAR));
  }
  // The square where the two bars meet belongs to neither, so it is filled here.
  if ((w->style & WS_VSCROLL) && (w->style & WS_HSCROLL)) {
    RECT v = ScrollBarWindowRect(w, SB_VERT), h = ScrollBarWindowRect(w, SB_HORZ);
    RECT corner{v.left, h.top, v.right, h.bottom};
    FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
  }
}

// A window's own bar notifies the window itself with lParam 0; a control passes its handle there
// instead.
void ScrollBarsTrack(HWND hwnd, int hitTest, POINT screen) {
  int bar = hitTest == HTVSCROLL ? SB_VERT : SB_HORZ;
  ScrollBarTrack(hwnd, bar, screen, hwnd, bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, 0);
}

// Runs a message loop of its own from the press until the button is released, Escape is pressed,
// the capture is lost or WM_QUIT arrives. Handlers run inside it and may change or destroy
// anything, so state and geometry are fetched again as it goes.
void ScrollBarTrack(HWND capture, int bar, POINT pt, HWND notify, UINT message, LPARAM lParam) {
  ScrollBarState* s = ScrollBarGet(capture, bar);
  if (!s || !IsWindowEnabled(capture)) return;
  bool vertical = Vertical(capture, bar);
  RECT r = ScreenRect(capture, bar);
  Geometry g = Measure(r, vertical, *s, s->pos);
  Part part = HitPart(g, vertical ? pt.y : pt.x);
  // Leaving here, before the capture is taken, sends no message at all, not even SB_ENDSCROLL.
  if (part == kNone || !ArrowEnabled(*s, part, true) || !Scrollable(*s)) return;
  // Where in the thumb the press fell; keeping this distance stops the thumb from jumping to the
  // pointer.
  int grab = (vertical ? pt.y : pt.x) - g.start - g.thumbStart;
  int code = part == kArrow1 ? SB_LINEUP : part == kArrow2 ? SB_LINEDOWN : part == kPage1 ? SB_PAGEUP : SB_PAGEDOWN;

  SetCapture(capture);
  g_pressedBar = s;
  g_pressedPart = part;
  if (part == kThumb) {
    s->tracking = true;
    s->trackPos = s->pos;
  }
  Redraw(capture, bar);
  if (part != kThumb) {
    SendScroll(notify, message, code, 0, lParam);
    SetTimer(capture, kRepeatTimer, kRepeatDelay, nullptr);
  }
  POINT cursor = pt;
  MSG msg;
  for (;;) {
    // A handler may have destroyed the window or moved the capture, so both are checked before `s`
    // is used again.
    if (GetCapture() != capture || !(s = ScrollBarGet(capture, bar))) break;
    UserModalIdle(nullptr, 0, 0);
    if (!GetMessageA(&msg, nullptr, 0, 0)) {
      // Posted again so that the caller's message loop also sees the quit and its exit code.
      PostQuitMessage(int(msg.wParam));
      break;
    }
    if (msg.message == WM_LBUTTONUP) break;
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
      if (part == kThumb) s->trackPos = s->pos;
      break;
    }
    if (msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE) {
      cursor = msg.pt;
      if (part == kThumb) {
        // A handler may have moved the window or changed its range since the last move.
        r = ScreenRect(capture, bar);
        g = Measure(r, vertical, *s, s->pos);
        int room = g.trackLen - g.thumbLen;
        int along = (vertical ? cursor.y : cursor.x) - g.start;
        int start = std::clamp(along - grab, g.arrow, g.arrow + room);
        int span = ScrollBarMaxPos(*s) - s->min;
        // Adding room / 2 rounds to the nearest position: with room 152 and span 90, one pixel
        // gives (90 + 76) / 152 = 1 rather than 0. A thumb filling its track has no room, and the
        // test avoids dividing by zero.
        int pos = room > 0 ? s->min + int(((long long)(start - g.arrow) * span + room / 2) / room) : s->min;
        if (pos != s->trackPos) {
          // Stored before the message goes out, so a handler asking for SIF_TRACKPOS gets the new
          // position.
          s->trackPos = pos;
          Redraw(capture, bar);
          SendScroll(notify, message, SB_THUMBTRACK, pos, lParam);
        }
      }
      continue;
    }
    if (msg.message == WM_TIMER && msg.hwnd == capture && msg.wParam == kRepeatTimer) {
      // Repeats while the pointer stays on the part pressed (for a page
      // part: until the thumb reaches the pointer).
      r = ScreenRect(capture, bar);
      // Measured from the stored position, which the owner moves in answer to each message. Once
      // the thumb lies under the pointer the part no longer matches and sending pauses.
      g = Measure(r, vertical, *s, s->pos);
      bool inside = vertical ? (cursor.x >= r.left && cursor.x < r.right) : (cursor.y >= r.top && cursor.y < r.bottom);
      if (inside && HitPart(g, vertical ? cursor.y : cursor.x) == part) SendScroll(notify, message, code, 0, lParam);
      // Setting the same timer id again replaces the first delay of 400 ms with 50 ms.
      SetTimer(capture, kRepeatTimer, kRepeatRate, nullptr);
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  if (IsWindow(capture)) KillTimer(capture, kRepeatTimer);
  // Released only if still held here, so another window's capture is left alone.
  if (GetCapture() == capture) ReleaseCapture();
  // Cleared before the last redraw, which then shows nothing pressed.
  g_pressedBar = nullptr;
  g_pressedPart = kNone;
  if ((s = ScrollBarGet(capture, bar))) {
    if (part == kThumb) {
      s->tracking = false;
      SendScroll(notify, message, SB_THUMBPOSITION, s->trackPos, lParam);
    }
    // The thumb is drawn at the stored position again, so it springs back if the owner did not set
    // the new one.
    Redraw(capture, bar);
  }
  SendScroll(notify, message, SB_ENDSCROLL, 0, lParam);
}

// ---------------------------------------------------------------------------
// The calls

int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw) {
  if (!info || (info->cbSize != sizeof(SCROLLINFO) && info->cbSize != sizeof(SCROLLINFO) - sizeof(int))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  ScrollBarState* s = ScrollBarGet(hwnd, bar);
  if (!s) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (info->fMask & SIF_RANGE) {
    s->min = info->nMin;
    s->max = info->nMax;
  }
  if (info->fMask & SIF_PAGE) s->page = info->nPage;
  if (info->fMask & SIF_POS) s->pos = info->nPos;
  // The page is never larger than the range.
  long long range = s->max >= s->min ? (long long)s->max - s->min + 1 : 0;
  if ((long long)s->page > range) s->page = UINT(range);
  // Follows the page limit, since the last position depends on the page. It runs on every call, so
  // a shrinking range pulls the position in.
  s->pos = std::clamp(s->pos, s->min, ScrollBarMaxPos(*s));
  if (info->fMask & (SIF_RANGE | SIF_PAGE)) {
    bool needed = Scrollable(*s);
    // With this flag a bar that cannot scroll is disabled instead of hidden.
    if (info->fMask & SIF_DISABLENOSCROLL) {
      s->disabled = !needed;
      if (bar != SB_CTL && needed) ShowWindowBar(hwnd, bar, true);
    } else {
      s->disabled = false;
      if (bar != SB_CTL) ShowWindowBar(hwnd, bar, needed);
    }
    // Changing the frame sends messages, and a handler may have destroyed the window.
    if (!(s = ScrollBarGet(hwnd, bar))) return 0;
  }
  if (redraw) Redraw(hwnd, bar);
  return s->pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info) {
  if (!info || (info->cbSize != sizeof(SCROLLINFO) && info->cbSize != sizeof(SCROLLINFO) - sizeof(int))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (bar != SB_CTL && IsWindow(hwnd)) {
    // A window that never had the bar has no values to give.
    DWORD style = DWORD(GetWindowLongA(hwnd, GWL_STYLE));
    // Looked up directly, because ScrollBarGet would create the entry and mark the bar as used.
    auto it = Bars().find(hwnd);
    bool used = it != Bars().end() && it->second.used[bar];
    if (!used && !(style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL))) return FALSE;
  }
  ScrollBarState* s = ScrollBarGet(hwnd, bar);
  if (!s) return FALSE;
  if (info->fMask & SIF_RANGE) {
    info->nMin = s->min;
    info->nMax = s->max;
  }
  if (info->fMask & SIF_PAGE) info->nPage = s->page;
  if (info->fMask & SIF_POS) info->nPos = s->pos;
  // Written only for the full size; the shorter structure has no room for it.
  if ((info->fMask & SIF_TRACKPOS) && info->cbSize == sizeof(SCROLLINFO)) info->nTrackPos = s->tracking ? s->trackPos : s->pos;
  return TRUE;
}

// Returns the position before the call. The new one is clamped: 200 in range 0 to 99 with page 10
// becomes 90.
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  ScrollBarState* s = ScrollBarGet(hwnd, bar);
  if (!s) return 0;
  int old = s->pos;
  SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, pos, 0};
  SetScrollInfo(hwnd, bar, &si, redraw);
  return old;
}

int GetScrollPos(HWND hwnd, int bar) {
  ScrollBarState* s = ScrollBarGet(hwnd, bar);
  return s ? s->pos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
  // Computed in 64 bits, since -2000000000 to 2000000000 would overflow an int; such a range is
  // refused.
  if ((long long)maxPos - minPos > 0x7FFFFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!ScrollBarGet(hwnd, bar)) return FALSE;
  SCROLLINFO si{sizeof si, SIF_RANGE, minPos, maxPos, 0, 0, 0};
  SetScrollInfo(hwnd, bar, &si, redraw);
  return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos) {
  ScrollBarState* s = ScrollBarGet(hwnd, bar);
  if (!s || !minPos || !maxPos) return FALSE;
  *minPos = s->min;
  *maxPos = s->max;
  return TRUE;
}

// SB_CTL shows or hides the control's window itself; the others change only the style bits and
// keep the values.
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  if (!IsWindow(hwnd)) return FALSE;
  if (bar == SB_CTL) {
    ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE);
    return TRUE;
  }
  if (bar < SB_HORZ || bar > SB_BOTH) return FALSE;
  ShowWindowBar(hwnd, bar, show != FALSE);
  return TRUE;
}

BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
  if (bar == SB_BOTH) {
    // Two separate calls, so the second bar is set even when the first one changed.
    BOOL a = EnableScrollBar(hwnd, SB_HORZ, arrows);
    BOOL b = EnableScrollBar(hwnd, SB_VERT, arrows);
    return a || b;
  }
  ScrollBarState* s = ScrollBarGet(hwnd, int(bar));
  if (!s) return FALSE;
  // FALSE also means that the arrows were already in the state asked for.
  if (s->disabledArrows == (arrows & ESB_DISABLE_BOTH)) return FALSE;
  s->disabledArrows = arrows & ESB_DISABLE_BOTH;
  Redraw(hwnd, int(bar));
  return TRUE;
}
