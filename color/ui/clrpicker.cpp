// Swatches, palette cells and swatch buttons, and the colour pickers: a
// dialog control turned into a drop-down grid of the current palette, and
// the colour grid popup opened over a control.
#include <cstdlib>
#include <cstring>

#include "color/clrdevice.h"
#include "color/clrhooks.h"
#include "color/clrinks.h"
#include "color/palctx.h"
#include "color/ui/clrui.h"
#include "platform/kernel/globalmem.h"
#include "platform/user/winuser.h"
#include "raster/rbbitmap.h"
#include "raster/rbdisplay.h"
#include "raster/rbdraw.h"
#include "suite/controls/ddgapi.h"
#include "suite/runtime/btnface.h"
#include "suite/runtime/config.h"
#include "suite/runtime/dlgutil.h"
#include "suite/runtime/uires.h"

namespace {

// One copy shared by all callers. ClrUiSetDialogHooks copies the caller's structure, so that need
// not stay alive, and a null pointer resets every hook.
ClrUiDialogHooks g_dialogHooks{};

// True when the colour goes out through the CMYK swatch bitmap.
bool UsesCmykBitmap(const ColourRecord* colour) {
  if (colour->model == CLR_MODEL_CMYK || colour->model == CLR_MODEL_CMYK255) return true;
  // A spot colour carries just an ink number, so the ink's own colour has to be looked up. An ink
  // in any model but RGB goes through the CMYK bitmap.
  if (colour->model == CLR_MODEL_SPOT) {
    ColourRecord ink{};
    ClrInkGetColour(ClrGetShort(colour, 0), &ink);
    return ink.model != CLR_MODEL_RGB;
  }
  return false;
}

// Makes both swatch bitmaps the size of the rectangle (compared by absolute
// width and height), and stores the rectangle.
void EnsureSwatchBitmaps(PaletteContext* context, const RECT* rect) {
  int width = std::abs(int(rect->right - rect->left));
  int height = std::abs(int(rect->bottom - rect->top));
  int* stored = context->uiSwatchRect;
  int storedWidth = std::abs(stored[2] - stored[0]);
  int storedHeight = std::abs(stored[3] - stored[1]);
  // The bitmaps are kept in the context and reused while the size stays the same, wherever the
  // rectangle lies. Drawing at 10, 10, 30, 25 after 50, 0, 70, 15 keeps them, as both are 20 by
  // 15. A missing bitmap also forces a new pair, so a failed creation is tried again on the next
  // call.
  if (width != storedWidth || height != storedHeight || !context->uiRgbSwatch || !context->uiCmykSwatch) {
    if (context->uiRgbSwatch) RasterFreeBitmap(context->uiRgbSwatch);
    if (context->uiCmykSwatch) RasterFreeBitmap(context->uiCmykSwatch);
    context->uiRgbSwatch = RasterCreateBitmap(RASTER_RGB, width, height, 0, 0);
    context->uiCmykSwatch = RasterCreateBitmap(RASTER_CMYK, width, height, 0, 0);
  }
  stored[0] = rect->left;
  stored[1] = rect->top;
  stored[2] = rect->right;
  stored[3] = rect->bottom;
}

// Marks "no colour" with a cross on the face colour. The lines use whatever pen is selected in the
// device context.
void DrawNoColourCell(HDC dc, const RECT* rect) {
  FillRect(dc, rect, UiGetFaceBrush());
  MoveToEx(dc, rect->left, rect->top, nullptr);
  LineTo(dc, rect->right, rect->bottom);
  MoveToEx(dc, rect->right, rect->top, nullptr);
  LineTo(dc, rect->left, rect->bottom);
}

// The control's user data holds a pointer to the picker's own colour. It is null before
// ClrUiCreatePicker stores it and after ClrUiFreePicker clears it, so callers have to test the
// result.
ColourRecord* PickerData(HWND control) {
  return control ? reinterpret_cast<ColourRecord*>(GetWindowLongPtrA(control, GWL_USERDATA)) : nullptr;
}

}  // namespace

// The colour is painted into the chosen bitmap from its origin and then copied to the rectangle.
// The bitmaps must already have the rectangle's size, which EnsureSwatchBitmaps sees to for the
// two callers here. Without a bitmap nothing is drawn.
void ClrUiFillSwatch(RasterBitmap* rgb, RasterBitmap* cmyk, RasterContext* drawing, RasterDisplay* display, HDC dc,
                     const RECT* rect, const ColourRecord* colour) {
  RasterBitmap* bitmap = UsesCmykBitmap(colour) ? cmyk : rgb;
  if (!bitmap) return;
  int width = rect->right - rect->left, height = rect->bottom - rect->top;
  RasterFillRect(drawing, bitmap, 0, 0, width, height, colour);
  // The display takes inclusive corners.
  RECT destination = {rect->left, rect->top, rect->right - 1, rect->bottom - 1};
  RasterDrawBitmapToDC(display, dc, bitmap, &destination, nullptr);
}

void ClrUiDrawSwatch(HDC dc, const RECT* rect, const ColourRecord* colour, PaletteContext* context) {
  if (!context || !colour || colour->model == CLR_MODEL_NONE) return;
  EnsureSwatchBitmaps(context, rect);
  ClrUiFillSwatch(context->uiRgbSwatch, context->uiCmykSwatch, context->uiDrawing,
                  static_cast<RasterDisplay*>(context->displayRecord), dc, rect, colour);
}

void ClrUiDrawPaletteCell(HDC dc, const RECT* rect, int index, PaletteContext* context) {
  // Tested before the context, so the crossed cell can be drawn without a palette.
  if (index < 0) {
    DrawNoColourCell(dc, rect);
    return;
  }
  if (!context) return;
  EnsureSwatchBitmaps(context, rect);
  ColourRecord colour{};
  // An index with no entry leaves the cell's pixels as they were.
  if (!PalGetEntry(context, PalGetCurrentType(context), index, &colour, nullptr, 0)) return;
  ClrUiFillSwatch(context->uiRgbSwatch, context->uiCmykSwatch, context->uiDrawing,
                  static_cast<RasterDisplay*>(context->displayRecord), dc, rect, &colour);
}

void ClrUiDrawSwatchButton(PaletteContext* context, HDC dc, const RECT* rect, const ColourRecord* colour, BOOL pressed,
                           BOOL enabled, BOOL marked, BOOL focused) {
  if (context) PalSelect(context, dc);
  DWORD flags = (pressed ? 1u : 0u) | (enabled ? 0u : 4u) | (marked ? 0x200u : 0u);
  // The frame call gets the address of inner, and the fill below uses what it holds afterwards, so
  // the frame has to be drawn first.
  RECT inner = *rect;
  BtnDrawFrame(dc, rect, &inner, flags);
  // Checked before the enabled state, so a disabled button without a colour still shows the cross
  // and not plain grey.
  if (colour->model == CLR_MODEL_NONE) {
    DrawNoColourCell(dc, &inner);
  } else if (enabled) {
    HBRUSH brush = ClrCreateDeviceBrush(context, dc, colour, 0);
    if (brush) {
      FillRect(dc, &inner, brush);
      DeleteObject(brush);
    }
  } else {
    FillRect(dc, &inner, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
  }
  // Mark and focus rectangle come last because the fill would cover them.
  if (marked) BtnDrawStateMark(dc, rect, 0x200);
  if (focused) DrawFocusRect(dc, rect);
}

int ClrUiPickerDrawCell(HWND control, HDC dc, int cell, const RECT* rect, LPARAM data) {
  PaletteContext* context = reinterpret_cast<PaletteContext*>(data);
  // Values below -2 stand for the picker's own colour, kept outside the palette. -1 and -2 fall
  // through to the palette cell routine, which draws them crossed, and 0 upward are palette
  // entries.
  if (cell < -2) {
    if (ColourRecord* own = PickerData(control)) ClrUiDrawSwatch(dc, rect, own, context);
  } else {
    ClrUiDrawPaletteCell(dc, rect, cell, context);
  }
  return 0;
}

int ClrUiCreatePicker(PaletteContext* context, HWND dialog, int id, const ColourRecord* initial, int reserved,
                      BOOL extraEntry) {
  DdgDescriptor desc{};
  desc.drawProc = ClrUiPickerDrawCell;
  desc.drawValue = reinterpret_cast<LPARAM>(context);
  desc.cellSize = kClrUiPickerCell;
  desc.flags = extraEntry ? kClrUiPickerExtraStyle : kClrUiPickerStyle;
  desc.count = context ? PalGetCount(context, PalGetCurrentType(context)) : 0;
  desc.mostRows = 8;
  desc.columns = 5;
  int result = DdgCreate(&desc, dialog, id);
  if (!result) return 0;
  HWND control = GetDlgItem(dialog, id);
  // The block stays locked while the picker exists, so the pointer in the user data remains valid.
  // ClrUiFreePicker must be called to unlock and free it. If the allocation fails the picker still
  // works, but without a colour of its own.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(ColourRecord));
  ColourRecord* data = block ? static_cast<ColourRecord*>(GlobalLock(block)) : nullptr;
  if (!data) {
    if (block) GlobalFree(block);
    return result;
  }
  if (initial) {
    *data = *initial;
    DdgSetSelection(control, DDG_VALUE_MORE);
  }
  SetWindowLongPtrA(control, GWL_USERDATA, reinterpret_cast<LONG_PTR>(data));
  return result;
}

// Returns 1 when a colour was chosen, the editor's result for the "more" cell, and 0 for the rest.
// A negative selection also returns 1 but leaves colourOut untouched.
int ClrUiPickerNotify(PaletteContext* context, HWND dialog, DWORD command, int reserved, LPCSTR caption,
                      ColourRecord* colourOut, void* extra, DWORD dialogFlags) {
  int id = LOWORD(command), code = HIWORD(command);
  if (code < 1 || code > 11) return 0;
  HWND control = GetDlgItem(dialog, id);
  ColourRecord* own = PickerData(control);
  switch (code) {
    case DDGN_CHOSEN:
    case DDGN_DOUBLECLICK: {
      int selection = DdgGetSelection(control);
      if (selection >= 0 && context && colourOut) {
        PalGetEntry(context, PalGetCurrentType(context), selection, colourOut, nullptr, 0);
        if (own) *own = *colourOut;
      }
      return 1;
    }
    case DDGN_OPENING:
      // The palette may have changed since the picker was created, so the number of cells is read
      // again each time it opens.
      if (context) DdgSetCellCount(control, PalGetCount(context, PalGetCurrentType(context)));
      return 0;
    case DDGN_MORE: {
      if (DdgGetSelection(control) >= -2) return 0;
      // The mask drops the top bit of the flags before the editor sees them: 0x80000001 becomes 1.
      // The picker's own colour follows just when the editor returns 1.
      int result = ClrUiEditColour(context, dialog, caption, colourOut, extra, dialogFlags & 0x7FFFFFFFu);
      if (result == 1 && own && colourOut) *own = *colourOut;
      return result;
    }
    default:
      return 0;
  }
}

// Works just for a control that has its own colour block; otherwise it returns 0 and changes
// nothing. The selection moves to the "more" cell, which is the one drawn from that block.
int ClrUiSetPickerColour(HWND dialog, int id, const ColourRecord* colour) {
  HWND control = GetDlgItem(dialog, id);
  ColourRecord* own = PickerData(control);
  if (!own) return 0;
  *own = *colour;
  DdgSetSelection(control, DDG_VALUE_MORE);
  return InvalidateRect(control, nullptr, TRUE);
}

BOOL ClrUiGetPickerColour(HWND dialog, int id, ColourRecord* out) {
  ColourRecord* own = PickerData(GetDlgItem(dialog, id));
  if (!own) return FALSE;
  *out = *own;
  return TRUE;
}

void ClrUiFreePicker(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  ColourRecord* own = PickerData(control);
  if (!own) return;
  HGLOBAL block = GlobalHandle(own);
  // The pointer is cleared before the memory goes, so a later paint or query finds null and not a
  // freed block. A second call then returns early.
  SetWindowLongPtrA(control, GWL_USERDATA, 0);
  if (block) {
    GlobalUnlock(block);
    GlobalFree(block);
  }
}

void ClrUiSetDialogHooks(const ClrUiDialogHooks* hooks) { g_dialogHooks = hooks ? *hooks : ClrUiDialogHooks{}; }
const ClrUiDialogHooks& ClrUiGetDialogHooks() { return g_dialogHooks; }

ClrUiEditColourProc ClrUiEditColourHook() { return g_dialogHooks.editColour; }

namespace {

void PopupCell(void* data, HDC dc, const RECT* rect, int entry, void*) {
  ClrUiDrawPaletteCell(dc, rect, entry, static_cast<PaletteContext*>(data));
}

}  // namespace

// Returns 1 when colour was replaced from the palette or set to "no colour", the editor's result
// when the popup gave less than -2, and 0 when it gave -1. The colour is read to pick the layout
// and the current entry, so it must not be null.
int ClrUiPopupPickerEx(PaletteContext* context, HWND dialog, int id, LPCSTR caption, ColourRecord* colour,
                       void* extra, int value, DWORD flags) {
  RECT rect{};
  RtGetDlgItemRect(dialog, id, &rect);
  BOOL look3d = CfgGet3DLook();
  InflateRect(&rect, look3d ? -3 : -1, look3d ? -3 : -1);
  // Read once and used for the search, the count and the final lookup, so the index the popup
  // returns refers to the palette it showed.
  int type = PalGetCurrentType(context);
  int gridWidth = 70, columns = 5;
  // A CMYK colour with the default palette gets 8 columns in a width of 88, or 11 each, in place
  // of 5 columns of 14.
  if (colour->model == CLR_MODEL_CMYK && PalIsDefaultPaletteFile(context)) {
    gridWidth = 88;
    columns = 8;
  }
  int current = PalFindEntryByColour(context, type, colour, nullptr, 0);
  int result = GridPopupRun(dialog, GetDlgItem(dialog, id), &rect, gridWidth, 120, columns, 10, PopupCell, context,
                            PalGetCount(context, type), current, 1, value, nullptr, flags, look3d);
  if (result >= 0) {
    PalGetEntry(context, type, result, colour, nullptr, 0);
    return 1;
  }
  if (result == -2) {
    *colour = ColourRecord{};
    colour->model = CLR_MODEL_NONE;
    colour->paletteType = PAL_TYPE_CUSTOM;
    return 1;
  }
  if (result < -2) return ClrUiEditColour(context, dialog, caption, colour, extra, flags & 0x7FFFFFFFu);
  return 0;
}

int ClrUiPopupPicker(PaletteContext* context, HWND dialog, int id, LPCSTR caption, ColourRecord* colour, void* extra,
                     DWORD flags) {
  return ClrUiPopupPickerEx(context, dialog, id, caption, colour, extra, 1, flags);
}
