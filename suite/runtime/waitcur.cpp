/*
 * Two independent counts work here: the user count answers only the initialised query, while the
 * nesting level alone decides when the cursor is saved and restored.
 */
#include "suite/runtime/waitcur.h"

#include "platform/user/winuser.h"

namespace {
HCURSOR g_waitCursor = nullptr;
int g_users = 0;
int g_level = 0;
HCURSOR g_kept = nullptr;
}  // namespace

void RtWaitCursorInit() {
  g_waitCursor = LoadCursorA(nullptr, IDC_WAIT);
  g_level = 0;
  ++g_users;
}

void RtWaitCursorExit() {
  if (g_users > 0) --g_users;
}

BOOL RtWaitCursorIsInitialised() { return g_users > 0; }

HCURSOR RtWaitCursorBegin() {
  if (g_level < 0) g_level = 0;
  ++g_level;
  // A caller that never ran the start still gets the wait cursor.
  if (!g_waitCursor) g_waitCursor = LoadCursorA(nullptr, IDC_WAIT);
  HCURSOR previous = SetCursor(g_waitCursor);
  // A nested begin gets the wait cursor as its previous one; keeping that would restore the wrong
  // cursor.
  if (g_level == 1) g_kept = previous;
  return previous;
}

void RtWaitCursorEnd() {
  if (g_level <= 0) {
    g_level = 0;
    return;
  }
  if (--g_level == 0) SetCursor(g_kept);
}

void RtWaitCursorStep() {}

int RtWaitCursorLevel() { return g_level; }
