#include "engine/mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "mac/memory.h"

namespace {

using Loop = std::vector<uint16_t>;
struct FaceDesc {
  std::vector<Loop> loops;  // outer boundary first, then holes
  bool smooth = true;
};

// Builds a mesh from faces given as vertex loops: each loop's consecutive
// vertices (and its last and first) become edges, shared edges are made
// once, and each face slot links to the other face that holds the same edge.
Mesh* BuildMesh(const std::vector<Vec3>& positions, const std::vector<FaceDesc>& faces) {
  std::map<std::pair<uint16_t, uint16_t>, uint16_t> edgeIndex;
  std::vector<MeshEdge> edges;
  std::vector<std::vector<uint16_t>> faceEdges;
  for (const FaceDesc& f : faces) {
    std::vector<uint16_t> list;
    for (const Loop& loop : f.loops)
      for (size_t i = 0; i < loop.size(); ++i) {
        uint16_t a = loop[i], b = loop[(i + 1) % loop.size()];
        auto key = std::make_pair(std::min(a, b), std::max(a, b));
        auto it = edgeIndex.find(key);
        if (it == edgeIndex.end()) {
          it = edgeIndex.emplace(key, (uint16_t)edges.size()).first;
          edges.push_back({a, b, 0});
        }
        list.push_back(it->second);
      }
    faceEdges.push_back(list);
  }
  Mesh* m = EngNewMesh((uint16_t)positions.size(), (uint16_t)edges.size(), (uint16_t)faces.size());
  if (!m) return nullptr;
  for (size_t i = 0; i < positions.size(); ++i) m->positions[i] = positions[i];
  for (size_t i = 0; i < edges.size(); ++i) m->edges[i] = edges[i];
  for (size_t fi = 0; fi < faces.size(); ++fi) {
    MeshFace* f = &m->faces[fi];
    EXPECT_EQ(EngSetFaceEdgeCount(f, (uint16_t)faceEdges[fi].size()), kEngOK);
    f->flags = faces[fi].smooth ? kFaceSmooth : 0;
    for (size_t s = 0; s < faceEdges[fi].size(); ++s) {
      uint16_t e = faceEdges[fi][s];
      EngFaceEdges(f)[s] = e;
      uint16_t across = kNoFace;
      for (size_t g = 0; g < faces.size() && across == kNoFace; ++g)
        if (g != fi)
          for (uint16_t ge : faceEdges[g])
            if (ge == e) across = (uint16_t)g;
      EngFaceNeighbours(f)[s] = across;
    }
  }
  return m;
}

// The cube -1..1, each face counter-clockwise seen from outside.
std::vector<Vec3> CubeCorners() {
  std::vector<Vec3> p;
  for (int i = 0; i < 8; ++i) p.push_back({(i & 1) ? 1.f : -1.f, (i & 2) ? 1.f : -1.f, (i & 4) ? 1.f : -1.f});
  return p;
}
std::vector<FaceDesc> CubeFaces() {
  return {
      {{{0, 2, 3, 1}}},  // z = -1
      {{{4, 5, 7, 6}}},  // z = +1
      {{{0, 1, 5, 4}}},  // y = -1
      {{{2, 6, 7, 3}}},  // y = +1
      {{{0, 4, 6, 2}}},  // x = -1
      {{{1, 3, 7, 5}}},  // x = +1
  };
}

TEST(Mesh, NewMeshWithoutCountsHasNoArrays) {
  Mesh* m = EngNewMesh(0, 0, 0);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->positions, nullptr);
  EXPECT_EQ(m->edges, nullptr);
  EXPECT_EQ(m->faces, nullptr);
  EXPECT_EQ(m->searchTree, nullptr);
  Box3 b = {0, 0, 0, 0, 0, 0};
  EngMeshBounds(m, &b);
  EXPECT_EQ(b.xMin, 3.4028235e38f);
  EXPECT_EQ(b.xMax, -3.4028235e38f);
  EngMeshFaceNormals(m);
  EngMeshSmoothFlags(m);
  EngDisposeMesh(&m);
  EXPECT_EQ(m, nullptr);
  EngDisposeMesh(&m);  // null mesh
  EngDisposeMesh(nullptr);
}

TEST(Mesh, NewMeshIsZeroFilled) {
  Mesh* m = EngNewMesh(5, 7, 3);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->vertexCount, 5);
  EXPECT_EQ(m->edgeCount, 7);
  EXPECT_EQ(m->faceCount, 3);
  EXPECT_EQ(m->twoSided | m->keepFirstFace | m->startCap | m->endCap, 0);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(m->positions[i].x, 0.0f);
    EXPECT_EQ(m->vertexFlags[i], 0);
  }
  EXPECT_EQ(m->edges[6].v1, 0);
  EXPECT_EQ(m->faces[2].edgeCount, 0);
  EngDisposeMesh(&m);
}

TEST(Mesh, NewMeshIsOneRequestAndLeavesNothingBehindWhenRefused) {
  TbLimitAllocations(0);
  Mesh* m = EngNewMesh(4, 4, 1);
  TbLimitAllocations(-1);
  EXPECT_EQ(m, nullptr);
  TbLimitAllocations(1);
  m = EngNewMesh(4, 4, 1);
  TbLimitAllocations(-1);
  ASSERT_NE(m, nullptr);
  EngDisposeMesh(&m);
}

// The arrays lie in the mesh's own block, each aligned for its records and
// none overlapping another, for pool-sized and C-heap-sized meshes; every
// byte of every array can be written (the sanitizer sees a write past the
// block) and the whole mesh goes with one dispose.
TEST(Mesh, ArraysShareTheMeshBlockWithoutOverlap) {
  const struct {
    uint16_t vertices, edges, faces;
  } cases[] = {{3, 3, 1}, {8, 12, 6}, {1, 0, 0}, {0, 5, 0}, {0, 0, 7}, {5000, 9000, 4000}, {65535, 65535, 65535}};
  for (const auto& c : cases) {
    Mesh* m = EngNewMesh(c.vertices, c.edges, c.faces);
    ASSERT_NE(m, nullptr) << c.vertices;
    int32_t size = 0;
    ASSERT_EQ(GetPtrSize((Ptr)m, &size), noErr);
    const uintptr_t from = (uintptr_t)m, to = from + (uintptr_t)size;
    struct Span {
      const void* at;
      size_t bytes, align;
    } spans[] = {{m, sizeof(Mesh), alignof(Mesh)},
                 {m->faces, c.faces * sizeof(MeshFace), alignof(MeshFace)},
                 {m->positions, c.vertices * sizeof(Vec3), alignof(Vec3)},
                 {m->normals, c.vertices * sizeof(Vec3), alignof(Vec3)},
                 {m->edges, c.edges * sizeof(MeshEdge), alignof(MeshEdge)},
                 {m->vertexFlags, c.vertices, 1}};
    for (const Span& a : spans) {
      EXPECT_EQ(a.at == nullptr, a.bytes == 0);
      if (!a.at) continue;
      const uintptr_t p = (uintptr_t)a.at;
      EXPECT_EQ(p % a.align, 0u);
      EXPECT_TRUE(p >= from && p + a.bytes <= to);
      for (const Span& b : spans)
        if (&a != &b && b.at) EXPECT_TRUE(p + a.bytes <= (uintptr_t)b.at || (uintptr_t)b.at + b.bytes <= p);
    }
    if (c.vertices) std::memset(m->vertexFlags, 1, c.vertices);
    if (c.edges) m->edges[c.edges - 1] = {1, 2, 3};
    if (c.faces) m->faces[c.faces - 1].planeDistance = 1.0f;
    EngDisposeMesh(&m);
  }
}

// An array replaced by a block of its own (as the quad split does) is freed
// with the mesh, and the array it replaced, inside the mesh's block, is not
// freed on its own: the sanitizer reports the leak of a C-heap-sized block
// left behind and a free of an address inside another block.
TEST(Mesh, ReplacedArraysAreFreedWithTheMesh) {
  for (uint16_t edges : {12, 4000}) {
    Mesh* m = EngNewMesh(8, edges, 6);
    ASSERT_NE(m, nullptr);
    Ptr own = nullptr;
    ASSERT_EQ(NewPtrClear(20000, &own), noErr);
    EngFreeMeshArray(m, m->edges);
    m->edges = (MeshEdge*)own;
    EngFreeMeshArray(m, nullptr);
    EngDisposeMesh(&m);
  }
}

TEST(Mesh, CubeFaceNormalsCentresAndBounds) {
  Mesh* m = BuildMesh(CubeCorners(), CubeFaces());
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(EngMeshCheck(m), kEngOK);
  EngMeshFaceNormals(m);
  const Vec3 expect[6] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
  for (int i = 0; i < 6; ++i) {
    const MeshFace& f = m->faces[i];
    EXPECT_FLOAT_EQ(f.normal.x, expect[i].x) << "face " << i;
    EXPECT_FLOAT_EQ(f.normal.y, expect[i].y) << "face " << i;
    EXPECT_FLOAT_EQ(f.normal.z, expect[i].z) << "face " << i;
    EXPECT_FLOAT_EQ(f.centre.x, expect[i].x);
    EXPECT_FLOAT_EQ(f.centre.z, expect[i].z);
    EXPECT_FLOAT_EQ(f.planeDistance, 1.0f);
  }
  Box3 b;
  EngMeshBounds(m, &b);
  EXPECT_EQ(b.xMin, -1.0f);
  EXPECT_EQ(b.zMax, 1.0f);
  EngDisposeMesh(&m);
}

TEST(Mesh, SmoothCubeHasCornerDiagonalNormals) {
  Mesh* m = BuildMesh(CubeCorners(), CubeFaces());
  ASSERT_NE(m, nullptr);
  EngMeshFaceNormals(m);
  EngMeshSmoothFlags(m);
  const float d = 1.0f / std::sqrt(3.0f);
  for (int v = 0; v < 8; ++v) {
    EXPECT_EQ(m->vertexFlags[v], kVertexSmooth) << "vertex " << v;
    const Vec3& c = m->positions[v];
    EXPECT_NEAR(m->normals[v].x, c.x * d, 1e-6f) << "vertex " << v;
    EXPECT_NEAR(m->normals[v].y, c.y * d, 1e-6f) << "vertex " << v;
    EXPECT_NEAR(m->normals[v].z, c.z * d, 1e-6f) << "vertex " << v;
  }
  // A smooth vertex shades with its averaged normal in every face.
  Vec3 n;
  EngFaceVertexNormal(&n, 7, m, &m->faces[1], 1);
  EXPECT_NEAR(n.x, d, 1e-6f);
  EngDisposeMesh(&m);
}

TEST(Mesh, FaceThatIsNotSmoothMakesItsVerticesHard) {
  for (int hardFace = 0; hardFace < 6; ++hardFace) {
    std::vector<FaceDesc> faces = CubeFaces();
    faces[hardFace].smooth = false;
    Mesh* m = BuildMesh(CubeCorners(), faces);
    ASSERT_NE(m, nullptr);
    EngMeshFaceNormals(m);
    EngMeshSmoothFlags(m);
    const Loop& hard = faces[hardFace].loops[0];
    for (uint16_t v = 0; v < 8; ++v) {
      bool onHard = std::find(hard.begin(), hard.end(), v) != hard.end();
      EXPECT_EQ(m->vertexFlags[v], onHard ? kVertexHard : kVertexSmooth)
          << "hard face " << hardFace << " vertex " << v;
    }
    EngDisposeMesh(&m);
  }
}

TEST(Mesh, RimOfAnOpenSurfaceIsHard) {
  // Two squares side by side: the middle edge is shared, the rest is rim.
  std::vector<Vec3> p = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}};
  Mesh* m = BuildMesh(p, {{{{0, 1, 4, 3}}}, {{{1, 2, 5, 4}}}});
  ASSERT_NE(m, nullptr);
  EngMeshFaceNormals(m);
  EngMeshSmoothFlags(m);
  for (int v = 0; v < 6; ++v) {
    EXPECT_EQ(m->vertexFlags[v], kVertexHard) << "vertex " << v;
    EXPECT_EQ(m->normals[v].z, 0.0f) << "no averaged normal for vertex " << v;
  }
  // Vertex 1 of face 0 in slot 0 (the rim edge 0-1): no neighbour there, but
  // one across the face's other edge at the vertex (1-4).
  Vec3 n;
  EngFaceVertexNormal(&n, 1, m, &m->faces[0], 0);
  EXPECT_FLOAT_EQ(n.z, 1.0f);
  // Vertex 0 has neighbours across neither of its edges: the face normal.
  EngFaceVertexNormal(&n, 0, m, &m->faces[0], 0);
  EXPECT_FLOAT_EQ(n.z, 1.0f);
  EngDisposeMesh(&m);
}

TEST(Mesh, HardVertexShadesWithTheMeanOfTheFaceAndItsNeighbour) {
  // A roof: two faces meeting at a ridge along y, tilted 90 degrees apart.
  std::vector<Vec3> p = {{-1, 0, 0}, {0, 0, 1}, {1, 0, 0}, {-1, 1, 0}, {0, 1, 1}, {1, 1, 0}};
  Mesh* m = BuildMesh(p, {{{{0, 1, 4, 3}}}, {{{1, 2, 5, 4}}}});
  ASSERT_NE(m, nullptr);
  EngMeshFaceNormals(m);
  EngMeshSmoothFlags(m);
  const MeshFace& f0 = m->faces[0];
  uint16_t ridge = EngFaceEdgeSlot(&f0, 1);  // edge 1-4 is the second edge made
  ASSERT_NE(ridge, kNoSlot);
  Vec3 n;
  EngFaceVertexNormal(&n, 1, m, &f0, ridge);
  const float h = std::sqrt(0.5f);
  EXPECT_NEAR(f0.normal.x, -h, 1e-6f);
  EXPECT_NEAR(n.x, 0.0f, 1e-6f);
  EXPECT_NEAR(n.z, h, 1e-6f);  // the mean is not normalised again
  EngDisposeMesh(&m);
}

TEST(Mesh, FanThatNeverClosesIsHardAndTheWalkEnds) {
  // An imported, non-manifold mesh: edge 0 (0-1) is shared by three faces, a
  // duplicated triangle pair G/H links only to itself, and F's link across
  // edge 2 names a face that does not hold that edge.  The fan of vertex 0
  // started in F goes F, G, H, G, H ... and never comes back to F.
  Mesh* m = EngNewMesh(4, 5, 3);
  ASSERT_NE(m, nullptr);
  const Vec3 p[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int i = 0; i < 4; ++i) m->positions[i] = p[i];
  const MeshEdge e[5] = {{0, 1, 0}, {1, 2, 0}, {2, 0, 0}, {1, 3, 0}, {3, 0, 0}};
  for (int i = 0; i < 5; ++i) m->edges[i] = e[i];
  struct {
    uint16_t edges[3], neighbours[3];
  } f[3] = {
      {{0, 1, 2}, {1, kNoFace, 2}},  // F
      {{0, 3, 4}, {0, 2, 2}},        // G
      {{4, 3, 0}, {1, 1, 1}},        // H, G reversed
  };
  for (int i = 0; i < 3; ++i) {
    m->faces[i].flags = kFaceSmooth;
    m->faces[i].edgeCount = 3;
    for (int s = 0; s < 3; ++s) {
      EngFaceEdges(&m->faces[i])[s] = f[i].edges[s];
      EngFaceNeighbours(&m->faces[i])[s] = f[i].neighbours[s];
    }
  }
  ASSERT_EQ(EngMeshCheck(m), kEngOK);  // the indices are all in range
  EngMeshFaceNormals(m);
  EngMeshSmoothFlags(m);
  EXPECT_EQ(m->vertexFlags[0], kVertexHard);
  EXPECT_EQ(m->vertexFlags[1], kVertexHard);  // F has no neighbour across 1-2
  EXPECT_EQ(m->vertexFlags[2], kVertexHard);
  EngDisposeMesh(&m);
}

TEST(Mesh, LinkThatIsNotAnsweredBackIsHard) {
  // A cube whose face 5 claims a neighbour that does not hold the shared
  // edge: the corners of the broken links are hard, the walk still ends.
  Mesh* m = BuildMesh(CubeCorners(), CubeFaces());
  ASSERT_NE(m, nullptr);
  for (int s = 0; s < 4; ++s) EngFaceNeighbours(&m->faces[5])[s] = 4;  // x = -1 shares no edge
  EngMeshFaceNormals(m);
  EngMeshSmoothFlags(m);
  for (uint16_t v : {1, 3, 7, 5}) EXPECT_EQ(m->vertexFlags[v], kVertexHard) << v;
  EngDisposeMesh(&m);
}

TEST(Mesh, LongFacesKeepTheirListsInArrays) {
  // A pentagonal prism: two five-sided caps and five quads.
  std::vector<Vec3> p;
  for (int z = 0; z < 2; ++z)
    for (int i = 0; i < 5; ++i) {
      float a = 2.0f * 3.14159265f * i / 5;
      p.push_back({std::cos(a), std::sin(a), (float)z});
    }
  std::vector<FaceDesc> faces = {{{{4, 3, 2, 1, 0}}}, {{{5, 6, 7, 8, 9}}}};
  for (uint16_t i = 0; i < 5; ++i) {
    uint16_t j = (i + 1) % 5;
    faces.push_back({{{i, j, (uint16_t)(j + 5), (uint16_t)(i + 5)}}});
  }
  Mesh* m = BuildMesh(p, faces);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->faces[0].edgeCount, 5);
  EXPECT_EQ(EngFaceEdges(&m->faces[0]), m->faces[0].edgeList.array);
  EXPECT_EQ(EngFaceEdges(&m->faces[2]), m->faces[2].edgeList.local);
  ASSERT_EQ(EngMeshCheck(m), kEngOK);
  EngMeshFaceNormals(m);
  EXPECT_NEAR(m->faces[0].normal.z, -1.0f, 1e-6f);
  EXPECT_NEAR(m->faces[1].normal.z, 1.0f, 1e-6f);
  EXPECT_NEAR(m->faces[1].centre.z, 1.0f, 1e-6f);
  EXPECT_NEAR(m->faces[1].centre.x, 0.0f, 1e-6f);
  EngMeshSmoothFlags(m);
  for (int v = 0; v < 10; ++v) EXPECT_EQ(m->vertexFlags[v], kVertexSmooth) << v;
  EngDisposeMesh(&m);  // frees the arrays: the leak check would see them
}

TEST(Mesh, SharedMeshIsNeverFreedButThePointerIsCleared) {
  Mesh* shared = EngNewMesh(3, 3, 1);
  ASSERT_NE(shared, nullptr);
  EngSetSharedMesh(2, shared);
  EXPECT_EQ(EngIsSharedMesh(shared), 1);
  EXPECT_EQ(EngIsSharedMesh(nullptr), 0);
  Mesh* ref = shared;
  EngDisposeMesh(&ref);
  EXPECT_EQ(ref, nullptr);
  shared->positions[2].x = 4.0f;  // still alive (the sanitizer would object)
  EngSetSharedMesh(2, nullptr);
  EXPECT_EQ(EngIsSharedMesh(shared), 0);
  EngDisposeMesh(&shared);
}

TEST(Mesh, VertexListsAndLoops) {
  // A square cap at z = 5 with two square holes, wound the other way.
  std::vector<Vec3> p = {{0, 0, 5}, {10, 0, 5}, {10, 10, 5}, {0, 10, 5},
                         {1, 1, 5}, {1, 4, 5},  {4, 4, 5},   {4, 1, 5},
                         {6, 6, 5}, {6, 9, 5},  {9, 9, 5},   {9, 6, 5}};
  Mesh* m = BuildMesh(p, {{{{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 11}}}});
  ASSERT_NE(m, nullptr);
  const MeshFace* f = &m->faces[0];
  ASSERT_EQ(f->edgeCount, 12);
  uint16_t* list = EngFaceVertexList(m, f);
  ASSERT_NE(list, nullptr);
  for (uint16_t i = 0; i < 12; ++i) EXPECT_EQ(list[i], i);
  DisposePtr((Ptr)list);

  EXPECT_EQ(EngFaceLoopCount(m, f), 3);
  int16_t count = 0;
  uint16_t* starts = nullptr;
  ASSERT_EQ(EngFaceLoops(m, f, &count, &starts), kEngOK);
  ASSERT_EQ(count, 3);
  ASSERT_NE(starts, nullptr);
  EXPECT_EQ(starts[0], 0);
  EXPECT_EQ(starts[1], 4);
  EXPECT_EQ(starts[2], 8);
  DisposePtr((Ptr)starts);

  // Each loop counts as a closed polygon: the holes take away from the area
  // but do not tilt the normal of a cap that lies away from the origin.
  EngMeshFaceNormals(m);
  EXPECT_FLOAT_EQ(m->faces[0].normal.x, 0.0f);
  EXPECT_FLOAT_EQ(m->faces[0].normal.y, 0.0f);
  EXPECT_FLOAT_EQ(m->faces[0].normal.z, 1.0f);
  EXPECT_FLOAT_EQ(m->faces[0].planeDistance, 5.0f);
  EngDisposeMesh(&m);
}

TEST(Mesh, TriangleWithATriangularHole) {
  std::vector<Vec3> p = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {1, 1, 0}, {1, 2, 0}, {2, 1, 0}};
  Mesh* m = BuildMesh(p, {{{{0, 1, 2}, {3, 4, 5}}}});
  ASSERT_NE(m, nullptr);
  uint16_t* list = EngFaceVertexList(m, &m->faces[0]);
  ASSERT_NE(list, nullptr);
  const uint16_t expect[6] = {0, 1, 2, 3, 4, 5};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(list[i], expect[i]);
  DisposePtr((Ptr)list);
  int16_t count;
  uint16_t* starts;
  ASSERT_EQ(EngFaceLoops(m, &m->faces[0], &count, &starts), kEngOK);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(starts[1], 3);
  DisposePtr((Ptr)starts);
  // One loop: no array.
  Mesh* t = BuildMesh(p, {{{{0, 1, 2}}}});
  ASSERT_EQ(EngFaceLoops(t, &t->faces[0], &count, &starts), kEngOK);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(starts, nullptr);
  EngDisposeMesh(&t);
  EngDisposeMesh(&m);
}

TEST(Mesh, EdgeHelpers) {
  MeshEdge a = {3, 7, 0}, b = {7, 9, 0}, c = {1, 3, 0};
  EXPECT_EQ(EngEdgeStartVertex(&a, &b), 3);
  EXPECT_EQ(EngEdgeStartVertex(&a, &c), 7);
  Mesh* m = BuildMesh(CubeCorners(), CubeFaces());
  ASSERT_NE(m, nullptr);
  const MeshFace* f = &m->faces[0];  // 0, 2, 3, 1
  EXPECT_EQ(EngFaceOtherEdgeAt(m, f, 0, 0), 3);
  EXPECT_EQ(EngFaceOtherEdgeAt(m, f, 3, 0), 0);
  EXPECT_EQ(EngFaceOtherEdgeAt(m, f, 0, 7), kNoSlot);
  EXPECT_EQ(EngFaceEdgeSlot(f, EngFaceEdges(f)[2]), 2);
  EXPECT_EQ(EngFaceEdgeSlot(f, 500), kNoSlot);
  EngDisposeMesh(&m);
}

TEST(Mesh, CheckRefusesBadIndices) {
  struct Case {
    const char* name;
    void (*spoil)(Mesh*);
  } cases[] = {
      {"edge vertex", [](Mesh* m) { m->edges[3].v1 = 8; }},
      {"face edge", [](Mesh* m) { EngFaceEdges(&m->faces[2])[1] = 12; }},
      {"neighbour", [](Mesh* m) { EngFaceNeighbours(&m->faces[4])[0] = 6; }},
      {"short face", [](Mesh* m) { m->faces[1].edgeCount = 2; }},
      {"missing positions", [](Mesh* m) {
         EngFreeMeshArray(m, m->positions);
         m->positions = nullptr;
       }},
  };
  for (const Case& c : cases) {
    Mesh* m = BuildMesh(CubeCorners(), CubeFaces());
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(EngMeshCheck(m), kEngOK);
    c.spoil(m);
    EXPECT_EQ(EngMeshCheck(m), kEngBadArgument) << c.name;
    EngDisposeMesh(&m);
  }
  EXPECT_EQ(EngMeshCheck(nullptr), kEngBadArgument);
}

TEST(Mesh, SetFaceEdgeCountMovesBetweenForms) {
  MeshFace f = {};
  ASSERT_EQ(EngSetFaceEdgeCount(&f, 6), kEngOK);
  EXPECT_NE(f.edgeList.array, nullptr);
  EngFaceEdges(&f)[5] = 9;
  ASSERT_EQ(EngSetFaceEdgeCount(&f, 3), kEngOK);  // frees the arrays
  EXPECT_EQ(f.edgeList.local[0], 0);
  TbLimitAllocations(1);
  EXPECT_EQ(EngSetFaceEdgeCount(&f, 8), kEngOutOfMemory);
  TbLimitAllocations(-1);
  EXPECT_EQ(f.edgeCount, 3);
}

}  // namespace

namespace {

// Any mesh that passes EngMeshCheck can be walked: seeded random meshes with
// in-range but otherwise arbitrary indices (degenerate edges, repeated edges,
// links that go nowhere sensible) run through every walk under the
// sanitizers, and every walk ends.
TEST(Mesh, CheckedRandomMeshesCanBeWalked) {
  std::mt19937 rng(99);
  auto pick = [&](int n) { return (uint16_t)(rng() % (uint32_t)n); };
  for (int n = 0; n < 2000; ++n) {
    uint16_t nv = 1 + pick(6), ne = 1 + pick(8), nf = 1 + pick(5);
    Mesh* m = EngNewMesh(nv, ne, nf);
    ASSERT_NE(m, nullptr);
    for (uint16_t i = 0; i < nv; ++i) m->positions[i] = {(float)pick(5), (float)pick(5), (float)pick(5)};
    for (uint16_t i = 0; i < ne; ++i) m->edges[i] = {pick(nv), pick(nv), 0};
    for (uint16_t i = 0; i < nf; ++i) {
      MeshFace* f = &m->faces[i];
      ASSERT_EQ(EngSetFaceEdgeCount(f, 3 + pick(5)), kEngOK);
      f->flags = (int16_t)pick(4);
      for (uint16_t s = 0; s < f->edgeCount; ++s) {
        EngFaceEdges(f)[s] = pick(ne);
        EngFaceNeighbours(f)[s] = pick(4) == 0 ? kNoFace : pick(nf);
      }
    }
    ASSERT_EQ(EngMeshCheck(m), kEngOK);
    EngMeshFaceNormals(m);
    EngMeshSmoothFlags(m);
    for (uint16_t i = 0; i < nf; ++i) {
      const MeshFace* f = &m->faces[i];
      uint16_t* list = EngFaceVertexList(m, f);
      ASSERT_NE(list, nullptr);
      for (uint16_t s = 0; s < f->edgeCount; ++s) {
        ASSERT_LT(list[s], nv);
        Vec3 out;
        EngFaceVertexNormal(&out, list[s], m, f, s);
      }
      DisposePtr((Ptr)list);
      int16_t loops;
      uint16_t* starts;
      ASSERT_EQ(EngFaceLoops(m, f, &loops, &starts), kEngOK);
      ASSERT_GE(loops, 1);
      ASSERT_EQ(loops, EngFaceLoopCount(m, f));
      if (starts) DisposePtr((Ptr)starts);
    }
    for (uint16_t v = 0; v < nv; ++v) ASSERT_LE(m->vertexFlags[v], kVertexHard);
    EngDisposeMesh(&m);
  }
}

}  // namespace
