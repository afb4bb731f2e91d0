// Light blocks and the light list.  A light object (type 12) carries a
// LightBlock: kind, colour, spot values and the world position and
// direction refreshed from the object at each scene preparation.  The
// blocks of the scene's lights are chained in one global list that the
// shading walks.
#pragma once

#include <cstdint>

#include "engine/colour.h"
#include "engine/object.h"
#include "engine/status.h"

enum : int16_t { kLightPoint = 0, kLightDirectional = 1, kLightSpot = 2 };
enum : int32_t { kLightStoredSize = 188 };

struct LightBlock {
  LightBlock* next;     // the light list
  int16_t kind;
  SceneObject* owner;   // the light object
  FloatColor colour;
  Vec3 position;        // the owner's origin in world space
  Vec3 direction;       // the owner's local -z axis in world space, unit
  float value;          // carried in keys, not used by the shading
  float spotExponent;
  float coneCosine;     // points outside the cone get no light from a spot
  float intensity;
  int16_t editorSwitch;  // set by the light editor; not acted on
  uint8_t reserved[122];
};

LightBlock* EngNewLight(int16_t kind);
EngStatus EngFreeLight(LightBlock* light);
// Frees the block (not taken off the list); low word 1 when the list still
// holds lights.
int32_t EngDisposeLight(LightBlock* light);
LightBlock* EngGetLightList();
void EngSetLightList(LightBlock* first);
void EngAddLight(LightBlock* light);
void EngAppendLight(LightBlock** head, LightBlock* light);
void EngDetachLight(LightBlock* light);
int16_t EngCountLights();
LightBlock* EngLastLight();
LightBlock* EngLightBefore(const LightBlock* light);
LightBlock* EngFindLightByName(ConstStr255Param name);

// The 188 stored bytes; the next and owner words are written as marks
// (0 null, 1 set) and read back as null.
void EngWriteLightRecord(const LightBlock* light, uint8_t out[kLightStoredSize]);
void EngReadLightRecord(const uint8_t in[kLightStoredSize], LightBlock* light);
