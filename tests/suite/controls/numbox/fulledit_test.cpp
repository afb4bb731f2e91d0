// The numbox's wide edit: where it opens, what it starts with, Enter and a
// lost focus storing the value with NBXN_COMMIT, Esc leaving it, the scale,
// and Enter inside a dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/suite/controls/numbox/nbxfixture.h"
#include "tests/suite/controls/numbox/spinfix.h"

namespace nbxspin {
namespace {

const UNIT_KIND kUnits[] = {UNIT_INCH, UNIT_MILLIMETRE, -1};
constexpr double kInch = UNIT_INTERNAL_PER_INCH;

class FullEditTest : public NumboxPixelsTest {
 protected:
  WNumbox* Inches(DWORD style = 0, int x = 10, int y = 10, int width = 80) {
    WNumbox* nb = Make(style, x, y, width);
    if (nb) nb->Setup(0, 10 * kInch, kInch, kUnits, UNIT_INCH, 0, 0, -1);
    Pump();
    Notes().clear();
    return nb;
  }
  HWND OpenWide(WNumbox* nb) {
    SendMessageA(nb->m_hWnd, WM_COMMAND, ID_NUMBOX_FULLEDIT, 0);
    Pump();
    return nb->m_pFullEdit ? nb->m_pFullEdit->m_hWnd : nullptr;
  }
  void Retype(const char* text) {
    SendMessageA(GetFocus(), EM_SETSEL, 0, -1);
    HeadlessTypeText(text);
    Pump();
  }
};

// In the parent's client area (300 x 200 at (100, 100) of the screen): twice
// as wide to the right and just below, or ending at the numbox's right edge
// and growing to the left, 4 pixels in when that passes the parent's left
// edge, or just above near the bottom.
TEST_F(FullEditTest, WhereItOpens) {
  struct Case {
    const char* name;
    int x, y, width;
    RECT screen;
  } cases[] = {
      {"right and below", 10, 10, 80, {110, 133, 242, 155}},
      {"near the right edge", 200, 10, 80, {246, 133, 378, 155}},
      {"wider than the room on the left", 100, 10, 190, {104, 133, 388, 155}},
      {"near the bottom", 10, 170, 80, {110, 247, 242, 269}},
  };
  for (const Case& c : cases) {
    WNumbox* nb = Inches(0, c.x, c.y, c.width);
    ASSERT_NE(nb, nullptr);
    RECT r;
    nb->FullEditRect(&r);
    EXPECT_TRUE(EqualRect(&r, &c.screen)) << c.name << ": " << r.left << "," << r.top << "," << r.right << ","
                                          << r.bottom;
    HWND wide = OpenWide(nb);
    ASSERT_NE(wide, nullptr) << c.name;
    RECT w;
    GetWindowRect(wide, &w);
    EXPECT_TRUE(EqualRect(&w, &c.screen)) << c.name;
    DestroyWindow(nb->m_hWnd);
  }
}

// It opens with the field's text and text limit and takes the focus.
TEST_F(FullEditTest, StartsWithTheFieldsTextAndLimit) {
  WNumbox* nb = Inches();
  ASSERT_NE(nb, nullptr);
  nb->LimitText(12);
  HWND wide = OpenWide(nb);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(Text(wide), EditText(nb));
  EXPECT_EQ(GetFocus(), wide);
  EXPECT_EQ(SendMessageA(wide, EM_GETLIMITTEXT, 0, 0), 12);
  EXPECT_EQ(GetParent(wide), parent_);
}

// A long text (pasted or set, past any buffer of a formatted number) comes
// over whole.
TEST_F(FullEditTest, LongTextComesOverWhole) {
  WNumbox* nb = Inches();
  ASSERT_NE(nb, nullptr);
  std::string text(400, '1');
  SetWindowTextA(nb->m_edit.m_hWnd, text.c_str());
  HWND wide = OpenWide(nb);
  ASSERT_NE(wide, nullptr);
  char buffer[512] = "";
  GetWindowTextA(wide, buffer, int(sizeof buffer));
  EXPECT_EQ(std::string(buffer), text);
  DestroyWindow(nb->m_hWnd);
}

// Enter stores the typed value into the numbox and tells the parent with
// NBXN_COMMIT after the value is stored; the wide edit closes.
TEST_F(FullEditTest, EnterStoresAndCommits) {
  WNumbox* nb = Inches();
  ASSERT_NE(nb, nullptr);
  HWND wide = OpenWide(nb);
  ASSERT_NE(wide, nullptr);
  Notes().clear();
  Retype("2.5");
  EXPECT_EQ(nb->m_dValue, kInch);  // nothing stored while typing
  // The keystroke filter reads in the numbox's unit; the wide edit's
  // typing is never announced as NBXN_EDIT.
  HeadlessClearBeeps();
  HeadlessTypeText("x");
  Pump();
  EXPECT_EQ(Text(wide), "2.5");
  EXPECT_EQ(HeadlessBeeps().size(), 1u);
  EXPECT_EQ(Codes(), std::vector<int>{});
  HeadlessKeyPress(VK_RETURN);
  Pump();
  EXPECT_FALSE(IsWindow(wide));
  EXPECT_EQ(nb->m_dValue, 2.5 * kInch);
  EXPECT_EQ(EditText(nb), "2.50000");
  ASSERT_EQ(Codes(), std::vector<int>{NBXN_COMMIT});
  EXPECT_EQ(Notes()[0].value, 2.5 * kInch);
  EXPECT_EQ(GetFocus(), nb->m_edit.m_hWnd);
}

// The focus going elsewhere stores the same way; the range still holds.
TEST_F(FullEditTest, LostFocusStoresClamped) {
  WNumbox* nb = Inches();
  ASSERT_NE(nb, nullptr);
  HWND other = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE, 10, 100, 50, 20, parent_, nullptr, nullptr,
                               nullptr);
  OpenWide(nb);
  Retype("50");
  Notes().clear();
  SetFocus(other);
  Pump();
  EXPECT_EQ(nb->m_dValue, 10 * kInch);
  EXPECT_EQ(Codes(), std::vector<int>{NBXN_COMMIT});
  EXPECT_FALSE(IsWindow(nb->m_pFullEdit->m_hWnd));
}

// Esc closes it and leaves the value and text as they were, silently.
TEST_F(FullEditTest, EscapeLeavesTheValue) {
  WNumbox* nb = Inches();
  ASSERT_NE(nb, nullptr);
  std::string before = EditText(nb);
  HWND wide = OpenWide(nb);
  Retype("7");
  Notes().clear();
  HeadlessKeyPress(VK_ESCAPE);
  Pump();
  EXPECT_FALSE(IsWindow(wide));
  EXPECT_EQ(nb->m_dValue, kInch);
  EXPECT_EQ(EditText(nb), before);
  EXPECT_EQ(Codes(), std::vector<int>{});
}

// Under NBXS_SCALED the wide edit starts with the scaled number, so it is
// read back divided by the scale: an unchanged entry keeps the value.
TEST_F(FullEditTest, ScaledNumberReadsBackUnscaled) {
  WNumbox* nb = Make(NBXS_SCALED);
  ASSERT_NE(nb, nullptr);
  nb->Setup(0, 10 * kInch, kInch, kUnits, UNIT_INCH, 2.0, 0, -1);
  ASSERT_EQ(EditText(nb), "2.00000");
  OpenWide(nb);
  HeadlessKeyPress(VK_RETURN);
  Pump();
  EXPECT_EQ(nb->m_dValue, kInch);
  EXPECT_EQ(EditText(nb), "2.00000");
  OpenWide(nb);
  Retype("3");
  HeadlessKeyPress(VK_RETURN);
  Pump();
  EXPECT_EQ(nb->m_dValue, 1.5 * kInch);
}

// A second wide edit replaces the first; the last one is freed with the
// numbox (the sanitizer build sees a leak otherwise).
TEST_F(FullEditTest, SecondWideEditReplacesTheFirst) {
  WNumbox* nb = Inches();
  ASSERT_NE(nb, nullptr);
  HWND first = OpenWide(nb);
  HWND second = OpenWide(nb);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_TRUE(IsWindow(second));
  DestroyWindow(nb->m_hWnd);
  Pump();
}

}  // namespace
}  // namespace nbxspin

namespace nbxtest {
namespace {

// Inside a dialog Enter belongs to the wide edit: it stores the value and
// does not press the dialog's default button.
TEST_F(NumboxTest, EnterInTheWideEditDoesNotPressTheDefaultButton) {
  WNumbox* box = Inches(0, 10 * kInch, kInch);
  ASSERT_NE(box, nullptr);
  Focus(kBox);
  SendMessageA(Item(kBox), WM_COMMAND, ID_NUMBOX_FULLEDIT, 0);
  Pump();
  ASSERT_NE(box->m_pFullEdit, nullptr);
  HWND wide = box->m_pFullEdit->m_hWnd;
  ASSERT_EQ(GetFocus(), wide);
  // The dialog's font.
  EXPECT_NE(SendMessageA(dialog_, WM_GETFONT, 0, 0), 0);
  EXPECT_EQ(SendMessageA(wide, WM_GETFONT, 0, 0), SendMessageA(dialog_, WM_GETFONT, 0, 0));
  SendMessageA(wide, EM_SETSEL, 0, -1);
  Type("3");
  Commands().clear();
  Press(VK_RETURN);
  EXPECT_FALSE(IsWindow(wide));
  EXPECT_EQ(box->m_dValue, 3 * kInch);
  EXPECT_EQ(Commands(), (Cmds{{kBox, NBXN_COMMIT}, {0, EN_KILLFOCUS}}));  // the wide edit's own notice
  // Esc alike does not cancel the dialog.
  SendMessageA(Item(kBox), WM_COMMAND, ID_NUMBOX_FULLEDIT, 0);
  Pump();
  Commands().clear();
  Press(VK_ESCAPE);
  EXPECT_TRUE(IsWindow(dialog_));
  EXPECT_EQ(Commands(), (Cmds{{0, EN_KILLFOCUS}}));
  EXPECT_EQ(box->m_dValue, 3 * kInch);
}

}  // namespace
}  // namespace nbxtest
