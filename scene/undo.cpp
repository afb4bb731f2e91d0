// The undo manager's two lists and the texts of the Undo and Redo items.
#include "scene/undo.h"

#include <cstring>

#include "mac/appserv.h"
#include "mac/appstate.h"
#include "mac/memory.h"
#include "mac/menus.h"
#include "mac/resources.h"
#include "scene/dochooks.h"
#include "scene/prefs.h"

namespace {

// In both lists the head is the record pushed last, and next leads to the older ones.
UndoRecord gUndo = nullptr;
UndoRecord gRedo = nullptr;
int32_t gCount = 0;
bool gUndoRunning = false;
bool gRedoRunning = false;
int32_t gPushed = 0;  // set by every push; nothing reads it
uint32_t gSerial = 0;  // UndoChangeSerial

// Frees the data through the record's own free routine, then the handle. Data without a free
// routine is left alone. The record must already be off its list.
void Discard(UndoRecord record) {
  if (!record) return;
  UndoRecordData& r = **record;
  if (r.data && r.free) r.free(r.data);
  DisposeHandle((Handle)record);
}

UndoRecord PopHead(UndoRecord* head) {
  UndoRecord r = *head;
  if (r) {
    *head = (*r)->next;
    (*r)->next = nullptr;
  }
  return r;
}

// Discards the list from its head, one record at a time: while a record's
// free routine runs, the list holds exactly the records not yet freed, so a
// routine that asks whether something is still referred to never walks a
// freed record.
void DiscardList(UndoRecord* head) {
  while (*head) Discard(PopHead(head));
}

// Takes the last record of the list off and discards it.
void DropOldest(UndoRecord* head) {
  if (!*head) return;
  // link points at the pointer that leads to a record, not at the record, so cutting off the last
  // one works the same when it is also the head.
  UndoRecord* link = head;
  while ((**link)->next) link = &(**link)->next;
  UndoRecord last = *link;
  *link = nullptr;
  Discard(last);
}

void Append(unsigned char* out, const unsigned char* text) {
  int n = out[0];
  // A length-prefixed string holds at most 255 characters and the rest is dropped: 250 characters
  // plus 10 keep only the first 5 added.
  for (int i = 1; i <= text[0] && n < 255; ++i) out[++n] = text[i];
  out[0] = (unsigned char)n;
}

void ComposeText(UndoRecord head, int32_t prefixText, int32_t emptyText, StringPtr out) {
  if (!head) {
    TbGetString(emptyText, out);
    return;
  }
  Str255 prefix, name;
  TbGetString(prefixText, prefix);
  UndoKindName((*head)->kind, name);
  const unsigned char space[2] = {1, ' '};
  out[0] = 0;
  if (TbGetWordOrder() != 0) {
    Append(out, name);
    Append(out, space);
    Append(out, prefix);
  } else {
    Append(out, prefix);
    Append(out, space);
    Append(out, name);
  }
}

void UpdateItem(int32_t item, UndoRecord head, int32_t prefixText, int32_t emptyText) {
  Str255 text;
  ComposeText(head, prefixText, emptyText, text);
  if (head)
    EnableItem(nullptr, item);
  else
    DisableItem(nullptr, item);
  SetMenuItemText(nullptr, item, text);
}

}  // namespace

int32_t UndoPush(UndoApplyProc apply, void* data, UndoFreeProc free, UndoRefersProc refersTo,
                 int16_t kind) {
  UndoRecord record = (UndoRecord)TbNewHandleOrNull((int32_t)sizeof(UndoRecordData));
  if (!record) return 0;
  UndoRecordData& r = **record;
  r.next = nullptr;
  r.apply = apply;
  r.data = data;
  r.free = free;
  r.kind = kind;
  r.refersTo = refersTo;
  gPushed = 1;
  ++gSerial;
  // An apply routine that pushes its reverse step during UndoUndo lands here, so the step becomes
  // redoable; gCount is untouched because it counts the undo list alone.
  if (gUndoRunning) {
    r.next = gRedo;
    gRedo = record;
  } else {
    r.next = gUndo;
    gUndo = record;
    ++gCount;
    // One record over the levels is dropped per push, so lowering the
    // levels shortens the list gradually.
    if (gCount > PrefsGetUndoLevels()) {
      DropOldest(&gUndo);
      --gCount;
    }
    // A fresh action makes the undone steps obsolete. During UndoRedo the push comes from the step
    // being redone, and the remaining redo records must survive for the next redo.
    if (!gRedoRunning) {
      DiscardList(&gRedo);
    }
  }
  return UndoUpdateMenu();
}

void UndoUndo() {
  if (TbTestModeFlags(MODE_SHOP_OPEN)) {
    if (gDocHooks.refreshShop) gDocHooks.refreshShop();
    return;
  }
  // Taken off the list before apply runs, so that a push or a refers-to query made by apply does
  // not meet the record being undone.
  UndoRecord record = PopHead(&gUndo);
  if (!record) return;
  ++gSerial;
  --gCount;
  gUndoRunning = true;
  if ((*record)->apply) (*record)->apply((*record)->data, (*record)->kind);
  Discard(record);
  UndoUpdateMenu();
  gUndoRunning = false;
}

// The mirror of UndoUndo, but without a change to gCount here: a push made by apply goes to the
// undo list and raises the count itself.
void UndoRedo() {
  UndoRecord record = PopHead(&gRedo);
  if (!record) return;
  ++gSerial;
  gRedoRunning = true;
  if ((*record)->apply) (*record)->apply((*record)->data, (*record)->kind);
  Discard(record);
  UndoUpdateMenu();
  gRedoRunning = false;
}

int32_t UndoReset() {
  ++gSerial;
  DiscardList(&gUndo);
  gCount = 0;
  DiscardList(&gRedo);
  return UndoUpdateMenu();
}

int32_t UndoListRefersTo(UndoRecord list, void* item) {
  for (UndoRecord r = list; r; r = (*r)->next) {
    // Only the low 16 bits of the answer count: 0x10000 is taken as no.
    if ((*r)->refersTo && ((*r)->refersTo((*r)->data, item) & 0xFFFF) != 0) return 1;
  }
  return 0;
}

int32_t UndoRefersTo(void* item) { return UndoListRefersTo(gUndo, item); }
int32_t RedoRefersTo(void* item) { return UndoListRefersTo(gRedo, item); }
int32_t UndoCanUndo() { return gUndo ? 1 : 0; }
int32_t UndoCanRedo() { return gRedo ? 1 : 0; }
uint32_t UndoChangeSerial() { return gSerial; }

int16_t UndoLastKind() { return gUndo ? (*gUndo)->kind : 0; }
int16_t RedoLastKind() { return gRedo ? (*gRedo)->kind : 0; }
int32_t UndoCount() { return gCount; }

int32_t UndoUpdateMenu() {
  UpdateItem(kUndoMenuUndo, gUndo, kTxtUndoPrefix, kTxtCantUndo);
  UpdateItem(kUndoMenuRedo, gRedo, kTxtRedoPrefix, kTxtCantRedo);
  return 0;
}

void UndoKindName(int16_t kind, StringPtr out) { GetIndString(out, 999, kind); }

void UndoMenuText(int32_t redo, StringPtr out) {
  if (redo)
    ComposeText(gRedo, kTxtRedoPrefix, kTxtCantRedo, out);
  else
    ComposeText(gUndo, kTxtUndoPrefix, kTxtCantUndo, out);
}

// Copies only the heads and the count, so a saved state is usable only until one of its records is
// discarded.
void UndoSaveState(UndoState* out) {
  if (!out) return;
  out->undoHead = gUndo;
  out->redoHead = gRedo;
  out->count = gCount;
}

// The current lists are replaced without being discarded, so their records stay reachable only
// through a state saved before.
void UndoRestoreState(const UndoState* state) {
  if (!state) return;
  ++gSerial;
  gUndo = state->undoHead;
  gRedo = state->redoHead;
  gCount = state->count;
  UndoUpdateMenu();
}

// Frees nothing; restoring a cleared state gives empty lists and a count of 0.
void UndoStateClear(UndoState* state) {
  if (!state) return;
  state->undoHead = nullptr;
  state->redoHead = nullptr;
  state->count = 0;
}
