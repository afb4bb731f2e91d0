// Typed unit texts and values to write: a head of 12 bytes (kind, locale
// choice, decimals, a double in internal units, the pixel resolution's
// choice), then the text.  Every text is read in the kind, checked with and
// without a place for the value, and the value read is written back; the
// head's double is written with the head's decimals.  A written text must
// fit its 52-byte buffer, and a valid text must read the same both ways.
// The unit numbox reads the text too, with a range and factor from the head.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/kernel/debugout.h"
#include "platform/kernel/locale.h"
#include "suite/controls/dlgval.h"
#include "suite/controls/unitnbx.h"
#include "suite/controls/units.h"
#include "suite/runtime/rthooks.h"

namespace {

void CheckText(LPCSTR text) {
  if (text && std::strlen(text) > UNIT_TEXT_MAX) std::abort();
}

// The dialog value fields' parse: the text read in the kind into a 16-bit
// value (a refused text delivers nothing), and that value and the head's
// first two bytes written back within the fields' 64-byte text buffer.
void CheckDialogValue(const std::string& text, UNIT_KIND kind, int resolution, int16_t raw) {
  int16_t stored = 0x5A5A;
  if (!WalParseValue(text.c_str(), kind, resolution, &stored)) {
    if (stored != 0x5A5A) std::abort();
  }
  for (int16_t value : {stored, raw}) {
    LPCSTR shown = WalFormatValue(value, kind, resolution);
    if (!shown || std::strlen(shown) > 63) std::abort();
  }
  double number;
  WalParseFloat(text.c_str(), kind, &number);
}

// The unit numbox's reading of the text, with a range and a display factor
// from the head: the result is a bound for a text not taken, and a taken one
// lies within the range.
void CheckNumBoxParse(const uint8_t* head, const std::string& text, UNIT_KIND kind, double resolution) {
  double minimum = (int8_t)head[4] * 2540.0, maximum = minimum + head[5] * 25400.0;
  const double factors[] = {1.0, 2.0, 0.5, 0.0, -1.0, 1e-300, 1e300, 3.0};
  double factor = factors[head[6] & 7];
  double result = 0;
  BOOL taken = UnitNumBoxParseText(text.c_str(), kind, resolution, minimum, maximum, factor, &result);
  if (UnitNumBoxParseText(text.c_str(), kind, resolution, minimum, maximum, factor, nullptr) != taken) std::abort();
  if (std::isnan(result)) std::abort();
  if (taken && factor > 0 && (result < minimum / factor || result > maximum / factor)) std::abort();
}

const char* const kDecimals[] = {".", ",", "::", "abc", "\xA0", "0"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 12) return 0;
  static bool once = [] {
    RtHooks hooks{};
    hooks.errorBox = [](int, LPCSTR, int, LPCSTR, BOOL) { return 1; };
    RtSetHooks(&hooks);
    KernelSetDebugOutputHook([](LPCSTR) {});
    return true;
  }();
  (void)once;
  UNIT_KIND kind = (int8_t)data[0] % 27;
  KernelLocaleOverride locale{kDecimals[(data[1] & 0x7F) % 6], " ", (data[1] & 0x80) ? TRUE : FALSE};
  KernelSetLocaleOverride(&locale);
  UnitResetLocale();
  int decimals = (int8_t)data[2];
  if (decimals == 100) decimals = UNIT_NO_DECIMALS;
  double value;
  std::memcpy(&value, data + 3, sizeof value);
  double resolution = data[11] & 1 ? 0 : (double)data[11] * 50000.0;
  std::string text(reinterpret_cast<const char*>(data + 12), size - 12);
  text = text.c_str();  // the text ends at its first zero

  double read = 0;
  BOOL valid = UnitParseText(text.c_str(), kind, &read);
  if (UnitParseText(text.c_str(), kind, nullptr) != valid) std::abort();
  CheckText(UnitFormatValue(UnitToInternal(kind, resolution, read), kind, resolution, decimals));
  CheckText(UnitFormatValue(value, kind, resolution, decimals));
  CheckText(UnitFormatDefault(value, kind, resolution));
  double stepped = value;
  UnitParseAndStep(text.c_str(), kind, &stepped, data[2] % 4, (int8_t)data[1], data[0] & 1, resolution);
  UnitFindSuffix(text.c_str(), nullptr);
  CheckNumBoxParse(data, text, kind, resolution);
  char separator[UNIT_SEPARATOR_SIZE];
  if (UnitGetSeparatorText(kind, separator) >= UNIT_SEPARATOR_SIZE) std::abort();
  int16_t raw;
  std::memcpy(&raw, data + 3, sizeof raw);
  CheckDialogValue(text, kind, (int8_t)data[11], raw);
  KernelSetLocaleOverride(nullptr);
  return 0;
}
