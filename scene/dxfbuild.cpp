// Building the imported objects from the layers, blocks and insertions.
//
// A "part" is a layer's own faces, or the faces of the block of one of its
// insertions.  Each part is numbered on its own, so a block inserted twice
// gives two object sets.  Three passes go over the parts: numbering (the
// objects are the connected face groups, or one per part), counting (faces,
// edges and names per object) and meshes (each object's mesh is filled face
// by face, and finished when its last face is in).
#include "scene/dxfbuild.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/keys.h"
#include "engine/surface.h"
#include "engine/tree.h"
#include "mac/memory.h"
#include "mac/resources.h"
#include "render/viewmap.h"
#include "scene/dxfgeom.h"
#include "scene/dxfhooks.h"
#include "scene/dxfimport.h"

namespace {

// Texts of the surface and parent names.
const int32_t kTxtUnnamedLayerSurface = 295;  // @text 295
const int32_t kTxtLayerSurfaceSuffix = 296;   // @text 296
const int32_t kTxtParentName = 297;           // @text 297

const int32_t kMaxMeshCount = 0xFFFF;  // 16-bit counts; 0xFFFF is also "no face"
const int32_t kMaxPartNumber = 0x7FFF;

// One entry for each layer's own faces and for each usable insertion. For an insertion, owner is
// the block whose geometry is read, while layer stays the layer that holds the insertion and
// supplies colour and surface. The entries come from calloc, so zero and null mean "not set yet".
struct Part {
  DxfLayer* owner;   // whose faces and edges
  DxfLayer* layer;   // whose surface and grouping
  bool hasInsert;
  DxfInsert insert;
  float base[3];
  int32_t* numbers;  // object number of each face (entry 0 unused)
  int32_t* places;   // place of each face in its object's face array
  // The first object of this part to be finished; GroupLayer hangs the later ones under it.
  SceneObject* groupHead;
  // How many objects of the part have a name so far; the count is also the number put at the end
  // of the next name.
  int32_t named;
};

// The working state of one object, indexed by its object number; entry 0 is unused because 0 marks
// a face without a number.
struct Build {
  SceneObject* object;
  int32_t faceCount;
  // Used in both directions: MeshPart counts it up to hand out face places, then down as faces are
  // filled in. Reaching zero again means the object's last face is in.
  int32_t faceCounter;
  int32_t edgeCount, edgeCapacity;
  int32_t vertexCount, vertexCapacity;
  MeshEdge* edges;
  Vec3* vertices;
  MeshFace* faces;
  // Edge indices ordered by their vertex pair, for the binary search in EdgeIndex. The edges
  // themselves stay in the order they were added, so an index already stored in a face stays
  // valid.
  uint16_t* sortedEdges;
  uint16_t* sortedVertices;
  float boundsMin[3], boundsMax[3];
  float middle[3];
  int32_t mode;
  double angle;
  // Set by CountPart at the object's first face; until then null marks an object that has no name
  // yet.
  const Part* part;
  bool arrays;
};

DxfHostTable* Host() { return DxfCurrentHostTable(); }

// The passes address faces from 1 to faceCount, so that 0 can stand for "no face" in the
// numbering.
DxfFace* FacesOf(const DxfLayer* l) { return reinterpret_cast<DxfFace*>(*l->faces); }
DxfEdge* EdgesOf(const DxfLayer* l) { return reinterpret_cast<DxfEdge*>(*l->edges); }

// Reports one face as done. Only the low 16 bits of the host's answer count, and a 1 there cancels
// the import; without a progress callback the work simply goes on.
int32_t Step() {
  DxfHostTable* h = Host();
  if (h && h->progressStep && (h->progressStep(1, 1) & 0xFFFF) == 1) return kDxfCancelled;
  return kDxfOk;
}

bool IsZero(float v) { return v == 0.0f; }  // a negative zero is zero too

// The bounds start inside out, so the first point taken sets both ends. Bounds that are still
// inside out mean that no point was taken, which FitToBox relies on.
void StartBounds(float mn[3], float mx[3]) {
  for (int k = 0; k < 3; ++k) {
    mn[k] = 1e10f;
    mx[k] = -1e10f;
  }
}

// Frees what the build still owns. Faces with more than four edges have separately allocated
// lists, which must go before the face array that points to them. Faces not filled yet, or already
// handed to a mesh, have a count of 0 and are passed over. The pointers are cleared, so a second
// call finds nothing to free.
void FreeBuildArrays(Build* b) {
  if (b->faces) {
    for (int32_t i = 0; i < b->faceCount; ++i) {
      MeshFace* f = &b->faces[i];
      if (f->edgeCount > 4) {
        EngFreeShortArray(&f->edgeList.array);
        EngFreeShortArray(&f->neighbours.array);
      }
      f->edgeCount = 0;
    }
  }
  std::free(b->faces);
  std::free(b->edges);
  std::free(b->vertices);
  std::free(b->sortedEdges);
  std::free(b->sortedVertices);
  b->faces = nullptr;
  b->edges = nullptr;
  b->vertices = nullptr;
  b->sortedEdges = b->sortedVertices = nullptr;
  b->arrays = false;
}

int32_t MakeArrays(Build* b, const DxfOptions& options) {
  b->mode = options.smoothingMode;
  b->angle = options.angleLimit;
  // At least one element is asked for, because malloc may return null for a size of zero and that
  // would be taken for a lack of memory.
  size_t v = (size_t)(b->vertexCapacity > 0 ? b->vertexCapacity : 1);
  size_t e = (size_t)(b->edgeCapacity > 0 ? b->edgeCapacity : 1);
  b->vertices = static_cast<Vec3*>(std::malloc(sizeof(Vec3) * v));
  b->sortedVertices = static_cast<uint16_t*>(std::malloc(sizeof(uint16_t) * v));
  b->edges = static_cast<MeshEdge*>(std::malloc(sizeof(MeshEdge) * e));
  b->sortedEdges = static_cast<uint16_t*>(std::malloc(sizeof(uint16_t) * e));
  // The zeroed faces matter: FreeBuildArrays goes over all of them, even when the build stops
  // halfway, and an edge count of 0 tells it that there is no list to free.
  b->faces = static_cast<MeshFace*>(std::calloc((size_t)b->faceCount, sizeof(MeshFace)));
  b->arrays = true;
  if (!b->vertices || !b->sortedVertices || !b->edges || !b->sortedEdges || !b->faces) {
    FreeBuildArrays(b);
    return kDxfNoMemory;
  }
  b->vertexCount = 0;
  b->edgeCount = 0;
  StartBounds(b->boundsMin, b->boundsMax);
  return kDxfOk;
}

// Orders by x, then y, then z with exact comparison. Corners are therefore merged only when their
// coordinates are equal; there is no tolerance, though 0 and -0 count as the same.
int CompareVertex(const float p[3], const Vec3& v) {
  if (p[0] != v.x) return p[0] < v.x ? -1 : 1;
  if (p[1] != v.y) return p[1] < v.y ? -1 : 1;
  if (p[2] != v.z) return p[2] < v.z ? -1 : 1;
  return 0;
}

// The index of the vertex, appended when new.
int32_t VertexIndex(Build* b, const float p[3], uint16_t* out) {
  // Binary search over the sorted index table. When nothing matches, lo ends at the place where
  // the new index keeps the table in order.
  int32_t lo = 0, hi = b->vertexCount;
  while (lo < hi) {
    int32_t mid = (lo + hi) / 2;
    int c = CompareVertex(p, b->vertices[b->sortedVertices[mid]]);
    if (c == 0) {
      *out = b->sortedVertices[mid];
      return kDxfOk;
    }
    if (c < 0) hi = mid; else lo = mid + 1;
  }
  // The capacity comes from CountPart's edge count, so this check is what keeps an object with
  // more distinct corners than counted from writing past the arrays.
  if (b->vertexCount >= b->vertexCapacity) return kDxfTableFull;
  uint16_t index = (uint16_t)b->vertexCount;
  b->vertices[index] = Vec3{p[0], p[1], p[2]};
  std::memmove(&b->sortedVertices[lo + 1], &b->sortedVertices[lo],
               sizeof(uint16_t) * (size_t)(b->vertexCount - lo));
  b->sortedVertices[lo] = index;
  b->vertexCount++;
  // Only new vertices can widen the bounds; a repeated one was taken in when it was first added.
  for (int k = 0; k < 3; ++k) {
    if (p[k] < b->boundsMin[k]) b->boundsMin[k] = p[k];
    if (p[k] > b->boundsMax[k]) b->boundsMax[k] = p[k];
  }
  *out = index;
  return kDxfOk;
}

int32_t EdgeIndex(Build* b, uint16_t v0, uint16_t v1, uint16_t* out) {
  int32_t lo = 0, hi = b->edgeCount;
  // The pair is packed into one number so that a single comparison orders it. Direction counts: 3
  // to 5 gives 0x00030005 and 5 to 3 gives 0x00050003, which are two different edges.
  uint32_t key = ((uint32_t)v0 << 16) | v1;
  while (lo < hi) {
    int32_t mid = (lo + hi) / 2;
    const MeshEdge& e = b->edges[b->sortedEdges[mid]];
    uint32_t k = ((uint32_t)e.v0 << 16) | e.v1;
    if (k == key) {
      *out = b->sortedEdges[mid];
      return kDxfOk;
    }
    if (key < k) hi = mid; else lo = mid + 1;
  }
  if (b->edgeCount >= b->edgeCapacity) return kDxfTableFull;
  uint16_t index = (uint16_t)b->edgeCount;
  b->edges[index] = MeshEdge{v0, v1, 0};
  std::memmove(&b->sortedEdges[lo + 1], &b->sortedEdges[lo], sizeof(uint16_t) * (size_t)(b->edgeCount - lo));
  b->sortedEdges[lo] = index;
  b->edgeCount++;
  *out = index;
  return kDxfOk;
}

// Turns one imported face into a mesh face at the place MeshPart gave it. Corners and edges are
// looked up by value, so faces of the same object that use the same edge end up with the same mesh
// edge index.
int32_t AddMeshFace(Build* b, const Part* part, int32_t f) {
  const DxfFace* face = &FacesOf(part->owner)[f];
  MeshFace* mf = &b->faces[part->places[f]];
  mf->flags = 0;
  int32_t n = face->cornerCount;
  if (n <= 0) return kDxfNoMemory;  // a face left without corners
  // The count must fit in 16 bits, and it is checked before the narrowing cast below.
  if (n >= kMaxMeshCount) return kDxfTableFull;
  if (EngSetFaceEdgeCount(mf, (uint16_t)n) != kEngOK) return kDxfNoMemory;
  mf->edgeCount = (uint16_t)n;
  uint16_t* slots = EngFaceEdges(mf);
  uint16_t* across = EngFaceNeighbours(mf);
  const DxfEdge* edges = EdgesOf(part->owner);
  for (int32_t i = 0; i < n; ++i) {
    const DxfEdge* e = &edges[face->edges[i]];
    uint16_t v0 = 0, v1 = 0, me = 0;
    int32_t status = VertexIndex(b, e->a, &v0);
    if (status == kDxfOk) status = VertexIndex(b, e->b, &v1);
    if (status == kDxfOk) status = EdgeIndex(b, v0, v1, &me);
    if (status != kDxfOk) {
      // The slots not yet filled must still hold valid indices for the
      // clean-up: the face's count shrinks to what was filled.
      return status;
    }
    slots[i] = me;
    across[i] = kNoFace;
    // Only an edge with exactly two faces yields a neighbour; an open edge, or one shared by three
    // or more, keeps kNoFace. The neighbour is stored as a place in the object's face array, not
    // as the part's face number, so all places must be assigned before the first face is added.
    if (e->faceCount == 2) {
      int32_t other = e->faces[0] == f ? e->faces[1] : e->faces[0];
      across[i] = (uint16_t)part->places[other];
    }
  }
  return kDxfOk;
}

// Moves the vertices from block coordinates to where the insertion puts them. The matrices are
// multiplied in the order base point shift, scale, rotation about Z, insertion point. The order
// matters: with uneven scales, swapping scale and rotation would give a different shape.
void TransformInsert(Build* b) {
  DxfHostTable* h = Host();
  const DxfInsert& ins = b->part->insert;
  const float* base = b->part->base;
  Mat4 t, s, r, m, tmp;
  Mat4Translation(&t, -base[0], -base[1], -base[2]);
  Mat4Scale(&s, ins.scale[0], ins.scale[1], ins.scale[2]);
  Mat4Identity(&r);
  // The insertion's rotation is in degrees and the matrix takes radians: 90 becomes about 1.5708.
  float angle = (float)(ins.rotation * 3.14159265358979323846 / 180.0);
  if (h && h->axisRotation) h->axisRotation(&r, kAxisZ, angle); else Mat4AxisRotation(&r, kAxisZ, angle);
  void (*mul)(const Mat4*, const Mat4*, Mat4*) = h && h->multiply ? h->multiply : Mat4Multiply;
  mul(&t, &s, &tmp);
  mul(&tmp, &r, &m);
  Mat4Translation(&t, ins.point[0], ins.point[1], ins.point[2]);
  mul(&m, &t, &tmp);
  // The bounds gathered so far describe the untransformed block, so they are taken again;
  // FinishMesh computes the object's middle from them.
  StartBounds(b->boundsMin, b->boundsMax);
  for (int32_t i = 0; i < b->vertexCount; ++i) {
    Point4 p;
    Vec3TransformPoint(&b->vertices[i], &tmp, &p);
    b->vertices[i] = Vec3{p.x, p.y, p.z};
    const float q[3] = {p.x, p.y, p.z};
    for (int k = 0; k < 3; ++k) {
      if (q[k] < b->boundsMin[k]) b->boundsMin[k] = q[k];
      if (q[k] > b->boundsMax[k]) b->boundsMax[k] = q[k];
    }
  }
}

// Places the insertion, centres the vertices on the middle of their bounds and copies everything
// into a new mesh. Vertices running from 2 to 6 in x give a middle of 4 and are stored as -2 to 2;
// SetupObject then uses the middle as the object's position, so nothing moves in the scene.
Mesh* FinishMesh(Build* b) {
  if (b->part->hasInsert) TransformInsert(b);
  for (int k = 0; k < 3; ++k) b->middle[k] = (b->boundsMin[k] + b->boundsMax[k]) * 0.5f;
  for (int32_t i = 0; i < b->vertexCount; ++i) {
    b->vertices[i].x -= b->middle[0];
    b->vertices[i].y -= b->middle[1];
    b->vertices[i].z -= b->middle[2];
  }
  // The casts lose nothing: CountPart holds faces and edge capacity to 0xFFFF, and the vertex
  // capacity equals the edge capacity.
  Mesh* mesh = EngNewMesh((uint16_t)b->vertexCount, (uint16_t)b->edgeCount, (uint16_t)b->faceCount);
  if (mesh == nullptr) return nullptr;
  if (b->vertexCount) std::memcpy(mesh->positions, b->vertices, sizeof(Vec3) * (size_t)b->vertexCount);
  if (b->edgeCount) std::memcpy(mesh->edges, b->edges, sizeof(MeshEdge) * (size_t)b->edgeCount);
  for (int32_t i = 0; i < b->faceCount; ++i) {
    mesh->faces[i] = b->faces[i];
    b->faces[i].edgeCount = 0;  // long lists now belong to the mesh
  }
  // The normals must exist before smoothing, because smoothing mode 2 compares the normals of
  // neighbouring faces.
  EngMeshFaceNormals(mesh);
  DxfSmoothMesh(mesh, b->mode, b->angle);
  return mesh;
}

// Gives the object its default limits, transform and surface, and then lets the host set it up
// again around its mesh. It needs the mesh to be attached already and middle to be filled by
// FinishMesh.
int32_t SetupObject(Build* b) {
  DxfHostTable* h = Host();
  SceneObject* o = b->object;
  o->firstChild = nullptr;
  o->rotationLimits.minimum = Vec3{-3.1415927f, -3.1415927f, -3.1415927f};
  o->rotationLimits.maximum = Vec3{3.1415927f, 3.1415927f, 3.1415927f};
  o->positionLimits.minimum = Vec3{-1000.0f, -1000.0f, -1000.0f};
  o->positionLimits.maximum = Vec3{1000.0f, 1000.0f, 1000.0f};
  // Clears the three low bits of each switch word and leaves the other bits alone.
  o->rotationLimits.on &= ~7;
  o->positionLimits.on &= ~7;
  o->scaleLimits.on &= ~7;
  o->transform.size = Vec3{1, 1, 1};
  o->transform.centreOffset = Vec3{0, 0, 0};
  o->transform.scale = Vec3{1, 1, 1};
  o->transform.rotation = Vec3{0, 0, 0};
  // Puts back the offset that FinishMesh took out of the vertices.
  o->transform.position = Vec3{b->middle[0], b->middle[1], b->middle[2]};
  o->surface = h->newObjectSurface();
  EngFreeKeyList(&o->keys);
  if ((h->reinitObject(o) & 0xFFFF) != 1) return kDxfNoMemory;
  // The mesh type's build (part of the re-set-up) gives the object the box
  // mesh of its mesh's bounds, refilling a box it has; a set-up that builds
  // none leaves it to be made here.  Building it before the re-set-up as
  // well would make every box twice.
  if (o->boxMesh == nullptr) {
    Box3 box;
    Box3SetEmpty(&box);
    h->objectMeshBox(&box, o);
    o->boxMesh = h->buildBoxMesh(box.xMin, box.xMax, box.yMin, box.yMax, box.zMin, box.zMax);
    if (o->boxMesh == nullptr) return kDxfNoMemory;
  }
  if (h->setKeyNow(o) != 1) return kDxfNoMemory;
  return kDxfOk;
}

// Gives the object the surface of its layer's colour. The surface is made for the first object
// that needs it and kept in the layer, so later objects share it, including those from the layer's
// block insertions. A layer without a colour leaves the surface set by SetupObject.
int32_t LayerSurface(DxfImportState* state, Build* b) {
  DxfHostTable* h = Host();
  DxfLayer* layer = b->part->layer;
  if (!layer->hasColour) return kDxfOk;
  if (layer->surface == nullptr) {
    FloatColor colour;
    int32_t status = DxfColorIndex(layer->colour, &colour);
    if (status != kDxfOk) return status;
    Surface s = h->newSurface();
    if (s == nullptr) return kDxfNoMemory;
    h->initSurface(s, kSurfaceSingle);
    h->setSurfaceColor(s, colour.red, colour.green, colour.blue);
    Str255 name;
    if (layer->name[0] == 0) {
      TbGetString(kTxtUnnamedLayerSurface, name);
    } else {
      Str255 suffix;
      TbGetString(kTxtLayerSurfaceSuffix, suffix);
      size_t n = std::strlen(layer->name);
      // Leaves room for the suffix within the 255 characters of a Pascal string: with a suffix of
      // 10 characters, at most 245 of the layer name are kept.
      if (n > (size_t)(255 - suffix[0])) n = (size_t)(255 - suffix[0]);
      std::memcpy(name + 1, layer->name, n);
      std::memcpy(name + 1 + n, suffix + 1, suffix[0]);
      name[0] = (unsigned char)(n + suffix[0]);
    }
    // A surface name holds at most 31 characters.
    if (name[0] > 31) name[0] = 31;
    // The name is made unique after the cut to 31 characters, since two long names may become
    // equal only through the cut.
    h->uniqueSurfaceName(name, s);
    h->setSurfaceName(s, name);
    h->addSurface(s);
    layer->surface = s;
  }
  (void)state;
  b->object->surface = (Surface)layer->surface;
  if (h->setKeyNow(b->object) != 1) return kDxfNoMemory;
  return kDxfOk;
}

// Takes the object out of the top-level chain.
void Unlink(SceneObject** head, SceneObject* o) {
  // An object without a predecessor is taken to be the head of the chain, so this must not be used
  // on a first child, whose back pointer leads to its parent.
  if (o->back == nullptr) {
    *head = o->next;
  } else {
    o->back->next = o->next;
  }
  if (o->next) o->next->back = o->back;
  o->back = o->next = nullptr;
}

// The first finished object of a part stays in the top-level chain and becomes the parent of the
// part's later ones. As this is kept per part, a layer with insertions can give several groups.
int32_t GroupLayer(Part* part, SceneObject** head, SceneObject* o) {
  if (part->groupHead == nullptr) {
    part->groupHead = o;
    return kDxfOk;
  }
  SceneObject* top = part->groupHead;
  // The object must leave the top-level chain before its links are overwritten; otherwise its old
  // neighbours would still point to it.
  Unlink(head, o);
  // The new child goes in front of the others. The first child's back pointer leads to the parent,
  // and those of the rest to the sibling before them.
  o->next = top->firstChild;
  if (o->next) o->next->back = o;
  top->firstChild = o;
  o->back = top;
  o->surface = kEngInheritSurface;
  // Child positions are relative to the parent: with the parent at 10 and the object at 13, the
  // object is stored at 3.
  o->transform.position.x -= top->transform.position.x;
  o->transform.position.y -= top->transform.position.y;
  o->transform.position.z -= top->transform.position.z;
  if (Host()->setKeyNow(o) != 1) return kDxfNoMemory;
  return kDxfOk;
}

// Puts a hidden parent over the whole chain. An empty chain, or a single object without children,
// is left as it is, and made tells the caller which case it was.
int32_t MakeParent(SceneObject** head, bool* made) {
  *made = false;
  SceneObject* first = *head;
  if (first == nullptr || (first->next == nullptr && first->firstChild == nullptr)) return kDxfOk;
  DxfHostTable* h = Host();
  SceneObject* p = h->newObject(kObjExtrude);
  if (p == nullptr) return kDxfNoMemory;
  // A missing hook counts as a failed rebuild, so the import ends with an error instead of a
  // parent without a mesh.
  int32_t rebuilt = gEngSceneHooks.rebuildMesh ? gEngSceneHooks.rebuildMesh(p) : 0;
  if ((rebuilt & 0xFFFF) != 1) {
    EngDeleteObjectChain(p);
    return kDxfNoMemory;
  }
  Str255 name;
  TbGetString(kTxtParentName, name);
  if (name[0] > 31) name[0] = 31;
  std::memcpy(p->name, name, (size_t)name[0] + 1);
  p->transform.size = Vec3{0.5f, 0.5f, 0.5f};
  p->shown = 0;
  p->flagsA &= (uint8_t)~kObjPickable;
  p->back = nullptr;
  p->next = nullptr;
  *head = p;
  *made = true;
  if (h->setKeyNow(p) != 1) {
    // Keep the chain whole for the clean-up.
    p->next = first;
    first->back = p;
    return kDxfNoMemory;
  }
  p->firstChild = first;
  first->back = p;
  Surface automatic = h->newObjectSurface();
  for (SceneObject* c = first; c; c = c->next) {
    // Objects that still have the default surface now inherit from the parent; those with a layer
    // surface keep it.
    if (c->surface == automatic) c->surface = kEngInheritSurface;
    c->transform.position.x -= p->transform.position.x;
    c->transform.position.y -= p->transform.position.y;
    c->transform.position.z -= p->transform.position.z;
    if (h->setKeyNow(c) != 1) return kDxfNoMemory;
  }
  return kDxfOk;
}

// The box of the objects of the chain from `first` and everything under
// them, in the frame the chain's positions are given in: each level's
// position added to its parent's, a mesh's box scaled by the object's
// scale.  The chain's own parent (a hidden parent over the parts) does not
// count: the fit moves the chain within it.
void TakeBox(const SceneObject* first, const Vec3& at, float mn[3], float mx[3]) {
  for (const SceneObject* o = first; o; o = o->next) {
    const Vec3 here{at.x + o->transform.position.x, at.y + o->transform.position.y, at.z + o->transform.position.z};
    if (const Mesh* m = o->boxMesh) {
      const float base[3] = {here.x, here.y, here.z};
      const float scale[3] = {o->transform.scale.x, o->transform.scale.y, o->transform.scale.z};
      // Every vertex is scaled and compared, so a negative scale, which swaps the ends of the box,
      // still gives correct bounds. Rotation is not applied; SetupObject sets it to zero for the
      // imported objects.
      for (uint16_t i = 0; i < m->vertexCount; ++i) {
        const float v[3] = {m->positions[i].x, m->positions[i].y, m->positions[i].z};
        for (int k = 0; k < 3; ++k) {
          const float q = base[k] + scale[k] * v[k];
          if (q < mn[k]) mn[k] = q;
          if (q > mx[k]) mx[k] = q;
        }
      }
    }
    TakeBox(o->firstChild, here, mn, mx);
  }
}

struct FitPlace {
  float factor;
  float centre[3];
};

// Moves and scales one object of the fitted chain. With centre 10 and factor 0.5, a position of 13
// becomes 1.5. Children are skipped because their positions are relative to their parent, so
// taking the centre off them too would shift them a second time.
EngStatus PlaceFitted(SceneObject* o, int32_t* control, void* user) {
  *control = kWalkSkipChildren;
  const FitPlace* fp = static_cast<const FitPlace*>(user);
  o->transform.scale = Vec3{fp->factor, fp->factor, fp->factor};
  o->transform.position.x = (o->transform.position.x - fp->centre[0]) * fp->factor;
  o->transform.position.y = (o->transform.position.y - fp->centre[1]) * fp->factor;
  o->transform.position.z = (o->transform.position.z - fp->centre[2]) * fp->factor;
  return Host()->setKeyNow(o) == 1 ? kEngOK : kEngOutOfMemory;
}

// The share of the target view's window the fitted import may take: a
// tenth of the window stays clear on every side.
constexpr float kFitShare = 0.8f;

// Centres the chain on the origin and scales it evenly. Without a usable view the largest extent
// becomes 6 units: extents of 12, 3 and 2 give factors of 0.5, 2 and 3, and the smallest, 0.5, is
// used.
int32_t FitToBox(SceneObject* start) {
  float mn[3], mx[3];
  StartBounds(mn, mx);
  TakeBox(start, Vec3{0, 0, 0}, mn, mx);
  // One axis is enough for this test, because TakeBox takes in all three coordinates of a vertex
  // together.
  if (mn[0] > mx[0]) return kDxfOk;  // nothing with a box: nothing to fit
  FitPlace fp;
  float factor = 0;
  float half[3];
  for (int k = 0; k < 3; ++k) {
    float extent = std::fabs(mx[k] - mn[k]);
    // A flat axis would divide by zero. The tiny extent gives it a huge factor instead, which
    // loses to that of any axis with a real size.
    if (extent == 0.0f) extent = 1e-6f;
    half[k] = extent * 0.5f;
    float f = 6.0f / extent;
    if (k == 0 || f < factor) factor = f;
    fp.centre[k] = (mn[k] + mx[k]) * 0.5f;
  }
  // The fitted box is centred on the origin: sized to what the view the
  // import goes into shows, where that view shows the origin.
  if (View3D* view = gDxfHooks.targetView ? gDxfHooks.targetView() : nullptr) {
    const float inView = RndFitBoxInView(view, half, kFitShare);
    // The view's factor replaces the 6-unit one only when it is positive; otherwise the fallback
    // stands.
    if (inView > 0.0f) factor = inView;
  }
  fp.factor = factor;
  if (EngWalkTree(start, PlaceFitted, &fp) != kEngOK) return kDxfNoMemory;
  return kDxfOk;
}

// Gives every face of the part an object number, starting at *next + 1.
int32_t NumberPart(Part* part, bool onePerPart, int32_t* next) {
  DxfLayer* owner = part->owner;
  int32_t count = owner->faceCount;
  // An empty part returns before taking a number, so it leaves no empty object behind.
  if (count == 0) return kDxfOk;
  if (onePerPart) {
    ++*next;
    for (int32_t f = 1; f <= count; ++f) {
      part->numbers[f] = *next;
      int32_t status = Step();
      if (status != kDxfOk) return status;
    }
    return kDxfOk;
  }
  // The connected groups are found by a flood fill with an explicit stack, so a large surface
  // cannot exhaust the call stack. Each unnumbered face starts a new object, which then spreads
  // over shared edges.
  int32_t capacity = 20;
  int32_t* stack = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * (size_t)capacity));
  if (stack == nullptr) return kDxfNoMemory;
  int32_t status = kDxfOk;
  for (int32_t f = 1; f <= count && status == kDxfOk; ++f) {
    if (part->numbers[f] != 0) continue;
    int32_t n = ++*next;
    int32_t depth = 0;
    part->numbers[f] = n;
    stack[depth++] = f;
    status = Step();
    while (depth > 0 && status == kDxfOk) {
      const DxfFace* face = &FacesOf(owner)[stack[--depth]];
      for (int32_t i = 0; i < face->cornerCount && status == kDxfOk; ++i) {
        int32_t shared = 0;
        const int32_t* faces = DxfEdgeFaces(owner, face->edges[i], &shared);
        for (int32_t j = 0; j < shared; ++j) {
          int32_t g = faces[j];
          // Skips face numbers outside the part and faces already numbered. The second test is
          // also what ends the fill when faces form a ring.
          if (g < 1 || g > count || part->numbers[g] != 0) continue;
          // The number is given when the face is pushed, not when it is popped, so a face reached
          // over several edges goes on the stack once.
          part->numbers[g] = n;
          if (depth >= capacity) {
            int32_t* bigger = static_cast<int32_t*>(std::realloc(stack, sizeof(int32_t) * (size_t)capacity * 2));
            // A failed realloc leaves the old stack allocated; it is still held in stack and is
            // freed at the end.
            if (bigger == nullptr) {
              status = kDxfNoMemory;
              break;
            }
            stack = bigger;
            capacity *= 2;
          }
          stack[depth++] = g;
          status = Step();
          if (status != kDxfOk) break;
          faces = DxfEdgeFaces(owner, face->edges[i], &shared);
        }
      }
    }
  }
  std::free(stack);
  return status;
}

// Names each object at its first face and works out the array sizes that MakeArrays will use. It
// needs the numbers from NumberPart.
int32_t CountPart(Part* part, Build* builds) {
  DxfLayer* owner = part->owner;
  const DxfEdge* edges = EdgesOf(owner);
  int32_t edgeLimit = owner->edgeCount < kMaxMeshCount ? owner->edgeCount : kMaxMeshCount;
  for (int32_t f = 1; f <= owner->faceCount; ++f) {
    Build* b = &builds[part->numbers[f]];
    if (b->faceCount >= kMaxMeshCount) return kDxfTooManyFaces;
    b->faceCount++;
    SceneObject* o = b->object;
    if (b->part == nullptr) {
      if (part->named >= kMaxPartNumber) return kDxfNameOverflow;
      part->named++;
      DxfObjectName(owner->name, part->named, o->name);
      o->flagsA |= kObjTwoSided;
      b->part = part;
    }
    const DxfFace* face = &FacesOf(owner)[f];
    for (int32_t i = 0; i < face->cornerCount; ++i) {
      const DxfEdge* e = &edges[face->edges[i]];
      // An edge is counted only at the first face in its list, so a shared one counts once: two
      // triangles with a common edge give 3 + 2 = 5.
      int32_t first = e->faceCount > 2 ? reinterpret_cast<const int32_t*>(*e->moreFaces)[0] : e->faces[0];
      if (first == f && b->edgeCapacity < edgeLimit) b->edgeCapacity++;
    }
    // Faces are closed loops, so their corners do not outnumber their edges: a triangle has 3 of
    // each, a tetrahedron 4 corners and 6 edges. Input that breaks this ends in kDxfTableFull from
    // VertexIndex.
    b->vertexCapacity = b->edgeCapacity;
    int32_t status = Step();
    if (status != kDxfOk) return status;
  }
  return kDxfOk;
}

int32_t MeshPart(DxfImportState* state, Part* part, Build* builds, SceneObject** head) {
  DxfLayer* owner = part->owner;
  // All places are handed out before any face is filled, because a face may have a neighbour that
  // comes later in the part. Afterwards faceCounter equals the object's face count.
  for (int32_t f = 1; f <= owner->faceCount; ++f) {
    Build* b = &builds[part->numbers[f]];
    part->places[f] = b->faceCounter++;
  }
  for (int32_t f = 1; f <= owner->faceCount; ++f) {
    Build* b = &builds[part->numbers[f]];
    int32_t status = kDxfOk;
    // The arrays are made at an object's first face and freed after its last, so only objects
    // still being filled hold them.
    if (!b->arrays) status = MakeArrays(b, state->options);
    if (status == kDxfOk) status = AddMeshFace(b, part, f);
    if (status != kDxfOk) return status;
    if (--b->faceCounter == 0) {
      std::free(b->sortedEdges);
      std::free(b->sortedVertices);
      b->sortedEdges = b->sortedVertices = nullptr;
      Mesh* mesh = FinishMesh(b);
      if (mesh == nullptr) return kDxfNoMemory;
      b->object->objectMesh = b->object->displayMesh = mesh;
      // The order matters: SetupObject sets the default surface and the absolute position,
      // LayerSurface replaces that surface, and GroupLayer then makes both relative to the group's
      // first object.
      status = SetupObject(b);
      if (status == kDxfOk && state->options.layerSurfaces) status = LayerSurface(state, b);
      if (status == kDxfOk && state->options.groupByLayer) status = GroupLayer(part, head, b->object);
      // Comes before the status check, so the arrays are freed on failure too.
      FreeBuildArrays(b);
      if (status != kDxfOk) return status;
    }
    status = Step();
    if (status != kDxfOk) return status;
  }
  return kDxfOk;
}

void FreeParts(Part* parts, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    std::free(parts[i].numbers);
    std::free(parts[i].places);
  }
  std::free(parts);
}

// The parts in order: each layer's own faces, then its insertions.
int32_t MakeParts(DxfImportState* state, Part** out, int32_t* outCount, int64_t* faces) {
  int64_t count = 0;
  for (int32_t i = 0; i < state->layerCount; ++i) count += 1 + state->layers[i].insertCount;
  Part* parts = static_cast<Part*>(std::calloc((size_t)(count ? count : 1), sizeof(Part)));
  if (parts == nullptr) return kDxfNoMemory;
  int32_t n = 0;
  *faces = 0;
  for (int32_t i = 0; i < state->layerCount; ++i) {
    DxfLayer* layer = &state->layers[i];
    // Step -1 stands for the layer's own faces, and 0 and up for its insertions.
    for (int32_t k = -1; k < (int32_t)layer->insertCount; ++k) {
      Part* p = &parts[n];
      p->layer = layer;
      if (k < 0) {
        p->owner = layer;
      } else {
        const DxfInsert& ins = reinterpret_cast<DxfInsert*>(*layer->inserts)[k];
        // An insertion of a block that does not exist is dropped. As n is not advanced, the next
        // part reuses the slot.
        if (ins.block >= state->blockCount) continue;
        p->owner = &state->blocks[ins.block];
        for (int c = 0; c < 3; ++c) p->base[c] = p->owner->base[c];
        // An insertion at the origin, unrotated, with scale 1 and a base point of zero changes
        // nothing, so it is marked as having no transform.
        bool plain = ins.rotation == 0.0f;
        for (int c = 0; c < 3; ++c) {
          plain = plain && IsZero(ins.point[c]) && IsZero(p->base[c]) && ins.scale[c] == 1.0f;
        }
        p->hasInsert = !plain;
        p->insert = ins;
      }
      int32_t fc = p->owner->faceCount;
      p->numbers = static_cast<int32_t*>(std::calloc((size_t)fc + 1, sizeof(int32_t)));
      p->places = static_cast<int32_t*>(std::calloc((size_t)fc + 1, sizeof(int32_t)));
      // Counted before the allocations are checked, so that FreeParts also covers a part that got
      // only one of its two arrays.
      ++n;
      if (p->numbers == nullptr || p->places == nullptr) {
        FreeParts(parts, n);
        return kDxfNoMemory;
      }
      *faces += fc;
    }
  }
  *out = parts;
  *outCount = n;
  return kDxfOk;
}

}  // namespace

void DxfAciRgb(int32_t index, uint8_t rgb[3]) {
  static const uint8_t kFirst[10][3] = {{255, 255, 255}, {255, 0, 0},   {255, 255, 0}, {0, 255, 0},
                                        {0, 255, 255},   {0, 0, 255},   {255, 0, 255}, {255, 255, 255},
                                        {0, 0, 0},       {0, 0, 255}};
  static const uint8_t kGreys[6] = {50, 84, 118, 153, 187, 221};
  // Indices wrap into 0 to 255, so every input gives a colour: 256 acts as 0 and -1 as 255.
  index &= 0xFF;
  if (index < 10) {
    std::memcpy(rgb, kFirst[index], 3);
    return;
  }
  if (index >= 250) {
    rgb[0] = rgb[1] = rgb[2] = kGreys[index - 250];
    return;
  }
  static const int kRise[4] = {0, 63, 127, 191};
  static const int kFall[4] = {255, 191, 127, 63};
  static const int kLevel[5] = {255, 166, 127, 76, 38};
  // Indices 10 to 249 are 24 hues of ten entries: five brightness levels, each as a full colour
  // and, at odd indices, a paler one. Index 35 gives i = 25, so hue 2 (255, 127, 0) at level 127,
  // odd. Scaling gives 127, 63, 0, and averaging with the level gives 127, 95, 63.
  int i = index - 10;
  int g = i / 10, k = (i % 10) / 2, odd = i % 2;
  int t = g % 4;
  int hue[3];
  switch (g / 4) {
    case 0: hue[0] = 255; hue[1] = kRise[t]; hue[2] = 0; break;
    case 1: hue[0] = kFall[t]; hue[1] = 255; hue[2] = 0; break;
    case 2: hue[0] = 0; hue[1] = 255; hue[2] = kRise[t]; break;
    case 3: hue[0] = 0; hue[1] = kFall[t]; hue[2] = 255; break;
    case 4: hue[0] = kRise[t]; hue[1] = 0; hue[2] = 255; break;
    default: hue[0] = 255; hue[1] = 0; hue[2] = kFall[t]; break;
  }
  int level = kLevel[k];
  for (int c = 0; c < 3; ++c) {
    int v = (hue[c] * level * 2 + 255) / 510;  // c * L / 255, halves upward
    if (odd) {
      v = (v + level) / 2;
      // At these six indices, channels other than the level and its half are one higher than the
      // formula gives. Index 47 has level 76 and computes to 76, 66, 38; only the middle value
      // changes, to 67.
      bool bumped = index == 47 || index == 67 || index == 127 || index == 147 || index == 207 || index == 227;
      if (bumped && v != level && v != level / 2) v += 1;
    }
    rgb[c] = (uint8_t)v;
  }
}

// The table is filled on the first call and lives as long as the program, so callers must not free
// it. Multiplying by 257 repeats the byte in both halves of the 16-bit value: 255 becomes 65535
// and 127 becomes 0x7F7F.
const uint16_t* DxfAciColours() {
  static uint16_t table[256 * 3];
  static bool made = false;
  if (!made) {
    for (int i = 0; i < 256; ++i) {
      uint8_t rgb[3];
      DxfAciRgb(i, rgb);
      for (int c = 0; c < 3; ++c) table[i * 3 + c] = (uint16_t)(rgb[c] * 257);
    }
    made = true;
  }
  return table;
}

int32_t DxfColorIndex(int32_t index, FloatColor* out) {
  // The test and the lookup both use the low 16 bits, so -1 becomes 65535 and is refused.
  if ((uint16_t)index >= 256) return kDxfFormatError;
  const uint16_t* entry = DxfAciColours() + (uint16_t)index * 3;
  RGBColor c;
  c.red = entry[0];
  c.green = entry[1];
  c.blue = entry[2];
  DxfHostTable* h = Host();
  if (h && h->rgb16ToColor) h->rgb16ToColor(out, &c); else EngRGB16ToColor(out, &c);
  return kDxfOk;
}

// Builds a Pascal string, with its length in the first byte and no terminator. The number is kept
// whole and the owner's name is cut to make room, so cut names still differ by number: WALL and 12
// give WALL12 with length 6. A null owner gives the digits alone.
void DxfObjectName(const char* owner, int32_t number, unsigned char name[32]) {
  char digits[16];
  int d = std::snprintf(digits, sizeof digits, "%d", (int)number);
  size_t room = (size_t)(kDxfObjectNameLimit - d);
  size_t n = owner ? std::strlen(owner) : 0;
  if (n > room) n = room;
  if (n) std::memcpy(name + 1, owner, n);
  std::memcpy(name + 1 + n, digits, (size_t)d);
  name[0] = (unsigned char)(n + (size_t)d);
}

// Decides which neighbour links remain for smoothing. Mode 1 leaves links and flags as they are,
// mode 2 also requires the angle between normals to be under the limit, and other modes go by edge
// counts alone. The limit is in radians, as it is compared with the result of acos.
int32_t DxfSmoothMesh(Mesh* mesh, int32_t mode, double angleLimit) {
  if (mesh == nullptr) return kDxfNoMemory;
  if (mode == 1) return kDxfOk;
  for (uint16_t i = 0; i < mesh->faceCount; ++i) {
    MeshFace* f = &mesh->faces[i];
    uint16_t* across = EngFaceNeighbours(f);
    // Faces with more than four edges take no part in smoothing. Their links are cleared here, and
    // the test on the other face below clears the links that lead to them.
    if (f->edgeCount > 4) {
      for (uint16_t s = 0; s < f->edgeCount; ++s) across[s] = kNoFace;
      continue;
    }
    for (uint16_t s = 0; s < f->edgeCount; ++s) {
      uint16_t other = across[s];
      if (other == kNoFace) continue;
      bool keep = other < mesh->faceCount && mesh->faces[other].edgeCount <= 4;
      if (keep && mode == 2) {
        const Vec3& a = f->normal;
        const Vec3& b = mesh->faces[other].normal;
        double la = std::sqrt((double)a.x * a.x + (double)a.y * a.y + (double)a.z * a.z);
        double lb = std::sqrt((double)b.x * b.x + (double)b.y * b.y + (double)b.z * b.z);
        double q = ((double)a.x * b.x + (double)a.y * b.y + (double)a.z * b.z) / (la * lb);
        // Rounding can push the cosine of parallel normals slightly past 1, where acos gives NaN
        // and the faces would count as not smooth.
        if (q > 1.0) q = 1.0;
        if (q < -1.0) q = -1.0;
        double angle = std::acos(q);
        keep = angle < angleLimit;  // a zero-length normal gives NaN: not smooth
      }
      if (keep) {
        f->flags |= kFaceSmooth;
      } else {
        across[s] = kNoFace;
      }
    }
  }
  EngMeshSmoothFlags(mesh);
  return kDxfOk;
}

// Runs the three passes and then the optional parent and fit. On success the caller receives the
// finished chain; on any failure or cancellation the objects are deleted and the caller's chain
// pointer stays null.
int32_t DxfBuildObjects(DxfImportState* state, SceneObject** chain) {
  if (chain) *chain = nullptr;
  DxfHostTable* h = Host();
  if (state == nullptr || h == nullptr) return kDxfNoMemory;
  Part* parts = nullptr;
  int32_t partCount = 0;
  int64_t faces = 0;
  int32_t status = MakeParts(state, &parts, &partCount, &faces);
  if (status != kDxfOk) return status;
  Str255 caption;
  GetIndString(caption, 1000, 3);
  h->beginProgress(caption);
  // Each of the three passes reports every face once. The product is formed in 64 bits and capped
  // to fit the 32-bit argument.
  h->progressTotal((int32_t)(3 * faces > 0x7FFFFFFF ? 0x7FFFFFFF : 3 * faces));

  int32_t objects = 0;
  // The counter runs on from part to part, so a number belongs to one object of one part.
  for (int32_t i = 0; i < partCount && status == kDxfOk; ++i) {
    status = NumberPart(&parts[i], state->options.onePerLayer != 0, &objects);
  }
  state->objectCount = objects;
  if (status == kDxfOk && objects == 0) status = kDxfNothing;
  Build* builds = nullptr;
  SceneObject* head = nullptr;
  if (status == kDxfOk) {
    builds = static_cast<Build*>(std::calloc((size_t)objects + 1, sizeof(Build)));
    if (builds == nullptr) status = kDxfNoMemory;
  }
  for (int32_t n = 1; status == kDxfOk && n <= objects; ++n) {
    SceneObject* o = h->newObject(kObjMesh);
    if (o == nullptr) {
      status = kDxfNoMemory;
      break;
    }
    o->name[0] = 0;
    o->objectMesh = o->displayMesh = nullptr;
    o->back = nullptr;
    // Objects are added at the front, so the chain runs from the highest number down to 1.
    o->next = head;
    if (head) head->back = o;
    head = o;
    builds[n].object = o;
    StartBounds(builds[n].boundsMin, builds[n].boundsMax);
  }
  for (int32_t i = 0; i < partCount && status == kDxfOk; ++i) status = CountPart(&parts[i], builds);
  for (int32_t i = 0; i < partCount && status == kDxfOk; ++i) status = MeshPart(state, &parts[i], builds, &head);
  if (builds) {
    // Finished objects have already given up their arrays; this catches the ones left half filled
    // by an error or a cancellation.
    for (int32_t n = 1; n <= objects; ++n) FreeBuildArrays(&builds[n]);
    std::free(builds);
  }
  FreeParts(parts, partCount);
  bool parent = false;
  if (status == kDxfOk && state->options.oneParent) status = MakeParent(&head, &parent);
  if (status == kDxfOk && state->options.fitSwitch && head) {
    // The parts are fitted within the hidden parent, which goes to the
    // origin: the whole object lies in the middle of the views.
    status = FitToBox(parent ? head->firstChild : head);
    if (status == kDxfOk && parent) {
      head->transform.position = Vec3{0, 0, 0};
      if (Host()->setKeyNow(head) != 1) status = kDxfNoMemory;
    }
  }
  if (status != kDxfOk) {
    if (head) EngDeleteObjectChain(head);
    return status;
  }
  if (chain) *chain = head;
  return kDxfOk;
}
