// The Edit menu of the scene: the command dispatcher and the items' texts
// and states.  The clipboard commands live with the edit undo records of the
// interactive editing layer, which fills gEditCmdHooks at start-up.
#pragma once

#include <cstdint>

#include "mac/mactypes.h"

// Command numbers of the Edit menu.
enum : int32_t {
  kCmdEditCopy = 57634,
  kCmdEditCut = 57635,
  kCmdEditPaste = 57637,
  kCmdEditUndo = 57643,
  kCmdEditRedo = 57644,
  kCmdEditClear = 32778,
  kCmdEditPreferences = 32798,
};

struct EditCmdHooks {
  // The clipboard commands.  Unset: nothing done.
  int32_t (*cut)();
  int32_t (*copy)();
  int32_t (*paste)();
  // The deletion of the selected object.  Unset: EditDeleteSelected
  // (scene/objedit.h).
  int32_t (*deleteSelected)();
  // 1 while the time-line window is the active window.  Unset: 0.
  int32_t (*timeLineActive)();
  // The time line deletes its selected keys.  Unset: nothing.
  void (*timeLineClear)(int32_t argument);
  // 1 while keys are selected in the time line; `single` is set when one
  // key is.  Unset: 0.
  int32_t (*timeLineKeysSelected)(int32_t* single);
  // The preferences dialog; 1 on OK.  Unset: 0.
  int32_t (*runPreferences)();
  // Redraws and invalidates the views after the preferences changed.
  // Unset: nothing.
  void (*refreshViews)();
};
extern EditCmdHooks gEditCmdHooks;

// Runs an Edit command by number; other numbers do nothing.
void EditCommand(int32_t command, int32_t argument);

// The items of the Edit menu: Undo, Cut, Copy, Paste, Clear.
enum : int32_t { kEditItemUndo, kEditItemCut, kEditItemCopy, kEditItemPaste, kEditItemClear, kEditItems };
struct EditMenuState {
  Str255 text[kEditItems];
  int32_t enabled[kEditItems];
};
// What the Edit menu shows now.
void EditGetMenuState(EditMenuState* out);
// Sets the Edit items' texts and states (on this platform only the Undo
// item's reach the scene frame).
void EditUpdateEditMenu();
