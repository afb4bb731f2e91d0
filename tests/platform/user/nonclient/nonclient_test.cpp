// The non-client area through scripted input: hit testing, moving and
// sizing, caption buttons, activation colours, system keys, context menus
// and help.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/base/winbase.h"
#include "platform/user/wincalls.h"
#include "platform/user/userhooks.h"
#include "platform/user/winhook.h"
#include "tests/platform/user/fixture.h"

namespace {

// Copies the matching records in the order Log() holds them, so index 0 is the earliest. A null
// window matches them all, and no match gives an empty vector; callers therefore assert it is not
// empty before they index it.
std::vector<Seen> Of(UINT message, HWND only = nullptr) {
  std::vector<Seen> out;
  for (const Seen& s : Log())
    if (s.message == message && (!only || s.hwnd == only)) out.push_back(s);
  return out;
}

// Gives screen coordinates with right and bottom exclusive: a 300 x 200 window at (100, 50) reads
// {100, 50, 400, 250}.
RECT WindowRect(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return r;
}

bool Same(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != 0; }
// Four 32-bit numbers of at most 11 characters plus 8 of punctuation and the terminator come to
// 53, so 80 characters hold them with room to spare.
std::string Show(const RECT& r) {
  char text[80];
  std::snprintf(text, sizeof text, "(%d, %d, %d, %d)", int(r.left), int(r.top), int(r.right), int(r.bottom));
  return text;
}

// A window procedure that answers WM_GETMINMAXINFO with tracking limits
// of 150 x 120 to 400 x 300, and keeps the HELPINFO of WM_HELP.
HELPINFO g_help;
// Counts the WM_HELP messages that reach windows of the "Limits" class. SetUp() zeroes it; a test
// that looks for help twice has to zero it again in between.
int g_helps = 0;
// Both messages handled here still go on to RecordingProc, so the tests find them in Log() like
// the rest. Returning early for either would hide it from Of() and Messages().
LRESULT LimitsProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETMINMAXINFO) {
    auto* mm = reinterpret_cast<MINMAXINFO*>(lParam);
    // Just the two tracking sizes are replaced. The maximised size and position keep what the
    // sender put there, which leaves the maximise tests unaffected by these limits.
    mm->ptMinTrackSize = {150, 120};
    mm->ptMaxTrackSize = {400, 300};
  }
  if (message == WM_HELP) {
    // Copied by value, because the structure belongs to the sender and is good only while the
    // message is being handled; the tests read it after Pump() has returned.
    g_help = *reinterpret_cast<const HELPINFO*>(lParam);
    ++g_helps;
  }
  return RecordingProc(hwnd, message, wParam, lParam);
}

// Registers the "Limits" class for each test and supplies the standard window and the mouse drag.
// PixelAt is made public because the idle callback in the close button test is a lambda without
// captures, which reaches the fixture through a plain NonClientTest pointer.
class NonClientTest : public UserTest {
 public:
  using UserTest::PixelAt;

 protected:
  // The tests that loop over cases call this again after UserResetState(), so it has to build
  // everything from nothing: the base fixture first, then the class, then the help record. Calling
  // it without the reset would register "Limits" a second time, which the assertion treats as a
  // failure.
  void SetUp() override {
    UserTest::SetUp();
    WNDCLASSA wc{};
    wc.lpfnWndProc = LimitsProc;
    wc.style = CS_DBLCLKS;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "Limits";
    ASSERT_NE(RegisterClassA(&wc), 0);
    g_helps = 0;
    g_help = {};
  }
  // A sizable window at (100, 50), 300 x 200: frame 4, caption bar from
  // y 54 to 72, client from y 73; buttons close 378-393, maximise
  // 360-375, minimise 344-359, icon box 104-121.
  HWND Framed(DWORD exStyle = 0) {
    // The window covers x 100 to 399 and y 50 to 249. The tests' fixed screen points and expected
    // rectangles are worked out from this position and size, so changing either number means
    // changing them too.
    return CreateWindowExA(exStyle, "Limits", "Framed", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 50, 300, 200, nullptr,
                           nullptr, nullptr, nullptr);
  }
  // Puts in the whole gesture before pumping, so the modal loop that the press starts finds its
  // moves and its release already waiting. The halfway point gives the loop a move before the
  // final one: from (250, 60) to (290, 95) it passes (270, 77).
  void Drag(POINT from, POINT to) {
    HeadlessMouseDown(from.x, from.y);
    HeadlessMouseMove((from.x + to.x) / 2, (from.y + to.y) / 2);
    HeadlessMouseMove(to.x, to.y);
    HeadlessMouseUp(to.x, to.y);
    Pump();
  }
};

// Points lie on both sides of the borders between areas. For the framed window, x 377 falls in the
// gap between maximise and close and so counts as caption, and y 72 is the caption's last row even
// under a button. The corners reach along the sides: at x 398, y 235 is still the bottom right
// corner, while y 225 is the plain right edge.
TEST_F(NonClientTest, HitTestAnswersAtTheDocumentedPlaces) {
  HWND framed = Framed();
  // A fixed dialog frame (3) with context help: close 679-694, help 661-676.
  HWND dialog = CreateWindowExA(WS_EX_DLGMODALFRAME | WS_EX_CONTEXTHELP, "Rec", "Dialog",
                                WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 500, 300, 200, 100, nullptr, nullptr,
                                nullptr, nullptr);
  // A tool window: small caption (15), frame 3, bar 403-416, close 283-294.
  HWND tool = CreateWindowExA(WS_EX_TOOLWINDOW, "Rec", "Tool", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 100,
                              400, 200, 100, nullptr, nullptr, nullptr, nullptr);
  // Scroll bars: client 504-680 x 473-580.
  HWND scrolled = CreateWindowExA(0, "Rec", "Scrolled", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL | WS_VISIBLE,
                                  500, 450, 200, 150, nullptr, nullptr, nullptr, nullptr);
  // Holds the address of the window variable, so the table can name windows of different styles
  // beside their points.
  struct Case {
    HWND* hwnd;
    int x, y;
    int hit;
  } cases[] = {
      {&framed, 250, 60, HTCAPTION},      {&framed, 110, 60, HTSYSMENU},     {&framed, 385, 60, HTCLOSE},
      {&framed, 368, 60, HTMAXBUTTON},    {&framed, 350, 60, HTMINBUTTON},   {&framed, 377, 60, HTCAPTION},
      {&framed, 385, 72, HTCAPTION},      {&framed, 250, 73, HTCLIENT},      {&framed, 250, 150, HTCLIENT},
      {&framed, 101, 150, HTLEFT},        {&framed, 398, 150, HTRIGHT},      {&framed, 250, 51, HTTOP},
      {&framed, 250, 248, HTBOTTOM},      {&framed, 101, 51, HTTOPLEFT},     {&framed, 110, 51, HTTOPLEFT},
      {&framed, 101, 60, HTTOPLEFT},      {&framed, 398, 51, HTTOPRIGHT},    {&framed, 385, 52, HTTOPRIGHT},
      {&framed, 101, 248, HTBOTTOMLEFT},  {&framed, 398, 248, HTBOTTOMRIGHT}, {&framed, 390, 248, HTBOTTOMRIGHT},
      {&framed, 398, 235, HTBOTTOMRIGHT}, {&framed, 398, 225, HTRIGHT},      {&framed, 99, 150, HTNOWHERE},
      {&dialog, 685, 310, HTCLOSE},       {&dialog, 670, 310, HTHELP},       {&dialog, 510, 310, HTCAPTION},
      {&dialog, 501, 350, HTBORDER},      {&dialog, 600, 330, HTCLIENT},     {&tool, 290, 410, HTCLOSE},
      {&tool, 200, 410, HTCAPTION},       {&tool, 200, 416, HTCAPTION},      {&tool, 200, 418, HTCLIENT},
      {&tool, 101, 410, HTBORDER},        {&scrolled, 690, 500, HTVSCROLL},  {&scrolled, 600, 590, HTHSCROLL},
      {&scrolled, 690, 590, HTSIZE},      {&scrolled, 600, 500, HTCLIENT},
  };
  for (const Case& c : cases) {
    // WM_NCHITTEST takes screen coordinates packed in two 16-bit halves, so the points are not
    // relative to the window being asked.
    int hit = int(SendMessageA(*c.hwnd, WM_NCHITTEST, 0, MAKELPARAM(c.x, c.y)));
    EXPECT_EQ(hit, c.hit) << "at " << c.x << ", " << c.y;
  }
}

TEST_F(NonClientTest, TheSizingFrameShowsSizingCursors) {
  Framed();
  Pump();
  struct Case {
    int x, y;
    LPCSTR cursor;
  } cases[] = {{101, 150, IDC_SIZEWE}, {250, 248, IDC_SIZENS}, {101, 51, IDC_SIZENWSE},
               {398, 51, IDC_SIZENESW}, {250, 60, IDC_ARROW}};
  for (const Case& c : cases) {
    HeadlessMouseMove(c.x, c.y);
    // The cursor changes when the move is processed, not when it is put in, so GetCursor() has to
    // wait for the pump.
    Pump();
    // Loading a predefined cursor again gives the same shared handle, which is why comparing
    // handles is enough.
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, c.cursor)) << c.x << ", " << c.y;
  }
}

TEST_F(NonClientTest, ACaptionDragMovesTheWindowByThePointersTravel) {
  HWND w = Framed();
  Pump();
  // Creating and showing the window has logged messages already; clearing them leaves the drag's
  // own, so the counts and the order below start from the press.
  Log().clear();
  Drag({250, 60}, {290, 95});
  // The pointer travels 290 - 250 = 40 across and 95 - 60 = 35 down, and all four sides shift by
  // that: 100 + 40 = 140, 50 + 35 = 85, 400 + 40 = 440, 250 + 35 = 285.
  EXPECT_TRUE(Same(WindowRect(w), RECT{140, 85, 440, 285})) << Show(WindowRect(w));
  EXPECT_EQ(Of(WM_ENTERSIZEMOVE, w).size(), 1u);
  EXPECT_EQ(Of(WM_EXITSIZEMOVE, w).size(), 1u);
  EXPECT_FALSE(Of(WM_MOVING, w).empty());
  EXPECT_EQ(GetCapture(), nullptr);
  // The system command carries the press point.
  std::vector<Seen> sys = Of(WM_SYSCOMMAND, w);
  ASSERT_FALSE(sys.empty());
  // The low four bits of a system command carry the hit code of the press, here the caption's.
  // Code that compares commands has to mask them off first, as the system key test does.
  EXPECT_EQ(sys[0].wParam, WPARAM(SC_MOVE + HTCAPTION));
  EXPECT_EQ(GET_X_LPARAM(sys[0].lParam), 250);
  // WM_ENTERSIZEMOVE comes before the first move, WM_EXITSIZEMOVE after the last.
  std::vector<UINT> m = Messages(w);
  // std::find gives the first match, or the end when there is none. The counts checked above make
  // sure that the enter and exit messages exist, so the comparisons below are about order alone.
  auto enter = std::find(m.begin(), m.end(), UINT(WM_ENTERSIZEMOVE));
  auto firstMove = std::find(m.begin(), m.end(), UINT(WM_MOVING));
  auto exit = std::find(m.begin(), m.end(), UINT(WM_EXITSIZEMOVE));
  EXPECT_LT(enter, firstMove);
  EXPECT_LT(firstMove, exit);
}

// The dragged edge is the one held at a limit, and the opposite edge stays put. Dragging the left
// edge 199 to the right would put it at 299 and leave a width of 101, so it stops at 400 - 150 =
// 250. The top left corner travels by (-101, -51): left would be -1 for a width of 401, so it is
// held at 0, while top goes to -1 because a height of 251 is within the limit.
TEST_F(NonClientTest, AFrameDragSizesTheWindowWithinItsTrackingLimits) {
  struct Case {
    POINT from, to;
    RECT expected;
    WPARAM edge;
  } cases[] = {
      {{398, 150}, {800, 150}, {100, 50, 500, 250}, WMSZ_RIGHT},        // at most 400 wide
      {{101, 150}, {300, 150}, {250, 50, 400, 250}, WMSZ_LEFT},         // at least 150 wide
      {{398, 248}, {420, 270}, {100, 50, 422, 272}, WMSZ_BOTTOMRIGHT},  // both edges follow
      {{250, 51}, {250, 11}, {100, 10, 400, 250}, WMSZ_TOP},
      {{250, 248}, {250, 100}, {100, 50, 400, 170}, WMSZ_BOTTOM},       // at least 120 high
      {{101, 51}, {0, 0}, {0, -1, 400, 250}, WMSZ_TOPLEFT}  // left held at 400 wide,
  };
  for (const Case& c : cases) {
    UserResetState();
    // The reset drops the window and the class of the previous case, so the fixture has to be set
    // up anew before Framed() can create a window again.
    SetUp();
    HWND w = Framed();
    Pump();
    Log().clear();
    Drag(c.from, c.to);
    EXPECT_TRUE(Same(WindowRect(w), c.expected)) << Show(WindowRect(w)) << " for edge " << c.edge;
    std::vector<Seen> sizing = Of(WM_SIZING, w);
    ASSERT_FALSE(sizing.empty());
    EXPECT_EQ(sizing[0].wParam, c.edge);
    // A sizing command carries the edge in its low bits, with the same WMSZ_ value that WM_SIZING
    // has in wParam. The first command is the one the press on the frame produced.
    EXPECT_EQ(Of(WM_SYSCOMMAND, w)[0].wParam, SC_SIZE + c.edge);
  }
}

TEST_F(NonClientTest, EscapeDuringAMoveOrASizePutsTheOldRectangleBack) {
  // The first point is on the caption and starts a move, the second is on the bottom right corner
  // and starts a size, so both kinds of loop are cancelled.
  for (POINT from : {POINT{250, 60}, POINT{398, 248}}) {
    UserResetState();
    SetUp();
    HWND w = Framed();
    Pump();
    Log().clear();
    HeadlessMouseDown(from.x, from.y);
    HeadlessMouseMove(from.x + 30, from.y + 20);
    HeadlessKeyPress(VK_ESCAPE);
    // This move and the release come after the cancel and must no longer carry the window along.
    // If the loop were still running, the move would end at (160, 90) instead of (100, 50).
    HeadlessMouseMove(from.x + 60, from.y + 40);
    HeadlessMouseUp(from.x + 60, from.y + 40);
    Pump();
    // The window followed the pointer before Esc, then went back.
    EXPECT_GE(Of(WM_WINDOWPOSCHANGED, w).size(), 2u);
    EXPECT_TRUE(Same(WindowRect(w), RECT{100, 50, 400, 250})) << Show(WindowRect(w));
    // A cancelled loop still ends in the regular way, with one exit message and the capture given
    // up.
    EXPECT_EQ(Of(WM_EXITSIZEMOVE, w).size(), 1u);
    EXPECT_EQ(GetCapture(), nullptr);
  }
}

TEST_F(NonClientTest, KeyboardMoveAndSizeFromTheSystemCommand) {
  HWND w = Framed();
  Pump();
  // The keys go in before the command is posted. The test relies on the posted command being taken
  // ahead of waiting input, so that the move loop starts first and then finds its arrows and the
  // Return that ends it.
  HeadlessKeyPress(VK_RIGHT);
  HeadlessKeyPress(VK_RIGHT);
  HeadlessKeyPress(VK_DOWN);
  HeadlessKeyPress(VK_RETURN);
  PostMessageA(w, WM_SYSCOMMAND, SC_MOVE, 0);
  Pump();
  // Each arrow moves the window by 8 pixels: two to the right give 100 + 16 = 116, and one down
  // gives 50 + 8 = 58.
  EXPECT_TRUE(Same(WindowRect(w), RECT{116, 58, 416, 258})) << Show(WindowRect(w));
  // Sizing: the first arrow picks the edge, the next ones move it.
  HeadlessKeyPress(VK_LEFT);
  HeadlessKeyPress(VK_LEFT);
  HeadlessKeyPress(VK_RETURN);
  PostMessageA(w, WM_SYSCOMMAND, SC_SIZE, 0);
  Pump();
  // Both Left presses count towards the size: 116 - 2 * 8 = 100. The first one therefore moves the
  // left edge by a step as well as picking it, and the other three sides stay.
  EXPECT_TRUE(Same(WindowRect(w), RECT{100, 58, 416, 258})) << Show(WindowRect(w));
}

// The program hears the move loop go idle (the window system's modalIdle
// hook), as it hears a dialog's or a menu's: there the first idle turn
// presses Return, which ends the move.  (Should the loop never say so, a
// timer presses it half a second later and the count stays 0.)
int g_moveIdles = 0;
// Return is pressed on the first turn alone, and later turns merely raise the count. More presses
// would leave stray keys in the queue once the move had ended.
void MoveIdle() {
  if (++g_moveIdles == 1) HeadlessKeyPress(VK_RETURN);
}
void CALLBACK LateReturn(HWND hwnd, UINT, UINT_PTR id, DWORD) {
  // A timer repeats until it is killed, so it goes first and Return is pressed once.
  KillTimer(hwnd, id);
  HeadlessKeyPress(VK_RETURN);
}

TEST_F(NonClientTest, TheMoveLoopTellsTheProgramWhenItWaitsForInput) {
  HWND w = Framed();
  Pump();
  g_moveIdles = 0;
  // The current hooks are read and written back with one field changed, so whatever else is
  // installed stays in force.
  UserHooks hooks = UserGetHooks();
  hooks.modalIdle = MoveIdle;
  UserSetHooks(&hooks);
  HeadlessKeyPress(VK_RIGHT);
  SetTimer(w, 7, 500, LateReturn);
  // The send does not return until the move loop has ended, so the arrow key, the timer and the
  // hook all have to be in place before it.
  SendMessageA(w, WM_SYSCOMMAND, SC_MOVE, 0);
  hooks.modalIdle = nullptr;
  UserSetHooks(&hooks);
  // Does nothing when LateReturn has already run; otherwise it keeps the timer from pressing
  // Return later on.
  KillTimer(w, 7);
  EXPECT_GE(g_moveIdles, 1);
  // One step to the right: 100 + 8 = 108 and 400 + 8 = 408. Return keeps the new place, where Esc
  // would have put the old one back.
  EXPECT_TRUE(Same(WindowRect(w), RECT{108, 50, 408, 250})) << Show(WindowRect(w));
}

// The message filter hook: records the codes, and swallows Esc when asked.
std::vector<int> g_filterCodes;
// Read by Filter at each call, so it has to be set before the input is pumped.
bool g_swallowEscape = false;
HHOOK g_hook = nullptr;
// Notes the code before deciding, so a swallowed key is counted too. A nonzero answer tells the
// loop that the message is dealt with and must be dropped. Negative codes are passed on without a
// look at the message, as the hook convention asks.
LRESULT Filter(int code, WPARAM wParam, LPARAM lParam) {
  const MSG* msg = reinterpret_cast<const MSG*>(lParam);
  g_filterCodes.push_back(code);
  if (code >= 0 && g_swallowEscape && msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) return 1;
  return CallNextHookEx(g_hook, code, wParam, lParam);
}

TEST_F(NonClientTest, TheMoveLoopPassesItsMessagesToTheMessageFilter) {
  HWND w = Framed();
  Pump();
  g_filterCodes.clear();
  g_swallowEscape = true;
  g_hook = SetWindowsHookExA(WH_MSGFILTER, Filter, nullptr, 0);
  ASSERT_NE(g_hook, nullptr);
  HeadlessMouseDown(250, 60);
  HeadlessMouseMove(270, 70);
  HeadlessKeyPress(VK_ESCAPE);  // taken by the hook: no cancel
  HeadlessMouseUp(270, 70);
  Pump();
  // The travel is (20, 10). Esc never reaches the loop, so the button's release ends the move and
  // the window keeps its new place; a cancel would have shown {100, 50, 400, 250}.
  EXPECT_TRUE(Same(WindowRect(w), RECT{120, 60, 420, 260})) << Show(WindowRect(w));
  ASSERT_FALSE(g_filterCodes.empty());
  for (int c : g_filterCodes) EXPECT_EQ(c, MSGF_MOVE);
  // Once unhooked, the hook is no longer called.
  EXPECT_TRUE(UnhookWindowsHookEx(g_hook));
  // The handle is no longer installed, so a second removal fails.
  EXPECT_FALSE(UnhookWindowsHookEx(g_hook));
  g_filterCodes.clear();
  MSG m{};
  // With no hook left there is nobody to claim the message, and the answer is FALSE.
  EXPECT_FALSE(CallMsgFilterA(&m, MSGF_DIALOGBOX));
  EXPECT_TRUE(g_filterCodes.empty());
  g_swallowEscape = false;
}

// Two hooks: the newest is called first and reaches the older one only
// through CallNextHookEx; one unhooking itself from inside the call keeps
// the chain walkable.
std::vector<char> g_order;
HHOOK g_first = nullptr, g_second = nullptr;
// Ends the chain by answering without calling on. Its nonzero value travels back through
// SecondHook's CallNextHookEx and makes CallMsgFilterA report TRUE.
LRESULT FirstHook(int code, WPARAM wParam, LPARAM lParam) {
  g_order.push_back('a');
  return 7;
}
// Removes itself and then still names its own handle to find the next hook. The chain has to
// remember the place of a hook that is being called, or the older one would be missed.
LRESULT SecondHook(int code, WPARAM wParam, LPARAM lParam) {
  g_order.push_back('b');
  UnhookWindowsHookEx(g_second);
  return CallNextHookEx(g_second, code, wParam, lParam);
}

TEST_F(NonClientTest, HookChainsRunNewestFirst) {
  g_order.clear();
  g_first = SetWindowsHookExA(WH_MSGFILTER, FirstHook, nullptr, 0);
  g_second = SetWindowsHookExA(WH_MSGFILTER, SecondHook, nullptr, 0);
  MSG m{};
  EXPECT_TRUE(CallMsgFilterA(&m, MSGF_MENU));
  EXPECT_EQ(g_order, (std::vector<char>{'b', 'a'}));
  g_order.clear();
  EXPECT_TRUE(CallMsgFilterA(&m, MSGF_MENU));
  // The newer hook took itself out during the first call, so the second call reaches the older one
  // directly.
  EXPECT_EQ(g_order, (std::vector<char>{'a'}));
  // An unknown hook type and a missing procedure are both refused with a null handle.
  EXPECT_EQ(SetWindowsHookExA(99, FirstHook, nullptr, 0), nullptr);
  EXPECT_EQ(SetWindowsHookExA(WH_MSGFILTER, nullptr, nullptr, 0), nullptr);
  UnhookWindowsHookEx(g_first);
}

TEST_F(NonClientTest, CaptionButtonsActOnReleaseOverThem) {
  HWND w = Framed();
  Pump();
  // Maximise, then the same button restores.
  HeadlessClick(368, 60);
  Pump();
  EXPECT_TRUE(IsZoomed(w));
  RECT r = WindowRect(w);
  // The maximised caption's restore button: 2 + 16 + 2 + 16 from the right.
  int restoreX = r.right - GetSystemMetrics(SM_CXFRAME) - 2 - 16 - 2 - 8;
  // The same sums give the button's point in the restored window: 400 - 4 - 2 - 16 - 2 - 8 = 368
  // across and 50 + 4 + 6 = 60 down. The restore button stands where maximise stood and answers
  // with the same hit code.
  int captionY = r.top + GetSystemMetrics(SM_CYFRAME) + 6;
  EXPECT_EQ(SendMessageA(w, WM_NCHITTEST, 0, MAKELPARAM(restoreX, captionY)), HTMAXBUTTON);
  HeadlessClick(restoreX, captionY);
  Pump();
  EXPECT_FALSE(IsZoomed(w));
  EXPECT_TRUE(Same(WindowRect(w), RECT{100, 50, 400, 250}));
  // A press on close released elsewhere does nothing.
  HeadlessMouseDown(385, 60);
  // The pointer leaves the button for the client area before the release. The press alone must not
  // close the window, since the button acts on where the release falls.
  HeadlessMouseMove(250, 150);
  HeadlessMouseUp(250, 150);
  Pump();
  EXPECT_TRUE(IsWindow(w));
  // Released on it, it closes.
  HeadlessClick(385, 60);
  Pump();
  EXPECT_FALSE(IsWindow(w));
}

// Reads one pixel of the button before the press, while it is held and after the release. The
// middle reading has to happen inside Pump(), where the button's tracking loop waits for the
// release, so an idle hook takes it.
TEST_F(NonClientTest, TheCloseButtonShowsPushedWhileHeld) {
  HWND w = Framed();
  Pump();
  // The button's face is raised (highlight on its left) until pressed.
  int x = 378 - 100, y = 60 - 50;  // left column of the close button, window coordinates
  COLORREF raised = PixelAt(w, x, y);
  HeadlessMouseDown(385, 60);
  // Stands for "not read yet"; the idle hook uses it to tell its first turn from the later ones.
  COLORREF during = CLR_INVALID;
  // The hook is a plain function pointer, so the lambda cannot capture and gets what it needs
  // through this structure.
  struct Ctx {
    HWND w;
    int x, y;
    COLORREF* out;
    NonClientTest* t;
  } ctx{w, x, y, &during, this};
  HeadlessSetIdleHook(
      [](void* p) -> BOOL {
        auto* c = static_cast<Ctx*>(p);
        if (*c->out == CLR_INVALID) {
          *c->out = c->t->PixelAt(c->w, c->x, c->y);
          // Without this release the tracking loop would go on waiting. It falls in the client
          // area, so the button springs back and the window stays open. The TRUE that follows is
          // for the turn that supplied input; later turns answer FALSE.
          HeadlessMouseUp(250, 150);
          return TRUE;
        }
        return FALSE;
      },
      &ctx);
  Pump();
  // The context lives on this function's stack, so the hook must be gone before the test returns.
  HeadlessSetIdleHook(nullptr, nullptr);
  EXPECT_EQ(raised, GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_NE(during, raised);
  EXPECT_EQ(PixelAt(w, x, y), raised) << "released off the button: raised again";
  EXPECT_TRUE(IsWindow(w));
}

TEST_F(NonClientTest, DoubleClickOnTheCaptionMaximisesAndRestores) {
  HWND w = Framed();
  Pump();
  HeadlessClick(250, 60);
  HeadlessClick(250, 60);
  Pump();
  EXPECT_TRUE(IsZoomed(w));
  RECT r = WindowRect(w);
  int y = r.top + GetSystemMetrics(SM_CYFRAME) + 6;
  // Puts time between the pairs, so the next click starts a new double click and is not taken as a
  // continuation of the last one.
  KernelClockAdvance(1000);
  HeadlessClick(200, y);
  HeadlessClick(200, y);
  Pump();
  EXPECT_FALSE(IsZoomed(w));
  EXPECT_TRUE(Same(WindowRect(w), RECT{100, 50, 400, 250}));
}

// The pixels are read in window coordinates at a bare stretch of each caption. The notice of new
// colours has to be in the log as soon as SetSysColors returns, while the repaint is checked after
// a pump. Activation and flashing have to show without one.
TEST_F(NonClientTest, CaptionColoursFollowActivationAndSetSysColors) {
  HWND a = Framed();
  HWND b = CreateWindowExA(0, "Rec", "Other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 500, 300, 200, 150, nullptr, nullptr,
                           nullptr, nullptr);
  Pump();
  ASSERT_EQ(GetActiveWindow(), b);
  EXPECT_EQ(PixelAt(a, 150, 10), GetSysColor(COLOR_INACTIVECAPTION));
  EXPECT_EQ(PixelAt(b, 100, 10), GetSysColor(COLOR_ACTIVECAPTION));
  Log().clear();
  INT indexes[] = {COLOR_ACTIVECAPTION, COLOR_INACTIVECAPTION};
  COLORREF colors[] = {RGB(200, 0, 0), RGB(0, 150, 0)};
  ASSERT_TRUE(SetSysColors(2, indexes, colors));
  EXPECT_EQ(Of(WM_SYSCOLORCHANGE, a).size(), 1u);
  EXPECT_EQ(Of(WM_SYSCOLORCHANGE, b).size(), 1u);
  Pump();
  EXPECT_EQ(PixelAt(a, 150, 10), RGB(0, 150, 0));
  EXPECT_EQ(PixelAt(b, 100, 10), RGB(200, 0, 0));
  EXPECT_EQ(GetSysColor(COLOR_ACTIVECAPTION), RGB(200, 0, 0));
  // Activation swaps the looks at once.
  SetActiveWindow(a);
  EXPECT_EQ(PixelAt(a, 150, 10), RGB(200, 0, 0));
  EXPECT_EQ(PixelAt(b, 100, 10), RGB(0, 150, 0));
  // Flashing swaps the look without activating.
  EXPECT_TRUE(FlashWindow(a, TRUE));
  // FlashWindow answers how the caption looked before the call. The first call finds the active
  // look and gives TRUE; the second finds the inactive look that the first one left and gives
  // FALSE.
  EXPECT_EQ(PixelAt(a, 150, 10), RGB(0, 150, 0));
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_FALSE(FlashWindow(a, FALSE)) << "it looked inactive";
  EXPECT_EQ(PixelAt(a, 150, 10), RGB(200, 0, 0)) << "back to the active look";
  // A fresh window system has the default colours again.
  UserResetState();
  EXPECT_EQ(GetSysColor(COLOR_ACTIVECAPTION), RGB(0, 0, 128));
}

TEST_F(NonClientTest, SystemKeysOpenTheMenuBarOrAContextMenu) {
  // One key sequence and what it should lead to. The parameter is the character that goes with the
  // menu command: 0 when Alt or F10 is tapped alone, and a lower case 'f' for Alt+F, although the
  // key code is the capital letter.
  struct Case {
    std::vector<std::pair<UINT, bool>> keys;  // key, down
    bool keyMenu;
    LPARAM keyMenuParam;
    bool contextMenu;
  } cases[] = {
      {{{VK_MENU, true}, {VK_MENU, false}}, true, 0, false},
      {{{VK_F10, true}, {VK_F10, false}}, true, 0, false},
      {{{VK_MENU, true}, {'F', true}, {'F', false}, {VK_MENU, false}}, true, 'f', false},
      {{{VK_SHIFT, true}, {VK_F10, true}, {VK_F10, false}, {VK_SHIFT, false}}, false, 0, true},
      {{{VK_APPS, true}, {VK_APPS, false}}, false, 0, true},
  };
  for (const Case& c : cases) {
    UserResetState();
    SetUp();
    HWND top = Framed();
    HWND child = Child(top, 5, 10, 10, 50, 30);
    Pump();
    // The keys go to the focused child, while the menu command is expected at the top-level
    // window. This way the cases also cover the path from a control up to its frame.
    SetFocus(child);
    Log().clear();
    // The whole sequence goes in before the pump, with modifiers held around the key they belong
    // to.
    for (auto [vk, down] : c.keys) down ? HeadlessKeyDown(vk) : HeadlessKeyUp(vk);
    Pump();
    std::vector<Seen> sys = Of(WM_SYSCOMMAND, top);
    bool keyMenu = false;
    for (const Seen& s : sys)
      if ((s.wParam & 0xFFF0) == SC_KEYMENU) {
        keyMenu = true;
        EXPECT_EQ(s.lParam, c.keyMenuParam);
      }
    EXPECT_EQ(keyMenu, c.keyMenu) << "keys " << c.keys.size() << " first " << c.keys[0].first;
    std::vector<Seen> menus = Of(WM_CONTEXTMENU, child);
    std::vector<Seen> parent = Of(WM_CONTEXTMENU, top);
    EXPECT_EQ(menus.size(), c.contextMenu ? 1u : 0u);
    if (c.contextMenu && !menus.empty()) {
      // Wherever the message arrives, wParam names the window it began at, so the parent sees the
      // child's handle too. The point (-1, -1) marks a menu asked for by keyboard, not at a mouse
      // position.
      EXPECT_EQ(menus[0].wParam, WPARAM(child));
      EXPECT_EQ(GET_X_LPARAM(menus[0].lParam), -1);
      EXPECT_EQ(GET_Y_LPARAM(menus[0].lParam), -1);
      // Passed to the parent by default.
      ASSERT_EQ(parent.size(), 1u);
      EXPECT_EQ(parent[0].wParam, WPARAM(child));
    }
  }
}

TEST_F(NonClientTest, F1SendsHelpThatGoesUpToTheParentAndOwner) {
  HWND top = Framed();
  HWND child = Child(top, 7, 10, 10, 50, 30);
  // This number has to come back in dwContextId, while the control's id 7 comes back in iCtrlId.
  SetWindowContextHelpId(child, 99);
  Pump();
  SetFocus(child);
  Log().clear();
  HeadlessKeyPress(VK_F1);
  Pump();
  ASSERT_EQ(Of(WM_HELP, child).size(), 1u);
  ASSERT_EQ(g_helps, 1) << "the parent got it from the child's default";
  EXPECT_EQ(g_help.cbSize, sizeof(HELPINFO));
  EXPECT_EQ(g_help.iContextType, HELPINFO_WINDOW);
  EXPECT_EQ(g_help.iCtrlId, 7);
  EXPECT_EQ(g_help.hItemHandle, HANDLE(child));
  EXPECT_EQ(g_help.dwContextId, 99u);
  // An owned top-level window passes it to its owner.
  HWND owned = CreateWindowExA(0, "Rec", "Owned", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, top, nullptr, nullptr, nullptr);
  Pump();
  SetFocus(owned);
  g_helps = 0;
  HeadlessKeyPress(VK_F1);
  Pump();
  EXPECT_EQ(g_helps, 1);
  // The handle names the window where F1 was pressed, not the owner that received the message in
  // the end.
  EXPECT_EQ(g_help.hItemHandle, HANDLE(owned));
}

// A control that takes every key down without the default handling (a
// list, a tab control) still asks for help on F1: the key's translation
// posts WM_KEYF1, whose default handling sends WM_HELP up from it.
LRESULT KeysTakenProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Returning here keeps the key from any default handling, so help that still arrives cannot have
  // come from WM_KEYDOWN.
  if (message == WM_KEYDOWN) return 0;
  return RecordingProc(hwnd, message, wParam, lParam);
}

TEST_F(NonClientTest, F1AsksForHelpFromAControlThatTakesEveryKeyDown) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = KeysTakenProc;
  wc.lpszClassName = "KeysTaken";
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND top = Framed();
  HWND control = CreateWindowExA(0, "KeysTaken", "", WS_CHILD | WS_VISIBLE, 10, 10, 50, 30, top, HMENU(9), nullptr,
                                 nullptr);
  Pump();
  SetFocus(control);
  HeadlessKeyPress(VK_F1);
  Pump();
  ASSERT_EQ(g_helps, 1);
  EXPECT_EQ(g_help.iCtrlId, 9);
  EXPECT_EQ(g_help.hItemHandle, HANDLE(control));
  // Ctrl+F1 asks for none.
  g_helps = 0;
  // Control stays down around the key press, so it is seen as held when F1 is handled.
  HeadlessKeyDown(VK_CONTROL);
  HeadlessKeyPress(VK_F1);
  HeadlessKeyUp(VK_CONTROL);
  Pump();
  EXPECT_EQ(g_helps, 0);
}

TEST_F(NonClientTest, TheHelpButtonPicksAWindowForHelp) {
  HWND dialog = CreateWindowExA(WS_EX_DLGMODALFRAME | WS_EX_CONTEXTHELP, "Limits", "Dialog",
                                WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 500, 300, 200, 100, nullptr, nullptr,
                                nullptr, nullptr);
  HWND button = Child(dialog, 12, 20, 20, 60, 20);
  Pump();
  HeadlessClick(670, 310);  // the help button
  // The dialog's client area begins at (503, 322) and the button at (20, 20) inside it; 5 more
  // pixels each way land inside the button, at (528, 347). HELPINFO has to report that same screen
  // point.
  HeadlessClick(503 + 20 + 5, 322 + 20 + 5);
  Pump();
  ASSERT_EQ(g_helps, 1);
  EXPECT_EQ(g_help.hItemHandle, HANDLE(button));
  EXPECT_EQ(g_help.iCtrlId, 12);
  EXPECT_EQ(g_help.MousePos.x, 528);
  EXPECT_EQ(g_help.MousePos.y, 347);
  EXPECT_EQ(GetCapture(), nullptr);
  // Esc leaves the mode without help.
  HeadlessClick(670, 310);
  HeadlessKeyPress(VK_ESCAPE);
  // The help mode has ended, so this is an ordinary click on the button and the count stays at 1.
  HeadlessClick(528, 347);
  Pump();
  EXPECT_EQ(g_helps, 1);
}

TEST_F(NonClientTest, WinHelpAndSoundsAreRecorded) {
  HWND w = Framed();
  // Pairs of a control id and its help topic, closed by a pair of zeros. The record keeps the four
  // numbers in front of the zeros, since the zeros just mark the end.
  const DWORD ids[] = {1001, 51001, 1002, 51002, 0, 0};
  EXPECT_TRUE(WinHelpA(w, "/opt/k3d/help.hlp", HELP_WM_HELP, ULONG_PTR(ids)));
  EXPECT_TRUE(WinHelpA(w, "/opt/k3d/help.hlp", HELP_KEY, ULONG_PTR("Lights")));
  EXPECT_TRUE(WinHelpA(w, nullptr, HELP_QUIT, 0));
  const std::vector<UserHelpRequest>& h = UserHelpRequests();
  ASSERT_EQ(h.size(), 3u);
  EXPECT_EQ(h[0].hwnd, w);
  EXPECT_EQ(h[0].file, "/opt/k3d/help.hlp");
  EXPECT_EQ(h[0].command, UINT(HELP_WM_HELP));
  EXPECT_EQ(h[0].ids, (std::vector<DWORD>{1001, 51001, 1002, 51002}));
  EXPECT_EQ(h[1].key, "Lights");
  // A null file name is recorded as an empty string.
  EXPECT_EQ(h[2].file, "");
  // Neither sound exists (no such file, no WAVE resource 12): both calls
  // say so, and both are recorded.
  EXPECT_FALSE(sndPlaySoundA("chime.wav", SND_ASYNC));
  EXPECT_FALSE(PlaySoundA(MAKEINTRESOURCEA(12), nullptr, SND_RESOURCE));
  const std::vector<UserSoundRequest>& s = UserSoundRequests();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].sound, "chime.wav");
  EXPECT_EQ(s[0].flags, DWORD(SND_ASYNC));
  // A sound named by resource number is recorded as '#' and the number, so it can be told from a
  // file name.
  EXPECT_EQ(s[1].sound, "#12");
  UserResetState();
  EXPECT_TRUE(UserHelpRequests().empty());
  EXPECT_TRUE(UserSoundRequests().empty());
}

}  // namespace
