// The program's 8-bit code page.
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
