// Tabbed dialogs: tab control placement, pages and images, broadcasting,
// inserting and removing pages, and the keyboard hook driven by the modal
// loop of a dialog box.
#include "suite/ui/tabdlg.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/comctl/commctrl.h"
#include "platform/kernel/clock.h"
#include "platform/user/dialog.h"
#include "platform/user/headless.h"
#include "platform/user/vkeys.h"
#include "platform/user/winhook.h"
#include "platform/user/winuser.h"
#include "suite/runtime/sysutil.h"
#include "tests/platform/user/dialogs/dlgwriter.h"
#include "tests/suite/runtime/textlib.h"

namespace {

// Ids of the owner dialog's controls and of the pages' controls.
constexpr WORD kBefore = 10, kAfter = 11, kTabId = 500;
// Each page id names a dialog template that SetUp puts into the test library. Page D has no
// controls and serves as the page that is inserted later.
constexpr WORD kPageA = 101, kPageB = 102, kPageC = 103, kPageD = 104;
constexpr WORD kA1 = 1001, kA2 = 1002, kA3 = 1003;  // page A: edit, edit, button
constexpr WORD kB1 = 2001, kB2 = 2002;              // page B: edit, a control that takes Tab
constexpr WORD kC1 = 3001;                          // page C: one button
constexpr WORD kPageE = 105, kE1 = 5001, kE2 = 5002; // page E: labelled edit, check box
constexpr WORD kKeep = 12;                          // the owner's check box "&Keep"
constexpr UINT kThreeImages = 200, kOneImage = 201;

// The class is given by name, so the helper serves the tests' own "TabEater" class as well as the
// system ones. WS_CHILD and WS_VISIBLE are added to whatever style is passed.
TplItem Control(const char* cls, WORD id, DWORD style, short x, short y, short cx = 40, short cy = 12,
                const char* title = "") {
  TplItem it;
  it.cls = TplName::Text(cls);
  it.title = TplName::Text(title);
  it.id = id;
  it.style = style | WS_CHILD | WS_VISIBLE;
  it.x = x;
  it.y = y;
  it.cx = cx;
  it.cy = cy;
  return it;
}

// The string is built from a pair of iterators, so zero bytes inside a template are kept and do
// not end it.
std::string Bytes(const std::vector<BYTE>& v) { return std::string(v.begin(), v.end()); }

// The template has no WS_VISIBLE, so a page is seen only once the code under test shows it. This
// is what gives the visibility checks their meaning.
std::string PageTemplate(const std::vector<TplItem>& items) {
  return Bytes(MakeTemplate(WS_CHILD, 0, 0, 90, 50, "", items));
}

// A packed bitmap of `images` squares of 23 pixels, 24 bits per pixel.
std::string Strip(int images) {
  int width = 23 * images, height = 23;
  // Bitmap rows are padded to a multiple of four bytes. Three images are 69 pixels or 207 bytes
  // wide, giving a stride of 208; one image needs 69 bytes and gets 72.
  int stride = (width * 3 + 3) / 4 * 4;
  std::string b;
  auto dword = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(char((v >> (8 * i)) & 0xFF));
  };
  auto word = [&](uint16_t v) {
    b.push_back(char(v & 0xFF));
    b.push_back(char(v >> 8));
  };
  // This starts a 40-byte BITMAPINFOHEADER, written field by field in little-endian order. No file
  // header goes before it, as a bitmap resource has none. With three images the pixels take 208 *
  // 23 = 4784 bytes, so the whole resource is 4824 bytes long.
  dword(40);
  dword(uint32_t(width));
  dword(uint32_t(height));
  word(1);
  word(24);
  dword(0);
  dword(uint32_t(stride * height));
  dword(0);
  dword(0);
  dword(0);
  dword(0);
  b.append(size_t(stride * height), char(0x80));
  return b;
}

// A control that keeps Tab for itself.
LRESULT TabEaterProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // A dialog's keyboard handling asks the focused control with WM_GETDLGCODE before it uses Tab.
  // This answer makes it leave the key to the control.
  if (message == WM_GETDLGCODE) return DLGC_WANTTAB;
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Pages answer the message under test with their entry of this table.
UINT g_askedMessage = 0;
// A page without an entry here answers 1, and g_asked counts how often each page was sent the
// message under test.
std::map<HWND, LRESULT> g_answers;
std::map<HWND, int> g_asked;

INT_PTR PageProc(HWND page, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) return FALSE;  // pages never take the focus
  // A value of 0 means that no message is under test, so WM_NULL cannot be asked for by accident.
  if (g_askedMessage && message == g_askedMessage) {
    ++g_asked[page];
    // The paint has to be begun and ended even in a test. Otherwise the update region would stay
    // and WM_PAINT would keep coming back.
    if (message == WM_PAINT) {
      PAINTSTRUCT ps;
      BeginPaint(page, &ps);
      EndPaint(page, &ps);
    }
    auto it = g_answers.find(page);
    // A dialog procedure's return value only says whether the message was handled. The answer
    // itself goes through DWLP_MSGRESULT and counts only together with the TRUE returned below.
    SetWindowLongPtrA(page, DWLP_MSGRESULT, it == g_answers.end() ? 1 : it->second);
    return TRUE;
  }
  return FALSE;
}

const TabDlgPage kPages[3] = {
    {kPageA, PageProc, 0, "Alpha"},
    {kPageB, PageProc, 1, "Beta"},
    {kPageC, PageProc, 2, "Gamma"},
};

// How the owner dialog makes its pages in WM_INITDIALOG.
struct PageSetup {
  const TabDlgPage* pages = kPages;
  int count = 3;
  UINT bitmap = 0;
  HINSTANCE instance = nullptr;
  int tabId = kTabId;
  bool sibling = false;
  // The start value is neither TRUE nor FALSE, so a setup that never ran cannot be taken for one
  // that succeeded or failed.
  BOOL result = -1;
};

std::vector<HWND> g_destroySent;

INT_PTR OwnerProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* s = reinterpret_cast<PageSetup*>(lParam);
      // Without a setup the dialog is left with no pages and no tabbed-dialog data, as the test of
      // the tab control's placement needs it.
      if (!s) return TRUE;
      if (s->sibling) {
        // TabDlgAddSiblingPages works on data that is already there, so the dialog's data is
        // allocated and its tab control noted first. On the other path TabDlgInit does both from
        // the control's id.
        auto* d = static_cast<TabDlgData*>(DlgDataAlloc(dialog, sizeof(TabDlgData)));
        d->tabControl = GetDlgItem(dialog, s->tabId);
        s->result = TabDlgAddSiblingPages(dialog, s->pages, s->count, s->bitmap, s->instance);
      } else {
        s->result = TabDlgInit(dialog, s->pages, s->count, s->bitmap, s->instance, s->tabId);
      }
      return TRUE;
    }
    case WM_NOTIFY:
      return TabDlgOnNotify(dialog, message, wParam, reinterpret_cast<const NMHDR*>(lParam));
    case WM_DESTROY:
      // The dialog is noted on every WM_DESTROY, including one that is only sent while the window
      // lives on. The tests of a failing setup read this list before they destroy the dialog
      // themselves, which would add another entry.
      g_destroySent.push_back(dialog);
      TabDlgDestroy(dialog);
      return FALSE;
  }
  return FALSE;
}

// The owner: a button, the tab control, a button (in that tab order).
std::vector<BYTE> OwnerTemplate(bool withTab = true, bool withKeep = false) {
  // The order of the items is the tab order, and the tests of Tab and Shift+Tab rely on the tab
  // control standing between the two buttons.
  std::vector<TplItem> items;
  items.push_back(Control("Button", kBefore, WS_TABSTOP, 4, 4));
  if (withTab) items.push_back(Control(WC_TABCONTROLA, kTabId, WS_TABSTOP, 4, 20, 150, 100));
  items.push_back(Control("Button", kAfter, WS_TABSTOP, 4, 124));
  if (withKeep) items.push_back(Control("Button", kKeep, BS_AUTOCHECKBOX | WS_TABSTOP, 60, 124, 40, 12, "&Keep"));
  return MakeTemplate(WS_POPUP | WS_VISIBLE, 0, 0, 170, 150, "Owner", items);
}

// Runs steps from the idle hook of a waiting loop, one per wait; the dialog
// ends after the last one.
struct Steps {
  HWND dialog = nullptr;
  std::vector<std::function<void()>> steps;
  size_t next = 0;
};

// The loop calls this when it has to wait, that is, once the input queued by the step before has
// been worked off. A step can therefore press keys and the next one read the outcome. Until the
// dialog is known it returns FALSE and does nothing.
BOOL RunStep(void* context) {
  auto* s = static_cast<Steps*>(context);
  if (!s->dialog) return FALSE;
  // The index moves on before the step runs, so a step that makes the loop wait again does not
  // start itself a second time.
  if (s->next < s->steps.size())
    s->steps[s->next++]();
  else
    EndDialog(s->dialog, 1);
  return TRUE;
}

// The dialog's lParam already carries the PageSetup, so the steps reach the dialog procedure
// through this pointer. Modal sets it just for the length of one run.
Steps* g_steps = nullptr;

// The owner dialog procedure of modal runs: it notes its window for the
// steps.
INT_PTR ModalOwnerProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // The window is noted before the pages are made, and passing the message on to OwnerProc then
  // sets them up as in a modeless run.
  if (message == WM_INITDIALOG && g_steps) g_steps->dialog = dialog;
  return OwnerProc(dialog, message, wParam, lParam);
}

// Shift goes down before Tab and up after it, so the key state is right when Tab is queued.
void PressTab(bool shift) {
  if (shift) HeadlessKeyDown(VK_SHIFT);
  HeadlessKeyPress(VK_TAB);
  if (shift) HeadlessKeyUp(VK_SHIFT);
}

class TabDlgTest : public ::testing::Test {
 protected:
  // The tables shared with PageProc and OwnerProc are globals, so they are emptied here. Otherwise
  // answers or noted windows of one test would show up in the next.
  void SetUp() override {
    UserResetState();
    KernelClockSetManual(true);
    InitCommonControls();
    WNDCLASSA wc{};
    wc.lpfnWndProc = TabEaterProc;
    wc.lpszClassName = "TabEater";
    ASSERT_NE(RegisterClassA(&wc), 0);
    g_askedMessage = 0;
    g_answers.clear();
    g_asked.clear();
    g_destroySent.clear();
    // The numbers 5 and 2 are the resource types RT_DIALOG and RT_BITMAP. The pages and strips are
    // built in memory, so the tests need no resource file.
    library_ = std::make_unique<TextLibrary>(
        std::vector<std::pair<uint16_t, std::string>>{},
        std::vector<TextLibrary::Raw>{
            {5, kPageA,
             PageTemplate({Control("Edit", kA1, WS_TABSTOP, 4, 4), Control("Edit", kA2, WS_TABSTOP, 4, 18),
                           Control("Button", kA3, WS_TABSTOP, 4, 32)})},
            {5, kPageB, PageTemplate({Control("Edit", kB1, WS_TABSTOP, 4, 4), Control("TabEater", kB2, WS_TABSTOP, 4, 18)})},
            {5, kPageC, PageTemplate({Control("Button", kC1, WS_TABSTOP, 4, 4)})},
            {5, kPageD, PageTemplate({})},
            {5, kPageE,
             PageTemplate({Control("Static", 0xFFFF, 0, 4, 4, 30, 8, "&Frames:"),
                           Control("Edit", kE1, WS_TABSTOP, 36, 4),
                           Control("Button", kE2, BS_AUTOCHECKBOX | WS_TABSTOP, 4, 18, 40, 12, "&Keep")})},
            {2, kThreeImages, Strip(3)},
            {2, kOneImage, Strip(1)},
        });
    instance_ = library_->module();
  }
  void TearDown() override {
    // The idle hook goes first because its context is a Steps object on a test's stack. The
    // windows follow with the reset, and the library that their templates came from is released
    // after them.
    HeadlessSetIdleHook(nullptr, nullptr);
    HeadlessClearInput();
    UserResetState();
    library_.reset();
    // The count is read after the reset has taken the remaining windows, so a dialog that failed
    // to leave the list when destroyed shows up here for any test.
    EXPECT_EQ(TabDlgHookedDialogCount(), 0) << "every tabbed dialog leaves the hook list when destroyed";
    KernelClockSetManual(false);
  }

  // A modeless owner dialog set up with the pages.
  HWND Modeless(PageSetup* setup, const std::vector<BYTE>& tpl = OwnerTemplate()) {
    // The library's module is filled in only where the test gave none, because the library does
    // not exist yet when a PageSetup gets its default values.
    if (!setup->instance) setup->instance = instance_;
    return CreateDialogIndirectParamA(instance_, tpl.data(), nullptr, OwnerProc, LPARAM(setup));
  }

  // Runs the owner dialog modally with the steps.
  void Modal(PageSetup* setup, Steps* steps, const std::vector<BYTE>& tpl = OwnerTemplate()) {
    if (!setup->instance) setup->instance = instance_;
    g_steps = steps;
    // The hook has to be in place before the dialog box starts, since that call returns only when
    // the dialog has ended. It is removed straight afterwards, while the steps are still alive.
    HeadlessSetIdleHook(RunStep, steps);
    DialogBoxIndirectParamA(instance_, tpl.data(), nullptr, ModalOwnerProc, LPARAM(setup));
    HeadlessSetIdleHook(nullptr, nullptr);
    g_steps = nullptr;
  }

  // This gives null once the data is gone, so Page may only be used while the dialog still has its
  // pages.
  static TabDlgData* Data(HWND owner) { return static_cast<TabDlgData*>(DlgDataGet(owner)); }
  static HWND Page(HWND owner, int i) { return Data(owner)->pages[i]; }
  static HWND Tab(HWND owner) { return GetDlgItem(owner, kTabId); }
  // A window's top-left corner in the client coordinates of `in`.
  static POINT Corner(HWND window, HWND in) {
    RECT r;
    GetWindowRect(window, &r);
    POINT p{r.left, r.top};
    ScreenToClient(in, &p);
    return p;
  }
  static void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  static std::vector<std::string> TabTexts(HWND tab) {
    std::vector<std::string> out;
    for (int i = 0; i < TabCtrl_GetItemCount(tab); ++i) {
      char text[40] = {};
      TCITEMA item{};
      item.mask = TCIF_TEXT;
      item.pszText = text;
      item.cchTextMax = sizeof text;
      TabCtrl_GetItem(tab, i, &item);
      out.push_back(text);
    }
    return out;
  }

  // A horizontal dialog unit is a quarter of the base width and a vertical one an eighth of the
  // base height. Base units of 8 by 16 make both values 2, and the expected positions below are
  // multiples of them.
  int bx() const { return LOWORD(GetDialogBaseUnits()) / 4; }
  int by() const { return HIWORD(GetDialogBaseUnits()) / 8; }

  std::unique_ptr<TextLibrary> library_;
  HINSTANCE instance_ = nullptr;
};

// ---------------------------------------------------------------------------
// The tab control

TEST_F(TabDlgTest, ZeroPositionAndSizeComeFromTheClientAreaAndTheBaseUnits) {
  HWND dialog = CreateDialogIndirectParamA(nullptr, OwnerTemplate(false).data(), nullptr, OwnerProc, 0);
  ASSERT_NE(dialog, nullptr);
  ASSERT_GT(bx(), 0);
  ASSERT_GT(by(), 0);
  RECT client;
  GetClientRect(dialog, &client);
  // A zero position and a zero size are replaced independently of each other. With both units at
  // 2, the default corner is (4, 4), the width is the client's less 8 and the height the client's
  // less 36.
  struct Case {
    int x, y, cx, cy;
    int wantX, wantY, wantCx, wantCy;
  } cases[] = {
      {0, 0, 0, 0, 2 * bx(), 2 * by(), int(client.right) - 4 * bx(), int(client.bottom) - 18 * by()},
      {5, 7, 120, 90, 5, 7, 120, 90},
      {0, 0, 120, 90, 2 * bx(), 2 * by(), 120, 90},
      {5, 7, 0, 0, 5, 7, int(client.right) - 4 * bx(), int(client.bottom) - 18 * by()},
  };
  int id = 600;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "x " << c.x << " y " << c.y << " cx " << c.cx << " cy " << c.cy);
    HWND tab = TabDlgCreateTabControl(dialog, TCS_MULTILINE, id, nullptr, c.x, c.y, c.cx, c.cy);
    ASSERT_NE(tab, nullptr);
    // The controls of earlier cases stay on the dialog, so each case takes a new id and the lookup
    // cannot find an older one.
    EXPECT_EQ(GetDlgItem(dialog, id++), tab);
    POINT at = Corner(tab, dialog);
    RECT r;
    GetWindowRect(tab, &r);
    EXPECT_EQ(at.x, c.wantX);
    EXPECT_EQ(at.y, c.wantY);
    EXPECT_EQ(r.right - r.left, c.wantCx);
    EXPECT_EQ(r.bottom - r.top, c.wantCy);
    DWORD style = DWORD(GetWindowLongA(tab, GWL_STYLE));
    // Only TCS_MULTILINE is passed in, so the other styles in this mask must have been added by
    // TabDlgCreateTabControl.
    DWORD want = TCS_MULTILINE | WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP | TCS_TOOLTIPS;
    EXPECT_EQ(style & want, want);
    char cls[40];
    GetClassNameA(tab, cls, sizeof cls);
    EXPECT_STREQ(cls, WC_TABCONTROLA);
  }
  DestroyWindow(dialog);
}

// ---------------------------------------------------------------------------
// Pages

TEST_F(TabDlgTest, PagesAreChildrenOfTheTabControlBelowTab0AndTheFirstIsShown) {
  PageSetup setup;
  HWND owner = Modeless(&setup);
  ASSERT_NE(owner, nullptr);
  ASSERT_EQ(setup.result, TRUE);
  TabDlgData* d = Data(owner);
  ASSERT_NE(d, nullptr);
  HWND tab = Tab(owner);
  EXPECT_EQ(d->tabControl, tab);
  ASSERT_EQ(d->pageCount, 3);
  EXPECT_EQ(TabTexts(tab), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
  EXPECT_EQ(TabCtrl_GetCurSel(tab), 0);
  RECT tab0;
  ASSERT_TRUE(TabCtrl_GetItemRect(tab, 0, &tab0));
  ASSERT_GT(tab0.bottom - tab0.top, 0);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    HWND page = d->pages[i];
    ASSERT_TRUE(IsWindow(page));
    EXPECT_EQ(GetParent(page), tab);
    POINT at = Corner(page, tab);
    EXPECT_EQ(at.x, 2 * bx());
    // A page starts below the row of tabs: a tab 20 pixels high and a vertical unit of 2 put it at
    // 12 + 20 = 32. The height is measured from tab 0, which therefore has to exist before a page
    // can be placed.
    EXPECT_EQ(at.y, 6 * by() + (tab0.bottom - tab0.top));
    EXPECT_EQ(IsWindowVisible(page) != 0, i == 0);
    EXPECT_EQ(TabDlgGetOwnerDialog(page), owner);
  }
  EXPECT_EQ(d->currentPage, d->pages[0]);
  // The hook is shared and follows the list of dialogs. It is installed while the list holds a
  // dialog and removed when the last one leaves, as the checks after DestroyWindow show.
  EXPECT_EQ(TabDlgHookedDialogCount(), 1);
  EXPECT_TRUE(TabDlgHookInstalled());
  DestroyWindow(owner);
  EXPECT_EQ(TabDlgHookedDialogCount(), 0);
  EXPECT_FALSE(TabDlgHookInstalled());
}

TEST_F(TabDlgTest, SiblingPagesAreChildrenOfTheDialogOffsetByTheTabControl) {
  PageSetup setup;
  setup.sibling = true;
  HWND owner = Modeless(&setup);
  ASSERT_EQ(setup.result, TRUE);
  HWND tab = Tab(owner);
  POINT tabAt = Corner(tab, owner);
  ASSERT_GT(tabAt.y, 0);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    HWND page = Page(owner, i);
    EXPECT_EQ(GetParent(page), owner);
    POINT at = Corner(page, owner);
    EXPECT_EQ(at.x, tabAt.x + 2 * bx());
    // The offset counts from the tab control's corner and leaves out the height of the tabs,
    // unlike the offset of pages that are the tab control's children.
    EXPECT_EQ(at.y, tabAt.y + 6 * by());
    EXPECT_EQ(TabDlgGetOwnerDialog(page), nullptr) << "a sibling page's parent is no tab control";
  }
  EXPECT_EQ(TabDlgGetOwnerDialog(nullptr), nullptr);
  EXPECT_EQ(TabDlgGetOwnerDialog(GetDlgItem(owner, kBefore)), nullptr);
  DestroyWindow(owner);
}

TEST_F(TabDlgTest, TabsGetTheirImagesFromTheBitmap) {
  PageSetup setup;
  setup.bitmap = kThreeImages;
  HWND owner = Modeless(&setup);
  ASSERT_EQ(setup.result, TRUE);
  HWND tab = Tab(owner);
  HIMAGELIST images = TabCtrl_GetImageList(tab);
  ASSERT_NE(images, nullptr);
  EXPECT_EQ(ImageList_GetImageCount(images), 3);
  int cx = 0, cy = 0;
  ImageList_GetIconSize(images, &cx, &cy);
  EXPECT_EQ(cx, 23);
  EXPECT_EQ(cy, 23);
  for (int i = 0; i < 3; ++i) {
    TCITEMA item{};
    item.mask = TCIF_IMAGE;
    TabCtrl_GetItem(tab, i, &item);
    EXPECT_EQ(item.iImage, kPages[i].image);
  }
  DestroyWindow(owner);
}

TEST_F(TabDlgTest, TooFewImagesFailBeforeAnyPageIsMade) {
  // The id 999 names no bitmap in the library, and it must fail in the same way as a strip that is
  // too short.
  for (UINT bitmap : {kOneImage, 999u}) {  // one image for three pages; no bitmap at all
    SCOPED_TRACE(bitmap);
    PageSetup setup;
    setup.bitmap = bitmap;
    HWND owner = Modeless(&setup);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(setup.result, FALSE);
    HWND tab = Tab(owner);
    EXPECT_EQ(TabCtrl_GetItemCount(tab), 0);
    EXPECT_EQ(GetWindow(tab, GW_CHILD), nullptr) << "no page window was made";
    EXPECT_EQ(TabCtrl_GetImageList(tab), nullptr);
    EXPECT_EQ(TabDlgHookedDialogCount(), 0);
    // The data outlives this failure with no pages in it and goes when the dialog is destroyed.
    // When the tab control is missing, as in the next test, the data is already gone after the
    // failed call.
    ASSERT_NE(Data(owner), nullptr);
    EXPECT_EQ(Data(owner)->pageCount, 0);
    DestroyWindow(owner);
  }
}

TEST_F(TabDlgTest, InitWithoutTheControlSendsDestroyAndFails) {
  PageSetup setup;
  setup.tabId = 777;
  HWND owner = Modeless(&setup);
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(setup.result, FALSE);
  // TabDlgInit sends WM_DESTROY to the dialog without destroying it. OwnerProc answers by calling
  // TabDlgDestroy, which frees the data, and the real DestroyWindow at the end makes it run again
  // with nothing left to free.
  ASSERT_EQ(g_destroySent.size(), 1u);
  EXPECT_EQ(g_destroySent[0], owner);
  EXPECT_EQ(Data(owner), nullptr);
  EXPECT_TRUE(HeadlessMessageBoxes().empty()) << "only an allocation failure is reported";
  DestroyWindow(owner);
}

TEST_F(TabDlgTest, InitThatCannotAllocateShowsTheBoxAndSendsDestroy) {
  HeadlessClearMessageBoxes();
  // The hook refuses each allocation and is in force only while the dialog is being made. It has
  // to be taken off again here, because TearDown does not do it.
  HmSetAllocHook([](size_t) -> BOOL { return FALSE; });
  PageSetup setup;
  HWND owner = Modeless(&setup);
  HmSetAllocHook(nullptr);
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(setup.result, FALSE);
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  const HeadlessMessageBox& box = HeadlessMessageBoxes()[0];
  EXPECT_EQ(box.text, "Error Allocating Memory");
  EXPECT_EQ(box.caption, "Error");
  EXPECT_EQ(box.type & MB_ICONMASK, UINT(MB_ICONWARNING));
  ASSERT_EQ(g_destroySent.size(), 1u);
  EXPECT_EQ(GetWindow(Tab(owner), GW_CHILD), nullptr);
  DestroyWindow(owner);
}

TEST_F(TabDlgTest, ChoosingATabShowsItsPage) {
  PageSetup setup;
  HWND owner = Modeless(&setup);
  HWND tab = Tab(owner);
  RECT r;
  ASSERT_TRUE(TabCtrl_GetItemRect(tab, 2, &r));
  POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  // The tab's rectangle is in client coordinates and the click takes screen coordinates, so the
  // centre is converted first. Going through the mouse tests the whole way from the click over
  // WM_NOTIFY to the page.
  ClientToScreen(tab, &p);
  HeadlessClick(p.x, p.y);
  Pump();
  ASSERT_EQ(TabCtrl_GetCurSel(tab), 2);
  EXPECT_EQ(Data(owner)->currentPage, Page(owner, 2));
  EXPECT_TRUE(IsWindowVisible(Page(owner, 2)));
  EXPECT_FALSE(IsWindowVisible(Page(owner, 0)));
  EXPECT_FALSE(IsWindowVisible(Page(owner, 1)));

  // The same notification from another control of the dialog leaves the
  // pages alone.
  TabCtrl_SetCurSel(tab, 1);
  NMHDR other{GetDlgItem(owner, kBefore), kBefore, TCN_SELCHANGE};
  EXPECT_FALSE(TabDlgOnNotify(owner, WM_NOTIFY, kBefore, &other));
  EXPECT_EQ(Data(owner)->currentPage, Page(owner, 2));
  NMHDR own{tab, kTabId, TCN_SELCHANGE};
  EXPECT_TRUE(TabDlgOnNotify(owner, WM_NOTIFY, kTabId, &own));
  EXPECT_EQ(Data(owner)->currentPage, Page(owner, 1));
  EXPECT_TRUE(IsWindowVisible(Page(owner, 1)));
  EXPECT_FALSE(IsWindowVisible(Page(owner, 2)));
  DestroyWindow(owner);
}

TEST_F(TabDlgTest, BroadcastCombinesTheAnswersOfTheListedMessagesOnly) {
  PageSetup setup;
  HWND owner = Modeless(&setup);
  HWND pages[3] = {Page(owner, 0), Page(owner, 1), Page(owner, 2)};
  // The answers are combined for WM_COMMAND, WM_CLOSE, WM_MOVE, WM_SIZE and the range 0x5000 to
  // 0x5FFF with both ends included. A single 0 makes the result 0, and 3, 1, 1 gives 1. For the
  // other messages in the table the result is 0 whatever the pages answer, but the pages are still
  // sent them.
  struct Case {
    UINT message;
    LRESULT answers[3];
    LRESULT want;
  } cases[] = {
      {WM_COMMAND, {1, 1, 1}, 1}, {WM_COMMAND, {1, 0, 1}, 0}, {WM_COMMAND, {3, 1, 1}, 1},
      {WM_CLOSE, {1, 1, 0}, 0},   {WM_MOVE, {1, 1, 1}, 1},    {WM_SIZE, {1, 1, 1}, 1},
      {0x5000, {1, 1, 1}, 1},     {0x5400, {0, 1, 1}, 0},     {0x5FFF, {1, 1, 1}, 1},
      {WM_PAINT, {1, 1, 1}, 0},   {0x4FFF, {1, 1, 1}, 0},     {0x6000, {1, 1, 1}, 0},
      {WM_USER + 7, {1, 1, 1}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "message 0x" << std::hex << c.message << " answers " << c.answers[0]
                                    << c.answers[1] << c.answers[2]);
    g_askedMessage = c.message;
    g_asked.clear();
    for (int i = 0; i < 3; ++i) g_answers[pages[i]] = c.answers[i];
    EXPECT_EQ(TabDlgBroadcast(owner, c.message, 0, 0), c.want);
    for (HWND page : pages) EXPECT_EQ(g_asked[page], 1) << "every page is sent the message";
  }
  g_askedMessage = 0;
  DestroyWindow(owner);
  // With the dialog gone there is no data and no page to ask, and the result is 0, the same as for
  // a refusal.
  EXPECT_EQ(TabDlgBroadcast(owner, WM_COMMAND, 0, 0), 0);
}

TEST_F(TabDlgTest, InsertAndRemoveKeepTheOrderAndAnIndexBeyondChangesNothing) {
  PageSetup setup;
  HWND owner = Modeless(&setup);
  HWND tab = Tab(owner);
  HWND a = Page(owner, 0), b = Page(owner, 1), c = Page(owner, 2);
  auto pages = [&] {
    TabDlgData* d = Data(owner);
    return std::vector<HWND>(d->pages, d->pages + d->pageCount);
  };

  // Beyond the pages: nothing happens.
  TabDlgPage extra{kPageD, PageProc, 0, "Delta"};
  // With three pages, inserting is allowed at 0 to 3, where 3 appends, so 4 is the first index
  // refused. Removing needs an existing page, so 3 is already too far.
  EXPECT_FALSE(TabDlgInsertPage(owner, 4, &extra, instance_, FALSE));
  EXPECT_FALSE(TabDlgRemovePage(owner, 3));
  EXPECT_FALSE(TabDlgRemovePage(owner, -1));
  EXPECT_EQ(pages(), (std::vector<HWND>{a, b, c}));
  EXPECT_EQ(TabTexts(tab), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));

  // Inserting in the middle.
  ASSERT_TRUE(TabDlgInsertPage(owner, 1, &extra, instance_, FALSE));
  std::vector<HWND> now = pages();
  ASSERT_EQ(now.size(), 4u);
  HWND delta = now[1];
  EXPECT_EQ(now, (std::vector<HWND>{a, delta, b, c}));
  EXPECT_EQ(TabTexts(tab), (std::vector<std::string>{"Alpha", "Delta", "Beta", "Gamma"}));
  EXPECT_EQ(GetParent(delta), tab);
  EXPECT_FALSE(IsWindowVisible(delta));
  RECT tab0;
  TabCtrl_GetItemRect(tab, 0, &tab0);
  POINT at = Corner(delta, tab);
  EXPECT_EQ(at.x, 2 * bx());
  EXPECT_EQ(at.y, 6 * by() + (tab0.bottom - tab0.top));

  // A template that cannot be made leaves tabs and pages as they were.
  TabDlgPage missing{4242, PageProc, 0, "None"};
  // The page window cannot be made, so no tab may be left behind either. Tabs and pages are
  // matched by index, and one tab too many would shift all the pages after it.
  EXPECT_FALSE(TabDlgInsertPage(owner, 0, &missing, instance_, FALSE));
  EXPECT_EQ(pages(), (std::vector<HWND>{a, delta, b, c}));
  EXPECT_EQ(TabCtrl_GetItemCount(tab), 4);

  // Removing the middle, then the last page.
  ASSERT_TRUE(TabDlgRemovePage(owner, 2));
  // After the insertion the order is a, delta, b, c, so index 2 is b. Removing it moves c down to
  // index 2, which is why the same index is used again below.
  EXPECT_FALSE(IsWindow(b));
  EXPECT_EQ(pages(), (std::vector<HWND>{a, delta, c}));
  ASSERT_TRUE(TabDlgRemovePage(owner, 2));
  EXPECT_FALSE(IsWindow(c));
  EXPECT_EQ(pages(), (std::vector<HWND>{a, delta}));
  EXPECT_EQ(TabTexts(tab), (std::vector<std::string>{"Alpha", "Delta"}));

  // At the end and then removing the current page.
  ASSERT_TRUE(TabDlgInsertPage(owner, 2, &extra, instance_, FALSE));
  EXPECT_EQ(pages().size(), 3u);
  EXPECT_EQ(pages()[0], a);
  ASSERT_EQ(Data(owner)->currentPage, a);
  ASSERT_TRUE(TabDlgRemovePage(owner, 0));
  // Removing the current page does not choose another one. currentPage becomes null and the caller
  // has to select and show a page itself.
  EXPECT_EQ(Data(owner)->currentPage, nullptr);
  EXPECT_EQ(pages()[0], delta);
  DestroyWindow(owner);
  EXPECT_FALSE(IsWindow(delta));
}

TEST_F(TabDlgTest, EndGivesTheSelectionAndTakesEverythingButTheDialog) {
  PageSetup setup;
  setup.bitmap = kThreeImages;
  HWND owner = Modeless(&setup);
  HWND tab = Tab(owner);
  HWND pages[3] = {Page(owner, 0), Page(owner, 1), Page(owner, 2)};
  TabCtrl_SetCurSel(tab, 2);
  // The selection must be returned by this call, because the pages are destroyed in it. The second
  // call below finds no data and gives -1, which is no valid index.
  EXPECT_EQ(TabDlgEnd(owner), 2);
  for (HWND page : pages) EXPECT_FALSE(IsWindow(page));
  EXPECT_EQ(Data(owner), nullptr);
  EXPECT_EQ(TabCtrl_GetImageList(tab), nullptr) << "the tab control keeps no destroyed list";
  EXPECT_EQ(TabDlgHookedDialogCount(), 0);
  EXPECT_FALSE(TabDlgHookInstalled());
  // The tab control still paints (with its list gone) and a second end
  // finds nothing.
  InvalidateRect(tab, nullptr, TRUE);
  // Painting at once would touch the image list if the tab control still held it, so this shows
  // that the list was detached and not merely destroyed.
  UpdateWindow(tab);
  EXPECT_EQ(TabDlgEnd(owner), -1);
  TabDlgDestroy(owner);
  DestroyWindow(owner);
}

// ---------------------------------------------------------------------------
// The keyboard hook in the modal loop of a dialog box

struct Focus {
  int page;  // -1: a control of the owner
  WORD id;
};

// The windows exist only while the dialog runs, so the cases name a place by page and id, and the
// steps look it up from inside the loop. Without data a place on a page gives null.
HWND Resolve(HWND owner, Focus f) {
  if (f.page < 0) return GetDlgItem(owner, f.id);
  TabDlgData* d = static_cast<TabDlgData*>(DlgDataGet(owner));
  return d ? GetDlgItem(d->pages[f.page], f.id) : nullptr;
}

TEST_F(TabDlgTest, TabAndShiftTabCrossBetweenTheOwnerAndThePage) {
  // The full order is kBefore, the tab control, the shown page's stops and then kAfter. Tab on the
  // tab control enters the page at its first stop, and Shift+Tab from kAfter enters it at its
  // last, kA3, not at the tab control.
  struct Case {
    const char* what;
    int showPage;
    Focus from;
    bool shift;
    Focus want;
  } cases[] = {
      {"back from the page's first stop", 0, {0, kA1}, true, {-1, kTabId}},
      {"on from the page's last stop", 0, {0, kA3}, false, {-1, kAfter}},
      {"on from the tab control", 0, {-1, kTabId}, false, {0, kA1}},
      {"back to the tab control from the owner", 0, {-1, kAfter}, true, {0, kA3}},
      {"within the page", 0, {0, kA1}, false, {0, kA2}},
      {"back within the page", 0, {0, kA3}, true, {0, kA2}},
      {"within the owner", 0, {-1, kBefore}, false, {-1, kTabId}},
      {"back from the tab control", 0, {-1, kTabId}, true, {-1, kBefore}},
      {"the other page is current", 2, {-1, kTabId}, false, {2, kC1}},
      {"a control that takes Tab keeps it", 1, {1, kB2}, false, {1, kB2}},
  };
  for (bool sibling : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << (sibling ? " (sibling pages)" : ""));
      PageSetup setup;
      setup.sibling = sibling;
      Steps steps;
      HWND focus = nullptr, want = nullptr;
      // The first step only queues the key. The loop has to pass it through the hook before the
      // focus moves, so the result is read in a second step and compared once the dialog has
      // ended.
      steps.steps = {
          [&] {
            TabCtrl_SetCurSel(Tab(steps.dialog), c.showPage);
            // Setting the selection does not notify the dialog, so the page is switched explicitly
            // before the focus is put on one of its controls.
            TabDlgShowSelectedPage(steps.dialog);
            SetFocus(Resolve(steps.dialog, c.from));
            ASSERT_EQ(GetFocus(), Resolve(steps.dialog, c.from));
            PressTab(c.shift);
          },
          [&] {
            focus = GetFocus();
            want = Resolve(steps.dialog, c.want);
          },
      };
      Modal(&setup, &steps);
      ASSERT_EQ(setup.result, TRUE);
      ASSERT_NE(want, nullptr);
      EXPECT_EQ(focus, want);
    }
  }
}

// Ctrl+Tab turns to the next page (Ctrl+Shift+Tab to the one before, both
// wrapping) wherever the focus is in the dialog: on the owner's own
// control, on the tab control or on the page, as a user switches pages
// without reaching for the tabs.  A focus on the owner's control stays.
TEST_F(TabDlgTest, CtrlTabTurnsThePagesFromAnyControl) {
  struct Case {
    const char* what;
    Focus from;
    bool shift;
    int wantPage;
  } cases[] = {
      {"from the owner's button", {-1, kBefore}, false, 1},
      {"from the tab control", {-1, kTabId}, false, 1},
      {"from a control of the page", {0, kA2}, false, 1},
      {"back, wrapping to the last page", {-1, kBefore}, true, 2},
      {"back from a control of the page", {0, kA1}, true, 2},
  };
  for (bool sibling : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << (sibling ? " (sibling pages)" : ""));
      PageSetup setup;
      setup.sibling = sibling;
      Steps steps;
      int page = -1;
      HWND shown = nullptr, wantShown = nullptr, focus = nullptr, from = nullptr;
      steps.steps = {
          [&] {
            from = Resolve(steps.dialog, c.from);
            SetFocus(from);
            ASSERT_EQ(GetFocus(), from);
            // Ctrl is held around the whole of PressTab, so with shift the sequence is Ctrl,
            // Shift, Tab and then the releases in reverse order.
            HeadlessKeyDown(VK_CONTROL);
            PressTab(c.shift);
            HeadlessKeyUp(VK_CONTROL);
          },
          [&] {
            page = TabCtrl_GetCurSel(Tab(steps.dialog));
            shown = Data(steps.dialog)->currentPage;
            // Each case starts on page 0 of three, so Tab leads to page 1, and Shift+Tab wraps
            // round to page 2.
            wantShown = Page(steps.dialog, c.wantPage);
            focus = GetFocus();
          },
      };
      Modal(&setup, &steps);
      ASSERT_EQ(setup.result, TRUE);
      EXPECT_EQ(page, c.wantPage);
      EXPECT_EQ(shown, wantShown);
      // When the focus was on a page, that page is now hidden and the control cannot keep it, so
      // only a start on the owner's own control is checked.
      if (c.from.page < 0) EXPECT_EQ(focus, from);
    }
  }
}

// The pages are the tab control's children, out of the owner's reach: an
// Alt+letter that only the shown page marks still reaches its control from
// the tab control, while the owner's own letters stay the owner's.
TEST_F(TabDlgTest, AltLetterFromTheTabControlReachesTheShownPage) {
  // Page E is the one with marked letters: F on a label, which cannot take the focus itself and
  // passes it to the edit after it, and K on a check box. Page C marks none, so with it shown F
  // must not reach the hidden page E.
  const TabDlgPage pages[2] = {{kPageE, PageProc, 0, "Eps"}, {kPageC, PageProc, 1, "Gamma"}};
  struct Case {
    const char* what;
    int showPage;
    char letter;
    bool ownerKeep;
    Focus want;
  } cases[] = {
      {"a label names the edit after it", 0, 'F', false, {0, kE1}},
      {"a page's check box", 0, 'K', false, {0, kE2}},
      {"the owner's letter wins", 0, 'K', true, {-1, kKeep}},
      {"a letter nobody marks", 0, 'Q', false, {-1, kTabId}},
      {"a hidden page's letters", 1, 'F', false, {-1, kTabId}},
  };
  for (bool sibling : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << (sibling ? " (sibling pages)" : ""));
      PageSetup setup;
      setup.pages = pages;
      setup.count = 2;
      setup.sibling = sibling;
      Steps steps;
      HWND focus = nullptr, want = nullptr;
      steps.steps = {
          [&] {
            TabCtrl_SetCurSel(Tab(steps.dialog), c.showPage);
            TabDlgShowSelectedPage(steps.dialog);
            SetFocus(Tab(steps.dialog));
            HeadlessKeyDown(VK_MENU);
            // The virtual key codes of letters equal their capital characters, so the letter can
            // be passed as it is.
            HeadlessKeyPress(UINT(c.letter));
            HeadlessKeyUp(VK_MENU);
          },
          [&] {
            focus = GetFocus();
            want = Resolve(steps.dialog, c.want);
          },
      };
      // The owner's own "&Keep" is added only in the case that sets it against the page's. Both
      // then mark K and the owner's must win.
      Modal(&setup, &steps, OwnerTemplate(true, c.ownerKeep));
      ASSERT_EQ(setup.result, TRUE);
      ASSERT_NE(want, nullptr);
      EXPECT_EQ(focus, want);
    }
  }
}

TEST_F(TabDlgTest, TwoDialogsShareTheHookAndEndingOrDestroyingOneKeepsItForTheOther) {
  for (bool end : {true, false}) {
    SCOPED_TRACE(end ? "ended" : "destroyed");
    // The first dialog is modeless and listed first; the second runs the
    // modal loop that calls the hook.
    PageSetup first;
    HWND other = Modeless(&first);
    ASSERT_EQ(first.result, TRUE);
    PageSetup setup;
    Steps steps;
    HWND afterFirst = nullptr, wantFirst = nullptr, afterTab = nullptr, wantTab = nullptr;
    bool installedBetween = false;
    steps.steps = {
        [&] {
          EXPECT_EQ(TabDlgHookedDialogCount(), 2);
          if (end) {
            // Ending leaves the window of the first dialog alive without its pages, whereas
            // destroying removes it altogether. The first tab was selected, so the call gives 0.
            EXPECT_EQ(TabDlgEnd(other), 0);
          } else {
            DestroyWindow(other);
          }
          installedBetween = TabDlgHookInstalled();
          // The focus is set on the last stop of the remaining dialog's page, so reaching kAfter
          // needs the hook to work after the first dialog of the list has gone.
          SetFocus(Resolve(steps.dialog, {0, kA3}));
          PressTab(false);
        },
        [&] {
          afterFirst = GetFocus();
          wantFirst = GetDlgItem(steps.dialog, kAfter);
          SetFocus(Resolve(steps.dialog, {-1, kTabId}));
          PressTab(false);
        },
        [&] {
          afterTab = GetFocus();
          wantTab = Resolve(steps.dialog, {0, kA1});
          // The modal dialog is still running at this point and is the one left in the list. The
          // count falls to 0 only after Modal returns.
          EXPECT_EQ(TabDlgHookedDialogCount(), 1);
        },
    };
    Modal(&setup, &steps);
    EXPECT_TRUE(installedBetween);
    EXPECT_NE(wantFirst, nullptr);
    EXPECT_EQ(afterFirst, wantFirst) << "no dialog of the list stops the hook";
    EXPECT_NE(wantTab, nullptr);
    EXPECT_EQ(afterTab, wantTab);
    EXPECT_EQ(TabDlgHookedDialogCount(), 0);
    EXPECT_FALSE(TabDlgHookInstalled());
    // After TabDlgEnd the first window still exists and is destroyed here. In the second round it
    // has already gone.
    if (IsWindow(other)) DestroyWindow(other);
  }
}

TEST_F(TabDlgTest, KeysForTheFirstOfTwoDialogsAreHandledOnce) {
  PageSetup first;
  HWND other = Modeless(&first);
  ASSERT_EQ(first.result, TRUE);
  HWND edit = Resolve(other, {0, kA1});
  PageSetup setup;
  Steps steps;
  HWND afterTab = nullptr;
  steps.steps = {
      [&] {
        // The focus is in the modeless dialog, but its keys arrive in the modal loop of the second
        // one and pass through the shared hook. If the hook handled the key and the loop
        // dispatched it again, the edit would read "xx".
        SetFocus(edit);
        HeadlessTypeText("x");
      },
      [&] {
        SetFocus(Resolve(other, {0, kA3}));
        PressTab(false);
      },
      [&] { afterTab = GetFocus(); },
  };
  Modal(&setup, &steps);
  char text[16] = {};
  GetWindowTextA(edit, text, sizeof text);
  EXPECT_STREQ(text, "x") << "the key reached the edit once";
  EXPECT_EQ(afterTab, GetDlgItem(other, kAfter));
  DestroyWindow(other);
}

TEST_F(TabDlgTest, OtherFilterCodesAndUnhandledMessagesReachOlderHooks) {
  // The vector is static because a lambda passed as a hook procedure cannot capture anything.
  static std::vector<int> seen;
  seen.clear();
  // This hook is installed before the dialog brings in its own. The newest hook is called first,
  // so a code shows up in seen only if the tabbed dialogs' hook passes it on.
  HHOOK older = SetWindowsHookExA(
      WH_MSGFILTER,
      [](int code, WPARAM w, LPARAM l) -> LRESULT {
        seen.push_back(code);
        return 0;
      },
      nullptr, 0);
  ASSERT_NE(older, nullptr);
  PageSetup setup;
  HWND owner = Modeless(&setup);
  ASSERT_TRUE(TabDlgHookInstalled());
  MSG msg{};
  msg.hwnd = GetDlgItem(owner, kBefore);
  msg.message = WM_KEYDOWN;
  msg.wParam = 'A';
  // A filter code other than MSGF_DIALOGBOX is not the tabbed dialogs' business. Both calls must
  // return FALSE, since TRUE would tell the loop that the message has been dealt with.
  EXPECT_FALSE(CallMsgFilterA(&msg, MSGF_MENU));
  EXPECT_FALSE(CallMsgFilterA(&msg, MSGF_DIALOGBOX)) << "a key for the owner itself is left to its loop";
  EXPECT_EQ(seen, (std::vector<int>{MSGF_MENU, MSGF_DIALOGBOX}));
  DestroyWindow(owner);
  UnhookWindowsHookEx(older);
}

}  // namespace
