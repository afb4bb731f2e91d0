// The paint area: brush strokes right after set-up, the pick tool's notices
// and drops, fills, the brush defaults, and what it paints on screen.
#include <gtest/gtest.h>

#include <array>

#include "color/ui/paintarea.h"
#include "raster/rbbitmap.h"
#include "tests/color/ui/uifix.h"

namespace clruitest {
namespace {

// Exercises the paint area child window by sending it mouse and PAM_ messages and reading the
// picture's bytes back. The window exists after SetUp, but it has no picture until SetUpArea links
// it to the UI context, so the tests that paint call that first. Presses, strokes and fills change
// the picture at once, and a paint brings it to the screen. Notices to the owner land in Notes(),
// and Take empties that whole list.
constexpr int kArea = 73;

class PaintAreaTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_NE(Ui(), nullptr);
    area_ = CreateWindowExA(0, CLRUI_PAINTAREA_CLASS, "", WS_CHILD | WS_VISIBLE, 20, 20, 60, 40, owner_,
                            reinterpret_cast<HMENU>(INT_PTR(kArea)), nullptr, nullptr);
    ASSERT_NE(area_, nullptr);
  }
  void SetUpArea() { ASSERT_EQ(PaintAreaSetup(owner_, kArea, RtResourceInstance(), Ui(), FALSE), 1); }
  // The picture's pixel under the client point (blue, green, red).
  std::array<uint8_t, 3> At(int x, int y) {
    RasterBitmap* p = PaintAreaGetPicture(owner_, kArea);
    // Rows are stored bottom up with three bytes per pixel: in a picture 41 high, client row 0 is
    // stored row 40. Nothing checks the range, so x and y must lie inside the picture and
    // SetUpArea must have run.
    const uint8_t* q = p->bits + size_t(p->height - 1 - y) * p->stride + size_t(x) * 3;
    return {q[0], q[1], q[2]};
  }
  void Fill(const ColourRecord& c) { SendMessageA(area_, PAM_FILL, 0, reinterpret_cast<LPARAM>(&c)); }
  HWND area_ = nullptr;
};

using Px = std::array<uint8_t, 3>;

TEST_F(PaintAreaTest, BrushDefaultsAndTheirMessages) {
  // These answers come before SetUpArea, so the window holds its brush defaults from creation on.
  EXPECT_EQ(SendMessageA(area_, PAM_GETBRUSHSIZE, 0, 0), 25);
  EXPECT_EQ(SendMessageA(area_, PAM_GETBRUSHLEVEL, 0, 0), 100);
  EXPECT_EQ(SendMessageA(area_, PAM_GETBRUSHMIX, 0, 0), 50);
  SetUpArea();
  SendMessageA(area_, PAM_SETBRUSHSIZE, 10, 0);
  SendMessageA(area_, PAM_SETBRUSHMIX, 100, 0);
  SendMessageA(area_, PAM_SETBRUSHLEVEL, 0, 0);
  EXPECT_EQ(SendMessageA(area_, PAM_GETBRUSHSIZE, 0, 0), 10);
  EXPECT_EQ(SendMessageA(area_, PAM_GETBRUSHMIX, 0, 0), 100);
  EXPECT_EQ(SendMessageA(area_, PAM_GETBRUSHLEVEL, 0, 0), 0);
  SendMessageA(area_, PAM_SETTOOL, kPaintAreaPick, 0);
  EXPECT_EQ(SendMessageA(area_, PAM_GETTOOL, 0, 0), kPaintAreaPick);
  EXPECT_EQ(PaintAreaGetTool(owner_, kArea), kPaintAreaPick);
}

TEST_F(PaintAreaTest, TheFirstMoveAfterSetUpPaintsNothing) {
  SetUpArea();
  RasterBitmap* picture = PaintAreaGetPicture(owner_, kArea);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture, Ui()->uiDialogPicture) << "the picture is the context's";
  // The picture is one pixel larger each way than the 60 by 40 window, so (60, 40) is its last
  // valid point.
  EXPECT_EQ(picture->width, 61);
  EXPECT_EQ(picture->height, 41);
  Fill(RgbRec(255, 255, 255));
  PaintAreaSetBrushMix(owner_, kArea, 100);
  ColourRecord red = RgbRec(255, 0, 0);
  PaintAreaSetColour(owner_, kArea, &red);
  SendMessageA(area_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  Px pressed = At(10, 10);
  EXPECT_GT(pressed[2], 200);
  // White already has red at 255, so it is the drop in blue that proves paint.
  EXPECT_LT(pressed[0], 100) << "the press point is painted";
  SendMessageA(area_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(45, 25));
  EXPECT_EQ(At(45, 25), (Px{255, 255, 255})) << "the first move paints nothing";
  SendMessageA(area_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(45, 25));
  EXPECT_LT(At(45, 25)[0], 100) << "the second does";
  SendMessageA(area_, WM_LBUTTONUP, 0, MAKELPARAM(45, 25));
}

TEST_F(PaintAreaTest, ThePickToolReportsItsColourAndDropsOnlyWhenMoved) {
  SetUpArea();
  Fill(RgbRec(0, 128, 255));
  PaintAreaSetTool(owner_, kArea, kPaintAreaPick);
  Notes().clear();
  SendMessageA(area_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_EQ(GetCapture(), area_);
  SendMessageA(area_, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  Pump();
  EXPECT_EQ(Take(PAN_PICKED).size(), 1u);
  EXPECT_TRUE(Take(PAN_DROP).empty()) << "released where pressed";
  ColourRecord picked{};
  SendMessageA(area_, PAM_GETCOLOUR, 0, reinterpret_cast<LPARAM>(&picked));
  EXPECT_EQ(picked.c[0], 255);
  EXPECT_EQ(picked.c[1], 128);
  EXPECT_EQ(picked.c[2], 0);

  SendMessageA(area_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageA(area_, WM_LBUTTONUP, 0, MAKELPARAM(30, 12));
  std::vector<Note> drops;
  for (const Note& n : Notes())
    if (n.message == PAN_DROP) drops.push_back(n);
  ASSERT_EQ(drops.size(), 1u);
  // The drop carries screen coordinates, x in wParam and y in lParam, not the client point of the
  // release.
  POINT screen = {30, 12};
  ClientToScreen(area_, &screen);
  EXPECT_EQ(drops[0].wParam, WPARAM(screen.x));
  EXPECT_EQ(drops[0].lParam, LPARAM(screen.y));
  EXPECT_NE(GetCapture(), area_);
}

TEST_F(PaintAreaTest, AFillWithoutAColourTakesTheLastOne) {
  SetUpArea();
  ColourRecord cmyk = Rec(CLR_MODEL_CMYK255, 0, 255, 255, 0);  // red, converted to RGB
  SendMessageA(area_, PAM_SETCOLOUR, 0, reinterpret_cast<LPARAM>(&cmyk));
  SendMessageA(area_, PAM_FILL, 0, 0);
  EXPECT_EQ(At(0, 0), (Px{0, 0, 255}));
  EXPECT_EQ(At(60, 40), (Px{0, 0, 255}));
  Fill(RgbRec(0, 255, 0));
  EXPECT_EQ(At(30, 20), (Px{0, 255, 0}));
  ColourRecord current{};
  PaintAreaGetColour(owner_, kArea, &current);
  EXPECT_EQ(current.model, CLR_MODEL_RGB);
  // The green came with the message and only filled the picture; red, set before, is still
  // current.
  EXPECT_EQ(current.c[2], 255) << "an explicit fill leaves the current colour";
  // On screen after a paint.
  UpdateWindow(area_);
  EXPECT_EQ(Pixel(area_, 30, 20), RGB(0, 255, 0));
}

TEST_F(PaintAreaTest, WithoutSetUpNothingIsPaintedAndEntryPointsOfMissingControlsAnswerZero) {
  ColourRecord red = RgbRec(255, 0, 0);
  SendMessageA(area_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  EXPECT_EQ(PaintAreaGetPicture(owner_, kArea), nullptr);
  EXPECT_EQ(PaintAreaSetup(owner_, 999, RtResourceInstance(), Ui(), FALSE), 0);
  EXPECT_EQ(PaintAreaSetColour(owner_, 999, &red), 0);
  // The record goes in red, so model 0 and palette type 5 show that the call overwrites the output
  // even when it finds no control.
  ColourRecord out = red;
  PaintAreaGetColour(owner_, 999, &out);
  EXPECT_EQ(out.model, 0);
  EXPECT_EQ(out.paletteType, 5);
  Notes().clear();
  DestroyWindow(area_);
  // No Pump runs in between, so the notice has to reach the owner while DestroyWindow is still
  // working.
  EXPECT_EQ(Take(PAN_DESTROYED).size(), 1u);
}

}  // namespace
}  // namespace clruitest
