// The scene views of a document and their windows: the default views and
// the camera view of a new document, the binding of a view to its window
// and to a pane of the scene frame, opening and closing, the current view,
// size changes, titles, the camera block, the manipulation feedback picture
// and the small questions the other view modules ask.
//
// The view list is the renderer's open-view list (EngGetViewList); its head
// is the current view.  The scene frame's four view panes are reached
// through gVwHooks; without a shell the module keeps its own pane records,
// each with a headless window, standing for the frame's panes.
#pragma once

#include <cstdint>

#include "app/edit/bookmarks.h"
#include "mac/mactypes.h"
#include "mac/pictures.h"
#include "platform/base/windef.h"

struct GrafPort;
struct SceneObject;
struct View3D;
struct DisplaySettings;

enum : int16_t { kVwWindowKind = 18 };

enum : int32_t {
  kVwPaneCount = 4,
  kVwTxtMenuBase = 10100,  // menu 10 item n is text 10100 + n
  kVwNoteOpenFailed = 18,
  kVwNoteResizeFailed = 16,
  kVwNotFound = 0x10000,
  kVwShiftOpenSize = 120,
};

// Mode bit of the single-view layout (only the camera view is opened).
enum : uint32_t { kVwModeSingleView = 0x200000 };

// --- Panes of the scene frame ----------------------------------------------------
// The window of view pane 1..4; null when there is no main frame or the
// number is out of range.
HWND VwPaneWindow(int32_t pane);
// The view a pane shows, and telling a pane its view.
View3D* VwPaneView(int32_t pane);
void VwSetPaneView(int32_t pane, View3D* view);
// 1 while the main frame (or the headless stand-in) exists.
int32_t VwHasMainFrame();
// Destroys the headless pane windows and forgets the pane records (shut-down,
// tests).
void VwResetPanes();

// --- Views and windows -----------------------------------------------------------
// Marks the window port as a scene-view window (kind 18) bound to the view.
void VwAttachWindow(GrafPort* window, View3D* view);
View3D* VwFromWindow(GrafPort* window);
int32_t VwIsViewWindow(GrafPort* window);
// The view whose window port draws into the platform window; null for none.
View3D* VwFromHwnd(HWND window);
GrafPort* VwGetWindow(const View3D* view);
GWorldPtr VwGetOffscreenPort(const View3D* view);
int32_t VwIsNotCameraKind(int16_t kind);
// The head of the view list; 0.
int32_t VwGetCurrentView(View3D** out);
// The first view of kind 7 of the list: 0, or kVwNotFound with a null view.
int32_t VwFindCameraView(View3D* list, View3D** out);
// The first camera object met by a tree walk from the root; null for none.
void ObjFindFirstCamera(SceneObject* root, SceneObject** out);
int32_t VwCount(const View3D* list);

// --- Geometry ----------------------------------------------------------------------
// The window's port rectangle below the title strip, 13 pixels short while
// the redraw progress of the window is shown.
void VwGetGrowRect(RECT* out, GrafPort* window);
// The window's port rectangle in screen coordinates.
void VwGetWindowBounds(RECT* out, const View3D* view);
// Takes the view rectangle from the window's port rectangle; the rectangle
// argument does not change the window.
void VwSyncViewRect(View3D* view, const RECT* rect);

// --- Life of views -----------------------------------------------------------------
// The default views of kinds 1, 2 and 3 on panes 2, 4 and 3, appended to
// *list and opened unless the single-view layout is on; the first view, or
// null with nothing left made.  `kinds` says which to make: bit k for kind
// k (a read scene that lacks some of them gets only those).
constexpr uint32_t kVwAllDefaultKinds = (1u << 1) | (1u << 2) | (1u << 3);
View3D* VwCreateDefaultViews(View3D** list, Bookmark bookmarks, uint32_t kinds = kVwAllDefaultKinds);
// The camera view on pane 1 with its new camera object, opened and appended
// to *list; null with nothing left made.  view->camera is the object, which
// the caller links into the scene.
View3D* VwCreateView(View3D** list, Bookmark bookmarks);
// A view of kind 7 on the pane's window, told to the pane, named.
View3D* VwNewCameraView(ConstStr255Param name, Bookmark bookmarks, int32_t pane, HWND window);
// A camera object with its view; null with nothing left made.
SceneObject* VwNewCameraWithView(ConstStr255Param name, Bookmark bookmarks, int32_t pane, HWND window,
                                 View3D** outView);
// Opens (open 1) or closes (0) the view.  1, or 0 for a null view, no free
// view slot or an offscreen that cannot be made (the view then closed).
int32_t VwSetViewOpen(View3D* view, int32_t open);
// Shows (1) or hides (0) every open view of the list together; showing also
// opens an open view that holds no slot yet (one read with its document).
void VwActivateViews(View3D* list, int32_t show);
// The layer-change flag: while set, opening and closing leave the open field.
void VwSetLayerChange(int32_t on);
int32_t VwLayerChange();
// Makes the view the current view (head of the list).
void VwBringToFront(View3D* view);
void VwActivateWindow(GrafPort* window, int32_t active);
// Follows a size change of the window (0 becomes 1).
void VwResize(GrafPort* window, int32_t width, int32_t height);
// Item `item` of menu 10 becomes the view's name and window title.
void VwSetTitleFromMenu(View3D* view, int16_t item);
// Replaces the camera block and redraws; a camera view's object follows.
void VwSetCameraBlock(View3D* view, const DisplaySettings* block);
// A camera view's (kind 7) camera object is placed from the view's camera;
// with `redraw` its drawings in the views are invalidated.  Nothing for
// other views or a view without a camera object.
void VwSyncCameraObject(View3D* view, int32_t redraw);
// The manipulation feedback picture (drawn in an inverting pen mode).  The
// view keeps the picture and kills it when it is replaced or cleared.
void VwSetFeedback(View3D* view, Picture picture);
Picture VwGetFeedback(View3D* view);
void VwClearFeedback(View3D* list);
// 1 when no object but the view's camera and no view but this one bear the
// name.
int32_t ObjNameIsFree(ConstStr255Param name, View3D* view);
// Disposes of a view: the slot it took when opened here is freed (never one
// another part set), its side record and pane binding dropped, then the
// renderer disposes of it.  The way to dispose of a view
// that the view layer has drawn.
void VwDisposeView(View3D** view);
// What VwDisposeView drops before the renderer disposes of the view; for a
// disposal that reaches the renderer by another way.
void VwForgetViewRecords(View3D* view);

// --- View slots -----------------------------------------------------------------------
// The current document's table of 20 view slots.
int16_t* VwViewSlots();

// --- Start-up ---------------------------------------------------------------------------
void VwInitPorts();
void VwShutdown();
// The label font, size and line height read by VwInitPorts.
int16_t VwLabelFont();
int16_t VwLabelSize();
int16_t VwLabelLineHeight();
