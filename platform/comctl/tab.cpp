// "SysTabControl32": a row (or with TCS_MULTILINE rows) of tabs above a
// display area.  Choosing a tab with the mouse or the keyboard asks the
// parent with TCN_SELCHANGING (a non-zero answer keeps the old tab), then
// tells it with TCN_SELCHANGE; TCM_SETCURSEL changes the tab silently.
#include <vector>

#include "platform/comctl/ccpriv.h"

namespace {

constexpr int kMargin = 2;      // tab area's distance from the control's edges
constexpr int kButtonGap = 3;   // gap between TCS_BUTTONS buttons
constexpr int kFrame = 4;       // display area inset (sides and bottom) for tabs

// The rect and row are results of Layout and may be out of date until it runs again. An image of
// -1 means the tab has none.
struct TabItem {
  std::string text;
  int image = -1;
  LPARAM param = 0;
  DWORD state = 0;
  RECT rect{};  // client coordinates, as TCM_GETITEMRECT gives
  int row = 0;
};

// Per-window state. An index of -1 in cur, focus or pressed means no tab; a zero itemCx or itemCy
// and a negative minWidth ask Layout for its defaults. Layout writes rows and rowHeight. The image
// list and font are the caller's and aren't freed here.
struct Tab {
  std::vector<TabItem> items;
  int cur = -1;
  int focus = -1;
  HIMAGELIST images = nullptr;
  HFONT font = nullptr;
  int itemCx = 0, itemCy = 0;
  int padX = 6, padY = 3;
  int minWidth = -1;
  int rows = 1;
  int rowHeight = 0;
  int pressed = -1;
};

bool Buttons(HWND hwnd) { return (GetWindowLongA(hwnd, GWL_STYLE) & TCS_BUTTONS) != 0; }

// Computes the tab rectangles afresh from the items, style and client size. Code that needs
// rectangles or row counts calls this first, so the message handlers that change an input only
// store it and invalidate. It works in three passes: widths and row breaks, stretching full rows,
// then vertical positions.
void Layout(HWND hwnd, Tab* t) {
  DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
  RECT c;
  GetClientRect(hwnd, &c);
  int imgCx = 0, imgCy = 0;
  if (t->images) ImageList_GetIconSize(t->images, &imgCx, &imgCy);
  int lh = CcLineHeight(hwnd, t->font);
  // With a 13-pixel text line, 16-pixel images and a vertical padding of 3, a row is 16 + 6 = 22
  // high.
  int h = t->itemCy > 0 ? t->itemCy : (lh > imgCy ? lh : imgCy) + 2 * t->padY;
  t->rowHeight = h;
  bool buttons = (style & TCS_BUTTONS) != 0;
  int gap = buttons ? kButtonGap : 0;
  // The default minimum is 42 or an image with its padding, whichever is wider: a 16-pixel image
  // with padding 6 needs 28, so 42 stands. Fixed-width tabs skip this limit.
  int minW = t->minWidth >= 0 ? t->minWidth : (imgCx + 2 * t->padX > 42 ? imgCx + 2 * t->padX : 42);
  int limit = c.right - kMargin;
  // Widths and rows, in item order.
  int row = 0, x = kMargin;
  std::vector<int> rowEnd;
  for (TabItem& it : t->items) {
    int w;
    if (style & TCS_FIXEDWIDTH)
      w = t->itemCx > 0 ? t->itemCx : 96;
    else {
      w = CcTextWidth(hwnd, t->font, it.text) + 2 * t->padX;
      if (t->images && it.image >= 0) w += imgCx + t->padX;
      if (w < minW) w = minW;
    }
    // The x > kMargin test keeps the first tab of a row in place even when it is wider than the
    // control; without it such a tab would leave an empty row behind.
    if ((style & TCS_MULTILINE) && x > kMargin && x + w > limit) {
      // Takes off the gap added after the last tab, so the entry is that tab's real right edge.
      rowEnd.push_back(x - gap);
      ++row;
      x = kMargin;
    }
    it.row = row;
    it.rect = RECT{x, 0, x + w, h};
    x += w + gap;
  }
  rowEnd.push_back(x - gap);
  t->rows = t->items.empty() ? 1 : row + 1;
  // Full rows of a multi-line control stretch to the width.
  if ((style & TCS_MULTILINE) && t->rows > 1 && !(style & TCS_RAGGEDRIGHT)) {
    for (int r = 0; r < t->rows; ++r) {
      int n = 0;
      for (TabItem& it : t->items) n += it.row == r;
      // Free space between the row's last tab and the right margin, shared out among the row's n
      // tabs below.
      int extra = limit - rowEnd[static_cast<size_t>(r)];
      if (n == 0 || extra <= 0) continue;
      int k = 0, shift = 0;
      for (TabItem& it : t->items) {
        if (it.row != r) continue;
        // The first tabs take the remainder, one pixel each. Eleven spare pixels over three tabs
        // are added as 4, 4 and 3; the left edges then move by 0, 4 and 8 and the right edges by
        // 4, 8 and 11, so the row ends exactly at the limit.
        int add = extra / n + (k < extra % n ? 1 : 0);
        it.rect.left += shift;
        shift += add;
        it.rect.right += shift;
        ++k;
      }
    }
  }
  // The selected tab's row lies next to the display area (tabs only).
  int selRow = (!buttons && t->cur >= 0) ? t->items[static_cast<size_t>(t->cur)].row : t->rows - 1;
  for (TabItem& it : t->items) {
    // Rotates the rows so that the selected one comes last, keeping their cyclic order. With three
    // rows and the selection in row 0, rows 0, 1, 2 are shown at 2, 0, 1. With no selection the
    // shift is zero. Button rows stay where they are.
    int shown = buttons ? it.row : (it.row + (t->rows - 1 - selRow)) % t->rows;
    int y = kMargin + shown * (h + gap);
    it.rect.top = y;
    it.rect.bottom = y + h;
  }
}

// Relies on the rows and rowHeight of the latest Layout, so that has to run first. Two rows of 22
// take 2 + 44 = 46 pixels as tabs and 52 as buttons.
int TabAreaHeight(Tab* t, bool buttons) {
  return kMargin + t->rows * t->rowHeight + (buttons ? t->rows * kButtonGap : 0);
}

// Converts between the control's rectangle and its display area: larger grows a display area to
// the whole control, otherwise the control's rectangle shrinks to the display area. With one row
// of 22 the top inset is 24 + 3 = 27, so a control of 0,0,200,100 leaves 4,27,196,96. Buttons have
// no side or bottom inset.
void Adjust(HWND hwnd, Tab* t, BOOL larger, RECT* r) {
  Layout(hwnd, t);
  bool buttons = Buttons(hwnd);
  int top = TabAreaHeight(t, buttons) + (buttons ? 0 : kFrame - 1);
  int side = buttons ? 0 : kFrame;
  if (larger) {
    r->left -= side;
    r->right += side;
    r->top -= top;
    r->bottom += side;
  } else {
    r->left += side;
    r->right -= side;
    r->top += top;
    r->bottom -= side;
    // A control too small for its tabs yields an empty display area, not an inverted one.
    if (r->bottom < r->top) r->bottom = r->top;
    if (r->right < r->left) r->right = r->left;
  }
}

// Returns the tab under a client point, or -1. PtInRect leaves out the right and bottom edges, so
// touching neighbours don't both match. The test uses the laid-out rectangles, without the
// enlargement Paint gives the selected tab. The flags pointer may be null.
int HitTest(HWND hwnd, Tab* t, POINT pt, UINT* flags) {
  Layout(hwnd, t);
  int imgCx = 0, imgCy = 0;
  if (t->images) ImageList_GetIconSize(t->images, &imgCx, &imgCy);
  for (size_t i = 0; i < t->items.size(); ++i) {
    const TabItem& it = t->items[i];
    if (PtInRect(&it.rect, pt)) {
      if (flags) {
        // The padding to the left of the icon counts as part of the icon.
        bool onIcon = t->images && it.image >= 0 && pt.x < it.rect.left + t->padX + imgCx;
        *flags = onIcon ? TCHT_ONITEMICON : TCHT_ONITEMLABEL;
      }
      return static_cast<int>(i);
    }
  }
  if (flags) *flags = TCHT_NOWHERE;
  return -1;
}

void Paint(HWND hwnd, Tab* t, HDC dc) {
  Layout(hwnd, t);
  DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
  bool buttons = (style & TCS_BUTTONS) != 0;
  RECT c;
  GetClientRect(hwnd, &c);
  CcFillSys(dc, c, COLOR_BTNFACE);
  if (!buttons) {
    RECT frame = c;
    // The display frame starts where the tab rows end, which depends on the Layout call above.
    frame.top = TabAreaHeight(t, false);
    CcEdge(dc, frame, true);
  }
  HGDIOBJ oldFont = SelectObject(dc, CcFont(t->font));
  int imgCx = 0, imgCy = 0;
  if (t->images) ImageList_GetIconSize(t->images, &imgCx, &imgCy);
  bool focused = GetFocus() == hwnd;
  for (size_t i = 0; i < t->items.size(); ++i) {
    const TabItem& it = t->items[i];
    bool sel = static_cast<int>(i) == t->cur;
    RECT r = it.rect;
    if (!buttons && sel) {
      // The selected tab stands out and joins the display area.
      r.left -= 2;
      r.right += 2;
      r.top -= 2;
      // The selected row ends exactly at the frame's top, so one more pixel lets the tab's
      // background cover the frame line there.
      r.bottom += 1;
    }
    CcFillSys(dc, r, COLOR_BTNFACE);
    if (buttons) {
      CcEdge(dc, r, !sel);
    } else {
      // Left and top are light, the right side dark, and the bottom is left open. Each line stops
      // a pixel short of the top corners, which makes them look rounded.
      CcFill(dc, RECT{r.left, r.top + 1, r.left + 1, r.bottom}, GetSysColor(COLOR_BTNHIGHLIGHT));
      CcFill(dc, RECT{r.left + 1, r.top, r.right - 1, r.top + 1}, GetSysColor(COLOR_BTNHIGHLIGHT));
      CcFill(dc, RECT{r.right - 1, r.top + 1, r.right, r.bottom}, GetSysColor(COLOR_BTNSHADOW));
    }
    // The parent draws over the background and edges already painted. The continue skips the
    // image, label and focus rectangle, which are then the parent's task.
    if (style & TCS_OWNERDRAWFIXED) {
      DRAWITEMSTRUCT di{};
      di.CtlType = ODT_TAB;
      di.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
      di.itemID = static_cast<UINT>(i);
      di.itemAction = ODA_DRAWENTIRE;
      di.itemState = sel ? ODS_SELECTED : 0;
      di.hwndItem = hwnd;
      di.hDC = dc;
      di.rcItem = r;
      di.itemData = static_cast<ULONG_PTR>(it.param);
      SendMessageA(GetParent(hwnd), WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
      continue;
    }
    RECT text{r.left + t->padX, r.top, r.right - t->padX, r.bottom};
    if (t->images && it.image >= 0) {
      CcDrawImage(t->images, it.image, dc, text.left, r.top + (r.bottom - r.top - imgCy) / 2, ILD_TRANSPARENT);
      // The label gets what remains to the right of the image, so centred text is centred in that
      // remainder and not in the whole tab.
      text.left += imgCx + t->padX;
    }
    // TCS_FORCELABELLEFT has an effect only together with TCS_FIXEDWIDTH.
    UINT align = ((style & TCS_FIXEDWIDTH) && (style & TCS_FORCELABELLEFT)) ? DT_LEFT : DT_CENTER;
    COLORREF colour = IsWindowEnabled(hwnd) ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT);
    CcText(dc, it.text, text, align | DT_VCENTER, colour);
    if (focused && static_cast<int>(i) == t->focus) {
      RECT f{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
      DrawFocusRect(dc, &f);
    }
  }
  SelectObject(dc, oldFont);
}

// Asks the parent and, when it lets go of the old tab, selects the new one.
void Choose(HWND hwnd, Tab* t, int index) {
  // Filters the indexes that callers compute without checking, such as count - 1 = -1 when End is
  // pressed in an empty control.
  if (index < 0 || index >= static_cast<int>(t->items.size())) return;
  t->focus = index;
  if (index == t->cur) {
    InvalidateRect(hwnd, nullptr, TRUE);
    return;
  }
  // During this notification cur still names the old tab, so a parent that asks with TCM_GETCURSEL
  // can store that page's contents. It changes before TCN_SELCHANGE, when the same question gives
  // the new tab.
  if (CcNotifyCode(hwnd, TCN_SELCHANGING)) return;
  t->cur = index;
  InvalidateRect(hwnd, nullptr, TRUE);
  CcNotifyCode(hwnd, TCN_SELCHANGE);
}

// Writes only the fields the caller's mask asks for. For text, the caller supplies both the buffer
// and its size.
void FillItem(const TabItem& it, TCITEMA* out) {
  if (out->mask & TCIF_TEXT) CcCopyOut(it.text, out->pszText, out->cchTextMax);
  if (out->mask & TCIF_IMAGE) out->iImage = it.image;
  if (out->mask & TCIF_PARAM) out->lParam = it.param;
  if (out->mask & TCIF_STATE) out->dwState = it.state & out->dwStateMask;
}

void TakeItem(TabItem& it, const TCITEMA* in) {
  // LPSTR_TEXTCALLBACKA is a marker value, not an address, and must be caught before anything
  // reads it as a string. Such a tab gets an empty text.
  if (in->mask & TCIF_TEXT) it.text = in->pszText == LPSTR_TEXTCALLBACKA ? std::string() : CcString(in->pszText);
  if (in->mask & TCIF_IMAGE) it.image = in->iImage;
  if (in->mask & TCIF_PARAM) it.param = in->lParam;
  // Bits outside the mask keep their value: state 1 with mask 2 and new state 2 becomes 3.
  if (in->mask & TCIF_STATE) it.state = (it.state & ~in->dwStateMask) | (in->dwState & in->dwStateMask);
}

LRESULT CALLBACK TabProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Tab* t = CcData<Tab>(hwnd);
  // Some messages arrive before WM_NCCREATE or after the state is freed. Passing them on here lets
  // the cases below, apart from WM_NCCREATE itself, use t without a check.
  if (!t && message != WM_NCCREATE) return DefWindowProcA(hwnd, message, wParam, lParam);
  int count = t ? static_cast<int>(t->items.size()) : 0;
  switch (message) {
    case WM_NCCREATE:
      CcSetData(hwnd, new Tab);
      break;
    case WM_NCDESTROY:
      delete t;
      CcSetData<Tab>(hwnd, nullptr);
      break;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      Paint(hwnd, t, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SIZE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_SETFONT:
      t->font = reinterpret_cast<HFONT>(wParam);
      if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(t->font);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // When no tab has the focus mark yet, it goes to the selected tab, so the arrow keys start
      // from there.
      if (message == WM_SETFOCUS && t->focus < 0) t->focus = t->cur;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETDLGCODE: {
      // Without these codes a dialog would use the arrow keys to move between its controls. Tab is
      // claimed only while Ctrl is down, so plain Tab still leaves the control.
      LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
      // Ctrl+Tab moves between the tabs rather than out of the control.
      if (GetKeyState(VK_CONTROL) < 0) code |= DLGC_WANTTAB;
      return code;
    }
    case WM_LBUTTONDOWN: {
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      int hit = HitTest(hwnd, t, pt, nullptr);
      DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
      // Tabs take the focus on a click by default, buttons only with TCS_FOCUSONBUTTONDOWN, and
      // TCS_FOCUSNEVER overrides both.
      bool takesFocus = !(style & TCS_FOCUSNEVER) && (!(style & TCS_BUTTONS) || (style & TCS_FOCUSONBUTTONDOWN));
      if (takesFocus && GetFocus() != hwnd) SetFocus(hwnd);
      t->pressed = hit;
      if (hit >= 0) Choose(hwnd, t, hit);
      return 0;
    }
    case WM_LBUTTONUP:
      // NM_CLICK goes out only if the button went down on a tab; where it is released makes no
      // difference. The mark is cleared before the parent is told.
      if (t->pressed >= 0) {
        t->pressed = -1;
        CcNotifyCode(hwnd, NM_CLICK);
      }
      return 0;
    case WM_RBUTTONUP: {
      // A non-zero answer means the parent has dealt with the click, and no context menu is
      // requested. WM_CONTEXTMENU expects screen coordinates, hence the conversion.
      if (!CcNotifyCode(hwnd, NM_RCLICK)) {
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(hwnd, &pt);
        SendMessageA(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(pt.x, pt.y));
      }
      return 0;
    }
    case WM_KEYDOWN: {
      NMTCKEYDOWN kd{};
      kd.wVKey = static_cast<WORD>(wParam);
      kd.flags = HIWORD(lParam);
      CcNotify(hwnd, TCN_KEYDOWN, &kd.hdr);
      // Movement starts from the focused tab, or the selected one if none has the focus. With
      // neither, from is -1: Right then picks tab 0 and Left does nothing.
      int from = t->focus >= 0 ? t->focus : t->cur;
      bool ctrl = GetKeyState(VK_CONTROL) < 0;
      switch (wParam) {
        case VK_LEFT:
        case VK_UP:
          if (from > 0) Choose(hwnd, t, from - 1);
          break;
        case VK_RIGHT:
        case VK_DOWN:
          if (from + 1 < count) Choose(hwnd, t, from + 1);
          break;
        case VK_HOME:
          Choose(hwnd, t, 0);
          break;
        case VK_END:
          Choose(hwnd, t, count - 1);
          break;
        case VK_TAB:
          if (ctrl && count > 0) {
            bool back = GetKeyState(VK_SHIFT) < 0;
            // Adding count - 1 is a step back that stays non-negative. With three tabs, going back
            // from 0 gives 2 % 3 = 2, and going forward from 2 gives 3 % 3 = 0.
            Choose(hwnd, t, ((from < 0 ? 0 : from) + (back ? count - 1 : 1)) % count);
          }
          break;
      }
      return 0;
    }
    case TCM_GETIMAGELIST:
      return reinterpret_cast<LRESULT>(t->images);
    case TCM_SETIMAGELIST: {
      HIMAGELIST old = t->images;
      t->images = reinterpret_cast<HIMAGELIST>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case TCM_GETITEMCOUNT:
      return count;
    case TCM_GETITEMA: {
      auto* out = reinterpret_cast<TCITEMA*>(lParam);
      int i = static_cast<int>(wParam);
      if (!out || i < 0 || i >= count) return FALSE;
      FillItem(t->items[static_cast<size_t>(i)], out);
      return TRUE;
    }
    case TCM_SETITEMA: {
      auto* in = reinterpret_cast<const TCITEMA*>(lParam);
      int i = static_cast<int>(wParam);
      if (!in || i < 0 || i >= count) return FALSE;
      TakeItem(t->items[static_cast<size_t>(i)], in);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case TCM_INSERTITEMA: {
      auto* in = reinterpret_cast<const TCITEMA*>(lParam);
      int i = static_cast<int>(wParam);
      if (!in || i < 0) return -1;
      // An index past the end appends the tab, and the index actually used is returned.
      if (i > count) i = count;
      TabItem it;
      TakeItem(it, in);
      t->items.insert(t->items.begin() + i, it);
      // The first tab becomes the selected one; later ones keep it.
      if (t->cur < 0 && count == 0)
        t->cur = 0;
      else if (t->cur >= i)
        ++t->cur;
      // Indexes at or after the insertion point move up to stay with their tab; a focus of -1 is
      // below any valid i and stays unset.
      if (t->focus >= i) ++t->focus;
      InvalidateRect(hwnd, nullptr, TRUE);
      return i;
    }
    case TCM_DELETEITEM: {
      int i = static_cast<int>(wParam);
      if (i < 0 || i >= count) return FALSE;
      t->items.erase(t->items.begin() + i);
      // Deleting the selected tab leaves none selected, and the parent isn't notified. Deleting an
      // earlier one shifts the index: with tab 3 selected, removing tab 1 makes it 2. The focus
      // index follows the same rule.
      if (t->cur == i)
        t->cur = -1;
      else if (t->cur > i)
        --t->cur;
      if (t->focus == i)
        t->focus = -1;
      else if (t->focus > i)
        --t->focus;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case TCM_DELETEALLITEMS:
      t->items.clear();
      t->cur = t->focus = -1;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case TCM_GETITEMRECT: {
      auto* out = reinterpret_cast<RECT*>(lParam);
      int i = static_cast<int>(wParam);
      if (!out || i < 0 || i >= count) return FALSE;
      // The stored rectangle may predate the latest change or resize, so it is refreshed before
      // being copied out.
      Layout(hwnd, t);
      *out = t->items[static_cast<size_t>(i)].rect;
      return TRUE;
    }
    case TCM_GETCURSEL:
      return t->cur;
    case TCM_SETCURSEL: {
      int i = static_cast<int>(wParam);
      if (i < 0 || i >= count) return -1;
      int old = t->cur;
      // Sets the indexes directly instead of going through Choose, which would send the two
      // notifications. The returned old index is -1 when nothing was selected.
      t->cur = t->focus = i;
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case TCM_GETCURFOCUS:
      return t->focus;
    case TCM_SETCURFOCUS: {
      int i = static_cast<int>(wParam);
      if (i < 0 || i >= count) return 0;
      // With buttons the focus can move without a selection. With tabs it goes together with the
      // selection, so the parent is asked and told as for a click.
      if (Buttons(hwnd)) {
        t->focus = i;
        InvalidateRect(hwnd, nullptr, TRUE);
      } else {
        Choose(hwnd, t, i);
      }
      return 0;
    }
    case TCM_HITTEST: {
      auto* info = reinterpret_cast<TCHITTESTINFO*>(lParam);
      if (!info) return -1;
      return HitTest(hwnd, t, info->pt, &info->flags);
    }
    case TCM_SETITEMEXTRA:
      return TRUE;
    case TCM_ADJUSTRECT:
      if (lParam) Adjust(hwnd, t, static_cast<BOOL>(wParam), reinterpret_cast<RECT*>(lParam));
      return 0;
    case TCM_SETITEMSIZE: {
      Layout(hwnd, t);
      // Without a set width, the old width reported is that of the first tab as laid out, or 0
      // with no tabs. That and rowHeight are why Layout runs first.
      int oldCx = t->itemCx > 0 ? t->itemCx : (count ? t->items[0].rect.right - t->items[0].rect.left : 0);
      LRESULT old = MAKELONG(oldCx, t->rowHeight);
      // A zero in either half returns that dimension to its automatic size.
      t->itemCx = LOWORD(lParam);
      t->itemCy = HIWORD(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case TCM_REMOVEIMAGE: {
      int i = static_cast<int>(wParam);
      if (t->images) ImageList_Remove(t->images, i);
      // Removing an image moves the later ones down by one, so the tabs' numbers must follow:
      // after image 2 is removed, a tab with image 5 uses 4 and a tab with image 2 has none.
      for (TabItem& it : t->items) {
        if (it.image == i)
          it.image = -1;
        else if (it.image > i)
          --it.image;
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case TCM_SETPADDING:
      t->padX = LOWORD(lParam);
      t->padY = HIWORD(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case TCM_GETROWCOUNT:
      // The number of rows depends on the current width and texts, so it is worked out anew for
      // the answer.
      Layout(hwnd, t);
      return t->rows;
    case TCM_SETMINTABWIDTH: {
      int old = t->minWidth;
      // A negative value brings back the default minimum that Layout works out.
      t->minWidth = static_cast<int>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case TCM_GETTOOLTIPS:
    case TCM_SETTOOLTIPS:
      return 0;
    case TCM_DESELECTALL:
      return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

void TabRegisterClass() { CcRegister(WC_TABCONTROLA, TabProc, CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW); }
