// The engine side's start-up and shut-down: run once, when the first scene
// frame is made, and by the document layer's quit item.  The steps that
// belong to the Shop, the time line, the interaction and the application
// object go through AppEngineHooks; an unset hook does nothing, so the
// steps of this layer run in their order with or without those parts.
#pragma once

#include <cstdint>

#include "mac/mactypes.h"
#include "platform/base/windef.h"

enum : int32_t {
  kTxtPrefsUnreadable = 168,    // @text 168
  kTxtStartSurface = 10058,     // @text 10058
  kStartBusyCursorSet = 2010,
  kStartupModeNone = 0,
  kStartupModeToolWindows = 1,
  kStartupModeOpen = 2,
  kErrContextPrefsWrite = 4,
};

struct AppEngineHooks {
  // The Macintosh-style dialogs' callbacks, whose filter passes activate
  // events of other windows to TbDispatchEvent.  Unset: nothing.
  void (*installDialogCallbacks)();
  // The Shop's state (lists, tools, previews) made and freed.  Unset:
  // nothing, the program runs without the Shop.
  void (*shopInit)();
  void (*shopShutdown)();
  // The application's hidden debug view and its port.  Unset: no debug
  // window.
  void (*openDebugWindow)();
  // The interaction's notification listeners.  Unset: none registered.
  void (*registerViewListeners)();
  // The time line forgets its listeners, frees its rows and closes its
  // window.  Unset: nothing.
  void (*shutDownTimeLine)();
};
void AppSetEngineHooks(const AppEngineHooks* hooks);
const AppEngineHooks& AppGetEngineHooks();

// The engine's start-up: resource file noted, dialog callbacks, the empty
// default folder, the preferences (alert 168 and the defaults when they
// cannot be read), the start-up busy cursor (text 61447, inverted while
// Alt is held), TbCreateStartupWindows, the busy cursor ended, the
// document globals refreshed (no document yet) and the "Document Layer"
// activated, then TbOpenStartupDocument.  Its answer is that step's.
int32_t TbStartApplication(HWND frame);

// The engine state, in this order: display settings, notification table,
// editions noted, object registry, line hooks, "Document Layer" window,
// default render settings, Shop state, object clipboard, preview scene,
// debug window, current surface name (text 10058), view and playback
// listeners, tool palette, view ports, fine primitive meshes, no current
// document.  0, or the first failing status of the table, the registry,
// the layer window, the preview scene (-108) or the palette; the steps
// after a failure are not run.
int32_t TbCreateStartupWindows();

// By the preferences' start-up mode: 0 nothing (globals refreshed, the
// layer activated again); 1 the tool windows of the previous run reopened;
// 2 the File Open item, then the globals refreshed when still no document
// is open, else the tool windows reopened.  The File Open status (0x60000
// when cancelled), else 0.
int32_t TbOpenStartupDocument(HWND frame);

// Shut-down, in this order: the preferences written (a failure reported
// with context 4, shut-down goes on), the view layer, the time line, the
// floating layer window, the Shop state, the notification table.
void TbQuitApplication();
// The steps of TbQuitApplication after the preferences.
void TbShutDownEngine();

// 1 once start-up noted that the publish-and-subscribe editions are there
// (their calls do nothing on this platform).
int32_t AppEditionsAvailable();
