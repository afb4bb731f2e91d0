// The plain entry points: start and stop, and one call per operation on
// the device handle.
#include "udxutils/udxentry.h"

#include "gdiutils/gdudc.h"
#include "raster/rbbmp.h"
#include "udxutils/udxraster.h"

namespace {

// The path-rendering and picture services the layer starts with itself.
UdxServiceHooks RealServices() {
  // The lambdas capture nothing, so they convert to plain function pointers, and they give each
  // service the same shape whatever it returns.
  UdxServiceHooks h{};
  h.gduStartup = [] { GduStartup(); };
  h.gduShutdown = [] { GduShutdown(); };
  h.bmpOpen = [] { BmpOpen(); };
  h.bmpClose = [] { BmpClose(); };
  return h;
}

// Starts not yet matched by a stop. It is a plain integer, so callers on several threads must take
// turns.
int32_t g_startCount = 0;
UdxServiceHooks g_services = RealServices();

// A null hook is skipped, so a hook block may be filled in only partly.
void Call(void (*hook)()) {
  if (hook) hook();
}

}  // namespace

// Copies the block; null puts the real services back. Swap hooks only while the start count is 0,
// or the services started through one block are stopped through another.
void UdxSetServiceHooks(const UdxServiceHooks* hooks) {
  if (hooks)
    g_services = *hooks;
  else
    g_services = RealServices();
}
const UdxServiceHooks& UdxGetServiceHooks() { return g_services; }

// The raster connection is made on each call, the service hooks run only on the first. Two starts
// bring the count to 2; the first stop then only lowers it to 1, and the second runs the shutdown
// hooks.
int32_t UdxStartup() {
  UdxConnectRaster();
  if (g_startCount == 0) {
    Call(g_services.gduStartup);
    Call(g_services.bmpOpen);
  }
  // Raised after the hooks, so a hook that asks UdxStartupCount during the first start still sees
  // 0.
  ++g_startCount;
  // Start and stop return 1 in every case, unlike the drawing calls below, where 0 is success.
  return 1;
}

// A stop without a start does nothing.
int32_t UdxShutdown() {
  // Keeps the count from falling below 0; at -1 the next start would miss the zero test and leave
  // the services unstarted.
  if (g_startCount <= 0) return 1;
  // Tested before the count is lowered, so the hooks run while it is still 1.
  if (g_startCount == 1) {
    Call(g_services.gduShutdown);
    Call(g_services.bmpClose);
  }
  --g_startCount;
  return 1;
}

int32_t UdxStartupCount() { return g_startCount; }

// The forwarding calls from here on use h without testing it, so the caller must pass a live
// handle. They keep no state of their own and return the handle's answer unchanged.
int32_t UdxGetDeviceType(UdxDeviceHandle* h) { return h->GetDeviceType(); }
int32_t UdxIsVisible(UdxDeviceHandle* h, const RECT* bounds) { return h->IsVisible(bounds); }
int32_t UdxGetObjectCount(UdxDeviceHandle* h) { return h->GetObjectCount(); }
void UdxSetObjectCount(UdxDeviceHandle* h, int32_t count) { h->SetObjectCount(count); }
void UdxAbort(UdxDeviceHandle* h) { h->Abort(); }
// Nothing here checks pairing or order. In the driver's own text methods the order is object,
// group, character style, characters, then group end and object end, and a failed begin gets no
// matching end.
int32_t UdxBeginTextObject(UdxDeviceHandle* h, int32_t* textObject) { return h->BeginTextObject(textObject); }
int32_t UdxEndTextObject(UdxDeviceHandle* h) { return h->EndTextObject(); }
int32_t UdxBeginTextGroup(UdxDeviceHandle* h, const UdxStyle* style, const XfMatrix* transform, const RECT* bounds) {
  return h->BeginTextGroup(style, transform, bounds);
}
int32_t UdxEndTextGroup(UdxDeviceHandle* h) { return h->EndTextGroup(); }
int32_t UdxSetCharStyle(UdxDeviceHandle* h, const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size,
                        int32_t angle) {
  return h->SetCharStyle(style, face, styleWord, size, angle);
}
int32_t UdxDrawChar(UdxDeviceHandle* h, uint32_t code, const POINT* position) {
  // A single character goes out as a run of one, so it takes the DrawChars route and not DrawChar.
  // Only the low 16 bits are kept: 0x10041 becomes 0x0041. The code lives on this call's stack, so
  // a device must not hold on to the pointer.
  uint16_t one = static_cast<uint16_t>(code & 0xFFFF);
  return h->DrawChars(1, &one, position);
}
// Both arrays need count entries, since the driver base reads one position for each code.
int32_t UdxDrawChars(UdxDeviceHandle* h, int32_t count, const uint16_t* codes, const POINT* positions) {
  return h->DrawChars(count, codes, positions);
}
int32_t UdxDrawStringStub(UdxDeviceHandle*, const UdxStyle*, int32_t, uint32_t, int32_t, int32_t, const XfMatrix*,
                          const POINT*, const char*, int32_t, const RECT*) {
  return 0;
}
// The codes are already 16-bit characters, so no code page is involved, and positions needs one
// entry per code.
int32_t UdxDrawWideText(UdxDeviceHandle* h, const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size,
                        int32_t angle, const XfMatrix* transform, const POINT* positions, const uint16_t* codes,
                        int32_t count, const RECT* bounds) {
  return h->DrawWideText(style, face, styleWord, size, angle, transform, positions, codes, count, bounds);
}
int32_t UdxDrawPath(UdxDeviceHandle* h, const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types,
                    const RECT* bounds, RECT* extent) {
  return h->DrawPath(style, count, points, types, bounds, extent);
}
int32_t UdxDrawBitmap(UdxDeviceHandle* h, const UdxStyle* style, ImageObject* image, int32_t kind,
                      const RECT* imageRect, const XfMatrix* transform, const RECT* crop, int32_t render,
                      int32_t extra) {
  return h->DrawBitmap(style, image, kind, imageRect, transform, crop, render, extra);
}
int32_t UdxDrawRectangle(UdxDeviceHandle* h, const UdxStyle* style, int32_t cx, int32_t cy, int32_t width,
                         int32_t height, int32_t radius, int32_t rotation, const RECT* bounds, RECT* extent) {
  return h->DrawRectangle(style, cx, cy, width, height, radius, rotation, bounds, extent);
}
// DrawRectangleAt is not among the operations UdxDevice declares. It takes no corner radius and no
// rotation; use UdxDrawRectangle where either is needed.
int32_t UdxDrawRectangleAt(UdxDeviceHandle* h, const UdxStyle* style, int32_t cx, int32_t cy, int32_t width,
                           int32_t height, const RECT* bounds, RECT* extent) {
  return h->DrawRectangleAt(style, cx, cy, width, height, bounds, extent);
}
int32_t UdxDrawRectPath(UdxDeviceHandle* h, const UdxStyle* style, const RECT* rect, const RECT* bounds,
                        RECT* extent) {
  return h->DrawRectPath(style, rect, bounds, extent);
}
int32_t UdxDrawEllipse(UdxDeviceHandle* h, const UdxStyle* style, int32_t cx, int32_t cy, int32_t width,
                       int32_t height, int32_t startAngle, int32_t endAngle, int32_t pie, int32_t rotation,
                       const RECT* bounds, RECT* extent) {
  return h->DrawEllipse(style, cx, cy, width, height, startAngle, endAngle, pie, rotation, bounds, extent);
}
// Takes a rectangle where UdxDrawEllipse takes centre and size, and has no angles, pie flag or
// rotation.
int32_t UdxDrawEllipseInRect(UdxDeviceHandle* h, const UdxStyle* style, const RECT* rect, const RECT* bounds,
                             RECT* extent) {
  return h->DrawEllipseInRect(style, rect, bounds, extent);
}
// There is no argument here for the allowEmulation choice that AddClipRegion takes; the call goes
// to AddClip instead.
int32_t UdxAddClipRegion(UdxDeviceHandle* h, const UdxClipRegion* region, int32_t mode) {
  return h->AddClip(region, mode);
}
int32_t UdxRemoveLastClipRegion(UdxDeviceHandle* h) { return h->RemoveLastClipRegion(); }
int32_t UdxClearClipping(UdxDeviceHandle* h) { return h->ClearClipping(); }
// Pages, layers and groups are passed on without being counted, so the caller has to match every
// begin with its end.
int32_t UdxBeginPage(UdxDeviceHandle* h) { return h->BeginPage(); }
int32_t UdxEndPage(UdxDeviceHandle* h) { return h->EndPage(); }
int32_t UdxBeginLayer(UdxDeviceHandle* h, const UdxLayerRecord* layer) { return h->BeginLayer(layer); }
int32_t UdxEndLayer(UdxDeviceHandle* h) { return h->EndLayer(); }
int32_t UdxBeginGroup(UdxDeviceHandle* h) { return h->BeginGroup(); }
int32_t UdxEndGroup(UdxDeviceHandle* h) { return h->EndGroup(); }
int32_t UdxComment(UdxDeviceHandle* h, const void* data, int32_t length) { return h->Comment(data, length); }
int32_t UdxSetThumbnail(UdxDeviceHandle* h, const void* data, int32_t size) { return h->SetThumbnail(data, size); }
int32_t UdxDrawEmbedded(UdxDeviceHandle* h, ByteStream* stream) { return h->DrawEmbedded(stream); }
int32_t UdxBeginSource(UdxDeviceHandle* h, uintptr_t key, int32_t* index) { return h->BeginSource(key, index); }
int32_t UdxEndSource(UdxDeviceHandle* h, int32_t index) { return h->EndSource(index); }
// Pass an oldPlayer block when the earlier player has to be put back later; null gives it up.
int32_t UdxSetProcedurePlayer(UdxDeviceHandle* h, const UdxProcedurePlayer* player, UdxProcedurePlayer* oldPlayer) {
  return h->SetProcedurePlayer(player, oldPlayer);
}
int32_t UdxReservedCall(UdxDeviceHandle* h, int32_t word) { return h->ReservedCall(word); }
// The driver base answers UDX_E_NO_DEVICE to this and to the restore, so they succeed only when a
// filter or a derived driver takes them.
int32_t UdxAddGlobalTransform(UdxDeviceHandle* h, const XfMatrix* transform) {
  return h->AddGlobalTransform(transform);
}
int32_t UdxRestoreGlobalTransform(UdxDeviceHandle* h) { return h->RestoreLastGlobalTransform(); }
int32_t UdxBeginTextStream(UdxDeviceHandle* h, int32_t kind) { return h->BeginTextStream(kind); }
int32_t UdxEndTextStream(UdxDeviceHandle* h) { return h->EndTextStream(); }
int32_t UdxTextFrame(UdxDeviceHandle* h, const UdxTextFrameRecord* frame, int32_t x, int32_t y, const XfMatrix* transform) {
  return h->TextFrame(frame, x, y, transform);
}
int32_t UdxBeginParagraph(UdxDeviceHandle* h, const UdxParagraph* paragraph) { return h->BeginParagraph(paragraph); }
int32_t UdxEndParagraph(UdxDeviceHandle* h) { return h->EndParagraph(); }
int32_t UdxCharInfo(UdxDeviceHandle* h, const UdxCharInfoRecord* info) { return h->CharInfo(info); }
// The codes are 32 bits wide here and go on uncut, unlike the 16-bit codes of UdxDrawChars.
int32_t UdxCharacters(UdxDeviceHandle* h, int32_t count, const uint16_t* infoNumbers, const uint32_t* codes) {
  return h->Characters(count, infoNumbers, codes);
}
int32_t UdxExpandsProcedures(UdxDeviceHandle* h) { return h->ExpandsProcedures(); }
int32_t UdxBeginClipRecording(UdxDeviceHandle* h, UdxPathList* list) { return h->BeginClipRecording(list); }
int32_t UdxEndClipRecording(UdxDeviceHandle* h) { return h->EndClipRecording(); }
int32_t UdxPushClipList(UdxDeviceHandle* h, const UdxPathList* list) { return h->PushClipList(list); }
int32_t UdxPushTint(UdxDeviceHandle* h, const ColourEffect* tint) { return h->PushTint(tint); }
// Takes a whole list, while the device operation named PushColourEffect takes a single effect and
// gives null the meaning of a suspension.
int32_t UdxPushColourEffect(UdxDeviceHandle* h, const ColourEffectList* effects) {
  return h->PushColourEffectList(effects);
}
int32_t UdxPopTint(UdxDeviceHandle* h) { return h->PopTint(); }
// Pop only after a push that returned 0. A failed push in the driver base saves nothing, so an
// extra pop would take off the mapping of an outer push.
int32_t UdxPushMappingMode(UdxDeviceHandle* h, const RECT* window, const POINT* corners) {
  return h->PushMappingMode(window, corners);
}
int32_t UdxPopMappingMode(UdxDeviceHandle* h) { return h->PopMappingMode(); }
// No result comes back, and device must have room for count points.
void UdxToDevice(UdxDeviceHandle* h, int32_t count, const POINT* logical, POINT* device) {
  h->ToDevice(count, logical, device);
}
// Source and target swap places compared with UdxToDevice. With the driver base's scale a round
// trip loses the remainder: 5,000 becomes 1 and comes back as 2,540.
void UdxFromDevice(UdxDeviceHandle* h, int32_t count, const POINT* device, POINT* logical) {
  h->FromDevice(count, device, logical);
}
int32_t UdxWriteRaw(UdxDeviceHandle* h, const char* text, int32_t unused) { return h->WriteRaw(text, unused); }
int32_t UdxSetHalftoneScreen(UdxDeviceHandle* h, const UdxHalftoneScreen* screen) {
  return h->SetHalftoneScreen(screen);
}
int32_t UdxClearHalftoneScreen(UdxDeviceHandle* h) { return h->ClearHalftoneScreen(); }
// The device may write through point, so pass a copy where the unrounded value is still needed.
int32_t UdxRoundToDeviceUnits(UdxDeviceHandle* h, const POINT* origin, POINT* point) {
  return h->RoundToDeviceUnits(origin, point);
}
