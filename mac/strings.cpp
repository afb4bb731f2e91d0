// Length-prefixed string utilities.
#include "mac/strings.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Keeps the capacity within what one length byte can express.
int32_t ClampCapacity(int32_t capacity) {
  if (capacity < 0) return 0;
  if (capacity > kStr255Capacity) return kStr255Capacity;
  return capacity;
}

// Appends characters to a work string, stopping at the capacity.
void AppendChars(unsigned char* work, const unsigned char* chars, int32_t count, int32_t capacity) {
  // work[0] is both the length and the write index: at length 2 the next character goes to work[3]
  // and the length becomes 3. A capacity of at most 255 keeps the byte from wrapping.
  for (int32_t i = 0; i < count && work[0] < capacity; ++i) work[1 + work[0]++] = chars[i];
}

}  // namespace

int32_t TbPStrCopy(ConstStr255Param src, StringPtr dst) { return TbPStrCopyCap(src, dst, kStr255Capacity); }

int32_t TbPStrCopyCap(ConstStr255Param src, StringPtr dst, int32_t capacity) {
  if (!src || !dst) return 0;
  int32_t len = src[0];
  capacity = ClampCapacity(capacity);
  if (len > capacity) len = capacity;
  // The length was read first and is stored last, so overlapping buffers cannot spoil it. A
  // 40-character source with capacity 31 stores 31 characters and returns 32; a null argument
  // returns 0.
  std::memmove(dst + 1, src + 1, (size_t)len);
  dst[0] = (unsigned char)len;
  return len + 1;
}

void TbPStrConcat(ConstStr255Param a, ConstStr255Param b, StringPtr dst) {
  TbPStrConcatCap(a, b, dst, kStr255Capacity);
}

void TbPStrConcatCap(ConstStr255Param a, ConstStr255Param b, StringPtr dst, int32_t capacity) {
  if (!dst) return;
  capacity = ClampCapacity(capacity);
  // Built in a buffer of its own, since dst may be either source.
  unsigned char work[256];
  work[0] = 0;
  // A null source simply adds nothing, so the result is the other string alone.
  if (a) AppendChars(work, a + 1, a[0], capacity);
  if (b) AppendChars(work, b + 1, b[0], capacity);
  std::memcpy(dst, work, (size_t)work[0] + 1);
}

void TbPStrAppendNum(ConstStr255Param s, int32_t n, StringPtr dst) {
  TbPStrAppendNumCap(s, n, dst, kStr255Capacity);
}

void TbPStrAppendNumCap(ConstStr255Param s, int32_t n, StringPtr dst, int32_t capacity) {
  Str255 digits;
  NumToString(n, digits);
  TbPStrConcatCap(s, digits, dst, capacity);
}

void NumToString(int32_t n, StringPtr dst) {
  if (!dst) return;
  char text[16];
  unsigned char len = 0;
  // Negating in unsigned arithmetic also handles the smallest value: -2147483648 gives the
  // magnitude 2147483648, which int32_t cannot hold.
  uint32_t magnitude = n < 0 ? 0u - (uint32_t)n : (uint32_t)n;
  // Digits come out lowest first and are copied back in reverse: -305 fills text with "503" and
  // ends as "-305" with length 4. The loop runs at least once, so 0 gives "0".
  do {
    text[len++] = (char)('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  int32_t out = 0;
  if (n < 0) dst[++out] = '-';
  while (len) dst[++out] = (unsigned char)text[--len];
  dst[0] = (unsigned char)out;
}

int32_t StringToNum(ConstStr255Param s) {
  if (!s || s[0] == 0) return 0;
  int32_t i = 1;
  int32_t end = s[0];
  bool negative = false;
  if (s[1] == '-' || s[1] == '+') {
    negative = s[1] == '-';
    ++i;
  }
  uint32_t value = 0;
  // Masking makes "1A" count as 11, because "A" is 0x41 and its low four bits are 1. "12.7" stops
  // at the point and gives 12.
  for (; i <= end && s[i] != '.'; ++i) value = value * 10u + (s[i] & 0x0Fu);
  if (negative) value = 0u - value;
  return (int32_t)value;
}

void TbFloatToPStr(float value, StringPtr dst, int16_t decimals) {
  if (!dst) return;
  int32_t n = decimals < 0 ? 0 : (decimals > 15 ? 15 : decimals);
  // NaN is written as zero.
  double v = std::isnan(value) ? 0.0 : (double)value;
  unsigned char work[256];
  work[0] = 0;
  if (std::signbit(v) && v != 0.0) AppendChars(work, (const unsigned char*)"-", 1, kStr255Capacity);
  v = std::fabs(v);  // also turns -0.0 into 0.0
  if (std::isinf(v)) v = 3.402823466e38;  // the largest float
  double whole = std::trunc(v);
  // The integer part can hold up to 39 digits; %.0f writes it exactly.
  char text[64];
  int len = std::snprintf(text, sizeof text, "%.0f", whole);
  AppendChars(work, (const unsigned char*)text, len, kStr255Capacity);
  // The point is written even with no decimals, and then nothing is rounded: 3.7 gives "3.".
  AppendChars(work, (const unsigned char*)".", 1, kStr255Capacity);
  if (n > 0) {
    double scale = std::pow(10.0, n);
    double fraction = std::trunc((v - whole) * scale + 0.5);
    // Stops the carry: 1.996 with 2 decimals rounds to 100 hundredths, which becomes 99, so the
    // text is "1.99".
    if (fraction >= scale) fraction = scale - 1.0;
    // Padding keeps the leading zeros of the fraction: 2.05 with 2 decimals has the fraction 5,
    // written as "05".
    len = std::snprintf(text, sizeof text, "%0*.0f", (int)n, fraction);
    AppendChars(work, (const unsigned char*)text, len, kStr255Capacity);
  }
  std::memcpy(dst, work, (size_t)work[0] + 1);
}

float TbPStrToFloat(ConstStr255Param s) {
  if (!s || s[0] == 0) return 0.0f;
  int32_t i = 1;
  int32_t end = s[0];
  bool negative = false;
  if (s[1] == '-' || s[1] == '+') {
    negative = s[1] == '-';
    ++i;
  }
  double whole = 0.0;
  for (; i <= end && s[i] >= '0' && s[i] <= '9'; ++i) whole = whole * 10.0 + (s[i] - '0');
  double fraction = 0.0;
  if (i <= end && s[i] == '.') {
    ++i;
    double digits = 0.0;
    double scale = 1.0;
    // Digits are gathered as a whole number and divided once: ".75" gives 75 / 100. Parsing ends
    // at the eighth digit or at the first character that is not a digit.
    for (int32_t read = 0; read < 8 && i <= end && s[i] >= '0' && s[i] <= '9'; ++read, ++i) {
      digits = digits * 10.0 + (s[i] - '0');
      scale *= 10.0;
    }
    fraction = digits / scale;
  }
  double result = whole + fraction;
  return (float)(negative ? -result : result);
}

int16_t EqualString(ConstStr255Param a, ConstStr255Param b) {
  // Two null strings are equal; a null and a real one are not.
  if (!a || !b) return a == b;
  if (a[0] != b[0]) return 0;
  return std::memcmp(a + 1, b + 1, a[0]) == 0 ? 1 : 0;
}

int16_t RelString(ConstStr255Param a, ConstStr255Param b) {
  if (!a || !b) return 0;
  int32_t shorter = a[0] < b[0] ? a[0] : b[0];
  for (int32_t i = 1; i <= shorter; ++i) {
    // As signed bytes, characters from 0x80 up are negative and sort before plain ASCII: 0xE9 is
    // -23 and comes before "A".
    int8_t ca = (int8_t)a[i];
    int8_t cb = (int8_t)b[i];
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a[0] == b[0]) return 0;
  return a[0] < b[0] ? -1 : 1;
}

StringPtr CtoPstr(char* buffer) {
  if (!buffer) return nullptr;
  size_t len = strnlen(buffer, 256);
  if (len > 255) len = 255;
  // The text moves up by one over its terminator, so a string of up to 255 characters needs no
  // extra room. The move must precede the length byte, which replaces the first character.
  std::memmove(buffer + 1, buffer, len);
  buffer[0] = (char)(unsigned char)len;
  return (StringPtr)buffer;
}

char* PtoCstr(unsigned char* buffer) {
  if (!buffer) return nullptr;
  size_t len = buffer[0];
  // The length is saved before the move overwrites it; the terminator then takes the place of the
  // last character's old byte.
  std::memmove(buffer, buffer + 1, len);
  buffer[len] = 0;
  return (char*)buffer;
}

void TbPStrTrimLeading(StringPtr s, unsigned char ch) {
  if (!s) return;
  int32_t len = s[0];
  int32_t run = 0;
  while (run < len && s[1 + run] == ch) ++run;
  if (run == 0) return;
  // When the whole string is the run, nothing is moved and the length becomes 0.
  std::memmove(s + 1, s + 1 + run, (size_t)(len - run));
  s[0] = (unsigned char)(len - run);
}

const char* TbCStrCopy(const char* src, char* dst) {
  if (!src || !dst) return src;
  size_t len = std::strlen(src);
  std::memmove(dst, src, len + 1);
  // In a row of strings packed one after another, this is the start of the next one.
  return src + len + 1;
}
