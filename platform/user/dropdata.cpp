/*
 * Keeps one map from window to drop sink, holding bare pointers it never deletes, and finds the
 * sink for a screen point by climbing from the window there towards its top-level ancestor.
 */
#include "platform/user/dropdata.h"

#include <map>

#include "platform/user/winuser.h"

namespace {

std::map<HWND, UserDropSink*>& Sinks() {
  static std::map<HWND, UserDropSink*> sinks;
  return sinks;
}

}  // namespace

BOOL UserRegisterDropSink(HWND window, UserDropSink* sink) {
  if (!window || !sink) return FALSE;
  Sinks()[window] = sink;
  return TRUE;
}

void UserRevokeDropSink(HWND window, UserDropSink* sink) {
  auto it = Sinks().find(window);
  // A sink already replaced by a later one must not take the newer entry away.
  if (it != Sinks().end() && it->second == sink) Sinks().erase(it);
}

UserDropSink* UserDropSinkOf(HWND window) {
  auto it = Sinks().find(window);
  return it == Sinks().end() ? nullptr : it->second;
}

HWND UserDropSinkAt(POINT screen, UserDropSink** sink) {
  if (sink) *sink = nullptr;
  HWND at = WindowFromPoint(screen);
  for (HWND w = at; w; w = (GetWindowLongA(w, GWL_STYLE) & WS_CHILD) ? GetParent(w) : nullptr) {
    if (!IsWindowEnabled(w)) return nullptr;
    if (UserDropSink* s = UserDropSinkOf(w)) {
      if (sink) *sink = s;
      return w;
    }
  }
  return nullptr;
}
