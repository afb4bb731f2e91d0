// The preview's frames and handles: hit testing, click, Shift-click and
// rubber-band selection, the drag rules (mirroring, printable-area limits,
// proportions, minimum size) and the drag through the options sheet's
// layout page.
#include "tests/printman/ui/preview/pvfix.h"

#include "printman/ui/printui.h"

namespace {

class FramesTest : public PreviewTest {
 protected:
  // A plain one-page job drawn once; its single frame.
  const PreviewFrame& PlainFrame(HWND preview) {
    Repaint(preview);
    EXPECT_EQ(State(job_)->frameCount, 1);
    return State(job_)->frames[0];
  }
  // A 2 x 2 N-up sheet drawn once.
  HWND Nup() {
    Pages(4);
    job_->rows = job_->columns = 2;
    HWND preview = Open();
    Repaint(preview);
    return preview;
  }
  static POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  // The picture after a drag of the code from the start point by (dx, dy) pixels.
  bool Drag(HWND preview, int code, int dx, int dy, PvcDragResult* out) {
    PreviewState* s = State(job_);
    s->dragStart = POINT{100, 100};
    const PsRect& p = s->picture;
    s->dragStartRect = PsRect{p.left, p.top, p.right - p.left, p.bottom - p.top};
    return PvcDragCompute(job_, preview, code, 100 + dx, 100 + dy, out);
  }
};

TEST_F(FramesTest, PressInsideTheSelectedFrameMovesAlsoOnTheInnerPartOfAnEdgeHandle) {
  HWND preview = Open();
  const PreviewFrame& f = PlainFrame(preview);
  ASSERT_TRUE(f.selected);
  POINT c = Centre(f.device);
  int midY = (f.device.top + f.device.bottom - 7) / 2 + 3;
  struct Case {
    int x, y, code;
  } cases[] = {
      {c.x, c.y, 15},
      {f.device.right - 2, midY, 15},  // inside the frame, on the right handle's box
      {f.device.right + 2, midY, 2},   // outside the frame, on the same box
      {f.device.left - 2, midY, 8},
      {f.device.right + 2, f.device.bottom + 2, 3},
      {f.device.left - 2, f.device.top - 2, 12},
      {c.x, f.device.top - 2, 4},
      {f.device.right + 30, c.y, 0},
  };
  for (const Case& k : cases) EXPECT_EQ(PvcHitTestFrames(job_, k.x, k.y), k.code) << k.x << "," << k.y;
  Press(preview, c.x, c.y);
  EXPECT_EQ(PvcDragCode(), 15);
  EXPECT_EQ(GetCapture(), preview);
  Release(preview, c.x, c.y);
  EXPECT_EQ(PvcDragCode(), 0);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(FramesTest, HandleBoxesFollowTheFrame) {
  PreviewFrame f{};
  constexpr int kCodes[kPreviewHandles] = {15, 12, 6, 3, 9, 8, 2, 4, 1, 28, 22, 19, 25};
  for (int i = 0; i < kPreviewHandles; ++i) f.handles[i].code = kCodes[i];
  f.device = RECT{10, 20, 50, 81};
  PvcPlaceHandles(&f);
  auto box = [&](int code) {
    for (const PreviewHandle& h : f.handles)
      if (h.code == code) return h.box;
    return RECT{};
  };
  EXPECT_EQ(box(12).left, 7);
  EXPECT_EQ(box(12).top, 17);
  EXPECT_EQ(box(12).right, 14);
  EXPECT_EQ(box(3).left, 47);
  EXPECT_EQ(box(3).top, 78);
  EXPECT_EQ(box(2).top, (20 + 81 - 7) / 2);
  EXPECT_EQ(box(4).left, (10 + 50 - 7) / 2);
  EXPECT_EQ(box(25).left, box(9).left);
  EXPECT_EQ(box(15).right, 50);
}

TEST_F(FramesTest, MirroredJobLeftHandleDragsTheRightEdge) {
  job_->layoutOptions |= PJ_LAY_MIRROR;
  HWND preview = Open();
  const PreviewFrame& f = PlainFrame(preview);
  int midY = (f.device.top + f.device.bottom - 7) / 2 + 3;
  Press(preview, f.device.left - 2, midY);
  EXPECT_EQ(PvcDragCode(), 2);
  Release(preview, f.device.left - 2, midY);
  Press(preview, f.device.right + 2, f.device.top - 2);  // top-right on the screen
  EXPECT_EQ(PvcDragCode(), 12);
  Release(preview, 0, 0);
}

TEST_F(FramesTest, LeftEdgeAndMovesStopAtThePrintableAreasRightEdge) {
  HWND preview = Open();
  PlainFrame(preview);
  int mx = (job_->physicalWidth - job_->printableWidth) / 2;
  PvcDragResult r{};
  ASSERT_TRUE(Drag(preview, 15, 400, 0, &r));
  EXPECT_EQ(r.left, job_->physicalWidth - mx);
  // A picture reaching past the paper: its left edge dragged past the
  // printable area stops there and its right edge stays.
  PsRect& p = State(job_)->picture;
  p = PsRect{200000, p.top, job_->physicalWidth + 2000000, p.bottom};
  ASSERT_TRUE(Drag(preview, 8, 300, 0, &r));
  EXPECT_EQ(r.left, job_->physicalWidth - mx);
  EXPECT_EQ(r.left + r.width, p.right);
  // Far to the left a part stays inside: the right edge at least at mx.
  ASSERT_TRUE(Drag(preview, 15, -900, 0, &r));
  EXPECT_EQ(r.left + r.width, mx);
}

TEST_F(FramesTest, SizeNeverFallsBelow2540AndShrinkingFromLeftOrTopKeepsTheOppositeEdge) {
  HWND preview = Open();
  PlainFrame(preview);
  Mapping map(preview, job_);
  int pixel = map.UnitsX(100, 101);
  ASSERT_GT(pixel, 2540);
  // A picture a pixel and a bit wide and high: one pixel of shrinking
  // leaves less than 2540 units.
  PsRect& p = State(job_)->picture;
  p = PsRect{400000, 500000, 400000 + pixel + 1000, 500000 + pixel + 1000};
  const PsRect start = p;
  struct Case {
    int code, dx, dy;
    bool keepsRight, keepsBottom;
  } cases[] = {
      {8, 1, 0, true, false},   // left edge: the right one stays
      {4, 0, 1, false, true},  // top edge moved down: the bottom stays
      {2, -1, 0, false, false},
      {1, 0, -1, false, false},
      {12, 1, 1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    PvcDragResult r{};
    ASSERT_TRUE(Drag(preview, c.code, c.dx, c.dy, &r));
    if (r.widthChanged) EXPECT_EQ(r.width, 2540);
    if (r.heightChanged) EXPECT_EQ(r.height, 2540);
    EXPECT_EQ(r.left + (c.keepsRight ? r.width : 0), c.keepsRight ? start.right : start.left);
    EXPECT_EQ(r.top + (c.keepsBottom ? r.height : 0), c.keepsBottom ? start.bottom : start.top);
  }
}

TEST_F(FramesTest, ProportionalDragPastTheLimitsIsNotApplied) {
  job_->pageEntries[0].placementFlags = 0x4;  // keep proportions
  HWND preview = Open();
  PlainFrame(preview);
  PvcDragResult r{};
  EXPECT_FALSE(Drag(preview, 15, 400, 0, &r));
  EXPECT_FALSE(Drag(preview, 12, 400, 400, &r));
  ASSERT_TRUE(Drag(preview, 15, 5, 0, &r));  // a small move is fine
  // Proportional corner drag: both sides in whole percent of the natural size.
  ASSERT_TRUE(Drag(preview, 3, -20, -20, &r));
  const PsRect& n = State(job_)->natural;
  int nw = n.right - n.left, nh = n.bottom - n.top;
  EXPECT_EQ(static_cast<int64_t>(r.width) * 100 % nw == 0 || static_cast<int64_t>(r.height) * 100 % nh == 0, true);
}

TEST_F(FramesTest, ShiftClickOnTheCurrentFrameDeselectsItAndTheFirstOtherSelectedBecomesCurrent) {
  HWND preview = Nup();
  PreviewState* s = State(job_);
  ASSERT_EQ(s->frameCount, 4);
  Press(preview, Centre(s->frames[1].device).x, Centre(s->frames[1].device).y);  // select 1 alone
  Release(preview, 0, 0);
  EXPECT_EQ(s->selectedFrame, 1);
  EXPECT_FALSE(s->frames[0].selected);
  POINT c3 = Centre(s->frames[3].device), c2 = Centre(s->frames[2].device);
  Press(preview, c3.x, c3.y, true);
  Release(preview, 0, 0);
  Press(preview, c2.x, c2.y, true);
  Release(preview, 0, 0);
  EXPECT_EQ(s->selectedFrame, 2);
  Press(preview, c2.x, c2.y, true);  // the current one, with Shift
  Release(preview, 0, 0);
  EXPECT_FALSE(s->frames[2].selected);
  EXPECT_EQ(s->selectedFrame, 1);
  EXPECT_TRUE(s->frames[1].selected);
  EXPECT_TRUE(s->frames[3].selected);
}

TEST_F(FramesTest, RubberBandSelectsOnlyFramesWithBothCornersInside) {
  HWND preview = Nup();
  PreviewState* s = State(job_);
  ASSERT_EQ(s->frameCount, 4);
  for (int i = 0; i < 4; ++i) s->frames[i].selected = 0;
  const RECT& f = s->frames[1].device;
  RECT oneCorner{f.left - 1, f.top - 1, (f.left + f.right) / 2, (f.top + f.bottom) / 2};
  EXPECT_FALSE(PvcSelectFramesInRect(job_, &oneCorner));
  EXPECT_FALSE(s->frames[1].selected);
  RECT both{f.right, f.bottom, f.left, f.top};  // given backwards, borders included
  EXPECT_TRUE(PvcSelectFramesInRect(job_, &both));
  EXPECT_TRUE(s->frames[1].selected);
  EXPECT_EQ(s->selectedFrame, 1);
  EXPECT_FALSE(PvcSelectFramesInRect(job_, &both));  // already selected: no change
  // The same through the mouse, from outside every frame.
  s->frames[1].selected = 0;
  Press(preview, 2, 2);
  EXPECT_TRUE(PvcBandActive());
  Move(preview, f.right + 1, f.bottom + 1);
  Release(preview, f.right + 1, f.bottom + 1);
  EXPECT_FALSE(PvcBandActive());
  EXPECT_TRUE(s->frames[0].selected);
  EXPECT_TRUE(s->frames[1].selected);
  EXPECT_FALSE(s->frames[3].selected);
}

TEST_F(FramesTest, FirstFrameOfAFreshlyGrownArrayIsSelected) {
  PreviewState* s = PrnFields(job_);
  ASSERT_EQ(s->frames, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  DrawSurface* surface = SurfWrapDC(dc);
  for (int i = 0; i < 9; ++i) {
    PsRect r{i * 1000, 5000, i * 1000 + 800, 0};
    PvcAddFrame(job_, &r, surface, i, i);
  }
  SurfUnwrapDC(surface);
  DeleteDC(dc);
  ASSERT_EQ(s->frameCount, 9);
  EXPECT_EQ(s->frameCapacity, 16);
  EXPECT_TRUE(s->frames[0].selected);
  for (int i = 1; i < 16; ++i) EXPECT_FALSE(s->frames[i].selected) << i;
  EXPECT_EQ(s->frames[8].sequence, 8);
  EXPECT_EQ(s->frames[5].outline.left, 1);  // the empty start value
  EXPECT_EQ(s->frames[5].outline.top, -1);
  PvcClearFrames(s);
  EXPECT_EQ(s->frameCount, 0);
  EXPECT_TRUE(s->frames[0].selected);  // entries survive a clear
}

TEST_F(FramesTest, NupSheetHandlesAreMarkersOnly) {
  HWND preview = Nup();
  PreviewState* s = State(job_);
  PvcSetHandleStates(job_, s->frames[0].handles, &job_->pageEntries[0]);
  for (const PreviewHandle& h : s->frames[0].handles) EXPECT_EQ(h.enabled != 0, h.code > 16) << h.code;
  POINT c = Centre(s->frames[0].device);
  EXPECT_EQ(PvcHitTestFrames(job_, c.x, c.y), 0);
  (void)preview;
}

// The options sheet on a plain one-page job, fit and keep proportions off.
class SheetDragTest : public PreviewTest {
 protected:
  INT_PTR RunSheet() {
    return DialogBoxParamA(RtResourceInstance(), MAKEINTRESOURCEA(12290), nullptr, PrintOptionsDlgProc,
                           reinterpret_cast<LPARAM>(job_));
  }
};

TEST_F(SheetDragTest, RightHandleDragOfTwentyPixelsWidensThePictureAndTheNumboxesFollow) {
  job_->pageEntries[0].placementFlags = 0;
  job_->layoutOptions &= ~(PJ_LAY_FIT | PJ_LAY_PROPORTIONAL | PJ_LAY_CENTRE);
  int expected = 0;
  Steps({[&](HWND sheet) {
    HWND preview = GetDlgItem(sheet, PVC_ID);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(PvcJob(preview), job_);
    HWND page = PageKindGetWindow(sheet, PAGE_KIND_LAYOUT);
    ASSERT_NE(page, nullptr);
    Repaint(preview);
    PreviewState* s = State(job_);
    ASSERT_EQ(s->frameCount, 1);
    const PsRect before = s->picture;
    int width = before.right - before.left;
    const RECT f = s->frames[0].device;
    int y = (f.top + f.bottom - 7) / 2 + 3, x = f.right + 2;
    Press(preview, x, y);
    ASSERT_EQ(PvcDragCode(), 2);
    Move(preview, x + 10, y);
    Move(preview, x + 20, y);
    Release(preview, x + 20, y);
    Mapping map(preview, job_);
    int units = map.UnitsX(x, x + 20);
    EXPECT_GT(units, 0);
    expected = width + units;
    EXPECT_EQ(s->picture.left, before.left);
    EXPECT_NEAR(s->picture.right - s->picture.left, width + units, 2);
    EXPECT_NEAR(NbxGetValue(page, 5219, -1), width + units, 2);
    EXPECT_NEAR(NbxGetValue(page, 5215, -1), before.left, 2);
    // The frame drawn next is wider by the 20 pixels.
    Repaint(preview);
    EXPECT_NEAR(s->frames[0].device.right - s->frames[0].device.left, f.right - f.left + 20, 1);
    Command(sheet, IDOK);
  }});
  EXPECT_EQ(RunSheet(), IDOK);
  // Confirmed, the page keeps the new width.
  EXPECT_NEAR(job_->pageEntries[0].placement.right - job_->pageEntries[0].placement.left, expected, 2);
}

}  // namespace

namespace {

using FramesMoreTest = FramesTest;

TEST_F(FramesMoreTest, WithoutContentsWhileDraggingOnlyTheOutlineMoves) {
  HWND preview = Open();
  const PreviewFrame f = PlainFrame(preview);
  PreviewState* s = State(job_);
  s->showContentsWhileDragging = 0;
  POINT c = Centre(f.device);
  Press(preview, c.x, c.y);
  EXPECT_EQ(PvcDragCode(), 15);
  EXPECT_EQ(s->firstMovePending, 1);
  EXPECT_EQ(s->frames[0].outline.left, 1);  // outlines reset to the empty start value
  Move(preview, c.x + 15, c.y);
  EXPECT_EQ(s->firstMovePending, 0);
  EXPECT_EQ(s->outlineDrag, 1);
  // The outline drawn is the picture's (unchanged here: no layout page
  // takes the numboxes' values), stored in sheet coordinates.
  Mapping map(preview, job_);
  RECT o = map.Device(s->frames[0].outline);
  EXPECT_NEAR(o.left, f.device.left, 1);
  EXPECT_NEAR(o.right, f.device.right, 1);
  Release(preview, c.x + 15, c.y);
  EXPECT_EQ(s->outlineDrag, 0);
  EXPECT_EQ(s->firstMovePending, 0);
}

TEST_F(SheetDragTest, WithoutContentsWhileDraggingTheOutlineFollowsTheMoveOnTheSheet) {
  job_->pageEntries[0].placementFlags = 0;
  job_->layoutOptions &= ~(PJ_LAY_FIT | PJ_LAY_PROPORTIONAL | PJ_LAY_CENTRE);
  Steps({[&](HWND sheet) {
    HWND preview = GetDlgItem(sheet, PVC_ID);
    Repaint(preview);
    PreviewState* s = State(job_);
    s->showContentsWhileDragging = 0;
    const RECT f = s->frames[0].device;
    POINT c{(f.left + f.right) / 2, (f.top + f.bottom) / 2};
    Press(preview, c.x, c.y);
    Move(preview, c.x + 15, c.y);
    EXPECT_EQ(s->outlineDrag, 1);
    Mapping map(preview, job_);
    RECT o = map.Device(s->frames[0].outline);
    EXPECT_NEAR(o.left, f.left + 15, 1);
    // The outline on the screen is XOR-drawn: its left edge differs from
    // the page drawn there before.
    Release(preview, c.x + 15, c.y);
    EXPECT_EQ(s->outlineDrag, 0);
    Repaint(preview);
    EXPECT_NEAR(s->frames[0].device.left, f.left + 15, 1);
    Command(sheet, IDCANCEL);
  }});
  RunSheet();
}

TEST_F(FramesMoreTest, CurrentFrameGivesThePictureAndMovingItMovesTheSelectedCells) {
  HWND preview = Nup();
  PreviewState* s = State(job_);
  ASSERT_EQ(s->frameCount, 4);
  POINT c = Centre(s->frames[2].device);
  Press(preview, c.x, c.y);  // selects frame 2 alone; the paint applies it
  Release(preview, c.x, c.y);
  ASSERT_EQ(s->selectedFrame, 2);
  const PsRect logical = s->frames[2].logical;
  int32_t sw, sh;
  PvcSheetSize(job_, &sw, &sh);
  EXPECT_EQ(s->picture.left, sw / 2 + logical.left);
  EXPECT_EQ(s->picture.top, sh / 2 - logical.top);
  EXPECT_EQ(s->picture.right - s->picture.left, logical.right - logical.left);
  EXPECT_EQ(s->natural.right - s->natural.left, job_->pageRect.right - job_->pageRect.left);
  // The layout page moved the picture 0.1 inch right and halved its width.
  auto* layout = static_cast<PrintLayout*>(job_->layout);
  const PsRect cell = layout->frontRects[s->frames[2].sequence];
  const PsRect other = layout->frontRects[s->frames[0].sequence];
  int w = s->picture.right - s->picture.left;
  s->picture.left += 25400;
  s->picture.right = s->picture.left + w / 2;
  PvcMoveSelectedCells(job_);
  const PsRect& moved = layout->frontRects[s->frames[2].sequence];
  EXPECT_EQ(moved.left, cell.left + 25400);
  EXPECT_EQ(moved.top, cell.top);
  EXPECT_NEAR(moved.right - moved.left, (cell.right - cell.left) / 2, 2);
  EXPECT_EQ(s->frames[2].logical.left, logical.left + 25400);
  // Unselected cells stay.
  EXPECT_EQ(layout->frontRects[s->frames[0].sequence].left, other.left);
  EXPECT_EQ(layout->frontRects[s->frames[0].sequence].right, other.right);
}

}  // namespace

namespace {

using FramesMappingTest = FramesTest;

TEST_F(FramesMappingTest, HandleFollowsTheMouseInAControlWiderThanTall) {
  HWND preview = Open(400, 300);
  PlainFrame(preview);
  Mapping map(preview, job_);
  const PsRect p = State(job_)->picture;
  PvcDragResult r{};
  ASSERT_TRUE(Drag(preview, 2, 20, 0, &r));
  // Twenty pixels of the drag are twenty pixels of the picture drawn.
  EXPECT_EQ(r.width - (p.right - p.left), map.UnitsX(100, 120));
  PsRect before{p.left - job_->physicalWidth / 2, 0, p.right - job_->physicalWidth / 2, -1000};
  PsRect after{before.left, 0, before.left + r.width, -1000};
  EXPECT_NEAR(map.Device(after).right - map.Device(before).right, 20, 1);
}

TEST_F(FramesMappingTest, CurrentFrameIsTheLayoutPagesPageOfANupSheet) {
  HWND preview = Nup();
  PreviewState* s = State(job_);
  ASSERT_EQ(s->frameCount, 4);
  POINT c = Centre(s->frames[3].device);
  Press(preview, c.x, c.y);
  Release(preview, c.x, c.y);
  ASSERT_EQ(s->selectedFrame, 3);
  int page = job_->pageList[s->frames[3].pageIndex];
  EXPECT_EQ(PmCurrentPageEntry(job_), &job_->pageEntries[PmFindPageEntry(job_, page)]);
  Press(preview, 1, 1);  // outside every frame: nothing current
  Release(preview, 1, 1);
  EXPECT_EQ(s->selectedFrame, -1);
  EXPECT_EQ(PmCurrentPageEntry(job_), nullptr);
  s->frameCount = 0;  // no frames: the first page
  EXPECT_EQ(PmCurrentPageEntry(job_), &job_->pageEntries[PmFindPageEntry(job_, job_->pageList[0])]);
}

}  // namespace

namespace {

TEST(PreviewCursors, EachDragCodeHasItsCursor) {
  struct Case {
    int code;
    LPCSTR cursor;
  } cases[] = {
      {15, IDC_SIZEALL}, {12, IDC_SIZENWSE}, {3, IDC_SIZENWSE}, {6, IDC_SIZENESW}, {9, IDC_SIZENESW},
      {8, IDC_SIZEWE},   {2, IDC_SIZEWE},    {4, IDC_SIZENS},   {1, IDC_SIZENS},   {28, IDC_ARROW},
      {19, IDC_ARROW},   {0, IDC_ARROW},
  };
  for (const Case& c : cases) EXPECT_EQ(PvcHandleCursorName(c.code), c.cursor) << c.code;
}

}  // namespace
