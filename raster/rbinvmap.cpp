// Inverse colour map: cell grid over a pruned octree of colour boxes.
#include "raster/rbinvmap.h"

#include <cstring>

#include "raster/rbengine.h"
#include "raster/rbfixpal.h"

namespace {

constexpr size_t kPoolData = sizeof(InverseMapPoolBlock::data);

// Pushes a block on the front of the pool list. Whatever room the former front block had left is
// not used again; on failure the list is unchanged.
int InverseMapNewPoolBlock(InverseColourMap* map) {
  auto* block = static_cast<InverseMapPoolBlock*>(RasterAlloc(sizeof(InverseMapPoolBlock)));
  if (!block) return 0;
  block->previous = map->pool;
  block->cursor = 0;
  map->pool = block;
  return 1;
}

void InverseMapFreePool(InverseColourMap* map) {
  InverseMapPoolBlock* block = map->pool;
  while (block) {
    // The link is read before the block that holds it is freed.
    InverseMapPoolBlock* previous = block->previous;
    RasterFreeBlock(block);
    block = previous;
  }
  map->pool = nullptr;
}

// Requests are kept 8-byte aligned so that nodes can hold pointers.
void* InverseMapPoolAlloc(InverseColourMap* map, size_t size) {
  // Rounds up to a multiple of 8: 13 becomes 16, and 16 stays 16.
  size = (size + 7) & ~size_t{7};
  // A request that could not fit even an empty block is refused here; otherwise a new block would
  // be added without helping.
  if (size >= kPoolData) return nullptr;
  if (!map->pool || map->pool->cursor + size >= kPoolData) {
    if (!InverseMapNewPoolBlock(map)) return nullptr;
  }
  void* p = map->pool->data + map->pool->cursor;
  map->pool->cursor += size;
  return p;
}

// The candidate bytes start directly behind the node, in the room that InverseMapNewNode added to
// the allocation.
uint8_t* NodeCandidates(InverseMapNode* node) {
  return reinterpret_cast<uint8_t*>(node + 1);
}

InverseMapNode* InverseMapNewNode(InverseColourMap* map, InverseMapNode* parent, size_t room) {
  auto* node = static_cast<InverseMapNode*>(InverseMapPoolAlloc(map, sizeof(InverseMapNode) + room));
  if (!node) return nullptr;
  // Only the node itself is cleared, not the candidate room behind it; candidateCount tells how
  // many of those bytes are valid.
  std::memset(node, 0, sizeof(InverseMapNode));
  node->parent = parent;
  node->bound = kInverseMapNoBound;
  return node;
}

InverseMapNode* InverseMapNewRoot(InverseColourMap* map) {
  InverseMapNode* root = InverseMapNewNode(map, nullptr, map->count);
  if (!root) return nullptr;
  for (int c = 0; c < 3; ++c) {
    root->box[c] = 0;
    root->box[3 + c] = 255;
  }
  uint8_t* list = NodeCandidates(root);
  // Indices go in ascending order and each later filtering keeps that order, which is what lets a
  // tie in the lookup fall to the lower index.
  for (uint32_t i = 0; i < map->count; ++i) list[i] = static_cast<uint8_t>(i);
  root->candidateCount = static_cast<int16_t>(map->count);
  map->root = root;
  return root;
}

// The first value of the upper half. For 0 to 255 it is 128, giving halves 0 to 127 and 128 to 255
// with no gap or overlap.
int Mid(const InverseMapNode* node, int channel) {
  return (node->box[channel] + node->box[3 + channel] + 1) / 2;
}

// The child's list room is the parent's candidate count, so the parent's list must be filled
// before any child is made. Octant 5 takes the upper red, lower green and upper blue half.
InverseMapNode* InverseMapNewChild(InverseColourMap* map, InverseMapNode* parent, int octant) {
  InverseMapNode* child = InverseMapNewNode(map, parent, static_cast<size_t>(parent->candidateCount));
  if (!child) return nullptr;
  for (int c = 0; c < 3; ++c) {
    int mid = Mid(parent, c);
    bool upper = octant & (4 >> c);
    child->box[c] = static_cast<int16_t>(upper ? mid : parent->box[c]);
    child->box[3 + c] = static_cast<int16_t>(upper ? parent->box[3 + c] : mid - 1);
  }
  child->depth = static_cast<int16_t>(parent->depth + 1);
  parent->children[octant] = child;
  return child;
}

// Entry bytes are blue, green, red; box channels are red, green, blue.
int EntryChannel(const uint8_t* entry, int channel) { return entry[2 - channel]; }

void InverseMapNodeBound(InverseColourMap* map, InverseMapNode* node, const uint8_t* entries) {
  const InverseMapNode* parent = node->parent;
  const uint8_t* list = NodeCandidates(const_cast<InverseMapNode*>(parent));
  int32_t bound = kInverseMapNoBound;
  for (int i = 0; i < parent->candidateCount; ++i) {
    const uint8_t* e = entries + 3 * list[i];
    int32_t sum = 0;
    for (int c = 0; c < 3; ++c) {
      int v = EntryChannel(e, c), lo = node->box[c], hi = node->box[3 + c];
      // The distance to the farther face of the box. For v = 100 in 0 to 127 the distances are 100
      // and 27, so far is 100.
      int far = v < lo ? hi - v : v > hi ? v - lo : (v - lo > hi - v ? v - lo : hi - v);
      sum += map->squares[far];
    }
    if (sum < bound) bound = sum;
  }
  node->bound = bound;
  node->boundComputed = 1;
}

void InverseMapNodeCandidates(InverseColourMap* map, InverseMapNode* node, const uint8_t* entries) {
  const InverseMapNode* parent = node->parent;
  const uint8_t* list = NodeCandidates(const_cast<InverseMapNode*>(parent));
  uint8_t* out = NodeCandidates(node);
  int n = 0;
  for (int i = 0; i < parent->candidateCount; ++i) {
    const uint8_t* e = entries + 3 * list[i];
    int32_t sum = 0;
    for (int c = 0; c < 3; ++c) {
      int v = EntryChannel(e, c), lo = node->box[c], hi = node->box[3 + c];
      int near = v < lo ? lo - v : v > hi ? v - hi : 0;
      sum += map->squares[near];
    }
    // The list never ends up empty. Boxes made here span at least 4 values per channel, so the
    // candidate that set the bound has a nearest distance strictly below its farthest one and
    // passes. That makes a count of 0 usable as "not filled yet".
    if (sum < node->bound) out[n++] = list[i];
  }
  node->candidateCount = static_cast<int16_t>(n);
}

// Makes (when missing) and prepares the child of an octant; null when it
// cannot be allocated.
InverseMapNode* PreparedChild(InverseColourMap* map, InverseMapNode* node, int octant,
                              const uint8_t* entries, bool withCandidates) {
  InverseMapNode* child = node->children[octant];
  if (!child) child = InverseMapNewChild(map, node, octant);
  if (!child) return nullptr;
  // The bound comes first because the candidate filter compares against it. A child left by
  // InverseMapSubdivide at depth 3 has its bound but no list, and gets the list here.
  if (!child->boundComputed) InverseMapNodeBound(map, child, entries);
  if (withCandidates && child->candidateCount == 0) InverseMapNodeCandidates(map, child, entries);
  return child;
}

InverseMapNode* InverseMapFindLeaf(InverseColourMap* map, InverseMapNode* node, const int colour[3],
                                   const uint8_t* entries) {
  // Red alone is measured because all three channels halve together. With a cell side of 8 the
  // extent runs 255, 127, 63, 31, 15, 7, so the walk stops five levels down, at the box of exactly
  // one cell.
  while (node->box[3] - node->box[0] >= map->cellSide) {
    int octant = 0;
    for (int c = 0; c < 3; ++c)
      if (colour[c] >= Mid(node, c)) octant |= 4 >> c;
    node = PreparedChild(map, node, octant, entries, true);
    if (!node) return nullptr;
  }
  return node;
}

uint8_t* InverseMapBuildCell(InverseColourMap* map, const int corner[3], const uint8_t* entries) {
  // The root is null after InverseMapReset and is made again here on first need.
  InverseMapNode* root = map->root ? map->root : InverseMapNewRoot(map);
  if (!root) return nullptr;
  InverseMapNode* leaf = InverseMapFindLeaf(map, root, corner, entries);
  if (!leaf) return nullptr;
  auto* list = static_cast<uint8_t*>(InverseMapPoolAlloc(map, static_cast<size_t>(leaf->candidateCount) + 1));
  if (!list) return nullptr;
  // Stored as count minus 1 so that 256 candidates fit in a byte as 255. The leaf's list holds at
  // least one entry, so this does not wrap.
  list[0] = static_cast<uint8_t>(leaf->candidateCount - 1);
  std::memcpy(list + 1, NodeCandidates(leaf), static_cast<size_t>(leaf->candidateCount));
  return list;
}

// Returns 0 when an allocation stopped the walk.
int InverseMapSubdivide(InverseColourMap* map, InverseMapNode* node, const uint8_t* entries) {
  int32_t largest = 0;
  for (int octant = 0; octant < 8; ++octant) {
    InverseMapNode* child = node->children[octant];
    if (!child) child = InverseMapNewChild(map, node, octant);
    if (!child) return 0;
    if (!child->boundComputed) InverseMapNodeBound(map, child, entries);
    // Boxes above depth 3 need their list before the recursion, since their children are sized and
    // bounded from it. Depth 3 boxes get only a bound.
    if (child->depth < 3) {
      if (child->candidateCount == 0) InverseMapNodeCandidates(map, child, entries);
      if (!InverseMapSubdivide(map, child, entries)) return 0;
    }
    if (child->bound > largest) largest = child->bound;
  }
  // Replaces the box's own bound with the largest of its children's, which carries the depth 3
  // maximum up to the root.
  node->bound = largest;
  return 1;
}

}  // namespace

InverseColourMap* InverseMapCreateDefault(int count) { return InverseMapCreate(5, count); }

InverseColourMap* InverseMapCreate(int bits, int count) {
  // The upper count limit lets every palette index fit in one candidate byte.
  if (count < 1 || count > 256 || bits < 1 || bits > 6) return nullptr;
  auto* map = static_cast<InverseColourMap*>(RasterAlloc(sizeof(InverseColourMap)));
  if (!map) return nullptr;
  // Clearing comes before any allocation: new pool blocks link to map->pool, and InverseMapFree
  // walks that list if a later step fails.
  std::memset(map, 0, sizeof *map);
  map->count = static_cast<uint32_t>(count);
  map->bits = bits;
  map->cellSide = 1 << (8 - bits);
  map->squares = RasterFillSquareTable(map->squareTable);
  // One cell per combination of the top bits: 5 bits give 2^15 = 32,768 cells.
  size_t cells = size_t{1} << (3 * bits);
  map->cellArraySize = static_cast<uint32_t>(cells * sizeof(uint8_t*));
  map->cells = static_cast<uint8_t**>(RasterAlloc(map->cellArraySize));
  if (!map->cells || !InverseMapNewPoolBlock(map) || !InverseMapNewRoot(map)) {
    InverseMapFree(map);
    return nullptr;
  }
  std::memset(map->cells, 0, map->cellArraySize);
  return map;
}

void InverseMapFree(InverseColourMap* map) {
  if (!map) return;
  InverseMapFreePool(map);
  RasterFreeBlock(map->cells);
  RasterFreeBlock(map);
}

// Needed whenever the palette entries change, because cached lists and boxes were derived from the
// old ones. Cells and root point into the pool, so they are cleared along with it.
int InverseMapReset(InverseColourMap* map) {
  if (!map) return 0;
  std::memset(map->cells, 0, map->cellArraySize);
  map->root = nullptr;
  InverseMapFreePool(map);
  return InverseMapNewPoolBlock(map);
}

int RasterInverseMapLookup(InverseColourMap* map, int red, int green, int blue,
                           const uint8_t* entries) {
  if (!map || !entries) return 0;
  const int colour[3] = {red & 0xFF, green & 0xFF, blue & 0xFF};
  const int shift = 8 - map->bits;
  // With 5 bits, colour (200, 100, 50) gives 25, 12 and 6, so the cell is 25 * 1024 + 12 * 32 + 6
  // = 25,990 and its corner below is (200, 96, 48).
  size_t cell = (static_cast<size_t>(colour[0] >> shift) << (2 * map->bits)) |
                (static_cast<size_t>(colour[1] >> shift) << map->bits) |
                static_cast<size_t>(colour[2] >> shift);
  uint8_t* list = map->cells[cell];
  if (!list) {
    const int mask = ~(map->cellSide - 1);
    const int corner[3] = {colour[0] & mask, colour[1] & mask, colour[2] & mask};
    list = InverseMapBuildCell(map, corner, entries);
    // A failed build is not stored, so the next query for this cell tries again.
    if (!list) return 0;
    map->cells[cell] = list;
  }
  int n = list[0] + 1;
  // A single candidate wins everywhere in the cell, so no distance is needed.
  if (n == 1) return list[1];
  const int32_t* sq = map->squares;
  int32_t best = kInverseMapNoBound;
  int result = list[1];
  for (int i = 1; i <= n; ++i) {
    const uint8_t* e = entries + 3 * list[i];
    // The difference may be negative; squares points at the middle of its table, so -255 to 255
    // are valid. Each partial sum that already reaches best ends the entry early, and an equal
    // distance keeps the earlier one.
    int32_t d = sq[colour[0] - e[2]];
    if (d >= best) continue;
    d += sq[colour[1] - e[1]];
    if (d >= best) continue;
    d += sq[colour[2] - e[0]];
    if (d >= best) continue;
    best = d;
    result = list[i];
  }
  return result;
}

int32_t InverseMapPrebuild(InverseColourMap* map, const uint8_t* entries) {
  if (!map || !entries) return 0;
  InverseMapNode* root = map->root ? map->root : InverseMapNewRoot(map);
  if (!root) return kInverseMapNoBound;
  if (!root->boundComputed) InverseMapSubdivide(map, root, entries);
  // If an allocation stops the first walk, the root still holds kInverseMapNoBound, and that is
  // returned.
  return root->bound;
}
