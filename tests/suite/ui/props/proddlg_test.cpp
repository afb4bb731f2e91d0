// Product dialogs, sheets and pages: help from the two forms of help table,
// the context-help style and system-menu item, per-control context menus
// (labels without id, the dialog's own background, controls without a
// menu), and the sheet's layout taken from a dialog template.
#include "suite/ui/proddlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/user/controls.h"
#include "platform/user/menu.h"
#include "platform/user/vkeys.h"
#include "tests/suite/ui/props/propsfixture.h"

namespace {

// Creates dialogs, pages and sheets from sample resources in a headless window system, then
// compares the logged help requests, the menus about to be shown and the window rectangles with
// fixed values. Test subclasses override the menu hook and pass what they get to Record, which
// fills the SeenMenu the tests read. Control flows through sent messages or through queued mouse
// and key input that Pump dispatches. A menu runs its own loop inside that dispatch, so the keys
// that close it must be queued before Pump. The help log is shared by all windows and grows until
// it is cleared.
constexpr int kProductEdit = 1001, kProductHelp = 9;
// Each list alternates a control id with its help topic: here edit 1001 has topic 50101 and Help
// button 9 has 50109. Requests are compared with the whole list, so the order counts too.
const std::vector<DWORD> kProductList{1001, 50101, 9, 50109};
const std::vector<DWORD> kAlphaList{1001, 50001, 1002, 50002, 9, 50009};
const std::vector<DWORD> kBetaList{1101, 60001, 1102, 60002};

// Edits and the Help button have menus of their own (submenus 0 and 1).
const ControlMenuTable kMenus[] = {{kProductEdit, 0}, {kProductHelp, 1}, {1200, 1}, {0, 0}};

// What AdjustContextMenu saw of the menu about to be shown.
struct SeenMenu {
  int calls = 0;
  // Set by Dialog alone; Page and Sheet leave both at 0, so a position can be tested only on a
  // Dialog.
  int x = 0, y = 0;
  UINT id = 0;
  std::vector<UINT> items;  // item ids, 0 for a separator
  std::string lastText;
};

// Replaces what the previous call left, except the count, which adds up over the object's life. A
// test for exactly one menu therefore needs a fresh object.
void Record(SeenMenu* seen, UINT id, HMENU menu) {
  ++seen->calls;
  seen->id = id;
  seen->items.clear();
  // GetMenuItemID gives 0 for a separator, so {40010, 0, ID_PROD_WHATSTHIS} reads as one command,
  // a line and the help item.
  for (int i = 0; i < GetMenuItemCount(menu); ++i) seen->items.push_back(GetMenuItemID(menu, i));
  char text[64] = {};
  // The last item is addressed by position because its text is what matters here. The buffer
  // starts zeroed, so lastText is empty if no text is found, and longer texts are cut at 63
  // characters.
  GetMenuStringA(menu, UINT(GetMenuItemCount(menu) - 1), text, sizeof text, MF_BYPOSITION);
  seen->lastText = text;
}

class Dialog : public WProdDialog {
 public:
  Dialog(UINT id, UINT menuId, const ControlMenuTable* menus, BOOL sysMenu)
      : WProdDialog(id, menuId, menus, sysMenu) {}
  SeenMenu seen;
  // Records before calling the base class, so the items are those handed in, whatever the base
  // does to the menu afterwards. What's This is already among them at this point.
  int AdjustContextMenu(int x, int y, UINT id, HMENU menu) override {
    Record(&seen, id, menu);
    seen.x = x;
    seen.y = y;
    return WProdDialog::AdjustContextMenu(x, y, id, menu);
  }
};

// Fixes the menu resource to kContextMenu and answers the hook with 0 itself, without asking the
// base class.
class Page : public WProdPage {
 public:
  Page(UINT id, const ControlMenuTable* menus, LONG value = 0) : WProdPage(id, kContextMenu, menus, value) {}
  SeenMenu seen;
  int AdjustContextMenu(int x, int y, UINT id, HMENU menu) override {
    Record(&seen, id, menu);
    return 0;
  }
};

// Asks for the system-menu help item with TRUE. The title given here holds only until a layout
// template brings its own caption; a layout of 0 means no template.
class Sheet : public WProdSheet {
 public:
  Sheet(UINT layout, const ControlMenuTable* menus) : WProdSheet("Product sheet", kContextMenu, menus, TRUE, layout) {}
  SeenMenu seen;
  int AdjustContextMenu(int x, int y, UINT id, HMENU menu) override {
    Record(&seen, id, menu);
    return 0;
  }
};

RECT ScreenRect(HWND h) {
  RECT r;
  GetWindowRect(h, &r);
  return r;
}

// A window's rectangle in the client coordinates of another.
RECT RectIn(HWND h, HWND in) {
  RECT r = ScreenRect(h);
  // A RECT is laid out as two POINTs, so a count of 2 maps both corners in one call; with 1 the
  // right and bottom would stay in screen coordinates. The null source window stands for the
  // screen.
  MapWindowPoints(nullptr, in, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

class ProdTest : public PropsTest {
 protected:
  // Clicks at a screen position, the centre of the window, so the window found there gets the
  // click and not necessarily the one passed in. The target has to be visible and uncovered at
  // that point.
  void RightClick(HWND window) {
    RECT r = ScreenRect(window);
    HeadlessClick((r.left + r.right) / 2, (r.top + r.bottom) / 2, VK_RBUTTON);
  }
  // The pointer leads into the log, so it must not be kept across a new request or a clear; the
  // tests call this again for each check. It is null while nothing has been asked.
  const UserHelpRequest* LastHelp() { return UserHelpRequests().empty() ? nullptr : &UserHelpRequests().back(); }
};

TEST_F(ProdTest, HelpFollowsEitherFormOfTheTable) {
  struct Case {
    WORD dialog;
    DWORD topic;
    std::vector<DWORD> list;
  };
  // 0x5492 starts with 0: its topic is second; 0x5490 starts with a
  // control: the dialog id is the topic.
  for (const Case& c : {Case{kProductDialog, 4242, kProductList}, Case{kPageAlpha, kPageAlpha, kAlphaList}}) {
    SCOPED_TRACE(c.dialog);
    // Cleared for each case, so that the count of 5 at the end covers this dialog alone.
    UserClearHelpRequests();
    Dialog dlg(c.dialog, 0, nullptr, FALSE);
    ASSERT_TRUE(dlg.Create(c.dialog, &owner));
    HWND edit = GetDlgItem(dlg.m_hWnd, kProductEdit);
    ASSERT_NE(edit, nullptr);

    dlg.SendMessage(WM_COMMAND, ID_PROD_DIALOGHELP);
    // One null check is enough for the whole pass: the log only grows from here until the next
    // clear.
    ASSERT_NE(LastHelp(), nullptr);
    EXPECT_EQ(LastHelp()->hwnd, dlg.m_hWnd);
    EXPECT_EQ(LastHelp()->file, kHelpFile);
    EXPECT_EQ(LastHelp()->command, UINT(HELP_CONTEXT));
    EXPECT_EQ(LastHelp()->data, c.topic);

    // The Help button names itself.
    dlg.SendMessage(WM_COMMAND, kProductHelp);
    // The same topic as the menu command, but the request comes from the button's window instead
    // of the dialog's.
    EXPECT_EQ(LastHelp()->hwnd, GetDlgItem(dlg.m_hWnd, kProductHelp));
    EXPECT_EQ(LastHelp()->data, c.topic);

    dlg.SendMessage(WM_COMMAND, ID_PROD_WHATSTHIS);
    EXPECT_EQ(LastHelp()->hwnd, dlg.m_hWnd);
    EXPECT_EQ(LastHelp()->command, UINT(HELP_WM_HELP));
    EXPECT_EQ(LastHelp()->ids, c.list);

    HELPINFO info{};
    info.cbSize = sizeof info;
    info.iCtrlId = kProductEdit;
    info.hItemHandle = edit;
    EXPECT_EQ(dlg.SendMessage(WM_HELP, 0, reinterpret_cast<LPARAM>(&info)), 1);
    EXPECT_EQ(LastHelp()->hwnd, edit);
    EXPECT_EQ(LastHelp()->command, UINT(HELP_WM_HELP));
    EXPECT_EQ(LastHelp()->ids, c.list);

    // The answer is 0 although a request goes out, and it is 0 without a table too, so the result
    // cannot tell whether help was asked.
    EXPECT_EQ(ProdHelpContextMenu(dlg.m_hWnd, c.dialog), 0);
    EXPECT_EQ(LastHelp()->command, UINT(HELP_CONTEXTMENU));
    EXPECT_EQ(LastHelp()->ids, c.list);
    // One request for each of the five triggers: dialog help, the Help button, What's This,
    // WM_HELP and the context-menu call. A trigger that asked twice would show up here.
    EXPECT_EQ(UserHelpRequests().size(), 5u);
    dlg.DestroyWindow();
  }
}

TEST_F(ProdTest, WithoutATableNothingIsAsked) {
  Dialog dlg(kLayoutNoMarker, 0, nullptr, FALSE);
  ASSERT_TRUE(dlg.Create(kLayoutNoMarker, &owner));
  HELPINFO info{};
  info.cbSize = sizeof info;
  info.hItemHandle = dlg.m_hWnd;
  // With no table to use, the answer is 0 where a dialog with a table gives 1, so a caller can
  // tell that the message was not served.
  EXPECT_EQ(dlg.SendMessage(WM_HELP, 0, reinterpret_cast<LPARAM>(&info)), 0);
  dlg.SendMessage(WM_COMMAND, ID_PROD_DIALOGHELP);
  dlg.SendMessage(WM_COMMAND, ID_PROD_WHATSTHIS);
  EXPECT_EQ(ProdHelpContextMenu(dlg.m_hWnd, kLayoutNoMarker), 0);
  EXPECT_TRUE(UserHelpRequests().empty());
  // WM_COMMANDHELP is answered all the same.
  EXPECT_EQ(dlg.SendMessage(WM_COMMANDHELP), 1);
  dlg.DestroyWindow();
}

TEST_F(ProdTest, CreationAddsContextHelpAndTheSystemMenuItem) {
  for (BOOL sysMenu : {FALSE, TRUE}) {
    SCOPED_TRACE(sysMenu);
    UserClearHelpRequests();
    Dialog dlg(kProductDialog, 0, nullptr, sysMenu);
    ASSERT_TRUE(dlg.Create(kProductDialog, &owner));
    // Checked before the branch because the style does not depend on sysMenu; only the menu item
    // does.
    EXPECT_TRUE(dlg.GetExStyle() & WS_EX_CONTEXTHELP);
    // FALSE returns the window's own copy of the system menu, with the items added at creation.
    // TRUE would reset it to the standard menu and lose them.
    HMENU system = GetSystemMenu(dlg.m_hWnd, FALSE);
    ASSERT_NE(system, nullptr);
    int last = GetMenuItemCount(system) - 1;
    if (sysMenu) {
      EXPECT_EQ(GetMenuItemID(system, last), ID_PROD_DIALOGHELP);
      char text[64] = {};
      GetMenuStringA(system, UINT(last), text, sizeof text, MF_BYPOSITION);
      EXPECT_STREQ(text, "&Help on this dialog");
      // Chosen, the item arrives as a system command and shows the topic.
      dlg.SendMessage(WM_SYSCOMMAND, ID_PROD_DIALOGHELP);
      ASSERT_NE(LastHelp(), nullptr);
      EXPECT_EQ(LastHelp()->data, 4242u);
    } else {
      // Looks at each position, not just the last, so an item inserted elsewhere would be noticed
      // as well.
      for (int i = 0; i <= last; ++i) EXPECT_NE(GetMenuItemID(system, i), ID_PROD_DIALOGHELP);
    }
    dlg.DestroyWindow();
  }
}

TEST_F(ProdTest, RightClicksChooseTheControlsMenu) {
  enum Target { kLabel, kEdit, kHelpButton, kOkButton, kBackground };
  struct Case {
    const char* name;
    Target target;
    int adjustCalls;
    UINT clickedId;
    std::vector<UINT> items;  // the menu of the control
  };
  // Submenu 0 holds 40001 and 40002; the separator and What's This are added behind them. The
  // button menu is built the same way from submenu 1 with its single command 40010.
  const std::vector<UINT> editMenu{40001, 40002, 0, ID_PROD_WHATSTHIS};
  const std::vector<UINT> buttonMenu{40010, 0, ID_PROD_WHATSTHIS};
  const Case cases[] = {
      {"label without id", kLabel, 1, UINT(kProductEdit), editMenu},
      {"edit", kEdit, 1, UINT(kProductEdit), editMenu},
      {"help button", kHelpButton, 1, UINT(kProductHelp), buttonMenu},
      {"button without a menu", kOkButton, 0, UINT(IDOK), {}},
      {"background", kBackground, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UserClearHelpRequests();
    // A new dialog for each case starts with seen.calls at 0 and no clicked control, so nothing
    // carries over from the case before.
    Dialog dlg(kProductDialog, kContextMenu, kMenus, FALSE);
    ASSERT_TRUE(dlg.Create(kProductDialog, &owner));
    dlg.ShowWindow(SW_SHOW);
    HWND h = dlg.m_hWnd;
    HWND label = GetWindow(GetWindow(h, GW_CHILD), GW_HWNDFIRST);
    // An id of -1 may come back as 0xFFFF or 0xFFFFFFFF depending on the template's form; masking
    // to the low word accepts both.
    ASSERT_EQ(GetDlgCtrlID(label) & 0xFFFF, 0xFFFF);
    HWND edit = GetDlgItem(h, kProductEdit);
    if (c.target == kBackground) {
      // Below the edit, left of the buttons' row: no control there.
      RECT e = ScreenRect(edit), ok = ScreenRect(GetDlgItem(h, IDOK));
      HeadlessClick(e.right + 4, (e.bottom + ok.top) / 2, VK_RBUTTON);
    } else {
      HWND target = c.target == kLabel         ? label
                    : c.target == kEdit        ? edit
                    : c.target == kHelpButton  ? GetDlgItem(h, kProductHelp)
                                               : GetDlgItem(h, IDOK);
      RightClick(target);
    }
    // A menu shown is left with Esc, except the What's This menu, whose
    // only item is chosen.
    if (c.target == kOkButton) {
      // A popup opens with nothing selected, so Down has to select the single item before Return
      // can choose it.
      HeadlessKeyPress(VK_DOWN);
      HeadlessKeyPress(VK_RETURN);
    } else if (c.target != kBackground) {
      // Esc closes the menu without a command, which is why no help request is expected for these
      // cases. The background gets no key, since no menu opens there to take it.
      HeadlessKeyPress(VK_ESCAPE);
    }
    // Dispatches the right click; the menu it opens then takes the keys already queued. Keys
    // pressed after this call would come too late for the menu.
    Pump();
    EXPECT_EQ(dlg.seen.calls, c.adjustCalls);
    if (c.adjustCalls) {
      EXPECT_EQ(dlg.seen.id, c.clickedId);
      EXPECT_EQ(dlg.seen.items, c.items);
      EXPECT_EQ(dlg.seen.lastText, "&What's This?");
      EXPECT_TRUE(UserHelpRequests().empty());
    }
    EXPECT_EQ(dlg.m_nClickedId, c.clickedId);
    if (c.target == kLabel || c.target == kEdit) {
      EXPECT_EQ(dlg.m_hClicked, edit);
    }
    if (c.target == kBackground) {
      EXPECT_EQ(dlg.m_hClicked, h);
      EXPECT_TRUE(UserHelpRequests().empty());
    }
    if (c.target == kOkButton) {
      // What's This names the dialog with its control list.
      ASSERT_EQ(UserHelpRequests().size(), 1u);
      EXPECT_EQ(UserHelpRequests()[0].hwnd, h);
      EXPECT_EQ(UserHelpRequests()[0].command, UINT(HELP_WM_HELP));
      EXPECT_EQ(UserHelpRequests()[0].ids, kProductList);
    }
    dlg.DestroyWindow();
    // Drops input that was not consumed, which would otherwise reach the next case's dialog.
    HeadlessClearInput();
  }
}

// The edit has a row in kMenus, but with menu id 0 there is no resource to take submenu 0 from. It
// is treated like the OK button above: a menu with What's This alone, and AdjustContextMenu is not
// called.
TEST_F(ProdTest, WithoutAContextMenuEveryControlGetsWhatsThis) {
  Dialog dlg(kProductDialog, 0, kMenus, FALSE);
  ASSERT_TRUE(dlg.Create(kProductDialog, &owner));
  dlg.ShowWindow(SW_SHOW);
  RightClick(GetDlgItem(dlg.m_hWnd, kProductEdit));
  HeadlessKeyPress(VK_DOWN);
  HeadlessKeyPress(VK_RETURN);
  Pump();
  EXPECT_EQ(dlg.seen.calls, 0);
  EXPECT_EQ(dlg.m_nClickedId, UINT(kProductEdit));
  ASSERT_EQ(UserHelpRequests().size(), 1u);
  EXPECT_EQ(UserHelpRequests()[0].command, UINT(HELP_WM_HELP));
  dlg.DestroyWindow();
}

TEST_F(ProdTest, APagesHelpAndMenusUseItsOwnTable) {
  Page alpha(kPageAlpha, kMenus, 77), beta(kPageBeta, kMenus);
  EXPECT_EQ(alpha.m_nDialogId, UINT(kPageAlpha));
  EXPECT_EQ(alpha.m_nPageValue, 77);
  // The final 1 makes beta the first active page, so the Help button below asks for beta's topic
  // 777 before alpha's.
  WProdSheet sheet("Pages", kContextMenu, kMenus, FALSE, 0, &owner, 1);
  sheet.AddPage(&alpha);
  sheet.AddPage(&beta);
  ASSERT_TRUE(sheet.Create(&owner));
  // A page gets its window when it is first shown, so this also confirms that beta was the page
  // opened.
  ASSERT_NE(beta.m_hWnd, nullptr);
  // Beta's table starts with 0: the list from byte 8.
  HELPINFO info{};
  info.cbSize = sizeof info;
  info.hItemHandle = GetDlgItem(beta.m_hWnd, kBetaEdit);
  EXPECT_EQ(beta.SendMessage(WM_HELP, 0, reinterpret_cast<LPARAM>(&info)), 1);
  ASSERT_NE(LastHelp(), nullptr);
  EXPECT_EQ(LastHelp()->hwnd, GetDlgItem(beta.m_hWnd, kBetaEdit));
  EXPECT_EQ(LastHelp()->ids, kBetaList);
  EXPECT_EQ(beta.SendMessage(WM_COMMANDHELP), 1);
  beta.SendMessage(WM_COMMAND, ID_PROD_WHATSTHIS);
  EXPECT_EQ(LastHelp()->hwnd, beta.m_hWnd);
  EXPECT_EQ(LastHelp()->ids, kBetaList);

  // The sheet's Help button: the current page's topic, named by the button.
  sheet.SendMessage(WM_COMMAND, ID_HELP);
  EXPECT_EQ(LastHelp()->hwnd, GetDlgItem(sheet.m_hWnd, ID_HELP));
  EXPECT_EQ(LastHelp()->command, UINT(HELP_CONTEXT));
  EXPECT_EQ(LastHelp()->data, 777u);
  // Besides switching the topic to alpha's own id, this gives alpha the window that the right
  // click below needs.
  ASSERT_TRUE(sheet.SetActivePage(0));
  sheet.SendMessage(WM_COMMAND, ID_HELP);
  EXPECT_EQ(LastHelp()->data, DWORD(kPageAlpha));

  // A right click on the page's label without id: the edit's menu.
  HWND label = GetWindow(alpha.m_hWnd, GW_CHILD);
  ASSERT_EQ(GetDlgCtrlID(label) & 0xFFFF, 0xFFFF);
  RightClick(label);
  HeadlessKeyPress(VK_ESCAPE);
  Pump();
  EXPECT_EQ(alpha.seen.calls, 1);
  EXPECT_EQ(alpha.seen.id, UINT(kAlphaEdit));
  EXPECT_EQ(alpha.m_hClicked, GetDlgItem(alpha.m_hWnd, kAlphaEdit));
  sheet.DestroyWindow();
}

// The rectangle of a control of the layout template, in the template's
// client coordinates, as the dialog manager makes it.
RECT TemplateRect(WORD templateId, int controlId, RECT* windowRect, std::string* title) {
  // Builds the template as an ordinary dialog, so the expected pixels come from the same unit
  // conversion and font as the real one and need no fixed numbers. The procedure returns FALSE and
  // leaves all messages to the default handling.
  HWND tpl = CreateDialogParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(templateId), nullptr,
                                [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
  // An ASSERT macro returns without a value and cannot be used in a function that returns a RECT,
  // hence EXPECT and the explicit return below.
  EXPECT_NE(tpl, nullptr);
  RECT r{0, 0, 0, 0};
  if (!tpl) return r;
  if (windowRect) GetWindowRect(tpl, windowRect);
  if (title) {
    char text[64] = {};
    GetWindowTextA(tpl, text, sizeof text);
    *title = text;
  }
  // A control that is missing leaves the rectangle at all zeros, which the caller's check for a
  // positive marker width catches.
  if (HWND c = GetDlgItem(tpl, controlId)) r = RectIn(c, tpl);
  DestroyWindow(tpl);
  return r;
}

TEST_F(ProdTest, ALayoutTemplatePlacesTheTabRowAndPagesOnItsMarker) {
  RECT frame;
  std::string title;
  RECT marker = TemplateRect(kLayout, 1299, &frame, &title);
  RECT extra = TemplateRect(kLayout, 1200, nullptr, nullptr);
  // Stops here if the template or its marker was not found; the comparisons below would mean
  // nothing against an empty rectangle.
  ASSERT_GT(marker.right, marker.left);
  Page alpha(kPageAlpha, kMenus), beta(kPageBeta, kMenus);
  Sheet sheet(kLayout, kMenus);
  sheet.AddPage(&alpha);
  sheet.AddPage(&beta);
  ASSERT_TRUE(sheet.Create(&owner));
  HWND h = sheet.m_hWnd;
  EXPECT_EQ(sheet.m_nHelpId, UINT(kLayout));
  char caption[64] = {};
  GetWindowTextA(h, caption, sizeof caption);
  EXPECT_EQ(title, "Laid out");
  EXPECT_STREQ(caption, "Laid out");
  RECT now = ScreenRect(h);
  // The owner's client area starts at screen position 0,0, so the position of the sheet can be
  // compared directly with that of the template dialog, which has no owner.
  EXPECT_EQ(now.left, frame.left);
  EXPECT_EQ(now.top, frame.top);
  EXPECT_EQ(now.right - now.left, frame.right - frame.left);
  EXPECT_EQ(now.bottom - now.top, frame.bottom - frame.top);

  // The tab row on the marker's top edge, as wide; the page below it down
  // to the marker's bottom.
  RECT tab = RectIn(sheet.GetTabControl()->m_hWnd, h);
  EXPECT_EQ(tab.left, marker.left);
  EXPECT_EQ(tab.top, marker.top);
  EXPECT_EQ(tab.right, marker.right);
  // Strictly less, so that some height remains for the page, whose top is the tab row's bottom.
  EXPECT_LT(tab.bottom, marker.bottom);
  RECT page = RectIn(alpha.m_hWnd, h);
  EXPECT_EQ(page.left, marker.left);
  EXPECT_EQ(page.top, tab.bottom);
  EXPECT_EQ(page.right, marker.right);
  EXPECT_EQ(page.bottom, marker.bottom);
  // Another page takes the same area.
  ASSERT_TRUE(sheet.SetActivePage(1));
  RECT second = RectIn(beta.m_hWnd, h);
  EXPECT_EQ(second.left, page.left);
  EXPECT_EQ(second.top, page.top);
  EXPECT_EQ(second.bottom, page.bottom);

  // The other controls are copied; the marker is not.
  HWND copy = GetDlgItem(h, 1200);
  ASSERT_NE(copy, nullptr);
  char cls[32] = {}, text[32] = {};
  GetClassNameA(copy, cls, sizeof cls);
  GetWindowTextA(copy, text, sizeof text);
  EXPECT_STREQ(cls, "Button");
  EXPECT_STREQ(text, "Extra");
  RECT copied = RectIn(copy, h);
  EXPECT_EQ(copied.left, extra.left);
  EXPECT_EQ(copied.top, extra.top);
  EXPECT_EQ(copied.right, extra.right);
  HWND combo = GetDlgItem(h, 1201);
  ASSERT_NE(combo, nullptr);
  GetClassNameA(combo, cls, sizeof cls);
  EXPECT_STREQ(cls, "ComboBox");
  EXPECT_EQ(GetDlgItem(h, 1299), nullptr);
  // The standard buttons stay inside the new size, in the bottom-right
  // corner.
  RECT client;
  GetClientRect(h, &client);
  RECT help = RectIn(GetDlgItem(h, ID_HELP), h);
  EXPECT_LE(help.right, client.right);
  EXPECT_LE(help.bottom, client.bottom);
  // The button row has to start below the copied control, so the two cannot overlap.
  EXPECT_GE(help.top, RectIn(copy, h).bottom);

  // The copied button has its menu on the sheet too.
  RightClick(copy);
  HeadlessKeyPress(VK_ESCAPE);
  Pump();
  EXPECT_EQ(sheet.seen.calls, 1);
  EXPECT_EQ(sheet.seen.id, 1200u);
  // Control 1200 is mapped to submenu 1 in kMenus, the same one as the Help button, so its command
  // 40010 appears here.
  EXPECT_EQ(sheet.seen.items, (std::vector<UINT>{40010, 0, ID_PROD_WHATSTHIS}));
  sheet.DestroyWindow();
}

TEST_F(ProdTest, WithoutTheMarkerTheTabRowAndPagesStayPut) {
  // The same pages in a plain library sheet: where the base layout puts them.
  RECT plainTab, plainPage;
  {
    Page a(kPageAlpha, kMenus), b(kPageBeta, kMenus);
    WPropertySheet plain("Product sheet", &owner);
    plain.AddPage(&a);
    plain.AddPage(&b);
    ASSERT_TRUE(plain.Create(&owner));
    // Stored in the sheet's client coordinates, so the comparison holds even if the two sheets
    // stand at different screen positions or have different sizes.
    plainTab = RectIn(plain.GetTabControl()->m_hWnd, plain.m_hWnd);
    plainPage = RectIn(a.m_hWnd, plain.m_hWnd);
    plain.DestroyWindow();
  }
  Page a(kPageAlpha, kMenus), b(kPageBeta, kMenus);
  Sheet sheet(kLayoutNoMarker, kMenus);
  sheet.AddPage(&a);
  sheet.AddPage(&b);
  ASSERT_TRUE(sheet.Create(&owner));
  char caption[64] = {};
  GetWindowTextA(sheet.m_hWnd, caption, sizeof caption);
  EXPECT_STREQ(caption, "No marker");
  // The other controls are copied even though there is no marker; only the placing of tab row and
  // pages depends on it.
  EXPECT_NE(GetDlgItem(sheet.m_hWnd, 1200), nullptr);
  RECT tab = RectIn(sheet.GetTabControl()->m_hWnd, sheet.m_hWnd);
  RECT page = RectIn(a.m_hWnd, sheet.m_hWnd);
  EXPECT_EQ(tab.left, plainTab.left);
  EXPECT_EQ(tab.top, plainTab.top);
  EXPECT_EQ(tab.right, plainTab.right);
  EXPECT_EQ(tab.bottom, plainTab.bottom);
  EXPECT_EQ(page.left, plainPage.left);
  EXPECT_EQ(page.top, plainPage.top);
  EXPECT_EQ(page.right, plainPage.right);
  EXPECT_EQ(page.bottom, plainPage.bottom);
  // Without a help table for the layout nothing is asked.
  sheet.SendMessage(WM_COMMAND, ID_PROD_DIALOGHELP);
  EXPECT_TRUE(UserHelpRequests().empty());
  sheet.DestroyWindow();
}

TEST_F(ProdTest, ASheetWithoutLayoutHasNoHelpKey) {
  Sheet sheet(0, kMenus);
  Page a(kPageAlpha, kMenus);
  sheet.AddPage(&a);
  ASSERT_TRUE(sheet.Create(&owner));
  // The layout's id serves as the help key, so without a layout the key is 0 and WM_HELP below
  // finds no table. The context-help style and the menu item do not depend on it.
  EXPECT_EQ(sheet.m_nHelpId, 0u);
  EXPECT_TRUE(sheet.GetExStyle() & WS_EX_CONTEXTHELP);
  HMENU system = GetSystemMenu(sheet.m_hWnd, FALSE);
  EXPECT_EQ(GetMenuItemID(system, GetMenuItemCount(system) - 1), ID_PROD_DIALOGHELP);
  HELPINFO info{};
  info.cbSize = sizeof info;
  info.hItemHandle = sheet.m_hWnd;
  EXPECT_EQ(sheet.SendMessage(WM_HELP, 0, reinterpret_cast<LPARAM>(&info)), 0);
  EXPECT_EQ(sheet.SendMessage(WM_COMMANDHELP), 1);
  // The page is declared after the sheet and is destroyed first at the end of the scope, so the
  // windows are taken down while both objects still exist.
  sheet.DestroyWindow();
}

TEST_F(ProdTest, KeyboardHelpAndMenusReachTheFocusedControl) {
  Dialog dlg(kProductDialog, kContextMenu, kMenus, FALSE);
  ASSERT_TRUE(dlg.Create(kProductDialog, &owner));
  dlg.ShowWindow(SW_SHOW);
  HWND edit = GetDlgItem(dlg.m_hWnd, kProductEdit);
  // Key input goes to the window with the focus, so this decides which control the F1 and menu
  // keys below stand for.
  SetFocus(edit);
  // F1: the control help of the focused edit.
  HeadlessKeyPress(VK_F1);
  Pump();
  ASSERT_EQ(UserHelpRequests().size(), 1u);
  EXPECT_EQ(UserHelpRequests()[0].hwnd, edit);
  EXPECT_EQ(UserHelpRequests()[0].command, UINT(HELP_WM_HELP));
  EXPECT_EQ(UserHelpRequests()[0].ids, kProductList);
  // The context-menu key: the edit's menu, opened at the cursor.
  HeadlessMouseMove(300, 200);
  Pump();
  HeadlessKeyPress(VK_APPS);
  HeadlessKeyPress(VK_ESCAPE);
  Pump();
  EXPECT_EQ(dlg.seen.calls, 1);
  EXPECT_EQ(dlg.seen.id, UINT(kProductEdit));
  EXPECT_EQ(dlg.seen.x, 300);
  EXPECT_EQ(dlg.seen.y, 200);
  dlg.DestroyWindow();
}

}  // namespace
