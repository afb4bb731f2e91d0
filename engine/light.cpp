// Light blocks and the global light list.

#include "engine/light.h"

#include <cstring>

#include "engine/surface.h"
#include "mac/memory.h"
#include "mac/strings.h"
#include "platform/base/byteorder.h"

// Head of a chain linked through each block's next field. The list does not own its blocks:
// EngFreeLight does not unlink, so a listed light must be detached before it is freed.
static LightBlock* gLightList = nullptr;

LightBlock* EngNewLight(int16_t kind) {
  Ptr p = nullptr;
  // Cleared whole: the reserved bytes go into saved scenes as they stand,
  // and a block reused from freed memory would carry addresses and data of
  // whatever lived there before.
  if (NewPtrClear((int32_t)sizeof(LightBlock), &p) != noErr) return nullptr;
  LightBlock* l = (LightBlock*)p;
  l->next = nullptr;
  l->kind = kind;
  l->owner = nullptr;
  l->colour = {1.0f, 1.0f, 1.0f};
  l->position = {0, 0, 0};
  l->direction = {1, 0, 0};
  l->value = 0.0f;
  l->spotExponent = 1.0f;
  // A cosine of 0.7 corresponds to an angle of about 45.6 degrees.
  l->coneCosine = 0.7f;
  l->intensity = 1.0f;
  l->editorSwitch = 0;
  return l;
}

// Freeing null counts as success; otherwise the status is whatever DisposePtr reports.
EngStatus EngFreeLight(LightBlock* l) {
  if (!l) return kEngOK;
  return DisposePtr((Ptr)l);
}

// The result depends on the list head alone and says nothing about whether the free succeeded. A
// null light frees nothing and still gets the answer.
int32_t EngDisposeLight(LightBlock* l) {
  EngFreeLight(l);
  return gLightList ? 1 : 0;
}

LightBlock* EngGetLightList() { return gLightList; }
// Replaces only the head: the blocks of the previous chain are neither freed nor relinked.
void EngSetLightList(LightBlock* first) { gLightList = first; }

void EngAppendLight(LightBlock** head, LightBlock* l) {
  if (!head || !l) return;
  // slot points at the link to be filled, first the head and then each next field, so an empty
  // list needs no separate case.
  LightBlock** slot = head;
  while (*slot) {
    if (*slot == l) return;  // already listed: appending again would make a ring
    slot = &(*slot)->next;
  }
  *slot = l;
}

void EngAddLight(LightBlock* l) {
  if (!l) return;
  l->next = nullptr;
  EngAppendLight(&gLightList, l);
}

void EngDetachLight(LightBlock* l) {
  if (!l) return;
  for (LightBlock** slot = &gLightList; *slot; slot = &(*slot)->next) {
    if (*slot == l) {
      *slot = l->next;
      break;
    }
  }
  // Cleared only after the unlinking, which needs the old value to join the neighbours. It is
  // cleared for an unlisted light too.
  l->next = nullptr;
}

int16_t EngCountLights() {
  int32_t n = 0;
  for (LightBlock* l = gLightList; l; l = l->next) ++n;
  // Clamped so the narrowing cannot wrap: 40000 lights give 32767, not -25536.
  return (int16_t)(n > 32767 ? 32767 : n);
}

LightBlock* EngLastLight() {
  LightBlock* l = gLightList;
  while (l && l->next) l = l->next;
  return l;
}

// Null means that the light is first or not listed. A null argument matches the end of the chain
// and so yields the last light.
LightBlock* EngLightBefore(const LightBlock* l) {
  for (LightBlock* c = gLightList; c; c = c->next) {
    if (c->next == l) return c;
  }
  return nullptr;
}

LightBlock* EngFindLightByName(ConstStr255Param name) {
  if (!name) return nullptr;
  for (LightBlock* l = gLightList; l; l = l->next) {
    // Lights without an owner have no name and are passed over; among equal names the first in
    // list order wins.
    if (l->owner && EqualString(l->owner->name, name)) return l;
  }
  return nullptr;
}

void EngWriteLightRecord(const LightBlock* l, uint8_t out[kLightStoredSize]) {
  // Bytes 6 and 7, between kind and the owner mark, are not written below and stay zero from here.
  memset(out, 0, kLightStoredSize);
  StoreLE32(out + 0, l->next ? 1 : 0);  // marks: readers relink
  StoreLE16(out + 4, (uint16_t)l->kind);
  StoreLE32(out + 8, l->owner ? 1 : 0);
  const float f[13] = {l->colour.red,    l->colour.green,    l->colour.blue,
                       l->position.x,    l->position.y,      l->position.z,
                       l->direction.x,   l->direction.y,     l->direction.z,
                       l->value,         l->spotExponent,    l->coneCosine,
                       l->intensity};
  // The 13 floats fill bytes 12 to 63, so the switch follows at 64 and the 122 reserved bytes end
  // the record at 188.
  for (int i = 0; i < 13; ++i) StoreLEFloat(out + 12 + 4 * i, f[i]);
  StoreLE16(out + 64, (uint16_t)l->editorSwitch);
  memcpy(out + 66, l->reserved, sizeof l->reserved);
}

// Drops the block's links without touching the list, so a record should be read into an unlisted
// block and linked afterwards.
void EngReadLightRecord(const uint8_t in[kLightStoredSize], LightBlock* l) {
  l->next = nullptr;
  l->owner = nullptr;
  l->kind = (int16_t)LoadLE16(in + 4);
  // This order must match the array in EngWriteLightRecord, since the floats are stored by
  // position alone.
  float* f[13] = {&l->colour.red,  &l->colour.green, &l->colour.blue,   &l->position.x,
                  &l->position.y,  &l->position.z,   &l->direction.x,   &l->direction.y,
                  &l->direction.z, &l->value,        &l->spotExponent,  &l->coneCosine,
                  &l->intensity};
  for (int i = 0; i < 13; ++i) *f[i] = LoadLEFloat(in + 12 + 4 * i);
  l->editorSwitch = (int16_t)LoadLE16(in + 64);
  memcpy(l->reserved, in + 66, sizeof l->reserved);
}
