// The device handle: counting, the abort state, and the filters it puts
// directly behind itself on demand.
#include "udxutils/udxhandle.h"

#include <cstring>
#include <new>

#include "color/clreffect.h"
#include "suite/runtime/hmem.h"
#include "udxutils/udxcontain.h"
#include "udxutils/udxfilters.h"
#include "udxutils/udxgeom.h"

namespace {

// Length of a zero-terminated count: the real number of characters.
int32_t TextLength(const char* text, int32_t length) {
  // A length of 0 or more is taken as it is; only a negative one makes the text be measured, and
  // null then counts as 0.
  if (length >= 0) return length;
  return text ? static_cast<int32_t>(std::strlen(text)) : 0;
}

// The same rule for 16-bit codes, which strlen cannot measure.
int32_t CodeLength(const uint16_t* codes, int32_t count) {
  if (count >= 0) return count;
  int32_t n = 0;
  if (codes)
    while (codes[n] != 0) ++n;
  return n;
}

// The counter wraps instead of overflowing.
int32_t Grow(int32_t counter, int32_t by) {
  // Goes through unsigned arithmetic because signed overflow is undefined in C++: 2147483647 plus
  // 1 comes out as -2147483648.
  return static_cast<int32_t>(static_cast<uint32_t>(counter) + static_cast<uint32_t>(by));
}

}  // namespace

UdxDeviceHandle::UdxDeviceHandle() : UdxDevice(this) {}

// No method here clears the flag again. Drawing, text, page, group and tint calls then return
// UDX_E_ABORTED before they reach the counter or the chain; the transform, mapping mode and clip
// list calls do not look at it.
void UdxDeviceHandle::Abort() { aborted_ = 1; }

// Builds a new handle and lets the chain clone itself behind it, each device passing target on.
// The object count, the abort flag and the recording state are not copied.
UdxDevice* UdxDeviceHandle::CloneOnto(UdxDevice* target) {
  UdxDeviceHandle* copy = new (std::nothrow) UdxDeviceHandle();
  if (!copy) return nullptr;
  if (next_) copy->next_ = next_->CloneOnto(target);
  return copy;
}

int32_t UdxDeviceHandle::GetObjectCount() { return counter_; }
void UdxDeviceHandle::SetObjectCount(int32_t count) { counter_ = count; }

int32_t UdxDeviceHandle::GetDeviceType() {
  if (!next_) return 0;
  // The chain's answer wins, and the handle's own type_ is used only when that is 0. Without a
  // chain the result is 0 whatever type_ holds.
  int32_t type = next_->GetDeviceType();
  return type != 0 ? type : type_;
}

// Operations refused after an abort.
#define UDX_UNLESS_ABORTED(call)            \
  do {                                      \
    if (aborted_) return UDX_E_ABORTED;     \
    return UdxDevice::call;                 \
  } while (0)

// The macro names UdxDevice explicitly, so the base version runs; an unqualified call would come
// back to this override without end. The operations forwarded this way leave the object count
// alone.
int32_t UdxDeviceHandle::BeginTextObject(int32_t* textObject) { UDX_UNLESS_ABORTED(BeginTextObject(textObject)); }
int32_t UdxDeviceHandle::BeginTextGroup(const UdxStyle* style, const XfMatrix* transform, const RECT* bounds) {
  UDX_UNLESS_ABORTED(BeginTextGroup(style, transform, bounds));
}
int32_t UdxDeviceHandle::EndTextGroup() { UDX_UNLESS_ABORTED(EndTextGroup()); }
int32_t UdxDeviceHandle::SetCharStyle(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size,
                                      int32_t angle) {
  UDX_UNLESS_ABORTED(SetCharStyle(style, face, styleWord, size, angle));
}
int32_t UdxDeviceHandle::RemoveLastClipRegion() { UDX_UNLESS_ABORTED(RemoveLastClipRegion()); }
int32_t UdxDeviceHandle::ClearClipping() { UDX_UNLESS_ABORTED(ClearClipping()); }
int32_t UdxDeviceHandle::BeginPage() { UDX_UNLESS_ABORTED(BeginPage()); }
int32_t UdxDeviceHandle::EndPage() { UDX_UNLESS_ABORTED(EndPage()); }
int32_t UdxDeviceHandle::EndLayer() { UDX_UNLESS_ABORTED(EndLayer()); }
int32_t UdxDeviceHandle::BeginGroup() { UDX_UNLESS_ABORTED(BeginGroup()); }
int32_t UdxDeviceHandle::EndGroup() { UDX_UNLESS_ABORTED(EndGroup()); }
int32_t UdxDeviceHandle::Comment(const void* data, int32_t length) { UDX_UNLESS_ABORTED(Comment(data, length)); }
int32_t UdxDeviceHandle::SetThumbnail(const void* data, int32_t size) { UDX_UNLESS_ABORTED(SetThumbnail(data, size)); }
int32_t UdxDeviceHandle::DrawEmbedded(ByteStream* stream) { UDX_UNLESS_ABORTED(DrawEmbedded(stream)); }
int32_t UdxDeviceHandle::BeginSource(uintptr_t key, int32_t* index) { UDX_UNLESS_ABORTED(BeginSource(key, index)); }
int32_t UdxDeviceHandle::EndSource(int32_t index) { UDX_UNLESS_ABORTED(EndSource(index)); }
int32_t UdxDeviceHandle::BeginTextStream(int32_t kind) { UDX_UNLESS_ABORTED(BeginTextStream(kind)); }
int32_t UdxDeviceHandle::EndTextStream() { UDX_UNLESS_ABORTED(EndTextStream()); }
int32_t UdxDeviceHandle::TextFrame(const UdxTextFrameRecord* frame, int32_t x, int32_t y, const XfMatrix* transform) {
  UDX_UNLESS_ABORTED(TextFrame(frame, x, y, transform));
}
int32_t UdxDeviceHandle::BeginParagraph(const UdxParagraph* paragraph) { UDX_UNLESS_ABORTED(BeginParagraph(paragraph)); }
int32_t UdxDeviceHandle::EndParagraph() { UDX_UNLESS_ABORTED(EndParagraph()); }
int32_t UdxDeviceHandle::Characters(int32_t count, const uint16_t* infoNumbers, const uint32_t* codes) {
  UDX_UNLESS_ABORTED(Characters(count, infoNumbers, codes));
}

int32_t UdxDeviceHandle::DrawChar(uint32_t code, const POINT* position) {
  if (aborted_) return UDX_E_ABORTED;
  // Counted before the call, so a character that fails to draw still counts.
  counter_ = Grow(counter_, 1);
  return UdxDevice::DrawChar(code, position);
}

int32_t UdxDeviceHandle::DrawChars(int32_t count, const uint16_t* codes, const POINT* positions) {
  if (aborted_) return UDX_E_ABORTED;
  int32_t result = UdxDevice::DrawChars(count, codes, positions);
  // Grows by the requested count whatever the result was.
  counter_ = Grow(counter_, count);
  return result;
}

// The counter grows by the real number of characters, also for a
// zero-terminated text (a negative count).
int32_t UdxDeviceHandle::DrawString(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size,
                                    int32_t angle, const XfMatrix* transform, const POINT* positions,
                                    const char* text, int32_t length, const RECT* bounds) {
  if (aborted_) return UDX_E_ABORTED;
  // Calls the next device directly rather than the base method. Without a chain the result is 0,
  // and the characters are counted all the same.
  int32_t result = next_ ? next_->DrawString(style, face, styleWord, size, angle, transform, positions, text, length,
                                             bounds)
                         : 0;
  counter_ = Grow(counter_, TextLength(text, length));
  return result;
}

int32_t UdxDeviceHandle::DrawWideText(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size,
                                      int32_t angle, const XfMatrix* transform, const POINT* positions,
                                      const uint16_t* codes, int32_t count, const RECT* bounds) {
  if (aborted_) return UDX_E_ABORTED;
  int32_t result = UdxDevice::DrawWideText(style, face, styleWord, size, angle, transform, positions, codes, count,
                                           bounds);
  // A count of -1 with three codes before the terminator adds 3.
  counter_ = Grow(counter_, CodeLength(codes, count));
  return result;
}

// A style with a contents reference on a chain without containers gets a
// container filter for this one call.
int32_t UdxDeviceHandle::DrawPath(const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types,
                                  const RECT* bounds, RECT* extent) {
  if (aborted_) return UDX_E_ABORTED;
  counter_ = Grow(counter_, 1);
  // No filter is put in while recording, since EndClipRecording expects the recorder directly
  // behind the handle.
  if (style && style->contents && !recording_ && next_ && !next_->QueryCapability(UDX_CAP_CONTAINERS, nullptr)) {
    UdxContainerFilter* filter = new (std::nothrow) UdxContainerFilter(this, next_);
    if (!filter) return UDX_E_NO_MEMORY;
    // The filter already points at the old next device, so inserting it leaves the rest of the
    // chain as it was. It is taken out and deleted after the draw whether or not that succeeded,
    // which keeps the chain the same from call to call.
    InsertAfter(filter);
    int32_t result = filter->DrawPath(style, count, points, types, bounds, extent);
    delete RemoveNext();
    return result;
  }
  return UdxDevice::DrawPath(style, count, points, types, bounds, extent);
}

int32_t UdxDeviceHandle::DrawBitmap(const UdxStyle* style, ImageObject* image, int32_t kind, const RECT* imageRect,
                                    const XfMatrix* transform, const RECT* crop, int32_t render, int32_t extra) {
  if (aborted_) return UDX_E_ABORTED;
  counter_ = Grow(counter_, 1);
  return UdxDevice::DrawBitmap(style, image, kind, imageRect, transform, crop, render, extra);
}

int32_t UdxDeviceHandle::DrawRectangle(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height,
                                       int32_t radius, int32_t rotation, const RECT* bounds, RECT* extent) {
  if (aborted_) return UDX_E_ABORTED;
  counter_ = Grow(counter_, 1);
  return UdxDevice::DrawRectangle(style, cx, cy, width, height, radius, rotation, bounds, extent);
}

int32_t UdxDeviceHandle::DrawEllipse(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height,
                                     int32_t startAngle, int32_t endAngle, int32_t pie, int32_t rotation,
                                     const RECT* bounds, RECT* extent) {
  if (aborted_) return UDX_E_ABORTED;
  counter_ = Grow(counter_, 1);
  return UdxDevice::DrawEllipse(style, cx, cy, width, height, startAngle, endAngle, pie, rotation, bounds, extent);
}

// Draws a rectangle with radius and rotation 0, and works out the bounds itself when none are
// given.
int32_t UdxDeviceHandle::DrawRectangleAt(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width,
                                         int32_t height, const RECT* bounds, RECT* extent) {
  if (aborted_) return UDX_E_ABORTED;
  counter_ = Grow(counter_, 1);
  // Declared outside the block because bounds may point to it until the final call.
  RECT built;
  if (!bounds) {
    // Halving before the sign change keeps even the smallest 32-bit value in range. Centre
    // (100,50), width 40 and height -20 give left 80, top 60, right 120, bottom 40, with y
    // upwards.
    int32_t hw = width / 2;
    if (hw < 0) hw = -hw;
    int32_t hh = height / 2;
    if (hh < 0) hh = -hh;
    built = RECT{cx - hw, cy + hh, cx + hw, cy - hh};
    bounds = &built;
  }
  return UdxDevice::DrawRectangle(style, cx, cy, width, height, 0, 0, bounds, extent);
}

int32_t UdxDeviceHandle::DrawRectPath(const UdxStyle* style, const RECT* rect, const RECT* bounds, RECT* extent) {
  if (aborted_) return UDX_E_ABORTED;
  counter_ = Grow(counter_, 1);
  POINT points[5];
  BYTE types[5];
  UdxRectToPath(rect->left, rect->top, rect->right, rect->bottom, points, types);
  // Goes to the base DrawPath, not to the handle's own, which would count the object a second
  // time. The rectangle itself serves as bounds when none are given.
  return UdxDevice::DrawPath(style, 5, points, types, bounds ? bounds : rect, extent);
}

int32_t UdxDeviceHandle::DrawEllipseInRect(const UdxStyle* style, const RECT* rect, const RECT* bounds,
                                           RECT* extent) {
  if (aborted_) return UDX_E_ABORTED;
  counter_ = Grow(counter_, 1);
  if (!next_) return UDX_E_NO_DEVICE;
  // The sum is formed in 64 bits because two large coordinates can exceed 32. The division drops
  // the fraction towards zero: left -3 and right 0 give -1.
  int32_t cx = static_cast<int32_t>((static_cast<int64_t>(rect->left) + rect->right) / 2);
  int32_t cy = static_cast<int32_t>((static_cast<int64_t>(rect->top) + rect->bottom) / 2);
  return UdxDrawEllipseAsPath(next_, style, cx, cy, rect->right - rect->left, rect->top - rect->bottom, 0, 0, 0, 0,
                              bounds ? bounds : rect, extent);
}

int32_t UdxDeviceHandle::AddClip(const UdxClipRegion* region, int32_t mode) {
  if (aborted_) return UDX_E_ABORTED;
  return UdxDevice::AddClipRegion(region, mode, 1);
}

// A device is taken out through the one before it, so the filter may sit anywhere in the chain and
// its neighbours stay linked. If no previous device is found, nothing is deleted.
void UdxDeviceHandle::UnlinkAndDestroy(UdxDevice* filter) {
  UdxDevice* previous = filter->FindPrevious();
  if (!previous) return;
  delete previous->RemoveNext();
}

int32_t UdxDeviceHandle::PushTint(const ColourEffect* tint) {
  if (aborted_) return UDX_E_ABORTED;
  if (!next_) return UDX_E_NO_DEVICE;
  // A chain that handles tints itself gets the call. Otherwise a filter directly behind the handle
  // does the work, so later drawing passes through it first.
  if (next_->QueryCapability(UDX_CAP_TINTS, nullptr)) return next_->PushTint(tint);
  UdxTintFilter* filter = new (std::nothrow) UdxTintFilter(this, next_, tint);
  if (!filter) return UDX_E_NO_MEMORY;
  if (!filter->Valid()) {
    // The filter already points at the chain. The link is cut before the delete so that destroying
    // the filter cannot reach the devices behind it.
    filter->SetNext(nullptr);
    delete filter;
    return UDX_E_NO_MEMORY;
  }
  InsertAfter(filter);
  return 0;
}

int32_t UdxDeviceHandle::PopTint() {
  if (aborted_) return UDX_E_ABORTED;
  if (!next_) return UDX_E_NO_DEVICE;
  // The same test as in PushTint, so that a tint is removed where it was added. With no filter to
  // remove, the pop is out of step and gives UDX_E_STATE.
  if (next_->QueryCapability(UDX_CAP_TINTS, nullptr)) return next_->PopTint();
  UdxDevice* filter = next_->FindTintFilter();
  if (!filter) return UDX_E_STATE;
  UnlinkAndDestroy(filter);
  return 0;
}

int32_t UdxDeviceHandle::PushColourEffectList(const ColourEffectList* effects) {
  if (aborted_) return UDX_E_ABORTED;
  if (!next_) return UDX_E_NO_DEVICE;
  // The filter works on a copy, so the caller keeps its list. If the filter cannot be allocated
  // nobody else holds the copy, and it is freed here.
  ColourEffectList* copy = ClrFxListCopy(effects);
  if (!copy) return UDX_E_NO_MEMORY;
  UdxTintFilter* filter = new (std::nothrow) UdxTintFilter(this, next_, copy);
  if (!filter) {
    ClrFxListFree(copy);
    return UDX_E_NO_MEMORY;
  }
  InsertAfter(filter);
  return 0;
}

// The chain takes the transform if it can; otherwise a transform filter goes directly behind the
// handle.
int32_t UdxDeviceHandle::AddGlobalTransform(const XfMatrix* transform) {
  if (!next_) return UDX_E_NO_DEVICE;
  if (next_->QueryCapability(UDX_CAP_GLOBAL_TRANSFORMS, nullptr)) return next_->AddGlobalTransform(transform);
  UdxTransformFilter* filter = new (std::nothrow) UdxTransformFilter(this, next_, transform, 0);
  if (!filter) return UDX_E_NO_MEMORY;
  InsertAfter(filter);
  return 0;
}

int32_t UdxDeviceHandle::RestoreLastGlobalTransform() {
  if (!next_) return UDX_E_NO_DEVICE;
  if (next_->QueryCapability(UDX_CAP_GLOBAL_TRANSFORMS, nullptr)) return next_->RestoreLastGlobalTransform();
  // Mapping modes use the same filter class and the same search, so global transforms and mapping
  // modes have to be closed in the reverse order of their opening.
  UdxDevice* filter = next_->FindTransformFilter();
  if (!filter) return UDX_E_STATE;
  UnlinkAndDestroy(filter);
  return 0;
}

// Reads next_ without a test, so callers check it first. The chain gets a mapping mode only while
// nothing is clipped and the clip level is 0.
bool UdxDeviceHandle::ChainTakesMappingModes() {
  return next_->IsClipped() == 0 && next_->GetClipLevel() == 0 &&
         next_->QueryCapability(UDX_CAP_MAPPING_MODES, nullptr) != 0;
}

int32_t UdxDeviceHandle::PushMappingMode(const RECT* window, const POINT* corners) {
  if (!next_) return UDX_E_NO_DEVICE;
  if (ChainTakesMappingModes()) return next_->PushMappingMode(window, corners);
  UdxTransformFilter* filter = new (std::nothrow) UdxTransformFilter(this, next_, window, corners);
  if (!filter) return UDX_E_NO_MEMORY;
  InsertAfter(filter);
  return 0;
}

int32_t UdxDeviceHandle::PopMappingMode() {
  if (!next_) return UDX_E_NO_DEVICE;
  // Asked afresh rather than remembered from the push. The clipping state has to be the same as it
  // was then, or the pop looks in the other place.
  if (ChainTakesMappingModes()) return next_->PopMappingMode();
  UdxDevice* filter = next_->FindTransformFilter();
  if (!filter) return UDX_E_STATE;
  UnlinkAndDestroy(filter);
  return 0;
}

int32_t UdxDeviceHandle::BeginClipRecording(UdxPathList* list) {
  // Recordings do not nest; a second start is refused and leaves the running one untouched.
  if (recording_) return UDX_E_STATE;
  if (!next_) return UDX_E_NO_DEVICE;
  UdxPathRecorder* recorder = new (std::nothrow) UdxPathRecorder(this, next_, list);
  if (!recorder) return UDX_E_NO_MEMORY;
  if (!recorder->Valid()) {
    recorder->SetNext(nullptr);
    delete recorder;
    return UDX_E_NO_MEMORY;
  }
  InsertAfter(recorder);
  // Remembered so that EndClipRecording can tell whether the recorder is still directly behind the
  // handle. The recording state is set only after each step that can fail.
  recorder_ = recorder;
  recording_ = 1;
  copyRecorded_ = 1;
  return 0;
}

int32_t UdxDeviceHandle::EndClipRecording() {
  // Filters pushed since the start must be gone again, because RemoveNext below takes out whatever
  // is directly behind the handle. On a mismatch the recording goes on.
  if (!recording_ || next_ != recorder_) return UDX_E_STATE;
  // Ownership and list are both fetched from the recorder before it is deleted, and ownership
  // before the list is detached from it.
  bool ownedList = recorder_->OwnsList() != 0;
  UdxPathList* list = recorder_->DetachList();
  delete RemoveNext();
  recorder_ = nullptr;
  int32_t result = 0;
  if (list) {
    UdxPathList* used = list;
    // With copying on, the filter gets the copy. The original is deleted only if the recorder
    // owned it, so a list supplied by the caller survives.
    if (copyRecorded_) {
      used = UdxPathList::Copy(list);
      if (ownedList) delete list;
    }
    UdxPathListFilter* filter = used ? new (std::nothrow) UdxPathListFilter(this, next_, used) : nullptr;
    if (filter) {
      InsertAfter(filter);
    } else {
      // Without a filter the list has no taker. A copy or a recorder-owned list is deleted, while
      // a caller's list used directly is left alone. A failed copy leaves used null, which delete
      // accepts.
      if (used != list || ownedList) delete used;
      result = UDX_E_NO_MEMORY;
    }
  }
  // The recording ends even when memory ran out, so a new one can begin.
  recording_ = 0;
  copyRecorded_ = 0;
  return result;
}

int32_t UdxDeviceHandle::PushClipList(const UdxPathList* list) {
  if (!next_) return UDX_E_NO_DEVICE;
  // A null or empty list needs no filter and counts as success.
  if (!list || list->Count() == 0 || next_->QueryCapability(UDX_CAP_CLIP_LISTS, nullptr)) return 0;
  // The filter gets its own copy, so the caller may change or delete the list afterwards. The copy
  // is deleted here only when no filter could be made for it.
  UdxPathList* copy = UdxPathList::Copy(list);
  if (!copy) return UDX_E_NO_MEMORY;
  UdxPathListFilter* filter = new (std::nothrow) UdxPathListFilter(this, next_, copy);
  if (!filter) {
    delete copy;
    return UDX_E_NO_MEMORY;
  }
  InsertAfter(filter);
  return 0;
}
