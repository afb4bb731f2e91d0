// Owner-drawn copies of menus, drawn with the library's brushes and dialog
// font, and the check-mark bitmaps of the resource library.
//
// A copy does not keep the texts: each of its items carries (position << 16)
// | slot as its item data, where the slot names the source menu in a ring of
// ten.  Measuring and drawing read the text and the state of the source item
// at that moment, so a copy follows its source until the slot is taken by a
// later copy.
#include <algorithm>
#include <cstring>

#include "platform/gdi/wingdi.h"
#include "platform/gdi/wingdifont.h"
#include "platform/user/menu.h"
#include "platform/user/resload.h"
#include "platform/user/uidraw.h"
#include "platform/user/winuser.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/uires.h"

namespace {

constexpr WORD kPlainCheck = 0x50A0;   // the check mark; its size is the check box
constexpr WORD kBitmapCheck = 0x50A1;  // the check mark of items with check bitmaps
constexpr int kRingSize = 10;
constexpr int kMaxText = 80;
// The check-mark images are drawn in the button colours on a face-grey
// ground, which is left transparent.
constexpr COLORREF kImageGround = RGB(192, 192, 192);

struct CheckMarks {
  int users = 0;
  HBITMAP plain = nullptr;
  HBITMAP withBitmaps = nullptr;
  HBITMAP mono = nullptr;  // the system check-mark size, for ordinary menus
};

CheckMarks& C() {
  static CheckMarks c;
  return c;
}

struct Ring {
  HMENU menus[kRingSize] = {};
  int last = kRingSize - 1;  // so that the first copy takes slot 0
};

Ring& G() {
  static Ring r;
  return r;
}

SIZE BitmapSize(HBITMAP bitmap) {
  BITMAP info{};
  if (!bitmap || !GetObjectA(bitmap, sizeof info, &info)) return SIZE{0, 0};
  return SIZE{info.bmWidth, info.bmHeight};
}

// The check-mark box of the owner-drawn items.
SIZE CheckBox() {
  if (C().plain) return BitmapSize(C().plain);
  LONG d = GetMenuCheckMarkDimensions();
  return SIZE{LOWORD(d), HIWORD(d)};
}

// Bitmap 0x50A1 centred on white in a monochrome bitmap of the system's
// check-mark size: the image's ground turns white, its marks black.
HBITMAP MakeMonoCheck(HBITMAP source) {
  LONG d = GetMenuCheckMarkDimensions();
  int width = LOWORD(d), height = HIWORD(d);
  HBITMAP mono = CreateBitmap(width, height, 1, 1, nullptr);
  if (!mono) return nullptr;
  HDC to = CreateCompatibleDC(nullptr);
  HDC from = CreateCompatibleDC(nullptr);
  HGDIOBJ oldTo = SelectObject(to, mono);
  HGDIOBJ oldFrom = SelectObject(from, source);
  PatBlt(to, 0, 0, width, height, WHITENESS);
  SIZE s = BitmapSize(source);
  SetBkColor(from, kImageGround);
  BitBlt(to, (width - s.cx) / 2, (height - s.cy) / 2, s.cx, s.cy, from, 0, 0, SRCCOPY);
  SelectObject(from, oldFrom);
  SelectObject(to, oldTo);
  DeleteDC(from);
  DeleteDC(to);
  return mono;
}

void DeleteCheckMarks() {
  CheckMarks& c = C();
  if (c.plain) DeleteObject(c.plain);
  if (c.withBitmaps) DeleteObject(c.withBitmaps);
  if (c.mono) DeleteObject(c.mono);
  c = CheckMarks{};
}

// The source item a copy's item data names.
struct Source {
  HMENU menu;
  UINT position;
  MENUITEMINFOA info;
};

bool FindSource(ULONG_PTR data, Source* out) {
  UINT slot = UINT(data & 0xFFFF), position = UINT((data >> 16) & 0xFFFF);
  if (slot >= UINT(kRingSize)) return false;
  HMENU menu = G().menus[slot];
  if (!menu || !IsMenu(menu)) return false;
  out->menu = menu;
  out->position = position;
  out->info = MENUITEMINFOA{};
  out->info.cbSize = sizeof out->info;
  out->info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_CHECKMARKS;
  return GetMenuItemInfoA(menu, position, TRUE, &out->info) != FALSE;
}

bool IsSeparator(const Source& s) { return (s.info.fType & MFT_SEPARATOR) != 0; }
// Popup items count as items with an id.
bool IsTitle(const Source& s) { return !s.info.hSubMenu && s.info.wID == 0; }

int SourceText(const Source& s, char* text) {
  text[0] = 0;
  if (s.info.fType & MFT_BITMAP) return 0;
  return std::max(0, GetMenuStringA(s.menu, s.position, text, kMaxText + 1, MF_BYPOSITION));
}

HBRUSH Shared(HBRUSH brush, int color) { return brush ? brush : GetSysColorBrush(color); }

void Fill(HDC dc, int left, int top, int right, int bottom, HBRUSH brush) {
  RECT r{left, top, right, bottom};
  if (r.right > r.left && r.bottom > r.top) FillRect(dc, &r, brush);
}

// The raised sides of a menu: a highlight line at the left edge and a
// two-pixel shadow strip at the right.
void DrawSides(HDC dc, const RECT& r) {
  Fill(dc, r.left, r.top, r.left + 1, r.bottom, Shared(UiGetHighlightBrush(), COLOR_BTNHIGHLIGHT));
  Fill(dc, r.right - 2, r.top, r.right, r.bottom, Shared(UiGetShadowBrush(), COLOR_BTNSHADOW));
}

// The image with its face-grey ground left out, at (x, y).
void DrawCheck(HDC dc, HBITMAP image, int x, int y) {
  SIZE s = BitmapSize(image);
  if (s.cx <= 0 || s.cy <= 0) return;
  HDC from = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(from, image);
  HBITMAP mask = CreateBitmap(s.cx, s.cy, 1, 1, nullptr);
  HDC maskDC = CreateCompatibleDC(dc);
  HGDIOBJ oldMask = SelectObject(maskDC, mask);
  SetBkColor(from, kImageGround);
  BitBlt(maskDC, 0, 0, s.cx, s.cy, from, 0, 0, SRCCOPY);  // ground 1, marks 0
  SelectObject(maskDC, oldMask);
  DeleteDC(maskDC);
  // Mask bit 1 keeps the destination, 0 copies the image.
  MaskBlt(dc, x, y, s.cx, s.cy, from, 0, 0, mask, 0, 0, MAKEROP4(0x00AA0029, SRCCOPY));
  DeleteObject(mask);
  SelectObject(from, old);
  DeleteDC(from);
}

void DrawSeparator(HDC dc, const RECT& r) {
  Fill(dc, r.left, r.top, r.right, r.bottom, Shared(UiGetFaceBrush(), COLOR_BTNFACE));
  int middle = r.top + (r.bottom - r.top) / 2;
  Fill(dc, r.left, middle, r.right, middle + 1, Shared(UiGetShadowBrush(), COLOR_BTNSHADOW));
  Fill(dc, r.left, middle + 1, r.right, middle + 2, Shared(UiGetHighlightBrush(), COLOR_BTNHIGHLIGHT));
  DrawSides(dc, r);
}

void DrawTitle(HDC dc, const RECT& r, const char* text, int length) {
  Fill(dc, r.left, r.top, r.right, r.bottom, Shared(UiGetTextBrush(), COLOR_BTNTEXT));
  HBRUSH face = Shared(UiGetFaceBrush(), COLOR_BTNFACE), shadow = Shared(UiGetShadowBrush(), COLOR_BTNSHADOW);
  Fill(dc, r.left, r.top, r.right, r.top + 1, face);
  Fill(dc, r.left, r.top, r.left + 1, r.bottom, face);
  Fill(dc, r.left, r.bottom - 1, r.right, r.bottom, shadow);
  Fill(dc, r.right - 1, r.top, r.right, r.bottom, shadow);
  SetTextColor(dc, GetSysColor(COLOR_BTNFACE));
  RECT area = r;
  DrawTextA(dc, text, length, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void DrawEntry(HDC dc, const RECT& r, UINT state, const Source& s, const char* text, int length) {
  bool selected = (state & ODS_SELECTED) != 0;
  COLORREF background = GetSysColor(selected ? COLOR_BTNSHADOW : COLOR_BTNFACE);
  Fill(dc, r.left, r.top, r.right, r.bottom,
       selected ? Shared(UiGetShadowBrush(), COLOR_BTNSHADOW) : Shared(UiGetFaceBrush(), COLOR_BTNFACE));
  DrawSides(dc, r);
  COLORREF color = GetSysColor(COLOR_BTNTEXT);
  if (state & ODS_GRAYED) color = UiGetGrayTextColor(background);
  if (selected && color == background) color = GetSysColor(COLOR_BTNHIGHLIGHT);
  SIZE box = CheckBox();
  int boxLeft = r.left + 2;
  if (state & ODS_CHECKED) {
    HBITMAP image = s.info.hbmpChecked ? C().withBitmaps : C().plain;
    SIZE is = BitmapSize(image);
    if (image) DrawCheck(dc, image, boxLeft + (box.cx - is.cx) / 2, r.top + (r.bottom - r.top - is.cy) / 2);
  }
  SetTextColor(dc, color);
  RECT area{boxLeft + box.cx + 2, r.top, r.right, r.bottom};
  DrawTextA(dc, text, length, &area, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_EXPANDTABS);
}

// Items keep these state flags in the copy (the bitmap flag and the
// submenu's item count are left behind).
constexpr UINT kKeptState = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_MENUBREAK | MF_MENUBARBREAK | MF_HELP;

}  // namespace

BOOL MenuInitCheckBitmaps() {
  CheckMarks& c = C();
  if (c.users > 0) {
    ++c.users;
    return TRUE;
  }
  c.plain = LoadBitmapA(RtResourceInstance(), MAKEINTRESOURCEA(kPlainCheck));
  c.withBitmaps = LoadBitmapA(RtResourceInstance(), MAKEINTRESOURCEA(kBitmapCheck));
  if (c.plain && c.withBitmaps) c.mono = MakeMonoCheck(c.withBitmaps);
  if (!c.plain || !c.withBitmaps || !c.mono) {
    DeleteCheckMarks();
    return FALSE;
  }
  c.users = 1;
  return TRUE;
}

void MenuFreeCheckBitmaps() {
  CheckMarks& c = C();
  if (c.users <= 0) return;
  if (--c.users == 0) DeleteCheckMarks();
}

BOOL MenuCheckBitmapsLoaded() { return C().users > 0; }

BOOL MenuSetCheckBitmap(HMENU menu, UINT position, UINT flags, BOOL set) {
  return SetMenuItemBitmaps(menu, position, flags, nullptr, set ? C().mono : nullptr);
}

HMENU MenuCopyAsOwnerDraw(HMENU menu) {
  if (!menu || !IsMenu(menu)) return nullptr;
  Ring& ring = G();
  int slot = (ring.last + 1) % kRingSize;
  ring.last = slot;
  ring.menus[slot] = menu;
  HMENU copy = CreatePopupMenu();
  if (!copy) return nullptr;
  int count = GetMenuItemCount(menu);
  for (int position = 0; position < count; ++position) {
    ULONG_PTR data = (ULONG_PTR(position) << 16) | ULONG_PTR(slot);
    LPCSTR asText = reinterpret_cast<LPCSTR>(data);
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU;
    if (!GetMenuItemInfoA(menu, UINT(position), TRUE, &info)) continue;
    UINT state = GetMenuState(menu, UINT(position), MF_BYPOSITION);
    state = state == UINT(-1) ? 0 : (state & kKeptState);
    if (info.hSubMenu) {
      HMENU sub = MenuCopyAsOwnerDraw(info.hSubMenu);
      if (sub) AppendMenuA(copy, MF_OWNERDRAW | MF_POPUP | state, reinterpret_cast<UINT_PTR>(sub), asText);
    } else if (info.fType & MFT_SEPARATOR) {
      AppendMenuA(copy, MF_OWNERDRAW, 0, asText);
    } else {
      AppendMenuA(copy, MF_OWNERDRAW | state, info.wID, asText);
    }
  }
  return copy;
}

LRESULT MenuOnOwnerDraw(HWND window, UINT message, WPARAM wParam, LPARAM item) {
  if (!item) return 0;
  if (message == WM_DRAWITEM) {
    const DRAWITEMSTRUCT* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(item);
    if (draw->CtlType == ODT_MENU) MenuDrawItem(window, draw);
  } else if (message == WM_MEASUREITEM) {
    MEASUREITEMSTRUCT* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(item);
    if (measure->CtlType == ODT_MENU) MenuMeasureItem(window, measure);
  }
  return 0;
}

void MenuMeasureItem(HWND window, MEASUREITEMSTRUCT* item) {
  Source s;
  if (!item || !FindSource(item->itemData, &s)) return;
  if (IsSeparator(s)) {
    item->itemWidth = 9;
    item->itemHeight = 9;
    return;
  }
  char text[kMaxText + 1];
  int length = SourceText(s, text);
  HDC dc = GetDC(window);
  HGDIOBJ old = UiGetDialogFont() ? SelectObject(dc, UiGetDialogFont()) : nullptr;
  SIZE extent{0, 0};
  GetTextExtentPoint32A(dc, text, length, &extent);
  if (old) SelectObject(dc, old);
  ReleaseDC(window, dc);
  SIZE box = CheckBox();
  item->itemWidth = UINT(IsTitle(s) ? extent.cx + 4 : extent.cx + 2 * box.cx + 8);
  item->itemHeight = UINT(std::max(extent.cy, box.cy) + 4);
}

void MenuDrawItem(HWND window, const DRAWITEMSTRUCT* item) {
  if (!item || !item->hDC || !(item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return;
  Source s;
  if (!FindSource(item->itemData, &s)) return;
  HDC dc = item->hDC;
  const RECT& r = item->rcItem;
  if (IsSeparator(s)) {
    DrawSeparator(dc, r);
    return;
  }
  char text[kMaxText + 1];
  int length = SourceText(s, text);
  HGDIOBJ oldFont = UiGetDialogFont() ? SelectObject(dc, UiGetDialogFont()) : nullptr;
  int oldMode = SetBkMode(dc, TRANSPARENT);
  COLORREF oldColor = GetTextColor(dc);
  if (IsTitle(s))
    DrawTitle(dc, r, text, length);
  else
    DrawEntry(dc, r, item->itemState, s, text, length);
  SetTextColor(dc, oldColor);
  SetBkMode(dc, oldMode);
  if (oldFont) SelectObject(dc, oldFont);
}
