// The wrappers of the window system's own controls against the real
// controls: made by Create or taken over from a parent, typed into through
// scripted input, and exchanged with members.
#include <string>

#include "platform/mfc/app.h"
#include "platform/mfc/ctlwrap.h"
#include "platform/mfc/ddx.h"
#include "tests/platform/comctl/ccfixture.h"

namespace {

// Supplies a real parent window and a CWnd attached to it. The tests create controls under
// parentWnd, drive them with scripted input, call Pump to have it processed, and then read the
// state back.
class CtlWrapTest : public CcTest {
 protected:
  HWND parent = nullptr;
  CWnd parentWnd;
  void SetUp() override {
    CcTest::SetUp();
    parent = Parent(400, 300);
    ASSERT_TRUE(parentWnd.Attach(parent));
    Pump();
  }
  void TearDown() override {
    // The parent belongs to the base fixture, so the wrapper lets go of it before the base cleans
    // up.
    parentWnd.Detach();
    AfxDeleteTempWindowMap();
    CcTest::TearDown();
  }
  static std::string ClassOf(HWND h) {
    // The buffer starts zeroed, so a failed call gives an empty string.
    char cls[32] = {};
    GetClassNameA(h, cls, sizeof cls);
    return cls;
  }
  static std::string TextOf(const CWnd& w) {
    char buf[128] = {};
    w.GetWindowText(buf, sizeof buf);
    return buf;
  }
};

TEST_F(CtlWrapTest, CreateMakesTheControlOfEachWrapperAttachedAndOwned) {
  CEdit edit;
  CComboBox combo;
  CStatic label;
  CButton button;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, RECT{10, 10, 110, 30}, &parentWnd, 201));
  ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, RECT{10, 40, 110, 140}, &parentWnd, 202));
  ASSERT_TRUE(label.Create("&Width:", WS_CHILD | WS_VISIBLE, RECT{120, 10, 200, 30}, &parentWnd, 203));
  ASSERT_TRUE(button.Create("&Apply", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, RECT{120, 40, 200, 60}, &parentWnd,
                            204));
  // The base pointer lets one loop check the four wrappers alike: same object in the permanent
  // map, right parent, id and window class.
  struct Case {
    CWnd* wnd;
    const char* cls;
    int id;
  } cases[] = {{&edit, "Edit", 201}, {&combo, "ComboBox", 202}, {&label, "Static", 203}, {&button, "Button", 204}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls);
    EXPECT_EQ(CWnd::FromHandlePermanent(c.wnd->m_hWnd), c.wnd);
    EXPECT_EQ(::GetParent(c.wnd->m_hWnd), parent);
    EXPECT_EQ(c.wnd->GetDlgCtrlID(), c.id);
    EXPECT_EQ(ClassOf(c.wnd->m_hWnd), c.cls);
  }
  EXPECT_EQ(TextOf(label), "&Width:");
  EXPECT_EQ(TextOf(button), "&Apply");
  EXPECT_FALSE(edit.Create(WS_CHILD, RECT{0, 0, 10, 10}, &parentWnd, 205));  // one window per object

  // The handle is copied out because the wrapper no longer exists when the check after the block
  // runs.
  HWND gone = nullptr;
  {
    CButton other;
    ASSERT_TRUE(other.Create("x", WS_CHILD, RECT{0, 0, 10, 10}, &parentWnd, 206));
    gone = other.m_hWnd;
  }
  EXPECT_FALSE(IsWindow(gone));  // the object takes its control with it
}

TEST_F(CtlWrapTest, EditSelectionReplaceAndLimitReachTheControl) {
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, RECT{10, 10, 200, 30}, &parentWnd, 201));
  edit.SetWindowText("12.50 mm");
  // The text has eight characters, so the end is reported as 8, not as the -1 passed in.
  edit.SetSel(0, -1);  // -1: to the end
  int start = -1, end = -1;
  edit.GetSel(start, end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 8);
  edit.SetSel(3, 5);
  // The packed form holds the start in the low word and the end in the high word.
  EXPECT_EQ(edit.GetSel(), DWORD(MAKELONG(3, 5)));
  // Positions 3 to 5 cover "50", since the end is exclusive; replacing them turns "12.50 mm" into
  // "12.75 mm".
  edit.ReplaceSel("75");
  EXPECT_EQ(TextOf(edit), "12.75 mm");
  edit.SetSel(DWORD(MAKELONG(0, 2)));
  edit.GetSel(start, end);
  EXPECT_EQ(end, 2);

  // The limit holds against typing, not against SetWindowText.
  edit.SetWindowText("");
  edit.LimitText(4);
  EXPECT_EQ(edit.GetLimitText(), 4u);
  // The flag is cleared first, so that finding it set later shows the typing did it.
  edit.SetModify(FALSE);
  ::SetFocus(edit.m_hWnd);
  // Six characters are typed against a limit of four; the last two are dropped.
  HeadlessTypeText("123456");
  Pump();
  EXPECT_EQ(TextOf(edit), "1234");
  EXPECT_TRUE(edit.GetModify());

  EXPECT_TRUE(edit.SetReadOnly(TRUE));
  EXPECT_TRUE(edit.GetStyle() & ES_READONLY);
  HeadlessTypeText("9");
  Pump();
  EXPECT_EQ(TextOf(edit), "1234");
}

TEST_F(CtlWrapTest, ComboItemsSelectionAndSearch) {
  CComboBox combo;
  ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, RECT{10, 10, 150, 120}, &parentWnd, 202));
  EXPECT_EQ(combo.GetCurSel(), CB_ERR);
  EXPECT_EQ(combo.AddString("inches"), 0);
  EXPECT_EQ(combo.AddString("millimetres"), 1);
  // Inserting at 1 moves "millimetres" to index 2, which the checks below rely on: inches 0, picas
  // 1, millimetres 2.
  EXPECT_EQ(combo.InsertString(1, "picas"), 1);
  EXPECT_EQ(combo.GetCount(), 3);
  EXPECT_EQ(combo.SetItemData(2, 42), 0);
  EXPECT_EQ(combo.GetItemData(2), DWORD_PTR(42));

  CString text;
  combo.GetLBText(1, text);
  EXPECT_STREQ(text, "picas");
  EXPECT_EQ(combo.GetLBTextLen(2), 11);
  char buf[32] = {};
  EXPECT_EQ(combo.GetLBText(2, buf), 11);
  EXPECT_STREQ(buf, "millimetres");
  // An unknown item: an error and an empty string, never stale text.
  combo.GetLBText(7, text);
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_EQ(combo.GetLBText(7, buf), CB_ERR);

  // A start of -1 searches from the first item.
  EXPECT_EQ(combo.FindString(-1, "MILLI"), 2);   // prefix, any case
  // The exact search ignores case too but needs the whole text, so a prefix fails.
  EXPECT_EQ(combo.FindStringExact(-1, "milli"), CB_ERR);
  EXPECT_EQ(combo.FindStringExact(-1, "Picas"), 1);

  EXPECT_EQ(combo.SetCurSel(2), 2);
  EXPECT_EQ(combo.GetCurSel(), 2);
  EXPECT_EQ(TextOf(combo), "millimetres");
  // SelectString also makes the match current, and returns its index.
  EXPECT_EQ(combo.SelectString(-1, "in"), 0);
  EXPECT_EQ(combo.GetCurSel(), 0);
  // Removing the selection also empties the edit field, so the typing below starts from nothing.
  combo.SetCurSel(-1);
  EXPECT_EQ(combo.GetCurSel(), CB_ERR);

  // The edit field's limit and selection.
  EXPECT_TRUE(combo.LimitText(3));
  // In a CBS_DROPDOWN combo the text is typed into a child edit window, so the focus must go there
  // and not to the combo itself.
  HWND field = ::GetWindow(combo.m_hWnd, GW_CHILD);
  ASSERT_NE(field, nullptr);
  ::SetFocus(field);
  HeadlessTypeText("12345");
  Pump();
  EXPECT_EQ(TextOf(combo), "123");
  EXPECT_TRUE(combo.SetEditSel(1, 2));
  EXPECT_EQ(combo.GetEditSel(), DWORD(MAKELONG(1, 2)));

  EXPECT_EQ(combo.DeleteString(0), 2);  // the count left
  combo.ResetContent();
  EXPECT_EQ(combo.GetCount(), 0);
}

TEST_F(CtlWrapTest, ButtonCheckStateAndStyle) {
  CButton box;
  ASSERT_TRUE(box.Create("&Clamp", WS_CHILD | WS_VISIBLE | BS_AUTO3STATE, RECT{10, 10, 110, 30}, &parentWnd, 204));
  EXPECT_EQ(box.GetCheck(), BST_UNCHECKED);
  box.SetCheck(BST_INDETERMINATE);
  EXPECT_EQ(box.GetCheck(), BST_INDETERMINATE);
  // The mask keeps the check state and drops the other state bits, such as pushed and focus.
  EXPECT_EQ(box.GetState() & 3u, UINT(BST_INDETERMINATE));
  // The click below must start from unchecked: a three-state box goes from there to checked.
  box.SetCheck(BST_UNCHECKED);
  // The point is in the parent's client area, inside the box at 10,10 to 110,30. It is converted
  // because the click takes screen coordinates.
  POINT at{20, 20};
  ::ClientToScreen(parent, &at);
  HeadlessClick(at.x, at.y);
  Pump();
  // A click on an auto box moves the state on; the parent hears of it.
  EXPECT_EQ(box.GetCheck(), BST_CHECKED);
  bool clicked = false;
  // The flag gathers over the whole list, so other commands before or after the click do not
  // matter.
  for (const Command& c : Commands()) clicked |= c.id == 204 && c.code == BN_CLICKED;
  EXPECT_TRUE(clicked);

  // SetState changes only the pushed look, as if the mouse were held down.
  box.SetState(TRUE);
  EXPECT_TRUE(box.GetState() & BST_PUSHED);
  box.SetState(FALSE);
  EXPECT_FALSE(box.GetState() & BST_PUSHED);

  EXPECT_EQ(box.GetButtonStyle() & BS_TYPEMASK, UINT(BS_AUTO3STATE));
  box.SetButtonStyle(BS_AUTOCHECKBOX | BS_LEFTTEXT);
  EXPECT_EQ(box.GetButtonStyle(), UINT(BS_AUTOCHECKBOX | BS_LEFTTEXT));
  EXPECT_TRUE(box.GetStyle() & WS_VISIBLE);  // the window bits stay

  CButton push;
  ASSERT_TRUE(push.Create("OK", WS_CHILD | BS_PUSHBUTTON, RECT{10, 40, 110, 60}, &parentWnd, 205));
  push.SetCheck(BST_CHECKED);
  EXPECT_EQ(push.GetCheck(), 0);  // push buttons have no check state
}

TEST_F(CtlWrapTest, ADialogsControlsTakenOverExchangeTheirText) {
  // These controls exist before their wrappers, as a dialog's would, so the wrappers take them
  // over and do not create them.
  HWND editH = Control("Edit", WS_CHILD | WS_VISIBLE, 10, 10, 100, 20, 301, "first");
  HWND labelH = Control("Static", WS_CHILD | WS_VISIBLE, 10, 40, 100, 20, 302, "&Size:");
  ASSERT_TRUE(editH && labelH);
  CEdit edit;
  CStatic label;
  // The starting text differs from the control's, so an exchange that did nothing would be
  // noticed.
  CString value = "unchanged";
  {
    // TRUE moves data from the controls into the members; FALSE, used further down, goes the other
    // way.
    CDataExchange dx(&parentWnd, TRUE);
    DDX_Control(&dx, 301, edit);
    DDX_Text(&dx, 301, value);
  }
  EXPECT_EQ(edit.m_hWnd, editH);
  EXPECT_EQ(CWnd::FromHandlePermanent(editH), &edit);
  EXPECT_STREQ(value, "first");
  ASSERT_TRUE(label.SubclassDlgItem(302, &parentWnd));
  value = "&Depth:";
  {
    CDataExchange dx(&parentWnd, FALSE);
    DDX_Text(&dx, 302, value);
  }
  EXPECT_EQ(TextOf(label), "&Depth:");

  // A missing control fails the exchange (the caller's UpdateData answers FALSE).
  CDataExchange dx(&parentWnd, TRUE);
  bool failed = false;
  try {
    // No control has the id 399, so the exchange throws. The exception arrives as a pointer and is
    // freed with Delete.
    DDX_Text(&dx, 399, value);
  } catch (CUserException* e) {
    failed = true;
    e->Delete();
  }
  EXPECT_TRUE(failed);
  // Both wrappers give their windows back before they go out of scope, as the controls were not
  // made by them.
  label.UnsubclassWindow();
  edit.UnsubclassWindow();
}

}  // namespace
