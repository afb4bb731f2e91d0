// Table-driven dialog value fields: a dialog exchanges its values with the
// program through a value table instead of code per control.  One 18-byte
// record per dialog control id says whether the control is a check box, a
// radio button, a numeric edit field with a range and a unit, its spin
// arrows, a unit combo box, a unit text or a label.  The operations below
// initialise the controls from the table, set and read their values in a
// 16-bit integer form, convert between that form and text in a unit,
// validate typed values against the range with a warning box, follow the
// controls' notifications and move, show or enable a numeric field together
// with its companions.
//
// A numeric field takes four consecutive ids: the edit n (type 3), its spin
// arrows n + 1 (type 4), its unit control n + 2 (type 5, 6, 8 or 9) and its
// label n + 3 (type 7).  Its value is a signed 16-bit integer: thousandths
// of an inch for the length kinds (1-10, 12, 13, 19), tenths of the shown
// number for kinds 11 and 17, hundredths for 18, the number itself for 0
// and 16.  Feet, miles and kind 19 are typed and shown as inches, metres and
// kilometres as millimetres.  Kind 20 marks a field holding a double
// (WalSetDouble, WalGetDouble).  A type-8 unit combo makes the field show
// and take hundredths of the selected unit.
//
// Texts are read and written through the unit services (UnitParseText,
// UnitFormatValue), so they use the locale's separators; blanks around a
// typed number are allowed, and a non-negative decimal is shown after one
// blank.  Values that do not fit 16 bits are refused (never wrapped).
//
// Every bad id, wrong record type or unsupported kind is reported with
// RtErrorBox code 5002 (5001 for a radio group with nothing checked),
// module "walctl", and changes nothing.  User-interface thread only: the
// conversion settings and the text buffers are module-wide.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/windef.h"
#include "suite/controls/units.h"

#pragma pack(push, 1)
struct WAL_HEADER {
  BYTE reserved[8];
  int16_t first;       // first control id
  int16_t last;        // last control id
  int16_t resolution;  // dots per inch of the pixel kind; 0 after WalInitControls
  BYTE reserved2[4];
};
// One control's record.  The meaning of the words by type:
//   value: check box 1 = tri-state; radio its value; unit control its kind;
//          spin arrows the step index (0 small, 1 normal, 2 large).
//   a:     field minimum; radio first id of its group; tri-state saved
//          check state; spin arrows the field's modified flag.
//   b:     field maximum; radio last id of the group; spin arrows the
//          field's stored value.
//   c:     spin arrows the field's three-decimals flag; label the high word
//          of the field's 16.16 scale.
//   d:     field first unit kind of its combo; unit control the override
//          kind; label the low word of the scale.
//   e:     field last unit kind; spin arrows, unit control and label: 1
//          keeps the control out of the field's enable, show and move.
struct WAL_RECORD {
  int16_t type;
  int16_t enableKey;   // enabled while the check box or radio of this id is on
  int16_t disableKey;  // disabled while the check box or radio of this id is on
  int16_t value;
  int16_t a;
  int16_t b;
  int16_t c;
  int16_t d;
  int16_t e;
};
#pragma pack(pop)
static_assert(sizeof(WAL_HEADER) == 18 && sizeof(WAL_RECORD) == 18);

#define WAL_CHECK 1
#define WAL_RADIO 2
#define WAL_FIELD 3
#define WAL_SPIN 4
#define WAL_UNIT_TEXT 5     // shows the list name
#define WAL_UNIT_COMBO 6    // offers list names
#define WAL_LABEL 7
#define WAL_UNIT_SECOND 8   // offers second names; the field takes hundredths
#define WAL_UNIT_ABBREV 9   // shows the abbreviation

// Error line numbers of the reports (module "walctl").
#define WAL_MODULE "walctl"
// Resource-library texts of the warning box: the caption (formatted with
// the field's label) and the message (minimum, maximum, unit name).
#define WAL_TEXT_CAPTION 20852
#define WAL_TEXT_RANGE 20853
// Longest field text read, and longest combo text looked up.
#define WAL_FIELD_TEXT_MAX 34
#define WAL_COMBO_TEXT_MAX 59

// The size in bytes of a table for the ids first to last.
inline size_t WalTableSize(int first, int last) { return (size_t)(last - first) * 18 + 36; }
// The record of an id, null outside the table.
WAL_RECORD* WalGetRecord(void* table, int id);

// ---------------------------------------------------------------------------
// Conversion (no window needed)

// Sets the module's three-decimals setting (inch and plain fields show 3
// decimals instead of 2).
void WalSetThreeDecimals(BOOL flag);
// The number a text holds in the kind (pica and cicero as whole units and
// twelfths, "1,6"; others decimal), blanks around it allowed.  0 when the
// text does not parse.
BOOL WalParseFloat(LPCSTR text, UNIT_KIND kind, double* number);
// The number in the kind as the 16-bit stored value (rounded half away from
// zero; the pixel kind by dots per inch).  0 when it does not fit 16 bits or
// the kind is not supported (14, 15, above 19: reported).
BOOL WalFloatToValue(double number, UNIT_KIND kind, int resolution, int16_t* value);
// Text to stored value: WalParseFloat then WalFloatToValue.
BOOL WalParseValue(LPCSTR text, UNIT_KIND kind, int resolution, int16_t* value);
// The stored value as text in the kind, in a shared buffer the next call
// overwrites ("" for an unsupported kind, reported).
LPCSTR WalFormatValue(int value, UNIT_KIND kind, int resolution);
// The value as the field `id` shows it (its kind, flags, scale, override).
LPCSTR WalFormatField(int value, void* table, int id);
// Pixel conversions of the pixel kind at dots per inch: -1 when a pixel
// count cannot be converted (resolution 0 or less, or no 16-bit result).
int WalValueToPixels(int value, int resolution);
int WalPixelsToValue(int pixels, int resolution);
int WalGetResolution(void* table);
void WalSetResolution(void* table, int resolution);

// ---------------------------------------------------------------------------
// Controls

// Sets the header resolution to 0 and initialises each control by type:
// spin arrows get their behaviour (adjust: moved up 1 pixel, 2 taller),
// unit texts their names, unit combos the names of the field's kinds.
BOOL WalInitControls(HWND dialog, void* table, BOOL spinAdjust);
// WalInitControls, then with pixels the pixel kind at the resolution.
BOOL WalInitDialog(HWND dialog, void* table, BOOL spinAdjust, BOOL pixels, int resolution);
// Adds the kind's name to every unit combo lacking it and re-selects; for
// the pixel kind the value becomes the header resolution.
void WalAddUnit(HWND dialog, void* table, int value, UNIT_KIND kind);
void WalRemoveUnit(HWND dialog, void* table, UNIT_KIND kind);
BOOL WalSetMin(HWND dialog, int id, void* table, int value);
BOOL WalSetMax(HWND dialog, int id, void* table, int value);
// Check box: checked for non-zero; radio: checked in its group; numeric
// field: shown, unmodified, stored; unit control: the kind (outside 0-22
// becomes 1).  Dependent controls follow a check box or radio.
BOOL WalSetValue(HWND dialog, int id, void* table, int value);
// Check box state (a tri-state box 1 only when fully checked), radio state,
// the field's validated value (with the warning box; the stored value when
// the text is refused), a unit control's kind; 0 otherwise.
int WalGetValue(HWND dialog, int id, void* table);
// As WalGetValue without the warning box: 1 when a value was delivered.
BOOL WalGetValueEx(HWND dialog, int id, void* table, int* value);
// Kind-20 fields: the double shown (one decimal when whole, else 14) and
// marked modified; read and validated (with the warning box).
BOOL WalSetDouble(HWND dialog, int id, void* table, double value);
BOOL WalGetDouble(HWND dialog, int id, void* table, double* value);
BOOL WalSelectRadioByValue(HWND dialog, int id, void* table, int value);
// The value of the first checked radio of the group; 0 (reported) when
// none is checked.
int WalGetRadioValue(HWND dialog, int id, void* table);
void WalSetText(HWND dialog, int id, LPCSTR text);
// The dialog's WM_COMMAND: check boxes and radios follow a click, an edit's
// change marks its field modified, a unit combo's selection changes the
// unit.  Ids outside the table are not this table's and are ignored.
void WalOnCommand(HWND dialog, WPARAM wParam, void* table, UNIT_KIND kind);
// A unit control takes a new kind; the field's valid value is shown again
// in it.
void WalOnUnitChange(HWND dialog, int id, void* table, UNIT_KIND kind);
// The dialog's WM_VSCROLL from spin arrows: one step (times the high word
// + 1) of the field's kind, clamped to its range.
void WalOnSpin(HWND dialog, WPARAM wParam, void* table, HWND spin);
void WalOnUnitComboChange(HWND dialog, WPARAM wParam, void* table);
// A type-8 field's range: the selected kind's UnitGetRange in hundredths of
// that kind (limited to 16 bits).
void WalSetRangeFromUnit(HWND dialog, int comboId, void* table);
UNIT_KIND WalGetUnitKind(int id, void* table);
void WalSetUnitKind(int id, void* table, UNIT_KIND kind);
// Validates every numeric field (in the id range) with the warning box,
// stopping at the first refused one; 1 when all are valid.
BOOL WalValidateAll(HWND dialog, void* table);
BOOL WalValidateRange(HWND dialog, void* table, int first, int last);
// Flag set disables / hides, clear enables / shows; a numeric field's
// companions follow unless kept out.
void WalEnableField(HWND dialog, int id, void* table, BOOL flag);
void WalShowField(HWND dialog, int id, void* table, BOOL flag);
// Moves the control to x, y of the dialog's client area; the companions
// keep their offsets.
void WalMoveField(HWND dialog, int id, void* table, int x, int y);
BOOL WalGetFieldRect(HWND dialog, int id, void* table, RECT* rect);
// Z order after `after`: the field, then its spin arrows, unit control and
// label.
void WalSetFieldOrder(HWND dialog, int id, void* table, HWND after);
// For every field of a length kind without a type-8 combo: the scale (when
// not 0; typed values are divided by it, shown ones multiplied) and the
// override kind (1-4, 12, 13 replace the field's kind; 0 none).
void WalSetScaleAll(void* table, double scale, UNIT_KIND override);
