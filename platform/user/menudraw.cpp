// Menu layout and drawing in the plain look: popups (a dark outline, items
// on the menu colour, the selected one in the highlight colour, grey text
// for disabled items, check marks, submenu arrows, separators, accelerator
// texts right-aligned) and menu-bar titles.  Owner-drawn items are measured
// and drawn by their owner through WM_MEASUREITEM and WM_DRAWITEM.
#include <algorithm>
#include <cctype>

#include "platform/gdi/wingdi.h"
#include "platform/gdi/wingdifont.h"
#include "platform/user/menuobj.h"

namespace {

const int kFrame = 2;        // popup outline and the gap inside it
const int kCheckGap = 2;     // left of the check mark
const int kTextGap = 4;      // between check mark and text
const int kArrowWidth = 14;  // the submenu arrow's column
const int kAccelGap = 12;    // between a label and its accelerator text
const int kSeparator = 8;    // height of a separator
const int kColumnGap = 6;    // between columns (a bar break's line in the middle)
const int kBarPad = 6;       // left and right of a menu-bar title

int CheckWidth() { return GetSystemMetrics(SM_CXMENUCHECK); }
int TextLeft() { return kCheckGap + CheckWidth() + kTextGap; }

// An item's text split into the label shown (without '&' marks), the
// position of its mnemonic in the label (-1 when none) and the accelerator
// text after a tab.
struct Label {
  std::string shown;
  int mnemonic = -1;
  std::string accel;
};

Label Split(const std::string& text) {
  Label label;
  size_t tab = text.find('\t');
  std::string left = text.substr(0, tab);
  if (tab != std::string::npos) label.accel = text.substr(tab + 1);
  for (size_t i = 0; i < left.size(); ++i) {
    if (left[i] == '&' && i + 1 < left.size()) {
      ++i;
      if (left[i] != '&' && label.mnemonic < 0) label.mnemonic = int(label.shown.size());
    }
    label.shown += left[i];
  }
  return label;
}

SIZE Extent(HDC dc, const std::string& text) {
  SIZE s{0, 0};
  if (!text.empty()) GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &s);
  return s;
}

int TextHeight(HDC dc) {
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  return tm.tmHeight;
}

SIZE BitmapSize(HBITMAP bitmap) {
  BITMAP bm{};
  if (!bitmap || !GetObjectA(bitmap, sizeof(bm), &bm)) return SIZE{0, 0};
  return SIZE{bm.bmWidth, bm.bmHeight};
}

bool Disabled(const MenuItem& item) { return item.state & (MF_GRAYED | MF_DISABLED); }

// WM_MEASUREITEM for an owner-drawn item.
SIZE Measure(HWND owner, const MenuItem& item) {
  MEASUREITEMSTRUCT mis{};
  mis.CtlType = ODT_MENU;
  mis.itemID = item.id;
  mis.itemData = item.data;
  mis.itemHeight = UINT(GetSystemMetrics(SM_CYMENU));
  if (owner) SendMessageA(owner, WM_MEASUREITEM, 0, LPARAM(&mis));
  return SIZE{LONG(std::min(mis.itemWidth, 0x7FFFu)), LONG(std::min(mis.itemHeight, 0x7FFFu))};
}

// A measuring context: the screen's, with its default font.
struct MeasureDC {
  HDC dc = GetDC(nullptr);
  ~MeasureDC() { ReleaseDC(nullptr, dc); }
};

void Fill(HDC dc, const RECT& r, int color) {
  if (r.right > r.left && r.bottom > r.top) FillRect(dc, &r, GetSysColorBrush(color));
}

void FillXY(HDC dc, int left, int top, int right, int bottom, int color) { Fill(dc, RECT{left, top, right, bottom}, color); }

// Draws a monochrome (or any) bitmap at a point through a memory context;
// monochrome bits take the text and background colours of `dc`.
void Blit(HDC dc, HBITMAP bitmap, int x, int y, int width, int height) {
  SIZE s = BitmapSize(bitmap);
  if (s.cx <= 0 || s.cy <= 0) return;
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, bitmap);
  BitBlt(dc, x, y, std::min<int>(width, s.cx), std::min<int>(height, s.cy), mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
}

// The standard check mark (a tick) or radio mark in the box at (x, y).
void DrawCheck(HDC dc, int x, int y, bool radio, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  int box = CheckWidth();
  if (radio) {
    int c = box / 2;
    for (int dy = -2; dy <= 2; ++dy) {
      int half = (dy == -2 || dy == 2) ? 1 : 2;
      RECT r{x + c - half, y + c + dy, x + c + half + 1, y + c + dy + 1};
      FillRect(dc, &r, brush);
    }
  } else {
    // Three pixels thick: down from (3, 5) to (5, 7), then up to (9, 3).
    for (int i = 0; i < 7; ++i) {
      int px = x + 3 + i;
      int py = i <= 2 ? y + 5 + i : y + 7 - (i - 2);
      RECT r{px, py, px + 1, py + 3};
      FillRect(dc, &r, brush);
    }
  }
  DeleteObject(brush);
}

// A right-pointing triangle, 4 pixels wide, centred on `cy`.
void DrawArrow(HDC dc, int x, int cy, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  for (int i = 0; i < 4; ++i) {
    RECT r{x + i, cy - 3 + i, x + i + 1, cy + 4 - i};
    FillRect(dc, &r, brush);
  }
  DeleteObject(brush);
}

// The label with its mnemonic underlined, at (x, y).
void DrawLabel(HDC dc, const Label& label, int x, int y, COLORREF color) {
  SetTextColor(dc, color);
  if (!label.shown.empty()) ExtTextOutA(dc, x, y, 0, nullptr, label.shown.c_str(), UINT(label.shown.size()), nullptr);
  if (label.mnemonic >= 0) {
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    int from = Extent(dc, label.shown.substr(0, size_t(label.mnemonic))).cx;
    int to = Extent(dc, label.shown.substr(0, size_t(label.mnemonic) + 1)).cx;
    HBRUSH brush = CreateSolidBrush(color);
    RECT r{x + from, y + tm.tmAscent + 1, x + to, y + tm.tmAscent + 2};
    FillRect(dc, &r, brush);
    DeleteObject(brush);
  }
}

UINT OwnerDrawState(const MenuItem& item, bool selected) {
  UINT state = 0;
  if (selected) state |= ODS_SELECTED;
  if (item.state & MF_GRAYED) state |= ODS_GRAYED;
  if (item.state & MF_DISABLED) state |= ODS_DISABLED;
  if (item.state & MF_CHECKED) state |= ODS_CHECKED;
  if (item.state & MFS_DEFAULT) state |= ODS_DEFAULT;
  return state;
}

void SendDrawItem(HWND owner, Menu* menu, const MenuItem& item, HDC dc, bool selected, UINT action) {
  if (!owner) return;
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_MENU;
  dis.itemID = item.id;
  dis.itemAction = action;
  dis.itemState = OwnerDrawState(item, selected);
  dis.hwndItem = reinterpret_cast<HWND>(menu->handle);
  dis.hDC = dc;
  dis.rcItem = item.rect;
  dis.itemData = item.data;
  int saved = SaveDC(dc);
  SendMessageA(owner, WM_DRAWITEM, 0, LPARAM(&dis));
  RestoreDC(dc, saved);
}

}  // namespace

char MenuMnemonic(const std::string& text) {
  for (size_t i = 0; i + 1 < text.size() && text[i] != '\t'; ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return char(std::tolower(static_cast<unsigned char>(text[i + 1])));
  }
  return 0;
}

void MenuLayoutPopup(Menu* menu, HWND owner) {
  HMENU handle = menu->handle;
  MeasureDC m;
  int lineHeight = std::max(TextHeight(m.dc), GetSystemMetrics(SM_CYMENUCHECK)) + 4;
  struct Size {
    int width, height, accel;
  };
  std::vector<Size> sizes;
  for (size_t i = 0; i < menu->items.size(); ++i) {
    const MenuItem item = menu->items[i];  // a copy: the owner may change the menu
    Size s{0, lineHeight, 0};
    if (item.type & MFT_SEPARATOR) {
      s = {0, kSeparator, 0};
    } else if (item.type & MFT_OWNERDRAW) {
      SIZE o = Measure(owner, item);
      if (!(menu = MenuGet(handle))) return;
      s = {int(o.cx), int(o.cy), 0};
    } else if (item.type & MFT_BITMAP) {
      SIZE b = BitmapSize(item.bitmap);
      s = {TextLeft() + int(b.cx) + kArrowWidth, std::max(int(b.cy) + 2, lineHeight), 0};
    } else {
      Label label = Split(item.text);
      s.width = TextLeft() + Extent(m.dc, label.shown).cx + kArrowWidth;
      if (!label.accel.empty()) s.accel = Extent(m.dc, label.accel).cx;
    }
    sizes.push_back(s);
  }
  // Items the owner added while measuring get a plain line.
  sizes.resize(menu->items.size(), Size{0, lineHeight, 0});
  // Columns: a break starts a new one; accelerator texts line up in a column.
  int x = kFrame, bottom = kFrame;
  size_t start = 0;
  while (start < menu->items.size()) {
    size_t end = start + 1;
    while (end < menu->items.size() && !(menu->items[end].type & (MFT_MENUBREAK | MFT_MENUBARBREAK))) ++end;
    int labels = 0, accels = 0;
    for (size_t i = start; i < end; ++i) {
      labels = std::max(labels, sizes[i].width);
      accels = std::max(accels, sizes[i].accel);
    }
    int width = labels + (accels ? kAccelGap + accels : 0);
    int y = kFrame;
    for (size_t i = start; i < end; ++i) {
      menu->items[i].rect = RECT{x, y, x + width, y + sizes[i].height};
      y += sizes[i].height;
    }
    bottom = std::max(bottom, y);
    x += width;
    start = end;
    if (start < menu->items.size()) x += kColumnGap;
  }
  if (menu->items.empty()) x += 40;
  menu->size = SIZE{x + kFrame, bottom + kFrame};
}

void MenuLayoutBar(Menu* menu, HWND owner, const RECT& bar) {
  HMENU handle = menu->handle;
  MeasureDC m;
  std::vector<int> widths;
  for (size_t i = 0; i < menu->items.size(); ++i) {
    const MenuItem item = menu->items[i];  // a copy: the owner may change the menu
    int width;
    if (item.type & MFT_OWNERDRAW) {
      width = int(Measure(owner, item).cx);
      if (!(menu = MenuGet(handle))) return;
    } else if (item.type & MFT_BITMAP)
      width = int(BitmapSize(item.bitmap).cx) + 2 * kBarPad;
    else if (item.type & MFT_SEPARATOR)
      width = kBarPad;
    else
      width = Extent(m.dc, Split(item.text).shown).cx + 2 * kBarPad;
    widths.push_back(width);
  }
  widths.resize(menu->items.size(), 2 * kBarPad);
  // One line: the titles from the left, those from a right-justified one on
  // placed against the right end.
  size_t right = menu->items.size();
  for (size_t i = 0; i < menu->items.size(); ++i)
    if (menu->items[i].type & MFT_RIGHTJUSTIFY) {
      right = i;
      break;
    }
  int x = bar.left;
  for (size_t i = 0; i < right; ++i) {
    menu->items[i].rect = RECT{x, bar.top, x + widths[i], bar.bottom};
    x += widths[i];
  }
  int rest = 0;
  for (size_t i = right; i < menu->items.size(); ++i) rest += widths[i];
  int rx = std::max(x, int(bar.right) - rest);
  for (size_t i = right; i < menu->items.size(); ++i) {
    menu->items[i].rect = RECT{rx, bar.top, rx + widths[i], bar.bottom};
    rx += widths[i];
  }
}

int MenuPopupItemAt(Menu* menu, POINT client) {
  for (size_t i = 0; i < menu->items.size(); ++i)
    if (PtInRect(&menu->items[i].rect, client)) return (menu->items[i].type & MFT_SEPARATOR) ? -1 : int(i);
  return -1;
}

void MenuDrawPopupItem(Menu* menu, HWND owner, HDC dc, int index, bool selected, UINT action) {
  if (index < 0 || size_t(index) >= menu->items.size()) return;
  const MenuItem item = menu->items[size_t(index)];  // a copy: the owner may change the menu
  const RECT r = item.rect;
  if (item.type & MFT_SEPARATOR) {
    Fill(dc, r, COLOR_MENU);
    int mid = r.top + (r.bottom - r.top) / 2 - 1;
    FillXY(dc, r.left + 1, mid, r.right - 1, mid + 1, COLOR_BTNSHADOW);
    FillXY(dc, r.left + 1, mid + 1, r.right - 1, mid + 2, COLOR_BTNHIGHLIGHT);
    return;
  }
  bool disabled = Disabled(item);
  COLORREF text = GetSysColor(disabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
  int cy = r.top + (r.bottom - r.top) / 2;
  if (item.type & MFT_OWNERDRAW) {
    SendDrawItem(owner, menu, item, dc, selected, action);
    if (item.sub) DrawArrow(dc, r.right - kArrowWidth / 2 - 2, cy, GetSysColor(COLOR_MENUTEXT));
    return;
  }
  Fill(dc, r, selected ? COLOR_HIGHLIGHT : COLOR_MENU);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, text);
  SetBkColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_MENU));
  int box = CheckWidth();
  int boxX = r.left + kCheckGap, boxY = cy - box / 2;
  if (item.state & MF_CHECKED) {
    if (item.checked)
      Blit(dc, item.checked, boxX, boxY, box, box);
    else
      DrawCheck(dc, boxX, boxY, item.type & MFT_RADIOCHECK, text);
  } else if (item.unchecked) {
    Blit(dc, item.unchecked, boxX, boxY, box, box);
  }
  int x = r.left + TextLeft();
  if (item.type & MFT_BITMAP) {
    SIZE b = BitmapSize(item.bitmap);
    Blit(dc, item.bitmap, x, cy - int(b.cy) / 2, int(b.cx), int(b.cy));
  } else {
    Label label = Split(item.text);
    int y = cy - TextHeight(dc) / 2;
    DrawLabel(dc, label, x, y, text);
    if (!label.accel.empty()) {
      int ax = r.right - kArrowWidth - Extent(dc, label.accel).cx;
      SetTextColor(dc, text);
      ExtTextOutA(dc, ax, y, 0, nullptr, label.accel.c_str(), UINT(label.accel.size()), nullptr);
    }
  }
  if (item.sub) DrawArrow(dc, r.right - kArrowWidth / 2 - 2, cy, text);
}

void MenuDrawPopup(Menu* menu, HWND owner, HDC dc, int selected) {
  HMENU handle = menu->handle;
  RECT all{0, 0, menu->size.cx, menu->size.cy};
  Fill(dc, all, COLOR_MENU);
  FrameRect(dc, &all, GetSysColorBrush(COLOR_WINDOWFRAME));
  for (size_t i = 0; (menu = MenuGet(handle)) && i < menu->items.size(); ++i) {
    const MenuItem& item = menu->items[i];
    if (i > 0 && (item.type & MFT_MENUBARBREAK)) {
      int lx = item.rect.left - kColumnGap / 2 - 1;
      FillXY(dc, lx, kFrame, lx + 1, menu->size.cy - kFrame, COLOR_BTNSHADOW);
      FillXY(dc, lx + 1, kFrame, lx + 2, menu->size.cy - kFrame, COLOR_BTNHIGHLIGHT);
    }
    MenuDrawPopupItem(menu, owner, dc, int(i), int(i) == selected, ODA_DRAWENTIRE);
  }
}

void MenuDrawBar(Menu* menu, HWND owner, HDC dc, const RECT& bar, int selected) {
  HMENU handle = menu->handle;
  MenuLayoutBar(menu, owner, bar);
  if (!MenuGet(handle)) return;
  Fill(dc, bar, COLOR_MENU);
  int saved = SaveDC(dc);
  IntersectClipRect(dc, bar.left, bar.top, bar.right, bar.bottom);
  SetBkMode(dc, TRANSPARENT);
  for (size_t i = 0; (menu = MenuGet(handle)) && i < menu->items.size(); ++i) {
    const MenuItem item = menu->items[i];  // a copy: the owner may change the menu
    bool on = int(i) == selected || (item.state & MFS_HILITE);
    if (item.type & MFT_SEPARATOR) continue;
    if (item.type & MFT_OWNERDRAW) {
      SendDrawItem(owner, menu, item, dc, on, ODA_DRAWENTIRE);
      continue;
    }
    Fill(dc, item.rect, on ? COLOR_HIGHLIGHT : COLOR_MENU);
    COLORREF text = GetSysColor(Disabled(item) ? COLOR_GRAYTEXT : on ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
    int cy = item.rect.top + (item.rect.bottom - item.rect.top) / 2;
    if (item.type & MFT_BITMAP) {
      SIZE b = BitmapSize(item.bitmap);
      SetTextColor(dc, text);
      SetBkColor(dc, GetSysColor(on ? COLOR_HIGHLIGHT : COLOR_MENU));
      Blit(dc, item.bitmap, item.rect.left + kBarPad, cy - int(b.cy) / 2, int(b.cx), int(b.cy));
    } else {
      DrawLabel(dc, Split(item.text), item.rect.left + kBarPad, cy - TextHeight(dc) / 2, text);
    }
  }
  RestoreDC(dc, saved);
}

RECT MenuBarRect(Wnd* w) {
  if (!WndHasMenuBar(w)) return RECT{0, 0, 0, 0};
  RECT r{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  // As the default frame lays it out: below the caption, inside the frame.
  RECT inner = WndCalcClient(w->style & ~DWORD(WS_CAPTION | WS_VSCROLL | WS_HSCROLL), 0, false, r);
  int y = inner.top;
  if ((w->style & WS_CAPTION) == WS_CAPTION)
    y += (w->exStyle & WS_EX_TOOLWINDOW) ? GetSystemMetrics(SM_CYSMCAPTION) : GetSystemMetrics(SM_CYCAPTION);
  return RECT{inner.left, y, inner.right, y + GetSystemMetrics(SM_CYMENU)};
}
