// The callback device: a caller's function table as a back end.
#include "udxutils/udxcallback.h"

#include <new>

// Calls the entry with the user data when the table has it, else the
// driver base's operation on this device.
#define UDX_CALLBACK(entry, base, ...)                                  \
  do {                                                                  \
    if (table_ && table_->entry) return table_->entry(table_->userData, ##__VA_ARGS__); \
    return base;                                                        \
  } while (0)

// Turns device operations into calls through a caller's function table, so a set of plain
// functions can serve as the end of a device chain. Construction stores the table's address and
// runs entry 0. After that an operation looks up its entry at the moment of the call, hands it the
// table's user data and returns its answer unchanged. Where the entry or the whole table is null,
// the driver base runs on this same object, so the simpler operations it breaks the work into come
// back through these overrides. Deletion runs entry 1.
UdxCallbackDevice::UdxCallbackDevice(UdxDeviceHandle* owner, const UdxCallbackTable* table)
    : UdxDriver(owner), table_(table) {
  // Runs after the driver base is built but before the creator holds the device pointer, so entry
  // 0 learns only its user data. Its result is dropped and cannot make the construction fail.
  if (table_ && table_->construct) table_->construct(table_->userData);
}

UdxCallbackDevice::~UdxCallbackDevice() {
  // The table is read once more here, so it has to outlive the delete and not just the last
  // drawing call. The driver base's destructor follows this body.
  if (table_ && table_->destruct) table_->destruct(table_->userData);
}

// Handing back the target leaves this device out of a cloned chain, so entries 0 and 1 do not run
// again on behalf of a clone.
UdxDevice* UdxCallbackDevice::CloneOnto(UdxDevice* target) { return target; }
// Fixed, not asked of the table; it is the type number the factory uses for
// UdxCreateCallbackDevice.
int32_t UdxCallbackDevice::GetDeviceType() { return 12; }

// allowEmulation counts only on the way to the driver base; a table that has entry 2 is not told
// whether emulation was allowed.
int32_t UdxCallbackDevice::AddClipRegion(const UdxClipRegion* region, int32_t mode, int32_t allowEmulation) {
  // The entry gets the region and the mode only.
  UDX_CALLBACK(addClipRegion, UdxDriver::AddClipRegion(region, mode, allowEmulation), region, mode);
}
// The opening and closing entries are looked up separately. A table with beginLayer but no
// endLayer gets the opening, while the closing goes to a driver base that never saw it. Groups,
// pages, text groups, text objects, text streams and paragraphs work the same way.
int32_t UdxCallbackDevice::BeginLayer(const UdxLayerRecord* layer) {
  UDX_CALLBACK(beginLayer, UdxDriver::BeginLayer(layer), layer);
}
// With nothing after the fallback argument, the ## in the macro drops the comma and the entry is
// called with the user data alone.
int32_t UdxCallbackDevice::BeginGroup() { UDX_CALLBACK(beginGroup, UdxDriver::BeginGroup()); }
int32_t UdxCallbackDevice::BeginPage() { UDX_CALLBACK(beginPage, UdxDriver::BeginPage()); }
int32_t UdxCallbackDevice::BeginTextGroup(const UdxStyle* style, const XfMatrix* transform, const RECT* bounds) {
  UDX_CALLBACK(beginTextGroup, UdxDriver::BeginTextGroup(style, transform, bounds), style, transform, bounds);
}
int32_t UdxCallbackDevice::BeginTextObject(int32_t* textObject) {
  UDX_CALLBACK(beginTextObject, UdxDriver::BeginTextObject(textObject), textObject);
}
// A table that cannot do something has to supply entry 8 and say so itself, since a missing entry
// promises it.
int32_t UdxCallbackDevice::QueryCapability(int32_t capability, const void* argument) {
  // Without the entry the answer is the chain end's: 1 for everything.
  UDX_CALLBACK(queryCapability, 1, capability, argument);
}
int32_t UdxCallbackDevice::ClearClipping() { UDX_CALLBACK(clearClipping, UdxDriver::ClearClipping()); }
int32_t UdxCallbackDevice::Comment(const void* data, int32_t length) {
  UDX_CALLBACK(comment, UdxDriver::Comment(data, length), data, length);
}
// Covers a single character. DrawChars has neither an override nor an entry, so a run of
// characters starts in UdxDriver::DrawChars whatever the table holds.
int32_t UdxCallbackDevice::DrawChar(uint32_t code, const POINT* position) {
  UDX_CALLBACK(drawChar, UdxDriver::DrawChar(code, position), code, position);
}
int32_t UdxCallbackDevice::DrawBitmap(const UdxStyle* style, ImageObject* image, int32_t kind, const RECT* imageRect,
                                      const XfMatrix* transform, const RECT* crop, int32_t render, int32_t extra) {
  UDX_CALLBACK(drawBitmap, UdxDriver::DrawBitmap(style, image, kind, imageRect, transform, crop, render, extra), style,
               image, kind, imageRect, transform, crop, render, extra);
}
// extent is not touched here: when entry 14 takes the call, filling it is left to that entry.
int32_t UdxCallbackDevice::DrawEllipse(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height,
                                       int32_t startAngle, int32_t endAngle, int32_t pie, int32_t rotation,
                                       const RECT* bounds, RECT* extent) {
  UDX_CALLBACK(drawEllipse,
               UdxDriver::DrawEllipse(style, cx, cy, width, height, startAngle, endAngle, pie, rotation, bounds, extent),
               style, cx, cy, width, height, startAngle, endAngle, pie, rotation, bounds, extent);
}
int32_t UdxCallbackDevice::EndLayer() { UDX_CALLBACK(endLayer, UdxDriver::EndLayer()); }
int32_t UdxCallbackDevice::EndGroup() { UDX_CALLBACK(endGroup, UdxDriver::EndGroup()); }
int32_t UdxCallbackDevice::EndPage() { UDX_CALLBACK(endPage, UdxDriver::EndPage()); }
int32_t UdxCallbackDevice::EndTextGroup() { UDX_CALLBACK(endTextGroup, UdxDriver::EndTextGroup()); }
int32_t UdxCallbackDevice::EndTextObject() { UDX_CALLBACK(endTextObject, UdxDriver::EndTextObject()); }
// count stands ahead of the points here, whereas FillPathColour and StrokePathColour take it after
// the types.
int32_t UdxCallbackDevice::DrawPath(const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types,
                                    const RECT* bounds, RECT* extent) {
  UDX_CALLBACK(drawPath, UdxDriver::DrawPath(style, count, points, types, bounds, extent), style, count, points, types,
               bounds, extent);
}
// The answer decides what gets drawn: UdxDrawGlyphOutlines, for one, skips a glyph when the device
// it draws on returns 0 here.
int32_t UdxCallbackDevice::IsVisible(const RECT* bounds) {
  UDX_CALLBACK(isVisible, UdxDriver::IsVisible(bounds), bounds);
}
int32_t UdxCallbackDevice::DrawRectangle(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height,
                                         int32_t radius, int32_t rotation, const RECT* bounds, RECT* extent) {
  UDX_CALLBACK(drawRectangle, UdxDriver::DrawRectangle(style, cx, cy, width, height, radius, rotation, bounds, extent),
               style, cx, cy, width, height, radius, rotation, bounds, extent);
}
int32_t UdxCallbackDevice::RemoveLastClipRegion() {
  UDX_CALLBACK(removeLastClipRegion, UdxDriver::RemoveLastClipRegion());
}
int32_t UdxCallbackDevice::SetCharStyle(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size,
                                        int32_t angle) {
  UDX_CALLBACK(setCharStyle, UdxDriver::SetCharStyle(style, face, styleWord, size, angle), style, face, styleWord,
               size, angle);
}
// Byte strings and 16-bit text have separate entries. With only drawWideText set, this call still
// goes to the driver base and not straight to entry 26.
int32_t UdxCallbackDevice::DrawString(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size,
                                      int32_t angle, const XfMatrix* transform, const POINT* positions,
                                      const char* text, int32_t length, const RECT* bounds) {
  UDX_CALLBACK(drawString,
               UdxDriver::DrawString(style, face, styleWord, size, angle, transform, positions, text, length, bounds),
               style, face, styleWord, size, angle, transform, positions, text, length, bounds);
}
int32_t UdxCallbackDevice::DrawWideText(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size,
                                        int32_t angle, const XfMatrix* transform, const POINT* positions,
                                        const uint16_t* codes, int32_t count, const RECT* bounds) {
  UDX_CALLBACK(drawWideText,
               UdxDriver::DrawWideText(style, face, styleWord, size, angle, transform, positions, codes, count, bounds),
               style, face, styleWord, size, angle, transform, positions, codes, count, bounds);
}
int32_t UdxCallbackDevice::SetThumbnail(const void* data, int32_t size) {
  UDX_CALLBACK(setThumbnail, UdxDriver::SetThumbnail(data, size), data, size);
}
// When the entry takes the call the base does not run, so the base does not learn of the new
// player, and whatever oldPlayer receives comes from the entry. ExpandsProcedures looks up its own
// entry, so without that one the base answers unaware of the player.
int32_t UdxCallbackDevice::SetProcedurePlayer(const UdxProcedurePlayer* player, UdxProcedurePlayer* oldPlayer) {
  UDX_CALLBACK(setProcedurePlayer, UdxDriver::SetProcedurePlayer(player, oldPlayer), player, oldPlayer);
}
int32_t UdxCallbackDevice::ExpandsProcedures() { UDX_CALLBACK(expandsProcedures, UdxDriver::ExpandsProcedures()); }
// Separate from DriverReservedCall, which this class leaves to the driver base.
int32_t UdxCallbackDevice::ReservedCall(int32_t word) {
  UDX_CALLBACK(reservedCall, UdxDriver::ReservedCall(word), word);
}
// Pairs with RestoreLastGlobalTransform. With only entry 31 set, the transform goes to the table
// but the restore goes to the base, which has no record of it.
int32_t UdxCallbackDevice::AddGlobalTransform(const XfMatrix* transform) {
  UDX_CALLBACK(addGlobalTransform, UdxDriver::AddGlobalTransform(transform), transform);
}
int32_t UdxCallbackDevice::RestoreLastGlobalTransform() {
  UDX_CALLBACK(restoreLastGlobalTransform, UdxDriver::RestoreLastGlobalTransform());
}
int32_t UdxCallbackDevice::BeginTextStream(int32_t kind) {
  UDX_CALLBACK(beginTextStream, UdxDriver::BeginTextStream(kind), kind);
}
int32_t UdxCallbackDevice::EndTextStream() { UDX_CALLBACK(endTextStream, UdxDriver::EndTextStream()); }
int32_t UdxCallbackDevice::TextFrame(const UdxTextFrameRecord* frame, int32_t x, int32_t y, const XfMatrix* transform) {
  UDX_CALLBACK(textFrame, UdxDriver::TextFrame(frame, x, y, transform), frame, x, y, transform);
}
int32_t UdxCallbackDevice::BeginParagraph(const UdxParagraph* paragraph) {
  UDX_CALLBACK(beginParagraph, UdxDriver::BeginParagraph(paragraph), paragraph);
}
int32_t UdxCallbackDevice::EndParagraph() { UDX_CALLBACK(endParagraph, UdxDriver::EndParagraph()); }
int32_t UdxCallbackDevice::CharInfo(const UdxCharInfoRecord* info) {
  UDX_CALLBACK(charInfo, UdxDriver::CharInfo(info), info);
}
int32_t UdxCallbackDevice::Characters(int32_t count, const uint16_t* infoNumbers, const uint32_t* codes) {
  UDX_CALLBACK(characters, UdxDriver::Characters(count, infoNumbers, codes), count, infoNumbers, codes);
}
int32_t UdxCallbackDevice::FillPolygons(const POINT* points, int32_t count, const ColourRecord* colour) {
  UDX_CALLBACK(fillPolygons, UdxDriver::FillPolygons(points, count, colour), points, count, colour);
}
int32_t UdxCallbackDevice::StrokePolyline(const POINT* points, int32_t count, const ColourRecord* colour) {
  UDX_CALLBACK(strokePolyline, UdxDriver::StrokePolyline(points, count, colour), points, count, colour);
}
int32_t UdxCallbackDevice::FillPathColour(const POINT* points, const BYTE* types, int32_t count,
                                          const ColourRecord* colour) {
  UDX_CALLBACK(fillPathColour, UdxDriver::FillPathColour(points, types, count, colour), points, types, count, colour);
}
// contents is passed on by value as an opaque word; nothing here reads or keeps it.
int32_t UdxCallbackDevice::DrawFillContents(uintptr_t contents) {
  UDX_CALLBACK(drawFillContents, UdxDriver::DrawFillContents(contents), contents);
}
int32_t UdxCallbackDevice::DrawContents(uintptr_t contents) {
  UDX_CALLBACK(drawContents, UdxDriver::DrawContents(contents), contents);
}
int32_t UdxCallbackDevice::StrokePathColour(const POINT* points, const BYTE* types, int32_t count,
                                            const ColourRecord* colour) {
  UDX_CALLBACK(strokePathColour, UdxDriver::StrokePathColour(points, types, count, colour), points, types, count,
               colour);
}
// crop comes before transform here, the reverse of DrawBitmap. imageRect and crop have the same
// type, so the compiler does not notice when those two are swapped.
int32_t UdxCallbackDevice::DrawPrimitive(const UdxStyle* style, ImageObject* image, int32_t kind, int32_t count,
                                         const POINT* points, const BYTE* types, const RECT* imageRect,
                                         const RECT* crop, const XfMatrix* transform, int32_t extra) {
  UDX_CALLBACK(drawPrimitive,
               UdxDriver::DrawPrimitive(style, image, kind, count, points, types, imageRect, crop, transform, extra),
               style, image, kind, count, points, types, imageRect, crop, transform, extra);
}

// Gives null when memory runs out, and then entry 0 has not been called. The cast is unchecked, so
// params must really point to a UdxCallbackTable; null is accepted and yields a device that
// behaves as the driver base throughout, apart from its type, its cloning and its capability
// answer of 1.
UdxDevice* UdxCreateCallbackDevice(UdxDeviceHandle* owner, const void* params) {
  return new (std::nothrow) UdxCallbackDevice(owner, static_cast<const UdxCallbackTable*>(params));
}
