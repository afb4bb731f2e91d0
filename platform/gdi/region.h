// Regions as sorted bands: each band covers rows [top, bottom) and holds
// sorted, disjoint, non-touching x intervals [x0, x1).  Adjacent bands with
// equal intervals are merged, so two equal regions have equal bands.
#pragma once

#include <vector>

#include "platform/gdi/wingdi.h"

namespace gdi {

struct Band {
  int top;
  int bottom;
  std::vector<int> xs;  // pairs x0, x1
};

// One horizontal run of pixels [x0, x1) on row y.
struct Span {
  int y;
  int x0;
  int x1;
};

class Region {
 public:
  Region() = default;
  static Region FromRect(int left, int top, int right, int bottom);
  static Region FromRect(const RECT& r) { return FromRect(r.left, r.top, r.right, r.bottom); }
  // Rectangles in any order, overlapping or not; their union.
  static Region FromRects(const std::vector<RECT>& rects);
  // Spans in any order, overlapping or not; their union.
  static Region FromSpans(std::vector<Span> spans);
  // a op b with RGN_AND, RGN_OR, RGN_XOR or RGN_DIFF.
  static Region Combine(const Region& a, const Region& b, int op);

  bool Empty() const { return bands_.empty(); }
  RECT Box() const;
  // NULLREGION, SIMPLEREGION or COMPLEXREGION.
  int Complexity() const;
  void Offset(int dx, int dy);
  bool Contains(int x, int y) const;
  bool Overlaps(const RECT& r) const;
  bool operator==(const Region& other) const;
  const std::vector<Band>& Bands() const { return bands_; }
  // The band holding row y, or null.
  const Band* BandAt(int y) const;
  // The rectangles, band by band.
  std::vector<RECT> Rects() const;
  // Scales and moves every rectangle (for ExtCreateRegion).
  Region Transformed(double sx, double sy, double dx, double dy) const;

 private:
  void Append(int top, int bottom, std::vector<int>&& xs);
  std::vector<Band> bands_;
};

}  // namespace gdi
