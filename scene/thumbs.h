// Dialog thumbnails and progressive previews.
//
// The surface, light, environment and library dialogs show small previews
// of a sphere under one spot light with the environment being edited.  A
// preview fills in progressively: first in square blocks as large as the
// control, then in blocks of half the size, down to single pixels; each
// step renders blocks until a message is waiting, so the dialog stays
// responsive.  The preview scene is made once at engine start-up (PvwInit)
// and lives to the end of the program (PvwShutdown frees it for tests).
#pragma once

#include <cstdint>

#include "mac/offscreen.h"
#include "mac/ports.h"
#include "mac/regions.h"
#include "platform/base/windef.h"

struct SceneObject;
struct EnvSettings;
struct SurfaceRecord;
typedef SurfaceRecord** Surface;

// What the previews need of the event layer.
struct PvwHooks {
  // 1 when a message is waiting (not removed).  Unset: 0, no message.
  int32_t (*messageWaiting)();
};
extern PvwHooks gPvwHooks;

// The colour of one preview point (x, y in the coordinate window) as three
// floats 0..1.
typedef void (*PvwCallback)(const float point[2], float colour[3], void* userData);

struct ProgressivePreview {
  int32_t state;           // 0 running, 1 idle or complete
  PvwCallback callback;
  void* userData;
  GrafPort* port;          // the dialog's port
  RECT controlRect;        // in the port
  GWorldPtr offscreen;     // what has been rendered, 32 bits
  RECT localRect;          // 0, 0, width, height
  Region region;
  int16_t height, width;
  int16_t initialBlock;    // smallest power of two not below the larger side
  int16_t block;
  int16_t top, left;       // the current block's cell
  int16_t oddRow;
  int16_t notFirstInRow;
  float blockHeight, blockWidth;  // the block in preview units
  float pointX, pointY;    // the current point in preview units
  // The edges in preview units: the shorter side from -1 to 1, the longer
  // one as far again as it is longer (square units).
  float windowLeft, windowTop, windowRight, windowBottom;
  RGBColor eraseColour;
  int32_t stop;            // set by the dialog to end the stepping
};

// --- The preview scene -------------------------------------------------------------
// Makes the preview scene: the default sphere, its spot light, the default
// environment and the preview render settings.  1, or 0 when memory runs out.
int32_t PvwInit();
void PvwShutdown();
// Empties the preview's object list.
void PvwResetState();
// Appends an object (null: the default sphere).  An object that already
// lies in a tree is shown alone (only free-standing objects are chained).
void PvwAddObject(SceneObject* object);
// The preview's environment (null: the defaults) and the area rectangle
// that maps preview coordinates onto the backdrop picture.
void PvwSetEnvironment(const EnvSettings* env, const RECT* area);
// The backdrop picture (set by the environment dialogs), or null; the
// preview takes it over.
void PvwSetBackdropPicture(GWorldPtr picture);
// The colour of one preview pixel with the surface on the sphere; 1.
int32_t PvwRenderPreview(const float point[2], float colour[3], Surface surface);
// The default sphere (tests).
SceneObject* PvwDefaultObject();

// --- Progressive previews ------------------------------------------------------------
// 1 and a new idle record, or 0 when memory runs out.
int32_t PvwCreate(GrafPort* port, const RECT* controlRect, ProgressivePreview** out);
// Restarts from the coarsest block; a null callback keeps the one set.
void PvwStartProgressive(PvwCallback callback, void* userData, ProgressivePreview* record);
void PvwStep(ProgressivePreview* record);
void PvwDrawThumbnail(ProgressivePreview* record);
void PvwDispose(ProgressivePreview* record);
int32_t PvwStubZero();
int32_t AppStubOne();
