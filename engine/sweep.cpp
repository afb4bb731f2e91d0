// Swept meshes.
//
// EngBuildSweptMesh layout (D distinct cross-section points, n_c - 1
// cross-section segments, W rows, V profile segments):
//   vertex = point ordinal * W + row
//   edges  = the profile edges (V per point), then the ring edges
//            (segment * W + row), then on an open cross-section one closing
//            edge for each cap (the start cap's first)
//   faces  = the side quads (segment * V + profile segment), then the start
//            cap, then the end cap.
#include "engine/sweep.h"

#include <cmath>

#include "engine/extrude.h"
#include "engine/scratch.h"

namespace {

// An indexable copy of a contour point. The builder reads the same row of four profiles at once,
// which the linked contour lists cannot give directly.
struct ProfilePoint {
  float x, y;
  int32_t kind;
};

// Exact float comparison: ends count as joined only when their coordinates are equal, not merely
// close.
bool Same(const ProfilePoint& a, const ProfilePoint& b) { return a.x == b.x && a.y == b.y; }

// Follows `next` for pointCount points, so `out` must have room for that many.
void Gather(const Contour* c, ProfilePoint* out) {
  const ContourPoint* p = c->first;
  for (int i = 0; i < c->pointCount; ++i, p = p->next) out[i] = {p->x, p->y, p->kind};
}

// `across[s]` is the face on the other side of `edges[s]`, so both arrays must keep the same
// order. The face's edge count has to be set beforehand.
void SetFace(MeshFace* f, const uint16_t* edges, const uint16_t* across, int count) {
  for (int s = 0; s < count; ++s) {
    EngFaceEdges(f)[s] = edges[s];
    EngFaceNeighbours(f)[s] = across[s];
  }
}

// The lathe: the profile and its mirror round a closed cross-section of
// n + 1 smooth points at the given radius, starting at angle `start`.
Mesh* Lathe(const Contour* profile, int n, float start, float radius) {
  // n = 1 passes here, but its circle has a single distinct point and EngBuildSweptMesh returns
  // null for it.
  if (!profile || !profile->first || n < 1) return nullptr;
  Contour mirror = {};
  if (!EngCopyContour(profile, &mirror)) return nullptr;
  EngMirrorPointsX(mirror.pointCount, mirror.first);
  Contour circle = {};
  const float step = 6.2831855f / (float)n;
  bool ok = true;
  for (int k = 0; k <= n && ok; ++k) {
    // The last point takes `start` itself rather than start + n * step. Rounding would otherwise
    // leave it slightly off the first point, and the exact test in EngBuildSweptMesh would see an
    // open cross-section.
    const float a = k < n ? start + (float)k * step : start;
    const float b = k + 1 < n ? start + (float)(k + 1) * step : (k + 1 == n ? start : start + step);
    Vec2 own = {radius * std::cos(a), radius * std::sin(a)};
    Vec2 next = {radius * std::cos(b), radius * std::sin(b)};
    ok = EngAddCurvePoint(&circle, own.x, own.y, &own, &next) != nullptr;
  }
  // The mirror serves as both the -x and the -y profile. The builder uses only the size of a
  // cross-section coordinate, so the sign of a position has to come from the profile.
  Mesh* m = ok ? EngBuildSweptMesh(profile, &mirror, profile, &mirror, &circle, 0, 0) : nullptr;
  EngFreeContourList(&mirror);
  EngFreeContourList(&circle);
  return m;
}

}  // namespace

// Copies the contours into arrays, settles which end points become caps, and from that derives all
// counts and index formulas. Vertices, edges and faces are then filled by formula, so a change to
// one numbering must be made in every lambda that uses it.
Mesh* EngBuildSweptMesh(const Contour* px, const Contour* mx, const Contour* py, const Contour* my,
                        const Contour* cross, int forceStart, int forceEnd) {
  const Contour* profiles[4] = {px, mx, py, my};
  for (const Contour* c : profiles)
    if (!c || !c->first) return nullptr;
  if (!cross || !cross->first) return nullptr;
  const int np = px->pointCount, nc = cross->pointCount;
  if (np < 2 || nc < 2) return nullptr;
  for (const Contour* c : profiles)
    if (c->pointCount != np) return nullptr;

  ProfilePoint local[512];
  // One block holds the four profiles back to back and then the cross-section. Five contours of
  // 100 points need 500 entries, which is within the 512 of `local`.
  EngScratch work(local, sizeof local, sizeof(ProfilePoint) * (size_t)(4 * np + nc));
  ProfilePoint* prof[4];
  if (!work.get()) return nullptr;
  for (int i = 0; i < 4; ++i) {
    prof[i] = (ProfilePoint*)work.get() + i * np;
    Gather(profiles[i], prof[i]);
  }
  ProfilePoint* cs = (ProfilePoint*)work.get() + 4 * np;
  Gather(cross, cs);
  const ProfilePoint *X = prof[0], *MX = prof[1], *Y = prof[2], *MY = prof[3];

  // A closed cross-section repeats its first point at the end, and the repeat gets no vertices.
  // Nine points make 8 segments either way, but D is 8 when closed and 9 when open.
  const bool crossClosed = Same(cs[nc - 1], cs[0]);
  const int D = crossClosed ? nc - 1 : nc;
  const int segs = nc - 1;
  bool allClosed = true;
  for (int i = 0; i < 4; ++i)
    if (!Same(prof[i][np - 1], prof[i][0])) allClosed = false;
  // End `a` is a flat disc when opposite profiles meet there and, in all four, both the end point
  // and its neighbour `b` lie at one height.
  auto flatEnd = [&](int a, int b) {
    if (!Same(X[a], MX[a]) || !Same(Y[a], MY[a])) return false;
    for (int i = 0; i < 4; ++i)
      if (prof[i][a].y != X[a].y || prof[i][b].y != X[a].y) return false;
    return true;
  };
  // A capped end loses its end point, and the cap is bounded by the ring of the neighbouring
  // point. The profile (0,0) (1,0) (1,2) (0,2) has S = T = 1, so W = 2 and V = 1: one band of side
  // quads between two caps.
  const int S = (forceStart || flatEnd(0, 1)) ? 1 : 0;
  const int T = (forceEnd || flatEnd(np - 1, np - 2)) ? 1 : 0;
  // Closed profiles without caps drop the repeated last point and wrap instead. Five points then
  // give W = 4 and V = 4, whereas in the other cases V is W - 1.
  const int M = (allClosed && !S && !T) ? 1 : 0;
  const int W = np - S - T - M;
  const int V = np - S - T - 1;
  // One ring of side faces at least, and caps of three edges or more.
  if (W < 1 || V < 1 || D < 2 || ((S || T) && D < 3)) return nullptr;

  const int closingEdges = crossClosed ? 0 : S + T;
  // Counted in 64 bits so that the products cannot wrap before they are compared with the 16-bit
  // limits.
  const int64_t vertexCount = (int64_t)D * W;
  const int64_t edgeCount = (int64_t)D * V + (int64_t)segs * W + closingEdges;
  const int64_t faceCount = (int64_t)V * segs + S + T;
  if (vertexCount > 0xFFFF || edgeCount > 0xFFFF || faceCount >= 0xFFFF) return nullptr;
  Mesh* m = EngNewMesh((uint16_t)vertexCount, (uint16_t)edgeCount, (uint16_t)faceCount);
  if (!m) return nullptr;

  // These look at the raw first and last points, so the caps do not enter into the choice of
  // twoSided.
  const bool startsTogether = Same(X[0], MX[0]) || Same(Y[0], MY[0]);
  const bool endsTogether = Same(X[np - 1], MX[np - 1]) || Same(Y[np - 1], MY[np - 1]);
  m->twoSided = (crossClosed && (allClosed || (startsTogether && endsTogether))) ? 0 : 1;
  m->startCap = (int16_t)S;
  m->endCap = (int16_t)T;

  auto vertex = [&](int q, int row) { return (uint16_t)(q * W + row); };
  for (int q = 0; q < D; ++q) {
    const float cx = cs[q].x, cy = cs[q].y;
    const ProfilePoint* xs = cx >= 0.0f ? X : MX;
    const ProfilePoint* ys = cy >= 0.0f ? Y : MY;
    const float ax = std::fabs(cx), ay = std::fabs(cy);
    for (int row = 0; row < W; ++row) {
      // Adding S skips the end point that the start cap replaced.
      const ProfilePoint& a = xs[row + S];
      const ProfilePoint& b = ys[row + S];
      // The cross-section point (0.6, -0.8) takes x from the +x profile times 0.6, y from the -y
      // profile times 0.8, and a height of 0.6 of the first and 0.4 of the second. The height
      // weights add up to 1, so profiles of equal height keep it even when a weight exceeds 1, as
      // in a faceted lathe of three sides.
      m->positions[vertex(q, row)] = {a.x * ax, b.x * ay, a.y * ax + b.y * (1.0f - ax)};
    }
  }

  auto ring = [&](int seg, int row) { return (uint16_t)(D * V + seg * W + row); };
  // The remainder matters only for wrapped profiles, where the last edge returns to row 0.
  for (int q = 0; q < D; ++q)
    for (int k = 0; k < V; ++k) m->edges[q * V + k] = {vertex(q, k), vertex(q, (k + 1) % W), 0};
  for (int seg = 0; seg < segs; ++seg)
    for (int row = 0; row < W; ++row)
      m->edges[ring(seg, row)] = {vertex(seg, row), vertex((seg + 1) % D, row), 0};
  const int closingBase = D * V + segs * W;
  const uint16_t startClosing = (uint16_t)closingBase;
  // Adding S puts the end cap's closing edge after the start cap's when both exist, and in the
  // first place otherwise.
  const uint16_t endClosing = (uint16_t)(closingBase + S);
  if (!crossClosed) {
    if (S) m->edges[startClosing] = {vertex(D - 1, 0), vertex(0, 0), 0};
    if (T) m->edges[endClosing] = {vertex(D - 1, W - 1), vertex(0, W - 1), 0};
  }

  const uint16_t startFace = (uint16_t)(V * segs), endFace = (uint16_t)(V * segs + S);
  auto quad = [&](int seg, int k) { return (uint16_t)(seg * V + k); };
  for (int seg = 0; seg < segs; ++seg) {
    const int A = seg, B = (seg + 1) % D;
    const bool aSmooth = cs[A].kind != kPointCorner, bSmooth = cs[B].kind != kPointCorner;
    for (int k = 0; k < V; ++k) {
      MeshFace* f = &m->faces[quad(seg, k)];
      f->edgeCount = 4;
      const int nextRow = (k + 1) % W;
      // The edges go round the quad: the profile edge at A, the ring at the next row, the profile
      // edge at B, the ring at this row. `across` follows this order.
      const uint16_t edges[4] = {(uint16_t)(A * V + k), ring(seg, nextRow), (uint16_t)(B * V + k), ring(seg, k)};
      uint16_t across[4] = {kNoFace, kNoFace, kNoFace, kNoFace};
      // A neighbour is recorded only across a smooth edge. A corner, or the border of an open
      // cross-section, leaves kNoFace.
      if (aSmooth && (seg > 0 || crossClosed)) across[0] = quad(seg > 0 ? seg - 1 : segs - 1, k);
      if (bSmooth && (seg + 1 < segs || crossClosed)) across[2] = quad(seg + 1 < segs ? seg + 1 : 0, k);
      // The +x profile's point kinds decide the rings for every side.
      if (X[(M ? nextRow : k + 1) + S].kind != kPointCorner) {
        // Past the last row lies the end cap, the first quad of a wrapped profile, or nothing.
        if (k + 1 < V) across[1] = quad(seg, k + 1);
        else if (T) across[1] = endFace;
        else if (M) across[1] = quad(seg, 0);
      }
      if (X[k + S].kind != kPointCorner) {
        if (k > 0) across[3] = quad(seg, k - 1);
        else if (S) across[3] = startFace;
        else if (M) across[3] = quad(seg, V - 1);
      }
      SetFace(f, edges, across, 4);
      f->flags = (across[0] & across[1] & across[2] & across[3]) == kNoFace ? 0 : kFaceSmooth;
    }
  }

  // The start cap takes its ring edges forwards and the end cap backwards, so the two wind in
  // opposite directions. On an open cross-section the closing edge comes last in the start cap and
  // first in the end cap, which keeps each outline connected.
  auto buildCap = [&](uint16_t index, bool isStart) -> bool {
    const int count = segs + (crossClosed ? 0 : 1);
    MeshFace* f = &m->faces[index];
    // The edge count has to be set before the edge and neighbour pointers are fetched below.
    if (EngSetFaceEdgeCount(f, (uint16_t)count) != kEngOK) return false;
    // This is the same rim point the side quads test, so cap and sides agree on whether they are
    // neighbours.
    const bool smooth = X[isStart ? 1 : np - 2].kind != kPointCorner;
    uint16_t* fe = EngFaceEdges(f);
    uint16_t* fn = EngFaceNeighbours(f);
    int s = 0;
    if (!isStart && !crossClosed) {
      fe[s] = endClosing;
      fn[s++] = kNoFace;
    }
    for (int i = 0; i < segs; ++i) {
      const int seg = isStart ? i : segs - 1 - i;
      fe[s] = ring(seg, isStart ? 0 : W - 1);
      fn[s++] = smooth ? quad(seg, isStart ? 0 : V - 1) : kNoFace;
    }
    if (isStart && !crossClosed) {
      fe[s] = startClosing;
      fn[s++] = kNoFace;
    }
    f->flags = smooth ? kFaceSmooth : 0;
    return true;
  };
  if ((S && !buildCap(startFace, true)) || (T && !buildCap(endFace, false))) {
    EngDisposeMesh(&m);
    return nullptr;
  }

  EngMeshFaceNormals(m);
  EngMeshSmoothFlags(m);
  EngSplitNonPlanarQuads(m);  // without memory the quads stay whole
  return m;
}

Mesh* EngRevolveContour(const Contour* profile, int n) { return Lathe(profile, n, 0.0f, 1.0f); }

Mesh* EngSweepContour(const Contour* profile, int n) {
  if (n < 1) return nullptr;
  // Starting half a segment round and widening the radius by 1 / cos(half) puts the middle of each
  // side on the unit circle. For n = 4 the radius is about 1.414 and the corners fall at (±1, ±1).
  // The test above also keeps n = 0 out of the division.
  const float half = 3.1415927f / (float)n;
  return Lathe(profile, n, half, 1.0f / std::cos(half));
}

// Makes two passes over the chain, one to count and one to fill. Both must skip the same contours,
// or the indices no longer fit the mesh that was allocated.
Mesh* EngExtrudeContoursMesh(Contour* chain) {
  if (!chain) return nullptr;
  // Sets the `closed` marks that both passes read, so it has to run first.
  EngMarkClosedContours(chain);
  int r = 0, open = 0, contours = 0;
  for (const Contour* c = chain; c; c = c->next) {
    // A contour of fewer than two distinct points has no side to build.
    if (!c->first || EngContourPointCount(c) < 2) continue;
    ++contours;
    r += EngContourPointCount(c);
    if (!c->closed) ++open;
  }
  if (contours == 0 || 3 * (int64_t)r > 0xFFFF) return nullptr;
  // Each point gives two vertices and three edges, and each open contour has one side fewer than
  // its points. A closed square plus an open line of three points has r = 7 and open = 1: 14
  // vertices, 21 edges and 8 faces.
  Mesh* m = EngNewMesh((uint16_t)(2 * r), (uint16_t)(3 * r), (uint16_t)(r - open + 2));
  if (!m) return nullptr;
  m->twoSided = (!chain->closed || contours > 1) ? 1 : 0;
  m->startCap = m->endCap = 1;

  // The caps follow the side quads. Each has r edges, since the outlines of all the contours share
  // one face.
  const uint16_t top = (uint16_t)(r - open), bottom = (uint16_t)(r - open + 1);
  if (EngSetFaceEdgeCount(&m->faces[top], (uint16_t)r) != kEngOK ||
      EngSetFaceEdgeCount(&m->faces[bottom], (uint16_t)r) != kEngOK) {
    EngDisposeMesh(&m);
    return nullptr;
  }
  // Points and quads need separate running bases, because an open contour advances `face0` by one
  // less than `k0`.
  int k0 = 0, face0 = 0;
  for (const Contour* c = chain; c; c = c->next) {
    const int n = EngContourPointCount(c);
    if (!c->first || n < 2) continue;
    const bool closed = c->closed != 0;
    const int quads = closed ? n : n - 1;
    const ContourPoint* p = c->first;
    for (int i = 0; i < n; ++i, p = p->next) {
      const int k = k0 + i, next = k0 + (i + 1) % n;
      m->positions[2 * k] = {p->x, p->y, 1.0f};
      m->positions[2 * k + 1] = {p->x, p->y, -1.0f};
      m->edges[k] = {(uint16_t)(2 * k), (uint16_t)(2 * k + 1), 0};
      // The rim edges are made for the last point of an open contour too. No side quad uses that
      // pair, but the caps need it to close their outline.
      m->edges[r + k] = {(uint16_t)(2 * k), (uint16_t)(2 * next), 0};
      m->edges[2 * r + k] = {(uint16_t)(2 * k + 1), (uint16_t)(2 * next + 1), 0};
      if (i < quads) {
        const bool aSmooth = EngIsSmoothPoint(p), bSmooth = EngIsSmoothPoint(p->next);
        uint16_t across[4] = {kNoFace, kNoFace, kNoFace, kNoFace};
        if (aSmooth && (i > 0 || closed)) across[0] = (uint16_t)(face0 + (i > 0 ? i - 1 : quads - 1));
        if (bSmooth && (i + 1 < quads || closed)) across[2] = (uint16_t)(face0 + (i + 1 < quads ? i + 1 : 0));
        const uint16_t edges[4] = {(uint16_t)k, (uint16_t)(2 * r + k), (uint16_t)next, (uint16_t)(r + k)};
        MeshFace* f = &m->faces[face0 + i];
        f->edgeCount = 4;
        f->flags = kFaceSmooth;
        SetFace(f, edges, across, 4);
      }
    }
    k0 += n;
    face0 += quads;
  }
  for (int s = 0; s < r; ++s) {
    // The top runs through its rim edges backwards and the bottom forwards, so they wind in
    // opposite directions. With r = 4 the top lists 7, 6, 5, 4 and the bottom 8, 9, 10, 11.
    EngFaceEdges(&m->faces[top])[s] = (uint16_t)(r + (r - 1 - s));
    EngFaceNeighbours(&m->faces[top])[s] = kNoFace;
    EngFaceEdges(&m->faces[bottom])[s] = (uint16_t)(2 * r + s);
    EngFaceNeighbours(&m->faces[bottom])[s] = kNoFace;
  }
  EngMeshFaceNormals(m);
  EngMeshSmoothFlags(m);
  // Set after EngMeshFaceNormals so that the cap normals do not depend on the direction or number
  // of the contours. planeDistance is the normal times the centre, hence the minus sign for the
  // bottom.
  MeshFace* t = &m->faces[top];
  t->normal = {0, 0, 1};
  t->planeDistance = t->centre.z;
  MeshFace* b = &m->faces[bottom];
  b->normal = {0, 0, -1};
  b->planeDistance = -b->centre.z;
  return m;
}
