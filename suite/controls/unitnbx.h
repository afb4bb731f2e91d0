// Unit numbox: a compact numeric entry field of the resource library's
// dialogs, an edit field with spin arrows at its right end showing a length
// (or a plain number) in a unit kind.  The value is kept in internal units
// and written and read through the measurement units; typed characters are
// filtered; the arrows step the value by the kind's spin steps.
//
// The control tells its parent with WM_COMMAND (control id, edit-field code,
// the numbox window): EN_SETFOCUS and EN_KILLFOCUS (once set up), EN_CHANGE
// when the user types, when a spin press ends, 500 ms after the last spin
// step, and after every step with UNB_NOTIFY_EACH_STEP.
//
// Every operation takes the dialog and the control id and does nothing when
// there is no such control (a value read from a missing control is 0).
// Used on the user-interface thread only.
#pragma once

#include "platform/base/windef.h"
#include "suite/controls/units.h"

#define UNITNUMBOX_CLASS "SKT60_UnitNumBox"
// The edit field's id inside the control.
#define UNB_EDIT_ID 1
// The timer of the EN_CHANGE that follows the last spin step.
#define UNB_CHANGE_TIMER 976
#define UNB_CHANGE_DELAY 500
// Option of UnitNumBoxSetNotify: EN_CHANGE after every spin step.
#define UNB_NOTIFY_EACH_STEP 1
// The longest edit text read.
#define UNB_TEXT_MAX 31

// Registers the class under the resource library's instance (the argument
// is not used); the atom, 0 on failure.
BOOL UnitNumBoxRegister(HINSTANCE unused = nullptr);
// Unregisters it from the resource library's instance (the argument is not
// used).
void UnitNumBoxUnregister(HINSTANCE unused = nullptr);

// Fills the unit combo (comboId, -1 for none) with the kinds first to last
// (the standard unit combo for 1 to 5; the pixel kind added when resolution
// is not 0) and selects the kind, then sets the factor, the range and the
// kind, marks the control set up, shows value x factor and sets the step
// (for kind 0 the step size, 0 becoming 1; else the step index 0-2).
// Minimum, maximum and value are internal units.
void UnitNumBoxSetup(HWND dialog, int id, int comboId, double minimum, double maximum, double value,
                     UNIT_KIND first, UNIT_KIND last, UNIT_KIND kind, double resolution, int step, double factor);
// Shows the value (internal units; times the factor, clamped to the range).
void UnitNumBoxSetValue(HWND dialog, int id, double value);
void UnitNumBoxSetInt(HWND dialog, int id, int value);
// The value read from the text (internal units): the nearer bound for a
// value outside the range, the maximum for text that is not a valid value.
double UnitNumBoxGetValue(HWND dialog, int id);
// UnitNumBoxGetValue rounded half away from zero.
int UnitNumBoxGetInt(HWND dialog, int id);
// Stores the decimals (0 the kind's default) and shows the last value again.
void UnitNumBoxSetDecimals(HWND dialog, int id, int decimals);
// Changes the display kind: typed text is read in the old kind first; else a
// pixel count stays the same across a change of resolution.
void UnitNumBoxSetKind(HWND dialog, int id, UNIT_KIND kind, double resolution);
// UnitNumBoxSetKind with the kind selected in the standard unit combo.
void UnitNumBoxSetKindFromCombo(HWND dialog, int id, int comboId, double resolution);
UNIT_KIND UnitNumBoxGetKind(HWND dialog, int id);
// Sets or clears UNB_NOTIFY_EACH_STEP.
void UnitNumBoxSetNotify(HWND dialog, int id, BOOL flag);

// The reading of a numbox text without a window: at most UNB_TEXT_MAX
// characters of the text are read in the kind; the range is the control's
// (times the factor).  *result (internal units) is the value, the nearer
// bound outside the range, maximum / factor for an invalid text.  1 when the
// text was taken as it stands, else 0.
BOOL UnitNumBoxParseText(LPCSTR text, UNIT_KIND kind, double resolution, double minimum, double maximum,
                         double factor, double* result);
