// The selection: a list of selected scene objects, or the mark that the
// whole scene is selected.  Every change is broadcast so that the views and
// the time line follow.
#pragma once

#include <cstdint>

#include "engine/object.h"

enum : int32_t {
  kSelectionWholeScene = 0x1,
  kSelectionGrowth = 20,
};

EngStatus EngSelectObject(SceneObject* object);
int32_t EngSelectWholeScene();
int32_t EngSelectionFlags();
void EngNotifySelection(void* data);
void EngClearSelection();
SceneObject* EngGetSelected(int32_t index);
// callback(object, user, address of the control word); a control word of 2
// stops after that object.
typedef int32_t (*EngSelectionProc)(SceneObject* object, void* user, int16_t* control);
int32_t EngForEachSelected(EngSelectionProc callback, void* user);
int32_t EngIsSelected(const SceneObject* object);
int32_t EngSelectionCount();
int32_t EngSelectionCapacity();
