// The movie window: sized to the movie and its play bar, shows the frame
// at the position, plays on its timer at the movie's rate and tells its
// parent; the play bar's button plays and stops, its slider seeks.
#include "platform/vfw/mciwnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/wingdi.h"
#include "platform/kernel/clock.h"
#include "platform/vfw/vfw.h"
#include "tests/platform/user/fixture.h"
#include "tests/support/moviewriter.h"
#include "tests/support/testsupport.h"

namespace {

// Frame k of the test movie is filled with this colour.
COLORREF FrameColour(int k) { return RGB(40 + 60 * k, 200 - 50 * k, 10 * k); }

// Three 8 x 6 frames, each one colour, at `rate` frames a second.
std::string SolidMovie(const testsupport::ScratchDir& dir, DWORD rate) {
  std::string path = dir.file("solid.avi");
  std::vector<std::vector<uint8_t>> frames;
  for (int k = 0; k < 3; ++k) {
    std::vector<uint8_t> rows(144);
    for (size_t i = 0; i < rows.size(); i += 3) {
      rows[i] = GetBValue(FrameColour(k));
      rows[i + 1] = GetGValue(FrameColour(k));
      rows[i + 2] = GetRValue(FrameColour(k));
    }
    frames.push_back(rows);
  }
  testsupport::WriteTestMovie(path, 8, 6, rate, frames);
  return path;
}

// What the window showed as each frame was handed on, and when.
struct Shown {
  LONG frame;
  ULONGLONG tick;
  COLORREF pixel;
};

class MovieWindowTest : public UserTest {
 public:
  COLORREF Pixel(HWND hwnd, int x, int y) { return PixelAt(hwnd, x, y); }

 protected:
  void SetUp() override {
    UserTest::SetUp();
    VfwMciSetFrameCallback(MCIWndFrameShown);
  }
  void TearDown() override {
    VfwMciSetFrameCallback(nullptr);
    UserTest::TearDown();
  }
  // The notices of kind `message` the parent got, their lParam values.
  std::vector<LPARAM> Notices(UINT message) {
    std::vector<LPARAM> out;
    for (const Seen& s : Log())
      if (s.message == message) out.push_back(s.lParam);
    return out;
  }
  testsupport::ScratchDir dir_;
};

TEST_F(MovieWindowTest, OpensSizedToTheMovieAndShowsItsFirstFrame) {
  const std::string path = SolidMovie(dir_, 4);
  HWND movie =
      MCIWndCreate(nullptr, nullptr, WS_POPUP | WS_VISIBLE | MCIWNDF_SHOWNAME | MCIWNDF_NOPLAYBAR, path.c_str());
  ASSERT_NE(movie, nullptr);
  RECT client{};
  GetClientRect(movie, &client);
  EXPECT_EQ(client.right, 8);
  EXPECT_EQ(client.bottom, 6);
  EXPECT_EQ(MCIWndGetLength(movie), 3);
  EXPECT_EQ(MCIWndGetMode(movie), MCI_MODE_STOP);
  EXPECT_NE(SendMessageA(movie, MCIWNDM_GETDEVICEID, 0, 0), 0);
  char text[512] = {};
  GetWindowTextA(movie, text, sizeof text);
  EXPECT_EQ(std::string(text), path);
  UpdateWindow(movie);
  EXPECT_EQ(PixelAt(movie, 3, 3), FrameColour(0));
  DestroyWindow(movie);
}

TEST_F(MovieWindowTest, PlayShowsEveryFrameAtTheMoviesRateAndTellsTheParent) {
  const std::string path = SolidMovie(dir_, 4);
  HWND parent = TopLevel(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
  HWND movie = MCIWndCreate(parent, nullptr, WS_CHILD | WS_VISIBLE | MCIWNDF_NOTIFYMODE | MCIWNDF_NOTIFYPOS,
                            path.c_str());
  ASSERT_NE(movie, nullptr);
  UpdateWindow(movie);
  Log().clear();
  const ULONGLONG start = GetTickCount64();
  // MCI_PLAY returns at once with the first frame shown; the message loop
  // shows the others as their time comes.
  EXPECT_EQ(MCIWndPlay(movie), 0);
  EXPECT_EQ(GetTickCount64(), start);
  EXPECT_EQ(MCIWndGetMode(movie), MCI_MODE_PLAY);
  std::vector<Shown> shown{{MCIWndGetPosition(movie), GetTickCount64(), PixelAt(movie, 1, 1)}};
  MSG msg;
  while (MCIWndGetMode(movie) == MCI_MODE_PLAY && GetMessageA(&msg, nullptr, 0, 0) > 0) {
    DispatchMessageA(&msg);
    const LONG at = MCIWndGetPosition(movie);
    if (at != shown.back().frame) shown.push_back({at, GetTickCount64(), PixelAt(movie, 1, 1)});
  }
  // Four frames a second: frame k is on the window at k x 250 ms, and the
  // last one stays its 250 ms.
  ASSERT_EQ(shown.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(shown[k].frame, k);
    EXPECT_EQ(shown[k].tick - start, 250u * k);
    EXPECT_EQ(shown[k].pixel, FrameColour(k));
  }
  EXPECT_EQ(GetTickCount64() - start, 750u);
  EXPECT_EQ(MCIWndGetPosition(movie), 2);
  EXPECT_EQ(MCIWndGetMode(movie), MCI_MODE_STOP);
  EXPECT_EQ(Notices(MCIWNDM_NOTIFYMODE), (std::vector<LPARAM>{MCI_MODE_PLAY, MCI_MODE_STOP}));
  // The position as each frame came, and where the play ended.
  EXPECT_EQ(Notices(MCIWNDM_NOTIFYPOS), (std::vector<LPARAM>{0, 1, 2, 2}));
  // The last frame was drawn while playing, before any paint.
  EXPECT_EQ(PixelAt(movie, 1, 1), FrameColour(2));
  // At its end it starts over.
  Log().clear();
  EXPECT_EQ(MCIWndPlay(movie), 0);
  EXPECT_EQ(MCIWndGetPosition(movie), 0);
  while (MCIWndGetMode(movie) == MCI_MODE_PLAY && GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  EXPECT_EQ(MCIWndGetPosition(movie), 2);
  EXPECT_EQ(Notices(MCIWNDM_NOTIFYMODE).size(), 2u);
  DestroyWindow(parent);
}

TEST_F(MovieWindowTest, SeekShowsTheFrameAndRefusesPositionsPastTheMovie) {
  const std::string path = SolidMovie(dir_, 10);
  HWND movie = MCIWndCreate(nullptr, nullptr, WS_POPUP | WS_VISIBLE, path.c_str());
  ASSERT_NE(movie, nullptr);
  EXPECT_EQ(MCIWndSeek(movie, MCIWND_END), 0);
  UpdateWindow(movie);
  EXPECT_EQ(MCIWndGetPosition(movie), 2);
  EXPECT_EQ(PixelAt(movie, 2, 2), FrameColour(2));
  EXPECT_EQ(MCIWndSeek(movie, 1), 0);
  UpdateWindow(movie);
  EXPECT_EQ(PixelAt(movie, 2, 2), FrameColour(1));
  EXPECT_EQ(MCIWndSeek(movie, 3), (LONG)MCIERR_OUTOFRANGE);
  EXPECT_EQ(MCIWndGetPosition(movie), 1);
  EXPECT_EQ(MCIWndSeek(movie, MCIWND_START), 0);
  EXPECT_EQ(MCIWndGetPosition(movie), 0);
  DestroyWindow(movie);
}

TEST_F(MovieWindowTest, MissingMovieLeavesAWindowWithoutADevice) {
  HWND parent = TopLevel(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
  Log().clear();
  const std::string none = dir_.file("none.avi");
  HWND movie = MCIWndCreate(parent, nullptr, WS_CHILD | WS_VISIBLE | MCIWNDF_NOTIFYERROR, none.c_str());
  ASSERT_NE(movie, nullptr);
  EXPECT_EQ(SendMessageA(movie, MCIWNDM_GETDEVICEID, 0, 0), 0);
  EXPECT_EQ(SendMessageA(movie, MCIWNDM_GETERROR, 0, 0), (LRESULT)MCIERR_FILE_NOT_FOUND);
  EXPECT_EQ(Notices(MCIWNDM_NOTIFYERROR), (std::vector<LPARAM>{(LPARAM)MCIERR_FILE_NOT_FOUND}));
  EXPECT_NE(MCIWndPlay(movie), 0);
  // A movie opened later replaces the error.
  const std::string path = SolidMovie(dir_, 4);
  EXPECT_EQ(MCIWndOpen(movie, path.c_str()), 0);
  EXPECT_EQ(MCIWndGetLength(movie), 3);
  EXPECT_EQ(SendMessageA(movie, MCIWNDM_GETERROR, 0, 0), 0);
  DestroyWindow(parent);
}

TEST_F(MovieWindowTest, ClosingOrDestroyingTheWindowClosesItsDevice) {
  const std::string path = SolidMovie(dir_, 4);
  HWND movie = MCIWndCreate(nullptr, nullptr, WS_POPUP | WS_VISIBLE, path.c_str());
  const MCIDEVICEID first = (MCIDEVICEID)SendMessageA(movie, MCIWNDM_GETDEVICEID, 0, 0);
  ASSERT_NE(first, 0u);
  EXPECT_EQ(MCIWndClose(movie), 0);
  MCI_STATUS_PARMS st{};
  st.dwItem = MCI_STATUS_LENGTH;
  EXPECT_EQ(mciSendCommand(first, MCI_STATUS, MCI_STATUS_ITEM, (DWORD_PTR)&st), (MCIERROR)MCIERR_INVALID_DEVICE_ID);
  EXPECT_EQ(MCIWndGetMode(movie), MCI_MODE_NOT_READY);
  ASSERT_EQ(MCIWndOpen(movie, path.c_str()), 0);
  const MCIDEVICEID second = (MCIDEVICEID)SendMessageA(movie, MCIWNDM_GETDEVICEID, 0, 0);
  DestroyWindow(movie);
  EXPECT_EQ(mciSendCommand(second, MCI_STATUS, MCI_STATUS_ITEM, (DWORD_PTR)&st), (MCIERROR)MCIERR_INVALID_DEVICE_ID);
  // A device of no window is left to whoever opened it.
  MCI_OPEN_PARMSA open{};
  open.lpstrDeviceType = "avivideo";
  open.lpstrElementName = path.c_str();
  ASSERT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, (DWORD_PTR)&open), 0u);
  const ULONGLONG start = GetTickCount64();
  MCI_PLAY_PARMS play{};
  EXPECT_EQ(mciSendCommand(open.wDeviceID, MCI_PLAY, MCI_FROM, (DWORD_PTR)&play), 0u);
  EXPECT_EQ(GetTickCount64(), start);
  mciSendCommand(open.wDeviceID, MCI_CLOSE, 0, 0);
}

// A point of the window's client area on the screen.
POINT OnScreen(HWND hwnd, int x, int y) {
  POINT p{x, y};
  ClientToScreen(hwnd, &p);
  return p;
}
POINT CentreOf(HWND hwnd, const RECT& r) { return OnScreen(hwnd, (r.left + r.right) / 2, (r.top + r.bottom) / 2); }

// Runs the message loop until `done` holds (a play's timer keeps it going).
template <typename F>
void LoopUntil(F&& done) {
  MSG msg;
  while (!done() && GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

TEST_F(MovieWindowTest, ThePlayBarLiesUnderTheMovieAndTheWindowMakesRoomForIt) {
  const std::string path = SolidMovie(dir_, 4);
  HWND movie = MCIWndCreate(nullptr, nullptr, WS_POPUP | WS_VISIBLE, path.c_str());
  ASSERT_NE(movie, nullptr);
  RECT client{};
  GetClientRect(movie, &client);
  // The movie's 6 rows over the bar; the bar keeps room for its slider.
  EXPECT_EQ(client.bottom, 6 + kMCIWndBarHeight);
  EXPECT_EQ(client.right, 4 * kMCIWndBarHeight);
  RECT button{}, slider{}, thumb{};
  ASSERT_TRUE(MCIWndGetPlayBar(movie, &button, &slider, &thumb));
  EXPECT_EQ(button.left, 0);
  EXPECT_EQ(button.top, 6);
  EXPECT_EQ(button.right, kMCIWndBarHeight);
  EXPECT_EQ(button.bottom, client.bottom);
  EXPECT_EQ(slider.left, kMCIWndBarHeight + kMCIWndSliderInset);
  EXPECT_EQ(slider.right, client.right - kMCIWndSliderInset);
  EXPECT_EQ(thumb.left, slider.left);  // frame 0
  UpdateWindow(movie);
  EXPECT_EQ(PixelAt(movie, 40, 3), FrameColour(0));
  EXPECT_EQ(PixelAt(movie, 40, 6), GetSysColor(COLOR_BTNFACE));
  // The button shows a triangle: its centre is inked, the corner a square
  // would fill is not.
  const int cx = kMCIWndBarHeight / 2, cy = 6 + kMCIWndBarHeight / 2, r = kMCIWndBarHeight / 4;
  EXPECT_EQ(PixelAt(movie, cx, cy), GetSysColor(COLOR_BTNTEXT));
  EXPECT_EQ(PixelAt(movie, cx + r - 1, cy - r + 1), GetSysColor(COLOR_BTNFACE));
  // At the end the thumb is at the slider's right.
  EXPECT_EQ(MCIWndSeek(movie, MCIWND_END), 0);
  ASSERT_TRUE(MCIWndGetPlayBar(movie, nullptr, nullptr, &thumb));
  EXPECT_EQ(thumb.right, slider.right);
  DestroyWindow(movie);
  // Without the bar the window has none.
  HWND bare = MCIWndCreate(nullptr, nullptr, WS_POPUP | WS_VISIBLE | MCIWNDF_NOPLAYBAR, path.c_str());
  EXPECT_FALSE(MCIWndGetPlayBar(bare, &button, &slider, &thumb));
  EXPECT_TRUE(IsRectEmpty(&button));
  DestroyWindow(bare);
}

TEST_F(MovieWindowTest, TheButtonPlaysOnTheTimerAndStopsAndTheThumbFollows) {
  const std::string path = SolidMovie(dir_, 4);
  HWND movie = MCIWndCreate(nullptr, nullptr, WS_POPUP | WS_VISIBLE, path.c_str());
  ASSERT_NE(movie, nullptr);
  UpdateWindow(movie);
  RECT button{}, slider{}, thumb{};
  ASSERT_TRUE(MCIWndGetPlayBar(movie, &button, &slider, &thumb));
  const int cx = kMCIWndBarHeight / 2, cy = button.top + kMCIWndBarHeight / 2, r = kMCIWndBarHeight / 4;
  const POINT press = CentreOf(movie, button);
  HeadlessClick(press.x, press.y);
  Pump();
  ASSERT_EQ(MCIWndGetMode(movie), MCI_MODE_PLAY);
  // Playing, the button shows a square.
  EXPECT_EQ(PixelAt(movie, cx + r - 1, cy - r + 1), GetSysColor(COLOR_BTNTEXT));
  const ULONGLONG start = GetTickCount64();
  LoopUntil([&] { return MCIWndGetPosition(movie) == 1; });
  EXPECT_EQ(GetTickCount64() - start, 250u);
  EXPECT_EQ(PixelAt(movie, 40, 3), FrameColour(1));
  ASSERT_TRUE(MCIWndGetPlayBar(movie, nullptr, nullptr, &thumb));
  EXPECT_EQ(thumb.left, slider.left + (slider.right - slider.left - kMCIWndThumbWidth) / 2);
  // The thumb is drawn where it is: raised, lighter than the channel.
  EXPECT_NE(PixelAt(movie, thumb.left + kMCIWndThumbWidth / 2, cy), PixelAt(movie, slider.left + 2, cy));
  // A second click stops it where it is; time then moves nothing.
  HeadlessClick(press.x, press.y);
  Pump();
  EXPECT_EQ(MCIWndGetMode(movie), MCI_MODE_STOP);
  KernelClockAdvance(1000);
  Pump();
  EXPECT_EQ(MCIWndGetPosition(movie), 1);
  EXPECT_EQ(PixelAt(movie, 40, 3), FrameColour(1));
  EXPECT_EQ(PixelAt(movie, cx + r - 1, cy - r + 1), GetSysColor(COLOR_BTNFACE));
  // A press that leaves the button before it goes up does nothing.
  HeadlessMouseDown(press.x, press.y);
  const POINT away = OnScreen(movie, 40, 3);
  HeadlessMouseMove(away.x, away.y);
  HeadlessMouseUp(away.x, away.y);
  Pump();
  EXPECT_EQ(MCIWndGetMode(movie), MCI_MODE_STOP);
  EXPECT_EQ(MCIWndGetPosition(movie), 1);
  DestroyWindow(movie);
}

TEST_F(MovieWindowTest, TheSliderSeeksToTheFrameUnderThePointerAndFollowsADrag) {
  const std::string path = SolidMovie(dir_, 4);
  HWND movie = MCIWndCreate(nullptr, nullptr, WS_POPUP | WS_VISIBLE, path.c_str());
  ASSERT_NE(movie, nullptr);
  UpdateWindow(movie);
  RECT button{}, slider{}, thumb{};
  ASSERT_TRUE(MCIWndGetPlayBar(movie, &button, &slider, &thumb));
  const int travel = slider.right - slider.left - kMCIWndThumbWidth;
  const int y = (slider.top + slider.bottom) / 2;
  auto frameX = [&](int k) { return int(slider.left) + kMCIWndThumbWidth / 2 + travel * k / 2; };
  // A press over frame 2 shows it at once.
  const POINT last = OnScreen(movie, frameX(2), y);
  HeadlessMouseDown(last.x, last.y);
  Pump();
  EXPECT_EQ(MCIWndGetPosition(movie), 2);
  EXPECT_EQ(PixelAt(movie, 40, 3), FrameColour(2));
  ASSERT_TRUE(MCIWndGetPlayBar(movie, nullptr, nullptr, &thumb));
  EXPECT_EQ(thumb.right, slider.right);
  // Dragged back to frame 1, then past the slider's left end: frame 0.
  const POINT middle = OnScreen(movie, frameX(1) + 2, y);
  HeadlessMouseMove(middle.x, middle.y);
  Pump();
  EXPECT_EQ(MCIWndGetPosition(movie), 1);
  EXPECT_EQ(PixelAt(movie, 40, 3), FrameColour(1));
  const POINT before = OnScreen(movie, 2, y - 30);
  HeadlessMouseMove(before.x, before.y);
  HeadlessMouseUp(before.x, before.y);
  Pump();
  EXPECT_EQ(MCIWndGetPosition(movie), 0);
  // Once the button is up, moving the pointer seeks nothing.
  HeadlessMouseMove(last.x, last.y);
  Pump();
  EXPECT_EQ(MCIWndGetPosition(movie), 0);
  // A press on the slider while the movie plays ends the play there.
  ASSERT_EQ(MCIWndPlay(movie), 0);
  HeadlessClick(middle.x, middle.y);
  Pump();
  EXPECT_EQ(MCIWndGetMode(movie), MCI_MODE_STOP);
  EXPECT_EQ(MCIWndGetPosition(movie), 1);
  KernelClockAdvance(1000);
  Pump();
  EXPECT_EQ(MCIWndGetPosition(movie), 1);
  DestroyWindow(movie);
}

TEST_F(MovieWindowTest, WithoutAMovieTheBarDoesNothing) {
  HWND movie = MCIWndCreate(nullptr, nullptr, WS_POPUP | WS_VISIBLE, nullptr);
  ASSERT_NE(movie, nullptr);
  SetWindowPos(movie, nullptr, 10, 10, 160, 120, SWP_NOZORDER);
  UpdateWindow(movie);
  RECT button{}, slider{}, thumb{};
  ASSERT_TRUE(MCIWndGetPlayBar(movie, &button, &slider, &thumb));
  const POINT press = CentreOf(movie, button);
  HeadlessClick(press.x, press.y);
  Pump();
  EXPECT_EQ(MCIWndGetMode(movie), MCI_MODE_NOT_READY);
  // The movie's area is black and the glyph greyed.
  EXPECT_EQ(PixelAt(movie, 20, 20), RGB(0, 0, 0));
  EXPECT_EQ(PixelAt(movie, button.right / 2, (button.top + button.bottom) / 2), GetSysColor(COLOR_GRAYTEXT));
  DestroyWindow(movie);
}

}  // namespace
