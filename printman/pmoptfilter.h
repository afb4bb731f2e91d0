// The print-option filter: stands in front of a print job's device and
// leaves kinds of objects out of the printed page, or prints all text in
// black, as the job's third option word asks.  The options are read once,
// when the filter is made.
#pragma once

#include <cstdint>

#include "printman/printjob.h"
#include "suite/runtime/hmem.h"
#include "udxutils/udxbase.h"

// Bits of the job's outputOptions the filter reads.
enum : uint32_t {
  PJ_OUT_TEXTBLACK = 0x20000,
  PJ_OUT_NOTEXT = 0x40000,
  PJ_OUT_NOBITMAPS = 0x80000,
  PJ_OUT_NOPATHS = 0x200000,
};

class UdxOptionFilter : public UdxFilter {
 public:
  // The filter stands before next in owner's chain (the caller links it,
  // for instance with InsertAfter).
  UdxOptionFilter(UdxDeviceHandle* owner, UdxDevice* next, PrintJob* job);
  ~UdxOptionFilter() override;

  int32_t BeginTextGroup(const UdxStyle* style, const XfMatrix* transform, const RECT* bounds) override;
  int32_t EndTextGroup() override;
  int32_t SetCharStyle(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size, int32_t angle) override;
  int32_t DrawChar(uint32_t code, const POINT* position) override;
  int32_t DrawChars(int32_t count, const uint16_t* codes, const POINT* positions) override;
  int32_t DrawPath(const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types, const RECT* bounds,
                   RECT* extent) override;
  int32_t DrawBitmap(const UdxStyle* style, ImageObject* image, int32_t kind, const RECT* imageRect,
                     const XfMatrix* transform, const RECT* crop, int32_t render, int32_t extra) override;
  int32_t FillPolygons(const POINT* points, int32_t count, const ColourRecord* colour) override;
  int32_t StrokePolyline(const POINT* points, int32_t count, const ColourRecord* colour) override;
  int32_t FillPathColour(const POINT* points, const BYTE* types, int32_t count, const ColourRecord* colour) override;
  int32_t StrokePathColour(const POINT* points, const BYTE* types, int32_t count, const ColourRecord* colour) override;

  PrintJob* Job() const { return job_; }
  int32_t TextGroupPassing() const { return textGroup_; }
  // The black fill (null unless text prints in black and memory was there).
  const FillRecord* BlackFill() const { return blackFill_; }

 private:
  PrintJob* job_;
  UdxStyle blackStyle_{};
  HmHandle blackHandle_ = 0;
  FillRecord* blackFill_ = nullptr;
  int32_t noBitmaps_ = 0;
  int32_t noPaths_ = 0;
  int32_t noText_ = 0;
  int32_t blackText_ = 0;
  int32_t textGroup_ = 0;
};
