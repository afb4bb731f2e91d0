// The X11 presenter's state, shared by its files (windows and input, the
// clipboard selection, drag and drop).
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/windef.h"

struct X11Atoms {
  Atom wmProtocols, wmDeleteWindow, netWmPing, motifHints, netWmName, utf8String, clipboard, targets, timestamp,
      text, multiple, incr, textPlain, textPlainUtf8, imageBmp, property, netWmPid, netWmIcon, xdndAware, xdndEnter,
      xdndPosition, xdndStatus, xdndLeave, xdndDrop, xdndFinished, xdndSelection, xdndTypeList, xdndActionCopy,
      uriList, xdndProperty, testMark, wmTakeFocus;
};

struct X11Shared {
  Display* dpy = nullptr;
  Window root = 0;
  Window selectionWindow = 0;  // owns our selections and receives conversions
  Time lastTime = CurrentTime;
  X11Atoms atoms{};
  // Actions that may run window procedures: done at the loop's safe points.
  std::vector<std::function<void()>> deferred;
};

X11Shared& X11();
// The top-level window of an X window of ours, null for none.
// A length on the screen in the window system's coordinates (the desktop's
// scale undone; itself at scale 1).
LONG X11ScaleDown(LONG v);
HWND X11WindowHandle(Window window);

// Waits (real time) until an event that `match` accepts arrives and takes
// it; other clients' selection requests are answered meanwhile.  False on
// timeout.
bool X11WaitFor(XEvent* event, const std::function<bool(const XEvent&)>& match, int timeoutMs);

// The clipboard selection (selection.cpp).
void X11SelectionOpen();
void X11SelectionClose();
// True when the event was the selection's own.
bool X11SelectionEvent(const XEvent& event);
// Converts `selection` to `target` into a property of our selection window
// and reads it (INCR transfers included), at most kX11SelectionMaxBytes;
// false on refusal, a bad property or time-out.  `format` gets the
// property's format (8, 16 or 32), `type` its type.
bool X11ConvertSelection(Atom selection, Atom target, Time time, std::vector<uint8_t>* bytes, Atom* type,
                         int* format);
// The registered clipboard format named like the atom; 0 for none.  Other
// programs offer our own formats by their names.
UINT X11RegisteredFormatOf(Atom atom);

// Drag and drop (xdnd.cpp).
void X11DndMakeAware(Window window);
bool X11DndEvent(const XEvent& event);
void X11DndReset();
