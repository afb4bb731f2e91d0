// Mesh search trees: building, the compact block, traversal, the face test
// and the normal at a mesh hit.
#include "render/meshtree.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/object.h"
#include "mac/memory.h"
#include "render/raycast.h"
#include "render/rayhooks.h"

namespace {

MeshTree* gRingHead = nullptr;

Handle AsHandle(MeshTree* tree) { return reinterpret_cast<Handle>(tree); }

float Lo(const Box3& b, int axis) { return axis == 0 ? b.xMin : axis == 1 ? b.yMin : b.zMin; }
float Hi(const Box3& b, int axis) { return axis == 0 ? b.xMax : axis == 1 ? b.yMax : b.zMax; }
void SetLo(Box3* b, int axis, float v) { (axis == 0 ? b->xMin : axis == 1 ? b->yMin : b->zMin) = v; }
void SetHi(Box3* b, int axis, float v) { (axis == 0 ? b->xMax : axis == 1 ? b->yMax : b->zMax) = v; }

// --- Working storage of a build ------------------------------------------------------

// Pointer blocks handed out in parts and freed together when the build ends.
struct Arena {
  struct Chunk {
    Chunk* next;
    size_t used, size;
  };
  Chunk* chunks = nullptr;
  static constexpr size_t kChunkBytes = 10000 * sizeof(uint16_t);

  void* Take(size_t bytes) {
    bytes = (bytes + 15) & ~(size_t)15;
    const size_t head = (sizeof(Chunk) + 15) & ~(size_t)15;
    if (!chunks || chunks->size - chunks->used < bytes) {
      const size_t size = bytes > kChunkBytes ? bytes : kChunkBytes;
      if (head + size > 0x7FFFFFFF) return nullptr;
      Ptr p = nullptr;
      if (NewPtr((int32_t)(head + size), &p) != noErr || !p) return nullptr;
      Chunk* c = reinterpret_cast<Chunk*>(p);
      c->next = chunks;
      c->used = 0;
      c->size = size;
      chunks = c;
    }
    uint8_t* base = reinterpret_cast<uint8_t*>(chunks) + head + chunks->used;
    chunks->used += bytes;
    return base;
  }
  ~Arena() {
    while (chunks) {
      Chunk* n = chunks->next;
      DisposePtr(reinterpret_cast<Ptr>(chunks));
      chunks = n;
    }
  }
};

struct BuildNode {
  int32_t kind;
  int32_t axis;
  float split;
  BuildNode* upper;
  BuildNode* lower;
  uint16_t count;
  uint16_t* faces;
};

struct Build {
  Arena arena;
  const Box3* faceBoxes = nullptr;
  bool failed = false;
};

// A face box B lies in the node box A unless on some axis it starts at or
// above A's maximum, ends below A's minimum, or ends exactly on A's minimum
// while having an extent there: a face flat in the lower plane belongs to
// the node, one flat in the upper plane does not.
bool FaceInBox(const Box3& b, const Box3& a) {
  for (int axis = 0; axis < 3; ++axis) {
    const float bl = Lo(b, axis), bh = Hi(b, axis), al = Lo(a, axis), ah = Hi(a, axis);
    if (bl >= ah || bh < al || (bh == al && bh > bl)) return false;
  }
  return true;
}

BuildNode* NewLeaf(Build* build, uint16_t* faces, uint16_t count) {
  BuildNode* n = static_cast<BuildNode*>(build->arena.Take(sizeof(BuildNode)));
  if (!n) {
    build->failed = true;
    return nullptr;
  }
  *n = BuildNode{kTreeLeaf, 0, 0.0f, nullptr, nullptr, count, faces};
  return n;
}

// The node over the faces of `list` that lie in the box.  Depth is at most
// 12, so the recursion is bounded.
BuildNode* BuildStep(Build* build, const uint16_t* list, uint16_t count, const Box3& box,
                     int depth) {
  const float ex = box.xMax - box.xMin, ey = box.yMax - box.yMin, ez = box.zMax - box.zMin;
  const int axis = (ex > ey && ex > ez) ? 0 : (ez >= ey ? 2 : 1);
  const float lo = Lo(box, axis), hi = Hi(box, axis);
  const float mid = (lo + hi) * 0.5f;
  float below = lo, above = hi;
  uint16_t* sub = static_cast<uint16_t*>(build->arena.Take((size_t)(count ? count : 1) * 2));
  if (!sub) {
    build->failed = true;
    return nullptr;
  }
  uint16_t n = 0;
  for (uint16_t i = 0; i < count; ++i) {
    const Box3& fb = build->faceBoxes[list[i]];
    if (!FaceInBox(fb, box)) continue;
    sub[n++] = list[i];
    const float fmin = Lo(fb, axis), fmax = Hi(fb, axis);
    if (fmax <= mid) {
      if (fmax > below) below = fmax;
    } else if (fmin >= mid) {
      if (fmin < above) above = fmin;
    } else {
      if (fmin > below) below = fmin;
      if (fmax < above) above = fmax;
    }
  }
  // The sub-list is kept in reverse order of the list.
  for (uint16_t i = 0, j = (uint16_t)(n ? n - 1 : 0); i < j; ++i, --j) {
    const uint16_t t = sub[i];
    sub[i] = sub[j];
    sub[j] = t;
  }
  if (n == 0) return nullptr;
  if (depth >= kTreeMaxDepth || (n <= 1 && depth >= kTreeLeafDepth)) return NewLeaf(build, sub, n);
  float split = (mid - below <= above - mid) ? below : above;
  if (split == lo || split == hi) split = mid;

  BuildNode* node = static_cast<BuildNode*>(build->arena.Take(sizeof(BuildNode)));
  if (!node) {
    build->failed = true;
    return nullptr;
  }
  Box3 upperBox = box, lowerBox = box;
  SetLo(&upperBox, axis, split);
  SetHi(&lowerBox, axis, split);
  BuildNode* upper = BuildStep(build, sub, n, upperBox, depth + 1);
  if (build->failed) return nullptr;
  BuildNode* lower = BuildStep(build, sub, n, lowerBox, depth + 1);
  if (build->failed) return nullptr;
  // A split that separated nothing: both halves still hold every face.
  if (upper && lower && upper->kind == kTreeLeaf && lower->kind == kTreeLeaf &&
      upper->count == n && lower->count == n) {
    *node = BuildNode{kTreeLeaf, 0, 0.0f, nullptr, nullptr, n, upper->faces};
    return node;
  }
  *node = BuildNode{kTreeSplit, axis, split, upper, lower, 0, nullptr};
  return node;
}

// --- The compact block ------------------------------------------------------------------

void Put16(uint8_t* p, uint32_t v) {
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = (uint8_t)(v >> (8 * i));
}
uint32_t Get16(const uint8_t* p) { return (uint32_t)p[0] | ((uint32_t)p[1] << 8); }
uint32_t Get32(const uint8_t* p) {
  return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}
void PutFloat(uint8_t* p, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  Put32(p, v);
}
float GetFloat(const uint8_t* p) {
  const uint32_t v = Get32(p);
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}

void CountNodes(const BuildNode* n, int32_t* nodes, int32_t* faces) {
  if (!n) return;
  ++*nodes;
  if (n->kind == kTreeLeaf) {
    *faces += n->count;
    return;
  }
  CountNodes(n->upper, nodes, faces);
  CountNodes(n->lower, nodes, faces);
}

struct Writer {
  uint8_t* block;
  int16_t form;
  uint32_t nextNode;
  uint32_t nextFaces;
  uint32_t nodeBytes;
};

// Writes the node, then its upper and its lower subtree; the offset of the
// node.
uint32_t WriteNode(Writer* w, const BuildNode* n) {
  if (!n) return 0;
  const uint32_t at = w->nextNode;
  w->nextNode += w->nodeBytes;
  uint8_t* p = w->block + at;
  std::memset(p, 0, w->nodeBytes);
  Put32(p, (uint32_t)n->kind);
  if (n->kind == kTreeLeaf) {
    const uint32_t faces = w->nextFaces;
    for (uint16_t i = 0; i < n->count; ++i) Put16(w->block + faces + 2u * i, n->faces[i]);
    w->nextFaces += 2u * n->count;
    if (w->form == kTreeCompact16) {
      Put16(p + 4, n->count);
      Put16(p + 6, n->count ? faces : 0);
    } else {
      Put32(p + 4, n->count);
      Put32(p + 8, n->count ? faces : 0);
    }
    return at;
  }
  if (w->form == kTreeCompact16) {
    Put32(p + 4, (uint32_t)n->axis);
    PutFloat(p + 8, n->split);
    Put16(p + 12, WriteNode(w, n->upper));
    Put16(p + 14, WriteNode(w, n->lower));
  } else {
    Put32(p + 4, (uint32_t)n->axis);
    PutFloat(p + 8, n->split);
    Put32(p + 12, WriteNode(w, n->upper));
    Put32(p + 16, WriteNode(w, n->lower));
  }
  return at;
}

uint32_t Access16(const uint8_t* block, uint32_t node, int32_t what) {
  switch (what) {
    case kTreeRoot: return kTreeNodeAreaOffset;
    case kTreeUpper: return node ? Get16(block + node + 12) : 0;
    case kTreeLower: return node ? Get16(block + node + 14) : 0;
    case kTreeFaces: return node ? Get16(block + node + 6) : 0;
  }
  return 0;
}

uint32_t Access32(const uint8_t* block, uint32_t node, int32_t what) {
  switch (what) {
    case kTreeRoot: return kTreeNodeAreaOffset;
    case kTreeUpper: return node ? Get32(block + node + 12) : 0;
    case kTreeLower: return node ? Get32(block + node + 16) : 0;
    case kTreeFaces: return node ? Get32(block + node + 8) : 0;
  }
  return 0;
}

// Turns the pointer nodes into the block's node area.  False when the
// block cannot grow: the pointer nodes live only in the build's working
// storage, so the build then fails.
bool Flatten(MeshTree* tree, BuildNode* root) {
  int32_t nodes = 0, faces = 0;
  CountNodes(root, &nodes, &faces);
  const int64_t size16 = (int64_t)kTreeNodeAreaOffset + 16 * (int64_t)nodes + 2 * (int64_t)faces;
  const int64_t size32 = (int64_t)kTreeNodeAreaOffset + 20 * (int64_t)nodes + 2 * (int64_t)faces;
  const int16_t form = size16 < 65536 ? kTreeCompact16 : kTreeCompact32;
  const int64_t size = form == kTreeCompact16 ? size16 : size32;
  if (size > 0x7FFFFFFF) return false;
  if (SetHandleSize(AsHandle(tree), (int32_t)size) != noErr) return false;
  uint8_t* block = reinterpret_cast<uint8_t*>(*AsHandle(tree));
  Writer w = {block, form, kTreeNodeAreaOffset,
              kTreeNodeAreaOffset + (uint32_t)nodes * (form == kTreeCompact16 ? 16u : 20u),
              form == kTreeCompact16 ? 16u : 20u};
  WriteNode(&w, root);
  MeshTreeHeader* h = reinterpret_cast<MeshTreeHeader*>(block);
  h->size = (int32_t)size;
  h->form = form;
  h->accessor = form == kTreeCompact16 ? Access16 : Access32;
  h->root = nullptr;
  return true;
}

// --- Face test ---------------------------------------------------------------------------

// The crossing rule of the contours (EngPointInContour), on an array of
// points closed back to the first.
bool PointInPolygon(const Vec2* pts, int count, float px, float py) {
  int crossings = 0;
  for (int i = 0; i < count; ++i) {
    const Vec2& a = pts[i];
    const Vec2& b = pts[i + 1 < count ? i + 1 : 0];
    const bool aAbove = a.y >= py, bAbove = b.y >= py;
    if (aAbove == bAbove) continue;
    const float ax = a.x - px, bx = b.x - px;
    if (ax > 0.0f && bx > 0.0f) {
      ++crossings;
    } else {
      const float ix = ax + (py - a.y) * (b.x - a.x) / (b.y - a.y);
      if (ix > 0.0f) ++crossings;
    }
  }
  return (crossings & 1) != 0;
}

#if defined(__SSE2__)
// The crossings of up to four edges (a to b) of the lanes in `lanes` with
// the point's line, as PointInPolygon counts them: the same single-precision
// steps in the same order in every lane.  A lane whose edge does not cross
// the line may divide by zero; its answer is dropped.  The parity.
inline int CrossingParity(__m128 ax, __m128 ay, __m128 bx, __m128 by, __m128 px, __m128 py, int lanes) {
  const __m128 zero = _mm_setzero_ps();
  const __m128 change = _mm_xor_ps(_mm_cmpge_ps(ay, py), _mm_cmpge_ps(by, py));
  const __m128 axr = _mm_sub_ps(ax, px), bxr = _mm_sub_ps(bx, px);
  const __m128 right = _mm_and_ps(_mm_cmpgt_ps(axr, zero), _mm_cmpgt_ps(bxr, zero));
  const __m128 ix = _mm_add_ps(axr, _mm_div_ps(_mm_mul_ps(_mm_sub_ps(py, ay), _mm_sub_ps(bx, ax)), _mm_sub_ps(by, ay)));
  const __m128 cross = _mm_and_ps(change, _mm_or_ps(right, _mm_cmpgt_ps(ix, zero)));
  return (0x6996 >> (_mm_movemask_ps(cross) & lanes)) & 1;  // the parity of four bits
}
#endif

// PointInPolygon for an outline of three to five points: with SSE2 its
// first four edges at once, the fifth edge of a pentagon in a lane of its
// own; else (or when `plain`) edge by edge.
inline bool InsideSmallOutline(const float* x, const float* y, int count, float px, float py, bool plain) {
#if defined(__SSE2__)
  if (!plain) {
    const float x3 = count > 3 ? x[3] : x[0], y3 = count > 3 ? y[3] : y[0];
    const float x4 = count > 4 ? x[4] : x[0], y4 = count > 4 ? y[4] : y[0];
    const __m128 pxv = _mm_set1_ps(px), pyv = _mm_set1_ps(py);
    int parity = CrossingParity(_mm_setr_ps(x[0], x[1], x[2], x3), _mm_setr_ps(y[0], y[1], y[2], y3),
                                _mm_setr_ps(x[1], x[2], x3, x4), _mm_setr_ps(y[1], y[2], y3, y4), pxv, pyv,
                                count > 3 ? 0xF : 0x7);
    if (count > 4)
      parity ^= CrossingParity(_mm_set1_ps(x4), _mm_set1_ps(y4), _mm_set1_ps(x[0]), _mm_set1_ps(y[0]), pxv, pyv, 0x1);
    return parity != 0;
  }
#endif
  Vec2 pts[5];
  for (int i = 0; i < count; ++i) pts[i] = {x[i], y[i]};
  return PointInPolygon(pts, count, px, py);
}

}  // namespace

bool RndPointInSmallOutline(const float* xs, const float* ys, int count, float px, float py, bool plain) {
  if (count < 3 || count > 5) return false;
  return InsideSmallOutline(xs, ys, count, px, py, plain);
}

namespace {

Vec2 Project(const Vec3& p, int drop) {
  if (drop == 0) return {p.y, p.z};
  if (drop == 1) return {p.x, p.z};
  return {p.x, p.y};
}

// --- Traversal ----------------------------------------------------------------------------

// The face test of RndMeshFaceHit (limit 1e30) without its record, in two
// steps so that a face whose plane is met out of range is dropped before
// its outline is looked at.  Same arithmetic in the same order, so the
// same answers and distances.

// The ray in double precision, as the face test widens it; per axis also
// the sign of the step (+1 or -1) and its size, for the range checks below.
struct RayD {
  double o[3], d[3];
  double sign[3], size[3];
};

RayD WidenRay(const Ray* ray) {
  // The signs and sizes are taken from the ray itself, not read back from
  // the fields just written.
  const double dx = ray->direction.x, dy = ray->direction.y, dz = ray->direction.z;
  return RayD{{ray->origin.x, ray->origin.y, ray->origin.z},
              {dx, dy, dz},
              {dx > 0.0 ? 1.0 : -1.0, dy > 0.0 ? 1.0 : -1.0, dz > 0.0 ? 1.0 : -1.0},
              {std::fabs(dx), std::fabs(dy), std::fabs(dz)}};
}

// A quotient q = n / a (a > 0, as IEEE division gives it) compared with a
// positive bound b without dividing: n < b (1 - e) a means the rounded q is
// below b, n > b (1 + e) a that it is above.  e = 2^-40 outweighs the
// roundings of the two products (2^-53 each) many times, so the rounded
// quotient lies many steps of the last digit away from b on the same side.
// Only a quotient within that narrow band, or one that is used, is worked
// out, by the same division as before; the others would only have been
// compared and dropped.
constexpr double kBelow = 1.0 - 0x1p-40, kAbove = 1.0 + 0x1p-40;

// The crossing with the face's plane as a quotient (n over a, a > 0, the
// signs of RndMeshFaceHit's numerator and denominator both turned when its
// denominator is negative, which leaves the quotient as it was); false where
// the plane is parallel to the ray.
struct PlaneRatio {
  double n, a;
};

inline bool PlaneCrossing(const RayD& r, const MeshFace* face, PlaneRatio* out) {
  const Vec3& n = face->normal;
  const double denom = (double)n.x * r.d[0] + (double)n.y * r.d[1] + (double)n.z * r.d[2];
  if (denom == 0.0) return false;
  const double num = face->planeDistance - ((double)n.x * r.o[0] + (double)n.y * r.o[1] + (double)n.z * r.o[2]);
  // Both signs turned where the denominator is negative, without a branch
  // (the side a face turns to the ray follows no pattern): a product with
  // -1 or 1 is exact.
  *out = PlaneRatio{num * std::copysign(1.0, denom), std::fabs(denom)};
  return true;
}

// The distance to the plane as RndMeshFaceHit divides it; false where it
// finds none.
inline bool PlaneDistance(const PlaneRatio& q, double* tOut) {
  const double t = q.n / q.a;
  if (!(t <= 1e30) || !std::isfinite(t)) return false;
  *tOut = t;
  return true;
}

// The vertex lists of the faces of up to five vertices, as
// EngFaceVerticesInto gives them, taken once when the tree is built; a
// count of 0 sends the face to the walk over its edges.  The positions are
// always read from the mesh.
struct FaceCorners {
  uint16_t v[5];
  uint16_t count;
};

struct CornerTable {
  uint16_t faceCount;
  FaceCorners faces[1];
};

CornerTable* TakeCorners(const Mesh* mesh) {
  const size_t bytes = offsetof(CornerTable, faces) + sizeof(FaceCorners) * (mesh->faceCount ? mesh->faceCount : 1);
  Ptr p = nullptr;
  if (NewPtr((int32_t)bytes, &p) != noErr || !p) return nullptr;
  CornerTable* table = reinterpret_cast<CornerTable*>(p);
  table->faceCount = mesh->faceCount;
  for (uint16_t f = 0; f < mesh->faceCount; ++f) {
    const MeshFace* face = &mesh->faces[f];
    FaceCorners& c = table->faces[f];
    c.count = 0;
    if (face->edgeCount < 3 || face->edgeCount > 5) continue;
    const uint16_t* edges = EngFaceEdges(face);
    bool ok = edges != nullptr;
    for (uint16_t i = 0; ok && i < face->edgeCount; ++i) ok = edges[i] < mesh->edgeCount;
    if (!ok) continue;
    EngFaceVerticesInto(mesh, face, c.v);
    c.count = face->edgeCount;
  }
  return table;
}

// Set by RndSetPlainOutlineTest: the outlines are tested edge by edge.
thread_local bool tPlainOutline = false;

// Whether the plane point at t lies inside a face of three to five
// vertices; `verts` is the face's vertex list when known.
inline bool InsideSmallFace(const RayD& r, const Mesh* mesh, const MeshFace* face, double t,
                            const uint16_t* verts) {
  const uint16_t count = face->edgeCount;
  if (count < 3) return false;
  const Vec3& n = face->normal;
  // The point as RayPointAt3 gives it.
  const Vec3 p = {(float)(r.o[0] + t * r.d[0]), (float)(r.o[1] + t * r.d[1]), (float)(r.o[2] + t * r.d[2])};
  const float anx = std::fabs(n.x), any = std::fabs(n.y), anz = std::fabs(n.z);
  const int drop = (anx > any && anx > anz) ? 0 : (any > anz ? 1 : 2);
  const Vec2 pp = Project(p, drop);
  uint16_t walked[5];
  if (!verts) {
    EngFaceVerticesInto(mesh, face, walked);
    verts = walked;
  }
  float xs[5], ys[5];
  for (uint16_t i = 0; i < count; ++i) {
    if (verts[i] >= mesh->vertexCount) return false;
    const Vec2 q = Project(mesh->positions[verts[i]], drop);
    xs[i] = q.x;
    ys[i] = q.y;
  }
  return InsideSmallOutline(xs, ys, count, pp.x, pp.y, tPlainOutline);
}

// What a cast already knows of a face it met in an earlier leaf: a face
// reaches several leaves, and its plane distance and outline test come out
// the same each time, so they are worked out once a cast.
enum : uint8_t {
  kMarkMissed = 0,   // no plane crossing (or, for big faces, no hit)
  kMarkPlane = 1,    // plane distance known, outline not yet tested
  kMarkOutside = 2,  // plane distance known, the point lies outside
  kMarkHit = 3,      // faces of more than five vertices: hit at that distance
};

struct FaceMark {
  uint32_t stamp;
  uint16_t face;
  uint8_t state;
  double t;          // kMarkPlane, kMarkOutside, kMarkHit
};

// The marks of a thread: a small table the faces share by their low bits,
// each mark stamped with the cast and the face that wrote it.  A cast meets
// a few dozen faces, so the table stays in the nearest cache where one mark
// per face of the mesh did not; a face whose slot another face took is
// simply worked out again, with the same result.
constexpr uint32_t kMarkSlots = 256;

struct Marks {
  FaceMark marks[kMarkSlots] = {};
  uint32_t stamp = 0;

  FaceMark* Begin() {
    if (++stamp == 0) {
      for (FaceMark& m : marks) m.stamp = 0;
      stamp = 1;
    }
    return marks;
  }
};

thread_local Marks tMarks;

struct Traversal {
  const Ray* ray;
  const Mesh* mesh;
  const uint8_t* block;
  const CornerTable* corners;  // null when the faces are walked each time
  FaceMark* marks;
  uint32_t stamp;
  bool found;
  double nearestT;
  uint16_t nearestFace;
  RayD r;
};

// The face's vertex list as the tree took it, or null where the tree has
// none that fits the face.
inline const uint16_t* KnownCorners(const Traversal& tv, uint16_t face) {
  const CornerTable* c = tv.corners;
  if (!c || face >= c->faceCount || c->faces[face].count != tv.mesh->faces[face].edgeCount) return nullptr;
  return c->faces[face].v;
}

constexpr double kSplitTolerance = 0.0001;

// The faces of a leaf met over [tmin, tmax] (widened by the tolerance);
// the nearest inside its outline becomes the cast's, the first of equal
// distances kept.
template <bool k16>
void TestLeaf(Traversal* tv, const uint8_t* p, double tmin, double tmax) {
  const uint16_t faceCount = k16 ? (uint16_t)Get16(p + 4) : (uint16_t)Get32(p + 4);
  const uint8_t* faces = tv->block + (k16 ? Get16(p + 6) : Get32(p + 8));
  const Mesh* mesh = tv->mesh;
  const double lo = tmin - kSplitTolerance, hi = tmax + kSplitTolerance;
  // A crossing below loCheck or above hiCheck (times its denominator) is out
  // of range; hiCheck falls with the nearest hit.  (lo > 0: tmin >= 0.001.)
  const double loCheck = lo * kBelow;
  double hiCheck = (tv->found && tv->nearestT < hi ? tv->nearestT : hi) * kAbove;
  for (uint16_t i = 0; i < faceCount; ++i) {
    const uint16_t face = (uint16_t)Get16(faces + 2u * i);
    if (face >= mesh->faceCount) continue;
    // Faces are tested without a record; the record of the nearest is
    // made once the walk is over.
    const MeshFace* f = &mesh->faces[face];
    const bool small = f->edgeCount <= 5;
    PlaneRatio q = {0.0, 0.0};
    if (small) {
      // Out of range here: dropped undivided, before its mark is looked at
      // (a later leaf works it out again, with the same result).
      if (!PlaneCrossing(tv->r, f, &q) || ((q.n < loCheck * q.a) | (q.n > hiCheck * q.a))) continue;
    }
    FaceMark& mark = tv->marks[face & (kMarkSlots - 1)];
    if (mark.stamp == tv->stamp && mark.face == face) {
      if (mark.state == kMarkMissed || mark.state == kMarkOutside) continue;
    } else {
      mark.stamp = tv->stamp;
      mark.face = face;
      mark.state = kMarkMissed;
      if (!small) {
        // Possibly several loops: the full test.
        HitRecord* hit = nullptr;
        if (!RndMeshFaceHit(tv->ray, &hit, mesh, face, 1e30)) continue;
        mark.t = hit->distance;
        RndReleaseHit(hit);
        mark.state = kMarkHit;
      } else {
        if (!PlaneDistance(q, &mark.t)) continue;
        mark.state = kMarkPlane;
      }
    }
    const double t = mark.t;
    if (t >= lo && t <= hi && (!tv->found || t < tv->nearestT)) {
      if (mark.state == kMarkPlane) {
        if (!InsideSmallFace(tv->r, mesh, f, t, KnownCorners(*tv, face))) {
          mark.state = kMarkOutside;
          continue;
        }
      }
      tv->found = true;
      tv->nearestT = t;
      tv->nearestFace = face;
      hiCheck = t * kAbove;
    }
  }
}

// The walk over the compact nodes of one form (16- or 32-bit offsets), read
// in place as RndMeshTreeReadNode reads them: the near side of each split
// first, the far side only while nothing was found; the walk ends with the
// first leaf that gives a hit.  A ray lying in a split plane (no step along
// its axis, starting on the split) meets faces of both sides there (a face
// starting in the plane belongs to the upper side only): the lower side is
// walked first and the upper side over the same stretch after it, also when
// the lower side gave a hit; inside that upper side a far side is walked
// while it starts before the nearest hit so far, and the nearer hit is kept.
// The far sides wait on a stack (a tree is at most kTreeMaxDepth deep, so at
// most one far side and one side in the plane a level).
template <bool k16>
void Walk(Traversal* tv, uint32_t node, double tmin, double tmax) {
  struct Pending {
    uint32_t node;
    double tmin, tmax;
    bool inPlane;  // the upper side of a split the ray lies in
    bool inTie;    // pushed inside such an upper side
  };
  constexpr int kStack = 64;
  Pending stack[kStack];
  int top = 0;
  bool inTie = false;  // the node walked lies inside such an upper side
  for (;;) {
    if (node) {
      const uint8_t* p = tv->block + node;
      if ((int32_t)Get32(p) == kTreeLeaf) {
        TestLeaf<k16>(tv, p, tmin, tmax);
        if (tv->found && !inTie && top == 0) return;
      } else {
        int32_t axis = (int32_t)Get32(p + 4);
        if (axis < 0 || axis > 2) axis = 2;
        const uint32_t upper = k16 ? Get16(p + 12) : Get32(p + 12);
        const uint32_t lower = k16 ? Get16(p + 14) : Get32(p + 16);
        const double o = tv->r.o[axis], d = tv->r.d[axis];
        const double s = GetFloat(p + 8);
        if (d == 0.0) {
          if (o == s && upper && top < kStack) stack[top++] = Pending{upper, tmin, tmax, true, inTie};
          node = o <= s ? lower : upper;
          continue;
        }
        const uint32_t nearChild = d > 0.0 ? lower : upper;
        const uint32_t farChild = d > 0.0 ? upper : lower;
        // The lower side lies away from the node (the upper side follows
        // it in the block): fetched early, whichever side is walked first.
        __builtin_prefetch(tv->block + lower);
        // The split's distance (s - o) / d is needed only when it lies in
        // [tmin, tmax]; beyond tmax the near side is walked over the same
        // stretch, before tmin the far side (as pushing it and taking it
        // back at once did, a side waiting being skipped only after a hit).
        const double n = (s - o) * tv->r.sign[axis], a = tv->r.size[axis];
        if (n > tmax * kAbove * a) {
          node = nearChild;
          continue;
        }
        if (n < tmin * kBelow * a && !tv->found) {
          if (farChild && top < kStack) {
            node = farChild;
            continue;
          }
        } else {
          const double t = (s - o) / d;
          if (t <= tmax && farChild && top < kStack) stack[top++] = Pending{farChild, t > tmin ? t : tmin, tmax, false, inTie};
          if (t >= tmin) {
            node = nearChild;
            if (t < tmax) tmax = t;
            continue;
          }
        }
      }
    }
    // The next side waiting.  After a hit only the upper sides of splits the
    // ray lies in are walked, and inside them the far sides that start
    // before the hit; the other far sides lie beyond it.
    for (;;) {
      if (top == 0) return;
      const Pending& e = stack[--top];
      if (tv->found && !e.inPlane && !(e.inTie && e.tmin - kSplitTolerance <= tv->nearestT)) continue;
      node = e.node;
      tmin = e.tmin;
      tmax = e.tmax;
      inTie = e.inPlane || e.inTie;
      break;
    }
  }
}

void StatsWalk(const uint8_t* block, int16_t form, uint32_t node, int depth, int32_t* nodes,
               int32_t* faces, int32_t* maxDepth) {
  if (!node) return;
  MeshTreeNode n;
  RndMeshTreeReadNode(block, form, node, &n);
  ++*nodes;
  if (n.kind == kTreeLeaf) {
    *faces += n.faceCount;
    if (depth > *maxDepth) *maxDepth = depth;
    return;
  }
  StatsWalk(block, form, n.upper, depth + 1, nodes, faces, maxDepth);
  StatsWalk(block, form, n.lower, depth + 1, nodes, faces, maxDepth);
}

}  // namespace

// --- Nodes ------------------------------------------------------------------------------

MeshTreeHeader* RndMeshTreeHeaderOf(MeshTree* tree) {
  return tree ? reinterpret_cast<MeshTreeHeader*>(*AsHandle(tree)) : nullptr;
}

void RndMeshTreeReadNode(const uint8_t* block, int16_t form, uint32_t node, MeshTreeNode* out) {
  const uint8_t* p = block + node;
  *out = MeshTreeNode{};
  out->kind = (int32_t)Get32(p);
  if (form == kTreeCompact16) {
    if (out->kind == kTreeLeaf) {
      out->faceCount = (uint16_t)Get16(p + 4);
      out->faces = Get16(p + 6);
    } else {
      out->axis = (int32_t)Get32(p + 4);
      out->split = GetFloat(p + 8);
      out->upper = Get16(p + 12);
      out->lower = Get16(p + 14);
    }
  } else {
    if (out->kind == kTreeLeaf) {
      out->faceCount = (uint16_t)Get32(p + 4);
      out->faces = Get32(p + 8);
    } else {
      out->axis = (int32_t)Get32(p + 4);
      out->split = GetFloat(p + 8);
      out->upper = Get32(p + 12);
      out->lower = Get32(p + 16);
    }
  }
  if (out->axis < 0 || out->axis > 2) out->axis = 2;
}

// --- Face test and normal ------------------------------------------------------------------

// RndMeshFaceHit; `known` is the face's vertex list when the caller has it
// (the tree's, for faces of up to five vertices), else null.  `walked` is
// the distance when the tree's walk already found the point at it inside the
// face (of up to five vertices, by the same arithmetic): the record is then
// made without dividing again or testing the outline again.
static int32_t FaceHit(const Ray* ray, HitRecord** out, const Mesh* mesh, uint16_t faceIndex, double limit,
                       const uint16_t* known, const double* walked = nullptr) {
  if (!mesh || faceIndex >= mesh->faceCount) return 0;
  const MeshFace* face = &mesh->faces[faceIndex];
  const Vec3& n = face->normal;
  const Point4& o = ray->origin;
  const Point4& d = ray->direction;
  const double denom = (double)n.x * d.x + (double)n.y * d.y + (double)n.z * d.z;
  // A face edge-on to the ray has no finite crossing.
  if (denom == 0.0) return 0;
  const double t = walked ? *walked
                          : (face->planeDistance - ((double)n.x * o.x + (double)n.y * o.y + (double)n.z * o.z)) / denom;
  if (!(t <= limit) || !std::isfinite(t)) return 0;
  Vec3 p;
  RayPointAt3(&p, ray, t);
  const float anx = std::fabs(n.x), any = std::fabs(n.y), anz = std::fabs(n.z);
  const int drop = (anx > any && anx > anz) ? 0 : (any > anz ? 1 : 2);
  const Vec2 pp = Project(p, drop);

  const uint16_t count = face->edgeCount;
  if (count < 3) return 0;
  // Small faces keep their vertex list and outline on the stack.
  uint16_t localVerts[5];
  uint16_t* verts = localVerts;
  if (count <= 5 && known)
    std::memcpy(localVerts, known, count * sizeof(uint16_t));
  else if (count <= 5)
    EngFaceVerticesInto(mesh, face, localVerts);
  else
    verts = EngFaceVertexList(mesh, face);
  if (!verts) return 0;
  auto freeVerts = [&] {
    if (verts != localVerts) DisposePtr(reinterpret_cast<Ptr>(verts));
  };
  int16_t loops = 1;
  uint16_t* starts = nullptr;
  if (count > 5 && EngFaceLoops(mesh, face, &loops, &starts) != kEngOK) {
    freeVerts();
    return 0;
  }
  if (loops < 1 || !starts) loops = 1;
  // Several loops are joined into one outline: each loop closed on its
  // first vertex, then back through the first vertices of the loops from
  // the second-last to the second.
  const int32_t polyCount = count + (loops > 1 ? loops + (loops - 2) : 0);
  Vec2 localPoly[5];
  Ptr block = nullptr;
  if (polyCount > 5 && (NewPtr(polyCount * (int32_t)sizeof(Vec2), &block) != noErr || !block)) {
    if (starts) DisposePtr(reinterpret_cast<Ptr>(starts));
    freeVerts();
    return 0;
  }
  Vec2* poly = block ? reinterpret_cast<Vec2*>(block) : localPoly;
  int32_t k = 0;
  bool valid = true;
  auto vertexAt = [&](uint16_t v) -> Vec2 {
    if (v >= mesh->vertexCount) {
      valid = false;
      return {0, 0};
    }
    return Project(mesh->positions[v], drop);
  };
  if (loops > 1) {
    for (int16_t l = 0; l < loops; ++l) {
      const uint16_t s = starts[l];
      const uint16_t e = l + 1 < loops ? starts[l + 1] : count;
      if (s >= e || e > count) {
        valid = false;
        break;
      }
      for (uint16_t i = s; i < e; ++i) poly[k++] = vertexAt(verts[i]);
      poly[k++] = vertexAt(verts[s]);
    }
    for (int16_t l = (int16_t)(loops - 2); valid && l >= 1; --l) poly[k++] = vertexAt(verts[starts[l]]);
  } else {
    for (uint16_t i = 0; i < count; ++i) poly[k++] = vertexAt(verts[i]);
  }
  const bool inside = valid && k >= 3 && (walked || PointInPolygon(poly, k, pp.x, pp.y));
  int32_t pushed = 0;
  if (inside) {
    HitRecord* h = RndNewHit();
    if (h) {
      h->distance = t;
      h->point = p;
      h->eye = {0, 0, 0};
      h->normal = {n.x, n.y, n.z, 0.0f};
      h->entry = (int16_t)(denom < 0.0 ? 1 : 0);
      h->object = nullptr;
      if (Ptr extra = RndNewHitExtra((int32_t)sizeof(MeshHitExtra))) {
        MeshHitExtra* x = reinterpret_cast<MeshHitExtra*>(extra);
        x->face = faceIndex;
        if ((face->flags & kFaceSmooth) && count <= 4) {
          x->point = pp;
          for (uint16_t i = 0; i < count; ++i) {
            x->corners[i] = poly[i];
            x->vertices[i] = verts[i];
          }
          x->cornerCount = count;
        }
        h->extra = extra;
      }
      RndPushHit(out, h);
      pushed = 1;
    }
  }
  if (block) DisposePtr(block);
  if (starts) DisposePtr(reinterpret_cast<Ptr>(starts));
  freeVerts();
  return pushed;
}

int32_t RndMeshFaceHit(const Ray* ray, HitRecord** out, const Mesh* mesh, uint16_t faceIndex,
                       double limit) {
  return FaceHit(ray, out, mesh, faceIndex, limit, nullptr);
}

int32_t RndMeshHitNormal(SceneObject* object, HitRecord* hit, Vec3* out) {
  *out = {hit->normal.x, hit->normal.y, hit->normal.z};
  const Mesh* mesh = object ? object->objectMesh : nullptr;
  const MeshHitExtra* x = reinterpret_cast<const MeshHitExtra*>(hit->extra);
  // Without the extra block the face is unknown: the hit's own normal (the
  // face normal) stands.
  if (!mesh || !x || x->face >= mesh->faceCount) return 1;
  const MeshFace* face = &mesh->faces[x->face];
  if (!(face->flags & kFaceSmooth) || face->edgeCount > 4 || x->cornerCount < 3) {
    *out = face->normal;
    return 1;
  }
  const Vec2 C0 = x->corners[0], C1 = x->corners[1], C2 = x->corners[2];
  const Vec2 C3 = x->cornerCount == 3 ? C0 : x->corners[3];
  const uint16_t slot3 = x->cornerCount == 3 ? 0 : 3;
  const Vec2 P = x->point;
  const Vec2 e1 = {C3.x - C0.x, C3.y - C0.y}, e2 = {C2.x - C1.x, C2.y - C1.y};
  const float a = e2.x * e1.y - e2.y * e1.x;
  const float b = e2.x * C0.y + e1.y * C1.x - e2.y * C0.x - e1.x * C1.y +
                  ((C2.y - C3.y) - (C1.y - C0.y)) * P.x + ((C1.x - C0.x) - (C2.x - C3.x)) * P.y;
  const float c = (C1.y - C0.y) * P.x - (C1.x - C0.x) * P.y + C0.y * C1.x - C1.y * C0.x;
  // Degenerate outlines give u = 0 rather than a division by zero.
  const float linear = b != 0.0f ? -c / b : 0.0f;
  float u;
  if (a == 0.0f) {
    u = linear;
  } else {
    const float D = b * b - 4.0f * a * c;
    float r1, r2;
    if (D >= 1e-9f) {
      const float s = std::sqrt(D);
      r1 = (s - b) / (2.0f * a);
      r2 = -(s + b) / (2.0f * a);
    } else {
      r1 = r2 = -b / (2.0f * a);
    }
    if (r1 >= 0.0f && r1 <= 1.0f) u = r1;
    else if (r2 >= 0.0f && r2 <= 1.0f) u = r2;
    else u = linear;
  }
  const Vec2 A = {C0.x + u * e1.x, C0.y + u * e1.y}, B = {C1.x + u * e2.x, C1.y + u * e2.y};
  float v = 0.0f;
  if (std::fabs(B.x - A.x) > std::fabs(B.y - A.y)) v = (P.x - A.x) / (B.x - A.x);
  else if (B.y != A.y) v = (P.y - A.y) / (B.y - A.y);
  Vec3 N[4];
  const uint16_t slots[4] = {0, 1, 2, slot3};
  for (int i = 0; i < 4; ++i) {
    const uint16_t vertex = x->vertices[slots[i]];
    if (vertex >= mesh->vertexCount) {
      *out = face->normal;
      return 1;
    }
    EngFaceVertexNormal(&N[i], vertex, mesh, face, slots[i]);
  }
  const float iu = 1.0f - u, iv = 1.0f - v;
  out->x = (iu * N[0].x + u * N[3].x) * iv + (iu * N[1].x + u * N[2].x) * v;
  out->y = (iu * N[0].y + u * N[3].y) * iv + (iu * N[1].y + u * N[2].y) * v;
  out->z = (iu * N[0].z + u * N[3].z) * iv + (iu * N[1].z + u * N[2].z) * v;
  return 1;
}

// --- Ray tests --------------------------------------------------------------------------------

int32_t RndRayHitMeshFaces(const Ray* ray, HitRecord** out, SceneObject* object) {
  *out = nullptr;
  const Mesh* mesh = object ? object->objectMesh : nullptr;
  if (!mesh) return 0;
  double limit = 1e10;
  for (uint16_t f = 0; f < mesh->faceCount; ++f) {
    if (!RndMeshFaceHit(ray, out, mesh, f, limit)) continue;
    // Only a hit the casts can accept lowers the limit: one behind the
    // origin must not hide the faces in front of it.
    const double t = (*out)->distance;
    if (t >= kRndMinHitDistance && t < limit) limit = t;
  }
  return 0;
}

int32_t RndRayHitMesh(const Ray* ray, HitRecord** out, SceneObject* object) {
  *out = nullptr;
  Mesh* mesh = object ? object->objectMesh : nullptr;
  if (!mesh) return 0;
  if (!mesh->searchTree) {
    RndHookBusyCursor();
    MeshTree* tree = RndBuildMeshTree(object);
    RndHookArrowCursor();
    if (!tree) return RndRayHitMeshFaces(ray, out, object);
    mesh->searchTree = tree;
    RndMeshTreeHeaderOf(tree)->owner = &mesh->searchTree;
    RndMeshTreePush(tree);
  }
  MeshTree* tree = mesh->searchTree;
  HSetLock(AsHandle(tree), 1);
  RndMeshTreeTouch(tree);
  RndRayMeshTraverse(ray, out, tree, mesh);
  HSetLock(AsHandle(tree), 0);
  return 0;
}

// --- Trees ---------------------------------------------------------------------------------------

MeshTree* RndBuildMeshTree(SceneObject* object) {
  const Mesh* mesh = object ? object->objectMesh : nullptr;
  if (!mesh || mesh->faceCount == 0) return nullptr;
  // The object's local box, widened to the mesh itself so that a box not
  // yet brought up to date cannot drop faces; then grown by 0.001.
  Box3 meshBox;
  EngMeshBounds(mesh, &meshBox);
  Box3 box = object->localBox;
  if (!(box.xMin <= box.xMax && box.yMin <= box.yMax && box.zMin <= box.zMax)) box = meshBox;
  Box3Union(&box, &box, &meshBox);
  box.xMin -= 0.001f;
  box.yMin -= 0.001f;
  box.zMin -= 0.001f;
  box.xMax += 0.001f;
  box.yMax += 0.001f;
  box.zMax += 0.001f;

  Build build;
  const uint16_t faces = mesh->faceCount;
  Box3* boxes = static_cast<Box3*>(build.arena.Take(sizeof(Box3) * faces));
  uint16_t* list = static_cast<uint16_t*>(build.arena.Take(2u * faces));
  if (!boxes || !list) return nullptr;
  for (uint16_t f = 0; f < faces; ++f) {
    list[f] = f;
    const MeshFace* face = &mesh->faces[f];
    const uint16_t* edges = EngFaceEdges(face);
    Box3SetEmpty(&boxes[f]);
    for (uint16_t i = 0; i < face->edgeCount; ++i) {
      if (edges[i] >= mesh->edgeCount) continue;
      const MeshEdge& e = mesh->edges[edges[i]];
      const uint16_t ends[2] = {e.v0, e.v1};
      for (uint16_t v : ends) {
        if (v >= mesh->vertexCount) continue;
        const Vec3& p = mesh->positions[v];
        Box3& b = boxes[f];
        if (p.x < b.xMin) b.xMin = p.x;
        if (p.x > b.xMax) b.xMax = p.x;
        if (p.y < b.yMin) b.yMin = p.y;
        if (p.y > b.yMax) b.yMax = p.y;
        if (p.z < b.zMin) b.zMin = p.z;
        if (p.z > b.zMax) b.zMax = p.z;
      }
    }
  }
  build.faceBoxes = boxes;
  BuildNode* root = BuildStep(&build, list, faces, box, 0);
  if (build.failed || !root) return nullptr;
  MeshTree* tree = RndAllocMeshTree();
  if (!tree) return nullptr;
  MeshTreeHeader* h = RndMeshTreeHeaderOf(tree);
  h->root = root;
  h->box = box;
  h->size = 1;
  h->form = kTreePointers;
  if (!Flatten(tree, root)) {
    DisposeHandle(AsHandle(tree));
    return nullptr;
  }
  // Without the vertex lists the faces are walked on every test.
  RndMeshTreeHeaderOf(tree)->corners = TakeCorners(mesh);
  return tree;
}

void RndRayMeshTraverse(const Ray* ray, HitRecord** out, MeshTree* tree, const Mesh* mesh) {
  *out = nullptr;
  MeshTreeHeader* h = RndMeshTreeHeaderOf(tree);
  if (!h || h->form == kTreePointers || !h->accessor) return;
  float entry = 0.0f, exit = 0.0f;
  EngRayBoxDistances(ray, &h->box, &entry, &exit);
  if (entry < kRndMinHitDistance) entry = kRndMinHitDistance;
  if (!(exit > entry)) return;
  const uint8_t* block = reinterpret_cast<const uint8_t*>(h);
  FaceMark* marks = tMarks.Begin();
  Traversal tv = {ray, mesh, block, static_cast<const CornerTable*>(h->corners), marks, tMarks.stamp, false, 0.0, 0,
                  WidenRay(ray)};
  const uint32_t root = h->accessor(block, 0, kTreeRoot);
  if (h->form == kTreeCompact16) Walk<true>(&tv, root, entry, exit);
  else Walk<false>(&tv, root, entry, exit);
  if (!tv.found) return;
  // A face of up to five vertices was found inside at nearestT; a bigger
  // one by the full test, which is made again.
  const bool small = mesh->faces[tv.nearestFace].edgeCount <= 5;
  FaceHit(ray, out, mesh, tv.nearestFace, 1e30, KnownCorners(tv, tv.nearestFace), small ? &tv.nearestT : nullptr);
}

void RndSetPlainOutlineTest(bool plain) { tPlainOutline = plain; }

void RndMeshTreeStats(MeshTree* tree, int32_t* nodes, int32_t* faceEntries, int32_t* depth) {
  *nodes = *faceEntries = 0;
  *depth = -1;
  MeshTreeHeader* h = RndMeshTreeHeaderOf(tree);
  if (!h || h->form == kTreePointers) return;
  const uint8_t* block = reinterpret_cast<const uint8_t*>(h);
  StatsWalk(block, h->form, h->accessor(block, 0, kTreeRoot), 0, nodes, faceEntries, depth);
}

MeshTree* RndAllocMeshTree() {
  Handle h = nullptr;
  if (NewHandleClear((int32_t)kTreeNodeAreaOffset, &h) != noErr || !h) return nullptr;
  MeshTreeHeader* head = reinterpret_cast<MeshTreeHeader*>(*h);
  head->size = 1;
  return reinterpret_cast<MeshTree*>(h);
}

MeshTree* RndNewMeshTree(void* root, MeshTree** owner) {
  MeshTree* tree = RndAllocMeshTree();
  if (!tree) return nullptr;
  MeshTreeHeader* h = RndMeshTreeHeaderOf(tree);
  h->root = root;
  h->owner = owner;
  RndMeshTreePush(tree);
  return tree;
}

void RndMeshTreePush(MeshTree* tree) {
  MeshTreeHeader* h = RndMeshTreeHeaderOf(tree);
  if (!h) return;
  if (!gRingHead) {
    h->next = h->previous = tree;
  } else {
    MeshTreeHeader* head = RndMeshTreeHeaderOf(gRingHead);
    MeshTree* last = head->previous;
    h->next = gRingHead;
    h->previous = last;
    RndMeshTreeHeaderOf(last)->next = tree;
    head->previous = tree;
  }
  gRingHead = tree;
}

void RndMeshTreeUnlink(MeshTree* tree) {
  MeshTreeHeader* h = RndMeshTreeHeaderOf(tree);
  if (!h || !h->next) return;
  if (h->next == tree) {
    if (gRingHead == tree) gRingHead = nullptr;
  } else {
    RndMeshTreeHeaderOf(h->previous)->next = h->next;
    RndMeshTreeHeaderOf(h->next)->previous = h->previous;
    if (gRingHead == tree) gRingHead = h->next;
  }
  h->next = h->previous = nullptr;
}

void RndMeshTreeTouch(MeshTree* tree) {
  if (!tree || gRingHead == tree) return;
  RndMeshTreeUnlink(tree);
  RndMeshTreePush(tree);
}

void RndFreeMeshTree(MeshTree* tree) {
  MeshTreeHeader* h = RndMeshTreeHeaderOf(tree);
  if (!h) return;
  if (h->owner) *h->owner = nullptr;
  if (h->corners) DisposePtr(static_cast<Ptr>(h->corners));
  DisposeHandle(AsHandle(tree));
}

void RndDisposeSearchTree(MeshTree* tree) {
  if (!tree) return;
  RndMeshTreeUnlink(tree);
  RndFreeMeshTree(tree);
}

void RndMeshTreeTrim(int32_t* count) {
  if (!gRingHead) return;
  MeshTree* lru = RndMeshTreeHeaderOf(gRingHead)->previous;
  const int32_t size = RndMeshTreeHeaderOf(lru)->size;
  RndMeshTreeUnlink(lru);
  if (count) *count -= size;
  RndFreeMeshTree(lru);
}

MeshTree* RndMeshTreeHead() { return gRingHead; }
void RndSetMeshTreeHead(MeshTree* tree) { gRingHead = tree; }
