// The filters the factory and the handle insert, as forwarding shells.
#include "udxutils/udxfilters.h"

#include <new>

#include "color/clreffect.h"

UdxComplexObjectFilter::UdxComplexObjectFilter(UdxDeviceHandle* owner, UdxDevice* next) : UdxFilter(owner, next) {}

UdxTintFilter::UdxTintFilter(UdxDeviceHandle* owner, UdxDevice* next, const ColourEffect* tint)
    : UdxFilter(owner, next) {
  effects_ = ClrFxListNew();
  if (!effects_) return;
  ColourEffect* copy = tint ? ClrFxCopy(tint) : nullptr;
  if (tint && (!copy || !ClrFxListPush(effects_, copy))) {
    ClrFxFree(copy);
    ClrFxListFree(effects_);
    effects_ = nullptr;
  }
}

UdxTintFilter::UdxTintFilter(UdxDeviceHandle* owner, UdxDevice* next, ColourEffectList* effects)
    : UdxFilter(owner, next), effects_(effects) {}

UdxTintFilter::~UdxTintFilter() {
  ClrFxListFree(effects_);
  delete textFill_;
}

UdxTransformFilter::UdxTransformFilter(UdxDeviceHandle* owner, UdxDevice* next, const XfMatrix* transform,
                                       int32_t flags)
    : UdxFilter(owner, next), flags_(flags) {
  if (transform)
    transform_ = *transform;
  else
    XfSetIdentity(&transform_);
}

// The window's corners (left, top) and (right, bottom) go to the two
// corner points.
UdxTransformFilter::UdxTransformFilter(UdxDeviceHandle* owner, UdxDevice* next, const RECT* window,
                                       const POINT* corners)
    : UdxFilter(owner, next), mappingMode_(1) {
  XfSetIdentity(&transform_);
  double w = static_cast<double>(window->right) - window->left;
  double h = static_cast<double>(window->top) - window->bottom;
  if (w == 0 || h == 0) return;
  double sx = (static_cast<double>(corners[1].x) - corners[0].x) / w;
  double sy = (static_cast<double>(corners[0].y) - corners[1].y) / h;
  transform_.m[0] = sx;
  transform_.m[4] = sy;
  transform_.m[2] = corners[0].x - sx * window->left;
  transform_.m[5] = corners[0].y - sy * window->top;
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
    UdxPathItem* dup = new (std::nothrow) UdxPathItem(*item);
    if (!dup) {
      delete copy;
      return nullptr;
    }
    copy->items_.push_back(dup);
  }
  return copy;
}

UdxPathRecorder::UdxPathRecorder(UdxDeviceHandle* owner, UdxDevice* next, UdxPathList* list)
    : UdxFilter(owner, next) {
  if (list) {
    list->Clear();
    list_ = list;
  } else {
    list_ = new (std::nothrow) UdxPathList();
    ownsList_ = 1;
  }
}

UdxPathRecorder::~UdxPathRecorder() {
  if (ownsList_) delete list_;
}

UdxPathList* UdxPathRecorder::DetachList() {
  if (!list_ || list_->Count() == 0) return nullptr;
  UdxPathList* list = list_;
  list_ = nullptr;
  ownsList_ = 0;
  return list;
}

// A lens object becomes an item with the path's bounds; nothing is drawn.
int32_t UdxPathRecorder::DrawPath(const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types,
                                  const RECT* bounds, RECT* extent) {
  if (!list_ || !style || !style->lens || count <= 0) return 0;
  UdxPathItem* item = new (std::nothrow) UdxPathItem{};
  if (!item) return 0;
  if (bounds)
    item->bounds = *bounds;
  else
    XfBoundPoints(points, count, &item->bounds);
  item->container = style->contents != 0;
  list_->Add(item);
  return 0;
}

int32_t UdxPathRecorder::QueryCapability(int32_t capability, const void* argument) {
  if (capability == UDX_CAP_CLIP_LISTS || capability == UDX_CAP_CONTAINERS) return 1;
  if (capability == UDX_CAP_GLOBAL_TRANSFORMS || capability == UDX_CAP_MAPPING_MODES) return 0;
  return next_->QueryCapability(capability, argument);
}

UdxPathListFilter::UdxPathListFilter(UdxDeviceHandle* owner, UdxDevice* next, UdxPathList* list)
    : UdxFilter(owner, next), list_(list) {}

UdxPathListFilter::~UdxPathListFilter() { delete list_; }
