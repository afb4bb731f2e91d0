#include "render/polyclip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/primmesh.h"
#include "mac/memory.h"

namespace {

ClipVertex V(float x, float y, float z, float w = 1.0f) {
  return {x, y, z, w, x, y, z, 0.0f, 0.0f, 1.0f};
}

// A plain clipper over growable arrays, written from the plane table, to
// compare against.
struct Window {
  float left, top, right, bottom;
};

float Distance(int plane, const ClipVertex& v, const Window& w) {
  switch (plane) {
    case 0: return v.z + 0.7f * v.w;
    case 1: return v.x - w.left * v.w;
    case 2: return w.right * v.w - v.x;
    case 3: return w.top * v.w - v.y;
    default: return v.y - w.bottom * v.w;
  }
}

bool In(int plane, const ClipVertex& v, const Window& w) {
  switch (plane) {
    case 0: return v.z >= -0.7f * v.w;
    case 1: return v.x >= w.left * v.w;
    case 2: return v.x <= w.right * v.w;
    case 3: return v.y <= w.top * v.w;
    default: return v.y >= w.bottom * v.w;
  }
}

ClipVertex Lerp(const ClipVertex& p, const ClipVertex& q, float t) {
  const float* a = &p.x;
  const float* b = &q.x;
  ClipVertex r;
  float* o = &r.x;
  for (int i = 0; i < 10; ++i) o[i] = a[i] + t * (b[i] - a[i]);
  return r;
}

std::vector<ClipVertex> Reference(std::vector<ClipVertex> poly, const Window& w) {
  for (int plane = 0; plane < 5 && !poly.empty(); ++plane) {
    std::vector<ClipVertex> out;
    for (size_t i = 0; i < poly.size(); ++i) {
      const ClipVertex& p = poly[(i + poly.size() - 1) % poly.size()];
      const ClipVertex& q = poly[i];
      if (In(plane, p, w) != In(plane, q, w)) {
        const float dp = Distance(plane, p, w), dq = Distance(plane, q, w);
        out.push_back(Lerp(p, q, dp / (dp - dq)));
      }
      if (In(plane, q, w)) out.push_back(q);
    }
    poly = out;
  }
  return poly;
}

// The reference lists the closing edge's crossing first; the clipper after
// the last vertex.  Compare as cycles from the clipper's first vertex.
void ExpectSamePolygon(const std::vector<ClipVertex>& expected, const ClipVertex* got, int32_t n,
                       bool attributes) {
  ASSERT_EQ((size_t)n, expected.size());
  if (n == 0) return;
  const int floats = attributes ? 10 : 4;
  auto same = [&](const ClipVertex& a, const ClipVertex& b) {
    for (int i = 0; i < floats; ++i)
      if (std::fabs((&a.x)[i] - (&b.x)[i]) > 1e-4f) return false;
    return true;
  };
  int shift = -1;
  for (int s = 0; s < n && shift < 0; ++s) {
    bool all = true;
    for (int i = 0; i < n && all; ++i) all = same(expected[(size_t)((i + s) % n)], got[i]);
    if (all) shift = s;
  }
  EXPECT_GE(shift, 0) << "clipped polygon differs from the reference";
}

class Clip : public ::testing::Test {
 protected:
  void SetUp() override { RndSetClipWindow(-1.0f, 1.0f, 1.0f, -1.0f); }
  void TearDown() override { TbLimitAllocations(-1); }
  const Window window_{-1.0f, 1.0f, 1.0f, -1.0f};
};

// A triangle whose edges cut three corners of the window and whose far
// corner lies behind the near plane: eight vertices, two more than the
// clipper's original room of twice the input.
const std::vector<ClipVertex> kEightFromThree = {
    V(-0.6212f, 2.3182f, 1.0485f), V(-1.6971f, -1.6971f, -1.4971f), V(2.3182f, -0.6212f, 1.0485f)};
// A diamond cutting all four corners, with one vertex of the octagon
// behind the near plane: nine vertices from four.
const std::vector<ClipVertex> kNineFromFour = {V(1.8f, 0.0f, 2.45f), V(0.0f, 1.8f, -0.25f),
                                               V(-1.8f, 0.0f, -1.15f), V(0.0f, -1.8f, 1.55f)};

TEST_F(Clip, ConvexPolygonsKeepEveryVertexInTheStaticBuffers) {
  for (const auto* poly : {&kEightFromThree, &kNineFromFour}) {
    const std::vector<ClipVertex> expected = Reference(*poly, window_);
    ASSERT_EQ(expected.size(), poly->size() + 5);  // the fixture really needs n + 5
    for (int attrs = 0; attrs < 2; ++attrs) {
      ClipVertex* out = nullptr;
      int32_t n = -1;
      ASSERT_EQ(RndClipPolygon(poly->data(), (int32_t)poly->size(), &out, &n, attrs, 1), kEngOK);
      EXPECT_EQ(RndIsStaticClipBuffer(out), 1);
      ExpectSamePolygon(expected, out, n, attrs != 0);
      RndFreeClipResult(out);  // a static buffer: nothing freed
    }
  }
}

TEST_F(Clip, NonConvexPolygonGrowsTheOutputBuffer) {
  // A star of 12 spikes reaching out of the window on every side: each
  // spike cut adds a vertex, far more than five for the whole polygon.
  std::vector<ClipVertex> star;
  for (int k = 0; k < 24; ++k) {
    const float a = 6.2831853f * (float)k / 24.0f + 0.1f;
    const float r = (k % 2) ? 0.5f : 3.0f;
    star.push_back(V(r * std::cos(a), r * std::sin(a), 0.0f));
  }
  const std::vector<ClipVertex> expected = Reference(star, window_);
  ASSERT_GT(expected.size(), star.size() + 5);
  for (int allowStatic = 0; allowStatic < 2; ++allowStatic) {
    ClipVertex* out = nullptr;
    int32_t n = 0;
    ASSERT_EQ(RndClipPolygon(star.data(), (int32_t)star.size(), &out, &n, 1, allowStatic), kEngOK);
    EXPECT_EQ(RndIsStaticClipBuffer(out), 0);
    ExpectSamePolygon(expected, out, n, true);
    RndFreeClipResult(out);
  }
  // A non-convex quadrilateral may not fit the static buffers either: the
  // work moves into a grown buffer instead of dropping vertices.
  const std::vector<ClipVertex> zigzag = {V(-3, 0.9f, 0), V(3, 0.9f, 0), V(-3, -0.9f, 0),
                                          V(3, -0.9f, 0)};
  ClipVertex* out = nullptr;
  int32_t n = 0;
  ASSERT_EQ(RndClipPolygon(zigzag.data(), 4, &out, &n, 0, 1), kEngOK);
  ExpectSamePolygon(Reference(zigzag, window_), out, n, false);
  RndFreeClipResult(out);
}

TEST_F(Clip, SeededPolygonsMatchTheReference) {
  std::mt19937 rng(1234);
  std::uniform_real_distribution<float> coord(-3.0f, 3.0f), wd(0.2f, 2.0f), count(3.0f, 12.99f);
  const Window windows[] = {{-1, 1, 1, -1}, {-0.5f, 0.25f, 0.75f, -1.5f}};
  for (const Window& w : windows) {
    RndSetClipWindow(w.left, w.top, w.right, w.bottom);
    for (int trial = 0; trial < 300; ++trial) {
      std::vector<ClipVertex> poly;
      const int n = (int)count(rng);
      for (int i = 0; i < n; ++i) {
        ClipVertex v = V(coord(rng), coord(rng), coord(rng), wd(rng));
        v.nx = coord(rng);
        poly.push_back(v);
      }
      ClipVertex* out = nullptr;
      int32_t got = 0;
      ASSERT_EQ(RndClipPolygon(poly.data(), n, &out, &got, 1, trial % 2), kEngOK);
      ExpectSamePolygon(Reference(poly, w), out, got, true);
      if (got == 0) EXPECT_EQ(out, nullptr);
      RndFreeClipResult(out);
    }
  }
}

TEST_F(Clip, PlaneTestsAndIntersections) {
  // Vertices on the window edges and the near plane are inside: unchanged.
  const std::vector<ClipVertex> onEdges = {V(-1, -1, -0.7f), V(1, -1, 0), V(1, 1, 0), V(-1, 1, 0)};
  ClipVertex* out = nullptr;
  int32_t n = 0;
  ASSERT_EQ(RndClipPolygon(onEdges.data(), 4, &out, &n, 0, 1), kEngOK);
  ASSERT_EQ(n, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i].x, onEdges[(size_t)i].x);
  // Wholly outside one plane: nothing, and no buffer to free.
  const std::vector<ClipVertex> right = {V(2, 0, 0), V(3, 0, 0), V(2, 0.5f, 0)};
  ASSERT_EQ(RndClipPolygon(right.data(), 3, &out, &n, 0, 0), kEngOK);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(n, 0);
  // A face straddling the near plane is cut at z = -0.7 w, with its
  // attributes interpolated at the same place.
  const std::vector<ClipVertex> straddle = {V(0, 0, 0.3f), V(0.5f, 0, -1.7f), V(0, 0.5f, 0.3f)};
  ASSERT_EQ(RndClipPolygon(straddle.data(), 3, &out, &n, 1, 1), kEngOK);
  ASSERT_EQ(n, 4);
  int cut = 0;
  for (int i = 0; i < n; ++i) {
    if (std::fabs(out[i].z + 0.7f) < 1e-6f) {
      ++cut;
      EXPECT_NEAR(out[i].pz, -0.7f, 1e-6f);
    }
  }
  EXPECT_EQ(cut, 2);
}

TEST_F(Clip, OutOfMemoryLeavesNothingAllocated) {
  std::vector<ClipVertex> big(6, V(0, 0, 0));
  for (int limit = 0; limit < 2; ++limit) {
    TbLimitAllocations(limit);
    ClipVertex* out = (ClipVertex*)1;
    int32_t n = 5;
    EXPECT_EQ(RndClipPolygon(big.data(), 6, &out, &n, 0, 0), kEngOutOfMemory);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(n, 0);
    TbLimitAllocations(-1);
  }
  // Growing a full buffer can fail too.
  std::vector<ClipVertex> star;
  for (int k = 0; k < 24; ++k) {
    const float a = 6.2831853f * (float)k / 24.0f + 0.1f;
    const float r = (k % 2) ? 0.5f : 3.0f;
    star.push_back(V(r * std::cos(a), r * std::sin(a), 0.0f));
  }
  TbLimitAllocations(2);
  ClipVertex* out = nullptr;
  int32_t n = 0;
  EXPECT_EQ(RndClipPolygon(star.data(), 24, &out, &n, 0, 0), kEngOutOfMemory);
  EXPECT_EQ(out, nullptr);
}

// --- Mesh copy ------------------------------------------------------------------

Mesh* PentagonPrism() {
  // A mesh with a five-edged face (allocated lists) and the box's faces.
  Mesh* m = EngNewMesh(5, 5, 1);
  if (!m) return nullptr;
  for (uint16_t i = 0; i < 5; ++i) {
    const float a = 1.2566371f * i;
    m->positions[i] = {std::cos(a), std::sin(a), 0.0f};
    m->normals[i] = {0.0f, 0.0f, 1.0f};
    m->vertexFlags[i] = kVertexHard;
    m->edges[i] = {i, (uint16_t)((i + 1) % 5), 0};
  }
  if (EngSetFaceEdgeCount(&m->faces[0], 5) != kEngOK) {
    EngDisposeMesh(&m);
    return nullptr;
  }
  for (uint16_t i = 0; i < 5; ++i) {
    EngFaceEdges(&m->faces[0])[i] = i;
    EngFaceNeighbours(&m->faces[0])[i] = kNoFace;
  }
  m->twoSided = 1;
  m->startCap = 1;
  EngMeshFaceNormals(m);
  return m;
}

void ExpectSameMesh(const Mesh* a, const Mesh* b) {
  ASSERT_EQ(a->vertexCount, b->vertexCount);
  ASSERT_EQ(a->edgeCount, b->edgeCount);
  ASSERT_EQ(a->faceCount, b->faceCount);
  EXPECT_EQ(a->twoSided, b->twoSided);
  EXPECT_EQ(a->keepFirstFace, b->keepFirstFace);
  EXPECT_EQ(a->startCap, b->startCap);
  EXPECT_EQ(a->endCap, b->endCap);
  for (int i = 0; i < a->vertexCount; ++i) {
    EXPECT_EQ(a->positions[i].x, b->positions[i].x);
    EXPECT_EQ(a->normals[i].z, b->normals[i].z);
    EXPECT_EQ(a->vertexFlags[i], b->vertexFlags[i]);
  }
  for (int i = 0; i < a->edgeCount; ++i) EXPECT_EQ(a->edges[i].v1, b->edges[i].v1);
  for (int f = 0; f < a->faceCount; ++f) {
    const MeshFace& fa = a->faces[f];
    const MeshFace& fb = b->faces[f];
    ASSERT_EQ(fa.edgeCount, fb.edgeCount);
    EXPECT_EQ(fa.flags, fb.flags);
    EXPECT_EQ(fa.normal.z, fb.normal.z);
    EXPECT_EQ(fa.planeDistance, fb.planeDistance);
    for (int k = 0; k < fa.edgeCount; ++k) {
      EXPECT_EQ(EngFaceEdges(&fa)[k], EngFaceEdges(&fb)[k]);
      EXPECT_EQ(EngFaceNeighbours(&fa)[k], EngFaceNeighbours(&fb)[k]);
    }
  }
}

TEST(MeshCopy, CopiesEveryArrayIntoNewStorage) {
  Mesh* src = PentagonPrism();
  ASSERT_NE(src, nullptr);
  Mesh* copy = EngCopyMesh(src);
  ASSERT_NE(copy, nullptr);
  ExpectSameMesh(src, copy);
  EXPECT_NE(copy->positions, src->positions);
  EXPECT_NE(copy->faces[0].edgeList.array, src->faces[0].edgeList.array);
  EXPECT_NE(copy->faces[0].neighbours.array, src->faces[0].neighbours.array);
  EXPECT_EQ(copy->searchTree, nullptr);
  EngDisposeMesh(&copy);
  Mesh* box = EngBuildBoxMesh(-1, 2, -3, 4, -5, 6);
  ASSERT_NE(box, nullptr);
  copy = EngCopyMesh(box);
  ASSERT_NE(copy, nullptr);
  ExpectSameMesh(box, copy);
  EngDisposeMesh(&copy);
  EngDisposeMesh(&box);
  EngDisposeMesh(&src);
  EXPECT_EQ(EngCopyMesh(nullptr), nullptr);
}

TEST(MeshCopy, AFailedCopyFreesItselfAndLeavesTheSourceWhole) {
  Mesh* src = PentagonPrism();
  ASSERT_NE(src, nullptr);
  Mesh* copy = nullptr;
  int failures = 0;
  for (int limit = 0; limit < 20 && !copy; ++limit) {
    TbLimitAllocations(limit);
    copy = EngCopyMesh(src);
    TbLimitAllocations(-1);
    if (!copy) {
      ++failures;
      Mesh* check = PentagonPrism();
      ASSERT_NE(check, nullptr);
      ExpectSameMesh(check, src);
      EngDisposeMesh(&check);
    }
  }
  EXPECT_GE(failures, 3);  // the mesh (one block with its arrays) and the long face lists
  ASSERT_NE(copy, nullptr);
  ExpectSameMesh(src, copy);
  EngDisposeMesh(&copy);
  EngDisposeMesh(&src);
}

}  // namespace
