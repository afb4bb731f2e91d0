// The program on a display 16 bits deep (a TrueColor screen of 5, 6 and 5
// bits, as older cards and remote sessions give): kinra3d started on a
// virtual X server of this test's own with such a screen.  Checked: the
// frame comes up on the server, and its pixels read back there have the
// colours the program draws: the menu bar's (a part right of its last
// item) and the caption's (a part between the title and the buttons),
// within what 5 or 6 bits keep of each component.  Red and blue in their
// places: the caption is the active or the inactive caption colour.
#include <gtest/gtest.h>
// Xlib's macros (Bool, None, Status) after the test framework's headers.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "platform/user/winuser.h"
#include "tests/app/desktop/session.h"
#include "tests/app/desktop/xdrive.h"
#include "tests/support/wmdisplay.h"

namespace {

using desktop::kStartWait;
using desktop::Rect;

// A pixel of the server's window read back as 0xRRGGBB through the image's
// own masks (each component scaled up to 8 bits).
bool PixelAt(Display* dpy, unsigned long window, int x, int y, uint32_t* out, int* depth) {
  XImage* image = XGetImage(dpy, Window(window), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return false;
  const unsigned long p = image->f.get_pixel(image, 0, 0);  // XGetPixel
  const unsigned long masks[3] = {image->red_mask, image->green_mask, image->blue_mask};
  *depth = image->depth;
  uint32_t rgb = 0;
  for (unsigned long mask : masks) {
    int shift = 0, bits = 0;
    while (mask && !(mask >> shift & 1)) ++shift;
    while (mask >> (shift + bits) & 1) ++bits;
    const unsigned long v = bits ? (p & mask) >> shift : 0;
    const uint32_t c = bits >= 8 ? uint32_t(v >> (bits - 8)) : uint32_t(v * 255 / ((1ul << bits) - 1));
    rgb = rgb << 8 | c;
  }
  image->f.destroy_image(image);  // XDestroyImage
  *out = rgb;
  return true;
}

// Each component within `slack` of the other's.
bool Near(uint32_t a, uint32_t b, int slack = 9) {
  for (int shift : {16, 8, 0})
    if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > slack) return false;
  return true;
}

std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%06X", v);
  return text;
}

// A system colour as 0xRRGGBB.
uint32_t Rgb(int index) {
  const uint32_t c = GetSysColor(index);
  return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

struct DepthRoad : desktop::Road {
  explicit DepthRoad(const std::string& display) : name(display) {}
  ~DepthRoad() override {
    if (peer) XCloseDisplay(peer);
  }

  std::string name;
  Display* peer = nullptr;
  int depth = 0;
  uint32_t menuBar = 0, caption = 0;

  bool Prepare(xdrive::Driver& x) override {
    peer = XOpenDisplay(name.c_str());
    return peer ? true : Fail("a second connection to the display");
  }

  void Steps(xdrive::Driver& x, desktop::Program& program, HMENU bar, const std::string& title,
             const std::string& geometry) override {
    Rect frameRect;
    std::map<int, Rect> views;
    xdrive::TopWindow frame;
    if (!WaitForFrame(x, program, title, geometry, &frame, &frameRect, &views, kStartWait)) return;
    desktop::PointerToCorner(x);
    const int border = GetSystemMetrics(SM_CYFRAME), captionHeight = GetSystemMetrics(SM_CYCAPTION);
    const int menuY = border + captionHeight + GetSystemMetrics(SM_CYMENU) / 2;
    const int captionY = border + captionHeight / 2;
    // Right of the menu bar's last item, left of the caption's buttons.
    const int right = frame.width - border - 4 * GetSystemMetrics(SM_CXSIZE);
    if (right <= 0) return (void)Fail("a frame wide enough to read its menu bar");
    const uint32_t menuRgb = Rgb(COLOR_MENU);
    // The frame is drawn by its first idle pass: the menu bar's colour
    // once it is there.
    auto drawn = [&] {
      return PixelAt(peer, frame.id, right, menuY, &menuBar, &depth) && Near(menuBar, menuRgb) &&
             PixelAt(peer, frame.id, right, captionY, &caption, &depth);
    };
    if (!xdrive::Driver::WaitFor(drawn, desktop::kStepWait))
      return (void)Fail("the menu bar's colour " + Hex(menuRgb) + " on the server (last read " + Hex(menuBar) + ")");
    Exit(x, program, bar, frame.id);
  }
};

class DepthRoadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string why;
    if (!x11test::ManagedDisplay::Available(&why)) {
      skip_ = new std::string(why);
      return;
    }
    display_ = new x11test::ManagedDisplay;
    if (!display_->Start(&why, "1024x768x16")) {
      skip_ = new std::string(why);
      return;
    }
    road_ = new DepthRoad(display_->name());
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
    if (skip_) GTEST_SKIP() << "no virtual X server of 16 bits: " << *skip_;
    ASSERT_TRUE(road_->failure.empty()) << "failed at: " << road_->failure << "\n" << road_->output;
  }

  static x11test::ManagedDisplay* display_;
  static DepthRoad* road_;
  static std::string* skip_;
};
x11test::ManagedDisplay* DepthRoadTest::display_ = nullptr;
DepthRoad* DepthRoadTest::road_ = nullptr;
std::string* DepthRoadTest::skip_ = nullptr;

TEST_F(DepthRoadTest, TheFrameShowsItsColoursOnASixteenBitScreen) {
  EXPECT_EQ(road_->depth, 16);
  EXPECT_TRUE(Near(road_->menuBar, Rgb(COLOR_MENU))) << Hex(road_->menuBar);
  EXPECT_TRUE(Near(road_->caption, Rgb(COLOR_ACTIVECAPTION)) || Near(road_->caption, Rgb(COLOR_INACTIVECAPTION)))
      << Hex(road_->caption) << " for " << Hex(Rgb(COLOR_ACTIVECAPTION)) << " or " << Hex(Rgb(COLOR_INACTIVECAPTION));
  EXPECT_EQ(road_->exitStatus, 0);
}

}  // namespace
