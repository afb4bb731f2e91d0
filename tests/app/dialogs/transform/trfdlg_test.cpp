// The numeric transform dialog and its pages run modally on a scene object:
// the tabs and the remembered tab, the title, Apply's sequence with its
// single undoable edit, the rounding of the shown degrees and percent, the
// limit boxes, reset, and the centre taken from another object.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/dialogs/trfdlg.h"
#include "app/edit/vwtransform.h"
#include "engine/selection.h"
#include "platform/comctl/commctrl.h"
#include "platform/kernel/clock.h"
#include "platform/mfc/module.h"
#include "scene/undo.h"
#include "suite/runtime/reslib.h"
#include "tests/app/dialogs/dlgprobe.h"
#include "tests/scene/objcmd/objcmdfixture.h"

namespace {

using dlgtest::Checked;
using dlgtest::Click;
using dlgtest::Command;
using dlgtest::Enabled;
using dlgtest::Probed;
using dlgtest::Shown;
using dlgtest::Type;

// Radians in one degree, so 30 * kDegree is about 0.5236. The object stores its angles in radians
// while the rotation page shows degrees.
constexpr float kDegree = 0.017453292f;

// Puts one selected cube named "Box" in the scene and lets a test drive the modal dialog through
// Run. The undo list is emptied once the cube exists, so an undo count in a test covers the
// dialog's own edits.
class TransformDialogTest : public objcmdtest::ObjCmdTest {
 protected:
  // The base fixture runs first because module_, read a few lines below, is inherited from it. The
  // resource handles, the common controls and the number box class must all be in place before a
  // dialog is created from its template.
  void SetUp() override {
    objcmdtest::ObjCmdTest::SetUp();
    KernelClockSetManual(true);
    AfxSetResourceHandle(module_);
    RtSetResourceInstance(module_);
    InitCommonControls();
    ASSERT_NE(NumboxRegister(), 0);
    TrfReset();
    gTrfHooks.exchange = CSettingsTabDlg::Exchange;
    // The remembered tab outlives a dialog, so a test that ends on Rotation would otherwise decide
    // where the next test's dialog opens. Zero is the tab the first test expects as kTrfTabScale.
    CSettingsTabDlg::SetRememberedTab(0);
    box_ = Add(kObjCube, "Box");
    EngClearSelection();
    EngSelectObject(box_);
    // Comes last so that adding and selecting the box cannot count as undo steps; several tests
    // compare UndoCount() with exactly 0 or 1.
    UndoReset();
  }
  void TearDown() override {
    // Undoes the set-up in roughly the reverse order. The hooks go back to their defaults first,
    // and the base fixture is torn down after the handles taken from its module_ have been
    // cleared.
    gTrfHooks = TrfHooks{};
    TrfReset();
    NumboxUnregister();
    RtSetResourceInstance(nullptr);
    AfxSetResourceHandle(nullptr);
    KernelClockSetManual(false);
    objcmdtest::ObjCmdTest::TearDown();
  }

  // Runs the dialog on the box; the probe acts, then the dialog ends with
  // `end` unless the probe ended it.
  int Run(const std::function<void(CSettingsTabDlg&)>& act, int end = IDCANCEL) {
    Probed<CSettingsTabDlg> dialog(box_, nullptr);
    // The probe acts while the dialog is alive, and its lambda captures by reference, which holds
    // because DoModal does not return before the dialog has ended.
    dialog.probe = [&](Probed<CSettingsTabDlg>& d) {
      if (act) act(d);
      // Posted, not sent: the command waits in the queue until the probe has returned, so the
      // dialog is not closed underneath it. With IDOK the dialog takes its applying path, with the
      // default IDCANCEL it drops the edits.
      d.PostMessage(WM_COMMAND, (WPARAM)end, 0);
    };
    return (int)dialog.DoModal();
  }
  static HWND Tabs(CSettingsTabDlg& d) { return ::GetDlgItem(d.m_hWnd, IDC_TRF_TABS); }
  // TabCtrl_SetCurSel changes the selection without notifying the parent, so the TCN_SELCHANGE a
  // mouse click would cause is sent by hand. Without it the dialog would keep showing the old
  // page.
  static void ChooseTab(CSettingsTabDlg& d, int tab) {
    TabCtrl_SetCurSel(Tabs(d), tab);
    NMHDR header{Tabs(d), (UINT_PTR)IDC_TRF_TABS, (UINT)TCN_SELCHANGE};
    ::SendMessageA(d.m_hWnd, WM_NOTIFY, IDC_TRF_TABS, (LPARAM)&header);
  }
  static bool ApplyOn(CSettingsTabDlg& d) { return Enabled(d.m_hWnd, IDC_TRF_APPLY); }

  SceneObject* box_ = nullptr;
};

TEST_F(TransformDialogTest, TabsInOrderAndTheLastChosenTabOpensNext) {
  std::vector<std::string> captions;
  int firstTab = -1;
  std::string title;
  // Results are copied into locals because the windows are gone once Run returns.
  Run([&](CSettingsTabDlg& d) {
    for (int i = 0; i < TabCtrl_GetItemCount(Tabs(d)); ++i) {
      char text[64] = "";
      TCITEMA item{};
      item.mask = TCIF_TEXT;
      item.pszText = text;
      item.cchTextMax = sizeof text;
      TabCtrl_GetItem(Tabs(d), i, &item);
      captions.push_back(text);
    }
    firstTab = TabCtrl_GetCurSel(Tabs(d));
    EXPECT_TRUE(::IsWindowVisible(d.ScalePage()->m_hWnd));
    title = dlgtest::Text(d.m_hWnd);
    ChooseTab(d, kTrfTabRotation);
    EXPECT_TRUE(::IsWindowVisible(d.RotationPage()->m_hWnd));
  });
  const std::vector<std::string> want = {scenetest::LoadedText(264), scenetest::LoadedText(265),
                                         scenetest::LoadedText(266), scenetest::LoadedText(267)};
  EXPECT_EQ(captions, want);
  EXPECT_EQ(firstTab, kTrfTabScale);
  // The template's caption with the object's name right after it.
  EXPECT_EQ(title, "Transform: Box");
  // The second Run builds a new dialog, so the rotation tab can reach it only through the
  // remembered value that ChooseTab changed in the first. That first dialog was cancelled, which
  // shows that the tab is kept without OK.
  int nextTab = -1;
  Run([&](CSettingsTabDlg& d) { nextTab = TabCtrl_GetCurSel(Tabs(d)); });
  EXPECT_EQ(nextTab, kTrfTabRotation);
}

TEST_F(TransformDialogTest, ApplyCommitsOnceAndDisablesItself) {
  // Each variable starts with a value that fails its check below, so a probe that never ran cannot
  // pass the test.
  bool before = true, afterType = false, afterApply = true;
  int undosAfterFirst = -1;
  Run([&](CSettingsTabDlg& d) {
    before = ApplyOn(d);
    Type(d.PositionPage()->m_hWnd, IDC_TRF_POS_X, 2.5);
    afterType = ApplyOn(d);
    Command(d.m_hWnd, IDC_TRF_APPLY);
    afterApply = ApplyOn(d);
    // Read inside the dialog to separate the first Apply from the second press; the count after
    // the dialog has closed must still be 1.
    undosAfterFirst = UndoCount();
    // A second press finds Apply disabled.
    Command(d.m_hWnd, IDC_TRF_APPLY);
  });
  EXPECT_FALSE(before);
  EXPECT_TRUE(afterType);
  EXPECT_FALSE(afterApply);
  EXPECT_EQ(undosAfterFirst, 1);
  EXPECT_EQ(UndoCount(), 1);
  EXPECT_EQ(UndoLastKind(), kUndoTransformEdit);
  EXPECT_FLOAT_EQ(box_->transform.position.x, 2.5f);
  // One undo takes the position from 2.5 back to 0, so the single record holds the whole edit.
  UndoUndo();
  EXPECT_FLOAT_EQ(box_->transform.position.x, 0.0f);
}

// The same value is typed in both runs and only the closing button differs. The checks between the
// runs show that the second starts from an untouched object and an empty undo list.
TEST_F(TransformDialogTest, OkAppliesAndCancelDoesNot) {
  EXPECT_EQ(Run([&](CSettingsTabDlg& d) { Type(d.PositionPage()->m_hWnd, IDC_TRF_POS_Y, 3); }, IDCANCEL), IDCANCEL);
  EXPECT_FLOAT_EQ(box_->transform.position.y, 0.0f);
  EXPECT_EQ(UndoCount(), 0);
  EXPECT_EQ(Run([&](CSettingsTabDlg& d) { Type(d.PositionPage()->m_hWnd, IDC_TRF_POS_Y, 3); }, IDOK), IDOK);
  EXPECT_FLOAT_EQ(box_->transform.position.y, 3.0f);
  EXPECT_EQ(UndoCount(), 1);
}

TEST_F(TransformDialogTest, RotationShowsThousandthsTruncatedTowardZero) {
  struct Case {
    float radians;
    int shown;
  };
  // The angle is first brought to thousandths of a degree and then cut toward zero. 44.9996
  // becomes 45.000 and shows 45, where plain truncation would give 44; 44.6 stays 44.600 and shows
  // 44, where plain rounding would give 45. -44.6 gives -44, not -45, so the cut is not a floor.
  const Case cases[] = {{0.7854f, 45},
                        {(float)(44.9996 / 57.29577951), 45},
                        {(float)(44.6 / 57.29577951), 44},
                        {(float)(-44.6 / 57.29577951), -44},
                        {0.0f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radians);
    EXPECT_EQ(TrfShownDegrees(c.radians), c.shown);
  }
  // Repeats three of the cases through the page itself, one per axis, to tie the fields to
  // TrfShownDegrees.
  box_->transform.rotation = {0.7854f, (float)(44.6 / 57.29577951), (float)(-44.6 / 57.29577951)};
  Run([&](CSettingsTabDlg& d) {
    HWND page = d.RotationPage()->m_hWnd;
    EXPECT_EQ(Shown(page, IDC_TRF_FIELD_X), 45);
    EXPECT_EQ(Shown(page, IDC_TRF_FIELD_Y), 44);
    EXPECT_EQ(Shown(page, IDC_TRF_FIELD_Z), -44);
    EXPECT_TRUE(Checked(page, IDC_TRF_ABSOLUTE));
    EXPECT_EQ(dlgtest::Text(::GetDlgItem(page, IDC_TRF_MODE_LABEL)), scenetest::LoadedText(IDS_TRF_ABSOLUTE));
  });
}

TEST_F(TransformDialogTest, RelativeRotationAddsTheTypedAngle) {
  box_->transform.rotation = {30 * kDegree, 0, 0};
  Run(
      [&](CSettingsTabDlg& d) {
        HWND page = d.RotationPage()->m_hWnd;
        // In relative mode the field holds an amount to add, so it shows 0 although the object
        // stands at 30 degrees.
        Click(page, IDC_TRF_RELATIVE);
        EXPECT_EQ(Shown(page, IDC_TRF_FIELD_X), 0);
        EXPECT_EQ(dlgtest::Text(::GetDlgItem(page, IDC_TRF_MODE_LABEL)), scenetest::LoadedText(IDS_TRF_RELATIVE));
        Type(page, IDC_TRF_FIELD_X, 10);
        // The page state holds the resulting absolute angle in degrees before anything is applied:
        // 30 + 10 = 40. OK then writes it to the object in radians.
        EXPECT_EQ(gTrfPages.rotation[0], 40);
        // The untouched axes keep the object's angles.
        EXPECT_EQ(gTrfPages.rotation[1], 0);
      },
      IDOK);
  EXPECT_NEAR(box_->transform.rotation.x, 40 * kDegree, 1e-5f);
}

TEST_F(TransformDialogTest, ScaleShowsWholePercentRoundedAndOverallSetsEveryAxis) {
  struct Case {
    float factor;
    double shown;
  };
  // Rounding goes to the nearest whole percent: 0.256 is 25.6 and shows 26, 0.254 is 25.4 and
  // shows 25. The float just above 1 must still show 100, and 1.1f, stored slightly above 1.1,
  // must show 110; rounding up would make them 101 and 111.
  const Case cases[] = {{1.0f, 100}, {1.1f, 110}, {std::nextafter(1.0f, 2.0f), 100}, {0.256f, 26}, {0.254f, 25}, {2.0f, 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.factor);
    EXPECT_EQ(TrfShownPercent(c.factor), c.shown);
  }
  box_->transform.size = {1.1f, 1.0f, 1.0f};
  Run([&](CSettingsTabDlg& d) {
    HWND page = d.ScalePage()->m_hWnd;
    EXPECT_EQ(Shown(page, IDC_TRF_FIELD_X), 110);
    // The overall field starts at 100 even though x stands at 110, so it is no summary of the
    // axes. Typing 150 there overwrites all three fields.
    EXPECT_EQ(Shown(page, IDC_TRF_OVERALL), 100);
    Type(page, IDC_TRF_OVERALL, 150);
    for (int id : {IDC_TRF_FIELD_X, IDC_TRF_FIELD_Y, IDC_TRF_FIELD_Z}) EXPECT_EQ(Shown(page, id), 150);
  });
}

TEST_F(TransformDialogTest, ApplyWithoutEditsLeavesAnInexactFactorAlone) {
  // A factor kept as 1.10000002 used to be shown as 111 and written back
  // at every Apply; the untouched fields now keep the exact value.
  box_->transform.size = {1.1f, 1.1f, 1.1f};
  Run(
      [&](CSettingsTabDlg& d) {
        // A change on another page makes Apply run.
        Type(d.PositionPage()->m_hWnd, IDC_TRF_POS_Z, 1);
        // Apply here and OK at the end make two passes over the scale page, so a value rewritten
        // on either of them would be caught.
        Command(d.m_hWnd, IDC_TRF_APPLY);
        Type(d.PositionPage()->m_hWnd, IDC_TRF_POS_Z, 2);
      },
      IDOK);
  // Compared exactly, since no bit of an untouched factor may change. The position was typed, so
  // float tolerance is enough for it.
  EXPECT_EQ(box_->transform.size.x, 1.1f);
  EXPECT_EQ(box_->transform.size.z, 1.1f);
  EXPECT_FLOAT_EQ(box_->transform.position.z, 2.0f);
}

// Each case starts with the bit clear and clicks the same box twice. The bit must end up set, so
// the second click does not flip it back, and the other two limit groups must stay zero.
TEST_F(TransformDialogTest, ALimitBoxClickedTwiceSwitchesItsBitOnce) {
  struct Case {
    int tab;
    int box;
    int32_t ObjectLimits::*unused;
    int group;  // 0 rotation, 1 position, 2 scale
    // The bit follows the axis: 1 for x, 2 for y, 4 for z.
    int32_t bit;
  };
  const Case cases[] = {{kTrfTabRotation, IDC_TRF_CHECK_X, nullptr, 0, 1},
                        {kTrfTabRotation, IDC_TRF_CHECK_Z, nullptr, 0, 4},
                        {kTrfTabScale, IDC_TRF_CHECK_Y, nullptr, 2, 2},
                        {kTrfTabPosition, IDC_TRF_CHECK_Z, nullptr, 1, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tab << " " << c.box);
    // OK has written the previous case's bit to the object, so all three groups are cleared before
    // each case.
    box_->rotationLimits.on = box_->positionLimits.on = box_->scaleLimits.on = 0;
    // The order matches the group numbers in the case table, which are separate from the tab
    // numbers.
    ObjectLimits* limits[] = {&box_->rotationLimits, &box_->positionLimits, &box_->scaleLimits};
    Run(
        [&](CSettingsTabDlg& d) {
          HWND page = d.Page(c.tab)->m_hWnd;
          Click(page, c.box);
          Click(page, c.box);
          EXPECT_TRUE(ApplyOn(d));
        },
        IDOK);
    EXPECT_EQ(limits[c.group]->on, c.bit);
    for (int g = 0; g < 3; ++g)
      if (g != c.group) EXPECT_EQ(limits[g]->on, 0);
  }
}

TEST_F(TransformDialogTest, ResetRestoresTheObjectAndDisablesApplyAndReset) {
  box_->transform.position = {1.25f, 0, 0};
  box_->transform.centreOffset = {0, -0.5f, 0};
  Run(
      [&](CSettingsTabDlg& d) {
        struct PageCase {
          CTrfPage* page;
          int field;
          double objectValue;
        };
        // The position and centre pages use the same control ids, as do the scale and rotation
        // pages, so a field is identified by its page window together with its id.
        const PageCase pages[] = {{d.PositionPage(), IDC_TRF_POS_X, 1.25},
                                  {d.CentrePage(), IDC_TRF_POS_Y, -0.5},
                                  {d.ScalePage(), IDC_TRF_FIELD_X, 100},
                                  {d.RotationPage(), IDC_TRF_FIELD_Y, 0}};
        for (const PageCase& p : pages) {
          SCOPED_TRACE(p.field);
          HWND page = p.page->m_hWnd;
          EXPECT_FALSE(Enabled(page, IDC_TRF_RESET));
          Type(page, p.field, 7);
          EXPECT_TRUE(Enabled(page, IDC_TRF_RESET));
          // Apply reflects changes on any page. Each page is reset before the next is typed into,
          // which is why Apply must be disabled again at the end of every pass.
          EXPECT_TRUE(ApplyOn(d));
          Click(page, IDC_TRF_RESET);
          EXPECT_NEAR(Shown(page, p.field), p.objectValue, 1e-6);
          EXPECT_FALSE(Enabled(page, IDC_TRF_RESET));
          EXPECT_FALSE(ApplyOn(d));
          EXPECT_EQ(p.page->IsChanged(), 0);
        }
      },
      IDOK);
  EXPECT_FLOAT_EQ(box_->transform.position.x, 1.25f);
  EXPECT_FLOAT_EQ(box_->transform.centreOffset.y, -0.5f);
  // The dialog closed with OK, yet with all pages reset there is nothing to apply and no undo step
  // is pushed.
  EXPECT_EQ(UndoCount(), 0);
}

TEST_F(TransformDialogTest, PlaceFieldsTakeThreeDecimalsWithinTheirRange) {
  Run([&](CSettingsTabDlg& d) {
    for (CTrfPage* p : {(CTrfPage*)d.PositionPage(), (CTrfPage*)d.CentrePage()}) {
      for (int id : {IDC_TRF_POS_X, IDC_TRF_POS_Y, IDC_TRF_POS_Z}) {
        HWND page = p->m_hWnd;
        EXPECT_EQ(NbxGetMin(page, id, UNIT_NUMBER), -32000);
        EXPECT_EQ(NbxGetMax(page, id, UNIT_NUMBER), 32000);
        EXPECT_DOUBLE_EQ(NbxGetStep(page, id, UNIT_NUMBER), 0.001);
        EXPECT_EQ(NbxGetDecimals(page, id), 3);
      }
    }
  });
}

// The picked object's centre offset is cut toward zero to whole numbers: 1.75 gives 1, -2.5 gives
// -2 and 0.2 gives 0. The list leaves out the page's object and also the twin, which merely shares
// its name.
TEST_F(TransformDialogTest, ThePickedCentreFillsWholeNumbersAndListsNoObjectOfTheSameName) {
  SceneObject* other = Add(kObjCube, "Anchor");
  other->transform.centreOffset = {1.75f, -2.5f, 0.2f};
  // A second object named as the page's object.
  SceneObject* twin = Add(kObjCube, "Tmp");
  scenefx::SetName(twin->name, "Box");
  // Its offset of 9 on each axis would show up in the fields if the wrong row were taken.
  Add(kObjCube, "Zeta")->transform.centreOffset = {9, 9, 9};
  std::vector<std::string> listed;
  Run([&](CSettingsTabDlg& d) {
    HWND page = d.CentrePage()->m_hWnd;
    {
      // Set up before the pick command, because that command opens a modal dialog and does not
      // return until it closes. The act runs inside that dialog, and the braces end its life
      // before the second one is created.
      dlgtest::IdleAct act([&](HWND pick) {
        HWND list = ::GetDlgItem(pick, IDC_PICK_LIST);
        const int n = (int)::SendMessageA(list, LB_GETCOUNT, 0, 0);
        for (int i = 0; i < n; ++i) {
          char text[64] = "";
          ::SendMessageA(list, LB_GETTEXT, i, (LPARAM)text);
          listed.push_back(text);
        }
        ::SendMessageA(list, LB_SETCURSEL, 0, 0);
        // LB_SETCURSEL sends no LBN_SELCHANGE, so the notification is sent by hand before OK.
        Command(pick, IDC_PICK_LIST, LBN_SELCHANGE);
        Command(pick, IDOK);
      });
      Command(page, IDC_TRF_PICK);
      EXPECT_TRUE(act.Ran());
    }
    EXPECT_EQ(Shown(page, IDC_TRF_POS_X), 1);
    EXPECT_EQ(Shown(page, IDC_TRF_POS_Y), -2);
    EXPECT_EQ(Shown(page, IDC_TRF_POS_Z), 0);
    // Clears the changed state left by the first pick, so that the flag checked below can only
    // come from the cancelled one.
    Click(page, IDC_TRF_RESET);
    // Cancelled, the page is changed all the same.
    {
      dlgtest::IdleAct act([&](HWND pick) { Command(pick, IDCANCEL); });
      Command(page, IDC_TRF_PICK);
    }
    EXPECT_EQ(d.CentrePage()->IsChanged(), 1);
    // The field keeps the value reset gave it, the box's own offset of 0, so cancelling marks the
    // page without filling it.
    EXPECT_EQ(Shown(page, IDC_TRF_POS_X), 0);
  });
  EXPECT_EQ(listed, (std::vector<std::string>{"Anchor", "Zeta"}));
}

}  // namespace
