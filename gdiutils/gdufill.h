// The fill and outline records of the drawing interface.  A fill record is
// kept in its stored little-endian form (a type word, then data of
// its type; 1668 bytes hold any fill) and its fields are read through the
// accessors below.  The outline record is a fixed 136-byte layout, read and
// written field by field.
#pragma once

#include <cstdint>

#include "color/clrmodel.h"
#include "suite/runtime/xform.h"

enum {
  FILL_NONE = 0,
  FILL_UNIFORM = 1,
  FILL_FOUNTAIN = 2,
  FILL_POSTSCRIPT = 6,
  FILL_MONOBITMAP1 = 7,
  FILL_MONOBITMAP2 = 8,
  FILL_COLORBITMAP = 9,
  FILL_VECTOR = 10,
  FILL_TEXTURE = 11,
};

enum {
  FOUNTAIN_LINEAR = 1,
  FOUNTAIN_RADIAL = 2,
  FOUNTAIN_CONICAL = 3,
  FOUNTAIN_SQUARE = 4,
};

constexpr int kFillRecordMax = 1668;
constexpr int kFountainMaxColours = 101;
constexpr int kOutlineRecordBytes = 136;

// Byte offsets of the fountain fields.
enum {
  FILL_OFF_TYPE = 0,
  FOUNT_OFF_SUBTYPE = 4,
  FOUNT_OFF_EDGEPAD = 24,
  FOUNT_OFF_ANGLE = 28,
  FOUNT_OFF_CENTREX = 32,
  FOUNT_OFF_CENTREY = 36,
  FOUNT_OFF_STEPS = 40,
  FOUNT_OFF_BLEND = 42,
  FOUNT_OFF_BLENDOPTION = 44,
  FOUNT_OFF_MIDPOINT = 46,
  FOUNT_OFF_COLOURCOUNT = 48,
  FOUNT_OFF_COLOURS = 52,
  FOUNT_COLOUR_ENTRY = 16,
};

struct FillRecord {
  uint8_t bytes[kFillRecordMax];
};

// Little-endian field access on a record's bytes.
int16_t GduGetI16(const uint8_t* p);
uint16_t GduGetU16(const uint8_t* p);
int32_t GduGetI32(const uint8_t* p);
void GduPutI16(uint8_t* p, int16_t v);
void GduPutI32(uint8_t* p, int32_t v);

inline int FillType(const FillRecord* f) { return GduGetU16(f->bytes + FILL_OFF_TYPE); }
inline int FillGetI16(const FillRecord* f, int off) { return GduGetI16(f->bytes + off); }
inline int32_t FillGetI32(const FillRecord* f, int off) { return GduGetI32(f->bytes + off); }
inline void FillSetI16(FillRecord* f, int off, int v) { GduPutI16(f->bytes + off, static_cast<int16_t>(v)); }
inline void FillSetI32(FillRecord* f, int off, int32_t v) { GduPutI32(f->bytes + off, v); }

// The fountain's colour count held to 0-101, so that a record read from a
// file never sizes past the 1668-byte buffers.
int FountainColourCount(const FillRecord* fill);
// Bytes of the record's meaningful part: none 1668; uniform 32; fountain
// 52 + 16 x colours; PostScript 18; mono bitmaps 64; colour bitmap and vector
// 48; texture 252; any other type 4.
int FillRecordSize(const FillRecord* fill);
// Copies FillRecordSize(source) bytes; a fountain's stored colour count in
// the copy is the clamped one.
void FillRecordCopyData(FillRecord* destination, const FillRecord* source);
// Zeroes the destination and copies the meaningful part (a "NOFILL" record
// when source is null).
void FillRecordCopy(FillRecord* destination, const FillRecord* source);

struct OutlineRecord {
  uint16_t flags;      // low three bits: 1 none, 2 solid, 4 dashed; 0x10 behind, 0x20 scaled, 0x40 arrow option
  uint16_t capStyle;
  uint16_t joinStyle;
  uint8_t reserved6[2];
  int32_t width;
  int16_t nibStretch;
  uint8_t reserved14[2];
  int32_t nibAngle;
  uint8_t reserved20[4];
  XfMatrix penMatrix;
  ColourRecord colour;
  uint8_t reserved84[16];
  uint16_t dashCount;
  int16_t dashes[10];
  uint8_t reserved122[2];
  uint32_t startArrow;
  uint32_t endArrow;
  uint8_t reserved132[4];
};

enum {
  OUTLINE_NONE = 0x01,
  OUTLINE_SOLID = 0x02,
  OUTLINE_DASHED = 0x04,
  OUTLINE_BEHIND = 0x10,
  OUTLINE_SCALED = 0x20,
  OUTLINE_ARROW_OPTION = 0x40,
};

void OutlineRecordStore(const OutlineRecord* outline, uint8_t out[kOutlineRecordBytes]);
void OutlineRecordLoad(OutlineRecord* outline, const uint8_t in[kOutlineRecordBytes]);
// A zeroed record with flags 1: the form of an absent outline.
void OutlineRecordSetNone(OutlineRecord* outline);
