// The on-screen palette strip and its pop-up palette.
#include "color/ui/onscreen.h"

#include <algorithm>
#include <new>

#include "color/palctx.h"
#include "color/ui/clrctlint.h"
#include "color/ui/clrui.h"
#include "color/ui/palwind.h"
#include "color/ui/winstate.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/globalmem.h"
#include "platform/user/userhooks.h"
#include "platform/user/controls.h"
#include "platform/user/winmsg.h"
#include "suite/runtime/btnface.h"
#include "suite/runtime/config.h"
#include "suite/runtime/reslib.h"

namespace {

// Implements a palette bar with four buttons around a one-row colour strip, and a larger palette
// that pops up above it. The frame window handles the buttons, while strip and pop-up share one
// window class and report picks and hovering to the frame by WM_COMMAND. The frame stores the
// picked colour and then notifies its parent, which fetches it with OspGetPick. Holding a button
// repeats its action by timer, and an open pop-up runs its own message loop. Both window classes
// must be registered before a frame is created, since creating the frame also creates its strip.
constexpr UINT kButtonBitmap = 14404;
// Button faces in bitmap 14404: scroll back, no colour, pop-up, scroll
// forward.
constexpr int kFaceX[4] = {72, 36, 144, 84};
enum Button { kBack = 0, kNone = 1, kPopup = 2, kForward = 3 };

// Both sizes are 0 until OnscreenPaletteRegister measures them.
int g_stripHeight = 0;
int g_cellSize = 0;

// One per frame, built inside a locked global memory block by FrameCreate and taken down by
// FrameDestroy. The palette context is borrowed: the frame does not free it, so it must outlive
// its use here.
struct OspState {
  // The window that last reported hovering, either the strip or the pop-up.
  HWND hover;
  HWND strip;
  HWND popup;
  int left;            // the press is the left button
  int pressed[4];      // by Button
  int mouseDown;
  // Set when a press has opened the pop-up; the release of that press then starts PopupLoop.
  int popupPending;
  int repeatInterval;  // 0, 250 or 100 ms
  int columns;
  PaletteContext* context;
  int noColourChosen;
  int chosenWithLeft;
  BtnImageCache images;
  ColourRecord picked;
  POINT last;          // the pointer at the last mouse message
  RECT buttons[4];     // painted and hit-tested (taller and wider)
};

// Gives null until FrameCreate has stored the state and again once FrameDestroy has cleared it,
// which is why the public functions test the result.
OspState* FrameState(HWND frame) { return frame ? static_cast<OspState*>(ClrUiWindowState(frame, 0)) : nullptr; }

// Strip window data besides the control state (long 4): the window to
// notify, the last pick's button, the capture flag.
struct StripExtra {
  HWND notify;
  // 1 for the left button and 2 for the right.
  int pickButton;
  int captured;
  // Set by OpenPopup. Such a window resizes itself on setup and closes when a click in it is
  // released outside.
  int popup;
};
StripExtra* StripOf(HWND strip) { return static_cast<StripExtra*>(ClrUiWindowState(strip, 12)); }

// Speaks to the parent as a child control would, with the control id in the low word. The message
// is sent, so the state to be fetched must be complete before the call.
void NotifyParent(HWND frame, UINT code) {
  HWND parent = GetParent(frame);
  if (parent) SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(frame), code), LPARAM(frame));
}

void PaintButton(OspState* s, HWND frame, HDC dc, int b) {
  const RECT& r = s->buttons[b];
  if (r.right <= r.left) return;
  POINT p = s->last;
  // The button springs up while the pointer is off it and goes down again when it returns, as long
  // as the mouse button is held.
  const bool pushed = s->pressed[b] && s->mouseDown && PtInRect(&r, p);
  BtnDrawBitmapButton(s->images, dc, &r, kButtonBitmap, kFaceX[b], 0, 12, 0, pushed ? BTN_DOWN : 0);
  (void)frame;
}

void PaintButtons(OspState* s, HWND frame) {
  HDC dc = GetDC(frame);
  for (int b = 0; b < 4; ++b) PaintButton(s, frame, dc, b);
  ReleaseDC(frame, dc);
}

// Hands the strip its palette and column count again. It is needed after either changes, and does
// nothing while the strip or the context is missing.
void SetupStrip(OspState* s) {
  if (!s->strip || !s->context) return;
  ClrCtlStripSetup setup{};
  setup.source = s->context;
  setup.type = s->context->currentType;
  setup.columns = s->columns;
  setup.rows = 1;
  setup.noScrollBar = 1;
  // One row scrolled by columns: a line is one entry, a page the visible
  // entries less one.
  setup.horizontal = 1;
  setup.initialSelection = -1;
  // Read back from the strip so that a resize keeps the scroll position.
  setup.initialFirst = int(SendMessageA(s->strip, CCM_GETTOPINDEX, 0, 0));
  SendMessageA(s->strip, FPM_SETUP, CLRCTL_STRIP, LPARAM(&setup));
}

// Two buttons go at each end and the strip takes the rest. With cells of 17 and a width of 400,
// buttons are 16 wide and start at 0, 16, 368 and 384; the strip gets 367 - 32 + 2 = 337 pixels,
// or 19 columns. A very narrow frame still counts as one column.
void Layout(HWND frame, OspState* s, int width, int height) {
  const int bw = g_cellSize - 1, border = GetSystemMetrics(SM_CYBORDER), bx = GetSystemMetrics(SM_CXBORDER);
  const int b1 = 0, b2 = bw, b4 = width - bw, b3 = width - 2 * bw;
  const int stripLeft = b2 + bw, stripRight = b3 - 1;
  s->buttons[kBack] = RECT{b1 - bx, -border, b1 + bw, height + border};
  s->buttons[kNone] = RECT{b2 - bx, -border, b2 + bw, height + border};
  s->buttons[kPopup] = RECT{b3, -border, b3 + bw + bx, height + border};
  s->buttons[kForward] = RECT{b4, -border, b4 + bw + bx, height + border};
  s->columns = std::max(1, (stripRight - stripLeft + 2) / std::max(1, g_cellSize));
  if (s->strip) MoveWindow(s->strip, stripLeft - 1, -1, stripRight - stripLeft + 2, height + 2, TRUE);
  SetupStrip(s);
}

// Copies colour and button from the window before notifying, because the parent reads them through
// OspGetPick while it handles the message.
void Report(HWND frame, OspState* s, HWND from) {
  SendMessageA(from, CCM_GETCOLOUR, 0, LPARAM(&s->picked));
  const int button = int(SendMessageA(from, FPM_GETPICKBUTTON, 0, 0));
  s->noColourChosen = 0;
  s->chosenWithLeft = button == 1;
  NotifyParent(frame, OSP_PICKED);
}

void ClosePopup(OspState* s) {
  // The pop-up can also destroy itself, so the handle is tested before use.
  if (s->popup && IsWindow(s->popup)) DestroyWindow(s->popup);
  s->popup = nullptr;
}

void OpenPopup(HWND frame, OspState* s) {
  if (!s->context) return;
  HINSTANCE instance = RtResourceInstance();
  FixPaletteCreate create{frame};
  const int count = PalGetCount(s->context, s->context->currentType);
  const int columns = std::max(1, s->columns);
  // Rows are rounded up and kept between 1 and 5: 50 entries in 19 columns give 68 / 19 = 3.
  // Longer palettes scroll.
  const int rows = std::max(1, std::min(5, (count + columns - 1) / columns));
  const int scroll = GetSystemMetrics(SM_CXVSCROLL);
  // The size from the strip's measurement: its cells, the pop-up's rows
  // and a vertical scroll bar.
  ClrCtlStripSetup measure{};
  measure.type = s->context->currentType;
  measure.source = s->context;
  measure.columns = columns;
  measure.rows = rows;
  measure.initialSelection = -1;
  measure.initialFirst = 0;
  RECT need{0, 0, columns * g_cellSize + scroll, rows * g_cellSize};
  ClrCtlMeasureStrip(s->strip, &measure, &need);
  RECT outer{0, 0, need.right, need.bottom + 1};
  AdjustWindowRectEx(&outer, WS_POPUP | WS_BORDER | WS_VSCROLL, FALSE, 0);
  const int width = outer.right - outer.left, height = outer.bottom - outer.top;
  RECT strip;
  GetWindowRect(s->strip, &strip);
  RECT frameRect;
  GetWindowRect(frame, &frameRect);
  // The scroll bar goes past the strip's right edge, so that the cells can line up with those of
  // the strip below. The bottom edge sits one pixel above the frame.
  const int right = strip.right + scroll + 2 * GetSystemMetrics(SM_CXBORDER);
  HWND popup = CreateWindowExA(0, CLRUI_FIXPALETTE_CLASS, "", WS_POPUP | WS_BORDER | WS_VSCROLL, right - width,
                               frameRect.top - 1 - height, width, height, frame, nullptr, instance, &create);
  if (!popup) return;
  s->popup = popup;
  // Must be set before FPM_SETUP, which fits the window to its contents if it finds this flag.
  StripOf(popup)->popup = 1;
  ClrCtlAttach(s->context, popup, TRUE, 0, 0, static_cast<RasterDisplay*>(s->context->displayRecord));
  ClrCtlStripSetup setup{};
  setup.source = s->context;
  setup.type = s->context->currentType;
  setup.columns = columns;
  setup.rows = rows;
  setup.initialSelection = -1;
  setup.initialFirst = 0;
  SendMessageA(popup, FPM_SETUP, CLRCTL_STRIP, LPARAM(&setup));
  // Shown without activation, so the active window does not change.
  ShowWindow(popup, SW_SHOWNOACTIVATE);
}

// Until the pop-up is gone.  An empty queue waits for the next message
// (the loop used to poll it again at once and keep a processor busy).
void PopupLoop(HWND frame, OspState* s) {
  HWND popup = s->popup;
  // With the capture, the pop-up also gets mouse messages from outside its borders, which it needs
  // to close on an outside click.
  SetCapture(popup);
  MSG msg;
  while (popup && IsWindow(popup)) {
    // Messages are looked at before they are removed, so each case below can swallow one or leave
    // it in the queue.
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      UserModalIdle(nullptr, 0, 0);
      if (!WaitMessage()) break;
      continue;
    }
    // Left in the queue for the outer message loop.
    if (msg.message == WM_QUIT) break;
    // A key message closes the pop-up and is swallowed.
    if (msg.message >= WM_KEYDOWN && msg.message <= 0x108) {
      PeekMessageA(&msg, msg.hwnd, msg.message, msg.message, PM_REMOVE);
      DestroyWindow(popup);
      break;
    }
    // Not removed, so a press on a title bar or border still takes effect there after the pop-up
    // has closed. A press in another window's client area, handled further down, is swallowed
    // instead.
    if (msg.message == WM_NCLBUTTONDOWN && msg.hwnd != popup) {
      DestroyWindow(popup);
      break;
    }
    if (msg.message == WM_MOUSEMOVE) {
      PeekMessageA(&msg, msg.hwnd, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE);
      // Moves over other windows are dropped while the pop-up is open.
      if (msg.hwnd == popup) DispatchMessageA(&msg);
      continue;
    }
    if (msg.message == WM_LBUTTONDOWN && msg.hwnd != popup) {
      PeekMessageA(&msg, msg.hwnd, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE);
      DestroyWindow(popup);
      break;
    }
    PeekMessageA(&msg, msg.hwnd, msg.message, msg.message, PM_REMOVE);
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  if (GetCapture() == popup) ReleaseCapture();
  // Covers the ways in which the window was destroyed without ClosePopup.
  if (s->popup == popup && !IsWindow(popup)) s->popup = nullptr;
}

// One auto-repeat step at the pointer of the last mouse message.
void RepeatStep(HWND frame, OspState* s) {
  PaintButtons(s, frame);
  const POINT p = s->last;
  if (s->pressed[kBack] && PtInRect(&s->buttons[kBack], p))
    SendMessageA(s->strip, s->left ? CCM_LINEUP : CCM_PAGEUP, 0, 0);
  if (s->pressed[kForward] && PtInRect(&s->buttons[kForward], p))
    SendMessageA(s->strip, s->left ? CCM_LINEDOWN : CCM_PAGEDOWN, 0, 0);
  if (s->pressed[kPopup] && s->popup) {
    POINT screen = p;
    ClientToScreen(frame, &screen);
    RECT pr;
    GetWindowRect(s->popup, &pr);
    // The press was dragged into the pop-up. All press state is cleared before the loop starts, so
    // the frame does not treat the coming button release as its own.
    if (PtInRect(&pr, screen)) {
      KillTimer(frame, kOspRepeatTimer);
      s->repeatInterval = 0;
      for (int& f : s->pressed) f = 0;
      s->mouseDown = 0;
      s->popupPending = 0;
      PaintButtons(s, frame);
      PopupLoop(frame, s);
      return;
    }
  }
  // The first step sets a wait of 250 ms and the second shortens it to 100 ms. After that the
  // interval stays the same and the running timer is left alone.
  const int next = s->repeatInterval == 0 ? 250 : 100;
  if (next != s->repeatInterval) {
    s->repeatInterval = next;
    SetTimer(frame, kOspRepeatTimer, UINT(next), nullptr);
  }
}

void Press(HWND frame, OspState* s, bool left, int x, int y) {
  s->left = left;
  s->mouseDown = 1;
  s->noColourChosen = 0;
  // Set before the hit tests and the painting, both of which use it.
  s->last = POINT{x, y};
  bool hit = false;
  for (int b = 0; b < 4; ++b) {
    s->pressed[b] = PtInRect(&s->buttons[b], s->last) ? 1 : 0;
    hit = hit || s->pressed[b];
  }
  // The pop-up button toggles: a press while the pop-up is open closes it.
  if (s->pressed[kPopup]) {
    if (s->popup) {
      ClosePopup(s);
    } else {
      OpenPopup(frame, s);
      s->popupPending = s->popup != nullptr;
    }
  }
  if (hit) {
    // Zero makes RepeatStep start with the long first delay.
    s->repeatInterval = 0;
    RepeatStep(frame, s);
    // Capture brings the release to the frame even if the pointer has left it, unless the pop-up
    // already holds the capture.
    if (GetCapture() != frame && !(s->popup && GetCapture() == s->popup)) SetCapture(frame);
  }
}

void Release(HWND frame, OspState* s, int x, int y) {
  s->last = POINT{x, y};
  KillTimer(frame, kOspRepeatTimer);
  s->repeatInterval = 0;
  if (GetCapture() == frame) ReleaseCapture();
  s->mouseDown = 0;
  PaintButtons(s, frame);
  // No colour is chosen on release, and just when press and release were both on that button, so
  // sliding off cancels it.
  if (s->pressed[kNone] && PtInRect(&s->buttons[kNone], s->last)) {
    s->noColourChosen = 1;
    s->chosenWithLeft = s->left;
    NotifyParent(frame, OSP_PICKED);
  }
  for (int& f : s->pressed) f = 0;
  // The pop-up opened by this press stays up after a plain click, and its loop starts here, once
  // the press state is cleared.
  if (s->popupPending) {
    s->popupPending = 0;
    if (s->popup) PopupLoop(frame, s);
  }
}

// Returning -1 makes the window creation fail. A strip that cannot be created does not, which is
// why other code tests strip for null.
LRESULT FrameCreate(HWND hwnd, const CREATESTRUCTA* cs) {
  auto* context = static_cast<PaletteContext*>(cs->lpCreateParams);
  if (!context || !context->displayRecord) return -1;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(OspState));
  void* address = block ? GlobalLock(block) : nullptr;
  if (!address) {
    if (block) GlobalFree(block);
    return -1;
  }
  OspState* s = new (address) OspState{};
  ClrUiStoreWindowState(hwnd, 0, s);
  // A default or non-positive height becomes the standard one. The resize can send WM_SIZE at
  // once, so the state is already stored; Layout and SetupStrip cope with the missing strip and
  // context.
  if (cs->cy == CW_USEDEFAULT || cs->cy <= 0)
    SetWindowPos(hwnd, nullptr, 0, 0, cs->cx, g_stripHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  s->context = context;
  s->images = BtnInit(RtResourceInstance());
  // Makes the frame the window to which the strip reports.
  FixPaletteCreate create{hwnd};
  s->strip = CreateWindowExA(0, CLRUI_FIXPALETTE_CLASS, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 1, 1, hwnd,
                             nullptr, RtResourceInstance(), &create);
  if (s->strip)
    ClrCtlAttach(context, s->strip, TRUE, 0, 0, static_cast<RasterDisplay*>(context->displayRecord));
  OspSetPalette(hwnd, context);
  return 0;
}

// The pop-up goes first, while the state is intact. The slot is cleared before the memory is
// freed, so later messages fall through to default handling.
void FrameDestroy(HWND hwnd, OspState* s) {
  KillTimer(hwnd, kOspRepeatTimer);
  ClosePopup(s);
  if (s->images) BtnExit(s->images);
  ClrUiStoreWindowState(hwnd, 0, nullptr);
  s->~OspState();
  // The window kept just the locked address, so the handle is looked up from it.
  HGLOBAL block = GlobalHandle(s);
  if (block) {
    GlobalUnlock(block);
    GlobalFree(block);
  }
}

}  // namespace

LRESULT CALLBACK OnscreenPaletteWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) return FrameCreate(hwnd, reinterpret_cast<const CREATESTRUCTA*>(lParam));
  OspState* s = FrameState(hwnd);
  if (!s) return DefWindowProcA(hwnd, message, wParam, lParam);
  const int x = short(LOWORD(lParam)), y = short(HIWORD(lParam));
  switch (message) {
    case WM_DESTROY:
      FrameDestroy(hwnd, s);
      return 0;
    case WM_SIZE:
      // A width of 0, as when minimised, keeps the old layout.
      if (short(LOWORD(lParam)) > 0) Layout(hwnd, s, short(LOWORD(lParam)), short(HIWORD(lParam)));
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      for (int b = 0; b < 4; ++b) PaintButton(s, hwnd, dc, b);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      Press(hwnd, s, message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK, x, y);
      return 0;
    case WM_MOUSEMOVE:
      s->last = POINT{x, y};
      if (GetParent(hwnd)) SendMessageA(GetParent(hwnd), OSP_FRAMEMOVE, WPARAM(hwnd), 0);
      return 0;
    case WM_NCMOUSEMOVE:
      if (GetParent(hwnd)) SendMessageA(GetParent(hwnd), OSP_FRAMEMOVE, WPARAM(hwnd), 0);
      return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_TIMER:
      // A tick already queued when the timer was stopped is ignored, since mouseDown is 0 by then.
      if (wParam == kOspRepeatTimer && s->mouseDown) RepeatStep(hwnd, s);
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      // Ignores a release whose press PopupLoop has taken over.
      if (s->mouseDown) Release(hwnd, s, x, y);
      return 0;
    case WM_COMMAND: {
      HWND from = reinterpret_cast<HWND>(lParam);
      const UINT code = HIWORD(wParam);
      if (code == CCN_COLOURCHANGED) {
        // The strip takes over the selection, then the colour is read from the pop-up, and the
        // pop-up is closed last, because Report still sends messages to it.
        if (from == s->popup) {
          const int selection = int(SendMessageA(from, CCM_GETSELECTION, 0, 0));
          SendMessageA(s->strip, CCM_SELECTENTRY, WPARAM(selection), 0);
          Report(hwnd, s, from);
          ClosePopup(s);
        } else if (from == s->strip) {
          Report(hwnd, s, from);
        }
      } else if (code == CCN_STRIPHOVER) {
        s->hover = from;
        NotifyParent(hwnd, OSP_HOVER);
      }
      return 0;
    }
    case OSP_GETID:
      return GetDlgCtrlID(hwnd);
    case WM_ACTIVATE:
      // Activation is passed on to the parent, so the bar does not keep it.
      if (LOWORD(wParam) != WA_INACTIVE && GetParent(hwnd)) {
        SetActiveWindow(GetParent(hwnd));
        return 0;
      }
      return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_MOUSEACTIVATE:
      SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      return MA_NOACTIVATE;
    default:
      return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

// Serves the strip and the pop-up alike. Each window has two state blocks, the shared colour
// control's and a StripExtra, and without both it gets default handling.
LRESULT CALLBACK FixPaletteWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    auto* extra = new (std::nothrow) StripExtra{};
    if (!extra) return -1;
    if (!ClrCtlCreate(hwnd)) {
      delete extra;
      return -1;
    }
    const auto* create = static_cast<const FixPaletteCreate*>(cs->lpCreateParams);
    // With no creation data, picks and hovering go to the parent window.
    extra->notify = create ? create->notify : GetParent(hwnd);
    ClrUiStoreWindowState(hwnd, 12, extra);
    return 0;
  }
  ClrCtlState* s = ClrCtlStateOf(hwnd);
  StripExtra* extra = StripOf(hwnd);
  if (!s || !extra) {
    if (message == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
    return DefWindowProcA(hwnd, message, wParam, lParam);
  }
  const int x = short(LOWORD(lParam)), y = short(HIWORD(lParam));
  auto changed = [&] { InvalidateRect(hwnd, nullptr, FALSE); };
  switch (message) {
    case WM_DESTROY:
      ClrCtlDestroy(hwnd);
      // The slot is cleared before the block is deleted, so a later message finds null and not a
      // dangling pointer.
      ClrUiStoreWindowState(hwnd, 12, nullptr);
      delete extra;
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_SIZE:
      if (s->stripPalette) s->stripMaxFirst = ClrCtlStripScrollRange(s);
      return 0;
    case WM_VSCROLL:
    case WM_HSCROLL:
      if (s->stripPalette) {
        s->stripMaxFirst = ClrCtlStripScrollRange(s);
        int code = LOWORD(wParam), thumb = short(HIWORD(wParam));
        // A page step is turned into an absolute position that keeps one line in view and stays
        // within 0 and stripMaxFirst. With 19 columns and first 30, paging down goes to 48 if the
        // range allows it.
        if (code == SB_PAGEUP || code == SB_PAGEDOWN) {
          // The visible lines less one (rows, or columns of a horizontal strip).
          const int page = std::max(1, (s->strip.horizontal ? s->stripColumns : s->stripRows) - 1);
          thumb = std::max(0, std::min(s->stripMaxFirst, s->stripFirst + (code == SB_PAGEUP ? -page : page)));
          code = SB_THUMBPOSITION;
        }
        ClrCtlStripScroll(s, code, thumb);
        changed();
      }
      return 0;
    case CCM_LINEUP:
    case CCM_LINEDOWN:
    case CCM_PAGEUP:
    case CCM_PAGEDOWN: {
      // Indexed by the distance from CCM_LINEUP, so the four messages must have consecutive values
      // in this order.
      static const int kCodes[4] = {SB_LINEUP, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN};
      SendMessageA(hwnd, s->strip.horizontal ? WM_HSCROLL : WM_VSCROLL, WPARAM(kCodes[message - CCM_LINEUP]), 0);
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (!IsRectEmpty(&ps.rcPaint) && s->stripPalette) ClrCtlDrawStrip(s, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_MOUSEMOVE:
      if (extra->notify)
        SendMessageA(extra->notify, WM_COMMAND, MAKEWPARAM(0, CCN_STRIPHOVER), LPARAM(hwnd));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      SetCapture(hwnd);
      extra->captured = 1;
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
      // A release whose press began in another window picks nothing.
      if (!extra->captured) return 0;
      extra->captured = 0;
      if (GetCapture() == hwnd) ReleaseCapture();
      RECT client;
      GetClientRect(hwnd, &client);
      const POINT p{x, y};
      // Letting go outside the pop-up closes it without a pick. The window's state is gone after
      // DestroyWindow, so the code returns at once.
      if (extra->popup && !PtInRect(&client, p)) {
        DestroyWindow(hwnd);
        return 0;
      }
      const int entry = PtInRect(&client, p) && s->stripPalette ? ClrCtlStripHit(s, x, y) : -1;
      // Excludes a release outside the window and blank places after the last entry.
      if (entry >= 0 && entry < s->stripCount) {
        s->stripSelection = entry;
        PalGetEntry(s->stripPalette, s->stripType, entry, &s->current, nullptr, 0);
        changed();
        extra->pickButton = message == WM_LBUTTONUP ? 1 : 2;
        // Kept as the last step: a pop-up is destroyed by the frame during this call, so neither s
        // nor extra may be used afterwards.
        if (extra->notify)
          SendMessageA(extra->notify, WM_COMMAND, MAKEWPARAM(0, CCN_COLOURCHANGED), LPARAM(hwnd));
      }
      return 0;
    }
    case CCM_GETCOLOUR:
      if (lParam) *reinterpret_cast<ColourRecord*>(lParam) = s->current;
      return 0;
    case CCM_GETSTRIPSETUP:
      if (lParam) {
        *reinterpret_cast<ClrCtlStripSetup*>(lParam) = s->strip;
        // Cleared in the caller's copy alone, which then carries the layout without the palette
        // pointer.
        reinterpret_cast<ClrCtlStripSetup*>(lParam)->source = nullptr;
      }
      return 0;
    case FPM_GETPICKBUTTON:
      return extra->pickButton;
    case FPM_SETUP: {
      const auto* setup = reinterpret_cast<const ClrCtlStripSetup*>(lParam);
      if (!setup) return 0;
      s->mode = CLRCTL_STRIP;
      RECT before;
      // Taken before the setup, as the pop-up is placed relative to its old rectangle.
      GetWindowRect(hwnd, &before);
      int width = 0, height = 0;
      if (!ClrCtlSetupStrip(s, setup, &width, &height)) return 0;
      // An empty range hides the scroll bar of the direction that is not used.
      if (!setup->noScrollBar) {
        if (setup->horizontal)
          SetScrollRange(hwnd, SB_VERT, 0, 0, FALSE);
        else
          SetScrollRange(hwnd, SB_HORZ, 0, 0, FALSE);
      }
      if (extra->popup) {
        // The laid-out rectangle, centred on the old one, one pixel taller.
        RECT window{0, 0, width, height + 1};
        AdjustWindowRectEx(&window, DWORD(GetWindowLongA(hwnd, GWL_STYLE)), FALSE, 0);
        const int w = window.right - window.left, h = window.bottom - window.top;
        // Keeping the bottom edge makes the pop-up grow upwards, away from the frame. An old
        // rectangle from 100 to 400 with bottom 500 and a new size of 320 by 90 give the position
        // (90, 410).
        const int cx = (before.left + before.right) / 2, bottom = before.bottom;
        SetWindowPos(hwnd, nullptr, cx - w / 2, bottom - h, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
      }
      changed();
      return 0;
    }
    default: {
      LRESULT result = 0;
      if (ClrCtlStripMessage(s, message, wParam, lParam, &result)) return result;
      return DefWindowProcA(hwnd, message, wParam, lParam);
    }
  }
}

// Meant for the parent's handling of OSP_PICKED. When noColour is set, colour still holds the
// previous pick, so noColour has to be tested first.
int OspGetPick(HWND frame, OspPick* out) {
  OspState* s = FrameState(frame);
  if (!s || !out) return 0;
  out->noColour = s->noColourChosen;
  out->left = s->chosenWithLeft;
  out->colour = s->picked;
  return 1;
}

// A result of 1 tells that the arguments were usable. If no window has reported hovering yet, out
// is left unchanged.
int OspGetColourUnderCursor(HWND frame, PaletteEntry* out) {
  OspState* s = FrameState(frame);
  if (!s || !out) return 0;
  if (s->hover && IsWindow(s->hover)) SendMessageA(s->hover, CCM_GETENTRYATCURSOR, 0, LPARAM(out));
  return 1;
}

// Stores the pointer without taking ownership. Null is refused, so the old palette stays in use.
int OspSetPalette(HWND frame, PaletteContext* context) {
  OspState* s = FrameState(frame);
  if (!s || !context) return 0;
  s->context = context;
  SetupStrip(s);
  if (s->strip) InvalidateRect(s->strip, nullptr, FALSE);
  return 1;
}

int OspGetPalette(HWND frame, PaletteContext** out) {
  OspState* s = FrameState(frame);
  if (!s || !out) return 0;
  *out = s->context;
  return 1;
}

// Docks the frame at the bottom of rect, one border width lower, and cuts its height off rect.
// With a bottom of 300, a height of 18 and a border of 1, the frame starts at 283 and rect ends at
// 282.
void OspPlaceInRect(HWND frame, RECT* rect) {
  if (!frame || !rect) return;
  RECT w;
  GetWindowRect(frame, &w);
  const int h = w.bottom - w.top;
  MoveWindow(frame, rect->left, rect->bottom - h + GetSystemMetrics(SM_CYBORDER), rect->right - rect->left, h, TRUE);
  rect->bottom -= h;
}

// Leaves out the border width by which OspPlaceInRect lets the frame overhang.
int OspGetHeight(HWND frame) {
  if (!frame) return 0;
  RECT w;
  GetWindowRect(frame, &w);
  return w.bottom - w.top - GetSystemMetrics(SM_CYBORDER);
}

int OspScrollTo(HWND frame, int entry) {
  OspState* s = FrameState(frame);
  if (!s || !s->strip) return 0;
  return int(SendMessageA(s->strip, CCM_SETTOPINDEX, WPARAM(entry), 0));
}

int OspGetFirstVisible(HWND frame) {
  OspState* s = FrameState(frame);
  if (!s || !s->strip) return 0;
  return int(SendMessageA(s->strip, CCM_GETTOPINDEX, 0, 0));
}

// The strip is a window of its own and is invalidated separately.
void OspInvalidate(HWND frame) {
  OspState* s = FrameState(frame);
  if (!s) return;
  InvalidateRect(frame, nullptr, TRUE);
  if (s->strip) InvalidateRect(s->strip, nullptr, TRUE);
}

void OspUpdate(HWND frame) {
  OspState* s = FrameState(frame);
  if (!s) return;
  UpdateWindow(frame);
  if (s->strip) UpdateWindow(s->strip);
}

HWND OspStripWindow(HWND frame) {
  OspState* s = FrameState(frame);
  return s ? s->strip : nullptr;
}

// The handle is checked because the pop-up may have destroyed itself since it was stored.
HWND OspPopupWindow(HWND frame) {
  OspState* s = FrameState(frame);
  return s && s->popup && IsWindow(s->popup) ? s->popup : nullptr;
}

int OspRepeatInterval(HWND frame) {
  OspState* s = FrameState(frame);
  return s ? s->repeatInterval : 0;
}

void OspSizes(int* stripHeight, int* cellSize) {
  if (stripHeight) *stripHeight = g_stripHeight;
  if (cellSize) *cellSize = g_cellSize;
}

int OspButtonRect(HWND frame, int button, RECT* out) {
  OspState* s = FrameState(frame);
  if (!s || button < 0 || button > 3 || !out) return 0;
  *out = s->buttons[button];
  return 1;
}

// Measures the sizes before any frame exists, as FrameCreate and Layout depend on them.
BOOL OnscreenPaletteRegister(HINSTANCE instance) {
  g_stripHeight = GetSystemMetrics(SM_CYHSCROLL);
  g_cellSize = GetSystemMetrics(SM_CXHSCROLL);
  if (CfgGetBigPalette()) {
    // The border is taken off before doubling: 17 with a border of 1 becomes 32.
    g_stripHeight = (g_stripHeight - GetSystemMetrics(SM_CYBORDER)) * 2;
    g_cellSize = (g_cellSize - GetSystemMetrics(SM_CXBORDER)) * 2;
  }
  return ClrUiRegisterWindowClass(instance, CLRUI_ONSCREEN_CLASS, OnscreenPaletteWndProc, 4);
}

void OnscreenPaletteUnregister(HINSTANCE instance) { UnregisterClassA(CLRUI_ONSCREEN_CLASS, instance); }

BOOL FixPaletteRegister(HINSTANCE instance) {
  return ClrUiRegisterWindowClass(instance, CLRUI_FIXPALETTE_CLASS, FixPaletteWndProc, 20);
}

void FixPaletteUnregister(HINSTANCE instance) { UnregisterClassA(CLRUI_FIXPALETTE_CLASS, instance); }
