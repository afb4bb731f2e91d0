// Region algebra on banded interval lists.
#include "platform/gdi/region.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace gdi {
namespace {

// Combines two sorted interval lists with a boolean operation by sweeping
// their end points from left to right.
void CombineIntervals(const std::vector<int>* a, const std::vector<int>* b, int op, std::vector<int>* out) {
  // The output is emptied before the inputs are read, so it must not be one of them. A null input
  // stands for no intervals.
  out->clear();
  static const std::vector<int> kNone;
  const std::vector<int>& A = a ? *a : kNone;
  const std::vector<int>& B = b ? *b : kNone;
  size_t i = 0, j = 0;
  bool inA = false, inB = false, inside = false;
  // An operation outside these four gives an empty result.
  auto take = [&](bool av, bool bv) {
    switch (op) {
      case RGN_AND: return av && bv;
      case RGN_OR: return av || bv;
      case RGN_XOR: return av != bv;
      case RGN_DIFF: return av && !bv;
    }
    return false;
  };
  // Each end point flips whether the sweep is inside its list, and a point is written only where
  // the combined answer changes. For {0,10} and {5,15}, OR gives {0,15} and XOR gives {0,5,10,15}.
  while (i < A.size() || j < B.size()) {
    int x = INT_MAX;
    if (i < A.size()) x = std::min(x, A[i]);
    if (j < B.size()) x = std::min(x, B[j]);
    // All ends at x are used up before the answer is taken. So {0,5} OR {5,9} never looks outside
    // at 5 and gives {0,9}.
    while (i < A.size() && A[i] == x) {
      inA = !inA;
      ++i;
    }
    while (j < B.size() && B[j] == x) {
      inB = !inB;
      ++j;
    }
    bool now = take(inA, inB);
    if (now != inside) {
      // An interval that ends where the previous one began is joined to it.
      if (now && !out->empty() && out->back() == x)
        out->pop_back();
      else
        out->push_back(x);
      inside = now;
    }
  }
}

}  // namespace

// Keeps the band list in its one normal form: no empty bands, and equal touching neighbours
// merged. Callers must append from top to bottom, since only the last band is compared.
void Region::Append(int top, int bottom, std::vector<int>&& xs) {
  if (xs.empty() || top >= bottom) return;
  if (!bands_.empty() && bands_.back().bottom == top && bands_.back().xs == xs) {
    bands_.back().bottom = bottom;
    return;
  }
  bands_.push_back(Band{top, bottom, std::move(xs)});
}

// Corners may come in either order. A rectangle without width or height gives the empty region.
Region Region::FromRect(int left, int top, int right, int bottom) {
  Region r;
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  if (left < right && top < bottom) r.bands_.push_back(Band{top, bottom, {left, right}});
  return r;
}

// Sorting by row and then by left end lets one pass build each row, and Append then stacks equal
// rows into taller bands.
Region Region::FromSpans(std::vector<Span> spans) {
  Region r;
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
    return a.y != b.y ? a.y < b.y : a.x0 < b.x0;
  });
  size_t i = 0;
  std::vector<int> row;
  while (i < spans.size()) {
    int y = spans[i].y;
    row.clear();
    for (; i < spans.size() && spans[i].y == y; ++i) {
      const Span& s = spans[i];
      if (s.x0 >= s.x1) continue;
      // The last element of row is the end of its last interval. Using <= also joins spans that
      // merely touch, so {0,4}, {4,6} and {10,12} become 0,6,10,12, and the max keeps a contained
      // span from shortening the interval.
      if (!row.empty() && s.x0 <= row.back())
        row.back() = std::max(row.back(), s.x1);
      else {
        row.push_back(s.x0);
        row.push_back(s.x1);
      }
    }
    std::vector<int> copy = row;
    r.Append(y, y + 1, std::move(copy));
  }
  return r;
}

// Cuts the plane into slabs at every distinct top and bottom. The rectangles (0,0,10,10) and
// (5,5,15,15) give rows 0..5 with {0,10}, rows 5..10 with {0,15} and rows 10..15 with {5,15}.
Region Region::FromRects(const std::vector<RECT>& input) {
  std::vector<RECT> rects;
  std::vector<int> ys;
  for (RECT r : input) {
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    if (r.left >= r.right || r.top >= r.bottom) continue;
    rects.push_back(r);
    ys.push_back(r.top);
    ys.push_back(r.bottom);
  }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  // Joining intervals in a slab looks only at the last one, so rectangles must arrive by left
  // side.
  std::sort(rects.begin(), rects.end(), [](const RECT& a, const RECT& b) { return a.left < b.left; });
  Region out;
  std::vector<int> xs;
  for (size_t k = 0; k + 1 < ys.size(); ++k) {
    int y0 = ys[k], y1 = ys[k + 1];
    xs.clear();
    for (const RECT& r : rects) {
      // Slab edges include this rectangle's own top and bottom, so it covers a slab wholly or not
      // at all.
      if (r.top > y0 || r.bottom < y1) continue;
      if (!xs.empty() && r.left <= xs.back())
        xs.back() = std::max(xs.back(), static_cast<int>(r.right));
      else {
        xs.push_back(r.left);
        xs.push_back(r.right);
      }
    }
    out.Append(y0, y1, std::vector<int>(xs));
  }
  return out;
}

// The result is built apart from both inputs, so a caller may assign it back to either of them.
Region Region::Combine(const Region& a, const Region& b, int op) {
  Region r;
  const std::vector<Band>& A = a.bands_;
  const std::vector<Band>& B = b.bands_;
  size_t i = 0, j = 0;
  // Sweep the y axis through every band boundary of either region.
  int y = INT_MIN;
  if (!A.empty()) y = A[0].top;
  if (!B.empty()) y = A.empty() ? B[0].top : std::min(y, B[0].top);
  std::vector<int> xs;
  while (i < A.size() || j < B.size()) {
    while (i < A.size() && A[i].bottom <= y) ++i;
    while (j < B.size() && B[j].bottom <= y) ++j;
    if (i >= A.size() && j >= B.size()) break;
    // A null band means that y lies in a gap of that region or past its end.
    const Band* ba = (i < A.size() && A[i].top <= y) ? &A[i] : nullptr;
    const Band* bb = (j < B.size() && B[j].top <= y) ? &B[j] : nullptr;
    // The slab ends at the nearest row where either region changes, so both interval lists hold
    // throughout it. Bands 0..10 and 5..20 give slabs 0..5, 5..10 and 10..20.
    int next = INT_MAX;
    if (i < A.size()) next = std::min(next, ba ? A[i].bottom : A[i].top);
    if (j < B.size()) next = std::min(next, bb ? B[j].bottom : B[j].top);
    if (ba || bb) {
      CombineIntervals(ba ? &ba->xs : nullptr, bb ? &bb->xs : nullptr, op, &xs);
      r.Append(y, next, std::vector<int>(xs));
    }
    y = next;
  }
  return r;
}

RECT Region::Box() const {
  RECT box{0, 0, 0, 0};
  if (bands_.empty()) return box;
  box.top = bands_.front().top;
  box.bottom = bands_.back().bottom;
  box.left = INT_MAX;
  box.right = INT_MIN;
  for (const Band& b : bands_) {
    // Append and FromRect never store a band without intervals, so front and back exist and are
    // its outermost edges.
    box.left = std::min(box.left, b.xs.front());
    box.right = std::max(box.right, b.xs.back());
  }
  return box;
}

int Region::Complexity() const {
  if (bands_.empty()) return NULLREGION;
  if (bands_.size() == 1 && bands_[0].xs.size() == 2) return SIMPLEREGION;
  return COMPLEXREGION;
}

void Region::Offset(int dx, int dy) {
  // Coordinates saturate at 2^30 rather than wrap.
  auto move = [](int v, int d) {
    // The sum is taken in 64 bits, so it cannot overflow before the clamp.
    long long r = static_cast<long long>(v) + d;
    return static_cast<int>(std::clamp(r, -(1LL << 30), 1LL << 30));
  };
  for (Band& b : bands_) {
    b.top = move(b.top, dy);
    b.bottom = move(b.bottom, dy);
    for (int& x : b.xs) x = move(x, dx);
  }
  // Saturation may have squeezed bands or intervals to nothing.
  bool degenerate = false;
  for (const Band& b : bands_) {
    degenerate = degenerate || b.top >= b.bottom;
    for (size_t k = 0; k < b.xs.size() && !degenerate; k += 2) degenerate = b.xs[k] >= b.xs[k + 1];
  }
  // An interval from 2^30 - 5 to 2^30 moved right by 10 has both ends at 2^30. FromRects drops
  // such pieces and restores the normal form.
  if (degenerate) *this = FromRects(Rects());
}

// Finds the first band whose bottom lies below y by binary search, then rejects it if y is in the
// gap above it. The pointer refers into this region's list and is good only until the bands
// change.
const Band* Region::BandAt(int y) const {
  auto it = std::upper_bound(bands_.begin(), bands_.end(), y, [](int v, const Band& b) { return v < b.bottom; });
  if (it == bands_.end() || it->top > y) return nullptr;
  return &*it;
}

bool Region::Contains(int x, int y) const {
  const Band* b = BandAt(y);
  if (!b) return false;
  // An odd number of edges at or before x means inside: with {2,5}, x = 2 counts one edge and is
  // in, x = 5 counts two and is out.
  auto it = std::upper_bound(b->xs.begin(), b->xs.end(), x);
  return ((it - b->xs.begin()) & 1) != 0;
}

bool Region::Overlaps(const RECT& rect) const {
  RECT r = rect;
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  if (r.left >= r.right || r.top >= r.bottom) return false;
  for (const Band& b : bands_) {
    if (b.bottom <= r.top) continue;
    // Bands run downwards, so no later one can reach the rectangle.
    if (b.top >= r.bottom) break;
    for (size_t k = 0; k < b.xs.size(); k += 2)
      if (b.xs[k] < r.right && b.xs[k + 1] > r.left) return true;
  }
  return false;
}

// Comparing the lists is enough because equal areas have the same normal form.
bool Region::operator==(const Region& other) const {
  if (bands_.size() != other.bands_.size()) return false;
  for (size_t k = 0; k < bands_.size(); ++k) {
    const Band& a = bands_[k];
    const Band& b = other.bands_[k];
    if (a.top != b.top || a.bottom != b.bottom || a.xs != b.xs) return false;
  }
  return true;
}

std::vector<RECT> Region::Rects() const {
  std::vector<RECT> rects;
  for (const Band& b : bands_)
    for (size_t k = 0; k < b.xs.size(); k += 2) rects.push_back(RECT{b.xs[k], b.top, b.xs[k + 1], b.bottom});
  return rects;
}

// Edges are rounded, not sizes, so neighbours that share an edge still share it. At scale 1.5,
// 0..3 and 3..6 become 0..5 and 5..9. A negative scale reverses the sides, which FromRects puts
// back in order.
Region Region::Transformed(double sx, double sy, double dx, double dy) const {
  std::vector<RECT> rects = Rects();
  for (RECT& r : rects) {
    r.left = static_cast<LONG>(std::lround(r.left * sx + dx));
    r.right = static_cast<LONG>(std::lround(r.right * sx + dx));
    r.top = static_cast<LONG>(std::lround(r.top * sy + dy));
    r.bottom = static_cast<LONG>(std::lround(r.bottom * sy + dy));
  }
  return FromRects(rects);
}

}  // namespace gdi
