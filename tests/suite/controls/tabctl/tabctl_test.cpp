// The tab control in a dialog of the resource library: registration through
// the UI library's start, range pages and template pages switched by calls,
// keys and clicks, the mnemonic prefix of hidden statics and buttons, and
// the parent's switch notification.
#include "suite/controls/tabctl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/resource/libloader.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/headless.h"
#include "platform/user/vkeys.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "suite/controls/ctlhooks.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/wlib.h"
#include "tests/platform/user/fixture.h"
#include "tests/support/testsupport.h"

namespace {

constexpr WORD kHostTpl = 0x5500;
constexpr WORD kSizePage = 0x5501;    // statics 301 (shown), 303 (hidden), edit 302
constexpr WORD kColourPage = 0x5502;  // check box 311, static 312
constexpr int kTabId = 100;
const HINSTANCE kLibraryInstance = reinterpret_cast<HINSTANCE>(0x5500);

struct Cmd {
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Cmd>& Commands() {
  static std::vector<Cmd> seen;
  return seen;
}

std::vector<WPARAM>& HostKeys() {
  static std::vector<WPARAM> keys;
  return keys;
}

INT_PTR HostProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) Commands().push_back({wParam, lParam});
  if (message == WM_KEYDOWN) HostKeys().push_back(wParam);
  return message == WM_INITDIALOG;
}

struct PageCall {
  HWND parent;
  UINT message;
  LPARAM lParam;
};
std::vector<PageCall>& PageCalls() {
  static std::vector<PageCall> calls;
  return calls;
}
INT_PTR SizePageProc(HWND parent, UINT message, WPARAM, LPARAM lParam) {
  PageCalls().push_back({parent, message, lParam});
  return 1;
}
INT_PTR RefusingPageProc(HWND parent, UINT message, WPARAM, LPARAM lParam) {
  PageCalls().push_back({parent, message, lParam});
  return message == WM_INITDIALOG ? 1 : 0;
}

// The control's own visible bit (the host dialog may itself be hidden).
bool Shown(HWND h) { return (GetWindowLongA(h, GWL_STYLE) & WS_VISIBLE) != 0; }

std::string Text(HWND h) {
  char buf[256] = {};
  GetWindowTextA(h, buf, sizeof buf);
  return buf;
}

class TabCtlTest : public UserTest {
 protected:
  HMODULE library = nullptr;
  HWND dialog = nullptr;
  HWND tab = nullptr;

  void SetUp() override {
    UserTest::SetUp();
    Commands().clear();
    PageCalls().clear();
    HostKeys().clear();
    library = LoadLibraryA(testsupport::ResourceFile());
    ASSERT_NE(library, nullptr);
    RtSetResourceInstance(reinterpret_cast<HINSTANCE>(library));
    RtSetLibraryInstance(kLibraryInstance);
    CtlConnectLibraryHooks();
    ASSERT_TRUE(WLibInit());
    dialog = CreateDialogParamA(reinterpret_cast<HINSTANCE>(library), MAKEINTRESOURCEA(kHostTpl), nullptr, HostProc, 0);
    ASSERT_NE(dialog, nullptr);
    tab = GetDlgItem(dialog, kTabId);
    ASSERT_NE(tab, nullptr);
  }
  void TearDown() override {
    if (dialog) DestroyWindow(dialog);
    while (WLibIsInitialised()) WLibExit();
    WLibSetClassHooks(nullptr);
    RtSetLibraryInstance(nullptr);
    RtSetResourceInstance(nullptr);
    if (library) FreeLibrary(library);
    UserTest::TearDown();
  }
  HWND Item(int id) { return GetDlgItem(dialog, id); }
  // A second tab control in the host whose pages come from templates.
  HWND TemplateTab() {
    HWND t = CreateWindowExA(0, TABCTL_CLASS, "", WS_CHILD | WS_VISIBLE, 10, 10, 300, 200, dialog,
                             reinterpret_cast<HMENU>(UINT_PTR(101)), reinterpret_cast<HINSTANCE>(library), nullptr);
    EXPECT_NE(t, nullptr);
    return t;
  }
  void AddRanges() {
    ASSERT_EQ(TabCtlAddRangePage(tab, 0, 0, 201, 203), 0);
    ASSERT_EQ(TabCtlAddRangePage(tab, 0, 0, 211, 213), 1);
  }
  void Show() {
    ShowWindow(dialog, SW_SHOW);
    UpdateWindow(dialog);
    Pump();
  }
  size_t SwitchCommands(HWND from) {
    size_t n = 0;
    for (const Cmd& c : Commands())
      if (c.lParam == LPARAM(from)) {
        EXPECT_EQ(c.wParam, MAKEWPARAM(GetDlgCtrlID(from), 1));
        ++n;
      }
    return n;
  }
};

TEST_F(TabCtlTest, TheLibraryStartRegistersTheClassUnderTheInstancePassedIn) {
  WNDCLASSA wc{};
  ASSERT_TRUE(GetClassInfoA(kLibraryInstance, TABCTL_CLASS, &wc));
  EXPECT_EQ(wc.hInstance, kLibraryInstance);
  EXPECT_EQ(wc.style, UINT(CS_HREDRAW | CS_VREDRAW));
  EXPECT_EQ(wc.hbrBackground, nullptr);
  // The template of the resource library made the control by its class name.
  char cls[32] = {};
  GetClassNameA(tab, cls, sizeof cls);
  EXPECT_STREQ(cls, TABCTL_CLASS);
  EXPECT_EQ(TabCtlGetCurSel(tab), -1);
  EXPECT_EQ(SendMessageA(tab, WM_GETDLGCODE, 0, 0), LRESULT(DLGC_WANTARROWS | DLGC_BUTTON));

  DestroyWindow(dialog);
  dialog = nullptr;
  while (WLibIsInitialised()) WLibExit();
  EXPECT_FALSE(GetClassInfoA(kLibraryInstance, TABCTL_CLASS, &wc));
}

TEST_F(TabCtlTest, PagesOfOneKindOnly) {
  AddRanges();
  EXPECT_EQ(TabCtlAddTemplatePage(tab, kSizePage, nullptr, 0, 0), -1);
  EXPECT_EQ(TabCtlAddEmptyPage(tab, 0, 0), -1);
  EXPECT_EQ(TabCtlSetPageTemplate(tab, 0, kSizePage), 0);
  EXPECT_EQ(GetDlgItem(dialog, 301), nullptr);  // nothing was built

  HWND t = TemplateTab();
  EXPECT_EQ(TabCtlAddTemplatePage(t, 0, nullptr, 0, 0), -1);  // no template
  ASSERT_EQ(TabCtlAddTemplatePage(t, kSizePage, nullptr, 0, 0), 0);
  EXPECT_EQ(TabCtlAddRangePage(t, 0, 0, 1, 1), -1);
  EXPECT_TRUE(Shown(Item(1)));  // the range was not taken
  DestroyWindow(t);
}

TEST_F(TabCtlTest, RangePagesSwitchAndNotifyAfterTheFirstSelection) {
  AddRanges();
  // Added pages are hidden and disabled at once, their labels prefixed.
  for (int id : {201, 202, 203, 211, 212, 213}) {
    EXPECT_FALSE(Shown(Item(id))) << id;
    EXPECT_FALSE(IsWindowEnabled(Item(id))) << id;
  }
  EXPECT_EQ(Text(Item(201)), "&^  &Width:");
  EXPECT_EQ(Text(Item(203)), "&^  &Clamp");
  EXPECT_EQ(Text(Item(202)), "");  // edits are never touched

  // Out of range: refused, nothing selected.
  for (int bad : {-1, 2, 99}) EXPECT_EQ(TabCtlSelectPage(tab, bad), 0) << bad;
  EXPECT_EQ(TabCtlGetCurSel(tab), -1);

  ASSERT_EQ(TabCtlSelectPage(tab, 0), 1);
  EXPECT_EQ(SwitchCommands(tab), 0u);  // the first selection says nothing
  EXPECT_EQ(TabCtlGetCurSel(tab), 0);
  EXPECT_TRUE(Shown(Item(201)) && IsWindowEnabled(Item(202)));
  EXPECT_EQ(Text(Item(201)), "&Width:");
  EXPECT_EQ(Text(Item(211)), "&^  &Depth:");  // once, not twice

  ASSERT_EQ(TabCtlSelectPage(tab, 1), 1);
  EXPECT_EQ(SwitchCommands(tab), 1u);
  EXPECT_FALSE(Shown(Item(201)));
  EXPECT_FALSE(IsWindowEnabled(Item(203)));
  EXPECT_EQ(Text(Item(201)), "&^  &Width:");
  EXPECT_TRUE(Shown(Item(211)));
  EXPECT_EQ(Text(Item(211)), "&Depth:");
  EXPECT_EQ(Text(Item(213)), "&Round");

  ASSERT_EQ(TabCtlSelectPage(tab, 1), 1);  // the current page: no switch
  EXPECT_EQ(SwitchCommands(tab), 1u);
}

TEST_F(TabCtlTest, ThePrefixGoesOnceAndOnlyOnTextsShorterThan120) {
  struct Case {
    std::string text;
    std::string hidden;
  } cases[] = {
      {"&Width:", "&^  &Width:"},
      {"&^  &Width:", "&^  &Width:"},
      {std::string(119, 'a'), "&^  " + std::string(119, 'a')},
      {std::string(120, 'a'), std::string(120, 'a')},
      {"", "&^  "},
      // A long text of the caller's with the prefix: shown, all of the rest stays.
      {"&^  " + std::string(200, 'b'), "&^  " + std::string(200, 'b')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.size());
    HWND host = CreateDialogParamA(reinterpret_cast<HINSTANCE>(library), MAKEINTRESOURCEA(kHostTpl), nullptr,
                                   HostProc, 0);
    ASSERT_NE(host, nullptr);
    HWND t = GetDlgItem(host, kTabId);
    SetWindowTextA(GetDlgItem(host, 211), c.text.c_str());
    SetWindowTextA(GetDlgItem(host, 213), c.text.c_str());  // a button
    ASSERT_EQ(TabCtlAddRangePage(t, 0, 0, 201, 203), 0);
    ASSERT_EQ(TabCtlAddRangePage(t, 0, 0, 211, 213), 1);
    ASSERT_EQ(TabCtlSelectPage(t, 0), 1);  // strips the hidden ones again
    EXPECT_EQ(Text(GetDlgItem(host, 211)), c.hidden);
    EXPECT_EQ(Text(GetDlgItem(host, 213)), c.hidden);
    ASSERT_EQ(TabCtlSelectPage(t, 1), 1);
    // Shown: the prefix (ours or the caller's) is gone.
    std::string shown = c.hidden.rfind("&^  ", 0) == 0 ? c.hidden.substr(4) : c.hidden;
    EXPECT_EQ(Text(GetDlgItem(host, 211)), shown);
    DestroyWindow(host);
  }
}

TEST_F(TabCtlTest, AClickBeforeTheFirstPaintMeasuresTheTabsFirst) {
  AddRanges();
  // The control has never painted: its tab width is still to be measured.
  SendMessageA(tab, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5000, 5));
  EXPECT_EQ(TabCtlGetCurSel(tab), 1);  // right of the last tab: the last tab
  EXPECT_EQ(SwitchCommands(tab), 0u);
  SendMessageA(tab, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(1, 5));
  EXPECT_EQ(TabCtlGetCurSel(tab), 0);
  EXPECT_EQ(SwitchCommands(tab), 1u);
}

TEST_F(TabCtlTest, ScriptedClicksAndKeysAfterThePaint) {
  AddRanges();
  Show();
  // The first paint selected the first page and took the focus.
  EXPECT_EQ(TabCtlGetCurSel(tab), 0);
  EXPECT_EQ(GetFocus(), tab);
  EXPECT_EQ(SwitchCommands(tab), 0u);

  // A scripted click on the second tab; below the strip the mouse passes
  // to the page controls.
  RECT client{};
  GetClientRect(tab, &client);
  int width = 0;
  for (int x = 1; x < client.right; ++x) {
    POINT p{x, 5};
    ClientToScreen(tab, &p);
    if (SendMessageA(tab, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)) != HTCLIENT) {
      width = (x - 1) / 2;
      break;
    }
  }
  ASSERT_GT(width, 0);
  POINT below{5, client.bottom - 5};
  ClientToScreen(tab, &below);
  EXPECT_EQ(SendMessageA(tab, WM_NCHITTEST, 0, MAKELPARAM(below.x, below.y)), LRESULT(HTTRANSPARENT));
  POINT second{width + width / 2, 5};
  ClientToScreen(tab, &second);
  HeadlessClick(second.x, second.y);
  Pump();
  EXPECT_EQ(TabCtlGetCurSel(tab), 1);
  EXPECT_EQ(SwitchCommands(tab), 1u);

  // Keys stop at both ends.
  struct Case {
    UINT vk;
    int expect;
  } keys[] = {{VK_RIGHT, 1}, {VK_DOWN, 1}, {VK_LEFT, 0}, {VK_UP, 0}, {VK_LEFT, 0}, {VK_RIGHT, 1}};
  for (const Case& k : keys) {
    SendMessageA(tab, WM_KEYDOWN, k.vk, 0);
    EXPECT_EQ(TabCtlGetCurSel(tab), k.expect) << k.vk;
  }
  EXPECT_EQ(SwitchCommands(tab), 3u);  // 1 -> 0 and 0 -> 1 by keys
}

TEST_F(TabCtlTest, AControlWithoutPagesPaintsAndRefusesSelections) {
  Show();
  EXPECT_EQ(TabCtlGetCurSel(tab), -1);
  SendMessageA(tab, WM_KEYDOWN, VK_RIGHT, 0);
  SendMessageA(tab, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(40, 5));
  EXPECT_EQ(TabCtlSelectPage(tab, 0), 0);
  EXPECT_EQ(TabCtlGetCurSel(tab), -1);
  // Calls on a window that is no tab control answer their failure.
  EXPECT_EQ(TabCtlSelectPage(dialog, 0), 0);
  EXPECT_EQ(TabCtlGetCurSel(Item(201)), -1);
  EXPECT_EQ(TabCtlAddRangePage(dialog, 0, 0, 1, 2), -1);
}

TEST_F(TabCtlTest, TemplatePagesBuildTheirControlsAndKeepTheirOwnStates) {
  HWND t = TemplateTab();
  ASSERT_EQ(TabCtlAddTemplatePage(t, kSizePage, SizePageProc, 0, 77), 0);
  ASSERT_EQ(TabCtlAddTemplatePage(t, kColourPage, RefusingPageProc, 0, 78), 1);
  // Each procedure saw WM_INITDIALOG with its value and the parent.
  ASSERT_EQ(PageCalls().size(), 2u);
  EXPECT_EQ(PageCalls()[0].parent, dialog);
  EXPECT_EQ(PageCalls()[0].message, UINT(WM_INITDIALOG));
  EXPECT_EQ(PageCalls()[0].lParam, 77);
  EXPECT_EQ(PageCalls()[1].lParam, 78);

  HWND width = Item(301), hidden = Item(303), red = Item(311), green = Item(312);
  ASSERT_TRUE(width && Item(302) && hidden && red && green);
  EXPECT_EQ(GetParent(width), dialog);
  // Below the strip of the control, none shown before a selection.
  RECT tr{}, wr{};
  GetWindowRect(t, &tr);
  GetWindowRect(width, &wr);
  EXPECT_GT(wr.top, tr.top);
  EXPECT_FALSE(Shown(width));

  ASSERT_EQ(TabCtlSelectPage(t, 0), 1);
  EXPECT_TRUE(Shown(width));
  EXPECT_FALSE(Shown(hidden));  // its template marks it invisible
  EXPECT_FALSE(Shown(red));
  EXPECT_EQ(Text(red), "&^  &Red");
  EXPECT_EQ(Text(green), "&^  &Green");  // a class named by its text

  // A control the owner hid itself stays so across switches.
  EnableWindow(Item(302), FALSE);
  ASSERT_EQ(TabCtlSelectPage(t, 1), 1);
  EXPECT_EQ(SwitchCommands(t), 1u);
  EXPECT_TRUE(Shown(red));
  EXPECT_EQ(Text(red), "&Red");
  EXPECT_EQ(Text(width), "&^  &Width:");
  EXPECT_EQ(TabCtlKeepHidden(t, kColourPage, green), 1);
  EXPECT_FALSE(Shown(green));  // its page is current: it goes at once
  EXPECT_EQ(TabCtlKeepHidden(t, 0x55FF, red), 1);  // no such page: nothing
  ASSERT_EQ(TabCtlSelectPage(t, 0), 1);
  EXPECT_FALSE(IsWindowEnabled(Item(302)));  // its own state came back
  EXPECT_TRUE(IsWindowEnabled(width));
  ASSERT_EQ(TabCtlSelectPage(t, 1), 1);
  EXPECT_TRUE(Shown(red));
  EXPECT_FALSE(Shown(green));

  // The procedures: the current one, and all of them ANDed.
  PageCalls().clear();
  EXPECT_EQ(TabCtlCallPageProc(t, WM_USER, 0, 5), 0);  // page 1 refuses
  ASSERT_EQ(PageCalls().size(), 1u);
  EXPECT_EQ(TabCtlBroadcast(t, WM_USER, 0, 6), 0);
  EXPECT_EQ(PageCalls().size(), 3u);
  EXPECT_EQ(TabCtlBroadcast(tab, WM_USER, 0, 0), 1);  // no pages: 1

  // Emptying a page destroys its controls and keeps its tab.
  EXPECT_EQ(TabCtlDestroyPage(t, 0), 1);
  EXPECT_FALSE(IsWindow(width));
  EXPECT_EQ(TabCtlDestroyPage(t, 0), 0);  // no template any more
  EXPECT_EQ(TabCtlSetPageFont(t, 0), 0);
  EXPECT_EQ(TabCtlSetPageFont(t, 1), 1);
  EXPECT_EQ(TabCtlSetPageTemplate(t, 0, kSizePage), 1);
  ASSERT_NE(Item(301), nullptr);
  EXPECT_FALSE(Shown(Item(301)));  // page 1 is current
  ASSERT_EQ(TabCtlSelectPage(t, 0), 1);
  EXPECT_TRUE(Shown(Item(301)));
  EXPECT_EQ(Text(Item(301)), "&Width:");
  EXPECT_EQ(TabCtlDestroyPage(t, 0), 1);
  EXPECT_EQ(TabCtlSetPageTemplate(t, 0, kSizePage), 1);
  EXPECT_TRUE(Shown(Item(301)));  // the current page shows its new controls at once
  EXPECT_FALSE(Shown(Item(303)));
  EXPECT_EQ(TabCtlSetPageTemplate(t, 2, kSizePage), 0);
  EXPECT_EQ(TabCtlSelectPage(t, 2), 0);
  DestroyWindow(t);
}

TEST_F(TabCtlTest, EmptyPagesTakeTheirTemplateLater) {
  HWND t = TemplateTab();
  ASSERT_EQ(TabCtlAddEmptyPage(t, 0, 0), 0);
  ASSERT_EQ(TabCtlAddEmptyPage(t, 0, 0), 1);
  EXPECT_EQ(TabCtlSetPageTemplate(t, 1, 0), 0);
  EXPECT_EQ(TabCtlSetPageTemplate(t, 1, kColourPage), 1);
  ASSERT_NE(Item(311), nullptr);
  EXPECT_FALSE(Shown(Item(311)));  // not the current page
  EXPECT_EQ(Text(Item(311)), "&^  &Red");
  ASSERT_EQ(TabCtlSelectPage(t, 0), 1);
  EXPECT_FALSE(Shown(Item(311)));
  ASSERT_EQ(TabCtlSelectPage(t, 1), 1);
  EXPECT_TRUE(Shown(Item(311)));
  // The painted control draws without a label on the empty tab.
  ShowWindow(dialog, SW_SHOW);
  UpdateWindow(dialog);
  Pump();
  EXPECT_EQ(TabCtlGetCurSel(t), 1);
  DestroyWindow(t);
}

TEST_F(TabCtlTest, TheCurrentTabStandsTallerAndMovesWithTheSelection) {
  AddRanges();
  Show();
  ASSERT_EQ(TabCtlGetCurSel(tab), 0);
  // The strip's width tells the tab width: two tabs and a pixel.
  int stripRight = 0;
  for (int x = 1; x < 400; ++x) {
    POINT p{x, 5};
    ClientToScreen(tab, &p);
    if (SendMessageA(tab, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)) != HTCLIENT) {
      stripRight = x;
      break;
    }
  }
  const int w = (stripRight - 1) / 2;
  ASSERT_GT(w, 6);
  const COLORREF black = RGB(0, 0, 0);
  auto topEdges = [&](int tabIndex) {
    const int mid = tabIndex * w + w / 2;
    return std::make_pair(PixelAt(tab, mid, 0) == black, PixelAt(tab, mid, 2) == black);
  };
  EXPECT_EQ(topEdges(0), std::make_pair(true, false));  // current: top edge at 0
  EXPECT_EQ(topEdges(1), std::make_pair(false, true));  // the others at 2
  SendMessageA(tab, WM_KEYDOWN, VK_RIGHT, 0);
  Pump();
  EXPECT_EQ(topEdges(0), std::make_pair(false, true));
  EXPECT_EQ(topEdges(1), std::make_pair(true, false));
}

TEST_F(TabCtlTest, FixedMetricsPlaceTheTabsAndTheTemplateControls) {
  HWND t = TemplateTab();
  ASSERT_EQ(TabCtlSetMetrics(reinterpret_cast<HINSTANCE>(library), t, 50, 20), 1);
  ASSERT_EQ(TabCtlAddTemplatePage(t, kSizePage, nullptr, 0, 0), 0);
  ASSERT_EQ(TabCtlAddTemplatePage(t, kColourPage, nullptr, 0, 0), 1);
  // Items sit below the strip: the control's corner, the tab height, then
  // the item's own position in the parent's dialog units.
  RECT expect{6, 6, 46, 15};
  MapDialogRect(dialog, &expect);
  RECT own{}, item{};
  GetWindowRect(t, &own);
  GetWindowRect(Item(301), &item);
  EXPECT_EQ(item.left - own.left, expect.left);
  EXPECT_EQ(item.top - own.top, 20 + expect.top);
  EXPECT_EQ(item.right - item.left, expect.right - expect.left);
  // Tabs of 50 pixels: x 49 is the first, 50 the second, far right the last.
  struct Case {
    int x;
    int tab;
  } clicks[] = {{49, 0}, {50, 1}, {99, 1}, {0, 0}, {3000, 1}};
  for (const Case& c : clicks) {
    SendMessageA(t, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.x, 5));
    EXPECT_EQ(TabCtlGetCurSel(t), c.tab) << c.x;
  }
  // Enter and Esc go to the parent, with the focus.
  SetFocus(t);
  EXPECT_EQ(SendMessageA(t, WM_KEYDOWN, VK_ESCAPE, 0), 0);
  EXPECT_EQ(SendMessageA(t, WM_KEYDOWN, VK_RETURN, 0), 0);
  EXPECT_EQ(HostKeys(), (std::vector<WPARAM>{VK_ESCAPE, VK_RETURN}));
  EXPECT_NE(GetFocus(), t);
  EXPECT_EQ(TabCtlGetCurSel(t), 1);
  // The font it is given is the one it answers.
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
  SendMessageA(t, WM_SETFONT, WPARAM(font), 0);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(t, WM_GETFONT, 0, 0)), font);
  DestroyWindow(t);
}

}  // namespace
