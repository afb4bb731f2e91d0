// The time line's key selection and its key edits.  Keys are selected in
// the time line independently of the object selection: a singly linked list
// of entries, appended at the end; every key in it has kKeyPicked set, and a
// key leaves the list with the bit cleared.  Deleting, duplicating, moving,
// scaling and the key property sheet's settings each leave an undo record
// whose undo pushes its inverse, so edits can be redone.
#pragma once

#include <cstdint>

#include "engine/keys.h"
#include "engine/object.h"
#include "mac/mactypes.h"

// The key selection entry.  row is the object's row, -2 for keys of linked
// parts (no row of their own), -1 while a row is being searched.
struct TlKeyEntry {
  TlKeyEntry* next;
  SceneObject* object;
  uint8_t flags;  // bit 0 cleared on creation
  uint8_t reserved;
  int16_t row;
  uint32_t mark;  // set while redrawing: the row is drawn already
  AnimKey key;
};

// Row values of an entry.
enum : int16_t { kTlRowSearching = -1, kTlRowNone = -2 };

// Undo kinds of the key edits.
enum : int16_t {
  kUndoTlInsertOne = 24,
  kUndoTlInsertSeveral = 25,
  kUndoTlMoveOne = 26,
  kUndoTlMoveSeveral = 27,
  kUndoTlDeleteOne = 28,
  kUndoTlDeleteSeveral = 29,
  kUndoTlScale = 32,
};

// The key-edit undo record.
struct TlKeyUndoRecord {
  TlKeyEntry* second;  // scale records: the keys before the drag (owned)
  TlKeyEntry* list;    // the entries the record acts on
  uint32_t one;        // always 1
  uint32_t keysOwned;  // the record frees the keys of its lists
  float shift;         // move records: the shift that undoes the move
};

// Commands of the key edits.
enum : int32_t {
  kTlCmdDeleteKeys = 32944,
  kTlCmdDuplicateKeys = 32945,
  kTlCmdKeyProperties = 32946,
  kTlCmdSelectObjectKeys = 32960,
};
// Sub-command of PlayDoCommand that evaluates the scene and redraws views.
enum : int32_t { kTlPlayReevaluate = 10 };
// The shift of duplicated keys.
constexpr float kTlDuplicateShift = 0.5f;

// What the key edits need of the panes and the documents.  Unset hooks do
// nothing; an unset rebuild rebuilds the rows (TlRebuildRows).
struct TlKeyHooks {
  void (*redrawKeyArea)();
  void (*redrawTimeCursor)();
  void (*redrawKeyRow)(int32_t row);
  void (*rebuild)();
  // Runs the key property sheet on the list and the working key; 1 for OK.
  // Unset: the sheet of tlkeysheet.h.
  int32_t (*runKeySheet)(TlKeyEntry* list, AnimKey working);
};
void TlSetKeyHooks(const TlKeyHooks* hooks);  // null clears
const TlKeyHooks& TlGetKeyHooks();

// --- Selection ---------------------------------------------------------------------------

TlKeyEntry* TlGetSelection();
// Installs a selection head without touching bits (document switches).
void TlSetSelectionHead(TlKeyEntry* head);
int32_t TlHasKeySelection(int32_t* several);
// Clears bit 1 on the current list's keys (entries kept), makes the list
// current and sets bit 1 on its keys.
void TlSetSelection(TlKeyEntry* list);
int32_t TlSelectKey(SceneObject* object, AnimKey key, int32_t row);
int32_t TlDeselectKey(AnimKey key);
void TlClearSelection();
// Unless Shift is held the selection is emptied first.
int32_t TlSelectObjectKeys(int32_t row, SceneObject* object);
// Takes the keys of the object and of its descendants out of the selection
// (for an object about to leave the scene, while its tree still stands).
void TlDeselectObjectKeys(SceneObject* object);
int32_t TlKeySelected(AnimKey key);
void TlKeyTimeRange(const TlKeyEntry* list, float* earliest, float* latest);
int32_t TlRefindRows(TlKeyEntry* list);
int32_t TlRedrawSelectionRows(TlKeyEntry* list);
int32_t TlEntryCount(const TlKeyEntry* list);

// --- Edits -------------------------------------------------------------------------------

int32_t TlDeleteSelectedKeys();
int32_t TlDuplicateSelectedKeys();
int32_t TlOpenKeyProperties(TlKeyEntry* list);
// The text the key property sheet shows as an object type's kind.
int32_t TlObjectKindTextId(int32_t type);
// Records of the key drag (moves and scales), taken after the change.
// A move: the entries' keys were shifted by `moved` (0: nothing recorded).
int32_t TlPushMoveRecord(TlKeyEntry* list, float moved);
// A scale: `before` holds copies of the keys before the drag (the record
// owns them), `after` the entries of the keys now linked.
int32_t TlPushScaleRecord(TlKeyEntry* before, TlKeyEntry* after);

// --- Key lists of entry lists ----------------------------------------------------------

int32_t TlUnlinkKeys(TlKeyEntry* list);
int32_t TlLinkKeys(TlKeyEntry* list);
void TlShiftKeys(TlKeyEntry* list, float dt);
int32_t TlCopyEntries(const TlKeyEntry* list, TlKeyEntry** out);
int32_t TlCopySelection(const TlKeyEntry* list, TlKeyEntry** out);
// Frees key-selection entries, and their keys when asked.  (An overload
// of the stored section's TlFreeEntries on the key-entry type.)
void TlFreeEntries(TlKeyEntry* list, int32_t withKeys);
int32_t TlAdoptExistingKeys(TlKeyEntry* list);

// The undo callbacks (also for tests).
void TlKeyUndoApply(void* record, int16_t kind);
void TlKeyUndoFree(void* record);
int32_t TlKeyUndoRefers(void* record, void* key);
