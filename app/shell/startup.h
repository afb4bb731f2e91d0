// Start-up and shut-down of the program's services, shared by the program
// and the tools that run its commands without a window.
#pragma once

#include <cstdint>

// Connects the layers' call tables: object types and surfaces before the
// first object or surface is made, picture maps, views and bounds, the
// engine's edge drawing, the notification hub and slot lists, the ray
// caster's mesh tests and pick-ray state, the edit undo records, the views, the documents' lower
// hooks and menus, the movie end time, and the pictures of picture maps
// (AppConnectPictureHooks).
void AppInstallSceneHooks();

// After the resource library is loaded, what the program needs before its
// first frame: the configuration folder (made with its defaults on a first
// start), the resource hooks, every layer's call tables and the window
// layer's connections.
void AppStartProgramServices();

// The window layer's connections: the tool palette's release mode and
// stored place from the preferences, the recorded ray hits, and the
// document, render and playback layers' calls of the palette, the layer
// change and the floating layer window.
void AppInstallWindowLayerHooks();

// The program's services without a frame, on the same path the program
// takes: AppStartProgramServices, the engine state in its start-up order
// (TbCreateStartupWindows: the notification hub before anything
// broadcasts, the playback's time listener, the clipboard, the dialogs'
// preview scene, the tool palette...), then the run state.  0, or the
// status of the step that failed (-108 when the preview scene cannot be
// made).
int32_t AppStartServices();

// The choosers over the common dialogs (after the resource library is
// loaded, for the dialogs' templates): the scene layer's file choosers and
// the class library's colour chooser, and the application dialogs' hooks
// (DialogsInstallHooks: the text dialog).  Done by AppStartProgramServices.
void AppInstallDialogHooks();

// What the program frees after the engine's shut-down: the run state
// cleared, the clipboard emptied, the import bridge shut down, the preview
// scene freed, the tool palette, the layer window, the floater registry
// and the object registry freed.
void AppFreeServices();

// The reverse of AppStartServices: AppFreeServices, then the engine's
// shut-down steps after the preferences (views, time line, floating layer
// window, Shop, notification hub).  The preferences are not written.
void AppStopServices();
