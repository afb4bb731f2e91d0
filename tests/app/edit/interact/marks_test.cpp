// The selection marks: recording in the inverting pen mode, the blink on
// the stepped clock, hiding, and the hub listener's answers.
#include <cstdlib>
#include <vector>

#include "interactfixture.h"
#include "mac/pens.h"
#include "mac/shapes.h"
#include "mac/pictures.h"
#include "render/viewmap.h"
#include "scene/objmenu.h"

namespace {

using itest::InteractTest;

class MarksTest : public InteractTest {
 protected:
  void SetUp() override {
    InteractTest::SetUp();
    view_ = MakeView(64, 64);
    square_ = Square();
  }
  View3D* view_ = nullptr;
  SceneObject* square_ = nullptr;
};

// The pen modes a picture sets, in order.
std::vector<int32_t> PenModes(Picture p) {
  std::vector<int32_t> modes;
  DrawOp** ops = TbPictureOps(p);
  for (int32_t i = 0; ops && i < TbPictureOpCount(p); ++i)
    if (auto* m = dynamic_cast<PenModeOp*>(ops[i])) modes.push_back(m->mode_);
  return modes;
}

TEST_F(MarksTest, RecordedInTheInvertingModeAndShownAtTheNextIdleCall) {
  ASSERT_TRUE(view_);
  EngSelectObject(square_);
  VwUpdateSelectionMarks();
  Picture p = VwMarksPicture();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(VwMarksWindow(), view_->port);
  const std::vector<int32_t> modes = PenModes(p);
  ASSERT_GE(modes.size(), 2u);
  EXPECT_EQ(modes.front(), 7);
  EXPECT_EQ(modes.back(), 13);
  EXPECT_EQ(VwMarksShown(), 0);
  EXPECT_EQ(VwMarksLastBlink(), 999u);

  const std::vector<uint32_t> unmarked = WindowPixels(view_);
  VwBlinkSelectionMarks();
  EXPECT_EQ(VwMarksShown(), 1);
  EXPECT_NE(WindowPixels(view_), unmarked);  // the edges are drawn

  // Toggles only more than 200 ms after the last blink.
  KernelClockAdvance(200);
  VwBlinkSelectionMarks();
  EXPECT_EQ(VwMarksShown(), 1);
  KernelClockAdvance(1);
  VwBlinkSelectionMarks();
  EXPECT_EQ(VwMarksShown(), 0);
  EXPECT_EQ(WindowPixels(view_), unmarked);
}

int Brightness(uint32_t pixel) {
  const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
  return (r * 299 + g * 587 + b * 114) / 1000;
}

RGBColor Colour16(uint32_t rgb) {
  return RGBColor{(uint16_t)(((rgb >> 16) & 0xFF) * 257), (uint16_t)(((rgb >> 8) & 0xFF) * 257),
                  (uint16_t)((rgb & 0xFF) * 257)};
}

// Whatever the object's colour and the background, the marks' on phase
// shows it: every pixel of its drawing changes by half the brightness range
// or more, and beside each lies a marked pixel as far from the background;
// the off phase gives the window back.  Inverting by white left mid grey as
// it was and turned a white square on black into black (it vanished).
TEST_F(MarksTest, TheOnPhaseStandsOffFromAnyObjectColourAndBackground) {
  ASSERT_TRUE(view_);
  const struct {
    uint32_t object, background;
  } cases[] = {{0xFFFFFF, 0x000000}, {0x808080, 0x000000}, {0x808080, 0x7F7F7F}, {0x000000, 0xFFFFFF},
               {0xFFFF00, 0x202020}, {0x7F7F7F, 0xFFFFFF}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.object);
    // The window painted as a view draws the square: its background, the
    // edges in the object's colour.
    SetPort(view_->port);
    const RGBColor back = Colour16(c.background), edge = Colour16(c.object);
    RGBForeColor(&back);
    PaintRect(&view_->port->portRect);
    EngSetDisplaySettings(&view_->display);
    RndSetupViewMapping(view_->rect, view_->kind);
    RGBForeColor(&edge);
    VwDrawObjectMarks(square_);
    ForeColor(blackColor);
    const std::vector<uint32_t> off = WindowPixels(view_);

    EngSelectObject(square_);
    VwUpdateSelectionMarks();
    ASSERT_EQ(VwToggleSelectionMarks(), 1);
    const std::vector<uint32_t> on = WindowPixels(view_);
    const RECT& r = view_->port->portRect;
    const int w = r.right - r.left, h = r.bottom - r.top;
    ASSERT_EQ(off.size(), size_t(w) * size_t(h));
    size_t drawn = 0, faint = 0, lost = 0;
    for (int y = 1; y < h - 1; ++y)
      for (int x = 1; x < w - 1; ++x) {
        const size_t i = size_t(y) * size_t(w) + size_t(x);
        if ((off[i] & 0xFFFFFF) != c.object) continue;
        ++drawn;
        faint += std::abs(Brightness(on[i]) - Brightness(off[i])) < 128;
        bool seen = false;
        for (int dy = -1; dy <= 1 && !seen; ++dy)
          for (int dx = -1; dx <= 1 && !seen; ++dx)
            seen = std::abs(Brightness(on[i + size_t(dy * w + dx)]) - Brightness(c.background)) >= 100;
        lost += !seen;
      }
    ASSERT_GT(drawn, 0u);
    EXPECT_EQ(faint, 0u) << "of " << drawn;
    EXPECT_EQ(lost, 0u) << "of " << drawn;
    EXPECT_EQ(VwToggleSelectionMarks(), 0);
    EXPECT_EQ(WindowPixels(view_), off);
    VwDisposeSelectionMarks();
    EngClearSelection();
  }
}

TEST_F(MarksTest, HideErasesEveryPixelAndTheNextIdleCallShowsAgain) {
  ASSERT_TRUE(view_);
  EngSelectObject(square_);
  VwUpdateSelectionMarks();
  const std::vector<uint32_t> unmarked = WindowPixels(view_);
  VwBlinkSelectionMarks();
  ASSERT_EQ(VwMarksShown(), 1);
  VwHideSelectionMarks();
  EXPECT_EQ(VwMarksShown(), 0);
  EXPECT_EQ(VwMarksLastBlink(), 999u);
  EXPECT_EQ(WindowPixels(view_), unmarked);
  // No 200 ms wait after a hide.
  VwBlinkSelectionMarks();
  EXPECT_EQ(VwMarksShown(), 1);
  VwHideSelectionMarks();
  EXPECT_EQ(WindowPixels(view_), unmarked);
}

TEST_F(MarksTest, ListenerFollowsTheSelectionAndKeysOfSelectedObjects) {
  ASSERT_TRUE(view_);
  ASSERT_EQ(VwRegisterListeners(), 0);
  SceneObject* other = Square();
  EngSelectObject(square_);
  VwUpdateSelectionMarks();
  VwBlinkSelectionMarks();
  ASSERT_NE(VwMarksLastBlink(), 999u);

  // A key added to an unselected object leaves the marks (no rebuild, so
  // the blink tick stays).
  struct { SceneObject* object; } keyOfOther{other}, keyOfSquare{square_};
  EXPECT_EQ(NtfBroadcast(14, &keyOfOther), 0);
  EXPECT_NE(VwMarksLastBlink(), 999u);
  EXPECT_EQ(VwMarksShown(), 1);
  // One on the selected object rebuilds them (hidden, tick 999).
  EXPECT_EQ(NtfBroadcast(14, &keyOfSquare), 0);
  EXPECT_EQ(VwMarksLastBlink(), 999u);
  EXPECT_NE(VwMarksPicture(), nullptr);

  // Clearing the selection removes them at once.
  const std::vector<uint32_t> unmarked = WindowPixels(view_);
  VwBlinkSelectionMarks();
  ASSERT_EQ(VwMarksShown(), 1);
  EngClearSelection();
  EXPECT_EQ(NtfBroadcast(7, nullptr), 0);
  EXPECT_EQ(VwMarksPicture(), nullptr);
  EXPECT_EQ(WindowPixels(view_), unmarked);
}

int32_t gLaterHeard = 0;

TEST_F(MarksTest, WhileAViewIsDrawnTheStopBitIsSetAndLaterListenersStillHear) {
  ASSERT_TRUE(view_);
  ASSERT_EQ(VwRegisterListeners(), 0);
  gLaterHeard = 0;
  for (int16_t e : {4, 7, 14, 15, 16})
    NtfAddListener(e, [](int16_t, void*) -> int32_t { ++gLaterHeard; return 0; });
  EngSelectObject(square_);
  VwUpdateSelectionMarks();
  VwBlinkSelectionMarks();
  const uint32_t tick = VwMarksLastBlink();

  TbSetModeFlags(MODE_VIEW_DRAWING, 1);
  struct { SceneObject* object; } key{square_};
  int expected = 0;
  for (int16_t e : {4, 7, 14, 15, 16}) {
    TbSetModeFlags(MODE_STOP_REQUEST, 0);
    EXPECT_EQ(NtfBroadcast(e, &key), 0) << e;
    EXPECT_TRUE(TbTestModeFlags(MODE_STOP_REQUEST)) << e;
    EXPECT_EQ(gLaterHeard, ++expected) << e;
  }
  // Nor does a direct rebuild touch the marks.
  TbSetModeFlags(MODE_STOP_REQUEST, 0);
  VwUpdateSelectionMarks();
  EXPECT_TRUE(TbTestModeFlags(MODE_STOP_REQUEST));
  EXPECT_EQ(VwMarksLastBlink(), tick);
  TbSetModeFlags(MODE_VIEW_DRAWING | MODE_STOP_REQUEST, 0);
}

TEST_F(MarksTest, NothingSelectedDisposesAndTheMenuToggleFlipsTheLinks) {
  ASSERT_TRUE(view_);
  EditInstallMarksHooks();
  EngSelectObject(square_);
  VwUpdateSelectionMarks();
  ASSERT_NE(VwMarksPicture(), nullptr);
  ASSERT_TRUE(gObjMenuHooks.toggleManipulation);
  gObjMenuHooks.toggleManipulation();
  EXPECT_EQ(VwGetShowLinks(), 1);
  EXPECT_NE(VwMarksPicture(), nullptr);
  gObjMenuHooks.toggleManipulation();
  EXPECT_EQ(VwGetShowLinks(), 0);
  EngClearSelection();
  VwUpdateSelectionMarks();
  EXPECT_EQ(VwMarksPicture(), nullptr);
  gObjMenuHooks.toggleManipulation = nullptr;
  gVwHooks.rebuildMarks = nullptr;
}

}  // namespace

namespace {

// A view disposed of while its marks exist: the next blink touches no freed
// port and drops the picture.
TEST_F(MarksTest, AViewDisposedOfTakesItsMarksAlong) {
  ASSERT_TRUE(view_);
  EngSelectObject(square_);
  VwUpdateSelectionMarks();
  VwBlinkSelectionMarks();
  ASSERT_EQ(VwMarksShown(), 1);
  EngSetViewList(nullptr);
  View3D* v = view_;
  views_.clear();
  VwDisposeView(&v);
  VwHideSelectionMarks();
  KernelClockAdvance(500);
  VwBlinkSelectionMarks();
  EXPECT_EQ(VwMarksPicture(), nullptr);
  EXPECT_EQ(VwMarksShown(), 0);
}

}  // namespace
