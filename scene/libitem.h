// Library items: one object of a scene (a camera, a light or a prop)
// written on its own in the scene stream's framing so that it can be
// inserted into other scenes.
//
// An item stream is: the short header (size table of the document with the
// item's counts), the surfaces block (presence word 0 when a surfaces
// section follows, 1 when none does, an extension word, the section of the
// copies of the surfaces the item's keys use), the outlines block (the
// same form), the object tree of the item object with its next-sibling
// link stored as zero, and for a camera its view record.
#pragma once

#include <cstdint>

#include "mac/files.h"
#include "mac/mactypes.h"
#include "engine/outline.h"
#include "engine/surface.h"
#include "scene/document.h"

struct SceneObject;
struct View3D;

// Item kinds, also the file types of item files.
enum : OSType {
  kLibCamera = 0x5743616D,       // 'WCam'
  kLibLight = 0x574C6974,        // 'WLit'
  kLibProp = 0x574F626A,         // 'WObj'
  kLibBackdrop = 0x5742616B,     // 'WBak'
  kLibEnvironment = 0x57456E76,  // 'WEnv'
  kLibCreator = 0x444F3052,      // 'DO0R'
};

enum : int32_t {
  kLibErrNoObject = 0x10000,
  kLibErrKind = 0x40000,
  kLibErrMemory = 0x50000,
  kLibCancelled = -128,
};

// The item object of a kind in the current scene: the first camera, the
// first light of the name, the first object of the name that is neither a
// light nor a camera.  Null with *status 0x10000 (none) or 0x40000 (a kind
// that cannot be written).
SceneObject* LibFindItemObject(OSType kind, ConstStr255Param name, int32_t* status);
// Writes the item of the kind.  A location whose first word holds an open
// file record is written through it (it stays open); otherwise the file at
// the location is replaced through a temporary file, so a failed write
// leaves an existing file as it was.  0, or the first failure.
int32_t LibWriteItem(FileSpec* location, SceneDoc doc, OSType kind, ConstStr255Param name);
// Writes the stream of one item object (a camera with its view record).
// 0x50000 for an outline object without its outline or a camera without
// its view; the module's size table is as it was afterwards.
int32_t LibWriteItemBody(FileRec* file, SceneDoc doc, SceneObject* item, OSType kind,
                         ConstStr255Param caption);
// Reads an item stream of the kind and merges the item into the current
// scene.  The stream's size table is in force only for the read; after a
// failure nothing of the item stays in the scene.  0, -39 for a stream that
// ends early, 0x10000 for a stored number out of range, 0x40000 for a kind
// that holds no item, 0x50000 for memory or a refused surfaces section,
// 0x60000 when the user declines a newer version.
int32_t LibReadItem(FileRec* file, SceneDoc doc, ConstStr255Param caption, OSType kind);
// Merges a read item (taking over the tree, the surface and outline lists
// and, for a camera, its view): equal surfaces are shared, others renamed
// and added; the tree is linked through the merge table and inserted at top
// level.  On failure everything given is freed and the scene is untouched.
int32_t LibMergeItem(SceneDoc doc, SceneObject* item, Surface surfaces, Outline outlines,
                     View3D* view);
// Asks for an item file of the kind and reads it: 0 also when cancelled.
int32_t LibOpenItemFile(SceneDoc doc, OSType kind);
// The get-file chooser for item files (the standard chooser, whatever the
// environment flags say): 0 with the location, -128 when cancelled.
int32_t LibAskItemFile(int32_t typeCount, const OSType* types, FileSpec* out);
// The library folder of a kind (the default folder, the library folder
// name, the kind's folder name) and the kind's folder name; 0x40000 for a
// kind without a folder.
int32_t LibKindStringId(OSType kind, FileSpec* folder, StringPtr name);
// Checks that the kind's folder can be opened (the folder calls of this
// platform always succeed): 0, or 0x40000 for an unknown kind.
int32_t LibCheckFolder(OSType kind);
