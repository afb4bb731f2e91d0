// The reading side of the DXF importer: groups (a code line and a value
// line) read from a text stream with progress and cancel, the section scan,
// the layer table, and the entities the importer takes (3D faces, polygon
// meshes and 3D polylines, blocks and their insertions).  Only the text form
// is read.
#pragma once

#include <cstdint>

#include "mac/streams.h"
#include "scene/dxfstate.h"

// Value kinds of a group.
enum : int32_t {
  kDxfValueNone = 0,
  kDxfValueText = 1,
  kDxfValueReal = 2,
  kDxfValueInteger = 3,
};

struct DxfGroup {
  int32_t kind;        // kDxfValue*
  int32_t groupClass;  // the class of the code (see DxfGroupClass)
  int32_t code;        // the code as read
  char* text;          // owned by the reader, freed when the next group is read
  double real;
  int16_t integer;
};

// Called at every 100th group with (groups / 100, 1); an answer of 1 cancels.
typedef int32_t (*DxfProgressProc)(int32_t step, int32_t phase);

struct DxfReader {
  FileStream* stream;
  int32_t reading;     // 1 when opened with the mode text "r"
  DxfGroup group;
  int32_t haveGroup;   // a group has been read
  DxfProgressProc progress;
  int32_t groupsRead;
};

// Entity kinds.
enum : int32_t {
  kDxfEndSection = 0,
  kDxfOther = 1,
  kDxfPolyline = 2,
  kDxfVertex = 3,
  kDxfSeqEnd = 4,
  kDxf3DFace = 6,
  kDxfBlock = 7,
  kDxfEndBlock = 8,
  kDxfInsert = 9,
};

struct DxfVertex {
  float point[3];
  float startWidth, endWidth;
  float bulge;
  float tangent;
  // Flag bits as stored: 1 extra vertex, 2 curve-fit tangent, 8 spline
  // vertex, 16 spline frame, 32 3D polyline vertex, 64 polygon mesh vertex,
  // 128 polyface mesh vertex.
  uint8_t extraVertex, curveFitTangent, splineVertex, splineFrame, polylineVertex, meshVertex,
      polyfaceVertex;
};

struct DxfEntity {
  int32_t kind;
  char layer[256];     // group 8
  char name[256];      // group 2: the block of an INSERT, a BLOCK's name
  int16_t colour;      // group 62, meaningful when hasColour is set
  uint8_t hasColour;
  // 3DFACE corners (after the reversal); INSERT point and BLOCK base point
  // in point[0].
  float point[4][3];
  int32_t cornerCount;
  uint8_t edgeVisible[4];
  // INSERT
  float scale[3];
  float rotation;
  // BLOCK flags of bits 0, 1, 2, 4, 5 and 6 in that order, each kept
  // inverted (1 when the bit is clear)
  uint8_t blockFlags[6];
  // POLYLINE
  float startWidth, endWidth;
  uint8_t hasVerticesFollow;  // group 66 was present
  uint8_t closed, curveFit, splineFit, is3DPolyline, isMesh, closedN, isPolyface;
  int16_t meshM, meshN;
  int16_t smoothM, smoothN, curveType;  // groups 73, 74, 75
  int32_t vertexCount;
  DxfVertex* vertices; // owned; in reversed order of the file
};

// The class of a group code, and its value kind.
int32_t DxfGroupClass(int32_t code, int32_t* kind);

// A reader over an open stream; null when out of memory.
DxfReader* DxfOpenReader(FileStream* stream, const char* mode, DxfProgressProc progress);
// Frees the pending text value and the state (the stream stays open).
void DxfCloseReader(DxfReader* reader);

// Reads the next group.  Status 0; 1 cancelled; 2 out of memory; 3 end of
// file inside a group or a read error (the result is then null).  With
// skipComments set, 999 groups are read and dropped.
DxfGroup* DxfReadGroup(DxfReader* reader, int32_t skipComments, int32_t* status);
// The current group; status 3 when none was read yet.
DxfGroup* DxfCurrentGroup(DxfReader* reader, int32_t* status);

// The current group must be 0 "SECTION" and the next one code 2: its text
// (at most 255 characters) goes to name.  Anything else: 3.
int32_t DxfFindSection(DxfReader* reader, char name[256]);
// Reads on to the next 0 "SECTION" (left current, status 0), or to 0 "ENDSEC"
// or the end of the stream, after which one more group is read and its status
// is the result.  closed (may be null) tells whether the section's ENDSEC was
// met (or was current on entry, as a section reader leaves it), so that a file ending after a section can be told from one cut off
// inside it.
int32_t DxfSkipSection(DxfReader* reader, bool* closed = nullptr);
// Reads the TABLES section (the current group is its name); the LAYER table's
// entries become layer records of the state.  The ENDSEC group is left current.
int32_t DxfReadTables(DxfReader* reader, DxfImportState* state);

// Read one entity, starting at its code 0 group, and leave the next code 0
// group current.  DxfReadBlocks knows BLOCK and ENDBLK but not INSERT.
// The entity is cleared first; free it with DxfFreeEntity.
int32_t DxfReadEntities(DxfReader* reader, DxfEntity* entity);
int32_t DxfReadBlocks(DxfReader* reader, DxfEntity* entity);
void DxfFreeEntity(DxfEntity* entity);

// Reads groups until an x (class 10/11), a y (20/21) and a z (30/31) were
// taken, skipping others.
int32_t DxfReadPoint(DxfReader* reader, float point[3]);

// Section kinds for the entity visitor.
enum : int32_t {
  kDxfInBlocks = 1,
  kDxfInEntities = 2,
};
// Receives each entity read (before it is freed); a non-zero answer ends the
// reading with that status.
typedef int32_t (*DxfEntityProc)(void* context, int32_t section, const DxfEntity* entity);

// Reads a whole drawing from the stream's start: the first group, then each
// section in turn: TABLES into the state's layers, the entities of BLOCKS
// and ENTITIES to the visitor (the file is not read past ENTITIES), any
// other section skipped.  The end of the stream between sections ends the
// reading (0); a drawing without an ENTITIES section gives what was read.
int32_t DxfReadDrawing(DxfReader* reader, DxfImportState* state, DxfEntityProc visit, void* context);

// A layer table colour index as the layer keeps it: a negative index (layer
// off) gives its absolute value; 0 (by block), 256 (by layer) and above give
// no colour (false).
bool DxfLayerColour(int32_t index, int16_t* colour);
