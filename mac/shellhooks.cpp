// The shell's hook table.
#include "mac/shellhooks.h"

namespace {
TbShellHooks gShellHooks = {};
}

void TbSetShellHooks(const TbShellHooks* hooks) { gShellHooks = hooks ? *hooks : TbShellHooks{}; }

// The reference shows later changes to the table too. Hooks in it may be null, so test each one
// before calling it.
const TbShellHooks& TbGetShellHooks() { return gShellHooks; }

HWND TbSceneFrameWindow() { return gShellHooks.sceneFrameWindow ? gShellHooks.sceneFrameWindow() : nullptr; }

HWND TbShopFrameWindow() { return gShellHooks.shopFrameWindow ? gShellHooks.shopFrameWindow() : nullptr; }
