// Deferred window positions: a list of SetWindowPos calls applied together.
#include <algorithm>
#include <vector>

#include "platform/base/winbase.h"
#include "platform/user/wincalls.h"
#include "platform/user/wndobj.h"

namespace {

// Collects window moves under a handle and applies them in order when the list is ended. The
// handle is the list's address, and g_lists holds every live list and owns it. A list ends in
// EndDeferWindowPos, in a DeferWindowPos call that fails on its window, or in DeferReset; its
// handle is then no longer found.
struct DeferList {
  std::vector<WINDOWPOS> moves;
  HWND parent = nullptr;  // of the first window
};

std::vector<DeferList*> g_lists;

// Compares addresses without dereferencing the handle, so a stale or null one just yields null.
DeferList* Find(HDWP h) {
  for (DeferList* l : g_lists)
    if (reinterpret_cast<HDWP>(l) == h) return l;
  return nullptr;
}

void Free(DeferList* l) {
  g_lists.erase(std::find(g_lists.begin(), g_lists.end(), l));
  delete l;
}

}  // namespace

HDWP BeginDeferWindowPos(int count) {
  if (count < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  DeferList* l = new DeferList;
  // The count is only a hint: 5000 reserves 1024 entries, and the vector still grows past that.
  l->moves.reserve(size_t(std::min(count, 1024)));
  g_lists.push_back(l);
  return reinterpret_cast<HDWP>(l);
}

HDWP DeferWindowPos(HDWP list, HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
  DeferList* l = Find(list);
  if (!l) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Wnd* w = WndCheck(hwnd);
  HWND parent = w ? GetAncestor(hwnd, GA_PARENT) : nullptr;
  // All windows in a list must share the first one's parent. A failure here frees the whole list,
  // dropping the moves already collected.
  if (!w || (!l->moves.empty() && parent != l->parent)) {
    if (w) SetLastError(ERROR_INVALID_PARAMETER);
    Free(l);
    return nullptr;
  }
  l->parent = parent;
  for (WINDOWPOS& m : l->moves) {
    if (m.hwnd != hwnd) continue;
    // A second move of the same window replaces the parts it gives.
    if (!(flags & SWP_NOMOVE)) m.x = x, m.y = y, m.flags &= ~UINT(SWP_NOMOVE);
    if (!(flags & SWP_NOSIZE)) m.cx = width, m.cy = height, m.flags &= ~UINT(SWP_NOSIZE);
    if (!(flags & SWP_NOZORDER)) m.hwndInsertAfter = insertAfter, m.flags &= ~UINT(SWP_NOZORDER);
    // The three SWP_NO flags are left out so a part given earlier survives. A move to 10,20 with
    // SWP_NOSIZE, then a 100x50 size with SWP_NOMOVE, leaves one entry with both parts and neither
    // flag.
    m.flags |= flags & ~UINT(SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    return list;
  }
  l->moves.push_back(WINDOWPOS{hwnd, insertAfter, x, y, width, height, flags});
  return list;
}

BOOL EndDeferWindowPos(HDWP list) {
  DeferList* l = Find(list);
  if (!l) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The moves are taken out and the list freed first, because SetWindowPos sends messages whose
  // handlers may call back into these functions.
  std::vector<WINDOWPOS> moves = std::move(l->moves);
  Free(l);
  BOOL ok = TRUE;
  for (const WINDOWPOS& m : moves) {
    // A window destroyed since it was added is skipped and does not count as a failure.
    if (!WndGet(m.hwnd)) continue;
    if (!SetWindowPos(m.hwnd, m.hwndInsertAfter, m.x, m.y, m.cx, m.cy, m.flags)) ok = FALSE;
  }
  return ok;
}

void DeferReset() {
  while (!g_lists.empty()) Free(g_lists.back());
}
