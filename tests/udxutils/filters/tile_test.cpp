// Pattern cells: the tiles that cover an area, the direct pattern fill's
// order of calls and its failures, and the PostScript texture fill.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/user/headless.h"
#include "platform/user/winuser.h"
#include "tests/udxutils/filters/recdev.h"
#include "udxutils/udxpsimport.h"
#include "udxutils/udxfill.h"

namespace {

// The warning names the PostScript interpreter (only the name when no
// resource library gives the text around it).
inline bool NamesThePlayer(const std::string& text) {
  // The spaces around the name make it match only as a separate word inside a longer message.
  const std::string name = kUdxPsImportPlayerName;
  return text == name || text.find(" " + name + " ") != std::string::npos;
}


// Runs an iterator to its end and returns the tiles in the order they were given, which some tests
// rely on.
std::vector<RECT> Tiles(const UdxTileCell& cell, UdxDevice* dev, const RECT& area, int single = 0) {
  std::vector<RECT> out;
  UdxTileIterator* it = UdxTileIteratorCreate(&cell, dev, &area, single);
  EXPECT_NE(it, nullptr);
  RECT r;
  while (it && UdxTileIteratorNext(it, &r)) out.push_back(r);
  UdxTileIteratorFree(it);
  return out;
}

TEST(TileIterator, ZeroOffsetsGiveAPlainGridFromTheLeftTop) {
  std::vector<std::string> log;
  RecordingDevice dev(&log);
  // The fields are width, height, x offset, y offset, shift and flags; offsets and shift are
  // percentages.
  UdxTileCell cell{30, 20, 0, 0, 0, 0};
  RECT area = {0, 100, 100, 0};
  auto tiles = Tiles(cell, &dev, area);
  ASSERT_FALSE(tiles.empty());
  EXPECT_EQ(tiles[0].left, 0);
  EXPECT_EQ(tiles[0].top, 100);
  // A tile is one unit larger than its cell each way: 30 wide gives a right edge of 31, and 20
  // high gives a bottom of 100 - 21 = 79.
  EXPECT_EQ(tiles[0].right, 31);
  EXPECT_EQ(tiles[0].bottom, 79);
  // The second tile shares the first one's top, so a row is filled from left to right before the
  // next one starts.
  EXPECT_EQ(tiles[1].left, 31);
  EXPECT_EQ(tiles[1].top, 100);
  // 4 columns of 31 and 5 rows of 21 reach over 100 by 100.
  EXPECT_EQ(tiles.size(), 20u);
}

// Every point of the area lies in exactly one tile, for offsets and shifts
// of 0, 25, 50 and 100 percent and both shift directions.
TEST(TileIterator, TilesCoverTheAreaOnceForEveryOffsetAndShift) {
  std::vector<std::string> log;
  RecordingDevice dev(&log);
  // An area that does not start at zero, so a grid tied to the origin by mistake would show up.
  RECT area = {7, 103, 97, 11};
  for (int flags : {0, int(UDX_TILE_COLUMN_SHIFT)})
    for (int xo : {0, 25, 50, 100})
      for (int yo : {0, 25, 50, 100})
        for (int sh : {0, 25, 50, 100}) {
          SCOPED_TRACE(::testing::Message() << flags << " " << xo << " " << yo << " " << sh);
          UdxTileCell cell{30, 20, int16_t(xo), int16_t(yo), int16_t(sh), int16_t(flags)};
          auto tiles = Tiles(cell, &dev, area);
          int bad = 0;
          for (int y = area.bottom; y < area.top; ++y)
            for (int x = area.left; x < area.right; ++x) {
              // Samples are taken at unit centres. Tile edges are whole numbers, so no sample
              // falls on an edge and the count is never ambiguous.
              double px = x + 0.5, py = y + 0.5;
              int n = 0;
              for (const RECT& t : tiles)
                if (px >= t.left && px < t.right && py >= t.bottom && py < t.top) ++n;
              // Zero means a hole and two or more an overlap; both are counted, and the check
              // comes once per combination to keep the output short.
              if (n != 1) ++bad;
            }
          EXPECT_EQ(bad, 0);
        }
}

TEST(TileIterator, OffsetsMoveTheGridOnceAndShiftsUseTheirOwnSide) {
  std::vector<std::string> log;
  RecordingDevice dev(&log);
  RECT area = {0, 200, 200, 0};
  // x offset 50 %: some tile edge at 15 (the grid moved right by half the
  // 30-unit cell), y offset 50 %: some tile top at 200 + 10.
  auto tiles = Tiles(UdxTileCell{30, 20, 50, 50, 0, 0}, &dev, area);
  // The whole list is searched because tiles outside the area's left or top edge may come first
  // once the grid is moved.
  bool leftAt15 = false, topAt210 = false;
  for (const RECT& t : tiles) {
    leftAt15 |= t.left == 15;
    topAt210 |= t.top == 210;
  }
  EXPECT_TRUE(leftAt15);
  EXPECT_TRUE(topAt210);
  // Row shift of 50 %: row 1 moves right by half the cell width (15), not
  // by half its height.
  tiles = Tiles(UdxTileCell{30, 20, 0, 0, 50, 0}, &dev, area);
  bool row1At15 = false;
  // Row 1 has its top one step of 21 below 200, at 179.
  for (const RECT& t : tiles) row1At15 |= (t.top == 200 - 21 && t.left == 15);
  EXPECT_TRUE(row1At15);
  // Column shift of 50 %: column 1 moves up by half the cell height.
  tiles = Tiles(UdxTileCell{30, 20, 0, 0, 50, UDX_TILE_COLUMN_SHIFT}, &dev, area);
  bool col1Up10 = false;
  // Column 1 starts at 31, one step from the left; half of the cell height of 20 lifts its top
  // from 200 to 210.
  for (const RECT& t : tiles) col1Up10 |= (t.left == 31 && t.top == 210);
  EXPECT_TRUE(col1Up10);
}

TEST(TileIterator, CellSnappedToZeroGivesNoTilesAndSingleGivesOne) {
  std::vector<std::string> log;
  RecordingDevice dev(&log);
  RECT area = {0, 100, 100, 0};
  // Snapping rounds down to a multiple of 8, so a width of 5 becomes 0 and there is nothing to
  // step by.
  EXPECT_TRUE(Tiles(UdxTileCell{5, 20, 0, 0, 0, UDX_TILE_SNAP8}, &dev, area).empty());
  EXPECT_TRUE(Tiles(UdxTileCell{30, 0, 0, 0, 0, 0}, &dev, area).empty());
  EXPECT_EQ(Tiles(UdxTileCell{17, 20, 0, 0, 0, UDX_TILE_SNAP8}, &dev, area)[1].left, 17);  // 16 + 1
  // The last argument asks for a single tile, although this area needs 20 of them.
  EXPECT_EQ(Tiles(UdxTileCell{30, 20, 0, 0, 0, 0}, &dev, area, 1).size(), 1u);
}

// Builds a fill record with a cell of 40 by 30; contents is the number that later appears in the
// DrawPatternContents log entry.
FillRecord Pattern(int type, int contents) {
  FillRecord f{};
  FillSetI16(&f, FILL_OFF_TYPE, type);
  FillSetI32(&f, FILL_OFF_CONTENTS, contents);
  FillSetI32(&f, FILL_OFF_TILE_CELL, 40);
  FillSetI32(&f, FILL_OFF_TILE_CELL + 4, 30);
  return f;
}

TEST(PatternContents, DirectFillCallsInOrder) {
  std::vector<std::string> log;
  RecordingDevice dev(&log);
  // A value no other step returns, so getting 7 back shows that the drawing result is passed
  // through. The bitmap is freed even though that result is not 0.
  dev.drawResult = 7;
  FillRecord f = Pattern(FILL_VECTOR, 42);
  POINT pts[4] = {{0, 0}, {100, 0}, {100, 50}, {0, 0}};
  BYTE types[4] = {0x02, 0x04, 0x04, 0x0C};
  RECT b = {0, 50, 100, 0};
  EXPECT_EQ(UdxRenderPatternContents(&dev, &dev, &f, 4, pts, types, &b), 7);
  // The state has to be inherited before the contents are drawn, and the bitmap detached before it
  // can be painted; it is freed last.
  EXPECT_EQ(log, (std::vector<std::string>{"CreateBitmapDevice", "InheritState", "DrawPatternContents 42",
                                           "DetachBitmap", "DrawRasterBitmap", "FreeBitmap"}));
  EXPECT_EQ(dev.cell.width, 40);
  EXPECT_EQ(dev.cell.height, 30);
}

TEST(PatternContents, TextureCellIsTheBoundsPlusTen) {
  std::vector<std::string> log;
  RecordingDevice dev(&log);
  FillRecord f = Pattern(FILL_TEXTURE, 1);
  RECT b = {-20, 50, 100, 0};
  EXPECT_EQ(UdxRenderPatternContents(&dev, &dev, &f, 0, nullptr, nullptr, &b), 0);
  // The record's 40 by 30 is not used here. The bounds are 120 by 50, from -20 to 100 and from 0
  // to 50, and 10 is added to each.
  EXPECT_EQ(dev.cell.width, 130);
  EXPECT_EQ(dev.cell.height, 60);
  // Drawn as one tile over the bounds.
  EXPECT_EQ(Tiles(dev.cell, &dev, b).size(), 1u);
}

TEST(PatternContents, FailuresGive201AndDestroyTheSubDevice) {
  struct Case {
    bool makeSub;
    int inherit, contents;
    std::vector<std::string> calls;
  };
  // Each row stops the fill one step later. Once a sub-device exists it must be destroyed, and no
  // bitmap is detached or drawn. A contents result of 0 counts as failure, while for InheritState
  // 0 is success.
  const Case cases[] = {
      {false, 0, 1, {"CreateBitmapDevice"}},
      {true, 5, 1, {"CreateBitmapDevice", "InheritState", "DestroyBitmapDevice"}},
      {true, 0, 0, {"CreateBitmapDevice", "InheritState", "DrawPatternContents 3", "DestroyBitmapDevice"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> log;
    RecordingDevice dev(&log);
    dev.makeSub = c.makeSub;
    dev.inheritResult = c.inherit;
    dev.contentsResult = c.contents;
    FillRecord f = Pattern(FILL_COLORBITMAP, 3);
    RECT b = {0, 50, 100, 0};
    EXPECT_EQ(UdxRenderPatternContents(&dev, &dev, &f, 0, nullptr, nullptr, &b), 201);
    EXPECT_EQ(log, c.calls);
    // The device clears sub when it destroys the sub-device, so a leftover pointer here would mean
    // a leak.
    EXPECT_EQ(dev.sub, nullptr);
  }
  std::vector<std::string> log;
  RecordingDevice dev(&log);
  FillRecord f = Pattern(FILL_MONOBITMAP1, 3);
  // Null bounds with this fill type give 200 instead of 201, and the empty log shows that the
  // device was not called at all.
  EXPECT_EQ(UdxRenderPatternContents(&dev, &dev, &f, 0, nullptr, nullptr, nullptr), 200);
  EXPECT_TRUE(log.empty());
}

// A one-parameter procedure that discards its argument and fills the bounding box with grey.
// rectfill takes a corner, a width and a height, so the body works out the last two by
// subtraction.
UdxPsProcedure GreyBox() {
  UdxPsProcedure p{};
  std::snprintf(p.name, sizeof p.name, "GreyBox");
  std::snprintf(p.body, sizeof p.body,
                "/GreyBox {pop 0.5 setgray Bbllx Bblly Bburx Bbllx sub Bbury Bblly sub rectfill} bind def");
  p.paramCount = 1;
  std::snprintf(p.paramNames[0], sizeof p.paramNames[0], "Line width");
  return p;
}

TEST(PsFill, ProgramTextAndLineWidthRule) {
  UdxPsProcedure p = GreyBox();
  int32_t values[5] = {3};
  // An empty rectangle at the origin. The written box is still 2 points wide and high, one point
  // out from the centre on each side: 306 - 1, 396 - 1, 306 + 1, 396 + 1.
  RECT b = {0, 0, 0, 0};
  std::string text;
  UdxPsFillWriteProgram(&p, values, &b, &text);
  // X(0) = 306, Y(0) = 396 points: the page's centre.
  EXPECT_NE(text.find("%%BoundingBox: 305 395 307 397\r"), std::string::npos);
  EXPECT_NE(text.find("305 395 307 397 @E\r"), std::string::npos);
  // The parameter value 3 is not copied as it stands; the program carries 11 in its place.
  EXPECT_NE(text.find("bind def\r\n11 1 /GreyBox @P\r305 397 moveto\r307 397 lineto\r"), std::string::npos);
  // Searching backwards from position 0 can only match at the very start, so this tests the
  // prefix.
  EXPECT_EQ(text.rfind("%!PS-Adobe-3.0\r%%Creator: Halvo UDX complex object filter\r", 0), 0u);
  const std::string tail = "closepath\rDoPSFill\rshowpage\rrestore\rend\r%%EndPage\r%%Trailer\r";
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

// Binary mode keeps the carriage returns that end the program's lines. A file that can't be opened
// gives an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The page program runs in the PostScript interpreter without error and
// paints something.
TEST(PsFill, ProgramRunsInGhostscript) {
  if (std::system("command -v gs > /dev/null 2>&1") != 0) GTEST_SKIP() << "gs is not installed";
  UdxPsProcedure p = GreyBox();
  int32_t values[5] = {1};
  // Large enough for the painted box to exceed 200 points each way, which is checked at the end.
  RECT b = {-500000, 500000, 500000, -500000};
  std::string text;
  UdxPsFillWriteProgram(&p, values, &b, &text);
  // mkdtemp replaces the X characters in place, so this has to be a writable array.
  char dir[] = "/tmp/udxpsfillXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string ps = std::string(dir) + "/fill.ps", png = std::string(dir) + "/fill.png";
  // The temporary stream closes at the end of this statement, so the file is complete before gs
  // reads it.
  std::ofstream(ps, std::ios::binary) << text;
  std::string cmd = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -sOutputFile=" + png + " " + ps + " 2> " +
                    dir + "/err.txt > /dev/null";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  // Error output has a file of its own, so a complaint fails the test even when gs exits with 0.
  EXPECT_EQ(ReadAll(std::string(dir) + "/err.txt"), "");
  EXPECT_GT(ReadAll(png).size(), 100u);
  // The bounding-box device measures what was painted: not a blank page.
  cmd = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox " + ps + " 2> " + dir + "/bbox.txt > /dev/null";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  std::string bbox = ReadAll(std::string(dir) + "/bbox.txt");
  int l = 0, bt = 0, r = 0, t = 0;
  // In the format each pair of percent signs matches one, so this reads the line that starts with
  // %%BoundingBox. The bbox device prints it to the error stream, which is why that was
  // redirected.
  ASSERT_EQ(std::sscanf(bbox.c_str(), "%%%%BoundingBox: %d %d %d %d", &l, &bt, &r, &t), 4) << bbox;
  EXPECT_GT(r - l, 200);
  EXPECT_GT(t - bt, 200);
  std::system((std::string("rm -rf ") + dir).c_str());
}

// Hands out the grey box whatever number is asked for; 1 reports success.
int32_t LoadGreyBox(int32_t, UdxPsProcedure* out) {
  *out = GreyBox();
  return 1;
}

TEST(PsFill, MissingImportLibraryWarnsAndFails) {
  UdxPsProcHooks hooks{LoadGreyBox};
  UdxSetPsProcHooks(&hooks);
  // The list of message boxes outlives a single test, so it is emptied before the warnings are
  // counted.
  HeadlessClearMessageBoxes();
  std::vector<std::string> log;
  RecordingDevice dev(&log);
  FillRecord f{};
  FillSetI16(&f, FILL_OFF_TYPE, FILL_POSTSCRIPT);
  RECT b = {0, 100, 100, 0};
  // The procedure loads but no player is registered, so the fill fails with 0 and warns once.
  EXPECT_EQ(UdxPsFillBridge(&dev, &f, &b), 0);
  // (The settings store of a test run may warn of its own missing keys.)
  std::vector<HeadlessMessageBox> ours;
  for (const auto& m : HeadlessMessageBoxes())
    if (NamesThePlayer(m.text)) ours.push_back(m);
  ASSERT_EQ(ours.size(), 1u);
  EXPECT_EQ(ours[0].type & MB_TASKMODAL, static_cast<UINT>(MB_TASKMODAL));
  // The icon is a value within a group of bits, so it is masked out before it is compared.
  EXPECT_EQ(ours[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
  UdxSetPsProcHooks(nullptr);
  // Without the procedure library nothing is shown.
  HeadlessClearMessageBoxes();
  // With no hooks the fill fails before a player is needed, so the player's name must not come up.
  EXPECT_EQ(UdxPsFillBridge(&dev, &f, &b), 0);
  for (const auto& m : HeadlessMessageBoxes()) EXPECT_FALSE(NamesThePlayer(m.text));
}

// The registered player gets the written page and the device; its answer
// decides the result, and one that finds no interpreter warns as a missing
// one does.
std::string g_page;
// The player is a plain function with no room for test data, so it reports and takes its answer
// through these globals.
UdxDevice* g_pageDevice = nullptr;
int32_t g_playerAnswer = 0;
int32_t Player(const char* name, UdxPsImportBlock* block) {
  EXPECT_STREQ(name, "KVGImportPostScript");
  // The page is read while the player is being called, when the file named in the block has to
  // exist.
  g_page = ReadAll(block->fileName);
  g_pageDevice = block->device;
  EXPECT_EQ(block->pageWidth, 2159000);
  EXPECT_EQ(block->word5, 1);
  return g_playerAnswer;
}

TEST(PsFill, TheRegisteredPlayerPlaysThePage) {
  UdxPsProcHooks hooks{LoadGreyBox};
  UdxSetPsProcHooks(&hooks);
  UdxSetPsImportEntry(Player);
  std::vector<std::string> log;
  RecordingDevice dev(&log);
  FillRecord f{};
  FillSetI16(&f, FILL_OFF_TYPE, FILL_POSTSCRIPT);
  RECT b = {0, 100, 100, 0};
  // Answer 0 is success and turns into a result of 1. Answer 3 fails silently, and only the
  // unavailable answer fails with a warning.
  const struct {
    int32_t answer, result;
    size_t warnings;
  } cases[] = {{0, 1, 0}, {3, 0, 0}, {kUdxPsImportUnavailable, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    HeadlessClearMessageBoxes();
    g_playerAnswer = c.answer;
    // Emptied for each case, so the page from the case before can't satisfy the search below.
    g_page.clear();
    EXPECT_EQ(UdxPsFillBridge(&dev, &f, &b), c.result);
    EXPECT_EQ(g_pageDevice, &dev);
    EXPECT_NE(g_page.find("/GreyBox @P"), std::string::npos);
    size_t warnings = 0;
    for (const auto& m : HeadlessMessageBoxes()) warnings += NamesThePlayer(m.text);
    EXPECT_EQ(warnings, c.warnings);
  }
  // The entry and the hooks are global and would otherwise carry over into tests that expect no
  // player.
  UdxSetPsImportEntry(nullptr);
  UdxSetPsProcHooks(nullptr);
}

}  // namespace
