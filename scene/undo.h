// The undo manager: two lists of undo records for the current scene
// document, the undo list of changes that can be undone and the redo list of
// undone changes that can be redone.  It knows nothing of the changes: each
// record carries the callbacks of the code that made the change.  Both lists
// push and pop at their head, so the head is the most recent record.
//
// A record pushed while an undo runs goes to the redo list (it redoes the
// change just undone); one pushed while a redo runs goes to the undo list
// and keeps the redo list.  Any other push empties the redo list.
#pragma once

#include <cstdint>

#include "mac/mactypes.h"

// Undoes (or redoes) the change.
typedef void (*UndoApplyProc)(void* data, int16_t kind);
// Frees the record's data when the record is discarded.
typedef void (*UndoFreeProc)(void* data);
// Non-zero in the low 16 bits when the data refers to the item.
typedef int32_t (*UndoRefersProc)(void* data, void* item);

struct UndoRecordData;
typedef UndoRecordData** UndoRecord;

struct UndoRecordData {
  UndoRecord next;           // next record of the same list
  UndoApplyProc apply;
  void* data;                // owned by the record
  UndoFreeProc free;         // may be null
  int16_t kind;              // item of string list 999 naming the change
  UndoRefersProc refersTo;   // may be null
};

// A document's undo state while it is not current: the two heads and the
// number of records on the undo list.
struct UndoState {
  UndoRecord undoHead;
  UndoRecord redoHead;
  int32_t count;
};

// The menu commands whose texts name the next change.
enum : int32_t { kUndoMenuUndo = 57643, kUndoMenuRedo = 57644 };
// Texts of the Undo and Redo items.
enum : int32_t {
  kTxtUndoPrefix = 10067,  // @text 10067
  kTxtRedoPrefix = 10068,  // @text 10068
  kTxtCantUndo = 10069,    // @text 10069
  kTxtCantRedo = 10070,    // @text 10070
};

// Records a change.  0 when no record can be made (the change then stays
// without undo), else the status of UndoUpdateMenu.
int32_t UndoPush(UndoApplyProc apply, void* data, UndoFreeProc free, UndoRefersProc refersTo,
                 int16_t kind);
// Undoes the most recent change; nothing with an empty list.  While the
// Shop is open the Shop is refreshed instead.
void UndoUndo();
// Redoes the most recently undone change; nothing with an empty list.
void UndoRedo();
// Discards both lists; the status of UndoUpdateMenu.
int32_t UndoReset();
// 1 when a record of the undo (redo) list refers to the item.
int32_t UndoRefersTo(void* item);
int32_t RedoRefersTo(void* item);
// The test over one list, stopping at the first yes; records without a
// refers-to callback are skipped.
int32_t UndoListRefersTo(UndoRecord list, void* item);
int32_t UndoCanUndo();
int32_t UndoCanRedo();
// A number that changes with every push, undo, redo and reset and when a
// document's lists come back: equal answers mean the lists are as they were.
uint32_t UndoChangeSerial();
// The kind of the head record; 0 when the list is empty.
int16_t UndoLastKind();
int16_t RedoLastKind();
// The number of records on the undo list.
int32_t UndoCount();
// Sets the texts and states of the Undo and Redo items; 0.
int32_t UndoUpdateMenu();
// The kind's name (item `kind` of string list 999).
void UndoKindName(int16_t kind, StringPtr out);
// The text the Undo (redo = 0) or Redo (redo = 1) item shows now.
void UndoMenuText(int32_t redo, StringPtr out);

void UndoSaveState(UndoState* out);
// Installs the three words and refreshes the menu items.
void UndoRestoreState(const UndoState* state);
void UndoStateClear(UndoState* state);
