// The extent device.
#include "udxutils/udxextent.h"

#include <algorithm>
#include <climits>

#include "gdiutils/gdufill.h"
#include "suite/runtime/xform.h"
#include "udxutils/udxgeom.h"
#include "udxutils/udxstroke.h"

// Measures drawings instead of painting them. DrawRectangle and DrawEllipse build their points in
// shared buffers and hand them to DrawPath, which passes this device to the stroker as its target;
// the FillPolygons and StrokePolyline calls that come back only widen box_, which then becomes the
// extent. Paths without an outline, OutlineExtent and BitmapExtent skip the stroker and map a
// rectangle through Convert. Coordinates go through the conversion device if there is one and are
// otherwise unchanged; that device is borrowed, so it must outlive this object.
UdxExtentDevice::UdxExtentDevice(UdxDevice* conversion) : UdxExtentDevice(conversion, 1, 100) {}

UdxExtentDevice::UdxExtentDevice(UdxDevice* conversion, int32_t quality, int32_t miterLimit)
    : quality_(quality), miterLimit_(miterLimit), conversion_(conversion) {
  ResetBox();
}

UdxExtentDevice::~UdxExtentDevice() {
  if (typeBlock_) HmFree(typeBlock_);
  if (pointBlock_) HmFree(pointBlock_);
}

// The box starts inside out so that the first point sets all four edges: (3, 7) gives left = right
// = 3 and bottom = top = 7. With no points it stays inside out.
void UdxExtentDevice::ResetBox() { box_ = RECT{INT_MAX, INT_MIN, INT_MIN, INT_MAX}; }

void UdxExtentDevice::Grow(const POINT* points, int32_t count) {
  if (!points) return;
  for (int32_t i = 0; i < count; ++i) {
    box_.left = std::min(box_.left, points[i].x);
    box_.right = std::max(box_.right, points[i].x);
    box_.bottom = std::min(box_.bottom, points[i].y);
    box_.top = std::max(box_.top, points[i].y);
  }
}

// Makes both buffers hold the count; a failed allocation leaves the buffer
// empty.
bool UdxExtentDevice::Reserve(int32_t count) {
  // An equal count reallocates too: after a request for 17, another 17 gets a new block while 5
  // keeps the old one. Contents are not carried over.
  if (count >= pointCapacity_) {
    if (pointBlock_) HmFree(pointBlock_);
    // Cleared before allocating, so that after a failure the destructor does not free the old
    // block again and the next call retries.
    pointBlock_ = 0;
    points_ = nullptr;
    pointCapacity_ = 0;
    void* p = nullptr;
    if (!HmAllocLock(&pointBlock_, &p, static_cast<DWORD>(count) * sizeof(POINT))) return false;
    points_ = static_cast<POINT*>(p);
    pointCapacity_ = count;
  }
  if (count >= typeCapacity_) {
    if (typeBlock_) HmFree(typeBlock_);
    typeBlock_ = 0;
    types_ = nullptr;
    typeCapacity_ = 0;
    void* p = nullptr;
    if (!HmAllocLock(&typeBlock_, &p, static_cast<DWORD>(count))) return false;
    types_ = static_cast<BYTE*>(p);
    typeCapacity_ = count;
  }
  return true;
}

void UdxExtentDevice::Convert(const RECT& r, RECT* extent) {
  // Only two opposite corners are mapped, and the results are not sorted into order.
  POINT in[2] = {{r.left, r.top}, {r.right, r.bottom}}, out[2];
  ToDevice(2, in, out);
  *extent = RECT{out[0].x, out[0].y, out[1].x, out[1].y};
}

int32_t UdxExtentDevice::DrawPath(const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types,
                                  const RECT* bounds, RECT* extent) {
  const OutlineRecord* outline = style ? style->outline : nullptr;
  if (!outline || (outline->flags & OUTLINE_NONE)) {
    // box_ keeps its earlier value on this path, and without bounds the extent is left untouched.
    if (extent && bounds) Convert(*bounds, extent);
    return 0;
  }
  ResetBox();
  if (!UdxStrokeOutline(this, types, points, count, outline, quality_, miterLimit_)) return UDX_E_FAILED;
  // The box is handed out as the stroker's points built it, without a pass through Convert.
  if (extent) *extent = box_;
  return 0;
}

int32_t UdxExtentDevice::DrawRectangle(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height,
                                       int32_t radius, int32_t rotation, const RECT* bounds, RECT* extent) {
  // Reset here as well as in DrawPath, so that Box() does not show an earlier shape when an empty
  // path returns early.
  ResetBox();
  int32_t need = radius > 0 ? 17 : 5;
  if (!Reserve(need)) return UDX_E_NO_MEMORY;
  int32_t n = UdxRectanglePath(cx, cy, width, height, radius, rotation, pointCapacity_, points_, types_);
  if (n == 0) return 0;
  // The stroker calls back into this object while reading these buffers, so the drawing callbacks
  // must not call Reserve.
  return DrawPath(style, n, points_, types_, bounds, extent);
}

int32_t UdxExtentDevice::DrawEllipse(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height,
                                     int32_t startAngle, int32_t endAngle, int32_t pie, int32_t rotation,
                                     const RECT* bounds, RECT* extent) {
  ResetBox();
  int32_t need = pie ? 18 : 16;
  if (!Reserve(need)) return UDX_E_NO_MEMORY;
  int32_t n = UdxEllipsePath(cx, cy, width, height, 0, 0, startAngle, endAngle, 1, pie, rotation, pointCapacity_,
                             points_, types_);
  if (n == 0) return 0;
  return DrawPath(style, n, points_, types_, bounds, extent);
}

void UdxExtentDevice::ToDevice(int32_t count, const POINT* logical, POINT* device) {
  if (conversion_) {
    conversion_->ToDevice(count, logical, device);
    return;
  }
  // Converting in place is allowed; the copy is then skipped.
  if (logical != device) std::copy(logical, logical + count, device);
}

void UdxExtentDevice::FromDevice(int32_t count, const POINT* device, POINT* logical) {
  if (conversion_) {
    conversion_->FromDevice(count, device, logical);
    return;
  }
  if (logical != device) std::copy(device, device + count, logical);
}

int32_t UdxExtentDevice::GetThinLineLimit() { return conversion_ ? conversion_->GetThinLineLimit() : 8; }

int32_t UdxExtentDevice::FillPolygons(const POINT* points, int32_t count, const ColourRecord*) {
  Grow(points, count);
  return 0;
}

int32_t UdxExtentDevice::StrokePolyline(const POINT* points, int32_t count, const ColourRecord*) {
  Grow(points, count);
  return 0;
}

int32_t UdxExtentDevice::OutlineExtent(const OutlineRecord* outline, const RECT* rect, RECT* extent) {
  if (!rect || !extent) return 0;
  RECT r = *rect;
  if (outline) {
    int64_t w = UdxOutlineWidth(outline);
    // Odd widths round up: 5 gives (5 + 1) / 2 = 3, so a left edge of 10 becomes 7. The 64-bit
    // sums are clamped so that edges near the integer limits do not wrap.
    int64_t c = (w + (w & 1)) / 2;
    r.left = static_cast<LONG>(std::max<int64_t>(INT_MIN, r.left - c));
    r.top = static_cast<LONG>(std::min<int64_t>(INT_MAX, r.top + c));
    r.right = static_cast<LONG>(std::min<int64_t>(INT_MAX, r.right + c));
    r.bottom = static_cast<LONG>(std::max<int64_t>(INT_MIN, r.bottom - c));
  }
  Convert(r, extent);
  return 0;
}

int32_t UdxExtentDevice::BitmapExtent(int32_t, int32_t, const RECT* frame, const XfMatrix* transform, RECT* extent) {
  if (!extent) return UDX_E_FAILED;
  if (!frame) return UDX_E_FAILED;
  POINT c[4] = {{frame->left, frame->top}, {frame->right, frame->bottom}, {frame->left, frame->bottom},
                {frame->right, frame->top}};
  // All four corners are needed because a rotation or skew can make any of them the outermost.
  if (transform) XfTransformPoints(c, transform, 4);
  RECT r = {c[0].x, c[0].y, c[0].x, c[0].y};
  for (auto& p : c) {
    r.left = std::min(r.left, p.x);
    r.right = std::max(r.right, p.x);
    r.top = std::max(r.top, p.y);
    r.bottom = std::min(r.bottom, p.y);
  }
  Convert(r, extent);
  return 0;
}
