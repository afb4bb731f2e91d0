// The filters that realise lens effects while a lens's interior is
// redrawn: the fish-eye filter distorts geometry radially inside the lens
// circle, the wireframe filter replaces fills and outlines by the lens's
// own and draws bitmaps as their frames.  Both stop acting when the client
// releases their lens (ReleaseObject with the key) and copy themselves
// onto a nested device (InheritState).
#pragma once

#include <cstdint>
#include <vector>

#include "gdiutils/gdufill.h"
#include "udxutils/udxbase.h"
#include "udxutils/udxtext.h"

struct UdxFishEyeParams {
  int32_t centreX, centreY;
  int32_t radius;
  int32_t rate;  // percent: above 0 bulges, below 0 pinches
};

// Moves the points radially inside the circle.  Points at the centre and
// points at distance R or more keep their place exactly; the others take
// the lens's mapping of their distance (angles kept to milliradians).
void UdxFishEyeGeometry(const UdxFishEyeParams* lens, POINT* points, int32_t count);

// The path with every segment that meets the circle cut where it crosses
// it (line-to nodes inserted in the order of travel); curves that meet the
// circle's box become eight lines first.
void UdxCutAtCircle(int32_t centreX, int32_t centreY, int32_t radius, std::vector<POINT>* points,
                    std::vector<BYTE>* types);

// The whole distortion of a path: cut at the circle, lines turned into
// curves, distorted.
void UdxFishEyePath(const UdxFishEyeParams* lens, const POINT* points, const BYTE* types, int32_t count,
                    std::vector<POINT>* outPoints, std::vector<BYTE>* outTypes);

class UdxFishEyeFilter : public UdxFilter {
 public:
  UdxFishEyeFilter(UdxDeviceHandle* owner, UdxDevice* next, const UdxFishEyeParams& lens, int32_t key);
  int32_t Active() const { return active_; }

  // Text while active is drawn here as distorted glyph outlines (greeked
  // bars on the next device when tiny); a group begun while active stays
  // here to its end.
  int32_t BeginTextGroup(const UdxStyle* style, const XfMatrix* transform, const RECT* bounds) override;
  int32_t EndTextGroup() override;
  int32_t SetCharStyle(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size, int32_t angle) override;
  int32_t DrawChar(uint32_t code, const POINT* position) override;
  int32_t DrawChars(int32_t count, const uint16_t* codes, const POINT* positions) override;
  int32_t DrawWideText(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size, int32_t angle,
                       const XfMatrix* transform, const POINT* positions, const uint16_t* codes, int32_t count,
                       const RECT* bounds) override;
  int32_t DrawPath(const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types, const RECT* bounds,
                   RECT* extent) override;
  int32_t DrawRectangle(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height, int32_t radius,
                        int32_t rotation, const RECT* bounds, RECT* extent) override;
  int32_t DrawEllipse(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height,
                      int32_t startAngle, int32_t endAngle, int32_t pie, int32_t rotation, const RECT* bounds,
                      RECT* extent) override;
  int32_t AddClipRegion(const UdxClipRegion* region, int32_t mode, int32_t allowEmulation) override;
  // 0 for transformed text, outlines, text fills and glyph runs, so that
  // text reaches this filter as paths.
  int32_t QueryCapability(int32_t capability, const void* argument) override;
  void ReleaseObject(uintptr_t object) override;
  int32_t InheritState(UdxDevice* device) override;

 private:
  UdxFishEyeParams lens_;
  int32_t active_ = 1;
  int32_t key_;
  UdxEmulatedText text_;
  int32_t inGroup_ = 0;  // a text group begun while active
};

// The lens's wireframe data: modes 1 none, 2 the lens's own, other values
// keep the object's.
struct UdxWireframeParams {
  int32_t outlineMode;
  ColourRecord outlineColour;
  int32_t fillMode;
  ColourRecord fillColour;
};

class UdxWireframeFilter : public UdxFilter {
 public:
  UdxWireframeFilter(UdxDeviceHandle* owner, UdxDevice* next, const UdxWireframeParams& data, int32_t key);
  int32_t Active() const { return active_; }

  int32_t BeginTextGroup(const UdxStyle* style, const XfMatrix* transform, const RECT* bounds) override;
  int32_t SetCharStyle(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size, int32_t angle) override;
  int32_t DrawWideText(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size, int32_t angle,
                       const XfMatrix* transform, const POINT* positions, const uint16_t* codes, int32_t count,
                       const RECT* bounds) override;
  int32_t DrawPath(const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types, const RECT* bounds,
                   RECT* extent) override;
  // The visible rectangle, transformed, drawn as a path in the replaced style.
  int32_t DrawBitmap(const UdxStyle* style, ImageObject* image, int32_t kind, const RECT* imageRect,
                     const XfMatrix* transform, const RECT* crop, int32_t render, int32_t extra) override;
  int32_t DrawRectangle(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height, int32_t radius,
                        int32_t rotation, const RECT* bounds, RECT* extent) override;
  int32_t DrawEllipse(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height,
                      int32_t startAngle, int32_t endAngle, int32_t pie, int32_t rotation, const RECT* bounds,
                      RECT* extent) override;
  void ReleaseObject(uintptr_t object) override;
  int32_t InheritState(UdxDevice* device) override;

 private:
  // The style passed on: the caller's with fill and outline replaced.
  const UdxStyle* Replace(const UdxStyle* style);

  UdxWireframeParams data_;
  int32_t active_ = 1;
  int32_t key_;
  OutlineRecord lensOutline_{};
  FillRecord lensFill_{};
  UdxStyle copy_{};
};
