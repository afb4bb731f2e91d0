// Images of resource modules: bitmaps, icons and cursors loaded from a
// module's resources (platform/resource) or from .bmp, .ico and .cur files,
// and the icon and cursor objects the drawing calls and the presenter use.
//
// An icon or cursor is an object of its own: a colour bitmap and a mask
// bitmap of the same size plus a hotspot.  The mask is a 1-bit bitmap, 1
// where the screen shows through.  A monochrome image (a 1-bit resource)
// has no colour bitmap: its mask bitmap is twice as high, the AND mask
// above the XOR image, as GetIconInfo documents.  Drawing is
// (screen AND mask) XOR colour.
#pragma once

#include "platform/base/windef.h"
#include "platform/gdi/gdidef.h"

typedef BYTE* PBYTE;

#ifndef ERROR_INVALID_DATA
#define ERROR_INVALID_DATA 13L
#endif

#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2

#define LR_DEFAULTCOLOR 0x0000
#define LR_MONOCHROME 0x0001
#define LR_COLOR 0x0002
#define LR_COPYRETURNORG 0x0004
#define LR_COPYDELETEORG 0x0008
#define LR_LOADFROMFILE 0x0010
#define LR_LOADTRANSPARENT 0x0020
#define LR_DEFAULTSIZE 0x0040
#define LR_VGACOLOR 0x0080
#define LR_LOADMAP3DCOLORS 0x1000
#define LR_CREATEDIBSECTION 0x2000
#define LR_COPYFROMRESOURCE 0x4000
#define LR_SHARED 0x8000

struct ICONINFO {
  BOOL fIcon;
  DWORD xHotspot;
  DWORD yHotspot;
  HBITMAP hbmMask;
  HBITMAP hbmColor;
};
typedef ICONINFO* PICONINFO;

// A bitmap resource (RT_BITMAP) as a device-dependent bitmap: 1 bit per
// pixel for a 1-bit resource, else the display's format.  A null instance
// would name the predefined system bitmaps, of which there are none here:
// null with ERROR_RESOURCE_NAME_NOT_FOUND.
HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name);

// A bitmap, icon or cursor of a module (name a MAKEINTRESOURCE number or
// "#n") or, with LR_LOADFROMFILE, of a .bmp / .ico / .cur file (name a
// path).  cx, cy: the size wanted; 0 takes the image's own size, or with
// LR_DEFAULTSIZE the system's icon or cursor size (bitmaps keep theirs).
// An image of another size is stretched.  Icons and cursors take the image
// of their group nearest in size (then the deepest).  LR_CREATEDIBSECTION
// gives a DIB section in the resource's own format; LR_MONOCHROME a 1-bit
// bitmap; LR_LOADTRANSPARENT replaces the colour-table entry of the first
// stored pixel with COLOR_WINDOW (COLOR_3DFACE with LR_LOADMAP3DCOLORS),
// and LR_LOADMAP3DCOLORS the greys 128, 192 and 223 with COLOR_3DSHADOW,
// COLOR_3DFACE and COLOR_3DLIGHT (both for bitmaps of up to 8 bits only).
// LR_SHARED icons and cursors of a module are made once and then handed
// out again; DestroyIcon leaves them alive.  A null instance without
// LR_LOADFROMFILE gives the stock cursor or icon of that number.  Null with
// ERROR_RESOURCE_NAME_NOT_FOUND / ERROR_RESOURCE_TYPE_NOT_FOUND, ERROR_FILE_NOT_FOUND,
// or ERROR_INVALID_DATA for an image that does not hold together.
HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags);

// A new icon or cursor with copies of the given bitmaps (the caller keeps
// its own).  hbmColor null makes a monochrome image from a mask twice as
// high.  An icon's hotspot is its centre, whatever is given.
HICON CreateIconIndirect(PICONINFO info);
// Fills *info with the object's kind, hotspot and new copies of its
// bitmaps, which the caller deletes.  FALSE (ERROR_INVALID_CURSOR_HANDLE)
// for a handle that is not an icon or cursor made here, stock shapes
// included.
BOOL GetIconInfo(HICON icon, PICONINFO info);
// An icon of its own with the same images.
HICON CopyIcon(HICON icon);
// DestroyIcon and DestroyCursor (declared in winuser.h) delete an object
// made here, leave shared and stock ones alone, and answer TRUE for any
// handle that is not null.

// The id of the image of a group directory (RT_GROUP_ICON or
// RT_GROUP_CURSOR bytes) nearest to the size wanted (0: the system's icon
// or cursor size), then the deepest; 0 when the directory is not of that
// kind.  The directory is read as far as its count says.
int LookupIconIdFromDirectoryEx(PBYTE directory, BOOL icon, int cx, int cy, UINT flags);
int LookupIconIdFromDirectory(PBYTE directory, BOOL icon);
// An icon or cursor from the bytes of one RT_ICON / RT_CURSOR image (a
// cursor's begin with its hotspot), stretched to cx x cy when they are not
// 0 (0 with LR_DEFAULTSIZE: the system's size).  `version` must be
// 0x00030000.
HICON CreateIconFromResourceEx(PBYTE bits, DWORD size, BOOL icon, DWORD version, int cx, int cy, UINT flags);
HICON CreateIconFromResource(PBYTE bits, DWORD size, BOOL icon, DWORD version);

// For the window system's drawing and presenters: the object's own bitmaps
// (not copies; valid while the object lives), its size (of the image, not
// of a monochrome mask) and hotspot.  False for a handle not made here.
bool UserIconBitmaps(HICON icon, HBITMAP* color, HBITMAP* mask, SIZE* size, POINT* hotspot);

// LoadCursorA / LoadIconA with a module: its cursor or icon of that
// number, shared, at the system size.
HCURSOR UserLoadModuleCursor(HINSTANCE instance, LPCSTR name);
HICON UserLoadModuleIcon(HINSTANCE instance, LPCSTR name);
