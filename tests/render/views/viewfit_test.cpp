// The scale at which a box about the origin fits what a view shows: from a
// parallel view's window fitted to the view's aspect, and through a
// perspective view's own camera; none when the view does not show the
// origin or has no rectangle; the current display settings kept.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/matrix.h"
#include "engine/window2d.h"
#include "render/camera.h"
#include "render/view.h"
#include "render/viewmap.h"

namespace {

View3D ParallelView(float windowSize, MacRect rect, Vec3 origin = {0, 0, 5}) {
  View3D v{};
  EngInitView(&v, 1);
  v.display.projection = kProjectionParallel;
  v.display.windowSize = windowSize;
  v.display.origin = origin;
  v.rect = rect;
  return v;
}

TEST(ViewFit, AParallelViewFitsTheBoxToItsWindowFittedToTheViewsAspect) {
  struct Case {
    float windowSize;
    MacRect rect;  // top, left, bottom, right
    float half[3];
    float expected;
  } cases[] = {
      // 10 x 10 window in a view twice as wide as high: 10 x 5 shown,
      // 80% of the half height (2.5) over the box's half height.
      {10, {0, 0, 100, 200}, {1, 1, 1}, 2.0f},
      // Twice as high as wide: 5 x 10 shown; the width decides.
      {10, {0, 0, 200, 100}, {1, 1, 1}, 2.0f},
      // Square: the box's wider side decides; its depth does not count.
      {6, {0, 0, 300, 300}, {2, 0.5f, 40}, 1.2f},
  };
  for (const Case& c : cases) {
    const View3D v = ParallelView(c.windowSize, c.rect);
    EXPECT_NEAR(RndFitBoxInView(&v, c.half, 0.8f), c.expected, 1e-4f) << c.windowSize;
  }
}

TEST(ViewFit, NoScaleWhereTheViewDoesNotShowTheOriginOrHasNoRectangle) {
  const float half[3] = {1, 1, 1};
  const View3D aside = ParallelView(4, {0, 0, 100, 100}, Vec3{50, 0, 5});
  EXPECT_EQ(RndFitBoxInView(&aside, half, 0.8f), 0.0f);
  const View3D empty = ParallelView(4, {0, 0, 0, 100});
  EXPECT_EQ(RndFitBoxInView(&empty, half, 0.8f), 0.0f);
  EXPECT_EQ(RndFitBoxInView(nullptr, half, 0.8f), 0.0f);
}

// A camera 6 units from the origin looking at it: the fitted cube's
// nearest face, the largest on the screen, reaches the edge of the shrunk
// window (and a cube a little larger would not fit); the scale grows with
// the camera's distance.  The display settings in force are kept.
TEST(ViewFit, APerspectiveViewFitsTheBoxThroughItsCamera) {
  auto cameraView = [](float distance) {
    View3D v{};
    EngInitView(&v, kViewKindCamera);
    v.display.projection = kProjectionPerspective;
    v.display.origin = Vec3{0, 0, distance};
    v.display.lens = 50;
    v.display.eyeDistance = 1;
    v.rect = MacRect{0, 0, 300, 400};
    return v;
  };
  DisplaySettings before{};
  EngInitDisplaySettings(&before);
  before.windowSize = 17;
  EngSetDisplaySettings(&before);
  const float half[3] = {1, 1, 1};
  const View3D near6 = cameraView(6);
  const float s = RndFitBoxInView(&near6, half, 0.8f);
  ASSERT_GT(s, 0.0f);
  DisplaySettings after{};
  EngGetDisplaySettings(&after);
  EXPECT_EQ(std::memcmp(&after, &before, sizeof after), 0);

  // The corners as the view's camera projects them, against its window.
  EngSetDisplaySettings(&near6.display);
  CameraWindow w;
  EngGetViewWindow(&w);
  FRect f;
  FRectSet(&f, w.left, w.top, w.right, w.bottom);
  FRectFitAspect(&f, 300.0f / 400.0f);
  Mat4 m;
  EngGetViewMatrix(&m);
  EngSetDisplaySettings(&before);
  auto reach = [&](float scale) {
    float most = 0;
    for (int i = 0; i < 8; ++i) {
      const Vec3 p{(i & 1 ? scale : -scale), (i & 2 ? scale : -scale), (i & 4 ? scale : -scale)};
      Point4 c;
      Vec3TransformPoint(&p, &m, &c);
      most = std::fmax(most, std::fabs(c.y / c.w - (f.top + f.bottom) / 2) / (std::fabs(f.top - f.bottom) / 2));
    }
    return most;
  };
  EXPECT_NEAR(reach(s), 0.8f, 1e-3f);
  EXPECT_GT(reach(s * 1.02f), 0.8f);

  const View3D far12 = cameraView(12);
  const float farther = RndFitBoxInView(&far12, half, 0.8f);
  EXPECT_GT(farther, 1.5f * s);
  EXPECT_LT(farther, 2.5f * s);
}

}  // namespace
