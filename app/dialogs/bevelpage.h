// The bevel editor state shared by the bevel page and BevelEditRun: the
// record being edited (kind, both sides, depth (the record's width, 0 to
// 0.1) and height (its depth, 0 to 1)) and the editor kind drawn for it.
#pragma once

#include <cstdint>

#include "engine/bevel.h"

// Editor kinds 1, 2, 3, 4 for record kinds 0 to 3, 6 for kind -1 (the mix
// of two kinds); any other kind gives 1.
int16_t BevelEditorKind(int16_t recordKind);

// Loads the record into the editor; 1 when its kind is not -1, then the
// record is copied back from the editor, unchanged; 0 for kind -1.  The
// owner value is not used.
int16_t BevelEditRun(BevelParams* record, int32_t owner);
