// The callback device (device type 12): every operation calls the matching
// entry of a caller's function table with the caller's user data first;
// where the table has no entry the operation behaves as in the driver base,
// whose decompositions reach the other entries.
//
// UdxCallbackTable is a fixed interface shared with the filter plug-ins:
// 47 entries in the order below, then the user-data word.  Every entry may
// be null.  The table is neither copied nor owned: it must outlive the
// device.
#pragma once

#include <cstdint>

#include "udxutils/udxbase.h"

// Defines the contract between a caller that wants to receive drawing operations and the device
// that delivers them. The caller fills a table of function pointers and one user-data word;
// UdxCallbackDevice keeps the table's address and, for an operation, either calls the entry found
// there or lets the driver base do the work. The user data is an integer wide enough for a
// pointer, so a caller can pass its own object through it and cast it back inside the entries. The
// table has to be filled before the device is created, because the constructor already calls entry
// 0.
typedef uintptr_t UdxUserData;

// Separately built plug-ins know an entry by its position alone, so inserting, removing or
// reordering one shifts those behind it. With 8-byte pointers entry 13 lies at byte 13 * 8 = 104
// and the user data at 47 * 8 = 376; with 4-byte pointers they lie at 52 and 188. Entries the
// caller does not supply have to be set to null, since that test is the only thing that keeps the
// device from calling them.
struct UdxCallbackTable {
  // Called from the device's constructor with the answer ignored, so a failure here has to be
  // noted behind the user data and reported by later entries.
  int32_t (*construct)(UdxUserData user);                                                   // 0
  // Called from the device's destructor, which is the last time the class reads the table; the
  // caller can release the table once the delete has returned.
  int32_t (*destruct)(UdxUserData user);                                                    // 1
  // Entries 2, 9 and 23 work on one clip state. A table that supplies only some of them splits
  // that state between itself and the driver base.
  int32_t (*addClipRegion)(UdxUserData user, const UdxClipRegion* region, int32_t mode);   // 2
  int32_t (*beginLayer)(UdxUserData user, const UdxLayerRecord* layer);                     // 3
  int32_t (*beginGroup)(UdxUserData user);                                                  // 4
  int32_t (*beginPage)(UdxUserData user);                                                   // 5
  int32_t (*beginTextGroup)(UdxUserData user, const UdxStyle* style, const XfMatrix* transform,
                            const RECT* bounds);                                            // 6
  // textObject is the pointer given to BeginTextObject, so an entry that writes through it writes
  // straight into that caller's variable.
  int32_t (*beginTextObject)(UdxUserData user, int32_t* textObject);                        // 7
  // An entry here is asked about every capability, including ones it does not know, and its answer
  // is final: the default of 1 no longer applies.
  int32_t (*queryCapability)(UdxUserData user, int32_t capability, const void* argument);  // 8
  int32_t (*clearClipping)(UdxUserData user);                                               // 9
  int32_t (*comment)(UdxUserData user, const void* data, int32_t length);                   // 10
  int32_t (*drawChar)(UdxUserData user, uint32_t code, const POINT* position);              // 11
  // Keeps drawBitmap at position 13. A value stored here has no effect.
  void* unused12;                                                                           // 12: never called
  // Mind the order of the two rectangles around the transform: imageRect, transform, crop.
  // drawPrimitive has both rectangles first.
  int32_t (*drawBitmap)(UdxUserData user, const UdxStyle* style, ImageObject* image, int32_t kind,
                        const RECT* imageRect, const XfMatrix* transform, const RECT* crop, int32_t render,
                        int32_t extra);                                                     // 13
  // The device neither presets nor checks extent, so an entry that draws the ellipse itself also
  // has to deal with extent.
  int32_t (*drawEllipse)(UdxUserData user, const UdxStyle* style, int32_t cx, int32_t cy, int32_t width,
                         int32_t height, int32_t startAngle, int32_t endAngle, int32_t pie, int32_t rotation,
                         const RECT* bounds, RECT* extent);                                 // 14
  // Entries 15 to 19 close what entries 3 to 7 open, in the same order and 12 places on: layers
  // are 3 and 15, text objects 7 and 19. Supply both halves of a pair or neither.
  int32_t (*endLayer)(UdxUserData user);                                                    // 15
  int32_t (*endGroup)(UdxUserData user);                                                    // 16
  int32_t (*endPage)(UdxUserData user);                                                     // 17
  int32_t (*endTextGroup)(UdxUserData user);                                                // 18
  int32_t (*endTextObject)(UdxUserData user);                                               // 19
  // types goes with points, and count covers both. PathSpanLength in the base header finds the
  // length of the first span in such a type list, where the flag 0x02 marks the start of a span.
  int32_t (*drawPath)(UdxUserData user, const UdxStyle* style, int32_t count, const POINT* points,
                      const BYTE* types, const RECT* bounds, RECT* extent);                 // 20
  // 0 means that nothing inside bounds can show. An entry that cannot tell does better to answer
  // non-zero, because callers may skip drawing on 0.
  int32_t (*isVisible)(UdxUserData user, const RECT* bounds);                               // 21
  int32_t (*drawRectangle)(UdxUserData user, const UdxStyle* style, int32_t cx, int32_t cy, int32_t width,
                           int32_t height, int32_t radius, int32_t rotation, const RECT* bounds,
                           RECT* extent);                                                   // 22
  int32_t (*removeLastClipRegion)(UdxUserData user);                                        // 23
  // drawChar receives only a code and a position, so an entry 11 that needs the face, size or
  // angle has to keep them from this call.
  int32_t (*setCharStyle)(UdxUserData user, const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size,
                          int32_t angle);                                                   // 24
  // length bounds the text; the device adds no terminating zero of its own before the call.
  int32_t (*drawString)(UdxUserData user, const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size,
                        int32_t angle, const XfMatrix* transform, const POINT* positions, const char* text,
                        int32_t length, const RECT* bounds);                                // 25
  int32_t (*drawWideText)(UdxUserData user, const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size,
                          int32_t angle, const XfMatrix* transform, const POINT* positions, const uint16_t* codes,
                          int32_t count, const RECT* bounds);                               // 26
  int32_t (*setThumbnail)(UdxUserData user, const void* data, int32_t size);                // 27
  int32_t (*setProcedurePlayer)(UdxUserData user, const UdxProcedurePlayer* player,
                                UdxProcedurePlayer* oldPlayer);                             // 28
  int32_t (*expandsProcedures)(UdxUserData user);                                           // 29
  int32_t (*reservedCall)(UdxUserData user, int32_t word);                                  // 30
  int32_t (*addGlobalTransform)(UdxUserData user, const XfMatrix* transform);               // 31
  int32_t (*restoreLastGlobalTransform)(UdxUserData user);                                  // 32
  int32_t (*beginTextStream)(UdxUserData user, int32_t kind);                               // 33
  int32_t (*endTextStream)(UdxUserData user);                                               // 34
  int32_t (*textFrame)(UdxUserData user, const UdxTextFrameRecord* frame, int32_t x, int32_t y,
                       const XfMatrix* transform);                                          // 35
  int32_t (*beginParagraph)(UdxUserData user, const UdxParagraph* paragraph);               // 36
  int32_t (*endParagraph)(UdxUserData user);                                                // 37
  int32_t (*charInfo)(UdxUserData user, const UdxCharInfoRecord* info);                           // 38
  int32_t (*characters)(UdxUserData user, int32_t count, const uint16_t* infoNumbers,
                        const uint32_t* codes);                                             // 39
  // Entries 40, 41, 42 and 45 take a ColourRecord in place of a style and carry neither bounds nor
  // extent, unlike drawPath.
  int32_t (*fillPolygons)(UdxUserData user, const POINT* points, int32_t count, const ColourRecord* colour);   // 40
  int32_t (*strokePolyline)(UdxUserData user, const POINT* points, int32_t count, const ColourRecord* colour); // 41
  int32_t (*fillPathColour)(UdxUserData user, const POINT* points, const BYTE* types, int32_t count,
                            const ColourRecord* colour);                                    // 42
  int32_t (*drawFillContents)(UdxUserData user, uintptr_t contents);                        // 43
  int32_t (*drawContents)(UdxUserData user, uintptr_t contents);                            // 44
  int32_t (*strokePathColour)(UdxUserData user, const POINT* points, const BYTE* types, int32_t count,
                              const ColourRecord* colour);                                  // 45
  // Joins the image arguments of drawBitmap and the path arguments of drawPath in one call,
  // without the render word, the bounds and the extent.
  int32_t (*drawPrimitive)(UdxUserData user, const UdxStyle* style, ImageObject* image, int32_t kind,
                           int32_t count, const POINT* points, const BYTE* types, const RECT* imageRect,
                           const RECT* crop, const XfMatrix* transform, int32_t extra);    // 46
  // Read from the table at each call and not saved at construction, so a changed value reaches the
  // next entry called. Devices that share a table also share this word; to tell them apart, give
  // each its own table.
  UdxUserData userData;                                                                     // 47
};

// Overrides the operations that have a table entry, plus CloneOnto and GetDeviceType. The rest
// stays as in UdxDriver whatever the table holds: DrawChars, the colour-effect and mapping-mode
// calls, DrawEmbedded, the unit conversions and the driver extension. An operation added to the
// device interface therefore does not reach a table until it gets both an override here and an
// entry there.
class UdxCallbackDevice : public UdxDriver {
 public:
  // Calls entry 0 when the table has it.
  UdxCallbackDevice(UdxDeviceHandle* owner, const UdxCallbackTable* table);
  // Calls entry 1 when the table has it.
  ~UdxCallbackDevice() override;

  // Hands out the caller's own pointer, which may be null, and not a copy.
  const UdxCallbackTable* Table() const { return table_; }

  UdxDevice* CloneOnto(UdxDevice* target) override;  // the target
  int32_t GetDeviceType() override;                  // 12
  int32_t AddClipRegion(const UdxClipRegion* region, int32_t mode, int32_t allowEmulation) override;
  int32_t BeginLayer(const UdxLayerRecord* layer) override;
  int32_t BeginGroup() override;
  int32_t BeginPage() override;
  int32_t BeginTextGroup(const UdxStyle* style, const XfMatrix* transform, const RECT* bounds) override;
  int32_t BeginTextObject(int32_t* textObject) override;
  // The one table-backed operation that does not call the driver base when its entry is missing;
  // it answers with a constant instead.
  int32_t QueryCapability(int32_t capability, const void* argument) override;
  int32_t ClearClipping() override;
  int32_t Comment(const void* data, int32_t length) override;
  int32_t DrawChar(uint32_t code, const POINT* position) override;
  int32_t DrawBitmap(const UdxStyle* style, ImageObject* image, int32_t kind, const RECT* imageRect,
                     const XfMatrix* transform, const RECT* crop, int32_t render, int32_t extra) override;
  int32_t DrawEllipse(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height,
                      int32_t startAngle, int32_t endAngle, int32_t pie, int32_t rotation, const RECT* bounds,
                      RECT* extent) override;
  int32_t EndLayer() override;
  int32_t EndGroup() override;
  int32_t EndPage() override;
  int32_t EndTextGroup() override;
  int32_t EndTextObject() override;
  int32_t DrawPath(const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types, const RECT* bounds,
                   RECT* extent) override;
  int32_t IsVisible(const RECT* bounds) override;
  int32_t DrawRectangle(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height, int32_t radius,
                        int32_t rotation, const RECT* bounds, RECT* extent) override;
  int32_t RemoveLastClipRegion() override;
  int32_t SetCharStyle(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size, int32_t angle) override;
  int32_t DrawString(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size, int32_t angle,
                     const XfMatrix* transform, const POINT* positions, const char* text, int32_t length,
                     const RECT* bounds) override;
  int32_t DrawWideText(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size, int32_t angle,
                       const XfMatrix* transform, const POINT* positions, const uint16_t* codes, int32_t count,
                       const RECT* bounds) override;
  int32_t SetThumbnail(const void* data, int32_t size) override;
  int32_t SetProcedurePlayer(const UdxProcedurePlayer* player, UdxProcedurePlayer* oldPlayer) override;
  int32_t ExpandsProcedures() override;
  int32_t ReservedCall(int32_t word) override;
  int32_t AddGlobalTransform(const XfMatrix* transform) override;
  int32_t RestoreLastGlobalTransform() override;
  int32_t BeginTextStream(int32_t kind) override;
  int32_t EndTextStream() override;
  int32_t TextFrame(const UdxTextFrameRecord* frame, int32_t x, int32_t y, const XfMatrix* transform) override;
  int32_t BeginParagraph(const UdxParagraph* paragraph) override;
  int32_t EndParagraph() override;
  int32_t CharInfo(const UdxCharInfoRecord* info) override;
  int32_t Characters(int32_t count, const uint16_t* infoNumbers, const uint32_t* codes) override;
  int32_t FillPolygons(const POINT* points, int32_t count, const ColourRecord* colour) override;
  int32_t StrokePolyline(const POINT* points, int32_t count, const ColourRecord* colour) override;
  int32_t FillPathColour(const POINT* points, const BYTE* types, int32_t count, const ColourRecord* colour) override;
  int32_t DrawFillContents(uintptr_t contents) override;
  int32_t DrawContents(uintptr_t contents) override;
  int32_t StrokePathColour(const POINT* points, const BYTE* types, int32_t count, const ColourRecord* colour) override;
  int32_t DrawPrimitive(const UdxStyle* style, ImageObject* image, int32_t kind, int32_t count, const POINT* points,
                        const BYTE* types, const RECT* imageRect, const RECT* crop, const XfMatrix* transform,
                        int32_t extra) override;

 private:
  // Borrowed and possibly null, hence the test before each use. The pointer is set once in the
  // constructor, but the entries behind it are read anew at each call, so a caller that swaps one
  // changes the device's behaviour from the next call on.
  const UdxCallbackTable* table_;
};

// The factory's back end of type 12: the parameter record is the table.
UdxDevice* UdxCreateCallbackDevice(UdxDeviceHandle* owner, const void* params);
