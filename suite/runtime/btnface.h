// Button faces: a per-module cache of button images made from a module's
// bitmap resources with their fixed colours turned into the current system
// colours, the drawing state every cache shares (two memory contexts and the
// halftone brush of pressed faces), and the drawing of three-dimensional
// button frames, arrow glyphs, state marks and bitmap faces.
//
// Button state flags (DWORD):
//   0x01 down: sunken, the face in the shadow colour (unless 0x10), the image
//        treated as down
//   0x02 pressed: sunken, face colour kept
//   0x04 disabled: glyphs and images embossed, marks in the shadow colour; a
//        disabled button that is down is drawn as pressed
//   0x08 indeterminate: the image as a shadow-coloured silhouette
//   0x10 keep the face colour when down; the down image is dithered
//   0x20 square corners of the outer frame (with 0x40)
//   0x40 outer one-pixel frame in the window-frame colour
//   0x100, 0x200, 0x400, 0x800: arrow glyph right, down, left, up; the same
//   bits 8-12 (values 1, 2, 4, 8, 16) name a state mark kind (right, down,
//   left, up, corner triangle) for the bitmap faces.
#pragma once

#include "platform/base/windef.h"
#include "platform/gdi/gdidef.h"
#include "platform/gdi/wingdi.h"
#include "suite/runtime/listman.h"

// An LmPropList: property 0 holds the module instance and the six system
// colours the cached images were made for (button text, shadow, face,
// highlight, selection, window); property N the bitmap made from resource N
// (0 after a flush).
typedef LmPropList BtnImageCache;

// Adds a user of the shared drawing state (the first creates the two memory
// contexts and the halftone brush) and returns a new cache for the
// instance; 0 when a context cannot be made or memory runs out.
BtnImageCache BtnInit(HINSTANCE instance);
// Drops a user (the last deletes the shared state); with a cache, deletes
// every cached bitmap and the cache.  1.
BOOL BtnExit(BtnImageCache cache);

// The shared state, for the drawing calls: the image context, the mask
// context and the halftone brush; null while no cache is open.
HDC BtnImageDC();
HDC BtnMaskDC();
HBRUSH BtnHalftoneBrush();
// The number of users of the shared state.
int BtnUserCount();

// Button state flags.
#define BTN_DOWN 0x01u
#define BTN_PRESSED 0x02u
#define BTN_DISABLED 0x04u
#define BTN_INDETERMINATE 0x08u
#define BTN_KEEPFACE 0x10u
#define BTN_SQUARE 0x20u
#define BTN_OUTLINE 0x40u
#define BTN_ARROW_RIGHT 0x100u
#define BTN_ARROW_DOWN 0x200u
#define BTN_ARROW_LEFT 0x400u
#define BTN_ARROW_UP 0x800u
#define BTN_MARK_MASK 0x1F00u
#define BTN_MARK_CORNER 0x1000u

// One entry of a colour map: a fixed colour as a bitmap's colour table holds
// it, and the system colour (COLOR_ index) that replaces it.
struct BtnColorMap {
  RGBQUAD fixed;
  int sysColor;
};

// Black, grey 128, grey 192 and white become the button text, shadow, face
// and highlight colours.
extern const BtnColorMap BtnButtonMap[4];
// Dark red (128, 0, 0) becomes the selection colour, purple (128, 0, 128)
// the window colour.
extern const BtnColorMap BtnSelectionMap[2];
#define BTN_BUTTON_MAP_SIZE 4
#define BTN_SELECTION_MAP_SIZE 2

// Cache and images.

// Compares the six system colours with those of property 0; when any
// differs, stores the new ones, makes the halftone brush again and deletes
// every cached bitmap (its property stays, holding 0).
void BtnCheckColors(BtnImageCache cache);
// The module instance of property 0 (null for no cache).
HINSTANCE BtnGetInstance(BtnImageCache cache);
// 1 when the cache exists and names an instance.
BOOL BtnHasInstance(BtnImageCache cache);
// Bitmap resource `id` of the instance with its colours remapped through the
// map, as a bitmap compatible with the screen; null when the resource is
// missing, malformed or memory runs out.  Images of 1 to 8 bits remap the
// first 16 entries of their own colour table (the first matching map entry
// wins) and keep their pixels; deeper images have no table to remap.
HBITMAP BtnLoadMappedBitmap(HINSTANCE instance, UINT id, const BtnColorMap* map, int mapSize);
// Checks the colours, then loads resource `id` with the button map unless
// its property exists (a flushed one counts).  Non-zero when it is there.
BOOL BtnLoadImage(BtnImageCache cache, UINT id);
// Checks the colours, then returns the cached bitmap of `id`, loading it
// with the given map when missing or flushed; null when it cannot be had.
// The cache owns the bitmap.
HBITMAP BtnGetImage(BtnImageCache cache, UINT id, const BtnColorMap* map, int mapSize);
// Deletes one cached bitmap and its property.
void BtnFreeImage(BtnImageCache cache, UINT id);
// The bitmap resource named by the window's text (at most 127 characters)
// followed by "U", remapped with the button map.  Resources are found by
// number only ("#n"), so a named bitmap is never found here: null.
HBITMAP BtnLoadWindowTextBitmap(HINSTANCE instance, HWND window);
// Caches BtnLoadWindowTextBitmap under `id` unless the id is there.
// Non-zero when it is there afterwards.
BOOL BtnLoadImageForWindow(BtnImageCache cache, UINT id, HWND window);

// Drawing: device pixels, y growing downwards.

// The frame: the rectangle filled with the face colour, the outer frame of
// 0x40, raised or sunken edges.  *inner (required) is the rectangle inset by
// 2 (3 with 0x40), moved by (1, 1) when sunken.
void BtnDrawBorder(HDC dc, const RECT* rect, RECT* inner, DWORD flags);
// BtnDrawBorder, then the inner rectangle filled with the face colour (the
// shadow colour when down without 0x10, not disabled, on a device that tells
// shadow from text).  `inner` may be null.
void BtnDrawFrame(HDC dc, const RECT* rect, RECT* inner, DWORD flags);
// BtnDrawFrame, then the arrow glyph of the flags in the inner rectangle.
void BtnDrawArrowButton(HDC dc, const RECT* rect, DWORD flags);
// BtnDrawFrame, the text in the dialog font 4 pixels from the inner left,
// then the arrow glyph in an 8 x 8 box ending 4 pixels from the inner right.
void BtnDrawTextButton(HDC dc, const RECT* rect, DWORD flags, LPCSTR text);
// The arrow glyph alone: a solid triangle centred in the rectangle, embossed
// when disabled.
void BtnDrawArrow(HDC dc, const RECT* rect, DWORD flags);
// The state mark of bits 8-12 in the rectangle's bottom-right corner.
void BtnDrawStateMark(HDC dc, const RECT* rect, DWORD flags);
// BtnDrawFrame, then BtnDrawBitmapFace in the inner rectangle.
void BtnDrawBitmapButton(BtnImageCache cache, HDC dc, const RECT* rect, UINT id, int srcX, int srcY, int srcWidth,
                         int srcHeight, DWORD flags);
// The image part (srcX, srcY, srcWidth, srcHeight; 0 takes the image's own
// size) of cached bitmap `id` centred in the face, doubled when the face is
// at least twice its size, embossed, silhouetted or dithered by the flags,
// then the state mark.  Nothing for id 0; without the image only the mark.
void BtnDrawBitmapFace(BtnImageCache cache, HDC dc, const RECT* face, UINT id, int srcX, int srcY, int srcWidth,
                       int srcHeight, DWORD flags);
// BtnDrawBitmapButton with the image of BtnLoadImageForWindow.
void BtnDrawWindowTextButton(BtnImageCache cache, HDC dc, const RECT* rect, UINT id, int srcX, int srcY,
                             int srcWidth, int srcHeight, DWORD flags, HWND window);
// The image part with the selection map, centred; with firstRow 0 the part
// one image height lower (the second row of a two-row strip); doubled when
// the rectangle is at least twice the image both ways.
void BtnDrawCachedBitmap(BtnImageCache cache, HDC dc, const RECT* rect, UINT id, int srcX, int srcY, int srcWidth,
                         int srcHeight, BOOL firstRow);
// Copies (srcX, srcY, width, height) of bitmap `id`, cached with the one-entry
// map fixed colour (a COLORREF) -> system colour, 1:1 to (x, y).
void BtnBlitCachedBitmap(BtnImageCache cache, HDC dc, int x, int y, int width, int height, UINT id, int srcX,
                         int srcY, COLORREF fixedColor, int sysColor);
// The bitmap (or, when null, resource `id` with the button map, loaded for
// this call only) stretched over the rectangle with the raster operation.
void BtnStretchBitmap(BtnImageCache cache, HDC dc, const RECT* rect, UINT id, HBITMAP bitmap, DWORD rop);
// The bitmap (or resource `id` as above) copied at the rectangle's top-left,
// or with `corner` at its bottom-right inset by 2.
void BtnBlitBitmap(BtnImageCache cache, HDC dc, const RECT* rect, UINT id, HBITMAP bitmap, DWORD rop, BOOL corner);
// Fills the rectangle with the context's background colour (an opaque text
// output without text).
void BtnFillSolid(HDC dc, int x, int y, int width, int height);
