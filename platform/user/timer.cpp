// Timers: WM_TIMER messages (or timer procedure calls) made by the message
// loop when a timer's time has come by the tick count.  A timer that is due
// gives one message however long it waited; the next is due one period after
// that message was taken.
#include <algorithm>

#include "platform/base/winbase.h"
#include "platform/kernel/clock.h"
#include "platform/user/wndobj.h"

namespace {

// Keeps the list of timers and makes WM_TIMER messages only when asked: TimerTake hands out a due
// timer, and TimerNextDue tells how long none will be due. SetTimer adds a timer or starts an
// existing one afresh; KillTimer, TimerWindowGone and TimerReset remove them. All times are tick
// counts from QueueNow, which wrap round, so they are compared by signed difference.
struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT elapse;
  DWORD due;
  TIMERPROC proc;
};

std::vector<Timer> g_timers;  // in the order they were set
UINT_PTR g_nextThreadTimer = 1;

// The difference stays right across the wrap: due 0xFFFFFFF0 and now 0x10 give 32, which counts as
// due although now is the smaller number.
bool Due(const Timer& t, DWORD now) { return LONG(now - t.due) >= 0; }

// The pointer leads into the vector, so it holds only until a timer is added or removed.
Timer* Find(HWND hwnd, UINT_PTR id) {
  for (Timer& t : g_timers)
    if (t.hwnd == hwnd && t.id == id) return &t;
  return nullptr;
}

}  // namespace

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  if (hwnd && !WndCheck(hwnd)) return 0;
  elapse = std::clamp<UINT>(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
  DWORD now = QueueNow();
  if (!hwnd) {
    // Without a window, the id counts only if it names an existing timer; otherwise a new id is
    // chosen, and zero is skipped because it means failure.
    Timer* t = id ? Find(nullptr, id) : nullptr;
    if (!t) {
      while (Find(nullptr, g_nextThreadTimer) || g_nextThreadTimer == 0) ++g_nextThreadTimer;
      g_timers.push_back({nullptr, g_nextThreadTimer++, 0, 0, nullptr});
      t = &g_timers.back();
    }
    t->elapse = elapse;
    t->due = now + elapse;
    t->proc = proc;
    return t->id;
  }
  Timer* t = Find(hwnd, id);
  if (!t) {
    g_timers.push_back({hwnd, id, 0, 0, nullptr});
    t = &g_timers.back();
  }
  t->elapse = elapse;
  t->due = now + elapse;
  t->proc = proc;
  // A window's timer may have id 0. It is stored as 0, but 1 is returned, as 0 would mean failure.
  return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  for (size_t i = 0; i < g_timers.size(); ++i) {
    if (g_timers[i].hwnd == hwnd && g_timers[i].id == id) {
      g_timers.erase(g_timers.begin() + long(i));
      return TRUE;
    }
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

bool TimerTake(HWND filter, UINT filterMin, UINT filterMax, bool remove, MSG* msg) {
  DWORD now = QueueNow();
  Timer* best = nullptr;
  for (Timer& t : g_timers) {
    if (!Due(t, now) || !MessageMatches(filter, filterMin, filterMax, t.hwnd, WM_TIMER)) continue;
    // The longest overdue timer wins; on a tie the one set earlier stays.
    if (!best || LONG(t.due - best->due) < 0) best = &t;
  }
  if (!best) return false;
  *msg = MSG{best->hwnd, WM_TIMER, best->id, LPARAM(best->proc), now, InputCursor()};
  // A mere peek leaves the due time alone, so the same timer is found again.
  if (remove) best->due = now + best->elapse;
  return true;
}

void TimerDispatched(HWND hwnd, UINT_PTR id) {
  Timer* t = Find(hwnd, id);
  const DWORD now = QueueNow();
  // A timer that has come due again by now waits a full period from here; one killed meanwhile is
  // not found.
  if (t && Due(*t, now)) t->due = now + t->elapse;
}

DWORD TimerNextDue(HWND filter, UINT filterMin, UINT filterMax) {
  DWORD now = QueueNow();
  // This value is returned if no timer matches the filter.
  DWORD next = 0xFFFFFFFFu;
  for (const Timer& t : g_timers) {
    if (!MessageMatches(filter, filterMin, filterMax, t.hwnd, WM_TIMER)) continue;
    DWORD wait = Due(t, now) ? 0 : t.due - now;
    next = std::min(next, wait);
  }
  return next;
}

bool TimerValidProc(HWND hwnd, UINT_PTR id, LPARAM proc) {
  Timer* t = Find(hwnd, id);
  // A message left over from a killed timer, or from one set again with another procedure, fails
  // this test.
  return t && LPARAM(t->proc) == proc;
}

bool TimerAny() { return !g_timers.empty(); }

void TimerWindowGone(HWND hwnd) {
  g_timers.erase(std::remove_if(g_timers.begin(), g_timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
                 g_timers.end());
}

void TimerReset() {
  g_timers.clear();
  g_nextThreadTimer = 1;
}
