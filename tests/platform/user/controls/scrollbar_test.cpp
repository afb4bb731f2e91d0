#include "platform/gdi/wingdifont.h"
#include "platform/kernel/clock.h"
#include "platform/user/wndfamily.h"
#include "tests/platform/user/controls/controls_fixture.h"

namespace {

struct Scroll {
  HWND hwnd;
  UINT message;
  int code;
  int pos;
  HWND control;
};

std::vector<Scroll> Scrolls(HWND to) {
  std::vector<Scroll> out;
  for (const Seen& s : Log())
    if (s.hwnd == to && (s.message == WM_VSCROLL || s.message == WM_HSCROLL))
      out.push_back({s.hwnd, s.message, LOWORD(s.wParam), short(HIWORD(s.wParam)), HWND(s.lParam)});
  return out;
}

std::vector<int> Codes(HWND to) {
  std::vector<int> out;
  for (const Scroll& s : Scrolls(to)) out.push_back(s.code);
  return out;
}

class ScrollBarTest : public ControlTest {
 protected:
  // A vertical bar 16 wide and 216 long: arrows of 16, a track of 184.
  HWND Bar() {
    HWND bar = Make("ScrollBar", SBS_VERT, 20, 10, 16, 216);
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
    SetScrollInfo(bar, SB_CTL, &si, TRUE);
    Pump();
    return bar;
  }
};

TEST_F(ScrollBarTest, ValuesAreKeptInRange) {
  HWND bar = Make("ScrollBar", SBS_HORZ, 0, 0, 200, 16);
  int lo = -1, hi = -1;
  GetScrollRange(bar, SB_CTL, &lo, &hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 0);
  struct Case {
    int min, max;
    UINT page;
    int pos;
    int expectPos;
    UINT expectPage;
  } cases[] = {
      {0, 100, 0, 50, 50, 0},   {0, 100, 0, 150, 100, 0}, {0, 100, 0, -5, 0, 0},
      {0, 99, 10, 95, 90, 10},  {0, 9, 20, 5, 0, 10},     {-50, 50, 1, -60, -50, 1},
  };
  for (const Case& c : cases) {
    SCROLLINFO si{sizeof si, SIF_ALL, c.min, c.max, c.page, c.pos, 0};
    EXPECT_EQ(SetScrollInfo(bar, SB_CTL, &si, FALSE), c.expectPos);
    SCROLLINFO got{sizeof got, SIF_ALL};
    ASSERT_TRUE(GetScrollInfo(bar, SB_CTL, &got));
    EXPECT_EQ(got.nPos, c.expectPos);
    EXPECT_EQ(got.nPage, c.expectPage);
  }
  SetScrollRange(bar, SB_CTL, 0, 10, FALSE);
  EXPECT_EQ(SetScrollPos(bar, SB_CTL, 7, FALSE), 0);
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 7);
  EXPECT_EQ(SendMessageA(bar, SBM_GETPOS, 0, 0), 7);
  SendMessageA(bar, SBM_SETPOS, 3, FALSE);
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 3);
}

TEST_F(ScrollBarTest, DraggingTheThumb) {
  HWND bar = Bar();
  // The thumb: 184 * 10 / 100 = 18 pixels at the top of the track.
  Log().clear();
  POINT grab = At(bar, 8, 16 + 9);
  HeadlessMouseDown(grab.x, grab.y);
  HeadlessMouseMove(grab.x, grab.y + 83);   // half the free travel: 166 / 2
  HeadlessMouseMove(grab.x, grab.y + 500);  // past the end
  HeadlessMouseUp(grab.x, grab.y + 500);
  Pump();
  std::vector<Scroll> s = Scrolls(parent);
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[0].code, SB_THUMBTRACK);
  EXPECT_EQ(s[0].pos, 45);
  EXPECT_EQ(s[1].code, SB_THUMBTRACK);
  EXPECT_EQ(s[1].pos, 90);
  EXPECT_EQ(s[2].code, SB_THUMBPOSITION);
  EXPECT_EQ(s[2].pos, 90);
  EXPECT_EQ(s[3].code, SB_ENDSCROLL);
  for (const Scroll& one : s) {
    EXPECT_EQ(one.message, UINT(WM_VSCROLL));
    EXPECT_EQ(one.control, bar);
  }
  // The position is the application's to set.
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0);
  EXPECT_EQ(GetCapture(), nullptr);
}

// While the button is held the tracking loop waits; each time it would wait,
// the idle hook notes how many scroll messages came and when, and lets the
// button go after the fourth.
struct Held {
  HWND parent;
  POINT at;
  std::vector<std::pair<size_t, DWORD>> seen;  // messages so far, tick count
};

BOOL HoldIdle(void* context) {
  auto* h = static_cast<Held*>(context);
  size_t n = Codes(h->parent).size();
  if (h->seen.empty() || h->seen.back().first != n) h->seen.push_back({n, GetTickCount()});
  if (n >= 4 && HeadlessPendingInput() == 0) {
    HeadlessMouseUp(h->at.x, h->at.y);
    return TRUE;
  }
  return FALSE;
}

TEST_F(ScrollBarTest, ArrowsAndPagesRepeatWhileHeld) {
  HWND bar = Bar();
  struct Case {
    int y;  // client point along the bar
    int code;
  } cases[] = {{8, SB_LINEUP}, {208, SB_LINEDOWN}, {150, SB_PAGEDOWN}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    SetScrollPos(bar, SB_CTL, c.code == SB_LINEUP ? 50 : 0, FALSE);
    Log().clear();
    Held held{parent, At(bar, 8, c.y), {}};
    HeadlessSetIdleHook(HoldIdle, &held);
    DWORD start = GetTickCount();
    HeadlessMouseDown(held.at.x, held.at.y);
    Pump();
    HeadlessSetIdleHook(nullptr, nullptr);
    // One at once, the first repeat after the delay, then one per repeat
    // period, and SB_ENDSCROLL when the button goes up.
    std::vector<std::pair<size_t, DWORD>> expect = {
        {1, start}, {2, start + 400}, {3, start + 450}, {4, start + 500}};
    EXPECT_EQ(held.seen, expect);
    EXPECT_EQ(Codes(parent), (std::vector<int>{c.code, c.code, c.code, c.code, SB_ENDSCROLL}));
    EXPECT_EQ(GetCapture(), nullptr);
  }
  // Disabled arrows do nothing.
  EnableScrollBar(bar, SB_CTL, ESB_DISABLE_UP);
  SetScrollPos(bar, SB_CTL, 50, FALSE);
  Log().clear();
  Click(bar, 8, 8);
  EXPECT_TRUE(Codes(parent).empty());
}

TEST_F(ScrollBarTest, KeysSendLinesAndPages) {
  HWND bar = Bar();
  SetWindowLongA(bar, GWL_STYLE, GetWindowLongA(bar, GWL_STYLE) | WS_TABSTOP);
  SetFocus(bar);
  Log().clear();
  Key(VK_DOWN);
  Key(VK_NEXT);
  Key(VK_HOME);
  EXPECT_EQ(Codes(parent), (std::vector<int>{SB_LINEDOWN, SB_ENDSCROLL, SB_PAGEDOWN, SB_ENDSCROLL, SB_TOP, SB_ENDSCROLL}));
}

TEST_F(ScrollBarTest, DrawsArrowsTrackAndThumb) {
  HWND bar = Bar();
  SetScrollPos(bar, SB_CTL, 45, TRUE);
  Pump();
  // Track in the scroll bar colour, thumb and arrows in the face colour.
  int thumbTop = 16 + 166 * 45 / 90;
  EXPECT_EQ(ClientPixel(bar, 8, thumbTop + 9), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(ClientPixel(bar, 8, 30), GetSysColor(COLOR_SCROLLBAR));
  EXPECT_EQ(ClientPixel(bar, 8, 190), GetSysColor(COLOR_SCROLLBAR));
  // The track stands apart from the thumb and the dialog's face around it.
  EXPECT_NE(ClientPixel(bar, 8, 30), ClientPixel(bar, 8, thumbTop + 9));
  EXPECT_EQ(ClientPixel(bar, 8, 203), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(ClientPixel(bar, 2, 2), GetSysColor(COLOR_BTNFACE));
  // The up arrow's glyph is drawn in the button text colour.
  bool glyph = false;
  for (int y = 2; y < 14; ++y)
    for (int x = 2; x < 14; ++x) glyph |= ClientPixel(bar, x, y) == GetSysColor(COLOR_BTNTEXT);
  EXPECT_TRUE(glyph);
}

// A disabled bar (a greyed slider) draws its thumb where its value puts it
// when enabled, with its arrows greyed; it drew no thumb at all, so the
// greyed cone slider of a point light seemed to sit at 0 beside its text.
TEST_F(ScrollBarTest, ADisabledBarKeepsItsThumbAtItsValue) {
  struct Case {
    const char* name;
    DWORD style;
    int width, height, max;
    UINT page;
    int pos;
  } cases[] = {
      {"horizontal slider", SBS_HORZ, 200, 16, 90, 0, 46},
      {"vertical with a page", SBS_VERT, 16, 216, 99, 10, 70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND bar = Make("ScrollBar", c.style, 20, 10, c.width, c.height);
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, c.max, c.page, c.pos, 0};
    SetScrollInfo(bar, SB_CTL, &si, TRUE);
    const bool vertical = c.style == SBS_VERT;
    const int length = vertical ? c.height : c.width, thick = vertical ? c.width : c.height;
    // Along the middle of the track: which pixels are the thumb's face.
    auto faces = [&] {
      Pump();
      std::vector<int> at;
      for (int a = thick + 1; a < length - thick - 1; ++a)
        if ((vertical ? ClientPixel(bar, thick / 2, a) : ClientPixel(bar, a, thick / 2)) == GetSysColor(COLOR_BTNFACE))
          at.push_back(a);
      return at;
    };
    auto glyph = [&](COLORREF colour) {
      bool seen = false;
      for (int y = 2; y < thick - 2; ++y)
        for (int x = 2; x < thick - 2; ++x) seen |= ClientPixel(bar, x, y) == colour;
      return seen;
    };
    const std::vector<int> enabled = faces();
    ASSERT_FALSE(enabled.empty());
    EXPECT_TRUE(glyph(GetSysColor(COLOR_BTNTEXT)));
    EnableWindow(bar, FALSE);
    EXPECT_EQ(faces(), enabled);
    EXPECT_TRUE(glyph(GetSysColor(COLOR_GRAYTEXT)));
    EXPECT_FALSE(glyph(GetSysColor(COLOR_BTNTEXT)));
    DestroyWindow(bar);
  }
}

// The bar with the keyboard focus shows it: a dotted frame inside its
// thumb, gone when the focus leaves.
TEST_F(ScrollBarTest, TheFocusIsShownInsideTheThumb) {
  HWND bar = Bar();
  SetWindowLongA(bar, GWL_STYLE, GetWindowLongA(bar, GWL_STYLE) | WS_TABSTOP);
  SetScrollPos(bar, SB_CTL, 45, TRUE);
  Pump();
  const int thumbTop = 16 + 166 * 45 / 90;
  // Points of the frame's left side, inside the thumb's edges.
  auto marked = [&] {
    int n = 0;
    for (int y = thumbTop + 4; y < thumbTop + 14; ++y) n += ClientPixel(bar, 2, y) != GetSysColor(COLOR_BTNFACE);
    return n;
  };
  EXPECT_EQ(marked(), 0);
  SetFocus(bar);
  Pump();
  EXPECT_GE(marked(), 3);
  SetFocus(parent);
  Pump();
  EXPECT_EQ(marked(), 0);
}

// A window with scroll bars, whose non-client presses reach the tracking.
LRESULT CALLBACK BarsProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCLBUTTONDOWN && (wParam == HTVSCROLL || wParam == HTHSCROLL)) {
    ScrollBarsTrack(hwnd, int(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    return 0;
  }
  if (message == WM_NCPAINT) {
    LRESULT r = RecordingProc(hwnd, message, wParam, lParam);
    HDC dc = GetWindowDC(hwnd);
    ScrollBarsPaint(WndGet(hwnd), dc);
    ReleaseDC(hwnd, dc);
    return r;
  }
  return RecordingProc(hwnd, message, wParam, lParam);
}

TEST_F(ScrollBarTest, WindowScrollBars) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = BarsProc;
  wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
  wc.lpszClassName = "Bars";
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND w = CreateWindowExA(0, "Bars", "", WS_POPUP | WS_VISIBLE | WS_VSCROLL, 400, 100, 200, 200, nullptr, nullptr,
                           nullptr, nullptr);
  Pump();
  SCROLLINFO si{sizeof si, SIF_ALL};
  ASSERT_TRUE(GetScrollInfo(w, SB_VERT, &si));
  EXPECT_EQ(si.nMax, 100);  // the default range of a window's bar
  // A range with nothing to scroll hides the bar; a larger one shows it.
  si = {sizeof si, SIF_RANGE | SIF_PAGE, 0, 9, 20, 0, 0};
  SetScrollInfo(w, SB_VERT, &si, TRUE);
  EXPECT_FALSE(GetWindowLongA(w, GWL_STYLE) & WS_VSCROLL);
  RECT c;
  GetClientRect(w, &c);
  EXPECT_EQ(c.right, 200);
  si = {sizeof si, SIF_RANGE | SIF_PAGE, 0, 99, 20, 0, 0};
  SetScrollInfo(w, SB_VERT, &si, TRUE);
  EXPECT_TRUE(GetWindowLongA(w, GWL_STYLE) & WS_VSCROLL);
  GetClientRect(w, &c);
  EXPECT_EQ(c.right, 200 - GetSystemMetrics(SM_CXVSCROLL));
  // With SIF_DISABLENOSCROLL it stays, disabled.
  si = {sizeof si, SIF_RANGE | SIF_DISABLENOSCROLL, 0, 0, 0, 0, 0};
  SetScrollInfo(w, SB_VERT, &si, TRUE);
  EXPECT_TRUE(GetWindowLongA(w, GWL_STYLE) & WS_VSCROLL);
  si = {sizeof si, SIF_RANGE | SIF_PAGE, 0, 99, 20, 0, 0};
  SetScrollInfo(w, SB_VERT, &si, TRUE);
  Pump();
  // The bar is drawn in the frame; a press on its down arrow sends
  // WM_VSCROLL to the window itself, without a control handle.
  EXPECT_EQ(PixelAt(w, 200 - 8, 100), GetSysColor(COLOR_SCROLLBAR));
  Log().clear();
  HeadlessClick(400 + 200 - 8, 100 + 200 - 8);
  Pump();
  std::vector<Scroll> s = Scrolls(w);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].code, SB_LINEDOWN);
  EXPECT_EQ(s[0].control, nullptr);
  EXPECT_EQ(s[1].code, SB_ENDSCROLL);
  EXPECT_TRUE(ShowScrollBar(w, SB_VERT, FALSE));
  EXPECT_FALSE(GetWindowLongA(w, GWL_STYLE) & WS_VSCROLL);
}

}  // namespace

namespace {

// Reads the track position while the thumb moves.
std::vector<int> g_trackPositions;
LRESULT CALLBACK TrackProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_HSCROLL && LOWORD(wParam) == SB_THUMBTRACK) {
    SCROLLINFO si{sizeof si, SIF_TRACKPOS | SIF_POS};
    GetScrollInfo(hwnd, SB_HORZ, &si);
    g_trackPositions.push_back(si.nTrackPos);
    EXPECT_EQ(si.nPos, 0);
  }
  return BarsProc(hwnd, message, wParam, lParam);
}

TEST_F(ScrollBarTest, WindowBarThumbAndTrackPosition) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = TrackProc;
  wc.lpszClassName = "HBars";
  ASSERT_NE(RegisterClassA(&wc), 0);
  // A horizontal bar 216 long: a thumb of 184 / 2 = 92 over 0 .. 99 with a page of 50.
  HWND w = CreateWindowExA(0, "HBars", "", WS_POPUP | WS_VISIBLE | WS_HSCROLL, 300, 300, 216, 100, nullptr, nullptr,
                           nullptr, nullptr);
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, 0, 99, 50, 0, 0};
  SetScrollInfo(w, SB_HORZ, &si, TRUE);
  Pump();
  g_trackPositions.clear();
  Log().clear();
  int y = 300 + 100 - 8;
  HeadlessMouseDown(300 + 16 + 10, y);
  HeadlessMouseMove(300 + 16 + 10 + 46, y);  // half the free travel of 92
  HeadlessMouseUp(300 + 16 + 10 + 46, y);
  Pump();
  EXPECT_EQ(g_trackPositions, std::vector<int>{25});
  EXPECT_EQ(Codes(w), (std::vector<int>{SB_THUMBTRACK, SB_THUMBPOSITION, SB_ENDSCROLL}));
  si = {sizeof si, SIF_TRACKPOS};
  GetScrollInfo(w, SB_HORZ, &si);
  EXPECT_EQ(si.nTrackPos, 0);  // after tracking, the position's
}

}  // namespace

namespace {

TEST_F(ControlTest, EveryControlGivesBackItsFont) {
  HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Shell Dlg");
  for (const char* cls : {"Edit", "ListBox", "ComboBox", "ScrollBar"}) {
    HWND c = Make(cls, 0, 10, 10, 100, 60);
    ASSERT_NE(c, nullptr) << cls;
    SendMessageA(c, WM_SETFONT, WPARAM(font), TRUE);
    EXPECT_EQ(HFONT(SendMessageA(c, WM_GETFONT, 0, 0)), font) << cls;
    DestroyWindow(c);
  }
  DeleteObject(font);
}

}  // namespace
