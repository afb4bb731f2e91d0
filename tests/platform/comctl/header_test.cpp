// The header control: items with width, text and format, their rectangles,
// divider dragging with its notifications, clicks and the drawn titles.
#include "tests/platform/comctl/ccfixture.h"

namespace {

struct HeaderNote {
  UINT code;
  int item;
  int width;  // of the record that came along, -1 without one
};

std::vector<HeaderNote>& HeaderNotes() {
  static std::vector<HeaderNote> v;
  return v;
}

class HeaderTest : public CcTest {
 protected:
  void SetUp() override {
    CcTest::SetUp();
    HeaderNotes().clear();
    OnNotify() = [](NMHDR* h) {
      if (h->code > HDN_FIRST || h->code <= HDN_FIRST - 100) return;
      auto* n = reinterpret_cast<NMHEADERA*>(h);
      HeaderNotes().push_back({h->code, n->iItem, n->pitem && (n->pitem->mask & HDI_WIDTH) ? n->pitem->cxy : -1});
    };
  }
  HWND MakeHeader(std::initializer_list<int> widths, DWORD style = HDS_HORZ) {
    Parent(400, 200);
    HWND h = Control(WC_HEADERA, style, 10, 10, 300, 20);
    int i = 0;
    for (int w : widths) {
      std::string text = "Col" + std::to_string(i);
      HDITEMA item{};
      item.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT;
      item.cxy = w;
      item.pszText = text.data();
      item.fmt = HDF_STRING | HDF_LEFT;
      EXPECT_EQ(Header_InsertItem(h, i, &item), i);
      ++i;
    }
    HeaderNotes().clear();
    return h;
  }
  static int Width(HWND h, int i) {
    HDITEMA item{};
    item.mask = HDI_WIDTH;
    return Header_GetItem(h, i, &item) ? item.cxy : -1;
  }
  void Drag(HWND h, int fromX, int toX) {
    POINT a = Screen(h, fromX, 10), b = Screen(h, toX, 10);
    HeadlessMouseDown(a.x, a.y);
    HeadlessMouseMove((a.x + b.x) / 2, b.y);
    HeadlessMouseMove(b.x, b.y);
    HeadlessMouseUp(b.x, b.y);
    Pump();
  }
  static std::vector<UINT> HeaderCodes() {
    std::vector<UINT> codes;
    for (const HeaderNote& n : HeaderNotes())
      if (n.code != HDN_ITEMCHANGING && n.code != HDN_ITEMCHANGED) codes.push_back(n.code);
    return codes;
  }
};

TEST_F(HeaderTest, ItemsKeepWidthTextFormatAndLieSideBySide) {
  HWND h = MakeHeader({20, 90, 65});
  ASSERT_TRUE(h);
  EXPECT_EQ(Header_GetItemCount(h), 3);
  // An index past the end appends; a negative one is refused.
  HDITEMA extra{};
  extra.mask = HDI_WIDTH | HDI_LPARAM;
  extra.cxy = 42;
  extra.lParam = 77;
  EXPECT_EQ(Header_InsertItem(h, 99, &extra), 3);
  EXPECT_EQ(Header_InsertItem(h, -1, &extra), -1);
  struct Case {
    int index, left, right;
  };
  for (const Case& c : {Case{0, 0, 20}, Case{1, 20, 110}, Case{2, 110, 175}, Case{3, 175, 217}}) {
    SCOPED_TRACE(c.index);
    RECT r{};
    ASSERT_TRUE(Header_GetItemRect(h, c.index, &r));
    EXPECT_EQ(r.left, c.left);
    EXPECT_EQ(r.right, c.right);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.bottom, 20);
  }
  RECT none{};
  EXPECT_FALSE(Header_GetItemRect(h, 4, &none));
  char text[4] = "";
  HDITEMA item{};
  item.mask = HDI_TEXT | HDI_FORMAT | HDI_LPARAM;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  ASSERT_TRUE(Header_GetItem(h, 1, &item));
  EXPECT_STREQ(text, "Col");  // cut to the caller's buffer
  EXPECT_EQ(item.fmt, HDF_STRING | HDF_LEFT);
  item.mask = HDI_LPARAM;
  ASSERT_TRUE(Header_GetItem(h, 3, &item));
  EXPECT_EQ(item.lParam, 77);
  // Deleting an item moves the later ones left.
  EXPECT_TRUE(Header_DeleteItem(h, 0));
  RECT r{};
  ASSERT_TRUE(Header_GetItemRect(h, 0, &r));
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, 90);
}

TEST_F(HeaderTest, DraggingADividerSetsTheWidthAndEndsWithTheFinalWidth) {
  HWND h = MakeHeader({20, 90, 65});
  // The divider of item 1 is at x 110; grabbing it 2 pixels to its left
  // keeps that offset.
  Drag(h, 108, 148);
  EXPECT_EQ(Width(h, 1), 130);
  EXPECT_EQ(Width(h, 0), 20);
  EXPECT_EQ(Width(h, 2), 65);
  RECT r{};
  ASSERT_TRUE(Header_GetItemRect(h, 2, &r));
  EXPECT_EQ(r.left, 150);
  EXPECT_EQ(HeaderCodes(), (std::vector<UINT>{HDN_BEGINTRACK, HDN_TRACK, HDN_TRACK, HDN_ENDTRACK}));
  ASSERT_FALSE(HeaderNotes().empty());
  const HeaderNote& end = HeaderNotes().back();
  EXPECT_EQ(end.code, static_cast<UINT>(-307));
  EXPECT_EQ(end.item, 1);
  EXPECT_EQ(end.width, 130);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(HeaderTest, DragPastTheLeftEdgeStopsAtZeroAndRefusalsHold) {
  HWND h = MakeHeader({20, 90, 65});
  Drag(h, 110, 0);
  EXPECT_EQ(Width(h, 1), 0);
  EXPECT_EQ(HeaderNotes().back().width, 0);
  // A zero-width item can be widened again from its divider.
  HeaderNotes().clear();
  Drag(h, 20, 50);
  EXPECT_EQ(Width(h, 1), 30);
  EXPECT_EQ(Width(h, 0), 20);
  // The parent refusing the start leaves the width and sends no end.
  HeaderNotes().clear();
  Answers()[HDN_BEGINTRACK] = 1;
  Drag(h, 50, 90);
  EXPECT_EQ(Width(h, 1), 30);
  EXPECT_EQ(HeaderCodes(), (std::vector<UINT>{HDN_BEGINTRACK}));
  // Refused changes keep the width through the drag, the end still comes.
  Answers()[HDN_BEGINTRACK] = 0;
  Answers()[HDN_ITEMCHANGING] = 1;
  HeaderNotes().clear();
  Drag(h, 53, 90);  // off the last press's spot, so not a double click
  EXPECT_EQ(Width(h, 1), 30);
  EXPECT_EQ(HeaderCodes().back(), HDN_ENDTRACK);
}

TEST_F(HeaderTest, PressOffADividerDragsNothingAndButtonsReportClicks) {
  HWND plain = MakeHeader({60, 60});
  Drag(plain, 30, 80);
  EXPECT_EQ(Width(plain, 0), 60);
  EXPECT_TRUE(HeaderCodes().empty());
  DestroyWindow(GetParent(plain));
  HWND buttons = MakeHeader({60, 60}, HDS_BUTTONS);
  Click(buttons, 90, 10);
  ASSERT_EQ(HeaderCodes(), (std::vector<UINT>{HDN_ITEMCLICK}));
  EXPECT_EQ(HeaderNotes().back().item, 1);
}

TEST_F(HeaderTest, DrawsRaisedItemsOnTheButtonFace) {
  HWND h = MakeHeader({40, 60});
  Paint(h);
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), dark = GetSysColor(COLOR_BTNSHADOW);
  EXPECT_EQ(PixelAt(h, 0, 10), light);   // the first item's left edge
  EXPECT_EQ(PixelAt(h, 39, 10), dark);   // its right edge
  EXPECT_EQ(PixelAt(h, 40, 10), light);  // the second item's left edge
  EXPECT_EQ(PixelAt(h, 99, 10), dark);
  EXPECT_EQ(PixelAt(h, 200, 10), face);  // past the items
  // The title is drawn inside its item: some pixel differs from the face.
  bool inked = false;
  for (int x = 4; x < 36 && !inked; ++x)
    for (int y = 2; y < 18 && !inked; ++y) inked = PixelAt(h, x, y) != face;
  EXPECT_TRUE(inked);
  // Widening the first item moves the second one's edge.
  HDITEMA item{};
  item.mask = HDI_WIDTH;
  item.cxy = 70;
  ASSERT_TRUE(Header_SetItem(h, 0, &item));
  Paint(h);
  EXPECT_EQ(PixelAt(h, 69, 10), dark);
  EXPECT_EQ(PixelAt(h, 70, 10), light);
}

TEST_F(HeaderTest, LayoutTakesALineFromTheTopOfTheRectangle) {
  HWND h = MakeHeader({40});
  RECT r{0, 0, 200, 100};
  WINDOWPOS pos{};
  HDLAYOUT layout{&r, &pos};
  ASSERT_TRUE(Header_Layout(h, &layout));
  EXPECT_GT(pos.cy, 6);
  EXPECT_EQ(pos.cx, 200);
  EXPECT_EQ(r.top, pos.cy);
  EXPECT_EQ(r.bottom, 100);
}

}  // namespace
