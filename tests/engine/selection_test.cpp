/*
 * Checks the selection list through its public calls while recording the notifications it
 * broadcasts, in order. The hook is a lambda without captures, so it stores events in a file-level
 * vector that set-up empties. The objects are zeroed members of the fixture, never linked into a
 * scene, and the tests themselves only compare their addresses.
 */
#include "engine/selection.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/engine/scene_fixtures.h"

using namespace scenefx;

namespace {

std::vector<int32_t> gEvents;

class SelectionTest : public SceneTest {
 protected:
  void SetUp() override {
    // The base set-up must run first: it resets gEngSceneHooks, so a hook installed earlier would
    // be lost.
    SceneTest::SetUp();
    gEvents.clear();
    gEngSceneHooks.broadcast = [](int32_t e, void*) -> int32_t {
      gEvents.push_back(e);
      return 0;
    };
  }
  SceneObject objects[25] = {};
};

TEST_F(SelectionTest, GrowsByTwentyAndKeepsOrder) {
  for (int i = 0; i < 21; ++i) ASSERT_EQ(EngSelectObject(&objects[i]), kEngOK);
  EXPECT_EQ(EngSelectionCount(), 21);
  EXPECT_EQ(EngSelectionCapacity(), 40);
  // Positions count from 1: 21 is the last object, while 0 and 22 lie outside the list and give
  // null.
  EXPECT_EQ(EngGetSelected(21), &objects[20]);
  EXPECT_EQ(EngGetSelected(1), &objects[0]);
  EXPECT_EQ(EngGetSelected(0), nullptr);
  EXPECT_EQ(EngGetSelected(22), nullptr);
  EXPECT_EQ(EngIsSelected(&objects[7]), 1);
  EXPECT_EQ(EngIsSelected(&objects[22]), 0);
  EXPECT_EQ(gEvents, std::vector<int32_t>(21, kNtfSelectObject));
}

TEST_F(SelectionTest, WholeSceneAndClearing) {
  EngClearSelection();  // nothing to clear: nothing heard
  EngNotifySelection(nullptr);
  EXPECT_TRUE(gEvents.empty());
  EngSelectObject(&objects[0]);
  EngSelectWholeScene();
  EXPECT_EQ(EngSelectionCount(), 0);
  EXPECT_EQ(EngGetSelected(1), nullptr);
  EXPECT_EQ(EngSelectionFlags() & kSelectionWholeScene, kSelectionWholeScene);
  EngNotifySelection(nullptr);
  EngClearSelection();
  EXPECT_EQ(EngSelectionFlags(), 0);
  EXPECT_EQ(gEvents, (std::vector<int32_t>{kNtfSelectObject, kNtfSelectScene,
                                            kNtfSelectionChanged, kNtfSelectionCleared}));
}

TEST_F(SelectionTest, ForEachStopsOnControlTwoOrAResult) {
  for (int i = 0; i < 4; ++i) EngSelectObject(&objects[i]);
  struct Seen {
    std::vector<SceneObject*> v;
    SceneObject* stopAfter;
    SceneObject* failAt;
  } seen = {{}, &objects[1], nullptr};
  auto cb = [](SceneObject* o, void* u, int16_t* control) -> int32_t {
    Seen* s = (Seen*)u;
    s->v.push_back(o);
    // The object is recorded before this test, so the one that ends the walk is counted: stopping
    // at objects[1] gives 2 visits, failing at objects[2] gives 3.
    if (o == s->failAt) return 9;
    if (o == s->stopAfter) *control = 2;
    return 0;
  };
  EXPECT_EQ(EngForEachSelected(cb, &seen), 0);
  EXPECT_EQ(seen.v.size(), 2u);
  seen = {{}, nullptr, &objects[2]};
  EXPECT_EQ(EngForEachSelected(cb, &seen), 9);
  EXPECT_EQ(seen.v.size(), 3u);
}

}  // namespace
