// Calls shared by the object editing commands: pushing an undo record so
// that its data is freed exactly once, and the text dialog run.
#pragma once

#include <cstdint>

#include "scene/undo.h"

// Pushes the record.  True when the undo manager took the data (it frees it
// from then on, possibly at once when no undo levels are kept); false when
// no record could be made and the caller still owns the data.  The
// refers-to routine must answer 1 for the data itself.
bool ObjEditPushUndo(UndoApplyProc apply, void* data, UndoFreeProc free, UndoRefersProc refersTo,
                     int16_t kind);

struct SceneObject;

// TextObjectInfo that also tells whether the dialog changed the text
// (*changed 1 on OK).
int32_t TextObjectInfoRun(SceneObject* head, int32_t* changed);
