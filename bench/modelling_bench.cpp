// The modelling kernel on a line of text: 40 glyph-like outlines (about
// 4,000 contour points: rounded counters, two-hole letters, a stem with a
// dot, a curved stroke) extruded and bevelled into meshes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/bevel.h"
#include "engine/contour.h"
#include "engine/extrude.h"
#include "engine/mesh.h"

namespace {

// A multiple of four, so the shape cycle in Line gives ten glyphs of each kind.
constexpr int kChars = 40;

// Runs n + 1 times, and k % n brings the last angle back to 0, so the closing point equals the
// first exactly: n = 64 adds 65 points.
void AddEllipse(Contour* c, float cx, float cy, float rx, float ry, int n, bool ccw) {
  for (int k = 0; k <= n; ++k) {
    const double a = 2 * M_PI * (k % n) / n * (ccw ? 1 : -1);
    EngAddContourPoint(c, (float)(cx + rx * std::cos(a)), (float)(cy + ry * std::sin(a)), kPointSmooth);
  }
}

// A rounded rectangle with `n` points per corner arc.
void AddRoundRect(Contour* c, float x0, float y0, float x1, float y1, float r, int n) {
  // Arc centres go top right, top left, bottom left, bottom right, matching the quarter turns of
  // q, so the outline runs counter-clockwise with y up.
  const float cx[4] = {x1 - r, x0 + r, x0 + r, x1 - r}, cy[4] = {y1 - r, y1 - r, y0 + r, y0 + r};
  ContourPoint* first = nullptr;
  for (int q = 0; q < 4; ++q)
    for (int k = 0; k < n; ++k) {
      // Dividing by n - 1 puts a point on both ends of the arc, so n must be at least 2. The
      // straight sides are the gaps between one arc's end and the next one's start.
      const double a = M_PI / 2 * (q + (double)k / (n - 1));
      ContourPoint* p = EngAddContourPoint(c, (float)(cx[q] + r * std::cos(a)), (float)(cy[q] + r * std::sin(a)),
                                           k == 0 || k == n - 1 ? kPointCorner : kPointSmooth);
      if (!first) first = p;
    }
  EngAddContourPoint(c, first->x, first->y, first->kind);
}

// A curved stroke: the band between two offset sine curves.
void AddStroke(Contour* c, float x0, int n) {
  for (int k = 0; k < n; ++k) {
    const float t = (float)k / (n - 1);
    EngAddContourPoint(c, x0 + 0.1f + 0.4f * t, 0.5f + 0.35f * std::sin(6.0f * t) - 0.08f, kPointSmooth);
  }
  // The upper edge is walked backwards so that both edges form one loop; n = 50 gives 101 points
  // with the closing one.
  for (int k = n - 1; k >= 0; --k) {
    const float t = (float)k / (n - 1);
    EngAddContourPoint(c, x0 + 0.1f + 0.4f * t, 0.5f + 0.35f * std::sin(6.0f * t) + 0.08f, kPointSmooth);
  }
  EngAddContourPoint(c, c->first->x, c->first->y, c->first->kind);
}

// Overwrites c->next, so c must be the last contour of its list.
Contour* Next(Contour* c) {
  c->next = EngNewContour();
  return c->next;
}

struct Line {
  std::vector<Contour> glyphs;
  int points = 0;
  Line() : glyphs(kChars) {
    for (int i = 0; i < kChars; ++i) {
      Contour* c = &glyphs[i];
      *c = Contour{};
      // The widest glyph is 0.6, so a step of 0.7 keeps neighbours apart.
      const float x = 0.7f * i;
      switch (i % 4) {
        case 0:  // "O"
          AddEllipse(c, x + 0.3f, 0.5f, 0.3f, 0.5f, 64, true);
          AddEllipse(Next(c), x + 0.3f, 0.5f, 0.18f, 0.36f, 48, true);
          break;
        case 1:  // "B"
          AddRoundRect(c, x, 0, x + 0.55f, 1, 0.2f, 15);
          AddEllipse(Next(c), x + 0.25f, 0.27f, 0.15f, 0.13f, 24, true);
          // Starts from the first counter, since Next(c) would replace it. The two counters wind
          // opposite ways.
          AddEllipse(Next(c->next), x + 0.25f, 0.73f, 0.15f, 0.13f, 24, false);
          break;
        case 2:  // "i"
          AddRoundRect(c, x + 0.2f, 0, x + 0.35f, 0.65f, 0.04f, 10);
          AddEllipse(Next(c), x + 0.275f, 0.85f, 0.09f, 0.09f, 40, false);
          break;
        default:  // a curved stroke
          AddStroke(c, x, 50);
      }
      for (Contour* k = c; k; k = k->next) points += k->pointCount;
    }
  }
  ~Line() {
    for (Contour& c : glyphs) EngFreeContourList(&c);
  }
};

// Triangles the faces of a mesh make (a face of E edges and L loops gives
// E + 2(L - 1) - 2).
int64_t Triangles(const Mesh* m) {
  // A plain quad gives 4 + 0 - 2 = 2; a square with a square hole gives 8 + 2 - 2 = 8.
  int64_t n = 0;
  for (uint16_t f = 0; f < m->faceCount; ++f)
    n += m->faces[f].edgeCount + 2 * (EngFaceLoopCount(m, &m->faces[f]) - 1) - 2;
  return n;
}

void ExtrudeLine(benchmark::State& state, int16_t bevelKind) {
  Line line;
  BevelParams bevel = {bevelKind, 1, 0.03f, 0.15f};
  Contour* profile = OlsDefaultProfile(&bevel);
  int64_t triangles = 0;
  // An untimed pass checks that every glyph yields a mesh and counts one line's triangles, which
  // the rate below multiplies by the iterations.
  for (Contour& c : line.glyphs) {
    Mesh* m = EngExtrudeBevelMesh(&c, profile);
    if (!m) {
      state.SkipWithError("no mesh");
      return;
    }
    triangles += Triangles(m);
    EngDisposeMesh(&m);
  }
  for (auto _ : state) {
    for (Contour& c : line.glyphs) {
      Mesh* m = EngExtrudeBevelMesh(&c, profile);
      benchmark::DoNotOptimize(m);
      // Disposal is inside the timed loop, so the figures include freeing each mesh.
      EngDisposeMesh(&m);
    }
  }
  state.counters["contour_points"] = line.points;
  state.counters["triangles"] = (double)triangles;
  // The inverted rate is seconds per glyph: 10 iterations in 0.4 s are 400 glyphs, or 0.001 s
  // each.
  state.counters["time_per_char"] = benchmark::Counter((double)kChars * state.iterations(),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["triangles_per_s"] =
      benchmark::Counter((double)triangles * state.iterations(), benchmark::Counter::kIsRate);
  EngDisposeContours(profile);
}

}  // namespace

BENCHMARK_CAPTURE(ExtrudeLine, "extrude+bevel 40-char line, 4k points, convex round bevel", kBevelConvexRound)
    ->Unit(benchmark::kMillisecond);
// Same outlines and same call, so the gap to the run above is the bevel's cost.
BENCHMARK_CAPTURE(ExtrudeLine, "extrude 40-char line, 4k points, no bevel", kBevelNone)->Unit(benchmark::kMillisecond);
