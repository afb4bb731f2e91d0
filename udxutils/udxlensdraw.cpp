// The two passes of lens drawing: the path recorder notes the lens areas,
// the path-list filter draws each lens object through its areas with an
// item clip filter.
#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "gdiutils/gdufill.h"
#include "udxutils/udxcontain.h"
#include "udxutils/udxfilters.h"
#include "udxutils/udxgeom.h"
#include "udxutils/udxlens.h"
#include "udxutils/udxnodes.h"
#include "udxutils/udxrecords.h"

// ---- path recorder ----

UdxPathRecorder::UdxPathRecorder(UdxDeviceHandle* owner, UdxDevice* next, UdxPathList* list)
    : UdxFilter(owner, next) {
  UdxClipRegionInit(&combined_);
  if (list) {
    // A list passed in stays the caller's: it is emptied for this recording and not marked as
    // owned, so the destructor leaves it alone.
    list->Clear();
    list_ = list;
  } else {
    // The allocation can fail and leave list_ null, which is why DetachList and DrawPath test it
    // first.
    list_ = new (std::nothrow) UdxPathList();
    ownsList_ = 1;
  }
}

UdxPathRecorder::~UdxPathRecorder() {
  if (ownsList_) delete list_;
  delete clips_;
  UdxClipRegionFree(&combined_);
}

// Hands the recorded list over to the caller, or returns null for an empty one, which then stays
// with the recorder. After a hand-over list_ is null, so further DrawPath calls record nothing.
UdxPathList* UdxPathRecorder::DetachList() {
  if (!list_ || list_->Count() == 0) return nullptr;
  UdxPathList* list = list_;
  list->ResolveOverlaps();
  list_ = nullptr;
  ownsList_ = 0;
  return list;
}

// The combined region is derived from the clips_ chain and must be rebuilt after every change to
// it. The old arrays are freed first.
void UdxPathRecorder::RebuildCombined() {
  UdxClipRegionFree(&combined_);
  UdxClipRegionInit(&combined_);
  if (clips_) clips_->Combine(&combined_);
}

// A lens object adds its area to the list, and an object with contents acts as a clip while its
// contents are walked. One style can do both. The lens part runs first, so such an object is cut
// by its outer containers but not by its own clip.
int32_t UdxPathRecorder::DrawPath(const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types,
                                  const RECT* bounds, RECT* extent) {
  if (!list_ || !style || count <= 0 || !points || !types) return 0;
  const int32_t container = style->lens && style->contents ? 1 : 0;
  // An open path encloses no area, so a lens on it is not recorded.
  if (style->lens && UdxPathHasClosedFlag(count, types)) {
    UdxClipRegion region = UdxPathRegion(count, points, types);
    if (!clips_) {
      list_->AddLensItem(style, &region, style->lens->identifier, bounds, container);
    } else {
      // Inside a container only the part within it is a lens area.
      UdxClipRegion cut;
      // The intersection is left in its first operand, so it works on a copy. combined_ has to
      // stay whole for the next lens in the same container.
      if (UdxClipRegionCopy(&region, &cut, 0)) {
        if (UdxClipRegionIntersect(&cut, &combined_) && cut.kind == UDX_CLIP_PATH && cut.count >= 1)
          list_->AddLensItem(style, &cut, style->lens->identifier, bounds, container);
        UdxClipRegionFree(&cut);
      }
    }
  }
  if (style->contents) {
    UdxClipRegion region = UdxPathRegion(count, points, types);
    UdxClipItem* item = UdxClipItem::Create(UdxClipItem::INTERSECT, &region, 1);
    if (!item) return 0;
    if (clips_)
      clips_->Append(item);
    else
      clips_ = item;
    // Until the second rebuild below, combined_ includes this path, and lens objects among the
    // contents are cut by it. With nested containers, that is the area common to them.
    RebuildCombined();
    auto* record = reinterpret_cast<UdxContentsRecord*>(style->contents);
    DrawContents(record->identifier);
    // The entry goes again and the combined region is made of the rest.
    if (item == clips_) {
      // Nested containers take their own entries off before DrawContents returns, so this item is
      // the end of the chain again and cutting it off loses no other entry.
      clips_ = nullptr;
    } else {
      item->previous->next = nullptr;
    }
    item->previous = nullptr;
    delete item;
    RebuildCombined();
    record->span = 0;
  }
  return 0;
}

int32_t UdxPathRecorder::QueryCapability(int32_t capability, const void* argument) {
  // These four answers hold whatever the next device can do.
  if (capability == UDX_CAP_CLIP_LISTS || capability == UDX_CAP_CONTAINERS) return 1;
  if (capability == UDX_CAP_GLOBAL_TRANSFORMS || capability == UDX_CAP_MAPPING_MODES) return 0;
  return next_->QueryCapability(capability, argument);
}

// ---- path-list filter ----

UdxPathListFilter::UdxPathListFilter(UdxDeviceHandle* owner, UdxDevice* next, UdxPathList* list)
    : UdxFilter(owner, next), list_(list) {}

// list_ is already null here if DrawLens used up the last item.
UdxPathListFilter::~UdxPathListFilter() { delete list_; }

int32_t UdxPathListFilter::DrawPath(const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types,
                                    const RECT* bounds, RECT* extent) {
  if (!style || !style->lens) return next_->DrawPath(style, count, points, types, bounds, extent);
  // A depth above zero means a lens is being drawn already. A lens object met then does not start
  // DrawLens again but goes to next_, which at that time is the item clip filter.
  if (depth_ > 0) {
    ++depth_;
    int32_t r = next_->DrawPath(style, count, points, types, bounds, extent);
    --depth_;
    return r;
  }
  return DrawLens(style, count, points, types, bounds, extent);
}

// Takes the areas recorded under this lens's identifier and draws the lens once through each of
// them. Without recorded areas nothing is drawn, but extent is still filled in.
int32_t UdxPathListFilter::DrawLens(const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types,
                                    const RECT* bounds, RECT* extent) {
  const int32_t key = style->lens->identifier;
  if (extent && count > 0 && points) XfBoundPoints(points, count, extent);
  std::vector<UdxPathItem*> items;
  if (list_) {
    list_->DropStale(key);
    // The taken items belong to this call. Each passes to the filter that draws it and is deleted
    // in that filter's destructor.
    list_->Take(key, &items);
    if (list_->Count() == 0) {
      delete list_;
      list_ = nullptr;
    }
  }
  for (size_t i = 0; i < items.size(); ++i) {
    auto* filter = new (std::nothrow) UdxItemClipFilter(owner_, next_, this, items[i]);
    if (!filter) {
      // No filter took this item over, so it is deleted here, and the other areas are still drawn.
      delete items[i];
      continue;
    }
    UdxDevice* saved = next_;
    ++depth_;
    // The new filter sits between this one and the saved next device while the area is drawn.
    // next_ must be set back before the filter is deleted, or the chain would keep a dangling
    // pointer.
    next_ = filter;
    filter->DrawClipped(style, count, points, types, bounds, extent);
    --depth_;
    next_ = saved;
    delete filter;
  }
  return 0;
}

// ---- item clip filter ----

UdxItemClipFilter::UdxItemClipFilter(UdxDeviceHandle* owner, UdxDevice* next, UdxPathListFilter*,
                                     UdxPathItem* item)
    : UdxFilter(owner, next), item_(item), remembered_(next) {
  // The effect filters go between this filter and remembered_, so next_ leads through the effects
  // while remembered_ reaches the device below them directly.
  InsertEffects();
}

UdxItemClipFilter::~UdxItemClipFilter() {
  delete item_;
  // RemoveEffects walks along next_, so next_ may be cleared only afterwards.
  RemoveEffects();
  next_ = nullptr;
}

void UdxItemClipFilter::InsertEffects() {
  if (item_) item_->InsertEffectFilters(this);
}

// Stops at remembered_, which belongs to the chain below and must not be deleted here.
void UdxItemClipFilter::RemoveEffects() {
  while (next_ && next_ != remembered_) delete RemoveNext();
}

int32_t UdxItemClipFilter::DrawPath(const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types,
                                    const RECT* bounds, RECT* extent) {
  if (!style || !style->lens) return next_->DrawPath(style, count, points, types, bounds, extent);
  // Tells the effect filters that this lens has been reached. The one keyed to it switches itself
  // off, so the lens no longer affects this path or what is drawn after it.
  next_->ReleaseObject(static_cast<uintptr_t>(static_cast<uint32_t>(style->lens->identifier)));
  UdxStyle copy = *style;
  copy.lens = nullptr;
  copy.fill = nullptr;
  return next_->DrawPath(&copy, count, points, types, bounds, extent);
}

// Draws the interior through the effects and the item's clip, then the lens's own outline straight
// on remembered_, with neither. An error from the interior does not stop the outline, but it is
// the one returned.
int32_t UdxItemClipFilter::DrawClipped(const UdxStyle* style, int32_t count, const POINT* points,
                                       const BYTE* types, const RECT* bounds, RECT* extent) {
  if (!item_ || !style || !style->lens || !remembered_->IsVisible(&item_->bounds)) return 0;
  // Going through uint32_t keeps a negative identifier from being sign-extended: -1 becomes
  // 4294967295 on 64-bit too. The effect filters convert their key the same way, so the two
  // compare equal.
  const uintptr_t lens = static_cast<uintptr_t>(static_cast<uint32_t>(style->lens->identifier));
  int32_t result = DrawInterior(lens);
  if (style->outline && (!bounds || remembered_->IsVisible(bounds))) {
    UdxStyle outlineOnly{nullptr, style->outline, nullptr, 0, 0};
    int32_t r = remembered_->DrawPath(&outlineOnly, count, points, types, bounds, extent);
    if (result == 0) result = r;
  }
  return result;
}

int32_t UdxItemClipFilter::DrawInterior(uintptr_t lens) {
  if (!remembered_->IsVisible(&item_->bounds)) return 0;
  UdxDevice* last = FindLast();
  if (!last) last = remembered_;
  if (!item_->IsMultiSpan()) {
    int32_t r = PushClip(0, nullptr, nullptr);
    if (r != 0) return r;
    PaintBackground();
    last->DrawFillContents(lens);
    PopClip();
    return 0;
  }
  const UdxClipRegion& region = item_->region;
  for (int32_t at = 0; at < region.count;) {
    int32_t length = PathSpanLength(region.types + at, region.count - at);
    // A length of zero or less would stall the loop, so the rest of the region is then taken as
    // one span.
    if (length <= 0) length = region.count - at;
    int32_t r = PushClip(length, region.points + at, region.types + at);
    if (r != 0) return r;
    PaintBackground();
    last->DrawFillContents(lens);
    PopClip();
    at += length;
    if (at < region.count) {
      // Each span starts with fresh effect filters.
      RemoveEffects();
      // A filter switched off by ReleaseObject during one span stays off, so the next span would
      // lack that effect. For spans of 5 and 4 points this happens once, at 5, and not after the
      // last span.
      InsertEffects();
    }
  }
  return 0;
}

// Adds a clip only at the outermost level, and none for a container item. Null points stand for
// the item's whole region. PopClip applies the same two conditions, so calls must come in pairs.
int32_t UdxItemClipFilter::PushClip(int32_t count, const POINT* points, const BYTE* types) {
  if (nesting_++ != 0 || item_->container) return 0;
  if (!points) return remembered_->AddClipRegion(&item_->region, 1, 1);
  UdxClipRegion span = UdxPathRegion(count, points, types);
  return remembered_->AddClipRegion(&span, 1, 1);
}

void UdxItemClipFilter::PopClip() {
  if (--nesting_ > 0) return;
  nesting_ = 0;
  if (!item_->container) remembered_->RemoveLastClipRegion();
}

void UdxItemClipFilter::PaintBackground() {
  if (!remembered_->IsVisible(&item_->bounds)) return;
  int32_t red = 255, green = 255, blue = 255;
  // White paper seen through the lens: the item's effects turn the white into the background
  // colour. It is painted on remembered_, so the effect filters do not change it a second time.
  item_->ApplyEffectsToColour(&red, &green, &blue);
  ColourRecord colour{};
  colour.model = CLR_MODEL_RGB;
  colour.paletteType = 5;
  // The record holds blue first and red last. An effect may leave a component outside 0 to 255,
  // and the cast alone would wrap it.
  colour.c[0] = static_cast<uint8_t>(std::clamp(blue, 0, 255));
  colour.c[1] = static_cast<uint8_t>(std::clamp(green, 0, 255));
  colour.c[2] = static_cast<uint8_t>(std::clamp(red, 0, 255));
  FillRecord fill{};
  UdxUniformFill(&fill, &colour);
  const RECT& b = item_->bounds;
  // The sum is made in 64 bits and then limited. A left edge of -2147400000 less 254000 gives
  // -2147654000, which becomes INT32_MIN instead of overflowing. Top grows and bottom shrinks
  // because y runs upwards.
  auto widen = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  RECT wide = {widen(int64_t(b.left) - 254000), widen(int64_t(b.top) + 254000), widen(int64_t(b.right) + 254000),
               widen(int64_t(b.bottom) - 254000)};
  POINT box[5];
  BYTE boxTypes[5];
  UdxRectToPath(wide.left, wide.top, wide.right, wide.bottom, box, boxTypes);
  UdxStyle paper{&fill, nullptr, nullptr, 0, 0};
  remembered_->DrawPath(&paper, 5, box, boxTypes, &wide, nullptr);
}

// Lens rectangles and ellipses go as paths through the path-list filter's
// own DrawPath; others pass on to the next device.
namespace {

int32_t LensRectangle(UdxDevice* filter, UdxDevice* next, const UdxStyle* style, int32_t cx, int32_t cy, int32_t width,
                      int32_t height, int32_t radius, int32_t rotation, const RECT* bounds, RECT* extent) {
  if (!style || !style->lens) return next->DrawRectangle(style, cx, cy, width, height, radius, rotation, bounds, extent);
  // Passed straight to next, the rectangle would miss DrawLens and its recorded items would stay
  // unused.
  return UdxDrawRectangleAsPath(filter, style, cx, cy, width, height, radius, rotation, bounds, extent);
}

int32_t LensEllipse(UdxDevice* filter, UdxDevice* next, const UdxStyle* style, int32_t cx, int32_t cy, int32_t width,
                    int32_t height, int32_t startAngle, int32_t endAngle, int32_t pie, int32_t rotation,
                    const RECT* bounds, RECT* extent) {
  if (!style || !style->lens)
    return next->DrawEllipse(style, cx, cy, width, height, startAngle, endAngle, pie, rotation, bounds, extent);
  return UdxDrawEllipseAsPath(filter, style, cx, cy, width, height, startAngle, endAngle, pie, rotation, bounds, extent);
}

}  // namespace

// While recording, rectangles and ellipses are paths like any other: lens
// objects among them are recorded, and none is drawn.
int32_t UdxPathRecorder::DrawRectangle(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height,
                                       int32_t radius, int32_t rotation, const RECT* bounds, RECT* extent) {
  return UdxDrawRectangleAsPath(this, style, cx, cy, width, height, radius, rotation, bounds, extent);
}

int32_t UdxPathRecorder::DrawEllipse(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height,
                                     int32_t startAngle, int32_t endAngle, int32_t pie, int32_t rotation,
                                     const RECT* bounds, RECT* extent) {
  // Both passes convert the shape with the same helper, so the recorded area and the drawn path
  // agree.
  return UdxDrawEllipseAsPath(this, style, cx, cy, width, height, startAngle, endAngle, pie, rotation, bounds, extent);
}

int32_t UdxPathListFilter::DrawRectangle(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height,
                                         int32_t radius, int32_t rotation, const RECT* bounds, RECT* extent) {
  return LensRectangle(this, next_, style, cx, cy, width, height, radius, rotation, bounds, extent);
}

int32_t UdxPathListFilter::DrawEllipse(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height,
                                       int32_t startAngle, int32_t endAngle, int32_t pie, int32_t rotation,
                                       const RECT* bounds, RECT* extent) {
  return LensEllipse(this, next_, style, cx, cy, width, height, startAngle, endAngle, pie, rotation, bounds, extent);
}
