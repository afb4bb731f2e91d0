// The "ListBox" control, and "ComboLBox", the list of a combo box.
//
// Items are kept in order with their text (LBS_HASSTRINGS or not owner
// drawn), item data, selection and (LBS_OWNERDRAWVARIABLE) height.  A
// sorted list compares texts without regard to case, or asks the owner with
// WM_COMPAREITEM when it is owner drawn without strings; an item goes after
// those equal to it.  The owner (the parent; for a combo box's list, the
// combo box's parent) measures, draws, compares and forgets owner-drawn
// items.  LBN_ notifications need LBS_NOTIFY, except for a combo box's
// list, which always tells its combo box.
//
// A combo box's drop-down list holds the capture while it is shown: the
// pointer hovering over it moves the selection, a release on an item chooses
// it, and a press outside it closes it.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/wingdi.h"
#include "platform/gdi/wingdifont.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/findfile.h"
#include "platform/user/ctlprivate.h"
#include "platform/user/wndfamily.h"

namespace {

// Keeps one record per window, which ListBoxProc creates at WM_NCCREATE, looks up for each message
// and frees at WM_NCDESTROY. Helpers change the items and keep selection, caret, anchor and top
// index in step with them, then update the scroll bars and invalidate; the drawing itself waits
// for Paint. Mouse and key input goes through MouseAt and KeyTo, which select, scroll and notify
// last. While a combo box shows its list dropped down, DropMouse handles the buttons and moves
// instead.
struct Item {
  std::string text;
  // The caller's value; in a list without strings it is the item itself, the value passed when it
  // was added.
  ULONG_PTR data = 0;
  // Used by multiple and extended selection only; a single-selection list goes by cursel.
  bool selected = false;
  // Meaningful with LBS_OWNERDRAWVARIABLE only; other lists use the common itemHeight.
  int height = 0;
};

// State of one control. The indices cursel, caret and anchor are -1 for none, and Insert and
// Delete shift them so that they keep naming the same items.
struct ListBox {
  HWND hwnd = nullptr;
  HWND combo = nullptr;  // the combo box of a "ComboLBox"
  std::vector<Item> items;
  // First item shown. SetTop, Delete and WM_SIZE hold it between 0 and MaxTop.
  int top = 0;
  int cursel = -1;  // single selection
  int caret = -1;   // the focus item
  int anchor = -1;  // extended selection
  int itemHeight = 16;
  int aveWidth = 7;
  HFONT font = nullptr;
  std::vector<int> tabs;  // in dialog units
  // Width in pixels that can be scrolled sideways, set by LB_SETHORIZONTALEXTENT; it is not
  // measured from the texts.
  int hExtent = 0;
  int xOffset = 0;
  bool focused = false;
  bool tracking = false;     // a mouse button is held on the list
  // The item the last press chose when that press scrolled the list to
  // show it whole (-1 otherwise), and where the press was: the second
  // press of a double click and a drag that has not left that point still
  // mean that item, not the one the scroll brought under the pointer.
  int scrolledPressItem = -1;
  POINT pressPoint = {};
  bool dropped = false;      // a combo box's drop-down list being shown
  bool dropTracking = false; // the button went down on the combo box or the list
  bool redraw = true;
  // The scroll bars asked for when made: a bar hidden while nothing
  // scrolls comes back when the items grow.
  bool wantV = false;
  bool wantH = false;
};

// Read from the window each time, so the predicates below follow a style changed after creation.
DWORD Style(const ListBox* lb) { return DWORD(GetWindowLongA(lb->hwnd, GWL_STYLE)); }
bool OwnerDraw(const ListBox* lb) { return (Style(lb) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
bool Variable(const ListBox* lb) { return (Style(lb) & LBS_OWNERDRAWVARIABLE) != 0; }
// When this is false, text stays empty and adding, finding and reading items all work on data.
bool HasStrings(const ListBox* lb) { return !OwnerDraw(lb) || (Style(lb) & LBS_HASSTRINGS); }
bool Multiple(const ListBox* lb) { return (Style(lb) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
bool Extended(const ListBox* lb) { return (Style(lb) & LBS_EXTENDEDSEL) != 0; }
int Count(const ListBox* lb) { return int(lb->items.size()); }
bool Valid(const ListBox* lb, int i) { return i >= 0 && i < Count(lb); }
// The selection lives in two places, the flags or cursel, depending on the style; callers that
// only ask should come through here.
bool Selected(const ListBox* lb, int i) {
  return Multiple(lb) ? Valid(lb, i) && lb->items[size_t(i)].selected : i == lb->cursel && Valid(lb, i);
}

// Where owner-draw messages and colours go, and which id and kind they carry.
HWND Owner(const ListBox* lb) { return lb->combo ? GetParent(lb->combo) : GetParent(lb->hwnd); }
// The window named in owner-draw messages: for a combo box's list that is the combo box, so the
// owner sees the id and handle it knows.
HWND ItemWindow(const ListBox* lb) { return lb->combo ? lb->combo : lb->hwnd; }
UINT CtlType(const ListBox* lb) { return lb->combo ? ODT_COMBOBOX : ODT_LISTBOX; }
UINT CtlId(const ListBox* lb) { return UINT(GetDlgCtrlID(ItemWindow(lb))); }

// The receiver may destroy the list while handling the code, so callers either notify as their
// last step or fetch the record again before using it.
void Notify(ListBox* lb, int code) {
  if (lb->combo) {
    ComboListNotify(lb->combo, lb->hwnd, code);
    return;
  }
  if (Style(lb) & LBS_NOTIFY) ControlNotify(lb->hwnd, code);
}

// Never below 1, so that the loops adding up heights always advance. An index that is not an item
// gets the common height.
int HeightOf(const ListBox* lb, int i) {
  if (Variable(lb) && Valid(lb, i)) return std::max(1, lb->items[size_t(i)].height);
  return std::max(1, lb->itemHeight);
}

RECT Client(const ListBox* lb) {
  RECT c;
  GetClientRect(lb->hwnd, &c);
  return c;
}

// Items wholly shown from the top (at least one).
int PageSize(const ListBox* lb) {
  int h = Client(lb).bottom;
  // With equal heights a division does: a client height of 50 and items of 16 give 3. Variable
  // heights have to be added up from the top item.
  if (!Variable(lb)) return std::max(1, h / std::max(1, lb->itemHeight));
  int n = 0, y = 0;
  for (int i = lb->top; i < Count(lb) && y + HeightOf(lb, i) <= h; ++i, ++n) y += HeightOf(lb, i);
  return std::max(1, n);
}

// In client coordinates and not clipped: items above the top get a negative y. With top 5 and a
// height of 16, item 3 starts at -32.
RECT ItemRect(const ListBox* lb, int i) {
  RECT c = Client(lb);
  int y = 0;
  if (Variable(lb)) {
    if (i >= lb->top)
      for (int k = lb->top; k < i; ++k) y += HeightOf(lb, k);
    else
      for (int k = i; k < lb->top; ++k) y -= HeightOf(lb, k);
  } else {
    y = (i - lb->top) * lb->itemHeight;
  }
  return RECT{c.left, y, c.right, y + HeightOf(lb, i)};
}

// The item at a client point; -1 past the last item.
int ItemAt(const ListBox* lb, POINT pt) {
  // A point above the client area means the item before the top one, so dragging upwards out of
  // the list scrolls it one item at a time through ShowItem.
  if (pt.y < 0) return lb->top > 0 ? lb->top - 1 : lb->top;
  int y = 0;
  for (int i = lb->top; i < Count(lb); ++i) {
    y += HeightOf(lb, i);
    if (pt.y < y) return i;
  }
  return -1;
}

// To be called after a change of item count, heights, top, extent or offset; nothing else brings
// the bars up to date.
void UpdateScroll(ListBox* lb) {
  DWORD style = Style(lb);
  UINT disable = (style & LBS_DISABLENOSCROLL) ? SIF_DISABLENOSCROLL : 0;
  if (lb->wantV) {
    // The range is in items, not pixels, and the page is the number wholly shown, so the thumb
    // position is a top index.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | disable, 0, std::max(0, Count(lb) - 1),
                  UINT(Count(lb) ? PageSize(lb) : 0), lb->top, 0};
    SetScrollInfo(lb->hwnd, SB_VERT, &si, TRUE);
  }
  if (lb->wantH) {
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | disable, 0, lb->hExtent - 1, UINT(Client(lb).right),
                  lb->xOffset, 0};
    SetScrollInfo(lb->hwnd, SB_HORZ, &si, TRUE);
  }
}

// Does nothing while WM_SETREDRAW has drawing off; turning it on again invalidates once for all
// the changes made meanwhile.
void Invalidate(ListBox* lb) {
  if (lb->redraw) InvalidateRect(lb->hwnd, nullptr, TRUE);
}

// Adds heights upwards from the last item until the next would not fit. Ten items of 16 in a
// height of 50: items 9, 8 and 7 fit, so the answer is 7.
int MaxTop(const ListBox* lb) {
  if (Count(lb) == 0) return 0;
  // The top that shows the last item at the bottom.
  int h = Client(lb).bottom, y = 0, i = Count(lb) - 1;
  while (i >= 0 && y + HeightOf(lb, i) <= h) y += HeightOf(lb, i--);
  // A last item taller than the client area leaves i + 1 equal to the count; the clamp brings it
  // back to that item.
  return std::clamp(i + 1, 0, Count(lb) - 1);
}

// Takes out-of-range values and clamps them, which the wheel and scroll bar handlers rely on.
void SetTop(ListBox* lb, int top) {
  top = std::clamp(top, 0, MaxTop(lb));
  if (top == lb->top) return;
  lb->top = top;
  UpdateScroll(lb);
  Invalidate(lb);
}

// Scrolls as little as possible: an item above the top becomes the top, one below ends up at the
// bottom, and one already in full view moves nothing.
void ShowItem(ListBox* lb, int i) {
  if (!Valid(lb, i)) return;
  if (i < lb->top) {
    SetTop(lb, i);
    return;
  }
  // Move the top down until the item fits.
  int top = lb->top;
  int h = Client(lb).bottom;
  for (;;) {
    int y = 0;
    for (int k = top; k <= i; ++k) y += HeightOf(lb, k);
    // Stops at top == i as well, so an item taller than the client area is shown from its own top
    // edge.
    if (y <= h || top >= i) break;
    ++top;
  }
  SetTop(lb, top);
}

// Tells the owner that an item is going away so that it can release what data refers to. A list
// that is not owner drawn sends this only for items with nonzero data.
void SendDelete(ListBox* lb, int i) {
  const Item& it = lb->items[size_t(i)];
  if (!OwnerDraw(lb) && it.data == 0) return;
  HWND owner = Owner(lb);
  if (!owner) return;
  DELETEITEMSTRUCT d{CtlType(lb), CtlId(lb), UINT(i), ItemWindow(lb), it.data};
  SendMessageA(owner, WM_DELETEITEM, WPARAM(d.CtlID), LPARAM(&d));
}

// Asks the owner for a height. The message starts out with the current common height, so an owner
// that leaves it alone, or no owner at all, keeps that value.
void Measure(ListBox* lb, int i) {
  HWND owner = Owner(lb);
  MEASUREITEMSTRUCT m{CtlType(lb), CtlId(lb), UINT(i), UINT(Client(lb).right), UINT(lb->itemHeight),
                      Valid(lb, i) ? lb->items[size_t(i)].data : 0};
  // In a list with strings the owner receives the text pointer here, not the item data.
  if (Valid(lb, i) && HasStrings(lb)) m.itemData = ULONG_PTR(lb->items[size_t(i)].text.c_str());
  if (owner) SendMessageA(owner, WM_MEASUREITEM, WPARAM(m.CtlID), LPARAM(&m));
  // Variable lists store the answer in the item, capped at 255. Fixed ones take it for the whole
  // list and only for index 0, which WM_CREATE asks about before there are items.
  if (Variable(lb) && Valid(lb, i))
    lb->items[size_t(i)].height = int(std::min<UINT>(m.itemHeight, 255));
  else if (i == 0 && !Variable(lb))
    lb->itemHeight = std::max(1, int(m.itemHeight));
}

// Negative, zero or positive as a sorts before, with or after b. Without strings the owner
// decides; if there is none, everything compares equal and new items go to the end.
int Compare(ListBox* lb, const Item& a, int aIndex, const Item& b) {
  if (HasStrings(lb)) return ControlCompareText(a.text, b.text);
  HWND owner = Owner(lb);
  if (!owner) return 0;
  // The index of -1 marks the second item as one that is not in the list yet.
  COMPAREITEMSTRUCT c{CtlType(lb), CtlId(lb), ItemWindow(lb), UINT(aIndex), a.data, UINT(-1), b.data, 0};
  return int(SendMessageA(owner, WM_COMPAREITEM, WPARAM(c.CtlID), LPARAM(&c)));
}

// Adds one item and returns its index. A negative index appends, one beyond the count fails, and
// sort overrides the index.
int Insert(ListBox* lb, int index, LPARAM value, bool sort) {
  Item item;
  if (HasStrings(lb)) {
    item.text = value ? reinterpret_cast<LPCSTR>(value) : "";
  } else {
    item.data = ULONG_PTR(value);
  }
  if (sort) {
    // After every item that does not sort above it.
    int lo = 0, hi = Count(lb);
    while (lo < hi) {
      int mid = (lo + hi) / 2;
      // Moving right on equality puts the item after its equals. Adding "b" to a, b, b, c: mid 2
      // compares equal, so lo = 3; mid 3 is above, so hi = 3, and the item goes in at 3.
      if (Compare(lb, lb->items[size_t(mid)], mid, item) <= 0)
        lo = mid + 1;
      else
        hi = mid;
    }
    index = lo;
  } else if (index < 0) {
    index = Count(lb);
  } else if (index > Count(lb)) {
    return LB_ERR;
  }
  lb->items.insert(lb->items.begin() + index, item);
  // Indices at or after the new item move up by one: inserting at 1 turns a cursel of 2 into 3. A
  // value of -1 stays, since index is at least 0 here.
  if (lb->cursel >= index) ++lb->cursel;
  if (lb->caret >= index) ++lb->caret;
  if (lb->anchor >= index) ++lb->anchor;
  if (Variable(lb)) {
    // Set before asking, so the item already has a usable height while the owner handles the
    // message.
    lb->items[size_t(index)].height = lb->itemHeight;
    Measure(lb, index);
  }
  UpdateScroll(lb);
  Invalidate(lb);
  return index;
}

int Delete(ListBox* lb, int index) {
  if (!Valid(lb, index)) return LB_ERR;
  // Sent before the erase, while the item and its index still exist.
  SendDelete(lb, index);
  lb->items.erase(lb->items.begin() + index);
  // An index naming the deleted item becomes -1 and later ones drop by one. Deleting item 2 turns
  // a caret of 5 into 4.
  auto fix = [&](int& v) {
    if (v == index)
      v = -1;
    else if (v > index)
      --v;
  };
  fix(lb->cursel);
  fix(lb->caret);
  fix(lb->anchor);
  // Fewer items can leave the top beyond the last full page, so it is pulled back before the
  // scroll bar is set.
  lb->top = std::clamp(lb->top, 0, MaxTop(lb));
  UpdateScroll(lb);
  Invalidate(lb);
  return Count(lb);
}

// Tells the owner about the items while all of them are still in place, then clears them together
// with each index that could point at them.
void Reset(ListBox* lb) {
  for (int i = 0; i < Count(lb); ++i) SendDelete(lb, i);
  lb->items.clear();
  lb->cursel = lb->caret = lb->anchor = -1;
  lb->top = 0;
  UpdateScroll(lb);
  Invalidate(lb);
}

// Searches from the item after start and wraps round, trying start itself last: with 5 items and
// start 3 the order is 4, 0, 1, 2, 3. A start of -1 or out of range begins at item 0.
int Find(const ListBox* lb, int start, LPCSTR text, bool exact) {
  int n = Count(lb);
  if (n == 0) return LB_ERR;
  if (start < -1 || start >= n) start = -1;
  for (int k = 1; k <= n; ++k) {
    int i = (start + k) % n;
    const Item& it = lb->items[size_t(i)];
    if (!HasStrings(lb)) {
      // Without strings the argument is not text but the item value to look for, compared as a
      // number.
      if (it.data == ULONG_PTR(text)) return i;
      continue;
    }
    std::string s = text ? text : "";
    if (exact ? ControlCompareText(it.text, s) == 0 : ControlHasPrefix(it.text, s)) return i;
  }
  return LB_ERR;
}

void SetCaret(ListBox* lb, int i) {
  if (lb->caret == i) return;
  lb->caret = i;
  Invalidate(lb);
}

// Single selection; true when it changed.
bool SelectOne(ListBox* lb, int i) {
  if (!Valid(lb, i)) i = -1;
  bool changed = lb->cursel != i;
  lb->cursel = i;
  if (i >= 0) lb->caret = i;
  if (changed) Invalidate(lb);
  return changed;
}

// Extended selection: only the items from the anchor to i.
bool SelectRange(ListBox* lb, int from, int to, bool only) {
  bool changed = false;
  int lo = std::min(from, to), hi = std::max(from, to);
  for (int k = 0; k < Count(lb); ++k) {
    bool want = k >= lo && k <= hi ? true : (only ? false : lb->items[size_t(k)].selected);
    if (lb->items[size_t(k)].selected != want) {
      lb->items[size_t(k)].selected = want;
      changed = true;
    }
  }
  if (changed) Invalidate(lb);
  return changed;
}

// A dialog unit is a quarter of the average character width: 32 units at a width of 7 are 56
// pixels.
int TabWidth(const ListBox* lb, int dialogUnits) { return dialogUnits * lb->aveWidth / 4; }

// Draws text with tab stops when the list has LBS_USETABSTOPS.
void DrawItemText(const ListBox* lb, HDC dc, int x, int y, const RECT& clip, const std::string& text) {
  if (!(Style(lb) & LBS_USETABSTOPS) || text.find('\t') == std::string::npos) {
    ExtTextOutA(dc, x, y, ETO_CLIPPED, &clip, text.data(), UINT(text.size()), nullptr);
    return;
  }
  int start = x;
  size_t p = 0;
  // Counts the stops used so far and is not reset between parts, so a stop that the text has
  // already passed is not tried again.
  int stop = 0;
  for (;;) {
    size_t tab = text.find('\t', p);
    std::string part = text.substr(p, tab == std::string::npos ? std::string::npos : tab - p);
    ExtTextOutA(dc, x, y, ETO_CLIPPED, &clip, part.data(), UINT(part.size()), nullptr);
    SIZE size{};
    GetTextExtentPoint32A(dc, part.data(), int(part.size()), &size);
    x += size.cx;
    if (tab == std::string::npos) break;
    // The next stop after x: the given stops, then every last interval.
    int next = 0;
    for (;;) {
      int pos;
      if (lb->tabs.empty()) {
        // Without tab stops of its own the list has one every 32 dialog units.
        pos = TabWidth(lb, 32) * (stop + 1);
      } else if (stop < int(lb->tabs.size())) {
        pos = TabWidth(lb, lb->tabs[size_t(stop)]);
      } else {
        int last = lb->tabs.back();
        int step = lb->tabs.size() == 1 ? last : last - lb->tabs[lb->tabs.size() - 2];
        // Past the given stops the last interval repeats: for stops 20 and 50 the step is 30, so
        // the third stop is at 50 + 30 * 1 = 80 and the fourth at 110.
        pos = TabWidth(lb, last + std::max(1, step) * (stop + 1 - int(lb->tabs.size())));
      }
      ++stop;
      // Stops are measured from the start of the text, not from the end of the last part, so that
      // columns line up between items.
      if (start + pos > x) {
        next = start + pos;
        break;
      }
    }
    x = next;
    p = tab + 1;
  }
}

// Paints background and items in one pass. WM_ERASEBKGND erases nothing, so each part of the
// client area has to be filled here.
void Paint(ListBox* lb) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(lb->hwnd, &ps);
  if (!dc) {
    EndPaint(lb->hwnd, &ps);
    return;
  }
  HWND owner = Owner(lb);
  HBRUSH brush = nullptr;
  if (owner) brush = reinterpret_cast<HBRUSH>(SendMessageA(owner, WM_CTLCOLORLISTBOX, WPARAM(dc), LPARAM(lb->hwnd)));
  // The default handler supplies the brush when there is no owner or it returns none.
  if (!brush) brush = reinterpret_cast<HBRUSH>(DefWindowProcA(lb->hwnd, WM_CTLCOLORLISTBOX, WPARAM(dc), LPARAM(lb->hwnd)));
  // Read after the colour message, because the owner may have set the text colour on the DC while
  // answering it.
  COLORREF text = GetTextColor(dc);
  bool enabled = IsWindowEnabled(lb->hwnd) != FALSE;
  RECT c = Client(lb);
  HGDIOBJ oldFont = SelectObject(dc, ControlFont(lb->font));
  int y = 0;
  for (int i = lb->top; i < Count(lb) && y < c.bottom; ++i) {
    RECT r = ItemRect(lb, i);
    y = r.bottom;
    bool sel = Selected(lb, i);
    bool focus = lb->focused && i == lb->caret;
    if (OwnerDraw(lb)) {
      DRAWITEMSTRUCT d{CtlType(lb), CtlId(lb), UINT(i), ODA_DRAWENTIRE,
                       UINT((sel ? ODS_SELECTED : 0) | (focus ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED)),
                       ItemWindow(lb), dc, r, lb->items[size_t(i)].data};
      // The background is filled first, so an owner that draws only part of the item leaves no old
      // pixels behind.
      FillRect(dc, &r, brush);
      if (owner) SendMessageA(owner, WM_DRAWITEM, WPARAM(d.CtlID), LPARAM(&d));
      continue;
    }
    FillRect(dc, &r, sel ? GetSysColorBrush(COLOR_HIGHLIGHT) : brush);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, !enabled ? GetSysColor(COLOR_GRAYTEXT) : sel ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
    DrawItemText(lb, dc, r.left + 2 - lb->xOffset, r.top, r, lb->items[size_t(i)].text);
    if (focus) DrawFocusRect(dc, &r);
  }
  // Covers the space below the last item; y is the bottom of the last one drawn, or 0 for an empty
  // list.
  if (y < c.bottom) {
    RECT rest{c.left, y, c.right, c.bottom};
    FillRect(dc, &rest, brush);
  }
  SelectObject(dc, oldFont);
  SetTextColor(dc, text);
  EndPaint(lb->hwnd, &ps);
}

void SetFont(ListBox* lb, HFONT font) {
  lb->font = font;
  int h;
  ControlFontMetrics(font, &h, &lb->aveWidth);
  // Owner-drawn items keep the height the owner gave; for the others the font decides it.
  if (!OwnerDraw(lb)) lb->itemHeight = h;
  UpdateScroll(lb);
  Invalidate(lb);
}

bool NoSelection(const ListBox* lb) { return (Style(lb) & LBS_NOSEL) != 0; }

// A press or drag of the mouse at item i.
void MouseAt(ListBox* lb, int i, bool press, WPARAM keys) {
  if (!Valid(lb, i)) return;
  if (NoSelection(lb)) {
    // Items can be looked at, never chosen.
    SetCaret(lb, i);
    ShowItem(lb, i);
    return;
  }
  bool changed = false;
  if (!Multiple(lb)) {
    changed = SelectOne(lb, i);
  } else if (Extended(lb)) {
    // Ctrl alone toggles one item and starts a new anchor there, leaving the others as they are.
    if (press && (keys & MK_CONTROL) && !(keys & MK_SHIFT)) {
      lb->items[size_t(i)].selected = !lb->items[size_t(i)].selected;
      lb->anchor = i;
      changed = true;
      Invalidate(lb);
    } else {
      // A plain press moves the anchor, while Shift keeps it and extends from it. With the anchor
      // at 2, Shift and a press on 5 select 2 to 5 and, unless Ctrl is also held, deselect the
      // rest.
      if (press && !(keys & MK_SHIFT)) lb->anchor = i;
      if (lb->anchor < 0) lb->anchor = i;
      changed = SelectRange(lb, lb->anchor, i, !(keys & MK_CONTROL));
    }
    SetCaret(lb, i);
  } else if (press) {
    lb->items[size_t(i)].selected = !lb->items[size_t(i)].selected;
    changed = true;
    SetCaret(lb, i);
    Invalidate(lb);
  }
  ShowItem(lb, i);
  if (changed) Notify(lb, LBN_SELCHANGE);
}

// A key moving the focus item to i.
void KeyTo(ListBox* lb, int i) {
  if (Count(lb) == 0) return;
  i = std::clamp(i, 0, Count(lb) - 1);
  bool shift = GetKeyState(VK_SHIFT) < 0;
  bool changed = false;
  if (NoSelection(lb)) {
    SetCaret(lb, i);
  } else if (!Multiple(lb)) {
    changed = SelectOne(lb, i);
  } else if (Extended(lb)) {
    // Shift keeps the anchor and stretches the range from it; without Shift the anchor follows and
    // a single item stays selected.
    if (!shift || lb->anchor < 0) lb->anchor = i;
    changed = SelectRange(lb, lb->anchor, i, true);
    SetCaret(lb, i);
  } else {
    // With LBS_MULTIPLESEL alone the keys only move the focus; Space does the selecting.
    SetCaret(lb, i);
  }
  ShowItem(lb, i);
  if (changed) Notify(lb, LBN_SELCHANGE);
}

void KeyDown(ListBox* lb, UINT vk) {
  int at = lb->caret >= 0 ? lb->caret : (lb->cursel >= 0 ? lb->cursel : -1);
  if (Style(lb) & LBS_WANTKEYBOARDINPUT) {
    HWND owner = Owner(lb);
    LRESULT r = owner ? SendMessageA(owner, WM_VKEYTOITEM, MAKEWPARAM(WORD(vk), WORD(std::max(at, 0))), LPARAM(lb->hwnd))
                      : -1;
    // The owner may have destroyed the list, in which case lb is gone. A reply of -2 means it
    // handled the key fully, an index of 0 or more says where to go, and -1 leads to the default
    // action below.
    if (!IsWindow(lb->hwnd) || r == -2) return;
    if (r >= 0) {
      KeyTo(lb, int(r));
      return;
    }
  }
  int page = PageSize(lb);
  switch (vk) {
    case VK_UP:
    case VK_LEFT:
      KeyTo(lb, at < 0 ? 0 : at - 1);
      break;
    case VK_DOWN:
    case VK_RIGHT:
      KeyTo(lb, at + 1);
      break;
    case VK_PRIOR:
      // Moves one less than a page, so that one item stays in view for orientation: with 10 items
      // to a page, Page Up from 20 goes to 11.
      KeyTo(lb, at < 0 ? 0 : at - (page - 1));
      break;
    case VK_NEXT:
      KeyTo(lb, at + (page - 1));
      break;
    case VK_HOME:
      KeyTo(lb, 0);
      break;
    case VK_END:
      KeyTo(lb, Count(lb) - 1);
      break;
    case VK_SPACE:
      if (Multiple(lb) && Valid(lb, at)) {
        if (Extended(lb)) {
          lb->anchor = at;
          if (GetKeyState(VK_CONTROL) < 0)
            lb->items[size_t(at)].selected = !lb->items[size_t(at)].selected;
          else
            SelectRange(lb, at, at, GetKeyState(VK_SHIFT) >= 0);
        } else {
          lb->items[size_t(at)].selected = !lb->items[size_t(at)].selected;
        }
        Invalidate(lb);
        Notify(lb, LBN_SELCHANGE);
      }
      break;
  }
}

void Char(ListBox* lb, UINT ch) {
  int at = lb->caret >= 0 ? lb->caret : lb->cursel;
  // Only lists without strings ask the owner about characters; those with strings search by first
  // letter below.
  if ((Style(lb) & LBS_WANTKEYBOARDINPUT) && !HasStrings(lb)) {
    HWND owner = Owner(lb);
    LRESULT r = owner ? SendMessageA(owner, WM_CHARTOITEM, MAKEWPARAM(WORD(ch), WORD(std::max(at, 0))), LPARAM(lb->hwnd))
                      : -1;
    if (!IsWindow(lb->hwnd) || r == -2) return;
    if (r >= 0) KeyTo(lb, int(r));
    return;
  }
  if (!HasStrings(lb) || ch < 0x20 || ch == ' ') return;
  // The next item starting with the character.
  char prefix[2] = {char(ch), 0};
  // Starts after the focus item, so pressing the same letter again steps through the items that
  // begin with it and wraps round.
  int i = Find(lb, at, prefix, false);
  if (i >= 0) KeyTo(lb, i);
}

// Adds the files matching spec and returns the index of the last one inserted, or LB_ERR when none
// was.
int Dir(ListBox* lb, UINT attributes, LPCSTR spec) {
  if (!spec) return LB_ERR;
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA(spec, &data);
  int last = LB_ERR;
  if (h == INVALID_HANDLE_VALUE) return LB_ERR;
  do {
    bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // Inside do-while, continue still runs the loop condition, so a skipped entry moves on to the
    // next file.
    if (std::strcmp(data.cFileName, ".") == 0) continue;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) && !(attributes & DDL_HIDDEN)) continue;
    std::string name;
    if (folder) {
      if (!(attributes & DDL_DIRECTORY)) continue;
      // Folders are shown in brackets: "src" becomes "[src]".
      name = std::string("[") + data.cFileName + "]";
    } else {
      // With DDL_EXCLUSIVE ordinary files are left out, and only read-only ones remain when
      // DDL_READONLY is asked for too.
      if (attributes & DDL_EXCLUSIVE) {
        bool wanted = (attributes & DDL_READONLY) && (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
        if (!wanted) continue;
      }
      name = data.cFileName;
    }
    last = Insert(lb, -1, LPARAM(name.c_str()), (Style(lb) & LBS_SORT) != 0);
  } while (FindNextFileA(h, &data));
  FindClose(h);
  return last;
}

// The drop-down list's mouse while it is shown with the capture.
bool DropMouse(ListBox* lb, UINT message, WPARAM wParam, LPARAM lParam) {
  POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  RECT c = Client(lb);
  // With the capture, points outside the client area arrive here too, so the position has to be
  // tested before looking for an item.
  bool inside = PtInRect(&c, pt) != FALSE;
  int i = inside ? ItemAt(lb, pt) : -1;
  switch (message) {
    case WM_MOUSEMOVE:
      if (inside && Valid(lb, i)) SelectOne(lb, i);
      return true;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (!inside) {
        // A press outside closes the list, keeping the old selection.
        lb->dropTracking = false;
        ComboListNotify(lb->combo, lb->hwnd, COMBOLIST_CANCEL);
        return true;
      }
      lb->dropTracking = true;
      if (Valid(lb, i)) SelectOne(lb, i);
      return true;
    case WM_LBUTTONUP:
      if (inside && Valid(lb, i)) {
        SelectOne(lb, i);
        // Cleared before the notification, after which the record is not touched again.
        lb->dropTracking = false;
        ComboListNotify(lb->combo, lb->hwnd, COMBOLIST_CHOSEN);
      } else if (lb->dropTracking && !inside) {
        // Released outside after dragging from the combo box: stays open.
        lb->dropTracking = false;
      }
      return true;
  }
  return false;
}

}  // namespace

// The combo box reaches its list's record through these (combobox.cpp).
int ComboListSelection(HWND list) {
  ListBox* lb = ControlData<ListBox>(list);
  return lb ? lb->cursel : -1;
}

// Changes the selection without sending a notification. An invalid index clears it, and ShowItem
// then does nothing.
void ComboListSetSelection(HWND list, int i, bool show) {
  ListBox* lb = ControlData<ListBox>(list);
  if (!lb) return;
  SelectOne(lb, i);
  if (show) ShowItem(lb, i);
}

void ComboListSetDropped(HWND list, bool dropped, bool buttonDown) {
  if (ListBox* lb = ControlData<ListBox>(list)) {
    // While this is set, losing the capture reports COMBOLIST_CANCEL. Clearing it before the
    // capture is given up avoids that report.
    lb->dropped = dropped;
    // Remembers a press that began on the combo box, so the release ending that drag outside the
    // list does not choose anything.
    lb->dropTracking = dropped && buttonDown;
    lb->tracking = false;
  }
}

LRESULT ListBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  ListBox* lb = ControlData<ListBox>(hwnd);
  if (!lb) {
    // Messages arriving before WM_NCCREATE or after WM_NCDESTROY find no record and get default
    // handling.
    if (message != WM_NCCREATE) return DefWindowProcA(hwnd, message, wParam, lParam);
    lb = new ListBox;
    lb->hwnd = hwnd;
    auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    char cls[16] = {};
    GetClassNameA(hwnd, cls, sizeof cls);
    // The creator of a "ComboLBox" passes the combo box's window as the creation parameter.
    if (cs && strcasecmp(cls, "ComboLBox") == 0) lb->combo = reinterpret_cast<HWND>(cs->lpCreateParams);
    lb->wantV = cs && (cs->style & WS_VSCROLL);
    lb->wantH = cs && (cs->style & WS_HSCROLL);
    // Window slot 0 owns the record from here until WM_NCDESTROY deletes it.
    SetWindowLongPtrA(hwnd, 0, LONG_PTR(lb));
    return DefWindowProcA(hwnd, message, wParam, lParam);
  }
  switch (message) {
    case WM_CREATE: {
      // Comes first because the item height is needed by the shrinking below; for a fixed
      // owner-drawn list Measure then lets the owner set it.
      SetFont(lb, nullptr);
      if (OwnerDraw(lb) && !Variable(lb)) Measure(lb, 0);
      DWORD style = Style(lb);
      if (!(style & LBS_NOINTEGRALHEIGHT) && !Variable(lb) && !lb->combo) {
        // Whole items only: the window shrinks to a multiple of the item height.
        RECT c = Client(lb);
        int extra = c.bottom % std::max(1, lb->itemHeight);
        // A client height of 100 with items of 16 leaves 4 over, so the window loses 4 pixels. One
        // no taller than a single item is left alone.
        if (extra && c.bottom > lb->itemHeight) {
          RECT w;
          GetWindowRect(hwnd, &w);
          SetWindowPos(hwnd, nullptr, 0, 0, w.right - w.left, w.bottom - w.top - extra,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
      }
      UpdateScroll(lb);
      return 0;
    }
    case WM_DESTROY:
      // Done here and not in WM_NCDESTROY, while the window can still be named in messages to the
      // owner.
      for (int i = 0; i < Count(lb); ++i) SendDelete(lb, i);
      lb->items.clear();
      return 0;
    case WM_NCDESTROY:
      // The slot is cleared before the delete, so a later message cannot reach the freed record.
      SetWindowLongPtrA(hwnd, 0, 0);
      delete lb;
      return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_PAINT:
      Paint(lb);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_NCPAINT:
      DefWindowProcA(hwnd, message, wParam, lParam);
      if (Style(lb) & (WS_HSCROLL | WS_VSCROLL))
        if (HDC dc = GetWindowDC(hwnd)) {
          ScrollBarsPaint(WndGet(hwnd), dc);
          ReleaseDC(hwnd, dc);
        }
      return 0;
    case WM_NCLBUTTONDOWN:
      if (wParam == HTVSCROLL || wParam == HTHSCROLL) {
        ScrollBarsTrack(hwnd, int(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
      }
      break;
    case WM_SIZE:
      // A taller window shows more items, which lowers the largest useful top.
      lb->top = std::clamp(lb->top, 0, MaxTop(lb));
      UpdateScroll(lb);
      Invalidate(lb);
      return 0;
    case WM_SETFONT:
      SetFont(lb, reinterpret_cast<HFONT>(wParam));
      return 0;
    case WM_GETFONT:
      return LRESULT(lb->font);
    case WM_SETREDRAW:
      lb->redraw = wParam != 0;
      if (lb->redraw) Invalidate(lb);
      return 0;
    case WM_ENABLE:
      Invalidate(lb);
      return 0;
    case WM_SETFOCUS:
      lb->focused = true;
      // Gives the focus rectangle an item to sit on: the selected one, or else the first. Selects
      // nothing by itself.
      if (lb->caret < 0 && Count(lb) > 0) lb->caret = lb->cursel >= 0 ? lb->cursel : 0;
      Invalidate(lb);
      Notify(lb, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      lb->focused = false;
      Invalidate(lb);
      Notify(lb, LBN_KILLFOCUS);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN:
      KeyDown(lb, UINT(wParam));
      return 0;
    case WM_CHAR:
      Char(lb, UINT(wParam) & 0xFF);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (lb->dropped) {
        DropMouse(lb, message, wParam, lParam);
        return 0;
      }
      // A combo box's list leaves the focus to its combo box.
      HWND focus = lb->combo ? lb->combo : hwnd;
      if (GetFocus() != focus && !IsChild(focus, GetFocus())) SetFocus(focus);
      // Changing the focus runs other handlers, which may have destroyed the window; the same
      // holds after MouseAt below.
      if (!(lb = ControlData<ListBox>(hwnd))) return 0;
      const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      int i = ItemAt(lb, pt);
      if (message == WM_LBUTTONDBLCLK && Valid(lb, lb->scrolledPressItem) && pt.x == lb->pressPoint.x &&
          pt.y == lb->pressPoint.y)
        i = lb->scrolledPressItem;
      lb->scrolledPressItem = -1;
      if (!Valid(lb, i)) return 0;
      const int topBefore = lb->top;
      MouseAt(lb, i, true, wParam);
      if (!(lb = ControlData<ListBox>(hwnd))) return 0;
      lb->pressPoint = pt;
      // MouseAt may have scrolled a partly visible item fully into view, so another item can now
      // lie under the pointer.
      if (lb->top != topBefore) lb->scrolledPressItem = i;
      lb->tracking = true;
      SetCapture(hwnd);
      if (message == WM_LBUTTONDBLCLK) Notify(lb, LBN_DBLCLK);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (lb->dropped) {
        DropMouse(lb, message, wParam, lParam);
        return 0;
      }
      // Dragging does nothing in a list with LBS_MULTIPLESEL alone, where presses toggle single
      // items.
      if (lb->tracking && GetCapture() == hwnd && !(Multiple(lb) && !Extended(lb))) {
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // The pointer still where the press scrolled the item under it away.
        if (lb->scrolledPressItem >= 0 && pt.x == lb->pressPoint.x && pt.y == lb->pressPoint.y) return 0;
        RECT c = Client(lb);
        // Below the client area the target is the first item not wholly shown, which ShowItem
        // scrolls in: with top 0 and 5 to a page, item 5 becomes visible and the top moves to 1.
        int i = pt.y >= c.bottom ? std::min(Count(lb) - 1, lb->top + PageSize(lb)) : ItemAt(lb, pt);
        // Empty space under the last item counts as that item. In an empty list this stays -1,
        // which MouseAt ignores.
        if (i < 0) i = Count(lb) - 1;
        MouseAt(lb, i, false, wParam | (Extended(lb) ? MK_SHIFT : 0));
      }
      return 0;
    case WM_LBUTTONUP:
      if (lb->dropped) {
        DropMouse(lb, message, wParam, lParam);
        return 0;
      }
      if (lb->tracking) {
        // Cleared before the release, because giving up the capture sends WM_CAPTURECHANGED back
        // to this procedure.
        lb->tracking = false;
        if (GetCapture() == hwnd) ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED:
      lb->tracking = false;
      // A drop-down list that lost the capture to another window closes.
      if (lb->dropped) ComboListNotify(lb->combo, hwnd, COMBOLIST_CANCEL);
      return 0;
    case WM_MOUSEWHEEL:
      // One notch of the wheel moves three items: a delta of 120 lowers the top by 3, one of -120
      // raises it by 3.
      SetTop(lb, lb->top - 3 * GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA);
      return 0;
    case WM_VSCROLL: {
      int page = PageSize(lb);
      switch (LOWORD(wParam)) {
        case SB_LINEUP: SetTop(lb, lb->top - 1); break;
        case SB_LINEDOWN: SetTop(lb, lb->top + 1); break;
        case SB_PAGEUP: SetTop(lb, lb->top - page); break;
        case SB_PAGEDOWN: SetTop(lb, lb->top + page); break;
        case SB_TOP: SetTop(lb, 0); break;
        // Deliberately past the end; SetTop clamps it to the last full page.
        case SB_BOTTOM: SetTop(lb, Count(lb)); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: SetTop(lb, short(HIWORD(wParam))); break;
      }
      return 0;
    }
    case WM_HSCROLL: {
      int width = Client(lb).right;
      int x = lb->xOffset;
      switch (LOWORD(wParam)) {
        case SB_LINELEFT: x -= lb->aveWidth; break;
        case SB_LINERIGHT: x += lb->aveWidth; break;
        case SB_PAGELEFT: x -= width; break;
        case SB_PAGERIGHT: x += width; break;
        case SB_LEFT: x = 0; break;
        case SB_RIGHT: x = lb->hExtent; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: x = short(HIWORD(wParam)); break;
        default: return 0;
      }
      // The offset stops where the right end of the extent meets the window edge: an extent of 300
      // in a width of 200 allows 0 to 100, and a narrower extent allows only 0.
      x = std::clamp(x, 0, std::max(0, lb->hExtent - width));
      if (x != lb->xOffset) {
        lb->xOffset = x;
        UpdateScroll(lb);
        Invalidate(lb);
      }
      return 0;
    }

    case LB_ADDSTRING:
      return Insert(lb, -1, lParam, (Style(lb) & LBS_SORT) != 0);
    case LB_INSERTSTRING:
      // Uses the given position even when the list has LBS_SORT; -1 appends.
      return Insert(lb, int(wParam), lParam, false);
    case LB_DELETESTRING:
      return Delete(lb, int(wParam));
    case LB_RESETCONTENT:
      Reset(lb);
      return 0;
    case LB_GETCOUNT:
      return Count(lb);
    case LB_GETTEXT: {
      int i = int(wParam);
      if (!Valid(lb, i) || !lParam) return LB_ERR;
      const Item& it = lb->items[size_t(i)];
      if (!HasStrings(lb)) {
        std::memcpy(reinterpret_cast<void*>(lParam), &it.data, sizeof it.data);
        return sizeof it.data;
      }
      // Copies the closing zero too, so the caller's buffer needs one byte more than LB_GETTEXTLEN
      // reports.
      std::memcpy(reinterpret_cast<char*>(lParam), it.text.c_str(), it.text.size() + 1);
      return LRESULT(it.text.size());
    }
    case LB_GETTEXTLEN: {
      int i = int(wParam);
      if (!Valid(lb, i)) return LB_ERR;
      return HasStrings(lb) ? LRESULT(lb->items[size_t(i)].text.size()) : LRESULT(sizeof(ULONG_PTR));
    }
    case LB_SETCURSEL: {
      if (Multiple(lb)) return LB_ERR;
      int i = int(wParam);
      SelectOne(lb, i);
      // Checked after the call, so -1 clears the selection and still returns LB_ERR.
      if (!Valid(lb, i)) return LB_ERR;
      ShowItem(lb, i);
      return i;
    }
    case LB_GETCURSEL:
      // Multiple selection has no single current item, so the focus item is reported instead.
      if (Multiple(lb)) return lb->caret >= 0 ? lb->caret : LB_ERR;
      return lb->cursel >= 0 ? lb->cursel : LB_ERR;
    case LB_SETSEL: {
      if (!Multiple(lb)) return LB_ERR;
      int i = int(lParam);
      // -1 sets or clears all items and leaves the caret and anchor alone; a single item becomes
      // both.
      if (i == -1) {
        for (Item& it : lb->items) it.selected = wParam != 0;
      } else {
        if (!Valid(lb, i)) return LB_ERR;
        lb->items[size_t(i)].selected = wParam != 0;
        lb->caret = i;
        lb->anchor = i;
      }
      Invalidate(lb);
      return 0;
    }
    case LB_GETSEL:
      if (!Valid(lb, int(wParam))) return LB_ERR;
      return Selected(lb, int(wParam)) ? 1 : 0;
    case LB_GETSELCOUNT: {
      if (!Multiple(lb)) return LB_ERR;
      return std::count_if(lb->items.begin(), lb->items.end(), [](const Item& it) { return it.selected; });
    }
    case LB_GETSELITEMS: {
      if (!Multiple(lb) || !lParam) return LB_ERR;
      int* out = reinterpret_cast<int*>(lParam);
      int n = 0;
      // wParam is the room in the caller's array; further selected items are left out and the
      // number written is returned.
      for (int i = 0; i < Count(lb) && n < int(wParam); ++i)
        if (lb->items[size_t(i)].selected) out[n++] = i;
      return n;
    }
    case LB_SELITEMRANGE:
    case LB_SELITEMRANGEEX: {
      if (!Multiple(lb)) return LB_ERR;
      int a = message == LB_SELITEMRANGE ? LOWORD(lParam) : int(wParam);
      int b = message == LB_SELITEMRANGE ? HIWORD(lParam) : int(lParam);
      // The EX form has no flag; the order of its ends decides. 2 to 5 selects these items, 5 to 2
      // deselects them.
      bool on = message == LB_SELITEMRANGE ? wParam != 0 : a <= b;
      // The range is cut to the existing items, so ends beyond the list do no harm and an empty
      // list runs no step.
      for (int i = std::max(0, std::min(a, b)); i <= std::min(Count(lb) - 1, std::max(a, b)); ++i)
        lb->items[size_t(i)].selected = on;
      Invalidate(lb);
      return 0;
    }
    case LB_SETANCHORINDEX:
      if (!Valid(lb, int(wParam))) return LB_ERR;
      lb->anchor = int(wParam);
      return 0;
    case LB_GETANCHORINDEX:
      return lb->anchor;
    case LB_SETCARETINDEX:
      if (!Valid(lb, int(wParam))) return LB_ERR;
      SetCaret(lb, int(wParam));
      ShowItem(lb, int(wParam));
      return 0;
    case LB_GETCARETINDEX:
      // With items but no caret, item 0 is reported, though the caret itself stays unset.
      return lb->caret >= 0 ? lb->caret : (Count(lb) ? 0 : LB_ERR);
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
      return Find(lb, int(wParam), reinterpret_cast<LPCSTR>(lParam), message == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING: {
      int i = Find(lb, int(wParam), reinterpret_cast<LPCSTR>(lParam), false);
      if (i < 0) return LB_ERR;
      if (Multiple(lb)) {
        // Adds the match to a multiple selection without deselecting what was there.
        lb->items[size_t(i)].selected = true;
        SetCaret(lb, i);
        Invalidate(lb);
      } else {
        SelectOne(lb, i);
      }
      ShowItem(lb, i);
      return i;
    }
    case LB_SETITEMDATA:
      // An index of -1 stores the value in every item.
      if (int(wParam) == -1) {
        for (Item& it : lb->items) it.data = ULONG_PTR(lParam);
        return 0;
      }
      if (!Valid(lb, int(wParam))) return LB_ERR;
      lb->items[size_t(wParam)].data = ULONG_PTR(lParam);
      return 0;
    case LB_GETITEMDATA:
      if (!Valid(lb, int(wParam))) return LB_ERR;
      return LRESULT(lb->items[size_t(wParam)].data);
    case LB_SETITEMHEIGHT: {
      int h = LOWORD(lParam);
      // Heights run from 1 to 255, the same upper limit that Measure applies to an owner's answer.
      if (h <= 0 || h > 255) return LB_ERR;
      if (Variable(lb)) {
        if (!Valid(lb, int(wParam))) return LB_ERR;
        lb->items[size_t(wParam)].height = h;
      } else {
        lb->itemHeight = h;
      }
      UpdateScroll(lb);
      Invalidate(lb);
      return 0;
    }
    case LB_GETITEMHEIGHT:
      if (Variable(lb)) return Valid(lb, int(wParam)) ? lb->items[size_t(wParam)].height : LB_ERR;
      return lb->itemHeight;
    case LB_SETTOPINDEX:
      // Index 0 is accepted for an empty list, where no index is valid.
      if (!Valid(lb, int(wParam)) && !(wParam == 0 && Count(lb) == 0)) return LB_ERR;
      SetTop(lb, int(wParam));
      return 0;
    case LB_GETTOPINDEX:
      return lb->top;
    case LB_GETITEMRECT:
      if (!lParam || (!Valid(lb, int(wParam)) && !(wParam == 0 && Count(lb) == 0))) return LB_ERR;
      *reinterpret_cast<RECT*>(lParam) = ItemRect(lb, int(wParam));
      return 1;
    case LB_ITEMFROMPOINT: {
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      RECT c = Client(lb);
      bool outside = !PtInRect(&c, pt);
      int i = ItemAt(lb, pt);
      // Below the last item that item is the nearest; the high word of the result then says the
      // point was outside.
      if (i < 0) {
        i = std::max(0, Count(lb) - 1);
        outside = true;
      }
      return MAKELRESULT(WORD(i), WORD(outside ? 1 : 0));
    }
    case LB_SETTABSTOPS:
      if (!(Style(lb) & LBS_USETABSTOPS)) return FALSE;
      lb->tabs.clear();
      // A count of 0 leaves the stops empty, which brings back the default spacing in
      // DrawItemText.
      if (wParam > 0 && lParam) {
        const int* t = reinterpret_cast<const int*>(lParam);
        lb->tabs.assign(t, t + wParam);
      }
      Invalidate(lb);
      return TRUE;
    case LB_SETHORIZONTALEXTENT:
      lb->hExtent = int(wParam);
      // A smaller extent may leave the old offset too far right, so it is limited in the same way
      // as in WM_HSCROLL.
      lb->xOffset = std::clamp(lb->xOffset, 0, std::max(0, lb->hExtent - int(Client(lb).right)));
      UpdateScroll(lb);
      Invalidate(lb);
      return 0;
    case LB_GETHORIZONTALEXTENT:
      return lb->hExtent;
    case LB_SETCOLUMNWIDTH:
      return 0;
    case LB_DIR:
      return Dir(lb, UINT(wParam), reinterpret_cast<LPCSTR>(lParam));
    case LB_INITSTORAGE:
      // Only reserves room; the number of items does not change.
      lb->items.reserve(lb->items.size() + size_t(wParam));
      return Count(lb) + LRESULT(wParam);
    case LB_SETCOUNT:
      return LB_ERR;
    case LB_GETLOCALE:
    case LB_SETLOCALE:
      return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT ComboListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // A drop-down list never takes the focus or activates: the combo box keeps it.
  if (message == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
  return ListBoxProc(hwnd, message, wParam, lParam);
}
