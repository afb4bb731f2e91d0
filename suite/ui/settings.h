// The UI library's settings: the record of application values that the
// application hands over right after the library's start, the library's own
// copy of it, the two module handles every library window takes its
// resources from, and the toolbar switch.  Used on the user-interface
// thread only.
#pragma once

#include "platform/base/windef.h"
#include "platform/mfc/cstring.h"

// The application's record.  The texts are the caller's zero-terminated
// strings; null stands for an empty text.
struct WLibSettings {
  LPCSTR profileFile;   // the application's profile file name
  LPCSTR appFolder;     // the application folder
  LPCSTR secondFolder;  // a second folder (empty in this application)
  LPCSTR barsSubPath;   // the toolbar file's sub-path below appFolder
  LPCSTR identity1;     // first identity text: the application's name
  LPCSTR identity2;     // second identity text
  LONG mainResourceId;  // the application's main resource id
};

// The library's copy.  The folders end with a path separator when they are
// not empty.
struct WLibSettingsCopy {
  LONG isSet;  // 0 until WLibSetSettings ran
  CString profileFile;
  CString appFolder;
  CString secondFolder;
  CString barsSubPath;
  CString identity1;
  CString identity2;
  LONG mainResourceId;
};

// Sets every field of the caller's record to 0 (null texts) and returns it.
WLibSettings* WLibClearSettings(WLibSettings* record);
// Replaces the library's copy with the record's texts and number and marks
// it set; returns 1.  A non-empty folder (appFolder, secondFolder) that ends
// in neither '/' nor '\' gets a '/' appended; one that ends in either keeps
// its ending; an empty one stays empty.  A null record changes nothing and
// returns 0.
BOOL WLibSetSettings(const WLibSettings* record);
// The library's copy, or null before the first WLibSetSettings.
const WLibSettingsCopy* WLibGetSettings();

// The class library's current instance handle (the application module).
HINSTANCE WLibGetInstance();
// The class library's current resource handle: where the library's dialog
// templates, menus, bitmaps, cursors and texts come from.
HINSTANCE WLibGetResourceHandle();

// The toolbar switch, 1 until set.
void WLibSetToolbarSwitch(LONG value);
LONG WLibGetToolbarSwitch();
