// Object editing commands: 3D text (New Text) and the glyph objects it is
// made of.
//
// A 3D text of several characters is a group: a head object of type 16
// (group-head bit 0x02 in its second flag byte) whose children are the
// further characters, one type-16 object each with the link bit 0x01.  A
// single character is an extruded outline (type 7).  Glyphs are taken at
// an em of 1000 font units; 1000 units are one engine unit.
#pragma once

#include <cstdint>

#include "engine/bevel.h"
#include "engine/contour.h"
#include "engine/status.h"
#include "scene/objedithooks.h"

struct SceneObject;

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
// its text mesh.  Null on failure (the status in *status when given).
SceneObject* TextNewCharObject(const LOGFONTA* font, uint32_t code, float* advance, const BevelParams* bevel,
                               const Contour* profile, EngStatus* status);
// Gives an object its outline: the contours as cross-section, a copy of the
// profile as the +x profile, the bevel values, kind 3.  The contours are
// copied.  0 or the memory status.
EngStatus TextSetGlyphOutline(SceneObject* object, const Contour* contours, const BevelParams* bevel,
                              const Contour* profile);

// New Text.  Runs the text dialog; on OK builds the text, puts it into the
// scene with undo kind 12 and selects it.  0 with *head set; 0 with *head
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
