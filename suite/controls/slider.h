// The integer slider of the resource library's dialogs, window class
// "SKT60_Slider": a sunken channel with a pointed thumb, an optional tick
// scale and an optional edit field in which the value can be typed.  Every
// change goes to the parent as WM_COMMAND (the slider's id, code 0, the
// slider window).  A slider starts at 50 in 0..100 with step 10 and ticks
// every 10 until its owner calls SliderSetRange.
#pragma once

#include "platform/base/windef.h"

#define SLIDER_CLASS "SKT60_Slider"

// Window styles of the slider.
#define SLS_VERTICAL 0x0001L     // runs up and down, the maximum at the top
#define SLS_EDITAFTER 0x0100L    // an edit field at the right (bottom when vertical)
#define SLS_EDITBEFORE 0x0200L   // an edit field at the left (top when vertical), without SLS_EDITAFTER
#define SLS_NOEDITROOM 0x0400L   // the layout reserves no room for the edit field
#define SLS_NOTICKS 0x0800L      // no tick scale
#define SLS_STEPTICKS 0x1000L    // one tick per step
#define SLS_HATCHED 0x08000000L  // the thumb is always drawn hatched (the disabled bit)

// Registers the class under the resource instance (RtResourceInstance); the
// argument is not used.  The class atom, 0 on failure.
BOOL SliderRegister(HINSTANCE unused = nullptr);
// Unregisters the class from the resource instance; the argument is not used.
void SliderUnregister(HINSTANCE unused = nullptr);

// The dialog-item operations; each does nothing (or answers 0) when the
// dialog has no slider of that id.
//
// Sets the range, the step (0 or less becomes 1) and the value (clamped);
// the ticks become one per step with SLS_STEPTICKS, else automatic (a
// quarter of the range).  The edit field of a horizontal slider is widened
// when the new range's texts no longer fit it.
void SliderSetRange(HWND dialog, int id, int minimum, int maximum, int step, int value);
// Shows the value, clamped to the range, with its text.
void SliderSetValue(HWND dialog, int id, int value);
// The value clamped to the range.
int SliderGetValue(HWND dialog, int id);
// 0 or more: ticks at that interval.  -1 on a range of 4 or more: automatic
// ticks (a quarter of the range).  Any other negative interval is kept as it
// is and no ticks are drawn.
void SliderSetTicks(HWND dialog, int id, int interval);
