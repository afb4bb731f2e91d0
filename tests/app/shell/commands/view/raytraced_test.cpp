// The Ray Traced view kind on a started program's new scene: View > Ray
// Traced draws the camera view by tracing its pixels from the eye of the
// scene's camera, which sits inside that camera's own shape.  The camera is
// not seen: an empty scene traces to its black background, and a cube
// before the camera is drawn on it.
#include <gtest/gtest.h>

#include <cstdint>

#include "app/edit/vwredraw.h"
#include "engine/object.h"
#include "engine/surface.h"
#include "engine/tree.h"
#include "mac/offdraw.h"
#include "render/bounds.h"
#include "render/view.h"
#include "tests/app/shell/commands/cmdfixture.h"

namespace cmdtest {
namespace {

constexpr UINT kRayTracedCommand = 32940;

class RayTracedViewTest : public CommandTest {
 protected:
  // The traced picture's pixels that are not black, and all of them.
  void Trace(View3D* v, long* lit, long* all) {
    EngInvalidateView(v);
    ASSERT_EQ(VwRedrawView(v), 0);
    ASSERT_EQ(VwLastDrawFailed(), 0);
    ASSERT_EQ(EngViewDrawMode(v), 6);
    const uint32_t* bits = reinterpret_cast<const uint32_t*>(TbGetPortPixels(v->offscreen[0]));
    const int32_t row = TbGetPortRowLongs(v->offscreen[0]);
    *lit = *all = 0;
    for (int y = 0; y < v->rect.bottom - v->rect.top; ++y)
      for (int x = 0; x < v->rect.right - v->rect.left - 1; ++x) {
        ++*all;
        if (bits[size_t(y) * size_t(row) + size_t(x)] & 0xFFFFFF) ++*lit;
      }
  }
};

TEST_F(RayTracedViewTest, TheCameraViewShowsTheSceneButNotItsCamera) {
  View3D* v = AppMainFrame->PaneView(1);
  ASSERT_NE(v, nullptr);
  bool camera = false;
  for (SceneObject* o = EngGetSceneRoot(); o; o = o->next) camera |= o->type == kObjCamera;
  ASSERT_TRUE(camera) << "a new scene holds the camera the view looks through";
  Command(kRayTracedCommand);
  long lit = 0, all = 0;
  Trace(v, &lit, &all);
  ASSERT_GT(all, 10000);
  EXPECT_EQ(lit, 0) << "an empty scene traces to its background";

  SceneObject* cube = EngNewObject(kObjCube);
  ASSERT_NE(cube, nullptr);
  EngReinitPrimitive(cube);
  cube->surface = EngGetSurfaceList();
  EngAppendTopLevel(cube);
  EngUpdateAllMatrices();
  EngUpdateTreeBounds(EngGetSceneRoot(), 1);
  Trace(v, &lit, &all);
  EXPECT_GT(lit, 200) << "the cube before the camera";
  EXPECT_LT(lit, all / 2) << "with the background around it";
}

}  // namespace
}  // namespace cmdtest
