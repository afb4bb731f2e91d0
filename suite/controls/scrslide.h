// The scroll slider "SKT60_ScrollSlider": a framed track filled with a
// colour ramp, a tick scale and a thumb, for colour and level values.  It
// behaves like a scroll bar towards its owner: positions and key steps go to
// the parent as WM_HSCROLL (horizontal) or WM_VSCROLL (vertical, style bit
// 0), the position in the high word for SB_THUMBTRACK and the slider as
// lParam; the slider never moves its own thumb, the owner applies the codes
// through ScrollSliderHandleScroll or sets the position.
//
// All state lives in the window's extra data (minimum, maximum, position,
// first and second ramp colour at offsets 0, 4, 8, 12, 16).  Every
// operation on a missing slider beeps and does nothing (a missing slider
// reads as position 0).
#pragma once

#include "platform/base/windef.h"
#include "platform/gdi/wingdi.h"

#define SCROLLSLIDER_CLASS "SKT60_ScrollSlider"

// Style: bit 0 vertical (the maximum at the top); the high nibble of the low
// byte chooses the fill of the track.
#define SSS_VERTICAL 0x01
#define SSS_FILL_COLORS 0x00     // first to second colour of the window data
#define SSS_FILL_GREY 0x20       // black to white
#define SSS_FILL_SPLITGREY 0x30  // upper half lighter, lower half darker
#define SSS_FILL_WEDGES 0x40     // grey with a white and a black wedge
#define SSS_FILL_WEDGE 0x50      // white with a black wedge
#define SSS_FILL_RED 0x60
#define SSS_FILL_GREEN 0x70
#define SSS_FILL_BLUE 0x80
#define SSS_FILL_HUE 0x90        // hue spectrum
#define SSS_FILL_GREYBLUE 0xB0   // grey 128 to blue

// The thumb bitmap of the resource library.
#define SCROLLSLIDER_THUMB_BITMAP 0x5020

BOOL ScrollSliderRegister(HINSTANCE instance);
void ScrollSliderUnregister(HINSTANCE instance);

void ScrollSliderSetColors(HWND slider, COLORREF first, COLORREF second, BOOL redraw);
// With redraw the track area is invalidated and updated.
void ScrollSliderSetRange(HWND slider, int minimum, int maximum, BOOL redraw);
// Returns the previous position; nothing happens when it is unchanged.  With
// redraw the old thumb is erased and the band between old and new repainted.
int ScrollSliderSetPos(HWND slider, int position, BOOL redraw);
void ScrollSliderGetRange(HWND slider, int* minimum, int* maximum);
int ScrollSliderGetPos(HWND slider);
// The range without redraw, then the position with redraw.
void ScrollSliderSetup(HWND dialog, int id, int position, int minimum, int maximum);
// Applies a scroll code (SB_LINEUP +1, SB_LINEDOWN -1, SB_PAGEUP +page,
// SB_PAGEDOWN -page, SB_TOP the lower end, SB_BOTTOM the upper end, others
// the thumb position), clamped to the range, with a beep when a step finds
// the end already reached; sets the position with redraw and returns it in
// the low word with 1 in the high word.
LRESULT ScrollSliderHandleScroll(HWND slider, int unused, int code, int thumbPosition, int page);
// A plain scroll bar: range and position without redraw.
void ScrollBarSetup(HWND dialog, int id, int position, int minimum, int maximum, int unused);

// The tick step for len pixels and n values (n 256: 4, 8 or 16).
int ScrollSliderTickStep(int len, int n);
// The value a drag step gives for the pointer a pixels along a track of len
// pixels (before the owner sees it); the minimum for an empty range or track.
// A range of 1 switches at the track's middle.
int ScrollSliderValueAt(int minimum, int maximum, int len, int a);
