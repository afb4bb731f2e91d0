#include <gtest/gtest.h>

#include <algorithm>

#include "app/edit/undorec.h"
#include "scene/editcmd.h"
#include "scene/objedit.h"
#include "tests/scene/editmenu/menufixture.h"

namespace {

using menutest::MenuTest;
using menutest::S;

// Undo puts an object back at the end of its parent's children, so the
// names are compared in sorted order.
std::string TopLevelNames() {
  std::vector<std::string> names;
  for (SceneObject* o = EngGetSceneRoot(); o; o = o->next) names.push_back(S(o->name));
  std::sort(names.begin(), names.end());
  std::string out;
  for (const std::string& n : names) out += n + ";";
  return out;
}

class EditCommandTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    EditInstallUndoHooks();
    a_ = Add(kObjExtrude, "A");
    b_ = Add(kObjSphere, "B");
    Select(a_);
  }
  SceneObject* a_ = nullptr;
  SceneObject* b_ = nullptr;
};

// The Edit menu's commands on {A selected, B}: the scene after each, the
// undo kind it leaves, and Undo then Redo through the same dispatcher.
TEST_F(EditCommandTest, CommandsChangeTheSceneAndUndoThroughTheMenu) {
  struct Case {
    const char* name;
    int32_t command;
    bool copyFirst;  // the clipboard holds A before the command
    const char* after;
    int16_t undoKind;
  };
  const Case cases[] = {
      {"cut", kCmdEditCut, false, "B;", kUndoCut},
      {"copy", kCmdEditCopy, false, "A;B;", kUndoCopy},
      {"paste", kCmdEditPaste, true, "A;A 1;B;", kUndoPaste},
      {"clear", kCmdEditClear, false, "B;", kUndoDeleteObject},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UndoReset();
    EditInitClipboard();
    Select(a_);
    if (c.copyFirst) {
      EditCommand(kCmdEditCopy, 0);
      UndoReset();
    }
    const std::string before = TopLevelNames();
    EditCommand(c.command, 0);
    EXPECT_EQ(TopLevelNames(), c.after);
    EXPECT_EQ(UndoLastKind(), c.undoKind);
    if (c.command == kCmdEditCopy || c.command == kCmdEditCut) {
      ASSERT_NE(EditClipboard()->object, nullptr);
      EXPECT_EQ(S(EditClipboard()->object->name), "A");
    }
    EditCommand(kCmdEditUndo, 0);
    EXPECT_EQ(TopLevelNames(), before);
    if (c.command == kCmdEditCopy) EXPECT_EQ(EditClipboard()->object, nullptr);
    EditCommand(kCmdEditRedo, 0);
    EXPECT_EQ(TopLevelNames(), c.after);
    EditCommand(kCmdEditUndo, 0);
    EXPECT_EQ(TopLevelNames(), before);
  }
}

TEST_F(EditCommandTest, CameraIsNeitherCutNorCleared) {
  SceneObject* cam = Add(kObjCamera, "Cam");
  Select(cam);
  const std::string before = TopLevelNames();
  for (int32_t command : {kCmdEditCut, kCmdEditCopy, kCmdEditClear}) EditCommand(command, 0);
  EXPECT_EQ(TopLevelNames(), before);
  EXPECT_EQ(UndoCount(), 0);
  EXPECT_EQ(EditClipboard()->object, nullptr);
}

}  // namespace
