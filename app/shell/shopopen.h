// Opening the outline workshop on an object, converting its outline into
// the working shapes and back, and writing the result into the object when
// the workshop closes; the workshop's options and global state.
#pragma once

#include <cstdint>

#include "engine/outline.h"
#include "scene/shopblock.h"

struct SceneObject;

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
