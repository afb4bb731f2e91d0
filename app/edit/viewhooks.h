// Calls from the scene-view drawing up to the window layer, the scene
// frame's panes and the status bar.  Start-up fills the table; an unset
// entry answers what a program without those parts would (noted beside
// each), so tests can script the ones they need.
#pragma once

#include <cstdint>

#include "mac/mactypes.h"
#include "platform/base/windef.h"

struct GrafPort;
struct View3D;

struct VwHooks {
  // The cancellable loop's event check (Esc sets MODE_ESCAPE and
  // MODE_STOP_REQUEST); 0x60000 when stopped.  Unset: 0.
  int32_t (*checkCancel)();
  // Dispatches the pending messages.  Unset: nothing.
  void (*pumpEvents)();
  // The status-bar progress of a redraw: shows the text in pane 0 (saving
  // the former text) and the progress control at range 0..100; 1 when a
  // status bar took it.  Unset: 0 (no main frame).
  int32_t (*progressShow)(ConstStr255Param text);
  void (*progressSetPosition)(int32_t position);
  // Hides the control and puts pane 0's saved text back.  Unset: nothing.
  void (*progressHide)();
  // A message box of text `number` with the stop icon.  Unset: nothing.
  void (*showStopMessage)(int32_t number);
  // Closes the view's pane.  Unset: the view is marked not shown.
  void (*closeView)(View3D* view);
  // The animated busy cursor of a drawing, and the arrow after it.  Unset:
  // nothing.
  void (*beginBusyCursor)(int16_t set);
  void (*endBusyCursor)();
  // Milliseconds of the clock the progress is timed on.  Unset: the tick
  // clock.
  uint32_t (*tickCount)();
  // Bytes of free memory for the band buffers.  Unset: FreeMem().
  int32_t (*freeMemory)();
  // 1 when the view belongs to the main frame's active pane.  Unset: 0.
  int32_t (*isActiveView)(const View3D* view);
  // Draws icon `id` with its top-left corner at (x, y) on the current
  // port.  Unset: nothing.
  void (*drawIcon)(int16_t id, int32_t x, int32_t y);
  // The layer's frame hook run before the decorations.  Unset: nothing.
  void (*frameHook)(View3D* view);

  // --- The scene frame's view panes (1..4) ---------------------------------------
  // The pane's window; null when there is no main frame.  Unset: the view
  // layer's own pane records, each with a headless window made on first use.
  HWND (*paneWindow)(int32_t pane);
  // The view the pane shows.  Unset: the pane record's view.
  View3D* (*paneView)(int32_t pane);
  // Tells the pane its view and the view's window port.  Unset: the pane
  // record keeps the view.
  void (*setPaneView)(int32_t pane, View3D* view, GrafPort* window);

  // --- Other parts -----------------------------------------------------------------
  // Raises the error note (16: a view could not be resized, 18: a view
  // could not be opened).  Unset: nothing.
  void (*errorNote)(int32_t note);
  // Rebuilds the selection marks of the views.  Unset: nothing.
  void (*rebuildMarks)();
  // The current document's table of 20 view slots.  Unset: the view
  // layer's own table.
  int16_t* (*viewSlots)();
};

extern VwHooks gVwHooks;

// Fills the hooks of the layers below that reach the view layer: the render
// command's view redraw and playback redraw, the ray tracer's first-pane
// view, the renderer's window attachment and view disposal, and the
// documents' first camera and current view.
void EditInstallViewHooks();
// Lets a new document make its four views (three default views and the
// camera view, with its camera object) on the scene frame's panes: on the
// headless panes while no shell fills the pane hooks.
void EditInstallDocumentViewHooks();
