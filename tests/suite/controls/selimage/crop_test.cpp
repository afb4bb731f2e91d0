// The crop mode: registration, the picture's place, the refused sizes, the
// hit test, corner and edge drags, jumps, the double click, the plain
// setters and what the dialog reads.
#include <cmath>

#include "tests/suite/controls/selimage/selfix.h"

namespace seltest {
namespace {

TEST_F(SelImageTest, RegistrationIsCounted) {
  // SetUp registered once.
  EXPECT_EQ(SelImageRegister(library_), 1);
  EXPECT_TRUE(SelImageUnregister(library_));
  WNDCLASSA wc{};
  ASSERT_TRUE(GetClassInfoA(library_, SELIMAGE_CLASS, &wc));
  EXPECT_EQ(wc.style, UINT(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW));
  EXPECT_EQ(wc.lpfnWndProc, &SelImageWndProc);
  EXPECT_NE(LoadCursorA(RtResourceInstance(), MAKEINTRESOURCEA(IDC_SELIMAGE_MOVE)), nullptr);
}

struct PlaceCase {
  int cx, cy, w, h;
  int dw, dh, ox, oy;
};

TEST_F(SelImageTest, PictureFitsTheLongerSideLessNineAndIsCentred) {
  const PlaceCase cases[] = {
      {200, 150, 100, 50, 191, 96, 5, 27},   // wider: cx - 9 wide, centred vertically
      {200, 150, 40, 40, 141, 141, 30, 5},   // square: cy - 9 high
      {150, 200, 30, 60, 96, 191, 27, 5},    // higher
      {10, 10, 1, 1, 1, 1, 5, 5},            // the smallest client
  };
  for (const PlaceCase& c : cases) {
    Make(c.cx, c.cy);
    ASSERT_TRUE(SelImageSetImage(parent_, kId, Source(c.w, c.h), c.w, c.h, 1000000000, 0, nullptr))
        << c.cx << "x" << c.cy;
    const SelImageState* s = State();
    ASSERT_NE(s->display, nullptr);
    EXPECT_EQ(s->display->width, c.dw);
    EXPECT_EQ(s->display->height, c.dh);
    EXPECT_EQ(s->display->type, RASTER_GREY);
    ExpectRect(s->area, c.ox, c.oy, c.ox + c.dw - 1, c.oy + c.dh - 1);
    ExpectRect(s->sel, c.ox, c.oy, c.ox + c.dw - 1, c.oy + c.dh - 1);
    ExpectRect(Selection(), 0, 0, c.w - 1, c.h - 1);
    DestroyWindow(control_);
  }
}

struct RefusedCase {
  int cx, cy, w, h, pw, ph;
  const char* what;
};

TEST_F(SelImageTest, SizesThatGiveNoDisplayAnswerZeroAndLeaveNoPicture) {
  const RefusedCase cases[] = {
      {100, 100, 0, 5, 10, 10, "source width 0"},  {100, 100, 5, 0, 10, 10, "source height 0"},
      {100, 100, 5, 5, 0, 10, "picture width 0"},  {100, 100, 5, 5, 10, -3, "picture height < 0"},
      {9, 100, 5, 5, 10, 10, "client 9 wide"},     {100, 9, 5, 5, 10, 10, "client 9 high"},
      {100, 100, 1000, 1, 1000, 1, "display height rounds to 0"},
      {100, 100, 1, 1000, 1, 1000, "display width rounds to 0"},
  };
  for (const RefusedCase& c : cases) {
    Make(c.cx, c.cy);
    // A picture that was there goes as well.
    if (c.cx >= 10 && c.cy >= 10) {
      ASSERT_TRUE(SelImageSetImage(parent_, kId, Source(4, 4), 4, 4, 1000000, 0, nullptr)) << c.what;
      ASSERT_NE(State()->display, nullptr);
    }
    Commands().clear();
    EXPECT_FALSE(SelImageSetImage(parent_, kId, Source(c.w, c.h), c.pw, c.ph, 1000, 0, nullptr)) << c.what;
    EXPECT_EQ(State()->display, nullptr) << c.what;
    // Pointer input on a control without a picture does nothing.
    Click(c.cx / 2, c.cy / 2);
    EXPECT_TRUE(Commands().empty()) << c.what;
    DestroyWindow(control_);
  }
  EXPECT_FALSE(SelImageSetImage(parent_, kId + 1, Source(4, 4), 4, 4, 1000, 0, nullptr));
  EXPECT_FALSE(SelImageSetImage(parent_, kId, nullptr, 4, 4, 1000, 0, nullptr));
}

TEST_F(SelImageTest, TheByteLimitOfAHugePictureScalesByTheAreaRatio) {
  Make(209, 150);
  // 100000 x 100000 picture pixels: the area overflows 32 bits.
  ASSERT_TRUE(SelImageSetImage(parent_, kId, Source(200, 100), 100000, 50000, 1000000000, 0, nullptr));
  // r = 200 * 100 / 5e9 = 4e-6.
  EXPECT_EQ(State()->limit, 4000);
  // The whole display (20000 bytes of grey) is over it: held back, proportions kept.
  const SelImageState* s = State();
  const int w = selimage::Width(s->sel), h = selimage::Height(s->sel);
  EXPECT_LE(int64_t(w) * h, 4000 + w + h);
  EXPECT_NEAR(double(w) / h, 2.0, 0.05);
  ExpectRect(RECT{s->sel.left, s->sel.top, 0, 0}, 5, 25, 0, 0);
}

TEST_F(SelImageTest, AByteLimitHoldsTheFirstSelectionAndNotifies) {
  Make(209, 150);
  // 40000 picture bytes are 10000 display bytes (area ratio 0.25).
  ASSERT_TRUE(SelImageSetImage(parent_, kId, Source(200, 100), 400, 200, 40000, 0, nullptr));
  EXPECT_EQ(State()->limit, 10000);
  ExpectRect(State()->sel, 5, 25, 145, 95);
  ExpectRect(Selection(), 0, 0, 281, 141);
  EXPECT_EQ(Commands(), std::vector<int>{kId});
}

TEST_F(SelImageTest, TheByteLimitHoldsCornerDragsBack) {
  Make(209, 150);
  ASSERT_TRUE(SelImageSetImage(parent_, kId, Source(200, 100), 400, 200, 40000, 0, nullptr));
  ExpectRect(State()->sel, 5, 25, 145, 95);
  // Outward while the limit holds: back to where it was.
  Drag(145, 95, 185, 115);
  ExpectRect(State()->sel, 5, 25, 145, 95);
  // Inward: free.
  Drag(145, 95, 105, 75);
  ExpectRect(State()->sel, 5, 25, 104, 75);
  // Outward to the picture's corner: scaled down to the limit about the
  // opposite corner, proportions kept.
  Drag(104, 75, 204, 124);
  ExpectRect(State()->sel, 5, 25, 144, 96);
}

TEST_F(SelImageTest, AControlOfAnotherClassIsAMissingControl) {
  // Its window long 0 is not a state of this class: nothing reads it.
  HWND other = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 50, 50, parent_,
                               reinterpret_cast<HMENU>(intptr_t(kId + 2)), library_, nullptr);
  ASSERT_NE(other, nullptr);
  SetWindowLongPtrA(other, GWLP_USERDATA, 12345);
  RECT r{};
  EXPECT_FALSE(SelImageGetSelection(parent_, kId + 2, &r));
  EXPECT_FALSE(SelImageSetImage(parent_, kId + 2, Source(4, 4), 4, 4, 100, 0, nullptr));
  EXPECT_FALSE(SelImageSetSelWidth(parent_, kId + 2, 50));
  SelImageSetTile(parent_, kId + 2, 4, 4, POINT{0, 0});
  SelImageSetTileEdit(parent_, kId + 2, TRUE);
  int w = -7, h = -7;
  POINT o{-7, -7};
  SelImageGetTile(parent_, kId + 2, &w, &h, &o);
  EXPECT_EQ(w, -7);
  EXPECT_TRUE(Commands().empty());
}

struct HitCase {
  int x, y, code;
};

TEST_F(SelImageTest, HandlesAreTestedInTheirOrder) {
  // A selection of 9 pixels: the boxes of all corners overlap.
  const RECT small{10, 10, 18, 18};
  const HitCase overlapping[] = {{14, 14, 1}, {15, 10, 3}, {15, 15, 7}, {12, 15, 5}, {30, 30, 9}};
  for (const HitCase& c : overlapping) EXPECT_EQ(selimage::HitTest({c.x, c.y}, small), c.code) << c.x << "," << c.y;
  // mx = my = 20: the edge boxes meet the corner boxes.
  const RECT r{10, 10, 30, 30};
  const HitCase cases[] = {{16, 10, 2}, {16, 30, 6}, {10, 16, 4}, {30, 16, 8}, {15, 15, 0},
                           {24, 24, 0}, {29, 29, 7}, {14, 14, 1}, {25, 14, 3}, {14, 25, 5},
                           {36, 20, 9}, {20, 35, 9}, {4, 4, 9},   {5, 5, 1}};
  for (const HitCase& c : cases) EXPECT_EQ(selimage::HitTest({c.x, c.y}, r), c.code) << c.x << "," << c.y;
}

TEST_F(SelImageTest, TheHoverCursorFollowsTheHitCode) {
  Standard();
  const HCURSOR move = LoadCursorA(RtResourceInstance(), MAKEINTRESOURCEA(IDC_SELIMAGE_MOVE));
  ASSERT_NE(move, nullptr);
  ASSERT_NE(LoadCursorA(nullptr, IDC_SIZENS), LoadCursorA(nullptr, IDC_SIZEWE));
  struct Case {
    int x, y;
    LPCSTR shape;  // null: the move cursor
  } cases[] = {{5, 25, IDC_SIZENWSE},  {204, 25, IDC_SIZENESW}, {105, 25, IDC_SIZENS}, {5, 75, IDC_SIZEWE},
               {204, 124, IDC_SIZENWSE}, {5, 124, IDC_SIZENESW}, {105, 124, IDC_SIZENS}, {204, 75, IDC_SIZEWE},
               {60, 60, nullptr}};
  for (const Case& c : cases) {
    Move(c.x, c.y);
    EXPECT_EQ(GetCursor(), c.shape ? LoadCursorA(nullptr, c.shape) : move) << c.x << "," << c.y;
  }
}

TEST_F(SelImageTest, CornersKeepTheProportionsEdgesChangeThem) {
  Standard();
  // Bottom right, mostly sideways: the bottom follows, the width from the height.
  Drag(204, 124, 154, 110);
  ExpectRect(State()->sel, 5, 25, 175, 110);
  ExpectRect(Selection(), 0, 0, 341, 171);
  EXPECT_EQ(Commands(), std::vector<int>{kId});
  // The right edge: the proportions change.
  const int my = 25 + (85 + 1) / 2;
  Drag(175, my, 105, my);
  ExpectRect(State()->sel, 5, 25, 105, 110);
  EXPECT_NEAR(State()->aspect, 101.0 / 86.0, 1e-12);
  ExpectRect(Selection(), 0, 0, 201, 171);
  // The next corner drag keeps the new proportions: mostly downwards, the
  // right follows the pointer and the bottom the width.
  Drag(105, 110, 95, 124);
  const SelImageState* s = State();
  EXPECT_EQ(s->sel.right, 95);
  EXPECT_EQ(s->sel.bottom, 25 + int((95 - 5) / (101.0 / 86.0)));
}

TEST_F(SelImageTest, SidesStayTwentyPixelsApart) {
  Standard();
  const int my = 25 + (99 + 1) / 2;
  // The right edge dragged past the left one.
  Drag(204, my, 0, my);
  EXPECT_EQ(State()->sel.right - State()->sel.left, 20);
  // The top edge dragged below the bottom.
  const int mx = 5 + (State()->sel.right - 5 + 1) / 2;
  Drag(mx, 25, mx, 149);
  EXPECT_EQ(State()->sel.bottom - State()->sel.top, 20);
  EXPECT_EQ(State()->sel.bottom, 124);
  // Corners: the whole picture again, then the top left corner past the
  // bottom right: the shorter side stops at 20, the other at 20 x aspect.
  ASSERT_TRUE(SelImageSetImage(parent_, kId, Source(200, 100), 400, 200, 1000000000, 0, nullptr));
  Drag(5, 25, 204, 124);
  const SelImageState* s = State();
  EXPECT_EQ(s->sel.bottom - s->sel.top, 20);
  EXPECT_EQ(s->sel.right - s->sel.left, 40);
  EXPECT_GE(s->sel.left, s->area.left);
  EXPECT_GE(s->sel.top, s->area.top);
}

TEST_F(SelImageTest, APressBesideTheSelectionCentresItAndValuesFollowAtTheRelease) {
  Standard();
  ASSERT_TRUE(SelImageSetSelWidth(parent_, kId, 100));
  ASSERT_TRUE(SelImageSetSelHeight(parent_, kId, 60));
  ExpectRect(State()->sel, 5, 25, 54, 54);
  Commands().clear();
  Press(150, 80);
  ExpectRect(State()->sel, 125, 65, 174, 94);
  // Not yet in picture pixels.
  ExpectRect(Selection(), 0, 0, 99, 59);
  Release(150, 80);
  Advance(2000);
  ExpectRect(Selection(), 240, 80, 339, 139);
  EXPECT_EQ(Commands(), std::vector<int>{kId});
  // Near the corner: shifted back inside, size kept.
  Click(200, 120);
  ExpectRect(State()->sel, 155, 95, 204, 124);
  ExpectRect(Selection(), 300, 140, 399, 199);
  // Beside the picture (in the client): nothing moves.
  Click(2, 10);
  ExpectRect(State()->sel, 155, 95, 204, 124);
  ExpectRect(Selection(), 300, 140, 399, 199);
}

TEST_F(SelImageTest, MovingAgainstAnEdgeSlidesWithoutShrinking) {
  Standard();
  ASSERT_TRUE(SelImageSetSelWidth(parent_, kId, 100));
  ASSERT_TRUE(SelImageSetSelHeight(parent_, kId, 60));
  Drag(30, 40, 10, 60);  // inside: move; 20 left is past the edge
  ExpectRect(State()->sel, 5, 45, 54, 74);
  ExpectRect(Selection(), 0, 40, 99, 99);
}

TEST_F(SelImageTest, ADoubleClickSendsOk) {
  Standard();
  Press(100, 70);
  Release(100, 70);
  Press(100, 70);
  Release(100, 70);
  ASSERT_FALSE(Commands().empty());
  EXPECT_EQ(Commands().back(), 1);
}

TEST_F(SelImageTest, ASmallWidthIsRefusedButStoredAndTheSelectionStaysInside) {
  Standard();
  const RECT frame = State()->sel;
  // 38 picture pixels are 19 window pixels.
  EXPECT_FALSE(SelImageSetSelWidth(parent_, kId, 38));
  ExpectRect(State()->sel, frame.left, frame.top, frame.right, frame.bottom);
  ExpectRect(Selection(), 0, 0, 37, 199);
  EXPECT_FALSE(SelImageSetSelHeight(parent_, kId, 10));
  ExpectRect(Selection(), 0, 0, 37, 9);
  // Too wide: the frame is the picture, the values follow it.
  EXPECT_TRUE(SelImageSetSelWidth(parent_, kId, 5000));
  ExpectRect(State()->sel, 5, 25, 204, 124);
  ExpectRect(Selection(), 0, 0, 399, 9);
  // Narrow, moved to the right edge, then a refused width: still inside.
  ASSERT_TRUE(SelImageSetSelWidth(parent_, kId, 60));
  SelImageSetSelLeft(parent_, kId, 1000);
  EXPECT_EQ(State()->sel.right, 204);
  EXPECT_FALSE(SelImageSetSelWidth(parent_, kId, 30));
  const RECT r = Selection();
  EXPECT_LE(r.right, 399);
  EXPECT_GE(r.left, 0);
  EXPECT_LE(r.left, r.right);
  // A missing control.
  RECT out{};
  EXPECT_FALSE(SelImageGetSelection(parent_, kId + 1, &out));
  EXPECT_FALSE(SelImageSetSelWidth(parent_, kId + 1, 100));
}

TEST_F(SelImageTest, TheFrameIsXorDrawnAndTheHookGetsThePicture) {
  struct Seen {
    int calls = 0;
    RasterRect logical{}, part{};
    int left = -1, right = -1;
  };
  static Seen seen;
  seen = Seen{};
  SelImageSetDrawHook([](RasterDisplay*, HDC, RasterBitmap* b, const RasterRect* logical, const RasterRect* part) {
    ++seen.calls;
    seen.logical = *logical;
    seen.part = *part;
    seen.left = *RasterPixelAddress(b, 0, 0);
    seen.right = *RasterPixelAddress(b, b->width - 1, 0);
  });
  Make(209, 150);
  // Dark left half, light right half.
  RasterBitmap* src = Source(20, 10, 0);
  for (int y = 0; y < 10; ++y)
    for (int x = 10; x < 20; ++x) *RasterPixelAddress(src, x, y) = 250;
  ASSERT_TRUE(SelImageSetImage(parent_, kId, src, 400, 200, 1000000000, 0, nullptr));
  Pump();
  ASSERT_GE(seen.calls, 1);
  EXPECT_EQ(seen.left, 0);
  EXPECT_EQ(seen.right, 250);
  EXPECT_EQ(seen.part.left, 0);
  EXPECT_EQ(seen.part.right, 199);
  EXPECT_EQ(seen.part.top, 99);
  EXPECT_EQ(seen.part.bottom, 0);
  EXPECT_EQ(seen.logical.left, 5);
  EXPECT_EQ(seen.logical.right, 204);
  // No hook drew nothing here: the handle at the top left corner is
  // inverted, the middle of the picture is the face colour.
  EXPECT_EQ(Pixel(5, 25), Inverted());
  EXPECT_EQ(Pixel(100, 70), Face());
  // A frame line between handles, and its removal when drawn again.
  EXPECT_EQ(Pixel(30, 25), Inverted());
  selimage::DrawFrame(control_, State()->sel);
  EXPECT_EQ(Pixel(30, 25), Face());
  EXPECT_EQ(Pixel(5, 25), Face());
}

}  // namespace
}  // namespace seltest
