// The record lister: root, header, page and block expansions, instruction
// fields at their untagged positions, reference lists, fixed values.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bmx/bmxlist.h"
#include "bmx/bmxreader.h"
#include "tests/bmx/reader/bmxbuild.h"

namespace {

// A copy of one listed row that outlives the callback. A row fills either texts or codes,
// depending on the mode of its fields, and the other vector stays empty.
struct Seen {
  int32_t position;
  BmxListRow row;
  std::vector<std::string> texts;
  std::vector<int32_t> codes;
  int32_t expandable, link;
  int32_t group = 0;
};

// Receives the rows of BmxReaderList one at a time. The user value carries the address of the
// caller's vector, and it is returned unchanged. Mode 1 means the fields are numeric codes; in
// other modes they are strings, copied here into std::string.
uintptr_t Collect(uintptr_t user, int32_t position, const BmxListRow* row, const BmxListFields* f) {
  auto* out = reinterpret_cast<std::vector<Seen>*>(user);
  Seen s{position, *row, {}, {}, f->expandable, f->link};
  s.group = f->group;
  for (int i = 0; i < f->count; ++i) {
    if (f->mode == 1)
      s.codes.push_back(f->codes[i]);
    else
      s.texts.emplace_back(f->texts[i]);
  }
  out->push_back(s);
  return user;
}

// Lists the children of a row, or the root when parent is null. The vector lives on this stack
// frame, which is enough because its address is used only during the call; the result code is
// optional.
std::vector<Seen> List(BmxReader* r, const BmxListRow* parent, int32_t* result = nullptr) {
  std::vector<Seen> rows;
  int32_t e = BmxReaderList(r, parent, reinterpret_cast<uintptr_t>(&rows), Collect);
  if (result) *result = e;
  return rows;
}

struct File {
  std::vector<uint8_t> bytes;
  int32_t group = 0;   // offset of the nested group's BeginGroup
  int32_t after = 0;   // offset of the PolyCurve after the group
  int32_t curve = 0;   // offset of the first PolyCurve
  int32_t procedure = 0;
};

// Builds a file with one page, one procedure and a reference list, and notes the offsets the tests
// compare with. coord is the coordinate size in bytes, 2 for the 16-bit form and 4 for the 32-bit
// form; be selects big-endian. The page holds a curve, a group with a curve and a nested group
// inside, and another curve after it.
File Make(int coord, bool be) {
  File f;
  BmxBuild b(coord, be);
  b.Header();
  int32_t page = b.Begin("page");
  b.BeginPage(1, 0, -10, 10, 10, -10);
  f.curve = b.Here();
  b.PolyCurve({{1, 2}, {3, 4}});
  // The group's fields sit in tag 1, and the tag, the tag list and the instruction are closed in
  // that order before the group's contents begin.
  f.group = b.Ins(BMX_BEGIN_GROUP);
  b.Tag(1);
  b.Rect(0, 1, 1, 0);
  b.U16(0);
  b.U32(0);
  b.U32(0xFFFFFFFFu);
  b.TagEnd();
  b.ListEnd();
  b.InsEnd();
  b.PolyCurve({{5, 5}});
  b.Simple(BMX_BEGIN_GROUP);  // a nested begin without fields still nests
  b.Simple(BMX_END_GROUP);
  // The first end closes the nested group and this one the outer group, so the curve that follows
  // is on the page's own level again.
  b.Simple(BMX_END_GROUP);
  f.after = b.Here();
  b.PolyCurve({{6, 6}});
  b.Simple(BMX_END_PAGE);
  b.End();
  f.procedure = b.Begin("proc");
  b.Simple(BMX_END_SECTION);
  b.End();
  // The procedure index: a count of 1, an entry size in the wide form only, then one entry whose
  // second value is the offset of the procedure written above. The reader needs it to turn
  // procedure number 1 into a place in the file.
  int32_t ixpc = b.Begin("ixpc");
  b.U16(1);
  if (b.Wide()) b.U16(kBmxIxpcEntrySize);
  b.U32(0xFFFFFFFFu);
  b.U32(static_cast<uint32_t>(f.procedure));
  b.End();
  // The page's reference list has two entries of different shape: a run is given by its 4-byte
  // offset, while a procedure is given by a table and a number of 2 bytes each.
  b.page1Link = b.Begin("rlst");
  b.U16(2);
  b.U16(BMX_REF_RUN);
  b.U16(0);
  b.U32(static_cast<uint32_t>(f.curve));
  b.U16(BMX_REF_PROCEDURE);
  b.U16(BMX_TBL_PROCS);
  b.U16(1);
  b.End();
  // The slot has to be added before Finish, which is handed the page offsets and completes the
  // file.
  b.extraSlots.push_back({BMX_SLOT_PROCS, ixpc});
  b.Finish({page});
  f.bytes = b.bytes;
  return f;
}

TEST(BmxLister, RootAndHeader) {
  for (bool be : {false, true}) {
    File f = Make(4, be);
    MemoryStream s(f.bytes);
    BmxReader* r = BmxReaderOpen(s.Get());
    ASSERT_NE(r, nullptr);
    auto root = List(r, nullptr);
    ASSERT_EQ(root.size(), 1u);
    // The root is a single row whose kind tells the byte order: 0 for little-endian, 1 for
    // big-endian.
    EXPECT_EQ(root[0].position, 2);
    EXPECT_EQ(root[0].row.kind, be ? 1 : 0);
    EXPECT_EQ(root[0].codes, std::vector<int32_t>{88});
    auto children = List(r, &root[0].row);
    ASSERT_GE(children.size(), 3u);
    EXPECT_EQ(children[0].position, 1);
    EXPECT_EQ(children[0].row.kind, BMX_ROW_HEADER);
    // The header chunk comes directly after the 12 bytes of file tag, size and form type.
    EXPECT_EQ(children[0].row.offset, 12);
    EXPECT_EQ(children[1].position, 0);
    EXPECT_EQ(children[1].row.kind, BMX_ROW_PAGE);
    EXPECT_EQ(children[1].row.index, 1);
    EXPECT_EQ(children[1].row.bounds.left, -10);
    EXPECT_EQ(children.back().row.kind, BMX_ROW_INDEX_LIST);
    auto header = List(r, &children[0].row);
    ASSERT_GE(header.size(), 5u);
    EXPECT_EQ(header[0].texts[0], "{Halvo Binary Meta File}");
    EXPECT_EQ(header[2].codes[0], be ? 9 : 8);
    EXPECT_EQ(header[3].codes[0], 16);
    BmxReaderClose(r);
  }
  // Without a reader the call returns 100 instead of listing anything.
  EXPECT_EQ(BmxReaderList(nullptr, nullptr, 0, Collect), 100);
}

TEST(BmxLister, PageListsBlocksCollapsed) {
  for (int coord : {2, 4}) {
    File f = Make(coord, false);
    MemoryStream s(f.bytes);
    BmxReader* r = BmxReaderOpen(s.Get());
    ASSERT_NE(r, nullptr);
    auto root = List(r, nullptr);
    auto children = List(r, &root[0].row);
    // page points into children, so that vector must stay unchanged while the pointer is used.
    const Seen* page = nullptr;
    for (const Seen& c : children)
      if (c.row.kind == BMX_ROW_PAGE) page = &c;
    ASSERT_NE(page, nullptr);
    auto rows = List(r, &page->row);
    std::vector<int32_t> kinds;
    for (const Seen& row : rows) kinds.push_back(row.row.kind);
    // 84 is the page's begin, 99 a curve, 78 a collapsed group and 95 the page's end. The curve
    // {5, 5} and the nested group are missing here because they belong to the collapsed row.
    EXPECT_EQ(kinds, (std::vector<int32_t>{84, 99, 78, 99, 95})) << coord;
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[2].row.offset, f.group);
    EXPECT_EQ(rows[3].row.offset, f.after);
    // Rows of a 16-bit file carry codeSign 1, those of a 32-bit file 0.
    EXPECT_EQ(rows[1].row.codeSign, coord == 2 ? 1 : 0);
    // The collapsed group lists its own instructions, nested ones collapsed.
    auto inside = List(r, &rows[2].row);
    kinds.clear();
    for (const Seen& row : inside) kinds.push_back(row.row.kind);
    // Opened, the group shows its begin (82), its curve, the nested group as another collapsed 78,
    // and its end (93).
    EXPECT_EQ(kinds, (std::vector<int32_t>{82, 99, 78, 93}));

    // PolyCurve fields at the positions of the untagged layout in both sizes.
    auto fields = List(r, &rows[1].row);
    ASSERT_EQ(fields.size(), 5u);
    // One coordinate takes 2 or 4 bytes, which is the only difference between the expected offsets
    // of the two forms.
    int32_t width = coord;
    EXPECT_EQ(fields[0].row.kind, 136);
    EXPECT_EQ(fields[0].row.offset, f.curve + 4);
    EXPECT_EQ(fields[1].row.kind, 137);
    EXPECT_EQ(fields[1].row.offset, f.curve + 5);
    // 4 bytes of instruction header, 1 of style and 2 of count put the first point at 7. The
    // second follows one point later: at 7 + 4 = 11 in the 16-bit form and at 7 + 8 = 15 in the
    // 32-bit form.
    EXPECT_EQ(fields[3].row.offset, f.curve + 5 + 2 + 2 * width);
    // 16-bit coordinates are shown multiplied by 254, so {3, 4} reads 762 and 1016; 32-bit ones
    // are shown as stored.
    EXPECT_EQ(fields[3].texts, (std::vector<std::string>{std::to_string(3 * (coord == 2 ? 254 : 1)),
                                                          std::to_string(4 * (coord == 2 ? 254 : 1))}));
    EXPECT_EQ(fields[4].row.kind, 126);
    // Behind both points and their two type bytes: 7 + 8 + 2 = 17 in the 16-bit form, 7 + 16 + 2 =
    // 25 in the 32-bit form.
    EXPECT_EQ(fields[4].row.offset, f.curve + 5 + 2 + 4 * width + 2);
    BmxReaderClose(r);
  }
}

TEST(BmxLister, ReferenceListsShowOffsetsAndEntries) {
  File f = Make(4, false);
  MemoryStream s(f.bytes);
  BmxReader* r = BmxReaderOpen(s.Get());
  ASSERT_NE(r, nullptr);
  auto root = List(r, nullptr);
  auto children = List(r, &root[0].row);
  const Seen* refs = nullptr;
  for (const Seen& c : children)
    if (c.row.kind == BMX_ROW_PAGE_REFS) refs = &c;
  ASSERT_NE(refs, nullptr);
  auto rows = List(r, &refs->row);
  // One row for the count, then four rows for each of the two references: rows 1 to 4 are the run
  // and rows 5 to 8 the procedure.
  ASSERT_EQ(rows.size(), 1u + 2 * 4);
  EXPECT_EQ(rows[0].texts[0], "2");
  EXPECT_EQ(rows[2].codes[0], 190);
  EXPECT_EQ(rows[3].codes[0], 193);
  // The last row of a reference depends on its kind: 430 shows an offset for the run, and 429
  // below shows a number for the procedure. The number's link is the procedure's offset, found
  // through the procedure index.
  EXPECT_EQ(rows[4].row.kind, 430);
  EXPECT_EQ(rows[4].texts[0], std::to_string(f.curve));
  EXPECT_EQ(rows[7].codes[0], 194);
  EXPECT_EQ(rows[8].row.kind, 429);
  EXPECT_EQ(rows[8].texts[0], "1");
  EXPECT_EQ(rows[8].link, f.procedure);
  // A kind without an expansion lists nothing.
  BmxListRow unknown{0, 0, 5000, 0, {}};
  int32_t result = 0;
  // An unknown kind gives code 350 and no callback, so the vector stays empty.
  EXPECT_TRUE(List(r, &unknown, &result).empty());
  EXPECT_EQ(result, 350);
  BmxReaderClose(r);
}

TEST(BmxLister, FixedValues) {
  // Values are millionths. -500000 has the whole part 0, so its sign would be lost if it came from
  // that part alone, and INT32_MIN has no positive counterpart in 32 bits, so it cannot simply be
  // negated.
  struct Case {
    int32_t value;
    const char* text;
  } cases[] = {{-1500000, "-1.500000"}, {1000005, "1.000005"}, {-500000, "-0.500000"}, {0, "0.000000"},
               {INT32_MIN, "-2147.483648"}};
  for (const Case& c : cases) {
    char out[32];
    BmxListFormatFixed(c.value, out, sizeof out);
    EXPECT_STREQ(out, c.text) << c.value;
  }
}

}  // namespace

namespace {

// Ellipse fields: angles shown with their sign and six fraction digits.
TEST(BmxLister, EllipseAnglesAsFixedValues) {
  BmxBuild b(4, false);
  b.Header();
  int32_t page = b.Begin("page");
  b.BeginPage(1, 0, -10, 10, 10, -10);
  // Tag 1 holds the style. Tag 2 holds two coordinate pairs, three angles in millionths, a flag
  // byte and a rectangle. The listing joins both tags into one run of fields.
  int32_t at = b.Ins(BMX_ELLIPSE);
  b.Tag(1);
  b.StyleNone();
  b.TagEnd();
  b.Tag(2);
  b.C(1);
  b.C(2);
  b.C(30);
  b.C(40);
  b.Angle(-1500000);
  b.Angle(1000005);
  b.Angle(-500000);
  b.U8(1);
  b.Rect(0, 1, 1, 0);
  b.TagEnd();
  b.ListEnd();
  b.InsEnd();
  b.Simple(BMX_END_PAGE);
  b.End();
  b.Finish({page});
  MemoryStream s(b.bytes);
  BmxReader* r = BmxReaderOpen(s.Get());
  ASSERT_NE(r, nullptr);
  // A row filled in by hand with offset and kind is enough as a parent; the page need not be
  // listed first.
  BmxListRow ellipse{at, 0, BMX_ROW_ELLIPSE, 0, {}};
  auto rows = List(r, &ellipse);
  // The style, two points, three angles, the flag and the rectangle make 8 rows.
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[1].texts, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(rows[3].texts[0], "-1.500000");
  EXPECT_EQ(rows[4].texts[0], "1.000005");
  EXPECT_EQ(rows[5].texts[0], "-0.500000");
  EXPECT_EQ(rows[5].row.kind, 191);
  // The flag byte 1 is shown as code 18; the screen table test below sees 19 for a 0.
  EXPECT_EQ(rows[6].codes[0], 18);
  // Positions of the untagged layout: header 4, style 1, two points of 8.
  EXPECT_EQ(rows[3].row.offset, at + 4 + 1 + 16);
  BmxReaderClose(r);
}

}  // namespace

#include "bmx/bmxdevice.h"
#include "bmx/bmxtables.h"
#include "bmx/bmxwrite.h"
#include "suite/runtime/hmem.h"
#include "gdiutils/gdufill.h"
#include "tests/bmx/bmxtestutil.h"
#include "udxutils/udxhandle.h"

namespace {

// A file from the writer device: a thumbnail, a comment, a dashed outline
// with a start arrowhead, an image.
std::vector<uint8_t> Recorded(bool wide, int32_t osTag) {
  // Draws one page through the writer device and returns the finished file. wide selects the
  // 32-bit form. If no device can be made, the test is marked failed and an empty vector comes
  // back.
  BmxRegisterDevice();
  BmxVectorFile file;
  ByteStream stream = BmxVectorStream(&file);
  BmxWriterOptions options{};
  options.osTag = osTag;
  options.is32 = wide ? 1 : 0;
  options.comment = "listed comment";
  UdxBmxParams params{&stream, nullptr, &options};
  UdxDeviceHandle* d = UdxCreateDevice(9, &params);
  EXPECT_NE(d, nullptr);
  if (!d) return {};
  // A packed bitmap of 52 bytes: the 40-byte header, two colours of 4 bytes, and one row whose 2
  // bits are padded to 4 bytes. Setting the low byte of a field is enough, as the values are small
  // and little-endian.
  uint8_t dib[40 + 8 + 4] = {40};
  dib[4] = 2;   // width
  dib[8] = 1;   // height
  dib[12] = 1;  // planes
  dib[14] = 1;  // bits
  dib[44] = dib[45] = dib[46] = 255;  // second colour white
  d->SetThumbnail(dib, sizeof dib);
  // The buffer for 2 points takes the extra value at 0, the point types at 10 and the points at
  // 14. These offsets fit a count of 2 only as written here, so a longer arrowhead needs them
  // worked out again.
  HmHandle arrow = BmxPathBufferCreate(2);
  uint8_t* a = static_cast<uint8_t*>(HmLock(arrow, 0));
  const int32_t pts[4] = {0, 0, -2540, 1270};
  const BYTE types[2] = {0x00, 0x40};
  int32_t extra = 2540;
  memcpy(a, &extra, 4);
  memcpy(a + 10, types, 2);
  memcpy(a + 14, pts, sizeof pts);
  OutlineRecord o;
  OutlineRecordSetNone(&o);
  o.flags = OUTLINE_DASHED;
  o.width = 2540;
  o.nibStretch = 100;
  XfSetIdentity(&o.penMatrix);
  o.colour = ColourRecord{CLR_MODEL_RGB, 5, 0, {1, 2, 3, 0}};
  // Two dash entries are in use, 3 and 1, and the dash table must later list exactly these.
  o.dashCount = 2;
  o.dashes[0] = 3;
  o.dashes[1] = 1;
  o.startArrow = arrow;
  UdxStyle style{nullptr, &o, nullptr, 0, 0};
  d->BeginPage();
  POINT p[2] = {{0, 0}, {25400, 0}};
  BYTE t[2] = {0x00, 0x40};
  // The top is 2540 and the bottom 0: the vertical axis points up in these records.
  RECT b{0, 2540, 25400, 0};
  d->DrawPath(&style, 2, p, t, &b, nullptr);
  d->EndPage();
  // The bytes are taken only after the device is gone, since destroying it completes the file. The
  // stream, the options and the arrowhead buffer stay alive until then.
  EXPECT_EQ(UdxDestroyDevice(d), 0);
  HmFree(arrow);
  return file.bytes;
}

// Returns the first row of a kind, or null. The pointer refers into the given vector, so that
// vector must outlive it.
const Seen* Find(const std::vector<Seen>& rows, int32_t kind) {
  for (const Seen& s : rows)
    if (s.row.kind == kind) return &s;
  return nullptr;
}

std::vector<int32_t> Kinds(const std::vector<Seen>& rows) {
  std::vector<int32_t> k;
  for (const Seen& s : rows) k.push_back(s.row.kind);
  return k;
}

TEST(BmxLister, IndexInformationThumbnailArrowheadsAndTables) {
  // Variant 0 is 32-bit with osTag 2, variant 1 is 16-bit with osTag 2, and variant 2 is 32-bit
  // with osTag 4. The same rows are expected in all three.
  for (int variant = 0; variant < 3; ++variant) {
    bool wide = variant != 1;
    SCOPED_TRACE(variant);
    std::vector<uint8_t> bytes = Recorded(wide, variant == 2 ? 4 : 2);
    MemoryStream s(bytes);
    BmxReader* r = BmxReaderOpen(s.Get());
    ASSERT_NE(r, nullptr);
    auto root = List(r, nullptr);
    auto top = List(r, &root[0].row);

    // The index list: one row per index chunk, in file order.
    const Seen* index = Find(top, BMX_ROW_INDEX_LIST);
    ASSERT_NE(index, nullptr);
    auto chunks = List(r, &index->row);
    // Strictly rising offsets show both that the rows are in file order and that no chunk is
    // listed twice.
    for (size_t i = 1; i < chunks.size(); ++i) EXPECT_LT(chunks[i - 1].row.offset, chunks[i].row.offset);
    const Seen* master = Find(chunks, 35);
    ASSERT_NE(master, nullptr);
    auto slots = List(r, &master->row);
    ASSERT_GE(slots.size(), 2u);
    EXPECT_EQ(slots[0].row.kind, 292);
    // Row 0 shows the number of slots, so it must equal the number of rows that follow it.
    EXPECT_EQ(slots[0].texts[0], std::to_string(slots.size() - 1));
    EXPECT_EQ(slots[1].row.kind, 264);  // slot 1: the master index itself
    EXPECT_EQ(slots[1].link, master->row.offset);
    EXPECT_EQ(slots[1].row.offset, master->row.offset + 8 + 6);
    const Seen* pages = Find(chunks, 33);
    ASSERT_NE(pages, nullptr);
    auto pageRows = List(r, &pages->row);
    EXPECT_EQ(Kinds(pageRows), (std::vector<int32_t>{292, 291, 283, 293, 294, 290}));
    // The link of a row is the offset of the chunk it refers to: row 2 leads to the page and row 3
    // to the page's layer index.
    EXPECT_EQ(pageRows[2].link, Find(top, BMX_ROW_PAGE)->row.offset);
    // The page's layer index (written even without layers) is a row of
    // the index list too.
    const Seen* layers = Find(chunks, 32);
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(pageRows[3].link, layers->row.offset);
    EXPECT_EQ(layers->row.index, 1);
    auto layerRows = List(r, &layers->row);
    ASSERT_EQ(Kinds(layerRows), (std::vector<int32_t>{292, 298}));
    // The page was drawn without layers, so the count is 0 and no entry rows follow; a layer adds
    // four rows, as a later test shows.
    EXPECT_EQ(layerRows[0].texts[0], "0");
    EXPECT_EQ(layerRows[1].texts[0], "1");
    const Seen* arrows = Find(chunks, 29);
    ASSERT_NE(arrows, nullptr);
    auto arrowList = List(r, &arrows->row);
    EXPECT_EQ(Kinds(arrowList), (std::vector<int32_t>{292, 297, 283}));
    EXPECT_EQ(arrowList[1].codes, std::vector<int32_t>{102});

    // The information list: the comment and the keywords.
    const Seen* info = Find(top, BMX_ROW_INFO_LIST);
    ASSERT_NE(info, nullptr);
    auto texts = List(r, &info->row);
    ASSERT_EQ(Kinds(texts), (std::vector<int32_t>{314, 313}));
    // The keywords' row comes first and the comment second.
    EXPECT_EQ(texts[1].texts[0], "listed comment");

    // The thumbnail's bitmap header.
    const Seen* thumb = Find(top, BMX_ROW_THUMBNAIL);
    ASSERT_NE(thumb, nullptr);
    auto parts = List(r, &thumb->row);
    ASSERT_GE(parts.size(), 14u);
    EXPECT_EQ(parts[0].texts[0], "8");
    EXPECT_EQ(parts[3].row.kind, 56);
    EXPECT_EQ(parts[3].texts[0], "40");
    EXPECT_EQ(parts[4].texts[0], "2");  // width
    EXPECT_EQ(parts[7].texts[0], "1");  // bits per pixel
    EXPECT_EQ(parts.back().row.kind, 72);
    // The pixels lie behind the 8-byte chunk header, a 4-byte field, the 40-byte bitmap header and
    // the two colours of 4 bytes each, 60 bytes into the chunk.
    EXPECT_EQ(parts.back().row.offset, thumb->row.offset + 8 + 4 + 40 + 8);

    // The arrowhead: its path and extra value.
    const Seen* heads = Find(top, BMX_ROW_ARROWHEADS);
    ASSERT_NE(heads, nullptr);
    auto head = List(r, &heads->row);
    // The path is shown as a count (137) and its two points (138). The extra value comes last,
    // although it stood first in the buffer that was recorded.
    ASSERT_EQ(Kinds(head), (std::vector<int32_t>{420, 137, 138, 138, 421}));
    EXPECT_EQ(head[3].texts, (std::vector<std::string>{"-2540", "1270"}));
    EXPECT_EQ(head[4].texts[0], "2540");

    // Tables: the outline names its arrowhead pair, the pair its
    // arrowhead, the dash pattern its lengths.
    const Seen* pairs = Find(top, BMX_ROW_TABLE15 + 2);
    ASSERT_NE(pairs, nullptr);
    auto pairRows = List(r, &pairs->row);
    ASSERT_EQ(Kinds(pairRows), (std::vector<int32_t>{417, 416, 418, 419}));
    EXPECT_EQ(pairRows[2].texts[0], "1");
    // Only a start arrowhead was set, so the pair names number 1 at the start, linked to the
    // arrowhead's first row, and 0 at the end.
    EXPECT_EQ(pairRows[2].link, head[0].row.offset);
    EXPECT_EQ(pairRows[3].texts[0], "0");
    const Seen* dashes = Find(top, BMX_ROW_TABLE15 + 5);
    ASSERT_NE(dashes, nullptr);
    auto dashRows = List(r, &dashes->row);
    // Only rows of kind 366 are lengths; the table's other rows are passed over, so the test does
    // not depend on how many there are.
    std::vector<std::string> lengths;
    for (const Seen& d : dashRows)
      if (d.row.kind == 366) lengths.push_back(d.texts[0]);
    EXPECT_EQ(lengths, (std::vector<std::string>{"3", "1"}));
    // The colour table: the outline's RGB colour {1, 2, 3} (blue, green,
    // red in memory) as stored, red first.
    const Seen* colours = Find(top, BMX_ROW_TABLE15 + 6);
    ASSERT_NE(colours, nullptr);
    auto colourRows = List(r, &colours->row);
    ASSERT_EQ(Kinds(colourRows), (std::vector<int32_t>{317, 318, 319, 320, 321, 328, 329, 330}));
    EXPECT_EQ(colourRows[2].codes, std::vector<int32_t>{124});
    EXPECT_EQ(colourRows[5].texts[0], "3");
    EXPECT_EQ(colourRows[7].texts[0], "1");
    // The last component listed is found 14 bytes into the chunk: 8 of chunk header and three
    // steps of 2 bytes.
    EXPECT_EQ(colourRows[7].row.offset, colours->row.offset + 8 + 2 + 2 + 2);
    const Seen* outlines = Find(top, BMX_ROW_TABLE15);
    ASSERT_NE(outlines, nullptr);
    auto outlineRows = List(r, &outlines->row);
    // Row kinds follow the order of the listing, not of their numbers: 368 comes before 367 here,
    // and 309 stands before 306 in the profile below.
    EXPECT_EQ(Kinds(outlineRows), (std::vector<int32_t>{368, 367, 369, 370, 371, 372, 373, 374}));

    // The colour profile record.
    const Seen* ccmm = Find(top, BMX_ROW_CCMM);
    ASSERT_NE(ccmm, nullptr);
    auto profile = List(r, &ccmm->row);
    EXPECT_EQ(Kinds(profile), (std::vector<int32_t>{299, 302, 303, 304, 305, 309, 306, 307, 308, 310, 311, 312, 300, 301}));
    BmxReaderClose(r);
  }
}

// Fonts of table 7: one group per entry, the style word's fields as codes.
TEST(BmxLister, FontsShowTheStyleWord) {
  BmxBuild b(4, false);
  b.Header();
  int32_t page = b.Begin("page");
  b.BeginPage(1, 0, -10, 10, 10, -10);
  b.Simple(BMX_END_PAGE);
  b.End();
  // A font entry written by hand: tag 1 holds the face name and the style word, tag 2 ten single
  // bytes. font is the entry's offset, 8 bytes past the start of its chunk, and the fonts row is
  // expected at font - 8.
  b.Begin("rfnt");
  int32_t font = b.Here();
  b.Tag(1);
  b.Text("Face");
  b.U32(0);  // all style fields 0
  b.TagEnd();
  b.Tag(2);
  for (int i = 0; i < 10; ++i) b.U8(0);
  b.TagEnd();
  b.ListEnd();
  b.End();
  // The table index with one entry: the count, the entry size, the table's number and the font's
  // offset. Its slot is what leads the reader from the master index to the font.
  int32_t ixtl = b.Begin("ixtl");
  b.U16(1);
  b.U16(kBmxIxtlEntrySize);
  b.U16(BMX_TBL_FONTS);
  b.U32(static_cast<uint32_t>(font));
  b.End();
  b.extraSlots.push_back({BMX_SLOT_FONTS, ixtl});
  b.Finish({page});
  MemoryStream s(b.bytes);
  BmxReader* r = BmxReaderOpen(s.Get());
  ASSERT_NE(r, nullptr);
  auto root = List(r, nullptr);
  auto top = List(r, &root[0].row);
  const Seen* fonts = Find(top, BMX_ROW_FONTS);
  ASSERT_NE(fonts, nullptr);
  EXPECT_EQ(fonts->row.offset, font - 8);
  auto rows = List(r, &fonts->row);
  ASSERT_EQ(rows.size(), 19u);  // 343, 344 with 346 to 351, 345 with 352 to 361
  EXPECT_EQ(rows[0].row.kind, 343);
  EXPECT_EQ(rows[0].row.offset, font);
  EXPECT_EQ(rows[3].row.kind, 347);
  // The face name takes 2 length bytes and the 4 characters of "Face". The tag bytes in the file
  // are not counted, as with the instruction fields.
  EXPECT_EQ(rows[3].row.offset, font + 2 + 4);  // after the face name's length and characters
  // Style fields of 0 are shown as codes too, and each field has a code of its own: 141, 142 and
  // 149 all stand for a stored 0.
  EXPECT_EQ(rows[3].codes, std::vector<int32_t>{141});
  EXPECT_EQ(rows[4].codes, std::vector<int32_t>{142});
  EXPECT_EQ(rows[7].codes, std::vector<int32_t>{149});
  EXPECT_EQ(rows[8].row.kind, 345);
  EXPECT_EQ(rows.back().row.kind, 361);
  BmxReaderClose(r);
}

}  // namespace

#include "udxutils/udxfill.h"
#include "udxutils/udxrecords.h"
#include "udxutils/udxlens.h"
#include "udxutils/udxtextrec.h"
#include "color/clreffect.h"
#include "udxutils/udxclip.h"
#include "suite/runtime/xform.h"

namespace {

// A layer holding a lens object: the lens entry after the last page and
// the layer's reference list are rows of the root.
TEST(BmxLister, ProceduresLensEntriesLayerReferencesAndPens) {
  BmxRegisterDevice();
  BmxVectorFile file;
  ByteStream stream = BmxVectorStream(&file);
  BmxWriterOptions options{};
  options.osTag = 2;
  options.is32 = 1;
  UdxBmxParams params{&stream, nullptr, &options};
  UdxDeviceHandle* d = UdxCreateDevice(9, &params);
  ASSERT_NE(d, nullptr);
  // The lens reaches the file through the style of the path drawn below, inside the layer; that
  // puts the object into the lens entry and into the layer's reference list.
  UdxLens lens{};
  lens.kind = UDX_LENS_MAGNIFY;
  lens.factor = 20;
  OutlineRecord o;
  OutlineRecordSetNone(&o);
  o.flags = OUTLINE_SOLID;
  o.width = 2540;
  o.nibStretch = 100;
  XfSetIdentity(&o.penMatrix);
  o.colour = ColourRecord{CLR_MODEL_GREY, 5, 0, {7, 0, 0, 0}};
  UdxStyle style{nullptr, &o, &lens, 0, 0};
  EXPECT_EQ(d->BeginPage(), 0);
  UdxLayerRecord layer{0, 0, "Glass"};
  EXPECT_EQ(d->BeginLayer(&layer), 0);
  POINT p[2] = {{0, 0}, {2540, 0}};
  BYTE t[2] = {0x00, 0x40};
  RECT b{0, 2540, 2540, 0};
  EXPECT_EQ(d->DrawPath(&style, 2, p, t, &b, nullptr), 0);
  EXPECT_EQ(d->EndLayer(), 0);
  EXPECT_EQ(d->EndPage(), 0);
  // The calls above are nested, layer inside page, and destroying the device completes the file
  // that is read next.
  ASSERT_EQ(UdxDestroyDevice(d), 0);

  MemoryStream s(file.bytes);
  BmxReader* r = BmxReaderOpen(s.Get());
  ASSERT_NE(r, nullptr);
  auto root = List(r, nullptr);
  auto top = List(r, &root[0].row);
  const Seen* entry = Find(top, BMX_ROW_LENS_ENTRY);
  ASSERT_NE(entry, nullptr);
  auto lensRows = List(r, &entry->row);
  ASSERT_EQ(Kinds(lensRows), (std::vector<int32_t>{388, 389, 390, 391, 392, 393}));
  EXPECT_EQ(lensRows[0].codes, std::vector<int32_t>{181});  // a layer's lens
  EXPECT_EQ(lensRows[1].texts[0], "1");
  // The lens entry keeps the bounds passed to DrawPath, in the order left, top, right, bottom.
  EXPECT_EQ(lensRows[5].texts, (std::vector<std::string>{"0", "2540", "2540", "0"}));
  const Seen* refs = Find(top, BMX_ROW_LAYER_REFS);
  ASSERT_NE(refs, nullptr);
  EXPECT_EQ(refs->row.index, 1);
  auto refRows = List(r, &refs->row);
  ASSERT_GE(refRows.size(), 4u);
  EXPECT_EQ(refRows[0].row.kind, 427);
  EXPECT_EQ(refRows[2].codes, std::vector<int32_t>{190});  // the lens object's run
  // The page's layer index lists the layer with its name and link.
  const Seen* index = Find(top, BMX_ROW_INDEX_LIST);
  ASSERT_NE(index, nullptr);
  auto indexChunks = List(r, &index->row);
  const Seen* layerIndex = Find(indexChunks, 32);
  ASSERT_NE(layerIndex, nullptr);
  auto layerRows = List(r, &layerIndex->row);
  // One layer adds the rows 284, 288, 289 and 290 to the two that a page without layers has.
  ASSERT_EQ(Kinds(layerRows), (std::vector<int32_t>{292, 298, 284, 288, 289, 290}));
  EXPECT_EQ(layerRows[0].texts[0], "1");
  EXPECT_EQ(layerRows[4].texts[0], "Glass");
  EXPECT_EQ(layerRows[4].row.offset, layerIndex->row.offset + 8 + 4 + 4);
  EXPECT_EQ(layerRows[5].link, refs->row.offset);
  // The link follows the name, which takes 2 length bytes and the 5 characters of "Glass".
  EXPECT_EQ(layerRows[5].row.offset, layerRows[4].row.offset + 2 + 5);
  const Seen* pens = Find(top, BMX_ROW_TABLE15 + 4);
  ASSERT_NE(pens, nullptr);
  auto penRows = List(r, &pens->row);
  ASSERT_EQ(Kinds(penRows), (std::vector<int32_t>{380, 381, 382, 383, 384, 385}));
  EXPECT_EQ(penRows[2].texts[0], "2540");
  EXPECT_EQ(penRows[4].texts[0], "0.000000");
  // The outline's identity matrix is shown as six values in one row.
  EXPECT_EQ(penRows[5].texts, (std::vector<std::string>{"1", "0", "0", "1", "0", "0"}));
  BmxReaderClose(r);
}

// A procedure after the last page: a row of the root, its instructions
// its children.
TEST(BmxLister, ProcedureAfterTheLastPage) {
  File f = Make(2, false);
  MemoryStream s(f.bytes);
  BmxReader* r = BmxReaderOpen(s.Get());
  ASSERT_NE(r, nullptr);
  auto root = List(r, nullptr);
  auto top = List(r, &root[0].row);
  const Seen* proc = Find(top, BMX_ROW_PROCEDURE);
  ASSERT_NE(proc, nullptr);
  EXPECT_EQ(proc->row.offset, f.procedure);
  // The number is the procedure's own, the same 1 that the page's reference list uses to name it.
  EXPECT_EQ(proc->row.index, 1);
  auto rows = List(r, &proc->row);
  // The procedure chunk holds a single EndSection, and that instruction is listed as its only
  // child.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].row.kind, 96);  // EndSection
  BmxReaderClose(r);
}

}  // namespace

namespace {

// The screens of table 18: type, first value, angle and flag at their
// places in the entry.
TEST(BmxLister, ScreenTableRows) {
  BmxBuild b(2, false);
  b.Header();
  int32_t page = b.Begin("page");
  b.BeginPage(1, 0, -10, 10, 10, -10);
  b.Simple(BMX_END_PAGE);
  b.End();
  // An entry has 2 + 2 + 4 + 4 + 1 = 13 bytes. The two entries differ in type, first value, angle
  // and flag, so a row read from the wrong entry would show.
  int32_t rscr = b.Begin("rscr");
  b.U16(2);
  for (int i = 0; i < 2; ++i) {
    b.U16(static_cast<uint32_t>(i));       // type
    b.U16(static_cast<uint32_t>(60 + i));  // first value
    b.U32(0);                              // second value
    b.U32(static_cast<uint32_t>(450 * i)); // angle, tenths of a degree
    b.U8(static_cast<uint8_t>(i));         // flag
  }
  b.End();
  // The slot points at the screen chunk itself; no index chunk stands between them as with the
  // fonts.
  b.extraSlots.push_back({BMX_SLOT_SCREENS, rscr});
  b.Finish({page});
  MemoryStream s(b.bytes);
  BmxReader* r = BmxReaderOpen(s.Get());
  ASSERT_NE(r, nullptr);
  auto root = List(r, nullptr);
  auto top = List(r, &root[0].row);
  const Seen* screens = Find(top, BMX_ROW_TABLE15 + 3);
  ASSERT_NE(screens, nullptr);
  EXPECT_EQ(screens->row.offset, rscr);
  auto rows = List(r, &screens->row);
  // A count row and then five rows per entry, so the second entry starts at row 6.
  ASSERT_EQ(Kinds(rows), (std::vector<int32_t>{394, 395, 396, 397, 399, 400, 395, 396, 397, 399, 400}));
  EXPECT_EQ(rows[0].texts[0], "2");
  EXPECT_EQ(rows[2].codes, std::vector<int32_t>{185});
  EXPECT_EQ(rows[3].texts[0], "60");
  // The first value follows the chunk header (8), the count (2) and the type (2).
  EXPECT_EQ(rows[3].row.offset, rscr + 8 + 2 + 2);
  EXPECT_EQ(rows[5].codes, std::vector<int32_t>{19});
  EXPECT_EQ(rows[7].codes, std::vector<int32_t>{186});
  // 450 tenths of a degree are shown as 45 with six decimals. The angle lies 2 + 2 + 4 = 8 bytes
  // into the second entry, which itself starts 13 bytes after the first.
  EXPECT_EQ(rows[9].texts[0], "45.000000");
  EXPECT_EQ(rows[9].row.offset, rscr + 8 + 2 + 13 + 8);
  EXPECT_EQ(rows[10].codes, std::vector<int32_t>{18});
  BmxReaderClose(r);
}


// An "imag" list: the "info" fields and the data's file header.
TEST(BmxLister, ImageListRows) {
  for (int coord : {2, 4}) {
    BmxBuild b(coord, false);
    b.Header();
    int32_t page = b.Begin("page");
    b.BeginPage(1, 0, -10, 10, 10, -10);
    b.Simple(BMX_END_PAGE);
    b.End();
    int32_t imag = b.Begin("LIST", "imag");
    b.Begin("info");
    // Only the wide form wraps the fields in a tag; the rows expected below are the same for both
    // forms.
    if (b.Wide()) b.Tag(1);
    b.U16(BMX_IMG_BM);
    b.U16(0);
    b.U32(70);
    b.U32(70);
    if (b.Wide()) {
      b.TagEnd();
      b.ListEnd();
    }
    b.End();
    b.Begin("data");
    if (b.Wide()) {
      // In the wide form the image is preceded by a tag byte and a 4-byte size, which counts these
      // 5 bytes as well as the 70 of the image.
      b.U8(2);
      b.U32(5 + 70);
    }
    // The "BM" file starts here: 2 + 4 + 2 + 2 + 4 = 14 bytes of header and 56 zero bytes make the
    // 70 given in "info".
    int32_t head = b.Here();
    b.U8('B');
    b.U8('M');
    b.U32(70);
    b.U16(0);
    b.U16(0);
    b.U32(62);
    for (int i = 0; i < 56; ++i) b.U8(0);
    b.End();
    b.End();
    b.Finish({page});
    MemoryStream s(b.bytes);
    BmxReader* r = BmxReaderOpen(s.Get());
    ASSERT_NE(r, nullptr);
    BmxListRow parent{imag, 0, BMX_ROW_IMAGE, 0, {}};
    auto rows = List(r, &parent);
    ASSERT_EQ(Kinds(rows), (std::vector<int32_t>{402, 403, 404, 405, 406, 407, 408, 409, 410, 411, 412, 413, 414, 415}))
        << coord;
    EXPECT_EQ(rows[1].codes, std::vector<int32_t>{48});
    EXPECT_EQ(rows[3].texts[0], "70");
    EXPECT_EQ(rows[7].texts[0], "BM");
    // These rows give the true place in the file, behind the tag bytes of the wide form. The pixel
    // offset 62 is the header's last field, 10 bytes in.
    EXPECT_EQ(rows[7].row.offset, head);
    EXPECT_EQ(rows[11].texts[0], "62");
    EXPECT_EQ(rows[11].row.offset, head + 10);
    BmxReaderClose(r);
  }
}


// A pattern bitmap written inside the page behind a jump: the jump row is
// followed by an expandable row of the "imag" list, and the listing goes
// on at the jump's target.
TEST(BmxLister, ResourceBehindAJump) {
  for (int is32 : {0, 1}) {
    BmxRegisterDevice();
    BmxVectorFile file;
    ByteStream stream = BmxVectorStream(&file);
    BmxWriterOptions options{};
    options.osTag = 2;
    options.is32 = is32;
    UdxBmxParams params{&stream, nullptr, &options};
    UdxDeviceHandle* d = UdxCreateDevice(9, &params);
    ASSERT_NE(d, nullptr);
    HmHandle h = BmxTestPatternBitmap();
    FillRecord f;
    memset(f.bytes, 0, sizeof f.bytes);
    FillSetI16(&f, FILL_OFF_TYPE, FILL_MONOBITMAP1);
    // The fill record holds the bitmap's handle as a 32-bit number, so the bitmap must not be
    // freed while the device may still use the record; it is released after the device is
    // destroyed.
    FillSetI32(&f, FILL_OFF_CONTENTS, int32_t(h));
    FillSetI32(&f, FILL_OFF_TILE_CELL, 2540);
    FillSetI32(&f, FILL_OFF_TILE_CELL + 4, 2540);
    ColourRecord fg{CLR_MODEL_RGB, 5, 0, {10, 20, 30, 0}}, bg{CLR_MODEL_GREY, 5, 0, {200, 0, 0, 0}};
    ClrRecordStore(&fg, f.bytes + FILL_OFF_MONO_FOREGROUND);
    ClrRecordStore(&bg, f.bytes + FILL_OFF_MONO_BACKGROUND);
    UdxStyle style{&f, nullptr, nullptr, 0, 0};
    POINT p[2] = {{0, 0}, {2540, 0}};
    BYTE t[2] = {0x00, 0x40};
    RECT b{0, 2540, 2540, 0};
    EXPECT_EQ(d->BeginPage(), 0);
    EXPECT_EQ(d->DrawPath(&style, 2, p, t, &b, nullptr), 0);
    // The same path with the same fill is drawn again to see how a repeated pattern is stored: a
    // second jump and image list appear, numbered 2.
    EXPECT_EQ(d->DrawPath(&style, 2, p, t, &b, nullptr), 0);
    EXPECT_EQ(d->EndPage(), 0);
    ASSERT_EQ(UdxDestroyDevice(d), 0);
    HmFree(h);

    MemoryStream s(file.bytes);
    BmxReader* r = BmxReaderOpen(s.Get());
    ASSERT_NE(r, nullptr);
    auto root = List(r, nullptr);
    auto top = List(r, &root[0].row);
    const Seen* page = Find(top, BMX_ROW_PAGE);
    ASSERT_NE(page, nullptr);
    auto rows = List(r, &page->row);
    // Table 5 keeps the same block twice as two entries.
    ASSERT_EQ(Kinds(rows), (std::vector<int32_t>{84, 99, 120, BMX_ROW_IMAGE, 99, 120, BMX_ROW_IMAGE, 95})) << is32;
    EXPECT_EQ(rows[3].row.index, 1);
    EXPECT_EQ(rows[6].row.index, 2);
    // The listing goes on at the jump's target, behind the list.
    EXPECT_EQ(rows[2].link, rows[4].row.offset);
    EXPECT_GT(rows[4].row.offset, rows[3].row.offset);
    EXPECT_TRUE(rows[3].expandable);
    // The image row is the "imag" list's: its rows list a "BM" file.
    auto image = List(r, &rows[3].row);
    // The same 14 rows as in the test of a hand-built image list, here from an image made by the
    // writer.
    ASSERT_EQ(image.size(), 14u);
    EXPECT_EQ(image[7].texts[0], "BM");
    BmxReaderClose(r);
  }
}

}  // namespace

namespace {

// Every row that says it can be opened lists rows when opened, down the
// whole tree below `row` (to a depth of five).  Group rows are opened by
// the parts that follow them in the same call.
void ExpandAll(BmxReader* r, const Seen& row, int depth, std::vector<int32_t>* opened) {
  // Stops at rows that cannot be opened, at group rows and below depth 5. The last rule also ends
  // the walk if rows should ever lead back to themselves.
  if (!row.expandable || row.group || depth > 5) return;
  int32_t result = -1;
  auto children = List(r, &row.row, &result);
  EXPECT_EQ(result, 0) << "row kind " << row.row.kind;
  EXPECT_FALSE(children.empty()) << "row kind " << row.row.kind << " is expandable but lists nothing";
  // Notes the row's kind before going down, so the caller can check afterwards which kinds were
  // reached at any level.
  opened->push_back(row.row.kind);
  for (const Seen& c : children) ExpandAll(r, c, depth + 1, opened);
}

}  // namespace

// A page of clips, tints, transforms, mapping modes and text-stream records
// as the writer records them: each instruction row shows its fields, and
// no row is marked expandable that has none.
TEST(BmxLister, EveryListedInstructionShowsItsFields) {
  for (bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "32-bit" : "16-bit");
    BmxRegisterDevice();
    BmxVectorFile file;
    ByteStream stream = BmxVectorStream(&file);
    BmxWriterOptions options{};
    options.osTag = 2;
    options.is32 = wide ? 1 : 0;
    UdxBmxParams params{&stream, nullptr, &options};
    UdxDeviceHandle* d = UdxCreateDevice(9, &params);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->BeginPage(), 0);
    // From here the page opens two clips, a tint, a transform, a mapping mode and a text stream,
    // one inside the other, so that each has a begin and an end in the file.
    UdxClipRegion rect{};
    rect.kind = UDX_CLIP_RECT;
    rect.left = 0;
    rect.top = 2540;
    rect.right = 2540;
    rect.bottom = 0;
    EXPECT_EQ(d->AddClipRegion(&rect, 1, 1), 0);
    POINT tri[4] = {{0, 0}, {2540, 0}, {0, 2540}, {0, 0}};
    // The type bytes 0x08 and 0x48 mark both ends of this closed triangle, whose last point
    // repeats the first; the open paths of the other tests use 0x00 and 0x40.
    BYTE triTypes[4] = {0x08, 0x40, 0x40, 0x48};
    UdxClipRegion path{};
    path.kind = UDX_CLIP_PATH;
    path.count = 4;
    path.points = tri;
    path.types = triTypes;
    EXPECT_EQ(d->AddClipRegion(&path, 1, 1), 0);
    ColourEffect tint{};
    tint.kind = 1;
    tint.strength = 500;
    EXPECT_EQ(d->PushTint(&tint), 0);
    XfMatrix m;
    XfSetIdentity(&m);
    m.m[2] = 100;
    EXPECT_EQ(d->AddGlobalTransform(&m), 0);
    RECT window{0, 100, 100, 0};
    POINT corners[2] = {{0, 200}, {200, 0}};
    EXPECT_EQ(d->PushMappingMode(&window, corners), 0);
    EXPECT_EQ(d->BeginTextStream(1), 0);
    UdxTextFrameRecord frame{};
    frame.columnCount = 1;
    frame.columns[0] = POINT{0, 2540};
    EXPECT_EQ(d->TextFrame(&frame, 10, 20, &m), 0);
    UdxParagraph paragraph{};
    paragraph.tabCount = 1;
    paragraph.tabs[0].position = 254;
    paragraph.frame = RECT{0, 2540, 2540, 0};
    EXPECT_EQ(d->BeginParagraph(&paragraph), 0);
    // The flags name the size, the one field that is given a value here.
    UdxCharInfoRecord info{};
    info.flags = UDX_CHARINFO_SIZE;
    info.size = 2540;
    EXPECT_EQ(d->CharInfo(&info), 0);
    const uint16_t numbers[2] = {1, 1};
    const uint32_t codes[2] = {'A', 'B'};
    EXPECT_EQ(d->Characters(2, numbers, codes), 0);
    EXPECT_EQ(d->EndParagraph(), 0);
    EXPECT_EQ(d->EndTextStream(), 0);
    // The states are taken off in the reverse of the order in which they were put on: mapping
    // mode, transform, tint, then the two clips.
    EXPECT_EQ(d->PopMappingMode(), 0);
    EXPECT_EQ(d->RestoreLastGlobalTransform(), 0);
    EXPECT_EQ(d->PopTint(), 0);
    EXPECT_EQ(d->RemoveLastClipRegion(), 0);
    EXPECT_EQ(d->RemoveLastClipRegion(), 0);
    EXPECT_EQ(d->EndPage(), 0);
    ASSERT_EQ(UdxCloseDevice(d), 0);

    MemoryStream s(file.bytes);
    BmxReader* r = BmxReaderOpen(s.Get());
    ASSERT_NE(r, nullptr);
    auto root = List(r, nullptr);
    ASSERT_EQ(root.size(), 1u);
    auto top = List(r, &root[0].row);
    const Seen* page = Find(top, BMX_ROW_PAGE);
    ASSERT_NE(page, nullptr);
    std::vector<int32_t> opened;
    // The walk itself checks that each expandable row has children; the list it fills is then
    // searched for the kinds this page was built to contain.
    ExpandAll(r, *page, 0, &opened);
    // The instructions' own rows were opened, the text stream as the page's
    // collapsed block and its records inside it.
    for (int32_t kind : {81, 116, 107, 118, 77, 111, 112, 114, 115})
      EXPECT_NE(std::find(opened.begin(), opened.end(), kind), opened.end()) << "row kind " << kind << " not opened";
    // The clip's fields: the region group (with the rectangle's corners or
    // the path) and the two modes.
    auto pageRows = List(r, &page->row);
    // Both clips are rows of kind 81, and Find would return only the first, so they are gathered
    // here in the order they were added.
    std::vector<const Seen*> clips;
    for (const Seen& row : pageRows)
      if (row.row.kind == 81) clips.push_back(&row);
    ASSERT_EQ(clips.size(), 2u);
    auto rectRows = List(r, &clips[0]->row);
    // The region group (254) and its kind (255), the rectangle's corners (100) and the two modes
    // (258, 259). The code tells the regions apart: 92 for a rectangle, 93 for a path.
    ASSERT_EQ(Kinds(rectRows), (std::vector<int32_t>{254, 255, 100, 258, 259}));
    EXPECT_EQ(rectRows[1].codes, std::vector<int32_t>{92});
    auto pathRows = List(r, &clips[1]->row);
    // At least 9 rows: the group and its kind, the point count, four points and two modes.
    ASSERT_GE(pathRows.size(), 2u + 1 + 4 + 2);
    EXPECT_EQ(pathRows[1].codes, std::vector<int32_t>{93});
    EXPECT_EQ(pathRows[2].row.kind, 137);
    EXPECT_EQ(pathRows[2].texts[0], "4");
    // The transform shows its six values, the translation last.
    const Seen* transform = Find(pageRows, 107);
    ASSERT_NE(transform, nullptr);
    auto transformRows = List(r, &transform->row);
    ASSERT_EQ(Kinds(transformRows), std::vector<int32_t>{130});
    EXPECT_EQ(transformRows[0].texts.size(), 6u);
    BmxReaderClose(r);
  }
}
