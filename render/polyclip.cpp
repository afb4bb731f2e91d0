// Sutherland-Hodgman clipping of one polygon against the five clip planes,
// and the mesh copy.

#include "render/polyclip.h"

#include <cstring>

#include "mac/memory.h"

namespace {

float gLeft = -1.0f, gTop = 1.0f, gRight = 1.0f, gBottom = -1.0f;

ClipVertex gStaticA[kClipStaticVertices];
ClipVertex gStaticB[kClipStaticVertices];

// A work buffer: static or a pointer block, with its room and fill.
struct ClipBuffer {
  ClipVertex* data;
  int32_t capacity;
  int32_t count;
  bool isStatic;
};

bool NewBuffer(ClipBuffer* b, int32_t capacity) {
  Ptr p = nullptr;
  b->count = 0;
  b->isStatic = false;
  b->capacity = capacity;
  if (NewPtr((int32_t)sizeof(ClipVertex) * capacity, &p) != noErr || !p) {
    b->data = nullptr;
    return false;
  }
  b->data = (ClipVertex*)p;
  return true;
}

void FreeBuffer(ClipBuffer* b) {
  if (b->data && !b->isStatic) DisposePtr((Ptr)b->data);
  b->data = nullptr;
}

// Appends, growing the buffer (a static one moves into a pointer block)
// when it is full, so that no vertex is ever lost.
bool Append(ClipBuffer* b, const ClipVertex& v) {
  if (b->count == b->capacity) {
    ClipBuffer grown;
    if (!NewBuffer(&grown, b->capacity * 2 + 4)) return false;
    std::memcpy(grown.data, b->data, sizeof(ClipVertex) * (size_t)b->count);
    grown.count = b->count;
    FreeBuffer(b);
    *b = grown;
  }
  b->data[b->count++] = v;
  return true;
}

// Signed distance to plane k in homogeneous form; inside when >= 0.
inline float PlaneDistance(int plane, const ClipVertex& v) {
  switch (plane) {
    case 0: return v.z + 0.7f * v.w;
    case 1: return v.x - gLeft * v.w;
    case 2: return gRight * v.w - v.x;
    case 3: return gTop * v.w - v.y;
    default: return v.y - gBottom * v.w;
  }
}

// The inside tests compare directly, as the planes' inequalities read.
inline bool Inside(int plane, const ClipVertex& v) {
  switch (plane) {
    case 0: return v.z >= -0.7f * v.w;
    case 1: return v.x >= gLeft * v.w;
    case 2: return v.x <= gRight * v.w;
    case 3: return v.y <= gTop * v.w;
    default: return v.y >= gBottom * v.w;
  }
}

ClipVertex Intersect(int plane, const ClipVertex& p, const ClipVertex& q, bool attributes) {
  const float dp = PlaneDistance(plane, p);
  const float dq = PlaneDistance(plane, q);
  const float t = dp / (dp - dq);
  ClipVertex r = p;
  r.x = p.x + t * (q.x - p.x);
  r.y = p.y + t * (q.y - p.y);
  r.z = p.z + t * (q.z - p.z);
  r.w = p.w + t * (q.w - p.w);
  if (attributes) {
    r.px = p.px + t * (q.px - p.px);
    r.py = p.py + t * (q.py - p.py);
    r.pz = p.pz + t * (q.pz - p.pz);
    r.nx = p.nx + t * (q.nx - p.nx);
    r.ny = p.ny + t * (q.ny - p.ny);
    r.nz = p.nz + t * (q.nz - p.nz);
  }
  return r;
}

// One plane: A's polygon into B (emptied first).
bool ClipPlane(int plane, const ClipBuffer& a, ClipBuffer* b, bool attributes) {
  b->count = 0;
  const int32_t n = a.count;
  if (n == 0) return true;
  for (int32_t i = 0; i <= n; ++i) {
    // i == n is the closing edge back to the first vertex.
    const ClipVertex& cur = a.data[i == n ? 0 : i];
    const bool curIn = Inside(plane, cur);
    if (i > 0) {
      const ClipVertex& prev = a.data[i - 1];
      if (Inside(plane, prev) != curIn && !Append(b, Intersect(plane, prev, cur, attributes)))
        return false;
    }
    if (i < n && curIn && !Append(b, cur)) return false;
  }
  return true;
}

}  // namespace

void RndSetClipWindow(float left, float top, float right, float bottom) {
  gLeft = left;
  gTop = top;
  gRight = right;
  gBottom = bottom;
}

void RndGetClipWindow(float* left, float* top, float* right, float* bottom) {
  if (left) *left = gLeft;
  if (top) *top = gTop;
  if (right) *right = gRight;
  if (bottom) *bottom = gBottom;
}

int32_t RndIsStaticClipBuffer(const ClipVertex* b) {
  return b && (b == gStaticA || b == gStaticB) ? 1 : 0;
}

void RndFreeClipResult(ClipVertex* result) {
  if (result && !RndIsStaticClipBuffer(result)) DisposePtr((Ptr)result);
}

EngStatus RndClipPolygon(const ClipVertex* input, int32_t count, ClipVertex** result,
                         int32_t* resultCount, int32_t attributes, int32_t staticAllowed) {
  if (result) *result = nullptr;
  if (resultCount) *resultCount = 0;
  if (!input || count <= 0 || !result || !resultCount) return kEngOK;
  ClipBuffer a, b;
  if (staticAllowed && count <= kClipStaticMaxInput) {
    a = {gStaticA, kClipStaticVertices, 0, true};
    b = {gStaticB, kClipStaticVertices, 0, true};
  } else {
    // A convex polygon gains at most one vertex per plane.
    const int32_t capacity = count + 5;
    if (!NewBuffer(&a, capacity)) return kEngOutOfMemory;
    if (!NewBuffer(&b, capacity)) {
      FreeBuffer(&a);
      return kEngOutOfMemory;
    }
  }
  std::memcpy(a.data, input, sizeof(ClipVertex) * (size_t)count);
  a.count = count;
  const bool attrs = attributes != 0;
  for (int plane = 0; plane < 5 && a.count > 0; ++plane) {
    if (!ClipPlane(plane, a, &b, attrs)) {
      FreeBuffer(&a);
      FreeBuffer(&b);
      return kEngOutOfMemory;
    }
    ClipBuffer t = a;
    a = b;
    b = t;
  }
  FreeBuffer(&b);
  if (a.count == 0) {
    FreeBuffer(&a);
    return kEngOK;
  }
  *result = a.data;
  *resultCount = a.count;
  return kEngOK;
}

// --- Mesh copy --------------------------------------------------------------------

Mesh* EngCopyMesh(const Mesh* s) {
  if (!s) return nullptr;
  Mesh* c = EngNewMesh(s->vertexCount, s->edgeCount, s->faceCount);
  if (!c) return nullptr;
  c->twoSided = s->twoSided;
  c->keepFirstFace = s->keepFirstFace;
  c->startCap = s->startCap;
  c->endCap = s->endCap;
  if (s->positions) std::memcpy(c->positions, s->positions, sizeof(Vec3) * s->vertexCount);
  if (s->normals) std::memcpy(c->normals, s->normals, sizeof(Vec3) * s->vertexCount);
  if (s->vertexFlags) std::memcpy(c->vertexFlags, s->vertexFlags, s->vertexCount);
  if (s->edges) std::memcpy(c->edges, s->edges, sizeof(MeshEdge) * s->edgeCount);
  if (s->faces) {
    for (uint16_t i = 0; i < s->faceCount; ++i) {
      const MeshFace& f = s->faces[i];
      MeshFace& g = c->faces[i];
      g.flags = f.flags;
      g.centre = f.centre;
      g.normal = f.normal;
      g.planeDistance = f.planeDistance;
      // The face's own lists: copied inline, or into new arrays beyond four
      // edges (never the source's arrays, so that freeing a failed copy
      // leaves the source whole).
      if (EngSetFaceEdgeCount(&g, f.edgeCount) != kEngOK) {
        EngDisposeMesh(&c);
        return nullptr;
      }
      std::memcpy(EngFaceEdges(&g), EngFaceEdges(&f), sizeof(uint16_t) * f.edgeCount);
      std::memcpy(EngFaceNeighbours(&g), EngFaceNeighbours(&f), sizeof(uint16_t) * f.edgeCount);
    }
  }
  return c;
}
