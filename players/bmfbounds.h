// The bounds pass of the text-metafile reader: reads a whole document with
// a table of its own and adds the points of every drawing record to a box.
// Text is estimated from its character count, not measured with fonts.
// Used by the header reader when the header carries no extent.
#pragma once

#include <cstdint>

#include "platform/mmio/mmio.h"

// Fills box (left, top, right, bottom, y up; file units times the mapping
// factor in force at each record) from the stream's position; the stream is
// put back.  0 (also when the stream cannot be flushed or put back, with the
// box then as far as it got or empty), or the reader's result.
uint16_t BmfBoundsPass(HMMIO stream, RECT* box);
