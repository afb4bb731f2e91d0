// Small numeric helpers shared by the engine and its callers, and the slots
// of the engine's 2D line hooks.
#pragma once

#include <cstdint>

#include "engine/vector.h"

struct FRect;

// 1 when |a - b| <= tolerance, else 0.
int EngNearlyEqual(float a, float b, float tolerance);
// 1 when the points are exactly equal, else 0.
int EngPointsEqual2(float x1, float y1, float x2, float y2);
int EngPointsEqual3(float x1, float y1, float z1, float x2, float y2, float z2);
// 1 when the point lies strictly inside the y-up rectangle
// (left < x < right, bottom < y < top); points on an edge are outside.
int EngPointInFRect(const Vec2* point, const FRect* rect);
// b when |reference - a| > |reference - b|, else a (a tie gives a).
float EngNearerValue(float reference, float a, float b);
// ASCII a..z to A..Z; every other value unchanged.
int EngToUpper(int c);
// A minimal decimal reader: leading white space, an optional sign, digits,
// an optional point and more digits.  It stops at the first other character
// and reads no exponent; an empty number (or no text) gives 0.
float EngParseFloat(const char* text);

// The 2D line hooks.  Packed screen points carry h in the high 16 bits and
// v in the low 16 bits.  The line hook draws the segment between two such
// points; EngDrawLine2D draws through it.  The two grid conversions (the
// outline code's 480-unit grid) are kept in slots that nothing reads.
typedef void (*EngLineHookProc)(int32_t a, int32_t b);
typedef int32_t (*EngFloatToGridProc)(float x, float y);
typedef void (*EngGridToFloatProc)(int32_t point, float* x, float* y);

struct EngLineHooks {
  EngLineHookProc drawLine;
  EngFloatToGridProc floatToGrid;
  EngGridToFloatProc gridToFloat;
};

// The drawing layer's line calls, filled by the renderer when it starts; an
// entry left null installs no hook (lines are then not drawn).
extern EngLineHooks gEngLineHookSource;

// Called once at engine start-up: installs the renderer's line drawer as the
// line hook and keeps the two grid conversions in their slots.
void EngInstallLineHooks();
// The installed hooks (null until installed).
const EngLineHooks* EngGetLineHooks();
