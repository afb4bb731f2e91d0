// CPropertyPage and CPropertySheet: the sheet's layout from the largest
// page, pages made on first show, tab clicks and SetActivePage with a page
// that refuses to be left, the standard buttons in modal and modeless
// sheets, and Apply with modified pages.
#include "platform/mfc/propsheet.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/clock.h"
#include "platform/mfc/module.h"
#include "platform/resource/libloader.h"
#include "platform/resource/resformat.h"
#include "platform/user/headless.h"
#include "platform/user/vkeys.h"
#include "tests/platform/user/dialogs/dlgwriter.h"
#include "tests/support/builtlib.h"

namespace {

constexpr WORD kSmall = 0x5060, kWide = 0x5061, kFramed = 0x5062;
constexpr UINT kCaptionText = 0x5063;
constexpr int kEdit = 10;

std::vector<BYTE> PageTemplate(DWORD style, short cx, short cy, const char* caption) {
  TplItem edit;
  edit.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER;
  edit.x = 4;
  edit.y = 4;
  edit.cx = 40;
  edit.cy = 12;
  edit.id = kEdit;
  edit.cls = TplName::Ord(0x81);
  edit.title = TplName::Text("");
  return MakeTemplate(style, 0, 0, cx, cy, caption, {edit});
}

// A resource library with three page templates and a caption text, made
// the resource handle while it lives.
class PageLibrary {
 public:
  PageLibrary() {
    auto item = [](uint16_t type, uint16_t id, const std::vector<BYTE>& b) {
      return resfile::Item{type, id, 0, std::vector<uint8_t>(b.begin(), b.end())};
    };
    std::string caption = "Sheet from text";
    std::vector<resfile::Item> items{
        item(5, kSmall, PageTemplate(WS_CHILD | DS_SETFONT, 100, 60, "Small")),
        item(5, kWide, PageTemplate(WS_CHILD | DS_SETFONT, 300, 40, "Wide")),
        // A template written for a popup still becomes a child page.
        item(5, kFramed, PageTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_SETFONT, 80, 90, "Framed")),
        {6, uint16_t(kCaptionText), 0, std::vector<uint8_t>(caption.begin(), caption.end())}};
    lib_ = std::make_unique<testsupport::BuiltLibrary>(items, "pages.dll");
    AfxSetResourceHandle(lib_->module());
  }
  ~PageLibrary() { AfxSetResourceHandle(nullptr); }

 private:
  std::unique_ptr<testsupport::BuiltLibrary> lib_;
};

// A page that counts its calls and can refuse to be left.
class Page : public CPropertyPage {
 public:
  explicit Page(UINT id) : CPropertyPage(id) {}
  bool refuseLeave = false;
  int setActive = 0, killActive = 0, applied = 0, oks = 0, cancels = 0, helps = 0;
  BOOL OnSetActive() override {
    ++setActive;
    return CPropertyPage::OnSetActive();
  }
  BOOL OnKillActive() override {
    ++killActive;
    return CPropertyPage::OnKillActive();
  }
  BOOL OnApply() override {
    ++applied;
    return CPropertyPage::OnApply();
  }
  void OnOK() override { ++oks; }
  void OnCancel() override { ++cancels; }
  void DoDataExchange(CDataExchange* pDX) override {
    if (pDX->m_bSaveAndValidate && refuseLeave) pDX->Fail();
  }

 protected:
  afx_msg void OnHelpCommand() { ++helps; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Page, CPropertyPage)
  ON_COMMAND(ID_HELP, OnHelpCommand)
END_MESSAGE_MAP()

// Steps run one by one whenever the modal loop runs out of messages.
std::vector<std::function<void()>> g_steps;
size_t g_next = 0;
BOOL RunStep(void*) {
  if (g_next >= g_steps.size()) return FALSE;
  g_steps[g_next++]();
  return TRUE;
}

RECT WindowRectOf(HWND h) {
  RECT r;
  GetWindowRect(h, &r);
  return r;
}

POINT CentreOf(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

class PropSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UserResetState();
    KernelClockSetManual(true);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "Owner";
    ASSERT_NE(RegisterClassA(&wc), 0);
    ASSERT_TRUE(owner.Attach(CreateWindowExA(0, "Owner", "Owner", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr,
                                             nullptr, nullptr, nullptr)));
    g_steps.clear();
    g_next = 0;
    HeadlessSetIdleHook(RunStep, nullptr);
  }
  void TearDown() override {
    HeadlessSetIdleHook(nullptr, nullptr);
    owner.DestroyWindow();
    AfxDeleteTempWindowMap();
    HeadlessClearInput();
    UserResetState();
    KernelClockSetManual(false);
  }
  void Click(const RECT& screenRect) {
    POINT p = CentreOf(screenRect);
    HeadlessClick(p.x, p.y);
  }
  // Clicks tab n of the sheet's tab row.
  void ClickTab(CPropertySheet& sheet, int n) {
    RECT r;
    ASSERT_TRUE(sheet.GetTabControl()->GetItemRect(n, &r));
    sheet.GetTabControl()->ClientToScreen(&r);
    Click(r);
  }
  PageLibrary library;
  CWnd owner;
};

TEST_F(PropSheetTest, ModalSheetIsSizedForTheLargestPageAndEndsWithOk) {
  Page small(kSmall), wide(kWide), framed(kFramed);
  CPropertySheet sheet("Settings", &owner);
  sheet.AddPage(&small);
  sheet.AddPage(&wide);
  sheet.AddPage(&framed);
  SIZE s1, s2, s3;
  ASSERT_TRUE(small.GetTemplatePixelSize(&s1));
  ASSERT_TRUE(wide.GetTemplatePixelSize(&s2));
  ASSERT_TRUE(framed.GetTemplatePixelSize(&s3));
  ASSERT_GT(s2.cx, s1.cx);
  ASSERT_GT(s3.cy, s1.cy);

  g_steps = {[&] {
    HWND h = sheet.m_hWnd;
    char caption[64] = {};
    GetWindowTextA(h, caption, sizeof caption);
    EXPECT_STREQ(caption, "Settings");
    EXPECT_FALSE(owner.IsWindowEnabled());
    // Only the start page exists, filling the page area: the widest width
    // and the tallest height of the three templates.
    ASSERT_NE(small.m_hWnd, nullptr);
    EXPECT_EQ(wide.m_hWnd, nullptr);
    EXPECT_EQ(framed.m_hWnd, nullptr);
    EXPECT_EQ(GetParent(small.m_hWnd), h);
    // The focus starts on the page's first control, and Tab walks on to the
    // tab row (the page's controls count as the sheet's).
    EXPECT_EQ(GetFocus(), GetDlgItem(small.m_hWnd, kEdit));
    EXPECT_EQ(GetNextDlgTabItem(h, GetDlgItem(small.m_hWnd, kEdit), FALSE), sheet.GetTabControl()->m_hWnd);
    RECT page = WindowRectOf(small.m_hWnd);
    EXPECT_EQ(page.right - page.left, s2.cx);
    EXPECT_EQ(page.bottom - page.top, s3.cy);
    // The tab row holds the page area below its tabs; the four buttons lie
    // below the row, left to right OK, Cancel, Apply, Help.
    RECT tab = WindowRectOf(sheet.GetTabControl()->m_hWnd);
    EXPECT_LE(tab.left, page.left);
    EXPECT_LE(page.right, tab.right);
    EXPECT_LE(page.bottom, tab.bottom);
    EXPECT_EQ(sheet.GetTabControl()->GetItemCount(), 3);
    int lastLeft = -100000;
    for (int id : {IDOK, IDCANCEL, ID_APPLY_NOW, ID_HELP}) {
      HWND b = GetDlgItem(h, id);
      ASSERT_NE(b, nullptr) << id;
      EXPECT_TRUE(IsWindowVisible(b)) << id;
      RECT r = WindowRectOf(b);
      EXPECT_GE(r.top, tab.bottom) << id;
      EXPECT_GT(r.left, lastLeft) << id;
      lastLeft = r.left;
    }
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(h, ID_APPLY_NOW)));
    RECT client;
    GetClientRect(h, &client);
    EXPECT_GE(client.right, tab.right - WindowRectOf(h).left - 1);
    Click(WindowRectOf(GetDlgItem(h, IDOK)));
  }};
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_TRUE(owner.IsWindowEnabled());
  // OK asked the current page first, then applied the pages that exist.
  EXPECT_EQ(small.killActive, 1);
  EXPECT_EQ(small.applied, 1);
  EXPECT_EQ(small.oks, 1);
  EXPECT_EQ(wide.applied, 0);
  EXPECT_EQ(sheet.m_hWnd, nullptr);
  EXPECT_EQ(small.m_hWnd, nullptr);
}

// Switching pages by a tab click or by SetActivePage, with the current page
// accepting or refusing to be left.
TEST_F(PropSheetTest, SwitchingPagesAsksTheCurrentPage) {
  struct Case {
    bool byClick;
    bool refuse;
  };
  for (Case c : {Case{true, false}, Case{true, true}, Case{false, false}, Case{false, true}}) {
    SCOPED_TRACE(std::string(c.byClick ? "click" : "call") + (c.refuse ? ", refused" : ", accepted"));
    Page first(kSmall), second(kWide);
    first.refuseLeave = c.refuse;
    CPropertySheet sheet("Switch", &owner);
    sheet.AddPage(&first);
    sheet.AddPage(&second);
    g_next = 0;
    g_steps = {[&] {
                 if (c.byClick)
                   ClickTab(sheet, 1);
                 else
                   EXPECT_EQ(sheet.SetActivePage(1), !c.refuse);
               },
               [&] {
                 EXPECT_EQ(first.killActive, 1);
                 if (c.refuse) {
                   EXPECT_EQ(sheet.GetActiveIndex(), 0);
                   EXPECT_EQ(sheet.GetActivePage(), &first);
                   EXPECT_EQ(sheet.GetTabControl()->GetCurSel(), 0);
                   EXPECT_EQ(second.m_hWnd, nullptr);
                   EXPECT_TRUE(first.IsWindowVisible());
                 } else {
                   EXPECT_EQ(sheet.GetActiveIndex(), 1);
                   EXPECT_EQ(sheet.GetTabControl()->GetCurSel(), 1);
                   ASSERT_NE(second.m_hWnd, nullptr);
                   EXPECT_TRUE(second.IsWindowVisible());
                   EXPECT_FALSE(first.IsWindowVisible());
                   // The new page lies where the first one was.
                   RECT a = WindowRectOf(first.m_hWnd), b = WindowRectOf(second.m_hWnd);
                   EXPECT_EQ(a.left, b.left);
                   EXPECT_EQ(a.top, b.top);
                   EXPECT_EQ(second.setActive, 1);
                 }
                 HeadlessKeyPress(VK_ESCAPE);
               }};
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    // Cancel reached every page that was made; the sheet remembers the page.
    EXPECT_EQ(first.cancels, 1);
    EXPECT_EQ(second.cancels, c.refuse ? 0 : 1);
    EXPECT_EQ(sheet.GetActiveIndex(), c.refuse ? 0 : 1);
  }
}

TEST_F(PropSheetTest, OkWithARefusingPageLeavesTheSheetOpen) {
  Page page(kSmall);
  page.refuseLeave = true;
  CPropertySheet sheet("Refuse", &owner);
  sheet.AddPage(&page);
  g_steps = {[&] { sheet.SendMessage(WM_COMMAND, IDOK); },
             [&] {
               EXPECT_TRUE(IsWindow(sheet.m_hWnd));
               EXPECT_TRUE(sheet.IsWindowVisible());
               EXPECT_EQ(page.applied, 0);
               EXPECT_EQ(page.oks, 0);
               sheet.SendMessage(WM_COMMAND, IDCANCEL);
             }};
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  EXPECT_EQ(page.killActive, 1);
}

TEST_F(PropSheetTest, ApplyFollowsModifiedPagesAndHelpGoesToTheCurrentPage) {
  Page a(kSmall), b(kWide);
  CPropertySheet sheet(kCaptionText, &owner, 1);
  sheet.AddPage(&a);
  sheet.AddPage(&b);
  EXPECT_EQ(sheet.GetActiveIndex(), 1);
  EXPECT_EQ(sheet.GetPage(2), nullptr);
  EXPECT_EQ(sheet.GetPage(-1), nullptr);
  g_steps = {[&] {
    HWND h = sheet.m_hWnd;
    char caption[64] = {};
    GetWindowTextA(h, caption, sizeof caption);
    EXPECT_STREQ(caption, "Sheet from text");
    // Start page 1: only it exists.
    EXPECT_EQ(a.m_hWnd, nullptr);
    ASSERT_NE(b.m_hWnd, nullptr);
    HWND apply = GetDlgItem(h, ID_APPLY_NOW);
    b.SetModified();
    EXPECT_TRUE(IsWindowEnabled(apply));
    sheet.SendMessage(WM_COMMAND, ID_APPLY_NOW);
    EXPECT_EQ(b.killActive, 1);
    EXPECT_EQ(b.applied, 1);
    EXPECT_FALSE(b.IsModified());
    EXPECT_FALSE(IsWindowEnabled(apply));
    // A page that refuses to be left stops Apply too.
    b.SetModified();
    b.refuseLeave = true;
    sheet.SendMessage(WM_COMMAND, ID_APPLY_NOW);
    EXPECT_EQ(b.applied, 1);
    EXPECT_TRUE(IsWindowEnabled(apply));
    b.refuseLeave = false;
    sheet.SendMessage(WM_COMMAND, ID_HELP);
    EXPECT_EQ(b.helps, 1);
    EXPECT_EQ(a.helps, 0);
    sheet.EndDialog(IDCANCEL);
  }};
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
}

TEST_F(PropSheetTest, ModelessSheetHidesItsButtonsAndKeepsNoRoomForThem) {
  Page a(kSmall), b(kWide);
  CPropertySheet sheet("Tool", &owner);
  sheet.AddPage(&a);
  ASSERT_TRUE(sheet.Create());
  EXPECT_TRUE(sheet.m_bModeless);
  EXPECT_TRUE(sheet.IsWindowVisible());
  for (int id : {IDOK, IDCANCEL, ID_APPLY_NOW, ID_HELP}) {
    HWND button = GetDlgItem(sheet.m_hWnd, id);
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(IsWindowVisible(button)) << id;
  }
  RECT tab = WindowRectOf(sheet.GetTabControl()->m_hWnd);
  RECT client;
  sheet.GetClientRect(&client);
  POINT bottom{0, client.bottom};
  sheet.ClientToScreen(&bottom);
  // Only the margin below the tab row.
  EXPECT_LT(bottom.y - tab.bottom, 20);
  // A page added to a sheet that has a window gets its tab at once.
  sheet.AddPage(&b);
  EXPECT_EQ(sheet.GetTabControl()->GetItemCount(), 2);
  ASSERT_TRUE(sheet.SetActivePage(&b));
  EXPECT_NE(b.m_hWnd, nullptr);
  // A page template written for a popup is made a child page all the same.
  Page framed(kFramed);
  sheet.AddPage(&framed);
  ASSERT_TRUE(sheet.SetActivePage(&framed));
  DWORD style = framed.GetStyle();
  EXPECT_TRUE(style & WS_CHILD);
  EXPECT_FALSE(style & WS_CAPTION);
  EXPECT_EQ(GetParent(framed.m_hWnd), sheet.m_hWnd);
  HWND pageWindow = a.m_hWnd;
  sheet.DestroyWindow();
  EXPECT_EQ(sheet.m_hWnd, nullptr);
  EXPECT_EQ(a.m_hWnd, nullptr);
  EXPECT_FALSE(IsWindow(pageWindow));
  EXPECT_EQ(sheet.GetActiveIndex(), 2);
}

TEST_F(PropSheetTest, APageGoneBeforeItsSheetLeavesTheSheetSound) {
  CPropertySheet sheet("Short lived page", &owner);
  Page kept(kSmall);
  {
    Page gone(kWide);
    sheet.AddPage(&gone);
    sheet.AddPage(&kept);
    ASSERT_TRUE(sheet.Create());
  }
  EXPECT_EQ(sheet.GetPageCount(), 1);
  EXPECT_EQ(sheet.GetPage(0), &kept);
  EXPECT_EQ(sheet.GetTabControl()->GetItemCount(), 1);
  ASSERT_TRUE(sheet.SetActivePage(0));
  EXPECT_NE(kept.m_hWnd, nullptr);
}

TEST_F(PropSheetTest, APageOutsideASheetRunsAsADialog) {
  // OK and Cancel end a page of its own; in a sheet they are the sheet's.
  CPropertyPage alone(kFramed);
  HeadlessKeyPress(VK_ESCAPE);
  EXPECT_EQ(alone.DoModal(), IDCANCEL);
  EXPECT_EQ(alone.GetSheet(), nullptr);
  {
    CPropertySheet sheet("Holder", &owner);
    sheet.AddPage(&alone);
    EXPECT_EQ(alone.GetSheet(), &sheet);
    ASSERT_TRUE(sheet.Create());
    alone.SendMessage(WM_COMMAND, IDCANCEL);
    EXPECT_TRUE(alone.IsWindowVisible());
    EXPECT_EQ(alone.m_pParentWnd, &sheet);
  }
  // The sheet let go of the page.
  EXPECT_EQ(alone.GetSheet(), nullptr);
  EXPECT_EQ(alone.m_pParentWnd, nullptr);
  EXPECT_EQ(alone.m_hWnd, nullptr);
}

}  // namespace
