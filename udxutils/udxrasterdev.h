// The raster device (device type 11): draws a chain into a bitmap of the
// raster engine.  The target is described by a UdxRasterParams record
// (udxutils/udxbase.h): a new bitmap or DIB of a kind and size, a caller's
// packed DIB, or a caller's RasterBitmap.  The device draws uniform fills,
// thin outlines, one-bit and colour pattern tiles, images under any
// transform, one path clip at a time and text through a memory surface;
// the factory puts the clip filter and the complex-object filter in front
// of it for everything else.
#pragma once

#include <cstdint>

#include "platform/gdi/gdidef.h"
#include "suite/runtime/xform.h"
#include "udxutils/udxbase.h"

struct DrawSurface;
struct RasterContext;

class UdxRasterDevice : public UdxDriver {
 public:
  // The record stays the caller's and must outlive the device.
  UdxRasterDevice(UdxDeviceHandle* owner, UdxRasterParams* params);
  ~UdxRasterDevice() override;

  UdxRasterParams* Params() const { return params_; }
  RasterBitmap* Bitmap() const { return bitmap_; }
  int32_t RequestedDepth() const { return requestedDepth_; }

  UdxDevice* CloneOnto(UdxDevice* target) override;
  int32_t IsVisible(const RECT* bounds) override;
  int32_t QueryCapability(int32_t capability, const void* argument) override;
  int32_t IsValid() override;
  // Both follow the mapping the drawing uses: the logical rectangle's
  // extents right - left + 1 and top - bottom + 1 onto the bitmap's width
  // and height, rows counted from the bottom.
  void ToDevice(int32_t count, const POINT* logical, POINT* device) override;
  void FromDevice(int32_t count, const POINT* device, POINT* logical) override;
  int32_t GetThinLineLimit() override;
  int32_t GetFountainSteps() override;
  int32_t SetColourEffects(const ColourEffectList* effects) override;
  int32_t SetProcedurePlayer(const UdxProcedurePlayer* player, UdxProcedurePlayer* oldPlayer) override;
  int32_t Clear(int32_t reserved, const ColourRecord* colour) override;
  int32_t FillPolygons(const POINT* points, int32_t count, const ColourRecord* colour) override;
  int32_t StrokePolyline(const POINT* points, int32_t count, const ColourRecord* colour) override;
  int32_t FillPathColour(const POINT* points, const BYTE* types, int32_t count, const ColourRecord* colour) override;
  int32_t StrokePathColour(const POINT* points, const BYTE* types, int32_t count,
                           const ColourRecord* colour) override;
  int32_t FillPathBitmap(HANDLE dib, const UdxTileCell* cell, int32_t count, const POINT* points, const BYTE* types,
                         const ColourRecord* foreground, const ColourRecord* background, const RECT* bounds) override;
  int32_t DrawBitmap(const UdxStyle* style, ImageObject* image, int32_t kind, const RECT* imageRect,
                     const XfMatrix* transform, const RECT* crop, int32_t render, int32_t extra) override;
  int32_t SetClipPath(const UdxClipRegion* region) override;
  int32_t ClearClipping() override;
  int32_t BeginTextGroup(const UdxStyle* style, const XfMatrix* transform, const RECT* bounds) override;
  int32_t EndTextGroup() override;
  int32_t SetCharStyle(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size, int32_t angle) override;
  int32_t DrawChar(uint32_t code, const POINT* position) override;
  int32_t DrawChars(int32_t count, const uint16_t* codes, const POINT* positions) override;
  UdxDevice* CreateBitmapDevice(const FillRecord* pattern) override;
  int32_t DestroyBitmapDevice(UdxDevice* device) override;
  RasterBitmap* DetachBitmap(UdxDevice* device) override;
  int32_t DrawRasterBitmap(RasterBitmap* bitmap, const UdxTileCell* cell, int32_t count, const POINT* points,
                           const BYTE* types, const RECT* bounds, int32_t unused) override;
  int32_t FreeBitmap(RasterBitmap* bitmap) override;
  int32_t DrawPatternContents(uintptr_t contents) override;
  int32_t DrawContents(uintptr_t contents) override;
  int32_t DrawFillContents(uintptr_t contents) override;
  // 0 even-odd, 1 nonzero winding for the filled paths and polygons that
  // follow; 1, any other mode 0.
  int32_t SetPolyFillMode(int32_t mode) override;
  int32_t RestorePolyFillMode() override;

 private:
  enum Mode { kCreate, kDib, kExisting };
  void Construct();
  bool ChooseBitmap();
  void WriteBack();
  void WriteBackDib();
  // The colour as the bitmap's drawing model wants it.
  ColourRecord EngineColour(const ColourRecord* colour) const;
  int32_t SetUniform(const ColourRecord* colour);
  // Fills the path span by span (trailing move nodes dropped); 1, 0 on an
  // engine failure.
  int32_t FillPath(RasterContext* context, RasterBitmap* target, const POINT* points, const BYTE* types,
                   int32_t count);
  // Steps 2, 4 and 5 of the pattern fills: a clip of the path through the
  // owner's back end, then each tile's pixels (those whose centres lie in
  // it) to the callback.  0 for success or an empty clip.
  template <typename TileFn>
  int32_t Tiles(const UdxTileCell* cell, int32_t count, const POINT* points, const BYTE* types, const RECT* bounds,
                TileFn&& tile);
  bool EnsureTextSurface();
  void ReleaseTextSurface();
  int32_t DrawTextRun(int32_t count, const uint16_t* codes, const POINT* positions);
  UdxRasterDevice* SubDevice(UdxDevice* device) const;

  UdxRasterParams* params_;
  int32_t valid_ = 0;
  int32_t requestedDepth_ = 0;
  Mode mode_ = kExisting;
  RasterBitmap* bitmap_ = nullptr;      // the bitmap drawn into
  RasterBitmap* dibHeader_ = nullptr;   // header over the caller's DIB (24 and 32 bits)
  void* dibBits_ = nullptr;             // the locked DIB while drawn into directly
  RasterContext* context_ = nullptr;
  UdxProcedurePlayer player_{};
  int32_t savedPrecision_ = 0;
  int32_t rasterOpen_ = 0;
  int32_t fillRule_ = 0;
  bool dibInverted_ = false;  // a one-bit DIB whose table is white, then black
  // Text: the memory surface, its bitmap and the one it replaced.
  DrawSurface* textSurface_ = nullptr;
  HBITMAP textBitmap_ = nullptr;
  HGDIOBJ textOldBitmap_ = nullptr;
  UdxStyle textPaint_{};
  FillRecord* textFill_ = nullptr;  // copy of the paint's fill
  XfMatrix textTransform_{};
  RECT textBounds_{};
  UdxCharSettings textSettings_{};
  int32_t textFont_ = 0;
  int32_t textAngle_ = 0;
};

// The maker the factory uses for type 11: a raster device on the record
// (a UdxRasterParams), or null for a null record.
UdxDevice* UdxCreateRasterDevice(UdxDeviceHandle* owner, void* params);
