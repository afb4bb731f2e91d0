/*
 * Hosts the time line window: a drawing port paired with a dialog, and a table of panes whose
 * callbacks do the pane-specific work. Creation, drawing and mouse presses walk that table in
 * fixed orders, and a non-zero result from a callback ends the walk and goes back to the caller.
 * The window must be made by TlCreateWindow first; until then many calls answer kTlNoWindow or do
 * nothing. The zoom, left time and names width are kept apart from the window and outlive it, and
 * the time and pixel conversions use them. Time texts are built here too, from formats in the
 * string resources.
 */
#include "app/edit/tlwin.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/edit/tlkeys.h"
#include "app/edit/tlrows.h"
#include "mac/appstate.h"
#include "mac/pens.h"
#include "mac/shapes.h"
#include "mac/resources.h"
#include "mac/shellhooks.h"
#include "mac/utilities.h"
#include "mac/winlayer.h"
#include "platform/base/byteorder.h"
#include "platform/gdi/wingdi.h"
#include "platform/gdi/wingdifont.h"
#include "platform/mfc/ctlbar.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/frame.h"
#include "platform/user/controls.h"
#include "platform/user/vkeys.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "scene/prefs.h"

// TlCreateWindow runs the create callbacks in this order and stops at the first failure, so a pane
// is created only once those before it have succeeded.
const int32_t kTlCreateOrder[kTlPaneCount] = {kTlPaneSplitter, kTlPaneCorner, kTlPaneRuler,
                                              kTlPaneKeys,     kTlPaneNames,  kTlPaneCursor};
// Later panes paint over earlier ones: the cursor comes last so that its line stays on top of the
// keys and the ruler. The relayout and extra drawing passes use the same order.
const int32_t kTlDrawOrder[kTlPaneCount] = {kTlPaneCorner, kTlPaneKeys,     kTlPaneRuler,
                                            kTlPaneNames,  kTlPaneSplitter, kTlPaneCursor};

namespace {

// The port and the dialog are made as a pair and dropped as a pair by TlCloseWindow. The dialog's
// window can be gone while both pointers are still set, which is why callers ask DialogAlive and
// not just for a pointer.
struct HostState {
  GrafPort* port = nullptr;
  CDialog* dialog = nullptr;
  int32_t enabled = 0;
  bool bracketOpen = false;  // the saved port below is valid
  GrafPort* savedPort = nullptr;
  int32_t hiddenWithFrame = 0;
  // The window's own size as made (before any fitting), and the screen
  // rectangle it was last given along the bottom of the frame; while it
  // still stands there (no kept place, the user has not moved it) it
  // follows the frame's resizes.
  SIZE madeSize{0, 0};
  RECT defaultPlace{0, 0, 0, 0};
  bool followsFrame = false;
};
HostState gHost;

// Filled through TlSetPane. A null callback counts as success, so a pane need only supply the
// operations it takes part in.
TlPane gPanes[kTlPaneCount] = {};
TlHostHooks gHooks = {};

int32_t gZoom = kTlStartZoom;
float gLeftTime = 0.0f;
int32_t gNamesWidth = kTlNamesStartWidth;

// The initial values double as the fixed palette: TlUpdateColours makes a fresh instance to get
// the unmapped colours back.
struct Colours {
  RGBColor face{0xDDDD, 0xDDDD, 0xDDDD};
  RGBColor shadow{0x8888, 0x8888, 0x8888};
  RGBColor dark{0x2222, 0x2222, 0x2222};
  RGBColor cursorLine{0xDDDD, 0, 0};
  RGBColor barLight{0xCCCC, 0xCCCC, 0xFFFF};
  RGBColor barMid{0x6666, 0x6666, 0xCCCC};
  RGBColor barDark{0x3333, 0x3333, 0x6666};
  RGBColor grid{0xCCCC, 0x9999, 0x6666};
};
Colours gColours;

// The trip through a COLORREF leaves eight bits per channel, so callers get a colour in the
// precision that GDI draws with.
RGBColor PassThrough(const RGBColor& c) {
  RGBColor out;
  TbColorRefToRGB(TbRGBToColorRef(&c), &out);
  return out;
}

HWND DialogWindow() { return gHost.dialog ? gHost.dialog->GetSafeHwnd() : nullptr; }
bool DialogAlive() {
  HWND w = DialogWindow();
  return w && IsWindow(w);
}

HWND MainFrameWindow() { return TbSceneFrameWindow(); }
bool MainFrameShown() {
  HWND f = MainFrameWindow();
  return f && IsWindow(f) && IsWindowVisible(f);
}

HWND BarWindow(int32_t bar) {
  HWND d = DialogWindow();
  if (!d || !IsWindow(d)) return nullptr;
  return GetDlgItem(d, bar);
}

// Casting a double outside the int32 range is undefined in C++, so the limits are tested before
// the cast. NaN fails its own comparison and gives 0.
int32_t Saturate(double v) {
  if (!(v == v)) return 0;  // NaN
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return (int32_t)-2147483647 - 1;
  return (int32_t)v;
}

// A dialog made by the createDialog hook may need its own way of being freed, so the deleteDialog
// hook goes first when it is set.
void DeleteDialog(CDialog* d) {
  if (!d) return;
  if (gHooks.deleteDialog) gHooks.deleteDialog(d);
  else delete d;
}

// On failure the object is freed here and null returned; TlCreateWindow then disposes of the port
// and reports kTlNoMemory.
CDialog* DefaultCreateDialog(CWnd* parent) {
  CDialog* d = new CDialog;
  if (!d->Create((UINT)kTlDialogTemplate, parent)) {
    delete d;
    return nullptr;
  }
  return d;
}

// Runs one operation of every pane in the order, stopping at the first
// non-zero result.
template <typename Call>
int32_t RunPanes(const int32_t (&order)[kTlPaneCount], Call call) {
  for (int32_t id : order) {
    int32_t r = call(gPanes[id]);
    if (r) return r;
  }
  return 0;
}

// Hit test and click of one pane: *handled when the pane was hit.
int32_t TryPane(int32_t id, int32_t x, int32_t y, int32_t dbl, bool* handled) {
  const TlPane& p = gPanes[id];
  *handled = false;
  if (!p.hitTest) return 0;
  int32_t hit = 0;
  int32_t r = p.hitTest(x, y, &hit);
  // A failing hit test counts as handled, so TlMouseDown stops there and returns the error instead
  // of trying the next pane.
  if (r) {
    *handled = true;
    return r;
  }
  if (!hit) return 0;
  *handled = true;
  return p.click ? p.click(x, y, dbl) : 0;
}

// --- Formatting -----------------------------------------------------------------------

const char* const kFallbackFormats[5] = {"%d:%02d:%02d", "%d:%02d", "%d s %02d f", "%d.%02d s", "%d f"};

// Writes the values into the text by its %d conversions (with an optional
// 0 flag and width); %% is a percent sign, any other conversion is copied
// as it stands, and a conversion beyond the values writes nothing.  The
// text comes from the resource library, so it is never handed to printf.
void FormatInts(const char* fmt, const int32_t* values, int32_t count, StringPtr out) {
  char buf[256];
  int32_t n = 0;
  int32_t used = 0;
  auto put = [&](char c) {
    // The result's length must fit the single prefix byte, so characters past 255 are dropped.
    if (n < 255) buf[n++] = c;
  };
  for (const char* p = fmt; *p; ++p) {
    if (*p != '%') {
      put(*p);
      continue;
    }
    // With the values 3 and 7, "%d:%02d" becomes "3:07": the first conversion takes 3, the colon
    // is copied, and the second pads 7 to two digits.
    const char* q = p + 1;
    if (*q == '%') {
      put('%');
      p = q;
      continue;
    }
    bool zero = false;
    if (*q == '0') {
      zero = true;
      ++q;
    }
    // The width stops growing once it reaches 40, so it is 399 at most (39, then a 9) and cannot
    // overflow; the second loop skips the digits left over.
    int32_t width = 0;
    while (*q >= '0' && *q <= '9' && width < 40) width = width * 10 + (*q++ - '0');
    while (*q >= '0' && *q <= '9') ++q;
    // Here p still stands on the percent sign, so only that sign is written and the characters
    // after it are copied by the next rounds as plain text.
    if (*q != 'd' && *q != 'i' && *q != 'u') {
      put('%');
      continue;
    }
    p = q;
    if (used >= count) continue;
    // Held in 64 bits because negating the smallest int32 would overflow in 32.
    int64_t v = values[used++];
    char digits[24];
    int32_t d = 0;
    bool negative = v < 0;
    uint64_t mag = negative ? (uint64_t)(-v) : (uint64_t)v;
    // Digits come out lowest first and are written backwards below. The test at the end of the
    // loop makes a value of 0 give one digit.
    do {
      digits[d++] = (char)('0' + mag % 10);
      mag /= 10;
    } while (mag);
    int32_t len = d + (negative ? 1 : 0);
    // Spaces go before the sign and zeros after it: -5 gives "  -5" with %4d and "-005" with %04d.
    if (!zero)
      for (int32_t i = len; i < width; ++i) put(' ');
    if (negative) put('-');
    if (zero)
      for (int32_t i = len; i < width; ++i) put('0');
    while (d) put(digits[--d]);
  }
  out[0] = (unsigned char)n;
  std::memcpy(out + 1, buf, (size_t)n);
}

}  // namespace

// --- Axis -----------------------------------------------------------------------------

int32_t TlGetZoom() { return gZoom; }
void TlSetZoom(int32_t zoom) { gZoom = zoom < kTlZoomMin ? kTlZoomMin : (zoom > kTlZoomMax ? kTlZoomMax : zoom); }
float TlGetLeftTime() { return gLeftTime; }
// NaN fails the comparison as well, so it becomes 0 just as a negative time does.
void TlSetLeftTime(float seconds) { gLeftTime = (seconds > 0.0f) ? seconds : 0.0f; }
int32_t TlGetNamesWidth() { return gNamesWidth; }
void TlSetNamesWidth(int32_t width) { gNamesWidth = width; }
void TlResetAxis() {
  gZoom = kTlStartZoom;
  gLeftTime = 0.0f;
  gNamesWidth = kTlNamesStartWidth;
}

int32_t TlTimeToX(float relativeTime, int32_t left) {
  // trunc toward zero of the product, then saturating sums: stored times
  // are unbounded floats and must not overflow the conversion.
  double product = std::trunc((double)gZoom * (double)relativeTime * 12.0);
  // With a zoom of 2, a relative time of 1.5 s lies 36 pixels past left plus the margin. The sum
  // is made in 64 bits so that a saturated product cannot overflow it.
  int64_t sum = (int64_t)left + (int64_t)Saturate(product) + kTlTimeMargin;
  return Saturate((double)sum);
}

float TlXToTime(int32_t x, int32_t left) {
  // The result is relative, as in TlTimeToX: the axis's left time is not added. An x before the
  // margin gives a negative time.
  return (float)((double)((int64_t)x - left - kTlTimeMargin) / (double)(gZoom * kTlPixelsPerSecond));
}

int32_t TlRowAtY(int32_t y) {
  // Integer division rounds toward zero, so a y just above the rows would give row 0; the extra
  // step down keeps the header from counting as the first shown row. Nothing checks the upper end,
  // so the result can lie past the last row.
  int32_t r = (y - kTlHeaderHeight) / kTlRowHeight;
  if (y < kTlHeaderHeight) r -= 1;
  return r + TlGetFirstRow();
}

// The index counts from the top of the shown rows and does not include TlGetFirstRow, unlike the
// result of TlRowAtY. Without a window, left and right stay 0.
void TlRowRect(int32_t index, RECT* out) {
  RECT client{0, 0, 0, 0};
  TlGetClientRect(&client);
  client.top = kTlHeaderHeight + kTlRowHeight * index;
  client.bottom = client.top + kTlRowHeight;
  *out = client;
}

int32_t TlRowsInHeight(int32_t height) { return (int16_t)height / kTlRowHeight; }

// The names pane ends and the splitter begins around w. With a 600 by 300 client and w = 150, the
// names span x 0 to 149, the splitter 150 to 157, the keys 157 to 584 and the row bar 584 to 601.
// The scroll bars reach one pixel past the client edge. Nothing is clamped, so a very small client
// gives inverted rectangles.
void TlComputeLayout(const RECT* client, int32_t w, TlLayout* o) {
  const LONG R = client->right, B = client->bottom;
  o->header = RECT{0, 0, R, kTlHeaderHeight};
  o->corner = RECT{-1, 64, w + 1, kTlHeaderHeight};
  o->ruler = RECT{w + 7, 32, R, kTlHeaderHeight};
  o->names = RECT{0, kTlHeaderHeight, w - 1, B - 18};
  o->namesBar = RECT{-1, B - 18, w, B + 1};
  o->splitter = RECT{w, 64, w + 7, B + 19};
  o->splitterFoot = RECT{w - 1, B - 19, w + 6, B};
  o->keys = RECT{w + 7, kTlHeaderHeight, R - 16, B - 18};
  o->keyLeft = w + 6;
  o->keyRight = (int32_t)R - 17;
  o->rowBar = RECT{R - 16, 81, R + 1, B - 17};
  o->timeBar = RECT{w + 7, B - 18, R - 16, B + 1};
}

// --- Colours --------------------------------------------------------------------------

void TlGetFaceColours(RGBColor* face, RGBColor* shadow) {
  if (face) *face = PassThrough(gColours.face);
  if (shadow) *shadow = PassThrough(gColours.shadow);
}
void TlGetDarkColour(RGBColor* out) {
  if (out) *out = PassThrough(gColours.dark);
}
void TlGetBarColours(RGBColor* light, RGBColor* mid, RGBColor* dark) {
  if (light) *light = PassThrough(gColours.barLight);
  if (mid) *mid = PassThrough(gColours.barMid);
  if (dark) *dark = PassThrough(gColours.barDark);
}
void TlGetCursorLineColour(RGBColor* out) {
  if (out) *out = PassThrough(gColours.cursorLine);
}
void TlGetGridColour(RGBColor* out) {
  if (out) *out = PassThrough(gColours.grid);
}

// Face and shadow follow the system colours; the others are mapped to the nearest colour the
// port's device can show. Mapping starts from the fixed values and not from the last result, so
// repeated calls do not drift. Without a device context the fixed values are used as they are.
void TlUpdateColours() {
  Colours fixed;  // the fixed values before mapping
  TbColorRefToRGB(GetSysColor(COLOR_BTNFACE), &gColours.face);
  TbColorRefToRGB(GetSysColor(COLOR_BTNSHADOW), &gColours.shadow);
  HDC dc = gHost.port ? gHost.port->dc : nullptr;
  auto map = [dc](const RGBColor& c, RGBColor* out) {
    if (!dc) {
      *out = c;
      return;
    }
    TbColorRefToRGB(GetNearestColor(dc, TbRGBToColorRef(&c)), out);
  };
  map(fixed.dark, &gColours.dark);
  map(fixed.cursorLine, &gColours.cursorLine);
  map(fixed.barLight, &gColours.barLight);
  map(fixed.barMid, &gColours.barMid);
  map(fixed.barDark, &gColours.barDark);
  map(fixed.grid, &gColours.grid);
}

// --- Panes and hooks ------------------------------------------------------------------

void TlSetPane(int32_t id, const TlPane* pane) {
  if (id < 0 || id >= kTlPaneCount) return;
  // The table keeps a copy, so the caller's structure need not live on; null empties the slot.
  gPanes[id] = pane ? *pane : TlPane{};
}
const TlPane& TlGetPane(int32_t id) {
  // An empty pane stands in for an id out of range, so the returned reference is valid for
  // whatever id is passed.
  static const TlPane kNone{};
  return (id < 0 || id >= kTlPaneCount) ? kNone : gPanes[id];
}
void TlClearPanes() {
  for (TlPane& p : gPanes) p = TlPane{};
}

void TlSetHostHooks(const TlHostHooks* hooks) { gHooks = hooks ? *hooks : TlHostHooks{}; }
const TlHostHooks& TlGetHostHooks() { return gHooks; }

// --- Window management ----------------------------------------------------------------

GrafPort* TlGetMacWindow() { return gHost.port; }
CDialog* TlGetDialog() { return gHost.dialog; }
HWND TlGetDialogWindow() { return DialogWindow(); }

namespace {

// A child of the frame in the frame's client coordinates; false when the
// frame has no such visible child.
bool ChildPlace(HWND frame, UINT id, RECT* out) {
  HWND child = GetDlgItem(frame, int(id));
  if (!child || !IsWindowVisible(child)) return false;
  GetWindowRect(child, out);
  // GetWindowRect answers in screen coordinates; the rectangle is converted as two points, its top
  // left and bottom right corners.
  MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(out), 2);
  return true;
}

// The time line along the bottom of the frame's client area, just above
// its status line and from the views' left edge (beside the docked tool
// bars), at its size as made narrowed and lowered to fit: below the views,
// inside the frame, never over the menu bar.  The place is remembered as
// the default one, which the window then keeps following.
void PlaceBelowViews(HWND dialog, HWND frame) {
  RECT area{0, 0, 0, 0};
  GetClientRect(frame, &area);
  RECT r{0, 0, 0, 0};
  // The status line only cuts the area when its top lies inside it, so a bar placed elsewhere
  // cannot turn the area inside out. The views' left edge is checked the same way.
  if (ChildPlace(frame, AFX_IDW_STATUS_BAR, &r) && r.top > area.top && r.top < area.bottom) area.bottom = r.top;
  if (ChildPlace(frame, AFX_IDW_PANE_FIRST, &r) && r.left > area.left && r.left < area.right) area.left = r.left;
  // In an 800 by 600 client with the status line at 580 and the views starting at 40, a window
  // made 900 by 200 becomes 760 by 200 with its top left corner at (40, 380).
  const LONG width = std::min(gHost.madeSize.cx, area.right - area.left);
  const LONG height = std::min(gHost.madeSize.cy, area.bottom - area.top);
  // With no room left, the window and the remembered default place stay as they were.
  if (width <= 0 || height <= 0) return;
  POINT topLeft{area.left, area.bottom - height};
  ClientToScreen(frame, &topLeft);
  MoveWindow(dialog, topLeft.x, topLeft.y, width, height, TRUE);
  // Read back instead of computed, because a window may adjust the size it is given and
  // TlFollowFrame later compares for exact equality.
  GetWindowRect(dialog, &gHost.defaultPlace);
  gHost.followsFrame = true;
}

// The window moved (not resized) as little as takes to lie on the screen,
// or to its top left corner when it is larger.
void KeepOnScreen(HWND dialog) {
  RECT own{0, 0, 0, 0}, screen{0, 0, 0, 0};
  GetWindowRect(dialog, &own);
  TbGetScreenBounds(&screen);
  if (screen.right <= screen.left || screen.bottom <= screen.top) return;
  // The right and bottom limits are applied first and the left and top ones last, so the top left
  // corner wins when the window is larger than the screen. On a screen from 0 to 1000, a window
  // from 950 to 1150 moves to 800.
  LONG x = std::min(own.left, screen.right - (own.right - own.left));
  LONG y = std::min(own.top, screen.bottom - (own.bottom - own.top));
  x = std::max(x, screen.left);
  y = std::max(y, screen.top);
  if (x != own.left || y != own.top)
    SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

int32_t TlCreateWindow() {
  HWND frame = MainFrameWindow();
  if (!frame || !IsWindow(frame)) {
    // Without a frame the dialog went with it: let go of the pair so a
    // later open starts afresh.
    TlCloseWindow();
    return 0;
  }
  // A later call reuses an existing pair, but still runs the panes' create callbacks and places
  // the window again.
  if (!gHost.port) {
    unsigned char empty[1] = {0};
    GrafPort* port = NewCWindow(nullptr, nullptr, empty, 0, 0, nullptr, 1, 0);
    if (!port) return kTlNoMemory;
    CDialog* dialog = gHooks.createDialog ? gHooks.createDialog(CWnd::FromHandle(frame))
                                          : DefaultCreateDialog(CWnd::FromHandle(frame));
    if (!dialog) {
      // The port goes too, so that gHost never holds one half of the pair.
      DisposeWindow(port);
      return kTlNoMemory;
    }
    gHost.port = port;
    gHost.dialog = dialog;
  }
  TbAttachPortWindow(gHost.port, gHost.dialog, DialogWindow());
  if (!DialogAlive()) return 1;
  TlUpdateColours();
  int32_t r = RunPanes(kTlCreateOrder, [](const TlPane& p) { return p.create ? p.create() : 0; });
  if (r) return r;
  // Its own size is the one the first creation gave it: a later call finds
  // it fitted to the frame.
  if (gHost.madeSize.cx <= 0 || gHost.madeSize.cy <= 0) {
    RECT made{0, 0, 0, 0};
    GetWindowRect(DialogWindow(), &made);
    gHost.madeSize = SIZE{made.right - made.left, made.bottom - made.top};
  }
  // Cleared before placing; PlaceBelowViews sets it again, so a window put at its stored place
  // does not follow the frame.
  gHost.followsFrame = false;
  bool placed = false;
  if (PrefsRestoreToolWindows() == 1) {
    uint8_t place[kPrefsPlaceSize];
    PrefsGetTimeLinePlace(place);
    // The edges are read as signed little-endian values in the order left, top, right, bottom;
    // they can be negative on a screen left of or above the main one.
    RECT stored{(LONG)(int32_t)LoadLE32(place + 4), (LONG)(int32_t)LoadLE32(place + 8),
                (LONG)(int32_t)LoadLE32(place + 12), (LONG)(int32_t)LoadLE32(place + 16)};
    RECT screen{0, 0, 0, 0};
    TbGetScreenBounds(&screen);
    RECT cut{0, 0, 0, 0};
    IntersectRect(&cut, &stored, &screen);
    // IntersectRect empties the result when nothing overlaps, so the width alone tells. The window
    // is cut to the screen, not moved: a stored span of 900 to 1300 on a screen 1024 wide becomes
    // 900 to 1024.
    if (cut.right - cut.left > 0) {
      MoveWindow(DialogWindow(), cut.left, cut.top, cut.right - cut.left, cut.bottom - cut.top, TRUE);
      placed = true;
    }
  }
  // No place kept (a first start, or places not kept): below the views.
  if (!placed) PlaceBelowViews(DialogWindow(), frame);
  PrefsReopenToolWindows();
  return 0;
}

void TlFollowFrame() {
  HWND frame = MainFrameWindow();
  if (!gHost.port || !DialogAlive() || !frame || !IsWindow(frame)) return;
  HWND dialog = DialogWindow();
  RECT now{0, 0, 0, 0};
  GetWindowRect(dialog, &now);
  // A move or resize by the user shows only as a difference from the remembered rectangle, so that
  // rectangle must be refreshed at each automatic placing.
  if (gHost.followsFrame && EqualRect(&now, &gHost.defaultPlace)) {
    PlaceBelowViews(dialog, frame);
    return;
  }
  // Moved by the user (or put back where it was kept): it stays there.
  gHost.followsFrame = false;
  KeepOnScreen(dialog);
}

bool TlAtDefaultPlace() {
  if (!gHost.port || !DialogAlive() || !gHost.followsFrame) return false;
  RECT now{0, 0, 0, 0};
  GetWindowRect(DialogWindow(), &now);
  return EqualRect(&now, &gHost.defaultPlace) != 0;
}

int32_t TlCloseWindow() {
  if (gHost.port) {
    // Forgetting an open drawing bracket makes a later TlEndDraw return kTlNoWindow instead of
    // setting the saved port.
    if (gHost.bracketOpen) {
      gHost.bracketOpen = false;
      gHost.savedPort = nullptr;
    }
    DisposeWindow(gHost.port);
    gHost.port = nullptr;
  }
  if (gHost.dialog) {
    CDialog* d = gHost.dialog;
    // Cleared before the window is destroyed, so code run by messages during DestroyWindow finds
    // no dialog through TlGetDialog or DialogAlive.
    gHost.dialog = nullptr;
    HWND w = d->GetSafeHwnd();
    if (w && IsWindow(w)) d->DestroyWindow();
    DeleteDialog(d);
  }
  gHost.hiddenWithFrame = 0;
  gHost.followsFrame = false;
  // Lets the next TlCreateWindow measure the new dialog afresh.
  gHost.madeSize = SIZE{0, 0};
  return 0;
}

int32_t TlIsVisible() {
  if (!gHost.port || !DialogAlive()) return 0;
  return IsWindowVisible(DialogWindow()) ? 1 : 0;
}

int32_t TlShowWindow() {
  if (!MainFrameShown()) return 0;
  if (!gHost.port) return kTlNoWindow;
  if (!DialogAlive() || TlIsVisible()) return 0;
  // Shown on its own: a hide with the frame remembered before is over.
  gHost.hiddenWithFrame = 0;
  ShowWindow(DialogWindow(), SW_SHOW);
  return TlRedraw();
}

int32_t TlHideWindow() {
  if (!MainFrameShown() || !DialogAlive()) return 0;
  // An explicit hide also cancels a remembered one, so a later TlShowHide(1) does not bring the
  // window back.
  gHost.hiddenWithFrame = 0;
  ShowWindow(DialogWindow(), SW_HIDE);
  return 0;
}

int32_t TlShowHide(int32_t flag) {
  if (!MainFrameShown()) return 0;
  if (!gHost.port) return kTlNoWindow;
  if (flag) {
    // For a visible window, the calls hide, hide, show, show run like this: the first hide sets
    // the flag, the second finds the window hidden and returns, the first show clears the flag and
    // shows the window, and the second show does nothing.
    if (!gHost.hiddenWithFrame) return 0;
    gHost.hiddenWithFrame = 0;
    return TlShowWindow();
  }
  // The hides nest (a new or opened scene hides it for the window layer's
  // change, then again for the document switch inside it): one that finds
  // it hidden already keeps what the first remembered, so the switch's
  // show brings back a time line the user had open.
  if (!TlIsVisible()) return 0;
  gHost.hiddenWithFrame = 1;
  ShowWindow(DialogWindow(), SW_HIDE);
  return 0;
}

int32_t TlEnable(int32_t flag) {
  // Remembered even without a window, so TlIsEnabled answers with the last flag given. Only the
  // names and keys panes are told, and an error from the names pane leaves the keys pane untold.
  gHost.enabled = flag;
  if (DialogAlive()) EnableWindow(DialogWindow(), flag ? TRUE : FALSE);
  const TlPane& names = gPanes[kTlPaneNames];
  const TlPane& keys = gPanes[kTlPaneKeys];
  int32_t r = names.enable ? names.enable(flag) : 0;
  if (r) return r;
  return keys.enable ? keys.enable(flag) : 0;
}

int32_t TlIsEnabled() { return gHost.enabled; }

int32_t TlSetPort() {
  if (!gHost.port) return kTlNoWindow;
  TbSetWindowPort(gHost.port);
  return 0;
}

int32_t TlGetClientRect(RECT* out) {
  if (!out || !gHost.port || !DialogAlive()) return kTlNoWindow;
  GetClientRect(DialogWindow(), out);
  return 0;
}

int32_t TlGetWindowPlace(RECT* out) {
  if (!out || !gHost.port || !DialogAlive()) return kTlNoWindow;
  GetWindowRect(DialogWindow(), out);
  return 0;
}

int32_t TlIsTimeLineWindow(GrafPort* record) {
  return (record && TbGetWindowKind(record) == kTlWindowKind) ? 1 : 0;
}

int32_t TlSetTitle(ConstStr255Param) { return 0; }
int32_t TlStubOne(int32_t, int32_t) { return 1; }

// --- Drawing --------------------------------------------------------------------------

int32_t TlBeginDraw() {
  // Brackets do not nest: a second begin keeps the port saved by the first, and the first
  // TlEndDraw closes the bracket however many begins came before it.
  if (gHost.bracketOpen) return 0;
  if (!gHost.port || !DialogAlive()) return 1;
  GetPort(&gHost.savedPort);
  gHost.bracketOpen = true;
  SetPort(gHost.port);
  return 0;
}

int32_t TlEndDraw() {
  if (!gHost.bracketOpen) return kTlNoWindow;
  GrafPort* saved = gHost.savedPort;
  gHost.bracketOpen = false;
  gHost.savedPort = nullptr;
  SetPort(saved);
  return 0;
}

int32_t TlCallPaneDrawer(TlDrawProc drawer, Region region) { return drawer ? drawer(region) : 0; }

int32_t TlDrawPanes(Region region) {
  Region saved = NewRgn();
  Region spare = NewRgn();
  if (!saved || !spare) {
    if (saved) DisposeRgn(saved);
    if (spare) DisposeRgn(spare);
    return kTlNoMemory;
  }
  GetClip(saved);
  RECT client{0, 0, 0, 0};
  // Draws in the current port, which the caller must have set. The clip is opened to the whole
  // client area for the panes and put back below, also when a pane fails.
  if (TlGetClientRect(&client) == 0) ClipRect(&client);
  int32_t r = RunPanes(kTlDrawOrder, [region](const TlPane& p) { return TlCallPaneDrawer(p.draw, region); });
  SetClip(saved);
  DisposeRgn(saved);
  DisposeRgn(spare);
  return r;
}

static int32_t ExtraDraw() {
  return RunPanes(kTlDrawOrder, [](const TlPane& p) { return p.extraDraw ? p.extraDraw() : 0; });
}

int32_t TlDrawAll(GrafPort* record) {
  int32_t r = TlDrawPanes(record ? record->visRgn : nullptr);
  if (r) return r;
  return ExtraDraw();
}

int32_t TlRefresh() {
  if (!gHost.port) return kTlNoWindow;
  GrafPort* saved = nullptr;
  GetPort(&saved);
  SetPort(gHost.port);
  // Only the extra drawing pass runs here; TlRedraw does the relayout first and then calls this.
  int32_t r = ExtraDraw();
  SetPort(saved);
  return r;
}

int32_t TlRedraw() {
  if (!TlIsVisible()) return 0;
  GrafPort* saved = nullptr;
  GetPort(&saved);
  SetPort(gHost.port);
  Region clip = NewRgn();
  if (!clip) {
    SetPort(saved);
    return kTlNoMemory;
  }
  GetClip(clip);
  RECT client{0, 0, 0, 0};
  TlGetClientRect(&client);
  ClipRect(&client);
  // The panes are laid out before the extra drawing, which is skipped when a relayout fails. The
  // clip and the port are restored either way.
  int32_t r = RunPanes(kTlDrawOrder, [](const TlPane& p) { return p.relayout ? p.relayout() : 0; });
  if (!r) r = TlRefresh();
  SetClip(clip);
  DisposeRgn(clip);
  SetPort(saved);
  return r;
}

int32_t TlResize(int32_t, int32_t) { return TlRedraw(); }

void TlDrawPlusBox(int32_t x, int32_t y, int32_t lineEnd) {
  RGBColor face, shadow;
  TlGetFaceColours(&face, &shadow);
  RGBForeColor(&shadow);
  RECT frame{x + 2, y, x + 10, y + 8};
  FrameRect(&frame);
  MoveTo(x + 10, y + 4);
  LineTo(lineEnd - 1, y + 4);
  ForeColor(blackColor);
  MoveTo(x + 4, y + 4);
  LineTo(x + 9, y + 4);
  MoveTo(x + 6, y + 2);
  LineTo(x + 6, y + 7);
}

void TlDrawMinusBox(int32_t x, int32_t y, int32_t lineEnd) {
  RGBColor face, shadow;
  TlGetFaceColours(&face, &shadow);
  RGBForeColor(&shadow);
  // The box and its line sit one pixel higher than those of TlDrawPlusBox for the same y, so the
  // two sets of offsets are not interchangeable.
  RECT frame{x + 2, y - 1, x + 10, y + 7};
  FrameRect(&frame);
  MoveTo(x + 10, y + 3);
  LineTo(lineEnd - 1, y + 3);
  ForeColor(blackColor);
  MoveTo(x + 4, y + 3);
  LineTo(x + 9, y + 3);
}

void TlDrawText(ConstStr255Param text, int32_t x, int32_t y, int32_t opaque) {
  HDC dc = TbCurrentDC();
  if (!dc || !text) return;
  // With this alignment y is the text's baseline, not its top. The alignment, font and background
  // mode are put back afterwards because the device context is shared with other drawing.
  UINT align = SetTextAlign(dc, TA_BASELINE | TA_LEFT);
  HGDIOBJ font = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
  int mode = SetBkMode(dc, opaque ? OPAQUE : TRANSPARENT);
  TextOutA(dc, x, y, (LPCSTR)(text + 1), text[0]);
  SetBkMode(dc, mode);
  if (font) SelectObject(dc, font);
  SetTextAlign(dc, align);
}

int32_t TlTextWidth(ConstStr255Param text) {
  HDC dc = TbCurrentDC();
  if (!dc || !text) return 0;
  // Must be the font TlDrawText selects, or the measured widths would not match the drawn text.
  HGDIOBJ font = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
  SIZE extent{0, 0};
  const BOOL measured = GetTextExtentPoint32A(dc, (LPCSTR)(text + 1), text[0], &extent);
  if (font) SelectObject(dc, font);
  return measured ? extent.cx : 0;
}

int32_t TlScrollMax(int32_t bar) {
  HWND w = BarWindow(bar);
  if (!w) return 0;
  int lo = 0, hi = 0;
  GetScrollRange(w, SB_CTL, &lo, &hi);
  return hi;
}
void TlSetScrollMax(int32_t bar, int32_t max) {
  HWND w = BarWindow(bar);
  if (!w) return;
  int lo = 0, hi = 0;
  // Read first so that the lower end of the range is kept when only the maximum changes.
  GetScrollRange(w, SB_CTL, &lo, &hi);
  SetScrollRange(w, SB_CTL, lo, max, TRUE);
}
int32_t TlGetScrollPos(int32_t bar) {
  HWND w = BarWindow(bar);
  return w ? GetScrollPos(w, SB_CTL) : 0;
}
void TlSetScrollPos(int32_t bar, int32_t pos) {
  if (HWND w = BarWindow(bar)) SetScrollPos(w, SB_CTL, pos, TRUE);
}
void TlDisableBar(int32_t bar, int32_t disable) {
  if (HWND w = BarWindow(bar)) EnableWindow(w, disable ? FALSE : TRUE);
}
void TlMoveBar(int32_t bar, int32_t x, int32_t y) {
  if (HWND w = BarWindow(bar)) SetWindowPos(w, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}
void TlSizeBar(int32_t bar, int32_t width, int32_t height) {
  if (HWND w = BarWindow(bar)) SetWindowPos(w, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
}
void TlHideBar(int32_t bar) {
  if (HWND w = BarWindow(bar)) ShowWindow(w, SW_HIDE);
}
void TlShowBar(int32_t bar) {
  if (HWND w = BarWindow(bar)) ShowWindow(w, SW_SHOW);
}
int32_t TlBarHit(int32_t, int32_t, int32_t) { return 0; }
int32_t TlTrackThumb(int32_t) { return 1; }

// --- Input ----------------------------------------------------------------------------

int32_t TlMouseDown(int32_t x, int32_t y, int32_t doubleClick) {
  // A press while a view is drawn is dropped silently; in the other mode the user hears a beep.
  // Both come before the window check, so they return 0 even without a window.
  if (TbTestModeFlags(kTlModeViewDrawing)) return 0;
  if (TbTestModeFlags(kTlModeIgnorePresses)) {
    SysBeep(1);
    return 0;
  }
  if (!gHost.port) return kTlNoWindow;
  GrafPort* saved = nullptr;
  GetPort(&saved);
  SetPort(gHost.port);

  // The keys pane is asked first, then the names, then the rest. Its hit test runs before the clip
  // is saved, so the error exit only has the port to restore.
  const TlPane& keys = gPanes[kTlPaneKeys];
  int32_t keyHit = 0;
  if (keys.hitTest) {
    int32_t r = keys.hitTest(x, y, &keyHit);
    if (r) {
      SetPort(saved);
      return r;
    }
  }
  Region clip = NewRgn();
  if (!clip) {
    SetPort(saved);
    return kTlNoMemory;
  }
  GetClip(clip);
  RECT client{0, 0, 0, 0};
  TlGetClientRect(&client);
  ClipRect(&client);

  int32_t r = 0;
  if (keyHit) {
    r = keys.click ? keys.click(x, y, doubleClick) : 0;
  } else {
    const TlPane& names = gPanes[kTlPaneNames];
    int32_t namesHit = 0;
    if (names.hitTest) r = names.hitTest(x, y, &namesHit);
    if (!r && namesHit) {
      // The high bit of GetAsyncKeyState means the key is down now. A double click with Alt held
      // sends the light dialog's command and does not reach the names pane as a click.
      if (doubleClick && (GetAsyncKeyState(VK_MENU) & 0x8000)) {
        if (DialogAlive()) SendMessageA(DialogWindow(), WM_COMMAND, (WPARAM)kTlCmdLightDialog, 0);
      } else if (names.click) {
        r = names.click(x, y, doubleClick);
      }
    } else if (!r) {
      // The first pane hit ends the search, so the cursor must come before the ruler it hangs
      // from, or its marker could not be grabbed.
      static const int32_t kRest[3] = {kTlPaneCursor, kTlPaneRuler, kTlPaneSplitter};
      for (int32_t id : kRest) {
        bool handled = false;
        r = TryPane(id, x, y, doubleClick, &handled);
        if (handled) break;
      }
    }
  }
  SetClip(clip);
  DisposeRgn(clip);
  SetPort(saved);
  return r;
}

int32_t TlKeyCommand(int32_t key) {
  // The result 1 means that the key was used, whether or not any key was selected.
  if (key == 8) {
    TlDeleteSelectedKeys();
    return 1;
  }
  if (key == 0x1C) {
    TlDuplicateSelectedKeys();
    return 1;
  }
  return 0;
}

// --- Formatting -----------------------------------------------------------------------

int32_t TlFormatValues(float seconds, int32_t format, float rate, int32_t values[3]) {
  // Half a hundredth is added so that the truncations below round to hundredths: 2.346 s becomes
  // 2.351 and reads as 2 and 35. It also keeps a float just under a whole second from showing the
  // second before.
  const double t = (double)seconds + 0.005;
  const double whole = std::trunc(t);
  // Whole seconds in 32 bits (saturated), so hours of animation divide
  // correctly by 60.
  const int32_t ws = Saturate(whole);
  switch (format) {
    case kTlFormatMinSecFrames: {
      int32_t m = ws / 60;
      // At 30 frames a second, 75.5 s gives t = 75.505, so m = 1, rest = 15.505, s = 15 and 0.505
      // * 30 truncates to frame 15.
      double rest = t - 60.0 * m;
      int32_t s = Saturate(std::trunc(rest));
      values[0] = m;
      values[1] = s;
      values[2] = Saturate(std::trunc((rest - s) * rate));
      return 3;
    }
    case kTlFormatMinSec: {
      int32_t m = ws / 60;
      values[0] = m;
      values[1] = Saturate(std::trunc(t - 60.0 * m));
      return 2;
    }
    case kTlFormatSecFrames:
      values[0] = ws;
      values[1] = Saturate(std::trunc((t - whole) * rate));
      return 2;
    case kTlFormatSecHundredths:
      values[0] = ws;
      values[1] = Saturate(std::trunc((t - whole) * 100.0));
      return 2;
    case kTlFormatFrames:
      values[0] = Saturate(std::trunc((double)rate * t));
      return 1;
    default:
      return 0;
  }
}

void TlFormatTime(float seconds, StringPtr out, int32_t format, float rate) {
  if (!out) return;
  int32_t values[3] = {0, 0, 0};
  int32_t count = TlFormatValues(seconds, format, rate, values);
  // An unknown format gives an empty text and must leave here, because the format number also
  // picks the resource string and indexes the fallback table.
  if (count == 0) {
    out[0] = 0;
    return;
  }
  Str255 text;
  TbGetString(kTxtTlTimeFormatBase + format, text);
  char fmt[256];
  // Sized for the longest length-prefixed string, 255 characters, and its closing zero.
  if (text[0]) {
    std::memcpy(fmt, text + 1, text[0]);
    fmt[text[0]] = 0;
  } else {
    std::strcpy(fmt, kFallbackFormats[format]);
  }
  FormatInts(fmt, values, count, out);
}

void TlResetHost() {
  // Must come before the hooks are cleared: closing frees the dialog through the deleteDialog hook
  // when there is one.
  TlCloseWindow();
  gHost = HostState{};
  TlClearPanes();
  gHooks = TlHostHooks{};
  TlResetAxis();
  gColours = Colours{};
}
