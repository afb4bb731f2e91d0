// The logic around the object properties dialog on one scene object: the
// run (an edit record of the object made, the dialog shown, the record
// thrown away), and the calls of its name page that load the record,
// toggle its flag bits and check and apply a new name.
//
// One run at a time: the runner keeps the object, the direct-write switch,
// the edit record and the dialog's port between ObjPropsDlgRun's start and
// its end.
#pragma once

#include <cstdint>

#include "engine/status.h"
#include "mac/mactypes.h"
#include "platform/user/winuser.h"
#include "scene/objedit.h"

struct GrafPort;
struct TextDialogRecord;

// Item codes of the name page.
enum : int16_t {
  kPropHitName = 1,
  kPropHitShownFlag = 25,   // check box 1054, bit 0x08
  kPropHitBit80 = 27,       // check box 1056, bit 0x80
  kPropHitBit10 = 28,       // check box 1055, bit 0x10
};
// The undo kind of a rename (and of the other record edits) made here.
enum : int16_t { kUndoObjectProperties = 33 };
// The texts of a refused name.
enum : int32_t { kTxtNameTooLong = 166, kTxtNameInUse = 165, kTxtNoMemory = 63307 };
// The answer of a run whose edit record could not be made.
constexpr int32_t kPropRunNoRecord = (int32_t)0xFFFF0000u;

// Runs the dialog on the object: low 16 bits 1 when it ended with OK, else
// 0; kPropRunNoRecord, without a dialog, when there is no object or no
// memory for its edit record.  With `direct` the name is written straight
// into the object, else through ObjApplyRecord with undo.  `pageData` goes
// to the dialog as its text record.  Without a main window nothing is
// shown and the run counts as accepted (1).
// `firstPage` is the page slot shown first when the object has it
// (kPropPage..., app/dialogs/objprops.h; the name page when not).
int32_t ObjPropsDlgRun(SceneObject* object, int32_t direct, TextDialogRecord* pageData, int firstPage = 0);

// The name page's load: remembers the object and fills the edit record from
// it (made when there is none; an allocation failure leaves it absent).
void PropDlgLoadRecord(SceneObject* object);
// Sets the page's check boxes from the record: 1054 when bit 0x08 is clear,
// 1055 when bit 0x10 is set, 1056 when bit 0x80 is set.
void PropDlgSyncChecks(HWND page);
// 25, 27, 28 toggle their flag bit (answer 0); 1 checks and applies the
// name (1 applied, 0 refused); anything else 0.
int16_t PropDlgItemHit(int16_t code, ConstStr255Param name);
// Toggles the code's bit of the record's first flag byte.
void PropDlgToggleFlag(int16_t code);
// Writes the name into the record and the record into the object: directly,
// or with undo kind 33 through a change record.  0, or the failing status
// (0x50000 when the change record cannot be made: the object is then left
// as it was).
EngStatus PropDlgApplyRecord(ObjEditRecord* record, ConstStr255Param name, SceneObject* object, GrafPort* port,
                             int32_t direct);

// The runner's state, for the dialog and its pages: the edit record (null
// outside a run), the edited object, the dialog's port.
ObjEditRecord* PropDlgRecord();
SceneObject* PropDlgObject();
GrafPort* PropDlgPort();
