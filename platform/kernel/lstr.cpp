/*
 * Provides a set of Windows string calls on top of the C library and the current code page.
 * wsprintfA passes its arguments to wvsprintfA, which gathers the result in a string, with
 * FormatNumber doing the integers, and then copies at most 1023 characters and a zero to the
 * buffer. Comparing and formatting work byte by byte, while CharNextA and CharPrevA step by whole
 * characters of the code page.
 */
#include "platform/kernel/lstr.h"

#include "platform/base/codepage.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr size_t kWsprintfLimit = 1024;  // characters with the zero

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// One integer conversion, formatted by hand so that the rules do not depend
// on the C library: flags, width, precision (minimum digits) and base.
void FormatNumber(std::string* out, uint32_t magnitude, bool negative, bool isSigned, char conv, bool left,
                  bool zeroPad, bool alt, bool plus, bool space, int width, int precision) {
  const char* digits = conv == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  unsigned base = (conv == 'x' || conv == 'X') ? 16 : 10;
  std::string body;
  // Zero leaves the body empty; it becomes "0" only when no precision was given, so a zero with
  // precision 0 prints no digits.
  for (uint32_t v = magnitude; v != 0; v /= base) body.insert(body.begin(), digits[v % base]);
  if (precision < 0 && body.empty()) body = "0";
  while (precision > 0 && (int)body.size() < precision) body.insert(body.begin(), '0');
  std::string prefix;
  if (isSigned) {
    if (negative) prefix = "-";
    else if (plus) prefix = "+";
    else if (space) prefix = " ";
  }
  if (alt && base == 16 && magnitude != 0) prefix += conv == 'X' ? "0X" : "0x";
  // The sign or 0x counts towards the width. For -42 with width 6 the pad is 3, which gives
  // "-00042" with zero padding, where the prefix must come before the zeros.
  int pad = width - (int)(prefix.size() + body.size());
  if (pad < 0) pad = 0;
  if (left) {
    *out += prefix + body + std::string((size_t)pad, ' ');
  } else if (zeroPad && precision < 0) {
    *out += prefix + std::string((size_t)pad, '0') + body;
  } else {
    *out += std::string((size_t)pad, ' ') + prefix + body;
  }
}

}  // namespace

int lstrlenA(LPCSTR text) { return text ? (int)strlen(text) : 0; }

LPSTR lstrcpyA(LPSTR target, LPCSTR source) {
  if (!target) return nullptr;
  strcpy(target, source ? source : "");
  return target;
}

// The count includes the zero: "hello" with count 4 stores "hel". With a count of 0 or less
// nothing is written, not even the zero.
LPSTR lstrcpynA(LPSTR target, LPCSTR source, int count) {
  if (!target || count <= 0) return target;
  int i = 0;
  if (source)
    for (; i < count - 1 && source[i]; ++i) target[i] = source[i];
  target[i] = 0;
  return target;
}

LPSTR lstrcatA(LPSTR target, LPCSTR source) {
  if (!target) return nullptr;
  strcat(target, source ? source : "");
  return target;
}

int lstrcmpA(LPCSTR a, LPCSTR b) {
  // Two nulls are equal, and a null sorts before a text, even an empty one.
  if (!a || !b) return a == b ? 0 : a ? 1 : -1;
  return Sign(strcmp(a, b));
}

int lstrcmpiA(LPCSTR a, LPCSTR b) {
  if (!a || !b) return a == b ? 0 : a ? 1 : -1;
  for (;; ++a, ++b) {
    unsigned char x = (unsigned char)Fold(*a), y = (unsigned char)Fold(*b);
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}

int wvsprintfA(LPSTR buffer, LPCSTR format, va_list args) {
  if (!buffer) return 0;
  std::string out;
  for (const char* p = format ? format : ""; *p && out.size() < kWsprintfLimit; ++p) {
    if (*p != '%') {
      out += *p;
      continue;
    }
    const char* start = p++;
    bool left = false, zeroPad = false, alt = false, plus = false, space = false;
    for (;; ++p) {
      if (*p == '-') left = true;
      else if (*p == '0') zeroPad = true;
      else if (*p == '#') alt = true;
      else if (*p == '+') plus = true;
      else if (*p == ' ') space = true;
      else break;
    }
    // Reading stops once the number reaches 10000, so the width stays at 99999 or less and cannot
    // overflow.
    int width = 0;
    while (*p >= '0' && *p <= '9' && width < 10000) width = width * 10 + (*p++ - '0');
    int precision = -1;
    if (*p == '.') {
      ++p;
      precision = 0;
      while (*p >= '0' && *p <= '9' && precision < 10000) precision = precision * 10 + (*p++ - '0');
    }
    while (*p == 'l' || *p == 'h') ++p;  // both 32-bit here, as on the platform
    switch (*p) {
      case 'd':
      case 'i': {
        int v = va_arg(args, int);
        // Negating as unsigned keeps the lowest int defined: -2147483648 gives the magnitude
        // 2147483648.
        uint32_t mag = v < 0 ? 0u - (uint32_t)v : (uint32_t)v;
        FormatNumber(&out, mag, v < 0, true, 'd', left, zeroPad, alt, plus, space, width, precision);
        break;
      }
      case 'u':
      case 'x':
      case 'X':
        FormatNumber(&out, va_arg(args, unsigned), false, false, *p, left, zeroPad, alt, plus, space, width,
                     precision);
        break;
      case 'p': {
        char hex[32];
        snprintf(hex, sizeof hex, "%016llX", (unsigned long long)(uintptr_t)va_arg(args, void*));
        out += hex;
        break;
      }
      case 'c': {
        std::string s(1, (char)va_arg(args, int));
        int pad = width > 1 ? width - 1 : 0;
        out += left ? s + std::string((size_t)pad, ' ') : std::string((size_t)pad, ' ') + s;
        break;
      }
      case 's': {
        const char* s = va_arg(args, const char*);
        if (!s) s = "(null)";
        // The argument must end in a zero even with a precision, since its full length is measured
        // before the cut.
        size_t len = strlen(s);
        if (precision >= 0 && (size_t)precision < len) len = (size_t)precision;
        int pad = width > (int)len ? width - (int)len : 0;
        std::string text(s, len);
        out += left ? text + std::string((size_t)pad, ' ') : std::string((size_t)pad, ' ') + text;
        break;
      }
      case '%':
        out += '%';
        break;
      case 0:
        // Stepping back lets the loop's own ++p land on the zero again and stop there.
        --p;  // a lone '%' at the end is dropped
        break;
      default:
        // An unknown conversion is copied as it stands.
        out.append(start, (size_t)(p - start + 1));
        break;
    }
  }
  // One conversion may carry the text past the limit, so the length is cut again here. Copying by
  // length keeps a zero byte written by %c, which also counts in the result.
  size_t n = out.size() < kWsprintfLimit ? out.size() : kWsprintfLimit - 1;
  memcpy(buffer, out.data(), n);
  buffer[n] = 0;
  return (int)n;
}

int wsprintfA(LPSTR buffer, LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  int n = wvsprintfA(buffer, format, args);
  va_end(args);
  return n;
}

UINT GetACP() { return UINT(CodePageCurrent()); }

BOOL IsDBCSLeadByte(BYTE byte) { return CodePageIsLeadByte(byte) ? TRUE : FALSE; }

LPSTR CharNextA(LPCSTR text) {
  if (!text) return nullptr;
  if (!*text) return const_cast<LPSTR>(text);
  // A lead byte followed directly by the zero counts as one byte, so the step cannot pass the end
  // of the text.
  return const_cast<LPSTR>(text + (CodePageIsLeadByte(BYTE(*text)) && text[1] ? 2 : 1));
}

LPSTR CharPrevA(LPCSTR start, LPCSTR text) {
  if (!start || !text || text <= start) return const_cast<LPSTR>(start);
  // Lead and trail bytes overlap, so the walk starts from the beginning.
  LPCSTR previous = start;
  // Here previous trails p by one character. When text points at the second byte of a character,
  // the result is that character's first byte.
  for (LPCSTR p = start; p < text && *p; p = CharNextA(p)) previous = p;
  return const_cast<LPSTR>(previous);
}
