// A small scene for the renderer's tests: a camera from the display
// settings, mesh objects made from polygons, constant-colour surfaces and
// lights, and a frame rendered into a pixel array.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/light.h"
#include "engine/mesh.h"
#include "engine/object.h"
#include "engine/surface.h"
#include "render/driver.h"

namespace rtest {

// Bytes of a 32-bit pixel (blue, green, red, alpha in memory).
inline int Red(uint32_t p) { return (p >> 16) & 0xFF; }
inline int Green(uint32_t p) { return (p >> 8) & 0xFF; }
inline int Blue(uint32_t p) { return p & 0xFF; }
inline int Alpha(uint32_t p) { return p >> 24; }

// A mesh of one polygon face (vertices in walking order), with its normal
// and smoothing classification.
Mesh* PolygonMesh(const std::vector<Vec3>& points);
// A mesh of several polygon faces, each of its own vertices.
Mesh* FacesMesh(const std::vector<std::vector<Vec3>>& faces);

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Looking down -z from (0, 0, 10): screen right is +x, up is +y.
  void UseParallelCamera(float windowSize);
  void UsePerspectiveCamera(float z, float lens);

  Surface NewSurface(float r, float g, float b, float highlight = 0.0f);
  // A mesh object (it owns the mesh) at the top level of the scene.
  SceneObject* AddMeshObject(Mesh* mesh, Surface surface);
  SceneObject* AddObject(int16_t type, Surface surface);
  LightBlock* AddDirectionalLight(Vec3 direction, FloatColor colour, float intensity = 1.0f);
  // Refreshes matrices and opens the screen rectangles of every object.
  void PrepareScene();

  RenderSettings Settings(int16_t antialias, int16_t shading) const;
  // Renders view 0,0 - height,width in tiles into `pixels` (first filled
  // with `fill`).  The RndRenderTiled result.
  int32_t Render(const RenderSettings& settings, int16_t width, int16_t height, MacPoint tile,
                 std::vector<uint32_t>* pixels, uint32_t fill = 0);
  // The sample column / row of a projected point with the projection of
  // the last RndBeginRender (parallel camera: projected = world - origin).
  void ProjectionOf(double* xScale, double* xOffset, double* yScale, double* yOffset) const;

  std::vector<Surface> surfaces_;
  std::vector<LightBlock*> lights_;
  std::vector<MacRect> tilesOut_;
  double proj_[4] = {0, 0, 0, 0};
};

}  // namespace rtest
