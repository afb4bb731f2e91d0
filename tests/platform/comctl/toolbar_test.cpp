// The small toolbar: buttons added, read back and laid out; check and
// check-group buttons by click and by message; WM_COMMAND on a click.
#include <cstddef>

#include "tests/platform/comctl/ccfixture.h"

namespace {

// Exercises a toolbar of five entries through messages and simulated clicks, checking layout,
// button states, the commands sent to the parent and drawn pixels. SetUp builds the same bar for
// each ToolbarTest: two check-group buttons with the first checked, a separator, a check button
// and a disabled plain button. Layout and mouse messages go by index, while the state messages go
// by command ID. The tooltip test makes a bar of its own, because the tip window comes from a
// style given at creation.
class ToolbarTest : public CcTest {
 protected:
  HWND bar = nullptr;
  // The base class goes first, as Parent and Control build on it. A failed assertion here keeps
  // the test body from running.
  void SetUp() override {
    CcTest::SetUp();
    Parent(400, 300);
    bar = Control(TOOLBARCLASSNAMEA, CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER | TBSTYLE_FLAT, 10, 10, 200, 30,
                  9);
    ASSERT_TRUE(bar);
    // Tells the bar which size of button structure the caller uses, so it has to come before any
    // buttons are added.
    SendMessageA(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    // HINST_COMMCTRL picks the images built into the common controls. They start at index 0, so
    // the VIEW_ constants serve directly as iBitmap.
    TBADDBITMAP add{HINST_COMMCTRL, IDB_VIEW_SMALL_COLOR};
    EXPECT_EQ(SendMessageA(bar, TB_ADDBITMAP, 0, reinterpret_cast<LPARAM>(&add)), 0);
    TBBUTTON buttons[5] = {};
    // Entries start enabled unless told otherwise; the separator and the last button pass 0.
    auto set = [&](int i, int image, int id, BYTE style, BYTE state = TBSTATE_ENABLED) {
      buttons[i].iBitmap = image;
      buttons[i].idCommand = id;
      buttons[i].fsStyle = style;
      buttons[i].fsState = state;
    };
    set(0, VIEW_LIST, 101, TBSTYLE_CHECKGROUP, TBSTATE_ENABLED | TBSTATE_CHECKED);
    set(1, VIEW_DETAILS, 102, TBSTYLE_CHECKGROUP);
    set(2, 0, 0, TBSTYLE_SEP, 0);
    set(3, VIEW_NEWFOLDER, 103, TBSTYLE_CHECK);
    set(4, VIEW_PARENTFOLDER, 104, TBSTYLE_BUTTON, 0);  // disabled
    EXPECT_TRUE(SendMessageA(bar, TB_ADDBUTTONS, 5, reinterpret_cast<LPARAM>(buttons)));
  }
  // Expects a visible button, since the message fails for a hidden one.
  RECT Item(int i) {
    RECT r{};
    EXPECT_TRUE(SendMessageA(bar, TB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r)));
    return r;
  }
  void ClickButton(int i) {
    RECT r = Item(i);
    Click(bar, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  // Gives -1 for an unknown ID, which also counts as true, so that case is compared with -1
  // itself.
  LRESULT Checked(int id) { return SendMessageA(bar, TB_ISBUTTONCHECKED, id, 0); }
};

TEST_F(ToolbarTest, ButtonsReadBackAndLieSideBySide) {
  EXPECT_EQ(SendMessageA(bar, TB_BUTTONCOUNT, 0, 0), 5);
  TBBUTTON b{};
  ASSERT_TRUE(SendMessageA(bar, TB_GETBUTTON, 1, reinterpret_cast<LPARAM>(&b)));
  EXPECT_EQ(b.iBitmap, VIEW_DETAILS);
  EXPECT_EQ(b.idCommand, 102);
  EXPECT_EQ(b.fsStyle, TBSTYLE_CHECKGROUP);
  // Valid indexes run from 0 to 4.
  EXPECT_FALSE(SendMessageA(bar, TB_GETBUTTON, 5, reinterpret_cast<LPARAM>(&b)));
  RECT a = Item(0), d = Item(1), sep = Item(2), c = Item(3);
  EXPECT_EQ(a.right, d.left);
  EXPECT_EQ(d.right, sep.left);
  EXPECT_LT(sep.right - sep.left, d.right - d.left);
  EXPECT_EQ(sep.right, c.left);
  EXPECT_EQ(SendMessageA(bar, TB_COMMANDTOINDEX, 103, 0), 3);
  // Hidden buttons take no room.
  SendMessageA(bar, TB_HIDEBUTTON, 102, TRUE);
  RECT r;
  EXPECT_FALSE(SendMessageA(bar, TB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r)));
  // With button 1 hidden, the separator moves left to where button 0 ends.
  EXPECT_EQ(Item(2).left, a.right);
}

TEST_F(ToolbarTest, CheckGroupButtonsCheckOneAtATimeAndClicksSendCommands) {
  EXPECT_TRUE(Checked(101));
  ClickButton(1);
  EXPECT_TRUE(Checked(102));
  EXPECT_FALSE(Checked(101));
  ASSERT_EQ(Commands().size(), 1u);
  EXPECT_EQ(Commands()[0].id, 102);
  EXPECT_EQ(Commands()[0].code, 0);
  EXPECT_EQ(Commands()[0].from, bar);
  ClickButton(1);  // a checked group button stays checked
  EXPECT_TRUE(Checked(102));
  // A check button toggles.
  ClickButton(3);
  EXPECT_TRUE(Checked(103));
  ClickButton(3);
  EXPECT_FALSE(Checked(103));
  // Two clicks on button 1 and two on button 3: a click sends its command even when the check
  // state stays as it was.
  EXPECT_EQ(Commands().size(), 4u);
  // A disabled button sends nothing.
  ClickButton(4);
  EXPECT_EQ(Commands().size(), 4u);
  // By message, the group behaves alike.
  EXPECT_TRUE(SendMessageA(bar, TB_CHECKBUTTON, 101, TRUE));
  // Checking 101 by message also unchecks 102, the other button of its group.
  EXPECT_TRUE(Checked(101));
  EXPECT_FALSE(Checked(102));
  EXPECT_EQ(Checked(999), -1);
}

TEST_F(ToolbarTest, ReleasingOffTheButtonCancelsTheClick) {
  RECT r = Item(3);
  POINT in = Screen(bar, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  HeadlessMouseDown(in.x, in.y);
  // Handles the press on its own, so that the pressed state can be seen while the mouse is still
  // down.
  Pump();
  EXPECT_TRUE(SendMessageA(bar, TB_ISBUTTONPRESSED, 103, 0));
  // The bar is 30 high, so this point is outside it, and the bar must still learn of the release
  // to lift the button.
  HeadlessMouseMove(in.x + 100, in.y + 100);
  HeadlessMouseUp(in.x + 100, in.y + 100);
  Pump();
  EXPECT_FALSE(SendMessageA(bar, TB_ISBUTTONPRESSED, 103, 0));
  EXPECT_FALSE(Checked(103));
  EXPECT_TRUE(Commands().empty());
}

TEST_F(ToolbarTest, StatesByMessage) {
  EXPECT_EQ(SendMessageA(bar, TB_GETSTATE, 104, 0), 0);
  EXPECT_TRUE(SendMessageA(bar, TB_ENABLEBUTTON, 104, TRUE));
  EXPECT_EQ(SendMessageA(bar, TB_GETSTATE, 104, 0), TBSTATE_ENABLED);
  // The new state replaces the old one whole, so the enabled bit has to be given again.
  EXPECT_TRUE(SendMessageA(bar, TB_SETSTATE, 104, MAKELONG(TBSTATE_ENABLED | TBSTATE_CHECKED, 0)));
  EXPECT_TRUE(Checked(104));
  EXPECT_TRUE(SendMessageA(bar, TB_ISBUTTONENABLED, 104, 0));
  // Failure is -1 here because 0 is a real state, the one button 104 started with.
  EXPECT_EQ(SendMessageA(bar, TB_GETSTATE, 999, 0), -1);
  EXPECT_FALSE(SendMessageA(bar, TB_SETSTATE, 999, 0));
}

TEST_F(ToolbarTest, ACheckedButtonIsDrawnSunkenOverALighterFace) {
  Paint(bar);
  RECT on = Item(0), off = Item(1);
  // Both buttons have the same style, so the difference in pixels comes from the check state
  // alone.
  EXPECT_EQ(PixelAt(bar, on.left + 2, on.top + 2), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(PixelAt(bar, on.left, on.top + 5), GetSysColor(COLOR_BTNSHADOW));  // the sunken edge
  EXPECT_EQ(PixelAt(bar, off.left + 2, off.top + 2), GetSysColor(COLOR_BTNFACE));
}

}  // namespace

namespace {

using ToolbarTipTest = CcTest;

TEST_F(ToolbarTipTest, TipsAskTheParentForTheButtonsText) {
  Parent(400, 300);
  HWND bar = Control(TOOLBARCLASSNAMEA, CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER | TBSTYLE_TOOLTIPS, 10, 10,
                     200, 30, 9);
  ASSERT_TRUE(bar);
  // The style makes the bar create its own tip window.
  HWND tips = reinterpret_cast<HWND>(SendMessageA(bar, TB_GETTOOLTIPS, 0, 0));
  ASSERT_TRUE(tips);
  TBBUTTON buttons[2] = {};
  for (int i = 0; i < 2; ++i) {
    buttons[i].iBitmap = i;
    buttons[i].idCommand = 201 + i;
    buttons[i].fsState = TBSTATE_ENABLED;
  }
  SendMessageA(bar, TB_ADDBUTTONS, 2, reinterpret_cast<LPARAM>(buttons));
  // Each button is registered as a tool of its own.
  EXPECT_EQ(SendMessageA(tips, TTM_GETTOOLCOUNT, 0, 0), 2);
  static UINT_PTR askedFor;
  askedFor = 0;
  OnNotify() = [](NMHDR* h) {
    if (h->code != TTN_NEEDTEXT) return;
    // For a toolbar tip, idFrom is the button's command ID, so button 1 asks as 202.
    askedFor = h->idFrom;
    std::string s = h->idFrom == 202 ? "Details" : "List";
    // The szText array holds 80 characters.
    CcCopyTest(s, reinterpret_cast<NMTTDISPINFOA*>(h)->szText, 80);
  };
  RECT r{};
  SendMessageA(bar, TB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
  POINT p = Screen(bar, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  HeadlessMouseMove(p.x, p.y);
  Pump();
  // The first Pump lets the tip notice the mouse and start waiting. Moving the clock on by the
  // initial delay replaces a real wait, and the second Pump lets the tip appear.
  KernelClockAdvance(SendMessageA(tips, TTM_GETDELAYTIME, TTDT_INITIAL, 0));
  Pump();
  EXPECT_TRUE(IsWindowVisible(tips));
  EXPECT_EQ(askedFor, 202u);
  // Destroying the toolbar takes its tip along.
  DestroyWindow(bar);
  EXPECT_FALSE(IsWindow(tips));
}

}  // namespace
