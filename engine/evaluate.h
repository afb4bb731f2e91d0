// Evaluation of the scene at the current time: every object takes its
// transform, per-type values and surface from the keys around the time;
// then the world matrices, the lights and cameras and the animated picture
// maps follow, and the listeners hear that the scene was evaluated.
#pragma once

#include <cstdint>

#include "engine/keys.h"
#include "engine/object.h"

// The weights of the segment being evaluated (w0 the previous key's).
double EngSegmentWeight0();
double EngSegmentWeight1();
// The surface weights of the last surface blend.
float EngSurfaceWeight0();
float EngSurfaceWeight1();

EngStatus EngPrepareScene();
EngStatus EngEvaluateScene(SceneObject* start);
// `skip` holds the channels left as they are (kKeyTransform, kKeySurface,
// kKeyTypeData).
EngStatus EngEvaluateObject(SceneObject* object, int32_t skip);
EngStatus EngBlendTypeBlock(SceneObject* object, AnimKey previous, AnimKey next);
void EngEvaluateSurfaceChannel(SceneObject* object, float time);
void EngBlendKeySurfaces(SceneObject* object, AnimKey previous, AnimKey next);
EngStatus EngUpdateLightsAndCameras(SceneObject* object, int32_t* control, void* user);
void EngAdvancePictureSequences();
