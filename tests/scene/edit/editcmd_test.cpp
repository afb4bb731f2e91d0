/*
 * Checks which Edit menu items are enabled, what they are labelled, and whether each edit command
 * reaches its handler. The fixture swaps the real handlers for counters, so a test issues a
 * command and reads how often each handler ran. Menu state and commands both depend on the global
 * selection, clipboard, undo record and mode flag, which the fixture resets before and after each
 * test.
 */
#include "scene/editcmd.h"

#include <gtest/gtest.h>

#include <string>

#include "app/edit/objrebuild.h"
#include "engine/selection.h"
#include "engine/tree.h"
#include "mac/appstate.h"
#include "render/prim.h"
#include "render/view.h"
#include "scene/clipboard.h"
#include "scene/undo.h"
#include "tests/engine/scene_fixtures.h"
#include "tests/scene/edit/editfixture.h"

namespace {

// Calls per handler: 0 cut, 1 copy, 2 paste, 3 delete. The hooks are lambdas without captures, so
// their counters must live at namespace scope.
int gCalls[4];
int gTimeLineClears;
int gTimeLineActive;

// Menu texts carry their length in the first byte: the bytes 3, 'C', 'u', 't' give "Cut".
std::string Item(const EditMenuState& s, int i) {
  return std::string((const char*)s.text[i] + 1, s.text[i][0]);
}

class EditCmdTest : public edittest::EditTest {
 protected:
  void SetUp() override {
    edittest::EditTest::SetUp();
    scenefx::ResetSceneModel();
    RndInstallTypeHooks();
    RndInstallViewHooks();
    UndoReset();
    EditInitClipboard();
    TbSetModeFlags(MODE_NO_DOCUMENT, 0);
    for (int& c : gCalls) c = 0;
    gTimeLineClears = 0;
    gTimeLineActive = 0;
    gEditCmdHooks = EditCmdHooks{};
    gEditCmdHooks.cut = [] { return ++gCalls[0], 0; };
    gEditCmdHooks.copy = [] { return ++gCalls[1], 0; };
    gEditCmdHooks.paste = [] { return ++gCalls[2], 0; };
    gEditCmdHooks.deleteSelected = [] { return ++gCalls[3], 0; };
    gEditCmdHooks.timeLineActive = [] { return gTimeLineActive; };
    gEditCmdHooks.timeLineClear = [](int32_t) { ++gTimeLineClears; };
  }
  // The base fixture goes last, since it frees the resource library that its SetUp loaded first.
  void TearDown() override {
    gEditCmdHooks = EditCmdHooks{};
    TbSetModeFlags(MODE_NO_DOCUMENT, 0);
    UndoReset();
    EditInitClipboard();
    scenefx::ResetSceneModel();
    edittest::EditTest::TearDown();
  }
  // Leaves the new object as the whole selection; objects added earlier stay in the scene. Only
  // the low 16 bits of the rebuild result are compared.
  SceneObject* AddSelected(int16_t type) {
    SceneObject* o = EngNewObject(type);
    EXPECT_EQ(ObjRebuildMesh(o) & 0xFFFF, 1);
    EngAppendTopLevel(o);
    EngClearSelection();
    EngSelectObject(o);
    return o;
  }
};

TEST_F(EditCmdTest, NoDocumentEnablesAllFiveAndShowsCantUndo) {
  TbSetModeFlags(MODE_NO_DOCUMENT, 1);
  EditMenuState s;
  EditGetMenuState(&s);
  EXPECT_EQ(Item(s, kEditItemUndo), Text(10069));
  for (int i = 0; i < kEditItems; ++i) EXPECT_EQ(s.enabled[i], 1) << i;
}

TEST_F(EditCmdTest, ItemsFollowTheSelection) {
  struct Case {
    int16_t type;  // -1: nothing selected
    int32_t objectItems;
  } cases[] = {{-1, 0}, {kObjCamera, 0}, {kObjSphere, 1}};
  for (const Case& c : cases) {
    EngClearSelection();
    if (c.type >= 0) AddSelected(c.type);
    EditMenuState s;
    EditGetMenuState(&s);
    EXPECT_EQ(s.enabled[kEditItemCut], c.objectItems) << c.type;
    EXPECT_EQ(s.enabled[kEditItemCopy], c.objectItems) << c.type;
    EXPECT_EQ(s.enabled[kEditItemClear], c.objectItems) << c.type;
    EXPECT_EQ(s.enabled[kEditItemPaste], 0) << c.type;
    EXPECT_EQ(s.enabled[kEditItemUndo], 0);
    EXPECT_EQ(Item(s, kEditItemCut), Text(15));
    EXPECT_EQ(Item(s, kEditItemClear), Text(14));
  }
}

// A selected camera lets nothing through, while a sphere lets cut, copy and clear through.
TEST_F(EditCmdTest, CommandsRunOnlyWhenAllowed) {
  SceneObject* cam = AddSelected(kObjCamera);
  (void)cam;
  EditCommand(kCmdEditCut, 0);
  EditCommand(kCmdEditCopy, 0);
  EditCommand(kCmdEditClear, 0);
  EditCommand(kCmdEditPaste, 0);
  for (int c : gCalls) EXPECT_EQ(c, 0);

  AddSelected(kObjSphere);
  EditCommand(kCmdEditCut, 0);
  EditCommand(kCmdEditCopy, 0);
  EditCommand(kCmdEditClear, 0);
  EXPECT_EQ(gCalls[0], 1);
  EXPECT_EQ(gCalls[1], 1);
  EXPECT_EQ(gCalls[3], 1);
  EXPECT_EQ(gCalls[2], 0);  // the clipboard is empty
  // The copy hook only counts and stores nothing, so the clipboard is filled directly before paste
  // is tried again.
  ASSERT_EQ(ClipStore(EngGetSelected(1), EditClipboard()), 1);
  EditCommand(kCmdEditPaste, 0);
  EXPECT_EQ(gCalls[2], 1);
  // An unknown command number only has to return; no count is checked after it.
  EditCommand(12345, 0);
}

TEST_F(EditCmdTest, ClearGoesToTheActiveTimeLine) {
  AddSelected(kObjSphere);
  gTimeLineActive = 1;
  EditCommand(kCmdEditClear, 0);
  EXPECT_EQ(gTimeLineClears, 1);
  EXPECT_EQ(gCalls[3], 0);
  EditMenuState s;
  EditGetMenuState(&s);
  // Paste is enabled here although SetUp left the clipboard empty, unlike in the scene case.
  EXPECT_EQ(s.enabled[kEditItemPaste], 1);
  EXPECT_EQ(s.enabled[kEditItemClear], 1);  // no keys selected
}

}  // namespace
