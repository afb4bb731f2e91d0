// Calls from the render command, the frame loop, playback and the
// render-time message pumps up to the view layer and the application shell
// (views, time line, progress dialog, panes, alerts).  Start-up fills the
// table; an unset entry does what a headless program would (noted beside
// each), so tests can script the ones they need.
#pragma once

#include <cstdint>

#include "platform/base/windef.h"

struct View3D;
struct MovRenderSettings;

// What a failed view redraw answers.
enum : int32_t { kVwRedrawFailed = 61635 };

struct RenderHooks {
  // Redraws the view into its offscreen port and onto its window; 0 or a
  // failure status.  Unset: kVwRedrawFailed (no view layer, nothing drawn).
  int32_t (*redrawView)(View3D* view);
  // Draws the scene at the current time into the view for playback; 0 or a
  // status.  Unset: redrawView.
  int32_t (*redrawPlayback)(View3D* view);
  // A frame of the frame loop that a worker process drew is in the view's
  // offscreen: stopped 0, it goes onto the window as a finished drawing of
  // the view goes (0, or non-zero when it could not: the loop then draws
  // the frame itself); stopped 1, the wait for it was stopped at a yield
  // check, answered as a stopped drawing answers (0x60000 after an Esc).
  // Unset: the frames are all drawn by the program itself.
  int32_t (*showWorkerFrame)(View3D* view, int32_t stopped);
  // Makes the view's offscreen as its next redraw makes it (the window's
  // size, the view's depth), so that the frame loop knows a frame's bytes
  // before its first frame is drawn; 0 when it is made.  Unset: non-zero
  // (workers start only after the loop drew its first frame itself).
  int32_t (*readyOffscreen)(View3D* view);
  // Redraws the whole scene in every view and invalidates them; 0 or a
  // status.  `current` (or null) is a view whose finished picture is still
  // the scene's at this time: it keeps that picture instead of being drawn
  // again.  Unset: every view is invalidated, 0.
  int32_t (*redrawAllViews)(View3D* current);
  // Redraws the first view only (the step commands' argument 1).  Unset:
  // redrawView of the first view; 0 without one.
  int32_t (*redrawFirstView)();
  // The progress dialog of the frame loop: opened, shown at a time against
  // the end, closed.  Unset: nothing.
  void (*openProgress)();
  void (*showProgress)(float time, float end);
  void (*closeProgress)();
  // The alert that asks whether a running render is to be stopped: 1 for
  // OK.  Unset: 0 (Cancel).
  int32_t (*confirmStopRender)();
  // The current document's render settings; 1, or 0 when there are none.
  // Unset: taken from the application's current render block, the movie
  // settings and the engine's frame rate (see rendercmd.cpp).
  int32_t (*fetchRenderSettings)(MovRenderSettings* out);
  // Gives the render view the output size (the size message of its
  // window).  Unset: the view's rectangle becomes 0, 0, height, width.
  void (*sizeView)(View3D* view, int32_t width, int32_t height);
  // The view record of the main frame's first pane (the program's answer
  // without a frame: the list's first camera view).  Unset: the list's
  // first camera view, else its first view (MovMainView).
  View3D* (*mainView)();
  // Places the render preview for a render of the view: the child's scale
  // from the view, the frame window moved to (left, top) with the output
  // size, its scroll bars updated.  Unset: nothing (no window).
  void (*placePreview)(void* frame, void* child, View3D* view, int32_t left, int32_t top, int32_t width,
                       int32_t height);
  // After the preview is gone: gives the main view back the size of its
  // pane.  Unset: the rectangle the view had before the render is put back.
  void (*restoreMainView)(View3D* view);
  // The time line's idle tick; its status.  Unset: 0.
  int32_t (*idleTick)();
  // 1 while the main frame exists.  Unset: 0.
  int32_t (*hasMainFrame)();
  // 1 for a window that is one of the four scene view panes or one of the
  // two splitters.  Unset: 0.
  int32_t (*isViewPaneOrSplitter)(HWND window);
  // 1 for one of the two tool windows or a direct child of one.  Unset: 0.
  int32_t (*isToolWindow)(HWND window);
  // Opens the key property sheet for the time line's selection.  Unset:
  // nothing.
  void (*openKeySheet)();
  // Marks the current document modified.  Unset: nothing.
  void (*markModified)();
  // Adds a listener of a notification event; 0 when added.  Unset:
  // nothing, 0x30000.
  int32_t (*addListener)(int32_t event, int32_t (*listener)(int16_t event, void* data));
};

extern RenderHooks gRenderHooks;
