// Helpers of the style, fountain, ellipse, arc and seed fills that no
// caller outside them needs (tests reach them here).
#pragma once

#include <cstdint>

#include "color/clrmodel.h"
#include "raster/rbtypes.h"

// The edge-padded copy of a fountain style: stops moved up by the pad e and
// a stop 0 of the first colour added (and for a linear fountain a last stop
// at c + 2e), the mid-point back to 50.  Null when the style takes no pad
// (pad outside 1-49, first stop not below the last) or the copy cannot be
// made (more than 256 stops, no memory).
FillStyle* RasterApplyEdgePad(const FillStyle* style);
// The fountain fill of a rectangle with the context's style (edge pad,
// band map, centre, bands, painting).  Types other than 3-6 paint nothing
// and give 1.
int RasterFountainRect(RasterContext* context, RasterBitmap* bitmap, int x, int y, int width,
                       int height);
// Visits the set runs of a run-mask row record cut to columns [x0, x1]:
// fn(first, count) for each.
template <typename Fn>
inline void RasterForEachRunIn(const uint8_t* record, int x0, int x1, Fn&& fn) {
  int runs = static_cast<int>((static_cast<uint32_t>(record[0]) | (record[1] << 8) |
                               (record[2] << 16) | (static_cast<uint32_t>(record[3]) << 24)) -
                              4) /
             2;
  int pos = 0;
  for (int i = 0; i < runs && pos <= x1; ++i) {
    const uint8_t* p = record + 4 + 2 * i;
    int len = p[0] | (p[1] << 8);
    if (i & 1) {
      int a = pos > x0 ? pos : x0;
      int b = pos + len - 1 < x1 ? pos + len - 1 : x1;
      if (a <= b) fn(a, b - a + 1);
    }
    pos += len;
  }
}
