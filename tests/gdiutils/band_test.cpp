// Band clipping and the cutting of fills into pieces, checked on node types
// and against the raster oracle.
#include <gtest/gtest.h>

#include <vector>

#include "gdiutils/gduband.h"
#include "oracle.h"

namespace {

OraclePath Clip(const OraclePath& p, GduBand band, int* result = nullptr) {
  OraclePath out;
  out.points.resize(4096);
  out.types.resize(4096);
  int n = 0;
  int r = GduClipToBand(p.points.data(), p.types.data(), p.count(), out.points.data(), out.types.data(), &n, &band);
  if (result) *result = r;
  out.points.resize(static_cast<size_t>(n));
  out.types.resize(static_cast<size_t>(n));
  return out;
}

TEST(BandClipTest, SquareCutThroughItsMiddle) {
  OraclePath sq = Square(0, 0, 1000, 1000);
  int r = 0;
  OraclePath piece = Clip(sq, {300, 700, 1}, &r);
  ASSERT_EQ(r, 1);
  EXPECT_EQ(piece.types, (std::vector<BYTE>{0x0C, 0x44, 0x44, 0x44, 0x48}));
  for (const PathPoint& p : piece.points) {
    EXPECT_TRUE(p.y == 300 || p.y == 700);
    EXPECT_TRUE(p.x == 0 || p.x == 1000);
  }
  // The other axis gives the same shape turned.
  piece = Clip(sq, {300, 700, 2}, &r);
  ASSERT_EQ(r, 1);
  ASSERT_EQ(piece.count(), 5);
  for (const PathPoint& p : piece.points) EXPECT_TRUE(p.x == 300 || p.x == 700);
}

TEST(BandClipTest, InsideUnchangedAndCountLimits) {
  OraclePath sq = Square(0, 0, 1000, 1000);
  int r = 0;
  OraclePath piece = Clip(sq, {-10, 2000, 1}, &r);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(piece.types, sq.types);
  std::vector<PathPoint> big(8192, PathPoint{0, 0});
  std::vector<BYTE> bigTypes(8192, PATH_LINE);
  bigTypes[0] = PATH_MOVE;
  std::vector<PathPoint> out(4096);
  std::vector<BYTE> outTypes(4096);
  int n = 0;
  GduBand band = {0, 10, 1};
  EXPECT_EQ(GduClipToBand(big.data(), bigTypes.data(), 8192, out.data(), outTypes.data(), &n, &band), 0);
  EXPECT_EQ(GduClipToBand(big.data(), bigTypes.data(), 0, out.data(), outTypes.data(), &n, &band), 0);
  // A vertex touching the edge from inside gives no crossing.
  OraclePath diamond;
  diamond.Move(500, 0);
  diamond.Line(1000, 500);
  diamond.Line(500, 1000);
  diamond.Line(0, 500);
  diamond.Close();
  piece = Clip(diamond, {0, 2000, 1}, &r);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(piece.count(), diamond.count());
}

TEST(BandClipTest, MatchesTheOracleOnCurvesAndPolygons) {
  OraclePath shapes[] = {Circle(12000, 12000, 9000), StarPolygon(3, 200, 12800, 12800, 3000, 12000)};
  GduBand bands[] = {{5000, 9000, 1}, {11050, 20000, 2}, {-100, 12000, 1}};
  for (const OraclePath& s : shapes) {
    Coverage cs = Rasterise(s);
    for (const GduBand& b : bands) {
      int r = 0;
      OraclePath piece = Clip(s, b, &r);
      ASSERT_EQ(r, 1);
      Coverage got = Rasterise(piece), near;
      MarkNearOutline(s, 1.0, &near);
      MarkNearOutline(piece, 1.0, &near);
      int bad = 0;
      for (int row = 0; row < kOracleSize; ++row)
        for (int col = 0; col < kOracleSize; ++col) {
          int i = row * kOracleSize + col;
          double v = (b.axis == 1 ? row : col) * double(kOraclePixel) + kOraclePixel / 2.0;
          uint8_t want = cs[i] && v > b.low && v < b.high;
          if (!near[i] && got[i] != want) ++bad;
        }
      EXPECT_EQ(bad, 0);
    }
  }
}

struct Pieces {
  std::vector<OraclePath> list;
  int largest = 0;
};

int32_t Keep(const PathPoint* p, const BYTE* t, int32_t n, uintptr_t user) {
  Pieces* ps = reinterpret_cast<Pieces*>(user);
  OraclePath piece;
  for (int i = 0; i < n; ++i) piece.Add(p[i].x, p[i].y, t[i]);
  ps->list.push_back(piece);
  if (n > ps->largest) ps->largest = n;
  return 1;
}

// The pieces tile the path: no pixel is covered twice, and together they
// cover the path, away from every outline.
void ExpectTiling(const OraclePath& path, const std::vector<OraclePath>& pieces) {
  Coverage want = Rasterise(path), sum(want.size(), 0), near;
  MarkNearOutline(path, 1.0, &near);
  for (const OraclePath& p : pieces) {
    Coverage c = Rasterise(p);
    for (size_t i = 0; i < c.size(); ++i) sum[i] += c[i];
    MarkNearOutline(p, 1.0, &near);
  }
  int overlap = 0, missing = 0;
  for (size_t i = 0; i < sum.size(); ++i) {
    if (sum[i] > 1) ++overlap;
    if (!near[i] && sum[i] != want[i]) ++missing;
  }
  EXPECT_EQ(overlap, 0);
  EXPECT_EQ(missing, 0);
}

TEST(FillPiecesTest, LargePathIsCutIntoTilingPieces) {
  OraclePath star = StarPolygon(11, 4999, 12800, 12800, 6000, 12000);
  ASSERT_EQ(star.count(), 5000);
  Pieces ps;
  ASSERT_EQ(GduEnumFillPieces(star.points.data(), star.types.data(), star.count(), 1500, Keep,
                              reinterpret_cast<uintptr_t>(&ps)),
            1);
  EXPECT_GT(ps.list.size(), 3u);
  EXPECT_LE(ps.largest, 1500);
  ExpectTiling(star, ps.list);
}

TEST(FillPiecesTest, SmallAndRefusedPaths) {
  OraclePath sq = Square(0, 0, 100, 100);
  Pieces ps;
  uintptr_t u = reinterpret_cast<uintptr_t>(&ps);
  ASSERT_EQ(GduEnumFillPieces(sq.points.data(), sq.types.data(), sq.count(), 10, Keep, u), 1);
  ASSERT_EQ(ps.list.size(), 1u);
  EXPECT_EQ(ps.list[0].types, sq.types);
  std::vector<PathPoint> big(10000, PathPoint{5, 5});
  std::vector<BYTE> bigTypes(10000, PATH_LINE);
  bigTypes[0] = PATH_MOVE;
  big[1] = {1000, 1000};
  bigTypes.back() |= PATH_CLOSED;
  EXPECT_EQ(GduSplitFillPath(big.data(), bigTypes.data(), 10000, 1500, Keep, u), 0);
  // Only open subpaths past the limit: the band clips keep nothing.
  ps.list.clear();
  OraclePath open;
  for (int i = 0; i < 40; ++i) open.Add(i * 100, (i % 2) * 500, i == 0 ? PATH_MOVE : PATH_LINE);
  ASSERT_EQ(GduEnumFillPieces(open.points.data(), open.types.data(), open.count(), 10, Keep, u), 1);
  for (const OraclePath& p : ps.list) EXPECT_EQ(p.count(), 0);
}

// Degenerate fills: many nodes on one point, on one line, or in a box of
// one unit.  A box that cannot be halved is refused at once (halving it
// would keep every node in both halves, doubling the work per level); a flat
// path is cut like any other.
TEST(FillPiecesTest, DegeneratePathsEndPromptly) {
  struct Case {
    const char* name;
    int dx, dy;  // the step between the two places the path goes between
    int want;
  } cases[] = {{"one point", 0, 0, 0}, {"one-unit box", 1, 1, 0}, {"vertical line", 0, 7000, 1},
               {"horizontal line", 9000, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OraclePath path;
    for (int i = 0; i < 60; ++i) path.Add(100 + (i % 2) * c.dx, 200 + (i % 2) * c.dy, i == 0 ? PATH_MOVE : PATH_LINE);
    path.types.back() |= PATH_CLOSED;
    Pieces ps;
    EXPECT_EQ(GduEnumFillPieces(path.points.data(), path.types.data(), path.count(), 8, Keep,
                                reinterpret_cast<uintptr_t>(&ps)),
              c.want);
    if (c.want) EXPECT_LE(ps.largest, 8);
  }
  // A square holding a knot of coincident nodes still comes out in pieces
  // that fit.
  OraclePath knot = Square(0, 0, 100, 100);
  knot.types.back() &= static_cast<BYTE>(~PATH_CLOSED);
  for (int i = 0; i < 100; ++i) knot.Add(50, 50, PATH_LINE);
  knot.types.back() |= PATH_CLOSED;
  Pieces ps;
  EXPECT_EQ(GduEnumFillPieces(knot.points.data(), knot.types.data(), knot.count(), 8, Keep,
                              reinterpret_cast<uintptr_t>(&ps)),
            1);
  EXPECT_LE(ps.largest, 8);
}

}  // namespace
