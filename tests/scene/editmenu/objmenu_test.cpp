/*
 * Drives the object menu through its command dispatcher and compares the scene, written out as
 * text, before and after each command. The fixture builds a small scene with one object selected
 * and puts recording hooks in place of the dialogs, so a test sees both what changed in the scene
 * and which dialog was asked for. Undo and redo are checked against the same text snapshots. Later
 * tests cover the enable and text rules of the menu items and the two menus that list objects by
 * name. Scene, selection, undo lists and hooks are global state, so the set-up has to run before
 * any object is made.
 */
#include "scene/objmenu.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "engine/keys.h"
#include "mac/names.h"
#include "scene/objedit.h"
#include "tests/scene/editmenu/menufixture.h"

namespace {

using menutest::MenuTest;
using menutest::P;
using menutest::S;

// The scene as text: every object with its depth, type, name, position,
// rotation, number of keys, outline bevel kind and selection mark.
void Describe(SceneObject* o, int depth, std::string* out) {
  // Walks the siblings in a loop and recurses for children, so the lines come out parent first and
  // in list order. A reordered scene therefore gives a different text.
  for (; o; o = o->next) {
    char line[256];
    // Only outline types are asked for an outline. The others print -9 as their bevel kind, which
    // keeps "no outline" apart from an outline whose kind is 0.
    Outline outline = EngIsOutlineType(o->type) ? (Outline)EngGetAttachment(o, kAttachOutline) : nullptr;
    int keys = 0;
    for (AnimKey k = o->keys; k; k = (*k)->next) ++keys;
    const Vec3& p = o->transform.position;
    const Vec3& r = o->transform.rotation;
    // %g prints six significant digits, so smaller differences in position or rotation do not
    // show. A line longer than the buffer is cut, not overrun.
    std::snprintf(line, sizeof line, "%d %d %s p(%g %g %g) r(%g %g %g) k%d b%d%s\n", depth, o->type,
                  S(o->name).c_str(), p.x, p.y, p.z, r.x, r.y, r.z, keys, outline ? (*outline)->bevel.kind : -9,
                  EngIsSelected(o) ? " *" : "");
    *out += line;
    Describe(o->firstChild, depth + 1, out);
  }
}

// The text includes the selection marks, so two snapshots are equal only if the same objects are
// selected. Tests that compare across a command select the same object again first.
std::string Scene() {
  std::string out;
  Describe(EngGetSceneRoot(), 0, &out);
  return out;
}

// Counts the root's sibling chain and does not go down into children. A copy placed under another
// object leaves this number as it was.
int TopLevelCount() {
  int n = 0;
  for (SceneObject* o = EngGetSceneRoot(); o; o = o->next) ++n;
  return n;
}

// What the scripted hooks saw.
struct Calls {
  int shopOpened = 0;
  // Starts at a value the tests do not expect, so a mode of 1 can only come from the openShop
  // hook.
  int shopMode = -1;
  int toggles = 0;
  int objectDialog = 0;
  // Null plays the cancelled dialog: the hook then returns 0 instead of 1.
  SceneObject* chosen = nullptr;  // the properties dialog's answer
};
// The hooks are lambdas without captures and have no access to the fixture, so they record here.
// SetUp clears it, and the table test clears it again for each case.
Calls gCalls;

// Stands in as the apply function of undo records that are pushed just to be counted. No test here
// undoes such a record.
void NoApply(void*, int16_t) {}

class ObjMenuTest : public MenuTest {
 protected:
  // The base set-up must come first: it empties the scene model and both hook tables, and would
  // wipe objects or hooks installed before it.
  void SetUp() override {
    MenuTest::SetUp();
    gCalls = Calls{};
    a_ = Add(kObjExtrude, "A");
    a_->transform.position = {1, 2, 3};
    // The key is set after the position, so it holds (1, 2, 3). The duplicate and align cases read
    // the first key back to see that keys follow the object.
    EngSetKeyAtCurrentTime(a_, kKeyAllChannels);
    b_ = Add(kObjSphere, "B");
    b_->transform.position = {-4, 5, 6};
    // B differs from A in rotation as well as position, so that aligning shows in both.
    b_->transform.rotation = {0.5f, 0, 0};
    EngSetKeyAtCurrentTime(b_, kKeyAllChannels);
    EngUpdateAllMatrices();
    Select(a_);
    // Shared by the properties and the choose items: both cases put their answer in gCalls.chosen
    // before the command runs.
    gObjMenuHooks.propertiesDialog = [](SceneObject*, int32_t, SceneObject** chosen) -> int32_t {
      *chosen = gCalls.chosen;
      return gCalls.chosen ? 1 : 0;
    };
    // Object info on an outline object opens the Shop on it.
    gObjEditHooks.openShop = [](SceneObject*, int32_t mode) -> int32_t {
      ++gCalls.shopOpened;
      gCalls.shopMode = mode;
      return 1;
    };
    gObjMenuHooks.toggleManipulation = [] { ++gCalls.toggles; };
    gObjMenuHooks.objectDialog = [](SceneObject*) { ++gCalls.objectDialog; };
    // Answers with bevel kind 1, the value the bevel case then looks for in A's outline.
    gObjMenuHooks.swatchDialog = [](BevelParams* bevel) -> int32_t {
      *bevel = BevelParams{1, 1, 0.1f, 0.2f};
      return 1;
    };
  }

 public:
  // Public because the lambdas in the case table reach these through an ObjMenuTest pointer.
  // Protected access from the class that TEST_F derives would not allow that.
  SceneObject* a_ = nullptr;
  SceneObject* b_ = nullptr;
};

// Each item of the dispatcher on the scene {A extruded and selected, B a
// sphere}: what it did, the undo kind it left, and that undo puts the scene
// back exactly.
TEST_F(ObjMenuTest, DispatcherItemsAndTheirUndo) {
  struct Case {
    const char* name;
    int32_t item;
    // Runs after the "before" snapshot is taken, so whatever it selects is not part of that text.
    // Null means there is nothing to prepare.
    std::function<void(ObjMenuTest*)> prepare;
    std::function<void(ObjMenuTest*)> check;
    int16_t undoKind;  // 0: nothing pushed
  };
  // The cases share one scene and run in this order. Each has to leave the scene as it found it,
  // or the next one starts from something else.
  const Case cases[] = {
      {"duplicate", kObjItemDuplicate, nullptr,
       [](ObjMenuTest* t) {
         // A, B and the copy: the plain duplicate joins the top level and becomes the first
         // selected object.
         EXPECT_EQ(TopLevelCount(), 3);
         SceneObject* copy = EngGetSelected(1);
         ASSERT_NE(copy, nullptr);
         EXPECT_NE(copy, t->a_);
         EXPECT_EQ(copy->type, kObjExtrude);
         EXPECT_NE(S(copy->name), "A");
         // Moved by the three edit options of the preferences (1, 1, 1).
         EXPECT_FLOAT_EQ(copy->transform.position.x, 2);
         EXPECT_FLOAT_EQ(copy->transform.position.y, 3);
         EXPECT_FLOAT_EQ(copy->transform.position.z, 4);
         // The copy's key moves along with its transform, 1 + 1 = 2, while the original stays at
         // 1.
         EXPECT_FLOAT_EQ((*copy->keys)->transform.position.x, 2);
         EXPECT_FLOAT_EQ(t->a_->transform.position.x, 1);
       },
       kUndoDuplicate},
      {"duplicate as child", kObjItemDuplicateChild, nullptr,
       [](ObjMenuTest* t) {
         // Still A and B only, since the copy hangs below A.
         EXPECT_EQ(TopLevelCount(), 2);
         SceneObject* copy = t->a_->firstChild;
         ASSERT_NE(copy, nullptr);
         EXPECT_EQ(copy->type, kObjExtrude);
         EXPECT_EQ(EngGetParent(copy), t->a_);
         EXPECT_FLOAT_EQ(copy->transform.position.x, 1);  // keys not moved
       },
       kUndoDuplicate},
      {"choose and align", kObjItemChoose, [](ObjMenuTest* t) { gCalls.chosen = t->b_; },
       [](ObjMenuTest* t) {
         // A takes over B's position and rotation, and its key is rewritten too: y goes from 2 to
         // 5.
         EXPECT_FLOAT_EQ(t->a_->transform.position.x, -4);
         EXPECT_FLOAT_EQ(t->a_->transform.rotation.x, 0.5f);
         EXPECT_FLOAT_EQ((*t->a_->keys)->transform.position.y, 5);
       },
       kUndoAlign},
      {"bevel", kObjItemBevel, nullptr,
       [](ObjMenuTest* t) { EXPECT_EQ((*OutlineOf(t->a_))->bevel.kind, 1); }, kUndoBevel},
      {"properties selects the answer", kObjItemProperties, [](ObjMenuTest* t) { gCalls.chosen = t->b_; },
       [](ObjMenuTest* t) {
         EXPECT_EQ(EngSelectionCount(), 1);
         EXPECT_EQ(EngGetSelected(1), t->b_);
       },
       0},
      {"object info", kObjItemInfo, [](ObjMenuTest* t) { EngSelectObject(t->b_); },
       [](ObjMenuTest* t) {
         // Both A and B are selected when the command runs. It opens the Shop once and leaves only
         // A, the first one selected.
         EXPECT_EQ(gCalls.shopOpened, 1);
         EXPECT_EQ(gCalls.shopMode, 1);
         EXPECT_EQ(EngSelectionCount(), 1);
         EXPECT_EQ(EngGetSelected(1), t->a_);
       },
       0},
      {"retype confirmed", kObjItemRetype, [](ObjMenuTest*) { HeadlessQueueMessageBoxAnswer(IDOK); },
       [](ObjMenuTest*) {
         // The confirmed question leads to the same openShop hook as object info. The cancelled
         // case below expects that hook not to be called.
         EXPECT_EQ(gCalls.shopOpened, 1);
         ASSERT_FALSE(Boxes().empty());
         EXPECT_EQ(Boxes().back(), Text(kTxtRetypeAsk));
       },
       0},
      {"retype cancelled", kObjItemRetype, [](ObjMenuTest*) { HeadlessQueueMessageBoxAnswer(IDCANCEL); },
       [](ObjMenuTest*) { EXPECT_EQ(gCalls.shopOpened, 0); }, 0},
      {"object dialog", kObjItemObjectDialog, nullptr, [](ObjMenuTest*) { EXPECT_EQ(gCalls.objectDialog, 1); },
       0},
      {"manipulation mode", kObjItemManipulation, nullptr, [](ObjMenuTest*) { EXPECT_EQ(gCalls.toggles, 1); },
       0},
      {"separator 3", 3, nullptr, nullptr, 0},
      {"separator 7", 7, nullptr, nullptr, 0},
      {"separator 11", 11, nullptr, nullptr, 0},
      {"separator 14", 14, nullptr, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the records of the case before, so that a last kind of 0 really means this command
    // pushed nothing.
    UndoReset();
    gCalls = Calls{};
    Select(a_);
    HeadlessClearMessageBoxes();
    const std::string before = Scene();
    if (c.prepare) c.prepare(this);
    EditDoCommand(0, c.item);
    if (c.check) c.check(this);
    EXPECT_EQ(UndoLastKind(), c.undoKind);
    if (!c.undoKind) {
      if (c.item != kObjItemProperties) {
        // The command or its preparation may have changed the selection, which is part of the
        // text. Selecting A again leaves only real scene changes to show.
        Select(a_);
        EXPECT_EQ(Scene(), before);
      }
      continue;
    }
    const std::string after = Scene();
    EXPECT_NE(after, before);
    UndoUndo();
    // Needed after a duplicate, where the copy was the selected object and has just left the scene
    // with the undo.
    Select(a_);
    EXPECT_EQ(Scene(), before);
    // Redo gives the change again.
    EXPECT_EQ(RedoLastKind(), c.undoKind);
    UndoRedo();
    // For these two, A stays selected throughout, so the whole text can be compared. After a
    // duplicate the "after" text marks the copy as selected, so the other branch counts objects
    // instead: 3 + 0 at the top level, or 2 + 1 with the copy as A's child.
    if (c.item == kObjItemChoose || c.item == kObjItemBevel) {
      Select(a_);
      EXPECT_EQ(Scene(), after);
    } else {
      EXPECT_EQ(TopLevelCount() + (a_->firstChild ? 1 : 0), 3);
    }
    // Takes the redone change back so that the next case meets the original scene.
    UndoUndo();
  }
}

TEST_F(ObjMenuTest, TextToOutlinesAsksAndEmptiesTheUndoLists) {
  SceneObject* head = EngNewObject(kObjText);
  scenefx::SetName(head->name, "'A'");
  head->flagsB |= kObjChainHead;
  EngAppendTopLevel(head);
  Select(head);
  // A dummy record makes the state of the undo lists visible: the count stays 1 if they are kept
  // and drops to 0 if they are emptied.
  UndoPush(NoApply, nullptr, nullptr, nullptr, 3);
  HeadlessQueueMessageBoxAnswer(IDCANCEL);
  // A nonzero result means not done. Cancelling leaves both the type and the undo record alone.
  EXPECT_NE(EditDoCommand(0, kObjItemTextToOutlines), 0);
  EXPECT_EQ(head->type, kObjText);
  EXPECT_EQ(UndoCount(), 1);
  HeadlessQueueMessageBoxAnswer(IDOK);
  EXPECT_EQ(EditDoCommand(0, kObjItemTextToOutlines), 0);
  EXPECT_EQ(head->type, kObjExtrude);
  EXPECT_EQ(UndoCount(), 0);
  EXPECT_EQ(Boxes().back(), Text(kTxtOutlinesAsk));
  // A refused conversion keeps the undo lists.
  UndoPush(NoApply, nullptr, nullptr, nullptr, 3);
  // The head is an extruded object by now, so the same command has no text to convert and fails
  // even though OK is queued.
  HeadlessQueueMessageBoxAnswer(IDOK);
  EXPECT_NE(EditDoCommand(0, kObjItemTextToOutlines), 0);
  EXPECT_EQ(UndoCount(), 1);
}

TEST_F(ObjMenuTest, CommandsNeedingAnObjectAlertWithoutASelection) {
  EngClearSelection();
  const std::string before = Scene();
  for (int32_t item : {kObjItemInfo, kObjItemRetype, kObjItemDuplicate, kObjItemDuplicateChild,
                       kObjItemBevel, kObjItemTextToOutlines, kObjItemChoose}) {
    SCOPED_TRACE(item);
    HeadlessClearMessageBoxes();
    EXPECT_NE(EditDoCommand(0, item), 0);
    // Exactly one alert for each command, so a refusal is not reported twice.
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], Text(kTxtNeedSelection));
  }
  EXPECT_EQ(gCalls.shopOpened, 0);
  EXPECT_EQ(Scene(), before);
  EXPECT_EQ(UndoCount(), 0);
}

TEST_F(ObjMenuTest, DuplicatingATreeWithACameraIsRefused) {
  // The camera sits below A, and A itself is no camera. The refusal therefore depends on the whole
  // tree, not just on the selected object.
  Add(kObjCamera, "Cam", a_);
  for (int32_t item : {kObjItemDuplicate, kObjItemDuplicateChild}) {
    HeadlessClearMessageBoxes();
    const std::string before = Scene();
    EXPECT_NE(EditDoCommand(0, item), 0);
    EXPECT_EQ(Scene(), before);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], Text(kTxtCameraRefused));
  }
  EXPECT_EQ(UndoCount(), 0);
}

TEST_F(ObjMenuTest, AligningToItselfOrToNothingIsRefused) {
  const std::string before = Scene();
  // The first argument is the object to align to, the second the one that would move. Each of the
  // two refusals shows its own alert, hence two equal texts below.
  EXPECT_NE(EditAlignToObject(a_, a_), 0);
  EXPECT_NE(EditAlignToObject(nullptr, a_), 0);
  EXPECT_EQ(Scene(), before);
  EXPECT_EQ(UndoCount(), 0);
  EXPECT_EQ(Boxes(), std::vector<std::string>(2, Text(kTxtAlignRefused)));
  // A cancelled choice does nothing at all.
  gCalls.chosen = nullptr;
  // Drops the two alerts from above, so that an empty list speaks for the cancelled choice alone.
  HeadlessClearMessageBoxes();
  EditDoCommand(0, kObjItemChoose);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(Scene(), before);
}

TEST_F(ObjMenuTest, AlignUndoRefersToTheAlignedObjectOnly) {
  ASSERT_EQ(EditAlignToObject(b_, a_), 0);
  // The undo record refers to the object, so the object is kept alive by
  // it when it leaves the scene.
  EXPECT_TRUE(UndoRefersTo(a_));
  EXPECT_FALSE(UndoRefersTo(b_));
}

// --- Enable and text rules of the object menu -------------------------------------

TEST_F(ObjMenuTest, ObjectMenuStatesFollowTheSelection) {
  SceneObject* cam = Add(kObjCamera, "Cam");
  SceneObject* spot = Add(kObjLight, "Spot");
  ((LightBlock*)EngGetAttachment(spot, kAttachLight))->kind = kLightSpot;
  SceneObject* lamp = Add(kObjLight, "Lamp");
  ((LightBlock*)EngGetAttachment(lamp, kAttachLight))->kind = kLightPoint;
  SceneObject* child = Add(kObjSphere, "Child", b_);
  SceneObject* mesh = EngNewObject(kObjMesh);
  scenefx::SetName(mesh->name, "M");
  EngAppendTopLevel(mesh);

  // One selection and the enabled flags expected for it, in the order of the items array below.
  // The two arrays must be changed together.
  struct Row {
    const char* name;
    std::vector<SceneObject*> selection;
    // Items 2, 4, 5, 6, 9, 10, 12, 13.
    int enabled[8];
  };
  const int32_t items[8] = {kObjItemChoose, kObjItemObjectDialog, kObjItemInfo, kObjItemRetype,
                            kObjItemTextToOutlines, kObjItemBevel, kObjItemDuplicate, kObjItemDuplicateChild};
  // With nothing selected every listed item stays enabled; most of these commands then answer with
  // an alert when chosen. The spot and point lights differ in the choose item alone, and the child
  // differs from the sphere in losing "duplicate as child".
  const Row rows[] = {
      {"nothing", {}, {1, 1, 1, 1, 1, 1, 1, 1}},
      {"sphere", {b_}, {1, 0, 0, 1, 0, 0, 1, 1}},
      {"extruded outline", {a_}, {1, 0, 0, 0, 0, 1, 1, 1}},
      {"camera", {cam}, {0, 0, 0, 1, 0, 0, 0, 1}},
      {"spot light", {spot}, {0, 0, 0, 1, 0, 0, 1, 1}},
      {"point light", {lamp}, {1, 0, 0, 1, 0, 0, 1, 1}},
      {"mesh", {mesh}, {1, 0, 1, 1, 0, 0, 1, 1}},
      {"child", {child}, {1, 0, 0, 1, 0, 0, 1, 0}},
      // Several: the first selected object decides.
      {"several", {cam, a_}, {0, 0, 0, 1, 0, 0, 0, 1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EngClearSelection();
    // Selection order matters: the last row selects the camera before A and expects exactly the
    // camera's flags, although A alone would enable the bevel.
    for (SceneObject* o : row.selection) EngSelectObject(o);
    EditUpdateObjectMenu();
    const ObjMenuState* m = EditObjectMenu();
    for (int i = 0; i < 8; ++i) EXPECT_EQ(m->item[items[i]].enabled, row.enabled[i]) << "item " << items[i];
    EXPECT_EQ(m->item[kObjItemNewText].enabled, 1);
    EXPECT_EQ(S(m->item[kObjItemProperties].text), Text(kTxtPropsMode0));
  }
}

TEST_F(ObjMenuTest, ObjectInfoTextNamesTheType) {
  SceneObject* mesh = EngNewObject(kObjMesh);
  scenefx::SetName(mesh->name, "M");
  EngAppendTopLevel(mesh);
  Str255 name;
  // Updates the menu before reading it, so the text belongs to the current selection.
  auto info = [] {
    EditUpdateObjectMenu();
    return S(EditObjectMenu()->item[kObjItemInfo].text);
  };
  EngClearSelection();
  EXPECT_EQ(info(), Text(kTxtObjInfoNone));
  Select(b_);
  EXPECT_EQ(info(), Text(kTxtObjInfoPrimitive));
  // Verb first in the default word order.
  Select(mesh);
  // The expected text is put together from the resource strings and the type's default name, so
  // the test does not depend on the wording.
  TbDefaultObjectName(kObjMesh, name);
  EXPECT_EQ(info(), Text(kTxtObjEditVerb) + " " + S(name));
  Select(a_);
  TbDefaultObjectName(kObjExtrude, name);
  // An extruded object gets another verb than a mesh, and the continuation text directly after the
  // name.
  EXPECT_EQ(info(), Text(kTxtObjInfoVerb) + " " + S(name) + Text(kTxtContinued));
  // The module flag switches the two mode items' texts.
  EditSetObjectMenuFlag(1);
  EditUpdateObjectMenu();
  EXPECT_EQ(S(EditObjectMenu()->item[kObjItemProperties].text), Text(kTxtPropsMode1));
  EXPECT_EQ(S(EditObjectMenu()->item[kObjItemChoose].text), Text(kTxtChooseMode1));
}

// --- Object-name menus ----------------------------------------------------------------

std::vector<std::string> Items(int16_t menu) {
  std::vector<std::string> out;
  // Items are numbered from 1, as in the menus themselves. A marked item gets a star, so one
  // string comparison covers both text and mark.
  for (int32_t i = 1; i <= MenuObjectItemCount(menu); ++i) {
    Str255 s;
    MenuObjectItemText(menu, i, s);
    out.push_back(S(s) + (MenuObjectItemMark(menu, i) ? "*" : ""));
  }
  return out;
}

TEST_F(ObjMenuTest, NameMenusListTheSceneWithoutLinkedCharacters) {
  // A text group: the head and one linked character below it.
  SceneObject* head = EngNewObject(kObjText);
  scenefx::SetName(head->name, "'AB'");
  head->flagsB |= kObjChainHead;
  EngAppendTopLevel(head);
  SceneObject* ch = EngNewObject(kObjText);
  scenefx::SetName(ch->name, "Character 'B'");
  ch->flagsB |= kObjLinked;
  EngAddChild(head, ch);
  Add(kObjSphere, "Child", b_);
  Select(b_);
  MenuRebuildObjectMenus();
  // Top-level objects come first in scene order and children after them: "Child" is last although
  // its parent B is second. The linked character is left out.
  const std::vector<std::string> expected = {"A", "B*", "'AB'", "Child"};
  EXPECT_EQ(Items(kObjNameMenuSelect), expected);
  EXPECT_EQ(Items(kObjNameMenuAlign), expected);
  EXPECT_FALSE(MenuObjectMenusEmpty());

  Str255 oldName, newName;
  // P returns one static buffer that its next call overwrites. Both names are therefore copied out
  // before they are passed together.
  std::memcpy(oldName, P("A"), sizeof oldName);
  std::memcpy(newName, P("Front"), sizeof newName);
  MenuReplaceObjectItem(oldName, newName);
  EXPECT_EQ(Items(kObjNameMenuAlign)[0], "Front");

  // Choosing from menu 15 selects; from menu 21 aligns the selection.
  EditSelectFromObjectMenu(kObjNameMenuSelect, 3);
  EXPECT_EQ(EngGetSelected(1), head);
  EXPECT_EQ(Items(kObjNameMenuSelect)[2], "'AB'*");
  EXPECT_EQ(Items(kObjNameMenuSelect)[1], "B");
  // Item 2 is B, so the selected head moves to B's x of -4 and an align record is left.
  EditSelectFromObjectMenu(kObjNameMenuAlign, 2);
  EXPECT_FLOAT_EQ(head->transform.position.x, -4);
  EXPECT_EQ(UndoLastKind(), kUndoAlign);
  // Items out of range do nothing.
  EditSelectFromObjectMenu(kObjNameMenuSelect, 0);
  EditSelectFromObjectMenu(kObjNameMenuSelect, 99);
  EXPECT_EQ(EngGetSelected(1), head);
}

TEST_F(ObjMenuTest, PlaceholderStandsForAnEmptyMenu) {
  // a_ and b_ belong to the scene emptied here, so the rest of the test uses neither. The type
  // hooks are installed again after the reset, in the same order as in the fixture.
  scenefx::ResetSceneModel();
  RndInstallTypeHooks();
  MenuRebuildObjectMenus();
  const std::vector<std::string> placeholder = {Text(kTxtNoObjects)};
  EXPECT_EQ(Items(kObjNameMenuSelect), placeholder);
  EXPECT_TRUE(MenuObjectMenusEmpty());
  // Choosing the placeholder selects nothing, even when an object bears its
  // text as name.
  SceneObject* odd = Add(kObjSphere, Text(kTxtNoObjects).c_str());
  EditSelectFromObjectMenu(kObjNameMenuSelect, 1);
  EXPECT_EQ(EngSelectionCount(), 0);
  // The first object replaces the placeholder; removing it brings it back.
  MenuAddObjectItem(odd);
  // The size stays 1, so the placeholder went away when the name came in; the empty state below
  // confirms it.
  EXPECT_EQ(Items(kObjNameMenuSelect).size(), 1u);
  EXPECT_FALSE(MenuObjectMenusEmpty());
  MenuRemoveObjectItem(odd->name);
  EXPECT_EQ(Items(kObjNameMenuAlign), placeholder);
  EXPECT_TRUE(MenuObjectMenusEmpty());
}

}  // namespace
