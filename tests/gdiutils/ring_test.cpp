// Ring and sector clipping: the crossings of a path with circles, turned
// squares and half-lines, their links and the traced piece; the bands of a circle about the
// fountain's centre, turned squares, the failure past 1,024 crossings, and
// the pieces against those of the weld (path AND outer curve, minus the
// inner curve) and of two half-plane cuts on seeded shapes.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "gdiutils/gduband.h"
#include "gdiutils/gduclip.h"
#include "gdiutils/gducombine.h"
#include "gdiutils/gduring.h"
#include "oracle.h"

namespace {

struct Piece {
  int result = 0;
  OraclePath path;
};

Piece Clip(int kind, const OraclePath& p, LONG cx, LONG cy, LONG outer, LONG inner, const XfMatrix* turn = nullptr) {
  std::vector<PathPoint> out(4096);
  std::vector<BYTE> t(4096);
  int n = -1;
  Piece piece;
  piece.result = GduClipToRing(kind, p.points.data(), p.types.data(), p.count(), cx, cy, outer, inner, turn,
                               out.data(), t.data(), &n);
  for (int i = 0; i < n; ++i) piece.path.Add(out[size_t(i)].x, out[size_t(i)].y, t[size_t(i)]);
  return piece;
}

// The same band cut with the weld: the ring curve AND the path, then the
// result minus the inner curve.  0 when a weld fails.
Piece WeldClip(int kind, const OraclePath& p, LONG cx, LONG cy, LONG outer, LONG inner, const XfMatrix* turn) {
  Piece piece;
  OraclePath cur = p;
  const LONG radii[2] = {outer, inner};
  for (int stage = 0; stage < 2; ++stage) {
    LONG r = radii[stage];
    if (stage == 0 && r == INT32_MAX) continue;
    if (stage == 1 && r <= 0) continue;
    std::vector<PathPoint> work(cur.points.size() + 16);
    std::vector<BYTE> workTypes(work.size());
    int n = 0;
    if (kind == GDU_RING_CIRCLE) GduRingCircle(cx, cy, r, work.data(), workTypes.data(), &n);
    else GduRingSquare(cx, cy, r, turn, work.data(), workTypes.data(), &n);
    int curveNodes = n;
    for (int i = 0; i < cur.count(); ++i) {
      work[size_t(n)] = cur.points[size_t(i)];
      workTypes[size_t(n++)] = cur.types[size_t(i)];
    }
    int bounds[3] = {0, curveNodes, n};
    std::vector<PathPoint> out(4000);
    std::vector<BYTE> outTypes(4000);
    int got = 0, ok = 0;
    if (!GduClipPathFloat(work.data(), workTypes.data(), n, bounds, stage == 0 ? 1 : 3, out.data(), outTypes.data(),
                          4000, &got, &ok))
      return piece;
    if (!ok) got = 0;
    cur = OraclePath();
    for (int i = 0; i < got; ++i) cur.Add(out[size_t(i)].x, out[size_t(i)].y, outTypes[size_t(i)]);
    if (got == 0) break;
  }
  piece.result = 1;
  piece.path = cur;
  return piece;
}

void ExpectCircle(const OraclePath& p, int at, LONG cx, LONG cy, LONG r) {
  ASSERT_GE(p.count(), at + 13);
  EXPECT_EQ(p.types[size_t(at)], 0x1C);
  EXPECT_EQ(p.points[size_t(at)].x, cx + r);
  EXPECT_EQ(p.points[size_t(at)].y, cy);
  EXPECT_EQ(p.types[size_t(at + 12)], 0x98);
  EXPECT_EQ(p.points[size_t(at + 3)].y, cy + r);
}

// A circle of radius R about the fountain's centre: the bands outside it are
// empty, the band whose curves enclose R is the inner ring circle and the
// path circle, later bands are their two ring circles (outer first) and
// the last the central disc.
TEST(RingClipTest, CircleAboutTheCentreGivesWholeRingCircles) {
  const LONG cx = 12800, cy = 12800, R = 5000;
  OraclePath circle = Circle(cx, cy, R);
  struct Band {
    LONG outer, inner;
    int nodes;
  } bands[] = {{INT32_MAX, 8000, 0}, {8000, 6000, 0}, {6000, 4000, 13 + 13}, {4000, 2000, 26}, {2000, 0, 13}};
  for (const Band& b : bands) {
    SCOPED_TRACE(testing::Message() << b.outer << ".." << b.inner);
    Piece piece = Clip(GDU_RING_CIRCLE, circle, cx, cy, b.outer, b.inner);
    ASSERT_EQ(piece.result, 1);
    ASSERT_EQ(piece.path.count(), b.nodes);
    if (b.outer == 6000) {
      ExpectCircle(piece.path, 0, cx, cy, 4000);
      for (int i = 0; i < circle.count(); ++i) {
        EXPECT_EQ(piece.path.points[size_t(13 + i)].x, circle.points[size_t(i)].x);
        EXPECT_EQ(piece.path.points[size_t(13 + i)].y, circle.points[size_t(i)].y);
      }
    } else if (b.nodes == 26) {
      ExpectCircle(piece.path, 0, cx, cy, b.outer);
      ExpectCircle(piece.path, 13, cx, cy, b.inner);
    } else if (b.nodes == 13) {
      ExpectCircle(piece.path, 0, cx, cy, b.outer);
    }
  }
}

// A square ring turned by 45 degrees has its corners on the axes through
// the centre at r x sqrt 2; unturned they lie on the diagonals.
TEST(RingClipTest, TurnedSquareCorners) {
  const LONG cx = 12800, cy = 12800, r = 3000;
  OraclePath big = Square(1000, 1000, 24000, 24000);
  XfMatrix turn;
  XfSetIdentity(&turn);
  XfRotateAbout(&turn, 45000000, cx, cy);
  Piece piece = Clip(GDU_RING_SQUARE, big, cx, cy, r, 0, &turn);
  ASSERT_EQ(piece.result, 1);
  ASSERT_EQ(piece.path.count(), 5);
  const LONG d = static_cast<LONG>(std::lround(r * std::sqrt(2.0)));
  for (int i = 0; i < 4; ++i) {
    const PathPoint& p = piece.path.points[size_t(i)];
    bool onAxis = (p.x == cx && std::abs(std::abs(p.y - cy) - d) <= 1) ||
                  (p.y == cy && std::abs(std::abs(p.x - cx) - d) <= 1);
    EXPECT_TRUE(onAxis) << p.x << "," << p.y;
  }
  EXPECT_EQ(piece.path.types[0], 0x1C);
  EXPECT_EQ(piece.path.types[4], 0x48);
  XfMatrix none;
  XfSetIdentity(&none);
  Piece upright = Clip(GDU_RING_SQUARE, big, cx, cy, r, 0, &none);
  ASSERT_EQ(upright.path.count(), 5);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(std::abs(upright.path.points[size_t(i)].x - cx), r);
    EXPECT_EQ(std::abs(upright.path.points[size_t(i)].y - cy), r);
  }
}

// More than 1,024 crossings with one ring curve fail the clip, and the
// radial fountain stops there.
TEST(RingClipTest, TooManyCrossingsFail) {
  OraclePath teeth;
  const int n = 1200;
  for (int i = 0; i < n; ++i) {
    double a = 2 * M_PI * i / n;
    LONG r = i % 2 ? 9000 : 11000;
    LONG x = 12800 + static_cast<LONG>(std::lround(r * std::cos(a))), y = 12800 + static_cast<LONG>(std::lround(r * std::sin(a)));
    if (i == 0) teeth.Move(x, y);
    else teeth.Line(x, y);
  }
  teeth.Close();
  EXPECT_EQ(Clip(GDU_RING_CIRCLE, teeth, 12800, 12800, 10000, 0).result, 0);
  // A path that crosses nothing is clipped as before.
  Piece fine = Clip(GDU_RING_CIRCLE, Circle(12800, 12800, 8000), 12800, 12800, 10000, 0);
  EXPECT_EQ(fine.result, 1);
}

// The new clip and the weld's give the same pieces, pixel for pixel away
// from the outlines, on seeded shapes and bands of both ring kinds.
TEST(RingClipTest, PiecesMatchTheWeldsOnSeededShapes) {
  std::vector<std::pair<std::string, OraclePath>> shapes;
  for (uint32_t seed = 1; seed <= 6; ++seed)
    shapes.push_back({"star " + std::to_string(seed), StarPolygon(seed, 20 + 30 * int(seed), 12000 + 100 * int(seed),
                                                                  12500, 3000, 11000)});
  shapes.push_back({"circle", Circle(13000, 12000, 9000)});
  OraclePath two = Square(2000, 2000, 11000, 11000);
  two.Append(Circle(17000, 17000, 6000));
  shapes.push_back({"square and circle", two});
  const LONG cx = 12600, cy = 12900;
  const LONG radii[] = {INT32_MAX, 11000, 8000, 5500, 3000, 1200, 0};
  int compared = 0;
  for (const auto& [name, shape] : shapes) {
    for (int kind : {GDU_RING_CIRCLE, GDU_RING_SQUARE}) {
      XfMatrix turn;
      XfSetIdentity(&turn);
      XfRotateAbout(&turn, 30000000, cx, cy);
      for (size_t b = 0; b + 1 < std::size(radii); ++b) {
        SCOPED_TRACE(testing::Message() << name << " kind " << kind << " band " << b);
        Piece mine = Clip(kind, shape, cx, cy, radii[b], radii[b + 1], &turn);
        Piece weld = WeldClip(kind, shape, cx, cy, radii[b], radii[b + 1], &turn);
        ASSERT_EQ(mine.result, 1);
        if (!weld.result) continue;
        ++compared;
        Coverage a = Rasterise(mine.path), w = Rasterise(weld.path), near;
        MarkNearOutline(shape, 1.5, &near);
        MarkNearOutline(mine.path, 1.5, &near);
        MarkNearOutline(weld.path, 1.5, &near);
        int differ = 0;
        for (size_t i = 0; i < a.size(); ++i) differ += !near[i] && a[i] != w[i];
        EXPECT_EQ(differ, 0);
      }
    }
  }
  EXPECT_GT(compared, 60);
}

Piece Sector(const OraclePath& p, LONG cx, LONG cy, LONG a, LONG b) {
  std::vector<PathPoint> out(4096);
  std::vector<BYTE> t(4096);
  int n = -1;
  Piece piece;
  piece.result = GduClipToSector(p.points.data(), p.types.data(), p.count(), cx, cy, a, b, out.data(), t.data(), &n);
  for (int i = 0; i < n; ++i) piece.path.Add(out[size_t(i)].x, out[size_t(i)].y, t[size_t(i)]);
  return piece;
}

// The part of the path on one side of the line through the centre in
// direction `angle`: counter-clockwise of it (left) or clockwise, by the
// band clip's steps in the turned frame.
int HalfPlane(const OraclePath& path, LONG cx, LONG cy, LONG angle, bool left, OraclePath* out) {
  const int count = path.count();
  std::vector<PathPoint> turned(path.points);
  XfMatrix m;
  XfSetIdentity(&m);
  XfTranslate(&m, -cx, -cy);
  XfRotate(&m, -angle);
  XfTransformPoints(turned.data(), &m, count);
  std::vector<GduLineCrossing> cross(kGduMaxCrossings);
  int n = 0;
  if (!GduFindLineCrossings(0, turned.data(), path.types.data(), count, cross.data(), &n)) return 0;
  int inside[kGduMaxInside];
  int insideN = 0;
  std::vector<PathPoint> op(4096);
  std::vector<BYTE> ot(4096);
  int on = 0;
  int r;
  if (left) {
    GduFlipLineCrossings(cross.data(), n);
    GduLinkBandCrossings(turned.data(), path.types.data(), count, cross.data(), n, 0, nullptr, 0, INT32_MAX, inside,
                         &insideN);
    r = GduBuildBandPiece(path.points.data(), path.types.data(), count, cross.data(), n, nullptr, 0, inside, insideN,
                          op.data(), ot.data(), &on);
  } else {
    GduLinkBandCrossings(turned.data(), path.types.data(), count, nullptr, 0, INT32_MIN, cross.data(), n, 0, inside,
                         &insideN);
    r = GduBuildBandPiece(path.points.data(), path.types.data(), count, nullptr, 0, cross.data(), n, inside, insideN,
                          op.data(), ot.data(), &on);
  }
  *out = OraclePath();
  for (int i = 0; i < on; ++i) out->Add(op[size_t(i)].x, op[size_t(i)].y, ot[size_t(i)]);
  return r;
}

// A square about the centre cut to a quarter turn: the piece runs through
// the centre (the crossings there are within 4 units of it) and covers the
// square's quarter.
TEST(SectorClipTest, QuarterOfASquareRunsThroughTheCentre) {
  const LONG cx = 12800, cy = 12800;
  OraclePath square = Square(2800, 2800, 22800, 22800);
  Piece piece = Sector(square, cx, cy, 0, 90000000);
  ASSERT_EQ(piece.result, 1);
  bool centre = false;
  for (const PathPoint& p : piece.path.points) centre = centre || (p.x == cx && p.y == cy);
  EXPECT_TRUE(centre);
  EXPECT_EQ(piece.path.types.back() & (PATH_CLOSED | PATH_PIECE), PATH_CLOSED);
  OraclePath quarter = Square(cx, cy, 22800, 22800);
  Coverage got = Rasterise(piece.path), want = Rasterise(quarter), near;
  MarkNearOutline(quarter, 1.0, &near);
  int differ = 0;
  for (size_t i = 0; i < got.size(); ++i) differ += !near[i] && got[i] != want[i];
  EXPECT_EQ(differ, 0);
  EXPECT_GT(CountSet(got), 9000);
}

// The sectors and the two half-plane cuts give the same pieces, and the
// sectors of a full turn tile the path.
TEST(SectorClipTest, PiecesMatchTwoHalfPlaneCutsOnSeededShapes) {
  std::vector<std::pair<std::string, OraclePath>> shapes;
  for (uint32_t seed = 1; seed <= 5; ++seed)
    shapes.push_back({"star " + std::to_string(seed), StarPolygon(seed, 30 * int(seed), 12000 + 150 * int(seed),
                                                                  12500, 2000, 11000)});
  OraclePath two = Square(2000, 2000, 11000, 11000);
  two.Append(Circle(17000, 16000, 6000));
  shapes.push_back({"square and circle", two});
  const LONG cx = 12600, cy = 12900;
  int compared = 0;
  for (const auto& [name, shape] : shapes) {
    Coverage whole = Rasterise(shape), sum(whole.size(), 0), nearAll;
    MarkNearOutline(shape, 1.5, &nearAll);
    const int sectors = 7;
    for (int k = 0; k < sectors; ++k) {
      LONG a = static_cast<LONG>(int64_t(360000000) * k / sectors + 5000000);
      LONG b = static_cast<LONG>(int64_t(360000000) * (k + 1) / sectors + 5000000);
      b %= 360000000;
      SCOPED_TRACE(testing::Message() << name << " sector " << k);
      Piece mine = Sector(shape, cx, cy, a, b);
      ASSERT_EQ(mine.result, 1);
      OraclePath half, cut;
      Coverage m = Rasterise(mine.path), near;
      MarkNearOutline(mine.path, 1.5, &nearAll);
      for (size_t i = 0; i < m.size(); ++i) sum[i] += m[i];
      if (!HalfPlane(shape, cx, cy, a, true, &half) || !HalfPlane(half, cx, cy, b, false, &cut)) continue;
      ++compared;
      Coverage w = Rasterise(cut);
      MarkNearOutline(shape, 1.5, &near);
      MarkNearOutline(mine.path, 1.5, &near);
      MarkNearOutline(cut, 1.5, &near);
      int differ = 0;
      for (size_t i = 0; i < m.size(); ++i) differ += !near[i] && m[i] != w[i];
      EXPECT_EQ(differ, 0);
    }
    int differ = 0;
    for (size_t i = 0; i < sum.size(); ++i) differ += !nearAll[i] && sum[i] != whole[i];
    EXPECT_EQ(differ, 0) << name;
  }
  EXPECT_GT(compared, 30);
}

}  // namespace
