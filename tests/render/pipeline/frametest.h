// Whole-frame tests' fixture: the render fixture with a turned cube and the
// pixel column and row of a point in the frame.
#pragma once

#include <cmath>

#include "fixture.h"

namespace rtest {

constexpr int16_t kW = 64, kH = 48;

class FrameTest : public RenderTest {
 protected:
  // A cube turned so that three faces look at the camera.
  SceneObject* AddTurnedCube(Surface s, Vec3 at = {0, 0, 0}, float size = 1.0f) {
    SceneObject* cube = AddObject(kObjCube, s);
    cube->transform.rotation = {0.5f, 0.6f, 0.1f};
    cube->transform.position = at;
    cube->transform.scale = {size, size, size};
    return cube;
  }
  // A two-sided mesh object, turned and grown so that the far half of a
  // ring lies behind its near half.
  SceneObject* AddTurnedTwoSided(Mesh* mesh, Surface s) {
    SceneObject* o = AddMeshObject(mesh, s);
    o->objectMesh->twoSided = 1;
    o->transform.rotation = {1.1f, 0.4f, -0.3f};
    o->transform.scale = {1.2f, 1.2f, 1.2f};
    return o;
  }
  int Column(double x) const {
    double xs, xo, ys, yo;
    ProjectionOf(&xs, &xo, &ys, &yo);
    return (int)std::floor(xs * x + xo);
  }
  int Row(double y) const {
    double xs, xo, ys, yo;
    ProjectionOf(&xs, &xo, &ys, &yo);
    return (int)std::floor(ys * y + yo);
  }
};

}  // namespace rtest
