// Menu item texts and the Undo/Redo command state.
#include "mac/menus.h"

#include <cstring>

#include "mac/resources.h"
#include "mac/shellhooks.h"

namespace {

constexpr int16_t kStandardViewMenu = 10;
constexpr int32_t kStandardViewTextBase = 10100;  // @text 10101-10107

bool IsUndoRedo(int32_t item) { return item == kCmdUndo || item == kCmdRedo; }

// A request made while the frame or its hook is absent is dropped, not remembered for later.
void SetDisabled(int32_t item, int32_t disabled) {
  const TbShellHooks& hooks = TbGetShellHooks();
  if (!IsUndoRedo(item) || !TbSceneFrameWindow() || !hooks.setCommandDisabled) return;
  hooks.setCommandDisabled(item, disabled);
}

}  // namespace

void GetMenuItemText(int16_t menu, int16_t item, StringPtr out) {
  if (!out) return;
  if (menu == kStandardViewMenu) {
    TbGetString(kStandardViewTextBase + item, out);
    return;
  }
  // Pascal string: the length byte 5, then five characters and no terminating zero, so out needs
  // at least 6 bytes here.
  out[0] = 5;
  std::memcpy(out + 1, "Bogus", 5);
}

void EnableItem(Handle, int32_t item) { SetDisabled(item, 0); }

void DisableItem(Handle, int32_t item) { SetDisabled(item, 1); }

void SetMenuItemText(Handle, int32_t item, ConstStr255Param text) {
  const TbShellHooks& hooks = TbGetShellHooks();
  if (!IsUndoRedo(item) || !TbSceneFrameWindow() || !hooks.setCommandText) return;
  // A length byte is at most 255, so the longest text plus its zero exactly fills the 256 bytes.
  char buffer[256];
  size_t length = text ? text[0] : 0;
  if (length) std::memcpy(buffer, text + 1, length);
  buffer[length] = 0;
  // The buffer dies on return, so a hook that keeps the text must copy it; null text arrives as
  // "".
  hooks.setCommandText(item, buffer);
}
