// Map channel records: creation, copies, the channel list of a layered
// surface, the placement matrices and the stored 252-byte form.

#include "render/surfevalchan.h"

#include <cstring>

#include "mac/memory.h"
#include "platform/base/byteorder.h"
#include "render/surfeval.h"

// The new record is all zeros, so its size is 0 and its matrices and callback are unset;
// RndInitMapChannel has to run before it is used for mapping.
EngStatus RndNewMapChannel(MapChannel* out) {
  if (!out) return kEngBadArgument;
  Handle h = nullptr;
  // Cleared, so that the reserved words written with the channel are 0.
  OSErr err = NewHandleClear((int32_t)sizeof(MapChannelRecord), &h);
  *out = (MapChannel)h;
  return err;
}

void RndInitMapChannel(MapChannel c) {
  if (!c) return;
  MapChannelRecord* r = *c;
  // The old neighbours are not told, so initialise a channel before it goes into a list.
  r->next = r->prev = nullptr;
  r->projectionKind = kProjPlanar;
  r->projection = RndNoProjection;
  r->secondWord = 0;
  EngInitTransform(&r->placement);
  r->repeatU = r->repeatV = 1;
  // Bits 6-8 and 16-31 keep their values, which matters when a used record is initialised again.
  r->flags &= ~(uint32_t)0xFE3F;  // bits 0-5 and 9-15
  for (float& f : r->factors) f = 1.0f;
  r->angle = 6.2831853f;
  RndMapChannelMatrix(c);
}

void RndDisposeMapChannel(MapChannel c) {
  if (c) DisposeHandle((Handle)c);
}

// The projection callback and both matrices come across with the record, so nothing is computed
// again.
MapChannel RndCopyMapChannelHandle(MapChannel c) {
  if (!c) return nullptr;
  MapChannel copy = nullptr;
  if (RndNewMapChannel(&copy) != noErr || !copy) return nullptr;
  **copy = **c;
  (*copy)->next = (*copy)->prev = nullptr;
  return copy;
}

// The channel must not be in a list already, since its old neighbours are not relinked, and
// `after` must belong to this surface's list.
void RndInsertMapChannel(Surface s, MapChannel c, MapChannel after) {
  if (!s || s == kEngInheritSurface || !c) return;
  MapChannel head = (MapChannel)(*s)->layers;
  if (!after) {
    (*c)->prev = nullptr;
    (*c)->next = head;
    if (head) (*head)->prev = c;
    (*s)->layers = (Handle)c;
    return;
  }
  MapChannel next = (*after)->next;
  (*c)->prev = after;
  (*c)->next = next;
  if (next) (*next)->prev = c;
  (*after)->next = c;
}

// Must run again after any change to rotation, position or size; centreOffset and scale play no
// part. No size component may be 0, because of the division. Without rotation, size 2 and position
// 10 take x = 14 to (14 - 10) / 2 = 2, and the inverse takes 2 back to 2 * 2 + 10 = 14.
void RndMapChannelMatrix(MapChannel c) {
  if (!c) return;
  MapChannelRecord* r = *c;
  const ObjectTransform& t = r->placement;
  Mat4 rot, tr, sc;
  Mat4Rotation(&rot, t.rotation.x, t.rotation.y, t.rotation.z);
  Mat4Translation(&tr, -t.position.x, -t.position.y, -t.position.z);
  Mat4Scale(&sc, 1.0f / t.size.x, 1.0f / t.size.y, 1.0f / t.size.z);
  Mat4Multiply(&rot, &tr, &r->matrix);
  // The result is also an input here, so Mat4Multiply has to allow that.
  Mat4Multiply(&r->matrix, &sc, &r->matrix);
  Mat4Scale(&sc, t.size.x, t.size.y, t.size.z);
  Mat4Translation(&tr, t.position.x, t.position.y, t.position.z);
  Mat4InverseRotation(&rot, -t.rotation.x, -t.rotation.y, -t.rotation.z);
  Mat4Multiply(&sc, &tr, &r->inverse);
  Mat4Multiply(&r->inverse, &rot, &r->inverse);
}

// --- Stored form ----------------------------------------------------------------------

namespace {

void PutVec3(uint8_t* p, const Vec3& v) {
  StoreLEFloat(p, v.x);
  StoreLEFloat(p + 4, v.y);
  StoreLEFloat(p + 8, v.z);
}

Vec3 GetVec3(const uint8_t* p) { return {LoadLEFloat(p), LoadLEFloat(p + 4), LoadLEFloat(p + 8)}; }

}  // namespace

void RndWriteMapChannel(const MapChannelRecord* c, uint8_t out[kMapChannelStoredSize]) {
  // Also zeroes the gaps at bytes 10-11 and 18-19, which no field fills.
  std::memset(out, 0, kMapChannelStoredSize);
  // Links and the callback are run-time pointers: written as marks.
  StoreLE32(out + 0, c->next ? 1 : 0);
  StoreLE32(out + 4, c->prev ? 1 : 0);
  StoreLE16(out + 8, (uint16_t)c->projectionKind);
  StoreLE32(out + 12, c->projection ? 1 : 0);
  StoreLE16(out + 16, (uint16_t)c->secondWord);
  const ObjectTransform& t = c->placement;
  PutVec3(out + 20, t.size);
  PutVec3(out + 32, t.centreOffset);
  PutVec3(out + 44, t.scale);
  PutVec3(out + 56, t.rotation);
  PutVec3(out + 68, t.reserved);
  PutVec3(out + 80, t.position);
  StoreLE16(out + 92, (uint16_t)c->repeatU);
  StoreLE16(out + 94, (uint16_t)c->repeatV);
  StoreLE32(out + 96, c->flags);
  // Six floats fill bytes 100-123, right up to the angle at 124.
  for (int i = 0; i < 6; ++i) StoreLEFloat(out + 100 + 4 * i, c->factors[i]);
  StoreLEFloat(out + 124, c->angle);
  std::memcpy(out + 128, c->reserved, sizeof c->reserved);
}

EngStatus RndReadMapChannel(const uint8_t* in, int32_t size, MapChannelRecord* c) {
  if (!in || !c || size < kMapChannelStoredSize) return 0x10000;
  std::memset(c, 0, sizeof *c);
  c->projectionKind = (int16_t)LoadLE16(in + 8);
  // The stored mark at byte 12 is ignored. A kind outside 0..5 stays in the record but gets a null
  // callback.
  c->projection = RndGetMapProjection(c->projectionKind);
  c->secondWord = (int16_t)LoadLE16(in + 16);
  ObjectTransform& t = c->placement;
  t.size = GetVec3(in + 20);
  t.centreOffset = GetVec3(in + 32);
  t.scale = GetVec3(in + 44);
  t.rotation = GetVec3(in + 56);
  t.reserved = GetVec3(in + 68);
  t.position = GetVec3(in + 80);
  c->repeatU = (int16_t)LoadLE16(in + 92);
  c->repeatV = (int16_t)LoadLE16(in + 94);
  c->flags = LoadLE32(in + 96);
  for (int i = 0; i < 6; ++i) c->factors[i] = LoadLEFloat(in + 100 + 4 * i);
  c->angle = LoadLEFloat(in + 124);
  std::memcpy(c->reserved, in + 128, sizeof c->reserved);
  // RndMapChannelMatrix wants a handle, so a local pointer to the caller's record serves as one;
  // it is valid only during this call and must not be kept or disposed.
  MapChannelRecord* h = c;
  MapChannel handle = &h;
  RndMapChannelMatrix(handle);
  return kEngOK;
}
