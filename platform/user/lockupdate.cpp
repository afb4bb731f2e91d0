// Locked window updates: while a window is locked, the contexts of it and
// its children draw nothing, unless made with DCX_LOCKWINDOWUPDATE (the
// drag frames drawn over it); unlocking redraws it all.
#include "platform/gdi/wingdi.h"
#include "platform/user/wincalls.h"
#include "platform/user/wndobj.h"

namespace {

HWND g_locked = nullptr;

void RedrawAll(Wnd* w) {
  const UINT flags = RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN;
  if (w == WndDesktop()) {
    std::vector<HWND> tops;
    for (Wnd* t : w->children) tops.push_back(t->handle);
    for (HWND t : tops)
      if (WndGet(t)) RedrawWindow(t, nullptr, nullptr, flags);
    return;
  }
  RedrawWindow(w->handle, nullptr, nullptr, flags);
}

}  // namespace

bool PaintUpdateLocked(const Wnd* w) {
  if (!g_locked) return false;
  Wnd* locked = WndGet(g_locked);
  if (!locked) {
    g_locked = nullptr;
    return false;
  }
  return w == locked || WndIsAncestor(locked, w);
}

void LockReset() { g_locked = nullptr; }

BOOL LockWindowUpdate(HWND hwnd) {
  if (!hwnd) {
    Wnd* was = WndGet(g_locked);
    g_locked = nullptr;
    if (was) RedrawAll(was);
    return TRUE;
  }
  if (!WndCheck(hwnd)) return FALSE;
  if (g_locked && WndGet(g_locked)) return FALSE;  // one lock at a time
  g_locked = hwnd;
  return TRUE;
}
