/*
 * Checks the rectangles and boxes computed for object trees: screen rectangles per view slot, and
 * world, hierarchy and group boxes. Tests build small trees by hand with NewBox, Translate and
 * AddChild, run a bounds pass and read the results out of the objects. The screen tests depend on
 * global camera, window, viewport and slot settings, which their fixture sets before each test.
 * The last test runs the same marking through a real view and its invalid region.
 */
#include "render/bounds.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/tree.h"
#include "engine/window2d.h"
#include "mac/regions.h"
#include "render/camera.h"
#include "render/view.h"

namespace {

// Fields run top, left, bottom, right. The edges are inverted, so taking minimums and maximums
// with a real rectangle simply yields that rectangle.
const MacRect kEmpty = {5000, 5000, -5000, -5000};

bool Same(const MacRect& a, const MacRect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

// Every test object answers the eight corners of its local box.
int32_t BoxCorners(SceneObject* o, Vec3** points, int32_t* count, int32_t* owned) {
  // One array serves every object, so a second call overwrites the points of the first; a caller
  // must finish with them before asking another object.
  static Vec3 corners[8];
  const Box3& b = o->localBox;
  for (int i = 0; i < 8; ++i)
    corners[i] = {(i & 4) ? b.xMax : b.xMin, (i & 2) ? b.yMax : b.yMin, (i & 1) ? b.zMax : b.zMin};
  *points = corners;
  *count = 8;
  // The points are static and must not be freed, which the 0 reports. The argument is optional,
  // hence the null check.
  if (owned) *owned = 0;
  return 1;
}

std::unique_ptr<SceneObject> NewBox(Box3 box) {
  auto o = std::make_unique<SceneObject>();
  o->type = kObjCube;
  o->localBox = box;
  o->vertexList = BoxCorners;
  o->screenValid = 1;  // as the box pass leaves an object with geometry
  Mat4Identity(&o->world);
  Mat4Identity(&o->inverse);
  o->transform.size = {1, 1, 1};
  o->transform.scale = {1, 1, 1};
  return o;
}

// Both matrices are set together because nothing here derives one from the other. The offsets are
// absolute world positions, not relative to a parent.
void Translate(SceneObject* o, float x, float y, float z) {
  Mat4Translation(&o->world, x, y, z);
  Mat4Translation(&o->inverse, -x, -y, -z);
}

// Inserts at the front. The first child's back is its parent and a later child's back is the
// sibling before it, so the former first child must be relinked to the new one.
void AddChild(SceneObject* parent, SceneObject* child) {
  child->next = parent->firstChild;
  if (child->next) child->next->back = child;
  parent->firstChild = child;
  child->back = parent;
}

class ScreenBounds : public ::testing::Test {
 protected:
  void SetUp() override {
    EngResetWireCamera();  // eye at z = 6 looking down -z, plane at z = 5
    EngSetWorldWindow(-0.5f, 0.5f, 0.5f, -0.5f);
    EngSetScreenViewport(EngPackPoint(0, 0), EngPackPoint(100, 100));
    // Results land in the array entry of the current slot, which is why the tests below read index
    // 2.
    EngSetCurrentViewSlot(2);
    MacRect view = {0, 0, 100, 100};
    EngSetMarkContext(&view);
  }
};

TEST_F(ScreenBounds, ProjectedCornersGetOneUnitMarginAndOneMoreRightAndBottom) {
  // The box lies in the view plane, so x and y project unchanged: x from -0.4 to -0.3 becomes
  // pixels 10 to 20, and so does y from 0.4 down to 0.3. The margin gives 9 and 21, and the extra
  // unit makes the far edges 22.
  auto o = NewBox({-0.4f, -0.3f, 0.3f, 0.4f, 5, 5});
  EngProjectObjectBox(o.get());
  const MacRect& r = o->screenRect[2];
  EXPECT_EQ(r.left, 9);
  EXPECT_EQ(r.right, 22);
  EXPECT_EQ(r.top, 9);
  EXPECT_EQ(r.bottom, 22);
  EXPECT_TRUE(Same(o->screenRect[1], MacRect{}));  // other slots untouched
}

TEST_F(ScreenBounds, BoxBehindTheEyeStaysEmpty) {
  auto o = NewBox({-1, 1, -1, 1, 7, 8});
  // An old rectangle is planted to show that a box behind the eye resets it to empty and does not
  // leave it standing.
  o->screenRect[2] = {1, 2, 3, 4};
  EngProjectObjectBox(o.get());
  EXPECT_TRUE(Same(o->screenRect[2], kEmpty));
}

TEST_F(ScreenBounds, BoxCrossingTheEyePlaneUsesTheClippedFaces) {
  // The depth range 4 to 7 spans the eye at 6, so some corners have no usable projection and the
  // faces must be clipped first.
  auto o = NewBox({-0.1f, 0.1f, -0.1f, 0.1f, 4, 7});
  EngProjectObjectBox(o.get());
  const MacRect& r = o->screenRect[2];
  ASSERT_FALSE(Same(r, kEmpty));
  // Clipped to the camera window: within the viewport plus the margins.
  EXPECT_GE(r.left, -1);
  EXPECT_GE(r.top, -1);
  // 100 for the viewport, 1 for the margin and 1 more for right and bottom.
  EXPECT_LE(r.right, 102);
  EXPECT_LE(r.bottom, 102);
  EXPECT_LT(r.left, 50);
  EXPECT_GT(r.right, 50);
}

TEST_F(ScreenBounds, ObjectWithoutGeometryCoversTheView) {
  auto camera = NewBox({0, 0, 0, 0, 0, 0});
  camera->type = kObjCamera;
  camera->vertexList = nullptr;
  // Set to 1 beforehand so that the marking pass can be seen to clear it.
  camera->screenValid = 1;
  EngMarkObjectScreenBounds(camera.get());
  const MacRect view = {0, 0, 100, 100};
  EXPECT_EQ(camera->screenValid, 0);
  EXPECT_TRUE(Same(camera->screenRect[2], view));
  EXPECT_TRUE(Same(camera->areaRect[2], view));
}

TEST_F(ScreenBounds, AreaRectangleHoldsTheChildrenUnlessGrouped) {
  auto parent = NewBox({-0.4f, -0.3f, 0.3f, 0.4f, 5, 5});
  // Placed lower right of the parent, so the parent's area keeps its own left edge and takes the
  // child's right and bottom.
  auto child = NewBox({0.3f, 0.4f, -0.4f, -0.3f, 5, 5});
  AddChild(parent.get(), child.get());
  EngMarkObjectScreenBounds(parent.get());
  EXPECT_EQ(parent->areaRect[2].left, 9);
  EXPECT_EQ(parent->areaRect[2].right, child->areaRect[2].right);
  EXPECT_EQ(parent->areaRect[2].bottom, child->areaRect[2].bottom);
  EXPECT_EQ(parent->screenRect[2].right, 22);

  // With the group flag set, the child no longer widens the area rectangle. The extent is filled
  // in by hand because no tree pass has computed it.
  parent->flagsA |= kObjGroup;
  parent->extentBox = parent->localBox;
  EngMarkObjectScreenBounds(parent.get());
  EXPECT_TRUE(Same(parent->areaRect[2], parent->screenRect[2]));
}

TEST_F(ScreenBounds, SiblingsScreenRectOfNothing) {
  MacRect r = EngSiblingsScreenRect(nullptr);
  EXPECT_TRUE(Same(r, MacRect{-1, -1, -1, -1}));
}

TEST_F(ScreenBounds, LongChainsAreMarkedWithoutRecursion) {
  // Deep enough that one call frame per object would exhaust the stack.
  const int n = 60000;
  // Sized once and never grown, so the pointers between elements stay valid.
  std::vector<SceneObject> objects(n);
  for (int i = 0; i < n; ++i) {
    SceneObject& o = objects[i];
    o.localBox = {-0.4f, -0.3f, 0.3f, 0.4f, 5, 5};
    o.vertexList = BoxCorners;
    o.screenValid = 1;
    Mat4Identity(&o.world);
    Mat4Identity(&o.inverse);
    if (i + 1 < n) {
      // Alternates child and sibling links, so the walk must cope with great depth in both
      // directions: object 0 has 1 as its child, 1 has 2 as its next sibling, and so on.
      if (i % 2) o.next = &objects[i + 1]; else o.firstChild = &objects[i + 1];
      objects[i + 1].back = &o;
    }
  }
  EngMarkObjectScreenBounds(&objects[0]);
  EXPECT_EQ(objects[n - 1].screenRect[2].right, 22);
  EXPECT_EQ(objects[0].areaRect[2].right, 22);
  EngUpdateTreeBounds(&objects[0], 1);
  EXPECT_EQ(objects[0].screenValid, 1);
  EngHierarchyBox(&objects[0]);
  EXPECT_FLOAT_EQ(objects[0].extentBox.xMax, -0.3f);
}

TEST(TreeBounds, ParentHoldsItsChildrenAndAnInvalidChildSpreads) {
  auto parent = NewBox({-1, 1, -1, 1, -1, 1});
  auto child = NewBox({-1, 1, -1, 1, -1, 1});
  auto grandchild = NewBox({0, 1, 0, 1, 0, 1});
  Translate(child.get(), 10, 0, 0);
  Translate(grandchild.get(), 0, 0, -20);
  AddChild(parent.get(), child.get());
  AddChild(child.get(), grandchild.get());
  EngUpdateTreeBounds(parent.get(), 1);
  EXPECT_FLOAT_EQ(child->worldBox.xMin, 9);
  EXPECT_FLOAT_EQ(parent->hierarchyBox.xMax, 11);
  EXPECT_FLOAT_EQ(parent->hierarchyBox.zMin, -20);  // the grandchild came first
  EXPECT_FLOAT_EQ(parent->hierarchyBox.yMin, -1);

  // Taking away the geometry of the deepest object makes it invalid, and the pass must carry that
  // up through both ancestors.
  grandchild->vertexList = nullptr;
  EngUpdateTreeBounds(parent.get(), 0);
  EXPECT_EQ(grandchild->screenValid, 0);
  EXPECT_EQ(child->screenValid, 0);
  EXPECT_EQ(parent->screenValid, 0);
}

TEST(TreeBounds, GroupExtentIsInItsOwnSpace) {
  auto group = NewBox({-1, 1, -1, 1, -1, 1});
  auto child = NewBox({-1, 1, -1, 1, -1, 1});
  group->flagsA |= kObjGroup;
  Translate(group.get(), 100, 0, 0);
  Translate(child.get(), 105, 0, 0);
  // In world space the child spans x 104 to 106, which is 4 to 6 once the group's offset of 100 is
  // removed. Joined with the group's own -1 to 1 this gives -1 to 6.
  AddChild(group.get(), child.get());
  EngObjectLocalBox(child.get());
  EngObjectLocalBox(group.get());
  EXPECT_FLOAT_EQ(group->extentBox.xMin, -1);
  EXPECT_FLOAT_EQ(group->extentBox.xMax, 6);
  EXPECT_FLOAT_EQ(group->worldBox.xMin, 99);
}

TEST(TreeBounds, SiblingsWorldBoxOfNothingIsEmpty) {
  Box3 b;
  EngSiblingsWorldBox(nullptr, &b);
  // Minimum above maximum is the empty box, the counterpart of the inverted rectangle.
  EXPECT_FLOAT_EQ(b.xMin, 1);
  EXPECT_FLOAT_EQ(b.xMax, -1);
  EXPECT_FLOAT_EQ(b.zMax, -1);
  // An object without children keeps its own world box as its hierarchy box.
  auto o = NewBox({2, 3, 2, 3, 2, 3});
  EngUpdateObjectBounds(o.get());
  EXPECT_FLOAT_EQ(o->hierarchyBox.xMin, 2);
  EXPECT_FLOAT_EQ(o->hierarchyBox.xMax, 3);
}

TEST(ViewRedraw, MarksInTheViewSlotAndClearsTheViewsOwnCamera) {
  View3D* v = EngAllocView();
  EngInitView(v, kViewKindCamera);
  v->shown = 1;
  v->slot = 5;
  v->rect = {0, 0, 100, 100};
  v->invalid = NewRgn();
  auto box = NewBox({-0.4f, -0.3f, 0.3f, 0.4f, 0, 0});
  auto cam = NewBox({0, 0, 0, 0, 0, 0});
  cam->type = kObjCamera;
  cam->vertexList = nullptr;
  ObjectAttachment att = {kAttachCamera, v};
  cam->attachment = &att;
  box->next = cam.get();
  cam->back = box.get();
  EngSetSceneRoot(box.get());
  // Differs from the view's slot 5, so a pass that failed to switch slots, or to switch back,
  // would be noticed.
  EngSetCurrentViewSlot(0);

  EngRedrawObjectInView(v, box.get());
  EXPECT_EQ(EngGetCurrentViewSlot(), 0);  // restored
  EXPECT_FALSE(Same(box->screenRect[5], kEmpty));
  EXPECT_TRUE(Same(box->screenRect[0], MacRect{}));
  // Without geometry the camera would otherwise cover the whole view. Being attached to this very
  // view, it gets empty rectangles instead.
  EXPECT_TRUE(Same(cam->screenRect[5], kEmpty));
  EXPECT_TRUE(Same(cam->areaRect[5], kEmpty));

  // The invalid region takes the object's area within the view.
  EngInvalidateObjectRect(v, box.get());
  EXPECT_FALSE(EmptyRgn(v->invalid));
  RECT b = (*v->invalid)->bounds;
  EXPECT_EQ(b.left, box->areaRect[5].left);
  EXPECT_EQ(b.right, box->areaRect[5].right);

  // A view that is not shown recomputes nothing.
  v->shown = 0;
  // A planted value that a recomputation would replace, so its survival shows that the hidden view
  // was skipped.
  box->screenRect[5] = {1, 1, 2, 2};
  EngRedrawObjectInView(v, box.get());
  EXPECT_TRUE(Same(box->screenRect[5], MacRect{1, 1, 2, 2}));

  // The scene root and the attachment point at locals of this test, so both are cleared before
  // those go out of scope and before the view is disposed.
  EngSetSceneRoot(nullptr);
  cam->attachment = nullptr;
  EngDisposeView(&v);
}

}  // namespace
