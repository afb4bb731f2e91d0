// Hit records: one record per place where a ray crosses a surface, kept in
// singly linked chains.  Records come from one free list that only grows;
// released records go back to it and are reused by the next ray test.
#pragma once

#include <cstdint>

#include "engine/vector.h"
#include "mac/mactypes.h"

struct SceneObject;

struct HitRecord {
  HitRecord* next;
  intptr_t spare0;
  double distance;       // ray parameter t of the hit; -1.0 means no hit
  SceneObject* object;   // set by whoever asked the object for its hits
  Vec3 point;            // hit point in the object's own space
  Vec3 eye;              // world-space origin of the ray, for the view direction
  Point4 normal;         // object space, outward, not necessarily unit length
  int16_t entry;         // 1 where the ray enters the solid, 0 where it leaves
  int16_t spare1;
  int32_t hasGeometricNormal;  // 1 when geometricNormal is valid
  Vec3 geometricNormal;  // decides which side the viewer is on
  Ptr extra;             // pointer block owned by the record (mesh hits), or null
  intptr_t spare2;
};

// A record from the free list, else a new pointer block; next, the
// geometric-normal flag and the extra block are cleared, the other fields
// keep what they held.  Null when memory is exhausted.
HitRecord* RndNewHit();
// Puts the record at the head of the free list after freeing its extra
// block.  Null is ignored.
void RndReleaseHit(HitRecord* hit);
// Frees the extra block of every record and puts the whole chain in front
// of the free list.
void RndReleaseHitList(HitRecord* chain);
// Frees the extra block and clears the pointer: the free status, 0 when
// there was none.  Blocks of the size RndNewHitExtra hands out are kept
// for it (up to 64).
OSErr RndFreeHitExtra(HitRecord* hit);
// A zero-filled extra block of `size` bytes, a kept one when there is one;
// null when memory is exhausted.
Ptr RndNewHitExtra(int32_t size);
void RndPushHit(HitRecord** head, HitRecord* hit);
void RndReverseHits(HitRecord** head);
// Insertion sort by ascending distance.  A record nearer than the head
// becomes the head; otherwise it goes before the first record from the
// second on whose distance is at least its own, so equal distances keep
// their order only relative to the head.
void RndSortHits(HitRecord** head);
int32_t RndCountHits(const HitRecord* chain);

// Records on the free list; and a release of the whole list (and of the
// kept extra blocks) to the allocator, for shut-down and tests.
int32_t RndFreeHitCount();
void RndPurgeHitPool();
