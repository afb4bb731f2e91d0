// The colour control's blend grid and swatch zones: the corners' blends,
// the size table, selections across sizes, presses and drops, the blend
// flag, adding the grid to the palette, and the zones' colours and drops.
#include <gtest/gtest.h>

#include "raster/rbpalette.h"
#include "tests/color/ui/uifix.h"

namespace clruitest {
namespace {

// Drives a colour control with window messages and judges it by what it answers. The fixture
// creates the control as a child of the owner window and attaches it; a test then sets a mode,
// sends grid messages or mouse presses, and reads back the current colour, the grid's replies or
// the recorded notes. The blend grid belongs to mode 13, the zones to modes 11, 12 and 14. Notes
// gather in a shared list, so tests that inspect them clear it before the press under test.
constexpr int kId = 51;

class GridTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_NE(Ui(), nullptr);
    // The window size fixes the cell size: (181 - 1) / 9 = 20 and (200 - 1) / 9 = 22 pixels for a
    // 9 x 9 grid. The press points used below depend on both numbers.
    w_ = CreateWindowExA(0, CLRUI_COLORCTRL_CLASS, "", WS_CHILD | WS_VISIBLE, 10, 10, 181, 200, owner_,
                         reinterpret_cast<HMENU>(INT_PTR(kId)), nullptr, nullptr);
    ASSERT_NE(w_, nullptr);
    ASSERT_EQ(ClrCtlAttach(Ui(), owner_, FALSE, kId, 0, static_cast<RasterDisplay*>(Ui()->displayRecord)), 1);
  }
  LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) { return SendMessageA(w_, message, wParam, lParam); }
  ColourRecord Current() {
    ColourRecord c{};
    ClrCtlGetColour(owner_, kId, &c);
    return c;
  }
  // Selects a cell and reads the control's colour as RGB.
  ColourRecord CellRgb(int cell) {
    // Reading a cell goes through the selection, so this helper moves the control's current cell
    // as a side effect. The conversion is there because the control may hold its colour in another
    // model, while the tests compare with RGB records.
    Send(CCM_SELECTCELL, WPARAM(cell));
    ColourRecord c = Current(), rgb = c;
    ClrConvert(&rgb, CLR_MODEL_RGB, &c);
    return rgb;
  }
  HWND w_ = nullptr;
};

TEST_F(GridTest, TheDefaultCornersLandInTheFourCornerCells) {
  ASSERT_EQ(ClrCtlSetMode(owner_, kId, 13, nullptr), 1);
  EXPECT_EQ(Send(CCM_GETGRIDSIZE), 6);
  EXPECT_EQ(Send(CCM_GETGRIDCOLUMNS, 6), 9);
  // Cells are numbered row by row: with 9 columns, 8 ends the first row, 72 = 8 * 9 starts the
  // last row and 80 ends it.
  EXPECT_TRUE(SameBytes(CellRgb(8), RgbRec(0, 255, 0)));
  EXPECT_TRUE(SameBytes(CellRgb(72), RgbRec(0, 0, 255)));
  EXPECT_TRUE(SameBytes(CellRgb(80), RgbRec(255, 255, 255)));
  EXPECT_TRUE(SameBytes(CellRgb(0), RgbRec(0, 0, 0)));
  // A cell between them is a blend.
  ColourRecord middle = CellRgb(40);
  // Cell 40 is row 4, column 4, the centre of the grid. Here c[0] is blue and c[1] green.
  EXPECT_GT(middle.c[0], 40);
  EXPECT_GT(middle.c[1], 40);
  // CCM_FINDCELL finds a cell by its bytes; outside mode 13 it answers 0.
  ColourRecord corner{};
  // Corner 4 feeds cell 80. The stored record is used for the search as it is, since a copy
  // converted to RGB could differ in its bytes.
  Send(CCM_GETCORNER, 4, reinterpret_cast<LPARAM>(&corner));
  EXPECT_EQ(Send(CCM_FINDCELL, 0, reinterpret_cast<LPARAM>(&corner)), 80);
  ColourRecord absent = RgbRec(1, 2, 3);
  EXPECT_EQ(Send(CCM_FINDCELL, 0, reinterpret_cast<LPARAM>(&absent)), -1);
  ClrCtlSetMode(owner_, kId, 1, nullptr);
  EXPECT_EQ(Send(CCM_FINDCELL, 0, reinterpret_cast<LPARAM>(&corner)), 0);
}

TEST_F(GridTest, TheSizeTableHoldsElevenSizes) {
  const int sizes[] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 25};
  for (int i = 0; i < 11; ++i) {
    EXPECT_EQ(Send(CCM_GETGRIDCOLUMNS, WPARAM(i)), sizes[i]);
    EXPECT_EQ(Send(CCM_GETGRIDROWS, WPARAM(i)), sizes[i]);
  }
  for (int i = 11; i < 18; ++i) EXPECT_EQ(Send(CCM_GETGRIDCOLUMNS, WPARAM(i)), 0) << i;
  ClrCtlSetMode(owner_, kId, 13, nullptr);
  // 11 is the first index past the table, so the default index 6 must survive.
  Send(CCM_SETGRIDSIZE, 11);
  EXPECT_EQ(Send(CCM_GETGRIDSIZE), 6) << "an index past the table is refused";
}

TEST_F(GridTest, ShrinkingTheGridKeepsOnlySelectionsThatStillExist) {
  ClrCtlSetMode(owner_, kId, 13, nullptr);
  // Cell 5 exists in both grids, cell 100 just in the large one. A selection is kept by number,
  // not by place: 5 is row 0, column 5 of 25 x 25 but row 1, column 2 of 3 x 3, while 100 falls
  // back to 8, the last cell.
  for (int cell : {5, 100}) {
    Send(CCM_SETGRIDSIZE, 10);  // 25 x 25
    Send(CCM_SELECTCELL, WPARAM(cell));
    Send(CCM_SETGRIDSIZE, 0);   // 3 x 3
    ColourRecord expected = CellRgb(cell < 9 ? cell : 8);
    // CellRgb has just selected the expected cell itself, so the grid is enlarged and the cell
    // chosen again; otherwise the comparison would hold without the shrink doing anything.
    Send(CCM_SETGRIDSIZE, 10);
    Send(CCM_SELECTCELL, WPARAM(cell));
    Send(CCM_SETGRIDSIZE, 0);
    ColourRecord c = Current(), rgb = c;
    ClrConvert(&rgb, CLR_MODEL_RGB, &c);
    EXPECT_TRUE(SameBytes(rgb, expected)) << cell;
  }
  // Cell 8 of the 3 x 3 grid is the white corner.
  EXPECT_TRUE(SameBytes(CellRgb(8), RgbRec(255, 255, 255)));
}

TEST_F(GridTest, PressesPickCellsBelowTheGridTheLastAndAReleaseOutsideDrops) {
  ClrCtlSetMode(owner_, kId, 13, nullptr);  // 9 x 9 cells of 20 x 22 pixels
  UpdateWindow(w_);
  Pump();
  Notes().clear();
  SendMessageA(w_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(25, 5));  // row 0, column 1
  SendMessageA(w_, WM_LBUTTONUP, 0, MAKELPARAM(25, 5));
  Pump();
  std::vector<Note> notes = Take(CCN_COLOURCHANGED);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].lParam, LPARAM(MK_LBUTTON)) << "the click's keys";
  EXPECT_TRUE(Take(CCM_DROPCOLOUR).empty());
  ColourRecord second = Current();

  // Nine rows of 22 pixels take 198, so y = 199 lies past them yet inside the window. The press
  // takes cell 80, the white corner.
  SendMessageA(w_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 199));  // below the last row (cells 20 x 22)
  ColourRecord last = Current(), rgb = last;
  ClrConvert(&rgb, CLR_MODEL_RGB, &last);
  EXPECT_TRUE(SameBytes(rgb, RgbRec(255, 255, 255)));
  // x = 300 is past the window's width of 181. The drop carries screen x in wParam and screen y in
  // lParam, not packed into one value as in a mouse message.
  SendMessageA(w_, WM_LBUTTONUP, 0, MAKELPARAM(300, 40));
  std::vector<Note> drops;
  for (const Note& n : Notes())
    if (n.message == CCM_DROPCOLOUR) drops.push_back(n);
  ASSERT_EQ(drops.size(), 1u);
  POINT screen = {300, 40};
  ClientToScreen(w_, &screen);
  EXPECT_EQ(drops[0].wParam, WPARAM(screen.x));
  EXPECT_EQ(drops[0].lParam, LPARAM(screen.y));
  EXPECT_FALSE(SameBytes(second, last));
  // Left of the grid: nothing.
  ColourRecord before = Current();
  SendMessageA(w_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, 40));
  SendMessageA(w_, WM_LBUTTONUP, 0, MAKELPARAM(0, 40));
  EXPECT_TRUE(SameBytes(Current(), before));
}

TEST_F(GridTest, CornerChangesWaitForARebuildUnlessTheBlendFlagIsSet) {
  ClrCtlSetMode(owner_, kId, 13, nullptr);
  ColourRecord red = RgbRec(255, 0, 0);
  // Setting a corner stores it at once, but the cells keep their old blends until a rebuild.
  // Corner 1 feeds cell 0 and corner 2 feeds cell 8.
  Send(CCM_SETCORNER, 1, reinterpret_cast<LPARAM>(&red));
  ColourRecord corner{};
  Send(CCM_GETCORNER, 1, reinterpret_cast<LPARAM>(&corner));
  EXPECT_TRUE(SameBytes(corner, red));
  EXPECT_TRUE(SameBytes(CellRgb(0), RgbRec(0, 0, 0))) << "the grid is as it was";
  Send(CCM_REBUILDGRID);
  EXPECT_TRUE(SameBytes(CellRgb(0), red));
  // With the blend flag every corner change rebuilds at once.
  int32_t flag = -1;
  Send(CCM_TOGGLEAUTOMIX);
  Send(CCM_GETAUTOMIX, 0, reinterpret_cast<LPARAM>(&flag));
  EXPECT_EQ(flag, 1);
  ColourRecord blue = RgbRec(0, 0, 255);
  Send(CCM_SETCORNER, 2, reinterpret_cast<LPARAM>(&blue));
  EXPECT_TRUE(SameBytes(CellRgb(8), blue));
  // Another corner number changes no corner.
  Send(CCM_SETCORNER, 5, reinterpret_cast<LPARAM>(&red));
  Send(CCM_GETCORNER, 2, reinterpret_cast<LPARAM>(&corner));
  EXPECT_TRUE(SameBytes(corner, blue));
  // The mixer model: HSB corners for 6.
  Send(CCM_SETMIXMODEL, 6);
  EXPECT_EQ(Send(CCM_GETMIXMODEL), 6);
  // Red goes in as RGB and comes back as HSB, so a corner is converted to the mixer's model when
  // it is set.
  Send(CCM_SETCORNER, 1, reinterpret_cast<LPARAM>(&red));
  Send(CCM_GETCORNER, 1, reinterpret_cast<LPARAM>(&corner));
  EXPECT_EQ(corner.model, CLR_MODEL_HSB);
}

TEST_F(GridTest, AddingTheGridAppendsEachDistinctColourOnce) {
  ClrCtlSetMode(owner_, kId, 13, nullptr);
  ColourRecord odd = RgbRec(11, 22, 33);
  // Four equal corners make all 81 cells the same colour. The first add must therefore grow the
  // palette by one, and the second by nothing.
  for (int k = 1; k <= 4; ++k) Send(CCM_SETCORNER, WPARAM(k), reinterpret_cast<LPARAM>(&odd));
  Send(CCM_REBUILDGRID);
  int before = PalGetCount(Ui(), PAL_TYPE_CUSTOM);
  Send(CCM_ADDGRIDTOPALETTE);
  EXPECT_EQ(PalGetCount(Ui(), PAL_TYPE_CUSTOM), before + 1);
  Send(CCM_ADDGRIDTOPALETTE);
  EXPECT_EQ(PalGetCount(Ui(), PAL_TYPE_CUSTOM), before + 1) << "already there";
}

TEST_F(GridTest, ZonesGiveTheirColoursAndOnlyMode14KeepsItsDrops) {
  ColourRecord a = RgbRec(200, 0, 0), b = RgbRec(0, 200, 0);
  ASSERT_EQ(ClrCtlSetZone1(owner_, kId, &a), 1);
  ASSERT_EQ(ClrCtlSetZone2(owner_, kId, &b), 1);
  for (int mode : {11, 12, 14}) {
    ClrCtlSetMode(owner_, kId, mode, nullptr);
    Pump();
    Notes().clear();
    SendMessageA(w_, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(5, 5));
    SendMessageA(w_, WM_LBUTTONUP, 0, MAKELPARAM(7, 9));
    Pump();
    std::vector<Note> changes = Take(CCN_COLOURCHANGED);
    ASSERT_FALSE(changes.empty()) << mode;
    EXPECT_EQ(changes.back().lParam, LPARAM(MK_LBUTTON | MK_SHIFT));
    ColourRecord c = Current(), rgb = c;
    ClrConvert(&rgb, CLR_MODEL_RGB, &c);
    if (mode != 14) EXPECT_TRUE(SameBytes(rgb, a)) << "zone 1 first, mode " << mode;
  }
  // Mode 14 sends no drop; mode 11 does, wherever the release is.
  for (int mode : {14, 11}) {
    ClrCtlSetMode(owner_, kId, mode, nullptr);
    Notes().clear();
    SendMessageA(w_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    // The release at (7, 9) is still inside the control. A grid press released inside drops
    // nothing, whereas mode 11 drops here too.
    SendMessageA(w_, WM_LBUTTONUP, 0, MAKELPARAM(7, 9));
    bool dropped = false;
    for (const Note& n : Notes()) dropped |= n.message == CCM_DROPCOLOUR;
    EXPECT_EQ(dropped, mode == 11) << mode;
  }
  EXPECT_EQ(ClrCtlResetZone3(owner_, kId), 1);
}

TEST_F(GridTest, TheColourTableComesFromARasterPalette) {
  RasterPalette* palette = RasterCreatePalette(2, 256);
  ASSERT_NE(palette, nullptr);
  for (int i = 0; i < 256; ++i) RasterSetPaletteEntry(palette, unsigned(i), i, 255 - i, 7);
  EXPECT_EQ(ClrCtlSetTableFromPalette(owner_, kId, palette), (5 << 16) | 5);
  ColourRecord c{};
  // 266 modulo 256 is 10, which the loop above filled with red 10, green 255 - 10 = 245 and blue
  // 7.
  ASSERT_EQ(ClrCtlGetTableEntry(owner_, kId, 256 + 10, &c), 1);
  EXPECT_TRUE(SameBytes(c, RgbRec(10, 245, 7))) << "entry n modulo 256";
  RasterFreePalette(palette);
}

}  // namespace
}  // namespace clruitest
