// The bevel page on an extruded outline (a one-character text): the kind
// combo and its mixed entry, the two number fields, the marker, the drag,
// what Apply writes and a profile that cannot be built; BevelEditRun.
#include <cmath>

#include "app/dialogs/bevelpage.h"
#include "app/dialogs/objpropdlg.h"
#include "engine/outline.h"
#include "mac/memory.h"
#include "suite/controls/nbxapi.h"
#include "suite/controls/units.h"
#include "tests/app/dialogs/objprops/objpropsfixture.h"

namespace {

using objpropstest::ObjPropsTest;
using objpropstest::Probe;

class BevelPageTest : public ObjPropsTest {
 protected:
  void SetUp() override {
    ObjPropsTest::SetUp();
    object_ = NewText("X");
    ASSERT_NE(object_, nullptr);
    ASSERT_EQ(object_->type, kObjExtrude);
    ASSERT_NE(Bevel(), nullptr);
  }
  // Looks the attachment up on each call and goes through the handle, so a test that reads it
  // after an apply or an undo sees the bevel the object has then. Null means that the object has
  // no outline.
  BevelParams* Bevel() {
    Outline o = (Outline)EngGetAttachment(object_, kAttachOutline);
    return o ? &(*o)->bevel : nullptr;
  }
  // Leaves the caller's probe for the next modal loop and opens the dialog. Capturing by reference
  // is sound here because the loop runs inside ObjPropsDlgRun, while the captured locals still
  // exist. The probe has to end the dialog itself with IDOK or IDCANCEL; an accepted dialog
  // answers 1.
  int32_t Run(const std::function<void(HWND dialog, CBevelPage* page)>& probe) {
    Probe() = [&](HWND dialog) {
      CBevelPage* page = Dialog(dialog)->BevelPage();
      ASSERT_NE(page, nullptr);
      ASSERT_NE(page->m_hWnd, nullptr);
      probe(dialog, page);
    };
    return ObjPropsDlgRun(object_, 0, nullptr);
  }
  // CB_SETCURSEL changes the selection without notifying the parent, so the CBN_SELCHANGE that a
  // user's choice would cause is sent to the page by hand.
  static void Choose(CBevelPage* page, int index) {
    HWND combo = GetDlgItem(page->m_hWnd, IDC_BEVEL_KIND);
    SendMessageA(combo, CB_SETCURSEL, index, 0);
    SendMessageA(page->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_BEVEL_KIND, CBN_SELCHANGE), (LPARAM)combo);
  }
  static int Selected(CBevelPage* page) {
    return (int)SendMessageA(GetDlgItem(page->m_hWnd, IDC_BEVEL_KIND), CB_GETCURSEL, 0, 0);
  }
  SceneObject* object_ = nullptr;
};

TEST_F(BevelPageTest, ComboEntriesGiveTheirKindsAndTheMixedOneCannotBeChosen) {
  *Bevel() = BevelParams{1, 1, 0.05f, 0.4f};
  Run([&](HWND dialog, CBevelPage* page) {
    EXPECT_EQ(Selected(page), 1);
    EXPECT_EQ(page->InitialIndex(), 1);
    struct Case {
      int index;
      int16_t kind;
      bool fields;
    };
    // Entry 1 comes last so that the refused choice below has kind 1 to fall back to. The order
    // also passes through the flat entry first, which shows that the fields recover their earlier
    // values afterwards.
    for (Case c : {Case{0, 0, false}, Case{2, 2, true}, Case{3, 3, true}, Case{1, 1, true}}) {
      SCOPED_TRACE(c.index);
      Choose(page, c.index);
      EXPECT_EQ(BevelEditorRecord().kind, c.kind);
      EXPECT_EQ(IsWindowEnabled(GetDlgItem(page->m_hWnd, IDC_BEVEL_DEPTH)) != 0, c.fields);
      EXPECT_EQ(IsWindowEnabled(GetDlgItem(page->m_hWnd, IDC_BEVEL_BOTH)) != 0, c.fields);
      // The depth field shows the record's width as a share of 0.1: the 0.05 set above reads 0.05
      // / 0.1 = 0.5. The height field shows the record's depth unscaled, here 0.4. With the flat
      // entry the two read 1.0 and 0.0 instead.
      EXPECT_NEAR(NbxGetValue(page->m_hWnd, IDC_BEVEL_DEPTH, UNIT_NUMBER), c.fields ? 0.5 : 1.0, 1e-6);
      EXPECT_NEAR(NbxGetValue(page->m_hWnd, IDC_BEVEL_HEIGHT, UNIT_NUMBER), c.fields ? 0.4 : 0.0, 1e-6);
    }
    Choose(page, 4);  // refused: back on the current kind
    EXPECT_EQ(Selected(page), 1);
    EXPECT_EQ(BevelEditorRecord().kind, 1);
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  // The choices went to the editor's record only, so after a cancel the object still has the kind
  // it started with.
  EXPECT_EQ(Bevel()->kind, 1);
}

TEST_F(BevelPageTest, AMixedBevelCanComeBackToItsEntryUntilTheFirstApply) {
  *Bevel() = BevelParams{-1, 1, 0.08f, 0.3f};
  Run([&](HWND dialog, CBevelPage* page) {
    // Kind -1 has no entry of its own number; it is shown as entry 4, with the fields disabled.
    EXPECT_EQ(Selected(page), 4);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page->m_hWnd, IDC_BEVEL_HEIGHT)));
    Choose(page, 2);
    Choose(page, 4);
    EXPECT_EQ(Selected(page), 4);
    EXPECT_EQ(BevelEditorRecord().kind, -1);
    Choose(page, 3);
    // Apply writes kind 3 to the object while the dialog stays open. From then on the object is no
    // longer mixed, and choosing entry 4 falls back to entry 3.
    SendMessageA(dialog, WM_COMMAND, IDC_PROPS_APPLY, 0);
    EXPECT_EQ(Bevel()->kind, 3);
    Choose(page, 4);  // no longer
    EXPECT_EQ(Selected(page), 3);
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  });
}

TEST_F(BevelPageTest, HalfTheDepthShowsHalfAndPutsTheMarkerInTheMiddle) {
  *Bevel() = BevelParams{2, 1, 0.05f, 0.2f};
  Run([&](HWND dialog, CBevelPage* page) {
    HWND p = page->m_hWnd;
    EXPECT_NEAR(NbxGetValue(p, IDC_BEVEL_DEPTH, UNIT_NUMBER), 0.5, 1e-6);
    EXPECT_EQ(NbxGetDecimals(p, IDC_BEVEL_DEPTH), 2);
    EXPECT_EQ(NbxGetMax(p, IDC_BEVEL_HEIGHT, UNIT_NUMBER), 1.0);
    EXPECT_NEAR(NbxGetStep(p, IDC_BEVEL_HEIGHT, UNIT_NUMBER), 0.01, 1e-9);
    RECT box = page->Box();
    // The marker travels between 10 pixels inside each edge, so the box has to be wider than 20
    // for that range to exist at all.
    ASSERT_GT(box.right - box.left, 20);
    POINT m = BevelMarkerPosition(box, BevelEditorRecord());
    // For a box from 0 to 120 the range is 10 to 110 and its middle 60. One pixel of difference is
    // allowed for rounding.
    int middle = (box.left + 10 + box.right - 10) / 2;
    EXPECT_LE(std::abs(m.x - middle), 1);
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  });
}

TEST_F(BevelPageTest, ApplyingTheFlatEntryStoresTheShownValues) {
  *Bevel() = BevelParams{2, 1, 0.03f, 0.7f};
  EXPECT_EQ(Run([&](HWND dialog, CBevelPage* page) {
              Choose(page, 0);
              SendMessageA(dialog, WM_COMMAND, IDOK, 0);
            }),
            1);
  // The flat entry replaces the old 0.03 and 0.7 with what its fields show: 1.0 in the depth field
  // is stored as a width of 0.1, and 0.0 in the height field as a depth of 0. A single undo brings
  // kind 2 back.
  EXPECT_EQ(Bevel()->kind, 0);
  EXPECT_FLOAT_EQ(Bevel()->width, 0.1f);
  EXPECT_FLOAT_EQ(Bevel()->depth, 0.0f);
  UndoUndo();
  EXPECT_EQ(Bevel()->kind, 2);
}

TEST_F(BevelPageTest, ADragBelowTheMiddleGivesFullHeight) {
  *Bevel() = BevelParams{1, 1, 0.05f, 0.2f};
  Run([&](HWND dialog, CBevelPage* page) {
    RECT box = page->Box();
    POINT start = {(box.left + box.right) / 2, box.top + 12};
    POINT end = {box.left + 10, box.bottom - 12};  // left edge, below the middle
    // Two sets of coordinates are needed: the queued mouse input takes screen positions, while
    // WM_LBUTTONDOWN carries client positions.
    POINT s = start, e = end;
    ClientToScreen(page->m_hWnd, &s);
    ClientToScreen(page->m_hWnd, &e);
    // The button is down at the start when the press arrives.
    HeadlessMouseDown(s.x, s.y);
    while (HeadlessPendingInput()) GetAsyncKeyState(VK_LBUTTON);
    ASSERT_TRUE(GetAsyncKeyState(VK_LBUTTON) & 0x8000);
    // The move and the release are queued before the press is sent, because the page follows the
    // drag inside its WM_LBUTTONDOWN handler. SendMessageA returns only when that handler is done,
    // and without a queued release the drag would have nothing to end it.
    HeadlessMouseMove(e.x, e.y);
    HeadlessMouseUp(e.x, e.y);
    SendMessageA(page->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(start.x, start.y));
    // The end point is 12 pixels above the bottom, in the lower half, and gives the full depth of
    // 1.0. Its x is the left end of the marker's range, which stands for the full width of 0.1;
    // the drag started from 0.05.
    EXPECT_FLOAT_EQ(BevelEditorRecord().depth, 1.0f);
    EXPECT_NEAR(BevelEditorRecord().width, 0.1f, 1e-6);
    EXPECT_NEAR(NbxGetValue(page->m_hWnd, IDC_BEVEL_HEIGHT, UNIT_NUMBER), 1.0, 1e-6);
    EXPECT_EQ(page->IsChanged(), 1);
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_FLOAT_EQ(Bevel()->depth, 1.0f);
}

TEST_F(BevelPageTest, AProfileThatCannotBeBuiltKeepsTheOldOne) {
  *Bevel() = BevelParams{1, 1, 0.05f, 0.2f};
  int32_t status = 0;
  Run([&](HWND dialog, CBevelPage* page) {
    Choose(page, 3);
    // With a limit of 0 the allocations made during Apply fail. Apply is called on the page
    // directly so that its status can be read, and the limit is lifted before the dialog is
    // cancelled, so that closing it runs with memory available again.
    TbLimitAllocations(0);
    status = page->Apply(object_);
    TbLimitAllocations(-1);
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(status, 0x50000);
  // The failed apply must leave the object as it was, with kind 1 and not the chosen 3.
  EXPECT_EQ(Bevel()->kind, 1);
}

TEST(BevelEditRunTest, AnswersByKindAndLeavesTheRecord) {
  struct Case {
    BevelParams record;
    int16_t answer;
  };
  // A mixed record (kind -1) answers 0, while kinds 2 and 0 answer 1. The call gets a copy, so a
  // byte compare with the case's own record shows whether anything was written to it. A null
  // record answers 0 as well.
  for (Case c : {Case{{2, 0, 0.07f, 0.3f}, 1}, Case{{-1, 1, 0.02f, 0.9f}, 0}, Case{{0, 1, 0.1f, 0.2f}, 1}}) {
    SCOPED_TRACE(c.record.kind);
    BevelParams r = c.record;
    EXPECT_EQ(BevelEditRun(&r, 12345), c.answer);
    EXPECT_EQ(std::memcmp(&r, &c.record, sizeof r), 0);
  }
  EXPECT_EQ(BevelEditRun(nullptr, 0), 0);
}

}  // namespace
