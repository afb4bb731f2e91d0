#include "suite/ui/settings.h"

#include <cstring>

#include "platform/mfc/module.h"

namespace {

// Made empty on first use and destroyed at program exit.
WLibSettingsCopy& Copy() {
  static WLibSettingsCopy copy{};
  return copy;
}

LONG gToolbarSwitch = 1;

// A folder of the copy ends with a separator so that names can be added to
// it.  On this system that is '/'; a folder that already ends in '\' (a
// name written for the other convention) is left as it is, and callers
// accept both separators.
CString Folder(LPCSTR text) {
  CString folder(text);
  int n = folder.GetLength();
  if (n > 0 && folder[n - 1] != '/' && folder[n - 1] != '\\') folder += '/';
  return folder;
}

}  // namespace

WLibSettings* WLibClearSettings(WLibSettings* record) {
  if (record) *record = WLibSettings{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0};
  return record;
}

BOOL WLibSetSettings(const WLibSettings* record) {
  if (record == nullptr) return 0;
  WLibSettingsCopy& c = Copy();
  // CString takes a null text as empty.
  c.profileFile = record->profileFile;
  c.appFolder = Folder(record->appFolder);
  c.secondFolder = Folder(record->secondFolder);
  c.barsSubPath = record->barsSubPath;
  c.identity1 = record->identity1;
  c.identity2 = record->identity2;
  c.mainResourceId = record->mainResourceId;
  c.isSet = 1;
  return 1;
}

const WLibSettingsCopy* WLibGetSettings() {
  const WLibSettingsCopy& c = Copy();
  return c.isSet ? &c : nullptr;
}

HINSTANCE WLibGetInstance() { return AfxGetInstanceHandle(); }

HINSTANCE WLibGetResourceHandle() { return AfxGetResourceHandle(); }

void WLibSetToolbarSwitch(LONG value) { gToolbarSwitch = value; }

LONG WLibGetToolbarSwitch() { return gToolbarSwitch; }
