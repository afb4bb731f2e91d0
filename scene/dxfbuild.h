// Turning the importer's drawing records into mesh objects: one object per
// connected group of a layer's faces (or per layer and insertion), with layer
// surfaces, grouping under each layer's first object, one hidden parent and
// the fit into a 6-unit box, by option.  Every engine call goes through the
// current host table (scene/dxfimport.h).
#pragma once

#include <cstdint>

#include "engine/colour.h"
#include "engine/mesh.h"
#include "engine/object.h"
#include "scene/dxfstate.h"

// The colour of a colour index (0-255); an index of 256 or more (as an
// unsigned 16-bit number) gives kDxfFormatError.
int32_t DxfColorIndex(int32_t index, FloatColor* out);
// The colour index table: 256 entries of red, green and blue as 16-bit
// channels (an 8-bit value times 257).
const uint16_t* DxfAciColours();
// The 8-bit channels of a colour index (0-255), without the host table.
void DxfAciRgb(int32_t index, uint8_t rgb[3]);

// Builds the objects of all layers and insertions; *chain is the chain of
// top-level objects, null on failure (everything made is freed then).
int32_t DxfBuildObjects(DxfImportState* state, SceneObject** chain);

// Smoothing of a finished mesh with face normals: mode 1 nothing; 0 smooth
// across every edge shared with a face of at most four edges; 2 as 0 where
// the normals differ by less than the limit.
int32_t DxfSmoothMesh(Mesh* mesh, int32_t mode, double angleLimit);

// The longest object name.
enum : int32_t { kDxfObjectNameLimit = 31 };
// The name of the n-th object of a part: the owner's name, cut so that it
// and the number fit in 31 characters, followed by the number.
void DxfObjectName(const char* owner, int32_t number, unsigned char name[32]);
