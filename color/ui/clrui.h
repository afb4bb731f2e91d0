// The colour user interface's context and its colour pickers: the one
// PaletteContext the program keeps, with the swatch and picture bitmaps the
// windows of this library draw through; the registration of the colour
// window classes; swatches and palette cells; pickers over the drop-down
// grid and over the colour grid popup.
//
// User-interface thread only.  The registration count and the saved button
// procedure are module globals.
#pragma once

#include <cstdint>

#include "color/clrmodel.h"
#include "color/palmain.h"
#include "platform/base/windef.h"
#include "platform/gdi/wingdi.h"
#include "platform/user/winuser.h"

struct RasterDisplay;
struct RasterBitmap;
struct RasterContext;

// Class names.
#define CLRUI_PALCLASS "SKT60_PALCLASS"
#define CLRUI_COLORCTRL_CLASS "SKT60_ColorCtrl"
#define CLRUI_PAINTAREA_CLASS "SKT60_PaintArea"
#define CLRUI_ONSCREEN_CLASS "SKT60_OnscreenPalette"
#define CLRUI_FIXPALETTE_CLASS "SKT60_FixPalette"

// Resource numbers.
constexpr int kClrUiDragCursor = 14336;
constexpr int kClrUiHandleCursor = 14337;
constexpr int kClrUiPickCursor = 14338;
constexpr int kClrUiBrushCursor = 14339;

// ---------------------------------------------------------------------------
// Context.

// Opens a PaletteContext (profile file, owner, current palette type),
// registers the classes on the first open and fills the user-interface
// fields on the display record (null: a record of its own).  Null when the
// palette context or the registration fails.
PaletteContext* ClrUiOpenContext(LPCSTR configFile, HWND owner, int currentType, RasterDisplay* display);
// Frees the bitmaps and the display record, closes the palette context and
// unregisters the classes with the last close.  Nothing for null.
void ClrUiCloseContext(PaletteContext* context);
// 1, or 0 when a picture bitmap cannot be made (what was made stays).
int ClrUiInitContext(PaletteContext* context, RasterDisplay* display);
void ClrUiFreeContextBitmaps(PaletteContext* context);
// Stores the flag and sets the display's halftone kind (6 set, 3 clear);
// the previous flag, 0 for no context.
int ClrUiSetDisplayHalftone(PaletteContext* context, int flag);
LPSTR ClrUiGetPaletteFileName(PaletteContext* context);

// 1 or 0; a second call while registered only answers 1.
int ClrUiRegisterClasses();
// Acts only while the count is 1.
void ClrUiUnregisterClasses();
// The registration count (0 before the first open).
int ClrUiRegistrationCount();
// The system "BUTTON" procedure kept at registration (null before).
WNDPROC ClrUiButtonProc();
// Registers a window class of the colour UI's own windows (the paint area
// and the on-screen palette's two): arrow cursor, button-face background,
// redrawn on horizontal and vertical size changes.
BOOL ClrUiRegisterWindowClass(HINSTANCE instance, LPCSTR name, WNDPROC proc, int extraBytes);
// The drag cursor (resource 14336), loaded at registration.
HCURSOR ClrUiDragCursor();

// ---------------------------------------------------------------------------
// Swatches.

// Fills the bitmap's (target-sized) rectangle with the colour and copies it
// to the DC rectangle (right and bottom exclusive) through the display.
void ClrUiFillSwatch(RasterBitmap* rgb, RasterBitmap* cmyk, RasterContext* drawing, RasterDisplay* display, HDC dc,
                     const RECT* rect, const ColourRecord* colour);
// Nothing for model 0; re-creates the swatch bitmaps for a new size.
void ClrUiDrawSwatch(HDC dc, const RECT* rect, const ColourRecord* colour, PaletteContext* context);
// A negative index is the no-colour cell (face brush and a cross).
void ClrUiDrawPaletteCell(HDC dc, const RECT* rect, int index, PaletteContext* context);
void ClrUiDrawSwatchButton(PaletteContext* context, HDC dc, const RECT* rect, const ColourRecord* colour, BOOL pressed,
                           BOOL enabled, BOOL marked, BOOL focused);

// ---------------------------------------------------------------------------
// Pickers over the drop-down grid.

// The cells of a picker: 16 pixels, 5 columns, 8 rows, style 0x208 (0x608
// with the extra entry).
constexpr int kClrUiPickerCell = 16;
constexpr UINT kClrUiPickerStyle = 0x208;
constexpr UINT kClrUiPickerExtraStyle = 0x608;

// The grid creation result (0 on failure).  The initial colour (or null)
// becomes the picker's own colour, cell -3.
int ClrUiCreatePicker(PaletteContext* context, HWND dialog, int id, const ColourRecord* initial, int reserved,
                      BOOL extraEntry);
int ClrUiPickerDrawCell(HWND control, HDC dc, int cell, const RECT* rect, LPARAM context);
// A drop-down grid notification (command word: id low, code high).  1 for
// codes 1 and 3 and a colour taken from the colour dialog, else 0.
int ClrUiPickerNotify(PaletteContext* context, HWND dialog, DWORD command, int reserved, LPCSTR caption,
                      ColourRecord* colourOut, void* extra, DWORD dialogFlags);
// 0 without the picker's colour block, else the invalidation's result.
int ClrUiSetPickerColour(HWND dialog, int id, const ColourRecord* colour);
void ClrUiFreePicker(HWND dialog, int id);
// The picker's own colour; 0 when it has none.
BOOL ClrUiGetPickerColour(HWND dialog, int id, ColourRecord* out);

// Pickers over the colour grid popup: 1 set or cleared, 0 cancelled, or
// the colour dialog's answer for the extra button.
int ClrUiPopupPicker(PaletteContext* context, HWND dialog, int id, LPCSTR caption, ColourRecord* colour, void* extra,
                     DWORD flags);
int ClrUiPopupPickerEx(PaletteContext* context, HWND dialog, int id, LPCSTR caption, ColourRecord* colour,
                       void* extra, int value, DWORD flags);

// The colour dialog's entry (clrdlg): frees the swatch bitmaps and the
// dialog picture, snapshots the context, runs the colour dialog (template
// 14337) and on OK copies the colour and the screen record back; a cancel
// restores the palettes, the file name and the flags.  1 OK, 0 otherwise
// (also when the snapshot cannot be made: no dialog then opens).  A set
// hook answers instead of the dialog (tests and embedders that script it).
typedef int (*ClrUiEditColourProc)(PaletteContext* context, HWND dialog, LPCSTR caption, ColourRecord* colour,
                                   void* extra, DWORD flags);
struct ClrUiDialogHooks {
  ClrUiEditColourProc editColour;
};
void ClrUiSetDialogHooks(const ClrUiDialogHooks* hooks);
const ClrUiDialogHooks& ClrUiGetDialogHooks();
ClrUiEditColourProc ClrUiEditColourHook();
int ClrUiEditColour(PaletteContext* context, HWND dialog, LPCSTR caption, ColourRecord* colour, void* extra,
                    DWORD flags);

// ---------------------------------------------------------------------------
// Small services.

void PaintAreaRollupSize(int* width, int* height);
void ClrUiGetStoredColour(int slot, ColourRecord* out);
void ClrUiSetStoredColour(int slot, const ColourRecord* colour);

// A colour spread into four integer fields for an editing record.
struct ClrUiFieldRecord {
  int32_t model;
  int32_t fields[4];
  int32_t conversionModel;
  PaletteContext* context;
};
void ClrUiColourToFields(ClrUiFieldRecord* record, const ColourRecord* colour);
void ClrUiConvertForRecord(ClrUiFieldRecord* record, ColourRecord* out, const ColourRecord* colour);
void ClrUiRectToClient(RECT* rect, HWND window);
int CtlAddResString(HWND combo, int text);
int CtlFillComboRange(HWND dialog, int id, int first, int last, int selected);
int CtlFindComboText(HWND dialog, int id, int first, int last);
HBRUSH ClrUiGreyBrush();

// The colour-managed conversion of the colour control: plain without a
// context or with the palette window option 0, else with the slot group
// of the halftone flag (1 set, 2 clear).
void ClrCtlConvert(PaletteContext* context, ColourRecord* out, int model, const ColourRecord* colour);

// ---------------------------------------------------------------------------
// Colour grid popup (template 20480).

constexpr int kGridPopupTemplate = 20480;
constexpr int kGridPopupScroll = 20481;
constexpr int kGridPopupGrid = 20482;
constexpr int kGridPopupExtra = 20483;

// (user data, DC, cell rectangle, entry (-1 the none cell), user data).
typedef void (*GridPopupDrawProc)(void* data, HDC dc, const RECT* rect, int entry, void* data2);

// Runs the popup; the chosen entry (-2 the none cell with flag bit 31), -1
// for cancel, -(current) - 4 for the extra button.
int GridPopupRun(HWND owner, HWND preview, const RECT* anchor, int gridWidth, int gridHeight, int columns, int rows,
                 GridPopupDrawProc draw, void* data, int count, int current, BOOL previewFlag, BOOL extraButton,
                 HMENU menu, DWORD flags, BOOL look3d);
// The first visible cell that puts the current one in the last visible row.
int GridPopupFirstVisible(int current, int columns, int rows);
