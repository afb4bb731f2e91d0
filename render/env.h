// The scene environment: the part of a scene that belongs to no object.
// The ambient light, the background colour (toward which fog also fades and
// which rays leaving the scene see without a reflection map), the fog, the
// backdrop picture drawn behind the scene and the reflection map.
//
// The engine keeps one current copy; each scene document keeps its own and
// swaps it in when it becomes current.  The renderers read it while shading,
// the views draw the backdrop with it and the scene stream stores it.
#pragma once

#include <cstdint>

#include "engine/colour.h"
#include "engine/status.h"
#include "engine/vector.h"
#include "mac/mactypes.h"
#include "mac/ports.h"
#include "mac/rects.h"

struct SurfaceRecord;
typedef SurfaceRecord** Surface;

enum : int32_t {
  kBackdropCentred = 1,   // centred in the view at the picture's size
  kBackdropTopLeft = 2,   // at the view's top-left at the picture's size
  kBackdropStretched = 3, // the whole view rectangle
};

struct EnvSettings {
  FloatColor ambient;     // 0.1, 0.1, 0.1
  void* ambientKeys;      // key list of the ambient colour, null for none
  FloatColor background;  // 0, 0, 0: also the fog colour
  Surface backdrop;       // null for none
  int32_t placement;      // kBackdropCentred .. kBackdropStretched
  Surface reflection;     // null for none
  int32_t fogOn;
  float fogStart;         // 0
  float fogRange;         // 20
};

// The fog as the scene stream stores it: 12 bytes, little-endian, on (i32),
// start (f32), range (f32).
struct FogRecord {
  int32_t on;
  float start;
  float range;
};
enum : int32_t { kFogRecordSize = 12 };

void EnvInitDefaults(EnvSettings* settings);
void EnvGetSettings(EnvSettings* out);
// Copies the record in; with `reload` non-zero the backdrop picture is
// loaded again.
void EnvSetSettings(const EnvSettings* settings, int32_t reload);
void EnvGetAmbient(FloatColor* out);
void EnvGetFogColour(FloatColor* out);
void EnvSetFogColour(const FloatColor* colour);
// Sets the backdrop surface (null for none) and reloads the picture.
void EnvSetBackdrop(Surface surface);
Surface EnvGetBackdrop();
// The loaded backdrop picture, or null.
Picture EnvGetBackdropPicture();
// Frees the loaded backdrop picture (shut-down, tests).
void EnvReleaseBackdrop();
// The backdrop's destination in the view rectangle for a picture frame,
// by the placement (1 centred, 2 top-left, 3 stretched); another placement
// is taken as centred.
void EnvBackdropDestination(const RECT* view, const RECT* frame, int32_t placement, RECT* out);
// Paints the background colour over the rectangle (or the region when
// given) on the current port, then, with a loaded picture and the picture
// flag, draws the picture at its placement.  A region narrows the clip
// while the picture is drawn.
void EnvDrawBackdrop(const MacRect* view, Region region, int32_t pictureFlag);
// The reflection map; -1 (as a surface value) clears it.
void EnvSetReflectionMap(Surface surface);
Surface EnvGetReflectionMap();
// The reflection map's colour in a direction; 0, or the surface
// evaluation's failure.  Without a reflection map the background colour.
EngStatus EnvSampleReflection(const Vec3* direction, FloatColor* out);
int32_t EnvGetFogOn();
// Fades the colour toward the background colour: nothing when fog is off or
// the distance lies before the fog start, the background colour at the
// start plus the range and beyond, a linear blend between.
void EnvApplyFog(FloatColor* colour, float distance);
void EnvFogRecordDefaults(FogRecord* out);
void EnvGetFogRecord(const EnvSettings* settings, FogRecord* out);
void EnvSetFogRecord(EnvSettings* settings, const FogRecord* fog);
// The stored 12 bytes.
void EnvWriteFogRecord(const FogRecord* fog, uint8_t out[kFogRecordSize]);
// 0, or 0x10000 when fewer than 12 bytes are given (the record is then
// left at its defaults).
EngStatus EnvReadFogRecord(const uint8_t* in, int32_t size, FogRecord* out);
