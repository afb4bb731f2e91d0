// The scene view's commands on a started program: tools and their group
// buttons, the drawing modes of the view at position 1 and their check
// marks, zoom, the Undo and Redo texts, Copy's server item on the
// clipboard, the light dialog (or template 133's with nothing selected) and
// the surface editor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell/viewcmd.h"
#include "tests/app/shell/commands/cmdfixture.h"
#include "engine/object.h"
#include "engine/selection.h"
#include "mac/toolpal.h"
#include "platform/mfc/dialog.h"
#include "platform/user/clipboard.h"
#include "render/view.h"
#include "scene/undo.h"
#include "suite/ui/toolbar.h"

namespace cmdtest {
namespace {

// A toolbar's update record: the tool the button is told to show, its
// check mark and enabling.
class ButtonUI : public WToolCmdUI {
 public:
  // Setting m_bEnableChanged tells MFC's DoUpdate that a handler has settled the enabling. Left
  // FALSE, DoUpdate would call Enable again with its own answer, and that would replace the
  // recorded value.
  void Enable(BOOL on) override {
    enabled = on ? 1 : 0;
    m_bEnableChanged = TRUE;
  }
  void SetCheck(int check) override { checked = check; }
  void SetCurrentTool(UINT commandId) override { shown = commandId; }
  // Here -1 means that no update handler set the value, which keeps "left alone" apart from an
  // explicit 0.
  int enabled = -1;
  int checked = -1;
  UINT shown = 0;
};

// For a mode command h and v carry control numbers, not a position: command 32784 arrives as h 3,
// v 3.
struct Press {
  int16_t kind, h, v;
  int32_t second, part;
};
// The hooks below capture nothing, so they record into these globals. SetUp empties them before
// each test.
std::vector<Press> gPresses;
std::vector<std::pair<View3D*, int32_t>> gViewCommands;
int gMarksRebuilt = 0;
std::vector<SceneObject*> gLightDialogs;
int gSurfaceEditors = 0;
int gTabDialogs = 0;

// A dialog that only counts and answers.
class CountingDialog : public CDialog {
 public:
  // The counter is borrowed and must outlive the dialog. DoModal does not call the base class, so
  // no window opens and no modal loop runs.
  explicit CountingDialog(int* counter, INT_PTR answer) : counter_(counter), answer_(answer) {}
  INT_PTR DoModal() override {
    ++*counter_;
    return answer_;
  }

 private:
  int* counter_;
  INT_PTR answer_;
};

class ViewCommandTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so this one has to look
    // for it and stop by itself.
    if (HasFatalFailure()) return;
    gPresses.clear();
    gViewCommands.clear();
    gMarksRebuilt = 0;
    gLightDialogs.clear();
    gSurfaceEditors = gTabDialogs = 0;
    gShellCmdHooks.mouseDown = [](const VwPressEvent* e, int32_t second, int32_t part) {
      gPresses.push_back({e->kind, e->h, e->v, second, part});
    };
    gShellCmdHooks.doViewCommand = [](View3D* view, int32_t code, int32_t, const MacRect*) {
      gViewCommands.emplace_back(view, code);
      return 0;
    };
    gShellCmdHooks.updateSelectionMarks = [] { ++gMarksRebuilt; };
    gShellCmdHooks.lightDialogRun = [](SceneObject* object, int32_t, void*) {
      gLightDialogs.push_back(object);
      return 1;
    };
    // The menu command names neither a library nor a surface, so both pointers must arrive null.
    gShellCmdHooks.surfaceEditorOpen = [](const char* library, const char* surface) {
      EXPECT_EQ(library, nullptr);
      EXPECT_EQ(surface, nullptr);
      ++gSurfaceEditors;
      return 1;
    };
    // The dialog is handed over to the caller; the test keeps no pointer to it and does not delete
    // it. It answers IDCANCEL at once.
    gShellCmdHooks.makeTabDialog133 = [](int32_t) -> CDialog* {
      return new CountingDialog(&gTabDialogs, IDCANCEL);
    };
    // The tests start from the reset command state; the camera group showing its first tool,
    // 32995, depends on it.
    ViewCmdResetState();
  }
  // The selection is cleared before its objects are deleted, so it is not left pointing at freed
  // memory. The base TearDown comes last because these calls still use the engine.
  void TearDown() override {
    EngClearSelection();
    for (SceneObject* o : objects_) EngDeleteObjectChain(o);
    CommandTest::TearDown();
  }
  // The object is selected but not put into the scene tree, so the fixture keeps it in objects_
  // and deletes it. EXPECT with a null return stands in for ASSERT, which cannot be used in a
  // function that returns a value.
  SceneObject* Select(int16_t type) {
    SceneObject* o = EngNewObject(type);
    EXPECT_NE(o, nullptr);
    if (!o) return nullptr;
    objects_.push_back(o);
    EngClearSelection();
    EngSelectObject(o);
    return o;
  }
  ButtonUI Button(UINT id) {
    ButtonUI ui;
    ui.m_nID = id;
    // TRUE asks DoUpdate to disable a command that has no handler, so enabled is filled in even
    // when no update rule calls Enable.
    ui.DoUpdate(AppMainFrame, TRUE);
    return ui;
  }
  View3D* Pane1View() { return AppMainFrame->PaneView(1); }

  std::vector<SceneObject*> objects_;
};

TEST_F(ViewCommandTest, GroupButtonsShowTheLastToolOfTheirGroupAndTheCurrentOnesCheck) {
  // Only if the palette is not enabled at first are the menus marked dirty and the question asked
  // again, through the comma operator.
  ASSERT_TRUE(TbToolPaletteEnabled() || (TbSetMenusDirty(), TbToolPaletteEnabled()));
  Command(32905);
  EXPECT_EQ(TbGetCurrentTool(), 3);
  Command(32833);
  EXPECT_EQ(TbGetCurrentTool(), 0);
  // Tool 3 came from 32905 and was then replaced by tool 0 from 32833. The first group therefore
  // still shows 32905 but unchecked, while the group of 32833 shows its tool checked.
  ButtonUI transform = Button(32990);
  EXPECT_EQ(transform.shown, 32905u);
  EXPECT_EQ(transform.checked, 0);
  EXPECT_EQ(transform.enabled, 1);
  ButtonUI selection = Button(32992);
  EXPECT_EQ(selection.shown, 32833u);
  EXPECT_EQ(selection.checked, 1);
  // The camera group keeps its first tool until one of its own is chosen.
  ButtonUI camera = Button(32991);
  EXPECT_EQ(camera.shown, 32995u);
  EXPECT_EQ(camera.checked, 0);
  Command(32996);
  camera = Button(32991);
  EXPECT_EQ(camera.shown, 32996u);
  EXPECT_EQ(camera.checked, 1);
  // Tools outside the groups leave every group's memory alone.
  Command(32929);
  EXPECT_EQ(TbGetCurrentTool(), 14);
  EXPECT_EQ(Button(32992).shown, 32833u);
  EXPECT_EQ(Button(32992).checked, 0);
  // Each tool command is checked while its tool is current.
  EXPECT_EQ(Update(32929).checked, 1);
  EXPECT_EQ(Update(32833).checked, 0);
}

TEST_F(ViewCommandTest, TheModeChecksReadTheViewAtPositionOne) {
  View3D* view = Pane1View();
  ASSERT_NE(view, nullptr);
  struct Case {
    uint32_t mode;
    UINT checked;
  } cases[] = {{0, 32870}, {1, 32783}, {3, 32784}, {4, 32786}, {6, 32940}};
  // Five modes against five commands give 25 readings, and in each mode exactly one command is
  // checked. Mode 0 belongs to 32870 and mode 1 to 32783, so the command order is not the mode
  // order.
  const UINT modeCommands[] = {32783, 32870, 32784, 32786, 32940};
  for (const Case& c : cases) {
    // Only the mode bits are replaced; the view's other flags must survive.
    view->flags = (view->flags & ~kViewDrawModeMask) | c.mode;
    for (UINT id : modeCommands) EXPECT_EQ(Update(id).checked, id == c.checked ? 1 : 0) << c.mode << " " << id;
  }
  // The antialias setting is a four-bit field. Its check is read at 0, then at 2, and the field is
  // cleared again afterwards.
  view->flags &= ~(0xFu << kViewAntialiasShift);
  EXPECT_EQ(Update(32787).checked, 0);
  view->flags |= 2u << kViewAntialiasShift;
  EXPECT_EQ(Update(32787).checked, 1);
  view->flags &= ~(0xFu << kViewAntialiasShift);
  // Without a view record at position 1 the rules touch nothing.
  CSceneView* pane = AppMainFrame->GetViewPane1();
  ASSERT_NE(pane, nullptr);
  pane->SetViewRecord(nullptr);
  EXPECT_EQ(Update(32870).checked, -1);
  // The record goes back so that the pane has its view again for whatever follows, the teardown
  // included.
  pane->SetViewRecord(view);
}

TEST_F(ViewCommandTest, ModeCommandsAreControlPressesAndZoomIsAViewCommand) {
  struct Case {
    UINT id;
    // These are the expected h and v of the press. The second number matches the drawing mode
    // checked for the command in the test above, except for 32870, which sends 2 but is checked in
    // mode 0.
    int16_t first, second;
  } cases[] = {{32783, 3, 1}, {32870, 3, 2}, {32784, 3, 3}, {32786, 3, 4}, {32940, 3, 6}, {32787, 4, 0}};
  for (const Case& c : cases) {
    gPresses.clear();
    Command(c.id);
    // The count is asserted because the lines below index the first press.
    ASSERT_EQ(gPresses.size(), 1u) << c.id;
    EXPECT_EQ(gPresses[0].kind, 0) << c.id;
    EXPECT_EQ(gPresses[0].h, c.first) << c.id;
    EXPECT_EQ(gPresses[0].v, c.second) << c.id;
    EXPECT_EQ(gPresses[0].second, 0) << c.id;
    EXPECT_EQ(gPresses[0].part, kVwPressModeControl) << c.id;
  }
  Command(32930);
  Command(32931);
  ASSERT_EQ(gViewCommands.size(), 2u);
  EXPECT_EQ(gViewCommands[0].first, Pane1View());
  EXPECT_EQ(gViewCommands[0].second, 15);
  EXPECT_EQ(gViewCommands[1].second, 16);
  // The counter has run since SetUp, so this total covers the six mode commands as well as the two
  // zooms.
  EXPECT_EQ(gMarksRebuilt, 2);
}

TEST_F(ViewCommandTest, UndoAndRedoTextsAreTheFramesTextsWithTheirSuffixes) {
  const std::string undoSuffix = Text(kTxtUndoSuffix);
  const std::string redoSuffix = Text(kTxtRedoSuffix);
  // With an empty suffix the comparison of the Undo text below would pass even if nothing were
  // appended.
  ASSERT_FALSE(undoSuffix.empty());
  AppMainFrame->SetUndoState(TRUE, "Undo Move");
  AppMainFrame->SetRedoState(FALSE, "Redo Scale");
  StateUI undo = Update(57643);
  EXPECT_EQ(undo.enabled, 1);
  EXPECT_EQ(undo.text, "Undo Move" + undoSuffix);
  StateUI redo = Update(57644);
  EXPECT_EQ(redo.enabled, 0);
  EXPECT_EQ(redo.text, "Redo Scale" + redoSuffix);
  // The frame's text is kept to 259 characters before the suffix.
  const std::string longText(300, 'u');
  AppMainFrame->SetUndoState(TRUE, longText.c_str());
  EXPECT_EQ(Update(57643).text, std::string(259, 'u') + undoSuffix);
}

TEST_F(ViewCommandTest, CopyWithNothingSelectedStillPutsTheServerItemOnTheClipboard) {
  EngClearSelection();
  // The clipboard is emptied first, so the formats found later can only come from the command. It
  // is closed again before the command needs to open it.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  EXPECT_EQ(Update(57634).enabled, 1);
  Command(57634);
  // Registering a name a second time returns the same format number, so this finds the format the
  // command used.
  const UINT native = RegisterClipboardFormatA("Native");
  EXPECT_TRUE(IsClipboardFormatAvailable(native));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
}

TEST_F(ViewCommandTest, TheLightCommandRunsTheLightDialogOrTemplate133s) {
  EngClearSelection();
  Command(32781);
  EXPECT_EQ(gTabDialogs, 1);
  EXPECT_TRUE(gLightDialogs.empty());
  SceneObject* light = Select(kObjLight);
  ASSERT_NE(light, nullptr);
  Command(32781);
  // The count stays at 1 from the first run: with a light selected, the command goes to the light
  // dialog instead.
  EXPECT_EQ(gTabDialogs, 1);
  ASSERT_EQ(gLightDialogs.size(), 1u);
  EXPECT_EQ(gLightDialogs[0], light);
}

// Command 32771 is enabled for the light, while 32876 needs a text object. Select clears the old
// selection first, so each check sees one object only.
TEST_F(ViewCommandTest, ObjectRulesFollowTheSelection) {
  EngClearSelection();
  EXPECT_EQ(Update(32771).enabled, 0);
  EXPECT_EQ(Update(32876).enabled, 0);
  Select(kObjLight);
  EXPECT_EQ(Update(32771).enabled, 1);
  EXPECT_EQ(Update(32876).enabled, 0);
  Select(kObjText);
  EXPECT_EQ(Update(32876).enabled, 1);
}

TEST_F(ViewCommandTest, TheSurfaceEditorEmptiesTheUndoHistory) {
  // A step that does nothing is enough: the history only has to hold something for the command to
  // empty.
  UndoPush([](void*, int16_t) {}, nullptr, nullptr, nullptr, 12);
  ASSERT_EQ(UndoCanUndo(), 1);
  Command(32872);
  EXPECT_EQ(gSurfaceEditors, 1);
  EXPECT_EQ(UndoCanUndo(), 0);
}

}  // namespace
}  // namespace cmdtest
