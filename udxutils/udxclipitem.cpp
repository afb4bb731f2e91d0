// Clip items: the entries of the clip filter's stack and the path
// recorder's clip list.
#include <new>

#include "udxutils/udxclip.h"

UdxClipItem::UdxClipItem(int32_t itemMode, uintptr_t itemValue) : value(itemValue), mode(itemMode) {
  UdxClipRegionInit(&region);
}

UdxClipItem* UdxClipItem::Create(int32_t mode, const UdxClipRegion* source, uintptr_t value) {
  UdxClipItem* item = new (std::nothrow) UdxClipItem(mode, value);
  if (!item) return nullptr;
  if (source && !UdxClipRegionCopy(source, &item->region, 0)) {
    delete item;
    return nullptr;
  }
  return item;
}

// Deletes the followers too, but stops at the first one whose value is nonzero: with followers of
// value 0, 0, 7, 0 the first two are deleted and the last two are left alone.
UdxClipItem::~UdxClipItem() {
  // Iterative, so that a long list does not recurse once per item.
  UdxClipItem* rest = next && next->value == 0 ? next : nullptr;
  while (rest) {
    UdxClipItem* after = rest->next && rest->next->value == 0 ? rest->next : nullptr;
    // Cut first, so that the follower's own destructor finds no next item and does not delete what
    // after still points to.
    rest->next = nullptr;
    delete rest;
    rest = after;
  }
  UdxClipRegionFree(&region);
}

// Folds this item and its followers into the region in list order. A REPLACE item, or any item
// while the kind is UDX_CLIP_NONE, copies its region in; INTERSECT narrows what is there. On
// failure 0 comes back and the earlier items have already taken effect.
int32_t UdxClipItem::Combine(UdxClipRegion* accumulated) const {
  if (!accumulated) return 0;
  for (const UdxClipItem* item = this; item; item = item->next) {
    if (item->mode == REPLACE || accumulated->kind == UDX_CLIP_NONE) {
      UdxClipRegion copy;
      int32_t ok = UdxClipRegionCopy(&item->region, &copy, 0);
      UdxClipRegionFree(accumulated);
      if (!ok) return 0;
      *accumulated = copy;
    } else if (item->mode == INTERSECT) {
      if (!UdxClipRegionIntersect(accumulated, &item->region)) return 0;
    }
  }
  return 1;
}

UdxClipItem* UdxClipItem::Append(UdxClipItem* item) {
  if (!item) return nullptr;
  UdxClipItem* last = Last();
  last->next = item;
  item->previous = last;
  return item;
}

UdxClipItem* UdxClipItem::Last() {
  UdxClipItem* item = this;
  while (item->next) item = item->next;
  return item;
}
