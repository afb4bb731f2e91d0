// The hit-record pool and chain operations.

#include "render/hits.h"

#include "mac/memory.h"

static HitRecord* gFreeHits = nullptr;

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
  while (gFreeHits) {
    HitRecord* h = gFreeHits;
    gFreeHits = h->next;
    DisposePtr((Ptr)h);
  }
}
