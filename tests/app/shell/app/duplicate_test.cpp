// Edit > Duplicate in the running program on an object with objects below
// it: a new text (its first character holds the others), the text
// selected, Duplicate from the menu.  The copy is moved by the edit
// offsets of the preferences as a whole: the objects below it keep their
// places relative to it, as the original's do.  Edit > Undo takes the copy
// away again.
#include <gtest/gtest.h>

#include <vector>

#include "app/shell/sceneframe.h"
#include "appfixture.h"
#include "engine/keys.h"
#include "engine/object.h"
#include "engine/selection.h"
#include "engine/tree.h"
#include "platform/user/headless.h"

namespace apptest {
namespace {

constexpr UINT kCmdEditDuplicate = 32779;

EngStatus CollectTexts(SceneObject* o, int32_t* control, void* user) {
  auto* found = static_cast<std::vector<SceneObject*>*>(user);
  *control = kWalkGoOn;
  if (o->type == kObjText && (o->flagsB & kObjChainHead)) found->push_back(o);
  return 0;
}

std::vector<SceneObject*> Texts() {
  std::vector<SceneObject*> found;
  EngWalkTree(EngGetSceneRoot(), CollectTexts, &found);
  return found;
}

// The objects below `o` in walk order (children before the next sibling).
void Below(const SceneObject* o, std::vector<const SceneObject*>* out) {
  for (const SceneObject* c = o->firstChild; c; c = c->next) {
    out->push_back(c);
    Below(c, out);
  }
}

class DuplicateTest : public AppTest {
 protected:
  void TearDown() override {
    HeadlessSetIdleHook(nullptr, nullptr);
    AppTest::TearDown();
  }
  void Command(UINT id) {
    SendMessageA(AppMainFrame->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(id, 0), 0);
    Pump();
  }
};

TEST_F(DuplicateTest, TheCopyOfATextMovesAsAWholeAndUndoTakesItAway) {
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  app.OnFileNew();
  Pump();
  NewTextByDialog("KINRA");
  std::vector<SceneObject*> texts = Texts();
  ASSERT_EQ(texts.size(), 1u) << "no text was made";
  SceneObject* text = texts[0];
  std::vector<const SceneObject*> below;
  Below(text, &below);
  ASSERT_FALSE(below.empty()) << "the text holds no objects below its first character";

  EngClearSelection();
  EngSelectObject(text);
  Command(kCmdEditDuplicate);

  texts = Texts();
  ASSERT_EQ(texts.size(), 2u) << "Duplicate made no copy";
  SceneObject* copy = EngGetSelected(1);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, text);
  // The preferences' edit offsets are 1, 1, 1.
  EXPECT_FLOAT_EQ(copy->transform.position.x, text->transform.position.x + 1);
  EXPECT_FLOAT_EQ(copy->transform.position.y, text->transform.position.y + 1);
  EXPECT_FLOAT_EQ(copy->transform.position.z, text->transform.position.z + 1);
  std::vector<const SceneObject*> copied;
  Below(copy, &copied);
  ASSERT_EQ(copied.size(), below.size());
  for (size_t i = 0; i < below.size(); ++i) {
    const Vec3& was = below[i]->transform.position;
    const Vec3& now = copied[i]->transform.position;
    EXPECT_FLOAT_EQ(now.x, was.x) << "object " << i << " below the copy";
    EXPECT_FLOAT_EQ(now.y, was.y) << "object " << i << " below the copy";
    EXPECT_FLOAT_EQ(now.z, was.z) << "object " << i << " below the copy";
    if (!below[i]->keys) continue;
    ASSERT_TRUE(copied[i]->keys);
    EXPECT_FLOAT_EQ((*copied[i]->keys)->transform.position.x, (*below[i]->keys)->transform.position.x)
        << "the key of object " << i << " below the copy";
  }

  Command(kCmdEditUndo);
  texts = Texts();
  ASSERT_EQ(texts.size(), 1u) << "Undo left the copy";
  EXPECT_EQ(texts[0], text);

  HeadlessQueueMessageBoxAnswer(IDNO);
  Stop(app);
}

}  // namespace
}  // namespace apptest
