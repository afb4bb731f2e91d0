// Golden frames of a small scene: bevelled outline text from the modelling
// fixtures, two lights and fog.  The flat frame is compared by its hash, the
// smooth antialiased frame pixel by pixel within a tolerance.  An intended
// change of the renderer's output is recorded by running the test with
// KINRA_UPDATE_GOLDEN=1, which rewrites the one file of each test.  A torus
// is pinned by the hashes of its frames in every mode, whole and tiled.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/bevel.h"
#include "engine/extrude.h"
#include "engine/primmesh.h"
#include "fixture.h"
#include "render/env.h"
#include "tests/engine/modelling_fixtures.h"

namespace rtest {
namespace {

constexpr int16_t kW = 96, kH = 64;

std::string GoldenPath(const char* name) { return std::string(KINRA_PIPELINE_GOLDEN_DIR) + "/" + name; }
bool Updating() {
  const char* v = std::getenv("KINRA_UPDATE_GOLDEN");
  return v && *v == '1';
}

uint64_t Fnv1a(const std::vector<uint32_t>& px) {
  uint64_t h = 1469598103934665603ull;
  for (uint32_t p : px)
    for (int b = 0; b < 4; ++b) {
      h ^= (p >> (8 * b)) & 0xFF;
      h *= 1099511628211ull;
    }
  return h;
}

class GoldenTest : public RenderTest {
 protected:
  Mesh* GlyphMesh(const fixtures::Glyph& g, int16_t bevelKind) {
    Contour cross = {};
    fixtures::FillChain(&cross, g.contours);
    BevelParams bevel;
    OlsBevelDefaults(&bevel);
    bevel.kind = bevelKind;
    bevel.width = 0.06f;
    bevel.depth = 0.3f;
    Contour* profile = OlsDefaultProfile(&bevel);
    Mesh* m = profile ? EngExtrudeBevelMesh(&cross, profile) : nullptr;
    EngDisposeContours(profile);
    EngFreeContourList(&cross);
    return m;
  }
  void BuildScene() {
    UsePerspectiveCamera(4.0f, 50.0f);
    const std::vector<fixtures::Glyph> glyphs = fixtures::Glyphs();
    const struct {
      const char* name;
      float x;
      int16_t bevel;
      Surface surface;
    } letters[] = {
        {"B", -0.95f, kBevelChamfer, NewSurface(0.9f, 0.7f, 0.2f, 0.6f)},
        {"O", 0.05f, kBevelConvexRound, NewSurface(0.3f, 0.6f, 0.9f, 0.4f)},
    };
    for (const auto& l : letters) {
      const fixtures::Glyph* g = nullptr;
      for (const auto& gl : glyphs)
        if (gl.name == l.name) g = &gl;
      ASSERT_NE(g, nullptr);
      Mesh* m = GlyphMesh(*g, l.bevel);
      ASSERT_NE(m, nullptr);
      SceneObject* o = AddMeshObject(m, l.surface);
      o->transform.position = {l.x, -0.7f, 0};
      o->transform.scale = {1, 1, 0.15f};
      o->transform.rotation = {-0.35f, 0.3f, 0.05f};
    }
    AddDirectionalLight({0.4f, -0.6f, -1}, {1.0f, 0.95f, 0.9f});
    AddDirectionalLight({-1, 0.3f, -0.2f}, {0.2f, 0.3f, 0.6f}, 1.5f);
    EnvSettings env;
    EnvGetSettings(&env);
    env.fogOn = 1;
    env.fogStart = 3.5f;
    env.fogRange = 3.0f;
    env.background = {0.1f, 0.1f, 0.15f};
    EnvSetSettings(&env, 0);
    PrepareScene();
  }
};

TEST_F(GoldenTest, FlatTextFrameMatchesItsHash) {
  BuildScene();
  std::vector<uint32_t> px;
  ASSERT_EQ(Render(Settings(0, 0), kW, kH, {kH, kW}, &px), 0);
  size_t drawn = 0;
  for (uint32_t p : px) drawn += Alpha(p) == 0xFF;
  ASSERT_GT(drawn, 800u);  // the letters are on screen
  char text[32];
  std::snprintf(text, sizeof text, "%016llx", (unsigned long long)Fnv1a(px));
  const std::string path = GoldenPath("text_flat.hash");
  if (Updating()) {
    std::ofstream(path) << text << "\n";
    GTEST_SKIP() << "wrote " << path;
  }
  std::ifstream in(path);
  std::string want;
  in >> want;
  ASSERT_FALSE(want.empty()) << "no " << path << " (run with KINRA_UPDATE_GOLDEN=1)";
  EXPECT_EQ(want, text) << "the flat frame changed; if intended, run with KINRA_UPDATE_GOLDEN=1";
}

TEST_F(GoldenTest, SmoothAntialiasedTextFrameMatchesWithinTolerance) {
  BuildScene();
  std::vector<uint32_t> px;
  ASSERT_EQ(Render(Settings(1, 1), kW, kH, {23, 31}, &px), 0);
  const std::string path = GoldenPath("text_smooth.txt");
  if (Updating()) {
    // One pixel a line, hexadecimal 0xAARRGGBB, after a size line.
    std::ofstream out(path);
    out << kW << " " << kH << "\n";
    char line[16];
    for (uint32_t p : px) {
      std::snprintf(line, sizeof line, "%08x\n", p);
      out << line;
    }
    GTEST_SKIP() << "wrote " << path;
  }
  std::ifstream in(path);
  int w = 0, h = 0;
  in >> w >> h;
  ASSERT_EQ(w, kW) << "no usable " << path << " (run with KINRA_UPDATE_GOLDEN=1)";
  ASSERT_EQ(h, kH);
  size_t off = 0;
  int worst = 0;
  for (size_t i = 0; i < px.size(); ++i) {
    std::string word;
    ASSERT_TRUE(static_cast<bool>(in >> word));
    const uint32_t want = (uint32_t)std::stoul(word, nullptr, 16);
    int d = 0;
    for (int b = 0; b < 4; ++b) {
      const int x = (int)((px[i] >> (8 * b)) & 0xFF) - (int)((want >> (8 * b)) & 0xFF);
      d = std::max(d, std::abs(x));
    }
    worst = std::max(worst, d);
    if (d > 2) ++off;
  }
  // Rounding may move a few channels by a step or two; shapes may not move.
  EXPECT_LE(off, px.size() / 200) << "worst channel difference " << worst;
}

// A torus as a function grid of 30 x 10 quadrilaterals with vertex normals,
// big enough on screen that its spans run from one sample to dozens.
const Vec3* TorusVertex(Vec3* out, int column, int row, void*) {
  const float u = (float)column / 30.0f * 6.2831853f, v = (float)row / 10.0f * 6.2831853f;
  const float r = 1.0f + 0.45f * std::cos(v);
  *out = {r * std::cos(u), r * std::sin(u), 0.45f * std::sin(v)};
  return out;
}

TEST_F(GoldenTest, TorusFramesInEveryModeMatchTheirHashes) {
  // Every byte of these frames is pinned: flat and smooth, with and without
  // antialiasing, in one tile and in odd-sized tiles (the same bytes), so a
  // change in how spans and edges are filled cannot move a single channel.
  AddDirectionalLight({0.3f, -0.5f, -1}, {1, 1, 1});
  AddDirectionalLight({-1, 0.2f, -0.3f}, {0.3f, 0.3f, 0.6f});
  SceneObject* o = AddMeshObject(EngBuildFunctionGridMesh(TorusVertex, 31, 11, nullptr, 0, nullptr),
                                 NewSurface(0.9f, 0.6f, 0.3f, 0.5f));
  o->transform.rotation = {-0.9f, 0.4f, 0.2f};
  o->transform.scale = {1.3f, 1.3f, 1.3f};
  o->objectMesh->twoSided = 1;
  PrepareScene();
  std::string text;
  for (int16_t antialias : {0, 1})
    for (int16_t shading : {0, 1}) {
      std::vector<uint32_t> whole, tiled;
      ASSERT_EQ(Render(Settings(antialias, shading), kW, kH, {kH, kW}, &whole), 0);
      ASSERT_EQ(Render(Settings(antialias, shading), kW, kH, {13, 17}, &tiled), 0);
      ASSERT_EQ(whole, tiled) << "aa " << antialias << " smooth " << shading;
      size_t drawn = 0;
      for (uint32_t p : whole) drawn += Alpha(p) == 0xFF;
      ASSERT_GT(drawn, 1500u);
      char line[64];
      std::snprintf(line, sizeof line, "aa%d smooth%d %016llx\n", antialias, shading,
                    (unsigned long long)Fnv1a(whole));
      text += line;
    }
  const std::string path = GoldenPath("torus_frames.hash");
  if (Updating()) {
    std::ofstream(path) << text;
    GTEST_SKIP() << "wrote " << path;
  }
  std::ifstream in(path);
  std::stringstream want;
  want << in.rdbuf();
  ASSERT_FALSE(want.str().empty()) << "no " << path << " (run with KINRA_UPDATE_GOLDEN=1)";
  EXPECT_EQ(want.str(), text) << "a torus frame changed; if intended, run with KINRA_UPDATE_GOLDEN=1";
}

}  // namespace
TEST_F(GoldenTest, ClippedFacesInBothShadingsMatchTheirHashes) {
  // Faces cut by the window and the near plane are drawn from their clipped
  // copies, whose vertices the scan converter maps one face at a time (not
  // kept for the mesh): their frames are pinned as well.
  UsePerspectiveCamera(3.0f, 50.0f);
  Surface s = NewSurface(0.5f, 0.9f, 0.5f);
  SceneObject* floor =
      AddMeshObject(PolygonMesh({{-30, -1, 20}, {30, -1, 20}, {30, -1, -60}, {-30, -1, -60}}), s);
  floor->objectMesh->twoSided = 1;
  SceneObject* ring = AddMeshObject(EngBuildFunctionGridMesh(TorusVertex, 31, 11, nullptr, 0, nullptr),
                                    NewSurface(0.9f, 0.6f, 0.3f, 0.5f));
  ring->transform.rotation = {-0.9f, 0.4f, 0.2f};
  ring->transform.scale = {2.2f, 2.2f, 2.2f};
  ring->objectMesh->twoSided = 1;
  AddDirectionalLight({0, -1, -1}, {1, 1, 1});
  PrepareScene();
  const struct {
    int16_t shading;
    uint64_t hash;
  } cases[] = {{0, 0x9e7592bd1fec2034ull}, {1, 0xb0df81bf6107a3dcull}};
  for (const auto& c : cases) {
    std::vector<uint32_t> whole;
    ASSERT_EQ(Render(Settings(0, c.shading), kW, kH, {kH, kW}, &whole), 0);
    EXPECT_EQ(Fnv1a(whole), c.hash) << "smooth " << c.shading << std::hex << " " << Fnv1a(whole);
  }
}

}  // namespace rtest
