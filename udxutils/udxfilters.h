// The filters that the factory and the device handle put into a chain:
// the clip filter, the complex-object filter, the tint and transform
// filters, the path recorder and the path-list filter (the lens records
// and path lists they share are in udxlens.h).
#pragma once

#include <cstdint>
#include <vector>

#include "gdiutils/gdufill.h"
#include "suite/runtime/xform.h"
#include "udxutils/udxclip.h"
#include "udxutils/udxbase.h"
#include "udxutils/udxlens.h"
#include "udxutils/udxtext.h"

// Keeps the clip stack for a back end that does not: the pushed regions
// are combined into one, handed to the back end (SetClipPath) and, when it
// refuses, clipped here: paths, polygons and colour paths are cut by the
// path-clipping library, rectangles and ellipses become paths, bitmaps are
// cut through their visible rectangle or drawn clipped to a path.  While
// nothing needs clipping, or while the back end clips itself, every call
// passes through unchanged.  An empty combined region (an inverted range or
// rectangle) hides everything.
class UdxClipFilter : public UdxFilter {
 public:
  UdxClipFilter(UdxDeviceHandle* owner, UdxDevice* next, int32_t quality, int32_t miterLimit);
  ~UdxClipFilter() override;
  void SetMiterLimit(int32_t limit) { miterLimit_ = limit; }
  int32_t MiterLimit() const { return miterLimit_; }
  int32_t Quality() const { return quality_; }
  const RECT& ClipBounds() const { return bounds_; }

  int32_t IsVisible(const RECT* bounds) override;
  // Text while clipping becomes glyph outlines drawn through DrawPath.
  int32_t BeginTextGroup(const UdxStyle* style, const XfMatrix* transform, const RECT* bounds) override;
  int32_t EndTextGroup() override;
  int32_t SetCharStyle(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size, int32_t angle) override;
  int32_t DrawChar(uint32_t code, const POINT* position) override;
  int32_t DrawChars(int32_t count, const uint16_t* codes, const POINT* positions) override;
  // Bytes are widened by the code page, as the driver base does.
  int32_t DrawString(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size, int32_t angle,
                     const XfMatrix* transform, const POINT* positions, const char* text, int32_t length,
                     const RECT* bounds) override;
  int32_t DrawPath(const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types, const RECT* bounds,
                   RECT* extent) override;
  int32_t DrawBitmap(const UdxStyle* style, ImageObject* image, int32_t kind, const RECT* imageRect,
                     const XfMatrix* transform, const RECT* crop, int32_t render, int32_t extra) override;
  int32_t DrawRectangle(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height, int32_t radius,
                        int32_t rotation, const RECT* bounds, RECT* extent) override;
  int32_t DrawEllipse(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height,
                      int32_t startAngle, int32_t endAngle, int32_t pie, int32_t rotation, const RECT* bounds,
                      RECT* extent) override;
  int32_t AddClipRegion(const UdxClipRegion* region, int32_t mode, int32_t allowEmulation) override;
  int32_t RemoveLastClipRegion() override;
  int32_t GetClipLevel() override { return native_; }
  int32_t IsClipped() override { return unclipped_ ? 0 : 1; }
  UdxDevice* GetBackEnd() override { return this; }
  int32_t FillPolygons(const POINT* points, int32_t count, const ColourRecord* colour) override;
  int32_t StrokePolyline(const POINT* points, int32_t count, const ColourRecord* colour) override;
  int32_t FillPathColour(const POINT* points, const BYTE* types, int32_t count, const ColourRecord* colour) override;
  int32_t StrokePathColour(const POINT* points, const BYTE* types, int32_t count, const ColourRecord* colour) override;

  // The node types FillPolygons gives a closed polygon of count points:
  // a closed move-to (0x08), line-tos (0x40), the last closed (0x48).
  static void PolygonTypes(int32_t count, BYTE* types);

 private:
  bool ApplyClip(bool allowEmulation);
  void ClearNativeClip();
  void Rebuild();
  void UpdateBounds();
  void PopLast();
  bool Hidden() const;
  int32_t DrawGlyph(uint16_t code, const POINT* position);
  void SelectFont();
  void ReleaseFont();
  int32_t DrawBitmapInFrame(const UdxStyle* style, ImageObject* image, int32_t kind, const RECT* imageRect,
                            const XfMatrix* transform, const RECT* crop, int32_t render, int32_t extra);
  // The DrawBitmap call a bitmap frame's pattern plays.
  struct FrameBitmap {
    const UdxStyle* style;
    ImageObject* image;
    int32_t kind;
    const RECT* imageRect;
    const XfMatrix* transform;
    const RECT* crop;
    int32_t render, extra;
  };
  // The procedure player's callback of a frame: the saved DrawBitmap on
  // the last device of the device's chain; 1.
  static int32_t BitmapProcedure(void* device, uintptr_t contents, void* context);

  int32_t quality_;
  int32_t miterLimit_;
  int32_t unclipped_ = 1;
  int32_t native_ = 0;
  GduClipShape shape_{};
  RECT bounds_{};
  UdxClipRegion combined_{};
  UdxClipItem* stack_ = nullptr;
  // Text: the group's style, transform and bounds, the character settings
  // and the font selected for glyph outlines (0: none).
  UdxStyle textStyle_{};
  XfMatrix textTransform_{{1, 0, 0, 0, 1, 0}};
  const RECT* textBounds_ = nullptr;
  int32_t face_ = 0, size_ = 0, angle_ = 0;
  uint32_t styleWord_ = 0;
  int32_t font_ = 0;
  // While a bitmap frame is filled: the device whose state the frame's
  // pattern sub-device inherits.
  UdxDevice* framePatternSource_ = nullptr;
};

// Expresses what the devices behind it cannot draw with what they can,
// asking the next device per call: fills it cannot paint become a path
// clip and simpler fills (fountain bands, a filled bounding rectangle,
// pattern contents, PostScript fills, or a mid-grey fill), outlines it
// cannot draw are stroked, tile sizes in percent are made absolute, and
// rectangles and ellipses become paths.
class UdxComplexObjectFilter : public UdxFilter {
 public:
  UdxComplexObjectFilter(UdxDeviceHandle* owner, UdxDevice* next);
  virtual void SetMiterLimit(int32_t limit) { miterLimit_ = limit; }
  int32_t MiterLimit() const { return miterLimit_; }

  ~UdxComplexObjectFilter() override;
  // Text the device cannot draw becomes glyph outlines drawn through this
  // filter (greeked bars when tiny); native text without glyph runs is
  // drawn character by character in its case mode.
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
  // Pictures of raster types the device cannot take are converted to RGB
  // (or one bit); a frame the device cannot fill is drawn as a path; a
  // picture with a mask becomes opaque strips on devices without masked
  // bitmaps.
  int32_t DrawBitmap(const UdxStyle* style, ImageObject* image, int32_t kind, const RECT* imageRect,
                     const XfMatrix* transform, const RECT* crop, int32_t render, int32_t extra) override;
  int32_t DrawRectangle(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height, int32_t radius,
                        int32_t rotation, const RECT* bounds, RECT* extent) override;
  int32_t DrawEllipse(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height,
                      int32_t startAngle, int32_t endAngle, int32_t pie, int32_t rotation, const RECT* bounds,
                      RECT* extent) override;

  // True when text of that fill, outline, transform and lens must be
  // emulated on the next device.
  bool NeedsTextEmulation(const FillRecord* fill, const OutlineRecord* outline, const XfMatrix* transform,
                          const UdxLens* lens);

  // For a bitmap or pattern fill (types 7 to 10) whose tile size is in
  // percent of the object (flag 0x04), a copy with the size made absolute
  // from the bounds: 1.  Otherwise 0 and no copy.
  virtual int32_t ResolveRelativeTile(const FillRecord* fill, FillRecord* out, const RECT* bounds);

 private:
  int32_t StrokeOutline(int32_t count, const POINT* points, const BYTE* types, const OutlineRecord* outline);
  int32_t FillPath(int32_t count, const POINT* points, const BYTE* types, const FillRecord* fill, const RECT* bounds);
  int32_t FillGrey(int32_t count, const POINT* points, const BYTE* types);
  int32_t DrawMaskedBitmap(const UdxStyle* style, ImageObject* image, int32_t kind, const RECT* imageRect,
                           const XfMatrix* transform, const RECT* crop, int32_t render, int32_t extra);

  int32_t miterLimit_ = 45000000;
  UdxEmulatedText text_;
  int32_t native_ = 1;
  int32_t forwarded_ = 0;
};

// Picture services of the image output layer that the masked-bitmap strips
// use.  Unset, countSetRows answers 0 and every row is drawn run by run.
struct UdxImageHooks {
  // The number of consecutive rows from firstRow up, below height, whose
  // one-bit pixels from firstColumn to width - 1 are all set.
  int32_t (*countSetRows)(int32_t firstRow, uint32_t stride, const uint8_t* bits, int32_t width, int32_t height,
                          int32_t firstColumn);
};
void UdxSetImageHooks(const UdxImageHooks* hooks);  // null clears them
const UdxImageHooks& UdxGetImageHooks();

// The next run of set bits in the one-bit row (most significant bit
// first) at or after the start column: 1 with its start and its length,
// cut so that it ends before the column limit; 0 when there is none.
int32_t UdxFindBitRun(int32_t row, uint32_t stride, const uint8_t* bits, int32_t limit, int32_t start,
                      int32_t* runStart, int32_t* runLength);

// The tile flag of a pattern fill whose cell size is in percent.
enum { UDX_TILE_RELATIVE = 0x04 };

// Applies its effects to every colour drawn behind it.  Made with one
// tint (PushTint) or on a list it then owns (PushColourEffect).  Fills
// and outlines go on as tinted copies (a vector fill's contents are
// tinted when they come back through the chain); bitmaps get the effects
// after their own; rectangles and ellipses become tinted paths.  Releasing
// a tag drops its effects; an emptied filter passes everything on.
class UdxTintFilter : public UdxFilter {
 public:
  // The tint is copied; Valid() is 0 when the copy failed.
  UdxTintFilter(UdxDeviceHandle* owner, UdxDevice* next, const ColourEffect* tint);
  UdxTintFilter(UdxDeviceHandle* owner, UdxDevice* next, ColourEffectList* effects);
  ~UdxTintFilter() override;
  int32_t Valid() const { return effects_ != nullptr; }
  const ColourEffectList* Effects() const { return effects_; }
  UdxDevice* FindTintFilter() override { return this; }

  int32_t BeginTextGroup(const UdxStyle* style, const XfMatrix* transform, const RECT* bounds) override;
  int32_t EndTextGroup() override;
  int32_t SetCharStyle(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size, int32_t angle) override;
  int32_t DrawPath(const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types, const RECT* bounds,
                   RECT* extent) override;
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
  bool Tinting() const;
  // The style with tinted copies of its fill (unless skipVector and the
  // fill is a vector fill) and outline in the given records.
  const UdxStyle* Tint(const UdxStyle* style, bool skipVector, FillRecord* fill, OutlineRecord* outline,
                       UdxStyle* out);

  ColourEffectList* effects_ = nullptr;
  FillRecord* textFill_ = nullptr;
  OutlineRecord textOutline_{};
  UdxStyle textStyle_{};
};

// A global transform, or the transform of a mapping mode (a logical
// window onto two corner points), applied to all geometry behind it:
// paths, bitmaps, text groups, visibility tests, device conversions and
// clip regions.  While a fill whose contents come back through the chain
// (colour bitmap, vector, texture) is drawn, the filter is suspended so
// that the contents are not transformed twice.  A lens's filter stops
// (but still transforms clip regions) once its key is released.
class UdxTransformFilter : public UdxFilter {
 public:
  UdxTransformFilter(UdxDeviceHandle* owner, UdxDevice* next, const XfMatrix* transform, int32_t flags);
  UdxTransformFilter(UdxDeviceHandle* owner, UdxDevice* next, const RECT* window, const POINT* corners);
  ~UdxTransformFilter() override;
  const XfMatrix& Transform() const { return transform_; }
  int32_t IsMappingMode() const { return mappingMode_; }
  int32_t Flags() const { return flags_; }
  UdxDevice* FindTransformFilter() override { return this; }
  void SetLensKey(int32_t key) { lensKey_ = key; }
  int32_t Active() const { return active_; }

  int32_t IsVisible(const RECT* bounds) override;
  int32_t BeginTextGroup(const UdxStyle* style, const XfMatrix* transform, const RECT* bounds) override;
  int32_t EndTextGroup() override;
  int32_t SetCharStyle(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size, int32_t angle) override;
  int32_t DrawWideText(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size, int32_t angle,
                       const XfMatrix* transform, const POINT* positions, const uint16_t* codes, int32_t count,
                       const RECT* bounds) override;
  int32_t DrawPath(const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types, const RECT* bounds,
                   RECT* extent) override;
  int32_t DrawBitmap(const UdxStyle* style, ImageObject* image, int32_t kind, const RECT* imageRect,
                     const XfMatrix* transform, const RECT* crop, int32_t render, int32_t extra) override;
  int32_t DrawRectangle(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height, int32_t radius,
                        int32_t rotation, const RECT* bounds, RECT* extent) override;
  int32_t DrawEllipse(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height,
                      int32_t startAngle, int32_t endAngle, int32_t pie, int32_t rotation, const RECT* bounds,
                      RECT* extent) override;
  int32_t AddClipRegion(const UdxClipRegion* region, int32_t mode, int32_t allowEmulation) override;
  void ReleaseObject(uintptr_t object) override;
  void ToDevice(int32_t count, const POINT* logical, POINT* device) override;
  void FromDevice(int32_t count, const POINT* device, POINT* logical) override;

 private:
  bool Acting() const { return active_ && suspended_ == 0; }
  // Transformed copies of the style's records; true when the fill's
  // contents come back through the chain.
  bool Copy(const UdxStyle* style, FillRecord* fill, OutlineRecord* outline, UdxStyle* out);
  RECT Corners(const RECT& r) const;

  XfMatrix transform_;
  int32_t flags_ = 0;
  int32_t mappingMode_ = 0;
  int32_t lensKey_ = 0;
  int32_t active_ = 1;
  int32_t suspended_ = 0;
  XfMatrix groupTransform_{};
  RECT groupBounds_{};
  FillRecord* textFill_ = nullptr;
  OutlineRecord textOutline_{};
  UdxStyle textStyle_{};
};

// Takes every lens object drawn while it stands first in the chain and
// draws nothing of it: a lens path with a closed subpath becomes an item
// of the list (cut to the containers it lies in); a container's contents
// are drawn through the recorder so that lenses inside are recorded too.
class UdxPathRecorder : public UdxFilter {
 public:
  // With a list, the list is cleared and used but not owned; without one a
  // new list is made and owned.
  UdxPathRecorder(UdxDeviceHandle* owner, UdxDevice* next, UdxPathList* list);
  ~UdxPathRecorder() override;
  int32_t Valid() const { return list_ != nullptr; }
  int32_t OwnsList() const { return ownsList_; }
  const UdxPathList* List() const { return list_; }
  // The recorded list with its overlaps resolved, or null when it holds
  // no item; the recorder lets go of a list it returns.
  UdxPathList* DetachList();

  int32_t IsVisible(const RECT* bounds) override { return 1; }
  int32_t DrawPath(const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types, const RECT* bounds,
                   RECT* extent) override;
  // Rectangles and ellipses become paths on the recorder: lens objects
  // among them are recorded, and none is drawn.
  int32_t DrawRectangle(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height, int32_t radius,
                        int32_t rotation, const RECT* bounds, RECT* extent) override;
  int32_t DrawEllipse(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height, int32_t startAngle,
                      int32_t endAngle, int32_t pie, int32_t rotation, const RECT* bounds, RECT* extent) override;
  // 1 for path lists and containers, 0 for global transforms and mapping
  // modes (so that the handle transforms what is recorded).
  int32_t QueryCapability(int32_t capability, const void* argument) override;

 private:
  void RebuildCombined();

  UdxPathList* list_ = nullptr;
  int32_t ownsList_ = 0;
  UdxClipItem* clips_ = nullptr;
  UdxClipRegion combined_{};
};

// Draws lens objects through the recorded lens areas.  Takes the list over.
class UdxPathListFilter : public UdxFilter {
 public:
  UdxPathListFilter(UdxDeviceHandle* owner, UdxDevice* next, UdxPathList* list);
  ~UdxPathListFilter() override;
  const UdxPathList* List() const { return list_; }
  int32_t Depth() const { return depth_; }

  // Paths without a lens pass on; a lens object is drawn through its
  // items (stale items of lenses not drawn are dropped first); a lens
  // drawn inside a lens's redraw passes on.
  int32_t DrawPath(const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types, const RECT* bounds,
                   RECT* extent) override;
  // Rectangles and ellipses with a lens become paths on this filter, so
  // that they are lens objects like paths; others pass on.
  int32_t DrawRectangle(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height, int32_t radius,
                        int32_t rotation, const RECT* bounds, RECT* extent) override;
  int32_t DrawEllipse(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height, int32_t startAngle,
                      int32_t endAngle, int32_t pie, int32_t rotation, const RECT* bounds, RECT* extent) override;

 private:
  int32_t DrawLens(const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types, const RECT* bounds,
                   RECT* extent);

  UdxPathList* list_;
  int32_t depth_ = 0;
};
