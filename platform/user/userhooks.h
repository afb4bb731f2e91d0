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
  // A modal loop (a dialog box's, a menu's, a tracking loop's) found its
  // queue empty and is about to wait for input: every input taken so far is
  // handled.  Unset: nothing.
  void (*modalIdle)();
};

// Every modal loop's turn before it waits for its next message, one call
// for all of them: when the queue is empty, WM_ENTERIDLE (`kind`, `from`)
// goes to the loop's owner (none for a tracking loop, or with
// DS_NOIDLEMSG), then the program hears it (modalIdle).  True when the
// queue was empty.
bool UserModalIdle(HWND owner, WPARAM kind, LPARAM from);

// Copies the table; null clears every hook.
void UserSetHooks(const UserHooks* hooks);
const UserHooks& UserGetHooks();
