// Calls from the object editing commands up to the dialogs and to the
// edit undo records of the interactive editing layer, filled at start-up.
// Every entry unset gives the answer written beside it.
#pragma once

#include <cstdint>

#include "engine/bevel.h"
#include "platform/gdi/wingdifont.h"

struct SceneObject;

// The font of a text: kind 1 (the font manager's faces) or 2 (outline
// fonts), a slot, a spare word and the font request.
struct TextFontBlock {
  int16_t kind;
  int16_t slot;
  int16_t spare;
  LOGFONTA font;
};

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
  int32_t (*runPropertiesDialog)(SceneObject* object);
  // Puts an object (with its tree) into the scene under `parent` (null: top
  // level), selecting it when asked, and records the undo of `kind`.
  // Status; unset: 0x30000 and nothing linked.
  int32_t (*insertObject)(SceneObject* object, SceneObject* parent, int32_t select, int16_t kind);
};
extern ObjEditHooks gObjEditHooks;
