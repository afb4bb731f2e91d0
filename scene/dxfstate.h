// The DXF importer's working records: the import options, one drawing record
// for each layer and each block, and the import state that holds them.
#pragma once

#include <cstdint>

#include "mac/mactypes.h"

// Status codes of the DXF reader and importer.
enum : int32_t {
  kDxfOk = 0,
  kDxfCancelled = 1,   // the user cancelled (no message)
  kDxfNoMemory = 2,
  kDxfFormatError = 3, // read or format error
};

struct DxfOptions {
  int32_t smoothingMode;   // 0 share-one-edge, 1 none, 2 by angle
  double angleLimit;       // radians, for mode 2
  uint8_t fitSwitch;       // centre and scale to fit the target view (else a 6-unit box)
  uint8_t onePerLayer;     // one object per layer and per insertion
  uint8_t groupByLayer;    // later objects of a layer become children of its first
  uint8_t oneParent;       // everything goes under one new parent
  uint8_t layerSurfaces;   // layers with a colour get a surface of it
  uint8_t spare;           // set to 1, not read
};
// The defaults every import starts from.
void DxfDefaultOptions(DxfOptions* out);

struct DxfFace {
  int32_t cornerCount;
  int32_t* edges;      // cornerCount edge indices into the owner's edges
  int32_t objectNumber;
};

// An edge of a layer's or block's edge tree.  The tree is kept balanced (by
// subtree heights) so that sorted input does not make it a list; entries stay
// in arrival order, so edge indices do not depend on the balancing.
struct DxfEdge {
  float a[3];          // endpoints ordered by x, then y, then z, smaller first
  float b[3];
  int32_t faceCount;
  union {
    int32_t faces[2];  // up to two faces in place
    Handle moreFaces;  // from the third face on: a handle of face indices
  };
  int32_t lower;       // entry indices of the children, 0 for none
  int32_t higher;
  int32_t height;      // of the subtree below and with this entry (1 for a leaf)
};

struct DxfInsert {
  uint16_t block;
  float point[3];
  float scale[3];
  float rotation;      // degrees as read
};

struct DxfLayer {
  char name[256];
  int16_t colour;      // colour index, meaningful when hasColour is set
  uint8_t hasColour;
  void* surface;       // the layer's surface, null until made
  int32_t faceCount;   // faces: entry 0 unused, entries from 1
  Handle faces;        // DxfFace records
  int32_t edgeCount;   // edges: entry 0 anchors the edge tree
  Handle edges;        // DxfEdge records
  float boundsMin[3];  // start at 1e10 and grow with every edge endpoint
  float boundsMax[3];  // start at -1e10
  void* groupHead;     // the first finished object of the layer
  uint16_t insertCount;
  Handle inserts;      // DxfInsert records
  float base[3];       // a block's base point; 0 for a layer
};

struct DxfImportState {
  int32_t objectCount;
  int32_t layerCount;
  int32_t layerCapacity;
  DxfLayer* layers;
  int32_t blockCount;
  int32_t blockCapacity;
  DxfLayer* blocks;
  const void* colourTable;  // the colour table when layer surfaces are on
  DxfOptions options;
};

// A fresh record: the name (cut to 255 characters), no colour, no surface,
// no faces or edges, the start bounds, no insertions, a zero base point; the
// face and edge handles are allocated at once.  kDxfOk or kDxfNoMemory.
int32_t DxfInitLayer(DxfLayer* layer, const char* name);
// Frees what the record owns (faces with their edge lists, edges with their
// face handles, insertions); the record itself stays.
void DxfFreeLayer(DxfLayer* layer);

// A state with the options given (or the defaults for null), no layers and
// no blocks.
void DxfInitImportState(DxfImportState* state, const DxfOptions* options);
void DxfFreeImportState(DxfImportState* state);

// The index of the layer (or block) of exactly that name (null stands for
// the empty name), or -1.
int32_t DxfFindLayer(const DxfImportState* state, const char* name);
int32_t DxfFindBlock(const DxfImportState* state, const char* name);
// Finds the record of that name or adds a new one; the array starts with one
// record and doubles whenever full.  kDxfOk with *index set, or kDxfNoMemory.
int32_t DxfFindOrAddLayer(DxfImportState* state, const char* name, int32_t* index);
int32_t DxfFindOrAddBlock(DxfImportState* state, const char* name, int32_t* index);
