// Bevel profiles of extruded outlines and 3D text, and glyph outlines
// turned into contours.
//
// A profile runs from the front face (y = 1) to the back face (y = -1); its
// x is how far the wall is pushed out from the outline.  It is made from one
// of seven base shapes scaled by the bevel parameters.
#pragma once

#include <cstdint>

#include "engine/contour.h"
#include "engine/status.h"
#include "mac/mactypes.h"

// The bevel parameters.  Stored (12 bytes, inside the outline header) as
// kind (16 bits), both sides (16 bits), width (float), depth (float).
struct BevelParams {
  int16_t kind;       // base shape 0..6; -1 after blending two different kinds
  int16_t bothSides;  // 1: mirrored at the back too; 0: front only
  float width;        // scale of the shape's x
  float depth;        // scale of the shape's 1 - y
};

enum : int16_t {
  kBevelNone = 0,
  kBevelChamfer = 1,
  kBevelFaceted = 2,
  kBevelConvexRound = 3,
  kBevelConcaveRound = 4,
  kBevelSquareStep = 5,
  kBevelDoubleStep = 6,
  kBevelBlended = -1,
};

// Kind 0, both sides, width 0.1, depth 0.2.  Nothing for null.
void OlsBevelDefaults(BevelParams* params);
// kind: a's, or -1 when the kinds differ; both sides: a's, or 1 when they
// differ; width and depth: a·(1 - t) + b·t.  Nothing when a record is missing.
void OlsBlendProfiles(BevelParams* out, const BevelParams* a, const BevelParams* b, float t);
// A new allocated contour of the profile of these parameters (free it with
// EngDisposeContours), or null when memory runs out.  A kind outside 0..6
// takes shape 0.
Contour* OlsDefaultProfile(const BevelParams* params);

// The glyph point block the font bridge fills: point count (16 bits),
// contour count (16 bits), then 8 bytes a point: on-curve byte (1 on the
// outline, 0 a control point), a reserved byte, the point's contour index
// (16 bits), x and y (16 bits each) in the font manager's units; all
// little-endian.
enum : int32_t { kGlyphBlockHeader = 4, kGlyphPointSize = 8 };

// A block for `pointCount` points (pointCount·8 + 4 bytes) with its point
// count set and contour count 0; null for a negative count or no memory.
Ptr TextNewGlyphBlock(int16_t pointCount);
void TextFreeGlyphBlock(Ptr block);
void TextSetGlyphContourCount(Ptr block, int16_t contours);
void TextSetGlyphPoint(Ptr block, int index, uint8_t onCurve, int16_t contour, int16_t x, int16_t y);

// The glyph's contours in engine units (font units × 0.001): a chain of
// allocated contours (free with EngDisposeContours), or null for no points,
// a malformed block or no memory.  Every contour is closed by a copy of its
// first point and runs counter-clockwise for an outer shape.  With
// `flatten`, control points are replaced by flattened curve pieces (two
// control points between on-curve points are one cubic segment, as the font
// manager hands curves out; any other control point is a quadratic one,
// with implied on-curve midpoints between successive ones), the contours
// are sorted by box area and each starts at its point of smallest |x| + |y|.
Contour* TextGlyphPointsToContours(Ptr block, int flatten);

// The outline path of Type 1 fonts does not exist on this platform: the
// outline of a character always fails with 0x2C20000 and no contours, the
// advance is 0 with result 0, and no Type 1 font is available.
enum : EngStatus { kType1NoOutline = 0x2C20000 };
EngStatus TextCurveToContour(const void* font, int character, Contour** out);
EngStatus TextType1CharAdvance(const void* font, int character, float* advance);
int TextType1Available(const void* font);
// The engine status of a Type 1 error number.
EngStatus TextType1Status(int error);
