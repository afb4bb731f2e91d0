// The keyboard and the focus of the program under a window manager, as a
// user meets them every day: kinra3d started on a virtual X server of this
// test's own with openbox on it and another client's window beside it
// (skipped without openbox).  Alt+Tab (held Alt, Tab, Alt let go: the
// manager's keyboard grab takes the release) to the other window and
// Alt+Tab back, then Ctrl+O: the Open dialog comes up.  Escape closes it.
// Then one click on the frame's caption (a caption press is the manager's
// move) and F1: the help window comes up on the main window's topic (the
// focus came back to the frame after the move).
#include <gtest/gtest.h>
// Xlib's macros (Bool, None, Status) after the test framework's headers.
#include <X11/Xlib.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "tests/app/desktop/session.h"
#include "tests/app/desktop/xdrive.h"
#include "tests/support/wmdisplay.h"

namespace {

using desktop::kStartWait;
using desktop::kStepWait;
using desktop::Rect;

constexpr unsigned long kTab = 0xFF09;
constexpr unsigned long kF1 = 0xFFBE;
constexpr unsigned long kEscape = 0xFF1B;
constexpr char kOpenCaption[] = "Open";
constexpr char kMainWindowTopic[] = "Help: The main window";

struct KeysRoad : desktop::Road {
  explicit KeysRoad(const std::string& display) : name(display) {}
  ~KeysRoad() override {
    if (peer) XCloseDisplay(peer);
  }

  std::string name;
  Display* peer = nullptr;
  unsigned long other = 0;  // the other client's window
  bool awayByAltTab = false, backByAltTab = false;
  bool openAfterAltTab = false;
  bool focusAfterCaption = false;
  bool helpAfterCaption = false;
  std::string lastSeen;

  std::string FailureDetail() const override { return lastSeen; }

  bool Configure(std::map<std::string, std::string>* env) override {
    (*env)["KINRA_HELP_BROWSER"] = "none";
    return true;
  }

  // Another client's window, so that Alt+Tab has somewhere to go.
  bool Prepare(xdrive::Driver&) override {
    peer = XOpenDisplay(name.c_str());
    if (!peer) return Fail("a second connection to the display");
    Window w = XCreateSimpleWindow(peer, DefaultRootWindow(peer), 600, 400, 240, 160, 0, 0, 0xFFFFFF);
    XStoreName(peer, w, "Other");
    XSelectInput(peer, w, StructureNotifyMask);
    XMapWindow(peer, w);
    XSync(peer, False);
    other = w;
    return true;
  }

  bool FocusIs(xdrive::Driver& x, unsigned long id) { return x.Focus() == id; }

  // Alt held, Tab, Alt let go a moment later (as a hand does: the manager
  // takes the keyboard on Tab and picks the window on Alt's release).
  void AltTab(xdrive::Driver& x) {
    x.KeyState(desktop::keys::kAlt, true);
    x.Key(kTab);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    x.KeyState(desktop::keys::kAlt, false);
  }

  bool FocusedWindowNamed(xdrive::Driver& x, desktop::Program& program, const std::string& title) {
    for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
      if (w.name == title && w.id == x.Focus()) return true;
    return false;
  }

  void Steps(xdrive::Driver& x, desktop::Program& program, HMENU bar, const std::string& title,
             const std::string& geometry) override {
    Rect frameRect;
    std::map<int, Rect> views;
    xdrive::TopWindow frame;
    if (!WaitForFrame(x, program, title, geometry, &frame, &frameRect, &views, kStartWait)) return;
    desktop::PointerToCorner(x);
    if (!xdrive::Driver::WaitFor([&] { return FocusIs(x, frame.id); }, kStepWait))
      return (void)Fail("the frame with the focus at the start");

    // Alt+Tab away, and back.
    AltTab(x);
    awayByAltTab = xdrive::Driver::WaitFor([&] { return FocusIs(x, other); }, kStepWait);
    if (!awayByAltTab) {
      lastSeen = "focus " + std::to_string(x.Focus()) + ", the other window " + std::to_string(other) + ", the frame " +
                 std::to_string(frame.id);
      return (void)Fail("the other window's focus after Alt+Tab");
    }
    AltTab(x);
    backByAltTab = xdrive::Driver::WaitFor([&] { return FocusIs(x, frame.id); }, kStepWait);
    if (!backByAltTab) return (void)Fail("the frame's focus after Alt+Tab back");
    if (!desktop::Answered(x, frame.id, geometry)) return (void)Fail("the program's answer after Alt+Tab");
    x.KeyWith(desktop::keys::kControl, 'o');
    openAfterAltTab = xdrive::Driver::WaitFor([&] { return FocusedWindowNamed(x, program, kOpenCaption); }, kStepWait);
    if (!openAfterAltTab) {
      lastSeen = desktop::ProgramWindows(x, program);
      return (void)Fail("the Open dialog after Alt+Tab and Ctrl+O");
    }
    x.Key(kEscape);
    if (!xdrive::Driver::WaitFor([&] { return FocusIs(x, frame.id); }, kStepWait))
      return (void)Fail("the frame's focus after the Open dialog's Escape");

    // One click on the caption: the manager's move, given back.
    const int border = GetSystemMetrics(SM_CYFRAME), caption = GetSystemMetrics(SM_CYCAPTION);
    x.MovePointer(frameRect.centreX(), frameRect.top + border + caption / 2);
    // A quick click: let go before the program's move request can reach
    // the manager.
    x.PointerButton(1, true);
    x.PointerButton(1, false);
    desktop::PointerToCorner(x);
    focusAfterCaption = xdrive::Driver::WaitFor([&] { return FocusIs(x, frame.id); }, kStepWait);
    if (!desktop::Answered(x, frame.id, geometry)) return (void)Fail("the program's answer after the caption click");
    x.Key(kF1);
    xdrive::TopWindow help;
    helpAfterCaption = xdrive::Driver::WaitFor(
        [&] {
          for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
            if (w.name == kMainWindowTopic) return help = w, true;
          return false;
        },
        kStepWait);
    if (!helpAfterCaption) {
      lastSeen = desktop::ProgramWindows(x, program);
      return (void)Fail("the help window after a caption click and F1");
    }
    x.Key(kEscape);
    desktop::WindowGone(x, program, help.id);
    if (!xdrive::Driver::WaitFor([&] { return FocusIs(x, frame.id); }, kStepWait)) {
      x.MovePointer(frameRect.centreX(), frameRect.top + border + caption / 2);
      desktop::Click(x);
    }
    Exit(x, program, bar, frame.id);
  }
};

class KeysRoadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string why;
    if (!x11test::ManagedDisplay::Available(&why)) {
      skip_ = new std::string(why);
      return;
    }
    display_ = new x11test::ManagedDisplay;
    if (!display_->Start(&why)) {
      skip_ = new std::string(why);
      return;
    }
    road_ = new KeysRoad(display_->name());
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
    ASSERT_TRUE(road_->failure.empty()) << "failed at: " << road_->failure << "\n"
                                        << road_->FailureDetail() << "\n" << road_->output;
  }

  static x11test::ManagedDisplay* display_;
  static KeysRoad* road_;
  static std::string* skip_;
};
x11test::ManagedDisplay* KeysRoadTest::display_ = nullptr;
KeysRoad* KeysRoadTest::road_ = nullptr;
std::string* KeysRoadTest::skip_ = nullptr;

// The manager's grab took Alt's release: the program does not think Alt is
// still held, so Ctrl+O is File > Open.
TEST_F(KeysRoadTest, AfterAltTabAwayAndBackCtrlOOpensTheOpenDialog) {
  EXPECT_TRUE(road_->awayByAltTab);
  EXPECT_TRUE(road_->backByAltTab);
  EXPECT_TRUE(road_->openAfterAltTab);
}

// The caption press was the manager's move: the focus is the frame's again
// afterwards, so F1 reaches the program.
TEST_F(KeysRoadTest, AfterACaptionClickF1OpensHelp) {
  EXPECT_TRUE(road_->focusAfterCaption);
  EXPECT_TRUE(road_->helpAfterCaption);
}

TEST_F(KeysRoadTest, TheProgramEndsWithStatusZero) { EXPECT_EQ(road_->exitStatus, 0) << road_->output; }

}  // namespace
