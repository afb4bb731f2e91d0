// The ray-traced view mode.
#include "render/traceview.h"

#include <cfenv>
#include <cmath>

#include "engine/colour.h"
#include "engine/tree.h"
#include "mac/memory.h"
#include "mac/offdraw.h"
#include "mac/pens.h"
#include "render/driver.h"
#include "render/env.h"
#include "render/raycam.h"
#include "render/raycast.h"
#include "render/rayhooks.h"
#include "render/view.h"

namespace {

RayViewState* gRunning = nullptr;
int32_t gStop = 0;
const float kThreshold[3] = {0.4f, 0.3f, 0.6f};
RenderSettings gSaved;
bool gHaveSaved = false;
// The trace's own settings, taken again by a resume, and the sample
// source's place at the suspend (a dialog preview between two runs draws
// from the same source).
RenderSettings gTraceSettings;
uint32_t gSuspendedSeed = 1;
DisplaySettings gDisplay;
SceneObject* gRoot = nullptr;
Vec2 gOffsets[16];

// A small linear congruential source of integers 0..32767, started again
// from gStartSeed at every picture's reset: a picture's samples do not
// depend on the pictures drawn before it (a movie frame drawn by a render
// worker equals the one the program draws after all the frames before it).
uint32_t gStartSeed = 1;
uint32_t gSeed = 1;
int32_t Random15() {
  gSeed = gSeed * 1103515245u + 12345u;
  return (int32_t)((gSeed >> 16) & 0x7FFF);
}

// The rows traced since the last showing, up to `row`, go to the window:
// each pixel crosses to the display once, not the whole picture again
// every ten rows.
void ShowRows(RayViewState* s, int32_t row) {
  if (!s->port || !s->offscreen) return;
  const int32_t top = s->spare > s->viewRect.top ? s->spare : s->viewRect.top;
  if (row <= top) return;
  const RECT band = {s->viewRect.left, top, s->viewRect.right, row < s->viewRect.bottom ? row : s->viewRect.bottom};
  SetPort(s->port);
  PenMode(64);
  TbCopyOffscreenToPort(s->port, &band, s->offscreen, &band);
  PenMode(kPenModeCopy);
  s->spare = band.bottom;
}

void PrepareRun() {
  RndHookComputeDragStep();
  RndSetRayMode(0);
  RndHookSetPickRays(0);
  RndSetRayOption(1);
  EngGetDisplaySettings(&gDisplay);
  gRoot = EngGetSceneRoot();
}

void ToPixel(int32_t h, int32_t v, float r, float g, float b) {
  RGBColor c;
  EngColorToRGB16(&c, FloatColor{r, g, b});
  SetCPixel(h, v, &c);
}

FloatColor BackdropAt(int32_t h, int32_t v) {
  RGBColor c;
  GetCPixel(h, v, &c);
  FloatColor f;
  EngRGB16ToColor(&f, &c);
  if (f.red == 0.0f && f.green == 0.0f && f.blue == 0.0f) f = {0.0001f, 0.0001f, 0.0001f};
  return f;
}

// Up to 16 samples, stopped from the fifth on unless the darkest and the
// brightest differ by more than a channel's threshold.
int32_t SamplePixel(float x, float y) {
  FloatColor sum = {0, 0, 0}, dark = {0, 0, 0}, bright = {0, 0, 0};
  float darkSum = 0, brightSum = 0;
  int32_t n = 0;
  for (int32_t i = 0; i < 16; ++i) {
    gOffsets[i] = RndBestCandidatePoint(gOffsets, i);
    const float pos[2] = {x + gOffsets[i].x, y + gOffsets[i].y};
    float c[3];
    FloatColor s;
    if (RndViewRayTracePixel(pos, c)) s = {c[0], c[1], c[2]};
    else s = BackdropAt((int32_t)x, (int32_t)y);
    sum.red += s.red;
    sum.green += s.green;
    sum.blue += s.blue;
    const float lum = s.red + s.green + s.blue;
    if (i == 0 || lum < darkSum) {
      dark = s;
      darkSum = lum;
    }
    if (i == 0 || lum > brightSum) {
      bright = s;
      brightSum = lum;
    }
    ++n;
    if (n >= 5) {
      const float d[3] = {dark.red, dark.green, dark.blue};
      const float b[3] = {bright.red, bright.green, bright.blue};
      bool more = false;
      for (int ch = 0; ch < 3; ++ch) {
        const float total = b[ch] + d[ch];
        if (total != 0.0f && (b[ch] - d[ch]) / total > kThreshold[ch]) more = true;
      }
      if (!more) break;
    }
  }
  ToPixel((int32_t)x, (int32_t)y, sum.red / n, sum.green / n, sum.blue / n);
  return n;
}

}  // namespace

int32_t RndViewRayStart(GrafPort* port, const RECT* rect, RayViewState** out,
                        GWorldPtr viewOffscreen) {
  if (!out || !rect) return 0;
  *out = nullptr;
  Ptr p = nullptr;
  if (NewPtrClear((int32_t)sizeof(RayViewState), &p) != noErr || !p) return 0;
  RayViewState* s = reinterpret_cast<RayViewState*>(p);
  *out = s;
  s->port = port;
  s->viewRect = *rect;
  s->offscreenRect = {0, 0, rect->right - rect->left, rect->bottom};
  if (!viewOffscreen) return 0;
  s->offscreen = viewOffscreen;
  s->region = NewRgn();
  s->height = (int16_t)rect->bottom;
  s->width = (int16_t)(rect->right - rect->left);
  s->initialStep = 1;
  s->step = 1;
  s->row = (float)rect->top;
  s->column = (float)rect->left;
  s->factors[0] = s->factors[1] = 1.0f;
  if (port) {
    SetPort(port);
    GetBackColor(&s->background);
  }
  s->done = 1;

  RndHookSetDragOrigin((int16_t)rect->right, (int16_t)rect->bottom);
  RndHookComputeDragStep();

  View3D* view = RndHookViewPane1();
  if (!view) return 0;
  RndGetRenderSettings(&gSaved);
  gHaveSaved = true;
  RenderSettings rs;
  RndInitRenderSettings(&rs);
  const uint32_t f = view->flags;
  rs.antialias = (int16_t)((f >> kViewAntialiasShift) & 0xF);
  rs.showAll = (int16_t)((f & kViewShowAll) ? 1 : 0);
  rs.viewSwitchA = (int16_t)((f & kViewSwitchA) ? 1 : 0);
  rs.viewSwitchB = (int16_t)((f & kViewSwitchB) ? 1 : 0);
  rs.reflectionRays = (int16_t)((f & kViewReflectionRays) ? 1 : 0);
  rs.transparencyRays = (int16_t)((f & kViewTransparencyRays) ? 1 : 0);
  rs.rayDepth = view->rayDepth;
  rs.spareCount = view->rayCount2;
  gTraceSettings = rs;
  RndSetRenderSettings(&rs);

  // Pixels where no object is hit keep the backdrop, placed over the whole
  // offscreen as the other drawing modes place it over the view (the traced
  // rectangle starts below the view's title strip).
  TbSavedGWorld saved;
  TbSaveGWorld(&saved);
  if (TbBeginOffscreenDraw(s->offscreen) == noErr) {
    const RECT& whole = s->offscreen->portRect;
    const MacRect backdrop = {(int16_t)whole.top, (int16_t)whole.left, (int16_t)whole.bottom, (int16_t)whole.right};
    EnvDrawBackdrop(&backdrop, nullptr, 1);
    TbEndOffscreenDraw(s->offscreen);
  }
  TbRestoreGWorld(&saved);

  RndSetRayMode(0);
  RndHookSetPickRays(0);
  RndSetRayOption(1);
  EngGetDisplaySettings(&gDisplay);
  gRoot = EngGetSceneRoot();
  std::feclearexcept(FE_ALL_EXCEPT);
  return 1;
}

void RndViewRayReset(RayViewState* s) {
  if (!s) return;
  s->step = s->initialStep;
  s->row = (float)s->viewRect.top;
  s->column = (float)s->viewRect.left;
  s->factors[0] = s->factors[1] = 1.0f;
  s->done = 0;
  s->spare = s->viewRect.top;
  gSeed = gStartSeed;
  RndHookProgressBegin();
  PrepareRun();
}

void RndViewRayAdvance(RayViewState* s) {
  s->column += (float)s->step;
  if (s->column < (float)s->width) return;
  s->column = 0.0f;
  s->row += (float)s->step;
  if (s->row < (float)s->height) return;
  const int16_t was = s->step;
  s->step = (int16_t)(s->step / 2);
  s->factors[0] = s->factors[1] = 1.0f;
  s->row = 0.0f;
  if (was < 2) s->done = 1;
}

void RndViewRayRun(RayViewState* s) {
  gStop = 0;
  if (!s || s->done) return;
  gRunning = s;
  RenderSettings settings;
  RndGetRenderSettings(&settings);
  if (s->port) SetPort(s->port);
  TbSavedGWorld saved;
  TbSaveGWorld(&saved);
  const bool drawing = TbBeginOffscreenDraw(s->offscreen) == noErr;
  while (!gStop) {
    if (!s->done) {
      const float x = s->column, y = s->row;
      if (drawing) {
        if (settings.antialias == 0) {
          const float pos[2] = {x, y};
          float c[3];
          if (RndViewRayTracePixel(pos, c)) ToPixel((int32_t)x, (int32_t)y, c[0], c[1], c[2]);
        } else {
          SamplePixel(x, y);
        }
      }
      const int32_t row = (int32_t)y;
      if (row != 0 && row % 10 == 0 && x == 0.0f) {
        TbEndOffscreenDraw(s->offscreen);
        TbRestoreGWorld(&saved);
        ShowRows(s, row);
        RndHookRenderProgress(s->height ? (float)row / (float)s->height : 1.0f);
        TbSaveGWorld(&saved);
        TbBeginOffscreenDraw(s->offscreen);
      }
      RndViewRayAdvance(s);
    }
    if ((int32_t)s->column % 10 == 0 && RndHookMessageWaiting()) gStop = 1;
    if (s->done) gStop = 1;
  }
  if (drawing) TbEndOffscreenDraw(s->offscreen);
  TbRestoreGWorld(&saved);
  if (s->done) RndViewRayShow(s);
  gRunning = nullptr;
}

void RndViewRaySuspend(RayViewState* s) {
  if (!s) return;
  gSuspendedSeed = gSeed;
  // Put back once: the program may change its settings before the resume,
  // and an end from here must not put the older ones back over them.
  if (gHaveSaved) RndSetRenderSettings(&gSaved);
  gHaveSaved = false;
}

void RndViewRayResume(RayViewState* s) {
  if (!s) return;
  RndGetRenderSettings(&gSaved);
  gHaveSaved = true;
  RndSetRenderSettings(&gTraceSettings);
  // Other views drawn in between set the ray view size and camera of
  // their own.
  RndHookSetDragOrigin((int16_t)s->viewRect.right, (int16_t)s->viewRect.bottom);
  PrepareRun();
  gSeed = gSuspendedSeed;
}

void RndViewRayShow(RayViewState* s) {
  if (!s || !s->port || !s->offscreen) return;
  SetPort(s->port);
  PenMode(64);
  // The offscreen holds the window's pixels where the window has them: the
  // traced rectangle goes to the same rectangle of the window, as the
  // finished picture's copy puts it.  (From the whole offscreen rectangle
  // it was squeezed into the rows below the view's title strip.)
  TbCopyOffscreenToPort(s->port, &s->viewRect, s->offscreen, &s->viewRect);
  PenMode(kPenModeCopy);
}

void RndViewRayEnd(RayViewState* s) {
  if (!s) return;
  if (s->region) DisposeRgn(s->region);
  if (s->offscreen) TbDisposeOffscreen(s->offscreen);
  DisposePtr(reinterpret_cast<Ptr>(s));
  if (gHaveSaved) RndSetRenderSettings(&gSaved);
  gHaveSaved = false;
}

int32_t RndViewRayTracePixel(const float position[2], float out[3]) {
  const double x = position[0], y = position[1];
  RndSetRayThroughPixel(gRoot, y, x);
  RndHookSetDragMode((int16_t)y, (int16_t)x);
  Ray ray;
  RndScreenPointToRay(&ray, x, y);
  HitRecord hit = {};
  hit.distance = -1.0;
  RndCastProc cast = RndPickRayCallback();
  // Every object is tested: the screen rectangles are of the view's last
  // drawing, not of the scene at the time traced.  Cameras are not seen.
  RndSetPickScreenCull(0);
  RndSetPickCameras(0);
  if (cast) cast(&ray, &hit);
  RndSetPickCameras(1);
  RndSetPickScreenCull(1);
  if (hit.distance == -1.0) return 0;
  hit.eye = gDisplay.origin;
  float c[4];
  const int32_t status = RndShadeHit(&hit, 1, 1.0f, c, 1, 1.0f);
  RndFreeHitExtra(&hit);
  if (status) return 0;
  out[0] = c[0];
  out[1] = c[1];
  out[2] = c[2];
  return 1;
}

float RndNearestPointDistance(const Vec2* point, const Vec2* points, int32_t count) {
  float best = 3.4028235e38f;
  for (int32_t i = 0; i < count; ++i) {
    const float dx = points[i].x - point->x, dy = points[i].y - point->y;
    const float d = std::sqrt(dx * dx + dy * dy);
    if (d < best) best = d;
  }
  return best;
}

Vec2 RndBestCandidatePoint(const Vec2* points, int32_t count) {
  Vec2 best = {Random15() / 32767.0f, Random15() / 32767.0f};
  if (count <= 0) return best;
  float bestDistance = RndNearestPointDistance(&best, points, count);
  for (int i = 0; i < 10; ++i) {
    const Vec2 c = {Random15() / 32767.0f, Random15() / 32767.0f};
    const float d = RndNearestPointDistance(&c, points, count);
    if (d > bestDistance) {
      bestDistance = d;
      best = c;
    }
  }
  return best;
}

int32_t RndViewRaySamplePixel(float x, float y) { return SamplePixel(x, y); }
void RndSeedRaySamples(uint32_t seed) { gStartSeed = gSeed = seed; }
