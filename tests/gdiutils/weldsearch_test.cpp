// The crossing search through the grid against the all-pairs walk, and the
// banded point test against the plain one, on seeded inputs: random and
// self-crossing polygons, curves, shared and overlapping edges.  Both
// searches must leave the same rings node for node, the same flags and the
// same cross-links.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "gdiutils/gducombine.h"
#include "gdiutils/gduweld.h"
#include "oracle.h"

namespace {

struct Rng {
  uint32_t s;
  uint32_t Next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
  LONG Range(LONG lo, LONG hi) { return lo + static_cast<LONG>(Next() % static_cast<uint32_t>(hi - lo + 1)); }
};

// A closed polygon of n vertices at random points: it crosses itself often.
OraclePath Scribble(uint32_t seed, int n, LONG size) {
  Rng r{seed * 2654435761u + 1};
  OraclePath p;
  // x before y: two draws in one call's arguments would come in the order
  // the compiler picks (gcc and clang differ), and with it the polygon.
  for (int i = 0; i < n; ++i) {
    LONG x = r.Range(0, size);
    LONG y = r.Range(0, size);
    if (i == 0) p.Move(x, y);
    else p.Line(x, y);
  }
  p.Close();
  return p;
}

// A closed path of n curves and lines around (cx, cy).
OraclePath Wobbly(uint32_t seed, int n, LONG cx, LONG cy, LONG r0, LONG r1) {
  OraclePath star = StarPolygon(seed, n, cx, cy, r0, r1);
  OraclePath p;
  p.Move(star.points[0].x, star.points[0].y);
  Rng r{seed + 99};
  for (int i = 1; i < n; ++i) {
    PathPoint a = star.points[size_t(i) - 1], b = star.points[size_t(i)];
    if (r.Next() % 3 == 0) {
      p.Line(b.x, b.y);
    } else {
      LONG dx = r.Range(-r0 / 4, r0 / 4), dy = r.Range(-r0 / 4, r0 / 4);
      p.Curve(a.x + (b.x - a.x) / 3 + dx, a.y + (b.y - a.y) / 3 + dy, a.x + 2 * (b.x - a.x) / 3 - dy,
              a.y + 2 * (b.y - a.y) / 3 + dx, b.x, b.y);
    }
  }
  p.Close();
  return p;
}

// A staircase on a coarse lattice: its edges lie on the lattice lines, so
// two of them share vertices and overlap along whole edges.
OraclePath Lattice(uint32_t seed, int n, LONG step) {
  Rng r{seed * 7919u + 3};
  OraclePath p;
  LONG x = 0, y = 0;
  p.Move(x, y);
  for (int i = 1; i < n; ++i) {
    if (i & 1)
      x = step * r.Range(0, 12);
    else
      y = step * r.Range(0, 12);
    p.Line(x, y);
  }
  p.Close();
  return p;
}

// A bar along x and a comb whose teeth cross it: each long edge of the bar
// is split at about a hundred places in a row, more than the room between
// two order keys, so the search renumbers the ring on the way.
OraclePath Bar() {
  OraclePath p;
  p.Move(0, 0);
  p.Line(1000000, 0);
  p.Line(1000000, 10000);
  p.Line(0, 10000);
  p.Close();
  return p;
}

OraclePath Comb(int teeth) {
  OraclePath p;
  p.Move(0, -200000);
  for (int i = 0; i < teeth; ++i) {
    LONG x = 10000 + i * 19000;
    p.Line(x, -200000);
    p.Line(x, 100000);
    p.Line(x + 9000, 100000);
    p.Line(x + 9000, -200000);
  }
  p.Line(1000000, -200000);
  p.Line(1000000, -300000);
  p.Line(0, -300000);
  p.Close();
  return p;
}

struct Built {
  std::vector<WeldPoint> w;
  WeldSet set{};
  Built(const OraclePath& path, bool snap) : w(path.points.size()) {
    WeldToWeldSpace(path.points.data(), w.data(), path.count());
    int bounds[2] = {0, path.count()};
    EXPECT_EQ(WeldBuildSet(w.data(), path.types.data(), bounds, 1, &set, snap ? 0 : 1), 1);
  }
  ~Built() { WeldFreeSet(&set); }
};

// The rings of both sets in order, every segment's data and its links as
// ring positions.
std::vector<std::string> Describe(const WeldSet& a, const WeldSet& b) {
  std::map<const WeldSegment*, std::string> names;
  const WeldSet* sets[2] = {&a, &b};
  for (int k = 0; k < 2; ++k)
    for (int c = 0; c < sets[k]->count; ++c) {
      const WeldSegment* s = sets[k]->contours[c].first;
      int i = 0;
      do {
        names[s] = std::to_string(k) + "." + std::to_string(c) + "." + std::to_string(i++);
        s = s->next;
      } while (s != sets[k]->contours[c].first);
    }
  std::vector<std::string> out;
  for (int k = 0; k < 2; ++k)
    for (int c = 0; c < sets[k]->count; ++c) {
      const WeldSegment* s = sets[k]->contours[c].first;
      do {
        char buf[96];
        std::string d = names[s] + " f" + std::to_string(s->flags) + " s" + std::to_string(s->state) + " o" +
                        std::to_string(s->owner) + " n" + std::to_string(s->polyCount);
        for (int i = 0; i < s->pointCount; ++i) {
          std::snprintf(buf, sizeof buf, " (%.17g,%.17g,%d)", s->points[i].x, s->points[i].y, s->types[i]);
          d += buf;
        }
        for (int i = 0; i < 4; ++i) {
          std::snprintf(buf, sizeof buf, " b%.17g", s->bounds[i]);
          d += buf;
        }
        d += " succ";
        for (int i = 0; i < s->succCount; ++i) d += " " + names[s->succ[i]];
        d += " pred";
        for (int i = 0; i < s->predCount; ++i) d += " " + names[s->pred[i]];
        out.push_back(d);
        s = s->next;
      } while (s != sets[k]->contours[c].first);
    }
  return out;
}

// Runs one search over fresh copies of a and b (b against itself when
// a is empty) and describes the rings it leaves, with the count.
std::vector<std::string> Search(const OraclePath& a, const OraclePath& b, bool grid, int* found) {
  Built x(a, false), y(b, true);
  *found = 0;
  WeldSet* sa = a.count() ? &x.set : &y.set;
  for (int i = 0; i < sa->count; ++i)
    for (int j = 0; j < y.set.count; ++j) {
      WeldContour* ca = &sa->contours[i];
      WeldContour* cb = &y.set.contours[j];
      if (!a.count() && i != j) continue;
      int n = grid ? WeldFindCrossingsGrid(ca, cb) : WeldFindCrossingsAllPairs(ca, cb);
      if (n < 0) {
        *found = -1;
        return {};
      }
      *found += n;
    }
  return Describe(x.set, y.set);
}

struct SearchCase {
  const char* name;
  OraclePath a, b;  // a empty: b against itself
};

std::vector<SearchCase> Cases() {
  std::vector<SearchCase> cases;
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    int n = 40 + 60 * int(seed);
    cases.push_back({"random stars", StarPolygon(seed, n, 0, 0, 300000, 1000000),
                     StarPolygon(seed + 50, n, 250000, 100000, 300000, 1000000)});
    cases.push_back({"curves", Wobbly(seed, n / 2, 0, 0, 300000, 900000), Wobbly(seed + 7, n / 2, 200000, 0, 300000, 900000)});
    cases.push_back({"scribble against itself", OraclePath(), Scribble(seed, 30 + 15 * int(seed), 1000000)});
    cases.push_back({"lattice", Lattice(seed, 60, 50000), Lattice(seed + 20, 60, 50000)});
    cases.push_back({"lattice against itself", OraclePath(), Lattice(seed + 40, 90, 50000)});
  }
  // Two contours on each side: a ring with a hole against a scribble.
  OraclePath ring = Circle(0, 0, 900000);
  ring.Append(Circle(0, 0, 500000));
  OraclePath two = StarPolygon(9, 120, 300000, 0, 200000, 800000);
  two.Append(Scribble(10, 40, 600000));
  cases.push_back({"two contours each", ring, two});
  cases.push_back({"comb across a bar", Bar(), Comb(50)});
  cases.push_back({"bar across a comb", Comb(50), Bar()});
  return cases;
}

TEST(WeldSearchTest, GridGivesTheAllPairsRings) {
  for (const SearchCase& c : Cases()) {
    int fg = 0, fa = 0;
    std::vector<std::string> grid = Search(c.a, c.b, true, &fg);
    std::vector<std::string> all = Search(c.a, c.b, false, &fa);
    ASSERT_EQ(fg, fa) << c.name;
    ASSERT_EQ(grid.size(), all.size()) << c.name;
    for (size_t i = 0; i < grid.size(); ++i) ASSERT_EQ(grid[i], all[i]) << c.name << " segment " << i;
    if (std::string(c.name) == "random stars") EXPECT_GT(fg, 20) << "the stars cross";
    if (std::string(c.name) == "comb across a bar") EXPECT_GE(fg, 200) << "every tooth crosses both edges";
  }
}

// The pairs a search tests, each a hash of the two segments' points at the
// moment it is tested (so that two runs over fresh copies compare).
std::vector<uint64_t> SearchPairs(const OraclePath& a, const OraclePath& b, int (*search)(WeldContour*, WeldContour*),
                                  int* found) {
  std::vector<uint64_t> pairs;
  auto record = [](const WeldSegment* p, const WeldSegment* q, void* user) {
    uint64_t h = 1469598103934665603ull;
    for (const WeldSegment* s : {p, q}) {
      h = (h ^ static_cast<uint64_t>(s->pointCount)) * 1099511628211ull;
      for (int i = 0; i < s->pointCount; ++i)
        for (double v : {s->points[i].x, s->points[i].y}) {
          uint64_t bits;
          std::memcpy(&bits, &v, sizeof bits);
          h = (h ^ bits) * 1099511628211ull;
        }
    }
    static_cast<std::vector<uint64_t>*>(user)->push_back(h);
  };
  Built x(a, false), y(b, true);
  WeldSet* sa = a.count() ? &x.set : &y.set;
  *found = 0;
  WeldObservePairs(record, &pairs);
  for (int i = 0; i < sa->count && *found >= 0; ++i)
    for (int j = 0; j < y.set.count; ++j) {
      if (!a.count() && i != j) continue;
      const int n = search(&sa->contours[i], &y.set.contours[j]);
      if (n < 0) {
        *found = -1;
        break;
      }
      *found += n;
    }
  WeldObservePairs(nullptr, nullptr);
  return pairs;
}

// A polygon whose every other vertex lies on the other's outline: a's
// vertices, with the odd ones moved half way towards the next, and the
// rest moved out by `push` along x.
OraclePath SharingVertices(const OraclePath& a, LONG push) {
  OraclePath p;
  const int n = a.count() - 1;  // the last point closes
  for (int i = 0; i < n; ++i) {
    PathPoint v = a.points[size_t(i)];
    if (i % 2) {
      const PathPoint w = a.points[size_t(i + 1)];
      v = {v.x + (w.x - v.x) / 2, v.y + (w.y - v.y) / 2};
      if (i % 4 == 3) v.x += push;
    }
    if (i == 0) p.Move(v.x, v.y);
    else p.Line(v.x, v.y);
  }
  p.Close();
  return p;
}

// Squares on a lattice that touch along edges and at corners.
OraclePath Squares(uint32_t seed, int count, LONG step) {
  Rng r{seed * 40503u + 11};
  OraclePath p;
  for (int k = 0; k < count; ++k) {
    const LONG x = step * r.Range(0, 8), y = step * r.Range(0, 8);
    p.Move(x, y);
    p.Line(x + step, y);
    p.Line(x + step, y + step);
    p.Line(x, y + step);
    p.Close();
  }
  return p;
}

// The search cases with shared vertices, collinear squares and long
// lattice runs added.
std::vector<SearchCase> PairCases() {
  std::vector<SearchCase> cases = Cases();
  for (uint32_t seed = 11; seed <= 14; ++seed) {
    OraclePath star = StarPolygon(seed, 60 + 40 * int(seed % 3), 0, 0, 300000, 1000000);
    cases.push_back({"shared vertices", star, SharingVertices(star, 0)});
    cases.push_back({"shared vertices pushed", star, SharingVertices(star, 40000)});
    cases.push_back({"collinear squares", Squares(seed, 12, 100000), Squares(seed + 30, 12, 100000)});
    cases.push_back({"squares against themselves", OraclePath(), Squares(seed + 60, 10, 100000)});
    // Long edges along the same lines as the other's, overlapping.
    cases.push_back({"lattice of long runs", Lattice(seed, 120, 200000), Lattice(seed + 3, 120, 200000)});
  }
  return cases;
}

TEST(WeldSearchTest, GridTestsTheAllPairsPairsInTheirOrder) {
  const std::vector<SearchCase> cases = PairCases();
  int totalPairs = 0;
  for (const SearchCase& c : cases) {
    int fg = 0, fa = 0;
    const std::vector<uint64_t> grid = SearchPairs(c.a, c.b, WeldFindCrossingsGrid, &fg);
    const std::vector<uint64_t> all = SearchPairs(c.a, c.b, WeldFindCrossingsAllPairs, &fa);
    ASSERT_EQ(fg, fa) << c.name;
    ASSERT_EQ(grid.size(), all.size()) << c.name;
    for (size_t i = 0; i < grid.size(); ++i) ASSERT_EQ(grid[i], all[i]) << c.name << " pair " << i;
    int fd = 0;
    EXPECT_EQ(SearchPairs(c.a, c.b, WeldFindCrossings, &fd), all) << c.name;
    EXPECT_EQ(fd, fa) << c.name;
    totalPairs += int(all.size());
    if (std::string(c.name).rfind("shared vertices", 0) == 0) EXPECT_GT(fa, 20) << c.name << ": the outlines meet";
  }
  EXPECT_GT(totalPairs, 10000);
}

// The rings and counts the search leaves on every case, as the search gave
// them when it scanned two lines split at one point again for that point
// at their new ends (it now counts that round without the scan): a
// shortcut taken where the scan would have found another point first (a
// shared start, a start at the crossing) changes the links, the marks or
// the count.
TEST(WeldSearchTest, SearchLeavesTheRingsOfTheFullRescan) {
  uint64_t h = 1469598103934665603ull;
  int total = 0;
  for (const SearchCase& c : PairCases()) {
    int found = 0;
    for (const std::string& d : Search(c.a, c.b, false, &found))
      for (char ch : d) h = (h ^ static_cast<unsigned char>(ch)) * 1099511628211ull;
    h = (h ^ static_cast<uint64_t>(found)) * 1099511628211ull;
    total += found;
  }
  EXPECT_EQ(total, 69866);
  EXPECT_EQ(h, 0x4b8cbdf31f0f079full);
}

TEST(WeldSearchTest, BatchPointTestGivesThePlainAnswers) {
  std::vector<OraclePath> outlines;
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    outlines.push_back(Scribble(seed, 200, 1000));
    outlines.push_back(Wobbly(seed, 80, 500, 500, 100, 450));
    outlines.push_back(Lattice(seed, 150, 50));
    // Long spikes: most of a band's pieces cross it from end to end.
    outlines.push_back(StarPolygon(seed, 250, 500, 500, 150, 500));
  }
  OraclePath open;  // no closed subpath: always outside
  open.Add(0, 0, PATH_MOVE);
  open.Add(1000, 1000, PATH_LINE);
  outlines.push_back(open);
  for (const OraclePath& o : outlines) {
    std::vector<WeldPoint> w(o.points.size());
    for (size_t i = 0; i < w.size(); ++i) w[i] = {double(o.points[i].x), double(o.points[i].y)};
    // Points on a lattice that hits vertices, edges and horizontal runs,
    // and points between.
    std::vector<WeldPoint> tests;
    for (int y = -50; y <= 1050; y += 25)
      for (int x = -50; x <= 1050; x += 25) {
        tests.push_back({double(x), double(y)});
        tests.push_back({x + 0.37, y + 0.5});
      }
    for (const WeldPoint& p : w) tests.push_back(p);
    // Points on each line, by the point test's own arithmetic, and a step
    // of one double either side, at heights along it: a crossing piece's
    // band must walk the lines that reach such a point.
    for (size_t i = 0; i + 1 < w.size(); ++i) {
      const WeldPoint a = w[i], b = w[i + 1];
      if (a.y == b.y) continue;
      for (double f : {0.1, 0.3, 0.5, 0.7, 0.9}) {
        const double y = a.y + f * (b.y - a.y);
        const double x = a.x + (y - a.y) / (b.y - a.y) * (b.x - a.x);
        for (double xx : {x, std::nextafter(x, -HUGE_VAL), std::nextafter(x, HUGE_VAL)}) tests.push_back({xx, y});
      }
    }
    // An x that is no number or infinite, on heights that meet the outline.
    for (int y = 100; y <= 900; y += 200)
      for (double x : {std::nan(""), HUGE_VAL, -HUGE_VAL}) tests.push_back({x, y + 0.5});
    std::vector<int> got(tests.size());
    WeldPointsInPath(w.data(), o.types.data(), o.count(), tests.data(), int(tests.size()), got.data());
    int on = 0, in = 0;
    for (size_t i = 0; i < tests.size(); ++i) {
      int inside = 0;
      int want = WeldPointInPath(w.data(), o.types.data(), o.count(), tests[i], &inside) ? inside : -1;
      ASSERT_EQ(got[i], want) << "point " << tests[i].x << "," << tests[i].y;
      on += want < 0;
      in += want > 0;
    }
    if (&o != &outlines.back()) EXPECT_GT(on, 0);
    if (&o != &outlines.back()) EXPECT_GT(in, 0);
    // The same points with heights that are no number or infinite among
    // them (the points are put in order of height), and the outline with
    // a coordinate that is not finite (walked whole).
    for (double y : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
      std::vector<WeldPoint> more = tests;
      for (int x = -50; x <= 1050; x += 100) more.push_back({double(x), y});
      std::vector<WeldPoint> bent = w;
      if (bent.size() > 2) bent[bent.size() / 2].x = y;
      for (const std::vector<WeldPoint>* path : {&w, &bent}) {
        std::vector<int> all(more.size());
        WeldPointsInPath(path->data(), o.types.data(), o.count(), more.data(), int(more.size()), all.data());
        for (size_t i = 0; i < more.size(); ++i) {
          int inside = 0;
          int want = WeldPointInPath(path->data(), o.types.data(), o.count(), more[i], &inside) ? inside : -1;
          ASSERT_EQ(all[i], want) << "point " << more[i].x << "," << more[i].y << (path == &w ? "" : ", bent outline");
        }
      }
    }
  }
}

// The classification's point test reads the other set's outline from its
// segments; it must answer as the plain test on that set written whole,
// after the search has split its rings (joints, split curves), for a set
// with a done contour, an open one and one whose first segment is a curve.
TEST(WeldSearchTest, PointTestOnASetGivesTheWrittenOutlinesAnswers) {
  std::vector<SearchCase> cases = Cases();
  OraclePath open;  // an open subpath becomes a ring there and back
  open.Move(-400000, -400000);
  open.Line(400000, 300000);
  open.Curve(500000, 600000, 0, 700000, -300000, 200000);
  open.Append(Circle(100000, 0, 500000));
  cases.push_back({"open path across curves", Wobbly(3, 40, 0, 0, 300000, 900000), open});
  OraclePath curveFirst;
  curveFirst.Move(-500000, 0);
  curveFirst.Curve(-500000, 800000, 500000, 800000, 500000, 0);
  curveFirst.Line(0, -600000);
  curveFirst.Close();
  curveFirst.Append(Circle(0, 0, 300000));
  cases.push_back({"curve first, two contours", StarPolygon(8, 90, 0, 0, 200000, 900000), curveFirst});
  for (size_t ci = 0; ci < cases.size(); ++ci) {
    const SearchCase& c = cases[ci];
    Built x(c.a, false), y(c.b, true);
    WeldSet* sa = c.a.count() ? &x.set : &y.set;
    for (int i = 0; i < sa->count; ++i)
      for (int j = 0; j < y.set.count; ++j)
        if (c.a.count() || i == j) ASSERT_GE(WeldFindCrossings(&sa->contours[i], &y.set.contours[j]), 0) << c.name;
    // Every third case leaves its set's first contour out as done.
    if (ci % 3 == 2 && y.set.count > 1) y.set.contours[0].flags |= WCON_DONE;
    std::vector<WeldPoint> out(kWeldOutputNodes);
    std::vector<BYTE> types(kWeldOutputNodes);
    int count = 0;
    ASSERT_EQ(WeldEmitSet(out.data(), types.data(), &count, &y.set, 1), 1) << c.name;
    // Lattice points across the box, the nodes, the middles of the pieces
    // and points just beside them, and an x that is no number.
    std::vector<WeldPoint> tests;
    const double* b = y.set.contours[y.set.count - 1].bounds;
    for (int k = 0; k <= 40; ++k)
      for (int l = 0; l <= 40; ++l) tests.push_back({b[0] + (b[1] - b[0]) * k / 40, b[2] + (b[3] - b[2]) * l / 40});
    for (int k = 0; k < count; ++k) {
      tests.push_back(out[size_t(k)]);
      if (k + 1 < count) {
        const WeldPoint m = {(out[size_t(k)].x + out[size_t(k) + 1].x) / 2, (out[size_t(k)].y + out[size_t(k) + 1].y) / 2};
        tests.push_back(m);
        tests.push_back({m.x + 1, m.y});
        tests.push_back({m.x - 1, m.y + 0.5});
      }
    }
    tests.push_back({std::nan(""), (b[2] + b[3]) / 2});
    std::vector<int> got(tests.size()), want(tests.size());
    WeldPointsInSet(&y.set, tests.data(), int(tests.size()), got.data());
    WeldPointsInPath(out.data(), types.data(), count, tests.data(), int(tests.size()), want.data());
    int on = 0, in = 0;
    for (size_t k = 0; k < tests.size(); ++k) {
      ASSERT_EQ(got[k], want[k]) << c.name << " point " << tests[k].x << "," << tests[k].y;
      on += want[k] < 0;
      in += want[k] > 0;
    }
    EXPECT_GT(on, 0) << c.name;
    EXPECT_GT(in, 0) << c.name;
  }
}

// Whole operations on seeded inputs, every output node and type hashed:
// the figures are those of the weld before its crossing search, point
// test, links and trace starts were reworked for speed, so any change in
// the nodes it writes shows here.
uint64_t HashOutput(const std::vector<PathPoint>& p, const std::vector<BYTE>& t, int n, int ok, const int* bounds) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](int64_t v) {
    for (int i = 0; i < 8; ++i) {
      h ^= static_cast<uint64_t>(v >> (8 * i)) & 0xFF;
      h *= 1099511628211ull;
    }
  };
  mix(n);
  mix(ok);
  for (int i = 0; i < n; ++i) {
    mix(p[size_t(i)].x);
    mix(p[size_t(i)].y);
    mix(t[size_t(i)]);
  }
  if (bounds)
    for (int i = 0; i < 4; ++i) mix(bounds[i]);
  return h;
}

struct RunCase {
  const char* name;
  OraclePath a, b;  // b empty: a alone (its loops united)
  int op;
  uint64_t hash;
};

// An open subpath across curves, and a circle.
OraclePath OpenAcross() {
  OraclePath open;
  open.Move(-400000, -400000);
  open.Line(400000, 300000);
  open.Curve(500000, 600000, 0, 700000, -300000, 200000);
  open.Append(Circle(100000, 0, 500000));
  return open;
}

TEST(WeldSearchTest, OperationsWriteTheSameNodes) {
  const RunCase cases[] = {
      {"stars 50 union", StarPolygon(1, 50, 0, 0, 300000, 1000000), StarPolygon(51, 50, 250000, 100000, 300000, 1000000), 0, 18121652176864330569u},
      {"stars 50 minus", StarPolygon(1, 50, 0, 0, 300000, 1000000), StarPolygon(51, 50, 250000, 100000, 300000, 1000000), 2, 6464331617992474956u},
      {"stars 250 union", StarPolygon(2, 250, 0, 0, 300000, 1000000), StarPolygon(52, 250, 250000, 100000, 300000, 1000000), 0, 14683328704943400400u},
      {"stars 250 and", StarPolygon(2, 250, 0, 0, 300000, 1000000), StarPolygon(52, 250, 250000, 100000, 300000, 1000000), 1, 16701914789879702084u},
      {"stars 250 minus", StarPolygon(2, 250, 0, 0, 300000, 1000000), StarPolygon(52, 250, 250000, 100000, 300000, 1000000), 2, 13969441020093179959u},
      {"stars 250 reverse minus", StarPolygon(2, 250, 0, 0, 300000, 1000000), StarPolygon(52, 250, 250000, 100000, 300000, 1000000), 3, 5032917988965484775u},
      {"stars 120 three ways", StarPolygon(3, 120, 0, 0, 300000, 1000000), StarPolygon(53, 120, 250000, 100000, 300000, 1000000), 5, 15031293602497780126u},
      {"curves union", Wobbly(4, 60, 0, 0, 300000, 900000), Wobbly(11, 60, 200000, 0, 300000, 900000), 0, 8305161648857550697u},
      {"curves minus", Wobbly(4, 60, 0, 0, 300000, 900000), Wobbly(11, 60, 200000, 0, 300000, 900000), 2, 11345294370680527931u},
      {"lattice union", Lattice(5, 60, 50000), Lattice(25, 60, 50000), 0, 4039240072484166123u},
      {"lattice and", Lattice(5, 60, 50000), Lattice(25, 60, 50000), 1, 10547830042215362081u},
      {"scribble alone", Scribble(6, 60, 1000000), OraclePath(), 0, 984992094788627700u},
      {"comb minus bar", Comb(50), Bar(), 2, 14590021649178169585u},
      // An open subpath beside closed ones: passed through a union (left
      // out of the classification's outline as done, still tested), and
      // clipped by an area.
      {"open path and curves union", OpenAcross(), Wobbly(11, 60, 200000, 0, 300000, 900000), 0, 11913159228827800674u},
      {"open path and curves and", OpenAcross(), Wobbly(11, 60, 200000, 0, 300000, 900000), 1, 11260593118231006664u},
      {"stars and open path minus", StarPolygon(2, 250, 0, 0, 300000, 1000000), OpenAcross(), 2, 141379798699290157u},
  };
  for (const RunCase& c : cases) {
    OraclePath both = c.a;
    both.Append(c.b);
    int bounds[4] = {0, c.a.count(), both.count(), 0};
    if (!c.b.count()) bounds[1] = both.count();
    std::vector<PathPoint> out(4000);
    std::vector<BYTE> t(4000);
    int n = 0, ok = 0;
    ASSERT_EQ(GduClipPathFloat(both.points.data(), both.types.data(), both.count(), bounds, c.op, out.data(), t.data(),
                               4000, &n, &ok),
              1)
        << c.name;
    EXPECT_EQ(ok, 1) << c.name;
    EXPECT_EQ(HashOutput(out, t, n, ok, c.op == 5 ? bounds : nullptr), c.hash) << c.name << " (" << n << " nodes)";
  }
}

// Segments kept on the thread from earlier operations, or not kept during
// a large one, give the same nodes: each small operation is run alone,
// after others, around a large one and with the cache bypassed.
TEST(WeldSearchTest, KeptSegmentsGiveTheSameNodes) {
  auto run = [](const OraclePath& a, const OraclePath& b, int op) {
    OraclePath both = a;
    both.Append(b);
    int bounds[4] = {0, a.count(), both.count(), 0};
    std::vector<PathPoint> out(4000);
    std::vector<BYTE> t(4000);
    int n = 0, ok = 0;
    GduClipPathFloat(both.points.data(), both.types.data(), both.count(), bounds, op, out.data(), t.data(), 4000, &n,
                     &ok);
    return HashOutput(out, t, n, ok, op == 5 ? bounds : nullptr);
  };
  struct Small {
    OraclePath a, b;
    int op;
  };
  const Small small[] = {
      {StarPolygon(1, 50, 0, 0, 300000, 1000000), StarPolygon(51, 50, 250000, 100000, 300000, 1000000), 0},
      {Wobbly(4, 60, 0, 0, 300000, 900000), Wobbly(11, 60, 200000, 0, 300000, 900000), 2},
      {StarPolygon(3, 120, 0, 0, 300000, 1000000), StarPolygon(53, 120, 250000, 100000, 300000, 1000000), 5},
      {Lattice(5, 60, 50000), Lattice(25, 60, 50000), 1},
  };
  const OraclePath bigA = StarPolygon(7, 1000, 0, 0, 500000, 1000000);
  const OraclePath bigB = StarPolygon(8, 1000, 120000, 50000, 500000, 1000000);
  std::vector<uint64_t> alone;
  for (const Small& c : small) {
    WeldSegmentCacheEmpty();
    alone.push_back(run(c.a, c.b, c.op));
  }
  for (int round = 0; round < 3; ++round)
    for (size_t i = 0; i < std::size(small); ++i) {
      EXPECT_EQ(run(small[i].a, small[i].b, small[i].op), alone[i]) << "round " << round << " case " << i;
      if (round == 1) run(bigA, bigB, 0);
    }
  EXPECT_FALSE(WeldSegmentCacheKeeping()) << "each operation restores the thread's setting";
  // A thread that keeps segments before the operations has its setting back.
  WeldSegmentCacheKeep(true);
  for (size_t i = 0; i < std::size(small); ++i) EXPECT_EQ(run(small[i].a, small[i].b, small[i].op), alone[i]);
  EXPECT_TRUE(WeldSegmentCacheKeeping());
  WeldSegmentCacheKeep(false);
  WeldSegmentCacheEmpty();
}

// Segments of sets still alive survive an emptying of the thread's kept
// segments and a thread that stops keeping them: their blocks are handed
// back only once no segment is in use (the sanitizer build reports a read
// of a block handed back early).  Each set written after the emptying
// gives the nodes it gave before, and sets freed in any order leave the
// next operations' nodes as they were.
TEST(WeldSearchTest, LiveSegmentsOutlastAnEmptying) {
  const OraclePath paths[] = {StarPolygon(1, 50, 0, 0, 300000, 1000000), Wobbly(4, 60, 0, 0, 300000, 900000),
                              StarPolygon(7, 1000, 0, 0, 500000, 1000000)};
  auto written = [](WeldSet* set) {
    std::vector<WeldPoint> p(kWeldOutputNodes);
    std::vector<BYTE> t(kWeldOutputNodes);
    int n = 0;
    EXPECT_EQ(WeldEmitSet(p.data(), t.data(), &n, set, 1), 1);
    uint64_t h = 1469598103934665603u;
    for (int i = 0; i < n; ++i) {
      uint64_t x, y;
      std::memcpy(&x, &p[static_cast<size_t>(i)].x, 8);
      std::memcpy(&y, &p[static_cast<size_t>(i)].y, 8);
      h = (h ^ x ^ (y << 1) ^ t[static_cast<size_t>(i)]) * 1099511628211u;
    }
    return h;
  };
  for (bool keep : {false, true}) {
    WeldSegmentCacheKeep(keep);
    std::vector<std::vector<WeldPoint>> pts;
    std::vector<WeldSet> sets(std::size(paths));
    std::vector<uint64_t> before;
    for (size_t i = 0; i < std::size(paths); ++i) {
      pts.emplace_back(paths[i].points.size());
      WeldToWeldSpace(paths[i].points.data(), pts.back().data(), paths[i].count());
      int bounds[2] = {0, paths[i].count()};
      ASSERT_EQ(WeldBuildSet(pts.back().data(), paths[i].types.data(), bounds, 1, &sets[i], 1), 1);
      before.push_back(written(&sets[i]));
    }
    WeldSegmentCacheEmpty();
    WeldSegmentCacheKeep(false);
    // The middle one freed first, then the others after writing them again.
    WeldFreeSet(&sets[1]);
    for (size_t i : {size_t(0), size_t(2)}) {
      EXPECT_EQ(written(&sets[i]), before[i]) << "set " << i << (keep ? " kept" : "");
      WeldFreeSet(&sets[i]);
    }
  }
  WeldSegmentCacheKeep(false);
  WeldSegmentCacheEmpty();
}

}  // namespace
