// The colour control's state record and the operations its parts share.
#pragma once

#include "color/ui/clrctl.h"
#include "platform/gdi/wingdi.h"
#include "platform/user/winuser.h"

struct RasterBitmap;
struct RasterContext;

struct ClrCtlState {
  // Owner.
  LPARAM userData;
  HWND window;
  HCURSOR handleCursor;
  HCURSOR secondCursor;
  // Geometry.
  RECT rect;  // inclusive: W = right - left + 1
  int cachedMode;
  RasterDisplay* display;
  RasterContext* drawing;
  RasterBitmap* view;
  ColourRecord background;
  // Mode data.
  ColourRecord colourA, colourB;
  ColourRecord table[256];
  ClrCtlStripSetup strip;
  // Flags.
  int attached;
  int painted;
  int convert;
  int mode;
  int drag;
  // Colours.
  ColourRecord current;
  ColourRecord previous;
  ColourRecord disc;
  ClrCtlLayout layout;
  int mixingModel;
  HWND checkBox;
  // The control's own palette context (strip palettes), not opened with
  // PalOpenContext.
  PaletteContext palettes;
  // Blend grid corners (1 black, 2 green, 3 blue, 4 white) and selection.
  int gridSizeIndex;
  int gridSelected;
  int blend;
  ColourRecord corners[4];
  ColourRecord* gridColours;  // N x N, plain heap memory; null before the first build
  int gridN;
  int cellWidth, cellHeight;
  // Swatch zones: tested in order 1, 2, 3.
  RECT zoneRect[3];
  ColourRecord zoneColour[3];
  // Palette strip (mode 4).
  PaletteContext* stripPalette;
  int stripType;
  int stripRows, stripColumns;
  int stripCellWidth, stripCellHeight;
  int stripSelection;
  int stripPressed;
  int stripCount;
  int stripFirst;
  int stripMaxFirst;
  PaletteContext* context;  // the colour UI context
  // The strip's slider (track inclusive, y down) and its value: count less
  // the first visible entry, so that the thumb is at the top at entry 0.
  RECT sliderTrack;
  int sliderValue, sliderPrevious;
  // Set while the list-mode check box applies the stored setup again (the
  // working list is not filled twice).
  int stripReapply;
};

// Blend grid, swatch zones and colour table (clrgrid.cpp).
// The grid-size table (16 rows; rows 11 to 15 are 0).
int ClrCtlGridSize(int index);
// Handles the grid messages 2050-2063; false for any other message.
bool ClrCtlGridMessage(ClrCtlState* s, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
int ClrCtlBuildBlendGrid(ClrCtlState* s);
void ClrCtlDrawBlendGrid(ClrCtlState* s, HDC dc);
int ClrCtlBlendGridHit(const ClrCtlState* s, int x, int y);
void ClrCtlGridPress(ClrCtlState* s, int x, int y, WPARAM keys);
void ClrCtlZonePress(ClrCtlState* s, int x, int y, WPARAM keys);
void ClrCtlFreeGrid(ClrCtlState* s);

// The palette cells' style, shared by every control: non-zero for sunken
// 3D frames (the start), 0 for flat swatches (ClrCtlSetCellStyle3D).
int ClrCtlCellStyle3D();

// Palette strip (clrstrip.cpp).  The setup lays the strip out and gives the
// window size it needs (width, height); false for a palette type it cannot
// show.
bool ClrCtlSetupStrip(ClrCtlState* s, const ClrCtlStripSetup* setup, int* width, int* height);
int ClrCtlStripScrollRange(ClrCtlState* s);
int ClrCtlStripHit(const ClrCtlState* s, int x, int y);
void ClrCtlDrawStrip(ClrCtlState* s, HDC dc);
void ClrCtlStripPress(ClrCtlState* s, int x, int y, WPARAM keys);
void ClrCtlStripDrag(ClrCtlState* s, int x, int y);
void ClrCtlStripRelease(ClrCtlState* s, int x, int y);
void ClrCtlStripScroll(ClrCtlState* s, int code, int thumb);
// The strip's auto-repeat timer (id 920) while an arrow is held.
void ClrCtlStripTimer(ClrCtlState* s, UINT_PTR id);
// Sets the scroll bar to the first visible line and invalidates the whole
// control (after scrolling from outside).
void ClrCtlStripChanged(ClrCtlState* s);
// Takes the list-mode check box away (its own procedure back first).
void ClrCtlDestroyCheckBox(ClrCtlState* s);
// Handles the strip's messages in mode 4; false for any other message.
bool ClrCtlStripMessage(ClrCtlState* s, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

ClrCtlState* ClrCtlStateOf(HWND control);
// The colour control's state record made for (and kept in long 4 of) a
// window of another class, as the palette strip windows use it; null when
// it cannot be allocated.  ClrCtlDestroy frees it.
ClrCtlState* ClrCtlCreate(HWND window);
void ClrCtlDestroy(HWND window);

// Views (clrview.cpp).
void ClrCtlPrepareView(ClrCtlState* s);
void ClrCtlDrawView(ClrCtlState* s, HDC dc);
void ClrCtlDrawOverlays(ClrCtlState* s, HDC dc, const ColourRecord* colour);
// Moves the markers from the previous colour to the new current one.
void ClrCtlUpdateMarkers(ClrCtlState* s, HDC dc);
int ClrCtlViewPress(ClrCtlState* s, int x, int y, WPARAM keys);
void ClrCtlViewDrag(ClrCtlState* s, int x, int y);
void ClrCtlViewRelease(ClrCtlState* s, int x, int y);
bool ClrCtlOverHandle(ClrCtlState* s, int x, int y);
void ClrCtlFreeViewBitmaps(ClrCtlState* s);

// Stores a new current colour (converting it into the current model when
// the flag says so), moves the markers and notifies the parent.
void ClrCtlSetColourRecord(ClrCtlState* s, const ColourRecord* colour, BOOL redraw, LPARAM lParam, int notify,
                           int suppress);
void ClrCtlNotifyChange(ClrCtlState* s, LPARAM lParam);
