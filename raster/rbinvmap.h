// InverseColourMap: for a palette of at most 256 entries, which entry is
// nearest to a 24-bit colour (smallest squared RGB distance).
//
// Two caches make each answer exact yet cheap.  A grid of 32 x 32 x 32 cells
// (one per combination of the top five bits of red, green and blue) holds
// for each cell the short list of entries that can be nearest somewhere in
// the cell, built on the first query that lands there.  The lists come from
// an octree of colour boxes: a box keeps only those of its parent's
// candidates that can still win somewhere inside it.  For a box, the bound is
// the smallest, over the parent's candidates, of the farthest squared
// distance from the candidate to any colour of the box; an entry whose
// nearest squared distance to the box is not below that bound can never beat
// the candidate that defines it, so dropping it keeps every answer exact.
// Nodes and lists come from the map's pool of 16,000-byte blocks, so the map
// can be emptied and refilled cheaply when the palette changes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "raster/rbtypes.h"

// The distance bound of a box before it is computed, above 3 x 255^2.
constexpr int32_t kInverseMapNoBound = 0x30000;

struct InverseMapPoolBlock {
  InverseMapPoolBlock* previous;
  size_t cursor;
  uint8_t data[16000];
};

struct InverseMapNode {
  InverseMapNode* parent;
  InverseMapNode* children[8];  // octant o: upper red when o & 4, green o & 2, blue o & 1
  int32_t bound;
  int16_t depth;
  int16_t candidateCount;  // 0 until the list is filled
  int16_t box[6];          // minimum red, green, blue, maximum red, green, blue
  int32_t boundComputed;
  // Followed by room for one candidate byte per entry of the parent's list.
};

struct InverseColourMap {
  uint32_t count;
  int32_t cellSide;
  int32_t bits;
  int32_t squareTable[511];
  const int32_t* squares;  // the element for d = 0
  InverseMapNode* root;
  InverseMapPoolBlock* pool;
  uint32_t cellArraySize;  // bytes
  uint8_t** cells;         // per cell: null, or byte n - 1 then n ascending indices
};

// A map with 5 bits per channel.
InverseColourMap* InverseMapCreateDefault(int count);
// A map with cells of 2^(8 - bits) per side (bits 1 to 6).  Null when the
// count is not 1 to 256 or an allocation fails.
InverseColourMap* InverseMapCreate(int bits, int count);
// Frees the pool, the cell array and the map.  Null accepted.
void InverseMapFree(InverseColourMap* map);
// Empties every cell and the box tree; count and squares stay.  0 for null
// or when the new pool block cannot be allocated, else 1.
int InverseMapReset(InverseColourMap* map);
// The index of the entry nearest to a colour (each channel modulo 256);
// `entries` is the palette's entry array.  0 when the cell's list cannot be
// built.  Ties go to the lower palette index among the cell's candidates.
int RasterInverseMapLookup(InverseColourMap* map, int red, int green, int blue,
                           const uint8_t* entries);
// Builds the upper three levels of the box tree and returns the largest
// bound among the boxes of depth 3: an upper limit of the squared distance
// from any colour to its nearest entry.
int32_t InverseMapPrebuild(InverseColourMap* map, const uint8_t* entries);
