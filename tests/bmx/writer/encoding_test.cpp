/*
 * Checks the bytes a BudiWriter emits, field by field, in both the 16-bit and the 32-bit form. The
 * encoding tests set up a Writer, which ties an in-memory file, its stream, the tables and the
 * options to one BudiWriter, then call Write methods directly and read the output back by offset.
 * A method called first on a fresh Writer starts at offset 0, so the expected offsets are sums of
 * field sizes. Coordinates are divided by 254 in 16-bit files and kept unchanged in 32-bit ones.
 * The statistics tests look at report files on disk instead.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bmx/bmxdevice.h"
#include "bmx/bmxstats.h"
#include "bmx/bmxwrite.h"
#include "gdiutils/gduclipregion.h"
#include "gdiutils/gdufill.h"
#include "tests/bmx/bmxtestutil.h"
#include "udxutils/udxfill.h"
#include "udxutils/udxhandle.h"

namespace {

// The BudiWriter receives the addresses of the stream, tables, player and options, so it is
// declared last: members are destroyed in reverse order and it goes first. The stream in turn
// points at file, which must precede it. A Writer therefore has to stay at the address where it
// was built.
struct Writer {
  BmxVectorFile file;
  ByteStream stream = BmxVectorStream(&file);
  BmxTableSet tables;
  UdxProcedurePlayer player{};
  BmxWriterOptions options{};
  std::unique_ptr<BudiWriter> w;
  explicit Writer(bool is32, int32_t os = 0) {
    // Options are filled in before the BudiWriter is built, so whatever it reads during
    // construction is already final.
    options.is32 = is32;
    options.osTag = os;
    if (is32) w.reset(new BudiWriter32(&stream, &tables, &player, &options));
    else w.reset(new BudiWriter16(&stream, &tables, &player, &options));
  }
  const std::vector<uint8_t>& b() const { return file.bytes; }
  // Reads follow the byte order of the file under test: an osTag of 4 means big-endian, other
  // values little-endian.
  uint16_t U16(size_t at) const { return BmxTestU16(file.bytes, at, options.osTag == 4); }
  uint32_t U32(size_t at) const { return BmxTestU32(file.bytes, at, options.osTag == 4); }
};

}  // namespace

TEST(BudiWriter, OddLengthsArePaddedAndTheSizeCountsThePad) {
  for (bool is32 : {false, true}) {
    Writer t(is32);
    ASSERT_EQ(t.w->WriteComment("abc", 3), 0);
    // 16-bit: size, code, u16 length, 3 bytes = 9, one pad: 10.
    // 32-bit: size, code, tag, u16, u16 length, 3 bytes, end tag = 13, pad: 14.
    size_t want = is32 ? 14 : 10;
    ASSERT_EQ(t.b().size(), want);
    // The leading size word counts itself, the code and the pad, so it equals the length of the
    // whole output.
    EXPECT_EQ(t.U16(0), want);
    EXPECT_EQ(t.b().back(), 0);
  }
}

TEST(BudiWriter, CodesAreNegatedOnlyIn16BitFiles) {
  // The expected words are two's complement pairs: 0xFFF3 is -13 against 0x000D, and 0xFFF7 is -9
  // against 0x0009.
  struct { bool is32; uint16_t group, page; } cases[] = {{false, 0xFFF3, 0xFFF7}, {true, 0x000D, 0x0009}};
  for (auto c : cases) {
    Writer t(c.is32);
    int32_t offset = -1;
    ASSERT_EQ(t.w->WriteBeginGroup(&offset), 0);
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(t.U16(2), c.group);
    // The page chunk starts where the output ended so far, and that position is what
    // WriteBeginPage must hand back as the page offset.
    size_t at = t.b().size();
    int32_t page = 0, pageOffset = -1;
    ASSERT_EQ(t.w->WriteBeginPage(0, nullptr, nullptr, &page, &pageOffset), 0);
    EXPECT_EQ(page, 1);
    EXPECT_EQ(pageOffset, (int32_t)at);
    EXPECT_EQ(BmxTestTag(t.b(), at), "page");
    // Skip 8 bytes of chunk tag and size, then the 2-byte instruction size, to reach the code.
    EXPECT_EQ(t.U16(at + 8 + 2), c.page);
  }
}

TEST(BudiWriter, CoordinatesOf16BitFilesAreThousandthsOfAnInch) {
  // 254000 / 254 = 1000, so this point checks the scale and the sign at once.
  const POINT p{254000, -254000};
  const uint16_t code = 'A';
  Writer a(false), b(true);
  ASSERT_EQ(a.w->WriteDrawChars(1, &code, &p), 0);
  ASSERT_EQ(b.w->WriteDrawChars(1, &code, &p), 0);
  // The 16-bit point follows size, code, count and one character code, 2 bytes each, hence offset
  // 8. The 32-bit form puts a 3-byte tag header before the count, hence 11, and its y lies 4 bytes
  // further on.
  EXPECT_EQ((int16_t)a.U16(8), 1000);
  EXPECT_EQ((int16_t)a.U16(10), -1000);
  EXPECT_EQ((int32_t)b.U32(11), 254000);
  EXPECT_EQ((int32_t)b.U32(15), -254000);
  // Beyond +-32,767 file units the value is held at the limit and counted.
  EXPECT_EQ(a.w->Clamped(), 0);
  // 10000000 / 254 is about 39370, past the limit. Each clamped value adds one to the counter and
  // the call still returns 0. The lower limit is -32767, not -32768.
  ASSERT_EQ(a.w->WriteCoord(10000000), 0);
  ASSERT_EQ(a.w->WriteCoord(-10000000), 0);
  EXPECT_EQ(a.w->Clamped(), 2);
  // Each WriteCoord call appended 2 bytes, so the two clamped values are the last 4 bytes of the
  // output.
  size_t end = a.b().size();
  EXPECT_EQ((int16_t)a.U16(end - 4), 32767);
  EXPECT_EQ((int16_t)a.U16(end - 2), -32767);
}

// Each pair of cases sits on both sides of the switch. With two coordinates and a type byte to a
// node, a node takes 5 bytes in 16-bit files and 9 in 32-bit ones, and both first long cases come
// to the same amount: 5985 * 5 = 3325 * 9 = 29925 bytes. A change to the node layout or to the
// limit moves these counts.
TEST(BudiWriter, PolyCurveSwitchesToTheLongFormAboveItsNodeLimit) {
  struct { bool is32; int32_t nodes; bool longForm; } cases[] = {
      {false, 5984, false}, {false, 5985, true}, {true, 3324, false}, {true, 3325, true}};
  for (auto c : cases) {
    Writer t(c.is32);
    std::vector<POINT> pts((size_t)c.nodes, POINT{10, 20});
    std::vector<BYTE> types((size_t)c.nodes, 0x40);
    RECT bounds{0, 0, 0, 0};
    ASSERT_EQ(t.w->WritePolyCurve(nullptr, c.nodes, pts.data(), types.data(), &bounds, 0), 0);
    if (c.longForm) {
      // In the long form the size word holds -1 as a marker, the real size follows as 32 bits at
      // offset 2, and the code moves from offset 2 to 6. The code keeps the sign its file width
      // calls for.
      EXPECT_EQ((int16_t)t.U16(0), -1) << c.nodes;
      EXPECT_EQ(t.U32(2), t.b().size());
      EXPECT_EQ((int16_t)t.U16(6), c.is32 ? 67 : -67);
    } else {
      EXPECT_EQ(t.U16(0), t.b().size()) << c.nodes;
      // A short size stays within the positive range of a signed word, so it can't be taken for
      // the -1 marker.
      EXPECT_LE(t.b().size(), 32767u);
    }
  }
}

TEST(BudiWriter, LongDrawCharsUsesTheLongForm) {
  for (bool is32 : {false, true}) {
    Writer t(is32);
    // A character takes 2 bytes of code plus its position, 4 bytes in 16-bit files and 8 in 32-bit
    // ones. That makes at least 120000 bytes, more than a 16-bit size word could hold.
    std::vector<uint16_t> codes(20000, 'x');
    std::vector<POINT> pos(20000, POINT{0, 0});
    ASSERT_EQ(t.w->WriteDrawChars(20000, codes.data(), pos.data()), 0);
    EXPECT_EQ((int16_t)t.U16(0), -1);
    EXPECT_EQ(t.U32(2), t.b().size());
    EXPECT_GT(t.b().size(), 32767u);
  }
}

// At 5 bytes a node, 8000 nodes need about 40000 bytes. Where PolyCurve would change to the long
// form, the clipping instruction reports error 301 to its caller.
TEST(BudiWriter, ShortInstructionThatWouldPass32767BytesFails) {
  Writer t(false);
  UdxClipRegion clip{};
  clip.kind = UDX_CLIP_PATH;
  std::vector<POINT> pts(8000, POINT{1, 1});
  std::vector<BYTE> types(8000, 0x40);
  clip.count = 8000;
  // The region only points at the vectors' storage, so both must stay alive and unresized until
  // the call returns.
  clip.points = pts.data();
  clip.types = types.data();
  EXPECT_EQ(t.w->WriteAddClippingRegion(&clip, 0, 1), 301);
}

TEST(BudiWriter, BitmapPatternKindIsStoredAsVectorIn16BitFiles) {
  for (bool is32 : {false, true}) {
    Writer t(is32);
    FillRecord fill{};
    FillSetI16(&fill, FILL_OFF_TYPE, FILL_COLORBITMAP);
    FillSetI32(&fill, FILL_OFF_CONTENTS, 99);
    ASSERT_EQ(t.w->WriteFill(&fill, nullptr, 0), 0);
    // A fill in a 32-bit file begins with a 3-byte tag header, so its kind is at offset 3 instead
    // of 0. The same input kind is stored as 9 there and as 10 in a 16-bit file, and either way
    // one pattern entry is added to the tables.
    EXPECT_EQ(t.U16(is32 ? 3 : 0), is32 ? 9 : 10);
    EXPECT_EQ(t.tables.GetCount(BMX_TBL_PATTERN_PROCS), 1);
  }
}

// The radius is scaled like a coordinate but takes 4 bytes in both forms, even where 16-bit
// coordinates take 2. So 2540 becomes 10 at offset 13 in the 16-bit file and stays 2540 at offset
// 27 in the 32-bit one.
TEST(BudiWriter, CornerRadiusIsALengthInBothForms) {
  Writer a(false), b(true);
  RECT bounds{0, 2540, 2540, 0};
  ASSERT_EQ(a.w->WriteRectangle(nullptr, 0, 0, 2540, 2540, 2540, 0, &bounds, 0), 0);
  ASSERT_EQ(b.w->WriteRectangle(nullptr, 0, 0, 2540, 2540, 2540, 0, &bounds, 0), 0);
  // 16-bit: size, code, style byte, four coords, then the radius.
  EXPECT_EQ(a.U32(4 + 1 + 8), 10u);
  // 32-bit: tag 1 (style) of 4 bytes, tag 2 header, four coords.
  EXPECT_EQ(b.U32(4 + 4 + 3 + 16), 2540u);
}

TEST(BudiWriter, InfoTextsArePaddedToWholeBlocksOf32) {
  // The sizes fit length + 3 rounded up to a multiple of 32: 29 gives 32, 30 gives 33 and so 64,
  // and 62 gives 65 and so 96. A null text still takes one block. The chunk size leaves out the
  // 8-byte chunk header.
  struct { size_t length; uint32_t size; } cases[] = {{30, 64}, {29, 32}, {0, 32}, {31, 64}, {62, 96}, {63, 96}};
  for (auto c : cases) {
    Writer t(false);
    std::string text(c.length, 'k');
    if (c.length > 3) text[2] = ',';
    ASSERT_EQ(t.w->WriteInfoText(BMX_CK_ICMT, c.length ? text.c_str() : nullptr), 0);
    EXPECT_EQ(BmxTestTag(t.b(), 0), "ICMT");
    EXPECT_EQ(t.U32(4), c.size) << c.length;
    // A comma in the text is written as a semicolon.
    if (c.length > 3) EXPECT_EQ(t.b()[8 + 2], ';');
  }
}

TEST(BudiWriter, MasterIndexListsOnlyTheSlotsWithOffsets) {
  Writer t(true);
  // Eight bytes go out first so that the index starts at a nonzero offset, which can then be told
  // apart from an empty slot.
  ASSERT_EQ(t.w->Stream().WriteBytes("12345678", 8), 0);
  int32_t slots[kBmxMasterSlots] = {};
  slots[2] = 500;
  slots[22] = 60;
  int32_t offset = -1;
  ASSERT_EQ(t.w->WriteMasterIndex(slots, &offset), 0);
  EXPECT_EQ(offset, 8);
  EXPECT_EQ(t.U16(16), 1);
  // The 24 bytes are three leading words (6) plus three entries of 6 bytes, each a slot number and
  // a 32-bit offset.
  EXPECT_EQ(t.U16(18), 24);
  ASSERT_EQ(t.U16(20), 3);
  // Slot 1 was left at zero, yet it is listed with 8, the offset of the index itself. The entries
  // run in slot order, not by offset: 500 comes before 60.
  EXPECT_EQ(t.U16(22), 1);
  EXPECT_EQ(t.U32(24), 8u);
  EXPECT_EQ(t.U16(28), 2);
  EXPECT_EQ(t.U32(30), 500u);
  EXPECT_EQ(t.U16(34), 22);
  EXPECT_EQ(t.U32(36), 60u);
}

TEST(BudiWriter, NoReferenceListForAnEntryWithoutReferences) {
  Writer t(false);
  t.tables.pages.SetAt(-1, 12);
  ASSERT_EQ(t.w->WriteReferenceList(BMX_TBL_PAGES, 0, 1), 0);
  EXPECT_TRUE(t.b().empty());
  t.tables.AddReferenceDefault(BMX_TBL_PAGES, 1, BmxReference{BMX_REF_RUN, 0, 4096});
  ASSERT_EQ(t.w->WriteReferenceList(BMX_TBL_PAGES, 0, 1), 0);
  EXPECT_EQ(BmxTestTag(t.b(), 0), "rlst");
  // Writing the list records its start, 0 here, as the entry's link and drops the references from
  // the table.
  EXPECT_EQ(t.tables.GetLinkDefault(BMX_TBL_PAGES, 1), 0);
  EXPECT_EQ(t.tables.GetReferenceListDefault(BMX_TBL_PAGES, 1), nullptr);
  EXPECT_EQ(t.U32(8 + 2 + 4), 4096u);
}

TEST(BudiWriter, BigEndianFilesSwapEveryNumber) {
  Writer t(true, 4);
  // The bytes of each number differ, so a wrong order shows up in any position. The checks use raw
  // bytes because U16 and U32 would swap them back.
  const POINT p{0x01020304, 0x05060708};
  const uint16_t code = 0x4142;
  ASSERT_EQ(t.w->WriteDrawChars(1, &code, &p), 0);
  const auto& b = t.b();
  EXPECT_EQ(b[2], 0x00);
  EXPECT_EQ(b[3], 65);  // code 65, big-endian
  EXPECT_EQ(b[9], 0x41);
  EXPECT_EQ(b[10], 0x42);
  EXPECT_EQ(b[11], 0x01);
  EXPECT_EQ(b[14], 0x04);
}

TEST(BudiStatistics, OnePageWithOnePolyCurve) {
  for (bool is32 : {false, true}) {
    BmxRegisterDevice();
    BmxVectorFile file;
    ByteStream stream = BmxVectorStream(&file);
    BmxWriterOptions options{};
    options.is32 = is32;
    options.statistics = 1;
    UdxBmxParams params{&stream, nullptr, &options};
    UdxDeviceHandle* d = UdxCreateDevice(UDX_DEVICE_BMX, &params);
    ASSERT_NE(d, nullptr);
    const POINT line[2] = {{0, 0}, {2540, 2540}};
    const BYTE types[2] = {0x00, 0x40};
    RECT bounds{0, 2540, 2540, 0};
    ASSERT_EQ(d->BeginPage(), 0);
    ASSERT_EQ(d->BeginGroup(), 0);
    ASSERT_EQ(d->DrawPath(nullptr, 2, line, types, &bounds, nullptr), 0);
    ASSERT_EQ(d->EndGroup(), 0);
    ASSERT_EQ(d->EndPage(), 0);
    ASSERT_EQ(UdxDestroyDevice(d), 0);
    // The log is opened only after UdxDestroyDevice has returned 0, when the device has finished
    // its output.
    std::ifstream log(BudiStatistics::ReportPath());
    std::stringstream ss;
    ss << log.rdbuf();
    std::string report = ss.str();
    EXPECT_NE(report.find("\nPages .......... 1\n"), std::string::npos) << report;
    for (const char* name : {"BeginPage", "PolyCurve", "EndPage"})
      EXPECT_NE(report.find(std::string("\t1  ") + name + " Instructions\n"), std::string::npos) << name;
    std::ifstream trace(BudiStatistics::TracePath());
    std::stringstream ts;
    ts << trace.rdbuf();
    // The trace has one line per instruction, indented by two spaces for each page or group still
    // open.
    EXPECT_EQ(ts.str(), "BeginPage\n  BeginGroup\n    PolyCurve\n  EndGroup\nEndPage\n");
  }
}

TEST(BudiStatistics, FilesAreMadeNewNotThroughALink) {
  std::string target = BudiStatistics::ReportPath() + ".target";
  // Clearing both paths matters: symlink fails if the link's name exists, and a leftover target
  // would make the later check fail. Opening the dangling link for writing would create the
  // target, which is how following it would be noticed.
  std::remove(target.c_str());
  std::remove(BudiStatistics::ReportPath().c_str());
  ASSERT_EQ(symlink(target.c_str(), BudiStatistics::ReportPath().c_str()), 0);
  {
    BmxTableSet tables;
    BudiStatistics s(&tables);
    EXPECT_TRUE(s.Active());
    s.Close();
  }
  std::ifstream t(target);
  EXPECT_FALSE(t.good());  // the link was replaced, never followed
  struct stat st{};
  // lstat describes the path itself, whereas stat would look through a link.
  ASSERT_EQ(lstat(BudiStatistics::ReportPath().c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
}

namespace {
// Returns 1 once a name was formatted and 0 otherwise, not the length; procedure 7 gives "Proc7".
int32_t NameOf(int32_t procedure, char* buffer, int32_t size) {
  return snprintf(buffer, (size_t)size, "Proc%d", procedure) > 0;
}
}  // namespace

TEST(BudiWriter, PostScriptFillNamesComeFromTheProcedureLibraryHook) {
  FillRecord fill{};
  FillSetI16(&fill, FILL_OFF_TYPE, FILL_POSTSCRIPT);
  FillSetI16(&fill, FILL_OFF_PS_PROCEDURE, 7);
  FillSetI16(&fill, FILL_OFF_PS_PARAMS, 11);
  for (bool hooked : {false, true}) {
    BmxPsProcLibHooks hooks{&NameOf, nullptr};
    BmxSetPsProcLibHooks(hooked ? &hooks : nullptr);
    Writer t(false);
    ASSERT_EQ(t.w->WriteFill(&fill, nullptr, 0), 0);
    // kind, i32 procedure, count 5, five parameters, then the name.
    EXPECT_EQ(t.U16(0), FILL_POSTSCRIPT);
    EXPECT_EQ(t.U32(2), 7u);
    EXPECT_EQ(t.U16(6), 5);
    EXPECT_EQ(t.U16(8), 11);
    // The five parameters take 10 bytes from offset 8, so the name's length word is at 18. It
    // counts the terminator: "Proc7" gives 6.
    size_t at = 8 + 10;
    if (hooked) {
      EXPECT_EQ(t.U16(at), 6);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(t.b().data() + at + 2)), "Proc7");
    } else {
      // Without the library the name is empty (its terminator alone).
      EXPECT_EQ(t.U16(at), 1);
      EXPECT_EQ(t.b()[at + 2], 0);
    }
  }
  // The hooks outlast a single Writer, so they are cleared for the tests that run afterwards.
  BmxSetPsProcLibHooks(nullptr);
}

#include "udxutils/udxtextrec.h"

TEST(BudiWriter, CharactersPastTheShortSizeUseTheLongForm) {
  for (bool is32 : {false, true}) {
    // One count on each side of the switch: 8000 characters still fit the short size word, 20000
    // need the marker and the 32-bit size.
    for (int32_t count : {8000, 20000}) {
      Writer t(is32);
      std::vector<uint16_t> info(size_t(count), 1);
      std::vector<uint32_t> codes(size_t(count), 'x');
      ASSERT_EQ(t.w->WriteCharacters(count, info.data(), codes.data()), 0);
      if (count == 8000) {
        EXPECT_EQ(t.U16(0), t.b().size());
      } else {
        EXPECT_EQ((int16_t)t.U16(0), -1);
        EXPECT_EQ(t.U32(2), t.b().size());
      }
    }
  }
}

// TextFrame: the column count and points, then the position and the
// transform; more than eight columns cannot be recorded.
TEST(BudiWriter, TextFrameFieldsAndColumnLimit) {
  UdxTextFrameRecord frame{};
  frame.columnCount = 1;
  frame.columns[0] = POINT{2540, -254};
  Writer t(false);
  ASSERT_EQ(t.w->WriteTextFrame(&frame, 254, 508, nullptr), 0);
  // size, code -98, count 1, point (10, -1), position (1, 2), identity.
  EXPECT_EQ(t.U16(2), uint16_t(-98));
  EXPECT_EQ(t.U16(4), 1);
  EXPECT_EQ((int16_t)t.U16(6), 10);
  EXPECT_EQ((int16_t)t.U16(8), -1);
  EXPECT_EQ(t.U16(10), 1);
  EXPECT_EQ(t.U16(12), 2);
  EXPECT_EQ(t.U16(14), BMX_XF_IDENTITY);
  // Only the count is raised; the call must then report an error instead of writing a shortened
  // frame.
  frame.columnCount = 9;
  Writer over(true);
  EXPECT_EQ(over.w->WriteTextFrame(&frame, 0, 0, nullptr), UDX_E_WRITE);
}

// A CharInfo that changes only the face takes the paragraph's style word
// into its font reference.
TEST(BudiWriter, CharInfoFontFallsBackOnTheParagraph) {
  Writer t(true);
  UdxParagraph paragraph{};
  paragraph.font.face[0] = 3;
  paragraph.font.styleWord[0] = 0x40;
  UdxCharInfoRecord info{};
  // Only the style flag is set, so the record's face 9 must be ignored. The font combines style
  // 0x1000 from the record with face 3 from the paragraph.
  info.flags = UDX_CHARINFO_STYLE;
  info.face = 9;
  info.styleWord = 0x1000;
  ASSERT_EQ(t.w->WriteCharInfo(&info, &paragraph, 0), 0);
  // The font the reference names: the paragraph's face, the record's style.
  ASSERT_EQ(t.tables.fonts.Count(), 1);
  int32_t key = 0, value = 0;
  ASSERT_TRUE(t.tables.fonts.Get(1, &key, &value));
  // The fonts table holds the style word as key and the face as value. Its entry number, 1, is the
  // reference written at offset 9.
  EXPECT_EQ(key, 0x1000);
  EXPECT_EQ(value, 3);
  // flags word, then the reference.
  EXPECT_EQ(t.U16(7), UDX_CHARINFO_STYLE);
  EXPECT_EQ(t.U16(9), 1);
  // No record: nothing written.
  Writer none(true);
  EXPECT_EQ(none.w->WriteCharInfo(nullptr, &paragraph, 0), 0);
  EXPECT_TRUE(none.b().empty());
}

// 16-bit paragraphs store five spacing values: proportions (millionths) as
// hundredths of a per cent, rounded half away from zero; lengths (kind 1)
// as file units.
TEST(BudiWriter, SixteenBitParagraphSpacing) {
  // Inputs 0, 2, 3, 4 and 5 are stored; 1 and 6 to 8 are not, so their values must not appear.
  // Kind 0 divides by 10000 (1200050 gives 120), kind 1 by 254 with the fraction dropped (253
  // gives 0).
  struct Case {
    int32_t kind;
    int32_t values[9];
    int16_t stored[5];
  } cases[] = {
      {0, {1000000, 7, 1200050, -50050, 49, 0, 1, 2, 3}, {100, 120, -5, 0, 0}},
      {1, {2540, 7, -508, 254, 253, 25400, 1, 2, 3}, {10, -2, 1, 0, 100}},
  };
  for (const Case& c : cases) {
    Writer t(false);
    UdxParagraph p{};
    p.spacingKind = c.kind;
    memcpy(p.spacing, c.values, sizeof c.values);
    ASSERT_EQ(t.w->WriteBeginParagraph(&p, 0), 0);
    // The length of a style is measured by writing an equally empty one to a second Writer, so the
    // offset below follows changes in the style encoding.
    Writer style(false);
    UdxStyle none{};
    ASSERT_EQ(style.w->WriteStyle(&none, nullptr, 0), 0);
    // header 4, style, font reference and size 4, indents and angle 8,
    // alignment 1.
    size_t at = 4 + style.b().size() + 4 + 8 + 1;
    for (int i = 0; i < 5; ++i) EXPECT_EQ((int16_t)t.U16(at + 2 * i), c.stored[i]) << c.kind << " " << i;
    EXPECT_EQ(t.b()[at + 10], c.kind);
  }
}
