// Camera bookmarks: named display settings of a view, kept per document in
// a handle chain.  A new document starts with the seven standard bookmarks,
// one per view kind, built from the 'BkMk' resources.  A view remembers the
// name of the bookmark it was last set from; " " means none.
//
// The 100-byte stored record: link (4, meaningless), name (32), kind (i16),
// 2 bytes, flag word (32), the 56-byte display settings.  In memory the
// record keeps a native link; BkmWriteRecord / BkmReadRecord convert.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mac/mactypes.h"
#include "render/view.h"

enum : uint32_t {
  kBkmStandard = 0x80,
  kBkmProtected = 0x40,
};
enum : int32_t { kBkmStoredSize = 100 };

struct BkmRecord {
  Handle next;              // chain link; the name follows it (handle-chain order)
  unsigned char name[32];   // at most 31 characters
  int16_t kind;             // 1..6 standard orientations, 7 any other
  int16_t reserved38;
  uint32_t flags;
  DisplaySettings camera;
};
typedef BkmRecord** Bookmark;

// Calls up into the view windows.  Unset: nothing.
struct BkmHooks {
  void (*repaintTitle)(View3D* view);
};
extern BkmHooks gBkmHooks;

// --- Stored form --------------------------------------------------------------
void BkmWriteRecord(Bookmark record, uint8_t out[kBkmStoredSize]);
// A new record handle from `size` stored bytes (name length cut to 31); null
// when fewer than 100 bytes are given or memory is short.
Bookmark BkmReadRecord(const uint8_t* in, size_t size);
// A handle copy of the record contents (link cleared); null when short.
Bookmark BkmNewHandle(const BkmRecord* contents);

// --- Chains --------------------------------------------------------------------
Bookmark BkmGetList();
void BkmSetList(Bookmark head);
int32_t BkmCount(Bookmark head);
// Disposes every record of a chain.
void BkmDisposeList(Bookmark head);
// A new chain of the seven standard bookmarks (record 1 stored first, so
// the chain reads 7 .. 1), or null with nothing left over on a failure.
Bookmark BkmLoadStandard();
// Inserts at the front, or behind the leading run of records of the same
// name when the first record has it.
void BkmStoreRecord(Bookmark* head, Bookmark record);
int32_t BkmAddRecord(const BkmRecord* contents, Bookmark* head);
// Unlinks the record from the current chain and frees it.
void BkmRemove(Bookmark record);
Bookmark BkmFindByName(ConstStr255Param name);
DisplaySettings* BkmFindRecord(ConstStr255Param name);
Bookmark BkmFindStandard(int16_t kind, Bookmark head);
// The view takes the name (as its bookmark name) and the display settings
// of the standard bookmark of the kind; nothing when there is none.
void BkmNameView(View3D* view, int16_t kind, Bookmark head);
// Stores the view's settings under the name (cut to 31 characters); 0 or
// the allocation error, the chain then unchanged.
int32_t BkmStoreView(ConstStr255Param name, View3D* view);
// Applies the named bookmark: the name becomes the view's bookmark name,
// its settings go to *out (a camera view's parallel projection turned to
// perspective); 1, or 0 when no bookmark has the name.
int32_t BkmApplyNamed(View3D* view, ConstStr255Param name, DisplaySettings* out);
void BkmDeleteForView(View3D* view);
// Repaints the view's title when its settings no longer match its bookmark.
void BkmSyncViewName(View3D* view);
Bookmark BkmUpdateStandardViews();
int16_t BkmKindMenuItem(int16_t kind);

// --- The views dialog's bookmark combo box -------------------------------------
// The combo box (a drop-down with an edit field) of the open views dialog;
// the dialog names it while it is open and null when it closes.
void BkmSetDialogCombo(void* comboWindow);
void* BkmDialogCombo();
// Stores the view under the combo's text (at most 249 characters read, the
// name cut to 31 by BkmStoreView); 1 on success, 0 without a combo, with an
// empty text or when the store failed.
int32_t BkmStoreFromDialog(View3D* view);
// Applies the bookmark of the combo's selected entry (BkmApplyNamed: the
// view takes the name and its title is repainted even when no bookmark has
// it); 1 with the settings in *out, 0 when no bookmark has the name or
// nothing is selected.  The second argument is not read.
int32_t BkmApplySelected(View3D* view, int32_t unused, DisplaySettings* out);
