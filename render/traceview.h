// The ray-traced view: every pixel of a view traced with the pick cast and
// shaded by RndShadeHit, optionally with adaptive supersampling, into the
// view's offscreen picture.
//
// The view drawing starts a state, resets it, then runs it again and again:
// a run returns as soon as a message is waiting (checked every ten
// columns) or the picture is done, and the next run goes on from the pixel
// it stopped at.  The end restores the render settings the start replaced.
// Between two runs the caller may give the program back to its message
// loop: a suspend puts back the render settings the trace replaced (the
// loop and the other views' drawing see the program's own), and a resume
// takes the trace's settings and its ray set-up again, so that the picture
// goes on as if it had not been interrupted.
#pragma once

#include <cstdint>

#include "engine/vector.h"
#include "mac/offscreen.h"
#include "mac/ports.h"
#include "mac/regions.h"
#include "platform/base/windef.h"

struct RayViewState {
  int32_t done;         // 1 when the picture is finished (also before the first reset)
  int32_t spare;        // the first row not yet shown on the view's window
  GrafPort* port;       // the view's port
  RECT viewRect;        // as the caller gave it
  GWorldPtr offscreen;  // receives the picture
  RECT offscreenRect;   // 0, 0, right - left, bottom (the picture is shown from viewRect)
  Region region;
  int16_t height, width;
  int16_t initialStep, step;
  float row, column;    // the current pixel
  float factors[2];
  RGBColor background;  // the port's background colour at the start
};

// 1 ready, 0 failed (no offscreen, no view record of the main frame's first
// scene view, or no memory); the state is for the caller to end.
int32_t RndViewRayStart(GrafPort* port, const RECT* viewRect, RayViewState** out,
                        GWorldPtr viewOffscreen);
void RndViewRayReset(RayViewState* state);
void RndViewRayRun(RayViewState* state);
void RndViewRayShow(RayViewState* state);
void RndViewRaySuspend(RayViewState* state);
void RndViewRayResume(RayViewState* state);
void RndViewRayEnd(RayViewState* state);
// The colour of the pixel position (x column, y row): 1 and out[3] on a
// hit, 0 on a miss.
int32_t RndViewRayTracePixel(const float position[2], float out[3]);
void RndViewRayAdvance(RayViewState* state);
// A point of the unit square far from the given ones (best of ten random
// candidates; one random point for none).
Vec2 RndBestCandidatePoint(const Vec2* points, int32_t count);
// The smallest distance from the point to the points; 3.4028235e38 for none.
float RndNearestPointDistance(const Vec2* point, const Vec2* points, int32_t count);
// One antialiased pixel at (x column, y row) into the current port: up to
// 16 samples, fewer where the first five agree.  The samples taken.
int32_t RndViewRaySamplePixel(float x, float y);
// Seeds the sample generator, now and at every picture's reset (tests).
void RndSeedRaySamples(uint32_t seed);
