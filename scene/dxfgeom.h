// Collecting a drawing's geometry into the importer's records: faces and the
// edge tree they share, polygon meshes and 3D polylines, block insertions,
// and the BLOCKS and ENTITIES sections that feed them.
#pragma once

#include <cstdint>

#include "engine/vector.h"
#include "scene/dxfread.h"
#include "scene/dxfstate.h"

// A polygon of exactly four corners goes in as the two triangles (1, 2, 3)
// and (3, 4, 1); any other as one face.
int32_t DxfAddPolygon(DxfLayer* owner, const Vec3* corners, int32_t count);
// One new face; an edge whose ends coincide is left out and lowers the
// face's corner count (a face may so end with no corners at all).
int32_t DxfAddFace(DxfLayer* owner, const Vec3* corners, int32_t count);
// Finds or adds the edge of the two ends (kDxfFormatError when they are
// equal) and adds the face to its face list; *index is the edge's entry.
int32_t DxfAddEdge(DxfLayer* owner, const float first[3], const float second[3], int32_t face,
                   int32_t* index);
// A POLYLINE with the polygon mesh flag: its cells as faces.  Rows that
// cannot be found give kDxfFormatError.
int32_t DxfAddPolygonMesh(const DxfEntity* polyline, DxfLayer* owner);
// A 3D POLYLINE: all its vertices as one polygon.
int32_t DxfAdd3dPolyline(const DxfEntity* polyline, DxfLayer* owner);
// Appends an insertion of the block to the layer's list.
int32_t DxfAddInsert(const DxfEntity* insert, int32_t block, DxfLayer* layer);

// The faces of edge `edge` of the owner: their count and a pointer to the
// indices (valid until the owner's edges change).
const int32_t* DxfEdgeFaces(const DxfLayer* owner, int32_t edge, int32_t* count);

// The sections, each starting on its name group and leaving its ENDSEC group
// current.  Inside BLOCKS anything but a block gives
// kDxfFormatError.
int32_t DxfReadBlockSection(DxfReader* reader, DxfImportState* state);
int32_t DxfReadEntitySection(DxfReader* reader, DxfImportState* state);
