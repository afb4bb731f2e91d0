// The message queue of the user-interface thread: posted messages, the quit
// request, and the messages the loop makes itself (input, WM_PAINT,
// WM_TIMER), taken in that order; sending and dispatching.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/base/winbase.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/thread.h"
#include "platform/user/presenter.h"
#include "platform/user/userhooks.h"
#include "platform/user/vkeys.h"
#include "platform/user/wndobj.h"

namespace {

#define ERROR_INVALID_THREAD_ID 1444L

// Posted messages may come from any thread.
std::mutex g_lock;
// Notified after every post and quit request; UserWaitForPost sleeps on it with g_lock.
std::condition_variable g_posted_cv;
std::deque<MSG> g_posted;
// Quit is a flag and not a queued message, so WM_QUIT comes out only when no posted message
// matches, and several requests collapse into one that carries the last exit code.
bool g_quit = false;
int g_quitCode = 0;

// User-interface thread state.
std::atomic<DWORD> g_uiThread{0};  // the kernel id of the thread that runs the loop
// The message last handed out, even by a peek that left it in the queue; GetMessageTime and
// GetMessagePos answer from it.
MSG g_last{};
// QS_ bits of what arrived since the last PeekMessageA, GetMessageA or GetQueueStatus call, each
// of which clears them. No lock guards it, so Post touches it only when OnUiThread holds.
UINT g_newBits = 0;

// As a filter, this value selects messages that belong to no window.
const HWND kThreadOnly = reinterpret_cast<HWND>(LONG_PTR(-1));

// The first thread to peek or get a message claims the role: the exchange succeeds only while the
// id is still 0, and QueueReset leaves it in place.
void NoteUiThread() {
  DWORD none = 0;
  g_uiThread.compare_exchange_strong(none, GetCurrentThreadId());
}

// Until a thread has claimed the role, every thread passes.
bool OnUiThread() { return !g_uiThread || g_uiThread == GetCurrentThreadId(); }

bool Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG msg{hwnd, message, wParam, lParam, GetTickCount(), {0, 0}};
  // The cursor belongs to the user-interface thread's state, so a message posted from another
  // thread keeps the position 0,0.
  if (OnUiThread()) msg.pt = InputCursor();
  {
    std::lock_guard<std::mutex> lock(g_lock);
    g_posted.push_back(msg);
  }
  // The lock is released by now: a presenter that answers PostArrived by calling UserPostPending
  // would otherwise block on the mutex this thread holds.
  g_posted_cv.notify_all();
  UserGetPresenter()->PostArrived();
  if (OnUiThread()) QueueNoteArrival(QS_POSTMESSAGE | QS_ALLPOSTMESSAGE);
  return true;
}

// The next message that passes the filter, in the platform's order.
bool Peek(MSG* msg, HWND filter, UINT filterMin, UINT filterMax, UINT flags) {
  bool remove = flags & PM_REMOVE;
  // The high word of the flags narrows the search to some kinds of message; QS_POSTMESSAGE << 16,
  // for example, looks at posted messages and the quit request alone. Zero there means all kinds.
  UINT kinds = HIWORD(flags) ? HIWORD(flags) : QS_ALLINPUT;
  if (kinds & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE)) {
    std::lock_guard<std::mutex> lock(g_lock);
    for (auto it = g_posted.begin(); it != g_posted.end(); ++it) {
      if (!MessageMatches(filter, filterMin, filterMax, it->hwnd, it->message)) continue;
      *msg = *it;
      if (remove) g_posted.erase(it);
      return true;
    }
    // The window and range filters don't apply to WM_QUIT, so a loop that reads for one window
    // still learns of it. A peek without PM_REMOVE leaves the request standing.
    if (g_quit) {
      *msg = MSG{nullptr, WM_QUIT, WPARAM(g_quitCode), 0, GetTickCount(), InputCursor()};
      if (remove) g_quit = false;
      return true;
    }
  }
  if ((kinds & QS_INPUT) && InputTake(filter, filterMin, filterMax, remove, msg)) return true;
  if ((kinds & QS_PAINT) && MessageMatches(filter, filterMin, filterMax, nullptr, WM_PAINT)) {
    HWND hwnd = PaintFindWindow(filter == kThreadOnly ? nullptr : filter);
    if (hwnd && filter != kThreadOnly) {
      *msg = MSG{hwnd, WM_PAINT, 0, 0, GetTickCount(), InputCursor()};
      // PM_REMOVE plays no part here: WM_PAINT is made anew as long as PaintFindWindow finds a
      // window.
      return true;
    }
  }
  if ((kinds & QS_TIMER) && TimerTake(filter, filterMin, filterMax, remove, msg)) return true;
  return false;
}

bool FilterValid(HWND filter) { return !filter || filter == kThreadOnly || WndGet(filter); }

bool AnythingWaiting() {
  {
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g_posted.empty() || g_quit) return true;
  }
  return InputPending(QS_INPUT) || PaintFindWindow(nullptr) || TimerNextDue(nullptr, 0, 0) == 0;
}

}  // namespace

// A window filter also lets through messages for that window's descendants, and 0,0 as the range
// means every message.
bool MessageMatches(HWND filter, UINT filterMin, UINT filterMax, HWND hwnd, UINT message) {
  if (filter == kThreadOnly) {
    if (hwnd) return false;
  } else if (filter && hwnd != filter) {
    if (!hwnd || !IsChild(filter, hwnd)) return false;
  }
  if (filterMin == 0 && filterMax == 0) return true;
  if (filterMin <= filterMax) return message >= filterMin && message <= filterMax;
  // A minimum above the maximum selects everything outside the gap: with 0x109 and 0xFF, message
  // 0x100 fails both tests while 0x113 passes the first. UserPeekLeavingKeys uses this to skip the
  // keyboard messages.
  return message >= filterMin || message <= filterMax;
}

void QueueNoteArrival(UINT queueBits) { g_newBits |= queueBits; }

DWORD QueueNow() { return GetTickCount(); }

void QueueWindowGone(HWND hwnd) {
  std::lock_guard<std::mutex> lock(g_lock);
  for (auto it = g_posted.begin(); it != g_posted.end();) {
    if (it->hwnd == hwnd)
      it = g_posted.erase(it);
    else
      ++it;
  }
}

void QueueReset() {
  {
    std::lock_guard<std::mutex> lock(g_lock);
    g_posted.clear();
    g_quit = false;
    g_quitCode = 0;
  }
  g_last = MSG{};
  g_newBits = 0;
}

BOOL UserPostPending() {
  std::lock_guard<std::mutex> lock(g_lock);
  return !g_posted.empty() || g_quit;
}

BOOL UserWaitForPost(DWORD realMilliseconds) {
  std::unique_lock<std::mutex> lock(g_lock);
  // The predicate is tested before sleeping and after each wake, so a message already queued
  // returns at once and a spurious wake doesn't count as one.
  return g_posted_cv.wait_for(lock, std::chrono::milliseconds(realMilliseconds),
                              [] { return !g_posted.empty() || g_quit; });
}

BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT flags) {
  NoteUiThread();
  if (!msg) return FALSE;
  if (!FilterValid(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  g_newBits = 0;
  if (!Peek(msg, hwnd, filterMin, filterMax, flags)) return FALSE;
  g_last = *msg;
  return TRUE;
}

// Finds the key wherever it stands among the posted messages, overtaking those in front, and turns
// to the raw input only when no posted one matches.
BOOL UserPeekKeyMessage(LPMSG msg, UINT vk, UINT flags) {
  NoteUiThread();
  if (!msg) return FALSE;
  const bool remove = flags & PM_REMOVE;
  bool found = false;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    for (auto it = g_posted.begin(); it != g_posted.end(); ++it) {
      if ((it->message != WM_KEYDOWN && it->message != WM_KEYUP) || it->wParam != vk) continue;
      *msg = *it;
      if (remove) g_posted.erase(it);
      found = true;
      break;
    }
  }
  if (!found && !InputTakeKey(vk, remove, msg)) return FALSE;
  g_last = *msg;
  return TRUE;
}

BOOL UserPeekInputPastReleases(LPMSG msg, UINT flags) {
  NoteUiThread();
  if (!msg || !InputTake(nullptr, 0, 0, flags & PM_REMOVE, msg, true)) return FALSE;
  g_last = *msg;
  return TRUE;
}

BOOL UserPeekLeavingKeys(LPMSG msg, UINT flags) {
  const UINT remove = flags & PM_REMOVE;
  // Posted messages but the keyboard's (the range below the keys and the
  // range above them), and WM_QUIT.
  if (PeekMessageA(msg, nullptr, WM_KEYLAST + 1, WM_KEYFIRST - 1, remove | (QS_POSTMESSAGE << 16))) return TRUE;
  // Input up to the first waiting key press; a waiting release (of a key
  // pressed before the operation, such as the shortcut that started it)
  // holds nothing back, so a click still reaches the operation.
  if (UserPeekInputPastReleases(msg, PM_NOREMOVE) && !(msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST))
    return !remove || UserPeekInputPastReleases(msg, PM_REMOVE);
  // Escape alone is taken from behind other waiting keys, which stay queued in their order.
  if (UserPeekKeyMessage(msg, VK_ESCAPE, remove)) return TRUE;
  return PeekMessageA(msg, nullptr, 0, 0, remove | ((QS_PAINT | QS_TIMER) << 16));
}

// TRUE hands over a message, which may be WM_QUIT; FALSE means a key is waiting that this call
// won't take.
BOOL UserWaitLeavingKeys(LPMSG msg) {
  for (;;) {
    if (UserPeekLeavingKeys(msg, PM_REMOVE)) return TRUE;
    // A key waits in front of the input (a posted one, or a press typed):
    // what comes after it waits behind it.  Waiting releases alone hold
    // nothing back; the wait below is for input that comes after them.
    MSG key;
    if (PeekMessageA(&key, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE | (QS_POSTMESSAGE << 16)) ||
        UserPeekInputPastReleases(&key, PM_NOREMOVE))
      return FALSE;
    UserGetPresenter()->Wait(TimerNextDue(nullptr, 0, 0));
  }
}

// The result has three values: 0 for WM_QUIT, -1 for a null `msg` or a bad window, and 1
// otherwise. A caller that tests only for nonzero takes -1 for a message.
BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  NoteUiThread();
  if (!msg) return -1;
  if (!FilterValid(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  g_newBits = 0;
  while (!Peek(msg, hwnd, filterMin, filterMax, PM_REMOVE)) {
    // Sleeps no longer than the next timer that passes the same filter, since a timer message
    // exists only once Peek asks for it.
    UserGetPresenter()->Wait(TimerNextDue(hwnd, filterMin, filterMax));
    // The window may have gone during the wait, and the loop could then wait on for messages that
    // can't come.
    if (!FilterValid(hwnd)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return -1;
    }
  }
  g_last = *msg;
  return msg->message != WM_QUIT;
}

// False means a message is waiting and nobody was told of idleness; the peek leaves it for the
// caller's own loop.
bool UserModalIdle(HWND owner, WPARAM kind, LPARAM from) {
  MSG msg;
  if (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) return false;
  if (owner) SendMessageA(owner, WM_ENTERIDLE, kind, from);
  if (UserGetHooks().modalIdle) UserGetHooks().modalIdle();
  return true;
}

BOOL WaitMessage() {
  NoteUiThread();
  // Looks before sleeping, so that what already waits doesn't have to wake the presenter. One Wait
  // ends the call, whatever ended it.
  if (!AnythingWaiting()) UserGetPresenter()->Wait(TimerNextDue(nullptr, 0, 0));
  return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    // lParam is about to be called as a function, so it has to pass as a timer's procedure first;
    // otherwise the message is dropped.
    if (!TimerValidProc(msg->hwnd, msg->wParam, msg->lParam)) return 0;
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    TimerDispatched(msg->hwnd, msg->wParam);
    return 0;
  }
  Wnd* w = WndGet(msg->hwnd);
  if (!w || !w->proc) return 0;
  if (msg->message == WM_TIMER) {
    // Copied because the procedure may run a loop of its own that refills the same MSG.
    const HWND hwnd = msg->hwnd;
    const UINT_PTR id = msg->wParam;
    LRESULT result = w->proc(hwnd, WM_TIMER, id, msg->lParam);
    TimerDispatched(hwnd, id);
    return result;
  }
  if (msg->message == WM_PAINT) {
    w->beganPaint = false;
    LRESULT result = w->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    PaintDidDispatch(msg->hwnd);
    return result;
  }
  return w->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) {
    std::vector<HWND> tops;
    // The handles are collected first, as a window procedure may create or destroy windows and
    // change the list being walked.
    for (Wnd* t : WndDesktop()->children) tops.push_back(t->handle);
    for (HWND t : tops) WndSend(t, message, wParam, lParam);
    return 1;
  }
  if (!WndCheck(hwnd)) return 0;
  return WndSend(hwnd, message, wParam, lParam);
}

// Delivers before it returns, just as SendMessageA does, but reports only whether the window was
// valid.
BOOL SendNotifyMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hwnd != HWND_BROADCAST && !WndCheck(hwnd)) return FALSE;
  SendMessageA(hwnd, message, wParam, lParam);
  return TRUE;
}

// Every call comes from the window's own thread.
BOOL InSendMessage() { return FALSE; }

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) {
    // The walk below reads the window tree, which g_lock doesn't cover, so other threads are
    // turned away.
    if (!OnUiThread()) return FALSE;
    std::vector<HWND> tops;
    for (Wnd* t : WndDesktop()->children) tops.push_back(t->handle);
    for (HWND t : tops) Post(t, message, wParam, lParam);
    return TRUE;
  }
  if (hwnd && !WndHandleAlive(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return Post(hwnd, message, wParam, lParam);
}

BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  // Before any thread has claimed the loop, every thread id is accepted.
  if (g_uiThread && threadId != g_uiThread) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  return Post(nullptr, message, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
  {
    std::lock_guard<std::mutex> lock(g_lock);
    g_quit = true;
    g_quitCode = exitCode;
  }
  g_posted_cv.notify_all();
  UserGetPresenter()->PostArrived();
}

LONG GetMessageTime() { return LONG(g_last.time); }

// x goes in the low 16 bits and y in the high ones: 300,200 gives 200 * 65536 + 300 = 13107500.
// Negative coordinates survive only if the caller reads each half as signed.
DWORD GetMessagePos() { return DWORD(MAKELONG(g_last.pt.x, g_last.pt.y)); }

LPARAM GetMessageExtraInfo() { return 0; }

DWORD GetQueueStatus(UINT flags) {
  UINT now = 0;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g_posted.empty() || g_quit) now |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
  }
  if (InputPending(QS_KEY)) now |= QS_KEY;
  if (InputPending(QS_MOUSEMOVE)) now |= QS_MOUSEMOVE;
  if (InputPending(QS_MOUSEBUTTON)) now |= QS_MOUSEBUTTON;
  if (PaintFindWindow(nullptr)) now |= QS_PAINT;
  if (TimerNextDue(nullptr, 0, 0) == 0) now |= QS_TIMER;
  // Paint and timers are never noted on arrival here, so they count as new whenever present. The
  // final mask drops arrivals whose messages have since been taken.
  UINT fresh = (g_newBits | (now & (QS_PAINT | QS_TIMER))) & now;
  // Clears every bit, including those outside `flags`. With one posted message waiting, a first
  // call reports it in both words and a second only in the high word.
  g_newBits = 0;
  return DWORD(MAKELONG(fresh & flags, now & flags));
}

// Mouse movement alone doesn't count.
BOOL GetInputState() { return InputPending(QS_KEY | QS_MOUSEBUTTON); }
