// The movie window: sized to the movie, shows the frame at the position,
// plays the player's frames at the movie's rate and tells its parent.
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
std::vector<Shown> gShown;
HWND gWatched = nullptr;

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
  HWND movie = MCIWndCreate(nullptr, nullptr, WS_POPUP | WS_VISIBLE | MCIWNDF_SHOWNAME, path.c_str());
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
  gShown.clear();
  gWatched = movie;
  static MovieWindowTest* self = nullptr;
  self = this;
  VfwMciSetFrameCallback([](MCIDEVICEID id, LONG frame, const void* dib) {
    MCIWndFrameShown(id, frame, dib);
    gShown.push_back({frame, GetTickCount64(), self->Pixel(gWatched, 1, 1)});
  });
  EXPECT_EQ(MCIWndPlay(movie), 0);
  // Four frames a second: frame k is on the window at k x 250 ms, and the
  // last one stays its 250 ms.
  ASSERT_EQ(gShown.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(gShown[k].frame, k);
    EXPECT_EQ(gShown[k].tick - start, 250u * k);
    EXPECT_EQ(gShown[k].pixel, FrameColour(k));
  }
  EXPECT_EQ(GetTickCount64() - start, 750u);
  VfwMciSetFrameCallback(MCIWndFrameShown);
  EXPECT_EQ(MCIWndGetPosition(movie), 2);
  EXPECT_EQ(MCIWndGetMode(movie), MCI_MODE_STOP);
  EXPECT_EQ(Notices(MCIWNDM_NOTIFYMODE), (std::vector<LPARAM>{MCI_MODE_PLAY, MCI_MODE_STOP}));
  EXPECT_EQ(Notices(MCIWNDM_NOTIFYPOS), (std::vector<LPARAM>{2}));
  // The last frame was drawn while playing, before any paint.
  EXPECT_EQ(PixelAt(movie, 1, 1), FrameColour(2));
  // At its end it starts over.
  Log().clear();
  EXPECT_EQ(MCIWndPlay(movie), 0);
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

}  // namespace
