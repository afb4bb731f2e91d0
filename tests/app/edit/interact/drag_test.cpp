// Moving, turning and scaling with the mouse: one step of each kind, the
// drag's start, the target of locked children, duplication, undo, the
// links mesh, the axis cross and aiming.
#include <cmath>
#include <cstring>

#include "app/edit/undorec.h"
#include "engine/mesh.h"
#include "interactfixture.h"

namespace {

using itest::InteractTest;
using itest::SetPath;

// Drags a square in a 64 by 64 view and checks its transform, the undo records, the selection and
// the scene's object count. Most tests go through Drag, which scripts the mouse and calls
// VwManipulate, so the target choice, start distance, steps and undo run together. Others call one
// layer directly: VwManipApply for a single step, ObjAimAt for aiming, and the functions that
// build the links and cross meshes. Hooks in gVwDragHooks let a test watch or replace parts of a
// running drag.
class DragTest : public InteractTest {
 protected:
  void SetUp() override {
    InteractTest::SetUp();
    view_ = MakeView(64, 64);
    square_ = Square();
  }
  int32_t SceneCount() {
    int32_t n = 0;
    EngCountObjects(EngGetSceneRoot(), &n);
    return n;
  }
  // A press at the view's centre dragged along the points.
  SceneObject* Drag(SceneObject* o, int16_t mode, std::vector<POINT> path, int32_t modifiers = 0,
                    int16_t axes = 0) {
    // The path must be in place before VwManipulate reads the mouse. The press at 32,32 is not
    // part of the path, and offsets count from it. The result is the object that was dragged, or
    // null when no drag came about.
    SetPath(std::move(path));
    VwDragPress press{32, 32, modifiers};
    return VwManipulate(o, &press, mode, axes);
  }
  View3D* view_ = nullptr;
  SceneObject* square_ = nullptr;
};

// Compares bytes, so even a rounding difference counts as a change; use it only where the
// transform must be left alone or restored exactly.
bool SameTransform(const ObjectTransform& a, const ObjectTransform& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// One call of VwManipApply. A non-null prepare runs on a freshly reset square before the starting
// transform is copied, so check compares against the prepared state.
struct ApplyCase {
  const char* name;
  int16_t mode, kind;
  // dy is positive upward, unlike mouse coordinates: -10 means downward and turns x by +10
  // degrees.
  float dx, dy;
  Vec3 axis;
  int16_t axes;
  void (*prepare)(SceneObject*);
  void (*check)(const ObjectTransform& before, const ObjectTransform& after);
};

constexpr float kDeg = 0.017453292f;

const ApplyCase kApplyCases[] = {
    {"turn about y, rightward positive", kManipTurnY, kStepRotation, 10, 0, {0, 1, 0}, 0, nullptr,
     [](const ObjectTransform&, const ObjectTransform& a) { EXPECT_NEAR(a.rotation.y, 10 * kDeg, 1e-5); }},
    {"turn about x, downward positive", kManipTurnX, kStepRotation, 0, -10, {1, 0, 0}, 0, nullptr,
     [](const ObjectTransform&, const ObjectTransform& a) { EXPECT_NEAR(a.rotation.x, 10 * kDeg, 1e-5); }},
    {"locked y angle keeps its value", kManipTurnY, kStepRotation, 10, 0, {0, 1, 0}, 0,
     [](SceneObject* o) { o->rotationLimits.on = 2; },
     [](const ObjectTransform& b, const ObjectTransform& a) { EXPECT_EQ(a.rotation.y, b.rotation.y); }},
    {"uniform scale factor from right + up", kManipScale, kStepScale, 10, 5, {}, 0, nullptr,
     [](const ObjectTransform& b, const ObjectTransform& a) {
       // Right and up add together, one percent per unit: 1 + (10 + 5) / 100 = 1.15.
       EXPECT_NEAR(a.scale.x, b.scale.x * 1.15f, 1e-5);
       EXPECT_NEAR(a.scale.z, b.scale.z * 1.15f, 1e-5);
     }},
    {"a scale that would give 0.05 is left", kManipScale, kStepScale, -90, 0, {}, 0,
     [](SceneObject* o) { o->transform.scale = {0.5f, 0.5f, 0.5f}; },
     [](const ObjectTransform&, const ObjectTransform& a) { EXPECT_EQ(a.scale.x, 0.5f); }},
    {"size of the x axis only", kManipSize, kStepSize, 20, 0, {}, kManipAxisX, nullptr,
     [](const ObjectTransform& b, const ObjectTransform& a) {
       EXPECT_NEAR(a.size.x, b.size.x * 1.2f, 1e-5);
       EXPECT_EQ(a.size.y, b.size.y);
       EXPECT_EQ(a.size.z, b.size.z);
     }},
    {"size without axes takes all three", kManipSize, kStepSize, 0, 20, {}, 0, nullptr,
     [](const ObjectTransform& b, const ObjectTransform& a) {
       // An upward drag of 20 gives the same factor of 1.2 as 20 to the right.
       EXPECT_NEAR(a.size.y, b.size.y * 1.2f, 1e-5);
       EXPECT_NEAR(a.size.z, b.size.z * 1.2f, 1e-5);
     }},
    {"position clamped to its limits", kManipMovePlane, kStepPosition, 5, 0, {}, 0,
     [](SceneObject* o) { o->positionLimits.maximum.x = 1; },
     [](const ObjectTransform&, const ObjectTransform& a) { EXPECT_EQ(a.position.x, 1.0f); }},
    {"centre offset is not clamped", kManipMovePlane, kStepCentre, 5000, 0, {}, 0, nullptr,
     [](const ObjectTransform& b, const ObjectTransform& a) {
       EXPECT_EQ(a.centreOffset.x, 5000.0f);
       EXPECT_EQ(a.position.x, b.position.x);
     }},
};

TEST_F(DragTest, OneStepOfEachKind) {
  for (const ApplyCase& c : kApplyCases) {
    SCOPED_TRACE(c.name);
    // The cases share one square, so a lock or limit set by one would hold back the next without
    // this reset.
    EngInitTransform(&square_->transform);
    EngInitObjectDefaults(square_);
    if (c.prepare) c.prepare(square_);
    const ObjectTransform before = square_->transform;
    // With unit vectors, one unit of drag is one scene unit, so the position case asks for x = 5
    // and is held at its maximum of 1.
    const Vec3 h{1, 0, 0}, v{0, 1, 0};
    VwManipApply(square_, c.mode, c.kind, c.dx, c.dy, &h, &v, &c.axis, c.axes, &before.rotation);
    c.check(before, square_->transform);
  }
}

TEST_F(DragTest, NothingChangesBeforeFourPixelsThenOneUndoOfKind16) {
  ASSERT_TRUE(view_);
  const ObjectTransform start = square_->transform;
  // These points stay within two pixels of the press, too near to start a drag, yet the press
  // still selects the square.
  EXPECT_EQ(Drag(square_, kManipMovePlane, {{33, 32}, {34, 33}, {34, 33}}), nullptr);
  EXPECT_TRUE(SameTransform(square_->transform, start));
  EXPECT_EQ(UndoCount(), 0);
  EXPECT_TRUE(EngIsSelected(square_));

  const float u = VwUnitsPerPixel(square_);
  static int32_t shown;
  shown = 0;
  gVwDragHooks.showStep = [](SceneObject*, int16_t kind) {
    EXPECT_EQ(kind, kStepPosition);
    ++shown;
  };
  // The first point is two pixels off on each axis and too near; the second is four to the right
  // and starts the drag. The last lies 8 right and 4 up of the press, and the full 8 and 4 count,
  // so the start distance is not lost.
  EXPECT_EQ(Drag(square_, kManipMovePlane, {{34, 34}, {36, 32}, {40, 28}}), square_);
  EXPECT_EQ(shown, 2);  // the two points after the start distance
  EXPECT_NEAR(square_->transform.position.x, start.position.x + 8 * u, 1e-4);
  EXPECT_NEAR(square_->transform.position.y, start.position.y + 4 * u, 1e-4);  // up is up
  EXPECT_EQ(UndoCount(), 1);
  EXPECT_EQ(UndoLastKind(), kUndoMove);
  UndoUndo();
  EXPECT_TRUE(SameTransform(square_->transform, start));
}

TEST_F(DragTest, UndoKindsOfTheModes) {
  // Indexed by mode. A second argument of 1 adds 4 to the kind, so 16 becomes 20.
  const int16_t plain[] = {16, 16, 18, 18, 18, 19, 17};
  for (int16_t mode = 0; mode <= 6; ++mode) {
    EXPECT_EQ(VwManipUndoKind(mode, 0), plain[mode]) << mode;
    EXPECT_EQ(VwManipUndoKind(mode, 1), plain[mode] + 4) << mode;
  }
}

TEST_F(DragTest, ALockedChildMovesItsParent) {
  ASSERT_TRUE(view_);
  SceneObject* child = Square();
  // The new square is taken out of its place in the scene before it is linked below another
  // parent.
  EngUnlinkObject(child);
  EngAddChild(square_, child);
  child->positionLimits.on = kEditLockAllAxes;
  EngUpdateAllMatrices();
  const ObjectTransform childStart = child->transform;
  const float x = square_->transform.position.x;
  EXPECT_EQ(VwManipTarget(child, kManipMovePlane), square_);
  // Only the child's position is locked, so scaling still acts on the child itself.
  EXPECT_EQ(VwManipTarget(child, kManipScale), child);
  EXPECT_EQ(Drag(child, kManipMovePlane, {{40, 32}, {44, 32}}), square_);
  EXPECT_GT(square_->transform.position.x, x);
  // The child's transform is relative to its parent, so it stays the same while the child travels
  // along.
  EXPECT_TRUE(SameTransform(child->transform, childStart));
  UndoUndo();
  EXPECT_EQ(square_->transform.position.x, x);
}

TEST_F(DragTest, AltMovesThePivotAndSizeUsesTheHandleAxes) {
  ASSERT_TRUE(view_);
  const ObjectTransform start = square_->transform;
  // Alt turns the position step into a centre step: the offset changes, the position stays, and
  // the undo kind is still that of a move.
  Drag(square_, kManipMovePlane, {{40, 32}, {48, 32}}, kVwModAlt);
  EXPECT_EQ(square_->transform.position.x, start.position.x);
  EXPECT_GT(square_->transform.centreOffset.x, start.centreOffset.x);
  EXPECT_EQ(UndoLastKind(), kUndoMove);
  UndoUndo();

  // Mode 6 on a face touching only the x extreme: x alone; Shift: all three.
  Drag(square_, kManipSize, {{40, 32}, {52, 32}}, 0, kManipAxisX);
  EXPECT_GT(square_->transform.size.x, start.size.x);
  EXPECT_EQ(square_->transform.size.y, start.size.y);
  EXPECT_EQ(UndoLastKind(), kUndoSize);
  UndoUndo();
  Drag(square_, kManipSize, {{40, 32}, {52, 32}}, kVwModShift, kManipAxisX);
  EXPECT_GT(square_->transform.size.y, start.size.y);
  EXPECT_GT(square_->transform.size.z, start.size.z);
}

TEST_F(DragTest, CtrlDragsADuplicateThatOneUndoRemoves) {
  ASSERT_TRUE(view_);
  const ObjectTransform start = square_->transform;
  const int32_t count = SceneCount();
  SceneObject* copy = Drag(square_, kManipMovePlane, {{40, 32}, {48, 32}}, kVwModCtrl);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, square_);
  EXPECT_TRUE(SameTransform(square_->transform, start));
  EXPECT_GT(copy->transform.position.x, start.position.x);
  EXPECT_EQ(SceneCount(), count + 1);
  // Making the copy and moving it share one record, so a single undo removes the copy too.
  EXPECT_EQ(UndoCount(), 1);
  EXPECT_EQ(UndoLastKind(), kUndoMoveCopy);
  EXPECT_TRUE(EngIsSelected(copy));
  UndoUndo();
  EXPECT_EQ(SceneCount(), count);

  // A Ctrl press released at once leaves no copy behind.
  EXPECT_EQ(Drag(square_, kManipMovePlane, {{33, 32}}, kVwModCtrl), nullptr);
  EXPECT_EQ(SceneCount(), count);
}

TEST_F(DragTest, DuplicatingACameraOrATreeHoldingOneIsRefused) {
  ASSERT_TRUE(view_);
  SceneObject* child = Square();
  EngUnlinkObject(child);
  EngAddChild(square_, child);
  // Changing the type is enough to make the tree count as holding a camera; it is put back at the
  // end so that teardown sees the square it was made as.
  child->type = kObjCamera;
  EngUpdateAllMatrices();
  const int32_t count = SceneCount();
  const ObjectTransform start = square_->transform;
  EXPECT_EQ(Drag(square_, kManipMovePlane, {{40, 32}, {48, 32}}, kVwModCtrl), nullptr);
  EXPECT_EQ(Drag(child, kManipMovePlane, {{40, 32}, {48, 32}}, kVwModCtrl), nullptr);
  // The order follows the two drags: 249 for the tree holding a camera, 247 for the camera itself.
  EXPECT_EQ(itest::gWarnings, (std::vector<int32_t>{249, 247}));
  EXPECT_EQ(SceneCount(), count);
  EXPECT_TRUE(SameTransform(square_->transform, start));
  EXPECT_EQ(UndoCount(), 0);
  child->type = kObjSquare;
}

TEST_F(DragTest, LinksMeshStopsAtFiftyLinesAndTheCrossMarksThePivot) {
  // Sixty children go past the limit of fifty lines. A line has two ends, so fifty lines need at
  // most 100 vertices.
  for (int i = 0; i < 60; ++i) {
    SceneObject* c = AddObject(kObjSphere, nullptr);
    EngUnlinkObject(c);
    EngAddChild(square_, c);
  }
  EngUpdateAllMatrices();
  Mesh* links = VwLinksMesh(square_->firstChild, 1, 1);
  ASSERT_NE(links, nullptr);
  EXPECT_EQ(links->edgeCount, 50);
  EXPECT_LE(links->vertexCount, 100);
  VwFreeLinksMesh(&links);
  EXPECT_EQ(links, nullptr);

  Mesh* cross = VwNewCrossMesh();
  ASSERT_NE(cross, nullptr);
  EXPECT_EQ(cross->vertexCount, 9);
  EXPECT_EQ(cross->edgeCount, 5);
  ObjectTransform t;
  EngInitTransform(&t);
  t.size = {2, 2, 2};
  t.centreOffset = {-2, 0, 0};
  VwUpdateCross(cross, &t);
  // The offset is divided by the size: -(-2) / 2 = 1. The arms checked below reach 0.1 from the
  // pivot, giving 0.9 and 1.1 on x.
  EXPECT_FLOAT_EQ(cross->positions[6].x, 1.0f);  // the pivot: -offset / size
  EXPECT_FLOAT_EQ(cross->positions[0].x, 0.9f);
  EXPECT_FLOAT_EQ(cross->positions[1].x, 1.1f);
  EXPECT_FLOAT_EQ(cross->positions[5].z, 0.1f);
  VwCrossAimLine(cross, 1);
  VwUpdateCross(cross, &t);
  // With the aim line switched on, the update puts vertex 8 far out along local -z, the direction
  // that ObjAimAt turns to the target.
  EXPECT_EQ(cross->positions[8].z, -100000.0f);
  VwFreeCrossMesh(&cross);
}

// Aiming: local -z points at the target, the matrix stays a proper
// rotation (no NaN, no mirror) also for a target straight behind.
TEST_F(DragTest, AimPointsLocalMinusZAtTheTarget) {
  SceneObject* target = Square();
  const Vec3 places[] = {{0, 0, -5}, {3, 0, 0}, {0, 0, 5}, {0, 4, 1}, {-2, -3, 7}};
  for (const Vec3& p : places) {
    SCOPED_TRACE(testing::Message() << p.x << "," << p.y << "," << p.z);
    EngInitTransform(&square_->transform);
    target->transform.position = p;
    EngUpdateAllMatrices();
    ASSERT_EQ(ObjAimAt(square_, target), 1);
    // Aiming changes the transform, so the world matrix has to be rebuilt before its axes are
    // read.
    EngUpdateWorldMatrices(square_);
    const float* m = square_->world.m;
    for (int i = 0; i < 16; ++i) ASSERT_FALSE(std::isnan(m[i])) << i;
    // Elements 8 to 10 hold the local z axis in world space. For a target at 0,0,-5 the negated
    // axis is 0,0,-1 and the dot product is 5 / 5 = 1.
    const Vec3 minusZ{-m[8], -m[9], -m[10]};
    const float len = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    const float dot = (minusZ.x * p.x + minusZ.y * p.y + minusZ.z * p.z) / len;
    EXPECT_NEAR(dot, 1.0f, 1e-4);
    // The determinant of the 3 by 3 part would be negative for a mirrored matrix.
    const float det = m[0] * (m[5] * m[10] - m[6] * m[9]) - m[1] * (m[4] * m[10] - m[6] * m[8]) +
                      m[2] * (m[4] * m[9] - m[5] * m[8]);
    EXPECT_GT(det, 0.0f);
  }
  // Local y leans to the world's up when the aim allows it.
  EngInitTransform(&square_->transform);
  target->transform.position = {3, 0, 0};
  EngUpdateAllMatrices();
  ASSERT_EQ(ObjAimAt(square_, target), 1);
  EngUpdateWorldMatrices(square_);
  // Element 6 is the world z part of local y, and world z is up. A target along x is at right
  // angles to it, so y can point almost straight up.
  EXPECT_GT(square_->world.m[6], 0.99f);

  // Coinciding centres fail and change nothing.
  target->transform.position = square_->transform.position;
  EngUpdateAllMatrices();
  const ObjectTransform before = square_->transform;
  EXPECT_EQ(ObjAimAt(square_, target), 0);
  EXPECT_TRUE(SameTransform(square_->transform, before));

  // Bad input changes nothing: no target, a flat object, a step without
  // its vectors.
  EXPECT_EQ(ObjAimAt(square_, nullptr), 0);
  target->transform.position = {0, 0, -5};
  square_->transform.size.z = 0;
  EngUpdateAllMatrices();
  const ObjectTransform flat = square_->transform;
  EXPECT_EQ(ObjAimAt(square_, target), 0);
  EXPECT_TRUE(SameTransform(square_->transform, flat));
  VwManipApply(square_, kManipMovePlane, kStepPosition, 5, 5, nullptr, nullptr, nullptr, 0, nullptr);
  VwManipApply(square_, kManipTurnX, kStepRotation, 5, 5, nullptr, nullptr, nullptr, 0, nullptr);
  EXPECT_TRUE(SameTransform(square_->transform, flat));
}

}  // namespace

namespace {

// These live at file scope because the hooks below are lambdas without captures.
int32_t gPolls2 = 0;
int32_t gReads = 0;
bool gFast = false;
View3D* gSecond = nullptr;
bool gSecondShown = false;
View3D* gFirst = nullptr;
bool gFirstShown = false;

// A moving mouse limits the feedback to the first views of the list; a
// mouse that waits for each view gets it drawn in all of them.
TEST_F(DragTest, AFastDragShowsFeedbackInTheFirstViewsOnly) {
  ASSERT_TRUE(view_);
  gSecond = MakeView(64, 64);
  ASSERT_TRUE(gSecond);
  gFirst = view_;
  // Six polls answer held and the seventh releases. The count starts again for each round, or the
  // second drag would find the button already up.
  gVwDragHooks.stillDown = [] { return ++gPolls2 <= 6 ? 1 : 0; };
  gVwDragHooks.getMouse = [](int16_t* h, int16_t* v) {
    // Feedback is erased after the release, so it has to be looked for during the drag, at each
    // mouse read.
    if (VwGetFeedback(gSecond)) gSecondShown = true;
    if (VwGetFeedback(gFirst)) gFirstShown = true;
    // The slow mouse depends only on the poll count, so repeated reads within a poll agree: 38
    // during the first. The fast one also adds the read count, so no two reads agree and the mouse
    // appears to be moving on.
    ++gReads;
    *h = (int16_t)(32 + 6 * gPolls2 + (gFast ? gReads : 0));
    *v = 32;
  };
  for (bool fast : {false, true}) {
    SCOPED_TRACE(fast);
    gFast = fast;
    gPolls2 = gReads = 0;
    gSecondShown = gFirstShown = false;
    VwDragPress press{32, 32, 0};
    ASSERT_NE(VwManipDrag(square_, &press, kManipMovePlane, 0), nullptr);
    EXPECT_TRUE(gFirstShown);
    // The second view gets its feedback only when the mouse holds still between polls; the first
    // gets it in both rounds.
    EXPECT_EQ(gSecondShown, !fast);
    EXPECT_EQ(VwGetFeedback(view_), nullptr);  // erased after the release
  }
  gSecond = nullptr;
}

}  // namespace
