// The colour user interface's context at start-up and exit: the start-up
// opens it on the screen's display record with the program's profile, no
// owner window and palette type 7, and the exit closes it.  The dialogs'
// colour controls (surfaces dialog, light and environment pages) become
// colour pickers of that context; their other-colour entry opens the colour
// dialog, whose screens come from the PostScript procedure library.
#include "app/shell/connect.h"
#include "app/dialogs/envpage.h"
#include "app/dialogs/lightpage.h"
#include "app/dialogs/srflib.h"
#include "app/shell/sceneframe.h"
#include "app/shell/vexaapp.h"
#include "color/clrdevice.h"
#include "color/clrhooks.h"
#include "color/clrmodel.h"
#include "color/palctx.h"
#include "color/ui/clrdlg.h"
#include "color/ui/clrui.h"
#include "platform/user/winuser.h"
#include "psengine/psproclib.h"
#include "raster/rbdisplay.h"

namespace {

void* OpenColourUi(void* display, const char* profile, int32_t, int32_t type) {
  return ClrUiOpenContext(profile, nullptr, type, static_cast<RasterDisplay*>(display));
}

// The display record stays the start-up's, which frees it itself before
// this runs: the context lets go of it first.
void CloseColourUi(void* context) {
  PaletteContext* c = static_cast<PaletteContext*>(context);
  if (!c) return;
  c->displayRecord = nullptr;
  ClrUiCloseContext(c);
}

PaletteContext* Context() { return static_cast<PaletteContext*>(AppPaletteContext); }

// Red, green, blue as the colour record of the pickers: an RGB colour of
// its own, not an entry of a palette (palette type 7 would make the colour
// dialog open it in the RGB palette's model, among entries that do not
// hold it, instead of the RGB model with its cube and fields).
ColourRecord RgbRecord(const uint8_t rgb[3]) { return ClrMakeRgb(rgb[0], rgb[1], rgb[2]); }

// The pickers carry the other-colour entry, the grid's More button, that
// opens the colour dialog.
int32_t MakePicker(HWND dialog, int id, const uint8_t rgb[3]) {
  const ColourRecord initial = RgbRecord(rgb);
  return ClrUiCreatePicker(Context(), dialog, id, &initial, 0, TRUE) != 0;
}

// A picker's command that chose a colour: 1 with its red, green, blue.
// A pick of the none cell or a cancelled colour dialog gives no colour.
int32_t PickedColour(HWND dialog, WPARAM command, uint8_t rgb[3]) {
  // The colour dialog (the More button) starts from the picker's colour.
  ColourRecord chosen{};
  ClrUiGetPickerColour(dialog, LOWORD(command), &chosen);
  if (ClrUiPickerNotify(Context(), dialog, static_cast<DWORD>(command), 0, nullptr, &chosen, nullptr, 0) != 1 ||
      chosen.model == 0)
    return 0;
  const COLORREF ref = ClrToColorRef(Context(), &chosen, FALSE);
  rgb[0] = GetRValue(ref);
  rgb[1] = GetGValue(ref);
  rgb[2] = GetBValue(ref);
  return 1;
}

void ConnectPickers() {
  gSrfDlgHooks.createPicker = MakePicker;
  gSrfDlgHooks.pickerNotify = [](HWND dialog, WPARAM wParam, LPARAM, uint8_t rgb[3]) {
    return PickedColour(dialog, wParam, rgb);
  };
  gSrfDlgHooks.freePicker = [](HWND dialog, int id) { ClrUiFreePicker(dialog, id); };
  gSrfDlgHooks.setPickerColour = [](HWND dialog, int id, const uint8_t rgb[3]) {
    const ColourRecord colour = RgbRecord(rgb);
    ClrUiSetPickerColour(dialog, id, &colour);
  };
  gSrfDlgHooks.rememberColour = [](const uint8_t rgb[3], const char* name) {
    PaletteContext* context = Context();
    if (!context) return;
    const ColourRecord colour = RgbRecord(rgb);
    if (PalFindEntryByColour(context, PAL_TYPE_CUSTOM, &colour, nullptr, 0) < 0)
      PalAddColour(context, PAL_TYPE_CUSTOM, &colour, name);
  };
  gEnvPageHooks.createPicker = [](HWND page, int control, const uint8_t rgb[3]) { MakePicker(page, control, rgb); };
  gEnvPageHooks.pickerNotify = [](HWND page, int, WPARAM command, uint8_t rgb[3]) {
    return PickedColour(page, command, rgb);
  };
  gEnvPageHooks.freePicker = [](HWND page, int control) { ClrUiFreePicker(page, control); };
  gLightPageHooks.createPicker = [](HWND page, int control, const uint8_t rgb[3]) { MakePicker(page, control, rgb); };
  gLightPageHooks.pick = [](HWND page, int, WPARAM wParam, LPARAM, uint8_t rgb[3]) -> BOOL {
    return PickedColour(page, wParam, rgb);
  };
  gLightPageHooks.freePicker = [](HWND page, int control) { ClrUiFreePicker(page, control); };
}

}  // namespace

namespace {

// The colour dialog's halftone screens come from the PostScript procedure
// library.
void ConnectProcedureLibrary() {
  ClrUiProcLibHooks hooks{};
  hooks.startup = PsProcLibStartup;
  hooks.shutdown = PsProcLibShutdown;
  hooks.enumerate = PsProcLibEnum;
  hooks.findByIndex = PsProcLibFindByIndex;
  ClrUiSetProcLibHooks(&hooks);
}

// The frame comes to the front on a palette display: the context's palette
// is realized in the frame's device context.
void RealizePalette(HWND frame, void* context) {
  if (!frame || !context) return;
  HDC dc = ::GetDC(frame);
  if (!dc) return;
  PalRealize(static_cast<PaletteContext*>(context), dc);
  ::ReleaseDC(frame, dc);
}

}  // namespace

void AppConnectColourUiHooks() {
  ConnectPickers();
  ConnectProcedureLibrary();
  gSceneFrameHooks.realizePalette = RealizePalette;
  AppStartHooks start = AppGetStartHooks();
  start.clrUiOpenContext = OpenColourUi;
  start.palCloseContext = CloseColourUi;
  AppSetStartHooks(&start);
}
