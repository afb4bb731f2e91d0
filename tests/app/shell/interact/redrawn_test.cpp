// The objects' screen rectangles in a view follow what moved its picture
// without an edit of the object: a click in the time line's ruler, the pan
// tool, and each frame of real-time play.  A press picks by them, the
// move's redraw clears the rectangle the object had, and the play's drawing
// culls by them; a stale one missed the object where it was drawn (the
// press did nothing, a move left its old picture, and an object the keys
// brought into the view was not drawn while it played).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/edit/tlwin.h"
#include "app/edit/vwcamera.h"
#include "app/edit/vwdrag.h"
#include "app/edit/vwredraw.h"
#include "app/edit/vwwindows.h"
#include "app/shell/sceneframe.h"
#include "engine/keys.h"
#include "engine/selection.h"
#include "engine/window2d.h"
#include "mac/toolpal.h"
#include "platform/gdi/surface.h"
#include "platform/user/winuser.h"
#include "render/camera.h"
#include "render/view.h"
#include "scene/movsettings.h"
#include "scene/renderhooks.h"
#include "scene/undo.h"
#include "tests/app/shell/commands/cmdfixture.h"
#include "tests/app/shell/interact/dragscript.h"

namespace cmdtest {
namespace {

// The tools of the palette the test uses.
constexpr int16_t kToolMove = 0;
constexpr int16_t kToolPan = 10;
constexpr int16_t kToolExtrude = 8;

// The camera tools' mouse: a button held for a number of reads, the mouse
// always 30 pixels right of where the cursor was last put.
int32_t gDownReads = 0;
int32_t gMouseX = 0;
int32_t ButtonHeld() { return gDownReads-- > 0 ? 1 : 0; }
void MouseAt(int32_t* h, int32_t* v) {
  *h = gMouseX + 30;
  *v = 300;
}
void PutMouseAt(int32_t h, int32_t) { gMouseX = h; }

// Each playback frame of the view's window, as the window shows it after
// the program's playback drawing.
int32_t (*gProgramPlayback)(View3D*) = nullptr;
HWND gPlayWindow = nullptr;
std::vector<std::vector<uint32_t>> gPlayFrames;
int32_t NotedPlayback(View3D* v) {
  const int32_t r = gProgramPlayback ? gProgramPlayback(v) : 0;
  GdiSurface s{};
  if (UserGetWindowSurface(gPlayWindow, &s, nullptr)) {
    std::vector<uint32_t> frame;
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) frame.push_back(s.pixels[size_t(y) * size_t(s.stride / 4) + size_t(x)] & 0xFFFFFFu);
    gPlayFrames.push_back(std::move(frame));
  }
  return r;
}

class RedrawnPickTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    if (HasFatalFailure()) return;
    InstallDragScript();
    VwGetCurrentView(&view_);
    ASSERT_NE(view_, nullptr);
    ASSERT_NE(VwGetWindow(view_), nullptr);
    window_ = VwGetWindow(view_)->window;
    ASSERT_NE(window_, nullptr);
    gVwCameraHooks.buttonDown = ButtonHeld;
    gVwCameraHooks.mousePosition = MouseAt;
    gVwCameraHooks.setMousePosition = PutMouseAt;
  }
  void TearDown() override {
    gVwDragHooks = VwDragHooks{};
    gVwCameraHooks.buttonDown = nullptr;
    gVwCameraHooks.mousePosition = nullptr;
    gVwCameraHooks.setMousePosition = nullptr;
    CommandTest::TearDown();
  }
  // A press with the tool at the client point, the drag script's path
  // followed while the button is held.
  void Press(int16_t tool, POINT at) {
    TbSetMenusDirty();  // the palette takes tools
    TbSetCurrentTool(tool);
    gAt = 0;
    gPolls = 0;
    ::SendMessageA(window_, WM_LBUTTONDOWN, 0, MAKELPARAM(at.x, at.y));
    ::SendMessageA(window_, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    Pump();
  }
  // Where the view draws the object's origin, in its window's client area.
  POINT DrawnAt(const SceneObject* o) {
    VwMakeViewCurrent(view_);
    Mat4 m{};
    EngGetViewMatrix(&m);
    const Vec3 origin{o->world.m[12], o->world.m[13], o->world.m[14]};
    Point4 drawn{};
    EngProjectVertex(&origin, &m, &drawn);
    EXPECT_GT(drawn.w, 0.0f);
    const int32_t pixel = EngWorldToScreenPoint(Vec2{drawn.x / drawn.w, drawn.y / drawn.w});
    return POINT{EngPointH(pixel) - view_->rect.left, EngPointV(pixel) - view_->rect.top};
  }
  // A click in the time line's ruler at time t (its lower band).
  void RulerClick(float t) {
    HWND dialog = TlGetDialogWindow();
    ASSERT_NE(dialog, nullptr);
    const int32_t x = TlTimeToX(t, TlGetNamesWidth() + 7);
    ::SendMessageA(dialog, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 75));
    ::SendMessageA(dialog, WM_LBUTTONUP, 0, MAKELPARAM(x, 75));
    Pump();
    ASSERT_NEAR(EngGetCurrentTime(), t, 0.05f);
  }
  // A move-tool drag of 20 pixels down from where the object is drawn,
  // nothing selected: the object is picked there and moves.
  void ExpectMovedWhereDrawn(SceneObject* o) {
    // A press in the view's empty corner first: nothing is selected, so the
    // press on the object has to find it (a selected object's handles are
    // found from its matrix).
    gPath.clear();
    Press(kToolMove, POINT{2, 20});
    ASSERT_EQ(EngGetSelected(1), nullptr);
    const POINT at = DrawnAt(o);
    const Vec3 before = o->transform.position;
    gPath = {{at.x, at.y + 10}, {at.x, at.y + 20}, {at.x, at.y + 20}};
    Press(kToolMove, at);
    EXPECT_EQ(EngGetSelected(1), o);
    const Vec3 after = o->transform.position;
    EXPECT_GT(std::fabs(after.x - before.x) + std::fabs(after.y - before.y) + std::fabs(after.z - before.z), 0.01f)
        << "the press where the object is drawn did not move it";
  }
  SceneObject* MakeObject() {
    RECT client{};
    ::GetClientRect(window_, &client);
    Press(kToolExtrude, POINT{client.right / 2, client.bottom / 2});
    SceneObject* made = EngGetSelected(1);
    EXPECT_NE(made, nullptr);
    return made;
  }
  View3D* view_ = nullptr;
  HWND window_ = nullptr;
};

// Keyed at 0 s where it was made and at 1 s 40 pixels to the right; the
// ruler back at 0 s draws it at its first place, where the press finds it.
TEST_F(RedrawnPickTest, AfterTheTimeLineMovedItWithItsKeys) {
  SceneObject* o = MakeObject();
  ASSERT_NE(o, nullptr);
  Command(32901);  // the time line
  RulerClick(1.0f);
  const POINT first = DrawnAt(o);
  gPath = {{first.x + 20, first.y}, {first.x + 40, first.y}, {first.x + 40, first.y}};
  Press(kToolMove, first);
  const POINT second = DrawnAt(o);
  ASSERT_GT(std::abs(second.x - first.x), 20) << "the drag at 1 s did not move the object";
  RulerClick(0.0f);
  const POINT back = DrawnAt(o);
  ASSERT_LE(std::abs(back.x - first.x) + std::abs(back.y - first.y), 2) << "0 s does not draw it at its first place";
  ExpectMovedWhereDrawn(o);
  // Undo takes the last move back at its time.
  const Vec3 moved = o->transform.position;
  Command(kUndoMenuUndo);
  EXPECT_NE(o->transform.position.y, moved.y);
}

// The pan tool moves the view's eye sideways: the object is drawn
// elsewhere in the view, and is found there.
TEST_F(RedrawnPickTest, AfterThePanToolMovedTheView) {
  SceneObject* o = MakeObject();
  ASSERT_NE(o, nullptr);
  const POINT before = DrawnAt(o);
  RECT client{};
  ::GetClientRect(window_, &client);
  gDownReads = 12;
  gMouseX = 5000;
  Press(kToolPan, POINT{client.right / 4, client.bottom / 4});
  const POINT after = DrawnAt(o);
  ASSERT_GT(std::abs(after.x - before.x) + std::abs(after.y - before.y), 20) << "the pan did not move the picture";
  ExpectMovedWhereDrawn(o);
}

// Keyed outside the view at 0 s (moved there with the move tool) and at its
// first place in the middle at 1 s: Render > Play draws it in the view in
// the frames where it has come in, not only the frames before it.
TEST_F(RedrawnPickTest, PlayDrawsAnObjectTheKeysBringIntoTheView) {
  SceneObject* o = MakeObject();
  ASSERT_NE(o, nullptr);
  Command(32901);  // the time line
  RulerClick(1.0f);
  ASSERT_EQ(EngSetKeyAtCurrentTime(o, kKeyAllChannels), 0);
  RulerClick(0.0f);
  RECT client{};
  ::GetClientRect(window_, &client);
  const POINT middle = DrawnAt(o);
  gPath = {{middle.x + client.right / 2, middle.y}, {middle.x + client.right, middle.y},
           {middle.x + client.right, middle.y}};
  Press(kToolMove, middle);
  ASSERT_GT(DrawnAt(o).x, client.right) << "the drag did not take the object out of the view";
  MovSetRangeMode(4);
  MovSetCustomStart(0.0f);
  MovSetCustomEnd(1.0f);
  gProgramPlayback = gRenderHooks.redrawPlayback;
  gPlayWindow = window_;
  gPlayFrames.clear();
  gRenderHooks.redrawPlayback = NotedPlayback;
  Command(32791);  // Render > Play
  gRenderHooks.redrawPlayback = gProgramPlayback;
  ASSERT_GT(gPlayFrames.size(), 4u);
  // The first frame shows the view without the object; the last ones (it
  // stands in the middle at 1 s) show it.
  const std::vector<uint32_t>& first = gPlayFrames.front();
  const std::vector<uint32_t>& last = gPlayFrames[gPlayFrames.size() - 2];
  ASSERT_EQ(first.size(), last.size());
  size_t changed = 0;
  for (size_t i = 0; i < first.size(); ++i) changed += first[i] != last[i];
  EXPECT_GT(changed, 20u) << "the object the keys brought into the view was not drawn";
}

}  // namespace
}  // namespace cmdtest
