// What the tint and transform filters change: tinted and transformed
// copies of the records and points that pass through them.  The caller's
// records are never changed.
#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "color/clreffect.h"
#include "raster/rbimgobj.h"
#include "suite/runtime/xform.h"
#include "udxutils/udxclip.h"
#include "udxutils/udxfilters.h"
#include "udxutils/udxgeom.h"
#include "udxutils/udxrecords.h"

// ---- tint filter ----

bool UdxTintFilter::Tinting() const { return effects_ && ClrFxListCount(effects_) > 0; }

// Builds the tinted style in storage the caller provides. The result points into fill and outline,
// so both must outlive its use. A null style comes back as null; with skipVector a vector fill
// keeps its original record.
const UdxStyle* UdxTintFilter::Tint(const UdxStyle* style, bool skipVector, FillRecord* fill,
                                    OutlineRecord* outline, UdxStyle* out) {
  if (!style) return style;
  *out = *style;
  if (style->fill && !(skipVector && FillType(style->fill) == FILL_VECTOR)) {
    FillRecordCopy(fill, nullptr);
    // When UdxTintFill returns false, the style keeps pointing to the caller's untinted fill.
    if (UdxTintFill(style->fill, fill, effects_)) out->fill = fill;
  }
  if (style->outline) {
    UdxTintOutline(style->outline, outline, effects_);
    out->outline = outline;
  }
  return out;
}

// Passes skipVector, so a vector fill travels on untinted while the outline is still tinted. The
// records are local, as they are needed only during this one call.
int32_t UdxTintFilter::DrawPath(const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types,
                                const RECT* bounds, RECT* extent) {
  if (!Tinting()) return next_->DrawPath(style, count, points, types, bounds, extent);
  auto fill = std::make_unique<FillRecord>();
  OutlineRecord outline{};
  UdxStyle copy;
  return next_->DrawPath(Tint(style, true, fill.get(), &outline, &copy), count, points, types, bounds, extent);
}

int32_t UdxTintFilter::DrawBitmap(const UdxStyle* style, ImageObject* image, int32_t kind, const RECT* imageRect,
                                  const XfMatrix* transform, const RECT* crop, int32_t render, int32_t extra) {
  if (!Tinting()) return next_->DrawBitmap(style, image, kind, imageRect, transform, crop, render, extra);
  auto fill = std::make_unique<FillRecord>();
  OutlineRecord outline{};
  UdxStyle copy;
  const UdxStyle* tinted = Tint(style, false, fill.get(), &outline, &copy);
  if (!image) return next_->DrawBitmap(tinted, image, kind, imageRect, transform, crop, render, extra);
  // The image's own effects first, then the filter's, for this call only.
  ColourEffectList* own = ImgGetEffects(image);
  // Works on a copy, because appending to the image's own list would tint the image permanently.
  // An image without effects starts from an empty list.
  ColourEffectList* both = own ? ClrFxListCopy(own) : ClrFxListNew();
  ClrFxListAppend(both, effects_);
  ImgSetEffects(image, both);
  int32_t r = next_->DrawBitmap(tinted, image, kind, imageRect, transform, crop, render, extra);
  // The own list goes back before the combined one is freed, so the image is not left with a freed
  // list. This relies on ImgSetEffects leaving the replaced list alive.
  ImgSetEffects(image, own);
  ClrFxListFree(both);
  return r;
}

// The tinted records are members, not locals, so that they stay valid for later calls of the group
// until EndTextGroup. If the fill record cannot be allocated, the text is passed on untinted
// instead of failing.
int32_t UdxTintFilter::BeginTextGroup(const UdxStyle* style, const XfMatrix* transform, const RECT* bounds) {
  if (!Tinting()) return next_->BeginTextGroup(style, transform, bounds);
  textStyle_ = UdxStyle{};
  if (!textFill_) textFill_ = new (std::nothrow) FillRecord;
  if (!textFill_) return next_->BeginTextGroup(style, transform, bounds);
  return next_->BeginTextGroup(Tint(style, false, textFill_, &textOutline_, &textStyle_), transform, bounds);
}

// Writes into the same records as BeginTextGroup, so a style pointer handed over there now shows
// these character values. The fill record is allocated here as well if no group call has done so.
int32_t UdxTintFilter::SetCharStyle(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size,
                                    int32_t angle) {
  if (!Tinting()) return next_->SetCharStyle(style, face, styleWord, size, angle);
  if (!textFill_) textFill_ = new (std::nothrow) FillRecord;
  if (!textFill_) return next_->SetCharStyle(style, face, styleWord, size, angle);
  return next_->SetCharStyle(Tint(style, false, textFill_, &textOutline_, &textStyle_), face, styleWord, size, angle);
}

// The next device ends its group first, since it may still read the tinted records; only then are
// they dropped.
int32_t UdxTintFilter::EndTextGroup() {
  int32_t r = next_->EndTextGroup();
  textStyle_ = UdxStyle{};
  delete textFill_;
  textFill_ = nullptr;
  return r;
}

int32_t UdxTintFilter::DrawRectangle(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height,
                                     int32_t radius, int32_t rotation, const RECT* bounds, RECT* extent) {
  if (!Tinting()) return next_->DrawRectangle(style, cx, cy, width, height, radius, rotation, bounds, extent);
  // Passes this filter and the untinted style, not next_ and a tinted one, so that the resulting
  // path comes back through DrawPath and is tinted there, once.
  return UdxDrawRectangleAsPath(this, style, cx, cy, width, height, radius, rotation, bounds, extent);
}

int32_t UdxTintFilter::DrawEllipse(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height,
                                   int32_t startAngle, int32_t endAngle, int32_t pie, int32_t rotation,
                                   const RECT* bounds, RECT* extent) {
  if (!Tinting())
    return next_->DrawEllipse(style, cx, cy, width, height, startAngle, endAngle, pie, rotation, bounds, extent);
  return UdxDrawEllipseAsPath(this, style, cx, cy, width, height, startAngle, endAngle, pie, rotation, bounds,
                              extent);
}

// Drops the effects tagged with the object. When the last one goes, the list is freed and set to
// null, so Tinting() turns false and later drawing passes straight through. The release is
// forwarded in either case.
void UdxTintFilter::ReleaseObject(uintptr_t object) {
  if (effects_) {
    ClrFxListDropTag(effects_, static_cast<int32_t>(object));
    if (ClrFxListCount(effects_) == 0) {
      ClrFxListFree(effects_);
      effects_ = nullptr;
    }
  }
  next_->ReleaseObject(object);
}

// After the rest of the chain has passed on its state, gives the device a tint filter of its own.
// That filter gets a copy of the effects, so a later ReleaseObject here cannot free the list it
// uses. A failure further down is returned before anything is added.
int32_t UdxTintFilter::InheritState(UdxDevice* device) {
  int32_t r = next_->InheritState(device);
  if (r != 0 || !Tinting() || !device) return r;
  ColourEffectList* copy = ClrFxListCopy(effects_);
  if (!copy) return UDX_E_NO_MEMORY;
  auto* filter = new (std::nothrow) UdxTintFilter(nullptr, nullptr, copy);
  if (!filter) {
    // No filter exists yet to take over the copy, so it must be freed here.
    ClrFxListFree(copy);
    return UDX_E_NO_MEMORY;
  }
  device->InsertAfter(filter);
  return 0;
}

// ---- transform filter ----

UdxTransformFilter::~UdxTransformFilter() { delete textFill_; }

// Maps two opposite corners only, so edges can come out swapped. A quarter turn taking (x, y) to
// (-y, x) turns left 0, top 100, right 200, bottom 0 into left -100, top 0, right 0, bottom 200. A
// caller that needs ordered edges must sort them, as IsVisible does.
RECT UdxTransformFilter::Corners(const RECT& r) const {
  POINT c[2] = {{r.left, r.top}, {r.right, r.bottom}};
  XfTransformPoints(c, &transform_, 2);
  return RECT{c[0].x, c[0].y, c[1].x, c[1].y};
}

// Fills the caller's records with the transformed style; out points into them, so they must live
// as long as it does. Returns true for bitmap, vector and texture fills, whose contents are drawn
// separately. A null style gives an empty one and false, and callers then pass null on.
bool UdxTransformFilter::Copy(const UdxStyle* style, FillRecord* fill, OutlineRecord* outline, UdxStyle* out) {
  *out = style ? *style : UdxStyle{};
  bool contents = false;
  if (style && style->fill) {
    FillRecordCopy(fill, nullptr);
    UdxTransformFill(style->fill, fill, &transform_);
    out->fill = fill;
    int t = FillType(fill);
    contents = t == FILL_COLORBITMAP || t == FILL_VECTOR || t == FILL_TEXTURE;
  }
  if (style && style->outline) {
    UdxTransformOutline(style->outline, outline, &transform_);
    out->outline = outline;
  }
  return contents;
}

int32_t UdxTransformFilter::IsVisible(const RECT* bounds) {
  if (!Acting() || !bounds) return next_->IsVisible(bounds);
  RECT c = Corners(*bounds);
  // Sorted, with top as the larger y: the swapped rectangle with top 0 and bottom 200 gets top 200
  // and bottom 0.
  RECT r = {std::min(c.left, c.right), std::max(c.top, c.bottom), std::max(c.left, c.right),
            std::min(c.top, c.bottom)};
  return next_->IsVisible(&r);
}

int32_t UdxTransformFilter::DrawPath(const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types,
                                     const RECT* bounds, RECT* extent) {
  if (!Acting() || count <= 0 || !points) return next_->DrawPath(style, count, points, types, bounds, extent);
  // The points are const and belong to the caller, so the transform runs on a copy.
  std::vector<POINT> p(points, points + count);
  XfTransformPoints(p.data(), &transform_, count);
  RECT b{};
  if (bounds) b = Corners(*bounds);
  auto fill = std::make_unique<FillRecord>();
  OutlineRecord outline{};
  UdxStyle copy;
  bool contents = Copy(style, fill.get(), &outline, &copy);
  // While the count is not 0, AddClipRegion passes regions on unchanged, so clips set during the
  // contents' drawing are not moved again. It is a counter so that nested drawing does not end the
  // suspension early; each increment needs its decrement.
  if (contents) ++suspended_;
  int32_t r = next_->DrawPath(style ? &copy : nullptr, count, p.data(), types, bounds ? &b : nullptr, extent);
  if (contents) --suspended_;
  return r;
}

// Leaves image rectangle and crop as they are and puts the whole change into the matrix. The
// matrix works relative to the left bottom corner of the crop, or of the image rectangle without
// one, so the filter's transform must be rewritten for that origin.
int32_t UdxTransformFilter::DrawBitmap(const UdxStyle* style, ImageObject* image, int32_t kind,
                                       const RECT* imageRect, const XfMatrix* transform, const RECT* crop,
                                       int32_t render, int32_t extra) {
  if (!Acting() || !imageRect) return next_->DrawBitmap(style, image, kind, imageRect, transform, crop, render, extra);
  auto fill = std::make_unique<FillRecord>();
  OutlineRecord outline{};
  UdxStyle copy;
  Copy(style, fill.get(), &outline, &copy);
  const RECT* v = crop ? crop : imageRect;
  const LONG ox = v->left, oy = v->bottom;
  XfMatrix inner;
  // The full mapping in absolute coordinates: move the origin to 0, apply the caller's transform,
  // move back, then apply the filter's.
  XfSetIdentity(&inner);
  XfTranslateD(&inner, -double(ox), -double(oy));
  if (transform) XfConcat(&inner, transform);
  XfTranslate(&inner, ox, oy);
  XfConcat(&inner, &transform_);
  XfMatrix outer;
  // Wraps the mapping in the opposite moves, which cancel those made around the matrix when it is
  // used. With origin (10, 20) and a doubling filter, outer is a doubling plus a shift by (10,
  // 20): the origin goes to (0, 0), then (10, 20), and after the move back to (20, 40), twice its
  // place.
  XfSetIdentity(&outer);
  XfTranslate(&outer, ox, oy);
  XfConcat(&outer, &inner);
  XfTranslateD(&outer, -double(ox), -double(oy));
  return next_->DrawBitmap(style ? &copy : nullptr, image, kind, imageRect, &outer, crop, render, extra);
}

int32_t UdxTransformFilter::BeginTextGroup(const UdxStyle* style, const XfMatrix* transform, const RECT* bounds) {
  if (!Acting()) return next_->BeginTextGroup(style, transform, bounds);
  if (transform)
    groupTransform_ = *transform;
  else
    XfSetIdentity(&groupTransform_);
  // The filter's transform comes after the group's own, so it acts on text already placed.
  // Character positions need no change, because this matrix carries them.
  XfConcat(&groupTransform_, &transform_);
  if (!textFill_) textFill_ = new (std::nothrow) FillRecord;
  if (!textFill_) return next_->BeginTextGroup(style, transform, bounds);
  Copy(style, textFill_, &textOutline_, &textStyle_);
  if (bounds) groupBounds_ = Corners(*bounds);
  return next_->BeginTextGroup(style ? &textStyle_ : nullptr, &groupTransform_, bounds ? &groupBounds_ : nullptr);
}

// Only the fill and outline are transformed. Size and angle stay as given, since the group's
// matrix already applies the filter's transform to the characters and would otherwise be doubled.
int32_t UdxTransformFilter::SetCharStyle(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size,
                                         int32_t angle) {
  if (!Acting()) return next_->SetCharStyle(style, face, styleWord, size, angle);
  if (!textFill_) textFill_ = new (std::nothrow) FillRecord;
  if (!textFill_) return next_->SetCharStyle(style, face, styleWord, size, angle);
  Copy(style, textFill_, &textOutline_, &textStyle_);
  return next_->SetCharStyle(style ? &textStyle_ : nullptr, face, styleWord, size, angle);
}

int32_t UdxTransformFilter::EndTextGroup() {
  int32_t r = next_->EndTextGroup();
  // Freed only after the next device has ended the group, because that device was given pointers
  // to these records.
  delete textFill_;
  textFill_ = nullptr;
  textStyle_ = UdxStyle{};
  return r;
}

// The whole text passes in one call, so local records suffice here. Positions, size and angle go
// on unchanged and the combined matrix moves them; only style and bounds are transformed directly.
int32_t UdxTransformFilter::DrawWideText(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size,
                                         int32_t angle, const XfMatrix* transform, const POINT* positions,
                                         const uint16_t* codes, int32_t count, const RECT* bounds) {
  if (!Acting())
    return next_->DrawWideText(style, face, styleWord, size, angle, transform, positions, codes, count, bounds);
  auto fill = std::make_unique<FillRecord>();
  OutlineRecord outline{};
  UdxStyle copy;
  bool contents = Copy(style, fill.get(), &outline, &copy);
  RECT b{};
  if (bounds) b = Corners(*bounds);
  XfMatrix m;
  if (transform)
    m = *transform;
  else
    XfSetIdentity(&m);
  XfConcat(&m, &transform_);
  if (contents) ++suspended_;
  int32_t r = next_->DrawWideText(style ? &copy : nullptr, face, styleWord, size, angle, &m, positions, codes, count,
                                  bounds ? &b : nullptr);
  if (contents) --suspended_;
  return r;
}

// A rotated or skewed rectangle no longer fits centre, width and height, so it is drawn as a path.
// Passing this filter sends the path through DrawPath, where its points are transformed.
int32_t UdxTransformFilter::DrawRectangle(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width,
                                          int32_t height, int32_t radius, int32_t rotation, const RECT* bounds,
                                          RECT* extent) {
  return UdxDrawRectangleAsPath(this, style, cx, cy, width, height, radius, rotation, bounds, extent);
}

int32_t UdxTransformFilter::DrawEllipse(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height,
                                        int32_t startAngle, int32_t endAngle, int32_t pie, int32_t rotation,
                                        const RECT* bounds, RECT* extent) {
  return UdxDrawEllipseAsPath(this, style, cx, cy, width, height, startAngle, endAngle, pie, rotation, bounds,
                              extent);
}

// Hands on a transformed copy that is freed right after the call, so the next device must not keep
// a pointer to it. If the copy fails, the next device sees no region at all.
int32_t UdxTransformFilter::AddClipRegion(const UdxClipRegion* region, int32_t mode, int32_t allowEmulation) {
  if (suspended_ || !region) return next_->AddClipRegion(region, mode, allowEmulation);
  UdxClipRegion moved;
  if (!UdxClipRegionTransform(region, &moved, &transform_)) return UDX_E_NO_MEMORY;
  int32_t r = next_->AddClipRegion(&moved, mode, allowEmulation);
  UdxClipRegionFree(&moved);
  return r;
}

void UdxTransformFilter::ReleaseObject(uintptr_t object) {
  // A key of 0 matches no object. The cast through uint32_t avoids sign extension: a key of -2 is
  // compared as 0xFFFFFFFE.
  if (lensKey_ != 0 && object == static_cast<uintptr_t>(static_cast<uint32_t>(lensKey_))) active_ = 0;
  next_->ReleaseObject(object);
}

// Applies the filter's transform before the next device's mapping; FromDevice undoes the two in
// reverse order.
void UdxTransformFilter::ToDevice(int32_t count, const POINT* logical, POINT* device) {
  if (!Acting() || count <= 0) return next_->ToDevice(count, logical, device);
  std::vector<POINT> p(logical, logical + count);
  XfTransformPoints(p.data(), &transform_, count);
  next_->ToDevice(count, p.data(), device);
}

void UdxTransformFilter::FromDevice(int32_t count, const POINT* device, POINT* logical) {
  next_->FromDevice(count, device, logical);
  if (!Acting() || count <= 0) return;
  XfMatrix inverse = transform_;
  // If the transform has no inverse, the points stay as the next device returned them, without the
  // filter's part undone.
  if (XfInvert(&inverse)) XfTransformPoints(logical, &inverse, count);
}
