// Construction of the filters the factory and the handle insert.
#include "udxutils/udxfilters.h"

#include <new>

#include "color/clreffect.h"

// Sets up filters for a chain: the owner and next device go to UdxFilter, which does the
// forwarding. A tint filter owns its effect list until destruction, while a transform filter keeps
// its matrix by value.
UdxComplexObjectFilter::UdxComplexObjectFilter(UdxDeviceHandle* owner, UdxDevice* next) : UdxFilter(owner, next) {}

UdxTintFilter::UdxTintFilter(UdxDeviceHandle* owner, UdxDevice* next, const ColourEffect* tint)
    : UdxFilter(owner, next) {
  effects_ = ClrFxListNew();
  if (!effects_) return;
  ColourEffect* copy = tint ? ClrFxCopy(tint) : nullptr;
  // A null tint leaves an empty but valid list. When the push fails the copy still belongs to this
  // constructor, so both are freed and Valid() gives 0.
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
  // Window x 0 to 100 with corner x 10 and 210 gives sx = 200 / 100 = 2 and offset 10, so 100 maps
  // to 210.
  double sx = (static_cast<double>(corners[1].x) - corners[0].x) / w;
  double sy = (static_cast<double>(corners[0].y) - corners[1].y) / h;
  transform_.m[0] = sx;
  transform_.m[4] = sy;
  transform_.m[2] = corners[0].x - sx * window->left;
  transform_.m[5] = corners[0].y - sy * window->top;
}

