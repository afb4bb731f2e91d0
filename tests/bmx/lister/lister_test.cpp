// The record lister: root, header, page and block expansions, instruction
// fields at their untagged positions, reference lists, fixed values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bmx/bmxlist.h"
#include "bmx/bmxreader.h"
#include "tests/bmx/reader/bmxbuild.h"

namespace {

struct Seen {
  int32_t position;
  BmxListRow row;
  std::vector<std::string> texts;
  std::vector<int32_t> codes;
  int32_t expandable, link;
};

uintptr_t Collect(uintptr_t user, int32_t position, const BmxListRow* row, const BmxListFields* f) {
  auto* out = reinterpret_cast<std::vector<Seen>*>(user);
  Seen s{position, *row, {}, {}, f->expandable, f->link};
  for (int i = 0; i < f->count; ++i) {
    if (f->mode == 1)
      s.codes.push_back(f->codes[i]);
    else
      s.texts.emplace_back(f->texts[i]);
  }
  out->push_back(s);
  return user;
}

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

File Make(int coord, bool be) {
  File f;
  BmxBuild b(coord, be);
  b.Header();
  int32_t page = b.Begin("page");
  b.BeginPage(1, 0, -10, 10, 10, -10);
  f.curve = b.Here();
  b.PolyCurve({{1, 2}, {3, 4}});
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
  b.Simple(BMX_END_GROUP);
  f.after = b.Here();
  b.PolyCurve({{6, 6}});
  b.Simple(BMX_END_PAGE);
  b.End();
  f.procedure = b.Begin("proc");
  b.Simple(BMX_END_SECTION);
  b.End();
  int32_t ixpc = b.Begin("ixpc");
  b.U16(1);
  if (b.Wide()) b.U16(kBmxIxpcEntrySize);
  b.U32(0xFFFFFFFFu);
  b.U32(static_cast<uint32_t>(f.procedure));
  b.End();
  b.page1Link = b.Begin("rlst");
  b.U16(2);
  b.U16(BMX_REF_RUN);
  b.U16(0);
  b.U32(static_cast<uint32_t>(f.curve));
  b.U16(BMX_REF_PROCEDURE);
  b.U16(BMX_TBL_PROCS);
  b.U16(1);
  b.End();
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
    EXPECT_EQ(root[0].position, 2);
    EXPECT_EQ(root[0].row.kind, be ? 1 : 0);
    EXPECT_EQ(root[0].codes, std::vector<int32_t>{88});
    auto children = List(r, &root[0].row);
    ASSERT_GE(children.size(), 3u);
    EXPECT_EQ(children[0].position, 1);
    EXPECT_EQ(children[0].row.kind, BMX_ROW_HEADER);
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
    const Seen* page = nullptr;
    for (const Seen& c : children)
      if (c.row.kind == BMX_ROW_PAGE) page = &c;
    ASSERT_NE(page, nullptr);
    auto rows = List(r, &page->row);
    std::vector<int32_t> kinds;
    for (const Seen& row : rows) kinds.push_back(row.row.kind);
    EXPECT_EQ(kinds, (std::vector<int32_t>{84, 99, 78, 99, 95})) << coord;
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[2].row.offset, f.group);
    EXPECT_EQ(rows[3].row.offset, f.after);
    EXPECT_EQ(rows[1].row.codeSign, coord == 2 ? 1 : 0);
    // The collapsed group lists its own instructions, nested ones collapsed.
    auto inside = List(r, &rows[2].row);
    kinds.clear();
    for (const Seen& row : inside) kinds.push_back(row.row.kind);
    EXPECT_EQ(kinds, (std::vector<int32_t>{82, 99, 78, 93}));

    // PolyCurve fields at the positions of the untagged layout in both sizes.
    auto fields = List(r, &rows[1].row);
    ASSERT_EQ(fields.size(), 5u);
    int32_t width = coord;
    EXPECT_EQ(fields[0].row.kind, 136);
    EXPECT_EQ(fields[0].row.offset, f.curve + 4);
    EXPECT_EQ(fields[1].row.kind, 137);
    EXPECT_EQ(fields[1].row.offset, f.curve + 5);
    EXPECT_EQ(fields[3].row.offset, f.curve + 5 + 2 + 2 * width);
    EXPECT_EQ(fields[3].texts, (std::vector<std::string>{std::to_string(3 * (coord == 2 ? 254 : 1)),
                                                          std::to_string(4 * (coord == 2 ? 254 : 1))}));
    EXPECT_EQ(fields[4].row.kind, 126);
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
  ASSERT_EQ(rows.size(), 1u + 2 * 4);
  EXPECT_EQ(rows[0].texts[0], "2");
  EXPECT_EQ(rows[2].codes[0], 190);
  EXPECT_EQ(rows[3].codes[0], 193);
  EXPECT_EQ(rows[4].row.kind, 430);
  EXPECT_EQ(rows[4].texts[0], std::to_string(f.curve));
  EXPECT_EQ(rows[7].codes[0], 194);
  EXPECT_EQ(rows[8].row.kind, 429);
  EXPECT_EQ(rows[8].texts[0], "1");
  EXPECT_EQ(rows[8].link, f.procedure);
  // A kind without an expansion lists nothing.
  BmxListRow unknown{0, 0, 5000, 0, {}};
  int32_t result = 0;
  EXPECT_TRUE(List(r, &unknown, &result).empty());
  EXPECT_EQ(result, 350);
  BmxReaderClose(r);
}

TEST(BmxLister, FixedValues) {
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
  BmxListRow ellipse{at, 0, BMX_ROW_ELLIPSE, 0, {}};
  auto rows = List(r, &ellipse);
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[1].texts, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(rows[3].texts[0], "-1.500000");
  EXPECT_EQ(rows[4].texts[0], "1.000005");
  EXPECT_EQ(rows[5].texts[0], "-0.500000");
  EXPECT_EQ(rows[5].row.kind, 191);
  EXPECT_EQ(rows[6].codes[0], 18);
  // Positions of the untagged layout: header 4, style 1, two points of 8.
  EXPECT_EQ(rows[3].row.offset, at + 4 + 1 + 16);
  BmxReaderClose(r);
}

}  // namespace
