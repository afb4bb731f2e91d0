// The face of each 3D text: the face name, weight and italic it was made
// with, so that the text page shows it and an edit of the text keeps it.
// The scene stream keeps only the glyph outlines a text was made of; the
// faces are kept with the document in a chunk of their own beside the
// stream (kTextFaceChunkTag), which files written before it do not have.
//
// The chunk's payload, little-endian:
//   u16 version (1), u16 count, then per text:
//   u32 ordinal   the text head's place among the scene's text heads, in
//                 the order EngWalkTree visits them from the first
//                 top-level object
//   i32 weight    the face's weight (400 regular, 700 bold)
//   u8  italic    0 or 1
//   u8  n, n bytes       the face name (at most 31)
//   u8  m, m bytes       the head's name when written: a text whose name
//                        differs on reading is not given the face
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/object.h"
#include "platform/gdi/wingdifont.h"

enum : uint32_t {
  kTextFaceChunkTag = 0x43465854u,  // "TXFC" in file order
};

// The face of a text head from now on (a chunk head of kind kObjText).
void TextFaceRemember(const SceneObject* head, const LOGFONTA* font);
// The head has no face of its own any more (as a text read from a file
// written before faces were kept).
void TextFaceForget(const SceneObject* head);
// Puts the head's own face into the font (name, weight, italic): false,
// the font untouched, when it has none (or is not in the current scene).
bool TextFaceApply(const SceneObject* head, LOGFONTA* font);
// The chunk's payload for the text heads under `root` that have a face;
// empty when none has.
std::string TextFaceChunk(SceneObject* root);
// Gives the text heads under `root` the faces of a chunk read with their
// document.  A chunk that does not read whole gives none.
void TextFaceReadChunk(SceneObject* root, const uint8_t* data, size_t size);
