// Navigation drags: the motion codes each movement performs, one camera
// undo per drag that moved, the drawing mode put back, and what is
// invalidated at the end.
#include <vector>

#include "app/edit/undorec.h"
#include "app/edit/vwnav.h"
#include "tests/app/edit/camera/camfixture.h"

namespace {

using camtest::CameraTest;

// Drives navigation drags through VwDragBegin, VwDragMove and VwDragEnd and reads back the step
// code last performed, the camera left behind and the undo records. Begin fixes the kind and the
// view the drag acts on, moves change that view's camera at once, and End closes the drag with at
// most one undo. The phase entries run the same sequence with the kind built in. Undo records and
// invalid regions outlive a drag, so loops reset them before each round.
class NavTest : public CameraTest {};

TEST_F(NavTest, MovementsBecomeTheTablesStepCodes) {
  struct Case {
    int32_t kind, dx, dy;
    std::vector<int16_t> codes;  // in order
    bool cameraView;
  };
  const Case cases[] = {
      {1, 3, -2, {kVwStepForward}, false},
      {0, -4, 6, {kVwStepLeft, kVwStepDown}, false},
      {0, 4, -6, {kVwStepRight, kVwStepUp}, false},
      {0, 0, 3, {kVwStepDown}, false},
      {2, -1, 1, {kVwStepTurnYPlus, kVwStepTurnXMinus}, true},
      {2, 1, -1, {kVwStepTurnYMinus, kVwStepTurnXPlus}, true},
      {3, -2, 5, {kVwStepTurnZPlus}, true},
      {4, -1, -1, {kVwStepZoomOut}, false},
      {4, 1, 1, {kVwStepZoomIn}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind * 1000 + c.dx * 10 + c.dy);
    UndoReset();
    std::vector<int16_t> codes;
    VwDragBegin(c.kind, 0, 0);
    EXPECT_EQ(VwGetDragState()->useCameraView, c.cameraView ? 1 : 0);
    // Each performed step changes the camera; split the movement's steps
    // by watching the motion code after each axis.
    View3D* target = c.cameraView ? camView_ : EngGetViewList();
    const DisplaySettings before = target->display;
    VwDragMove(c.kind, c.dx, c.dy);
    // Only the last code of a movement can be read here; the replay below covers the earlier ones,
    // because a missing left step would leave a different camera.
    EXPECT_EQ(VwGetStepCode(), c.codes.back());
    EXPECT_FALSE(SameCamera(target->display, before));
    VwDragEnd(0, 0, 0);
    EXPECT_EQ(UndoCount(), 1);
    EXPECT_EQ(UndoLastKind(), kUndoViewCamera);
    // The same movement as single steps gives the same camera.
    const DisplaySettings dragged = target->display;
    target->display = before;
    UndoReset();
    for (int16_t code : c.codes) VwDoViewCommand(target, code, 0, &target->rect);
    EXPECT_TRUE(NearCamera(target->display, dragged));
  }
}

TEST_F(NavTest, ADragOfNullMovesPushesNoUndo) {
  View3D* head = EngGetViewList();
  const DisplaySettings before = head->display;
  VwDragBegin(0, 0, 0);
  VwDragMove(0, 0, 0);
  VwDragMove(0, 0, 0);
  // With moved still 0, the end of the drag has no change to record.
  EXPECT_EQ(VwGetDragState()->moved, 0);
  VwDragEnd(0, 0, 0);
  EXPECT_EQ(UndoCount(), 0);
  EXPECT_TRUE(SameCamera(head->display, before));
}

TEST_F(NavTest, TheDrawingModeReturnsAndTheWholeDragIsOneUndo) {
  View3D* head = EngGetViewList();
  head->flags = (head->flags & ~(uint32_t)kViewDrawModeMask) | 3;
  const DisplaySettings before = head->display;
  VwDragBegin(0, 0, 0);
  EXPECT_EQ(head->flags & kViewDrawModeMask, 1u);
  EXPECT_FALSE(TbTestModeFlags(MODE_MARK_BLINK));
  // Each move steps right and down, so six steps must end up in a single undo record.
  for (int i = 0; i < 3; ++i) VwDragMove(0, 2, 1);
  VwDragEnd(0, 0, 0);
  EXPECT_EQ(head->flags & kViewDrawModeMask, 3u);
  EXPECT_TRUE(TbTestModeFlags(MODE_MARK_BLINK));
  EXPECT_EQ(UndoCount(), 1);
  UndoUndo();
  EXPECT_TRUE(SameCamera(head->display, before));
}

TEST_F(NavTest, AZoomDragOfACameraViewLeavesTheOtherViewsValid) {
  // The camera view at the head: kind 4 acts on the first view.
  View3D* head = EngGetViewList();
  EngBringViewToFront(&head, camView_);
  // Bringing the view to the front changes only the local head, so the list has to be installed
  // again.
  EngSetViewList(head);
  for (int32_t kind : {4, 1}) {
    SCOPED_TRACE(kind);
    ValidateAll();
    VwDragBegin(kind, 0, 0);
    VwDragMove(kind, 0, 3);
    VwDragMove(kind, 3, 0);
    VwDragEnd(0, 0, 0);
    bool otherWhollyInvalid = false;
    for (View3D* v = EngGetViewList(); v; v = v->next)
      if (v != camView_ && v->shown == 1) otherWhollyInvalid |= WhollyInvalid(v);
    // Both kinds get the same two moves; kind 1 must leave some other shown view wholly invalid,
    // kind 4 none.
    EXPECT_EQ(otherWhollyInvalid, kind != 4);
  }
}

TEST_F(NavTest, PhaseEntriesRunBeginMoveEndWithTheirKind) {
  const DisplaySettings before = camView_->display;
  // The third argument is the phase: 0 begins, 2 moves and 1 ends.
  VwDragPhase2(0, 0, 0);
  EXPECT_EQ(VwGetDragState()->kind, 2);
  VwDragPhase2(5, 0, 2);
  EXPECT_EQ(VwGetStepCode(), kVwStepTurnYMinus);
  VwDragPhase2(0, 0, 1);
  EXPECT_FALSE(SameCamera(camView_->display, before));
  EXPECT_EQ(UndoCount(), 1);
  VwDragPhase3(0, 0, 0);
  EXPECT_EQ(VwGetDragState()->kind, 3);
  VwDragPhase3(0, 0, 1);
  // The kind 3 drag had no move, so the count stays at the one record of kind 2.
  EXPECT_EQ(UndoCount(), 1);
  VwDragPhase3(0, 0, 7);  // no such phase
}

}  // namespace
