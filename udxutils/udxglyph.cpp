// Text drawn as glyph outlines, and the small-text test.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fontman/fmoutline.h"
#include "gdiutils/gdufill.h"
#include "suite/runtime/xform.h"
#include "udxutils/udxbase.h"
#include "udxutils/udxgeom.h"

// The effective width of an outline, measured by the outline stroker.
int32_t UdxOutlineWidth(const OutlineRecord* outline);

// Takes each glyph through a visibility test, a copy of its outline, the turn by angle and the
// placement at its position, then sends it to DrawPath. The first failed copy or draw returns 0,
// and glyphs drawn before it stay drawn.
int32_t UdxDrawGlyphOutlines(UdxDevice* device, int32_t font, const UdxCharSettings* settings, const uint16_t* codes,
                             int32_t count, const POINT* positions, const XfMatrix* transform, int32_t angle,
                             const UdxStyle* style, const RECT* bounds, RECT* extent) {
  XfMatrix identity;
  XfSetIdentity(&identity);
  const XfMatrix* xf = transform ? transform : &identity;
  int64_t m = (style && style->outline) ? UdxOutlineWidth(style->outline) : 0;
  int64_t d = settings->size;
  std::vector<POINT> points;
  std::vector<BYTE> types;
  for (int32_t i = 0; i < count; ++i) {
    int64_t x = positions[i].x, y = positions[i].y;
    auto clamp = [](int64_t v) {
      return static_cast<LONG>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
    };
    // A generous cell around the glyph, worked out in 64 bits and clamped. Size 100 and outline
    // width 10 at (0,0) give left -110, right 210, bottom -110, top 160.
    LONG left = clamp(x - d - m), right = clamp(x + 2 * d + m);
    LONG bottom = clamp(y - d - m), top = clamp(y + d + (d >> 1) + m);
    POINT cell[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    XfTransformPoints(cell, xf, 4);
    RECT cellBounds;
    UdxPointsBounds(cell, 4, &cellBounds);
    if (!device->IsVisible(&cellBounds)) continue;

    HmHandle block = 0;
    void* address = nullptr;
    if (!FmCopyGlyphOutline(font, codes[i], &block, &address)) return 0;
    const uint8_t* bytes = static_cast<const uint8_t*>(address);
    uint16_t n = 0;
    std::memcpy(&n, bytes, 2);
    // A glyph without points has nothing to draw, but its block still has to be freed.
    if (n == 0) {
      HmFree(block);
      continue;
    }
    points.resize(n);
    types.resize(n);
    // The point count is at the start of the block, the points begin at byte 4 and the type bytes
    // follow them. Both are copied out before the block is freed.
    std::memcpy(points.data(), bytes + 4, sizeof(POINT) * n);
    std::memcpy(types.data(), bytes + 4 + sizeof(POINT) * n, n);
    HmFree(block);
    // One span a glyph.
    types[0] |= 0x02;
    for (uint16_t k = 1; k < n; ++k) types[k] &= static_cast<BYTE>(~0x02);
    if (angle != 0) {
      XfMatrix turn;
      XfSetIdentity(&turn);
      XfRotateAbout(&turn, angle, 0, 0);
      XfTransformPoints(points.data(), &turn, n);
    }
    XfMatrix place = *xf;
    // Moves the origin to the glyph's position ahead of the transform. With m[0] 2, m[1] 0, m[2] 5
    // and x 10 the new offset is 25. The turn must come earlier, while the points still lie around
    // (0,0).
    place.m[2] += place.m[0] * static_cast<double>(x) + place.m[1] * static_cast<double>(y);
    place.m[5] += place.m[3] * static_cast<double>(x) + place.m[4] * static_cast<double>(y);
    XfTransformPoints(points.data(), &place, n);
    if (device->DrawPath(style, n, points.data(), types.data(), bounds, extent) != 0) return 0;
  }
  return 1;
}

// Maps the diagonal from (0,0) to (size,size) to the device and answers 1 if either extent is at
// most limit. Size 100 at scale 1.5 tests 150; a null transform counts as scale 1.
int32_t UdxIsSmallText(UdxDevice* device, const UdxCharSettings* settings, const XfMatrix* transform, int32_t limit) {
  double scale = transform ? XfGetMaxScale(transform) : 1.0;
  double s = std::trunc(scale * settings->size);
  if (s > INT32_MAX) s = INT32_MAX;
  if (s < INT32_MIN) s = INT32_MIN;
  LONG size = static_cast<LONG>(s);
  POINT in[2] = {{0, 0}, {size, size}};
  POINT out[2];
  device->ToDevice(2, in, out);
  int64_t dx = static_cast<int64_t>(out[1].x) - out[0].x;
  int64_t dy = static_cast<int64_t>(out[1].y) - out[0].y;
  return (std::llabs(dx) <= limit || std::llabs(dy) <= limit) ? 1 : 0;
}
