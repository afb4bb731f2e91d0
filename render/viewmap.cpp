// The view mapping set up before a view is drawn or marked.
#include "render/viewmap.h"

#include <cmath>

#include "engine/matrix.h"
#include "engine/window2d.h"
#include "render/camera.h"
#include "render/rayhooks.h"
#include "render/view.h"

namespace {

// The part of the camera's window a view rectangle shows: the window fitted
// to the rectangle's aspect.
FRect ShownWindow(MacRect r) {
  CameraWindow w;
  EngGetViewWindow(&w);
  FRect f;
  FRectSet(&f, w.left, w.top, w.right, w.bottom);
  const int32_t width = r.right - r.left, height = r.bottom - r.top;
  // A rectangle without area has no aspect; the camera window stays whole.
  if (width > 0 && height > 0) FRectFitAspect(&f, (float)height / (float)width);
  return f;
}

}  // namespace

void RndSetupViewMapping(MacRect r) {
  // The pick rays are made for the view just mapped.
  RndHookSetDragOrigin(r.right, r.bottom);
  EngApplyDisplaySettings();
  const FRect f = ShownWindow(r);
  EngSetWorldWindow(f.left, f.top, f.right, f.bottom);
  EngSetScreenViewport(EngPackPoint(r.left, r.top), EngPackPoint(r.right, r.bottom));
}

float RndFitBoxInView(const View3D* view, const float half[3], float share) {
  if (!view || view->rect.right <= view->rect.left || view->rect.bottom <= view->rect.top) return 0.0f;
  DisplaySettings saved;
  EngGetDisplaySettings(&saved);
  EngSetDisplaySettings(&view->display);
  const FRect f = ShownWindow(view->rect);
  Mat4 m;
  EngGetViewMatrix(&m);
  EngSetDisplaySettings(&saved);
  const float cx = (f.left + f.right) * 0.5f, cy = (f.top + f.bottom) * 0.5f;
  const float rx = std::fabs(f.right - f.left) * 0.5f * share, ry = std::fabs(f.top - f.bottom) * 0.5f * share;
  // Every corner of the box scaled by s in front of the eye (as the
  // drawing's own bounds count it) and inside the shrunk window.
  auto fits = [&](float s) {
    for (int i = 0; i < 8; ++i) {
      const Vec3 p{(i & 1 ? s : -s) * half[0], (i & 2 ? s : -s) * half[1], (i & 4 ? s : -s) * half[2]};
      Point4 c;
      Vec3TransformPoint(&p, &m, &c);
      if (!(c.w > 0.1f)) return false;
      if (std::fabs(c.x / c.w - cx) > rx || std::fabs(c.y / c.w - cy) > ry) return false;
    }
    return true;
  };
  if (!fits(0.0f)) return 0.0f;  // the origin is not in the view
  float in = 0.0f, out = 1.0f;
  while (fits(out)) {
    in = out;
    out *= 2.0f;
    if (out > 1e30f) return in;
  }
  for (int i = 0; i < 40; ++i) {
    const float mid = (in + out) * 0.5f;
    (fits(mid) ? in : out) = mid;
  }
  return in;
}
