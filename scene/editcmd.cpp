/*
 * Runs the Edit commands and works out what the Edit menu shows. EditCommand tests at that moment
 * whether a clipboard command is allowed, then calls through gEditCmdHooks; undo and redo go
 * straight to the undo functions. EditUpdateEditMenu takes a snapshot from EditGetMenuState and
 * applies it item by item. For Clear, both paths put an active time line before the scene's
 * selected object. The clipboard commands have no effect until their hooks are filled.
 */
#include "scene/editcmd.h"

#include "mac/appstate.h"
#include "mac/menus.h"
#include "mac/resources.h"
#include "scene/clipboard.h"
#include "scene/objedit.h"
#include "scene/undo.h"

EditCmdHooks gEditCmdHooks = {};

namespace {

// Item texts.
enum : int32_t {
  kTxtClearKeys = 12,   // @text 12
  kTxtClearKey = 13,    // @text 13
  kTxtClear = 14,       // @text 14
  kTxtCut = 15,         // @text 15
  kTxtCopy = 16,        // @text 16
  kTxtPaste = 17,       // @text 17
  // Shown while there is no document; Cut, Copy and Paste also keep these texts while the time
  // line is active.
  kTxtItemCut = 20,     // @text 20
  kTxtItemCopy = 21,    // @text 21
  kTxtItemPaste = 22,   // @text 22
  kTxtItemClear = 23,   // @text 23
};

// Indexed by kEditItemUndo to kEditItemClear, so the order must follow that enum; Redo and
// Preferences have no entry here and are reached by command number only.
const int32_t kItemCommand[kEditItems] = {kCmdEditUndo, kCmdEditCut, kCmdEditCopy, kCmdEditPaste,
                                          kCmdEditClear};

bool TimeLineActive() { return gEditCmdHooks.timeLineActive && gEditCmdHooks.timeLineActive(); }

}  // namespace

void EditCommand(int32_t command, int32_t argument) {
  switch (command) {
    case kCmdEditCopy:
      if (EditCanCopy() && gEditCmdHooks.copy) gEditCmdHooks.copy();
      break;
    case kCmdEditCut:
      if (EditCanCut() && gEditCmdHooks.cut) gEditCmdHooks.cut();
      break;
    case kCmdEditPaste:
      if (EditCanPaste() && gEditCmdHooks.paste) gEditCmdHooks.paste();
      break;
    case kCmdEditClear:
      // An active time line takes Clear even when timeLineClear is unset, so the object selected
      // in the scene is not deleted by mistake.
      if (TimeLineActive()) {
        if (gEditCmdHooks.timeLineClear) gEditCmdHooks.timeLineClear(argument);
      } else if (EditCanClear()) {
        if (gEditCmdHooks.deleteSelected)
          gEditCmdHooks.deleteSelected();
        else
          EditDeleteSelected();
      }
      break;
    case kCmdEditUndo:
      UndoUndo();
      break;
    case kCmdEditRedo:
      UndoRedo();
      break;
    case kCmdEditPreferences:
      if (gEditCmdHooks.runPreferences && gEditCmdHooks.runPreferences() == 1 &&
          gEditCmdHooks.refreshViews)
        gEditCmdHooks.refreshViews();
      break;
    default:
      break;
  }
}

void EditGetMenuState(EditMenuState* out) {
  if (!out) return;
  // These texts serve the early returns below; the last branch replaces all four.
  TbGetString(kTxtItemCut, out->text[kEditItemCut]);
  TbGetString(kTxtItemCopy, out->text[kEditItemCopy]);
  TbGetString(kTxtItemPaste, out->text[kEditItemPaste]);
  TbGetString(kTxtItemClear, out->text[kEditItemClear]);
  UndoMenuText(0, out->text[kEditItemUndo]);
  out->enabled[kEditItemUndo] = UndoCanUndo() ? 1 : 0;
  if (TbTestModeFlags(MODE_NO_DOCUMENT)) {
    TbGetString(kTxtCantUndo, out->text[kEditItemUndo]);
    for (int32_t i = 0; i < kEditItems; ++i) out->enabled[i] = 1;
    return;
  }
  if (TimeLineActive()) {
    out->enabled[kEditItemCut] = out->enabled[kEditItemCopy] = out->enabled[kEditItemPaste] = 1;
    int32_t single = 0;
    int32_t keys = gEditCmdHooks.timeLineKeysSelected ? gEditCmdHooks.timeLineKeysSelected(&single) : 0;
    TbGetString(single ? kTxtClearKey : kTxtClearKeys, out->text[kEditItemClear]);
    out->enabled[kEditItemClear] = keys ? 0 : 1;
    return;
  }
  out->enabled[kEditItemCut] = EditCanCut();
  out->enabled[kEditItemCopy] = EditCanCopy();
  out->enabled[kEditItemPaste] = EditCanPaste();
  out->enabled[kEditItemClear] = EditCanClear();
  TbGetString(kTxtCut, out->text[kEditItemCut]);
  TbGetString(kTxtCopy, out->text[kEditItemCopy]);
  TbGetString(kTxtPaste, out->text[kEditItemPaste]);
  TbGetString(kTxtClear, out->text[kEditItemClear]);
}

void EditUpdateEditMenu() {
  EditMenuState state;
  EditGetMenuState(&state);
  for (int32_t i = 0; i < kEditItems; ++i) {
    // No menu is passed, so the command number alone names the item.
    SetMenuItemText(nullptr, kItemCommand[i], state.text[i]);
    if (state.enabled[i]) EnableItem(nullptr, kItemCommand[i]);
    else DisableItem(nullptr, kItemCommand[i]);
  }
}
