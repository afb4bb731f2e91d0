// The two bases between the root device and every concrete device:
// UdxFilter stands in front of another device and forwards by default;
// UdxDriver ends a chain, answers by itself and breaks the richer
// operations (strings, wide text, rectangles, ellipses, embedded drawings)
// into simpler ones.  Next to them: the character settings the text
// renderers keep, the ring list behind the saved-mapping stack, and the
// band iterator of the banded pattern fills.
#pragma once

#include <cstdint>
#include <vector>

#include "udxutils/udxdevice.h"

class UdxFilter : public UdxDevice {
 public:
  UdxFilter() = default;
  UdxFilter(UdxDeviceHandle* owner, UdxDevice* next);

  // A plain filter does not copy itself: the clone of a chain keeps only
  // the devices that copy themselves and ends on the target.
  UdxDevice* CloneOnto(UdxDevice* target) override;
  // Forwarded without a test for the next device (a filter always has one).
  int32_t IsVisible(const RECT* bounds) override;
  int32_t BeginTextObject(int32_t* textObject) override;
  int32_t EndTextObject() override;
  int32_t BeginTextGroup(const UdxStyle* style, const XfMatrix* transform, const RECT* bounds) override;
  int32_t EndTextGroup() override;
  int32_t SetCharStyle(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size, int32_t angle) override;
  int32_t DrawChar(uint32_t code, const POINT* position) override;
  int32_t DrawChars(int32_t count, const uint16_t* codes, const POINT* positions) override;
  int32_t DrawString(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size, int32_t angle,
                     const XfMatrix* transform, const POINT* positions, const char* text, int32_t length,
                     const RECT* bounds) override;
  int32_t DrawWideText(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size, int32_t angle,
                       const XfMatrix* transform, const POINT* positions, const uint16_t* codes, int32_t count,
                       const RECT* bounds) override;
  int32_t SetTextPaint(const UdxStyle* style) override;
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
  int32_t ClearClipping() override;
};

// A circular list of pointer-sized values.  The first value is the one
// PushFront put there last; Append adds after the last.
class UdxRingList {
 public:
  UdxRingList() = default;
  explicit UdxRingList(uintptr_t value);
  UdxRingList(const UdxRingList& other);
  UdxRingList& operator=(const UdxRingList& other);  // appends the other's values

  void PushFront(uintptr_t value);
  uintptr_t PopFront();  // 0 for an empty list
  void Append(uintptr_t value);
  // Inserts behind the node holding value (the last node is tested first,
  // then the others from the first on); returns newValue, or 0 when no
  // node holds value.
  uintptr_t InsertAfterValue(uintptr_t value, uintptr_t newValue);
  // Inserts behind the node at the zero-based index; newValue, or 0.
  uintptr_t InsertAfterIndex(int32_t index, uintptr_t newValue);
  // Unlinks the first node holding the value; the value, or 0 when absent.
  uintptr_t Remove(uintptr_t value);
  int32_t Contains(uintptr_t value) const;
  uintptr_t At(int32_t index) const;  // 0 outside
  int32_t Count() const { return static_cast<int32_t>(values_.size()); }
  // Calls the predicate from the first value to the last; 0 at the first
  // 0 it answers, else 1.
  int32_t ForEach(int32_t (*predicate)(uintptr_t value, void* context), void* context) const;
  void Clear() { values_.clear(); }

  // Walks from the first value to the last; Next gives 0 after the last.
  class Iterator {
   public:
    explicit Iterator(UdxRingList* list) : list_(list) {}
    void Reset() { position_ = -1; }
    uintptr_t Next();
    // Inserts a value behind the current one (before the first when the
    // walk has not started); the walk continues behind it.
    void InsertHere(uintptr_t value);
    // Removes the current value; the walk continues with the one after it.
    uintptr_t RemoveCurrent();

   private:
    UdxRingList* list_;
    int32_t position_ = -1;
  };

 private:
  std::vector<uintptr_t> values_;  // first to last
};

// The character settings that the filters and the GDI devices keep for the
// text renderers, in 32-bit words.
struct UdxCharSettings {
  int32_t word0;
  int32_t face;        // 1: face index given to SetCharStyle
  int32_t word2, word3;
  int32_t size;        // 4
  uint32_t styleWord;  // 5
  int32_t word6, word7;
  int32_t angle;       // 8: character angle
  int32_t font;        // 9: the selected font
  int32_t fontFlags;   // 10: flags handed to the font selection
  int32_t words[5];    // 11-15: the text renderers'
};

class UdxDriver : public UdxDevice {
 public:
  explicit UdxDriver(UdxDeviceHandle* owner);
  ~UdxDriver() override;

  int32_t IsVisible(const RECT* bounds) override;
  int32_t DrawChars(int32_t count, const uint16_t* codes, const POINT* positions) override;
  int32_t DrawString(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size, int32_t angle,
                     const XfMatrix* transform, const POINT* positions, const char* text, int32_t length,
                     const RECT* bounds) override;
  int32_t DrawWideText(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size, int32_t angle,
                       const XfMatrix* transform, const POINT* positions, const uint16_t* codes, int32_t count,
                       const RECT* bounds) override;
  int32_t DrawRectangle(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height, int32_t radius,
                        int32_t rotation, const RECT* bounds, RECT* extent) override;
  int32_t DrawEllipse(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height,
                      int32_t startAngle, int32_t endAngle, int32_t pie, int32_t rotation, const RECT* bounds,
                      RECT* extent) override;
  int32_t PushColourEffect(const ColourEffect* effect) override;
  int32_t PushColourEffects(const ColourEffectList* effects) override;
  int32_t PopColourEffects(int32_t count) override;
  int32_t PushMappingMode(const RECT* window, const POINT* corners) override;
  int32_t PopMappingMode() override;
  int32_t DrawEmbedded(ByteStream* stream) override;
  // 2,540 design units to a device unit (1/100 inch), truncated toward 0.
  void ToDevice(int32_t count, const POINT* logical, POINT* device) override;
  void FromDevice(int32_t count, const POINT* device, POINT* logical) override;
  int32_t GetThinLineLimit() override;    // 1
  int32_t GetFountainSteps() override;    // 30
  int32_t ReservedCall(int32_t word) override;
  int32_t AddGlobalTransform(const XfMatrix* transform) override;
  int32_t RestoreLastGlobalTransform() override;

  // The driver extension: only code that holds a driver calls these.
  virtual int32_t SetViewMapping(const UdxViewMapping* mapping);  // non-zero on success
  virtual int32_t GetViewMapping(UdxViewMapping* mapping);        // non-zero on success
  virtual int32_t SetColourEffects(const ColourEffectList* effects);
  virtual int32_t DriverReservedQuery(int32_t word);
  virtual void DriverReservedNotify(int32_t word);
  virtual int32_t DriverReservedCall(int32_t word);

  const ColourEffectList* ColourEffects() const { return effects_; }
  int32_t SuspendedEffects() const { return suspended_; }
  int32_t SavedMappingCount() const { return savedMappings_.Count(); }

 private:
  UdxRingList savedMappings_;       // owned UdxViewMapping records, newest first
  ColourEffectList* effects_ = nullptr;
  int32_t suspended_ = 0;
};

// The BMX reader, reached through these hooks until the interchange
// library provides it.  Unset, DrawEmbedded answers 350.
struct UdxBmxReaderHooks {
  // A reader on the stream, or null.
  void* (*open)(ByteStream* stream);
  // Plays the whole file into the device; 0 on success.
  int32_t (*play)(void* reader, UdxDevice* device);
  void (*close)(void* reader);
};
void UdxSetBmxReaderHooks(const UdxBmxReaderHooks* hooks);  // null clears them
const UdxBmxReaderHooks& UdxGetBmxReaderHooks();

// Maps each edge of the rectangle proportionally from the frame `from`
// into the frame `to`; sizes counted inclusively, results truncated.
void UdxMapRect(const RECT* from, const RECT* rect, const RECT* to, RECT* out);

// Bands of a source bitmap for banded pattern fills: at most 256,000
// bytes of source rows a band, consecutive bands sharing four rows.
struct UdxBandIterator;
UdxBandIterator* UdxBandIteratorCreate(int32_t width, int32_t height, int32_t bitsPerPixel, const RECT* destination,
                                       const RECT* source);
// 1 with the next band's destination rectangle and source rows; 0 when no
// band remains.
int32_t UdxBandIteratorNext(UdxBandIterator* iterator, RECT* destinationBand, RECT* sourceBand);
int32_t UdxBandIteratorFree(UdxBandIterator* iterator);  // 1, or 0 for null

// The number of nodes from the start through the end of the first span
// (nodes flagged 0x02 start a span).
int32_t PathSpanLength(const BYTE* types, int32_t count);

// Draws each character's glyph outline as a path on the device: glyphs
// whose cell cannot show (IsVisible 0) are skipped, the glyph is turned by
// the character angle about its origin and placed by the transform at its
// position.  1 when every glyph was drawn or skipped; 0 when an outline
// cannot be read or a DrawPath fails.
int32_t UdxDrawGlyphOutlines(UdxDevice* device, int32_t font, const UdxCharSettings* settings, const uint16_t* codes,
                             int32_t count, const POINT* positions, const XfMatrix* transform, int32_t angle,
                             const UdxStyle* style, const RECT* bounds, RECT* extent);
// 1 when text of the settings' size under the transform is at most limit
// device units across in x or in y.
int32_t UdxIsSmallText(UdxDevice* device, const UdxCharSettings* settings, const XfMatrix* transform, int32_t limit);

// The parameter record of the raster device (type 11), in the order of its
// words; the raster device's library reads it.  Addresses are native
// pointers.
struct RasterBitmap;
struct UdxRasterParams {
  int32_t isDib;              // 0: the target is a packed DIB in `dib`
  int32_t create;             // 1: a new bitmap (or DIB) is made
  HGLOBAL dib;                // 2
  RasterBitmap* bitmap;       // 3: in, the bitmap drawn into; out, the one made
  int32_t kind;               // 4: kind of a new bitmap (1: 8-bit grey delivered at 1 bit)
  int32_t width, height;      // 5, 6: pixels
  int32_t xResolution;        // 7: dots per inch
  int32_t left, top, right, bottom;  // 8-11: logical rectangle on the whole bitmap (y up)
  int32_t fountainSteps;      // 12
  int32_t limitWord;          // 13: the factory's miter limit
  int32_t word14;             // 14
  UdxProcedurePlayer player;  // 15-19
  int32_t word20;             // 20
  int32_t ditherSelector;     // 21
  int32_t word22;             // 22
  int32_t yResolution;        // 23: dots per inch
  int32_t* smoothing;         // 24: non-zero word switches smoothing on
};

// A 1-bit mask of the path (white on black) of the given size, the
// rectangle mapped onto the whole bitmap, drawn by a raster device of type
// 11; null when no such device can be made (nothing is left behind).
RasterBitmap* UdxPathToMaskBitmap(int32_t width, int32_t height, int32_t count, const POINT* points,
                                  const BYTE* types, const RECT* rect);
int32_t UdxFreeMaskBitmap(RasterBitmap* bitmap);  // 1

// A new 1-bit raster bitmap with the picture of a packed 1-bit DIB (global
// memory handle: header, two-entry table, bottom-up rows); null when the
// block is not such a DIB or memory runs out.
RasterBitmap* UdxDibToMonoBitmap(HGLOBAL dib);
// The same DIB's bits as they are (bit 1 stays 1 whatever the table says),
// as the two-colour pattern fills read them.
RasterBitmap* UdxDibBitsToMonoBitmap(HGLOBAL dib);
