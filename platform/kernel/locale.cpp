// The number separators of the user's locale, read from LC_NUMERIC through a
// locale object of its own, so the program's C locale (which the C library's
// number formatting depends on) is never changed.
#include "platform/kernel/locale.h"

#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <mutex>
#include <string>

#include "platform/base/winbase.h"

namespace {

struct Override {
  bool decimalSet = false, thousandsSet = false, noLeadingZero = false;
  std::string decimal, thousands;
};

std::mutex g_lock;
Override g_override;

// A separator of the locale in the Western code page: ASCII as it is, the
// Latin-1 range by its byte, the spaces that only differ in width as the
// no-break space, the typographic apostrophe as 0x92.  Anything else cannot
// be shown and gives "".
std::string ToWestern(const char* text, bool utf8) {
  std::string out;
  const unsigned char* p = (const unsigned char*)text;
  while (*p) {
    unsigned c = *p;
    if (c < 0x80) {
      out += (char)c;
      ++p;
      continue;
    }
    if (!utf8) {
      out += (char)c;
      ++p;
      continue;
    }
    unsigned code = 0;
    int extra = 0;
    if ((c & 0xE0) == 0xC0) code = c & 0x1F, extra = 1;
    else if ((c & 0xF0) == 0xE0) code = c & 0x0F, extra = 2;
    else if ((c & 0xF8) == 0xF0) code = c & 0x07, extra = 3;
    else return "";
    ++p;
    for (int i = 0; i < extra; ++i, ++p) {
      if ((*p & 0xC0) != 0x80) return "";
      code = (code << 6) | (*p & 0x3F);
    }
    if (code >= 0xA0 && code <= 0xFF) out += (char)code;
    else if (code == 0x202F || code == 0x2009 || code == 0x2007) out += (char)0xA0;
    else if (code == 0x2019) out += (char)0x92;
    else return "";
  }
  return out;
}

struct Separators {
  std::string decimal{'.'};
  std::string thousands{','};
};

// The environment's LC_NUMERIC separators, or "." and "," when it names no
// locale of its own or its values do not fit.
Separators FromEnvironment() {
  Separators s;
  locale_t numeric = newlocale(LC_NUMERIC_MASK, "", (locale_t)0);
  if (numeric == (locale_t)0) return s;
  locale_t ctype = newlocale(LC_CTYPE_MASK, "", numeric);
  if (ctype != (locale_t)0) numeric = ctype;
  const char* codeset = nl_langinfo_l(CODESET, numeric);
  bool utf8 = codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  std::string d = ToWestern(nl_langinfo_l(RADIXCHAR, numeric), utf8);
  std::string t = ToWestern(nl_langinfo_l(THOUSEP, numeric), utf8);
  freelocale(numeric);
  if (!d.empty() && d.size() <= 3) s.decimal.swap(d);
  // The C and POSIX locales have no thousands separator; they answer as the
  // English locale does.  A separator over 3 characters is not one.
  if (!t.empty() && t.size() <= 3) s.thousands.swap(t);
  // Never the decimal separator itself (a locale without a thousands
  // separator whose decimal separator is ",").
  if (s.thousands == s.decimal) s.thousands.assign(1, s.decimal == "," ? '.' : ',');
  return s;
}

std::string Value(LCTYPE type, bool* known) {
  *known = true;
  Override o;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    o = g_override;
  }
  Separators env = FromEnvironment();
  const std::string& decimal = o.decimalSet ? o.decimal : env.decimal;
  const std::string& thousands = o.thousandsSet ? o.thousands : env.thousands;
  switch (type) {
    case LOCALE_SDECIMAL:
      return decimal;
    case LOCALE_STHOUSAND:
      return thousands;
    case LOCALE_SLIST:
      return std::string(1, decimal == "," ? ';' : ',');
    case LOCALE_SNEGATIVESIGN:
      return "-";
    case LOCALE_ILZERO:
      return o.noLeadingZero ? "0" : "1";
  }
  *known = false;
  return "";
}

}  // namespace

int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int size) {
  if (size < 0 || (size > 0 && !data)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  bool known = false;
  std::string value = Value(type, &known);
  if (!known) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  int needed = (int)value.size() + 1;
  if (size == 0) return needed;
  if (size < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(data, value.c_str(), (size_t)needed);
  return needed;
}

void KernelSetLocaleOverride(const KernelLocaleOverride* values) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_override = Override{};
  if (!values) return;
  if (values->decimal) g_override.decimalSet = true, g_override.decimal = values->decimal;
  if (values->thousands) g_override.thousandsSet = true, g_override.thousands = values->thousands;
  g_override.noLeadingZero = values->noLeadingZero != FALSE;
}
