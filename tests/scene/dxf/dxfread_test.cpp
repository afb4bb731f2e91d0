// The DXF group reader, section scan, layer table and entity readers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "scene/dxfread.h"
#include "tests/support/testsupport.h"

using testsupport::ScratchDir;
using testsupport::WriteFileBytes;

namespace {

// Code line and value line of each group, in file order. Both are strings so that a test can give
// padded values, and a vector keeps repeated codes such as many 0 or 10 groups.
typedef std::vector<std::pair<std::string, std::string>> Groups;

// Puts each half of a pair on its own line, so {"0", "SECTION"} gives "0\nSECTION\n". The last
// value is ended by eol too, which lets a test append raw text and have it start as a new code
// line.
std::string Text(const Groups& groups, const char* eol = "\n") {
  std::string out;
  for (const auto& g : groups) out += g.first + eol + g.second + eol;
  return out;
}

// A reader over a scratch file holding the text.
class DxfFile {
 public:
  // Writes the text, opens it as a stream and puts the group reader on top. The checks are EXPECT
  // because a constructor cannot use the fatal ASSERT forms.
  explicit DxfFile(const std::string& text, DxfProgressProc progress = nullptr) {
    std::string path = dir_.file("in.dxf");
    WriteFileBytes(path, text);
    Str255 name;
    // A Str255 holds its length in byte 0 and the characters from byte 1, without a terminator.
    // The length is one byte, so the scratch path must not be longer than 255 bytes.
    name[0] = (unsigned char)path.size();
    std::memcpy(name + 1, path.data(), path.size());
    EXPECT_EQ(TbStreamOpen(name, "r", nullptr, &stream_), noErr);
    reader_ = DxfOpenReader(stream_, "r", progress);
  }
  // The reader is closed before the stream it was opened on. stream_ is still null when the open
  // gave no stream, hence the test.
  ~DxfFile() {
    DxfCloseReader(reader_);
    if (stream_) TbStreamClose(stream_);
  }
  DxfReader* reader() { return reader_; }
  // Reads the next group with comments (code 999) skipped; a test that wants them calls
  // DxfReadGroup itself with 0.
  DxfGroup* Next(int32_t* status) { return DxfReadGroup(reader_, 1, status); }

 private:
  ScratchDir dir_;
  // Owned by this object and closed in its destructor, so pass a DxfFile by reference, as ReadAll
  // does.
  FileStream* stream_ = nullptr;
  DxfReader* reader_ = nullptr;
};

// A class gathers the codes that mean the same thing for different points or values: 13 falls in
// 11, 28 in 21, 37 in 31 and 75 in 70, while 10, 20, 38 and 49 stay themselves. Codes without a
// class, such as 100 and -3, give -1 but still have the text kind.
TEST(DxfGroupClass, CodesGiveTheirClassAndKind) {
  struct Case {
    int32_t code, cls, kind;
  } cases[] = {
      {0, 0, kDxfValueText},     {2, 2, kDxfValueText},     {4, 3, kDxfValueText},  {8, 8, kDxfValueText},
      {10, 10, kDxfValueReal},   {13, 11, kDxfValueReal},   {20, 20, kDxfValueReal}, {28, 21, kDxfValueReal},
      {30, 30, kDxfValueReal},   {37, 31, kDxfValueReal},   {38, 38, kDxfValueReal}, {41, 40, kDxfValueReal},
      {49, 49, kDxfValueReal},   {58, 50, kDxfValueReal},   {62, 62, kDxfValueInteger},
      {66, 66, kDxfValueInteger}, {75, 70, kDxfValueInteger}, {230, 230, kDxfValueReal},
      {999, 999, kDxfValueText}, {100, -1, kDxfValueText},  {5, 5, kDxfValueText},  {-3, -1, kDxfValueText},
  };
  for (const Case& c : cases) {
    // A value that is no kind, so a code for which the function left kind unwritten would show up,
    // also where the class is -1.
    int32_t kind = -7;
    EXPECT_EQ(DxfGroupClass(c.code, &kind), c.cls) << c.code;
    EXPECT_EQ(kind, c.kind) << c.code;
  }
}

TEST(DxfReadGroup, ValuesTrimmedCommentsSkippedAndBadCodesReadAsZero) {
  // Six pairs with CR LF ends: a comment, a code with leading blanks, a value with trailing
  // blanks, a real, an integer too wide for 16 bits, and a code line of letters.
  DxfFile f("999\r\na comment\r\n  0\r\nSECTION  \r\n40\r\n2.5\r\n70\r\n65537\r\nabc\r\nENTITIES\r\n");
  int32_t status = -1;
  DxfGroup* g = f.Next(&status);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(g->code, 0);
  EXPECT_STREQ(g->text, "SECTION");
  g = f.Next(&status);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->kind, kDxfValueReal);
  EXPECT_DOUBLE_EQ(g->real, 2.5);
  g = f.Next(&status);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->kind, kDxfValueInteger);
  // 65537 is 0x10001, and its low 16 bits are 1.
  EXPECT_EQ(g->integer, 1);  // kept as 16 bits
  g = f.Next(&status);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->code, 0);  // a code line that is not a number
  EXPECT_STREQ(g->text, "ENTITIES");
  // Running out of lines is reported as a format error and not as a normal end, so a caller has to
  // stop by itself at a group such as ENDSEC.
  EXPECT_EQ(f.Next(&status), nullptr);
  EXPECT_EQ(status, kDxfFormatError);
  // A failed read leaves no current group, and asking for one repeats the error instead of giving
  // the last good group.
  EXPECT_EQ(DxfCurrentGroup(f.reader(), &status), nullptr);
  EXPECT_EQ(status, kDxfFormatError);
}

// Real and integer values read exactly as strtod and strtol read the line,
// bit for bit (signed zeros, rounding, exponents, long mantissas, text after
// the number, spaces around it), for a table of awkward lines and for many
// random decimals of the kind drawings hold.
TEST(DxfReadGroup, NumbersReadAsTheCLibraryReadsThem) {
  // Each line goes through both number readers, which often disagree: "0x1p3" is 8 as a real but 0
  // as a base 10 integer, and "1e3" is 1000 but 1. "9007199254740993" is 2^53 + 1, which no double
  // holds, so it tests rounding.
  std::vector<std::string> values = {
      "0", "-0", "+0", "0.0", "-0.0", ".5", "-.5", "5.", "+.25", "  12.75", "12.75  ", "\t3",
      "1e3", "2.5E-3", "-1e-310", "1e400", "0x1p3", "inf", "-nan", "1.2.3", "4,5", "12abc", ".", "-", "",
      "0.1", "0.3", "123456789012345", "1234567890123456", "0.000000000000001", "9007199254740993",
      "999999999999999.9", "00000000000000001", "3.4028235e38", "-1000000", "65537", "-32769",
      "2147483648", "-2147483649", "99999999999999999999",
  };
  // The seed is fixed, so each run tests the same decimals and a failure can be repeated. The
  // shift keeps the upper 31 bits, because the low bits of such a generator repeat after short
  // periods.
  uint64_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return seed >> 33;
  };
  for (int i = 0; i < 3000; ++i) {
    char text[64];
    // From -1000000 to 999999, with 0 to 9 decimal places. A whole part of 0 prints without a
    // sign, so negative values above -1 come from the table, not from here.
    const int whole = (int)(next() % 2000000) - 1000000;
    const int places = (int)(next() % 10);
    const unsigned long frac = (unsigned long)(next() % 1000000000ul);
    // The fraction is cut to the chosen number of digits and padded with zeros on the left:
    // 123456789 with 3 places gives 789, and 5 with 3 places gives "005". With no places this text
    // is dropped for the plain integer below.
    std::snprintf(text, sizeof text, "%d.%0*lu", whole, places, places ? frac % (unsigned long)std::pow(10, places) : 0ul);
    values.push_back(places ? text : std::to_string(whole));
  }
  Groups groups;
  for (const std::string& v : values) {
    // Code 10 makes the reader take the line as a real and code 70 as an integer, so each value
    // yields two groups, checked in this order by the loop below.
    groups.push_back({"10", v});
    groups.push_back({"70", v});
  }
  DxfFile f(Text(groups));
  for (const std::string& v : values) {
    int32_t status = -1;
    DxfGroup* g = f.Next(&status);
    ASSERT_NE(g, nullptr) << v;
    ASSERT_EQ(g->kind, kDxfValueReal) << v;
    const double want = std::strtod(v.c_str(), nullptr);
    // Compared as bytes because == would call 0.0 and -0.0 equal and would never match a NaN such
    // as "-nan" with itself.
    EXPECT_EQ(std::memcmp(&g->real, &want, sizeof want), 0) << "\"" << v << "\" reads " << g->real << ", not " << want;
    g = f.Next(&status);
    ASSERT_NE(g, nullptr) << v;
    ASSERT_EQ(g->kind, kDxfValueInteger) << v;
    // strtol first, then the low 16 bits as a signed number: -32769 becomes 32767, and
    // 99999999999999999999 stops at the largest long, whose low 16 bits are all ones, giving -1.
    EXPECT_EQ(g->integer, (int16_t)(uint16_t)(unsigned long)std::strtol(v.c_str(), nullptr, 10)) << v;
  }
  // Group codes are read the same way.
  DxfFile codes("  40\n1.5\n+62 \n7\n");
  int32_t status = -1;
  DxfGroup* g = codes.Next(&status);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->code, 40);
  g = codes.Next(&status);
  ASSERT_NE(g, nullptr);
  // The plus sign and the blank after "+62" are both accepted in a code line, and the code then
  // makes the value an integer.
  EXPECT_EQ(g->code, 62);
  EXPECT_EQ(g->integer, 7);
}

// With skipping off a comment comes back like another group, in its own class 999. The file then
// ends after a code line, which must fail rather than give a group without a value.
TEST(DxfReadGroup, CommentsKeptWhenNotSkippedAndEndInsideAGroupFails) {
  DxfFile f("999\nnote\n0\n");
  int32_t status;
  DxfGroup* g = DxfReadGroup(f.reader(), 0, &status);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->groupClass, 999);
  EXPECT_STREQ(g->text, "note");
  EXPECT_EQ(f.Next(&status), nullptr);  // code line without its value line
  EXPECT_EQ(status, kDxfFormatError);
}

// The progress procedure gets only a step and a phase, no context pointer, so it leaves its counts
// in globals. A test resets gProgressCalls before it opens the reader.
int32_t gProgressCalls = 0;
int32_t gLastStep = 0;
// A result other than 0 asks the reader to stop: step 1 returns 0 and reading goes on, step 2
// returns 1 and cancels.
int32_t CancelAtSecond(int32_t step, int32_t phase) {
  ++gProgressCalls;
  gLastStep = step;
  EXPECT_EQ(phase, 1);
  return step >= 2 ? 1 : 0;
}

TEST(DxfReadGroup, ProgressAtEveryHundredthGroupCancels) {
  Groups many;
  // 250 groups are enough for calls at 100 and 200, with 50 left over. If the cancel were ignored,
  // the loop would run on to the end of the stream and give a format error instead.
  for (int i = 0; i < 250; ++i) many.push_back({"5", "x"});
  gProgressCalls = 0;
  DxfFile f(Text(many), CancelAtSecond);
  int32_t status = 0;
  int read = 0;
  while (f.Next(&status) != nullptr) ++read;
  EXPECT_EQ(status, kDxfCancelled);
  // The call at the 200th group cancels before that group is handed out, so the caller has
  // received 199.
  EXPECT_EQ(read, 199);
  EXPECT_EQ(gProgressCalls, 2);
  EXPECT_EQ(gLastStep, 2);
}

TEST(DxfSections, FindAndSkip) {
  DxfFile f(Text({{"0", "SECTION"}, {"2", "HEADER "}, {"9", "$ACADVER"}, {"1", "AC1009"}, {"0", "ENDSEC"},
                  {"0", "SECTION"}, {"2", "ENTITIES"}, {"0", "ENDSEC"}, {"0", "EOF"}}));
  int32_t status;
  // DxfFindSection looks at the current group, so the opening 0 SECTION has to be read first.
  ASSERT_NE(f.Next(&status), nullptr);
  char name[256];
  ASSERT_EQ(DxfFindSection(f.reader(), name), 0);
  EXPECT_STREQ(name, "HEADER");
  // ENDSEC, then one more group: the next SECTION.
  EXPECT_EQ(DxfSkipSection(f.reader()), 0);
  ASSERT_EQ(DxfFindSection(f.reader(), name), 0);
  EXPECT_STREQ(name, "ENTITIES");
  EXPECT_EQ(DxfSkipSection(f.reader()), 0);
  // The skip before this passed ENDSEC and made 0 EOF the current group, which is where the search
  // starts.
  EXPECT_NE(DxfFindSection(f.reader(), name), 0);  // 0 EOF is no section
  EXPECT_EQ(DxfSkipSection(f.reader()), kDxfFormatError);  // the stream ends
}

// The CLASSES section has no ENDSEC. The skip must stop with the second 0 SECTION as current
// group; had it gone on looking for ENDSEC, BLOCKS would have been swallowed and the search after
// it would fail.
TEST(DxfSections, SkipStopsAtTheNextSection) {
  DxfFile f(Text({{"0", "SECTION"}, {"2", "CLASSES"}, {"0", "CLASS"}, {"0", "SECTION"}, {"2", "BLOCKS"}}));
  int32_t status;
  f.Next(&status);
  char name[256];
  ASSERT_EQ(DxfFindSection(f.reader(), name), 0);
  EXPECT_EQ(DxfSkipSection(f.reader()), 0);
  ASSERT_EQ(DxfFindSection(f.reader(), name), 0);
  EXPECT_STREQ(name, "BLOCKS");
}

// A line type table comes first and must add no layers. The layer table then covers the colour
// cases: plain, negative (layer switched off), 0, 256, absent and out of range, the last on a
// layer with a 120 character name.
TEST(DxfTables, LayerColoursAndOtherTables) {
  std::string longName(120, 'L');
  DxfFile f(Text({{"0", "SECTION"}, {"2", "TABLES"},
                  {"0", "TABLE"}, {"2", "LTYPE"}, {"70", "1"}, {"0", "LTYPE"}, {"2", "CONT"}, {"0", "ENDTAB"},
                  {"0", "TABLE"}, {"2", "LAYER"}, {"70", "6"},
                  {"0", "LAYER"}, {"2", "Red"}, {"62", "1"},
                  {"0", "LAYER"}, {"2", "Off"}, {"62", "-5"},
                  {"0", "LAYER"}, {"2", "ByBlock"}, {"62", "0"},
                  {"0", "LAYER"}, {"2", "ByLayer"}, {"62", "256"},
                  {"0", "LAYER"}, {"2", "Plain"}, {"100", "AcDbLayerTableRecord"},
                  {"0", "LAYER"}, {"2", longName}, {"62", "300"},
                  {"0", "ENDTAB"},
                  {"0", "ENDSEC"}}));
  int32_t status;
  f.Next(&status);
  char name[256];
  ASSERT_EQ(DxfFindSection(f.reader(), name), 0);
  DxfImportState state;
  // The state is set up before the reader fills it and freed at the end of each test, also after a
  // read that failed.
  DxfInitImportState(&state, nullptr);
  ASSERT_EQ(DxfReadTables(f.reader(), &state), 0);
  EXPECT_TRUE(DxfCurrentGroup(f.reader(), &status) != nullptr);
  // The reader stops on ENDSEC without passing it, so the caller can go on to the next section
  // from there.
  EXPECT_STREQ(DxfCurrentGroup(f.reader(), &status)->text, "ENDSEC");
  ASSERT_EQ(state.layerCount, 6);
  // What each layer should hold. A negative index keeps its colour without the sign, so -5 gives
  // 5; 0, 256 and a missing group 62 leave hasColour clear and colour at -1.
  struct Want {
    const char* name;
    bool has;
    int16_t colour;
  } want[] = {{"Red", true, 1}, {"Off", true, 5}, {"ByBlock", false, -1}, {"ByLayer", false, -1}, {"Plain", false, -1}};
  for (const Want& w : want) {
    int32_t i = DxfFindLayer(&state, w.name);
    ASSERT_GE(i, 0) << w.name;
    EXPECT_EQ(state.layers[i].hasColour != 0, w.has) << w.name;
    EXPECT_EQ(state.layers[i].colour, w.colour) << w.name;
  }
  // The stored name was cut, but the name given to DxfFindLayer is compared as it is. A caller
  // with a longer name has to cut it to 79 characters first or it will not be found.
  EXPECT_EQ(DxfFindLayer(&state, longName.c_str()), -1);
  EXPECT_GE(DxfFindLayer(&state, longName.substr(0, 79).c_str()), 0);  // 79 characters kept
  DxfFreeImportState(&state);
}

TEST(DxfTables, AGroupOtherThanCodeZeroBetweenTablesFails) {
  // The 5 group stands where 0 TABLE or 0 ENDSEC must come. It is refused, not skipped.
  DxfFile f(Text({{"0", "SECTION"}, {"2", "TABLES"}, {"5", "1A"}, {"0", "ENDSEC"}}));
  int32_t status;
  f.Next(&status);
  char name[256];
  ASSERT_EQ(DxfFindSection(f.reader(), name), 0);
  DxfImportState state;
  DxfInitImportState(&state, nullptr);
  EXPECT_EQ(DxfReadTables(f.reader(), &state), kDxfFormatError);
  DxfFreeImportState(&state);
}

// Reads the entities of text that starts with a code 0 group.
std::vector<DxfEntity> ReadAll(DxfFile& f, bool blocks, int32_t* last) {
  std::vector<DxfEntity> out;
  int32_t status;
  // The entity readers start at the current group, so the first one has to be read before the
  // loop.
  f.Next(&status);
  for (;;) {
    DxfEntity e;
    *last = blocks ? DxfReadBlocks(f.reader(), &e) : DxfReadEntities(f.reader(), &e);
    // The entity of a failed read may be partly filled, so it is freed here and not added. The
    // caller sees only whole entities, with the reason in *last.
    if (*last != 0) {
      DxfFreeEntity(&e);
      break;
    }
    // The copy in the list takes over what the entity holds, so e is not freed on this path;
    // FreeAll does that later.
    out.push_back(e);
    // The end of the section is itself an entity and is kept in the list, so the expected sizes
    // are one more than the entities in the text. Reading past it would leave the section.
    if (e.kind == kDxfEndSection) break;
  }
  return out;
}

// Comes last in a test, because the references taken into the list and the vertex arrays are no
// longer usable after it.
void FreeAll(std::vector<DxfEntity>& list) {
  for (DxfEntity& e : list) DxfFreeEntity(&e);
}

// Codes 10 to 13 give the x of corners one to four, with 20 and 30 upward for y and z. The first
// face repeats its third corner (1, 1) as its fourth and so counts as a triangle; the second has
// four different corners.
TEST(DxfEntities, FacesAreReversedAndTrianglesFound) {
  DxfFile f(Text({{"0", "3DFACE"}, {"5", "2F"}, {"100", "AcDbEntity"}, {"8", "0"},
                  {"10", "0"}, {"20", "0"}, {"30", "0"}, {"11", "1"}, {"21", "0"}, {"31", "0"},
                  {"12", "1"}, {"22", "1"}, {"32", "0"}, {"13", "1"}, {"23", "1"}, {"33", "0"}, {"70", "2"},
                  {"0", "3DFACE"}, {"8", "Top"}, {"62", "21"},
                  {"10", "0"}, {"20", "0"}, {"30", "1"}, {"11", "2"}, {"21", "0"}, {"31", "1"},
                  {"12", "2"}, {"22", "2"}, {"32", "1"}, {"13", "0"}, {"23", "2"}, {"33", "1"}, {"70", "1"},
                  {"0", "ENDSEC"}}));
  int32_t last;
  std::vector<DxfEntity> list = ReadAll(f, false, &last);
  EXPECT_EQ(last, 0);
  ASSERT_EQ(list.size(), 3u);
  const DxfEntity& tri = list[0];
  EXPECT_EQ(tri.kind, kDxf3DFace);
  EXPECT_STREQ(tri.layer, "0");
  EXPECT_EQ(tri.cornerCount, 3);
  // Corners 3, 2, 1 of the file.
  EXPECT_FLOAT_EQ(tri.point[0][0], 1);
  EXPECT_FLOAT_EQ(tri.point[0][1], 1);
  EXPECT_FLOAT_EQ(tri.point[1][0], 1);
  EXPECT_FLOAT_EQ(tri.point[1][1], 0);
  EXPECT_FLOAT_EQ(tri.point[2][0], 0);
  // Flag 2 hides the file's edge 1; reversed over three edges it stays at 1.
  EXPECT_EQ(tri.edgeVisible[0], 1);
  EXPECT_EQ(tri.edgeVisible[1], 0);
  EXPECT_EQ(tri.edgeVisible[2], 1);
  // The face has no group 62. Its layer's colour is not filled in here; hasColour just stays
  // clear.
  EXPECT_FALSE(tri.hasColour);
  const DxfEntity& quad = list[1];
  EXPECT_EQ(quad.cornerCount, 4);
  EXPECT_TRUE(quad.hasColour);
  EXPECT_EQ(quad.colour, 21);
  EXPECT_FLOAT_EQ(quad.point[0][0], 0);  // the file's fourth corner (0, 2)
  EXPECT_FLOAT_EQ(quad.point[0][1], 2);
  EXPECT_FLOAT_EQ(quad.point[3][0], 0);  // the file's first (0, 0)
  EXPECT_FLOAT_EQ(quad.point[3][1], 0);
  EXPECT_EQ(quad.edgeVisible[3], 0);     // the file's edge 0 is hidden
  EXPECT_EQ(quad.edgeVisible[0], 1);
  EXPECT_EQ(list[2].kind, kDxfEndSection);
  FreeAll(list);
}

TEST(DxfEntities, PolylinesWithAndWithoutGroup66) {
  // Flag 16 makes this a mesh of 2 by 3 points, given by groups 71 and 72, so six vertices follow.
  Groups g = {{"0", "POLYLINE"}, {"8", "M"}, {"66", "1"}, {"70", "16"}, {"71", "2"}, {"72", "3"}};
  for (int i = 0; i < 6; ++i) {
    g.push_back({"0", "VERTEX"});
    g.push_back({"10", std::to_string(i)});
    g.push_back({"20", "0"});
    g.push_back({"30", "0"});
    g.push_back({"70", "64"});
  }
  g.push_back({"0", "SEQEND"});
  // A group after SEQEND still belongs to the polyline's end and must be passed over before the
  // next entity starts.
  g.push_back({"8", "M"});
  // A later release's 3D polyline: no group 66.
  g.push_back({"0", "POLYLINE"});
  g.push_back({"100", "AcDb3dPolyline"});
  // 9 is 1 + 8: closed, and a 3D polyline.
  g.push_back({"70", "9"});
  g.push_back({"0", "VERTEX"});
  g.push_back({"10", "7"});
  g.push_back({"0", "VERTEX"});
  g.push_back({"10", "8"});
  g.push_back({"0", "SEQEND"});
  g.push_back({"0", "LINE"});
  g.push_back({"10", "1"});
  g.push_back({"0", "ENDSEC"});
  DxfFile f(Text(g));
  int32_t last;
  std::vector<DxfEntity> list = ReadAll(f, false, &last);
  EXPECT_EQ(last, 0);
  // Mesh, polyline, LINE and the end of the section. VERTEX and SEQEND are taken in by their
  // polyline and give no entities of their own.
  ASSERT_EQ(list.size(), 4u);
  const DxfEntity& mesh = list[0];
  EXPECT_EQ(mesh.kind, kDxfPolyline);
  EXPECT_TRUE(mesh.isMesh);
  EXPECT_TRUE(mesh.hasVerticesFollow);
  EXPECT_EQ(mesh.meshM, 2);
  EXPECT_EQ(mesh.meshN, 3);
  ASSERT_EQ(mesh.vertexCount, 6);
  EXPECT_FLOAT_EQ(mesh.vertices[0].point[0], 5);  // reversed
  EXPECT_FLOAT_EQ(mesh.vertices[5].point[0], 0);
  EXPECT_TRUE(mesh.vertices[0].meshVertex);
  const DxfEntity& poly = list[1];
  // The vertices are read even so: the VERTEX entities that follow decide, not group 66.
  EXPECT_FALSE(poly.hasVerticesFollow);
  EXPECT_TRUE(poly.is3DPolyline);
  EXPECT_TRUE(poly.closed);
  ASSERT_EQ(poly.vertexCount, 2);
  EXPECT_FLOAT_EQ(poly.vertices[0].point[0], 8);
  EXPECT_EQ(list[2].kind, kDxfOther);  // LINE gives no geometry
  EXPECT_EQ(list[3].kind, kDxfEndSection);
  FreeAll(list);
}

TEST(DxfEntities, InsertsInEntitiesBlocksInBlocks) {
  // One text is read twice, with the reader for ENTITIES and with the one for BLOCKS. An entity
  // that a reader does not handle comes out as kDxfOther, so both lists have four entries and the
  // places match.
  std::string text = Text({{"0", "INSERT"}, {"2", "Wheel"}, {"8", "Car"}, {"10", "1"}, {"20", "2"}, {"30", "3"},
                           {"42", "2"}, {"50", "90"}, {"0", "BLOCK"}, {"2", "B"}, {"70", "3"}, {"10", "4"},
                           {"0", "ENDBLK"}, {"0", "ENDSEC"}});
  {
    DxfFile f(text);
    int32_t last;
    std::vector<DxfEntity> list = ReadAll(f, false, &last);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].kind, kDxfInsert);
    EXPECT_STREQ(list[0].name, "Wheel");
    EXPECT_STREQ(list[0].layer, "Car");
    EXPECT_FLOAT_EQ(list[0].point[0][2], 3);
    // Group 41 is missing, so the x scale is 1, while group 42 sets only y.
    EXPECT_FLOAT_EQ(list[0].scale[0], 1);  // default
    EXPECT_FLOAT_EQ(list[0].scale[1], 2);
    EXPECT_FLOAT_EQ(list[0].rotation, 90);
    EXPECT_EQ(list[1].kind, kDxfOther);  // BLOCK outside BLOCKS
    EXPECT_EQ(list[2].kind, kDxfOther);
    FreeAll(list);
  }
  {
    DxfFile f(text);
    int32_t last;
    std::vector<DxfEntity> list = ReadAll(f, true, &last);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].kind, kDxfOther);  // INSERT is not read in BLOCKS
    EXPECT_EQ(list[1].kind, kDxfBlock);
    EXPECT_STREQ(list[1].name, "B");
    EXPECT_FLOAT_EQ(list[1].point[0][0], 4);
    const uint8_t flags[6] = {0, 0, 1, 1, 1, 1};  // bits 0 and 1 set, kept inverted
    EXPECT_EQ(std::memcmp(list[1].blockFlags, flags, 6), 0);
    EXPECT_EQ(list[2].kind, kDxfEndBlock);
    FreeAll(list);
  }
}

TEST(DxfEntities, AnEntityCutShortFailsAndNoCodeZeroIsRefused) {
  {
    // The last code line, 20, has no value. The face already had its x, but nothing of it is
    // delivered.
    DxfFile f(Text({{"0", "3DFACE"}, {"10", "1"}}) + "20\n");
    int32_t last;
    std::vector<DxfEntity> list = ReadAll(f, false, &last);
    EXPECT_EQ(last, kDxfFormatError);
    EXPECT_TRUE(list.empty());
  }
  {
    // The current group is 8 when reading starts. The reader fails at once and does not search
    // ahead for the 3DFACE.
    DxfFile f(Text({{"8", "0"}, {"0", "3DFACE"}}));
    int32_t last;
    std::vector<DxfEntity> list = ReadAll(f, false, &last);
    EXPECT_EQ(last, kDxfFormatError);
  }
}

// The point reader reads its own groups, so Next is not called first. 11 gives x, 31 gives z and
// 20 gives y, in any order and with the second point's codes accepted; 8 and 5 are passed over.
// With all three axes found it stops, so the later 10 group does not replace 1.5 by 9.
TEST(DxfReadPoint, TakesOneOfEachAxisSkippingOthers) {
  DxfFile f(Text({{"8", "x"}, {"11", "1.5"}, {"5", "A"}, {"31", "3"}, {"20", "2"}, {"10", "9"}}));
  float p[3] = {0, 0, 0};
  ASSERT_EQ(DxfReadPoint(f.reader(), p), 0);
  EXPECT_FLOAT_EQ(p[0], 1.5f);
  EXPECT_FLOAT_EQ(p[1], 2);
  EXPECT_FLOAT_EQ(p[2], 3);
  int32_t status;
  // The group that completed the point stays current, which shows that nothing was read beyond it.
  EXPECT_EQ(DxfCurrentGroup(f.reader(), &status)->code, 20);
}

// The size of the index counts, not its sign: 1 to 255 are colours, so -7 gives 7, while 0 and
// anything from 256 up, or -256, give none.
TEST(DxfLayerColour, IndexRules) {
  struct Case {
    int32_t index;
    bool has;
    int16_t colour;
  } cases[] = {{1, true, 1}, {255, true, 255}, {-7, true, 7}, {0, false, 0}, {256, false, 0}, {300, false, 0},
               {-256, false, 0}};
  for (const Case& c : cases) {
    int16_t colour = 0;
    EXPECT_EQ(DxfLayerColour(c.index, &colour), c.has) << c.index;
    // Without a colour only the result is checked, not what is left in the output.
    if (c.has) EXPECT_EQ(colour, c.colour) << c.index;
  }
}

}  // namespace

namespace {

struct Seen {
  std::vector<std::pair<int32_t, int32_t>> entities;  // section, kind
};

// Notes just the section and kind, so nothing of the entity is held after the call. Returning 0
// lets the reading go on.
int32_t Collect(void* context, int32_t section, const DxfEntity* e) {
  static_cast<Seen*>(context)->entities.push_back({section, e->kind});
  return 0;
}

TEST(DxfReadDrawing, SectionsInOrderAndStopsAfterEntities) {
  // The comment before the first section must be skipped, and HEADER passed over. The text after
  // ENTITIES ends in a code line without a value, so a reader that went on into OBJECTS would
  // return a format error instead of 0.
  std::string text = Text({{"999", "made by a test"}, {"0", "SECTION"}, {"2", "HEADER"}, {"9", "$X"}, {"70", "1"},
                           {"0", "ENDSEC"}, {"0", "SECTION"}, {"2", "TABLES"}, {"0", "TABLE"}, {"2", "LAYER"},
                           {"0", "LAYER"}, {"2", "A"}, {"62", "3"}, {"0", "ENDTAB"}, {"0", "ENDSEC"},
                           {"0", "SECTION"}, {"2", "BLOCKS"}, {"0", "BLOCK"}, {"2", "B"}, {"0", "3DFACE"},
                           {"0", "ENDBLK"}, {"0", "ENDSEC"}, {"0", "SECTION"}, {"2", "ENTITIES"},
                           {"0", "INSERT"}, {"2", "B"}, {"0", "ENDSEC"}},
                          "\r\n") +
                     "0\r\nSECTION\r\n2\r\nOBJECTS\r\nnot a pair";
  DxfFile f(text);
  DxfImportState state;
  DxfInitImportState(&state, nullptr);
  Seen seen;
  EXPECT_EQ(DxfReadDrawing(f.reader(), &state, Collect, &seen), 0);
  ASSERT_EQ(state.layerCount, 1);
  EXPECT_EQ(state.layers[0].colour, 3);
  // File order, each kind with the section it came from. The ends of the sections are not passed
  // to the callback, although the entity readers themselves report them.
  std::vector<std::pair<int32_t, int32_t>> want = {
      {kDxfInBlocks, kDxfBlock}, {kDxfInBlocks, kDxf3DFace}, {kDxfInBlocks, kDxfEndBlock},
      {kDxfInEntities, kDxfInsert}};
  EXPECT_EQ(seen.entities, want);
  DxfFreeImportState(&state);
}

// 0 EOF after at least one section is a normal end: the result is 0 and the block and its end have
// been delivered.
TEST(DxfReadDrawing, NoEntitiesSectionGivesWhatWasRead) {
  DxfFile f(Text({{"0", "SECTION"}, {"2", "BLOCKS"}, {"0", "BLOCK"}, {"2", "B"}, {"0", "ENDBLK"}, {"0", "ENDSEC"},
                  {"0", "EOF"}}));
  DxfImportState state;
  DxfInitImportState(&state, nullptr);
  Seen seen;
  EXPECT_EQ(DxfReadDrawing(f.reader(), &state, Collect, &seen), 0);
  EXPECT_EQ(seen.entities.size(), 2u);
  DxfFreeImportState(&state);
}

TEST(DxfReadDrawing, NotADrawingFails) {
  // "hello" is no number and reads as code 0, so the first group is 0 "world". That is not a
  // SECTION, and the read fails before there is an entity for the null callback.
  DxfFile f("hello\nworld\n");
  DxfImportState state;
  DxfInitImportState(&state, nullptr);
  EXPECT_EQ(DxfReadDrawing(f.reader(), &state, nullptr, nullptr), kDxfFormatError);
  DxfFreeImportState(&state);
}

}  // namespace
