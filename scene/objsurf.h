// Surfaces on objects: giving an object a surface with undo, and keeping
// the environment and the other surfaces consistent when a surface leaves
// the scene.
#pragma once

#include <cstdint>

#include "engine/surface.h"

struct SceneObject;

// One surface change.  Its reverse is the same record with the surfaces
// swapped and the add and remove flags swapped.
struct SrfApplyRecord {
  SceneObject* object;
  Surface newSurface;  // kEngInheritSurface to take the parent's
  Surface oldSurface;
  int16_t add;         // newSurface joins the scene's surface list first
  int32_t remove;      // oldSurface leaves the scene's surface list
  int32_t allKeys;     // the change concerns the whole track
  int32_t keyState;    // key mode for the key at `time`
  float time;          // seconds
};

// Key mode given to the keys that lose a surface leaving the scene.
enum : int32_t { kSrfForgetKeyMode = 4096 };

// Gives the record's object its new surface (see the record); with an undo
// kind the reverse is recorded and the document marked modified.  A new
// surface whose name has length byte 255 given to an inheriting object
// stands for "no own surface": the object takes the surface of its surface
// keys around the time (before first), else keeps inheriting.  0, or
// 0x30000 for a missing record or object.
int32_t SrfApplyToObject(SrfApplyRecord* record, int16_t undoKind);
// Redraws the object and the descendants that inherit its surface (surface
// -1, found down through inheriting objects only), with their colours in
// the views; the object's following siblings are not touched.
void ObjPropagateSurface(SceneObject* object);
// After a surface was edited: every object whose own surface, or whose
// surface keys around the current time, hold it gets its keys' display
// colours recomputed and is redrawn with its inheriting descendants; the
// reflection map also invalidates the shaded views.
void SrfRefreshUsers(Surface surface);
// A new surface with the content of a 616-byte stored record (read field by
// field), appended to the current surface list under a name made unique.
// Callbacks come from the map kinds; native references are left null.
// Null for a short record, a layered or mix surface (their channels and
// components are not in the record), or no memory.
Surface SrfNewFromRecord(const uint8_t* record, int32_t size);
// Surfaces that left the scene through an undoable change outlive the
// record that held them until both undo lists are empty (objects of older
// records may still refer to them); this frees them then, and does nothing
// while either list holds a record.  A retired surface that the scene wears
// again (an object came back) rejoins the scene's list at once.  Runs on
// every surface change and after a document's objects are deleted.
void SrfPurgeRetired();
// Hands over a surface that has left the scene and that nothing else owns:
// it is freed at once when both undo lists are empty, else by a later
// SrfPurgeRetired.
void SrfRetire(Surface surface);
// 1 while the surface waits for SrfPurgeRetired.
int32_t SrfIsRetired(Surface surface);
// 1 when the surface is the reflection map, the backdrop surface, or the
// surface of an object or key of the scene.
int32_t EnvUsesSurface(Surface surface);
// Removes every reference to a surface that leaves the scene: the current
// surface takes its place as reflection map, in objects and keys and in
// contour-map surfaces (whose users are then refreshed); the backdrop
// surface becomes none.
void EnvForgetSurface(Surface surface);

// --- Surface library files -------------------------------------------------------

// Asks for a surface library file (types 'LISC' and 'LISl') and reads it:
// the surface list and its kind (2), or null and kind 0 when the user
// cancelled or the file could not be read.  The chosen location is
// remembered; `location` (may be null) gets the remembered one either way.
Surface SrfLibAskOpen(FileSpec* location, int32_t* kind);
// Writes the list as a surface library file.  With `ask` the save chooser
// (type 'LISl', the name proposed) picks the location, which is remembered;
// without it the name replaces the file name of the remembered location.
// 1 written; 0 when cancelled or the write failed.
int32_t SrfLibSaveAs(Surface surfaces, ConstStr255Param name, int32_t ask);
// The location of the last surface library file chosen.
void PicGetLastSpec(FileSpec* out);
