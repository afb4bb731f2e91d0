// Mesh search trees: a spatial subdivision over a mesh's faces, so that a
// ray is tested against the faces near it only.
//
// A tree is built on the first ray test of its mesh: the object's local box
// (grown by 0.001) is split in two, again and again, on the axis of its
// largest extent, at the face boundary nearest the middle; faces go to
// every half their box reaches; a node of no face, a node at depth 12, or a
// node of at most one face at depth 6 or more is a leaf.  The tree is then
// flattened into one relocatable block (MeshTree, a Handle) whose nodes
// refer to each other by byte offsets from the start of the block: 16-bit
// offsets while the block stays below 65,536 bytes, 32-bit ones beyond.
// The trees form a most-recently-used ring, so that memory can be given
// back from its least recently used end (RndMeshTreeTrim).
#pragma once

#include <cstdint>

#include "engine/box.h"
#include "engine/mesh.h"
#include "engine/vector.h"
#include "render/hits.h"

struct SceneObject;

// Tree forms.
enum : int16_t { kTreePointers = 0, kTreeCompact16 = 1, kTreeCompact32 = 2 };
// Node kinds.
enum : int32_t { kTreeSplit = 0, kTreeLeaf = 1 };
// What a node accessor gives.
enum : int32_t { kTreeRoot = 0, kTreeUpper = 1, kTreeLower = 2, kTreeFaces = 3 };

enum : int32_t { kTreeMaxDepth = 12, kTreeLeafDepth = 6 };

// A node accessor: for a node (a byte offset in the block) the root, a
// child or the leaf's face array offset; 0 for none.
typedef uint32_t (*MeshTreeAccessor)(const uint8_t* block, uint32_t node, int32_t what);

// The head of a tree's block.  The node area follows it.
struct MeshTreeHeader {
  MeshTree* next;       // the most-recently-used ring
  MeshTree* previous;
  MeshTree** owner;     // the owning mesh's searchTree field; cleared when freed
  int32_t size;         // bytes of the whole block; 1 before flattening
  Box3 box;             // the box the tree was built over
  void* root;           // pointer-form root; null once flattened
  int16_t form;         // kTreePointers, kTreeCompact16, kTreeCompact32
  MeshTreeAccessor accessor;
  void* corners;        // the faces' vertex lists, taken when the tree was built
                        // (a pointer block freed with the tree), or null
};

// The node area starts here in the block.
constexpr uint32_t kTreeNodeAreaOffset = (uint32_t)((sizeof(MeshTreeHeader) + 7) & ~(size_t)7);

// A tree's header in its (current) block.
MeshTreeHeader* RndMeshTreeHeaderOf(MeshTree* tree);

// A compact node as read from the block.
struct MeshTreeNode {
  int32_t kind;
  int32_t axis;         // split nodes
  float split;
  uint32_t upper, lower;
  uint16_t faceCount;   // leaves
  uint32_t faces;       // offset of the leaf's face indices
};
void RndMeshTreeReadNode(const uint8_t* block, int16_t form, uint32_t node, MeshTreeNode* out);

// The extra block of a mesh hit.
struct MeshHitExtra {
  uint16_t face;
  Vec2 point;           // the hit point projected to 2D (smooth faces)
  Vec2 corners[4];      // the face's projected vertices (smooth faces of up to 4)
  uint16_t vertices[4]; // their vertex indices
  uint16_t cornerCount; // 0 when the point and corners are not filled
};

// --- Ray tests -----------------------------------------------------------------------
// The nearest hit of the object mesh, through its tree (built on first use;
// without one, every face).  At most one record.  0.
int32_t RndRayHitMesh(const Ray* ray, HitRecord** out, SceneObject* object);
// Every face of the object mesh, with a running limit that falls to the
// nearest hit at or beyond the smallest accepted distance.  0.
int32_t RndRayHitMeshFaces(const Ray* ray, HitRecord** out, SceneObject* object);
// One face: a record pushed on *out when the ray meets it no farther than
// `limit`.  1 when a record was pushed.
int32_t RndMeshFaceHit(const Ray* ray, HitRecord** out, const Mesh* mesh, uint16_t face,
                       double limit);
// The normal at a mesh hit (object space, not normalised): the face normal,
// or for smooth faces of up to four vertices the blend of the vertex
// normals.  The object's hit-normal callback; 1.
int32_t RndMeshHitNormal(SceneObject* object, HitRecord* hit, Vec3* out);

// --- Trees ------------------------------------------------------------------------------
// The tree over the object mesh, flattened; null when anything failed.
MeshTree* RndBuildMeshTree(SceneObject* object);
// The nearest face hit inside the tree (0 or 1 record on *out).
void RndRayMeshTraverse(const Ray* ray, HitRecord** out, MeshTree* tree, const Mesh* mesh);
// Node and face counts of a tree, and its greatest leaf depth (for tests and
// the benchmark).
void RndMeshTreeStats(MeshTree* tree, int32_t* nodes, int32_t* faceEntries, int32_t* depth);

// The crossing rule of the mesh faces' outlines for three to five points
// (coordinate arrays of `count` entries): four edges at a time where the
// processor has SSE2, edge by edge when `plain` (or without SSE2); both give
// the same answers.  False for other counts.
bool RndPointInSmallOutline(const float* xs, const float* ys, int count, float px, float py, bool plain);
// Makes the mesh tree's casts on this thread test outlines edge by edge
// (for tests comparing both ways).
void RndSetPlainOutlineTest(bool plain);

MeshTree* RndAllocMeshTree();
MeshTree* RndNewMeshTree(void* root, MeshTree** owner);
void RndMeshTreePush(MeshTree* tree);
void RndMeshTreeUnlink(MeshTree* tree);
void RndMeshTreeTouch(MeshTree* tree);
// Clears the owner link and frees the block (unlink it first).
void RndFreeMeshTree(MeshTree* tree);
// Unlinks and frees (the mesh disposal's hook).
void RndDisposeSearchTree(MeshTree* tree);
// Frees the least recently used tree, its size taken from *count.
void RndMeshTreeTrim(int32_t* count);
MeshTree* RndMeshTreeHead();
void RndSetMeshTreeHead(MeshTree* tree);
