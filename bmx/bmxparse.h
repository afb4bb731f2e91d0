// The BMX parser: turns the bytes of a BMX file into the records the
// player hands to devices.  BmxParser holds what both encodings share
// (instruction framing, index chunks, the resource tables, freeing of
// records); BmxParser16 reads the fixed layouts of 16-bit files (i16
// coordinates in thousandths of an inch, angles in tenths of a degree),
// BmxParser32 the tagged field lists of 32-bit files.
//
// Records are grouped the way 32-bit files tag them: ReadGroups reads a
// record's groups either as a tagged list (unknown tags skipped by their
// size, tag 255 ends the list) or, in 16-bit files, one after another in
// their numbered order.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bmx/bmxinput.h"
#include "bmx/bmxtables.h"
#include "color/clrmodel.h"
#include "color/clreffect.h"
#include "gdiutils/gduclipregion.h"
#include "gdiutils/gdufill.h"
#include "suite/runtime/tmpfile.h"
#include "suite/runtime/xform.h"
#include "udxutils/udxcontain.h"
#include "udxutils/udxdevice.h"
#include "udxutils/udxlens.h"

// The framing of one instruction as read.
struct BmxInstruction {
  int32_t start;   // offset of its first byte
  int32_t size;    // from its first byte to the first byte after it
  int32_t code;    // BMX_INSTR (the absolute value of the stored code)
  BOOL marked;     // the stored code was negative
};

// A path: count points and their node types.
struct BmxPath {
  std::vector<POINT> points;
  std::vector<BYTE> types;
};

// A style as read: the device's UdxStyle with the records it points at.
struct BmxStyleRecord {
  UdxStyle style{};
  FillRecord fill;
  OutlineRecord outline;
  UdxLens lens;
  uint8_t flags = 0;
  BmxStyleRecord() {
    style = UdxStyle{};
  }
  // Points style.fill and style.outline at the records when present.
  void Bind();
  // 16-bit files store pattern cells relative to the object (tile flag 4)
  // as absolute sizes: back to percentages of the box, or, without a box
  // of some width and height, the flag is cleared.
  void RelativeTiles(const RECT* box);
};

// The whole-table entries the reader keeps.
struct BmxReadScreen {
  int16_t type;
  int16_t first;
  uint16_t second;
  int32_t angle;
  uint8_t flag;
};
struct BmxReadPen {
  int32_t width;
  int16_t second;
  int32_t angle;
  XfMatrix transform;
};
struct BmxReadDash {
  uint16_t count;
  int16_t lengths[10];
};
struct BmxReadOutline {
  int16_t refs[6];  // attributes, screen, colour, arrow pair, pen, dashes
};

// One page of the page index with its layers.
struct BmxReadLayer {
  int32_t offset;  // of the layer's BeginLayer instruction
  std::string name;
  int32_t link;
};
struct BmxReadPage {
  int32_t offset;      // of the "page" chunk
  int32_t layerIndex;  // of the "ixlr" chunk, -1 none
  int32_t thumbnail;   // table-10 value: a "DISP" chunk, -1 none
  int32_t link;        // "rlst", -1 none
  BOOL layersRead = 0;
  std::vector<BmxReadLayer> layers;
};

// A font of table 7: the face name, the style word in memory order and
// the classification as stored; the face it resolved to.
struct BmxReadFont {
  std::string name;
  uint32_t style;
  uint8_t classification[10];
  int32_t face;
  uint32_t resolvedStyle;
};

// An item of table 8 (an embedded image or file) and what it loaded to.
struct BmxReadItem {
  int32_t offset;  // of its "imag" list
  int32_t kind;    // BMX_ITEM_KIND
  BOOL imageTried = 0, fileTried = 0;
  ImageObject* image = nullptr;  // as a picture: one reference held
  TmpId file = 0;                // as a linked file: a temporary file held
};

struct BmxReadTables {
  ~BmxReadTables();
  std::vector<BmxReadItem> items;         // table 8
  std::vector<BmxReadFont> fonts;        // table 7
  std::vector<ColourRecord> colours;        // table 21
  std::vector<BmxReadScreen> screens;      // table 18
  std::vector<BmxReadOutline> outlines;    // table 15
  std::vector<uint16_t> outlineAttrs;       // table 16: byte 1 | byte 2 << 8
  std::vector<uint32_t> arrowPairs;         // table 17: start | end << 16
  std::vector<BmxReadPen> pens;            // table 19
  std::vector<BmxReadDash> dashes;         // table 20
  std::vector<BmxReadPage> pages;          // table 2
  std::vector<int32_t> procedureOffsets;    // table 4: "proc" chunks
  std::vector<int32_t> procedureLinks;      // table 4: "rlst" lists
  std::vector<int32_t> arrowOffsets;        // table 6: entries in "rarw" chunks
  std::vector<HmHandle> arrows;             // table 6: path blocks, read on first use
  std::vector<uint8_t> arrowsTried;         // table 6: a read was attempted
  std::vector<int32_t> bitmapOffsets;       // table 5: "imag" lists
  std::vector<HmHandle> bitmaps;            // table 5: packed bitmaps, read on first use
  std::vector<uint8_t> bitmapsTried;        // table 5: a read was attempted
};

class BmxParser {
 public:
  BmxParser(BmxInputStream* in, BmxReadTables* tables, double scale) : in_(in), tables_(tables), scale_(scale) {}
  virtual ~BmxParser() = default;

  BmxInputStream* In() const { return in_; }
  BmxReadTables* Tables() const { return tables_; }
  virtual BOOL Wide() const = 0;  // 1 for 32-bit files

  // Primitive values.
  virtual int32_t ReadCoord(int32_t* v) = 0;
  virtual int32_t ReadAngle(int32_t* v) = 0;
  virtual int32_t ReadRaw(int32_t* v) = 0;
  virtual int32_t ReadTransform(XfMatrix* m) = 0;
  int32_t ReadPoint(POINT* p);
  int32_t ReadRect(RECT* r);
  int32_t ReadPath(BmxPath* path);
  int32_t ReadColourRef(ColourRecord* colour);
  int32_t ReadScreenRef(int32_t* screen);

  // A record of numbered groups; group(tag) answers 0, an error, or -1 for
  // a tag it does not know.  order16: the groups of a 16-bit record.
  int32_t ReadGroups(std::initializer_list<int> order16, const std::function<int32_t(int)>& group);
  // Inside a group of a 32-bit record: the offset of the group's end as
  // its size gives it (-1 in 16-bit files).  Nested records change it.
  int32_t FieldEnd() const { return fieldEnd_; }

  // Records inside instructions.
  int32_t ReadStyle(BmxStyleRecord* style);
  int32_t ReadFill(FillRecord* fill);
  int32_t ReadOutlineRef(OutlineRecord* outline);
  // Arrowhead n of table 6 as a path block (read the first time it is
  // asked for, held by the tables); 0 for n 0.
  int32_t LoadArrow(uint32_t n, uint32_t* block);
  // Pattern bitmap n of table 5 as a packed bitmap block (information
  // header, colour table, rows), read the first time it is asked for and
  // held by the tables.
  int32_t LoadPatternBitmap(uint32_t n, uint32_t* block);
  int32_t ReadClipRegion(UdxClipRegion* region, BmxPath* path);
  // present: the lens has an effect (kinds 1 to 4).
  int32_t ReadLens(UdxLens* lens, BOOL* present);

  // Framing: reads the header at the current position (skipping a pad
  // byte at an odd offset) and pushes the instruction's end.
  int32_t ReadInstructionHeader(BmxInstruction* instruction);
  // Pops the end; with seek, moves there.
  int32_t EndInstruction(BOOL seek);
  int32_t EndDepth() const { return static_cast<int32_t>(ends_.size()); }
  void TrimEnds(int32_t depth) {
    if (depth >= 0 && depth < EndDepth()) ends_.resize(static_cast<size_t>(depth));
  }
  int32_t CurrentEnd() const { return ends_.empty() ? -1 : ends_.back(); }
  // Bytes of 32-bit tag framing read so far (tag headers, end tags and
  // skipped unknown tags): what the untagged layout does not have.
  int32_t TagBytes() const { return tagBytes_; }
  void SetSectionEnd(int32_t end) { sectionEnd_ = end; }
  int32_t SectionEnd() const { return sectionEnd_; }
  // With lens keys on, a lens that keeps no identifier (16-bit files keep
  // none) takes the number of its table-13 entry as identifier, so that
  // the lenses of a page stay apart while they are recorded and drawn.
  void SetLensKeys(BOOL on) { lensKeys_ = on; }
  // The table-13 entry of the lens last read with this identifier; 0 when
  // none was.
  int32_t LensEntryOf(int32_t identifier) const {
    auto it = lensEntries_.find(identifier);
    return it == lensEntries_.end() ? 0 : it->second;
  }

  // The contents reference of a style with contents number n: devices take
  // it as the address of a contents record whose first word is the
  // identifier they hand back through DrawContents.  One record for each
  // number, kept as long as the parser, so that equal numbers give equal
  // references.
  uintptr_t ContentsReference(uint16_t number);
  // The number behind a reference this parser gave; any other value is
  // taken as a number itself.
  uintptr_t ContentsNumber(uintptr_t reference) const;

  // Index and table chunks at their offsets.
  int32_t ReadPageIndex(int32_t offset);
  int32_t ReadLayerIndex(BmxReadPage* page);
  int32_t ReadProcedureIndex(int32_t offset);
  int32_t ReadColourTable(int32_t offset);
  int32_t ReadScreenTable(int32_t offset);
  int32_t ReadOutlineTable(int32_t offset);
  int32_t ReadOutlineAttrTable(int32_t offset);
  int32_t ReadArrowPairTable(int32_t offset);
  int32_t ReadPenTable(int32_t offset);
  int32_t ReadDashTable(int32_t offset);
  int32_t ReadReferenceList(int32_t offset, std::vector<BmxReference>* list);
  // "ixef": the embedded items of table 8.
  int32_t ReadEmbeddedIndex(int32_t offset);
  // Loads item n (1-based) of table 8 once for each use: as a picture
  // (asImage), its "RI", "BM" or "PM" data as an ImageObject with its mask;
  // as a linked file, its data as a temporary file, whatever its kind
  // (bitmap files of kinds 9 and 33 included).
  int32_t LoadItem(int32_t n, BOOL asImage, BmxReadItem** item);
  int32_t ReadImageBlock(int32_t chunkNumber, int32_t tagNumber, std::vector<uint8_t>* out);
  // "ixtl": the offsets of a table's entries.
  int32_t ReadTableList(int32_t offset, std::vector<int32_t>* offsets);
  // A font entry of table 7 at its offset.
  int32_t ReadFont(int32_t offset, BmxReadFont* font);
  // The face and style of font n (1-based); 301 for a missing entry.
  int32_t FontOf(uint16_t n, int32_t* face, uint32_t* style) const;

 protected:
  // A count of entries each at least `entryBytes` long, refused when the
  // data left cannot hold it.
  BOOL CountFits(int32_t count, int32_t entryBytes) const;
  // The u16 entry size of a 32-bit index entry; the entry's end.
  int32_t ReadEntrySize(int32_t need, int32_t* end);
  int32_t ReadColourEntry(ColourRecord* colour);
  int32_t ReadFountain(FillRecord* fill);

  BmxInputStream* in_;
  BmxReadTables* tables_;
  double scale_;
  std::vector<int32_t> ends_;
  int32_t sectionEnd_ = -1;
  BOOL lensKeys_ = 0;
  std::map<int32_t, int32_t> lensEntries_;
  std::map<uint16_t, UdxContentsRecord> contents_;
  std::map<uintptr_t, uint16_t> contentsNumbers_;
  int32_t tagBytes_ = 0;
  int32_t fieldEnd_ = -1;
};

class BmxParser16 : public BmxParser {
 public:
  using BmxParser::BmxParser;
  BOOL Wide() const override { return 0; }
  int32_t ReadCoord(int32_t* v) override;
  int32_t ReadAngle(int32_t* v) override;
  int32_t ReadRaw(int32_t* v) override;
  int32_t ReadTransform(XfMatrix* m) override;
};

class BmxParser32 : public BmxParser {
 public:
  using BmxParser::BmxParser;
  BOOL Wide() const override { return 1; }
  int32_t ReadCoord(int32_t* v) override;
  int32_t ReadAngle(int32_t* v) override;
  int32_t ReadRaw(int32_t* v) override;
  int32_t ReadTransform(XfMatrix* m) override;
};
