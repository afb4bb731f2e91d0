// The colour control's palette strip (mode 4): a palette shown as a grid of
// swatches that scrolls by rows (vertical layout) or columns (horizontal),
// selects an entry, moves entries of the custom palette by dragging, and
// takes colours its parent drops or sends.
#include <algorithm>
#include <cstring>

#include "color/clrhooks.h"
#include "color/palctx.h"
#include "color/ui/clrctlint.h"
#include "color/ui/clrui.h"
#include "platform/user/controls.h"
#include "platform/user/winmsg.h"
#include "suite/runtime/uires.h"

namespace {

constexpr int kMaxSide = 80;

struct Defaults {
  int rows, columns;
};

Defaults DefaultsOf(int type) {
  if (type == 0) return {1, 1};
  if (type == 2) return {8, 9};
  if (type == 3) return {6, 7};
  return {8, 8};
}

bool Horizontal(const ClrCtlState* s) { return s->strip.horizontal != 0; }
bool IsCustom(const ClrCtlState* s) { return s->stripType == PAL_TYPE_CUSTOM; }
int Round(int a, int b) { return b > 0 ? (a + b / 2) / b : 0; }

void Renew(ClrCtlState* s) {
  s->stripCount = s->stripPalette ? PalGetCount(s->stripPalette, s->stripType) : 0;
  s->stripMaxFirst = ClrCtlStripScrollRange(s);
  s->stripFirst = std::max(0, std::min(s->stripFirst, s->stripMaxFirst));
}

void SetScrollPosition(ClrCtlState* s) {
  if (s->strip.noScrollBar) return;
  SetScrollPos(s->window, Horizontal(s) ? SB_HORZ : SB_VERT, s->stripFirst, TRUE);
}

void ScrollToSelection(ClrCtlState* s, bool centre) {
  int per = Horizontal(s) ? s->stripRows : s->stripColumns;
  int half = Horizontal(s) ? s->stripColumns / 2 : s->stripRows / 2;
  int first = per ? s->stripSelection / per - (centre ? half : 0) : 0;
  s->stripFirst = std::max(0, std::min(first, s->stripMaxFirst));
}

int EntryAt(const ClrCtlState* s, int row, int column) {
  if (Horizontal(s)) return row + (s->stripFirst + column) * s->stripRows;
  return column + (s->stripFirst + row) * s->stripColumns;
}

RECT CellRect(const ClrCtlState* s, int row, int column) {
  int x = 1 + column * s->stripCellWidth, y = 1 + row * s->stripCellHeight;
  return RECT{x, y, x + s->stripCellWidth - 1, y + s->stripCellHeight - 1};
}

// The cell of an entry when it is visible.
bool VisibleCell(const ClrCtlState* s, int entry, RECT* out) {
  for (int r = 0; r < s->stripRows; ++r)
    for (int c = 0; c < s->stripColumns; ++c)
      if (EntryAt(s, r, c) == entry) {
        *out = CellRect(s, r, c);
        return true;
      }
  return false;
}

void InvalidateEntry(ClrCtlState* s, int entry) {
  RECT r;
  if (!VisibleCell(s, entry, &r)) return;
  InflateRect(&r, 2, 2);
  InvalidateRect(s->window, &r, FALSE);
}

// The parent's colour and name.
PaletteEntry ParentEntry(ClrCtlState* s) {
  PaletteEntry entry{};
  SendMessageA(GetParent(s->window), CCM_GETENTRY, 0, reinterpret_cast<LPARAM>(&entry));
  entry.name[kPalNameBytes - 1] = 0;
  entry.colour.paletteType = PAL_TYPE_CUSTOM;
  return entry;
}

bool InCellArea(const ClrCtlState* s, int x, int y) {
  return x >= 1 && y >= 1 && x < 1 + s->stripColumns * s->stripCellWidth && y < 1 + s->stripRows * s->stripCellHeight;
}

// Moves the selected custom entry to the cell under the point (the last
// entry when none is there); 1 when it moved.
int MoveEntry(ClrCtlState* s, int x, int y) {
  if (!IsCustom(s) || !InCellArea(s, x, y)) return 0;
  int target = ClrCtlStripHit(s, x, y);
  if (target < 0 || target >= s->stripCount) target = s->stripCount - 1;
  int moved = 0;
  if (target >= 0 && target != s->stripSelection) {
    moved = PalMoveEntry(s->stripPalette, s->stripSelection, target) ? 1 : 0;
    s->stripSelection = target;
  }
  Renew(s);
  SetScrollPosition(s);
  InvalidateRect(s->window, nullptr, FALSE);
  return moved;
}

void Append(ClrCtlState* s) {
  if (!IsCustom(s)) return;
  PaletteEntry entry = ParentEntry(s);
  if (PalFindColourAndName(s->stripPalette, PAL_TYPE_CUSTOM, &entry.colour, entry.name) >= 0) return;
  if (PalAppendEntry(s->stripPalette, &entry.colour, entry.name) < 0) return;
  Renew(s);
  s->stripSelection = s->stripCount - 1;
  ScrollToSelection(s, true);
  SetScrollPosition(s);
  InvalidateRect(s->window, nullptr, TRUE);
}

int Drop(ClrCtlState* s, int screenX, int screenY) {
  if (!IsCustom(s)) return 1;
  POINT p = {screenX, screenY};
  ScreenToClient(s->window, &p);
  RECT client;
  GetClientRect(s->window, &client);
  if (!PtInRect(&client, p)) return 0;
  PaletteEntry entry = ParentEntry(s);
  int hit = ClrCtlStripHit(s, p.x, p.y);
  int held = PalFindColourAndName(s->stripPalette, PAL_TYPE_CUSTOM, &entry.colour, entry.name);
  if (held < 0) {
    if (hit < 0 || hit >= s->stripCount) {
      SendMessageA(s->window, CCM_APPENDENTRY, 0, 0);
      return 0;
    }
    PalInsertEntry(s->stripPalette, &entry.colour, entry.name, hit);
    s->stripSelection = hit;
    Renew(s);
    SetScrollPosition(s);
    InvalidateRect(s->window, nullptr, FALSE);
    return 0;
  }
  s->stripSelection = held;
  MoveEntry(s, p.x, p.y);
  return 0;
}

}  // namespace

int ClrCtlStripScrollRange(ClrCtlState* s) {
  int count = s->stripCount, maxFirst = 0;
  if (!Horizontal(s)) {
    int lastRow = std::max(0, s->stripColumns ? (count - 1) / s->stripColumns : 0);
    if (lastRow < s->stripRows) {
      maxFirst = 0;
      if (!s->strip.noScrollBar) {
        SetScrollRange(s->window, SB_VERT, 0, 1, FALSE);
        EnableScrollBar(s->window, SB_VERT, ESB_DISABLE_BOTH);
      }
    } else {
      maxFirst = lastRow - s->stripRows + 1;
      if (!s->strip.noScrollBar) {
        EnableScrollBar(s->window, SB_VERT, ESB_ENABLE_BOTH);
        SetScrollRange(s->window, SB_VERT, 0, maxFirst, FALSE);
      }
    }
  } else {
    int columns = s->stripRows ? (count + s->stripRows - 1) / s->stripRows : 0;
    maxFirst = std::max(0, columns - s->stripColumns);
    if (!s->strip.noScrollBar) {
      SetScrollRange(s->window, SB_HORZ, 0, std::max(1, maxFirst), FALSE);
      EnableScrollBar(s->window, SB_HORZ, maxFirst ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
    }
  }
  return maxFirst;
}

bool ClrCtlSetupStrip(ClrCtlState* s, const ClrCtlStripSetup* setup, int* width, int* height) {
  if (setup) s->strip = *setup;
  const ClrCtlStripSetup& u = s->strip;
  int type = u.type;
  if (type == PAL_TYPE_CUSTOM) {
    if (!u.source) return false;
    s->stripPalette = u.source;
  } else if ((type >= 1 && type <= 3) || (type >= 7 && type <= 11)) {
    // The working list of type 6 takes colours from its caller, which the
    // setup's two 32-bit words cannot carry here: not shown.
    s->stripPalette = &s->palettes;
    PalSetCurrentType(&s->palettes, type);
  } else {
    return false;
  }
  s->stripType = type;
  Defaults d = DefaultsOf(type);
  s->stripRows = std::max(1, std::min(u.rows > 0 ? u.rows : d.rows, kMaxSide));
  s->stripColumns = std::max(1, std::min(u.columns > 0 ? u.columns : d.columns, kMaxSide));
  s->convert = 0;

  RECT client;
  GetClientRect(s->window, &client);
  int w = client.right, h = client.bottom;
  if (!u.noScrollBar) {
    if (u.horizontal)
      h -= GetSystemMetrics(SM_CYVTHUMB);
    else
      w -= GetSystemMetrics(SM_CXHTHUMB);
  }
  s->stripCellHeight = std::max(1, Round(h - 1, s->stripRows));
  s->stripCellWidth = std::max(1, Round(w - 1, s->stripColumns));
  *width = s->stripColumns * s->stripCellWidth + (!u.horizontal && !u.noScrollBar ? GetSystemMetrics(SM_CYVTHUMB) : 0);
  *height = s->stripRows * s->stripCellHeight + (u.horizontal && !u.noScrollBar ? GetSystemMetrics(SM_CXHTHUMB) : 0);

  s->stripCount = PalGetCount(s->stripPalette, type);
  s->stripMaxFirst = ClrCtlStripScrollRange(s);
  int selection = u.initialSelection >= 0 ? u.initialSelection : s->stripSelection;
  s->stripSelection = std::max(0, std::min(selection, s->stripCount - 1));
  if (u.initialFirst < 0) {
    ScrollToSelection(s, false);
  } else {
    int per = u.horizontal ? s->stripRows : s->stripColumns;
    s->stripFirst = std::max(0, std::min(u.initialFirst / per, s->stripMaxFirst));
  }
  SetScrollPosition(s);
  if (s->stripCount > 0) PalGetEntry(s->stripPalette, type, s->stripSelection, &s->current, nullptr, 0);
  return true;
}

int ClrCtlStripHit(const ClrCtlState* s, int x, int y) {
  if (y < 1 || x <= 0 || s->stripCellWidth <= 0 || s->stripCellHeight <= 0) return -1;
  int column = (x - 1) / s->stripCellWidth;
  if (column >= s->stripColumns) return -1;
  int row = (y - 1) / s->stripCellHeight;
  if (row >= s->stripRows) return s->stripCount;
  int index = EntryAt(s, row, column);
  return index < s->stripCount ? index : -1;
}

void ClrCtlDrawStrip(ClrCtlState* s, HDC dc) {
  Renew(s);
  SetScrollPosition(s);
  HGDIOBJ oldFont = SelectObject(dc, UiGetDialogFont());
  if (s->context) PalSelect(s->context, dc);
  for (int r = 0; r < s->stripRows; ++r)
    for (int c = 0; c < s->stripColumns; ++c) {
      int entry = EntryAt(s, r, c);
      RECT rect = CellRect(s, r, c);
      ColourRecord colour{};
      if (entry >= s->stripCount || !PalGetEntry(s->stripPalette, s->stripType, entry, &colour, nullptr, 0)) {
        RECT grown = {rect.left, rect.top, rect.right + 1, rect.bottom + 1};
        FillRect(dc, &grown, UiGetFaceBrush());
        continue;
      }
      ClrUiDrawSwatch(dc, &rect, &colour, s->context);
      if (entry == s->stripSelection && !s->strip.noFrame) {
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
        Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
      }
    }
  SelectObject(dc, oldFont);
}

void ClrCtlStripPress(ClrCtlState* s, int x, int y, WPARAM keys) {
  int index = ClrCtlStripHit(s, x, y);
  if (index < 0 || index > s->stripCount || s->stripCount == 0) return;
  s->stripPressed = index;
  if (index != s->stripSelection) {
    InvalidateEntry(s, s->stripSelection);
    s->stripSelection = index == s->stripCount ? s->stripCount - 1 : index;
    InvalidateEntry(s, s->stripSelection);
  }
  ColourRecord colour{};
  if (PalGetEntry(s->stripPalette, s->stripType, s->stripSelection, &colour, nullptr, 0))
    ClrCtlSetColourRecord(s, &colour, TRUE, LPARAM(keys), 1, 0);
  if (!(IsCustom(s) && index == s->stripCount)) s->drag = 1;
}

void ClrCtlStripDrag(ClrCtlState* s, int x, int y) {
  if (s->drag != 1) return;
  if (!IsCustom(s)) {
    if (s->handleCursor) SetCursor(s->handleCursor);
    return;
  }
  if (ClrUiDragCursor()) SetCursor(ClrUiDragCursor());
  RECT client;
  GetClientRect(s->window, &client);
  if (y >= client.bottom)
    ClrCtlStripScroll(s, SB_LINEDOWN, 0);
  else if (y < 0)
    ClrCtlStripScroll(s, SB_LINEUP, 0);
}

void ClrCtlStripRelease(ClrCtlState* s, int x, int y) {
  if (s->drag != 1) return;
  RECT client;
  GetClientRect(s->window, &client);
  if (x >= 0 && y >= 0 && x <= client.right && y <= client.bottom) {
    MoveEntry(s, x, y);
    SendMessageA(GetParent(s->window), CCM_DROPCOLOUR, WPARAM(x), LPARAM(y));
  } else {
    POINT p = {x, y};
    ClientToScreen(s->window, &p);
    SendMessageA(GetParent(s->window), CCM_DROPCOLOUR, WPARAM(p.x), LPARAM(p.y));
  }
}

void ClrCtlStripScroll(ClrCtlState* s, int code, int thumb) {
  Renew(s);
  int first = s->stripFirst;
  int page = Horizontal(s) ? s->stripColumns - 1 : s->stripRows;
  switch (code) {
    case SB_LINEUP: first = std::max(0, first - 1); break;
    case SB_LINEDOWN: first = std::min(s->stripMaxFirst, first + 1); break;
    case SB_PAGEUP: first = std::max(0, first - page); break;
    case SB_PAGEDOWN: first = std::min(s->stripMaxFirst, first + page); break;
    case SB_THUMBPOSITION: first = std::max(0, std::min(thumb, s->stripMaxFirst)); break;
    default: return;
  }
  if (first == s->stripFirst) return;
  s->stripFirst = first;
  SetScrollPosition(s);
  InvalidateRect(s->window, nullptr, FALSE);
}

bool ClrCtlStripMessage(ClrCtlState* s, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  *result = 0;
  if (s->mode != CLRCTL_STRIP || !s->stripPalette) return false;
  switch (message) {
    case CCM_DROPCOLOUR:
      *result = Drop(s, int(wParam), int(lParam));
      return true;
    case CCM_APPENDENTRY:
      Append(s);
      return true;
    case CCM_DELETEENTRY:
      if (!IsCustom(s) || s->stripCount == 0) return true;
      PalDeleteEntry(s->stripPalette, s->stripSelection);
      Renew(s);
      s->stripSelection = std::max(0, std::min(s->stripSelection, s->stripCount - 1));
      SetScrollPosition(s);
      InvalidateRect(s->window, nullptr, FALSE);
      return true;
    case CCM_REPLACEENTRY:
      if (!IsCustom(s) || s->stripCount == 0) return true;
      {
        PaletteEntry entry = ParentEntry(s);
        PalSetEntry(s->stripPalette, s->stripSelection, &entry.colour, entry.name);
        InvalidateEntry(s, s->stripSelection);
      }
      return true;
    case CCM_GETENTRY:
      if (lParam) {
        PaletteEntry* out = reinterpret_cast<PaletteEntry*>(lParam);
        s->stripSelection = std::max(0, std::min(s->stripSelection, s->stripCount - 1));
        if (!PalGetEntry(s->stripPalette, s->stripType, s->stripSelection, &out->colour, out->name, kPalNameBytes))
          out->name[0] = 0;
      }
      return true;
    case CCM_SELECTENTRY: {
      int index = int(wParam);
      Renew(s);
      if (index < 0 || index >= s->stripCount) return true;
      Palette* loaded = s->stripType == PAL_TYPE_CUSTOM ? &s->stripPalette->custom : &s->stripPalette->shared;
      if (index == s->stripSelection && index != 0 && loaded->loadResult != 1) return true;
      s->stripSelection = index;
      PalGetEntry(s->stripPalette, s->stripType, index, &s->current, nullptr, 0);
      ScrollToSelection(s, !s->strip.listMode);
      SetScrollPosition(s);
      InvalidateRect(s->window, nullptr, FALSE);
      return true;
    }
    case CCM_GETSELECTION:
      *result = s->stripSelection;
      return true;
    case CCM_REFRESHSTRIP:
      InvalidateRect(s->window, nullptr, FALSE);
      return true;
    case CCM_SETTOPINDEX: {
      int per = Horizontal(s) ? s->stripRows : s->stripColumns;
      *result = s->stripFirst * per;
      Renew(s);
      s->stripFirst = std::max(0, std::min(int(wParam) / per, s->stripMaxFirst));
      SetScrollPosition(s);
      InvalidateRect(s->window, nullptr, FALSE);
      return true;
    }
    case CCM_GETTOPINDEX:
      *result = s->stripFirst * (Horizontal(s) ? s->stripRows : s->stripColumns);
      return true;
    case CCM_GETENTRYATCURSOR: {
      POINT p;
      GetCursorPos(&p);
      ScreenToClient(s->window, &p);
      RECT client;
      GetClientRect(s->window, &client);
      int hit = PtInRect(&client, p) ? ClrCtlStripHit(s, p.x, p.y) : -1;
      if (lParam && hit >= 0 && hit < s->stripCount) {
        PaletteEntry* out = reinterpret_cast<PaletteEntry*>(lParam);
        PalGetEntry(s->stripPalette, s->stripType, hit, &out->colour, out->name, kPalNameBytes);
      }
      return true;
    }
    default:
      return false;
  }
}

int ClrCtlGetStripShape(HWND control, int* rows, int* columns, int* maxFirst, int* count) {
  ClrCtlState* s = ClrCtlStateOf(control);
  if (!s || !s->stripPalette) return 0;
  Renew(s);
  *rows = s->stripRows;
  *columns = s->stripColumns;
  *maxFirst = s->stripMaxFirst;
  *count = s->stripCount;
  return 1;
}
