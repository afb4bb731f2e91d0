// Window hooks: chains of hook procedures by kind, newest first, and the
// message filter call of the modal loops.
#include <algorithm>
#include <vector>

#include "platform/base/winbase.h"
#include "platform/user/winhook.h"
#include "platform/user/wndobj.h"

namespace {

struct Hook {
  int kind;
  HOOKPROC proc;
  bool removed;  // unhooked while a chain was being called
};

// Records are never moved while alive: a handle is the record's address,
// checked against the list before use.
std::vector<Hook*> g_hooks;  // newest first
int g_calling = 0;           // chains being called (removal waits)

Hook* Find(HHOOK h) {
  for (Hook* k : g_hooks)
    if (reinterpret_cast<HHOOK>(k) == h && !k->removed) return k;
  return nullptr;
}

void Sweep() {
  if (g_calling) return;
  for (auto it = g_hooks.begin(); it != g_hooks.end();) {
    if ((*it)->removed) {
      delete *it;
      it = g_hooks.erase(it);
    } else {
      ++it;
    }
  }
}

// The first live hook of the kind after `after` (null: from the head).
Hook* Next(int kind, Hook* after) {
  bool past = after == nullptr;
  for (Hook* k : g_hooks) {
    if (!past) {
      past = k == after;
      continue;
    }
    if (k->kind == kind && !k->removed) return k;
  }
  return nullptr;
}

LRESULT CallChain(int kind, int code, WPARAM wParam, LPARAM lParam) {
  Hook* first = Next(kind, nullptr);
  if (!first) return 0;
  ++g_calling;
  LRESULT r = first->proc(code, wParam, lParam);
  --g_calling;
  Sweep();
  return r;
}

}  // namespace

void HookReset() {
  for (Hook* k : g_hooks) k->removed = true;
  int calling = g_calling;
  g_calling = 0;
  Sweep();
  g_calling = calling;
}

HHOOK SetWindowsHookExA(int kind, HOOKPROC proc, HINSTANCE module, DWORD threadId) {
  bool known = kind == WH_MSGFILTER || kind == WH_SYSMSGFILTER || kind == WH_KEYBOARD || kind == WH_GETMESSAGE ||
               kind == WH_CALLWNDPROC || kind == WH_CBT || kind == WH_MOUSE;
  if (!known || !proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Hook* k = new Hook{kind, proc, false};
  g_hooks.insert(g_hooks.begin(), k);
  return reinterpret_cast<HHOOK>(k);
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  Hook* k = Find(hook);
  if (!k) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  k->removed = true;
  Sweep();
  return TRUE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
  // The hook may have been removed by its own procedure: its record stays
  // in the list (marked) until the chain returns, so the walk goes on.
  Hook* self = nullptr;
  for (Hook* k : g_hooks)
    if (reinterpret_cast<HHOOK>(k) == hook) self = k;
  if (!self) return 0;
  Hook* next = Next(self->kind, self);
  if (!next) return 0;
  ++g_calling;
  LRESULT r = next->proc(code, wParam, lParam);
  --g_calling;
  Sweep();
  return r;
}

BOOL CallMsgFilterA(LPMSG msg, int code) {
  if (!msg) return FALSE;
  if (CallChain(WH_SYSMSGFILTER, code, 0, LPARAM(msg))) return TRUE;
  return CallChain(WH_MSGFILTER, code, 0, LPARAM(msg)) != 0;
}

LRESULT HookCallCbt(int code, WPARAM wParam, LPARAM lParam) { return CallChain(WH_CBT, code, wParam, lParam); }
