// The BUDI writers: they turn the BMX writer device's decisions into bytes.
// BudiWriter holds everything that does not depend on the coordinate width
// (instruction framing, styles, references, chunks, indexes, tables, the
// content header); BudiWriter16 stores thousandths of an inch in 16 bits,
// negated codes and plain field runs, BudiWriter32 design units in 32 bits
// and tagged field lists.  Both write the same instructions with the same
// fields in the same order.
#pragma once

#include <cstdint>

#include "bmx/bmxformat.h"
#include "bmx/bmximage.h"
#include "bmx/bmxstream.h"
#include "bmx/bmxtables.h"
#include "gdiutils/gduparams.h"
#include "udxutils/udxdevice.h"
#include "platform/base/windef.h"
#include "suite/runtime/xform.h"

struct ByteStream;
struct ColourEffect;
struct FillRecord;
struct ImageObject;
struct OutlineRecord;
struct UdxClipRegion;
struct UdxLens;
struct UdxStyle;
struct UdxTextFont;
struct UdxTextFrameRecord;
struct UdxParagraph;
struct UdxCharInfoRecord;
class BudiStatistics;

// The layer record BeginLayer takes: the two values written with the layer
// (flags and object count placeholders, completed at EndLayer) and its name.
struct UdxLayerRecord {
  uint32_t flags;
  int32_t objects;
  const char* name;  // null or "" for none
};

// The options of a BMX writer device (and its writer).
struct BmxWriterOptions {
  int32_t osTag;        // 0 or 2 little-endian "RIFF", 4 big-endian "RIFX"
  int32_t is32;         // non-zero: 32-bit coordinates
  int32_t reserved;
  uint32_t headerValue; // copied into the content header
  int32_t statistics;   // non-zero: the writer's statistics on
  const char* comment;  // null or a zero-terminated text
  const char* keywords;
  RECT extent;          // design units; all zero for none
};

// A mapping mode as the device keeps it: source and destination rectangles.
struct BmxMappingRecord {
  RECT source;
  RECT destination;
};


class BudiWriter {
 public:
  BudiWriter(ByteStream* stream, BmxTableSet* tables, const UdxProcedurePlayer* player, bool keepCodesPositive,
             const BmxWriterOptions* options);
  virtual ~BudiWriter();
  BudiWriter(const BudiWriter&) = delete;
  BudiWriter& operator=(const BudiWriter&) = delete;

  BmxWriteStream& Stream() { return stream_; }
  BmxImageWriter& Images() { return images_; }
  BudiStatistics* Statistics() { return stats_; }
  bool BigEndian() const { return stream_.BigEndian(); }
  int32_t Tell() { return stream_.Tell(); }
  virtual int32_t CoordinateSize() const = 0;  // 2 or 4
  virtual double CoordinateScale() const = 0;  // 1/254 or 1
  // Coordinates that did not fit 16 bits and were clamped.
  int32_t Clamped() const { return clamped_; }

  // --- framing
  int32_t BeginInstruction(int32_t code);
  int32_t BeginLongInstruction(int32_t code);
  int32_t EndInstruction();
  int32_t EndLongInstruction();
  int32_t WriteSimpleInstruction(int32_t code);
  // Tagged fields (no-ops in 16-bit files).
  virtual int32_t BeginField(int32_t tag) { return UDX_OK; }
  virtual int32_t BeginLongField(int32_t tag) { return UDX_OK; }
  virtual int32_t EndField() { return UDX_OK; }
  virtual int32_t EndLongField() { return UDX_OK; }
  virtual int32_t EndFields() { return UDX_OK; }
  // The start of the instruction being written, or -1.
  int32_t CurrentInstruction() const;

  // --- values
  int32_t WriteByte(uint8_t v) { return stream_.WriteByte(v); }
  int32_t WriteWord(uint16_t v) { return stream_.WriteWord(v); }
  int32_t WriteDword(uint32_t v) { return stream_.WriteDword(v); }
  virtual int32_t WriteCoord(int32_t v) = 0;
  virtual int32_t WriteRaw(int32_t v) = 0;  // coordinate width, unscaled
  virtual int32_t WriteAngle(int32_t v) = 0;
  int32_t WritePoint(int32_t x, int32_t y);
  int32_t WritePoints(const POINT* points, int32_t count);
  int32_t WriteRect(const RECT* r);  // left, top, right, bottom
  virtual int32_t WriteMatrix(const XfMatrix* m) = 0;
  // i16 length with the terminator, the text and its zero.
  int32_t WriteString(const char* text);
  // i16 length and the bytes, no terminator (layer names).
  int32_t WriteCountedText(const char* text);
  int32_t WriteColourRef(const ColourRecord* colour);
  int32_t WriteScreenRef(const BmxScreenRecord* screen);  // null: 0 (none)
  int32_t WritePathData(int32_t count, const POINT* points, const BYTE* types);
  int32_t WriteClipRegion(const UdxClipRegion* region);
  int32_t WriteStyle(const UdxStyle* style, const RECT* bounds, int32_t sourceId);
  int32_t WriteFill(const FillRecord* fill, const RECT* bounds, int32_t sourceId);
  int32_t WriteOutlineRef(const OutlineRecord* outline, int32_t sourceId);
  int32_t WriteLens(const UdxLens* lens, const RECT* bounds, int32_t sourceId);
  int32_t WriteContainerRef(uintptr_t contents, int32_t sourceId);
  int32_t WriteFontRef(int32_t face, uint32_t styleWord, int32_t size, const int32_t* angle);

  // --- containers and references
  int32_t PushContainer(int32_t kind, int32_t number, int32_t page);
  int32_t PushLink(int32_t id, int32_t position);
  int32_t PopContainer();
  bool GetCurrentContainer(int32_t* kind, int32_t* number, int32_t* page);
  int32_t AddContainerItem(int32_t kind, int32_t value);
  int32_t AddTableEntryRef(int32_t table, uintptr_t key, HmHandle data, int32_t* index, int32_t sourceId);
  int32_t AddLensEntry(int32_t instructionStart, const RECT* bounds, int32_t sourceId);

  // --- content header and fixed chunks
  int32_t WriteHeader(int32_t osTag, uint32_t headerValue, int32_t* patchPosition);
  int32_t PatchHeader(int32_t patchPosition, int32_t masterIndex, const RECT* box, int32_t thumbnail, int32_t info,
                      int32_t objects);
  int32_t WriteColourProfile(int32_t* offset);
  int32_t WriteExtent(const RECT* extent, int32_t* offset);
  int32_t WriteThumbnail(const void* data, int32_t size, int32_t* offset);
  int32_t WriteInfoList(const char* keywords, const char* comment, int32_t* offset);
  int32_t WriteInfoText(int32_t chunk, const char* text);

  // --- instructions
  int32_t WriteBeginPage(uint32_t flags, const XfMatrix* transform, const BmxMappingRecord* mapping,
                         int32_t* pageNumber, int32_t* pageOffset);
  int32_t WriteEndPage(int32_t pageOffset, const RECT* box, uint32_t flags, int32_t children, int32_t objects);
  int32_t WriteBeginLayer(int32_t page, const UdxLayerRecord* layer, const XfMatrix* transform,
                          const BmxMappingRecord* mapping, int32_t* layerNumber, int32_t* offset);
  int32_t WriteEndLayer(int32_t layerOffset, uint32_t flags, int32_t objects);
  int32_t WriteBeginGroup(int32_t* offset);
  int32_t WriteEndGroup(int32_t groupOffset, const RECT* box, int32_t children, int32_t objects);
  int32_t WriteBeginProcedure(uintptr_t key, int32_t* procOffset);
  int32_t WriteEndProcedure(int32_t procOffset, uint32_t flags, const RECT* box, int32_t children, int32_t objects);
  int32_t WritePolyCurve(const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types,
                         const RECT* bounds, int32_t sourceId);
  int32_t WriteRectangle(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height, int32_t radius,
                         int32_t rotation, const RECT* bounds, int32_t sourceId);
  int32_t WriteEllipse(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height, int32_t start,
                       int32_t end, int32_t pie, int32_t rotation, const RECT* bounds, int32_t sourceId);
  int32_t WriteDrawImage(const UdxStyle* style, ImageObject* image, int32_t kind, const RECT* imageRect,
                         const XfMatrix* transform, const RECT* crop, int32_t extra, const RECT* bounds,
                         int32_t sourceId);
  int32_t WriteDrawChars(int32_t count, const uint16_t* codes, const POINT* positions);
  int32_t WriteSimpleWideText(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size, int32_t angle,
                              const XfMatrix* transform, const POINT* positions, const uint16_t* codes,
                              int32_t count, const RECT* bounds, int32_t sourceId);
  int32_t WriteSetCharStyle(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size, int32_t angle,
                            int32_t sourceId);
  int32_t WriteBeginTextGroup(const UdxStyle* style, const XfMatrix* transform, const RECT* bounds, int32_t sourceId);
  int32_t WriteBeginTextObject(int32_t value);
  int32_t WriteBeginTextStream(int32_t kind, int32_t* offset);
  int32_t WriteEndTextStream(int32_t streamOffset, const RECT* box, int32_t frames, int32_t paragraphs,
                             int32_t objects);
  // Text streams: frames, paragraphs and their characters.  CharInfo takes
  // the font it does not name itself from the paragraph's style block.
  int32_t WriteTextFrame(const UdxTextFrameRecord* frame, int32_t x, int32_t y, const XfMatrix* transform);
  int32_t WriteBeginParagraph(const UdxParagraph* paragraph, int32_t sourceId);
  int32_t WriteCharInfo(const UdxCharInfoRecord* info, const UdxParagraph* paragraph, int32_t sourceId);
  int32_t WriteCharacters(int32_t count, const uint16_t* infoNumbers, const uint32_t* codes);
  // A font-and-size record (32-bit files: three font references when the
  // font's flags are set).
  int32_t WriteTextFont(const UdxTextFont* font);
  int32_t WriteAddClippingRegion(const UdxClipRegion* region, int32_t mode, int32_t emulation);
  int32_t WritePushTint(const ColourEffect* tint);
  int32_t WritePushMappingMode(const RECT* source, const RECT* destination);
  int32_t WritePopMappingMode();
  // kind 0 add (94), 1 set (93), 2 restore (95).
  int32_t WriteGlobalTransform(int32_t kind, const XfMatrix* transform);
  int32_t WriteComment(const void* data, int32_t length);
  int32_t WriteJumpAbsolute(int32_t* targetPosition);
  int32_t PatchJump(int32_t targetPosition);
  int32_t WriteBeginEmbedded(int32_t sourceId);
  int32_t WriteEndEmbedded();

  // --- resources and indexes
  int32_t WriteReferenceList(int32_t table, int32_t page, int32_t key);
  int32_t WriteMasterIndex(const int32_t offsets[kBmxMasterSlots], int32_t* offset);
  int32_t WritePageIndex(int32_t* offset);
  int32_t WriteLayerIndex(int32_t page, int32_t* offset);
  int32_t WriteProcedureIndex(int32_t* offset);
  int32_t WriteEmbeddedIndex(int32_t* offset);
  int32_t WriteTableList(int32_t listNumber, const int32_t* offsets, int32_t count, int32_t* offset);
  // Content table n (15-21) written whole into its own chunk.
  int32_t WriteContentTable(int32_t table);
  int32_t WriteArrow(HmHandle block);
  int32_t WriteFont(const char* faceName, uint32_t styleWord, const uint8_t classification[10]);
  int32_t WriteLensEntry(HmHandle block);
  // An "imag" list's "info" and "data" chunks (the LIST is the caller's).
  int32_t WriteInfoChunk(int32_t size, int32_t encoding, int32_t format, int32_t total);
  int32_t WriteBitmap(HmHandle block);
  int32_t WriteDataBlock(ImageObject* image);
  int32_t WriteEmbeddedFile(TmpId file);

 protected:
  virtual int32_t WriteEntrySize(uint16_t size) { return UDX_OK; }  // 32-bit index entries
  virtual int32_t WriteFillKind(int32_t kind) = 0;
  virtual int32_t WriteLensData(const UdxLens* lens, uint8_t stored, int32_t index) = 0;
  virtual int32_t WriteFountainFields(const FillRecord* fill) = 0;
  virtual int32_t WriteTintValues(const ColourEffect* tint) = 0;
  virtual int32_t MaxPathNodesShort() const = 0;
  int32_t WriteTileRecord(const FillRecord* fill, const RECT* bounds);
  int32_t CompleteBlock(int32_t position, const uint8_t* bytes, int32_t size);
  // The placeholders of BeginPage and BeginProcedure: flags, box, the end
  // instruction's position, child and object counts.
  int32_t CompleteSection(int32_t position, uint32_t flags, const RECT* box, int32_t endAt, int32_t children,
                          int32_t objects);
  // Tile sizes relative to the object are stored absolute in 16-bit files.
  virtual bool RelativeTilesAbsolute() const = 0;
  // Packs fields in the file's byte order into a buffer for completion.
  void PutU16(uint8_t* p, uint16_t v) const { BmxPutU16(p, v, BigEndian()); }
  void PutU32(uint8_t* p, uint32_t v) const { BmxPutU32(p, v, BigEndian()); }
  int32_t PutCoord(uint8_t* p, int32_t v);  // bytes written
  int32_t PutRect(uint8_t* p, const RECT* r);

  BmxWriteStream stream_;
  BmxImageWriter images_;
  BmxTableSet* tables_;
  const UdxProcedurePlayer* player_;
  bool negateCodes_;
  BmxWriterOptions options_{};
  BudiStatistics* stats_ = nullptr;
  GrowArray starts_;      // instruction starts
  GrowArray containers_;  // BmxContainerRecord
  int32_t clamped_ = 0;
  int32_t ClampCoord(int64_t v);
};

class BudiWriter16 : public BudiWriter {
 public:
  BudiWriter16(ByteStream* stream, BmxTableSet* tables, const UdxProcedurePlayer* player,
               const BmxWriterOptions* options);
  int32_t CoordinateSize() const override { return 2; }
  double CoordinateScale() const override { return 1.0 / 254.0; }
  int32_t WriteCoord(int32_t v) override;
  int32_t WriteRaw(int32_t v) override;
  int32_t WriteAngle(int32_t v) override;
  int32_t WriteMatrix(const XfMatrix* m) override;

 protected:
  int32_t WriteFillKind(int32_t kind) override;
  int32_t WriteLensData(const UdxLens* lens, uint8_t stored, int32_t index) override;
  int32_t WriteFountainFields(const FillRecord* fill) override;
  int32_t WriteTintValues(const ColourEffect* tint) override;
  int32_t MaxPathNodesShort() const override { return kBmxPolyCurveShortMax16; }
  bool RelativeTilesAbsolute() const override { return true; }
};

class BudiWriter32 : public BudiWriter {
 public:
  BudiWriter32(ByteStream* stream, BmxTableSet* tables, const UdxProcedurePlayer* player,
               const BmxWriterOptions* options);
  int32_t CoordinateSize() const override { return 4; }
  double CoordinateScale() const override { return 1.0; }
  int32_t WriteCoord(int32_t v) override;
  int32_t WriteRaw(int32_t v) override;
  int32_t WriteAngle(int32_t v) override;
  int32_t WriteMatrix(const XfMatrix* m) override;
  int32_t BeginField(int32_t tag) override;
  int32_t BeginLongField(int32_t tag) override;
  int32_t EndField() override;
  int32_t EndLongField() override;
  int32_t EndFields() override;

 protected:
  int32_t WriteEntrySize(uint16_t size) override { return WriteWord(size); }
  int32_t WriteFillKind(int32_t kind) override;
  int32_t WriteLensData(const UdxLens* lens, uint8_t stored, int32_t index) override;
  int32_t WriteFountainFields(const FillRecord* fill) override;
  int32_t WriteTintValues(const ColourEffect* tint) override;
  int32_t MaxPathNodesShort() const override { return kBmxPolyCurveShortMax32; }
  bool RelativeTilesAbsolute() const override { return false; }

 private:
  GrowArray fields_;  // open fields: {position, long flag}
};

// Lens-kind mapping of the writers (UDX kind to stored kind).
uint8_t BudiMapLensKind(int32_t kind);
// Colour models the writers store (1-9 as they are, others 255).
uint8_t BudiMapColourModel(int32_t model);
// Converts one design-unit value to 16-bit file units (÷254, toward 0).
int32_t BudiTo16(int32_t v);
