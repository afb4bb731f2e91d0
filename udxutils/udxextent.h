// The extent device: draws nothing and measures.  The bounds of a path
// with its stroked outline, of rectangles and ellipses, of an outline
// around a rectangle and of a transformed bitmap frame.  It stands alone
// (no owner, no next device); what it does not define answers as the end
// of a chain.
#pragma once

#include <cstdint>

#include "suite/runtime/hmem.h"
#include "udxutils/udxdevice.h"

class UdxExtentDevice : public UdxDevice {
 public:
  // Flattening quality 1 and miter limit 100 (millionths of a degree).
  explicit UdxExtentDevice(UdxDevice* conversion = nullptr);
  UdxExtentDevice(UdxDevice* conversion, int32_t quality, int32_t miterLimit);
  ~UdxExtentDevice() override;

  // No outline: the bounds converted by ToDevice.  Otherwise the box of
  // what the stroker emits; 100 when it cannot stroke.
  int32_t DrawPath(const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types, const RECT* bounds,
                   RECT* extent) override;
  int32_t DrawRectangle(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height, int32_t radius,
                        int32_t rotation, const RECT* bounds, RECT* extent) override;
  int32_t DrawEllipse(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height,
                      int32_t startAngle, int32_t endAngle, int32_t pie, int32_t rotation, const RECT* bounds,
                      RECT* extent) override;
  void ToDevice(int32_t count, const POINT* logical, POINT* device) override;
  void FromDevice(int32_t count, const POINT* device, POINT* logical) override;
  int32_t GetThinLineLimit() override;
  int32_t FillPolygons(const POINT* points, int32_t count, const ColourRecord* colour) override;
  int32_t StrokePolyline(const POINT* points, int32_t count, const ColourRecord* colour) override;

  // The rectangle widened by half the outline's width (rounded up) on
  // every side, converted by ToDevice.  0.
  virtual int32_t OutlineExtent(const OutlineRecord* outline, const RECT* rect, RECT* extent);
  // The bounds of the frame's transformed corners, converted; 100 without
  // an output.
  virtual int32_t BitmapExtent(int32_t unused1, int32_t unused2, const RECT* frame, const XfMatrix* transform,
                               RECT* extent);

  const RECT& Box() const { return box_; }

 private:
  void ResetBox();
  void Grow(const POINT* points, int32_t count);
  bool Reserve(int32_t points);
  void Convert(const RECT& r, RECT* extent);

  RECT box_{};
  int32_t typeCapacity_ = 0;
  HmHandle typeBlock_ = 0;
  BYTE* types_ = nullptr;
  int32_t pointCapacity_ = 0;
  HmHandle pointBlock_ = 0;
  POINT* points_ = nullptr;
  int32_t quality_ = 1;
  int32_t miterLimit_ = 100;
  UdxDevice* conversion_ = nullptr;
};
