// The DXF importer's drawing records and their arrays.
#include "scene/dxfstate.h"

#include <cstdlib>
#include <cstring>

#include "mac/memory.h"

namespace {

// Entry 0 of each array holds no real face or edge, so the first block has room for 19 faces and
// 39 edges.
const int32_t kFaceGrowth = 20;
const int32_t kEdgeGrowth = 40;

int32_t FindIn(const DxfLayer* records, int32_t count, const char* name) {
  if (name == nullptr) name = "";  // a missing name is the empty name
  for (int32_t i = 0; i < count; ++i) {
    if (std::strcmp(records[i].name, name) == 0) return i;
  }
  return -1;
}

// Adding a record may move the whole array, so a DxfLayer pointer taken earlier is stale after
// this call, while an index stays good. *index is written only on kDxfOk.
int32_t FindOrAdd(DxfLayer** records, int32_t* count, int32_t* capacity, const char* name, int32_t* index) {
  int32_t found = FindIn(*records, *count, name);
  if (found >= 0) {
    *index = found;
    return kDxfOk;
  }
  if (*count >= *capacity) {
    // Capacities run 1, 2, 4 and so on up to 16777216; the next doubling answers kDxfNoMemory
    // before a size is computed from it.
    int32_t grown = *capacity == 0 ? 1 : *capacity * 2;
    if (grown <= *capacity || grown > (1 << 24)) return kDxfNoMemory;
    // The result goes to its own pointer because a failed realloc leaves the old array allocated,
    // and *records must still own it.
    void* bigger = std::realloc(*records, sizeof(DxfLayer) * (size_t)grown);
    if (bigger == nullptr) return kDxfNoMemory;
    *records = static_cast<DxfLayer*>(bigger);
    *capacity = grown;
  }
  // The count goes up only after the record is set up, so FreeRecords does not walk a slot whose
  // handles could not be allocated.
  int32_t status = DxfInitLayer(&(*records)[*count], name);
  if (status != kDxfOk) return status;
  *index = (*count)++;
  return kDxfOk;
}

void FreeRecords(DxfLayer* records, int32_t count) {
  for (int32_t i = 0; i < count; ++i) DxfFreeLayer(&records[i]);
  std::free(records);
}

}  // namespace

void DxfDefaultOptions(DxfOptions* out) {
  if (out == nullptr) return;
  std::memset(out, 0, sizeof *out);
  out->smoothingMode = 2;
  out->angleLimit = 1.5707;  // as the options have always stored it, not pi/2
  out->fitSwitch = 1;
  out->onePerLayer = 0;
  out->groupByLayer = 1;
  out->oneParent = 1;
  out->layerSurfaces = 1;
  out->spare = 1;
}

int32_t DxfInitLayer(DxfLayer* layer, const char* name) {
  std::memset(layer, 0, sizeof *layer);
  if (name != nullptr) {
    // At most 255 characters are copied, so the zero that memset left in the last byte ends a cut
    // name.
    std::strncpy(layer->name, name, sizeof layer->name - 1);
  }
  layer->colour = -1;
  for (int k = 0; k < 3; ++k) {
    // Inverted bounds let the first endpoint set both ends: x = 5 gives min(1e10, 5) = 5 and
    // max(-1e10, 5) = 5.
    layer->boundsMin[k] = 1e10f;
    layer->boundsMax[k] = -1e10f;
  }
  if (NewHandleClear(kFaceGrowth * (int32_t)sizeof(DxfFace), &layer->faces) != noErr) {
    layer->faces = nullptr;
    return kDxfNoMemory;
  }
  if (NewHandleClear(kEdgeGrowth * (int32_t)sizeof(DxfEdge), &layer->edges) != noErr) {
    DisposeHandle(layer->faces);
    layer->faces = nullptr;
    layer->edges = nullptr;
    return kDxfNoMemory;
  }
  return kDxfOk;
}

void DxfFreeLayer(DxfLayer* layer) {
  if (layer == nullptr) return;
  if (layer->faces != nullptr) {
    DxfFace* faces = reinterpret_cast<DxfFace*>(*layer->faces);
    for (int32_t i = 1; i <= layer->faceCount; ++i) {
      if (faces[i].edges != nullptr) std::free(faces[i].edges);
    }
    DisposeHandle(layer->faces);
    layer->faces = nullptr;
  }
  if (layer->edges != nullptr) {
    DxfEdge* edges = reinterpret_cast<DxfEdge*>(*layer->edges);
    for (int32_t i = 1; i <= layer->edgeCount; ++i) {
      // Up to two faces, the union holds face indices in place; disposing of it then would pass
      // those numbers off as a Handle.
      if (edges[i].faceCount > 2 && edges[i].moreFaces != nullptr) DisposeHandle(edges[i].moreFaces);
    }
    DisposeHandle(layer->edges);
    layer->edges = nullptr;
  }
  if (layer->inserts != nullptr) {
    DisposeHandle(layer->inserts);
    layer->inserts = nullptr;
  }
  layer->faceCount = 0;
  layer->edgeCount = 0;
  layer->insertCount = 0;
}

// Whatever the state held is overwritten, not freed, so arrays from an earlier import must go
// through DxfFreeImportState first.
void DxfInitImportState(DxfImportState* state, const DxfOptions* options) {
  std::memset(state, 0, sizeof *state);
  if (options != nullptr) {
    state->options = *options;
  } else {
    DxfDefaultOptions(&state->options);
  }
}

void DxfFreeImportState(DxfImportState* state) {
  if (state == nullptr) return;
  FreeRecords(state->layers, state->layerCount);
  FreeRecords(state->blocks, state->blockCount);
  state->layers = nullptr;
  state->blocks = nullptr;
  state->layerCount = state->blockCount = 0;
  state->layerCapacity = state->blockCapacity = 0;
}

int32_t DxfFindLayer(const DxfImportState* state, const char* name) {
  return FindIn(state->layers, state->layerCount, name);
}

int32_t DxfFindBlock(const DxfImportState* state, const char* name) {
  return FindIn(state->blocks, state->blockCount, name);
}

// Layers and blocks are separate arrays, so one name can stand in both, with different indices.
int32_t DxfFindOrAddLayer(DxfImportState* state, const char* name, int32_t* index) {
  return FindOrAdd(&state->layers, &state->layerCount, &state->layerCapacity, name, index);
}

int32_t DxfFindOrAddBlock(DxfImportState* state, const char* name, int32_t* index) {
  return FindOrAdd(&state->blocks, &state->blockCount, &state->blockCapacity, name, index);
}
