// Flattening of cubic and quadratic Bezier segments into straight pieces by
// recursive halving against a tolerance, for imported artwork and glyph
// outlines.
#pragma once

#include "engine/vector.h"

// Receives one flat piece: the sub-segment's control points (4 for a cubic,
// 3 for a quadratic), whose first and last are the ends of the straight
// piece.  Non-zero goes on, 0 stops the whole flattening.
typedef int (*EngFlattenEmitProc)(const Vec2* piece, int points, void* data);

// Halves the segment until each piece is flat within the tolerance or
// `maxDepth` halvings were made (at most 2^maxDepth pieces, in order along
// the curve; the depth is held at 16 at most).  The result is that of the
// last emit: 0 when the callback stopped the flattening, else 1.
//   cubic: flat when both inner points lie within min(tolerance, 0.05 x the
//   chord) of the chord's line;  quadratic: the inner point within the
//   tolerance.
int EngFlattenCubic(const Vec2* segment, float tolerance, EngFlattenEmitProc emit, void* data,
                    int maxDepth);
int EngFlattenQuadratic(const Vec2* segment, float tolerance, EngFlattenEmitProc emit, void* data,
                        int maxDepth);
