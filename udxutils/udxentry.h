// The plain entry points of the device layer: start and stop, device
// creation, and one call per drawing operation, each taking the device
// handle first and returning the handle's result unchanged.  The handle is
// not tested: a null or destroyed handle is the caller's fault.
#pragma once

#include <cstdint>

#include "udxutils/udxhandle.h"

// The services the layer starts and stops: by default the path renderer's
// GduStartup / GduShutdown and the picture services' BmpOpen / BmpClose;
// tests put their own.  An entry left null does nothing.
struct UdxServiceHooks {
  void (*gduStartup)();
  void (*gduShutdown)();
  void (*bmpOpen)();
  void (*bmpClose)();
};
void UdxSetServiceHooks(const UdxServiceHooks* hooks);  // null: the real services
const UdxServiceHooks& UdxGetServiceHooks();

// Reference-counted: the first start brings up the path-rendering services
// and then the picture services; the stop that brings the count from 1 to
// 0 takes them down in the same order.  Both return 1.
int32_t UdxStartup();
int32_t UdxShutdown();
int32_t UdxStartupCount();

int32_t UdxGetDeviceType(UdxDeviceHandle* h);
int32_t UdxIsVisible(UdxDeviceHandle* h, const RECT* bounds);
int32_t UdxGetObjectCount(UdxDeviceHandle* h);
void UdxSetObjectCount(UdxDeviceHandle* h, int32_t count);
void UdxAbort(UdxDeviceHandle* h);
int32_t UdxBeginTextObject(UdxDeviceHandle* h, int32_t* textObject);
int32_t UdxEndTextObject(UdxDeviceHandle* h);
int32_t UdxBeginTextGroup(UdxDeviceHandle* h, const UdxStyle* style, const XfMatrix* transform, const RECT* bounds);
int32_t UdxEndTextGroup(UdxDeviceHandle* h);
int32_t UdxSetCharStyle(UdxDeviceHandle* h, const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size,
                        int32_t angle);
// DrawChars of one character: the low 16 bits of the code.
int32_t UdxDrawChar(UdxDeviceHandle* h, uint32_t code, const POINT* position);
int32_t UdxDrawChars(UdxDeviceHandle* h, int32_t count, const uint16_t* codes, const POINT* positions);
// The DrawString that filter plug-ins get: draws nothing, 0.
int32_t UdxDrawStringStub(UdxDeviceHandle* h, const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size,
                          int32_t angle, const XfMatrix* transform, const POINT* positions, const char* text,
                          int32_t length, const RECT* bounds);
int32_t UdxDrawWideText(UdxDeviceHandle* h, const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size,
                        int32_t angle, const XfMatrix* transform, const POINT* positions, const uint16_t* codes,
                        int32_t count, const RECT* bounds);
int32_t UdxDrawPath(UdxDeviceHandle* h, const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types,
                    const RECT* bounds, RECT* extent);
int32_t UdxDrawBitmap(UdxDeviceHandle* h, const UdxStyle* style, ImageObject* image, int32_t kind,
                      const RECT* imageRect, const XfMatrix* transform, const RECT* crop, int32_t render,
                      int32_t extra);
int32_t UdxDrawRectangle(UdxDeviceHandle* h, const UdxStyle* style, int32_t cx, int32_t cy, int32_t width,
                         int32_t height, int32_t radius, int32_t rotation, const RECT* bounds, RECT* extent);
int32_t UdxDrawRectangleAt(UdxDeviceHandle* h, const UdxStyle* style, int32_t cx, int32_t cy, int32_t width,
                           int32_t height, const RECT* bounds, RECT* extent);
int32_t UdxDrawRectPath(UdxDeviceHandle* h, const UdxStyle* style, const RECT* rect, const RECT* bounds,
                        RECT* extent);
int32_t UdxDrawEllipse(UdxDeviceHandle* h, const UdxStyle* style, int32_t cx, int32_t cy, int32_t width,
                       int32_t height, int32_t startAngle, int32_t endAngle, int32_t pie, int32_t rotation,
                       const RECT* bounds, RECT* extent);
int32_t UdxDrawEllipseInRect(UdxDeviceHandle* h, const UdxStyle* style, const RECT* rect, const RECT* bounds,
                             RECT* extent);
int32_t UdxAddClipRegion(UdxDeviceHandle* h, const UdxClipRegion* region, int32_t mode);
int32_t UdxRemoveLastClipRegion(UdxDeviceHandle* h);
int32_t UdxClearClipping(UdxDeviceHandle* h);
int32_t UdxBeginPage(UdxDeviceHandle* h);
int32_t UdxEndPage(UdxDeviceHandle* h);
int32_t UdxBeginLayer(UdxDeviceHandle* h, const UdxLayerRecord* layer);
int32_t UdxEndLayer(UdxDeviceHandle* h);
int32_t UdxBeginGroup(UdxDeviceHandle* h);
int32_t UdxEndGroup(UdxDeviceHandle* h);
int32_t UdxComment(UdxDeviceHandle* h, const void* data, int32_t length);
int32_t UdxSetThumbnail(UdxDeviceHandle* h, const void* data, int32_t size);
int32_t UdxDrawEmbedded(UdxDeviceHandle* h, ByteStream* stream);
int32_t UdxBeginSource(UdxDeviceHandle* h, uintptr_t key, int32_t* index);
int32_t UdxEndSource(UdxDeviceHandle* h, int32_t index);
int32_t UdxSetProcedurePlayer(UdxDeviceHandle* h, const UdxProcedurePlayer* player, UdxProcedurePlayer* oldPlayer);
int32_t UdxReservedCall(UdxDeviceHandle* h, int32_t word);
int32_t UdxAddGlobalTransform(UdxDeviceHandle* h, const XfMatrix* transform);
int32_t UdxRestoreGlobalTransform(UdxDeviceHandle* h);
int32_t UdxBeginTextStream(UdxDeviceHandle* h, int32_t kind);
int32_t UdxEndTextStream(UdxDeviceHandle* h);
int32_t UdxTextFrame(UdxDeviceHandle* h, const UdxTextFrameRecord* frame, int32_t x, int32_t y, const XfMatrix* transform);
int32_t UdxBeginParagraph(UdxDeviceHandle* h, const UdxParagraph* paragraph);
int32_t UdxEndParagraph(UdxDeviceHandle* h);
int32_t UdxCharInfo(UdxDeviceHandle* h, const UdxCharInfoRecord* info);
int32_t UdxCharacters(UdxDeviceHandle* h, int32_t count, const uint16_t* infoNumbers, const uint32_t* codes);
int32_t UdxExpandsProcedures(UdxDeviceHandle* h);
int32_t UdxBeginClipRecording(UdxDeviceHandle* h, UdxPathList* list);
int32_t UdxEndClipRecording(UdxDeviceHandle* h);
int32_t UdxPushClipList(UdxDeviceHandle* h, const UdxPathList* list);
int32_t UdxPushTint(UdxDeviceHandle* h, const ColourEffect* tint);
int32_t UdxPushColourEffect(UdxDeviceHandle* h, const ColourEffectList* effects);
int32_t UdxPopTint(UdxDeviceHandle* h);
int32_t UdxPushMappingMode(UdxDeviceHandle* h, const RECT* window, const POINT* corners);
int32_t UdxPopMappingMode(UdxDeviceHandle* h);
void UdxToDevice(UdxDeviceHandle* h, int32_t count, const POINT* logical, POINT* device);
void UdxFromDevice(UdxDeviceHandle* h, int32_t count, const POINT* device, POINT* logical);
int32_t UdxWriteRaw(UdxDeviceHandle* h, const char* text, int32_t unused);
int32_t UdxSetHalftoneScreen(UdxDeviceHandle* h, const UdxHalftoneScreen* screen);
int32_t UdxClearHalftoneScreen(UdxDeviceHandle* h);
int32_t UdxRoundToDeviceUnits(UdxDeviceHandle* h, const POINT* origin, POINT* point);
