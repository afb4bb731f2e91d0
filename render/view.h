// View records, the open-view list, the view slots and the display settings.
//
// A View3D is one 3D view of the scene: its name, display and render
// switches, the DisplaySettings from which the wireframe camera
// (render/camera.h) is set up, its rectangle in its window, its drawing
// port, offscreen ports and invalid region.  The same record is the camera
// block ('cmra') of a camera object.  Each shown view holds one of 20 view
// slots, the index under which every object keeps its screen rectangles for
// that view (render/bounds.h).
//
// The first 228 bytes of a view and the 56 bytes of its display settings
// are stored (scene stream, camera items, bookmarks); they go to and from
// bytes only through the Write/Read calls below.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/object.h"
#include "engine/vector.h"
#include "mac/mactypes.h"
#include "mac/offscreen.h"
#include "mac/ports.h"
#include "mac/rects.h"
#include "mac/regions.h"

enum : int32_t {
  kDisplaySettingsStoredSize = 56,
  kViewStoredSize = 228,
  kViewSlotCount = 20,
};

// How the wireframe camera is set up for a view.
struct DisplaySettings {
  int16_t projection;  // 0 perspective, 1 parallel
  int16_t reserved2;
  Vec3 origin;         // the eye position of the bookmarks
  Vec3 angles;         // rotation angles x, y, z in radians
  float lens;          // perspective
  float eyeDistance;
  float windowSize;    // parallel; the views' zoom keeps it within 1..1000
  uint8_t reserved40[16];
};

// View kinds: 1..6 the axis views, 7 the camera view.
enum : int16_t { kViewKindCamera = 7 };

// View flags (the word at stored offset 40).
enum : uint32_t {
  kViewDrawModeMask = 0xF,        // 0 wire, 1 box wire, 3 flat, 4 smooth, 6 ray-traced
  kViewDepthShift = 4,            // bits 4-9: offscreen depth (0 the screen's)
  kViewDepthMask = 0x3F0,
  kViewSwitchB = 1u << 10,
  kViewReflectionRays = 1u << 11,
  kViewTransparencyRays = 1u << 12,
  kViewDisplaySwitch = 1u << 13,
  kViewSwitchA = 1u << 14,
  kViewShadedBit15 = 1u << 15,
  kViewBrightnessWire = 1u << 16,
  kViewShowAll = 1u << 17,
  kViewStartBit = 1u << 18,
  kViewSwitchC = 1u << 19,
  kViewAntialias2Shift = 20,      // bits 20-23
  kViewAntialiasShift = 24,       // bits 24-27
  kViewAntialiasModeShift = 28,   // bits 28-29
  kViewRenderOption = 1u << 30,
};

struct View3D {
  // The stored part, in stored order.
  View3D* next;
  int16_t reserved4;
  unsigned char name[32];  // at most 31 characters
  int16_t reserved38;
  uint32_t flags;
  int16_t rayDepth;
  int16_t rayCount2;
  float factor;
  float rayWeight;
  int16_t outputWord;
  int16_t reserved58;
  int32_t words[8];
  int16_t kind;
  int16_t reserved94;
  int32_t listIndex;     // set when the views are written
  float moveStep;
  float turnStep;
  float zoomFactor;
  float fourthStep;
  int16_t shown;         // 1 while shown in a pane
  int16_t outputMode;
  int32_t controlToggle;
  int16_t reserved124;
  unsigned char bookmarkName[32];  // " " when no bookmark applies
  int16_t reserved158;
  DisplaySettings display;
  int16_t word216;
  MacRect rect;          // in its window
  int16_t windowState;

  // Run-time only.
  GrafPort* port;
  GWorldPtr offscreen[2];
  SceneObject* camera;   // the camera object owning this block
  Region invalid;
  Region work[2];
  Handle drawing;        // owned by the view drawing
  int16_t slot;          // -1 when none
};

// Calls up into the view layer and the preferences.
struct RndViewHooks {
  // Registers the port's window as a scene-view window bound to the view.
  // Unset: nothing.
  void (*attachWindow)(GrafPort* port, View3D* view);
  // The application's view font; 1 when given.  Unset: 0, the port keeps
  // its font.
  int32_t (*viewFont)(int16_t* font, int16_t* size);
  // The preferences' option word.  Unset: kViewDefaultPreferenceBits.
  uint32_t (*preferenceBits)();
  // Drops what the view layer keeps for the view (its slot, pane binding,
  // side record), called first when a view is disposed.  Unset: nothing.
  void (*forgetView)(View3D* view);
  // The output picture's size (the render settings' output rectangle); 1
  // when given.  Unset: 0, a camera view then has no output frame and is
  // mapped as any other view.
  int32_t (*outputSize)(int16_t* width, int16_t* height);
};
extern RndViewHooks gRndViewHooks;

// The preferences' default option word: bits 11 to 15 set.
enum : uint32_t { kViewDefaultPreferenceBits = 0x1CF83B };

// --- Stored forms ---------------------------------------------------------------
void EngWriteDisplaySettings(const DisplaySettings* in, uint8_t out[kDisplaySettingsStoredSize]);
void EngReadDisplaySettings(DisplaySettings* out, const uint8_t in[kDisplaySettingsStoredSize]);
// The 228 stored bytes; the next link is written as 0 (null) or 1.
void EngWriteViewRecord(const View3D* view, uint8_t out[kViewStoredSize]);
// Overwrites the stored part of the view from `size` bytes; the next link
// is cleared and the run-time part kept.  0x10000 when fewer than 228
// bytes are given, the view then unchanged.
int32_t EngReadViewRecord(View3D* view, const uint8_t* in, size_t size);
// Cuts a name's length byte to the 31 characters of the view's fields.
void EngSetViewNameField(unsigned char field[32], ConstStr255Param name);

// --- Records ------------------------------------------------------------------------
View3D* EngAllocView();
void EngInitView(View3D* view, int16_t kind);
// The window port, the first offscreen port and the three regions; 1, or 0
// with everything undone.
int32_t EngOpenViewPort(View3D* view, void* windowObject, HWND window);
View3D* EngNewView(int16_t kind, void* windowObject, HWND window);
View3D* EngDuplicateView(View3D* view);
void EngDisposeView(View3D** view);
View3D* EngViewNext(const View3D* view);
int16_t EngViewKind(const View3D* view);
void EngGetViewRect(const View3D* view, MacRect* out);
void EngSetViewRect(View3D* view, const MacRect* rect);
void EngSetViewDrawMode(View3D* view, int32_t mode);
int32_t EngViewDrawMode(const View3D* view);

// --- The open-view list ---------------------------------------------------------
View3D* EngGetViewList();
View3D* EngViewListHead();
void EngSetViewList(View3D* head);
// The list calls take the address of a head.
void EngAppendView(View3D** head, View3D* view);
void EngUnlinkView(View3D** head, View3D* view);
void EngBringViewToFront(View3D** head, View3D* view);
// The first open view whose name equals the text (case counts), or null.
View3D* EngFindViewByName(ConstStr255Param name);
int16_t EngGetFrameRate();
void EngSetFrameRate(int16_t rate);
void EngSetDrawingView(View3D* view);
View3D* EngGetDrawingView();

// --- View slots ---------------------------------------------------------------------
void EngClearViewSlots(int16_t slots[kViewSlotCount]);
// The first free slot, now taken, or -1 when all 20 are taken.
int16_t EngAllocViewSlot(int16_t slots[kViewSlotCount]);
void EngFreeViewSlot(int16_t slots[kViewSlotCount], int16_t index);
void EngSetCurrentViewSlot(int16_t slot);
int16_t EngGetCurrentViewSlot();

// --- Display settings -------------------------------------------------------------
// Projection 0, origin (0, 0, 3), angles 0, lens 50, eye distance 1,
// window 6.
void EngResetDisplaySettings();
// Loads the current display settings into the wireframe camera.
void EngApplyDisplaySettings();
void EngSetDisplaySettings(const DisplaySettings* settings);
void EngRestoreDisplaySettings(const DisplaySettings* settings);
void EngGetDisplaySettings(DisplaySettings* out);
void EngInitDisplaySettings(DisplaySettings* out);

// --- Redraw and invalidation --------------------------------------------------
void EngRedrawObjectInView(View3D* view, SceneObject* object);
void EngRedrawObjectInAllViews(SceneObject* object);
void EngResetCameraScreenBounds(View3D* view, SceneObject* tree);
void EngInvalidateObjectRect(View3D* view, SceneObject* object);
void EngInvalidateObjectInViews(SceneObject* object);
void EngInvalidateView(View3D* view);
void EngInvalidateAllViews();
void EngInvalidateShadedViews();
void EngObjectChanged(SceneObject* object);
// EngObjectChanged of `first` and of every object after it in its chain, in
// order, with the same result; the parent, the screen rectangles and the
// ancestors are looked at once for the chain, not once an object.
void EngChainChanged(SceneObject* first);
void EngRefreshAncestors(SceneObject* object);

// Fills the view entries of gEngSceneHooks (dispose, duplicate, camera,
// placement, lens, name, redraw, the tree boxes).
void RndInstallViewHooks();
