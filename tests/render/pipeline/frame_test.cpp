// Whole frames: face colours, coverage with and without antialiasing,
// tiles, clipping and culling.  The fill paths against each other are in
// tests/render/fill.
#include <cmath>
#include <random>

#include "engine/matrix.h"
#include "engine/primmesh.h"
#include "engine/tree.h"
#include "fixture.h"
#include "frametest.h"
#include "render/scan.h"

namespace rtest {
namespace {


TEST_F(FrameTest, FlatCubeFacesHaveTheLightingFormulaColour) {
  const FloatColor C = {0.8f, 0.6f, 0.4f};
  Surface s = NewSurface(C.red, C.green, C.blue);
  SceneObject* cube = AddTurnedCube(s);
  Vec3 d = {-0.3f, -0.4f, -1.0f};
  AddDirectionalLight(d, {1.0f, 0.9f, 0.8f}, 0.9f);
  PrepareScene();
  std::vector<uint32_t> px;
  ASSERT_EQ(Render(Settings(0, 0), kW, kH, {kH, kW}, &px), 0);

  Vec3Normalize(&d);
  const Vec3 L = {-d.x, -d.y, -d.z};
  const Mesh* m = cube->objectMesh;
  int checked = 0;
  for (uint16_t f = 0; f < m->faceCount; ++f) {
    Point4 n4, c4;
    Vec3TransformVector(&m->faces[f].normal, &cube->world, &n4);
    Vec3 n = {n4.x, n4.y, n4.z};
    Vec3Normalize(&n);
    if (n.z < 0.3f) continue;  // turned away, or too thin on screen
    Vec3TransformPoint(&m->faces[f].centre, &cube->world, &c4);
    const uint32_t p = px[(size_t)Row(c4.y) * kW + Column(c4.x)];
    const float nl = std::fmax(0.0f, n.x * L.x + n.y * L.y + n.z * L.z);
    const float light[3] = {1.0f * 0.9f, 0.9f * 0.9f, 0.8f * 0.9f};
    const float base[3] = {C.red, C.green, C.blue};
    const int got[3] = {Red(p), Green(p), Blue(p)};
    for (int k = 0; k < 3; ++k) {
      const float v = std::fmin(1.0f, 0.1f * base[k] + nl * base[k] * light[k]);
      EXPECT_NEAR(got[k], (int)(v * 255.0f), 1) << "face " << f << " channel " << k;
    }
    EXPECT_EQ(Alpha(p), 0xFF);
    ++checked;
  }
  EXPECT_EQ(checked, 3);
}

TEST_F(FrameTest, UncoveredPixelsKeepTheCallersValueOnlyInDirectMode) {
  AddTurnedCube(NewSurface(1, 1, 1));
  PrepareScene();
  const uint32_t sentinel = 0x5A3C1E07;
  std::vector<uint32_t> direct, filtered;
  ASSERT_EQ(Render(Settings(0, 0), kW, kH, {kH, kW}, &direct, sentinel), 0);
  ASSERT_EQ(Render(Settings(1, 0), kW, kH, {kH, kW}, &filtered, sentinel), 0);
  // The corners lie outside the cube.
  for (size_t i : {(size_t)0, (size_t)kW - 1, (size_t)(kH - 1) * kW}) {
    EXPECT_EQ(direct[i], sentinel);
    EXPECT_EQ(filtered[i], 0u);
  }
  size_t drawn = 0;
  for (uint32_t p : direct)
    if (p != sentinel) {
      EXPECT_EQ(Alpha(p), 0xFF);
      ++drawn;
    }
  EXPECT_GT(drawn, 200u);
}

TEST_F(FrameTest, AntialiasedInteriorEqualsTheUnfilteredPixel) {
  // A big flat square facing the camera: its interior is one colour.
  Surface s = NewSurface(0.7f, 0.5f, 0.3f);
  AddMeshObject(PolygonMesh({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}), s);
  AddDirectionalLight({0.2f, -0.1f, -1}, {1, 1, 1});
  PrepareScene();
  std::vector<uint32_t> plain, aa;
  ASSERT_EQ(Render(Settings(0, 0), kW, kH, {kH, kW}, &plain), 0);
  const int r0 = Row(0.5), r1 = Row(-0.5), c0 = Column(-0.5), c1 = Column(0.5);
  ASSERT_EQ(Render(Settings(1, 0), kW, kH, {kH, kW}, &aa), 0);
  ASSERT_LT(r0, r1);
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c) {
      ASSERT_EQ(aa[(size_t)r * kW + c], plain[(size_t)r * kW + c]) << r << "," << c;
      ASSERT_EQ(Alpha(plain[(size_t)r * kW + c]), 0xFF);
    }
}

TEST_F(FrameTest, StripeOverHalfTheFilterWeightGivesHalfAlphaAndHalfColour) {
  // With 2 x 2 samples a pixel's filter is centred on sample column 2c with
  // weights 1, 2, 1: a stripe covering exactly that sample column carries
  // half of the weight.
  Surface s = NewSurface(1, 1, 1);
  s[0]->params.diffuse = 0.0f;
  s[0]->params.glow = 0.8f;  // a colour that does not depend on light
  std::vector<uint32_t> px;
  // First a frame to learn the projection, then the stripe placed by it.
  Render(Settings(1, 0), kW, kH, {kH, kW}, &px);
  double xs, xo, ys, yo;
  ProjectionOf(&xs, &xo, &ys, &yo);
  const int c = 20;
  const double x0 = (2 * c + 0.3 - xo) / xs, x1 = (2 * c + 1.3 - xo) / xs;
  AddMeshObject(PolygonMesh({{(float)x0, -1.5f, 0}, {(float)x1, -1.5f, 0}, {(float)x1, 1.5f, 0},
                             {(float)x0, 1.5f, 0}}),
                s);
  PrepareScene();
  ASSERT_EQ(Render(Settings(1, 0), kW, kH, {kH, kW}, &px), 0);
  const uint32_t p = px[(size_t)(kH / 2) * kW + c];
  EXPECT_NEAR(Alpha(p), 128, 1);
  EXPECT_NEAR(Red(p), (int)(0.8f * 255) / 2, 1);
  // The neighbours see the stripe only under a quarter of their weight.
  EXPECT_NEAR(Alpha(px[(size_t)(kH / 2) * kW + c - 1]), 0, 0);
  EXPECT_NEAR(Alpha(px[(size_t)(kH / 2) * kW + c + 1]), 0, 0);
}

struct TileCase {
  int16_t antialias, shading;
  MacPoint tile;
};

class TileTest : public FrameTest, public ::testing::WithParamInterface<TileCase> {};

TEST_P(TileTest, SmallTilesGiveTheSameBytesAsOneTile) {
  const TileCase& tc = GetParam();
  AddTurnedCube(NewSurface(0.9f, 0.4f, 0.2f, 0.6f), {-0.8f, 0.3f, 0}, 0.7f);
  AddTurnedCube(NewSurface(0.2f, 0.5f, 0.9f, 0.3f), {0.9f, -0.4f, -2}, 0.8f);
  SceneObject* sphere = AddObject(kObjSphere, NewSurface(0.6f, 0.9f, 0.3f, 0.5f));
  sphere->transform.position = {0.2f, 0.9f, -1};
  sphere->transform.scale = {0.6f, 0.6f, 0.6f};
  AddDirectionalLight({0.3f, -0.5f, -1}, {1, 1, 1});
  AddDirectionalLight({-1, 0.2f, -0.3f}, {0.3f, 0.3f, 0.6f});
  PrepareScene();
  const RenderSettings s = Settings(tc.antialias, tc.shading);
  std::vector<uint32_t> whole, tiled;
  ASSERT_EQ(Render(s, kW, kH, {kH, kW}, &whole), 0);
  ASSERT_EQ(tilesOut_.size(), 1u);
  ASSERT_EQ(Render(s, kW, kH, tc.tile, &tiled), 0);
  const size_t tiles = (size_t)((kH + tc.tile.v - 1) / tc.tile.v) * ((kW + tc.tile.h - 1) / tc.tile.h);
  EXPECT_EQ(tilesOut_.size(), tiles);
  size_t drawn = 0;
  for (size_t i = 0; i < whole.size(); ++i) {
    ASSERT_EQ(tiled[i], whole[i]) << "pixel " << i % kW << "," << i / kW;
    if (whole[i]) ++drawn;
  }
  EXPECT_GT(drawn, 500u);
}

INSTANTIATE_TEST_SUITE_P(
    Tiles, TileTest,
    ::testing::Values(TileCase{0, 0, {7, 5}}, TileCase{0, 1, {7, 5}}, TileCase{1, 0, {7, 5}},
                      TileCase{1, 1, {7, 5}}, TileCase{0, 0, {16, 64}}, TileCase{1, 1, {13, 21}},
                      TileCase{1, 0, {1, 1}}));

TEST_F(FrameTest, FacesThatStraddleTheWindowAndTheNearPlaneAreClipped) {
  // Perspective view into a long floor that starts behind the eye and
  // passes every side of the window: only clipped faces reach the frame.
  UsePerspectiveCamera(3.0f, 50.0f);
  Surface s = NewSurface(0.5f, 0.9f, 0.5f);
  SceneObject* floor =
      AddMeshObject(PolygonMesh({{-30, -1, 20}, {30, -1, 20}, {30, -1, -60}, {-30, -1, -60}}), s);
  floor->objectMesh->twoSided = 1;
  SceneObject* wall =
      AddMeshObject(PolygonMesh({{-0.4f, -0.4f, -2}, {0.4f, -0.4f, -2}, {0.4f, 0.4f, -2}, {-0.4f, 0.4f, -2}}), s);
  (void)wall;
  AddDirectionalLight({0, -1, -1}, {1, 1, 1});
  PrepareScene();
  std::vector<uint32_t> whole, tiled;
  ASSERT_EQ(Render(Settings(0, 1), kW, kH, {kH, kW}, &whole), 0);
  ASSERT_EQ(Render(Settings(0, 1), kW, kH, {9, 10}, &tiled), 0);
  EXPECT_EQ(whole, tiled);
  // The floor fills the lower half up to the horizon; the top row is empty.
  for (int c = 0; c < kW; ++c) {
    EXPECT_EQ(Alpha(whole[(size_t)(kH - 1) * kW + c]), 0xFF) << c;
    EXPECT_EQ(whole[c], 0u) << c;
  }
}

TEST_F(FrameTest, SliversWhoseSpansHaveNoWidthDrawNothing) {
  // Every row of this triangle starts and ends in the same sample column.
  std::vector<uint32_t> px;
  Render(Settings(0, 0), kW, kH, {kH, kW}, &px);
  double xs, xo, ys, yo;
  ProjectionOf(&xs, &xo, &ys, &yo);
  const float x = (float)((30.4 - xo) / xs), x2 = (float)((30.6 - xo) / xs);
  Surface s = NewSurface(1, 1, 1);
  for (int16_t shading : {0, 1}) {
    SceneObject* o = AddMeshObject(PolygonMesh({{x, -1.5f, 0}, {x2, 0, 0}, {x, 1.5f, 0}}), s);
    o->objectMesh->twoSided = 1;
    PrepareScene();
    ASSERT_EQ(Render(Settings(0, shading), kW, kH, {kH, kW}, &px, 0x11111111), 0);
    for (uint32_t p : px) ASSERT_EQ(p, 0x11111111u);
    EngDeleteScene();
  }
}

TEST_F(FrameTest, CoplanarFacesKeepTheFirstWhereDepthsAgree) {
  const std::vector<Vec3> sq = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
  Surface red = NewSurface(1, 0, 0), blue = NewSurface(0, 0, 1);
  red[0]->params.diffuse = blue[0]->params.diffuse = 0;
  red[0]->params.glow = blue[0]->params.glow = 1;
  AddMeshObject(PolygonMesh(sq), red);
  AddMeshObject(PolygonMesh(sq), blue);
  PrepareScene();
  std::vector<uint32_t> px;
  ASSERT_EQ(Render(Settings(0, 0), kW, kH, {kH, kW}, &px), 0);
  const uint32_t centre = px[(size_t)(kH / 2) * kW + kW / 2];
  EXPECT_EQ(centre, 0xFFFF0000u);
}

TEST_F(FrameTest, BackFacesAreDroppedUnlessTheMeshIsTwoSided) {
  // Walking clockwise seen from the camera: the normal points away.
  Surface s = NewSurface(1, 1, 1);
  SceneObject* o = AddMeshObject(PolygonMesh({{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}}), s);
  PrepareScene();
  std::vector<uint32_t> px;
  ASSERT_EQ(Render(Settings(0, 0), kW, kH, {kH, kW}, &px), 0);
  EXPECT_EQ(px[(size_t)(kH / 2) * kW + kW / 2], 0u);
  o->flagsA |= kObjTwoSided;
  ASSERT_EQ(Render(Settings(0, 0), kW, kH, {kH, kW}, &px), 0);
  EXPECT_EQ(Alpha(px[(size_t)(kH / 2) * kW + kW / 2]), 0xFF);
  EXPECT_EQ(o->objectMesh->twoSided, 0);  // restored after the drawing
}

}  // namespace
}  // namespace rtest
