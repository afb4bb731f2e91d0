// The object-info command on an outline object (extruded, lathe, skinned)
// runs across the outline workshop: the command keeps the object's outline
// and the Shop link centres of its key, opens the workshop and binds the
// pending edit to it; the workshop hands the edit back when it closes, and
// ObjEditOutline records the change in the scene (a key and undo kind 10, or
// every key retyped).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/keys.h"
#include "engine/outline.h"
#include "scene/document.h"

struct SceneObject;

// The Shop link centres saved from a key: one entry per link of the key.
struct KeyLinkSave {
  struct Entry {
    int32_t third;
    float centre[2];
  };
  std::vector<Entry> links;
};

// Takes the links of the document's table that refer to the object's key
// off the key (their entries freed), keeping their centres in *out.  The
// number of links taken.
int32_t KeyGetLinks(SceneDoc doc, SceneObject* object, AnimKey key, KeyLinkSave* out);
// Makes the saved links again for the key (LinkAdd); the number made.
int32_t KeyRestoreLinks(SceneDoc doc, SceneObject* object, AnimKey key, const KeyLinkSave* saved);

// An outline edit between the command and the workshop's end.
struct OutlineEditRecord {
  SceneObject* object;
  Outline previous;  // the object's outline when the edit began, one reference held
  float time;        // the current time when the edit began
  int32_t retype;    // the command's retype flag
  KeyLinkSave links;
};

// The edit the command began for the object (its outline retained, the
// link centres of its key at the current time taken off); null without an
// outline object or memory.
OutlineEditRecord* ObjBeginOutlineEdit(SceneObject* object, int32_t retype);
// Drops a record that was not handed to ObjEditOutline (the workshop did
// not open): the link centres go back on the key, the outline reference is
// released.
void ObjCancelOutlineEdit(OutlineEditRecord* record);

// Flags of ObjEditOutline.
enum : int32_t {
  kOutlineEditChanged = 1,  // the workshop changed the outline
  kOutlineEditAllKeys = 2,  // the change is for every key (the check box)
  kOutlineEditShared = 4,   // the outline's source item was changed by its server
};

// Finishes an outline edit of the workshop and frees the record.  With a
// change: the object is invalidated and reported changed; with
// kOutlineEditAllKeys (or the command's retype flag) every key takes the new
// outline and the undo lists are emptied; otherwise a key is set at the
// current time (key flags 0xEFF0) and undo kind 10 is pushed, whose Undo
// gives the object and that key the previous outline again.  The link
// centres go back on the key either way.  With kOutlineEditShared the undo
// lists are emptied instead of pushing (other outlines followed the change).
// The document is marked modified after a change.
void ObjEditOutline(SceneObject* object, OutlineEditRecord* record, int32_t flags);
