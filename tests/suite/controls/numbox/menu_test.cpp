// The numbox's context menu: its items by style and unit, the unit submenu
// with its check mark, units chosen through the menu and the follow entry,
// the unit commands, where the menu opens, help.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "suite/ui/settings.h"
#include "tests/suite/controls/numbox/spinfix.h"

namespace nbxspin {
namespace {

const UNIT_KIND kUnits[] = {UNIT_INCH, UNIT_MILLIMETRE, UNIT_CENTIMETRE, -1};
constexpr double kInch = UNIT_INTERNAL_PER_INCH;

// Item ids of a menu: -1 for a submenu, 0 for a separator.
std::vector<int> Ids(HMENU menu) {
  std::vector<int> ids;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    if (GetSubMenu(menu, i)) ids.push_back(-1);
    else if (GetMenuState(menu, UINT(i), MF_BYPOSITION) & MF_SEPARATOR) ids.push_back(0);
    else ids.push_back(int(GetMenuItemID(menu, i)));
  }
  return ids;
}
std::vector<int> Checked(HMENU menu) {
  std::vector<int> ids;
  for (int i = 0; i < GetMenuItemCount(menu); ++i)
    if (GetMenuState(menu, UINT(i), MF_BYPOSITION) & MF_CHECKED) ids.push_back(int(GetMenuItemID(menu, i)));
  return ids;
}
std::string ItemText(HMENU menu, UINT id) {
  char text[64] = "";
  GetMenuStringA(menu, id, text, int(sizeof text), MF_BYCOMMAND);
  return text;
}

// What the menu showed while it was open.
struct Shown {
  bool opened = false;
  std::vector<int> ids, unitIds, checked;
  std::string followText, mmText;
  RECT where{};
};

class MenuTest : public NumboxPixelsTest {
 protected:
  // Opens the context menu with the message's position; with keys, they
  // choose from it, else it is looked at and closed.
  Shown Open(WNumbox* nb, LPARAM pos, std::vector<UINT> keys = {}, HWND to = nullptr) {
    struct Hook {
      Shown shown;
      int calls = 0;
    } hook;
    HeadlessSetIdleHook(
        [](void* context) -> BOOL {
          Hook* h = static_cast<Hook*>(context);
          HWND popup = MenuPopupWindow(0);
          if (!popup || h->calls++ > 0) {
            if (popup) EndMenu();
            return FALSE;
          }
          HMENU menu = reinterpret_cast<HMENU>(GetWindowLongPtrA(popup, 0));
          h->shown.opened = true;
          h->shown.ids = Ids(menu);
          GetWindowRect(popup, &h->shown.where);
          HMENU units = nullptr;
          for (int i = 0; i < GetMenuItemCount(menu) && !units; ++i) units = GetSubMenu(menu, i);
          if (units) {
            h->shown.unitIds = Ids(units);
            h->shown.checked = Checked(units);
            h->shown.followText = ItemText(units, ID_NUMBOX_AUTOUNIT);
            h->shown.mmText = ItemText(units, UNIT_MILLIMETRE);
          }
          EndMenu();
          return TRUE;
        },
        &hook);
    for (UINT vk : keys) HeadlessKeyPress(vk);
    SendMessageA(to ? to : nb->m_hWnd, WM_CONTEXTMENU, WPARAM(nb->m_hWnd), pos);
    HeadlessSetIdleHook(nullptr, nullptr);
    Pump();  // the chosen command
    return hook.shown;
  }
  WNumbox* Inches(DWORD style) {
    WNumbox* nb = Make(style);
    if (nb) nb->Setup(0, 10 * kInch, kInch, kUnits, UNIT_INCH, 0, 0, -1);
    Pump();
    Notes().clear();
    return nb;
  }
  static LPARAM At(int x, int y) { return MAKELPARAM(x, y); }
};

TEST_F(MenuTest, ItemsByStyleAndUnit) {
  struct Case {
    const char* name;
    DWORD style;
    UNIT_KIND plain;  // 0: inches with the unit list; else plain numbers of this kind
    std::vector<int> ids, unitIds, checked;
  } cases[] = {
      {"all", 0, 0, {53248, 53252, -1, 0, 53251}, {1, 2, 5}, {1}},
      {"no wide edit", NBXS_NOFULLEDIT, 0, {53252, -1, 0, 53251}, {1, 2, 5}, {1}},
      {"no unit menu", NBXS_NOUNITMENU, 0, {53248, 53252, 0, 53251}, {}, {}},
      {"follow entry", NBXS_AUTOUNIT, 0, {53248, 53252, -1, 0, 53251}, {50, 0, 1, 2, 5}, {50}},
      {"plain number", NBXS_AUTOUNIT, UNIT_NUMBER, {53248, 53252, 0, 53251}, {}, {}},
      {"whole number", 0, UNIT_WHOLE_NUMBER, {53248, 53252, 0, 53251}, {}, {}},
  };
  for (const Case& c : cases) {
    WNumbox* nb;
    if (c.plain) {
      nb = Make(c.style);
      ASSERT_NE(nb, nullptr);
      nb->Setup(0, 100, 0, nullptr, c.plain, 0, 0, c.plain);
      EXPECT_EQ(nb->m_nUnit, c.plain);
    } else {
      nb = Inches(c.style);
      ASSERT_NE(nb, nullptr);
    }
    Shown s = Open(nb, At(200, 150));
    EXPECT_TRUE(s.opened) << c.name;
    EXPECT_EQ(s.ids, c.ids) << c.name;
    EXPECT_EQ(s.unitIds, c.unitIds) << c.name;
    EXPECT_EQ(s.checked, c.checked) << c.name;
    if (!c.unitIds.empty()) {
      EXPECT_EQ(s.mmText, UnitGetName(UNIT_MILLIMETRE, UNIT_NAME_LIST)) << c.name;
    }
    if ((c.style & NBXS_AUTOUNIT) && !c.plain) {
      EXPECT_EQ(s.followText, "&Default unit");
    }
    EXPECT_EQ(GetFocus(), nb->m_edit.m_hWnd) << c.name;  // the numbox took the focus
    DestroyWindow(nb->m_hWnd);
  }
}

// A unit chosen in the menu is shown and announced; from then on the
// dialog's SetUnitKind only records the default, until the follow entry
// shows the default again.
TEST_F(MenuTest, ChosenUnitStopsFollowingTheDefaultUntilTheFollowEntry) {
  WNumbox* nb = Inches(NBXS_AUTOUNIT);
  ASSERT_NE(nb, nullptr);
  // Down to "Units", open it (the follow entry selected), down past the
  // separator to inches, then millimetres.
  Open(nb, At(200, 150), {VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_DOWN, VK_RETURN});
  EXPECT_EQ(Codes(), std::vector<int>{NBXN_UNITCHANGE});
  EXPECT_EQ(nb->m_nUnit, UNIT_MILLIMETRE);
  EXPECT_EQ(EditText(nb), "25.400");
  EXPECT_FALSE(nb->m_bFollowDefault);
  Notes().clear();

  EXPECT_TRUE(nb->SetUnitKind(UNIT_CENTIMETRE));
  EXPECT_EQ(nb->m_nUnit, UNIT_MILLIMETRE);
  EXPECT_EQ(nb->m_nDefaultUnit, UNIT_CENTIMETRE);
  Shown s = Open(nb, At(200, 150));
  EXPECT_EQ(s.checked, std::vector<int>{UNIT_MILLIMETRE});

  // The follow entry, first in the submenu.
  Open(nb, At(200, 150), {VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_RETURN});
  EXPECT_EQ(Codes(), std::vector<int>{NBXN_UNITCHANGE});
  EXPECT_EQ(nb->m_nUnit, UNIT_CENTIMETRE);
  EXPECT_TRUE(nb->m_bFollowDefault);
  EXPECT_TRUE(nb->SetUnitKind(UNIT_INCH));
  EXPECT_EQ(nb->m_nUnit, UNIT_INCH);
}

// Choosing the unit already shown and equal to the default keeps the
// numbox following the default when the menu opens next.
TEST_F(MenuTest, MenuOfTheDefaultUnitFollowsAgain) {
  WNumbox* nb = Inches(0);
  ASSERT_NE(nb, nullptr);
  SendMessageA(nb->m_hWnd, WM_COMMAND, UNIT_INCH, 0);
  EXPECT_FALSE(nb->m_bFollowDefault);
  Shown s = Open(nb, At(200, 150));
  EXPECT_EQ(s.checked, std::vector<int>{UNIT_INCH});
  EXPECT_TRUE(nb->m_bFollowDefault);
}

// The unit commands: the length kinds of the menu, kilometres included;
// other ids are no unit commands.
TEST_F(MenuTest, UnitCommands) {
  struct Case {
    UINT id;
    UNIT_KIND shown;  // afterwards
    bool announced;
  } cases[] = {
      {UNIT_MILLIMETRE, UNIT_MILLIMETRE, true}, {UNIT_METRE, UNIT_METRE, true},
      {UNIT_KILOMETRE, UNIT_KILOMETRE, true},   {UNIT_CICERO, UNIT_CICERO, true},
      {UNIT_DIDOT, UNIT_DIDOT, true},           {UNIT_DEGREE, UNIT_INCH, false},
      {UNIT_TENTH_INCH, UNIT_INCH, false},      {UNIT_NUMBER, UNIT_INCH, false},
      {UNIT_WHOLE_NUMBER, UNIT_INCH, false},
  };
  for (const Case& c : cases) {
    WNumbox* nb = Inches(0);
    ASSERT_NE(nb, nullptr);
    SendMessageA(nb->m_hWnd, WM_COMMAND, c.id, 0);
    EXPECT_EQ(nb->m_nUnit, c.shown) << c.id;
    EXPECT_EQ(Codes(), c.announced ? std::vector<int>{NBXN_UNITCHANGE} : std::vector<int>{}) << c.id;
    EXPECT_EQ(nb->m_bFollowDefault, c.announced ? FALSE : TRUE) << c.id;
    DestroyWindow(nb->m_hWnd);
  }
}

// The menu opens at the message's point; for the menu key (0xFFFF) at the
// centre of the edit field, also when the field passes the message on.
TEST_F(MenuTest, WhereTheMenuOpens) {
  WNumbox* nb = Inches(0);
  ASSERT_NE(nb, nullptr);
  RECT e;
  GetWindowRect(nb->m_edit.m_hWnd, &e);
  Shown s = Open(nb, At(200, 150));
  EXPECT_EQ(s.where.left, 200);
  EXPECT_EQ(s.where.top, 150);
  s = Open(nb, At(0xFFFF, 0xFFFF));
  EXPECT_EQ(s.where.left, (e.left + e.right) / 2);
  EXPECT_EQ(s.where.top, (e.top + e.bottom) / 2);
  s = Open(nb, At(0xFFFF, 0xFFFF), {}, nb->m_edit.m_hWnd);
  EXPECT_TRUE(s.opened);
  EXPECT_EQ(s.where.left, (e.left + e.right) / 2);
}

TEST_F(MenuTest, NothingWhileTheMouseIsCaptured) {
  WNumbox* nb = Inches(0);
  ASSERT_NE(nb, nullptr);
  SetCapture(parent_);
  Shown s = Open(nb, At(200, 150));
  EXPECT_FALSE(s.opened);
  ReleaseCapture();
}

// Help from the menu: the parent gets WM_HELP naming the numbox.
TEST_F(MenuTest, HelpGoesToTheParent) {
  WNumbox* nb = Inches(0);
  ASSERT_NE(nb, nullptr);
  Open(nb, At(200, 150), {VK_END, VK_RETURN});  // the last item
  ASSERT_EQ(Helps().size(), 1u);
  EXPECT_EQ(Helps()[0].iContextType, HELPINFO_WINDOW);
  EXPECT_EQ(Helps()[0].iCtrlId, kNumboxId);
  EXPECT_EQ(Helps()[0].hItemHandle, static_cast<HANDLE>(nb->m_hWnd));
  EXPECT_EQ(Helps()[0].cbSize, UINT(sizeof(HELPINFO)));
}

// Options from the menu: the options dialog runs modally over the numbox
// with the resource handle of the UI library, which is put back after;
// its OK stores the entry and commits.
TEST_F(MenuTest, OptionsRunTheOptionsDialog) {
  WNumbox* nb = Inches(0);
  ASSERT_NE(nb, nullptr);
  struct Run {
    HWND dialog = nullptr;
    std::string entry;
    HINSTANCE resources = nullptr;
    int calls = 0;
  } run;
  HeadlessSetIdleHook(
      [](void* context) -> BOOL {
        Run* r = static_cast<Run*>(context);
        HWND active = GetActiveWindow();
        if (r->calls++ == 0 && active && GetDlgItem(active, 108)) {
          r->dialog = active;
          r->resources = AfxGetResourceHandle();
          char text[64] = "";
          GetDlgItemTextA(active, 108, text, int(sizeof text));
          r->entry = text;
          SetDlgItemTextA(active, 108, "4");
          PostMessageA(active, WM_COMMAND, IDOK, 0);
          return TRUE;
        }
        if (active && GetDlgItem(active, 108)) EndDialog(active, IDCANCEL);  // never hangs
        return FALSE;
      },
      &run);
  HINSTANCE before = AfxGetResourceHandle();
  SendMessageA(nb->m_hWnd, WM_COMMAND, ID_NUMBOX_OPTIONS, 0);
  HeadlessSetIdleHook(nullptr, nullptr);
  Pump();
  ASSERT_NE(run.dialog, nullptr);
  EXPECT_FALSE(IsWindow(run.dialog));
  EXPECT_EQ(run.entry, "1.00000");
  EXPECT_EQ(run.resources, WLibGetResourceHandle());
  EXPECT_EQ(AfxGetResourceHandle(), before);
  EXPECT_EQ(nb->m_dValue, 4 * kInch);
  EXPECT_EQ(Codes(), std::vector<int>{NBXN_COMMIT});
}

}  // namespace
}  // namespace nbxspin
