// Accelerator tables: made from entries or from a module's RT_ACCELERATOR
// resource (8-byte entries: WORD flags, WORD key, WORD command, WORD
// padding; 0x80 in the flags of the last), and the translation of key
// messages into commands.
#include <memory>

#include "platform/base/winbase.h"
#include "platform/resource/libloader.h"
#include "platform/user/menuobj.h"

namespace {

// The top four bits of a handle made here. Bits 16 to 27 hold the slot's generation and the low 16
// bits the slot's index plus one, so the first table made gets 0x20010001.
const uintptr_t kAccelTag = 0x20000000u;

// One slot of the table list. Destroying a table keeps its slot and generation, so once the slot
// is used again a handle to the old table no longer matches.
struct Table {
  std::vector<ACCEL> entries;
  uint16_t generation = 0;
  bool used = false;
};
std::vector<Table> g_tables;

HACCEL NewTable(std::vector<ACCEL> entries) {
  size_t index = 0;
  while (index < g_tables.size() && g_tables[index].used) ++index;
  if (index == g_tables.size()) {
    // The index plus one must fit in the handle's low 16 bits, which limits the list to 0xFFFF
    // slots.
    if (g_tables.size() >= 0xFFFF) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    g_tables.emplace_back();
  }
  Table& t = g_tables[index];
  // Steps the generation through 1 to 0xFFF and skips 0: after 0xFFF the masked sum is 0, so 1 is
  // taken instead.
  t.generation = uint16_t(((t.generation + 1) & 0xFFF) ? (t.generation + 1) & 0xFFF : 1);
  t.used = true;
  t.entries = std::move(entries);
  return reinterpret_cast<HACCEL>(kAccelTag | (uintptr_t(t.generation) << 16) | (index + 1));
}

// Resolves a handle, or returns null when the tag, index or generation does not fit or the slot is
// free. The pointer leads into g_tables and must not be kept across a call that may add a slot or
// clear the list.
Table* Get(HACCEL handle) {
  uintptr_t v = uintptr_t(handle);
  if ((v & ~uintptr_t(0x0FFFFFFF)) != kAccelTag) return nullptr;
  size_t index = v & 0xFFFF;
  if (index == 0 || index > g_tables.size()) return nullptr;
  Table& t = g_tables[index - 1];
  if (!t.used || t.generation != ((v >> 16) & 0xFFF)) return nullptr;
  return &t;
}

// The menu holding the submenu `sub` below `menu`, and its position there.
bool ParentOf(HMENU menu, HMENU sub, HMENU* parent, int* index, int depth) {
  Menu* m = MenuGet(menu);
  // The depth limit ends the recursion in menus nested more than 32 levels below the first.
  if (!m || depth > 32) return false;
  for (size_t i = 0; i < m->items.size(); ++i) {
    if (m->items[i].sub == sub) {
      *parent = menu;
      *index = int(i);
      return true;
    }
    if (m->items[i].sub && ParentOf(m->items[i].sub, sub, parent, index, depth + 1)) return true;
  }
  return false;
}

// An id the menu does not hold gives UINT(-1) and counts as not enabled.
bool ItemEnabled(HMENU menu, UINT id) {
  UINT state = GetMenuState(menu, id, MF_BYCOMMAND);
  return state != UINT(-1) && !(state & (MF_GRAYED | MF_DISABLED));
}

// Sends the command of an entry, as the menu would: WM_INITMENU and
// WM_INITMENUPOPUP first when the id is an item of the window's menu, and
// nothing when that item is disabled.
void Fire(HWND hwnd, UINT cmd) {
  HMENU bar = GetMenu(hwnd);
  Menu* holder = nullptr;
  if (bar && MenuFindItem(MenuGet(bar), cmd, MF_BYCOMMAND, &holder)) {
    // A minimized window gets no init messages, but the enabled check below still applies to it.
    if (!IsIconic(hwnd)) {
      SendMessageA(hwnd, WM_INITMENU, WPARAM(bar), 0);
      HMENU parent = nullptr;
      int index = 0;
      if (holder && holder->handle != bar && ParentOf(bar, holder->handle, &parent, &index, 0))
        SendMessageA(hwnd, WM_INITMENUPOPUP, WPARAM(holder->handle), MAKELPARAM(index, FALSE));
    }
    // The init handlers may have destroyed the window, replaced its menu or changed the item, so
    // the menu is fetched again and the state is read only now.
    if (!IsWindow(hwnd) || !ItemEnabled(GetMenu(hwnd), cmd)) return;
    SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(cmd, 1), 0);
    return;
  }
  HMENU system = MenuSystemMenuOf(hwnd);
  if (system && GetMenuState(system, cmd, MF_BYCOMMAND) != UINT(-1)) {
    SendMessageA(hwnd, WM_INITMENU, WPARAM(system), 0);
    if (!IsWindow(hwnd) || !ItemEnabled(system, cmd)) return;
    SendMessageA(hwnd, WM_SYSCOMMAND, cmd, 0);
    return;
  }
  // An id found in neither menu has no state to check and is sent at once. The 1 in the high word
  // marks an accelerator as the source.
  SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(cmd, 1), 0);
}

}  // namespace

void AccelReset() { g_tables.clear(); }

HACCEL AcceleratorsFromResource(const void* data, size_t size) {
  if (!data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const BYTE* p = static_cast<const BYTE*>(data);
  std::vector<ACCEL> entries;
  // `at` advances only after 8 bytes were found to be left, so `size - at` cannot wrap. A partial
  // entry at the end is ignored: 20 bytes give at most two entries.
  for (size_t at = 0; size - at >= 8 && size >= 8; at += 8) {
    WORD flags = WORD(p[at] | (p[at + 1] << 8));
    ACCEL a;
    // Drops the end mark from the stored flags: 0x89 becomes 0x09, which is FVIRTKEY with
    // FCONTROL, and then ends the loop below.
    a.fVirt = BYTE(flags & 0x7F);
    a.key = WORD(p[at + 2] | (p[at + 3] << 8));
    a.cmd = WORD(p[at + 4] | (p[at + 5] << 8));
    entries.push_back(a);
    if (flags & 0x80) break;
  }
  if (entries.empty()) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return NewTable(std::move(entries));
}

HACCEL LoadAcceleratorsA(HINSTANCE instance, LPCSTR name) {
  HMODULE module = reinterpret_cast<HMODULE>(instance);
  HRSRC resource = FindResourceA(module, name, RT_ACCELERATOR);
  if (!resource) return nullptr;
  HGLOBAL loaded = LoadResource(module, resource);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  return AcceleratorsFromResource(data, SizeofResource(module, resource));
}

HACCEL CreateAcceleratorTableA(LPACCEL entries, int count) {
  if (!entries || count <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<ACCEL> copy(entries, entries + count);
  for (ACCEL& a : copy) a.fVirt &= 0x7F;
  return NewTable(std::move(copy));
}

BOOL DestroyAcceleratorTable(HACCEL table) {
  Table* t = Get(table);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  t->used = false;
  t->entries.clear();
  return TRUE;
}

int CopyAcceleratorTableA(HACCEL table, LPACCEL entries, int count) {
  Table* t = Get(table);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // A null buffer asks for the number of entries; nothing is copied.
  if (!entries) return int(t->entries.size());
  int n = std::min(count, int(t->entries.size()));
  for (int i = 0; i < n; ++i) entries[i] = t->entries[size_t(i)];
  // A negative count makes n negative, so the loop copies nothing and the result is 0.
  return std::max(n, 0);
}

// The first entry that matches wins. The result is 1 even when Fire sends no command because the
// menu item is disabled, so the key still counts as used.
int TranslateAcceleratorA(HWND hwnd, HACCEL table, LPMSG msg) {
  if (!msg || !IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Table* t = Get(table);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  UINT m = msg->message;
  bool keyDown = m == WM_KEYDOWN || m == WM_SYSKEYDOWN;
  bool character = m == WM_CHAR || m == WM_SYSCHAR;
  if (!keyDown && !character) return 0;
  bool shift = GetKeyState(VK_SHIFT) < 0;
  bool ctrl = GetKeyState(VK_CONTROL) < 0;
  bool alt = GetKeyState(VK_MENU) < 0 || (m == WM_SYSKEYDOWN && (HIWORD(msg->lParam) & KF_ALTDOWN));
  std::vector<ACCEL> entries = t->entries;  // the handler may destroy the table
  for (const ACCEL& a : entries) {
    if (a.fVirt & FVIRTKEY) {
      if (!keyDown || a.key != WORD(msg->wParam)) continue;
      // The modifiers must match exactly: an entry for Ctrl+S does not fire while Shift is held
      // too.
      if (bool(a.fVirt & FSHIFT) != shift || bool(a.fVirt & FCONTROL) != ctrl || bool(a.fVirt & FALT) != alt) continue;
    } else {
      if (!character || a.key != WORD(msg->wParam)) continue;
      // Shift and Ctrl are not compared for a character entry, since the character code already
      // reflects them; Alt is told by the message being WM_SYSCHAR.
      if (bool(a.fVirt & FALT) != (m == WM_SYSCHAR)) continue;
    }
    Fire(hwnd, a.cmd);
    return 1;
  }
  return 0;
}
