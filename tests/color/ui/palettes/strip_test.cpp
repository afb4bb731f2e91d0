// The palette strip of the colour control: default shapes by palette
// type, the scroll range, drops that insert, append or move entries,
// presses that select, and CCM_SELECTENTRY's rule for the current entry.
#include <gtest/gtest.h>

#include <cstring>
#include <strings.h>

#include "platform/user/controls.h"
#include "tests/color/ui/uifix.h"

namespace clruitest {
namespace {

// Tests the colour control in strip mode over a custom palette, in two fixtures. The first
// replaces the owner's window procedure so that the owner can supply the colour of a drop, and
// checks shapes, scrolling, drops and selection. The second builds on it for the slider with its
// arrows, list mode, the check box and measuring. A test fills the palette, applies a setup, then
// sends messages and compares the shape, the top index or the palette. The top index counts
// entries, while the scroll position and maximum first count lines.
constexpr int kId = 52;

// The parent's colour for CCM_GETENTRY.
PaletteEntry& ParentColour() {
  // One entry shared by the whole program: tests write it, the window procedure reads it, and
  // SetUp resets it so that no colour leaks from one test into the next.
  static PaletteEntry entry;
  return entry;
}

// During a drop the control asks its parent for the colour with CCM_GETENTRY, and lParam points at
// the entry to fill. Other messages, and a request without a pointer, go on to OwnerProc so that
// notes are still handled there.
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
    // This must come before a test drops a colour, or the control's request would not reach
    // ParentColour.
    SetWindowLongPtrA(owner_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ParentProc));
    ParentColour() = PaletteEntry{};
    ASSERT_TRUE(PalNewBlock(&c->custom, 100));
    w_ = CreateWindowExA(0, CLRUI_COLORCTRL_CLASS, "", WS_CHILD | WS_VISIBLE, 10, 10, 200, 120, owner_,
                         reinterpret_cast<HMENU>(INT_PTR(kId)), nullptr, nullptr);
    ASSERT_NE(w_, nullptr);
    ASSERT_EQ(ClrCtlAttach(c, owner_, FALSE, kId, 0, static_cast<RasterDisplay*>(c->displayRecord)), 1);
  }
  // Adds to what is there and counts its colours from 0 on every call, so a second Fill repeats
  // the first colours.
  void Fill(int n) {
    for (int i = 0; i < n; ++i) {
      ColourRecord colour = RgbRec(i, 200, 255 - i);
      ASSERT_GE(PalAppendEntry(Ui(), &colour, ""), 0);
    }
  }
  // Zero columns or rows leave the shape to the palette type, and -1 leaves the selection and the
  // first entry open. Columns come before rows here, the reverse of ClrCtlGetStripShape.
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
  // Three entries are far fewer than the cells, so these shapes come from the type and not from
  // the number of entries.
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
  // 100 entries in 10 columns make 10 rows; with 5 shown, the first row can be at most 10 - 5 = 5.
  EXPECT_EQ(maxFirst, 5);
  int low = -1, high = -1;
  GetScrollRange(w_, SB_VERT, &low, &high);
  EXPECT_EQ(high, 5);
  SendMessageA(w_, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 40), 0);
  // The thumb position counts rows, the top index entries: 40 is held to row 5, which is entry 50.
  // CCM_SETTOPINDEX below then answers with the previous top.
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
  // The range is 0 to 1 although there is nothing to scroll, because Windows hides a scroll bar
  // whose minimum equals its maximum.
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
  // Cell (3, 3) is 3 * 4 + 3 = 15, but the palette holds 13 entries, so the colour lands at index
  // 13 and leaves no gap.
  Drop(CellPoint(3, 3));  // entry 15: past the end
  EXPECT_EQ(PalGetCount(Ui(), PAL_TYPE_CUSTOM), 14);
  EXPECT_TRUE(SameBytes(Entry(13), RgbRec(4, 5, 6)));
  // A colour the palette holds moves to the drop point instead.
  ParentColour().colour = RgbRec(1, 2, 3);
  // The colour inserted earlier sits at index 2 and must end at index 4 with the count unchanged;
  // an insert would have made it 15.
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
  // Mouse messages carry client coordinates, while CellPoint answers in screen coordinates.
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
  // The palette is changed behind the control's back, so its current colour and entry 7 now
  // differ. That difference shows whether a later selection reads the entry again.
  PalSetEntry(Ui(), 7, &other, "");
  SendMessageA(w_, CCM_SELECTENTRY, 7, 0);
  ClrCtlGetColour(owner_, kId, &c);
  EXPECT_TRUE(SameBytes(c, before)) << "the current entry is not read again";
  // A non-zero load result lifts the shortcut for the current entry; it is set back afterwards so
  // that the last check runs without it.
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

namespace clruitest {
namespace {

// Strips with the slider, list mode and the list-mode check box.
class StripPartsTest : public StripTest {
 protected:
  // Takes the setup by value, so the caller's copy stays as it was and can be adjusted and applied
  // again. A type of 0 becomes the custom palette. An initialFirst of 0 becomes -1, so a test
  // cannot ask for entry 0 this way.
  bool Apply(ClrCtlStripSetup setup) {
    setup.source = Ui();
    if (!setup.type) setup.type = PAL_TYPE_CUSTOM;
    setup.initialSelection = -1;
    setup.initialFirst = setup.initialFirst ? setup.initialFirst : -1;
    return ClrCtlSetMode(owner_, kId, CLRCTL_STRIP, &setup) == 1;
  }
  ClrCtlStripSetup SliderSetup(int columns, int rows) {
    ClrCtlStripSetup setup{};
    setup.columns = columns;
    setup.rows = rows;
    setup.noScrollBar = 1;
    setup.showSlider = 1;
    return setup;
  }
  int Top() { return int(SendMessageA(w_, CCM_GETTOPINDEX, 0, 0)); }
  POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  RECT Track() {
    RECT t{};
    int value = 0;
    EXPECT_EQ(ClrCtlGetStripSlider(w_, &t, &value), 1);
    return t;
  }
  // The arrows' rectangles from the track (y down).
  RECT UpArrow() {
    RECT t = Track();
    // Both arrows are 18 pixels wide and 16 high, with one pixel free between arrow and track. The
    // track's bottom row belongs to it, which is why the lower arrow starts at bottom + 2 and the
    // upper one ends at top - 1.
    return RECT{t.left - 1, t.top - 17, t.left + 17, t.top - 1};
  }
  RECT DownArrow() {
    RECT t = Track();
    return RECT{t.left - 1, t.bottom + 2, t.left + 17, t.bottom + 18};
  }
  void Press(POINT p) { SendMessageA(w_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y)); }
  void Move(POINT p) { SendMessageA(w_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.x, p.y)); }
  void Release(POINT p) { SendMessageA(w_, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y)); }
  void Wait(DWORD ms) {
    KernelClockAdvance(ms);
    Pump();
  }
  HWND CheckBox() {
    // The check box is a child of the owner, beside the control and not inside it. The class name
    // is compared without regard to case, as Windows reports it in its registered spelling.
    for (HWND c = GetWindow(owner_, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      char name[16] = {};
      GetClassNameA(c, name, sizeof name);
      if (strcasecmp(name, "BUTTON") == 0) return c;
    }
    return nullptr;
  }
  void Shape(int* rows, int* columns, int* maxFirst = nullptr) {
    int r = 0, c = 0, m = 0, n = 0;
    ClrCtlGetStripShape(w_, &r, &c, &m, &n);
    *rows = r;
    *columns = c;
    if (maxFirst) *maxFirst = m;
  }
};

TEST_F(StripPartsTest, ListModeTakesBRowsAndOneColumn) {
  Fill(3);
  struct Case {
    int type, rows;
  } cases[] = {{5, 8}, {1, 8}, {2, 9}, {3, 7}};
  // The expected rows are the default column counts of the same types: type 2 is 8 x 9 as a grid
  // and gives 9 rows here, type 3 is 6 x 7 and gives 7.
  for (const Case& k : cases) {
    ClrCtlStripSetup setup{};
    setup.type = k.type;
    setup.listMode = 1;
    ASSERT_TRUE(Apply(setup)) << k.type;
    int rows = 0, columns = 0;
    Shape(&rows, &columns);
    EXPECT_EQ(rows, k.rows) << k.type;
    EXPECT_EQ(columns, 1) << k.type;
  }
}

TEST_F(StripPartsTest, HoldingAnArrowScrollsAtOnceAfter400ThenEvery50UntilReleaseOrLeaving) {
  Fill(100);
  ASSERT_TRUE(Apply(SliderSetup(5, 4)));
  ASSERT_EQ(Top(), 0);
  const POINT down = Centre(DownArrow());
  Press(down);
  // One step is a row of 5 entries: 5 at once, 10 at 400 ms, 15 at 450 and 20 at 500. The last
  // possible top is (20 - 4) * 5 = 80, so the end of the palette does not interfere.
  EXPECT_EQ(Top(), 5);
  Wait(399);
  EXPECT_EQ(Top(), 5);
  Wait(1);
  EXPECT_EQ(Top(), 10);
  Wait(49);
  EXPECT_EQ(Top(), 10);
  Wait(1);
  EXPECT_EQ(Top(), 15);
  Wait(50);
  EXPECT_EQ(Top(), 20);
  // Leaving the arrow stops the repeat; so does the release.
  Move(POINT{down.x, down.y + 40});
  Wait(200);
  EXPECT_EQ(Top(), 20);
  Release(POINT{down.x, down.y + 40});
  Press(Centre(UpArrow()));
  EXPECT_EQ(Top(), 15);
  Release(Centre(UpArrow()));
  Wait(500);
  EXPECT_EQ(Top(), 15);
  EXPECT_EQ(ClrCtlStripRepeatInterval(), 0);
}

TEST_F(StripPartsTest, TheArrowsActOnlyWhenThePaletteOverflowsTheCellsOrTheTrack) {
  // 10 entries fit 5 x 4 cells and the track: the arrows do nothing.
  Fill(10);
  // The strip has 20 cells, enough for 10 entries but not for the 30 that follow the next Fill.
  ASSERT_TRUE(Apply(SliderSetup(5, 4)));
  Press(Centre(DownArrow()));
  EXPECT_EQ(Top(), 0);
  Release(Centre(DownArrow()));
  // 30 do not fit the cells.
  Fill(20);
  ASSERT_TRUE(Apply(SliderSetup(5, 4)));
  Press(Centre(DownArrow()));
  EXPECT_EQ(Top(), 5);
  Release(Centre(DownArrow()));
  // Cells for all of them, but a track shorter than the palette (one
  // pixel an entry): the strip overflows, and the arrows scroll as far as
  // the last row.
  Fill(370);
  ASSERT_TRUE(Apply(SliderSetup(80, 80)));
  RECT t = Track();
  ASSERT_LT(t.bottom - t.top + 1, 400);
  Press(Centre(DownArrow()));
  // 400 entries in 80 columns are 5 rows, and one press moves by one of them, hence 80.
  EXPECT_EQ(Top(), 80);
  Release(Centre(DownArrow()));
}

TEST_F(StripPartsTest, TheThumbKeepsTheFirstLineWithinTheMaximumInBothLayouts) {
  Fill(100);
  for (int horizontal = 0; horizontal < 2; ++horizontal) {
    SCOPED_TRACE(horizontal ? "horizontal" : "vertical");
    ClrCtlStripSetup setup = SliderSetup(5, 4);
    setup.horizontal = horizontal;
    ASSERT_TRUE(Apply(setup));
    int rows = 0, columns = 0, maxFirst = 0;
    Shape(&rows, &columns, &maxFirst);
    const RECT t = Track();
    // A jump to the bottom of the track, then a drag of the thumb below it.
    Press(POINT{(t.left + t.right) / 2, t.bottom});
    // A line is a row in the vertical layout and a column in the horizontal one, so the entries
    // per line change with it. Vertically, 20 rows with 4 shown give a maximum first of 16 and a
    // top of 16 * 5 = 80.
    const int per = horizontal ? rows : columns;
    EXPECT_EQ(Top(), maxFirst * per);
    RECT track{};
    int value = 0;
    ClrCtlGetStripSlider(w_, &track, &value);
    // The value runs from 0 at the bottom to 100 at the top, while y grows downwards. For a track
    // from 20 to 120, value 0 is y = 120 and value 100 is 120 - 101 = 19. Pressing on the thumb
    // itself starts a drag, not a jump.
    const int thumbY = track.bottom + value * (track.top - track.bottom - 1) / 100;
    Press(POINT{t.right + 5, thumbY});
    Move(POINT{t.right + 5, t.bottom + 60});
    EXPECT_EQ(Top(), maxFirst * per);
    Move(POINT{t.right + 5, t.top - 60});
    EXPECT_EQ(Top(), 0);
    Release(POINT{t.right + 5, t.top - 60});
  }
}

TEST_F(StripPartsTest, TogglingTheCheckBoxKeepsTheFirstVisibleEntry) {
  Fill(100);
  ClrCtlStripSetup setup{};
  setup.columns = 5;
  setup.rows = 4;
  setup.showCheckBox = 1;
  ASSERT_TRUE(Apply(setup));
  HWND box = CheckBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  SendMessageA(w_, CCM_SETTOPINDEX, 20, 0);
  ASSERT_EQ(Top(), 20);
  // Asks whether an entry is visible, not whether it is the top one, because a layout with several
  // columns starts its lines at multiples of the column count.
  auto shows = [&](int entry) {
    int rows = 0, columns = 0;
    Shape(&rows, &columns);
    return Top() <= entry && entry < Top() + rows * columns;
  };
  SendMessageA(box, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  SendMessageA(box, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), BST_CHECKED);
  int rows = 0, columns = 0;
  Shape(&rows, &columns);
  EXPECT_EQ(columns, 1);
  // List mode ignores the 4 rows of the setup and takes the type's 8; unticking brings the 5
  // columns back.
  EXPECT_EQ(rows, 8);
  EXPECT_TRUE(shows(20)) << Top();
  const int listTop = Top();
  SendMessageA(box, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  SendMessageA(box, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  Shape(&rows, &columns);
  EXPECT_EQ(columns, 5);
  EXPECT_TRUE(shows(listTop)) << Top();
  // A strip without the flag takes the box away.
  setup.showCheckBox = 0;
  ASSERT_TRUE(Apply(setup));
  EXPECT_EQ(CheckBox(), nullptr);
}

TEST_F(StripPartsTest, MeasureFillsTheOpenFieldsAndGivesTheWindowSize) {
  Fill(100);
  ClrCtlStripSetup setup{};
  setup.columns = 5;
  setup.rows = 4;
  ASSERT_TRUE(Apply(setup));
  SendMessageA(w_, CCM_SELECTENTRY, 12, 0);
  SendMessageA(w_, CCM_SETTOPINDEX, 10, 0);
  ClrCtlStripSetup asked{};
  // Zero and -1 mark the open fields, and the call writes the strip's present values into them. 12
  // and 10 differ from the defaults, so they must come from the two messages above.
  asked.initialSelection = -1;
  asked.initialFirst = -1;
  RECT r{};
  ASSERT_EQ(ClrCtlMeasureStrip(w_, &asked, &r), 1);
  EXPECT_EQ(asked.type, PAL_TYPE_CUSTOM);
  EXPECT_EQ(asked.source, Ui());
  EXPECT_EQ(asked.columns, 5);
  EXPECT_EQ(asked.rows, 4);
  EXPECT_EQ(asked.initialSelection, 12);
  EXPECT_EQ(asked.initialFirst, 10);
  // Twice the rows of the same cells, with the vertical scroll bar.
  RECT client;
  GetClientRect(w_, &client);
  ClrCtlStripSetup taller{};
  taller.rows = 8;
  taller.initialSelection = 3;
  taller.initialFirst = 0;
  RECT big{};
  ASSERT_EQ(ClrCtlMeasureStrip(w_, &taller, &big), 1);
  EXPECT_EQ(taller.initialSelection, 3);
  EXPECT_EQ(big.right, r.right);
  // Exactly double, so the height is rows times cell height with no fixed margin added.
  EXPECT_EQ(big.bottom, 2 * r.bottom);
  // Integer division makes this true just when the width without the scroll bar's share is a
  // multiple of 5, that is, when the five columns have whole-pixel widths.
  EXPECT_EQ(r.right - GetSystemMetrics(SM_CYVTHUMB), 5 * ((r.right - GetSystemMetrics(SM_CYVTHUMB)) / 5));
  EXPECT_EQ(ClrCtlMeasureStrip(owner_, &taller, &big), 0);
}

TEST_F(StripPartsTest, TypeSixShowsTheCallersColoursOnce) {
  const ColourRecord colours[3] = {RgbRec(10, 20, 30), RgbRec(40, 50, 60), RgbRec(70, 80, 90)};
  ClrCtlStripSetup setup{};
  setup.type = 6;
  setup.type6Colours = colours;
  // For type 6 this field is the number of colours in the caller's array, as the count below
  // shows.
  setup.type6Second = 3;
  setup.showCheckBox = 1;
  ASSERT_TRUE(Apply(setup));
  int rows = 0, columns = 0, maxFirst = 0, count = 0;
  ClrCtlGetStripShape(w_, &rows, &columns, &maxFirst, &count);
  EXPECT_EQ(count, 3);
  SendMessageA(w_, CCM_SELECTENTRY, 2, 0);
  PaletteEntry entry{};
  // Sent to the control, CCM_GETENTRY answers with its selected entry. In the record c[0] is blue
  // and c[2] red, so 90 and 70 belong to the third colour.
  SendMessageA(w_, CCM_GETENTRY, 0, LPARAM(&entry));
  EXPECT_EQ(entry.colour.c[0], 90);
  EXPECT_EQ(entry.colour.c[2], 70);
  // The check box applies the setup again without filling the list twice.
  HWND box = CheckBox();
  ASSERT_NE(box, nullptr);
  SendMessageA(box, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  SendMessageA(box, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  ClrCtlGetStripShape(w_, &rows, &columns, &maxFirst, &count);
  EXPECT_EQ(columns, 1);
  EXPECT_EQ(count, 3);
}

}  // namespace
}  // namespace clruitest
