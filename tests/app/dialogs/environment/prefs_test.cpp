// The property tab dialog with the preferences page and the workshop
// options page: undo levels, option check boxes, numbox ranges, the
// workshop radios and Cancel, the remembered tab.
#include "app/dialogs/proptabdlg.h"

#include <cstring>
#include <functional>
#include <map>
#include <regex>
#include <string>

#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/headless.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "scene/prefs.h"
#include "scene/undo.h"
#include "suite/controls/nbxapi.h"
#include "suite/controls/numbox.h"
#include "suite/controls/units.h"
#include "tests/app/dialogs/libraries/libscene.h"

namespace {

// Control ids passed to the page's onDialogControl hook, in call order. It is a global because the
// hook is a plain function pointer, so the recording lambda cannot capture the fixture.
std::vector<int32_t> gHandled;

class PropTabTest : public LibSceneTest {
 protected:
  void SetUp() override {
    LibSceneTest::SetUp();
    ASSERT_NE(NumboxRegister(), 0);
    // The preferences file of the test stays in its scratch folder.
    PrefsSetFileName(dir_.file("test.prf").c_str());
    // The preferences block can already exist from an earlier test, so it is made only when
    // missing; PrefsSetDefaults below then gives each test the same starting values.
    if (!PrefsBytes()) {
      OSErr status = 0;
      PrefsInit(&status);
    }
    ASSERT_NE(PrefsBytes(), nullptr);
    PrefsSetDefaults();
    gHandled.clear();
    gPrefsPageHooks = PrefsPageHooks{};
    gPrefsPageHooks.onDialogControl = [](int32_t control, uint8_t*) { gHandled.push_back(control); };
    gShopOptionsHooks = ShopOptionsHooks{};
    *ShopOptionsOwnSettings() = ShopSettingsRecord{0x10, 20, 0};
    *ShopOptionsOwnSides() = 6;
    // A static member that outlives each dialog, so without this reset the tab chosen in one test
    // would decide where the next one opens.
    CPropTabDlg::sRememberedTab = 0;
  }
  void TearDown() override {
    gPrefsPageHooks = PrefsPageHooks{};
    gShopOptionsHooks = ShopOptionsHooks{};
    UndoReset();
    NumboxUnregister();
    LibSceneTest::TearDown();
  }
  // Puts one entry with empty callbacks and no data into the history, just enough for UndoCanUndo
  // to answer non-zero.
  static void PushUndo() {
    UndoPush([](void*, int16_t) {}, nullptr, [](void*) {}, nullptr, 1);
  }
  // Runs the dialog to its end with one step inside the modal loop. The closing command is posted,
  // not sent, so it is handled after the step has returned; IDOK stores what the step changed,
  // IDCANCEL drops it.
  intptr_t Run(CPropTabDlg& dialog, std::function<void(HWND)> step, UINT end = IDOK) {
    Steps({[&, step, end](HWND d) {
      step(d);
      PostMessageA(d, WM_COMMAND, end, 0);
    }});
    return dialog.DoModal();
  }
};

TEST_F(PropTabTest, UndoLevelsChangeEmptiesTheHistoryAndTheSameValueKeepsIt) {
  PrefsSetUndoLevels(4);
  // The first pass goes from 4 to 6 and must empty the history; the second finds 6 already stored,
  // so the entry pushed for it must survive.
  for (int levels : {6, 6}) {
    PushUndo();
    ASSERT_NE(UndoCanUndo(), 0);
    // Has to be read before the dialog runs, because OK stores the new value and the comparison
    // would then be false on both passes.
    const bool changes = PrefsGetUndoLevels() != levels;
    CPropTabDlg dialog(-1, nullptr);
    Run(dialog, [&](HWND) { NbxSetValue(dialog.PrefsPage()->m_hWnd, IDC_PREFS_UNDO, levels, UNIT_NUMBER); });
    EXPECT_EQ(PrefsGetUndoLevels(), levels);
    EXPECT_EQ(UndoCanUndo() == 0, changes) << levels;
  }
  EXPECT_TRUE(gHandled.empty());  // no check box differed
}

TEST_F(PropTabTest, DifferingCheckBoxesRunTheirControlHandling) {
  CPropTabDlg dialog(-1, nullptr);
  Run(dialog, [&](HWND) {
    HWND page = dialog.PrefsPage()->m_hWnd;
    // Flips each box whatever its default is, so every one of the four differs from the stored
    // preference when OK compares them.
    for (int id : {IDC_PREFS_OPTION_40000, IDC_PREFS_OPTION_80000, IDC_PREFS_RELEASE_TOOL, IDC_PREFS_KEEP_PLACES})
      CheckDlgButton(page, id, IsDlgButtonChecked(page, id) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
  });
  // Comparing the whole vector checks the order of the calls too, and that no other control was
  // handled.
  EXPECT_EQ(gHandled, (std::vector<int32_t>{22, 23, 16, 8}));
}

// The page's words say what each control does: no "Option 1" or "Edit A"
// stand-ins; the duplicate offsets and the view switches are named.
TEST_F(PropTabTest, ThePagesLabelsNameWhatTheyChange) {
  CPropTabDlg dialog(-1, nullptr);
  // Filled while the dialog is up, since the windows are gone once DoModal returns. A control that
  // is missing later reads as an empty string from the map and fails its comparison.
  std::map<int, std::string> texts;
  Run(dialog, [&](HWND) {
    HWND page = dialog.PrefsPage()->m_hWnd;
    for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      char text[256] = "";
      GetWindowTextA(c, text, sizeof text);
      texts[GetDlgCtrlID(c)] = text;
    }
  });
  for (const auto& [id, text] : texts) {
    SCOPED_TRACE(id);
    // The pattern allows an access key mark before the word or before the character: "&Option 1"
    // and "Edit &A" match, "Edit name" does not.
    EXPECT_EQ(std::regex_search(text, std::regex("^&?(Option|Edit) &?[0-9A-C]")), false) << text;
  }
  EXPECT_EQ(texts[IDC_PREFS_OPTION_40000], "Show view &icons");
  EXPECT_EQ(texts[IDC_PREFS_OPTION_80000], "Show view &title bars");
  EXPECT_EQ(texts[IDC_PREFS_OPTION_8000], "&Dither new views");
  EXPECT_EQ(texts[1202], "Copy offset &X:");
  EXPECT_EQ(texts[1203], "Copy offset &Y:");
  EXPECT_EQ(texts[1204], "Copy offset &Z:");
}

TEST_F(PropTabTest, NumboxesKeepTheirRanges) {
  // Undo levels stay within 1 to 99: 0 is raised to 1 and 100 lowered to 99. The edit boxes stop
  // at -100 and 100, and the last case shows that the limit itself is accepted.
  struct Case {
    int id;
    double tried, kept;
  } cases[] = {{IDC_PREFS_UNDO, 0, 1}, {IDC_PREFS_UNDO, 100, 99}, {IDC_PREFS_EDIT_A, -101, -100},
               {IDC_PREFS_EDIT_B, 101, 100}, {IDC_PREFS_EDIT_C, -100, -100}};
  CPropTabDlg dialog(-1, nullptr);
  std::vector<double> seen;
  Run(
      dialog,
      [&](HWND) {
        HWND page = dialog.PrefsPage()->m_hWnd;
        for (const Case& c : cases) {
          // Each value is read back at once, because the two undo cases use the same box and the
          // second would overwrite the first.
          NbxSetValue(page, c.id, c.tried, UNIT_NUMBER);
          seen.push_back(NbxGetValue(page, c.id, UNIT_NUMBER));
        }
      },
      IDCANCEL);
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], cases[i].kept) << cases[i].id;
}

TEST_F(PropTabTest, WorkshopRadioThenCancelLeavesTheFlagAndSidesAreBounded) {
  CPropTabDlg dialog(kPropTabShopMode, nullptr);
  uint32_t during = 0;
  std::vector<double> sides;
  std::vector<std::string> choices;
  Run(
      dialog,
      [&](HWND) {
        HWND page = dialog.ShopPage()->m_hWnd;
        // Sent, not posted, so the page has handled the click before the flags are read on the
        // next line.
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_SHOP_BIT10_OFF, BN_CLICKED), 0);
        during = ShopOptionsOwnSettings()->flags;
        for (double n : {2.0, 3.0, 99.0}) {
          NbxSetValue(page, IDC_SHOP_SIDES, n, UNIT_NUMBER);
          sides.push_back(NbxGetValue(page, IDC_SHOP_SIDES, UNIT_NUMBER));
        }
        for (int i = 0; i < int(SendDlgItemMessageA(page, IDC_SHOP_CHOICE, CB_GETCOUNT, 0, 0)); ++i) {
          char text[64] = "";
          SendDlgItemMessageA(page, IDC_SHOP_CHOICE, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
          choices.push_back(text);
        }
      },
      IDCANCEL);
  // The radio writes straight into the settings: SetUp's 0x10 is gone while the dialog is open,
  // and Cancel has to put it back.
  EXPECT_EQ(during & 0x10u, 0u);
  EXPECT_EQ(ShopOptionsOwnSettings()->flags & 0x10u, 0x10u);
  // 2 is raised to the minimum of 3, while 99 is kept. The stored count is still 6 after Cancel
  // although the box last held 99.
  EXPECT_EQ(sides, (std::vector<double>{3, 3, 99}));
  EXPECT_EQ(choices.size(), 4u);
  EXPECT_EQ(*ShopOptionsOwnSides(), 6);
}

TEST_F(PropTabTest, RememberedIndexBeyondThePageOpensOnZeroAndModeChoosesThePage) {
  CPropTabDlg::sRememberedTab = 2;
  // The mode picks the page in the constructor, so the page pointers can be checked before the
  // dialog runs.
  CPropTabDlg prefs(-1, nullptr);
  EXPECT_NE(prefs.PrefsPage(), nullptr);
  EXPECT_EQ(prefs.ShopPage(), nullptr);
  // Starts at a value no check expects, so a step that did not run cannot pass for tab 0.
  LRESULT selected = -1;
  Run(prefs, [&](HWND d) { selected = SendDlgItemMessageA(d, IDC_PROP_TAB_TABS, TCM_GETCURSEL, 0, 0); }, IDCANCEL);
  EXPECT_EQ(selected, 0);
  // The index is corrected in the static too, even though the dialog was cancelled.
  EXPECT_EQ(CPropTabDlg::sRememberedTab, 0);
  CPropTabDlg shop(kPropTabShopMode, nullptr);
  EXPECT_EQ(shop.PrefsPage(), nullptr);
  EXPECT_NE(shop.ShopPage(), nullptr);
}

}  // namespace
