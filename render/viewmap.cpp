// The view mapping set up before a view is drawn or marked.
#include "render/viewmap.h"

#include "engine/window2d.h"
#include "render/camera.h"
#include "render/rayhooks.h"
#include "render/view.h"

void RndSetupViewMapping(MacRect r) {
  // The pick rays are made for the view just mapped.
  RndHookSetDragOrigin(r.right, r.bottom);
  EngApplyDisplaySettings();
  CameraWindow w;
  EngGetViewWindow(&w);
  FRect f;
  FRectSet(&f, w.left, w.top, w.right, w.bottom);
  const int32_t width = r.right - r.left, height = r.bottom - r.top;
  // A rectangle without area has no aspect; the camera window stays whole.
  if (width > 0 && height > 0) FRectFitAspect(&f, (float)height / (float)width);
  EngSetWorldWindow(f.left, f.top, f.right, f.bottom);
  EngSetScreenViewport(EngPackPoint(r.left, r.top), EngPackPoint(r.right, r.bottom));
}
