// The undo stack of whole shape copies and the edit bracket.
#include "mac/memory.h"
#include "tests/app/shell/shop/shopfix.h"

namespace {

class UndoTest : public ShopTest {
 protected:
  // The section shape's first x is the state's number.
  static float State() {
    const ShopShape* s = ShopGetSectionShape();
    return s->first ? s->first->x : -1.0f;
  }
  static void Edit(ShopUndoStack* stack, float to) {
    ShopUndoSaveState(stack);
    Fill(ShopGetSectionShape(), {{to, 0}});
    ShopUndoStep(stack, 10071);
  }
};

// One table over the level counts: edits, then undos, then redos; the
// states seen and the switches after each phase.
TEST_F(UndoTest, LevelsEditsUndosAndRedos) {
  struct Case {
    int levels, edits, undos, redos;
    int last, current, dropped;          // after the undos and redos
    std::vector<float> seenUndo;         // state after each undo
    std::vector<float> seenRedo;         // state after each redo
    bool canUndo, canRedo;
  } const cases[] = {
      // One level, two edits: one step (before the second edit); Undo once.
      {1, 2, 1, 0, 0, -1, 1, {1}, {}, false, true},
      {1, 2, 2, 0, 0, -1, 1, {1, 1}, {}, false, true},
      // Three levels, five edits: the states before edits 3, 4, 5; three
      // undos bring current to -1; redo walks forward and ends on the top.
      {3, 5, 3, 3, 2, 2, 1, {4, 3, 2}, {3, 4, 5}, true, false},
      {3, 5, 4, 0, 2, -1, 1, {4, 3, 2, 2}, {}, false, true},
      // No edit beyond the levels: nothing dropped.
      {3, 2, 2, 1, 1, 0, 0, {1, 0}, {1}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.levels << " levels, " << c.edits << " edits");
    ShopUndoStack* s = ShopUndoStackNew(c.levels);
    ASSERT_NE(s, nullptr);
    Fill(ShopGetSectionShape(), {{0, 0}});
    for (int e = 1; e <= c.edits; ++e) Edit(s, (float)e);
    std::vector<float> seen;
    for (int u = 0; u < c.undos; ++u) {
      ShopUndoRestore(s, true);
      seen.push_back(State());
    }
    EXPECT_EQ(seen, c.seenUndo);
    seen.clear();
    for (int r = 0; r < c.redos; ++r) {
      ShopUndoRestore(s, false);
      seen.push_back(State());
    }
    EXPECT_EQ(seen, c.seenRedo);
    EXPECT_EQ(s->last, c.last);
    EXPECT_EQ(s->current, c.current);
    EXPECT_EQ(s->dropped, c.dropped);
    EXPECT_EQ(ShopUndoCanUndo(s), c.canUndo);
    EXPECT_EQ(ShopUndoCanRedo(s), c.canRedo);
    ShopUndoStackFree(s);
  }
}

TEST_F(UndoTest, AnEditAfterTwoUndosGivesUpTheUndoneSteps) {
  ShopUndoStack* s = ShopUndoStackNew(5);
  Fill(ShopGetSectionShape(), {{0, 0}});
  for (int e = 1; e <= 4; ++e) Edit(s, (float)e);
  ShopUndoRestore(s, true);
  ShopUndoRestore(s, true);
  const int32_t before = s->current;
  Edit(s, 9);
  EXPECT_EQ(s->last, before + 1);
  EXPECT_EQ(s->current, s->last);
  EXPECT_FALSE(ShopUndoCanRedo(s));
  // Undo goes back to the state the edit was made from.
  ShopUndoRestore(s, true);
  EXPECT_EQ(State(), 2.0f);
  ShopUndoStackFree(s);
}

TEST_F(UndoTest, RebaseTurnsBothOff) {
  ShopUndoStack* s = ShopUndoStackNew(3);
  for (int e = 1; e <= 3; ++e) Edit(s, (float)e);
  ShopUndoRestore(s, true);
  ASSERT_TRUE(ShopUndoCanUndo(s) && ShopUndoCanRedo(s));
  ShopUndoRebase(s);
  EXPECT_FALSE(ShopUndoCanUndo(s));
  EXPECT_FALSE(ShopUndoCanRedo(s));
  EXPECT_EQ(s->dropped, 0);
  EXPECT_EQ(State(), 2.0f);  // the working shapes stay
  ShopUndoStackFree(s);
}

TEST_F(UndoTest, LabelsNameTheStepsOfUndoAndRedo) {
  ShopUndoStack* s = ShopUndoStackNew(3);
  ShopUndoSaveState(s);
  ShopUndoStep(s, 10076);
  ShopUndoSaveState(s);
  ShopUndoStep(s, 10077);
  EXPECT_EQ(ShopUndoLabel(s, true), 10077);
  EXPECT_EQ(ShopUndoLabel(s, false), 0);
  ShopUndoRestore(s, true);
  EXPECT_EQ(ShopUndoLabel(s, true), 10076);
  EXPECT_EQ(ShopUndoLabel(s, false), 10077);
  ShopUndoStackFree(s);
}

// Slots whose entries cannot be made are not levels: the stack keeps the
// entries it made, and with none it records nothing.
TEST_F(UndoTest, MissingEntriesAreLeftOutOfTheLevels) {
  TbLimitAllocations(0);
  ShopUndoStack* none = nullptr;
  none = ShopUndoStackNew(3);
  TbLimitAllocations(-1);
  if (none) {
    EXPECT_EQ(none->levels, 0);
    Fill(ShopGetSectionShape(), {{0, 0}});
    Edit(none, 1);
    Edit(none, 2);
    EXPECT_EQ(none->last, -1);
    EXPECT_FALSE(ShopUndoCanUndo(none));
    ShopUndoRestore(none, true);
    EXPECT_EQ(State(), 2.0f);
    ShopUndoStackFree(none);
  }
  // One entry is six blocks (the entry and its five shapes): room for one
  // and a half entries leaves one level.
  TbLimitAllocations(9);
  ShopUndoStack* one = ShopUndoStackNew(3);
  TbLimitAllocations(-1);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->levels, 1);
  Fill(ShopGetSectionShape(), {{0, 0}});
  Edit(one, 1);
  Edit(one, 2);
  EXPECT_EQ(one->last, 0);
  EXPECT_EQ(one->dropped, 1);
  ShopUndoRestore(one, true);
  EXPECT_EQ(State(), 1.0f);
  ShopUndoStackFree(one);
}

// The bracket through the document's stack: begin, commit, apply.
TEST_F(UndoTest, ApplyKeepsTheCurrentShapesPointMode) {
  Activate(kShopWinSection);
  ShopShape* current = ShopGetCurrentShape();
  ASSERT_EQ(current, ShopGetSectionShape());
  Fill(current, {{0, 0}});
  current->flags &= ~kShopShapePointMode;
  ShopUndoBegin();
  Fill(current, {{1, 0}});
  current->flags |= kShopShapePointMode;  // edits in point mode
  ShopUndoCommit(10075);
  EXPECT_FALSE(ShopUndoPending());
  EXPECT_EQ(ShopUndoLastLabel(), 10075);
  EXPECT_TRUE(ShopIsModified());
  ShopUndoDirection = 1;
  ShopUndoApply();
  EXPECT_EQ(State(), 0.0f);
  EXPECT_TRUE(current->flags & kShopShapePointMode);
  ShopUndoDirection = 0;
  current->flags &= ~kShopShapePointMode;
  ShopUndoApply();
  EXPECT_EQ(State(), 1.0f);
  EXPECT_FALSE(current->flags & kShopShapePointMode);
  BrgClearPending();
  EXPECT_EQ(ShopUndoLastLabel(), 0);
}

TEST_F(UndoTest, WithoutAStackTheBracketRecordsNothing) {
  ShopEditorHooks none = {};
  ShopSetHooks(&none);
  Fill(ShopGetSectionShape(), {{0, 0}});
  ShopUndoBegin();
  EXPECT_TRUE(ShopUndoPending());
  Fill(ShopGetSectionShape(), {{1, 0}});
  ShopUndoCommit(10071);
  EXPECT_FALSE(ShopUndoPending());
  ShopUndoApply();
  EXPECT_EQ(State(), 1.0f);
  EXPECT_EQ(stack_->last, -1);
}

}  // namespace

namespace {

// The document layer's Undo while the workshop is open: the stack's step
// is applied and every window is asked to redraw.
TEST_F(UndoTest, RefreshAllAppliesTheStepAndInvalidatesTheWindows) {
  Activate(kShopWinSection);
  Fill(ShopGetSectionShape(), {{0, 0}});
  ShopUndoBegin();
  Fill(ShopGetSectionShape(), {{5, 0}});
  ShopUndoCommit(10071);
  for (int i = 0; i < kShopWinCount; ++i) ValidateRect(WindowOf(i), nullptr);
  ShopUndoDirection = 1;
  ShopRefreshAll();
  EXPECT_EQ(State(), 0.0f);
  RECT r;
  EXPECT_TRUE(GetUpdateRect(WindowOf(kShopWinSection), &r, FALSE));
  EXPECT_TRUE(GetUpdateRect(WindowOf(kShopWinFirst), &r, FALSE));
  EXPECT_TRUE(GetUpdateRect(WindowOf(kShopWinPreview), &r, FALSE));
}

}  // namespace
