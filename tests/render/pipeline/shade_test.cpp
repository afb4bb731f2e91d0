// Lights and the shading of single points.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/matrix.h"
#include "engine/primmesh.h"
#include "engine/tree.h"
#include "fixture.h"
#include "render/env.h"
#include "render/scan.h"
#include "render/shade.h"
#include "render/surfeval.h"
#include "render/view.h"

namespace rtest {
namespace {

TEST(EvalLight, DirectionColourAndCone) {
  LightBlock* l = EngNewLight(kLightPoint);
  l->colour = {0.5f, 0.4f, 0.2f};
  l->position = {1, 2, 3};
  l->direction = {0, 0, -1};
  Vec3 d;
  FloatColor c;
  int16_t sw = 0;
  struct Case {
    int16_t kind;
    float intensity;
    Vec3 point;
    int32_t reaches;
    Vec3 direction;
    float scale;
  } cases[] = {
      // A point light at the point itself: zero direction, still reached.
      {kLightPoint, 1.0f, {1, 2, 3}, 1, {0, 0, 0}, 1.0f},
      {kLightPoint, 2.0f, {0, 0, 0}, 1, {1, 2, 3}, 2.0f},
      {kLightPoint, 0.5f, {0, 0, 0}, 1, {1, 2, 3}, 0.5f},
      {kLightDirectional, 1.0f, {9, 9, 9}, 1, {0, 0, 1}, 1.0f},
      // Straight down the spot's axis: c = 1.
      {kLightSpot, 1.0f, {1, 2, -7}, 1, {0, 0, 10}, 1.0f},
      // Beside the cone.
      {kLightSpot, 1.0f, {11, 2, 2}, 0, {0, 0, 0}, 0.0f},
  };
  l->coneCosine = 0.9f;
  l->spotExponent = 2.0f;
  for (const Case& k : cases) {
    l->kind = k.kind;
    l->intensity = k.intensity;
    const int32_t r = RndEvalLight(l, k.point.x, k.point.y, k.point.z, &d, &c, &sw);
    ASSERT_EQ(r, k.reaches) << k.kind;
    if (!r) continue;
    EXPECT_FLOAT_EQ(d.x, k.direction.x);
    EXPECT_FLOAT_EQ(d.y, k.direction.y);
    EXPECT_FLOAT_EQ(d.z, k.direction.z);
    EXPECT_FLOAT_EQ(c.red, 0.5f * k.scale);
    EXPECT_FLOAT_EQ(c.blue, 0.2f * k.scale);
  }
  // Exactly on the cut-off the spot lights the point, scaled by c^exponent.
  l->kind = kLightSpot;
  l->intensity = 1.0f;
  l->position = {0, 0, 0};
  l->direction = {0, 0, -1};
  l->coneCosine = 0.6f;
  ASSERT_EQ(RndEvalLight(l, 4, 0, -3, &d, &c, &sw), 1);  // c = 3 / 5
  EXPECT_NEAR(c.red, 0.5f * 0.36f, 1e-6);
  EngFreeLight(l);
}

// A reflection map whose colour tells the direction it was asked for.
int32_t DirectionShade(SurfaceSampleRecord* r) {
  float* out = static_cast<float*>(r->output);
  for (int k = 0; k < 3; ++k) out[k] = (r->point[k] + 1.0f) / 2.0f;
  return 0;
}

class ShadeTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    surface_ = NewSurface(0.8f, 0.6f, 0.4f, 0.5f);
    SurfaceParams& p = surface_[0]->params;
    p.diffuse = 0.5f;
    p.highlightExponent = 10.0f;
    object_ = AddMeshObject(PolygonMesh({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}}), surface_);
    PrepareScene();
  }
  FloatColor Shade(Vec3 normal, const Vec3* face = nullptr, int16_t flags = kShadeScanFlags) {
    const Vec3 at = {0, 0, 0}, eye = {0, 0, 0};
    FloatColor c = {-1, -1, -1};
    EXPECT_EQ(RndShadePoint(object_, &at, &normal, &eye, flags, face, &c), 0);
    return c;
  }
  SurfaceParams& Params() { return surface_[0]->params; }
  SceneObject* AddWavySheet();
  Surface surface_;
  SceneObject* object_;
};

TEST_F(ShadeTest, AmbientDiffuseAndHighlightSum) {
  AddDirectionalLight({0, 0, -1}, {1, 1, 1});
  const FloatColor c = Shade({0, 0, 1});
  // amb x kd x C + (kd x N.L x C + ks) x light, N.L = 1 and R.V = 1.
  EXPECT_NEAR(c.red, std::fmin(1.0f, 0.1f * 0.5f * 0.8f + 0.5f * 0.8f + 0.5f), 1e-5);
  EXPECT_NEAR(c.blue, 0.1f * 0.5f * 0.4f + 0.5f * 0.4f + 0.5f, 1e-5);
  // Seen from behind, the face turns its normal toward the eye.
  const Vec3 back = {0, 0, -1};
  const FloatColor b = Shade({0, 0, -1}, &back);
  EXPECT_NEAR(b.blue, c.blue, 1e-5);
}

TEST_F(ShadeTest, MetalTintsPartOfTheHighlight) {
  AddDirectionalLight({0, 0, -1}, {1, 1, 1});
  Params().metal = 0.5f;
  const FloatColor c = Shade({0, 0, 1});
  // s = 0.5 moves s x m x n = 0.25 into the diffuse part.
  const float d = 0.5f + 0.25f, s = 0.25f;
  EXPECT_NEAR(c.blue, 0.1f * 0.5f * 0.4f + d * 0.4f + s, 1e-5);
}

TEST_F(ShadeTest, APointLightAtThePointGivesOnlyAmbient) {
  LightBlock* l = EngNewLight(kLightPoint);
  l->colour = {1, 1, 1};
  l->intensity = 1.0f;
  l->position = {0, 0, 0};
  EngAddLight(l);
  lights_.push_back(l);
  const FloatColor c = Shade({0, 0, 1});
  EXPECT_NEAR(c.red, 0.1f * 0.5f * 0.8f, 1e-6);
}

TEST_F(ShadeTest, GlowAndFog) {
  Params().diffuse = 0;
  Params().glow = 0.5f;
  FloatColor c = Shade({0, 0, 1});
  EXPECT_NEAR(c.red, 0.4f, 1e-6);
  // The eye of the parallel camera stands 1010 units away: fog starting at
  // 1000 over a range of 20 gives the halfway blend.
  EnvSettings env;
  EnvGetSettings(&env);
  env.fogOn = 1;
  env.fogStart = 1000;
  env.fogRange = 20;
  env.background = {0, 0, 1};
  EnvSetSettings(&env, 0);
  c = Shade({0, 0, 1});
  EXPECT_NEAR(c.red, 0.2f, 1e-3);
  EXPECT_NEAR(c.blue, (0.2f + 1.0f) / 2, 1e-3);
}

TEST_F(ShadeTest, ReflectionLooksUpTheMirroredViewDirection) {
  Surface map = NewSurface(0, 0, 0);
  map[0]->channel[0].shade = (void*)&DirectionShade;
  Params().diffuse = 0;
  Params().highlight = 0;
  Params().reflection = 1.0f;
  EnvSettings env;
  EnvGetSettings(&env);
  env.ambient = {0, 0, 0};
  EnvSetSettings(&env, 0);
  EnvSetReflectionMap(map);
  // N = (1, 0, 1) / sqrt 2 and V = (0, 0, 1): R = 2 (N.V) N - V = (1, 0, 0).
  FloatColor c = Shade({0.70710678f, 0, 0.70710678f});
  EXPECT_NEAR(c.red, 1.0f, 1e-4);
  EXPECT_NEAR(c.green, 0.5f, 1e-4);
  EXPECT_NEAR(c.blue, 0.5f, 1e-4);
  Params().reflection = 0.5f;
  c = Shade({0, 0, 1});  // R = V
  EXPECT_NEAR(c.blue, 0.5f, 1e-4);
  EXPECT_NEAR(c.red, 0.25f, 1e-4);
  // Without the reflection flag, or with the map cleared, nothing is added.
  c = Shade({0, 0, 1}, nullptr, kShadeScanFlags & ~kShadeReflection);
  EXPECT_EQ(c.blue, 0.0f);
  EnvSetReflectionMap(kEngInheritSurface);  // -1
  EXPECT_EQ(EnvGetReflectionMap(), nullptr);
  c = Shade({0, 0, 1});
  EXPECT_EQ(c.blue, 0.0f);
}

TEST_F(ShadeTest, InheritingObjectsUseTheirAncestorsSurface) {
  SceneObject* child = EngNewObject(kObjMesh);
  child->surface = kEngInheritSurface;
  child->objectMesh = PolygonMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  EngAddChild(object_, child);
  Vec3 p = {0, 0, 0};
  EXPECT_EQ(RndSurfaceOwner(child, &p), object_);
  EXPECT_EQ(RndSurfaceOwner(object_, &p), object_);
  SurfaceParams sp;
  EXPECT_EQ(RndObjectSurfaceParams(object_, &p, &sp), 0);
  EXPECT_FLOAT_EQ(sp.colour.red, 0.8f);
}

// A vertex shaded once for many faces: the view direction and the turn
// decided apart from the shading give the very bits that the shading with
// the face normal gives, for faces toward and away from the eye, on an
// object moved, turned and scaled, with a highlight, two lights and fog.
TEST_F(ShadeTest, TurnDecidedApartGivesTheSameBits) {
  AddDirectionalLight({0.3f, -0.2f, -1}, {1, 0.9f, 0.8f});
  AddDirectionalLight({-0.5f, 0.4f, -0.7f}, {0.4f, 0.5f, 0.6f});
  object_->transform.position = {0.7f, -0.3f, 1.1f};
  object_->transform.scale = {1.3f, 0.8f, 1.1f};
  object_->transform.rotation = {0.4f, -0.6f, 0.25f};
  PrepareScene();
  const Vec3 points[] = {{0, 0, 0}, {0.31f, -0.77f, 0.12f}, {-0.9f, 0.45f, -0.3f}};
  const Vec3 normals[] = {{0, 0, 1}, {0.2f, 0.7f, 0.68f}, {-0.6f, 0.1f, -0.79f}};
  const Vec3 faces[] = {{0, 0, 1}, {0, 0, -1}, {0.5f, -0.5f, 0.7f}, {-0.3f, 0.9f, -0.3f}};
  int turnedSeen[2] = {0, 0};
  for (const Vec3& p : points)
    for (const Vec3& n : normals)
      for (const Vec3& f : faces) {
        const Vec3 eye = {0, 0, 0};
        FloatColor want = {-1, -1, -1}, got = {-2, -2, -2};
        ASSERT_EQ(RndShadePoint(object_, &p, &n, &eye, kShadeScanFlags, &f, &want), 0);
        Vec3 view, worldFace;
        RndShadeViewDirection(object_, &p, &view);
        RndShadeWorldNormal(object_, &f, &worldFace);
        const bool turned = RndShadeTurns(&worldFace, &view);
        ++turnedSeen[turned ? 1 : 0];
        ASSERT_EQ(RndShadePointTurned(object_, &p, &n, kShadeScanFlags, turned, &got), 0);
        EXPECT_EQ(std::memcmp(&want, &got, sizeof want), 0) << p.x << " " << n.x << " " << f.z;
      }
  // Both ways round were met.
  EXPECT_GT(turnedSeen[0], 0);
  EXPECT_GT(turnedSeen[1], 0);
}

// A wavy sheet of 5 x 3 quadrilaterals, split into 30 triangles (not a
// whole number of groups of four) that all lean differently.
const Vec3* WavySheet(Vec3* out, int column, int row, void*) {
  *out = {(float)column * 0.4f - 1.0f, (float)row * 0.5f - 0.7f,
          0.3f * std::sin((float)column * 1.3f) * std::cos((float)row * 0.9f)};
  return out;
}

// A wavy sheet of 6 x 4 vertices, one face's normal zero, moved, turned and
// scaled, seen through a perspective camera.
SceneObject* ShadeTest::AddWavySheet() {
  UsePerspectiveCamera(10, 50);
  Mesh* mesh = EngBuildFunctionGridMesh(WavySheet, 6, 4, nullptr, 0, nullptr);
  if (!mesh) return nullptr;
  mesh->faces[6].normal = {0, 0, 0};
  SceneObject* sheet = AddMeshObject(mesh, surface_);
  sheet->transform.position = {0.2f, -0.1f, 0.6f};
  sheet->transform.rotation = {0.7f, -0.4f, 0.3f};
  sheet->transform.scale = {1.2f, 0.9f, 1.4f};
  PrepareScene();
  return sheet;
}

// The face normals taken for a whole mesh at once give each face the bits
// RndShadeWorldNormal gives it (a zero normal stays zero), with the kept
// frame and without, as do the vertex normals; a flat face shaded with its
// kept world normal gets the colour RndShadePoint gives it, and a vertex
// with its own the colour it gets without, under two directional lights
// and a point light (the lights' directions alternate from point to point).
TEST_F(ShadeTest, FlatFacesShadedWithTheMeshsWorldNormalsGiveTheSameBits) {
  AddDirectionalLight({0.3f, -0.2f, -1}, {1, 0.9f, 0.8f});
  AddDirectionalLight({-0.5f, 0.4f, -0.7f}, {0.4f, 0.5f, 0.6f});
  LightBlock* point = EngNewLight(kLightPoint);
  point->position = {0.4f, 1.5f, 2.5f};
  point->colour = {0.3f, 0.3f, 0.2f};
  EngAddLight(point);
  SceneObject* sheet = AddWavySheet();
  ASSERT_NE(sheet, nullptr);
  Mesh* mesh = sheet->objectMesh;
  ASSERT_EQ(mesh->faceCount % 4, 2);
  for (int keep : {0, 1}) {
    RndShadeKeepFrame(keep ? sheet : nullptr);
    std::vector<Vec3> world(mesh->faceCount, Vec3{-9, -9, -9});
    RndShadeFaceWorldNormals(sheet, mesh, world.data());
    int lit = 0;
    for (uint16_t f = 0; f < mesh->faceCount; ++f) {
      const MeshFace& face = mesh->faces[f];
      Vec3 want;
      RndShadeWorldNormal(sheet, &face.normal, &want);
      EXPECT_EQ(std::memcmp(&want, &world[f], sizeof want), 0) << "face " << f << " keep " << keep;
      // The engine's own transform and normalisation give the same bits.
      Mat4 t = sheet->inverse;
      Mat4TransposeRotation(&sheet->inverse, &t);
      Point4 r;
      Vec3TransformVector(&face.normal, &t, &r);
      Vec3 engine = {r.x, r.y, r.z};
      Vec3Normalize(&engine);
      EXPECT_EQ(std::memcmp(&engine, &world[f], sizeof engine), 0) << "face " << f;
      const Vec3 eye = {0, 0, 0};
      FloatColor a = {-1, -1, -1}, b = {-2, -2, -2};
      ASSERT_EQ(RndShadePoint(sheet, &face.centre, &face.normal, &eye, kShadeScanFlags, &face.normal, &a), 0);
      ASSERT_EQ(RndShadeFlatFace(sheet, &face.centre, &face.normal, &world[f], kShadeScanFlags, &b), 0);
      EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "face " << f << " keep " << keep;
      lit += a.red > 0.1f;
    }
    EXPECT_GT(lit, 5);
    EXPECT_EQ(world[6].x, 0.0f);
    EXPECT_EQ(world[6].z, 0.0f);
    // The vertex normals likewise, and a point shaded with its vertex's
    // kept world normal either way round.
    ASSERT_NE(mesh->normals, nullptr);
    std::vector<Vec3> vertexWorld(mesh->vertexCount, Vec3{-9, -9, -9});
    RndShadeVertexWorldNormals(sheet, mesh, vertexWorld.data());
    for (uint16_t v = 0; v < mesh->vertexCount; ++v) {
      Vec3 want;
      RndShadeWorldNormal(sheet, &mesh->normals[v], &want);
      EXPECT_EQ(std::memcmp(&want, &vertexWorld[v], sizeof want), 0) << "vertex " << v;
      for (bool turned : {false, true}) {
        FloatColor a = {-1, -1, -1}, b = {-2, -2, -2};
        ASSERT_EQ(RndShadePointTurned(sheet, &mesh->positions[v], &mesh->normals[v], kShadeScanFlags, turned, &a), 0);
        ASSERT_EQ(RndShadePointTurned(sheet, &mesh->positions[v], &mesh->normals[v], kShadeScanFlags, turned, &b,
                                      &vertexWorld[v]),
                  0);
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "vertex " << v << " turned " << turned;
      }
    }
  }
  RndShadeKeepFrame(nullptr);
  EngDetachLight(point);
  EngFreeLight(point);
}


// Four points shaded together get, lane by lane, the bits each gets alone:
// flat faces turned by their own normals (a zero normal among them) and
// vertices turned either way, under a directional light of intensity 2, a
// point light and a spot whose cone misses some points, with glow, metal
// and fog on and off.  Without a kept frame it declines.
TEST_F(ShadeTest, FourPointsShadedTogetherGiveTheBitsOfOneAtATime) {
  AddDirectionalLight({0.3f, -0.2f, -1}, {1, 0.9f, 0.8f});
  lights_.back()->intensity = 2.0f;
  LightBlock* point = EngNewLight(kLightPoint);
  point->position = {0.4f, 1.5f, 2.5f};
  point->colour = {0.3f, 0.3f, 0.2f};
  EngAddLight(point);
  lights_.push_back(point);
  LightBlock* spot = EngNewLight(kLightSpot);
  spot->position = {0, 0, 3};
  spot->direction = {0, 0, -1};
  spot->coneCosine = 0.95f;
  spot->spotExponent = 3.0f;
  spot->colour = {0.5f, 0.2f, 0.9f};
  EngAddLight(spot);
  lights_.push_back(spot);
  SceneObject* sheet = AddWavySheet();
  ASSERT_NE(sheet, nullptr);
  Mesh* mesh = sheet->objectMesh;
  ASSERT_NE(mesh->normals, nullptr);
  const Vec3 origin = {0, 0, 0};
  const Vec3* points[4] = {&origin, &origin, &origin, &origin};
  const Vec3* normals[4] = {&origin, &origin, &origin, &origin};
  FloatColor4 got;
  EXPECT_FALSE(RndShadePoints4(sheet, points, normals, -1, kShadeScanFlags, &got));
  int missed = 0, lit = 0;
  for (int variant = 0; variant < 3; ++variant) {
    Params().glow = variant == 1 ? 0.3f : 0.0f;
    Params().metal = variant == 1 ? 0.6f : 0.0f;
    EnvSettings env;
    EnvGetSettings(&env);
    env.fogOn = variant == 2;
    env.fogStart = 9.0f;
    env.fogRange = 3.0f;
    env.background = {0.1f, 0.2f, 0.7f};
    EnvSetSettings(&env, 0);
    RndShadeKeepFrame(sheet);
    FloatColor first;
    ASSERT_EQ(RndShadePointTurned(sheet, &mesh->positions[0], &mesh->normals[0], kShadeScanFlags, false, &first), 0);
    ASSERT_TRUE(RndShadeCannotFail(sheet, kShadeScanFlags));
    std::vector<Vec3> faceWorld(mesh->faceCount), vertexWorld(mesh->vertexCount);
    RndShadeFaceWorldNormals(sheet, mesh, faceWorld.data());
    RndShadeVertexWorldNormals(sheet, mesh, vertexWorld.data());
    auto check = [&](uint32_t count, int turn, auto point, auto world, auto alone) {
      for (uint32_t g = 0; g < count; g += 4) {
        for (uint32_t k = 0; k < 4; ++k) {
          const uint32_t i = std::min(g + k, count - 1);
          points[k] = &point(i);
          normals[k] = &world[i];
        }
        ASSERT_TRUE(RndShadePoints4(sheet, points, normals, turn, kShadeScanFlags, &got));
        for (uint32_t k = 0; k < 4; ++k) {
          const uint32_t i = std::min(g + k, count - 1);
          FloatColor want = {-1, -1, -1};
          ASSERT_EQ(alone(i, &want), 0);
          const FloatColor lane = {got.red[k], got.green[k], got.blue[k]};
          EXPECT_EQ(std::memcmp(&want, &lane, sizeof want), 0)
              << "point " << i << " turn " << turn << " variant " << variant;
          Vec3 d;
          FloatColor c;
          const Vec3 p = point(i);
          Point4 w;
          Vec3TransformPoint(&p, &sheet->world, &w);
          missed += RndEvalLight(spot, w.x, w.y, w.z, &d, &c, nullptr) == 0;
          lit += lane.blue > 0.3f;
        }
      }
    };
    check(
        mesh->faceCount, -1, [&](uint32_t f) -> const Vec3& { return mesh->faces[f].centre; }, faceWorld.data(),
        [&](uint32_t f, FloatColor* c) {
          const MeshFace& face = mesh->faces[f];
          return RndShadeFlatFace(sheet, &face.centre, &face.normal, &faceWorld[f], kShadeScanFlags, c);
        });
    for (int turned : {0, 1})
      check(
          mesh->vertexCount, turned, [&](uint32_t v) -> const Vec3& { return mesh->positions[v]; },
          vertexWorld.data(), [&](uint32_t v, FloatColor* c) {
            return RndShadePointTurned(sheet, &mesh->positions[v], &mesh->normals[v], kShadeScanFlags, turned != 0,
                                       c, &vertexWorld[v]);
          });
    RndShadeKeepFrame(nullptr);
  }
  EXPECT_GT(missed, 0);
  EXPECT_GT(lit, 0);
}

TEST_F(ShadeTest, FourViewDirectionsGiveTheBitsOfOneAtATime) {
  // Every vertex of the moved, turned and scaled sheet, in groups of four
  // (the last group repeating its last vertex), and points far off on every
  // side: each lane must hold the bits one direction at a time gives, with
  // the eye kept for the object and without.
  SceneObject* sheet = AddWavySheet();
  ASSERT_NE(sheet, nullptr);
  const Mesh* mesh = sheet->objectMesh;
  std::vector<Vec3> points(mesh->positions, mesh->positions + mesh->vertexCount);
  for (float f : {-1e4f, -3.5f, 1e-3f, 7.25f, 2e5f}) points.push_back({f, -0.5f * f, 0.25f * f});
  for (bool kept : {false, true}) {
    RndShadeKeepFrame(kept ? sheet : nullptr);
    for (size_t g = 0; g < points.size(); g += 4) {
      const Vec3* four[4];
      for (size_t k = 0; k < 4; ++k) four[k] = &points[std::min(g + k, points.size() - 1)];
      Vec3 got[4];
      RndShadeViewDirections4(sheet, four, got);
      for (size_t k = 0; k < 4; ++k) {
        Vec3 want;
        RndShadeViewDirection(sheet, four[k], &want);
        EXPECT_EQ(std::memcmp(&want, &got[k], sizeof want), 0) << "point " << g + k << " kept " << kept;
      }
    }
  }
  RndShadeKeepFrame(nullptr);
}

// While a mesh is drawn the object's normal matrix and the eye are kept:
// the shading gives the bits it gives without them, another object is
// shaded with its own matrix, and once the yield callback has run (here it
// moves the object and the camera) both are taken again.
SceneObject* gMoved = nullptr;
int32_t MoveOnYield() {
  gMoved->transform.position = {-0.4f, 0.9f, 0.3f};
  gMoved->transform.rotation = {-0.3f, 0.5f, 0.1f};
  EngUpdateAllMatrices();
  DisplaySettings d;
  EngInitDisplaySettings(&d);
  d.projection = 0;
  d.origin = {1.5f, -2.0f, 12.0f};
  d.eyeDistance = 1.0f;
  d.lens = 50.0f;
  EngSetDisplaySettings(&d);
  return 1;
}

TEST_F(ShadeTest, KeptFrameGivesTheSameBitsAndIsTakenAgainAfterAYield) {
  AddDirectionalLight({0.3f, -0.2f, -1}, {1, 0.9f, 0.8f});
  UsePerspectiveCamera(10, 50);
  object_->transform.position = {0.7f, -0.3f, 1.1f};
  object_->transform.rotation = {0.4f, -0.6f, 0.25f};
  SceneObject* other = AddMeshObject(PolygonMesh({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}}), surface_);
  other->transform.rotation = {-0.9f, 0.2f, 0.6f};
  other->transform.scale = {0.5f, 1.5f, 1.0f};
  PrepareScene();
  const Vec3 p = {0.31f, -0.77f, 0.12f}, n = {0.2f, 0.7f, 0.68f}, f = {0.5f, -0.5f, 0.7f}, eye = {0, 0, 0};
  struct Shades {
    FloatColor colour[2];
    Vec3 view, world;
  };
  auto shadeBoth = [&]() {
    Shades s;
    SceneObject* objects[2] = {object_, other};
    for (int i = 0; i < 2; ++i) EXPECT_EQ(RndShadePoint(objects[i], &p, &n, &eye, kShadeScanFlags, &f, &s.colour[i]), 0);
    RndShadeViewDirection(object_, &p, &s.view);
    RndShadeWorldNormal(object_, &f, &s.world);
    return s;
  };
  const Shades before = shadeBoth();
  RndShadeKeepFrame(object_);
  const Shades kept = shadeBoth();
  EXPECT_EQ(std::memcmp(&before, &kept, sizeof before), 0);

  gMoved = object_;
  RndSetYieldCallback(MoveOnYield);
  RndSetClock(+[]() -> uint32_t { return 1000; });
  uint32_t sliceStart = 0;
  EXPECT_EQ(RndTimeSliceCheck(&sliceStart), 1);
  RndSetClock(nullptr);
  RndSetYieldCallback(nullptr);
  const Shades renewed = shadeBoth();
  RndShadeKeepFrame(nullptr);
  const Shades fresh = shadeBoth();
  EXPECT_EQ(std::memcmp(&renewed, &fresh, sizeof fresh), 0);
  // The move changed the answers.
  EXPECT_NE(std::memcmp(&before.colour[0], &fresh.colour[0], sizeof(FloatColor)), 0);
  EXPECT_NE(std::memcmp(&before.view, &fresh.view, sizeof(Vec3)), 0);
  EXPECT_NE(std::memcmp(&before.world, &fresh.world, sizeof(Vec3)), 0);
}

// While a mesh is drawn the surface's parameters are kept once they are
// seen to be the same at every point.  For a constant surface, one whose
// colour follows the point and one whose evaluation fails, the kept frame
// gives the statuses and bits the shading gives without it; only the
// constant surfaces (and no surface callback) are sure not to fail, and not
// once a reflection is looked up or the normal perturbed.
int32_t PointColourShade(SurfaceSampleRecord* r) {
  float* out = static_cast<float*>(r->output);
  for (int k = 0; k < 3; ++k) out[k] = 0.5f + 0.4f * r->point[k];
  return 0;
}
int32_t FailingShade(SurfaceSampleRecord*) { return -108; }

Surface gRecoloured = nullptr;
int32_t RecolourOnYield() {
  EngSetSurfaceColor(gRecoloured, 0.1f, 0.9f, 0.3f);
  return 1;
}

TEST_F(ShadeTest, KeptSurfaceParametersGiveTheSameStatusAndBits) {
  AddDirectionalLight({0.3f, -0.2f, -1}, {1, 0.9f, 0.8f});
  const Vec3 points[2] = {{0.31f, -0.77f, 0.12f}, {-0.5f, 0.2f, 0.4f}};
  const Vec3 n = {0.2f, 0.3f, 0.93f}, eye = {0, 0, 0};
  struct Case {
    RndShadeProc shade;
    int32_t status;
    bool cannotFail;
  } cases[] = {
      {&RndShadeConstant, 0, true},
      {nullptr, 0, true},
      {&PointColourShade, 0, false},
      {&FailingShade, -108, false},
  };
  auto shadeAll = [&](FloatColor out[2]) {
    for (int i = 0; i < 2; ++i) {
      out[i] = {-1, -1, -1};
      const int32_t st = RndShadePoint(object_, &points[i], &n, &eye, kShadeScanFlags, &n, &out[i]);
      if (st != 0) return st;
    }
    return 0;
  };
  for (const Case& c : cases) {
    surface_[0]->channel[0].shade = (void*)c.shade;
    FloatColor fresh[2], kept[2];
    RndShadeKeepFrame(nullptr);
    ASSERT_EQ(shadeAll(fresh), c.status);
    RndShadeKeepFrame(object_);
    // Nothing is known before the first point.
    EXPECT_FALSE(RndShadeCannotFail(object_, kShadeScanFlags));
    ASSERT_EQ(shadeAll(kept), c.status);
    EXPECT_EQ(RndShadeCannotFail(object_, kShadeScanFlags), c.cannotFail) << (void*)c.shade;
    EXPECT_FALSE(RndShadeCannotFail(object_, kShadeScanFlags | kShadePerturbNormal));
    if (c.status == 0) EXPECT_EQ(std::memcmp(fresh, kept, sizeof fresh), 0) << (void*)c.shade;
    if (c.shade == &PointColourShade) EXPECT_NE(std::memcmp(&kept[0], &kept[1], sizeof kept[0]), 0);
    RndShadeKeepFrame(nullptr);
  }

  // A reflection lookup may fail.
  surface_[0]->channel[0].shade = (void*)&RndShadeConstant;
  Surface map = NewSurface(0.2f, 0.4f, 0.6f);
  Params().reflection = 0.5f;
  EnvSetReflectionMap(map);
  FloatColor c[2];
  RndShadeKeepFrame(object_);
  ASSERT_EQ(shadeAll(c), 0);
  EXPECT_FALSE(RndShadeCannotFail(object_, kShadeScanFlags));
  EXPECT_TRUE(RndShadeCannotFail(object_, kShadeScanFlags & ~kShadeReflection));
  EnvSetReflectionMap(kEngInheritSurface);
  Params().reflection = 0.0f;

  // The yield callback recolours the surface: the kept parameters are taken
  // again and the new colour shows.
  FloatColor before[2], after[2], fresh[2];
  ASSERT_EQ(shadeAll(before), 0);
  gRecoloured = surface_;
  RndSetYieldCallback(RecolourOnYield);
  RndSetClock(+[]() -> uint32_t { return 1000; });
  uint32_t sliceStart = 0;
  EXPECT_EQ(RndTimeSliceCheck(&sliceStart), 1);
  RndSetClock(nullptr);
  RndSetYieldCallback(nullptr);
  ASSERT_EQ(shadeAll(after), 0);
  RndShadeKeepFrame(nullptr);
  ASSERT_EQ(shadeAll(fresh), 0);
  EXPECT_EQ(std::memcmp(after, fresh, sizeof fresh), 0);
  EXPECT_NE(std::memcmp(before, after, sizeof after), 0);
}

// A flat face whose surface fails to evaluate there, hidden behind a
// nearer face, still ends the frame with the failure when an earlier face
// of its mesh shaded well (so that what that face showed of the surface cannot be
// taken for all of it).
int32_t FailingRightShade(SurfaceSampleRecord* r) {
  if (r->point[0] > 0.0f) return -108;
  return RndShadeConstant(r);
}

TEST_F(ShadeTest, AHiddenFaceWhoseSurfaceFailsStillFailsTheFrame) {
  AddDirectionalLight({0, 0, -1}, {1, 1, 1});
  EngDeleteScene();
  object_ = nullptr;
  // Nearer, drawn first: a square over the middle and the right.
  AddMeshObject(FacesMesh({{{-0.05f, -0.6f, 0.5f}, {0.6f, -0.6f, 0.5f}, {0.6f, 0.6f, 0.5f}, {-0.05f, 0.6f, 0.5f}}}),
                surface_);
  // Behind it on the right, and in the open on the left.
  Surface failing = NewSurface(1, 0, 0);
  AddMeshObject(FacesMesh({{{-0.6f, -0.4f, -0.5f}, {-0.1f, -0.4f, -0.5f}, {-0.1f, 0.4f, -0.5f}},
                                               {{0.1f, -0.4f, -0.5f}, {0.5f, -0.4f, -0.5f}, {0.5f, 0.4f, -0.5f}}}),
                                    failing);
  PrepareScene();
  std::vector<uint32_t> pixels;
  failing[0]->channel[0].shade = (void*)&FailingRightShade;
  EXPECT_NE(Render(Settings(0, kRndShadeFlat), 64, 48, MacPoint{48, 64}, &pixels), 0);
  // With the constant surface the frame renders: red on the left only.
  failing[0]->channel[0].shade = (void*)&RndShadeConstant;
  ASSERT_EQ(Render(Settings(0, kRndShadeFlat), 64, 48, MacPoint{48, 64}, &pixels), 0);
  int redLeft = 0, redRight = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      const uint32_t p = pixels[(size_t)y * 64 + x];
      if (Alpha(p) && Red(p) > 0 && Green(p) == 0) ++(x < 32 ? redLeft : redRight);
    }
  EXPECT_GT(redLeft, 20);
  EXPECT_EQ(redRight, 0);
}

}  // namespace
}  // namespace rtest
