// The DXF import command: the host table of engine operations the importer
// works through, the request that names the file, the import run with its
// progress, cancel and error reports.
#pragma once

#include <cstdint>

#include "engine/box.h"
#include "engine/colour.h"
#include "engine/matrix.h"
#include "engine/mesh.h"
#include "engine/object.h"
#include "mac/mactypes.h"
#include "mac/ports.h"
#include "scene/dxfstate.h"

// What the import is asked to read.  The length-prefixed path holds at most
// 65 characters, as the request has always carried it; the whole path is
// kept beside it (owned by the table) and is the one opened.
struct DxfRequest {
  int32_t kind;         // 1
  int32_t word0;        // 0
  int32_t spare;
  int32_t folderRef;    // 0: the name is a full path
  int16_t word1;        // 1
  unsigned char path[66];
  char* fullPath;
};

// The operations the importer calls, and its result.
struct DxfHostTable {
  SceneObject* result;  // the chain of top-level objects; null at the start and after a failure
  DxfRequest request;
  SceneObject* (*newObject)(int16_t type);
  void (*axisRotation)(Mat4* m, int16_t axis, float angle);
  void (*multiply)(const Mat4* a, const Mat4* b, Mat4* out);
  void (*matrixToAngles)(Mat4* m, Vec3* angles);
  double (*arcTangent2)(double y, double x);
  Mesh* (*buildBoxMesh)(float xMin, float xMax, float yMin, float yMax, float zMin, float zMax);
  void (*disposeMesh)(Mesh** mesh);
  Surface (*newObjectSurface)();
  Surface (*copySurface)(Surface surface);
  void (*objectMeshBox)(Box3* out, const SceneObject* object);
  int32_t (*reinitObject)(SceneObject* object);
  void (*beginProgress)(ConstStr255Param caption);
  int32_t (*progressStep)(int32_t delta, int32_t check);
  int32_t (*progressPosition)(int32_t value, int32_t check);
  void (*progressTotal)(int32_t total);
  void (*endProgress)();
  int32_t (*setKeyNow)(SceneObject* object);
  int32_t (*setKeyAtCurrentTime)(SceneObject* object, int32_t channels);
  float (*getCurrentTime)();
  void (*setCurrentTime)(float seconds);
  Surface (*newSurface)();
  int32_t (*initSurface)(Surface surface, int16_t type);
  void (*setSurfaceColor)(Surface surface, float red, float green, float blue);
  void (*setSurfaceName)(Surface surface, ConstStr255Param name);
  int32_t (*uniqueSurfaceName)(StringPtr name, Surface surface);
  void (*addSurface)(Surface surface);
  void (*rgb16ToColor)(FloatColor* out, const RGBColor* in);
  EngStatus (*setAttachment)(SceneObject* object, OSType tag, void* data);
};

// Statuses beyond those of the reader (scene/dxfstate.h).
enum : int32_t {
  kDxfNothing = 4,       // no object to import
  kDxfTableFull = 7,     // an object's vertex or edge table is full
  kDxfTooManyFaces = 8,  // more than 65,535 faces in one object
  kDxfNameOverflow = 9,  // the naming number ran over
};

// The command's argument: whether it carries a path, and the path.
struct DxfCommandRequest {
  int32_t kind;
  int32_t hasPath;
  const char* path;
};

// Asks for the file (unless the request carries a path), imports it and
// adds the result to the scene.
void DxfImportCommand(const DxfCommandRequest* request);
// Fills the request of the table for the path (kind 1, folder reference 0).
// kDxfOk or kDxfNoMemory.
int32_t DxfSetRequestPath(DxfHostTable* table, const char* path);
// 1 on success with the chain in table->result, 0 on failure (reported by
// then; a cancel is not reported).
int32_t DxfImportFile(DxfHostTable* table);
// A new table with every operation set and a cleared request, or null.
DxfHostTable* DxfBuildHostTable();
void DxfFreeHostTable(DxfHostTable* table);
// Through the hook; 0 accepted (the options hold the dialog's values), 1
// cancelled (unchanged).
int32_t DxfOptionsDialog(DxfOptions* options);
// The report of a status: none for 0 and 1, an item of string list 920 for
// 2-9, a beep otherwise.
void DxfReportError(int32_t status);
// The string list 920 item of a status, or 0 when it has none.
int16_t DxfErrorItem(int32_t status);

// The table the running import calls through (null between imports).
DxfHostTable* DxfCurrentHostTable();
void DxfSetCurrentHostTable(DxfHostTable* table);

// The progress operations of the table.  A cancel is 1.
void DxfHostBeginProgress(ConstStr255Param caption);
int32_t DxfHostProgressStep(int32_t delta, int32_t check);
int32_t DxfHostProgressPosition(int32_t value, int32_t check);
void DxfHostProgressTotal(int32_t total);
void DxfHostEndProgress();
