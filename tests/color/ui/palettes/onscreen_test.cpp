// The on-screen palette: the scroll buttons' stepped repeat (at once,
// after 250 ms, then every 100 ms; lines with the left button, pages with
// the right), a pointer off a pressed button pausing it, picks from the
// strip and from the pop-up reported with their mouse button, and a key
// closing the pop-up without a choice (its loop waits for messages).
#include <gtest/gtest.h>

#include "color/ui/onscreen.h"
#include "tests/color/ui/uifix.h"

namespace clruitest {
namespace {

// Works the on-screen palette through mouse messages to its frame, its strip and its pop-up, then
// reads back the first visible entry or the last pick. The fixture fills a custom palette, creates
// the frame over it and clears the notes left by creation. Time moves when a test advances the
// kernel clock, which makes the repeat delays exact to the millisecond. The pop-up runs its own
// message loop inside the button's release, so those tests queue their input through an idle hook
// beforehand.
constexpr int kId = 61;

class OnscreenTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    PaletteContext* c = Ui();
    ASSERT_NE(c, nullptr);
    PalSetCurrentType(c, PAL_TYPE_CUSTOM);
    ASSERT_TRUE(PalNewBlock(&c->custom, 300));
    for (int i = 0; i < 300; ++i) {
      // Red is the entry number modulo 256 and blue its complement, so a picked colour tells which
      // entry it came from: entry 1 is red 1, blue 254. From 256 on the colours repeat.
      ColourRecord colour = RgbRec(i % 256, 100, 255 - i % 256);
      ASSERT_GE(PalAppendEntry(c, &colour, ""), 0);
    }
    // The height is passed as 0 because the frame sets its own, which a test compares with
    // OspSizes. The palette context travels as the creation parameter, and the frame cannot be
    // created without it.
    frame_ = CreateWindowExA(0, CLRUI_ONSCREEN_CLASS, "", WS_CHILD | WS_VISIBLE, 0, 300, 400, 0, owner_,
                             reinterpret_cast<HMENU>(INT_PTR(kId)), nullptr, c);
    ASSERT_NE(frame_, nullptr);
    Pump();
    Notes().clear();
  }
  // The tests use button 0 to scroll back, 1 for no colour, 2 for the pop-up and 3 to scroll
  // forward.
  POINT Centre(int button) {
    RECT r{};
    EXPECT_EQ(OspButtonRect(frame_, button, &r), 1);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  void Down(POINT p, bool left = true) {
    SendMessageA(frame_, left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN, left ? MK_LBUTTON : MK_RBUTTON, MAKELPARAM(p.x, p.y));
  }
  void Up(POINT p, bool left = true) {
    SendMessageA(frame_, left ? WM_LBUTTONUP : WM_RBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  }
  void Wait(DWORD ms) {
    // Advancing the clock makes timers due; pumping then delivers their messages. Both are needed
    // for a repeat step to show.
    KernelClockAdvance(ms);
    Pump();
  }
  int First() { return OspGetFirstVisible(frame_); }
  int Columns() {
    ClrCtlStripSetup setup{};
    SendMessageA(OspStripWindow(frame_), CCM_GETSTRIPSETUP, 0, LPARAM(&setup));
    return setup.columns;
  }
  std::vector<Note> Picks() {
    std::vector<Note> out;
    // WM_COMMAND carries the notification code in the high word of wParam and the sender in
    // lParam, so commands from other controls are left out. Taking the notes also removes them,
    // which lets a test count the picks since its last call.
    for (const Note& n : Take(WM_COMMAND))
      if (HIWORD(n.wParam) == OSP_PICKED && n.lParam == LPARAM(frame_)) out.push_back(n);
    return out;
  }
  HWND frame_ = nullptr;
};

TEST_F(OnscreenTest, HoldingScrollForwardStepsAtOnceAfter250ThenEvery100AndTheRightButtonPages) {
  int height = 0, cell = 0;
  OspSizes(&height, &cell);
  ASSERT_GT(cell, 0);
  RECT client;
  GetClientRect(frame_, &client);
  EXPECT_EQ(client.bottom, height);
  const int columns = Columns();
  ASSERT_GT(columns, 2);
  const POINT forward = Centre(3);
  Down(forward);
  EXPECT_EQ(First(), 1);
  // Stopping one millisecond short pins the delay down: no step at 249, one at 250.
  Wait(249);
  EXPECT_EQ(First(), 1);
  Wait(1);
  EXPECT_EQ(First(), 2);
  Wait(99);
  EXPECT_EQ(First(), 2);
  Wait(1);
  EXPECT_EQ(First(), 3);
  Wait(100);
  EXPECT_EQ(First(), 4);
  Up(forward);
  Wait(500);
  EXPECT_EQ(First(), 4);
  EXPECT_EQ(OspRepeatInterval(frame_), 0);
  // The right button pages by the visible entries less one, both ways.
  Down(forward, false);
  // With 10 columns, for example, a page is 9 entries: from 4 to 13, then 22, back to 13, and a
  // left press back to 12.
  EXPECT_EQ(First(), 4 + columns - 1);
  Wait(250);
  EXPECT_EQ(First(), 4 + 2 * (columns - 1));
  Up(forward, false);
  const POINT back = Centre(0);
  Down(back, false);
  EXPECT_EQ(First(), 4 + columns - 1);
  Up(back, false);
  Down(back);
  EXPECT_EQ(First(), 4 + columns - 2);
  Up(back);
}

TEST_F(OnscreenTest, APointerOffThePressedButtonPausesWithoutReleasing) {
  const POINT forward = Centre(3), away = Centre(1);
  Down(forward);
  EXPECT_EQ(First(), 1);
  SendMessageA(frame_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(away.x, away.y));
  // The two delays are waited out separately so that the repeat passes from its 250 ms start to
  // the 100 ms pace while the pointer is away.
  Wait(250);
  Wait(100);
  EXPECT_EQ(First(), 1);
  EXPECT_EQ(OspRepeatInterval(frame_), 100);  // still pressed
  SendMessageA(frame_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(forward.x, forward.y));
  Wait(100);
  EXPECT_EQ(First(), 2);
  // Released away from the no-colour button's press: no choice.
  Up(forward);
  EXPECT_TRUE(Picks().empty());
}

TEST_F(OnscreenTest, PicksFromTheStripAndTheNoColourButtonReportTheirButton) {
  HWND strip = OspStripWindow(frame_);
  ASSERT_NE(strip, nullptr);
  SendMessageA(strip, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(3, 3));
  SendMessageA(strip, WM_RBUTTONUP, 0, MAKELPARAM(3, 3));
  ASSERT_EQ(Picks().size(), 1u);
  OspPick pick{};
  ASSERT_EQ(OspGetPick(frame_, &pick), 1);
  EXPECT_EQ(pick.noColour, 0);
  EXPECT_EQ(pick.left, 0);
  EXPECT_EQ(pick.colour.c[2], 0);  // entry 0: red 0, blue 255
  EXPECT_EQ(pick.colour.c[0], 255);
  const POINT none = Centre(1);
  Down(none);
  Up(none);
  ASSERT_EQ(Picks().size(), 1u);
  ASSERT_EQ(OspGetPick(frame_, &pick), 1);
  EXPECT_EQ(pick.noColour, 1);
  EXPECT_EQ(pick.left, 1);
}

TEST_F(OnscreenTest, AKeyClosesThePopupWithoutAChoiceAndAPickInItIsReported) {
  const POINT popupButton = Centre(2);
  Steps steps;
  HWND seen = nullptr;
  // The step runs when the pop-up's loop has nothing to do. It posts the key rather than sending
  // it, so that the loop itself fetches the message.
  steps.steps.push_back([&] {
    seen = OspPopupWindow(frame_);
    ASSERT_NE(seen, nullptr);
    PostMessageA(seen, WM_KEYDOWN, VK_ESCAPE, 0);
  });
  // The hook must be in place before the release, because Up does not return until the pop-up has
  // closed.
  HeadlessSetIdleHook(Steps::Idle, &steps);
  Down(popupButton);
  EXPECT_NE(OspPopupWindow(frame_), nullptr);
  Up(popupButton);  // the pop-up's loop runs until the key
  HeadlessSetIdleHook(nullptr, nullptr);
  EXPECT_EQ(steps.next, 1u);
  EXPECT_NE(seen, nullptr);
  EXPECT_EQ(OspPopupWindow(frame_), nullptr);
  EXPECT_FALSE(IsWindow(seen));
  EXPECT_TRUE(Picks().empty());
  // Again, and this time entry 1 is clicked in the pop-up.
  Steps pickSteps;
  pickSteps.steps.push_back([&] {
    HWND popup = OspPopupWindow(frame_);
    ASSERT_NE(popup, nullptr);
    int cell = 0;
    OspSizes(nullptr, &cell);
    // This is the middle of the second cell in the first row: for a cell of 16 pixels, x = 24 and
    // y = 8.
    const int x = cell + cell / 2, y = cell / 2;
    PostMessageA(popup, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    PostMessageA(popup, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  });
  HeadlessSetIdleHook(Steps::Idle, &pickSteps);
  Down(popupButton);
  Up(popupButton);
  HeadlessSetIdleHook(nullptr, nullptr);
  EXPECT_EQ(OspPopupWindow(frame_), nullptr);
  ASSERT_EQ(Picks().size(), 1u);
  OspPick pick{};
  ASSERT_EQ(OspGetPick(frame_, &pick), 1);
  EXPECT_EQ(pick.left, 1);
  EXPECT_EQ(pick.colour.c[2], 1);  // entry 1: red 1
  // A pick in the pop-up also moves the strip's selection to that entry.
  EXPECT_EQ(SendMessageA(OspStripWindow(frame_), CCM_GETSELECTION, 0, 0), 1);
}

TEST_F(OnscreenTest, WithoutADisplayRecordTheFrameIsRefused) {
  // A zeroed context has no display record, so creation must fail; the second call passes no
  // context at all.
  PaletteContext bare{};
  EXPECT_EQ(CreateWindowExA(0, CLRUI_ONSCREEN_CLASS, "", WS_CHILD, 0, 0, 300, 0, owner_, nullptr, nullptr, &bare),
            nullptr);
  EXPECT_EQ(CreateWindowExA(0, CLRUI_ONSCREEN_CLASS, "", WS_CHILD, 0, 0, 300, 0, owner_, nullptr, nullptr, nullptr),
            nullptr);
}

}  // namespace
}  // namespace clruitest
