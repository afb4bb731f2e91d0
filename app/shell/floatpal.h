// The floating layer window: the suite's floating tool-group rollup (id
// 232, command 32887) in a group window over the scene frame, showing the
// surface list of the selected object.  The rollup classes and the rollup
// manager belong to the dialogs above this layer; they are reached through
// TbFloaterHooks.  Every unset hook does nothing and answers null or 0, so
// the window is then never made and every query answers "none".
#pragma once

#include <cstdint>

#include "engine/object.h"
#include "platform/base/windef.h"

enum : int32_t {
  kFloaterRollupId = 232,
  kFloaterCommand = 32887,
  kTxtSurfaceLibraries = 132,  // @text 132
  kTxtSurfaceNone = 143,       // @text 143
  kTxtSurfaceInherit = 144,    // @text 144
};

struct TbFloaterHooks {
  // Makes the port's group window with the tool-group rollup over the
  // frame, attached to the rollup manager.  The group window, or null when
  // it cannot be made.
  HWND (*createGroupRollup)(HWND frame);
  // Destroys the group window and its rollup.
  void (*destroyGroupRollup)(HWND group);
  // 1 while the frame's rollup manager exists.
  int32_t (*rollupManagerExists)();
  // Shows rollup 232 through the rollup manager.
  void (*showThroughManager)(int32_t id);
  // Takes the rollup out of its group so that it floats on its own.
  void (*detachFromGroup)(HWND group);
  // The group's controls: the surface-library combo box, the surface list
  // and the third control.  Unset: all null.
  void (*controls)(HWND group, HWND* combo, HWND* list, HWND* third);
  // Adds the surface library files to the combo box.
  void (*addLibraryFiles)(HWND combo);
};
void TbSetFloaterHooks(const TbFloaterHooks* hooks);
const TbFloaterHooks& TbGetFloaterHooks();

// Only while the scene frame exists and its group window can be made: the
// port, the group window (moved to the stored placement, cut to the screen,
// when tool windows keep their places: the placed flag then set), the
// refresh registered for notifications 4, 7, 11, 12, 14, 15, 16, 17 and 20,
// then the tool windows of the previous run reopened when the preferences
// say so.  Nothing when the window exists.  1 when it was made.
int32_t TbCreateFloatingPalette();
// The port closed and the group window destroyed (shut-down).
void TbDisposeFloatingPalette();
int32_t TbFloatingPaletteExists();
// Whether the group window exists and is visible; its screen rectangle.
int32_t TbFloatingPaletteVisible();
void TbGetFloatingPaletteRect(RECT* out);
// The group window (null when the window does not exist).
HWND TbFloatingPaletteWindow();
int32_t TbFloatingPalettePlaced();
// With the rollup manager and the window: rollup 232 shown through the
// manager when the window was placed or the stored rectangle (the 52-byte
// placement: open word, left, top, right, bottom) is empty; else the
// window moved to the rectangle and detached from its group.  The placed
// flag is then set.
void TbShowFloatingPalette(const uint8_t* placement);
// The window refilled for the selection (one selected object, not a light
// or camera: its surface's entry selected and the controls enabled).
void TbRefreshFloatingPalette();

// The surface list box: entry 0 text 143, entry 1 text 144, then the names
// of the global list's surfaces of kinds 0 and 3.
void TbFillSurfaceListHeader(HWND list);
// 0 for no surface, 1 for the inherited one (-1) even without a list, 0 for
// a surface of kind 3 or a temporary blend, else the first entry from 2 on
// with the surface's name (0 when none).
int32_t TbFindSurfaceListItem(HWND list, Surface surface);
// Entry 0 no surface, 1 the inherited one (-1), another entry the global
// list's surface of that entry's name (null when none).
Surface TbSurfaceListItem(HWND list, int32_t entry);
