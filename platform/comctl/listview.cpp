// "SysListView32": items with sub-item texts shown as a report (a header
// row and one row per item) or as a list (columns of items, top to bottom
// and then across); the icon views are drawn as a list.  Item states
// change through LVN_ITEMCHANGING (a non-zero answer refuses) and
// LVN_ITEMCHANGED; the mouse and keys select with Ctrl and Shift, or one
// item at a time with LVS_SINGLESEL.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "platform/comctl/ccpriv.h"

namespace {

// Runs a list control whose items, columns, scroll position, selection anchor and label edit live
// in one ListView struct attached to the window. ListViewProc hands messages to helpers: the
// geometry functions derive sizes from font and image lists, HitTest maps points back to items,
// Choose and SetState change the selection. A change of items, columns or font ends in Changed,
// which drops the measured column width, clamps the scroll position and repaints. Notifications
// run the parent's code in mid-operation, so helpers check an index again after them. This timer
// delays a label edit until a double click can no longer follow.
constexpr UINT_PTR kEditTimer = 0x7E02;

// texts and callback run in parallel: entry 0 is the label, entry k the text of sub-item k. Both
// start with one entry so that index 0 can be used at once. Where callback is true, TextOf asks
// the parent for the text.
struct LvItem {
  std::vector<std::string> texts = std::vector<std::string>(1);
  std::vector<bool> callback = std::vector<bool>(1, false);
  int image = 0;
  LPARAM param = 0;
  // LVIS_ bits, with the state image's index packed into LVIS_STATEIMAGEMASK: index 2 is 0x2000,
  // and index 0 means no state image.
  UINT state = 0;
  int indent = 0;
};

struct LvColumn {
  std::string text;
  int fmt = LVCFMT_LEFT;
  int cx = 60;
  // Which entry of an item's texts the column shows, so that position and data can differ.
  // DrawItem gives the first column the label regardless.
  int subItem = 0;
  int image = -1;
};

struct ListView {
  std::vector<LvItem> items;
  std::vector<LvColumn> cols;
  HIMAGELIST normal = nullptr, small = nullptr, state = nullptr;
  // Check box images the control made itself. They are destroyed with the window even under
  // LVS_SHAREIMAGELISTS, and LVM_SETIMAGELIST does not return them as the previous list.
  HIMAGELIST ownChecks = nullptr;
  HFONT font = nullptr;
  int top = 0;         // first row (report) or first column (list) shown
  int mark = -1;       // the selection's anchor
  int listColumn = 0;  // list view column width; 0 = from the widest item
  DWORD ex = 0;
  UINT callbackMask = 0;
  COLORREF back = CLR_NONE, fore = CLR_NONE, textBack = CLR_NONE;
  HWND edit = nullptr;
  int editing = -1;
  bool pressing = false;
  POINT pressAt{0, 0};
  int pressItem = -1;
  // Set by a plain press on the label of the sole selected item. The release then starts the
  // timer; a drag, a new press or a double click clears it.
  bool editArmed = false;
  bool deferSingle = false;
  int autoColumn = 0;  // the measured list column width; 0 = not known
};

DWORD Style(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }
bool Report(HWND hwnd) { return (Style(hwnd) & LVS_TYPEMASK) == LVS_REPORT; }
int Count(ListView* lv) { return static_cast<int>(lv->items.size()); }
bool Valid(ListView* lv, int i) { return i >= 0 && i < Count(lv); }
void Invalidate(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

// The icon view is drawn in list layout, so it uses the small images if there are any and falls
// back to the normal ones.
HIMAGELIST SmallList(HWND hwnd, ListView* lv) {
  return (Style(hwnd) & LVS_TYPEMASK) == LVS_ICON && !lv->small ? lv->normal : lv->small;
}

// The tallest of the text line plus 3 and each image list's height plus 1: a line of 13 gives 16,
// but images of 16 make it 17.
int RowHeight(HWND hwnd, ListView* lv) {
  int h = CcLineHeight(hwnd, lv->font) + 3;
  int cx, cy;
  HIMAGELIST s = SmallList(hwnd, lv);
  if (s && ImageList_GetIconSize(s, &cx, &cy) && cy + 1 > h) h = cy + 1;
  if (lv->state && ImageList_GetIconSize(lv->state, &cx, &cy) && cy + 1 > h) h = cy + 1;
  return h;
}

// Gives 0 in a list view and with LVS_NOCOLUMNHEADER, so callers can add it to a position without
// asking which applies.
int HeaderHeight(HWND hwnd, ListView* lv) {
  if (!Report(hwnd) || (Style(hwnd) & LVS_NOCOLUMNHEADER)) return 0;
  return CcLineHeight(hwnd, lv->font) + 6;
}

std::string TextOf(HWND hwnd, ListView* lv, int i, int sub);

// The width before the label: indent, state image and small image.
int IconsWidth(HWND hwnd, ListView* lv, int i) {
  // For a report item with a state image 13 wide, small images 16 wide and indent 2: 2 + 13 + 18 +
  // 32 = 65. DrawItem must place the images by the same sums, or the label would overlap them.
  int w = 2, cx, cy;
  if (lv->state && STATEIMAGEMASKTOINDEX(lv->items[size_t(i)].state) && ImageList_GetIconSize(lv->state, &cx, &cy))
    w += cx;
  HIMAGELIST s = SmallList(hwnd, lv);
  if (s && ImageList_GetIconSize(s, &cx, &cy)) w += cx + 2;
  if (Report(hwnd) && s && ImageList_GetIconSize(s, &cx, &cy)) w += lv->items[size_t(i)].indent * cx;
  return w;
}

// The widest item's width, measured again whenever the items change.
int MeasureListColumn(HWND hwnd, ListView* lv) {
  int w = 40;
  for (int i = 0; i < Count(lv); ++i)
    w = std::max(w, IconsWidth(hwnd, lv, i) + CcTextWidth(hwnd, lv->font, TextOf(hwnd, lv, i, 0)) + 8);
  RECT c;
  GetClientRect(hwnd, &c);
  // One long label cannot make the column wider than the client area, and the result does not fall
  // below 40, so it can serve as a divisor.
  return std::min(w, std::max(static_cast<int>(c.right), 40));
}

int ListColumnWidth(HWND hwnd, ListView* lv) {
  // A width set through LVM_SETCOLUMNWIDTH wins. Otherwise the items are measured on first use,
  // which may ask the parent for texts, and the result is kept until UpdateScroll clears it.
  if (lv->listColumn > 0) return lv->listColumn;
  if (lv->autoColumn <= 0) lv->autoColumn = MeasureListColumn(hwnd, lv);
  return lv->autoColumn;
}

int RowsPerColumn(HWND hwnd, ListView* lv) {
  RECT c;
  GetClientRect(hwnd, &c);
  // At least 1 even in a very low window, because Bounds and others divide by it.
  return std::max(1, c.bottom / RowHeight(hwnd, lv));
}

int RowsShown(HWND hwnd, ListView* lv) {
  RECT c;
  GetClientRect(hwnd, &c);
  // Whole rows only: a client height of 200 with a header of 19 and rows of 17 shows 181 / 17 =
  // 10. It can be 0, so callers that page raise it to 1.
  return std::max(0, (c.bottom - HeaderHeight(hwnd, lv)) / RowHeight(hwnd, lv));
}

int ColumnsShown(HWND hwnd, ListView* lv) {
  RECT c;
  GetClientRect(hwnd, &c);
  return std::max(1, c.right / ListColumnWidth(hwnd, lv));
}

int ReportWidth(ListView* lv) {
  int w = 0;
  for (const LvColumn& c : lv->cols) w += c.cx;
  return w;
}

// Where item i lies: its whole cell (row in a report, cell in a list).
RECT Bounds(HWND hwnd, ListView* lv, int i) {
  int h = RowHeight(hwnd, lv);
  if (Report(hwnd)) {
    // Rows scrolled off get a y above the header's lower edge, possibly negative; Paint leaves
    // those out.
    int y = HeaderHeight(hwnd, lv) + (i - lv->top) * h;
    return RECT{0, y, std::max(ReportWidth(lv), 1), y + h};
  }
  int rpc = RowsPerColumn(hwnd, lv), w = ListColumnWidth(hwnd, lv);
  // Items fill a column before the next begins. With 4 rows per column and top 1, item 9 is in
  // column 9 / 4 - 1 = 1, row 1.
  int col = i / rpc - lv->top, row = i % rpc;
  return RECT{col * w, row * h, col * w + w, row * h + h};
}

RECT LabelRect(HWND hwnd, ListView* lv, int i) {
  RECT b = Bounds(hwnd, lv, i);
  int left = b.left + IconsWidth(hwnd, lv, i);
  if (Report(hwnd)) {
    int right = b.left + (lv->cols.empty() ? 0 : lv->cols[0].cx);
    // If the icons take more than the first column's width, the label becomes empty instead of
    // having its right edge left of its left one.
    return RECT{left, b.top, std::max(left, right), b.bottom};
  }
  int w = CcTextWidth(hwnd, lv->font, TextOf(hwnd, lv, i, 0)) + 6;
  return RECT{left, b.top, std::min(left + w, b.right), b.bottom};
}

void UpdateScroll(HWND hwnd, ListView* lv) {
  // Must come before ColumnsShown below, which would otherwise count columns with a width measured
  // from the former items.
  lv->autoColumn = 0;
  int total, page;
  int bar = Report(hwnd) ? SB_VERT : SB_HORZ;
  if (Report(hwnd)) {
    total = Count(lv);
    page = RowsShown(hwnd, lv);
  } else {
    int rpc = RowsPerColumn(hwnd, lv);
    // Rounded up so that a partly filled column counts: 10 items at 4 rows are (10 + 3) / 4 = 3
    // columns.
    total = (Count(lv) + rpc - 1) / rpc;
    page = ColumnsShown(hwnd, lv);
  }
  int maxTop = std::max(0, total - std::max(page, 1));
  // Done before the LVS_NOSCROLL return, since top has to stay valid whether or not a scroll bar
  // shows it. With 50 rows and a page of 10 the last possible top is 40.
  lv->top = std::clamp(lv->top, 0, maxTop);
  if (Style(hwnd) & LVS_NOSCROLL) return;
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  // The range includes its end, hence total - 1. Windows lets the thumb go to nMax - nPage + 1,
  // here 49 - 10 + 1 = 40, the same limit as maxTop.
  si.nMax = total > 0 ? total - 1 : 0;
  si.nPage = static_cast<UINT>(std::max(page, 1));
  si.nPos = lv->top;
  SetScrollInfo(hwnd, bar, &si, TRUE);
}

void Changed(HWND hwnd, ListView* lv) {
  UpdateScroll(hwnd, lv);
  Invalidate(hwnd);
}

std::string TextOf(HWND hwnd, ListView* lv, int i, int sub) {
  LvItem& it = lv->items[size_t(i)];
  // An item has as many texts as were set on it, so a column past them reads as empty.
  if (sub < 0 || sub >= static_cast<int>(it.texts.size())) return std::string();
  if (!it.callback[size_t(sub)]) return it.texts[size_t(sub)];
  char buffer[260] = {};
  NMLVDISPINFOA d{};
  d.item.mask = LVIF_TEXT;
  d.item.iItem = i;
  d.item.iSubItem = sub;
  d.item.lParam = it.param;
  d.item.pszText = buffer;
  d.item.cchTextMax = sizeof buffer;
  CcNotify(hwnd, LVN_GETDISPINFOA, &d.hdr);
  // The parent may fill the buffer or point pszText at a string of its own, so the answer is read
  // through the pointer and copied at once.
  std::string s = d.item.pszText && d.item.pszText != LPSTR_TEXTCALLBACKA ? std::string(d.item.pszText) : std::string();
  // With LVIF_DI_SETITEM the parent wants its answer kept, and it is not asked again. The item is
  // looked up anew because the handler may have added or removed items.
  if ((d.item.mask & LVIF_DI_SETITEM) && Valid(lv, i)) {
    lv->items[size_t(i)].texts[size_t(sub)] = s;
    lv->items[size_t(i)].callback[size_t(sub)] = false;
  }
  return s;
}

// The index must be valid. An I_IMAGECALLBACK image is asked of the parent at each call and not
// stored; an unanswered request gives image 0.
int ImageOf(HWND hwnd, ListView* lv, int i) {
  LvItem& it = lv->items[size_t(i)];
  if (it.image != I_IMAGECALLBACK) return it.image;
  NMLVDISPINFOA d{};
  d.item.mask = LVIF_IMAGE;
  d.item.iItem = i;
  d.item.lParam = it.param;
  CcNotify(hwnd, LVN_GETDISPINFOA, &d.hdr);
  return d.item.iImage;
}

LRESULT NotifyItem(HWND hwnd, ListView* lv, UINT code, int i, UINT newState, UINT oldState, UINT changed, int sub = 0,
                   POINT at = POINT{0, 0}) {
  NMLISTVIEW nm{};
  nm.iItem = i;
  nm.iSubItem = sub;
  nm.uNewState = newState;
  nm.uOldState = oldState;
  nm.uChanged = changed;
  nm.ptAction = at;
  // Notices about the list as a whole pass -1 as the item and carry 0 here.
  nm.lParam = Valid(lv, i) ? lv->items[size_t(i)].param : 0;
  return CcNotify(hwnd, code, &nm.hdr);
}

// Changes the state bits of one item with the parent's say.
bool SetState(HWND hwnd, ListView* lv, int i, UINT state, UINT mask) {
  if (!Valid(lv, i)) return false;
  UINT old = lv->items[size_t(i)].state;
  // Bits outside the mask keep their value: focused and selected is 3, so state 0 with mask
  // LVIS_SELECTED (2) leaves 1, focused alone.
  UINT now = (old & ~mask) | (state & mask);
  // No change counts as success and sends no notification.
  if (now == old) return true;
  if (NotifyItem(hwnd, lv, LVN_ITEMCHANGING, i, now, old, LVIF_STATE)) return false;
  // The handler of LVN_ITEMCHANGING may have deleted items, so the index is tested again before
  // the write.
  if (!Valid(lv, i)) return false;
  // Written before the other items lose their focus or selection, so a handler called for them
  // finds this one already set. Those nested calls just clear bits and therefore start no further
  // loops.
  lv->items[size_t(i)].state = now;
  // One focused item; one selected item with LVS_SINGLESEL.
  if ((now & LVIS_FOCUSED) && !(old & LVIS_FOCUSED))
    for (int j = 0; j < Count(lv); ++j)
      if (j != i && (lv->items[size_t(j)].state & LVIS_FOCUSED)) SetState(hwnd, lv, j, 0, LVIS_FOCUSED);
  if ((Style(hwnd) & LVS_SINGLESEL) && (now & LVIS_SELECTED) && !(old & LVIS_SELECTED))
    for (int j = 0; j < Count(lv); ++j)
      if (j != i && (lv->items[size_t(j)].state & LVIS_SELECTED)) SetState(hwnd, lv, j, 0, LVIS_SELECTED);
  Invalidate(hwnd);
  // Comes after the notices for the items that lost the focus or selection, so at this point the
  // parent can read the final selection.
  NotifyItem(hwnd, lv, LVN_ITEMCHANGED, i, now, old, LVIF_STATE);
  return true;
}

int Focused(ListView* lv) {
  for (int i = 0; i < Count(lv); ++i)
    if (lv->items[size_t(i)].state & LVIS_FOCUSED) return i;
  return -1;
}

void EnsureVisible(HWND hwnd, ListView* lv, int i) {
  if (!Valid(lv, i)) return;
  if (Report(hwnd)) {
    int page = std::max(RowsShown(hwnd, lv), 1);
    // Scrolls as little as possible: with top 0 and a page of 10, item 12 gives top 3, which shows
    // rows 3 to 12. An item already in view leaves top alone.
    if (i < lv->top) lv->top = i;
    if (i >= lv->top + page) lv->top = i - page + 1;
  } else {
    int col = i / RowsPerColumn(hwnd, lv), page = ColumnsShown(hwnd, lv);
    if (col < lv->top) lv->top = col;
    if (col >= lv->top + page) lv->top = col - page + 1;
  }
  Changed(hwnd, lv);
}

// Selects item i the way a click or a key does: alone, toggled (Ctrl) or
// as a range from the anchor (Shift); the item takes the focus.
void Choose(HWND hwnd, ListView* lv, int i, bool ctrl, bool shift, bool keyboardCtrlMove = false) {
  if (!Valid(lv, i)) return;
  bool single = (Style(hwnd) & LVS_SINGLESEL) != 0;
  // With LVS_SINGLESEL the modifiers mean nothing, and each choice follows the plain path.
  if (single) ctrl = shift = false;
  if (keyboardCtrlMove) {
    // Ctrl with a movement key moves the focus alone; selection and anchor stay, so that Space can
    // then toggle the item reached.
    SetState(hwnd, lv, i, LVIS_FOCUSED, LVIS_FOCUSED);
  } else if (shift && Valid(lv, lv->mark)) {
    // The mark is not moved here, so further Shift choices keep measuring from the same anchor.
    // With mark 5 and i 2 the range is 2 to 5, and what lies outside it is deselected first.
    int lo = std::min(lv->mark, i), hi = std::max(lv->mark, i);
    for (int j = 0; j < Count(lv); ++j)
      if ((j < lo || j > hi) && (lv->items[size_t(j)].state & LVIS_SELECTED)) SetState(hwnd, lv, j, 0, LVIS_SELECTED);
    for (int j = lo; j <= hi; ++j)
      if (j != i) SetState(hwnd, lv, j, LVIS_SELECTED, LVIS_SELECTED);
    // The chosen item comes last and takes the focus in the same change as its selection.
    SetState(hwnd, lv, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  } else if (ctrl) {
    UINT sel = lv->items[size_t(i)].state & LVIS_SELECTED;
    // The exclusive or flips the selected bit. For a selected item the new state is LVIS_FOCUSED
    // alone under a mask of both bits, so it is deselected yet focused.
    SetState(hwnd, lv, i, (sel ^ LVIS_SELECTED) | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    lv->mark = i;
  } else {
    for (int j = 0; j < Count(lv); ++j)
      if (j != i && (lv->items[size_t(j)].state & LVIS_SELECTED)) SetState(hwnd, lv, j, 0, LVIS_SELECTED);
    SetState(hwnd, lv, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    lv->mark = i;
  }
  EnsureVisible(hwnd, lv, i);
}

// Returns the item or -1 and fills flags, which must not be null; sub may be null. Points outside
// the client area get direction flags, which may combine, such as above and to the left.
int HitTest(HWND hwnd, ListView* lv, POINT pt, UINT* flags, int* sub) {
  RECT c;
  GetClientRect(hwnd, &c);
  UINT f = 0;
  if (pt.y < 0) f |= LVHT_ABOVE;
  if (pt.y >= c.bottom) f |= LVHT_BELOW;
  if (pt.x < 0) f |= LVHT_TOLEFT;
  if (pt.x >= c.right) f |= LVHT_TORIGHT;
  if (sub) *sub = 0;
  if (f) {
    *flags = f;
    return -1;
  }
  int h = RowHeight(hwnd, lv), i;
  if (Report(hwnd)) {
    if (pt.y < HeaderHeight(hwnd, lv)) {
      *flags = LVHT_NOWHERE;
      return -1;
    }
    // The inverse of Bounds for a report: whole rows below the header, counted from the first one
    // shown.
    i = lv->top + (pt.y - HeaderHeight(hwnd, lv)) / h;
  } else {
    int w = ListColumnWidth(hwnd, lv), rpc = RowsPerColumn(hwnd, lv);
    int row = pt.y / h;
    // The strip left under the last full row of a list belongs to no item; without this test its
    // points would count as items of the next column.
    if (row >= rpc) {
      *flags = LVHT_NOWHERE;
      return -1;
    }
    // Undoes the arithmetic in Bounds: with top 1, 4 rows per column and a point in shown column
    // 1, row 1, the item is (1 + 1) * 4 + 1 = 9.
    i = (lv->top + pt.x / w) * rpc + row;
  }
  if (!Valid(lv, i)) {
    *flags = LVHT_NOWHERE;
    return -1;
  }
  RECT b = Bounds(hwnd, lv, i);
  RECT label = LabelRect(hwnd, lv, i);
  int x = b.left + 2;
  int cx, cy;
  int stateEnd = x;
  if (lv->state && STATEIMAGEMASKTOINDEX(lv->items[size_t(i)].state) && ImageList_GetIconSize(lv->state, &cx, &cy))
    stateEnd += cx;
  if (sub && Report(hwnd)) {
    int left = 0;
    for (size_t k = 0; k < lv->cols.size(); ++k) {
      // Filled in even when the point then misses the label; LVM_SUBITEMHITTEST relies on that to
      // find cells beyond the first column.
      if (pt.x >= left && pt.x < left + lv->cols[k].cx) *sub = static_cast<int>(k);
      left += lv->cols[k].cx;
    }
  }
  // With full row selection the margin before the icons and the cells after the label count as
  // label, so a click there selects.
  bool fullRow = (lv->ex & LVS_EX_FULLROWSELECT) != 0;
  if (pt.x < x) {
    f = fullRow ? LVHT_ONITEMLABEL : LVHT_NOWHERE;
  } else if (pt.x < stateEnd) {
    f = LVHT_ONITEMSTATEICON;
  } else if (pt.x < label.left) {
    f = LVHT_ONITEMICON;
  } else if (pt.x < label.right) {
    f = LVHT_ONITEMLABEL;
  } else {
    f = (fullRow && Report(hwnd) && pt.x < b.right) ? LVHT_ONITEMLABEL : LVHT_NOWHERE;
  }
  *flags = f;
  return f == LVHT_NOWHERE ? -1 : i;
}

// ---------------------------------------------------------------------------
// Painting

void MakeCheckImages(ListView* lv) {
  // Made once and then kept, even if the check box style is switched off and on again.
  if (lv->ownChecks) return;
  const int s = 13;
  lv->ownChecks = ImageList_Create(s, s, ILC_COLOR32 | ILC_MASK, 3, 1);
  HDC mem = CreateCompatibleDC(nullptr);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = s * 3;
  bi.bmiHeader.biHeight = -s;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  HBITMAP bm = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, nullptr, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, bm);
  const COLORREF key = RGB(255, 0, 255);
  // Image 0 stays entirely in the key colour and so becomes transparent. That puts the empty box
  // at 1 and the checked one at 2, and a state index can be used as image index directly.
  CcFill(mem, RECT{0, 0, s * 3, s}, key);
  for (int k = 1; k < 3; ++k) {
    // A filled square with a smaller one inside leaves a frame one pixel wide. For the checked
    // image, k = 2, the box spans 26 to 39, its inside 27 to 38, and the mark 29 to 36.
    CcFill(mem, RECT{k * s, 0, k * s + s, s}, GetSysColor(COLOR_WINDOWTEXT));
    CcFill(mem, RECT{k * s + 1, 1, k * s + s - 1, s - 1}, GetSysColor(COLOR_WINDOW));
    if (k == 2) CcFill(mem, RECT{k * s + 3, 3, k * s + s - 3, s - 3}, GetSysColor(COLOR_WINDOWTEXT));
  }
  // The bitmap has to leave the DC first, since GetDIBits, which ImageList_AddMasked uses to read
  // it, requires one that is not selected.
  SelectObject(mem, old);
  ImageList_AddMasked(lv->ownChecks, bm, key);
  DeleteObject(bm);
  DeleteDC(mem);
}

void DrawItem(HWND hwnd, ListView* lv, HDC dc, int i, bool focused) {
  DWORD style = Style(hwnd);
  const LvItem& it = lv->items[size_t(i)];
  RECT b = Bounds(hwnd, lv, i);
  RECT label = LabelRect(hwnd, lv, i);
  int h = b.bottom - b.top;
  int x = b.left + 2, cx, cy;
  if (Report(hwnd)) {
    HIMAGELIST s = SmallList(hwnd, lv);
    // Indent, state image and small image follow one another as IconsWidth adds them up, which is
    // where the label begins.
    if (s && ImageList_GetIconSize(s, &cx, &cy)) x += it.indent * cx;
  }
  if (lv->state && STATEIMAGEMASKTOINDEX(it.state) && ImageList_GetIconSize(lv->state, &cx, &cy)) {
    CcDrawImage(lv->state, static_cast<int>(STATEIMAGEMASKTOINDEX(it.state)), dc, x, b.top + (h - cy) / 2,
                ILD_TRANSPARENT);
    x += cx;
  }
  HIMAGELIST s = SmallList(hwnd, lv);
  // Without the focus a selection shows only under LVS_SHOWSELALWAYS, and then in the grey button
  // colours chosen below.
  bool selected = (it.state & LVIS_SELECTED) && (focused || (style & LVS_SHOWSELALWAYS));
  bool hot = (it.state & LVIS_DROPHILITED) != 0;
  if (s && ImageList_GetIconSize(s, &cx, &cy))
    CcDrawImage(s, ImageOf(hwnd, lv, i), dc, x, b.top + (h - cy) / 2,
                ILD_TRANSPARENT | ((selected && focused) || hot ? ILD_BLEND50 : 0));
  COLORREF fore = lv->fore == CLR_NONE ? GetSysColor(COLOR_WINDOWTEXT) : lv->fore;
  COLORREF textColour = fore;
  RECT mark = label;
  if (Report(hwnd) && (lv->ex & LVS_EX_FULLROWSELECT)) mark.right = b.right;
  if (selected || hot) {
    bool strong = focused || hot;
    CcFill(dc, mark, GetSysColor(strong ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
    textColour = GetSysColor(strong ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT);
  } else if (lv->textBack != CLR_NONE) {
    CcFill(dc, label, lv->textBack);
  }
  // While a label is edited its text is left out, or it could show beside the edit box that covers
  // it.
  if (i != lv->editing)
    CcText(dc, TextOf(hwnd, lv, i, 0), RECT{label.left + 2, label.top, label.right - 2, label.bottom},
           DT_LEFT | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS, textColour);
  if (Report(hwnd)) {
    // The first column was drawn above as icons and label, so the cells start after it with
    // sub-item texts, each 6 pixels in from both sides.
    int left = lv->cols.empty() ? 0 : lv->cols[0].cx;
    for (size_t k = 1; k < lv->cols.size(); ++k) {
      const LvColumn& col = lv->cols[k];
      RECT r{left + 6, b.top, left + col.cx - 6, b.bottom};
      UINT align = (col.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT    ? DT_RIGHT
                   : (col.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER ? DT_CENTER
                                                                      : DT_LEFT;
      bool rowMarked = (selected || hot) && (lv->ex & LVS_EX_FULLROWSELECT);
      CcText(dc, TextOf(hwnd, lv, i, col.subItem), r, align | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS,
             rowMarked ? textColour : fore);
      left += col.cx;
    }
  }
  if (focused && (it.state & LVIS_FOCUSED) && i != lv->editing) DrawFocusRect(dc, &mark);
}

void Paint(HWND hwnd, ListView* lv, HDC dc) {
  RECT c;
  GetClientRect(hwnd, &c);
  CcFill(dc, c, lv->back == CLR_NONE ? GetSysColor(COLOR_WINDOW) : lv->back);
  HGDIOBJ oldFont = SelectObject(dc, CcFont(lv->font));
  // The label edit is a child window with the focus of its own; counting it as the list's keeps
  // the selection in its strong colour during an edit.
  bool focused = GetFocus() == hwnd || (lv->edit && GetFocus() == lv->edit);
  for (int i = 0; i < Count(lv); ++i) {
    RECT b = Bounds(hwnd, lv, i);
    if (b.bottom <= HeaderHeight(hwnd, lv) || b.right <= 0) continue;
    if (b.top >= c.bottom || b.left >= c.right) {
      // Report rows run downwards, so the first one below the window ends the loop. In a list the
      // next item may start a new column at the top, so the search goes on.
      if (Report(hwnd)) break;
      continue;
    }
    DrawItem(hwnd, lv, dc, i, focused);
  }
  if (Report(hwnd) && (lv->ex & LVS_EX_GRIDLINES)) {
    COLORREF grid = GetSysColor(COLOR_BTNFACE);
    int h = RowHeight(hwnd, lv);
    // Each line takes the last pixel row of an item row. The lines run down to the bottom of the
    // window, past the last item.
    for (int y = HeaderHeight(hwnd, lv) + h - 1; y < c.bottom; y += h) CcFill(dc, RECT{0, y, c.right, y + 1}, grid);
    int x = 0;
    for (const LvColumn& col : lv->cols) {
      x += col.cx;
      CcFill(dc, RECT{x - 1, HeaderHeight(hwnd, lv), x, c.bottom}, grid);
    }
  }
  // The header is painted last and so covers whatever rows or grid lines reach into its strip.
  int hh = HeaderHeight(hwnd, lv);
  if (hh) {
    CcFillSys(dc, RECT{0, 0, c.right, hh}, COLOR_BTNFACE);
    int x = 0;
    for (const LvColumn& col : lv->cols) {
      RECT r{x, 0, x + col.cx, hh};
      CcEdge(dc, r, true);
      UINT align = (col.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT    ? DT_RIGHT
                   : (col.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER ? DT_CENTER
                                                                      : DT_LEFT;
      CcText(dc, col.text, RECT{r.left + 6, r.top, r.right - 6, r.bottom},
             align | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS, GetSysColor(COLOR_BTNTEXT));
      x += col.cx;
    }
  }
  SelectObject(dc, oldFont);
}

// ---------------------------------------------------------------------------
// Label editing

void EndEdit(HWND hwnd, ListView* lv, bool cancel);

LRESULT CALLBACK EditSubclass(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND list = GetParent(edit);
  ListView* lv = list ? CcData<ListView>(list) : nullptr;
  // The edit's former window procedure, stored by BeginEdit as a window property so that this
  // function can pass messages on.
  auto base = reinterpret_cast<WNDPROC>(GetPropA(edit, "CcEditProc"));
  if (!base) base = DefWindowProcA;
  // Once EndEdit has cleared lv->edit the control acts as an ordinary edit until it is gone. The
  // property is removed at WM_NCDESTROY, after base has been read from it.
  if (!lv || lv->edit != edit) {
    if (message == WM_NCDESTROY) RemovePropA(edit, "CcEditProc");
    return CallWindowProcA(base, edit, message, wParam, lParam);
  }
  switch (message) {
    case WM_GETDLGCODE:
      // Keeps a dialog from taking Enter and Escape for its default and cancel buttons, so that
      // they arrive below as WM_KEYDOWN.
      return DLGC_WANTALLKEYS | CallWindowProcA(base, edit, message, wParam, lParam);
    case WM_KEYDOWN:
      if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
        // EndEdit destroys this window, so the key must not be passed on to the edit's own
        // procedure afterwards.
        EndEdit(list, lv, wParam == VK_ESCAPE);
        return 0;
      }
      break;
    case WM_CHAR:
      if (wParam == '\r' || wParam == 0x1B) return 0;
      break;
    case WM_KILLFOCUS: {
      // The edit handles the loss of focus first, while its window still exists. The test after it
      // skips an edit that has already ended.
      LRESULT r = CallWindowProcA(base, edit, message, wParam, lParam);
      if (lv->edit == edit) EndEdit(list, lv, false);
      return r;
    }
  }
  return CallWindowProcA(base, edit, message, wParam, lParam);
}

HWND BeginEdit(HWND hwnd, ListView* lv, int i) {
  // An edit still open is finished as if accepted, which may run the parent's code; the index is
  // therefore tested after it.
  if (lv->edit) EndEdit(hwnd, lv, false);
  if (!Valid(lv, i)) return nullptr;
  // Scrolling comes before LabelRect, or the edit box would be placed where the label was before.
  EnsureVisible(hwnd, lv, i);
  std::string text = TextOf(hwnd, lv, i, 0);
  NMLVDISPINFOA d{};
  d.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
  d.item.iItem = i;
  d.item.lParam = lv->items[size_t(i)].param;
  d.item.state = lv->items[size_t(i)].state;
  d.item.pszText = text.data();
  d.item.cchTextMax = static_cast<int>(text.size()) + 1;
  // A non-zero answer refuses the edit. The index is checked again since the handler may have
  // removed the item.
  if (CcNotify(hwnd, LVN_BEGINLABELEDITA, &d.hdr) || !Valid(lv, i)) return nullptr;
  RECT r = LabelRect(hwnd, lv, i);
  RECT c;
  GetClientRect(hwnd, &c);
  // Leaves room to type but stays inside the window. A label 40 wide gets 64; if it starts at 150
  // in a client area of 200, the box is cut to 50.
  int width = std::max<int>(r.right - r.left + 24, 60);
  if (r.left + width > c.right) width = std::max<int>(c.right - r.left, 30);
  HWND edit = CreateWindowExA(0, "Edit", text.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, r.left,
                              r.top - 1, width, r.bottom - r.top + 2, hwnd, reinterpret_cast<HMENU>(1), nullptr, nullptr);
  if (!edit) return nullptr;
  SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(CcFont(lv->font)), FALSE);
  // 259 characters and the terminator fill the 260 bytes that TextOf offers for a callback text.
  SendMessageA(edit, EM_LIMITTEXT, 259, 0);
  // SetWindowLongPtrA returns the procedure it replaces, and that value is what EditSubclass later
  // reads back and calls.
  SetPropA(edit, "CcEditProc",
           reinterpret_cast<HANDLE>(SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditSubclass))));
  lv->edit = edit;
  lv->editing = i;
  SendMessageA(edit, EM_SETSEL, 0, -1);
  SetFocus(edit);
  Invalidate(hwnd);
  return edit;
}

// LVN_ENDLABELEDIT with the text (null when cancelled); a non-zero answer
// takes it.  The parent may open a new edit from its handler.
void EndEdit(HWND hwnd, ListView* lv, bool cancel) {
  HWND edit = lv->edit;
  if (!edit) return;
  int i = lv->editing;
  // Cleared before anything else runs: destroying the edit takes its focus away, and the
  // WM_KILLFOCUS that follows would otherwise enter here a second time. It also lets the parent's
  // handler start a new edit.
  lv->edit = nullptr;
  lv->editing = -1;
  int len = GetWindowTextLengthA(edit);
  std::string text(static_cast<size_t>(len) + 1, '\0');
  GetWindowTextA(edit, text.data(), len + 1);
  // One byte more than the length was reserved for the terminator; this cuts the string back to
  // the text itself.
  text.resize(std::strlen(text.c_str()));
  if (Valid(lv, i)) {
    NMLVDISPINFOA d{};
    d.item.mask = LVIF_TEXT | LVIF_PARAM;
    d.item.iItem = i;
    d.item.lParam = lv->items[size_t(i)].param;
    d.item.pszText = cancel ? nullptr : text.data();
    d.item.cchTextMax = cancel ? 0 : static_cast<int>(text.size()) + 1;
    LRESULT accept = CcNotify(hwnd, LVN_ENDLABELEDITA, &d.hdr);
    // Both consent and a still valid index are needed. The new text also ends a callback label,
    // which is held as stored text from then on.
    if (!cancel && accept && Valid(lv, i)) {
      lv->items[size_t(i)].texts[0] = text;
      lv->items[size_t(i)].callback[0] = false;
    }
  }
  // Read before the window is destroyed. If the handler opened another edit, the focus is already
  // there, and this keeps the list from taking it back.
  bool hadFocus = GetFocus() == edit;
  DestroyWindow(edit);
  if (hadFocus && IsWindow(hwnd)) SetFocus(hwnd);
  Invalidate(hwnd);
}

// ---------------------------------------------------------------------------
// Items and columns

void Grow(LvItem& it, size_t subs) {
  if (it.texts.size() < subs) {
    it.texts.resize(subs);
    it.callback.resize(subs, false);
  }
}

// sub must not be negative. LPSTR_TEXTCALLBACKA is a marker and not a string, so it is recognised
// before the pointer is read as text.
void TakeText(LvItem& it, int sub, LPCSTR text) {
  Grow(it, static_cast<size_t>(sub) + 1);
  bool cb = text == LPSTR_TEXTCALLBACKA;
  it.callback[size_t(sub)] = cb;
  it.texts[size_t(sub)] = cb ? std::string() : CcString(text);
}

// Compares without regard to case, and a text that is the start of another sorts before it: "abc"
// against "ABD" gives -1, as does "ab" against "abc".
int CompareText(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t k = 0; k < n; ++k) {
    int ca = std::tolower(static_cast<unsigned char>(a[k])), cb = std::tolower(static_cast<unsigned char>(b[k]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int Insert(HWND hwnd, ListView* lv, const LVITEMA* in) {
  if (!in || in->iSubItem != 0) return -1;
  LvItem it;
  if (in->mask & LVIF_TEXT) TakeText(it, 0, in->pszText);
  if (in->mask & LVIF_IMAGE) it.image = in->iImage;
  if (in->mask & LVIF_PARAM) it.param = in->lParam;
  if (in->mask & LVIF_INDENT) it.indent = in->iIndent;
  if (in->mask & LVIF_STATE) it.state = in->state & in->stateMask;
  // With check boxes on, a new item without a state image of its own starts at index 1, the empty
  // box.
  if ((lv->ex & LVS_EX_CHECKBOXES) && !(it.state & LVIS_STATEIMAGEMASK)) it.state |= INDEXTOSTATEIMAGEMASK(1);
  int at = std::clamp(in->iItem, 0, Count(lv));
  DWORD style = Style(hwnd);
  // A sorted list picks the place itself and ignores iItem. An item with a callback label has no
  // text to compare here and goes where the caller asked.
  if ((style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) && !it.callback[0]) {
    bool down = (style & LVS_SORTDESCENDING) != 0;
    at = 0;
    while (at < Count(lv)) {
      int cmp = CompareText(TextOf(hwnd, lv, at, 0), it.texts[0]);
      // Stops at the first item that belongs after the new one, so equal texts keep the order in
      // which they were inserted. The list is assumed to be in order already.
      if (down ? cmp < 0 : cmp > 0) break;
      ++at;
    }
  }
  if (it.state & LVIS_FOCUSED)
    for (LvItem& other : lv->items) other.state &= ~LVIS_FOCUSED;
  lv->items.insert(lv->items.begin() + at, it);
  // Anchor and edited item are held as indices, so those at or after the new place move up by one.
  // The value -1 is below any place and stays.
  if (lv->mark >= at) ++lv->mark;
  if (lv->editing >= at) ++lv->editing;
  // Sent once the item is in the list, so that the handler can query it by index.
  NotifyItem(hwnd, lv, LVN_INSERTITEM, at, 0, 0, 0);
  Changed(hwnd, lv);
  return at;
}

// Removes one item but leaves scrolling and repainting to the caller, which follows with Changed.
void Delete(HWND hwnd, ListView* lv, int i) {
  if (lv->editing == i) EndEdit(hwnd, lv, true);
  // Sent while the item still exists, so the parent can look up its value and free what hangs on
  // it. Its handler may change the list, hence the check that follows.
  NotifyItem(hwnd, lv, LVN_DELETEITEM, i, 0, 0, 0);
  if (!Valid(lv, i)) return;
  lv->items.erase(lv->items.begin() + i);
  if (lv->mark == i)
    lv->mark = -1;
  else if (lv->mark > i)
    --lv->mark;
  // The edited item moved down by one place; without this the edit would end on its neighbour.
  if (lv->editing > i) --lv->editing;
}

bool SetItem(HWND hwnd, ListView* lv, const LVITEMA* in) {
  if (!in || !Valid(lv, in->iItem) || in->iSubItem < 0) return false;
  LvItem& it = lv->items[size_t(in->iItem)];
  if (in->mask & LVIF_TEXT) TakeText(it, in->iSubItem, in->pszText);
  // A sub-item has nothing but a text of its own; the other fields belong to the whole item and
  // are ignored for it.
  if (in->iSubItem == 0) {
    if (in->mask & LVIF_IMAGE) it.image = in->iImage;
    if (in->mask & LVIF_PARAM) it.param = in->lParam;
    if (in->mask & LVIF_INDENT) it.indent = in->iIndent;
    if (in->mask & LVIF_STATE) {
      Changed(hwnd, lv);
      // The state goes through the parent, so the result can be false although the other fields
      // have already been applied.
      return SetState(hwnd, lv, in->iItem, in->state, in->stateMask);
    }
  }
  Changed(hwnd, lv);
  return true;
}

bool GetItem(HWND hwnd, ListView* lv, LVITEMA* out) {
  if (!out || !Valid(lv, out->iItem) || out->iSubItem < 0) return false;
  LvItem& it = lv->items[size_t(out->iItem)];
  if (out->mask & LVIF_TEXT) {
    std::string s = TextOf(hwnd, lv, out->iItem, out->iSubItem);
    CcCopyOut(s, out->pszText, out->cchTextMax);
  }
  if (out->mask & LVIF_IMAGE) out->iImage = out->iSubItem == 0 ? ImageOf(hwnd, lv, out->iItem) : 0;
  // The value, indent and state are the item's even when a sub-item is asked for.
  if (out->mask & LVIF_PARAM) out->lParam = it.param;
  if (out->mask & LVIF_INDENT) out->iIndent = it.indent;
  if (out->mask & LVIF_STATE) out->state = it.state & out->stateMask;
  return true;
}

int NextItem(HWND hwnd, ListView* lv, int start, UINT flags) {
  UINT want = 0;
  if (flags & LVNI_FOCUSED) want |= LVIS_FOCUSED;
  if (flags & LVNI_SELECTED) want |= LVIS_SELECTED;
  if (flags & LVNI_CUT) want |= LVIS_CUT;
  if (flags & LVNI_DROPHILITED) want |= LVIS_DROPHILITED;
  // All the wanted bits must be set together; with none wanted each valid item fits.
  auto fits = [&](int i) { return Valid(lv, i) && (lv->items[size_t(i)].state & want) == want; };
  UINT dir = flags & (LVNI_ABOVE | LVNI_BELOW | LVNI_TOLEFT | LVNI_TORIGHT);
  if (dir) {
    if (!Valid(lv, start)) return -1;
    int step = 1;
    if (Report(hwnd)) {
      if (dir & (LVNI_TOLEFT | LVNI_TORIGHT)) return -1;
      step = (dir & LVNI_ABOVE) ? -1 : 1;
    } else {
      int rpc = RowsPerColumn(hwnd, lv);
      // In a list, above and below are neighbouring indices, while left and right are a whole
      // column away: with 4 rows per column, item 6 has item 2 to its left and item 10 to its
      // right.
      step = (dir & LVNI_ABOVE) ? -1 : (dir & LVNI_BELOW) ? 1 : (dir & LVNI_TOLEFT) ? -rpc : rpc;
    }
    for (int i = start + step; Valid(lv, i); i += step)
      if (fits(i)) return i;
    return -1;
  }
  // The start itself is not considered, so passing back the last result walks through all matches;
  // -1 begins at item 0.
  for (int i = start < 0 ? 0 : start + 1; i < Count(lv); ++i)
    if (fits(i)) return i;
  return -1;
}

int Find(HWND hwnd, ListView* lv, int start, const LVFINDINFOA* f) {
  if (!f || Count(lv) == 0) return -1;
  int n = Count(lv);
  int first = start < 0 ? 0 : start + 1;
  // The search begins after start. With 5 items and start 2 it covers 3 and 4; with LVFI_WRAP it
  // goes on through 0, 1 and 2, so start comes last.
  int span = (f->flags & LVFI_WRAP) ? n : n - first;
  for (int k = 0; k < span; ++k) {
    int i = (first + k) % n;
    if (f->flags & LVFI_PARAM) {
      if (lv->items[size_t(i)].param == f->lParam) return i;
      continue;
    }
    if ((f->flags & (LVFI_STRING | LVFI_PARTIAL)) && f->psz) {
      std::string text = TextOf(hwnd, lv, i, 0);
      std::string want = f->psz;
      // For a partial match the item's text is cut to the length wanted, and CompareText then
      // ignores case for it too.
      if (f->flags & LVFI_PARTIAL) text = text.substr(0, want.size());
      if (CompareText(text, want) == 0) return i;
    }
  }
  return -1;
}

int AutoWidth(HWND hwnd, ListView* lv, int col, bool header) {
  int w = 0;
  if (col < 0 || col >= static_cast<int>(lv->cols.size())) return 0;
  int sub = lv->cols[size_t(col)].subItem;
  for (int i = 0; i < Count(lv); ++i) {
    // The 12 is the margin of 6 on both sides that DrawItem leaves in a cell; the first column
    // also has to hold the icons.
    int iw = CcTextWidth(hwnd, lv->font, TextOf(hwnd, lv, i, sub)) + 12 + (col == 0 ? IconsWidth(hwnd, lv, i) : 0);
    w = std::max(w, iw);
  }
  if (header) {
    w = std::max(w, CcTextWidth(hwnd, lv->font, lv->cols[size_t(col)].text) + 12);
    // The last column fills what is left of the width.
    if (col + 1 == static_cast<int>(lv->cols.size())) {
      RECT c;
      GetClientRect(hwnd, &c);
      // The width of all the other columns: in a client area of 300 where they take 180, the last
      // column becomes at least 120.
      int left = ReportWidth(lv) - lv->cols[size_t(col)].cx;
      w = std::max(w, static_cast<int>(c.right) - left);
    }
  }
  return w;
}

void Key(HWND hwnd, ListView* lv, WPARAM vk) {
  NMLVKEYDOWN kd{};
  kd.wVKey = static_cast<WORD>(vk);
  CcNotify(hwnd, LVN_KEYDOWN, &kd.hdr);
  // The parent was told of the key first, and its handler may have destroyed the window or emptied
  // the list.
  if (!IsWindow(hwnd) || Count(lv) == 0) return;
  bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
  int cur = Focused(lv);
  int rpc = Report(hwnd) ? 1 : RowsPerColumn(hwnd, lv);
  // A page is one row, or one column of a list, less than what is shown, so that something
  // familiar stays in view: 10 rows shown make steps of 9.
  int page = Report(hwnd) ? std::max(RowsShown(hwnd, lv) - 1, 1) : rpc * std::max(ColumnsShown(hwnd, lv) - 1, 1);
  int to = -2;
  switch (vk) {
    case VK_UP: to = cur - 1; break;
    case VK_DOWN: to = cur + 1; break;
    case VK_LEFT: if (!Report(hwnd)) to = cur - rpc; break;
    case VK_RIGHT: if (!Report(hwnd)) to = cur + rpc; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = Count(lv) - 1; break;
    case VK_PRIOR: to = cur - page; break;
    case VK_NEXT: to = cur + page; break;
    case VK_SPACE:
      if (cur < 0) break;
      if (lv->ex & LVS_EX_CHECKBOXES) {
        UINT idx = STATEIMAGEMASKTOINDEX(lv->items[size_t(cur)].state);
        // Index 2 is the checked box, so it goes back to 1, and any other index becomes 2. Passing
        // the change through SetState lets the parent refuse it.
        SetState(hwnd, lv, cur, INDEXTOSTATEIMAGEMASK(idx == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
      } else if (ctrl) {
        Choose(hwnd, lv, cur, true, false);
      } else {
        Choose(hwnd, lv, cur, false, false);
      }
      break;
    case 'A':
      if (ctrl && !(Style(hwnd) & LVS_SINGLESEL))
        for (int i = 0; i < Count(lv); ++i) SetState(hwnd, lv, i, LVIS_SELECTED, LVIS_SELECTED);
      break;
    case VK_F2:
      if (cur >= 0 && (Style(hwnd) & LVS_EDITLABELS)) BeginEdit(hwnd, lv, cur);
      break;
    case VK_RETURN:
      CcNotifyCode(hwnd, NM_RETURN);
      break;
  }
  if (to == -2) return;
  to = std::clamp(to, 0, Count(lv) - 1);
  if (cur < 0) to = 0;
  // Shift extends the range from the anchor; Ctrl without Shift moves the focus and leaves the
  // selection.
  Choose(hwnd, lv, to, false, shift, ctrl && !shift);
}

// The item may be -1, which tells the parent of a click on empty space.
LRESULT NotifyActivate(HWND hwnd, UINT code, int i, POINT pt) {
  NMITEMACTIVATE nm{};
  nm.iItem = i;
  nm.ptAction = pt;
  UINT keys = 0;
  if (GetKeyState(VK_CONTROL) < 0) keys |= LVKF_CONTROL;
  if (GetKeyState(VK_SHIFT) < 0) keys |= LVKF_SHIFT;
  if (GetKeyState(VK_MENU) < 0) keys |= LVKF_ALT;
  nm.uKeyFlags = keys;
  return CcNotify(hwnd, code, &nm.hdr);
}

void ScrollTo(HWND hwnd, ListView* lv, int to) {
  int old = lv->top;
  lv->top = to;
  // UpdateScroll brings any target into range, so callers may pass positions below zero or far
  // beyond the end. The list is repainted only if top really moved.
  UpdateScroll(hwnd, lv);
  if (lv->top != old) Invalidate(hwnd);
}

LRESULT CALLBACK ListViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  ListView* lv = CcData<ListView>(hwnd);
  if (!lv && message != WM_NCCREATE) return DefWindowProcA(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_NCCREATE:
      // The state is created with the first message that can hold it. The break passes the message
      // on to DefWindowProcA, whose answer lets creation go ahead.
      CcSetData(hwnd, new ListView);
      break;
    case WM_NCDESTROY:
      // The check images may also stand in lv->state; the loop below leaves them out so that they
      // are not destroyed twice.
      if (lv->ownChecks) ImageList_Destroy(lv->ownChecks);
      if (!(Style(hwnd) & LVS_SHAREIMAGELISTS)) {
        // The lists belong to the control unless they are shared.
        for (HIMAGELIST l : {lv->normal, lv->small, lv->state})
          if (l && l != lv->ownChecks) ImageList_Destroy(l);
      }
      delete lv;
      CcSetData<ListView>(hwnd, nullptr);
      break;
    case WM_DESTROY:
      // The edit is a child and is destroyed along with the list; forgetting it here stops
      // EditSubclass from ending it as a normal edit.
      lv->edit = nullptr;
      if (!lv->items.empty() && !NotifyItem(hwnd, lv, LVN_DELETEALLITEMS, -1, 0, 0, 0))
        for (int i = 0; i < Count(lv); ++i) NotifyItem(hwnd, lv, LVN_DELETEITEM, i, 0, 0, 0);
      return 0;
    case WM_ERASEBKGND:
      // Paint fills the whole client area itself, so erasing it first would just add flicker.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      Paint(hwnd, lv, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SIZE:
    case WM_STYLECHANGED:
      Changed(hwnd, lv);
      return 0;
    case WM_SETFONT:
      lv->font = reinterpret_cast<HFONT>(wParam);
      Changed(hwnd, lv);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(lv->font);
    case WM_SETFOCUS:
      CcNotifyCode(hwnd, NM_SETFOCUS);
      Invalidate(hwnd);
      return 0;
    case WM_KILLFOCUS:
      CcNotifyCode(hwnd, NM_KILLFOCUS);
      Invalidate(hwnd);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN:
      Key(hwnd, lv, wParam);
      return 0;
    case WM_CHAR:
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // Before the hit test, because the parent's answer to the finished edit may change or move
      // the items.
      if (lv->edit) EndEdit(hwnd, lv, false);
      if (GetFocus() != hwnd) SetFocus(hwnd);
      KillTimer(hwnd, kEditTimer);
      lv->editArmed = false;
      // The header is painted and not a window of its own, so clicks on it arrive here and are
      // matched to a column by adding up the widths.
      if (message == WM_LBUTTONDOWN && pt.y < HeaderHeight(hwnd, lv)) {
        int x = 0;
        for (size_t k = 0; k < lv->cols.size(); ++k) {
          if (pt.x >= x && pt.x < x + lv->cols[k].cx && !(Style(hwnd) & LVS_NOSORTHEADER))
            NotifyItem(hwnd, lv, LVN_COLUMNCLICK, -1, 0, 0, 0, static_cast<int>(k));
          x += lv->cols[k].cx;
        }
        return 0;
      }
      UINT flags = 0;
      int i = HitTest(hwnd, lv, pt, &flags, nullptr);
      bool ctrl = (wParam & MK_CONTROL) != 0, shift = (wParam & MK_SHIFT) != 0;
      if (i < 0) {
        // A press on empty space clears the selection, unless Ctrl is held to keep it.
        if (!ctrl && message == WM_LBUTTONDOWN)
          for (int j = 0; j < Count(lv); ++j)
            if (lv->items[size_t(j)].state & LVIS_SELECTED) SetState(hwnd, lv, j, 0, LVIS_SELECTED);
        lv->pressItem = -1;
        if (message == WM_LBUTTONDOWN) {
          lv->pressing = true;
          SetCapture(hwnd);
        }
        return 0;
      }
      if (message == WM_RBUTTONDOWN) {
        // A right press on a selected item leaves the selection as it is, so that a context menu
        // can apply to several items.
        if (!(lv->items[size_t(i)].state & LVIS_SELECTED)) Choose(hwnd, lv, i, false, false);
        return 0;
      }
      if ((flags & LVHT_ONITEMSTATEICON) && (lv->ex & LVS_EX_CHECKBOXES)) {
        UINT idx = STATEIMAGEMASKTOINDEX(lv->items[size_t(i)].state);
        SetState(hwnd, lv, i, INDEXTOSTATEIMAGEMASK(idx == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
      }
      // Read before Choose selects the item; afterwards the first click on a label would look like
      // a second one and open an edit.
      bool wasSelected = (lv->items[size_t(i)].state & LVIS_SELECTED) != 0;
      int selected = 0;
      for (const LvItem& it : lv->items) selected += (it.state & LVIS_SELECTED) != 0;
      lv->editArmed = wasSelected && selected == 1 && !ctrl && !shift && (flags & LVHT_ONITEMLABEL) &&
                      (Style(hwnd) & LVS_EDITLABELS);
      // A plain press on one of several selected items keeps them for a
      // drag; the release selects it alone.
      lv->deferSingle = wasSelected && selected > 1 && !ctrl && !shift;
      if (lv->deferSingle)
        SetState(hwnd, lv, i, LVIS_FOCUSED, LVIS_FOCUSED);
      else
        Choose(hwnd, lv, i, ctrl, shift);
      lv->pressing = true;
      lv->pressAt = pt;
      lv->pressItem = i;
      SetCapture(hwnd);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (lv->pressing && (wParam & MK_LBUTTON) && lv->pressItem >= 0) {
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // Small movements of the hand stay a click; the system's drag distance has to be passed in
        // one direction. pressAt, and not the present point, goes to the parent.
        if (std::abs(pt.x - lv->pressAt.x) > GetSystemMetrics(SM_CXDRAG) ||
            std::abs(pt.y - lv->pressAt.y) > GetSystemMetrics(SM_CYDRAG)) {
          lv->pressing = false;
          lv->editArmed = false;
          lv->deferSingle = false;
          if (GetCapture() == hwnd) ReleaseCapture();
          if (Valid(lv, lv->pressItem)) NotifyItem(hwnd, lv, LVN_BEGINDRAG, lv->pressItem, 0, 0, 0, 0, lv->pressAt);
        }
      }
      return 0;
    case WM_LBUTTONUP:
      if (lv->pressing) {
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // Cleared before the capture is released, as ReleaseCapture sends WM_CAPTURECHANGED to
        // this same procedure.
        lv->pressing = false;
        if (GetCapture() == hwnd) ReleaseCapture();
        int i = lv->pressItem;
        // No drag came of the press, so the choice put off at button down is made now and the
        // other items are deselected.
        if (lv->deferSingle && Valid(lv, i)) Choose(hwnd, lv, i, false, false);
        lv->deferSingle = false;
        NotifyActivate(hwnd, NM_CLICK, i, pt);
        // The edit waits for the double click time; a second click within it arrives as
        // WM_LBUTTONDBLCLK, which stops the timer.
        if (lv->editArmed && IsWindow(hwnd)) SetTimer(hwnd, kEditTimer, GetDoubleClickTime(), nullptr);
      }
      return 0;
    case WM_CAPTURECHANGED:
      lv->pressing = false;
      return 0;
    case WM_TIMER:
      if (wParam == kEditTimer) {
        // Windows timers repeat until killed, and this one is meant to fire once.
        KillTimer(hwnd, kEditTimer);
        int f = Focused(lv);
        if (lv->editArmed && f >= 0) BeginEdit(hwnd, lv, f);
        lv->editArmed = false;
        return 0;
      }
      break;
    case WM_LBUTTONDBLCLK: {
      KillTimer(hwnd, kEditTimer);
      lv->editArmed = false;
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      UINT flags = 0;
      int i = HitTest(hwnd, lv, pt, &flags, nullptr);
      NotifyActivate(hwnd, NM_DBLCLK, i, pt);
      return 0;
    }
    case WM_RBUTTONUP: {
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      UINT flags = 0;
      int i = HitTest(hwnd, lv, pt, &flags, nullptr);
      // A non-zero answer means the parent dealt with the click itself; otherwise it becomes a
      // WM_CONTEXTMENU, which carries screen coordinates.
      if (!NotifyActivate(hwnd, NM_RCLICK, i, pt)) {
        ClientToScreen(hwnd, &pt);
        SendMessageA(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(pt.x, pt.y));
      }
      return 0;
    }
    case WM_MOUSEWHEEL:
      // One notch is a delta of 120 and moves three rows, or three columns in a list: 3 * 120 /
      // 120. Turning away from the user is positive and lowers top.
      ScrollTo(hwnd, lv, lv->top - 3 * GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA);
      return 0;
    case WM_VSCROLL:
    case WM_HSCROLL: {
      // A report scrolls by rows and a list by columns, so a message from the other bar is
      // ignored.
      if ((message == WM_VSCROLL) != Report(hwnd)) return 0;
      int page = Report(hwnd) ? std::max(RowsShown(hwnd, lv) - 1, 1) : std::max(ColumnsShown(hwnd, lv) - 1, 1);
      switch (LOWORD(wParam)) {
        case SB_LINEUP: ScrollTo(hwnd, lv, lv->top - 1); break;
        case SB_LINEDOWN: ScrollTo(hwnd, lv, lv->top + 1); break;
        case SB_PAGEUP: ScrollTo(hwnd, lv, lv->top - page); break;
        case SB_PAGEDOWN: ScrollTo(hwnd, lv, lv->top + page); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: ScrollTo(hwnd, lv, static_cast<short>(HIWORD(wParam))); break;
        case SB_TOP: ScrollTo(hwnd, lv, 0); break;
        // Far beyond any real position; UpdateScroll brings it down to the last possible top.
        case SB_BOTTOM: ScrollTo(hwnd, lv, 1 << 30); break;
      }
      return 0;
    }

    case LVM_GETBKCOLOR:
      return lv->back == CLR_NONE ? static_cast<LRESULT>(GetSysColor(COLOR_WINDOW)) : lv->back;
    case LVM_SETBKCOLOR:
      lv->back = static_cast<COLORREF>(lParam);
      Invalidate(hwnd);
      return TRUE;
    case LVM_GETTEXTCOLOR:
      return lv->fore == CLR_NONE ? static_cast<LRESULT>(GetSysColor(COLOR_WINDOWTEXT)) : lv->fore;
    case LVM_SETTEXTCOLOR:
      lv->fore = static_cast<COLORREF>(lParam);
      Invalidate(hwnd);
      return TRUE;
    case LVM_GETTEXTBKCOLOR:
      return lv->textBack;
    case LVM_SETTEXTBKCOLOR:
      lv->textBack = static_cast<COLORREF>(lParam);
      Invalidate(hwnd);
      return TRUE;
    case LVM_GETIMAGELIST:
      return reinterpret_cast<LRESULT>(wParam == LVSIL_NORMAL ? lv->normal
                                       : wParam == LVSIL_SMALL ? lv->small
                                                               : lv->state);
    case LVM_SETIMAGELIST: {
      HIMAGELIST* slot = wParam == LVSIL_NORMAL ? &lv->normal : wParam == LVSIL_SMALL ? &lv->small : &lv->state;
      // The control's own check images are not handed back, because a caller may destroy the list
      // it replaced while the control still holds these.
      HIMAGELIST old = *slot == lv->ownChecks ? nullptr : *slot;
      *slot = reinterpret_cast<HIMAGELIST>(lParam);
      Changed(hwnd, lv);
      return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETITEMCOUNT:
      return Count(lv);
    case LVM_SETITEMCOUNT:
      // A hint for memory and not a change in the number of items; the cap keeps a huge value from
      // reserving more than 1048576 entries.
      lv->items.reserve(static_cast<size_t>(std::min<WPARAM>(wParam, 1u << 20)));
      return TRUE;
    case LVM_GETITEMA:
      return GetItem(hwnd, lv, reinterpret_cast<LVITEMA*>(lParam));
    case LVM_SETITEMA:
      return SetItem(hwnd, lv, reinterpret_cast<const LVITEMA*>(lParam));
    case LVM_INSERTITEMA:
      return Insert(hwnd, lv, reinterpret_cast<const LVITEMA*>(lParam));
    case LVM_DELETEITEM: {
      int i = static_cast<int>(wParam);
      if (!Valid(lv, i)) return FALSE;
      Delete(hwnd, lv, i);
      Changed(hwnd, lv);
      return TRUE;
    }
    case LVM_DELETEALLITEMS: {
      if (lv->edit) EndEdit(hwnd, lv, true);
      if (lv->items.empty()) return TRUE;
      // An answer of TRUE spares the parent one notification per item.
      if (!NotifyItem(hwnd, lv, LVN_DELETEALLITEMS, -1, 0, 0, 0))
        for (int i = 0; i < Count(lv); ++i) NotifyItem(hwnd, lv, LVN_DELETEITEM, i, 0, 0, 0);
      // The items are cleared after the notices, so that the parent can still read each of them
      // while it is told.
      lv->items.clear();
      lv->mark = -1;
      lv->top = 0;
      Changed(hwnd, lv);
      return TRUE;
    }
    case LVM_GETCALLBACKMASK:
      return lv->callbackMask;
    case LVM_SETCALLBACKMASK:
      lv->callbackMask = static_cast<UINT>(wParam);
      return TRUE;
    case LVM_GETNEXTITEM:
      return NextItem(hwnd, lv, static_cast<int>(wParam), LOWORD(lParam));
    case LVM_FINDITEMA:
      return Find(hwnd, lv, static_cast<int>(wParam), reinterpret_cast<const LVFINDINFOA*>(lParam));
    case LVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      int i = static_cast<int>(wParam);
      if (!r || !Valid(lv, i)) return FALSE;
      // The rectangle carries the request in its left field, which has to be read before the
      // result overwrites it.
      int code = r->left;
      RECT b = Bounds(hwnd, lv, i), label = LabelRect(hwnd, lv, i);
      switch (code) {
        case LVIR_BOUNDS: *r = b; break;
        case LVIR_ICON: *r = RECT{b.left, b.top, label.left, b.bottom}; break;
        case LVIR_LABEL: *r = label; break;
        case LVIR_SELECTBOUNDS: *r = RECT{b.left, b.top, label.right, b.bottom}; break;
        default: return FALSE;
      }
      return TRUE;
    }
    case LVM_GETSUBITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      int i = static_cast<int>(wParam);
      if (!r || !Valid(lv, i) || !Report(hwnd)) return FALSE;
      // Here the sub-item comes in through top and the kind of rectangle through left, and both
      // are read before r is written.
      int sub = r->top;
      if (sub < 0 || sub >= static_cast<int>(lv->cols.size())) return FALSE;
      RECT b = Bounds(hwnd, lv, i);
      if (sub == 0 && r->left == LVIR_BOUNDS) {
        *r = b;
        return TRUE;
      }
      int x = 0;
      // Sub-items are addressed as columns, so the left edge is the sum of the widths before this
      // one.
      for (int k = 0; k < sub; ++k) x += lv->cols[size_t(k)].cx;
      *r = RECT{x, b.top, x + lv->cols[size_t(sub)].cx, b.bottom};
      return TRUE;
    }
    case LVM_GETSTRINGWIDTHA:
      return lParam ? CcTextWidth(hwnd, lv->font, reinterpret_cast<const char*>(lParam)) : 0;
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
      auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
      if (!info) return -1;
      int sub = 0;
      info->iItem = HitTest(hwnd, lv, info->pt, &info->flags, message == LVM_SUBITEMHITTEST ? &sub : nullptr);
      if (message == LVM_SUBITEMHITTEST) {
        info->iSubItem = sub;
        // Beyond the first column's label the row is still hit.
        if (info->iItem < 0 && sub > 0 && Report(hwnd) && info->pt.y >= HeaderHeight(hwnd, lv)) {
          int i = lv->top + (info->pt.y - HeaderHeight(hwnd, lv)) / RowHeight(hwnd, lv);
          if (Valid(lv, i)) {
            info->iItem = i;
            info->flags = LVHT_ONITEMLABEL;
          }
        }
      }
      return info->iItem;
    }
    case LVM_ENSUREVISIBLE:
      if (!Valid(lv, static_cast<int>(wParam))) return FALSE;
      EnsureVisible(hwnd, lv, static_cast<int>(wParam));
      return TRUE;
    case LVM_SCROLL: {
      if (Report(hwnd)) {
        // The distance comes in pixels and is turned into whole rows: 40 pixels at a row height of
        // 17 scroll 2 rows.
        int rows = static_cast<int>(lParam) / RowHeight(hwnd, lv);
        ScrollTo(hwnd, lv, lv->top + rows);
      } else {
        int cols = static_cast<int>(static_cast<INT_PTR>(wParam)) / ListColumnWidth(hwnd, lv);
        ScrollTo(hwnd, lv, lv->top + cols);
      }
      return TRUE;
    }
    case LVM_REDRAWITEMS:
    case LVM_UPDATE:
    case LVM_ARRANGE:
      Invalidate(hwnd);
      return TRUE;
    case LVM_EDITLABELA: {
      int i = static_cast<int>(wParam);
      if (i < 0) {
        if (lv->edit) EndEdit(hwnd, lv, true);
        return 0;
      }
      return reinterpret_cast<LRESULT>(BeginEdit(hwnd, lv, i));
    }
    case LVM_GETEDITCONTROL:
      return reinterpret_cast<LRESULT>(lv->edit);
    case LVM_GETCOLUMNA: {
      auto* out = reinterpret_cast<LVCOLUMNA*>(lParam);
      int i = static_cast<int>(wParam);
      if (!out || i < 0 || i >= static_cast<int>(lv->cols.size())) return FALSE;
      const LvColumn& c = lv->cols[size_t(i)];
      if (out->mask & LVCF_FMT) out->fmt = c.fmt;
      if (out->mask & LVCF_WIDTH) out->cx = c.cx;
      if (out->mask & LVCF_TEXT) CcCopyOut(c.text, out->pszText, out->cchTextMax);
      if (out->mask & LVCF_SUBITEM) out->iSubItem = c.subItem;
      if (out->mask & LVCF_IMAGE) out->iImage = c.image;
      if (out->mask & LVCF_ORDER) out->iOrder = i;
      return TRUE;
    }
    case LVM_SETCOLUMNA:
    case LVM_INSERTCOLUMNA: {
      auto* in = reinterpret_cast<const LVCOLUMNA*>(lParam);
      int i = static_cast<int>(wParam);
      if (!in || i < 0) return message == LVM_INSERTCOLUMNA ? -1 : FALSE;
      LvColumn c;
      if (message == LVM_SETCOLUMNA) {
        if (i >= static_cast<int>(lv->cols.size())) return FALSE;
        // Starts from the present column so that fields outside the mask keep their values.
        c = lv->cols[size_t(i)];
      } else {
        i = std::min(i, static_cast<int>(lv->cols.size()));
        // By default a column shows the sub-item with its own number at the time of insertion;
        // LVCF_SUBITEM overrides this.
        c.subItem = i;
      }
      if (in->mask & LVCF_FMT) c.fmt = in->fmt;
      if (in->mask & LVCF_WIDTH) c.cx = std::max(in->cx, 0);
      if (in->mask & LVCF_TEXT) c.text = CcString(in->pszText);
      if (in->mask & LVCF_SUBITEM) c.subItem = in->iSubItem;
      if (in->mask & LVCF_IMAGE) c.image = in->iImage;
      if (message == LVM_INSERTCOLUMNA) lv->cols.insert(lv->cols.begin() + i, c);
      else lv->cols[size_t(i)] = c;
      // The first column is always left-aligned.
      lv->cols[0].fmt &= ~LVCFMT_JUSTIFYMASK;
      Changed(hwnd, lv);
      return message == LVM_INSERTCOLUMNA ? i : TRUE;
    }
    case LVM_DELETECOLUMN: {
      int i = static_cast<int>(wParam);
      if (i < 0 || i >= static_cast<int>(lv->cols.size())) return FALSE;
      lv->cols.erase(lv->cols.begin() + i);
      Changed(hwnd, lv);
      return TRUE;
    }
    case LVM_GETCOLUMNWIDTH: {
      if (!Report(hwnd)) return ListColumnWidth(hwnd, lv);
      int i = static_cast<int>(wParam);
      return i >= 0 && i < static_cast<int>(lv->cols.size()) ? lv->cols[size_t(i)].cx : 0;
    }
    case LVM_SETCOLUMNWIDTH: {
      // The width is the signed low word, so that the negative LVSCW_ values are recognised below.
      int cx = static_cast<short>(LOWORD(lParam));
      int i = static_cast<int>(wParam);
      if (!Report(hwnd)) {
        // A list's column has no header to measure, so both automatic modes store 0, which makes
        // ListColumnWidth measure the items.
        if (cx == LVSCW_AUTOSIZE || cx == LVSCW_AUTOSIZE_USEHEADER) cx = 0;
        lv->listColumn = std::max(cx, 0);
        Changed(hwnd, lv);
        return TRUE;
      }
      if (i < 0 || i >= static_cast<int>(lv->cols.size())) return FALSE;
      if (cx == LVSCW_AUTOSIZE) cx = AutoWidth(hwnd, lv, i, false);
      else if (cx == LVSCW_AUTOSIZE_USEHEADER) cx = AutoWidth(hwnd, lv, i, true);
      lv->cols[size_t(i)].cx = std::max(cx, 0);
      Changed(hwnd, lv);
      return TRUE;
    }
    case LVM_GETHEADER:
      return 0;
    case LVM_GETVIEWRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r) return FALSE;
      *r = RECT{0, 0, 0, 0};
      for (int i = 0; i < Count(lv); ++i) {
        RECT b = Bounds(hwnd, lv, i);
        UnionRect(r, r, &b);
      }
      return TRUE;
    }
    case LVM_GETTOPINDEX:
      if (Report(hwnd)) return lv->top;
      return (Style(hwnd) & LVS_TYPEMASK) == LVS_LIST ? lv->top * RowsPerColumn(hwnd, lv) : 0;
    case LVM_GETCOUNTPERPAGE:
      return Report(hwnd) ? RowsShown(hwnd, lv) : RowsPerColumn(hwnd, lv) * ColumnsShown(hwnd, lv);
    case LVM_GETORIGIN: {
      auto* p = reinterpret_cast<POINT*>(lParam);
      if (!p) return FALSE;
      *p = POINT{0, 0};
      return FALSE;
    }
    case LVM_SETITEMSTATE: {
      auto* in = reinterpret_cast<const LVITEMA*>(lParam);
      if (!in) return FALSE;
      int i = static_cast<int>(wParam);
      if (i == -1) {
        bool ok = true;
        // SetState stands first in the expression, so the remaining items are still tried after
        // one of them is refused.
        for (int j = 0; j < Count(lv); ++j) ok = SetState(hwnd, lv, j, in->state, in->stateMask) && ok;
        return ok;
      }
      return SetState(hwnd, lv, i, in->state, in->stateMask);
    }
    case LVM_GETITEMSTATE: {
      int i = static_cast<int>(wParam);
      return Valid(lv, i) ? static_cast<LRESULT>(lv->items[size_t(i)].state & static_cast<UINT>(lParam)) : 0;
    }
    case LVM_GETITEMTEXTA: {
      auto* out = reinterpret_cast<LVITEMA*>(lParam);
      int i = static_cast<int>(wParam);
      if (!out || !Valid(lv, i) || !out->pszText || out->cchTextMax <= 0) return 0;
      std::string s = TextOf(hwnd, lv, i, out->iSubItem);
      CcCopyOut(s, out->pszText, out->cchTextMax);
      // The length of what was copied out, which may be less than the item's text if the buffer
      // was short.
      return static_cast<LRESULT>(std::strlen(out->pszText));
    }
    case LVM_SETITEMTEXTA: {
      auto* in = reinterpret_cast<const LVITEMA*>(lParam);
      int i = static_cast<int>(wParam);
      if (!in || !Valid(lv, i) || in->iSubItem < 0) return FALSE;
      TakeText(lv->items[size_t(i)], in->iSubItem, in->pszText);
      Changed(hwnd, lv);
      return TRUE;
    }
    case LVM_SORTITEMS: {
      auto compare = reinterpret_cast<PFNLVCOMPARE>(lParam);
      if (!compare) return FALSE;
      // The edit is tied to an index, and sorting would put another item under it.
      if (lv->edit) EndEdit(hwnd, lv, true);
      LPARAM data = static_cast<LPARAM>(wParam);
      LvItem* anchor = Valid(lv, lv->mark) ? &lv->items[size_t(lv->mark)] : nullptr;
      // Indices change in the sort, so the anchor is found again afterwards by its item's value.
      LPARAM anchorParam = anchor ? anchor->param : 0;
      // A copy is sorted because compare is the caller's code and may query the control, which
      // then still shows the old order whole.
      std::vector<LvItem> sorted = lv->items;
      std::stable_sort(sorted.begin(), sorted.end(),
                       [&](const LvItem& a, const LvItem& b) { return compare(a.param, b.param, data) < 0; });
      lv->items.swap(sorted);
      if (anchor)
        for (int i = 0; i < Count(lv); ++i)
          if (lv->items[size_t(i)].param == anchorParam) lv->mark = i;
      Changed(hwnd, lv);
      return TRUE;
    }
    case LVM_GETSELECTEDCOUNT: {
      int n = 0;
      for (const LvItem& it : lv->items) n += (it.state & LVIS_SELECTED) != 0;
      return n;
    }
    case LVM_GETSELECTIONMARK:
      return lv->mark;
    case LVM_SETSELECTIONMARK: {
      int old = lv->mark;
      lv->mark = static_cast<int>(lParam);
      return old;
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      DWORD old = lv->ex;
      // A zero mask means that all the styles are replaced, not that none are.
      DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
      lv->ex = (lv->ex & ~mask) | (static_cast<DWORD>(lParam) & mask);
      if ((lv->ex & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES)) {
        MakeCheckImages(lv);
        // A state list set by the program is left in place and supplies the boxes instead.
        if (!lv->state) lv->state = lv->ownChecks;
        for (LvItem& it : lv->items)
          if (!(it.state & LVIS_STATEIMAGEMASK)) it.state |= INDEXTOSTATEIMAGEMASK(1);
      }
      Changed(hwnd, lv);
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
      return lv->ex;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

void ListViewRegisterClass() { CcRegister(WC_LISTVIEWA, ListViewProc); }
