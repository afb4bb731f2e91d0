// The numbox: the window class and its template, the value model and its
// range checks with their boxes, units and the unit combo, labels, the edit
// field's keys and character filter, focus, showing and the blank state.
#include <gtest/gtest.h>

#include <string>

#include "suite/controls/numbox.h"
#include "tests/suite/controls/numbox/nbxfixture.h"

namespace nbxtest {
namespace {

TEST_F(NumboxTest, TemplateMakesTheClassWithItsObjectAndAttachMakesTheEditField) {
  char cls[32] = "";
  GetClassNameA(Item(kBox), cls, sizeof cls);
  EXPECT_STREQ(cls, NUMBOX_CLASS);
  WNumbox* box = Box();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->IsKindOf(RUNTIME_CLASS(WNumbox)));
  // The initial values of the model.
  EXPECT_EQ(box->m_nUnit, UNIT_INCH);
  EXPECT_EQ(box->m_nDefaultUnit, UNIT_INCH);
  EXPECT_EQ(box->m_dScale, 1.0);
  EXPECT_TRUE(box->m_bValueShown);
  EXPECT_TRUE(box->m_bFollowDefault);
  EXPECT_EQ(box->m_pUnitList, nullptr);
  EXPECT_EQ(Edit(), nullptr);  // no edit field before Attach

  ASSERT_TRUE(box->Attach(nullptr, 0, kName, kUnitLabel, kCombo, nullptr));
  EXPECT_EQ(box->m_nStyle, DWORD(NBXS_CLAMP));
  ASSERT_NE(Edit(), nullptr);
  EXPECT_EQ(GetDlgCtrlID(Edit()), NBX_EDIT_ID);
  // The edit field takes the dialog's font.
  EXPECT_EQ(SendMessageA(Edit(), WM_GETFONT, 0, 0), SendMessageA(dialog_, WM_GETFONT, 0, 0));
}

TEST_F(NumboxTest, SetupShowsTheValueTheUnitLabelAndTheCombo) {
  WNumbox* box = Inches(0, 10 * kInch, 2.5 * kInch);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(Shown(), "2.50000");
  EXPECT_EQ(TextOf(Item(kUnitLabel)), UnitGetName(UNIT_INCH, UNIT_NAME_LIST));
  EXPECT_EQ(SendMessageA(Item(kCombo), CB_GETCOUNT, 0, 0), 8);
  EXPECT_EQ(UnitGetSelection(dialog_, kCombo, UnitGetKindList(2), UNIT_CTL_COMBO), UNIT_INCH);
  EXPECT_DOUBLE_EQ(box->GetValue(UNIT_MILLIMETRE), 63.5);
}

TEST_F(NumboxTest, EnterOverTheMaximumClampsShowsTheMaximumAndCommits) {
  WNumbox* box = Inches(0, 100 * kInch, 0);
  ASSERT_NE(box, nullptr);
  Retype("500");
  Commands().clear();
  Press(VK_RETURN);
  EXPECT_EQ(Shown(), "100.00000");
  EXPECT_DOUBLE_EQ(box->m_dValue, 100 * kInch);
  EXPECT_EQ(CodesOf(Commands(), kBox), std::vector<int>{NBXN_COMMIT});
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
}

}  // namespace
}  // namespace nbxtest
