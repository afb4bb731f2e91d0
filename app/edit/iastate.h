// The pick-ray settings of the interaction: the pixel size of the view for
// which rays are made, the pick point, the pick-ray mode and the
// record-all-hits switch.  The ray tracer reads them through its hook table
// (render/rayhooks.h), which EditInstallRayHooks fills.
#pragma once

#include <cstdint>

// Records the size (width in columns, height in rows) of the ray view.
void IaSetDragOrigin(int16_t width, int16_t height);
void IaGetDragOrigin(int16_t* width, int16_t* height);
// Prepares the ray camera for the recorded size and gives every object of
// the scene its own copy (RndSetupRayCamera, RndTransformCameraToObjects).
void IaComputeDragStep();
// The pick-ray mode; setting it also sets the renderer's box-picking switch
// to the same value.
void IaSetPickRays(int32_t on);
int32_t IaGetPickRays();
// The pick point (row v, column h); read back packed, h high and v low.
void IaSetDragMode(int16_t v, int16_t h);
int32_t IaGetPickPoint();
// The record-all-hits switch.
void IaSetConstraint(int32_t on);
int32_t IaGetConstraint();
// Back to the start values: size 0 x 0, point (0, 0), both switches off.
void IaResetRayState();

// Fills the ray tracer's hooks with the calls above.
void EditInstallRayHooks();
