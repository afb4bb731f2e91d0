// The preferences dialog: runs the property tab dialog on the preferences
// and applies a click on one of its option controls to the record's option
// word (offset 4).
#pragma once

#include <cstdint>

#include "platform/base/windef.h"

struct GrafPort;

// What the preferences need of parts built later; an unset hook gives the
// answer beside it.
struct PrefsDialogHooks {
  // Runs the property tab dialog in preferences mode (-1) modally over the
  // parent; the dialog's end code (1 for OK).  Unset: 2 (Cancel, nothing
  // shown).
  intptr_t (*runPropTabDialog)(HWND parent, int32_t mode);
  // The Shop resets its window placements and view scales after the
  // preferences changed.  Unset: nothing.
  void (*shopOnPrefsChanged)();
};
extern PrefsDialogHooks gPrefsDialogHooks;

// The tab dialog's preferences mode.
enum : int32_t { kPropTabPrefsMode = -1 };

// Runs the dialog: makes the port its pages draw into (kept while it runs,
// disposed when it ends), the tab dialog over the main frame's active
// window, then keeps a backup copy of the preferences.  1 when the dialog
// ended with OK, else 0.
int32_t PrefsRunDialog();

// Applies option control `control` to the record (the page's copy of all
// 548 bytes, changed in place), stores the whole record as the preferences
// and lets the Shop react.  While the dialog runs its port is current for
// the call; without a dialog no port is made current.
void PrefsOnDialogControl(int32_t control, uint8_t* record);

// The port of the running dialog (null when none runs), and the backup of
// the preferences taken when the dialog last ended (548 bytes).
GrafPort* PrefsDialogPort();
const uint8_t* PrefsBackupCopy();
