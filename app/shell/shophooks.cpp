// The editor's hook table and its unset answers.
#include "app/shell/shophooks.h"


// Lets the editor call functions supplied from outside through one table of pointers. Each wrapper
// tests its pointer first, so an unset hook does nothing or gives a fixed answer, and callers need
// no test of their own.
ShopEditorHooks gShopHooks = {};
const char* ShopImportFileName = nullptr;

// The table is copied, so the caller's need not outlive the call; null empties it and brings back
// the unset answers.
void ShopSetHooks(const ShopEditorHooks* hooks) { gShopHooks = hooks ? *hooks : ShopEditorHooks{}; }

ShopUndoStack* ShopHookUndoStack() { return gShopHooks.undoStack ? gShopHooks.undoStack() : nullptr; }
void ShopHookSelectTool(int32_t tool, int32_t pointAdding) {
  if (gShopHooks.selectTool) gShopHooks.selectTool(tool, pointAdding);
}
void ShopHookUpdateShapeState() {
  if (gShopHooks.updateShapeState) gShopHooks.updateShapeState();
}
void ShopHookBeginBusy(int32_t cursor) {
  if (gShopHooks.beginBusy) gShopHooks.beginBusy(cursor);
}
void ShopHookEndBusy(int32_t text) {
  if (gShopHooks.endBusy) gShopHooks.endBusy(text);
}
void* ShopHookSelectedItem() { return gShopHooks.selectedItem ? gShopHooks.selectedItem() : nullptr; }
bool ShopHookSelectionLive() { return gShopHooks.selectionLive && gShopHooks.selectionLive() != 0; }
void ShopHookMarkForUpdate(void* item) {
  if (item && gShopHooks.markForUpdate) gShopHooks.markForUpdate(item);
}
// Unlike the other yes-or-no hooks, this one answers true when unset.
bool ShopRulersShown() { return gShopHooks.rulersShown ? gShopHooks.rulersShown() != 0 : true; }
GWorldPtr ShopViewOffscreen() { return gShopHooks.viewOffscreen ? gShopHooks.viewOffscreen() : nullptr; }
bool ShopRightButton() { return gShopHooks.rightButton && gShopHooks.rightButton() != 0; }
void ShopEnableToolButton(int32_t id, bool enable) {
  if (gShopHooks.enableToolButton) gShopHooks.enableToolButton(id, enable ? 1 : 0);
}
int32_t ShopHookRunPropertyDialog(int32_t templ, int32_t mode) {
  return gShopHooks.runPropertyDialog ? gShopHooks.runPropertyDialog(templ, mode) : 0;
}
void ShopHookBindViewPort(WindowPtr port) {
  if (gShopHooks.bindViewPort) gShopHooks.bindViewPort(port);
}

// The name is handed out once: a second call returns null until it is set again. Only the pointer
// is passed on, so the text must stay alive.
const char* ShopTakeImportFileName() {
  const char* name = ShopImportFileName;
  ShopImportFileName = nullptr;
  return name;
}
