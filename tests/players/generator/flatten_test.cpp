// Curve flattening, the wire-frame chain and hatching.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bmfwriter.h"
#include "players/bmfflat.h"

using bmfw::Count;
using bmfw::Keywords;
using bmfw::Lines;
using bmfw::Writer;

namespace {

struct Flat {
  std::vector<POINT> p;
  std::vector<BYTE> t;
  int result = 0;
  Flat(const std::vector<POINT>& points, const std::vector<BYTE>& types, int flatness, int capacity = kBmfFlatCapacity) {
    result = BmfFlattenPath(points.data(), types.data(), static_cast<int>(points.size()), flatness, capacity, &p, &t);
  }
};

// A curve from (0, 0) to (254000, 0) whose control points lie `off` file
// units above the chord.
std::vector<POINT> Bump(int off) {
  return {{0, 0}, {84000, off * 254}, {170000, off * 254}, {254000, 0}};
}
const std::vector<BYTE> kCurve = {0x00, 0xC0, 0xC0, 0x80};

}  // namespace

TEST(BmfFlatten, ToleranceIsAtLeastNine) {
  EXPECT_EQ(BmfFlatTolerance(0), 9);
  EXPECT_EQ(BmfFlatTolerance(2), 9);
  EXPECT_EQ(BmfFlatTolerance(4), 16);
  EXPECT_EQ(BmfFlatTolerance(-30000), 900000000);
}

TEST(BmfFlatten, CurveNearItsChordIsOneLine) {
  Flat near(Bump(3), kCurve, 0);
  ASSERT_EQ(near.result, 1);
  ASSERT_EQ(near.p.size(), 2u);
  EXPECT_EQ(near.t[1] & 0xC0, 0x40);
  EXPECT_EQ(near.p[1].x, 254000);
  Flat far(Bump(4), kCurve, 0);
  ASSERT_EQ(far.result, 1);
  EXPECT_GT(far.p.size(), 2u);
  // A coarser flatness takes the same curve as one line again.
  Flat coarse(Bump(4), kCurve, 4);
  EXPECT_EQ(coarse.p.size(), 2u);
}

TEST(BmfFlatten, LastLineTakesTheCurveEndsBits) {
  std::vector<POINT> p = Bump(100);
  std::vector<BYTE> t = {0x08, 0xC0, 0xC0, 0x80 | 0x08 | 0x10 | 0x04};
  Flat f(p, t, 0);
  ASSERT_EQ(f.result, 1);
  EXPECT_EQ(f.t.back(), 0x40 | 0x08 | 0x10 | 0x04);
  for (size_t i = 1; i + 1 < f.t.size(); ++i) EXPECT_EQ(f.t[i], 0x44);
}

TEST(BmfFlatten, ClosedLoopCurveDoesNotVanish) {
  const std::vector<POINT> p = {{0, 0}, {254000, 254000}, {-254000, 254000}, {0, 0}};
  Flat f(p, kCurve, 0);
  ASSERT_EQ(f.result, 1);
  EXPECT_GT(f.p.size(), 4u);
  LONG top = 0;
  for (const POINT& q : f.p) top = std::max(top, q.y);
  EXPECT_GT(top, 150000);
  EXPECT_EQ(f.p.back().x, 0);
  EXPECT_EQ(f.p.back().y, 0);
}

TEST(BmfFlatten, FullOutputCoarsensThenFallsBackToChords) {
  // Room for few nodes: the tolerance grows until the curve fits.
  Flat coarse(Bump(400), kCurve, 0, 6);
  ASSERT_EQ(coarse.result, 1);
  EXPECT_LE(coarse.p.size(), 6u);
  EXPECT_GT(coarse.p.size(), 2u);
  // A path of more nodes than the output holds takes the chords at once;
  // the closing flag of a curve end stays on its chord.
  std::vector<POINT> p = {{0, 0}, {1, 5000}, {2, 5000}, {3000, 0}, {1, 9000}, {2, 9000}, {0, 0}};
  std::vector<BYTE> t = {0x08, 0xC0, 0xC0, 0x80, 0xC0, 0xC0, 0x88};
  Flat chords(p, t, 0, 3);
  ASSERT_EQ(chords.result, 1);
  ASSERT_EQ(chords.p.size(), 3u);
  EXPECT_EQ(chords.t[2] & 0x08, 0x08);
  // What does not fit even as chords fails.
  Flat none(p, t, 0, 2);
  EXPECT_EQ(none.result, -1);
}

TEST(BmfFlatten, HugeCoordinatesDoNotOverflow) {
  const std::vector<POINT> p = {{-2000000000, 0}, {0, 2000000000}, {0, -2000000000}, {2000000000, 0}};
  Flat f(p, kCurve, 0);
  ASSERT_EQ(f.result, 1);
  EXPECT_GT(f.p.size(), 2u);
  EXPECT_EQ(f.p.back().x, 2000000000);
}

TEST(BmfFlatten, WithoutBezierCurvesPathsAreLines) {
  Writer w;
  w.options.bezierCurves = 0;
  w.OpenBare();
  const OutlineRecord outline = bmfw::Solid(2540, bmfw::Cmyk(0, 0, 0, 100));
  UdxStyle style{nullptr, const_cast<OutlineRecord*>(&outline), nullptr, 0, 0};
  const std::vector<POINT> p = Bump(100);
  EXPECT_EQ(w.bare->DrawPath(&style, 4, p.data(), kCurve.data(), nullptr, nullptr), 0);
  const auto words = Keywords(w.Body());
  EXPECT_EQ(Count(words, "@c") + Count(words, "@C"), 0);
  EXPECT_GT(Count(words, "@L"), 2);
}

// ---------------------------------------------------------------------------
// Hatch crossings

TEST(BmfHatch, VerticesCountOnceWhereTheOutlineGoesAcross) {
  // A diamond: its left and right vertices lie on y = 0, where the outline
  // goes across; its top vertex turns back.
  const POINT p[5] = {{0, 0}, {100, -100}, {200, 0}, {100, 100}, {0, 0}};
  const BYTE t[5] = {0x08, 0x40, 0x40, 0x40, 0x48};
  std::vector<int32_t> xs;
  BmfHatchCrossings(p, t, 5, 0, &xs);
  EXPECT_EQ(xs, (std::vector<int32_t>{0, 200}));
  BmfHatchCrossings(p, t, 5, 100, &xs);
  EXPECT_TRUE(xs.empty());
  BmfHatchCrossings(p, t, 5, -100, &xs);
  EXPECT_TRUE(xs.empty());
  BmfHatchCrossings(p, t, 5, 50, &xs);
  EXPECT_EQ(xs, (std::vector<int32_t>{50, 150}));
  // A horizontal edge on the line that the outline crosses counts once.
  const POINT q[6] = {{0, -10}, {10, 0}, {20, 0}, {30, 10}, {0, 10}, {0, -10}};
  const BYTE qt[6] = {0x08, 0x40, 0x40, 0x40, 0x40, 0x48};
  BmfHatchCrossings(q, qt, 6, 0, &xs);
  EXPECT_EQ(xs.size(), 2u);
  // Open subpaths take no part.
  const BYTE open[5] = {0x00, 0x40, 0x40, 0x40, 0x40};
  BmfHatchCrossings(p, open, 5, 50, &xs);
  EXPECT_TRUE(xs.empty());
}

TEST(BmfHatch, TwoDirectionsBeforeTheSquareInOneGroup) {
  Writer w;
  w.options.wireFrameOnly = 1;
  w.options.hatchMode = 2;
  w.options.hatchSpacing = 100;
  w.options.hatchAngle1 = 0;
  w.options.hatchAngle2 = 900;
  w.OpenBare();
  bmfw::Square sq(0, 0, 254000);  // 1000 file units
  const FillRecord fill = bmfw::Uniform(bmfw::Cmyk(0, 100, 0, 0));
  UdxStyle style{const_cast<FillRecord*>(&fill), nullptr, nullptr, 0, 0};
  EXPECT_EQ(w.bare->DrawPath(&style, 5, sq.p, sq.t, nullptr, nullptr), 0);
  const std::string body = w.Body();
  const auto lines = Lines(body);
  // The group, then 9 horizontal and 9 vertical lines, then the square.
  std::vector<std::pair<POINT, POINT>> segments;
  POINT from{};
  bool inGroup = false, groupEnded = false;
  int squareAfterGroup = 0;
  for (const auto& l : lines) {
    if (l == "@u") inGroup = true;
    if (l == "@U") groupEnded = true;
    int x, y;
    if (std::sscanf(l.c_str(), "@m %d %d", &x, &y) == 2) from = {x, y};
    if (std::sscanf(l.c_str(), "@L %d %d", &x, &y) == 2) {
      if (inGroup && !groupEnded) segments.push_back({from, POINT{x, y}});
      else if (groupEnded) ++squareAfterGroup;
    }
  }
  ASSERT_EQ(segments.size(), 18u) << body;
  for (int i = 0; i < 9; ++i) {
    const auto& s = segments[static_cast<size_t>(i)];
    EXPECT_EQ(s.first.y, s.second.y);
    EXPECT_EQ(s.first.y, 900 - 100 * i);
    // Back and forth.
    EXPECT_EQ(s.first.x < s.second.x, i % 2 == 0) << i;
    const auto& v = segments[static_cast<size_t>(9 + i)];
    EXPECT_NEAR(v.first.x, v.second.x, 1);
  }
  EXPECT_GE(squareAfterGroup, 3);
  // Wire-frame: no fill records, the lines in the fill's colour.
  EXPECT_EQ(Count(Keywords(body), "@uF"), 0);
  EXPECT_NE(body.find("@uO 0 255 0 0"), std::string::npos);
}

TEST(BmfHatch, AnglesOfManyTurnsAreTheirRest) {
  // 3690 tenths of a degree is one turn and 9 degrees; 32767 is 9 turns
  // and 36.7 degrees.
  std::string bodies[2];
  const int16_t angles[2][2] = {{3690, 32767}, {90, 367}};
  for (int k = 0; k < 2; ++k) {
    Writer w;
    w.options.wireFrameOnly = 1;
    w.options.hatchMode = 2;
    w.options.hatchSpacing = 200;
    w.options.hatchAngle1 = angles[k][0];
    w.options.hatchAngle2 = angles[k][1];
    w.OpenBare();
    bmfw::Square sq(0, 0, 254000);
    const FillRecord fill = bmfw::Uniform(bmfw::Cmyk(0, 100, 0, 0));
    UdxStyle style{const_cast<FillRecord*>(&fill), nullptr, nullptr, 0, 0};
    EXPECT_EQ(w.bare->DrawPath(&style, 5, sq.p, sq.t, nullptr, nullptr), 0);
    bodies[k] = w.Body();
  }
  EXPECT_EQ(bodies[0], bodies[1]);
  EXPECT_GT(Count(Keywords(bodies[0]), "@p"), 5);
}

TEST(BmfHatch, AtMost4096LinesOneDirection) {
  Writer w;
  w.options.wireFrameOnly = 1;
  w.options.hatchMode = 3;
  w.options.hatchSpacing = 1;
  w.OpenBare();
  bmfw::Square sq(0, 0, 254 * 20000);  // 20,000 file units high
  const FillRecord fill = bmfw::Uniform(bmfw::Cmyk(0, 100, 0, 0));
  UdxStyle style{const_cast<FillRecord*>(&fill), nullptr, nullptr, 0, 0};
  EXPECT_EQ(w.bare->DrawPath(&style, 5, sq.p, sq.t, nullptr, nullptr), 0);
  const int lines = Count(Keywords(w.Body()), "@p") - 1;
  EXPECT_LE(lines, kBmfMaxHatchLines);
  EXPECT_GE(lines, kBmfMaxHatchLines - 4);
}

TEST(BmfHatch, SpacingOfZeroWritesThePathAlone) {
  Writer w;
  w.options.wireFrameOnly = 1;
  w.options.hatchMode = 1;
  w.options.hatchSpacing = 0;
  w.OpenBare();
  bmfw::Square sq(0, 0, 254000);
  const FillRecord fill = bmfw::Uniform(bmfw::Cmyk(0, 100, 0, 0));
  UdxStyle style{const_cast<FillRecord*>(&fill), nullptr, nullptr, 0, 0};
  EXPECT_EQ(w.bare->DrawPath(&style, 5, sq.p, sq.t, nullptr, nullptr), 0);
  const auto words = Keywords(w.Body());
  EXPECT_EQ(Count(words, "@u"), 0);
  EXPECT_EQ(Count(words, "@p"), 1);
}

TEST(BmfHatch, OpenSubpathOfAFilledPathGetsNoLines) {
  Writer w;
  w.options.wireFrameOnly = 1;
  w.options.hatchMode = 3;
  w.options.hatchSpacing = 100;
  w.OpenBare();
  const POINT p[4] = {{0, 0}, {254000, 0}, {254000, 254000}, {0, 254000}};
  const BYTE t[4] = {0x00, 0x40, 0x40, 0x40};
  const FillRecord fill = bmfw::Uniform(bmfw::Cmyk(0, 100, 0, 0));
  UdxStyle style{const_cast<FillRecord*>(&fill), nullptr, nullptr, 0, 0};
  EXPECT_EQ(w.bare->DrawPath(&style, 4, p, t, nullptr, nullptr), 0);
  const auto words = Keywords(w.Body());
  // The group of the hatch holds no lines.
  EXPECT_EQ(Count(words, "@p"), 1);
}

TEST(BmfWireFrame, ClipPathsRefusesLongPaths) {
  for (int n : {6500, 6501}) {
    Writer w;
    w.options.wireFrameOnly = 1;
    w.options.clipPaths = 1;
    w.OpenBare();
    std::vector<POINT> p(static_cast<size_t>(n));
    std::vector<BYTE> t(static_cast<size_t>(n), 0x40);
    for (int i = 0; i < n - 1; ++i) {
      const double a = 2 * 3.14159265358979 * i / (n - 1);
      p[static_cast<size_t>(i)] = {static_cast<LONG>(std::lround(2540000 * std::cos(a))),
                                   static_cast<LONG>(std::lround(2540000 * std::sin(a)))};
    }
    p[static_cast<size_t>(n - 1)] = p[0];
    t[0] = 0x08;
    t[static_cast<size_t>(n - 1)] = 0x48;
    const FillRecord fill = bmfw::Uniform(bmfw::Cmyk(0, 100, 0, 0));
    UdxStyle style{const_cast<FillRecord*>(&fill), nullptr, nullptr, 0, 0};
    const int32_t r = w.bare->DrawPath(&style, n, p.data(), t.data(), nullptr, nullptr);
    const std::string body = w.Body();
    if (n == 6501) {
      EXPECT_EQ(r, UDX_E_BMF);
      EXPECT_EQ(body, "");
    } else {
      EXPECT_EQ(r, 0);
      EXPECT_GE(Count(Keywords(body), "@p"), 1);
    }
  }
}

TEST(BmfWireFrame, CombinedPathsHideWhatIsBehindThem) {
  Writer w;
  w.options.wireFrameOnly = 1;
  w.options.combinePaths = 1;
  w.OpenBare();
  const FillRecord fill = bmfw::Uniform(bmfw::Cmyk(0, 100, 0, 0));
  UdxStyle style{const_cast<FillRecord*>(&fill), nullptr, nullptr, 0, 0};
  bmfw::Square a(0, 0, 254000), b(508000, 0, 254000);
  EXPECT_EQ(w.bare->DrawPath(&style, 5, a.p, a.t, nullptr, nullptr), 0);
  EXPECT_EQ(w.bare->DrawPath(&style, 5, b.p, b.t, nullptr, nullptr), 0);
  EXPECT_EQ(BmfCombineCount() > 0, true);
  // The same square again lies wholly behind the first: nothing is written.
  const std::string before = bmfw::FileText(w.h);
  EXPECT_EQ(w.bare->DrawPath(&style, 5, a.p, a.t, nullptr, nullptr), 0);
  const std::string after = bmfw::FileText(w.h);
  EXPECT_EQ(Count(Keywords(before), "@p"), 2);
  EXPECT_EQ(Count(Keywords(after), "@p"), 2) << after.substr(before.size());
  w.Close();
  EXPECT_EQ(BmfCombineCount(), 0);
}

// A filled path that crosses itself (a bow tie drawn as one closed figure)
// is cut into its two loops by the path clipper; the loop that runs against
// the figure's own direction, lying outside the other, is dropped, so the
// wire frame shows one closed triangle, not both halves of the tie.
TEST(BmfWireFrame, ClipPathsDropsTheWrongWayLoopOfASelfCrossingPath) {
  Writer w;
  w.options.wireFrameOnly = 1;
  w.options.clipPaths = 1;
  w.OpenBare();
  const POINT p[] = {{0, 0}, {508000, 508000}, {508000, 0}, {0, 508000}, {0, 0}};
  const BYTE t[] = {0x08, 0x40, 0x40, 0x40, 0x48};
  const FillRecord fill = bmfw::Uniform(bmfw::Cmyk(0, 100, 0, 0));
  UdxStyle style{const_cast<FillRecord*>(&fill), nullptr, nullptr, 0, 0};
  ASSERT_EQ(w.bare->DrawPath(&style, 5, p, t, nullptr, nullptr), 0);
  std::string body = w.Body();
  body.erase(std::remove(body.begin(), body.end(), '\r'), body.end());
  const auto words = Keywords(body);
  EXPECT_EQ(Count(words, "@m"), 1) << body;
  EXPECT_EQ(Count(words, "@L"), 2) << body;
  // The loop kept is the first half, from the crossing at the middle.
  EXPECT_NE(body.find("@m 1000 1000\n@L 2000 2000\n@L 2000 0\n@cl"), std::string::npos) << body;
}
