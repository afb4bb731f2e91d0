// "tooltips_class32": a topmost popup that shows a tool's text when the
// pointer rests on the tool (a window, TTF_IDISHWND, or a rectangle of a
// window) for the initial delay, hides after the autopop delay, when the
// pointer leaves the tool or on a click.  The tool's mouse messages reach
// the tip through TTM_RELAYEVENT, or by themselves with TTF_SUBCLASS.
#include <algorithm>
#include <vector>

#include "platform/comctl/ccpriv.h"
#include "platform/kernel/clock.h"
#include "platform/resource/libloader.h"

namespace {

// Holds one Tip record per tooltip window and turns relayed mouse messages into a delayed popup.
// Relay looks up the tool under the pointer with ToolAt, keeps its index in Tip::current and
// starts the show timer; when that fires, ToolTipProc checks StillOver and MayShow and calls Show,
// which gets the text, sizes and places the window and starts the pop timer. Hide ends the display
// and sends TTN_POP to the current tool, so it has to run before current changes or the tool is
// erased. Tools are found by window and id.
constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kPopTimer = 2;
// Space between the frame and the text. Show and Paint both add one more pixel for the frame line,
// so a change here reaches both.
constexpr int kMargin = 3;

// The pair hwnd and id identifies a tool. Its text comes from one of three sources, tested by
// TextFor in this order: resource, then the stored text, then a question to the owner when
// callback is set.
struct Tool {
  UINT flags = 0;
  HWND hwnd = nullptr;
  // With TTF_IDISHWND this holds the tool's own window handle, and hwnd is then the window that
  // gets the notifications.
  UINT_PTR id = 0;
  RECT rect{};
  HINSTANCE hinst = nullptr;
  std::string text;
  bool callback = false;
  UINT resource = 0;  // a text of the module hinst, by number
  LPARAM param = 0;
};

struct Tip {
  std::vector<Tool> tools;
  bool active = true;
  int initial = -1, autopop = -1, reshow = -1;  // -1: from the double-click time
  int maxWidth = -1;
  COLORREF back = CLR_DEFAULT, fore = CLR_DEFAULT;
  HFONT font = nullptr;
  // An index into tools, -1 for none. Deleting a tool in front of it must lower it by one.
  int current = -1;      // the tool under the pointer
  bool shown = false;
  bool suppressed = false;  // a click or the autopop hid it: wait until the pointer leaves
  // Tick count of the last hide. It means something only once everShown is true.
  DWORD hiddenAt = 0;
  bool everShown = false;
  // In screen coordinates. The start value lies off any real screen, so the first mouse message
  // counts as a move.
  POINT lastMove{-100000, -100000};
  // Kept from the last Show, so that a repaint draws the measured text without asking the owner
  // again.
  std::string shownText;
};

// Unset times follow the double-click time: with 500 ms the tip appears after 500, stays for 5000
// and reappears after 100. A kind that is not listed gives 0.
int Delay(Tip* t, int which) {
  int dbl = static_cast<int>(GetDoubleClickTime());
  switch (which) {
    case TTDT_INITIAL: return t->initial >= 0 ? t->initial : dbl;
    case TTDT_AUTOPOP: return t->autopop >= 0 ? t->autopop : dbl * 10;
    case TTDT_RESHOW: return t->reshow >= 0 ? t->reshow : dbl / 5;
  }
  return 0;
}

bool Same(const Tool& tool, HWND hwnd, UINT_PTR id) { return tool.hwnd == hwnd && tool.id == id; }

int FindTool(Tip* t, const TOOLINFOA* ti) {
  if (!ti) return -1;
  for (size_t i = 0; i < t->tools.size(); ++i)
    if (Same(t->tools[i], ti->hwnd, ti->uId)) return static_cast<int>(i);
  return -1;
}

// The window whose mouse messages belong to the tool, which is also the one that gets subclassed.
HWND ToolWindow(const Tool& tool) {
  return (tool.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(tool.id) : tool.hwnd;
}

// The tool at a point of a window's client area.
int ToolAt(Tip* t, HWND hwnd, POINT pt) {
  // Rectangles are searched before whole windows, so a rectangle tool wins over a tool that covers
  // the window it lies in. Among overlapping rectangles the one added first wins.
  for (size_t i = 0; i < t->tools.size(); ++i) {
    const Tool& tool = t->tools[i];
    if (!(tool.flags & TTF_IDISHWND) && tool.hwnd == hwnd && PtInRect(&tool.rect, pt)) return static_cast<int>(i);
  }
  for (size_t i = 0; i < t->tools.size(); ++i) {
    const Tool& tool = t->tools[i];
    if ((tool.flags & TTF_IDISHWND) && reinterpret_cast<HWND>(tool.id) == hwnd) return static_cast<int>(i);
  }
  return -1;
}

// The tool under the cursor now, if it is `index`.
bool StillOver(Tip* t, int index) {
  // The show timer can fire after the pointer has gone to a window that relays nothing, so the
  // real cursor position is asked instead of trusting the last message. The range test also covers
  // -1 and lets the caller index tools afterwards.
  if (index < 0 || index >= static_cast<int>(t->tools.size())) return false;
  const Tool& tool = t->tools[size_t(index)];
  POINT screen;
  GetCursorPos(&screen);
  HWND under = WindowFromPoint(screen);
  HWND w = ToolWindow(tool);
  if (!IsWindow(w)) return false;
  // A child window inside the tool still counts as the tool.
  if (under != w && !IsChild(w, under)) return false;
  if (tool.flags & TTF_IDISHWND) return true;
  POINT pt = screen;
  ScreenToClient(tool.hwnd, &pt);
  return PtInRect(&tool.rect, pt) != 0;
}

// Sends WM_NOTIFY to the tool's own hwnd. The header may be the first member of a larger
// structure, as in TextFor, and the handler's answers are then read from that structure. A window
// that is gone counts as the answer 0.
LRESULT NotifyTool(HWND tip, const Tool& tool, UINT code, NMHDR* header) {
  header->hwndFrom = tip;
  header->idFrom = tool.id;
  header->code = code;
  if (!IsWindow(tool.hwnd)) return 0;
  return SendMessageA(tool.hwnd, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(header));
}

std::string TextFor(HWND tip, Tip* t, Tool& tool) {
  if (tool.resource) {
    char buf[512] = {};
    LoadStringA(tool.hinst, tool.resource, buf, sizeof buf);
    return buf;
  }
  if (!tool.callback) return tool.text;
  // Zeroed, so lpszText stays null when the handler writes into szText alone; that case ends in
  // the last branch below.
  NMTTDISPINFOA d{};
  d.lParam = tool.param;
  d.uFlags = tool.flags;
  NotifyTool(tip, tool, TTN_GETDISPINFOA, &d.hdr);
  std::string s;
  // The owner can answer with a resource number, with a pointer to its own string or by filling
  // szText. The number is tested first because it is not an address that could be read as a
  // string.
  if (d.lpszText && IS_INTRESOURCE(d.lpszText)) {
    char buf[512] = {};
    LoadStringA(d.hinst, static_cast<UINT>(reinterpret_cast<UINT_PTR>(d.lpszText)), buf, sizeof buf);
    s = buf;
  } else if (d.lpszText && d.lpszText != LPSTR_TEXTCALLBACKA) {
    s = d.lpszText;
  } else {
    d.szText[sizeof d.szText - 1] = 0;
    s = d.szText;
  }
  // The owner asks for its answer to be kept: clearing callback makes later calls return the
  // stored text without a notification.
  if (d.uFlags & TTF_DI_SETITEM) {
    tool.text = s;
    tool.callback = false;
  }
  return s;
}

// Shared by Show for measuring and by Paint for drawing; different flags in the two would cut off
// or misplace the text. Lines are wrapped only for a positive maxWidth.
UINT TextFormat(HWND hwnd, Tip* t) {
  UINT f = DT_LEFT | DT_NOCLIP | DT_EXPANDTABS;
  if (GetWindowLongA(hwnd, GWL_STYLE) & TTS_NOPREFIX) f |= DT_NOPREFIX;
  f |= t->maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE;
  return f;
}

void Hide(HWND hwnd, Tip* t) {
  // Stopped even when nothing is shown, so no old pop timer can fire into a later state.
  KillTimer(hwnd, kPopTimer);
  if (!t->shown) return;
  // Cleared before the notification, so a handler that causes another Hide returns at the test
  // above and gets no second TTN_POP.
  t->shown = false;
  t->hiddenAt = GetTickCount();
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (t->current >= 0 && t->current < static_cast<int>(t->tools.size())) {
    NMHDR h{};
    NotifyTool(hwnd, t->tools[size_t(t->current)], TTN_POP, &h);
  }
}

void Show(HWND hwnd, Tip* t) {
  if (t->current < 0 || t->current >= static_cast<int>(t->tools.size())) return;
  Tool& tool = t->tools[size_t(t->current)];
  std::string text = TextFor(hwnd, t, tool);
  // A tool without text shows nothing. The window is tested again because TextFor may have run the
  // owner's handler.
  if (text.empty() || !IsWindow(hwnd)) return;
  t->shownText = text;
  // The size of the text, wrapped at the maximum width when one is set.
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, CcFont(t->font));
  RECT calc{0, 0, t->maxWidth > 0 ? t->maxWidth : 10000, 0};
  GdiDrawText(dc, text.data(), static_cast<int>(text.size()), &calc, TextFormat(hwnd, t) | DT_CALCRECT);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  // Margin and frame on both sides add 2 * 3 + 2 = 8 pixels: a text of 100 x 13 gives a window of
  // 108 x 21. Paint insets the text by 4 on every side to match.
  int w = calc.right - calc.left + 2 * kMargin + 2, h = calc.bottom - calc.top + 2 * kMargin + 2;
  POINT at;
  GetCursorPos(&at);
  at.y += 20;  // below the pointer
  if (tool.flags & TTF_CENTERTIP) {
    RECT r;
    if (tool.flags & TTF_IDISHWND) {
      GetWindowRect(reinterpret_cast<HWND>(tool.id), &r);
    } else {
      r = tool.rect;
      MapWindowPoints(tool.hwnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
    }
    at.x = (r.left + r.right - w) / 2;
    at.y = r.bottom + 2;
  }
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  // Pushed left until it fits; a tip wider than the screen starts at 0.
  at.x = std::max(0, std::min(static_cast<int>(at.x), sw - w));
  // Flips above the pointer when the tip would cross the bottom. With the pointer at y 590, a
  // screen of 600 and h 21, at.y is 610, and 610 - 20 - 21 - 4 = 565 puts the lower edge 4 pixels
  // above the pointer.
  if (at.y + h > sh) at.y = std::max(0, static_cast<int>(at.y) - 20 - h - 4);
  t->shown = true;
  t->everShown = true;
  NMHDR sh2{};
  // A non-zero answer to TTN_SHOW means the owner has placed the window itself, so the position is
  // left alone below while the size is still set.
  bool placed = NotifyTool(hwnd, tool, TTN_SHOW, &sh2) != 0;
  UINT flags = SWP_SHOWWINDOW | SWP_NOACTIVATE;
  if (placed) flags |= SWP_NOMOVE;
  SetWindowPos(hwnd, HWND_TOPMOST, at.x, at.y, w, h, flags);
  InvalidateRect(hwnd, nullptr, TRUE);
  UpdateWindow(hwnd);
  // SetTimer with a running id replaces that timer, so the display time starts afresh.
  SetTimer(hwnd, kPopTimer, static_cast<UINT>(std::max(Delay(t, TTDT_AUTOPOP), 1)), nullptr);
}

// The index must be below the tool count, which is not tested here: Relay passes a result of
// ToolAt, and the timer code calls StillOver first. Without TTS_ALWAYSTIP the tool's top-level
// window has to be the active one.
bool MayShow(HWND hwnd, Tip* t, int index) {
  if (!t->active || index < 0) return false;
  if (GetWindowLongA(hwnd, GWL_STYLE) & TTS_ALWAYSTIP) return true;
  HWND w = ToolWindow(t->tools[size_t(index)]);
  HWND top = GetAncestor(w, GA_ROOT);
  return top && top == GetActiveWindow();
}

void Relay(HWND hwnd, Tip* t, const MSG* msg) {
  if (!msg) return;
  switch (msg->message) {
    case WM_MOUSEMOVE: {
      POINT pt{GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)};
      int hit = ToolAt(t, msg->hwnd, pt);
      POINT screen = pt;
      ClientToScreen(msg->hwnd, &screen);
      // Windows can send WM_MOUSEMOVE although the pointer has not moved. Such a message must not
      // restart the wait, or the tip could be put off again and again.
      bool moved = screen.x != t->lastMove.x || screen.y != t->lastMove.y;
      t->lastMove = screen;
      if (hit != t->current) {
        // Read before Hide clears it. Hide in turn runs before current changes, so that TTN_POP
        // goes to the tool being left.
        bool wasShown = t->shown;
        Hide(hwnd, t);
        t->current = hit;
        t->suppressed = false;
        KillTimer(hwnd, kShowTimer);
        if (hit >= 0 && MayShow(hwnd, t, hit)) {
          // Moving from one tip to the next shows the next one sooner.
          bool recent = wasShown || (t->everShown && GetTickCount() - t->hiddenAt < DWORD(Delay(t, TTDT_INITIAL)));
          int delay = recent ? Delay(t, TTDT_RESHOW) : Delay(t, TTDT_INITIAL);
          SetTimer(hwnd, kShowTimer, static_cast<UINT>(std::max(delay, 1)), nullptr);
        }
      } else if (hit >= 0 && !t->shown && !t->suppressed && moved && MayShow(hwnd, t, hit)) {
        // The pointer must rest: a move starts the wait again.
        SetTimer(hwnd, kShowTimer, static_cast<UINT>(std::max(Delay(t, TTDT_INITIAL), 1)), nullptr);
      }
      break;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
      KillTimer(hwnd, kShowTimer);
      Hide(hwnd, t);
      // Over a tool this holds until the hit changes; outside any tool there is nothing to hold
      // back.
      t->suppressed = t->current >= 0;
      break;
  }
}

// Tools with TTF_SUBCLASS pass their window's mouse messages on by
// themselves through this procedure.
LRESULT CALLBACK RelaySubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Both properties are read first because WM_NCDESTROY removes them below while base is still
  // needed for the final call.
  auto base = reinterpret_cast<WNDPROC>(GetPropA(hwnd, "CcTipProc"));
  auto tip = reinterpret_cast<HWND>(GetPropA(hwnd, "CcTipWindow"));
  if ((message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || message == WM_NCLBUTTONDOWN ||
      message == WM_NCRBUTTONDOWN) {
    if (tip && IsWindow(tip)) {
      // Relay works from the window, message and lParam, so the point can stay zero.
      MSG m{hwnd, message, wParam, lParam, static_cast<DWORD>(GetMessageTime()), POINT{0, 0}};
      SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
    }
  }
  if (message == WM_NCDESTROY) {
    RemovePropA(hwnd, "CcTipProc");
    RemovePropA(hwnd, "CcTipWindow");
    if (base) SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(base));
  }
  return CallWindowProcA(base ? base : DefWindowProcA, hwnd, message, wParam, lParam);
}

void Subclass(HWND tip, HWND w) {
  // One subclass per window, however many tools share it. A second one would store RelaySubclass
  // as its own base and call itself without end.
  if (!IsWindow(w) || GetPropA(w, "CcTipProc")) return;
  LONG_PTR old = SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RelaySubclass));
  SetPropA(w, "CcTipProc", reinterpret_cast<HANDLE>(old));
  SetPropA(w, "CcTipWindow", reinterpret_cast<HANDLE>(tip));
}

void Unsubclass(HWND tip, HWND w) {
  if (!IsWindow(w) || reinterpret_cast<HWND>(GetPropA(w, "CcTipWindow")) != tip) return;
  auto base = reinterpret_cast<LONG_PTR>(GetPropA(w, "CcTipProc"));
  // The old procedure may be put back only while RelaySubclass is the outermost one; otherwise a
  // subclass installed later would be cut out. In that case CcTipProc stays, since RelaySubclass
  // is still called and needs it to go on.
  if (GetWindowLongPtrA(w, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(RelaySubclass))
    SetWindowLongPtrA(w, GWLP_WNDPROC, base);
  else
    SetPropA(w, "CcTipWindow", nullptr);  // another subclass sits above: just stop relaying
  if (GetWindowLongPtrA(w, GWLP_WNDPROC) == base) {
    RemovePropA(w, "CcTipProc");
    RemovePropA(w, "CcTipWindow");
  }
}

void TakeTool(Tool& tool, const TOOLINFOA* ti) {
  tool.flags = ti->uFlags;
  tool.hwnd = ti->hwnd;
  tool.id = ti->uId;
  tool.rect = ti->rect;
  tool.hinst = ti->hinst;
  tool.callback = ti->lpszText == LPSTR_TEXTCALLBACKA;
  // The old text source is cleared first, so exactly one of callback, resource and text applies
  // afterwards.
  tool.resource = 0;
  tool.text.clear();
  if (!tool.callback && ti->lpszText && IS_INTRESOURCE(ti->lpszText))
    tool.resource = static_cast<UINT>(reinterpret_cast<UINT_PTR>(ti->lpszText));
  else if (!tool.callback)
    tool.text = CcString(ti->lpszText);
  // The shorter V1 structure that Usable admits ends before lParam, so param keeps its former
  // value for such callers.
  if (ti->cbSize >= sizeof(TOOLINFOA)) tool.param = ti->lParam;
}

// The text is not handed out here; TTM_GETTEXTA copies it.
void GiveTool(const Tool& tool, TOOLINFOA* ti) {
  ti->uFlags = tool.flags;
  ti->hwnd = tool.hwnd;
  ti->uId = tool.id;
  ti->rect = tool.rect;
  ti->hinst = tool.hinst;
  if (ti->cbSize >= sizeof(TOOLINFOA)) ti->lParam = tool.param;
}

bool Usable(const TOOLINFOA* ti) { return ti && ti->cbSize >= TTTOOLINFOA_V1_SIZE; }

void Paint(HWND hwnd, Tip* t, HDC dc) {
  RECT c;
  GetClientRect(hwnd, &c);
  CcFill(dc, c, t->back == CLR_DEFAULT ? GetSysColor(COLOR_INFOBK) : t->back);
  COLORREF fore = t->fore == CLR_DEFAULT ? GetSysColor(COLOR_INFOTEXT) : t->fore;
  HBRUSH frame = CreateSolidBrush(fore);
  FrameRect(dc, &c, frame);
  DeleteObject(frame);
  HGDIOBJ old = SelectObject(dc, CcFont(t->font));
  RECT r{c.left + kMargin + 1, c.top + kMargin + 1, c.right - kMargin - 1, c.bottom - kMargin - 1};
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, fore);
  GdiDrawText(dc, t->shownText.data(), static_cast<int>(t->shownText.size()), &r, TextFormat(hwnd, t));
  SelectObject(dc, old);
}

LRESULT CALLBACK ToolTipProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Tip* t = CcData<Tip>(hwnd);
  // Messages arrive before WM_NCCREATE has made the record and may follow after WM_NCDESTROY has
  // freed it; these get default handling.
  if (!t && message != WM_NCCREATE) return DefWindowProcA(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_NCCREATE:
      CcSetData(hwnd, new Tip);
      break;
    case WM_CREATE:
      SetWindowLongA(hwnd, GWL_EXSTYLE, GetWindowLongA(hwnd, GWL_EXSTYLE) | WS_EX_TOOLWINDOW);
      SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      return 0;
    case WM_DESTROY:
      for (const Tool& tool : t->tools)
        if (tool.flags & TTF_SUBCLASS) Unsubclass(hwnd, ToolWindow(tool));
      return 0;
    case WM_NCDESTROY:
      delete t;
      CcSetData<Tip>(hwnd, nullptr);
      break;
    case WM_NCHITTEST:
      if (t->current >= 0 && t->current < static_cast<int>(t->tools.size()) &&
          (t->tools[size_t(t->current)].flags & TTF_TRANSPARENT))
        return HTTRANSPARENT;
      return HTCLIENT;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      Hide(hwnd, t);
      t->suppressed = true;
      return 0;
    case WM_ERASEBKGND:
      // Paint fills the whole client area, and erasing first would flicker.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      Paint(hwnd, t, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETFONT:
      t->font = reinterpret_cast<HFONT>(wParam);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(t->font);
    case WM_TIMER:
      if (wParam == kShowTimer) {
        // Windows timers repeat, so this one is stopped to act once.
        KillTimer(hwnd, kShowTimer);
        if (StillOver(t, t->current) && MayShow(hwnd, t, t->current) && !t->suppressed) Show(hwnd, t);
        return 0;
      }
      if (wParam == kPopTimer) {
        Hide(hwnd, t);
        // The pointer may still rest on the tool; without this its next move would bring the tip
        // back.
        t->suppressed = true;
        return 0;
      }
      break;

    case TTM_ACTIVATE:
      t->active = wParam != 0;
      if (!t->active) {
        KillTimer(hwnd, kShowTimer);
        Hide(hwnd, t);
      }
      return 0;
    case TTM_SETDELAYTIME: {
      // Read as a signed 16-bit value. TTDT_AUTOMATIC with 400 sets 400, 4000 and 80; a negative
      // value returns to the double-click time.
      int ms = static_cast<short>(LOWORD(lParam));
      switch (wParam) {
        case TTDT_AUTOMATIC:
          if (ms < 0) {
            t->initial = t->autopop = t->reshow = -1;
          } else {
            t->initial = ms;
            t->autopop = ms * 10;
            t->reshow = ms / 5;
          }
          break;
        case TTDT_INITIAL: t->initial = ms < 0 ? -1 : ms; break;
        case TTDT_AUTOPOP: t->autopop = ms < 0 ? -1 : ms; break;
        case TTDT_RESHOW: t->reshow = ms < 0 ? -1 : ms; break;
      }
      return 0;
    }
    case TTM_GETDELAYTIME:
      return Delay(t, wParam == TTDT_AUTOMATIC ? TTDT_INITIAL : static_cast<int>(wParam));
    case TTM_ADDTOOLA: {
      auto* ti = reinterpret_cast<const TOOLINFOA*>(lParam);
      if (!Usable(ti)) return FALSE;
      Tool tool;
      TakeTool(tool, ti);
      int at = FindTool(t, ti);
      if (at >= 0)
        t->tools[size_t(at)] = tool;
      else
        t->tools.push_back(tool);
      if (tool.flags & TTF_SUBCLASS) Subclass(hwnd, ToolWindow(tool));
      return TRUE;
    }
    case TTM_DELTOOLA: {
      auto* ti = reinterpret_cast<const TOOLINFOA*>(lParam);
      int at = Usable(ti) ? FindTool(t, ti) : -1;
      if (at < 0) return 0;
      // Hidden while the tool is still in the list, so that TTN_POP finds it. Otherwise, with
      // current 3 and tool 1 deleted, current becomes 2 and still means the same tool.
      if (at == t->current) {
        KillTimer(hwnd, kShowTimer);
        Hide(hwnd, t);
        t->current = -1;
      } else if (t->current > at) {
        --t->current;
      }
      Tool gone = t->tools[size_t(at)];
      t->tools.erase(t->tools.begin() + at);
      if (gone.flags & TTF_SUBCLASS) {
        // Several rectangles can share one window, so the subclass stays until the last tool that
        // needs it is gone.
        bool stillUsed = false;
        for (const Tool& other : t->tools)
          stillUsed = stillUsed || ((other.flags & TTF_SUBCLASS) && ToolWindow(other) == ToolWindow(gone));
        if (!stillUsed) Unsubclass(hwnd, ToolWindow(gone));
      }
      return 0;
    }
    case TTM_NEWTOOLRECTA: {
      auto* ti = reinterpret_cast<const TOOLINFOA*>(lParam);
      int at = Usable(ti) ? FindTool(t, ti) : -1;
      if (at >= 0) t->tools[size_t(at)].rect = ti->rect;
      return 0;
    }
    case TTM_GETTOOLINFOA:
    case TTM_SETTOOLINFOA: {
      auto* ti = reinterpret_cast<TOOLINFOA*>(lParam);
      int at = Usable(ti) ? FindTool(t, ti) : -1;
      if (at < 0) return FALSE;
      if (message == TTM_GETTOOLINFOA) {
        GiveTool(t->tools[size_t(at)], ti);
      } else {
        TakeTool(t->tools[size_t(at)], ti);
      }
      return TRUE;
    }
    case TTM_UPDATETIPTEXTA: {
      auto* ti = reinterpret_cast<const TOOLINFOA*>(lParam);
      int at = Usable(ti) ? FindTool(t, ti) : -1;
      if (at < 0) return 0;
      Tool& tool = t->tools[size_t(at)];
      tool.hinst = ti->hinst;
      tool.callback = ti->lpszText == LPSTR_TEXTCALLBACKA;
      tool.resource = 0;
      tool.text.clear();
      if (!tool.callback && ti->lpszText && IS_INTRESOURCE(ti->lpszText))
        tool.resource = static_cast<UINT>(reinterpret_cast<UINT_PTR>(ti->lpszText));
      else if (!tool.callback)
        tool.text = CcString(ti->lpszText);
      // The new text may need another size, so the tip is hidden and shown again; the owner sees
      // TTN_POP and then TTN_SHOW. An empty text leaves it hidden.
      if (t->shown && at == t->current) {
        Hide(hwnd, t);
        Show(hwnd, t);
      }
      return 0;
    }
    case TTM_GETTEXTA: {
      auto* ti = reinterpret_cast<TOOLINFOA*>(lParam);
      int at = Usable(ti) ? FindTool(t, ti) : -1;
      if (at < 0 || !ti->lpszText) return 0;
      std::string s = TextFor(hwnd, t, t->tools[size_t(at)]);
      // Without a size the buffer is taken to hold 80 bytes, so a text of 100 characters reports
      // 79.
      int size = wParam ? static_cast<int>(wParam) : 80;
      CcCopyOut(s, ti->lpszText, size);
      return static_cast<LRESULT>(std::min(s.size(), static_cast<size_t>(size - 1)));
    }
    case TTM_GETTOOLCOUNT:
      return static_cast<LRESULT>(t->tools.size());
    case TTM_ENUMTOOLSA: {
      auto* ti = reinterpret_cast<TOOLINFOA*>(lParam);
      if (!Usable(ti) || wParam >= t->tools.size()) return FALSE;
      GiveTool(t->tools[wParam], ti);
      return TRUE;
    }
    case TTM_GETCURRENTTOOLA: {
      if (!t->shown || t->current < 0) return FALSE;
      auto* ti = reinterpret_cast<TOOLINFOA*>(lParam);
      // A caller may pass null just to learn whether a tip is shown.
      if (Usable(ti)) GiveTool(t->tools[size_t(t->current)], ti);
      return TRUE;
    }
    case TTM_HITTESTA: {
      auto* info = reinterpret_cast<TTHITTESTINFOA*>(lParam);
      if (!info) return FALSE;
      int at = ToolAt(t, info->hwnd, info->pt);
      if (at < 0) return FALSE;
      if (Usable(&info->ti)) GiveTool(t->tools[size_t(at)], &info->ti);
      return TRUE;
    }
    case TTM_WINDOWFROMPOINT: {
      auto* p = reinterpret_cast<const POINT*>(lParam);
      return p ? reinterpret_cast<LRESULT>(WindowFromPoint(*p)) : 0;
    }
    case TTM_RELAYEVENT:
      Relay(hwnd, t, reinterpret_cast<const MSG*>(lParam));
      return 0;
    case TTM_SETTIPBKCOLOR:
      t->back = static_cast<COLORREF>(wParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case TTM_SETTIPTEXTCOLOR:
      t->fore = static_cast<COLORREF>(wParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case TTM_GETTIPBKCOLOR:
      return t->back == CLR_DEFAULT ? GetSysColor(COLOR_INFOBK) : t->back;
    case TTM_GETTIPTEXTCOLOR:
      return t->fore == CLR_DEFAULT ? GetSysColor(COLOR_INFOTEXT) : t->fore;
    case TTM_SETMAXTIPWIDTH: {
      int old = t->maxWidth;
      t->maxWidth = static_cast<int>(lParam);
      return old;
    }
    case TTM_GETMAXTIPWIDTH:
      return t->maxWidth;
    case TTM_POP:
      // Unlike a click this does not set suppressed, so the next real move over the tool starts
      // the wait again.
      KillTimer(hwnd, kShowTimer);
      Hide(hwnd, t);
      return 0;
    case TTM_UPDATE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

void ToolTipRegisterClass() { CcRegister(TOOLTIPS_CLASSA, ToolTipProc, CS_GLOBALCLASS | CS_SAVEBITS | CS_DBLCLKS); }
