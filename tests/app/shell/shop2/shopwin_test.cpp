// The workshop's windows: default placements, world windows and scales,
// activation, resizing and the arrangement of a mode.
#include "app/shell/shopwin.h"

#include "tests/app/shell/shop2/shopfix.h"

namespace {

using shoptest::ShopTest;

// Checks the workshop's window records against the headless windows that ShopTest attaches to the
// ports. A record holds the current world window, a saved world window and a placement for each
// mode, and two scales. Activating an editing window selects its record, shapes and scale, and the
// mapping then converts between world and screen points. World windows have their top above their
// bottom, as in 2 to -2, while screen rows count downwards. The mode has to be set before
// activation, because it decides which shapes and scale are taken.
class ShopWinTest : public ShopTest {};

TEST_F(ShopWinTest, ResetGivesTheQuarterScreenAndFittedWorldWindows) {
  RECT screen;
  GetWindowRect(GetDesktopWindow(), &screen);
  const RECT quarter{0, 0, (screen.right - screen.left) / 2, (screen.bottom - screen.top) / 2};
  // The rulers take 15 pixels from each direction. For a quarter of 400 by 300 the aspect is 285 /
  // 385, about 0.74, so the fitted window would reach 2 to the right and only about 1.48 up.
  const float aspect = (float)(quarter.bottom - quarter.top - 15) / (float)(quarter.right - quarter.left - 15);
  // Disturb everything first.
  for (int i = 0; i < kShopWinCount; ++i) {
    ShopWindowRec* w = ShopGetWindowRec(i);
    // These values are off centre and outside the limits, so a world window that the reset missed
    // fails the checks below.
    w->world = FRect{5, 6, 7, 1};
    w->scales[0] = w->scales[1] = 4.0f;
    for (RECT& r : w->placement) r = RECT{1, 2, 3, 4};
  }
  ShopOnPrefsChanged();
  for (int i = 0; i < kShopWinCount; ++i) {
    const ShopWindowRec* w = ShopGetWindowRec(i);
    for (int m = 0; m < 3; ++m) {
      EXPECT_EQ(w->placement[m].left, quarter.left);
      EXPECT_EQ(w->placement[m].top, quarter.top);
      EXPECT_EQ(w->placement[m].right, quarter.right);
      EXPECT_EQ(w->placement[m].bottom, quarter.bottom);
    }
    for (const FRect* f : {&w->world, &w->saved[0], &w->saved[1], &w->saved[2]}) {
      // Centred on the origin, inside (-2, 2, 2, -2), one side kept whole,
      // and of the aspect of the quarter less the rulers.
      EXPECT_FLOAT_EQ(f->left + f->right, 0.0f);
      EXPECT_FLOAT_EQ(f->top + f->bottom, 0.0f);
      EXPECT_TRUE(f->right == 2.0f || f->top == 2.0f);
      EXPECT_LE(f->right, 2.0f);
      EXPECT_LE(f->top, 2.0f);
      EXPECT_NEAR((f->top - f->bottom) / (f->right - f->left), aspect, 1e-5);
    }
    EXPECT_EQ(w->scales[0], 1.0f);
    EXPECT_EQ(w->scales[1], 1.0f);
  }
}

TEST_F(ShopWinTest, ActivatingThePreviewNeverChangesTheEditingWindow) {
  UseWindow(kShopWinSection, -2, 2, 2, -2);
  ASSERT_EQ(ShopGetCurrentPort(), Port(kShopWinSection));
  ShopShape* shape = ShopGetCurrentShape();
  ShopActivateWindow(Port(kShopWinPreview), true);
  EXPECT_EQ(ShopGetCurrentPort(), Port(kShopWinSection));
  EXPECT_EQ(ShopGetCurrentShape(), shape);
  // The first port is the one being activated and the second the one being left.
  ShopSwapActiveWindow(Port(kShopWinPreview), Port(kShopWinSection));
  // Swapping to the preview deactivates the editing window's shapes but it
  // stays the current editing window.
  EXPECT_EQ(ShopGetCurrentPort(), Port(kShopWinSection));
  EXPECT_FALSE(ShopGetSectionShape()->flags & kShopShapeActive);
}

TEST_F(ShopWinTest, CurrentWindowTakesShapesAndScaleByMode) {
  struct Case {
    int16_t mode;
    int which;
    ShopShape* shape;
    ShopShape* partner;
    int scale;
  };
  // The last column is the index into the record's scales. It depends on the mode as well as the
  // window: the section uses scale 1 in skin mode but scale 0 in extrusion mode.
  const Case cases[] = {
      {kShopModeLathe, kShopWinFirst, ShopGetProfileShape(), nullptr, 0},
      {kShopModeSkin, kShopWinFirst, ShopGetProfileShape(), ShopGetProfilePartner(), 1},
      {kShopModeSkin, kShopWinSecond, ShopGetSecondShape(), ShopGetSecondPartner(), 0},
      {kShopModeSkin, kShopWinSection, ShopGetSectionShape(), nullptr, 1},
      {kShopModeExtrusion, kShopWinSection, ShopGetSectionShape(), nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " window " << c.which);
    ShopSetWindowsMode(c.mode);
    ShopWindowRec* w = ShopGetWindowRec(c.which);
    // The two scales differ, so taking the wrong one shows in the view scale.
    w->scales[0] = 0.5f;
    w->scales[1] = 2.0f;
    ShopActivateWindow(Port(c.which), true);
    EXPECT_EQ(ShopGetCurrentShape(), c.shape);
    EXPECT_EQ(ShopGetCurrentPartner(), c.partner);
    EXPECT_TRUE(c.shape->flags & kShopShapeActive);
    if (c.partner) {
      EXPECT_TRUE(c.partner->flags & kShopShapeActive);
    }
    EXPECT_EQ(ShopGetViewScale(), w->scales[c.scale]);
    // Compares addresses: the current world window is the record's own, not a copy, so edits to
    // one are seen through the other.
    EXPECT_EQ(ShopGetCurrentWorldWindow(), &w->world);
    // Clears the active flags again, so that a later case with the same shape cannot pass on a
    // flag left over from this one.
    ShopActivateWindow(Port(c.which), false);
    EXPECT_FALSE(c.shape->flags & kShopShapeActive);
  }
}

TEST_F(ShopWinTest, ResizingKeepsTheWorldPointOfTheOldCentreAtTheNewCentre) {
  UseWindow(kShopWinSection, -2, 2, 2, -2);
  ShopWindowRec* w = ShopGetWindowRec(kShopWinSection);
  // The placement the mapping uses differs from the port, so that the move
  // is visible.
  w->placement[ShopGetWindowsMode()] = RECT{0, 0, 100, 100};
  const RECT previous{0, 0, 60, 40};
  // ShopScreenToWorld converts by the current mapping, which has to be set again after the
  // placement was replaced above.
  ShopSetMapping(&w->world, &w->placement[ShopGetWindowsMode()]);
  const POINT oldCentre = ShopRectCentre(&previous);
  // The old centre is (30, 20). With 100 pixels across 4 world units that is about x = -2 + 1.2 =
  // -0.8 and y = 2 - 0.8 = 1.2.
  const Vec2 before = ShopScreenToWorld(oldCentre.x, oldCentre.y);
  ShopWindowResized(Port(kShopWinSection), &previous);
  const POINT newCentre = ShopRectCentre(&Port(kShopWinSection)->portRect);
  // The mapping is not set again here, so this also requires the resize to have renewed it; under
  // the old one the port's centre would be another world point.
  const Vec2 after = ShopScreenToWorld(newCentre.x, newCentre.y);
  EXPECT_NEAR(after.x, before.x, 1e-4);
  EXPECT_NEAR(after.y, before.y, 1e-4);
  // The preview window is left alone.
  const FRect world = ShopGetWindowRec(kShopWinPreview)->world;
  ShopWindowResized(Port(kShopWinPreview), &previous);
  EXPECT_EQ(ShopGetWindowRec(kShopWinPreview)->world.left, world.left);
}

TEST_F(ShopWinTest, OpeningInLatheModeTakesTheProfileOutOfPointMode) {
  // The flag is set beforehand, so that finding it clear after the opening shows that the opening
  // cleared it.
  ShopGetProfileShape()->flags |= kShopShapePointMode;
  ShopOpen(nullptr, kShopModeLathe);
  EXPECT_EQ(ShopGetCurrentPort(), Port(kShopWinFirst));
  EXPECT_FALSE(ShopGetProfileShape()->flags & kShopShapePointMode);
  EXPECT_TRUE(ShopGetProfileShape()->flags & kShopShapeActive);
  ShopClose(nullptr);
}

TEST_F(ShopWinTest, ResetScaleAndCentreView) {
  // The window is 4 by 4 about (3, 1). Going from scale 0.5 to 1 doubles it to 8 by 8, and since
  // the centre is away from zero, the centring afterwards has a real distance to move.
  UseWindow(kShopWinSection, 1, 3, 5, -1);
  ShopSetViewScale(0.5f);
  ShopResetScale();
  EXPECT_EQ(ShopGetViewScale(), 1.0f);
  const FRect* w = ShopGetCurrentWorldWindow();
  // Twice the size about the port's centre.
  EXPECT_NEAR(w->right - w->left, 8.0f, 1e-4);
  EXPECT_NEAR(w->top - w->bottom, 8.0f, 1e-4);
  ShopCentreView();
  EXPECT_NEAR(ShopGetCurrentWorldWindow()->left + ShopGetCurrentWorldWindow()->right, 0.0f, 1e-4);
}

TEST_F(ShopWinTest, ClosingSavesTheModesWorldWindowsAndPlacements) {
  ShopOpen(nullptr, kShopModeSkin);
  EXPECT_EQ(ShopGetWindowsMode(), kShopModeSkin);
  const int used[] = {kShopWinFirst, kShopWinSecond, kShopWinSection};
  // Each window gets a left edge of its own, -1 less its index, so records saved under the wrong
  // window would be noticed.
  for (int w : used) ShopGetWindowRec(w)->world = FRect{-1.0f - (float)w, 1, 1, -1};
  const FRect lathe = ShopGetWindowRec(kShopWinFirst)->saved[kShopModeLathe];
  ShopSetCancelled(true);
  ShopClose(nullptr);
  for (int w : used) {
    SCOPED_TRACE(w);
    const ShopWindowRec* rec = ShopGetWindowRec(w);
    EXPECT_EQ(rec->saved[kShopModeSkin].left, -1.0f - (float)w);
    RECT window;
    // The saved placement is expected to follow the window's real position on the screen, so it is
    // compared with what the window system reports.
    GetWindowRect(Window(w), &window);
    EXPECT_EQ(rec->placement[kShopModeSkin].left, window.left);
    EXPECT_EQ(rec->placement[kShopModeSkin].right - rec->placement[kShopModeSkin].left, kSize);
  }
  // Another mode's record is left alone.
  EXPECT_EQ(ShopGetWindowRec(kShopWinFirst)->saved[kShopModeLathe].left, lathe.left);
  // Opening again takes the saved world windows.
  ShopOpen(nullptr, kShopModeSkin);
  EXPECT_EQ(ShopGetWindowRec(kShopWinSecond)->world.left, -1.0f - (float)kShopWinSecond);
  ShopSetCancelled(true);
  ShopClose(nullptr);
}

TEST_F(ShopWinTest, RulerMarksFollowTheMouseAndAreTakenAway) {
  UseWindow(kShopWinSection, -2, 2, 2, -2);
  // The rulers are drawn before the pixels are kept, so that later differences come from the marks
  // alone.
  ShopDrawWindow(Port(kShopWinSection), false);
  const std::vector<COLORREF> before = Pixels(kShopWinSection);
  const POINT at = ShopWorldToScreen(0.5f, -0.5f);
  ShopTrackRulerMarks(0.5f, -0.5f);
  EXPECT_TRUE(ShopRulerMarksShown());
  EXPECT_EQ(ShopGetRulerMarks().x, at.x);
  EXPECT_EQ(ShopGetRulerMarks().y, at.y);
  // A mark in each ruler.
  EXPECT_NE(PixelAt(Window(kShopWinSection), at.x, 7), before[7 * kSize + at.x]);
  EXPECT_NE(PixelAt(Window(kShopWinSection), 7, at.y), before[at.y * kSize + 7]);
  ShopTrackRulerMarks(1.0f, -1.0f);
  EXPECT_EQ(PixelAt(Window(kShopWinSection), at.x, 7), before[7 * kSize + at.x]);
  // Marks are kept inside the rulers' reach of the editing area.
  ShopTrackRulerMarks(-50.0f, 50.0f);
  EXPECT_EQ(ShopGetRulerMarks().x, 15);
  EXPECT_EQ(ShopGetRulerMarks().y, 15);
  ShopEraseRulerMarks();
  EXPECT_FALSE(ShopRulerMarksShown());
  // With no marks shown the position reads -1, which no kept mark can have.
  EXPECT_EQ(ShopGetRulerMarks().x, -1);
  EXPECT_EQ(Pixels(kShopWinSection), before);
}

}  // namespace
