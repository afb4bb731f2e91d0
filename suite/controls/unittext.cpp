// Units as text: the locale data, writing values, reading typed text, the
// unit named after a number, and the separators the ruler writes.
#include <cctype>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/kernel/debugout.h"
#include "platform/kernel/locale.h"
#include "suite/controls/unitpriv.h"
#include "suite/runtime/errbox.h"
#include "suite/runtime/sysutil.h"

using namespace units;

namespace {

Locale g_locale;
bool g_started = false;
char g_text[UNIT_TEXT_MAX + 1];

// One locale value of at most 3 characters.
bool Read(LCTYPE type, std::string* out) {
  char value[UNIT_SEPARATOR_SIZE] = {};
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, type, value, sizeof value) <= 0) return false;
  *out = value;
  return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return std::isspace((unsigned char)c) != 0; }

// The longest decimals written; 10^15 keeps the fraction an exact 64-bit
// integer below 10^15.
constexpr int kMaxDecimals = 15;

// Puts text into the shared buffer, or the oversize text when it would not
// fit.
LPCSTR Put(const char* text) {
  if (std::strlen(text) > UNIT_TEXT_MAX) text = UNIT_OVERSIZE_TEXT;
  std::strcpy(g_text, text);
  return g_text;
}

// A number written with a fixed count of decimals, the fraction cut (after
// adding half of the last decimal), with the locale's sign and separator.
LPCSTR FormatDecimal(double value, int decimals) {
  if (!std::isfinite(value)) return Put(UNIT_OVERSIZE_TEXT);
  const Locale& l = g_locale;
  bool negative = value < 0;
  double a = std::fabs(value);
  // The whole part alone can be 309 digits long.
  char text[400];
  if (decimals <= 0) {
    double w = std::floor(a);
    const char* sign = negative && w != 0 ? l.negative.c_str() : "";
    std::snprintf(text, sizeof text, "%s%.0f", sign, w);
    return Put(text);
  }
  if (decimals > kMaxDecimals) decimals = kMaxDecimals;
  double p = std::pow(10.0, decimals);
  a += 0.5 / p;
  double w = std::floor(a);
  double fraction = std::floor((a - w) * p);
  // (a - w) is below 1, so the fraction is below 10^decimals; the guard
  // keeps rounding at the last bit from reaching it.
  if (fraction >= p) fraction = p - 1;
  if (fraction < 0) fraction = 0;
  int64_t f = (int64_t)fraction;
  const char* sign = negative && (w != 0 || f != 0) ? l.negative.c_str() : "";
  if (w == 0 && !l.leadingZero)
    std::snprintf(text, sizeof text, "%s%s%0*" PRId64, sign, l.decimal.c_str(), decimals, f);
  else
    std::snprintf(text, sizeof text, "%s%.0f%s%0*" PRId64, sign, w, l.decimal.c_str(), decimals, f);
  return Put(text);
}

// Whole units, the list separator and twelfths.
LPCSTR FormatTwelfths(double value) {
  if (!std::isfinite(value)) return Put(UNIT_OVERSIZE_TEXT);
  const Locale& l = g_locale;
  double a = std::fabs(value);
  double whole = std::floor(a);
  double t = std::floor((a - whole) * 12 + 0.5);
  if (t >= 12) {
    whole += 1;
    t = 0;
  }
  char text[400];
  if (value < 0 && (whole != 0 || t != 0))
    std::snprintf(text, sizeof text, "%s%.0f%s%.0f", l.negative.c_str(), whole, l.list.c_str(), t);
  else
    std::snprintf(text, sizeof text, "%.0f%s%.0f", whole, l.list.c_str(), t);
  return Put(text);
}

// Whether the text at p begins with the whole of s (an empty s never
// matches, so the reader always moves on).
bool Match(const char*& p, const std::string& s) {
  if (s.empty() || std::strncmp(p, s.c_str(), s.size()) != 0) return false;
  p += s.size();
  return true;
}

bool EqualNoCase(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
  return true;
}

// Whether the unit text begins with name; as a whole word only, when asked.
bool Begins(const char* text, const char* name, bool word) {
  size_t n = std::strlen(name);
  if (n == 0 || std::strlen(text) < n || !EqualNoCase(text, name, n)) return false;
  return !word || !std::isalpha((unsigned char)text[n]);
}

const UNIT_KIND kDefaultSuffixList[] = {1, 2, 3, 4, 12, 13, 7, 8, 5, 9, 10, -1};

}  // namespace

namespace units {
const Locale& CurrentLocale() { return g_locale; }
}  // namespace units

BOOL UnitInit() {
  if (g_started) return TRUE;
  Locale read;
  std::string zero;
  if (!Read(LOCALE_SDECIMAL, &read.decimal) || !Read(LOCALE_SLIST, &read.list) ||
      !Read(LOCALE_SNEGATIVESIGN, &read.negative) || !Read(LOCALE_ILZERO, &zero)) {
    OutputDebugStringA("UNIT initialization failed!");
    return FALSE;
  }
  read.leadingZero = zero == "1";
  g_locale = read;
  g_started = true;
  return TRUE;
}

void UnitResetLocale() {
  g_locale = Locale{};
  g_started = false;
}

LPCSTR UnitFormatValue(double value, UNIT_KIND kind, double resolution, int decimals) {
  if (!UnitInit()) return nullptr;
  const KindInfo* info = Info(kind);
  if (!info) {
    RtErrorBox(RT_ERR_ARGUMENT, "units", 635, nullptr, FALSE);
    return g_text;
  }
  if (decimals == 0) decimals = UnitGetPrecision(kind);
  else if (decimals == UNIT_NO_DECIMALS) decimals = 0;
  if (decimals > kMaxDecimals) decimals = kMaxDecimals;
  double shown = UnitFromInternal(kind, resolution, value);
  switch (info->written) {
    case kDecimal:
      // What would be written as zero is written without a sign.
      // (1 / 10^d rather than 0.1^d, which is a hair above 10^-d.)
      if (shown < 0 && shown > -1 / std::pow(10.0, decimals > 0 ? decimals : 0)) shown = 0;
      return FormatDecimal(shown, decimals);
    case kTwelfths:
      return FormatTwelfths(shown);
    case kWhole:
      if (shown < 0 && shown > -1) shown = 0;
      return FormatDecimal(std::floor(shown + 0.5), 0);
  }
  return g_text;
}

LPCSTR UnitFormatDefault(double value, UNIT_KIND kind, double resolution) {
  return UnitFormatValue(value, kind, resolution, 0);
}

BOOL UnitParseText(LPCSTR text, UNIT_KIND kind, double* value) {
  if (!UnitInit()) return FALSE;
  const Locale& l = g_locale;
  const KindInfo* info = Info(kind);
  Form form = info ? info->typed : kDecimal;
  const bool keep = value != nullptr;
  const char* p = text ? text : "";
  bool negative = false, signTyped = false, digitSeen = false, valid = true;
  double whole = 0, decimals = 0, twelfths = 0, twelfthsSign = 1;
  int state = 0;
  for (int steps = 0; valid && *p && steps < 100; ++steps) {
    switch (state) {
      case 0:
      case 1:
        if (Match(p, l.negative)) {
          negative = signTyped = true;
        } else if (*p == '+') {
          signTyped = true;
          ++p;
        }
        if (signTyped && IsBlank(*p)) ++p;
        state = 2;
        break;
      case 2:
        if (*p == '0') {
          digitSeen = true;
          ++p;
          state = form == kTwelfths ? 5 : form == kDecimal ? 4 : 10;
        } else {
          state = 3;
        }
        break;
      case 3:
        digitSeen = IsDigit(*p);
        for (; IsDigit(*p); ++p)
          if (keep) whole = whole * 10 + (*p - '0');
        state = form == kTwelfths ? 5 : form == kDecimal ? 4 : signTyped ? 10 : 9;
        break;
      case 4:
        if (Match(p, l.decimal)) state = 8;
        else state = !digitSeen || signTyped ? 10 : 9;
        break;
      case 5:
        state = Match(p, l.list) ? 6 : 10;
        break;
      case 6:
        if (Match(p, l.negative)) twelfthsSign = -1;
        else if (*p == '+') ++p;
        state = 7;
        break;
      case 7:
        for (; IsDigit(*p); ++p)
          if (keep) twelfths = twelfths * 10 + (*p - '0');
        state = 10;
        break;
      case 8:
        if (IsDigit(*p)) {
          double weight = 0.1;
          for (; IsDigit(*p); ++p, weight *= 0.1)
            if (keep) decimals += (*p - '0') * weight;
        } else if (signTyped) {
          valid = false;
        } else {
          state = 9;
        }
        break;
      case 9:
        if (IsBlank(*p)) ++p;
        if (Match(p, l.negative)) {
          negative = true;
          while (IsBlank(*p)) ++p;
        } else if (*p == '+') {
          ++p;
          while (IsBlank(*p)) ++p;
        }
        state = 10;
        break;
      case 10:
        // Anything after the end of a value.
        valid = false;
        break;
      default:
        OutputDebugStringA("UNIT: Invalid parse state\n");
        valid = false;
        break;
    }
  }
  if (keep) {
    double result;
    if (form == kTwelfths) {
      double fraction = twelfths * twelfthsSign / 12;
      result = negative ? -whole - fraction : whole + fraction;
    } else {
      result = negative ? -(whole + decimals) : whole + decimals;
    }
    // "-" and "-0" read as 0, not as a negative zero that would be written
    // with its sign.
    *value = result == 0 ? 0 : result;
  }
  return valid ? TRUE : FALSE;
}

UNIT_KIND UnitFindSuffix(LPCSTR text, const UNIT_KIND* list) {
  if (!text) return 0;
  if (!list) list = kDefaultSuffixList;
  const char* unit = text;
  for (const char* p = text; *p; p = SysCharNext(p))
    if (IsDigit(*p)) unit = p + 1;
  while (*unit == ' ' || *unit == '\t') ++unit;
  if (!*unit) return 0;
  if (std::isalpha((unsigned char)*unit)) {
    char name[UNIT_NAME_SIZE];
    static const UINT kForms[] = {UNIT_NAME_ABBREV, UNIT_NAME_LIST, UNIT_NAME_SECOND};
    for (UINT form : kForms)
      for (const UNIT_KIND* k = list; *k != -1; ++k) {
        std::strcpy(name, UnitGetName(*k, form));
        if (Begins(unit, name, form == UNIT_NAME_ABBREV)) return *k;
      }
    return 0;
  }
  if (*unit == '"') return UNIT_INCH;
  if (*unit == '\'') return UNIT_FOOT;
  return 0;
}

BOOL UnitHasDecimalFormat(UNIT_KIND kind) {
  const KindInfo* info = Info(kind);
  return info && info->typed == kDecimal;
}

BOOL UnitIsTwelfths(UNIT_KIND kind) { return kind == UNIT_PICA || kind == UNIT_CICERO; }

int UnitGetSeparatorText(UNIT_KIND kind, LPSTR buffer) {
  if (!buffer) return 0;
  buffer[0] = '\0';
  if (!UnitInit()) return 0;
  const std::string* text = nullptr;
  if (UnitHasDecimalFormat(kind)) text = &g_locale.decimal;
  else if (UnitIsTwelfths(kind)) text = &g_locale.list;
  if (!text) return 0;
  std::snprintf(buffer, UNIT_SEPARATOR_SIZE, "%s", text->c_str());
  return (int)std::strlen(buffer);
}
