// Window state records through 32-bit keys (see winstate.h).
#include "color/ui/winstate.h"

#include <cstdint>
#include <unordered_map>

#include "platform/user/winuser.h"

namespace {

// Links windows to state pointers through keys, because a 32-bit window long cannot hold a 64-bit
// pointer; storing replaces the window's former key, and the state itself stays the caller's to
// free.
std::unordered_map<uint32_t, void*>& Table() {
  static std::unordered_map<uint32_t, void*> table;
  return table;
}
uint32_t g_nextKey = 1;

}  // namespace

void ClrUiStoreWindowState(HWND window, int index, void* state) {
  uint32_t key = uint32_t(GetWindowLongA(window, index));
  if (key) Table().erase(key);
  key = 0;
  if (state) {
    key = g_nextKey++;
    // Zero means no state, so the counter skips it on wrapping.
    if (!g_nextKey) g_nextKey = 1;
    Table()[key] = state;
  }
  SetWindowLongA(window, index, LONG(key));
}

void* ClrUiWindowState(HWND window, int index) {
  if (!window) return nullptr;
  auto it = Table().find(uint32_t(GetWindowLongA(window, index)));
  return it == Table().end() ? nullptr : it->second;
}
