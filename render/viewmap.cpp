// The view mapping set up before a view is drawn or marked.
#include "render/viewmap.h"

#include <algorithm>

#include "engine/window2d.h"
#include "mac/appstate.h"
#include "render/camera.h"
#include "render/rayhooks.h"
#include "render/view.h"

namespace {

// The world window of the last mapping, when it was of a framed camera view.
bool gFramed = false;
FRect gFramedWindow = {0, 0, 0, 0};

// The space kept between a shrunk output frame and the view's edges.
constexpr int32_t kFrameMargin = 4;

}  // namespace

int32_t RndCameraViewFrame(MacRect r, int16_t kind, MacRect* frame) {
  if (kind != kViewKindCamera || TbTestModeFlags(MODE_RENDER_JOB) || !gRndViewHooks.outputSize) return 0;
  int16_t outW = 0, outH = 0;
  if (!gRndViewHooks.outputSize(&outW, &outH) || outW <= 0 || outH <= 0) return 0;
  const int32_t width = r.right - r.left, height = r.bottom - r.top;
  if (width <= 0 || height <= 0) return 0;
  int32_t w = outW, h = outH;
  if (w > width || h > height) {
    // Too big for the view: scaled down to fit inside the margin (or the
    // whole view when it is smaller than two margins).
    const int32_t roomW = width > 2 * kFrameMargin ? width - 2 * kFrameMargin : width;
    const int32_t roomH = height > 2 * kFrameMargin ? height - 2 * kFrameMargin : height;
    // The side that limits the scale is filled, the other rounded down.
    if ((int64_t)roomW * outH <= (int64_t)roomH * outW) {
      w = roomW;
      h = std::max<int32_t>(1, (int32_t)((int64_t)outH * roomW / outW));
    } else {
      h = roomH;
      w = std::max<int32_t>(1, (int32_t)((int64_t)outW * roomH / outH));
    }
  }
  const int32_t cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  if (frame) {
    frame->left = (int16_t)(cx - w / 2);
    frame->top = (int16_t)(cy - h / 2);
    frame->right = (int16_t)(frame->left + w);
    frame->bottom = (int16_t)(frame->top + h);
  }
  return 1;
}

void RndSetupViewMapping(MacRect r, int16_t kind) {
  // The pick rays are made for the view just mapped.
  RndHookSetDragOrigin(r.right, r.bottom);
  EngApplyDisplaySettings();
  CameraWindow w;
  EngGetViewWindow(&w);
  FRect f;
  FRectSet(&f, w.left, w.top, w.right, w.bottom);
  MacRect frame;
  gFramed = RndCameraViewFrame(r, kind, &frame) != 0;
  if (gFramed) {
    // The output's extent, as the render fits the camera window to the
    // output, spans the frame; the rest of the view continues it at the
    // frame's pixels per world unit.
    const int32_t fw = frame.right - frame.left, fh = frame.bottom - frame.top;
    int16_t outW = 0, outH = 0;
    gRndViewHooks.outputSize(&outW, &outH);
    FRectFitAspect(&f, (float)outH / (float)outW);
    const double kx = ((double)f.right - f.left) / fw;
    const double ky = ((double)f.top - f.bottom) / fh;
    f.left = (float)(f.left - (frame.left - r.left) * kx);
    f.right = (float)(f.right + (r.right - frame.right) * kx);
    f.top = (float)(f.top + (frame.top - r.top) * ky);
    f.bottom = (float)(f.bottom - (r.bottom - frame.bottom) * ky);
    gFramedWindow = f;
    const CameraWindow widened = {f.left, f.top, f.right, f.bottom};
    EngSetViewWindowRect(&widened);
  } else {
    const int32_t width = r.right - r.left, height = r.bottom - r.top;
    // A rectangle without area has no aspect; the camera window stays whole.
    if (width > 0 && height > 0) FRectFitAspect(&f, (float)height / (float)width);
  }
  EngSetWorldWindow(f.left, f.top, f.right, f.bottom);
  EngSetScreenViewport(EngPackPoint(r.left, r.top), EngPackPoint(r.right, r.bottom));
}

int32_t RndFramedWorldWindow(FRect* out) {
  if (!gFramed) return 0;
  if (out) *out = gFramedWindow;
  return 1;
}
