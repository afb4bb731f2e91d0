// The palette strip's cells as painted: the 3D style (sunken frames, the
// three-ring selection, the list swatch's frame) and the flat style, read
// from the control's backing surface.
#include <gtest/gtest.h>

#include "tests/color/ui/uifix.h"

namespace clruitest {
namespace {

constexpr int kId = 61;

// A 5 x 4 strip without scroll bar in a client of 201 x 121 pixels: cells
// of 40 x 30, cell (row, column) from (1 + 40 column, 1 + 30 row), its last
// column and row the line to the next cell.
class CellsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    PaletteContext* c = Ui();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(PalNewBlock(&c->custom, 40));
    for (int i = 0; i < 30; ++i) {
      ColourRecord colour = RgbRec(40 + 6 * i, 200, 230 - 5 * i);
      ASSERT_GE(PalAppendEntry(c, &colour, "entry"), 0);
    }
    w_ = CreateWindowExA(0, CLRUI_COLORCTRL_CLASS, "", WS_CHILD | WS_VISIBLE, 10, 10, 201, 121, owner_,
                         reinterpret_cast<HMENU>(INT_PTR(kId)), nullptr, nullptr);
    ASSERT_NE(w_, nullptr);
    ASSERT_EQ(ClrCtlAttach(c, owner_, FALSE, kId, 0, static_cast<RasterDisplay*>(c->displayRecord)), 1);
    RECT client;
    GetClientRect(w_, &client);
    ASSERT_EQ(client.right, 201);
    ASSERT_EQ(client.bottom, 121);
  }
  void TearDown() override {
    ClrCtlSetCellStyle3D(1);
    UiTest::TearDown();
  }
  void Show(bool list, int selection) {
    ClrCtlStripSetup setup{};
    setup.source = Ui();
    setup.type = PAL_TYPE_CUSTOM;
    setup.columns = list ? 0 : 5;
    setup.rows = list ? 0 : 4;
    setup.listMode = list ? 1 : 0;
    setup.noScrollBar = 1;
    setup.initialSelection = selection;
    setup.initialFirst = 0;
    ASSERT_EQ(ClrCtlSetMode(owner_, kId, CLRCTL_STRIP, &setup), 1);
    InvalidateRect(w_, nullptr, TRUE);
    UpdateWindow(w_);
    Pump();
  }
  COLORREF At(int x, int y) { return Pixel(w_, x, y); }
  HWND w_ = nullptr;
};

COLORREF Sys(int index) { return GetSysColor(index) & 0xFFFFFF; }
constexpr COLORREF kBlack = RGB(0, 0, 0), kWhite = RGB(255, 255, 255);
COLORREF EntryColour(int i) { return RGB(40 + 6 * i, 200, 230 - 5 * i); }

// 3D style (the start): an unselected cell shows its colour two pixels in,
// framed by the sunken rings (shadow, then button text, on the top and
// left; highlight, then face, on the bottom and right); the selected one
// black, white and black rings; the lines between cells are button face.
TEST_F(CellsTest, ThreeDCellsAreSunkenAndTheSelectionHasThreeRings) {
  Show(false, 0);
  // Cell 1 (row 0, column 1): pixels 41-79 by 1-29, the line to the next
  // cell at x 80 and y 30.
  struct Probe {
    int x, y;
    COLORREF want;
    const char* what;
  } unselected[] = {
      {60, 1, Sys(COLOR_BTNSHADOW), "outer top"},     {41, 15, Sys(COLOR_BTNSHADOW), "outer left"},
      {79, 15, Sys(COLOR_BTNHIGHLIGHT), "outer right"}, {60, 29, Sys(COLOR_BTNHIGHLIGHT), "outer bottom"},
      {60, 2, Sys(COLOR_BTNTEXT), "inner top"},       {42, 15, Sys(COLOR_BTNTEXT), "inner left"},
      {78, 15, Sys(COLOR_BTNFACE), "inner right"},    {60, 28, Sys(COLOR_BTNFACE), "inner bottom"},
      {43, 3, EntryColour(1), "colour's corner"},     {77, 27, EntryColour(1), "colour's far corner"},
      {80, 15, Sys(COLOR_BTNFACE), "line right"},     {60, 30, Sys(COLOR_BTNFACE), "line below"},
      {0, 15, Sys(COLOR_BTNFACE), "frame round the cells"},
  };
  for (const Probe& p : unselected) EXPECT_EQ(At(p.x, p.y), p.want) << p.what;
  // Cell 0, selected: pixels 1-39 by 1-29.
  const Probe selected[] = {
      {1, 15, kBlack, "outer ring"},  {39, 15, kBlack, "outer ring"}, {20, 1, kBlack, "outer ring"},
      {20, 29, kBlack, "outer ring"}, {2, 15, kWhite, "white ring"},  {38, 15, kWhite, "white ring"},
      {20, 2, kWhite, "white ring"},  {20, 28, kWhite, "white ring"}, {3, 15, kBlack, "inner ring"},
      {37, 15, kBlack, "inner ring"}, {20, 3, kBlack, "inner ring"},  {20, 27, kBlack, "inner ring"},
      {4, 4, EntryColour(0), "colour inside the rings"},
  };
  for (const Probe& p : selected) EXPECT_EQ(At(p.x, p.y), p.want) << p.what << " at " << p.x << ", " << p.y;
  // The selection moves: the old cell gets its sunken frame back.
  SendMessageA(w_, CCM_SELECTENTRY, 6, 0);
  UpdateWindow(w_);
  EXPECT_EQ(At(1, 15), Sys(COLOR_BTNSHADOW));
  EXPECT_EQ(At(3, 15), EntryColour(0));
  EXPECT_EQ(At(41, 31), kBlack) << "cell 6 (row 1, column 1)";
  EXPECT_EQ(At(42, 32), kWhite);
}

// Flat style: the colour over the whole cell, the lines between cells in
// button face, a black outline for the selection.
TEST_F(CellsTest, FlatCellsAreWholeSwatches) {
  EXPECT_EQ(ClrCtlSetCellStyle3D(0), 0);
  Show(false, 0);
  EXPECT_EQ(At(41, 1), EntryColour(1));
  EXPECT_EQ(At(79, 29), EntryColour(1));
  EXPECT_EQ(At(60, 15), EntryColour(1));
  EXPECT_EQ(At(80, 15), Sys(COLOR_BTNFACE));
  EXPECT_EQ(At(60, 30), Sys(COLOR_BTNFACE));
  EXPECT_EQ(At(1, 15), kBlack);
  EXPECT_EQ(At(39, 29), kBlack);
  EXPECT_EQ(At(2, 15), EntryColour(0));
  // Switching back to 3D frames the cells at the next paint.
  ClrCtlSetCellStyle3D(1);
  InvalidateRect(w_, nullptr, FALSE);
  UpdateWindow(w_);
  EXPECT_EQ(At(41, 15), Sys(COLOR_BTNSHADOW));
  EXPECT_EQ(At(43, 15), EntryColour(1));
}

// List mode: cells 15 pixels high, each with a 10-pixel swatch from
// (5, top + 3) to (15, bottom - 4), framed in 3D style.
TEST_F(CellsTest, ListSwatchesGetTheSunkenFrameIn3DStyle) {
  Show(true, 0);
  int rows = 0, columns = 0, maxFirst = 0, count = 0;
  ClrCtlGetStripShape(w_, &rows, &columns, &maxFirst, &count);
  ASSERT_EQ(rows, 8);
  ASSERT_EQ(columns, 1);
  // Row 1 (entry 1): from y 16; the swatch 5-14 by 19-25.
  EXPECT_EQ(At(10, 19), Sys(COLOR_BTNSHADOW));
  EXPECT_EQ(At(5, 22), Sys(COLOR_BTNSHADOW));
  EXPECT_EQ(At(14, 22), Sys(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(At(10, 25), Sys(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(At(6, 22), Sys(COLOR_BTNTEXT));
  EXPECT_EQ(At(13, 22), Sys(COLOR_BTNFACE));
  EXPECT_EQ(At(10, 22), EntryColour(1));
  EXPECT_EQ(At(3, 22), kWhite) << "the list cell around it";
  ClrCtlSetCellStyle3D(0);
  InvalidateRect(w_, nullptr, FALSE);
  UpdateWindow(w_);
  EXPECT_EQ(At(5, 19), EntryColour(1));
  EXPECT_EQ(At(14, 25), EntryColour(1));
}

}  // namespace
}  // namespace clruitest
