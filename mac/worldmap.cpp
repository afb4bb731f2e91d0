#include "mac/worldmap.h"

#include <cmath>

#include "mac/rects.h"

namespace {

// Starts as the unit window over a one-pixel viewport, so that the mapping is
// defined before anyone sets it.
struct Mapping {
  TbWorldWindow window = {0.0f, 1.0f, 1.0f, 0.0f};
  int32_t topLeft = 0;
  int32_t bottomRight = TbPackPoint(1, 1);
  float scaleX = 1.0f, scaleY = -1.0f, offsetX = 0.0f, offsetY = 1.0f;
};

Mapping gMap;

void Recompute() {
  const TbWorldWindow& w = gMap.window;
  float hA = TbPointH(gMap.topLeft), vA = TbPointV(gMap.topLeft);
  float hB = TbPointH(gMap.bottomRight), vB = TbPointV(gMap.bottomRight);
  gMap.scaleX = (hB - hA) / (w.right - w.left);
  gMap.scaleY = (vA - vB) / (w.top - w.bottom);
  gMap.offsetX = (w.right * hA - w.left * hB) / (w.right - w.left);
  gMap.offsetY = (w.top * vB - w.bottom * vA) / (w.top - w.bottom);
}

// Rounds to the nearest pixel and holds the result inside 16 bits, so that a
// far-off point lands off the screen on its own side instead of wrapping.
int16_t ToScreen(float value) {
  double v = std::floor(value + 0.5f);
  if (std::isnan(v)) return 0;
  if (v < -32768.0) return -32768;
  if (v > 32767.0) return 32767;
  return (int16_t)v;
}

}  // namespace

void TbSetWorldWindow(float left, float top, float right, float bottom) {
  gMap.window = TbWorldWindow{left, top, right, bottom};
  Recompute();
}

void TbSetScreenViewport(int32_t topLeft, int32_t bottomRight) {
  gMap.topLeft = topLeft;
  gMap.bottomRight = bottomRight;
  Recompute();
}

void TbGetWorldWindow(TbWorldWindow* out) {
  if (out) *out = gMap.window;
}

void TbGetScreenViewport(int32_t* topLeft, int32_t* bottomRight) {
  if (topLeft) *topLeft = gMap.topLeft;
  if (bottomRight) *bottomRight = gMap.bottomRight;
}

int32_t TbWorldToScreenPoint(float x, float y) {
  return TbPackPoint(ToScreen(x * gMap.scaleX + gMap.offsetX), ToScreen(y * gMap.scaleY + gMap.offsetY));
}

void TbScreenToWorldPoint(int32_t point, float* x, float* y) {
  float h = TbPointH(point), v = TbPointV(point);
  if (x) *x = (h - TbPointH(gMap.topLeft)) / gMap.scaleX + gMap.window.left;
  if (y) *y = (v - TbPointV(gMap.bottomRight)) / gMap.scaleY + gMap.window.bottom;
}
