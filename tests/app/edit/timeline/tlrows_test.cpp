// The rows model: the object list in tree order with collapsed, hidden and
// depth, the rows shown, collapsing and expanding, linked parts, removals,
// parent changes with undo, and the stored entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/edit/undorec.h"
#include "tlfixture.h"

namespace {

using tltest::TimeLineTest;
using Names = std::vector<std::string>;

class TimeLineRowsTest : public TimeLineTest {
 protected:
  // A (A1, A2 (A2x)), B, C.
  void BuildTree() {
    a_ = Add("A");
    a1_ = Add("A1", a_);
    a2_ = Add("A2", a_);
    a2x_ = Add("A2x", a2_);
    b_ = Add("B");
    c_ = Add("C");
    ASSERT_EQ(TlBuildRows(EngGetSceneRoot()), 0);
  }
  static std::string Name(const SceneObject* o) { return std::string((const char*)o->name + 1, o->name[0]); }
  static Names Entries() {
    Names out;
    PtrList l = TlGetObjectList();
    for (int32_t i = 0; l && i < l->count; ++i) {
      TlObjectEntry* e = TlGetObjectEntry(i);
      out.push_back(Name(e->object) + ":" + std::to_string(e->depth) + (e->collapsed ? "c" : "") +
                    (e->hidden ? "h" : ""));
    }
    return out;
  }
  static int32_t RowOf(const SceneObject* o) {
    int32_t r = -5;
    TlFindRowOfObject(o, &r);
    return r;
  }
  // A text object whose children are all its linked parts.
  SceneObject* Text(const std::string& name, int letters) {
    SceneObject* t = Add(name, nullptr, kObjText);
    t->flagsB |= kObjChainHead;
    for (int i = 0; i < letters; ++i) {
      SceneObject* l = Add(name + std::to_string(i), t, kObjExtrude);
      l->flagsB |= kObjLinked;
    }
    return t;
  }
  SceneObject *a_ = nullptr, *a1_ = nullptr, *a2_ = nullptr, *a2x_ = nullptr, *b_ = nullptr, *c_ = nullptr;
};

TEST_F(TimeLineRowsTest, ANewSceneShowsItsTopLevelObjectsWithParentsCollapsed) {
  BuildTree();
  EXPECT_EQ(RowNames(), (Names{"A", "B", "C"}));
  EXPECT_EQ(Entries(), (Names{"A:0c", "A1:1h", "A2:1ch", "A2x:2h", "B:0", "C:0"}));
  int32_t index = -1;
  EXPECT_EQ(TlRowObjectIndex(1, &index), 0);
  EXPECT_EQ(index, 4);
  EXPECT_EQ(TlRowObjectIndex(3, &index), 1);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(RowOf(a2_), -2);
}

TEST_F(TimeLineRowsTest, ExpandingAndCollapsingRows) {
  BuildTree();
  ASSERT_EQ(TlExpandRow(0), 0);
  // A2 stays collapsed: its child keeps hidden.
  EXPECT_EQ(RowNames(), (Names{"A", "A1", "A2", "B", "C"}));
  ASSERT_EQ(TlExpandRow(2), 0);
  EXPECT_EQ(RowNames(), (Names{"A", "A1", "A2", "A2x", "B", "C"}));
  ASSERT_EQ(TlCollapseRow(0), 0);
  EXPECT_EQ(RowNames(), (Names{"A", "B", "C"}));
  EXPECT_EQ(Entries(), (Names{"A:0c", "A1:1h", "A2:1h", "A2x:2h", "B:0", "C:0"}));
  ASSERT_EQ(TlExpandAll(), 0);
  EXPECT_EQ(RowNames(), (Names{"A", "A1", "A2", "A2x", "B", "C"}));
  ASSERT_EQ(TlCollapseAll(), 0);
  EXPECT_EQ(RowNames(), (Names{"A", "B", "C"}));
  EXPECT_EQ(TlCollapseRow(7), 0x30000);
}

TEST_F(TimeLineRowsTest, LinkedPartsNeverGetRows) {
  SceneObject* t = Text("Hi", 2);
  Add("B");
  ASSERT_EQ(TlBuildRows(EngGetSceneRoot()), 0);
  EXPECT_EQ(RowNames(), (Names{"Hi", "B"}));
  ASSERT_EQ(TlExpandRow(0), 0);
  EXPECT_EQ(RowNames(), (Names{"Hi", "B"}));
  ASSERT_EQ(TlExpandAll(), 0);
  EXPECT_EQ(RowNames(), (Names{"Hi", "B"}));
  // Expand all leaves a text of parts only collapsed: it has nothing to show.
  EXPECT_EQ(TlGetObjectEntry(0)->collapsed, 1u);
  int32_t flag = -1;
  EXPECT_EQ(TlRowHasChildren(TlGetObjectEntry(0), 0, &flag), 0);
  EXPECT_EQ(flag, 0);
  // A child of its own does count.
  Add("Extra", t);
  ASSERT_EQ(TlBuildRows(EngGetSceneRoot()), 0);
  EXPECT_EQ(TlRowHasChildren(TlGetObjectEntry(0), 0, &flag), 0);
  EXPECT_EQ(flag, 1);
  ASSERT_EQ(TlExpandAll(), 0);
  EXPECT_EQ(RowNames(), (Names{"Hi", "Extra", "B"}));
}

TEST_F(TimeLineRowsTest, RemovingTheLastHiddenChildClearsTheParentsCollapsedFlag) {
  // The first entry's only child: the search for the parent reaches index 0.
  SceneObject* p = Add("P");
  SceneObject* only = Add("Only", p);
  SceneObject* q = Add("Q");
  SceneObject* q1 = Add("Q1", q);
  SceneObject* q2 = Add("Q2", q);
  ASSERT_EQ(TlBuildRows(EngGetSceneRoot()), 0);
  ASSERT_EQ(TlGetObjectEntry(0)->collapsed, 1u);
  ASSERT_EQ(TlRemoveObject(only), 0);
  EXPECT_EQ(Entries(), (Names{"P:0", "Q:0c", "Q1:1h", "Q2:1h"}));
  // With a sibling left the parent stays collapsed, whichever goes first.
  ASSERT_EQ(TlRemoveObject(q1), 0);
  EXPECT_EQ(Entries(), (Names{"P:0", "Q:0c", "Q2:1h"}));
  ASSERT_EQ(TlRemoveObject(q2), 0);
  EXPECT_EQ(Entries(), (Names{"P:0", "Q:0"}));
  EXPECT_EQ(RowNames(), (Names{"P", "Q"}));
  EXPECT_EQ(TlRemoveObject(q1), 0x30000);
}

TEST_F(TimeLineRowsTest, RemovingAnObjectTakesItsDescendantsAndTheCurrentRow) {
  BuildTree();
  ASSERT_EQ(TlExpandAll(), 0);
  ASSERT_EQ(TlSetCurrentRow(-1, a2x_), 0);
  EXPECT_EQ(TlGetCurrentRow(), 3);
  ASSERT_EQ(TlRemoveObject(a2_), 0);
  EXPECT_EQ(Entries(), (Names{"A:0", "A1:1", "B:0", "C:0"}));
  EXPECT_EQ(TlGetCurrentRow(), -1);
  EXPECT_EQ(TlGetCurrentObject(), nullptr);
  // A current object that stays is found again at its new row.
  ASSERT_EQ(TlSetCurrentRow(-1, c_), 0);
  ASSERT_EQ(TlRemoveObject(a1_), 0);
  EXPECT_EQ(TlGetCurrentRow(), 2);
}

TEST_F(TimeLineRowsTest, CollapsingAboveTheCurrentRowShiftsIt) {
  BuildTree();
  ASSERT_EQ(TlExpandAll(), 0);
  ASSERT_EQ(TlSetCurrentRow(-1, c_), 0);
  ASSERT_EQ(TlGetCurrentRow(), 5);
  ASSERT_EQ(TlCollapseRow(2), 0);  // A2 hides A2x
  EXPECT_EQ(TlGetCurrentRow(), 4);
  ASSERT_EQ(TlCollapseRow(0), 0);  // A hides A1 and A2
  EXPECT_EQ(TlGetCurrentRow(), 2);
  // The current row inside a collapsed block has no row any more.
  ASSERT_EQ(TlExpandAll(), 0);
  ASSERT_EQ(TlSetCurrentRow(-1, a1_), 0);
  ASSERT_EQ(TlCollapseRow(0), 0);
  EXPECT_EQ(TlGetCurrentRow(), -1);
}

TEST_F(TimeLineRowsTest, ObjectsAddedOneByOneKeepTreeOrder) {
  BuildTree();
  ASSERT_EQ(TlExpandRow(0), 0);
  // A new child of the expanded A (B follows it) goes after A's block.
  SceneObject* a3 = Add("A3", a_);
  ASSERT_EQ(TlAddObjects(a3, 1), 0);
  EXPECT_EQ(Entries(), (Names{"A:0", "A1:1", "A2:1c", "A2x:2h", "A3:1", "B:0", "C:0"}));
  EXPECT_EQ(RowNames(), (Names{"A", "A1", "A2", "A3", "B", "C"}));
  // Under the collapsed A2 the child is hidden.
  SceneObject* a2y = Add("A2y", a2_);
  ASSERT_EQ(TlAddObjects(a2y, 2), 0);
  EXPECT_EQ(Entries(), (Names{"A:0", "A1:1", "A2:1c", "A2x:2h", "A2y:2h", "A3:1", "B:0", "C:0"}));
  // Appended at the end of the list: the last top-level object's children.
  SceneObject* c1 = Add("C1", c_);
  ASSERT_EQ(TlAddObjects(c1, 1), 0);
  SceneObject* c2 = Add("C2", c_);
  ASSERT_EQ(TlAddObjects(c2, 1), 0);
  EXPECT_EQ(Entries().back(), "C2:1");
  EXPECT_EQ(RowNames(), (Names{"A", "A1", "A2", "A3", "B", "C", "C1", "C2"}));
}

TEST_F(TimeLineRowsTest, LinkAndTopLevelMovesKeepTheBlockTogether) {
  BuildTree();
  ASSERT_EQ(TlExpandRow(0), 0);
  // The engine moves B under A (as its last child); the model follows.
  EngUnlinkObject(b_);
  EngAddChild(a_, b_);
  ASSERT_EQ(TlOnObjectLinked(b_, a_), 0);
  EXPECT_EQ(Entries(), (Names{"A:0", "A1:1", "A2:1c", "A2x:2h", "B:1", "C:0"}));
  EXPECT_EQ(RowNames(), (Names{"A", "A1", "A2", "B", "C"}));
  // A2 with its child to the top level: at the end, depths down by one.
  EngUnlinkObject(a2_);
  EngAppendTopLevel(a2_);
  ASSERT_EQ(TlOnObjectToTop(a2_), 0);
  EXPECT_EQ(Entries(), (Names{"A:0", "A1:1", "B:1", "C:0", "A2:0c", "A2x:1h"}));
  EXPECT_EQ(RowNames(), (Names{"A", "A1", "B", "C", "A2"}));
}

TEST_F(TimeLineRowsTest, ParentChangesOfRowsAreUndoable) {
  BuildTree();
  ASSERT_EQ(TlExpandRow(0), 0);
  ASSERT_EQ(RowNames(), (Names{"A", "A1", "A2", "B", "C"}));
  // Dragging child A1 to row 0 makes it top-level, with undo kind 31.
  ASSERT_EQ(TlMoveRowBlock(1, 0), 0);
  EXPECT_EQ(EngGetParent(a1_), nullptr);
  EXPECT_EQ(UndoLastKind(), kUndoTlToTop);
  // Linking B under A: kind 30.
  int32_t rowB = RowOf(b_);
  ASSERT_GE(rowB, 0);
  ASSERT_EQ(TlLinkRowObject(rowB, a_, 0), 0);
  EXPECT_EQ(EngGetParent(b_), a_);
  EXPECT_EQ(UndoLastKind(), kUndoTlLink);
  UndoUndo();
  EXPECT_EQ(EngGetParent(b_), nullptr);
  UndoUndo();
  EXPECT_EQ(EngGetParent(a1_), a_);
}

TEST_F(TimeLineRowsTest, DroppingOntoItsOwnBlockChangesNothing) {
  BuildTree();
  ASSERT_EQ(TlExpandAll(), 0);
  Names before = Entries();
  // A2 (row 2) onto its own child A2x (row 3).
  ASSERT_EQ(TlMoveRowBlock(2, 3), 0);
  EXPECT_EQ(Entries(), before);
  EXPECT_EQ(EngGetParent(a2_), a_);
  EXPECT_EQ(UndoCount(), 0);
}

TEST_F(TimeLineRowsTest, StoredEntriesComeBackWithTheirCollapsedRows) {
  BuildTree();
  ASSERT_EQ(TlExpandRow(0), 0);
  TlObjectEntry* stored = nullptr;
  int32_t count = 0;
  ASSERT_EQ(TlExportEntries(&stored, &count), 0);
  ASSERT_EQ(count, 6);
  TlFreeLists();
  EXPECT_EQ(RowNames(), Names{});
  ASSERT_EQ(TlAdoptEntries(stored, count), 0);
  TlFreeEntries(stored);
  EXPECT_EQ(RowNames(), (Names{"A", "A1", "A2", "B", "C"}));
  EXPECT_EQ(Entries(), (Names{"A:0", "A1:1", "A2:1c", "A2x:2h", "B:0", "C:0"}));
  // A section of no entries gives no rows.
  ASSERT_EQ(TlAdoptEntries(nullptr, 0), 0);
  int32_t rows = -1;
  TlRowCount(&rows);
  EXPECT_EQ(rows, 0);
}

TEST_F(TimeLineRowsTest, DamagedStoredEntriesStayWellFormed) {
  BuildTree();
  TlObjectEntry stored[5] = {};
  stored[0].object = a_;
  stored[0].collapsed = 7;  // any non-zero value means collapsed
  stored[0].depth = 3;      // the first entry is top-level
  stored[1].object = a1_;
  stored[1].depth = 9;  // at most one below the entry before
  stored[1].hidden = 1;
  stored[2].object = a_;  // a repeated object: dropped
  stored[3].object = b_;
  stored[3].hidden = 5;  // top-level entries are never hidden
  stored[4].object = nullptr;
  ASSERT_EQ(TlAdoptEntries(stored, 5), 0);
  EXPECT_EQ(Entries(), (Names{"A:0c", "A1:1h", "B:0"}));
  EXPECT_EQ(RowNames(), (Names{"A", "B"}));
  // Removing the object of a dropped repeat leaves nothing behind.
  ASSERT_EQ(TlRemoveObject(a_), 0);
  EXPECT_EQ(Entries(), (Names{"B:0"}));
}

TEST_F(TimeLineRowsTest, BlockSpanAndLastRow) {
  BuildTree();
  ASSERT_EQ(TlExpandAll(), 0);
  int32_t span = -1;
  ASSERT_EQ(TlRowBlockSpan(0, &span), 0);
  EXPECT_EQ(span, 3);
  ASSERT_EQ(TlRowBlockSpan(4, &span), 0);
  EXPECT_EQ(span, 0);
  EXPECT_EQ(TlUpdateLastRow(), -1);  // no names column yet
  TlSetNamesHeight(45);
  TlSetFirstRow(1);
  EXPECT_EQ(TlUpdateLastRow(), 4);
  TlSetFirstRow(4);
  EXPECT_EQ(TlUpdateLastRow(), 5);  // at most the last row
  std::vector<int32_t> seen;
  TlWalkVisibleRows(
      [](int32_t, int32_t, int32_t row, void* c) {
        ((std::vector<int32_t>*)c)->push_back(row);
        return 0;
      },
      &seen);
  EXPECT_EQ(seen, (std::vector<int32_t>{4, 5}));
}

}  // namespace
