// The drawing helpers, by the pixels they leave in a 32-bit memory bitmap.
#include "platform/user/uidraw.h"
#include "platform/user/resload.h"
#include "platform/user/wincalls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/gdi/wingdi.h"
#include "tests/platform/user/fixture.h"

namespace {

// A white 32-bit memory context of the size, its pixels readable.
class Canvas {
 public:
  // The negative height makes the bitmap top-down, so row 0 in memory is the top row and At() can
  // index it directly. At 32 bits a pixel the rows need no padding, which makes the stride equal
  // to the width.
  Canvas(int w, int h) : w_(w), h_(h) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    dc_ = CreateCompatibleDC(nullptr);
    void* p = nullptr;
    bmp_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &p, nullptr, 0);
    bits_ = static_cast<uint32_t*>(p);
    old_ = SelectObject(dc_, bmp_);
    Clear(RGB(255, 255, 255));
  }
  // The order matters: a bitmap cannot be deleted while it is selected, so the old one goes back
  // first. Deleting the bitmap also frees the pixels behind bits_.
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteObject(bmp_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }
  void Clear(COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    RECT r{0, 0, w_, h_};
    FillRect(dc_, &r, b);
    DeleteObject(b);
  }
  // GDI may hold drawing back in a batch, so it is flushed before memory is read directly. The
  // bitmap stores red in bits 16 to 23, while a COLORREF has red lowest, so the channels are
  // swapped: 0x00C80A14 becomes RGB(200, 10, 20). There is no bounds check; callers must stay
  // inside the canvas.
  COLORREF At(int x, int y) const {
    GdiFlush();
    uint32_t p = bits_[size_t(y) * size_t(w_) + size_t(x)];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  // Pixels of the colour in the rectangle.
  int Count(COLORREF c, RECT r) const {
    int n = 0;
    // Right and bottom are exclusive, as in GDI, so {2, 2, 11, 11} covers 9 x 9 pixels.
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += At(x, y) == c;
    return n;
  }
  int Count(COLORREF c) const { return Count(c, RECT{0, 0, w_, h_}); }
  // The columns holding any pixel different from white, [first, last].
  std::pair<int, int> InkColumns() const {
    // A blank canvas gives {-1, -1}, which a caller can tell from ink in column 0. The scan of a
    // column stops at its first inked pixel.
    int first = -1, last = -1;
    for (int x = 0; x < w_; ++x)
      for (int y = 0; y < h_; ++y)
        if (At(x, y) != RGB(255, 255, 255)) {
          if (first < 0) first = x;
          last = x;
          break;
        }
    return {first, last};
  }

 private:
  int w_, h_;
  HDC dc_;
  HBITMAP bmp_;
  HGDIOBJ old_;
  // Points into memory owned by bmp_ and must not be used once that is deleted.
  uint32_t* bits_;
};

COLORREF Sys(int i) { return GetSysColor(i); }

class DrawTest : public UserTest {};

// The four edges, their line colours at the outer and inner ring (left
// and bottom sides), and the adjusted rectangle.
TEST_F(DrawTest, EdgesDrawTheirLinesInTheSystemColours) {
  // The four colours are indexes for GetSysColor(), not colours, so they are looked up when the
  // case runs.
  struct Case {
    UINT edge;
    UINT flags;
    int outerLeft, outerBottom, innerLeft, innerBottom;
  } cases[] = {
      {EDGE_RAISED, 0, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW},
      {EDGE_SUNKEN, 0, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT},
      {EDGE_ETCHED, 0, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW},
      {EDGE_BUMP, 0, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_3DDKSHADOW, COLOR_3DLIGHT},
      {EDGE_RAISED, BF_SOFT, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT, COLOR_BTNSHADOW},
      {EDGE_SUNKEN, BF_FLAT, COLOR_BTNSHADOW, COLOR_BTNSHADOW, COLOR_BTNFACE, COLOR_BTNFACE},
      {EDGE_SUNKEN, BF_MONO, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME, COLOR_WINDOW, COLOR_WINDOW},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "edge " << c.edge << " flags " << c.flags);
    Canvas cv(20, 20);
    // Tell the 3-D light apart from the highlight, which share a value
    // in some palettes.
    RECT r{2, 2, 18, 18};
    // Each edge is two rings wide, so the adjusted rectangle shrinks by 2 a side: left 2 + 2 = 4,
    // bottom 18 - 2 = 16. Its bottom is exclusive, so the outer ring's lowest row is 17 and the
    // inner one's is 16, which is where the samples below are taken.
    ASSERT_TRUE(DrawEdge(cv.dc(), &r, c.edge, BF_RECT | BF_ADJUST | c.flags));
    EXPECT_EQ(r.left, 4);
    EXPECT_EQ(r.bottom, 16);
    EXPECT_EQ(cv.At(2, 10), Sys(c.outerLeft));
    EXPECT_EQ(cv.At(10, 17), Sys(c.outerBottom));
    EXPECT_EQ(cv.At(3, 10), Sys(c.innerLeft));
    EXPECT_EQ(cv.At(10, 16), Sys(c.innerBottom));
    EXPECT_EQ(cv.At(10, 10), RGB(255, 255, 255)) << "no BF_MIDDLE: the inside stays";
    // This pixel lies just outside the rectangle, so nothing may spill over the edge.
    EXPECT_EQ(cv.At(1, 1), RGB(255, 255, 255));
  }
}

TEST_F(DrawTest, EdgeSidesMiddleAndAdjust) {
  Canvas cv(20, 20);
  RECT r{0, 0, 20, 20};
  // An outer edge alone is one line wide, and BF_ADJUST moves in just the sides that were drawn:
  // left goes from 0 to 1 and bottom from 20 to 19, while top and right stay.
  DrawEdge(cv.dc(), &r, BDR_RAISEDOUTER, BF_LEFT | BF_BOTTOM | BF_MIDDLE | BF_ADJUST);
  EXPECT_EQ(r.left, 1);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 20);
  EXPECT_EQ(r.bottom, 19);
  EXPECT_EQ(cv.At(0, 5), Sys(COLOR_3DLIGHT));
  EXPECT_EQ(cv.At(5, 19), Sys(COLOR_3DDKSHADOW));
  EXPECT_EQ(cv.At(19, 5), Sys(COLOR_BTNFACE)) << "no right side: the middle reaches the edge";
  EXPECT_EQ(cv.At(5, 0), Sys(COLOR_BTNFACE));
  // Without BF_ADJUST the rectangle stays.
  RECT k{0, 0, 10, 10};
  DrawEdge(cv.dc(), &k, EDGE_SUNKEN, BF_RECT);
  // The same two-ring edge with BF_ADJUST would have brought this down to 8.
  EXPECT_EQ(k.right, 10);
}

TEST_F(DrawTest, EdgesFollowSetSysColors) {
  int index = COLOR_BTNSHADOW;
  COLORREF red = RGB(200, 10, 20);
  ASSERT_TRUE(SetSysColors(1, &index, &red));
  Canvas cv(10, 10);
  RECT r{0, 0, 10, 10};
  DrawEdge(cv.dc(), &r, EDGE_SUNKEN, BF_RECT);
  // The outer left line of a sunken edge is in the shadow colour. Reading the new value here shows
  // that colours are looked up at each draw.
  EXPECT_EQ(cv.At(0, 5), red);
}

// A check box: a sunken square, the window colour inside (face colour
// when pushed or inactive), a tick in the window text colour when checked.
TEST_F(DrawTest, CheckBoxStates) {
  // The inside is a system colour index, but the tick is a finished colour, so that CLR_INVALID
  // can stand for its absence.
  struct Case {
    UINT state;
    int inside;
    COLORREF tick;  // CLR_INVALID: no tick
  } cases[] = {
      {DFCS_BUTTONCHECK, COLOR_WINDOW, CLR_INVALID},
      {DFCS_BUTTONCHECK | DFCS_CHECKED, COLOR_WINDOW, Sys(COLOR_WINDOWTEXT)},
      {DFCS_BUTTONCHECK | DFCS_PUSHED, COLOR_BTNFACE, CLR_INVALID},
      {DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_INACTIVE, COLOR_BTNFACE, Sys(COLOR_BTNSHADOW)},
      {DFCS_BUTTON3STATE | DFCS_CHECKED, COLOR_BTNFACE, Sys(COLOR_BTNSHADOW)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << std::hex << c.state);
    Canvas cv(13, 13);
    RECT r{0, 0, 13, 13};
    ASSERT_TRUE(DrawFrameControl(cv.dc(), &r, DFC_BUTTON, c.state));
    // The first two samples are the outer and inner lines on the left, dark for a sunken box; the
    // third is the outer line on the right, which is light.
    EXPECT_EQ(cv.At(0, 6), Sys(COLOR_BTNSHADOW));
    EXPECT_EQ(cv.At(1, 6), Sys(COLOR_3DDKSHADOW));
    EXPECT_EQ(cv.At(12, 6), Sys(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(cv.At(2, 2), Sys(c.inside));
    // The tick's lowest point is the middle column's bottom row.
    if (c.tick == CLR_INVALID) {
      EXPECT_EQ(cv.Count(Sys(COLOR_WINDOWTEXT), RECT{2, 2, 11, 11}), 0);
    } else {
      // The counted area leaves out the two-pixel edge on each side, 13 - 2 = 11. This matters for
      // the grey tick, whose shadow colour is also used by the edge and would raise the count.
      EXPECT_EQ(cv.Count(c.tick, RECT{2, 2, 11, 11}), 21) << "seven columns of three";
      EXPECT_EQ(cv.At(5, 9), c.tick);
      EXPECT_EQ(cv.At(9, 3), c.tick);
    }
  }
}

TEST_F(DrawTest, RadioPushAndArrows) {
  {
    Canvas cv(13, 13);
    RECT r{0, 0, 13, 13};
    DrawFrameControl(cv.dc(), &r, DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED);
    EXPECT_EQ(cv.At(6, 6), Sys(COLOR_WINDOWTEXT)) << "the dot";
    EXPECT_EQ(cv.At(0, 0), RGB(255, 255, 255)) << "corners outside the circle stay";
    // Drawn over the checked button on the same canvas, so the inside has to be filled again for
    // the dot to go.
    DrawFrameControl(cv.dc(), &r, DFC_BUTTON, DFCS_BUTTONRADIO);
    EXPECT_EQ(cv.At(6, 6), Sys(COLOR_WINDOW));
  }
  {
    Canvas cv(30, 20);
    RECT r{0, 0, 30, 20};
    DrawFrameControl(cv.dc(), &r, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT);
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.bottom, 18);
    EXPECT_EQ(cv.At(29, 10), Sys(COLOR_3DDKSHADOW));
    EXPECT_EQ(cv.At(15, 10), Sys(COLOR_BTNFACE));
    // The first call moved r in by 2 on each side, so the pushed button needs a fresh rectangle of
    // full size.
    RECT p{0, 0, 30, 20};
    DrawFrameControl(cv.dc(), &p, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED);
    // On the outer right line a raised button shows the dark shadow and a sunken one the
    // highlight, so this one pixel tells the two states apart.
    EXPECT_EQ(cv.At(29, 10), Sys(COLOR_BTNHIGHLIGHT)) << "pushed: sunken";
  }
  // Arrows: the ink lies on the side the arrow points to.
  struct Arrow {
    UINT kind;
    bool tipAtTop;  // for up/down
  } arrows[] = {{DFCS_SCROLLUP, true}, {DFCS_SCROLLDOWN, false}, {DFCS_SCROLLCOMBOBOX, false}};
  // Compares the inked width of the arrow's first and last rows: an arrow pointing up starts
  // narrow and ends wide, one pointing down the other way round. The count leaves out the two
  // outer pixels on each side, where the button's edge lies.
  for (const Arrow& a : arrows) {
    Canvas cv(16, 16);
    RECT r{0, 0, 16, 16};
    ASSERT_TRUE(DrawFrameControl(cv.dc(), &r, DFC_SCROLL, a.kind));
    int topRow = -1, topWidth = 0, bottomWidth = 0;
    for (int y = 2; y < 14; ++y) {
      int n = cv.Count(Sys(COLOR_BTNTEXT), RECT{2, y, 14, y + 1});
      if (n && topRow < 0) topRow = y, topWidth = n;
      // Overwritten by each inked row, so after the loop it holds the width of the lowest one.
      if (n) bottomWidth = n;
    }
    ASSERT_GE(topRow, 0);
    if (a.tipAtTop)
      EXPECT_LT(topWidth, bottomWidth);
    else
      EXPECT_GT(topWidth, bottomWidth);
  }
  // Caption buttons: a raised face with the glyph in the button text colour.
  for (UINT kind : {DFCS_CAPTIONCLOSE, DFCS_CAPTIONMIN, DFCS_CAPTIONMAX, DFCS_CAPTIONRESTORE, DFCS_CAPTIONHELP}) {
    Canvas cv(16, 14);
    RECT r{0, 0, 16, 14};
    ASSERT_TRUE(DrawFrameControl(cv.dc(), &r, DFC_CAPTION, kind));
    EXPECT_GT(cv.Count(Sys(COLOR_BTNTEXT), RECT{2, 2, 14, 12}), 2) << kind;
    // Painted over the active button without clearing. That no text colour remains shows that the
    // face is filled again before the grey glyph goes on.
    DrawFrameControl(cv.dc(), &r, DFC_CAPTION, kind | DFCS_INACTIVE);
    EXPECT_EQ(cv.Count(Sys(COLOR_BTNTEXT), RECT{2, 2, 14, 12}), 0) << kind;
    EXPECT_GT(cv.Count(Sys(COLOR_BTNSHADOW), RECT{2, 2, 14, 12}), 2) << kind;
  }
  // Menu marks are black on white.
  Canvas cv(13, 13);
  RECT r{0, 0, 13, 13};
  // A colour that is neither black nor white, so that both counts below come from the mark itself.
  // Together they must fill the square: 21 + 148 = 169 pixels, which leaves nothing of this
  // background.
  cv.Clear(RGB(1, 2, 3));
  DrawFrameControl(cv.dc(), &r, DFC_MENU, DFCS_MENUCHECK);
  EXPECT_EQ(cv.Count(RGB(0, 0, 0)), 21);
  EXPECT_EQ(cv.Count(RGB(255, 255, 255)), 13 * 13 - 21);
}

TEST_F(DrawTest, TextWrapsMeasuresAndShortens) {
  Canvas cv(200, 100);
  HDC dc = cv.dc();
  SIZE word;
  GetTextExtentPoint32A(dc, "word", 4, &word);
  ASSERT_GT(word.cx, 0);
  // Three words in a box two words wide: two lines.
  RECT calc{10, 10, 10 + word.cx * 2 + word.cx / 2, 10};
  // The box is two and a half words wide, so a third word cannot fit on the first line. With
  // DT_CALCRECT the bottom is set from the text, which is why the rectangle may start with no
  // height.
  int h = DrawTextA(dc, "word word word", -1, &calc, DT_WORDBREAK | DT_CALCRECT);
  TEXTMETRICA tm;
  GetTextMetricsA(dc, &tm);
  EXPECT_EQ(h, 2 * tm.tmHeight);
  EXPECT_EQ(calc.top, 10);
  EXPECT_EQ(calc.bottom, 10 + 2 * tm.tmHeight);
  EXPECT_EQ(cv.Count(RGB(0, 0, 0)), 0) << "DT_CALCRECT draws nothing";
  // Single line, centred: the ink lies in the middle.
  RECT box{0, 0, 200, 40};
  DrawTextA(dc, "word", -1, &box, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  auto cols = cv.InkColumns();
  ASSERT_GE(cols.first, 0);
  // The box runs from 0 to 200, so its middle is 100. A few pixels are allowed because the
  // letters' ink does not fill their cells evenly.
  EXPECT_NEAR((cols.first + cols.second) / 2, 100, 3);
  // End ellipsis keeps the text inside and ends with "...".
  cv.Clear(RGB(255, 255, 255));
  std::string longText = "a rather long caption that does not fit";
  char buffer[64];
  std::strcpy(buffer, longText.c_str());
  RECT narrow{0, 0, word.cx * 3, 20};
  // DT_MODIFYSTRING writes the shortened text back and may add up to four characters, so the
  // buffer must be larger than the string: 39 characters and the terminator leave ample room in
  // 64.
  DrawTextExA(dc, buffer, -1, &narrow, DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING, nullptr);
  std::string shown = buffer;
  ASSERT_GE(shown.size(), 4u);
  EXPECT_EQ(shown.substr(shown.size() - 3), "...");
  // Apart from the three dots, what remains has to be an unchanged beginning of the original text.
  EXPECT_EQ(longText.compare(0, shown.size() - 3, shown, 0, shown.size() - 3), 0);
  SIZE s;
  GetTextExtentPoint32A(dc, buffer, int(shown.size()), &s);
  EXPECT_LE(s.cx, word.cx * 3);
  EXPECT_LT(cv.InkColumns().second, word.cx * 3);
  // Path ellipsis keeps the last part.
  std::strcpy(buffer, "/home/user/projects/scenes/final.k3d");
  SIZE tail;
  // The box is made from the width of the shortest result wanted, plus 2 pixels. The directories
  // cannot fit beside the last part, so the ellipsis has to replace them.
  GetTextExtentPoint32A(dc, ".../final.k3d", 13, &tail);
  RECT pathBox{0, 0, tail.cx + 2, 20};
  DrawTextExA(dc, buffer, -1, &pathBox, DT_SINGLELINE | DT_PATH_ELLIPSIS | DT_MODIFYSTRING, nullptr);
  shown = buffer;
  EXPECT_NE(shown.find("..."), std::string::npos);
  EXPECT_EQ(shown.substr(shown.size() - 10), "/final.k3d");
}

// The ink's bounding box in the canvas (left, top, right, bottom), empty
// when nothing was drawn.
RECT InkBox(const Canvas& cv, int w, int h) {
  // Starts inside out, with left and top at the far side and right and bottom at 0, so the first
  // inked pixel sets all four. A blank canvas leaves left greater than right, which callers test
  // for before using the box.
  RECT box{w, h, 0, 0};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (cv.At(x, y) != RGB(255, 255, 255)) {
        box.left = std::min<LONG>(box.left, x);
        box.top = std::min<LONG>(box.top, y);
        // One past the pixel, to keep right and bottom exclusive as in other rectangles.
        box.right = std::max<LONG>(box.right, x + 1);
        box.bottom = std::max<LONG>(box.bottom, y + 1);
      }
  return box;
}

TEST_F(DrawTest, TextAlignsInItsRectangleAndKeepsMargins) {
  struct Case {
    UINT format;
    int horizontal;  // -1 left, 0 centre, 1 right
    int vertical;
  } cases[] = {
      {DT_SINGLELINE, -1, -1},
      {DT_SINGLELINE | DT_CENTER | DT_VCENTER, 0, 0},
      {DT_SINGLELINE | DT_RIGHT | DT_BOTTOM, 1, 1},
      {DT_SINGLELINE | DT_RIGHT | DT_VCENTER, 1, 0},
  };
  const int W = 160, H = 60;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << std::hex << c.format);
    Canvas cv(W, H);
    // The middle of this rectangle is ((10 + 150) / 2, (5 + 55) / 2) = (80, 30). It is set in from
    // the canvas on each side, so ink outside it would be seen.
    RECT r{10, 5, 150, 55};
    DrawTextA(cv.dc(), "Mm", -1, &r, c.format);
    RECT ink = InkBox(cv, W, H);
    ASSERT_LT(ink.left, ink.right);
    int cx = (ink.left + ink.right) / 2, cy = (ink.top + ink.bottom) / 2;
    if (c.horizontal < 0) {
      // Ink starts a little after the rectangle's edge because a letter has some blank space of
      // its own, so the check allows a few pixels. The right side allows the same 4.
      EXPECT_LT(ink.left, 14);
    }
    if (c.horizontal == 0) {
      EXPECT_NEAR(cx, 80, 3);
    }
    if (c.horizontal > 0) {
      EXPECT_GT(ink.right, 146);
    }
    if (c.vertical < 0) {
      EXPECT_LT(ink.top, 12);
    }
    if (c.vertical == 0) {
      EXPECT_NEAR(cy, 30, 4);
    }
    if (c.vertical > 0) {
      EXPECT_GT(ink.bottom, 48);
    }
    EXPECT_GE(ink.left, 10) << "clipped to the rectangle";
    EXPECT_LE(ink.right, 150);
  }
  // Margins move the text in, and the length drawn comes back.
  Canvas cv(W, H);
  char text[] = "Mm";
  RECT r{10, 5, 150, 55};
  // The fields are the structure's size, no tab length, a left margin of 30, a right margin of 40,
  // and the length drawn, which the call fills in.
  DRAWTEXTPARAMS params{sizeof params, 0, 30, 40, 0};
  DrawTextExA(cv.dc(), text, -1, &r, DT_SINGLELINE | DT_RIGHT, &params);
  EXPECT_EQ(params.uiLengthDrawn, 2u);
  RECT ink = InkBox(cv, W, H);
  // The right margin moves the limit from 150 to 150 - 40 = 110, and right-aligned ink must end
  // within 10 pixels of it.
  EXPECT_LE(ink.right, 110);
  EXPECT_GT(ink.right, 100);
  // Measuring with margins includes them.
  RECT calc{0, 0, 0, 0}, plain{0, 0, 0, 0};
  DrawTextExA(cv.dc(), text, -1, &calc, DT_SINGLELINE | DT_CALCRECT, &params);
  DrawTextA(cv.dc(), "Mm", -1, &plain, DT_SINGLELINE | DT_CALCRECT);
  // Both margins are added to the measured width, 30 + 40 = 70, even though the rectangle started
  // empty.
  EXPECT_EQ(calc.right - calc.left, plain.right - plain.left + 70);
}

TEST_F(DrawTest, TextPrefixUnderlinesAndNoPrefixKeepsAmpersand) {
  Canvas cv(100, 30);
  HDC dc = cv.dc();
  RECT a{0, 0, 100, 30};
  DrawTextA(dc, "&File", -1, &a, DT_CALCRECT | DT_SINGLELINE);
  RECT b{0, 0, 100, 30};
  DrawTextA(dc, "&File", -1, &b, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  // With prefixes the '&' is taken out and marks the next letter, so the measured text is one
  // character narrower. Measuring leaves the canvas blank for the drawing below.
  EXPECT_GT(b.right, a.right) << "DT_NOPREFIX shows the '&'";
  TEXTMETRICA tm;
  GetTextMetricsA(dc, &tm);
  RECT r{0, 0, 100, 30};
  DrawTextA(dc, "&File", -1, &r, DT_SINGLELINE);
  // The text starts at row 0, so the underline lies one row below the letters' baseline area, at
  // the ascent plus 1.
  int underline = tm.tmAscent + 1;
  SIZE f;
  GetTextExtentPoint32A(dc, "F", 1, &f);
  // Looks at that single row under the 'F'. The count equals the letter's width, so the line has
  // to run unbroken from its first column to its last.
  EXPECT_EQ(cv.Count(RGB(0, 0, 0), RECT{0, underline, f.cx, underline + 1}), f.cx);
}

TEST_F(DrawTest, DisabledStateEmbossesAndMonoPaintsInTheBrush) {
  Canvas cv(80, 30);
  HDC dc = cv.dc();
  const char* text = "Ab";
  // A length of 0 has the text measured up to its terminator, and a zero width and height let the
  // call work out the size itself.
  ASSERT_TRUE(DrawStateA(dc, nullptr, nullptr, LPARAM(text), 0, 5, 5, 0, 0, DST_TEXT | DSS_DISABLED));
  int shadow = cv.Count(Sys(COLOR_BTNSHADOW));
  // The light copy is partly covered by the dark one, so no more than its presence is checked. The
  // dark copy is whole, which is what allows its count to serve as the text's ink further down.
  int light = cv.Count(Sys(COLOR_BTNHIGHLIGHT));
  EXPECT_GT(shadow, 5);
  EXPECT_GT(light, 0);
  EXPECT_EQ(cv.Count(RGB(0, 0, 0)), 0);
  cv.Clear(RGB(255, 255, 255));
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  DrawStateA(dc, red, nullptr, LPARAM(text), 0, 5, 5, 0, 0, DST_TEXT | DSS_MONO);
  EXPECT_EQ(cv.Count(RGB(255, 0, 0)), shadow) << "the same ink, in the brush";
  DeleteObject(red);
  // The union dither: about half of the ink in the highlight colour.
  cv.Clear(RGB(255, 255, 255));
  SetTextColor(dc, RGB(0, 0, 0));
  DrawStateA(dc, nullptr, nullptr, LPARAM(text), 0, 5, 5, 0, 0, DST_TEXT | DSS_UNION);
  int dithered = cv.Count(Sys(COLOR_HIGHLIGHT));
  // The bounds are wide because the share of ink that survives depends on how the letters fall on
  // the dither pattern. They still rule out solid text and nearly empty output.
  EXPECT_GT(dithered, shadow / 4);
  EXPECT_LT(dithered, shadow);
  // A complex image drawn by the caller lands at (x, y).
  cv.Clear(RGB(255, 255, 255));
  // Draws from (0, 0) with no knowledge of the target point, so it is up to DrawStateA to shift
  // the origin. The 4 x 3 image should leave exactly 12 black pixels, the first at (10, 12).
  auto proc = [](HDC d, LPARAM, WPARAM, int cx, int cy) -> BOOL {
    RECT r{0, 0, cx, cy};
    FillRect(d, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    return TRUE;
  };
  DrawStateA(dc, nullptr, proc, 0, 0, 10, 12, 4, 3, DST_COMPLEX);
  EXPECT_EQ(cv.Count(RGB(0, 0, 0)), 12);
  EXPECT_EQ(cv.At(10, 12), RGB(0, 0, 0));
  EXPECT_EQ(cv.At(9, 12), RGB(255, 255, 255));
}

TEST_F(DrawTest, GrayStringDithersTheText) {
  Canvas cv(80, 30);
  HDC dc = cv.dc();
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  // The text's ink, all of it in the brush.
  DrawStateA(dc, blue, nullptr, LPARAM("Ab"), 0, 5, 5, 0, 0, DST_TEXT | DSS_MONO);
  // The solid text gives the measure for the dithered one: about half of this ink should remain,
  // taken here as between one third and two thirds.
  int ink = cv.Count(RGB(0, 0, 255));
  cv.Clear(RGB(255, 255, 255));
  // With no output function the data is taken as the text itself, 2 characters long.
  ASSERT_TRUE(GrayStringA(dc, blue, nullptr, LPARAM("Ab"), 2, 5, 5, 0, 0));
  int gray = cv.Count(RGB(0, 0, 255));
  EXPECT_GT(gray, ink / 3);
  EXPECT_LT(gray, ink * 2 / 3);
  EXPECT_EQ(cv.Count(RGB(0, 0, 0)), 0);
  DeleteObject(blue);
}

// A 4 x 4 icon: green on its right half, its mask leaving the left half
// transparent.
TEST_F(DrawTest, IconDrawsThroughItsMask) {
  Canvas src(4, 4);
  src.Clear(RGB(0, 0, 0));
  RECT right{2, 0, 4, 4};
  HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
  FillRect(src.dc(), &right, green);
  DeleteObject(green);
  // Made compatible with the canvas, not with a new memory context: that one starts out holding a
  // monochrome bitmap, and a bitmap made from it would lose the green.
  HBITMAP color = CreateCompatibleBitmap(src.dc(), 4, 4);
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, color);
  BitBlt(mem, 0, 0, 4, 4, src.dc(), 0, 0, SRCCOPY);
  // The bitmap has to be out of the context before the icon is made from it and before the context
  // goes.
  SelectObject(mem, old);
  DeleteDC(mem);
  // The mask: 1 (keep the screen) on the left half, 0 on the right.
  const WORD rows[4] = {0xC0, 0xC0, 0xC0, 0xC0};
  HBITMAP mask = CreateBitmap(4, 4, 1, 1, rows);
  ICONINFO info{TRUE, 0, 0, mask, color};
  HICON icon = CreateIconIndirect(&info);
  // The icon holds its own copies of both bitmaps, so these remain the caller's to delete.
  DeleteObject(color);
  DeleteObject(mask);
  ASSERT_NE(icon, nullptr);
  Canvas cv(10, 10);
  cv.Clear(RGB(10, 20, 30));
  // A size of 0 means the icon's own 4 x 4. Placed at (2, 2) it covers columns 2 to 5, with the
  // green in 4 and 5, so column 6 already shows the background again.
  ASSERT_TRUE(DrawIconEx(cv.dc(), 2, 2, icon, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(cv.At(2, 2), RGB(10, 20, 30)) << "transparent half";
  EXPECT_EQ(cv.At(4, 3), RGB(0, 200, 0));
  EXPECT_EQ(cv.At(6, 3), RGB(10, 20, 30)) << "nothing beyond the icon";
  // Stretched to 8 x 8.
  cv.Clear(RGB(10, 20, 30));
  DrawIconEx(cv.dc(), 0, 0, icon, 8, 8, 0, nullptr, DI_NORMAL);
  // Doubled in size, the transparent half covers columns 0 to 3 and the green one 4 to 7, so these
  // two samples sit on either side of the seam.
  EXPECT_EQ(cv.At(3, 7), RGB(10, 20, 30));
  EXPECT_EQ(cv.At(4, 7), RGB(0, 200, 0));
  // DI_MASK alone copies the mask: black where the icon is opaque.
  cv.Clear(RGB(10, 20, 30));
  DrawIconEx(cv.dc(), 0, 0, icon, 0, 0, 0, nullptr, DI_MASK);
  EXPECT_EQ(cv.At(3, 1), RGB(0, 0, 0));
  EXPECT_EQ(cv.At(1, 1), RGB(255, 255, 255));
  EXPECT_TRUE(DrawIconEx(cv.dc(), 0, 0, LoadIconA(nullptr, IDI_APPLICATION), 0, 0, 0, nullptr, DI_NORMAL))
      << "a stock icon without pixels draws nothing, successfully";
  DestroyIcon(icon);
}

}  // namespace
