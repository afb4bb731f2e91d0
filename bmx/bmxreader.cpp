// The BMX player and the reader's entry points.
#include "bmx/bmxreader.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bmx/bmxformat.h"
#include "bmx/bmxinput.h"
#include "bmx/bmxparse.h"
#include "bmx/bmxwrite.h"
#include "bmx/metaconv.h"
#include "fontman/fmnames.h"
#include "suite/runtime/tmpfile.h"
#include "udxutils/udxbase.h"
#include "udxutils/udxentry.h"
#include "udxutils/udxhandle.h"
#include "udxutils/udxtextrec.h"

namespace {

// General failure code: truncated or malformed data, a refused recursion and an out-of-range page
// or procedure number come back as 350. A font number that FontOf cannot turn into a face is told
// apart by the literal 301.
constexpr int32_t kRead = 350;
constexpr int32_t kBadHandle = 100;
// Play returns this when the progress callback or the poll function asks to stop. The functions
// that fold other errors into 350 pass it and 258 on unchanged, so that a caller can tell a
// cancelled play from a broken file.
constexpr int32_t kStopped = 50;
constexpr int32_t kTooManyFailures = 258;
// Play steps over an instruction that fails and carries on. The count is local to one Play call,
// so a nested run or procedure starts again from zero, and the 512th counted failure in one call
// ends it with 258.
constexpr int32_t kFailureLimit = 512;
// The handle's tag: only a live handle carries it.
const uint32_t kReaderTag = 0x424D5852;  // "BMXR"

// Drops the fraction toward zero and clamps to the 32-bit range, since converting an out-of-range
// double to an integer is undefined in C++. For example -2.7 gives -2 and 3e9 gives 2147483647.
int32_t ScaleToInt(double v) {
  v = std::trunc(v);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// The decoded content header. ReadHeader fills it once while the reader is created; the player,
// the bounds queries and BmxReaderGetView read it afterwards.
struct Header {
  int32_t byteOrder = 2;
  int32_t coordSize = 4;
  uint16_t unit = BMX_UNIT_METRES;
  double factor = kBmxFactor32;
  uint32_t masterIndex = 0;
  // The value -1 means that the file names no thumbnail of its own, and BmxReaderGetThumbnail then
  // looks through the pages. Another value of 0 or less ends the search with no thumbnail.
  int32_t thumbnail = -1;
  // Already multiplied by the play scale, unlike the extent, which is scaled when it is asked for.
  RECT bounds{};
  uint32_t objects = 0;
  uint32_t words[6] = {};           // the u32 fields at 72 to 92
  uint8_t text[kBmxContentFirstPart] = {};  // the header's text part
  int16_t major = 0, minor = 0;
};

// How a handler left the stream.
enum Moved { kStay = 0, kMoved = 1, kPageSkipped = 2 };

}  // namespace

// One open file together with the state of the play running on it. The parser is built with
// pointers to the input stream and to the tables, so both are declared before it: members are
// destroyed in reverse order, and the parser therefore goes first. The play state lives here and
// not in Play because device callbacks re-enter the reader in the middle of an instruction.
struct BmxReader {
  uint32_t tag = kReaderTag;
  std::unique_ptr<BmxInputStream> in;
  BmxReadTables tables;
  std::unique_ptr<BmxParser> parser;
  Header header;
  double scale = 1.0;
  std::vector<uint32_t> slots;  // master index: offset by slot number
  BmxReaderOptions options{};
  int32_t (*poll)() = nullptr;

  // Play state.
  UdxDevice* device = nullptr;
  // Kept from BeginPage so that EndPage can undo just what was done: BMX_PAGE_MAPPING says that a
  // mapping mode has to be popped, BMX_PAGE_IMPLICIT that the device's BeginPage was not called.
  uint32_t pageFlags = 0;
  // The same for the open layer. The mapping bit is cleared when the push fails and again once
  // EndLayer has popped it, so the bit stands for a mapping mode that is really on the device.
  uint32_t layerFlags = 0;
  // Number of PushTint instructions that the device accepted and that are not yet popped. It
  // bounds the PopTint instructions of the file and tells WithDevice and PlayLensEntry how many to
  // undo.
  int32_t tintDepth = 0;
  // Counts accepted PushMappingMode instructions in the same way. The mapping modes that pages and
  // layers carry are not in this count; they are tracked by the bits in pageFlags and layerFlags.
  int32_t mappingDepth = 0;
  // What is being played: 2 the whole file, 3 one page or one referenced object, 4 a named layer,
  // 0 nothing. Mode 4 changes how BeginLayer treats references and where a lens redraw starts.
  int32_t mode = 0;
  BOOL skipTextObjects = 0;
  // Runs, procedures and lens entries are entered under their file offset, reference lists under
  // their negated link. Links and offsets are both positive, so a list at 500 (-500) cannot be
  // mistaken for a run at 500.
  std::set<int32_t> playing;  // reference runs and procedures being played
  // Page number counted from 1, set by PlayPageOn and BmxReaderPlayLayer. BeginPage uses it to
  // find the page's reference list, and PlayReferences to find the layers that a list names by
  // number.
  int32_t currentPage = 0;
  // Above 0 while what lies beneath a lens is played again for its redraw:
  // the page and layer around it are already begun on the device.
  int32_t lensDepth = 0;
  // The named layer being played: its reference list (played once, at its
  // BeginLayer) and the offset of its BeginLayer.
  int32_t layerLink = 0;
  // Above 0 only while BmxReaderPlayLayer is playing. PlayLensEntry then starts a redraw here and
  // not at the start of the page, so other layers do not show through the lens.
  int32_t layerOffset = 0;
  UdxProcedurePlayer player{};
  // The text-group style stack: the style each open text group was begun
  // with and the one its last SetCharStyle replaced it by, kept until the
  // group ends, since a device may hold on to them for the group's text.
  // A SetCharStyle outside a group keeps its style until the next one.
  struct TextGroupStyle {
    BmxStyleRecord style;
    // Empty until the first SetCharStyle inside the group. The style that the group began with
    // stays beside it and is not overwritten.
    std::unique_ptr<BmxStyleRecord> replaced;
  };
  // Holds pointers so that an entry keeps its address when the vector grows for a nested group:
  // the device was handed a pointer into the entry by BeginTextGroup.
  std::vector<std::unique_ptr<TextGroupStyle>> textStyles;
  std::unique_ptr<BmxStyleRecord> looseCharStyle;
};

namespace {

// ---------------------------------------------------------------------------
// Header and tables.

// Text of a fixed-size header field, up to its first zero.
std::string Field(const uint8_t* p, int n) {
  std::string s;
  for (int i = 0; i < n && p[i]; ++i) s += static_cast<char>(p[i]);
  return s;
}

// The match is exact, and an unknown text makes ReadHeader refuse the file. The code also supplies
// the byte order when the header's own byte order field is neither 2 nor 4.
int32_t OsTagCode(const std::string& text) {
  if (text == "Windows 3.1") return BMX_OS_WINDOWS;
  if (text == "Macintosh") return BMX_OS_MAC;
  return BMX_OS_UNKNOWN;
}

// Checks the form and content chunk at the start of the file and fills the header. It has to run
// before the other loading steps: it sets the stream's byte order, chooses the coordinate size
// that decides the parser class, and works out the play scale. Fields are copied as they are read,
// so after a failure the header may be half filled; BmxReaderCreate then discards the whole
// reader.
int32_t ReadHeader(BmxReader* r) {
  BmxInputStream* in = r->in.get();
  uint32_t form[3];
  if (in->ReadPair(0, 0, &form[0], &form[1]) || in->Read(&form[2], 4)) return kRead;
  if ((form[0] != kBmxFourCCRiff && form[0] != kBmxFourCCRifx) || form[2] != BmxChunkTag(BMX_CK_FORM_LE))
    return kRead;
  uint32_t tag, size;
  if (in->Read(&tag, 4) || in->Read(&size, 4) || tag != BmxChunkTag(BMX_CK_CONT)) return kRead;
  uint8_t h[kBmxContentSize];
  // The text part is read as raw bytes, because the byte order of the numbers behind it is not
  // known until this text has been examined.
  if (in->Read(h, kBmxContentFirstPart)) return kRead;
  if (memcmp(h + kBmxIdCoreOffset, kBmxIdCore, kBmxIdCoreLength) != 0) return kRead;
  int32_t os = OsTagCode(Field(h + BMX_HDR_OS_TAG, kBmxHdrOsTagSize));
  if (os == BMX_OS_UNKNOWN) return kRead;
  std::string coord = Field(h + BMX_HDR_COORD_SIZE, 2);
  // The text is the size of a coordinate in bytes: "2" leads to the 16-bit parser and "4" to the
  // 32-bit one. Nothing else is accepted.
  if (coord != "2" && coord != "4") return kRead;
  std::string order = Field(h + BMX_HDR_BYTE_ORDER, 4);
  int32_t byteOrder = order == "4" ? BMX_BIG_ENDIAN : order == "2" ? BMX_LITTLE_ENDIAN : 0;
  // The byte order field and the OS tag say the same; the form tag decides
  // for the numbers.
  if (byteOrder == 0) byteOrder = os == BMX_OS_MAC ? BMX_BIG_ENDIAN : BMX_LITTLE_ENDIAN;
  // RIFX has to go with big-endian numbers and RIFF with little-endian ones. With a mismatch the
  // fields that follow would be read with swapped bytes, so the file is refused.
  if ((form[0] == kBmxFourCCRifx) != (byteOrder == BMX_BIG_ENDIAN)) return kRead;
  // The order must be set before the unit, factor, words and box below are read, since those reads
  // go through the stream's numeric functions.
  if (in->SetByteOrder(byteOrder)) return kRead;
  r->header.byteOrder = byteOrder;
  r->header.coordSize = coord == "2" ? 2 : 4;
  uint32_t words[6];
  int32_t box[4];
  uint8_t reserved[64];
  if (in->ReadU16(&r->header.unit) || in->ReadDouble(&r->header.factor) || in->Read32(words, 6) ||
      in->Read32(box, 4) || in->ReadU32(&r->header.objects) || in->Read(reserved, 64))
    return kRead;
  if (!std::isfinite(r->header.factor)) return kRead;
  memcpy(r->header.words, words, sizeof(words));
  memcpy(r->header.text, h, sizeof(r->header.text));
  // A field that does not start with a number gives version 0, as atoi does; it is not treated as
  // an error.
  r->header.major = static_cast<int16_t>(atoi(Field(h + BMX_HDR_MAJOR, 4).c_str()));
  r->header.minor = static_cast<int16_t>(atoi(Field(h + BMX_HDR_MINOR, 4).c_str()));
  r->header.masterIndex = words[3];
  r->header.thumbnail = static_cast<int32_t>(words[5]);
  r->scale = BmxPlayScale(r->header.unit, r->header.factor);
  // Written as a negated comparison so that NaN is refused along with zero and negative scales.
  // The upper limit keeps absurd factors away from the coordinates.
  if (!(r->scale > 0) || r->scale > 1e6) return kRead;
  r->header.bounds = RECT{ScaleToInt(box[0] * r->scale), ScaleToInt(box[1] * r->scale),
                          ScaleToInt(box[2] * r->scale), ScaleToInt(box[3] * r->scale)};
  return 0;
}

// Reads the list of slot and offset pairs that says where each table lies. Slots not mentioned
// stay 0, which Slot reports as absent; a slot mentioned twice keeps the later offset.
int32_t ReadMasterIndex(BmxReader* r) {
  BmxInputStream* in = r->in.get();
  if (r->header.masterIndex == 0) return kRead;  // a file whose writer did not finish
  if (in->DescendChunk(BMX_CK_IXMR, static_cast<int32_t>(r->header.masterIndex))) return kRead;
  uint16_t kind, slots, count;
  if (in->ReadU16(&kind) || in->ReadU16(&slots) || in->ReadU16(&count)) return kRead;
  if (kind != kBmxMasterKind) return kRead;
  // An entry takes 6 bytes, a 16-bit slot and a 32-bit offset, so a count of 100 needs 600 bytes
  // in the chunk. Checking first refuses a count that the data cannot back.
  if (static_cast<int64_t>(count) * 6 > in->Left()) return kRead;
  // The slot count is taken as signed: 0 or 0x8000 and above gives no slots, and then the first
  // entry is refused below. A small positive count is raised to kBmxMasterSlots so that the usual
  // slots can be addressed.
  int32_t n = static_cast<int16_t>(slots) <= 0 ? 0 : std::max<int32_t>(slots, kBmxMasterSlots);
  r->slots.assign(static_cast<size_t>(n), 0);
  for (int i = 0; i < count; ++i) {
    uint16_t slot;
    uint32_t offset;
    if (in->ReadU16(&slot) || in->ReadU32(&offset)) return kRead;
    // A slot number with its top bit set counts as negative. Together with the upper check this
    // keeps the store below inside the vector.
    if (static_cast<int16_t>(slot) < 0 || slot >= n) return kRead;
    r->slots[slot] = offset;
  }
  return in->AscendChunk(BMX_CK_IXMR);
}

// Returns the offset of a table, or 0 when the slot does not exist, is empty, or holds a value
// above the signed 32-bit range. Callers read 0 as "the file has no such table" and not as an
// error.
int32_t Slot(BmxReader* r, int32_t slot) {
  if (slot < 0 || slot >= static_cast<int32_t>(r->slots.size())) return 0;
  int32_t v = static_cast<int32_t>(r->slots[static_cast<size_t>(slot)]);
  return v > 0 ? v : 0;
}

// Loads the tables that the master index names. A missing table is passed over, but one that is
// present and unreadable fails the whole load, and BmxReaderCreate then returns null. Pages come
// before their layer indexes because each layer index is read into its page's entry.
int32_t LoadTables(BmxReader* r) {
  BmxParser* p = r->parser.get();
  if (int32_t at = Slot(r, BMX_SLOT_PAGES)) {
    if (p->ReadPageIndex(at)) return kRead;
    // Counts down from the last page. The test takes the old value and then decrements, so the
    // body sees size-1 down to 0 and does not run for an empty list, although the index is
    // unsigned.
    for (size_t i = r->tables.pages.size(); i-- > 0;)
      if (p->ReadLayerIndex(&r->tables.pages[i])) return kRead;
  }
  if (int32_t at = Slot(r, BMX_SLOT_PROCS))
    if (p->ReadProcedureIndex(at)) return kRead;
  if (int32_t at = Slot(r, BMX_SLOT_EMBEDDED))
    if (p->ReadEmbeddedIndex(at)) return kRead;
  // For bitmaps and arrows just the list of offsets is read here; the image and file items that
  // DrawImage needs are fetched through LoadItem when the instruction is played.
  if (int32_t at = Slot(r, BMX_SLOT_BITMAPS))
    if (p->ReadTableList(at, &r->tables.bitmapOffsets)) return kRead;
  if (int32_t at = Slot(r, BMX_SLOT_ARROWS))
    if (p->ReadTableList(at, &r->tables.arrowOffsets)) return kRead;
  // Fonts are resolved together: the names, styles and classifications are first gathered in one
  // name list, the list is resolved once, and the resulting face and style are then copied back to
  // each font.
  if (int32_t at = Slot(r, BMX_SLOT_FONTS)) {
    std::vector<int32_t> offsets;
    if (p->ReadTableList(at, &offsets)) return kRead;
    if (!offsets.empty()) {
      FmNameList* names = FmNameListCreate();
      if (!names) return kRead;
      std::vector<int> indexes;
      for (int32_t offset : offsets) {
        BmxReadFont font{};
        if (p->ReadFont(offset, &font)) {
          // The name list belongs to this function, so it has to be freed on this early exit as
          // well as after the normal one.
          FmNameListFree(names);
          return kRead;
        }
        PanoseNumber panose;
        memcpy(panose.digit, font.classification, sizeof(panose.digit));
        FM_STYLE style = font.style;
        // Both vectors grow in step, so indexes[i] is the list position of fonts[i]. The style is
        // passed as a local copy, which leaves the style read from the file unchanged in the font
        // entry.
        indexes.push_back(FmNameListAdd(names, font.name.c_str(), &style, &panose));
        r->tables.fonts.push_back(font);
      }
      FmNameListResolve(names, r->options.fontResolution == 0, nullptr);
      // This runs after the resolve step, in a second loop, because the list is resolved as a
      // whole. Face 0 and the file's own style are the starting values, so both are defined before
      // FmNameListGet is called.
      for (size_t i = 0; i < r->tables.fonts.size(); ++i) {
        int face = 0;
        FM_STYLE style = r->tables.fonts[i].style;
        FmNameListGet(names, indexes[i], &face, &style);
        r->tables.fonts[i].face = face;
        r->tables.fonts[i].resolvedStyle = style;
      }
      FmNameListFree(names);
    }
  }
  // The remaining tables share one signature, so they are read through member pointers in the
  // order listed. A new table of this kind needs just one more row.
  struct {
    int32_t slot;
    int32_t (BmxParser::*read)(int32_t);
  } tables[] = {{BMX_SLOT_COLOURS, &BmxParser::ReadColourTable},     {BMX_SLOT_SCREENS, &BmxParser::ReadScreenTable},
                {BMX_SLOT_OUTLINES, &BmxParser::ReadOutlineTable},   {BMX_SLOT_OUTLINE_ATTRS, &BmxParser::ReadOutlineAttrTable},
                {BMX_SLOT_ARROW_PAIRS, &BmxParser::ReadArrowPairTable}, {BMX_SLOT_PENS, &BmxParser::ReadPenTable},
                {BMX_SLOT_DASHES, &BmxParser::ReadDashTable}};
  for (const auto& t : tables)
    if (int32_t at = Slot(r, t.slot))
      if ((p->*t.read)(at)) return kRead;
  return 0;
}

// ---------------------------------------------------------------------------
// Instruction handlers.

int32_t Play(BmxReader* r, int32_t stopCode);

// Plays one procedure of table 4 (the "proc" chunk at its offset, from
// BeginProcedure to EndSection) into the device.  A procedure already
// being played is refused, so procedures that name each other cannot
// recurse without end.
int32_t PlayProcedure(BmxReader* r, UdxDevice* device, int32_t number) {
  const auto& offsets = r->tables.procedureOffsets;
  // Procedure numbers count from 1: number 1 is offsets[0], and 0 is refused.
  if (!device || number < 1 || number > static_cast<int32_t>(offsets.size())) return kRead;
  int32_t offset = offsets[static_cast<size_t>(number - 1)];
  if (offset <= 0 || r->playing.count(offset)) return kRead;
  BmxInputStream* in = r->in.get();
  BmxParser* p = r->parser.get();
  // The device usually calls back while an instruction is still being handled, so the stream
  // position, the chunk depth and the stack of instruction ends are noted here and put back below.
  // Without that the outer play would go on from inside the procedure.
  int32_t position = in->Tell(), depth = in->Depth(), ends = p->EndDepth();
  UdxDevice* before = r->device;
  // The whole progress block is copied and later restored. Instructions inside a procedure
  // therefore reach the progress callback while they run, with depth one higher, but do not add to
  // the outer count of done.
  BmxProgressBlock progress = r->options.progress;
  r->playing.insert(offset);
  r->device = device;
  int32_t result = kRead;
  BmxInstruction ins{};
  if (in->DescendChunk(BMX_CK_PROC, offset) == 0 && p->ReadInstructionHeader(&ins) == 0 &&
      ins.code == BMX_BEGIN_PROCEDURE) {
    // Steps to the end of BeginProcedure, so that Play starts with the first instruction of the
    // body and stops after EndSection.
    p->EndInstruction(1);
    ++r->options.progress.depth;
    result = Play(r, BMX_END_SECTION);
  }
  r->playing.erase(offset);
  r->device = before;
  r->options.progress = progress;
  // The leftovers are dropped from the inside out: instruction ends first, then chunks, and the
  // seek comes last so that the position left behind is the one the outer instruction had.
  p->TrimEnds(ends);
  in->TrimTo(depth);
  in->SeekTo(position);
  return result;
}

// The procedure-player callbacks: (device, entry number, player) -> 1 on
// success.  Fill procedures of table 12, contents of table 11 and lens
// entries of table 13 all live in table 4 of the file.
int32_t ProcedureCallback(void* device, uintptr_t number, void* context) {
  // The context is the reader itself, placed in the player block by WithDevice.
  auto* r = static_cast<BmxReader*>(context);
  if (!r || !device) return 0;
  // A contents procedure comes back as the style's contents reference (a
  // writer keeps it as the procedure's key) or as its identifier.
  if (r->parser) number = r->parser->ContentsNumber(number);
  // The device learns only success or failure. A stop request or the failure limit reached inside
  // the procedure also comes back as 0 and not as its own code.
  return PlayProcedure(r, static_cast<UdxDevice*>(device), static_cast<int32_t>(number)) == 0 ? 1 : 0;
}

// Plays a reference list: runs (kinds 1 and 3) from their offsets until
// the depth returns to 0, procedures (kind 2, table 4) through their own
// lists.  A run or list already being played is refused.
int32_t PlayReferences(BmxReader* r, int32_t link) {
  // The link is negated to keep lists apart from runs in the set. Refusing a list that is already
  // being played ends cycles of lists that name each other.
  if (link <= 0 || r->playing.count(-link)) return kRead;
  std::vector<BmxReference> list;
  BmxInputStream* in = r->in.get();
  BmxParser* p = r->parser.get();
  int32_t position = in->Tell(), depth = in->Depth(), ends = p->EndDepth();
  // The list is read completely before its first entry is played, because playing an entry moves
  // the stream away from the list.
  int32_t result = p->ReadReferenceList(link, &list);
  r->playing.insert(-link);
  for (size_t i = 0; result == 0 && i < list.size(); ++i) {
    const BmxReference& ref = list[i];
    if (ref.kind == BMX_REF_RUN || ref.kind == BMX_REF_RUN3) {
      // A run is marked by its offset while it plays. A reference that leads back into it
      // therefore fails the list and does not recurse.
      if (r->playing.count(ref.value) || in->SeekTo(ref.value)) {
        result = kRead;
        break;
      }
      r->playing.insert(ref.value);
      // Stop code 1 plays one balanced piece: a single object ends at once, a group at its
      // matching end.
      result = Play(r, 1);
      r->playing.erase(ref.value);
    } else if (ref.kind == BMX_REF_PROCEDURE && ref.table == BMX_TBL_ITEMS) {
      // A layer of the page being played: its own list.
      const int32_t page = r->currentPage;
      // A page or layer number outside the tables, or a layer without a list, is passed over
      // without failing the list. Layer numbers count from 1.
      if (page >= 1 && page <= static_cast<int32_t>(r->tables.pages.size())) {
        const auto& layers = r->tables.pages[static_cast<size_t>(page - 1)].layers;
        if (ref.value >= 1 && ref.value <= static_cast<int32_t>(layers.size())) {
          const int32_t layerLink = layers[static_cast<size_t>(ref.value - 1)].link;
          if (layerLink > 0 && !r->playing.count(-layerLink)) result = PlayReferences(r, layerLink);
        }
      }
    } else if (ref.kind == BMX_REF_PROCEDURE &&
               (ref.table == BMX_TBL_PROCS || ref.table == BMX_TBL_CONTENTS_PROCS ||
                ref.table == BMX_TBL_PATTERN_PROCS || ref.table == BMX_TBL_LENSES)) {
      // Tables 11 to 13 share the numbering of table 4.
      const auto& links = r->tables.procedureLinks;
      // A list already being played (a cycle) is passed over.
      if (ref.value >= 1 && ref.value <= static_cast<int32_t>(links.size()) && links[ref.value - 1] > 0 &&
          !r->playing.count(-links[static_cast<size_t>(ref.value - 1)]))
        result = PlayReferences(r, links[static_cast<size_t>(ref.value - 1)]);
    }
  }
  r->playing.erase(-link);
  p->TrimEnds(ends);
  in->TrimTo(depth);
  in->SeekTo(position);
  // A stop and the failure limit must reach the caller as they are, since BmxReaderPlay tests for
  // them. Other failures, such as a 301, are folded into 350.
  return result == kStopped || result == kTooManyFailures ? result : (result ? kRead : 0);
}

// Plays a page's or layer's references with the clip recorded around
// them, when the device is a device handle that can record it (another
// device gets the references alone).
int32_t PlayReferencesRecorded(BmxReader* r, UdxDevice* d, int32_t link) {
  UdxDeviceHandle* h = dynamic_cast<UdxDeviceHandle*>(d);
  // True only when this call started the recording. If the handle is recording already, or cannot
  // start, the references are played the same way and the recording of the outer call is not ended
  // here.
  const bool recording = h && !h->IsRecording() && UdxBeginClipRecording(h, nullptr) == 0;
  int32_t result = PlayReferences(r, link);
  // The end call comes first in the test after the flag, so a recording that was started is closed
  // even when the references failed. Its own failure is reported only if the play itself went
  // well.
  if (recording && UdxEndClipRecording(h) != 0 && result == 0) result = kRead;
  return result == kStopped || result == kTooManyFailures ? result : (result ? kRead : 0);
}

// Plays what lies beneath a lens object for its redraw, from its table-13
// entry (the "plns" record: container kind, page, number, container
// offset, offset of the lens object's instruction, bounds): the container
// is played from its start up to the lens object's instruction.  The page
// and layer the lens lies in are already begun on the device, so their
// beginnings are passed over.  350 when the entry is no lens entry.
int32_t PlayLensEntry(BmxReader* r, UdxDevice* device, int32_t number) {
  // The number counts from 1 and is looked up in the same offsets as procedures; the chunk type
  // found there decides. LensCallback relies on the failure for a chunk that is not a lens entry
  // and then tries the number as a procedure.
  const auto& offsets = r->tables.procedureOffsets;
  if (!device || number < 1 || number > static_cast<int32_t>(offsets.size())) return kRead;
  const int32_t offset = offsets[static_cast<size_t>(number - 1)];
  if (offset <= 0 || r->playing.count(offset)) return kRead;
  BmxInputStream* in = r->in.get();
  BmxParser* p = r->parser.get();
  const int32_t position = in->Tell(), depth = in->Depth(), ends = p->EndDepth();
  uint16_t kind = 0, page = 0, item = 0;
  int32_t container = 0, instruction = 0;
  if (in->DescendChunk(BMX_CK_PLNS, offset) || in->ReadU16(&kind) || in->ReadU16(&page) || in->ReadU16(&item) ||
      in->ReadI32(&container) || in->ReadI32(&instruction)) {
    // Nothing but the stream has been touched so far, so putting back the chunk depth and the
    // position is enough on this exit.
    in->TrimTo(depth);
    in->SeekTo(position);
    return kRead;
  }
  in->TrimTo(depth);
  UdxDevice* before = r->device;
  const BmxProgressBlock progress = r->options.progress;
  // The section end, the tint count and the mapping count are saved because the redraw changes
  // them in the middle of an outer play. If the old section end were not restored, the outer play
  // would also end at the lens object.
  const int32_t sectionEnd = p->SectionEnd();
  const int32_t tints = r->tintDepth, mappings = r->mappingDepth;
  r->playing.insert(offset);
  r->device = device;
  // While this is above 0, the handlers for page, layer and group begins and ends return without
  // calling the device, since the outer play already has the page and layer open.
  ++r->lensDepth;
  // Marks the lens object's instruction as the end of what may be read. Play then finishes there
  // with success, as it does at the end of the data, and the lens does not draw itself again.
  p->SetSectionEnd(instruction);
  int32_t result = kRead;
  // The redraw starts at the named layer's BeginLayer. A lens object that lies before that offset
  // has nothing of this layer beneath it, so nothing is played and the result stays 350.
  if (kind == 9 && r->mode == 4 && r->layerOffset > 0) {
    // While a named layer plays, only that layer lies beneath its lenses.
    if (r->layerOffset < instruction && in->SeekTo(r->layerOffset) == 0) result = Play(r, 0);
  } else if (kind == 2 || kind == 9) {
    // A page's container is its "page" chunk; inside an embedded source
    // it is the offset of the first instruction itself.
    int32_t at = container;
    // For kind 2 the page is given by the item number, for kind 9 by the page number of the layer.
    // It is needed only when the record has no container offset: page 3 then means pages[2].
    const int32_t pageNumber = kind == 2 ? item : page;
    if (at <= 0 && pageNumber >= 1 && pageNumber <= static_cast<int32_t>(r->tables.pages.size()))
      at = r->tables.pages[static_cast<size_t>(pageNumber - 1)].offset;
    // The offset is first tried as a page chunk. If there is none, it is taken as the position of
    // an instruction, which is the embedded case.
    if (at > 0 && (in->DescendChunk(BMX_CK_PAGE, at) == 0 || in->SeekTo(at) == 0)) result = Play(r, 0);
  } else if (kind == 4 || kind == 11 || kind == 12 || kind == 13) {
    BmxInstruction ins{};
    if (container > 0 && in->DescendChunk(BMX_CK_PROC, container) == 0 && p->ReadInstructionHeader(&ins) == 0 &&
        ins.code == BMX_BEGIN_PROCEDURE) {
      // As in PlayProcedure, BeginProcedure is stepped over before the body is played; here the
      // section end stops the play if the lens object comes before EndSection.
      p->EndInstruction(1);
      result = Play(r, BMX_END_SECTION);
    }
  }
  // Tints and mapping modes that the played part left open end with it.
  while (r->tintDepth > tints) {
    device->PopTint();
    --r->tintDepth;
  }
  while (r->mappingDepth > mappings) {
    device->PopMappingMode();
    --r->mappingDepth;
  }
  p->SetSectionEnd(sectionEnd);
  --r->lensDepth;
  r->playing.erase(offset);
  r->device = before;
  r->options.progress = progress;
  p->TrimEnds(ends);
  in->TrimTo(depth);
  in->SeekTo(position);
  return result;
}

// The third procedure-player callback: what lies beneath a lens (a lens
// identifier, or a table-13 entry number), else a procedure of table 4.
int32_t LensCallback(void* device, uintptr_t number, void* context) {
  // The number is tried in three ways. A lens key known to the parser leads to its entry, and that
  // result is final. Otherwise the number itself is taken as an entry number, and if that fails as
  // a procedure number.
  auto* r = static_cast<BmxReader*>(context);
  if (!r || !device) return 0;
  UdxDevice* d = static_cast<UdxDevice*>(device);
  const int32_t key = static_cast<int32_t>(number);
  const int32_t entry = r->parser->LensEntryOf(key);
  if (entry > 0) return PlayLensEntry(r, d, entry) == 0 ? 1 : 0;
  if (PlayLensEntry(r, d, key) == 0) return 1;
  return PlayProcedure(r, d, key) == 0 ? 1 : 0;
}

// PushMappingMode takes its target as two opposite corners, left-top and then right-bottom, while
// the file and the callers give a rectangle.
void Corners(const RECT& destination, POINT corners[2]) {
  corners[0] = POINT{destination.left, destination.top};
  corners[1] = POINT{destination.right, destination.bottom};
}

// The mapping mode that BeginPage and BeginLayer may carry: byte flag,
// then source and destination rectangles.
int32_t ReadMapping(BmxParser* p, uint32_t* flags, RECT* source, RECT* destination) {
  uint8_t on;
  if (p->In()->ReadU8(&on)) return kRead;
  // With the flag byte at 0 no rectangles follow, and the caller's flags stay as they are.
  // Otherwise the mapping bit is added to them, and that bit later decides whether a mapping mode
  // is pushed and popped.
  if (!on) return 0;
  *flags |= BMX_PAGE_MAPPING;
  return p->ReadRect(source) || p->ReadRect(destination) ? kRead : 0;
}

// Reads n character codes and then n points; the two arrays are not interleaved. A character takes
// 2 bytes for its code and 8 or 4 for its point, so 100 characters in a 32-bit file need 1000
// bytes. The size is checked before the vectors are allocated, so a false count cannot ask for a
// huge block.
int32_t ReadCodesAndPoints(BmxParser* p, std::vector<uint16_t>* codes, std::vector<POINT>* points, int32_t n) {
  if (n < 0 || static_cast<int64_t>(n) * (p->Wide() ? 10 : 6) > p->In()->Left()) return kRead;
  codes->resize(static_cast<size_t>(n));
  points->resize(static_cast<size_t>(n));
  if (p->In()->Read16(codes->data(), n)) return kRead;
  for (POINT& pt : *points)
    if (p->ReadPoint(&pt)) return kRead;
  return 0;
}

// A transform under tag 1 or 2.
int32_t ReadTransformInstruction(BmxParser* p, XfMatrix* m) {
  BOOL have = 0;
  int32_t e = p->ReadGroups({1}, [&](int tag) -> int32_t {
    if (tag != 1 && tag != 2) return -1;
    have = 1;
    return p->ReadTransform(m);
  });
  // A transform instruction without a transform group is an error and not an identity transform.
  return e ? e : (have ? 0 : kRead);
}

// A font-and-size record with one or three font references; a single
// reference names all three faces.
int32_t ReadTextFont(BmxParser* p, UdxTextFont* font, int32_t refs) {
  uint16_t n[3] = {};
  for (int32_t i = 0; i < refs; ++i)
    if (p->In()->ReadU16(&n[i])) return kRead;
  *font = UdxTextFont{};
  font->flags = refs == 3 ? 1 : 0;
  // With three references each face takes its own number, with one reference n[0] serves for all
  // three. A number that names no font ends the record with 301.
  for (int32_t i = 0; i < 3; ++i)
    if (p->FontOf(n[refs == 3 ? i : 0], &font->face[i], &font->styleWord[i])) return 301;
  return p->ReadCoord(&font->size);
}

// The number of font references of a 32-bit font record that fills the
// rest of its group but for `after` bytes: a group size tells the forms
// apart where no flag is stored.
int32_t TextFontRefs(BmxParser* p, int32_t after) {
  // Three references take 6 bytes and the size 4. With 16 bytes still to follow, 26 bytes left in
  // the group mean three references and 22 mean one. Without a known group end, and in 16-bit
  // files, one is assumed.
  if (!p->Wide() || p->FieldEnd() < 0) return 1;
  return p->FieldEnd() - p->In()->Tell() == after + 6 + 4 ? 3 : 1;
}

int32_t ReadPointAndAngle(BmxParser* p, POINT* point, int32_t* angle) {
  return p->ReadPoint(point) || p->ReadAngle(angle) ? kRead : 0;
}

// The character spacings 16-bit files leave out.
const UdxCharSpacing kCharSpacings16[kUdxCharSpacings] = {
    {0, -90909, 45455}, {0, -90909, 90909}, {0, -90909, 45455}, {0, -181819, 45455},
    {0, 845455, 45455}, {0, 868182, 90909}, {0, 800000, 45455}, {0, 890910, 45455},
    {0, 333333, 45455}, {0, 356060, 90909}, {0, 378788, 45455}, {0, 287878, 45455}};

// Fills the nine spacing values and the character spacings. A 32-bit file stores them in full; a
// 16-bit file stores five short values, and the rest is filled with fixed defaults.
int32_t ReadSpacing(BmxParser* p, UdxParagraph* pa) {
  BmxInputStream* in = p->In();
  uint8_t kind;
  if (p->Wide()) {
    if (in->Read32(pa->spacing, 9) || in->ReadU8(&kind)) return kRead;
    for (UdxCharSpacing& c : pa->charSpacing) {
      uint8_t flag;
      if (in->ReadU8(&flag) || p->ReadCoord(&c.x) || p->ReadCoord(&c.y)) return kRead;
      c.flag = flag;
    }
  } else {
    int16_t v[5];
    if (in->Read16(v, 5) || in->ReadU8(&kind)) return kRead;
    // Places of the five stored values in the nine-entry array. Entry 1 and entries 6 to 8 have no
    // counterpart in the 16-bit form and are set below.
    const int at[5] = {0, 2, 3, 4, 5};
    for (int i = 0; i < 5; ++i) {
      // Lengths (kind 1) in file units, else hundredths of a per cent.
      int64_t x = kind == 1 ? static_cast<int64_t>(ScaleToInt(v[i] * 254.0)) : static_cast<int64_t>(v[i]) * 10000;
      // A stored 100 becomes 25400 for kind 1 and 1000000 for the other kinds. Even 32767 times
      // 10000 is 327670000, so the narrowing loses nothing.
      pa->spacing[at[i]] = static_cast<int32_t>(x);
    }
    pa->spacing[1] = 0;
    pa->spacing[6] = 2000000;
    pa->spacing[7] = 600000;
    pa->spacing[8] = 3000000;
    memcpy(pa->charSpacing, kCharSpacings16, sizeof kCharSpacings16);
  }
  // An unknown kind is stored as 0. The 16-bit values above were converted accordingly, because
  // anything other than kind 1 takes the second conversion.
  pa->spacingKind = kind <= 2 ? kind : 0;
  return 0;
}

// BeginParagraph's fields into the paragraph record; the styles it points
// at are the caller's.
int32_t ReadParagraph(BmxParser* p, UdxParagraph* pa, BmxStyleRecord* style, BmxStyleRecord* bullet) {
  BmxInputStream* in = p->In();
  *pa = UdxParagraph{};
  // Starting values for the drop cap. A 32-bit file replaces them in group 9; a 16-bit file has no
  // such fields and keeps them.
  pa->dropCapValues[0] = 6;
  pa->dropCapValues[1] = 3;
  pa->dropCapValues[2] = 2;
  if (!p->Wide()) memcpy(pa->charSpacing, kCharSpacings16, sizeof kCharSpacings16);
  int32_t e = p->ReadGroups({1, 2, 3, 4, 5, 6, 7, 8, 9}, [&](int tag) -> int32_t {
    switch (tag) {
      case 1: return p->ReadStyle(style);
      case 2: return ReadTextFont(p, &pa->font, TextFontRefs(p, 0));
      case 3: return ReadPointAndAngle(p, &pa->indent, &pa->indentAngle);
      case 4: {
        uint8_t a;
        if (in->ReadU8(&a)) return kRead;
        // Values beyond the known range become 0 rather than failing the paragraph; the tab
        // alignment below is treated alike with a limit of 3.
        pa->alignment = a <= 4 ? a : 0;
        return 0;
      }
      case 5: return ReadSpacing(p, pa);
      case 6: {
        uint16_t n;
        if (in->ReadU16(&n)) return kRead;
        // The record has a fixed number of tab places, so the count is checked before the first
        // one is written.
        if (n > kUdxParagraphTabs) return 301;
        pa->tabCount = n;
        for (int32_t i = 0; i < n; ++i) {
          uint8_t a;
          if (p->ReadCoord(&pa->tabs[i].position) || in->ReadU8(&a)) return kRead;
          pa->tabs[i].alignment = a <= 3 ? a : 0;
        }
        return 0;
      }
      case 7: {
        uint8_t on, flags = 0;
        if (in->ReadU8(&on)) return kRead;
        pa->hasBullet = on ? 1 : 0;
        if (!on) return 0;
        // The 16-bit form has no flag byte here, so its bullet has a single font reference. In the
        // 32-bit form a byte other than 0 announces three.
        if (p->Wide() && in->ReadU8(&flags)) return kRead;
        uint16_t code;
        int32_t r = ReadTextFont(p, &pa->bulletFont, flags ? 3 : 1);
        if (r) return r;
        // ReadTextFont sets the flags from the number of references; the byte from the file takes
        // their place, keeping its exact value.
        pa->bulletFont.flags = flags;
        if (in->ReadU16(&code) || ReadPointAndAngle(p, &pa->bulletOffset, &pa->bulletAngle)) return kRead;
        pa->bulletCode = code;
        return p->ReadStyle(bullet);
      }
      case 8: return p->ReadRect(&pa->frame);
      case 9: {
        uint8_t on, kind = 0;
        if (in->ReadU8(&on)) return kRead;
        pa->hasDropCap = on ? 1 : 0;
        if (p->Wide()) {
          if (in->ReadU8(&kind) || in->Read32(pa->dropCapValues, 3)) return kRead;
        }
        pa->dropCapKind = kind;
        return p->ReadCoord(&pa->dropCapIndent);
      }
      case 10: {
        uint8_t on;
        // This group belongs to the 32-bit form alone; in a 16-bit file it is an error.
        if (!p->Wide() || in->ReadU8(&on)) return kRead;
        pa->hasExtra = on ? 1 : 0;
        if (!on) return 0;
        // The 16 bytes behind the font record are the offset point (8), the angle (4) and the
        // extra value (4). TextFontRefs needs this number to tell one reference from three.
        int32_t r = ReadTextFont(p, &pa->extraFont, TextFontRefs(p, 16));
        if (r) return r;
        return ReadPointAndAngle(p, &pa->extraOffset, &pa->extraAngle) || in->ReadI32(&pa->extraValue) ? kRead : 0;
      }
      default: return -1;
    }
  });
  if (e) return e;
  if (!p->Wide()) {
    style->RelativeTiles(nullptr);
    bullet->RelativeTiles(nullptr);
  }
  // Bind has to come before the fills and outlines are taken over. They refer to the two style
  // records, so these must outlive the paragraph record's use; the BeginParagraph handler keeps
  // them as locals across the device call.
  style->Bind();
  bullet->Bind();
  pa->fill = style->style.fill;
  pa->outline = style->style.outline;
  if (pa->hasBullet) {
    pa->bulletFill = bullet->style.fill;
    pa->bulletOutline = bullet->style.outline;
  }
  return 0;
}

// Reads a record whose flag word says which fields are present. They follow in a fixed order:
// font, size, angle, style, shift, spacing. An absent field takes no bytes and keeps the record's
// default, so reading a field under the wrong flag would shift the ones behind it.
int32_t ReadCharInfo(BmxParser* p, UdxCharInfoRecord* info, BmxStyleRecord* style) {
  BmxInputStream* in = p->In();
  *info = UdxCharInfoRecord{};
  int32_t e = p->ReadGroups({1}, [&](int tag) -> int32_t {
    if (tag != 1) return -1;
    uint16_t flags;
    if (in->ReadU16(&flags)) return kRead;
    info->flags = flags & 0xFF;
    // Face and style word come from one font reference, so either flag alone brings the reference
    // and both fields are set.
    if (flags & (UDX_CHARINFO_FACE | UDX_CHARINFO_STYLE)) {
      uint16_t n;
      if (in->ReadU16(&n)) return kRead;
      if (p->FontOf(n, &info->face, &info->styleWord)) return 301;
    }
    if ((flags & UDX_CHARINFO_SIZE) && p->ReadCoord(&info->size)) return kRead;
    if ((flags & UDX_CHARINFO_ANGLE) && p->ReadAngle(&info->angle)) return kRead;
    // Fill and outline likewise share one style record in the file, which is read once when either
    // flag is present.
    if (flags & (UDX_CHARINFO_FILL | UDX_CHARINFO_OUTLINE)) {
      int32_t r = p->ReadStyle(style);
      if (r) return r;
    }
    if ((flags & UDX_CHARINFO_SHIFT) && p->ReadCoord(&info->shift)) return kRead;
    if ((flags & UDX_CHARINFO_SPACING) && p->ReadCoord(&info->spacing)) return kRead;
    return 0;
  });
  if (e) return e;
  if (!p->Wide()) style->RelativeTiles(nullptr);
  style->Bind();
  info->fill = style->style.fill;
  info->outline = style->style.outline;
  return 0;
}

// Handles one instruction whose header has been read: it reads the tagged groups, binds the styles
// and calls the device. The return value is 0, a reading error or the device's own code. A handler
// may return before its data is used up, because Play moves the stream to the instruction's end
// unless moved says that the handler has placed it. Group readers return -1 for a tag they do not
// know.
int32_t Handle(BmxReader* r, const BmxInstruction& ins, int32_t* moved) {
  BmxParser* p = r->parser.get();
  BmxInputStream* in = r->in.get();
  UdxDevice* d = r->device;
  *moved = kStay;
  switch (ins.code) {
    case BMX_COMMENT: {
      std::vector<uint8_t> data;
      int32_t e = p->ReadGroups({1}, [&](int tag) -> int32_t {
        if (tag != 1) return -1;
        uint16_t n;
        if (in->ReadU16(&n) || n > in->Left()) return kRead;
        data.resize(n);
        return in->Read(data.data(), n);
      });
      if (e) return e;
      return d->Comment(data.data(), static_cast<int32_t>(data.size()));
    }
    case BMX_BEGIN_PAGE: {
      uint16_t number = 0, children;
      uint32_t flags = 0;
      RECT bounds{}, source{}, destination{};
      int32_t endOffset, objects;
      XfMatrix transform;
      XfSetIdentity(&transform);
      int32_t e = p->ReadGroups({1, 2, 3}, [&](int tag) -> int32_t {
        if (tag == 1)
          return in->ReadU16(&number) || in->ReadU32(&flags) || p->ReadRect(&bounds) || in->ReadI32(&endOffset) ||
                         in->ReadU16(&children) || in->ReadI32(&objects)
                     ? kRead
                     : 0;
        if (tag == 2) return p->ReadTransform(&transform);
        if (tag == 3) return ReadMapping(p, &flags, &source, &destination);
        return -1;
      });
      if (e) return e;
      // In a lens redraw the groups are still read, but the outer page's flags must not be
      // overwritten, since its EndPage is still to come.
      if (r->lensDepth > 0) return 0;
      r->pageFlags = flags;
      // A page outside the device's visible area counts as a success. When a page is being played,
      // Play ends on kPageSkipped, so EndPage is not reached and need not be balanced.
      if (!d->IsVisible(&bounds)) {
        *moved = kPageSkipped;
        return 0;
      }
      if (!(flags & BMX_PAGE_IMPLICIT) && d->BeginPage() != 0) return kRead;
      if (flags & BMX_PAGE_MAPPING) {
        POINT corners[2];
        Corners(destination, corners);
        if (d->PushMappingMode(&source, corners) != 0) return kRead;
      }
      // A device that expands procedures gets the page's references first,
      // with the clip recorded around them: the lens objects among them
      // become the areas that their lenses draw through later on the page.
      if (r->currentPage >= 1 && r->currentPage <= static_cast<int32_t>(r->tables.pages.size()) &&
          d->ExpandsProcedures() == 1) {
        int32_t link = r->tables.pages[static_cast<size_t>(r->currentPage - 1)].link;
        if (link > 0) return PlayReferencesRecorded(r, d, link);
      }
      return 0;
    }
    case BMX_END_PAGE: {
      if (r->lensDepth > 0) return 0;
      // The mapping mode was pushed after BeginPage and is therefore popped before EndPage.
      if (r->pageFlags & BMX_PAGE_MAPPING)
        if (d->PopMappingMode() != 0) return kRead;
      if (r->pageFlags & BMX_PAGE_IMPLICIT) return 0;
      return d->EndPage();
    }
    case BMX_BEGIN_LAYER: {
      uint16_t page = 0, layer = 0;
      uint32_t flags = 0;
      int32_t objects = 0;
      std::string name;
      RECT source{}, destination{};
      XfMatrix transform;
      int32_t e = p->ReadGroups({1, 2, 3}, [&](int tag) -> int32_t {
        if (tag == 1) {
          if (in->ReadU16(&page) || in->ReadU16(&layer) || in->ReadU32(&flags) || in->ReadI32(&objects)) return kRead;
          // Short names are read into the local buffer; for a longer one ReadText hands back an
          // array that has to be deleted here. The copy in name lives on until BeginLayer, whose
          // record points at its text.
          char small[64];
          char* big = nullptr;
          if (in->ReadText(small, sizeof(small), &big)) return kRead;
          name = big ? big : small;
          delete[] big;
          return 0;
        }
        if (tag == 2) return p->ReadTransform(&transform);
        if (tag == 3) return ReadMapping(p, &flags, &source, &destination);
        return -1;
      });
      if (e) return e;
      if (r->lensDepth > 0) return 0;
      r->layerFlags = flags;
      if (flags & BMX_PAGE_MAPPING) {
        POINT corners[2];
        Corners(destination, corners);
        // Unlike a page, a layer goes on without its mapping mode when the device refuses it.
        // Clearing the bit keeps EndLayer from popping a mode that was not pushed.
        if (d->PushMappingMode(&source, corners) != 0) r->layerFlags &= ~BMX_PAGE_MAPPING;
      }
      // A layer played by name gets its references first, with the clip
      // recorded around them, as a page does.
      if (r->mode == 4 && r->layerLink > 0 && d->ExpandsProcedures() == 1) {
        const int32_t link = r->layerLink;
        // Cleared before the references are played, so that a BeginLayer met among them does not
        // start the same list again.
        r->layerLink = 0;
        if (PlayReferencesRecorded(r, d, link)) return kRead;
      }
      UdxLayerRecord record{flags, objects, name.c_str()};
      return d->BeginLayer(&record);
    }
    case BMX_END_LAYER: {
      if (r->lensDepth > 0) return 0;
      if (r->layerFlags & BMX_PAGE_MAPPING) {
        d->PopMappingMode();
        r->layerFlags &= ~BMX_PAGE_MAPPING;
      }
      return d->EndLayer();
    }
    case BMX_BEGIN_GROUP: {
      RECT bounds{};
      uint16_t children;
      int32_t objects, end = -1;
      int32_t e = p->ReadGroups({1}, [&](int tag) -> int32_t {
        if (tag != 1) return -1;
        return p->ReadRect(&bounds) || in->ReadU16(&children) || in->ReadI32(&objects) || in->ReadI32(&end) ? kRead
                                                                                                         : 0;
      });
      if (e) return e;
      // What lies beneath a lens is drawn without its groups: the lens
      // object may lie inside one, whose end the redraw does not reach.
      if (d->IsVisible(&bounds)) return r->lensDepth > 0 ? 0 : d->BeginGroup();
      // An invisible group is stepped over by its end offset, which must lie
      // ahead (a backward offset would loop).
      if (end < ins.start + ins.size || in->SeekTo(end)) return kRead;
      *moved = kMoved;
      return 0;
    }
    // Matches BeginGroup, which does not open a group on the device in a lens redraw either.
    case BMX_END_GROUP: return r->lensDepth > 0 ? 0 : d->EndGroup();
    case BMX_END_SECTION: return 0;
    case BMX_BEGIN_TEXT_STREAM: {
      uint8_t kind = 0, spare;
      RECT bounds;
      uint16_t frames, paragraphs;
      int32_t objects;
      int32_t e = p->ReadGroups({1}, [&](int tag) -> int32_t {
        if (tag != 1) return -1;
        return in->ReadU8(&kind) || in->ReadU8(&spare) || p->ReadRect(&bounds) || in->ReadU16(&frames) ||
                       in->ReadU16(&paragraphs) || in->ReadI32(&objects)
                   ? kRead
                   : 0;
      });
      if (e) return e;
      return d->BeginTextStream(kind);
    }
    case BMX_END_TEXT_STREAM: return d->EndTextStream();
    case BMX_BEGIN_EMBEDDED:
    case BMX_END_EMBEDDED: return 0;
    case BMX_DRAW_CHARS: {
      std::vector<uint16_t> codes;
      std::vector<POINT> points;
      int32_t e = p->ReadGroups({1}, [&](int tag) -> int32_t {
        if (tag != 1) return -1;
        uint16_t n;
        if (in->ReadU16(&n)) return kRead;
        return ReadCodesAndPoints(p, &codes, &points, n);
      });
      if (e) return e;
      return d->DrawChars(static_cast<int32_t>(codes.size()), codes.data(), points.data());
    }
    case BMX_ELLIPSE: {
      BmxStyleRecord style;
      POINT centre{};
      int32_t w = 0, h = 0, a0 = 0, a1 = 0, rot = 0;
      uint8_t kind = 0;
      RECT bounds{};
      int32_t e = p->ReadGroups({1, 2}, [&](int tag) -> int32_t {
        if (tag == 1) return p->ReadStyle(&style);
        if (tag == 2)
          return p->ReadPoint(&centre) || p->ReadCoord(&w) || p->ReadCoord(&h) || p->ReadAngle(&a0) ||
                         p->ReadAngle(&a1) || p->ReadAngle(&rot) || in->ReadU8(&kind) || p->ReadRect(&bounds)
                     ? kRead
                     : 0;
        return -1;
      });
      if (e) return e;
      // In a 16-bit file the tiles are made relative to the object's bounds. These come in a later
      // group than the style, so this waits until the groups are read, and it must precede Bind.
      // The other shapes do the same.
      if (!p->Wide()) style.RelativeTiles(&bounds);
      style.Bind();
      // An object outside the visible area is skipped as a success, so it adds nothing to Play's
      // failure count.
      if (!d->IsVisible(&bounds)) return 0;
      return d->DrawEllipse(&style.style, centre.x, centre.y, w, h, a0, a1, kind, rot, &bounds, nullptr);
    }
    case BMX_POLY_CURVE: {
      BmxStyleRecord style;
      BmxPath path;
      RECT bounds{};
      int32_t e = p->ReadGroups({1, 2, 3}, [&](int tag) -> int32_t {
        if (tag == 1) return p->ReadStyle(&style);
        if (tag == 2) return p->ReadPath(&path);
        if (tag == 3) return p->ReadRect(&bounds);
        return -1;
      });
      if (e) return e;
      if (!p->Wide()) style.RelativeTiles(&bounds);
      style.Bind();
      if (!d->IsVisible(&bounds)) return 0;
      return d->DrawPath(&style.style, static_cast<int32_t>(path.points.size()), path.points.data(), path.types.data(),
                         &bounds, nullptr);
    }
    case BMX_RECTANGLE: {
      BmxStyleRecord style;
      POINT centre{};
      int32_t w = 0, h = 0, radius = 0, rot = 0;
      RECT bounds{};
      int32_t e = p->ReadGroups({1, 2}, [&](int tag) -> int32_t {
        if (tag == 1) return p->ReadStyle(&style);
        if (tag == 2) {
          int32_t rawRadius;
          if (p->ReadPoint(&centre) || p->ReadCoord(&w) || p->ReadCoord(&h) || in->ReadI32(&rawRadius) ||
              p->ReadAngle(&rot) || p->ReadRect(&bounds))
            return kRead;
          // The radius is a length: i32 in both forms, in file units.
          radius = ScaleToInt(rawRadius * r->scale);
          return 0;
        }
        return -1;
      });
      if (e) return e;
      if (!p->Wide()) style.RelativeTiles(&bounds);
      style.Bind();
      if (!d->IsVisible(&bounds)) return 0;
      return d->DrawRectangle(&style.style, centre.x, centre.y, w, h, radius, rot, &bounds, nullptr);
    }
    case BMX_DRAW_IMAGE: {
      BmxStyleRecord style;
      RECT imageRect{}, crop{};
      XfMatrix transform;
      XfSetIdentity(&transform);
      uint16_t kind = 0, image = 0, file = 0;
      int32_t e = p->ReadGroups({1, 2}, [&](int tag) -> int32_t {
        if (tag == 1) return p->ReadStyle(&style);
        if (tag == 2)
          return p->ReadRect(&imageRect) || p->ReadRect(&crop) || p->ReadTransform(&transform) ||
                         in->ReadU16(&kind) || in->ReadU16(&image) || in->ReadU16(&file)
                     ? kRead
                     : 0;
        return -1;
      });
      if (e) return e;
      if (!p->Wide()) {
        // 16-bit files: the crop rectangle's left-bottom corner becomes the
        // origin, the transform keeping where the image lands.
        MetaNormaliseSourceRect(&imageRect, &crop, &transform);
        style.RelativeTiles(nullptr);
      }
      style.Bind();
      BmxReadItem* picture = nullptr;
      BmxReadItem* linked = nullptr;
      // Number 0 means that there is no picture or no linked file. Another number must load and
      // must carry the matching content, otherwise the instruction fails before the device is
      // called.
      if (image && (p->LoadItem(image, 1, &picture) || !picture->image)) return kRead;
      if (file && (p->LoadItem(file, 0, &linked) || !linked->file)) return kRead;
      return d->DrawBitmap(&style.style, picture ? picture->image : nullptr, kind, &imageRect, &transform, &crop, 0,
                           linked ? static_cast<int32_t>(linked->file) : 0);
    }
    case BMX_BEGIN_TEXT_OBJECT: {
      uint16_t v = 0;
      int32_t e = p->ReadGroups({1}, [&](int tag) -> int32_t { return tag == 1 ? in->ReadU16(&v) : -1; });
      if (e) return e;
      int32_t object = v;
      return d->BeginTextObject(&object);
    }
    case BMX_END_TEXT_OBJECT: return d->EndTextObject();
    case BMX_BEGIN_TEXT_GROUP: {
      auto entry = std::make_unique<BmxReader::TextGroupStyle>();
      BmxStyleRecord& style = entry->style;
      XfMatrix transform;
      XfSetIdentity(&transform);
      RECT bounds{};
      int32_t e = p->ReadGroups({1, 2, 3}, [&](int tag) -> int32_t {
        if (tag == 1) return p->ReadStyle(&style);
        if (tag == 2) return p->ReadTransform(&transform);
        if (tag == 3) return p->ReadRect(&bounds);
        return -1;
      });
      if (e) return e;
      if (!p->Wide()) style.RelativeTiles(&bounds);
      style.Bind();
      // The entry goes onto the stack before the device is called, so the pointer passed on refers
      // to the stored style and remains valid until the group is removed.
      r->textStyles.push_back(std::move(entry));
      return d->BeginTextGroup(&r->textStyles.back()->style.style, &transform, &bounds);
    }
    case BMX_END_TEXT_GROUP: {
      // The device is told first and the styles are freed afterwards, since it may still use them
      // to finish the group's text.
      int32_t result = d->EndTextGroup();
      if (result == 0 && !r->textStyles.empty()) r->textStyles.pop_back();
      return result;
    }
    case BMX_SET_TEXT_STYLE:
    case BMX_SET_CHAR_STYLE: {
      auto kept = std::make_unique<BmxStyleRecord>();
      BmxStyleRecord& style = *kept;
      uint16_t font = 0;
      int32_t size = 0, angle = 0;
      int32_t e = p->ReadGroups({1, 2}, [&](int tag) -> int32_t {
        if (tag == 1) return p->ReadStyle(&style);
        if (tag == 2) return in->ReadU16(&font) || p->ReadCoord(&size) || p->ReadAngle(&angle) ? kRead : 0;
        return -1;
      });
      if (e) return e;
      if (!p->Wide()) style.RelativeTiles(nullptr);
      style.Bind();
      int32_t face;
      uint32_t styleWord;
      // Checked before the kept style is exchanged, so an instruction with an unknown font leaves
      // the style in use as it was.
      if (p->FontOf(font, &face, &styleWord)) return 301;
      // The style replaces the open group's (the previous replacement is
      // freed); outside a group it is kept until the next SetCharStyle.
      std::unique_ptr<BmxStyleRecord>& slot =
          r->textStyles.empty() ? r->looseCharStyle : r->textStyles.back()->replaced;
      slot = std::move(kept);
      return d->SetCharStyle(&slot->style, face, styleWord, size, angle);
    }
    case BMX_SIMPLE_WIDE_TEXT: {
      BmxStyleRecord style;
      uint16_t font = 0;
      int32_t size = 0, angle = 0;
      XfMatrix transform;
      XfSetIdentity(&transform);
      std::vector<uint16_t> codes;
      std::vector<POINT> points;
      RECT bounds{};
      int32_t e = p->ReadGroups({1, 2, 3, 4}, [&](int tag) -> int32_t {
        if (tag == 1) return p->ReadStyle(&style);
        if (tag == 2)
          return in->ReadU16(&font) || p->ReadCoord(&size) || p->ReadAngle(&angle) || p->ReadTransform(&transform)
                     ? kRead
                     : 0;
        if (tag == 3) {
          uint16_t n;
          if (in->ReadU16(&n)) return kRead;
          return ReadCodesAndPoints(p, &codes, &points, n);
        }
        if (tag == 4) return p->ReadRect(&bounds);
        return -1;
      });
      if (e) return e;
      if (!p->Wide()) style.RelativeTiles(nullptr);
      style.Bind();
      int32_t face;
      uint32_t styleWord;
      if (p->FontOf(font, &face, &styleWord)) return 301;
      if (!d->IsVisible(&bounds)) return 0;
      return d->DrawWideText(&style.style, face, styleWord, size, angle, &transform, points.data(), codes.data(),
                             static_cast<int32_t>(codes.size()), &bounds);
    }
    case BMX_TEXT_FRAME: {
      UdxTextFrameRecord frame{};
      POINT at{};
      XfMatrix transform;
      XfSetIdentity(&transform);
      int32_t e = p->ReadGroups({1, 2}, [&](int tag) -> int32_t {
        if (tag == 1) {
          int16_t n;
          if (in->ReadI16(&n)) return kRead;
          // The record holds eight columns: a frame of more is refused.
          if (n < 0 || n > kUdxFrameColumns) return kRead;
          frame.columnCount = n;
          for (int32_t i = 0; i < n; ++i)
            if (p->ReadPoint(&frame.columns[i])) return kRead;
          return 0;
        }
        if (tag == 2) return p->ReadPoint(&at) || p->ReadTransform(&transform) ? kRead : 0;
        return -1;
      });
      if (e) return e;
      return d->TextFrame(&frame, at.x, at.y, &transform);
    }
    case BMX_BEGIN_PARAGRAPH: {
      auto paragraph = std::make_unique<UdxParagraph>();
      // Both styles are locals of this case, so the fills and outlines in the paragraph record
      // hold for the length of the BeginParagraph call.
      BmxStyleRecord style, bullet;
      int32_t e = ReadParagraph(p, paragraph.get(), &style, &bullet);
      if (e) return e;
      return d->BeginParagraph(paragraph.get());
    }
    case BMX_END_PARAGRAPH: return d->EndParagraph();
    case BMX_CHAR_INFO: {
      UdxCharInfoRecord info;
      BmxStyleRecord style;
      int32_t e = ReadCharInfo(p, &info, &style);
      if (e) return e;
      return d->CharInfo(&info);
    }
    case BMX_CHARACTERS: {
      std::vector<uint16_t> numbers;
      std::vector<uint32_t> codes;
      int32_t e = p->ReadGroups({1}, [&](int tag) -> int32_t {
        if (tag != 1) return -1;
        int32_t n;
        if (in->ReadI32(&n)) return kRead;
        // Each character has two 16-bit values, 4 bytes in all. The numbers come first as one
        // block, then the codes, which are widened to 32 bits for the device.
        if (n < 0 || static_cast<int64_t>(n) * 4 > in->Left()) return kRead;
        numbers.resize(static_cast<size_t>(n));
        std::vector<uint16_t> narrow(static_cast<size_t>(n));
        if (in->Read16(numbers.data(), n) || in->Read16(narrow.data(), n)) return kRead;
        codes.assign(narrow.begin(), narrow.end());
        return 0;
      });
      if (e) return e;
      return d->Characters(static_cast<int32_t>(codes.size()), numbers.data(), codes.data());
    }
    case BMX_ADD_CLIPPING_REGION: {
      UdxClipRegion region{};
      BmxPath path;
      uint16_t mode = 1, emulation = 1;
      int32_t e = p->ReadGroups({1, 2}, [&](int tag) -> int32_t {
        if (tag == 1) return p->ReadClipRegion(&region, &path);
        if (tag == 2) return in->ReadU16(&mode) || in->ReadU16(&emulation) ? kRead : 0;
        return -1;
      });
      if (e) return e;
      // A region without a path passes null pointers and not the address of an empty vector. Both
      // vectors belong to the local path and last until the device call returns.
      region.points = path.points.empty() ? nullptr : path.points.data();
      region.types = path.types.empty() ? nullptr : path.types.data();
      // The file stores these as 1 and 2, the device takes 0 and 1. Values other than 2 count as
      // 1.
      return d->AddClipRegion(&region, mode == 2 ? 1 : 0, emulation == 2 ? 1 : 0);
    }
    case BMX_REMOVE_LAST_CLIPPING_REGION: return d->RemoveLastClipRegion();
    case BMX_CLEAR_CLIPPING: return d->ClearClipping();
    case BMX_PUSH_MAPPING_MODE: {
      RECT source{}, destination{};
      int32_t e = p->ReadGroups({1}, [&](int tag) -> int32_t {
        if (tag != 1) return -1;
        return p->ReadRect(&source) || p->ReadRect(&destination) ? kRead : 0;
      });
      if (e) return e;
      POINT corners[2];
      Corners(destination, corners);
      int32_t result = d->PushMappingMode(&source, corners);
      if (result == 0) ++r->mappingDepth;
      return result;
    }
    case BMX_POP_MAPPING_MODE: {
      // A pop without a matching push in the file is ignored. Otherwise it would take away a
      // mapping mode of the page, the layer or the caller, which this count does not include.
      if (r->mappingDepth < 1) return 0;
      --r->mappingDepth;
      return d->PopMappingMode();
    }
    case BMX_SET_GLOBAL_TRANSFO: {
      // The transform is read and has to be present, but the device is not called for this
      // instruction; AddGlobalTransfo does pass its transform on.
      XfMatrix m;
      return ReadTransformInstruction(p, &m);
    }
    case BMX_ADD_GLOBAL_TRANSFO: {
      XfMatrix m;
      int32_t e = ReadTransformInstruction(p, &m);
      if (e) return e;
      return d->AddGlobalTransform(&m);
    }
    case BMX_RESTORE_LAST_GLOBAL_TRANSFO: return d->RestoreLastGlobalTransform();
    case BMX_PUSH_TINT: {
      ColourEffect effect{};
      int32_t e = p->ReadGroups({1}, [&](int tag) -> int32_t {
        if (tag != 1) return -1;
        uint8_t kind, spare;
        int16_t v[9] = {};
        uint32_t strength;
        // A 32-bit file stores nine short values and a 16-bit file six. The first six are two
        // colours of three components each, so the loop below serves both forms.
        if (in->ReadU8(&kind) || in->ReadU8(&spare) || in->Read16(v, p->Wide() ? 9 : 6) || in->ReadU32(&strength))
          return kRead;
        effect.kind = kind <= 7 ? kind : 0;
        for (int i = 0; i < 3; ++i) {
          effect.colour1[i] = v[i];
          effect.colour2[i] = v[3 + i];
        }
        effect.strength = static_cast<int32_t>(strength);
        if (p->Wide()) {
          effect.factor = v[7];
          effect.complement = v[8];
        } else {
          effect.factor = 0;
          effect.complement = 0;
        }
        return 0;
      });
      if (e) return e;
      int32_t result = d->PushTint(&effect);
      if (result == 0) ++r->tintDepth;
      return result;
    }
    case BMX_POP_TINT: {
      // As with mapping modes, a pop beyond the file's own pushes does nothing.
      if (r->tintDepth < 1) return 0;
      --r->tintDepth;
      return d->PopTint();
    }
    case BMX_JUMP_ABSOLUTE: {
      int32_t target = -1;
      int32_t e = p->ReadGroups({1}, [&](int tag) -> int32_t { return tag == 1 ? in->ReadI32(&target) : -1; });
      if (e) return e;
      // Only forward jumps: a target at or before the jump would loop.
      if (target <= ins.start || in->SeekTo(target)) return kRead;
      *moved = kMoved;
      return 0;
    }
    // An unknown code is a failure of this one instruction; Play counts it and goes on at the
    // instruction's end.
    default: return kRead;
  }
}

// Tells which instructions count towards progress and give the callbacks a chance to stop the
// play. Embedded section marks and jumps do not.
BOOL Draws(int32_t code) {
  return code != BMX_BEGIN_EMBEDDED && code != BMX_END_EMBEDDED && code != BMX_JUMP_ABSOLUTE;
}

// The main loop: reads an instruction header, lets Handle act on it and moves to the next. It ends
// with 0 when no further header can be read or when the stop code has been handled; 50 and 258
// report a stop and too many failures. Stop code 1 means "until the nesting is back to 0". Single
// failures do not show in the result, so 0 does not mean that everything was drawn.
int32_t Play(BmxReader* r, int32_t stopCode) {
  BmxParser* p = r->parser.get();
  int32_t failures = 0;
  int32_t depth = 0;
  BOOL streamDone = 0;
  BOOL skipping = 0;
  // Instruction ends that were already open belong to the caller; those added by this call are
  // trimmed back to this depth when the data ends.
  int32_t baseEnds = p->EndDepth();
  for (;;) {
    BmxInstruction ins{};
    if (p->ReadInstructionHeader(&ins) != 0) {
      p->TrimEnds(baseEnds);
      return 0;
    }
    int32_t result = 0;
    int32_t moved = kStay;
    BOOL counted = Draws(ins.code);
    // Text objects that repeat the text of a stream are skipped for
    // callback devices that draw stream text only.
    if (r->skipTextObjects && streamDone && !ins.marked && ins.code == BMX_BEGIN_TEXT_OBJECT) skipping = 1;
    // Marked instructions and jumps are still handled while skipping. A jump has to be followed,
    // or the stream would run on into data that the jump leads around.
    if (skipping && !ins.marked && ins.code != BMX_JUMP_ABSOLUTE) {
      if (ins.code == BMX_END_TEXT_OBJECT) skipping = 0;
      p->EndInstruction(1);
      continue;
    }
    result = Handle(r, ins, &moved);
    // The nesting depth follows instructions that succeeded. A group that was stepped over is not
    // counted either, because its end instruction will not be met.
    if (result == 0) {
      switch (ins.code) {
        case BMX_BEGIN_PAGE:
        case BMX_BEGIN_LAYER:
        case BMX_BEGIN_TEXT_OBJECT:
        case BMX_BEGIN_TEXT_GROUP: ++depth; break;
        case BMX_BEGIN_GROUP:
          if (moved == kStay) ++depth;
          break;
        case BMX_END_PAGE:
        case BMX_END_LAYER:
        case BMX_END_GROUP:
        case BMX_END_TEXT_OBJECT:
        case BMX_END_TEXT_GROUP: --depth; break;
        case BMX_END_TEXT_STREAM: streamDone = 1; break;
        default: break;
      }
    }
    if (counted) {
      ++r->options.progress.done;
      // A nonzero answer stops the play. The instruction has been carried out by then and is
      // closed first, so the stream is left between two instructions.
      if (r->options.progress.progress && r->options.progress.progress(&r->options.progress)) {
        p->EndInstruction(moved == kStay);
        return kStopped;
      }
      if (r->poll && r->poll()) {
        p->EndInstruction(moved == kStay);
        return kStopped;
      }
    }
    if (result == 0) {
      // The handler's position is kept where it moved on purpose; otherwise
      // the next instruction starts at this one's end.
      p->EndInstruction(moved == kStay);
    } else {
      // After a failure the handler's position means nothing, so the stream is moved to the
      // instruction's end. If that is impossible there is nowhere to resume, and the play ends
      // here.
      if (p->EndInstruction(1) != 0) return 0;
      // Thumbnail instructions and the UDX_E_NO_DEVICE result are not counted, so they alone
      // cannot use up the limit.
      if (ins.code != BMX_SET_THUMBNAIL && result != UDX_E_NO_DEVICE && ++failures >= kFailureLimit)
        return kTooManyFailures;
    }
    if (moved == kPageSkipped && stopCode == BMX_END_PAGE) return 0;
    // Tested for failed instructions too, so an EndPage that the device rejects still ends the
    // page. For stop code 1, a lone rectangle leaves the depth at 0 and ends at once, while a
    // group with two shapes runs through 1, 1, 1, 0.
    if (ins.code == stopCode || (stopCode == 1 && depth <= 0)) return 0;
  }
}

BOOL Good(BmxReader* r) { return r && r->tag == kReaderTag; }

int32_t PlayPageOn(BmxReader* r, int32_t page) {
  if (page < 1 || page > static_cast<int32_t>(r->tables.pages.size())) return kRead;
  // A source is announced only when the caller named one (a source key):
  // a plain play adds no embedded section to a device that records.
  int32_t index = 0;
  if (r->options.sourceKey && r->device->BeginSource(r->options.sourceKey, &index) != 0) return kRead;
  const BmxReadPage& entry = r->tables.pages[static_cast<size_t>(page - 1)];
  int32_t depth = r->in->Depth();
  int32_t result = kRead;
  // Entering the page chunk sets the position of the first instruction. TrimTo leaves the chunk
  // again whatever the play returned, so that the next page starts from the same depth.
  if (r->in->DescendChunk(BMX_CK_PAGE, entry.offset) == 0) {
    r->pageFlags = 0;
    r->currentPage = page;
    result = Play(r, BMX_END_PAGE);
    r->in->TrimTo(depth);
  }
  // The source is closed only if BeginSource gave it an index, and also after a failed play.
  if (index != 0) r->device->EndSource(index);
  return result;
}

// Runs a play with the device current and the player's state reset.
template <class F>
int32_t WithDevice(BmxReader* r, UdxDevice* device, int32_t mode, F&& body) {
  if (!device) return kRead;
  UdxDevice* before = r->device;
  r->device = device;
  r->mode = mode;
  // Set for device type 12 with the stream-text capability. Play then leaves out text objects
  // after the end of a text stream.
  r->skipTextObjects =
      device->GetDeviceType() == 12 && device->QueryCapability(UDX_CAP_STREAM_TEXT_ONLY, nullptr) ? 1 : 0;
  // The device reaches the file's procedures through the player block
  // while the play runs.
  r->player = UdxProcedurePlayer{ProcedureCallback, ProcedureCallback, LensCallback, ProcedureCallback, r};
  // Lenses are told apart by key where the device records them.
  r->parser->SetLensKeys(dynamic_cast<UdxDeviceHandle*>(device) && device->ExpandsProcedures() == 1 ? 1 : 0);
  // The device's former player is saved and put back after the play, so a play started from within
  // another one does not disconnect the outer file.
  UdxProcedurePlayer old{};
  device->SetProcedurePlayer(&r->player, &old);
  int32_t result = body();
  device->SetProcedurePlayer(&old, nullptr);
  // Pushes the file did not undo are undone here, so the device is left as
  // it was found.
  while (r->mappingDepth > 0) {
    device->PopMappingMode();
    --r->mappingDepth;
  }
  while (r->tintDepth > 0) {
    device->PopTint();
    --r->tintDepth;
  }
  r->device = before;
  r->mode = 0;
  return result;
}

}  // namespace

// Opens a file in steps that depend on each other: input stream, header, parser, master index,
// tables. The parser needs the scale and coordinate size from the header, and the tables need the
// parser. Null options leave the defaults of zero. If a step fails, null is returned and the
// reader is destroyed with what it has built; on success the caller owns it and ends it with
// BmxReaderClose.
BmxReader* BmxReaderCreate(ByteStream* stream, const BmxReaderOptions* options) {
  BmxInputStream* in = BmxInputStream::Create(stream, 0);
  if (!in) return nullptr;
  auto r = std::make_unique<BmxReader>();
  // The reader takes over the input stream at once, so the early returns below free it too.
  r->in.reset(in);
  if (options) {
    r->options = *options;
    r->options.reserved = 0;
  }
  if (ReadHeader(r.get())) return nullptr;
  if (r->header.coordSize == 2)
    r->parser = std::make_unique<BmxParser16>(in, &r->tables, r->scale);
  else
    r->parser = std::make_unique<BmxParser32>(in, &r->tables, r->scale);
  if (ReadMasterIndex(r.get()) || LoadTables(r.get())) return nullptr;
  r->in->TrimTo(0);
  return r.release();
}

BmxReader* BmxReaderOpen(ByteStream* stream) { return BmxReaderCreate(stream, nullptr); }

// Ignores null and a handle without the tag. The tag is cleared before the reader is deleted.
void BmxReaderClose(BmxReader* reader) {
  if (!Good(reader)) return;
  reader->tag = 0;
  delete reader;
}

int32_t BmxReaderIsValid(BmxReader* reader) { return Good(reader) ? 1 : 0; }

// Sets a function without arguments that Play calls after each counted instruction; a nonzero
// answer stops the play with 50. Null turns the polling off.
int32_t BmxReaderSetPoll(BmxReader* reader, int32_t (*poll)()) {
  if (!Good(reader)) return kBadHandle;
  reader->poll = poll;
  return 0;
}

// Plays the pages in order and ends at the first one whose play fails. A page fails when it cannot
// be entered, is stopped or meets the failure limit; single bad instructions do not make it fail.
int32_t BmxReaderPlay(BmxReader* reader, UdxDevice* device) {
  if (!Good(reader)) return kBadHandle;
  return WithDevice(reader, device, 2, [&]() -> int32_t {
    if (reader->options.progress.progress) {
      // The count restarts for a whole-file play, and the header's object count is given as the
      // expected total. Playing a single page leaves both values as they are.
      reader->options.progress.done = 0;
      reader->options.progress.expected = static_cast<int32_t>(reader->header.objects);
    }
    for (int32_t page = 1; page <= static_cast<int32_t>(reader->tables.pages.size()); ++page) {
      int32_t result = PlayPageOn(reader, page);
      if (result == kStopped || result == kTooManyFailures) return result;
      if (result != 0) return kRead;
    }
    return 0;
  });
}

int32_t BmxReaderPlayPage(BmxReader* reader, int32_t page, UdxDevice* device) {
  if (!Good(reader)) return kBadHandle;
  return WithDevice(reader, device, 3, [&]() { return PlayPageOn(reader, page); });
}

// Plays the first layer of the page whose name matches exactly, from its BeginLayer to its
// EndLayer. The page's own BeginPage and EndPage are not played, so the caller has to provide the
// page on the device.
int32_t BmxReaderPlayLayer(BmxReader* reader, int32_t page, const char* name, UdxDevice* device) {
  if (!Good(reader)) return kBadHandle;
  if (!name || page < 1 || page > static_cast<int32_t>(reader->tables.pages.size())) return kRead;
  const BmxReadPage& entry = reader->tables.pages[static_cast<size_t>(page - 1)];
  const BmxReadLayer* layer = nullptr;
  for (const BmxReadLayer& l : entry.layers)
    if (l.name == name) {
      layer = &l;
      break;
    }
  if (!layer) return kRead;
  int32_t offset = layer->offset;
  const int32_t link = layer->link;
  return WithDevice(reader, device, 4, [&]() -> int32_t {
    int32_t index = 0;
    if (reader->options.sourceKey && device->BeginSource(reader->options.sourceKey, &index) != 0) return kRead;
    int32_t result = kRead;
    reader->currentPage = page;
    // Handed to the BeginLayer handler, which plays the list once if the device expands
    // procedures. Both layer fields are cleared afterwards, so that a later play is not taken for
    // one of this layer.
    reader->layerLink = link;
    reader->layerOffset = offset;
    if (reader->in->SeekTo(offset) == 0) result = Play(reader, BMX_END_LAYER);
    reader->layerLink = 0;
    reader->layerOffset = 0;
    if (index != 0) device->EndSource(index);
    return result;
  });
}

int32_t BmxReaderGetPageCount(BmxReader* reader) {
  return Good(reader) ? static_cast<int32_t>(reader->tables.pages.size()) : -1;
}

// A bad handle gives -1, a page that does not exist gives 0, the same as a page without layers.
int32_t BmxReaderGetLayerCount(BmxReader* reader, int32_t page) {
  if (!Good(reader)) return -1;
  if (page < 1 || page > static_cast<int32_t>(reader->tables.pages.size())) return 0;
  return static_cast<int32_t>(reader->tables.pages[static_cast<size_t>(page - 1)].layers.size());
}

// With a buffer, copies the name cut to fit and closed with a zero: size 4 turns "Layer" into
// "Lay". Without one, returns a new array that the caller must delete[]. A page or layer out of
// range returns the buffer argument untouched, which is null if none was given.
char* BmxReaderGetLayerName(BmxReader* reader, int32_t page, int32_t layer, char* buffer, int32_t size) {
  if (!Good(reader)) return nullptr;
  if (page < 1 || page > static_cast<int32_t>(reader->tables.pages.size())) return buffer;
  const BmxReadPage& entry = reader->tables.pages[static_cast<size_t>(page - 1)];
  if (layer < 1 || layer > static_cast<int32_t>(entry.layers.size())) return buffer;
  const std::string& name = entry.layers[static_cast<size_t>(layer - 1)].name;
  if (!buffer) {
    char* copy = new char[name.size() + 1];
    memcpy(copy, name.c_str(), name.size() + 1);
    return copy;
  }
  if (size <= 0) return buffer;
  size_t n = std::min(name.size(), static_cast<size_t>(size - 1));
  memcpy(buffer, name.data(), n);
  buffer[n] = 0;
  return buffer;
}

// Page 0 gives the bounds from the header. For a page from 1 up, the bounds are read from its
// BeginPage instruction, and the stream and parser are put back afterwards.
int32_t BmxReaderGetPageBounds(BmxReader* reader, int32_t page, RECT* bounds) {
  if (!Good(reader)) return kBadHandle;
  if (!bounds) return kRead;
  if (page == 0) {
    *bounds = reader->header.bounds;
    return 0;
  }
  if (page < 1 || page > static_cast<int32_t>(reader->tables.pages.size())) return kRead;
  BmxInputStream* in = reader->in.get();
  BmxParser* p = reader->parser.get();
  int32_t position = in->Tell();
  int32_t depth = in->Depth();
  int32_t ends = p->EndDepth();
  int32_t result = kRead;
  BmxInstruction ins{};
  if (in->DescendChunk(BMX_CK_PAGE, reader->tables.pages[static_cast<size_t>(page - 1)].offset) == 0 &&
      p->ReadInstructionHeader(&ins) == 0 && ins.code == BMX_BEGIN_PAGE) {
    RECT box{};
    int32_t e = p->ReadGroups({1}, [&](int tag) -> int32_t {
      if (tag != 1) return -1;
      uint16_t number;
      uint32_t flags;
      // Returning 1 after the rectangle breaks off the group reading on purpose. The code is
      // neither 0 nor a reading error, so the caller can tell that the rectangle was reached.
      return in->ReadU16(&number) || in->ReadU32(&flags) || p->ReadRect(&box) ? kRead : 1;
    });
    // The bounds are the third field of the first group: the read stops there.
    if (e == 1) {
      *bounds = box;
      result = 0;
    }
  }
  p->TrimEnds(ends);
  in->TrimTo(depth);
  in->SeekTo(position);
  return result;
}

// Reads the extent chunk and scales it. A file without that slot falls back to the header bounds,
// but a slot whose chunk cannot be read is an error.
int32_t BmxReaderGetExtent(BmxReader* reader, RECT* extent) {
  if (!Good(reader)) return kBadHandle;
  if (!extent) return kRead;
  int32_t at = Slot(reader, BMX_SLOT_EXTENT);
  if (!at) return BmxReaderGetPageBounds(reader, 0, extent);
  BmxInputStream* in = reader->in.get();
  int32_t depth = in->Depth();
  int32_t box[4];
  int32_t result = kRead;
  if (in->DescendChunk(BMX_CK_XTNT, at) == 0 && in->Read32(box, 4) == 0) {
    *extent = RECT{ScaleToInt(box[0] * reader->scale), ScaleToInt(box[1] * reader->scale),
                   ScaleToInt(box[2] * reader->scale), ScaleToInt(box[3] * reader->scale)};
    result = 0;
  }
  in->TrimTo(depth);
  return result;
}

// Returns the thumbnail's bytes in a new array that the caller must delete[], or null with size 0.
// For page 0 or below the header's thumbnail is used, else the first page entry that is not -1; a
// positive page is looked up on its own.
uint8_t* BmxReaderGetThumbnail(BmxReader* reader, int32_t page, int32_t* size) {
  if (size) *size = 0;
  if (!Good(reader)) return nullptr;
  int32_t at = -1;
  const auto& pages = reader->tables.pages;
  if (page <= 0) {
    at = reader->header.thumbnail;
    for (size_t i = 0; at == -1 && i < pages.size(); ++i) at = pages[i].thumbnail;
  } else if (page <= static_cast<int32_t>(pages.size())) {
    at = pages[static_cast<size_t>(page - 1)].thumbnail;
  }
  if (at <= 0) return nullptr;
  BmxInputStream* in = reader->in.get();
  int32_t depth = in->Depth();
  uint8_t* out = nullptr;
  uint32_t format;
  if (in->DescendChunk(BMX_CK_DISP, at) == 0 && in->ReadU32(&format) == 0 && format == kBmxThumbnailFormat) {
    const BmxRiffChunk* chunk = in->Top();
    // The chunk starts with the 4-byte format, which is not part of the result: a chunk of 1004
    // bytes gives 1000. The length is compared with what is left before the array is allocated.
    int64_t n = static_cast<int64_t>(chunk->size) - 4;
    if (n > 0 && n <= in->Left()) {
      out = new uint8_t[static_cast<size_t>(n)];
      if (in->Read(out, static_cast<int32_t>(n)) != 0) {
        delete[] out;
        out = nullptr;
      } else if (size) {
        *size = static_cast<int32_t>(n);
      }
    }
  }
  in->TrimTo(depth);
  return out;
}

// Plays one object that a reference names. Kind 73 is a page given by number; the other kinds are
// given by file offset. Each has a stop code: for containers their end instruction, for simple
// objects their own code, so that Play ends after that object. An unknown kind plays nothing and
// returns 0.
int32_t BmxReaderPlayReference(BmxReader* reader, const BmxPlayReference* reference, UdxDevice* device) {
  if (!Good(reader)) return kBadHandle;
  if (!reference) return kRead;
  if (reference->kind == 73) return BmxReaderPlayPage(reader, reference->value, device);
  int32_t stop = 0;
  switch (reference->kind) {
    case 74: stop = BMX_END_LAYER; break;
    case 75: stop = BMX_END_TEXT_OBJECT; break;
    case 76: stop = BMX_END_TEXT_GROUP; break;
    case 90: stop = BMX_DRAW_IMAGE; break;
    case 92: stop = BMX_ELLIPSE; break;
    case 99: stop = BMX_POLY_CURVE; break;
    case 100: stop = BMX_RECTANGLE; break;
    default: return 0;
  }
  return WithDevice(reader, device, 3, [&]() -> int32_t {
    if (reader->in->SeekTo(reference->offset)) return kRead;
    return Play(reader, stop);
  });
}

// Reads the size field from the first 12 bytes at the stream's position, without needing a reader;
// a reader that is not null is refused with -1. The stream stays behind those bytes.
int32_t BmxGetRiffSize(BmxReader* reader, ByteStream* stream) {
  if (reader || !stream || !stream->read || !stream->file) return -1;
  uint8_t h[12];
  if (stream->read(stream->file, h, 12) != 12) return -1;
  uint32_t size = static_cast<uint32_t>(h[4]) | (static_cast<uint32_t>(h[5]) << 8) |
                  (static_cast<uint32_t>(h[6]) << 16) | (static_cast<uint32_t>(h[7]) << 24);
  // The size is put together as little-endian and reversed when the form type is not BPXL. The
  // bytes 00 00 10 00 first give 0x00100000 and after the reversal 0x1000, which is 4096.
  if (memcmp(h + 8, "BPXL", 4) != 0) size = (size >> 24) | ((size >> 8) & 0xFF00u) | ((size << 8) & 0xFF0000u) | (size << 24);
  return static_cast<int32_t>(size);
}

// Gives a look into the reader without copying its tables. The pointers in the view belong to the
// reader and end with BmxReaderClose.
BOOL BmxReaderGetView(BmxReader* reader, BmxReaderView* view) {
  if (!Good(reader) || !view) return 0;
  view->in = reader->in.get();
  view->parser = reader->parser.get();
  view->tables = &reader->tables;
  view->byteOrder = reader->header.byteOrder;
  view->coordSize = reader->header.coordSize;
  view->unit = reader->header.unit;
  view->factor = reader->header.factor;
  view->major = reader->header.major;
  view->minor = reader->header.minor;
  view->text = reader->header.text;
  view->words = reader->header.words;
  view->bounds = reader->header.bounds;
  view->objects = reader->header.objects;
  view->slots = reader->slots.data();
  view->slotCount = static_cast<int32_t>(reader->slots.size());
  return 1;
}

namespace {

void* HookOpen(ByteStream* stream) { return BmxReaderOpen(stream); }
int32_t HookPlay(void* reader, UdxDevice* device) { return BmxReaderPlay(static_cast<BmxReader*>(reader), device); }
void HookClose(void* reader) { BmxReaderClose(static_cast<BmxReader*>(reader)); }

}  // namespace

// Registers this reader through the hook table. The table is static because its address is handed
// over and has to outlast this call.
void BmxReaderStartup() {
  static const UdxBmxReaderHooks hooks = {HookOpen, HookPlay, HookClose};
  UdxSetBmxReaderHooks(&hooks);
}

namespace {

// Draws one page of a temporary file into a rectangle of the device. The file's bounds, or its
// extent if asked for, are mapped onto the rectangle. Failures before the mapping is pushed return
// 100; after that the result is the device's or the player's.
int32_t DrawBlock(uint32_t file, int32_t page, const RECT* rect, UdxDevice* device, bool extent) {
  if (!file || !rect || !device) return 100;
  HMMIO h = TmpOpen(static_cast<TmpId>(file), 0);
  if (!h) return 100;
  int32_t result = 100;
  ByteStream stream{};
  if (ByteStreamOpen(h, BYTESTREAM_MMIO | BYTESTREAM_HANDLE, 1, &stream)) {
    BmxReaderOptions options{};
    // Using the file number as the source key makes PlayPageOn announce the source to the device.
    options.sourceKey = file;
    if (BmxReader* reader = BmxReaderCreate(&stream, &options)) {
      RECT box{};
      if ((extent ? BmxReaderGetExtent(reader, &box) : BmxReaderGetPageBounds(reader, 0, &box)) == 0) {
        POINT corners[2];
        Corners(*rect, corners);
        result = device->PushMappingMode(&box, corners);
        if (result == 0) {
          result = BmxReaderPlayPage(reader, page, device);
          // Popped whether or not the page played well, since the push had succeeded. Reader,
          // stream and file handle are then closed in the reverse order of opening, as each one
          // works on the next.
          device->PopMappingMode();
        }
      }
      BmxReaderClose(reader);
    }
    ByteStreamClose(&stream);
  }
  TmpClose(h);
  return result;
}

}  // namespace

int32_t BmxDrawBlockOnDevice(uint32_t file, int32_t page, const RECT* rect, UdxDevice* device) {
  return DrawBlock(file, page, rect, device, false);
}

int32_t BmxDrawBlockExtentOnDevice(uint32_t file, int32_t page, const RECT* rect, UdxDevice* device) {
  return DrawBlock(file, page, rect, device, true);
}
