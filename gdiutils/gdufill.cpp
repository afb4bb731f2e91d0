// Sizing and copying of fill records, the stored form of outline records.
#include "gdiutils/gdufill.h"

#include <cstring>

// Moves fill and outline fields between stored bytes and integers or doubles one byte at a time,
// so neither the host's byte order nor the alignment of the pointer matters. The copy functions
// take their length from the source through FillRecordSize, which reads the type word and, for a
// fountain, the limited colour count. OutlineRecordStore and OutlineRecordLoad walk the same byte
// offsets in opposite directions, so a field moved in one must move in the other.
int16_t GduGetI16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }
uint16_t GduGetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
int32_t GduGetI32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}
void GduPutI16(uint8_t* p, int16_t v) {
  uint16_t u = static_cast<uint16_t>(v);
  p[0] = static_cast<uint8_t>(u);
  p[1] = static_cast<uint8_t>(u >> 8);
}
void GduPutI32(uint8_t* p, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

int FountainColourCount(const FillRecord* fill) {
  // The stored count is signed and is not trusted as it stands: -5 gives 0 and 300 gives 101.
  int n = GduGetI16(fill->bytes + FOUNT_OFF_COLOURCOUNT);
  if (n < 0) return 0;
  return n > kFountainMaxColours ? kFountainMaxColours : n;
}

int FillRecordSize(const FillRecord* fill) {
  // A null pointer sizes as the whole buffer, whereas a record of type FILL_NONE falls to the
  // default and sizes as 4.
  if (!fill) return kFillRecordMax;
  switch (FillType(fill)) {
    case FILL_UNIFORM: return 32;
    // Two colours give 52 + 16 x 2 = 84 bytes; the limit of 101 gives 1668, exactly the buffer, so
    // raising it needs a larger kFillRecordMax.
    case FILL_FOUNTAIN: return FOUNT_OFF_COLOURS + FOUNT_COLOUR_ENTRY * FountainColourCount(fill);
    case FILL_POSTSCRIPT: return 18;
    case FILL_MONOBITMAP1:
    case FILL_MONOBITMAP2: return 64;
    case FILL_COLORBITMAP:
    case FILL_VECTOR: return 48;
    case FILL_TEXTURE: return 252;
    default: return 4;
  }
}

void FillRecordCopyData(FillRecord* destination, const FillRecord* source) {
  if (!destination || !source || destination == source) return;
  int size = FillRecordSize(source);
  // Bytes of the destination past this size keep their old contents; FillRecordCopy zeroes them
  // first.
  std::memmove(destination->bytes, source->bytes, static_cast<size_t>(size));
  if (FillType(source) == FILL_FOUNTAIN)
    GduPutI16(destination->bytes + FOUNT_OFF_COLOURCOUNT, static_cast<int16_t>(FountainColourCount(source)));
}

void FillRecordCopy(FillRecord* destination, const FillRecord* source) {
  if (!destination) return;
  // This case must be caught before the memset below, which would wipe the source along with the
  // destination.
  if (source == destination) {
    // Copying onto itself still clears what lies past the meaningful part.
    int size = FillRecordSize(source);
    if (FillType(source) == FILL_FOUNTAIN)
      GduPutI16(destination->bytes + FOUNT_OFF_COLOURCOUNT, static_cast<int16_t>(FountainColourCount(source)));
    std::memset(destination->bytes + size, 0, static_cast<size_t>(kFillRecordMax - size));
    return;
  }
  std::memset(destination->bytes, 0, sizeof destination->bytes);
  if (source) FillRecordCopyData(destination, source);
}

namespace {

void PutU16(uint8_t* p, uint16_t v) { GduPutI16(p, static_cast<int16_t>(v)); }
void PutU32(uint8_t* p, uint32_t v) { GduPutI32(p, static_cast<int32_t>(v)); }
uint32_t GetU32(const uint8_t* p) { return static_cast<uint32_t>(GduGetI32(p)); }

void PutDouble(uint8_t* p, double d) {
  uint64_t u;
  // The double's bits go through an integer because shifting needs one; memcpy avoids reading one
  // type through a pointer to another.
  std::memcpy(&u, &d, sizeof u);
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}
double GetDouble(const uint8_t* p) {
  uint64_t u = 0;
  for (int i = 0; i < 8; ++i) u |= static_cast<uint64_t>(p[i]) << (8 * i);
  double d;
  std::memcpy(&d, &u, sizeof d);
  return d;
}

}  // namespace

void OutlineRecordStore(const OutlineRecord* o, uint8_t out[kOutlineRecordBytes]) {
  std::memset(out, 0, kOutlineRecordBytes);
  PutU16(out + 0, o->flags);
  PutU16(out + 2, o->capStyle);
  PutU16(out + 4, o->joinStyle);
  // Reserved bytes are carried over as they are, so a record loaded and stored again keeps them.
  std::memcpy(out + 6, o->reserved6, 2);
  GduPutI32(out + 8, o->width);
  GduPutI16(out + 12, o->nibStretch);
  std::memcpy(out + 14, o->reserved14, 2);
  GduPutI32(out + 16, o->nibAngle);
  std::memcpy(out + 20, o->reserved20, 4);
  // Six doubles fill bytes 24 to 71, which puts the colour at 72.
  for (int i = 0; i < 6; ++i) PutDouble(out + 24 + 8 * i, o->penMatrix.m[i]);
  ClrRecordStore(&o->colour, out + 72);
  std::memcpy(out + 84, o->reserved84, 16);
  PutU16(out + 100, o->dashCount);
  // Ten dash slots are written whatever dashCount says, which keeps the arrows at 124 and 128.
  for (int i = 0; i < 10; ++i) GduPutI16(out + 102 + 2 * i, o->dashes[i]);
  std::memcpy(out + 122, o->reserved122, 2);
  PutU32(out + 124, o->startArrow);
  PutU32(out + 128, o->endArrow);
  std::memcpy(out + 132, o->reserved132, 4);
}

void OutlineRecordLoad(OutlineRecord* o, const uint8_t in[kOutlineRecordBytes]) {
  o->flags = GduGetU16(in + 0);
  o->capStyle = GduGetU16(in + 2);
  o->joinStyle = GduGetU16(in + 4);
  std::memcpy(o->reserved6, in + 6, 2);
  o->width = GduGetI32(in + 8);
  o->nibStretch = GduGetI16(in + 12);
  std::memcpy(o->reserved14, in + 14, 2);
  o->nibAngle = GduGetI32(in + 16);
  std::memcpy(o->reserved20, in + 20, 4);
  for (int i = 0; i < 6; ++i) o->penMatrix.m[i] = GetDouble(in + 24 + 8 * i);
  ClrRecordLoad(&o->colour, in + 72);
  std::memcpy(o->reserved84, in + 84, 16);
  o->dashCount = GduGetU16(in + 100);
  for (int i = 0; i < 10; ++i) o->dashes[i] = GduGetI16(in + 102 + 2 * i);
  std::memcpy(o->reserved122, in + 122, 2);
  o->startArrow = GetU32(in + 124);
  o->endArrow = GetU32(in + 128);
  std::memcpy(o->reserved132, in + 132, 4);
}

void OutlineRecordSetNone(OutlineRecord* o) {
  std::memset(o, 0, sizeof *o);
  o->flags = OUTLINE_NONE;
}
