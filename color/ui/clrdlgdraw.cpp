// The colour dialog's swatches (new, reference and in-gamut colour) with
// the out-of-gamut split, its owner-drawn bitmap buttons, and its context
// help.
#include <cstring>

#include "color/clrcms.h"
#include "color/clrinks.h"
#include "color/ui/clrdlgint.h"
#include "color/ui/clrui.h"
#include "color/ui/paintarea.h"
#include "platform/kernel/lstr.h"
#include "platform/user/wincalls.h"
#include "platform/user/winuser.h"
#include "raster/rbbitmap.h"
#include "raster/rbcontext.h"
#include "raster/rbdisplay.h"
#include "raster/rbdraw.h"
#include "suite/runtime/btnface.h"
#include "suite/runtime/dlgutil.h"
#include "suite/runtime/reslib.h"

namespace {

bool IsCmyk(const ColourRecord* c) { return c->model == CLR_MODEL_CMYK || c->model == CLR_MODEL_CMYK255; }

// Decides the bitmap format for PaintColour. A spot colour is judged by the colour its ink
// resolves to, and an ink in any model other than RGB counts as CMYK here.
bool NeedsCmykBitmap(const ColourRecord* c) {
  if (IsCmyk(c)) return true;
  if (c->model == CLR_MODEL_SPOT) {
    ColourRecord ink{};
    ClrInkGetColour(ClrGetShort(c, 0), &ink);
    return ink.model != CLR_MODEL_RGB;
  }
  return false;
}

// Keeps the colour with the control as well as on screen; an id other than the three swatches
// stores nothing.
void StoreInZone(HWND dialog, int id, const ColourRecord* colour) {
  if (id == CDG_NEW) ClrCtlSetZone1(dialog, id, colour);
  if (id == CDG_OLD) ClrCtlSetZone2(dialog, id, colour);
  if (id == CDG_GAMUT) ClrCtlSetZone3(dialog, id, colour);
}

// Fills an off-screen bitmap and blits it through the display record. The control's rectangle is
// read afresh here, so a swatch must be moved and shown before this call.
void PaintColour(HWND dialog, void* displayRecord, const ColourRecord* colour, int id) {
  RECT r{};
  RtGetDlgItemRect(dialog, id, &r);
  int width = r.right - r.left, height = r.bottom - r.top;
  // A hidden swatch or one at most a pixel wide or high is dropped before anything is allocated,
  // so this return has nothing to free.
  if (width <= 1 || height <= 1 || !IsWindowVisible(GetDlgItem(dialog, id))) return;
  RasterContext* raster = RasterCreateContext();
  RasterBitmap* bitmap = RasterCreateBitmap(NeedsCmykBitmap(colour) ? RASTER_CMYK : RASTER_RGB, width, height, 0, 0);
  if (raster && bitmap) {
    RasterFillRect(raster, bitmap, 0, 0, width, height, colour);
    HDC dc = GetDC(dialog);
    RECT target = {r.left, r.top, r.right - 1, r.bottom - 1};
    RasterDrawBitmapToDC(static_cast<RasterDisplay*>(displayRecord), dc, bitmap, &target, nullptr);
    ReleaseDC(dialog, dc);
  }
  // Either creation may have failed alone, so each object is released on its own test.
  if (bitmap) RasterFreeBitmap(bitmap);
  if (raster) RasterFreeContext(raster);
}

}  // namespace

// Returns TRUE with a replacement colour in out when the colour lies outside the gamut. On FALSE
// out is left untouched, so callers must not read it.
BOOL CDGMapIntoGamut(PaletteContext* context, const ColourRecord* colour, ColourRecord* out) {
  // Variant 1 goes with a nonzero slotGroupPreference, 2 with zero or a null context. The restore
  // below comes before both returns, so the choice never outlasts this call.
  ClrCmsSetVariantUnlessFixed(context && context->slotGroupPreference ? 1 : 2);
  ColourRecord rgb{};
  ClrConvert(&rgb, CLR_MODEL_RGB, colour);
  BYTE source[3] = {rgb.c[0], rgb.c[1], rgb.c[2]};
  BYTE mapped[3] = {rgb.c[0], rgb.c[1], rgb.c[2]};
  BOOL inGamut = ClrCmsGamutCheck(source, mapped);
  ClrCmsRestoreVariant();
  if (inGamut) return FALSE;
  // The byte order turns round here: c[0] went in as mapped[0] but comes back as the third
  // argument of ClrMakeRgb.
  ColourRecord back = ClrMakeRgb(mapped[2], mapped[1], mapped[0]);
  *out = back;
  if (colour->model != CLR_MODEL_RGB) ClrConvert(out, colour->model, &back);
  // Set last, so that it holds whether out was merely copied or went through ClrConvert.
  out->paletteType = PAL_TYPE_CUSTOM;
  return TRUE;
}

// Stores and paints one swatch; for the new colour it also lays out the gamut controls. A null
// display leaves the layout and the stored zones as they were.
void CDGDrawSwatch(HWND dialog, PaletteContext* context, void* display, const ColourRecord* colour, int id) {
  if (!display) return;
  if (id == CDG_NEW) {
    ColourRecord mapped{};
    // CMYK colours skip the gamut test and so always get the undivided swatch.
    bool out = !IsCmyk(colour) && CDGMapIntoGamut(context, colour, &mapped);
    RECT old{}, gamut{};
    RtGetDlgItemRect(dialog, CDG_OLD, &old);
    RtGetDlgItemRect(dialog, CDG_GAMUT, &gamut);
    // The new swatch overlaps the reference one by two pixels. With old.bottom 60 and gamut
    // spanning 100 to 120, top is 58 and the height is 43 when split, 62 when not.
    int top = old.bottom - 2;
    HWND swatch = GetDlgItem(dialog, CDG_NEW);
    if (out) {
      MoveWindow(swatch, old.left, top, old.right - old.left, gamut.top + 1 - top, TRUE);
      // Shown before the paint below, because PaintColour ignores an invisible control.
      for (int control : {CDG_TOGAMUT, CDG_GAMUTLABEL, CDG_GAMUT}) ShowWindow(GetDlgItem(dialog, control), SW_SHOW);
      StoreInZone(dialog, CDG_GAMUT, &mapped);
      PaintColour(dialog, display, &mapped, CDG_GAMUT);
    } else {
      MoveWindow(swatch, old.left, top, old.right - old.left, gamut.bottom - top, FALSE);
      for (int control : {CDG_TOGAMUT, CDG_GAMUTLABEL, CDG_GAMUT}) ShowWindow(GetDlgItem(dialog, control), SW_HIDE);
    }
  }
  StoreInZone(dialog, id, colour);
  PaintColour(dialog, display, colour, id);
}

void CDGDrawToolButton(ColourDialogState* s, const DRAWITEMSTRUCT* item) {
  int id = int(item->CtlID);
  bool selected = (item->itemState & ODS_SELECTED) != 0;
  // Only the press changes the tool; release and focus draws merely repaint. The other button is
  // invalidated because its look depends on s->tool, which has just changed.
  if (item->itemAction == ODA_SELECT && selected) {
    s->tool = id == CDG_BRUSH ? kPaintAreaBrush : kPaintAreaPick;
    PaintAreaSetTool(s->dialog, CDG_PAINT, s->tool);
    InvalidateRect(GetDlgItem(s->dialog, id == CDG_BRUSH ? CDG_PICK : CDG_BRUSH), nullptr, FALSE);
    EnableWindow(GetDlgItem(s->dialog, CDG_SLIDER), s->tool == kPaintAreaBrush);
  }
  // The current tool's button keeps the selected look after the mouse is released.
  bool current = (id == CDG_BRUSH && s->tool == kPaintAreaBrush) || (id == CDG_PICK && s->tool == kPaintAreaPick);
  BtnImageCache cache = BtnInit(RtResourceInstance());
  BtnDrawBitmapButton(cache, item->hDC, &item->rcItem, kClrDlgToolBitmap, id == CDG_BRUSH ? 23 : 0, 0, 23, 23,
                      selected || current ? 0x21 : 0x20);
  BtnExit(cache);
}

void CDGDrawIconButton(ColourDialogState*, const DRAWITEMSTRUCT* item) {
  bool pressed = (item->itemState & ODS_SELECTED) != 0;
  // This flag is shared by every button drawn here. It stops the repaint requested below from
  // requesting another: the second pressed draw finds it set and returns, and an unpressed draw
  // clears it.
  int& last = ClrDlgGlobals().lastPressed;
  if (pressed) {
    if (last) return;
    InvalidateRect(item->hwndItem, nullptr, FALSE);
  }
  last = pressed ? 1 : 0;
  BtnImageCache cache = BtnInit(RtResourceInstance());
  BtnDrawBitmapButton(cache, item->hDC, &item->rcItem, kClrDlgIconBitmap, 156, 0, 12, 12, pressed ? 0x21 : 0x20);
  BtnExit(cache);
}

// ---------------------------------------------------------------------------
// Context help.

DWORD ClrUiDialogModelHelp(int model) {
  static const struct {
    int model;
    DWORD context;
  } kTable[] = {{0, 0x38000415},  {1, 0x38000417},  {2, 0x38000418},  {3, 0x3800041A},  {4, 0x3800041C},
                {5, 0x38000416},  {6, 0x3800041B},  {7, 0x38000419},  {8, 0x38000428},  {10, 0x3800041F},
                {11, 0x38000424}, {12, 0x38000425}, {13, 0x38000426}, {14, 0x38000420}, {15, 0x38000421},
                {16, 0x38000422}, {17, 0x38000423}, {19, 0x38000404}, {20, 0x3800041E}, {21, 0x3800041D}};
  // Models without a row, such as 9 and 18, fall through to the general context.
  for (const auto& row : kTable)
    if (row.model == model) return row.context;
  return 0x380003F3;
}

namespace {

// Takes the point by value, so the conversion to client coordinates leaves the caller's screen
// point intact for the next test. The right and bottom edges are outside.
bool PointInControl(HWND dialog, int id, POINT screen) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) return false;
  ScreenToClient(control, &screen);
  RECT r;
  GetClientRect(control, &r);
  return screen.x >= 0 && screen.y >= 0 && screen.x < r.right && screen.y < r.bottom;
}

}  // namespace

int ClrUiColourDialogHelp(HWND dialog, const ColourDialogState* state, LPCSTR helpFile, HWND window, LPARAM helpData,
                          BOOL flag) {
  HGLOBAL resource = nullptr;
  const DWORD* table = RtLoadHelpIdTable(RtResourceInstance(), kClrDlgHelpTable, &resource);
  if (!table) return 0;
  POINT point{};
  if (flag) {
    // The casts keep the sign: a packed 0xFFF6 becomes -10, as happens on a monitor left of the
    // primary one.
    point = POINT{short(LOWORD(helpData)), short(HIWORD(helpData))};
  } else {
    const HELPINFO* info = reinterpret_cast<const HELPINFO*>(helpData);
    if (!info) return 0;
    // The window argument is replaced in this form; only the flagged form uses the caller's.
    window = static_cast<HWND>(info->hItemHandle);
    point = info->MousePos;
  }
  int id = window ? GetDlgCtrlID(window) : 0;
  if (id == kClrDlgHelpTable) return WinHelpA(window, helpFile, HELP_CONTEXT, kClrDlgHelpTable);
  // The table lives in the resource library; the patched copy is ours.
  int pairs = 0;
  while (table[pairs * 2]) ++pairs;
  // The extra two entries hold the terminating pair, whose zero id ends the table: 3 pairs take 8
  // DWORDs.
  DWORD* patched = new DWORD[size_t(pairs) * 2 + 2];
  std::memcpy(patched, table, sizeof(DWORD) * (size_t(pairs) * 2 + 2));
  DWORD context = 0;
  if (id == CDG_AREA && state) context = ClrUiDialogModelHelp(state->context->dialogModel);
  // One help area covers all the swatches, so the point picks the topic; anything outside the
  // reference and gamut swatches counts as the new colour.
  if (id == CDG_HELPAREA) {
    if (PointInControl(dialog, CDG_OLD, point))
      context = 0x380003FC;
    else if (PointInControl(dialog, CDG_GAMUT, point))
      context = 0x380003FF;
    else
      context = 0x380003FD;
  }
  // Zero means no override, and the table goes to WinHelpA as loaded.
  if (context)
    for (int i = 0; i < pairs; ++i)
      if (int(patched[i * 2]) == id) patched[i * 2 + 1] = context;
  int result = WinHelpA(window, helpFile, HELP_WM_HELP, reinterpret_cast<ULONG_PTR>(patched));
  delete[] patched;
  return result;
}
