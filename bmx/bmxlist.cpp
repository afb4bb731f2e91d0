// The BMX record lister.
#include "bmx/bmxlist.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bmx/bmxformat.h"
#include "bmx/bmxinput.h"
#include "bmx/bmxparse.h"
#include "udxutils/udxtextrec.h"

namespace {

// The one error value made here. It stands for a failed read, a parent index out of range, a jump
// that does not go forward and a row kind that has no listing, so the number alone does not tell a
// caller which of them happened.
constexpr int32_t kRead = 350;
// Shown where a flags word is zero, so that the row still carries one code. The page index uses it
// for an unset third offset as well.
constexpr int32_t kCodeNone = 15;
// Shown for a value outside the ranges the lister can name. The listing goes on after it; an
// unknown value is not an error.
constexpr int32_t kCodeUnknown = 6;

// One row being built: header, values and the text buffers.
struct Row {
  BmxListRow header{};
  BmxListFields fields{};
  // fields.texts points into these buffers, so a copied or moved Row still points at the buffers
  // of its source. Code that keeps rows in a vector must set the pointers again before it emits
  // them, as Root and IndexList do.
  char buffers[8][kBmxListTextSize] = {};

  // An index of 0 means that none was given. Rows that can be listed further by number, such as
  // pages, carry a number counted from 1, while point and character rows carry a position counted
  // from 0.
  Row(int32_t offset, int32_t kind, int32_t index = 0) {
    header.offset = offset;
    header.index = index;
    header.kind = kind;
    // Left and bottom start at the largest value, right and top at the smallest. With a y axis
    // that points up, merging this box with a real one by minimum and maximum gives the real one.
    // fields.hasBounds stays 0 until Bounds is called.
    header.bounds = RECT{INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX};  // inverted
    // -1 stands for no link; other values put here are file offsets.
    fields.link = -1;
    fields.spare = -1;
    for (int i = 0; i < 8; ++i) fields.texts[i] = buffers[i];
  }
  // Appends one formatted value and returns the row, so calls can be chained. Text that is too
  // long is cut to fit its buffer, terminator included. The attribute counts the hidden object
  // argument as number 1, which makes the format number 2.
  Row& Text(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    // A seventh text is dropped without an error. The six numbers of a matrix fill a row exactly.
    if (fields.count >= 6) return *this;
    va_list args;
    va_start(args, format);
    vsnprintf(buffers[fields.count++], kBmxListTextSize, format, args);
    va_end(args);
    return *this;
  }
  // Codes and texts share one counter, and mode is set for the whole row. Text("3") followed by
  // Code(6) leaves texts[0] = "3", codes[1] = 6 and count = 2, so a reader of such a row has to
  // look in both arrays.
  Row& Code(int32_t code) {
    if (fields.count >= 8) return *this;
    fields.mode = 1;
    fields.codes[fields.count++] = code;
    return *this;
  }
  Row& Open() {
    fields.expandable = 1;
    return *this;
  }
  // Marks a heading whose details come in the same listing, as the 138 point rows come after their
  // 137 count row. Open is for a row whose contents are fetched by handing the row back as a
  // parent.
  Row& Group() {
    fields.expandable = 1;
    fields.group = 1;
    return *this;
  }
  Row& Bounds(const RECT& r) {
    header.bounds = r;
    fields.hasBounds = 1;
    return *this;
  }
  Row& Link(int32_t link) {
    fields.link = link;
    return *this;
  }
};

// Hands rows of one level to the callback: position 1 for the first, 0
// for the rest, each with the value the previous one returned.
struct Level {
  BmxListCallback callback;
  uintptr_t user;
  bool first = true;
  // The row belongs to the calling method and is gone soon after, so the callback has to copy
  // whatever it wants to keep. The first row gets the caller's own user value.
  uintptr_t Emit(Row& row) {
    uintptr_t returned = callback(user, first ? 1 : 0, &row.header, &row.fields);
    first = false;
    user = returned;
    return returned;
  }
};

// The row kind of an instruction code, and of the same code nested in a
// listing (a collapsed block).
int32_t RowKind(int32_t code) {
  // These numbers are used again as literals in Expandable and in the switch of BmxListRecords. A
  // new kind has to be entered in all the places that concern it, or its row will offer an
  // expansion that ends in kRead.
  switch (code) {
    case BMX_COMMENT: return 88;
    case BMX_SET_THUMBNAIL: return 105;
    case BMX_BEGIN_PAGE: return 84;
    case BMX_END_PAGE: return 95;
    case BMX_BEGIN_LAYER: return 83;
    case BMX_END_LAYER: return 94;
    case BMX_BEGIN_GROUP: return 82;
    case BMX_END_GROUP: return 93;
    case BMX_BEGIN_PROCEDURE: return 85;
    case BMX_END_SECTION: return 96;
    case BMX_BEGIN_TEXT_STREAM: return 109;
    case BMX_END_TEXT_STREAM: return 110;
    case BMX_BEGIN_EMBEDDED: return 122;
    case BMX_END_EMBEDDED: return 123;
    case BMX_DRAW_CHARS: return 91;
    case BMX_ELLIPSE: return 92;
    case BMX_POLY_CURVE: return 99;
    case BMX_RECTANGLE: return 100;
    case BMX_DRAW_IMAGE: return 90;
    case BMX_BEGIN_TEXT_OBJECT: return 86;
    case BMX_END_TEXT_OBJECT: return 97;
    case BMX_BEGIN_TEXT_GROUP: return 87;
    case BMX_END_TEXT_GROUP: return 98;
    case BMX_SET_TEXT_STYLE: return 103;
    case BMX_SET_CHAR_STYLE: return 102;
    case BMX_SIMPLE_WIDE_TEXT: return 104;
    case BMX_ADD_CLIPPING_REGION: return 81;
    case BMX_REMOVE_LAST_CLIPPING_REGION: return 101;
    case BMX_CLEAR_CLIPPING: return 89;
    case BMX_PUSH_MAPPING_MODE: return 118;
    case BMX_POP_MAPPING_MODE: return 117;
    case BMX_SET_GLOBAL_TRANSFO: return 106;
    case BMX_ADD_GLOBAL_TRANSFO: return 107;
    case BMX_RESTORE_LAST_GLOBAL_TRANSFO: return 108;
    case BMX_TEXT_FRAME: return 111;
    case BMX_BEGIN_PARAGRAPH: return 112;
    case BMX_END_PARAGRAPH: return 113;
    case BMX_CHAR_INFO: return 114;
    case BMX_CHARACTERS: return 115;
    case BMX_PUSH_TINT: return 116;
    case BMX_POP_TINT: return 119;
    case BMX_JUMP_RELATIVE: return 121;
    case BMX_JUMP_ABSOLUTE: return 120;
    default: return BMX_ROW_UNKNOWN_INSTRUCTION;
  }
}

// Nested blocks: their collapsed row kind and their end code.
struct Block {
  int32_t begin, end, kind;
};
// The table is read in two directions: Instructions looks up a begin code to collapse the block,
// and BlockRows looks up the collapsed kind to find the end code. Pages are not in it, so a
// begin-page code is listed as a plain instruction.
constexpr Block kBlocks[] = {
    {BMX_BEGIN_LAYER, BMX_END_LAYER, BMX_ROW_BLOCK_LAYER},
    {BMX_BEGIN_GROUP, BMX_END_GROUP, BMX_ROW_BLOCK_GROUP},
    {BMX_BEGIN_TEXT_STREAM, BMX_END_TEXT_STREAM, BMX_ROW_BLOCK_TEXT_STREAM},
    {BMX_BEGIN_TEXT_OBJECT, BMX_END_TEXT_OBJECT, BMX_ROW_BLOCK_TEXT_OBJECT},
    {BMX_BEGIN_TEXT_GROUP, BMX_END_TEXT_GROUP, BMX_ROW_BLOCK_TEXT_GROUP},
    {BMX_BEGIN_PARAGRAPH, BMX_END_PARAGRAPH, BMX_ROW_BLOCK_PARAGRAPH},
};

// Returns null for a code that opens no collapsible block, which tells Instructions to list it as
// a single row.
const Block* BlockOf(int32_t code) {
  for (const Block& b : kBlocks)
    if (b.begin == code) return &b;
  return nullptr;
}

// Rows whose instruction has no field rows are not expandable (SetThumbnail
// is listed without fields; SetTextStyle shows those of SetCharStyle).
bool Expandable(int32_t kind) {
  // Kinds not named here count as expandable, so a kind with no case in BmxListRecords belongs in
  // this list.
  switch (kind) {
    case 80: case 85: case 86: case 88: case 89: case 93: case 94: case 95: case 96: case 97: case 98:
    case 101: case 105: case 108: case 110: case 113: case 117: case 119: case 120: case 121: case 122:
    case 123:
      return false;
    default: return true;
  }
}

// Each listing method emits the children of one parent row and returns 0 or an error. They share
// one stream and one parser and move both freely, leaving chunks open when they return early;
// BmxListRecords puts position and nesting back afterwards. One Lister serves one call.
struct Lister {
  BmxReaderView v;
  BmxInputStream* in;
  BmxParser* p;

  // Skips a nested block from its begin instruction (already read) to
  // the matching end: 0, or the error of a header read.
  int32_t SkipBlock(int32_t begin, int32_t end, int32_t chunkEnd) {
    // The begin instruction has been read, so the count starts at 1. Begin, end, end gives 2, 1, 0
    // and stops. Blocks with other codes do not change the count.
    int32_t depth = 1;
    while (depth >= 1) {
      // A block that is not closed before the chunk ends counts as finished here, without an
      // error.
      if (in->Tell() >= chunkEnd) return 0;
      BmxInstruction ins{};
      int32_t r = p->ReadInstructionHeader(&ins);
      // A result of 1 from the header read means that there are no more instructions, so it
      // becomes success. Other nonzero results are passed on unchanged.
      if (r) return r == 1 ? 0 : r;
      if (ins.code == BMX_JUMP_ABSOLUTE) {
        int32_t target = -1;
        int32_t e = p->ReadGroups({1}, [&](int tag) -> int32_t { return tag == 1 ? in->ReadI32(&target) : -1; });
        p->EndInstruction(0);
        // The target must lie after the jump itself. This keeps the walk moving forward, so a
        // chain of jumps cannot loop. If the target group was not read, target is still -1 and
        // fails the same test.
        if (e || target <= ins.start || in->SeekTo(target)) return kRead;
        continue;
      }
      if (p->EndInstruction(1)) return kRead;
      if (ins.code == begin) ++depth;
      if (ins.code == end) --depth;
    }
    return 0;
  }

  // A resource written inside a page behind a jump: a row for the entry of
  // table 8 (not expandable), 5 or 4 that starts right after the jump.
  void ResourceBehindJump(Level& level, int32_t at) {
    // The three tables are searched in turn and the first entry with this offset wins, so a jump
    // adds at most one row. If no entry starts here, nothing is emitted and the listing simply
    // goes on.
    const BmxReadTables& t = *v.tables;
    for (size_t i = 0; i < t.items.size(); ++i)
      if (t.items[i].offset == at) {
        // The same mapping of item kinds to codes is used for the embedded item index in
        // IndexChunk; keep the two in step.
        int32_t k = t.items[i].kind;
        Row row(at, 12, static_cast<int32_t>(i + 1));
        level.Emit(row.Code(k == 0 ? 98 : k == 9 ? 100 : k == 17 ? 99 : k == 33 ? 101 : kCodeUnknown));
        return;
      }
    for (size_t i = 0; i < t.bitmapOffsets.size(); ++i)
      if (t.bitmapOffsets[i] == at) {
        Row row(at, BMX_ROW_IMAGE, static_cast<int32_t>(i + 1));
        level.Emit(row.Open());
        return;
      }
    for (size_t i = 0; i < t.procedureOffsets.size(); ++i)
      if (t.procedureOffsets[i] == at) {
        Row row(at, BMX_ROW_PROCEDURE, static_cast<int32_t>(i + 1));
        level.Emit(row.Open());
        return;
      }
  }

  // The bounding box of a drawing instruction, read through its record.
  bool DrawingBounds(const BmxInstruction& ins, RECT* box) {
    BmxStyleRecord style;
    BmxPath path;
    POINT pt;
    int32_t c;
    int32_t e = kRead;
    // The box comes after the other fields, so these have to be read and dropped to reach it. The
    // field order must match the one in Fields. The stream is left inside the instruction, and the
    // caller's EndInstruction moves it on.
    switch (ins.code) {
      case BMX_POLY_CURVE:
        e = p->ReadGroups({1, 2, 3}, [&](int tag) -> int32_t {
          if (tag == 1) return p->ReadStyle(&style);
          if (tag == 2) return p->ReadPath(&path);
          if (tag == 3) return p->ReadRect(box);
          return -1;
        });
        break;
      case BMX_ELLIPSE:
        e = p->ReadGroups({1, 2}, [&](int tag) -> int32_t {
          if (tag == 1) return p->ReadStyle(&style);
          if (tag != 2) return -1;
          uint8_t kind;
          // The chain stops at the first read that fails, and whatever that read returned is
          // turned into kRead.
          return p->ReadPoint(&pt) || p->ReadCoord(&c) || p->ReadCoord(&c) || p->ReadAngle(&c) ||
                         p->ReadAngle(&c) || p->ReadAngle(&c) || in->ReadU8(&kind) || p->ReadRect(box)
                     ? kRead
                     : 0;
        });
        break;
      case BMX_RECTANGLE:
        e = p->ReadGroups({1, 2}, [&](int tag) -> int32_t {
          if (tag == 1) return p->ReadStyle(&style);
          if (tag != 2) return -1;
          return p->ReadPoint(&pt) || p->ReadCoord(&c) || p->ReadCoord(&c) || in->ReadI32(&c) || p->ReadAngle(&c) ||
                         p->ReadRect(box)
                     ? kRead
                     : 0;
        });
        break;
      // Other instructions have no box to report; nothing has been read at this point.
      default: return false;
    }
    return e == 0;
  }

  // Lists instructions from the current position until the one with the
  // end code (or the end of the chunk).
  int32_t Instructions(Level& level, int32_t endCode, int32_t chunkEnd) {
    // The first instruction is not collapsed. When an expanded block is listed, the first
    // instruction is the begin of that same block, and collapsing it would give back the row that
    // was just expanded instead of its contents.
    bool first = true;
    // At most 1,048,576 instructions are listed in one call; a longer run ends in kRead after its
    // rows have been emitted.
    for (int guard = 0; guard < 1 << 20; ++guard) {
      if (in->Tell() >= chunkEnd) return 0;
      BmxInstruction ins{};
      int32_t r = p->ReadInstructionHeader(&ins);
      if (r) return r == 1 ? 0 : r;
      // From the second instruction on, a begin code gives one collapsed row, and SkipBlock passes
      // over the contents.
      const Block* block = first ? nullptr : BlockOf(ins.code);
      Row row(ins.start, block ? block->kind : RowKind(ins.code));
      row.header.codeSign = ins.marked ? 1 : 0;
      if (Expandable(row.header.kind)) row.Open();
      RECT box;
      if (block) {
        // A collapsed layer shows its name, which comes after four other fields of group 1. A
        // failure here is not reported; the row then shows what the zero-filled buffer holds.
        if (ins.code == BMX_BEGIN_LAYER) {
          uint16_t page, layer;
          uint32_t flags;
          int32_t objects;
          char name[50] = {};
          char* big = nullptr;
          p->ReadGroups({1}, [&](int tag) -> int32_t {
            if (tag != 1) return -1;
            if (in->ReadU16(&page) || in->ReadU16(&layer) || in->ReadU32(&flags) || in->ReadI32(&objects))
              return kRead;
            // Returning 1 ends the group reading early, since nothing after the name is wanted.
            return in->ReadText(name, sizeof(name) - 1, &big) ? kRead : 1;
          });
          delete[] big;
          row.Text("%.49s", name);
        }
        // SkipBlock expects the stream just behind the begin instruction, so this one has to be
        // ended first.
        p->EndInstruction(1);
        // The row goes out before the block is skipped, so it is seen even if the skipping fails.
        level.Emit(row);
        int32_t e = SkipBlock(block->begin, block->end, chunkEnd);
        if (e) return e;
        first = false;
        continue;
      }
      if (ins.code == BMX_JUMP_ABSOLUTE) {
        int32_t target = -1;
        int32_t e = p->ReadGroups({1}, [&](int tag) -> int32_t { return tag == 1 ? in->ReadI32(&target) : -1; });
        p->EndInstruction(0);
        if (e) return kRead;
        row.Text("%" PRId32, target).Link(target);
        level.Emit(row);
        // This is the place right after the jump, where a resource may lie that the jump leads
        // around. A jump at 1000 with size 10 and target 1400 looks for a table entry at 1010 and
        // then goes on reading at 1400.
        ResourceBehindJump(level, ins.start + ins.size);
        // Tested after the row is out, so that a jump with a bad target still shows up. Going
        // forward only keeps the walk finite.
        if (target <= ins.start || in->SeekTo(target)) return kRead;
        first = false;
        continue;
      }
      // Reads into the instruction, so it has to come before EndInstruction.
      if (DrawingBounds(ins, &box)) row.Bounds(box);
      p->EndInstruction(1);
      level.Emit(row);
      first = false;
      // Nested blocks of the same kind were skipped whole, so the first end code met at this level
      // belongs to the block being listed. Its row is emitted before the listing stops.
      if (ins.code == endCode) return 0;
    }
    return kRead;
  }

  // Gives the file offset stored in a slot, or 0 for a slot that does not exist or is unset.
  // Callers use 0 as "no such table".
  int32_t Slot(int32_t slot) const {
    if (slot < 0 || slot >= v.slotCount) return 0;
    // As a signed number an all-ones slot becomes -1, so it falls under the same test as zero.
    int32_t at = static_cast<int32_t>(v.slots[slot]);
    return at > 0 ? at : 0;
  }

  // Emits the header row, then collects the top-level rows and sends them sorted by file offset.
  // The index list and the information list come last, wherever they lie in the file.
  int32_t Root(Level& level) {
    Row header(12, BMX_ROW_HEADER);
    level.Emit(header.Open());
    // Rows are copied into this vector and move when it grows, which leaves their text pointers
    // stale until the loop before Emit sets them again.
    std::vector<Row> rows;
    int32_t thumbnail = static_cast<int32_t>(v.words[5]);
    // Both 0 and -1 mean that the file has no thumbnail.
    if (thumbnail != -1 && thumbnail > 0) rows.emplace_back(thumbnail, BMX_ROW_THUMBNAIL).Open();
    const auto& pages = v.tables->pages;
    for (size_t i = 0; i < pages.size(); ++i) {
      // The index counts from 1, and Page uses it to find the page again when this row is
      // expanded.
      Row row(pages[i].offset, BMX_ROW_PAGE, static_cast<int32_t>(i + 1));
      row.Text("%d", static_cast<int>(i + 1)).Open();
      RECT box;
      if (PageBounds(static_cast<int32_t>(i), &box)) row.Bounds(box);
      rows.push_back(row);
    }
    if (int32_t at = Slot(BMX_SLOT_EXTENT)) {
      Row row(at, BMX_ROW_EXTENT);
      int32_t e[4];
      // The depth is saved so that the chunk opened for the four numbers is closed again whether
      // or not they can be read. If the read fails, the row stays, without texts.
      int32_t depth = in->Depth();
      if (in->DescendChunk(BMX_CK_XTNT, at) == 0 && in->Read32(e, 4) == 0)
        row.Text("%d", e[0]).Text("%d", e[1]).Text("%d", e[2]).Text("%d", e[3]);
      in->TrimTo(depth);
      rows.push_back(row);
    }
    if (int32_t at = Slot(BMX_SLOT_CCMM)) rows.emplace_back(at, BMX_ROW_CCMM).Open();
    // The row kinds from BMX_ROW_TABLE15 on run parallel to the slots from BMX_SLOT_OUTLINES to
    // BMX_SLOT_COLOURS, so the same distance is added to both. Table relies on this order: +0
    // outlines, +3 screens, +6 colours.
    for (int32_t slot = BMX_SLOT_OUTLINES; slot <= BMX_SLOT_COLOURS; ++slot)
      if (int32_t at = Slot(slot)) rows.emplace_back(at, BMX_ROW_TABLE15 + slot - BMX_SLOT_OUTLINES).Open();
    // The tables' rows start at their chunk's header, 8 bytes before the first entry; an entry
    // offset that leaves no room for that header (a damaged file) gives no row.
    if (!v.tables->arrowOffsets.empty()) {
      // The entries need not be in file order, so the lowest offset is taken as the first one. If
      // that is 5008, the row is placed at 5000.
      int32_t first = *std::min_element(v.tables->arrowOffsets.begin(), v.tables->arrowOffsets.end());
      if (first >= 8) rows.emplace_back(first - 8, BMX_ROW_ARROWHEADS).Open();
    }
    std::vector<int32_t> fonts = FontOffsets();
    if (!fonts.empty()) {
      int32_t first = *std::min_element(fonts.begin(), fonts.end());
      if (first >= 8) rows.emplace_back(first - 8, BMX_ROW_FONTS).Open();
    }
    for (size_t i = 0; i < pages.size(); ++i)
      if (pages[i].link > 0) rows.emplace_back(pages[i].link, BMX_ROW_PAGE_REFS, static_cast<int32_t>(i + 1)).Open();
    // Procedures and lens entries written after the last page.
    int64_t lastPageEnd = 0;
    // Finds where the last page chunk ends: its offset, 8 bytes of chunk header and its size. A
    // page at 2000 with size 500 ends at 2508. The sum is done in 64 bits because the size is an
    // unsigned 32-bit value. Pages that cannot be read are left out.
    for (const BmxReadPage& page : pages) {
      uint32_t size = 0;
      uint8_t tag[4];
      if (page.offset > 0 && in->SeekTo(page.offset) == 0 && in->Read(tag, 4) == 0 && in->ReadU32(&size) == 0)
        lastPageEnd = std::max<int64_t>(lastPageEnd, static_cast<int64_t>(page.offset) + 8 + size);
    }
    const auto& procs = v.tables->procedureOffsets;
    for (size_t i = 0; i < procs.size(); ++i) {
      uint8_t tag[4];
      // Entries that start before the end of the last page are left out here; those that lie
      // behind a jump are shown in the page listing by ResourceBehindJump.
      if (procs[i] < lastPageEnd || in->SeekTo(procs[i]) || in->Read(tag, 4)) continue;
      // The tag in the file decides between the two kinds, because both are kept in the same
      // table. The index is the entry's number in that table.
      bool proc = memcmp(tag, "proc", 4) == 0;
      rows.emplace_back(procs[i], proc ? BMX_ROW_PROCEDURE : BMX_ROW_LENS_ENTRY, static_cast<int32_t>(i + 1)).Open();
    }
    for (size_t i = 0; i < pages.size(); ++i) {
      BmxReadPage& page = v.tables->pages[i];
      if (page.layerIndex <= 0) continue;
      // The layer index is read when first needed and kept in the shared table set, so a later
      // listing does not read it again.
      if (!page.layersRead) p->ReadLayerIndex(&page);
      // The row's index is the number of the page, not that of the layer, so several layer rows
      // can carry the same one.
      for (const BmxReadLayer& layer : page.layers)
        if (layer.link > 0) rows.emplace_back(layer.link, BMX_ROW_LAYER_REFS, static_cast<int32_t>(i + 1)).Open();
    }
    for (size_t i = 0; i < v.tables->procedureLinks.size(); ++i)
      if (v.tables->procedureLinks[i] > 0)
        rows.emplace_back(v.tables->procedureLinks[i], BMX_ROW_PROC_REFS, static_cast<int32_t>(i + 1)).Open();
    // A stable sort keeps rows with equal offsets in the order in which they were collected.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return a.header.offset < b.header.offset; });
    for (Row& row : rows) {
      // The rows have been moved by the vector and the sort, so each one is pointed at its own
      // buffers again.
      for (int i = 0; i < 8; ++i) row.fields.texts[i] = row.buffers[i];
      level.Emit(row);
    }
    // The index list has no stored offset of its own, so it is worked out from the lowest chunk
    // inside it. A list header takes 12 bytes (tag, size and type), so a lowest chunk at 9012 puts
    // the list at 9000.
    int32_t lowest = INT32_MAX;
    for (int32_t slot : {1, 2, 3, 4, 5, 6, 8, 9})
      if (int32_t at = Slot(slot)) lowest = std::min(lowest, at);
    for (const BmxReadPage& page : pages)
      if (page.layerIndex > 0) lowest = std::min(lowest, page.layerIndex);
    // Without an index chunk the value is still INT32_MAX, and no row is made.
    if (lowest != INT32_MAX) {
      Row index(lowest - 12, BMX_ROW_INDEX_LIST);
      level.Emit(index.Open());
    }
    int32_t info = static_cast<int32_t>(v.words[4]);
    if (info > 0) {
      Row row(info, BMX_ROW_INFO_LIST);
      level.Emit(row.Open());
    }
    return 0;
  }

  // Reads the page's first instruction for its box. It reports false if that is not a begin-page
  // instruction or the box cannot be read. Nesting is restored but the position is not, so the
  // caller must seek before it reads on.
  bool PageBounds(int32_t i, RECT* box) {
    int32_t depth = in->Depth(), ends = p->EndDepth();
    bool ok = false;
    BmxInstruction ins{};
    if (in->DescendChunk(BMX_CK_PAGE, v.tables->pages[static_cast<size_t>(i)].offset) == 0 &&
        p->ReadInstructionHeader(&ins) == 0 && ins.code == BMX_BEGIN_PAGE) {
      int32_t e = p->ReadGroups({1}, [&](int tag) -> int32_t {
        if (tag != 1) return -1;
        uint16_t n;
        uint32_t f;
        // Returning 1 stops the reading right after the box, and that 1 comes back from
        // ReadGroups. This is why success is tested as 1 below, and why a page without this group
        // gives false.
        return in->ReadU16(&n) || in->ReadU32(&f) || p->ReadRect(box) ? kRead : 1;
      });
      ok = e == 1;
    }
    // The instruction was opened by ReadInstructionHeader and not ended, so its pending end has to
    // be dropped along with the chunk.
    p->TrimEnds(ends);
    in->TrimTo(depth);
    return ok;
  }

  // Shows the file header from the view alone, without moving the stream. Each row's offset is the
  // content offset plus the place of the field in the header.
  int32_t Header(Level& level) {
    const uint8_t* t = v.text;
    // The text fields have a fixed width and need not end in a zero byte, so copying stops at a
    // zero byte or at the width, whichever comes first.
    auto field = [&](int at, int n) {
      std::string s;
      for (int i = 0; i < n && t[at + i]; ++i) s += static_cast<char>(t[at + i]);
      return s;
    };
    const int32_t base = kBmxContentOffset;
    Row id(base + BMX_HDR_ID, 42);
    level.Emit(id.Text("%.49s", field(BMX_HDR_ID, kBmxHdrIdSize).c_str()));
    Row os(base + BMX_HDR_OS_TAG, 43);
    level.Emit(os.Text("%.49s", field(BMX_HDR_OS_TAG, kBmxHdrOsTagSize).c_str()));
    Row order(base + BMX_HDR_BYTE_ORDER, 39);
    // The byte order is stored as digits. Text that does not start with a number gives 0 and so
    // shows code 7, not the unknown code.
    int bo = atoi(field(BMX_HDR_BYTE_ORDER, 4).c_str());
    level.Emit(order.Code(bo == 0 ? 7 : bo == 2 ? 8 : bo == 4 ? 9 : kCodeUnknown));
    Row coord(base + BMX_HDR_COORD_SIZE, 44);
    level.Emit(coord.Code(v.coordSize == 4 ? 16 : 17));
    Row version(base + BMX_HDR_MAJOR, 38);
    level.Emit(version.Text("%hd.%hd", v.major, v.minor));
    Row unit(base + BMX_HDR_UNIT, 40);
    // Turns the stored unit into a code from 0 to 5; 0x22 gives 2 and 0x40 gives 4.
    int32_t u = v.unit == 0x20 ? 0 : v.unit == 0x21 ? 1 : v.unit == 0x22 ? 2 : v.unit == 0x23 ? 3
              : v.unit == 0x40 ? 4 : v.unit == 0x80 ? 5 : kCodeUnknown;
    level.Emit(unit.Code(u));
    Row factor(base + BMX_HDR_FACTOR, 41);
    level.Emit(factor.Text("%G", v.factor));
    // Three 4-byte words in a row, with kinds 45, 46 and 47.
    for (int i = 0; i < 3; ++i) {
      Row w(base + BMX_HDR_RESERVED1 + 4 * i, 45 + i);
      level.Emit(w.Text("%" PRIu32, v.words[i]));
    }
    Row master(base + BMX_HDR_MASTER_INDEX, 51);
    // The offsets are shown as signed numbers, so an unset all-ones word reads as -1.
    level.Emit(master.Text("%" PRId32, static_cast<int32_t>(v.words[3])));
    Row info(base + BMX_HDR_INFO, 52);
    level.Emit(info.Text("%" PRId32, static_cast<int32_t>(v.words[4])));
    Row box(base + BMX_HDR_BOUNDS, 48);
    level.Emit(box.Text("%d", static_cast<int>(v.bounds.left))
                   .Text("%d", static_cast<int>(v.bounds.top))
                   .Text("%d", static_cast<int>(v.bounds.right))
                   .Text("%d", static_cast<int>(v.bounds.bottom)));
    Row thumb(base + BMX_HDR_THUMBNAIL, 49);
    level.Emit(thumb.Text("%" PRId32, static_cast<int32_t>(v.words[5])));
    Row objects(base + BMX_HDR_OBJECTS, 50);
    level.Emit(objects.Text("%" PRIu32, v.objects));
    return 0;
  }

  int32_t Page(Level& level, const BmxListRow& parent) {
    // The row comes back from the caller, so its index is checked before it is used. It counts
    // from 1, and 0 is refused.
    if (parent.index < 1 || parent.index > static_cast<int32_t>(v.tables->pages.size())) return kRead;
    const BmxReadPage& page = v.tables->pages[static_cast<size_t>(parent.index - 1)];
    int32_t depth = in->Depth();
    if (in->DescendChunk(BMX_CK_PAGE, page.offset)) return kRead;
    const BmxRiffChunk* chunk = in->Top();
    // The size is unsigned and may exceed what a signed offset can hold, so it is capped to keep
    // start plus size within INT32_MAX. Start 100 with size 0xFFFFFFFF gives an end of INT32_MAX.
    int32_t end = chunk->start + static_cast<int32_t>(std::min<uint32_t>(chunk->size, INT32_MAX - chunk->start));
    int32_t r = Instructions(level, BMX_END_PAGE, end);
    in->TrimTo(depth);
    return r;
  }

  // The parent's offset is that of the begin instruction, so that instruction becomes the first
  // row again, this time uncollapsed.
  int32_t BlockRows(Level& level, const BmxListRow& parent) {
    int32_t endCode = 0;
    for (const Block& b : kBlocks)
      if (b.kind == parent.kind) endCode = b.end;
    if (in->SeekTo(parent.offset)) return kRead;
    // No chunk is opened here, so the limit is the size of the file, and it is the end code that
    // normally stops the listing.
    return Instructions(level, endCode, in->Size());
  }

  // Field rows of an instruction.  Offsets follow the untagged layout: the
  // instruction's data start plus the bytes read, less 32-bit tag framing.
  int32_t Fields(Level& level, const BmxListRow& parent) {
    // The font table's entry offsets (the links of font references) are
    // read before the record: reading them moves the stream.
    if (!fontsLoaded_) {
      fontOffsets_ = FontOffsets();
      fontsLoaded_ = true;
    }
    if (in->SeekTo(parent.offset)) return kRead;
    BmxInstruction ins{};
    if (p->ReadInstructionHeader(&ins)) return kRead;
    // Both starting values are taken before any group is read; the positions below are measured
    // from them.
    int32_t dataStart = in->Tell();
    int32_t tagStart = p->TagBytes();
    // Gives the position of the next field, so it has to be called before the field is read. For
    // an instruction at 1000, a stream at 1030 and 9 tag bytes counted since the start, it gives
    // 1021. Where no tags are counted, it is the stream position itself.
    auto at = [&]() { return parent.offset + (dataStart - ins.start) + (in->Tell() - dataStart) - (p->TagBytes() - tagStart); };
    int32_t e = 0;
    auto rect = [&](int32_t kind) -> int32_t {
      int32_t o = at();
      RECT r;
      if (p->ReadRect(&r)) return kRead;
      Row row(o, kind);
      level.Emit(row.Text("%d", static_cast<int>(r.left))
                     .Text("%d", static_cast<int>(r.top))
                     .Text("%d", static_cast<int>(r.right))
                     .Text("%d", static_cast<int>(r.bottom)));
      return 0;
    };
    // The style block: a group row with the style's flags as codes.
    auto styleRow = [&]() -> int32_t {
      int32_t o = at();
      BmxStyleRecord style;
      // The parser's own error is passed through here, unlike in the other field helpers, which
      // turn a failure into kRead.
      int32_t r = p->ReadStyle(&style);
      if (r) return r;
      Row s(o, 136);
      s.Group();
      // Pairs of flag bit and code. Flags of 5 give codes 27 and 29. The "none" code needs the
      // whole word to be zero, so a word with just other bits set leaves the row without codes.
      const int32_t codes[][2] = {{1, 27}, {2, 28}, {4, 29}, {8, 31}, {16, 30}};
      for (const auto& c : codes)
        if (style.flags & c[0]) s.Code(c[1]);
      if (!style.flags) s.Code(kCodeNone);
      level.Emit(s);
      return 0;
    };
    auto pointRow = [&](int32_t kind) -> int32_t {
      int32_t o = at();
      POINT pt;
      if (p->ReadPoint(&pt)) return kRead;
      Row row(o, kind);
      level.Emit(row.Text("%d", static_cast<int>(pt.x)).Text("%d", static_cast<int>(pt.y)));
      return 0;
    };
    auto angleRow = [&](int32_t kind) -> int32_t {
      int32_t o = at();
      int32_t angle;
      if (p->ReadAngle(&angle)) return kRead;
      // Angles are kept as whole millionths and shown with six decimals.
      char text[32];
      BmxListFormatFixed(angle, text, sizeof text);
      Row row(o, kind);
      level.Emit(row.Text("%s", text));
      return 0;
    };
    auto transformRow = [&]() -> int32_t {
      int32_t o = at();
      XfMatrix m;
      if (p->ReadTransform(&m)) return kRead;
      Row t(o, 130);
      // Shows each of the first three numbers next to the one three places on: 0 and 3, 1 and 4, 2
      // and 5. The order is the same for a layer's matrix and for pens.
      for (int i : {0, 3, 1, 4, 2, 5}) t.Text("%G", m.m[i]);
      level.Emit(t);
      return 0;
    };
    auto fontRow = [&](int32_t kind) -> int32_t {
      int32_t o = at();
      uint16_t font;
      if (in->ReadU16(&font)) return kRead;
      Row f(o, kind);
      // The link leads to the entry in the font table, or is -1 if the number is not in it.
      level.Emit(f.Text("%hu", font).Link(FontLink(font)));
      return 0;
    };
    auto coordRow = [&](int32_t kind) -> int32_t {
      int32_t o = at();
      int32_t value;
      if (p->ReadCoord(&value)) return kRead;
      Row c(o, kind);
      level.Emit(c.Text("%" PRId32, value));
      return 0;
    };
    // The code read from the file decides here, not the kind of the parent row. Each case emits
    // its rows in stored order, because reading a field is what moves the position for the next
    // one.
    switch (ins.code) {
      case BMX_ELLIPSE:
      case BMX_RECTANGLE: {
        bool ellipse = ins.code == BMX_ELLIPSE;
        e = p->ReadGroups({1, 2}, [&](int tag) -> int32_t {
          if (tag == 1) return styleRow();
          if (tag != 2) return -1;
          if (pointRow(189) || pointRow(190)) return kRead;
          // The two shapes share the style, the first two number pairs and the box. The ellipse
          // has three angles and a byte in between, the rectangle a radius and one angle.
          if (ellipse) {
            if (angleRow(193) || angleRow(194) || angleRow(191)) return kRead;
            int32_t o = at();
            uint8_t pie;
            if (in->ReadU8(&pie)) return kRead;
            Row row(o, 195);
            // Codes 18 and 19 stand for a nonzero and a zero byte, here and for the other on/off
            // values.
            level.Emit(row.Code(pie ? 18 : 19));
          } else {
            int32_t o = at();
            int32_t radius;
            if (in->ReadI32(&radius)) return kRead;
            Row row(o, 192);
            level.Emit(row.Text("%" PRId32, radius));
            if (angleRow(191)) return kRead;
          }
          return rect(126);
        });
        break;
      }
      case BMX_BEGIN_PAGE:
      case BMX_BEGIN_LAYER: {
        // Page and layer records share one reader. A layer has a second number and a name at the
        // end; a page has a box, an end offset and a child count instead.
        bool page = ins.code == BMX_BEGIN_PAGE;
        e = p->ReadGroups({1, 2, 3}, [&](int tag) -> int32_t {
          if (tag == 1) {
            int32_t o = at();
            uint16_t number;
            if (in->ReadU16(&number)) return kRead;
            Row n(o, 125);
            level.Emit(n.Text("%hu", number));
            if (!page) {
              o = at();
              if (in->ReadU16(&number)) return kRead;
              Row l(o, 133);
              level.Emit(l.Text("%hu", number));
            }
            o = at();
            uint32_t flags;
            if (in->ReadU32(&flags)) return kRead;
            Row f(o, page ? 124 : 134);
            // Bit and code do not run in the same order: 1 gives 10, while 16 gives 11. Flags of 3
            // show codes 10 and 12.
            const int32_t codes[][2] = {{1, 10}, {2, 12}, {4, 13}, {8, 14}, {16, 11}};
            for (const auto& c : codes)
              if (flags & c[0]) f.Code(c[1]);
            if (!flags) f.Code(kCodeNone);
            level.Emit(f);
            if (page) {
              if (rect(126)) return kRead;
              o = at();
              int32_t endOffset;
              uint16_t children;
              if (in->ReadI32(&endOffset)) return kRead;
              Row end(o, 127);
              level.Emit(end.Text("%" PRId32, endOffset).Link(endOffset));
              o = at();
              if (in->ReadU16(&children)) return kRead;
              Row c(o, 128);
              level.Emit(c.Text("%hu", children));
            }
            o = at();
            int32_t objects;
            if (in->ReadI32(&objects)) return kRead;
            Row obj(o, 129);
            level.Emit(obj.Text("%" PRId32, objects));
            if (!page) {
              o = at();
              char name[50] = {};
              // ReadText may hand back memory of its own through this pointer, and the caller has
              // to free it. Deleting a null pointer does nothing, so no test is needed. At most 49
              // characters are shown.
              char* big = nullptr;
              if (in->ReadText(name, sizeof(name) - 1, &big)) return kRead;
              delete[] big;
              Row nm(o, 135);
              level.Emit(nm.Text("%.49s", name));
            }
            return 0;
          }
          if (tag == 2) {
            int32_t o = at();
            XfMatrix m;
            if (p->ReadTransform(&m)) return kRead;
            Row t(o, 130);
            for (int i : {0, 3, 1, 4, 2, 5}) t.Text("%G", m.m[i]);
            level.Emit(t);
            return 0;
          }
          if (tag == 3) {
            // The byte tells whether two boxes follow. If it is zero the group ends here and gives
            // no rows.
            uint8_t on;
            if (in->ReadU8(&on)) return kRead;
            if (!on) return 0;
            return rect(131) || rect(132) ? kRead : 0;
          }
          return -1;
        });
        break;
      }
      case BMX_BEGIN_GROUP:
        e = p->ReadGroups({1}, [&](int tag) -> int32_t {
          if (tag != 1) return -1;
          if (rect(126)) return kRead;
          int32_t o = at();
          uint16_t children;
          int32_t objects, end;
          if (in->ReadU16(&children)) return kRead;
          Row c(o, 146);
          level.Emit(c.Text("%hu", children));
          o = at();
          if (in->ReadI32(&objects)) return kRead;
          Row obj(o, 129);
          level.Emit(obj.Text("%" PRId32, objects));
          o = at();
          if (in->ReadI32(&end)) return kRead;
          Row en(o, 145);
          level.Emit(en.Text("%" PRId32, end).Link(end));
          return 0;
        });
        break;
      case BMX_POLY_CURVE:
        e = p->ReadGroups({1, 2, 3}, [&](int tag) -> int32_t {
          if (tag == 1) return styleRow();
          if (tag == 2) {
            // The whole path is read in one go, so the start is noted first and the places of the
            // points are worked out from it.
            int32_t o = at();
            BmxPath path;
            if (p->ReadPath(&path)) return kRead;
            Row count(o, 137);
            count.Group().Text("%d", static_cast<int>(path.points.size()));
            level.Emit(count);
            int32_t width = ins.marked ? 2 : 4;
            for (size_t i = 0; i < path.points.size(); ++i) {
              // The points start after a 2-byte count and take two coordinates each. With o = 500
              // and 4-byte coordinates, point 3 is at 500 + 2 + 3 * 8 = 526.
              Row pt(o + 2 + static_cast<int32_t>(i) * 2 * width, 138, static_cast<int32_t>(i));
              level.Emit(pt.Text("%d", static_cast<int>(path.points[i].x)).Text("%d", static_cast<int>(path.points[i].y)));
            }
            return 0;
          }
          if (tag == 3) return rect(126);
          return -1;
        });
        break;
      case BMX_ADD_CLIPPING_REGION:
        e = p->ReadGroups({1, 2}, [&](int tag) -> int32_t {
          if (tag == 1) {
            // The region is read as a whole, so this start serves all its rows; the later ones add
            // the 2 bytes of the kind and the coordinate width to it.
            int32_t o = at();
            UdxClipRegion region{};
            BmxPath path;
            int32_t r = p->ReadClipRegion(&region, &path);
            if (r) return r;
            Row g(o, 254);
            level.Emit(g.Group());
            Row kind(o, 255);
            // Region kinds 0 to 4 become codes 89 to 93.
            level.Emit(kind.Code(region.kind >= 0 && region.kind <= 4 ? 89 + region.kind : kCodeUnknown));
            const int32_t w = ins.marked ? 2 : 4;
            if (region.kind == UDX_CLIP_XRANGE || region.kind == UDX_CLIP_YRANGE) {
              // Which rows come next depends on the region's kind: two limits, a box or a path.
              // For a kind that matches none of them, the listing of this group ends with the kind
              // row.
              Row low(o + 2, 256), high(o + 2 + w, 257);
              level.Emit(low.Text("%d", static_cast<int>(region.low)));
              level.Emit(high.Text("%d", static_cast<int>(region.high)));
            } else if (region.kind == UDX_CLIP_RECT) {
              Row box(o + 2, 100);
              level.Emit(box.Text("%d", static_cast<int>(region.left))
                             .Text("%d", static_cast<int>(region.top))
                             .Text("%d", static_cast<int>(region.right))
                             .Text("%d", static_cast<int>(region.bottom)));
            } else if (region.kind == UDX_CLIP_PATH) {
              PathRows(level, o + 2, path, w);
            }
            return 0;
          }
          if (tag == 2) {
            int32_t o = at();
            uint16_t mode, second;
            if (in->ReadU16(&mode)) return kRead;
            Row m(o, 258);
            level.Emit(m.Code(mode == 1 ? 94 : mode == 2 ? 95 : kCodeUnknown));
            o = at();
            if (in->ReadU16(&second)) return kRead;
            Row m2(o, 259);
            level.Emit(m2.Code(second == 1 ? 96 : second == 2 ? 97 : kCodeUnknown));
            return 0;
          }
          return -1;
        });
        break;
      case BMX_BEGIN_TEXT_GROUP:
        e = p->ReadGroups({1, 2, 3}, [&](int tag) -> int32_t {
          if (tag == 1) return styleRow();
          if (tag == 2) return transformRow();
          if (tag == 3) return rect(126);
          return -1;
        });
        break;
      case BMX_DRAW_IMAGE:
        e = p->ReadGroups({1, 2}, [&](int tag) -> int32_t {
          if (tag == 1) return styleRow();
          if (tag != 2) return -1;
          if (rect(186) || rect(187) || transformRow()) return kRead;
          int32_t o = at();
          uint16_t mode, image, file;
          if (in->ReadU16(&mode)) return kRead;
          Row m(o, 188);
          // Modes 0 to 6 become codes 51 to 57.
          level.Emit(m.Code(mode <= 6 ? 51 + mode : kCodeUnknown));
          o = at();
          if (in->ReadU16(&image)) return kRead;
          Row im(o, 177);
          // Both numbers of the record point into the same item table, so they share a row kind
          // and the same lookup.
          level.Emit(im.Text("%hu", image).Link(ItemLink(image)));
          o = at();
          if (in->ReadU16(&file)) return kRead;
          Row f(o, 177);
          level.Emit(f.Text("%hu", file).Link(ItemLink(file)));
          return 0;
        });
        break;
      case BMX_DRAW_CHARS:
        e = p->ReadGroups({1}, [&](int tag) -> int32_t { return tag == 1 ? CharRows(level, at, "%hu") : -1; });
        break;
      case BMX_SET_TEXT_STYLE:
      case BMX_SET_CHAR_STYLE:
        e = p->ReadGroups({1, 2}, [&](int tag) -> int32_t {
          if (tag == 1) return styleRow();
          if (tag != 2) return -1;
          return fontRow(200) || coordRow(190) || angleRow(199) ? kRead : 0;
        });
        break;
      case BMX_SIMPLE_WIDE_TEXT:
        e = p->ReadGroups({1, 2, 3, 4}, [&](int tag) -> int32_t {
          if (tag == 1) return styleRow();
          // Font, size, angle and matrix have to be read in this order; the chain stops at the
          // first one that fails.
          if (tag == 2) return fontRow(200) || coordRow(190) || angleRow(199) || transformRow() ? kRead : 0;
          if (tag == 3) return CharRows(level, at, "%hu");
          if (tag == 4) return rect(126);
          return -1;
        });
        break;
      case BMX_SET_GLOBAL_TRANSFO:
      case BMX_ADD_GLOBAL_TRANSFO:
        e = p->ReadGroups({1}, [&](int tag) -> int32_t { return tag == 1 || tag == 2 ? transformRow() : -1; });
        break;
      case BMX_BEGIN_TEXT_STREAM:
        e = p->ReadGroups({1}, [&](int tag) -> int32_t {
          if (tag != 1) return -1;
          int32_t o = at();
          uint8_t kind, spare;
          // The second byte is read to move past it and gets no row.
          if (in->ReadU8(&kind) || in->ReadU8(&spare)) return kRead;
          Row k(o, 196);
          level.Emit(k.Text("%u", static_cast<unsigned>(kind)));
          if (rect(126)) return kRead;
          o = at();
          uint16_t frames, paragraphs;
          int32_t objects;
          if (in->ReadU16(&frames) || in->ReadU16(&paragraphs) || in->ReadI32(&objects)) return kRead;
          Row c(o, 129);
          // Three counts are shown in one row, placed at the first of them.
          level.Emit(c.Text("%hu", frames).Text("%hu", paragraphs).Text("%" PRId32, objects));
          return 0;
        });
        break;
      case BMX_TEXT_FRAME:
        e = p->ReadGroups({1, 2}, [&](int tag) -> int32_t {
          if (tag == 1) {
            int32_t o = at();
            int16_t n;
            // The count is checked against its limits before it drives the loop, so a bad one
            // gives kRead and no rows for the group.
            if (in->ReadI16(&n) || n < 0 || n > kUdxFrameColumns) return kRead;
            Row g(o, 213);
            level.Emit(g.Group().Text("%hd", n));
            for (int16_t i = 0; i < n; ++i)
              if (pointRow(214)) return kRead;
            return 0;
          }
          if (tag == 2) {
            int32_t o = at();
            POINT pt;
            if (p->ReadPoint(&pt)) return kRead;
            Row x(o, 215);
            level.Emit(x.Text("%d", static_cast<int>(pt.x)));
            // The point was read in one go, so the place of y is that of x plus one coordinate, 2
            // or 4 bytes.
            Row y(o + (ins.marked ? 2 : 4), 216);
            level.Emit(y.Text("%d", static_cast<int>(pt.y)));
            return transformRow();
          }
          return -1;
        });
        break;
      case BMX_BEGIN_PARAGRAPH:
        // The row helpers above are local to this method and follow its position, so they are
        // handed over by reference.
        e = ParagraphRows(level, at, styleRow, fontRow, coordRow, angleRow, pointRow, rect);
        break;
      case BMX_CHAR_INFO:
        e = p->ReadGroups({1}, [&](int tag) -> int32_t {
          if (tag != 1) return -1;
          int32_t o = at();
          uint16_t flags;
          // This word says which fields are present; a field whose bit is clear takes no bytes.
          // The tests below therefore have to stay in stored order: font, size, angle, style,
          // shift, spacing.
          if (in->ReadU16(&flags)) return kRead;
          Row f(o, 208);
          level.Emit(f.Text("0x%04X", static_cast<unsigned>(flags)));
          if ((flags & (UDX_CHARINFO_FACE | UDX_CHARINFO_STYLE)) && fontRow(200)) return kRead;
          if ((flags & UDX_CHARINFO_SIZE) && coordRow(210)) return kRead;
          if ((flags & UDX_CHARINFO_ANGLE) && angleRow(210)) return kRead;
          // Fill and outline share one style record, so it is read once if either bit is set. The
          // font reference works the same way for face and style.
          if (flags & (UDX_CHARINFO_FILL | UDX_CHARINFO_OUTLINE)) {
            int32_t r = styleRow();
            if (r) return r;
          }
          if ((flags & UDX_CHARINFO_SHIFT) && coordRow(211)) return kRead;
          if ((flags & UDX_CHARINFO_SPACING) && coordRow(212)) return kRead;
          return 0;
        });
        break;
      case BMX_CHARACTERS:
        e = p->ReadGroups({1}, [&](int tag) -> int32_t {
          if (tag != 1) return -1;
          int32_t o = at();
          int32_t n;
          // Each character takes 4 bytes, 2 in each of two arrays. Checking this against the bytes
          // left, in 64 bits, comes before the vectors are made, so a wild count cannot cause a
          // huge allocation.
          if (in->ReadI32(&n) || n < 0 || static_cast<int64_t>(n) * 4 > in->Left()) return kRead;
          Row c(o, 245);
          level.Emit(c.Text("%" PRId32, n));
          if (n == 0) return 0;
          std::vector<uint16_t> numbers(static_cast<size_t>(n)), codes(static_cast<size_t>(n));
          int32_t numbersAt = at();
          if (in->Read16(numbers.data(), n)) return kRead;
          // Noted between the two reads, because the second array starts where the first one ends.
          int32_t codesAt = at();
          if (in->Read16(codes.data(), n)) return kRead;
          Row g(numbersAt, 247);
          level.Emit(g.Group());
          for (int32_t i = 0; i < n; ++i) {
            Row r(numbersAt + 2 * i, 249, i);
            level.Emit(r.Text("%d", static_cast<int>(i)).Text("%hu", numbers[static_cast<size_t>(i)]));
          }
          Row g2(codesAt, 250);
          level.Emit(g2.Group());
          for (int32_t i = 0; i < n; ++i) {
            Row r(codesAt + 2 * i, 251, i);
            level.Emit(r.Text("%d", static_cast<int>(i)).Text("%hu", codes[static_cast<size_t>(i)]));
          }
          return 0;
        });
        break;
      case BMX_PUSH_TINT:
        e = p->ReadGroups({1}, [&](int tag) -> int32_t {
          if (tag != 1) return -1;
          int32_t o = at();
          uint8_t kind, spare;
          if (in->ReadU8(&kind) || in->ReadU8(&spare)) return kRead;
          Row k(o, 201);
          // Kinds 0 to 7 become codes 80 to 87.
          level.Emit(k.Code(kind <= 7 ? 80 + kind : kCodeUnknown));
          const int n = p->Wide() ? 9 : 6;
          for (int i = 0; i < n; ++i) {
            o = at();
            int16_t value;
            if (in->ReadI16(&value)) return kRead;
            // The first five values have kinds 202 to 206, and the sixth and later ones share 207.
            // In a wide file the ninth value therefore still gets 207.
            Row r(o, 202 + std::min(i, 5));
            level.Emit(r.Text("%hd", value));
          }
          o = at();
          uint32_t strength;
          if (in->ReadU32(&strength)) return kRead;
          Row st(o, 244);
          level.Emit(st.Text("%" PRIu32, strength));
          return 0;
        });
        break;
      case BMX_PUSH_MAPPING_MODE:
        e = p->ReadGroups({1}, [&](int tag) -> int32_t {
          if (tag != 1) return -1;
          // Two boxes, one after the other.
          return rect(252) || rect(253) ? kRead : 0;
        });
        break;
      // Reached when the instruction at the parent's offset has no field rows, whatever the kind
      // of the parent row says.
      default: return kRead;
    }
    return e;
  }

  // The link of an entry of table 8 (the file offset of its "imag" list).
  int32_t ItemLink(uint16_t n) const {
    const auto& items = v.tables->items;
    // Numbers count from 1. Zero and numbers past the table give -1, which means no link.
    return n >= 1 && n <= items.size() ? items[n - 1].offset : -1;
  }
  int32_t FontLink(uint16_t n) const {
    // Needs the offsets that Fields loads before it reads the record; with an empty list the
    // result is -1.
    return n >= 1 && n <= fontOffsets_.size() ? fontOffsets_[n - 1] : -1;
  }
  // Kept for the life of the Lister, that is, for one call of BmxListRecords.
  std::vector<int32_t> fontOffsets_;
  bool fontsLoaded_ = false;

  // The path rows: a group with the count, then one group per point with
  // its coordinates, at the place the point has in the record.
  void PathRows(Level& level, int32_t o, const BmxPath& path, int32_t width) {
    // The caller passes the place of the count and the coordinate width, since the path has
    // already been read. The points follow the 2-byte count.
    Row count(o, 137);
    count.Group().Text("%d", static_cast<int>(path.points.size()));
    level.Emit(count);
    for (size_t i = 0; i < path.points.size(); ++i) {
      Row pt(o + 2 + static_cast<int32_t>(i) * 2 * width, 138, static_cast<int32_t>(i));
      level.Emit(pt.Text("%d", static_cast<int>(path.points[i].x)).Text("%d", static_cast<int>(path.points[i].y)));
    }
  }

  // The count, characters and positions of DrawChars and SimpleWideText.
  template <class At>
  int32_t CharRows(Level& level, At& at, const char* countFormat) {
    int32_t o = at();
    uint16_t n;
    if (in->ReadU16(&n)) return kRead;
    Row c(o, 245);
    level.Emit(c.Text("%hu", n));
    if (n == 0) return 0;
    // A character needs a 2-byte code and a point of 8 or 4 bytes, hence 10 or 6. For 100
    // characters in a wide file at least 1000 bytes must be left. The test comes before the
    // vectors are made.
    if (static_cast<int64_t>(n) * (p->Wide() ? 10 : 6) > in->Left()) return kRead;
    std::vector<uint16_t> codes(n);
    int32_t codesAt = at();
    if (in->Read16(codes.data(), n)) return kRead;
    std::vector<POINT> points(n);
    // The points are stored as a second array behind the codes, so its start is noted after the
    // codes have been read.
    int32_t pointsAt = at();
    for (POINT& pt : points)
      if (p->ReadPoint(&pt)) return kRead;
    Row g(codesAt, 247);
    level.Emit(g.Group());
    for (uint16_t i = 0; i < n; ++i) {
      Row r(codesAt + 2 * i, 249, i);
      // Codes outside 32 to 126 appear as a question mark; the number beside it keeps the real
      // value.
      const char ch = codes[i] >= 32 && codes[i] < 127 ? static_cast<char>(codes[i]) : '?';
      level.Emit(r.Text("%d", static_cast<int>(i)).Text("%c", ch).Text("%hu", codes[i]));
    }
    const int32_t w = p->Wide() ? 8 : 4;
    Row g2(pointsAt, 246);
    level.Emit(g2.Group());
    for (uint16_t i = 0; i < n; ++i) {
      Row r(pointsAt + w * i, 248, i);
      level.Emit(r.Text("%d", static_cast<int>(i))
                     .Text("%d", static_cast<int>(points[i].x))
                     .Text("%d", static_cast<int>(points[i].y)));
    }
    (void)countFormat;
    return 0;
  }

  // BeginParagraph's groups: style, font, indent, alignment, spacing, tabs,
  // bullet, frame, drop capital and the 32-bit extra.
  template <class At, class S, class F, class C, class A, class P, class R>
  int32_t ParagraphRows(Level& level, At& at, S& styleRow, F& fontRow, C& coordRow, A& angleRow, P& pointRow,
                        R& rect) {
    // A heading, then one or three font references, then the size.
    auto fontGroup = [&](int32_t kind, int32_t refs) -> int32_t {
      Row g(at(), kind);
      level.Emit(g.Group());
      for (int32_t i = 0; i < refs; ++i)
        if (fontRow(200)) return kRead;
      return coordRow(190);
    };
    return p->ReadGroups({1, 2, 3, 4, 5, 6, 7, 8, 9}, [&](int tag) -> int32_t {
      switch (tag) {
        case 1: return styleRow();
        // FontRefs measures the bytes left in the group, and it is worked out before fontGroup
        // reads the first of them.
        case 2: return fontGroup(219, FontRefs(0));
        case 3: {
          Row g(at(), 220);
          level.Emit(g.Group());
          return pointRow(212) || angleRow(161) ? kRead : 0;
        }
        case 4: {
          int32_t o = at();
          uint8_t a;
          if (in->ReadU8(&a)) return kRead;
          Row r(o, 222);
          level.Emit(r.Text("%u", static_cast<unsigned>(a)));
          return 0;
        }
        case 5: {
          Row g(at(), 223);
          level.Emit(g.Group());
          // Nine 32-bit values in a wide file, five 16-bit ones otherwise. The first four have
          // kinds 224 to 227, and the fifth and later ones share 228.
          const int n = p->Wide() ? 9 : 5;
          for (int i = 0; i < n; ++i) {
            int32_t o = at();
            int32_t value;
            // A 16-bit value is widened with its sign, so both layouts go on with the same
            // variable.
            if (p->Wide() ? in->ReadI32(&value) : ([&] {
                  int16_t v16;
                  int32_t r = in->ReadI16(&v16);
                  value = v16;
                  return r;
                })())
              return kRead;
            Row r(o, 224 + std::min(i, 4));
            level.Emit(r.Text("%" PRId32, value));
          }
          int32_t o = at();
          uint8_t kind;
          if (in->ReadU8(&kind)) return kRead;
          Row k(o, 229);
          level.Emit(k.Text("%u", static_cast<unsigned>(kind)));
          // Wide files hold further entries behind the kind byte. They are read so that a short
          // record is noticed, but they get no rows.
          if (p->Wide())
            for (int i = 0; i < kUdxCharSpacings; ++i) {
              uint8_t flag;
              int32_t x, y;
              if (in->ReadU8(&flag) || p->ReadCoord(&x) || p->ReadCoord(&y)) return kRead;
            }
          return 0;
        }
        case 6: {
          int32_t o = at();
          uint16_t n;
          // The limit keeps a bad count from being listed as tabs; zero is accepted and gives just
          // the count row.
          if (in->ReadU16(&n) || n > kUdxParagraphTabs) return kRead;
          Row c(o, 230);
          level.Emit(c.Text("%hu", n));
          for (uint16_t i = 0; i < n; ++i) {
            o = at();
            int32_t position;
            uint8_t a;
            if (p->ReadCoord(&position) || in->ReadU8(&a)) return kRead;
            Row t(o, 212, i);
            level.Emit(t.Text("%" PRId32, position).Text("%u", static_cast<unsigned>(a)));
          }
          return 0;
        }
        case 7: {
          int32_t o = at();
          uint8_t on, flags = 0;
          if (in->ReadU8(&on)) return kRead;
          Row g(o, 232);
          level.Emit(g.Group());
          Row b(o, 233);
          level.Emit(b.Code(on ? 18 : 19));
          // When the byte is zero, nothing further is read from this group.
          if (!on) return 0;
          if (p->Wide() && in->ReadU8(&flags)) return kRead;
          Row bg(at(), 234);
          level.Emit(bg.Group());
          // A nonzero flags byte means three font references instead of one. The byte is stored in
          // wide files only, so in the others flags is 0 and one reference is read.
          for (int32_t i = 0; i < (flags ? 3 : 1); ++i)
            if (fontRow(200)) return kRead;
          if (coordRow(190)) return kRead;
          o = at();
          uint16_t code;
          if (in->ReadU16(&code)) return kRead;
          Row c(o, 235);
          const char ch = code >= 32 && code < 127 ? static_cast<char>(code) : '?';
          level.Emit(c.Text("%c", ch).Text("%hu", code));
          Row off(at(), 220);
          level.Emit(off.Group());
          if (pointRow(212) || angleRow(161)) return kRead;
          return styleRow();
        }
        case 8: {
          Row g(at(), 236);
          level.Emit(g.Group());
          return rect(237);
        }
        case 9: {
          int32_t o = at();
          uint8_t on, kind = 0;
          if (in->ReadU8(&on)) return kRead;
          Row g(o, 241);
          level.Emit(g.Group());
          Row d(o, 242);
          level.Emit(d.Code(on ? 18 : 19));
          // The byte and three values found in wide files are read to get to the last coordinate,
          // and are not shown.
          if (p->Wide()) {
            int32_t values[3];
            if (in->ReadU8(&kind) || in->Read32(values, 3)) return kRead;
          }
          return coordRow(243);
        }
        case 10: {
          // The 32-bit extra: read past, shown as its flag.
          int32_t o = at();
          uint8_t on;
          // This group is accepted in wide files alone; elsewhere it is an error.
          if (!p->Wide() || in->ReadU8(&on)) return kRead;
          Row x(o, 243);
          level.Emit(x.Code(on ? 18 : 19));
          if (!on) return 0;
          // Behind the font and its size come a point of 8 bytes, an angle of 4 and a word of 4,
          // which makes the 16.
          const int32_t refs = FontRefs(16);
          for (int32_t i = 0; i < refs; ++i)
            if (fontRow(200)) return kRead;
          int32_t extra;
          return coordRow(190) || pointRow(212) || angleRow(161) || in->ReadI32(&extra) ? kRead : 0;
        }
        default: return -1;
      }
    });
  }

  // The number of font references of a 32-bit font record that fills the
  // rest of its group but for `after` bytes (one in 16-bit files).
  int32_t FontRefs(int32_t after) {
    // Without wide records or a known end of the field there is nothing to measure, so one
    // reference is assumed.
    if (!p->Wide() || p->FieldEnd() < 0) return 1;
    // Three 2-byte references and a 4-byte size take 10 bytes. With 16 bytes to follow, 26 bytes
    // left means three references, while 22 left means one.
    return p->FieldEnd() - in->Tell() == after + 6 + 4 ? 3 : 1;
  }

  // --- The index list and its chunks.  Positions are those of the
  // untagged layout: the entry-size words of 32-bit entries are skipped
  // and not counted.

  int32_t IndexList(Level& level) {
    // Row kind by slot number, from slot 1 on; entry 0 is a filler so that the slot can be used as
    // the index. These kinds are the ones IndexChunk switches on.
    static const int32_t kSlotRow[10] = {0, 35, 33, 36, 34, 30, 29, 37, 31, 32};
    std::vector<Row> rows;
    for (int32_t slot = 1; slot <= 9; ++slot)
      if (int32_t at = Slot(slot)) rows.emplace_back(at, kSlotRow[slot]).Open();
    const auto& pages = v.tables->pages;
    // Each page with a layer index of its own adds a row, with the page number counted from 1 as
    // text and index.
    for (size_t i = 0; i < pages.size(); ++i)
      if (pages[i].layerIndex > 0) {
        Row row(pages[i].layerIndex, 32, static_cast<int32_t>(i + 1));
        rows.push_back(row.Text("%d", static_cast<int>(i + 1)).Open());
      }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return a.header.offset < b.header.offset; });
    for (Row& row : rows) {
      // As in Root, the rows have moved since they were built and must point at their own buffers
      // again.
      for (int i = 0; i < 8; ++i) row.fields.texts[i] = row.buffers[i];
      level.Emit(row);
    }
    return 0;
  }

  // The entry-size word of a 32-bit index entry: the end of the entry, or
  // -1 in 16-bit files.
  int32_t EntryStart(int32_t need, int32_t* end) {
    *end = -1;
    if (!v.parser->Wide()) return 0;
    uint16_t size;
    // An entry shorter than the fields about to be read is refused. A longer one is fine: with 16
    // bytes needed and a size of 20, EntryEnd later skips the last 4.
    if (in->ReadU16(&size) || size < need) return kRead;
    *end = in->Tell() + size;
    return 0;
  }
  // With -1 there was no size word, so the stream already stands at the next entry and is left
  // alone.
  int32_t EntryEnd(int32_t end) { return end >= 0 ? in->SeekTo(end) : 0; }

  // An offset value: its text and, unless unset, the link to it.
  static Row& Offset(Row& row, int32_t value) { return value > 0 ? row.Text("%" PRId32, value).Link(value) : row.Text("%" PRId32, value); }

  int32_t IndexChunk(Level& level, const BmxListRow& parent) {
    // Skips the 8-byte chunk header. Row places are worked out from here rather than taken from
    // the stream, which also passes over the size words.
    int32_t data = parent.offset + 8;
    uint16_t count;
    switch (parent.kind) {
      case 35: {  // master index
        uint16_t kind, slots;
        if (in->DescendChunk(BMX_CK_IXMR, parent.offset) || in->ReadU16(&kind) || in->ReadU16(&slots) ||
            in->ReadU16(&count) || static_cast<int64_t>(count) * 6 > in->Left())
          return kRead;
        // Two 2-byte fields come before the count, so it lies 4 bytes in and the entries start at
        // 6.
        Row c(data + 4, 292);
        level.Emit(c.Text("%hu", count));
        for (int32_t i = 0; i < count; ++i) {
          uint16_t slot;
          int32_t at;
          if (in->ReadU16(&slot) || in->ReadI32(&at)) return kRead;
          // Slots 1 to 8 give kinds 264 to 271, slot 10 gives 272, slots 15 to 23 give 273 to 281,
          // and the rest share 282. Slot 3 is shown as 266.
          int32_t kind = slot >= 1 && slot <= 8 ? 263 + slot : slot == 10 ? 272 : slot >= 15 && slot <= 23 ? 258 + slot : 282;
          Row r(data + 6 + 6 * i, kind);
          level.Emit(Offset(r, at));
        }
        return 0;
      }
      case 33: {  // page index
        if (in->DescendChunk(BMX_CK_IXPG, parent.offset) || in->ReadU16(&count) ||
            static_cast<int64_t>(count) * 16 > in->Left())
          return kRead;
        Row c(data, 292);
        level.Emit(c.Text("%hu", count));
        for (int32_t i = 0; i < count; ++i) {
          int32_t end, w[4];
          if (EntryStart(16, &end) || in->Read32(w, 4) || EntryEnd(end)) return kRead;
          // Four 4-byte offsets make 16 bytes for each entry, after the 2-byte count. Entry 2, the
          // third one, is at data + 34.
          int32_t at = data + 2 + 16 * i;
          Row g(at, 291);
          level.Emit(g.Group().Text("%d", static_cast<int>(i + 1)));
          Row first(at, 283), second(at + 4, 293), third(at + 8, 294), link(at + 12, 290);
          level.Emit(Offset(first, w[0]));
          // An offset of 0 or -1 is unset.
          level.Emit(w[1] <= 0 ? second.Code(kCodeUnknown) : Offset(second, w[1]));
          level.Emit(w[2] <= 0 ? third.Code(kCodeNone) : Offset(third, w[2]));
          level.Emit(Offset(link, w[3]));
        }
        return 0;
      }
      case 32: {  // layer index of a page
        uint16_t page;
        // An entry has two 4-byte offsets and a text of varying length between them, so 10 bytes
        // is the least it can take. The exact reads in the loop do the rest of the checking.
        if (in->DescendChunk(BMX_CK_IXLR, parent.offset) || in->ReadU16(&count) || in->ReadU16(&page) ||
            static_cast<int64_t>(count) * 10 > in->Left())
          return kRead;
        Row c(data, 292), pg(data + 2, 298);
        level.Emit(c.Text("%hu", count));
        level.Emit(pg.Text("%hu", page));
        int32_t at = data + 4;
        for (int32_t i = 0; i < count; ++i) {
          int32_t end, offset, link;
          char name[50] = {};
          char* big = nullptr;
          if (EntryStart(10, &end) || in->ReadI32(&offset)) return kRead;
          // The text's stored length is found by comparing the position before and after reading
          // it, because the buffer holds just the first 49 characters.
          int32_t before = in->Tell();
          if (in->ReadText(name, sizeof(name) - 1, &big)) return kRead;
          delete[] big;
          int32_t textBytes = in->Tell() - before;
          if (in->ReadI32(&link) || EntryEnd(end)) return kRead;
          Row g(at, 284), o(at, 288), n(at + 4, 289), l(at + 4 + textBytes, 290);
          level.Emit(g.Group().Text("%d", static_cast<int>(i + 1)));
          level.Emit(Offset(o, offset));
          level.Emit(n.Text("%.49s", name));
          level.Emit(Offset(l, link));
          // Entries vary in length, so the place is carried along instead of multiplied. A text
          // that takes 7 bytes moves it on by 15.
          at += 8 + textBytes;
        }
        return 0;
      }
      case 34:    // procedure index
      case 31: {  // embedded items
        bool procs = parent.kind == 34;
        // The two indexes have the same form: a 4-byte offset followed by a second offset (8 bytes
        // in all) or by a 2-byte kind (6 bytes).
        int32_t entry = procs ? 8 : 6;
        if (in->DescendChunk(procs ? BMX_CK_IXPC : BMX_CK_IXEF, parent.offset) || in->ReadU16(&count) ||
            static_cast<int64_t>(count) * entry > in->Left())
          return kRead;
        Row c(data, 292);
        level.Emit(c.Text("%hu", count));
        for (int32_t i = 0; i < count; ++i) {
          int32_t end, a, b = 0;
          uint16_t kind = 0;
          if (EntryStart(entry, &end) || in->ReadI32(&a) || (procs ? in->ReadI32(&b) : in->ReadU16(&kind)) ||
              EntryEnd(end))
            return kRead;
          int32_t at = data + 2 + entry * i;
          Row g(at, procs ? 295 : 285);
          level.Emit(g.Group().Text("%d", static_cast<int>(i + 1)));
          Row first(at, procs ? 290 : 286), second(at + 4, procs ? 296 : 287);
          level.Emit(Offset(first, a));
          if (procs)
            level.Emit(Offset(second, b));
          else
            level.Emit(second.Code(kind == 0 ? 98 : kind == 9 ? 100 : kind == 17 ? 99 : kind == 33 ? 101 : kCodeUnknown));
        }
        return 0;
      }
      case 30:
      case 29:
      case 37:
      case 36: {  // table lists
        // 4 is the entry size where the file stores none; wide files give theirs, and less than 4
        // is refused because each entry starts with a 4-byte offset.
        uint16_t entrySize = 4, table;
        if (in->DescendChunk(BMX_CK_IXTL, parent.offset) || in->ReadU16(&count) ||
            (v.parser->Wide() && in->ReadU16(&entrySize)) || in->ReadU16(&table) || entrySize < 4 ||
            static_cast<int64_t>(count) * entrySize > in->Left())
          return kRead;
        Row c(data, 292), list(data + 2, 297);
        level.Emit(c.Text("%hu", count));
        // The name of the list follows from the parent's kind, not from the table number that was
        // just read.
        level.Emit(list.Code(parent.kind == 30 ? 103 : parent.kind == 29 ? 102 : parent.kind == 37 ? 189 : 104));
        for (int32_t i = 0; i < count; ++i) {
          int32_t at;
          // An entry larger than its offset has the remaining bytes skipped, so that the next read
          // starts at the next entry.
          if (in->ReadI32(&at) || (entrySize > 4 && in->SeekTo(in->Tell() + entrySize - 4))) return kRead;
          Row r(data + 4 + 4 * i, parent.kind == 36 ? 293 : 283);
          r.Text("%d", static_cast<int>(i + 1));
          // The entry number is already in the row as a text, so the code goes into position 1 and
          // the row holds both.
          if (parent.kind == 36 && at == -1)
            r.Code(kCodeUnknown);
          else
            Offset(r, at);
          level.Emit(r);
        }
        return 0;
      }
      default: return kRead;
    }
  }

  // --- The information list: its keyword and comment texts.
  int32_t InfoList(Level& level, const BmxListRow& parent) {
    if (in->DescendList(BMX_CK_INFO, parent.offset)) return kRead;
    const BmxRiffChunk* list = in->Top();
    // Added in 64 bits, since an unsigned size on top of the start may not fit in 32.
    int64_t end = static_cast<int64_t>(list->start) + list->size;
    // The first 4 bytes of a list are its type; the entries come after it.
    int32_t at = list->start + 4;
    int rows = 0;
    while (at + 8 <= end) {
      uint8_t tag[4];
      uint32_t size;
      if (in->SeekTo(at) || in->Read(tag, 4) || in->ReadU32(&size)) return kRead;
      int32_t kind = memcmp(tag, "IKEY", 4) == 0 ? 314 : memcmp(tag, "ICMT", 4) == 0 ? 313 : 316;
      Row row(at, kind);
      if (kind == 316) {
        // The tag is four bytes without a terminator, so the length is limited in the format.
        row.Text("%.4s", reinterpret_cast<const char*>(tag));
      } else {
        char text[50] = {};
        // At most 49 bytes go into the zero-filled buffer of 50, which leaves a terminator in
        // place.
        int32_t n = static_cast<int32_t>(std::min<uint32_t>(size, 49));
        if (static_cast<int64_t>(n) > in->Left() || in->Read(text, n)) return kRead;
        row.Text("%.49s", text);
      }
      level.Emit(row);
      ++rows;
      // A size past the list's end ends the walk (and would overflow the offset).
      const int64_t next = static_cast<int64_t>(at) + 8 + size + (size & 1);
      // Entries are padded to an even length: one at 100 with size 5 is followed by one at 100 + 8
      // + 5 + 1 = 114. The walk also stops when less than a full 8-byte header would be left.
      if (size > static_cast<uint32_t>(end) || next + 8 > end) break;
      at = static_cast<int32_t>(next);
    }
    // An empty list still gives one row, so that expanding it shows something.
    if (!rows) {
      Row none(parent.offset, 315);
      level.Emit(none);
    }
    return 0;
  }

  // --- The colour-profile record: eighteen 32-bit words.
  int32_t Ccmm(Level& level, const BmxListRow& parent) {
    uint32_t w[18];
    if (in->DescendChunk(BMX_CK_CCMM, parent.offset) || in->Read32(w, 18)) return kRead;
    int32_t at = parent.offset + 8;
    Row g(at, 299);
    level.Emit(g.Group());
    // Row for one plain word; word i lies 4 * i bytes into the record.
    auto word = [&](int i, int32_t kind) {
      Row r(at + 4 * i, kind);
      level.Emit(r.Text("%" PRIu32, w[i]));
    };
    word(0, 302);
    word(1, 303);
    Row rendering(at + 8, 304);
    level.Emit(rendering.Code(w[2] == 0 ? 107 : w[2] == 1 ? 105 : w[2] == 2 ? 106 : kCodeUnknown));
    Row space(at + 12, 305);
    level.Emit(space.Code(w[3] == 1 ? 108 : w[3] == 2 ? 109 : w[3] == 4 ? 110 : kCodeUnknown));
    Row matrix(at + 16, 309);
    level.Emit(matrix.Group());
    // Words 4 to 12 are shown as three rows of three. The last row has words 10 to 12 and lies at
    // at + 40.
    for (int k = 0; k < 3; ++k) {
      Row r(at + 16 + 12 * k, 306 + k);
      level.Emit(r.Text("%" PRIu32, w[4 + 3 * k]).Text("%" PRIu32, w[5 + 3 * k]).Text("%" PRIu32, w[6 + 3 * k]));
    }
    // Kinds for words 13 to 17. They do not run on in order, so they are listed one by one.
    const int32_t tail[5] = {310, 311, 312, 300, 301};
    for (int k = 0; k < 5; ++k) word(13 + k, tail[k]);
    return 0;
  }

  // --- The thumbnail: its clipboard format and packed bitmap.
  int32_t Thumbnail(Level& level, const BmxListRow& parent) {
    int32_t format;
    uint8_t info[40];
    if (in->DescendChunk(BMX_CK_DISP, parent.offset) || in->ReadI32(&format) || in->Read(info, 40)) return kRead;
    int32_t at = parent.offset + 8;
    Row f(at, 53);
    level.Emit(f.Text("%" PRId32, format));
    Row bitmap(at + 4, 54), header(at + 4, 55);
    level.Emit(bitmap.Group());
    level.Emit(header.Group());
    // Puts a value together from single bytes, lowest first, so the result does not depend on the
    // machine. The top byte is made unsigned before the shift, which keeps it out of the sign bit
    // of an int.
    auto u32 = [&](int o) { return static_cast<uint32_t>(info[o] | info[o + 1] << 8 | info[o + 2] << 16 | static_cast<uint32_t>(info[o + 3]) << 24); };
    auto u16 = [&](int o) { return static_cast<uint16_t>(info[o] | info[o + 1] << 8); };
    // Places of the eleven header fields. Those at 12 and 14 are two bytes wide, and so they are
    // read with u16 below.
    const int offsets[11] = {0, 4, 8, 12, 14, 16, 20, 24, 28, 32, 36};
    for (int k = 0; k < 11; ++k) {
      Row r(at + 4 + offsets[k], 56 + k);
      if (k == 3 || k == 4)
        r.Text("%u", static_cast<unsigned>(u16(offsets[k])));
      else
        r.Text("%" PRId32, static_cast<int32_t>(u32(offsets[k])));
      level.Emit(r);
    }
    uint32_t bits = u16(14), used = u32(32);
    // A stored colour count wins. Without one, a depth of 1 to 8 bits implies a full palette, so 4
    // bits gives 16 colours. Greater depths give 0, which means no palette row.
    uint32_t colours = used ? used : bits >= 1 && bits <= 8 ? 1u << bits : 0;
    int32_t table = at + 4 + 40;
    if (colours) {
      // One palette entry is read and shown as a sample of the table, with one row for each of its
      // four bytes.
      uint8_t e[4];
      if (in->Read(e, 4)) return kRead;
      Row t(table, 67);
      level.Emit(t.Group());
      for (int k = 0; k < 4; ++k) {
        Row r(table + k, 68 + k);
        level.Emit(r.Text("%u", static_cast<unsigned>(e[k])));
      }
    }
    // The bitmap data follows the palette, 4 bytes for each colour, so 16 colours put it 64 bytes
    // on. The cap of 256 keeps a wild count from overflowing the product. The row has a place but
    // no value.
    Row b(table + 4 * static_cast<int32_t>(std::min<uint32_t>(colours, 256)), 72);
    level.Emit(b);
    return 0;
  }

  // --- An "imag" list: its "info" chunk and the header of its data.
  int32_t Image(Level& level, const BmxListRow& parent) {
    if (in->DescendList(BMX_CK_IMAG, parent.offset) || in->DescendChunk(BMX_CK_IMAG_INFO, -1)) return kRead;
    int32_t infoAt = in->Top()->start - 8;
    uint16_t format = 0, encoding = 0;
    int32_t size = 0, total = 0;
    int32_t fieldAt = -1;
    int32_t e = p->ReadGroups({1}, [&](int tag) -> int32_t {
      if (tag != 1) return -1;
      // Taken inside the group, so it lies behind any tag. The rows below add the sizes of the
      // fields to it.
      fieldAt = in->Tell();
      return in->ReadU16(&format) || in->ReadU16(&encoding) || in->ReadI32(&size) || in->ReadI32(&total) ? kRead : 0;
    });
    // The info chunk has to be closed before the data chunk next to it in the list can be opened.
    if (e || in->AscendChunk(BMX_CK_IMAG_INFO)) return kRead;
    auto formatCode = [](uint16_t f) { return f == 8 ? 48 : f == 16 ? 49 : f == 32 ? 50 : kCodeUnknown; };
    Row info(infoAt, 402), f(fieldAt, 403), enc(fieldAt + 2, 404), stored(fieldAt + 4, 405), all(fieldAt + 8, 406);
    level.Emit(info.Group());
    level.Emit(f.Code(formatCode(format)));
    level.Emit(enc.Text("%hd", static_cast<int16_t>(encoding)));
    level.Emit(stored.Text("%" PRId32, size));
    level.Emit(all.Text("%" PRId32, total));
    if (in->DescendChunk(BMX_CK_IMAG_DATA, -1)) return kRead;
    Row data(in->Top()->start - 8, 407);
    level.Emit(data.Group());
    if (p->Wide()) {
      // The data is one long tagged field: tag and a 32-bit size.
      uint8_t tag;
      uint32_t tagSize;
      if (in->ReadU8(&tag) || in->ReadU32(&tagSize)) return kRead;
    }
    // In a wide file this is behind the 5 bytes of tag and size, so the header rows point at the
    // bitmap itself.
    int32_t head = in->Tell();
    char signature[3] = {};
    uint32_t fileSize = 0, bitsAt = 0;
    uint16_t reserved1 = 0, reserved2 = 0;
    if (in->Read(signature, 2) || in->ReadU32(&fileSize) || in->ReadU16(&reserved1) || in->ReadU16(&reserved2) ||
        in->ReadU32(&bitsAt))
      return kRead;
    // The file header has fields of 2, 4, 2, 2 and 4 bytes, which gives the places 0, 2, 6, 8 and
    // 10 and a length of 14.
    Row header(head, 408), sig(head, 409), sz(head + 2, 410), r1(head + 6, 411), r2(head + 8, 412),
        bits(head + 10, 413);
    level.Emit(header.Group());
    // A zero byte would end the text early, so it is shown as a question mark.
    level.Emit(sig.Text("%c%c", signature[0] ? signature[0] : '?', signature[1] ? signature[1] : '?'));
    level.Emit(sz.Text("%" PRIu32, fileSize));
    level.Emit(r1.Text("%hu", reserved1));
    level.Emit(r2.Text("%hu", reserved2));
    level.Emit(bits.Text("%" PRIu32, bitsAt));
    Row kind(head + 14, 414), again(head + 14, 415);
    level.Emit(kind.Group());
    // The format is the one read from the info chunk; nothing is read from the bitmap behind its
    // file header.
    level.Emit(again.Code(formatCode(format)));
    return 0;
  }

  // --- Arrowheads of table 6 and fonts of table 7.
  int32_t Arrowheads(Level& level) {
    const auto& offsets = v.tables->arrowOffsets;
    for (size_t i = 0; i < offsets.size(); ++i) {
      BmxPath path;
      int32_t extra = 0;
      // Each entry is found by its own offset, so they may lie in any order. One bad entry ends
      // the listing with kRead, after the rows of those before it.
      if (in->SeekTo(offsets[i])) return kRead;
      int32_t e = p->ReadGroups({1}, [&](int tag) -> int32_t {
        if (tag != 1) return -1;
        return p->ReadPath(&path) || p->ReadCoord(&extra) ? kRead : 0;
      });
      if (e) return kRead;
      int32_t at = offsets[i];
      Row g(at, 420);
      level.Emit(g.Group().Text("%d", static_cast<int>(i + 1)));
      int32_t width = v.coordSize == 2 ? 2 : 4;
      Row count(at, 137);
      level.Emit(count.Group().Text("%d", static_cast<int>(path.points.size())));
      for (size_t k = 0; k < path.points.size(); ++k) {
        Row pt(at + 2 + static_cast<int32_t>(k) * 2 * width, 138, static_cast<int32_t>(k));
        level.Emit(pt.Text("%d", static_cast<int>(path.points[k].x)).Text("%d", static_cast<int>(path.points[k].y)));
      }
      int32_t n = static_cast<int32_t>(path.points.size());
      // The extra value follows the count, the points and one more byte for each point. Five
      // points with 2-byte coordinates put it at at + 2 + 5 * 5 = at + 27.
      Row ex(at + 2 + n * (2 * width + 1), 421);
      level.Emit(ex.Text("%" PRId32, extra));
    }
    return 0;
  }

  // Reads the font table's list afresh and moves the stream. Without a font slot the result is
  // empty, which callers take as "no fonts".
  std::vector<int32_t> FontOffsets() {
    std::vector<int32_t> offsets;
    if (int32_t at = Slot(BMX_SLOT_FONTS)) p->ReadTableList(at, &offsets);
    return offsets;
  }

  // Names a style made up of one single bit: 0 gives 149, 1 gives 150, 8 gives 153 and 16 gives
  // 154, up to 167 for bit 17. Combined bits, such as 3, have no name and give the unknown code.
  static int32_t StyleCode(uint32_t v) {
    if (v == 0) return 149;
    if (v == 1) return 150;
    if (v == 2) return 151;
    if (v == 4) return 152;
    if (v == 8) return 153;
    for (int bit = 4; bit < 18; ++bit)
      if (v == (1u << bit)) return 150 + bit;
    return kCodeUnknown;
  }

  int32_t Fonts(Level& level) {
    std::vector<int32_t> offsets = FontOffsets();
    const auto& fonts = v.tables->fonts;
    // Offsets and font records belong together by position, so the loop stops at the end of the
    // shorter list.
    for (size_t i = 0; i < offsets.size() && i < fonts.size(); ++i) {
      int32_t at = offsets[i];
      uint32_t style = fonts[i].style;
      Row g(at, 343);
      level.Emit(g.Group().Text("%d", static_cast<int>(i + 1)));
      Row word(at, 344);
      level.Emit(word.Group());
      Row name(at, 346);
      level.Emit(name);
      // The face name's stored length (a 32-bit entry's tag header first).
      int16_t length = 0;
      // The style comes after a name of varying length, so this length is read to find its place.
      // The font's values themselves come from the table set.
      if (in->SeekTo(at + (p->Wide() ? kBmxTagHeader : 0)) || in->ReadI16(&length) || length < 0) return kRead;
      int32_t styleAt = at + 2 + length;
      // Cuts a field out of the style word, given its lowest bit and its width. Bits 27 and 28
      // hold the weight, three 3-bit fields start at 24, 21 and 18, and the lowest 18 bits are the
      // rest.
      auto range = [&](int low, int bits) { return (style >> low) & ((1u << bits) - 1); };
      uint32_t weight = range(27, 2);
      Row w(styleAt, 347);
      level.Emit(w.Code(weight == 0 ? 141 : weight == 1 ? 139 : weight == 2 ? 140 : kCodeUnknown));
      int kind = 348;
      for (int low : {24, 21, 18}) {
        uint32_t f = range(low, 3);
        Row r(styleAt, kind++);
        level.Emit(r.Code(f <= 6 ? 142 + static_cast<int32_t>(f) : kCodeUnknown));
      }
      Row rest(styleAt, 351);
      level.Emit(rest.Code(StyleCode(range(0, 18))));
      Row cls(styleAt + 4, 345);
      level.Emit(cls.Group());
      // Ten one-byte rows behind the 4-byte style word. They mark places and carry no value.
      for (int k = 0; k < 10; ++k) {
        Row b(styleAt + 4 + k, 352 + k);
        level.Emit(b);
      }
    }
    return 0;
  }

  // --- Tables 15, 16, 17 and 20 from the table set (16-bit entry layout).
  int32_t Table(Level& level, const BmxListRow& parent) {
    const BmxReadTables& t = *v.tables;
    int32_t at = parent.offset + 8;
    // Emits the count and moves past its 2 bytes, so that at then stands at the first entry. Each
    // case below has to move it on by the stored size of its entries.
    auto countRow = [&](int32_t kind, size_t n) {
      Row c(at, kind);
      level.Emit(c.Text("%d", static_cast<int>(n)));
      at += 2;
    };
    switch (parent.kind) {
      case BMX_ROW_TABLE15: {
        countRow(368, t.outlines.size());
        for (size_t i = 0; i < t.outlines.size(); ++i, at += 12) {
          Row g(at, 367);
          level.Emit(g.Group().Text("%d", static_cast<int>(i + 1)));
          for (int k = 0; k < 6; ++k) {
            // Six 2-byte numbers make up the 12 bytes of an entry.
            Row r(at + 2 * k, 369 + k);
            level.Emit(r.Text("%hd", t.outlines[i].refs[k]));
          }
        }
        return 0;
      }
      case BMX_ROW_TABLE15 + 1: {
        countRow(375, t.outlineAttrs.size());
        for (size_t i = 0; i < t.outlineAttrs.size(); ++i, at += 2) {
          // Two bytes packed in one value. For 0x2111 the first byte 0x11 gives codes 168 and 171;
          // in the second, 0x21, the low half gives 174 and the high half 178.
          uint8_t first = t.outlineAttrs[i] & 0xFF, second = t.outlineAttrs[i] >> 8;
          Row g(at, 376);
          level.Emit(g.Group().Text("%d", static_cast<int>(i + 1)));
          Row a(at, 377);
          const int bits[5] = {1, 2, 4, 16, 32};
          for (int k = 0; k < 5; ++k)
            if (first & bits[k]) a.Code(168 + k);
          level.Emit(a);
          Row low(at + 1, 378), high(at + 1, 379);
          level.Emit(low.Code((second & 0x0F) == 1 ? 174 : (second & 0x0F) == 2 ? 175 : kCodeUnknown));
          level.Emit(high.Code((second & 0xF0) == 16 ? 177 : (second & 0xF0) == 32 ? 178 : kCodeUnknown));
        }
        return 0;
      }
      case BMX_ROW_TABLE15 + 2: {
        countRow(417, t.arrowPairs.size());
        for (size_t i = 0; i < t.arrowPairs.size(); ++i, at += 4) {
          Row g(at, 416);
          level.Emit(g.Group().Text("%d", static_cast<int>(i + 1)));
          for (int k = 0; k < 2; ++k) {
            // The low half is the first arrowhead and the high half the second. Numbers count from
            // 1, so 0 has no link.
            int32_t n = static_cast<int32_t>(k ? t.arrowPairs[i] >> 16 : t.arrowPairs[i] & 0xFFFF);
            Row r(at + 2 * k, 418 + k);
            int32_t link = n >= 1 && n <= static_cast<int32_t>(t.arrowOffsets.size()) ? t.arrowOffsets[static_cast<size_t>(n - 1)] : -1;
            level.Emit(r.Text("%hd", static_cast<int16_t>(n)).Link(link));
          }
        }
        return 0;
      }
      case BMX_ROW_TABLE15 + 3: {
        // Screens: type, first value, second value (u32), angle, flag; a
        // named spot function's name follows, which the table keeps only
        // as an atom.
        countRow(394, t.screens.size());
        for (size_t i = 0; i < t.screens.size(); ++i, at += 13) {
          const BmxReadScreen& sc = t.screens[i];
          Row g(at, 395);
          level.Emit(g.Group().Text("%d", static_cast<int>(i + 1)));
          Row type(at, 396), first(at + 2, 397), angle(at + 8, 399), flag(at + 12, 400);
          level.Emit(type.Code(sc.type >= 0 && sc.type <= 3 ? 185 + sc.type : kCodeUnknown));
          level.Emit(first.Text("%hd", sc.first));
          char fixed[kBmxListTextSize];
          BmxListFormatFixed(sc.angle, fixed, sizeof fixed);
          level.Emit(angle.Text("%s", fixed));
          level.Emit(flag.Code(sc.flag ? 18 : 19));
          // The second value is shown for type 3 alone; for other types the bytes at at + 4 get no
          // row.
          if (sc.type == 3) {
            Row spot(at + 4, 401);
            level.Emit(spot.Text("%hu", sc.second));
          }
        }
        return 0;
      }
      case BMX_ROW_TABLE15 + 4: {
        countRow(380, t.pens.size());
        for (size_t i = 0; i < t.pens.size(); ++i) {
          const BmxReadPen& pen = t.pens[i];
          Row g(at, 381);
          level.Emit(g.Group().Text("%d", static_cast<int>(i + 1)));
          Row w(at, 382), second(at + 2, 383), angle(at + 4, 384), m(at + 8, 385);
          level.Emit(w.Text("%" PRId32, pen.width));
          level.Emit(second.Text("%hd", pen.second));
          char fixed[kBmxListTextSize];
          BmxListFormatFixed(pen.angle, fixed, sizeof fixed);
          level.Emit(angle.Text("%s", fixed));
          for (int k : {0, 3, 1, 4, 2, 5}) m.Text("%G", pen.transform.m[k]);
          level.Emit(m);
          // A pen's length depends on its matrix: an identity takes 2 bytes after the first 8,
          // another one 50. Two identity pens are thus 10 bytes apart. The matrix is shown in
          // either case.
          at += 8 + (XfIsIdentity(&pen.transform) ? 2 : 50);
        }
        return 0;
      }
      case BMX_ROW_TABLE15 + 6: {
        countRow(317, t.colours.size());
        for (size_t i = 0; i < t.colours.size(); ++i) {
          const ColourRecord& c = t.colours[i];
          Row g(at, 318), model(at, 319), palette(at + 1, 320), parts(at + 2, 321);
          level.Emit(g.Group().Text("%hd", static_cast<int16_t>(i + 1)));
          int m = c.model;
          level.Emit(model.Code(m >= 1 && m <= 9 ? 119 + m : m == 11 ? 129 : m == 12 ? 130 : kCodeUnknown));
          int k = c.paletteType;
          level.Emit(palette.Code(k >= 1 && k <= 8 ? 130 + k : kCodeUnknown));
          level.Emit(parts.Group());
          // The components in their stored order: (row kind, stored offset,
          // value).
          struct Part {
            int32_t kind, offset, value;
          };
          std::vector<Part> list;
          // Some models keep 16-bit values in the four component bytes, low byte first; both pairs
          // are prepared here for the cases that need them.
          int16_t s0 = static_cast<int16_t>(c.c[0] | c.c[1] << 8), s1 = static_cast<int16_t>(c.c[2] | c.c[3] << 8);
          int32_t size = 4;
          switch (m) {
            case CLR_MODEL_SPOT: list = {{322, 0, s0}, {323, 2, s1}}; break;
            case CLR_MODEL_CMYK:
            case CLR_MODEL_CMYK255: list = {{324, 0, c.c[0]}, {325, 1, c.c[1]}, {326, 2, c.c[2]}, {327, 3, c.c[3]}}; break;
            case CLR_MODEL_CMY: list = {{324, 0, c.c[0]}, {325, 1, c.c[1]}, {326, 2, c.c[2]}}; break;
            case CLR_MODEL_RGB:
              // The stored order is the reverse of the one in memory, so component 2 is shown
              // first, at offset 0.
              list = {{328, 0, c.c[2]}, {329, 1, c.c[1]}, {330, 2, c.c[0]}};
              size = 3;
              break;
            case CLR_MODEL_HSB: list = {{331, 0, s0}, {332, 2, c.c[2]}, {333, 3, c.c[3]}}; break;
            case CLR_MODEL_HLS: list = {{331, 0, s0}, {334, 2, c.c[2]}, {332, 3, c.c[3]}}; break;
            case CLR_MODEL_BW:
              list = {{335, 0, static_cast<int32_t>(c.c[0] | c.c[1] << 8 | c.c[2] << 16 | static_cast<uint32_t>(c.c[3]) << 24)}};
              size = 1;
              break;
            case CLR_MODEL_GREY:
              list = {{339, 0, c.c[0]}};
              size = 1;
              break;
            // For a model without a case the component list stays empty and at moves on by just
            // the two leading bytes.
            default: size = 0; break;
          }
          for (const Part& part : list) {
            Row r(at + 2 + part.offset, part.kind);
            level.Emit(r.Text("%" PRId32, part.value));
          }
          at += 2 + size;
        }
        return 0;
      }
      case BMX_ROW_TABLE15 + 5: {
        countRow(364, t.dashes.size());
        for (size_t i = 0; i < t.dashes.size(); ++i) {
          const BmxReadDash& d = t.dashes[i];
          Row g(at, 363);
          level.Emit(g.Group().Text("%d", static_cast<int>(i + 1)));
          Row c(at, 365);
          level.Emit(c.Text("%hu", d.count));
          // At most ten lengths are listed, and the same limit is used below to move on to the
          // next entry.
          for (int k = 0; k < d.count && k < 10; ++k) {
            Row r(at + 2 + 2 * k, 366);
            level.Emit(r.Text("%hd", d.lengths[k]));
          }
          at += 2 + 2 * std::min<int32_t>(d.count, 10);
        }
        return 0;
      }
      default: return kRead;
    }
  }

  // --- A procedure's instructions; a lens entry's record.
  int32_t Procedure(Level& level, const BmxListRow& parent) {
    if (in->DescendChunk(BMX_CK_PROC, parent.offset)) return kRead;
    const BmxRiffChunk* chunk = in->Top();
    // The listing ends at the end-of-section instruction, or at the end of the chunk if there is
    // none. Nested blocks are collapsed as on a page.
    return Instructions(level, BMX_END_SECTION, chunk->start + static_cast<int32_t>(chunk->size));
  }

  int32_t LensEntry(Level& level, const BmxListRow& parent) {
    uint16_t kind, page, number;
    int32_t container, instruction;
    RECT box;
    if (in->DescendChunk(BMX_CK_PLNS, parent.offset) || in->ReadU16(&kind) || in->ReadU16(&page) ||
        in->ReadU16(&number) || in->ReadI32(&container) || in->ReadI32(&instruction) || p->ReadRect(&box))
      return kRead;
    int32_t at = parent.offset + 8;
    // Places follow from the field sizes: three of 2 bytes, two offsets of 4, then the box at 14.
    Row k(at, 388), pg(at + 2, 389), n(at + 4, 390), c(at + 6, 391), i(at + 10, 392), b(at + 14, 393);
    level.Emit(k.Code(kind == 2 ? 179 : kind == 4 ? 180 : kind == 9 ? 181 : kind == 11 ? 182 : kind == 12 ? 183
                      : kind == 13 ? 184 : kCodeUnknown));
    level.Emit(pg.Text("%hd", static_cast<int16_t>(page)));
    level.Emit(n.Text("%hd", static_cast<int16_t>(number)));
    level.Emit(Offset(c, container));
    level.Emit(Offset(i, instruction));
    level.Emit(b.Text("%d", static_cast<int>(box.left))
                   .Text("%d", static_cast<int>(box.top))
                   .Text("%d", static_cast<int>(box.right))
                   .Text("%d", static_cast<int>(box.bottom)));
    return 0;
  }

  // The list is read completely before the first row is emitted, so a read error gives no rows at
  // all.
  int32_t References(Level& level, const BmxListRow& parent) {
    std::vector<BmxReference> list;
    if (p->ReadReferenceList(parent.offset, &list)) return kRead;
    int32_t o = parent.offset + 8;
    Row count(o, 427);
    level.Emit(count.Text("%d", static_cast<int>(list.size())));
    o += 2;
    for (size_t i = 0; i < list.size(); ++i) {
      const BmxReference& ref = list[i];
      Row g(o, 425);
      g.Group().Text("%d", static_cast<int>(i + 1));
      level.Emit(g);
      Row kind(o, 426);
      level.Emit(kind.Code(ref.kind == 1 ? 190 : ref.kind == 2 ? 191 : ref.kind == 3 ? 192 : kCodeUnknown));
      Row table(o + 2, 428);
      int32_t t = ref.table;
      level.Emit(table.Code(t == 0 ? 193 : t == 4 ? 194 : t == 9 ? 195 : t == 11 ? 182 : t == 12 ? 183
                            : t == 13 ? 184 : kCodeUnknown));
      // An entry starts with two 2-byte fields. A procedure reference then holds a 2-byte number
      // and takes 6 bytes in all, the others a 4-byte offset and take 8. A procedure reference
      // first puts the next entry 6 bytes on.
      if (ref.kind == BMX_REF_PROCEDURE) {
        Row entry(o + 4, 429);
        int32_t link = -1;
        // The link is set when the table is that of the procedures and the number, counted from 1,
        // is in it; otherwise it stays -1.
        if (ref.table == BMX_TBL_PROCS && ref.value >= 1 &&
            ref.value <= static_cast<int32_t>(v.tables->procedureOffsets.size()))
          link = v.tables->procedureOffsets[static_cast<size_t>(ref.value - 1)];
        level.Emit(entry.Text("%hd", static_cast<int16_t>(ref.value)).Link(link));
        o += 6;
      } else {
        Row offset(o + 4, 430);
        level.Emit(offset.Text("%" PRId32, ref.value));
        o += 8;
      }
    }
    return 0;
  }
};

}  // namespace

void BmxListFormatFixed(int32_t value, char* out, int32_t size) {
  // Worked in 64 bits, so that the smallest 32-bit value can be negated.
  int64_t v = value;
  // The sign is written separately because the whole part may be zero: -500000 gives -0.500000,
  // where a plain division would lose the minus.
  const char* sign = v < 0 ? "-" : "";
  if (v < 0) v = -v;
  snprintf(out, static_cast<size_t>(size), "%s%" PRId64 ".%06" PRId64, sign, v / 1000000, v % 1000000);
}

// Lists the children of one row, or the root row if parent is null. A caller walks the file by
// handing rows it received back in as parents. Offset, index and kind are what the listing methods
// use from them.
int32_t BmxListRecords(BmxReader* reader, const BmxListRow* parent, uintptr_t user, BmxListCallback callback) {
  Lister l{};
  if (!callback || !BmxReaderGetView(reader, &l.v)) return kRead;
  l.in = l.v.in;
  l.p = l.v.parser;
  if (!parent) {
    Row root(0, l.v.byteOrder == BMX_BIG_ENDIAN ? BMX_ROW_FILE_BE : BMX_ROW_FILE_LE);
    root.Code(88).Open();
    // Position 2 marks the root row, unlike the 1 and 0 that Level passes. What the callback
    // returns is not used here.
    callback(user, 2, &root.header, &root.fields);
    return 0;
  }
  // The reader is shared, so its position and both nesting depths are saved before a listing moves
  // them.
  int32_t position = l.in->Tell();
  int32_t depth = l.in->Depth();
  int32_t ends = l.p->EndDepth();
  Level level{callback, user};
  int32_t r;
  // The literal kinds below are those set in RowKind and IndexList. A kind with no case ends in
  // kRead without any row.
  switch (parent->kind) {
    case BMX_ROW_FILE_LE:
    case BMX_ROW_FILE_BE: r = l.Root(level); break;
    case BMX_ROW_HEADER: r = l.Header(level); break;
    case BMX_ROW_IMAGE: r = l.Image(level, *parent); break;
    case BMX_ROW_PAGE: r = l.Page(level, *parent); break;
    case BMX_ROW_BLOCK_LAYER:
    case BMX_ROW_BLOCK_TEXT_OBJECT:
    case BMX_ROW_BLOCK_TEXT_GROUP:
    case BMX_ROW_BLOCK_TEXT_STREAM:
    case BMX_ROW_BLOCK_GROUP:
    case BMX_ROW_BLOCK_PARAGRAPH: r = l.BlockRows(level, *parent); break;
    case BMX_ROW_BEGIN_PAGE:
    case BMX_ROW_BEGIN_LAYER:
    case BMX_ROW_BEGIN_GROUP:
    case BMX_ROW_POLY_CURVE:
    case BMX_ROW_ELLIPSE:
    case BMX_ROW_RECTANGLE:
    // The other instructions with field rows: AddClippingRegion,
    // BeginTextGroup, DrawImage, DrawChars, SetCharStyle, SimpleWideText,
    // Set- and AddGlobalTransfo, BeginTextStream, TextFrame,
    // BeginParagraph, CharInfo, Characters, PushTint, PushMappingMode.
    case 81: case 87: case 90: case 91: case 102: case 103: case 104: case 106: case 107: case 109: case 111: case 112:
    case 114: case 115: case 116: case 118: r = l.Fields(level, *parent); break;
    case BMX_ROW_PAGE_REFS:
    case BMX_ROW_LAYER_REFS:
    case BMX_ROW_PROC_REFS: r = l.References(level, *parent); break;
    case BMX_ROW_PROCEDURE:
    case BMX_ROW_PROCEDURE_NESTED: r = l.Procedure(level, *parent); break;
    case BMX_ROW_LENS_ENTRY: r = l.LensEntry(level, *parent); break;
    case BMX_ROW_INDEX_LIST: r = l.IndexList(level); break;
    case 29: case 30: case 31: case 32: case 33: case 34: case 35: case 36: case 37:
      r = l.IndexChunk(level, *parent);
      break;
    case BMX_ROW_INFO_LIST: r = l.InfoList(level, *parent); break;
    case BMX_ROW_CCMM: r = l.Ccmm(level, *parent); break;
    case BMX_ROW_THUMBNAIL: r = l.Thumbnail(level, *parent); break;
    case BMX_ROW_ARROWHEADS: r = l.Arrowheads(level); break;
    case BMX_ROW_FONTS: r = l.Fonts(level); break;
    case BMX_ROW_TABLE15:
    case BMX_ROW_TABLE15 + 1:
    case BMX_ROW_TABLE15 + 2:
    case BMX_ROW_TABLE15 + 3:
    case BMX_ROW_TABLE15 + 4:
    case BMX_ROW_TABLE15 + 5:
    case BMX_ROW_TABLE15 + 6: r = l.Table(level, *parent); break;
    default: r = kRead; break;
  }
  // Listing methods may return in the middle of an instruction or chunk, so this runs after errors
  // too. The position is set last, once the nesting is back as it was.
  l.p->TrimEnds(ends);
  l.in->TrimTo(depth);
  l.in->SeekTo(position);
  return r;
}

int32_t BmxReaderList(BmxReader* reader, const BmxListRow* parent, uintptr_t user, BmxListCallback callback) {
  // Gives 100 for an invalid reader, a value apart from the kRead of a failed listing.
  if (!BmxReaderIsValid(reader)) return 100;
  return BmxListRecords(reader, parent, user, callback);
}
