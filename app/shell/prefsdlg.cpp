/*
 * Runs the preferences dialog and turns clicks on its option controls into bits of the preferences
 * record. PrefsRunDialog makes the drawing port and calls the tab dialog through a hook. Clicks
 * arrive at PrefsOnDialogControl, which edits the caller's record, copies it over the stored
 * preferences at once and then notifies the Shop hook. The two share the port, which is null
 * outside a run.
 */
#include "app/shell/prefsdlg.h"

#include <cstring>

#include "app/shell/sceneframe.h"
#include "app/shell/vexaapp.h"
#include "mac/ports.h"
#include "platform/user/winuser.h"
#include "scene/prefs.h"

PrefsDialogHooks gPrefsDialogHooks;

namespace {

GrafPort* gPort = nullptr;
// All zero until a dialog has ended for the first time.
uint8_t gBackup[kPrefsSize] = {};

constexpr size_t kOptionsOffset = 4;

// Assembled byte by byte, low byte first, so neither the host's byte order nor the record's
// alignment matters.
uint32_t ReadWord(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void WriteWord(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// The option word after a click on the control; unlisted controls leave it.
uint32_t Apply(int32_t control, uint32_t w) {
  auto set = [&](uint32_t bit, bool on) { w = on ? (w | bit) : (w & ~bit); };
  switch (control) {
    case 8: w ^= 0x1; break;
    case 9: w ^= 0x100000; break;
    case 10: w ^= 0x2; break;
    case 11:
    // A radio pair sharing one bit: 11 clears it, 12 sets it.
    case 12: set(0x4, control == 12); break;
    case 13: w ^= 0x8; break;
    case 14:
    case 15: set(0x10, control == 15); break;
    case 16: w ^= 0x20; break;
    case 17:
    case 18:
    // Three radio buttons share the two-bit field 0xC0; control 19 stores 2 << 6 = 0x80.
    case 19: w = (w & ~0xC0u) | (uint32_t(control - 17) << 6); break;
    case 20: w ^= 0x100; break;
    case 21: w ^= 0x400; break;
    case 22: w ^= 0x40000; break;
    case 23: w ^= 0x80000; break;
    case 30: w ^= 0x20000; break;
    default: break;
  }
  return w;
}

}  // namespace

int32_t PrefsRunDialog() {
  // One port per run, given back when the dialog ends (a second run, even a
  // nested one, never leaves the first one's port behind).
  GrafPort* outer = gPort;
  gPort = NewCWindow(nullptr, nullptr, nullptr, 0, 0, nullptr, 0, 0);
  HWND parent = AppMainFrame && ::IsWindow(AppMainFrame->GetSafeHwnd()) ? ::GetActiveWindow() : nullptr;
  const intptr_t result =
      gPrefsDialogHooks.runPropTabDialog ? gPrefsDialogHooks.runPropTabDialog(parent, kPropTabPrefsMode) : IDCANCEL;
  if (gPort) TbDisposePort(gPort);
  gPort = outer;
  // Taken after OK and Cancel alike.
  if (const uint8_t* prefs = PrefsBytes()) std::memcpy(gBackup, prefs, kPrefsSize);
  return result == IDOK ? 1 : 0;
}

void PrefsOnDialogControl(int32_t control, uint8_t* record) {
  if (!record) return;
  GrafPort* saved = nullptr;
  GetPort(&saved);
  GrafPort* port = gPort;
  if (port) SetPort(port);
  WriteWord(record + kOptionsOffset, Apply(control, ReadWord(record + kOptionsOffset)));
  if (uint8_t* prefs = PrefsBytes()) std::memcpy(prefs, record, kPrefsSize);
  // Called after the store, so the hook finds the new preferences in place.
  if (gPrefsDialogHooks.shopOnPrefsChanged) gPrefsDialogHooks.shopOnPrefsChanged();
  if (port) SetPort(saved);
}

GrafPort* PrefsDialogPort() { return gPort; }
const uint8_t* PrefsBackupCopy() { return gBackup; }
