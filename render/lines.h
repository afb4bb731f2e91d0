// The engine's 2D line hook and the lines it draws.
//
// The wireframe drawing and the outline code draw segments through the
// line hook (engine/numeric.h).  The hook draws with the current port's pen,
// except while a 32-bit offscreen port is being drawn into
// (TbBeginOffscreenDraw .. TbEndOffscreenDraw): then it writes the line's
// pixels straight into the offscreen pixels, both ends included.
//
// Packed points carry h in the high 16 bits and v in the low 16 bits.  Grid
// points are packed points on the outline code's 480-unit grid, whose v axis
// runs downwards from 480.
#pragma once

#include <cstdint>

// Fills the engine's line hook source with the calls below; run at start-up
// before EngInstallLineHooks.
void RndInitLineHooks();

// Draws the segment between two packed points.
void EngDrawLineHook(int32_t a, int32_t b);
// h = x x 480, v = 480 - y x 480, both truncated (and held within 16 bits).
int32_t EngFloatToGridPoint(float x, float y);
// x = h / 480, y = (480 - v) / 480.
void EngGridPointToFloat(int32_t point, float* x, float* y);

// The direct line (RndDrawAALineCore).
void RndDrawAALine(int16_t ha, int16_t va, int16_t hb, int16_t vb);
// Writes the line in the foreground colour (0x00RRGGBB) into the current
// 32-bit offscreen port's pixels, both ends included, with an integer error
// term.  When either end lies outside the port rectangle and clip bounds
// shrunk by one pixel, or the current port is not a 32-bit offscreen port,
// the segment is drawn with MoveTo and LineTo instead.
void RndDrawAALineCore(int32_t ha, int32_t va, int32_t hb, int32_t vb);
// The antialiased line: both ends in the full foreground colour; between
// them, walked from both ends towards the middle, the two pixels either side
// of the ideal line get the colour weighted by the line's distance from
// them (RndAAWeight).  Horizontal, vertical and diagonal lines are drawn
// solid.  Ends outside the port rectangle less its last column and row go to
// MoveTo and LineTo.  No part of the program draws with it.
void RndDrawAALine2(int32_t ha, int32_t va, int32_t hb, int32_t vb);
// value x max(weight / 255, 0.25), truncated.
uint8_t RndAAWeight(uint8_t value, int32_t weight);
