// The core's small window layer over the drawing ports: window kinds and the
// registry of floating windows, activation and highlighting, the "Document
// Layer" window, the idle tasks, modifier keys, the double-click flag and
// point pinning.  The views, the time line and the Shop windows register
// here and are activated through here; what those windows do when they are
// activated goes up through TbWinLayerHooks, which the shell fills.
//
// Module state of the user-interface thread.
#pragma once

#include <cstdint>

#include "mac/mactypes.h"
#include "mac/ports.h"
#include "platform/base/windef.h"

// Window kinds (the 16-bit kind of a window port).
enum : int16_t {
  kWinKindDialog = 2,       // keeps its kind when registered
  kWinKindFloater = 8,      // any other registered floater
  kWinKindToolbox = 11,     // the tool palette
  kWinKindFloatFirst = 11,  // floating windows span 11-16
  kWinKindFloatLast = 16,
  kWinKindAppFirst = 18,    // application windows are above 17
  kWinKindSceneView = 18,
  kWinKindTimeLine = 19,
  kWinKindShopA = 20,
  kWinKindShopB = 21,
};

// The reference value of a registered window: its kind is then read from the
// registry rather than from the port.
enum : int32_t { kFloaterRefCon = 0x444F3052 };  // 'DO0R'

// The window template and title of the "Document Layer" window.
enum : int16_t { kLayerWindowTemplate = 100 };

typedef void (*TbFloaterProc)(WindowPtr window);

// One registered window; the records form one list in window address order.
struct FloaterRec {
  FloaterRec* next;
  FloaterRec* prev;
  WindowPtr window;
  int16_t kind;
  TbFloaterProc handler;
  void* data;
};

// What the window layer needs of the views, the time line, the Shop and the
// preferences above it.  Every unset hook does nothing and answers 0.
struct TbWinLayerHooks {
  // A scene view window activated (1) or deactivated (0).
  void (*activateView)(WindowPtr window, int32_t on);
  // The time-line window enabled (1) or disabled (0).
  void (*enableTimeLine)(WindowPtr window, int32_t on);
  // A Shop window redrawn.
  void (*redrawShopWindow)(WindowPtr window);
  // A document change begins (0) or ended (1): the time-line window hidden
  // or shown, and every view of the view list deactivated or activated.
  void (*showTimeLine)(int32_t on);
  void (*activateViewList)(int32_t on);
  // The idle work: the time line's tick, one out-of-date view redrawn (1
  // when one was), the selection-mark blink.
  void (*timeLineIdle)();
  int32_t (*redrawOneView)();
  void (*blinkMarks)();
  // The preferences' tool release mode (1 keeps the tool after use).
  int32_t (*toolReleaseMode)();
  // The stored "Toolbox" rectangle in screen coordinates: 1 with *out set
  // when tool windows keep their places, else 0.
  int32_t (*toolboxPlacement)(RECT* out);
  // Attaches the tool palette's port to the application's current view
  // window.
  void (*attachToolPalette)(WindowPtr palette);
};

// Copies the table; null clears every hook.
void TbSetWinLayerHooks(const TbWinLayerHooks* hooks);
const TbWinLayerHooks& TbGetWinLayerHooks();

// --- Floater registry ------------------------------------------------------------
// Registers the window with its kind and handler in address order; the
// port's kind becomes 8 unless it is 2, its reference value 'DO0R'.  1, or
// 0 when the record cannot be allocated (the window stays unregistered).
int32_t TbRegisterFloater(WindowPtr window, int16_t kind, TbFloaterProc handler);
// Unlinks and frees the window's record, if any.
void TbUnregisterFloater(WindowPtr window);
// The window's record, or null.
FloaterRec* TbFindFloater(WindowPtr window);
// Frees every record (shut-down and tests).
void TbClearFloaters();
// The registered kind when the reference value is 'DO0R' and a record
// exists, else the port's own kind; 0 for null or an offscreen port.
int16_t TbGetWindowKind(WindowPtr window);
void TbSetFloaterData(WindowPtr window, void* data);
void* TbGetFloaterData(WindowPtr window);
int32_t TbIsFloatingKind(int16_t kind);      // 11-16
int32_t TbIsAppWindowKind(int16_t kind);     // above 17
int32_t TbIsDeskAccessoryKind(int16_t kind); // negative

// --- Activation --------------------------------------------------------------------
// A floating window just becomes the active window; another one is also
// highlighted on.
void TbActivateWindow(WindowPtr window);
// Nothing: the layer never has a front window.
void TbDeactivateWindow(WindowPtr window);
WindowPtr TbGetActiveWindow();
void TbSetActiveWindow(WindowPtr window);
// Makes the window's port current.
void TbSetWindowPort(WindowPtr window);
// Nothing for a null or hidden window.  A floating window redraws the
// active window through its handler, with the active window's port current
// and the previous port restored.  Otherwise the window's hilited flag
// follows `on` and a scene view is activated, the time line enabled or a
// Shop window redrawn through the hooks.
void TbHiliteWindow(WindowPtr window, int32_t on);
// Runs the window's registered handler with its port current, the previous
// port restored; nothing without a handler.
void TbRedrawWindow(WindowPtr window);
// With the layer-visible flag set: the time line shown or hidden and every
// view activated or deactivated.  The document commands call it with 0
// before and 1 after they change the current document.
void TbNotifyLayerChange(int32_t on);
// The layer's window list is empty: both change nothing.
void TbHideFloaters();
void TbShowFloaters();
// -1 in the low word; setting does nothing.
int32_t TbGetWindowState();
void TbSetWindowState(int32_t state);
// The highlight of the event's window follows the active bit (1) of the
// event's modifiers; only activate events (what 8) are taken.
void TbDispatchEvent(int16_t what, WindowPtr window, int16_t modifiers);

// --- "Document Layer" window -----------------------------------------------------
// A window port from template 100 titled "Document Layer"; 0 or -1 (memory).
// An earlier one is disposed first.
OSErr TbCreateLayerWindow();
WindowPtr TbGetLayerWindow();
// Activation makes it the active window and sets the layer-visible flag;
// deactivation clears the flag.
void TbActivateLayer();
void TbDeactivateLayer();
int32_t TbLayerVisible();
// Disposes the layer window (shut-down and tests).
void TbDisposeLayerWindow();

// --- Idle tasks ----------------------------------------------------------------------
// Nothing while MODE_NO_DOCUMENT is set.  Else the time line's tick, then at
// most one out-of-date view redrawn; when none was and both MODE_APP_ACTIVE
// and MODE_MARK_BLINK are set, the selection-mark blink.  1 when a view was
// redrawn (another may still be out of date: the caller's idle phase goes
// on), else 0.
int32_t TbIdleTasks();

// --- Modifiers and clicks --------------------------------------------------------------
// 1 Shift, 4 Alt, 8 Ctrl from the keyboard's current state; 2 and 0x8000
// test bits of a modifier word that is never filled, so they are false, as
// is every other mask.
int32_t TbTestModifier(int32_t mask);
int32_t TbModifierDown(int32_t mask);
int32_t TbMouseFlagDown();
// Set by the scene view's mouse messages: 0 on a press, 1 on a double click.
void TbSetDoubleClick(int32_t flag);
int32_t TbIsDoubleClick();

// --- Tracking helpers --------------------------------------------------------------------
// The point clamped into the rectangle; left and top win when it is
// inverted.  The result lives in one static point.
POINT* TbPinPoint(const RECT* rect, int32_t h, int32_t v);
POINT* TbPinPointToRect(POINT point, const RECT* rect);
// Both corners from the current port's window to the screen.
void TbLocalToGlobalRect(RECT* rect);
// The rubber-band rectangle from the anchor (h, v) to the mouse pinned into
// the limit, drawn as xor focus rectangles while a button is down.  Unless
// `constrained` is set, Shift toggles `square` (both sides take the smaller
// extent).  After release, with finish 1 the last rectangle is erased.  The
// pen is then black in copy mode.  1 with *out set, 0 for an empty one.
int32_t TbDragConstrainedRect(RECT* out, const RECT* limit, int32_t h, int32_t v, int32_t finish, int32_t square,
                              int32_t constrained);
// Called with each rectangle of TbDragRubberRect, the pen in copy mode; a
// non-zero answer ends the drag.
typedef int32_t (*TbRubberProc)(const RECT* rect, void* user);
// The rectangle from the anchor to the pinned mouse framed in xor, clipped
// to the limit, while a button is down; the callback may end the loop.
// With `frame` the last frame is erased after release.  The callback's
// last answer, or 0; 0x50000 when no clip region can be made.
int32_t TbDragRubberRect(const RECT* limit, int32_t h, int32_t v, int32_t frame, TbRubberProc callback, void* user,
                         RECT* out);
typedef void (*TbTrackAction)(void* user);
typedef void (*TbTrackHighlight)(const RECT* rect, int32_t inside, int32_t done, void* user);
// While a button is down: the highlight called with (rect, inside, 0) as
// the mouse enters or leaves, the action on every poll while inside.  After
// release, 2 ms; when the mouse was inside, the highlight with (rect, 0, 1)
// and 1, else 0.
int32_t TbTrackRect(const RECT* rect, TbTrackAction action, TbTrackHighlight highlight, void* user);
// Waits n milliseconds by polling the tick count.
void TbWaitTicks(int32_t n);
// The current port's clip becomes its port rectangle.
void TbDrawFloaterFrame();

// Back to the start state: no records, no active window, no layer window,
// flags cleared (tests and shut-down).
void TbResetWindowLayer();
