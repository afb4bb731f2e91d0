// The colour control's blend grid (mode 13), its swatch zones (modes 11,
// 12, 14 and a control without a mode) and its 256-entry colour table.
#include <cstdlib>
#include <cstring>

#include "color/clrcms.h"
#include "color/clrfount.h"
#include "color/palctx.h"
#include "color/ui/clrctlint.h"
#include "color/ui/clrui.h"
#include "raster/rbpalette.h"
#include "suite/runtime/uires.h"
#include "suite/runtime/waitcur.h"

namespace {

// Indexes 0 to 10 give 3 to 12 or 25 cells a side. Indexes 11 to 15 hold 0, which
// ClrCtlBuildBlendGrid takes as no grid, so message 2052 accepts nothing above 10, while the size
// queries may read the whole table.
constexpr int kGridSizes[16] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 25, 0, 0, 0, 0, 0};

int CornerModel(int mixer) {
  if (mixer == 6) return CLR_MODEL_HSB;
  if (mixer == 2) return CLR_MODEL_CMYK;
  return CLR_MODEL_RGB;
}

// Step j of n from a to b.
ColourRecord Blend(const ClrCtlState* s, const ColourRecord& a, const ColourRecord& b, int j, int n) {
  ColourRecord out{};
  // In mixing model 2 both ends go to CMYK and the four channels are interpolated in whole
  // numbers, the step being cut toward the first colour. From 100 to 0 at step 1 of 3 a channel
  // gets 100 - 33 = 67. When n is 0 the first colour stands, which avoids a division by zero.
  if (s->mixingModel == 2) {
    ColourRecord ca = a, cb = b;
    ClrConvert(&ca, CLR_MODEL_CMYK, &a);
    ClrConvert(&cb, CLR_MODEL_CMYK, &b);
    out = ca;
    for (int i = 0; i < 4; ++i) out.c[i] = uint8_t(n ? ca.c[i] + (cb.c[i] - ca.c[i]) * j / n : ca.c[i]);
    return out;
  }
  ClrFountainBlend(&out, &b, &a, j, n, s->mixingModel == 6 ? 2 : 0);
  return out;
}

// The result takes the model of s->current. While current has no model there is no target to
// convert to, so the colour is copied as it is.
void ToModel(ClrCtlState* s, ColourRecord* out, const ColourRecord* colour) {
  if (s->current.model != CLR_MODEL_NONE)
    ClrCtlConvert(s->context, out, s->current.model, colour);
  else
    *out = *colour;
}

void SelectCell(ClrCtlState* s, int index) {
  if (index < 0 || index >= s->gridN * s->gridN) return;
  // Index 0 passes even when it is already the selected cell, so the first cell's colour can still
  // be loaded into current.
  if (index == s->gridSelected && index != 0) return;
  s->gridSelected = index;
  if (s->gridColours) ToModel(s, &s->current, &s->gridColours[index]);
}

int FindCell(const ClrCtlState* s, const ColourRecord* colour) {
  if (!s->gridColours) return -1;
  // The whole record is compared byte by byte, so a colour that differs just in its model or
  // palette type does not match. The first of several equal cells is returned.
  for (int i = 0; i < s->gridN * s->gridN; ++i)
    if (std::memcmp(&s->gridColours[i], colour, sizeof(ColourRecord)) == 0) return i;
  return -1;
}

void AddGridToPalette(ClrCtlState* s) {
  if (!s->gridColours || !s->context) return;
  RtWaitCursorBegin();
  for (int i = 0; i < s->gridN * s->gridN; ++i) {
    ColourRecord c = s->gridColours[i];
    // The type is set before the search because the search and the append both work on custom
    // entries. A cell equal to one appended earlier in this loop can thus be found and skipped.
    // The change is made on a copy, so the grid keeps its own records.
    c.paletteType = PAL_TYPE_CUSTOM;
    if (PalFindColourAndName(s->context, PAL_TYPE_CUSTOM, &c, "") >= 0) continue;
    PalAppendEntry(s->context, &c, "");
  }
  RtWaitCursorEnd();
}

// Needs gridN above 0, since it divides by it. Cells start at pixel 1 to leave room for the frame:
// with 3 cells a side of 20 by 20 pixels, index 5 is row 1, column 2 and gives 41, 21, 61, 41.
RECT CellRect(const ClrCtlState* s, int index) {
  int row = index / s->gridN, column = index % s->gridN;
  int x = 1 + column * s->cellWidth, y = 1 + row * s->cellHeight;
  return RECT{x, y, x + s->cellWidth, y + s->cellHeight};
}

}  // namespace

int ClrCtlGridSize(int index) { return index >= 0 && index < 16 ? kGridSizes[index] : 0; }

void ClrCtlFreeGrid(ClrCtlState* s) {
  std::free(s->gridColours);
  s->gridColours = nullptr;
}

// Recomputes the cell size from the client area and every colour from the four corners, then
// passes the selected cell's colour to ClrCtlSetColourRecord. Returns 0 and leaves gridColours
// null when the size is 0 or the allocation fails.
int ClrCtlBuildBlendGrid(ClrCtlState* s) {
  // The variant set here must be restored on each way out, which is why the failure branch below
  // restores it too.
  if (s->context) ClrCmsSetVariantUnlessFixed(s->context->halftone ? 1 : 2);
  int n = ClrCtlGridSize(s->gridSizeIndex);
  RECT client;
  GetClientRect(s->window, &client);
  s->gridN = n;
  s->cellWidth = n ? client.right / n : 0;
  s->cellHeight = n ? client.bottom / n : 0;
  ClrCtlFreeGrid(s);
  s->gridColours = n ? static_cast<ColourRecord*>(std::calloc(size_t(n) * n, sizeof(ColourRecord))) : nullptr;
  if (!s->gridColours) {
    if (s->context) ClrCmsRestoreVariant();
    return 0;
  }
  ColourRecord* g = s->gridColours;
  // The top row runs from corner 0 to corner 1 and the bottom row from corner 2 to corner 3.
  // Dividing by n - 1 puts the corner colours exactly in the end cells: with n at 5, column 1 lies
  // a quarter of the way across.
  for (int c = 0; c < n; ++c) {
    g[c] = Blend(s, s->corners[0], s->corners[1], c, n - 1);
    g[(n - 1) * n + c] = Blend(s, s->corners[2], s->corners[3], c, n - 1);
  }
  // Inner rows are blended down each column between the two rows just filled, so those have to be
  // complete first.
  for (int c = 0; c < n; ++c)
    for (int r = 1; r < n - 1; ++r) g[r * n + c] = Blend(s, g[c], g[(n - 1) * n + c], r, n - 1);
  // A smaller grid can leave the old selection past its end. Cell 100 of a 12 by 12 grid becomes
  // cell 8 when the grid shrinks to 3 by 3.
  if (s->gridSelected > n * n - 1) s->gridSelected = n * n - 1;
  if (s->context) ClrCmsRestoreVariant();
  ClrCtlSetColourRecord(s, &g[s->gridSelected], TRUE, 0, 1, 0);
  InvalidateRect(s->window, nullptr, TRUE);
  return 1;
}

bool ClrCtlGridMessage(ClrCtlState* s, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  *result = 0;
  switch (message) {
    case 2050:  // CCM_SETCORNER
      // Corners are numbered from 1 in the message and from 0 in the array. The colour is
      // converted to the model that suits the mixing model before it is stored.
      if (wParam >= 1 && wParam <= 4 && lParam)
        ClrCtlConvert(s->context, &s->corners[wParam - 1], CornerModel(s->mixingModel),
                      reinterpret_cast<const ColourRecord*>(lParam));
      if (s->blend) {
        ClrCtlBuildBlendGrid(s);
        InvalidateRect(s->window, nullptr, FALSE);
      }
      return true;
    case 2051:  // CCM_GETCORNER
      if (wParam >= 1 && wParam <= 4 && lParam) *reinterpret_cast<ColourRecord*>(lParam) = s->corners[wParam - 1];
      return true;
    case 2052:  // CCM_SETGRIDSIZE: only the table's sizes
      if (wParam <= 10) {
        s->gridSizeIndex = int(wParam);
        ClrCtlBuildBlendGrid(s);
      }
      return true;
    case 2053: *result = s->gridSizeIndex; return true;
    case 2054:
    case 2055: *result = wParam < 16 ? kGridSizes[wParam] : 0; return true;
    case 2056:  // CCM_SELECTCELL
      if (s->mode == CLRCTL_BLEND_GRID) {
        SelectCell(s, int(wParam));
        InvalidateRect(s->window, nullptr, FALSE);
      }
      return true;
    case 2057:  // CCM_FINDCELL
      *result = s->mode == CLRCTL_BLEND_GRID && lParam ? FindCell(s, reinterpret_cast<const ColourRecord*>(lParam)) : 0;
      return true;
    case 2058: ClrCtlBuildBlendGrid(s); return true;
    case 2059:
      // Blending is a toggle. Switching it on rebuilds the grid, because corners set while it was
      // off were stored without a rebuild.
      s->blend = !s->blend;
      if (s->blend) {
        SendMessageA(s->window, 2058, 0, 0);
        InvalidateRect(s->window, nullptr, FALSE);
      }
      return true;
    case 2060:
      if (lParam) *reinterpret_cast<int32_t*>(lParam) = s->blend;
      return true;
    case 2061:
      s->mixingModel = int(wParam);
      ClrCtlBuildBlendGrid(s);
      return true;
    case 2062: *result = s->mixingModel; return true;
    case 2063: AddGridToPalette(s); return true;
    default: return false;
  }
}

int ClrCtlBlendGridHit(const ClrCtlState* s, int x, int y) {
  int n = s->gridN;
  if (n <= 0 || s->cellWidth <= 0 || s->cellHeight <= 0) return -1;
  if (y < 1 || x <= 0) return -1;
  int column = (x - 1) / s->cellWidth;
  if (column >= n) return -1;
  int row = (y - 1) / s->cellHeight;
  // A point below the last row counts as the last cell, whereas one right of the last column is a
  // miss. With 3 by 3 cells of 20 pixels, (45, 30) gives row 1, column 2, index 5, and (45, 70)
  // gives 8.
  if (row >= n) return n * n - 1;
  return row * n + column;
}

void ClrCtlDrawBlendGrid(ClrCtlState* s, HDC dc) {
  if (!s->gridColours && !ClrCtlBuildBlendGrid(s)) return;
  HGDIOBJ oldFont = SelectObject(dc, UiGetDialogFont());
  if (s->context) PalSelect(s->context, dc);
  for (int i = 0; i < s->gridN * s->gridN; ++i) {
    RECT r = CellRect(s, i);
    if (s->context)
      ClrUiDrawSwatch(dc, &r, &s->gridColours[i], s->context);
  }
  RECT sel = CellRect(s, s->gridSelected);
  // R2_NOT inverts the pixels under the outline, so the selection shows on light and dark colours
  // alike. The old mode has to be back before the black frame is drawn, or that would be inverted
  // as well.
  int rop = SetROP2(dc, R2_NOT);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
  Rectangle(dc, sel.left, sel.top, sel.right, sel.bottom);
  SetROP2(dc, rop);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  Rectangle(dc, 0, 0, 2 + s->gridN * s->cellWidth, 2 + s->gridN * s->cellHeight);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldFont);
}

void ClrCtlGridPress(ClrCtlState* s, int x, int y, WPARAM keys) {
  int cell = ClrCtlBlendGridHit(s, x, y);
  if (cell < 0 || !s->gridColours) return;
  if (cell != s->gridSelected) {
    // Both rectangles are worked out before gridSelected changes, so the old outline and the new
    // one are repainted and the other cells are left alone.
    RECT old = CellRect(s, s->gridSelected), now = CellRect(s, cell);
    InvalidateRect(s->window, &old, FALSE);
    InvalidateRect(s->window, &now, FALSE);
  }
  s->gridSelected = cell;
  ClrCtlSetColourRecord(s, &s->gridColours[cell], TRUE, LPARAM(keys), 1, 0);
  s->drag = 1;
}

void ClrCtlZonePress(ClrCtlState* s, int x, int y, WPARAM keys) {
  POINT p = {x, y};
  // The first zone that holds the point wins. SetZone and ResetZone give a zone the whole client
  // area, so rectangles can overlap and the order matters.
  for (int k = 0; k < 3; ++k)
    if (PtInRect(&s->zoneRect[k], p)) {
      ClrCtlSetColourRecord(s, &s->zoneColour[k], TRUE, LPARAM(keys), 1, 0);
      break;
    }
  s->drag = 1;
}

namespace {

ClrCtlState* StateOf(HWND dialog, int id) { return ClrCtlStateOf(GetDlgItem(dialog, id)); }

int SetZone(HWND dialog, int id, int k, const ColourRecord* colour) {
  ClrCtlState* s = StateOf(dialog, id);
  if (!s) return 0;
  s->zoneColour[k] = *colour;
  GetClientRect(s->window, &s->zoneRect[k]);
  return 1;
}

int ResetZone(HWND dialog, int id, int k) {
  ClrCtlState* s = StateOf(dialog, id);
  if (!s) return 0;
  GetClientRect(s->window, &s->zoneRect[k]);
  return 1;
}

}  // namespace

int ClrCtlSetZone1(HWND dialog, int id, const ColourRecord* colour) { return SetZone(dialog, id, 0, colour); }
int ClrCtlSetZone2(HWND dialog, int id, const ColourRecord* colour) { return SetZone(dialog, id, 1, colour); }
int ClrCtlSetZone3(HWND dialog, int id, const ColourRecord* colour) { return SetZone(dialog, id, 2, colour); }
int ClrCtlResetZone1(HWND dialog, int id) { return ResetZone(dialog, id, 0); }
int ClrCtlResetZone2(HWND dialog, int id) { return ResetZone(dialog, id, 1); }
int ClrCtlResetZone3(HWND dialog, int id) { return ResetZone(dialog, id, 2); }

int ClrCtlSetTableFromPalette(HWND dialog, int id, const RasterPalette* palette) {
  ClrCtlState* s = StateOf(dialog, id);
  if (!s) return 0;
  for (int i = 0; i < 256; ++i) {
    // Zeroed on each pass, so an entry the call does not fill becomes black instead of repeating
    // the previous colour.
    int red = 0, green = 0, blue = 0;
    RasterGetPaletteEntry(palette, &red, &green, &blue, i);
    s->table[i] = ClrMakeRgb(red, green, blue);
  }
  // The colour model is packed in the high word and the palette type in the low word.
  return (CLR_MODEL_RGB << 16) | PAL_TYPE_CUSTOM;
}
