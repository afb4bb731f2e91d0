// The filter base: forwards the drawing operations to the next device,
// which a filter always has.
#include "udxutils/udxbase.h"

// Hands the drawing operations on to next_ with their arguments and results unchanged, so that a
// call runs down the chain until a filter overrides it or the last device takes it. A subclass
// overrides just the operations it changes and inherits the rest from here. Nothing tests next_
// for null, so a filter needs a live next device from construction on, for as long as it is
// called.
UdxFilter::UdxFilter(UdxDeviceHandle* owner, UdxDevice* next) : UdxDevice(owner) { next_ = next; }

// The filter does not copy itself: the result is whatever the next device clones onto the target.
UdxDevice* UdxFilter::CloneOnto(UdxDevice* target) { return next_->CloneOnto(target); }
int32_t UdxFilter::IsVisible(const RECT* bounds) { return next_->IsVisible(bounds); }
int32_t UdxFilter::BeginTextObject(int32_t* textObject) { return next_->BeginTextObject(textObject); }
int32_t UdxFilter::EndTextObject() { return next_->EndTextObject(); }
// No group state is kept here. A subclass that emulates text must override the whole sequence from
// BeginTextGroup to EndTextGroup, as UdxClipFilter does, or the next device would get parts of a
// group without its beginning.
int32_t UdxFilter::BeginTextGroup(const UdxStyle* style, const XfMatrix* transform, const RECT* bounds) {
  return next_->BeginTextGroup(style, transform, bounds);
}
int32_t UdxFilter::EndTextGroup() { return next_->EndTextGroup(); }
int32_t UdxFilter::SetCharStyle(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size,
                                int32_t angle) {
  return next_->SetCharStyle(style, face, styleWord, size, angle);
}
int32_t UdxFilter::DrawChar(uint32_t code, const POINT* position) { return next_->DrawChar(code, position); }
int32_t UdxFilter::DrawChars(int32_t count, const uint16_t* codes, const POINT* positions) {
  return next_->DrawChars(count, codes, positions);
}
// The string goes on whole and is not split into SetCharStyle and DrawChars calls, so overriding
// those alone does not affect text drawn this way.
int32_t UdxFilter::DrawString(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size, int32_t angle,
                              const XfMatrix* transform, const POINT* positions, const char* text, int32_t length,
                              const RECT* bounds) {
  return next_->DrawString(style, face, styleWord, size, angle, transform, positions, text, length, bounds);
}
int32_t UdxFilter::DrawWideText(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size, int32_t angle,
                                const XfMatrix* transform, const POINT* positions, const uint16_t* codes,
                                int32_t count, const RECT* bounds) {
  return next_->DrawWideText(style, face, styleWord, size, angle, transform, positions, codes, count, bounds);
}
int32_t UdxFilter::SetTextPaint(const UdxStyle* style) { return next_->SetTextPaint(style); }
int32_t UdxFilter::DrawPath(const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types,
                            const RECT* bounds, RECT* extent) {
  return next_->DrawPath(style, count, points, types, bounds, extent);
}
int32_t UdxFilter::DrawBitmap(const UdxStyle* style, ImageObject* image, int32_t kind, const RECT* imageRect,
                              const XfMatrix* transform, const RECT* crop, int32_t render, int32_t extra) {
  return next_->DrawBitmap(style, image, kind, imageRect, transform, crop, render, extra);
}
// A rectangle is not turned into a path here. A filter that works on paths has to override this
// and DrawEllipse too, as UdxPathRecorder does, or such shapes would pass it by.
int32_t UdxFilter::DrawRectangle(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height,
                                 int32_t radius, int32_t rotation, const RECT* bounds, RECT* extent) {
  return next_->DrawRectangle(style, cx, cy, width, height, radius, rotation, bounds, extent);
}
int32_t UdxFilter::DrawEllipse(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height,
                               int32_t startAngle, int32_t endAngle, int32_t pie, int32_t rotation,
                               const RECT* bounds, RECT* extent) {
  return next_->DrawEllipse(style, cx, cy, width, height, startAngle, endAngle, pie, rotation, bounds, extent);
}
int32_t UdxFilter::AddClipRegion(const UdxClipRegion* region, int32_t mode, int32_t allowEmulation) {
  return next_->AddClipRegion(region, mode, allowEmulation);
}
int32_t UdxFilter::RemoveLastClipRegion() { return next_->RemoveLastClipRegion(); }
int32_t UdxFilter::ClearClipping() { return next_->ClearClipping(); }
