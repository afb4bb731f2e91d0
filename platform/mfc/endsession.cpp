#include "platform/mfc/endsession.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "platform/mfc/app.h"
#include "platform/mfc/doctempl.h"
#include "platform/mfc/document.h"
#include "platform/mfc/wnd.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"

namespace {

int gPipe[2] = {-1, -1};
std::atomic<bool> gEnding{false};
std::atomic<bool> gTaken{false};  // the application's loop took the message

// Only what is safe in a signal handler: one byte into the pipe.
void OnSignal(int) {
  const int saved = errno;
  const char b = 1;
  (void)!::write(gPipe[1], &b, 1);
  errno = saved;
}

// Waits for the signal's byte and puts the message in the program's queue,
// which wakes its loop wherever it waits.  A modal loop takes the thread's
// messages without acting on them: the message is put again each second
// until the application's loop has taken it.
void Watch() {
  for (;;) {
    pollfd fd = {gPipe[0], POLLIN, 0};
    const int n = ::poll(&fd, 1, gEnding && !gTaken ? 1000 : -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return;
    if (n > 0) {
      char b[16];
      if (::read(gPipe[0], b, sizeof b) <= 0) return;
      if (gEnding.exchange(true)) continue;
    } else if (!gEnding || gTaken) {
      continue;
    }
    ::PostMessageA(nullptr, WM_ENDSESSION, TRUE, 0);
  }
}

}  // namespace

EndSessionHooks gEndSessionHooks = {};

void AfxWatchEndSession() {
  // A program started again in the same process (as the tests do) may be
  // ended again.
  gEnding = false;
  gTaken = false;
  static bool installed = false;
  if (installed) return;
  if (::pipe2(gPipe, O_CLOEXEC) != 0) return;
  installed = true;
  std::thread(Watch).detach();
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGHUP, &action, nullptr);
}

bool AfxSessionEnding() { return gEnding.load(); }

void AfxEndSession(CWinApp* app) {
  gEnding = true;
  // Once: a message put again while the first was being taken ends nothing
  // more.
  if (gTaken.exchange(true)) return;
  if (gEndSessionHooks.keepUnsavedWork) gEndSessionHooks.keepUnsavedWork();
  if (!app) return;
  // Kept, or nothing to keep: no document asks to be saved on the way out.
  POSITION t = app->GetFirstDocTemplatePosition();
  while (t) {
    CDocTemplate* templ = app->GetNextDocTemplate(t);
    if (!templ) continue;
    POSITION d = templ->GetFirstDocPosition();
    while (d)
      if (CDocument* doc = templ->GetNextDoc(d)) doc->SetModifiedFlag(FALSE);
  }
  CWnd* main = app->m_pMainWnd;
  const HWND frame = main ? main->GetSafeHwnd() : nullptr;
  if (!frame || !::IsWindow(frame)) {
    ::PostQuitMessage(0);
    return;
  }
  ::SendMessageA(frame, WM_QUERYENDSESSION, 0, 0);
  if (::IsWindow(frame)) ::SendMessageA(frame, WM_CLOSE, 0, 0);
}
