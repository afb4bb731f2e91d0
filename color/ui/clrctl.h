// The colour control, window class "SKT60_ColorCtrl": a colour shown in one
// of fifteen views (cubes, the HSB triangle, planes, the HLS disc, bars, a
// palette strip, a blend grid and swatch zones) and changed with the
// mouse.  Owners talk to it through the plain entry points (dialog, control
// id) and the private messages 2024-2063; it tells its parent of every
// change with CCN_COLOURCHANGED.
//
// User-interface thread only.
#pragma once

#include <cstdint>

#include "color/clrmodel.h"
#include "color/palmain.h"
#include "platform/base/windef.h"
#include "platform/user/winuser.h"

struct RasterDisplay;
struct RasterPalette;

// View modes (CLRCTL_MODE).
enum : int32_t {
  CLRCTL_RGB_CUBE = 1,
  CLRCTL_CMY_CUBE = 2,
  CLRCTL_HSB = 3,
  CLRCTL_STRIP = 4,
  CLRCTL_CMYK_CUBE = 5,
  CLRCTL_GREY_BAR = 6,
  CLRCTL_PROFILE_PLANE = 7,
  CLRCTL_BLEND_BAR = 8,
  CLRCTL_YIQ_PLANE = 9,
  CLRCTL_HLS_DISC = 10,
  CLRCTL_ZONES = 11,
  CLRCTL_MIX_ZONES = 12,
  CLRCTL_BLEND_GRID = 13,
  CLRCTL_REGISTRATION = 14,
  CLRCTL_TABLE_BAR = 15,
};

// Private messages.
constexpr UINT CCN_COLOURCHANGED = 2024;
constexpr UINT CCM_DROPCOLOUR = 2025;
constexpr UINT CCM_GETCOLOUR = 2026;
constexpr UINT CCM_APPENDENTRY = 2027;
constexpr UINT CCM_DELETEENTRY = 2028;
constexpr UINT CCM_GETENTRY = 2029;
constexpr UINT CCM_REPLACEENTRY = 2030;
constexpr UINT CCM_LISTTOGGLED = 2031;
constexpr UINT CCM_SELECTENTRY = 2032;
constexpr UINT CCM_GETSELECTION = 2033;
constexpr UINT CCM_GETSTRIPSETUP = 2034;
constexpr UINT CCN_PLANEMARKER = 2035;
constexpr UINT CCM_REFRESHSTRIP = 2037;
constexpr UINT CCM_SETTOPINDEX = 2038;
constexpr UINT CCN_STRIPHOVER = 2043;
constexpr UINT CCM_GETENTRYATCURSOR = 2044;
constexpr UINT CCM_QUERY2045 = 2045;
constexpr UINT CCM_GETTOPINDEX = 2049;
constexpr UINT CCM_SETCORNER = 2050;
constexpr UINT CCM_GETCORNER = 2051;
constexpr UINT CCM_SETGRIDSIZE = 2052;
constexpr UINT CCM_GETGRIDSIZE = 2053;
constexpr UINT CCM_GETGRIDCOLUMNS = 2054;
constexpr UINT CCM_GETGRIDROWS = 2055;
constexpr UINT CCM_SELECTCELL = 2056;
constexpr UINT CCM_FINDCELL = 2057;
constexpr UINT CCM_REBUILDGRID = 2058;
constexpr UINT CCM_TOGGLEAUTOMIX = 2059;
constexpr UINT CCM_GETAUTOMIX = 2060;
constexpr UINT CCM_SETMIXMODEL = 2061;
constexpr UINT CCM_GETMIXMODEL = 2062;
constexpr UINT CCM_ADDGRIDTOPALETTE = 2063;
constexpr UINT CCM_GRIDFIRST = 2050;
constexpr UINT CCM_GRIDLAST = 2063;

// The strip setup of mode 4 (80 bytes in the original layout; in memory
// the palette source is a native pointer).
struct ClrCtlStripSetup {
  PaletteContext* source;  // palette source for palette type 5
  int32_t type;            // palette type 1 to 11
  int32_t columns;         // 0 = default
  int32_t rows;            // 0 = default
  int32_t listMode;
  int32_t noFrame;
  int32_t type6First;
  int32_t type6Second;
  int32_t initialSelection;  // -1 = keep
  int32_t initialFirst;      // -1 = keep
  ColourRecord colourA;      // mode 8
  ColourRecord colourB;
  int32_t noScrollBar;
  int32_t horizontal;
  int32_t showCheckBox;
  int32_t showSlider;
  // Type 6: the colours put into the working list (type6Second of them);
  // the two 32-bit words cannot carry their address in this build.
  const ColourRecord* type6Colours;
};

// A point of the views (client pixels, y down).
struct ClrCtlPoint {
  int x, y;
};

// The view geometry computed from the control rectangle.
struct ClrCtlLayout {
  int width, height;  // W, H
  int r;
  int cx, cy;
  int t, tx, ty;
  int ringR, hx, hy;
  RECT valueBar;  // inclusive edges
  RECT greyBar;
  ClrCtlPoint O, A1, A2, A3, C, UL, UR;
  int q;
  int placeLabels;
  ClrCtlPoint hexagon[6];
  ClrCtlPoint labels[6];
  int rubberBand;
};

// Entry points (each 0 when the control has no state).
int ClrCtlAttach(PaletteContext* context, HWND window, BOOL isWindow, int id, LPARAM userData,
                 RasterDisplay* display);
int ClrCtlSetMode(HWND dialog, int id, int mode, const ClrCtlStripSetup* setup);
int ClrCtlGetMode(HWND dialog, int id);
int ClrCtlSetColour(HWND dialog, int id, const ColourRecord* colour, BOOL redraw, BOOL suppress);
int ClrCtlSetComponents(HWND dialog, int id, int c1, int c2, int c3, BOOL redraw);
int ClrCtlGetComponents(HWND dialog, int id, int* c1, int* c2, int* c3);
void ClrCtlGetColour(HWND dialog, int id, ColourRecord* out);
void ClrCtlSetLayoutRect(HWND control, const RECT* rect);
int ClrCtlSetCellStyle3D(int flag);
int ClrCtlGetTableEntry(HWND dialog, int id, int n, ColourRecord* out);
// Fills the colour table from palette entries 0-255; the entries' model
// and palette-kind word (5 << 16 | 5).
int ClrCtlSetTableFromPalette(HWND dialog, int id, const RasterPalette* palette);
// Swatch zone k takes the colour and the whole client rectangle; the reset
// gives it the whole client rectangle again.
int ClrCtlSetZone1(HWND dialog, int id, const ColourRecord* colour);
int ClrCtlSetZone2(HWND dialog, int id, const ColourRecord* colour);
int ClrCtlSetZone3(HWND dialog, int id, const ColourRecord* colour);
int ClrCtlResetZone1(HWND dialog, int id);
int ClrCtlResetZone2(HWND dialog, int id);
int ClrCtlResetZone3(HWND dialog, int id);

LRESULT CALLBACK ClrCtlWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// For tests: the geometry, drag state and colours of a control (null
// without state), and a switch that makes the next state allocation fail.
const ClrCtlLayout* ClrCtlGetLayout(HWND control);
int ClrCtlGetDragState(HWND control);
void ClrCtlGetPreviousColour(HWND control, ColourRecord* out);
void ClrCtlFailNextAllocationForTests();
// Fills the zero (or -1) fields of a caller's strip setup from the
// control's strip (type and source, columns, rows, selection, first
// visible entry) and gives the window rectangle such a strip needs; 0
// without state.
int ClrCtlMeasureStrip(HWND control, ClrCtlStripSetup* setup, RECT* out);
// The timer of a held strip arrow and the list-mode check box's procedure.
constexpr UINT_PTR kClrCtlRepeatTimer = 920;
LRESULT CALLBACK ClrCtlCheckBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// For tests: the strip's slider track and value, and the auto-repeat
// interval now in force (0, 400 or 50 ms).
int ClrCtlGetStripSlider(HWND control, RECT* track, int* value);
int ClrCtlStripRepeatInterval();
// The strip's rows, columns, maximum first and palette count (0 without a
// strip).
int ClrCtlGetStripShape(HWND control, int* rows, int* columns, int* maxFirst, int* count);

// The geometry of a control rectangle (W = right - left + 1).
void ClrCtlComputeLayout(ClrCtlLayout* layout, const RECT* rect);
// A + (B - A) v / 255 per coordinate.
ClrCtlPoint ClrCtlLerpPoint(ClrCtlPoint a, ClrCtlPoint b, int v);
// The HLS disc's radius at a lightness.
int ClrCtlDiscRadius(int r, int lightness);
// The y of a bar marker at value v.
int ClrCtlBarMarkerY(const RECT* bar, int v);
