// The slider: record, layout, pointer and key handling, the typed value of
// its edit field, and the drawing of channel, thumb and ticks.
#include "suite/controls/slider.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/base/winbase.h"
#include "platform/gdi/rect.h"
#include "platform/gdi/wingdi.h"
#include "platform/gdi/wingdifont.h"
#include "platform/user/controls.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "suite/runtime/config.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/uires.h"

namespace {

struct Slider {
  int minimum = 0;
  int maximum = 100;
  int value = 50;
  int step = 10;
  int tickInterval = 10;
  bool focus = false;
  HWND edit = nullptr;
  WNDPROC editProc = nullptr;  // the edit field's own procedure
  bool pressed = false;
  RECT area = {};     // the slider's part of the client area
  RECT channel = {};  // the groove inside the area
  int halfLength = 0;  // half the thumb's extent along the channel
  int halfDepth = 0;   // half the thumb's extent across it
  bool autoTicks = false;
};

Slider* Get(HWND window) { return reinterpret_cast<Slider*>(GetWindowLongPtrA(window, 0)); }

bool Vertical(HWND window) { return (GetWindowLongA(window, GWL_STYLE) & SLS_VERTICAL) != 0; }
LONG Style(HWND window) { return GetWindowLongA(window, GWL_STYLE); }

// The slider of that id in the dialog, or null when the dialog has none
// (another class under that id counts as none).
HWND Find(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) return nullptr;
  char name[32] = {};
  GetClassNameA(control, name, sizeof name);
  if (std::strcmp(name, SLIDER_CLASS) != 0 || !Get(control)) return nullptr;
  return control;
}

int Clamp(const Slider& s, long long v) {
  // An inverted range keeps the minimum, as the comparison order gives it.
  if (v > s.maximum) v = s.maximum;
  if (v < s.minimum) v = s.minimum;
  return int(v);
}

long long Range(const Slider& s) { return (long long)s.maximum - s.minimum; }

// The pixel width of 4 and height of 8 dialog units; stand-in figures when
// the library's resources are not made.
SIZE CharSize() {
  SIZE size{};
  if (!UiGetDialogCharSize(&size) || size.cx <= 0 || size.cy <= 0) size = SIZE{6, 13};
  return size;
}

// The font the edit field has, or will get: the parent dialog's font; none
// (the system font) when the parent has none.
HFONT EditFont(HWND window, const Slider& s) {
  HWND source = s.edit ? s.edit : GetParent(window);
  return source ? reinterpret_cast<HFONT>(SendMessageA(source, WM_GETFONT, 0, 0)) : nullptr;
}

// The width the edit field needs for the texts of the range: the wider of
// the two limits plus one average character of the maximum's text (half of
// one when that text is longer than one character).
int MeasureEditWidth(HWND window, const Slider& s) {
  HDC dc = GetDC(s.edit ? s.edit : window);
  HFONT font = EditFont(window, s);
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  char low[16], high[16];
  int lowLen = std::snprintf(low, sizeof low, "%d", s.minimum);
  int highLen = std::snprintf(high, sizeof high, "%d", s.maximum);
  SIZE a{}, b{};
  GetTextExtentPoint32A(dc, low, lowLen, &a);
  GetTextExtentPoint32A(dc, high, highLen, &b);
  if (old) SelectObject(dc, old);
  ReleaseDC(s.edit ? s.edit : window, dc);
  int average = highLen > 0 ? b.cx / highLen : 0;
  if (highLen > 1) average /= 2;
  return std::max(a.cx, b.cx) + average;
}

bool HasEdit(HWND window) { return (Style(window) & (SLS_EDITAFTER | SLS_EDITBEFORE)) != 0; }

// Computes the area, the channel, the thumb measures and the edit field's
// rectangle for an edit of the given width.
void Layout(HWND window, Slider& s, int editWidth, RECT* editRect) {
  RECT client;
  GetClientRect(window, &client);
  LONG style = Style(window);
  bool vertical = (style & SLS_VERTICAL) != 0;
  SIZE cs = CharSize();
  int height = client.bottom - client.top;
  RECT edit = client;
  s.area = client;
  // Room is kept only for an edit field that is asked for.
  if (!(style & SLS_NOEDITROOM) && HasEdit(window)) {
    if (!vertical) {
      int gap = cs.cx * 6 / 4;
      edit.top += 2;
      if (style & SLS_EDITAFTER) {
        edit.left = client.right - editWidth;
        s.area.right = edit.left - gap;
      } else {
        edit.right = client.left + editWidth;
        s.area.left = edit.right + gap;
      }
    } else {
      int gap = cs.cy * 6 / 8;
      int editHeight = cs.cy * 12 / 8;
      if (style & SLS_EDITAFTER) {
        edit.top = client.bottom - editHeight;
        s.area.bottom = edit.top - gap;
      } else {
        edit.bottom = client.top + editHeight;
        s.area.top = edit.bottom + gap;
      }
    }
  }
  if (!vertical) {
    int thickness = height / 3;
    s.halfLength = MulDiv(height, 4, 23);
    s.halfDepth = MulDiv(height, 6, 23);
    int d = (thickness - s.area.bottom) / 2;
    s.channel.left = s.area.left + s.halfLength;
    s.channel.right = s.area.right - s.halfLength;
    s.channel.top = s.area.top - d - 1;
    s.channel.bottom = s.area.bottom + d;
  } else {
    int thickness = cs.cy * 12 / 21;
    int extent = cs.cy * 12 / 8;
    s.halfLength = MulDiv(extent, 4, 20);
    s.halfDepth = MulDiv(extent, 6, 20);
    int d = (thickness - s.area.right) / 2 - 1;
    s.channel.left = s.area.left - d - 1;
    s.channel.right = s.area.right + d;
    s.channel.top = s.area.top + s.halfLength + 1;
    s.channel.bottom = s.area.bottom - s.halfLength - 1;
  }
  if (editRect) *editRect = edit;
}

// The thumb for the current value.  An empty range puts it at the
// maximum's end of the channel.
RECT ThumbRect(HWND window, const Slider& s) {
  RECT t{};
  long long range = Range(s);
  if (!Vertical(window)) {
    long long width = s.channel.right - s.channel.left;
    int c = range > 0 ? int(s.channel.left + width * ((long long)s.value - s.minimum) / range) : s.channel.right;
    int m = (s.area.top + s.area.bottom) / 2;
    t.left = std::max<int>(s.area.left, c - s.halfLength);
    t.top = std::max<int>(s.area.top, m - s.halfDepth - 2);
    t.right = std::min<int>(s.area.right, c + s.halfLength);
    t.bottom = std::min<int>(s.area.bottom - 5, m + s.halfDepth);
  } else {
    long long height = s.channel.bottom - s.channel.top;
    int c = range > 0 ? int(s.channel.top + ((long long)s.maximum - s.value) * height / range) : s.channel.top;
    int m = (s.area.left + s.area.right) / 2;
    t.left = std::max<int>(s.area.left, m - s.halfDepth - 2);
    t.right = std::min<int>(s.area.right, m + s.halfDepth);
    t.top = std::max<int>(s.area.top, c - s.halfLength);
    t.bottom = std::min<int>(s.area.bottom, c + s.halfLength);
  }
  return t;
}

long long TickCount(HWND window, const Slider& s) {
  long long range = Range(s);
  if ((Style(window) & SLS_STEPTICKS) && !s.autoTicks) return s.step > 0 ? range / s.step + 1 : 0;
  if (s.tickInterval == 0) return 0;
  return range / s.tickInterval + 1;
}

void Notify(HWND window) {
  HWND parent = GetParent(window);
  if (parent)
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), 0), reinterpret_cast<LPARAM>(window));
}

void SetEditText(const Slider& s, int value) {
  if (!s.edit) return;
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  SetWindowTextA(s.edit, text);
}

// Moves the thumb to the value (clamped), optionally with its text, and
// repaints at once.
void SetValueWnd(HWND window, Slider& s, long long value, bool withText) {
  bool vertical = Vertical(window);
  RECT old = ThumbRect(window, s);
  if (vertical)
    InflateRect(&old, 1, 2);
  else
    InflateRect(&old, 2, 1);
  InvalidateRect(window, &old, TRUE);
  s.value = Clamp(s, value);
  RECT now = ThumbRect(window, s);
  InflateRect(&now, 1, 1);
  InvalidateRect(window, &now, TRUE);
  if (withText) SetEditText(s, s.value);
  UpdateWindow(window);
}

// The parent is repainted over the slider, the slider with it (a parent
// that does not clip its children paints over them, so the slider must not
// be painted before it).
void RepaintParentOver(HWND window, bool now = false) {
  HWND parent = GetParent(window);
  if (!parent) return;
  RECT r;
  GetWindowRect(window, &r);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  InvalidateRect(parent, &r, TRUE);
  InvalidateRect(window, nullptr, TRUE);
  if (now) UpdateWindow(parent);
}

void SetTicks(HWND window, Slider& s, int interval) {
  long long range = Range(s);
  if (interval >= 0) {
    s.tickInterval = interval;
    s.autoTicks = false;
  } else if (interval == -1 && range >= 4) {
    s.tickInterval = int(range / 4);
    s.autoTicks = true;
  } else {
    s.tickInterval = interval;
    s.autoTicks = false;
  }
  RepaintParentOver(window);
}

// The value under the pointer, in floating point (mirrored for a vertical
// slider); false when the area leaves no room to move in.
bool PointerValue(HWND window, const Slider& s, POINT p, double* v) {
  bool vertical = Vertical(window);
  int start = vertical ? s.area.top : s.area.left;
  int length = vertical ? s.area.bottom - s.area.top : s.area.right - s.area.left;
  int span = length - 2 * s.halfLength;
  if (span <= 0) return false;
  int pos = (vertical ? p.y : p.x) - (start + s.halfLength);
  *v = s.minimum + double(Range(s)) / span * pos;
  return true;
}

// The value in the slider's own orientation (vertical sliders count from
// the top) and back.
long long Oriented(HWND window, const Slider& s, long long value) {
  return Vertical(window) ? (long long)s.maximum + s.minimum - value : value;
}

long long SnapToStep(const Slider& s, long long r) {
  if (s.step != 0 && s.step != 1) r = (r + s.step / 2) / s.step * s.step;
  return r;
}

// Clamps, mirrors and shows a value found from the pointer.
void ApplyPointer(HWND window, Slider& s, long long r) {
  r = std::clamp<long long>(r, std::min(s.minimum, s.maximum), s.maximum);
  r = Oriented(window, s, r);
  if (Clamp(s, r) != s.value) SetValueWnd(window, s, r, true);
}

void Drag(HWND window, Slider& s, POINT p) {
  double v;
  if (PointerValue(window, s, p, &v)) {
    double whole = std::trunc(v);
    long long r = (long long)whole;
    if (v - whole >= 0.5) ++r;
    ApplyPointer(window, s, SnapToStep(s, r));
  }
  s.focus = true;
  Notify(window);
}

void Press(HWND window, Slider& s, POINT p) {
  if (!PtInRect(&s.area, p)) return;
  s.pressed = true;
  SetCapture(window);
  SetFocus(window);
  RECT thumb = ThumbRect(window, s);
  if (PtInRect(&thumb, p)) return;
  double vd;
  if (PointerValue(window, s, p, &vd)) {
    float v = float(vd);
    long long current = Oriented(window, s, s.value);
    bool up = double(current) < double(v);
    long long r = (long long)(up ? std::ceil(v) : std::floor(v));
    r = SnapToStep(s, r);
    if (s.step >= 1) {
      if (up) {
        if (r != current + 1 && r - s.step >= s.minimum) r -= s.step;
      } else {
        if (r != current - 1 && r + s.step <= s.maximum) r += s.step;
      }
    }
    ApplyPointer(window, s, r);
  }
  Notify(window);
}

void KeyDown(HWND window, Slider& s, WPARAM key, LPARAM lParam) {
  long long v = s.value;
  switch (key) {
    case VK_TAB:
    case VK_RETURN:
    case VK_ESCAPE: {
      HWND parent = GetParent(window);
      if (parent) {
        SetFocus(parent);
        SendMessageA(parent, WM_KEYDOWN, key, lParam);
      }
      return;
    }
    case VK_PRIOR:
      v += 2LL * s.step;
      break;
    case VK_NEXT:
      v -= 2LL * s.step;
      break;
    case VK_END:
      v = s.maximum;
      break;
    case VK_HOME:
      v = s.minimum;
      break;
    case VK_UP:
    case VK_RIGHT:
      v += s.step;
      break;
    case VK_LEFT:
    case VK_DOWN:
      v -= s.step;
      break;
    default:
      return;
  }
  SetValueWnd(window, s, v, true);
}

// The typed value, applied at every key release but Tab.  A number below a
// positive minimum is taken for one still being typed and left alone.
void EditKeyUp(HWND edit, HWND window, Slider& s) {
  char text[16] = {};
  GetWindowTextA(edit, text, sizeof text);
  size_t length = std::strlen(text);
  if (length == 0) return;
  long long a = std::strtoll(text, nullptr, 10);
  a = std::clamp<long long>(a, INT32_MIN, INT32_MAX);
  int c = Clamp(s, a);
  char shown[16];
  auto rewrite = [&](long long v) {
    int n = std::snprintf(shown, sizeof shown, "%lld", v);
    SetWindowTextA(edit, shown);
    SendMessageA(edit, EM_SETSEL, n, n);
  };
  if (a >= s.minimum || s.minimum <= 0 || a < 0) {
    char cText[16];
    size_t cLength = (size_t)std::snprintf(cText, sizeof cText, "%d", c);
    bool limited = a != c || c == 0;
    if (text[0] == '-' && c != s.minimum) limited = false;
    s.value = c;
    if (limited || cLength != length) rewrite(c);
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    Notify(window);
  } else {
    char aText[16];
    size_t aLength = (size_t)std::snprintf(aText, sizeof aText, "%lld", a);
    if (aLength != length) rewrite(a);
  }
}

LRESULT CALLBACK EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND window = GetParent(edit);
  Slider* s = window ? Get(window) : nullptr;
  if (!s || !s->editProc) return DefWindowProcA(edit, message, wParam, lParam);
  WNDPROC own = s->editProc;
  switch (message) {
    case WM_KEYDOWN:
      switch (wParam) {
        case VK_TAB:
        case VK_RETURN:
        case VK_ESCAPE:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_END:
        case VK_HOME:
        case VK_UP:
        case VK_DOWN:
          SendMessageA(window, WM_KEYDOWN, wParam, lParam);
          return 0;
      }
      break;
    case WM_KILLFOCUS:
      SetValueWnd(window, *s, s->value, true);
      break;
    case WM_KEYUP:
      if (wParam != VK_TAB) EditKeyUp(edit, window, *s);
      break;
  }
  return CallWindowProcA(own, edit, message, wParam, lParam);
}

// Lays the slider out for an edit field whose client width is the given
// one, and moves the field there.
void FitEdit(HWND window, Slider& s, int clientWidth) {
  RECT outer{}, inner{};
  GetWindowRect(s.edit, &outer);
  GetClientRect(s.edit, &inner);
  int frame = (outer.right - outer.left) - (inner.right - inner.left);
  RECT r;
  Layout(window, s, clientWidth + std::max(frame, 0), &r);
  MoveWindow(s.edit, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

bool CreateEdit(HWND window, Slider& s) {
  RECT r;
  Layout(window, s, MeasureEditWidth(window, s), &r);
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE));
  s.edit = CreateWindowExA(WS_EX_CLIENTEDGE, "Edit", "", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, r.left,
                           r.top, r.right - r.left, r.bottom - r.top, window, nullptr, instance, nullptr);
  if (!s.edit) return false;
  // The measured width is the width of the text: the field's frame comes on
  // top of it, so that its client width holds the texts of the range.
  FitEdit(window, s, MeasureEditWidth(window, s));
  if (CfgGet3DLook()) UiSubclassCtl3d(s.edit);
  HWND parent = GetParent(window);
  HFONT font = parent ? reinterpret_cast<HFONT>(SendMessageA(parent, WM_GETFONT, 0, 0)) : nullptr;
  if (font) SendMessageA(s.edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  s.editProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(s.edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditProc)));
  SetEditText(s, s.value);
  return true;
}

// The width the edit field has now: its client width.
int EditWidth(const Slider& s) {
  RECT r{};
  if (s.edit) GetClientRect(s.edit, &r);
  return r.right - r.left;
}

void SetRange(HWND window, Slider& s, int minimum, int maximum, int step, int value) {
  s.minimum = minimum;
  s.maximum = maximum;
  s.step = step <= 0 ? 1 : step;
  s.value = Clamp(s, value);
  if (Style(window) & SLS_STEPTICKS)
    SetTicks(window, s, s.step);
  else
    SetTicks(window, s, -1);
  if (s.edit && !Vertical(window)) {
    int needed = MeasureEditWidth(window, s);
    if (needed > EditWidth(s)) FitEdit(window, s, needed);
  }
  RepaintParentOver(window, true);
  SetValueWnd(window, s, s.value, true);
}

// Drawing.  The horizontal slider is drawn in (along, across) coordinates
// that are x and y; the vertical one swaps them, so its channel runs down,
// its thumb points right and its ticks lie right of the thumb.

// The pens shared by all sliders: face, highlight, shadow, button text.
HPEN g_pens[4] = {};
int g_paintUsers = 0;

void BeginPens() {
  if (g_paintUsers++ > 0) return;
  const int colours[4] = {COLOR_BTNFACE, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, COLOR_BTNTEXT};
  for (int i = 0; i < 4; ++i) g_pens[i] = CreatePen(PS_SOLID, 0, GetSysColor(colours[i]));
}

void EndPens() {
  if (--g_paintUsers > 0) return;
  for (HPEN& pen : g_pens) {
    if (pen) DeleteObject(pen);
    pen = nullptr;
  }
}

enum { kFace, kHighlight, kShadow, kText };

struct Painter {
  HDC dc_;
  bool vertical;
  HPEN black;
  POINT At(int along, int across) const { return vertical ? POINT{across, along} : POINT{along, across}; }
  void Pen(HPEN pen) const { SelectObject(dc_, pen ? pen : black); }
  // A line from one point to another, both ends drawn (the run goes one
  // step past the end, as LineTo leaves its last point out).
  void Line(int a0, int c0, int a1, int c1) const {
    int da = (a1 > a0) - (a1 < a0), dc = (c1 > c0) - (c1 < c0);
    if (da == 0 && dc == 0) da = 1;
    POINT p = At(a0, c0), q = At(a1 + da, c1 + dc);
    MoveToEx(dc_, p.x, p.y, nullptr);
    LineTo(dc_, q.x, q.y);
  }
  void Dot(int along, int across, COLORREF colour) const {
    POINT p = At(along, across);
    SetPixel(dc_, p.x, p.y, colour);
  }
  void Fill(int a0, int c0, int a1, int c1, HBRUSH brush) const {
    POINT p = At(a0, c0), q = At(a1, c1);
    RECT r{std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
    FillRect(dc_, &r, brush);
  }
};

void Paint(HWND window, Slider& s, HDC dc) {
  bool vertical = Vertical(window);
  BeginPens();
  Painter p{dc, vertical, static_cast<HPEN>(GetStockObject(BLACK_PEN))};
  HGDIOBJ oldPen = SelectObject(dc, g_pens[kShadow] ? g_pens[kShadow] : p.black);

  // Channel and thumb, in (along, across) terms.
  int ca0 = vertical ? s.channel.top : s.channel.left;
  int ca1 = vertical ? s.channel.bottom : s.channel.right;
  int cc0 = vertical ? s.channel.left : s.channel.top;
  int cc1 = vertical ? s.channel.right : s.channel.bottom;
  RECT t = ThumbRect(window, s);
  int ta0 = vertical ? t.top : t.left;
  int ta1 = vertical ? t.bottom : t.right;
  int tc0 = vertical ? t.left : t.top;
  int tc1 = vertical ? t.right : t.bottom;

  // 1. The sunken groove.
  if (ca1 > ca0 && cc1 > cc0) {
    p.Pen(g_pens[kShadow]);
    p.Line(ca0, cc0, ca1 - 1, cc0);
    p.Line(ca0, cc0, ca0, cc0 + 2);
    p.Pen(nullptr);
    p.Line(ca0 + 1, cc0 + 1, ca1 - 2, cc0 + 1);
    p.Pen(g_pens[kFace]);
    p.Line(ca0 + 1, cc0 + 2, ca1 - 2, cc0 + 2);
    p.Pen(g_pens[kHighlight]);
    p.Line(ca0, cc1 - 1, ca1 - 1, cc1 - 1);
    p.Line(ca1 - 1, cc1 - 1, ca1 - 1, cc0);
  }

  if (ta1 > ta0 && tc1 > tc0) {
    // 2. The face.
    p.Fill(ta0 + 1, tc0 + 1, ta1 - 1, tc1, UiGetFaceBrush() ? UiGetFaceBrush() : GetSysColorBrush(COLOR_BTNFACE));
    int mid = (ta0 + ta1) / 2;
    int shoulder = tc1 - 1 - s.halfLength;  // where the sides meet the point
    if (shoulder < tc0) shoulder = tc0;
    // 3. Hatching.
    if (s.pressed || (Style(window) & SLS_HATCHED)) {
      COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
      for (int a = ta0 + 2; a < ta1 - 2; ++a)
        for (int c = tc0 + ((a - ta0) % 2 == 0 ? 3 : 2); c < shoulder; c += 2) p.Dot(a, c, light);
    }
    // 4. The outline: highlight up the left and across the top, black down
    // the right to the point, shadow inside the right edge.
    p.Pen(g_pens[kHighlight]);
    p.Line(mid, tc1 - 1, ta0, shoulder);
    p.Line(ta0, shoulder, ta0, tc0);
    p.Line(ta0, tc0, ta1 - 1, tc0);
    p.Pen(nullptr);
    p.Line(ta1 - 1, tc0, ta1 - 1, shoulder);
    p.Line(ta1 - 1, shoulder, mid, tc1 - 1);
    p.Pen(g_pens[kShadow]);
    if (ta1 - 2 > ta0 && shoulder > tc0 + 1) {
      p.Line(ta1 - 2, tc0 + 1, ta1 - 2, shoulder);
      if (mid < ta1 - 2) p.Line(ta1 - 2, shoulder, mid, tc1 - 2);
    }
  }

  // 5. The tick scale, 2 pixels beyond the thumb's point.
  RECT client;
  GetClientRect(window, &client);
  int clientEnd = vertical ? client.right : client.bottom;
  long long n = TickCount(window, s);
  if (!(Style(window) & SLS_NOTICKS) && clientEnd - tc1 >= 2 && n >= 2 && ca1 > ca0) {
    int width = ca1 - ca0;
    double spacing = double(width) / (n - 1);
    if (spacing < 2) {
      spacing = 2;
      n = width / 2 + 1;
    }
    int c = tc1 + 2;
    p.Pen(g_pens[kText]);
    p.Line(ca0, c, ca0, c + 3);
    p.Line(ca1, c, ca1, c + 3);
    for (long long i = 1; i <= n - 2; ++i) {
      int a = ca0 + int(i * spacing);
      p.Line(a, c, a, c + 2);
    }
  }
  SelectObject(dc, oldPen);
  EndPens();
  // The keyboard focus, when no edit field holds it: a dotted frame round
  // the control, so that a user tabbing through a dialog sees which slider
  // the arrow keys move.
  if (s.focus && !s.edit) {
    RECT client;
    GetClientRect(window, &client);
    DrawFocusRect(dc, &client);
  }
}

LRESULT CALLBACK SliderWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Slider* s = Get(window);
  switch (message) {
    case WM_CREATE: {
      s = new (std::nothrow) Slider;
      if (!s) return -1;
      SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(s));
      if (HasEdit(window) && !CreateEdit(window, *s)) {
        SetWindowLongPtrA(window, 0, 0);
        delete s;
        return -1;
      }
      if (!s->edit) Layout(window, *s, 0, nullptr);
      return 0;
    }
    case WM_DESTROY:
      if (s) {
        // The edit field outlives the record by a moment: give it back its
        // own procedure first.
        if (s->edit && s->editProc)
          SetWindowLongPtrA(s->edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(s->editProc));
        SetWindowLongPtrA(window, 0, 0);
        delete s;
      }
      return 0;
  }
  if (!s) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_SETFOCUS:
      s->focus = true;
      if (s->edit) {
        SetFocus(s->edit);
        SendMessageA(s->edit, EM_SETSEL, 0, -1);
      }
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_KILLFOCUS:
      s->focus = false;
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_ENABLE:
      if (s->edit) {
        EnableWindow(s->edit, wParam ? TRUE : FALSE);
        InvalidateRect(window, nullptr, TRUE);
      }
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      if (dc) Paint(window, *s, dc);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_SHOWWINDOW:
      if (!wParam) RepaintParentOver(window);
      break;
    case WM_WINDOWPOSCHANGING: {
      const WINDOWPOS* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
      if (pos && (pos->flags & SWP_HIDEWINDOW)) RepaintParentOver(window);
      break;
    }
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case WM_KEYDOWN:
      KeyDown(window, *s, wParam, lParam);
      return 0;
    case WM_KEYUP:
      Notify(window);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      Press(window, *s, POINT{(short)LOWORD(lParam), (short)HIWORD(lParam)});
      return 0;
    case WM_MOUSEMOVE:
      if (s->pressed) Drag(window, *s, POINT{(short)LOWORD(lParam), (short)HIWORD(lParam)});
      return 0;
    case WM_LBUTTONUP: {
      s->pressed = false;
      RECT thumb = ThumbRect(window, *s);
      InflateRect(&thumb, 1, 1);
      InvalidateRect(window, &thumb, TRUE);
      UpdateWindow(window);
      Notify(window);
      ReleaseCapture();
      return 0;
    }
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

BOOL SliderRegister(HINSTANCE) {
  WNDCLASSA wc{};
  wc.style = CS_PARENTDC | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = SliderWndProc;
  // The record's pointer: a pointer's width of window data.
  wc.cbWndExtra = sizeof(LONG_PTR);
  wc.hInstance = RtResourceInstance();
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(ULONG_PTR(COLOR_BTNFACE + 1));
  wc.lpszClassName = SLIDER_CLASS;
  return RegisterClassA(&wc);
}

void SliderUnregister(HINSTANCE) { UnregisterClassA(SLIDER_CLASS, RtResourceInstance()); }

void SliderSetRange(HWND dialog, int id, int minimum, int maximum, int step, int value) {
  HWND window = Find(dialog, id);
  if (window) SetRange(window, *Get(window), minimum, maximum, step, value);
}

void SliderSetValue(HWND dialog, int id, int value) {
  HWND window = Find(dialog, id);
  if (window) SetValueWnd(window, *Get(window), value, true);
}

int SliderGetValue(HWND dialog, int id) {
  HWND window = Find(dialog, id);
  if (!window) return 0;
  const Slider& s = *Get(window);
  return Clamp(s, s.value);
}

void SliderSetTicks(HWND dialog, int id, int interval) {
  HWND window = Find(dialog, id);
  if (window) SetTicks(window, *Get(window), interval);
}
