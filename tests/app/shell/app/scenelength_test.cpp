// The length of a new scene in the running program follows its keys: a
// new text keyed at 0 s, the time moved to 1 s, the text moved as a drag
// moves it.  The scene then ends at 1 s, and play and render run over the
// keyed second.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/edit/tlruler.h"
#include "app/edit/undorec.h"
#include "app/shell/sceneframe.h"
#include "appfixture.h"
#include "engine/keys.h"
#include "engine/object.h"
#include "engine/tree.h"
#include "app/edit/notify.h"
#include "platform/user/headless.h"
#include "scene/movsettings.h"
#include "scene/rendercmd.h"

namespace apptest {
namespace {

EngStatus FindText(SceneObject* o, int32_t* control, void* user) {
  auto** found = static_cast<SceneObject**>(user);
  *control = kWalkGoOn;
  if (o->type == kObjText && (o->flagsB & kObjChainHead)) {
    *found = o;
    *control = kWalkStop;
  }
  return 0;
}

int KeyCount(const SceneObject* o) {
  int n = 0;
  for (AnimKey k = o->keys; k; k = (*k)->next) ++n;
  return n;
}

class SceneLengthTest : public AppTest {
 protected:
  void TearDown() override {
    HeadlessSetIdleHook(nullptr, nullptr);
    AppTest::TearDown();
  }
};

TEST_F(SceneLengthTest, AKeyAtOneSecondMakesTheSceneOneSecondLong) {
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  app.OnFileNew();
  Pump();
  NewTextByDialog("KINRA");
  SceneObject* head = nullptr;
  EngWalkTree(EngGetSceneRoot(), FindText, &head);
  ASSERT_NE(head, nullptr) << "no text was made";
  ASSERT_EQ(KeyCount(head), 1);

  // The time at 1 s, as a click in the time line's ruler sets it.
  EngSetCurrentTime(1.0f);
  float data = 1.0f;
  NtfBroadcast(kTlEventTimeChanged, &data);
  Pump();

  // A move as the drag ends one: a transform record applied with its undo.
  EditTransformRecord* record = EditNewTransformRecord(head);
  ASSERT_NE(record, nullptr);
  record->apply.position.x += 1.0f;
  UndoTransformObject(record, kUndoMove);
  EditFreeTransformRecord(record);
  Pump();

  EXPECT_EQ(KeyCount(head), 2);
  EXPECT_NEAR(EngGetAnimationEnd(), 1.0f, 1e-4);
  EXPECT_NEAR(MovGetEndTime(), 1.0f, 1e-4);
  float start = -1, end = -1;
  MovGetFrameRange(&start, &end);
  EXPECT_NEAR(start, 0.0f, 1e-4);
  EXPECT_NEAR(end, 1.0f, 1e-4);

  HeadlessQueueMessageBoxAnswer(IDNO);
  Stop(app);
}

}  // namespace
}  // namespace apptest
