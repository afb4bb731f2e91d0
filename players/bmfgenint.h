// The generator's state, shared by the generator, its output operations and
// the generator device.
#pragma once

#include "gdiutils/gdufill.h"
#include "players/bmfgen.h"
#include "players/bmfout.h"

struct BmfGenerator {
  void* context;               // the text client's stream, null with a client table
  BmfGenOptions options;
  const BmfOutputOps* ops;
  void* self;                  // passed as the operations' last argument
  FillRecord pendingFill;      // the fill and outline of the pieces being written
  OutlineRecord pendingOutline;
  int fillReplaced;
  RECT textBounds;             // the text group being written; all zero outside one
};

// The process-wide replacement for fills the client does not take: uniform
// CMYK percent 0, 0, 0, 50.
const FillRecord* BmfReplacementFill();
