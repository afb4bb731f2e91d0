// Object editing commands: 3D text (New Text) and the glyph objects it is
// made of.
//
// A 3D text of several characters is a group: a head object of type 16
// (group-head bit 0x02 in its second flag byte) whose children are the
// further characters, one type-16 object each with the link bit 0x01.  A
// single character is an extruded outline (type 7).  Glyphs are taken at
// an em of 1000 font units; 1000 units are one engine unit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/bevel.h"
#include "engine/contour.h"
#include "engine/light.h"
#include "engine/matrix.h"
#include "engine/object.h"
#include "engine/status.h"
#include "scene/objedithooks.h"

enum : int32_t {
  kTxtTextProgress = 10040,   // progress while a text is built
  kTxtContinued = 10043,      // its first character ends a cut name
  kTxtDefaultText = 10052,    // the text a new text starts with
  kTxtCharPrefix = 10053,     // the start of a character object's name
  kTxtMixedText = 10055,      // between keys of different texts
  kTxtDefaultFace = 278,      // the face a new text starts with
};
enum : int16_t { kUndoNewText = 12 };

// The depth the next text starts with (the last one chosen; 0.2 at start).
float TextRememberedDepth();
void TextSetRememberedDepth(float depth);

// The dialog record of a new text: text 10052, font kind 1 slot 0 with
// height -18 and face text 278, the remembered depth, bevel kind 0, flag
// 0, values 0.05 and 0.2.  `font` is filled and linked in.
void TextNewDialogRecord(TextDialogRecord* record, TextFontBlock* font);

// The glyph of a character as contours in engine units (null for a glyph
// without contours) and its advance in engine units.  0, or 0x50000 when
// memory runs out, 0x2C20000 when the font gives no outline.
EngStatus TextGlyphToContours(const LOGFONTA* font, uint32_t code, Contour** out, float* advance);
// A new type-16 object for the character named text 10053 + "'c'" (made
// unique) with the glyph's outline swept along a copy of the profile, and
// its text mesh.  Null on failure (the status in *status when given;
// 0x2C20000 when the face has no glyph for the character).
SceneObject* TextNewCharObject(const LOGFONTA* font, uint32_t code, float* advance, const BevelParams* bevel,
                               const Contour* profile, EngStatus* status);
// Gives an object its outline: the contours as cross-section, a copy of the
// profile as the +x profile, the bevel values, kind 3.  The contours are
// copied.  0 or the memory status.
EngStatus TextSetGlyphOutline(SceneObject* object, const Contour* contours, const BevelParams* bevel,
                              const Contour* profile);

// New Text.  Runs the text dialog; on OK builds the text, puts it into the
// scene with undo kind 12 and selects it.  A character the face has no
// glyph for leaves an empty place; when it has none of them, 0x2C20000.  0 with *head set; 0 with *head
// null when the dialog was cancelled; else the failing status with nothing
// left in the scene.  With `centre` a group is centred on its bounds.
EngStatus EditCreateTextObject(SceneObject** head, int32_t centre);

// Moves a group head's centre offset to the middle of its x and y bounds
// and the linked characters with it.
void ObjCentreOnBounds(SceneObject* head);

enum : int16_t { kUndoBevel = 39 };
// A new bevel on an outline object, or on every character of a text group
// (head given): each gets a copy of its outline with the profile of the
// bevel and its bevel values, keyed now, and its mesh rebuilt; the undo of
// kind 39 puts the former values back.  0, 0x30000 without an outline
// object, 0x50000 when memory runs out.
EngStatus ObjApplyBevel(SceneObject* object, const BevelParams* bevel);

// --- Small commands -----------------------------------------------------------------

// Cursor 2 (busy) or 1 (arrow), unless a view is being drawn or frames are
// rendered (those set their own).
void EditSetBusyCursor();
void EditSetArrowCursor();
// A new object of the type, named with its type's default name made unique,
// not yet in the scene; null when memory runs out.
SceneObject* ObjNewFromTool(int16_t type);
// Refreshes a camera object's camera block from the object; *view (when
// given) gets the block.  0, or 0x30000 without a camera object or block.
EngStatus ObjGetCameraBlock(SceneObject* object, View3D** view);

// --- Object info, deletion and text conversion ------------------------------------

// Undo kinds of these commands (items of string list 999).
enum : int16_t {
  kUndoObjectType = 10,
  kUndoTextEdit = 11,
  kUndoDeleteObject = 13,
};
// Error boxes of the deletion's refusals.
enum : int32_t {
  kTxtDeleteCameraRefused = 248,    // @text 248
  kTxtDeleteHoldsCamera = 253,      // @text 253
};

// The object-info command.  Primitives: the type pop-up offers no choice
// here, so nothing changes.  Outline objects (7, 8, 14): their link centres
// are saved and the Shop is opened on them (gObjEditHooks.openShop); the
// Shop finishes the edit.  Lights and cameras: the object dialog
// (gObjEditHooks.lightDlgRun), which applies its own record with undo.
// Text (16): the text dialog on the group (TextObjectInfo), undone as one
// text edit (kind 11).  A change marks the document modified.  0, 0x30000
// without an object, or the failing status.
EngStatus EditChangeObjectType(SceneObject* object, int32_t retype);

// Deletes the selected object with its tree (not its siblings), with undo
// kind 13.  Nothing without a selection.  A camera is refused with error
// box 248, an object with a camera among its descendants with error box
// 253, each time.  0 when deleted or nothing was selected, 0x30000 when
// refused or nothing could be done.
EngStatus EditDeleteSelected();

// Turns a text group into plain extruded outline objects: the keys' texts
// are freed, the head loses its group-head bit, the characters their link
// bit, and all become type 7; a centre offset moves into the positions.
// Notification 3 is broadcast with the head, the head is selected and the
// document marked modified.  Not undoable (the caller empties the undo
// lists).  0, 0x30000 for an object that is not a group head.
EngStatus TextToOutlines(SceneObject* head);

// --- Object edit records ------------------------------------------------------------

// What the object dialogs show and edit of an object.
struct ObjEditRecord {
  unsigned char name[32];
  ObjectTransform transform;
  ObjectLimits limits[3];  // rotation, position, scale
  uint8_t flagsA;          // bit 3 carries the object's shown switch
  uint8_t flagsB;          // bit 1: a text group head
  int16_t flagsWord;       // the two bytes after the flag bytes
  int16_t value;           // the 16-bit value that follows them
};

// An edit to apply: the object, the new and the old record, the key state
// for the key set at the edit time and the time.
struct ObjEditHandle {
  SceneObject* object;
  ObjEditRecord newRecord;
  ObjEditRecord oldRecord;
  int32_t keyState;
  float time;
};

// Fills the record from the object.
void ObjRecordFromObject(SceneObject* object, ObjEditRecord* out);
// Copies the record into the object: a changed name made unique (copied
// unchanged while the raw-name switch is on), with `transform` the
// transform, the limits, the flag bytes, the value and the shown switch.  A
// text group head takes its characters along: with the transform they
// follow the change of its size and centre offset (and are keyed now), and
// they take its flags.
void ObjRecordToObject(SceneObject* object, const ObjEditRecord* record, int32_t transform);
// While on, ObjRecordToObject copies names unchanged.
void ObjSetRawNames(int32_t on);
// A new handle for an edit of the object now: both records filled from the
// object, key state 0x200, the current time; the caller edits newRecord.
// Null when memory runs out.  Free with ObjDisposeEditHandle.
ObjEditHandle* ObjNewEditHandle(SceneObject* object);
void ObjDisposeEditHandle(ObjEditHandle* handle);
// Applies the handle's new record: a changed transform keys the object (a
// group head with its characters) at the edit time, a changed first flag byte redraws it without a key, a
// change of name, limits or value only broadcasts notification 2.  The
// object becomes the only selection.  With `record` the reverse is pushed
// with `kind`.  The caller keeps its handle.  0, 0x30000, or 0x50000.
EngStatus ObjApplyRecord(ObjEditHandle* handle, int16_t kind, int32_t record);

// Notification 2's payload.
struct ObjRecordChange {
  SceneObject* object;
  const ObjEditRecord* oldRecord;
  const ObjEditRecord* newRecord;
};
enum : int32_t { kNtfObjectRecordChanged = 2, kNtfTextConverted = 3 };

// A light edit: the light object, the new block, the old one, the key
// state and the edit time.
struct LightEditHandle {
  SceneObject* object;
  LightBlock newBlock;
  LightBlock oldBlock;
  int32_t keyState;
  float time;
};
// A new light edit of the light object now (both blocks its block, key
// state 0x3200, the current time); null for an object without a light
// block or when memory runs out.
LightEditHandle* LightNewEditRecord(SceneObject* light);
void LightDisposeEditRecord(LightEditHandle* handle);
// Applies the new block: its kind (a changed kind rebuilds the light's
// display mesh) and values (the list link, owner and world placement are
// kept); the object is keyed at the edit time, its surface takes the
// light's colour, and the reverse is pushed with `kind`.  The caller keeps
// its handle.  0, 0x30000, or 0x50000.
EngStatus LightEditFromObject(LightEditHandle* handle, int16_t kind);

// Lights and cameras of the object and its subtree follow their objects.
void ObjUpdateAfterEdit(SceneObject* object);
// The object whose info command runs (for the Shop), or null.
SceneObject* ObjEditRunningObject();

// --- Text groups ---------------------------------------------------------------------

// Fills a dialog record from a text group: the text of its key now, the
// head's depth, the bevel of its outline; `font` gets height -18 and face
// text 278 and is linked in.
void TextObjectDefaults(SceneObject* head, TextDialogRecord* record, TextFontBlock* font);
// Runs the text dialog on a text group (the group of a character given) and
// applies it (TextApplyDialog) with a snapshot of its key lists.  0 also when cancelled (nothing
// changes), 0x30000 for a non-text object, else the failing status.
EngStatus TextObjectInfo(SceneObject* head);
// Rebuilds a text group from an edited dialog record: glyphs of the new
// text and font, the record's depth and bevel.  The chain's objects are
// reused in order; a longer text adds characters, a shorter one leaves the
// rest in the chain at scale 0 after the end.  `newProfile` builds the
// profile from the bevel, else the head's is kept.  With a snapshot
// (gObjEditHooks.saveKeyLists, taken before) the edit is undone as one
// step of kind `undoKind` (11, or 39 for a change of the bevel alone, so
// that Edit > Undo names it); the snapshot then belongs to the undo
// manager.  0, 0x30000 for a missing head, or the failing status.
EngStatus TextApplyDialog(SceneObject* head, const TextDialogRecord* record, int32_t newProfile,
                          void* snapshot, int16_t undoKind);
// The text held by the head's key at the current time: a key within 0.001
// s gives its text; between keys whose texts differ in their first 32
// characters text 10055; otherwise the earlier key's.  Empty for none.
void TextGetKeyText(SceneObject* head, char* out, size_t size);
// Keys the head now and stores the text in that key.  0 or 0x50000.
EngStatus TextSetKeyText(SceneObject* head, const char* text);
// Keys the object and every object linked after it now (flags 0xEFF0).
void ObjKeyLinkedNow(SceneObject* object);
// Group upkeep after the head's size, centre offset or flags changed: the
// characters follow and are keyed now.
void TextScaleLinked(SceneObject* head, const Vec3* oldSize);
void TextShiftLinked(SceneObject* head, const Vec3* oldCentreOffset);
// The characters follow the head's new size and centre offset (either may
// be null) without being keyed.  For an edit that keys the head at its own
// time with EngSetObjectKey, which keys the whole chain at that time: keying
// the characters now as well would leave them a key at the current time
// when the edit's time is another (an undo after the time moved).
void TextFollowHead(SceneObject* head, const Vec3* oldSize, const Vec3* oldCentreOffset);
void TextCopyFlagsToLinked(SceneObject* head);
// The last character's position x and its box width.
void TextGroupEnd(SceneObject* head, float* position, float* width);
// Sets a character's position x in its keys at every key time of the head
// but the current one.
void TextSetPositionInKeys(SceneObject* head, SceneObject* character, float x);
