// The graphic list box "SKT60_GraphicListbox": an owner-drawn list box whose
// rows carry, besides a text label of at most 32 characters, columns of
// two-state pictures at the left and right edges, an optional swatch that
// an owner's procedure paints from data kept with the row, and optional
// extra text columns.  A click on a picture flips it (or makes the row the
// holder of a radio column) and tells the parent by WM_NOTIFY with a
// GlbNotify record; rows can be dragged to a new place and their labels
// edited in place.
//
// The window class is registered by GlbRegister (start-up) under the UI
// library's resource instance; windows are made by dialog templates naming
// the class or by GlbCreate.  The plain entry points find the control's
// object through the class library's permanent window map and answer 0 for
// any other window.
#pragma once

#include "platform/base/windef.h"
#include "platform/gdi/gdidef.h"
#include "platform/user/winuser.h"

#define GLB_CLASS "SKT60_GraphicListbox"
// The in-place label editor's control id.
#define GLB_EDITOR_ID 1359
// The column menu (its first popup) and its commands.
#define GLB_MENU_COLUMN 21583
#define GLB_CMD_TOGGLE 21789
#define GLB_CMD_SETALL 21790
#define GLB_CMD_SETSELECTED 21791

// Style flags: the low 16 bits of the creation style.  The three selection
// and scroll bits act only at creation and are never cleared afterwards.
#define GLBS_EDITLABELS 0x001
#define GLBS_GRIDLINES 0x002
#define GLBS_DRAGREORDER 0x004
#define GLBS_SWATCH 0x008
#define GLBS_TEXTSEPARATORS 0x010
#define GLBS_SWATCHSEPARATOR 0x020
#define GLBS_FULLHIGHLIGHT 0x040
#define GLBS_MULTIPLESEL 0x080
#define GLBS_EXTENDEDSEL 0x100
#define GLBS_DISABLENOSCROLL 0x200

// Private messages.  Cell messages pack (column key, item index) as
// MAKEWPARAM(key, index) unless noted.
#define GLBM_TOGGLECELL 0x40E
#define GLBM_ADDITEM 0x40F
#define GLBM_DELETEITEM 0x410
#define GLBM_GETCOUNT 0x413
#define GLBM_GETCURSEL 0x414
#define GLBM_GETHORIZONTALEXTENT 0x415
#define GLBM_GETITEMHEIGHT 0x416
#define GLBM_GETITEMRECT 0x417
#define GLBM_GETSEL 0x418
#define GLBM_GETLABEL 0x419
#define GLBM_GETLABELLENGTH 0x41A
#define GLBM_GETTOPINDEX 0x41B
#define GLBM_INSERTITEM 0x41C
#define GLBM_RESETALL 0x41D
#define GLBM_SETCURSEL 0x41F
#define GLBM_SETHORIZONTALEXTENT 0x420
#define GLBM_SETTOPINDEX 0x421
#define GLBM_SETCELLVALUE 0x422
#define GLBM_SETCELLENABLED 0x423
#define GLBM_ADDITEMS 0x424
#define GLBM_SETCOLUMNRADIO 0x425
#define GLBM_GETCELLVALUE 0x426   // wParam key, lParam index
#define GLBM_GETCELLENABLED 0x427 // wParam key, lParam index
#define GLBM_SETSWATCHDATA 0x428  // MAKEWPARAM(index, length), lParam data
#define GLBM_GETSWATCHDATA 0x429
#define GLBM_SETLABEL 0x42A
#define GLBM_GETCOLUMNWIDTH 0x42C
#define GLBM_SETSWATCHWIDTH 0x42D
#define GLBM_GETSWATCHWIDTH 0x42E
#define GLBM_SETSWATCHHEIGHT 0x42F
#define GLBM_GETSWATCHHEIGHT 0x430
#define GLBM_SETITEMVALUE 0x431
#define GLBM_GETITEMVALUE 0x432
#define GLBM_SETSTYLE 0x433
#define GLBM_GETSTYLE 0x434
#define GLBM_DELETEALLITEMS 0x435
#define GLBM_SETTEXTCELL 0x436      // MAKEWPARAM(index, text column), lParam text
#define GLBM_GETTEXTCELL 0x437      // MAKEWPARAM(index, text column), lParam buffer
#define GLBM_GETTEXTCELLLENGTH 0x438  // wParam index, lParam text column
#define GLBM_EDITLABEL 0x439
#define GLBM_SETEDITABLE 0x43A
#define GLBM_GETEDITABLE 0x43B
#define GLBM_SETSEL 0x43C
#define GLBM_GETCARETINDEX 0x43D
#define GLBM_SETCARETINDEX 0x43E
#define GLBM_GETSELCOUNT 0x43F
#define GLBM_GETSELITEMS 0x440
#define GLBM_SELITEMRANGE 0x441
#define GLBM_SETANCHORINDEX 0x442
#define GLBM_GETANCHORINDEX 0x443
#define GLBM_GETSWATCHDATALENGTH 0x444
#define GLBM_HITTEST 0x445
#define GLBM_SETCOLUMNSEPARATOR 0x446
#define GLBM_REDRAW 0x447

// Notification codes (GlbNotify::code).
#define GLBN_SWATCHCLICK 1032
#define GLBN_SETSELECTED 1033
#define GLBN_CELLCHANGED 1034
#define GLBN_DROPITEM 1035
#define GLBN_GETBITMAP 1036
#define GLBN_ENDLABELEDIT 1037
#define GLBN_CELLSDONE 1114
#define GLBN_SELECTEDDONE 1115

// The record of every notification: WM_NOTIFY (control id, GlbNotify*) to
// the parent.  Fields a notification does not name are 0; allow is 1 when
// sent and the parent sets 0 to refuse what can be refused.  A bitmap the
// parent returns for GLBN_GETBITMAP stays the parent's.
struct GlbNotify {
  HWND window;
  UINT_PTR id;
  UINT code;
  int item;
  int key;
  int value;
  int target;
  int allow;
  LPCSTR text;
  HBITMAP bitmap;
};

// Paints a row's swatch into the rectangle from the data kept with the row;
// the result is ignored.
typedef int (*GlbSwatchProc)(HDC dc, const RECT* rect, const void* data, int length, LONG value);

// Adds a user of the window class; the first registers it (a copy of the
// system "listbox" class) under WLibGetResourceHandle().  The class atom,
// or 1/0 for a class of that name already there that is/is not ours.
ATOM GlbRegister();
// Drops a user; the last unregisters the class.  1.
BOOL GlbUnregister();

// A control over a child window of the system list box class, item height
// 14 (or the given one), deleted with its window; null when the parent has
// no window object of the class library or creation fails.
HWND GlbCreate(HWND parent, int left, int top, int right, int bottom, UINT id, DWORD style);
HWND GlbCreateSized(HWND parent, int left, int top, int right, int bottom, UINT id, DWORD style, int itemHeight);
// The left icon columns cut from one bitmap strip (width 15 each, or the
// given widths); source x runs on by the widths.  1; 0 for a window that is
// no graphic list box, short memory or a bitmap that cannot be loaded.
BOOL GlbSetLeftColumns(HWND window, const int* keys, int count, UINT bitmap);
BOOL GlbSetLeftColumnsSized(HWND window, const int* keys, int count, UINT bitmap, const int* widths);
// Left columns with a bitmap each (source x 0; 0: the owner supplies one
// per row through GLBN_GETBITMAP).
BOOL GlbSetLeftColumnsEach(HWND window, const int* keys, int count, const UINT* bitmaps, const int* widths);
// Appends a right icon column.
BOOL GlbAddRightColumn(HWND window, int key, UINT bitmap, int width);
// The extra text columns and their texts for new items (defaults may be
// null).
BOOL GlbSetTextColumns(HWND window, int count, const int* widths, const char* const* defaults);
BOOL GlbSetSwatchProc(HWND window, GlbSwatchProc proc, LONG value);
