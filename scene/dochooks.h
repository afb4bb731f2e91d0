// What the scene documents, the undo manager, the library items and the
// preferences need of the layers above them: the menus, the window layer
// (floating layer window, tool windows, rollups), the views and the time
// line, the edit undo records, the file choosers, the movie side and the
// Shop.  Those layers fill the table when they start; tests script it.
// Every hook left unset gives the "nothing done" answer written beside it.
#pragma once

#include <cstdint>

#include "mac/mactypes.h"
#include "platform/base/windef.h"

struct SceneDocRecord;
struct SceneObject;
struct View3D;

// Which tool window a placement hook means.
enum : int32_t {
  kToolWinToolbox = 0,
  kToolWinRollup = 1,
  kToolWinFloater = 2,
  kToolWinTimeLine = 3,
};

struct DocHooks {
  // --- menus -------------------------------------------------------------------
  // The window menu (the list of open documents).  Unset: nothing.
  void (*rebuildWindowMenu)();
  // The object menus (lights, cameras, objects).  Unset: nothing.
  void (*rebuildObjectMenus)();
  // Marks the menus for an update (1) or clears the mark (0).  Unset: nothing.
  void (*setMenusDirty)(int32_t dirty);

  // --- window layer, time line and views ------------------------------------------
  // Creates the floating layer window when it is missing.  Unset: nothing.
  void (*ensureFloatingLayer)();
  // Opens the time line when its window is missing.  Unset: nothing.
  void (*ensureTimeLine)();
  // Tells the time line and the views that a change begins (0) or ended (1).
  // Unset: nothing.
  void (*layerChange)(int32_t phase);
  // Opens a view in a pane (0-3) of the scene frame: its port on the pane's
  // window, its title drawn.  0, or -1 when the port cannot be opened.
  // Unset: 0, the view stays without a window.
  int32_t (*openViewInPane)(View3D* view, int32_t pane);
  // A new scene's views: the default views in the scene frame's panes and
  // one camera view, returned as a list; *camera gets the camera object of
  // the camera view.  0, or a failure with nothing left made.  Unset: 0
  // with no views and no camera (the scene then has only its light).
  int32_t (*makeDefaultViews)(View3D** views, SceneObject** camera);
  // A read scene's views completed: the default views (top, front, right)
  // the list lacks made on their panes and appended to it.  0, or a failure
  // with nothing made.  Unset: 0, such panes stay without a view.
  int32_t (*completeStandardViews)(View3D** views);
  // Refreshes the standard bookmark views.  Unset: nothing.
  void (*refreshBookmarkViews)();
  // The view-state record of the time line copied into the document before
  // a save.  Unset: nothing.
  void (*saveTimeLineState)(SceneDocRecord* doc);
  // The first camera object of the scene.  Unset: null.
  SceneObject* (*findFirstCamera)();
  // The current view.  Unset: null.
  View3D* (*currentView)();

  // --- bookmarks ------------------------------------------------------------------
  // A new list holding the standard bookmarks.  Unset: null (no list).
  void* (*newStandardBookmarks)();
  // The current bookmark list, and setting it.  Unset: null / nothing.
  void* (*getBookmarks)();
  void (*setBookmarks)(void* list);
  // Frees a list.  Unset: nothing (the list is not freed).
  void (*disposeBookmarks)(void* list);

  // --- edit undo records and the object layer ------------------------------------
  // Inserts an object at top level with an undo record.  Unset: linked after
  // the last top-level object without undo.
  void (*insertObjectWithUndo)(SceneObject* object);
  // Unlinks an object without an undo record.  Unset: EngUnlinkObject.
  void (*unlinkObjectNoUndo)(SceneObject* object);
  // The object-in-use test run before an object goes away.  Unset: nothing.
  void (*objectInUse)(SceneObject* object);
  // The lights changed (after a switch).  Unset: nothing.
  void (*lightsChanged)();

  // --- file choosers ----------------------------------------------------------------
  // The get-file chooser for the types; 0 with the reply's location filled,
  // -128 when cancelled.  Unset: -128.
  int32_t (*getFile)(int32_t typeCount, const OSType* types, FileSpec* out);
  // The put-file chooser with a proposed name; 0 with the location, -128
  // when cancelled.  Unset: -128.
  int32_t (*putFile)(OSType type, ConstStr255Param proposed, FileSpec* out);

  // --- movie side, render output, Shop ------------------------------------------------
  // Playback command (8 evaluates the scene at the current time).  Unset: 0.
  int32_t (*playCommand)(int32_t command, int32_t argument);
  // Closes the open render output; its status.  Unset: 0.
  int32_t (*closeRenderOutput)();
  // Brings the playback speed item in line with the movie settings.
  // Unset: nothing.
  void (*syncPlaybackSpeed)();
  // Refreshes the Shop (Undo while the Shop is open).  Unset: nothing.
  void (*refreshShop)();
  // The library-item reset of the backdrop (kind 1) or the environment
  // (kind 5).  Unset: nothing.
  void (*resetLibraryItem)(int32_t kind);
  // Sets the modified flag of the frame's active document.  Unset: nothing.
  void (*markFrameDocModified)();
  // Message `text` with the stop icon.  Unset: nothing.
  void (*showStopMessage)(int32_t text);
  // Reports a failed document command.  Unset: nothing.
  void (*reportError)(int32_t context, int32_t status);

  // --- preferences ---------------------------------------------------------------------
  // State of a tool window: *visible, and its rectangle (the rollup: left
  // and top).  0, or the failure of the query.  Unset: 0, not visible.
  int32_t (*toolWindowState)(int32_t which, int32_t* visible, RECT* rect);
  // Shows rollup `id` at the position (the rollup manager).  1 when a rollup
  // manager exists.  Unset: 0, none.
  int32_t (*showRollup)(int32_t id, int32_t left, int32_t top);
  // Hands the floating layer window's 52-byte placement to the rollup
  // manager.  Unset: nothing.
  void (*showFloatingPalette)(const uint8_t* placement);
  // Shows the time-line window; its status.  Unset: 0.
  int32_t (*showTimeLine)();
};

extern DocHooks gDocHooks;
// Copies the table; null clears every hook.
void DocSetHooks(const DocHooks* hooks);

// Connects what the layers below the documents reach upward through their
// own tables: the engine's undo and redo reference tests (the undo
// manager) and the application services' default surfaces (the surfaces
// library).  Start-up calls it once.
void DocConnectLowerHooks();
