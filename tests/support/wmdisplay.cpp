/*
 * Runs Xvfb with openbox on it as child processes, and talks to the manager through window
 * properties and messages to the root window. Start works in stages: the server reports its
 * display number over a pipe, the manager is spawned on that display, and a temporary connection
 * polls until the manager is ready. Once the server is running, a failure in a later stage calls
 * Stop, which also copes with a half-finished start. The functions taking a Display work on the
 * caller's connection, and those that read properties do so through ReadLongs.
 */
#include "tests/support/wmdisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Xlib's macros only in this file.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "tests/support/x11peer.h"

extern char** environ;

namespace x11test {
namespace {

constexpr const char* kServer = "/usr/bin/Xvfb";
constexpr const char* kManager = "/usr/bin/openbox";
// Bounds of the waits for the server and the manager to come up.
constexpr int kStartMs = 20000;

// Starts `argv` with `env` added to the environment, its output thrown
// away; `keep` is a descriptor it inherits (-1: none).  The process id, -1
// on failure.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int keep) {
  std::vector<std::string> all;
  for (char** e = environ; *e; ++e) {
    bool replaced = false;
    // The comparison includes the '=', so "HOME=/x" replaces HOME but not HOMEPAGE. Every entry of
    // env must therefore contain one.
    for (const std::string& v : env)
      if (std::strncmp(*e, v.c_str(), v.find('=') + 1) == 0) replaced = true;
    if (!replaced) all.push_back(*e);
  }
  all.insert(all.end(), env.begin(), env.end());
  // Both arrays borrow the characters of argv and all, which outlive the spawn call.
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : all) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  (void)keep;
  pid_t pid = -1;
  int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// Asks with SIGTERM, polls for about 5 seconds, then uses SIGKILL and waits for the exit. The id
// becomes -1 at the end, so a second call does nothing.
void End(pid_t* pid) {
  if (*pid <= 0) return;
  kill(*pid, SIGTERM);
  int status = 0;
  auto start = std::chrono::steady_clock::now();
  // With WNOHANG, 0 means the child is still running; its id or an error ends the loop.
  while (waitpid(*pid, &status, WNOHANG) == 0) {
    if (Since(start) > 5000) {
      kill(*pid, SIGKILL);
      waitpid(*pid, &status, 0);
      break;
    }
    usleep(10000);
  }
  *pid = -1;
}

// Reads up to 1024 items of a property. An absent or empty property, or one of another type or
// format, gives false, so after true the callers may use element 0 unchecked.
bool ReadLongs(Display* dpy, Window w, const char* name, Atom type, std::vector<long>* out) {
  Atom prop = XInternAtom(dpy, name, False), got = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  out->clear();
  if (XGetWindowProperty(dpy, w, prop, 0, 1024, False, type, &got, &format, &count, &after, &data) != Success)
    return false;
  // Xlib hands out format 32 items as an array of long, even where long has 64 bits, hence the
  // cast to long and not to a 32-bit type.
  if (data && got == type && format == 32)
    out->assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
  if (data) XFree(data);
  return !out->empty();
}

// Maps a small probe window until the manager sets its WM_STATE to normal
// (mapping it again every two seconds), then destroys it; false when that
// did not happen within `timeoutMs`.
bool ManagerTakesAWindow(Display* dpy, long timeoutMs) {
  Window probe = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 16, 16, 0, 0, 0);
  const Atom state = XInternAtom(dpy, "WM_STATE", False);
  const auto start = std::chrono::steady_clock::now();
  auto lastMap = start;
  XMapWindow(dpy, probe);
  XSync(dpy, False);
  bool taken = false;
  while (!taken && Since(start) < timeoutMs) {
    std::vector<long> v;
    taken = ReadLongs(dpy, probe, "WM_STATE", state, &v) && v[0] == 1;
    if (taken) break;
    if (Since(lastMap) >= 2000) {
      // Mapping a window that is already mapped does nothing, so it is unmapped first to make the
      // manager see a new map request.
      XUnmapWindow(dpy, probe);
      XMapWindow(dpy, probe);
      XSync(dpy, False);
      lastMap = std::chrono::steady_clock::now();
    }
    usleep(20000);
  }
  XDestroyWindow(dpy, probe);
  XSync(dpy, False);
  return taken;
}

}  // namespace

bool ManagedDisplay::Available(std::string* why) {
  // Stops at the first tool that cannot be executed, and *why names that one.
  for (const char* tool : {kServer, kManager})
    if (access(tool, X_OK) != 0) {
      *why = std::string(tool) + " is not installed";
      return false;
    }
  return true;
}

bool ManagedDisplay::Start(std::string* why, const std::string& screen) {
  if (!Available(why)) return false;
  int fds[2];
  // Both ends start out close-on-exec, so the server does not inherit the reading end. The
  // duplicate made below lacks the flag and is numbered 3 or higher, clear of the standard streams
  // that Spawn redirects.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    *why = "no pipe";
    return false;
  }
  // The server's end of the pipe is inherited (no close-on-exec).
  int writeEnd = fcntl(fds[1], F_DUPFD, 3);
  close(fds[1]);
  server_ = Spawn({kServer, "-displayfd", std::to_string(writeEnd), "-screen", "0", screen, "-nolisten", "tcp",
                   "-noreset"},
                  {}, writeEnd);
  // With the parent's copy closed, the server holds the writing end. If it exits early, read
  // reports end of file at once and the loop below need not run out its time.
  close(writeEnd);
  if (server_ < 0) {
    close(fds[0]);
    *why = "Xvfb did not start";
    return false;
  }
  std::string number;
  auto start = std::chrono::steady_clock::now();
  // Collects bytes up to the newline, so "7\n" becomes the name ":7". Each poll gets just the time
  // left, which keeps the whole wait within kStartMs.
  while (number.empty() || number.back() != '\n') {
    long left = kStartMs - Since(start);
    pollfd p{fds[0], POLLIN, 0};
    if (left <= 0 || poll(&p, 1, int(left)) <= 0) break;
    char c;
    if (read(fds[0], &c, 1) != 1) break;
    number += c;
  }
  close(fds[0]);
  // A lone newline has no digits and counts as failure, as does a number cut off before its
  // newline.
  if (number.size() < 2 || number.back() != '\n') {
    Stop();
    *why = "Xvfb gave no display number";
    return false;
  }
  number.pop_back();
  name_ = ":" + number;

  char folder[] = "/tmp/kinra-wm-XXXXXX";
  if (!mkdtemp(folder)) {
    Stop();
    *why = "no folder for the manager's settings";
    return false;
  }
  home_ = folder;
  // HOME and the XDG folders point into the temporary folder, which keeps the user's own openbox
  // settings out of the test.
  manager_ = Spawn({kManager, "--sm-disable"},
                   {"DISPLAY=" + name_, "HOME=" + home_, "XDG_CONFIG_HOME=" + home_ + "/config",
                    "XDG_CACHE_HOME=" + home_ + "/cache"},
                   -1);
  if (manager_ < 0) {
    Stop();
    *why = "openbox did not start";
    return false;
  }
  // The manager is up once its check window names itself.
  Display* dpy = nullptr;
  bool up = false;
  start = std::chrono::steady_clock::now();
  // The probe window's wait below counts from the same start: a manager announced after 3000 ms
  // leaves it 17000 ms.
  while (!up && Since(start) < kStartMs) {
    // Opening can fail at first, so it is retried; once open, the connection is kept for the later
    // rounds.
    if (!dpy) dpy = XOpenDisplay(name_.c_str());
    if (dpy) {
      std::vector<long> check, self;
      // The root names a check window, which must in turn name itself. The && order matters, as
      // check[0] exists only after the first read succeeded. The last read just requires a work
      // area to be present and reuses self for it.
      up = ReadLongs(dpy, DefaultRootWindow(dpy), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, &check) &&
           ReadLongs(dpy, Window(check[0]), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, &self) && self[0] == check[0] &&
           ReadLongs(dpy, DefaultRootWindow(dpy), "_NET_WORKAREA", XA_CARDINAL, &self);
    }
    if (!up) usleep(20000);
  }
  // Announced is not yet managing: a manager still starting up may let a
  // window's first map go by (it then stays unmanaged).  A probe window is
  // mapped, and mapped again while it has no WM_STATE, until the manager
  // has taken one; only then do the tests' own windows come.
  if (up) up = ManagerTakesAWindow(dpy, kStartMs - Since(start));
  if (dpy) XCloseDisplay(dpy);
  if (!up) {
    Stop();
    *why = "openbox did not announce itself or manage a window";
    return false;
  }
  return true;
}

void ManagedDisplay::Stop() {
  // The manager goes first because it is a client of the server. End skips ids that are not
  // positive, so this works at any stage and can be repeated.
  End(&manager_);
  End(&server_);
  if (!home_.empty()) {
    std::string cmd = "rm -rf '" + home_ + "'";
    int rc = std::system(cmd.c_str());
    (void)rc;
    home_.clear();
  }
  name_.clear();
}

unsigned long AddTopPanel(Display* dpy, int height) {
  Window root = DefaultRootWindow(dpy);
  int width = DisplayWidth(dpy, DefaultScreen(dpy));
  XSetWindowAttributes a{};
  a.background_pixel = 0x404040;
  Window panel = XCreateWindow(dpy, root, 0, 0, unsigned(width), unsigned(height), 0, CopyFromParent, InputOutput,
                               CopyFromParent, CWBackPixel, &a);
  Atom type = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE", False);
  // Format 32 properties are passed as arrays of long, so the atom is widened first.
  long dock = long(XInternAtom(dpy, "_NET_WM_WINDOW_TYPE_DOCK", False));
  XChangeProperty(dpy, panel, type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&dock), 1);
  // left, right, top, bottom, then the start and end of each strip.
  long strut[12] = {0, 0, height, 0, 0, 0, 0, 0, 0, width - 1, 0, 0};
  // For a height of 24 on a screen 1024 wide, the top entry is 24 and its strip runs from 0 to
  // 1023.
  XChangeProperty(dpy, panel, XInternAtom(dpy, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(strut), 12);
  // The older property has no strip ranges and takes the first four values.
  XChangeProperty(dpy, panel, XInternAtom(dpy, "_NET_WM_STRUT", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(strut), 4);
  // Mapped after its properties are set, so the manager finds a dock with its strip when it
  // handles the map.
  XMapWindow(dpy, panel);
  XSync(dpy, False);
  return panel;
}

bool ManagerWorkArea(Display* dpy, int* x, int* y, int* width, int* height) {
  std::vector<long> v;
  // Each desktop has four values, of which the first desktop's are used. On false the outputs stay
  // untouched.
  if (!ReadLongs(dpy, DefaultRootWindow(dpy), "_NET_WORKAREA", XA_CARDINAL, &v) || v.size() < 4) return false;
  *x = int(v[0]);
  *y = int(v[1]);
  *width = int(v[2]);
  *height = int(v[3]);
  return true;
}

bool AddTopPanelAndWait(Display* dpy, int height, int timeoutMs, std::string* seen) {
  const Window panel = Window(AddTopPanel(dpy, height));
  const int width = DisplayWidth(dpy, DefaultScreen(dpy)), screenHeight = DisplayHeight(dpy, DefaultScreen(dpy));
  const auto start = std::chrono::steady_clock::now();
  auto lastMap = start;
  int x = 0, y = 0, w = 0, h = 0;
  while (true) {
    const bool read = ManagerWorkArea(dpy, &x, &y, &w, &h);
    // A 24 pixel panel on a 1024x768 screen is accepted at 0,24 with 1024x744. A match returns
    // before *seen is written, so after success it may hold an earlier area or be unchanged.
    if (read && x == 0 && y == height && w == width && h == screenHeight - height) return true;
    *seen = read ? std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" + std::to_string(h)
                 : "no work area";
    // Tested after a read, so even a timeout of 0 looks at the area once.
    if (Since(start) >= timeoutMs) return false;
    // Still the whole screen two seconds after a map: map the panel again.
    if (read && y == 0 && h == screenHeight && Since(lastMap) >= 2000) {
      XUnmapWindow(dpy, panel);
      XMapWindow(dpy, panel);
      XSync(dpy, False);
      lastMap = std::chrono::steady_clock::now();
    }
    usleep(20000);
  }
}

long WmState(Display* dpy, unsigned long window) {
  Atom state = XInternAtom(dpy, "WM_STATE", False);
  std::vector<long> v;
  // Also -1 when the property is empty or has another type.
  if (!ReadLongs(dpy, Window(window), "WM_STATE", state, &v)) return -1;
  return v[0];
}

bool ScreenRect(Display* dpy, unsigned long window, int* x, int* y, int* width, int* height) {
  XWindowAttributes a{};
  if (!XGetWindowAttributes(dpy, Window(window), &a)) return false;
  Window child;
  // The attributes give a position relative to the parent, which may be the manager's frame.
  // Translating the window's own 0,0 to the root gives screen coordinates instead.
  if (!XTranslateCoordinates(dpy, Window(window), a.root, 0, 0, x, y, &child)) return false;
  *width = a.width;
  *height = a.height;
  return true;
}

void SendToManager(Display* dpy, unsigned long window, const char* type, long l0, long l1, long l2, long l3,
                   long l4) {
  XEvent m{};
  m.xclient.type = ClientMessage;
  m.xclient.window = Window(window);
  m.xclient.message_type = XInternAtom(dpy, type, False);
  m.xclient.format = 32;
  m.xclient.data.l[0] = l0;
  m.xclient.data.l[1] = l1;
  m.xclient.data.l[2] = l2;
  m.xclient.data.l[3] = l3;
  m.xclient.data.l[4] = l4;
  // The event goes to the root with the substructure masks, which is where a manager listens; the
  // window concerned is named inside the message. XFlush sends it without waiting for the manager
  // to act.
  XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &m);
  XFlush(dpy);
}

}  // namespace x11test
