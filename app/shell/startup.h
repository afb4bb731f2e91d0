// Start-up and shut-down of the program's services, shared by the program
// and the tools that run its commands without a window.
#pragma once

#include <cstdint>

// Connects the layers' call tables: object types and surfaces before the
// first object or surface is made, picture maps, views and bounds, the
// engine's edge drawing, the notification hub and slot lists, the ray
// caster's mesh tests and pick-ray state, the edit undo records, the views, the documents' lower
// hooks and menus, and the movie end time.
void AppInstallSceneHooks();

// After the resource library is loaded: the configuration folder (made
// with its defaults on a first start), the notification hub (before
// anything broadcasts), the hooks, the playback's time listener, the
// clipboard, the run state and the dialogs' preview scene.  0, or the
// status of the step that failed (-108 when the preview scene cannot be
// made).
int32_t AppStartServices();

// The choosers over the common dialogs (after the resource library is
// loaded, for the dialogs' templates): the scene layer's file choosers and
// the class library's colour chooser.  Done by AppStartServices.
void AppInstallDialogHooks();

// The reverse of AppStartServices: the run state cleared, the clipboard
// emptied, the import bridge shut down, the preview scene freed and the
// notification hub closed.
void AppStopServices();
