// Calls from the object editing commands up to the dialogs and to the
// edit undo records of the interactive editing layer, filled at start-up.
// Every entry unset gives the answer written beside it.
#pragma once

#include <cstdint>

#include "engine/bevel.h"
#include "engine/outline.h"
#include "platform/gdi/wingdifont.h"

struct SceneObject;
struct OutlineEditRecord;

// The font of a text: kind 1 (the font manager's faces) or 2 (outline
// fonts), a slot, a spare word and the font request.
struct TextFontBlock {
  int16_t kind;
  int16_t slot;
  int16_t spare;  // kTextFontOwnFace: the font is the text's own face
  LOGFONTA font;
};
enum : int16_t { kTextFontOwnFace = 1 };

// What the text dialog shows and edits.
enum : int32_t { kTextMaxLength = 255 };
struct TextDialogRecord {
  char text[kTextMaxLength + 1];  // zero-terminated
  TextFontBlock* font;
  float depth;
  BevelParams bevel;
};

struct ObjEditHooks {
  // The text dialog; 1 on OK with the record edited.  Unset: 0 (cancelled).
  int32_t (*textDlgRun)(TextDialogRecord* record);
  // The light dialog and the object properties dialog on an object; 1 when
  // something changed.  Unset: 0.
  int32_t (*lightDlgRun)(SceneObject* object);
  // The object properties dialog on a text group, its text page showing
  // the record; the dialog applies the edit itself (with its undo).  1 on
  // OK.  Unset: the text dialog (textDlgRun) edits the record instead.
  int32_t (*textObjectDlgRun)(SceneObject* head, TextDialogRecord* record);
  int32_t (*runPropertiesDialog)(SceneObject* object);
  // Puts an object (with its tree) into the scene under `parent` (null: top
  // level), selecting it when asked, and records the undo of `kind`.
  // Status; unset: 0x30000 and nothing linked.
  int32_t (*insertObject)(SceneObject* object, SceneObject* parent, int32_t select, int16_t kind);
  // Takes an object (with its tree) out of the scene and records the undo
  // of `kind` (0: none), which owns it from then on.  Status; unset:
  // 0x30000 and nothing unlinked.
  int32_t (*unlinkObject)(SceneObject* object, int16_t kind);
  // Key-list snapshots of an object and the objects linked after it.
  // save: the snapshot, or null (unset: null).  restore: records the
  // snapshot as the undo of `kind`, which owns it from then on (unset:
  // 0x30000 and the snapshot is freed with freeKeyLists).  free: unset
  // does nothing.
  void* (*saveKeyLists)(SceneObject* object);
  int32_t (*restoreKeyLists)(void* snapshot, SceneObject* object, int16_t kind);
  void (*freeKeyLists)(void* snapshot);
  // Opens the Shop on an outline object (mode 1 extruded, 0 lathe, 2
  // skinned) and binds it; the Shop finishes the edit.  1 when opened.
  // Unset: 0.
  int32_t (*openShop)(SceneObject* object, int32_t mode);
  // Binds the opened Shop to the pending outline edit (the record of
  // scene/objeditoutline.h), which the Shop hands to ObjEditOutline when it
  // closes.  Unset: the record is dropped at once (nothing recorded).
  void (*bindShop)(SceneObject* object, OutlineEditRecord* record);
  // The edited outline's workshop item, when its object server changed it
  // and it is loaded, brings every other outline made from it in line with
  // the edit (their lists and meshes, the objects that use them); 1 when it
  // did.  Unset: 0, nothing is shared.
  int32_t (*syncSharedOutlines)(Outline edited);
};
extern ObjEditHooks gObjEditHooks;
