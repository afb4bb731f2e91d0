// The time line's rows model: a flat list of every object of the scene in
// tree pre-order with its state (collapsed, hidden, depth), and the list of
// the rows actually shown.  Collapsing a row hides its descendants; a linked
// part of its parent (link flag kObjLinked) never gets a row of its own.
//
// Both lists are PtrLists (tag 3) owning their entries: the object list
// holds TlObjectEntry blocks (scene/tlsection.h), the row list TlRowEntry
// blocks.  Statuses: 0, 0x30000 for a missing list or entry, 0x10000 for an
// entry that cannot be placed, 0x50000 out of memory.
#pragma once

#include <cstdint>

#include "app/edit/ptrlist.h"
#include "engine/object.h"
#include "scene/tlsection.h"

enum : int32_t { kTlListTag = 3 };

struct TlRowEntry {
  int32_t index;  // of the object entry
  int32_t kind;   // always 0
};

// --- Lists -------------------------------------------------------------------------------

// Makes both lists (capacity EngCountObjects(root)) and fills the object
// list from the root and its following siblings; any earlier lists are
// freed first.  Top-level objects get rows; objects with children start
// collapsed.
int32_t TlBuildRows(SceneObject* root);
void TlFreeLists();
PtrList TlGetObjectList();
PtrList TlGetRowList();
// Installs lists (the document switch hands over a document's pair); the
// former lists are not freed.
void TlSetLists(PtrList objects, PtrList rows);

// Takes over a plain entry array (the stored section): a new object list
// holding copies, the rows rebuilt.  A count of 0 leaves no rows.  Stored
// entries are not trusted: a repeated object keeps its first entry, the
// flags become 0 or 1 and a depth more than one below the entry before is
// cut to that.
int32_t TlAdoptEntries(const TlObjectEntry* entries, int32_t count);
// A new pointer block with a copy of every entry (null and count 0 for none),
// for the stored section; freed with TlFreeEntries (scene/tlsection.h).
int32_t TlExportEntries(TlObjectEntry** out, int32_t* count);

// --- Object list -------------------------------------------------------------------------

int32_t TlAddObjects(SceneObject* object, int32_t depth);
int32_t TlRemoveObject(SceneObject* object);
int32_t TlOnObjectLinked(SceneObject* object, SceneObject* parent);
int32_t TlOnObjectToTop(SceneObject* object);
int32_t TlCollapseRow(int32_t row);
int32_t TlExpandRow(int32_t row);
int32_t TlCollapseAll();
int32_t TlExpandAll();
int32_t TlRowHasChildren(const TlObjectEntry* entry, int32_t row, int32_t* flag);
int32_t TlMoveRowBlock(int32_t from, int32_t to);
// Parent changes with undo (kinds 30 and 31).  The options are the link
// options of ObjLinkToParent (bits 1 and 2).
int32_t TlLinkRowObject(int32_t row, SceneObject* parent, int32_t options);
int32_t TlUnlinkRowObject(TlObjectEntry* entry);
enum : int16_t { kUndoTlLink = 30, kUndoTlToTop = 31 };

SceneObject* TlObjectAtIndex(int32_t index);
TlObjectEntry* TlGetObjectEntry(int32_t index);
// The index of the object's entry, -1 when it has none.
int32_t TlFindObjectEntry(const SceneObject* object);
int32_t TlCopyRowEntry(int32_t row, TlObjectEntry* out);
int32_t TlStoreRowEntry(int32_t row, const TlObjectEntry* entry);
int32_t TlRowBlockSpan(int32_t row, int32_t* out);

// --- Row list ----------------------------------------------------------------------------

int32_t TlRebuildRows();
int32_t TlRowCount(int32_t* out);
int32_t TlRowObjectIndex(int32_t row, int32_t* out);
int32_t TlRowKind(int32_t row, int32_t* out);
// The row object of a row, null when the row is missing.
SceneObject* TlRowObject(int32_t row);
int32_t TlFindRowOfObject(const SceneObject* object, int32_t* row);
// fn(object index, kind, row, context) -> status, for the first to the last
// visible row.
typedef int32_t (*TlRowProc)(int32_t index, int32_t kind, int32_t row, void* context);
int32_t TlWalkVisibleRows(TlRowProc fn, void* context);
// From a start row to the end; fn may set *stop.
typedef int32_t (*TlRowStopProc)(int32_t index, int32_t kind, int32_t row, void* context,
                                 int32_t* stop);
int32_t TlWalkRowsFrom(int32_t start, TlRowStopProc fn, void* context);
int32_t TlDeleteRows(int32_t start, int32_t n);
void TlSetFirstRow(int32_t row);
int32_t TlGetFirstRow();
void TlSetLastRow(int32_t row);
int32_t TlGetLastRow();
// First row + the rows in the names column's height; -1 while the names
// column has no height (TlSetNamesHeight).
int32_t TlUpdateLastRow();
// The names column's height in pixels (0: no rectangle yet), set by the
// names column on relayout.
void TlSetNamesHeight(int32_t height);
int32_t TlGetNamesHeight();

int32_t TlSetCurrentRow(int32_t row, SceneObject* object);
int32_t TlGetCurrentRow();
SceneObject* TlGetCurrentObject();

// Whether an object is a linked part of its parent, and whether its
// children are its linked parts.
inline bool TlIsLinkedPart(const SceneObject* o) { return o && (o->flagsB & kObjLinked); }
inline bool TlHasLinkedParts(const SceneObject* o) { return o && (o->flagsB & kObjChainHead); }
