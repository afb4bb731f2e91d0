// The colour dialog (template 14337): the suite's full colour editor, run
// over the colour UI context, with its halftone screen dialog (template
// 14336), the palette and picture file commands behind its menus and the
// BMP writers of the paint-area pictures.
//
// User-interface thread only; one colour dialog runs at a time.
#pragma once

#include <cstdint>

#include "color/clrmodel.h"
#include "color/palmain.h"
#include "color/ui/clrctl.h"
#include "platform/base/windef.h"
#include "platform/user/winuser.h"

struct RasterBitmap;

// Resource numbers.
constexpr int kClrDlgTemplate = 14337;
constexpr int kClrDlgScreenTemplate = 14336;
constexpr int kClrDlgPaletteMenu = 14338;
constexpr int kClrDlgStripMenu = 14339;
constexpr int kClrDlgHelpTable = 14337;
constexpr int kClrDlgToolBitmap = 14400;
constexpr int kClrDlgIconBitmap = 14404;
// The help context of the colour dialog when the caller gives 0, and of the
// screen dialog.
constexpr int kClrDlgDefaultContext = 0x42090;
constexpr int kClrDlgScreenContext = 8581;
// The message every suite dialog sends its parent at start (lParam its help
// context) and at destroy (lParam 0).
constexpr UINT kClrDlgContextMessage = 20624;
// The owner message of an emptied custom palette.
constexpr UINT kClrDlgPaletteEmptied = 18436;
// The most entries the custom palette takes from the dialog's commands.
constexpr int kClrDlgPaletteLimit = 3006;

// The halftone screen that may travel with a spot colour (16 bytes).
struct ScreenSpec {
  int16_t type;        // 0, 1, 2 the built-in types, 3 a screen procedure
  int16_t pad;
  uint32_t word;       // cleared by the default type
  int32_t angle;       // millionths of a degree
  uint16_t frequency;  // lines per inch, 0-1500
  uint16_t procedure;  // the procedure library's atom (type 3)
};
static_assert(sizeof(ScreenSpec) == 16, "the screen record is 16 bytes");

// The dialog's instance data; the caller's request has the same layout
// (working colour, reference colour, screen block and flag, caption,
// context number and context filled, the rest zero).
struct ColourDialogState {
  ColourRecord* working;
  ColourRecord reference;
  ScreenSpec* screen;
  int32_t screenAllowed;
  int32_t noProfile;
  char name[33];
  char paletteFile[263];
  int32_t values[5];  // fields 20, 22, 24, 26 and the tint 28
  int32_t slider;
  int32_t typed;
  HWND dialog;
  LPCSTR caption;
  int32_t contextNumber;
  int32_t userIndex;
  HWND paletteControl;
  HWND colourControl;
  HMENU optionsMenu;
  HMENU paletteMenu;
  PaletteContext* context;
  int32_t mode;
  int32_t tool;
  int32_t group;  // 53 models, 54 palettes, 55 mixers
  int32_t lastModel[3];
  HWND menuTarget;
  POINT menuPoint;
  ClrCtlStripSetup setup;
  char helpPath[260];
  ColourDialogState* request;  // the caller's block: the name goes back there
};

// The dialog procedure; lParam of WM_INITDIALOG is the request.
INT_PTR CALLBACK CDGDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Runs the dialog over a copy of the colour and the screen record; on OK
// copies them out and writes the colour's index in its own palette type.
// The dialog's result (1 OK, 0 cancel).  With a screen record the
// procedure library runs while the dialog does (0 when it cannot start).
int ClrUiRunColourDialog(PaletteContext* context, HWND owner, ColourRecord* colour, ScreenSpec* extra,
                         int* paletteIndex, void* reserved, LPCSTR title, int reserved2, int contextNumber);
// The name the last colour dialog returned (empty after a cancel).
LPCSTR ClrUiLastColourName();
// The colour dialog's context help: WinHelpA's answer, 0 without the table.
// With the flag the help data is a packed screen point and the window the
// one asked about; otherwise the help data is a HELPINFO.
int ClrUiColourDialogHelp(HWND dialog, const ColourDialogState* state, LPCSTR helpFile, HWND window, LPARAM helpData,
                          BOOL flag);
// The help context of a dialog model (0x380003F3 for an unlisted one).
DWORD ClrUiDialogModelHelp(int model);

// The PostScript procedure library, a later subsystem, through hooks; unset
// it is a library that starts, stops and holds no procedures.
struct ClrUiProcLibHooks {
  BOOL (*startup)();
  BOOL (*shutdown)();
  int (*enumerate)(int kinds, int (*callback)(WORD atom, const char* title, uintptr_t value), uintptr_t value);
  WORD (*findByIndex)(int kinds, int n);
};
void ClrUiSetProcLibHooks(const ClrUiProcLibHooks* hooks);  // copied; null clears
const ClrUiProcLibHooks& ClrUiGetProcLibHooks();

// The halftone screen dialog over the record (the flag is not read); 0.
int CDGScreenDialog(HWND parent, ScreenSpec* spec, BOOL notSpotInk, BOOL look3d);
INT_PTR CALLBACK CDGScreenDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------
// Palette and picture files.

// File-dialog kinds.
enum : int {
  PALFILE_OPEN_PALETTE = 1,
  PALFILE_SAVE_PALETTE = 2,
  PALFILE_OPEN_PICTURE = 3,
  PALFILE_SAVE_PICTURE = 4,
  PALFILE_NEW_PALETTE = 5,
};
// The filter (separators made NULs, two NULs at the end), title and default
// extension of a kind; the buffers hold at least 160, 50 and 50 bytes.
void PalFileFilters(LPSTR filter, LPSTR title, LPSTR extension, int kind);
// 1 with the chosen path in out, 0 cancelled.  The file type out (null: not
// asked) is 0 for the first filter, 1 for the second and 2 otherwise.
int PalFileDialog(LPCSTR path, HWND window, LPCSTR filter, LPCSTR title, LPCSTR extension, BOOL open, BOOL withName,
                  LPCSTR defaultFolder, LPSTR out, int* fileType);
BOOL PalFileAskDiscard(HWND window, LPCSTR path, BOOL flag);
// Codes 2-6 show their message with the file name; 0 shows nothing.
void PalFileReportError(HWND window, LPCSTR name, int code);
int PalFileOpenOrNew(PaletteContext* context, HWND window, int* fileType, BOOL ask, BOOL isNew);
int PalFileSave(PaletteContext* context, HWND window, BOOL ask);
int PalFileChooseNewName(PaletteContext* context, HWND window, BOOL force);
// 1 when the extension (after the last '.') equals the text, compared
// without regard to case and without the text's leading '.'.
BOOL PalFileHasExtension(LPCSTR path, int text);
// The user's pictures folder (XDG PICTURES, else the home folder).
void PalFilePicturesFolder(LPSTR out, int size);

// The open dialog of a picture load (the pictures folder by default); 1
// with the chosen path in path (MAX_PATH bytes).
int PalFileChoosePicture(HWND window, LPSTR path);
int PaintAreaSavePicture(PaletteContext* context, HWND window, int ask);
int PaintAreaSaveRollupPicture(PaletteContext* context, HWND window, int ask);

// Writes the RGB bitmap as a 24-bit BMP through a temporary file in the
// same folder, renamed over the path on success; 0, or 3 on any failure
// (the old file is kept).
int BmpWrite24(const RasterBitmap* bitmap, LPCSTR path);
struct BmpIndexedImage {
  int32_t width, height, rowBytes;
  int16_t planes, bitsPerPixel;
  const uint8_t* bits;
};
// The same for an indexed image with its palette bytes; 1 or 0.
int BmpWriteIndexed(LPCSTR path, const BmpIndexedImage* image, const uint8_t* palette, int paletteBytes);
