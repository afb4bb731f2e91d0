// Subpath tests, closing of open subpaths and splitting along the path.
#include <gtest/gtest.h>

#include <vector>

#include "gdiutils/gdufill.h"
#include "gdiutils/gdupath.h"

namespace {

// One-letter node types let the tables below read as node sequences.
const BYTE M = PATH_MOVE, L = PATH_LINE, C = PATH_CONTROL, E = PATH_CURVE_END, X = PATH_CLOSED;

// Both questions are asked of the same path, since one path may hold both kinds. A move-to
// followed at once by another counts as an open subpath, while line nodes without any move-to
// count as neither.
TEST(PathTest, OpenAndClosedSubpathTests) {
  struct Case {
    std::vector<BYTE> types;
    bool open, closed;
  } cases[] = {
      {{M, L, BYTE(L | X)}, false, true},
      {{M, L, M, BYTE(L | X)}, true, true},
      {{M, M, BYTE(L | X)}, true, true},
      {{L, L}, false, false},
      {{}, false, false},
      {{M, L, L}, true, false},
  };
  for (const Case& c : cases) {
    int n = static_cast<int>(c.types.size());
    EXPECT_EQ(GduPathHasOpenSubpath(c.types.data(), n), c.open ? 1 : 0);
    EXPECT_EQ(GduPathHasClosedSubpath(c.types.data(), n), c.closed ? 1 : 0);
  }
}

struct Closed {
  std::vector<PathPoint> p;
  std::vector<BYTE> t;
};

// An open subpath can grow by one closing node, hence the 8 spare entries, ample for these
// fixtures. The arrays are then cut to the count the call reports.
Closed Close(const std::vector<PathPoint>& pts, const std::vector<BYTE>& types) {
  Closed c;
  c.p.resize(pts.size() + 8);
  c.t.resize(pts.size() + 8);
  int n = -1;
  GduCloseOpenSubpaths(pts.data(), types.data(), static_cast<int>(pts.size()), c.p.data(), c.t.data(), &n);
  c.p.resize(static_cast<size_t>(n));
  c.t.resize(static_cast<size_t>(n));
  return c;
}

// The open subpath A, B gains a third node back at A, which pushes the closed one to index 3. Its
// nodes stay as they were, except that its move-to now carries the closed flag as well.
TEST(PathTest, CloseOpenSubpaths) {
  PathPoint A{1, 1}, B{2, 2}, Cp{3, 3}, D{4, 4};
  Closed r = Close({A, B, Cp, D}, {M, L, M, BYTE(L | X)});
  ASSERT_EQ(r.t.size(), 5u);
  EXPECT_EQ(r.t, (std::vector<BYTE>{BYTE(M | X), L, 0x48, BYTE(M | X), BYTE(L | X)}));
  EXPECT_EQ(r.p[2].x, A.x);
  EXPECT_EQ(r.p[3].x, Cp.x);

  // The lone move-to at A is dropped, so the result starts at B and closes on B: three nodes in,
  // three out.
  r = Close({A, B, Cp}, {M, M, L});
  ASSERT_EQ(r.t.size(), 3u);
  EXPECT_EQ(r.t, (std::vector<BYTE>{BYTE(M | X), L, 0x48}));
  EXPECT_EQ(r.p[0].x, B.x);
  EXPECT_EQ(r.p[2].x, B.x);

  // A trailing move-to has nothing to close and disappears, leaving two nodes.
  r = Close({A, B, Cp}, {M, BYTE(L | X), M});
  EXPECT_EQ(r.t, (std::vector<BYTE>{BYTE(M | X), BYTE(L | X)}));

  // Attribute bits of the input never reach the closing node.
  r = Close({A, B}, {BYTE(M | 0x33), BYTE(L | 0x33)});
  ASSERT_EQ(r.t.size(), 3u);
  EXPECT_EQ(r.t[2], 0x48);
}

// The first move-to is at index 1 and the next at index 6, for which 5 is expected. A lone line
// node gives 0, and the call still returns 1.
TEST(PathTest, FirstSubpathLength) {
  BYTE t[] = {L, M, L, C, C, E, M, L};
  int n = -1;
  EXPECT_EQ(GduFirstSubpathLength(t, 8, &n), 1);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(GduFirstSubpathLength(t, 1, &n), 1);
  EXPECT_EQ(n, 0);
}

struct Piece {
  std::vector<int> nodes;  // x of each point: the node index in the fixtures
  std::vector<BYTE> types;
};

// Split callback: `user` carries the address of the result vector. The nodes are copied out during
// the call, so the tests do not depend on how long the splitter's buffers live. Returning 1 lets
// the split go on.
int Collect(const PathPoint* p, const BYTE* t, int32_t n, uintptr_t user) {
  auto* out = reinterpret_cast<std::vector<Piece>*>(user);
  Piece piece;
  for (int i = 0; i < n; ++i) {
    piece.nodes.push_back(p[i].x);
    piece.types.push_back(t[i]);
  }
  out->push_back(piece);
  return 1;
}

struct Poly {
  std::vector<PathPoint> p;
  std::vector<BYTE> t;
};

// Each x equals the node's index, so a piece can be checked by its x values alone. The closed form
// only sets flags on the first and last node; it does not bring the last node back to the start
// position.
Poly Polyline(int n, bool closed) {
  Poly r;
  for (int i = 0; i < n; ++i) {
    r.p.push_back({i, i * 7});
    r.t.push_back(i == 0 ? BYTE(M | (closed ? X : 0)) : L);
  }
  if (closed) r.t.back() |= X;
  return r;
}

std::vector<int> Range(int a, int b) {
  std::vector<int> v;
  for (int i = a; i <= b; ++i) v.push_back(i);
  return v;
}

// With room for 8 nodes and no outline, each piece starts one node before the previous end: 0 to
// 7, then 6 to 13, so segment 6-7 is in both. With a dashed outline only the joint node is shared,
// 0 to 7 then 7 to 14, and no segment comes twice.
TEST(SplitPathTest, OpenPolylineWithAndWithoutOverlap) {
  Poly poly = Polyline(20, false);
  OutlineRecord dashed;
  OutlineRecordSetNone(&dashed);
  dashed.flags = OUTLINE_DASHED;
  struct Case {
    const OutlineRecord* outline;
    std::vector<std::vector<int>> pieces;
  } cases[] = {
      {nullptr, {Range(0, 7), Range(6, 13), Range(12, 19)}},
      {&dashed, {Range(0, 7), Range(7, 14), Range(14, 19)}},
  };
  for (const Case& c : cases) {
    std::vector<Piece> got;
    ASSERT_EQ(GduSplitPath(poly.p.data(), poly.t.data(), 20, 8, c.outline, Collect, reinterpret_cast<uintptr_t>(&got)), 1);
    ASSERT_EQ(got.size(), c.pieces.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].nodes, c.pieces[i]);
      EXPECT_TRUE(PathIsMove(got[i].types.front()));
      EXPECT_TRUE(got[i].types.front() & PATH_PIECE);
      EXPECT_TRUE(got[i].types.back() & PATH_PIECE);
    }
  }
}

TEST(SplitPathTest, ClosedPolylineStartsWithItsClosingSegment) {
  Poly poly = Polyline(20, true);
  std::vector<Piece> got;
  ASSERT_EQ(GduSplitPath(poly.p.data(), poly.t.data(), 20, 8, nullptr, Collect, reinterpret_cast<uintptr_t>(&got)), 1);
  // Node 19 takes the place of the move-to, node 0, and 18 goes before it: 18, 19, 1 to 6 fill the
  // room of 8. The last piece, 17 to 19, holds segment 18-19 again, so the pieces overlap across
  // the seam too.
  std::vector<int> first = {18, 19};
  for (int i = 1; i <= 6; ++i) first.push_back(i);
  std::vector<std::vector<int>> want = {first, Range(5, 12), Range(11, 18), Range(17, 19)};
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].nodes, want[i]);
    // A piece of a closed subpath is itself open, so the closed flag must be gone from every node.
    for (BYTE t : got[i].types) EXPECT_FALSE(t & PATH_CLOSED) << i;
  }
  EXPECT_EQ(got[0].types[0], PATH_MOVE | PATH_PIECE);
  EXPECT_TRUE(got[0].types[1] & PATH_PIECE);  // the copied last node of the subpath
}

TEST(SplitPathTest, PiecesNeverEndOnAControlNode) {
  Poly poly;
  poly.p.push_back({0, 0});
  poly.t.push_back(M);
  for (int i = 1; i <= 30; ++i) {
    poly.p.push_back({i, 0});
    // Ten curves of three nodes each after the move-to; the permitted cuts are at indexes
    // divisible by 3.
    poly.t.push_back(i % 3 == 0 ? E : C);
  }
  std::vector<Piece> got;
  ASSERT_EQ(GduSplitPath(poly.p.data(), poly.t.data(), 31, 8, nullptr, Collect, reinterpret_cast<uintptr_t>(&got)), 1);
  ASSERT_GT(got.size(), 1u);
  for (const Piece& pc : got) {
    EXPECT_LE(pc.nodes.size(), 8u);
    EXPECT_FALSE(PathIsControl(pc.types.back()));
  }
  // Reaching node 30 shows that the tail after the last cut was delivered as well.
  EXPECT_EQ(got.back().nodes.back(), 30);
}

TEST(SplitPathTest, RefusesInputItCannotCut) {
  Poly poly = Polyline(20, false);
  std::vector<Piece> got;
  uintptr_t u = reinterpret_cast<uintptr_t>(&got);
  EXPECT_EQ(GduSplitPath(poly.p.data(), poly.t.data(), 0, 8, nullptr, Collect, u), 1);  // empty path
  EXPECT_EQ(GduSplitPath(poly.p.data(), poly.t.data(), 20, 5, nullptr, Collect, u), 0);  // room below 8
  EXPECT_EQ(GduSplitPath(poly.p.data(), poly.t.data(), 20, 20, nullptr, Collect, u), 1);
  EXPECT_EQ(got.size(), 1u);  // small room is fine when every subpath fits
  // The previous call delivered a piece; clearing it lets the final check prove that the refused
  // calls deliver none.
  got.clear();
  EXPECT_EQ(GduSplitPath(poly.p.data() + 1, poly.t.data() + 1, 19, 8, nullptr, Collect, u), 0);  // no move-to
  std::vector<BYTE> bad(12, C);
  bad[0] = M;
  EXPECT_EQ(GduSplitPath(poly.p.data(), bad.data(), 12, 8, nullptr, Collect, u), 0);  // only control nodes
  EXPECT_TRUE(got.empty());
}

TEST(SplitPathTest, CallbackStopsTheSplit) {
  Poly poly = Polyline(20, false);
  int calls = 0;
  // Without captures the lambda converts to a plain function pointer, so the counter has to travel
  // through `user`.
  auto stop = [](const PathPoint*, const BYTE*, int32_t, uintptr_t user) -> int32_t {
    ++*reinterpret_cast<int*>(user);
    return 0;
  };
  EXPECT_EQ(GduSplitPath(poly.p.data(), poly.t.data(), 20, 8, nullptr, stop, reinterpret_cast<uintptr_t>(&calls)), 0);
  // This path needs three pieces at room 8, so a single call shows that returning 0 ends the split
  // at once.
  EXPECT_EQ(calls, 1);
}

}  // namespace
