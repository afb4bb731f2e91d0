// Small hand-made outlines and mesh checks shared by the modelling tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/contour.h"
#include "engine/mesh.h"
#include "mac/memory.h"

namespace fixtures {

struct Pt {
  float x, y;
  int32_t kind = kPointCorner;
};

// Appends the points to the contour; with `close`, a copy of the first point
// ends it.
inline void Fill(Contour* c, const std::vector<Pt>& pts, bool close = true) {
  for (const Pt& p : pts) ASSERT_NE(EngAddContourPoint(c, p.x, p.y, p.kind), nullptr);
  if (close && !pts.empty()) {
    ASSERT_NE(EngAddContourPoint(c, pts[0].x, pts[0].y, pts[0].kind), nullptr);
  }
}

// A chain of closed contours in the given head.
inline void FillChain(Contour* head, const std::vector<std::vector<Pt>>& contours) {
  Contour* c = head;
  for (size_t i = 0; i < contours.size(); ++i) {
    if (i > 0) {
      Contour* n = EngNewContour();
      ASSERT_NE(n, nullptr);
      c->next = n;
      c = n;
    }
    Fill(c, contours[i]);
  }
}

inline std::vector<Pt> Ellipse(float cx, float cy, float rx, float ry, int n, bool ccw = true) {
  std::vector<Pt> v;
  for (int k = 0; k < n; ++k) {
    double a = 2 * M_PI * k / n * (ccw ? 1 : -1);
    v.push_back({(float)(cx + rx * std::cos(a)), (float)(cy + ry * std::sin(a)), kPointSmooth});
  }
  return v;
}

inline std::vector<Pt> Reversed(std::vector<Pt> v) { return std::vector<Pt>(v.rbegin(), v.rend()); }

// |signed area| of a polygon given without its closing point.
inline double Area(const std::vector<Pt>& v) {
  double s = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    const Pt& a = v[i];
    const Pt& b = v[(i + 1) % v.size()];
    s += (double)a.x * b.y - (double)b.x * a.y;
  }
  return std::fabs(s) / 2;
}

// A glyph-like test outline: its contours and its area with holes taken out.
struct Glyph {
  std::string name;
  std::vector<std::vector<Pt>> contours;
  std::vector<bool> hole;
  double area() const {
    double a = 0;
    for (size_t i = 0; i < contours.size(); ++i) a += hole[i] ? -Area(contours[i]) : Area(contours[i]);
    return a;
  }
};

inline std::vector<Glyph> Glyphs() {
  std::vector<Glyph> g;
  // "O": the counter drawn the same way round as the outside.
  g.push_back({"O", {Ellipse(0.5f, 0.7f, 0.5f, 0.7f, 32), Ellipse(0.5f, 0.7f, 0.3f, 0.5f, 24)}, {false, true}});
  // "B": one hole drawn counter-clockwise, the other clockwise.
  g.push_back({"B",
               {{{0, 0}, {0.45f, 0}, {0.6f, 0.05f}, {0.68f, 0.15f}, {0.7f, 0.27f}, {0.66f, 0.38f}, {0.55f, 0.47f},
                 {0.63f, 0.55f}, {0.67f, 0.66f}, {0.66f, 0.78f}, {0.6f, 0.9f}, {0.45f, 1.0f}, {0, 1.0f}},
                {{0.15f, 0.12f}, {0.42f, 0.12f}, {0.52f, 0.18f}, {0.55f, 0.27f}, {0.52f, 0.36f}, {0.42f, 0.42f},
                 {0.15f, 0.42f}},
                Reversed({{0.15f, 0.55f}, {0.4f, 0.55f}, {0.5f, 0.61f}, {0.52f, 0.72f}, {0.48f, 0.82f},
                          {0.4f, 0.87f}, {0.15f, 0.87f}})},
               {false, true, true}});
  // "i": a stem and a dot beside it, drawn clockwise.
  g.push_back({"i",
               {{{0, 0}, {0.15f, 0}, {0.15f, 0.6f}, {0, 0.6f}}, Ellipse(0.075f, 0.8f, 0.09f, 0.09f, 8, false)},
               {false, false}});
  // A square with a thin spike out of its top and a thin slit into it.
  g.push_back({"spike",
               {{{0, 0}, {1, 0}, {1, 1}, {0.8f, 1}, {0.795f, 1}, {0.79f, 1.6f}, {0.785f, 1}, {0.51f, 1},
                 {0.5f, 0.3f}, {0.49f, 1}, {0, 1}}},
               {false}});
  // Collinear and nearly collinear points along the sides.
  g.push_back({"collinear",
               {{{0, 0}, {0.25f, 0}, {0.5f, 0}, {0.75f, 0}, {1, 0}, {1, 0.5f}, {1, 1}, {0.5f, 1.00001f}, {0, 1},
                 {0, 0.999f}, {0, 0.5f}}},
               {false}});
  return g;
}

// Every link across an edge is answered by a link back across the same edge.
inline void ExpectLinksAnswered(const Mesh* m) {
  for (uint16_t f = 0; f < m->faceCount; ++f) {
    const MeshFace* face = &m->faces[f];
    for (uint16_t s = 0; s < face->edgeCount; ++s) {
      uint16_t n = EngFaceNeighbours(face)[s];
      if (n == kNoFace) continue;
      ASSERT_LT(n, m->faceCount);
      uint16_t back = EngFaceEdgeSlot(&m->faces[n], EngFaceEdges(face)[s]);
      ASSERT_NE(back, kNoSlot) << "face " << f << " slot " << s;
      EXPECT_EQ(EngFaceNeighbours(&m->faces[n])[back], f) << "face " << f << " slot " << s;
    }
  }
}

// Every edge belongs to exactly two faces, and no face holds an edge twice.
inline void ExpectClosed(const Mesh* m) {
  std::vector<int> uses(m->edgeCount, 0);
  for (uint16_t f = 0; f < m->faceCount; ++f)
    for (uint16_t s = 0; s < m->faces[f].edgeCount; ++s) ++uses[EngFaceEdges(&m->faces[f])[s]];
  for (uint16_t e = 0; e < m->edgeCount; ++e) EXPECT_EQ(uses[e], 2) << "edge " << e;
}

// Signed xy area of a face, loop by loop.
inline double FaceArea(const Mesh* m, uint16_t face) {
  const MeshFace* f = &m->faces[face];
  uint16_t* list = EngFaceVertexList(m, f);
  int16_t loops = 0;
  uint16_t* starts = nullptr;
  EXPECT_EQ(EngFaceLoops(m, f, &loops, &starts), kEngOK);
  double sum = 0;
  for (int l = 0; l < loops; ++l) {
    int a = starts ? starts[l] : 0;
    int b = (starts && l + 1 < loops) ? starts[l + 1] : f->edgeCount;
    for (int i = a; i < b; ++i) {
      const Vec3& p = m->positions[list[i]];
      const Vec3& q = m->positions[list[i + 1 < b ? i + 1 : a]];
      sum += (double)p.x * q.y - (double)q.x * p.y;
    }
  }
  if (starts) DisposePtr((Ptr)starts);
  DisposePtr((Ptr)list);
  return sum / 2;
}

}  // namespace fixtures
