// The palette strip of the colour control: default shapes by palette
// type, the scroll range, drops that insert, append or move entries,
// presses that select, and CCM_SELECTENTRY's rule for the current entry.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/user/controls.h"
#include "tests/color/ui/uifix.h"

namespace clruitest {
namespace {

constexpr int kId = 52;

// The parent's colour for CCM_GETENTRY.
PaletteEntry& ParentColour() {
  static PaletteEntry entry;
  return entry;
}

LRESULT CALLBACK ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == CCM_GETENTRY && lParam) {
    *reinterpret_cast<PaletteEntry*>(lParam) = ParentColour();
    return 0;
  }
  return OwnerProc(hwnd, message, wParam, lParam);
}

class StripTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    PaletteContext* c = Ui();
    ASSERT_NE(c, nullptr);
    SetWindowLongPtrA(owner_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ParentProc));
    ParentColour() = PaletteEntry{};
    ASSERT_TRUE(PalNewBlock(&c->custom, 100));
    w_ = CreateWindowExA(0, CLRUI_COLORCTRL_CLASS, "", WS_CHILD | WS_VISIBLE, 10, 10, 200, 120, owner_,
                         reinterpret_cast<HMENU>(INT_PTR(kId)), nullptr, nullptr);
    ASSERT_NE(w_, nullptr);
    ASSERT_EQ(ClrCtlAttach(c, owner_, FALSE, kId, 0, static_cast<RasterDisplay*>(c->displayRecord)), 1);
  }
  void Fill(int n) {
    for (int i = 0; i < n; ++i) {
      ColourRecord colour = RgbRec(i, 200, 255 - i);
      ASSERT_GE(PalAppendEntry(Ui(), &colour, ""), 0);
    }
  }
  bool Strip(int type, int columns = 0, int rows = 0) {
    ClrCtlStripSetup setup{};
    setup.source = Ui();
    setup.type = type;
    setup.columns = columns;
    setup.rows = rows;
    setup.initialSelection = -1;
    setup.initialFirst = -1;
    return ClrCtlSetMode(owner_, kId, CLRCTL_STRIP, &setup) == 1;
  }
  ColourRecord Entry(int i) {
    ColourRecord c{};
    PalGetEntry(Ui(), PAL_TYPE_CUSTOM, i, &c, nullptr, 0);
    return c;
  }
  // A screen point of the cell (row, column).
  POINT CellPoint(int row, int column) {
    RECT client;
    GetClientRect(w_, &client);
    int rows = 0, columns = 0, maxFirst = 0, count = 0;
    ClrCtlGetStripShape(w_, &rows, &columns, &maxFirst, &count);
    int cw = (client.right - 1) / columns, ch = (client.bottom - 1) / rows;
    POINT p = {1 + column * cw + cw / 2, 1 + row * ch + ch / 2};
    ClientToScreen(w_, &p);
    return p;
  }
  void Drop(POINT screen) { SendMessageA(w_, CCM_DROPCOLOUR, WPARAM(screen.x), LPARAM(screen.y)); }
  HWND w_ = nullptr;
};

TEST_F(StripTest, DefaultShapesFollowThePaletteType) {
  Fill(3);
  struct Case {
    int type, rows, columns;
  } cases[] = {{5, 8, 8}, {1, 8, 8}, {2, 8, 9}, {3, 6, 7}, {9, 8, 8}};
  for (const Case& k : cases) {
    ASSERT_TRUE(Strip(k.type)) << k.type;
    int rows = 0, columns = 0, maxFirst = -1, count = 0;
    ASSERT_EQ(ClrCtlGetStripShape(w_, &rows, &columns, &maxFirst, &count), 1);
    EXPECT_EQ(rows, k.rows) << k.type;
    EXPECT_EQ(columns, k.columns) << k.type;
  }
  // Given shapes are held to 80.
  ASSERT_TRUE(Strip(5, 200, 90));
  int rows = 0, columns = 0, maxFirst = 0, count = 0;
  ClrCtlGetStripShape(w_, &rows, &columns, &maxFirst, &count);
  EXPECT_EQ(rows, 80);
  EXPECT_EQ(columns, 80);
}

TEST_F(StripTest, TheScrollRangeEndsWhereTheLastRowIsShown) {
  Fill(100);
  ASSERT_TRUE(Strip(5, 10, 5));
  int rows = 0, columns = 0, maxFirst = 0, count = 0;
  ClrCtlGetStripShape(w_, &rows, &columns, &maxFirst, &count);
  EXPECT_EQ(count, 100);
  EXPECT_EQ(maxFirst, 5);
  int low = -1, high = -1;
  GetScrollRange(w_, SB_VERT, &low, &high);
  EXPECT_EQ(high, 5);
  SendMessageA(w_, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 40), 0);
  EXPECT_EQ(SendMessageA(w_, CCM_GETTOPINDEX, 0, 0), 50) << "held to the maximum first";
  EXPECT_EQ(SendMessageA(w_, CCM_SETTOPINDEX, 20, 0), 50);
  EXPECT_EQ(SendMessageA(w_, CCM_GETTOPINDEX, 0, 0), 20);
}

TEST_F(StripTest, APaletteThatFitsDisablesTheScrollBar) {
  Fill(30);
  ASSERT_TRUE(Strip(5, 10, 5));
  int rows = 0, columns = 0, maxFirst = -1, count = 0;
  ClrCtlGetStripShape(w_, &rows, &columns, &maxFirst, &count);
  EXPECT_EQ(maxFirst, 0);
  int low = -1, high = -1;
  GetScrollRange(w_, SB_VERT, &low, &high);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 1);
}

TEST_F(StripTest, DropsInsertNewColoursAndMoveKnownOnes) {
  Fill(12);
  ASSERT_TRUE(Strip(5, 4, 4));
  // A new colour dropped on entry 2 goes in before it.
  ParentColour().colour = RgbRec(1, 2, 3);
  Drop(CellPoint(0, 2));
  EXPECT_EQ(PalGetCount(Ui(), PAL_TYPE_CUSTOM), 13);
  EXPECT_TRUE(SameBytes(Entry(2), RgbRec(1, 2, 3)));
  EXPECT_EQ(SendMessageA(w_, CCM_GETSELECTION, 0, 0), 2);
  // A new colour dropped past the last entry is appended.
  ParentColour().colour = RgbRec(4, 5, 6);
  Drop(CellPoint(3, 3));  // entry 15: past the end
  EXPECT_EQ(PalGetCount(Ui(), PAL_TYPE_CUSTOM), 14);
  EXPECT_TRUE(SameBytes(Entry(13), RgbRec(4, 5, 6)));
  // A colour the palette holds moves to the drop point instead.
  ParentColour().colour = RgbRec(1, 2, 3);
  Drop(CellPoint(1, 0));  // entry 4
  EXPECT_EQ(PalGetCount(Ui(), PAL_TYPE_CUSTOM), 14);
  EXPECT_TRUE(SameBytes(Entry(4), RgbRec(1, 2, 3)));
  EXPECT_FALSE(SameBytes(Entry(2), RgbRec(1, 2, 3)));
  // Outside the control nothing happens.
  EXPECT_EQ(SendMessageA(w_, CCM_DROPCOLOUR, 5000, 5000), 0);
  EXPECT_EQ(PalGetCount(Ui(), PAL_TYPE_CUSTOM), 14);
}

TEST_F(StripTest, PressesSelectAndSelectEntryKeepsTheCurrentOne) {
  Fill(12);
  ASSERT_TRUE(Strip(5, 4, 4));
  Pump();
  Notes().clear();
  POINT p = CellPoint(1, 1);  // entry 5
  ScreenToClient(w_, &p);
  SendMessageA(w_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  EXPECT_EQ(ClrCtlGetDragState(w_), 1);
  SendMessageA(w_, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  Pump();
  EXPECT_EQ(SendMessageA(w_, CCM_GETSELECTION, 0, 0), 5);
  std::vector<Note> notes = Take(CCN_COLOURCHANGED);
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes.back().lParam, LPARAM(MK_LBUTTON));
  ColourRecord c{};
  ClrCtlGetColour(owner_, kId, &c);
  EXPECT_TRUE(SameBytes(c, Entry(5)));

  // Selecting the current non-zero entry again changes nothing unless the
  // palette was just loaded.
  SendMessageA(w_, CCM_SELECTENTRY, 7, 0);
  EXPECT_EQ(SendMessageA(w_, CCM_GETSELECTION, 0, 0), 7);
  ColourRecord before = Entry(7);
  ClrCtlGetColour(owner_, kId, &c);
  EXPECT_TRUE(SameBytes(c, before));
  ColourRecord other = RgbRec(9, 9, 9);
  PalSetEntry(Ui(), 7, &other, "");
  SendMessageA(w_, CCM_SELECTENTRY, 7, 0);
  ClrCtlGetColour(owner_, kId, &c);
  EXPECT_TRUE(SameBytes(c, before)) << "the current entry is not read again";
  Ui()->custom.loadResult = 1;
  SendMessageA(w_, CCM_SELECTENTRY, 7, 0);
  ClrCtlGetColour(owner_, kId, &c);
  EXPECT_TRUE(SameBytes(c, Entry(7))) << "read again after a load";
  Ui()->custom.loadResult = 0;
  // Out of range: ignored.
  SendMessageA(w_, CCM_SELECTENTRY, 99, 0);
  EXPECT_EQ(SendMessageA(w_, CCM_GETSELECTION, 0, 0), 7);
}

}  // namespace
}  // namespace clruitest
