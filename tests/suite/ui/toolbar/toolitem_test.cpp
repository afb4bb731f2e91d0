// Tool items: rectangles, faces, the push, check, radio, current-tool
// flyout and menu buttons' mouse handling, prompts and tips, and the image
// set's choice of strips.
#include "suite/ui/toolitem.h"

#include "suite/runtime/btnface.h"
#include "suite/ui/btnimages.h"
#include "tests/suite/ui/toolbar/recorder.h"
#include "tests/suite/ui/toolbar/toolfixture.h"

namespace {

LPARAM At(int x, int y) { return MAKELPARAM(x, y); }

class ToolItemTest : public ToolbarTest {
 protected:
  void SetUp() override {
    ToolbarTest::SetUp();
    recorder = MakeRecorder();
    ToolbarMakeBarList(frame, recorder);
    bar = new WHalvoToolBar;
    ASSERT_TRUE(bar->Create(frame, 1, TB_BAR_STYLE | WS_VISIBLE, TB_BAR_CONTROL_ID));
    ASSERT_TRUE(SetWindowPos(bar->m_hWnd, nullptr, 0, 0, 300, 40, SWP_NOZORDER));
  }
  void TearDown() override {
    ToolbarDestroyBars(frame);
    if (recorder) DestroyWindow(recorder);
    ToolbarTest::TearDown();
  }
  // An item of the tool table at (left, top) of the bar.
  template <class T>
  T* Add(UINT id, int left = 10, int top = 4) {
    WBareToolItem* item = bar->InsertItem(int(bar->m_items.size()), id, nullptr);
    EXPECT_NE(item, nullptr);
    item->SetPosition(left, top);
    return dynamic_cast<T*>(item);
  }
  void Send(UINT message, int x, int y) {
    SendMessageA(bar->m_hWnd, message, message == WM_MOUSEMOVE || message == WM_LBUTTONUP ? 0 : MK_LBUTTON, At(x, y));
  }
  std::vector<WPARAM> Commands() {
    Pump();
    return RecordedCommands();
  }

  HWND recorder = nullptr;
  WHalvoToolBar* bar = nullptr;
};

TEST_F(ToolItemTest, RectanglesFollowTheBarsSizeClassAndSeparatorsAreSevenByTwentyOne) {
  WToolButton* b = Add<WToolButton>(kButton0, 5, 6);
  WBareToolItem* sep = bar->InsertItem(1, 0, nullptr);
  ASSERT_NE(sep, nullptr);
  sep->SetPosition(40, 2);
  struct Case {
    int sizeClass;
    SIZE cell;
  } cases[] = {{0, {24, 22}}, {1, {32, 30}}, {2, {40, 38}}};
  for (const Case& c : cases) {
    bar->m_nSizeClass = c.sizeClass;
    RECT r;
    b->GetRect(&r);
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.top, 6);
    EXPECT_EQ(r.right - r.left, c.cell.cx) << c.sizeClass;
    EXPECT_EQ(r.bottom - r.top, c.cell.cy) << c.sizeClass;
    sep->GetRect(&r);
    EXPECT_EQ(r.right - r.left, 7);
    EXPECT_EQ(r.bottom - r.top, 21);
  }
  EXPECT_TRUE(sep->IsSeparator());
  EXPECT_FALSE(b->IsSeparator());
  SIZE none{-1, -1};
  EXPECT_FALSE(ToolButtonCellSize(3, &none));
  EXPECT_EQ(none.cx, -1);
}

TEST_F(ToolItemTest, FaceFlagsFollowTheButtonState) {
  WToolButton* b = Add<WToolButton>(kButton0);
  struct Case {
    BOOL enabled;
    int check;
    BOOL pressed;
    DWORD flags;
  } cases[] = {
      {TRUE, 0, FALSE, 0},      {FALSE, 0, FALSE, 4},     {TRUE, 1, FALSE, 1},  {TRUE, 2, FALSE, 8},
      {TRUE, 0, TRUE, 2},       {TRUE, 1, TRUE, 2},       {FALSE, 2, TRUE, 4 | 8 | 2},
  };
  for (const Case& c : cases) {
    b->m_bEnabled = c.enabled;
    b->SetCheckBits(c.check);
    b->SetPressBits(c.pressed ? TOOL_PRESS_DOWN : TOOL_PRESS_UP);
    EXPECT_EQ(b->FaceFlags(), c.flags) << c.enabled << c.check << c.pressed;
  }
  // A flyout button carries the corner mark.
  WToolButton* f = Add<WToolButton>(kFlyoutButton0);
  EXPECT_EQ(f->FaceFlags() & BTN_MARK_CORNER, BTN_MARK_CORNER);
  // The image set keeps the face colour and squares the corners, except
  // for a mixed face, which is the silhouette alone.
  EXPECT_EQ(WButtonImageSet::FaceFlags(2), 2u | 0x30u);
  EXPECT_EQ(WButtonImageSet::FaceFlags(4 | 8 | 0x1000), 8u);
}

TEST_F(ToolItemTest, CheckStatesAndTheirAnswers) {
  WToolButton* b = Add<WToolButton>(kButton0);
  int answers[4] = {0, 1, 2, -1};
  for (int bits = 0; bits < 4; ++bits) {
    b->SetCheckBits(bits);
    EXPECT_EQ(b->GetCheckState(), answers[bits]);
  }
  b->SetCheck(7);  // no such state: none
  EXPECT_EQ(b->GetCheckState(), 0);
}

TEST_F(ToolItemTest, APressPostsOnlyWhenReleasedInsideAndComesBackPressed) {
  WToolButton* b = Add<WToolButton>(kButton0 + 4, 10, 4);
  Send(WM_LBUTTONDOWN, 15, 10);
  EXPECT_TRUE(b->IsPressed());
  EXPECT_EQ(GetCapture(), bar->m_hWnd);
  Send(WM_MOUSEMOVE, 200, 10);
  EXPECT_FALSE(b->IsPressed());
  Send(WM_MOUSEMOVE, 20, 12);
  EXPECT_TRUE(b->IsPressed());
  Send(WM_MOUSEMOVE, 200, 10);
  Send(WM_LBUTTONUP, 200, 10);
  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(bar->GetCapturedItem(), nullptr);
  // Released inside: the command with notification 1 reaches the command
  // window through the bar.
  Send(WM_LBUTTONDOWN, 15, 10);
  Send(WM_LBUTTONUP, 15, 10);
  ASSERT_EQ(Commands().size(), 1u);
  EXPECT_EQ(RecordedCommands()[0], WPARAM(kButton0 + 4 + 0x10000));
  EXPECT_FALSE(b->IsPressed());
}

TEST_F(ToolItemTest, ADisabledButtonIgnoresThePress) {
  WToolButton* b = Add<WToolButton>(kButton0);
  b->Enable(FALSE);
  Send(WM_LBUTTONDOWN, 15, 10);
  Send(WM_LBUTTONUP, 15, 10);
  EXPECT_FALSE(b->IsPressed());
  EXPECT_TRUE(Commands().empty());
}

TEST_F(ToolItemTest, CheckButtonTogglesAndRadioButtonActsOnlyWhenUnchecked) {
  auto* check = new WToolCheckButton;
  ToolbarInitTool(bar, check, kButton0, 0, TRUE);
  check->SetPosition(10, 4);
  bar->m_items.push_back(check);
  auto* radio = new WToolRadioButton;
  ToolbarInitTool(bar, radio, kButton0 + 1, 0, TRUE);
  radio->SetPosition(50, 4);
  bar->m_items.push_back(radio);

  struct Click {
    int x;
    int checkAfter;
    int radioAfter;
    size_t commands;
  } clicks[] = {{15, 1, 0, 1}, {15, 0, 0, 2}, {55, 0, 1, 3}, {55, 0, 1, 3}};
  check->SetCheck(0);
  for (const Click& c : clicks) {
    Send(WM_LBUTTONDOWN, c.x, 10);
    Send(WM_LBUTTONUP, c.x, 10);
    EXPECT_EQ(check->GetCheckState(), c.checkAfter);
    EXPECT_EQ(radio->GetCheckState(), c.radioAfter);
    EXPECT_EQ(Commands().size(), c.commands) << "after the click at " << c.x;
  }
  // A mixed check button becomes unchecked.
  check->SetCheck(2);
  Send(WM_LBUTTONDOWN, 15, 10);
  Send(WM_LBUTTONUP, 15, 10);
  EXPECT_EQ(check->GetCheckState(), 0);
}

TEST_F(ToolItemTest, CurrentToolButtonTakesItsFlyoutsFirstToolAndRunsItOnAQuickClick) {
  auto* f = Add<WToolCurrentFlyoutButton>(kFlyoutButton0, 10, 4);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->m_nCurrentTool, 32037u);
  EXPECT_EQ(f->GetHelpId(), 32037u);
  EXPECT_EQ(f->m_nImageColumn, 36);  // the image of tool 32037
  // A press away from the lower-right third starts the 250 ms timer.
  Send(WM_LBUTTONDOWN, 12, 6);
  EXPECT_NE(bar->m_nItemTimer, 0u);
  EXPECT_EQ(bar->m_nItemTimerDelay, 250u);
  Send(WM_LBUTTONUP, 12, 6);
  EXPECT_EQ(bar->m_nItemTimer, 0u);
  ASSERT_EQ(Commands().size(), 1u);
  EXPECT_EQ(RecordedCommands()[0], WPARAM(32037 + 0x10000));
  EXPECT_EQ(f->GetCheckState(), 1);
  // A press in the lower-right third opens at once: no timer.
  f->SetCheck(0);
  Send(WM_LBUTTONDOWN, 10 + 23, 4 + 21);
  EXPECT_EQ(bar->m_nItemTimer, 0u);
  Send(WM_LBUTTONUP, 10 + 23, 4 + 21);
}

TEST_F(ToolItemTest, CurrentToolFollowsTheToolTableAndIgnoresUnknownIds) {
  auto* f = Add<WToolCurrentFlyoutButton>(kFlyoutButton0 + 1);
  ASSERT_NE(f, nullptr);
  f->SetCurrentTool(32042);
  EXPECT_EQ(f->m_nCurrentTool, 32042u);
  EXPECT_EQ(f->m_nImageColumn, 41);
  f->SetCurrentTool(99999);
  EXPECT_EQ(f->m_nCurrentTool, 32042u);
  // The bar's command update reaches it through the library's object.
  WToolCmdUI ui;
  ui.m_pItem = f;
  ui.SetCurrentTool(32043);
  EXPECT_EQ(f->m_nCurrentTool, 32043u);
}

TEST_F(ToolItemTest, CurrentToolButtonWithoutAFlyoutEntryKeepsItsOwnImages) {
  auto* f = new WToolCurrentFlyoutButton;
  // Not in the flyout table: Init answers 0, no current tool.
  EXPECT_FALSE(f->Init(bar, 1, kButton0 + 9, 0, 0, 9, 0, 0));
  EXPECT_EQ(f->m_nCurrentTool, 0u);
  EXPECT_EQ(f->m_nImageColumn, 9);
  f->Delete();
}

class TestMenuButton : public WToolMenuButton {
 public:
  HMENU GetPopupMenu() override {
    ++asked;
    if (!menu) {
      menu = CreatePopupMenu();
      AppendMenuA(menu, MF_STRING, 7, "Item");
    }
    // The menu closes at once.
    HeadlessKeyPress(VK_ESCAPE);
    return menu;
  }
  ~TestMenuButton() override {
    if (menu) DestroyMenu(menu);
  }
  int asked = 0;
  HMENU menu = nullptr;
};

TEST_F(ToolItemTest, MenuButtonDoesNotReopenWithinFiftyMillisecondsOfClosing) {
  auto* m = new TestMenuButton;
  ToolbarInitTool(bar, m, kButton0, 0, TRUE);
  m->SetPosition(10, 4);
  bar->m_items.push_back(m);
  Send(WM_LBUTTONDOWN, 15, 10);
  EXPECT_EQ(m->asked, 1);
  EXPECT_EQ(m->GetCheckState(), 0);  // unchecked again after the menu
  KernelClockAdvance(50);
  Send(WM_LBUTTONDOWN, 15, 10);
  EXPECT_EQ(m->asked, 1);
  KernelClockAdvance(1);
  Send(WM_LBUTTONDOWN, 15, 10);
  EXPECT_EQ(m->asked, 2);
}

TEST_F(ToolItemTest, PromptAndTipAreTheStringsPartsAroundItsFirstLineBreak) {
  // String 62003 of the resource library is "MS Sans Serif\n8".
  WToolButton* b = Add<WToolButton>(kButton0);
  b->m_nCurrentId = 62003;
  EXPECT_STREQ(b->GetPrompt(), "MS Sans Serif");
  EXPECT_STREQ(b->GetTipText(), "8");
  // Without a line break (279 is a bar title) or a string, both are empty.
  b->m_nCurrentId = 279;
  EXPECT_STREQ(b->GetPrompt(), "");
  EXPECT_STREQ(b->GetTipText(), "");
  b->m_nCurrentId = 9;
  EXPECT_STREQ(b->GetTipText(), "");
}

// The pixels of a 24 x 22 face drawn by the callback into a memory bitmap.
template <class F>
std::vector<COLORREF> Face(F draw) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bm = CreateCompatibleBitmap(screen, 24, 22);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bm);
  RECT r{0, 0, 24, 22};
  draw(dc, r);
  std::vector<COLORREF> px;
  for (int y = 0; y < 22; ++y)
    for (int x = 0; x < 24; ++x) px.push_back(GetPixel(dc, x, y));
  SelectObject(dc, old);
  DeleteObject(bm);
  DeleteDC(dc);
  return px;
}

TEST_F(ToolItemTest, RowsFromAThousandDrawFromTheLibrarysBitmaps) {
  WButtonImageSet* images = ToolbarGetImageSet();
  ASSERT_NE(images, nullptr);
  auto lib = Face([&](HDC dc, RECT& r) { images->Draw(dc, &r, 1000, 1, 0, TRUE); });
  auto app = Face([&](HDC dc, RECT& r) { images->Draw(dc, &r, 0, 1, 0, TRUE); });
  BtnImageCache cache = BtnInit(library);
  auto direct = Face([&](HDC dc, RECT& r) { BtnDrawBitmapButton(cache, dc, &r, 21520, 16, 0, 16, 16, 0x30); });
  BtnExit(cache);
  EXPECT_EQ(lib, direct);
  EXPECT_NE(lib, app);
}

}  // namespace
