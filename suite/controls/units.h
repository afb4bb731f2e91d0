// Measurement units: the one definition of the unit kinds of the whole
// system, and the conversions, texts, steps, ranges and unit names that
// every value field goes through.
//
// A length is kept as a double in the internal unit, one 254,000th of an
// inch, and is shown and typed in a unit kind.  The kinds 0, 11, 16, 21 and
// 22 carry no unit (numbers, angles in degrees) and pass values through.
// Texts use the user's locale separators (decimal and list separator,
// negative sign, leading zero), read once through GetLocaleInfoA.
//
// Used on the user-interface thread only.  UnitFormatValue and UnitGetName
// return shared buffers that the next call overwrites; callers copy what
// they keep.
#pragma once

#include <cstdint>

#include "platform/base/windef.h"

typedef int32_t UNIT_KIND;

inline constexpr UNIT_KIND UNIT_NONE = 0;
inline constexpr UNIT_KIND UNIT_INCH = 1;
inline constexpr UNIT_KIND UNIT_MILLIMETRE = 2;
inline constexpr UNIT_KIND UNIT_PICA = 3;
inline constexpr UNIT_KIND UNIT_POINT = 4;
inline constexpr UNIT_KIND UNIT_CENTIMETRE = 5;
inline constexpr UNIT_KIND UNIT_PIXEL = 6;
inline constexpr UNIT_KIND UNIT_FOOT = 7;
inline constexpr UNIT_KIND UNIT_MILE = 8;
inline constexpr UNIT_KIND UNIT_METRE = 9;
inline constexpr UNIT_KIND UNIT_KILOMETRE = 10;
inline constexpr UNIT_KIND UNIT_DEGREE = 11;
inline constexpr UNIT_KIND UNIT_CICERO = 12;
inline constexpr UNIT_KIND UNIT_DIDOT = 13;
inline constexpr UNIT_KIND UNIT_FOURTEENTH_INCH = 14;
inline constexpr UNIT_KIND UNIT_TENTH_INCH = 15;
inline constexpr UNIT_KIND UNIT_INTEGER = 16;
inline constexpr UNIT_KIND UNIT_TENTH_INCH_WHOLE = 17;
inline constexpr UNIT_KIND UNIT_HUNDREDTH_INCH_WHOLE = 18;
inline constexpr UNIT_KIND UNIT_THOUSANDTH_INCH_WHOLE = 19;
inline constexpr UNIT_KIND UNIT_NO_CONVERSION = 20;
inline constexpr UNIT_KIND UNIT_NUMBER = 21;
inline constexpr UNIT_KIND UNIT_WHOLE_NUMBER = 22;
#define UNIT_KIND_COUNT 23

#define UNIT_INTERNAL_PER_INCH 254000.0
// Pixel resolution in dots per 10^10 internal units; a resolution of 1e-6 or
// less stands for this default, 300 dots per inch.
#define UNIT_DEFAULT_RESOLUTION 11811024.0
// Decimals argument of UnitFormatValue: 0 is the kind's default, this value
// no decimals at all.
#define UNIT_NO_DECIMALS 10000
// The longest text UnitFormatValue writes (its buffer holds 52 bytes).
#define UNIT_TEXT_MAX 51
// Text of a value whose text would be longer, and of a value that is not a
// number or infinite.
#define UNIT_OVERSIZE_TEXT "###"
// Name buffers hold 16 bytes (at most 15 characters); separators 4 bytes.
#define UNIT_NAME_SIZE 16
#define UNIT_SEPARATOR_SIZE 4

// Name forms and control types of the name operations.
#define UNIT_NAME_LIST 1    // the name shown in lists, menus and labels
#define UNIT_NAME_SECOND 2  // the second name
#define UNIT_NAME_ABBREV 4  // the abbreviation
#define UNIT_CTL_COMBO 8
#define UNIT_CTL_LIST 16
#define UNIT_CTL_STATIC 32

// Texts of the resource library: the list name of kind k is text
// UNIT_TEXT_NAMES + 3k, its second name the next text and its abbreviation
// the one after; kinds 0 to 15 have names.
#define UNIT_TEXT_NAMES 20854

// ---------------------------------------------------------------------------
// Conversion

// The value in the kind converted to internal units; pixels divide by
// resolution x 1e-10.  Kind 20 and kinds outside 0-22 give 0.
double UnitToInternal(UNIT_KIND kind, double resolution, double value);
// The inverse of UnitToInternal for the same kinds.
double UnitFromInternal(UNIT_KIND kind, double resolution, double value);
// The value unchanged when either kind passes values through, else through
// internal units from one kind to the other.
double UnitConvert(UNIT_KIND to, UNIT_KIND from, double resolution, double value);
// A quantity per unit (a frequency such as lines per inch) from per unit of
// `from` to per unit of `to`; only 0 gives 0 (also when a kind has no
// conversion).
double UnitConvertPerUnit(UNIT_KIND to, UNIT_KIND from, double value);
// Dots per inch as a pixel resolution.
double UnitResolutionFromDpi(int dpi);

// ---------------------------------------------------------------------------
// Text

// Reads the locale data on first use: 1 when it is ready, else 0 (after
// "UNIT initialization failed!" to the debug output; the next call tries
// again).  Until it is read the separators are ".", "," and "-" with a
// leading zero.
BOOL UnitInit();
// Forgets the locale data, so that the next call reads it again (after a
// change of the user's locale; tests).
void UnitResetLocale();

// The value (internal units) written in the kind into the shared 52-byte
// buffer.  Decimals: 0 the kind's default, UNIT_NO_DECIMALS none, else at
// most 15 are written.  Decimal kinds cut the fraction beyond the decimals
// after adding half of the last one; pica and cicero are whole units, the
// list separator and twelfths; pixels and the whole kinds are rounded half
// up.  A kind outside 0-22 is reported (error 5002) and the buffer is
// returned as it stands.  Null when the locale data cannot be read.
LPCSTR UnitFormatValue(double value, UNIT_KIND kind, double resolution, int decimals);
LPCSTR UnitFormatDefault(double value, UNIT_KIND kind, double resolution);
// 1 when the text is a valid value of the kind, else 0.  When value is given
// it receives the number read (in units of the kind, not internal units),
// also the part read of an invalid text; "" and a lone sign read as 0.
// Kinds outside 0-22 are read in the decimal form.
BOOL UnitParseText(LPCSTR text, UNIT_KIND kind, double* value);
// The kind named after the last digit of the text ('"' inch, '\'' foot),
// trying the kinds of the list in order (null: the flag-8 list); 0 when none.
// An abbreviation counts only as a whole word, so "m" does not take the "m"
// of "millimetres"; list and second names count when the unit text begins
// with them.  Letters match without regard to case.
UNIT_KIND UnitFindSuffix(LPCSTR text, const UNIT_KIND* list);
// 1 for the kinds typed in the decimal form (a decimal separator may be
// typed): 0-2, 4, 5, 7-11, 13-15 and 21.
BOOL UnitHasDecimalFormat(UNIT_KIND kind);
// 1 for pica and cicero, written and typed as whole units and twelfths.
BOOL UnitIsTwelfths(UNIT_KIND kind);
// The kind's default decimals (0 for kinds outside 0-22); setting one
// returns the kind (nothing is set outside 0-22).
int UnitGetPrecision(UNIT_KIND kind);
UNIT_KIND UnitSetPrecision(UNIT_KIND kind, int decimals);
// Copies the locale's decimal separator for a kind of the decimal form, its
// list separator for pica and cicero, else "", into a buffer of at least
// UNIT_SEPARATOR_SIZE bytes; returns the length (0 when the locale data
// cannot be read).
int UnitGetSeparatorText(UNIT_KIND kind, LPSTR buffer);

// ---------------------------------------------------------------------------
// Steps and ranges

// The kind's spin step (index 0 small, 1 normal, 2 large) in units of the
// kind, negated when up is 0.  Kind 0 steps by 1; kinds outside 0-22 and
// other indexes by 0.
double UnitGetStep(UNIT_KIND kind, int index, BOOL up);
// Moves *value (internal units) by count steps of the kind, each times
// factor.
void UnitStepValue(UNIT_KIND kind, double* value, int index, int count, BOOL up, double resolution, double factor);
// Parses the text in the kind and stores it moved by count steps, in
// internal units; 0 (nothing stored) when the text is invalid.
BOOL UnitParseAndStep(LPCSTR text, UNIT_KIND kind, double* result, int index, int count, BOOL up,
                      double resolution);
// The range of a length kind (1-15) in internal units: 200 units and 0.01
// unit (200 inches for the foot, mile, metre and kilometre), a minimum never
// below 2540 (0.01 inch).  Pixels use dpi, 300 when dpi is 0 or less.  Other
// kinds are reported (error 5002): *maximum becomes -99, *minimum stays.
void UnitGetRange(UNIT_KIND kind, double* maximum, double* minimum, int dpi);
// Clamps *value to the kind's range: 1 when it was inside, else 0 with the
// nearer limit stored.  A kind without a range leaves the value (1).
BOOL UnitClampToRange(double* value, UNIT_KIND kind, int dpi);

// ---------------------------------------------------------------------------
// Names

// The kind's name into the shared 16-byte buffer, in the form of the first
// of the flags 1, 4 and 2 that is set; "" for kinds outside 0-15 and without
// a form flag.
LPCSTR UnitGetName(UNIT_KIND kind, UINT flags);
LPCSTR UnitGetAbbrev(UNIT_KIND kind);
// Copies the list name into a buffer of UNIT_NAME_SIZE bytes; returns its
// length + 1.
int UnitCopyName(UNIT_KIND kind, LPSTR buffer);
// The built-in kind lists, each ended by -1: flag 1, 2, 4 or 8; null for
// other flags.
const UNIT_KIND* UnitGetKindList(UINT flag);

// Control operations: the control is the dialog's item `id`; the flags join
// a name form with a control type (8 combo box, 16 list box, 32 static text,
// tested in that order).
// Empties the combo or list box and adds the names of the list in order, or
// gives a static the name of the list's first kind.  A null list does nothing.
void UnitFillControl(HWND dialog, int id, const UNIT_KIND* list, UINT flags);
// The kind at the selected index of the list; the first kind for a static;
// 0 for a null list, no selection, or an index past the list.
UNIT_KIND UnitGetSelection(HWND dialog, int id, const UNIT_KIND* list, UINT flags);
// Selects the entry that begins with the kind's name (searching after the
// first entry and wrapping round).
void UnitSelect(HWND dialog, int id, UINT flags, UNIT_KIND kind);
// Adds the list names of the kinds first to last to a combo box, then the
// pixel kind's when addPixel is set and 6 is not in the span; the index of
// the last entry added, -1 when none was.
int UnitFillComboRange(HWND dialog, int id, UNIT_KIND first, UNIT_KIND last, BOOL addPixel);
// The standard unit combo (kinds 1-6, 12, 13): the selected kind, 0 when
// nothing is selected; and selecting a kind's entry.
UNIT_KIND UnitComboGetKind(HWND dialog, int id);
void UnitComboSetKind(HWND dialog, int id, UNIT_KIND kind);

// ---------------------------------------------------------------------------
// Unit-name tables of the table-driven dialog values

// Fills the three tables (list names, second names, abbreviations of the
// kinds 1 to 13; slot 0 empty) from the resource library.  Called at each
// UI library start; nothing frees them.
void UnitLoadNameTables();
// Copy a kind's name from a table into a buffer of UNIT_NAME_SIZE bytes,
// the kind clamped to 0..13; return the length.
int WalGetListName(LPSTR buffer, UNIT_KIND kind);
int WalGetSecondName(LPSTR buffer, UNIT_KIND kind);
int WalGetAbbrev(LPSTR buffer, UNIT_KIND kind);
