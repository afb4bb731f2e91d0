// The 2D world-to-screen mapping that outline drawing and the wireframe
// views draw through: a world window (y up) over a screen viewport (y down).
//
// The mapping is module state: whoever draws next sets the window and the
// viewport first, and they stay until set again.  The engine's mapping calls
// are meant to forward here, so that there is one mapping for the program.
#pragma once

#include <cstdint>

struct TbWorldWindow {
  float left, top, right, bottom;
};

// Each setter recomputes the scale and offset from the stored window and
// viewport.  The window must have a non-zero width and height before a
// point is mapped.
void TbSetWorldWindow(float left, float top, float right, float bottom);
// Top-left and bottom-right packed points (h high, v low).
void TbSetScreenViewport(int32_t topLeft, int32_t bottomRight);
void TbGetWorldWindow(TbWorldWindow* out);
void TbGetScreenViewport(int32_t* topLeft, int32_t* bottomRight);
// The packed screen point of a world point, rounded to the nearest pixel
// (floor of value + 0.5); a result beyond 16 bits is held at its end.
int32_t TbWorldToScreenPoint(float x, float y);
// The world point of a packed screen point.
void TbScreenToWorldPoint(int32_t point, float* x, float* y);
