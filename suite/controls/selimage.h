// The selection image control "SKT60_SelImage": shows a picture scaled to
// fit and lets the user mark a rectangle on it (the crop of a picture being
// imported).  The selection has eight handles; corner drags keep its
// proportions, edge drags change them; it is never smaller than 20 window
// pixels a side, never leaves the picture and can be held below a size in
// bytes.  The tile mode shows a tile rectangle with the grid of its
// repetitions; the current cell blinks (timer 999, 300 ms) and clicks move
// the tile by whole cells, or with tile editing on the tile is moved and
// sized with the handles.
//
// Notifications: WM_COMMAND sent to the parent (or to the dialog given to a
// plain function), wParam = MAKEWPARAM(id, low 16 bits of the control's
// handle), lParam 0, after a drag ends and when a plain function moved the
// selection.  A double click sends the same with id 1 (IDOK).
//
// The picture is drawn through a hook (SelImageSetDrawHook); without one
// only the face colour, the frame, the handles and the grid are drawn.
// Files: selimage.cpp (class, picture, crop mode), selimagetile.cpp (tile
// mode), selimagepriv.h (the state both share).
#pragma once

#include "platform/base/windef.h"
#include "platform/user/winuser.h"
#include "raster/rbtypes.h"

#define SELIMAGE_CLASS "SKT60_SelImage"

// The move cursor of the resource library.
#define IDC_SELIMAGE_MOVE 27000
// The blink timer of the tile mode.
#define SELIMAGE_BLINK_TIMER 999
#define SELIMAGE_BLINK_MS 300

// Where the picture is shown; the drawing hook's business, not read here.
struct RasterDisplay;

// Draws the part `bitmapRect` of the display bitmap into the logical
// (client) rectangle `logical` of the DC.  Rectangles are inclusive; the
// bitmap's rectangle has y upward (top >= bottom).
typedef void (*SelImageDrawProc)(RasterDisplay* display, HDC dc, RasterBitmap* bitmap,
                                 const RasterRect* logical, const RasterRect* bitmapRect);
// Sets the hook for every control of the class; the previous one.
SelImageDrawProc SelImageSetDrawHook(SelImageDrawProc proc);

// Registration counted per process: the first call registers the class for
// the instance (CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, one pointer of window
// extra bytes, IDC_ARROW, COLOR_BTNFACE + 1) and answers its atom, later
// ones answer 1.  Unregister answers the class's unregistration at the last
// count, else 1 (0 when nothing is registered).
ATOM SelImageRegister(HINSTANCE instance);
BOOL SelImageUnregister(HINSTANCE instance);
LRESULT CALLBACK SelImageWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The plain functions: each takes the dialog and the control id and does
// nothing (0 where it answers) when there is no such control of the class.
//
// Gives the control its picture: `source` is scaled to fit the client area
// less 9 pixels (the longer side of the source) and centred; picture width
// and height are the picture's own size, which the selection is given in;
// byteLimit the largest selection in bytes of the picture; tileMode 1 for
// the tile mode.  0, leaving no picture, for a missing control or source,
// a size below 1, a client under 10 pixels a side, a display side that
// rounds to 0 or a display bitmap that cannot be made.
BOOL SelImageSetImage(HWND dialog, int id, RasterBitmap* source, int pictureWidth, int pictureHeight,
                      int byteLimit, int tileMode, RasterDisplay* display);
// Size of the selection in picture pixels.  The value is stored in any
// case; 0 (the frame unchanged) when it maps to fewer than 20 window pixels.
BOOL SelImageSetSelWidth(HWND dialog, int id, int width);
BOOL SelImageSetSelHeight(HWND dialog, int id, int height);
// Position of the selection in picture pixels; it is kept inside.
void SelImageSetSelLeft(HWND dialog, int id, int left);
void SelImageSetSelTop(HWND dialog, int id, int top);
// The selection in picture pixels, inclusive, always inside the picture.
BOOL SelImageGetSelection(HWND dialog, int id, RECT* out);
// Tile mode: the tile's size and offset in picture pixels.
void SelImageSetTile(HWND dialog, int id, int tileWidth, int tileHeight, POINT offset);
void SelImageSetTileEdit(HWND dialog, int id, BOOL on);
void SelImageGetTile(HWND dialog, int id, int* width, int* height, POINT* offset);
