// A virtual X server of a test's own with a real window manager on it
// (openbox from Debian), for the tests of how the program's windows behave
// under a manager: the server started with -displayfd (so it takes a free
// display number), the manager started on it and waited for until it
// announces itself (_NET_SUPPORTING_WM_CHECK), both stopped at the end.
// Also a panel (a dock window reserving a strip at the screen's top), so
// that the manager's work area is smaller than the screen.
#pragma once

#include <sys/types.h>

#include <string>

typedef struct _XDisplay Display;

namespace x11test {

class ManagedDisplay {
 public:
  ManagedDisplay() = default;
  ~ManagedDisplay() { Stop(); }
  ManagedDisplay(const ManagedDisplay&) = delete;
  ManagedDisplay& operator=(const ManagedDisplay&) = delete;

  // Where the tools are: false without Xvfb or openbox (the test skips).
  static bool Available(std::string* why);
  // Starts the server (its screen `screen`: width x height x depth) and
  // the manager; false with the reason when either did not come up within
  // a bounded wait.
  bool Start(std::string* why, const std::string& screen = "1024x768x24");
  // Ends the manager, then the server (the processes this object started).
  void Stop();
  // The display's name (":N"), empty before Start.
  const std::string& name() const { return name_; }

 private:
  pid_t server_ = -1;
  pid_t manager_ = -1;
  std::string name_;
  std::string home_;  // the manager's own settings folder
};

// A panel at the screen's top, `height` pixels high, over the whole width:
// a dock window with _NET_WM_STRUT_PARTIAL, mapped on `dpy` (its own
// connection keeps it).  The window's id.
unsigned long AddTopPanel(Display* dpy, int height);

// The manager's work area of the first desktop (_NET_WORKAREA); false while
// it has none.
bool ManagerWorkArea(Display* dpy, int* x, int* y, int* width, int* height);
// A panel along the top as AddTopPanel makes it, then a wait of up to
// `timeoutMs` for the manager's work area to leave it out.  A manager still
// starting up may miss the panel's first map: the panel is mapped again
// while the area stays the whole screen.  `seen` gets the last area read.
bool AddTopPanelAndWait(Display* dpy, int height, int timeoutMs, std::string* seen);

// A window's WM_STATE as the manager set it (1 normal, 3 iconic, 0
// withdrawn); -1 when there is none.
long WmState(Display* dpy, unsigned long window);

// The window's rectangle on the screen (its own, inside any frame of the
// manager's).
bool ScreenRect(Display* dpy, unsigned long window, int* x, int* y, int* width, int* height);

// A message to the root as the manager's pagers and task bars send it.
void SendToManager(Display* dpy, unsigned long window, const char* type, long l0, long l1 = 0, long l2 = 0,
                   long l3 = 0, long l4 = 0);

}  // namespace x11test
