// Windows: the window table, the geometry of the window tree, z-order,
// backing surfaces, creation and destruction.
#include <strings.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/base/winbase.h"
#include "platform/gdi/gdihooks.h"
#include "platform/user/presenter.h"
#include "platform/user/winhook.h"
#include "platform/user/wndfamily.h"
#include "platform/user/wndobj.h"
#include "platform/user/winhook.h"
#include "platform/user/wndfamily.h"

namespace {

// Windows live in a slot table, where a handle pairs a slot index with the slot's generation, and
// in a tree whose child lists run from top to bottom in z-order. CreateWindowExA enters a window
// in both before it sends the creation messages; DestroyWindow hides it, sends WM_DESTROY down the
// tree and then frees it from the leaves up. A window procedure may destroy windows, so after a
// send the code looks the handle up again before it uses the Wnd. A child's rectangles are
// relative to its parent's client area, a top-level window's to the screen, and children draw into
// the surface of their top-level window.
struct Slot {
  Wnd* wnd = nullptr;
  uint16_t generation = 0;
};

// Only the user-interface thread changes the table; the lock lets other
// threads check a handle (PostMessageA) while it does.
std::mutex g_tableLock;
std::vector<Slot> g_slots;
// Indices of emptied slots, reused last in, first out. A slot keeps its generation while it waits
// here.
std::vector<uint32_t> g_freeSlots;
Wnd* g_desktop = nullptr;
// Counts the windows placed by default; the place repeats after eight: 10, 36, 62 and so on to
// 192, then 10 again.
int g_cascade = 0;

uint32_t HandleValue(HWND hwnd) { return uint32_t(uintptr_t(hwnd)); }

// The low word is the slot index plus one, the high word the generation: 0x00030005 is slot 4 in
// generation 3. It takes no lock, because WndHandleAlive already holds it when it calls.
Slot* SlotOf(HWND hwnd) {
  uintptr_t v = uintptr_t(hwnd);
  // A wider value would lose its upper bits below and could then match a live window.
  if (v > 0xFFFFFFFFu) return nullptr;
  uint32_t index = (uint32_t(v) & 0xFFFF);
  uint16_t generation = uint16_t(uint32_t(v) >> 16);
  // Index 0 is never given out, so a null handle ends here.
  if (index == 0 || index > g_slots.size()) return nullptr;
  Slot* slot = &g_slots[index - 1];
  if (!slot->wnd || slot->generation != generation) return nullptr;
  return slot;
}

void CreateDesktop() {
  // The GDI draws brushes given as system colour index + 1 with our colours.
  GdiUserHooks gdiHooks{};
  gdiHooks.sysColor = [](int index) -> COLORREF { return GetSysColor(index); };
  GdiSetUserHooks(&gdiHooks);
  // Comes before the ClassFind below, whose result is dereferenced at once.
  ClassRegisterSystem();
  // Once this is set, a nested WndGet no longer starts a second desktop.
  g_desktop = new Wnd;
  g_desktop->cls = ClassFind("#32769");
  g_desktop->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  g_desktop->rect = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  g_desktop->client = g_desktop->rect;
  g_desktop->proc = g_desktop->cls->proc;
  g_desktop->created = true;
  g_desktop->cls->windows++;
  WndAdd(g_desktop);
}

// The index in the parent's z-order where a new window goes: children at
// the bottom (so that creation order is the order of GW_HWNDNEXT), top-level
// windows at the top of their band (topmost or not).
void InsertNew(Wnd* w) {
  auto& list = w->parent->children;
  if (WndIsChild(w)) {
    list.push_back(w);
    return;
  }
  // With two topmost windows in the list, an ordinary window goes in at index 2 and a topmost one
  // at 0.
  size_t index = 0;
  if (!(w->exStyle & WS_EX_TOPMOST))
    while (index < list.size() && (list[index]->exStyle & WS_EX_TOPMOST)) ++index;
  list.insert(list.begin() + long(index), w);
}

// Climbs from the child and tells one parent after another, until it reaches a top-level window or
// one with WS_EX_NOPARENTNOTIFY. The message names the original child at each level.
void NotifyParents(Wnd* child, WORD event) {
  HWND hwnd = child->handle;
  WPARAM wParam = MAKEWPARAM(event, WORD(child->id));
  for (Wnd* w = child; w && WndIsChild(w) && !(w->exStyle & WS_EX_NOPARENTNOTIFY); w = WndGet(hwnd)) {
    HWND parent = w->parent->handle;
    WndSend(parent, WM_PARENTNOTIFY, wParam, LPARAM(child->handle));
    // A parent's handler may have destroyed the child, and the pointer would then dangle.
    if (!WndGet(child->handle)) return;
    hwnd = parent;
  }
}

// Sends WM_DESTROY to the window first and then to its descendants. Nothing is freed here, so a
// handler still finds its children in place; FreeTree follows.
void SendDestroy(HWND hwnd) {
  Wnd* w = WndGet(hwnd);
  if (!w) return;
  // Makes a DestroyWindow call from within the handler return at once instead of starting over.
  w->destroying = true;
  ClipboardWindowGone(hwnd);
  WndSend(hwnd, WM_DESTROY, 0, 0);
  w = WndGet(hwnd);
  if (!w) return;
  // Handles are copied because a handler may change the list or destroy a sibling; each one is
  // looked up again before use.
  std::vector<HWND> children;
  for (Wnd* c : w->children) children.push_back(c->handle);
  for (HWND c : children) {
    Wnd* cw = WndGet(c);
    if (cw && !cw->destroying) SendDestroy(c);
  }
}

// Cuts the links that lead to the window and deletes it. FreeTree calls this after WM_NCDESTROY,
// the last message the window gets.
void Forget(Wnd* w) {
  HWND hwnd = w->handle;
  if (w->parent) {
    auto& list = w->parent->children;
    list.erase(std::remove(list.begin(), list.end(), w), list.end());
  }
  if (WndIsTopLevel(w)) {
    // A window that outlives its owner must not keep a pointer to freed memory.
    for (Wnd* other : g_desktop->children)
      if (other->owner == w) other->owner = nullptr;
    UserGetPresenter()->WindowHidden(hwnd);
  }
  FocusForget(hwnd);
  PaintWindowGone(w);
  TimerWindowGone(hwnd);
  QueueWindowGone(hwnd);
  InputDiscardFor(hwnd);
  MenuWindowGone(w);
  w->cls->windows--;
  // Comes after the calls above, so that the handle still resolves while the other modules drop
  // what they hold for it.
  WndRemove(w);
  delete w;
}

// Frees the children before the parent, so WM_NCDESTROY reaches a window when its children are
// gone. Unlike DestroyWindow it sends no WM_DESTROY.
void FreeTree(HWND hwnd) {
  Wnd* w = WndGet(hwnd);
  if (!w) return;
  while (!w->children.empty()) {
    Wnd* c = w->children.back();
    c->destroying = true;
    FreeTree(c->handle);
    // The child's last message may have led to this window being freed as well.
    w = WndGet(hwnd);
    if (!w) return;
  }
  WndSend(hwnd, WM_NCDESTROY, 0, 0);
  w = WndGet(hwnd);
  if (w) Forget(w);
}

}  // namespace

// ---------------------------------------------------------------------------
// The table

Wnd* WndGet(HWND hwnd) {
  // The desktop is made on first use, so no start-up call is needed before the first lookup.
  if (!g_desktop) CreateDesktop();
  Slot* slot = SlotOf(hwnd);
  return slot ? slot->wnd : nullptr;
}

// The lookup for the public calls: a dead handle also sets the last error, which WndGet leaves
// alone.
Wnd* WndCheck(HWND hwnd) {
  Wnd* w = WndGet(hwnd);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

Wnd* WndDesktop() {
  if (!g_desktop) CreateDesktop();
  return g_desktop;
}

HWND WndAdd(Wnd* w) {
  std::lock_guard<std::mutex> lock(g_tableLock);
  uint32_t index;
  if (!g_freeSlots.empty()) {
    index = g_freeSlots.back();
    g_freeSlots.pop_back();
  } else {
    // Growing the vector may move the slots, so a Slot pointer must not be kept across a WndAdd.
    g_slots.push_back(Slot{});
    index = uint32_t(g_slots.size() - 1);
  }
  Slot& slot = g_slots[index];
  // Generations run from 1 to 0x7FFF and back to 1, never 0. The first handle of slot 0 is
  // 0x00010001; after reuse it is 0x00020001, and the old one no longer matches.
  slot.generation = uint16_t((slot.generation % 0x7FFF) + 1);
  slot.wnd = w;
  w->handle = reinterpret_cast<HWND>(uintptr_t((uint32_t(slot.generation) << 16) | (index + 1)));
  return w->handle;
}

// Empties the slot but leaves its generation for the next WndAdd to advance. Deleting the window
// is left to the caller.
void WndRemove(Wnd* w) {
  std::lock_guard<std::mutex> lock(g_tableLock);
  uint32_t index = (HandleValue(w->handle) & 0xFFFF) - 1;
  g_slots[index].wnd = nullptr;
  g_freeSlots.push_back(index);
}

// Tells only that the window existed while the lock was held; another thread must expect it to be
// gone by the time it acts on the answer.
bool WndHandleAlive(HWND hwnd) {
  std::lock_guard<std::mutex> lock(g_tableLock);
  return SlotOf(hwnd) != nullptr;
}

// A snapshot in slot order, not z-order, with the desktop included once it exists.
std::vector<HWND> WndAllHandles() {
  std::vector<HWND> all;
  for (const Slot& s : g_slots)
    if (s.wnd) all.push_back(s.wnd->handle);
  return all;
}

// ---------------------------------------------------------------------------
// Geometry of the tree

Wnd* WndSurfaceOwner(Wnd* w) {
  while (WndIsChild(w)) w = w->parent;
  return w;
}

// Adds up client origins to the top-level window: a child's client at (10, 20) in a parent whose
// client is at (108, 130) on the screen gives (118, 150).
POINT WndClientScreenOrigin(const Wnd* w) {
  POINT p{w->client.left, w->client.top};
  if (WndIsChild(w)) {
    POINT q = WndClientScreenOrigin(w->parent);
    p.x += q.x;
    p.y += q.y;
  }
  return p;
}

// Only the first step uses the window rectangle; from the parent upwards client origins count,
// because a child's rect is measured from there.
POINT WndScreenOrigin(const Wnd* w) {
  POINT p{w->rect.left, w->rect.top};
  if (WndIsChild(w)) {
    POINT q = WndClientScreenOrigin(w->parent);
    p.x += q.x;
    p.y += q.y;
  }
  return p;
}

RECT WndScreenRect(const Wnd* w) {
  POINT o = WndScreenOrigin(w);
  return {o.x, o.y, o.x + (w->rect.right - w->rect.left), o.y + (w->rect.bottom - w->rect.top)};
}

RECT WndClientScreenRect(const Wnd* w) {
  POINT o = WndClientScreenOrigin(w);
  return {o.x, o.y, o.x + (w->client.right - w->client.left), o.y + (w->client.bottom - w->client.top)};
}

// Where the window's outer corner lies in the shared surface: a child at (118, 150) on the screen,
// in a top-level window at (100, 100), starts at pixel (18, 50).
POINT WndSurfaceOrigin(Wnd* w) {
  Wnd* owner = WndSurfaceOwner(w);
  POINT o = WndScreenOrigin(w);
  return {o.x - owner->rect.left, o.y - owner->rect.top};
}

// One hidden ancestor is enough for false. The owner plays no part, only the parent chain.
bool WndVisible(const Wnd* w) {
  for (; w; w = w->parent)
    if (!(w->style & WS_VISIBLE)) return false;
  return true;
}

bool WndIsAncestor(const Wnd* ancestor, const Wnd* w) {
  for (w = w ? w->parent : nullptr; w; w = w->parent)
    if (w == ancestor) return true;
  return false;
}

// Calls the procedure directly, nested in the caller. A dead handle gives 0, which cannot be told
// from a procedure that answered 0.
LRESULT WndSend(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Wnd* w = WndGet(hwnd);
  if (!w || !w->proc) return 0;
  return w->proc(hwnd, message, wParam, lParam);
}

// Reserves address space for the largest surface at once; with MAP_NORESERVE, pages take memory
// only when touched. Resizing then changes the view alone and the pixels keep their address.
WndSurface::WndSurface() {
  size_t bytes = size_t(kSurfaceCapacity) * size_t(kSurfaceCapacity) * 4;
  void* base = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (base == MAP_FAILED) base = nullptr;
  full.pixels = static_cast<uint32_t*>(base);
  full.width = full.height = base ? kSurfaceCapacity : 0;
  // The stride is that of the full surface, not of the view, so a pixel stays at the same address
  // when the window changes width.
  full.stride = kSurfaceCapacity * 4;
  view = full;
  view.width = view.height = 0;
}

namespace {

constexpr size_t kSurfaceBytes = size_t(kSurfaceCapacity) * size_t(kSurfaceCapacity) * 4;

// The surfaces held in shared segments, for the fork handler (no lock: the
// window system runs on one thread, and a forked child has only the one).
std::vector<WndSurface*>& SharedSurfaces() {
  static std::vector<WndSurface*> list;
  return list;
}

// The rows of the window's part copied from `from` to `to` (both laid out
// as the surface is).
void CopyViewRows(const WndSurface& s, const uint8_t* from, uint8_t* to) {
  // Only the part in view is copied; going through the whole capacity would touch pages that were
  // never used.
  const size_t row = size_t(s.view.width) * 4;
  for (int y = 0; y < s.view.height; ++y) std::memcpy(to + size_t(y) * size_t(s.full.stride), from + size_t(y) * size_t(s.full.stride), row);
}

// In a forked child (a render worker) the shared pixels become private
// again: what the child draws must not reach the parent's windows.
void PrivatiseAfterFork() {
  for (WndSurface* s : SharedSurfaces()) {
    if (!s->full.pixels || s->shmid < 0) continue;
    // The pixels are parked in a second mapping, because the MAP_FIXED call below discards what
    // the child sees at the surface's address.
    void* keep = mmap(nullptr, kSurfaceBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (keep != MAP_FAILED) CopyViewRows(*s, reinterpret_cast<uint8_t*>(s->full.pixels), static_cast<uint8_t*>(keep));
    void* base = mmap(s->full.pixels, kSurfaceBytes, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0);
    if (base == MAP_FAILED) {
      // With both pointers cleared, the child cannot draw through them into the parent's pixels.
      s->full.pixels = nullptr;
      s->view.pixels = nullptr;
    } else if (keep != MAP_FAILED) {
      CopyViewRows(*s, static_cast<uint8_t*>(keep), reinterpret_cast<uint8_t*>(s->full.pixels));
    }
    if (keep != MAP_FAILED) munmap(keep, kSurfaceBytes);
    // From here the destructor releases the surface with munmap, which suits the new private
    // mapping.
    s->shmid = -1;
  }
  SharedSurfaces().clear();
}

}  // namespace

// Shared pixels are detached, private ones unmapped. A shared surface leaves the list first, so
// that a later fork does not visit a dead object.
WndSurface::~WndSurface() {
  if (shmid >= 0) {
    auto& list = SharedSurfaces();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (full.pixels) shmdt(full.pixels);
    return;
  }
  if (full.pixels) munmap(full.pixels, kSurfaceBytes);
}

// Moves the pixels into a shared segment without changing their address, and returns its id, or -1
// with the private pixels still in use. A second call gives the same id.
int WndSurface::Share() {
  if (shmid >= 0 || !full.pixels) return shmid;
  // Registered once, on the first call. If that fails, sharing is refused, since a forked child
  // would draw into its parent's windows.
  static const bool handler = pthread_atfork(nullptr, nullptr, PrivatiseAfterFork) == 0;
  if (!handler) return -1;
  const int id = shmget(IPC_PRIVATE, kSurfaceBytes, IPC_CREAT | SHM_NORESERVE | 0600);
  if (id < 0) return -1;
  // The pixels drawn so far go into the segment, which then takes the
  // surface's place at the same address.
  void* staging = shmat(id, nullptr, 0);
  if (staging == reinterpret_cast<void*>(-1)) {
    shmctl(id, IPC_RMID, nullptr);
    return -1;
  }
  CopyViewRows(*this, reinterpret_cast<uint8_t*>(full.pixels), static_cast<uint8_t*>(staging));
  // SHM_REMAP lets the segment replace the mapping already at this address; a plain shmat there
  // would fail.
  void* at = shmat(id, full.pixels, SHM_REMAP);
  shmdt(staging);
  // Marked for removal now: it goes with the last detach, whoever makes it.
  shmctl(id, IPC_RMID, nullptr);
  if (at != full.pixels) return -1;  // the private pixels are still in place
  shmid = id;
  SharedSurfaces().push_back(this);
  return shmid;
}

// Creates the surface on first use; later calls only change the view. A window larger than the
// capacity has a surface for its upper left part only.
void WndSizeSurface(Wnd* w) {
  if (!w->surface) w->surface = std::make_unique<WndSurface>();
  WndSurface& s = *w->surface;
  if (!s.full.pixels) return;
  s.view.width = std::clamp(int(w->rect.right - w->rect.left), 0, kSurfaceCapacity);
  s.view.height = std::clamp(int(w->rect.bottom - w->rect.top), 0, kSurfaceCapacity);
}

// Index 0 is the top. A top-level window stays within its band, topmost or ordinary. The result
// tells whether this window's own index changed.
bool WndSetZOrder(Wnd* w, HWND after) {
  if (!w->parent) return false;
  auto& list = w->parent->children;
  size_t oldIndex = size_t(std::find(list.begin(), list.end(), w) - list.begin());
  bool top = WndIsTopLevel(w);
  // The flag is settled first, because the limits of the band below depend on it.
  if (top && after == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
  if (top && (after == HWND_NOTOPMOST || after == HWND_BOTTOM)) w->exStyle &= ~DWORD(WS_EX_TOPMOST);
  // Indices from here on refer to the list without the window, so going back in at oldIndex means
  // no change: B placed after A in A, B, C gets index 1 again.
  list.erase(list.begin() + long(oldIndex));
  size_t bandStart = 0, bandEnd = list.size();
  if (top) {
    size_t topmost = 0;
    while (topmost < list.size() && (list[topmost]->exStyle & WS_EX_TOPMOST)) ++topmost;
    // With two topmost and three ordinary windows left, a topmost one may go in at 0 to 2, an
    // ordinary one at 2 to 5.
    if (w->exStyle & WS_EX_TOPMOST)
      bandEnd = topmost;
    else
      bandStart = topmost;
  }
  size_t index = bandStart;
  if (after == HWND_BOTTOM) {
    index = bandEnd;
  } else if (after != HWND_TOP && after != HWND_TOPMOST && after != HWND_NOTOPMOST) {
    // The window goes directly below the given sibling; a handle that is not in the list leaves it
    // at the top of its band.
    Wnd* sibling = WndGet(after);
    auto it = std::find(list.begin(), list.end(), sibling);
    if (it != list.end()) index = size_t(it - list.begin()) + 1;
  }
  // A sibling from the other band leads to the nearest edge: an ordinary window put after the
  // first of two topmost ones moves from index 1 to 2.
  index = std::clamp(index, bandStart, bandEnd);
  list.insert(list.begin() + long(index), w);
  bool changed = index != oldIndex;
  if (top) {
    // Owned windows stay above their owner.
    std::vector<Wnd*> owned;
    for (Wnd* o : list)
      if (o != w && o->owner == w) owned.push_back(o);
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) {
      Wnd* o = *it;
      auto at = std::find(list.begin(), list.end(), o);
      auto self = std::find(list.begin(), list.end(), w);
      if (at > self) {
        list.erase(at);
        self = std::find(list.begin(), list.end(), w);
        list.insert(self, o);
      }
    }
  }
  return changed;
}

// ---------------------------------------------------------------------------
// Creation and destruction

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parentHandle, HMENU menu, HINSTANCE instance, LPVOID param) {
  // The checks come before anything is made. After WndAdd a failure has to take the window down
  // again: with FreeTree up to WM_NCCREATE, with DestroyWindow when WM_CREATE answers -1.
  Wnd* desktop = WndDesktop();
  WndClass* cls = ClassFind(className);
  if (!cls || cls->system) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  Wnd* parent = desktop;
  Wnd* owner = nullptr;
  if (parentHandle && !WndCheck(parentHandle)) return nullptr;
  if (style & WS_CHILD) {
    if (!parentHandle) {
      SetLastError(ERROR_TLW_WITH_WSCHILD);
      return nullptr;
    }
    parent = WndGet(parentHandle);
  } else if (parentHandle) {
    // An owner is a top-level window, so a child's handle is replaced by its top-level ancestor,
    // and the desktop counts as no owner.
    owner = WndGet(parentHandle);
    while (owner && WndIsChild(owner)) owner = owner->parent;
    if (owner == desktop) owner = nullptr;
  }
  // Goes by the parent, not the style: WS_CHILD with the desktop as parent is handled as top-level
  // here.
  bool child = parent != desktop;
  if (!child) {
    // Top-level windows always clip each other; overlapped ones always have a caption.
    style |= WS_CLIPSIBLINGS;
    if (!(style & WS_POPUP)) {
      style |= WS_CAPTION;
      exStyle |= WS_EX_WINDOWEDGE;
    }
  }
  bool overlapped = !(style & (WS_POPUP | WS_CHILD));
  int showCommand = SW_SHOW;
  if (x == CW_USEDEFAULT) {
    if (overlapped) {
      // With a default x, y may carry a show command instead of a position. CW_USEDEFAULT lies
      // outside the range and leaves SW_SHOW.
      if (y >= SW_HIDE && y <= SW_FORCEMINIMIZE) showCommand = y;
      x = y = 10 + 26 * (g_cascade++ % 8);
    } else {
      x = y = 0;
    }
  }
  if (width == CW_USEDEFAULT) {
    // A default width replaces the height too, whatever the caller passed for it.
    if (overlapped) {
      width = GetSystemMetrics(SM_CXSCREEN) * 3 / 4;
      height = GetSystemMetrics(SM_CYSCREEN) * 3 / 4;
    } else {
      width = height = 0;
    }
  }
  if (height == CW_USEDEFAULT) height = 0;
  width = std::max(width, 0);
  height = std::max(height, 0);

  Wnd* w = new Wnd;
  w->cls = cls;
  w->parent = parent;
  w->owner = owner;
  // The three bits are held back until the end: with WS_MAXIMIZE already set, WinposMinMax would
  // take the work as done and return.
  w->style = style & ~DWORD(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
  w->exStyle = exStyle;
  if (child)
    w->id = UINT_PTR(menu);
  else
    w->menu = menu;
  w->instance = instance;
  w->proc = cls->proc;
  w->extra.assign(size_t(cls->windowExtra), 0);
  w->rect = {x, y, x + width, y + height};
  HWND hwnd = WndAdd(w);
  cls->windows++;
  InsertNew(w);
  if (!child) WndSizeSurface(w);

  // The creation hook sees the window before its first message.
  {
    // Holds the size as requested, before the limits below are applied. What the hook writes into
    // it is not read back.
    CREATESTRUCTA hookCs{};
    hookCs.lpCreateParams = param;
    hookCs.hInstance = instance;
    hookCs.hMenu = menu;
    hookCs.hwndParent = parentHandle;
    hookCs.cx = width;
    hookCs.cy = height;
    hookCs.x = x;
    hookCs.y = y;
    hookCs.style = LONG(style);
    hookCs.lpszName = windowName;
    hookCs.lpszClass = className;
    hookCs.dwExStyle = exStyle;
    CBT_CREATEWNDA cbt{&hookCs, HWND_TOP};
    if (HookCallCbt(HCBT_CREATEWND, WPARAM(hwnd), LPARAM(&cbt))) {
      if (WndGet(hwnd)) FreeTree(hwnd);
      return nullptr;
    }
    if (!(w = WndGet(hwnd))) return nullptr;
  }

  // Framed top-level windows learn their size limits first.
  if (!child && ((style & WS_THICKFRAME) || overlapped)) {
    MINMAXINFO mm{};
    mm.ptMaxSize = {GetSystemMetrics(SM_CXMAXIMIZED), GetSystemMetrics(SM_CYMAXIMIZED)};
    mm.ptMaxPosition = {-GetSystemMetrics(SM_CXFRAME), -GetSystemMetrics(SM_CYFRAME)};
    mm.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    mm.ptMaxTrackSize = {GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    WndSend(hwnd, WM_GETMINMAXINFO, 0, LPARAM(&mm));
    if (!(w = WndGet(hwnd))) return nullptr;
    // The inner max keeps the upper bound from falling below the lower, which std::clamp does not
    // allow: a minimum of 200 and a maximum of 100 give 200.
    width = std::clamp(width, int(mm.ptMinTrackSize.x), std::max(int(mm.ptMinTrackSize.x), int(mm.ptMaxTrackSize.x)));
    height = std::clamp(height, int(mm.ptMinTrackSize.y), std::max(int(mm.ptMinTrackSize.y), int(mm.ptMaxTrackSize.y)));
    w->rect = {x, y, x + width, y + height};
    WndSizeSurface(w);
  }
  w->client = w->rect;

  CREATESTRUCTA cs{};
  cs.lpCreateParams = param;
  cs.hInstance = instance;
  cs.hMenu = menu;
  cs.hwndParent = parentHandle;
  cs.cx = width;
  cs.cy = height;
  cs.x = x;
  cs.y = y;
  cs.style = LONG(style);
  cs.lpszName = windowName;
  cs.lpszClass = className;
  cs.dwExStyle = exStyle;

  if (!WndSend(hwnd, WM_NCCREATE, 0, LPARAM(&cs))) {
    if (WndGet(hwnd)) FreeTree(hwnd);
    return nullptr;
  }
  if (!(w = WndGet(hwnd))) return nullptr;
  w->created = true;
  // With wParam FALSE the message carries a single RECT: the window rectangle goes in and the
  // client rectangle comes back in the same coordinates.
  RECT calc = w->rect;
  WndSend(hwnd, WM_NCCALCSIZE, FALSE, LPARAM(&calc));
  if (!(w = WndGet(hwnd))) return nullptr;
  w->client = calc;
  if (WndSend(hwnd, WM_CREATE, 0, LPARAM(&cs)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (!(w = WndGet(hwnd))) return nullptr;
  WndSend(hwnd, WM_SIZE, SIZE_RESTORED,
          MAKELPARAM(w->client.right - w->client.left, w->client.bottom - w->client.top));
  if (!(w = WndGet(hwnd))) return nullptr;
  WndSend(hwnd, WM_MOVE, 0, MAKELPARAM(w->client.left, w->client.top));
  if (!(w = WndGet(hwnd))) return nullptr;
  if (child) NotifyParents(w, WM_CREATE);
  if (!WndGet(hwnd)) return nullptr;

  if (style & (WS_MINIMIZE | WS_MAXIMIZE)) {
    int command = (style & WS_MINIMIZE) ? SW_MINIMIZE : SW_MAXIMIZE;
    if (style & WS_VISIBLE)
      ShowWindow(hwnd, command == SW_MINIMIZE ? SW_SHOWMINIMIZED : SW_SHOWMAXIMIZED);
    else
      WinposMinMax(hwnd, command, 0);
  } else if (style & WS_VISIBLE) {
    ShowWindow(hwnd, showCommand);
  }
  // Showing the window sends messages too, so it may be gone by now.
  return WndGet(hwnd) ? hwnd : nullptr;
}

HWND CreateWindowA(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height,
                   HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  return CreateWindowExA(0, className, windowName, style, x, y, width, height, parent, menu, instance, param);
}

BOOL DestroyWindow(HWND hwnd) {
  Wnd* w = WndCheck(hwnd);
  if (!w) return FALSE;
  if (w == g_desktop) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // A nested call for a window already on its way out succeeds without doing anything.
  if (w->destroying) return TRUE;
  w->destroying = true;
  if (WndIsTopLevel(w)) {
    // Owned windows go before their owner. Their handles are collected first, since destroying one
    // changes the list.
    std::vector<HWND> owned;
    for (Wnd* o : g_desktop->children)
      if (o->owner == w) owned.push_back(o->handle);
    for (HWND o : owned) DestroyWindow(o);
  }
  if (!(w = WndGet(hwnd))) return TRUE;
  if (WndIsChild(w)) NotifyParents(w, WM_DESTROY);
  if (!(w = WndGet(hwnd))) return TRUE;
  if (w->style & WS_VISIBLE) {
    // Hidden while it is still in the tree, so that a child's place can be redrawn by its parent.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (!(w = WndGet(hwnd))) return TRUE;
  }
  FocusWindowGone(w);
  SendDestroy(hwnd);
  FreeTree(hwnd);
  return TRUE;
}

void UserResetState() {
  Wnd* desktop = WndDesktop();
  // The desktop itself survives; its windows go one at a time from the top.
  while (!desktop->children.empty()) {
    HWND top = desktop->children.front()->handle;
    DestroyWindow(top);
    // DestroyWindow does nothing for a window already marked as destroying; without this the loop
    // would meet it again for ever.
    if (Wnd* still = WndGet(top)) FreeTree(still->handle);
  }
  FocusReset();
  QueueReset();
  TimerReset();
  InputReset();
  PaintReset();
  CursorReset();
  MessageBoxReset();
  MenuReset();
  HeadlessReset();
  SysColorReset();
  NonClientReset();
  HookReset();
  HelpSoundReset();
  SysParamsReset();
  DeferReset();
  LockReset();
  ClipboardReset();
  CaretReset();
  ClassResetAll();
  // The desktop outlives the class reset, so its class and procedure are fetched anew, and the
  // desktop is the one window counted.
  desktop->cls = ClassFind("#32769");
  desktop->cls->windows = 1;
  desktop->proc = desktop->cls->proc;
  g_cascade = 0;
}
