// Showing bitmaps on device contexts.  RasterDisplay describes the screen
// (its depth, fixed palette, dither screen, background and the two display
// options); RasterDrawBitmapToDC draws a rectangle of a bitmap at any scale
// through seamless tiles; RasterPaintView repaints an area of a zoomed and
// panned view through one of the view output paths.
#pragma once

#include <cstdint>

#include "platform/base/windef.h"
#include "platform/gdi/wingdi.h"
#include "raster/rbtypes.h"

struct DitherScreen;
struct ClrTransformSet;

// RASTER_GREY_VIEW: how grey bitmaps without a palette are shown.
enum : int32_t {
  RASTER_GREY_VIEW_GREY = 0,
  RASTER_GREY_VIEW_BLUE = 1,
  RASTER_GREY_VIEW_GREEN = 2,
  RASTER_GREY_VIEW_RED = 3,
  RASTER_GREY_VIEW_CYAN = 4,
  RASTER_GREY_VIEW_MAGENTA = 5,
  RASTER_GREY_VIEW_YELLOW = 6,
};

struct RasterDisplay {
  int32_t width;         // HORZRES
  int32_t height;        // VERTRES
  int32_t logPixelsX;
  int32_t logPixelsY;
  int32_t bitsPixel;     // of one plane
  int32_t planes;
  int32_t depth;         // bits x planes; 1, 4 and 8 have their own paths
  int32_t colourCount;
  int32_t greyView;      // RASTER_GREY_VIEW, 0 at creation
  RasterPalette* fixedPalette;  // owned: kind 6 on 4-bit screens, else kind 5
  HPALETTE logicalPalette;      // not owned
  int32_t optionA;       // deep screens: enlarge tiles in the engine (1)
  int32_t optionB;       // deep screens: reduce tiles in the engine (1)
  ClrTransformSet* cms;  // not owned; null: colours go out unchanged
  uint8_t background[3]; // blue, green, red
  DitherScreen* screen;  // owned; its kind is the display's dither mode
};

// A record of the screen ("DISPLAY"), or null when the record, the
// device context, the fixed palette or the first dither screen cannot be
// made (nothing is left allocated then).
RasterDisplay* RasterCreateDisplay();
// 1 when the dither screen existed, else 0 (also for null).
int RasterFreeDisplay(RasterDisplay* display);
// Replaces the dither screen (mode 6 stands as 1 on deep screens); 1 when
// the mode is already in force or the new screen exists; 0 otherwise (the
// display then has no screen and reports mode 0).
int RasterSetDisplayHalftone(RasterDisplay* display, int mode);
int RasterGetDisplayHalftone(const RasterDisplay* display);
void RasterSetDisplayBackground(RasterDisplay* display, const ColourRecord* colour);
void RasterGetDisplayBackground(const RasterDisplay* display, ColourRecord* out);
RasterDisplay* RasterSetDisplayOptionA(RasterDisplay* display, int value);
RasterDisplay* RasterSetDisplayOptionB(RasterDisplay* display, int value);
int RasterGetDisplayOptionA(const RasterDisplay* display);
int RasterGetDisplayOptionB(const RasterDisplay* display);
// The owner's logical palette and colour-management context (not owned).
void RasterSetDisplayPalette(RasterDisplay* display, HPALETTE palette);
void RasterSetDisplayTransformSet(RasterDisplay* display, ClrTransformSet* set);
// Reads the screen fields; 0 when no "DISPLAY" context can be made.
int RasterQueryDisplay(RasterDisplay* display);
// The fixed palette for the depth.  The Use calls keep the old palette and
// return 0 when the new one cannot be made; Drop leaves none (1).
int RasterDisplayChooseFixedPalette(RasterDisplay* display);
int RasterDisplayUseFixed16(RasterDisplay* display);
int RasterDisplayUseFixed236(RasterDisplay* display);
int RasterDisplayDropFixedPalette(RasterDisplay* display);
// Display class of the dither screen: 0 one bit, 1 four or eight bits, 2 deep.
int RasterDisplayClass(const RasterDisplay* display);

// Fills the outer rectangle (device pixels, top holding the larger y) with
// the background, leaving the inner one when it is visible.
void RasterFillDisplayBackground(const RasterDisplay* display, HDC dc, const RasterRect* outer,
                                 const RasterRect* inner, int innerVisible);

// Draws the source rectangle (bitmap pixels, null: the whole bitmap) into
// the destination (device pixels left, top, right, bottom, y down,
// inclusive).  1, or 0 on failure.
int RasterDrawBitmapToDC(RasterDisplay* display, HDC dc, RasterBitmap* bitmap,
                         const RECT* destination, const RasterRect* source);
// Repaints the device area (x, y, width, height) of the view that the
// context maps onto the bitmap.  1, also when nothing of the bitmap shows.
int RasterPaintView(RasterDisplay* display, RasterContext* context, HDC dc, int x, int y, int width,
                    int height, RasterBitmap* bitmap);

// Connects the colour library's bitmap, palette and display-record calls
// to this engine (done by RasterOpen).
void RasterConnectColourLibrary();
