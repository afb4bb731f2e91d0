/*
 * Checks the meshes made by sweeping a cross-section along a bevel profile: walls between
 * neighbouring outline points, and caps at front and back where a contour is closed. The tests
 * compare counts, normals, loops and areas with values worked out by hand, then use the mesh
 * checks and fixtures to confirm that the solid is closed. Building may change the cross-section,
 * turning its contours, so some tests look at the outline again afterwards. Cross-section, profile
 * and mesh are each released by the test.
 */
#include "engine/extrude.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/bevel.h"
#include "engine/defaultoutline.h"
#include "engine/outline.h"
#include "tests/engine/modelling_fixtures.h"

using fixtures::Pt;

namespace {

// Counter-clockwise with sides of 2, so its area is 4.
const std::vector<Pt> kSquare = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};

// Adds two points with no offset, from front to back, which makes straight walls. It appends to
// the contour it is given, so a second call on the same profile would lengthen it; later builds
// pass the filled profile directly.
Contour* StraightProfile(Contour* c) {
  EngAddCornerPoint(c, 0, 1);
  EngAddCornerPoint(c, 0, -1);
  return c;
}

TEST(Extrude, DefaultExtrusionIsABoxWithFlatWalls) {
  Outline o = nullptr;
  ASSERT_EQ(EngBuildDefaultExtrudeOutline(&o), kEngOK);
  Mesh* box = nullptr;
  ASSERT_EQ(EngBuildExtrudeMesh(o, &box), kEngOK);
  // The outline holds this mesh, so only box is disposed separately below.
  Mesh* m = EngGetOutlineMesh(o);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(EngMeshCheck(m), kEngOK);
  // Four corners at two depths give 8 vertices; each end has 4 edges and 4 more join the ends. The
  // walls are faces 0 to 3, followed by the front and back caps.
  EXPECT_EQ(m->vertexCount, 8);
  EXPECT_EQ(m->edgeCount, 12);
  ASSERT_EQ(m->faceCount, 6);
  EXPECT_EQ(m->twoSided, 0);
  EXPECT_EQ(m->startCap, 1);
  EXPECT_EQ(m->endCap, 1);
  for (int f = 0; f < 4; ++f) {
    EXPECT_EQ(m->faces[f].flags & kFaceSmooth, 0) << f;
    // Flat walls carry no smoothing links, so all four neighbour slots stay empty.
    for (int s = 0; s < 4; ++s) EXPECT_EQ(EngFaceNeighbours(&m->faces[f])[s], kNoFace) << f;
    // Walls face away from the axis.
    const MeshFace& w = m->faces[f];
    EXPECT_GT(w.normal.x * w.centre.x + w.normal.y * w.centre.y, 0.9f) << f;
  }
  const MeshFace& front = m->faces[4];
  const MeshFace& back = m->faces[5];
  EXPECT_EQ(front.normal.z, 1.0f);
  EXPECT_EQ(front.centre.z, 1.0f);
  EXPECT_EQ(front.planeDistance, 1.0f);
  EXPECT_EQ(back.normal.z, -1.0f);
  EXPECT_EQ(back.centre.z, -1.0f);
  // The distance is measured along the face's own normal, -1 * -1 = 1, so it is positive at the
  // back too.
  EXPECT_EQ(back.planeDistance, 1.0f);
  fixtures::ExpectClosed(m);
  // The box mesh spans the extrusion.
  Box3 b;
  EngMeshBounds(box, &b);
  EXPECT_EQ(b.xMin, -1.0f);
  EXPECT_EQ(b.zMax, 1.0f);
  EngDisposeMesh(&box);
  EngDisposeOutline(o);
}

// twoSided follows the nesting: a square alone 0, a square with a hole or
// beside another square 1; the caps hold one loop per contour.
TEST(Extrude, CapsHoldEveryContourAsALoop) {
  struct Case {
    const char* name;
    std::vector<std::vector<Pt>> contours;
    int twoSided;
    int capEdges;
    int loops;
  } cases[] = {
      {"alone", {kSquare}, 0, 4, 1},
      {"hole", {kSquare, {{0.5f, 0.5f}, {-0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}}}, 1, 8, 2},
      {"beside", {kSquare, {{4, 1}, {2, 1}, {2, -1}, {4, -1}}}, 1, 8, 2},
  };
  for (const Case& c : cases) {
    Contour cross = {}, profile = {};
    fixtures::FillChain(&cross, c.contours);
    Mesh* m = EngExtrudeBevelMesh(&cross, StraightProfile(&profile));
    ASSERT_NE(m, nullptr) << c.name;
    ASSERT_EQ(EngMeshCheck(m), kEngOK);
    EXPECT_EQ(m->twoSided, c.twoSided) << c.name;
    // No wall is split under a straight profile, so the caps are the last two faces.
    for (uint16_t f : {(uint16_t)(m->faceCount - 2), (uint16_t)(m->faceCount - 1)}) {
      EXPECT_EQ(m->faces[f].edgeCount, c.capEdges) << c.name;
      EXPECT_EQ(EngFaceLoopCount(m, &m->faces[f]), c.loops) << c.name;
    }
    fixtures::ExpectClosed(m);
    // The hole now runs clockwise, so the front cap's area is the ring's.
    if (c.twoSided) {
      // The hole is a square of side 1 running against the ring, so its area is taken off: 4 - 1 =
      // 3. Two separate squares add up to 8.
      double expect = std::string(c.name) == "hole" ? 4.0 - 1.0 : 8.0;
      EXPECT_NEAR(fixtures::FaceArea(m, m->faceCount - 2), expect, 1e-5) << c.name;
    }
    EngDisposeMesh(&m);
    EngFreeContourList(&cross);
    EngFreeContourList(&profile);
  }
}

TEST(Extrude, ClockwiseOutlineIsTurnedAndWallsFaceOut) {
  Contour cross = {}, profile = {};
  fixtures::Fill(&cross, fixtures::Reversed(kSquare));
  Mesh* m = EngExtrudeBevelMesh(&cross, StraightProfile(&profile));
  ASSERT_NE(m, nullptr);
  // The turn is written into the caller's own contour, not into a private copy.
  EXPECT_EQ(EngContourOrientation(&cross), 1);  // the outline keeps the new direction
  for (int f = 0; f < 4; ++f)
    EXPECT_GT(m->faces[f].normal.x * m->faces[f].centre.x + m->faces[f].normal.y * m->faces[f].centre.y, 0.9f);
  EngDisposeMesh(&m);
  EngFreeContourList(&cross);
  EngFreeContourList(&profile);
}

TEST(Extrude, OpenContourGivesNoCapsAndTwoSidedWalls) {
  Contour cross = {}, profile = {};
  fixtures::Fill(&cross, {{0, 0}, {1, 0}, {1, 1}}, false);
  Mesh* m = EngExtrudeBevelMesh(&cross, StraightProfile(&profile));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->startCap, 0);
  EXPECT_EQ(m->twoSided, 1);
  EXPECT_EQ(m->faceCount, 2);
  EXPECT_EQ(m->vertexCount, 6);
  // Three edges run from front to back, one per outline point, and each of the two segments has an
  // edge at both depths.
  EXPECT_EQ(m->edgeCount, 3 + 2 * 2);
  EngDisposeMesh(&m);

  // With a closed square beside it the caps come, and the open contour is
  // closed on both cap rings by one more edge.
  Contour* square = EngNewContour();
  fixtures::Fill(square, {{3, 0}, {4, 0}, {4, 1}, {3, 1}});
  // The allocated square now hangs on cross and is released with that chain, not by itself.
  cross.next = square;
  m = EngExtrudeBevelMesh(&cross, &profile);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(EngMeshCheck(m), kEngOK);
  EXPECT_EQ(m->startCap, 1);
  EXPECT_EQ(m->faceCount, 2 + 4 + 2);
  // The open contour brings 7 edges, the square 4 * 3 = 12, and one closing edge is added on each
  // cap ring.
  EXPECT_EQ(m->edgeCount, 7 + 2 * 6 + 2);
  // Face 6 is the front cap, after 2 + 4 walls. Its 7 edges are the open contour's 2 plus the
  // closing one, and the square's 4.
  EXPECT_EQ(m->faces[6].edgeCount, 7);
  EXPECT_EQ(EngFaceLoopCount(m, &m->faces[6]), 2);
  EngDisposeMesh(&m);
  EngFreeContourList(&cross);
  EngFreeContourList(&profile);
}

TEST(Extrude, OffsetVectorsAreMitresAwayFromTheMaterial) {
  Contour c = {};
  fixtures::Fill(&c, kSquare);
  EngMarkClosedContours(&c);
  int clamped = -1;
  // The offsets are written into startNormal, replacing any normal held there. At (1, 1) the two
  // walls face (1, 0) and (0, 1), so the vector is (1, 1), which moves both walls out by one unit.
  EngBevelOffsetVectors(&c, &clamped);
  EXPECT_EQ(clamped, 0);
  const ContourPoint* p = c.first;
  for (int i = 0; i < 4; ++i, p = p->next) {
    // Along the corner's diagonal, with the mitre length sqrt(2).
    EXPECT_NEAR(p->startNormal.x, p->x, 1e-5) << i;
    EXPECT_NEAR(p->startNormal.y, p->y, 1e-5) << i;
  }
  EngFreeContourList(&c);

  // A turn of 150 degrees is cut at twice the offset.
  const float a = 150.0f * (float)M_PI / 180.0f;
  fixtures::Fill(&c, {{0, 0}, {1, 0}, {1 + std::cos(a), std::sin(a)}});
  EngMarkClosedContours(&c);
  // A full mitre at this corner would be 1 / cos(75 degrees), about 3.86 times the offset; the
  // limit of 2 applies and is reported through clamped.
  EngBevelOffsetVectors(&c, &clamped);
  EXPECT_EQ(clamped, 1);
  const ContourPoint* corner = c.first->next;
  EXPECT_NEAR(std::hypot(corner->startNormal.x, corner->startNormal.y), 2.0f, 1e-5);
  EngFreeContourList(&c);
}

TEST(Extrude, SpikeTipIsPushedAlongTheSpike) {
  // A turn of almost 180 degrees: the offset at the tip runs on past it.
  Contour c = {};
  fixtures::Fill(&c, {{0, 0}, {1, 0}, {1, 1}, {0.505f, 1}, {0.5f, 3}, {0.495f, 1}, {0, 1}});
  EngMarkClosedContours(&c);
  int clamped = 0;
  // The walls beside the tip have almost opposite normals, whose sum nearly vanishes, and a full
  // mitre would be about 400 long. The result must still point up the spike, with length 2.
  EngBevelOffsetVectors(&c, &clamped);
  EXPECT_EQ(clamped, 1);
  const ContourPoint* tip = c.first;
  for (int i = 0; i < 4; ++i) tip = tip->next;
  EXPECT_NEAR(tip->startNormal.x, 0.0f, 0.01f);
  EXPECT_NEAR(tip->startNormal.y, 2.0f, 0.01f);
  EngFreeContourList(&c);
}

TEST(Extrude, SharpCornerWithOffsetProfileSplitsWarpedQuads) {
  const float a = 150.0f * (float)M_PI / 180.0f;
  Contour cross = {}, profile = {};
  fixtures::Fill(&cross, {{0, 0}, {1, 0}, {1 + std::cos(a), std::sin(a)}});
  fixtures::Fill(&profile, {{0, 1}, {0.1f, 0.8f}, {0.3f, -1}}, false);
  Mesh* m = EngExtrudeBevelMesh(&cross, &profile);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(EngMeshCheck(m), kEngOK);
  // Three sides times two profile segments give quads 0 to 5, then the caps at 6 and 7; faces
  // added by splitting come after them.
  const int quads = 3 * 2;
  EXPECT_GT(m->faceCount, quads + 2);  // some quads became two triangles
  int triangles = 0;
  for (uint16_t f = 0; f < m->faceCount; ++f) {
    // The cross-section is a triangle, so the caps have three edges as well and would be
    // miscounted as split quads.
    if (f == quads || f == quads + 1) continue;
    const MeshFace& face = m->faces[f];
    if (face.edgeCount == 3) ++triangles;
    // A quad left whole must be flat, since the warped ones are divided.
    if (face.edgeCount == 4) {
      EXPECT_EQ(EngFacePlanarity(m, f), 1) << f;
    }
    // Every wall still faces out of the triangle.
    const float cx = (1 + 1 + std::cos(a)) / 3.0f, cy = std::sin(a) / 3.0f;
    EXPECT_GT(face.normal.x * (face.centre.x - cx) + face.normal.y * (face.centre.y - cy), 0.0f) << f;
  }
  // Each split turns one quad into two triangles and adds one face, so two splits would give 10
  // faces and 4 triangles.
  EXPECT_EQ(triangles, 2 * (m->faceCount - quads - 2));
  EXPECT_EQ(m->faces[quads].normal.z, 1.0f);
  EXPECT_EQ(m->faces[quads + 1].normal.z, -1.0f);
  fixtures::ExpectClosed(m);
  fixtures::ExpectLinksAnswered(m);
  EngDisposeMesh(&m);
  EngFreeContourList(&cross);
  EngFreeContourList(&profile);
}

TEST(Extrude, ZeroOffsetKeepsTheOutlineAndNormalsComeBack) {
  Contour cross = {}, profile = {}, expected = {};
  fixtures::Fill(&cross, {{0, 0}, {2, 0, kPointSmooth}, {2, 1}, {0, 1}});
  fixtures::Fill(&expected, {{0, 0}, {2, 0, kPointSmooth}, {2, 1}, {0, 1}});
  // A second outline with the same points supplies the normals that cross must hold after the
  // build, when no offset vector may be left in startNormal.
  EngContourNormals(&expected);
  fixtures::Fill(&profile, {{0, 1}, {0.2f, 0.5f}, {0, -1}}, false);
  Mesh* m = EngExtrudeBevelMesh(&cross, &profile);
  ASSERT_NE(m, nullptr);
  // Vertices of profile points 0 and 2 lie on the outline exactly.
  const ContourPoint* p = cross.first;
  for (int q = 0; q < 4; ++q, p = p->next) {
    for (int k : {0, 2}) {
      // Vertices are stored outline point by outline point, three per profile, so point 2 at
      // profile point 2 is vertex 8. The comparison is exact because a zero offset must not
      // disturb the position.
      EXPECT_EQ(m->positions[q * 3 + k].x, p->x);
      EXPECT_EQ(m->positions[q * 3 + k].y, p->y);
    }
  }
  const ContourPoint* e = expected.first;
  p = cross.first;
  for (int i = 0; i < 4; ++i, p = p->next, e = e->next) {  // the closing point has no segment
    EXPECT_EQ(p->startNormal.x, e->startNormal.x) << i;
    EXPECT_EQ(p->startNormal.y, e->startNormal.y) << i;
  }
  EngDisposeMesh(&m);
  EngFreeContourList(&cross);
  EngFreeContourList(&profile);
  EngFreeContourList(&expected);
}

// Glyph-like outlines with every bevel that starts and ends on the outline
// give closed solids whose caps have the outline's area.
TEST(Extrude, GlyphOutlinesGiveClosedSolids) {
  for (const fixtures::Glyph& g : fixtures::Glyphs()) {
    for (int kind = 0; kind <= 6; ++kind) {
      SCOPED_TRACE(g.name + " kind " + std::to_string(kind));
      // With bothSides set, the profile returns to offset 0 at the back, so both caps keep the
      // outline's size.
      BevelParams bevel = {(int16_t)kind, 1, 0.04f, 0.2f};
      Contour* profile = OlsDefaultProfile(&bevel);
      ASSERT_NE(profile, nullptr);
      Contour cross = {};
      fixtures::FillChain(&cross, g.contours);
      Mesh* m = EngExtrudeBevelMesh(&cross, profile);
      ASSERT_NE(m, nullptr);
      ASSERT_EQ(EngMeshCheck(m), kEngOK);
      fixtures::ExpectClosed(m);
      fixtures::ExpectLinksAnswered(m);
      EXPECT_EQ(m->twoSided, g.contours.size() > 1 ? 1 : 0);
      // The caps are the two faces of more than four edges, front first
      // (triangles split off warped quads come after them).
      std::vector<uint16_t> caps;
      for (uint16_t f = 0; f < m->faceCount; ++f)
        if (m->faces[f].edgeCount > 4) caps.push_back(f);
      // Telling caps from walls by edge count needs outlines of more than four points. The check
      // stops the test before caps is indexed.
      ASSERT_EQ(caps.size(), 2u);
      const uint16_t frontCap = caps[0], backCap = caps[1];
      for (uint16_t cap : {frontCap, backCap}) {
        EXPECT_EQ(EngFaceLoopCount(m, &m->faces[cap]), (int)g.contours.size());
        EXPECT_NEAR(fixtures::FaceArea(m, cap), g.area(), 0.001 * g.area());
      }
      EXPECT_EQ(m->faces[frontCap].normal.z, 1.0f);
      EXPECT_EQ(m->faces[backCap].normal.z, -1.0f);
      for (uint16_t f = 0; f < m->faceCount; ++f) {
        const Vec3& n = m->faces[f].normal;
        EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0f, 1e-4) << f;
      }
      EngDisposeMesh(&m);
      // The cross-section's head is on the stack and is only emptied, while the profile was
      // allocated by OlsDefaultProfile and is disposed whole.
      EngFreeContourList(&cross);
      EngDisposeContours(profile);
    }
  }
}

TEST(Extrude, RefusesWhatCannotBeBuilt) {
  Contour cross = {}, profile = {};
  fixtures::Fill(&cross, kSquare);
  EngAddCornerPoint(&profile, 0, 1);
  // A single profile point has no segment to sweep along, so no wall can be made.
  EXPECT_EQ(EngExtrudeBevelMesh(&cross, &profile), nullptr);  // one profile point
  // More vertices than a mesh can index.
  for (int i = 0; i < 300; ++i) EngAddCornerPoint(&profile, 0, 1.0f - i / 300.0f);
  Contour big = {};
  std::vector<Pt> ring = fixtures::Ellipse(0, 0, 1, 1, 400);
  fixtures::Fill(&big, ring);
  // The profile now has 301 points, and 400 outline points times 301 would need 120400 vertices.
  // The build must return null, leaving no mesh to dispose.
  EXPECT_EQ(EngExtrudeBevelMesh(&big, &profile), nullptr);
  EngFreeContourList(&big);
  EngFreeContourList(&cross);
  EngFreeContourList(&profile);
}

}  // namespace
