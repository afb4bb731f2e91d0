// The tab control: its record, pages, switching, mnemonics and painting.
#include "suite/controls/tabctl.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/gdi/wingdi.h"
#include "platform/gdi/wingdifont.h"
#include "platform/resource/libloader.h"
#include "platform/user/controls.h"
#include "platform/user/dlgtemplate.h"
#include "platform/user/resload.h"
#include "platform/user/uidraw.h"
#include "platform/user/vkeys.h"
#include "platform/user/wincalls.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "suite/runtime/errbox.h"
#include "suite/runtime/uires.h"

namespace {

// Draws a strip of tabs and a frame, and switches pages whose controls are children of the tab
// control's parent, not of the tab control. A page is either a range of control ids already in the
// parent or a set built from a dialog template; the first page added settles the kind for the
// whole control. The record is made in WM_CREATE, found by the entry points through Data and freed
// in WM_DESTROY. Clicks, arrow keys, the first paint and TabCtlSelectPage all go through Select,
// which hides the old page, shows the new one and reports a switch to the parent by WM_COMMAND.
constexpr char kModule[] = "tabctl";
// Must equal the length of TABCTL_MNEMONIC_PREFIX: the prefix is compared over this many
// characters and cut off by the same number.
constexpr size_t kPrefixLen = 4;

// The vectors children, visible and enabled run in parallel, one entry per control made from the
// template, and must grow and be cleared together. Range pages leave them empty.
struct TabCtlPage {
  std::string label;
  UINT bitmap = 0;
  // Range pages: the first and last control ids.  Template pages: the
  // dialog procedure and the template id (0: none yet).
  int firstId = 0;
  int lastId = 0;
  DLGPROC proc = nullptr;
  UINT templateId = 0;
  std::vector<HWND> children;
  // The state each control gets when its page is shown, 1 or 0, not its state while the page is
  // hidden. HidePage refreshes both vectors when it is told to remember.
  std::vector<int> visible;
  std::vector<int> enabled;
};

// One record per window, its pointer kept in the window's extra bytes. The parent holds the page
// controls and receives the notifications.
struct TabCtlData {
  HINSTANCE instance = nullptr;
  HWND window = nullptr;
  HWND parent = nullptr;
  RECT strip{};
  // 0 means not measured yet. ComputeSize fills in a zero width or height and keeps any other
  // value.
  int tabWidth = 0;
  int tabHeight = 0;
  // The index of the page shown, -1 until the first selection.
  int current = -1;
  // At most one of the two modes is set, both being false until the first page is added; each kind
  // of page is refused once the other mode is set.
  bool rangeMode = false;
  bool templateMode = false;
  // Borrowed from the sender of WM_SETFONT and not deleted here. Null means the parent's font.
  HFONT font = nullptr;
  std::vector<TabCtlPage> pages;
  int count() const { return int(pages.size()); }
};

// Shared by the tab controls of the module, from TabCtlRegister to TabCtlUnregister. Paint makes a
// pen of its own when this is null.
HPEN g_shadowPen = nullptr;

// The class name is checked because the extra bytes of another class would be taken for a record
// pointer. The answer is also null for a window of the class that has no record, so callers test
// it.
TabCtlData* Data(HWND window) {
  if (!window || !IsWindow(window)) return nullptr;
  char cls[32] = {};
  GetClassNameA(window, cls, sizeof cls);
  if (std::strcmp(cls, TABCTL_CLASS) != 0) return nullptr;
  return reinterpret_cast<TabCtlData*>(GetWindowLongPtrA(window, 0));
}

// Also false for the -1 of a control without a selection, so d->current can be passed as it is.
bool ValidIndex(const TabCtlData* d, int index) { return index >= 0 && index < d->count(); }

// The control's own visible state (its WS_VISIBLE bit): the dialog around
// it may itself be hidden yet.
bool Shown(HWND control) { return (GetWindowLongA(control, GWL_STYLE) & WS_VISIBLE) != 0; }

// ---------------------------------------------------------------------------
// Mnemonics

bool TakesPrefix(HWND control) {
  // Window class names ignore case, hence the comparison without case.
  char cls[32] = {};
  GetClassNameA(control, cls, sizeof cls);
  return strcasecmp(cls, "static") == 0 || strcasecmp(cls, "button") == 0;
}

// Adds the prefix in front and leaves the rest of the text alone, so RestoreMnemonic can bring
// back the exact text.
void StripMnemonic(HWND control) {
  if (!control || !TakesPrefix(control)) return;
  char text[128] = {};
  GetWindowTextA(control, text, sizeof text);
  size_t n = std::strlen(text);
  // A text that already has the prefix is left alone, so hiding a page twice adds it once. Texts
  // of 120 characters or more are skipped: one of 200 would arrive here cut to 127, and writing it
  // back would lose the rest.
  if (std::strncmp(text, TABCTL_MNEMONIC_PREFIX, kPrefixLen) == 0 || n >= 120) return;
  std::string with = std::string(TABCTL_MNEMONIC_PREFIX) + text;
  SetWindowTextA(control, with.c_str());
}

// Reads the whole text, so that a long text of the caller's that starts
// with the prefix loses only the prefix.
void RestoreMnemonic(HWND control) {
  if (!control || !TakesPrefix(control)) return;
  const int n = GetWindowTextLengthA(control);
  if (n < int(kPrefixLen)) return;
  std::string text(size_t(n) + 1, '\0');
  GetWindowTextA(control, text.data(), n + 1);
  // A control that was never stripped keeps its text, so showing a page twice does no harm.
  if (std::strncmp(text.c_str(), TABCTL_MNEMONIC_PREFIX, kPrefixLen) != 0) return;
  SetWindowTextA(control, text.c_str() + kPrefixLen);
}

// ---------------------------------------------------------------------------
// Showing and hiding pages

// Shows or hides through the batch when there is one (a failed step drops
// the batch: *batch becomes null and the caller redoes the work directly).
void ShowWindowStep(HDWP* batch, HWND control, bool show) {
  const UINT flags = (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW) | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE |
                     SWP_NOSIZE;
  if (batch && *batch) {
    *batch = DeferWindowPos(*batch, control, nullptr, 0, 0, 0, 0, flags);
    return;
  }
  // Only callers without a batch get the direct change. When a batch was given but has failed,
  // nothing is done here, as Select repeats the whole switch directly.
  if (!batch) SetWindowPos(control, nullptr, 0, 0, 0, 0, flags);
}

// Range pages keep no states: each control in the range is enabled and shown. Template pages give
// each control the state stored for it, so one that was disabled or hidden before the switch comes
// back that way.
void ShowPage(TabCtlData* d, int n, HDWP* batch) {
  TabCtlPage& p = d->pages[size_t(n)];
  if (d->rangeMode) {
    for (int id = p.firstId; id <= p.lastId; ++id) {
      HWND c = GetDlgItem(d->parent, id);
      // The range may have gaps; an id without a control is passed over.
      if (!c) continue;
      EnableWindow(c, TRUE);
      RestoreMnemonic(c);
      ShowWindowStep(batch, c, true);
    }
    return;
  }
  for (size_t i = 0; i < p.children.size(); ++i) {
    HWND c = p.children[i];
    if (!IsWindow(c)) continue;
    EnableWindow(c, p.enabled[i] ? TRUE : FALSE);
    RestoreMnemonic(c);
    ShowWindowStep(batch, c, p.visible[i] != 0);
  }
}

// Pass remember as false when the stored states must stand: for a page just built, or on a second
// pass over controls already disabled, where reading them again would store 0 for each.
void HidePage(TabCtlData* d, int n, HDWP* batch, bool remember) {
  TabCtlPage& p = d->pages[size_t(n)];
  if (d->rangeMode) {
    for (int id = p.firstId; id <= p.lastId; ++id) {
      HWND c = GetDlgItem(d->parent, id);
      if (!c) continue;
      EnableWindow(c, FALSE);
      StripMnemonic(c);
      ShowWindowStep(batch, c, false);
    }
    return;
  }
  for (size_t i = 0; i < p.children.size(); ++i) {
    HWND c = p.children[i];
    if (!IsWindow(c)) continue;
    if (remember) {
      // Read before anything below changes the control: EnableWindow takes effect at once, even
      // when the hiding itself waits in a batch.
      p.visible[i] = Shown(c) ? 1 : 0;
      p.enabled[i] = IsWindowEnabled(c) ? 1 : 0;
    }
    // Keeps the disabling and the text change from being drawn. The default handling of
    // WM_SETREDRAW clears the WS_VISIBLE bit and then sets it again, so the state must be read
    // before this and the control hidden after it.
    SendMessageA(c, WM_SETREDRAW, FALSE, 0);
    EnableWindow(c, FALSE);
    StripMnemonic(c);
    SendMessageA(c, WM_SETREDRAW, TRUE, 0);
    ShowWindowStep(batch, c, false);
  }
}

// Every control of the pages that is not shown: disabled, mnemonic stripped
// (the first selection: nothing hidden may be reached by its mnemonic).
void NeutraliseHidden(TabCtlData* d) {
  auto neutralise = [](HWND c) {
    if (!c || Shown(c)) return;
    EnableWindow(c, FALSE);
    StripMnemonic(c);
  };
  for (TabCtlPage& p : d->pages) {
    if (d->rangeMode) {
      for (int id = p.firstId; id <= p.lastId; ++id) neutralise(GetDlgItem(d->parent, id));
    } else {
      for (HWND c : p.children)
        if (IsWindow(c)) neutralise(c);
    }
  }
}

// ---------------------------------------------------------------------------
// Measuring

HFONT FontOf(const TabCtlData* d) {
  // The answer can be null when the parent has no font set; callers then measure and draw with the
  // font already in the DC.
  if (d->font) return d->font;
  return reinterpret_cast<HFONT>(SendMessageA(d->parent, WM_GETFONT, 0, 0));
}

// False, with size untouched, for id 0 or a bitmap that does not load; callers then use the label.
// The bitmap is loaded and deleted again on each call.
bool BitmapSize(const TabCtlData* d, UINT id, SIZE* size) {
  if (!id) return false;
  HBITMAP bmp = LoadBitmapA(d->instance, MAKEINTRESOURCEA(id));
  if (!bmp) return false;
  BITMAP info{};
  bool ok = GetObjectA(bmp, sizeof info, &info) != 0;
  DeleteObject(bmp);
  if (ok) *size = SIZE{info.bmWidth, info.bmHeight};
  return ok;
}

// The tab width and height when they are 0 (each computed once), and the
// strip rectangle from them.
void ComputeSize(TabCtlData* d, HDC dc) {
  // A size given through TabCtlSetMetrics is kept; only a zero one is replaced. The strip below is
  // worked out on each call, since the number of pages may have changed.
  if (d->tabWidth == 0 || d->tabHeight == 0) {
    HGDIOBJ old = nullptr;
    if (HFONT f = FontOf(d)) old = SelectObject(dc, f);
    SIZE zero{};
    GetTextExtentPoint32A(dc, "0", 1, &zero);
    int widest = 0, tallest = 0;
    for (const TabCtlPage& p : d->pages) {
      SIZE s{};
      if (BitmapSize(d, p.bitmap, &s)) {
        widest = std::max(widest, int(s.cx));
        tallest = std::max(tallest, int(s.cy));
      } else if (!p.label.empty()) {
        GetTextExtentPoint32A(dc, p.label.c_str(), int(p.label.size()), &s);
        widest = std::max(widest, int(s.cx));
      }
    }
    // With a widest label of 40 pixels and a "0" of 8 x 16, the width is 40 + 16 + 6 = 62 and,
    // without bitmaps, the height is 16 + 8 + 6 = 30.
    if (d->tabWidth == 0) d->tabWidth = widest + 2 * int(zero.cx) + 6;
    if (d->tabHeight == 0) d->tabHeight = std::max(int(zero.cy), tallest) + int(zero.cy) / 2 + 6;
    if (old) SelectObject(dc, old);
  }
  RECT client{};
  GetClientRect(d->window, &client);
  d->strip = client;
  // The added pixel takes in the closing line of the last tab: three tabs of 62 draw it at x 186,
  // so the exclusive right edge is 187.
  d->strip.bottom = client.top + d->tabHeight + 1;
  d->strip.right = client.left + d->count() * d->tabWidth + 1;
}

// For callers that need the sizes outside WM_PAINT and so have no DC at hand.
void EnsureSize(TabCtlData* d) {
  HDC dc = GetDC(d->window);
  ComputeSize(d, dc);
  ReleaseDC(d->window, dc);
}

// ---------------------------------------------------------------------------
// Focus rectangle and painting

void DrawFocus(TabCtlData* d, HDC dc) {
  // DrawFocusRect inverts pixels, so a second call with the same page and sizes removes the
  // rectangle. Nothing is drawn before the tabs are measured.
  if (!ValidIndex(d, d->current) || d->tabWidth <= 0) return;
  const TabCtlPage& p = d->pages[size_t(d->current)];
  RECT r{d->current * d->tabWidth + 1, 1, (d->current + 1) * d->tabWidth, d->tabHeight - 1};
  SIZE s{};
  if (!BitmapSize(d, p.bitmap, &s)) {
    HGDIOBJ old = nullptr;
    if (HFONT f = FontOf(d)) old = SelectObject(dc, f);
    GetTextExtentPoint32A(dc, p.label.c_str(), int(p.label.size()), &s);
    if (old) SelectObject(dc, old);
    // A label gets a rectangle 2 pixels larger than its text on each side, centred in the tab. For
    // tab 1 of size 62 x 30 and a text of 40 x 16 it is 44 x 20 at (71, 6).
    r.top = 3;
    const int w = int(s.cx) + 4, h = int(s.cy) + 4;
    const int left = r.left + (r.right - r.left - w) / 2;
    const int top = r.top + (r.bottom - r.top - h) / 2;
    r = RECT{left, top, left + w, top + h};
  }
  DrawFocusRect(dc, &r);
}

// LineTo leaves out the end point, so the second pair of coordinates is exclusive; the end values
// in Paint count on that.
void Line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

// Draws in three passes, black outlines with the tab contents, then white highlights, then
// shadows, each laid inside or over the one before. The DC gets its font, pen, mode and text
// colour back at the end.
void Paint(TabCtlData* d, HDC dc) {
  // Taken before the first selection below can move the focus here. In that case WM_SETFOCUS draws
  // the rectangle itself, and drawing it again at the end would invert it away.
  const bool hadFocus = GetFocus() == d->window;
  HGDIOBJ oldFont = nullptr;
  if (HFONT f = FontOf(d)) oldFont = SelectObject(dc, f);
  ComputeSize(d, dc);
  // The first paint selects the first page when the caller chose none
  // (there must be one to select).
  if (d->current < 0 && d->count() > 0) {
    TabCtlSelectPage(d->window, 0);
    if (IsWindowVisible(d->window)) SetFocus(d->window);
  }
  RECT client{};
  GetClientRect(d->window, &client);
  const int w = d->tabWidth, h = d->tabHeight;
  const int left = client.left, right = client.right, bottom = client.bottom;
  const bool anyCurrent = ValidIndex(d, d->current);
  // The line under the tabs is left open between these two positions, so the current tab joins its
  // page. Without a current page both are the left edge and the line runs unbroken.
  const int curX0 = anyCurrent ? d->current * w : left;
  const int curX1 = anyCurrent ? curX0 + w : left;

  int oldMode = SetBkMode(dc, TRANSPARENT);
  COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  const int y0 = client.top + h - 2;
  Line(dc, left + 1, y0, curX0, y0);
  Line(dc, curX1 + 1, y0, right - 1, y0);
  Line(dc, right - 1, y0, right - 1, bottom - 1);
  Line(dc, left, y0 + 1, left, bottom - 1);
  Line(dc, left, bottom - 1, right, bottom - 1);
  for (int i = 0; i < d->count(); ++i) {
    const int x0 = i * w, x1 = x0 + w;
    // The current tab starts at row 0 and the others 2 rows lower, which makes it stand out.
    const int top = i == d->current ? 0 : 2, tb = h - 1;
    Line(dc, x0 + 1, top, x1, top);
    Line(dc, x0, top + 1, x0, tb);
    Line(dc, x1, top + 1, x1, tb);
    const TabCtlPage& p = d->pages[size_t(i)];
    // A bitmap that does not load leaves null, and the label is drawn instead.
    HBITMAP bmp = p.bitmap ? LoadBitmapA(d->instance, MAKEINTRESOURCEA(p.bitmap)) : nullptr;
    if (bmp) {
      BITMAP info{};
      GetObjectA(bmp, sizeof info, &info);
      HDC mem = CreateCompatibleDC(dc);
      HGDIOBJ oldBmp = SelectObject(mem, bmp);
      // The bitmap is stretched to the inside of the tab whatever its own size: a current tab of
      // 62 x 30 gives it 58 x 25 pixels.
      StretchBlt(dc, x0 + 2, top + 2, (x1 - 2) - (x0 + 2), (tb - 2) - (top + 2), mem, 0, 0, info.bmWidth,
                 info.bmHeight, SRCCOPY);
      // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
      SelectObject(mem, oldBmp);
      DeleteDC(mem);
      DeleteObject(bmp);
    } else if (!p.label.empty()) {
      RECT r{x0, top, x1, tb + 2};
      DrawTextA(dc, p.label.c_str(), int(p.label.size()), &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    }
  }
  SelectObject(dc, GetStockObject(WHITE_PEN));
  Line(dc, left + 1, h - 1, curX0 + 2, h - 1);
  Line(dc, curX1, h - 1, right - 2, h - 1);
  Line(dc, left + 1, h - 1, left + 1, bottom - 2);
  for (int i = 0; i < d->count(); ++i) {
    const int x0 = i * w, x1 = x0 + w;
    const int top = i == d->current ? 0 : 2;
    // The edges of the current tab run one row further down than those of the others, to meet the
    // page below.
    const int tb = i == d->current ? h - 1 : h - 2;
    Line(dc, x0 + 1, top + 1, x1 - 1, top + 1);
    Line(dc, x0 + 1, top + 1, x0 + 1, tb);
  }
  HPEN shadow = g_shadowPen ? g_shadowPen : CreatePen(PS_SOLID, 0, GetSysColor(COLOR_BTNSHADOW));
  SelectObject(dc, shadow);
  Line(dc, right - 2, h, right - 2, bottom - 2);
  Line(dc, left + 2, bottom - 2, right - 1, bottom - 2);
  for (int i = 0; i < d->count(); ++i) {
    const int x1 = i * w + w;
    const int top = i == d->current ? 0 : 2;
    const int tb = i == d->current ? h - 1 : h - 2;
    Line(dc, x1 - 1, top + 2, x1 - 1, tb);
  }
  if (hadFocus) DrawFocus(d, dc);
  SetBkMode(dc, oldMode);
  SetTextColor(dc, oldText);
  SelectObject(dc, oldPen);
  // Only a pen made in this call is deleted, and only now that the old pen is back in the DC.
  if (shadow != g_shadowPen) DeleteObject(shadow);
  if (oldFont) SelectObject(dc, oldFont);
}

// ---------------------------------------------------------------------------
// Selecting

int Select(TabCtlData* d, int n, bool redraw) {
  // Answers 0 only for an index out of range. Choosing the current page again just takes the focus
  // and sends no notification.
  if (!ValidIndex(d, n)) return 0;
  if (d->current >= 0 && n == d->current) {
    SetFocus(d->window);
    return 1;
  }
  if (d->current < 0) {
    // Must come before ShowPage: controls of the chosen page that are still hidden are disabled
    // here too, and ShowPage enables them again.
    NeutraliseHidden(d);
    ShowPage(d, n, nullptr);
    d->current = n;
  } else {
    // Gathers the hiding and showing into one screen update. The 30 is only a starting size, as
    // DeferWindowPos enlarges the batch when needed. Enabling and text changes are not part of it
    // and happen at once.
    HDWP batch = BeginDeferWindowPos(30);
    if (batch) {
      HidePage(d, d->current, &batch, true);
      if (batch) ShowPage(d, n, &batch);
    }
    if (batch) {
      // Only here do the gathered changes take effect; a failure is treated like a batch lost
      // earlier.
      if (!EndDeferWindowPos(batch)) batch = nullptr;
    }
    if (!batch) {
      // The batch failed: the same changes directly, the states already kept.
      HidePage(d, d->current, nullptr, false);
      ShowPage(d, n, nullptr);
    }
    d->current = n;
    // Sent after d->current is set, so the parent's handler already sees the new page and may give
    // it a template from there. The first selection sends nothing.
    SendMessageA(d->parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(d->window), 1), LPARAM(d->window));
  }
  if (!redraw) return 1;
  // Only the strip is redrawn, since the frame around the page does not depend on the selection.
  InvalidateRect(d->window, &d->strip, TRUE);
  UpdateWindow(d->window);
  SetFocus(d->window);
  return 1;
}

// ---------------------------------------------------------------------------
// Pages

// Appends a page; its index, or -1 after a report when the array cannot grow.
int AddPage(TabCtlData* d, int line) {
  try {
    // Growing the vector may move the pages, so a reference to a page taken before this call must
    // not be used after it.
    d->pages.emplace_back();
  } catch (const std::bad_alloc&) {
    RtErrorBox(RT_ERR_REALLOC, kModule, line, nullptr, TRUE);
    return -1;
  }
  return d->count() - 1;
}

// The pointer for a named class points into *named, which must outlive its use. An ordinal outside
// 0x80 to 0x84 is taken as a combobox.
const char* ItemClass(const DlgTemplateItem& item, std::string* named) {
  if (!item.cls.isOrdinal) {
    *named = item.cls.text;
    return named->c_str();
  }
  switch (item.cls.ordinal) {
    case 0x80:
      return "button";
    case 0x81:
      return "edit";
    case 0x82:
      return "static";
    case 0x83:
      return "listbox";
    case 0x84:
      return "scrollbar";
    default:
      return "combobox";
  }
}

// Clears the three parallel vectors together. A control that is already gone is passed over; the
// page keeps its label and bitmap.
void DestroyChildren(TabCtlPage& p) {
  for (HWND c : p.children)
    if (IsWindow(c)) DestroyWindow(c);
  p.children.clear();
  p.visible.clear();
  p.enabled.clear();
}

// Makes the page's controls in the parent from its template, below the tab
// strip; nothing for a page without template or a template not found.
void BuildPage(TabCtlData* d, TabCtlPage& p) {
  if (!p.templateId) return;
  HRSRC res = FindResourceA(reinterpret_cast<HMODULE>(d->instance), MAKEINTRESOURCEA(p.templateId), RT_DIALOG);
  if (!res) return;
  HGLOBAL loaded = LoadResource(reinterpret_cast<HMODULE>(d->instance), res);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  const DWORD size = SizeofResource(reinterpret_cast<HMODULE>(d->instance), res);
  DlgTemplate tpl;
  if (!bytes || !DlgTemplateParse(bytes, size, &tpl)) return;
  // The template's caption becomes the tab's label, shown when the page has no bitmap.
  p.label = tpl.title;
  RECT own{};
  GetWindowRect(d->window, &own);
  MapWindowPoints(nullptr, d->parent, reinterpret_cast<POINT*>(&own), 2);
  // Item positions count from the tab control's left edge and from just below its tabs, in the
  // parent's client coordinates, so the tab height must be known before a page is built.
  const int ox = own.left, oy = own.top + d->tabHeight;
  HFONT parentFont = reinterpret_cast<HFONT>(SendMessageA(d->parent, WM_GETFONT, 0, 0));
  for (const DlgTemplateItem& item : tpl.items) {
    RECT r{item.x, item.y, item.x + item.cx, item.y + item.cy};
    // Converts dialog units to pixels by the parent's font, which works only when the parent is a
    // dialog box.
    MapDialogRect(d->parent, &r);
    std::string named;
    const char* cls = ItemClass(item, &named);
    const char* text = item.title.isOrdinal ? "" : item.title.text.c_str();
    // Made without WS_VISIBLE, so that a page built in the background does not flash up; the
    // visibility the template asks for is kept in p.visible for ShowPage.
    HWND c = CreateWindowExA(0, cls, text, item.style & ~DWORD(WS_VISIBLE), ox + r.left, oy + r.top,
                             r.right - r.left, r.bottom - r.top, d->parent,
                             reinterpret_cast<HMENU>(UINT_PTR(item.id & 0xFFFF)), d->instance, nullptr);
    // A control that could not be made is left out of all three vectors, so an index in them need
    // not be the item's place in the template.
    if (!c) continue;
    if (parentFont) SendMessageA(c, WM_SETFONT, WPARAM(parentFont), 0);
    p.children.push_back(c);
    p.visible.push_back((item.style & WS_VISIBLE) ? 1 : 0);
    p.enabled.push_back(1);
  }
}

// Run after the page's controls are set up, so that those disabled during WM_INITDIALOG are
// disabled again when the page is shown.
void RememberEnabled(TabCtlPage& p) {
  for (size_t i = 0; i < p.children.size(); ++i) p.enabled[i] = IsWindowEnabled(p.children[i]) ? 1 : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Registration

BOOL TabCtlRegister(HINSTANCE instance) {
  WNDCLASSA wc{};
  // The frame follows the right and bottom edges, so a change of size must redraw the whole
  // control.
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = TabCtlWndProc;
  // The record's pointer (a 64-bit process needs 8 bytes).
  wc.cbWndExtra = int(sizeof(LONG_PTR));
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  // No class brush: WM_ERASEBKGND fills the strip alone and leaves the page area to its controls.
  wc.hbrBackground = nullptr;
  wc.lpszClassName = TABCTL_CLASS;
  if (!RegisterClassA(&wc)) return 0;
  if (!g_shadowPen) g_shadowPen = CreatePen(PS_SOLID, 0, GetSysColor(COLOR_BTNSHADOW));
  return 1;
}

void TabCtlUnregister(HINSTANCE instance) {
  if (g_shadowPen) DeleteObject(g_shadowPen);
  g_shadowPen = nullptr;
  UnregisterClassA(TABCTL_CLASS, instance);
}

// ---------------------------------------------------------------------------
// Entry points

int TabCtlSetMetrics(HINSTANCE instance, HWND window, int tabWidth, int tabHeight) {
  TabCtlData* d = Data(window);
  if (!d) return 0;
  d->instance = instance;
  // A size of 0 or less asks ComputeSize to measure the tabs the next time it runs.
  d->tabWidth = std::max(tabWidth, 0);
  d->tabHeight = std::max(tabHeight, 0);
  return 1;
}

// Answers the new page's index, or -1 for a window that is no tab control, a control with range
// pages, a template id of 0 or a failed allocation.
int TabCtlAddTemplatePage(HWND window, UINT templateId, DLGPROC proc, UINT tabBitmap, LPARAM initValue) {
  TabCtlData* d = Data(window);
  if (!d || d->rangeMode || templateId == 0) return -1;
  int index = AddPage(d, 1628);
  if (index < 0) return -1;
  d->templateMode = true;
  TabCtlPage& p = d->pages[size_t(index)];
  p.bitmap = tabBitmap;
  p.templateId = templateId;
  p.proc = proc;
  // BuildPage places the controls below the tabs and so needs their height.
  if (d->tabHeight == 0) EnsureSize(d);
  BuildPage(d, p);
  // The procedure gets the parent as its dialog window, since the page's controls are children of
  // the parent; its answer is not used.
  if (p.proc) p.proc(d->parent, WM_INITDIALOG, 0, initValue);
  // Looked up anew rather than through p: the procedure may have added pages and so moved the
  // vector's storage.
  RememberEnabled(d->pages[size_t(index)]);
  return index;
}

// The page has a tab but no controls until TabCtlSetPageTemplate gives it a template.
int TabCtlAddEmptyPage(HWND window, WORD, UINT tabBitmap) {
  TabCtlData* d = Data(window);
  if (!d || d->rangeMode) return -1;
  int index = AddPage(d, 1746);
  if (index < 0) return -1;
  d->templateMode = true;
  d->pages[size_t(index)].bitmap = tabBitmap;
  return index;
}

int TabCtlAddRangePage(HWND window, WORD, UINT tabBitmap, int firstId, int lastId) {
  TabCtlData* d = Data(window);
  if (!d || d->templateMode) return -1;
  int index = AddPage(d, 1819);
  if (index < 0) return -1;
  d->rangeMode = true;
  TabCtlPage& p = d->pages[size_t(index)];
  p.bitmap = tabBitmap;
  p.firstId = firstId;
  p.lastId = lastId;
  // The controls already exist in the parent, perhaps visible, so they are hidden at once;
  // selecting the page shows them.
  HidePage(d, index, nullptr, false);
  return index;
}

// Replaces the page's controls with those of another template. The page procedure is not called,
// so a caller that needs WM_INITDIALOG handling must see to it. A template that is not found still
// answers 1 and leaves the page without controls and with its old label.
int TabCtlSetPageTemplate(HWND window, int index, UINT templateId) {
  TabCtlData* d = Data(window);
  if (!d || d->rangeMode || !ValidIndex(d, index) || templateId == 0) return 0;
  TabCtlPage& p = d->pages[size_t(index)];
  DestroyChildren(p);
  p.templateId = templateId;
  if (d->tabHeight == 0) EnsureSize(d);
  BuildPage(d, p);
  RememberEnabled(p);
  // Replaces the parent's font that BuildPage has just set.
  HFONT font = UiGetDialogFont();
  for (HWND c : p.children) SendMessageA(c, WM_SETFONT, WPARAM(font), 0);
  // Shown when it is the current page (a template given on the switch to
  // it); another page's controls stay hidden, as its page is.
  if (index == d->current)
    ShowPage(d, index, nullptr);
  else
    HidePage(d, index, nullptr, false);
  return 1;
}

int TabCtlSetPageFont(HWND window, int index) {
  TabCtlData* d = Data(window);
  if (!d || d->rangeMode || !ValidIndex(d, index) || d->pages[size_t(index)].templateId == 0) return 0;
  HFONT font = UiGetDialogFont();
  for (HWND c : d->pages[size_t(index)].children) {
    if (!IsWindow(c)) continue;
    UiSubclassCtl3d(c);
    SendMessageA(c, WM_SETFONT, WPARAM(font), 0);
  }
  return 1;
}

// Removes the controls but keeps the page and its tab, so the indexes of the other pages stay
// valid. With the template id at 0 a second call answers 0, and TabCtlSetPageTemplate can fill the
// page again.
int TabCtlDestroyPage(HWND window, int index) {
  TabCtlData* d = Data(window);
  if (!d || d->rangeMode || !ValidIndex(d, index) || d->pages[size_t(index)].templateId == 0) return 0;
  TabCtlPage& p = d->pages[size_t(index)];
  DestroyChildren(p);
  p.templateId = 0;
  return 1;
}

int TabCtlSelectPage(HWND window, int index) {
  TabCtlData* d = Data(window);
  if (!d) return 0;
  // The first selection neither redraws nor takes the focus. Paint relies on this when it selects
  // page 0, as it would otherwise invalidate the strip it is painting.
  return Select(d, index, d->current >= 0);
}

int TabCtlGetCurSel(HWND window) {
  TabCtlData* d = Data(window);
  return d ? d->current : -1;
}

// Hands a message of the parent to the current page's procedure. Answers 0 when no page is
// selected, the page has no procedure or the control holds range pages.
LRESULT TabCtlCallPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TabCtlData* d = Data(window);
  if (!d || !d->templateMode || !ValidIndex(d, d->current)) return 0;
  DLGPROC proc = d->pages[size_t(d->current)].proc;
  return proc ? LRESULT(proc(d->parent, message, wParam, lParam)) : 0;
}

// Asks the procedure of each page, current or not, and goes on after a 0, so no page misses the
// message. Pages without a procedure count as agreeing.
BOOL TabCtlBroadcast(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TabCtlData* d = Data(window);
  if (!d || d->rangeMode) return 0;
  BOOL all = 1;
  for (size_t i = 0; i < d->pages.size(); ++i) {
    DLGPROC proc = d->pages[i].proc;
    if (proc && !proc(d->parent, message, wParam, lParam)) all = 0;
  }
  return all;
}

// Marks the control in the stored states, so ShowPage leaves it hidden and disabled. Answers 1
// whether or not the control was found.
int TabCtlKeepHidden(HWND window, UINT templateId, HWND control) {
  TabCtlData* d = Data(window);
  if (!d || !d->templateMode || templateId == 0) return 1;
  for (TabCtlPage& p : d->pages) {
    if (p.templateId != templateId) continue;
    for (size_t i = 0; i < p.children.size(); ++i) {
      if (p.children[i] != control) continue;
      p.visible[i] = 0;
      p.enabled[i] = 0;
      // On the current page the control goes at once, so that hiding the
      // page (which reads the states back) keeps the mark.
      if (d->current >= 0 && &p == &d->pages[size_t(d->current)] && IsWindow(control)) {
        EnableWindow(control, FALSE);
        ShowWindow(control, SW_HIDE);
      }
    }
  }
  return 1;
}

// Because it answers 0, a page with this procedure makes TabCtlBroadcast answer 0, while a page
// with a null procedure does not.
INT_PTR TabCtlNullProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

// ---------------------------------------------------------------------------
// Window procedure

LRESULT TabCtlWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages that come before WM_CREATE find the extra bytes still zero and go to DefWindowProcA
  // below.
  TabCtlData* d = message == WM_CREATE ? nullptr : reinterpret_cast<TabCtlData*>(GetWindowLongPtrA(window, 0));
  switch (message) {
    case WM_CREATE: {
      TabCtlData* made = new (std::nothrow) TabCtlData;
      if (!made) {
        RtErrorBox(RT_ERR_ALLOC, kModule, 263, nullptr, TRUE);
        // The window is still created, but without a record: the entry points refuse it and its
        // messages get the default handling.
        return 0;
      }
      made->instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE));
      made->window = window;
      made->parent = GetParent(window);
      SetWindowLongPtrA(window, 0, LONG_PTR(made));
      return 0;
    }
    case WM_DESTROY:
      // Cleared before the record is freed, so that messages still to come, such as WM_NCDESTROY,
      // and calls through Data find null and not a freed record.
      SetWindowLongPtrA(window, 0, 0);
      delete d;
      return 0;
    default:
      break;
  }
  if (!d) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      if (d->tabWidth <= 0) return 0;
      HDC dc = GetDC(window);
      // One call serves both messages, as gaining the focus draws the rectangle and losing it
      // inverts it away.
      DrawFocus(d, dc);
      ReleaseDC(window, dc);
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      Paint(d, dc);
      EndPaint(window, &ps);
      return 1;
    }
    case WM_ERASEBKGND:
      FillRect(reinterpret_cast<HDC>(wParam), &d->strip, UiGetFaceBrush());
      return 0;
    case WM_SETFONT:
      d->font = reinterpret_cast<HFONT>(wParam);
      // The low word of lParam is the sender's request to redraw. Tab sizes already measured are
      // kept with the new font.
      if (LOWORD(lParam)) InvalidateRect(window, &d->strip, TRUE);
      return 0;
    case WM_GETFONT:
      return LRESULT(d->font);
    case WM_NCHITTEST: {
      // The strip takes the mouse; the page controls under the rest of the
      // control's area get it.  Measured first, so a click before the first
      // paint finds its tab.
      if (d->tabWidth == 0 || d->tabHeight == 0) EnsureSize(d);
      // Screen coordinates are signed, being negative on a monitor left of or above the primary
      // one.
      POINT pt{short(LOWORD(lParam)), short(HIWORD(lParam))};
      ScreenToClient(window, &pt);
      return PtInRect(&d->strip, pt) ? HTCLIENT : HTTRANSPARENT;
    }
    case WM_GETDLGCODE:
      // Asks the dialog for the arrow keys, which would otherwise move the focus to another
      // control and not reach WM_KEYDOWN.
      return DLGC_WANTARROWS | DLGC_BUTTON;
    case WM_KEYDOWN:
      switch (wParam) {
        case VK_RETURN:
        case VK_ESCAPE:
          // Return and Escape are the parent's business: it gets the focus and then the same key.
          SetFocus(d->parent);
          SendMessageA(d->parent, message, wParam, lParam);
          return 0;
        case VK_LEFT:
        case VK_UP:
          // The ends do not wrap: at page 0 the target is 0 again and Select only takes the focus.
          // Without a selection, -1 leads to page 0 in either direction.
          if (d->count() > 0) Select(d, std::max(d->current - 1, 0), true);
          return 0;
        case VK_RIGHT:
        case VK_DOWN:
          if (d->count() > 0) Select(d, std::min(d->current + 1, d->count() - 1), true);
          return 0;
        default:
          break;
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
      if (d->count() == 0) return 0;
      if (d->tabWidth <= 0) EnsureSize(d);
      if (d->tabWidth <= 0) return 0;
      const int x = short(LOWORD(lParam));
      // With tabs 62 wide a click at x 130 picks tab 2. The closing line of the last of three
      // tabs, at x 186, would give 3 and is brought back to 2.
      Select(d, std::clamp(x / d->tabWidth, 0, d->count() - 1), true);
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}
