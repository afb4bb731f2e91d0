// What the DXF import needs of the application above the scene library:
// the options dialog, the file chooser, undo, the document, the debug
// window, message boxes and the scene-wide refreshes after an import.  The
// application fills gDxfHooks at start-up; every hook left unset gives the
// answer written beside it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "mac/mactypes.h"
#include "scene/dxfstate.h"

struct SceneObject;
struct View3D;

struct DxfHooks {
  // Runs the options dialog on the options; 0 accepted (the options then
  // hold the dialog's values), 1 cancelled.  Unset: 0, accepted unchanged.
  int32_t (*optionsDialog)(DxfOptions* options);
  // The open-file dialog: title, the filter list (pairs of zero-terminated
  // texts ending in a second zero), the first folder, the read-only box
  // hidden.  1 with the chosen path in `path` (room bytes), 0 cancelled.
  // Unset: 0, cancelled.
  int32_t (*chooseFile)(ConstStr255Param title, const char* filters, const char* folder, char* path,
                        size_t room);
  // Forgets the undo and redo records.  Unset: UndoReset (scene/undo.h).
  void (*undoReset)();
  // Marks the current document modified.  Unset: DocMarkModified
  // (scene/document.h).
  void (*markModified)();
  // Shows a report in a message box with an OK button.  Unset: nothing shown.
  void (*messageBox)(ConstStr255Param text);
  // Sends a command to the debug window (1 opens the debug dialog, 2 closes
  // it); 0 when there is no debug window.  Unset: 0.
  int32_t (*debugCommand)(int32_t command);
  // The surface library's changed mark is cleared.  Unset:
  // SrfLibClearChanged (scene/srflib.h).
  void (*clearSurfaceLibraryChanged)();
  // The object menus are rebuilt.  Unset: nothing.
  void (*rebuildObjectMenus)();
  // The view an import goes into (the active view): "Fit into the view"
  // sizes the import to what it shows.  Unset, or no view (or one that
  // does not show the origin): the import fits a box of 6 units.
  View3D* (*targetView)();
};
extern DxfHooks gDxfHooks;

// The debug dialog's flags: written by the dialog (its Cancel asks the
// import to stop) and by the import at its start and end, read by the
// import's progress checks.  Atomic, since the dialog need not run on the
// import's thread.
struct DxfDebugFlags {
  std::atomic<int32_t> open{0};
  std::atomic<int32_t> closeRequest{0};
};
extern DxfDebugFlags gDxfDebugFlags;
