// A slow, plain rasteriser for checking path geometry: even-odd coverage of
// pixel centres on a 256 x 256 grid (one pixel is kOraclePixel design
// units), with curves cut into 64 chords; and a mask of the pixels near an
// outline, where rounding may flip a pixel.
#pragma once

#include <cstdint>
#include <vector>

#include "gdiutils/gdupath.h"

constexpr int kOracleSize = 256;
constexpr int kOraclePixel = 100;

struct OraclePath {
  std::vector<PathPoint> points;
  std::vector<BYTE> types;
  int count() const { return static_cast<int>(points.size()); }
  void Move(LONG x, LONG y) { Add(x, y, PATH_MOVE | PATH_CLOSED); }
  void Line(LONG x, LONG y) { Add(x, y, PATH_LINE); }
  void Curve(LONG x1, LONG y1, LONG x2, LONG y2, LONG x3, LONG y3) {
    Add(x1, y1, PATH_CONTROL);
    Add(x2, y2, PATH_CONTROL);
    Add(x3, y3, PATH_CURVE_END);
  }
  void Close() {
    // Ends the subpath on its start point, carrying 0x08.
    size_t s = points.size() - 1;
    while (s > 0 && !PathIsMove(types[s])) --s;
    if (points.back().x != points[s].x || points.back().y != points[s].y) Line(points[s].x, points[s].y);
    types.back() |= PATH_CLOSED;
  }
  void Append(const OraclePath& o) {
    points.insert(points.end(), o.points.begin(), o.points.end());
    types.insert(types.end(), o.types.begin(), o.types.end());
  }
  void Add(LONG x, LONG y, int t) {
    points.push_back({x, y});
    types.push_back(static_cast<BYTE>(t));
  }
};

typedef std::vector<uint8_t> Coverage;  // kOracleSize * kOracleSize, row 0 at the bottom

Coverage Rasterise(const PathPoint* points, const BYTE* types, int count);
inline Coverage Rasterise(const OraclePath& p) { return Rasterise(p.points.data(), p.types.data(), p.count()); }
// Marks pixels whose centre lies within `pixels` of any edge of the path.
void MarkNearOutline(const OraclePath& p, double pixels, Coverage* mask);
int CountSet(const Coverage& c);

// Shapes.
OraclePath Square(LONG x0, LONG y0, LONG x1, LONG y1, bool counterClockwise = true);
OraclePath Circle(LONG cx, LONG cy, LONG r);
// A star-shaped (so simple) polygon about (cx, cy) with radii in [rmin, rmax].
OraclePath StarPolygon(uint32_t seed, int vertices, LONG cx, LONG cy, LONG rmin, LONG rmax);
