/*
 * Splits a Bezier segment at its midpoint again and again and hands the pieces to a callback in
 * curve order. Both entry points go through Run, which parks the tolerance, callback and caller
 * data in file-level variables so the recursive steps pass only points and depth. Because that
 * state is shared, an emit callback must not start another flattening: the inner call would clear
 * the callback the outer one still needs.
 */
#include "engine/bezier.h"

#include <cmath>

#include "engine/nesting.h"

namespace {

// The flattening's settings for the length of one top-level call.
float gTolerance = 0.0f;
EngFlattenEmitProc gEmit = nullptr;
void* gData = nullptr;

constexpr int kDepthLimit = 16;

float LineDistance(const Vec2& p, const Vec2& a, const Vec2& b) {
  const Segment2 s = {a.x, a.y, b.x, b.y};
  return EngPointSegmentDistance(&p, &s);
}

Vec2 Mid(const Vec2& a, const Vec2& b) { return {(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f}; }

bool CubicFlat(const Vec2* p) {
  const float dx = p[3].x - p[0].x, dy = p[3].y - p[0].y;
  const float chord = std::sqrt(dx * dx + dy * dy);
  // The chord term tightens short pieces: with tolerance 0.005, a chord of 0.02 allows only 0.001.
  // Coinciding ends allow 0.
  const float tol = std::fmin(gTolerance, 0.05f * chord);
  return LineDistance(p[1], p[0], p[3]) <= tol && LineDistance(p[2], p[0], p[3]) <= tol;
}

bool QuadraticFlat(const Vec2* p) { return LineDistance(p[1], p[0], p[2]) <= gTolerance; }

int CubicStep(const Vec2* p, int depth) {
  // At depth 0 the piece is emitted even if still curved, which bounds the recursion.
  if (depth <= 0 || CubicFlat(p)) return gEmit(p, 4, gData);
  // de Casteljau at t = 1/2.
  const Vec2 a = Mid(p[0], p[1]), b = Mid(p[1], p[2]), c = Mid(p[2], p[3]);
  const Vec2 d = Mid(a, b), e = Mid(b, c), m = Mid(d, e);
  const Vec2 left[4] = {p[0], a, d, m}, right[4] = {m, e, c, p[3]};
  // Left goes first to keep curve order; a 0 from it skips the right half.
  if (!CubicStep(left, depth - 1)) return 0;
  return CubicStep(right, depth - 1) ? 1 : 0;
}

int QuadraticStep(const Vec2* p, int depth) {
  if (depth <= 0 || QuadraticFlat(p)) return gEmit(p, 3, gData);
  const Vec2 a = Mid(p[0], p[1]), b = Mid(p[1], p[2]), m = Mid(a, b);
  const Vec2 left[3] = {p[0], a, m}, right[3] = {m, b, p[2]};
  if (!QuadraticStep(left, depth - 1)) return 0;
  return QuadraticStep(right, depth - 1) ? 1 : 0;
}

int Run(int (*step)(const Vec2*, int), const Vec2* segment, float tolerance, EngFlattenEmitProc emit,
        void* data, int maxDepth) {
  if (!segment || !emit) return 0;
  gTolerance = tolerance;
  gEmit = emit;
  gData = data;
  // A maxDepth of 0 or less emits the whole segment as one piece.
  const int result = step(segment, maxDepth > kDepthLimit ? kDepthLimit : maxDepth);
  gEmit = nullptr;
  gData = nullptr;
  return result;
}

}  // namespace

int EngFlattenCubic(const Vec2* segment, float tolerance, EngFlattenEmitProc emit, void* data, int maxDepth) {
  return Run(CubicStep, segment, tolerance, emit, data, maxDepth);
}

int EngFlattenQuadratic(const Vec2* segment, float tolerance, EngFlattenEmitProc emit, void* data,
                        int maxDepth) {
  return Run(QuadraticStep, segment, tolerance, emit, data, maxDepth);
}
