#include "engine/numeric.h"

#include <cctype>
#include <cmath>

#include "engine/window2d.h"

EngLineHooks gEngLineHookSource = {nullptr, nullptr, nullptr};

namespace {
EngLineHooks gInstalledHooks = {nullptr, nullptr, nullptr};
}

int EngNearlyEqual(float a, float b, float tolerance) {
  return std::fabs(a - b) <= tolerance ? 1 : 0;
}

int EngPointsEqual2(float x1, float y1, float x2, float y2) {
  return (x1 == x2 && y1 == y2) ? 1 : 0;
}

int EngPointsEqual3(float x1, float y1, float z1, float x2, float y2, float z2) {
  return (x1 == x2 && y1 == y2 && z1 == z2) ? 1 : 0;
}

int EngPointInFRect(const Vec2* p, const FRect* r) {
  return (r->left < p->x && p->x < r->right && r->bottom < p->y && p->y < r->top) ? 1 : 0;
}

float EngNearerValue(float reference, float a, float b) {
  return std::fabs(reference - a) > std::fabs(reference - b) ? b : a;
}

int EngToUpper(int c) { return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c; }

float EngParseFloat(const char* text) {
  if (!text) return 0.0f;
  const unsigned char* s = (const unsigned char*)text;
  while (*s && std::isspace(*s)) ++s;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = (*s++ == '-');
  // The digits are gathered as one whole number (held in a double so that a
  // long run of digits cannot overflow), then divided by ten to the number
  // of digits after the point.
  double digits = 0.0;
  while (*s >= '0' && *s <= '9') digits = digits * 10.0 + (*s++ - '0');
  int fraction = 0;
  if (*s == '.') {
    ++s;
    while (*s >= '0' && *s <= '9') {
      digits = digits * 10.0 + (*s++ - '0');
      ++fraction;
    }
  }
  double value = negative ? -digits : digits;
  return (float)(value / std::pow(10.0, fraction));
}

void EngInstallLineHooks() { gInstalledHooks = gEngLineHookSource; }

const EngLineHooks* EngGetLineHooks() { return &gInstalledHooks; }
