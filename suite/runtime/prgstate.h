// The progress service's records, shared by its two files (the calls in
// progress.cpp and the dialog in prgdlg.cpp).
#pragma once

#include "platform/base/windef.h"
#include "suite/runtime/hmem.h"
#include "suite/runtime/progress.h"

// One range of the stack: how much of the enclosing range it covers (in the
// enclosing range's units), its own end value and its position (0 to its
// maximum).
struct PrgRange {
  LONG span;
  LONG maximum;
  LONG position;
};

// The range stack's block: its own handle in the first word, then the
// ranges, the outermost first.
struct PrgStack {
  HmHandle self;
  PrgRange ranges[1];
};

// The block size of a stack of `capacity` ranges.
constexpr DWORD PrgStackBytes(LONG capacity) {
  return DWORD(sizeof(HmHandle) + sizeof(PrgRange) * DWORD(capacity));
}

// The progress of one thread, in a handle block that carries its own handle
// in its first word (a 32-bit handle, so the word is the same on 64-bit).
struct PrgRecord {
  HmHandle self;
  DWORD threadId;        // the owning thread, the key of the record
  HmHandle next;         // the next record of the list, 0 at its end
  DWORD serial;          // tells a record from a later one in the same block
  BOOL active;           // 0: positions and Cancel change nothing
  BOOL cancelled;        // by the user or the callback
  BOOL percentDisplay;   // the number shows the percentage (else the position)
  BOOL confirmCancel;    // Cancel asks first
  BOOL parentWasEnabled; // the parent is enabled again at the end only then
  LONG reached;          // the last position reached, outermost units
  LONG shown;            // the last value shown in the number
  LONG capacity;         // ranges allocated in the stack
  LONG top;              // index of the innermost range, -1 when empty
  HmHandle stack;        // the PrgStack block
  HWND parent;
  HWND dialog;
  PrgCallback callback;
  LPARAM userValue;
  char text[80];         // beside the number, at most 79 characters
  char question[256];    // the confirmation's question; empty: the default
};

// The record a handle names, or null when the handle names no live record
// (a freed block, another kind of block).
PrgRecord* PrgRecordOf(HmHandle handle);
// The record's ranges (outermost first), or null.
PrgRange* PrgRanges(const PrgRecord* record);

// The percentage of the position reached, relative to the outermost range:
// position x 100 / maximum, the position itself for a maximum of 100, 0 for
// a maximum of 0.
LONG PrgPercentOf(LONG position, LONG maximum);
// The width of the filled part of a bar whose client area is `clientWidth`
// wide: (client width + 1) x position / maximum, 0 for a maximum of 0.
int PrgBarWidth(int clientWidth, LONG position, LONG maximum);

// The dialog procedure of the progress dialog; the creation parameter is the
// record's handle.
INT_PTR PrgDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Places the number and the text controls for the record's text and writes
// both.
void PrgLayout(HWND dialog, const PrgRecord* record);
// Writes the shown value into the number and draws the bar.
void PrgPaint(HWND dialog, const PrgRecord* record);
