// The bevelled extrusion.
//
// Every distinct cross-section point gets one vertex per profile point:
// the point pushed along its mitred offset vector by the profile's x, at the
// profile's y as depth.  Walls are quads between consecutive points and
// consecutive profile positions; the front and back caps are one face each
// holding every contour as a loop (holes included), which the renderer
// fills with the even-odd loops it finds.
//
// Layout (P distinct points, E segments, l profile segments):
//   vertex  = point ordinal * (l + 1) + profile index
//   edges   = the profile edges (l per point), then ring 0 .. ring l, each
//             contour by contour along the contour; rings 0 and l give an
//             open contour one more edge back to its first point when caps
//             are made
//   faces   = the quads, contour by contour, segment by segment, profile
//             segment by profile segment; then the front and back caps.
#include "engine/extrude.h"

#include <cmath>
#include <cstring>

#include "engine/nesting.h"
#include "engine/scratch.h"
#include "mac/memory.h"

namespace {

struct Run {
  Contour* contour;
  int distinct;      // points that become vertices
  int segments;      // walls along the contour
  bool closed;
  int firstOrdinal;  // ordinal of its first point
  int firstSegment;  // index of its first segment
  int openBefore;    // open contours ahead of it
};

bool SamePlace(const ContourPoint* a, const ContourPoint* b) { return a->x == b->x && a->y == b->y; }

void OffsetVectorsOne(Contour* c, Vec2* N, int* clamped) {
  const int n = c->pointCount;
  const bool closed = SamePlace(c->first->prev, c->first);
  // Segment normals (left-hand, unit), the last one as described below.
  ContourPoint* p = c->first;
  for (int i = 0; i < n; ++i, p = p->next) {
    N[i] = {-(p->next->y - p->y), p->next->x - p->x};
    Vec2Normalize(&N[i]);
  }
  if (n == 1) N[0] = {0, 0};
  else if (!closed) N[n - 1] = N[n - 2];  // an open contour has no closing segment
  // Zero-length segments take the normal of the segment before them.
  auto isZero = [](const Vec2& v) { return v.x == 0.0f && v.y == 0.0f; };
  for (int i = 0; i < n; ++i)
    if (isZero(N[i])) N[i] = N[i == 0 ? n - 1 : i - 1];
  if (isZero(N[0]))
    for (int i = 0; i < n; ++i) {
      if (!isZero(N[i])) break;
      N[i] = N[i == 0 ? n - 1 : i - 1];
    }
  if (isZero(N[0]))
    for (int i = 0; i < n; ++i) N[i] = {1, 1};

  p = c->first;
  for (int j = 0; j < n; ++j, p = p->next) {
    int k = j - 1;
    if (j == 0) k = closed ? n - 2 : n - 1;
    if (k < 0) k = 0;
    const Vec2& a = N[j];
    const Vec2& b = N[k];
    Vec2 B = n == 2 ? N[0] : Vec2{(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f};
    if (isZero(B)) B = a;
    // The mitre factor 1/cos(angle/2), from the cosine of the angle between
    // the two normals; a turn sharper than 120 degrees (or a degenerate
    // one) is cut at 2.
    const float la = std::sqrt(a.x * a.x + a.y * a.y), lb = std::sqrt(b.x * b.x + b.y * b.y);
    float cosA = (a.x * b.x + a.y * b.y) / (la * lb);
    if (cosA > 1.0f) cosA = 1.0f;
    if (cosA < -1.0f) cosA = -1.0f;
    const float cosHalf = std::sqrt((1.0f + cosA) / 2.0f);
    float f;
    if (cosHalf >= 0.5f) {
      f = 1.0f / cosHalf;
    } else {
      f = 2.0f;
      *clamped = 1;
    }
    // Near a reversal the bisector of the normals is lost in rounding: the
    // offset then runs along the incoming segment, forward at a left turn
    // (the tip of a spike) and backward at a right turn.
    Vec2 u;
    const float lB = std::sqrt(B.x * B.x + B.y * B.y);
    if (lB < 1e-4f && n > 2) {
      const Vec2 in = {b.y, -b.x}, out = {a.y, -a.x};
      const float turn = Vec2Cross(in.x, in.y, out.x, out.y);
      u = turn >= 0.0f ? in : Vec2{-in.x, -in.y};
      Vec2Normalize(&u);
    } else {
      u = {-B.x / lB, -B.y / lB};
    }
    p->startNormal = {f * u.x, f * u.y};
  }
}

void SetCapNormals(Mesh* m, uint16_t front, uint16_t back) {
  MeshFace* f = &m->faces[front];
  f->normal = {0, 0, 1};
  f->planeDistance = f->centre.z;
  MeshFace* b = &m->faces[back];
  b->normal = {0, 0, -1};
  b->planeDistance = -b->centre.z;
}

void TurnOutward(MeshFace* f, const Vec2& m) {
  if (m.x * f->normal.x + m.y * f->normal.y < 0.0f) {
    f->normal = {-f->normal.x, -f->normal.y, -f->normal.z};
    f->planeDistance = -f->planeDistance;
  }
}

}  // namespace

void EngBevelOffsetVectors(Contour* chain, int* clamped) {
  int flag = 0;
  for (Contour* c = chain; c; c = c->next) {
    if (c->pointCount <= 0 || !c->first) continue;
    Vec2 local[256];
    EngScratch s(local, sizeof local, sizeof(Vec2) * (size_t)c->pointCount);
    if (!s.get()) break;  // this contour and the rest keep their vectors
    OffsetVectorsOne(c, (Vec2*)s.get(), &flag);
  }
  if (clamped) *clamped = flag;
}

int EngFacePlanarity(const Mesh* m, uint16_t face) {
  const MeshFace* f = &m->faces[face];
  const uint16_t* list = EngFaceEdges(f);
  for (uint16_t s = 0; s < f->edgeCount; ++s) {
    const MeshEdge& e = m->edges[list[s]];
    const uint16_t ends[2] = {e.v0, e.v1};
    for (uint16_t v : ends) {
      const Vec3& p = m->positions[v];
      float d = f->normal.x * p.x + f->normal.y * p.y + f->normal.z * p.z - f->planeDistance;
      if (!(std::fabs(d) <= 0.00001f)) return 0;
    }
  }
  return 1;
}

void EngMarkNonPlanarQuads(Mesh* m, int* count) {
  int n = 0;
  for (uint32_t i = 0; i < m->faceCount; ++i) {
    MeshFace* f = &m->faces[i];
    if (f->edgeCount == 4 && !EngFacePlanarity(m, (uint16_t)i)) {
      f->flags |= kFaceSplitQuad;
      ++n;
    } else {
      f->flags &= ~kFaceSplitQuad;
    }
  }
  if (count) *count = n;
}

void EngReplaceNeighbour(Mesh* m, uint16_t oldFace, uint16_t newFace, uint16_t face) {
  if (face == kNoFace || face >= m->faceCount) return;
  MeshFace* f = &m->faces[face];
  uint16_t* nb = EngFaceNeighbours(f);
  for (uint16_t s = 0; s < f->edgeCount; ++s)
    if (nb[s] == oldFace) nb[s] = newFace;
}

int EngSplitNonPlanarQuads(Mesh* m) {
  int count = 0;
  EngMarkNonPlanarQuads(m, &count);
  if (count == 0) return 1;
  const uint32_t edgeCount = m->edgeCount + (uint32_t)count;
  const uint32_t faceCount = m->faceCount + (uint32_t)count;
  if (edgeCount > 0xFFFF || faceCount >= 0xFFFF) return 0;
  Ptr edges = nullptr, faces = nullptr;
  if (NewPtrClear((int32_t)(edgeCount * sizeof(MeshEdge)), &edges) != noErr || !edges) return 0;
  if (NewPtrClear((int32_t)(faceCount * sizeof(MeshFace)), &faces) != noErr || !faces) {
    DisposePtr(edges);
    return 0;
  }
  if (m->edgeCount) std::memcpy(edges, m->edges, m->edgeCount * sizeof(MeshEdge));
  if (m->faceCount) std::memcpy(faces, m->faces, m->faceCount * sizeof(MeshFace));
  EngFreeMeshArray(m, m->edges);
  EngFreeMeshArray(m, m->faces);
  const uint16_t oldFaces = m->faceCount;
  uint16_t nextEdge = m->edgeCount, nextFace = m->faceCount;
  m->edges = (MeshEdge*)edges;
  m->faces = (MeshFace*)faces;
  m->edgeCount = (uint16_t)edgeCount;
  m->faceCount = (uint16_t)faceCount;

  for (uint16_t q = 0; q < oldFaces; ++q) {
    MeshFace* f = &m->faces[q];
    if (!(f->flags & kFaceSplitQuad)) continue;
    uint16_t e[4], nb[4];
    for (int s = 0; s < 4; ++s) {
      e[s] = EngFaceEdges(f)[s];
      nb[s] = EngFaceNeighbours(f)[s];
    }
    // The diagonal from the start of slot 0 to the far end of slot 1.
    const uint16_t a = EngEdgeStartVertex(&m->edges[e[0]], &m->edges[e[1]]);
    const uint16_t b = EngEdgeStartVertex(&m->edges[e[1]], &m->edges[e[0]]);
    const uint16_t diagonal = nextEdge++;
    m->edges[diagonal] = {a, b, 0};
    const uint16_t t = nextFace++;
    MeshFace* g = &m->faces[t];
    g->edgeCount = 3;
    g->flags = kFaceSmooth;
    const uint16_t ge[3] = {diagonal, e[2], e[3]}, gn[3] = {q, nb[2], nb[3]};
    for (int s = 0; s < 3; ++s) {
      EngFaceEdges(g)[s] = ge[s];
      EngFaceNeighbours(g)[s] = gn[s];
    }
    EngReplaceNeighbour(m, q, t, nb[2]);
    EngReplaceNeighbour(m, q, t, nb[3]);
    f = &m->faces[q];
    f->edgeCount = 3;
    f->flags = kFaceSmooth;
    const uint16_t fe[3] = {e[0], e[1], diagonal}, fn[3] = {nb[0], nb[1], t};
    for (int s = 0; s < 4; ++s) {
      EngFaceEdges(f)[s] = s < 3 ? fe[s] : 0;
      EngFaceNeighbours(f)[s] = s < 3 ? fn[s] : 0;
    }
  }
  EngMeshFaceNormals(m);
  EngMeshSmoothFlags(m);
  return 1;
}

Mesh* EngExtrudeBevelMesh(Contour* chain, const Contour* profile) {
  if (!chain || !profile || profile->pointCount < 2 || !profile->first) return nullptr;
  EngMarkClosedContours(chain);
  int nested = 0;
  EngNestContours(chain, &nested);
  int clamped = 0;
  EngBevelOffsetVectors(chain, &clamped);

  // The contours that give walls: a contour of fewer than two distinct
  // points has no segment to build on (its walls and cap loop would be
  // made of zero-length edges) and is left out.
  int runCount = 0, P = 0, E = 0, O = 0;
  bool caps = false, anyOpen = false;
  for (Contour* c = chain; c; c = c->next) {
    if (c->pointCount <= 0 || !c->first) continue;
    if (!c->closed) anyOpen = true;
    // Caps need a closed contour of at least three distinct points: one of
    // two would give a cap loop of two edges, which is no face.
    if (c->closed && c->pointCount > 3) caps = true;
    if (EngContourPointCount(c) >= 2) ++runCount;
  }
  if (runCount == 0) return nullptr;
  Run localRuns[64];
  EngScratch runBlock(localRuns, sizeof localRuns, sizeof(Run) * (size_t)runCount);
  Run* runs = (Run*)runBlock.get();
  if (!runs) return nullptr;
  int r = 0;
  for (Contour* c = chain; c; c = c->next) {
    if (c->pointCount <= 0 || !c->first || EngContourPointCount(c) < 2) continue;
    Run& run = runs[r++];
    run.contour = c;
    run.closed = c->closed != 0;
    run.distinct = EngContourPointCount(c);
    run.segments = run.closed ? run.distinct : run.distinct - 1;
    run.firstOrdinal = P;
    run.firstSegment = E;
    run.openBefore = O;
    P += run.distinct;
    E += run.segments;
    if (!run.closed) ++O;
  }

  const int l = profile->pointCount - 1;
  const int64_t vertexCount = (int64_t)(l + 1) * P;
  const int64_t edgeCount = (int64_t)l * P + (int64_t)(l + 1) * E + (caps ? 2 * O : 0);
  const int64_t faceCount = (int64_t)E * l + (caps ? 2 : 0);
  if (vertexCount > 0xFFFF || edgeCount > 0xFFFF || faceCount >= 0xFFFF) return nullptr;

  // Working arrays: the points in ordinal order with their offset vectors,
  // and the profile.
  const size_t workBytes = sizeof(ContourPoint*) * P + sizeof(Vec2) * P + sizeof(ContourPoint) * (l + 1);
  alignas(8) char localWork[16384];
  EngScratch work(localWork, sizeof localWork, workBytes);
  if (!work.get()) return nullptr;
  ContourPoint** pts = (ContourPoint**)work.get();
  Vec2* offs = (Vec2*)(pts + P);
  ContourPoint* prof = (ContourPoint*)(offs + P);
  for (int i = 0; i < runCount; ++i) {
    ContourPoint* p = runs[i].contour->first;
    for (int k = 0; k < runs[i].distinct; ++k, p = p->next) {
      pts[runs[i].firstOrdinal + k] = p;
      offs[runs[i].firstOrdinal + k] = p->startNormal;
    }
  }
  {
    const ContourPoint* p = profile->first;
    for (int k = 0; k <= l; ++k, p = p->next) prof[k] = *p;
  }

  Mesh* m = EngNewMesh((uint16_t)vertexCount, (uint16_t)edgeCount, (uint16_t)faceCount);
  if (!m) return nullptr;
  m->startCap = m->endCap = caps ? 1 : 0;
  m->twoSided = (anyOpen || nested) ? 1 : 0;

  auto vertex = [&](int q, int k) { return (uint16_t)(q * (l + 1) + k); };
  for (int q = 0; q < P; ++q) {
    for (int k = 0; k <= l; ++k) {
      const float s = prof[k].x;
      Vec3& v = m->positions[vertex(q, k)];
      v.x = pts[q]->x;
      v.y = pts[q]->y;
      v.z = prof[k].y;
      if (s != 0.0f) {
        v.x += offs[q].x * s;
        v.y += offs[q].y * s;
      }
    }
  }

  // Edges.
  for (int q = 0; q < P; ++q)
    for (int k = 0; k < l; ++k) m->edges[q * l + k] = {vertex(q, k), vertex(q, k + 1), 0};
  int* ringStart = nullptr;
  int localRing[256];
  EngScratch ringBlock(localRing, sizeof localRing, sizeof(int) * (size_t)(l + 2));
  ringStart = (int*)ringBlock.get();
  if (!ringStart) {
    EngFreeMesh(&m);
    return nullptr;
  }
  ringStart[0] = l * P;
  for (int k = 0; k <= l; ++k) {
    const bool closing = caps && (k == 0 || k == l);
    ringStart[k + 1] = ringStart[k] + E + (closing ? O : 0);
  }
  auto ringBase = [&](const Run& run, int k) {
    const bool closing = caps && (k == 0 || k == l);
    return ringStart[k] + run.firstSegment + (closing ? run.openBefore : 0);
  };
  auto pointB = [](const Run& run, int s) { return run.firstOrdinal + (s + 1) % run.distinct; };
  for (int i = 0; i < runCount; ++i) {
    const Run& run = runs[i];
    for (int k = 0; k <= l; ++k) {
      const int base = ringBase(run, k);
      for (int s = 0; s < run.segments; ++s)
        m->edges[base + s] = {vertex(run.firstOrdinal + s, k), vertex(pointB(run, s), k), 0};
      if (!run.closed && caps && (k == 0 || k == l))
        m->edges[base + run.segments] = {vertex(run.firstOrdinal + run.distinct - 1, k),
                                         vertex(run.firstOrdinal, k), 0};
    }
  }

  // Side quads.
  auto face = [&](int segment, int k) { return (uint16_t)(segment * l + k); };
  for (int i = 0; i < runCount; ++i) {
    const Run& run = runs[i];
    for (int s = 0; s < run.segments; ++s) {
      const int g = run.firstSegment + s;
      const int A = run.firstOrdinal + s, B = pointB(run, s);
      const bool aSmooth = EngIsSmoothPoint(pts[A]), bSmooth = EngIsSmoothPoint(pts[B]);
      for (int k = 0; k < l; ++k) {
        MeshFace* f = &m->faces[face(g, k)];
        f->edgeCount = 4;
        uint16_t* fe = EngFaceEdges(f);
        uint16_t* fn = EngFaceNeighbours(f);
        fe[0] = (uint16_t)(A * l + k);
        fe[1] = (uint16_t)(ringBase(run, k + 1) + s);
        fe[2] = (uint16_t)(B * l + k);
        fe[3] = (uint16_t)(ringBase(run, k) + s);
        uint16_t n0 = kNoFace, n1 = kNoFace, n2 = kNoFace, n3 = kNoFace;
        if (aSmooth) {
          if (s > 0) n0 = face(g - 1, k);
          else if (run.closed) n0 = face(run.firstSegment + run.segments - 1, k);
        }
        if (bSmooth) {
          if (s + 1 < run.segments) n2 = face(g + 1, k);
          else if (run.closed) n2 = face(run.firstSegment, k);
        }
        if (k > 0 && EngIsSmoothPoint(&prof[k])) n3 = face(g, k - 1);
        if (k + 1 < l && EngIsSmoothPoint(&prof[k + 1])) n1 = face(g, k + 1);
        fn[0] = n0;
        fn[1] = n1;
        fn[2] = n2;
        fn[3] = n3;
        f->flags = (n0 == kNoFace && n1 == kNoFace && n2 == kNoFace && n3 == kNoFace) ? 0 : kFaceSmooth;
      }
    }
  }

  // Caps: every loop of ring 0 (front) and ring l (back).
  const uint16_t front = (uint16_t)(E * l), back = (uint16_t)(E * l + 1);
  if (caps) {
    const int capEdges = ringStart[1] - ringStart[0];
    for (int c = 0; c < 2; ++c) {
      MeshFace* f = &m->faces[c == 0 ? front : back];
      if (EngSetFaceEdgeCount(f, (uint16_t)capEdges) != kEngOK) {
        EngDisposeMesh(&m);
        return nullptr;
      }
      const int base = c == 0 ? ringStart[0] : ringStart[l];
      for (int s = 0; s < capEdges; ++s) {
        EngFaceEdges(f)[s] = (uint16_t)(base + s);
        EngFaceNeighbours(f)[s] = kNoFace;
      }
      f->flags = 0;
    }
  }

  EngMeshFaceNormals(m);
  EngMeshSmoothFlags(m);
  if (caps) SetCapNormals(m, front, back);

  // Walls face the way the offset vectors point (away from the material).
  auto turnWalls = [&](const int* splitFrom, int splitCount, uint16_t firstNew) {
    for (int i = 0; i < runCount; ++i) {
      const Run& run = runs[i];
      for (int s = 0; s < run.segments; ++s) {
        const int A = run.firstOrdinal + s, B = pointB(run, s);
        const Vec2 sum = {offs[A].x + offs[B].x, offs[A].y + offs[B].y};
        for (int k = 0; k < l; ++k) TurnOutward(&m->faces[face(run.firstSegment + s, k)], sum);
      }
    }
    // A triangle split off a quad faces like the quad it came from.
    for (int j = 0; j < splitCount; ++j) {
      const int q = splitFrom[j];
      const int segment = q / l;
      int i = 0;
      while (i + 1 < runCount && runs[i + 1].firstSegment <= segment) ++i;
      const int s = segment - runs[i].firstSegment;
      const int A = runs[i].firstOrdinal + s, B = pointB(runs[i], s);
      TurnOutward(&m->faces[firstNew + j], {offs[A].x + offs[B].x, offs[A].y + offs[B].y});
    }
  };
  turnWalls(nullptr, 0, 0);

  if (clamped && l > 1) {
    int marked = 0;
    EngMarkNonPlanarQuads(m, &marked);
    if (marked > 0) {
      const uint16_t firstNew = m->faceCount;
      int localSplit[256];
      EngScratch splitBlock(localSplit, sizeof localSplit, sizeof(int) * (size_t)marked);
      int* splitFrom = (int*)splitBlock.get();
      if (splitFrom) {
        int j = 0;
        for (uint32_t q = 0; q < m->faceCount; ++q)
          if (m->faces[q].flags & kFaceSplitQuad) splitFrom[j++] = (int)q;
      }
      if (EngSplitNonPlanarQuads(m)) {
        // The split recomputed every face normal: the caps and the walls
        // are turned again.
        if (caps) SetCapNormals(m, front, back);
        turnWalls(splitFrom, splitFrom ? marked : 0, firstNew);
      } else if (caps) {
        SetCapNormals(m, front, back);
      }
    }
  }

  if (EngContourNormals(chain) != kEngOK) {
    EngDisposeMesh(&m);
    return nullptr;
  }
  return m;
}
