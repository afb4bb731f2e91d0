// The calls the scene frame's and the scene view's commands and messages
// make into parts that come later: the interaction layer (presses, view
// commands, selection marks), the time line, the numeric transform editor,
// the views dialog, the application's dialogs, the surface editor, the
// toolbar customize dialog and the Shop.  One table, filled field by field
// by whoever provides a call; every field left unset gives the "nothing
// done" answer written beside it, so the commands run with or without the
// later parts.
#pragma once

#include <cstdint>

#include "platform/base/windef.h"

class CDialog;
class CWnd;
struct GrafPort;
struct MacRect;
struct SceneObject;
struct View3D;

// The press a scene view hands the interaction layer: kind 0 (a press), and
// the click's position in the view's client area.  A control press (the
// drawing-mode commands) carries its first value in `h` and its second in
// `v`.
struct VwPressEvent {
  int16_t kind;
  int16_t h;
  int16_t v;
};

// The control parts of a press: 0 a click in the view, 2 a drawing-mode
// control (first value 3 chooses the drawing mode given by the second, 4
// toggles antialiasing).
enum : int32_t {
  kVwPressClick = 0,
  kVwPressModeControl = 2,
};

struct ShellCmdHooks {
  // --- The interaction layer ------------------------------------------------------
  // A press in the current view: the event, the second flag (1 for a
  // double click) and the control part.  Unset: nothing.
  void (*mouseDown)(const VwPressEvent* event, int32_t secondFlag, int32_t controlPart);
  // A view command on a view (15 zoom in, 16 zoom out: one step, no
  // rectangle tracked).  1 when the projection switched.  Unset: 0, nothing.
  int32_t (*doViewCommand)(View3D* view, int32_t code, int32_t spare, const MacRect* rect);
  // The camera view's actions (window, first value, second value, kind,
  // third value).  Unset: nothing.
  void (*cameraControl)(GrafPort* window, int32_t first, int32_t second, int32_t kind, int32_t third);
  // Rebuilds the selection marks for the current selection; erases shown
  // marks.  Unset: nothing.
  void (*updateSelectionMarks)();
  void (*hideSelectionMarks)();

  // --- The time line --------------------------------------------------------------------
  // Its window record (null before it is made).  Unset: null.
  GrafPort* (*timeLineWindow)();
  // Its dialog window (null when none).  Unset: null.
  HWND (*timeLineDialog)();
  // Makes the time-line window (hidden); shows it.  Unset: 0, nothing.
  int32_t (*timeLineOpen)();
  int32_t (*timeLineShow)();

  // --- Tool dialogs ---------------------------------------------------------------------
  // Opens and runs the numeric transform editor; returns when it closed.
  // Unset: nothing.
  void (*transformRollupOpen)();
  // Destroys and deletes the transform editor's dialog object when it
  // still exists, and forgets it.  Unset: nothing.
  void (*transformDialogDelete)();
  // 1 while a views dialog is open.  Unset: 0.
  int32_t (*viewsDialogIsOpen)();
  // Runs the views dialog modally for the view record.  Unset: 0, nothing.
  int32_t (*viewsDialogOpen)(View3D* view);
  // Deletes the views dialog's object when it is set, and clears it.
  // Unset: nothing.
  void (*viewsDialogDelete)();

  // --- The application's dialogs ----------------------------------------------------------
  // Each makes the dialog object (the caller runs DoModal and deletes it).
  // Unset: null, so nothing is run (as if cancelled).
  // The object library (template 134) for the frame.
  CDialog* (*makeLibraryDialog)(CWnd* frame);
  // The tab dialog of template 133 (1 on OK), opened at the page `page`
  // (0 environment, 1 backdrop, 2 sky; -1: the page last chosen).
  CDialog* (*makeTabDialog133)(int32_t page);
  // The movie settings dialog (-1, no owner; non-zero on OK).
  CDialog* (*makeMovieSettingsDialog)(int32_t mode, CWnd* owner);
  // The property tab dialog (-1: the preferences pages; 1 on OK).
  CDialog* (*makePropTabDialog)(int32_t mode, CWnd* parent);
  // Edits a light (or camera) object in the light dialog; the dialog's
  // result in the low 16 bits.  Unset: 0, nothing.
  int32_t (*lightDialogRun)(SceneObject* object, int32_t flags, void* context);
  // The surface editor with a library file and a surface name (both may be
  // null).  Unset: 0, nothing.
  int32_t (*surfaceEditorOpen)(const char* library, const char* surface);
  // The toolbar customize dialog over the main frame.  Unset: nothing.
  // (AppConnectCommandHooks fills it with the toolbar library's dialog.)
  void (*toolbarCustomize)();

  // --- The Shop -----------------------------------------------------------------------
  // 1 while the Shop is open.  Unset: 0.
  int32_t (*shopActive)();

  // --- Starting programs ----------------------------------------------------------------
  // Starts the program words[0] with the words as its arguments, without a
  // shell, in the normal show state.  1 when it started.  Unset: the
  // program looked up on the search path and started detached.
  int32_t (*startProgram)(const char* const* words, int32_t count);
};
extern ShellCmdHooks gShellCmdHooks;

// What the calls above answer now (the unset answers when not filled).
int32_t ShellShopActive();
void ShellHideSelectionMarks();
void ShellUpdateSelectionMarks();
