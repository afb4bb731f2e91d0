// The program where the desktop says 192 dpi: kinra3d started on a virtual
// X server of this test's own (2560 x 1440, openbox on it) whose X
// resources hold "Xft.dpi: 192", as a desktop session's settings daemon
// sets them.  Checked: the frame's window on the screen is twice the size
// the program gives it; the menu bar's text is twice as high as the same
// text drawn at 96 dpi; Edit > Preferences, File > Open and Help > About
// open inside the screen, the Open dialog centred on the frame with the
// size it grows to at its start.
#include <gtest/gtest.h>
// Xlib's macros (Bool, None, Status) after the test framework's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app/shell/sceneframe.h"
#include "app/shell/vexaapp.h"
#include "platform/gdi/wingdi.h"
#include "platform/gdi/wingdifont.h"
#include "platform/user/menu.h"
#include "platform/user/uidraw.h"
#include "platform/user/wincalls.h"
#include "tests/app/desktop/session.h"
#include "tests/app/desktop/xdrive.h"
#include "tests/support/wmdisplay.h"

namespace {

using desktop::kStartWait;
using desktop::kStepWait;

constexpr int kScreenWidth = 2560, kScreenHeight = 1440;
constexpr UINT kCmdEditPreferences = 32798;
constexpr unsigned long kEscape = 0xFF1B;

// The rows of an image (x0..x1, y0..y1) that hold pixels much darker than
// the band's most common colour: the span from the first to the last.
int InkRows(const xdrive::Image& image, int x0, int x1, int y0, int y1) {
  const uint32_t back = desktop::MostCommonColour(image);
  auto luma = [](uint32_t p) { return int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF); };
  int first = -1, last = -1;
  for (int y = y0; y < y1 && y < image.height; ++y)
    for (int x = x0; x < x1 && x < image.width; ++x)
      if (luma(image.pixels[size_t(y) * image.width + x]) < luma(back) - 300) {
        if (first < 0) first = y;
        last = y;
        break;
      }
  return first < 0 ? 0 : last - first + 1;
}

// The height of the text of the same menu bar drawn at 96 dpi by this
// process's own window system: a frame window with the menu, its menu
// band read back (the first 60 pixels, as on the screen).
int MenuTextRowsAt96(HMENU bar) {
  HWND frame = CreateWindowExA(0, "STATIC", "96 dpi", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 200, nullptr,
                               nullptr, nullptr, nullptr);
  if (!frame) return 0;
  HMENU shown = bar;
  SetMenu(frame, shown);
  DrawMenuBar(frame);
  RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
  const int border = GetSystemMetrics(SM_CYFRAME), caption = GetSystemMetrics(SM_CYCAPTION),
            menu = GetSystemMetrics(SM_CYMENU);
  HDC dc = GetWindowDC(frame);
  xdrive::Image band;
  band.width = 60;
  band.height = menu;
  for (int y = 0; y < menu; ++y)
    for (int x = 0; x < 60; ++x) {
      const COLORREF c = GetPixel(dc, GetSystemMetrics(SM_CXFRAME) + x, border + caption + y);
      band.pixels.push_back(uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c));
    }
  ReleaseDC(frame, dc);
  SetMenu(frame, nullptr);
  DestroyWindow(frame);
  return InkRows(band, 0, band.width, 0, band.height);
}

struct HiDpiRoad : desktop::Road {
  explicit HiDpiRoad(const std::string& display) : name(display) { startPointer = POINT{kScreenWidth - 1, kScreenHeight - 1}; }
  ~HiDpiRoad() override {
    if (peer) XCloseDisplay(peer);
  }
  std::string name;
  Display* peer = nullptr;
  xdrive::TopWindow frameOnScreen;
  RECT frameInProgram{};
  int menuRows = 0;      // the menu bar's text on the screen
  int menuRows96 = 0;    // the same text at 96 dpi
  std::vector<xdrive::TopWindow> dialogs;  // as they opened
  std::vector<std::string> missing;        // the commands whose dialog did not come

  bool Prepare(xdrive::Driver& x) override {
    peer = XOpenDisplay(name.c_str());
    if (!peer) return Fail("a second connection to the display");
    // The desktop's DPI as a session's settings put it in the resources.
    const char resources[] = "Xft.dpi:\t192\nXft.antialias:\t1\n";
    XChangeProperty(peer, DefaultRootWindow(peer), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources), int(sizeof resources - 1));
    XSync(peer, False);
    return true;
  }

  bool WaitForNamed(xdrive::Driver& x, const desktop::Program& program, const std::string& title,
                    xdrive::TopWindow* out, int wait) {
    return xdrive::Driver::WaitFor(
        [&] {
          for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
            if (w.name == title && w.width > 200) return *out = w, true;
          return false;
        },
        wait);
  }

  void Steps(xdrive::Driver& x, desktop::Program& program, HMENU bar, const std::string& title,
             const std::string& geometry) override {
    // The program's own idea of the frame: the geometry file it writes
    // once the frame is up (the splash, named like it, is gone then).
    desktop::Rect rect;
    std::map<int, desktop::Rect> views;
    if (!xdrive::Driver::WaitFor([&] { return ReadGeometry(geometry, &rect, &views) && rect.width() > 0; },
                                 kStartWait))
      return (void)Fail("the geometry file");
    frameInProgram = RECT{rect.left, rect.top, rect.right, rect.bottom};
    // The frame: the program's window of that name that has the focus.
    auto focused = [&] {
      for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
        if (w.name.find(title) != std::string::npos && x.Focus() == w.id) return frameOnScreen = w, true;
      return false;
    };
    if (!xdrive::Driver::WaitFor(focused, kStartWait))
      return (void)Fail("the frame's focus (focus " + std::to_string(x.Focus()) + ")\n" +
                        desktop::ProgramWindows(x, program));
    // The menu bar, below the frame's border and caption.
    const int border = GetSystemMetrics(SM_CYFRAME), caption = GetSystemMetrics(SM_CYCAPTION),
              menu = GetSystemMetrics(SM_CYMENU);
    xdrive::Image band;
    const int top = 2 * (border + caption), height = 2 * menu;
    auto grab = [&](xdrive::Image* out) {
      return x.Grab(frameOnScreen.id, 2 * GetSystemMetrics(SM_CXFRAME), top, 2 * 60, height, out);
    };
    if (!desktop::SettledWhileIdle(program.pid(), grab, &band)) return (void)Fail("a settled grab of the menu bar");
    menuRows = InkRows(band, 0, band.width, 0, band.height);
    menuRows96 = MenuTextRowsAt96(bar);

    struct Command {
      UINT id;
      const char* what;
    } commands[] = {{kCmdEditPreferences, "Edit > Preferences"}, {kCmdFileOpen, "File > Open"},
                    {kCmdAppAbout, "Help > About"}};
    for (const Command& c : commands) {
      std::string why;
      if (!desktop::RunMenuCommand(x, bar, c.id, frameOnScreen.id, true, &why)) {
        missing.push_back(std::string(c.what) + ": " + why);
        continue;
      }
      const unsigned long focus = x.Focus();
      xdrive::TopWindow shown;
      // The dialog's window, once it has its final place (its own sizing
      // at its start is over).
      xdrive::Driver::WaitFor(
          [&] {
            for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
              if (w.id != frameOnScreen.id && (w.id == focus || shown.id == 0)) shown = w;
            return shown.id != 0;
          },
          kStepWait);
      xdrive::Image settled;
      desktop::SettledWhileIdle(
          program.pid(),
          [&](xdrive::Image* out) {
            for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
              if (w.id == shown.id) shown = w;
            return x.Grab(shown.id, 0, 0, shown.width, shown.height, out);
          },
          &settled);
      for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
        if (w.id == shown.id) shown = w;
      shown.name = c.what;
      dialogs.push_back(shown);
      x.Key(kEscape);
      if (!xdrive::Driver::WaitFor([&] { return x.Focus() == frameOnScreen.id; }, kStepWait))
        return (void)Fail(std::string("the frame back after ") + c.what);
    }
    if (const char* shot = std::getenv("KINRA_HIDPI_SHOT")) {
      // For a look at the screen once the program is idle again.
      xdrive::Image whole;
      desktop::SettledWhileIdle(
          program.pid(), [&](xdrive::Image* out) { return x.Grab(frameOnScreen.id, 0, 0, 400, 400, out); }, &whole);
      std::string cmd = "import -display " + name + " -window root " + shot;
      if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << cmd;
    }
    Exit(x, program, bar, frameOnScreen.id);
  }
};

class HiDpiRoadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string why;
    if (!x11test::ManagedDisplay::Available(&why)) {
      skip_ = new std::string(why);
      return;
    }
    display_ = new x11test::ManagedDisplay;
    if (!display_->Start(&why, std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24")) {
      skip_ = new std::string(why);
      return;
    }
    road_ = new HiDpiRoad(display_->name());
    road_->Run(display_->name().c_str());
  }
  static void TearDownTestSuite() {
    delete road_;
    road_ = nullptr;
    delete display_;
    display_ = nullptr;
    delete skip_;
    skip_ = nullptr;
  }
  void SetUp() override {
    if (skip_) GTEST_SKIP() << "no window manager to run the program under: " << *skip_;
    ASSERT_TRUE(road_->failure.empty()) << "failed at: " << road_->failure << "\n" << road_->output;
  }
  static x11test::ManagedDisplay* display_;
  static HiDpiRoad* road_;
  static std::string* skip_;
};
x11test::ManagedDisplay* HiDpiRoadTest::display_ = nullptr;
HiDpiRoad* HiDpiRoadTest::road_ = nullptr;
std::string* HiDpiRoadTest::skip_ = nullptr;

TEST_F(HiDpiRoadTest, TheFrameIsShownAtTwiceItsSize) {
  const RECT& r = road_->frameInProgram;
  EXPECT_EQ(road_->frameOnScreen.width, 2 * (r.right - r.left));
  EXPECT_EQ(road_->frameOnScreen.height, 2 * (r.bottom - r.top));
}

TEST_F(HiDpiRoadTest, TheMenuTextIsTwiceTheHeightItHasAt96Dpi) {
  ASSERT_GT(road_->menuRows96, 4);
  EXPECT_NEAR(road_->menuRows, 2 * road_->menuRows96, 1) << "at 96 dpi " << road_->menuRows96;
}

TEST_F(HiDpiRoadTest, TheOpenDialogIsCentredOnTheFrameWithTheSizeItGrewTo) {
  // The Open dialog makes room for its preview when it starts.
  const xdrive::TopWindow* open = nullptr;
  for (const xdrive::TopWindow& d : road_->dialogs)
    if (d.name == "File > Open") open = &d;
  ASSERT_NE(open, nullptr);
  const xdrive::TopWindow& f = road_->frameOnScreen;
  EXPECT_NEAR(open->x + open->width / 2, f.x + f.width / 2, 4);
  EXPECT_NEAR(open->y + open->height / 2, f.y + f.height / 2, 4);
}

TEST_F(HiDpiRoadTest, EveryDialogOpensInsideTheScreen) {
  for (const std::string& m : road_->missing) ADD_FAILURE() << m;
  EXPECT_EQ(road_->dialogs.size(), 3u);
  for (const xdrive::TopWindow& d : road_->dialogs) {
    EXPECT_GE(d.x, 0) << d.name;
    EXPECT_GE(d.y, 0) << d.name;
    EXPECT_LE(d.x + d.width, kScreenWidth) << d.name;
    EXPECT_LE(d.y + d.height, kScreenHeight) << d.name;
    EXPECT_GT(d.width, 200) << d.name;
  }
}

}  // namespace
