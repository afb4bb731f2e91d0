// bars.cfg: the header and its checks, the round trip of every bar field,
// damaged files, read-only files and the safe replacement of the file.
#include "suite/ui/barscfg.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>

#include "tests/suite/ui/toolbar/toolfixture.h"

namespace {

// A file that cannot be opened reads as an empty string, the same as an empty file. Binary mode
// keeps the bytes exactly as they lie on disk.
std::string ReadBytes(const std::string& path) {
  std::string bytes;
  FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return bytes;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) bytes.append(buf, n);
  std::fclose(in);
  return bytes;
}

// The assertion returns from this helper alone, so after a failed open the calling test goes on
// with whatever file was there before.
void WriteBytes(const std::string& path, const std::string& bytes) {
  FILE* out = std::fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fclose(out);
}

// Builds the length-prefixed text form of the file: one length byte below 255, otherwise 0xFF and
// a 16-bit length, low byte first. A text of 255 bytes already takes the long form, FF FF 00. The
// length has to fit 16 bits, because higher bits are cut off.
std::string Str(const std::string& s) {
  std::string out;
  if (s.size() < 255) {
    out += char(s.size());
  } else {
    out += '\xFF';
    out += char(s.size() & 0xFF);
    out += char(s.size() >> 8);
  }
  return out + s;
}

// Shifts out the low byte first, so the result does not depend on the byte order of the host:
// 0x1CC95556 gives 56 55 C9 1C.
std::string Dword(uint32_t v) {
  std::string out;
  for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
  return out;
}

// With the default texts the header is 48 bytes: 9 and 6 for the two texts, 27 for the title, 4
// for the magic and 2 for the version, low byte first. The tests below derive their cut positions
// from this size.
std::string Header(const std::string& id1 = "Kinra 3D", const std::string& id2 = "Halvo", uint16_t version = 5) {
  return Str(id1) + Str(id2) + Str("Toolbar Configuration File") + Dword(0x1CC95556) + char(version & 0xFF) +
         char(version >> 8);
}

// One bar record of the file.
std::string BarRecord(uint32_t id, const std::string& title, const std::vector<uint32_t>& items, uint32_t side = 2) {
  // A record takes 89 bytes plus the title's length plus 4 for each item, as long as the title is
  // shorter than 255. "One" with two items therefore takes 89 + 3 + 8 = 100 bytes.
  std::string r = Dword(1) + Dword(id) + Dword(0x7FFFFFFF) + Dword(0) + Str(title) + Dword(1) + Dword(side);
  for (uint32_t v : {0u, 0x80000000u, 0u, 0u}) r += Dword(v);
  r += Dword(100) + Dword(100);
  // Four flag dwords, then five zero dwords. The round-trip test searches for the same run in the
  // written file, with the flags 1, 2, 4 and 8.
  r += Dword(1) + Dword(0) + Dword(0) + Dword(0);
  for (int i = 0; i < 5; ++i) r += Dword(0);
  // The count stands directly before the items, so in a record without items it is the last four
  // bytes. The test of impossible counts relies on this when it overwrites them.
  r += Dword(uint32_t(items.size()));
  for (uint32_t item : items) r += Dword(item);
  return r;
}

// Adds views of the frame's bar list and a reread from disk to the toolbar fixture. Tests compare
// ids, titles and item lists through these views.
class BarsCfgTest : public ToolbarTest {
 protected:
  // Returns a copy of the list's pointers, or an empty vector when the frame has no list. Fetch it
  // again after a Reread, which builds a fresh list.
  std::vector<WHalvoToolBar*> Bars() {
    ToolbarBarList* list = ToolbarGetBarList(frame);
    return list ? list->bars : std::vector<WHalvoToolBar*>{};
  }
  // Separators appear in the result as id 0, so the expected lists can state their places.
  static std::vector<UINT> Items(WHalvoToolBar* bar) {
    std::vector<UINT> ids;
    for (WBareToolItem* item : bar->m_items) ids.push_back(item->m_nHorzId);
    return ids;
  }
  // Reads again into a fresh list.
  void Reread() {
    // The old bars have to go first, so that what a test sees afterwards comes from the file and
    // not from memory. A failed read ends this helper but not the calling test.
    ToolbarDestroyBars(frame);
    ASSERT_TRUE(BarsCfgRead(frame, nullptr));
  }
};

// The expected bytes are spelled out instead of taken from Header(), so this test also pins the
// layout that the helper assumes.
TEST_F(BarsCfgTest, AnEmptyListWritesTheHeaderAndACountOfZero) {
  ToolbarMakeBarList(frame, nullptr);
  ASSERT_TRUE(BarsCfgWrite(frame));
  // 0x1A is 26, the length of the title. The six bytes after it are the magic, low byte first, and
  // version 5 as 05 00. The explicit length 6 keeps the final zero byte, which a plain C string
  // would lose.
  std::string expected = Str("Kinra 3D") + Str("Halvo") + std::string("\x1A") + "Toolbar Configuration File" +
                         std::string("\x56\x55\xC9\x1C\x05\x00", 6) + Dword(0);
  EXPECT_EQ(ReadBytes(CfgPath()), expected);
}

// No file is written before the read. The list then comes from the definitions, and the absence of
// a file counts as normal, so no message box appears.
TEST_F(BarsCfgTest, AMissingFileGivesTheDefinitionsSilently) {
  DefineFixtureBars();
  ASSERT_TRUE(BarsCfgRead(frame, nullptr));
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
  std::vector<WHalvoToolBar*> bars = Bars();
  ASSERT_EQ(bars.size(), 9u);
  // The titles follow the position in the list and not the bar id: bar 7 stands first and takes
  // string 279, bar 5 stands last and takes string 287.
  const UINT order[9] = {7, 8, 9, 10, 11, 6, 1, 2, 5};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(bars[size_t(i)]->m_nBarId, order[i]);
    EXPECT_STREQ(ToolbarWindowText(bars[size_t(i)]->m_hWnd), RtLoadString(279 + UINT(i)));
    EXPECT_EQ(bars[size_t(i)]->m_bPredefined, 1u);
  }
  EXPECT_EQ(bars[4]->m_items.size(), 31u);  // bar 11, every tool known
  // The flag keeps its bit value instead of becoming 1, so a reset-locked bar reads 2 here.
  EXPECT_EQ(bars[4]->m_bResetLocked, 2u);
  EXPECT_EQ(bars[1]->m_bResetLocked, 0u);
  EXPECT_TRUE(bars[4]->m_bRememberedVisible);
  EXPECT_FALSE(bars[1]->m_bRememberedVisible);
  // A bar that comes from a definition knows its dock side but has no position yet, which
  // TB_NO_POSITION marks.
  EXPECT_EQ(bars[0]->m_nLoadedDockBarId, TB_DOCK_LEFT);
  EXPECT_EQ(bars[0]->m_rcLoadedDocked.top, TB_NO_POSITION);
}

// Changes several bars, takes a snapshot, writes, rereads and compares. The second write at the
// end catches a value that survives one pass but comes out differently in the file.
TEST_F(BarsCfgTest, ARoundTripKeepsEveryBarFieldAndItemList) {
  // The value 0xF sets all four flags at once. The definition has no items, so in the file its
  // flags are followed by zeros alone, which makes the run easy to find. It is also the tenth bar
  // beside the fixture's nine.
  ToolbarAddDefinition("Flags", 3, nullptr, 0, 0xF, nullptr, TB_NO_WRAP);
  DefineFixtureBars();
  ASSERT_TRUE(BarsCfgRead(frame, nullptr));
  std::vector<WHalvoToolBar*> bars = Bars();
  ASSERT_EQ(bars.size(), 10u);
  // Change what a user may change.
  bars[2]->SetLayoutValue(2);
  bars[3]->SetFloatWidth(160);
  bars[5]->DeleteItems();
  // An emptied bar takes its new size, as after any change of its items.
  bars[5]->RecalcLayout();
  frame->RecalcLayout();
  bars[6]->SetWindowText("Renamed");
  // One floating bar is needed so that the saved screen position is tested as well.
  ToolbarFloatBar(frame, bars[7], 240, 180, CBRS_ALIGN_TOP);
  // Holds copied values and not bar pointers, because Reread replaces the bars between the two
  // snapshots.
  struct Kept {
    UINT id;
    CString title;
    int sizeClass, wrap, side;
    DWORD flags[4];
    std::vector<UINT> items;
    POINT floating;
  };
  // Asks Bars() anew on each call, so the same lambda serves the list before the write and the one
  // read back.
  auto snapshot = [&] {
    std::vector<Kept> out;
    for (WHalvoToolBar* b : Bars()) {
      // The position starts as 0, 0 and stays so for a docked bar. A bar that floated at 240, 180
      // and came back docked would therefore fail the position checks.
      Kept k{b->m_nBarId, ToolbarWindowText(b->m_hWnd), b->m_nSizeClass, b->m_nWrapWidth, b->m_nDockSide,
             {b->m_bPredefined, b->m_bResetLocked, b->m_bFlyoutStyle, b->m_bMenuVisibleOnly}, Items(b), {0, 0}};
      if (b->IsFloatingBar()) {
        RECT r;
        GetWindowRect(b->FloatingFrameWindow(), &r);
        k.floating = POINT{r.left, r.top};
      }
      out.push_back(k);
    }
    return out;
  };
  std::vector<Kept> before = snapshot();
  ASSERT_TRUE(BarsCfgWrite(frame));
  // The definition with every flag writes them as 1, 2, 4 and 8.
  std::string bytes = ReadBytes(CfgPath());
  std::string flags = Dword(1) + Dword(2) + Dword(4) + Dword(8);
  // The title is followed directly by a dword of 1, as in BarRecord.
  EXPECT_NE(bytes.find(Str("Flags") + Dword(1)), std::string::npos);
  // The six zero dwords are the five that follow the flags in a record and then the item count of
  // a bar without items.
  EXPECT_NE(bytes.find(flags + Dword(0) + Dword(0) + Dword(0) + Dword(0) + Dword(0) + Dword(0)), std::string::npos);
  Reread();
  std::vector<Kept> after = snapshot();
  // This has to stop the test on a mismatch, because the loop indexes both vectors by the size of
  // the first.
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(after[i].id, before[i].id);
    EXPECT_STREQ(after[i].title, before[i].title);
    EXPECT_EQ(after[i].sizeClass, before[i].sizeClass);
    EXPECT_EQ(after[i].wrap, before[i].wrap);
    EXPECT_EQ(after[i].side, before[i].side);
    for (int f = 0; f < 4; ++f) EXPECT_EQ(after[i].flags[f], before[i].flags[f]);
    EXPECT_EQ(after[i].items, before[i].items);
    EXPECT_EQ(after[i].floating.x, before[i].floating.x);
    EXPECT_EQ(after[i].floating.y, before[i].floating.y);
  }
  // A second write gives the same bytes: nothing drifts.
  ASSERT_TRUE(BarsCfgWrite(frame));
  EXPECT_EQ(ReadBytes(CfgPath()), bytes);
}

// 300 is 0x012C, so the prefix is FF 2C 01. Reading the title back shows that the reader
// understands the long form too.
TEST_F(BarsCfgTest, ALongTitleTakesTheWordLengthForm) {
  ToolbarMakeBarList(frame, nullptr);
  std::string title(300, 'T');
  MakeBar(3, {}, title.c_str());
  ASSERT_TRUE(BarsCfgWrite(frame));
  std::string bytes = ReadBytes(CfgPath());
  EXPECT_NE(bytes.find(std::string("\xFF\x2C\x01", 3) + title), std::string::npos);
  Reread();
  ASSERT_EQ(Bars().size(), 1u);
  EXPECT_STREQ(ToolbarWindowText(Bars()[0]->m_hWnd), title.c_str());
  EXPECT_TRUE(Bars()[0]->m_items.empty());
}

// The code selects the second text of the expected message box: 4 stands for text 21671, and 2 for
// text 21664.
struct HeaderCase {
  const char* name;
  std::string header;
  int code;
};

// The first case has both an old version and foreign texts and still expects code 4, so the
// version decides before the texts do. In each case one box appears and the nine defined bars take
// the place of the file's content.
TEST_F(BarsCfgTest, BadHeadersGiveTheirCodeAndTheDefinitions) {
  DefineFixtureBars();
  const HeaderCase cases[] = {
      {"old version, foreign texts", Header("Other", "App", 4), 4},
      {"foreign first text", Header("Other"), 2},
      {"foreign second text", Header("Kinra 3D", "Other"), 2},
      {"another title", Str("Kinra 3D") + Str("Halvo") + Str("Toolbar configuration file") + Dword(0x1CC95556) +
                            std::string("\x05\x00", 2), 2},
      {"another magic", Str("Kinra 3D") + Str("Halvo") + Str("Toolbar Configuration File") + Dword(0x1CC95557) +
                            std::string("\x05\x00", 2), 2},
      {"short header", Header().substr(0, 20), 2},
      {"empty file", "", 2},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A whole header is followed by a bar; a broken one stands alone.
    std::string rest = c.header.size() >= Header().size() ? Dword(1) + BarRecord(40, "File bar", {32001}) : "";
    // The bar is appended from 48 bytes up, the size of the default header. The cases with a
    // foreign second text, another title and another magic reach it; the others, with shorter
    // texts or cut off, are written without a bar.
    WriteBytes(CfgPath(), c.header + rest);
    HeadlessClearMessageBoxes();
    // Boxes and bars of the previous case are cleared, so the counts below belong to this case
    // alone.
    ToolbarDestroyBars(frame);
    ASSERT_TRUE(BarsCfgRead(frame, nullptr));
    ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
    const HeadlessMessageBox& box = HeadlessMessageBoxes()[0];
    EXPECT_EQ(box.caption, RtLoadString(21669));
    UINT second = c.code == 4 ? 21671 : 21664;
    std::string text = std::string(RtLoadString(21662)) + CfgPath() + RtLoadString(second) + RtLoadString(21666);
    EXPECT_EQ(box.text, text);
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_EQ(Bars().size(), 9u);
    // Bar 40 exists in the written file only, so finding it would mean that the body was read
    // despite the bad header.
    EXPECT_EQ(ToolbarFindBarById(40, frame), nullptr);
  }
}

// Reading still loads the bar but reports the file with text 21667. Writing gives FALSE, reports
// with text 21668 and leaves the bytes as they were.
TEST_F(BarsCfgTest, AReadOnlyFileIsReportedReadAndNeverWritten) {
  WriteBytes(CfgPath(), Header() + Dword(1) + BarRecord(40, "File bar", {32001, 0, 32002}));
  ASSERT_EQ(chmod(CfgPath().c_str(), 0444), 0);
  ASSERT_TRUE(BarsCfgRead(frame, nullptr));
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].text,
            std::string(RtLoadString(21662)) + CfgPath() + RtLoadString(21665) + RtLoadString(21667));
  ASSERT_EQ(Bars().size(), 1u);
  EXPECT_EQ(Items(Bars()[0]), (std::vector<UINT>{32001, 0, 32002}));
  std::string before = ReadBytes(CfgPath());
  // Drops the box from the read, so that the count after the write covers the write alone.
  HeadlessClearMessageBoxes();
  // The new title makes the bars differ from the file. Without it, equal bytes afterwards could
  // also come from a write of the same content.
  Bars()[0]->SetWindowText("Changed");
  EXPECT_FALSE(BarsCfgWrite(frame));
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].caption, RtLoadString(21670));
  EXPECT_EQ(HeadlessMessageBoxes()[0].text,
            std::string(RtLoadString(21662)) + CfgPath() + RtLoadString(21665) + RtLoadString(21668));
  EXPECT_EQ(ReadBytes(CfgPath()), before);
}

// A cut in the body is treated differently from a bad header: no box appears and the definitions
// are not used, even when not a single bar could be read.
TEST_F(BarsCfgTest, ATruncatedBodyKeepsTheBarsBeforeTheCut) {
  DefineFixtureBars();
  std::string b1 = BarRecord(41, "One", {32001, 32002});
  std::string b2 = BarRecord(42, "Two", {32003, 32004, 32005});
  std::string b3 = BarRecord(43, "Three", {32006});
  std::string file = Header() + Dword(3) + b1 + b2 + b3;
  // Skips the header and the four bytes of the bar count, 48 + 4 = 52. The first record takes 100
  // bytes and the second 104, so the cuts lie at 54, 152, 161 and 254. At the last one the second
  // bar needs 12 bytes for its three items but finds 10, and it is kept without items.
  size_t start = Header().size() + 4;
  struct Cut {
    size_t at;
    size_t bars;
    size_t itemsOfLast;
  } cuts[] = {
      {start + 2, 0, 0},                          // inside the first bar's visible flag
      {start + b1.size(), 1, 2},                  // exactly after the first bar
      {start + b1.size() + 9, 1, 2},              // inside the second bar: too short for one
      {start + b1.size() + b2.size() - 2, 2, 0},  // inside its items: the count no longer fits
  };
  for (const Cut& c : cuts) {
    SCOPED_TRACE(c.at);
    WriteBytes(CfgPath(), file.substr(0, c.at));
    HeadlessClearMessageBoxes();
    ToolbarDestroyBars(frame);
    ASSERT_TRUE(BarsCfgRead(frame, nullptr));
    EXPECT_TRUE(HeadlessMessageBoxes().empty());
    ASSERT_EQ(Bars().size(), c.bars);
    if (c.bars) {
      // The last bar shows the effect of the cut: its item list is either whole or empty, not
      // partly filled.
      EXPECT_EQ(Bars().back()->m_items.size(), c.itemsOfLast);
      EXPECT_EQ(Items(Bars()[0]).front(), 32001u);
    }
  }
}

// Covers a bar count and an item count that are far too large. Neither may fail the read or lose
// the bars that came before.
TEST_F(BarsCfgTest, CountsTheRestOfTheFileCannotHoldEndTheReadAsACutDoes) {
  std::string b1 = BarRecord(41, "One", {32001, 32002});
  // A bar count far beyond the bytes: the bars the file holds, then the
  // read stops.
  WriteBytes(CfgPath(), Header() + Dword(0xFFFFFFF0u) + b1);
  ASSERT_TRUE(BarsCfgRead(frame, nullptr));
  ASSERT_EQ(Bars().size(), 1u);
  EXPECT_EQ(Items(Bars()[0]), (std::vector<UINT>{32001, 32002}));
  // An item count beyond the bytes: the bar stays without items, and the
  // bars after it are not read.
  std::string b2 = BarRecord(42, "Two", {});
  // Overwrites the item count, the last dword of a record without items. 0x40000000 items of 4
  // bytes make 2 to the power of 32, which wraps to 0 in 32 bits, so a check that multiplied in
  // that width would let the count pass.
  b2.replace(b2.size() - 4, 4, Dword(0x40000000u));
  WriteBytes(CfgPath(), Header() + Dword(3) + b1 + b2 + BarRecord(43, "Three", {32006}));
  Reread();
  ASSERT_EQ(Bars().size(), 2u);
  EXPECT_EQ(Bars()[1]->m_nBarId, 42u);
  EXPECT_TRUE(Bars()[1]->m_items.empty());
}

// Id 55555 matches no tool and disappears, while the 0 after it stays, because a separator is not
// an unknown id.
TEST_F(BarsCfgTest, UnknownItemIdsAreDroppedAndTheRestKept) {
  WriteBytes(CfgPath(), Header() + Dword(1) + BarRecord(41, "One", {32001, 55555, 0, 32002}));
  ASSERT_TRUE(BarsCfgRead(frame, nullptr));
  ASSERT_EQ(Bars().size(), 1u);
  EXPECT_EQ(Items(Bars()[0]), (std::vector<UINT>{32001, 0, 32002}));
}

// Compares the inode numbers before and after a second write. Rewriting the file in place would
// keep the number, while putting a new file under the old name changes it.
TEST_F(BarsCfgTest, TheWriterReplacesTheFileWholeAndLeavesNoTemporaryFile) {
  ToolbarMakeBarList(frame, nullptr);
  MakeBar(3, {32001}, "First");
  ASSERT_TRUE(BarsCfgWrite(frame));
  struct stat before{};
  ASSERT_EQ(stat(CfgPath().c_str(), &before), 0);
  ToolbarFindBarById(3, frame)->SetWindowText("Second");
  ASSERT_TRUE(BarsCfgWrite(frame));
  struct stat after{};
  ASSERT_EQ(stat(CfgPath().c_str(), &after), 0);
  // A new file took the old one's name (the old one was never truncated).
  EXPECT_NE(before.st_ino, after.st_ino);
  EXPECT_NE(ReadBytes(CfgPath()).find("Second"), std::string::npos);
  // The folder has to hold one entry besides the dot entries, the file itself. A temporary file
  // left behind would make it two.
  DIR* dir = opendir(folder.c_str());
  ASSERT_NE(dir, nullptr);
  int entries = 0;
  while (dirent* e = readdir(dir))
    if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) ++entries;
  closedir(dir);
  EXPECT_EQ(entries, 1);
}

TEST_F(BarsCfgTest, AFileThatCannotBeReplacedIsReportedAndWriteAnswersZero) {
  ToolbarMakeBarList(frame, nullptr);
  MakeBar(3, {32001}, "First");
  // A folder where the file should be: it cannot be replaced.
  ASSERT_EQ(mkdir(CfgPath().c_str(), 0755), 0);
  // The failure has to reach the caller as FALSE and the user as one box, with the text for code 1
  // when saving.
  EXPECT_FALSE(BarsCfgWrite(frame));
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].text,
            std::string(RtLoadString(21662)) + CfgPath() + RtLoadString(21663) + RtLoadString(21668));
  // Removes the folder again, so that it does not stay in the fixture's folder after the test.
  rmdir(CfgPath().c_str());
}

// A is hidden but listed to show, B is in neither list and keeps its shown state, and C is in both
// lists and ends hidden.
TEST_F(BarsCfgTest, WriteWithVisibilityForcesTheListedBarsAndTheHideListWins) {
  ToolbarMakeBarList(frame, nullptr);
  WHalvoToolBar* a = MakeBar(3, {}, "A");
  WHalvoToolBar* b = MakeBar(4, {}, "B");
  WHalvoToolBar* c = MakeBar(5, {}, "C");
  a->ShowWindow(SW_HIDE);
  b->ShowWindow(SW_SHOW);
  c->ShowWindow(SW_SHOW);
  // Both lists end with a 0, so 0 cannot be used as a bar id in them.
  const UINT show[] = {3, 5, 0};
  const UINT hide[] = {5, 0};
  ASSERT_TRUE(BarsCfgWriteWithVisibility(show, hide, frame));
  // The remembered visibility is checked after a reread, so the test sees what the file holds.
  Reread();
  ASSERT_EQ(Bars().size(), 3u);
  EXPECT_TRUE(Bars()[0]->m_bRememberedVisible);
  EXPECT_TRUE(Bars()[1]->m_bRememberedVisible);
  EXPECT_FALSE(Bars()[2]->m_bRememberedVisible);
}

// The code picks the second text, and the direction picks the caption. The third text is 21668
// when saving; when loading it is 21666, except for code 3, which takes 21667.
TEST_F(BarsCfgTest, TheErrorBoxJoinsItsTextsByCodeAndDirection) {
  // Code 4 has its own text 21671 only when loading. When saving it shares 21665 with code 3.
  struct Case {
    int code;
    BOOL loading;
    UINT second, third, caption;
  } cases[] = {
      {1, TRUE, 21663, 21666, 21669}, {2, TRUE, 21664, 21666, 21669}, {3, TRUE, 21665, 21667, 21669},
      {4, TRUE, 21671, 21666, 21669}, {1, FALSE, 21663, 21668, 21670}, {2, FALSE, 21664, 21668, 21670},
      {3, FALSE, 21665, 21668, 21670}, {4, FALSE, 21665, 21668, 21670},
  };
  for (const Case& c : cases) {
    HeadlessClearMessageBoxes();
    BarsCfgErrorBox("/some/bars.cfg", c.loading, c.code);
    ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
    EXPECT_EQ(HeadlessMessageBoxes()[0].text, std::string(RtLoadString(21662)) + "/some/bars.cfg" +
                                                  RtLoadString(c.second) + RtLoadString(c.third))
        << c.code << c.loading;
    EXPECT_EQ(HeadlessMessageBoxes()[0].caption, RtLoadString(c.caption));
    // The low four bits of a message box type hold its set of buttons; the icon bits above them
    // are left out of the comparison.
    EXPECT_EQ(HeadlessMessageBoxes()[0].type & 0xF, UINT(MB_OK));
  }
}

// A separator is added only when the sub path lacks one: "sub" becomes "sub/bars.cfg", while
// "sub\" already ends in a backslash and is joined directly.
TEST_F(BarsCfgTest, ThePathJoinsFolderSubPathAndName) {
  EXPECT_STREQ(BarsCfgPath(), CfgPath().c_str());
  WLibSettings s{};
  s.appFolder = folderSlash.c_str();
  s.identity1 = "Kinra 3D";
  s.identity2 = "Halvo";
  s.barsSubPath = "sub";
  WLibSetSettings(&s);
  EXPECT_STREQ(BarsCfgPath(), (folderSlash + "sub/bars.cfg").c_str());
  s.barsSubPath = "sub\\";
  WLibSetSettings(&s);
  EXPECT_STREQ(BarsCfgPath(), (folderSlash + "sub\\bars.cfg").c_str());
}

}  // namespace
