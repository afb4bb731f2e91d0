// What the compatibility layer needs of the application shell: the scene
// frame and the Shop frame windows, the scene frame's Undo and Redo command
// state, and its status bar (control id 59393) with the progress bar child.
// The shell fills the table when its frames exist.  An unset hook gives the
// answer shown: for the windows "there is none".
#pragma once

#include <cstdint>

#include "platform/base/windef.h"

// The commands whose menu state the scene frame keeps.
enum : int32_t {
  kCmdUndo = 57643,
  kCmdRedo = 57644,
};

// The scene frame's status bar.
enum : int32_t { kStatusBarId = 59393 };

struct TbShellHooks {
  // The scene frame's window.  Unset: null, no scene frame.
  HWND (*sceneFrameWindow)();
  // The Shop frame's window.  Unset: null, no Shop frame.
  HWND (*shopFrameWindow)();

  // Undo/Redo state read by the scene frame's command-update handler: the
  // disabled flag and the text (at most 255 characters, kept in the frame's
  // 260-byte buffer) of kCmdUndo or kCmdRedo.  Unset: nothing is kept.
  void (*setCommandDisabled)(int32_t command, int32_t disabled);
  void (*setCommandText)(int32_t command, const char* text);

  // The status bar's client rectangle.  Unset: FALSE, no status bar.
  BOOL (*statusBarRect)(RECT* out);
  // The width of the text in the status bar's font.  Unset: 0.
  int32_t (*statusTextWidth)(const char* text);
  // The text of the first pane, zero-terminated, cut to size - 1.
  // Unset: an empty text.
  void (*getStatusText)(char* buffer, int32_t size);
  // Shows the text in the first pane.  Unset: nothing.
  void (*setStatusText)(const char* text);

  // The progress bar child.  Its rectangle is in the status bar's client
  // coordinates.  Unset: nothing.
  void (*placeProgressBar)(const RECT* rect);
  void (*showProgressBar)(BOOL show);
  // Sends a progress bar message (PBM_SETRANGE, PBM_SETPOS).  Unset: 0.
  LRESULT (*progressMessage)(UINT message, WPARAM wParam, LPARAM lParam);
};

// Copies the table; null clears every hook.
void TbSetShellHooks(const TbShellHooks* hooks);
const TbShellHooks& TbGetShellHooks();

// The windows through the table (null when there is none).
HWND TbSceneFrameWindow();
HWND TbShopFrameWindow();
