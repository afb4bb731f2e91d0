// The outline workshop editor's calls up into its document, view, frame and
// toolbox.  Those layers fill the table when they exist; tests script it.
// Every hook left unset gives the "nothing done" answer written beside it.
#pragma once

#include <cstdint>

#include "mac/mactypes.h"
#include "mac/offscreen.h"
#include "mac/ports.h"

struct ShopUndoStack;

struct ShopEditorHooks {
  // The undo stack of the document of the current editing window.  Unset:
  // null, the undo calls record nothing.
  ShopUndoStack* (*undoStack)();
  // Selects a tool of the Shop document (also showing or hiding the node
  // toolbox) with the point-adding mode on or off.  Unset: the editor keeps
  // the tool id itself (ShopSetToolId) and nothing else happens.
  void (*selectTool)(int32_t tool, int32_t pointAdding);
  // The Shop view updates its item state after a committed edit.  Unset:
  // nothing.
  void (*updateShapeState)();
  // The view shows cursor `cursor` for a drag; EndBusy restores its cursor
  // with status text `text`.  Unset: nothing.
  void (*beginBusy)(int32_t cursor);
  void (*endBusy)(int32_t text);
  // The view's selected container item, whether that selection is live, and
  // marking the item for update from the shapes.  Unset: no item, not live,
  // nothing.
  void* (*selectedItem)();
  int32_t (*selectionLive)();
  void (*markForUpdate)(void* item);
  // The view's rulers switch.  Unset: rulers shown.
  int32_t (*rulersShown)();
  // The view's offscreen (the trace picture is drawn into it).  Unset: none.
  GWorldPtr (*viewOffscreen)();
  // ShopRightButton: 1 after a right press, 0 after a left one.  Unset: 0.
  int32_t (*rightButton)();
  // Enables (1) or disables (0) a button of the node toolbox.  Unset:
  // nothing is enabled (no toolbox).
  void (*enableToolButton)(int32_t id, int32_t enable);
  // Runs the property tab dialog of template `templ` in mode `mode` with the
  // Shop frame as parent, modally; its result.  Unset: no dialog, 0.
  int32_t (*runPropertyDialog)(int32_t templ, int32_t mode);
  // Binds the Shop view to the port of the newly current editing window.
  // Unset: nothing.
  void (*bindViewPort)(WindowPtr port);
};

extern ShopEditorHooks gShopHooks;
// Copies the table; null clears every hook.
void ShopSetHooks(const ShopEditorHooks* hooks);

// The hooks with their unset answers.
ShopUndoStack* ShopHookUndoStack();
void ShopHookSelectTool(int32_t tool, int32_t pointAdding);
void ShopHookUpdateShapeState();
void ShopHookBeginBusy(int32_t cursor);
void ShopHookEndBusy(int32_t text);
void* ShopHookSelectedItem();
bool ShopHookSelectionLive();
void ShopHookMarkForUpdate(void* item);
bool ShopRulersShown();
GWorldPtr ShopViewOffscreen();
bool ShopRightButton();
void ShopEnableToolButton(int32_t id, bool enable);
int32_t ShopHookRunPropertyDialog(int32_t templ, int32_t mode);
void ShopHookBindViewPort(WindowPtr port);

// A file the next artwork import takes without asking (a dropped file, an
// item's temporary file); null otherwise.  The artwork import takes it once
// (ShopTakeImportFileName answers it and clears it).
extern const char* ShopImportFileName;
const char* ShopTakeImportFileName();
