// "SysHeader32": a row of column titles, each item a width, a text, a
// format (left, right or centred) and a value of its own.  A press within a
// few pixels of an item's right edge drags that divider: HDN_BEGINTRACK
// (answered nonzero refuses the drag), HDN_TRACK and the width applied while
// the mouse moves, HDN_ENDTRACK with the final width on release.  With
// HDS_BUTTONS a click on an item sends HDN_ITEMCLICK.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/comctl/ccpriv.h"

namespace {

// How far from a divider a press still grabs it.
constexpr int kGrip = 4;

struct HeaderItem {
  int width = 0;
  std::string text;
  int format = HDF_LEFT | HDF_STRING;
  LPARAM value = 0;
};

struct Header {
  std::vector<HeaderItem> items;
  HFONT font = nullptr;
  int tracking = -1;   // the item whose divider is dragged
  int grabOffset = 0;  // the press's distance from the divider
  int pressed = -1;    // the item pressed as a button
};

int Count(const Header* h) { return static_cast<int>(h->items.size()); }

int LeftOf(const Header* h, int index) {
  int x = 0;
  for (int i = 0; i < index; ++i) x += h->items[size_t(i)].width;
  return x;
}

RECT ItemRect(HWND hwnd, const Header* h, int index) {
  RECT c;
  GetClientRect(hwnd, &c);
  int left = LeftOf(h, index);
  return RECT{left, c.top, left + h->items[size_t(index)].width, c.bottom};
}

// The item under x and whether x is on its divider (the right edge).  A
// divider wins over the item next to it; of two dividers on one spot (a
// zero-width item) the later item's, so that it can be widened again.
HDHITTESTINFO HitTest(HWND hwnd, const Header* h, POINT p) {
  HDHITTESTINFO info{p, HHT_NOWHERE, -1};
  RECT c;
  GetClientRect(hwnd, &c);
  if (p.y < c.top || p.y >= c.bottom) return info;
  for (int i = Count(h) - 1; i >= 0; --i) {
    int right = LeftOf(h, i) + h->items[size_t(i)].width;
    if (p.x >= right - kGrip && p.x < right + kGrip) {
      info.flags = HHT_ONDIVIDER;
      info.iItem = i;
      return info;
    }
  }
  for (int i = 0; i < Count(h); ++i) {
    RECT r = ItemRect(hwnd, h, i);
    if (p.x >= r.left && p.x < r.right) {
      info.flags = HHT_ONHEADER;
      info.iItem = i;
      return info;
    }
  }
  return info;
}

LRESULT NotifyItem(HWND hwnd, UINT code, int index, HDITEMA* item) {
  NMHEADERA n{};
  n.iItem = index;
  n.iButton = 0;
  n.pitem = item;
  return CcNotify(hwnd, code, &n.hdr);
}

// Applies the fields of the mask to an item, asking the parent first; FALSE
// when the parent refuses.
BOOL SetItem(HWND hwnd, Header* h, int index, const HDITEMA* in) {
  if (!in || index < 0 || index >= Count(h)) return FALSE;
  HDITEMA copy = *in;
  if (NotifyItem(hwnd, HDN_ITEMCHANGINGA, index, &copy)) return FALSE;
  HeaderItem& it = h->items[size_t(index)];
  if (in->mask & HDI_WIDTH) it.width = std::max(0, in->cxy);
  if (in->mask & HDI_TEXT) it.text = CcString(in->pszText);
  if (in->mask & HDI_FORMAT) it.format = in->fmt;
  if (in->mask & HDI_LPARAM) it.value = in->lParam;
  NotifyItem(hwnd, HDN_ITEMCHANGEDA, index, &copy);
  InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

BOOL GetItem(const Header* h, int index, HDITEMA* out) {
  if (!out || index < 0 || index >= Count(h)) return FALSE;
  const HeaderItem& it = h->items[size_t(index)];
  if (out->mask & HDI_WIDTH) out->cxy = it.width;
  if (out->mask & HDI_TEXT) CcCopyOut(it.text, out->pszText, out->cchTextMax);
  if (out->mask & HDI_FORMAT) out->fmt = it.format;
  if (out->mask & HDI_LPARAM) out->lParam = it.value;
  return TRUE;
}

int Insert(HWND hwnd, Header* h, int index, const HDITEMA* in) {
  if (!in || index < 0) return -1;
  index = std::min(index, Count(h));
  HeaderItem it;
  if (in->mask & HDI_WIDTH) it.width = std::max(0, in->cxy);
  if (in->mask & HDI_TEXT) it.text = CcString(in->pszText);
  if (in->mask & HDI_FORMAT) it.format = in->fmt;
  if (in->mask & HDI_LPARAM) it.value = in->lParam;
  h->items.insert(h->items.begin() + index, it);
  InvalidateRect(hwnd, nullptr, TRUE);
  return index;
}

void Paint(HWND hwnd, Header* h, HDC dc) {
  RECT c;
  GetClientRect(hwnd, &c);
  CcFillSys(dc, c, COLOR_BTNFACE);
  HGDIOBJ old = SelectObject(dc, CcFont(h->font));
  COLORREF text = GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  for (int i = 0; i < Count(h); ++i) {
    RECT r = ItemRect(hwnd, h, i);
    if (r.left >= c.right) break;
    if (r.right <= r.left) continue;
    CcEdge(dc, r, i != h->pressed);
    const HeaderItem& it = h->items[size_t(i)];
    UINT align = (it.format & HDF_JUSTIFYMASK) == HDF_RIGHT    ? DT_RIGHT
                 : (it.format & HDF_JUSTIFYMASK) == HDF_CENTER ? DT_CENTER
                                                               : DT_LEFT;
    RECT t{r.left + 4, r.top + 1, r.right - 4, r.bottom - 1};
    if (t.right > t.left) CcText(dc, it.text, t, align | DT_VCENTER | DT_END_ELLIPSIS, text);
  }
  SelectObject(dc, old);
}

void Track(HWND hwnd, Header* h, int x) {
  int i = h->tracking;
  int width = std::max(0, x - h->grabOffset - LeftOf(h, i));
  if (width == h->items[size_t(i)].width) return;
  HDITEMA item{};
  item.mask = HDI_WIDTH;
  item.cxy = width;
  if (NotifyItem(hwnd, HDN_TRACKA, i, &item)) return;
  SetItem(hwnd, h, i, &item);
}

void EndTrack(HWND hwnd, Header* h, bool notify) {
  int i = h->tracking;
  h->tracking = -1;
  if (GetCapture() == hwnd) ReleaseCapture();
  if (!notify || i < 0 || i >= Count(h)) return;
  HDITEMA item{};
  item.mask = HDI_WIDTH;
  item.cxy = h->items[size_t(i)].width;
  NotifyItem(hwnd, HDN_ENDTRACKA, i, &item);
}

LRESULT CALLBACK HeaderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Header* h = CcData<Header>(hwnd);
  switch (message) {
    case WM_NCCREATE:
      CcSetData(hwnd, new Header);
      break;
    case WM_NCDESTROY:
      delete h;
      CcSetData<Header>(hwnd, nullptr);
      break;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (h) Paint(hwnd, h, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETFONT:
      if (h) h->font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return h ? reinterpret_cast<LRESULT>(h->font) : 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (!h) return 0;
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      HDHITTESTINFO hit = HitTest(hwnd, h, p);
      if (hit.flags == HHT_ONDIVIDER) {
        if (message == WM_LBUTTONDBLCLK) {
          NotifyItem(hwnd, HDN_DIVIDERDBLCLICKA, hit.iItem, nullptr);
          return 0;
        }
        HDITEMA item{};
        item.mask = HDI_WIDTH;
        item.cxy = h->items[size_t(hit.iItem)].width;
        if (NotifyItem(hwnd, HDN_BEGINTRACKA, hit.iItem, &item)) return 0;
        h->tracking = hit.iItem;
        h->grabOffset = p.x - (LeftOf(h, hit.iItem) + item.cxy);
        SetCapture(hwnd);
      } else if (hit.flags == HHT_ONHEADER && (GetWindowLongA(hwnd, GWL_STYLE) & HDS_BUTTONS)) {
        h->pressed = hit.iItem;
        SetCapture(hwnd);
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (h && h->tracking >= 0) Track(hwnd, h, GET_X_LPARAM(lParam));
      return 0;
    case WM_LBUTTONUP: {
      if (!h) return 0;
      if (h->tracking >= 0) {
        Track(hwnd, h, GET_X_LPARAM(lParam));
        EndTrack(hwnd, h, true);
      } else if (h->pressed >= 0) {
        int pressed = h->pressed;
        h->pressed = -1;
        if (GetCapture() == hwnd) ReleaseCapture();
        InvalidateRect(hwnd, nullptr, TRUE);
        HDHITTESTINFO hit = HitTest(hwnd, h, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        if (hit.flags == HHT_ONHEADER && hit.iItem == pressed) NotifyItem(hwnd, HDN_ITEMCLICKA, pressed, nullptr);
      }
      return 0;
    }
    case WM_CAPTURECHANGED:
      // A drag cut short ends where it is, still reported.
      if (h && h->tracking >= 0 && reinterpret_cast<HWND>(lParam) != hwnd) EndTrack(hwnd, h, true);
      if (h && h->pressed >= 0 && reinterpret_cast<HWND>(lParam) != hwnd) {
        h->pressed = -1;
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    case HDM_GETITEMCOUNT:
      return h ? Count(h) : -1;
    case HDM_INSERTITEMA:
      return h ? Insert(hwnd, h, static_cast<int>(wParam), reinterpret_cast<const HDITEMA*>(lParam)) : -1;
    case HDM_DELETEITEM: {
      int i = static_cast<int>(wParam);
      if (!h || i < 0 || i >= Count(h)) return FALSE;
      if (h->tracking >= 0) EndTrack(hwnd, h, false);
      h->items.erase(h->items.begin() + i);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case HDM_GETITEMA:
      return h ? GetItem(h, static_cast<int>(wParam), reinterpret_cast<HDITEMA*>(lParam)) : FALSE;
    case HDM_SETITEMA:
      return h ? SetItem(hwnd, h, static_cast<int>(wParam), reinterpret_cast<const HDITEMA*>(lParam)) : FALSE;
    case HDM_GETITEMRECT: {
      int i = static_cast<int>(wParam);
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!h || !r || i < 0 || i >= Count(h)) return FALSE;
      *r = ItemRect(hwnd, h, i);
      return TRUE;
    }
    case HDM_HITTEST: {
      auto* info = reinterpret_cast<HDHITTESTINFO*>(lParam);
      if (!h || !info) return -1;
      *info = HitTest(hwnd, h, info->pt);
      return info->iItem;
    }
    case HDM_LAYOUT: {
      // The header takes a line of its font plus its edges from the top of
      // the rectangle; the rectangle keeps the rest.
      auto* layout = reinterpret_cast<HDLAYOUT*>(lParam);
      if (!h || !layout || !layout->prc || !layout->pwpos) return FALSE;
      RECT& r = *layout->prc;
      bool hidden = (GetWindowLongA(hwnd, GWL_STYLE) & HDS_HIDDEN) != 0;
      int height = hidden ? 0 : CcLineHeight(hwnd, h->font) + 6;
      *layout->pwpos = WINDOWPOS{hwnd, nullptr, r.left, r.top, r.right - r.left, height, SWP_NOZORDER};
      r.top += height;
      return TRUE;
    }
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

void HeaderRegisterClass() { CcRegister(WC_HEADERA, HeaderProc, CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW); }
