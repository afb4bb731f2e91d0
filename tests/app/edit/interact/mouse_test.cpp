// A press in a view: the unit square, placing new objects under the point,
// the creation tools with their undo, double clicks and picking.
#include <cmath>

#include "app/edit/undorec.h"
#include "interactfixture.h"
#include "render/camera.h"

namespace {

using itest::InteractTest;
using itest::SetPath;

// The hooks set in SetUp are lambdas without captures, so what they answer and what they record
// lives at file scope. SetUp resets each of these, so no test starts from what another left.
int16_t gTool = 0;
int32_t gResets = 0;
SceneObject* gUnderPoint = nullptr;
int32_t gHandleHit = 0;
std::vector<std::pair<char, SceneObject*>> gDialogs;  // 'L' light, 'I' info
int32_t gControls = 0;

class MouseTest : public InteractTest {
 protected:
  void SetUp() override {
    // The base goes first: it assigns a fresh VwMouseHooks, which would wipe hooks set before it,
    // and registers the window class MakeView needs.
    InteractTest::SetUp();
    view_ = MakeView(64, 64);
    gTool = 0;
    gResets = 0;
    gUnderPoint = nullptr;
    gHandleHit = 0;
    gDialogs.clear();
    gControls = 0;
    gVwMouseHooks.currentTool = [] { return gTool; };
    gVwMouseHooks.resetTool = [] { ++gResets; };
    gVwMouseHooks.pickObjectAt = [](int16_t, int16_t, uint8_t) { return gUnderPoint; };
    // A hit names the x axis as the face, and a miss leaves faces unwritten. The Shift drag
    // further down is limited to x because of this.
    gVwMouseHooks.pickObjectHandle = [](int16_t, int16_t, SceneObject*, int16_t* faces) {
      if (gHandleHit) *faces = kManipAxisX;
      return gHandleHit;
    };
    gVwMouseHooks.lightDialog = [](SceneObject* o) {
      gDialogs.push_back({'L', o});
      return 1;
    };
    gVwMouseHooks.objectInfoDialog = [](SceneObject* o) {
      gDialogs.push_back({'I', o});
      return 1;
    };
    gVwMouseHooks.cameraControl = [](GrafPort*, int32_t, int32_t, int32_t, int32_t) { ++gControls; };
  }
  // The press falls on (32, 32), the middle of the 64 by 64 view, so a drag path is read as
  // offsets from there. A secondFlag of 1 stands for the double click.
  void Press(int32_t secondFlag = 0, int32_t modifiers = 0, int32_t part = 0) {
    VwMouseEvent e{0, 32, 32, modifiers};
    VwMouseDown(&e, secondFlag, part);
  }
  int32_t SceneCount() {
    int32_t n = 0;
    EngCountObjects(EngGetSceneRoot(), &n);
    return n;
  }
  View3D* view_ = nullptr;
};

// The square has the view's larger side and is centred on it, with y growing upwards. In a 300 by
// 200 view it reaches 50 above and below, so the bottom edge (v = 200) lies 50 of 300 up, which is
// 1/6. The last case shows that the rectangle's own origin is taken off first: (110, 20) is its
// top right corner and gives (1, 1).
TEST_F(MouseTest, UnitSquareOfTheLargerSide) {
  struct Case {
    RECT rect;
    int h, v;
    float x, y;
  } cases[] = {
      {{0, 0, 300, 200}, 150, 100, 0.5f, 0.5f},
      {{0, 0, 300, 200}, 0, 200, 0.0f, 1.0f / 6},
      {{0, 0, 200, 300}, 0, 150, 50.0f / 300, 0.5f},  // square's left 50 left of the view
      {{10, 20, 110, 120}, 110, 20, 1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    float x = -1, y = -1;
    VwPointToUnitSquare(c.h, c.v, &c.rect, &x, &y);
    EXPECT_NEAR(x, c.x, 1e-6) << c.h << "," << c.v;
    EXPECT_NEAR(y, c.y, 1e-6) << c.h << "," << c.v;
  }
}

// The new object lies 9 beyond the projection plane and is drawn exactly
// where the point is: projected through the view's own matrix it lands on
// the window point again (in perspective too, where the spread is the eye
// distance's, not a fixed 9).
TEST_F(MouseTest, NewObjectsLieAtDepthNineUnderThePoint) {
  struct Case {
    float distance;  // 0: parallel
    float x, y;
  } cases[] = {{0, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, {1.0f, 0.2f, 0.7f}, {3.0f, 0.9f, 0.1f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    // The parallel case has to stay first, as nothing in the loop turns the perspective camera off
    // again.
    if (c.distance > 0) {
      UsePerspectiveCamera(8.0f, 35.0f);
      EngSetViewDistance(c.distance);
    }
    CameraWindow w;
    EngGetViewWindow(&w);
    SceneObject* o = ObjCreateAtPoint(kObjSphere, c.x, c.y);
    ASSERT_NE(o, nullptr);
    Mat4 camera{}, view{};
    EngCameraMatrix(&camera);
    EngGetViewMatrix(&view);
    Point4 depth{}, drawn{};
    Vec3TransformPoint(&o->transform.position, &camera, &depth);
    EXPECT_NEAR(depth.z, 9.0f, 1e-4);
    EngProjectVertex(&o->transform.position, &view, &drawn);
    ASSERT_GT(drawn.w, 0.0f);
    // After the divide by w the point must lie at the same fraction of the camera window: x runs
    // from left to right and y from bottom to top, so 0.2 means a fifth of the width from the left
    // edge.
    EXPECT_NEAR(drawn.x / drawn.w, w.left + (w.right - w.left) * c.x, 1e-4);
    EXPECT_NEAR(drawn.y / drawn.w, w.bottom + (w.top - w.bottom) * c.y, 1e-4);
    EXPECT_EQ(o->transform.size.x, 1.0f);
    EXPECT_EQ(o->transform.size.z, 1.0f);
    EngDeleteObjectChain(o);
  }
}

TEST_F(MouseTest, CreationToolsMakeTheirTypesWithOneUndo) {
  ASSERT_TRUE(view_);
  Square();  // a scene to create in
  const struct {
    int16_t tool, type;
    int32_t pickSwitch;
  } cases[] = {{8, kObjExtrude, 0}, {9, kObjLathe, 1}, {14, kObjLight, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool);
    // Emptied for each case, so that the count of 1 below is this press's creation alone and
    // UndoUndo takes back just that object.
    UndoReset();
    gResets = 0;
    gTool = c.tool;
    const int32_t count = SceneCount();
    Press();
    ASSERT_EQ(SceneCount(), count + 1);
    SceneObject* made = EngGetSelected(1);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->type, c.type);
    EXPECT_EQ(UndoCount(), 1);
    EXPECT_EQ(UndoLastKind(), 12);
    EXPECT_EQ(gResets, 1);
    // The lathe leaves the switch at 1, and the light case that follows expects 0, so the value
    // must not carry over from one creation to the next.
    EXPECT_EQ(VwPickSelectionSwitch(), c.pickSwitch);
    UndoUndo();
    EXPECT_EQ(SceneCount(), count);
  }
}

TEST_F(MouseTest, AHeldLightToolSizesTheNewLight) {
  ASSERT_TRUE(view_);
  Square();
  gTool = kToolLight;
  // From the press at (32, 32) the end point is 18 right and 12 up, together the 30. It is
  // repeated because each point keeps the button down for one poll, which gives the drag further
  // polls after the mouse has arrived.
  SetPath({{40, 30}, {50, 20}, {50, 20}, {50, 20}});  // 30 pixels right + up
  Press();
  SceneObject* light = EngGetSelected(1);
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(light->type, kObjLight);
  EXPECT_GT(light->transform.scale.x, 1.2f);
  EXPECT_EQ(UndoCount(), 1);  // the creation alone
  UndoUndo();
  EXPECT_EQ(EngSelectionCount(), 0);
}

TEST_F(MouseTest, DoubleClicksOpenTheDialogOfTheObject) {
  ASSERT_TRUE(view_);
  SceneObject* a = Square();
  SceneObject* b = Square();
  // Empty space: nothing opens and the selection stays.
  EngSelectObject(a);
  Press(1);
  EXPECT_TRUE(gDialogs.empty());
  EXPECT_TRUE(EngIsSelected(a));

  gUnderPoint = b;
  Press(1);
  Press(1, kVwModAlt);
  // The type is overwritten in place for this one press: Alt gave the light dialog for the same
  // object a moment ago and must give the info dialog now.
  b->type = kObjSkin;
  Press(1, kVwModAlt);
  b->type = kObjSquare;
  ASSERT_EQ(gDialogs.size(), 3u);
  EXPECT_EQ(gDialogs[0], std::make_pair('I', b));
  EXPECT_EQ(gDialogs[1], std::make_pair('L', b));
  EXPECT_EQ(gDialogs[2], std::make_pair('I', b));  // not the light dialog for type 14
  EXPECT_TRUE(EngIsSelected(b));
  EXPECT_FALSE(EngIsSelected(a));
}

TEST_F(MouseTest, TheDoubleClickAfterALatheTakesTheFirstSelectedObject) {
  ASSERT_TRUE(view_);
  SceneObject* other = Square();
  gTool = kToolLathe;
  Press();
  SceneObject* lathe = EngGetSelected(1);
  ASSERT_NE(lathe, nullptr);
  ASSERT_EQ(VwPickSelectionSwitch(), 1);
  // The mouse is now over another object, yet the switch left at 1 sends this double click to the
  // selected lathe. It is used up by that, so the same press repeated goes by the point again.
  gUnderPoint = other;
  Press(1);
  ASSERT_EQ(gDialogs.size(), 1u);
  EXPECT_EQ(gDialogs[0].second, lathe);
  EXPECT_EQ(VwPickSelectionSwitch(), 0);
  Press(1);
  EXPECT_EQ(gDialogs.back().second, other);
}

TEST_F(MouseTest, PicksTheObjectUnderThePointButNeverTheViewsOwnCamera) {
  ASSERT_TRUE(view_);
  SceneObject* square = Square();
  SceneObject* camera = Square();
  view_->kind = kViewKindCamera;
  view_->camera = camera;
  EngSelectObject(camera);
  // The camera is selected and its handles answer as hit, which for another object would start a
  // drag. The press has to pass over it and select the square instead.
  gHandleHit = 1;  // every handle box is hit
  gUnderPoint = square;
  Press();
  EXPECT_TRUE(EngIsSelected(square));
  EXPECT_FALSE(EngIsSelected(camera));
  view_->camera = nullptr;
  view_->kind = 1;

  // Empty space clears the selection.
  gHandleHit = 0;
  gUnderPoint = nullptr;
  Press();
  EXPECT_EQ(EngSelectionCount(), 0);
}

TEST_F(MouseTest, APressOnASelectedHandleDragsIt) {
  ASSERT_TRUE(view_);
  SceneObject* square = Square();
  EngSelectObject(square);
  gHandleHit = 1;
  gTool = kManipMovePlane;
  const float x = square->transform.position.x;
  // The path moves only to the right, 16 pixels past the press, so the position must grow in x.
  SetPath({{40, 32}, {48, 32}});
  Press();
  EXPECT_GT(square->transform.position.x, x);
  EXPECT_EQ(UndoLastKind(), 16);
  EXPECT_EQ(gResets, 1);

  // With Shift the handle's face (x here) limits the move to that axis: a
  // diagonal drag leaves y; without Shift y follows the mouse.
  const ObjectTransform start = square->transform;
  // Both diagonal drags use the same path, so Shift is the only difference between them. The
  // second can still be measured against start, because the first must have left y where it was.
  SetPath({{40, 24}, {48, 16}, {48, 16}});
  Press(0, kVwModShift);
  EXPECT_GT(square->transform.position.x, start.position.x);
  EXPECT_NEAR(square->transform.position.y, start.position.y, 1e-6);
  SetPath({{40, 24}, {48, 16}, {48, 16}});
  Press();
  EXPECT_GT(square->transform.position.y, start.position.y);
}

TEST_F(MouseTest, ControlPartsGoToTheCameraAndBlockedPressesDoNothing) {
  ASSERT_TRUE(view_);
  Square();
  gTool = kToolExtrude;
  // The extrude tool is chosen, but a press on part 2 must reach cameraControl and create nothing:
  // the scene still holds the one square.
  Press(0, 0, 2);
  EXPECT_EQ(gControls, 1);
  const int32_t count = SceneCount();
  EXPECT_EQ(count, 1);
  TbSetModeFlags(0x4000, 1);
  Press();
  EXPECT_EQ(SceneCount(), count);
  // The check between setting and clearing the flag is an EXPECT, so a failure still gets here and
  // the flag is not left set.
  TbSetModeFlags(0x4000, 0);
}

}  // namespace
