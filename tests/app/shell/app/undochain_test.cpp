// A chain of Edit commands in the running program, undone to the start and
// redone to the end: a new text, then Duplicate, Make Keys, Copy, Paste, Delete of the
// pasted copy, Cut of the text and Paste again from the Edit menu.  After
// every Undo the scene is as it was before that step (objects, names,
// flags, surfaces, transforms and keys) and the Undo and Redo items name
// the steps on either side; after every Redo it is as it was after the
// step.  A Redo of Paste brings back the copy that Undo took out, so a
// Redo of the Delete that followed deletes it again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell/sceneframe.h"
#include "appfixture.h"
#include "engine/keys.h"
#include "engine/object.h"
#include "engine/selection.h"
#include "engine/surface.h"
#include "engine/tree.h"
#include "platform/user/headless.h"
#include "scene/prefs.h"

namespace apptest {
namespace {

constexpr UINT kCmdEditDuplicate = 32779;
constexpr UINT kCmdEditClear = 32778;
constexpr UINT kCmdMakeKeys = 32889;  // Animation > Make Keys

std::string PName(const unsigned char* s) { return std::string((const char*)s + 1, s[0]); }

std::string SurfaceName(Surface s) {
  if (!s) return "none";
  if (s == kEngInheritSurface) return "inherit";
  return PName((*s)->name);
}

std::string Numbers(const ObjectTransform& t) {
  const float* f = reinterpret_cast<const float*>(&t);
  std::string out;
  // -0 and 0 are the same place (an evaluation at another time may give
  // either).
  for (size_t i = 0; i < sizeof t / sizeof(float); ++i) out += " " + std::to_string(f[i] == 0.0f ? 0.0f : f[i]);
  return out;
}

// The scene's objects in tree order, one line each, with their keys.
void Describe(const SceneObject* o, int depth, std::string* out) {
  for (; o; o = o->next) {
    *out += std::string(size_t(depth), ' ') + std::to_string(o->type) + " " + PName(o->name) + " flags " +
            std::to_string(o->flagsA) + "/" + std::to_string(o->flagsB) + " shown " + std::to_string(o->shown) +
            " surface " + SurfaceName(o->surface) + Numbers(o->transform) + "\n";
    for (AnimKey k = o->keys; k; k = (*k)->next)
      *out += std::string(size_t(depth) + 2, ' ') + "key " + std::to_string((*k)->time) + " flags " +
              std::to_string((*k)->flags) + " shown " + std::to_string((*k)->shown) + " surface " +
              SurfaceName((*k)->surface) + Numbers((*k)->transform) + "\n";
    Describe(o->firstChild, depth + 1, out);
  }
}

std::string Scene() {
  std::string out;
  Describe(EngGetSceneRoot(), 0, &out);
  return out;
}

using UndoChainTest = AppTest;

TEST_F(UndoChainTest, EveryUndoAndRedoOfTheEditCommandsRestoresTheScene) {
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  PrefsSetUndoLevels(40);
  app.OnFileNew();
  Pump();
  NewTextByDialog("KINRA");
  SceneObject* text = EngGetSelected(1);
  ASSERT_NE(text, nullptr) << "no text was made";
  // A command of the frame (its menu item), then the messages that follow.
  auto command = [this](UINT id) {
    SendMessageA(AppMainFrame->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(id, 0), 0);
    Pump();
  };

  struct Step {
    UINT command;
    bool selectText;  // the text selected first (as a click on it would)
    const char* undo;  // the Undo item after the step
    bool changesScene;
    float time = -1.0f;  // the current time set first (-1: left as it is)
  };
  const Step steps[] = {
      {kCmdEditDuplicate, true, "Undo Duplicate", true},
      {kCmdMakeKeys, false, "Undo Make Keys", true, 1.0f},  // keys at 1 s, then the time moves on
      {kCmdEditCopy, false, "Undo Copy", false},
      {kCmdEditPaste, false, "Undo Paste", true},  // the pasted copy is selected
      {kCmdEditClear, false, "Undo Delete", true},
      {kCmdEditCut, true, "Undo Cut", true},
      {kCmdEditPaste, false, "Undo Paste", true},
  };
  std::vector<std::string> scenes{Scene()};
  std::vector<std::string> undoTexts{AppMainFrame->UndoText()};
  for (const Step& step : steps) {
    if (step.selectText) {
      EngClearSelection();
      EngSelectObject(text);
    }
    if (step.time >= 0.0f) EngSetCurrentTime(step.time);
    command(step.command);
    ASSERT_STREQ(AppMainFrame->UndoText(), step.undo) << "after command " << step.command;
    if (step.changesScene) ASSERT_NE(Scene(), scenes.back()) << "command " << step.command << " changed nothing";
    scenes.push_back(Scene());
    undoTexts.push_back(AppMainFrame->UndoText());
  }
  const size_t n = scenes.size() - 1;

  for (size_t i = n; i > 0; --i) {
    command(kCmdEditUndo);
    EXPECT_EQ(Scene(), scenes[i - 1]) << "Undo of step " << i;
    EXPECT_EQ(AppMainFrame->UndoText(), undoTexts[i - 1]) << "Undo of step " << i;
    EXPECT_EQ(AppMainFrame->RedoText(), "Redo" + undoTexts[i].substr(4)) << "Undo of step " << i;
  }
  for (size_t i = 1; i <= n; ++i) {
    command(kCmdEditRedo);
    EXPECT_EQ(Scene(), scenes[i]) << "Redo of step " << i;
    EXPECT_EQ(AppMainFrame->UndoText(), undoTexts[i]) << "Redo of step " << i;
  }
  EXPECT_STREQ(AppMainFrame->RedoText(), "Can't Redo");

  HeadlessQueueMessageBoxAnswer(IDNO);
  Stop(app);
}

}  // namespace
}  // namespace apptest
