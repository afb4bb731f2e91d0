// Navigation drags: a view's camera moved continuously while the user holds
// a control (the camera view's control strip, the tool rollup's jog
// buttons).  Each reported movement becomes camera steps; the view draws in
// the fast box mode meanwhile, and the whole drag is one undoable camera
// edit.
#pragma once

#include <cstdint>

struct View3D;

// The drag kinds: 0 pan, 1 dolly, 2 orbit (camera view), 3 roll (camera
// view), 4 zoom.
void VwDragBegin(int32_t kind, int32_t dx, int32_t dy);
void VwDragMove(int32_t kind, int32_t dx, int32_t dy);
void VwDragEnd(int32_t a, int32_t b, int32_t c);
// The tool rollup's drag callbacks of kinds 2 and 3: phase 0 begin, 1 end,
// 2 move.
void VwDragPhase2(int32_t a, int32_t b, int32_t phase);
void VwDragPhase3(int32_t a, int32_t b, int32_t phase);

// The drag's state (tests).
struct VwDragState {
  int32_t kind;
  int32_t dx;
  int32_t dy;
  int32_t moved;
  int32_t useCameraView;
  int32_t active;
  uint16_t savedMode;
};
const VwDragState* VwGetDragState();
