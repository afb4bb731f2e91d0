// Faces, the balanced edge tree, polylines, insertions and the two sections
// that collect them.
#include "scene/dxfgeom.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "mac/memory.h"

namespace {

// Turns parsed entities into the faces, edges and insertions of a layer or block. The section
// readers take entities one at a time; AddEntityGeometry passes on polylines and 3D faces as
// polygons, and DxfAddFace enters each side of a polygon through DxfAddEdge. Edges are shared by
// way of a height-balanced search tree kept in an array and linked by index, so faces that touch
// along a side meet in one entry. Faces and edges count from 1: index 0 means none, and the lower
// link of edge 0 holds the top of the tree.
const int32_t kFaceGrowth = 20;
const int32_t kEdgeGrowth = 40;
// Record counts stay well inside what a handle of 32-bit size can hold.
const int32_t kMaxRecords = 1 << 24;

// The pointer is good only until the handle is next resized, since SetHandleSize may move the
// block. Callers that add records take it again afterwards.
DxfFace* Faces(const DxfLayer* l) { return reinterpret_cast<DxfFace*>(*l->faces); }
DxfEdge* Edges(const DxfLayer* l) { return reinterpret_cast<DxfEdge*>(*l->edges); }

// Makes room for entry `last` in a handle of records of `size` bytes,
// growing to a multiple of `step` entries; new entries are cleared.  A
// growing handle takes at least half as much again each time: every growth
// copies the whole handle, and steps of a fixed size made a drawing of n
// faces cost n * n copying.
int32_t Reserve(Handle h, int32_t last, int32_t step, int32_t size) {
  int32_t bytes = 0;
  if (GetHandleSize(h, &bytes) != noErr) return kDxfNoMemory;
  int32_t have = bytes / size;
  if (last < have) return kDxfOk;
  if (last >= kMaxRecords) return kDxfNoMemory;
  int64_t want = ((int64_t)last / step + 1) * step;
  // Half as much again, rounded up to the step. With 100 entries, last = 100 and step 20, want is
  // 120 but half is (150 + 19) / 20 * 20 = 160, so 160 is used.
  int64_t half = ((int64_t)have + have / 2 + step - 1) / step * step;
  if (want < half) want = half;
  if (want > kMaxRecords) want = kMaxRecords;
  if (want * size > INT32_MAX) want = INT32_MAX / size;
  // The two caps above can pull want back to or below the entry asked for, so this test has to
  // come after them.
  if (want <= last) return kDxfNoMemory;
  if (SetHandleSize(h, (int32_t)(want * size)) != noErr) return kDxfNoMemory;
  std::memset(*h + (size_t)have * size, 0, (size_t)(want - have) * size);
  return kDxfOk;
}

// -1, 0 or 1 as the six numbers of (a, b) compare with the edge's.
int Compare(const float a[3], const float b[3], const DxfEdge* e) {
  // The first end decides and the second only breaks ties, coordinate by coordinate. The edge's
  // own ends must be stored in the order DxfAddEdge gives them, or equal edges would not be found.
  for (int k = 0; k < 3; ++k) {
    if (a[k] < e->a[k]) return -1;
    if (a[k] > e->a[k]) return 1;
  }
  for (int k = 0; k < 3; ++k) {
    if (b[k] < e->b[k]) return -1;
    if (b[k] > e->b[k]) return 1;
  }
  return 0;
}

int ComparePoints(const float a[3], const float b[3]) {
  for (int k = 0; k < 3; ++k) {
    if (a[k] < b[k]) return -1;
    if (a[k] > b[k]) return 1;
  }
  return 0;
}

// An absent child counts as height 0, so the root link kept in entry 0 is never mistaken for a
// subtree.
int32_t Height(const DxfEdge* e, int32_t i) { return i ? e[i].height : 0; }

// Uses the stored heights of the children, so these must be right first; the tree is therefore
// repaired from the bottom up.
void Fix(DxfEdge* e, int32_t i) {
  int32_t l = Height(e, e[i].lower), h = Height(e, e[i].higher);
  e[i].height = (l > h ? l : h) + 1;
}

int32_t RotateRight(DxfEdge* e, int32_t i) {
  int32_t l = e[i].lower;
  e[i].lower = e[l].higher;
  e[l].higher = i;
  // Entry i is now a child of l, so its height has to be settled before that of l.
  Fix(e, i);
  Fix(e, l);
  return l;
}

int32_t RotateLeft(DxfEdge* e, int32_t i) {
  int32_t h = e[i].higher;
  e[i].higher = e[h].lower;
  e[h].lower = i;
  Fix(e, i);
  Fix(e, h);
  return h;
}

// Returns the entry that now tops the subtree, which may differ from i; the caller must store it
// in the parent's link.
int32_t Rebalance(DxfEdge* e, int32_t i) {
  Fix(e, i);
  int32_t diff = Height(e, e[i].lower) - Height(e, e[i].higher);
  if (diff > 1) {
    int32_t l = e[i].lower;
    // When the lower child leans towards its higher side, a single rotation would only move the
    // excess across. Turning the child first puts the weight on the outside.
    if (Height(e, e[l].lower) < Height(e, e[l].higher)) e[i].lower = RotateLeft(e, l);
    return RotateRight(e, i);
  }
  if (diff < -1) {
    int32_t h = e[i].higher;
    if (Height(e, e[h].higher) < Height(e, e[h].lower)) e[i].higher = RotateRight(e, h);
    return RotateLeft(e, i);
  }
  return i;
}

// Two faces fit in the record itself. The third moves the list to a handle with room for four,
// which then doubles: 4, 8, 16. A face that runs along the same edge twice is listed twice.
int32_t AddFaceToEdge(DxfEdge* edge, int32_t face) {
  if (edge->faceCount < 2) {
    edge->faces[edge->faceCount++] = face;
    return kDxfOk;
  }
  if (edge->faceCount == 2) {
    int32_t first = edge->faces[0], second = edge->faces[1];
    Handle h = nullptr;
    if (NewHandle(4 * (int32_t)sizeof(int32_t), &h) != noErr) return kDxfNoMemory;
    int32_t* list = reinterpret_cast<int32_t*>(*h);
    list[0] = first;
    list[1] = second;
    edge->moreFaces = h;
  } else {
    int32_t bytes = 0;
    if (GetHandleSize(edge->moreFaces, &bytes) != noErr) return kDxfNoMemory;
    if (edge->faceCount >= bytes / (int32_t)sizeof(int32_t)) {
      if (bytes >= INT32_MAX / 2 || SetHandleSize(edge->moreFaces, bytes * 2) != noErr) return kDxfNoMemory;
    }
  }
  // Both branches above leave room for this entry, and faceCount rises only now, so a failed
  // allocation leaves the old list and count in force.
  reinterpret_cast<int32_t*>(*edge->moreFaces)[edge->faceCount++] = face;
  return kDxfOk;
}

void Widen(DxfLayer* owner, const float p[3]) {
  for (int k = 0; k < 3; ++k) {
    if (p[k] < owner->boundsMin[k]) owner->boundsMin[k] = p[k];
    if (p[k] > owner->boundsMax[k]) owner->boundsMax[k] = p[k];
  }
}

Vec3 VertexPoint(const DxfVertex& v) { return Vec3{v.point[0], v.point[1], v.point[2]}; }

bool SamePoint(const DxfVertex& a, const DxfVertex& b) {
  return a.point[0] == b.point[0] && a.point[1] == b.point[1] && a.point[2] == b.point[2];
}

// Other kinds, and polylines that are neither a mesh nor 3D, add nothing and still give kDxfOk, so
// a drawing with unsupported entities goes on loading.
int32_t AddEntityGeometry(const DxfEntity* e, DxfLayer* owner) {
  if (e->kind == kDxfPolyline) {
    if (e->isMesh) return DxfAddPolygonMesh(e, owner);
    if (e->is3DPolyline) return DxfAdd3dPolyline(e, owner);
    return kDxfOk;
  }
  if (e->kind == kDxf3DFace) {
    Vec3 corners[4];
    for (int i = 0; i < 4; ++i) corners[i] = Vec3{e->point[i][0], e->point[i][1], e->point[i][2]};
    return DxfAddPolygon(owner, corners, e->cornerCount);
  }
  return kDxfOk;
}

}  // namespace

int32_t DxfAddPolygon(DxfLayer* owner, const Vec3* corners, int32_t count) {
  if (count == 4) {
    Vec3 first[3] = {corners[0], corners[1], corners[2]};
    // The diagonal runs from corner 2 to corner 0 here and the other way in the first triangle.
    // DxfAddEdge orders the ends, so both triangles share that edge and stay connected.
    Vec3 second[3] = {corners[2], corners[3], corners[0]};
    int32_t status = DxfAddFace(owner, first, 3);
    if (status != kDxfOk) return status;
    return DxfAddFace(owner, second, 3);
  }
  return DxfAddFace(owner, corners, count);
}

int32_t DxfAddFace(DxfLayer* owner, const Vec3* corners, int32_t count) {
  if (owner == nullptr || count < 0 || (count > 0 && corners == nullptr)) return kDxfFormatError;
  int32_t f = owner->faceCount + 1;
  // Room is made before the corner list is allocated, so a failure here leaves nothing to free.
  int32_t status = Reserve(owner->faces, f, kFaceGrowth, (int32_t)sizeof(DxfFace));
  if (status != kDxfOk) return status;
  int32_t* list = nullptr;
  if (count > 0) {
    list = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * (size_t)count));
    if (list == nullptr) return kDxfNoMemory;
  }
  DxfFace* face = &Faces(owner)[f];
  face->cornerCount = 0;
  face->edges = list;
  face->objectNumber = 0;
  // The face counts as part of the owner before its edges are added. If an edge fails, the
  // half-filled face with its list stays reachable from the owner.
  owner->faceCount = f;
  for (int32_t i = 0; i < count; ++i) {
    const Vec3& p = corners[i];
    // The remainder closes the outline: for a triangle, i = 2 pairs corner 2 with corner 0.
    const Vec3& q = corners[(i + 1) % count];
    if (p.x == q.x && p.y == q.y && p.z == q.z) continue;
    float a[3] = {p.x, p.y, p.z}, b[3] = {q.x, q.y, q.z};
    int32_t edge = 0;
    status = DxfAddEdge(owner, a, b, f, &edge);
    if (status != kDxfOk) return status;
    // Adding an edge may allocate memory and so move handle blocks; the face is looked up again by
    // its index.
    face = &Faces(owner)[f];
    face->edges[face->cornerCount++] = edge;
  }
  return kDxfOk;
}

int32_t DxfAddEdge(DxfLayer* owner, const float first[3], const float second[3], int32_t face,
                   int32_t* index) {
  int c = ComparePoints(first, second);
  if (c == 0) return kDxfFormatError;
  // Storing the smaller end first makes p to q and q to p the same edge, whichever way a face runs
  // round it.
  const float* a = c < 0 ? first : second;
  const float* b = c < 0 ? second : first;
  DxfEdge* e = Edges(owner);
  // The search's path from the top (the entries and the side taken at each)
  // is where a new entry goes in.  The depth of a balanced tree of at most
  // kMaxRecords entries stays below 1.45 * 24.
  int32_t path[48];
  bool lower[48];
  int depth = 0;
  for (int32_t at = e[0].lower; at != 0;) {
    int d = Compare(a, b, &e[at]);
    if (d == 0) {
      int32_t status = AddFaceToEdge(&e[at], face);
      if (status != kDxfOk) return status;
      if (index) *index = at;
      return kDxfOk;
    }
    path[depth] = at;
    lower[depth++] = d < 0;
    at = d < 0 ? e[at].lower : e[at].higher;
  }
  int32_t entry = owner->edgeCount + 1;
  int32_t status = Reserve(owner->edges, entry, kEdgeGrowth, (int32_t)sizeof(DxfEdge));
  if (status != kDxfOk) return status;
  // Reserve may have moved the array. The path holds indices rather than pointers, so it is still
  // valid.
  e = Edges(owner);
  DxfEdge* n = &e[entry];
  std::memset(n, 0, sizeof *n);
  std::memcpy(n->a, a, sizeof n->a);
  std::memcpy(n->b, b, sizeof n->b);
  n->faceCount = 1;
  n->faces[0] = face;
  n->height = 1;
  owner->edgeCount = entry;
  // Links the entry where the search ended and balances the path back up.
  // Above an entry whose subtree kept its top and its height nothing
  // changes, so the climb ends there.
  int32_t below = entry;
  int i = depth - 1;
  // Adding edges in rising order as 1, 2, 3 shows the climb: 3 goes under 2, whose height grows
  // from 1 to 2; at 1 the difference is then -2, a left rotation makes 2 the top, and the loop
  // runs out.
  for (; i >= 0; --i) {
    const int32_t at = path[i];
    (lower[i] ? e[at].lower : e[at].higher) = below;
    const int32_t height = e[at].height;
    below = Rebalance(e, at);
    if (below == at && e[at].height == height) break;
  }
  // Reached with i below 0 when the tree was empty or the climb passed the old top; after an early
  // break the top has not changed.
  if (i < 0) e[0].lower = below;
  // Only a new edge can widen the bounds, since the ends of a found one were counted when it was
  // added.
  Widen(owner, a);
  Widen(owner, b);
  if (index) *index = entry;
  return kDxfOk;
}

const int32_t* DxfEdgeFaces(const DxfLayer* owner, int32_t edge, int32_t* count) {
  if (owner == nullptr || edge < 1 || edge > owner->edgeCount) {
    if (count) *count = 0;
    return nullptr;
  }
  const DxfEdge* e = &Edges(owner)[edge];
  if (count) *count = e->faceCount;
  // Past two faces the handle holds the full list, the first two included.
  if (e->faceCount > 2) return reinterpret_cast<const int32_t*>(*e->moreFaces);
  return e->faces;
}

int32_t DxfAdd3dPolyline(const DxfEntity* polyline, DxfLayer* owner) {
  int32_t n = polyline->vertexCount;
  if (n <= 0) return kDxfOk;
  Vec3* corners = static_cast<Vec3*>(std::malloc(sizeof(Vec3) * (size_t)n));
  if (corners == nullptr) return kDxfNoMemory;
  for (int32_t i = 0; i < n; ++i) corners[i] = VertexPoint(polyline->vertices[i]);
  int32_t status = DxfAddPolygon(owner, corners, n);
  std::free(corners);
  return status;
}

int32_t DxfAddPolygonMesh(const DxfEntity* polyline, DxfLayer* owner) {
  int32_t count = polyline->vertexCount;
  const DxfVertex* v = polyline->vertices;
  if (count <= 0) return kDxfFormatError;
  int32_t row = 0;
  int32_t m = polyline->meshM, n = polyline->meshN;
  // The stated size is trusted only if it accounts for every vertex; the 64-bit product keeps
  // large values from overflowing.
  if (n > 1 && m > 0 && (int64_t)m * n == count) {
    row = n;
  } else {
    // Otherwise a row is taken to be closed and to end where the first vertex recurs. With 15
    // vertices and v[4] equal to v[0], row is 5, which gives 3 rows and 2 * 4 = 8 cells. Vertices
    // beyond the last full row are left out.
    for (int32_t i = 1; i < count; ++i) {
      if (SamePoint(v[i], v[0])) {
        row = i + 1;
        break;
      }
    }
    if (row == 0) return kDxfFormatError;
  }
  int32_t rows = count / row;
  for (int32_t r = 0; r + 1 < rows; ++r) {
    for (int32_t j = 0; j + 1 < row; ++j) {
      Vec3 cell[4] = {VertexPoint(v[r * row + j]), VertexPoint(v[(r + 1) * row + j]),
                      VertexPoint(v[(r + 1) * row + j + 1]), VertexPoint(v[r * row + j + 1])};
      // Where the side at column j + 1 has shrunk to a point, three corners describe the cell; as
      // four, it would also yield a second triangle with two equal corners.
      bool triangle = cell[2].x == cell[3].x && cell[2].y == cell[3].y && cell[2].z == cell[3].z;
      int32_t status = DxfAddPolygon(owner, cell, triangle ? 3 : 4);
      if (status != kDxfOk) return status;
    }
  }
  return kDxfOk;
}

int32_t DxfAddInsert(const DxfEntity* insert, int32_t block, DxfLayer* layer) {
  // The block index is stored in 16 bits, so a larger one is refused rather than cut.
  if (block < 0 || block > 0xFFFF) return kDxfNoMemory;
  if (layer->insertCount == 0xFFFF) return kDxfNoMemory;
  int32_t have = 0;
  if (layer->inserts == nullptr) {
    if (NewHandleClear((int32_t)sizeof(DxfInsert), &layer->inserts) != noErr) {
      layer->inserts = nullptr;
      return kDxfNoMemory;
    }
    have = 1;
  } else {
    int32_t bytes = 0;
    if (GetHandleSize(layer->inserts, &bytes) != noErr) return kDxfNoMemory;
    have = bytes / (int32_t)sizeof(DxfInsert);
  }
  if (layer->insertCount >= have) {
    // Capacity starts at one and doubles up to 0x10000, which always exceeds the largest count
    // allowed above.
    int32_t grown = have * 2;
    if (grown > 0x10000) grown = 0x10000;
    if (SetHandleSize(layer->inserts, grown * (int32_t)sizeof(DxfInsert)) != noErr) return kDxfNoMemory;
  }
  DxfInsert* ins = &reinterpret_cast<DxfInsert*>(*layer->inserts)[layer->insertCount++];
  ins->block = (uint16_t)block;
  for (int k = 0; k < 3; ++k) {
    ins->point[k] = insert->point[0][k];
    ins->scale[k] = insert->scale[k];
  }
  ins->rotation = insert->rotation;
  return kDxfOk;
}

int32_t DxfReadBlockSection(DxfReader* reader, DxfImportState* state) {
  int32_t status;
  if (DxfReadGroup(reader, 1, &status) == nullptr) return status;
  DxfEntity e;
  status = DxfReadBlocks(reader, &e);
  for (;;) {
    if (status != kDxfOk) break;
    if (e.kind == kDxfEndSection) break;
    if (e.kind != kDxfBlock) {
      status = kDxfFormatError;
      break;
    }
    int32_t at = 0;
    status = DxfFindOrAddBlock(state, e.name, &at);
    if (status != kDxfOk) break;
    for (int k = 0; k < 3; ++k) state->blocks[at].base[k] = e.point[0][k];
    // The entities of the block, up to its ENDBLK.  An ENDSEC before it
    // would leave the reader where it stands: the section is damaged.
    for (;;) {
      // Each entity is freed before the next is read into the same variable. DxfReadBlocks must
      // leave it fit for freeing even on failure, because the common exit frees it again.
      DxfFreeEntity(&e);
      status = DxfReadBlocks(reader, &e);
      if (status != kDxfOk) break;
      if (e.kind == kDxfEndBlock) break;
      if (e.kind == kDxfEndSection || e.kind == kDxfBlock) {
        status = kDxfFormatError;
        break;
      }
      status = AddEntityGeometry(&e, &state->blocks[at]);
      if (status != kDxfOk) break;
    }
    if (status != kDxfOk) break;
    DxfFreeEntity(&e);
    status = DxfReadBlocks(reader, &e);
  }
  DxfFreeEntity(&e);
  return status;
}

int32_t DxfReadEntitySection(DxfReader* reader, DxfImportState* state) {
  int32_t status;
  if (DxfReadGroup(reader, 1, &status) == nullptr) return status;
  for (;;) {
    DxfEntity e;
    status = DxfReadEntities(reader, &e);
    if (status == kDxfOk && e.kind != kDxfEndSection) {
      int32_t at = 0;
      status = DxfFindOrAddLayer(state, e.layer, &at);
      if (status == kDxfOk) {
        DxfLayer* layer = &state->layers[at];
        // A layer without a colour of its own takes the entity's, by the
        // same rules as the layer table (by-block, by-layer and out of range
        // give none, a negative index its absolute value).
        int16_t colour = 0;
        // The first entity with a usable colour settles it: hasColour is then set, and later
        // entities on the layer change nothing.
        if (!layer->hasColour && e.hasColour && DxfLayerColour(e.colour, &colour)) {
          layer->colour = colour;
          layer->hasColour = 1;
        }
        if (e.kind == kDxfInsert) {
          int32_t block = 0;
          status = DxfFindOrAddBlock(state, e.name, &block);
          if (status == kDxfOk) status = DxfAddInsert(&e, block, &state->layers[at]);
        } else {
          status = AddEntityGeometry(&e, layer);
        }
      }
    }
    // Kept because the entity is freed before the loop decides whether to end.
    int32_t kind = e.kind;
    DxfFreeEntity(&e);
    if (status != kDxfOk) return status;
    if (kind == kDxfEndSection) return kDxfOk;
  }
}
