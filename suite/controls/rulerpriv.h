// The tab ruler's set record, its shared resources and the helpers that
// the API, the painting and the mouse handling share.
#pragma once

#include "platform/comctl/commctrl.h"
#include "suite/controls/ruler.h"

// Window data: the set at offset 0, the window's index after it.
#define RULER_INDEX_OFFSET int(sizeof(LONG_PTR))
#define RULER_WINDOW_EXTRA (RULER_INDEX_OFFSET + 4)

// Drag states of the set.
#define RULER_STATE_NONE 0
#define RULER_STATE_IDLE 1
#define RULER_STATE_INDENT 9
#define RULER_STATE_COLUMNS 11
#define RULER_STATE_TAB 13
#define RULER_STATE_FOURTH 15

struct RulerSet {
  HGLOBAL block;  // the movable block this record lives in
  HWND view;
  HWND notify;
  HWND owner;
  int32_t notifyId;
  RulerContent content;
  HWND windows[3];  // vertical, horizontal, corner
  int32_t layout;
  double horzResolution, vertResolution;
  double horzScale, vertScale;
  int32_t state;
  int32_t dragSource;
  int32_t notifyValue;
  UNIT_KIND vertUnit, horzUnit;
  int32_t cornerContent;
  int32_t tall;
  int32_t indentsShown;
  int32_t tabsEnabled;
  int32_t fourthEnabled;
  int32_t tabMenu;
  int32_t guides[3];
  int32_t savedGuides[3];
  int32_t guideLimits[2];
  double guideSnap;
  POINT pageOrigin;
  double zeroX, zeroY;
  POINT placement;
  POINT tracking;
  POINT drawnTracking;
  POINT dragPoint;
  POINT prevDragPoint;
  int32_t dragMin, dragMax;
  double vertStepFactor, horzStepFactor;
  int32_t vertSubdivisions, horzSubdivisions;
  int32_t kind;
  int32_t indentDragged;
  int32_t columnHit;
  int32_t gapPart;
  int32_t indentMask;
  int32_t tabHit;
  int32_t hotSpot;
  int32_t dragTop;
  int32_t currentColumn;
  RECT horzPage, vertPage;
  RECT textArea;
  int32_t cornerTabKind;
  HBITMAP cornerBitmap;
  int32_t otherMenu;
  int32_t decimalInches;
  int32_t dragPictureShown;  // the drag image is shown (tab drags hide it off the text)
};

// The sizes every ruler shares, from F, the pixel height of 8 vertical
// dialog units.
struct RulerMetrics {
  int f;
  int plain;    // horizontal ruler height in layouts 0 and 1
  int corner;   // vertical ruler width and corner width
  int compact;  // layout 2
  int tall;
  int majorTick;
  int labelGap;
};
RulerMetrics RulerMetricsFor(int f);

// Process-wide state of all ruler sets.
struct RulerShared {
  HFONT font;
  HPEN dotPen;
  HIMAGELIST tabs;     // 8 wide
  HIMAGELIST markers;  // 12 wide
  HIMAGELIST corner;   // 17 wide
  int liveSets;
  int registrations;
  int maxTabs;
  int lastGap;
  BOOL tabLeftRuler;
  RulerMetrics metrics;
};
RulerShared& RulerGlobals();

// The set of a ruler window and the window's index (-1 for none).
RulerSet* RulerFromWindow(HWND window);
int RulerWindowIndex(HWND window);

// The thickness of the horizontal ruler in the set's layout.
int RulerThickness(const RulerSet* set);

// Rounds half away from zero; values that are not finite or lie outside
// the 32-bit range give 0.
int32_t RulerRound(double value);

// Sends RULER_NOTIFY with the code after storing the value.
void RulerNotify(RulerSet* set, int code, int value);

// Column lists: the total length (sizes and all gaps but the last) in
// internal units, and its pixel length on the ruler (flag 1 or 2).
double RulerColumnTotal(const RulerColumnList& list);
int RulerColumnPixels(const RulerSet* set, UINT flag, double length);

// Page and text areas of the rulers the flags name, and the text area.
void RulerComputePageArea(RulerSet* set, UINT flags);
void RulerComputeTextArea(RulerSet* set);
// The text ruler's resolution and scale (the horizontal ruler's when the
// text orientation is 1).
double RulerTextResolution(const RulerSet* set);
double RulerTextScale(const RulerSet* set);
// Internal units to pixels from the text area's start edge, and back.
int RulerPosToPixel(const RulerSet* set, double position);
int32_t RulerPixelToPos(const RulerSet* set, int pixel);
// A length in internal units at the text ruler as pixels (no origin).
int RulerLengthToPixels(const RulerSet* set, double length);
// The size of the current column; the text area's length when the text
// ruler has no columns.
int32_t RulerCurrentColumnSize(const RulerSet* set);

// Value of a ruler (flag 1 horizontal, 2 vertical) to pixel and back.
int RulerValueToPixel(const RulerSet* set, UINT flag, double value);
double RulerPixelToValue(const RulerSet* set, UINT flag, double pixel);
// The pixel of a value as a double (not rounded), so that the scale can
// tell a far value from one at the origin.
double RulerValuePixel(const RulerSet* set, UINT flag, double value);

// The major interval of a ruler, its pixel length and its subdivisions.
// The interval is 0 when no scale can be drawn.
struct RulerInterval {
  double value;
  double pixels;
  int subdivisions;
};
RulerInterval RulerMajorInterval(const RulerSet* set, UINT flag);
// The subdivisions of a major interval v that is p pixels long.
int RulerSubdivisions(const RulerSet* set, UINT flag, double v, double p);
// Length of minor tick u of n in sixteenths of the major tick.
int RulerTickPattern(int n, int u);

// Paints one window (WM_PAINT) and redraws the tracking lines.
void RulerPaint(RulerSet* set, HWND window, int index);
void RulerDrawTracking(RulerSet* set);

// Tab stops: the picture of a kind, the tab kind of a corner picture.
int RulerTabPicture(int kind);
int RulerCornerToKind(int corner);
