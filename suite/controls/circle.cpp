// The angle dial: registration, the integer trigonometry, the snapping, the
// keys, the mouse, the attached edit field and the drawing.
#include "suite/controls/circle.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/comctl/commctrl.h"
#include "platform/gdi/rect.h"
#include "platform/gdi/wingdi.h"
#include "platform/gdi/wingdifont.h"
#include "platform/user/controls.h"
#include "platform/user/uidraw.h"
#include "platform/user/vkeys.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "suite/runtime/btnface.h"
#include "suite/runtime/config.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/uires.h"

namespace {

// Implements a window class for picking an angle with the mouse, the keys or an attached edit
// field, using integer arithmetic throughout. Each window keeps a Dial record in its extra bytes,
// from WM_CREATE until WM_DESTROY. Mouse positions become an angle, are snapped to the step grid
// and stored by SetValueWnd, which refreshes the edit field and the picture and sends WM_NOTIFY;
// keys are clamped and take the same route. Typed text goes through EditCommit, which stores the
// value itself and sends WM_COMMAND. The class must be registered before a dial is created, and
// CircleSetup then gives it its range and step.
struct Dial {
  int minimum = 0;
  int maximum = 360;
  int value = 0;
  int step = 45;
  BOOL focus = FALSE;
  HWND edit = nullptr;
  BtnImageCache cache = 0;
};

// Module-wide: one dial holds the capture at a time; all edit fields are
// platform edits, so one saved procedure serves them all.
BOOL g_dragging = FALSE;
int g_previousKeyValue = 0;
WNDPROC g_editProc = nullptr;
// Scratch text shared by all dials: SetEditNumber and EditCommit overwrite it, so nothing may rely
// on it between calls.
char g_editText[16];
HICON g_pointerIcon = nullptr;

// Cosines of 0..90 degrees scaled by 10000.
const int kCos[91] = {
    10000, 9998, 9994, 9986, 9976, 9962, 9945, 9925, 9902, 9877, 9848, 9816, 9781, 9744, 9703, 9659,
    9612,  9563, 9511, 9455, 9397, 9336, 9272, 9205, 9135, 9063, 8988, 8910, 8829, 8746, 8660, 8572,
    8480,  8387, 8290, 8192, 8090, 7986, 7880, 7771, 7660, 7547, 7431, 7314, 7193, 7071, 6947, 6820,
    6691,  6561, 6428, 6293, 6157, 6018, 5878, 5736, 5592, 5446, 5299, 5150, 5000, 4848, 4695, 4540,
    4384,  4226, 4067, 3907, 3746, 3584, 3420, 3256, 3090, 2924, 2756, 2588, 2419, 2250, 2079, 1908,
    1736,  1564, 1392, 1219, 1045, 872,  698,  523,  349,  175,  0};

// Null before WM_CREATE has stored the record and after WM_DESTROY has cleared it.
Dial* Get(HWND hwnd) { return reinterpret_cast<Dial*>(GetWindowLongPtrA(hwnd, 0)); }

// The dial of a dialog item; null when the item is missing or of another
// class (whose extra data is not a dial record).
HWND Item(HWND dialog, int id) {
  HWND dial = dialog ? GetDlgItem(dialog, id) : nullptr;
  char name[32] = "";
  if (!dial || !GetClassNameA(dial, name, sizeof name) || std::strcmp(name, CIRCLE_CLASS) != 0) return nullptr;
  return Get(dial) ? dial : nullptr;
}

// The largest r whose square is below n (0 for n 0).
int64_t RootBelow(int64_t n) {
  // Strictly below: 10000 gives 99, not 100.
  if (n <= 0) return 0;
  int64_t lo = 0, hi = 3037000499;  // hi * hi fits in 64 bits
  while (lo < hi) {
    // Rounding the middle upwards is needed because lo may be set to mid; rounded down, hi = lo +
    // 1 would repeat forever.
    int64_t mid = lo + (hi - lo + 1) / 2;
    if (mid * mid < n)
      lo = mid;
    else
      hi = mid - 1;
  }
  return lo;
}

// Marks the end of a piece of input (key up, button up, edit update), whether or not the value
// changed.
void NotifyCommand(HWND hwnd) {
  HWND parent = GetParent(hwnd);
  if (parent) SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), 0), reinterpret_cast<LPARAM>(hwnd));
}

void SetEditNumber(HWND edit, int value) {
  std::snprintf(g_editText, sizeof g_editText, "%d", value);
  SetWindowTextA(edit, g_editText);
}

// Takes the value (360 as 0), shows it in the edit field and the picture;
// with notify the parent hears WM_NOTIFY.
void SetValueWnd(HWND hwnd, Dial* d, int value, BOOL notify) {
  // 360 and 0 are the same direction, and 0 is the stored form.
  if (value == 360) value = 0;
  // Stored before the parent is told, so a handler that calls CircleGetValue sees the new value.
  d->value = value;
  if (d->edit) SetEditNumber(d->edit, value);
  InvalidateRect(hwnd, nullptr, FALSE);
  if (notify) {
    // The notification code carries the angle itself: 45 degrees arrives as code 45.
    NMHDR header{hwnd, static_cast<UINT_PTR>(GetDlgCtrlID(hwnd)), static_cast<UINT>(value)};
    HWND parent = GetParent(hwnd);
    if (parent) SendMessageA(parent, WM_NOTIFY, GetDlgCtrlID(hwnd), reinterpret_cast<LPARAM>(&header));
  }
  // Paints at once, so the pointer keeps up with a drag.
  UpdateWindow(hwnd);
}

// The edit rectangle and the dial area in client coordinates.
void Layout(HWND hwnd, const Dial* d, RECT* dialArea, RECT* editRect) {
  RECT client;
  GetClientRect(hwnd, &client);
  *dialArea = client;
  *editRect = client;
  LONG style = GetWindowLongA(hwnd, GWL_STYLE);
  if (!(style & (CIRS_EDITRIGHT | CIRS_EDITLEFT))) return;
  int width = 0, height = 0;
  // An existing edit field is measured as it is. CreateEdit calls this before the field exists and
  // gets the estimate from the text of the two limits.
  if (d->edit) {
    RECT e;
    GetClientRect(d->edit, &e);
    width = e.right - e.left;
    RECT w;
    GetWindowRect(d->edit, &w);
    height = w.bottom - w.top;
  } else {
    HDC screen = GetDC(nullptr);
    char lo[16], hi[16];
    int loLen = std::snprintf(lo, sizeof lo, "%d", d->minimum);
    int hiLen = std::snprintf(hi, sizeof hi, "%d", d->maximum);
    SIZE a{}, b{};
    GetTextExtentPoint32A(screen, lo, loLen, &a);
    GetTextExtentPoint32A(screen, hi, hiLen, &b);
    int average = hiLen > 0 ? b.cx / hiLen : 0;
    // Adds about half a digit of slack: "360" at 24 pixels has digits of 8, so the width becomes
    // 24 + 4 = 28.
    if (hiLen > 1) average /= 2;
    width = (a.cx > b.cx ? a.cx : b.cx) + average;
    TEXTMETRICA tm{};
    GetTextMetricsA(screen, &tm);
    height = tm.tmHeight + tm.tmHeight / 4;
    ReleaseDC(nullptr, screen);
  }
  editRect->top = client.top;
  editRect->bottom = client.top + height;
  // The dial gets what the field leaves, less one pixel of gap. With both styles set, the right
  // side wins.
  if (style & CIRS_EDITRIGHT) {
    editRect->left = client.right - width;
    dialArea->right = editRect->left - 1;
  } else {
    editRect->right = client.left + width;
    dialArea->left = editRect->right + 1;
  }
}

LRESULT CALLBACK EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam);

BOOL CreateEdit(HWND hwnd, Dial* d) {
  RECT area, rect;
  Layout(hwnd, d, &area, &rect);
  d->edit = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE | WS_BORDER, rect.left, rect.top,
                            rect.right - rect.left, rect.bottom - rect.top, hwnd, nullptr,
                            reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(hwnd, GWLP_HINSTANCE)), nullptr);
  if (!d->edit) return FALSE;
  if (CfgGet3DLook()) UiSubclassCtl3d(d->edit);
  HWND parent = GetParent(hwnd);
  // The field takes the parent's font; an answer that is null or not a font object leaves the
  // default one.
  HFONT font = parent ? reinterpret_cast<HFONT>(SendMessageA(parent, WM_GETFONT, 0, 0)) : nullptr;
  if (font && GetObjectType(font) == OBJ_FONT) SendMessageA(d->edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  WNDPROC old = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(d->edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditProc)));
  if (!g_editProc) g_editProc = old;
  return TRUE;
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Reads the edit text: a live update (commit 0) writes back the clamped
// number and re-arms the commit timer; a commit writes back the snapped one.
void EditCommit(HWND edit, BOOL commit) {
  HWND hwnd = GetParent(edit);
  Dial* d = hwnd ? Get(hwnd) : nullptr;
  // The dial's WM_DESTROY clears the record before the child field is destroyed, so late messages
  // of the field stop here.
  if (!d) return;
  int length = GetWindowTextA(edit, g_editText, sizeof g_editText);
  // An empty field changes neither value nor text, which lets the user clear it and type anew; the
  // parent is still told.
  if (length > 0) {
    long read = std::strtol(g_editText, nullptr, 10);
    // Clamped as a long before narrowing, so a huge number cannot wrap. Text without a number
    // reads as 0.
    int value = read < d->minimum ? d->minimum : (read > d->maximum ? d->maximum : static_cast<int>(read));
    int shown = value;
    if (commit) {
      value = CircleSnapAngle(value, d->minimum, d->maximum, d->step, FALSE);
      shown = value;
      KillTimer(edit, CIRCLE_EDIT_TIMER);
    }
    char text[16];
    int textLength = std::snprintf(text, sizeof text, "%d", shown);
    // Rewrites the text only when it differs from the plain number, because setting it moves the
    // caret. "007" differs in length from "7", and 500 on a 360 dial differs in value.
    if (textLength != length || read != shown) SetWindowTextA(edit, text);
    if (!commit) {
      // While typing, the dial shows the snapped angle and the field keeps the typed one. With
      // step 45, typing 50 turns the dial to 45; the field follows at the commit. Setting the same
      // timer again restarts it, so the commit comes a second after the last key up.
      value = CircleSnapAngle(value, d->minimum, d->maximum, d->step, FALSE);
      SetTimer(edit, CIRCLE_EDIT_TIMER, 1000, nullptr);
    }
    // Avoids SetValueWnd, which would overwrite the text being typed and send WM_NOTIFY.
    if (value != d->value) {
      d->value = value;
      InvalidateRect(hwnd, nullptr, FALSE);
      UpdateWindow(hwnd);
    }
  }
  NotifyCommand(hwnd);
}

LRESULT CALLBACK EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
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
          // These keys work the dial even though the field has the focus. Left and Right are not
          // in the list and still move the caret.
          return SendMessageA(GetParent(edit), WM_KEYDOWN, wParam, lParam);
      }
      break;
    case WM_KEYUP:
      // At key up the field already holds the typed character.
      EditCommit(edit, FALSE);
      break;
    case WM_KILLFOCUS:
      // Leaving the field commits at once without waiting for the timer.
      EditCommit(edit, TRUE);
      break;
    case WM_TIMER:
      // Only the commit timer commits: the edit's own timers pass through.
      if (wParam == CIRCLE_EDIT_TIMER) {
        EditCommit(edit, TRUE);
        return 0;
      }
      break;
  }
  return g_editProc ? CallWindowProcA(g_editProc, edit, message, wParam, lParam)
                    : DefWindowProcA(edit, message, wParam, lParam);
}

void AngleFromPoint(HWND hwnd, Dial* d, int x, int y) {
  RECT client;
  GetClientRect(hwnd, &client);
  // Measured from the centre of the whole client area, the point Paint turns the pointer about.
  // The y difference is reversed so that up is positive.
  int dx = x - (client.right - client.left) / 2;
  int dy = (client.bottom - client.top) / 2 - y;
  int angle = CircleSnapAngle(CircleAngleFromOffset(dx, dy), d->minimum, d->maximum, d->step, TRUE);
  // Movement within one step sends nothing.
  if (angle != d->value) SetValueWnd(hwnd, d, angle, TRUE);
}

void Key(HWND hwnd, Dial* d, WPARAM key, LPARAM lParam) {
  int value = d->value;
  switch (key) {
    case VK_TAB:
    case VK_RETURN:
    // The focus goes to the parent first and then the key itself, so the parent can act on it.
    // Keys passed on by the edit field take this route too.
    case VK_ESCAPE: {
      HWND parent = GetParent(hwnd);
      if (parent) {
        SetFocus(parent);
        SendMessageA(parent, WM_KEYDOWN, key, lParam);
      }
      return;
    }
    case VK_PRIOR:
      value += 2 * d->step;
      break;
    case VK_NEXT:
      value -= 2 * d->step;
      break;
    case VK_END:
      value = d->maximum;
      break;
    case VK_HOME:
      value = d->minimum;
      break;
    case VK_UP:
    case VK_RIGHT:
      value += d->step;
      break;
    case VK_DOWN:
    case VK_LEFT:
      value -= d->step;
      break;
    default:
      return;
  }
  // Keys stop at the limits and do not wrap: Down at 0 stays at 0. On a full dial 315 + 45 gives
  // 360, which SetValueWnd stores as 0.
  value = Clamp(value, d->minimum, d->maximum);
  g_previousKeyValue = d->value;
  if (value != g_previousKeyValue) SetValueWnd(hwnd, d, value, TRUE);
}

// A point at radius r and angle t from the centre, y growing downwards.
POINT At(int cx, int cy, int r, int t) { return POINT{cx + r * CircleCos(t) / 10000, cy - r * CircleSin(t) / 10000}; }

void Paint(HWND hwnd, Dial* d) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  UINT picture = d->maximum == 90 ? CIRCLE_BITMAP_QUARTER
                                  : (d->maximum == 180 ? CIRCLE_BITMAP_HALF : CIRCLE_BITMAP_FULL);
  // The face first: the picture may be missing from the library.
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  if (d->cache) BtnDrawBitmapFace(d->cache, dc, &client, picture, 0, 0, 0, 0, 2);
  int cx = (client.left + client.right) / 2, cy = (client.top + client.bottom) / 2;
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  // A shaft from radius 29 to 13 with two barbs ending at radius 17, 7 degrees to each side, so
  // the arrow points at the centre. For angle 0 and centre (40, 40) the shaft runs from (69, 40)
  // to (53, 40) and the barbs end at (56, 38) and (56, 42).
  POINT tip = At(cx, cy, 29, d->value), base = At(cx, cy, 13, d->value);
  POINT left = At(cx, cy, 17, d->value + 7), right = At(cx, cy, 17, d->value - 7);
  MoveToEx(dc, tip.x, tip.y, nullptr);
  LineTo(dc, base.x, base.y);
  LineTo(dc, left.x, left.y);
  MoveToEx(dc, base.x, base.y, nullptr);
  LineTo(dc, right.x, right.y);
  SelectObject(dc, oldPen);
  // Loaded at the first paint that needs it and then reused by later paints.
  if (!g_pointerIcon) {
    LONG style = GetWindowLongA(hwnd, GWL_STYLE);
    HINSTANCE res = RtResourceInstance();
    if (res) g_pointerIcon = LoadIconA(res, MAKEINTRESOURCEA((style & CIRS_ALTICON) ? CIRCLE_ICON_ALT : CIRCLE_ICON));
  }
  if (g_pointerIcon) DrawIcon(dc, tip.x - 6, tip.y - 6, g_pointerIcon);
  EndPaint(hwnd, &ps);
}

// Makes the parent erase and repaint the area a hidden dial leaves, with one pixel more on each
// side. The window rectangle is in screen coordinates and must be mapped to the parent's first.
void InvalidateParentOver(HWND hwnd) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  RECT r;
  GetWindowRect(hwnd, &r);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  InflateRect(&r, 1, 1);
  InvalidateRect(parent, &r, TRUE);
}

LRESULT CALLBACK CircleWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Dial* d = Get(hwnd);
  switch (message) {
    case WM_CREATE: {
      d = new (std::nothrow) Dial;
      if (!d) return -1;
      d->cache = BtnInit(RtResourceInstance());
      SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(d));
      if (GetWindowLongA(hwnd, GWL_STYLE) & (CIRS_EDITRIGHT | CIRS_EDITLEFT)) {
        if (!CreateEdit(hwnd, d)) {
          // Returning -1 makes the system destroy the window, which sends WM_DESTROY; the cleared
          // pointer keeps that from freeing the record twice.
          SetWindowLongPtrA(hwnd, 0, 0);
          if (d->cache) BtnExit(d->cache);
          delete d;
          return -1;
        }
        SetEditNumber(d->edit, 0);
      }
      return 0;
    }
    case WM_DESTROY:
      if (d) {
        // Cleared before the delete, so messages that still arrive during teardown find no record
        // and get default handling.
        SetWindowLongPtrA(hwnd, 0, 0);
        if (d->cache) BtnExit(d->cache);
        delete d;
      }
      // Icons of LoadIcon are shared by the module: dropped, not destroyed.
      g_pointerIcon = nullptr;
      return 0;
  }
  // Covers messages sent before WM_CREATE as well as those after WM_DESTROY.
  if (!d) return DefWindowProcA(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_SETFOCUS:
      d->focus = TRUE;
      if (d->edit) {
        // Passing the focus on sends the dial WM_KILLFOCUS within this call, so d->focus is FALSE
        // again afterwards. Selecting the whole text lets typing replace it.
        SetFocus(d->edit);
        SendMessageA(d->edit, EM_SETSEL, 0, -1);
      }
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_KILLFOCUS:
      d->focus = FALSE;
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_ENABLE:
      if (d->edit) {
        EnableWindow(d->edit, static_cast<BOOL>(wParam));
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    case WM_PAINT:
      Paint(hwnd, d);
      return 0;
    case WM_SHOWWINDOW:
      if (!wParam) InvalidateParentOver(hwnd);
      break;
    case WM_WINDOWPOSCHANGING: {
      const WINDOWPOS* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
      if (pos && (pos->flags & SWP_HIDEWINDOW)) InvalidateParentOver(hwnd);
      break;
    }
    case WM_GETDLGCODE:
      // Without this a dialog would use the arrow keys to move between its controls.
      return DLGC_WANTARROWS;
    case WM_KEYDOWN:
      Key(hwnd, d, wParam, lParam);
      return 0;
    case WM_KEYUP:
      NotifyCommand(hwnd);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      RECT area, edit;
      Layout(hwnd, d, &area, &edit);
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // A press in the strip reserved for the edit field does not turn the dial.
      if (!PtInRect(&area, p)) return 0;
      g_dragging = TRUE;
      SetCapture(hwnd);
      // Taking the focus from the edit field makes it commit its text first, so the clicked angle
      // is applied last and stands.
      SetFocus(hwnd);
      AngleFromPoint(hwnd, d, p.x, p.y);
      return 0;
    }
    case WM_MOUSEMOVE:
      // The flag is shared by all dials; the capture test tells whether this one is being dragged.
      if (g_dragging && GetCapture() == hwnd) AngleFromPoint(hwnd, d, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_LBUTTONUP:
      g_dragging = FALSE;
      // The parent is told before the capture is released.
      NotifyCommand(hwnd);
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

// Cosine is even, so the sign is dropped, and each quadrant is folded onto the 0..90 table: 200
// gives -kCos[20] = -9397. Negative angles, such as those CircleSin and Paint pass, are therefore
// fine.
int CircleCos(int angle) {
  int a = std::abs(angle % 360);
  if (a <= 90) return kCos[a];
  if (a <= 180) return -kCos[180 - a];
  if (a <= 270) return -kCos[a - 180];
  return kCos[360 - a];
}

int CircleSin(int angle) { return CircleCos(angle - 90); }

// Finds the angle by looking its cosine up in the table. For (30, 40) the root is 4999, v is
// 30000000 / 4999 = 6001, and the nearest entry is 6018 at 53 degrees. On the axes the length is
// taken exactly, without the root.
int CircleAngleFromOffset(int dx, int dy) {
  int64_t x = dx, y = dy;
  int64_t r;
  if (dx == 0)
    r = 100 * (y < 0 ? -y : y);
  else if (dy == 0)
    r = 100 * (x < 0 ? -x : x);
  else
    r = RootBelow(100 * x * 100 * x + 100 * y * 100 * y);
  // The centre has no direction; it counts as 0 and the division is avoided.
  if (r == 0) return 0;
  int64_t v = x * 1000000 / r;
  int64_t mag = v < 0 ? -v : v;
  int a = 0;
  while (a < 90 && kCos[a] > mag) ++a;
  // The loop stops at the first entry not above the cosine; the entry before it is taken when it
  // is closer.
  if (a > 0 && kCos[a - 1] - mag < mag - kCos[a]) --a;
  // The table covers the upper right quadrant: a negative cosine mirrors it to the left, a
  // negative dy to the lower half. Angle 0 is left out so that 360 is not returned.
  int angle = v < 0 ? 180 - a : a;
  if (dy < 0 && angle != 0) angle = 360 - angle;
  return angle;
}

int CircleSnapAngle(int a, int minimum, int maximum, int step, BOOL wrap) {
  // Keeps the division by the step below from being by zero.
  if (step < 1) step = 1;
  // On a dial that is not a full circle, an angle outside the range goes to the nearer end around
  // the circle. With 0..90, 200 is 110 from the maximum and 160 from the minimum, giving 90; 300
  // gives 0. A tie goes to the minimum.
  if (wrap && maximum != 360 && !(a > minimum && a < maximum)) {
    int64_t seen = (a <= minimum || a >= minimum + 360) ? int64_t(a) + 360 : a;
    int64_t toMax = seen - maximum, toMin = seen - (int64_t(minimum) + 360);
    if (toMax < 0) toMax = -toMax;
    if (toMin < 0) toMin = -toMin;
    a = toMax < toMin ? maximum : minimum;
  }
  // The limits stand even off the grid. An angle below the minimum is not raised here unless wrap
  // is set; EditCommit clamps before calling.
  if (a != minimum && a != maximum && a > minimum) {
    // The first grid value above the angle (the maximum at most) and the one
    // before it; the higher wins a tie.
    int64_t k = (int64_t(a) - minimum) / step;
    int64_t below = minimum + k * step;
    int64_t above = below + step;
    // The last step may be short: with 0..100 and step 45, 96 lies between 90 and 100 and becomes
    // 100.
    if (above > maximum && below < maximum) above = maximum;
    a = static_cast<int>(above - a <= a - below ? above : below);
  }
  // On a full dial with step 45, 350 snaps to 360 and is returned as 0.
  if (a == 360) a = 0;
  return a;
}

BOOL CircleRegister(HINSTANCE instance) {
  WNDCLASSA wc{};
  wc.style = CS_PARENTDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = CircleWndProc;
  // Room for the Dial pointer that Get reads at offset 0; the system starts it as zero.
  wc.cbWndExtra = sizeof(LONG_PTR);
  wc.hInstance = instance;
  HINSTANCE res = RtResourceInstance();
  wc.hCursor = res ? LoadCursorA(res, MAKEINTRESOURCEA(CIRCLE_CURSOR)) : nullptr;
  // The library may lack the cursor: the system's arrow, which it copies.
  if (!wc.hCursor) wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  wc.lpszClassName = CIRCLE_CLASS;
  return RegisterClassA(&wc) != 0;
}

// Fails while a window of the class still exists, so the dials have to be destroyed first.
void CircleUnregister(HINSTANCE instance) { UnregisterClassA(CIRCLE_CLASS, instance); }

// The unnamed parameter is ignored and the minimum is 0. Range and step are stored before
// SetValueWnd because it repaints at once, and Paint picks the picture by the maximum. The parent
// is not notified.
void CircleSetup(HWND dialog, int id, int, int maximum, int step, int value) {
  HWND hwnd = Item(dialog, id);
  if (!hwnd) return;
  Dial* d = Get(hwnd);
  if (step < 1) step = 1;
  d->step = step;
  d->maximum = Clamp(maximum, 0, 360);
  d->minimum = 0;
  value = Clamp(value, 0, d->maximum);
  // A value off the grid is not rounded but replaced by one step, or by the maximum if that is
  // smaller: 100 with step 45 becomes 45.
  if ((value - d->minimum) % step != 0) value = step < d->maximum ? step : d->maximum;
  SetValueWnd(hwnd, d, value, FALSE);
}

// Setting the current value again rewrites the edit text and repaints, without notifying the
// parent.
void CircleRefresh(HWND dialog, int id, int) {
  HWND hwnd = Item(dialog, id);
  if (hwnd) SetValueWnd(hwnd, Get(hwnd), Get(hwnd)->value, FALSE);
}

// A missing dial answers 0, which is also a valid angle.
int CircleGetValue(HWND dialog, int id) {
  HWND hwnd = Item(dialog, id);
  return hwnd ? Get(hwnd)->value : 0;
}
