// Cursors and icons: the stock shapes as fixed handles, the current cursor
// and the display count.
#include "platform/base/winbase.h"
#include "platform/user/presenter.h"
#include "platform/user/resload.h"
#include "platform/user/userhooks.h"
#include "platform/user/wndobj.h"

namespace {

// Stock cursors and icons are table entries whose addresses serve as handles, so loading one
// allocates nothing and gives the same handle each time. Loads with an instance go to the
// installed hook, or else to the module resource loader. The current cursor and the display count
// are globals that CursorReset restores, while the hooks stay installed.
struct StockShape {
  WORD id;
};

// The records only give each stock shape an address of its own.
StockShape g_cursors[] = {{32512}, {32513}, {32514}, {32515}, {32516}, {32640}, {32641}, {32642},
                          {32643}, {32644}, {32645}, {32646}, {32648}, {32649}, {32650}, {32651}};
// Ids such as 32512 occur in both tables; separate records keep the cursor and icon handles
// different.
StockShape g_icons[] = {{32512}, {32513}, {32514}, {32515}, {32516}, {32517}};

HCURSOR g_current = nullptr;
int g_showCount = 0;
// Needed because null is a valid current cursor: after SetCursor(nullptr), Start must not bring
// back the first stock shape.
bool g_started = false;
UserHooks g_hooks{};

template <size_t N>
StockShape* FindShape(StockShape (&table)[N], LPCSTR name) {
  // A name that is a real string pointer has no id to compare.
  if (!IS_INTRESOURCE(name)) return nullptr;
  WORD id = WORD(ULONG_PTR(name));
  for (StockShape& s : table)
    if (s.id == id) return &s;
  return nullptr;
}

void Start() {
  if (g_started) return;
  g_started = true;
  g_current = reinterpret_cast<HCURSOR>(&g_cursors[0]);
}

}  // namespace

// The struct is copied, so the caller's need not outlive the call; null clears all hooks.
void UserSetHooks(const UserHooks* hooks) { g_hooks = hooks ? *hooks : UserHooks{}; }

const UserHooks& UserGetHooks() { return g_hooks; }

void CursorReset() {
  g_started = false;
  g_showCount = 0;
  Start();
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
  if (instance) {
    HCURSOR c = g_hooks.loadCursor ? g_hooks.loadCursor(instance, name) : UserLoadModuleCursor(instance, name);
    if (!c) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return c;
  }
  if (StockShape* s = FindShape(g_cursors, name)) return reinterpret_cast<HCURSOR>(s);
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
  if (instance) {
    HICON i = g_hooks.loadIcon ? g_hooks.loadIcon(instance, name) : UserLoadModuleIcon(instance, name);
    if (!i) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return i;
  }
  if (StockShape* s = FindShape(g_icons, name)) return reinterpret_cast<HICON>(s);
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
  Start();
  HCURSOR old = g_current;
  g_current = cursor;
  // The presenter hears only of real changes; setting the same cursor again is silent.
  if (old != cursor) UserGetPresenter()->CursorChanged(cursor);
  return old;
}

HCURSOR GetCursor() {
  Start();
  return g_current;
}

int ShowCursor(BOOL show) {
  // The count is not clamped: from 0, two hides give -2, and two shows are needed to return to 0.
  g_showCount += show ? 1 : -1;
  return g_showCount;
}

// DestroyCursor and DestroyIcon are in resload.cpp, with the objects they free.
