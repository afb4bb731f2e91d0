// The drawing interface of the device layer.  Every drawing target is a
// chain of UdxDevice objects: the device handle at the head, zero or more
// filters, and one back end (a driver) at the end.  A producer calls an
// operation on the head; each device answers it, changes it and passes it
// on, or breaks it into simpler operations on the next device.
//
// UdxDevice itself is the root class: with a next device it forwards every
// call unchanged; at the end of a chain it answers with fixed values
// (drawing operations 202, structural ones 0, questions 1).
//
// Coordinates are design units (254,000 per inch, y up); rectangles are
// left, top, right, bottom with top >= bottom; angles are millionths of a
// degree.  Results are UDX_RESULT numbers, 0 for success.
#pragma once

#include <cstdint>

#include "gdiutils/gduparams.h"
#include "platform/base/windef.h"

struct ByteStream;
struct ColourEffect;
struct ColourEffectList;
struct ColourRecord;
struct FillRecord;
struct ImageObject;
struct OutlineRecord;
struct RasterBitmap;
struct UdxClipRegion;
struct UdxLens;
struct XfMatrix;
// Records that later parts of the layer define; the interface passes them
// through untouched.
struct UdxLayerRecord;
struct UdxTextFrameRecord;
struct UdxParagraph;
struct UdxCharInfoRecord;
struct UdxTileCell;
struct UdxHalftoneScreen;

class UdxDeviceHandle;

enum UDX_RESULT : int32_t {
  UDX_OK = 0,
  UDX_E_ABORTED = 50,
  UDX_E_FAILED = 100,
  UDX_E_STATE = 200,
  UDX_E_NO_MEMORY = 201,
  UDX_E_NO_DEVICE = 202,
  UDX_E_NO_ENTRY = 257,
  UDX_E_PLAY_ERRORS = 258,
  UDX_E_IMAGE_KIND = 259,
  UDX_E_NO_SOURCE = 260,
  UDX_E_WRITE = 301,
  UDX_E_READ = 350,
  UDX_E_NOT_FOUND = 353,
  UDX_E_SECTION = 354,
  UDX_E_THUMBNAIL = 356,
  UDX_E_CLIP = 600,
  UDX_E_BMF = 700,
  UDX_E_NOT_READY = 701,
};

// Capability numbers asked through QueryCapability.
enum UDX_CAP : int32_t {
  UDX_CAP_CLIP_LISTS = 1,
  UDX_CAP_RESERVED2 = 2,
  UDX_CAP_PATH_CLIP = 3,
  UDX_CAP_CONTAINERS = 4,
  UDX_CAP_FILL = 5,
  UDX_CAP_CLIP_REGIONS = 6,
  UDX_CAP_TRANSFORMED_TEXT = 7,
  UDX_CAP_OUTLINES = 8,
  UDX_CAP_TEXT_FILLS = 9,
  UDX_CAP_RESERVED10 = 10,
  UDX_CAP_BITMAP_PATH_CLIP = 11,
  UDX_CAP_GENERAL = 12,
  UDX_CAP_TINTS = 13,
  UDX_CAP_GLOBAL_TRANSFORMS = 14,
  UDX_CAP_FILL_PATH_COLOUR = 15,
  UDX_CAP_MAPPING_MODES = 16,
  UDX_CAP_NESTED_CLIP_PATHS = 17,
  UDX_CAP_OUTLINE = 18,
  UDX_CAP_MASKED_BITMAPS = 19,
  UDX_CAP_COLOUR_BITMAP = 20,
  UDX_CAP_GLYPH_RUNS = 21,
  UDX_CAP_RELATIVE_TILES = 22,
  UDX_CAP_STREAM_TEXT_ONLY = 23,
};

// The paint style of a drawn object.  fill and outline null for none; lens
// null for none; contents non-zero when the client draws the interior
// itself (DrawContents).
struct UdxStyle {
  FillRecord* fill;
  OutlineRecord* outline;
  UdxLens* lens;
  int32_t reserved;
  uintptr_t contents;
};

// Window origin, window extent, viewport origin, viewport extent.
struct UdxViewMapping {
  int32_t windowOrgX, windowOrgY;
  int32_t windowExtX, windowExtY;
  int32_t viewportOrgX, viewportOrgY;
  int32_t viewportExtX, viewportExtY;
};

class UdxDevice : public UdxClipDevice {
 public:
  UdxDevice();
  explicit UdxDevice(UdxDeviceHandle* owner);
  // Destroys the next device, and with it the rest of the chain behind
  // this one.  A device that must outlive its successor is unlinked first
  // (RemoveNext).
  virtual ~UdxDevice();

  UdxDevice(const UdxDevice&) = delete;
  UdxDevice& operator=(const UdxDevice&) = delete;

  UdxDeviceHandle* Owner() const { return owner_; }
  UdxDevice* Next() const { return next_; }
  // Links a device behind this one without touching the old next device.
  void SetNext(UdxDevice* next) { next_ = next; }
  void SetOwner(UdxDeviceHandle* owner) { owner_ = owner; }

  // The operations, in their fixed order.
  virtual void Abort();
  virtual UdxDevice* CloneOnto(UdxDevice* target);
  virtual int32_t IsVisible(const RECT* bounds);
  virtual int32_t GetObjectCount();
  virtual void SetObjectCount(int32_t count);
  virtual int32_t BeginTextObject(int32_t* textObject);
  virtual int32_t EndTextObject();
  virtual int32_t BeginTextGroup(const UdxStyle* style, const XfMatrix* transform, const RECT* bounds);
  virtual int32_t EndTextGroup();
  virtual int32_t SetCharStyle(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size, int32_t angle);
  virtual int32_t DrawChar(uint32_t code, const POINT* position);
  virtual int32_t DrawChars(int32_t count, const uint16_t* codes, const POINT* positions);
  // length < 0: the text ends with a zero byte.
  virtual int32_t DrawString(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size, int32_t angle,
                             const XfMatrix* transform, const POINT* positions, const char* text, int32_t length,
                             const RECT* bounds);
  // count < 0: the codes end with a zero code.
  virtual int32_t DrawWideText(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size, int32_t angle,
                               const XfMatrix* transform, const POINT* positions, const uint16_t* codes,
                               int32_t count, const RECT* bounds);
  virtual int32_t SetTextPaint(const UdxStyle* style);
  // extent may be null; devices that measure what they draw write its
  // bounds there.
  virtual int32_t DrawPath(const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types,
                           const RECT* bounds, RECT* extent);
  virtual int32_t DrawBitmap(const UdxStyle* style, ImageObject* image, int32_t kind, const RECT* imageRect,
                             const XfMatrix* transform, const RECT* crop, int32_t render, int32_t extra);
  virtual int32_t Clear(int32_t reserved, const ColourRecord* colour);
  virtual int32_t DrawRectangle(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height,
                                int32_t radius, int32_t rotation, const RECT* bounds, RECT* extent);
  virtual int32_t DrawEllipse(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height,
                              int32_t startAngle, int32_t endAngle, int32_t pie, int32_t rotation, const RECT* bounds,
                              RECT* extent);
  int32_t AddClipRegion(const UdxClipRegion* region, int32_t mode, int32_t allowEmulation) override;
  int32_t RemoveLastClipRegion() override;
  virtual int32_t SetClipPath(const UdxClipRegion* region);
  virtual int32_t ClearClipping();
  int32_t GetClipLevel() override;
  virtual int32_t IsClipped();
  virtual UdxDevice* GetBackEnd();
  virtual int32_t PushTint(const ColourEffect* tint);
  virtual int32_t PopTint();
  // null suspends the effects until the matching pop.
  virtual int32_t PushColourEffect(const ColourEffect* effect);
  virtual int32_t PushColourEffects(const ColourEffectList* effects);
  virtual int32_t PopColourEffects(int32_t count);
  virtual UdxDevice* FindTintFilter();
  // corners: the two points the rectangle's corners map to.
  virtual int32_t PushMappingMode(const RECT* window, const POINT* corners);
  virtual int32_t PopMappingMode();
  virtual int32_t QueryCapability(int32_t capability, const void* argument);
  virtual int32_t BeginPage();
  virtual int32_t EndPage();
  virtual int32_t BeginLayer(const UdxLayerRecord* layer);
  virtual int32_t EndLayer();
  virtual int32_t BeginGroup();
  virtual int32_t EndGroup();
  virtual int32_t Comment(const void* data, int32_t length);
  virtual int32_t SetThumbnail(const void* data, int32_t size);
  virtual int32_t DrawEmbedded(ByteStream* stream);
  virtual int32_t BeginSource(uintptr_t key, int32_t* index);
  virtual int32_t EndSource(int32_t index);
  virtual void ReleaseObject(uintptr_t object);
  virtual int32_t IsValid();
  virtual int32_t GetDeviceType();
  virtual void ToDevice(int32_t count, const POINT* logical, POINT* device);
  virtual void FromDevice(int32_t count, const POINT* device, POINT* logical);
  virtual int32_t RoundToDeviceUnits(const POINT* origin, POINT* point);
  virtual int32_t GetThinLineLimit();
  virtual int32_t GetFountainSteps();
  // oldPlayer may be null.
  virtual int32_t SetProcedurePlayer(const UdxProcedurePlayer* player, UdxProcedurePlayer* oldPlayer);
  virtual int32_t ReservedCall(int32_t word);
  virtual int32_t AddGlobalTransform(const XfMatrix* transform);
  virtual int32_t RestoreLastGlobalTransform();
  virtual UdxDevice* FindTransformFilter();
  virtual int32_t BeginTextStream(int32_t kind);
  virtual int32_t EndTextStream();
  virtual int32_t TextFrame(const UdxTextFrameRecord* frame, int32_t x, int32_t y, const XfMatrix* transform);
  virtual int32_t BeginParagraph(const UdxParagraph* paragraph);
  virtual int32_t EndParagraph();
  virtual int32_t CharInfo(const UdxCharInfoRecord* info);
  virtual int32_t Characters(int32_t count, const uint16_t* infoNumbers, const uint32_t* codes);
  virtual int32_t ExpandsProcedures();
  virtual int32_t FillPolygons(const POINT* points, int32_t count, const ColourRecord* colour);
  virtual int32_t StrokePolyline(const POINT* points, int32_t count, const ColourRecord* colour);
  virtual int32_t FillPathColour(const POINT* points, const BYTE* types, int32_t count, const ColourRecord* colour);
  virtual int32_t StrokePathColour(const POINT* points, const BYTE* types, int32_t count, const ColourRecord* colour);
  virtual int32_t FillPathBitmap(HANDLE dib, const UdxTileCell* cell, int32_t count, const POINT* points,
                                 const BYTE* types, const ColourRecord* foreground, const ColourRecord* background,
                                 const RECT* bounds);
  virtual int32_t DrawBitmapRect(ImageObject* image, int32_t count, const POINT* points, const BYTE* types,
                                 const ColourRecord* foreground, const ColourRecord* background, const RECT* rect);
  virtual int32_t DrawPrimitive(const UdxStyle* style, ImageObject* image, int32_t kind, int32_t count,
                                const POINT* points, const BYTE* types, const RECT* imageRect, const RECT* crop,
                                const XfMatrix* transform, int32_t extra);
  virtual UdxDevice* CreateBitmapDevice(const FillRecord* pattern);
  virtual int32_t InheritState(UdxDevice* device);
  virtual int32_t DestroyBitmapDevice(UdxDevice* device);
  virtual RasterBitmap* DetachBitmap(UdxDevice* device);
  virtual int32_t DrawRasterBitmap(RasterBitmap* bitmap, const UdxTileCell* cell, int32_t count, const POINT* points,
                                   const BYTE* types, const RECT* bounds, int32_t unused);
  virtual int32_t FreeBitmap(RasterBitmap* bitmap);
  virtual int32_t DrawPatternContents(uintptr_t contents);
  virtual int32_t WriteRaw(const char* text, int32_t unused);
  virtual int32_t SetPolyFillMode(int32_t mode);
  virtual int32_t RestorePolyFillMode();
  virtual int32_t SetHalftoneScreen(const UdxHalftoneScreen* screen);
  virtual int32_t ClearHalftoneScreen();
  // 0 stops an emulation loop.
  virtual int32_t DrawContents(uintptr_t contents);
  virtual int32_t DrawFillContents(uintptr_t contents);
  virtual int32_t RenderNested(void* target, uintptr_t argument);

  // Chain building (not part of the forwarded interface).
  // The filter takes this device's owner and next; it becomes the next.
  void InsertAfter(UdxDevice* filter);
  // Unlinks and returns the device behind this one (its own next is
  // cleared), or null.
  UdxDevice* RemoveNext();
  // The device of the owner's chain whose next is this one; null when this
  // device is not in that chain or has no owner.
  UdxDevice* FindPrevious();
  // The last device of the owner's chain (this one's when it has no owner).
  UdxDevice* FindLast();
  // Points the block at this device's RenderNested; keeps the fourth
  // callback; 1.
  int32_t InitProcedurePlayer(UdxProcedurePlayer* player);
  // (first word, second word, context device) -> that device's
  // RenderNested of the two words.
  static int32_t NestedRenderCallback(void* first, uintptr_t second, void* context);

 protected:
  UdxDeviceHandle* owner_ = nullptr;
  UdxDevice* next_ = nullptr;
};
