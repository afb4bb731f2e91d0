// The time-line window host: one modeless tool window per program that
// shows the scene's objects as rows of keys over time.  Its window is a
// class-library dialog; everything but the dialog's few real controls is
// drawn through a window port bound to it.  The host creates and disposes of
// the pair, places, shows, hides and enables the window, fixes the geometry
// and colours every pane shares, and runs the panes in fixed orders.
//
// Panes (header corner, key area, ruler, names column, column splitter,
// time cursor) register their operations with TlSetPane; an operation left
// unset does nothing and answers 0 (a hit test answers "not hit").
//
// Results are 32-bit statuses: 0 success, 0x30000 no window, 0x50000 out of
// memory, anything else passed up from a pane.
#pragma once

#include <cstdint>

#include "mac/mactypes.h"
#include "mac/ports.h"
#include "mac/regions.h"
#include "platform/base/windef.h"

class CWnd;
class CDialog;

// --- Statuses, ids and geometry ------------------------------------------------------

enum : int32_t {
  kTlNoWindow = 0x30000,
  kTlNoMemory = 0x50000,
};

enum : int32_t {
  kTlHeaderHeight = 82,    // rows start below it
  kTlRowHeight = 15,
  kTlPixelsPerSecond = 12, // at zoom 1
  kTlTimeMargin = 20,      // before time 0 of a pane
  kTlNamesStartWidth = 130,
  kTlZoomMin = 1,
  kTlZoomMax = 64,
  kTlStartZoom = 4,
  kTlWindowKind = 19,      // the kind TlIsTimeLineWindow asks for
};

// Dialog template, controls and commands of the time-line window.
enum : int32_t {
  kTlDialogTemplate = 103,
  kTlNamesBar = 1007,      // names column's scroll bar
  kTlTimeBar = 1008,       // horizontal time scroll bar
  kTlRowBar = 1010,        // vertical row scroll bar
  kTlCmdLightDialog = 32956,
};

// Time formats and their texts (printf style, integers only).
enum : int32_t {
  kTlFormatMinSecFrames = 0,  // text 258: minutes, seconds, frames
  kTlFormatMinSec = 1,        // text 259
  kTlFormatSecFrames = 2,     // text 260, the start format
  kTlFormatSecHundredths = 3, // text 261
  kTlFormatFrames = 4,        // text 262
  kTxtTlTimeFormatBase = 258,
};

// Application mode bits the time line's input tests.
enum : uint32_t {
  kTlModeViewDrawing = 0x1,     // presses are ignored quietly
  kTlModeIgnorePresses = 0x4000 // presses are refused with a beep
};

// --- Shared axis state -----------------------------------------------------------------
// The zoom (1..64, 4 at start), the left time (seconds at the left edge of
// the key area, never below 0) and the names column's width W (130 at
// start).  The ruler and splitter keep their behaviour on top of these.

int32_t TlGetZoom();
void TlSetZoom(int32_t zoom);        // clamped to 1..64
float TlGetLeftTime();
void TlSetLeftTime(float seconds);   // negative values become 0
int32_t TlGetNamesWidth();
void TlSetNamesWidth(int32_t width);
// Puts zoom, left time and names width back to their start values.
void TlResetAxis();

// left + trunc(z * t * 12) + 20, with t a time relative to the left time
// (callers pass time - left time).  The product saturates at the int32
// range instead of overflowing, and so does the sum.
int32_t TlTimeToX(float relativeTime, int32_t left);
// (x - left - 20) / (z * 12): a time relative to the left time.
float TlXToTime(int32_t x, int32_t left);
// (y - 82) / 15 truncated, one less above the header, plus the first row.
int32_t TlRowAtY(int32_t y);
// The client rectangle cut to the row at relative index i (top 82 + 15 i).
void TlRowRect(int32_t index, RECT* out);
// h / 15 with 16-bit truncating division.
int32_t TlRowsInHeight(int32_t height);

// Pane rectangles of a client rectangle (right R, bottom B) and a names
// width W.
struct TlLayout {
  RECT header;      // 0, 0, R, 82
  RECT corner;      // -1, 64, W + 1, 82
  RECT ruler;       // W + 7, 32, R, 82
  RECT names;       // 0, 82, W - 1, B - 18
  RECT namesBar;    // -1, B - 18, W, B + 1
  RECT splitter;    // W, 64, W + 7, B + 19
  RECT splitterFoot;// W - 1, B - 19, W + 6, B
  RECT keys;        // W + 7, 82, R - 16, B - 18
  int32_t keyLeft;  // KL = W + 6, origin of key positions
  int32_t keyRight; // KR = R - 17
  RECT rowBar;      // R - 16, 81, R + 1, B - 17
  RECT timeBar;     // W + 7, B - 18, R - 16, B + 1
};
void TlComputeLayout(const RECT* client, int32_t namesWidth, TlLayout* out);

// --- Colours ---------------------------------------------------------------------------
// Face and shadow follow the system's button colours; the others are fixed
// values mapped to the nearest colour of the screen.  Copies are handed out.
void TlGetFaceColours(RGBColor* face, RGBColor* shadow);
void TlGetDarkColour(RGBColor* out);
void TlGetBarColours(RGBColor* light, RGBColor* mid, RGBColor* dark);
void TlGetCursorLineColour(RGBColor* out);
void TlGetGridColour(RGBColor* out);
// Takes the system colours again and maps the fixed ones (at start and on
// WM_SYSCOLORCHANGE).
void TlUpdateColours();

// --- Panes -----------------------------------------------------------------------------

enum : int32_t {
  kTlPaneCorner = 0,    // header corner and time readout
  kTlPaneKeys = 1,
  kTlPaneRuler = 2,
  kTlPaneNames = 3,
  kTlPaneSplitter = 4,
  kTlPaneCursor = 5,
  kTlPaneCount = 6,
};

struct TlPane {
  int32_t (*create)();
  // Draws where the pane's rectangle meets the region.
  int32_t (*draw)(Region region);
  // Recomputes the pane's rectangle, places its bars and draws it.
  int32_t (*relayout)();
  int32_t (*enable)(int32_t flag);
  // *hit = 1 when the point lies in the pane.
  int32_t (*hitTest)(int32_t x, int32_t y, int32_t* hit);
  int32_t (*click)(int32_t x, int32_t y, int32_t doubleClick);
  // The cheap step after a change (TlRefresh) and after a full draw.
  int32_t (*extraDraw)();
};
// Copies the operations (null clears the pane).
void TlSetPane(int32_t id, const TlPane* pane);
const TlPane& TlGetPane(int32_t id);
void TlClearPanes();

// Orders the host calls the panes in.
extern const int32_t kTlCreateOrder[kTlPaneCount];  // splitter, corner, ruler, keys, names, cursor
extern const int32_t kTlDrawOrder[kTlPaneCount];    // corner, keys, ruler, names, splitter, cursor

// What the host needs of the rest of the program.  Unset hooks give the
// answer shown.
struct TlHostHooks {
  // Makes the time-line dialog object and its window (template 103) owned
  // by the parent; null when either cannot be made.  Unset: a plain
  // CDialog on template 103.
  CDialog* (*createDialog)(CWnd* parent);
  // Deletes a dialog the host made (its window is destroyed already).
  // Unset: delete.
  void (*deleteDialog)(CDialog* dialog);
};
void TlSetHostHooks(const TlHostHooks* hooks);  // null clears
const TlHostHooks& TlGetHostHooks();

// --- Window management -----------------------------------------------------------------

GrafPort* TlGetMacWindow();
CDialog* TlGetDialog();
HWND TlGetDialogWindow();
int32_t TlCreateWindow();
int32_t TlCloseWindow();
int32_t TlShowWindow();
int32_t TlHideWindow();
int32_t TlShowHide(int32_t flag);
int32_t TlIsVisible();
int32_t TlEnable(int32_t flag);
int32_t TlIsEnabled();
int32_t TlSetPort();
int32_t TlGetClientRect(RECT* out);
int32_t TlGetWindowPlace(RECT* out);
// After a change of the frame's size or layout: a time line still at the
// default place it was given (along the bottom of the frame, above the
// status line) goes to the new default place; one the user moved, or put
// where it was kept, stays there, moved only as far as keeps it on the
// screen.
void TlFollowFrame();
// Whether the time line stands at its default place (it then keeps none
// of its own between runs).
bool TlAtDefaultPlace();
int32_t TlIsTimeLineWindow(GrafPort* record);
int32_t TlSetTitle(ConstStr255Param name);
int32_t TlStubOne(int32_t x, int32_t y);

// --- Drawing -----------------------------------------------------------------------------

int32_t TlBeginDraw();
int32_t TlEndDraw();
int32_t TlDrawPanes(Region region);
int32_t TlDrawAll(GrafPort* record);
int32_t TlRefresh();
int32_t TlRedraw();
int32_t TlResize(int32_t width, int32_t height);
typedef int32_t (*TlDrawProc)(Region region);
int32_t TlCallPaneDrawer(TlDrawProc drawer, Region region);

// The marks of a collapsed (plus) and an expanded (minus) row.
void TlDrawPlusBox(int32_t x, int32_t y, int32_t lineEnd);
void TlDrawMinusBox(int32_t x, int32_t y, int32_t lineEnd);
// A length-prefixed text with its baseline at x, y in the ANSI variable
// font; the device context's settings are put back.
void TlDrawText(ConstStr255Param text, int32_t x, int32_t y, int32_t opaque);
// The width in pixels of a text as TlDrawText draws it (its font); 0
// without a drawing port.
int32_t TlTextWidth(ConstStr255Param text);

// Scroll bars of the dialog by control id; a missing bar does nothing
// (answers 0).
int32_t TlScrollMax(int32_t bar);
void TlSetScrollMax(int32_t bar, int32_t max);
int32_t TlGetScrollPos(int32_t bar);
void TlSetScrollPos(int32_t bar, int32_t pos);
void TlDisableBar(int32_t bar, int32_t disable);  // non-zero disables
void TlMoveBar(int32_t bar, int32_t x, int32_t y);
void TlSizeBar(int32_t bar, int32_t width, int32_t height);
void TlHideBar(int32_t bar);
void TlShowBar(int32_t bar);
int32_t TlBarHit(int32_t bar, int32_t x, int32_t y);   // always 0
int32_t TlTrackThumb(int32_t bar);                     // always 1

// --- Input -------------------------------------------------------------------------------

int32_t TlMouseDown(int32_t x, int32_t y, int32_t doubleClick);
// 1 for characters 8 (delete the selected keys) and 0x1C (duplicate them),
// which it runs; 0 for every other key.
int32_t TlKeyCommand(int32_t key);

// --- Formatting --------------------------------------------------------------------------

// Writes the time as a length-prefixed text in one of the five formats
// (texts 258..262); t is first increased by 0.005.  Whole seconds are kept
// in 32 bits (saturated), so long times format correctly.  Another format
// leaves an empty text.
void TlFormatTime(float seconds, StringPtr out, int32_t format, float framesPerSecond);
// The values a format hands to its text (also for tests); the count.
int32_t TlFormatValues(float seconds, int32_t format, float framesPerSecond, int32_t values[3]);

// Disposes of the window, clears panes, hooks and axis (tests and shut-down).
void TlResetHost();
