// The root device: forwards every operation to the next device, and
// answers with the chain-end values when there is none.
#include "udxutils/udxdevice.h"

#include "udxutils/udxhandle.h"

// Forms the links of a singly linked device chain. A call travels along next_ until a device
// handles it itself or the chain ends, where a fixed value is answered: UDX_E_NO_DEVICE, or a
// neutral 0, 1 or null pointer, depending on the call. A few calls, such as IsVisible and
// DrawString, are answered on the spot and do not travel. Each device owns the one after it, so
// InsertAfter and RemoveNext move ownership as well as order. owner_ is the head of the chain,
// from which FindPrevious and FindLast walk.
UdxDevice::UdxDevice() = default;
UdxDevice::UdxDevice(UdxDeviceHandle* owner) : owner_(owner) {}

// Deleting a device deletes everything behind it, one destructor calling the next. The link is
// cleared first, so code that runs during the deletion does not find a dying device through next_.
// To destroy one filter alone, take it out with RemoveNext beforehand.
UdxDevice::~UdxDevice() {
  UdxDevice* next = next_;
  next_ = nullptr;
  delete next;
}

// Forwards with the same arguments, or answers `end` at the chain end.
#define UDX_FORWARD(end, call) \
  do {                         \
    if (next_) return call;    \
    return end;                \
  } while (0)

// Written out because UDX_FORWARD returns a value and this method has none; ReleaseObject is
// written out for the same reason. At the chain end the call simply does nothing.
void UdxDevice::Abort() {
  if (next_) next_->Abort();
}

// Recursion builds the copy from the back: the tail comes first, then a new device is put before
// it. With a root in front of a UdxDcDevice, the driver answers target and the root's copy points
// at target. From then on the copy owns target and deletes it with itself. The copy made here is a
// plain UdxDevice without an owner given, and a device with nothing behind it answers null.
UdxDevice* UdxDevice::CloneOnto(UdxDevice* target) {
  if (!next_) return nullptr;
  UdxDevice* tail = next_->CloneOnto(target);
  UdxDevice* copy = new UdxDevice();
  copy->next_ = tail;
  return copy;
}

// Not forwarded, so a device that does not override this counts everything as visible, whatever
// the devices behind it would say. The container filter asks only its neighbour, next_, and then
// draws each span for such a device.
int32_t UdxDevice::IsVisible(const RECT* bounds) { return 1; }
// The count pair is not forwarded either: a count that is set here is dropped, and reading it
// gives 0.
int32_t UdxDevice::GetObjectCount() { return 0; }
void UdxDevice::SetObjectCount(int32_t count) {}

// The macro pastes the call behind its test of next_, so the pointer is followed only when there
// is a next device. At the chain end nothing is written through textObject, so a caller that reads
// it must set it beforehand.
int32_t UdxDevice::BeginTextObject(int32_t* textObject) { UDX_FORWARD(0, next_->BeginTextObject(textObject)); }
int32_t UdxDevice::EndTextObject() { UDX_FORWARD(0, next_->EndTextObject()); }
int32_t UdxDevice::BeginTextGroup(const UdxStyle* style, const XfMatrix* transform, const RECT* bounds) {
  UDX_FORWARD(UDX_E_NO_DEVICE, next_->BeginTextGroup(style, transform, bounds));
}
int32_t UdxDevice::EndTextGroup() { UDX_FORWARD(UDX_E_NO_DEVICE, next_->EndTextGroup()); }
int32_t UdxDevice::SetCharStyle(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size, int32_t angle) {
  UDX_FORWARD(UDX_E_NO_DEVICE, next_->SetCharStyle(style, face, styleWord, size, angle));
}
int32_t UdxDevice::DrawChar(uint32_t code, const POINT* position) {
  UDX_FORWARD(UDX_E_NO_DEVICE, next_->DrawChar(code, position));
}
int32_t UdxDevice::DrawChars(int32_t count, const uint16_t* codes, const POINT* positions) {
  UDX_FORWARD(UDX_E_NO_DEVICE, next_->DrawChars(count, codes, positions));
}
// Only drivers decompose strings; a pass-through device draws nothing.
int32_t UdxDevice::DrawString(const UdxStyle*, int32_t, uint32_t, int32_t, int32_t, const XfMatrix*, const POINT*,
                              const char*, int32_t, const RECT*) {
  return 0;
}
int32_t UdxDevice::DrawWideText(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size, int32_t angle,
                                const XfMatrix* transform, const POINT* positions, const uint16_t* codes,
                                int32_t count, const RECT* bounds) {
  UDX_FORWARD(UDX_E_NO_DEVICE,
              next_->DrawWideText(style, face, styleWord, size, angle, transform, positions, codes, count, bounds));
}
int32_t UdxDevice::SetTextPaint(const UdxStyle* style) { UDX_FORWARD(UDX_E_NO_DEVICE, next_->SetTextPaint(style)); }
int32_t UdxDevice::DrawPath(const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types,
                            const RECT* bounds, RECT* extent) {
  UDX_FORWARD(UDX_E_NO_DEVICE, next_->DrawPath(style, count, points, types, bounds, extent));
}
int32_t UdxDevice::DrawBitmap(const UdxStyle* style, ImageObject* image, int32_t kind, const RECT* imageRect,
                              const XfMatrix* transform, const RECT* crop, int32_t render, int32_t extra) {
  UDX_FORWARD(UDX_E_NO_DEVICE, next_->DrawBitmap(style, image, kind, imageRect, transform, crop, render, extra));
}
int32_t UdxDevice::Clear(int32_t reserved, const ColourRecord* colour) {
  UDX_FORWARD(UDX_E_NO_DEVICE, next_->Clear(reserved, colour));
}
int32_t UdxDevice::DrawRectangle(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height,
                                 int32_t radius, int32_t rotation, const RECT* bounds, RECT* extent) {
  UDX_FORWARD(UDX_E_NO_DEVICE, next_->DrawRectangle(style, cx, cy, width, height, radius, rotation, bounds, extent));
}
int32_t UdxDevice::DrawEllipse(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height,
                               int32_t startAngle, int32_t endAngle, int32_t pie, int32_t rotation,
                               const RECT* bounds, RECT* extent) {
  UDX_FORWARD(UDX_E_NO_DEVICE, next_->DrawEllipse(style, cx, cy, width, height, startAngle, endAngle, pie, rotation,
                                                  bounds, extent));
}
// No clip is recorded here; the devices behind keep the list. A wrapper that handles this call
// itself must treat RemoveLastClipRegion in step with it, or a removal will take away a clip that
// belongs to someone else.
int32_t UdxDevice::AddClipRegion(const UdxClipRegion* region, int32_t mode, int32_t allowEmulation) {
  UDX_FORWARD(UDX_E_NO_DEVICE, next_->AddClipRegion(region, mode, allowEmulation));
}
int32_t UdxDevice::RemoveLastClipRegion() { UDX_FORWARD(UDX_E_NO_DEVICE, next_->RemoveLastClipRegion()); }
int32_t UdxDevice::SetClipPath(const UdxClipRegion* region) { UDX_FORWARD(UDX_E_NO_DEVICE, next_->SetClipPath(region)); }
int32_t UdxDevice::ClearClipping() { UDX_FORWARD(UDX_E_NO_DEVICE, next_->ClearClipping()); }
// With no device to take a clip, AddClipRegion has failed, so level 0 and not clipped are the
// answers that agree with it.
int32_t UdxDevice::GetClipLevel() { UDX_FORWARD(0, next_->GetClipLevel()); }
int32_t UdxDevice::IsClipped() { UDX_FORWARD(0, next_->IsClipped()); }
// The last device answers with itself, so the result is not null even for a device that stands
// alone.
UdxDevice* UdxDevice::GetBackEnd() { UDX_FORWARD(this, next_->GetBackEnd()); }
// A pass-through device keeps no stack of tints, effects or mappings. Each push and its pop must
// therefore reach the same device, so the chain should not gain or lose a device that handles them
// between the two.
int32_t UdxDevice::PushTint(const ColourEffect* tint) { UDX_FORWARD(UDX_E_NO_DEVICE, next_->PushTint(tint)); }
int32_t UdxDevice::PopTint() { UDX_FORWARD(UDX_E_NO_DEVICE, next_->PopTint()); }
int32_t UdxDevice::PushColourEffect(const ColourEffect* effect) {
  UDX_FORWARD(UDX_E_NO_DEVICE, next_->PushColourEffect(effect));
}
int32_t UdxDevice::PushColourEffects(const ColourEffectList* effects) {
  UDX_FORWARD(UDX_E_NO_DEVICE, next_->PushColourEffects(effects));
}
int32_t UdxDevice::PopColourEffects(int32_t count) { UDX_FORWARD(UDX_E_NO_DEVICE, next_->PopColourEffects(count)); }
UdxDevice* UdxDevice::FindTintFilter() { UDX_FORWARD(nullptr, next_->FindTintFilter()); }
int32_t UdxDevice::PushMappingMode(const RECT* window, const POINT* corners) {
  UDX_FORWARD(UDX_E_NO_DEVICE, next_->PushMappingMode(window, corners));
}
int32_t UdxDevice::PopMappingMode() { UDX_FORWARD(UDX_E_NO_DEVICE, next_->PopMappingMode()); }
// The end value is 1, so a device with nothing behind it claims every capability. A driver that
// lacks one has to override this and say so, or callers will not put an emulating filter in front
// of it.
int32_t UdxDevice::QueryCapability(int32_t capability, const void* argument) {
  UDX_FORWARD(1, next_->QueryCapability(capability, argument));
}
// The page, layer and group calls answer 0 at the chain end, not UDX_E_NO_DEVICE. A caller that
// looks for that code learns nothing here about whether a device took the call.
int32_t UdxDevice::BeginPage() { UDX_FORWARD(0, next_->BeginPage()); }
int32_t UdxDevice::EndPage() { UDX_FORWARD(0, next_->EndPage()); }
int32_t UdxDevice::BeginLayer(const UdxLayerRecord* layer) { UDX_FORWARD(0, next_->BeginLayer(layer)); }
int32_t UdxDevice::EndLayer() { UDX_FORWARD(0, next_->EndLayer()); }
int32_t UdxDevice::BeginGroup() { UDX_FORWARD(0, next_->BeginGroup()); }
int32_t UdxDevice::EndGroup() { UDX_FORWARD(0, next_->EndGroup()); }
int32_t UdxDevice::Comment(const void* data, int32_t length) { UDX_FORWARD(0, next_->Comment(data, length)); }
int32_t UdxDevice::SetThumbnail(const void* data, int32_t size) { UDX_FORWARD(0, next_->SetThumbnail(data, size)); }
int32_t UdxDevice::DrawEmbedded(ByteStream* stream) { UDX_FORWARD(UDX_E_NO_DEVICE, next_->DrawEmbedded(stream)); }
// At the chain end index is left as it was, so a caller that passes it on to EndSource needs a
// starting value.
int32_t UdxDevice::BeginSource(uintptr_t key, int32_t* index) { UDX_FORWARD(0, next_->BeginSource(key, index)); }
int32_t UdxDevice::EndSource(int32_t index) { UDX_FORWARD(0, next_->EndSource(index)); }
void UdxDevice::ReleaseObject(uintptr_t object) {
  if (next_) next_->ReleaseObject(object);
}
int32_t UdxDevice::IsValid() { UDX_FORWARD(1, next_->IsValid()); }
int32_t UdxDevice::GetDeviceType() { UDX_FORWARD(0, next_->GetDeviceType()); }

// Every chain ends in a driver, which answers the unit conversions.  A
// bare root device (no chain this system builds) leaves the points as
// they are, gives a thin-line limit of 1 and no fountain steps.
void UdxDevice::ToDevice(int32_t count, const POINT* logical, POINT* device) {
  if (next_) {
    next_->ToDevice(count, logical, device);
    return;
  }
  // Points are copied one by one, so both arguments may be the same array, and a count of zero or
  // less copies nothing.
  for (int32_t i = 0; i < count; ++i) device[i] = logical[i];
}
void UdxDevice::FromDevice(int32_t count, const POINT* device, POINT* logical) {
  if (next_) {
    next_->FromDevice(count, device, logical);
    return;
  }
  for (int32_t i = 0; i < count; ++i) logical[i] = device[i];
}
int32_t UdxDevice::RoundToDeviceUnits(const POINT* origin, POINT* point) {
  UDX_FORWARD(0, next_->RoundToDeviceUnits(origin, point));
}
int32_t UdxDevice::GetThinLineLimit() { UDX_FORWARD(1, next_->GetThinLineLimit()); }
int32_t UdxDevice::GetFountainSteps() { UDX_FORWARD(0, next_->GetFountainSteps()); }
// Without a next device oldPlayer is not filled in, so a caller that means to put the old player
// back later must not rely on it after an answer of 0.
int32_t UdxDevice::SetProcedurePlayer(const UdxProcedurePlayer* player, UdxProcedurePlayer* oldPlayer) {
  UDX_FORWARD(0, next_->SetProcedurePlayer(player, oldPlayer));
}
int32_t UdxDevice::ReservedCall(int32_t word) { UDX_FORWARD(UDX_E_NO_DEVICE, next_->ReservedCall(word)); }
int32_t UdxDevice::AddGlobalTransform(const XfMatrix* transform) {
  UDX_FORWARD(UDX_E_NO_DEVICE, next_->AddGlobalTransform(transform));
}
int32_t UdxDevice::RestoreLastGlobalTransform() { UDX_FORWARD(UDX_E_NO_DEVICE, next_->RestoreLastGlobalTransform()); }
UdxDevice* UdxDevice::FindTransformFilter() { UDX_FORWARD(nullptr, next_->FindTransformFilter()); }
int32_t UdxDevice::BeginTextStream(int32_t kind) { UDX_FORWARD(0, next_->BeginTextStream(kind)); }
int32_t UdxDevice::EndTextStream() { UDX_FORWARD(0, next_->EndTextStream()); }
int32_t UdxDevice::TextFrame(const UdxTextFrameRecord* frame, int32_t x, int32_t y, const XfMatrix* transform) {
  UDX_FORWARD(0, next_->TextFrame(frame, x, y, transform));
}
int32_t UdxDevice::BeginParagraph(const UdxParagraph* paragraph) { UDX_FORWARD(0, next_->BeginParagraph(paragraph)); }
int32_t UdxDevice::EndParagraph() { UDX_FORWARD(0, next_->EndParagraph()); }
int32_t UdxDevice::CharInfo(const UdxCharInfoRecord* info) { UDX_FORWARD(0, next_->CharInfo(info)); }
int32_t UdxDevice::Characters(int32_t count, const uint16_t* infoNumbers, const uint32_t* codes) {
  UDX_FORWARD(0, next_->Characters(count, infoNumbers, codes));
}
// The end value is 1, while UdxDcDevice answers 0, so the result depends on the driver and not on
// the filters that merely forward.
int32_t UdxDevice::ExpandsProcedures() { UDX_FORWARD(1, next_->ExpandsProcedures()); }
int32_t UdxDevice::FillPolygons(const POINT* points, int32_t count, const ColourRecord* colour) {
  UDX_FORWARD(UDX_E_NO_DEVICE, next_->FillPolygons(points, count, colour));
}
int32_t UdxDevice::StrokePolyline(const POINT* points, int32_t count, const ColourRecord* colour) {
  UDX_FORWARD(UDX_E_NO_DEVICE, next_->StrokePolyline(points, count, colour));
}
int32_t UdxDevice::FillPathColour(const POINT* points, const BYTE* types, int32_t count, const ColourRecord* colour) {
  UDX_FORWARD(UDX_E_NO_DEVICE, next_->FillPathColour(points, types, count, colour));
}
int32_t UdxDevice::StrokePathColour(const POINT* points, const BYTE* types, int32_t count,
                                    const ColourRecord* colour) {
  UDX_FORWARD(UDX_E_NO_DEVICE, next_->StrokePathColour(points, types, count, colour));
}
int32_t UdxDevice::FillPathBitmap(HANDLE dib, const UdxTileCell* cell, int32_t count, const POINT* points,
                                  const BYTE* types, const ColourRecord* foreground, const ColourRecord* background,
                                  const RECT* bounds) {
  UDX_FORWARD(UDX_E_NO_DEVICE,
              next_->FillPathBitmap(dib, cell, count, points, types, foreground, background, bounds));
}
int32_t UdxDevice::DrawBitmapRect(ImageObject* image, int32_t count, const POINT* points, const BYTE* types,
                                  const ColourRecord* foreground, const ColourRecord* background, const RECT* rect) {
  UDX_FORWARD(UDX_E_NO_DEVICE, next_->DrawBitmapRect(image, count, points, types, foreground, background, rect));
}
int32_t UdxDevice::DrawPrimitive(const UdxStyle* style, ImageObject* image, int32_t kind, int32_t count,
                                 const POINT* points, const BYTE* types, const RECT* imageRect, const RECT* crop,
                                 const XfMatrix* transform, int32_t extra) {
  UDX_FORWARD(UDX_E_NO_DEVICE,
              next_->DrawPrimitive(style, image, kind, count, points, types, imageRect, crop, transform, extra));
}
// Null is the end value here and in DetachBitmap, so the result must be tested before use.
// Requests about the created device, such as InheritState and DestroyBitmapDevice, go to this
// chain with that device as the argument, not to the device itself.
UdxDevice* UdxDevice::CreateBitmapDevice(const FillRecord* pattern) {
  UDX_FORWARD(nullptr, next_->CreateBitmapDevice(pattern));
}
int32_t UdxDevice::InheritState(UdxDevice* device) { UDX_FORWARD(0, next_->InheritState(device)); }
int32_t UdxDevice::DestroyBitmapDevice(UdxDevice* device) {
  UDX_FORWARD(UDX_E_NO_DEVICE, next_->DestroyBitmapDevice(device));
}
RasterBitmap* UdxDevice::DetachBitmap(UdxDevice* device) { UDX_FORWARD(nullptr, next_->DetachBitmap(device)); }
int32_t UdxDevice::DrawRasterBitmap(RasterBitmap* bitmap, const UdxTileCell* cell, int32_t count,
                                    const POINT* points, const BYTE* types, const RECT* bounds, int32_t unused) {
  UDX_FORWARD(UDX_E_NO_DEVICE, next_->DrawRasterBitmap(bitmap, cell, count, points, types, bounds, unused));
}
int32_t UdxDevice::FreeBitmap(RasterBitmap* bitmap) { UDX_FORWARD(UDX_E_NO_DEVICE, next_->FreeBitmap(bitmap)); }
int32_t UdxDevice::DrawPatternContents(uintptr_t contents) { UDX_FORWARD(0, next_->DrawPatternContents(contents)); }
int32_t UdxDevice::WriteRaw(const char* text, int32_t unused) { UDX_FORWARD(0, next_->WriteRaw(text, unused)); }
int32_t UdxDevice::SetPolyFillMode(int32_t mode) { UDX_FORWARD(0, next_->SetPolyFillMode(mode)); }
int32_t UdxDevice::RestorePolyFillMode() { UDX_FORWARD(0, next_->RestorePolyFillMode()); }
int32_t UdxDevice::SetHalftoneScreen(const UdxHalftoneScreen* screen) {
  UDX_FORWARD(0, next_->SetHalftoneScreen(screen));
}
int32_t UdxDevice::ClearHalftoneScreen() { UDX_FORWARD(0, next_->ClearHalftoneScreen()); }
// The container filter reads 0 as a drawing that was stopped and answers UDX_E_ABORTED. It calls
// this on the last device, so a driver that does not override it makes the first visible span end
// the contents.
int32_t UdxDevice::DrawContents(uintptr_t contents) { UDX_FORWARD(0, next_->DrawContents(contents)); }
int32_t UdxDevice::DrawFillContents(uintptr_t contents) { UDX_FORWARD(0, next_->DrawFillContents(contents)); }
int32_t UdxDevice::RenderNested(void* target, uintptr_t argument) {
  UDX_FORWARD(0, next_->RenderNested(target, argument));
}

// The filter takes this device's owner and becomes owned by the chain. It must not be linked
// elsewhere, because its old next_ is overwritten without being deleted.
void UdxDevice::InsertAfter(UdxDevice* filter) {
  filter->owner_ = owner_;
  // The filter has to take over the rest of the chain before next_ changes; in the other order it
  // would point at itself and the devices behind would be lost.
  filter->next_ = next_;
  next_ = filter;
}

// Closes the gap and hands the removed device to the caller, who must delete it or insert it
// again. Null means there was nothing behind this device.
UdxDevice* UdxDevice::RemoveNext() {
  UdxDevice* removed = next_;
  if (!removed) return nullptr;
  next_ = removed->next_;
  // Without this cut, deleting the removed device would also delete the rest of the chain, which
  // this device now owns.
  removed->next_ = nullptr;
  return removed;
}

// The links run one way, so the search starts at the head. In owner, A, B, the call on B gives A
// and the call on A gives owner. Null is answered for the head, for a device without an owner and
// for one that is not in its owner's chain.
UdxDevice* UdxDevice::FindPrevious() {
  if (!owner_) return nullptr;
  UdxDevice* walk = owner_;
  if (walk == this) return nullptr;
  while (walk) {
    if (walk->next_ == this) return walk;
    walk = walk->next_;
  }
  return nullptr;
}

UdxDevice* UdxDevice::FindLast() {
  // Starting at the head finds the end of the whole chain even if this device is not linked into
  // it. Without an owner the walk begins here, and a device standing alone is its own last device.
  UdxDevice* walk = owner_ ? static_cast<UdxDevice*>(owner_) : this;
  while (walk->next_) walk = walk->next_;
  return walk;
}

int32_t UdxDevice::InitProcedurePlayer(UdxProcedurePlayer* player) {
  player->renderNested = &UdxDevice::NestedRenderCallback;
  player->contents = nullptr;
  player->fillContents = nullptr;
  // The player keeps a bare pointer to this device, so it must not be used after the device is
  // gone. The two contents callbacks stay null and are left for the caller to fill in.
  player->context = this;
  return 1;
}

// Turns the plain callback back into a method call on the device that set up the player, so nested
// drawing enters the chain at that device. The context must be the UdxDevice pointer stored by
// InitProcedurePlayer, as a cast from void* cannot adjust any other type. A null context answers
// 0, the same as RenderNested at the chain end.
int32_t UdxDevice::NestedRenderCallback(void* first, uintptr_t second, void* context) {
  if (!context) return 0;
  return static_cast<UdxDevice*>(context)->RenderNested(first, second);
}
