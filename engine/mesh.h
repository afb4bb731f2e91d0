// The polygon mesh: vertices, edges (vertex pairs) and faces.  A face is a
// list of edge indices that may describe several closed loops (an outer
// boundary with holes) and knows the face across each of its edges.  This
// module allocates and frees meshes and derives their face normals and
// centres, the smooth/hard classification of vertices with the averaged
// vertex normals, and the per-face vertex lists and loops that the renderer
// walks.
//
// All memory comes from the compatibility layer's pointer blocks.  Indices
// are 16-bit; 0xFFFF is reserved for "no neighbour", so a mesh holds at most
// 65,535 vertices, edges and faces.  The operations trust the indices they
// are given; a mesh read from outside is checked with EngMeshCheck first.
#pragma once

#include <cstdint>

#include "engine/box.h"
#include "engine/status.h"
#include "engine/vector.h"

struct MeshTree;  // the ray tracer's search tree over the faces

constexpr uint16_t kNoFace = 0xFFFF;  // no neighbour across an edge
constexpr uint16_t kNoSlot = 0xFFFF;  // no such slot in a face

// Vertex classification.
enum : uint8_t { kVertexUnclassified = 0, kVertexSmooth = 1, kVertexHard = 2 };

// Face flags.
enum : int16_t {
  kFaceSmooth = 1,     // shaded with per-vertex normals
  kFaceSplitQuad = 2,  // a four-sided face the bevel builder splits in two
};

struct MeshEdge {
  uint16_t v0, v1;
  uint16_t drawn;  // set by the wireframe drawer so a shared edge is drawn once
};

// A face's per-edge list: held in the face up to four entries, in an
// allocated array (EngNewShortArray) beyond that.  Reach it through
// EngFaceEdges / EngFaceNeighbours, which pick the right form.
union MeshShortList {
  uint16_t local[4];
  uint16_t* array;
};

// The lists come first and the two words after them, so that the record
// has no padding (48 bytes).
struct MeshFace {
  MeshShortList edgeList;    // edge indices in walking order
  MeshShortList neighbours;  // face across each edge slot, or kNoFace
  int16_t flags;
  uint16_t edgeCount;  // also the number of vertices
  Vec3 centre;
  Vec3 normal;  // unit length
  float planeDistance;  // normal . centre
};

// The words come first and the pointers after them (64 bytes, no padding).
// EngNewMesh puts the arrays in the record's own block, right behind it.
struct Mesh {
  int16_t twoSided;       // back faces are drawn and rendered
  int16_t keepFirstFace;  // the wireframe drawer draws face 0 whichever way it faces
  int16_t startCap;
  int16_t endCap;
  uint16_t vertexCount;
  uint16_t edgeCount;
  uint16_t faceCount;
  Vec3* positions;
  Vec3* normals;         // averaged vertex normals, valid for smooth vertices
  uint8_t* vertexFlags;  // kVertexUnclassified, kVertexSmooth or kVertexHard
  MeshEdge* edges;
  MeshFace* faces;
  MeshTree* searchTree;  // made on demand by the ray tracer
};
static_assert(sizeof(MeshFace) == 48 && sizeof(Mesh) == 64, "mesh records are packed");

inline uint16_t* EngFaceEdges(MeshFace* f) {
  return f->edgeCount > 4 ? f->edgeList.array : f->edgeList.local;
}
inline const uint16_t* EngFaceEdges(const MeshFace* f) {
  return f->edgeCount > 4 ? f->edgeList.array : f->edgeList.local;
}
inline uint16_t* EngFaceNeighbours(MeshFace* f) {
  return f->edgeCount > 4 ? f->neighbours.array : f->neighbours.local;
}
inline const uint16_t* EngFaceNeighbours(const MeshFace* f) {
  return f->edgeCount > 4 ? f->neighbours.array : f->neighbours.local;
}

// Calls up into the renderer, filled when it starts.
struct EngMeshHooks {
  // Unlinks a mesh's search tree from the tree cache and frees it.  Unset,
  // the tree is dropped: none can exist without the renderer.
  void (*disposeSearchTree)(MeshTree* tree);
};
extern EngMeshHooks gEngMeshHooks;

// A new mesh with every array allocated and zero-filled (no array for a
// zero count), the flag words 0 and no search tree; null when memory runs
// out, with nothing left allocated.  The record and its arrays are one
// pointer block (the faces, positions, normals, edges and vertex flags
// follow the record in this order): one request and one header instead of
// six.  An array replaced later by a block of its own is freed with
// EngFreeMeshArray.
Mesh* EngNewMesh(uint16_t vertexCount, uint16_t edgeCount, uint16_t faceCount);
// Frees one array of the mesh that is being replaced or dropped: a block of
// its own is freed; an array inside the mesh's own block stays there and
// goes with the mesh.  Null does nothing.
void EngFreeMeshArray(const Mesh* mesh, void* array);
// Frees everything the mesh owns (also the long face lists and the search
// tree) and the mesh, unless it is one of the shared meshes.  Always clears
// the caller's pointer; null does nothing.
void EngDisposeMesh(Mesh** mesh);
// Frees the arrays and the mesh without looking at the faces or the search
// tree; for builders giving up on a half-made mesh.  Clears the pointer.
void EngFreeMesh(Mesh** mesh);
// An uninitialised array of 16-bit values, or null.
uint16_t* EngNewShortArray(uint16_t count);
void EngFreeShortArray(uint16_t** array);
// Gives a face room for `count` edges: beyond four entries its edge and
// neighbour lists become allocated arrays (contents undefined), at four or
// fewer they are held in the face.  Lists already allocated are freed.  On
// kEngOutOfMemory the face is unchanged.
EngStatus EngSetFaceEdgeCount(MeshFace* face, uint16_t count);

// The shared meshes (the default outlines' meshes) that no object frees:
// four slots, filled by their builder.  EngIsSharedMesh is 1 for a mesh in a
// slot, 0 otherwise and for null.
enum { kEngSharedMeshSlots = 4 };
void EngSetSharedMesh(int slot, Mesh* mesh);
int EngIsSharedMesh(const Mesh* mesh);

// Checks a mesh that came from outside before anything walks it: every
// array present for its count, vertex indices of edges below the vertex
// count, every face with at least three edges naming existing edges, and
// neighbours naming existing faces or kNoFace.  kEngOK or kEngBadArgument.
EngStatus EngMeshCheck(const Mesh* mesh);

// Fills centre, normal and planeDistance of every face.  The normal follows
// the walking direction: a loop running counter-clockwise seen from outside
// gives an outward normal.
void EngMeshFaceNormals(Mesh* mesh);
// The same centre, normal and planeDistance for one face of a single loop
// whose vertices in walking order (as EngFaceVerticesInto lists them) are
// known already, without walking its edges.
void EngLoopFaceNormal(const Mesh* mesh, MeshFace* face, const uint16_t* vertices);
// Classifies every vertex as smooth or hard and fills the averaged normals
// of the smooth ones.  Needs the face normals.
void EngMeshSmoothFlags(Mesh* mesh);
// The normal to shade one vertex of a face with (for smooth faces).
void EngFaceVertexNormal(Vec3* out, uint16_t vertex, const Mesh* mesh, const MeshFace* face,
                         uint16_t slot);
// A new pointer block of edgeCount vertex indices, loop after loop; null
// when memory runs out.  Free with DisposePtr.
uint16_t* EngFaceVertexList(const Mesh* mesh, const MeshFace* face);
// The same list written to out, which has room for face->edgeCount entries.
void EngFaceVerticesInto(const Mesh* mesh, const MeshFace* face, uint16_t* out);
int EngFaceLoopCount(const Mesh* mesh, const MeshFace* face);
// The loop count and, with more than one loop, a new pointer block of the
// positions in the vertex list where each loop starts (the first is 0);
// with one loop *starts is null.  kEngOutOfMemory when the block cannot be
// had.
EngStatus EngFaceLoops(const Mesh* mesh, const MeshFace* face, int16_t* loopCount,
                       uint16_t** starts);
// The box of all vertex positions; the empty box for no vertices; nothing
// is written for a missing mesh.
void EngMeshBounds(const Mesh* mesh, Box3* out);

// The vertex of edge a that is not a vertex of edge b.
uint16_t EngEdgeStartVertex(const MeshEdge* a, const MeshEdge* b);
// The first slot of the face, other than `slot`, whose edge has the vertex;
// kNoSlot when there is none.
uint16_t EngFaceOtherEdgeAt(const Mesh* mesh, const MeshFace* face, uint16_t slot,
                            uint16_t vertex);
// The slot holding the edge index, or kNoSlot.
uint16_t EngFaceEdgeSlot(const MeshFace* face, uint16_t edge);
