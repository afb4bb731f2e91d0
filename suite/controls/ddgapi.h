// The drop-down grid's plain entry points: code that is not written against
// the class library turns a dialog's control (normally a placeholder of the
// class "SKT60_MruControl") into a drop-down grid and talks to it through
// its window handle.  Each call that takes a window finds the WDropDnGrid
// attached to it; on a window without one it does nothing and answers the
// "none" result named below.
//
// The control made here paints the popup's cells with the descriptor's
// draw procedure and the strip with the strip procedure of DdgCreateEx
// (the descriptor's when that is null).  It is freed with its window,
// after every custom value still held was reported with DDGN_DROPPED.
#pragma once

#include "platform/base/windef.h"
#include "suite/controls/ddgrid.h"

// Takes over the dialog's child of that id.  1; 0 (nothing left behind)
// for a null descriptor, a cell size below 1, a missing child or a child
// that already has an object.
BOOL DdgCreate(const DdgDescriptor* desc, HWND dialog, int id);
BOOL DdgCreateOnWindow(const DdgDescriptor* desc, HWND window);
BOOL DdgCreateEx(const DdgDescriptor* desc, HWND dialog, int id, DdgDrawProc stripProc, LPARAM stripValue);
// The selection; none: -1.
int DdgGetSelection(HWND window);
// Sets the selection without notification (the strip takes it).  1; none: 0.
BOOL DdgSetSelection(HWND window, int value);
// The hover value; none: -1.
int DdgGetHover(HWND window);
// The value of the last right-button release; none: -1.
int DdgGetRightValue(HWND window);
// The control's text: the label of the next popup's More button.  1; none: 0.
BOOL DdgSetMoreText(HWND window, LPCSTR text);
// With GRIDF_MAGNIFY in the descriptor: the magnify flag and percent (at
// least 100).  1; none: 0.
BOOL DdgSetMagnify(HWND window, BOOL on, int percent);
// The grid's cell count; an open popup's grid takes it at once.  1; none: 0.
BOOL DdgSetCellCount(HWND window, int count);
// A custom value carrying the data becomes the selection.  1; none: 0.
BOOL DdgAddCustom(HWND window, void* data);
// The data of a custom value, 0 when it has none, -1 for a negative value
// or one above the last custom value; none: -1.
LPARAM DdgGetCustomData(HWND window, int value);
// The custom value last dropped from the strip (valid during DDGN_DROPPED);
// -1 before any; none: -1.
int DdgGetDroppedValue(HWND window);
