// Opening the outline workshop on an object, converting its outline into
// the working shapes and back, and writing the result into the object when
// the workshop closes; the workshop's options and global state.
#pragma once

#include <cstdint>

#include "engine/outline.h"

struct SceneObject;

// The workshop options: the first 8 bytes of the 188-byte workshop block of
// every scene document record and of the scene stream.
struct ShopOptions {
  uint32_t flags;         // kShopOpt...
  int16_t latheSegments;  // points of the lathe cross-section circle
  int16_t reserved;       // 0
};
enum : uint32_t {
  kShopOptCurvePoints = 4,   // new points are curve points
  kShopOptFromCentre = 16,   // rectangles and ellipses drawn from the centre
  kShopOptMirrorSkin = 32,   // skin mode mirrors profile figures into the partner
};
enum : int32_t {
  kShopBlockSize = 188,
  kShopDefaultOptionFlags = 0x12,
  kShopDefaultSegments = 24,
  kShopMaxSegments = 32766,
};

// Zero-fills the 188 bytes and writes the default options into the first 8.
void ShopInitOptionsBlock(uint8_t* block);
// Copy the 8 option bytes out of and into the current options.
void ShopGetOptions(uint8_t* out);
void ShopSetOptions(const uint8_t* in);
ShopOptions* ShopCurrentOptions();
// A lathe segment count as the workshop keeps it: below 1 the default 24,
// above kShopMaxSegments that maximum, else as given.
int16_t ShopCheckedSegments(int32_t count);

// --- Global state ----------------------------------------------------------------
int16_t ShopGetMode();
// The working outline (null when none).
Outline ShopWorkingOutline();
bool ShopIsEditing();
void ShopSetEditing(bool editing);
bool ShopIsModified();
void ShopSetModified(bool modified);
bool ShopIsCancelled();
void ShopSetCancelled(bool cancelled);

// --- Life ---------------------------------------------------------------------
// Start-up: default options, the windows, the working, undo and scratch
// shapes, the ellipse point count.  False when something could not be made.
bool ShopInit();
void ShopShutdown();
void ShopOnPrefsChanged();
// 1 while the workshop is open for editing.
int32_t ShopActive();

// Opens the workshop on the object in a mode (kShopMode...).
void ShopOpen(SceneObject* object, int16_t mode);
// Closes it; true when the object's outline was changed.
bool ShopClose(SceneObject* object);
// Writes the working outline into the object without closing.  True when
// the object took it.
bool ShopCommitToObject(SceneObject* object);

bool ShopShapesFromOutline(Outline outline);
bool ShopShapesToOutline(Outline outline);

// Artwork links are never subscribed: no table, and the link calls answer 0.
struct LinkTable;
LinkTable* ShopLinkTableGet();
int32_t ShopUpdateLink(int32_t index);
int32_t ShopRemoveLink(int32_t index);
