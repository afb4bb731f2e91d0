// Calls the window system makes into higher layers, filled in at start-up.
// An unset hook does nothing and gives the answer shown.
#pragma once

#include "platform/base/windef.h"

struct UserHooks {
  // A cursor or an icon of a module's resources (the instance is not null).
  // Unset: the module's own cursor and icon resources (resload.h); null,
  // with ERROR_RESOURCE_NAME_NOT_FOUND, when it has none of that number.
  HCURSOR (*loadCursor)(HINSTANCE instance, LPCSTR name);
  HICON (*loadIcon)(HINSTANCE instance, LPCSTR name);
  // Runs a real message box (for a display) and returns the button chosen.
  // Unset: the box is recorded for the headless system and answered from
  // its script (headless.h).
  int (*messageBox)(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
};

// Copies the table; null clears every hook.
void UserSetHooks(const UserHooks* hooks);
const UserHooks& UserGetHooks();
