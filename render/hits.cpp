// The hit-record pool and chain operations.

#include "render/hits.h"

#include <cstring>

#include "mac/memory.h"

static HitRecord* gFreeHits = nullptr;

// Freed extra blocks of the size RndNewHitExtra was last asked for, chained
// through their first word, so that a cast per pixel does not go to the
// allocator twice per hit.
static Ptr gFreeExtras = nullptr;
static int32_t gFreeExtraCount = 0;
static int32_t gExtraSize = 0;
constexpr int32_t kMaxFreeExtras = 64;

Ptr RndNewHitExtra(int32_t size) {
  if (size == gExtraSize && gFreeExtras) {
    Ptr p = gFreeExtras;
    std::memcpy(&gFreeExtras, p, sizeof(Ptr));
    --gFreeExtraCount;
    std::memset(p, 0, (size_t)size);
    return p;
  }
  Ptr p = nullptr;
  if (NewPtrClear(size, &p) != noErr || !p) return nullptr;
  if (size >= (int32_t)sizeof(Ptr) && size != gExtraSize) {
    // Blocks of the former size are given back.
    while (gFreeExtras) {
      Ptr q = gFreeExtras;
      std::memcpy(&gFreeExtras, q, sizeof(Ptr));
      DisposePtr(q);
    }
    gFreeExtraCount = 0;
    gExtraSize = size;
  }
  return p;
}

HitRecord* RndNewHit() {
  HitRecord* h = gFreeHits;
  if (h) {
    gFreeHits = h->next;
  } else {
    Ptr p = nullptr;
    // A fresh record is zero-filled once; reused ones keep their fields.
    if (NewPtrClear((int32_t)sizeof(HitRecord), &p) != noErr) return nullptr;
    h = (HitRecord*)p;
  }
  h->next = nullptr;
  h->hasGeometricNormal = 0;
  h->extra = nullptr;
  return h;
}

OSErr RndFreeHitExtra(HitRecord* h) {
  if (!h || !h->extra) return noErr;
  int32_t size = 0;
  if (gExtraSize > 0 && gFreeExtraCount < kMaxFreeExtras && GetPtrSize(h->extra, &size) == noErr &&
      size == gExtraSize) {
    std::memcpy(h->extra, &gFreeExtras, sizeof(Ptr));
    gFreeExtras = h->extra;
    ++gFreeExtraCount;
    h->extra = nullptr;
    return noErr;
  }
  OSErr err = DisposePtr(h->extra);
  h->extra = nullptr;
  return err;
}

void RndReleaseHit(HitRecord* h) {
  if (!h) return;
  RndFreeHitExtra(h);
  h->next = gFreeHits;
  gFreeHits = h;
}

void RndReleaseHitList(HitRecord* chain) {
  if (!chain) return;
  HitRecord* last = chain;
  for (HitRecord* h = chain; h; h = h->next) {
    RndFreeHitExtra(h);
    last = h;
  }
  last->next = gFreeHits;
  gFreeHits = chain;
}

void RndPushHit(HitRecord** head, HitRecord* h) {
  if (!head || !h) return;
  h->next = *head;
  *head = h;
}

void RndReverseHits(HitRecord** head) {
  if (!head) return;
  HitRecord* done = nullptr;
  HitRecord* h = *head;
  while (h) {
    HitRecord* next = h->next;
    h->next = done;
    done = h;
    h = next;
  }
  *head = done;
}

void RndSortHits(HitRecord** head) {
  if (!head || !*head) return;
  HitRecord* rest = (*head)->next;
  (*head)->next = nullptr;
  while (rest) {
    HitRecord* h = rest;
    rest = rest->next;
    HitRecord* first = *head;
    if (first->distance > h->distance) {
      h->next = first;
      *head = h;
      continue;
    }
    // Before the first record after the head whose distance is at least h's.
    HitRecord* before = first;
    while (before->next && before->next->distance < h->distance) before = before->next;
    h->next = before->next;
    before->next = h;
  }
}

int32_t RndCountHits(const HitRecord* chain) {
  int32_t n = 0;
  for (; chain; chain = chain->next) ++n;
  return n;
}

int32_t RndFreeHitCount() { return RndCountHits(gFreeHits); }

void RndPurgeHitPool() {
  while (gFreeExtras) {
    Ptr p = gFreeExtras;
    std::memcpy(&gFreeExtras, p, sizeof(Ptr));
    DisposePtr(p);
  }
  gFreeExtraCount = 0;
  while (gFreeHits) {
    HitRecord* h = gFreeHits;
    gFreeHits = h->next;
    DisposePtr((Ptr)h);
  }
}
