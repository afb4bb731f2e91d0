// The reader of glyph point blocks (the points of a font's glyph outline
// turned into contours): any bytes as a block give either no contours or
// closed contours of finite points, with or without flattening.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/bevel.h"
#include "mac/memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each control point may be flattened into many pieces: keep the blocks
  // to a few hundred points.
  if (size > 4096) return 0;
  Ptr block = nullptr;
  if (NewPtr((int32_t)size, &block) != noErr) return 0;
  if (size) std::memcpy(block, data, size);
  for (int flatten = 0; flatten < 2; ++flatten) {
    Contour* chain = TextGlyphPointsToContours(block, flatten);
    for (const Contour* c = chain; c; c = c->next) {
      if (c->pointCount < 2 || !c->first) std::abort();
      const ContourPoint* last = c->first->prev;
      if (last->x != c->first->x || last->y != c->first->y) std::abort();
      const ContourPoint* p = c->first;
      for (int i = 0; i < c->pointCount; ++i, p = p->next)
        if (!std::isfinite(p->x) || !std::isfinite(p->y)) std::abort();
    }
    EngDisposeContours(chain);
  }
  DisposePtr(block);
  return 0;
}
