/*
 * Writes a drawing as a BMX chunk file: instructions first, then the tables and indexes they refer
 * to. A drawing call opens an instruction, writes its fields and closes it, while shared resources
 * go into the table set and appear in the instruction as entry numbers. Sizes, boxes and counts
 * known only later are written as placeholders and patched by seeking back. A container stack
 * tells which page, layer or procedure collects references. Reference lists must be written before
 * the indexes that store their offsets, and content tables after the last call that adds entries.
 * Two subclasses supply the 16-bit and 32-bit encodings.
 */
#include "bmx/bmxwrite.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bmx/bmxstats.h"
#include "color/clrcms.h"
#include "color/clreffect.h"
#include "gdiutils/gduclipregion.h"
#include "gdiutils/gdufill.h"
#include "raster/rbbitmap.h"
#include "raster/rbimage.h"
#include "raster/rbimgobj.h"
#include "raster/rbstream.h"
#include "udxutils/udxdevice.h"
#include "udxutils/udxfill.h"
#include "udxutils/udxlens.h"
#include "udxutils/udxrecords.h"
#include "udxutils/udxstroke.h"
#include "udxutils/udxstream.h"
#include "udxutils/udxtextrec.h"

namespace {

// One level of the container stack. Page, layer and procedure records say where references are
// collected. A link record marks an embedded section: GetCurrentContainer skips it, but
// AddLensEntry looks at it first.
struct BmxContainerRecord {
  int32_t kind;      // 2 page, 4 procedure, 9 layer, 0 link
  int32_t page;      // the page of a layer, else -1
  int32_t link;      // 1 for a link record
  int32_t position;  // a link's position
  int32_t number;    // page, procedure or layer number; a link's source id
};

// The lens record a table-13 entry carries.
struct BmxLensRecord {
  int16_t kind;
  // The page itself for a page or a layer, 0 for a procedure or when no container is open.
  int16_t page;
  int16_t number;
  int16_t zero;
  // Where the container starts in the file; inside an embedded section, the position of its
  // BeginEmbedded instruction instead.
  int32_t containerOffset;
  int32_t instructionOffset;
  RECT bounds;
};

// Turns any failure into UDX_E_WRITE and returns at once, so cleanup placed after it is skipped.
// Inside the lambdas below it leaves only the lambda, which is what lets FINISH still close the
// instruction.
#define CHECK(x)                         \
  do {                                   \
    if ((x) != UDX_OK) return UDX_E_WRITE; \
  } while (0)

}  // namespace


// The file numbers lens kinds differently from memory: 3 becomes 5, 4 becomes 6, 6 becomes 3 and 7
// becomes 4. Kind 5 and unknown kinds give 0. WriteLens decides by the stored number, not by the
// number in memory.
uint8_t BudiMapLensKind(int32_t kind) {
  switch (kind) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 5;
    case 4: return 6;
    case 6: return 3;
    case 7: return 4;
    default: return 0;
  }
}

// Models 1 to 9 keep their number and any other becomes 255. WriteColourComponents still switches
// on the unmapped model, so the two have to be kept in step.
uint8_t BudiMapColourModel(int32_t model) { return model >= 1 && model <= 9 ? (uint8_t)model : 255; }

// Converts a 32-bit file unit to a 16-bit one by dividing by 254 and cutting towards zero: 508
// gives 2, 507 gives 1 and -507 gives -1. The result is not limited to 16 bits; ClampCoord does
// that.
int32_t BudiTo16(int32_t v) { return (int32_t)std::trunc((long double)v / 254.0L); }

// ---------------------------------------------------------------------------
// BudiWriter

BudiWriter::BudiWriter(ByteStream* stream, BmxTableSet* tables, const UdxProcedurePlayer* player,
                       bool keepCodesPositive, const BmxWriterOptions* options)
    : stream_(stream, options ? options->osTag : 0),
      images_(&stream_, stream, options ? options->osTag : 0),
      tables_(tables),
      player_(player),
      negateCodes_(!keepCodesPositive),
      starts_(sizeof(int32_t)),
      containers_(sizeof(BmxContainerRecord)) {
  if (options) options_ = *options;
  if (getenv("ZORADEVORUZAR") || options_.statistics) {
    stats_ = new BudiStatistics(tables);
    // An inactive collector is dropped here, so the other methods need to test only the pointer.
    if (!stats_->Active()) {
      delete stats_;
      stats_ = nullptr;
    }
  }
}

// The number of clamped coordinates is final only now, so it is handed over before the statistics
// are closed.
BudiWriter::~BudiWriter() {
  if (stats_) {
    stats_->SetClamped(clamped_);
    stats_->Close();
  }
  delete stats_;
}

// Holds a value within -32,767 to 32,767 and counts each value it had to change. The range is
// symmetric, so -32,768 is also moved, to -32,767.
int32_t BudiWriter::ClampCoord(int64_t v) {
  if (v > 32767) {
    ++clamped_;
    return 32767;
  }
  if (v < -32767) {
    ++clamped_;
    return -32767;
  }
  return (int32_t)v;
}

// Start of the innermost open instruction, or -1 when none is open. WriteLens uses it to point at
// the instruction that carries the lens.
int32_t BudiWriter::CurrentInstruction() const {
  const int32_t* p = static_cast<const int32_t*>(starts_.FromTop(0));
  return p ? *p : -1;
}

// Pushes the start position, then writes a 16-bit length placeholder and the code, a 4-byte header
// in all. The matching EndInstruction pops the position, so calls must pair up and may nest. With
// negated codes, code 5 is stored as 0xFFFB.
int32_t BudiWriter::BeginInstruction(int32_t code) {
  int32_t at = Tell();
  if (at < 0 || !starts_.Push(&at)) return UDX_E_WRITE;
  if (stats_) stats_->CountInstruction(code);
  CHECK(WriteWord(0xFFFF));
  return WriteWord((uint16_t)(negateCodes_ ? -code : code)) == UDX_OK ? UDX_OK : UDX_E_WRITE;
}

// The long header takes 8 bytes: the word 0xFFFF, a 32-bit length and the code. EndLongInstruction
// fills in only the length and leaves 0xFFFF as the mark of the long form, so an instruction begun
// here must not be closed with EndInstruction.
int32_t BudiWriter::BeginLongInstruction(int32_t code) {
  int32_t at = Tell();
  if (at < 0 || !starts_.Push(&at)) return UDX_E_WRITE;
  if (stats_) stats_->CountInstruction(code);
  CHECK(WriteWord(0xFFFF));
  CHECK(WriteDword(0xFFFFFFFFu));
  return WriteWord((uint16_t)(negateCodes_ ? -code : code)) == UDX_OK ? UDX_OK : UDX_E_WRITE;
}

// Pads the instruction with a zero byte to an even length and returns that length, header
// included. An instruction of 7 bytes gets one byte more and reports 8. The caller must patch the
// size only after this, since the padding counts.
static int32_t PadAndMeasure(BudiWriter* w, int32_t start, int32_t* length) {
  int32_t end = w->Tell();
  if (end < start) return UDX_E_WRITE;
  if ((end - start) & 1) {
    if (w->WriteByte(0) != UDX_OK) return UDX_E_WRITE;
    ++end;
  }
  *length = end - start;
  return UDX_OK;
}

// Takes the start from the stack, pads, writes the real length over the placeholder and returns to
// the end so that writing goes on behind the instruction. The start is popped even when a later
// step fails.
int32_t BudiWriter::EndInstruction() {
  int32_t start;
  if (!starts_.PopInto(&start)) return UDX_E_WRITE;
  int32_t length;
  CHECK(PadAndMeasure(this, start, &length));
  int32_t end = start + length;
  // A short header holds at most 32,767 bytes: a longer instruction would be
  // read as the long form.  Instructions that can grow use that form.
  if (length > kBmxMaxShortInstr) return UDX_E_WRITE;
  if (stream_.Seek(start) != start) return UDX_E_WRITE;
  CHECK(WriteWord((uint16_t)length));
  return stream_.Seek(end) == end ? UDX_OK : UDX_E_WRITE;
}

int32_t BudiWriter::EndLongInstruction() {
  int32_t start;
  if (!starts_.PopInto(&start)) return UDX_E_WRITE;
  int32_t length;
  CHECK(PadAndMeasure(this, start, &length));
  int32_t end = start + length;
  // The length lies behind the 0xFFFF word, hence the 2 bytes skipped.
  if (stream_.Seek(start + 2) != start + 2) return UDX_E_WRITE;
  CHECK(WriteDword((uint32_t)length));
  return stream_.Seek(end) == end ? UDX_OK : UDX_E_WRITE;
}

int32_t BudiWriter::WriteSimpleInstruction(int32_t code) {
  CHECK(BeginInstruction(code));
  return EndInstruction();
}

int32_t BudiWriter::WritePoint(int32_t x, int32_t y) {
  CHECK(WriteCoord(x));
  return WriteCoord(y);
}

int32_t BudiWriter::WritePoints(const POINT* points, int32_t count) {
  for (int32_t i = 0; i < count; ++i) CHECK(WritePoint(points[i].x, points[i].y));
  return UDX_OK;
}

int32_t BudiWriter::WriteRect(const RECT* r) {
  RECT z{0, 0, 0, 0};
  if (!r) r = &z;
  CHECK(WriteCoord(r->left));
  CHECK(WriteCoord(r->top));
  CHECK(WriteCoord(r->right));
  return WriteCoord(r->bottom);
}

// The stored count includes the terminating zero: "ab" is written as 3 and three bytes, and null
// as 1 and a single zero byte. The longest text is therefore 32,766 characters; a longer one fails
// before anything is written.
int32_t BudiWriter::WriteString(const char* text) {
  const char* t = text ? text : "";
  size_t n = std::strlen(t) + 1;
  if (n > 0x7FFF) return UDX_E_WRITE;
  CHECK(WriteWord((uint16_t)n));
  return stream_.WriteBytes(t, (int32_t)n) == UDX_OK ? UDX_OK : UDX_E_WRITE;
}

// Unlike WriteString, neither the count nor the bytes include a terminator: "ab" gives 2 and two
// bytes, and null gives just a zero count.
int32_t BudiWriter::WriteCountedText(const char* text) {
  const char* t = text ? text : "";
  size_t n = std::strlen(t);
  if (n > 0x7FFF) return UDX_E_WRITE;
  CHECK(WriteWord((uint16_t)n));
  return stream_.WriteBytes(t, (int32_t)n) == UDX_OK ? UDX_OK : UDX_E_WRITE;
}

// Adds the colour to the table or finds it there, and writes its entry number. Numbers start at 1,
// so 0 or less means the table refused it, and nothing is written then.
int32_t BudiWriter::WriteColourRef(const ColourRecord* colour) {
  int32_t n = tables_->AddColour(colour);
  if (n <= 0) return UDX_E_WRITE;
  return WriteWord((uint16_t)n);
}

// A null screen is written as entry 0, which stands for none and leaves the table untouched.
int32_t BudiWriter::WriteScreenRef(const BmxScreenRecord* screen) {
  if (!screen) return WriteWord(0);
  int32_t n = tables_->AddScreen(screen);
  if (n <= 0) return UDX_E_WRITE;
  return WriteWord((uint16_t)n);
}

// Writes the count, then all points, then one type byte for each point. A negative count is
// treated as an empty path; for a positive one both arrays are required. The count must fit in 15
// bits even when the instruction uses the long form.
int32_t BudiWriter::WritePathData(int32_t count, const POINT* points, const BYTE* types) {
  if (count > 0 && (!points || !types)) return UDX_E_WRITE;
  if (count > 0x7FFF) return UDX_E_WRITE;
  if (count < 0) count = 0;
  CHECK(WriteWord((uint16_t)count));
  CHECK(WritePoints(points, count));
  if (count) CHECK(stream_.WriteBytes(types, count));
  return UDX_OK;
}

// The kind word decides what follows: two coordinates for a range, four for a rectangle, a path
// for a path region and nothing for the remaining kind. Null or a kind outside 0 to 4 is refused
// before any output.
int32_t BudiWriter::WriteClipRegion(const UdxClipRegion* r) {
  if (!r || r->kind < 0 || r->kind > 4) return UDX_E_WRITE;
  CHECK(WriteWord((uint16_t)r->kind));
  switch (r->kind) {
    case UDX_CLIP_XRANGE:
    case UDX_CLIP_YRANGE:
      CHECK(WriteCoord(r->low));
      return WriteCoord(r->high);
    case UDX_CLIP_RECT: {
      RECT rc{r->left, r->top, r->right, r->bottom};
      return WriteRect(&rc);
    }
    case UDX_CLIP_PATH: return WritePathData(r->count, r->points, r->types);
    default: return UDX_OK;
  }
}

// --- styles

int32_t BudiWriter::WriteStyle(const UdxStyle* style, const RECT* bounds, int32_t sourceId) {
  // The flag byte comes first and tells which parts follow, in the fixed order fill, outline,
  // lens, contents. A null style, or one whose parts are all empty, is the single byte 0. The
  // conditions here must agree with what is written below.
  uint8_t flags = 0;
  if (style) {
    if (style->fill && FillType(style->fill) != 0) flags |= BMX_STYLE_FILL;
    if (style->outline && !(style->outline->flags & OUTLINE_NONE)) flags |= BMX_STYLE_OUTLINE;
    if (style->lens && style->lens->kind != 0) flags |= BMX_STYLE_LENS;
    // This bit is only recorded in the flag byte; no data follows for it.
    if (style->reserved) flags |= BMX_STYLE_RESERVED;
    if (style->contents) flags |= BMX_STYLE_CONTENTS;
  }
  if (stats_) stats_->CountStyle(style);
  CHECK(WriteByte(flags));
  if (flags & BMX_STYLE_FILL) CHECK(WriteFill(style->fill, bounds, sourceId));
  if (flags & BMX_STYLE_OUTLINE) {
    // Each part has its own fields and end tag, nested inside the field that the caller has open
    // for the style.
    CHECK(BeginField(1));
    CHECK(WriteOutlineRef(style->outline, sourceId));
    CHECK(EndField());
    CHECK(EndFields());
  }
  if (flags & BMX_STYLE_LENS) CHECK(WriteLens(style->lens, bounds, sourceId));
  if (flags & BMX_STYLE_CONTENTS) {
    CHECK(BeginField(1));
    CHECK(WriteContainerRef(style->contents, sourceId));
    CHECK(EndField());
    CHECK(EndFields());
  }
  return UDX_OK;
}

int32_t BudiWriter::WriteOutlineRef(const OutlineRecord* outline, int32_t sourceId) {
  int32_t n = tables_->AddOutline(outline, 0);
  if (n <= 0) return UDX_E_WRITE;
  return WriteWord((uint16_t)n);
}

// Registers the contents procedure and lists it as a reference of the current container, then
// writes its entry number and a byte that is 1 here.
int32_t BudiWriter::WriteContainerRef(uintptr_t contents, int32_t sourceId) {
  int32_t index = 0;
  CHECK(AddTableEntryRef(BMX_TBL_CONTENTS_PROCS, contents, 0, &index, sourceId));
  CHECK(WriteWord((uint16_t)index));
  return WriteByte(1);
}

int32_t BudiWriter::WriteTileRecord(const FillRecord* fill, const RECT* bounds) {
  UdxTileCell cell = UdxTileCellFromFill(fill);
  int32_t w = cell.width, h = cell.height;
  if (RelativeTilesAbsolute() && (cell.flags & 4)) {
    // The cell is a percentage of the object: 16-bit files store it absolute.
    bool ok = bounds && bounds->right > bounds->left && bounds->top > bounds->bottom && w && h;
    // A box qualifies only when its top is greater than its bottom, as y grows upwards. An empty
    // box or a zero cell takes the fallback size.
    if (ok) {
      // A width of 50 in an object 508,000 units wide gives 254,000, which WriteCoord stores as
      // 1000 in a 16-bit file.
      w = (int32_t)std::fabs((double)(bounds->right - bounds->left) * w * 0.01);
      h = (int32_t)std::fabs((double)(bounds->top - bounds->bottom) * h * 0.01);
    } else {
      w = h = 254000;
    }
    CHECK(WriteCoord(w));
    CHECK(WriteCoord(h));
  } else if (cell.flags & 4) {
    // Percentages are not lengths, so they go through WriteRaw and are not divided by 254.
    CHECK(WriteRaw(w));
    CHECK(WriteRaw(h));
  } else {
    CHECK(WriteCoord(w));
    CHECK(WriteCoord(h));
  }
  CHECK(WriteWord((uint16_t)cell.xOffset));
  CHECK(WriteWord((uint16_t)cell.yOffset));
  CHECK(WriteWord((uint16_t)cell.shift));
  return WriteWord((uint16_t)cell.flags);
}

// Writes the kind and then the data of that kind. Field 1 is opened here, but a kind may close it
// and open field 2; whichever field is open after the switch is closed by the common EndField.
// Each case must therefore leave exactly one field open.
int32_t BudiWriter::WriteFill(const FillRecord* fill, const RECT* bounds, int32_t sourceId) {
  int32_t kind = FillType(fill);
  CHECK(BeginField(1));
  CHECK(WriteFillKind(kind));
  switch (kind) {
    case FILL_UNIFORM: {
      ColourRecord c;
      ClrRecordLoad(&c, fill->bytes + FILL_OFF_UNIFORM_COLOUR);
      CHECK(WriteColourRef(&c));
      CHECK(WriteScreenRef(nullptr));
      break;
    }
    case FILL_FOUNTAIN:
      // In the 32-bit form this returns with field 2 open in place of field 1.
      CHECK(WriteFountainFields(fill));
      break;
    case FILL_POSTSCRIPT: {
      CHECK(WriteDword((uint32_t)FillGetI16(fill, FILL_OFF_PS_PROCEDURE)));
      // The full number of parameter slots is written, whether or not the procedure uses them all.
      CHECK(WriteWord(kUdxPsFillMaxParams));
      for (int i = 0; i < kUdxPsFillMaxParams; ++i) CHECK(WriteWord((uint16_t)FillGetI16(fill, FILL_OFF_PS_PARAMS + 2 * i)));
      char name[kBmxPsNameKeep + 1] = "";
      // The name stays empty when there is no hook or when the hook returns 0; in the second case
      // whatever it left in the buffer is discarded.
      if (BmxPsProcLib().getName && !BmxPsProcLib().getName(FillGetI16(fill, FILL_OFF_PS_PROCEDURE), name, sizeof name))
        name[0] = 0;
      name[kBmxPsNameKeep] = 0;
      CHECK(EndField());
      CHECK(BeginField(2));
      CHECK(WriteString(name));
      break;
    }
    case FILL_MONOBITMAP1:
    case FILL_MONOBITMAP2: {
      HmHandle block = (HmHandle)FillGetI32(fill, FILL_OFF_CONTENTS);
      // The table keeps a copy of the block, and equal handles share one entry. An entry number of
      // 0 or less means that no pattern could be stored, and the fill fails.
      int32_t n = tables_->bitmaps.Add(block, 0);
      if (n <= 0) return UDX_E_WRITE;
      CHECK(WriteWord((uint16_t)n));
      CHECK(WriteTileRecord(fill, bounds));
      ColourRecord fg, bg;
      ClrRecordLoad(&fg, fill->bytes + FILL_OFF_MONO_FOREGROUND);
      ClrRecordLoad(&bg, fill->bytes + FILL_OFF_MONO_BACKGROUND);
      CHECK(WriteColourRef(&fg));
      CHECK(WriteColourRef(&bg));
      CHECK(WriteScreenRef(nullptr));
      break;
    }
    case FILL_COLORBITMAP:
    case FILL_VECTOR:
    case FILL_TEXTURE: {
      int32_t index = 0;
      CHECK(AddTableEntryRef(BMX_TBL_PATTERN_PROCS, (uintptr_t)(uint32_t)FillGetI32(fill, FILL_OFF_CONTENTS), 0,
                             &index, sourceId));
      CHECK(WriteWord((uint16_t)index));
      CHECK(WriteTileRecord(fill, bounds));
      CHECK(WriteRect(bounds));
      if (kind == FILL_TEXTURE) {
        // The texture's own parameters are not carried by the fill record
        // of this library: an empty parameter set.
        CHECK(WriteByte(0));
        CHECK(WriteDword(0));
        CHECK(WriteWord(0));
        for (int i = 0; i < 3; ++i) CHECK(WriteString(""));
        CHECK(WriteWord(0));
      }
      break;
    }
    default:
      break;
  }
  CHECK(EndField());
  return EndFields();
}

// The stored kinds 1, 2, 5 and 6 need two records: a reference from the current container to the
// instruction now open, and a lens entry of their own. Other kinds get neither and carry index 0.
// This must run while the instruction is open, because its start position comes from the stack.
int32_t BudiWriter::WriteLens(const UdxLens* lens, const RECT* bounds, int32_t sourceId) {
  uint8_t stored = BudiMapLensKind(lens->kind);
  int32_t index = 0;
  if (stored == 1 || stored == 2 || stored == 5 || stored == 6) {
    CHECK(AddContainerItem(BMX_REF_RUN, CurrentInstruction()));
    index = AddLensEntry(CurrentInstruction(), bounds, sourceId);
    if (index <= 0) return UDX_E_WRITE;
  }
  return WriteLensData(lens, stored, index);
}

// The angle is optional: with a null pointer nothing is written for it, so the caller must know
// whether its instruction has that field.
int32_t BudiWriter::WriteFontRef(int32_t face, uint32_t styleWord, int32_t size, const int32_t* angle) {
  int32_t n = tables_->fonts.Add((int32_t)styleWord, face);
  if (n <= 0) return UDX_E_WRITE;
  CHECK(WriteWord((uint16_t)n));
  CHECK(WriteCoord(size));
  if (angle) CHECK(WriteAngle(*angle));
  return UDX_OK;
}

// --- containers

int32_t BudiWriter::PushContainer(int32_t kind, int32_t number, int32_t page) {
  // Kind 0 does not push anything but removes the top record. The page is kept only for layers,
  // because a layer number is unique only within its page.
  if (kind == 0) return PopContainer();
  BmxContainerRecord r{kind, kind == 9 ? page : -1, 0, 0, number};
  return containers_.Push(&r) ? UDX_OK : UDX_E_WRITE;
}

// Marks an embedded section with the position of its instruction. References made inside it still
// go to the page, layer or procedure below, since GetCurrentContainer passes over links.
int32_t BudiWriter::PushLink(int32_t id, int32_t position) {
  BmxContainerRecord r{0, -1, 1, position, id};
  return containers_.Push(&r) ? UDX_OK : UDX_E_WRITE;
}

int32_t BudiWriter::PopContainer() {
  containers_.Pop();
  return UDX_OK;
}

// Searches from the top of the stack for the first record that is not a link. When there is none
// it returns false and leaves the three results as they were, so callers that go on regardless set
// them beforehand.
bool BudiWriter::GetCurrentContainer(int32_t* kind, int32_t* number, int32_t* page) {
  for (int32_t d = 0; d < containers_.Count(); ++d) {
    auto* r = static_cast<BmxContainerRecord*>(containers_.FromTop(d));
    if (!r->link) {
      *kind = r->kind;
      *number = r->number;
      *page = r->page;
      return true;
    }
  }
  return false;
}

// Appends a reference to the list of the open layer, procedure or page. Outside any container
// there is no list to extend, and the call succeeds without doing anything. Layers are addressed
// by page and number, the other two by number alone.
int32_t BudiWriter::AddContainerItem(int32_t kind, int32_t value) {
  int32_t ck, number, page;
  if (!GetCurrentContainer(&ck, &number, &page)) return UDX_OK;
  BmxReference r{(int16_t)kind, 0, value};
  int32_t result = ck == 9 ? tables_->AddReference(BMX_TBL_ITEMS, page, number, r)
                           : tables_->AddReferenceDefault(ck == 4 ? BMX_TBL_PROCS : BMX_TBL_PAGES, number, r);
  return result == UDX_OK ? UDX_OK : UDX_E_WRITE;
}

// Finds or adds the procedure entry for this key and records its number in the list of the current
// container. The entry is made even when no container is open; only the reference is left out
// then. The index is set only on success.
int32_t BudiWriter::AddTableEntryRef(int32_t table, uintptr_t key, HmHandle data, int32_t* index, int32_t sourceId) {
  int32_t n = tables_->procs.Add(table, data, key, sourceId);
  if (n <= 0) return UDX_E_WRITE;
  int32_t ck, number, page;
  if (GetCurrentContainer(&ck, &number, &page)) {
    BmxReference r{BMX_REF_PROCEDURE, (int16_t)table, n};
    int32_t result = ck == 9 ? tables_->AddReference(BMX_TBL_ITEMS, page, number, r)
                             : tables_->AddReferenceDefault(ck == 4 ? BMX_TBL_PROCS : BMX_TBL_PAGES, number, r);
    if (result != UDX_OK) return UDX_E_WRITE;
  }
  if (index) *index = n;
  return UDX_OK;
}

// Builds the lens record for table 13 and returns its entry number, or 0 or less on failure. The
// record ties three things together: the container, the instruction that draws the lens and the
// area it covers.
int32_t BudiWriter::AddLensEntry(int32_t instructionStart, const RECT* bounds, int32_t sourceId) {
  HmHandle h = HmAlloc(1, 0, sizeof(BmxLensRecord));
  if (!h) return -1;
  auto* r = static_cast<BmxLensRecord*>(HmLock(h, 0));
  int32_t kind = 0, number = 0, page = 0;
  GetCurrentContainer(&kind, &number, &page);
  r->kind = (int16_t)kind;
  r->page = (int16_t)(kind == 9 ? page : kind == 2 ? number : 0);
  r->number = (int16_t)number;
  // An enclosing link takes precedence: the lens is then located by its embedded section and not
  // by the page, layer or procedure. For a procedure the offset comes from the table, so its entry
  // must have its offset before a lens is written in it.
  auto* top = static_cast<BmxContainerRecord*>(containers_.FromTop(0));
  if (top && top->link) r->containerOffset = top->position;
  else if (kind == 9) r->containerOffset = tables_->pages.GetItem(page, number, nullptr);
  else if (kind == 2) r->containerOffset = tables_->pages.GetOffset(number);
  else if (kind == 4) r->containerOffset = tables_->procs.GetOffset(number);
  r->instructionOffset = instructionStart;
  // Without bounds the lens covers the whole plane: left and bottom are the lowest 32-bit value,
  // top and right the highest.
  r->bounds = bounds ? *bounds : RECT{(LONG)0x80000000, 0x7FFFFFFF, 0x7FFFFFFF, (LONG)0x80000000};
  int32_t n = tables_->procs.Add(BMX_TBL_LENSES, h, 0, sourceId);
  // After a successful Add the table owns the block. Only when the add is refused is it still ours
  // to free.
  if (n <= 0) HmFree(h);
  return n;
}

// --- header and fixed chunks

int32_t BudiWriter::WriteHeader(int32_t osTag, uint32_t headerValue, int32_t* patchPosition) {
  // The text part is built in a zeroed buffer, so every gap between its fields is written as
  // zeros. Each size given to snprintf includes the terminator: the OS name, for example, keeps at
  // most 15 characters.
  uint8_t text[kBmxContentFirstPart] = {};
  std::snprintf(reinterpret_cast<char*>(text), 32, "{%s}", kBmxIdCore);
  const char* os = BmxOsTagTable::NameOf(osTag);
  std::snprintf(reinterpret_cast<char*>(text + BMX_HDR_OS_TAG), 16, "%s", os ? os : "");
  std::snprintf(reinterpret_cast<char*>(text + BMX_HDR_BYTE_ORDER), 4, "%d", (int)BmxDefaultOsTag(osTag));
  std::snprintf(reinterpret_cast<char*>(text + BMX_HDR_COORD_SIZE), 2, "%d", (int)CoordinateSize());
  // The major version follows the coordinate size: 2 for 4-byte coordinates, otherwise 1.
  std::snprintf(reinterpret_cast<char*>(text + BMX_HDR_MAJOR), 4, "%d", CoordinateSize() == 4 ? 2 : 1);
  std::snprintf(reinterpret_cast<char*>(text + BMX_HDR_MINOR), 4, "0");
  CHECK(stream_.WriteBytes(text, sizeof text));
  CHECK(WriteWord(CoordinateSize() == 4 ? BMX_UNIT_METRES : BMX_UNIT_INCHES));
  CHECK(stream_.WriteDouble(CoordinateSize() == 4 ? kBmxFactor32 : kBmxFactor16));
  CHECK(WriteDword(0));
  CHECK(WriteDword(headerValue));
  CHECK(WriteDword(0));
  // The eight 32-bit values from here on are the ones PatchHeader replaces. Their number and order
  // must match there: one for the master index, two for info and thumbnail, four for the box and
  // one for the object count.
  if (patchPosition) *patchPosition = Tell();
  CHECK(WriteDword(0));
  CHECK(WriteDword(0xFFFFFFFFu));
  CHECK(WriteDword(0xFFFFFFFFu));
  for (int i = 0; i < 5; ++i) CHECK(WriteDword(0));
  uint8_t zeros[64] = {};
  return stream_.WriteBytes(zeros, sizeof zeros) == UDX_OK ? UDX_OK : UDX_E_WRITE;
}

// Fills in the values that are known only at the end of the file and returns to the end. Info is
// written before the thumbnail, the reverse of the parameter order. A null box becomes four zeros.
int32_t BudiWriter::PatchHeader(int32_t patchPosition, int32_t masterIndex, const RECT* box, int32_t thumbnail,
                                int32_t info, int32_t objects) {
  int32_t end = Tell();
  if (stream_.Seek(patchPosition) != patchPosition) return UDX_E_WRITE;
  CHECK(WriteDword((uint32_t)masterIndex));
  CHECK(WriteDword((uint32_t)info));
  CHECK(WriteDword((uint32_t)thumbnail));
  RECT b = box ? *box : RECT{0, 0, 0, 0};
  const int32_t v[4] = {b.left, b.top, b.right, b.bottom};
  // The box takes 32 bits a side in both forms; 16-bit files only change the unit, and nothing is
  // clamped here.
  for (int32_t x : v) CHECK(WriteDword((uint32_t)(CoordinateSize() == 2 ? BudiTo16(x) : x)));
  CHECK(WriteDword((uint32_t)objects));
  return stream_.Seek(end) == end ? UDX_OK : UDX_E_WRITE;
}

// Initialises a profile header and stores selected 32-bit words of it: the first 17 in sequence
// and the one at byte 328. Each goes through WriteDword instead of being copied as raw bytes, so
// it is written like any other number of the file.
int32_t BudiWriter::WriteColourProfile(int32_t* offset) {
  BYTE record[kClrProfileHeaderBytes] = {};
  ClrInitProfileHeader(record);
  CHECK(stream_.PushChunk(BMX_CK_CCMM, offset));
  static const int kWordAt[kBmxCcmmWords] = {0,  4,  8,  12, 16, 20, 24, 28, 32,
                                             36, 40, 44, 48, 52, 56, 60, 64, 328};
  for (int at : kWordAt) {
    uint32_t w;
    std::memcpy(&w, record + at, 4);
    CHECK(WriteDword(w));
  }
  return stream_.PopChunk(BMX_CK_CCMM);
}

// As in the header, the sides are 32 bits wide in both forms and are not clamped, only converted
// to the unit of the file.
int32_t BudiWriter::WriteExtent(const RECT* e, int32_t* offset) {
  CHECK(stream_.PushChunk(BMX_CK_XTNT, offset));
  const int32_t v[4] = {e->left, e->top, e->right, e->bottom};
  for (int32_t x : v) CHECK(WriteDword((uint32_t)(CoordinateSize() == 2 ? BudiTo16(x) : x)));
  return stream_.PopChunk(BMX_CK_XTNT);
}

int32_t BudiWriter::WriteThumbnail(const void* data, int32_t size, int32_t* offset) {
  CHECK(stream_.PushChunk(BMX_CK_DISP, offset));
  CHECK(WriteDword(kBmxThumbnailFormat));
  CHECK(stream_.WriteBytes(data, size));
  return stream_.PopChunk(BMX_CK_DISP);
}

int32_t BudiWriter::WriteInfoText(int32_t chunk, const char* text) {
  CHECK(stream_.PushChunk(chunk, nullptr));
  size_t len = text ? std::strlen(text) + 1 : 0;
  // The size is rounded up to a multiple of 32 with at least two bytes beyond the terminated text:
  // 29 characters (len 30) take 32 bytes, 30 characters (len 31) take 64. A null text gives 32
  // zero bytes.
  size_t total = 32 * ((len + 33) / 32);
  std::vector<char> buf(total, 0);
  // Commas and newlines both become semicolons. The terminator is not copied; the zeroed buffer
  // supplies it.
  for (size_t i = 0; i + 1 < len; ++i) buf[i] = (text[i] == ',' || text[i] == '\n') ? ';' : text[i];
  CHECK(stream_.WriteBytes(buf.data(), (int32_t)total));
  return stream_.PopChunk(chunk);
}

int32_t BudiWriter::WriteInfoList(const char* keywords, const char* comment, int32_t* offset) {
  CHECK(stream_.PushListChunk(BMX_CK_INFO, offset));
  CHECK(WriteInfoText(BMX_CK_IKEY, keywords));
  CHECK(WriteInfoText(BMX_CK_ICMT, comment));
  return stream_.PopChunk(BMX_CK_INFO);
}

// --- completion helpers

int32_t BudiWriter::CompleteBlock(int32_t position, const uint8_t* bytes, int32_t size) {
  // Overwrites bytes that were written earlier and returns to the end. The size must equal that of
  // the placeholders, as nothing is moved, and the bytes must already be in the encoding of the
  // file.
  int32_t end = Tell();
  if (stream_.Seek(position) != position) return UDX_E_WRITE;
  CHECK(stream_.WriteBytes(bytes, size));
  return stream_.Seek(end) == end ? UDX_OK : UDX_E_WRITE;
}

// The counterpart of WriteCoord for a patch buffer. It returns how many bytes it used, 2 or 4, so
// that callers can advance without knowing the form. A clamped value is counted here as well.
int32_t BudiWriter::PutCoord(uint8_t* p, int32_t v) {
  if (CoordinateSize() == 2) {
    PutU16(p, (uint16_t)ClampCoord(BudiTo16(v)));
    return 2;
  }
  PutU32(p, (uint32_t)v);
  return 4;
}

int32_t BudiWriter::PutRect(uint8_t* p, const RECT* r) {
  int32_t n = 0;
  n += PutCoord(p + n, r->left);
  n += PutCoord(p + n, r->top);
  n += PutCoord(p + n, r->right);
  n += PutCoord(p + n, r->bottom);
  return n;
}

// Builds the closing data of a page or procedure: flags, box, end position, child count and object
// count. That is 22 bytes in a 16-bit file and 30 in a 32-bit one, which fits the buffer. The
// order must match the placeholders of WriteBeginPage and WriteBeginProcedure.
int32_t BudiWriter::CompleteSection(int32_t position, uint32_t flags, const RECT* box, int32_t endAt,
                                    int32_t children, int32_t objects) {
  uint8_t b[32];
  PutU32(b, flags);
  int32_t n = 4;
  n += PutRect(b + n, box);
  PutU32(b + n, (uint32_t)endAt);
  n += 4;
  PutU16(b + n, (uint16_t)children);
  n += 2;
  PutU32(b + n, (uint32_t)objects);
  n += 4;
  return CompleteBlock(position, b, n);
}

// A 32-bit field starts with a tag byte and a 16-bit size, which puts its contents 3 bytes further
// on than in the 16-bit form. The patch positions below add this to their fixed offsets.
static int32_t TagShift(const BudiWriter* w) { return w->CoordinateSize() == 4 ? 3 : 0; }

// --- structural instructions

static int32_t WriteMappingFields(BudiWriter* w, const BmxMappingRecord* mapping) {
  CHECK(w->WriteByte(mapping ? 1 : 0));
  if (mapping) {
    CHECK(w->WriteRect(&mapping->source));
    CHECK(w->WriteRect(&mapping->destination));
  }
  return UDX_OK;
}

// Tags 2 and 3 of BeginPage and BeginLayer: the transform, then the
// mapping-mode flag and rectangles; the end of the fields.
static int32_t WriteViewFields(BudiWriter* w, const XfMatrix* transform, const BmxMappingRecord* mapping) {
  XfMatrix id;
  XfSetIdentity(&id);
  CHECK(w->BeginField(2));
  CHECK(w->WriteMatrix(transform ? transform : &id));
  CHECK(w->EndField());
  CHECK(w->BeginField(3));
  CHECK(WriteMappingFields(w, mapping));
  CHECK(w->EndField());
  return w->EndFields();
}

// Opens the page chunk, takes the next page number and makes the page the current container. The
// flags and the four zero values after them are replaced by WriteEndPage, which needs the page
// offset returned here.
int32_t BudiWriter::WriteBeginPage(uint32_t flags, const XfMatrix* transform, const BmxMappingRecord* mapping,
                                   int32_t* pageNumber, int32_t* pageOffset) {
  int32_t offset = -1;
  CHECK(stream_.PushChunk(BMX_CK_PAGE, &offset));
  int32_t page = tables_->pages.SetAt(-1, offset);
  if (page <= 0) return UDX_E_WRITE;
  CHECK(PushContainer(2, page, 0));
  CHECK(BeginInstruction(BMX_BEGIN_PAGE));
  CHECK(BeginField(1));
  CHECK(WriteWord((uint16_t)page));
  CHECK(WriteDword(flags));
  // A null rectangle writes four zero coordinates and so reserves the space for the box.
  CHECK(WriteRect(nullptr));
  CHECK(WriteDword(0));
  CHECK(WriteWord(0));
  CHECK(WriteDword(0));
  CHECK(EndField());
  CHECK(WriteViewFields(this, transform, mapping));
  CHECK(EndInstruction());
  if (pageNumber) *pageNumber = page;
  if (pageOffset) *pageOffset = offset;
  return UDX_OK;
}

// The end position stored is the start of the EndPage instruction, so it is taken before that is
// written. The 14 bytes to the placeholders are the chunk header (8), the instruction header (4)
// and the page number (2).
int32_t BudiWriter::WriteEndPage(int32_t pageOffset, const RECT* box, uint32_t flags, int32_t children,
                                 int32_t objects) {
  int32_t endAt = Tell();
  CHECK(WriteSimpleInstruction(BMX_END_PAGE));
  CHECK(stream_.PopChunk(BMX_CK_PAGE));
  CHECK(CompleteSection(pageOffset + 14 + TagShift(this), flags, box, endAt, children, objects));
  return PopContainer();
}

// The layer is entered in the table before any output, so a refused one, such as a second layer of
// the same name on the page, leaves the file unchanged. The layer becomes the current container
// only after its instruction is complete, and its number counts within the page.
int32_t BudiWriter::WriteBeginLayer(int32_t page, const UdxLayerRecord* layer, const XfMatrix* transform,
                                    const BmxMappingRecord* mapping, int32_t* layerNumber, int32_t* offset) {
  int32_t at = Tell();
  const char* name = layer && layer->name ? layer->name : "";
  int32_t number = tables_->pages.AddItem(page, name, 0, at);
  if (number <= 0) return UDX_E_WRITE;
  CHECK(BeginInstruction(BMX_BEGIN_LAYER));
  CHECK(BeginField(1));
  CHECK(WriteWord((uint16_t)page));
  CHECK(WriteWord((uint16_t)number));
  CHECK(WriteDword(layer ? layer->flags : 0));
  CHECK(WriteDword(layer ? (uint32_t)layer->objects : 0));
  CHECK(WriteCountedText(name));
  CHECK(EndField());
  CHECK(WriteViewFields(this, transform, mapping));
  CHECK(EndInstruction());
  CHECK(PushContainer(9, number, page));
  if (layerNumber) *layerNumber = number;
  if (offset) *offset = at;
  return UDX_OK;
}

// Replaces the flags and object count given at the beginning. They lie 8 bytes into the
// instruction: 4 of header, then the page and layer numbers. Finally the page becomes the current
// container again.
int32_t BudiWriter::WriteEndLayer(int32_t layerOffset, uint32_t flags, int32_t objects) {
  CHECK(WriteSimpleInstruction(BMX_END_LAYER));
  uint8_t b[8];
  PutU32(b, flags);
  PutU32(b + 4, (uint32_t)objects);
  CHECK(CompleteBlock(layerOffset + 8 + TagShift(this), b, 8));
  return PopContainer();
}

// Only placeholders are written, and WriteEndGroup fills them in from the offset returned here. A
// group does not become a container: references made inside it go to the layer, page or procedure
// around it.
int32_t BudiWriter::WriteBeginGroup(int32_t* offset) {
  int32_t at = Tell();
  CHECK(BeginInstruction(BMX_BEGIN_GROUP));
  CHECK(BeginField(1));
  CHECK(WriteRect(nullptr));
  CHECK(WriteWord(0));
  CHECK(WriteDword(0));
  CHECK(WriteDword(0));
  CHECK(EndField());
  CHECK(EndFields());
  CHECK(EndInstruction());
  if (offset) *offset = at;
  return UDX_OK;
}

// Patches box, child count, object count and end position, in that order. Unlike a page, a group
// stores the position behind its end instruction, so Tell is called after writing it.
int32_t BudiWriter::WriteEndGroup(int32_t groupOffset, const RECT* box, int32_t children, int32_t objects) {
  CHECK(WriteSimpleInstruction(BMX_END_GROUP));
  int32_t after = Tell();
  uint8_t b[32];
  int32_t n = PutRect(b, box);
  PutU16(b + n, (uint16_t)children);
  n += 2;
  PutU32(b + n, (uint32_t)objects);
  n += 4;
  PutU32(b + n, (uint32_t)after);
  n += 4;
  return CompleteBlock(groupOffset + 4 + TagShift(this), b, n);
}

// The key doubles as the container number, so it has to be the number of the procedure's table
// entry: references and lens records look the procedure up by it. The chunk offset is only
// returned; putting it into the table is left to the caller.
int32_t BudiWriter::WriteBeginProcedure(uintptr_t key, int32_t* procOffset) {
  int32_t offset = -1;
  CHECK(stream_.PushChunk(BMX_CK_PROC, &offset));
  CHECK(PushContainer(4, (int32_t)key, 0));
  CHECK(BeginInstruction(BMX_BEGIN_PROCEDURE));
  CHECK(BeginField(1));
  CHECK(WriteDword(0));
  CHECK(WriteRect(nullptr));
  CHECK(WriteDword(0));
  CHECK(WriteWord(0));
  CHECK(WriteDword(0));
  CHECK(EndField());
  CHECK(EndFields());
  CHECK(EndInstruction());
  if (procOffset) *procOffset = offset;
  return UDX_OK;
}

// Works like WriteEndPage, but there is no page number before the flags, so the placeholders start
// 12 bytes after the chunk offset: 8 for the chunk header and 4 for the instruction header.
int32_t BudiWriter::WriteEndProcedure(int32_t procOffset, uint32_t flags, const RECT* box, int32_t children,
                                      int32_t objects) {
  int32_t endAt = Tell();
  CHECK(WriteSimpleInstruction(BMX_END_SECTION));
  CHECK(stream_.PopChunk(BMX_CK_PROC));
  CHECK(CompleteSection(procOffset + 12 + TagShift(this), flags, box, endAt, children, objects));
  return PopContainer();
}

// --- drawing instructions

// Ends the instruction (and its open fields) even after a failure, so that
// the file stays framed; the failure is reported then.
#define FINISH(longForm, result)                                   \
  do {                                                             \
    int32_t r_ = (result);                                         \
    if (r_ != UDX_OK) {                                            \
      EndField();                                                  \
      EndFields();                                                 \
    }                                                              \
    int32_t e_ = (longForm) ? EndLongInstruction() : EndInstruction(); \
    return r_ != UDX_OK ? UDX_E_WRITE : e_;                        \
  } while (0)

// The form is chosen from the node count before anything is written, because the header cannot
// grow afterwards. The lambda gives CHECK a place to return to, so FINISH can close the
// instruction after a failure too.
int32_t BudiWriter::WritePolyCurve(const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types,
                                   const RECT* bounds, int32_t sourceId) {
  bool longForm = count > MaxPathNodesShort();
  CHECK(longForm ? BeginLongInstruction(BMX_POLY_CURVE) : BeginInstruction(BMX_POLY_CURVE));
  int32_t r = [&]() -> int32_t {
    CHECK(BeginField(1));
    CHECK(WriteStyle(style, bounds, sourceId));
    CHECK(EndField());
    CHECK(BeginField(2));
    CHECK(WritePathData(count, points, types));
    CHECK(EndField());
    CHECK(BeginField(3));
    CHECK(WriteRect(bounds));
    CHECK(EndField());
    return EndFields();
  }();
  FINISH(longForm, r);
}

// Position and size are coordinates and may be clamped in a 16-bit file, while the rotation is
// written as an angle. The bounds are used twice: for the style, where a fill may depend on them,
// and as the last value of the field.
int32_t BudiWriter::WriteRectangle(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height,
                                   int32_t radius, int32_t rotation, const RECT* bounds, int32_t sourceId) {
  CHECK(BeginInstruction(BMX_RECTANGLE));
  int32_t r = [&]() -> int32_t {
    CHECK(BeginField(1));
    CHECK(WriteStyle(style, bounds, sourceId));
    CHECK(EndField());
    CHECK(BeginField(2));
    CHECK(WritePoint(cx, cy));
    CHECK(WriteCoord(width));
    CHECK(WriteCoord(height));
    // The corner radius is a length: 32 bits in both forms, in file units.
    CHECK(WriteDword((uint32_t)(CoordinateSize() == 2 ? BudiTo16(radius) : radius)));
    CHECK(WriteAngle(rotation));
    CHECK(WriteRect(bounds));
    CHECK(EndField());
    return EndFields();
  }();
  FINISH(false, r);
}

// The three angles are written as start, end and rotation, with the pie byte after them; this
// differs from the parameter order.
int32_t BudiWriter::WriteEllipse(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height,
                                 int32_t start, int32_t end, int32_t pie, int32_t rotation, const RECT* bounds,
                                 int32_t sourceId) {
  CHECK(BeginInstruction(BMX_ELLIPSE));
  int32_t r = [&]() -> int32_t {
    CHECK(BeginField(1));
    CHECK(WriteStyle(style, bounds, sourceId));
    CHECK(EndField());
    CHECK(BeginField(2));
    CHECK(WritePoint(cx, cy));
    CHECK(WriteCoord(width));
    CHECK(WriteCoord(height));
    CHECK(WriteAngle(start));
    CHECK(WriteAngle(end));
    CHECK(WriteAngle(rotation));
    CHECK(WriteByte((uint8_t)pie));
    CHECK(WriteRect(bounds));
    CHECK(EndField());
    return EndFields();
  }();
  FINISH(false, r);
}

// Enters the picture and an optional temporary file into the image table before the instruction
// begins, so a refused entry leaves no half-written instruction. Index 0 stands for none in either
// place.
int32_t BudiWriter::WriteDrawImage(const UdxStyle* style, ImageObject* image, int32_t kind, const RECT* imageRect,
                                   const XfMatrix* transform, const RECT* crop, int32_t extra, const RECT* bounds,
                                   int32_t sourceId) {
  int32_t imageIndex = 0, fileIndex = 0;
  if (image) {
    // The table keeps the reference added here, or releases it if the image is already listed.
    // Only when the add fails is it given back by hand.
    ImgAddRef(image);
    imageIndex = tables_->images.AddImage(image, sourceId);
    if (imageIndex <= 0) {
      ImgRelease(image);
      return UDX_E_WRITE;
    }
  }
  if (extra) {
    fileIndex = tables_->images.AddTemporary((TmpId)extra, BMX_KIND_OTHER, sourceId);
    if (fileIndex <= 0) return UDX_E_WRITE;
  }
  // Both numbers must fit in 15 bits; testing them together catches the high bit in either one.
  if ((imageIndex | fileIndex) & 0x8000) return UDX_E_WRITE;
  CHECK(BeginInstruction(BMX_DRAW_IMAGE));
  int32_t r = [&]() -> int32_t {
    CHECK(BeginField(1));
    CHECK(WriteStyle(style, bounds, sourceId));
    CHECK(EndField());
    CHECK(BeginField(2));
    CHECK(WriteRect(imageRect));
    CHECK(WriteRect(crop));
    XfMatrix id;
    XfSetIdentity(&id);
    CHECK(WriteMatrix(transform ? transform : &id));
    CHECK(WriteWord((uint16_t)kind));
    CHECK(WriteWord((uint16_t)imageIndex));
    CHECK(WriteWord((uint16_t)fileIndex));
    CHECK(EndField());
    return EndFields();
  }();
  FINISH(false, r);
}

// Writes all codes first and then all positions, not pairs. One character takes 6 bytes in a
// 16-bit file and 10 in a 32-bit one. With the 16 bytes allowed for headers, the short form
// reaches 5,458 characters in the first case and 3,275 in the second.
int32_t BudiWriter::WriteDrawChars(int32_t count, const uint16_t* codes, const POINT* positions) {
  if (count < 0 || count > 0xFFFF || (count && (!codes || !positions))) return UDX_E_WRITE;
  // Counts whose bytes pass the short header take the long form.
  bool longForm = (int64_t)count * (2 + 2 * CoordinateSize()) + 16 > kBmxMaxShortInstr;
  CHECK(longForm ? BeginLongInstruction(BMX_DRAW_CHARS) : BeginInstruction(BMX_DRAW_CHARS));
  int32_t r = [&]() -> int32_t {
    CHECK(BeginField(1));
    CHECK(WriteWord((uint16_t)count));
    for (int32_t i = 0; i < count; ++i) CHECK(WriteWord(codes[i]));
    CHECK(WritePoints(positions, count));
    CHECK(EndField());
    return EndFields();
  }();
  FINISH(longForm, r);
}

int32_t BudiWriter::WriteSimpleWideText(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size,
                                        int32_t angle, const XfMatrix* transform, const POINT* positions,
                                        const uint16_t* codes, int32_t count, const RECT* bounds, int32_t sourceId) {
  if (count < 0 || count > 0xFFFF || (count && (!codes || !positions))) return UDX_E_WRITE;
  // The allowance of 2,048 bytes covers style, font, matrix and bounds, whose exact size is not
  // known yet. In a 32-bit file the short form therefore ends at 3,071 characters.
  bool longForm = (int64_t)count * (2 + 2 * CoordinateSize()) + 2048 > kBmxMaxShortInstr;
  CHECK(longForm ? BeginLongInstruction(BMX_SIMPLE_WIDE_TEXT) : BeginInstruction(BMX_SIMPLE_WIDE_TEXT));
  int32_t r = [&]() -> int32_t {
    CHECK(BeginField(1));
    CHECK(WriteStyle(style, bounds, sourceId));
    CHECK(EndField());
    CHECK(BeginField(2));
    CHECK(WriteFontRef(face, styleWord, size, &angle));
    XfMatrix id;
    XfSetIdentity(&id);
    CHECK(WriteMatrix(transform ? transform : &id));
    CHECK(EndField());
    // Readers take this field by its contents (the count): a size past
    // 65,535 bytes is kept modulo 65,536 in the 16-bit size, as for long
    // paths, never widened.
    CHECK(BeginField(3));
    CHECK(WriteWord((uint16_t)count));
    for (int32_t i = 0; i < count; ++i) CHECK(WriteWord(codes[i]));
    CHECK(WritePoints(positions, count));
    CHECK(EndField());
    CHECK(BeginField(4));
    CHECK(WriteRect(bounds));
    CHECK(EndField());
    return EndFields();
  }();
  FINISH(longForm, r);
}

// There are no object bounds at this point, so the style is written without them; a relative tile
// in a 16-bit file then gets the fixed fallback size.
int32_t BudiWriter::WriteSetCharStyle(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size,
                                      int32_t angle, int32_t sourceId) {
  CHECK(BeginInstruction(BMX_SET_CHAR_STYLE));
  int32_t r = [&]() -> int32_t {
    CHECK(BeginField(1));
    CHECK(WriteStyle(style, nullptr, sourceId));
    CHECK(EndField());
    CHECK(BeginField(2));
    CHECK(WriteFontRef(face, styleWord, size, &angle));
    CHECK(EndField());
    return EndFields();
  }();
  FINISH(false, r);
}

// A null transform is written as the identity, which takes only one word in either form.
int32_t BudiWriter::WriteBeginTextGroup(const UdxStyle* style, const XfMatrix* transform, const RECT* bounds,
                                        int32_t sourceId) {
  CHECK(BeginInstruction(BMX_BEGIN_TEXT_GROUP));
  int32_t r = [&]() -> int32_t {
    CHECK(BeginField(1));
    CHECK(WriteStyle(style, bounds, sourceId));
    CHECK(EndField());
    CHECK(BeginField(2));
    XfMatrix id;
    XfSetIdentity(&id);
    CHECK(WriteMatrix(transform ? transform : &id));
    CHECK(EndField());
    CHECK(BeginField(3));
    CHECK(WriteRect(bounds));
    CHECK(EndField());
    return EndFields();
  }();
  FINISH(false, r);
}

int32_t BudiWriter::WriteBeginTextObject(int32_t value) {
  CHECK(BeginInstruction(BMX_BEGIN_TEXT_OBJECT));
  int32_t r = [&]() -> int32_t {
    CHECK(BeginField(1));
    CHECK(WriteWord((uint16_t)value));
    CHECK(EndField());
    return EndFields();
  }();
  FINISH(false, r);
}

int32_t BudiWriter::WriteBeginTextStream(int32_t kind, int32_t* offset) {
  // The position is taken before the instruction starts, because WriteEndTextStream counts its
  // patch offset from there. Box, frame count, paragraph count and object count are placeholders
  // until then.
  int32_t at = Tell();
  CHECK(BeginInstruction(BMX_BEGIN_TEXT_STREAM));
  int32_t r = [&]() -> int32_t {
    CHECK(BeginField(1));
    CHECK(WriteByte((uint8_t)kind));
    CHECK(WriteByte(0));
    CHECK(WriteRect(nullptr));
    CHECK(WriteWord(0));
    CHECK(WriteWord(0));
    CHECK(WriteDword(0));
    CHECK(EndField());
    return EndFields();
  }();
  if (offset) *offset = at;
  FINISH(false, r);
}

// The patch starts 6 bytes into the BeginTextStream instruction: 4 of header, the kind byte and
// the zero byte. The two 16-bit counts and the 32-bit one must keep the order of the placeholders.
int32_t BudiWriter::WriteEndTextStream(int32_t streamOffset, const RECT* box, int32_t frames, int32_t paragraphs,
                                       int32_t objects) {
  CHECK(WriteSimpleInstruction(BMX_END_TEXT_STREAM));
  uint8_t b[32];
  int32_t n = PutRect(b, box);
  PutU16(b + n, (uint16_t)frames);
  n += 2;
  PutU16(b + n, (uint16_t)paragraphs);
  n += 2;
  PutU32(b + n, (uint32_t)objects);
  n += 4;
  return CompleteBlock(streamOffset + 6 + TagShift(this), b, n);
}

// --- text streams

int32_t BudiWriter::WriteTextFont(const UdxTextFont* font) {
  if (!font) return UDX_E_WRITE;
  // A font with flags names three faces, but only 32-bit files have room for them; a 16-bit file
  // keeps the first and drops the other two. Each face is a font table entry of its own, and the
  // size is written once after them.
  int32_t refs = CoordinateSize() == 4 && font->flags ? 3 : 1;
  for (int32_t i = 0; i < refs; ++i) {
    int32_t n = tables_->fonts.Add((int32_t)font->styleWord[i], font->face[i]);
    if (n <= 0) return UDX_E_WRITE;
    CHECK(WriteWord((uint16_t)n));
  }
  return WriteCoord(font->size);
}

// The flag byte 32-bit files keep for a bullet's font: non-zero exactly
// when the font names three faces.
static uint8_t FontFlagByte(uint32_t flags) { return !flags ? 0 : (flags & 0xFF) ? (uint8_t)flags : 1; }

static int32_t WritePointAndAngle(BudiWriter* w, POINT p, int32_t angle) {
  CHECK(w->WritePoint(p.x, p.y));
  return w->WriteAngle(angle);
}

// Proportions in millionths become hundredths of a per cent in 16-bit
// files (rounded half away from zero); lengths (kind 1) file units.
static int32_t Spacing16(int32_t v, int32_t kind) {
  if (kind == 1) return BudiTo16(v);
  // Adding or subtracting a half before floor or ceil rounds both signs alike: 1,234,567 gives
  // 123.4567 and then 123, and -15,000 gives -1.5 and then -2.
  double q = v * 1e-4;
  return (int32_t)(q < 0 ? std::ceil(q - 0.5) : std::floor(q + 0.5));
}

// Zero columns are allowed, but a count above the array size is refused before it is used to read
// the array.
int32_t BudiWriter::WriteTextFrame(const UdxTextFrameRecord* frame, int32_t x, int32_t y, const XfMatrix* transform) {
  if (!frame || frame->columnCount < 0 || frame->columnCount > kUdxFrameColumns) return UDX_E_WRITE;
  CHECK(BeginInstruction(BMX_TEXT_FRAME));
  int32_t r = [&]() -> int32_t {
    CHECK(BeginField(1));
    CHECK(WriteWord((uint16_t)frame->columnCount));
    CHECK(WritePoints(frame->columns, frame->columnCount));
    CHECK(EndField());
    CHECK(BeginField(2));
    CHECK(WritePoint(x, y));
    XfMatrix id;
    XfSetIdentity(&id);
    CHECK(WriteMatrix(transform ? transform : &id));
    CHECK(EndField());
    return EndFields();
  }();
  FINISH(false, r);
}

int32_t BudiWriter::WriteBeginParagraph(const UdxParagraph* pa, int32_t sourceId) {
  // The tab count is checked first because it bounds the loop over the tab array further down.
  if (!pa || pa->tabCount < 0 || pa->tabCount > kUdxParagraphTabs) return UDX_E_WRITE;
  bool wide = CoordinateSize() == 4;
  CHECK(BeginInstruction(BMX_BEGIN_PARAGRAPH));
  int32_t r = [&]() -> int32_t {
    UdxStyle style{const_cast<FillRecord*>(pa->fill), const_cast<OutlineRecord*>(pa->outline), nullptr, 0, 0};
    CHECK(BeginField(1));
    CHECK(WriteStyle(&style, nullptr, sourceId));
    CHECK(EndField());
    CHECK(BeginField(2));
    CHECK(WriteTextFont(&pa->font));
    CHECK(EndField());
    CHECK(BeginField(3));
    CHECK(WritePointAndAngle(this, pa->indent, pa->indentAngle));
    CHECK(EndField());
    CHECK(BeginField(4));
    CHECK(WriteByte((uint8_t)(pa->alignment >= 0 && pa->alignment <= 4 ? pa->alignment : 0)));
    CHECK(EndField());
    // An unknown kind is replaced by 0 before the spacing values are converted, because Spacing16
    // depends on it: kind 1 means lengths, the others proportions.
    uint8_t kind = (uint8_t)(pa->spacingKind >= 0 && pa->spacingKind <= 2 ? pa->spacingKind : 0);
    CHECK(BeginField(5));
    // The 32-bit form stores every spacing value at full width and adds the character spacings
    // after the kind byte.
    if (wide) {
      for (int32_t v : pa->spacing) CHECK(WriteDword((uint32_t)v));
      CHECK(WriteByte(kind));
      for (const UdxCharSpacing& c : pa->charSpacing) {
        CHECK(WriteByte((uint8_t)c.flag));
        CHECK(WriteCoord(c.x));
        CHECK(WriteCoord(c.y));
      }
    } else {
      // The 16-bit form has five values: the one with index 1 is left out, and the rest are
      // converted and limited to the signed 16-bit range. This clamping is not added to the
      // clamped count.
      for (int i : {0, 2, 3, 4, 5}) {
        int32_t v = Spacing16(pa->spacing[i], kind);
        CHECK(WriteWord((uint16_t)(int16_t)(v > 32767 ? 32767 : v < -32768 ? -32768 : v)));
      }
      CHECK(WriteByte(kind));
    }
    CHECK(EndField());
    CHECK(BeginField(6));
    CHECK(WriteWord((uint16_t)pa->tabCount));
    for (int32_t i = 0; i < pa->tabCount; ++i) {
      CHECK(WriteCoord(pa->tabs[i].position));
      int32_t a = pa->tabs[i].alignment;
      CHECK(WriteByte((uint8_t)(a >= 0 && a <= 3 ? a : 0)));
    }
    CHECK(EndField());
    CHECK(BeginField(7));
    CHECK(WriteByte(pa->hasBullet ? 1 : 0));
    if (pa->hasBullet) {
      // This byte tells a reader whether one or three font numbers follow, so it must come before
      // them. Flags of 0x102 give 2; 0x100, whose low byte is empty, gives 1, so that the byte
      // stays non-zero.
      if (wide) CHECK(WriteByte(FontFlagByte(pa->bulletFont.flags)));
      CHECK(WriteTextFont(&pa->bulletFont));
      CHECK(WriteWord((uint16_t)pa->bulletCode));
      CHECK(WritePointAndAngle(this, pa->bulletOffset, pa->bulletAngle));
      UdxStyle bullet{const_cast<FillRecord*>(pa->bulletFill), const_cast<OutlineRecord*>(pa->bulletOutline),
                      nullptr, 0, 0};
      CHECK(WriteStyle(&bullet, nullptr, sourceId));
    }
    CHECK(EndField());
    CHECK(BeginField(8));
    CHECK(WriteRect(&pa->frame));
    CHECK(EndField());
    CHECK(BeginField(9));
    CHECK(WriteByte(pa->hasDropCap ? 1 : 0));
    if (wide) {
      CHECK(WriteByte((uint8_t)pa->dropCapKind));
      for (int32_t v : pa->dropCapValues) CHECK(WriteDword((uint32_t)v));
    }
    CHECK(WriteCoord(pa->dropCapIndent));
    CHECK(EndField());
    if (wide) {
      // Field 10 exists only in 32-bit files. When there is no extra data, the field still holds
      // its zero byte.
      CHECK(BeginField(10));
      CHECK(WriteByte(pa->hasExtra ? 1 : 0));
      if (pa->hasExtra) {
        CHECK(WriteTextFont(&pa->extraFont));
        CHECK(WritePointAndAngle(this, pa->extraOffset, pa->extraAngle));
        CHECK(WriteDword((uint32_t)pa->extraValue));
      }
      CHECK(EndField());
    }
    return EndFields();
  }();
  FINISH(false, r);
}

int32_t BudiWriter::WriteCharInfo(const UdxCharInfoRecord* info, const UdxParagraph* paragraph, int32_t sourceId) {
  if (!info) return UDX_OK;  // nothing to record
  // Only the low eight flags are stored. They tell a reader which of the optional parts follow, so
  // each part below must be written exactly when its bit is set, and in this order.
  uint32_t flags = info->flags & 0xFF;
  CHECK(BeginInstruction(BMX_CHAR_INFO));
  int32_t r = [&]() -> int32_t {
    CHECK(BeginField(1));
    CHECK(WriteWord((uint16_t)flags));
    if (flags & (UDX_CHARINFO_FACE | UDX_CHARINFO_STYLE)) {
      // The part the record does not change comes from the paragraph.
      int32_t face = (flags & UDX_CHARINFO_FACE) || !paragraph ? info->face : paragraph->font.face[0];
      uint32_t word = (flags & UDX_CHARINFO_STYLE) || !paragraph ? info->styleWord : paragraph->font.styleWord[0];
      int32_t n = tables_->fonts.Add((int32_t)word, face);
      if (n <= 0) return UDX_E_WRITE;
      CHECK(WriteWord((uint16_t)n));
    }
    if (flags & UDX_CHARINFO_SIZE) CHECK(WriteCoord(info->size));
    if (flags & UDX_CHARINFO_ANGLE) CHECK(WriteAngle(info->angle));
    // One style serves both bits. The part whose bit is clear is passed as null, so it is also
    // missing from the flag byte of the style.
    if (flags & (UDX_CHARINFO_FILL | UDX_CHARINFO_OUTLINE)) {
      UdxStyle style{(flags & UDX_CHARINFO_FILL) ? const_cast<FillRecord*>(info->fill) : nullptr,
                     (flags & UDX_CHARINFO_OUTLINE) ? const_cast<OutlineRecord*>(info->outline) : nullptr, nullptr, 0,
                     0};
      CHECK(WriteStyle(&style, nullptr, sourceId));
    }
    if (flags & UDX_CHARINFO_SHIFT) CHECK(WriteCoord(info->shift));
    if (flags & UDX_CHARINFO_SPACING) CHECK(WriteCoord(info->spacing));
    CHECK(EndField());
    return EndFields();
  }();
  FINISH(false, r);
}

int32_t BudiWriter::WriteCharacters(int32_t count, const uint16_t* infoNumbers, const uint32_t* codes) {
  // The upper limit keeps four bytes per character within a signed 32-bit size.
  if (count < 0 || count > 0x3FFFFFFF || (count && (!infoNumbers || !codes))) return UDX_E_WRITE;
  // With 4 bytes per character and 16 for headers, 8,187 characters still fit the short form and
  // 8,188 need the long one.
  bool longForm = (int64_t)count * 4 + 16 > kBmxMaxShortInstr;
  CHECK(longForm ? BeginLongInstruction(BMX_CHARACTERS) : BeginInstruction(BMX_CHARACTERS));
  int32_t r = [&]() -> int32_t {
    // The field's 16-bit size is kept modulo 65,536 past that size; readers
    // take it by its count.
    CHECK(BeginField(1));
    CHECK(WriteDword((uint32_t)count));
    for (int32_t i = 0; i < count; ++i) CHECK(WriteWord(infoNumbers[i]));
    // Codes are stored in 16 bits.
    for (int32_t i = 0; i < count; ++i) CHECK(WriteWord((uint16_t)codes[i]));
    CHECK(EndField());
    return EndFields();
  }();
  FINISH(longForm, r);
}

// Shifts the mode by one so that 0 is free for unknown values: 0 is stored as 1, 1 as 2 and
// anything else as 0.
static uint16_t ClipModeWord(int32_t v) { return v == 0 ? 1 : v == 1 ? 2 : 0; }

int32_t BudiWriter::WriteAddClippingRegion(const UdxClipRegion* region, int32_t mode, int32_t emulation) {
  CHECK(BeginInstruction(BMX_ADD_CLIPPING_REGION));
  int32_t r = [&]() -> int32_t {
    CHECK(BeginField(1));
    CHECK(WriteClipRegion(region));
    CHECK(EndField());
    CHECK(BeginField(2));
    CHECK(WriteWord(ClipModeWord(mode)));
    CHECK(WriteWord(ClipModeWord(emulation)));
    CHECK(EndField());
    return EndFields();
  }();
  FINISH(false, r);
}

int32_t BudiWriter::WritePushTint(const ColourEffect* tint) {
  if (!tint) return UDX_E_WRITE;
  CHECK(BeginInstruction(BMX_PUSH_TINT));
  int32_t r = [&]() -> int32_t {
    CHECK(BeginField(1));
    CHECK(WriteTintValues(tint));
    // Strength is written here in 32 bits for both forms. The 32-bit WriteTintValues has already
    // stored it once as a word, so it appears twice in those files.
    CHECK(WriteDword((uint32_t)tint->strength));
    CHECK(EndField());
    return EndFields();
  }();
  FINISH(false, r);
}

int32_t BudiWriter::WritePushMappingMode(const RECT* source, const RECT* destination) {
  // The position is read before the header is written, because the reference made below has to
  // name the start of the instruction.
  int32_t at = Tell();
  CHECK(BeginInstruction(BMX_PUSH_MAPPING_MODE));
  int32_t r = [&]() -> int32_t {
    CHECK(BeginField(1));
    CHECK(WriteRect(source));
    CHECK(WriteRect(destination));
    CHECK(EndField());
    return EndFields();
  }();
  if (r == UDX_OK) r = AddContainerItem(BMX_REF_RUN3, at);
  FINISH(false, r);
}

int32_t BudiWriter::WritePopMappingMode() {
  int32_t at = Tell();
  CHECK(WriteSimpleInstruction(BMX_POP_MAPPING_MODE));
  // Pushing and popping are both listed as references of the current container, so its list holds
  // the position of each change of mapping.
  return AddContainerItem(BMX_REF_RUN3, at);
}

// Kind 0 adds, 1 sets and 2 restores; any other kind is refused before output starts. The matrix
// is in field 1 when adding and in field 2 when setting. Restoring, or a null transform, gives a
// bare header without even an end tag.
int32_t BudiWriter::WriteGlobalTransform(int32_t kind, const XfMatrix* transform) {
  int32_t at = Tell();
  int32_t code = kind == 0 ? BMX_ADD_GLOBAL_TRANSFO : kind == 1 ? BMX_SET_GLOBAL_TRANSFO
                 : kind == 2 ? BMX_RESTORE_LAST_GLOBAL_TRANSFO : 0;
  if (!code) return UDX_E_WRITE;
  CHECK(BeginInstruction(code));
  int32_t r = UDX_OK;
  if (code != BMX_RESTORE_LAST_GLOBAL_TRANSFO && transform) {
    r = [&]() -> int32_t {
      CHECK(BeginField(code == BMX_ADD_GLOBAL_TRANSFO ? 1 : 2));
      CHECK(WriteMatrix(transform));
      CHECK(EndField());
      return EndFields();
    }();
  }
  if (r == UDX_OK) r = AddContainerItem(BMX_REF_RUN3, at);
  FINISH(false, r);
}

int32_t BudiWriter::WriteComment(const void* data, int32_t length) {
  const char* text = static_cast<const char*>(data);
  // A length of 0 with data means a terminated text, and its terminator is then stored too: "ab"
  // has length 3. Binary data must come with its length.
  if (length == 0 && text) length = (int32_t)std::strlen(text) + 1;
  // The limit of 0x7F00 leaves room for the headers, so a comment always fits the short form.
  if (length < 0 || length > 0x7F00 || (length && !data)) return UDX_E_WRITE;
  CHECK(BeginInstruction(BMX_COMMENT));
  int32_t r = [&]() -> int32_t {
    CHECK(BeginField(1));
    CHECK(WriteWord((uint16_t)length));
    CHECK(stream_.WriteBytes(data, length));
    CHECK(EndField());
    return EndFields();
  }();
  FINISH(false, r);
}

// The target first holds its own position as a placeholder. The caller keeps the returned position
// and passes it to PatchJump once writing has reached the place to jump to.
int32_t BudiWriter::WriteJumpAbsolute(int32_t* targetPosition) {
  CHECK(BeginInstruction(BMX_JUMP_ABSOLUTE));
  int32_t at = -1;
  int32_t r = [&]() -> int32_t {
    CHECK(BeginField(1));
    at = Tell();
    CHECK(WriteDword((uint32_t)at));
    CHECK(EndField());
    return EndFields();
  }();
  if (targetPosition) *targetPosition = at;
  FINISH(false, r);
}

// Makes the jump lead to the current end of the output, then returns there.
int32_t BudiWriter::PatchJump(int32_t targetPosition) {
  int32_t here = Tell();
  if (stream_.Seek(targetPosition) != targetPosition) return UDX_E_WRITE;
  CHECK(WriteDword((uint32_t)here));
  return stream_.Seek(here) == here ? UDX_OK : UDX_E_WRITE;
}

// The link is pushed only after the fields have been written. From then until WriteEndEmbedded,
// lens entries name this instruction as their container.
int32_t BudiWriter::WriteBeginEmbedded(int32_t sourceId) {
  int32_t at = Tell();
  CHECK(BeginInstruction(BMX_BEGIN_EMBEDDED));
  int32_t r = [&]() -> int32_t {
    CHECK(BeginField(1));
    CHECK(WriteDword((uint32_t)sourceId));
    CHECK(WriteDword(0));
    CHECK(EndField());
    return EndFields();
  }();
  if (r == UDX_OK) r = PushLink(sourceId, at);
  FINISH(false, r);
}

int32_t BudiWriter::WriteEndEmbedded() {
  auto* top = static_cast<BmxContainerRecord*>(containers_.FromTop(0));
  // The link is removed only if it is on top, so an unmatched call cannot take a page or layer off
  // the stack.
  if (top && top->link) containers_.Pop();
  return WriteSimpleInstruction(BMX_END_EMBEDDED);
}

// --- resources and indexes

int32_t BudiWriter::WriteReferenceList(int32_t table, int32_t page, int32_t key) {
  // An empty list produces no chunk and leaves the link of the entry unchanged.
  BmxRefList* list = tables_->GetReferenceList(table, page, key);
  if (!list || list->empty()) return UDX_OK;
  int32_t offset = -1;
  CHECK(stream_.PushChunk(BMX_CK_RLST, &offset));
  CHECK(WriteWord((uint16_t)list->size()));
  for (const BmxReference& r : *list) {
    CHECK(WriteWord((uint16_t)r.kind));
    CHECK(WriteWord((uint16_t)r.table));
    // Entry numbers take 16 bits and file offsets 32, so the size of an entry depends on its kind.
    if (r.kind == BMX_REF_PROCEDURE) CHECK(WriteWord((uint16_t)r.value));
    else CHECK(WriteDword((uint32_t)r.value));
  }
  CHECK(stream_.PopChunk(BMX_CK_RLST));
  // The indexes read this link, so the list has to be written before the index that names its
  // owner. Clearing the list afterwards means a second call writes nothing.
  if (tables_->SetLink(table, page, key, offset) != UDX_OK) return UDX_E_WRITE;
  tables_->ClearReferences(table, page, key);
  return UDX_OK;
}

// Works on a copy so that the index can enter its own offset without changing the caller's array.
// Slots holding 0 are unused and skipped, and each of the others is written with its slot number.
// For three used slots, own slot included, the count is 3.
int32_t BudiWriter::WriteMasterIndex(const int32_t offsets[kBmxMasterSlots], int32_t* offset) {
  int32_t at = -1;
  CHECK(stream_.PushChunk(BMX_CK_IXMR, &at));
  int32_t entries[kBmxMasterSlots];
  std::memcpy(entries, offsets, sizeof entries);
  entries[BMX_SLOT_MASTER] = at;
  int32_t n = 0;
  for (int32_t i = 0; i < kBmxMasterSlots; ++i) n += entries[i] != 0;
  CHECK(WriteWord(kBmxMasterKind));
  CHECK(WriteWord(kBmxMasterSlots));
  CHECK(WriteWord((uint16_t)n));
  for (int32_t i = 0; i < kBmxMasterSlots; ++i) {
    if (!entries[i]) continue;
    CHECK(WriteWord((uint16_t)i));
    CHECK(WriteDword((uint32_t)entries[i]));
  }
  CHECK(stream_.PopChunk(BMX_CK_IXMR));
  if (offset) *offset = at;
  return UDX_OK;
}

// Each entry gives the page chunk, the page's layer index, the end position and the link to its
// reference list.
int32_t BudiWriter::WritePageIndex(int32_t* offset) {
  CHECK(stream_.PushChunk(BMX_CK_IXPG, offset));
  int32_t count = tables_->GetCount(BMX_TBL_PAGES);
  CHECK(WriteWord((uint16_t)count));
  for (int32_t p = 1; p <= count; ++p) {
    int32_t second = -1;
    int32_t at = tables_->pages.GetOffset(p);
    // A page without a second offset makes this fail. WriteLayerIndex sets that offset, so it must
    // have run for every page first.
    if (at < 1 || !tables_->GetProcOffset(p, &second)) return UDX_E_WRITE;
    CHECK(WriteEntrySize(kBmxIxpgEntrySize));
    CHECK(WriteDword((uint32_t)at));
    CHECK(WriteDword((uint32_t)second));
    CHECK(WriteDword((uint32_t)tables_->pages.GetEndOffset(p)));
    CHECK(WriteDword((uint32_t)tables_->GetLinkDefault(BMX_TBL_PAGES, p)));
  }
  return stream_.PopChunk(BMX_CK_IXPG);
}

// Lists the layers in the order of their numbers, each with its position, name and reference list.
// An entry grows with the length of its name, so its size is computed anew for each one.
int32_t BudiWriter::WriteLayerIndex(int32_t page, int32_t* offset) {
  int32_t at = -1;
  CHECK(stream_.PushChunk(BMX_CK_IXLR, &at));
  int32_t count = tables_->pages.GetSubCount(page);
  CHECK(WriteWord((uint16_t)count));
  CHECK(WriteWord((uint16_t)page));
  for (int32_t i = 1; i <= count; ++i) {
    const char* name = nullptr;
    int32_t item = tables_->pages.GetItem(page, i, &name);
    if (item < 1) return UDX_E_WRITE;
    CHECK(WriteEntrySize(BmxIxlrEntrySize((int32_t)std::strlen(name))));
    CHECK(WriteDword((uint32_t)item));
    CHECK(WriteCountedText(name));
    CHECK(WriteDword((uint32_t)tables_->GetLink(BMX_TBL_ITEMS, page, i)));
  }
  CHECK(stream_.PopChunk(BMX_CK_IXLR));
  // Stores the offset for WritePageIndex. If the page already has one, the earlier offset stays.
  tables_->pages.SetOffsetOnce(page, at);
  if (offset) *offset = at;
  return UDX_OK;
}

// Covers patterns, contents and lenses together, in table order. Every entry must have its file
// offset by now, otherwise the index fails. The link comes before the offset here, the other way
// round from the page index.
int32_t BudiWriter::WriteProcedureIndex(int32_t* offset) {
  CHECK(stream_.PushChunk(BMX_CK_IXPC, offset));
  int32_t count = tables_->GetCount(BMX_TBL_PROCS);
  CHECK(WriteWord((uint16_t)count));
  for (int32_t i = 1; i <= count; ++i) {
    int32_t at = tables_->GetOffset(BMX_TBL_PROCS, i);
    if (at < 1) return UDX_E_WRITE;
    CHECK(WriteEntrySize(kBmxIxpcEntrySize));
    CHECK(WriteDword((uint32_t)tables_->GetLinkDefault(BMX_TBL_PROCS, i)));
    CHECK(WriteDword((uint32_t)at));
  }
  return stream_.PopChunk(BMX_CK_IXPC);
}

// The position in the list is the image number used in the drawing instructions, so entries are
// neither skipped nor sorted. An image that has not been written yet has no valid offset and stops
// the index.
int32_t BudiWriter::WriteEmbeddedIndex(int32_t* offset) {
  CHECK(stream_.PushChunk(BMX_CK_IXEF, offset));
  int32_t count = tables_->GetCount(BMX_TBL_EMBEDDED);
  CHECK(WriteWord((uint16_t)count));
  for (int32_t i = 1; i <= count; ++i) {
    int32_t at = tables_->images.GetOffset(i);
    if (at < 1) return UDX_E_WRITE;
    CHECK(WriteEntrySize(kBmxIxefEntrySize));
    CHECK(WriteDword((uint32_t)at));
    CHECK(WriteWord((uint16_t)tables_->images.GetEntryKind(i)));
  }
  return stream_.PopChunk(BMX_CK_IXEF);
}

// Since all entries have the same size, it is written once in front and not before each entry as
// in the other indexes.
int32_t BudiWriter::WriteTableList(int32_t listNumber, const int32_t* offsets, int32_t count, int32_t* offset) {
  CHECK(stream_.PushChunk(BMX_CK_IXTL, offset));
  CHECK(WriteWord((uint16_t)count));
  CHECK(WriteEntrySize(kBmxIxtlEntrySize));
  CHECK(WriteWord((uint16_t)listNumber));
  for (int32_t i = 0; i < count; ++i) CHECK(WriteDword((uint32_t)offsets[i]));
  return stream_.PopChunk(BMX_CK_IXTL);
}

// The number of bytes depends on the model, so a reader needs the model byte written before them.
// Models 8 and 9 take one byte, model 5 three in reverse order and the others four. An unlisted
// model fails.
static int32_t WriteColourComponents(BudiWriter* w, const ColourRecord* c) {
  const uint8_t* b = c->c;
  switch (c->model) {
    case 1:
      CHECK(w->WriteWord((uint16_t)ClrGetShort(c, 0)));
      return w->WriteWord((uint16_t)ClrGetShort(c, 2));
    case 2:
    case 3:
      for (int i = 0; i < 4; ++i) CHECK(w->WriteByte(b[i]));
      return UDX_OK;
    case 4:
    case 11:
    case 12:
      for (int i = 0; i < 3; ++i) CHECK(w->WriteByte(b[i]));
      return w->WriteByte(0);
    case 5:
      CHECK(w->WriteByte(b[2]));
      CHECK(w->WriteByte(b[1]));
      return w->WriteByte(b[0]);
    case 6:
    case 7:
      CHECK(w->WriteWord((uint16_t)ClrGetShort(c, 0)));
      CHECK(w->WriteByte(b[2]));
      return w->WriteByte(b[3]);
    case 8: return w->WriteByte((uint8_t)ClrGetLong(c));
    case 9: return w->WriteByte(b[0]);
    default: return UDX_E_WRITE;
  }
}

// Writes one table in entry order, since an entry is identified only by its place in the chunk.
// Call it after everything that can still add to the table, because later entries would not be in
// the file. The offset is noted in the table only when the whole chunk has been written.
int32_t BudiWriter::WriteContentTable(int32_t table) {
  BmxPagedTable* t = tables_->Content(table);
  if (!t) return UDX_E_WRITE;
  int32_t at = -1;
  int32_t chunk = BmxRefChunk(table);
  CHECK(stream_.PushChunk(chunk, &at));
  CHECK(WriteWord((uint16_t)t->Count()));
  for (int32_t i = 1; i <= t->Count(); ++i) {
    const void* e = t->Get(i);
    switch (table) {
      case BMX_TBL_OUTLINES: {
        auto* o = static_cast<const BmxOutlineEntry*>(e);
        CHECK(BeginField(1));
        // These are entry numbers and not offsets, so the seven content tables may be written in
        // any order.
        for (int16_t r : o->ref) CHECK(WriteWord((uint16_t)r));
        CHECK(EndField());
        CHECK(EndFields());
        break;
      }
      case BMX_TBL_OUTLINE_ATTRS: {
        auto* a = static_cast<const BmxOutlineAttrRecord*>(e);
        CHECK(BeginField(1));
        CHECK(WriteByte(a->flags));
        CHECK(WriteByte(a->style));
        CHECK(EndField());
        CHECK(EndFields());
        break;
      }
      case BMX_TBL_ARROW_PAIRS: {
        auto* a = static_cast<const BmxArrowPairRecord*>(e);
        // Pairs are written plain, without tags or an end tag, unlike the other entries.
        CHECK(WriteWord((uint16_t)a->start));
        CHECK(WriteWord((uint16_t)a->end));
        break;
      }
      case BMX_TBL_SCREENS: {
        auto* s = static_cast<const BmxScreenRecord*>(e);
        // An unknown type is written as 0, and the name below is then left out as well, because
        // that test uses the corrected type.
        int16_t type = (s->type >= 1 && s->type <= 3) ? s->type : 0;
        CHECK(BeginField(1));
        CHECK(WriteWord((uint16_t)type));
        CHECK(WriteWord((uint16_t)s->value1));
        // The cast to an unsigned word keeps a negative value from being sign-extended: -1 is
        // stored as 0x0000FFFF.
        CHECK(WriteDword((uint16_t)s->value2));
        CHECK(WriteAngle(s->angle));
        CHECK(WriteByte(s->flag ? 1 : 0));
        CHECK(EndField());
        // Only type 3 refers to a named function. The name is added as field 2, and it is empty
        // when the library cannot supply it.
        if (type == 3) {
          char name[kBmxPsNameKeep + 1] = "";
          if (BmxPsProcLib().getName && !BmxPsProcLib().getName(s->value2, name, sizeof name)) name[0] = 0;
          name[kBmxPsNameKeep] = 0;
          CHECK(BeginField(2));
          CHECK(WriteString(name));
          CHECK(EndField());
        }
        CHECK(EndFields());
        break;
      }
      case BMX_TBL_PENS: {
        auto* p = static_cast<const BmxPenRecord*>(e);
        CHECK(BeginField(1));
        CHECK(WriteCoord(p->width));
        // Only the low 16 bits are stored and no unit conversion takes place, unlike the width.
        // The kind is not written at all, because WriteMatrix records for itself whether the
        // matrix is the identity.
        CHECK(WriteWord((uint16_t)p->second));
        CHECK(WriteAngle(p->angle));
        CHECK(WriteMatrix(&p->matrix));
        CHECK(EndField());
        CHECK(EndFields());
        break;
      }
      case BMX_TBL_DASHES: {
        auto* d = static_cast<const BmxDashRecord*>(e);
        CHECK(BeginField(1));
        CHECK(WriteWord(d->count));
        for (int k = 0; k < d->count; ++k) CHECK(WriteWord((uint16_t)d->dashes[k]));
        CHECK(EndField());
        CHECK(EndFields());
        break;
      }
      case BMX_TBL_COLOURS: {
        auto* c = static_cast<const ColourRecord*>(e);
        CHECK(BeginField(1));
        // Field 1 tells a reader how to take the bytes in field 2, so it has to come first.
        CHECK(WriteByte(BudiMapColourModel(c->model)));
        CHECK(WriteByte((c->paletteType >= 1 && c->paletteType <= 6) ? (uint8_t)c->paletteType : 0));
        CHECK(EndField());
        CHECK(BeginField(2));
        CHECK(WriteColourComponents(this, c));
        CHECK(EndField());
        CHECK(EndFields());
        break;
      }
      default: return UDX_E_WRITE;
    }
  }
  CHECK(stream_.PopChunk(chunk));
  t->offset = at;
  return UDX_OK;
}

int32_t BudiWriter::WriteArrow(HmHandle block) {
  UdxArrowheadView view;
  // A block that cannot be read gives UDX_E_FAILED, which lets a caller tell a bad arrowhead from
  // a failed write.
  if (!block || !UdxArrowheadRead(block, &view)) return UDX_E_FAILED;
  if (view.count < 0 || view.count > 0x7FFF) return UDX_E_WRITE;
  CHECK(BeginField(1));
  CHECK(WriteWord((uint16_t)view.count));
  for (int32_t i = 0; i < view.count; ++i) {
    // A point is two 4-byte values, so point i starts at byte 8 * i. The values are written as
    // coordinates and are therefore scaled and clamped in 16-bit files.
    CHECK(WriteCoord((int32_t)BmxGetU32(view.points + 8 * i, false)));
    CHECK(WriteCoord((int32_t)BmxGetU32(view.points + 8 * i + 4, false)));
  }
  if (view.count) CHECK(stream_.WriteBytes(view.types, view.count));
  CHECK(WriteCoord(view.length));
  CHECK(EndField());
  return EndFields();
}

// Exactly ten classification bytes are read, so the caller must supply at least that many.
int32_t BudiWriter::WriteFont(const char* faceName, uint32_t styleWord, const uint8_t classification[10]) {
  CHECK(BeginField(1));
  CHECK(WriteString(faceName));
  CHECK(WriteDword(styleWord));
  CHECK(EndField());
  CHECK(BeginField(2));
  CHECK(stream_.WriteBytes(classification, 10));
  CHECK(EndField());
  return EndFields();
}

int32_t BudiWriter::WriteLensEntry(HmHandle block) {
  auto* r = static_cast<const BmxLensRecord*>(HmLock(block, 0));
  // A block smaller than the record is refused before any field is read. The data comes from
  // AddLensEntry, and both must use the same layout.
  if (!r || HmGetSize(block) < sizeof(BmxLensRecord)) return UDX_E_WRITE;
  CHECK(WriteWord((uint16_t)r->kind));
  CHECK(WriteWord((uint16_t)r->page));
  CHECK(WriteWord((uint16_t)r->number));
  CHECK(WriteDword((uint32_t)r->containerOffset));
  CHECK(WriteDword((uint32_t)r->instructionOffset));
  return WriteRect(&r->bounds);
}

// Describes the data chunk that follows. Format 0 means no image format and is stored as 0, as for
// embedded files; any other format must have a counterpart for the target system, otherwise
// nothing is written.
int32_t BudiWriter::WriteInfoChunk(int32_t size, int32_t encoding, int32_t format, int32_t total) {
  int32_t stored = format ? images_.FormatForTarget(format) : 0;
  if (format && !stored) return UDX_E_WRITE;
  CHECK(stream_.PushChunk(BMX_CK_IMAG_INFO, nullptr));
  CHECK(BeginField(1));
  CHECK(WriteWord((uint16_t)stored));
  CHECK(WriteWord((uint16_t)encoding));
  CHECK(WriteDword((uint32_t)size));
  CHECK(WriteDword((uint32_t)total));
  CHECK(EndField());
  CHECK(EndFields());
  return stream_.PopChunk(BMX_CK_IMAG_INFO);
}

int32_t BudiWriter::WriteBitmap(HmHandle block) {
  const void* p = block ? HmLock(block, 0) : nullptr;
  int32_t size = 0;
  // The size found in the bitmap's own header must not exceed the memory block, since that many
  // bytes are read from it.
  if (!p || BmxImageWriter::KindOf(p, &size) != BMX_IMG_BM || (DWORD)size > HmGetSize(block)) return UDX_E_WRITE;
  // The 14 bytes added are the bitmap file header, which the block in memory does not have but the
  // stored form does.
  CHECK(WriteInfoChunk(size + 14, 0, BMX_IMG_BM, size + 14));
  CHECK(stream_.PushChunk(BMX_CK_IMAG_DATA, nullptr));
  CHECK(BeginLongField(2));
  CHECK(images_.WriteDib(p, size, nullptr));
  CHECK(EndLongField());
  CHECK(EndFields());
  return stream_.PopChunk(BMX_CK_IMAG_DATA);
}

// An "info" chunk and a "data" or "mask" chunk holding the bitmap as an
// "RI" stream (converted to "PM" for big-endian files).
static int32_t WriteRasterData(BudiWriter* w, BmxImageWriter& images, int32_t chunk, int32_t tag,
                               const RasterBitmap* b) {
  int32_t size = BmxRasterStreamSize(b, true) + 14;
  // A stream size of 0 means there is nothing to store: no chunk is written and the call still
  // succeeds.
  if (size <= 14) return UDX_OK;
  BmxWriteStream& s = w->Stream();
  CHECK(w->WriteInfoChunk(size, b->encoding, BMX_IMG_RI, size));
  CHECK(s.PushChunk(chunk, nullptr));
  CHECK(w->BeginLongField(tag));
  if (images.Native()) {
    CHECK(images.WriteRasterStream(b, nullptr, nullptr, nullptr));
  } else {
    // The big-endian form: the raster engine's stream, converted to "PM".
    HMMIO mem = BmxMemoryMmioOpen(nullptr, nullptr, 0);
    if (!mem) return UDX_E_WRITE;
    int ok = RasterWriteBitmapStream(mem, b);
    // The stream is positioned behind the last byte written, so asking for the current position
    // gives the length. It is then rewound for reading.
    LONG length = mmioSeek(mem, 0, SEEK_CUR);
    mmioSeek(mem, 0, SEEK_SET);
    int32_t r = ok && length > 0 ? images.WriteFromMmio(mem, (int32_t)length, nullptr) : UDX_E_WRITE;
    BmxMemoryMmioClose(mem);
    // The result is checked only after the memory stream has been closed, because CHECK would
    // return before that.
    CHECK(r);
  }
  CHECK(w->EndLongField());
  CHECK(w->EndFields());
  return s.PopChunk(chunk);
}

// An image without pixels succeeds with no output. The mask is asked for only in 32-bit files, so
// the pointer stays null otherwise and the function ends after the pixel data.
int32_t BudiWriter::WriteDataBlock(ImageObject* image) {
  RasterImage* mask = nullptr;
  RasterImage* ri = nullptr;
  if (image) ri = CoordinateSize() == 4 ? ImgGetImageAndMask(image, &mask) : ImgGetImage(image);
  // Headers over the image's pixels, the caller's to free.
  RasterBitmap* b = ri ? RasterImageGetBitmap(ri) : nullptr;
  if (!b) return UDX_OK;
  int32_t r = WriteRasterData(this, images_, BMX_CK_IMAG_DATA, 2, b);
  // The headers are freed before the result is examined, so that a failed write releases them as
  // well.
  RasterFreeBitmap(b);
  if (r != UDX_OK || !mask) return r;
  // 32-bit files add the mask, packed (big-endian files: plain, as the
  // pixel-map form has no packed rows).
  RasterBitmap* m = RasterImageGetBitmap(mask);
  if (!m) return UDX_OK;
  RasterBitmap* packed = images_.Native() ? ImgPackBitmap(m) : nullptr;
  r = WriteRasterData(this, images_, BMX_CK_IMAG_MASK, 3, packed ? packed : m);
  if (packed) RasterFreeBitmap(packed);
  RasterFreeBitmap(m);
  return r;
}

int32_t BudiWriter::WriteEmbeddedFile(TmpId file) {
  HMMIO h = TmpOpen(file, 0);
  if (!h) return UDX_E_WRITE;
  LONG size = TmpGetSize(file);
  // Each step runs only if the one before it succeeded. CHECK is avoided on purpose of reaching
  // TmpClose: the file is closed on every path after it was opened.
  int32_t r = size < 0 ? UDX_E_WRITE : WriteInfoChunk(size, 0, 0, size);
  if (r == UDX_OK) r = stream_.PushChunk(BMX_CK_IMAG_DATA, nullptr);
  if (r == UDX_OK) r = BeginLongField(2);
  if (r == UDX_OK && TmpSeek(h, 0, SEEK_SET) != 0) r = UDX_E_WRITE;
  if (r == UDX_OK) r = stream_.CopyFromMmio(h, size);
  if (r == UDX_OK) r = EndLongField();
  if (r == UDX_OK) r = EndFields();
  if (r == UDX_OK) r = stream_.PopChunk(BMX_CK_IMAG_DATA);
  TmpClose(h);
  return r == UDX_OK ? UDX_OK : UDX_E_WRITE;
}

// ---------------------------------------------------------------------------
// BudiWriter16

BudiWriter16::BudiWriter16(ByteStream* stream, BmxTableSet* tables, const UdxProcedurePlayer* player,
                           const BmxWriterOptions* options)
    : BudiWriter(stream, tables, player, false, options) {}

int32_t BudiWriter16::WriteCoord(int32_t v) {
  // Beyond +-32,767 file units a 16-bit coordinate would wrap: it is held
  // at the limit and counted.
  return WriteWord((uint16_t)(int16_t)ClampCoord(BudiTo16(v)));
}

// Takes values without a unit, such as percentages. They are limited to the signed 16-bit range
// but neither divided by 254 nor added to the clamped count.
int32_t BudiWriter16::WriteRaw(int32_t v) {
  return WriteWord((uint16_t)(int16_t)(v > 32767 ? 32767 : v < -32768 ? -32768 : v));
}

// Turns millionths of a degree into tenths, cut towards zero: 45,000,000 becomes 450. The result
// still takes 32 bits.
int32_t BudiWriter16::WriteAngle(int32_t v) { return WriteDword((uint32_t)(int32_t)std::trunc(v * 1e-5)); }

// Elements 2 and 5 are the shifts and so are lengths that need the unit of the file: 254,000
// becomes 1000.0. Being doubles, they are neither cut nor clamped. An identity matrix is the
// single word that says so.
int32_t BudiWriter16::WriteMatrix(const XfMatrix* m) {
  if (XfIsIdentity(m)) return WriteWord(BMX_XF_IDENTITY);
  CHECK(WriteWord(BMX_XF_FULL));
  for (int i = 0; i < 6; ++i) {
    double v = (i == 2 || i == 5) ? m->m[i] / 254.0 : m->m[i];
    CHECK(stream_.WriteDouble(v));
  }
  return UDX_OK;
}

int32_t BudiWriter16::WriteFillKind(int32_t kind) {
  // The old form stores the bitmap pattern with the vector pattern's code.
  return WriteWord((uint16_t)(kind == FILL_COLORBITMAP ? FILL_VECTOR : kind));
}

// Unknown kinds become 0. The highest known kind depends on the form: the callers pass 7 or 10.
static uint8_t MapTintKind(int32_t kind, int32_t highest) { return kind >= 1 && kind <= highest ? (uint8_t)kind : 0; }

// Only the stored kinds 1 and 2 have parameters in this form. For any other kind the byte alone is
// written and the index is not used.
int32_t BudiWriter16::WriteLensData(const UdxLens* lens, uint8_t stored, int32_t index) {
  CHECK(WriteByte(stored));
  if (stored == 1) {
    CHECK(WriteByte(MapTintKind(lens->effectKind, 7)));
    CHECK(WriteWord((uint16_t)lens->strength));
    CHECK(WriteColourRef(&lens->firstColour));
    CHECK(WriteWord((uint16_t)index));
  } else if (stored == 2) {
    CHECK(WriteWord((uint16_t)lens->factor));
    CHECK(WriteWord((uint16_t)index));
  }
  return UDX_OK;
}

// Writes the number of stops and then, for each, the number of its colour entry and its position.
// The stops lie one after another in the fill record, FOUNT_COLOUR_ENTRY bytes apart.
static int32_t WriteFountainStops(BudiWriter* w, const FillRecord* fill) {
  int n = FountainColourCount(fill);
  CHECK(w->WriteWord((uint16_t)n));
  for (int i = 0; i < n; ++i) {
    const uint8_t* stop = fill->bytes + FOUNT_OFF_COLOURS + FOUNT_COLOUR_ENTRY * i;
    ColourRecord c;
    ClrRecordLoad(&c, stop);
    CHECK(w->WriteColourRef(&c));
    CHECK(w->WriteWord((uint16_t)GduGetI32(stop + FOUNT_OFF_STOP_POSITION)));
  }
  return UDX_OK;
}

// The file counts the fountain types from 0, so 2, 3 and 4 become 1, 2 and 3. Type 1 and unknown
// types give 0.
static uint16_t MapFountainKind(int kind) { return kind == 2 ? 1 : kind == 3 ? 2 : kind == 4 ? 3 : 0; }

// The part that both forms share. It neither opens nor closes a field, which lets the 32-bit form
// add its own values to the same field afterwards.
static int32_t WriteFountainHead(BudiWriter* w, const FillRecord* fill) {
  CHECK(w->WriteWord(MapFountainKind(FillGetI16(fill, FOUNT_OFF_SUBTYPE))));
  CHECK(w->WriteScreenRef(nullptr));
  CHECK(w->WriteWord((uint16_t)FillGetI16(fill, FOUNT_OFF_EDGEPAD)));
  CHECK(w->WriteAngle(FillGetI32(fill, FOUNT_OFF_ANGLE)));
  // The centre offsets are percentages: stored unconverted.
  CHECK(w->WriteRaw(FillGetI32(fill, FOUNT_OFF_CENTREX)));
  CHECK(w->WriteRaw(FillGetI32(fill, FOUNT_OFF_CENTREY)));
  CHECK(w->WriteWord((uint16_t)FillGetI16(fill, FOUNT_OFF_STEPS)));
  int mode = FillGetI16(fill, FOUNT_OFF_BLEND);
  // Blend modes 0 to 2 are kept, and any other value is stored as 3.
  return w->WriteWord((uint16_t)(mode >= 0 && mode <= 2 ? mode : 3));
}

int32_t BudiWriter16::WriteFountainFields(const FillRecord* fill) {
  CHECK(WriteFountainHead(this, fill));
  return WriteFountainStops(this, fill);
}

// The kind is limited to 7 here, where the 32-bit form allows 10. A zero byte follows it, then
// three words for each of the two colours.
int32_t BudiWriter16::WriteTintValues(const ColourEffect* tint) {
  CHECK(WriteByte(MapTintKind(tint->kind, 7)));
  CHECK(WriteByte(0));
  for (int i = 0; i < 3; ++i) CHECK(WriteWord((uint16_t)tint->colour1[i]));
  for (int i = 0; i < 3; ++i) CHECK(WriteWord((uint16_t)tint->colour2[i]));
  return UDX_OK;
}

// ---------------------------------------------------------------------------
// BudiWriter32

struct BmxOpenField {
  // Where the tag byte lies; the size field starts one byte after it.
  int32_t position;
  // Non-zero when 4 bytes were reserved for the size, else 2. EndField must write back the same
  // width.
  int32_t isLong;
};

BudiWriter32::BudiWriter32(ByteStream* stream, BmxTableSet* tables, const UdxProcedurePlayer* player,
                           const BmxWriterOptions* options)
    : BudiWriter(stream, tables, player, true, options), fields_(sizeof(BmxOpenField)) {}

int32_t BudiWriter32::WriteCoord(int32_t v) { return WriteDword((uint32_t)v); }
int32_t BudiWriter32::WriteRaw(int32_t v) { return WriteDword((uint32_t)v); }
int32_t BudiWriter32::WriteAngle(int32_t v) { return WriteDword((uint32_t)v); }

// Unlike the 16-bit form, the shifts stay in the units used in memory, so all six elements are
// written unchanged.
int32_t BudiWriter32::WriteMatrix(const XfMatrix* m) {
  if (XfIsIdentity(m)) return WriteWord(BMX_XF_IDENTITY);
  CHECK(WriteWord(BMX_XF_FULL));
  for (int i = 0; i < 6; ++i) CHECK(stream_.WriteDouble(m->m[i]));
  return UDX_OK;
}

// Remembers the position, then writes the tag and an empty 16-bit size. Fields form a stack, so a
// style's fields can lie inside a field of the instruction.
int32_t BudiWriter32::BeginField(int32_t tag) {
  BmxOpenField f{Tell(), 0};
  if (f.position < 0 || !fields_.Push(&f)) return UDX_E_WRITE;
  CHECK(WriteByte((uint8_t)tag));
  return WriteWord(0);
}

// For data that may pass 65,535 bytes, such as images: the size takes 4 bytes, which moves the
// contents 2 bytes further than in a normal field.
int32_t BudiWriter32::BeginLongField(int32_t tag) {
  BmxOpenField f{Tell(), 1};
  if (f.position < 0 || !fields_.Push(&f)) return UDX_E_WRITE;
  CHECK(WriteByte((uint8_t)tag));
  return WriteDword(0);
}

int32_t BudiWriter32::EndField() {
  BmxOpenField f;
  if (!fields_.PopInto(&f)) return UDX_E_WRITE;
  int32_t end = Tell();
  // The size counts the tag and the size field too: a field holding one word has size 5.
  int32_t size = end - f.position;
  if (stream_.Seek(f.position + 1) != f.position + 1) return UDX_E_WRITE;
  // A field past 65,535 bytes keeps its size modulo 65,536 (long paths).
  CHECK(f.isLong ? WriteDword((uint32_t)size) : WriteWord((uint16_t)size));
  return stream_.Seek(end) == end ? UDX_OK : UDX_E_WRITE;
}

// The width of the size was recorded when the field was opened, so both kinds are closed in the
// same way.
int32_t BudiWriter32::EndLongField() { return EndField(); }

// Ends a sequence of fields with the end tag. It does not touch the stack, so the last field must
// have been closed first.
int32_t BudiWriter32::EndFields() { return WriteByte(kBmxTagEnd); }

int32_t BudiWriter32::WriteFillKind(int32_t kind) { return WriteWord((uint16_t)kind); }

// Field 1 holds the kind with its parameters and the lens index, field 2 the second colour of kind
// 1, and field 3 the viewpoint data, which every lens has. For kinds without parameters, field 1
// consists of the kind byte alone.
int32_t BudiWriter32::WriteLensData(const UdxLens* lens, uint8_t stored, int32_t index) {
  CHECK(BeginField(1));
  CHECK(WriteByte(stored));
  switch (stored) {
    case 1:
      CHECK(WriteByte(MapTintKind(lens->effectKind, 7)));
      CHECK(WriteWord((uint16_t)lens->strength));
      CHECK(WriteColourRef(&lens->firstColour));
      CHECK(WriteWord((uint16_t)index));
      break;
    case 2:
      CHECK(WriteWord((uint16_t)lens->factor));
      CHECK(WriteWord((uint16_t)index));
      break;
    case 5:
      CHECK(WriteWord((uint16_t)lens->rate));
      CHECK(WriteWord((uint16_t)index));
      break;
    case 6: {
      const UdxWireframeParams& wf = lens->wireframe;
      // Both wireframe modes accept 0 to 2, and other values are stored as 0. The two colours are
      // written in any case, so the layout does not depend on the modes.
      CHECK(WriteByte((uint8_t)(wf.outlineMode >= 0 && wf.outlineMode <= 2 ? wf.outlineMode : 0)));
      CHECK(WriteColourRef(&wf.outlineColour));
      CHECK(WriteByte((uint8_t)(wf.fillMode >= 0 && wf.fillMode <= 2 ? wf.fillMode : 0)));
      CHECK(WriteColourRef(&wf.fillColour));
      CHECK(WriteWord((uint16_t)index));
      break;
    }
    default:
      break;
  }
  CHECK(EndField());
  if (stored == 1) {
    CHECK(BeginField(2));
    CHECK(WriteColourRef(&lens->secondColour));
    CHECK(EndField());
  }
  CHECK(BeginField(3));
  CHECK(WriteDword((uint32_t)lens->identifier));
  CHECK(WriteDword((uint32_t)lens->viewpoint));
  CHECK(WriteCoord(lens->viewX));
  CHECK(WriteCoord(lens->viewY));
  CHECK(EndField());
  return EndFields();
}

// Closes the field opened by WriteFill and puts the stops into field 2. That field is left open on
// return, because WriteFill ends with the EndField that closes it.
int32_t BudiWriter32::WriteFountainFields(const FillRecord* fill) {
  CHECK(WriteFountainHead(this, fill));
  CHECK(WriteWord(FillGetI16(fill, FOUNT_OFF_BLENDOPTION) ? 1 : 0));
  CHECK(WriteWord((uint16_t)FillGetI16(fill, FOUNT_OFF_MIDPOINT)));
  CHECK(EndField());
  CHECK(BeginField(2));
  return WriteFountainStops(this, fill);
}

// Accepts kinds up to 10 and adds strength, factor and complement after the two colours, which the
// 16-bit form does not store here.
int32_t BudiWriter32::WriteTintValues(const ColourEffect* tint) {
  CHECK(WriteByte(MapTintKind(tint->kind, 10)));
  CHECK(WriteByte(0));
  for (int i = 0; i < 3; ++i) CHECK(WriteWord((uint16_t)tint->colour1[i]));
  for (int i = 0; i < 3; ++i) CHECK(WriteWord((uint16_t)tint->colour2[i]));
  CHECK(WriteWord((uint16_t)tint->strength));
  CHECK(WriteWord((uint16_t)tint->factor));
  return WriteWord((uint16_t)tint->complement);
}
