#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/gdi/surface.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/clock.h"
#include "platform/registry/registry.h"
#include "platform/resource/libloader.h"
#include "platform/user/dialog.h"
#include "platform/user/headless.h"
#include "platform/user/winuser.h"
#include "suite/runtime/config.h"
#include "suite/runtime/hmem.h"
#include "suite/runtime/progress.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/rtstring.h"
#include "suite/runtime/uires.h"
#include "tests/suite/runtime/tempenv.h"
#include "tests/suite/suitefix.h"
#include "tests/support/testsupport.h"

namespace {

// What the callback was called with, and the percentage at which it answers
// 0 (cancels); -2: never.
std::vector<int> g_calls;
int g_cancelAt = -2;
// Whether the parent window was enabled at each call.
std::vector<bool> g_parentEnabled;
HWND g_parent = nullptr;

int Record(int percent, LPARAM user) {
  EXPECT_EQ(user, 77);
  g_calls.push_back(percent);
  if (g_parent) g_parentEnabled.push_back(IsWindowEnabled(g_parent) != FALSE);
  return percent == g_cancelAt ? 0 : 1;
}

using tempenv::SavedEnv;

class Progress : public SuiteLibraryTest {
 protected:
  void SetUp() override {
    SuiteLibraryTest::SetUp();
    if (HasFatalFailure()) return;
    g_calls.clear();
    g_parentEnabled.clear();
    g_cancelAt = -2;
    ASSERT_TRUE(UiInitResources());

    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "ProgressParent";
    ASSERT_NE(RegisterClassA(&wc), 0);
    parent_ = CreateWindowExA(0, "ProgressParent", "Parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 80, 600, 400,
                              nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent_, nullptr);
    g_parent = parent_;
  }
  void TearDown() override {
    HmSetAllocHook(nullptr);
    PrgEnd();
    g_parent = nullptr;
    UiFreeResources();
    SuiteLibraryTest::TearDown();
  }

  // A progress over the parent, shown, with the recording callback.
  BOOL Run(LPCSTR text, LONG maximum, HWND parent = reinterpret_cast<HWND>(-1), BOOL show = TRUE) {
    if (parent == reinterpret_cast<HWND>(-1)) parent = parent_;
    return PrgRun(parent, "Copying", text, Record, 77, maximum, show);
  }

  static std::string ItemText(int id) {
    char buffer[128] = {};
    GetDlgItemTextA(PrgGetDialog(), id, buffer, sizeof buffer);
    return buffer;
  }
  static std::string Number() { return ItemText(PRG_ID_NUMBER); }

  // The pixel at (x, y) of a window's client area, read from its top-level
  // window's backing surface.
  static COLORREF ClientPixel(HWND hwnd, int x, int y) {
    HWND top = GetAncestor(hwnd, GA_ROOT);
    GdiSurface s;
    if (!UserGetWindowSurface(top, &s, nullptr)) return CLR_INVALID;
    RECT frame;
    GetWindowRect(top, &frame);
    POINT p = {x, y};
    ClientToScreen(hwnd, &p);
    int sx = p.x - frame.left, sy = p.y - frame.top;
    if (sx < 0 || sy < 0 || sx >= s.width || sy >= s.height) return CLR_INVALID;
    uint32_t v = s.pixels[size_t(sy) * size_t(s.stride / 4) + size_t(sx)];
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }
  static HWND Bar() { return GetDlgItem(PrgGetDialog(), PRG_ID_BAR); }
  static int BarClientWidth() {
    RECT r;
    GetClientRect(Bar(), &r);
    return r.right;
  }
  // The filled part of the bar, counted in its middle row from the left;
  // -1 when a pixel is neither filled nor empty.
  static int FilledWidth() {
    HWND bar = Bar();
    RECT r;
    GetClientRect(bar, &r);
    int y = r.bottom / 2, filled = 0;
    COLORREF full = GetSysColor(COLOR_BTNTEXT), empty = GetSysColor(COLOR_WINDOW);
    for (int x = 0; x < r.right; ++x) {
      COLORREF c = ClientPixel(bar, x, y);
      if (c == full) {
        if (filled != x) return -1;  // a gap inside the fill
        ++filled;
      } else if (c != empty) {
        return -1;
      }
    }
    return filled;
  }
  static int ExpectedFill(LONG position, LONG maximum) {
    long long w = (static_cast<long long>(BarClientWidth()) + 1) * position / maximum;
    return static_cast<int>(w < BarClientWidth() ? w : BarClientWidth());
  }
  static void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  static void ClickCancel() {
    SendMessageA(GetDlgItem(PrgGetDialog(), IDCANCEL), BM_CLICK, 0, 0);
  }

  SavedEnv savedConfig_{"KINRA3D_CONFIG"};
  HWND parent_ = nullptr;
};

TEST_F(Progress, ResourcesExistWithTheirKinds) {
  EXPECT_NE(FindResourceA(library_, MAKEINTRESOURCEA(PRG_DIALOG_TEMPLATE), RT_DIALOG), nullptr);
  for (UINT id : {0x51AEu, 0x51F3u, 0x51F4u}) {
    EXPECT_NE(FindResourceA(library_, MAKEINTRESOURCEA(id), RT_STRING), nullptr) << std::hex << id;
    EXPECT_STRNE(RtLoadString(id), "") << std::hex << id;
  }
  // The template holds the four controls the service reaches.
  ASSERT_TRUE(Run(nullptr, 100));
  for (int id : {PRG_ID_NUMBER, PRG_ID_TEXT, PRG_ID_BAR, IDCANCEL})
    EXPECT_NE(GetDlgItem(PrgGetDialog(), id), nullptr) << std::hex << id;
}

struct Step {
  LONG position;
  const char* percentShown;
  const char* positionShown;
  int percent;
};

// Maximum 250: the number shows the percentage without a text and the
// position with one; the callback gets the percentage either way, and the
// bar fills (client width + 1) x position / maximum.
TEST_F(Progress, NumberBarAndCallbackFollowThePosition) {
  const Step steps[] = {{25, "10", "25", 10}, {50, "20", "50", 20}, {250, "100", "250", 100}};
  for (bool withText : {false, true}) {
    SCOPED_TRACE(withText ? "with a text" : "without a text");
    g_calls.clear();
    ASSERT_TRUE(Run(withText ? "files copied" : nullptr, 250));
    EXPECT_EQ(Number(), "0");
    EXPECT_EQ(ItemText(PRG_ID_TEXT), withText ? "files copied" : RtLoadString(0x51AE));
    EXPECT_EQ(FilledWidth(), 0);
    std::vector<int> expected = {0};
    for (const Step& s : steps) {
      EXPECT_TRUE(PrgSetPos(s.position));
      EXPECT_EQ(Number(), withText ? s.positionShown : s.percentShown) << s.position;
      EXPECT_EQ(FilledWidth(), ExpectedFill(s.position, 250)) << s.position;
      expected.push_back(s.percent);
    }
    EXPECT_EQ(g_calls, expected);
    PrgEnd();
    expected.push_back(-1);
    EXPECT_EQ(g_calls, expected);
  }
}

TEST_F(Progress, SmallerOrEqualPositionChangesNothing) {
  ASSERT_TRUE(Run(nullptr, 200));
  ASSERT_TRUE(PrgSetPos(100));
  int fill = FilledWidth();
  for (LONG p : {99L, 100L, 0L, -5L}) {
    EXPECT_TRUE(PrgSetPos(p));
    EXPECT_EQ(Number(), "50");
    EXPECT_EQ(FilledWidth(), fill);
  }
  EXPECT_EQ(g_calls, (std::vector<int>{0, 50}));
  // A position beyond the maximum stops at it.
  EXPECT_TRUE(PrgSetPos(5000));
  EXPECT_EQ(Number(), "100");
  EXPECT_EQ(g_calls, (std::vector<int>{0, 50, 100}));
}

TEST_F(Progress, CallbackAnsweringZeroCancelsAndEndDoesNotComplete) {
  g_cancelAt = 40;
  ASSERT_TRUE(Run(nullptr, 100));
  EXPECT_TRUE(PrgSetPos(30));
  EXPECT_FALSE(PrgIsCancelled());
  EXPECT_FALSE(PrgSetPos(40));
  EXPECT_TRUE(PrgIsCancelled());
  int fill = FilledWidth();
  EXPECT_FALSE(PrgSetPos(60));
  EXPECT_FALSE(PrgPumpMessages());
  EXPECT_EQ(Number(), "40");
  EXPECT_EQ(FilledWidth(), fill);
  PrgEnd();
  EXPECT_EQ(g_calls, (std::vector<int>{0, 30, 40, -1}));
  EXPECT_FALSE(PrgIsCancelled());  // no progress any more
}

TEST_F(Progress, EndCompletesAnUnfinishedProgress) {
  ASSERT_TRUE(Run(nullptr, 100));
  ASSERT_TRUE(PrgSetPos(97));
  PrgEnd();
  EXPECT_EQ(g_calls, (std::vector<int>{0, 97, 100, -1}));
  // Inside a sub-range the end completes nothing.
  g_calls.clear();
  ASSERT_TRUE(Run(nullptr, 100));
  ASSERT_TRUE(PrgSetPos(20));
  ASSERT_TRUE(PrgSetPercentRange(50));
  PrgEnd();
  EXPECT_EQ(g_calls, (std::vector<int>{0, 20, -1}));
}

struct RangeCase {
  LONG outerPosition;
  int share;
  LONG innerPosition;
  LONG shownInside;  // outermost position after the inner step
  LONG shownAfterPop;
};

// Sub-ranges on an outermost range of 100 shown by position: the span is
// the share of the maximum, but no more than what is left.
TEST_F(Progress, SubRangesMapIntoTheOutermostRange) {
  const RangeCase cases[] = {
      {30, 50, 50, 55, 80},     // span 50
      {30, 90, 100, 100, 100},  // span 70, not 90
      {30, 90, 50, 65, 100},
      {30, 0, 50, 65, 100},  // a share outside 1 to 100 counts as 100
      {30, 101, 50, 65, 100},
      {0, 25, 100, 25, 25},
      {10, 1, 99, 10, 11},  // span 1: 99 of 100 truncates to 0
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.outerPosition << " share " << c.share << " inner " << c.innerPosition);
    ASSERT_TRUE(Run("units", 100));
    if (c.outerPosition) {
      ASSERT_TRUE(PrgSetPos(c.outerPosition));
    }
    ASSERT_TRUE(PrgSetPercentRange(c.share));
    EXPECT_TRUE(PrgSetPos(c.innerPosition));
    EXPECT_EQ(Number(), std::to_string(c.shownInside));
    EXPECT_TRUE(PrgPopRange());
    EXPECT_EQ(Number(), std::to_string(c.shownAfterPop));
    // The pop at the outermost range does nothing.
    EXPECT_TRUE(PrgPopRange());
    EXPECT_EQ(Number(), std::to_string(c.shownAfterPop));
    PrgEnd();
  }
}

TEST_F(Progress, NestedSubRangesMapFromTheInnermostOut) {
  ASSERT_TRUE(Run("units", 1000));
  ASSERT_TRUE(PrgSetPos(200));
  ASSERT_TRUE(PrgSetPercentRange(50));  // span 500 of the outermost
  ASSERT_TRUE(PrgSetPos(40));           // 200 + 40 x 500 / 100 = 400
  EXPECT_EQ(Number(), "400");
  ASSERT_TRUE(PrgSetPercentRange(50));  // span 50 of the first sub-range (60 left)
  EXPECT_EQ(PrgSetMax(10), 10);
  ASSERT_TRUE(PrgSetPos(5));  // 200 + (40 + 5 x 50 / 10) x 500 / 100 = 525
  EXPECT_EQ(Number(), "525");
  // Five more levels make the stack grow one range at a time; the first
  // covers the 5 left of the second level, the others all of the one above.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(PrgSetPercentRange(100));
  ASSERT_TRUE(PrgPopRange());  // each level ends up at its end: 200 + 90 x 5
  EXPECT_EQ(Number(), "650");
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(PrgPopRange());
  EXPECT_EQ(Number(), "650");
  ASSERT_TRUE(PrgPopRange());  // 200 + 500
  EXPECT_EQ(Number(), "700");
  EXPECT_EQ(g_calls, (std::vector<int>{0, 20, 40, 52, 65, 70}));
}

TEST_F(Progress, RangeGrowthFailureLeavesTheStackAsItWas) {
  ASSERT_TRUE(Run("units", 100));
  ASSERT_TRUE(PrgSetPos(30));
  HmSetAllocHook([](size_t) -> BOOL { return FALSE; });
  EXPECT_FALSE(PrgSetPercentRange(50));
  HmSetAllocHook(nullptr);
  // Still at the outermost range: positions go there directly.
  ASSERT_TRUE(PrgSetPos(60));
  EXPECT_EQ(Number(), "60");
}

TEST_F(Progress, ParentIsDisabledFromBeginToEnd) {
  ASSERT_TRUE(IsWindowEnabled(parent_));
  ASSERT_TRUE(Run(nullptr, 100));
  HWND dialog = PrgGetDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(IsWindowVisible(dialog));
  EXPECT_EQ(GetWindow(dialog, GW_OWNER), parent_);
  EXPECT_FALSE(IsWindowEnabled(parent_));
  for (LONG p : {10L, 50L, 100L}) {
    PrgSetPos(p);
    EXPECT_FALSE(IsWindowEnabled(parent_));
  }
  PrgEnd();
  EXPECT_TRUE(IsWindowEnabled(parent_));
  EXPECT_FALSE(IsWindow(dialog));
  // Every callback ran while the parent was disabled, the last one too.
  EXPECT_EQ(g_parentEnabled, std::vector<bool>(g_calls.size(), false));

  // A parent that was disabled before stays disabled.
  EnableWindow(parent_, FALSE);
  ASSERT_TRUE(Run(nullptr, 100));
  PrgEnd();
  EXPECT_FALSE(IsWindowEnabled(parent_));
}

TEST_F(Progress, DialogIsCentredOnItsParent) {
  ASSERT_TRUE(Run(nullptr, 100));
  RECT d, p;
  GetWindowRect(PrgGetDialog(), &d);
  GetWindowRect(parent_, &p);
  EXPECT_NEAR((d.left + d.right) / 2, (p.left + p.right) / 2, 1);
  EXPECT_NEAR((d.top + d.bottom) / 2, (p.top + p.bottom) / 2, 1);
}

TEST_F(Progress, TitleShowFlagAndHideCancel) {
  ASSERT_TRUE(Run(nullptr, 100, parent_, FALSE));
  HWND dialog = PrgGetDialog();
  char caption[64] = {};
  GetWindowTextA(dialog, caption, sizeof caption);
  EXPECT_STREQ(caption, "Copying");
  EXPECT_FALSE(IsWindowVisible(dialog));
  EXPECT_FALSE(PrgShow(TRUE));
  EXPECT_TRUE(IsWindowVisible(dialog));
  EXPECT_TRUE(PrgShow(FALSE));
  EXPECT_FALSE(IsWindowVisible(dialog));
  HWND cancel = GetDlgItem(dialog, IDCANCEL);
  EXPECT_TRUE(PrgHideCancel());
  EXPECT_FALSE(IsWindowVisible(cancel));
  EXPECT_FALSE(IsWindowEnabled(cancel));
  PrgEnd();
  // An empty title keeps the template's caption.
  ASSERT_TRUE(PrgRun(parent_, "", nullptr, nullptr, 0, 100, TRUE));
  GetWindowTextA(PrgGetDialog(), caption, sizeof caption);
  EXPECT_STRNE(caption, "");
}

struct CancelCase {
  const char* name;
  BOOL confirm;
  const char* question;  // for PrgSetConfirm
  int answer;            // queued for the box, 0: none
  bool cancelled;
};

TEST_F(Progress, CancelButtonCancelsAfterTheConfirmation) {
  const CancelCase cases[] = {
      {"plain", FALSE, nullptr, 0, true},
      {"confirmed yes", TRUE, nullptr, IDYES, true},
      {"confirmed no", TRUE, nullptr, IDNO, false},
      {"own question", TRUE, "Stop the copy?", IDYES, true},
  };
  for (const CancelCase& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessClearMessageBoxes();
    g_calls.clear();
    ASSERT_TRUE(Run(nullptr, 100));
    ASSERT_TRUE(PrgSetConfirm(c.confirm, c.question));
    if (c.answer) HeadlessQueueMessageBoxAnswer(c.answer);
    ClickCancel();
    EXPECT_EQ(PrgIsCancelled() != FALSE, c.cancelled);
    EXPECT_EQ(PrgSetPos(50) != FALSE, !c.cancelled);
    const auto& boxes = HeadlessMessageBoxes();
    if (c.confirm) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].owner, PrgGetDialog());
      EXPECT_EQ(boxes[0].text, c.question ? c.question : RtLoadString(0x51F3));
      EXPECT_EQ(boxes[0].caption, RtLoadString(0x51F4));
      EXPECT_EQ(boxes[0].type, UINT(MB_ICONWARNING | MB_YESNO));
    } else {
      EXPECT_TRUE(boxes.empty());
    }
    PrgEnd();
    EXPECT_EQ(g_calls.back(), -1);
    EXPECT_EQ(g_calls, (c.cancelled ? std::vector<int>{0, -1} : std::vector<int>{0, 50, 100, -1}));
  }
}

TEST_F(Progress, ScriptedClickOnCancelIsTakenByTheNextStep) {
  ASSERT_TRUE(Run(nullptr, 100));
  RECT r;
  GetWindowRect(GetDlgItem(PrgGetDialog(), IDCANCEL), &r);
  HeadlessClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  EXPECT_FALSE(PrgIsCancelled());
  EXPECT_FALSE(PrgSetPos(10));  // the step pumps the click first
  EXPECT_TRUE(PrgIsCancelled());
  EXPECT_EQ(g_calls, (std::vector<int>{0}));
}

// Esc and the close box reach Cancel through the dialog manager; with the
// button hidden and disabled they no longer cancel.
TEST_F(Progress, EscapeAndCloseCancelUnlessCancelIsHidden) {
  for (bool hidden : {false, true}) {
    for (bool escape : {true, false}) {
      SCOPED_TRACE(testing::Message() << (escape ? "Esc" : "close") << (hidden ? ", hidden" : ""));
      ASSERT_TRUE(Run(nullptr, 100));
      if (hidden) {
        ASSERT_TRUE(PrgHideCancel());
      }
      if (escape) HeadlessKeyPress(VK_ESCAPE);
      else PostMessageA(PrgGetDialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
      EXPECT_EQ(PrgPumpMessages() == FALSE, !hidden);
      EXPECT_EQ(PrgIsCancelled() != FALSE, !hidden);
      PrgEnd();
    }
  }
}

TEST_F(Progress, InactiveProgressIgnoresPositionsAndCancel) {
  ASSERT_TRUE(Run(nullptr, 100));
  EXPECT_TRUE(PrgSetActive(FALSE));
  EXPECT_FALSE(PrgSetActive(FALSE));
  EXPECT_TRUE(PrgSetPos(50));
  ClickCancel();
  EXPECT_FALSE(PrgIsCancelled());
  EXPECT_EQ(Number(), "0");
  EXPECT_FALSE(PrgSetActive(TRUE));
  EXPECT_TRUE(PrgSetPos(50));
  EXPECT_EQ(Number(), "50");
}

TEST_F(Progress, CallsWithoutAProgressAreHarmless) {
  PrgEnd();
  EXPECT_TRUE(PrgSetPos(10));
  EXPECT_EQ(PrgSetMax(10), 0);
  EXPECT_FALSE(PrgSetPercentRange(50));
  EXPECT_TRUE(PrgPopRange());
  EXPECT_FALSE(PrgIsCancelled());
  EXPECT_TRUE(PrgPumpMessages());
  EXPECT_FALSE(PrgSetText("x"));
  EXPECT_FALSE(PrgShow(TRUE));
  EXPECT_FALSE(PrgSetActive(TRUE));
  EXPECT_FALSE(PrgSetConfirm(TRUE, "x"));
  EXPECT_FALSE(PrgHideCancel());
  EXPECT_EQ(PrgGetDialog(), nullptr);
  PrgEnd();
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(Progress, WithoutAParentTheCallbackAndCancelStillWork) {
  for (HWND parent : {static_cast<HWND>(nullptr), reinterpret_cast<HWND>(0x7FFF1234)}) {
    g_calls.clear();
    g_cancelAt = 50;
    ASSERT_TRUE(Run(nullptr, 200, parent));
    EXPECT_EQ(PrgGetDialog(), nullptr);
    EXPECT_FALSE(PrgShow(TRUE));
    EXPECT_FALSE(PrgHideCancel());
    EXPECT_TRUE(PrgSetText("text"));
    EXPECT_TRUE(PrgSetPos(50));
    EXPECT_FALSE(PrgSetPos(100));
    EXPECT_TRUE(PrgIsCancelled());
    PrgEnd();
    EXPECT_EQ(g_calls, (std::vector<int>{0, 25, 50, -1}));
    EXPECT_TRUE(IsWindowEnabled(parent_));
  }
}

TEST_F(Progress, ASecondBeginEndsTheRunningProgress) {
  ASSERT_TRUE(Run(nullptr, 100));
  HWND first = PrgGetDialog();
  ASSERT_TRUE(PrgSetPos(10));
  EXPECT_FALSE(PrgRun(parent_, "Second", nullptr, nullptr, 0, 100, TRUE));
  EXPECT_EQ(g_calls, (std::vector<int>{0, 10, -1}));
  EXPECT_FALSE(IsWindow(first));
  EXPECT_TRUE(IsWindowEnabled(parent_));
  EXPECT_EQ(PrgGetDialog(), nullptr);
  // The thread may begin again.
  EXPECT_TRUE(Run(nullptr, 100));
  EXPECT_NE(PrgGetDialog(), nullptr);
}

// A maximum of 0 is kept: the bar stays empty at 0 % and nothing divides by
// it (the sanitizer build stops on a division by zero).
TEST_F(Progress, ZeroMaximumShowsAnEmptyBar) {
  for (const char* text : {static_cast<const char*>(nullptr), "units"}) {
    SCOPED_TRACE(text ? text : "percent");
    g_calls.clear();
    ASSERT_TRUE(Run(text, 0));
    for (LONG p : {0L, 1L, 50L}) EXPECT_TRUE(PrgSetPos(p));
    ASSERT_TRUE(PrgSetPercentRange(50));
    EXPECT_TRUE(PrgSetPos(100));
    EXPECT_TRUE(PrgPopRange());
    // A sub-range given a maximum of 0 maps to nothing.
    ASSERT_TRUE(PrgSetPercentRange(50));
    EXPECT_EQ(PrgSetMax(0), 0);
    EXPECT_TRUE(PrgSetPos(10));
    EXPECT_TRUE(PrgPopRange());
    InvalidateRect(PrgGetDialog(), nullptr, TRUE);
    UpdateWindow(PrgGetDialog());
    SendMessageA(PrgGetDialog(), WM_COMMAND, MAKEWPARAM(PRG_CMD_REPAINT, 0), 0);
    EXPECT_EQ(Number(), "0");
    EXPECT_EQ(FilledWidth(), 0);
    PrgEnd();
    EXPECT_EQ(g_calls, (std::vector<int>{0, -1}));
  }
  // A negative maximum means 100.
  g_calls.clear();
  ASSERT_TRUE(Run(nullptr, -5));
  ASSERT_TRUE(PrgSetPos(30));
  EXPECT_EQ(Number(), "30");
  EXPECT_EQ(PrgSetMax(-1), 100);
}

struct BigCase {
  LONG maximum;
  LONG position;
  int percent;
};

// Maxima beyond 21,474,836: position x 100, (client width + 1) x position
// and maximum x share all need 64 bits.
TEST_F(Progress, LargeMaximaDoNotOverflow) {
  const BigCase cases[] = {
      {2000000000, 1000000000, 50},
      {2147483647, 2147483646, 99},
      {30000000, 22000000, 73},
  };
  for (const BigCase& c : cases) {
    SCOPED_TRACE(c.maximum);
    g_calls.clear();
    ASSERT_TRUE(Run(nullptr, c.maximum));
    ASSERT_TRUE(PrgSetPos(c.position));
    EXPECT_EQ(Number(), std::to_string(c.percent));
    EXPECT_EQ(FilledWidth(), ExpectedFill(c.position, c.maximum));
    EXPECT_EQ(g_calls, (std::vector<int>{0, c.percent}));
    PrgEnd();
  }
  // A share of a large range, and a position inside it mapped out.
  ASSERT_TRUE(Run("units", 2000000000));
  ASSERT_TRUE(PrgSetPos(1000000000));
  ASSERT_TRUE(PrgSetPercentRange(50));  // span 1,000,000,000
  ASSERT_TRUE(PrgSetPos(50));
  EXPECT_EQ(Number(), "1500000000");
  ASSERT_TRUE(PrgPopRange());
  EXPECT_EQ(Number(), "2000000000");
  EXPECT_EQ(FilledWidth(), BarClientWidth());
}

// An empty text shows the percentage alone; the number and the bar are
// painted all the same, also when the dialog is painted again.
TEST_F(Progress, EmptyTextStillPaints) {
  ASSERT_TRUE(Run("", 100));
  EXPECT_EQ(ItemText(PRG_ID_TEXT), "");
  ASSERT_TRUE(PrgSetPos(40));
  EXPECT_EQ(Number(), "40");
  EXPECT_EQ(FilledWidth(), ExpectedFill(40, 100));
  // Covered and painted again: the bar draws its fill itself.
  HWND bar = Bar();
  RECT r;
  GetClientRect(bar, &r);
  HDC dc = GetDC(bar);
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  ReleaseDC(bar, dc);
  InvalidateRect(PrgGetDialog(), nullptr, TRUE);
  UpdateWindow(PrgGetDialog());
  EXPECT_EQ(FilledWidth(), ExpectedFill(40, 100));
  EXPECT_EQ(Number(), "40");
  // PrgSetText(null) gives the default text; long texts are cut to 79.
  ASSERT_TRUE(PrgSetText(nullptr));
  EXPECT_EQ(ItemText(PRG_ID_TEXT), RtLoadString(0x51AE));
  ASSERT_TRUE(PrgSetText(std::string(120, 'x').c_str()));
  EXPECT_EQ(ItemText(PRG_ID_TEXT), std::string(79, 'x'));
  EXPECT_EQ(Number(), "40");
}

TEST_F(Progress, LayoutPutsTheTextRightAfterTheNumber) {
  ASSERT_TRUE(Run("short", 100));
  HWND dialog = PrgGetDialog();
  auto place = [&](int id) {
    RECT r;
    GetWindowRect(GetDlgItem(dialog, id), &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  RECT number = place(PRG_ID_NUMBER), text = place(PRG_ID_TEXT);
  EXPECT_EQ(text.left, number.right + 1);
  EXPECT_EQ(text.top, number.top);
  EXPECT_EQ(text.bottom - text.top, number.bottom - number.top);
  ASSERT_TRUE(PrgSetText("a considerably longer text"));
  RECT number2 = place(PRG_ID_NUMBER), text2 = place(PRG_ID_TEXT);
  EXPECT_EQ(text2.left, number2.right + 1);
  EXPECT_LT(number2.left, number.left);  // the pair stays centred
  EXPECT_GT(text2.right - text2.left, text.right - text.left);
  EXPECT_EQ(number2.right - number2.left, number.right - number.left);
}

// The display repaints only when the shown value grows: at most 100 times
// for a percentage, once per step for a position.
TEST_F(Progress, RepaintsFollowTheShownValue) {
  static int repaints;
  static WNDPROC original;
  struct Counter {
    static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
      if (message == WM_COMMAND && LOWORD(wParam) == PRG_CMD_REPAINT) ++repaints;
      return CallWindowProcA(original, hwnd, message, wParam, lParam);
    }
  };
  for (bool withText : {false, true}) {
    repaints = 0;
    g_calls.clear();
    ASSERT_TRUE(Run(withText ? "rows" : nullptr, 1000));
    original = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(PrgGetDialog(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Counter::Proc)));
    for (LONG p = 1; p <= 1000; ++p) ASSERT_TRUE(PrgSetPos(p));
    EXPECT_EQ(repaints, withText ? 1000 : 100);
    EXPECT_EQ(g_calls.size(), withText ? 1001u : 101u);
    PrgEnd();
  }
}

TEST_F(Progress, PumpKeepsAQuitForTheCallersLoop) {
  ASSERT_TRUE(Run(nullptr, 100));
  PostQuitMessage(3);
  EXPECT_TRUE(PrgSetPos(10));
  EXPECT_TRUE(PrgPumpMessages());
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, UINT(WM_QUIT));
  EXPECT_EQ(msg.wParam, 3u);
}

// A progress ended from inside its own callback or a dispatched message:
// the step notices and touches nothing of it afterwards.
TEST_F(Progress, EndedFromInsideAStep) {
  static int ends;
  ends = 0;
  auto endAt20 = [](int percent, LPARAM) -> int {
    if (percent == 20) {
      ++ends;
      PrgEnd();
    }
    return 1;
  };
  ASSERT_TRUE(PrgRun(parent_, "", nullptr, endAt20, 0, 100, TRUE));
  EXPECT_TRUE(PrgSetPos(20));
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(PrgGetDialog(), nullptr);
  EXPECT_TRUE(IsWindowEnabled(parent_));
  EXPECT_TRUE(PrgSetPos(30));

  // Posted to the parent and dispatched by the step's pump.
  static UINT endMessage = WM_USER + 40;
  struct Ender {
    static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
      if (message == endMessage) {
        PrgEnd();
        return 0;
      }
      return DefWindowProcA(hwnd, message, wParam, lParam);
    }
  };
  SetWindowLongPtrA(parent_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Ender::Proc));
  g_calls.clear();
  ASSERT_TRUE(Run(nullptr, 100));
  PostMessageA(parent_, endMessage, 0, 0);
  EXPECT_TRUE(PrgSetPos(50));
  EXPECT_EQ(g_calls, (std::vector<int>{0, 100, -1}));  // ended (and completed) by the message
  EXPECT_EQ(PrgGetDialog(), nullptr);
}

// Each thread has its own progress.
TEST_F(Progress, EachThreadHasItsOwnProgress) {
  ASSERT_TRUE(Run(nullptr, 100, nullptr));
  ASSERT_TRUE(PrgSetPos(10));
  std::vector<int> other;
  std::thread worker([&] {
    EXPECT_FALSE(PrgIsCancelled());
    EXPECT_EQ(PrgSetMax(50), 0);  // no progress on this thread yet
    static std::vector<int>* seen;
    seen = &other;
    auto cb = [](int percent, LPARAM) -> int {
      seen->push_back(percent);
      return percent < 60 ? 1 : 0;
    };
    EXPECT_TRUE(PrgRun(nullptr, "", nullptr, cb, 0, 10, TRUE));
    EXPECT_TRUE(PrgSetPos(5));
    EXPECT_FALSE(PrgSetPos(6));
    PrgEnd();
  });
  worker.join();
  EXPECT_EQ(other, (std::vector<int>{0, 50, 60, -1}));
  EXPECT_FALSE(PrgIsCancelled());
  EXPECT_TRUE(PrgSetPos(20));
  PrgEnd();
  EXPECT_EQ(g_calls, (std::vector<int>{0, 10, 20, 100, -1}));
}

// A begin that cannot have its memory or its dialog leaves nothing behind
// and calls no callback.
TEST_F(Progress, FailedBeginLeavesNothingBehind) {
  static int allowed;
  HmSetAllocHook([](size_t) -> BOOL { return allowed-- > 0; });
  bool began = false;
  for (int n = 0; n < 20 && !began; ++n) {
    allowed = n;
    g_calls.clear();
    began = Run(nullptr, 100) != FALSE;
    if (!began) {
      EXPECT_TRUE(g_calls.empty()) << n;
      EXPECT_EQ(PrgGetDialog(), nullptr) << n;
      EXPECT_TRUE(IsWindowEnabled(parent_)) << n;
      EXPECT_EQ(PrgSetMax(10), 0) << n;
    }
  }
  HmSetAllocHook(nullptr);
  EXPECT_TRUE(began);
  PrgEnd();

  // A template the library does not hold.
  g_calls.clear();
  EXPECT_FALSE(PrgBeginEx(parent_, "x", nullptr, Record, 77, 100, TRUE, MAKEINTRESOURCEA(0x7FF0)));
  EXPECT_TRUE(g_calls.empty());
  EXPECT_TRUE(IsWindowEnabled(parent_));
  EXPECT_EQ(PrgSetMax(10), 0);
  EXPECT_TRUE(Run(nullptr, 100));
}

}  // namespace
