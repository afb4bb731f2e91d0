// The library's property page and sheet: the button mask (modeless sheets
// too), OK and Apply with a page that refuses to be left, the page callback
// and its template module, broadcasts, finding pages by class and the
// page's help.
#include "suite/ui/propsheet.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/resource/resformat.h"
#include "platform/user/vkeys.h"
#include "tests/platform/user/dialogs/dlgwriter.h"
#include "tests/suite/ui/props/propsfixture.h"

namespace {

// A page that records the WM_COMMANDs it gets and answers them with
// `answer`, and can refuse to be left.
class RecPage : public WPropertyPage {
  DECLARE_DYNAMIC(RecPage)

 public:
  explicit RecPage(UINT id) : WPropertyPage(id) {}
  bool refuseLeave = false;
  LRESULT answer = 1;
  std::vector<UINT> commands;
  int inits = 0;
  BOOL OnKillActive() override { return refuseLeave ? FALSE : WPropertyPage::OnKillActive(); }
  BOOL OnInitDialog() override {
    ++inits;
    return WPropertyPage::OnInitDialog();
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == ID_APPLY_NOW)) {
      commands.push_back(LOWORD(wParam));
      return answer;
    }
    return WPropertyPage::WindowProc(message, wParam, lParam);
  }
};
IMPLEMENT_DYNAMIC(RecPage, WPropertyPage)

class OtherPage : public WPropertyPage {
  DECLARE_DYNAMIC(OtherPage)

 public:
  explicit OtherPage(UINT id) : WPropertyPage(id) {}
};
IMPLEMENT_DYNAMIC(OtherPage, WPropertyPage)

class PropertySheetTest : public PropsTest {};

bool Visible(const CWnd& sheet, int id) {
  HWND b = GetDlgItem(sheet.m_hWnd, id);
  return b && IsWindowVisible(b);
}

TEST_F(PropertySheetTest, TheButtonMaskChoosesTheButtonsOfModalAndModelessSheets) {
  struct Case {
    int mask;
    bool modeless;
  };
  for (Case c : {Case{15, false}, Case{0, false}, Case{5, false}, Case{15, true}, Case{0, true}, Case{10, true}}) {
    SCOPED_TRACE("mask " + std::to_string(c.mask) + (c.modeless ? " modeless" : " modal"));
    RecPage page(kPageAlpha);
    WPropertySheet sheet("Mask", &owner);
    EXPECT_EQ(sheet.GetButtons(), 15);
    sheet.SetButtons(c.mask);
    sheet.AddPage(&page);
    auto check = [&] {
      EXPECT_EQ(Visible(sheet, IDOK), (c.mask & 1) != 0);
      EXPECT_EQ(Visible(sheet, IDCANCEL), (c.mask & 2) != 0);
      EXPECT_EQ(Visible(sheet, ID_HELP), (c.mask & 4) != 0);
      EXPECT_EQ(Visible(sheet, ID_APPLY_NOW), (c.mask & 8) != 0);
      // The sheet keeps room for the button row below the tab row.
      RECT tab, client;
      GetWindowRect(sheet.GetTabControl()->m_hWnd, &tab);
      sheet.GetClientRect(&client);
      POINT bottom{0, client.bottom};
      sheet.ClientToScreen(&bottom);
      EXPECT_GT(bottom.y - tab.bottom, 20);
    };
    if (c.modeless) {
      ASSERT_TRUE(sheet.Create(&owner));
      EXPECT_TRUE(sheet.m_bModeless);
      check();
      sheet.DestroyWindow();
    } else {
      steps() = {[&] {
        check();
        sheet.EndDialog(IDCANCEL);
      }};
      next() = 0;
      EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    }
  }
}

TEST_F(PropertySheetTest, OkAndApplyWithARefusingPageSendNothing) {
  RecPage refusing(kPageAlpha), other(kPageBeta);
  refusing.refuseLeave = true;
  WPropertySheet sheet("Refuse", &owner);
  sheet.AddPage(&refusing);
  sheet.AddPage(&other);
  ASSERT_TRUE(sheet.Create(&owner));
  ASSERT_TRUE(sheet.SetActivePage(1) == FALSE);  // the page refuses to be left
  EXPECT_EQ(sheet.SendMessage(WM_COMMAND, IDOK), 0);
  EXPECT_EQ(sheet.SendMessage(WM_COMMAND, ID_APPLY_NOW), 0);
  EXPECT_TRUE(refusing.commands.empty());
  EXPECT_TRUE(other.commands.empty());
  EXPECT_TRUE(IsWindow(sheet.m_hWnd));
  sheet.DestroyWindow();
}

TEST_F(PropertySheetTest, ModelessOkAndApplyAnswerTheAndOfThePages) {
  struct Case {
    LRESULT first, second;
    LRESULT expected;
  };
  for (Case c : {Case{1, 1, 1}, Case{1, 0, 0}, Case{3, 1, 1}, Case{2, 1, 0}}) {
    RecPage a(kPageAlpha), b(kPageBeta);
    a.answer = c.first;
    b.answer = c.second;
    WPropertySheet sheet("And", &owner);
    sheet.AddPage(&a);
    sheet.AddPage(&b);
    ASSERT_TRUE(sheet.Create(&owner));
    ASSERT_TRUE(sheet.SetActivePage(1));  // both pages have windows now
    EXPECT_EQ(sheet.SendMessage(WM_COMMAND, IDOK), c.expected);
    EXPECT_EQ(sheet.SendMessage(WM_COMMAND, ID_APPLY_NOW), c.expected);
    EXPECT_EQ(a.commands, (std::vector<UINT>{IDOK, ID_APPLY_NOW}));
    EXPECT_EQ(b.commands, (std::vector<UINT>{IDOK, ID_APPLY_NOW}));
    // A modeless sheet stays after OK.
    EXPECT_TRUE(IsWindow(sheet.m_hWnd));
    sheet.DestroyWindow();
  }
}

TEST_F(PropertySheetTest, ModalOkBroadcastsAndEnds) {
  RecPage a(kPageAlpha), b(kPageBeta);
  WPropertySheet sheet("Modal", &owner);
  sheet.AddPage(&a);
  sheet.AddPage(&b);
  steps() = {[&] {
    RECT r;
    GetWindowRect(GetDlgItem(sheet.m_hWnd, IDOK), &r);
    HeadlessClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }};
  EXPECT_EQ(sheet.DoModal(), IDOK);
  // Only the page that was shown has a window to send to.
  EXPECT_EQ(a.commands, (std::vector<UINT>{IDOK}));
  EXPECT_TRUE(b.commands.empty());
}

TEST_F(PropertySheetTest, BroadcastAndsWhereTabbedDialogsDo) {
  RecPage a(kPageAlpha), b(kPageBeta), never(kPageAlpha);
  WPropertySheet sheet("Broadcast", &owner);
  sheet.AddPage(&a);
  sheet.AddPage(&b);
  sheet.AddPage(&never);
  ASSERT_TRUE(sheet.Create(&owner));
  ASSERT_TRUE(sheet.SetActivePage(1));
  a.answer = 1;
  b.answer = 0;
  EXPECT_EQ(sheet.BroadcastToPages(WM_COMMAND, IDOK, 0), 0);
  b.answer = 1;
  EXPECT_EQ(sheet.BroadcastToPages(WM_COMMAND, IDOK, 0), 1);
  EXPECT_EQ(never.commands.size(), 0u);  // no window, nothing sent
  EXPECT_EQ(a.commands.size(), 2u);
  // A message outside the ANDed ones answers 0 although the pages were asked.
  EXPECT_EQ(sheet.BroadcastToPages(WM_GETDLGCODE, 0, 0), 0);
  // The library's private range is ANDed: a page's dialog default is 0.
  EXPECT_EQ(sheet.BroadcastToPages(0x5001, 0, 0), 0);
  sheet.DestroyWindow();
}

TEST_F(PropertySheetTest, FindPageByClassWritesTheMatchOrTheLastPage) {
  WPropertySheet sheet("Find", &owner);
  CPropertyPage* found = reinterpret_cast<CPropertyPage*>(1);
  EXPECT_FALSE(sheet.FindPageByClass(RUNTIME_CLASS(RecPage), &found));
  EXPECT_EQ(found, nullptr);
  RecPage a(kPageAlpha);
  OtherPage b(kPageBeta);
  WPropertyPage c(kPageAlpha);
  sheet.AddPage(&a);
  sheet.AddPage(&b);
  sheet.AddPage(&c);
  EXPECT_TRUE(sheet.FindPageByClass(RUNTIME_CLASS(OtherPage), &found));
  EXPECT_EQ(found, &b);
  // Exactly that class: a base class does not match a derived page.
  EXPECT_TRUE(sheet.FindPageByClass(RUNTIME_CLASS(WPropertyPage), &found));
  EXPECT_EQ(found, &c);
  EXPECT_FALSE(sheet.FindPageByClass(RUNTIME_CLASS(CPropertyPage), &found));
  EXPECT_EQ(found, &c);
}

// The page callback.
std::map<UINT, LONG> g_callbackAnswers;
HINSTANCE g_templateModule = nullptr;
int g_moduleAsks = 0;
LONG PageCallback(HWND hWnd, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_ROLLUP_TEMPLATEMODULE) {
    EXPECT_EQ(hWnd, nullptr);
    ++g_moduleAsks;
    if (g_templateModule) *reinterpret_cast<HINSTANCE*>(lParam) = g_templateModule;
    return 0;
  }
  auto it = g_callbackAnswers.find(message);
  return it == g_callbackAnswers.end() ? 0 : it->second;
}

TEST_F(PropertySheetTest, ACallbackAnsweringZeroToInitDialogGetsASecondDefaultPass) {
  struct Case {
    bool withCallback;
    LONG answer;
    int inits;
  };
  for (Case c : {Case{false, 0, 1}, Case{true, 0, 2}, Case{true, 1, 1}}) {
    SCOPED_TRACE(std::to_string(c.withCallback) + "/" + std::to_string(c.answer));
    g_callbackAnswers = {{WM_INITDIALOG, c.answer}};
    g_templateModule = nullptr;
    RecPage page(kPageAlpha);
    BOOL made = c.withCallback ? page.Create(kPageAlpha, &owner, PageCallback) : page.Create(kPageAlpha, &owner);
    ASSERT_TRUE(made);
    EXPECT_EQ(page.inits, c.inits);
    EXPECT_EQ(page.m_nIDHelp, UINT(kPageAlpha));
    EXPECT_EQ(GetParent(page.m_hWnd), owner.m_hWnd);
    page.DestroyWindow();
  }
  // Other messages: the callback's non-zero answer is the result, a 0 the
  // default's.
  g_callbackAnswers = {{WM_APP + 3, 7}};
  RecPage page(kPageAlpha);
  ASSERT_TRUE(page.Create(kPageAlpha, &owner, PageCallback));
  EXPECT_EQ(page.SendMessage(WM_APP + 3), 7);
  // (The template's caption "Alpha" is the page's text.)
  EXPECT_EQ(page.SendMessage(WM_GETTEXTLENGTH), 5);
  page.DestroyWindow();
}

TEST_F(PropertySheetTest, TheCallbackNamesTheTemplateModule) {
  // A module of its own holding a template the resource library lacks.
  constexpr WORD kOwnTemplate = 0x7301;
  std::vector<BYTE> tpl = MakeTemplate(WS_CHILD | DS_SETFONT, 0, 0, 80, 30, "Own", {});
  constexpr WORD kOwnPopup = 0x7302;
  std::vector<BYTE> popup = MakeTemplate(WS_POPUP | WS_CAPTION | DS_SETFONT, 0, 0, 80, 30, "Own popup", {});
  std::vector<resfile::Item> items{{5, kOwnTemplate, 0, std::vector<uint8_t>(tpl.begin(), tpl.end())},
                                   {5, kOwnPopup, 0, std::vector<uint8_t>(popup.begin(), popup.end())}};
  std::vector<uint8_t> image;
  std::string why;
  ASSERT_TRUE(resfile::Build(items, &image, &why)) << why;
  testsupport::ScratchDir dir;
  std::string path = dir.file("own.dll");
  testsupport::WriteFileBytes(path, std::string(image.begin(), image.end()));
  HINSTANCE own = LoadLibraryA(path.c_str());
  ASSERT_NE(own, nullptr);

  g_callbackAnswers.clear();
  g_moduleAsks = 0;
  WPropertyPage page(kOwnTemplate);
  EXPECT_EQ(page.GetResourceInstance(), nullptr);  // no callback: the library's handle
  EXPECT_EQ(page.GetTemplateInstance(), AfxGetResourceHandle());
  page.SetCallback(PageCallback);
  g_templateModule = own;
  EXPECT_EQ(page.GetResourceInstance(), own);
  // Made in a sheet from the module the callback names.
  WPropertySheet sheet("Module", &owner);
  sheet.AddPage(&page);
  ASSERT_TRUE(sheet.Create(&owner));
  EXPECT_NE(page.m_hWnd, nullptr);
  EXPECT_GE(g_moduleAsks, 2);
  sheet.DestroyWindow();
  // A modal run takes its template from there too.
  WPropertyPage modal(kOwnPopup);
  modal.SetCallback(PageCallback);
  HeadlessKeyPress(VK_ESCAPE);
  EXPECT_EQ(modal.DoModal(), IDCANCEL);
  modal.SetCallback(nullptr);
  EXPECT_EQ(modal.DoModal(), -1);  // not in the library
  // A callback that names no module leaves the library's handle.
  g_templateModule = nullptr;
  EXPECT_EQ(page.GetResourceInstance(), nullptr);
  EXPECT_FALSE(page.Create(kOwnTemplate, &owner));
  FreeLibrary(own);
}

TEST_F(PropertySheetTest, PageHelpUsesTheTemplatesTableAndNeedsTheApplication) {
  WPropertyPage page(kPageAlpha);
  ASSERT_TRUE(page.Create(kPageAlpha, &owner));
  HWND edit = GetDlgItem(page.m_hWnd, kAlphaEdit);
  HELPINFO info{};
  info.cbSize = sizeof info;
  info.iContextType = HELPINFO_WINDOW;
  info.iCtrlId = kAlphaEdit;
  info.hItemHandle = edit;
  EXPECT_EQ(page.SendMessage(WM_HELP, 0, reinterpret_cast<LPARAM>(&info)), 1);
  ASSERT_EQ(UserHelpRequests().size(), 1u);
  const UserHelpRequest first = UserHelpRequests()[0];
  EXPECT_EQ(first.hwnd, edit);
  EXPECT_EQ(first.file, kHelpFile);
  EXPECT_EQ(first.command, UINT(HELP_WM_HELP));
  EXPECT_EQ(first.ids, (std::vector<DWORD>{1001, 50001, 1002, 50002, 9, 50009}));
  // The Help button: the template number as the context.
  page.SendMessage(WM_COMMAND, 9, 0);
  ASSERT_EQ(UserHelpRequests().size(), 2u);
  EXPECT_EQ(UserHelpRequests()[1].command, UINT(HELP_CONTEXT));
  EXPECT_EQ(UserHelpRequests()[1].data, ULONG_PTR(kPageAlpha));
  // A context-menu click inside the page: the table for the menu of help.
  RECT r;
  page.GetWindowRect(&r);
  LPARAM inside = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  EXPECT_EQ(page.SendMessage(WM_CONTEXTMENU, WPARAM(page.m_hWnd), inside), 1);
  ASSERT_EQ(UserHelpRequests().size(), 3u);
  EXPECT_EQ(UserHelpRequests()[2].hwnd, page.m_hWnd);
  EXPECT_EQ(UserHelpRequests()[2].command, UINT(HELP_CONTEXTMENU));
  EXPECT_EQ(UserHelpRequests()[2].ids, first.ids);
  // Without an application object nothing is asked and both answer 0.
  DropApp();
  EXPECT_EQ(page.SendMessage(WM_HELP, 0, reinterpret_cast<LPARAM>(&info)), 0);
  EXPECT_EQ(page.SendMessage(WM_CONTEXTMENU, WPARAM(page.m_hWnd), inside), 0);
  page.SendMessage(WM_COMMAND, 9, 0);
  EXPECT_EQ(UserHelpRequests().size(), 3u);
  page.DestroyWindow();
}

}  // namespace
