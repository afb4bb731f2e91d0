// The 32-bit <-> 16-bit conversions of the drawing structures.
//
// 16-bit layouts (little-endian), as this module lays them down:
//   fill parameters: i16 x, i16 y, i16 angle (tenths), u16, u16      (10 bytes)
//   uniform:   u16 type, colour (12), parameters                     (24)
//   fountain:  u16 type, u16 kind, parameters, i16 edge pad, i16 angle,
//              i16 centre x, i16 centre y, u16 steps, u16 band, u16 stop
//              count, stops of {colour, u16 position}                (14 n + 28)
//   PostScript: u16 type, four 16-bit values copied (first as u16), pad (16)
//   bitmaps 7/8: u16 type, u32 contents, length block {i16 width,
//              i16 height, four u16}, foreground, background, parameters (52)
//   vector:    u16 type, u32 contents, length block, rect, i32, u16  (32)
// and the 32-bit FillRecord:
//   parameters: i32 x, i32 y, i32 angle, u16, u16                     (16)
//   uniform: colour at 4, parameters at 16; fountain: the fields of
//   gdufill.h, parameters at 8; patterns: contents at 4, length block at 8
//   {i32, i32, four u16}, colours at 24 and 36, parameters at 48; vector:
//   contents at 4, block at 8, rect at 24, i32 at 40, u16 at 44.
#include "bmx/metaconv.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "suite/runtime/errbox.h"

namespace {

// Moves drawing records between two byte layouts by reading little-endian fields, rescaling the
// ones that carry a length or an angle, and writing them at new offsets. The public coordinate,
// angle and colour rules are the base, and the point, path, matrix and fill converters apply them
// field by field. Path and point-array converters check the source length, then return a new
// memory block through AllocChecked; fill converters build the result in a local buffer and copy
// it out only on success. No state is kept between calls, so the order of calls does not matter.
constexpr char kModule[] = "convert";

// Reading byte by byte works at any alignment, which the 16-bit records need: their 32-bit
// contents value sits at offset 2.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
int16_t I16(const uint8_t* p) { return static_cast<int16_t>(U16(p)); }
// Each byte is widened to unsigned before its shift, so a top byte of 0x80 or more is not shifted
// into the sign bit of an int.
int32_t I32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}
// Keeps the low 16 bits and so serves signed and unsigned fields alike: -1 is stored as FF FF,
// 40000 as 40 9C. It does not clamp; coordinates reach it already held to range by Dsn32To16.
void Put16(uint8_t* p, int32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

// Takes a 64-bit value so that callers can multiply first and limit afterwards without overflowing
// on the way.
int32_t Clamp32(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// Colour records travel in their stored 12-byte form in both layouts.
void Colour32To16At(const uint8_t* source, uint8_t* destination) {
  ColourRecord c, d;
  ClrRecordLoad(&c, source);
  MetaColour32To16(&c, &d);
  ClrRecordStore(&d, destination);
}
void Colour16To32At(const uint8_t* source, uint8_t* destination) {
  ColourRecord c, d;
  ClrRecordLoad(&c, source);
  MetaColour16To32(&c, &d);
  ClrRecordStore(&d, destination);
}

// Packs 16 bytes into 10: the three 32-bit fields are rescaled and narrowed, and the two 16-bit
// values at 12 and 14 move unchanged to 6 and 8.
void Params32To16(const uint8_t* s, uint8_t* d) {
  Put16(d, Dsn32To16(I32(s)));
  Put16(d + 2, Dsn32To16(I32(s + 4)));
  Put16(d + 4, MetaAngle32To16(I32(s + 8)));
  Put16(d + 6, U16(s + 12));
  Put16(d + 8, U16(s + 14));
}
void Params16To32(const uint8_t* s, uint8_t* d) {
  Put32(d, Dsn16To32(I16(s)));
  Put32(d + 4, Dsn16To32(I16(s + 2)));
  Put32(d + 8, MetaAngle16To32(I16(s + 4)));
  Put16(d + 12, U16(s + 6));
  Put16(d + 14, U16(s + 8));
}

// The length block of the pattern fills: two coordinates and four 16-bit
// values.
void Block32To16(const uint8_t* s, uint8_t* d) {
  Put16(d, Dsn32To16(I32(s)));
  Put16(d + 2, Dsn32To16(I32(s + 4)));
  // The four 16-bit values have the same form in both layouts, so they are copied raw; only their
  // offset changes, from 8 to 4.
  memcpy(d + 4, s + 8, 8);
}
void Block16To32(const uint8_t* s, uint8_t* d) {
  Put32(d, Dsn16To32(I16(s)));
  Put32(d + 4, Dsn16To32(I16(s + 2)));
  memcpy(d + 8, s + 4, 8);
}

// Gives the writable address as the result and the handle through the pointer. The line argument
// is the caller's own, so a reported failure identifies the converter that asked for the memory.
uint8_t* AllocChecked(HmHandle* handle, DWORD size, int line) {
  void* address = nullptr;
  if (!HmAllocLockChecked(handle, &address, size, kModule, line)) return nullptr;
  return static_cast<uint8_t*>(address);
}

}  // namespace

// The result range is symmetric, so -32768 is not produced. The largest input that fits is 8323071
// (32767 after division); 8323072 gives 32768 and is clamped. The flag is written in both cases,
// so the caller need not preset it.
int16_t Dsn32To16Clamped(int32_t value, BOOL* clamped) {
  // Truncation makes the rule symmetric about zero: 507 gives 1 and -507 gives -1, where rounding
  // down would give -2.
  int32_t v = value / 254;  // C++ division truncates toward zero
  BOOL over = v > 32767 || v < -32767;
  if (clamped) *clamped = over;
  if (v > 32767) v = 32767;
  if (v < -32767) v = -32767;
  return static_cast<int16_t>(v);
}

int16_t Dsn32To16(int32_t value) { return Dsn32To16Clamped(value, nullptr); }
// The remainder lost on the way down does not come back: 1000 becomes 3, which returns as 762. A
// 16-bit input cannot reach the clamp; it matters only for wider arguments.
int32_t Dsn16To32(int32_t value) { return Clamp32(static_cast<int64_t>(value) * 254); }

// 45 degrees is 45000000 here and becomes 450. Even the largest 32-bit angle gives 21474, so the
// result fits a signed 16-bit field without clamping.
int32_t MetaAngle32To16(int32_t angle) { return angle / 100000; }
// Here the clamp can act on 16-bit input: 21474 still fits, but 21475 would give 2147500000 and is
// held at the 32-bit maximum.
int32_t MetaAngle16To32(int32_t angle) { return Clamp32(static_cast<int64_t>(angle) * 100000); }

void MetaPoint32To16(const POINT* source, MetaPoint16* destination) {
  if (!source || !destination) return;
  destination->x = Dsn32To16(source->x);
  destination->y = Dsn32To16(source->y);
}

void MetaPoint16To32(const MetaPoint16* source, POINT* destination) {
  if (!source || !destination) return;
  destination->x = Dsn16To32(source->x);
  destination->y = Dsn16To32(source->y);
}

// Each edge is converted on its own, so a width can differ from the converted width: edges 200 and
// 300 become 0 and 1, while a width of 100 alone becomes 0. Edge order is not checked or changed.
void MetaRect32To16(const RECT* source, MetaRect16* destination) {
  if (!source || !destination) return;
  destination->left = Dsn32To16(source->left);
  destination->top = Dsn32To16(source->top);
  destination->right = Dsn32To16(source->right);
  destination->bottom = Dsn32To16(source->bottom);
}

void MetaRect16To32(const MetaRect16* source, RECT* destination) {
  if (!source || !destination) return;
  destination->left = Dsn16To32(source->left);
  destination->top = Dsn16To32(source->top);
  destination->right = Dsn16To32(source->right);
  destination->bottom = Dsn16To32(source->bottom);
}

void MetaQuad32To16(const POINT source[4], MetaPoint16 destination[4]) {
  if (!source || !destination) return;
  for (int i = 0; i < 4; ++i) MetaPoint32To16(&source[i], &destination[i]);
}

void MetaQuad16To32(const MetaPoint16 source[4], POINT destination[4]) {
  if (!source || !destination) return;
  for (int i = 0; i < 4; ++i) MetaPoint16To32(&source[i], &destination[i]);
}

void MetaMatrix32To16(const XfMatrix* source, MetaMatrix16* destination) {
  if (!source || !destination) return;
  // 1.5 becomes 98304. The 64-bit step leaves room for Clamp32 to limit coefficients from 32768
  // upward, which no longer fit 16.16.
  auto fixed = [](double v) { return Clamp32(static_cast<int64_t>(std::trunc(v * 65536.0))); };
  // The range is tested while the value is still a double, because converting an out-of-range
  // double to an integer is undefined. Unlike points, translations keep 32 bits here.
  auto translation = [](double v) {
    double t = std::trunc(v / 254.0);
    if (t > INT32_MAX) return INT32_MAX;
    if (t < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(t);
  };
  destination->m[0] = fixed(source->m[0]);
  destination->m[1] = fixed(source->m[1]);
  destination->m[2] = translation(source->m[2]);
  destination->m[3] = fixed(source->m[3]);
  destination->m[4] = fixed(source->m[4]);
  destination->m[5] = translation(source->m[5]);
}

void MetaMatrix16To32(const MetaMatrix16* source, XfMatrix* destination) {
  if (!source || !destination) return;
  // A power of two, so scaling a 32-bit coefficient back is exact in a double: 98304 returns as
  // precisely 1.5.
  const double unit = 1.0 / 65536.0;
  destination->m[0] = source->m[0] * unit;
  destination->m[1] = source->m[1] * unit;
  destination->m[2] = source->m[2] * 254.0;
  destination->m[3] = source->m[3] * unit;
  destination->m[4] = source->m[4] * unit;
  destination->m[5] = source->m[5] * 254.0;
}

// Only the translation carries a length; the other four coefficients are ratios and need no
// scaling. The result stays in doubles, so nothing is truncated as in MetaMatrix32To16. Source and
// destination may be the same matrix.
void MetaMatrixTranslation32To16(const XfMatrix* source, XfMatrix* destination) {
  if (!source || !destination) return;
  *destination = *source;
  destination->m[2] = source->m[2] / 254.0;
  destination->m[5] = source->m[5] / 254.0;
}

void MetaMatrixTranslation16To32(const XfMatrix* source, XfMatrix* destination) {
  if (!source || !destination) return;
  *destination = *source;
  destination->m[2] = source->m[2] * 254.0;
  destination->m[5] = source->m[5] * 254.0;
}

HmHandle MetaPointArray32To16(const uint8_t* source, DWORD sourceSize) {
  if (!source || sourceSize < 4) return 0;
  uint32_t count = U16(source);
  // Each point needs 8 coordinate bytes and one type byte. The count is at most 65535, so the
  // product cannot overflow 32 bits. A count of 0 is accepted and yields a block of just the
  // 4-byte header.
  if (sourceSize < count * 9 + 4) return 0;
  HmHandle handle = 0;
  uint8_t* d = AllocChecked(&handle, count * 5 + 4, __LINE__);
  if (!d) return 0;
  // Carries over the count and the word after it, both unchanged.
  memcpy(d, source, 4);
  const uint8_t* points = source + 4;
  for (uint32_t i = 0; i < count; ++i) {
    Put16(d + 4 + i * 4, Dsn32To16(I32(points + i * 8)));
    Put16(d + 6 + i * 4, Dsn32To16(I32(points + i * 8 + 4)));
  }
  // The type bytes follow the points, so their place depends on the point size: with 3 points they
  // move from offset 28 to offset 16.
  memcpy(d + 4 + count * 4, points + count * 8, count);
  return handle;
}

HmHandle MetaPointArray16To32(const uint8_t* source, DWORD sourceSize) {
  if (!source || sourceSize < 4) return 0;
  uint32_t count = U16(source);
  // The same test as in the other direction with 4-byte points: 3 points need at least 19 bytes
  // and produce 31.
  if (sourceSize < count * 5 + 4) return 0;
  HmHandle handle = 0;
  uint8_t* d = AllocChecked(&handle, count * 9 + 4, __LINE__);
  if (!d) return 0;
  memcpy(d, source, 4);
  const uint8_t* points = source + 4;
  for (uint32_t i = 0; i < count; ++i) {
    Put32(d + 4 + i * 8, Dsn16To32(I16(points + i * 4)));
    Put32(d + 8 + i * 8, Dsn16To32(I16(points + i * 4 + 2)));
  }
  memcpy(d + 4 + count * 8, points + count * 4, count);
  return handle;
}

// 16-bit path: i16 size, u16 count, u16 offset (count + 7), count node
// types, count points of two i16.  32-bit: i32 size, u16 count, u16 offset
// (count + 8), node types, points of two i32.
HmHandle MetaPath32To16(const uint8_t* source, DWORD sourceSize) {
  if (!source || sourceSize < 12) return 0;
  uint32_t count = U16(source + 4);
  uint32_t offset = U16(source + 6);
  // The points are found through the stored offset, so a gap after the node types is accepted, but
  // an overlap with them is refused. Since the offset is a 16-bit value, this also limits the
  // count to 65527, and count + 7 still fits its field below.
  if (offset < 8 + count || sourceSize < offset + count * 8) return 0;
  HmHandle handle = 0;
  uint8_t* d = AllocChecked(&handle, count * 5 + 9, __LINE__);
  if (!d) return 0;
  Put16(d, Dsn32To16(I32(source)));
  Put16(d + 2, static_cast<int32_t>(count));
  Put16(d + 4, static_cast<int32_t>(count + 7));
  memcpy(d + 6, source + 8, count);
  // The points start one byte past the last node type. With 2 nodes the types are at 6 and 7, the
  // points at 9, and the block is 19 bytes long. A gap in the source is not carried over.
  uint8_t* points = d + 7 + count;
  for (uint32_t i = 0; i < count; ++i) {
    Put16(points + i * 4, Dsn32To16(I32(source + offset + i * 8)));
    Put16(points + i * 4 + 2, Dsn32To16(I32(source + offset + i * 8 + 4)));
  }
  return handle;
}

HmHandle MetaPath16To32(const uint8_t* source, DWORD sourceSize) {
  if (!source || sourceSize < 9) return 0;
  uint32_t count = U16(source + 2);
  uint32_t offset = U16(source + 4);
  // Any offset from count + 6 up is accepted, so records with or without the spare byte after the
  // node types can be read.
  if (offset < 6 + count || sourceSize < offset + count * 4) return 0;
  HmHandle handle = 0;
  uint8_t* d = AllocChecked(&handle, count * 9 + 12, __LINE__);
  if (!d) return 0;
  Put32(d, Dsn16To32(I16(source)));
  Put16(d + 4, static_cast<int32_t>(count));
  Put16(d + 6, static_cast<int32_t>(count + 8));
  memcpy(d + 8, source + 6, count);
  // The 32-bit form has no spare byte: with 2 nodes the types are at 8 and 9 and the points start
  // at 10. This must agree with the offset stored above.
  uint8_t* points = d + 8 + count;
  for (uint32_t i = 0; i < count; ++i) {
    Put32(points + i * 8, Dsn16To32(I16(source + offset + i * 4)));
    Put32(points + i * 8 + 4, Dsn16To32(I16(source + offset + i * 4 + 2)));
  }
  return handle;
}

void MetaColour32To16(const ColourRecord* source, ColourRecord* destination) {
  if (!source || !destination) return;
  // Working on a copy lets source and destination be the same record. Models other than
  // black-and-white pass through unchanged.
  ColourRecord c = *source;
  if (c.model == CLR_MODEL_BW) {
    // The value is taken before the memset wipes it. Only its low 16 bits survive, so 0x12345
    // becomes 0x2345.
    int32_t v = ClrGetLong(&c);
    memset(c.c, 0, sizeof(c.c));
    ClrSetShort(&c, 0, static_cast<int16_t>(v));
  }
  *destination = c;
}

void MetaColour16To32(const ColourRecord* source, ColourRecord* destination) {
  if (!source || !destination) return;
  ColourRecord c = *source;
  // The cast to unsigned widens with zeros: a stored 0xFFFF becomes 65535, not -1.
  if (c.model == CLR_MODEL_BW) ClrSetLong(&c, static_cast<uint16_t>(ClrGetShort(&c, 0)));
  *destination = c;
}

// Reads the type word, and for a fountain also the count at offset 26, so those bytes must be
// present before the size is known. An unknown type counts as the type word alone.
int32_t MetaFillSize16(const uint8_t* fill) {
  if (!fill) return kMetaFill16Max;
  switch (U16(fill)) {
    case FILL_UNIFORM: return 24;
    case FILL_FOUNTAIN: {
      int32_t n = U16(fill + 26);
      // The same cap is applied in MetaFill16To32, so the size and the number of stops converted
      // agree.
      if (n > kFountainMaxColours) n = kFountainMaxColours;
      return 14 * n + 28;
    }
    case FILL_POSTSCRIPT: return 16;
    case FILL_MONOBITMAP1:
    case FILL_MONOBITMAP2:
    case FILL_COLORBITMAP: return 52;
    case FILL_VECTOR: return 32;
    case FILL_TEXTURE: return 232;
    default: return 2;
  }
}

// A fountain stop takes 16 bytes here against 14 in the 16-bit form, since its position is 32 bits
// wide. A size for a type does not mean that it can be converted: FILL_TEXTURE has one, yet both
// fill converters refuse it.
int32_t MetaFillSize32(const FillRecord* fill) {
  if (!fill) return kFillRecordMax;
  switch (FillType(fill)) {
    case FILL_UNIFORM: return 32;
    case FILL_FOUNTAIN: return 16 * FountainColourCount(fill) + 52;
    case FILL_POSTSCRIPT: return 18;
    case FILL_MONOBITMAP1:
    case FILL_MONOBITMAP2: return 64;
    case FILL_COLORBITMAP:
    case FILL_VECTOR: return 48;
    case FILL_TEXTURE: return 252;
    default: return 4;
  }
}

BOOL MetaFill32To16(const FillRecord* source, uint8_t* d) {
  if (!source || !d) return 0;
  const uint8_t* s = source->bytes;
  int type = FillType(source);
  // Zeroed so that padding, such as bytes 10 to 15 of the PostScript record, goes out as 0.
  // Building here also leaves the destination untouched when the type is refused.
  uint8_t out[kMetaFill16Max] = {};
  Put16(out, type);
  switch (type) {
    case FILL_NONE: break;
    case FILL_UNIFORM:
      Colour32To16At(s + 4, out + 2);
      Params32To16(s + 16, out + 14);
      break;
    case FILL_FOUNTAIN: {
      int n = FountainColourCount(source);
      Put16(out + 2, U16(s + FOUNT_OFF_SUBTYPE));
      Params32To16(s + 8, out + 4);
      Put16(out + 14, Dsn32To16(I32(s + FOUNT_OFF_EDGEPAD)));
      Put16(out + 16, MetaAngle32To16(I32(s + FOUNT_OFF_ANGLE)));
      // Centre offsets are percentages of the object's size: copied.
      Put16(out + 18, I32(s + FOUNT_OFF_CENTREX));
      Put16(out + 20, I32(s + FOUNT_OFF_CENTREY));
      Put16(out + 22, U16(s + FOUNT_OFF_STEPS));
      Put16(out + 24, U16(s + FOUNT_OFF_BLEND));
      // Must be the count used by the loop below, because MetaFillSize16 reads it back from the
      // buffer to decide how many bytes are copied out.
      Put16(out + 26, n);
      for (int i = 0; i < n; ++i) {
        // Source and destination stops have different strides. Stop 2 is written at 28 + 2 x 14 =
        // 56, with its position at 68.
        const uint8_t* stop = s + FOUNT_OFF_COLOURS + i * FOUNT_COLOUR_ENTRY;
        Colour32To16At(stop, out + 28 + i * 14);
        Put16(out + 28 + i * 14 + 12, I32(stop + 12));
      }
      break;
    }
    case FILL_POSTSCRIPT:
      for (int i = 0; i < 4; ++i) Put16(out + 2 + i * 2, U16(s + 4 + i * 2));
      break;
    case FILL_MONOBITMAP1:
    case FILL_MONOBITMAP2:
      // Both bitmap kinds share the two-colour form of the 16-bit record.
      Put16(out, FILL_MONOBITMAP1);
      // The contents value is 32 bits wide in both layouts and is not a length, so it is copied
      // without scaling.
      Put32(out + 2, I32(s + 4));
      Block32To16(s + 8, out + 6);
      Colour32To16At(s + 24, out + 18);
      Colour32To16At(s + 36, out + 30);
      Params32To16(s + 48, out + 42);
      break;
    case FILL_VECTOR:
      Put32(out + 2, I32(s + 4));
      Block32To16(s + 8, out + 6);
      for (int i = 0; i < 4; ++i) Put16(out + 18 + i * 2, Dsn32To16(I32(s + 24 + i * 4)));
      Put32(out + 26, I32(s + 40));
      Put16(out + 30, U16(s + 44));
      break;
    default: return 0;
  }
  // The size comes from the finished buffer rather than the source, so it reflects the type and
  // stop count actually written.
  memcpy(d, out, MetaFillSize16(out));
  return 1;
}

// No length is passed in: the caller must supply at least MetaFillSize16 bytes. On success the
// whole destination record is replaced, with zeros in the fields that the type does not use.
BOOL MetaFill16To32(const uint8_t* s, FillRecord* destination) {
  if (!s || !destination) return 0;
  int type = U16(s);
  FillRecord out;
  memset(&out, 0, sizeof(out));
  uint8_t* d = out.bytes;
  Put16(d, type);
  switch (type) {
    case FILL_NONE: break;
    case FILL_UNIFORM:
      Colour16To32At(s + 2, d + 4);
      Params16To32(s + 14, d + 16);
      break;
    case FILL_FOUNTAIN: {
      int n = U16(s + 26);
      // Limits the loop below and the stored count alike, so stops beyond the maximum are dropped.
      if (n > kFountainMaxColours) n = kFountainMaxColours;
      Put16(d + FOUNT_OFF_SUBTYPE, U16(s + 2));
      Params16To32(s + 4, d + 8);
      Put32(d + FOUNT_OFF_EDGEPAD, Dsn16To32(I16(s + 14)));
      Put32(d + FOUNT_OFF_ANGLE, MetaAngle16To32(I16(s + 16)));
      // Centre offsets are signed and are sign-extended, without the 254 scaling used for lengths.
      Put32(d + FOUNT_OFF_CENTREX, I16(s + 18));
      Put32(d + FOUNT_OFF_CENTREY, I16(s + 20));
      Put16(d + FOUNT_OFF_STEPS, U16(s + 22));
      Put16(d + FOUNT_OFF_BLEND, U16(s + 24));
      Put16(d + FOUNT_OFF_COLOURCOUNT, n);
      for (int i = 0; i < n; ++i) {
        uint8_t* stop = d + FOUNT_OFF_COLOURS + i * FOUNT_COLOUR_ENTRY;
        Colour16To32At(s + 28 + i * 14, stop);
        // Positions are read as unsigned, unlike the centre offsets, so 0 to 65535 survive the
        // trip through the 16-bit form.
        Put32(stop + 12, U16(s + 28 + i * 14 + 12));
      }
      break;
    }
    case FILL_POSTSCRIPT:
      for (int i = 0; i < 4; ++i) Put16(d + 4 + i * 2, U16(s + 2 + i * 2));
      break;
    case FILL_MONOBITMAP1:
    case FILL_MONOBITMAP2:
      Put16(d, FILL_MONOBITMAP1);
      Put32(d + 4, I32(s + 2));
      Block16To32(s + 6, d + 8);
      Colour16To32At(s + 18, d + 24);
      Colour16To32At(s + 30, d + 36);
      Params16To32(s + 42, d + 48);
      break;
    case FILL_VECTOR:
      Put32(d + 4, I32(s + 2));
      Block16To32(s + 6, d + 8);
      for (int i = 0; i < 4; ++i) Put32(d + 24 + i * 4, Dsn16To32(I16(s + 18 + i * 2)));
      Put32(d + 40, I32(s + 26));
      Put16(d + 44, U16(s + 30));
      break;
    default: return 0;
  }
  *destination = out;
  return 1;
}

// The masks keep either value from spilling into the other, and excess high bits are dropped. For
// v = 5 and g = 3 the word is 3 x 262144 + 5 = 786437.
uint32_t MetaPackBits29(uint32_t v, uint32_t g) {
  return (v & 0x3FFFFu) | ((g & 0x7FFu) << 18);
}

// Either output may be null when only one part is wanted. Bits 29 to 31 of the word are ignored.
void MetaUnpackBits29(uint32_t word, uint32_t* v, uint32_t* g) {
  if (v) *v = word & 0x3FFFFu;
  if (g) *g = (word >> 18) & 0x7FFu;
}

namespace {

// T becomes T o S with S the translation by (dx, dy).
void MoveBy(RECT* bitmapRect, RECT* sourceRect, XfMatrix* transform, int32_t dx, int32_t dy) {
  // dx and dy must stay by-value parameters: callers pass fields of these same rectangles, which
  // change during the loop. The two pointers must name different rectangles, or one would be moved
  // twice.
  for (RECT* r : {bitmapRect, sourceRect}) {
    r->left = MetaClamp32(int64_t(r->left) - dx);
    r->right = MetaClamp32(int64_t(r->right) - dx);
    r->top = MetaClamp32(int64_t(r->top) - dy);
    r->bottom = MetaClamp32(int64_t(r->bottom) - dy);
  }
  // Makes up for the shift. With m[0] = 2, m[1] = 0, m[2] = 10 and dx = 100, m[2] becomes 210: x =
  // 150 gave 310 before, and the moved x = 50 gives 310 still.
  transform->m[2] += transform->m[0] * dx + transform->m[1] * dy;
  transform->m[5] += transform->m[3] * dx + transform->m[4] * dy;
}

}  // namespace

void MetaNormaliseSourceRect(RECT* bitmapRect, RECT* sourceRect, XfMatrix* transform) {
  if (!bitmapRect || !sourceRect || !transform) return;
  // Afterwards the source rectangle's left and bottom are 0, and the bitmap rectangle keeps its
  // position relative to it.
  MoveBy(bitmapRect, sourceRect, transform, sourceRect->left, sourceRect->bottom);
}

void MetaNormaliseBitmapRect(RECT* bitmapRect, RECT* sourceRect, XfMatrix* transform) {
  if (!bitmapRect || !sourceRect || !transform) return;
  // The source rectangle ends up relative to the bitmap's corner: with bitmap left 20 and source
  // left 50, they become 0 and 30.
  MoveBy(bitmapRect, sourceRect, transform, bitmapRect->left, bitmapRect->top);
  bitmapRect->left = 0;
  bitmapRect->top = 0;
}
