// The program's 8-bit code page and the UTF-8 coder.
#include "platform/base/codepage.h"

namespace {

const uint16_t k80[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                          0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                          0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

}  // namespace

uint32_t CodePageToUnicode(uint8_t byte) { return byte >= 0x80 && byte < 0xA0 ? k80[byte - 0x80] : byte; }

bool CodePageFromUnicode(uint32_t ch, uint8_t* byte) {
  if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) {
    *byte = uint8_t(ch);
    return true;
  }
  for (int i = 0; i < 32; ++i)
    if (k80[i] == ch) {
      *byte = uint8_t(0x80 + i);
      return true;
    }
  return false;
}

void AppendUtf8(std::string* out, uint32_t c) {
  if (c < 0x80) {
    out->push_back(char(c));
  } else if (c < 0x800) {
    out->push_back(char(0xC0 | (c >> 6)));
    out->push_back(char(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(char(0xE0 | (c >> 12)));
    out->push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(char(0x80 | (c & 0x3F)));
  } else {
    out->push_back(char(0xF0 | (c >> 18)));
    out->push_back(char(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(char(0x80 | (c & 0x3F)));
  }
}

size_t ReadUtf8(const uint8_t* p, size_t n, uint32_t* ch) {
  const uint8_t b = p[0];
  if (b < 0x80) {
    *ch = b;
    return 1;
  }
  size_t extra;
  uint32_t c, least;
  if ((b & 0xE0) == 0xC0) extra = 1, c = b & 0x1F, least = 0x80;
  else if ((b & 0xF0) == 0xE0) extra = 2, c = b & 0x0F, least = 0x800;
  else if ((b & 0xF8) == 0xF0) extra = 3, c = b & 0x07, least = 0x10000;
  else return 0;
  if (n <= extra) return 0;
  for (size_t k = 1; k <= extra; ++k) {
    if ((p[k] & 0xC0) != 0x80) return 0;
    c = (c << 6) | (p[k] & 0x3F);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  *ch = c;
  return extra + 1;
}

std::string CodePageToUtf8(const char* text, size_t size) {
  std::string out;
  out.reserve(size);
  for (size_t i = 0; i < size; ++i) AppendUtf8(&out, CodePageToUnicode(uint8_t(text[i])));
  return out;
}

bool CodePageFromUtf8(const char* text, size_t size, std::string* out) {
  out->clear();
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
  for (size_t i = 0; i < size;) {
    uint32_t c = 0;
    uint8_t byte = 0;
    const size_t used = ReadUtf8(p + i, size - i, &c);
    if (used == 0 || !CodePageFromUnicode(c, &byte)) return out->clear(), false;
    out->push_back(char(byte));
    i += used;
  }
  return true;
}
