// Numbers and paths in text.
#include "printman/pmnumbers.h"

#include <cstdint>
#include <cstring>

namespace {

// Reads integers and decimals from the start of a text and splits paths into folder and file name.
// The number readers skip blanks, stop at the first character that doesn't fit and return 0 when
// no digit was found. The path results lie in two static buffers, so the next split overwrites
// them.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

constexpr size_t kPathMax = 260;
char g_folder[kPathMax + 2];
char g_name[kPathMax + 1];

}  // namespace

int PmTextToInt(const char* text) {
  if (!text) return 0;
  while (IsBlank(*text)) ++text;
  uint32_t value = 0;  // unsigned: a long digit run wraps instead of overflowing
  // A sign ends the number like any other character, so "-5" gives 0.
  for (; IsDigit(*text); ++text) value = value * 10u + static_cast<uint32_t>(*text - '0');
  return static_cast<int>(value);
}

float PmTextToFloat(const char* text) {
  if (!text) return 0.0f;
  while (IsBlank(*text)) ++text;
  bool negative = false, sign = false, digits = false, point = false;
  float value = 0.0f;
  int decimals = 0;
  for (;; ++text) {
    char c = *text;
    if ((c == '+' || c == '-') && !sign && !digits && !point) {
      // One sign, and only before the first digit.
      sign = true;
      negative = c == '-';
    } else if (c == '.' && !point) {
      point = true;
    } else if (IsDigit(c)) {
      digits = true;
      value = value * 10.0f + static_cast<float>(c - '0');
      if (point) ++decimals;
    } else {
      break;
    }
  }
  // The digits were gathered as one whole number: "1.25" is 125 with 2 decimals, scaled back here.
  for (int i = 0; i < decimals; ++i) value *= 0.1f;
  return negative ? -value : value;
}

const char* PmSplitPath(const char* path, const char** fileNameOut) {
  if (!path) path = "";
  size_t length = std::strlen(path);
  // Longer paths are cut to fit the buffers.
  if (length > kPathMax) length = kPathMax;
  std::memcpy(g_folder, path, length);
  g_folder[length] = 0;
  const char* last = nullptr;
  for (const char* p = g_folder; *p; ++p)
    if (*p == '\\' || *p == '/') last = p;
  if (!last) {
    std::memcpy(g_name, g_folder, length + 1);
    if (fileNameOut) *fileNameOut = g_name;
    return g_folder;
  }
  size_t at = static_cast<size_t>(last - g_folder);
  char separator = *last;
  // For "a/bc" the length is 4 and the separator is at 1, so 3 bytes are copied. A path ending in
  // a separator gives an empty name.
  std::memcpy(g_name, last + 1, length - at);  // the name and its terminator
  g_folder[at] = 0;
  // A drive ("C:") or the root keeps its separator: "C:\", "/".
  if ((at == 2 && g_folder[1] == ':') || at == 0) {
    g_folder[at] = separator;
    g_folder[at + 1] = 0;
  }
  if (fileNameOut) *fileNameOut = g_name;
  return g_folder;
}
