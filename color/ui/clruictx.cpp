// The colour user interface's context: opening and closing the one
// PaletteContext with its display record, swatch and picture bitmaps, the
// registration of the colour window classes, and the display's halftone.
#include <cstring>

#include "color/clrhooks.h"
#include "color/palctx.h"
#include "color/ui/clrctl.h"
#include "color/ui/clrui.h"
#include "color/ui/paintarea.h"
#include "color/ui/palwind.h"
#include "platform/user/dialog.h"
#include "platform/user/winuser.h"
#include "raster/rbbitmap.h"
#include "raster/rbcontext.h"
#include "raster/rbdisplay.h"
#include "raster/rbengine.h"
#include "suite/controls/numbox.h"
#include "suite/runtime/config.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/wlib.h"

namespace {

// Zero means the classes are not registered. ClrUiRegisterClasses raises it to 1, each later
// ClrUiOpenContext adds one, and each ClrUiCloseContext takes one away until the last user at 1
// unregisters everything.
int g_registrations = 0;
HCURSOR g_dragCursor = nullptr;
WNDPROC g_buttonProc = nullptr;

RasterDisplay* DisplayOf(PaletteContext* context) { return static_cast<RasterDisplay*>(context->displayRecord); }

// A picture bitmap of a size in dialog units.
RasterBitmap* MakePicture(int dluWidth, int dluHeight) {
  // The low word is the average character width and the high word its height; a dialog unit is a
  // quarter of the one and an eighth of the other. With base units of 8 and 16, 100 by 50 units
  // become 200 by 100 pixels.
  LONG units = GetDialogBaseUnits();
  int width = dluWidth * LOWORD(units) / 4;
  int height = dluHeight * HIWORD(units) / 8;
  if (width < 1 || height < 1) return nullptr;
  return RasterCreateBitmap(RASTER_RGB, width, height, 0, 0);
}

}  // namespace

int ClrUiRegistrationCount() { return g_registrations; }
WNDPROC ClrUiButtonProc() { return g_buttonProc; }

BOOL ClrUiRegisterWindowClass(HINSTANCE instance, LPCSTR name, WNDPROC proc, int extraBytes) {
  WNDCLASSA wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = extraBytes;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  // Windows expects a system colour in this field as its index plus one, so that index 0 is not
  // taken for a null brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = name;
  return RegisterClassA(&wc) != 0;
}
HCURSOR ClrUiDragCursor() { return g_dragCursor; }

int ClrUiRegisterClasses() {
  // A repeated call succeeds without counting a further user; that counting is done in
  // ClrUiOpenContext.
  if (g_registrations) return 1;
  HINSTANCE instance = RtResourceInstance();
  WNDCLASSA wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = PalGridWndProc;
  wc.cbWndExtra = 4;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = CLRUI_PALCLASS;
  if (!RegisterClassA(&wc)) return 0;

  // The record is cleared so that the double-click style, cursor and white brush of the first
  // class do not carry over. With no class brush Windows does not erase the background, so
  // ClrCtlWndProc has to cover the whole client area.
  wc = WNDCLASSA{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = ClrCtlWndProc;
  wc.cbWndExtra = 8;
  wc.hInstance = instance;
  wc.lpszClassName = CLRUI_COLORCTRL_CLASS;
  if (!RegisterClassA(&wc)) return 0;

  // The list-mode check box of the palette strip subclasses a button and
  // calls the system procedure for everything it does not handle.
  WNDCLASSA button{};
  // A null instance asks for the system's own class. If the lookup fails the pointer stays null
  // and registration still goes on.
  if (GetClassInfoA(nullptr, "BUTTON", &button)) g_buttonProc = button.lpfnWndProc;

  if (!PaintAreaRegister(instance)) return 0;
  if (!OnscreenPaletteRegister(instance)) return 0;
  if (!FixPaletteRegister(instance)) return 0;

  WLibInit();
  if (!NumboxRegister()) {
    WLibExit();
    return 0;
  }
  // Reached after every step that can fail, so no failure path has to call RasterClose.
  RasterOpen();
  g_dragCursor = LoadCursorA(instance, MAKEINTRESOURCEA(kClrUiDragCursor));
  ++g_registrations;
  return 1;
}

void ClrUiUnregisterClasses() {
  // Does nothing while other contexts still count as users, and nothing when the classes are not
  // registered, which makes a second call harmless.
  if (g_registrations != 1) return;
  HINSTANCE instance = RtResourceInstance();
  UnregisterClassA(CLRUI_COLORCTRL_CLASS, instance);
  PaintAreaUnregister(instance);
  OnscreenPaletteUnregister(instance);
  FixPaletteUnregister(instance);
  UnregisterClassA(CLRUI_PALCLASS, instance);
  if (g_dragCursor) DestroyCursor(g_dragCursor);
  g_dragCursor = nullptr;
  // The libraries are closed in the reverse of the order in which ClrUiRegisterClasses opened
  // them.
  RasterClose();
  NumboxUnregister();
  WLibExit();
  g_registrations = 0;
}

// On success the context keeps the display and ClrUiCloseContext frees it, so the caller must not
// free it too. On a null return it has not been stored and stays with the caller.
PaletteContext* ClrUiOpenContext(LPCSTR configFile, HWND owner, int currentType, RasterDisplay* display) {
  PaletteContext* context = PalOpenContext(configFile, owner, currentType);
  if (!context) return nullptr;
  if (g_registrations) {
    ++g_registrations;
  } else if (!ClrUiRegisterClasses()) {
    // The palette context is closed again rather than left behind with no
    // owner to close it (the caller gets none).
    PalCloseContext(context);
    return nullptr;
  }
  ClrUiInitContext(context, display);
  return context;
}

void ClrUiCloseContext(PaletteContext* context) {
  if (!context) return;
  // Bitmaps, drawing context and display are reached through the context's fields, so they must go
  // before PalCloseContext ends the context itself.
  ClrUiFreeContextBitmaps(context);
  RasterFreeDisplay(DisplayOf(context));
  context->displayRecord = nullptr;
  PalCloseContext(context);
  if (g_registrations == 1)
    ClrUiUnregisterClasses();
  else if (g_registrations > 1)
    --g_registrations;
}

int ClrUiInitContext(PaletteContext* context, RasterDisplay* display) {
  if (!context) return 0;
  // ClrUiFreeContextBitmaps frees every bitmap field that is not null, so the swatches must start
  // as null until something creates them.
  context->uiRgbSwatch = nullptr;
  context->uiCmykSwatch = nullptr;
  std::memset(context->uiSwatchRect, 0, sizeof context->uiSwatchRect);
  context->dialogModel = 0;
  context->uiDrawing = RasterCreateContext();

  // Without a display from the caller the context gets one of its own; creation may fail, and the
  // settings below are then skipped.
  if (!display) display = RasterCreateDisplay();
  context->displayRecord = display;
  if (display) {
    RasterSetDisplayPalette(display, context->logicalPalette);
    RasterSetDisplayOptionA(display, CfgGetCPUForBitmapDisplayStretch());
    RasterSetDisplayOptionB(display, CfgGetCPUForBitmapDisplayShrink());
  }

  int width = 0, height = 0;
  PaintAreaRollupSize(&width, &height);
  context->uiRollupPicture = MakePicture(width, height);
  if (!context->uiRollupPicture) return 0;
  PaintAreaLoadRollupPicture(context, nullptr, 0);
  context->uiDialogPicture = MakePicture(kPaintAreaDialogWidth, kPaintAreaDialogHeight);
  if (!context->uiDialogPicture) return 0;
  PaintAreaLoadPicture(context, nullptr, 0);
  return 1;
}

void ClrUiFreeContextBitmaps(PaletteContext* context) {
  if (!context) return;
  // Holding the addresses of the fields lets one loop free each bitmap and clear its field, so a
  // second call finds nulls and frees nothing.
  RasterBitmap** bitmaps[] = {&context->uiRollupPicture, &context->uiDialogPicture, &context->uiRgbSwatch,
                              &context->uiCmykSwatch};
  for (RasterBitmap** b : bitmaps) {
    if (*b) RasterFreeBitmap(*b);
    *b = nullptr;
  }
  if (context->uiDrawing) RasterFreeContext(context->uiDrawing);
  context->uiDrawing = nullptr;
}

int ClrUiSetDisplayHalftone(PaletteContext* context, int flag) {
  if (!context) return 0;
  // The old flag is returned so that a caller can put it back later. The new one is stored even
  // without a display record; with one, any non-zero flag selects 6 and zero selects 3.
  int previous = context->halftone;
  context->halftone = flag;
  if (context->displayRecord) RasterSetDisplayHalftone(DisplayOf(context), flag ? 6 : 3);
  return previous;
}

LPSTR ClrUiGetPaletteFileName(PaletteContext* context) { return context ? context->custom.fileName : nullptr; }
