/*
 * Checks the built-in meshes and the builders behind them: plane, square, box, function grid,
 * sphere, cylinder, cone and the light and camera markers. The expected counts follow from how a
 * grid is cut into faces, and the helpers test the topology by walking from face to edge to
 * neighbour and back. Meshes from the Get functions, the plane and the square are shared, so
 * asking again gives the same pointer and the tests do not dispose them; the others belong to the
 * test. Box meshes get the closest look, since refilling one in place has to give the very bytes
 * of a new one.
 */
#include "engine/primmesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Every link across an edge is answered by a link back across the same edge.
void ExpectLinksAnswered(const Mesh* m) {
  // For each face slot, the neighbour is searched for the same edge index, and the link found
  // there has to name the face we came from. A failed ASSERT leaves only this helper, not the
  // calling test.
  for (uint16_t f = 0; f < m->faceCount; ++f) {
    const MeshFace* face = &m->faces[f];
    for (uint16_t s = 0; s < face->edgeCount; ++s) {
      uint16_t n = EngFaceNeighbours(face)[s];
      // A border edge has no face on its other side, so there is nothing to answer.
      if (n == kNoFace) continue;
      // The index is checked before it is used to reach into the faces, and below the slot
      // likewise before the neighbour list.
      ASSERT_LT(n, m->faceCount);
      uint16_t back = EngFaceEdgeSlot(&m->faces[n], EngFaceEdges(face)[s]);
      ASSERT_NE(back, kNoSlot) << "face " << f << " slot " << s;
      EXPECT_EQ(EngFaceNeighbours(&m->faces[n])[back], f) << "face " << f << " slot " << s;
    }
  }
}

TEST(PrimMesh, PlaneMeshIsSharedAndFlat) {
  Mesh* m = EngBuildPlaneMesh();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(EngBuildPlaneMesh(), m);
  EXPECT_EQ(m->vertexCount, 16);
  EXPECT_EQ(m->edgeCount, 14);
  EXPECT_EQ(m->faceCount, 2);
  EXPECT_EQ(m->twoSided, 1);
  EXPECT_EQ(m->keepFirstFace, 1);
  // The faces share no edges: face 0 has edges 0 to 9 and face 1 has 10 to 13, which makes the 14.
  EXPECT_EQ(m->faces[0].edgeCount, 10);
  EXPECT_EQ(m->faces[1].edgeCount, 4);
  for (int s = 0; s < 10; ++s) {
    EXPECT_EQ(EngFaceEdges(&m->faces[0])[s], s);
    EXPECT_EQ(EngFaceNeighbours(&m->faces[0])[s], 0);
  }
  EXPECT_EQ(EngFaceEdges(&m->faces[1])[3], 13);
  for (int f = 0; f < 2; ++f) {
    // A normal along +z and a distance of 0 put both faces in the plane z = 0.
    EXPECT_EQ(m->faces[f].normal.z, 1.0f);
    EXPECT_EQ(m->faces[f].planeDistance, 0.0f);
  }
  EXPECT_EQ(m->positions[14].x, 1000000.0f);
  // Edge and vertex numbers do not run in step here: edge 9 starts at vertex 10, and the last
  // edge, 13, ends at vertex 12.
  EXPECT_EQ(m->edges[9].v0, 10);
  EXPECT_EQ(m->edges[13].v1, 12);
  EXPECT_EQ(EngMeshCheck(m), kEngOK);
}

TEST(PrimMesh, SquareMeshIsShared) {
  Mesh* m = EngBuildSquareMesh();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(EngBuildSquareMesh(), m);
  EXPECT_EQ(m->twoSided, 1);
  ASSERT_EQ(m->faceCount, 1);
  EXPECT_EQ(m->positions[1].x, -1.0f);
  EXPECT_EQ(m->positions[1].y, 1.0f);
  // The last edge closes the loop from corner 3 back to corner 0.
  EXPECT_EQ(m->edges[3].v0, 3);
  EXPECT_EQ(m->edges[3].v1, 0);
  EXPECT_EQ(m->faces[0].normal.z, 1.0f);
  EXPECT_EQ(EngMeshCheck(m), kEngOK);
}

TEST(PrimMesh, BoxMeshLayout) {
  // The bounds are given in pairs: x from 0 to 2, y from 0 to 1, z from -1 to 1.
  Mesh* m = EngBuildBoxMesh(0, 2, 0, 1, -1, 1);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(EngMeshCheck(m), kEngOK);
  // Corners come in pairs, the even one at zmax and the odd one at zmin. Seen from +z the pairs go
  // counter-clockwise from (xmax, ymax), so corner 5 is (xmin, ymin, zmin).
  const Vec3 corners[8] = {{2, 1, 1}, {2, 1, -1}, {0, 1, 1}, {0, 1, -1},
                           {0, 0, 1}, {0, 0, -1}, {2, 0, 1}, {2, 0, -1}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(m->positions[i].x, corners[i].x) << i;
    EXPECT_EQ(m->positions[i].y, corners[i].y) << i;
    EXPECT_EQ(m->positions[i].z, corners[i].z) << i;
  }
  // Sides y = ymax, x = xmin, y = ymin, x = xmax, caps z = zmax, z = zmin,
  // all facing out.
  const Vec3 normals[6] = {{0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
  // A centre is the middle of the other two ranges on the face's own plane: for x = xmin that is
  // (0, (0 + 1) / 2, (-1 + 1) / 2) = (0, 0.5, 0).
  const Vec3 centres[6] = {{1, 1, 0}, {0, 0.5f, 0}, {1, 0, 0}, {2, 0.5f, 0}, {1, 0.5f, 1}, {1, 0.5f, -1}};
  for (int f = 0; f < 6; ++f) {
    EXPECT_FLOAT_EQ(m->faces[f].normal.x, normals[f].x) << f;
    EXPECT_FLOAT_EQ(m->faces[f].normal.y, normals[f].y) << f;
    EXPECT_FLOAT_EQ(m->faces[f].normal.z, normals[f].z) << f;
    EXPECT_FLOAT_EQ(m->faces[f].centre.x, centres[f].x) << f;
    EXPECT_FLOAT_EQ(m->faces[f].centre.y, centres[f].y) << f;
    EXPECT_FLOAT_EQ(m->faces[f].centre.z, centres[f].z) << f;
  }
  ExpectLinksAnswered(m);
  for (int v = 0; v < 8; ++v) EXPECT_EQ(m->vertexFlags[v], kVertexHard);

  // The corner order stays, so corner 0 moves to (1, 2, 4) and corner 5 to (-1, -2, 0). The
  // centres have to follow, or the faces would still describe the old box.
  EngSetBoxMesh(m, -1, 1, -2, 2, 0, 4);
  EXPECT_EQ(m->positions[0].x, 1.0f);
  EXPECT_EQ(m->positions[0].y, 2.0f);
  EXPECT_EQ(m->positions[0].z, 4.0f);
  EXPECT_EQ(m->positions[5].x, -1.0f);
  EXPECT_EQ(m->positions[5].z, 0.0f);
  EXPECT_FLOAT_EQ(m->faces[4].centre.z, 4.0f);
  EXPECT_FLOAT_EQ(m->faces[1].centre.x, -1.0f);
  EXPECT_FLOAT_EQ(m->faces[1].normal.x, -1.0f);
  EngDisposeMesh(&m);

  // Another shape is left alone.
  Mesh* other = EngNewMesh(3, 3, 1);
  ASSERT_NE(other, nullptr);
  EngSetBoxMesh(other, 0, 1, 0, 1, 0, 1);
  // Had the mesh been taken for a box, corner 0 would now have x = xmax = 1.
  EXPECT_EQ(other->positions[0].x, 0.0f);
  EngDisposeMesh(&other);
  // Null is accepted and ignored; returning at all is the check.
  EngSetBoxMesh(nullptr, 0, 1, 0, 1, 0, 1);
}

// Grid callback: fills the caller's scratch point and returns it. user has to point to a float,
// the spacing, so column 2, row 1 at 0.5 gives (1, 0.5, 0).
const Vec3* FlatGrid(Vec3* scratch, int column, int row, void* user) {
  float step = *(float*)user;
  *scratch = {column * step, row * step, 0};
  return scratch;
}

std::vector<float> gCounts;
void CountProgress(int32_t data, int32_t code, void* counter) {
  EXPECT_EQ(data, 77);
  EXPECT_EQ(code, kEngProgressStep);
  // The value is copied at once, because the builder goes on raising the same counter.
  gCounts.push_back(*(float*)counter);
}

TEST(PrimMesh, FunctionGridMesh) {
  float step = 0.5f;
  // The list is shared by the whole file, so it is emptied before the calls are counted.
  gCounts.clear();
  Mesh* m = EngBuildFunctionGridMesh(FlatGrid, 3, 3, &step, 77, CountProgress);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->vertexCount, 9);
  // A 3 by 3 grid has 4 cells, each cut into two triangles: 6 edges along the rows, 6 along the
  // columns and 4 diagonals make 16, and 4 * 2 = 8 faces.
  EXPECT_EQ(m->edgeCount, 16);
  EXPECT_EQ(m->faceCount, 8);
  EXPECT_EQ(m->twoSided, 1);
  EXPECT_EQ(m->startCap | m->endCap, 0);
  ASSERT_EQ(EngMeshCheck(m), kEngOK);
  EXPECT_EQ(m->positions[5].x, 1.0f);  // column 2, row 1
  EXPECT_EQ(m->positions[5].y, 0.5f);
  // One step per vertex, edge and face, the counter raised before each call.
  ASSERT_EQ(gCounts.size(), 9u + 16u + 8u);
  // The 33 calls see 1 to 33, whole numbers that a float holds exactly, so plain equality will do.
  for (size_t i = 0; i < gCounts.size(); ++i) EXPECT_EQ(gCounts[i], (float)(i + 1));

  ExpectLinksAnswered(m);
  for (int f = 0; f < 8; ++f) {
    EXPECT_EQ(m->faces[f].flags & kFaceSmooth, kFaceSmooth);
    EXPECT_FLOAT_EQ(m->faces[f].normal.z, 1.0f) << f;
  }
  // The middle vertex is surrounded by faces; the border ones are not.
  for (int v = 0; v < 9; ++v) EXPECT_EQ(m->vertexFlags[v], v == 4 ? kVertexSmooth : kVertexHard) << v;
  EXPECT_FLOAT_EQ(m->normals[4].z, 1.0f);
  EngDisposeMesh(&m);
}

TEST(PrimMesh, GridCountsAreChecked) {
  // Edges are what run out first, as their count has to fit 16 bits. 148 by 148 needs 2 * 148 *
  // 147 + 147 * 147 = 65121 and fits; 149 by 149 needs 66008 and does not, although its 22201
  // vertices and 43808 faces would.
  struct Case {
    int u, v;
    bool made;
  } cases[] = {{0, 4, false}, {4, 0, false}, {-2, 3, false}, {300, 300, false},
               {1, 1, true},  {1, 5, true},  {2, 2, true},   {148, 148, true}, {149, 149, false}};
  for (const Case& c : cases) {
    Mesh* m = EngNewGridMesh(c.u, c.v);
    EXPECT_EQ(m != nullptr, c.made) << c.u << "x" << c.v;
    if (m) {
      EXPECT_EQ(EngGridMeshTopology(m, c.u, c.v, nullptr, 0, nullptr), kEngOK);
      // A grid one vertex wide has no cells and so no faces; the full check is kept for real
      // surfaces.
      if (c.u > 1 && c.v > 1) {
        EXPECT_EQ(EngMeshCheck(m), kEngOK);
      }
      EngDisposeMesh(&m);
    }
  }
  Mesh* m = EngNewGridMesh(3, 4);
  ASSERT_NE(m, nullptr);
  // The counts have to be those the mesh was made with. A refusal does no harm: the right counts
  // still work on the same mesh two lines down.
  EXPECT_EQ(EngGridMeshTopology(m, 3, 5, nullptr, 0, nullptr), kEngBadArgument);
  EXPECT_EQ(EngGridMeshTopology(nullptr, 3, 4, nullptr, 0, nullptr), kEngBadArgument);
  EXPECT_EQ(EngGridMeshTopology(m, 3, 4, nullptr, 0, nullptr), kEngOK);
  ExpectLinksAnswered(m);
  EngDisposeMesh(&m);
  EXPECT_EQ(EngBuildFunctionGridMesh(nullptr, 3, 3, nullptr, 0, nullptr), nullptr);
}

// Every edge of a closed surface belongs to two faces.
void ExpectEdgesShared(const Mesh* m) {
  // Tallies how many face slots name each edge. Fewer than two would be a hole, more than two a
  // sheet joined on.
  std::vector<int> uses(m->edgeCount, 0);
  for (uint16_t f = 0; f < m->faceCount; ++f)
    for (uint16_t s = 0; s < m->faces[f].edgeCount; ++s) ++uses[EngFaceEdges(&m->faces[f])[s]];
  for (uint16_t e = 0; e < m->edgeCount; ++e) EXPECT_EQ(uses[e], 2) << "edge " << e;
}

TEST(PrimMesh, RoundShapesAndMarkers) {
  // The counts come from rings of quads. The sphere is 12 by 12 points, with 11 bands of 12 quads
  // = 132 faces; the cylinder has two rings of 12, so 12 walls and 2 caps = 14; the cone has one
  // cap fewer, 13.
  struct Case {
    const char* name;
    Mesh* (*get)();
    int vertices, faces, startCap, endCap, twoSided;
    bool closed;  // no degenerate pole rings
  } cases[] = {
      {"sphere", EngGetSphereMesh, 144, 132, 0, 0, 0, false},
      {"coarse sphere", EngGetCoarseSphereMesh, 80, 70, 0, 0, 0, false},
      {"cylinder", EngGetCylinderMesh, 24, 14, 1, 1, 0, true},
      {"coarse cylinder", EngGetCoarseCylinderMesh, 16, 10, 1, 1, 0, true},
      {"cone", EngGetConeMesh, 24, 13, 0, 1, 0, false},
      {"coarse cone", EngGetCoarseConeMesh, 16, 9, 0, 1, 0, false},
      {"cube", EngGetCubeMesh, 8, 6, 1, 1, 0, true},
      {"point light", EngGetPointLightMesh, 24, 18, 0, 0, 0, false},
      {"spot light", EngGetSpotLightMesh, 36, 30, 0, 0, 0, false},
      {"camera", EngGetCameraMesh, 16, 14, 1, 1, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mesh* m = c.get();
    ASSERT_NE(m, nullptr);
    // Asking twice gives one mesh, so the loop must not dispose it.
    EXPECT_EQ(c.get(), m);
    ASSERT_EQ(EngMeshCheck(m), kEngOK);
    EXPECT_EQ(m->vertexCount, c.vertices);
    EXPECT_GE(m->faceCount, c.faces);  // warped quads may have been split
    EXPECT_EQ(m->startCap, c.startCap);
    EXPECT_EQ(m->endCap, c.endCap);
    EXPECT_EQ(m->twoSided, c.twoSided);
    ExpectLinksAnswered(m);
    // Where a ring shrinks to a pole or an apex, its edges have a face on one side only, so the
    // count of two holds just for the closed shapes.
    if (c.closed) ExpectEdgesShared(m);
    Box3 b;
    EngMeshBounds(m, &b);
    // The limit is 1.1 and not 1 because coarse shapes reach past the unit circle, to about 1.082
    // for eight sides.
    EXPECT_LE(b.xMax, 1.1f);
    EXPECT_GE(b.zMin, -1.1f);
  }
  // The coarse shapes contain the smooth ones: their walls touch the unit
  // circle, their corners lie beyond it.
  Mesh* coarse = EngGetCoarseCylinderMesh();
  // With eight walls touching the circle, a corner lies half a side's angle, pi / 8, from the
  // nearest touching point, so its radius is 1 / cos(22.5 degrees), about 1.0824.
  EXPECT_NEAR(std::hypot(coarse->positions[0].x, coarse->positions[0].y), 1.0f / std::cos(M_PI / 8), 1e-5);
}

TEST(PrimMesh, SpherePolesPointAlongTheAxis) {
  Mesh* m = EngBuildSphereMesh(7, 9);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->vertexCount, 63);
  // Vertices run from pole to pole, 7 to a column, so column c starts at c * 7 and ends at c * 7 +
  // 6. Each of the 9 columns has its own copy of both poles, and every copy needs the axis as its
  // normal.
  for (int c = 0; c < 9; ++c) {
    EXPECT_EQ(m->vertexFlags[c * 7], kVertexSmooth);
    EXPECT_EQ(m->normals[c * 7].z, 1.0f);
    EXPECT_EQ(m->normals[c * 7 + 6].z, -1.0f);
    EXPECT_EQ(m->positions[c * 7 + 6].z, -1.0f);
  }
  EngDisposeMesh(&m);
  // One point from pole to pole spans no surface, so nothing is built.
  EXPECT_EQ(EngBuildSphereMesh(1, 12), nullptr);
}

TEST(PrimMesh, HiResSwapsOnlyTheRoundPrimitives) {
  Mesh* cone = EngGetConeMesh();
  Mesh* fine = EngGetHiResPrimitiveMesh(cone);
  ASSERT_NE(fine, cone);
  // Two rings of 36 make 72 vertices. Faces 0 to 35 are the walls, so face 36 is the cap, with one
  // edge per wall.
  EXPECT_EQ(fine->vertexCount, 72);
  EXPECT_EQ(fine->faces[36].edgeCount, 36);
  // The finer mesh is kept and handed out again, so it is shared like the coarse one.
  EXPECT_EQ(EngGetHiResPrimitiveMesh(cone), fine);
  EXPECT_EQ(EngGetHiResPrimitiveMesh(EngGetSphereMesh())->vertexCount, 36 * 36);
  EXPECT_EQ(EngGetHiResPrimitiveMesh(EngGetCylinderMesh())->vertexCount, 72);
  Mesh* cube = EngGetCubeMesh();
  // A mesh without a finer form comes back as it is, null included, so a caller can use the result
  // in its place.
  EXPECT_EQ(EngGetHiResPrimitiveMesh(cube), cube);
  EXPECT_EQ(EngGetHiResPrimitiveMesh(nullptr), nullptr);
}

// Byte-for-byte comparison of two meshes' header fields and arrays.
void ExpectSameMesh(const Mesh* a, const Mesh* b, const char* what) {
  // The counts have to agree before the arrays are compared, since they set how many bytes are
  // read. Comparing bytes is stricter than == on floats: 0 and -0 differ, while a NaN equals
  // itself if the bits agree.
  ASSERT_EQ(a->vertexCount, b->vertexCount) << what;
  ASSERT_EQ(a->edgeCount, b->edgeCount) << what;
  ASSERT_EQ(a->faceCount, b->faceCount) << what;
  EXPECT_EQ(a->twoSided, b->twoSided) << what;
  EXPECT_EQ(a->keepFirstFace, b->keepFirstFace) << what;
  EXPECT_EQ(a->startCap, b->startCap) << what;
  EXPECT_EQ(a->endCap, b->endCap) << what;
  EXPECT_EQ(a->searchTree, b->searchTree) << what;
  EXPECT_EQ(std::memcmp(a->positions, b->positions, a->vertexCount * sizeof(Vec3)), 0) << what;
  EXPECT_EQ(std::memcmp(a->normals, b->normals, a->vertexCount * sizeof(Vec3)), 0) << what;
  EXPECT_EQ(std::memcmp(a->vertexFlags, b->vertexFlags, a->vertexCount), 0) << what;
  EXPECT_EQ(std::memcmp(a->edges, b->edges, a->edgeCount * sizeof(MeshEdge)), 0) << what;
  EXPECT_EQ(std::memcmp(a->faces, b->faces, a->faceCount * sizeof(MeshFace)), 0) << what;
}

// A box mesh made over in place equals a new one of the same bounds, whatever
// the bounds it had and whatever the drawer or a caller left in it; flat and
// empty boxes included.
TEST(PrimMesh, BoxMeshRefilledInPlaceEqualsANewOne) {
  struct Case {
    const char* name;
    float from[6], to[6];
  } cases[] = {
      {"moved and resized", {0, 2, 0, 1, -1, 1}, {-5, 3, 2, 9, 0.5f, 7}},
      {"flat in z", {0, 1, 0, 1, 0, 1}, {0, 1, 0, 1, 0, 0}},
      {"a point", {-1, 1, -1, 1, -1, 1}, {3, 3, 3, 3, 3, 3}},
      {"the empty box", {0, 1, 0, 1, 0, 1}, {1e30f, -1e30f, 1e30f, -1e30f, 1e30f, -1e30f}},
  };
  for (const Case& c : cases) {
    Mesh* m = EngBuildBoxMesh(c.from[0], c.from[1], c.from[2], c.from[3], c.from[4], c.from[5]);
    ASSERT_NE(m, nullptr) << c.name;
    // These marks have to be gone after the refill: drawn lies in the edge bytes and flags in the
    // face bytes that ExpectSameMesh compares, and twoSided is compared by itself.
    m->edges[3].drawn = 1;  // as the wireframe drawer leaves it
    m->twoSided = 1;
    m->faces[2].flags = kFaceSmooth;
    Mesh* const before = m;
    // 1 means the mesh was taken as a box and refilled; 0 is the refusal tested further down.
    ASSERT_EQ(EngRefillBoxMesh(m, c.to[0], c.to[1], c.to[2], c.to[3], c.to[4], c.to[5]), 1) << c.name;
    EXPECT_EQ(m, before) << c.name;
    Mesh* fresh = EngBuildBoxMesh(c.to[0], c.to[1], c.to[2], c.to[3], c.to[4], c.to[5]);
    ASSERT_NE(fresh, nullptr) << c.name;
    ExpectSameMesh(m, fresh, c.name);
    EngDisposeMesh(&fresh);
    EngDisposeMesh(&m);
  }
}

// A box mesh's face normals, centres, plane distances and vertex classes are
// those the general passes give it (the box's faces are summed from their
// known vertex order, not walked): the general passes run again on a copy
// with those fields cleared must give the same bytes, for boxes of every
// kind, flat, inverted, signed zeros and huge extents included.
TEST(PrimMesh, BoxMeshFacesEqualTheGeneralPasses) {
  // The largest finite float: sums and differences of such bounds overflow, so the results may be
  // infinite or NaN and only a comparison of bytes can match them.
  const float kBig = 3.4028235e38f;
  const float boxes[][6] = {
      {0, 2, 0, 1, -1, 1},       {-5, 3, 2, 9, 0.5f, 7},  {0, 1, 0, 1, 0, 0},
      {3, 3, 3, 3, 3, 3},        {-0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f},
      {kBig, -kBig, kBig, -kBig, kBig, -kBig},          {-kBig, kBig, -1, 1, -1, 1},
      {1e-30f, 2e-30f, -3e-30f, 1e-30f, 0, 1e-38f},     {-1e6f, 0.001f, 123.456f, 123.457f, -7, -6.5f},
  };
  for (const auto& b : boxes) {
    const std::string what = std::to_string(b[0]) + " " + std::to_string(b[1]) + " " + std::to_string(b[4]);
    Mesh* m = EngBuildBoxMesh(b[0], b[1], b[2], b[3], b[4], b[5]);
    ASSERT_NE(m, nullptr);
    Mesh* general = EngNewMesh(8, 12, 6);  // a copy; its faces hold their lists
    ASSERT_NE(general, nullptr);
    // The passes below do not stand in for these two fields, which ExpectSameMesh compares, so
    // they are carried over by hand.
    general->startCap = m->startCap;
    general->endCap = m->endCap;
    std::memcpy(general->positions, m->positions, 8 * sizeof(Vec3));
    std::memcpy(general->edges, m->edges, 12 * sizeof(MeshEdge));
    std::memcpy(general->faces, m->faces, 6 * sizeof(MeshFace));
    std::memset(general->vertexFlags, 0, 8);
    std::memset(general->normals, 0, 8 * sizeof(Vec3));
    for (int i = 0; i < 6; ++i) {
      // Copying the faces brought the finished values along. Without this clearing, a pass that
      // did nothing would still seem to agree.
      general->faces[i].centre = general->faces[i].normal = {0, 0, 0};
      general->faces[i].planeDistance = 0;
    }
    EngMeshFaceNormals(general);
    EngMeshSmoothFlags(general);
    ExpectSameMesh(m, general, what.c_str());
    EngDisposeMesh(&general);
    EngDisposeMesh(&m);
  }
}

// Meshes that are not an object's own box are left alone: other shapes and
// the primitives' shared meshes (the cube's is box-shaped and serves the
// other primitives as their box).
TEST(PrimMesh, BoxMeshRefillRefusesOtherAndSharedMeshes) {
  Mesh* grid = EngNewGridMesh(3, 3);
  ASSERT_NE(grid, nullptr);
  Mesh* cube = EngGetCubeMesh();
  ASSERT_NE(cube, nullptr);
  std::vector<Vec3> cubeBefore(cube->positions, cube->positions + cube->vertexCount);
  struct Case {
    const char* name;
    Mesh* mesh;
  } cases[] = {{"null", nullptr}, {"grid", grid}, {"shared cube", cube}, {"plane", EngBuildPlaneMesh()}};
  // The cube has the layout of a box, so its shape alone cannot be the reason to refuse it. The
  // bounds 5 to 6 lie well outside it, so a single write would show in the comparison below.
  for (const Case& c : cases) EXPECT_EQ(EngRefillBoxMesh(c.mesh, 5, 6, 5, 6, 5, 6), 0) << c.name;
  for (uint16_t i = 0; i < cube->vertexCount; ++i) {
    EXPECT_EQ(cube->positions[i].x, cubeBefore[i].x);
    EXPECT_EQ(cube->positions[i].z, cubeBefore[i].z);
  }
  // Only the grid belongs to this test; the cube and the plane are shared.
  EngDisposeMesh(&grid);
}

}  // namespace
