// The colour dialog's steps shared by its files (clrdlg, clrdlgnum,
// clrdlgmenu, clrdlgdraw), and the values shared by all colour dialogs of
// the process.
#pragma once

#include "color/ui/clrdlg.h"

// Control ids of template 14337.
constexpr int CDG_COMBO = 11;
constexpr int CDG_TITLE = 13;
constexpr int CDG_F1 = 20;
constexpr int CDG_F2 = 22;
constexpr int CDG_F3 = 24;
constexpr int CDG_F4 = 26;
constexpr int CDG_TINT = 28;
constexpr int CDG_TINTUNIT = 30;
constexpr int CDG_SLIDER = 31;
constexpr int CDG_BRUSHBOX = 32;
constexpr int CDG_BRUSHLABEL = 33;
constexpr int CDG_NEW = 35;
constexpr int CDG_NAME = 36;
constexpr int CDG_OLD = 37;
constexpr int CDG_GAMUT = 39;
constexpr int CDG_GAMUTLABEL = 40;
constexpr int CDG_STRIP = 42;
constexpr int CDG_CORNER1 = 45;
constexpr int CDG_GROUP_MODELS = 53;
constexpr int CDG_GROUP_PALETTES = 54;
constexpr int CDG_GROUP_MIXERS = 55;
constexpr int CDG_AUTOMIX = 65;
constexpr int CDG_TAKEOLD = 66;
constexpr int CDG_TOGAMUT = 67;
constexpr int CDG_REG1 = 68;
constexpr int CDG_REG2 = 69;
constexpr int CDG_FINDLABEL = 71;
constexpr int CDG_FIND = 72;
constexpr int CDG_PAINT = 73;
constexpr int CDG_BRUSH = 74;
constexpr int CDG_PICK = 75;
constexpr int CDG_AREA = 76;
constexpr int CDG_FRAME = 77;
constexpr int CDG_OPTIONS = 78;
constexpr int CDG_PALETTE = 79;
constexpr int CDG_HELPAREA = 82;

// Menu commands.
constexpr int CDM_SWAP = 111;
constexpr int CDM_MANAGED = 112;
constexpr int CDM_HELP = 113;
constexpr int CDM_LOADPICTURE = 120;
constexpr int CDM_SAVEPICTURE = 121;
constexpr int CDM_CLEARPICTURE = 122;
constexpr int CDM_MIXCMYK = 123;
constexpr int CDM_MIXRGB = 124;
constexpr int CDM_MIXHSB = 125;
constexpr int CDM_SCREEN = 126;
constexpr int CDM_LISTMODE = 127;
constexpr int CDM_BRUSHSMALL = 128;
constexpr int CDM_BRUSHLARGE = 130;
constexpr int CDM_ADDGRID = 131;
constexpr int CDM_ADDCOLOUR = 132;
constexpr int CDM_GRIDFIRST = 135;
constexpr int CDM_GRIDLAST = 145;
constexpr int CDM_RENAME = 146;
constexpr int CDM_DELETE = 147;
constexpr int CDM_NEWPALETTE = 148;
constexpr int CDM_OPENPALETTE = 149;
constexpr int CDM_SAVEAS = 150;
constexpr int CDM_SAVE = 151;
constexpr int CDM_LEVELFULL = 153;
constexpr int CDM_LEVELNONE = 155;

// Values shared by all colour dialogs.
struct ClrDlgShared {
  int listMode = 0;
  int mixerModel = 5;
  int tintWriteBack = 1;
  int selecting = 0;
  int lastPressed = 0;
};
ClrDlgShared& ClrDlgGlobals();

// clrdlg
int CDGMode(int model);                 // the colour-control mode of a UI model
int CDGNameType(int model);             // the palette type of its names
int CDGModel(const ColourDialogState* s);
void CDGSetModel(ColourDialogState* s, int model);
void CDGModelChanged(ColourDialogState* s);
int CDGModelFromColour(ColourDialogState* s);
void CDGRectToClient(HWND dialog, HWND window, RECT* rect);
void CDGLookUpCustom(ColourDialogState* s);

// clrdlgnum
void CDGLayoutNumboxes(ColourDialogState* s);
void CDGSetupNumbox(ColourDialogState* s, int id, int text, int minimum, int maximum, int value);
void CDGHideNumbox(ColourDialogState* s, int id);
void CDGSetNumboxes(ColourDialogState* s);
void CDGNumboxChanged(ColourDialogState* s, int id);

// clrdlgmenu
void CDGBuildOptionsMenu(ColourDialogState* s, BOOL withHelp);
void CDGEnableMenu(ColourDialogState* s, HMENU menu, BOOL options);
void CDGCheckOptionsMenu(ColourDialogState* s);
void CDGOptionsCommand(ColourDialogState* s, HWND dialog, WPARAM wParam, LPARAM lParam);
void CDGPaletteCommand(ColourDialogState* s, HWND dialog, WPARAM wParam, LPARAM lParam);
void CDGCornerCommand(ColourDialogState* s, HWND dialog, WPARAM wParam, LPARAM lParam);
void CDGPaintAreaCommand(ColourDialogState* s, HWND dialog, WPARAM wParam, LPARAM lParam);
void CDGContextMenu(HWND dialog, ColourDialogState* s, HWND target, LPARAM point);
void CDGShowColourName(ColourDialogState* s, int model);
BOOL CDGAskDeleteColour(HWND window, LPCSTR name);
int CDGFindInkByText(ColourDialogState* s, int id, int current);
void CDGDropOnCorner(ColourDialogState* s, int x, int y);
void CDGLayoutBlendGrid(ColourDialogState* s, int entry);
// 1 when the working colour is in the custom palette under the name area's
// name (or the palette is read-only).
BOOL CDGColourIsStored(ColourDialogState* s);
// The custom palette is never read-only here.
inline BOOL PalIsReadOnly(PaletteContext*) { return FALSE; }

// clrdlgdraw
void CDGDrawSwatch(HWND dialog, PaletteContext* context, void* display, const ColourRecord* colour, int id);
void CDGDrawToolButton(ColourDialogState* s, const DRAWITEMSTRUCT* item);
void CDGDrawIconButton(ColourDialogState* s, const DRAWITEMSTRUCT* item);
// The working colour mapped into the output gamut (RGB, then back to its
// own model); 1 when it was out of gamut and *out holds the mapping.
BOOL CDGMapIntoGamut(PaletteContext* context, const ColourRecord* colour, ColourRecord* out);

// A resource text into the buffer (empty when missing).
void CDGText(int id, LPSTR buffer, int size);
