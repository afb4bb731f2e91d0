// The print job's GDI back ends: UdxPreviewDevice (type 20) draws a job on
// the screen as it will print, every colour mapped to the plate being
// previewed; UdxPrintDevice (type 16) draws it on a printer context,
// mapping colours to the plate only while the job prints separations,
// culling against the page rectangle and forcing text into outlines where
// the printer cannot render it.  Both tile bitmap fills and masked bitmaps
// themselves and render pattern contents into raster devices of their own.
#pragma once

#include <cstdint>

#include "printman/printjob.h"
#include "udxutils/udxgdidev.h"

struct RasterBitmap;
struct UdxTileCell;

// The record of the print device: the job and the device's parameters.
struct UdxPrintParams {
  PrintJob* job;
  UdxGdiParams* params;
};

// What a colour becomes on a plate.
struct UdxPlateChoice {
  int32_t plate;         // 0-3 a process plate's channel, 4 a spot plate, 5 no plate (composite)
  int32_t spotInk;       // the spot plate's ink
  int32_t grey;          // grey display: the plate's ink as black
  int32_t convertSpots;  // spot colours go to process first
  int32_t preview;       // a registration colour on a spot plate in grey takes its tint byte
  PaletteContext* colourContext;
};
// The colour mapped to the plate: a CMYK percent colour, or RGB white when
// nothing of it prints there.  On plate 5 the colour is returned as it is.
ColourRecord UdxMapColourToPlate(const UdxPlateChoice* choice, const ColourRecord* colour);
// The fill's colours mapped (uniform, every fountain stop, both colours of
// the two-colour bitmaps) into the copy; other data copied.
void UdxMapFillToPlate(const UdxPlateChoice* choice, const FillRecord* fill, FillRecord* out);
void UdxMapOutlineToPlate(const UdxPlateChoice* choice, const OutlineRecord* outline, OutlineRecord* out);

// Bytes above which a pattern cell is rendered in bands: a 24-bit bitmap
// of the cell's device size with rows padded to 32 bits.
constexpr int64_t kUdxWholePatternBytes = 327678;
int32_t UdxPatternIsBanded(int32_t widthPixels, int32_t heightPixels);

class UdxPlateDevice : public UdxGdiDevice {
 public:
  UdxPlateDevice(UdxDeviceHandle* owner, UdxGdiParams* params, PrintJob* job);
  ~UdxPlateDevice() override;

  PrintJob* Job() const { return job_; }

  int32_t IsValid() override;
  int32_t BeginTextGroup(const UdxStyle* style, const XfMatrix* transform, const RECT* bounds) override;
  int32_t DrawPath(const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types, const RECT* bounds,
                   RECT* extent) override;
  int32_t DrawBitmap(const UdxStyle* style, ImageObject* image, int32_t kind, const RECT* imageRect,
                     const XfMatrix* transform, const RECT* crop, int32_t render, int32_t extra) override;
  int32_t QueryCapability(int32_t capability, const void* argument) override;
  int32_t FillPolygons(const POINT* points, int32_t count, const ColourRecord* colour) override;
  int32_t StrokePolyline(const POINT* points, int32_t count, const ColourRecord* colour) override;
  int32_t FillPathColour(const POINT* points, const BYTE* types, int32_t count, const ColourRecord* colour) override;
  int32_t StrokePathColour(const POINT* points, const BYTE* types, int32_t count, const ColourRecord* colour) override;
  int32_t FillPathBitmap(HANDLE dib, const UdxTileCell* cell, int32_t count, const POINT* points, const BYTE* types,
                         const ColourRecord* foreground, const ColourRecord* background, const RECT* bounds) override;
  int32_t DrawRasterBitmap(RasterBitmap* bitmap, const UdxTileCell* cell, int32_t count, const POINT* points,
                           const BYTE* types, const RECT* bounds, int32_t unused) override;
  // The image masked by the path (count 0: no mask) over the rectangle;
  // the colours are mapped to the plate.
  int32_t DrawBitmapRect(ImageObject* image, int32_t count, const POINT* points, const BYTE* types,
                         const ColourRecord* foreground, const ColourRecord* background, const RECT* rect) override;
  // The same with colours given as they are.
  int32_t DrawBitmapRectEx(ImageObject* image, int32_t count, const POINT* points, const BYTE* types,
                           const ColourRecord* foreground, const ColourRecord* background, const RECT* rect);
  int32_t RenderNested(void* target, uintptr_t argument) override;

  // The plate the device maps to now.
  UdxPlateChoice PlateChoice();
  // Whether colours are mapped: the preview always, the printer while
  // separating.
  virtual int32_t Separating() const = 0;

  // Counters of the pattern-contents roads taken (whole cells, bands).
  int32_t wholePatterns = 0;
  int32_t patternBands = 0;

 protected:
  int32_t DrawTiled(ImageObject* image, const UdxTileCell* cell, int32_t count, const POINT* points,
                    const BYTE* types, const ColourRecord* foreground, const ColourRecord* background,
                    const RECT* bounds, bool maskedTwoColour);
  // 0-5 as PsGetCurrentPlate answers, for images.
  virtual int32_t ImagePlate() = 0;
  virtual int32_t IsPreview() const = 0;
  // The plate record's colour, or false when there is none (composite).
  virtual bool PlateColour(ColourRecord* out) = 0;
  virtual int32_t GreyDisplay() = 0;
  virtual int32_t NestedType() const = 0;
  // A new device record for a nested device on the copies.
  virtual void* NestedRecord(PrintJob* job, UdxGdiParams* params, UdxPrintParams* printRecord) = 0;

  // Kinds 3-5 separated for the plate: the new image, or null with the
  // result in *result (0 nothing to draw); *unchanged when the image is
  // drawn as it is.
  ImageObject* SeparateImage(ImageObject* image, int32_t* result, bool* unchanged);
  int32_t PatternFill(const FillRecord* fill, int32_t count, const POINT* points, const BYTE* types,
                      const RECT* bounds);
  int32_t RenderCell(uintptr_t contents, int32_t width, int32_t height, const RECT* logical, RasterBitmap** out);
  int32_t MaskedRender(ImageObject* image, int32_t count, const POINT* points, const BYTE* types,
                       const ColourRecord* foreground, const ColourRecord* background, const RECT* rect,
                       bool mapped);
  // The rectangle's size in device pixels.
  virtual void RectPixels(ImageObject* image, const RECT* rect, int32_t* width, int32_t* height);
  bool RainbowFountain(const void* argument) const;

  PrintJob* job_ = nullptr;
  UdxStyle scratch_{};
  PsEngineState* engine_ = nullptr;
};

class UdxPreviewDevice : public UdxPlateDevice {
 public:
  // Built on the job's own device parameters.
  UdxPreviewDevice(UdxDeviceHandle* owner, PrintJob* job);
  int32_t Separating() const override { return 1; }
  int32_t GreyPlates() const { return greyPlates_; }

 protected:
  int32_t ImagePlate() override;
  int32_t IsPreview() const override { return 1; }
  bool PlateColour(ColourRecord* out) override;
  int32_t GreyDisplay() override { return greyPlates_; }
  int32_t NestedType() const override;
  void* NestedRecord(PrintJob* job, UdxGdiParams* params, UdxPrintParams* printRecord) override;

 private:
  int32_t greyPlates_ = 1;
};

class UdxPrintDevice : public UdxPlateDevice {
 public:
  UdxPrintDevice(UdxDeviceHandle* owner, const UdxPrintParams* record);
  int32_t Separating() const override;
  int32_t NoCulling() const { return noCulling_; }

  int32_t IsVisible(const RECT* bounds) override;
  int32_t BeginTextGroup(const UdxStyle* style, const XfMatrix* transform, const RECT* bounds) override;
  int32_t SetCharStyle(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size, int32_t angle) override;
  int32_t QueryCapability(int32_t capability, const void* argument) override;
  int32_t FillPathBitmap(HANDLE dib, const UdxTileCell* cell, int32_t count, const POINT* points, const BYTE* types,
                         const ColourRecord* foreground, const ColourRecord* background, const RECT* bounds) override;
  int32_t SetViewMapping(const UdxViewMapping* mapping) override;

 protected:
  int32_t ImagePlate() override;
  int32_t IsPreview() const override { return 0; }
  bool PlateColour(ColourRecord* out) override;
  int32_t GreyDisplay() override;
  int32_t NestedType() const override;
  void* NestedRecord(PrintJob* job, UdxGdiParams* params, UdxPrintParams* printRecord) override;
  void RectPixels(ImageObject* image, const RECT* rect, int32_t* width, int32_t* height) override;

 private:
  int32_t skew_ = 0;
  int32_t noCulling_ = 0;
};

// The factory's makers: type 20 on a PrintJob, type 16 on a UdxPrintParams
// record; null without a job or device parameters.
UdxDevice* UdxCreatePrintDevice(int32_t type, UdxDeviceHandle* owner, void* params);
// Registers the print and preview devices with the factory.
void PmRegisterPrintDevices();
