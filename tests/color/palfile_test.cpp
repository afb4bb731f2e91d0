/*
 * Runs palette files and palette edits through the library and compares exact bytes, entry counts
 * and names. The helpers build files in two binary forms, magic 0xCCCC with fixed 44-byte entries
 * and magic 0xDCCC with length-prefixed names; other tests write text lists. Load points the
 * context's custom palette at a path and reads it, and later steps work on that same context, so
 * the order of loads and edits within a test matters. Predefined and ink palettes land in the
 * context's shared palette instead. Message boxes are collected in a headless list, which shows
 * whether a failure was reported.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "color/palfile.h"
#include "platform/user/winuser.h"
#include "suite/runtime/rtstring.h"
#include "tests/color/colourtest.h"

namespace {

class PaletteFileTest : public ColourTest {
 protected:
  const PaletteEntry* Entries(const Palette& p) { return (const PaletteEntry*)HmLock(p.entries, 2); }

  // Reads the file as the custom palette.
  BOOL Load(const std::string& path) {
    Palette& custom = Context()->custom;
    // The path goes into the palette's own name buffer, and the reader gets that buffer.
    // PalWriteCustomFile takes its target from the same field, so a test that wants another target
    // changes fileName between the two calls.
    snprintf(custom.fileName, sizeof custom.fileName, "%s", path.c_str());
    return PalReadFile(Context(), PAL_TYPE_CUSTOM, custom.fileName);
  }
};

// Appends the low byte first, as the file stores it: 0xDCCC becomes CC DC, the pair the literal
// headers in these tests spell out.
void Put16(std::string* s, int v) {
  s->push_back((char)(v & 0xFF));
  s->push_back((char)((v >> 8) & 0xFF));
}

// Lets the library lay out the record. The size sums in the tests count on 12 bytes for it.
std::string Record(const ColourRecord& c) {
  uint8_t b[kColourRecordBytes];
  ClrRecordStore(&c, b);
  return std::string((const char*)b, sizeof b);
}

// An older entry: the record and a 32-byte name field.
std::string OldEntry(const ColourRecord& c, const std::string& name) {
  std::string field = name;
  // Pads a short name with zeros. A name of exactly 32 characters fills the field and leaves no
  // room for a terminator.
  field.resize(32, '\0');
  return Record(c) + field;
}

// The length is a single byte and no terminator follows the name. It may exceed the 31 characters
// an entry holds in memory.
std::string NewEntry(const ColourRecord& c, const std::string& name) {
  return Record(c) + std::string(1, (char)name.size()) + name;
}

// Five entries chosen for their edges: entry 1 keeps the empty name from value initialisation,
// entry 2 has 31 characters, the longest that fits with its terminator, entry 3 ends in a space
// that must survive, and entry 4 is a lone backslash.
std::vector<PaletteEntry> Sample() {
  std::vector<PaletteEntry> entries(5);
  entries[0].colour = ClrMakeRgb(1, 2, 3);
  strcpy(entries[0].name, "First");
  entries[1].colour = ClrMakeSpot(105, 40);
  entries[2].colour = Rec(-3, 255, 0, 128, 7, -9);  // kept as stored, whatever it means
  entries[2].colour.reserved = 0xDEADBEEF;
  strcpy(entries[2].name, std::string(31, 'n').c_str());
  entries[3].colour = Hue(6, 359, 10, 20);
  strcpy(entries[3].name, "with space ");
  entries[4].colour = Rec(20, 100, 100, 100, 100);
  strcpy(entries[4].name, "\\");
  return entries;
}

TEST_F(PaletteFileTest, WrittenReadWrittenGivesIdenticalBytes) {
  std::vector<PaletteEntry> entries = Sample();
  std::string bytes = PalSerialise(entries.data(), (int)entries.size());
  // Magic, count, then per entry 12 + 1 + name length bytes.
  size_t size = 4;
  for (const PaletteEntry& e : entries) size += 13 + strlen(e.name);
  ASSERT_EQ(bytes.size(), size);
  EXPECT_EQ((uint8_t)bytes[0], 0xCC);
  EXPECT_EQ((uint8_t)bytes[1], 0xDC);
  EXPECT_EQ((uint8_t)bytes[2], 5);
  EXPECT_EQ((uint8_t)bytes[3], 0);
  EXPECT_EQ(bytes.substr(4, 18), NewEntry(entries[0].colour, "First"));

  std::string path = dir().file("sample.cpl");
  testsupport::WriteFileBytes(path, bytes);
  ASSERT_TRUE(Load(path));
  const Palette& custom = Context()->custom;
  ASSERT_EQ(custom.count, 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(SameBytes(Entries(custom)[i].colour, entries[i].colour)) << i;
    EXPECT_STREQ(Entries(custom)[i].name, entries[i].name) << i;
  }
  EXPECT_EQ(custom.modified, 0);
  std::string other = dir().file("again.cpl");
  // The palette now names a second file, so the bytes compared below come from this write and not
  // from the file made by PalSerialise.
  snprintf(Context()->custom.fileName, kPalFileNameBytes, "%s", other.c_str());
  ASSERT_TRUE(PalWriteCustomFile(Context()));
  EXPECT_EQ(testsupport::ReadFileBytes(other), bytes);
}

TEST_F(PaletteFileTest, FullPaletteStoresItsCount) {
  std::vector<PaletteEntry> entries(3006);
  for (PaletteEntry& e : entries) e = PaletteEntry{ClrMakeRgb(9, 9, 9), "x"};
  std::string bytes = PalSerialise(entries.data(), 3006);
  // 3006 is 0x0BBE, so the low byte BE comes first. Each entry takes 12 + 1 + 1 = 14 bytes.
  EXPECT_EQ((uint8_t)bytes[2], 0xBE);
  EXPECT_EQ((uint8_t)bytes[3], 0x0B);
  EXPECT_EQ(bytes.size(), 4u + 3006 * 14);
}

TEST_F(PaletteFileTest, OlderFormReadsWholeEntriesAndDropsThePrefixForPredefinedTypes) {
  std::string prefix = RtLoadString(PalNamePrefixText(1));
  ASSERT_FALSE(prefix.empty());
  std::string bytes;
  Put16(&bytes, 0xCCCC);
  Put16(&bytes, 3);
  bytes += OldEntry(ClrMakeCmyk(2, 1, 2, 3, 4), prefix + "  Word");
  bytes += OldEntry(ClrMakeRgb(5, 6, 7), "Plain name");
  bytes += OldEntry(ClrMakeRgb(5, 6, 7), std::string(32, 'z'));  // no terminator in the file
  ASSERT_EQ(bytes.size(), 4u + 3 * 44);
  // A palette outside the context, parsed straight from memory. The test has to release its block
  // itself, with PalFreeEntries at the end.
  Palette predefined{};
  ASSERT_TRUE(PalParseFile(&predefined, (const uint8_t*)bytes.data(), bytes.size(), 1));
  ASSERT_EQ(predefined.count, 3);
  EXPECT_STREQ(Entries(predefined)[0].name, "Word");
  EXPECT_TRUE(SameBytes(Entries(predefined)[0].colour, ClrMakeCmyk(2, 1, 2, 3, 4)));
  EXPECT_STREQ(Entries(predefined)[1].name, "Plain name");
  EXPECT_EQ(std::string(Entries(predefined)[2].name), std::string(31, 'z'));
  // The custom palette keeps names as stored.
  std::string path = dir().file("old.cpl");
  testsupport::WriteFileBytes(path, bytes);
  ASSERT_TRUE(Load(path));
  EXPECT_EQ(std::string(Entries(Context()->custom)[0].name), prefix + "  Word");
  PalFreeEntries(&predefined);
}

// A file that can be opened counts as loaded however broken it is: Load gives TRUE, shows no box
// and keeps the entries that lie whole within the data.
TEST_F(PaletteFileTest, MalformedFilesGiveTheirDefinedResults) {
  struct Case {
    const char* what;
    std::string bytes;
    int count;
  };
  std::string longName;
  Put16(&longName, 0xDCCC);
  Put16(&longName, 2);
  longName += NewEntry(ClrMakeRgb(1, 1, 1), std::string(40, 'L')) + NewEntry(ClrMakeRgb(2, 3, 4), "next");
  std::string shortFile;
  Put16(&shortFile, 0xDCCC);
  Put16(&shortFile, 5);
  shortFile += NewEntry(ClrMakeRgb(1, 1, 1), "a") + NewEntry(ClrMakeRgb(2, 2, 2), "b");
  // The length byte says 32 but three characters follow, so this third entry is dropped, and the
  // header's count of 5 gives way to the 2 whole entries.
  shortFile += Record(ClrMakeRgb(3, 3, 3)) + std::string(1, '\x20') + "cut";  // name runs past the end
  std::string huge;
  Put16(&huge, 0xCCCC);
  Put16(&huge, 0xFFFF);
  // 50 bytes hold one 44-byte entry with 6 left over, so 65535 claimed entries shrink to 1.
  huge += std::string(50, '\0');
  const Case cases[] = {
      {"empty current", std::string("\xCC\xDC\x00\x00", 4), 0},
      {"other magic", std::string("\x12\x34\x05\x00", 4) + std::string(100, 'q'), 0},
      {"one byte", std::string("\xCC", 1), 0},
      {"magic alone", std::string("\xCC\xDC", 2), 0},
      {"empty file", std::string(), 0},
      {"short file keeps its whole entries", shortFile, 2},
      {"count far beyond the data", huge, 1},
      {"long name", longName, 2},
  };
  for (const Case& c : cases) {
    std::string path = dir().file("bad.cpl");
    testsupport::WriteFileBytes(path, c.bytes);
    EXPECT_TRUE(Load(path)) << c.what;
    const Palette& custom = Context()->custom;
    EXPECT_EQ(custom.count, c.count) << c.what;
    EXPECT_NE(custom.entries, 0u) << c.what;
    // Memory must follow the data, not the claimed count. The smallest current entry has 13 bytes
    // and one spare is allowed, so the 54-byte huge file may take (54 / 13 + 1) * 44 = 220 bytes.
    EXPECT_LE(HmGetSize(custom.entries), (DWORD)(c.bytes.size() / 13 + 1) * 44) << c.what;
  }
  // The context still holds the last case of the table, so the long-name case has to stay last.
  EXPECT_EQ(std::string(Entries(Context()->custom)[0].name), std::string(31, 'L'));
  // The entry after the long name still starts where the file says.
  EXPECT_STREQ(Entries(Context()->custom)[1].name, "next");
  EXPECT_TRUE(SameBytes(Entries(Context()->custom)[1].colour, ClrMakeRgb(2, 3, 4)));
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
}

// Unlike a damaged file, a missing one makes Load give FALSE and shows one warning box. The
// palette still gets a block: 4400 bytes, room for 100 entries of 44.
TEST_F(PaletteFileTest, MissingFileLeavesAnEmptyPalette) {
  ASSERT_TRUE(Load(dir().file("sample.cpl")) == FALSE);
  const Palette& custom = Context()->custom;
  EXPECT_EQ(custom.count, 0);
  EXPECT_EQ(HmGetSize(custom.entries), 4400u);
  EXPECT_EQ(custom.type, PAL_TYPE_CUSTOM);
  EXPECT_EQ(custom.changed, 1);
  EXPECT_EQ(custom.modified, 0);
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].type, (UINT)(MB_OK | MB_ICONWARNING | MB_TASKMODAL));
}

TEST_F(PaletteFileTest, LoadRecordsTheCustomFileInTheConfiguration) {
  std::string path = dir().file("kept.cpl");
  testsupport::WriteFileBytes(path, std::string("\xCC\xDC\x00\x00", 4));
  ASSERT_TRUE(Load(path));
  std::string ini = testsupport::ReadFileBytes(Context()->configFile);
  EXPECT_NE(ini.find("UserPalette"), std::string::npos) << ini;
  EXPECT_NE(ini.find("kept.cpl"), std::string::npos) << ini;
}

TEST_F(PaletteFileTest, SavingReplacesTheFileWhole) {
  std::string path = dir().file("saved.cpl");
  // The old file is far longer than the new one, so leftover bytes would show if the write did not
  // replace everything.
  testsupport::WriteFileBytes(path, std::string(5000, 'o'));
  PalClearCustom(Context(), path.c_str());
  ColourRecord red = ClrMakeRgb(255, 0, 0);
  ASSERT_EQ(PalAppendEntry(Context(), &red, "Red"), 0);
  ASSERT_TRUE(PalWriteCustomFile(Context()));
  EXPECT_EQ(testsupport::ReadFileBytes(path), std::string("\xCC\xDC\x01\x00", 4) + NewEntry(red, "Red"));
  // A folder that does not exist: the box, 0, and nothing made.
  snprintf(Context()->custom.fileName, kPalFileNameBytes, "%s", dir().file("no/such.cpl").c_str());
  EXPECT_FALSE(PalWriteCustomFile(Context()));
  EXPECT_EQ(HeadlessMessageBoxes().size(), 1u);
}

TEST_F(PaletteFileTest, TextPalettesAreNeverWritten) {
  // The file gets the ink-list ending from the resources. Writing such a palette reports success
  // yet leaves the file untouched, even after an append.
  std::string ink = dir().file("list") + RtLoadString(14428);
  testsupport::WriteFileBytes(ink, "P 0 40\n");
  ASSERT_TRUE(PalSetCustomFile(Context(), ink.c_str(), 1));
  ColourRecord red = ClrMakeRgb(255, 0, 0);
  PalAppendEntry(Context(), &red, "Red");
  EXPECT_TRUE(PalWriteCustomFile(Context()));
  EXPECT_EQ(testsupport::ReadFileBytes(ink), "P 0 40\n");
}

TEST_F(PaletteFileTest, CmykList) {
  std::string path = dir().file("colours") + RtLoadString(14427);
  // Eight lines give three entries. Sky is read with 120 cut to 100 and -5 taken as 5. A line is
  // dropped when its name is blank, consists of the bytes 0x90 and 0xA0, lacks quotes or has 100
  // characters, or when a number is missing. The name of 40 is kept with its first 31 characters.
  // The last line counts although it has no space after the quote and no line end.
  testsupport::WriteFileBytes(path,
                              "\"Sky\" 120, -5, 50, 0\r\n"
                              "\"   \" 1 2 3 4\n"
                              "\"\x90\xA0\" 1 2 3 4\n"
                              "no name 1 2 3 4\n"
                              "\"Short\" 1 2 3\n"
                              "\"" + std::string(40, 'w') + "\" 1 2 3 4\n"
                              "\"" + std::string(100, 'v') + "\" 1 2 3 4\n"
                              "\"Last\"9 8 7 6");
  snprintf(Context()->custom.fileName, kPalFileNameBytes, "%s", path.c_str());
  ASSERT_TRUE(PalReadFile(Context(), PAL_TYPE_CUSTOM, path.c_str()));
  const Palette& custom = Context()->custom;
  ASSERT_EQ(custom.count, 3);
  EXPECT_TRUE(SameBytes(Entries(custom)[0].colour, Rec(2, 100, 5, 50, 0)));
  EXPECT_STREQ(Entries(custom)[0].name, "Sky");
  EXPECT_EQ(std::string(Entries(custom)[1].name), std::string(31, 'w'));
  EXPECT_STREQ(Entries(custom)[2].name, "Last");
  EXPECT_EQ(custom.changed, 1);
  EXPECT_EQ(custom.modified, 0);
  EXPECT_EQ(custom.loadResult, 1);
}

TEST_F(PaletteFileTest, InkList) {
  std::string path = dir().file("inks") + RtLoadString(14428);
  // Seven lines give five entries. P takes an ink number and a tint; ink 0 becomes the fourth
  // component of a model 2 colour, and a tint of 250 is cut to 100. U takes four components and a
  // tint that scales them: 10 20 30 40 at 50 gives 5 10 15 20, and results stop at 100. The X line
  // and the P line without a tint are dropped.
  testsupport::WriteFileBytes(path,
                              "  P 0 40\n"
                              "P 105 50\n"
                              "P 5 250\n"
                              "U 10 20 30 40 50\n"
                              "U 100 100 100 100 400\n"
                              "X 1 2\n"
                              "P 7\n");
  ASSERT_TRUE(PalSetCustomFile(Context(), path.c_str(), 1));
  const Palette& custom = Context()->custom;
  ASSERT_EQ(custom.count, 5);
  EXPECT_TRUE(SameBytes(Entries(custom)[0].colour, Rec(2, 0, 0, 0, 40)));
  EXPECT_STREQ(Entries(custom)[0].name, RtLoadString(14341));
  EXPECT_TRUE(SameBytes(Entries(custom)[1].colour, ClrMakeSpot(105, 50)));
  EXPECT_STREQ(Entries(custom)[1].name, "INK Process Blue");
  EXPECT_TRUE(SameBytes(Entries(custom)[2].colour, ClrMakeSpot(5, 100)));  // normalised tint
  EXPECT_TRUE(SameBytes(Entries(custom)[3].colour, Rec(2, 5, 10, 15, 20)));
  EXPECT_STREQ(Entries(custom)[3].name, "");
  EXPECT_TRUE(SameBytes(Entries(custom)[4].colour, Rec(2, 100, 100, 100, 100)));
  EXPECT_EQ(custom.modified, 0);
}

// Kind 0 asks for the binary form, 1 for an ink list and 2 for a CMYK list. The two text files
// share an ending, so their content has to decide. A wrong kind is a quiet FALSE, while a missing
// file also brings a message box.
TEST_F(PaletteFileTest, TestFileKind) {
  std::string binary = dir().file("a.cpl"), cmyk = dir().file("b.txt"), ink = dir().file("c.txt");
  testsupport::WriteFileBytes(binary, std::string("\xCC\xCC\x00\x00", 4));
  testsupport::WriteFileBytes(cmyk, "\"Name\" 1 2 3 4\n");
  testsupport::WriteFileBytes(ink, " U 1 2 3 4 5\n");
  const struct {
    const std::string& path;
    int kind;
    BOOL want;
  } cases[] = {
      {binary, 0, TRUE}, {cmyk, 0, FALSE}, {cmyk, 2, TRUE}, {ink, 2, FALSE},
      {ink, 1, TRUE},    {cmyk, 1, FALSE}, {binary, 1, FALSE},
  };
  for (const auto& c : cases) EXPECT_EQ(PalTestFileKind(c.path.c_str(), c.kind), c.want) << c.path << " " << c.kind;
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
  EXPECT_FALSE(PalTestFileKind(dir().file("missing").c_str(), 0));
  EXPECT_EQ(HeadlessMessageBoxes().size(), 1u);
}

TEST_F(PaletteFileTest, AppendKeepsASpareEntryAndReplacesTheLastOfAFullPalette) {
  PalClearCustom(Context(), nullptr);
  Palette& custom = Context()->custom;
  EXPECT_EQ(std::string(custom.fileName), dir().path() + "/" + RtLoadString(14411));
  ColourRecord c = ClrMakeRgb(0, 0, 0);
  for (int i = 0; i < 3006; ++i) {
    // The cast wraps at 256 but neighbours still differ: entry 3004 holds 188, so the check below
    // would notice a shifted entry.
    c.c[0] = (uint8_t)i;
    ASSERT_EQ(PalAppendEntry(Context(), &c, "n"), i);
  }
  EXPECT_GE(HmGetSize(custom.entries), 3007u * 44);
  ColourRecord last = ClrMakeRgb(1, 2, 3);
  // At 3006 entries an append overwrites the last one and returns its index, 3005, instead of
  // growing the palette. The same happens below with 4000 loaded entries, where the index is 3999.
  EXPECT_EQ(PalAppendEntry(Context(), &last, "last"), 3005);
  EXPECT_EQ(custom.count, 3006);
  EXPECT_STREQ(Entries(custom)[3005].name, "last");
  EXPECT_EQ(Entries(custom)[3004].colour.c[0], (uint8_t)3004);
  // A file may bring more entries than an edit may make; none is lost.
  std::vector<PaletteEntry> many(4000, PaletteEntry{ClrMakeRgb(7, 7, 7), "m"});
  std::string path = dir().file("many.cpl");
  testsupport::WriteFileBytes(path, PalSerialise(many.data(), 4000));
  ASSERT_TRUE(Load(path));
  EXPECT_EQ(PalAppendEntry(Context(), &last, "last"), 3999);
  EXPECT_EQ(Context()->custom.count, 4000);
  EXPECT_EQ(custom.changed, 1);
  EXPECT_EQ(custom.modified, 1);
}

TEST_F(PaletteFileTest, AppendWithoutABlockReportsTheLockError) {
  ColourRecord c = ClrMakeRgb(1, 1, 1);
  // No clear or load came first, so the custom palette has no block to lock and the append returns
  // -1 instead of an index.
  EXPECT_EQ(PalAppendEntry(Context(), &c, "x"), -1);
}

TEST_F(PaletteFileTest, InkPaletteNamesEveryInk) {
  // The path is null because this palette comes from the ink catalogue. The fixture's table lists
  // seven inks and 105 is its fifth, hence index 4, at the full tint of 100.
  ASSERT_TRUE(PalReadFile(Context(), PAL_TYPE_SPOT, nullptr));
  const Palette& shared = Context()->shared;
  EXPECT_EQ(shared.type, PAL_TYPE_SPOT);
  ASSERT_EQ(shared.count, 7);
  EXPECT_TRUE(SameBytes(Entries(shared)[4].colour, ClrMakeSpot(105, 100)));
  EXPECT_STREQ(Entries(shared)[4].name, "INK Process Blue");
  HmHandle block = shared.entries;
  EXPECT_TRUE(PalBuildInkPalette(Context()));
  EXPECT_EQ(shared.entries, block);  // already built
  EXPECT_FALSE(PalReadFile(Context(), 12, nullptr));
  EXPECT_FALSE(PalReadFile(Context(), 6, nullptr));
}

TEST_F(PaletteFileTest, EntryNamesOfPredefinedTypesCarryTheirPrefix) {
  char out[64];
  PalFormatEntryName(out, sizeof out, "Word", 8);
  EXPECT_EQ(std::string(out), std::string(RtLoadString(PalNamePrefixText(8))) + "Word");
  PalFormatEntryName(out, sizeof out, "Word", 5);
  EXPECT_STREQ(out, "Word");
  // Six bytes leave room for five characters and the terminator. Type 3, like type 5 above, adds
  // no prefix, so the cut falls in the name itself.
  PalFormatEntryName(out, 6, "Longer word", 3);
  EXPECT_STREQ(out, "Longe");
}

TEST_F(PaletteFileTest, LineServices) {
  std::string path = dir().file("lines.txt");
  testsupport::WriteFileBytes(path, "\r\n\nabcdefgh\r\nxy\nlast");
  FILE* f = ClrOpenFile(path.c_str(), 0x1000);
  ASSERT_NE(f, nullptr);
  // Five bytes hold four characters, so the eight letters of the first text line need two calls.
  // The blank lines before it are skipped.
  char buffer[5];
  EXPECT_EQ(ClrReadLine(buffer, sizeof buffer, f), 4);
  EXPECT_STREQ(buffer, "abcd");
  EXPECT_EQ(ClrReadLine(buffer, sizeof buffer, f), 4);
  EXPECT_STREQ(buffer, "efgh");
  // ClrReadLine leaves the rest of a long line for the next call, but this one drops it; otherwise
  // the next read would give y instead of last.
  EXPECT_EQ(ClrReadWholeLine(buffer, 2, f), 1);  // "x"; its "y" goes with it
  EXPECT_EQ(ClrReadLine(buffer, sizeof buffer, f), 4);
  EXPECT_STREQ(buffer, "last");
  EXPECT_EQ(ClrReadLine(buffer, sizeof buffer, f), -1);
  EXPECT_TRUE(ClrCloseFile(f));
  const char* text = "123abc";
  EXPECT_EQ(ClrParseInt(&text), 123);
  EXPECT_STREQ(text, "abc");
  EXPECT_EQ(ClrParseLeadingInt("x1"), 0);
  EXPECT_EQ(ClrParseLeadingInt("99999999999999"), 2147483647);
}

}  // namespace

namespace {

// Global because OwnerProc is a plain function without access to the test object. The test clears
// it before use.
std::vector<std::pair<UINT, WPARAM>> g_ownerMessages;

LRESULT OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kPalOwnerMessage) g_ownerMessages.push_back({message, wParam});
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST_F(PaletteFileTest, EditsTellTheOwnerWindow) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = OwnerProc;
  wc.lpszClassName = "ColourOwner";
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND owner = CreateWindowExA(0, "ColourOwner", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  g_ownerMessages.clear();
  Context()->owner = owner;
  // Clearing runs with the owner set and must not notify. The count of 1 after the message loop
  // covers this too, since a message posted from here would be dispatched there.
  PalClearCustom(Context(), nullptr);
  EXPECT_TRUE(g_ownerMessages.empty());
  ColourRecord c = ClrMakeRgb(1, 2, 3);
  PalAppendEntry(Context(), &c, "one");
  EXPECT_TRUE(g_ownerMessages.empty());  // posted, not sent
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  ASSERT_EQ(g_ownerMessages.size(), 1u);
  EXPECT_EQ(g_ownerMessages[0].second, kPalOwnerNotifyCode);
  // The window goes before its class, because UnregisterClassA fails while a window of the class
  // exists.
  DestroyWindow(owner);
  UnregisterClassA("ColourOwner", nullptr);
}

}  // namespace

namespace {

TEST_F(PaletteFileTest, PredefinedPalettesComeFromTheDataFolderOnce) {
  char data[MAX_PATH];
  ASSERT_GT(CfgGetDataDir(data, sizeof data), 0);
  std::string prefix = RtLoadString(PalNamePrefixText(2));
  std::string bytes;
  Put16(&bytes, 0xCCCC);
  Put16(&bytes, 1);
  bytes += OldEntry(ClrMakeRgb(9, 8, 7), prefix + "Teal");
  std::string path = std::string(data) + RtLoadString(PalFileNameText(2));
  testsupport::WriteFileBytes(path, bytes);
  ASSERT_TRUE(PalReadFile(Context(), 2, nullptr));
  const Palette& shared = Context()->shared;
  EXPECT_EQ(shared.type, 2);
  EXPECT_EQ(std::string(shared.fileName), path);
  ASSERT_EQ(shared.count, 1);
  EXPECT_STREQ(Entries(shared)[0].name, "Teal");
  // Swaps the file for an empty palette. Reading it again would bring the count down to 0, so the
  // count of 1 below shows that the loaded palette was kept.
  testsupport::WriteFileBytes(path, std::string("\xCC\xDC\x00\x00", 4));
  EXPECT_TRUE(PalReadFile(Context(), 2, nullptr));  // already loaded: not read again
  EXPECT_EQ(shared.count, 1);
  EXPECT_FALSE(PalReadFile(Context(), 7, nullptr));  // no such file: an empty palette of type 7
  EXPECT_EQ(shared.type, 7);
  EXPECT_EQ(shared.count, 0);
}

}  // namespace
