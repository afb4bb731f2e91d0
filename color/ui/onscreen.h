// The on-screen palette: a one-line colour palette to dock along a frame
// edge ("SKT60_OnscreenPalette": scroll-back, no-colour, pop-up and
// scroll-forward buttons around a one-row strip) and the palette strip
// window it is built from ("SKT60_FixPalette"), used as that strip and as
// the full palette popping up above it.  The frame tells its parent of a
// choice with WM_COMMAND notification 100 (lParam the frame); OspGetPick
// reads it.  User-interface thread only.
#pragma once

#include <cstdint>

#include "color/clrmodel.h"
#include "color/palmain.h"
#include "platform/base/windef.h"
#include "platform/user/winuser.h"

// Messages of the strip window besides the colour control's.
constexpr UINT CCM_LINEUP = 2039;
constexpr UINT CCM_LINEDOWN = 2040;
constexpr UINT CCM_PAGEUP = 2041;
constexpr UINT CCM_PAGEDOWN = 2042;
constexpr UINT FPM_SETUP = 2047;          // wParam mode, lParam ClrCtlStripSetup*
constexpr UINT FPM_GETPICKBUTTON = 2048;  // 1 left, 2 right
// Notifications of the frame to its parent.
constexpr UINT OSP_PICKED = 100;
constexpr UINT OSP_HOVER = 101;
constexpr UINT OSP_FRAMEMOVE = 20625;
constexpr UINT OSP_GETID = 20482;
// The auto-repeat timer of the frame's buttons.
constexpr UINT_PTR kOspRepeatTimer = 5000;

// The creation parameter of a strip window: the window it notifies.
struct FixPaletteCreate {
  HWND notify;
};

// The last choice.
struct OspPick {
  int32_t noColour;
  int32_t left;
  ColourRecord colour;
};

// Each answers 0 when the window has no state.
int OspGetPick(HWND frame, OspPick* out);
int OspGetColourUnderCursor(HWND frame, PaletteEntry* out);
int OspSetPalette(HWND frame, PaletteContext* context);
int OspGetPalette(HWND frame, PaletteContext** out);
void OspPlaceInRect(HWND frame, RECT* rect);
int OspGetHeight(HWND frame);
int OspScrollTo(HWND frame, int entry);
int OspGetFirstVisible(HWND frame);
void OspInvalidate(HWND frame);
void OspUpdate(HWND frame);

// For tests: the strip, the pop-up (null while closed) and the repeat
// interval now in force (0, 250 or 100); the strip height and cell size.
HWND OspStripWindow(HWND frame);
HWND OspPopupWindow(HWND frame);
int OspRepeatInterval(HWND frame);
void OspSizes(int* stripHeight, int* cellSize);
// The four buttons' rectangles (scroll back, no colour, pop-up, scroll
// forward) in frame client coordinates, as hit-tested.
int OspButtonRect(HWND frame, int button, RECT* out);

LRESULT CALLBACK OnscreenPaletteWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK FixPaletteWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
