// The names column and the splitter: clicks that select and deselect,
// double clicks and Alt on the expand box, name drags that reorder or
// re-parent rows (with their undo kinds), the drag threshold, and the
// splitter's drag area.
#include "tl2fixture.h"

#include "engine/tree.h"
#include "mac/cursors.h"
#include "platform/user/winuser.h"

namespace tl2 {
namespace {

class NamesTest : public TimeLine2Test {
 protected:
  // A (with children A1, A2; A2 with A2x), B, C.
  void BuildTree() {
    a_ = Add("A");
    a1_ = Add("A1", a_);
    a2_ = Add("A2", a_);
    a2x_ = Add("A2x", a2_);
    b_ = Add("B");
    c_ = Add("C");
  }
  static std::vector<std::string> Rows() {
    std::vector<std::string> out;
    int32_t n = 0;
    TlRowCount(&n);
    for (int32_t r = 0; r < n; ++r) {
      SceneObject* o = TlRowObject(r);
      out.push_back(o ? std::string((const char*)o->name + 1, o->name[0]) : "?");
    }
    return out;
  }
  // A point on the name of a row.
  static POINT OnName(int32_t row) {
    RECT r{};
    EXPECT_EQ(TlNameRect(row, &r), 0);
    return POINT{r.left + 2, (r.top + r.bottom) / 2};
  }
  SceneObject *a_ = nullptr, *a1_ = nullptr, *a2_ = nullptr, *a2x_ = nullptr, *b_ = nullptr, *c_ = nullptr;
};

using Names = std::vector<std::string>;

TEST_F(NamesTest, AClickSelectsAndAClickBelowTheRowsDeselects) {
  BuildTree();
  Open();
  ASSERT_EQ(Rows(), (Names{"A", "B", "C"}));
  const POINT p = OnName(1);
  Click(p.x, p.y);
  EXPECT_TRUE(EngIsSelected(b_));
  EXPECT_EQ(TlGetCurrentRow(), 1);
  Click(p.x, RowTop(5) + 5);
  EXPECT_FALSE(EngIsSelected(b_));
  EXPECT_EQ(EngSelectionCount(), 0);
}

TEST_F(NamesTest, ADoubleClickSelectsAndFlipsTheExpansion) {
  BuildTree();
  Open();
  const POINT p = OnName(0);
  Click(p.x, p.y, 1);
  EXPECT_TRUE(EngIsSelected(a_));
  EXPECT_EQ(Rows(), (Names{"A", "A1", "A2", "B", "C"}));
  Click(p.x, p.y, 1);
  EXPECT_EQ(Rows(), (Names{"A", "B", "C"}));
}

TEST_F(NamesTest, TheBoxExpandsOneRowOrWithAltTheWholeTree) {
  BuildTree();
  Open();
  const int32_t boxX = 6, y = RowTop(0) + 7;
  Click(boxX, y);
  EXPECT_EQ(Rows(), (Names{"A", "A1", "A2", "B", "C"}));
  Click(boxX, y);
  EXPECT_EQ(Rows(), (Names{"A", "B", "C"}));
  Hold({VK_MENU});
  Click(boxX, y);
  Release({VK_MENU});
  EXPECT_EQ(Rows(), (Names{"A", "A1", "A2", "A2x", "B", "C"}));
  EXPECT_FALSE(EngIsSelected(a_));  // the box does not select
}

TEST_F(NamesTest, ADragOfFourteenMillisecondsOrLessIsAClick) {
  BuildTree();
  Open();
  const POINT from = OnName(2), to = OnName(0);
  // Eight reads at 1 ms leave the mouse moved but within 14 ms.
  Drag(Stay({from, to}, 4), 1);
  EXPECT_EQ(Rows(), (Names{"A", "B", "C"}));
  EXPECT_TRUE(EngIsSelected(c_));
  // The same move held long enough drags C onto A: C becomes A's child.
  Drag(Stay({from, to}, 20), 1);
  EXPECT_EQ(EngGetParent(c_), a_);
  EXPECT_EQ(UndoLastKind(), kUndoTlLink);
}

TEST_F(NamesTest, DraggingAChildToRowZeroMakesItTopLevel) {
  BuildTree();
  Open();
  TlExpandRow(0);
  ASSERT_EQ(Rows(), (Names{"A", "A1", "A2", "B", "C"}));
  UndoReset();
  const POINT from = OnName(1);
  RECT zero{};
  TlNameRect(0, &zero);
  Drag(Stay({from, {zero.left + 2, zero.top - 2}}, 20), 1);
  EXPECT_EQ(EngGetParent(a1_), nullptr);
  EXPECT_EQ(UndoLastKind(), kUndoTlToTop);
  // The rows follow the scene: a new top-level object comes last.
  EXPECT_EQ(Rows(), (Names{"A", "A2", "B", "C", "A1"}));
  UndoUndo();
  EXPECT_EQ(EngGetParent(a1_), a_);
}

TEST_F(NamesTest, DroppingOnItsOwnParentOrBlockChangesNothing) {
  BuildTree();
  Open();
  TlExpandAll();
  ASSERT_EQ(Rows(), (Names{"A", "A1", "A2", "A2x", "B", "C"}));
  UndoReset();
  // A2x onto its parent A2's name, then A2 onto its own child.
  Drag(Stay({OnName(3), OnName(2)}, 20), 1);
  Drag(Stay({OnName(2), OnName(3)}, 20), 1);
  EXPECT_EQ(Rows(), (Names{"A", "A1", "A2", "A2x", "B", "C"}));
  EXPECT_EQ(EngGetParent(a2x_), a2_);
  EXPECT_EQ(EngGetParent(a2_), a_);
  EXPECT_EQ(UndoCount(), 0);
}

TEST_F(NamesTest, TheSplitterFollowsOnlyInsideItsDragArea) {
  Open();
  RECT c{};
  TlGetClientRect(&c);
  const int32_t x = W() + 3, y = 150;
  // Moved 40 to the right: the column grows by 40.
  Drag(Stay({{x, y}, {x + 40, y}}, 3));
  EXPECT_EQ(W(), 170);
  // Out to the left of 130 + 1 and to the right edge: the outline stops at
  // the last x inside, 131 and R - 101.
  const int32_t x2 = W() + 3;
  Drag(Stay({{x2, y}, {131, y}, {100, y}}, 3));
  EXPECT_EQ(W(), 170 + (131 - x2));
  const int32_t x3 = W() + 3;
  Drag(Stay({{x3, y}, {c.right - 101, y}, {c.right - 50, y}}, 3));
  EXPECT_EQ(TlGetNamesWidth(), (170 + (131 - x2)) + (c.right - 101 - x3));
}

// The drags' cursors: the resource cursor 247 while a name is dragged and
// 1002 while the splitter is, the former cursor back afterwards.
std::vector<int16_t> gCursorIds;
HCURSOR gDragShape = nullptr;

TEST_F(NamesTest, DragsShowTheirCursorsAndGiveTheFormerOneBack) {
  BuildTree();
  Open();
  TlExpandRow(0);
  const TbCursorHooks saved = g_tbCursorHooks;
  gCursorIds.clear();
  gDragShape = ::LoadCursorA(nullptr, IDC_CROSS);
  g_tbCursorHooks.setResourceCursor = [](int16_t id) {
    gCursorIds.push_back(id);
    ::SetCursor(gDragShape);
    return true;
  };
  const HCURSOR arrow = ::LoadCursorA(nullptr, IDC_ARROW);
  ::SetCursor(arrow);
  RECT zero{};
  TlNameRect(0, &zero);
  Drag(Stay({OnName(1), {zero.left + 2, zero.top - 2}}, 20), 1);  // A1 to the top
  EXPECT_EQ(gCursorIds, (std::vector<int16_t>{247}));
  EXPECT_EQ(::GetCursor(), arrow);
  gCursorIds.clear();
  const int32_t x = W() + 3, y = 150;
  Drag(Stay({{x, y}, {x + 20, y}}, 3));
  EXPECT_EQ(gCursorIds, (std::vector<int16_t>{1002}));
  EXPECT_EQ(::GetCursor(), arrow);
  g_tbCursorHooks = saved;
}

}  // namespace
}  // namespace tl2
