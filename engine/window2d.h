// Float rectangles and the engine's calls on the 2D world-to-screen mapping,
// through which the outline editor and the wireframe views draw.
//
// There is one mapping for the whole program, kept by the compatibility
// layer (mac/worldmap.h) so that its rectangle helpers map through the same
// window; the calls here forward to it.  Whoever draws next (render set-up,
// the outline editor, the event loop) sets the world window and the screen
// viewport first, and it stays until set again.
#pragma once

#include <cstdint>

#include "engine/vector.h"
#include "mac/rects.h"

// A float rectangle with y pointing up: top is greater than bottom.
struct FRect {
  float left, top, right, bottom;
};

// Packed screen points: h in the high 16 bits, v in the low 16 bits.
inline int32_t EngPackPoint(int16_t h, int16_t v) { return TbPackPoint(h, v); }
inline int16_t EngPointH(int32_t p) { return TbPointH(p); }
inline int16_t EngPointV(int32_t p) { return TbPointV(p); }

void FRectSet(FRect* r, float left, float top, float right, float bottom);
// Stores the values in the platform rectangle's order top, left, bottom,
// right.
void EngMacRectSet(MacRect* r, int16_t left, int16_t top, int16_t right, int16_t bottom);
// Shrinks the rectangle about its centre to the aspect height/width; it
// never grows.
void FRectFitAspect(FRect* r, float aspect);
void FRectOffset(FRect* r, float dx, float dy);
// Keeps width and height and centres the rectangle on (0, 0).
void FRectCentreAtOrigin(FRect* r);
Vec2 FRectCentre(const FRect* r);

// The world window and the screen viewport (top-left and bottom-right
// packed points); each setter recomputes the mapping.  The window must have
// a non-zero width and height before a point is mapped.
void EngSetWorldWindow(float left, float top, float right, float bottom);
void EngSetScreenViewport(int32_t topLeft, int32_t bottomRight);
void EngGetWorldWindow(FRect* out);
void EngGetScreenViewport(int32_t* topLeft, int32_t* bottomRight);

// World to screen rounds to the nearest pixel; a result beyond the 16-bit
// range is held at its end.
void EngWorldToScreen(const Vec2* world, int32_t* out);
void EngScreenToWorld(int32_t point, Vec2* out);
int32_t EngWorldToScreenPoint(Vec2 world);
Vec2 EngScreenToWorldPoint(int32_t point);
// Maps both ends to the screen and draws through the installed line hook;
// no clipping is done here.
void EngDrawLine2D(Vec2 a, Vec2 b);
