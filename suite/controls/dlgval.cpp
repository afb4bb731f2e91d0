// Table-driven dialog value fields: the records, the conversions between
// stored values and texts, and the operations on the dialog's controls.
#include "suite/controls/dlgval.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "suite/controls/spin.h"
#include "suite/runtime/errbox.h"
#include "suite/runtime/rtstring.h"

namespace {

// Conversion settings, set from a field's records around one conversion and
// reset afterwards.
struct Settings {
  BOOL threeDecimals = FALSE;
  double scale = 1.0;
  UNIT_KIND override = 0;
};
// Shared by the parse and format functions, so both directions see the same scale and override. A
// value set here acts on whichever conversion runs next, until a FieldSettings object ends and
// restores the defaults.
Settings g_settings;

// Result buffer of WalFormatValue and WalFormatField. The next call overwrites it, so a caller
// that needs two texts, or keeps one for longer, must copy it first.
char g_valueText[64];

void Report(int line, int error = RT_ERR_ARGUMENT) { RtErrorBox(error, WAL_MODULE, line, nullptr, FALSE); }

WAL_HEADER* Header(void* table) { return static_cast<WAL_HEADER*>(table); }

// The record of the id when it lies in the table and has one of the types
// (0: any); else reported at the line.
WAL_RECORD* Checked(void* table, int id, int line, int type1 = 0, int type2 = 0, int type3 = 0, int type4 = 0) {
  // A null table and an id outside the table both come back as null here, so they are reported in
  // the same way as a wrong type.
  WAL_RECORD* r = WalGetRecord(table, id);
  if (r && (!type1 || r->type == type1 || r->type == type2 || r->type == type3 || r->type == type4)) return r;
  Report(line);
  return nullptr;
}

bool IsUnitControl(int type) {
  return type == WAL_UNIT_TEXT || type == WAL_UNIT_COMBO || type == WAL_UNIT_SECOND || type == WAL_UNIT_ABBREV;
}

// The companions of the field `id`: null where the table ends or the record
// is of another type.
struct Field {
  // In this record a and b are the lowest and highest stored value, and d and e the first and last
  // kind offered by the field's combo.
  WAL_RECORD* edit = nullptr;
  // Holds the field's state: a is set while the text counts as modified, b is the stored value, c
  // asks for three decimals and value picks the step size.
  WAL_RECORD* spin = nullptr;
  // Here value is the unit kind and d the override kind.
  WAL_RECORD* unit = nullptr;
  // Here c and d are the high and low halves of a 16.16 fixed-point scale.
  WAL_RECORD* label = nullptr;
};
// Companions are found by position: for field 100 the spin is 101, the unit 102 and the label 103.
// A slot of another type is left null and the ones after it are still looked at, so a field may
// lack its spin and keep its unit.
Field FieldOf(void* table, int id) {
  Field f;
  f.edit = WalGetRecord(table, id);
  // With edit null the companions stay null too, so callers need to test edit alone to learn that
  // the id is not a field.
  if (!f.edit || f.edit->type != WAL_FIELD) {
    f.edit = nullptr;
    return f;
  }
  WAL_RECORD* r = WalGetRecord(table, id + 1);
  if (r && r->type == WAL_SPIN) f.spin = r;
  r = WalGetRecord(table, id + 2);
  if (r && IsUnitControl(r->type)) f.unit = r;
  r = WalGetRecord(table, id + 3);
  if (r && r->type == WAL_LABEL) f.label = r;
  return f;
}

// The kind a field converts in: hundredths (18) under a second-name combo,
// else its unit control's kind (0 without one).
UNIT_KIND FieldKind(const Field& f) {
  // Also 0 for an empty Field, so the result does not show whether the field exists; callers test
  // edit for that.
  if (!f.unit) return 0;
  return f.unit->type == WAL_UNIT_SECOND ? UNIT_HUNDREDTH_INCH_WHOLE : f.unit->value;
}

bool IsOverrideKind(UNIT_KIND k) { return (k >= 1 && k <= 4) || k == 12 || k == 13; }

// Takes the field's three-decimals flag, scale and override kind into the
// module settings for the life of the object.
class FieldSettings {
 public:
  explicit FieldSettings(const Field& f) {
    // A field in hundredths of a unit chosen by second names shows plain
    // hundredths: none of the settings apply.
    if (f.unit && f.unit->type == WAL_UNIT_SECOND) return;
    // Without a spin record the flag keeps whatever WalSetThreeDecimals last put there.
    if (f.spin) g_settings.threeDecimals = f.spin->c != 0;
    if (f.label) {
      // The halves go through uint16_t so that a low half with its top bit set is not
      // sign-extended. With c = 1 and d = 0x8000 the sum is 0x18000 = 98304, and 98304 / 65536
      // gives a scale of 1.5.
      int32_t fixed = (int32_t)(((uint32_t)(uint16_t)f.label->c << 16) | (uint16_t)f.label->d);
      // A label whose halves are zero has no scale set, so 1.0 stays in force.
      if (fixed > 0) g_settings.scale = fixed / 65536.0;
    }
    if (f.unit && IsOverrideKind(f.unit->d)) g_settings.override = f.unit->d;
  }
  // Goes back to the defaults and not to the earlier values, so two objects must not overlap: the
  // inner one would wipe the settings of the outer one. It also ends a flag set by
  // WalSetThreeDecimals.
  ~FieldSettings() { g_settings = Settings{}; }
};

// A set override replaces the kind whatever it is, so callers must take the kind from here before
// they choose a factor, a step or a number of decimals.
UNIT_KIND Effective(UNIT_KIND kind) { return g_settings.override ? g_settings.override : kind; }

// Stored units per unit of the number typed in the kind.
bool TypedFactor(UNIT_KIND k, double* factor) {
  // These factors and those in ShownFactor are reciprocals up to rounding and must be changed
  // together. In kind 2 a typed 2.5 becomes 98.4252, stored as 98, and 98 * 0.0254 is shown as
  // 2.49.
  switch (k) {
    case 1: case 7: case 8: case 19: *factor = 999.99994; return true;
    case 2: case 9: case 10: *factor = 39.37008; return true;
    case 3: *factor = 166.66667; return true;
    case 4: *factor = 13.888889; return true;
    case 5: *factor = 393.70078; return true;
    case 11: case 17: *factor = 10; return true;
    case 12: *factor = 177.60002; return true;
    case 13: *factor = 14.800125; return true;
    case 18: *factor = 100; return true;
    case 0: case 16: *factor = 1; return true;
    default: return false;
  }
}

// Shown units per stored unit.
bool ShownFactor(UNIT_KIND k, double* factor) {
  // Kind 20 is listed here but not in TypedFactor, so it can be shown but not typed.
  switch (k) {
    case 1: case 7: case 8: case 19: *factor = 0.001; return true;
    case 2: case 9: case 10: *factor = 0.0254; return true;
    case 3: *factor = 0.006; return true;
    case 4: *factor = 0.072; return true;
    case 5: *factor = 0.00254; return true;
    case 12: *factor = 0.00563063; return true;
    case 13: *factor = 0.067567; return true;
    case 11: case 17: *factor = 0.1; return true;
    case 18: *factor = 0.01; return true;
    case 0: case 16: case 20: *factor = 1; return true;
    default: return false;
  }
}

// Spin steps per kind 0-18: small, normal, large.
const double kSteps[19][3] = {
    {1, 5, 10},           {0.01, 0.05, 0.1},    {0.1, 0.5, 1},        {0.08333, 0.5, 1}, {0.1, 0.5, 1},
    {0.1, 0.5, 1},        {1, 2, 5},            {0.1, 0.5, 1},        {0.1, 0.5, 1},     {0.1, 0.5, 1},
    {1, 2, 5},            {1, 2, 5},            {0.08333, 0.5, 1},    {0.1, 0.5, 1},     {1, 2, 5},
    {0.1, 0.5, 5},        {0.1, 0.2, 0.5},      {0.1, 0.2, 0.5},      {0.0001, 0.0002, 0.0005},
};

// The number in the kind as a stored value before the 16-bit check; false
// for an unsupported kind (reported) or a result that is not a number.
bool FloatToLong(double number, UNIT_KIND kind, int resolution, double* out) {
  UNIT_KIND k = Effective(kind);
  double v;
  // Pixels become thousandths of the resolution and are cut, not rounded: 50 at 96 gives 520.83,
  // kept as 520. Showing rounds instead, 520 * 96 * 0.001 = 49.92, which returns the 50.
  if (k == UNIT_PIXEL) {
    // Without a resolution the number of pixels is kept as it is (and shown
    // back so by WalFormatValue).
    v = resolution > 0 ? std::trunc(number / resolution * 1000) : number;
  } else {
    double factor;
    if (!TypedFactor(k, &factor)) {
      Report(2585);
      return false;
    }
    v = number * factor;
  }
  // The inverse of the multiplication in WalFormatValue. With a scale of 2, a typed 3 in kind 1 is
  // stored as 1500 and shown as 1500 * 0.001 * 2 = 3.
  if (g_settings.scale > 0) v /= g_settings.scale;
  // Overflow ends here without a report, and the output is left untouched.
  if (!std::isfinite(v)) return false;
  *out = v;
  return true;
}

// Rounds half away from zero into 16 bits; false outside -32768..32767
// (the stored form is 16 bits, so a wider value would wrap).
bool Fit16(double v, int16_t* value) {
  // Negative numbers are rounded by magnitude so that both signs behave alike: 2.5 gives 3 and
  // -2.5 gives -3, where a plain floor(v + 0.5) would give -2.
  double r = v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
  // Written as a negated test so that a NaN, for which both comparisons are false, is refused as
  // well. 32767.4 still fits, while 32767.5 rounds to 32768 and does not.
  if (!(r >= -32768 && r <= 32767)) return false;
  if (value) *value = (int16_t)r;
  return true;
}

// Null counts as empty text. The result is a copy, which lets callers keep a text taken from the
// shared buffer.
std::string Trimmed(const char* text) {
  std::string s = text ? text : "";
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// Here max counts characters without the terminator, hence the + 1 in the call. It is cut to 127
// so that the terminator still fits into the buffer, and the zeroed buffer gives an empty string
// when the control cannot be read.
std::string ItemText(HWND dialog, int id, int max) {
  char buffer[128] = {};
  if (max >= (int)sizeof buffer) max = sizeof buffer - 1;
  GetDlgItemTextA(dialog, id, buffer, max + 1);
  return buffer;
}

// The caption of the warning box: the label without its single "&" marks
// ("&&" keeps one) and without a final ":".
std::string CaptionLabel(const std::string& label) {
  std::string out;
  for (size_t i = 0; i < label.size(); ++i) {
    if (label[i] == '&') {
      // Skips the second mark of a pair, so "A && B:" ends as "A & B" and "&Width:" as "Width".
      if (i + 1 < label.size() && label[i + 1] == '&') out += '&', ++i;
      continue;
    }
    out += label[i];
  }
  if (!out.empty() && out.back() == ':') out.pop_back();
  return out;
}

// Enables or disables a dependent control; a tri-state check box shows the
// indeterminate state while disabled and gets its state back on enabling.
void SetDependentEnabled(HWND dialog, int id, WAL_RECORD* r, bool enable) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) return;
  bool wasEnabled = IsWindowEnabled(control) != 0;
  // The state is saved and restored only on a real change. Disabling twice would otherwise save
  // the indeterminate state shown by the first call over the user's own state.
  if (r->type == WAL_CHECK && r->value == 1 && wasEnabled != enable) {
    if (!enable) {
      r->a = (int16_t)IsDlgButtonChecked(dialog, id);
      CheckDlgButton(dialog, id, BST_INDETERMINATE);
    } else {
      CheckDlgButton(dialog, id, (UINT)r->a);
    }
  }
  EnableWindow(control, enable ? TRUE : FALSE);
}

// The key is the id of a check box or radio button. The whole table is searched, and a record may
// name one key that enables it and another that disables it. Dependents of a dependent are not
// followed.
void UpdateDependents(HWND dialog, void* table, int key, bool on) {
  WAL_HEADER* h = Header(table);
  for (int id = h->first; id <= h->last; ++id) {
    WAL_RECORD* r = WalGetRecord(table, id);
    if (r->enableKey == key) SetDependentEnabled(dialog, id, r, on);
    if (r->disableKey == key) SetDependentEnabled(dialog, id, r, !on);
  }
}

// The kind of a name in a unit-name table (1-13), 0 when absent.
UNIT_KIND FindName(const char* text, bool second) {
  char name[UNIT_NAME_SIZE];
  for (UNIT_KIND k = 1; k <= 13; ++k) {
    if (second) WalGetSecondName(name, k);
    else WalGetListName(name, k);
    // Kinds without a name are passed over, so an empty text matches nothing. Case is ignored.
    if (name[0] && strcasecmp(name, text) == 0) return k;
  }
  return 0;
}

std::string ComboName(int type, UNIT_KIND kind) {
  char name[UNIT_NAME_SIZE] = {};
  if (type == WAL_UNIT_SECOND) WalGetSecondName(name, kind);
  else WalGetListName(name, kind);
  return name;
}

void SelectComboKind(HWND dialog, int id, const WAL_RECORD* r) {
  std::string name = ComboName(r->type, r->value);
  // A start of -1 searches the whole list. A kind that is not listed gives CB_ERR, which as the
  // new index clears the selection instead of leaving another unit's name on show.
  LRESULT index =
      name.empty() ? CB_ERR : SendDlgItemMessageA(dialog, id, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)name.c_str());
  SendDlgItemMessageA(dialog, id, CB_SETCURSEL, (WPARAM)index, 0);
}

void AddComboName(HWND dialog, int id, int type, UNIT_KIND kind) {
  std::string name = ComboName(type, kind);
  if (name.empty()) return;
  // Names are added once, so adding a unit again, or a kind that a range already covered, does not
  // double the entry.
  if (SendDlgItemMessageA(dialog, id, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)name.c_str()) == CB_ERR)
    SendDlgItemMessageA(dialog, id, CB_ADDSTRING, 0, (LPARAM)name.c_str());
}

void ShowUnitText(HWND dialog, int id, const WAL_RECORD* r) {
  // The buffer starts empty, so a plain unit text of kind 14 or above clears the control.
  char name[UNIT_NAME_SIZE] = {};
  if (r->type == WAL_UNIT_ABBREV) WalGetAbbrev(name, r->value);
  else if (r->value < 14) WalGetListName(name, r->value);
  SetDlgItemTextA(dialog, id, name);
}

// Reads and validates the field: the typed text when modified, else the
// stored value; with warn the box is shown for a refused text.
bool ValidateField(HWND dialog, int id, void* table, bool warn, int* value, double* number) {
  Field f = FieldOf(table, id);
  if (!f.edit) {
    Report(1619);
    return false;
  }
  UNIT_KIND kind = FieldKind(f);
  // A field without a spin has nowhere to keep the flag or a stored value; it counts as unmodified
  // with the value 0.
  bool modified = f.spin && f.spin->a != 0;
  bool ok;
  int16_t v = 0;
  double d = 0;
  {
    // These settings must end with this block: the range texts for the box are made by
    // WalFormatField, which sets up and resets settings of its own.
    FieldSettings settings(f);
    int resolution = WalGetResolution(table);
    if (modified) {
      std::string text = ItemText(dialog, id, WAL_FIELD_TEXT_MAX);
      if (kind == UNIT_NO_CONVERSION) {
        // The limits are compared with the number as typed, because this kind has no stored form.
        ok = WalParseFloat(text.c_str(), UNIT_NUMBER, &d) && d >= f.edit->a && d <= f.edit->b;
      } else {
        ok = WalParseValue(text.c_str(), kind, resolution, &v) && v >= f.edit->a && v <= f.edit->b;
      }
    } else if (kind == UNIT_NO_CONVERSION) {
      // Such a field lives only in its text, so without the modified flag there is nothing to
      // read. WalSetDouble sets the flag for this reason.
      Report(1619);
      return false;
    } else {
      // The stored value is used instead of the text, since the text may have lost digits. It is
      // still checked, because the limits can change after it was stored.
      v = f.spin ? f.spin->b : 0;
      ok = v >= f.edit->a && v <= f.edit->b;
    }
  }
  if (ok) {
    // For a field without conversion value is set to 0 and number carries the result; for the
    // others it is the reverse.
    if (value) *value = v;
    if (number) *number = d;
    return true;
  }
  if (!warn) return false;
  std::string label = CaptionLabel(ItemText(dialog, id + 3, WAL_FIELD_TEXT_MAX));
  // Each text is copied before the next call, as both come from the same buffer. Trimming also
  // drops the blank that stands in front of numbers without a minus sign.
  std::string minText = Trimmed(WalFormatField(f.edit->a, table, id));
  std::string maxText = Trimmed(WalFormatField(f.edit->b, table, id));
  char unit[UNIT_NAME_SIZE] = {};
  // Kinds above 13 get no unit name in the message, which includes fields under a second-name
  // combo, as they convert in hundredths.
  if (kind <= 13) WalGetListName(unit, kind);
  char caption[128], message[256];
  RtFormatChecked(caption, sizeof caption, RtLoadString(WAL_TEXT_CAPTION), "%s", "s", label.c_str());
  RtFormatChecked(message, sizeof message, RtLoadString(WAL_TEXT_RANGE), "%s - %s %s", "sss", minText.c_str(),
                  maxText.c_str(), unit);
  // There is no owner window, so MB_TASKMODAL is what keeps the user out of the thread's other
  // windows while the box is open.
  MessageBoxA(nullptr, message, caption, MB_OK | MB_ICONWARNING | MB_TASKMODAL);
  HWND edit = GetDlgItem(dialog, id);
  // The refused text gets the focus and is wholly selected, so that typing replaces it.
  SetFocus(edit);
  SendMessageA(edit, EM_SETSEL, 0, -1);
  return false;
}

void ForCompanions(HWND dialog, int id, void* table, void (*apply)(HWND, void*), void* context) {
  WAL_RECORD* r = WalGetRecord(table, id);
  if (!r) return;
  apply(GetDlgItem(dialog, id), context);
  if (r->type != WAL_FIELD) return;
  for (int c = id + 1; c <= id + 3; ++c) {
    WAL_RECORD* cr = WalGetRecord(table, c);
    // A companion whose e is 1 is left out here and in WalMoveField, so it keeps its own state and
    // place.
    if (cr && cr->e != 1) apply(GetDlgItem(dialog, c), context);
  }
}

RECT ClientRect(HWND dialog, HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  // Passing two points converts both corners from screen to dialog coordinates, which SetWindowPos
  // expects for a child control.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

}  // namespace

// The table is one header followed directly by a record for each id from first to last, so id 103
// in a table that starts at 100 is record 3. Unused ids in between need a record too. The result
// points into the table, and writing through it changes the table.
WAL_RECORD* WalGetRecord(void* table, int id) {
  if (!table) return nullptr;
  WAL_HEADER* h = Header(table);
  if (id < h->first || id > h->last) return nullptr;
  return reinterpret_cast<WAL_RECORD*>(static_cast<BYTE*>(table) + sizeof(WAL_HEADER)) + (id - h->first);
}

// ---------------------------------------------------------------------------
// Conversion

void WalSetThreeDecimals(BOOL flag) { g_settings.threeDecimals = flag; }

BOOL WalParseFloat(LPCSTR text, UNIT_KIND kind, double* number) {
  std::string t = Trimmed(text);
  if (t.empty()) return FALSE;  // a field needs at least one digit
  double n = 0;
  UNIT_KIND k = Effective(kind);
  // Kinds written in twelfths have a text form of their own; the rest are read as plain numbers.
  // The result stays in the typed unit, without factor or scale.
  UNIT_KIND form = UnitIsTwelfths(k) ? k : UNIT_NUMBER;
  if (!UnitParseText(t.c_str(), form, &n)) return FALSE;
  // A sign without digits is refused even where the parser takes it as a number.
  if (t == "-" || t == "+") return FALSE;
  if (number) *number = n;
  return TRUE;
}

// An unsupported kind is reported, but a number too large for 16 bits just fails. In kind 1 a
// typed 32 is stored as 32000, while 40 would need 40000 and is refused.
BOOL WalFloatToValue(double number, UNIT_KIND kind, int resolution, int16_t* value) {
  double v;
  if (!FloatToLong(number, kind, resolution, &v)) return FALSE;
  return Fit16(v, value) ? TRUE : FALSE;
}

BOOL WalParseValue(LPCSTR text, UNIT_KIND kind, int resolution, int16_t* value) {
  double n;
  return WalParseFloat(text, kind, &n) && WalFloatToValue(n, kind, resolution, value);
}

LPCSTR WalFormatValue(int value, UNIT_KIND kind, int resolution) {
  UNIT_KIND k = Effective(kind);
  double shown;
  if (k == UNIT_PIXEL) {
    shown = resolution > 0 ? std::floor(value * (double)resolution * 0.001 + 0.5) : value;
  } else {
    double factor;
    if (!ShownFactor(k, &factor)) {
      Report(k == 20 ? 3107 : 2756);
      g_valueText[0] = 0;
      return g_valueText;
    }
    shown = value * factor;
  }
  if (g_settings.scale > 0) shown *= g_settings.scale;
  int decimals;
  switch (k) {
    case 16:
    case 20:
      // These kinds are written as whole numbers, without the blank that the plain numbers below
      // get.
      std::snprintf(g_valueText, sizeof g_valueText, "%.0f", shown);
      return g_valueText;
    case 3:
    case 12: {
      // Twelfths are formatted from the internal measure, so the shown number is converted first,
      // after the scale has been applied.
      LPCSTR t = UnitFormatValue(UnitToInternal(k, 0, shown), k, 0, 0);
      std::snprintf(g_valueText, sizeof g_valueText, "%s", t ? t : "");
      return g_valueText;
    }
    case 0:
    case 1:
    case 18: decimals = g_settings.threeDecimals ? 3 : 2; break;
    case 19: decimals = 3; break;
    case 4:
    case 6:
    case 11:
    case 13:
    case 17: decimals = 1; break;
    default: decimals = 2; break;
  }
  LPCSTR t = UnitFormatValue(shown, UNIT_NUMBER, 0, decimals);
  if (!t) t = "";
  // The blank takes the place of the minus sign, so positive and negative numbers start their
  // digits in the same column. WalParseFloat trims it off again.
  std::snprintf(g_valueText, sizeof g_valueText, "%s%s", t[0] == '-' ? "" : " ", t);
  return g_valueText;
}

LPCSTR WalFormatField(int value, void* table, int id) {
  Field f = FieldOf(table, id);
  if (!f.edit) {
    Report(2756);
    g_valueText[0] = 0;
    return g_valueText;
  }
  // Stays alive until the text has been made, since the return expression is evaluated before the
  // destructor runs.
  FieldSettings settings(f);
  return WalFormatValue(value, FieldKind(f), WalGetResolution(table));
}

// Rounds to the nearest pixel, with halves going up: 520 at a resolution of 96 is 49.92 and gives
// 50.
int WalValueToPixels(int value, int resolution) {
  return (int)std::floor(value * (double)resolution * 0.001 + 0.5);
}

// Cuts toward zero and gives -1 for a missing resolution or a result beyond 16 bits. At 96, 50
// pixels give 520, but 3200 pixels would need 33333 and give -1.
int WalPixelsToValue(int pixels, int resolution) {
  if (resolution <= 0) return -1;
  double v = std::trunc(pixels / (double)resolution * 1000);
  int16_t out;
  return Fit16(v, &out) ? out : -1;
}

// A result of 0 means that no resolution is known, in which case pixel numbers are stored and
// shown unchanged.
int WalGetResolution(void* table) { return table ? Header(table)->resolution : 0; }
void WalSetResolution(void* table, int resolution) {
  if (table) Header(table)->resolution = (int16_t)resolution;
}

// ---------------------------------------------------------------------------
// Controls

BOOL WalInitControls(HWND dialog, void* table, BOOL spinAdjust) {
  WAL_HEADER* h = Header(table);
  // Id 0 cannot be used at either end of the table, and a reversed range is refused before the
  // loop touches a record.
  if (!h || h->first == 0 || h->last == 0 || h->first > h->last) {
    Report(229);
    return FALSE;
  }
  // Clears an earlier resolution, so the pixel unit has to be added after this call, as
  // WalInitDialog does.
  h->resolution = 0;
  for (int id = h->first; id <= h->last; ++id) {
    WAL_RECORD* r = WalGetRecord(table, id);
    switch (r->type) {
      case WAL_SPIN:
        SpinArrowInstall(GetDlgItem(dialog, id), spinAdjust);
        break;
      case WAL_UNIT_TEXT:
      case WAL_UNIT_ABBREV:
        ShowUnitText(dialog, id, r);
        break;
      case WAL_UNIT_COMBO:
      case WAL_UNIT_SECOND: {
        // A combo stands two ids after its field, whose d and e give the range of kinds to list.
        WAL_RECORD* field = WalGetRecord(table, id - 2);
        int first = field ? field->d : 0, last = field ? field->e : 0;
        if (r->type == WAL_UNIT_SECOND) {
          // With no range given, a second-name combo lists kinds 1 to 4, and through the test
          // below 12 and 13 as well.
          if (first == 0) first = 1;
          if (last == 0) last = 4;
        }
        // Emptying the list first lets a dialog be set up again without keeping old entries.
        SendDlgItemMessageA(dialog, id, CB_RESETCONTENT, 0, 0);
        for (int k = first; k <= last; ++k) {
          // The first kind out of range is reported and ends the list; the entries before it stay.
          if (k < 0 || k > 13) {
            Report(257);
            break;
          }
          AddComboName(dialog, id, r->type, k);
        }
        if (first == 1 && last == 4) {
          AddComboName(dialog, id, r->type, 12);
          AddComboName(dialog, id, r->type, 13);
        }
        // Comes after the filling, because the stored kind is looked up by its name in the list.
        SelectComboKind(dialog, id, r);
        break;
      }
      default:
        break;
    }
  }
  return TRUE;
}

BOOL WalInitDialog(HWND dialog, void* table, BOOL spinAdjust, BOOL pixels, int resolution) {
  if (!WalInitControls(dialog, table, spinAdjust)) return FALSE;
  if (pixels) WalAddUnit(dialog, table, resolution, UNIT_PIXEL);
  return TRUE;
}

void WalAddUnit(HWND dialog, void* table, int value, UNIT_KIND kind) {
  WAL_HEADER* h = Header(table);
  if (!h) return;
  // The value has a meaning for pixels alone, where it is the resolution; for other kinds it is
  // ignored.
  if (kind == UNIT_PIXEL) h->resolution = (int16_t)value;
  for (int id = h->first; id <= h->last; ++id) {
    WAL_RECORD* r = WalGetRecord(table, id);
    if (r->type != WAL_UNIT_COMBO && r->type != WAL_UNIT_SECOND) continue;
    AddComboName(dialog, id, r->type, kind);
    // A record may already hold this kind although the list lacked its name until now, so the
    // selection is made afresh.
    SelectComboKind(dialog, id, r);
  }
}

void WalRemoveUnit(HWND dialog, void* table, UNIT_KIND kind) {
  WAL_HEADER* h = Header(table);
  if (!h) return;
  for (int id = h->first; id <= h->last; ++id) {
    WAL_RECORD* r = WalGetRecord(table, id);
    if (r->type != WAL_UNIT_COMBO && r->type != WAL_UNIT_SECOND) continue;
    std::string name = ComboName(r->type, kind);
    LRESULT index =
        name.empty() ? CB_ERR : SendDlgItemMessageA(dialog, id, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)name.c_str());
    if (index != CB_ERR) SendDlgItemMessageA(dialog, id, CB_DELETESTRING, (WPARAM)index, 0);
    // If the removed unit was the chosen one, nothing is selected afterwards, but the record keeps
    // its kind.
    SelectComboKind(dialog, id, r);
  }
}

// The limit is in stored units and not in the unit on show. Neither the present value nor the
// other limit is compared with it; it takes effect at the next validation or spin step.
BOOL WalSetMin(HWND, int id, void* table, int value) {
  WAL_RECORD* r = Checked(table, id, 503, WAL_FIELD);
  if (!r) return FALSE;
  r->a = (int16_t)value;
  return TRUE;
}

BOOL WalSetMax(HWND, int id, void* table, int value) {
  WAL_RECORD* r = Checked(table, id, 533, WAL_FIELD);
  if (!r) return FALSE;
  r->b = (int16_t)value;
  return TRUE;
}

BOOL WalSetValue(HWND dialog, int id, void* table, int value) {
  WAL_RECORD* r = Checked(table, id, 569);
  if (!r) return FALSE;
  switch (r->type) {
    case WAL_CHECK:
      // A nonzero value shows the checked state, so the indeterminate state cannot be set from
      // here.
      CheckDlgButton(dialog, id, value ? BST_CHECKED : BST_UNCHECKED);
      UpdateDependents(dialog, table, id, value != 0);
      return TRUE;
    case WAL_RADIO:
      // The value is ignored for a radio button: naming its id selects it and clears the rest of
      // the group a to b.
      CheckRadioButton(dialog, r->a, r->b, id);
      // Goes through the whole group, since the dependents of the button that was just switched
      // off must change too.
      for (int g = r->a; g <= r->b; ++g) {
        WAL_RECORD* gr = WalGetRecord(table, g);
        if (gr && gr->type == WAL_RADIO) UpdateDependents(dialog, table, g, g == id);
      }
      return TRUE;
    case WAL_FIELD: {
      Field f = FieldOf(table, id);
      // A stored value needs the spin record to hold it, and a field without conversion is set
      // through WalSetDouble.
      if (FieldKind(f) == UNIT_NO_CONVERSION || !f.spin) {
        Report(605);
        return FALSE;
      }
      std::string text = WalFormatField(value, table, id);
      SetDlgItemTextA(dialog, id, text.c_str());
      // Must follow the text change: the edit control answers that with EN_CHANGE, on which
      // WalOnCommand sets the modified flag.
      f.spin->a = 0;
      // Keeps the exact value behind the rounded text. In kind 1, 1234 is shown with two decimals
      // as 1.23, and reading that back would give 1230. The value is not checked against the
      // limits here.
      f.spin->b = (int16_t)value;
      return TRUE;
    }
    case WAL_UNIT_TEXT:
      r->value = (int16_t)value;
      ShowUnitText(dialog, id, r);
      return TRUE;
    case WAL_UNIT_COMBO:
    case WAL_UNIT_SECOND:
      // A kind outside 0 to 22 is replaced by 1.
      r->value = (int16_t)(value < 0 || value > 22 ? 1 : value);
      SelectComboKind(dialog, id, r);
      return TRUE;
    case WAL_UNIT_ABBREV:
      r->value = (int16_t)(value < 0 || value > 22 ? 1 : value);
      ShowUnitText(dialog, id, r);
      return TRUE;
    case WAL_SPIN:
    case WAL_LABEL:
      return TRUE;
    default:
      Report(699);
      return FALSE;
  }
}

BOOL WalGetValueEx(HWND dialog, int id, void* table, int* value) {
  WAL_RECORD* r = Checked(table, id, 921);
  if (!r) return FALSE;
  int v = 0;
  switch (r->type) {
    case WAL_CHECK:
      v = IsDlgButtonChecked(dialog, id);
      // Reduces the state to 0 or 1, so an indeterminate box, as a disabled dependent shows it,
      // reads as 0.
      if (r->value == 1) v = v == BST_CHECKED;
      break;
    case WAL_RADIO:
      v = IsDlgButtonChecked(dialog, id) == BST_CHECKED;
      break;
    case WAL_FIELD:
      // Fails without a message box, so this function can be used to look at a field while the
      // user is still typing.
      if (!ValidateField(dialog, id, table, false, &v, nullptr)) return FALSE;
      break;
    default:
      if (IsUnitControl(r->type)) v = r->value;
      break;
  }
  if (value) *value = v;
  return TRUE;
}

int WalGetValue(HWND dialog, int id, void* table) {
  WAL_RECORD* r = Checked(table, id, 841);
  if (!r) return 0;
  if (r->type != WAL_FIELD) {
    int v = 0;
    WalGetValueEx(dialog, id, table, &v);
    return v;
  }
  int v;
  // Here a refused text brings up the box and the last stored value is returned, so the result
  // alone does not tell a caller that the text was refused. WalGetValueEx does.
  if (ValidateField(dialog, id, table, true, &v, nullptr)) return v;
  Field f = FieldOf(table, id);
  return f.spin ? f.spin->b : 0;
}

BOOL WalSetDouble(HWND dialog, int id, void* table, double value) {
  Field f = FieldOf(table, id);
  if (!f.edit || !f.spin || FieldKind(f) != UNIT_NO_CONVERSION) {
    Report(743);
    return FALSE;
  }
  // Whole numbers get one decimal and others 14, because the text is the one place where the
  // number is kept.
  LPCSTR t = UnitFormatValue(value, UNIT_NUMBER, 0, value == std::floor(value) ? 1 : 14);
  SetDlgItemTextA(dialog, id, t ? t : "");
  // Marks the text as the source of the value, without which ValidateField would not read it.
  f.spin->a = 1;
  return TRUE;
}

BOOL WalGetDouble(HWND dialog, int id, void* table, double* value) {
  Field f = FieldOf(table, id);
  if (!f.edit || FieldKind(f) != UNIT_NO_CONVERSION) {
    Report(809);
    return FALSE;
  }
  double d;
  if (!ValidateField(dialog, id, table, true, nullptr, &d)) return FALSE;
  if (value) *value = d;
  return TRUE;
}

BOOL WalSelectRadioByValue(HWND dialog, int id, void* table, int value) {
  WAL_RECORD* r = Checked(table, id, 1010, WAL_RADIO);
  if (!r) return FALSE;
  for (int g = r->a; g <= r->b; ++g) {
    WAL_RECORD* gr = WalGetRecord(table, g);
    // Selects the first button of the group with the value, through WalSetValue so that dependents
    // follow.
    if (gr && gr->type == WAL_RADIO && gr->value == value) return WalSetValue(dialog, g, table, g);
  }
  // No match is not reported and leaves the selection as it was.
  return FALSE;
}

int WalGetRadioValue(HWND dialog, int id, void* table) {
  WAL_RECORD* r = Checked(table, id, 1060, WAL_RADIO);
  if (!r) return 0;
  for (int g = r->a; g <= r->b; ++g) {
    WAL_RECORD* gr = WalGetRecord(table, g);
    if (gr && gr->type == WAL_RADIO && IsDlgButtonChecked(dialog, g) == BST_CHECKED) return gr->value;
  }
  // A group without a checked button is reported. The 0 returned can also be the value of a real
  // button.
  Report(1072, RT_ERR_RANGE);
  return 0;
}

void WalSetText(HWND dialog, int id, LPCSTR text) { SetDlgItemTextA(dialog, id, text); }

void WalOnCommand(HWND dialog, WPARAM wParam, void* table, UNIT_KIND kind) {
  int id = LOWORD(wParam), code = HIWORD(wParam);
  WAL_RECORD* r = WalGetRecord(table, id);
  if (!r) return;
  switch (r->type) {
    case WAL_CHECK:
      // The new state is the opposite of the one read, so the check box must not toggle itself: an
      // automatic one would already have changed when the click arrives and would be set back.
      if (code == BN_CLICKED) WalSetValue(dialog, id, table, IsDlgButtonChecked(dialog, id) == BST_UNCHECKED);
      break;
    case WAL_RADIO:
      if (code == BN_CLICKED) WalSetValue(dialog, id, table, id);
      break;
    case WAL_FIELD:
      if (code == 1 || code == 6 || code == EN_CHANGE) {
        Field f = FieldOf(table, id);
        // Typing only marks the field; the text is parsed when the value is asked for, so
        // half-typed numbers raise no message.
        if (f.spin) f.spin->a = 1;
      }
      break;
    case WAL_UNIT_COMBO:
    case WAL_UNIT_SECOND: {
      if (code != CBN_SELCHANGE) break;
      LRESULT index = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
      if (index == CB_ERR) {
        // With nothing selected the record's kind is shown again and stays in force.
        SelectComboKind(dialog, id, r);
        break;
      }
      char text[256] = {};
      LRESULT length = SendDlgItemMessageA(dialog, id, CB_GETLBTEXTLEN, (WPARAM)index, 0);
      // A text too long for the buffer is not fetched. It stays empty, finds no kind and is
      // reported below.
      if (length >= 0 && length < (LRESULT)sizeof text)
        SendDlgItemMessageA(dialog, id, CB_GETLBTEXT, (WPARAM)index, (LPARAM)text);
      text[WAL_COMBO_TEXT_MAX] = 0;
      // The kind is found by name, since a list index says nothing about it: ranges may start at
      // different kinds, and units can be added or removed.
      UNIT_KIND found = FindName(text, r->type == WAL_UNIT_SECOND);
      if (!found) {
        Report(r->type == WAL_UNIT_SECOND ? 1231 : 1193);
        break;
      }
      WalOnUnitChange(dialog, id, table, found);
      break;
    }
    case WAL_UNIT_ABBREV:
      WalOnUnitChange(dialog, id, table, kind);
      break;
    default:
      break;
  }
}

void WalOnUnitChange(HWND dialog, int id, void* table, UNIT_KIND kind) {
  WAL_RECORD* r = Checked(table, id, 1290, WAL_UNIT_TEXT, WAL_UNIT_COMBO, WAL_UNIT_SECOND, WAL_UNIT_ABBREV);
  if (!r) return;
  // The number stays in hundredths of whichever unit is chosen, so it is not converted; new limits
  // come from WalSetRangeFromUnit.
  if (r->type == WAL_UNIT_SECOND) {
    WalSetValue(dialog, id, table, kind);
    return;
  }
  int value = 0;
  // The value must be read while the record still holds the old kind. In kind 1 a typed 2 is
  // stored as 2000; after a change to kind 2 the same 2000 is shown as 50.8. An invalid text is
  // left as it is, without a box.
  bool valid = FieldOf(table, id - 2).edit && ValidateField(dialog, id - 2, table, false, &value, nullptr);
  WalSetValue(dialog, id, table, kind);
  if (valid) WalSetValue(dialog, id - 2, table, value);
}

void WalOnSpin(HWND dialog, WPARAM wParam, void* table, HWND spin) {
  int code = LOWORD(wParam);
  if (code != SB_LINEUP && code != SB_LINEDOWN) return;
  int spinId = GetDlgCtrlID(spin);
  Field f = FieldOf(table, spinId - 1);
  if (!f.edit || !f.spin) {
    Report(1360);
    return;
  }
  int id = spinId - 1;
  UNIT_KIND kind = FieldKind(f);
  int16_t value;
  {
    FieldSettings settings(f);
    UNIT_KIND k = Effective(kind);
    // Keeps the index within the step table, which ends at kind 18.
    if (k < 0 || k > 18) {
      Report(1360);
      return;
    }
    double number;
    // Starts from the text on show, so digits typed but not yet stored count. A text that does not
    // parse leaves the field alone.
    if (!WalParseFloat(ItemText(dialog, id, WAL_FIELD_TEXT_MAX).c_str(), kind, &number)) return;
    int index = f.spin->value >= 0 && f.spin->value <= 2 ? f.spin->value : 1;
    // The high word adds further steps to the first. In kind 1 with the normal size, 0 moves by
    // 0.05 and 3 by 0.2.
    double step = kSteps[k][index] * (HIWORD(wParam) + 1);
    number += code == SB_LINEUP ? step : -step;
    double v;
    if (!FloatToLong(number, kind, WalGetResolution(table), &v)) return;
    // The limits are applied before the 16-bit check, so a step past the end lands on the limit
    // instead of being refused.
    if (v < f.edit->a) v = f.edit->a;
    if (v > f.edit->b) v = f.edit->b;
    if (!Fit16(v, &value)) return;
  }
  // Stands outside the block because formatting sets up its own settings. It also clears the
  // modified flag, as the text now matches the stored value.
  WalSetValue(dialog, id, table, value);
}

void WalOnUnitComboChange(HWND dialog, WPARAM wParam, void* table) {
  int id = LOWORD(wParam);
  WAL_RECORD* r = WalGetRecord(table, id);
  if (!r || r->type != WAL_UNIT_SECOND || HIWORD(wParam) != CBN_SELCHANGE) return;
  if (SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0) == CB_ERR) return;
  WalSetRangeFromUnit(dialog, id, table);
}

void WalSetRangeFromUnit(HWND dialog, int comboId, void* table) {
  WAL_RECORD* r = Checked(table, comboId, 1380, WAL_UNIT_SECOND);
  WAL_RECORD* field = r ? Checked(table, comboId - 2, 1380, WAL_FIELD) : nullptr;
  if (!field) return;
  char text[256] = {};
  LRESULT index = SendDlgItemMessageA(dialog, comboId, CB_GETCURSEL, 0, 0);
  LRESULT length = index == CB_ERR ? CB_ERR : SendDlgItemMessageA(dialog, comboId, CB_GETLBTEXTLEN, (WPARAM)index, 0);
  if (length >= 0 && length < (LRESULT)sizeof text)
    SendDlgItemMessageA(dialog, comboId, CB_GETLBTEXT, (WPARAM)index, (LPARAM)text);
  text[WAL_COMBO_TEXT_MAX] = 0;
  UNIT_KIND kind = FindName(text, true);
  // The list text comes first, since the record may not have the new choice yet; the record's kind
  // is used when nothing readable is selected.
  if (!kind) kind = r->value;
  double maximum = 0, minimum = 0;
  UnitGetRange(kind, &maximum, &minimum, WalGetResolution(table));
  // A negative maximum leaves the present limits in place.
  if (maximum < 0) return;
  auto hundredths = [&](double internal) {
    double v = UnitFromInternal(kind, UnitResolutionFromDpi(WalGetResolution(table)), internal) * 100;
    v = v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
    // Clamped so that a large range does not wrap: 400 units would be 40000 hundredths and become
    // 32767.
    return (int16_t)(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
  };
  // Changes the limits alone; the field's value and text are not checked against them until the
  // next validation.
  field->a = hundredths(minimum);
  field->b = hundredths(maximum);
}

UNIT_KIND WalGetUnitKind(int id, void* table) {
  WAL_RECORD* r = WalGetRecord(table, id + 2);
  if (!Checked(table, id, 1414, WAL_FIELD) || !r || !IsUnitControl(r->type)) {
    // A field at the end of the table, with no record two ids on, quietly gives 0, while a record
    // of another type is reported.
    if (r && !IsUnitControl(r->type)) Report(1414);
    return 0;
  }
  return r->value;
}

void WalSetUnitKind(int id, void* table, UNIT_KIND kind) {
  WAL_RECORD* r = WalGetRecord(table, id + 2);
  if (!Checked(table, id, 1477, WAL_FIELD)) return;
  if (!r || !IsUnitControl(r->type)) {
    Report(1477);
    return;
  }
  // Changes the record but neither the control nor the field's text; WalOnUnitChange does all
  // three.
  r->value = (int16_t)kind;
}

BOOL WalValidateRange(HWND dialog, void* table, int first, int last) {
  WAL_HEADER* h = Header(table);
  if (!h) return FALSE;
  // The range is cut to the table, which makes the record lookup below always succeed. A range
  // that ends up empty counts as valid.
  if (first < h->first) first = h->first;
  if (last > h->last) last = h->last;
  for (int id = first; id <= last; ++id) {
    if (WalGetRecord(table, id)->type != WAL_FIELD) continue;
    Field f = FieldOf(table, id);
    int v;
    double d;
    bool ok = FieldKind(f) == UNIT_NO_CONVERSION && !(f.spin && f.spin->a)
                  ? true  // a double field never shown has nothing to check
                  : ValidateField(dialog, id, table, true, &v, &d);
    // Stops at the first refused field, so the user sees one box and the focus stays on that
    // field.
    if (!ok) return FALSE;
  }
  return TRUE;
}

BOOL WalValidateAll(HWND dialog, void* table) {
  WAL_HEADER* h = Header(table);
  return h ? WalValidateRange(dialog, table, h->first, h->last) : FALSE;
}

void WalEnableField(HWND dialog, int id, void* table, BOOL flag) {
  if (!Checked(table, id, 1839)) return;
  // The flag is inverted: TRUE disables the field and its companions, FALSE enables them.
  ForCompanions(dialog, id, table, [](HWND w, void* c) { EnableWindow(w, *static_cast<BOOL*>(c) ? FALSE : TRUE); },
                &flag);
}

void WalShowField(HWND dialog, int id, void* table, BOOL flag) {
  if (!Checked(table, id, 1887)) return;
  // Inverted as well: TRUE hides and FALSE shows.
  ForCompanions(dialog, id, table, [](HWND w, void* c) { ShowWindow(w, *static_cast<BOOL*>(c) ? SW_HIDE : SW_SHOW); },
                &flag);
}

void WalMoveField(HWND dialog, int id, void* table, int x, int y) {
  WAL_RECORD* r = Checked(table, id, 1942);
  HWND control = r ? GetDlgItem(dialog, id) : nullptr;
  if (!control) return;
  RECT at = ClientRect(dialog, control);
  // The offset is taken before the field moves and then applied to the companions, which keeps the
  // spacing of the group.
  int dx = x - at.left, dy = y - at.top;
  SetWindowPos(control, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (r->type != WAL_FIELD) return;
  for (int c = id + 1; c <= id + 3; ++c) {
    WAL_RECORD* cr = WalGetRecord(table, c);
    HWND w = GetDlgItem(dialog, c);
    if (!cr || cr->e == 1 || !w) continue;
    RECT cr2 = ClientRect(dialog, w);
    SetWindowPos(w, nullptr, cr2.left + dx, cr2.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

BOOL WalGetFieldRect(HWND dialog, int id, void* table, RECT* rect) {
  WAL_RECORD* r = Checked(table, id, 2017);
  HWND control = r ? GetDlgItem(dialog, id) : nullptr;
  if (!control || !rect) return FALSE;
  *rect = ClientRect(dialog, control);
  if (r->type != WAL_FIELD) return TRUE;
  for (int c = id + 1; c <= id + 3; ++c) {
    // Companions with e set to 1 are included here, although WalMoveField leaves them in place.
    HWND w = WalGetRecord(table, c) ? GetDlgItem(dialog, c) : nullptr;
    if (!w) continue;
    RECT part = ClientRect(dialog, w), joined;
    UnionRect(&joined, rect, &part);
    *rect = joined;
  }
  return TRUE;
}

void WalSetFieldOrder(HWND dialog, int id, void* table, HWND after) {
  WAL_RECORD* r = Checked(table, id, 2071);
  if (!r) return;
  const UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
  if (r->type == WAL_FIELD) {
    // Works backwards because each control is put directly behind the same window and pushes the
    // earlier ones back. The final order is the field, then id + 1, id + 2 and id + 3.
    for (int c = id + 3; c >= id + 1; --c) {
      HWND w = WalGetRecord(table, c) ? GetDlgItem(dialog, c) : nullptr;
      if (w) SetWindowPos(w, after, 0, 0, 0, 0, flags);
    }
  }
  if (HWND w = GetDlgItem(dialog, id)) SetWindowPos(w, after, 0, 0, 0, 0, flags);
}

void WalSetScaleAll(void* table, double scale, UNIT_KIND override) {
  WAL_HEADER* h = Header(table);
  if (!h) return;
  for (int id = h->first; id <= h->last; ++id) {
    Field f = FieldOf(table, id);
    if (!f.edit || !f.unit || f.unit->type == WAL_UNIT_SECOND) continue;
    UNIT_KIND k = f.unit->value;
    // Reported for this field, but the remaining fields are still handled.
    if (k == 14 || k == 15) {
      Report(3334);
      continue;
    }
    bool length = (k >= 1 && k <= 10) || k == 12 || k == 13 || k == 19;
    if (!length) continue;
    // A scale of 0 keeps the stored one and changes just the override kind.
    if (scale != 0 && f.label) {
      // The 16.16 form that FieldSettings reads back: 1.5 becomes 98304, stored as halves 1 and
      // 0x8000. Values too large are capped, and negative ones become 0, which FieldSettings
      // treats as no scale.
      double fixed = std::floor(scale * 65536.0 + 0.5);
      if (fixed > 2147483647.0) fixed = 2147483647.0;
      if (fixed < 0) fixed = 0;
      uint32_t bits = (uint32_t)(int32_t)fixed;
      f.label->c = (int16_t)(bits >> 16);
      f.label->d = (int16_t)(bits & 0xFFFF);
    }
    // Stored unchecked; FieldSettings ignores kinds that cannot override, so 0 removes an earlier
    // override.
    f.unit->d = (int16_t)override;
  }
}
