#include "engine/mesh.h"

#include <cstring>

#include "mac/memory.h"

EngMeshHooks gEngMeshHooks = {nullptr};

namespace {

Mesh* gSharedMeshes[kEngSharedMeshSlots] = {};

void FreeBlock(void* p) {
  if (p) DisposePtr((Ptr)p);
}

// True when p lies inside the mesh's own block (an array EngNewMesh made).
bool InMeshBlock(const Mesh* m, const void* p) {
  int32_t size = 0;
  if (GetPtrSize((Ptr)m, &size) != noErr) return false;
  const uintptr_t at = (uintptr_t)p, from = (uintptr_t)m;
  return at >= from && at < from + (uintptr_t)size;
}

void FreeArraysAndMesh(Mesh* m) {
  EngFreeMeshArray(m, m->positions);
  EngFreeMeshArray(m, m->normals);
  EngFreeMeshArray(m, m->vertexFlags);
  EngFreeMeshArray(m, m->edges);
  EngFreeMeshArray(m, m->faces);
  DisposePtr((Ptr)m);
}

bool EdgeHas(const MeshEdge& e, uint16_t v) { return e.v0 == v || e.v1 == v; }

uint16_t OtherEnd(const MeshEdge& e, uint16_t v) { return e.v0 == v ? e.v1 : e.v0; }

// Walks a face's vertices loop after loop.  Entry 0 is the start vertex of
// the first loop; each following entry is the far end of the previous slot's
// edge, until an edge returns to the loop's start: the next entry then
// begins a new loop at the start vertex of the next edge pair.
class FaceWalk {
 public:
  FaceWalk(const Mesh* m, const MeshFace* f)
      : edges_(m->edges), list_(EngFaceEdges(f)), count_(f->edgeCount) {
    if (count_ == 0) return;
    start_ = StartAt(0);
    vertex_ = start_;
  }
  bool empty() const { return count_ == 0; }
  uint16_t position() const { return pos_; }
  uint16_t vertex() const { return vertex_; }
  // True when the entry at position() begins a loop.
  bool loopStart() const { return loopStart_; }

  // Moves to the next entry; false after the last.
  bool Next() {
    if (pos_ + 1 >= count_) return false;
    const MeshEdge& e = edges_[list_[pos_]];
    ++pos_;
    if (vertex_ == start_ || !EdgeHas(e, start_)) {
      vertex_ = OtherEnd(e, vertex_);
      loopStart_ = false;
    } else {
      start_ = StartAt(pos_);
      vertex_ = start_;
      loopStart_ = true;
    }
    return true;
  }

 private:
  // The start vertex of a loop whose first edge is in slot i: the end of
  // that edge not shared with the next one.  A last slot has no next edge
  // (only in a malformed face); its first vertex is taken then.
  uint16_t StartAt(uint16_t i) const {
    if (i + 1 < count_) return EngEdgeStartVertex(&edges_[list_[i]], &edges_[list_[i + 1]]);
    return edges_[list_[i]].v0;
  }

  const MeshEdge* edges_;
  const uint16_t* list_;
  uint16_t count_;
  uint16_t pos_ = 0;
  uint16_t start_ = 0;
  uint16_t vertex_ = 0;
  bool loopStart_ = true;
};

// Newell's terms of the step from p to q.
void AddNewell(Vec3* sum, const Vec3& p, const Vec3& q) {
  sum->x += (p.z + q.z) * (p.y - q.y);
  sum->y += (p.x + q.x) * (p.z - q.z);
  sum->z += (p.y + q.y) * (p.x - q.x);
}

// Normal and centre sums of a face fed its vertices in walking order: each
// loop is summed as a closed polygon, holes included, so that a face with
// holes keeps the normal of its plane wherever it lies (a walk that ran on
// from one loop into the next would add a bridging step and leave the hole
// open, tilting the normal of a cap away from the origin).
class FaceSums {
 public:
  FaceSums(const Vec3* pos, uint16_t first) : pos_(pos), first_(first), prev_(first), centre_(pos[first]) {}
  void Next(uint16_t v, bool loopStart) {
    if (loopStart) {
      AddNewell(&sum_, pos_[prev_], pos_[first_]);
      first_ = v;
    } else {
      AddNewell(&sum_, pos_[prev_], pos_[v]);
    }
    centre_.x += pos_[v].x;
    centre_.y += pos_[v].y;
    centre_.z += pos_[v].z;
    prev_ = v;
  }
  void Finish(MeshFace* f) {
    AddNewell(&sum_, pos_[prev_], pos_[first_]);
    Vec3Normalize(&sum_);
    f->normal = sum_;
    f->centre = {centre_.x / f->edgeCount, centre_.y / f->edgeCount, centre_.z / f->edgeCount};
    f->planeDistance = sum_.x * f->centre.x + sum_.y * f->centre.y + sum_.z * f->centre.z;
  }

 private:
  const Vec3* pos_;
  uint16_t first_, prev_;
  Vec3 sum_ = {0, 0, 0};
  Vec3 centre_;
};

void FaceNormal(const Mesh* m, MeshFace* f) {
  FaceWalk w(m, f);
  if (w.empty()) return;
  FaceSums sums(m->positions, w.vertex());
  while (w.Next()) sums.Next(w.vertex(), w.loopStart());
  sums.Finish(f);
}

// Goes round vertex v from face `first`, crossing slot s first, and sums
// the normals of the faces of its fan.  Returns kVertexSmooth with the
// averaged normal when the fan closes, kVertexHard when it meets an open
// edge, an inconsistent link, or does not come back within as many steps as
// the mesh has faces (a non-manifold fan could otherwise circle for ever
// among faces that never lead back).
uint8_t WalkFan(const Mesh* m, uint16_t v, uint16_t first, uint16_t s, Vec3* normal) {
  const MeshFace* f = &m->faces[first];
  uint16_t t = EngFaceOtherEdgeAt(m, f, s, v);
  if (t == kNoSlot) return kVertexHard;
  const uint16_t* nb = EngFaceNeighbours(f);
  if (nb[s] == kNoFace || nb[t] == kNoFace) return kVertexHard;

  Vec3 sum = {0, 0, 0};
  int count = 0;
  uint16_t cur = first, enter = t;
  for (uint32_t step = 0; step < m->faceCount; ++step) {
    const MeshFace* cf = &m->faces[cur];
    sum.x += cf->normal.x;
    sum.y += cf->normal.y;
    sum.z += cf->normal.z;
    ++count;
    uint16_t out = EngFaceOtherEdgeAt(m, cf, enter, v);
    if (out == kNoSlot) return kVertexHard;
    uint16_t next = EngFaceNeighbours(cf)[out];
    if (next == kNoFace || next >= m->faceCount) return kVertexHard;
    uint16_t edge = EngFaceEdges(cf)[out];
    cur = next;
    if (cur == first) {
      *normal = {sum.x / count, sum.y / count, sum.z / count};
      Vec3Normalize(normal);
      return kVertexSmooth;
    }
    enter = EngFaceEdgeSlot(&m->faces[cur], edge);
    if (enter == kNoSlot) return kVertexHard;
  }
  return kVertexHard;
}

}  // namespace

Mesh* EngNewMesh(uint16_t vertexCount, uint16_t edgeCount, uint16_t faceCount) {
  // The faces hold pointers and come first, right behind the record; the
  // arrays after them need smaller alignments, in falling order.
  const size_t faces = sizeof(Mesh);
  const size_t positions = faces + (size_t)faceCount * sizeof(MeshFace);
  const size_t normals = positions + (size_t)vertexCount * sizeof(Vec3);
  const size_t edges = normals + (size_t)vertexCount * sizeof(Vec3);
  const size_t flags = edges + (size_t)edgeCount * sizeof(MeshEdge);
  const size_t total = flags + vertexCount;
  static_assert(sizeof(Mesh) % alignof(MeshFace) == 0 && sizeof(MeshFace) % alignof(Vec3) == 0 &&
                    sizeof(Vec3) % alignof(MeshEdge) == 0,
                "every array keeps its alignment");
  Ptr block = nullptr;
  if (NewPtrClear((int32_t)total, &block) != noErr || !block) return nullptr;
  Mesh* m = (Mesh*)block;
  m->vertexCount = vertexCount;
  m->edgeCount = edgeCount;
  m->faceCount = faceCount;
  if (vertexCount) {
    m->positions = (Vec3*)(block + positions);
    m->normals = (Vec3*)(block + normals);
    m->vertexFlags = (uint8_t*)(block + flags);
  }
  if (edgeCount) m->edges = (MeshEdge*)(block + edges);
  if (faceCount) m->faces = (MeshFace*)(block + faces);
  return m;
}

void EngFreeMeshArray(const Mesh* m, void* array) {
  if (!m || !array || InMeshBlock(m, array)) return;
  DisposePtr((Ptr)array);
}

void EngDisposeMesh(Mesh** pm) {
  if (!pm) return;
  Mesh* m = *pm;
  *pm = nullptr;
  if (!m || EngIsSharedMesh(m)) return;
  if (m->faces) {
    for (uint32_t i = 0; i < m->faceCount; ++i) {
      MeshFace* f = &m->faces[i];
      if (f->edgeCount > 4) {
        FreeBlock(f->edgeList.array);
        FreeBlock(f->neighbours.array);
      }
    }
  }
  if (m->searchTree && gEngMeshHooks.disposeSearchTree) gEngMeshHooks.disposeSearchTree(m->searchTree);
  m->searchTree = nullptr;
  FreeArraysAndMesh(m);
}

void EngFreeMesh(Mesh** pm) {
  if (!pm || !*pm) return;
  FreeArraysAndMesh(*pm);
  *pm = nullptr;
}

uint16_t* EngNewShortArray(uint16_t count) {
  Ptr p = nullptr;
  if (NewPtr((int32_t)count * 2, &p) != noErr) return nullptr;
  return (uint16_t*)p;
}

void EngFreeShortArray(uint16_t** array) {
  if (!array) return;
  FreeBlock(*array);
  *array = nullptr;
}

EngStatus EngSetFaceEdgeCount(MeshFace* face, uint16_t count) {
  uint16_t* edges = nullptr;
  uint16_t* neighbours = nullptr;
  if (count > 4) {
    edges = EngNewShortArray(count);
    neighbours = EngNewShortArray(count);
    if (!edges || !neighbours) {
      EngFreeShortArray(&edges);
      EngFreeShortArray(&neighbours);
      return kEngOutOfMemory;
    }
  }
  if (face->edgeCount > 4) {
    FreeBlock(face->edgeList.array);
    FreeBlock(face->neighbours.array);
  }
  face->edgeCount = count;
  if (count > 4) {
    face->edgeList.array = edges;
    face->neighbours.array = neighbours;
  } else {
    std::memset(&face->edgeList, 0, sizeof face->edgeList);
    std::memset(&face->neighbours, 0, sizeof face->neighbours);
  }
  return kEngOK;
}

void EngSetSharedMesh(int slot, Mesh* mesh) {
  if (slot >= 0 && slot < kEngSharedMeshSlots) gSharedMeshes[slot] = mesh;
}

int EngIsSharedMesh(const Mesh* mesh) {
  if (!mesh) return 0;
  for (Mesh* s : gSharedMeshes)
    if (s == mesh) return 1;
  return 0;
}

EngStatus EngMeshCheck(const Mesh* m) {
  if (!m) return kEngBadArgument;
  if (m->vertexCount && (!m->positions || !m->normals || !m->vertexFlags)) return kEngBadArgument;
  if (m->edgeCount && !m->edges) return kEngBadArgument;
  if (m->faceCount && !m->faces) return kEngBadArgument;
  for (uint32_t i = 0; i < m->edgeCount; ++i)
    if (m->edges[i].v0 >= m->vertexCount || m->edges[i].v1 >= m->vertexCount) return kEngBadArgument;
  for (uint32_t i = 0; i < m->faceCount; ++i) {
    const MeshFace* f = &m->faces[i];
    if (f->edgeCount < 3) return kEngBadArgument;
    const uint16_t* edges = EngFaceEdges(f);
    const uint16_t* nb = EngFaceNeighbours(f);
    if (!edges || !nb) return kEngBadArgument;
    for (uint32_t k = 0; k < f->edgeCount; ++k) {
      if (edges[k] >= m->edgeCount) return kEngBadArgument;
      if (nb[k] != kNoFace && nb[k] >= m->faceCount) return kEngBadArgument;
    }
  }
  return kEngOK;
}

void EngMeshFaceNormals(Mesh* m) {
  if (!m) return;
  if ((m->faceCount && !m->faces) || (m->edgeCount && !m->edges)) return;
  if (m->vertexCount && !m->positions) return;
  for (uint32_t i = 0; i < m->faceCount; ++i) FaceNormal(m, &m->faces[i]);
}

void EngLoopFaceNormal(const Mesh* m, MeshFace* f, const uint16_t* vertices) {
  if (f->edgeCount == 0) return;
  FaceSums sums(m->positions, vertices[0]);
  for (uint16_t i = 1; i < f->edgeCount; ++i) sums.Next(vertices[i], false);
  sums.Finish(f);
}

void EngMeshSmoothFlags(Mesh* m) {
  if (!m) return;
  if ((m->vertexCount && !m->vertexFlags) || (m->faceCount && !m->faces)) return;
  if (m->faceCount && m->edgeCount && !m->edges) return;
  if (m->vertexCount) std::memset(m->vertexFlags, kVertexUnclassified, m->vertexCount);
  for (uint32_t fi = 0; fi < m->faceCount; ++fi) {
    const MeshFace* f = &m->faces[fi];
    const uint16_t* list = EngFaceEdges(f);
    bool smooth = (f->flags & kFaceSmooth) != 0;
    for (uint16_t s = 0; s < f->edgeCount; ++s) {
      const MeshEdge& e = m->edges[list[s]];
      const uint16_t ends[2] = {e.v0, e.v1};
      for (uint16_t v : ends) {
        if (!smooth) {
          m->vertexFlags[v] = kVertexHard;
        } else if (m->vertexFlags[v] == kVertexUnclassified) {
          Vec3 n;
          uint8_t kind = WalkFan(m, v, (uint16_t)fi, s, &n);
          m->vertexFlags[v] = kind;
          if (kind == kVertexSmooth && m->normals) m->normals[v] = n;
        }
      }
    }
  }
}

void EngFaceVertexNormal(Vec3* out, uint16_t vertex, const Mesh* m, const MeshFace* face,
                         uint16_t slot) {
  if (m->vertexFlags && m->normals && m->vertexFlags[vertex] == kVertexSmooth) {
    *out = m->normals[vertex];
    return;
  }
  const uint16_t* nb = EngFaceNeighbours(face);
  uint16_t other = nb[slot];
  if (other == kNoFace) {
    uint16_t t = EngFaceOtherEdgeAt(m, face, slot, vertex);
    if (t != kNoSlot) other = nb[t];
  }
  if (other == kNoFace) {
    *out = face->normal;
    return;
  }
  const Vec3& a = face->normal;
  const Vec3& b = m->faces[other].normal;
  *out = {(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f, (a.z + b.z) / 2.0f};
}

uint16_t* EngFaceVertexList(const Mesh* m, const MeshFace* face) {
  Ptr p = nullptr;
  if (NewPtr((int32_t)face->edgeCount * 2, &p) != noErr || !p) return nullptr;
  uint16_t* list = (uint16_t*)p;
  FaceWalk w(m, face);
  if (w.empty()) return list;
  do {
    list[w.position()] = w.vertex();
  } while (w.Next());
  return list;
}

void EngFaceVerticesInto(const Mesh* m, const MeshFace* face, uint16_t* list) {
  FaceWalk w(m, face);
  if (w.empty()) return;
  do {
    list[w.position()] = w.vertex();
  } while (w.Next());
}

int EngFaceLoopCount(const Mesh* m, const MeshFace* face) {
  FaceWalk w(m, face);
  if (w.empty()) return 0;
  int loops = 1;
  while (w.Next())
    if (w.loopStart()) ++loops;
  return loops;
}

EngStatus EngFaceLoops(const Mesh* m, const MeshFace* face, int16_t* loopCount, uint16_t** starts) {
  int loops = EngFaceLoopCount(m, face);
  *loopCount = (int16_t)loops;
  *starts = nullptr;
  if (loops <= 1) return kEngOK;
  uint16_t* at = EngNewShortArray((uint16_t)loops);
  if (!at) return kEngOutOfMemory;
  FaceWalk w(m, face);
  int k = 0;
  at[k++] = 0;
  while (w.Next())
    if (w.loopStart()) at[k++] = w.position();
  *starts = at;
  return kEngOK;
}

void EngMeshBounds(const Mesh* m, Box3* out) {
  if (!m) return;
  if (!m->positions) {
    Box3SetEmpty(out);
    return;
  }
  Box3OfPoints(out, m->positions, m->vertexCount);
}

uint16_t EngEdgeStartVertex(const MeshEdge* a, const MeshEdge* b) {
  return EdgeHas(*b, a->v0) ? a->v1 : a->v0;
}

uint16_t EngFaceOtherEdgeAt(const Mesh* m, const MeshFace* face, uint16_t slot, uint16_t vertex) {
  const uint16_t* list = EngFaceEdges(face);
  for (uint16_t i = 0; i < face->edgeCount; ++i)
    if (i != slot && EdgeHas(m->edges[list[i]], vertex)) return i;
  return kNoSlot;
}

uint16_t EngFaceEdgeSlot(const MeshFace* face, uint16_t edge) {
  const uint16_t* list = EngFaceEdges(face);
  for (uint16_t i = 0; i < face->edgeCount; ++i)
    if (list[i] == edge) return i;
  return kNoSlot;
}
