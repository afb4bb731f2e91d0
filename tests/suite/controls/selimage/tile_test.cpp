// The tile mode: whole-cell jumps, the cell clipped at the picture's edge,
// the blinking cell and its pause, and tile editing with the handles.
#include "tests/suite/controls/selimage/selfix.h"

namespace seltest {
namespace {

class SelImageTileTest : public SelImageTest {
 protected:
  // Tile mode, a tile of 40 x 40 picture pixels (20 window pixels).
  void Tiled(POINT offset = {0, 0}, int size = 40) {
    Standard(1);
    SelImageSetTile(parent_, kId, size, size, offset);
    Pump();
    Commands().clear();
  }
  void ExpectTile(int w, int h, int x, int y) {
    int tw = -1, th = -1;
    POINT p{-1, -1};
    SelImageGetTile(parent_, kId, &tw, &th, &p);
    EXPECT_EQ(tw, w);
    EXPECT_EQ(th, h);
    EXPECT_EQ(p.x, x);
    EXPECT_EQ(p.y, y);
  }
};

TEST_F(SelImageTileTest, AClickTwoCellsRightMovesTheOffsetTwoTileWidths) {
  Tiled();
  ExpectRect(State()->prev, 5, 25, 24, 44);
  // A grid line through the picture, three cells right of the tile.
  const COLORREF gridBefore = Pixel(65, 100);
  Click(50, 30);
  ExpectTile(40, 40, 80, 0);
  ExpectRect(State()->prev, 45, 25, 64, 44);
  ExpectRect(State()->sel, 45, 25, 64, 44);
  // The grid stays where it was.
  EXPECT_EQ(Pixel(65, 100), gridBefore);
  EXPECT_EQ(Pixel(65, 100), Inverted());
  EXPECT_EQ(Commands(), std::vector<int>{kId});
  // A click inside the tile moves nothing.
  Click(50, 30);
  ExpectTile(40, 40, 80, 0);
}

TEST_F(SelImageTileTest, AClickAboveLeftMovesWholeCellsUpAndLeft) {
  Tiled({200, 100});
  ExpectRect(State()->prev, 105, 75, 124, 94);
  // dx = 80 - 124 = -44 (two cells), dy = 60 - 94 = -34 (one cell).
  Click(80, 60);
  ExpectTile(40, 40, 120, 60);
  ExpectRect(State()->prev, 65, 55, 84, 74);
  // One pixel left of the tile is one cell.
  Click(64, 60);
  ExpectTile(40, 40, 80, 60);
}

TEST_F(SelImageTileTest, ATileOverTheEdgeShowsAClippedCellOfAtLeastTwentyPixels) {
  // 80 picture pixels are 40 window pixels; the tile starts 20 pixels
  // before the right edge and hangs over it.
  Tiled({360, 0}, 80);
  const SelImageState* s = State();
  EXPECT_GT(s->prev.right, s->area.right);
  EXPECT_EQ(s->sel.right, s->area.right);
  EXPECT_GE(s->sel.right - s->sel.left, 20);
  EXPECT_EQ(s->prev.bottom - s->prev.top, 39);
  // The cell's fill is clipped to the picture.
  EXPECT_EQ(Pixel(s->sel.left + 5, 40), Inverted());
  EXPECT_EQ(Pixel(s->area.right + 2, 40), Face());
  // Past the bottom as well.
  SelImageSetTile(parent_, kId, 80, 80, POINT{0, 170});
  Pump();
  EXPECT_EQ(s->sel.bottom, s->area.bottom);
  EXPECT_GE(s->sel.bottom - s->sel.top, 20);
}

TEST_F(SelImageTileTest, TheCellBlinksEvery300MsAndPausesWhileTheButtonIsHeld) {
  Tiled();
  const int x = 12, y = 35;  // inside the cell
  ASSERT_EQ(Pixel(x, y), Inverted());
  Advance(299);
  EXPECT_EQ(Pixel(x, y), Inverted());
  Advance(1);
  EXPECT_EQ(Pixel(x, y), Face());
  Advance(300);
  EXPECT_EQ(Pixel(x, y), Inverted());
  Advance(300);
  EXPECT_EQ(Pixel(x, y), Face());
  // Held: the jump shows the cell and nothing blinks.
  Press(x, y);
  EXPECT_EQ(Pixel(x, y), Inverted());
  Advance(900);
  EXPECT_EQ(Pixel(x, y), Inverted());
  EXPECT_EQ(State()->blink, 1);
  Release(x, y);
  Advance(300);
  EXPECT_EQ(Pixel(x, y), Face());
}

TEST_F(SelImageTileTest, EditingMovesAndSizesTheTileWithTheHandles) {
  // 60 picture pixels are 30 window pixels.
  Tiled({40, 40}, 60);
  SelImageSetTileEdit(parent_, kId, TRUE);
  Pump();
  ExpectRect(State()->prev, 25, 45, 54, 74);
  // No blinking while editing.
  const COLORREF cell = Pixel(35, 55);
  Advance(900);
  EXPECT_EQ(Pixel(35, 55), cell);
  // The right edge 20 pixels further: the tile follows at once.
  Drag(54, 60, 74, 60);
  ExpectRect(State()->prev, 25, 45, 74, 74);
  ExpectTile(100, 60, 40, 40);
  ExpectRect(Selection(), 40, 40, 139, 99);
  // Moved by the inside.
  Drag(35, 50, 45, 60);
  ExpectRect(State()->prev, 35, 55, 84, 84);
  // Editing off stores the edited tile and blinking resumes.
  SelImageSetTileEdit(parent_, kId, FALSE);
  Pump();
  ExpectTile(100, 60, 60, 60);
  const COLORREF before = Pixel(50, 65);
  EXPECT_EQ(before, Inverted());
  Advance(300);
  EXPECT_EQ(Pixel(50, 65), Face());
}

TEST_F(SelImageTileTest, ATileWithoutExtentIsHarmless) {
  Standard(1);
  SelImageSetTile(parent_, kId, 0, 0, POINT{0, 0});
  Pump();
  Click(100, 70);
  Advance(600);
  RECT r = Selection();
  EXPECT_GE(r.left, 0);
  EXPECT_LE(r.right, 399);
}

}  // namespace
}  // namespace seltest
