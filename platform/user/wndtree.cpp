// The window tree: state queries, parents, owners, siblings and finding
// windows.
#include <strings.h>

#include <algorithm>

#include "platform/base/winbase.h"
#include "platform/user/wndobj.h"

namespace {

// Walks the whole subtree, since a move takes the descendants along with w and contexts on them
// refer to the same old surface.
void ForgetContexts(Wnd* w) {
  PaintWindowGone(w);
  for (Wnd* c : w->children) ForgetContexts(c);
}

// A null name matches any text, but an empty one matches only a window whose text is empty.
bool NameMatches(const std::string& have, LPCSTR want) { return !want || strcasecmp(have.c_str(), want) == 0; }

}  // namespace

// ---------------------------------------------------------------------------
// State and tree queries

BOOL IsWindow(HWND hwnd) { return WndGet(hwnd) != nullptr; }

BOOL IsWindowVisible(HWND hwnd) {
  Wnd* w = WndGet(hwnd);
  return w && WndVisible(w);
}

BOOL IsWindowEnabled(HWND hwnd) {
  Wnd* w = WndGet(hwnd);
  return w && !(w->style & WS_DISABLED);
}

// Climbs the parent links from hwnd and stops at the first window that is not a child, so a
// top-level window is no child of the desktop here. With C inside B inside top-level A, IsChild(A,
// C) passes B and then finds A. A window is not its own child.
BOOL IsChild(HWND parent, HWND hwnd) {
  Wnd* p = WndGet(parent);
  Wnd* w = WndGet(hwnd);
  if (!p || !w) return FALSE;
  for (; w && WndIsChild(w); w = w->parent)
    if (w->parent == p) return TRUE;
  return FALSE;
}

BOOL IsIconic(HWND hwnd) {
  Wnd* w = WndGet(hwnd);
  return w && (w->style & WS_MINIMIZE);
}

BOOL IsZoomed(HWND hwnd) {
  Wnd* w = WndGet(hwnd);
  return w && (w->style & WS_MAXIMIZE);
}

HWND GetDesktopWindow() { return WndDesktop()->handle; }

// The owner is reported only for WS_POPUP windows; another top-level window gives null even when
// it has an owner.
HWND GetParent(HWND hwnd) {
  Wnd* w = WndCheck(hwnd);
  if (!w) return nullptr;
  if (WndIsChild(w)) return w->parent->handle;
  if ((w->style & WS_POPUP) && w->owner) return w->owner->handle;
  return nullptr;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  Wnd* w = WndCheck(hwnd);
  // The desktop is turned away before GA_PARENT follows the parent pointer.
  if (!w || w == WndDesktop()) return nullptr;
  switch (flags) {
    case GA_PARENT:
      return w->parent->handle;
    case GA_ROOT:
      return WndSurfaceOwner(w)->handle;
    case GA_ROOTOWNER: {
      Wnd* r = WndSurfaceOwner(w);
      while (r->owner) r = r->owner;
      return r->handle;
    }
  }
  return nullptr;
}

HWND SetParent(HWND hwnd, HWND parentHandle) {
  Wnd* w = WndCheck(hwnd);
  if (!w) return nullptr;
  Wnd* parent = parentHandle ? WndCheck(parentHandle) : WndDesktop();
  // Putting a window under itself or its own descendant would make a loop in the tree. A null
  // parent here means its handle failed WndCheck, and no error is set for that.
  if (!parent || w == WndDesktop() || parent == w || WndIsAncestor(w, parent)) {
    if (parent) SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Wnd* old = w->parent;
  HWND oldHandle = old->handle;
  if (old == parent) return oldHandle;
  bool visible = w->style & WS_VISIBLE;
  if (visible) {
    ShowWindow(hwnd, SW_HIDE);
    // Hiding can run window procedures, which may destroy the window, so the pointer is fetched
    // again from the handle.
    if (!(w = WndGet(hwnd))) return nullptr;
  }
  ForgetContexts(w);  // they draw into the old surface
  auto& list = w->parent->children;
  list.erase(std::remove(list.begin(), list.end(), w), list.end());
  w->parent = parent;
  if (parent == WndDesktop()) {
    w->owner = nullptr;
    w->surface.reset();
    WndSizeSurface(w);
  } else {
    w->surface.reset();
  }
  // The front of the list is the top of the sibling order, the end that GetTopWindow and
  // GW_HWNDFIRST read.
  parent->children.insert(parent->children.begin(), w);
  if (WndIsTopLevel(w)) WndSetZOrder(w, HWND_TOP);
  // SW_SHOWNA brings the window back without activating it.
  if (visible) ShowWindow(hwnd, SW_SHOWNA);
  return oldHandle;
}

HWND GetWindow(HWND hwnd, UINT command) {
  Wnd* w = WndCheck(hwnd);
  if (!w) return nullptr;
  if (command == GW_CHILD) return w->children.empty() ? nullptr : w->children.front()->handle;
  if (command == GW_OWNER) return w->owner ? w->owner->handle : nullptr;
  // Takes the first match in sibling order, and only popups that w owns directly.
  if (command == GW_ENABLEDPOPUP) {
    for (Wnd* o : WndDesktop()->children)
      if (o->owner == w && (o->style & WS_POPUP) && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED))
        return o->handle;
    return nullptr;
  }
  // Without a parent there is no sibling list to search.
  if (!w->parent) return nullptr;
  auto& list = w->parent->children;
  size_t i = size_t(std::find(list.begin(), list.end(), w) - list.begin());
  switch (command) {
    case GW_HWNDFIRST:
      return list.front()->handle;
    case GW_HWNDLAST:
      return list.back()->handle;
    // The ends do not wrap: of three siblings, the one at index 2 has no next, since 3 < 3 fails.
    case GW_HWNDNEXT:
      return i + 1 < list.size() ? list[i + 1]->handle : nullptr;
    case GW_HWNDPREV:
      return i > 0 ? list[i - 1]->handle : nullptr;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

HWND GetTopWindow(HWND hwnd) {
  Wnd* w = hwnd ? WndCheck(hwnd) : WndDesktop();
  if (!w || w->children.empty()) return nullptr;
  return w->children.front()->handle;
}

namespace {
// Visits each window before its descendants. The handles are copied first because the callback may
// create, destroy or reorder windows, which would upset a walk over the live list. False means the
// callback asked to stop, and it ends every level of the recursion.
bool EnumTree(Wnd* parent, WNDENUMPROC proc, LPARAM data) {
  std::vector<HWND> children;
  for (Wnd* c : parent->children) children.push_back(c->handle);
  for (HWND c : children) {
    if (!WndGet(c)) continue;
    if (!proc(c, data)) return false;
    // The callback may have destroyed the window it was given, so it is looked up again before
    // going down into it.
    Wnd* cw = WndGet(c);
    if (cw && !EnumTree(cw, proc, data)) return false;
  }
  return true;
}
}  // namespace

// The result does not tell whether the callback stopped the walk early. A null parent walks every
// window below the desktop.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM data) {
  Wnd* p = parent ? WndCheck(parent) : WndDesktop();
  if (!p || !proc) return FALSE;
  EnumTree(p, proc, data);
  return TRUE;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM data) {
  if (!proc) return FALSE;
  std::vector<HWND> tops;
  for (Wnd* c : WndDesktop()->children) tops.push_back(c->handle);
  for (HWND t : tops)
    if (WndGet(t) && !proc(t, data)) break;
  return TRUE;
}

HWND FindWindowA(LPCSTR className, LPCSTR windowName) {
  for (Wnd* c : WndDesktop()->children) {
    if (className && c->cls != ClassFind(className)) continue;
    if (!NameMatches(c->text, windowName)) continue;
    return c->handle;
  }
  return nullptr;
}

// Searches direct children only; of several with the same id, the first in sibling order wins.
HWND GetDlgItem(HWND dialog, int id) {
  Wnd* w = WndCheck(dialog);
  if (!w) return nullptr;
  for (Wnd* c : w->children)
    if (int(c->id) == id) return c->handle;
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return nullptr;
}

// Zero also stands for a bad handle or a window that is not a child, so it cannot be told from a
// child whose id is 0.
int GetDlgCtrlID(HWND hwnd) {
  Wnd* w = WndCheck(hwnd);
  if (!w || !WndIsChild(w)) return 0;
  return int(w->id);
}
