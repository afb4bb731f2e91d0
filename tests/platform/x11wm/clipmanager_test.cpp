// The clipboard at the program's end under a desktop's clipboard manager:
// a virtual X server of this test's own with xfsettingsd on it (the Xfce
// settings daemon, which is the session's clipboard manager: it owns
// CLIPBOARD_MANAGER), text put on the clipboard in the window system, then
// the presenter closed as the program's end closes it.  Another client then
// reads the text from the clipboard, now the manager's.  Skipped without
// xfsettingsd or dbus-run-session.
#include <gtest/gtest.h>
// Xlib's macros (Bool, None, Status) after the test framework's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

#include "platform/kernel/globalmem.h"
#include "platform/user/winuser.h"
#include "platform/user/clipboard.h"
#include "platform/user/wincalls.h"
#include "platform/x11/x11presenter.h"
#include "tests/support/testsupport.h"
#include "tests/support/wmdisplay.h"
#include "tests/support/x11peer.h"

extern char** environ;

namespace {

using x11test::Since;

// Reads the clipboard as UTF8_STRING through `peer`; empty on no answer.
std::string ReadClipboard(Display* peer) {
  ::Window into = XCreateSimpleWindow(peer, DefaultRootWindow(peer), 0, 0, 1, 1, 0, 0, 0);
  const Atom clipboard = XInternAtom(peer, "CLIPBOARD", False), utf8 = XInternAtom(peer, "UTF8_STRING", False),
             prop = XInternAtom(peer, "KINRA_TEST_READ", False);
  XConvertSelection(peer, clipboard, utf8, prop, into, CurrentTime);
  XFlush(peer);
  std::string out;
  const auto start = std::chrono::steady_clock::now();
  while (Since(start) < 5000) {
    XEvent ev;
    if (XCheckTypedWindowEvent(peer, into, SelectionNotify, &ev)) {
      if (ev.xselection.property == None) break;
      Atom type = 0;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(peer, into, prop, 0, 65536, True, AnyPropertyType, &type, &format, &count, &after,
                             &data) == Success &&
          data)
        out.assign(reinterpret_cast<char*>(data), count);
      if (data) XFree(data);
      break;
    }
    usleep(5000);
  }
  XDestroyWindow(peer, into);
  return out;
}

TEST(ClipboardManager, TheClipboardOutlivesTheProgramWhereAManagerRuns) {
  std::string why;
  if (!x11test::ManagedDisplay::Available(&why)) GTEST_SKIP() << why;
  if (access("/usr/bin/xfsettingsd", X_OK) != 0 || access("/usr/bin/dbus-run-session", X_OK) != 0)
    GTEST_SKIP() << "no clipboard manager (scripts/setup installs xfce4-settings and dbus)";
  x11test::ManagedDisplay display;
  ASSERT_TRUE(display.Start(&why)) << why.c_str();
  // The manager, with a home and a session bus of its own.
  testsupport::ScratchDir home;
  const std::string displayVar = "DISPLAY=" + display.name(), homeVar = "HOME=" + home.path(),
                    configVar = "XDG_CONFIG_HOME=" + home.file("config"), cacheVar = "XDG_CACHE_HOME=" + home.file("cache");
  char* envp[] = {const_cast<char*>(displayVar.c_str()), const_cast<char*>(homeVar.c_str()),
                  const_cast<char*>(configVar.c_str()), const_cast<char*>(cacheVar.c_str()),
                  const_cast<char*>("PATH=/usr/bin:/bin"), nullptr};
  char* argv[] = {const_cast<char*>("dbus-run-session"), const_cast<char*>("--"), const_cast<char*>("xfsettingsd"),
                  const_cast<char*>("--no-daemon"), const_cast<char*>("--disable-wm-check"), nullptr};
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t manager = 0;
  ASSERT_EQ(posix_spawn(&manager, "/usr/bin/dbus-run-session", &actions, &attr, argv, envp), 0);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  struct Stop {
    pid_t group;
    ~Stop() {
      kill(-group, SIGTERM);
      int status = 0;
      waitpid(group, &status, 0);
    }
  } stop{manager};

  Display* peer = XOpenDisplay(display.name().c_str());
  ASSERT_NE(peer, nullptr);
  const Atom managerAtom = XInternAtom(peer, "CLIPBOARD_MANAGER", False);
  const auto start = std::chrono::steady_clock::now();
  while (XGetSelectionOwner(peer, managerAtom) == None && Since(start) < 10000) usleep(20000);
  const ::Window managerWindow = XGetSelectionOwner(peer, managerAtom);
  ASSERT_NE(managerWindow, ::Window(None)) << "xfsettingsd did not take CLIPBOARD_MANAGER";

  UserResetState();
  ASSERT_NE(X11PresenterOpen(display.name().c_str()), nullptr);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  const char text[] = "Kept after the end";
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof text);
  std::memcpy(GlobalLock(block), text, sizeof text);
  GlobalUnlock(block);
  SetClipboardData(CF_TEXT, block);
  CloseClipboard();
  // The manager looks at new contents when they come (it asks for their
  // targets): the program answers while it runs, as it would for the
  // seconds or hours before its end.
  const auto copied = std::chrono::steady_clock::now();
  while (Since(copied) < 700) {
    X11ProcessEvents();
    usleep(5000);
  }
  const ::Window ours = XGetSelectionOwner(peer, XInternAtom(peer, "CLIPBOARD", False));
  ASSERT_NE(ours, ::Window(None));
  // The program ends: its display is closed (the clipboard's contents are
  // still the window system's then).
  X11PresenterClose();
  // The manager takes the clipboard once our window is gone.
  ::Window now = None;
  const auto closed = std::chrono::steady_clock::now();
  while ((now = XGetSelectionOwner(peer, XInternAtom(peer, "CLIPBOARD", False))) == None && Since(closed) < 5000)
    usleep(20000);
  EXPECT_NE(now, ::Window(None)) << "nobody holds the clipboard after the end";
  EXPECT_NE(now, ours);
  EXPECT_EQ(ReadClipboard(peer), text);
  XCloseDisplay(peer);
  UserResetState();
}

}  // namespace
