/*
 * Checks the suite's small runtime helpers through known inputs and exact results: rectangles,
 * byte strings, paths, ini values, disk queries, memory, palettes, bitmap resources and windows.
 * Most tests walk a table of cases, and SCOPED_TRACE names the failing row. Several helpers write
 * into their argument, so those loops copy the input afresh before a call. Text hooks, the
 * allocation hook, the manual clock and the window state outlive a single call, so the tests or
 * fixtures that set them also put them back; a leftover hook would change the results of later
 * tests.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/wingdi.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/globalmem.h"
#include "platform/kernel/profile.h"
#include "platform/user/winuser.h"
#include "suite/runtime/hmem.h"
#include "suite/runtime/sysutil.h"
#include "tests/suite/runtime/textlib.h"
#include "tests/support/testsupport.h"

namespace {

// Writes a rectangle as "left,top,right,bottom", so expected results can stand as plain strings
// and a failure shows all four edges at once.
std::string S(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// Rectangles here run y-up, with top at or above bottom, so a union takes the larger top and the
// smaller bottom, the reverse of the usual screen order.
TEST(SysRect, UnionIntersectContains) {
  struct Case {
    RECT dest, src;
    const char* unionResult;
    BOOL unionNotEmpty;
    const char* intersection;
    BOOL intersectionNotEmpty;
  };
  // For the overlapping row, the intersection takes the larger left (5), smaller top (10), smaller
  // right (10) and larger bottom (5). Rectangles that lie apart go through the same arithmetic:
  // the last row yields left 20 and right 10, an inverted rectangle. The edges are written even
  // when the result is FALSE, so callers must look at the return value before using them.
  const Case cases[] = {
      {{5, 5, 5, 0}, {0, 10, 10, 0}, "0,10,10,0", 1, "5,5,5,0", 0},        // empty destination
      {{0, 10, 10, 0}, {3, 3, 3, 3}, "0,10,10,0", 1, "3,3,3,3", 0},        // empty source
      {{0, 10, 10, 0}, {5, 20, 20, 5}, "0,20,20,0", 1, "5,10,10,5", 1},
      {{0, 10, 10, 0}, {20, 30, 30, 20}, "0,30,30,0", 1, "20,10,10,20", 0},  // apart
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(S(c.dest) + " " + S(c.src));
    // Both operations overwrite their first argument, so each works on its own copy of the
    // destination.
    RECT u = c.dest, i = c.dest;
    EXPECT_EQ(RectUnion(&u, &c.src), c.unionNotEmpty);
    EXPECT_EQ(S(u), c.unionResult);
    EXPECT_EQ(RectIntersect(&i, &c.src), c.intersectionNotEmpty);
    EXPECT_EQ(S(i), c.intersection);
  }
  const RECT r = {0, 10, 10, 0};
  // The edges belong to the rectangle: y = 10 lies on the top edge and (0, 0) on a corner, yet
  // both count as inside.
  EXPECT_TRUE(RectContainsPoint(&r, 5, 10));
  EXPECT_TRUE(RectContainsPoint(&r, 0, 0));
  EXPECT_FALSE(RectContainsPoint(&r, 11, 5));
  EXPECT_FALSE(RectContainsPoint(&r, 5, -1));
  RECT down = r;
  RectSwapTopBottom(&down);
  EXPECT_EQ(S(down), "0,0,10,10");
  // With top 0 and bottom 10 the same point is still inside, so the test must not depend on which
  // of the two edges is larger.
  EXPECT_TRUE(RectContainsPoint(&down, 5, 10));
}

// A code page where 0x81 to 0x9F lead a double-byte character.
BOOL LeadBytes(BYTE b) { return b >= 0x81 && b <= 0x9F; }

// Runs its tests with LeadBytes as the lead-byte test. Passing nullptr in TearDown removes the
// hook again, since other string tests expect text without double-byte pairs.
class DoubleByte : public ::testing::Test {
 protected:
  void SetUp() override {
    SysTextHooks hooks = {};
    hooks.isLeadByte = LeadBytes;
    SysSetTextHooks(&hooks);
  }
  void TearDown() override { SysSetTextHooks(nullptr); }
};

TEST_F(DoubleByte, TrailBytesAreNotCharacters) {
  // "\x81\\" is one character whose trail byte is a backslash.
  const char text[] = "\x81\\a\\\x82/";
  // Characters start at offsets 0, 2, 3 and 4, and the terminator is at 6. The bytes at 1 and 5
  // are trail bytes, so a plain byte search would wrongly stop at the backslash at 1.
  EXPECT_EQ(StrCharCount(text), 4);
  EXPECT_EQ(StrFindChar(text, '\\'), text + 3);
  EXPECT_EQ(StrFindLastChar(text, '\\'), text + 3);
  EXPECT_EQ(StrFindChar(text, '/'), nullptr);  // only as a trail byte
  // Searching for 0 finds the terminator instead of returning null, as strchr does.
  EXPECT_EQ(StrFindChar(text, 0), text + 6);
  EXPECT_EQ(StrFindAnyChar(text, "/a"), text + 2);
  // The search set is read by characters as well: its two bytes are one pair, which matches the
  // pair at offset 4 as a whole.
  EXPECT_EQ(StrFindAnyChar(text, "\x82/"), text + 4);
  EXPECT_EQ(SysCharNext(text), text + 2);
  EXPECT_EQ(SysCharPrev(text, text + 2), text);
  // Stepping back needs the start of the string. The byte before offset 4 is a backslash, and only
  // the bytes ahead of it tell whether it is a character or a trail byte.
  EXPECT_EQ(SysCharPrev(text, text + 4), text + 3);
  // A lead byte at the very end counts as a character of its own.
  EXPECT_EQ(StrCharCount("ab\x81"), 3);

  char tokens[] = "\x81,a,b";
  // The first comma is the trail byte of 0x81 and does not separate, so the first token runs up to
  // the comma at offset 3.
  EXPECT_STREQ(StrTokenize(tokens, ","), "\x81,a");
  EXPECT_STREQ(StrTokenize(nullptr, ","), "b");
  EXPECT_EQ(StrTokenize(nullptr, ","), nullptr);
}

TEST_F(DoubleByte, WideToDbcsPacksPairs) {
  // A unit whose high byte is a lead byte becomes two bytes, high byte first: 0x8140 gives 81 40.
  // Otherwise only the low byte is written, so 0x0142 and 0x2042 both give 42.
  const WORD units[] = {0x8140, 0x41, 0x0142, 0x2042, 0};
  char out[16];
  EXPECT_EQ(WideToDbcs(units, out, 0, sizeof out), out);
  EXPECT_STREQ(out, "\x81\x40" "A" "\x42" "\x42");
  // A pair is never split by a short output.
  WideToDbcs(units, out, 0, 2);
  EXPECT_STREQ(out, "");
  WideToDbcs(units, out, 0, 3);
  EXPECT_STREQ(out, "\x81\x40");
  // The third argument limits how many units are read, here the pair and "A"; 0 means reading up
  // to the zero unit.
  WideToDbcs(units, out, 2, sizeof out);
  EXPECT_STREQ(out, "\x81\x40" "A");
  EXPECT_EQ(WideToDbcs(nullptr, out, 0, sizeof out), nullptr);
  EXPECT_EQ(WideToDbcs(units, nullptr, 0, 4), nullptr);
  EXPECT_EQ(WideStrLen(units), 4);
  EXPECT_EQ(WideStrLen(nullptr), 0);
}

// A null text continues from the position kept by the previous call, so two strings can't be
// tokenized in turns. After "b" the scan resumes at the second comma; a separator in first place
// does not end the token, which gives ",c" where strtok would give "c".
TEST(SysString, Tokenize) {
  char text[] = "a,b,,c";
  EXPECT_STREQ(StrTokenize(text, ","), "a");
  EXPECT_STREQ(StrTokenize(nullptr, ","), "b");
  EXPECT_STREQ(StrTokenize(nullptr, ","), ",c");
  EXPECT_EQ(StrTokenize(nullptr, ","), nullptr);
  char other[] = "x y;z";
  EXPECT_STREQ(StrTokenize(other, " ;"), "x");
  EXPECT_STREQ(StrTokenize(nullptr, " ;"), "y");
  EXPECT_STREQ(StrTokenize(nullptr, " ;"), "z");
}

TEST(SysString, BlanksTable) {
  struct Case {
    const char* text;
    const char* removed;
    const char* left;
    const char* right;
  };
  // Blanks are spaces and tabs. StrRemoveBlanks also takes out those inside the text, while the
  // two trim functions touch one end each.
  const Case cases[] = {
      {" \ta b\t ", "ab", "a b\t ", " \ta b"},
      {"", "", "", ""},
      {"  ", "", "", ""},
      {"x", "x", "x", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char a[16], b[16], d[16];
    std::strcpy(a, c.text);
    std::strcpy(b, c.text);
    std::strcpy(d, c.text);
    EXPECT_STREQ(StrRemoveBlanks(a), c.removed);
    EXPECT_STREQ(StrTrimLeft(b), c.left);
    EXPECT_STREQ(StrTrimRight(d), c.right);
  }
}

TEST(SysString, NumberTexts) {
  struct Case {
    const char* text;
    const char* trimmed;
    const char* grouped;
  };
  // Trimming drops trailing zeros of the fraction, and the decimal point too when no digit
  // remains: "12.000" becomes "12". It also cuts what follows the number, so " mm" disappears,
  // whereas grouping keeps the fraction and the unit as they are.
  const Case cases[] = {
      {"12.500", "12.5", "12.500"},       {"12.000", "12", "12.000"},
      {"12", "12", "12"},                 {"1234567.5", "1234567.5", "1,234,567.5"},
      {"123", "123", "123"},              {"123456", "123456", "123,456"},
      {"-1234.50 mm", "-1234.5", "-1,234.50 mm"}, {"0.0", "0", "0.0"},
      {"1000", "1000", "1,000"},          {"abc", "abc", "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char a[32], b[32];
    std::strcpy(a, c.text);
    std::strcpy(b, c.text);
    EXPECT_STREQ(StrTrimDecimals(a), c.trimmed);
    EXPECT_STREQ(StrInsertThousands(b, sizeof b), c.grouped);
  }
  // Without room for the separators the text stays.
  char tight[16] = "1234567";
  // Seven digits, two separators and the terminator need 10 bytes. With 9 the text must stay whole
  // instead of being grouped in part.
  EXPECT_STREQ(StrInsertThousands(tight, 9), "1234567");
  EXPECT_STREQ(StrInsertThousands(tight, 10), "1,234,567");
}

TEST(SysString, LocaleSeparators) {
  SysTextHooks hooks = {};
  // A separator hook fills the buffer and returns the length of the text it wrote, which strlen
  // over strcpy's result gives in one expression.
  hooks.decimalSeparator = [](LPSTR b, int) -> int { return (int)std::strlen(std::strcpy(b, ",")); };
  hooks.thousandsSeparator = [](LPSTR b, int) -> int { return (int)std::strlen(std::strcpy(b, " ")); };
  SysSetTextHooks(&hooks);
  // With a comma as decimal separator, "3,140" is a fraction whose last zero can go, and the
  // digits after the comma in the second text are not grouped.
  char a[32] = "3,140", b[32] = "1234567,25";
  EXPECT_STREQ(StrTrimDecimals(a), "3,14");
  EXPECT_STREQ(StrInsertThousands(b, sizeof b), "1 234 567,25");
  SysSetTextHooks(nullptr);
}

TEST(SysPath, Table) {
  struct Case {
    const char* path;
    const char* noTrailing;
    BOOL driveAndName;
    const char* dir;
    const char* name;
    const char* bmp;
    const char* noExt;
  };
  // Both slashes count as separators. The root keeps its only slash, and a dot in a folder name
  // such as "/a.d/b" starts no extension. Of "f.x.y" only ".y" is replaced. The driveAndName
  // column is 1 for the rows that begin with a separator and also end in a name.
  const Case cases[] = {
      {"/tmp/", "/tmp", 0, "/tmp/", "", "/tmp/.bmp", "/tmp/"},
      {"/", "/", 0, "/", "", "/.bmp", "/"},
      {"a/b.txt", "a/b.txt", 0, "a/", "b.txt", "a/b.bmp", "a/b"},
      {"/a.d/b", "/a.d/b", 1, "/a.d/", "b", "/a.d/b.bmp", "/a.d/b"},
      {"\\dir\\f.x.y", "\\dir\\f.x.y", 1, "\\dir\\", "f.x.y", "\\dir\\f.x.bmp", "\\dir\\f.x"},
      {"name", "name", 0, "", "name", "name.bmp", "name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    char p[MAX_PATH], dir[MAX_PATH], name[MAX_PATH];
    std::strcpy(p, c.path);
    EXPECT_STREQ(PathRemoveTrailingBackslash(p), c.noTrailing);
    EXPECT_EQ(PathHasDriveAndName(c.path), c.driveAndName);
    PathSplitDirName(c.path, dir, name);
    EXPECT_STREQ(dir, c.dir);
    EXPECT_STREQ(name, c.name);
    std::strcpy(p, c.path);
    // The second argument is a path whose extension is borrowed, here ".bmp"; a null one just
    // removes the old extension.
    EXPECT_STREQ(PathReplaceExt(p, "x/y.bmp"), c.bmp);
    std::strcpy(p, c.path);
    EXPECT_STREQ(PathReplaceExt(p, nullptr), c.noExt);
  }
  char out[MAX_PATH];
  // Only the name part of the second path is used, and a separator is added when the folder lacks
  // one. If the result does not fit the given size, the output becomes empty rather than a cut
  // path.
  EXPECT_STREQ(PathCombineDirFile(out, "/dir", "/x/name.ext"), "/dir/name.ext");
  EXPECT_STREQ(PathCombineDirFile(out, "/dir/", "name.ext"), "/dir/name.ext");
  EXPECT_STREQ(PathCombineDirFile(out, "/dir/", "/x/name.ext", 8), "");
  char add[8] = "";
  EXPECT_STREQ(PathAddBackslash(add, sizeof add), "/");
  std::strcpy(add, "/abc");
  EXPECT_STREQ(PathAddBackslash(add, sizeof add), "/abc/");
  EXPECT_STREQ(PathAddBackslash(add, sizeof add), "/abc/");
  std::strcpy(add, "a\\");
  EXPECT_EQ(PathAddBackslashLen(add, 2, sizeof add), 2);
  std::strcpy(add, "/abcdef");
  // Seven characters, the separator and the terminator would need 9 bytes, but the buffer has 8,
  // so length and text stay unchanged.
  EXPECT_EQ(PathAddBackslashLen(add, 7, sizeof add), 7);  // no room left
  EXPECT_STREQ(add, "/abcdef");
  EXPECT_STREQ(PathDriveRoot('c', out), "c:/");
  EXPECT_STREQ(PathDriveRoot('1', out), "");
}

TEST(SysPath, CompactForDisplay) {
  TextLibrary library({{0x51EE, "..."}});
  struct Case {
    int max;
    BOOL shortened;
    const char* result;
  };
  // The full path has 26 characters, so a limit of 26 changes nothing. Below that the folders go
  // first; when even the name is too long, its tail is kept: limit 8 leaves 3 dots and the 5
  // characters "e.ext".
  const Case cases[] = {
      {26, 0, "/very/long/folder/name.ext"}, {12, 1, "...name.ext"}, {8, 1, "...e.ext"},
      {5, 1, "...xt"},                        {3, 1, "..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.max);
    char path[64] = "/very/long/folder/name.ext";
    EXPECT_EQ(PathCompactForDisplay(path, c.max), c.shortened);
    EXPECT_STREQ(path, c.result);
  }
}

TEST(SysProfile, PathValues) {
  testsupport::ScratchDir dir;
  const std::string ini = dir.file("set.ini");
  testsupport::WriteFileBytes(ini, "[S]\nrel=./x/y\nabs=/opt/z\nplain=name\n");
  char out[MAX_PATH];
  // Values starting with "./" or "../" are resolved against the folder of the ini file, not the
  // current directory; "name" has no such prefix and stays as it is. The default value gets the
  // same treatment, as "../up" shows below.
  EXPECT_EQ(CfgGetProfilePath("S", "rel", "", out, sizeof out, ini.c_str()), (int)(dir.path() + "/x/y").size());
  EXPECT_EQ(std::string(out), dir.path() + "/x/y");
  CfgGetProfilePath("S", "abs", "", out, sizeof out, ini.c_str());
  EXPECT_STREQ(out, "/opt/z");
  CfgGetProfilePath("S", "plain", "", out, sizeof out, ini.c_str());
  EXPECT_STREQ(out, "name");
  CfgGetProfilePath("S", "missing", "../up", out, sizeof out, ini.c_str());
  EXPECT_EQ(std::string(out), dir.path().substr(0, dir.path().rfind('/')) + "/up");
  char small[6] = "kept";
  // "/opt/z" needs 7 bytes with its terminator. In a 6-byte buffer the call returns 0 and leaves
  // the old content, so a caller can tell failure from a cut path.
  EXPECT_EQ(CfgGetProfilePath("S", "abs", "", small, sizeof small, ini.c_str()), 0);
  EXPECT_STREQ(small, "kept");
  char exact[7];
  EXPECT_EQ(CfgGetProfilePath("S", "abs", "", exact, sizeof exact, ini.c_str()), 6);

  // Writing is the reverse of reading: a path under the ini file's folder is stored relative to it
  // with "./", others in full. The raw profile calls below read the text back without resolving
  // it.
  EXPECT_TRUE(CfgWriteProfilePath("S", "w", (dir.path() + "/in/f.txt").c_str(), ini.c_str()));
  EXPECT_TRUE(CfgWriteProfilePath("S", "o", "/elsewhere/f.txt", ini.c_str()));
  GetPrivateProfileStringA("S", "w", "", out, sizeof out, ini.c_str());
  EXPECT_STREQ(out, "./in/f.txt");
  GetPrivateProfileStringA("S", "o", "", out, sizeof out, ini.c_str());
  EXPECT_STREQ(out, "/elsewhere/f.txt");
}

TEST(SysDisk, FreeBytesAndDrives) {
  testsupport::ScratchDir dir;
  char letter = 0;
  EXPECT_GT(GetDiskFreeBytes(dir.path().c_str(), &letter), 0u);
  EXPECT_EQ(letter, '/');
  // A file that does not exist yet is measured on its folder.
  EXPECT_GT(GetDiskFreeBytes(dir.file("not/yet/there.tmp").c_str(), nullptr), 0u);
  letter = 0;
  EXPECT_GT(GetDiskFreeBytes(nullptr, &letter), 0u);
  EXPECT_EQ(letter, '/');
  EXPECT_EQ(GetDriveKind(2), 2);
  EXPECT_EQ(GetDriveKind(0), 0);
  EXPECT_EQ(GetDriveKind(25), 0);
}

TEST(SysMisc, VersionAndFill) {
  EXPECT_TRUE(SysIsNewShell());
  EXPECT_TRUE(SysIsWindowsNT());
  char bytes[4] = {1, 2, 3, 4};
  MemFillBytes(bytes, 0x7F, 3);
  EXPECT_EQ(bytes[0], 0x7F);
  EXPECT_EQ(bytes[2], 0x7F);
  EXPECT_EQ(bytes[3], 4);
}

// Sizes asked for, in order. Both test allocators record here before they answer, so refused
// attempts are seen too.
std::vector<SIZE_T> g_tries;
HGLOBAL UpTo5000(UINT flags, SIZE_T size) {
  g_tries.push_back(size);
  return size <= 5000 ? GlobalAlloc(flags, size) : nullptr;
}

TEST(SysMisc, GlobalAllocShrinking) {
  SysSetGlobalAllocForTests(UpTo5000);
  SIZE_T size = 8192;
  HGLOBAL block = GlobalAllocShrinking(GMEM_MOVEABLE, &size);
  ASSERT_NE(block, nullptr);
  // Each refusal cuts the request to three quarters: 8192, 6144, then 4608, the first one within
  // the 5000 limit. The size variable returns what was really allocated.
  EXPECT_EQ(size, 4608u);
  EXPECT_EQ(GlobalSize(block), 4608u);
  EXPECT_EQ(g_tries, (std::vector<SIZE_T>{8192, 6144, 4608}));
  GlobalFree(block);
  g_tries.clear();
  size = 0x2000000;
  SysSetGlobalAllocForTests([](UINT, SIZE_T s) -> HGLOBAL {
    g_tries.push_back(s);
    return nullptr;
  });
  EXPECT_EQ(GlobalAllocShrinking(GMEM_MOVEABLE, &size), nullptr);
  EXPECT_EQ(size, 0u);
  ASSERT_FALSE(g_tries.empty());
  // The first try is capped at 0xFF0000 however much was requested, and the shrinking goes on down
  // to a single byte before giving up with a size of 0.
  EXPECT_EQ(g_tries.front(), 0xFF0000u);
  EXPECT_EQ(g_tries.back(), 1u);
  SysSetGlobalAllocForTests(nullptr);
  size = 0;
  EXPECT_EQ(GlobalAllocShrinking(GMEM_MOVEABLE, &size), nullptr);
}

TEST(SysMisc, ColorCubePalette) {
  HPALETTE palette = CreateColorCubePalette(256);
  ASSERT_NE(palette, nullptr);
  std::vector<PALETTEENTRY> e(300);
  // Of 256 entries, 20 are left out, which leaves 236: a 6 x 6 x 6 cube of 216 colours and 20
  // greys.
  ASSERT_EQ(GetPaletteEntries(palette, 0, 300, e.data()), 236u);
  auto rgb = [&](int i) {
    return std::to_string(e[i].peRed) + "," + std::to_string(e[i].peGreen) + "," + std::to_string(e[i].peBlue);
  };
  // In the cube, blue runs fastest and red slowest: the index is 36 * red + 6 * green + blue, with
  // 51 between levels. The greys start at 216 and spread 0 to 255 over 19 steps, so the second one
  // is 255 / 19, about 13.
  EXPECT_EQ(rgb(0), "0,0,0");
  EXPECT_EQ(rgb(1), "0,0,51");
  EXPECT_EQ(rgb(6), "0,51,0");
  EXPECT_EQ(rgb(36), "51,0,0");
  EXPECT_EQ(rgb(215), "255,255,255");
  EXPECT_EQ(rgb(216), "0,0,0");
  EXPECT_EQ(rgb(217), "13,13,13");
  EXPECT_EQ(rgb(235), "255,255,255");
  for (int i = 0; i < 236; ++i) EXPECT_EQ(e[i].peFlags, PC_NOCOLLAPSE) << i;
  DeleteObject(palette);
  // With 20 entries left out, 29 leaves 9, a cube of 8 plus one grey, which cannot span black to
  // white. 27 leaves 7, too few for two levels per colour.
  EXPECT_EQ(CreateColorCubePalette(29), nullptr);  // one grey
  EXPECT_EQ(CreateColorCubePalette(27), nullptr);  // a cube of one
  HPALETTE exact = CreateColorCubePalette(28);     // 2 x 2 x 2, no greys
  ASSERT_NE(exact, nullptr);
  EXPECT_EQ(GetPaletteEntries(exact, 0, 300, e.data()), 8u);
  DeleteObject(exact);
}

// Builds resource bytes from pairs of value and byte count, lowest byte first, so headers can be
// laid out without struct padding.
std::string LittleEndian(std::initializer_list<std::pair<uint32_t, int>> fields) {
  std::string bytes;
  for (auto [value, size] : fields)
    for (int i = 0; i < size; ++i) bytes += (char)((value >> (8 * i)) & 0xFF);
  return bytes;
}

TEST(SysMisc, BitmapResourceSize) {
  // Resource type 2 is a bitmap. The leading size selects the layout: 40 has 32-bit width and
  // height, 12 has 16-bit ones. A negative height marks a top-down bitmap, so -9 is reported as 9.
  TextLibrary library({}, {{2, 5, LittleEndian({{40, 4}, {17, 4}, {(uint32_t)-9, 4}, {1, 2}, {8, 2}})},
                           {2, 6, LittleEndian({{12, 4}, {300, 2}, {200, 2}, {1, 2}, {24, 2}})},
                           {2, 7, LittleEndian({{40, 4}, {17, 4}})}});
  LONG w = -1, h = -1;
  EXPECT_TRUE(GetBitmapResourceSize(library.module(), 5, &w, &h));
  EXPECT_EQ(w, 17);
  EXPECT_EQ(h, 9);
  EXPECT_TRUE(GetBitmapResourceSize(library.module(), 6, &w, nullptr));
  EXPECT_EQ(w, 300);
  EXPECT_FALSE(GetBitmapResourceSize(library.module(), 7, &w, &h));  // short header
  EXPECT_FALSE(GetBitmapResourceSize(library.module(), 8, &w, &h));  // none
  EXPECT_EQ(w, 0);
}

// Lets a plain window stand in for a combo box: the dropped state is whatever the test stored in
// the window's extra bytes at offset 0.
LRESULT DroppedProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == 0x0157 /* CB_GETDROPPEDSTATE */) return GetWindowLongA(hwnd, 0);
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

class SysWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    UserResetState();
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DroppedProc;
    // The extra bytes must cover offset 0, read by DroppedProc, and offset 8, where the dialog
    // data handle is kept.
    wc.cbWndExtra = 16;
    wc.lpszClassName = "SysTestWindow";
    ASSERT_TRUE(RegisterClassA(&wc));
  }
  void TearDown() override { UserResetState(); }
  HWND Make(DWORD style, HWND parent = nullptr) {
    return CreateWindowExA(0, "SysTestWindow", "", style, 10, 20, 100, 100, parent, nullptr, nullptr, nullptr);
  }
};

TEST_F(SysWindows, DialogData) {
  ASSERT_FALSE(HmIsInitialised());
  HmInit();
  HWND dialog = Make(WS_POPUP);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(DlgDataGet(dialog), nullptr);
  BYTE* data = (BYTE*)DlgDataAlloc(dialog, 24);
  ASSERT_NE(data, nullptr);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(data[i], 0);
  EXPECT_EQ(DlgDataGet(dialog), data);
  // Release ends the access but does not free the block: the handle at offset 8 still has its 24
  // bytes afterwards.
  EXPECT_EQ(DlgDataRelease(dialog), 0);
  EXPECT_EQ(HmGetSize((HmHandle)GetWindowLongA(dialog, 8)), 24u);
  // A second block replaces the first, which is freed: its slot is the
  // one handed out next.
  HmHandle first = (HmHandle)GetWindowLongA(dialog, 8);
  ASSERT_NE(DlgDataAlloc(dialog, 8), nullptr);
  EXPECT_EQ((HmHandle)GetWindowLongA(dialog, 8), first);
  EXPECT_EQ(HmGetSize(first), 8u);
  DlgDataFree(dialog);
  EXPECT_EQ(GetWindowLongA(dialog, 8), 0);
  EXPECT_EQ(DlgDataGet(dialog), nullptr);
  HmExit();
}

TEST_F(SysWindows, AncestorAndComboNotifications) {
  HWND top = Make(WS_POPUP);
  HWND child = Make(WS_CHILD, top);
  HWND grandchild = Make(WS_CHILD, child);
  HWND other = Make(WS_POPUP);
  // The result is the direct child of the first window that is, or contains, the second one;
  // without such a link it is null.
  EXPECT_EQ(WndGetChildAncestor(top, grandchild), child);
  EXPECT_EQ(WndGetChildAncestor(top, child), child);
  EXPECT_EQ(WndGetChildAncestor(child, grandchild), grandchild);
  EXPECT_EQ(WndGetChildAncestor(top, other), nullptr);

  HWND combo = Make(WS_CHILD, top);
  // The notification code sits in the high word of wParam and the control id, here 7, in the low
  // word.
  const WPARAM selChange = 1u << 16, closeUp = 8u << 16, editChange = 5u << 16;
  SetWindowLongA(combo, 0, 0);  // list closed
  EXPECT_TRUE(DlgIsComboSelectionFinal(top, selChange | 7, combo));
  EXPECT_TRUE(DlgIsComboSelectionFinal(top, closeUp | 7, combo));
  EXPECT_FALSE(DlgIsComboSelectionFinal(top, editChange | 7, combo));
  SetWindowLongA(combo, 0, 1);  // list dropped down
  // While the list is down a selection change may only be browsing, so it is not final until the
  // close-up notification arrives.
  EXPECT_FALSE(DlgIsComboSelectionFinal(top, selChange | 7, combo));
  EXPECT_TRUE(DlgIsComboSelectionFinal(top, closeUp | 7, combo));
}

TEST_F(SysWindows, AnimateHeightEndsAtTheTarget) {
  KernelClockSetManual(true);
  HWND window = Make(WS_POPUP | WS_VISIBLE);
  // One window is reused, so each height starts from the previous one: 100 to 200, back to 100,
  // then short moves such as 95 to 99 and 60 to 61, where a fixed step could overshoot.
  const int targets[] = {200, 100, 95, 99, 60, 61};
  for (int target : targets) {
    SCOPED_TRACE(target);
    WndAnimateHeight(window, target);
    RECT r;
    GetWindowRect(window, &r);
    EXPECT_EQ(r.bottom - r.top, target);
    EXPECT_EQ(r.right - r.left, 100);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
  }
  HWND hidden = Make(WS_POPUP);
  // Under the manual clock real time does not move the tick count, so an equal value shows that
  // the hidden window was resized without waiting.
  DWORD before = GetTickCount();
  WndAnimateHeight(hidden, 300);
  EXPECT_EQ(GetTickCount(), before);  // no steps for a hidden window
  RECT r;
  GetWindowRect(hidden, &r);
  EXPECT_EQ(r.bottom - r.top, 300);
  KernelClockSetManual(false);
}

}  // namespace
