// The undo records of the view edits: transform swaps, parent changes,
// key-list snapshots and camera blocks.
#include <gtest/gtest.h>

#include <string>

#include "app/edit/undorec.h"
#include "engine/evaluate.h"
#include "tests/scene/objcmd/objcmdfixture.h"

namespace {

using objcmdtest::DescribeScene;

// The tests fill a record or take a snapshot, hand it to the command that applies it, and then
// step through undo and redo. Whole-scene dumps show that each step lands exactly on the earlier
// or later state, and the key counts show that keys come and go with the edit.
class UndoRecTest : public objcmdtest::ObjCmdTest {
 protected:
  // An AnimKey is a handle, so the next key is reached through a second dereference; an object
  // without keys gives 0.
  static int Keys(SceneObject* o) {
    int n = 0;
    for (AnimKey k = o->keys; k; k = (*k)->next) ++n;
    return n;
  }
  // A point of the object's own space in the world.
  static Vec3 World(SceneObject* o, Vec3 p = {0.5f, -0.25f, 1}) {
    EngUpdateWorldMatrices(o);
    Point4 w;
    Vec3TransformPoint(&p, &o->world, &w);
    return {w.x, w.y, w.z};
  }
};

// The manipulation kinds all go through one record; undo and redo swap the
// two transforms and keep a key at the record's time only while it is
// applied.
TEST_F(UndoRecTest, TransformSwapUndoesAndRedoesEveryManipulation) {
  struct Case {
    int16_t kind;
    // A plain function pointer is enough here, since the lambdas in the table capture nothing.
    void (*edit)(ObjectTransform* t);
  };
  const Case cases[] = {
      {kUndoMove, [](ObjectTransform* t) { t->position = {1, 2, 3}; }},
      {kUndoSize, [](ObjectTransform* t) { t->size = {2, 1, 1}; }},
      {kUndoRotate, [](ObjectTransform* t) { t->rotation.z = 0.5f; }},
      {kUndoScale, [](ObjectTransform* t) { t->scale = {3, 3, 3}; }},
      {kUndoMoveCopy, [](ObjectTransform* t) { t->position.x = -4; }},
      {kUndoAim, [](ObjectTransform* t) { t->rotation.x = 0.25f; }},
  };
  SceneObject* cube = Add(kObjCube, "Cube");
  // At 1 s the edit has to add a key instead of changing the one at 0 s, which is why the count
  // goes from 1 to 2.
  EngSetCurrentTime(1.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    UndoReset();
    const std::string before = DescribeScene();
    EditTransformRecord* r = EditNewTransformRecord(cube);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->keyState, kEditManipulationKeyState);
    // Only the record is changed here; the cube itself moves when UndoTransformObject applies it.
    c.edit(&r->apply);
    ASSERT_EQ(UndoTransformObject(r, c.kind), 0);
    // The record is freed before the undo and redo below, so the history must not depend on it.
    EditFreeTransformRecord(r);
    EXPECT_EQ(Keys(cube), 2);  // the key at 1 s beside the one at 0
    EXPECT_EQ(UndoLastKind(), c.kind);
    EXPECT_TRUE(EngIsSelected(cube));
    const std::string after = DescribeScene();
    EXPECT_NE(after, before);
    UndoUndo();
    EXPECT_EQ(DescribeScene(), before);
    EXPECT_EQ(Keys(cube), 1);
    EXPECT_EQ(RedoLastKind(), c.kind);
    UndoRedo();
    EXPECT_EQ(DescribeScene(), after);
    // Takes the cube back to its single key, so the next case starts from the same scene.
    UndoUndo();
  }
  EXPECT_EQ(UndoTransformObject(nullptr, kUndoMove), 0x30000);
}

TEST_F(UndoRecTest, ParentChangeKeepsThePlaceAndUndoRestoresLocksLimitsAndKeys) {
  SceneObject* parent = Add(kObjCube, "Parent");
  SceneObject* child = Add(kObjSphere, "Child");
  // The parent is moved, turned and scaled, so the child can keep its place only if its own
  // transform is worked out anew in the parent's space.
  parent->transform.position = {2, 0, 0};
  parent->transform.rotation.z = 0.5f;
  parent->transform.scale = {2, 2, 2};
  EngSetKeyAtCurrentTime(parent, kKeyAllChannels);
  child->transform.position = {0, 3, 1};
  // The three limits get different values, so one restored from another would be noticed.
  child->positionLimits.on = kEditLockAllAxes;
  child->rotationLimits.on = 1;
  child->scaleLimits.on = 2;
  child->scaleLimits.maximum = {5, 5, 5};
  EngSetKeyAtCurrentTime(child, kKeyAllChannels);
  // A second key at 1 s gives the child a key list, not just one pose, for the undo to bring back.
  EngSetCurrentTime(1.0f);
  child->transform.position.x = 1;
  EngSetKeyAtCurrentTime(child, kKeyAllChannels);
  const Vec3 place = World(child);
  const std::string before = DescribeScene();

  EditParentRecord* r = EditNewParentRecord(child, parent);
  ASSERT_NE(r, nullptr);
  // The child is still at the top level, so there is no former parent.
  EXPECT_EQ(r->formerParent, nullptr);
  // The 30 is the undo kind, which UndoLastKind returns below.
  ASSERT_EQ(ObjChangeParent(r, 30), 0);
  EditFreeParentRecord(r);
  EXPECT_EQ(EngGetParent(child), parent);
  // The change of parent switches all three limits off, although none of them was mentioned in the
  // record.
  EXPECT_EQ(child->positionLimits.on, 0);
  EXPECT_EQ(child->rotationLimits.on, 0);
  EXPECT_EQ(child->scaleLimits.on, 0);
  const Vec3 now = World(child);
  EXPECT_NEAR(now.x, place.x, 1e-4);
  EXPECT_NEAR(now.y, place.y, 1e-4);
  EXPECT_NEAR(now.z, place.z, 1e-4);
  EXPECT_EQ(UndoLastKind(), 30);
  EXPECT_TRUE(EngIsSelected(child));
  const std::string after = DescribeScene();

  // The keys are changed under the new parent; the undo gives back the
  // key list as it was.
  EngSetCurrentTime(2.0f);
  EngSetKeyAtCurrentTime(child, kKeyAllChannels);
  // The time returns to 1 s, where the first dump was made, so both dumps describe the same
  // moment.
  EngSetCurrentTime(1.0f);
  UndoUndo();
  EXPECT_EQ(EngGetParent(child), nullptr);
  EXPECT_EQ(DescribeScene(), before);
  EXPECT_EQ(child->positionLimits.on, kEditLockAllAxes);
  EXPECT_EQ(child->rotationLimits.on, 1);
  EXPECT_FLOAT_EQ(child->scaleLimits.maximum.y, 5.0f);
  UndoRedo();
  EXPECT_EQ(EngGetParent(child), parent);
  // The keys are those at 0, 1 and 2 s. The last was set after the parent change, so the undo must
  // have saved the list as it stood at that moment and not as it was right after the edit.
  EXPECT_EQ(Keys(child), 3);  // the keys it had under the parent
  UndoUndo();
  EXPECT_EQ(DescribeScene(), before);

  // Under its own descendant the tree would leave the scene: refused.
  EngAddChild(child, EngNewObject(kObjCone));
  r = EditNewParentRecord(child, child->firstChild);
  const std::string tree = DescribeScene();
  EXPECT_EQ(ObjChangeParent(r, 30), 0x30000);
  EditFreeParentRecord(r);
  EXPECT_EQ(DescribeScene(), tree);
  // An object outside the scene is not linked in.
  SceneObject* loose = EngNewObject(kObjCube);
  r = EditNewParentRecord(loose, parent);
  EXPECT_EQ(ObjChangeParent(r, 30), 0x30000);
  EditFreeParentRecord(r);
  EXPECT_EQ(DescribeScene(), tree);
  // The scene never took this object over, so the test frees it itself.
  EngDeleteObjectChain(loose);
}

TEST_F(UndoRecTest, LockOptionsOfLinkToParent) {
  SceneObject* parent = Add(kObjCube, "Parent");
  SceneObject* child = Add(kObjSphere, "Child");
  child->scaleLimits.on = 1;
  // The options name rotation and position only, so linking sets those two locks and clears the
  // scale lock set just before.
  ObjLinkToParent(child, parent, kEditLinkLockRotation | kEditLinkLockPosition);
  EXPECT_EQ(child->rotationLimits.on, kEditLockAllAxes);
  EXPECT_EQ(child->positionLimits.on, kEditLockAllAxes);
  EXPECT_EQ(child->scaleLimits.on, 0);
  child->scaleLimits.on = 1;
  // Unlike linking, the move to the top level clears only the rotation and position locks and
  // leaves the scale lock at 1.
  ObjMoveToTopLevel(child);
  EXPECT_EQ(EngGetParent(child), nullptr);
  EXPECT_EQ(child->rotationLimits.on, 0);
  EXPECT_EQ(child->positionLimits.on, 0);
  EXPECT_EQ(child->scaleLimits.on, 1);
}

// A snapshot taken by hand: the keys set after it are undone in one step,
// and the objects linked on after the saved ones leave and come back.
TEST_F(UndoRecTest, KeyListSnapshotUndoesKeysAndAddedObjects) {
  SceneObject* head = Add(kObjCube, "Head");
  // The flags make a chain of the objects: the head is marked as its start and each member as
  // linked.
  head->flagsB |= kObjChainHead;
  SceneObject* one = Add(kObjCube, "One", head);
  one->flagsB |= kObjLinked;
  const std::string before = DescribeScene();
  // The snapshot has to come before the new keys and the added object, since it is the state that
  // the undo returns to.
  KeyListSnapshot* s = UndoSaveKeyLists(head);
  ASSERT_NE(s, nullptr);
  EngSetCurrentTime(1.0f);
  head->transform.position.x = 5;
  one->transform.position.x = 6;
  // The keys at 1 s are set before Two exists, so this call gives keys to the head and One only.
  ObjKeyLinkedNow(head);
  SceneObject* two = Add(kObjSphere, "Two", head);
  two->flagsB |= kObjLinked;
  EngSetCurrentTime(0.0f);
  // The positions 5 and 6 belong to 1 s. Both objects are evaluated again at 0 s, so that the
  // dumps compare poses of the same time.
  EngEvaluateObject(head, 0);
  EngEvaluateObject(one, 0);
  // Keys and added object become a single step of the given kind, so one undo takes back both.
  ASSERT_EQ(UndoRestoreKeyLists(s, head, kUndoTextEdit), 0);
  const std::string after = DescribeScene();
  EXPECT_EQ(UndoLastKind(), kUndoTextEdit);

  UndoUndo();
  EXPECT_EQ(DescribeScene(), before);
  EXPECT_EQ(Find("Two"), nullptr);
  UndoRedo();
  EXPECT_EQ(DescribeScene(), after);
  UndoUndo();
  UndoReset();  // the redo record frees Two
  EXPECT_EQ(DescribeScene(), before);
}

TEST_F(UndoRecTest, CameraBlockOfACameraViewPlacesAndKeysItsCamera) {
  SceneObject* camera = Add(kObjCamera, "Cam");
  View3D* view = (View3D*)EngGetAttachment(camera, kAttachCamera);
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->kind, kViewKindCamera);
  // The view and the camera object refer to each other, so an edit of the view can find the camera
  // to place and key.
  ASSERT_EQ(view->camera, camera);
  // A copy by value, because the settings in the view are overwritten by the edit.
  const DisplaySettings old = view->display;
  EngSetCurrentTime(1.0f);
  const std::string before = DescribeScene();

  BkmEditRecord* r = BkmNewEditRecord();
  ASSERT_NE(r, nullptr);
  r->view = view;
  // The other settings are the ones undo brings back and apply the ones put in now; starting both
  // from the same copy limits the edit to the fields changed below.
  r->other = old;
  r->apply = old;
  r->apply.origin = {4, -5, 6};
  r->apply.angles.y = 0.75f;
  r->keyState = kEditCameraStepKeyState;
  // A key at 1 s is new beside the one at 0 s, hence the two keys counted on the camera.
  r->time = 1.0f;
  ASSERT_EQ(BkmApplyEditRecord(r, kUndoViewCamera), 0);
  BkmDisposeEditRecord(r);
  EXPECT_FLOAT_EQ(view->display.origin.y, -5.0f);
  EXPECT_EQ(Keys(camera), 2);
  EXPECT_NE(DescribeScene(), before);
  EXPECT_EQ(UndoLastKind(), kUndoViewCamera);
  const std::string after = DescribeScene();

  UndoUndo();
  EXPECT_FLOAT_EQ(view->display.origin.y, old.origin.y);
  EXPECT_FLOAT_EQ(view->display.angles.y, old.angles.y);
  EXPECT_EQ(DescribeScene(), before);
  UndoRedo();
  EXPECT_FLOAT_EQ(view->display.origin.x, 4.0f);
  EXPECT_EQ(DescribeScene(), after);
}

TEST_F(UndoRecTest, CameraBlockOfAnAxisView) {
  // This view is allocated alone, without a camera object, so the record is left without a key
  // state or time.
  View3D* view = EngAllocView();
  ASSERT_NE(view, nullptr);
  EngInitView(view, 1);
  const DisplaySettings old = view->display;
  BkmEditRecord* r = BkmNewEditRecord();
  r->view = view;
  r->other = old;
  r->apply = old;
  r->apply.windowSize = 12;
  r->apply.projection = 1;
  ASSERT_EQ(BkmApplyEditRecord(r, kUndoViewCamera), 0);
  BkmDisposeEditRecord(r);
  EXPECT_FLOAT_EQ(view->display.windowSize, 12.0f);
  UndoUndo();
  EXPECT_FLOAT_EQ(view->display.windowSize, old.windowSize);
  EXPECT_EQ(view->display.projection, old.projection);
  // The history still refers to the view, so it is emptied before the view is disposed of.
  UndoReset();
  EngDisposeView(&view);
  EXPECT_EQ(BkmApplyEditRecord(nullptr, kUndoViewCamera), 0x30000);
}

TEST_F(UndoRecTest, TypeDataRelease) {
  SceneObject* light = Add(kObjLight, "Lamp");
  LightBlock* block = (LightBlock*)EngGetAttachment(light, kAttachLight);
  // The block is put on the light list first, so the release must take it off the list as well as
  // detach it from the object.
  EngAddLight(block);
  EXPECT_EQ(ObjReleaseTypeData(light), 0);
  EXPECT_EQ(EngGetAttachment(light, kAttachLight), nullptr);
  EXPECT_EQ(EngGetLightList(), nullptr);
  EXPECT_EQ(ObjReleaseTypeData(nullptr), 0x30000);
}

}  // namespace

namespace {

// Only pointers are compared and the view itself is not read, so it can be asked about a view that
// has left the list; an empty list gives false.
bool OnViewList(View3D* view) {
  for (View3D* v = EngGetViewList(); v; v = EngViewNext(v))
    if (v == view) return true;
  return false;
}

// Creating a light and a camera with undo, then undoing and redoing: their
// blocks leave and rejoin the light and view lists, names unchanged.
TEST_F(UndoRecTest, CreationOfLightAndCameraUndoesAndRedoes) {
  SceneObject* rig = Add(kObjCube, "Rig");
  SceneObject* light = EngNewObject(kObjLight);
  // The light block and the view are fetched only after this hook has run on each object; the low
  // 16 bits of its answer must be 1.
  ASSERT_EQ(gEngSceneHooks.rebuildMesh(light) & 0xFFFF, 1);
  scenefx::SetName(light->name, "Lamp");
  SceneObject* camera = EngNewObject(kObjCamera);
  ASSERT_EQ(gEngSceneHooks.rebuildMesh(camera) & 0xFFFF, 1);
  scenefx::SetName(camera->name, "Cam");
  EngAddChild(light, camera);  // the camera rides on the light
  // The pointers are kept so that the redo can be seen to bring back the same blocks and not new
  // ones.
  LightBlock* block = (LightBlock*)EngGetAttachment(light, kAttachLight);
  View3D* view = (View3D*)EngGetAttachment(camera, kAttachCamera);
  // The camera is already a child of the light, so this one insertion, of undo kind 12, must put
  // both blocks on their lists.
  ASSERT_EQ(EditInsertObject(light, rig, 1, 12), 0);
  EXPECT_EQ(EngGetLightList(), block);
  EXPECT_TRUE(OnViewList(view));
  EXPECT_EQ(UndoLastKind(), 12);
  const std::string after = DescribeScene();

  UndoUndo();
  EXPECT_EQ(EngGetLightList(), nullptr);
  EXPECT_FALSE(OnViewList(view));
  EXPECT_EQ(rig->firstChild, nullptr);
  UndoRedo();
  EXPECT_EQ(EngGetLightList(), block);
  EXPECT_TRUE(OnViewList(view));
  EXPECT_EQ(scenefx::Name(light->name), "Lamp");
  EXPECT_EQ(scenefx::Name(camera->name), "Cam");
  EXPECT_EQ(DescribeScene(), after);
  // Undone and the redo discarded: the light, its camera and their blocks
  // are freed with the record.
  UndoUndo();
  UndoReset();
  EXPECT_EQ(rig->firstChild, nullptr);
}

}  // namespace
