// Tool tips: shown after the initial delay with a resting pointer (under the
// manual clock), hidden by a click, by the autopop delay and when the
// pointer leaves; texts from the tool, from TTN_NEEDTEXT and updates.
#include <cstring>

#include "tests/platform/comctl/ccfixture.h"

namespace {

// Each test starts with a parent and a tip that has no tools yet. Time moves only when Wait
// advances the clock, so the delays can be checked to the millisecond.
class ToolTipTest : public CcTest {
 protected:
  HWND parent = nullptr, tip = nullptr;
  void SetUp() override {
    CcTest::SetUp();
    parent = Parent(400, 300);
    tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP, 0, 0, 0, 0, parent, nullptr, nullptr,
                          nullptr);
    ASSERT_TRUE(tip);
    Pump();
    // Tests compare Codes() with exact lists, so notifications sent while the windows were made
    // must go first.
    Notes().clear();
  }
  // With TTF_SUBCLASS the tip watches the parent's mouse messages itself and needs no relaying.
  // The text may be LPSTR_TEXTCALLBACKA, which makes the tip ask for it by TTN_NEEDTEXT.
  void AddRectTool(UINT_PTR id, RECT r, const char* text, UINT flags = TTF_SUBCLASS) {
    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    ti.uFlags = flags;
    ti.hwnd = parent;
    ti.uId = id;
    ti.rect = r;
    ti.lpszText = const_cast<char*>(text);
    ASSERT_TRUE(SendMessageA(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
  }
  void MoveTo(HWND w, int x, int y) {
    POINT p = Screen(w, x, y);
    HeadlessMouseMove(p.x, p.y);
    Pump();
  }
  // Advancing the clock alone shows nothing; the pump lets the tip act on what has come due.
  void Wait(DWORD ms) {
    KernelClockAdvance(ms);
    Pump();
  }
  bool Shown() { return IsWindowVisible(tip) != 0; }
};

TEST_F(ToolTipTest, ShowsAfterTheInitialDelayWithAHeldPointerAndHidesOnAClick) {
  OnNotify() = [](NMHDR* h) {
    if (h->code == TTN_NEEDTEXT) {
      auto* d = reinterpret_cast<NMTTDISPINFOA*>(h);
      // The notification names the tool by the id given to AddRectTool.
      EXPECT_EQ(d->hdr.idFrom, 7u);
      std::strcpy(d->szText, "Zoom in");
    }
  };
  AddRectTool(7, RECT{20, 20, 120, 60}, LPSTR_TEXTCALLBACKA);
  EXPECT_EQ(SendMessageA(tip, TTM_GETDELAYTIME, TTDT_INITIAL, 0), LRESULT(GetDoubleClickTime()));
  MoveTo(parent, 50, 40);
  EXPECT_FALSE(Shown());
  // This checks both sides of the limit: with a double-click time of 500, the tip is still hidden
  // at 499 and shown at 500.
  Wait(GetDoubleClickTime() - 1);
  EXPECT_FALSE(Shown());
  Wait(1);
  ASSERT_TRUE(Shown());
  EXPECT_EQ(Codes(), (std::vector<UINT>{TTN_NEEDTEXT, TTN_SHOW}));
  EXPECT_TRUE(GetWindowLongA(tip, GWL_EXSTYLE) & WS_EX_TOPMOST);
  RECT r;
  GetWindowRect(tip, &r);
  POINT cursor = Screen(parent, 50, 40);
  EXPECT_GT(r.top, cursor.y);  // below the pointer
  EXPECT_GT(r.right - r.left, 20);
  EXPECT_EQ(PixelAt(tip, 2, 2), GetSysColor(COLOR_INFOBK));
  EXPECT_TRUE(SendMessageA(tip, TTM_GETCURRENTTOOL, 0, 0));
  EXPECT_EQ(GetActiveWindow(), parent);  // showing takes no activation

  Notes().clear();
  POINT p = Screen(parent, 50, 40);
  HeadlessClick(p.x, p.y);
  Pump();
  EXPECT_FALSE(Shown());
  EXPECT_EQ(Codes(), std::vector<UINT>{TTN_POP});
  // It stays away while the pointer stays on the tool.
  MoveTo(parent, 52, 41);
  Wait(2000);
  EXPECT_FALSE(Shown());
  // Leaving and coming back later shows it again after the initial delay.
  MoveTo(parent, 300, 200);
  Wait(1000);
  MoveTo(parent, 60, 45);
  Wait(GetDoubleClickTime());
  EXPECT_TRUE(Shown());
}

TEST_F(ToolTipTest, HidesAfterTheAutopopDelayAndWhenThePointerLeaves) {
  AddRectTool(1, RECT{20, 20, 120, 60}, "One");
  AddRectTool(2, RECT{200, 20, 300, 60}, "Two");
  MoveTo(parent, 30, 30);
  // This is enough only while the double-click time, the default initial delay, is at most 500.
  Wait(500);
  ASSERT_TRUE(Shown());
  // The default autopop delay is ten times the initial one, so 500 gives 5000.
  Wait(5000);
  EXPECT_FALSE(Shown());
  // Moving to the next tool soon after shows it after the short reshow delay.
  MoveTo(parent, 250, 30);
  MoveTo(parent, 30, 30);
  Wait(500);
  ASSERT_TRUE(Shown());
  MoveTo(parent, 250, 30);
  EXPECT_FALSE(Shown());
  Wait(SendMessageA(tip, TTM_GETDELAYTIME, TTDT_RESHOW, 0));
  EXPECT_TRUE(Shown());
  char text[80] = {};
  TOOLINFOA ti{};
  ti.cbSize = sizeof ti;
  // This call fills in hwnd and uId, by which TTM_GETTEXT then finds the tool. The buffer is set
  // only afterwards.
  ASSERT_TRUE(SendMessageA(tip, TTM_GETCURRENTTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
  EXPECT_EQ(ti.uId, 2u);
  ti.lpszText = text;
  SendMessageA(tip, TTM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(&ti));
  EXPECT_STREQ(text, "Two");
  MoveTo(parent, 150, 200);  // on no tool
  EXPECT_FALSE(Shown());
}

TEST_F(ToolTipTest, DelayTimesAndTheirDefaults) {
  struct Case {
    int which;
    int set;  // -2: not set here
    int initial, autopop, reshow;
  };
  int d = static_cast<int>(GetDoubleClickTime());
  // The rows share one tip and build on each other. Setting 200 automatically gives 200, 2000 and
  // 40; the autopop row then changes only its own value to 700, and -1 brings all three defaults
  // back before the initial delay is set alone.
  for (const Case& c : {Case{TTDT_AUTOMATIC, -2, d, d * 10, d / 5}, Case{TTDT_AUTOMATIC, 200, 200, 2000, 40},
                        Case{TTDT_AUTOPOP, 700, 200, 700, 40}, Case{TTDT_AUTOMATIC, -1, d, d * 10, d / 5},
                        Case{TTDT_INITIAL, 50, 50, d * 10, d / 5}}) {
    SCOPED_TRACE(testing::Message() << c.which << " " << c.set);
    // MAKELPARAM turns -1 into 0xFFFF in the low word, so the tip has to read that word as signed
    // to see a negative value.
    if (c.set != -2) SendMessageA(tip, TTM_SETDELAYTIME, c.which, MAKELPARAM(c.set, 0));
    EXPECT_EQ(SendMessageA(tip, TTM_GETDELAYTIME, TTDT_INITIAL, 0), c.initial);
    EXPECT_EQ(SendMessageA(tip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), c.autopop);
    EXPECT_EQ(SendMessageA(tip, TTM_GETDELAYTIME, TTDT_RESHOW, 0), c.reshow);
  }
}

TEST_F(ToolTipTest, ToolsByWindowThroughRelayedMessages) {
  HWND button = Child(parent, 5, 150, 150, 60, 30);
  TOOLINFOA ti{};
  ti.cbSize = sizeof ti;
  // TTF_IDISHWND makes uId a window handle and the whole window the tool, so no rect is set.
  // Without TTF_SUBCLASS the tip learns of the mouse only from TTM_RELAYEVENT.
  ti.uFlags = TTF_IDISHWND;
  ti.hwnd = parent;
  ti.uId = reinterpret_cast<UINT_PTR>(button);
  ti.lpszText = const_cast<char*>("Button tip");
  ASSERT_TRUE(SendMessageA(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
  EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
  // The pointer is moved first so that its real position agrees with the relayed message.
  auto relay = [&](UINT message, int x, int y) {
    MoveTo(button, x, y);
    MSG m{button, message, 0, MAKELPARAM(x, y), 0, POINT{0, 0}};
    SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
  };
  relay(WM_MOUSEMOVE, 10, 10);
  Wait(500);
  ASSERT_TRUE(Shown());
  // A new text shows at once.
  ti.lpszText = const_cast<char*>("Changed");
  SendMessageA(tip, TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&ti));
  char text[80] = {};
  ti.lpszText = text;
  SendMessageA(tip, TTM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(&ti));
  EXPECT_STREQ(text, "Changed");
  relay(WM_LBUTTONDOWN, 10, 10);
  EXPECT_FALSE(Shown());
  // Switched off, the tip shows nothing.
  SendMessageA(tip, TTM_ACTIVATE, FALSE, 0);
  relay(WM_MOUSEMOVE, 40, 10);
  // The button is 60 wide, so 300 is off it. Leaving and returning would start a new delay if the
  // tip were active.
  relay(WM_MOUSEMOVE, 300, 10);
  relay(WM_MOUSEMOVE, 20, 10);
  Wait(2000);
  EXPECT_FALSE(Shown());
  SendMessageA(tip, TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&ti));
  EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 0);
}

TEST_F(ToolTipTest, NewToolRectMovesTheToolAndHitTestFindsIt) {
  AddRectTool(3, RECT{0, 0, 10, 10}, "x", 0);
  TOOLINFOA ti{};
  ti.cbSize = sizeof ti;
  ti.hwnd = parent;
  ti.uId = 3;
  ti.rect = RECT{100, 100, 150, 150};
  // The tool is found by hwnd and uId, and only its rect changes. Afterwards (120,120) hits, while
  // (5,5), inside the old rect, misses.
  SendMessageA(tip, TTM_NEWTOOLRECT, 0, reinterpret_cast<LPARAM>(&ti));
  TTHITTESTINFOA hit{};
  hit.hwnd = parent;
  hit.pt = POINT{120, 120};
  hit.ti.cbSize = sizeof(TOOLINFOA);
  EXPECT_TRUE(SendMessageA(tip, TTM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  EXPECT_EQ(hit.ti.uId, 3u);
  hit.pt = POINT{5, 5};
  EXPECT_FALSE(SendMessageA(tip, TTM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  // The message returns the previous width, where -1 means that none was set.
  EXPECT_EQ(SendMessageA(tip, TTM_SETMAXTIPWIDTH, 0, 120), -1);
  EXPECT_EQ(SendMessageA(tip, TTM_GETMAXTIPWIDTH, 0, 0), 120);
}

}  // namespace
