// The program under a window manager: kinra3d started on a virtual X server
// of this test's own with openbox on it and a panel along the screen's top
// (so the manager's work area is smaller than the screen), driven as a user
// drives it.  File > New, then Object > New Text with "A" typed and OK, so
// the scene has changed; the frame's maximise button (pressed until the
// frame is maximised); then the manager's close button (WM_DELETE_WINDOW, as
// the manager sends it), answered first with Cancel and then with No.
// Checked: the frame has the program's icon (_NET_WM_ICON) and its title in
// UTF-8 (_NET_WM_NAME); maximised, it fills the work area exactly, on the
// server as in the program's geometry file; the manager's close asks to
// save the changed scene (a window of the program's takes the focus), Cancel
// keeps the program, and No ends it with status 0.
#include <gtest/gtest.h>
// Xlib's macros (Bool, None, Status) after the test framework's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/sceneframe.h"
#include "tests/app/desktop/session.h"
#include "tests/app/desktop/xdrive.h"
#include "tests/support/wmdisplay.h"

namespace {

using desktop::kStartWait;
using desktop::kStepWait;
using desktop::Rect;

constexpr int kPanel = 40;
constexpr unsigned long kEscape = 0xFF1B;

std::string Property(Display* dpy, unsigned long window, const char* name, Atom* type) {
  Atom prop = XInternAtom(dpy, name, False);
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string out;
  *type = 0;
  if (XGetWindowProperty(dpy, Window(window), prop, 0, 4096, False, AnyPropertyType, type, &format, &count, &after,
                         &data) == Success &&
      data && format == 8)
    out.assign(reinterpret_cast<char*>(data), count);
  if (data) XFree(data);
  return out;
}

void SendDelete(Display* dpy, unsigned long window) {
  XEvent m{};
  m.xclient.type = ClientMessage;
  m.xclient.window = Window(window);
  m.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
  m.xclient.format = 32;
  m.xclient.data.l[0] = long(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
  m.xclient.data.l[1] = CurrentTime;
  XSendEvent(dpy, Window(window), False, NoEventMask, &m);
  XFlush(dpy);
}

bool Equal(const Rect& a, const Rect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Show(const Rect& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
         std::to_string(r.bottom) + ")";
}

struct ManagerRoad : desktop::Road {
  explicit ManagerRoad(const std::string& display) : name(display) {}
  ~ManagerRoad() override {
    if (peer) XCloseDisplay(peer);
  }

  std::string name;
  Display* peer = nullptr;
  Rect work;            // the manager's work area
  bool iconShown = false;
  std::string utf8Name, plainName;
  Atom nameType = 0;
  Rect maximised;       // the geometry file's frame once maximised
  Rect onServer;        // the frame window on the server then
  bool askedToSave = false;
  bool keptAfterCancel = false;
  std::string clientMachine, iconName;  // WM_CLIENT_MACHINE, WM_ICON_NAME
  std::vector<std::string> maximisedState;  // _NET_WM_STATE once maximised
  std::vector<std::string> restoredState;   // and after the restore button
  Rect restored;                            // the geometry file's frame then

  bool Prepare(xdrive::Driver& x) override {
    peer = XOpenDisplay(name.c_str());
    if (!peer) return Fail("a second connection to the display");
    int width = 0, height = 0;
    x.ScreenSize(&width, &height);
    work.left = 0;
    work.top = kPanel;
    work.right = width;
    work.bottom = height;
    std::string seen;
    if (x11test::AddTopPanelAndWait(peer, kPanel, kStepWait, &seen)) return true;
    return Fail("the manager's work area beside the panel (last seen " + seen + ")");
  }

  // The frame's maximise button (the restore button while maximised).
  static Rect MaximiseButton(const Rect& frame) {
    const int f = GetSystemMetrics(SM_CXFRAME), caption = GetSystemMetrics(SM_CYCAPTION);
    const int bw = GetSystemMetrics(SM_CXSIZE) - 2;
    Rect b;
    b.right = frame.right - f - 2 - bw - 2;
    b.left = b.right - bw;
    b.top = frame.top + f + 2;
    b.bottom = frame.top + f + caption - 3;
    return b;
  }

  void Steps(xdrive::Driver& x, desktop::Program& program, HMENU bar, const std::string& title,
             const std::string& geometry) override {
    Rect frameRect;
    std::map<int, Rect> views;
    xdrive::TopWindow frame;
    if (!WaitForFrame(x, program, title, geometry, &frame, &frameRect, &views, kStartWait)) return;
    const std::vector<uint32_t> icon = x.Cardinals(frame.id, "_NET_WM_ICON");
    iconShown = icon.size() > 2 && icon[0] > 0 && icon[1] > 0 && icon.size() >= 2 + size_t(icon[0]) * icon[1];
    utf8Name = Property(peer, frame.id, "_NET_WM_NAME", &nameType);
    Atom plainType = 0;
    plainName = Property(peer, frame.id, "WM_NAME", &plainType);

    Atom machineType = 0, iconType = 0;
    clientMachine = Property(peer, frame.id, "WM_CLIENT_MACHINE", &machineType);
    iconName = Property(peer, frame.id, "WM_ICON_NAME", &iconType);

    desktop::PointerToCorner(x);
    if (!NewScene(x, bar, frame.id, geometry, &frameRect, &views)) return;
    std::string why;
    if (!desktop::RunMenuCommand(x, bar, kCmdObjectNewText, frame.id, true, &why)) return (void)Fail(why);
    x.Type("A");
    x.Key(desktop::keys::kReturn);
    if (!xdrive::Driver::WaitFor([&] { return x.Focus() == frame.id; }, kStepWait))
      return (void)Fail("the text dialog's closing");

    // The maximise button, pressed until the frame is maximised (a frame
    // that came up maximised is restored by the first press).
    for (int press = 0; press < 2 && !Equal(frameRect, work); ++press) {
      const Rect before = frameRect;
      const Rect button = MaximiseButton(frameRect);
      x.MovePointer(button.centreX(), button.centreY());
      desktop::Click(x);
      auto changed = [&] { return ReadGeometry(geometry, &frameRect, &views) && !Equal(frameRect, before); };
      if (!xdrive::Driver::WaitFor(changed, kStepWait))
        return (void)Fail("a change of the frame after its maximise button, at " + Show(before));
    }
    maximised = frameRect;
    desktop::PointerToCorner(x);
    xdrive::TopWindow shown;
    auto placed = [&] {
      for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
        if (w.id == frame.id) shown = w;
      return shown.x == work.left && shown.y == work.top && shown.width == work.width() &&
             shown.height == work.height();
    };
    xdrive::Driver::WaitFor(placed, kStepWait);
    onServer.left = shown.x;
    onServer.top = shown.y;
    onServer.right = shown.x + shown.width;
    onServer.bottom = shown.y + shown.height;
    auto states = [&] {
      std::vector<std::string> names;
      Atom type = 0;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(peer, Window(frame.id), XInternAtom(peer, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM,
                             &type, &format, &count, &after, &data) == Success &&
          data && format == 32)
        for (unsigned long i = 0; i < count; ++i) {
          char* name = XGetAtomName(peer, Atom(reinterpret_cast<unsigned long*>(data)[i]));
          if (name) names.push_back(name), XFree(name);
        }
      if (data) XFree(data);
      std::sort(names.begin(), names.end());
      return names;
    };
    xdrive::Driver::WaitFor([&] { return (maximisedState = states()).size() >= 2; }, kStepWait);
    // The restore button: the frame goes back to its normal place, and the
    // manager no longer holds it maximised.
    {
      const Rect before = frameRect;
      const Rect button = MaximiseButton(frameRect);
      x.MovePointer(button.centreX(), button.centreY());
      desktop::Click(x);
      auto changed = [&] { return ReadGeometry(geometry, &frameRect, &views) && !Equal(frameRect, before); };
      if (!xdrive::Driver::WaitFor(changed, kStepWait)) return (void)Fail("the frame's restore");
      restored = frameRect;
      xdrive::Driver::WaitFor([&] { return (restoredState = states()).empty(); }, kStepWait);
      desktop::PointerToCorner(x);
    }

    // The manager's close button: the program asks about the changed
    // scene; Cancel keeps it.
    auto prompt = [&] { return x.Focus() != frame.id && x.Focus() != 0 && x.WindowsOf(program.pid()).size() > 1; };
    SendDelete(peer, frame.id);
    askedToSave = xdrive::Driver::WaitFor(prompt, kStepWait);
    if (!askedToSave) return (void)Fail("a question about saving after the manager's close");
    x.Key(kEscape);
    keptAfterCancel = xdrive::Driver::WaitFor([&] { return x.Focus() == frame.id; }, kStepWait) && program.Running();
    if (!keptAfterCancel) return (void)Fail("the frame back after Cancel");
    // Again, and No: the program ends without saving.
    SendDelete(peer, frame.id);
    if (!xdrive::Driver::WaitFor(prompt, kStepWait)) return (void)Fail("the question again after the second close");
    x.Key('n');
    if (!program.Wait(kStepWait, &exitStatus)) return (void)Fail("the program's end after No");
  }
};

class ManagerRoadTest : public ::testing::Test {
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
    road_ = new ManagerRoad(display_->name());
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
  static ManagerRoad* road_;
  static std::string* skip_;
};
x11test::ManagedDisplay* ManagerRoadTest::display_ = nullptr;
ManagerRoad* ManagerRoadTest::road_ = nullptr;
std::string* ManagerRoadTest::skip_ = nullptr;

TEST_F(ManagerRoadTest, TheFrameShowsTheManagerItsIconAndItsTitleInUtf8) {
  EXPECT_TRUE(road_->iconShown);
  EXPECT_FALSE(road_->plainName.empty());
  EXPECT_EQ(road_->utf8Name, road_->plainName);  // the title is plain ASCII
  EXPECT_EQ(road_->nameType, XInternAtom(road_->peer, "UTF8_STRING", False));
}

TEST_F(ManagerRoadTest, TheMaximisedFrameFillsTheWorkAreaBesideThePanel) {
  EXPECT_TRUE(Equal(road_->maximised, road_->work)) << Show(road_->maximised) << " for " << Show(road_->work);
  EXPECT_TRUE(Equal(road_->onServer, road_->work)) << Show(road_->onServer) << " for " << Show(road_->work);
}

TEST_F(ManagerRoadTest, TheFrameNamesItsMachineAndItsIconName) {
  char host[256] = "";
  gethostname(host, sizeof host - 1);
  EXPECT_EQ(road_->clientMachine, host);
  EXPECT_EQ(road_->iconName, road_->plainName);
}

TEST_F(ManagerRoadTest, TheProgramsOwnMaximiseAndRestoreSetAndClearTheManagersState) {
  EXPECT_EQ(road_->maximisedState,
            (std::vector<std::string>{"_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_STATE_MAXIMIZED_VERT"}));
  EXPECT_TRUE(road_->restoredState.empty()) << road_->restoredState.size();
  EXPECT_FALSE(Equal(road_->restored, road_->work)) << Show(road_->restored);
}

TEST_F(ManagerRoadTest, TheManagersCloseAsksToSaveTheChangedScene) {
  EXPECT_TRUE(road_->askedToSave);
  EXPECT_TRUE(road_->keptAfterCancel);
  EXPECT_EQ(road_->exitStatus, 0);
}

}  // namespace
