// The GDI devices: back ends that draw a chain on a device context through
// a DrawSurface.  UdxGdiDevice (type 1) draws paths through the path
// renderer, text through the glyph-run renderer (or as greeked bars when
// small) and images through the raster engine's image output;
// UdxGdiSimpleDevice (type 2) has no clipping and draws text and images
// the simple way; UdxGdiUnculledDevice (type 21) never culls and draws
// images the simple way; UdxDcDevice (types 13 and 19) sketches on a
// caller's surface: lines in the outline colour, text, grey image boxes.
#pragma once

#include <cstdint>
#include <vector>

#include "color/clrmodel.h"
#include "gdiutils/gdufill.h"
#include "platform/gdi/gdidef.h"
#include "suite/runtime/xform.h"
#include "udxutils/udxbase.h"

struct DrawSurface;

class UdxGdiDevice : public UdxDriver {
 public:
  // The record stays the caller's; the device writes its words 23 and 31,
  // swaps its procedure-player block for the device's lifetime and sets
  // its fill mode (word 17) between SetPolyFillMode and
  // RestorePolyFillMode, putting the caller's mode back at the end.
  UdxGdiDevice(UdxDeviceHandle* owner, UdxGdiParams* params);
  ~UdxGdiDevice() override;

  UdxGdiParams* Params() const { return params_; }
  int32_t ClipDepth() const { return static_cast<int32_t>(clipStack_.size()); }

  UdxDevice* CloneOnto(UdxDevice* target) override;
  int32_t IsVisible(const RECT* bounds) override;
  int32_t BeginTextGroup(const UdxStyle* style, const XfMatrix* transform, const RECT* bounds) override;
  int32_t EndTextGroup() override;
  int32_t SetCharStyle(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size, int32_t angle) override;
  int32_t DrawChar(uint32_t code, const POINT* position) override;
  int32_t DrawChars(int32_t count, const uint16_t* codes, const POINT* positions) override;
  int32_t SetTextPaint(const UdxStyle* style) override;
  int32_t DrawPath(const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types, const RECT* bounds,
                   RECT* extent) override;
  int32_t DrawBitmap(const UdxStyle* style, ImageObject* image, int32_t kind, const RECT* imageRect,
                     const XfMatrix* transform, const RECT* crop, int32_t render, int32_t extra) override;
  int32_t SetClipPath(const UdxClipRegion* region) override;
  int32_t ClearClipping() override;
  int32_t QueryCapability(int32_t capability, const void* argument) override;
  void ToDevice(int32_t count, const POINT* logical, POINT* device) override;
  void FromDevice(int32_t count, const POINT* device, POINT* logical) override;
  int32_t RoundToDeviceUnits(const POINT* origin, POINT* point) override;
  int32_t GetFountainSteps() override;
  int32_t GetThinLineLimit() override;
  int32_t SetProcedurePlayer(const UdxProcedurePlayer* player, UdxProcedurePlayer* oldPlayer) override;
  int32_t FillPolygons(const POINT* points, int32_t count, const ColourRecord* colour) override;
  int32_t StrokePolyline(const POINT* points, int32_t count, const ColourRecord* colour) override;
  int32_t FillPathColour(const POINT* points, const BYTE* types, int32_t count, const ColourRecord* colour) override;
  int32_t StrokePathColour(const POINT* points, const BYTE* types, int32_t count,
                           const ColourRecord* colour) override;
  int32_t DrawPrimitive(const UdxStyle* style, ImageObject* image, int32_t kind, int32_t count, const POINT* points,
                        const BYTE* types, const RECT* imageRect, const RECT* crop, const XfMatrix* transform,
                        int32_t extra) override;
  int32_t DrawContents(uintptr_t contents) override;
  int32_t DrawFillContents(uintptr_t contents) override;
  int32_t RenderNested(void* target, uintptr_t argument) override;
  int32_t SetPolyFillMode(int32_t mode) override;
  int32_t RestorePolyFillMode() override;
  int32_t SetViewMapping(const UdxViewMapping* mapping) override;
  int32_t GetViewMapping(UdxViewMapping* mapping) override;
  int32_t SetColourEffects(const ColourEffectList* effects) override;
  int32_t DriverReservedQuery(int32_t word) override;
  void DriverReservedNotify(int32_t word) override;
  int32_t DriverReservedCall(int32_t word) override;
  // 1 when both work buffers exist (made on first need).
  int32_t EnsureWorkBuffers();

 protected:
  // The axis-aligned image road of the simple and unculled devices.
  int32_t DrawBitmapSimple(const UdxStyle* style, ImageObject* image, int32_t kind, const RECT* imageRect,
                           const XfMatrix* transform, const RECT* crop);

  // The path renderer's content callback for the client-drawn tile fills
  // (types 9 to 11): the fill's contents played by the saved procedure
  // player onto the surface the renderer hands over.
  static int32_t TileContents(void* fill, uintptr_t surface, void* device);

  UdxGdiParams* params_;
  int32_t pendingFill_ = 0;
  UdxProcedurePlayer savedPlayer_{};
  FillRecord* substitute_ = nullptr;  // uniform black
  std::vector<POINT> pointBuffer_;
  std::vector<int32_t> countBuffer_;
  std::vector<int32_t> clipStack_;  // the path renderer's answers, newest last
  int32_t savedPrecision_ = 0;
  int32_t recordFillMode_ = 0;  // word 17 as the caller gave it
  UdxStyle textPaint_{};
  FillRecord* textFill_ = nullptr;
  const OutlineRecord* textOutline_ = nullptr;
  FillRecord* pending_ = nullptr;  // the group's complex fill (a copy)
  FillRecord textFillCopy_{};
  OutlineRecord textOutlineCopy_{};
  XfMatrix textTransform_{};
  RECT textBounds_{};
  UdxCharSettings settings_{};
};

class UdxGdiSimpleDevice : public UdxGdiDevice {
 public:
  using UdxGdiDevice::UdxGdiDevice;
  int32_t IsVisible(const RECT* bounds) override;
  int32_t DrawChar(uint32_t code, const POINT* position) override;
  int32_t DrawChars(int32_t count, const uint16_t* codes, const POINT* positions) override;
  int32_t DrawBitmap(const UdxStyle* style, ImageObject* image, int32_t kind, const RECT* imageRect,
                     const XfMatrix* transform, const RECT* crop, int32_t render, int32_t extra) override;
  int32_t SetClipPath(const UdxClipRegion* region) override;
  int32_t ClearClipping() override;
  int32_t QueryCapability(int32_t capability, const void* argument) override;
  int32_t GetThinLineLimit() override;
};

class UdxGdiUnculledDevice : public UdxGdiDevice {
 public:
  using UdxGdiDevice::UdxGdiDevice;
  int32_t IsVisible(const RECT* bounds) override;
  int32_t DrawBitmap(const UdxStyle* style, ImageObject* image, int32_t kind, const RECT* imageRect,
                     const XfMatrix* transform, const RECT* crop, int32_t render, int32_t extra) override;
};

// The record of the DC devices: type 13 reads the first three words, type
// 19 all four.
struct UdxDcParams {
  DrawSurface* surface;
  PaletteContext* colourContext;
  int32_t penSwitch;
  int32_t smallTextLimit;
};

class UdxDcDevice : public UdxDriver {
 public:
  UdxDcDevice(UdxDeviceHandle* owner, const UdxDcParams* params, int32_t withLimit);
  ~UdxDcDevice() override;

  UdxDevice* CloneOnto(UdxDevice* target) override;
  int32_t IsVisible(const RECT* bounds) override;
  int32_t IsValid() override;
  int32_t QueryCapability(int32_t capability, const void* argument) override;
  int32_t BeginTextGroup(const UdxStyle* style, const XfMatrix* transform, const RECT* bounds) override;
  int32_t EndTextGroup() override;
  int32_t SetCharStyle(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size, int32_t angle) override;
  int32_t DrawChar(uint32_t code, const POINT* position) override;
  int32_t DrawChars(int32_t count, const uint16_t* codes, const POINT* positions) override;
  int32_t DrawPath(const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types, const RECT* bounds,
                   RECT* extent) override;
  int32_t DrawBitmap(const UdxStyle* style, ImageObject* image, int32_t kind, const RECT* imageRect,
                     const XfMatrix* transform, const RECT* crop, int32_t render, int32_t extra) override;
  int32_t Comment(const void* data, int32_t length) override;
  void ToDevice(int32_t count, const POINT* logical, POINT* device) override;
  void FromDevice(int32_t count, const POINT* device, POINT* logical) override;
  int32_t ExpandsProcedures() override;
  int32_t FillPolygons(const POINT* points, int32_t count, const ColourRecord* colour) override;
  int32_t SetViewMapping(const UdxViewMapping* mapping) override;
  int32_t GetViewMapping(UdxViewMapping* mapping) override;

 private:
  // The pen follows a visible outline's colour and dotted bit.
  void FollowOutline(const UdxStyle* style);

  int32_t valid_ = 0;
  PaletteContext* colourContext_ = nullptr;
  DrawSurface* surface_ = nullptr;
  HGDIOBJ savedBrush_ = nullptr;
  HGDIOBJ savedPen_ = nullptr;
  HPEN pen_ = nullptr;
  POINT curve_[33]{};
  XfMatrix textTransform_{};
  RECT textBounds_{};
  UdxCharSettings settings_{};
  int32_t penSwitch_ = 0;
  int32_t dotted_ = 0;
  ColourRecord penColour_{};
  COLORREF penRef_ = 0;
  int32_t dotMode_ = 0;
  int32_t smallTextLimit_ = 0;
};

// A drawing surface's part of the GDI devices: the visibility test (the
// surface's rectangle-visible answer, else the clip box where touching
// edges count as overlap) and the view mapping (window origin and extent,
// viewport origin and extent, set in that order).  1 or 0.
int32_t UdxSurfaceIsVisible(DrawSurface* surface, const RECT* bounds);
int32_t UdxSurfaceSetViewMapping(DrawSurface* surface, const UdxViewMapping* mapping);
int32_t UdxSurfaceGetViewMapping(DrawSurface* surface, UdxViewMapping* mapping);

// The factory's makers: types 1, 2 and 21 on a UdxGdiParams record; 13
// and 19 on a UdxDcParams record.  Null for a null record.
UdxDevice* UdxCreateGdiDevice(int32_t type, UdxDeviceHandle* owner, void* params);
