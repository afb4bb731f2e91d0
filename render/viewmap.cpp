// The view mapping set up before a view is drawn or marked.
#include "render/viewmap.h"

#include <algorithm>
#include <cmath>

#include "engine/matrix.h"
#include "engine/window2d.h"
#include "mac/appstate.h"
#include "render/camera.h"
#include "render/rayhooks.h"
#include "render/view.h"

namespace {

// The world window of the last mapping, when it was of a framed camera view.
bool gFramed = false;
FRect gFramedWindow = {0, 0, 0, 0};

// The rectangle and kind of the last mapping.
bool gMapped = false;
MacRect gMappedRect = {0, 0, 0, 0};
int16_t gMappedKind = 0;

// The space kept between a shrunk output frame and the view's edges.
constexpr int32_t kFrameMargin = 4;

// What a view rectangle of the kind shows of the current camera window.
// Without an output frame: the window fitted to the rectangle's aspect.
// With one (RndCameraViewFrame): the window fitted to the output's aspect,
// as a render of the output fits it, spans the frame, and the rest of the
// rectangle continues it at the frame's pixels per world unit.  *framed
// tells which; *output (when given) gets the part a render shows: the
// frame's window, or the whole shown window without a frame.
FRect ShownWindow(MacRect r, int16_t kind, bool* framed, FRect* output) {
  CameraWindow w;
  EngGetViewWindow(&w);
  FRect f;
  FRectSet(&f, w.left, w.top, w.right, w.bottom);
  MacRect frame;
  *framed = RndCameraViewFrame(r, kind, &frame) != 0;
  if (*framed) {
    const int32_t fw = frame.right - frame.left, fh = frame.bottom - frame.top;
    int16_t outW = 0, outH = 0;
    gRndViewHooks.outputSize(&outW, &outH);
    FRectFitAspect(&f, (float)outH / (float)outW);
    if (output) *output = f;
    const double kx = ((double)f.right - f.left) / fw;
    const double ky = ((double)f.top - f.bottom) / fh;
    f.left = (float)(f.left - (frame.left - r.left) * kx);
    f.right = (float)(f.right + (r.right - frame.right) * kx);
    f.top = (float)(f.top + (frame.top - r.top) * ky);
    f.bottom = (float)(f.bottom - (r.bottom - frame.bottom) * ky);
  } else {
    const int32_t width = r.right - r.left, height = r.bottom - r.top;
    // A rectangle without area has no aspect; the camera window stays whole.
    if (width > 0 && height > 0) FRectFitAspect(&f, (float)height / (float)width);
    if (output) *output = f;
  }
  return f;
}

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
  gMapped = true;
  gMappedRect = r;
  gMappedKind = kind;
  // The pick rays are made for the view just mapped.
  RndHookSetDragOrigin(r.right, r.bottom);
  EngApplyDisplaySettings();
  const FRect f = ShownWindow(r, kind, &gFramed, nullptr);
  if (gFramed) {
    // The widened window is the drawing's clip window too.
    gFramedWindow = f;
    const CameraWindow widened = {f.left, f.top, f.right, f.bottom};
    EngSetViewWindowRect(&widened);
  }
  EngSetWorldWindow(f.left, f.top, f.right, f.bottom);
  EngSetScreenViewport(EngPackPoint(r.left, r.top), EngPackPoint(r.right, r.bottom));
}

void RndSaveMapping(RndMapping* out) {
  if (!out) return;
  EngGetDisplaySettings(&out->display);
  out->rect = gMappedRect;
  out->kind = gMappedKind;
  out->mapped = gMapped;
}

void RndRestoreMapping(const RndMapping* saved) {
  if (!saved) return;
  EngSetDisplaySettings(&saved->display);
  if (saved->mapped) RndSetupViewMapping(saved->rect, saved->kind);
}

int32_t RndFramedWorldWindow(FRect* out) {
  if (!gFramed) return 0;
  if (out) *out = gFramedWindow;
  return 1;
}

float RndFitBoxInView(const View3D* view, const float half[3], float share) {
  if (!view || view->rect.right <= view->rect.left || view->rect.bottom <= view->rect.top) return 0.0f;
  RndMapping saved;
  RndSaveMapping(&saved);
  EngSetDisplaySettings(&view->display);
  // A camera view with an output frame fits the box to what a render shows.
  bool framed = false;
  FRect f;
  ShownWindow(view->rect, view->kind, &framed, &f);
  Mat4 m;
  EngGetViewMatrix(&m);
  RndRestoreMapping(&saved);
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
