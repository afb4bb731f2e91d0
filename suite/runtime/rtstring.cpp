#include "suite/runtime/rtstring.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/resource/libloader.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/rthooks.h"

namespace {

// 2304 bytes of write positions, plus room for one whole text at the last.
constexpr int kRingWrap = 2304;
constexpr int kTextRoom = 256;
char g_ring[kRingWrap + kTextRoom];
int g_ringPos = 0;

// The format with its size letters dropped, or empty when it asks for an
// argument that `kinds` does not give.
bool CheckFormat(const char* format, const char* kinds, std::string* clean) {
  clean->clear();
  size_t next = 0, count = std::strlen(kinds);
  for (const char* p = format; *p; ++p) {
    *clean += *p;
    if (*p != '%') continue;
    ++p;
    if (*p == '%') {
      *clean += '%';
      continue;
    }
    while (*p && std::strchr("-+ #0", *p)) *clean += *p++;
    // Widths and precisions above 999 are refused: a text from outside could
    // otherwise make one call produce gigabytes of padding.
    int digits = 0;
    while (*p >= '0' && *p <= '9') *clean += *p++, ++digits;
    if (digits > 3) return false;
    if (*p == '.') {
      *clean += *p++;
      digits = 0;
      while (*p >= '0' && *p <= '9') *clean += *p++, ++digits;
      if (digits > 3) return false;
    }
    while (*p == 'h' || *p == 'l') ++p;
    if (!*p || next >= count) return false;
    char kind = kinds[next++];
    bool fits = kind == 's' ? *p == 's' : kind == 'd' && std::strchr("diuxXc", *p) != nullptr;
    if (!fits) return false;
    *clean += *p;
  }
  return true;
}

}  // namespace

LPCSTR RtLoadString(UINT id) {
  if (RtGetHooks().loadString) {
    LPCSTR text = RtGetHooks().loadString(id);
    return text ? text : "";
  }
  char* at = g_ring + g_ringPos;
  int length = RtLoadResourceText(id, at, kTextRoom);
  g_ringPos += length + 1;
  if (g_ringPos > kRingWrap) g_ringPos = 0;
  return at;
}

void RtResetTextRing() { g_ringPos = 0; }

int RtLoadResourceText(UINT id, LPSTR buffer, int size) {
  if (!buffer || size < 1) return 0;
  buffer[0] = '\0';
  HINSTANCE instance = RtResourceInstance();
  if (!instance) return 0;
  return LoadStringA(instance, id, buffer, size);
}

int RtFormatChecked(LPSTR buffer, int size, LPCSTR format, LPCSTR fallback, LPCSTR kinds, ...) {
  if (!buffer || size < 1) return 0;
  std::string clean;
  if (!format || !CheckFormat(format, kinds, &clean)) {
    if (!CheckFormat(fallback ? fallback : "", kinds, &clean)) clean.clear();
  }
  va_list args;
  va_start(args, kinds);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  int written = std::vsnprintf(buffer, (size_t)size, clean.c_str(), args);
#pragma GCC diagnostic pop
  va_end(args);
  if (written < 0) {
    buffer[0] = '\0';
    return 0;
  }
  return written < size ? written : size - 1;
}
