// Object info, edited object records and light blocks applied with undo,
// and deletion of the selection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/evaluate.h"
#include "engine/light.h"
#include "engine/surface.h"
#include "mac/appstate.h"
#include "mac/cursors.h"
#include "scene/prefs.h"
#include "tests/scene/objcmd/objcmdfixture.h"

namespace {

using objcmdtest::Answer;
using objcmdtest::DescribeScene;

class ObjRecordTest : public objcmdtest::ObjCmdTest {
 protected:
  // The keys are handles, hence the double step to the next one. An object without keys gives 0.
  static int Keys(SceneObject* o) {
    int n = 0;
    for (AnimKey k = o->keys; k; k = (*k)->next) ++n;
    return n;
  }
};

// Notification 2 is the only trace of a change of name, limits or value.
std::vector<SceneObject*> gRecordChanges;
// A plain function is registered as listener, so it reports through the global list. Only the
// object is kept from the data.
int32_t OnRecordChange(int16_t, void* data) {
  gRecordChanges.push_back(((ObjRecordChange*)data)->object);
  return 0;
}

// Each case edits a cube at time 1, counts its keys and the broadcasts, and then steps through
// undo, redo and undo. The second undo shows that the redo left a record that can be undone again.
TEST_F(ObjRecordTest, ChangesByClassKeyOrBroadcastAndUndoRedoSwapTheRecords) {
  struct Case {
    const char* what;
    void (*edit)(ObjEditRecord* r);
    // Add keys the cube at time 0. Only a change of the transform beyond the tolerance adds a key
    // at time 1, so such cases end with 2 keys and the others with 1.
    int keysAfter;     // at edit time 1, beside the key at 0
    int broadcasts;    // of notification 2
    bool changes = true;
  };
  // The tolerance is not the same for all channels: a turn of 0.0001 counts as a change, while a
  // move of 0.0004 does not. The tiny move is still broadcast, like a rename or a change of
  // limits.
  const Case cases[] = {
      {"move", [](ObjEditRecord* r) { r->transform.position.x += 2; }, 2, 0},
      {"turn", [](ObjEditRecord* r) { r->transform.rotation.y += 1e-4f; }, 2, 0},
      {"two-sided", [](ObjEditRecord* r) { r->flagsA ^= kObjTwoSided; }, 1, 0},
      {"hidden", [](ObjEditRecord* r) { r->flagsA &= (uint8_t)~kObjPickable; }, 1, 0},
      {"rename", [](ObjEditRecord* r) { scenefx::SetName(r->name, "Box"); }, 1, 1},
      {"limits", [](ObjEditRecord* r) { r->limits[1].on = 5; }, 1, 1},
      // Below the tolerance the transform is not even copied.
      {"tiny move", [](ObjEditRecord* r) { r->transform.position.x += 0.0004f; }, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // SetUp runs once per test and not once per case, so each round builds its own scene. The undo
    // list goes first, as in TearDown, because its records concern the scene about to be reset.
    UndoReset();
    scenefx::ResetSceneModel();
    EditInstallSceneHooks();
    ASSERT_EQ(NtfInit(), 0);
    NtfAddListener(kNtfObjectRecordChanged, OnRecordChange);
    gRecordChanges.clear();
    SceneObject* cube = Add(kObjCube, "Cube");
    Add(kObjSphere, "Other");
    // The time moves on only after both objects are keyed at 0, so a key made by the edit is a
    // second one and not a replacement.
    EngSetCurrentTime(1.0f);
    const std::string before = DescribeScene();

    ObjEditHandle* h = ObjNewEditHandle(cube);
    ASSERT_NE(h, nullptr);
    c.edit(&h->newRecord);
    ASSERT_EQ(ObjApplyRecord(h, 33, 1), 0);
    // The edit handle can go as soon as the record is applied: the undo and redo below work
    // without it.
    ObjDisposeEditHandle(h);
    EXPECT_EQ(Keys(cube), c.keysAfter);
    EXPECT_EQ((int)gRecordChanges.size(), c.broadcasts);
    // Applying a record leaves the edited object as the only selected one.
    EXPECT_TRUE(EngIsSelected(cube));
    EXPECT_EQ(EngSelectionCount(), 1);
    // The kind handed to ObjApplyRecord is the one the undo list reports.
    EXPECT_EQ(UndoLastKind(), 33);
    const std::string after = DescribeScene();
    // The description prints five decimals, so a move of 0.0004 would show. Equal texts therefore
    // prove that the position was not copied.
    EXPECT_EQ(after != before, c.changes);

    UndoUndo();
    EXPECT_EQ(DescribeScene(), before);
    UndoRedo();
    EXPECT_EQ(DescribeScene(), after);
    UndoUndo();
    EXPECT_EQ(DescribeScene(), before);
    NtfExit();
  }
}

TEST_F(ObjRecordTest, RecordRoundTripChangesNothingAndNamesStayUnique) {
  SceneObject* cube = Add(kObjCube, "Cube");
  Add(kObjSphere, "Other");
  // The record has no field of its own for the shown switch in this check; it arrives as the
  // pickable bit of flagsA, so the switch is set to a known value first.
  cube->shown = 1;
  const std::string before = DescribeScene();
  ObjEditRecord r;
  ObjRecordFromObject(cube, &r);
  EXPECT_TRUE(r.flagsA & kObjPickable);  // the shown switch
  ObjRecordToObject(cube, &r, 1);
  EXPECT_EQ(DescribeScene(), before);

  // The sphere already has this name, so the cube gets a different one. With raw names on, the
  // duplicate is accepted as given.
  scenefx::SetName(r.name, "Other");
  ObjRecordToObject(cube, &r, 0);
  EXPECT_NE(scenefx::Name(cube->name), "Other");
  ObjSetRawNames(1);
  ObjRecordToObject(cube, &r, 0);
  // The switch is global and is turned off at once, so later names are made unique again.
  ObjSetRawNames(0);
  EXPECT_EQ(scenefx::Name(cube->name), "Other");
}

TEST_F(ObjRecordTest, GroupHeadTakesItsCharactersAlong) {
  SceneObject* head = NewText("AB");
  ASSERT_NE(head, nullptr);
  // The head is itself the first character: "AB" is the head with one linked child, the B.
  SceneObject* b = head->firstChild;
  // Read before the edit, since the same object is changed in place.
  const float x = b->transform.position.x;
  const std::string before = DescribeScene();
  ObjEditHandle* h = ObjNewEditHandle(head);
  ASSERT_NE(h, nullptr);
  h->newRecord.transform.size.x = 2;
  h->newRecord.transform.centreOffset.y = 0.5f;
  h->newRecord.flagsA |= kObjTwoSided;
  ASSERT_EQ(ObjApplyRecord(h, 33, 1), 0);
  ObjDisposeEditHandle(h);
  EXPECT_FLOAT_EQ(b->transform.size.x, 2.0f);
  // The place of B grows with the head's width, so the spacing stretches along with the letters.
  // The head's centre offset reaches B as a position, 0.5 in y.
  EXPECT_FLOAT_EQ(b->transform.position.x, 2 * x);
  EXPECT_FLOAT_EQ(b->transform.position.y, 0.5f);
  EXPECT_TRUE(b->flagsA & kObjTwoSided);
  // The head's key keeps the text.
  char text[16];
  TextGetKeyText(head, text, sizeof text);
  EXPECT_STREQ(text, "AB");
  // One undo takes back the head and its character together.
  UndoUndo();
  EXPECT_EQ(DescribeScene(), before);
}

// An edit of a group head is undone after the time moved on: the undo keys
// the head and its characters at the edit's time, and leaves no key at the
// current time (the characters' own keys at the edit time get their size
// and place back).
TEST_F(ObjRecordTest, GroupEditUndoneAtAnotherTimeKeysOnlyItsOwnTime) {
  EngSetCurrentTime(0.0f);
  SceneObject* head = NewText("AB");
  ASSERT_NE(head, nullptr);
  SceneObject* b = head->firstChild;
  ASSERT_NE(b, nullptr);
  // Copies, because the edit overwrites the values in the object.
  const Vec3 size = b->transform.size;
  const float x = b->transform.position.x;
  ObjEditHandle* h = ObjNewEditHandle(head);
  ASSERT_NE(h, nullptr);
  h->newRecord.transform.size.x = 2 * h->newRecord.transform.size.x;
  h->newRecord.transform.centreOffset.y = 0.5f;
  ASSERT_EQ(ObjApplyRecord(h, 33, 1), 0);
  ObjDisposeEditHandle(h);
  // The edit time already had a key, so that key is updated and the count stays at 1.
  ASSERT_EQ(Keys(b), 1);
  EXPECT_FLOAT_EQ((*EngFindKeyAtTime(b->keys, 0.0f))->transform.size.x, 2 * size.x);

  EngSetCurrentTime(1.0f);
  // Brings the objects to their state at time 1, so the undo runs while both the clock and the
  // objects are away from the edit's time.
  EngEvaluateScene(EngGetSceneRoot());
  UndoUndo();
  // A key written at the current time would show twice here: as a count of 2 and as a key found at
  // 1.
  for (SceneObject* o : {head, b}) {
    SCOPED_TRACE(scenefx::Name(o->name));
    EXPECT_EQ(Keys(o), 1);
    EXPECT_EQ(EngFindKeyAtTime(o->keys, 1.0f), nullptr);
  }
  // The values are read from the key and not from the object, because the object may stand at
  // another time.
  AnimKey k = EngFindKeyAtTime(b->keys, 0.0f);
  ASSERT_NE(k, nullptr);
  EXPECT_FLOAT_EQ((*k)->transform.size.x, size.x);
  EXPECT_FLOAT_EQ((*k)->transform.position.x, x);
  EXPECT_FLOAT_EQ((*k)->transform.position.y, 0.0f);
  // Redone at yet another time: again only the edit's time is keyed.
  EngSetCurrentTime(2.0f);
  EngEvaluateScene(EngGetSceneRoot());
  UndoRedo();
  EXPECT_EQ(Keys(b), 1);
  EXPECT_FLOAT_EQ((*EngFindKeyAtTime(b->keys, 0.0f))->transform.size.x, 2 * size.x);
  EXPECT_FLOAT_EQ((*EngFindKeyAtTime(b->keys, 0.0f))->transform.position.y, 0.5f);
  EngSetCurrentTime(0.0f);
}

TEST_F(ObjRecordTest, LightEditChangesKindAndColourWithUndo) {
  SceneObject* light = Add(kObjLight, "Lamp");
  LightBlock* block = (LightBlock*)EngGetAttachment(light, kAttachLight);
  ASSERT_NE(block, nullptr);
  // Entered in the light list so that the edit can be seen to leave it there.
  EngAddLight(block);
  // A copy by value: the edit writes into the same block, and the pointer keeps showing the
  // current state.
  const LightBlock old = *block;
  FloatColor oldSurface;
  EngGetSurfaceColor(light->surface, &oldSurface);
  const std::string before = DescribeScene();

  LightEditHandle* h = LightNewEditRecord(light);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->keyState, 0x3200);
  h->newBlock.kind = kLightSpot;
  h->newBlock.colour = {0.25f, 0.5f, 1.0f};
  h->newBlock.intensity = 0.5f;
  ASSERT_EQ(LightEditFromObject(h, 34), 0);
  LightDisposeEditRecord(h);
  EXPECT_EQ(block->kind, kLightSpot);
  EXPECT_FLOAT_EQ(block->intensity, 0.5f);
  // The block is changed in place, so the new contents must not overwrite its owner or drop it
  // from the list.
  EXPECT_EQ(block->owner, light);
  EXPECT_EQ(EngGetLightList(), block);  // still listed
  FloatColor c;
  // The lamp's surface takes the light's colour, so it has to follow the edit and its undo as
  // well.
  EngGetSurfaceColor(light->surface, &c);
  EXPECT_FLOAT_EQ(c.green, 0.5f);
  EXPECT_EQ(UndoLastKind(), 34);
  AnimKey k = EngFindKeyAtTime(light->keys, 0.0f);
  ASSERT_NE(k, nullptr);
  // The edit also reaches the key at the current time. Index 2 is blue, which was set to 1.0.
  EXPECT_FLOAT_EQ((*k)->typeData.lightColour[2], 1.0f);

  UndoUndo();
  // DescribeScene does not print light blocks, so kind, intensity and colour are compared one by
  // one.
  EXPECT_EQ(block->kind, old.kind);
  EXPECT_FLOAT_EQ(block->intensity, old.intensity);
  EXPECT_FLOAT_EQ(block->colour.green, old.colour.green);
  EngGetSurfaceColor(light->surface, &c);
  EXPECT_FLOAT_EQ(c.green, old.colour.green);
  EXPECT_EQ(DescribeScene(), before);
  UndoRedo();
  EXPECT_EQ(block->kind, kLightSpot);
  // An object that is not a light gets no edit record.
  EXPECT_EQ(LightNewEditRecord(Add(kObjCube, "Cube")), nullptr);
}

TEST_F(ObjRecordTest, DeleteTakesTheSelectedTreeAndLeavesItsSiblings) {
  // The tree is A with A1, then B with B1 and B2, where B1 holds B11 and the lamp, then C.
  // Deleting B has to take four objects below it, on two levels.
  SceneObject* a = Add(kObjCube, "A");
  SceneObject* b = Add(kObjSphere, "B");
  Add(kObjCone, "C");
  Add(kObjCube, "A1", a);
  SceneObject* b1 = Add(kObjCube, "B1", b);
  Add(kObjCylinder, "B2", b);
  Add(kObjSphere, "B11", b1);
  SceneObject* lamp = Add(kObjLight, "Lamp", b1);
  LightBlock* block = (LightBlock*)EngGetAttachment(lamp, kAttachLight);
  EngAddLight(block);
  const std::string before = DescribeScene();
  // The selection is reduced to B, whatever adding the objects left selected.
  EngClearSelection();
  EngSelectObject(b);

  ASSERT_EQ(EditDeleteSelected(), 0);
  // The expected text is built from the survivors: A, its child indented by two spaces, and C. It
  // also shows that C is still linked after A.
  EXPECT_EQ(DescribeScene(), objcmdtest::DescribeObject(a) + "\n  " + objcmdtest::DescribeObject(Find("A1")) +
                                 "\n" + objcmdtest::DescribeObject(Find("C")) + "\n");
  EXPECT_EQ(Find("B11"), nullptr);
  // The lamp sat two levels below B, so the delete must also reach the light list.
  EXPECT_EQ(EngGetLightList(), nullptr);
  EXPECT_EQ(EngSelectionCount(), 0);
  EXPECT_EQ(UndoLastKind(), kUndoDeleteObject);
  const std::string after = DescribeScene();

  UndoUndo();
  EXPECT_EQ(DescribeScene(), before);
  // The very same block is listed again, so the undo brings back the deleted lamp's block and not
  // a copy.
  EXPECT_EQ(EngGetLightList(), block);
  EXPECT_TRUE(EngIsSelected(b));
  UndoRedo();
  EXPECT_EQ(DescribeScene(), after);
  // Nothing selected: nothing happens.
  EngClearSelection();
  EXPECT_EQ(EditDeleteSelected(), 0);
  EXPECT_EQ(DescribeScene(), after);
}

TEST_F(ObjRecordTest, CamerasAreNeverDeletedAndEachRefusalShowsItsBox) {
  SceneObject* rig = Add(kObjCube, "Rig");
  SceneObject* arm = Add(kObjCube, "Arm", rig);
  SceneObject* camera = Add(kObjCamera, "Cam", arm);
  const std::string before = DescribeScene();
  struct Case {
    SceneObject* selected;
    int32_t box;
  };
  // The camera itself gets one message, an object holding it another. Rig has the camera two
  // levels down and Arm one, so the search goes below the direct children.
  for (Case c : {Case{camera, kTxtDeleteCameraRefused}, Case{rig, kTxtDeleteHoldsCamera},
                 Case{arm, kTxtDeleteHoldsCamera}}) {
    EngClearSelection();
    EngSelectObject(c.selected);
    // The second attempt shows that a refusal is not remembered: each one shows exactly one box.
    // The list is cleared per attempt so the count holds for that attempt alone.
    for (int attempt = 0; attempt < 2; ++attempt) {
      HeadlessClearMessageBoxes();
      EXPECT_EQ(EditDeleteSelected(), 0x30000);
      ASSERT_EQ(Boxes().size(), 1u);
      EXPECT_EQ(Boxes()[0], Text(c.box));
    }
    // A refused delete keeps the selection, and after all the cases there is still nothing to
    // undo.
    EXPECT_TRUE(EngIsSelected(c.selected));
  }
  EXPECT_EQ(DescribeScene(), before);
  EXPECT_EQ(UndoCanUndo(), 0);
}

// The object dialog's scripted answer: moves the object through an edit
// record, as the dialog applies its result.
int32_t gDialogCalls = 0;
// Applies its own record with kind 33 and returns 1 for OK, so the undo entry comes from here and
// not from the caller.
int32_t MovingDialog(SceneObject* o) {
  ++gDialogCalls;
  ObjEditHandle* h = ObjNewEditHandle(o);
  h->newRecord.transform.position.z = 4;
  ObjApplyRecord(h, 33, 1);
  ObjDisposeEditHandle(h);
  return 1;
}

TEST_F(ObjRecordTest, ObjectInfoByType) {
  SceneObject* cube = Add(kObjCube, "Cube");
  SceneObject* lamp = Add(kObjLight, "Lamp");
  SceneObject* extrusion = Add(kObjExtrude, "Ext");
  SceneObject* lathe = Add(kObjLathe, "Lathe");
  const std::string before = DescribeScene();
  EXPECT_EQ(EditChangeObjectType(nullptr, 0), 0x30000);
  // A primitive: the type pop-up offers nothing, so nothing changes.
  EXPECT_EQ(EditChangeObjectType(cube, 0), 0);
  // The Shop is not there: an outline object stays as it is.
  EXPECT_EQ(EditChangeObjectType(extrusion, 0), 0);
  EXPECT_EQ(DescribeScene(), before);
  EXPECT_EQ(UndoCanUndo(), 0);

  // Static, so that the lambda can use it without a capture. It is cleared because its contents
  // outlive a run of the test.
  static std::vector<std::pair<SceneObject*, int32_t>> shop;
  shop.clear();
  gObjEditHooks.openShop = [](SceneObject* o, int32_t mode) -> int32_t {
    shop.push_back({o, mode});
    // The running object is set only while the shop is open; after the calls it is null again.
    EXPECT_EQ(ObjEditRunningObject(), o);
    return 1;
  };
  EditChangeObjectType(extrusion, 0);
  EditChangeObjectType(lathe, 0);
  ASSERT_EQ(shop.size(), 2u);
  // The mode tells the two outline types apart: 1 for the extrusion, 0 for the lathe.
  EXPECT_EQ(shop[0], std::make_pair(extrusion, 1));
  EXPECT_EQ(shop[1], std::make_pair(lathe, 0));
  EXPECT_EQ(ObjEditRunningObject(), nullptr);

  // A light: the object dialog applies its record, undone in one step.
  gObjEditHooks.lightDlgRun = MovingDialog;
  gDialogCalls = 0;
  ASSERT_EQ(EditChangeObjectType(lamp, 0), 0);
  EXPECT_EQ(gDialogCalls, 1);
  EXPECT_FLOAT_EQ(lamp->transform.position.z, 4.0f);
  EXPECT_EQ(UndoLastKind(), 33);
  // A count of 1 shows that EditChangeObjectType adds no record beside the one the dialog's apply
  // pushed.
  EXPECT_EQ(UndoCount(), 1);
  UndoUndo();
  EXPECT_EQ(DescribeScene(), before);
}

}  // namespace

namespace {

// With no undo levels every record is dropped as soon as it is pushed: each
// is freed once (with what it owns), and the edits still happen.
TEST_F(ObjRecordTest, NoUndoLevelsFreesEveryRecordOnce) {
  OSErr status = 0;
  PrefsInit(&status);
  // Set before the first edit, so that no record of this test is ever kept. PrefsDispose at the
  // end ends what PrefsInit began.
  PrefsSetUndoLevels(0);
  ASSERT_EQ(PrefsGetUndoLevels(), 0);
  SceneObject* head = NewText("AB");
  ASSERT_NE(head, nullptr);
  SceneObject* cube = Add(kObjCube, "Cube");
  ObjEditHandle* h = ObjNewEditHandle(cube);
  h->newRecord.transform.position.x = 3;
  EXPECT_EQ(ObjApplyRecord(h, 33, 1), 0);
  ObjDisposeEditHandle(h);
  EXPECT_FLOAT_EQ(cube->transform.position.x, 3.0f);
  BevelParams chamfer = {1, 1, 0.05f, 0.2f};
  EXPECT_EQ(ObjApplyBevel(head, &chamfer), 0);
  // NewText puts the scripted answer back to its defaults, so the new text is set here. For a text
  // head, EditChangeObjectType runs the text dialog.
  Answer().text = "ABC";
  EXPECT_EQ(EditChangeObjectType(head, 0), 0);
  // The same head pointer now leads a chain of three, so the text was changed in place.
  EXPECT_EQ(objcmdtest::ChainLength(head), 3);
  EngClearSelection();
  EngSelectObject(cube);
  EXPECT_EQ(EditDeleteSelected(), 0);
  EXPECT_EQ(Find("Cube"), nullptr);
  EXPECT_EQ(UndoCanUndo(), 0);
  PrefsDispose();
}

}  // namespace

namespace {

std::vector<int16_t> gCursors;

TEST_F(ObjRecordTest, CursorsStayWithDrawingAndRendering) {
  // The hook table is global. It is put back before the result is checked.
  TbCursorHooks saved = g_tbCursorHooks;
  g_tbCursorHooks.setStandardCursor = [](int16_t which) {
    gCursors.push_back(which);
    return true;
  };
  gCursors.clear();
  // Outside both modes the two calls reach the hook. Inside rendering or view drawing neither
  // does, so the whole test records exactly one wait and one arrow cursor.
  EditSetBusyCursor();
  EditSetArrowCursor();
  for (uint32_t mode : {(uint32_t)MODE_RENDERING, (uint32_t)MODE_VIEW_DRAWING}) {
    TbSetModeFlags(mode, 1);
    EditSetBusyCursor();
    EditSetArrowCursor();
    TbSetModeFlags(mode, 0);
  }
  g_tbCursorHooks = saved;
  EXPECT_EQ(gCursors, (std::vector<int16_t>{kCursorWait, kCursorArrow}));
}

TEST_F(ObjRecordTest, ToolObjectsGetUniqueDefaultNames) {
  SceneObject* first = ObjNewFromTool(kObjCube);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->type, kObjCube);
  // The first cube has to be in the scene before the second is made, because names are compared
  // with those of the scene's objects.
  ASSERT_EQ(EditInsertObject(first, nullptr, 0, 0), 0);
  SceneObject* second = ObjNewFromTool(kObjCube);
  ASSERT_NE(second, nullptr);
  EXPECT_GT(first->name[0], 0);
  EXPECT_NE(scenefx::Name(second->name), scenefx::Name(first->name));
  // The second object was never inserted, so the scene does not own it and the test deletes it.
  // The first goes with the scene.
  EngDeleteObjectChain(second);
}

TEST_F(ObjRecordTest, CameraBlockFollowsItsObject) {
  SceneObject* camera = Add(kObjCamera, "Cam");
  // Only the object is moved here. The view's origin matches afterwards because ObjGetCameraBlock
  // brings the block up to date.
  camera->transform.position = {1, 2, 3};
  View3D* view = nullptr;
  ASSERT_EQ(ObjGetCameraBlock(camera, &view), 0);
  ASSERT_EQ(view, EngGetAttachment(camera, kAttachCamera));
  EXPECT_FLOAT_EQ(view->display.origin.z, 3.0f);
  // The pointer still holds the camera's view from the first call, so the null check shows that a
  // failure clears it.
  EXPECT_EQ(ObjGetCameraBlock(Add(kObjCube, "Cube"), &view), 0x30000);
  EXPECT_EQ(view, nullptr);
  EXPECT_EQ(ObjGetCameraBlock(nullptr, nullptr), 0x30000);
}

TEST_F(ObjRecordTest, CharacterPositionInOtherKeys) {
  SceneObject* head = NewText("AB");
  ASSERT_NE(head, nullptr);
  SceneObject* b = head->firstChild;
  const float now = b->transform.position.x;
  EngSetCurrentTime(1.0f);
  // Keys the head and its character at time 1, which gives B a key there beside the one at 0.
  ObjKeyLinkedNow(head);
  // The current time decides which key is left alone: back at 0, only the key at 1 takes the new
  // position 7, and the key at 0 keeps the old one.
  EngSetCurrentTime(0.0f);
  TextSetPositionInKeys(head, b, 7.0f);
  EXPECT_FLOAT_EQ((*EngFindKeyAtTime(b->keys, 1.0f))->transform.position.x, 7.0f);
  EXPECT_FLOAT_EQ((*EngFindKeyAtTime(b->keys, 0.0f))->transform.position.x, now);
}

}  // namespace
