// Lens effects, recorded lens areas and their lists, and the resolution
// of overlapping lenses.
#include "udxutils/udxlens.h"

#include <algorithm>
#include <new>

#include "color/clreffect.h"
#include "suite/runtime/sysutil.h"
#include "udxutils/udxfilters.h"

namespace {

// What one resolution of overlaps may do at the most: items added, and
// nodes of the regions seen through other lenses (each one a path clip),
// so that many lenses stacked on one spot cannot multiply without end.
constexpr size_t kMaxOverlapItems = 4096;
// Signed, because Take may charge more nodes than are left: that pair is still made, and the next
// Take finds the count at or below zero and refuses.
constexpr int64_t kMaxOverlapNodes = 400000;

int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(v, INT32_MIN), INT32_MAX));
}

// Places each merged item behind the end of the run of its key, searching
// on from the previous placement; once the search reaches the last item
// the rest go to the end.
void MergeItemsByKey(std::vector<UdxPathItem*>* into, std::vector<UdxPathItem*>* merged) {
  std::vector<UdxPathItem*>& items = *into;
  size_t from = 0;
  bool append = false;
  for (UdxPathItem* m : *merged) {
    if (!append) {
      // The search stops on the last item of a run. With keys 1, 1, 2, 3 and a merged item of key
      // 1 it stops at index 1, and the item goes in at index 2.
      size_t i = from;
      while (i < items.size() && !(items[i]->key == m->key && (i + 1 == items.size() || items[i + 1]->key != m->key)))
        ++i;
      if (i + 1 < items.size()) {
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(i) + 1, m);
        // The next search starts on the item just inserted, so another one of the same key lands
        // behind it and the merged order is kept. Runs already passed are not searched again, so
        // callers hand over items in the key order of the list.
        from = i + 1;
        continue;
      }
      append = true;
    }
    items.push_back(m);
  }
  merged->clear();
}

}  // namespace

// ---- effects ----

UdxLensEffect* UdxTransformEffect::Clone() const { return new (std::nothrow) UdxTransformEffect(matrix_, Key()); }

void UdxTransformEffect::TransformPoints(std::vector<POINT>* points, std::vector<BYTE>*) {
  // A matrix moves nodes without adding any or changing their types, so the type array stays as it
  // is.
  XfTransformPoints(points->data(), &matrix_, static_cast<int>(points->size()));
}

int32_t UdxTransformEffect::InsertFilter(UdxDevice* device) {
  auto* filter = new (std::nothrow) UdxTransformFilter(nullptr, nullptr, &matrix_, 0);
  if (!filter) return 0;
  filter->SetLensKey(Key());
  device->InsertAfter(filter);
  return 1;
}

int32_t UdxTransformEffect::TransformBounds(RECT* rect) {
  // Two opposite corners are enough for the shift and scale that FromLens puts into the matrix; a
  // rotation or skew would need all four.
  POINT corners[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
  XfTransformPoints(corners, &matrix_, 2);
  *rect = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  return 1;
}

UdxTintEffect::~UdxTintEffect() { ClrFxListFree(effects_); }

UdxLensEffect* UdxTintEffect::Clone() const {
  ColourEffectList* copy = ClrFxListCopy(effects_);
  if (!copy) return nullptr;
  // The clone gets its own list, since each tint effect frees its list when destroyed. Until the
  // constructor has taken the copy it still belongs to this method, which frees it on failure.
  auto* clone = new (std::nothrow) UdxTintEffect(copy, Key());
  if (!clone) ClrFxListFree(copy);
  return clone;
}

int32_t UdxTintEffect::Merge(const UdxLensEffect* other) {
  if (!other || other->Kind() != TINT || !effects_) return 0;
  ClrFxListAppend(effects_, static_cast<const UdxTintEffect*>(other)->effects_);
  return 1;
}

int32_t UdxTintEffect::ApplyToColour(int32_t* red, int32_t* green, int32_t* blue) {
  return effects_ ? ClrFxListApplyToRgb(effects_, red, green, blue) : 0;
}

int32_t UdxTintEffect::InsertFilter(UdxDevice* device) {
  ColourEffectList* copy = ClrFxListCopy(effects_);
  if (!copy) return 0;
  auto* filter = new (std::nothrow) UdxTintFilter(nullptr, nullptr, copy);
  if (!filter) {
    ClrFxListFree(copy);
    return 0;
  }
  device->InsertAfter(filter);
  return 1;
}

UdxLensEffect* UdxWireframeEffect::Clone() const { return new (std::nothrow) UdxWireframeEffect(data_, Key()); }

// The incoming colour is ignored, so whatever earlier effects of the list made of it is lost,
// while effects after this one start from white.
int32_t UdxWireframeEffect::ApplyToColour(int32_t* red, int32_t* green, int32_t* blue) {
  *red = *green = *blue = 255;
  return 1;
}

int32_t UdxWireframeEffect::InsertFilter(UdxDevice* device) {
  auto* filter = new (std::nothrow) UdxWireframeFilter(nullptr, nullptr, data_, Key());
  if (!filter) return 0;
  device->InsertAfter(filter);
  return 1;
}

UdxLensEffect* UdxFishEyeEffect::Clone() const { return new (std::nothrow) UdxFishEyeEffect(lens_, Key()); }

void UdxFishEyeEffect::TransformPoints(std::vector<POINT>* points, std::vector<BYTE>* types) {
  // The path is built in separate vectors because the source arrays are read while the result,
  // which may have a different number of nodes, is written.
  std::vector<POINT> p;
  std::vector<BYTE> t;
  UdxFishEyePath(&lens_, points->data(), types->data(), static_cast<int32_t>(points->size()), &p, &t);
  points->swap(p);
  types->swap(t);
}

int32_t UdxFishEyeEffect::InsertFilter(UdxDevice* device) {
  auto* filter = new (std::nothrow) UdxFishEyeFilter(nullptr, nullptr, lens_, Key());
  if (!filter) return 0;
  device->InsertAfter(filter);
  return 1;
}

// ---- effect lists ----

void UdxLensEffectList::AddEffect(UdxLensEffect* effect) {
  // Ignoring null lets callers pass the result of a failed allocation or clone straight in.
  if (!effect) return;
  if (effect->IsTransform()) hasTransform_ = 1;
  if (effect->IsDistortion()) hasDistortion_ = 1;
  // Only the last effect is asked, so the order of effects is kept: two tints in a row become one,
  // but tint, transform, tint stays three.
  if (!effects_.empty() && effects_.back()->Merge(effect)) {
    delete effect;
    return;
  }
  effects_.push_back(effect);
}

void UdxLensEffectList::AppendClones(const UdxLensEffectList& other) {
  for (UdxLensEffect* e : other.effects_) AddEffect(e->Clone());
}

// The other list must not be this one, as Clear deletes the effects before they would be cloned.
// Clones are pushed directly rather than through AddEffect, so neighbouring tints stay separate as
// in the source.
void UdxLensEffectList::CloneFrom(const UdxLensEffectList& other) {
  Clear();
  for (UdxLensEffect* e : other.effects_)
    if (UdxLensEffect* c = e->Clone()) effects_.push_back(c);
  hasTransform_ = other.hasTransform_;
  hasDistortion_ = other.hasDistortion_;
}

void UdxLensEffectList::Clear() {
  for (UdxLensEffect* e : effects_) delete e;
  effects_.clear();
}

int32_t UdxLensEffectList::TransformBounds(RECT* rect) const {
  // The flag covers fish-eye effects too, since they also answer IsTransform with 1; a list of
  // tints or wireframes leaves at once.
  if (!hasTransform_) return 0;
  int32_t moved = 0;
  for (UdxLensEffect* e : effects_)
    if (e->TransformBounds(rect)) moved = 1;
  return moved;
}

void UdxLensEffectList::TransformPoints(std::vector<POINT>* points, std::vector<BYTE>* types) const {
  if (!hasTransform_) return;
  for (UdxLensEffect* e : effects_) e->TransformPoints(points, types);
}

int32_t UdxLensEffectList::ApplyToColour(int32_t* red, int32_t* green, int32_t* blue) const {
  int32_t changed = 0;
  for (UdxLensEffect* e : effects_)
    if (e->ApplyToColour(red, green, blue)) changed = 1;
  return changed;
}

int32_t UdxLensEffectList::InsertFilters(UdxDevice* device) const {
  int32_t inserted = 0;
  for (UdxLensEffect* e : effects_) {
    if (e->InsertFilter(device)) {
      // Step onto the filter just inserted, so the next one goes behind it: effects A and B on
      // device D give D, A, B, then the old chain. A failed insertion does not step, and the next
      // effect takes its place.
      device = device->Next();
      inserted = 1;
    }
  }
  return inserted;
}

// ---- path items ----

UdxPathItem* UdxPathItem::FromLens(const UdxStyle* style, const UdxClipRegion* region, int32_t key,
                                   const RECT* bounds, int32_t container) {
  auto* item = new (std::nothrow) UdxPathItem();
  if (!item) return nullptr;
  item->key = item->sourceKey = key;
  item->container = container;
  if (region && !UdxClipRegionCopy(region, &item->region, 0)) {
    delete item;
    return nullptr;
  }
  if (bounds)
    item->bounds = *bounds;
  else if (item->region.kind == UDX_CLIP_PATH && item->region.count > 0)
    XfBoundPoints(item->region.points, item->region.count, &item->bounds);
  const UdxLens* lens = style ? style->lens : nullptr;
  if (!lens) return item;

  const RECT& b = item->bounds;
  // The sum is taken in 64 bits because two large coordinates could overflow 32.
  const int32_t cx = Clamp32((int64_t(b.left) + b.right) / 2);
  const int32_t cy = Clamp32((int64_t(b.top) + b.bottom) / 2);
  // Height is top minus bottom, as y grows upwards here.
  const int64_t width = int64_t(b.right) - b.left, height = int64_t(b.top) - b.bottom;
  XfMatrix m;
  XfSetIdentity(&m);
  bool moved = false;
  if (lens->viewpoint) {
    // Moves the viewpoint onto the centre of the lens: with the centre at (1000, 500) and the
    // viewpoint at (4000, 500) the shift is (-3000, 0). This comes before the magnification, whose
    // fixed point is that same centre.
    XfTranslateD(&m, double(cx) - lens->viewX, double(cy) - lens->viewY);
    moved = true;
  }
  if (lens->kind == UDX_LENS_MAGNIFY) {
    // A stored factor of 20 scales by about 2, so with the centre at (1000, 500) a point at (1100,
    // 500) moves to about (1200, 500).
    const double factor = lens->factor * static_cast<double>(0.1f);
    XfScaleAbout(&m, factor, factor, cx, cy);
    moved = true;
  }
  if (moved) {
    item->effects.AddEffect(new (std::nothrow) UdxTransformEffect(m, key));
    item->transform = 1;
  }
  switch (lens->kind) {
    case UDX_LENS_COLOUR: {
      // Each pointer is set to null once its object has a new owner: the effect after the push,
      // the list after the tint is made. The two frees at the end therefore release just what a
      // failed step left behind.
      ColourEffectList* list = ClrFxListNew();
      ColourEffect* fx = ClrFxCreateEx(&lens->firstColour, lens->strength, lens->effectKind, &lens->secondColour);
      if (list && fx) {
        fx->tag = key;
        if (ClrFxListPush(list, fx)) {
          fx = nullptr;
          auto* tint = new (std::nothrow) UdxTintEffect(list, key);
          if (tint) list = nullptr;
          item->effects.AddEffect(tint);
        }
      }
      ClrFxFree(fx);
      ClrFxListFree(list);
      break;
    }
    case UDX_LENS_WIREFRAME:
      item->effects.AddEffect(new (std::nothrow) UdxWireframeEffect(lens->wireframe, key));
      break;
    case UDX_LENS_FISHEYE: {
      // The radius is half the longer side, so a box 3000 wide and 2000 high gives 1500; an
      // inverted box gives 0 rather than a negative radius.
      UdxFishEyeParams p{cx, cy, Clamp32(std::max<int64_t>(std::max(width, height) / 2, 0)), lens->rate};
      item->effects.AddEffect(new (std::nothrow) UdxFishEyeEffect(p, key));
      item->distortion = 1;
      break;
    }
    // Magnify also ends here, its work being done by the matrix above.
    default: break;
  }
  return item;
}

UdxPathItem* UdxPathItem::Copy() const {
  auto* copy = new (std::nothrow) UdxPathItem();
  if (!copy) return nullptr;
  if (!UdxClipRegionCopy(&region, &copy->region, 0)) {
    delete copy;
    return nullptr;
  }
  copy->key = key;
  copy->sourceKey = sourceKey;
  copy->bounds = bounds;
  copy->container = container;
  copy->transform = transform;
  copy->distortion = distortion;
  copy->effects.CloneFrom(effects);
  return copy;
}

bool UdxPathItem::BoundsMeet(const UdxPathItem* other) const {
  // Works on a copy, as the other item keeps its own bounds. Under a magnification by 2 about x =
  // 1000, a box from 1200 to 1300 becomes 1400 to 1600 and misses a lens ending at 1350, though
  // the untransformed boxes meet.
  RECT r = other->bounds;
  effects.TransformBounds(&r);
  return RectIntersect(&r, &bounds) != 0;
}

UdxPathItem* UdxPathItem::SeenThrough(const UdxPathItem* other) const {
  if (other->region.kind != UDX_CLIP_PATH || other->region.count <= 0 || region.kind != UDX_CLIP_PATH) return nullptr;
  std::vector<POINT> p(other->region.points, other->region.points + other->region.count);
  std::vector<BYTE> t(other->region.types, other->region.types + other->region.count);
  // Both flags are tested because FromLens sets only the distortion flag for a fish-eye without a
  // viewpoint.
  if (distortion || transform) effects.TransformPoints(&p, &t);
  if (p.empty()) return nullptr;
  UdxClipRegion moved = UdxPathRegion(static_cast<int32_t>(p.size()), p.data(), t.data());
  auto* item = new (std::nothrow) UdxPathItem();
  if (!item) return nullptr;
  // The moved path is copied into the item before cutting, so the item owns arrays that outlive
  // the local vectors. The cut may leave nothing or something other than a path, and both count as
  // not visible.
  if (!UdxClipRegionCopy(&moved, &item->region, 0) || !UdxClipRegionIntersect(&item->region, &region) ||
      item->region.kind != UDX_CLIP_PATH || item->region.count <= 0) {
    delete item;
    return nullptr;
  }
  item->key = key;
  // The origin is handed on through every step: lens 3 seen through 5 and then through 7 has key 7
  // and source key 3, which lets Take refuse to show it through lens 3 again.
  item->sourceKey = other->sourceKey;
  XfBoundPoints(item->region.points, item->region.count, &item->bounds);
  // The seen lens's effects come first because its picture is what this lens then changes. Going
  // through AddEffect also joins tints that meet at the seam.
  item->effects.AppendClones(other->effects);
  item->effects.AppendClones(effects);
  item->transform = transform || other->transform;
  item->distortion = distortion || other->distortion;
  return item;
}

bool UdxPathItem::IsMultiSpan() const {
  if (region.kind != UDX_CLIP_PATH || region.count <= 0) return false;
  // A first span shorter than the whole node count means that another span follows.
  return PathSpanLength(region.types, region.count) < region.count;
}

// ---- path lists ----

void UdxPathList::AddLensItem(const UdxStyle* style, const UdxClipRegion* region, int32_t key, const RECT* bounds,
                              int32_t container) {
  Add(UdxPathItem::FromLens(style, region, key, bounds, container));
}

void UdxPathList::Clear() {
  for (UdxPathItem* item : items_) delete item;
  items_.clear();
}

UdxPathList* UdxPathList::Copy(const UdxPathList* list) {
  if (!list) return nullptr;
  UdxPathList* copy = new (std::nothrow) UdxPathList();
  if (!copy) return nullptr;
  for (UdxPathItem* item : list->items_) {
    UdxPathItem* dup = item->Copy();
    if (!dup) {
      // Deleting the partial copy also deletes the items already added to it.
      delete copy;
      return nullptr;
    }
    copy->items_.push_back(dup);
  }
  return copy;
}

bool UdxOverlapBudget::Take(const UdxPathItem* through, const UdxPathItem* seen) {
  // A lens never shows itself again: an item of the same lens (a lens
  // recorded twice under one identifier) or a part that came from it.
  if (through->key == seen->key || through->key == seen->sourceKey) return false;
  if (items == 0 || nodes <= 0) return false;
  // Charged before the clip is tried, so pairs that turn out to show nothing cost nodes as well,
  // and at least one each. Items are counted down by the callers, only when one was made.
  nodes -= std::max(seen->region.count, 1);
  return true;
}

std::vector<UdxPathItem*> UdxPathList::OverlapChains(const std::vector<UdxPathItem*>& set, int32_t depth,
                                                     UdxOverlapBudget* budget) {
  std::vector<UdxPathItem*> found;
  for (UdxPathItem* q : items_) {
    for (UdxPathItem* r : set) {
      // Only lenses found by ResolveOverlaps to lie over the lens of this key can extend the
      // chain, which spares the path clip for the others.
      if (std::find(q->overlaps.begin(), q->overlaps.end(), r->key) == q->overlaps.end()) continue;
      if (!budget->Take(q, r)) continue;
      if (UdxPathItem* s = q->SeenThrough(r)) {
        found.push_back(s);
        --budget->items;
      }
    }
  }
  // Each level adds one lens to the chains; a chain is never longer than
  // the list.
  if (found.size() >= 2 && depth < Count()) {
    std::vector<UdxPathItem*> deeper = OverlapChains(found, depth + 1, budget);
    MergeItemsByKey(&found, &deeper);
  }
  return found;
}

void UdxPathList::ResolveOverlaps() {
  if (Count() < 2) return;
  UdxOverlapBudget budget{kMaxOverlapItems, kMaxOverlapNodes};
  std::vector<UdxPathItem*> collected;
  for (size_t qi = 1; qi < items_.size(); ++qi) {
    UdxPathItem* q = items_[qi];
    for (size_t ri = 0; ri < qi; ++ri) {
      UdxPathItem* r = items_[ri];
      // The box test comes first so that pairs lying apart use up none of the budget.
      if (!q->BoundsMeet(r) || !budget.Take(q, r)) continue;
      UdxPathItem* s = q->SeenThrough(r);
      if (!s) continue;
      collected.push_back(s);
      --budget.items;
      // Noted only when a visible part remained; OverlapChains relies on these keys.
      q->overlaps.push_back(r->key);
    }
  }
  std::vector<UdxPathItem*> chains;
  // A chain of three lenses needs two pairs, the second over the first and the third over the
  // second, so a single item cannot lead to one.
  if (collected.size() >= 2) chains = OverlapChains(collected, 1, &budget);
  // New items join the list only now, so both searches above walk just the recorded lenses. Lenses
  // 1, 2 and 3 stacked on one spot, all parts visible, end as keys 1, 2, 2, 3, 3, 3, 3: three
  // recorded, three pairs and one chain, which comes last.
  MergeByKey(&collected);
  MergeByKey(&chains);
}

void UdxPathList::MergeByKey(std::vector<UdxPathItem*>* merged) { MergeItemsByKey(&items_, merged); }

void UdxPathList::DropStale(int32_t key) {
  // When no item has the key, the whole list is deleted.
  size_t n = 0;
  while (n < items_.size() && items_[n]->key != key) delete items_[n++];
  items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(n));
}

void UdxPathList::Take(int32_t key, std::vector<UdxPathItem*>* out) {
  // Items that stay are shifted forward in their order over the gaps. The ones taken out are not
  // deleted; they belong to the caller from here on.
  auto keep = items_.begin();
  for (UdxPathItem* item : items_) {
    if (item->key == key)
      out->push_back(item);
    else
      *keep++ = item;
  }
  items_.erase(keep, items_.end());
}
