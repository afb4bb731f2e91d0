// Default geometry of a new object by its type: the creation tools build
// an object, then give it the meshes and blocks of its kind here.
#pragma once

#include <cstdint>

struct SceneObject;

// Types 7 and 16: the default extrusion; 8: the default lathe; 12: a new
// point light attached with its own surface, marker flag 0x20 and size 0.6
// on every axis; 13: a camera view (kind 7) attached as the camera block,
// the scratch surface, the camera placed from the object, scale 1.5 on
// every axis and flag 0x20.  Other types: nothing.  1 in the low 16 bits on
// success; 0 there on failure, with the error in the high bits (0x30000 for
// no object, 0x50000 when memory runs out).
int32_t ObjRebuildMesh(SceneObject* object);
