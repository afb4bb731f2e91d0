// The drop-down grid and the MRU strip through the plain entry points on
// the test dialog's placeholders: the popup's flags, rows, place and
// opening notice, choices in the popup and in the strip, the strip's hit
// test as painted, custom values leaving the strip and the control, the
// More button, keys and deactivation closing the popup, and DdgCreate's
// refusals.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/suite/controls/ddgrid/ddgfix.h"

namespace ddgtest {
namespace {

// Ids of two placeholders on the test dialog. Plain grids mostly go on kPlain; kWide carries the
// WMruCtrl made by MakeMru, or a second grid where a test needs two at once.
constexpr int kPlain = 101, kWide = 102;
// Cell size in pixels, on which the click positions rest: n * kCell + 8 is the middle of column or
// row n in the popup's grid.
constexpr int kCell = 16;

// A descriptor that paints through PaintDdgValue, so a pixel read back can be compared with
// ColourOf of the expected value. Fields not set here stay zero. The cell size can be overridden
// because zero is a case of its own: DdgCreate refuses it, while WMruCtrl::Setup takes it as 1.
DdgDescriptor Desc(int count, int columns, int mostRows, UINT flags, int cell = kCell) {
  DdgDescriptor d{};
  d.drawProc = PaintDdgValue;
  d.cellSize = cell;
  d.flags = flags;
  d.count = count;
  d.mostRows = mostRows;
  d.columns = columns;
  return d;
}

// Fixture with the test dialog already made. Tests take over a placeholder with Make or MakeMru,
// act on it by input or by Ddg calls, and compare the notices drained by Take. The open popup is
// reached through WMruDropDn::Current, so a null Popup() is the sign that it has closed.
class DropDownTest : public DdgTest {
 protected:
  void SetUp() override {
    DdgTest::SetUp();
    ASSERT_NE(MakeDialog(), nullptr);
  }
  // Looks the window up anew on every call, so after a test destroys a control and creates another
  // under the same id, this returns the new one.
  HWND Ctl(int id = kPlain) { return GetDlgItem(dialog_, id); }
  // Searches only the permanent handle map, so the result is null while no C++ object is attached
  // to the control, and also when the attached object is of another type.
  WDropDnGrid* Obj(int id = kPlain) { return dynamic_cast<WDropDnGrid*>(CWnd::FromHandlePermanent(Ctl(id))); }
  // Takes over the placeholder and throws away the notices of the creation, so a test's next Take
  // holds only what the test itself caused. EXPECT is used because the ASSERT macros need a
  // function that returns void.
  HWND Make(const DdgDescriptor& d, int id = kPlain) {
    EXPECT_TRUE(DdgCreate(&d, dialog_, id));
    Pump();
    Take();
    return Ctl(id);
  }
  // A WMruCtrl on the second placeholder, laid out for the width.
  WMruCtrl* MakeMru(const DdgDescriptor& d, int width) {
    // No test deletes this object. They destroy its window, or leave that to the dialog, so its
    // release rests on the auto-delete flag, set before the window is attached.
    WMruCtrl* mru = new WMruCtrl;
    mru->m_bAutoDelete = TRUE;
    EXPECT_TRUE(mru->SubclassDlgItem(kWide, CWnd::FromHandle(dialog_)));
    EXPECT_TRUE(mru->Setup(&d));
    RECT r;
    GetWindowRect(mru->m_hWnd, &r);
    // The height stays and only the width is asked for. The control may settle on another one: a
    // request for 100 ends up as 86, as AnMruStripHoldsTheCellsItsWidthHas checks.
    SetWindowPos(mru->m_hWnd, nullptr, 0, 0, width, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    Take();
    return mru;
  }
  WMruDropDn* Popup() { return WMruDropDn::Current(); }
  // Null while no popup is open, so a test should assert Popup() before it clicks into the grid.
  HWND PopupGrid() { return Popup() && Popup()->m_pGrid ? Popup()->m_pGrid->m_hWnd : nullptr; }
  // A press and release on the control's left part: opens (or closes) the
  // popup of a plain drop-down grid.
  void Press(HWND control) { ClickAt(control, 5, 5); }
  // The codes without the hover notices.
  static std::vector<int> Chosen(const std::vector<Note>& notes) {
    // ClickAt moves the pointer before it presses, so hover notices can mix with the choices. A
    // test that checks hovering itself must use Codes instead.
    std::vector<int> codes;
    for (int c : Codes(notes))
      if (c != DDGN_HOVER) codes.push_back(c);
    return codes;
  }
};

TEST_F(DropDownTest, PopupFlagsKeepOnlyTheGridsBits) {
  // The mask 0x9FD drops the bits 0x002, 0x200, 0x400 and everything above 0x800. All bits set
  // therefore leave 0x9FD, and the third case, 0x002 | 0x200 | 0x1000, leaves 0.
  UINT cases[] = {0xFFFFFFFFu, GRIDF_MOREBUTTON | GRIDF_NONECELL, 0x002 | 0x200 | 0x1000, GRIDF_RIGHTBUTTON | 0x001};
  for (UINT flags : cases) {
    HWND c = Make(Desc(12, 5, 4, flags));
    EXPECT_EQ(Obj()->m_nPopupFlags, flags & 0x9FDu) << std::hex << flags;
    // DdgCreate refuses a control that is already taken over, so the window has to go before the
    // next case. Its successor gets the same id, which is how Ctl and Obj find it.
    DestroyWindow(c);
    // A fresh placeholder for the next case.
    CreateWindowExA(0, MRUCONTROL_CLASS, "", WS_CHILD | WS_VISIBLE, 10, 10, 60, 20, dialog_,
                    reinterpret_cast<HMENU>(INT_PTR(kPlain)), library_, nullptr);
  }
}

TEST_F(DropDownTest, EachOpeningIsAnnouncedAndTakesTheRowsTheCountNeeds) {
  // Rows are the count divided by the columns, rounded up, at least 1 and at most mostRows. 26
  // cells in 5 columns need 6 rows, 25 need 5, and 0 cells still give 1. 7 cells in 1 column would
  // need 7 but are held to 3.
  struct Case {
    int count, columns, mostRows, rows;
  } cases[] = {{12, 5, 8, 3}, {12, 5, 2, 2}, {0, 5, 4, 1}, {25, 5, 8, 5}, {26, 5, 8, 6}, {7, 1, 3, 3}};
  for (const Case& c : cases) {
    HWND control = Make(Desc(c.count, c.columns, c.mostRows, GRIDF_FLAT));
    // The second round shows that the rows worked out for one opening do not replace the control's
    // own limit, which a later and larger count may need.
    for (int round = 0; round < 2; ++round) {
      // Starts as true so that a missing opening notice fails the check below as well, not just
      // one that comes too late.
      bool popupAtNotice = true;
      OnCommand() = [&](HWND, int code) {
        if (code == DDGN_OPENING) popupAtNotice = Popup() != nullptr;
      };
      Press(control);
      // The handler holds a reference to this round's popupAtNotice, so it is taken out before
      // that variable goes out of scope.
      OnCommand() = nullptr;
      ASSERT_NE(Popup(), nullptr) << c.count;
      EXPECT_FALSE(popupAtNotice) << "code 5 comes before the popup";
      EXPECT_EQ(Chosen(Take()), std::vector<int>{DDGN_OPENING});
      EXPECT_EQ(Popup()->m_pGrid->m_nRows, c.rows) << c.count << " in " << c.columns;
      EXPECT_EQ(Popup()->m_desc.mostRows, c.rows);
      EXPECT_EQ(Obj()->m_nMostRows, c.mostRows) << "the limit is kept for the next opening";
      Press(control);  // a second press closes it
      EXPECT_EQ(Popup(), nullptr);
      EXPECT_EQ(Chosen(Take()), std::vector<int>{DDGN_CLOSED});
    }
    DestroyWindow(control);
    CreateWindowExA(0, MRUCONTROL_CLASS, "", WS_CHILD | WS_VISIBLE, 10, 10, 60, 20, dialog_,
                    reinterpret_cast<HMENU>(INT_PTR(kPlain)), library_, nullptr);
  }
}

// Dialogs make their pickers on a static placeholder (a frame without
// SS_NOTIFY, which lets the pointer through to the dialog): a press on
// the control made there still reaches it and opens the popup.
TEST_F(DropDownTest, AControlMadeOnAStaticTakesThePresses) {
  constexpr int kStatic = 150;
  HWND placeholder = CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE | SS_BLACKFRAME, 10, 40, 60, 20, dialog_,
                                     reinterpret_cast<HMENU>(INT_PTR(kStatic)), library_, nullptr);
  ASSERT_NE(placeholder, nullptr);
  HWND control = Make(Desc(12, 5, 4, GRIDF_FLAT), kStatic);
  // The control keeps the placeholder's window handle: the window is subclassed in place, not
  // replaced, so its style and position stay those of the static.
  ASSERT_EQ(control, placeholder);
  // WM_NCHITTEST carries screen coordinates, hence the conversion. The answer must be HTCLIENT,
  // since a static without SS_NOTIFY would say HTTRANSPARENT and the press would go to the dialog.
  POINT inside = Screen(control, 5, 5);
  EXPECT_EQ(SendMessageA(control, WM_NCHITTEST, 0, MAKELPARAM(inside.x, inside.y)), HTCLIENT);
  Press(control);
  ASSERT_NE(Popup(), nullptr);
  EXPECT_EQ(Chosen(Take()), std::vector<int>{DDGN_OPENING});
  Press(control);
  EXPECT_EQ(Popup(), nullptr);
}

TEST_F(DropDownTest, TheOwnerMaySetTheCountWhileTheOpeningIsAnnounced) {
  HWND control = Make(Desc(4, 5, 8, GRIDF_FLAT));
  // The notice arrives before the popup is laid out, so a count set here decides its size. 23
  // cells in 5 columns give 5 rows, where the original 4 would have given 1.
  OnCommand() = [&](HWND c, int code) {
    if (code == DDGN_OPENING) DdgSetCellCount(c, 23);
  };
  Press(control);
  ASSERT_NE(Popup(), nullptr);
  EXPECT_EQ(Popup()->m_pGrid->m_nTotal, 23);
  EXPECT_EQ(Popup()->m_pGrid->m_nRows, 5);
  // While open, the grid takes a new count at once.
  OnCommand() = nullptr;
  DdgSetCellCount(control, 3);
  EXPECT_EQ(Popup()->m_pGrid->m_nTotal, 3);
}

TEST_F(DropDownTest, ThePopupOpensBelowTheControlOrAboveNearTheScreensBottom) {
  HWND control = Make(Desc(30, 6, 5, GRIDF_FLAT));
  int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  // The dialog is moved so that the same control meets different screen edges. The grid's cells
  // take 6 * 16 = 96 pixels across and 5 * 16 = 80 down. A dialog starting 60 pixels from the
  // right edge has no room for that width, and one starting 90 above the bottom has too little
  // left below the control.
  struct Case {
    int x, y;
    bool above, pushedLeft;
  } cases[] = {{50, 50, false, false}, {50, screenH - 90, true, false}, {screenW - 60, 50, false, true}};
  for (const Case& c : cases) {
    SetWindowPos(dialog_, nullptr, c.x, c.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Pump();
    Press(control);
    ASSERT_NE(Popup(), nullptr);
    RECT ctl, pop;
    GetWindowRect(control, &ctl);
    GetWindowRect(Popup()->m_hWnd, &pop);
    if (c.above)
      EXPECT_EQ(pop.bottom, ctl.top);
    else
      EXPECT_EQ(pop.top, ctl.bottom);
    if (c.pushedLeft) {
      EXPECT_LT(pop.left, ctl.left);
      EXPECT_LE(pop.right, screenW);
    } else {
      EXPECT_EQ(pop.left, ctl.left);
    }
    Press(control);
    EXPECT_EQ(Popup(), nullptr);
  }
}

TEST_F(DropDownTest, AClickInThePopupChoosesAndCloses) {
  HWND control = Make(Desc(20, 5, 4, GRIDF_FLAT));
  DdgSetSelection(control, 9);
  Press(control);
  ASSERT_NE(Popup(), nullptr);
  EXPECT_EQ(Popup()->m_pGrid->GetCurrentValue(), 9) << "the popup marks the selection";
  // Drops the opening notice, so the comparison below sees only what the click brings.
  Take();
  // The point (40, 24) lies in column 2 of row 1, and 1 * 5 + 2 = 7.
  ClickAt(PopupGrid(), 2 * kCell + 8, kCell + 8);  // value 7
  std::vector<int> codes = Chosen(Take());
  // For a cell the choice is reported first and the closing second. The More button does it the
  // other way round, so an owner cannot rely on one order for both.
  EXPECT_EQ(codes, (std::vector<int>{DDGN_CHOSEN, DDGN_CLOSED}));
  EXPECT_EQ(Popup(), nullptr);
  EXPECT_EQ(DdgGetSelection(control), 7);
  // A plain control's strip holds a single value, and a choice replaces it.
  EXPECT_EQ(Obj()->Strip(), std::vector<int>{7});
  // The strip paints the value through the draw procedure.
  RECT client;
  GetClientRect(control, &client);
  EXPECT_EQ(Pixel(control, 8, client.bottom / 2), ColourOf(7));
}

TEST_F(DropDownTest, HoverInThePopupReportsTheValue) {
  HWND control = Make(Desc(20, 5, 4, GRIDF_FLAT | GRIDF_NONECELL));
  Press(control);
  Take();
  // The none cell takes the first place and shifts the values by one: x = 3 * 16 + 8 = 56 is place
  // 3, which holds value 2.
  MoveTo(PopupGrid(), 3 * kCell + 8, 8);  // value 2 after the none cell
  std::vector<int> codes = Codes(Take());
  EXPECT_EQ(codes, std::vector<int>{DDGN_HOVER});
  EXPECT_EQ(DdgGetHover(control), 2);
  MoveTo(PopupGrid(), 8, 8);  // the none cell
  // Moving onto the none cell sends no hover notice, so an owner that shows a preview is not told
  // that the pointer has left the values.
  EXPECT_TRUE(Codes(Take()).empty());
}

TEST_F(DropDownTest, TheNoneCellAndTheRightButtonInThePopup) {
  HWND control = Make(Desc(20, 5, 4, GRIDF_FLAT | GRIDF_NONECELL | GRIDF_RIGHTBUTTON));
  Press(control);
  Take();
  ClickAt(PopupGrid(), 8, 8);
  EXPECT_EQ(Chosen(Take()), (std::vector<int>{DDGN_NONE, DDGN_CLOSED}));
  EXPECT_EQ(DdgGetSelection(control), DDG_VALUE_NONECELL);
  Press(control);
  Take();
  // Column 1 of row 1 is place 6, and the none cell before it makes that value 5. With
  // GRIDF_RIGHTBUTTON a right click selects and closes just as a left click does, but under its
  // own code, and DdgGetRightValue answers the value.
  ClickAt(PopupGrid(), kCell + 8, kCell + 8, VK_RBUTTON);  // value 5
  EXPECT_EQ(Chosen(Take()), (std::vector<int>{DDGN_RIGHTCLICK, DDGN_CLOSED}));
  EXPECT_EQ(DdgGetRightValue(control), 5);
  EXPECT_EQ(DdgGetSelection(control), 5);
  Press(control);
  Take();
  ClickAt(PopupGrid(), 8, 8, VK_RBUTTON);
  EXPECT_EQ(Chosen(Take()), (std::vector<int>{DDGN_RIGHTNONE, DDGN_CLOSED}));
  EXPECT_EQ(DdgGetRightValue(control), DDG_VALUE_NONECELL);
}

TEST_F(DropDownTest, ALetterOrEscClosesThePopupWithoutAChoice) {
  HWND control = Make(Desc(20, 5, 4, GRIDF_FLAT));
  // The virtual key codes of letters and digits equal their characters, so 'A' and '7' can be
  // passed as they are. 7 would also be a valid value of this grid, yet the selection must stay at
  // 3.
  for (UINT key : {UINT('A'), UINT(VK_ESCAPE), UINT('7')}) {
    DdgSetSelection(control, 3);
    Press(control);
    ASSERT_NE(Popup(), nullptr);
    Take();
    HeadlessKeyPress(key);
    Pump();
    EXPECT_EQ(Popup(), nullptr) << key;
    EXPECT_EQ(Chosen(Take()), std::vector<int>{DDGN_CLOSED}) << key;
    EXPECT_EQ(DdgGetSelection(control), 3);
  }
}

TEST_F(DropDownTest, EnterChoosesTheMarkedCellAndTabReachesTheMoreButton) {
  HWND control = Make(Desc(20, 5, 4, GRIDF_FLAT | GRIDF_MOREBUTTON));
  Press(control);
  ASSERT_NE(Popup(), nullptr);
  HWND more = Popup()->m_more.m_hWnd;
  ASSERT_NE(more, nullptr);
  EXPECT_EQ(GetFocus(), PopupGrid());
  // Tab moves the focus between the grid and the More button, so two presses bring it back to the
  // grid, where the arrows and Enter are wanted.
  HeadlessKeyPress(VK_TAB);
  Pump();
  EXPECT_EQ(GetFocus(), more);
  HeadlessKeyPress(VK_TAB);
  Pump();
  EXPECT_EQ(GetFocus(), PopupGrid());
  // A new control has value 0 selected. Right leads to 1, and Down adds one row of 5 columns,
  // which makes 6.
  HeadlessKeyPress(VK_RIGHT);
  HeadlessKeyPress(VK_DOWN);
  Pump();
  Take();
  HeadlessKeyPress(VK_RETURN);
  Pump();
  EXPECT_EQ(Chosen(Take()), (std::vector<int>{DDGN_CHOSEN, DDGN_CLOSED}));
  EXPECT_EQ(DdgGetSelection(control), 6);
}

TEST_F(DropDownTest, SpaceAndAltDownOpenThePopup) {
  HWND control = Make(Desc(20, 5, 4, GRIDF_FLAT));
  SetFocus(control);
  HeadlessKeyPress(VK_SPACE);
  Pump();
  EXPECT_NE(Popup(), nullptr);
  HeadlessKeyPress(VK_ESCAPE);
  Pump();
  ASSERT_EQ(Popup(), nullptr);
  // The popup's grid had the focus while it was open, so it is set back on the control before the
  // second way of opening is tried.
  SetFocus(control);
  Take();
  // Down with the scan code's bits 0x10 and 0x40 (0x50).
  SendMessageA(control, WM_SYSKEYDOWN, VK_DOWN, LPARAM(1) | (LPARAM(0x50) << 16) | (LPARAM(1) << 29));
  // There is no Pump before this check: SendMessageA returns only when the control has handled the
  // key, so the popup must already be open.
  EXPECT_NE(Popup(), nullptr);
  EXPECT_EQ(Chosen(Take()), std::vector<int>{DDGN_OPENING});
}

TEST_F(DropDownTest, AClickOnThePopupLeavesTheActiveWindow) {
  HWND control = Make(Desc(20, 5, 4, GRIDF_FLAT));
  Press(control);
  ASSERT_NE(Popup(), nullptr);
  HWND active = GetActiveWindow();
  // wParam is the top-level window, and lParam joins the hit code with the mouse message.
  // MA_NOACTIVATE keeps the activation where it is and still delivers the click;
  // MA_NOACTIVATEANDEAT would swallow it and no cell could be chosen. The grid is asked separately
  // because it is the window under the pointer.
  EXPECT_EQ(SendMessageA(Popup()->m_hWnd, WM_MOUSEACTIVATE, WPARAM(Popup()->m_hWnd), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)),
            MA_NOACTIVATE);
  EXPECT_EQ(SendMessageA(PopupGrid(), WM_MOUSEACTIVATE, WPARAM(Popup()->m_hWnd), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)),
            MA_NOACTIVATE);
  // A right press and release on a cell (no right-button choices): the
  // popup stays and the active window with it.
  ClickAt(PopupGrid(), kCell + 8, 8, VK_RBUTTON);
  EXPECT_NE(Popup(), nullptr);
  EXPECT_EQ(GetActiveWindow(), active);
}

TEST_F(DropDownTest, TheApplicationsDeactivationClosesThePopup) {
  HWND control = Make(Desc(20, 5, 4, GRIDF_FLAT));
  Press(control);
  ASSERT_NE(Popup(), nullptr);
  Take();
  // FALSE means that the program is losing the activation. The message is sent straight to the
  // popup, so the test needs no second program.
  SendMessageA(Popup()->m_hWnd, WM_ACTIVATEAPP, FALSE, 0);
  Pump();
  EXPECT_EQ(Popup(), nullptr);
  EXPECT_EQ(Chosen(Take()), std::vector<int>{DDGN_CLOSED});
  // Another window of the program taking the activation closes it too.
  Press(control);
  ASSERT_NE(Popup(), nullptr);
  Take();
  SendMessageA(Popup()->m_hWnd, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(owner_));
  Pump();
  EXPECT_EQ(Popup(), nullptr);
  EXPECT_EQ(Chosen(Take()), std::vector<int>{DDGN_CLOSED});
}

TEST_F(DropDownTest, AClickElsewhereInTheDialogClosesThePopup) {
  HWND control = Make(Desc(20, 5, 4, GRIDF_FLAT));
  DdgSetSelection(control, 4);
  Press(control);
  ASSERT_NE(Popup(), nullptr);
  Take();
  HWND other = GetDlgItem(dialog_, 104);
  RECT r;
  GetClientRect(other, &r);
  ClickAt(other, r.right / 2, r.bottom / 2);
  EXPECT_EQ(Popup(), nullptr);
  // The clicked control 104 reports to the same dialog, so the notices are filtered by the id of
  // the grid under test.
  std::vector<int> codes;
  for (const Note& n : Take())
    if (n.message == WM_COMMAND && n.id == kPlain && n.code != DDGN_HOVER) codes.push_back(n.code);
  EXPECT_EQ(codes, std::vector<int>{DDGN_CLOSED});
  EXPECT_EQ(DdgGetSelection(control), 4);
}

TEST_F(DropDownTest, OpeningAnotherControlsPopupClosesTheFirst) {
  HWND first = Make(Desc(20, 5, 4, GRIDF_FLAT));
  HWND second = Make(Desc(8, 4, 2, GRIDF_FLAT), kWide);
  Press(first);
  ASSERT_NE(Popup(), nullptr);
  EXPECT_EQ(Popup()->m_pOwner, Obj(kPlain));
  Take();
  // The first popup covers the second control: the second opens its own
  // popup without a click (no activation moves meanwhile).
  (void)second;
  // The first popup has to close as part of this call, since WMruDropDn::Current names just one
  // popup. Its owner must get the closing notice and have m_bPopupOpen cleared, or it would go on
  // believing that its popup is open.
  Obj(kWide)->OpenPopup();
  Pump();
  ASSERT_NE(Popup(), nullptr);
  EXPECT_EQ(Popup()->m_pOwner, Obj(kWide));
  std::vector<Note> notes = Take();
  // Counted by control id, because the second control's opening notice lands in the same record.
  // Exactly one is expected: a second closing notice would be as wrong as none.
  int closedFirst = 0;
  for (const Note& n : notes)
    if (n.message == WM_COMMAND && n.id == kPlain && n.code == DDGN_CLOSED) ++closedFirst;
  EXPECT_EQ(closedFirst, 1);
  EXPECT_TRUE(Obj(kWide)->m_bPopupOpen);
  EXPECT_FALSE(Obj(kPlain)->m_bPopupOpen);
}

TEST_F(DropDownTest, AnMruStripOfCellSizeZeroStillLaysOut) {
  WMruCtrl* mru = MakeMru(Desc(40, 5, 4, GRIDF_FLAT, 0), 40);
  // Setup raises a zero cell size to 1, since the layout divides the strip's width by it.
  EXPECT_EQ(mru->m_desc.cellSize, 1);
  // The scroll-bar width is the arrow's and 6 pixels go to the borders. With a 16-pixel arrow, 40
  // - 16 - 6 = 18 cells of one pixel each.
  EXPECT_EQ(mru->Strip().size(), size_t(40 - GetSystemMetrics(SM_CXVSCROLL) - 6));
  RECT client;
  GetClientRect(mru->m_hWnd, &client);
  ClickAt(mru->m_hWnd, 5, client.bottom / 2);
  // The cells start at x = 3, so x = 5 falls into cell 2, which holds value 2 in a fresh strip.
  EXPECT_EQ(DdgGetSelection(mru->m_hWnd), 2);
  ClickAt(mru->m_hWnd, client.right - 3, client.bottom / 2);
  ASSERT_NE(Popup(), nullptr);
  EXPECT_GE(Popup()->m_pGrid->m_nColumns, 1);
}

TEST_F(DropDownTest, TheMoreButtonChoosesMinusThreeUnlessTheOwnerSetsAnother) {
  HWND control = Make(Desc(20, 5, 4, GRIDF_FLAT | GRIDF_MOREBUTTON));
  // A negative pick stands for an owner that leaves the selection alone; 5 stands for one that
  // sets its own value during the notice.
  for (int ownerPick : {-100, 5}) {
    DdgSetSelection(control, 2);
    Press(control);
    ASSERT_NE(Popup(), nullptr);
    HWND more = Popup()->m_more.m_hWnd;
    char label[64] = "";
    GetWindowTextA(more, label, sizeof label);
    EXPECT_STREQ(label, "&More...");
    int selectionDuring = 0;
    // When the More notice comes, the selection is already DDG_VALUE_MORE. A value set from here
    // must therefore survive the return of the notice and not be overwritten.
    OnCommand() = [&](HWND c, int code) {
      if (code != DDGN_MORE) return;
      selectionDuring = DdgGetSelection(c);
      if (ownerPick >= 0) DdgSetSelection(c, ownerPick);
    };
    Take();
    RECT r;
    GetClientRect(more, &r);
    ClickAt(more, r.right / 2, r.bottom / 2);
    OnCommand() = nullptr;
    // The popup is closed before the More notice goes out, so an owner that opens a dialog in
    // answer to it has no popup left on the screen.
    EXPECT_EQ(Chosen(Take()), (std::vector<int>{DDGN_CLOSED, DDGN_MORE}));
    EXPECT_EQ(Popup(), nullptr);
    EXPECT_EQ(selectionDuring, DDG_VALUE_MORE);
    int expected = ownerPick >= 0 ? ownerPick : DDG_VALUE_MORE;
    EXPECT_EQ(DdgGetSelection(control), expected);
    EXPECT_EQ(Obj()->Strip(), std::vector<int>{expected});
  }
  // The strip shows the owner's own -3 value.
  DdgSetSelection(control, DDG_VALUE_MORE);
  UpdateWindow(control);
  RECT client;
  GetClientRect(control, &client);
  EXPECT_EQ(Pixel(control, 8, client.bottom / 2), ColourOf(DDG_VALUE_MORE));
}

TEST_F(DropDownTest, TheMoreLabelIsTheControlsText) {
  HWND control = Make(Desc(20, 5, 4, GRIDF_MOREBUTTON));
  // The text is set on the control before the popup exists, and the button takes it when it is
  // made. Without this call it reads "&More...".
  DdgSetMoreText(control, "Other colours");
  Press(control);
  ASSERT_NE(Popup(), nullptr);
  char label[64] = "";
  GetWindowTextA(Popup()->m_more.m_hWnd, label, sizeof label);
  EXPECT_STREQ(label, "Other colours");
}

TEST_F(DropDownTest, ACustomValueLeavingTheStripIsReportedWhileItsDataAnswers) {
  HWND control = Make(Desc(12, 4, 3, GRIDF_FLAT));
  int dataA = 1, dataB = 2;
  ASSERT_TRUE(DdgAddCustom(control, &dataA));
  int a = DdgGetSelection(control);
  EXPECT_EQ(a, 13) << "the first custom value is count + 1";
  // DdgAddCustom has already selected the value, but the strip is a separate matter. Adding dataB
  // below moves the selection to 14 while 13 stays in the strip, until DdgSetSelection puts 14
  // there.
  DdgSetSelection(control, a);
  ASSERT_TRUE(DdgAddCustom(control, &dataB));
  int b = DdgGetSelection(control);
  EXPECT_EQ(b, 14);
  struct Seen {
    int dropped;
    LPARAM data;
  };
  std::vector<Seen> seen;
  OnCommand() = [&](HWND c, int code) {
    // The data is asked for inside the notice because this is the owner's last chance to free what
    // it points to; once the notice has returned, the answer is 0.
    if (code == DDGN_DROPPED) seen.push_back({DdgGetDroppedValue(c), DdgGetCustomData(c, DdgGetDroppedValue(c))});
  };
  DdgSetSelection(control, b);  // the strip's one value, a, leaves it
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].dropped, a);
  EXPECT_EQ(seen[0].data, reinterpret_cast<LPARAM>(&dataA));
  EXPECT_EQ(DdgGetCustomData(control, a), 0) << "its data is gone afterwards";
  EXPECT_EQ(DdgGetCustomData(control, b), reinterpret_cast<LPARAM>(&dataB));
  // Two empty answers are told apart: -1 for a number that is no value of this control, such as 15
  // or -2, and 0 for a value without data, be it the ordinary 3 or a custom one already dropped.
  EXPECT_EQ(DdgGetCustomData(control, b + 1), -1);
  EXPECT_EQ(DdgGetCustomData(control, -2), -1);
  EXPECT_EQ(DdgGetCustomData(control, 3), 0);
  // The value already in the strip changes nothing and drops nothing.
  DdgSetSelection(control, b);
  EXPECT_EQ(seen.size(), 1u);
  // The values still held are reported when the control goes away.
  ASSERT_TRUE(DdgAddCustom(control, &dataA));
  int c = DdgGetSelection(control);
  // The handler has to stay in place during this call, as the remaining values are reported while
  // the control is being destroyed. It is removed only afterwards, because it refers to the local
  // vector.
  DestroyWindow(dialog_);
  dialog_ = nullptr;
  OnCommand() = nullptr;
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1].dropped, b);
  EXPECT_EQ(seen[1].data, reinterpret_cast<LPARAM>(&dataB));
  EXPECT_EQ(seen[2].dropped, c);
  EXPECT_EQ(seen[2].data, reinterpret_cast<LPARAM>(&dataA));
}

TEST_F(DropDownTest, ASelectionSetWhileAValueIsDroppedLeavesTheStripAlone) {
  HWND control = Make(Desc(12, 4, 3, GRIDF_FLAT));
  int data = 7;
  ASSERT_TRUE(DdgAddCustom(control, &data));
  int custom = DdgGetSelection(control);
  DdgSetSelection(control, custom);
  // The handler calls back into DdgSetSelection while the outer call is still changing the strip.
  // The outer value 4 must end up in the strip, not the nested 9, and the dropped value's data
  // must still be cleared. Which selection remains is not checked here.
  OnCommand() = [&](HWND c, int code) {
    if (code == DDGN_DROPPED) DdgSetSelection(c, 9);
  };
  DdgSetSelection(control, 4);
  OnCommand() = nullptr;
  EXPECT_EQ(Obj()->Strip(), std::vector<int>{4});
  EXPECT_EQ(DdgGetCustomData(control, custom), 0);
}

TEST_F(DropDownTest, TheDialogGoesAwayWithThePopupOpen) {
  HWND control = Make(Desc(20, 5, 4, GRIDF_FLAT | GRIDF_MOREBUTTON));
  int data = 1;
  DdgAddCustom(control, &data);
  Press(control);
  ASSERT_NE(Popup(), nullptr);
  // The handle is kept because the popup object cannot be asked once it is gone; IsWindow then
  // tells whether the window went away with the dialog.
  HWND popup = Popup()->m_hWnd;
  DestroyWindow(dialog_);
  dialog_ = nullptr;
  Pump();
  EXPECT_EQ(Popup(), nullptr);
  EXPECT_FALSE(IsWindow(popup));
  std::vector<int> codes = Chosen(Take());
  // Only the numbers are checked, not the order: one closing and one dropped value, although the
  // control is destroyed while its popup is open.
  EXPECT_EQ(std::count(codes.begin(), codes.end(), DDGN_CLOSED), 1);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), DDGN_DROPPED), 1);
}

TEST_F(DropDownTest, ThePlainStripIsHitWhereItIsPainted) {
  HWND control = Make(Desc(12, 4, 3, GRIDF_FLAT | GRIDF_RIGHTBUTTON));
  DdgSetSelection(control, 7);
  UpdateWindow(control);
  RECT client;
  GetClientRect(control, &client);
  int right = client.right - GetSystemMetrics(SM_CXVSCROLL) - 1;  // the strip's last pixel
  // x must lie beyond 3 + 16 = 19, the end of a first cell, or the test could not tell a strip hit
  // over its whole width from one hit only in a single cell.
  ASSERT_GT(right, 3 + kCell) << "the strip is wider than one cell";
  EXPECT_EQ(Pixel(control, right - 1, client.bottom / 2), ColourOf(7));
  MoveTo(control, right, client.bottom / 2);
  EXPECT_EQ(Codes(Take()), std::vector<int>{DDGN_HOVER});
  EXPECT_EQ(DdgGetHover(control), 7);
  ClickAt(control, right, client.bottom / 2, VK_RBUTTON);
  EXPECT_EQ(Chosen(Take()), std::vector<int>{DDGN_RIGHTCLICK});
  EXPECT_EQ(DdgGetRightValue(control), 7);
  DdgSetSelection(control, DDG_VALUE_NONECELL);
  ClickAt(control, right, client.bottom / 2, VK_RBUTTON);
  EXPECT_EQ(Chosen(Take()), std::vector<int>{DDGN_RIGHTNONE});
  // A left press anywhere on it opens the popup.
  ClickAt(control, right, client.bottom / 2);
  EXPECT_NE(Popup(), nullptr);
}

TEST_F(DropDownTest, AnMruStripHoldsTheCellsItsWidthHas) {
  // The cells are (width - 16 - 6) / 16 rounded down, at least 1, and the width is then set to
  // cells * 16 + 22. A width of 100 gives 78 / 16 = 4 cells and 86 pixels; 30 has room for none,
  // gets 1 and grows to 38; 86 fits exactly and stays.
  struct Case {
    int width, cells, laidOut;
  } cases[] = {{100, 4, 86}, {30, 1, 38}, {200, 11, 198}, {86, 4, 86}};
  for (const Case& c : cases) {
    WMruCtrl* mru = MakeMru(Desc(40, 5, 4, GRIDF_FLAT), c.width);
    RECT r;
    GetWindowRect(mru->m_hWnd, &r);
    EXPECT_EQ(r.right - r.left, c.laidOut) << c.width;
    std::vector<int> values(size_t(c.cells));
    for (int i = 0; i < c.cells; ++i) values[size_t(i)] = i;
    EXPECT_EQ(mru->Strip(), values) << c.width;
    // The popup's columns follow the strip's cells but do not go below 3, so the 5 given to Desc
    // is not used.
    EXPECT_EQ(mru->m_desc.columns, std::max(c.cells, 3));
    // The handle is copied first and mru is not used after the destruction, which may delete the
    // object.
    HWND gone = mru->m_hWnd;
    DestroyWindow(gone);
    CreateWindowExA(0, MRUCONTROL_CLASS, "", WS_CHILD | WS_VISIBLE, 10, 40, 120, 22, dialog_,
                    reinterpret_cast<HMENU>(INT_PTR(kWide)), library_, nullptr);
  }
}

TEST_F(DropDownTest, AnMruCellIsHitWhereItIsPainted) {
  WMruCtrl* mru = MakeMru(Desc(40, 5, 4, GRIDF_FLAT), 100);
  HWND control = mru->m_hWnd;
  RECT client;
  GetClientRect(control, &client);
  int y = client.bottom / 2;
  // A cell is (x - 3) / 16 rounded down, with no gaps: 18 is still cell 0, 19 is cell 1, and 66 is
  // cell 3. The points 2 and 67 lie just outside the four cells.
  struct Case {
    int x, value;
  } cases[] = {{2, -1}, {3, 0}, {16, 0}, {18, 0}, {19, 1}, {34, 1}, {35, 2}, {66, 3}, {67, -1}};
  for (const Case& c : cases) {
    // Strip and selection are written back for every case, so an earlier click cannot influence a
    // later one. The selection 20 is not in the strip, so a hit shows as a change and a miss
    // leaves 20.
    mru->m_strip = {0, 1, 2, 3};
    mru->m_nSelection = 20;
    Take();
    ClickAt(control, c.x, y);
    std::vector<int> codes = Chosen(Take());
    if (c.value < 0) {
      EXPECT_TRUE(codes.empty()) << c.x;
      EXPECT_EQ(DdgGetSelection(control), 20) << c.x;
    } else {
      EXPECT_EQ(codes, std::vector<int>{DDGN_CHOSEN}) << c.x;
      EXPECT_EQ(DdgGetSelection(control), c.value) << c.x;
    }
  }
  // The cells show their values inside their sunken frames.
  UpdateWindow(control);
  // The strip is read back rather than assumed, since the clicks above may have changed it. x = 25
  // lies inside the second cell, and x = 19 is the left edge of its frame.
  EXPECT_EQ(Pixel(control, 3 + kCell + 6, y), ColourOf(mru->Strip()[1]));
  EXPECT_EQ(Pixel(control, 3 + kCell, y), GetSysColor(COLOR_BTNSHADOW));
  // Only the arrow opens the popup.
  EXPECT_EQ(Popup(), nullptr);
  ClickAt(control, client.right - 4, y);
  EXPECT_NE(Popup(), nullptr);
}

TEST_F(DropDownTest, CreationIsRefusedWithoutAControlOrCells) {
  DdgDescriptor d = Desc(12, 4, 3, 0);
  EXPECT_FALSE(DdgCreate(&d, dialog_, 999));
  EXPECT_FALSE(DdgCreate(nullptr, dialog_, kPlain));
  EXPECT_EQ(CWnd::FromHandlePermanent(Ctl()), nullptr);
  DdgDescriptor zero = Desc(12, 4, 3, 0, 0);
  EXPECT_FALSE(DdgCreate(&zero, dialog_, kPlain));
  EXPECT_EQ(CWnd::FromHandlePermanent(Ctl()), nullptr) << "nothing is left on the control";
  // The same control is accepted after two refusals, which shows that a refused call does not use
  // it up.
  ASSERT_TRUE(DdgCreate(&d, dialog_, kPlain));
  EXPECT_FALSE(DdgCreate(&d, dialog_, kPlain)) << "a control is taken over once";
  // Zero columns lay out as one.
  DdgDescriptor noColumns = Desc(12, 0, 3, 0);
  ASSERT_TRUE(DdgCreate(&noColumns, dialog_, kWide));
  Press(Ctl(kWide));
  ASSERT_NE(Popup(), nullptr);
  EXPECT_GE(Popup()->m_pGrid->m_nColumns, 1);
}

TEST_F(DropDownTest, CallsOnOtherWindowsAnswerTheirNoneResults) {
  HWND other = GetDlgItem(dialog_, 104);
  // On a window that is no drop-down grid the queries answer -1 and the setters FALSE. A null
  // handle is asked too and answers like a foreign window.
  EXPECT_EQ(DdgGetSelection(other), -1);
  EXPECT_FALSE(DdgSetSelection(other, 3));
  EXPECT_EQ(DdgGetHover(other), -1);
  EXPECT_EQ(DdgGetRightValue(other), -1);
  EXPECT_FALSE(DdgSetMoreText(other, "x"));
  EXPECT_FALSE(DdgSetMagnify(other, TRUE, 150));
  EXPECT_FALSE(DdgSetCellCount(other, 3));
  EXPECT_FALSE(DdgAddCustom(other, nullptr));
  EXPECT_EQ(DdgGetCustomData(other, 0), -1);
  EXPECT_EQ(DdgGetDroppedValue(other), -1);
  EXPECT_EQ(DdgGetSelection(nullptr), -1);
  HWND control = Make(Desc(12, 4, 3, 0));
  // Nothing has left the strip yet, so there is no dropped value, whereas the selection starts at
  // 0 and the strip already shows it.
  EXPECT_EQ(DdgGetDroppedValue(control), -1);
  EXPECT_EQ(DdgGetSelection(control), 0);
  EXPECT_EQ(Obj()->Strip(), std::vector<int>{0});
}

TEST_F(DropDownTest, MagnifyIsKeptOnlyWithTheFlag) {
  HWND plain = Make(Desc(12, 4, 3, 0));
  // The call reports success although nothing is switched on, so its result does not tell whether
  // the magnifier is in use.
  EXPECT_TRUE(DdgSetMagnify(plain, TRUE, 150));
  EXPECT_FALSE(Obj()->m_bMagnify);
  HWND magnified = Make(Desc(12, 4, 3, GRIDF_MAGNIFY), kWide);
  WDropDnGrid* m = Obj(kWide);
  EXPECT_TRUE(m->m_bMagnify);
  EXPECT_EQ(m->m_nMagnifyPercent, 100);
  // A percentage of 50 is accepted too, but the control stays at 100 and does not shrink.
  EXPECT_TRUE(DdgSetMagnify(magnified, TRUE, 50));
  EXPECT_EQ(m->m_nMagnifyPercent, 100);
  // The popup's grid keeps its magnifier off.
  Press(magnified);
  ASSERT_NE(Popup(), nullptr);
  EXPECT_FALSE(Popup()->m_pGrid->m_bMagnify);
}

TEST_F(DropDownTest, TheMruClassIsRegisteredOnce) {
  // The fixture has already registered the class, so this is a repeated call, and it must still
  // report success.
  EXPECT_EQ(MruCtrlRegister(), 1);
  HWND control = Ctl();
  // Until DdgCreate takes a placeholder over, its window procedure is plain DefWindowProcA: the
  // class itself has no behaviour, and all of it comes with the subclassing.
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(control, GWLP_WNDPROC)), &DefWindowProcA);
}

}  // namespace
}  // namespace ddgtest
