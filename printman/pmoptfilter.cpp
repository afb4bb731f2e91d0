// The print-option filter.
#include "printman/pmoptfilter.h"

#include <cstring>

#include "color/clrmodel.h"
#include "gdiutils/gdufill.h"

// Passes drawing calls on to next_ or swallows them with UDX_OK, so a caller sees success even
// where nothing is drawn. The option bits become flags once, here, and no-text wins over black
// text when both are set. Path and bitmap calls test only their own flag, while the text calls
// share textGroup_, which BeginTextGroup decides and the character calls after it read. For black
// text one fill record is built in a locked block that must live until the destructor, because
// blackStyle_ points into it.
UdxOptionFilter::UdxOptionFilter(UdxDeviceHandle* owner, UdxDevice* next, PrintJob* job)
    : UdxFilter(owner, next), job_(job) {
  const uint32_t options = job ? job->outputOptions : 0;
  noText_ = (options & PJ_OUT_NOTEXT) ? 1 : 0;
  blackText_ = (!noText_ && (options & PJ_OUT_TEXTBLACK)) ? 1 : 0;
  noBitmaps_ = (options & PJ_OUT_NOBITMAPS) ? 1 : 0;
  noPaths_ = (options & PJ_OUT_NOPATHS) ? 1 : 0;
  // Characters drawn before the first text group pass exactly when text
  // is printed at all.
  textGroup_ = noText_ ? 0 : 1;
  if (blackText_) {
    void* block = nullptr;
    if (HmAllocLock(&blackHandle_, &block, static_cast<DWORD>(FillRecordSize(nullptr)))) {
      blackFill_ = static_cast<FillRecord*>(block);
      // The type and the colour at offset 4 need not cover the whole record, so zeroing first
      // gives the remaining bytes a fixed value.
      std::memset(blackFill_->bytes, 0, sizeof blackFill_->bytes);
      FillSetI16(blackFill_, FILL_OFF_TYPE, FILL_UNIFORM);
      ColourRecord black;
      ClrInitRgbBlack(&black);
      ClrRecordStore(&black, blackFill_->bytes + 4);
      blackStyle_.fill = blackFill_;
    } else {
      // A zero handle tells the destructor that there is no block to unlock and free.
      blackHandle_ = 0;
    }
  }
}

UdxOptionFilter::~UdxOptionFilter() {
  if (blackHandle_) HmUnlockFree(&blackHandle_);
  blackFill_ = nullptr;
}

int32_t UdxOptionFilter::BeginTextGroup(const UdxStyle* style, const XfMatrix* transform, const RECT* bounds) {
  textGroup_ = 1;
  if (noText_) {
    textGroup_ = 0;
    return UDX_OK;
  }
  if (blackText_) {
    // Putting the black fill in here would make text visible that came without a fill. The whole
    // group is dropped instead, and the cleared flag also stops its characters and its end call.
    if (!style || !style->fill) {
      textGroup_ = 0;
      return UDX_OK;
    }
    // Without the black fill (no memory) the text keeps its own paint.
    return next_->BeginTextGroup(blackFill_ ? &blackStyle_ : style, transform, bounds);
  }
  return next_->BeginTextGroup(style, transform, bounds);
}

int32_t UdxOptionFilter::EndTextGroup() {
  // next_ must not get the end of a group whose begin it never saw. The flag is not reset here, so
  // characters drawn after the group still follow that group's decision.
  if (!textGroup_) return UDX_OK;
  return next_->EndTextGroup();
}

int32_t UdxOptionFilter::SetCharStyle(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size,
                                      int32_t angle) {
  if (!textGroup_) return UDX_OK;
  // A character style would bring the caller's paint back inside a black group, so the fill is
  // replaced here too; face, style word, size and angle pass unchanged.
  if (blackText_ && blackFill_) return next_->SetCharStyle(&blackStyle_, face, styleWord, size, angle);
  return next_->SetCharStyle(style, face, styleWord, size, angle);
}

int32_t UdxOptionFilter::DrawChar(uint32_t code, const POINT* position) {
  if (!textGroup_) return UDX_OK;
  return next_->DrawChar(code, position);
}

int32_t UdxOptionFilter::DrawChars(int32_t count, const uint16_t* codes, const POINT* positions) {
  if (!textGroup_) return UDX_OK;
  return next_->DrawChars(count, codes, positions);
}

int32_t UdxOptionFilter::DrawPath(const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types,
                                  const RECT* bounds, RECT* extent) {
  // When paths are left out, extent stays unwritten although the call reports success.
  if (noPaths_) return UDX_OK;
  return next_->DrawPath(style, count, points, types, bounds, extent);
}

int32_t UdxOptionFilter::DrawBitmap(const UdxStyle* style, ImageObject* image, int32_t kind, const RECT* imageRect,
                                    const XfMatrix* transform, const RECT* crop, int32_t render, int32_t extra) {
  if (noBitmaps_) return UDX_OK;
  return next_->DrawBitmap(style, image, kind, imageRect, transform, crop, render, extra);
}

int32_t UdxOptionFilter::FillPolygons(const POINT* points, int32_t count, const ColourRecord* colour) {
  if (noPaths_) return UDX_OK;
  return next_->FillPolygons(points, count, colour);
}

int32_t UdxOptionFilter::StrokePolyline(const POINT* points, int32_t count, const ColourRecord* colour) {
  if (noPaths_) return UDX_OK;
  return next_->StrokePolyline(points, count, colour);
}

int32_t UdxOptionFilter::FillPathColour(const POINT* points, const BYTE* types, int32_t count,
                                        const ColourRecord* colour) {
  if (noPaths_) return UDX_OK;
  return next_->FillPathColour(points, types, count, colour);
}

int32_t UdxOptionFilter::StrokePathColour(const POINT* points, const BYTE* types, int32_t count,
                                          const ColourRecord* colour) {
  if (noPaths_) return UDX_OK;
  return next_->StrokePathColour(points, types, count, colour);
}
