/*
 * Turns small contours into meshes by revolving, sweeping and extruding them, then checks counts,
 * caps, normals and the links between smooth neighbours. The expected counts follow from the
 * number of contour points and of steps round the axis. Wall faces come first in the face array
 * and caps after them, which the fixed face indices rely on.
 */
#include "engine/sweep.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/modelling_fixtures.h"

using fixtures::Pt;

namespace {

// Owns a profile and the mesh made from it. The destructor frees both even when a failed ASSERT
// returns from the test early.
struct Built {
  Contour profile = {};
  Mesh* mesh = nullptr;
  ~Built() {
    EngDisposeMesh(&mesh);
    EngFreeContourList(&profile);
  }
};

TEST(Sweep, RevolvedCylinderHasBothCaps) {
  Built b;
  fixtures::Fill(&b.profile, {{0, 1}, {1, 1}, {1, -1}, {0, -1}}, false);
  b.mesh = EngRevolveContour(&b.profile, 12);
  Mesh* m = b.mesh;
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(EngMeshCheck(m), kEngOK);
  // The horizontal profile segments become caps, leaving two rings of 12 vertices. That gives 12
  // upright and 24 ring edges, and 12 walls plus 2 caps.
  EXPECT_EQ(m->vertexCount, 24);
  EXPECT_EQ(m->edgeCount, 36);
  ASSERT_EQ(m->faceCount, 14);
  EXPECT_EQ(m->startCap, 1);
  EXPECT_EQ(m->endCap, 1);
  EXPECT_EQ(m->twoSided, 0);
  EXPECT_EQ(m->faces[12].edgeCount, 12);
  EXPECT_EQ(m->faces[13].edgeCount, 12);
  EXPECT_NEAR(m->faces[12].normal.z, 1.0f, 1e-6);
  EXPECT_NEAR(m->faces[13].normal.z, -1.0f, 1e-6);
  // Rings of radius 1 at heights 1 and -1.
  for (uint16_t v = 0; v < m->vertexCount; ++v) {
    EXPECT_NEAR(std::hypot(m->positions[v].x, m->positions[v].y), 1.0f, 1e-6);
    EXPECT_EQ(std::fabs(m->positions[v].z), 1.0f);
  }
  // The walls are smooth round the circle and sharp against the caps.
  for (int f = 0; f < 12; ++f) {
    EXPECT_EQ(m->faces[f].flags & kFaceSmooth, kFaceSmooth);
    EXPECT_NE(EngFaceNeighbours(&m->faces[f])[0], kNoFace);
    EXPECT_EQ(EngFaceNeighbours(&m->faces[f])[1], kNoFace);
    const MeshFace& w = m->faces[f];
    // A positive product means that the normal points away from the axis. With 12 walls the
    // centres lie at cos(15 degrees), about 0.966, so 0.9 leaves a margin.
    EXPECT_GT(w.normal.x * w.centre.x + w.normal.y * w.centre.y, 0.9f);
  }
  fixtures::ExpectClosed(m);
  fixtures::ExpectLinksAnswered(m);
}

TEST(Sweep, RevolvedHalfCircleIsAClosedSphere) {
  Built b;
  std::vector<Pt> half;
  for (int k = 0; k < 12; ++k) {
    float a = (float)(k * M_PI / 11);
    // The last point is given exactly, because the sine of pi rounded to float is not quite 0 and
    // would leave the end off the axis.
    half.push_back({k < 11 ? std::sin(a) : 0.0f, k < 11 ? std::cos(a) : -1.0f, kPointSmooth});
  }
  fixtures::Fill(&b.profile, half, false);
  b.mesh = EngRevolveContour(&b.profile, 24);
  Mesh* m = b.mesh;
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(EngMeshCheck(m), kEngOK);
  EXPECT_EQ(m->startCap, 0);
  EXPECT_EQ(m->endCap, 0);
  EXPECT_EQ(m->twoSided, 0);
  // All 12 profile points get a ring here, even the two on the axis: 288 vertices, and 11 bands of
  // 24 faces with no caps.
  EXPECT_EQ(m->vertexCount, 24 * 12);
  EXPECT_EQ(m->faceCount, 24 * 11);
  for (uint16_t f = 0; f < m->faceCount; ++f) EXPECT_EQ(m->faces[f].flags & kFaceSmooth, kFaceSmooth);
  fixtures::ExpectLinksAnswered(m);
}

TEST(Sweep, FacetedLatheCircumscribesTheCircle) {
  Built b;
  fixtures::Fill(&b.profile, {{0, 1}, {1, 1}, {1, -1}, {0, -1}}, false);
  b.mesh = EngSweepContour(&b.profile, 8);
  Mesh* m = b.mesh;
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->vertexCount, 16);
  // The flat sides touch the unit circle at their middles, so the corners lie further out, at 1 /
  // cos(22.5 degrees), about 1.082.
  const float r = 1.0f / std::cos((float)M_PI / 8);
  for (int q = 0; q < 8; ++q) {
    const Vec3& v = m->positions[q * 2];
    EXPECT_NEAR(std::hypot(v.x, v.y), r, 1e-5);
    // atan2 stops at pi, so a full turn is taken off from q = 4 on: 202.5 degrees becomes -157.5.
    EXPECT_NEAR(std::atan2(v.y, v.x), (float)M_PI / 8 + q * (float)M_PI / 4 - (q >= 4 ? 2 * (float)M_PI : 0), 1e-5);
  }
}

TEST(Sweep, OpenCrossSectionWithForcedStartCap) {
  Contour px = {}, mx = {}, cross = {};
  fixtures::Fill(&px, {{0, 1}, {1, 0.5f}, {1, -1}}, false);
  fixtures::Fill(&mx, {{0, 1}, {-1, 0.5f}, {-1, -1}}, false);
  fixtures::Fill(&cross, {{1, 0}, {0, 1}, {-1, 0}, {0, -1}}, false);
  Mesh* m = EngBuildSweptMesh(&px, &mx, &px, &mx, &cross, 1, 0);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(EngMeshCheck(m), kEngOK);
  EXPECT_EQ(m->startCap, 1);
  EXPECT_EQ(m->endCap, 0);
  EXPECT_EQ(m->twoSided, 1);
  // Rows: profile points 1 and 2; one profile segment; three segments.
  EXPECT_EQ(m->vertexCount, 4 * 2);
  // Four edges run along the profile, three cross each of the two rows, and one closes the cap:
  // 11.
  EXPECT_EQ(m->edgeCount, 4 * 1 + 3 * 2 + 1);
  ASSERT_EQ(m->faceCount, 3 + 1);
  const MeshFace& cap = m->faces[3];
  ASSERT_EQ(cap.edgeCount, 4);
  EXPECT_EQ(EngFaceEdges(&cap)[3], m->edgeCount - 1);  // the closing edge comes last
  const MeshEdge& closing = m->edges[m->edgeCount - 1];
  // Each cross-section point owns two vertices, so the fourth point starts at vertex 6, and the
  // closing edge leads from there back to vertex 0.
  EXPECT_EQ(closing.v0, 3 * 2);
  EXPECT_EQ(closing.v1, 0);
  EXPECT_EQ(EngFaceLoopCount(m, &cap), 1);
  EngDisposeMesh(&m);
  EngFreeContourList(&px);
  EngFreeContourList(&mx);
  EngFreeContourList(&cross);
}

TEST(Sweep, UnequalProfilesAreRefused) {
  Contour px = {}, mx = {}, cross = {};
  fixtures::Fill(&px, {{0, 1}, {1, 1}, {1, -1}}, false);
  fixtures::Fill(&mx, {{0, 1}, {-1, -1}}, false);
  fixtures::Fill(&cross, {{1, 0}, {0, 1}, {-1, 0}});
  // The profiles have three points against two, so their rows cannot be paired. The next calls
  // cover a null cross-section and zero steps.
  EXPECT_EQ(EngBuildSweptMesh(&px, &mx, &px, &mx, &cross, 0, 0), nullptr);
  EXPECT_EQ(EngBuildSweptMesh(&px, &px, &px, &px, nullptr, 0, 0), nullptr);
  EXPECT_EQ(EngRevolveContour(&px, 0), nullptr);
  EngFreeContourList(&px);
  EngFreeContourList(&mx);
  EngFreeContourList(&cross);
}

TEST(Sweep, ExtrudedContoursMakeTheCube) {
  Contour c = {};
  fixtures::Fill(&c, {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}});
  Mesh* m = EngExtrudeContoursMesh(&c);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(EngMeshCheck(m), kEngOK);
  EXPECT_EQ(m->vertexCount, 8);
  EXPECT_EQ(m->edgeCount, 12);
  ASSERT_EQ(m->faceCount, 6);
  EXPECT_EQ(m->twoSided, 0);
  EXPECT_EQ(m->faces[4].normal.z, 1.0f);
  // The distance is measured along each face's own normal, so it is 1 for the bottom at z = -1 as
  // well.
  EXPECT_EQ(m->faces[4].planeDistance, 1.0f);
  EXPECT_EQ(m->faces[5].normal.z, -1.0f);
  EXPECT_EQ(m->faces[5].planeDistance, 1.0f);
  for (int f = 0; f < 4; ++f) {
    const MeshFace& w = m->faces[f];
    EXPECT_GT(w.normal.x * w.centre.x + w.normal.y * w.centre.y, 0.9f);
    // Corners everywhere: nothing to shade across.
    for (int s = 0; s < 4; ++s) EXPECT_EQ(EngFaceNeighbours(&w)[s], kNoFace);
  }
  fixtures::ExpectClosed(m);
  EngDisposeMesh(&m);
  EngFreeContourList(&c);
}

TEST(Sweep, ExtrudedSmoothContoursLinkTheirWalls) {
  Contour c = {};
  fixtures::FillChain(&c, {fixtures::Ellipse(0, 0, 1, 1, 6), {{3, 0}, {4, 0}, {4, 1}}});
  c.next->next = nullptr;
  Mesh* m = EngExtrudeContoursMesh(&c);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(EngMeshCheck(m), kEngOK);
  EXPECT_EQ(m->twoSided, 1);
  // Six walls and three walls, plus two end faces that serve both contours.
  EXPECT_EQ(m->faceCount, 6 + 3 + 2);
  fixtures::ExpectLinksAnswered(m);
  for (int f = 0; f < 6; ++f) {
    // The links wrap round: wall 0 has wall 5 before it, and wall 5 has wall 0 after it.
    EXPECT_EQ(EngFaceNeighbours(&m->faces[f])[0], (f + 5) % 6);
    EXPECT_EQ(EngFaceNeighbours(&m->faces[f])[2], (f + 1) % 6);
  }
  EngDisposeMesh(&m);
  EngFreeContourList(&c);
}

}  // namespace
