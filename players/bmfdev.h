// The text-metafile generator device, the back end of device type 10: it
// turns the drawing operations into metafile records through the generator
// and its output operations.  The records go to a client's callback table
// or, without one, to the built-in text client, which writes them as text
// into an mmio stream.  The document is open from the constructor (header
// and "{") to the destructor ("}").
#pragma once

#include <cstdint>

#include "gdiutils/gdufill.h"
#include "platform/mmio/mmio.h"
#include "players/bmfformat.h"
#include "players/bmfgen.h"
#include "udxutils/udxbase.h"

// The parameter record of device type 10 (stays the caller's; the options
// and the result word must outlive the device).
struct BmfDeviceParams {
  BmfGenOptions* options;            // generator options (required)
  const RECT* extent;                // drawing units, written into the header in file units; may be null
  const void* client;                // non-null: the records go to the client table
  const BmfCallbackTable* table;     // the client's table when a client is given
  HMMIO stream;                      // the text client's stream when no client is given
  uint16_t result;                   // set to 0; the generator's last result when an operation fails
  UdxProcedurePlayer player;         // the initial procedure-player block
  int32_t fountainSteps;             // GetFountainSteps' answer; 0 means 30
};

// Registers the maker of device type 10 with the device layer.
void BmfRegisterDevice();

class UdxBmfDevice : public UdxDriver {
 public:
  // A document device; null params or no options leave it not ready.
  UdxBmfDevice(UdxDeviceHandle* owner, BmfDeviceParams* params);
  // A nested device for the contents of a vector fill: it shares the
  // recording device's generator and writes into the same document.
  UdxBmfDevice(UdxDeviceHandle* owner, UdxBmfDevice* recording);
  ~UdxBmfDevice() override;

  int32_t IsReady() const { return ready_; }
  // The driver class of this back end.
  int32_t GetDriverClass() const { return 8; }

  int32_t IsValid() override { return 1; }
  UdxDevice* CloneOnto(UdxDevice* target) override { return this; }
  int32_t BeginTextObject(int32_t* textObject) override;
  int32_t EndTextObject() override;
  int32_t BeginPage() override;
  int32_t EndPage() override;
  int32_t BeginLayer(const UdxLayerRecord* layer) override;
  int32_t EndLayer() override;
  int32_t Comment(const void* data, int32_t length) override;
  int32_t SetThumbnail(const void* data, int32_t size) override;
  int32_t BeginTextGroup(const UdxStyle* style, const XfMatrix* transform, const RECT* bounds) override;
  int32_t EndTextGroup() override;
  int32_t SetCharStyle(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size, int32_t angle) override;
  int32_t DrawChars(int32_t count, const uint16_t* codes, const POINT* positions) override;
  int32_t DrawPath(const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types, const RECT* bounds,
                   RECT* extent) override;
  int32_t DrawBitmap(const UdxStyle* style, ImageObject* image, int32_t kind, const RECT* imageRect,
                     const XfMatrix* transform, const RECT* crop, int32_t render, int32_t extra) override;
  int32_t DrawRectangle(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height, int32_t radius,
                        int32_t rotation, const RECT* bounds, RECT* extent) override;
  int32_t DrawEllipse(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height,
                      int32_t startAngle, int32_t endAngle, int32_t pie, int32_t rotation, const RECT* bounds,
                      RECT* extent) override;
  int32_t BeginGroup() override;
  int32_t EndGroup() override;
  int32_t QueryCapability(int32_t capability, const void* argument) override;
  void ToDevice(int32_t count, const POINT* logical, POINT* device) override;
  void FromDevice(int32_t count, const POINT* device, POINT* logical) override;
  int32_t GetFountainSteps() override;
  int32_t SetProcedurePlayer(const UdxProcedurePlayer* player, UdxProcedurePlayer* oldPlayer) override;
  int32_t FillPolygons(const POINT* points, int32_t count, const ColourRecord* colour) override;
  int32_t StrokePolyline(const POINT* points, int32_t count, const ColourRecord* colour) override;
  int32_t FillPathColour(const POINT* points, const BYTE* types, int32_t count, const ColourRecord* colour) override;
  int32_t StrokePathColour(const POINT* points, const BYTE* types, int32_t count,
                           const ColourRecord* colour) override;
  int32_t DrawContents(uintptr_t contents) override;
  int32_t DrawFillContents(uintptr_t contents) override;
  int32_t InheritState(UdxDevice* device) override;

 private:
  // The drawing result of a generator answer: 0, or 700 with the
  // generator's last result in the caller's result word.
  int32_t Result(int generatorAnswer);
  // Writes the vector-fill group for fills of types 9 to 11; 0, or 700.
  int32_t PrepareFill(const FillRecord* fill);
  int32_t DrawCharsAsOutlines(int32_t font, int32_t count, const uint16_t* codes, const POINT* positions);

  UdxProcedurePlayer player_{};
  BmfGenerator* generator_ = nullptr;
  BmfGenOptions* options_ = nullptr;
  RECT extent_{};
  bool hasExtent_ = false;
  int32_t ready_ = 0;
  int32_t nested_ = 0;
  const void* client_ = nullptr;
  const BmfCallbackTable* table_ = nullptr;
  HMMIO stream_ = nullptr;
  RECT textBounds_{};
  UdxStyle textStyle_{};
  FillRecord textFill_{};
  OutlineRecord textOutline_{};
  bool textHasFill_ = false, textHasOutline_ = false;
  XfMatrix textTransform_{};
  int32_t charFace_ = 0;
  uint32_t charStyle_ = 0;
  int32_t charSize_ = 0;
  int32_t charAngle_ = 0;
  int32_t fountainSteps_ = 0;
  int32_t drawingContents_ = 0;
  uint16_t* result_ = nullptr;
  uint16_t ownResult_ = 0;
  int previousPrecision_ = 0;
  bool precisionSet_ = false;
};
