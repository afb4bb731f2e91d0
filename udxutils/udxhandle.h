// The device handle at the head of every chain, and the factory that
// builds a chain from a device type and a parameter record.  The handle
// counts drawn objects, refuses drawing after an abort, and inserts or
// removes filters directly behind itself on demand (containers, clip
// recording, path lists, tints, colour effects, global transforms,
// mapping modes).
#pragma once

#include <cstdint>

#include "udxutils/udxdevice.h"

class UdxPathList;
class UdxPathRecorder;

enum UDX_DEVICE_TYPE : int32_t {
  UDX_DEVICE_GDI = 1,
  UDX_DEVICE_GDI_SIMPLE = 2,
  UDX_DEVICE_BMX = 9,
  UDX_DEVICE_BMF = 10,
  UDX_DEVICE_RASTER = 11,
  UDX_DEVICE_CALLBACK = 12,
  UDX_DEVICE_DC = 13,
  UDX_DEVICE_RESOURCE = 14,
  UDX_DEVICE_POSTSCRIPT = 15,
  UDX_DEVICE_PRINT = 16,
  UDX_DEVICE_RESOURCE2 = 18,
  UDX_DEVICE_DC_EX = 19,
  UDX_DEVICE_PREVIEW = 20,
  UDX_DEVICE_GDI_UNCULLED = 21,
};

constexpr int32_t kUdxDefaultMiterLimit = 45000000;

class UdxDeviceHandle : public UdxDevice {
 public:
  // The factory: the back end for the type, then the clip filter and the
  // complex-object filter when the back end lacks what they stand in for.
  // A type without a back end leaves the chain empty.
  UdxDeviceHandle(int32_t type, void* params);
  // A handle with an empty chain (type 0), as CloneOnto makes it.
  UdxDeviceHandle();

  int32_t Type() const { return type_; }
  int32_t IsAborted() const { return aborted_; }
  int32_t IsRecording() const { return recording_; }
  // The miter limit the factory took from the parameter record.
  int32_t MiterLimit() const { return miterLimit_; }

  void Abort() override;
  UdxDevice* CloneOnto(UdxDevice* target) override;
  int32_t GetObjectCount() override;
  void SetObjectCount(int32_t count) override;
  int32_t GetDeviceType() override;
  int32_t BeginTextObject(int32_t* textObject) override;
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
  int32_t DrawPath(const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types, const RECT* bounds,
                   RECT* extent) override;
  int32_t DrawBitmap(const UdxStyle* style, ImageObject* image, int32_t kind, const RECT* imageRect,
                     const XfMatrix* transform, const RECT* crop, int32_t render, int32_t extra) override;
  int32_t DrawRectangle(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height, int32_t radius,
                        int32_t rotation, const RECT* bounds, RECT* extent) override;
  int32_t DrawEllipse(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height,
                      int32_t startAngle, int32_t endAngle, int32_t pie, int32_t rotation, const RECT* bounds,
                      RECT* extent) override;
  int32_t RemoveLastClipRegion() override;
  int32_t ClearClipping() override;
  int32_t PushTint(const ColourEffect* tint) override;
  int32_t PopTint() override;
  int32_t PushMappingMode(const RECT* window, const POINT* corners) override;
  int32_t PopMappingMode() override;
  int32_t BeginPage() override;
  int32_t EndPage() override;
  int32_t EndLayer() override;
  int32_t BeginGroup() override;
  int32_t EndGroup() override;
  int32_t Comment(const void* data, int32_t length) override;
  int32_t SetThumbnail(const void* data, int32_t size) override;
  int32_t DrawEmbedded(ByteStream* stream) override;
  int32_t BeginSource(uintptr_t key, int32_t* index) override;
  int32_t EndSource(int32_t index) override;
  int32_t AddGlobalTransform(const XfMatrix* transform) override;
  int32_t RestoreLastGlobalTransform() override;
  int32_t BeginTextStream(int32_t kind) override;
  int32_t EndTextStream() override;
  int32_t TextFrame(const UdxTextFrameRecord* frame, int32_t x, int32_t y, const XfMatrix* transform) override;
  int32_t BeginParagraph(const UdxParagraph* paragraph) override;
  int32_t EndParagraph() override;
  int32_t Characters(int32_t count, const uint16_t* infoNumbers, const uint32_t* codes) override;

  // Reached only through the plain entry points.
  // The bounds are built from the centre and size when null.
  int32_t DrawRectangleAt(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height,
                          const RECT* bounds, RECT* extent);
  int32_t DrawRectPath(const UdxStyle* style, const RECT* rect, const RECT* bounds, RECT* extent);
  int32_t DrawEllipseInRect(const UdxStyle* style, const RECT* rect, const RECT* bounds, RECT* extent);
  // AddClipRegion with emulation allowed, refused after an abort.
  int32_t AddClip(const UdxClipRegion* region, int32_t mode);
  // Inserts a tint filter on a copy of the list.
  int32_t PushColourEffectList(const ColourEffectList* effects);
  int32_t BeginClipRecording(UdxPathList* list);
  int32_t EndClipRecording();
  int32_t PushClipList(const UdxPathList* list);

 private:
  // The three questions that decide whether mapping modes go to the chain.
  bool ChainTakesMappingModes();
  // Unlinks and destroys a filter that stands anywhere in the chain.
  void UnlinkAndDestroy(UdxDevice* filter);

  int32_t type_ = 0;
  int32_t aborted_ = 0;
  int32_t counter_ = 0;
  int32_t recording_ = 0;
  int32_t copyRecorded_ = 0;
  UdxPathRecorder* recorder_ = nullptr;
  int32_t miterLimit_ = kUdxDefaultMiterLimit;
};

// A handle for the type, or null when the type has no back end, anything
// could not be made, or the chain answers IsValid with 0 (what was built
// is destroyed then).
UdxDeviceHandle* UdxCreateDevice(int32_t type, void* params);
// Destroys the handle (may be null) and its whole chain, then compacts the
// run-time heap; returns the compaction's result (0).  A back end that
// completes its output on destruction (the BMX writer) still finishes it.
int32_t UdxDestroyDevice(UdxDeviceHandle* handle);
// The same for callers that need to know whether that output was
// completed: returns the finisher's result (0 for a type without one).
int32_t UdxCloseDevice(UdxDeviceHandle* handle);

// The miter limit the factory gives the clip and complex-object filters of
// a chain of that type on that record (the default for types whose record
// carries none).
int32_t UdxFactoryMiterLimit(int32_t type, void* params);
// The print job's libraries register how the limit is read from the
// records of types 15, 16 and 20 (the job's device parameters); other
// types are refused (null).  Returns the reader registered before.
typedef int32_t (*UdxMiterLimitReader)(int32_t type, void* params);
UdxMiterLimitReader UdxRegisterMiterLimitReader(int32_t type, UdxMiterLimitReader reader);

// A back end whose output is completed when it is destroyed registers how
// to finish it: UdxDestroyDevice runs the finisher on the chain's last
// device before destroying the chain; UdxCloseDevice returns its result.  Returns the
// finisher registered before; null removes the entry.
typedef int32_t (*UdxBackEndFinisher)(UdxDevice* backEnd);
UdxBackEndFinisher UdxRegisterBackEndFinisher(int32_t type, UdxBackEndFinisher finisher);

// The back end for a device type, made with the handle as owner; null for
// a type without one.  The factory's first step.
UdxDevice* UdxNewBackEnd(int32_t type, UdxDeviceHandle* owner, void* params);

// Back ends that live in libraries above this one (the GDI, print,
// PostScript, resource, raster and metafile devices) register their maker
// for their type numbers.  Types 3-8 and 17 never have one (refused, null).
// Returns the maker registered before; a null maker removes the entry.
typedef UdxDevice* (*UdxBackEndMaker)(int32_t type, UdxDeviceHandle* owner, void* params);
UdxBackEndMaker UdxRegisterBackEnd(int32_t type, UdxBackEndMaker maker);
