// The tab ruler "SKT60_Ruler": a horizontal and a vertical measuring ruler
// and the corner box where they meet, three child windows of an owner that
// share one ruler set.  The rulers show a scale in a unit, follow the mouse
// with dotted XOR lines, and in the page kinds show a page area in columns
// with draggable gaps, tab stops of four kinds, paragraph indent markers
// and a fourth marker, all edited with the mouse.  Every user action is
// reported to the notify window with RULER_NOTIFY.
//
// Positions of columns, tabs and indents are internal units of the unit
// services (1/254000 inch).  Flags name rulers: 1 horizontal, 2 vertical.
// Indexes name windows: 0 vertical, 1 horizontal, 2 corner.
//
// Order of use: RulerRegister, RulerCreate, RulerSetNotify / Owner / View,
// the three windows (RulerCreateWindow or CreateWindowEx with a
// RulerCreateParams), units, scale, placement, RulerLayout, RulerShow; at
// the end RulerDestroyWindows(set, 3) and RulerDestroy.  Every call that
// takes a set does nothing (answers 0, or -1 where said) for a null set.
#pragma once

#include <cstdint>

#include "platform/base/windef.h"
#include "platform/gdi/gdidef.h"
#include "suite/controls/units.h"

#define RULER_CLASS "SKT60_Ruler"

// Columns, tabs and the process-wide tab maximum never exceed these.
#define RULER_MAX_COLUMNS 32
#define RULER_MAX_TABS 64

// The notification: wParam MAKEWPARAM(notify id, code), lParam the notify
// window; RulerGetNotifyValue reads the value that goes with it.
#define RULER_NOTIFY 0x5500
#define RLN_HOVER 1127
#define RLN_SHIFTCLICK 1131
#define RLN_CLICK 1132
#define RLN_DBLCLK 1135
#define RLN_CORNERDBLCLK 1138
#define RLN_CTRLDBLCLK 1139
#define RLN_SHIFTDBLCLK 1140
#define RLN_INDENTDONE 1143
#define RLN_COLUMNSDONE 1145
#define RLN_TABDONE 1147
#define RLN_MENUFIRST 1148
#define RLN_MENULAST 1149
#define RLN_HELP 1150
#define RLN_MARKERDONE 1152
#define RLN_NOMENU 1153
#define RLN_TABCHANGED 1154

// Context menus of the resource library (their first popup is shown) and
// the commands the ruler handles.
#define RULER_MENU_PLAIN 21581  // kinds 1 and 16
#define RULER_MENU_TABS 21582   // kind 30
#define RULER_MENU_OTHER 21767  // RulerUseOtherMenu
#define RULER_CMD_FIRST 53265   // forwarded as RLN_MENUFIRST
#define RULER_CMD_TAB0 53266    // tab kind 0 (corner picture 1)
#define RULER_CMD_TAB2 53267    // tab kind 2 (corner picture 4)
#define RULER_CMD_TAB1 53268    // tab kind 1 (corner picture 2)
#define RULER_CMD_TAB3 53269    // tab kind 3 (corner picture 3)
#define RULER_CMD_HELP 53270    // forwarded as RLN_HELP
#define RULER_CMD_LAST 53271    // forwarded as RLN_MENULAST

// Picture lists of the resource library (mask colour red): tab stops 8
// pixels wide, grip and markers 12 wide (3D colours), the corner 17 wide.
#define RULER_BITMAP_TABS 0x54F6
#define RULER_BITMAP_MARKERS 0x54F7
#define RULER_BITMAP_CORNER 0x54F8

#define RULER_TAB_LIMIT_TEXT "There are already %d tabs which is the maximum number allowed."
#define RULER_TAB_LIMIT_CAPTION "Dorvanex!"

struct RulerColumn {
  int32_t size;  // length of the column
  int32_t gap;   // length of the gap after it (the last one's is not counted)
};

struct RulerColumnList {
  int32_t count;    // 0 to 32
  int32_t uniform;  // nonzero: all gaps resize together, no whole-gap drag
  RulerColumn columns[RULER_MAX_COLUMNS];
};

struct RulerIndentBlock {
  RECT firstRect;        // marker rectangles, written at each paint
  RECT leftRect;
  RECT rightRect;
  int32_t fourth;        // fourth marker, from the text area's start
  int32_t rightIndent;   // back from the current column's end
  int32_t firstIndent;   // first line, from the text area's start
  int32_t leftIndent;    // from the text area's start
};

struct RulerTabStop {
  int32_t flag;      // 0 for stops the ruler makes; kept for the caller
  int32_t kind;      // 0 to 3
  int32_t position;  // from the text area's start
};

struct RulerTabBlock {
  int16_t count;
  int32_t reserved;  // kept and returned
  RulerTabStop stops[RULER_MAX_TABS];  // sorted by position
};

struct RulerContent {
  RulerColumnList vertColumns;
  RulerColumnList horzColumns;
  int32_t userWord;
  RulerIndentBlock indents;
  int32_t fourthShown;
  RECT fourthRect;
  RulerTabBlock tabs;
  int32_t textOrientation;  // 1: the text ruler is the horizontal one
};

// The 18-word record of RulerGetFirstColumns: count, uniform, 8 pairs.
struct RulerFirstColumns {
  int32_t count;
  int32_t uniform;
  RulerColumn columns[8];
};

struct RulerSet;

// The creation parameter of a ruler window: its set and index.
struct RulerCreateParams {
  RulerSet* set;
  int32_t index;
};

// ---------------------------------------------------------------------------
// Class and life

// Registers the class (CS_DBLCLKS, 8 bytes of window data) for the UI
// library's instance and, when it differs, the resource instance; the first
// registration makes the shared pictures, pen and metrics.  Counts every
// call; an existing class answers nonzero when it is the ruler's.
ATOM RulerRegister();
// Counts a registration down; frees the shared resources when no set is
// alive and unregisters the class at the last one; 1.
BOOL RulerUnregister();
// A new set with its defaults; null when memory is exhausted.
RulerSet* RulerCreate();
// Frees the set; its windows (if any) stay but are detached from it.
void RulerDestroy(RulerSet* set);
// Makes window `index` (0 vertical, 1 horizontal, 2 corner) of the set in
// the owner window (WS_CHILD | WS_CLIPSIBLINGS, 1 x 1 at 0,0).  A window
// made later lies below those made before: make the corner first.
HWND RulerCreateWindow(RulerSet* set, int index);
LRESULT RulerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------
// Windows

void RulerSetNotify(RulerSet* set, HWND window, int id);  // id 0 keeps the id
void RulerSetOwner(RulerSet* set, HWND window);
void RulerSetView(RulerSet* set, HWND window);
HWND RulerGetWindow(RulerSet* set, int index);
BOOL RulerHasAllWindows(RulerSet* set);
// Destroys the horizontal (1) and vertical (2) windows; with neither left,
// the corner too, and the state becomes 0.
int RulerDestroyWindows(RulerSet* set, UINT flags);
BOOL RulerShow(RulerSet* set, UINT flags, BOOL show);
void RulerInvalidate(RulerSet* set, UINT flags);
void RulerRedraw(RulerSet* set, UINT flags, BOOL erase);
int RulerLayout(RulerSet* set, UINT flags);
int RulerPlace(RulerSet* set, POINT point, UINT flags);
void RulerGetPlacement(RulerSet* set, POINT* point, UINT flags);
void RulerGetWindowRect(RulerSet* set, int index, RECT* rect);
void RulerMoveWindows(RulerSet* set, UINT flags, int x, int y, int width, int height);

// ---------------------------------------------------------------------------
// Kind and appearance

// 1 plain rulers, 16 columns, 30 columns with indents, fourth marker and
// tabs; bits 2, 4 and 8 of any value set those three features.
void RulerSetKind(RulerSet* set, int kind);
int RulerGetKind(RulerSet* set);
void RulerSetLayout(RulerSet* set, int layout);  // 0 plain, 1 page, 2 compact
int RulerGetLayout(RulerSet* set);
void RulerSetTall(RulerSet* set, BOOL tall);
void RulerShowIndents(RulerSet* set, BOOL show);
void RulerEnableTabs(RulerSet* set, BOOL enable);
void RulerShowFourthMarker(RulerSet* set, BOOL show);
void RulerSetIndentMask(RulerSet* set, int mask);
void RulerShowCornerContent(RulerSet* set, BOOL show);
void RulerSetCornerBitmap(RulerSet* set, HBITMAP bitmap);  // kept only when none is
HBITMAP RulerTakeCornerBitmap(RulerSet* set);
void RulerUseOtherMenu(RulerSet* set, BOOL other);
void RulerSetDecimalInches(RulerSet* set, BOOL decimal);
int RulerGetDecimalInches(RulerSet* set);  // -1 without a set
// The process-wide maximum number of tab stops, clamped to 0-64.
void RulerSetMaxTabs(int count);
int RulerGetMaxTabs();
// The corner's tab picture (1 to 4), given to new stops.
int RulerGetCornerTabKind(RulerSet* set);
// The state word: 0 no windows, 1 idle, 9 / 11 / 13 / 15 dragging.
int RulerGetState(RulerSet* set);

// ---------------------------------------------------------------------------
// Units and mapping

void RulerSetUnit(RulerSet* set, UNIT_KIND kind, UINT flags);
UNIT_KIND RulerGetUnit(RulerSet* set, int index);
// Values below 1.0 (and values that are not finite) become 11811024.0.
void RulerSetResolution(RulerSet* set, double horizontal, double vertical);
void RulerSetScale(RulerSet* set, double horizontal, double vertical);
void RulerSetStepFactors(RulerSet* set, double horizontal, double vertical);
void RulerSetSubdivisions(RulerSet* set, int horizontal, int vertical);
void RulerSetOrigin(RulerSet* set, POINT point, UINT flags);
void RulerSetOriginValues(RulerSet* set, double x, double y, UINT flags);
void RulerGetOrigin(RulerSet* set, POINT* point);
void RulerGetOriginValues(RulerSet* set, double* x, double* y);
void RulerSetPageOrigin(RulerSet* set, POINT point, UINT flags);
void RulerGetPageOrigin(RulerSet* set, POINT* point);
int RulerRefresh(RulerSet* set, POINT point);
void RulerGetDragPoint(RulerSet* set, POINT* point);
int RulerGetNotifyValue(RulerSet* set);
double RulerToUnit(RulerSet* set, int index, double value);
double RulerFromUnit(RulerSet* set, int index, double value);

// ---------------------------------------------------------------------------
// Content (counts are clamped to 0-32 columns and 0-64 tab stops)

void RulerSetVertColumns(RulerSet* set, const RulerColumnList* list);
void RulerSetHorzColumns(RulerSet* set, const RulerColumnList* list);
void RulerGetHorzColumns(RulerSet* set, RulerColumnList* list);  // count pairs only
void RulerGetVertColumns(RulerSet* set, RulerColumnList* list);
void RulerSetVertColumnsPacked(RulerSet* set, int count, int uniform, const RulerColumn* pairs);
void RulerSetHorzColumnsPacked(RulerSet* set, int count, int uniform, const RulerColumn* pairs);
void RulerGetFirstColumns(RulerFirstColumns* record, RulerSet* set);   // horizontal
void RulerGetFirstColumns2(RulerFirstColumns* record, RulerSet* set);  // vertical
void RulerSetContent(RulerSet* set, const RulerContent* content);
void RulerGetContent(RulerContent* content, RulerSet* set);
void RulerContentInitOrientation(RulerContent* content);
void RulerSetIndents(RulerSet* set, const RulerIndentBlock* indents);
void RulerGetIndents(RulerIndentBlock* indents, RulerSet* set);
void RulerSetTabBlock(RulerSet* set, const RulerTabBlock* tabs);
void RulerGetTabBlock(RulerTabBlock* tabs, RulerSet* set);
void RulerSetUserWord(RulerSet* set, int32_t value);
int32_t RulerGetUserWord(RulerSet* set);
void RulerSetColumnIndex(RulerSet* set, int index);  // negative ignored
int RulerGetColumnIndex(RulerSet* set);
void RulerGetVertPageArea(RECT* rect, RulerSet* set);
void RulerGetHorzPageArea(RECT* rect, RulerSet* set);
void RulerGetTextArea(RECT* rect, RulerSet* set);
void RulerSetGuides(RulerSet* set, const double marks[3], UNIT_KIND kind);
void RulerSetGuideLimits(RulerSet* set, const double limits[2], UNIT_KIND kind);
void RulerSetGuideSnap(RulerSet* set, double snap, UNIT_KIND kind);
void RulerGetGuides(RulerSet* set, double marks[3], UNIT_KIND kind);
void RulerGetSavedGuides(RulerSet* set, double marks[3], UNIT_KIND kind);
void RulerShiftFourthMarker(RulerSet* set, int index);
void RulerShiftFirstLine(RulerSet* set);
void RulerShiftLeftIndent(RulerSet* set);
void RulerRightIndentToWidth(RulerSet* set);
void RulerNudgeTab(RulerSet* set, int x, UINT flags, BOOL movePicture);
// Set by RulerNudgeTab when the drag left the horizontal ruler.
BOOL RulerGetTabLeftRuler();
int RulerNothing();

// ---------------------------------------------------------------------------
// Scale arithmetic, also used by the painting

// The smallest step of 1, 0.5, 0.2, 0.1 ... (binary: 1, 0.5, 0.25 ...) not
// below x; x above 1 rounded up.  0 for x of 0 or less or not a number.
double RulerNiceStep(double x, BOOL binary);
