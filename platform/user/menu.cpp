// Menu objects: the handle table, making and editing items, the state
// queries, menu bars of windows and the per-window system menu.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <memory>

#include "platform/base/winbase.h"
#include "platform/user/menuobj.h"

namespace {

// A handle packs a slot index (low 16 bits, from 1), a generation (the next
// 12 bits) and a tag bit, so that a destroyed menu's handle never names a
// newer menu and the value fits in 32 bits (GWL_ID of a top-level window).
const uintptr_t kMenuTag = 0x10000000u;

// A slot outlives the menus put in it. A null menu marks it free, while the generation stays
// behind so that the next menu in the slot gets a different handle.
struct Slot {
  std::unique_ptr<Menu> menu;
  uint16_t generation = 0;
};
// Indexed by the handle's index minus one. Growth moves the slots, so no Slot pointer or reference
// may be kept across NewMenu; the Menu objects are on the heap and stay where they are.
std::vector<Slot> g_slots;
// Holds indices counted from 1, as they stand in handles; the slot freed last is used first.
std::vector<uint32_t> g_free;
// Filled on demand by GetSystemMenu. An entry can outlive its menu, which may be destroyed as
// another menu's submenu, so readers test it with MenuGet.
std::map<HWND, HMENU> g_systemMenus;

// Menus nest through submenus; a menu put inside itself must not make the
// searches run for ever.
const int kMaxDepth = 32;

// The first menu of a fresh table gets index 1 and generation 1, so its handle is 0x10010001.
HMENU NewMenu(bool popup) {
  uint32_t index;
  if (!g_free.empty()) {
    index = g_free.back();
    g_free.pop_back();
  } else {
    // The index has to fit the low 16 bits of the handle, so 0xFFFF is the last one given out.
    if (g_slots.size() >= 0xFFFF) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    g_slots.emplace_back();
    index = uint32_t(g_slots.size());
  }
  Slot& slot = g_slots[index - 1];
  // Generations run from 1 to 0xFFF and skip 0: 0xFFF + 1 masks to 0, which becomes 1.
  slot.generation = uint16_t((slot.generation + 1) & 0xFFF);
  if (slot.generation == 0) slot.generation = 1;
  slot.menu = std::make_unique<Menu>();
  slot.menu->handle = reinterpret_cast<HMENU>(kMenuTag | (uintptr_t(slot.generation) << 16) | index);
  slot.menu->popup = popup;
  return slot.menu->handle;
}

// Resolves a handle without setting an error. 0x10010001 gives index 1 and generation 1; once that
// menu is gone the slot is empty or has moved on to generation 2, and the old handle yields null.
Slot* SlotOf(HMENU menu) {
  uintptr_t v = uintptr_t(menu);
  // Everything above the low 28 bits must equal the tag exactly, which also turns away a null
  // handle.
  if ((v & ~uintptr_t(0x0FFFFFFF)) != kMenuTag) return nullptr;
  uint32_t index = uint32_t(v & 0xFFFF);
  uint16_t generation = uint16_t((v >> 16) & 0xFFF);
  if (index == 0 || index > g_slots.size()) return nullptr;
  Slot* slot = &g_slots[index - 1];
  if (!slot->menu || slot->generation != generation) return nullptr;
  return slot;
}

// Frees a menu and, depth first, its submenus. Every Menu and MenuItem pointer into that tree is
// dead afterwards.
void Destroy(HMENU handle, int depth) {
  Slot* slot = SlotOf(handle);
  if (!slot) return;
  // The slot is emptied before the items are walked, so a menu reached again through a loop of
  // submenus no longer resolves and the recursion stops there.
  std::unique_ptr<Menu> menu = std::move(slot->menu);
  g_free.push_back(uint32_t(uintptr_t(handle) & 0xFFFF));
  if (depth >= kMaxDepth) return;
  for (MenuItem& item : menu->items)
    if (item.sub) Destroy(item.sub, depth + 1);
}

// Searches depth first in item order. The owner and index outputs are optional and stay untouched
// when nothing is found. The pointer returned points into the owner's item vector, so inserting or
// erasing there invalidates it.
MenuItem* FindByCommand(Menu* menu, UINT id, Menu** owner, int* index, int depth) {
  if (depth >= kMaxDepth) return nullptr;
  for (size_t i = 0; i < menu->items.size(); ++i) {
    MenuItem& item = menu->items[i];
    if (!item.sub && item.id == id && !(item.type & MFT_SEPARATOR)) {
      if (owner) *owner = menu;
      if (index) *index = int(i);
      return &item;
    }
    if (item.sub) {
      if (Menu* sub = MenuGet(item.sub))
        if (MenuItem* found = FindByCommand(sub, id, owner, index, depth + 1)) return found;
      // A popup item answers to its own id only after its submenu had no match, so a command
      // inside wins over the item that opens it.
      if (item.id == id) {
        if (owner) *owner = menu;
        if (index) *index = int(i);
        return &item;
      }
    }
  }
  return nullptr;
}

// The type and state bits of the MF_ flags of AppendMenuA and its kin.
const UINT kTypeFlags = MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR | MF_MENUBARBREAK | MF_MENUBREAK | MF_RIGHTJUSTIFY;
const UINT kStateFlags = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE;

// Fills an item from the arguments of AppendMenuA, InsertMenuA and
// ModifyMenuA; false (with the error set) for a bad submenu.
bool FromFlags(UINT flags, UINT_PTR idOrSub, LPCSTR text, MenuItem* item) {
  // Fields not reset here, such as the check mark bitmaps, keep what ModifyMenuA copied from the
  // old item. Failure leaves the item half written, so callers pass a local one.
  item->type = flags & kTypeFlags;
  item->state = flags & kStateFlags;
  item->sub = nullptr;
  item->text.clear();
  item->bitmap = nullptr;
  if (flags & MF_POPUP) {
    HMENU sub = reinterpret_cast<HMENU>(idOrSub);
    Menu* m = MenuCheck(sub);
    if (!m) return false;
    // Being attached makes a popup even of a menu that came from CreateMenu.
    m->popup = true;
    item->sub = sub;
    // The submenu's handle doubles as the item's id, so the item can be found by command with that
    // value; handles fit in 32 bits, so nothing is cut off.
    item->id = UINT(idOrSub);
  } else {
    item->id = UINT(idOrSub);
  }
  // The order matters: the text argument is a real string only in the last branch. For a bitmap it
  // carries a handle and for an owner-drawn item a caller's value, and neither may be read as
  // characters.
  if (item->type & MF_SEPARATOR) {
    item->id = 0;
  } else if (item->type & MF_BITMAP) {
    item->bitmap = reinterpret_cast<HBITMAP>(const_cast<LPSTR>(text));
  } else if (item->type & MF_OWNERDRAW) {
    item->data = ULONG_PTR(text);
  } else if (text) {
    item->text = text;
  }
  return true;
}

// Two layouts are accepted: the full structure and the shorter one that ends just before hbmpItem.
// With the short one that field lies outside the caller's memory, so each use of it tests cbSize
// again.
bool ValidInfoSize(const MENUITEMINFOA* info) {
  return info && (info->cbSize == sizeof(MENUITEMINFOA) || info->cbSize == offsetof(MENUITEMINFOA, hbmpItem));
}

// Applies the fields of a MENUITEMINFOA that its mask names.
bool ApplyInfo(const MENUITEMINFOA* info, MenuItem* item) {
  // Fields the mask leaves out keep their values. The submenu is checked first because it is the
  // only thing that can fail, so a failure leaves the item unchanged.
  UINT mask = info->fMask;
  if (mask & MIIM_SUBMENU) {
    if (info->hSubMenu) {
      Menu* m = MenuCheck(info->hSubMenu);
      if (!m) return false;
      m->popup = true;
    }
    // A null handle detaches the submenu. The previous one is not destroyed here, unlike in
    // ModifyMenuA.
    item->sub = info->hSubMenu;
  }
  if (mask & MIIM_TYPE) {
    // The popup bit is never stored, since the sub field alone says that an item opens a submenu;
    // StateFlags adds the bit when reporting.
    item->type = info->fType & ~UINT(MF_POPUP);
    item->bitmap = nullptr;
    item->text.clear();
    if (item->type & MFT_BITMAP)
      item->bitmap = reinterpret_cast<HBITMAP>(info->dwTypeData);
    else if (!(item->type & (MFT_SEPARATOR | MFT_OWNERDRAW)) && info->dwTypeData)
      item->text = info->dwTypeData;
  }
  // Unlike MIIM_TYPE, this changes the type alone and leaves the text and bitmap as they are.
  if (mask & MIIM_FTYPE) item->type = info->fType & ~UINT(MF_POPUP);
  // MIIM_TYPE takes precedence, because it has already read dwTypeData according to the type, and
  // there it may be a bitmap handle.
  if ((mask & MIIM_STRING) && !(mask & MIIM_TYPE)) item->text = info->dwTypeData ? info->dwTypeData : "";
  if ((mask & MIIM_BITMAP) && info->cbSize == sizeof(MENUITEMINFOA)) item->bitmap = info->hbmpItem;
  if (mask & MIIM_STATE) item->state = info->fState & (MFS_GRAYED | MFS_CHECKED | MFS_HILITE | MFS_DEFAULT);
  if (mask & MIIM_ID) item->id = info->wID;
  if (mask & MIIM_CHECKMARKS) {
    item->checked = info->hbmpChecked;
    item->unchecked = info->hbmpUnchecked;
  }
  if (mask & MIIM_DATA) item->data = info->dwItemData;
  return true;
}

// Where a new item goes: before the item named, or at the end.
size_t InsertIndex(Menu** menu, UINT position, bool byPosition) {
  // Positions past the end are clamped: with 3 items, the UINT(-1) passed by AppendMenuA becomes
  // 3, the end.
  if (byPosition) return std::min(size_t(position), (*menu)->items.size());
  Menu* owner = nullptr;
  int index = 0;
  // The named item may sit in a nested submenu. The caller's menu pointer is then switched to that
  // submenu, so the new item lands beside the named one; with no match it goes at the end of the
  // original menu.
  if (position != UINT(-1) && FindByCommand(*menu, position, &owner, &index, 0)) {
    *menu = owner;
    return size_t(index);
  }
  return (*menu)->items.size();
}

// Shifts the later items and may reallocate, so MenuItem pointers into this menu must be looked up
// again.
void Insert(Menu* menu, size_t index, const MenuItem& item) {
  menu->items.insert(menu->items.begin() + long(index), item);
}

bool Take(HMENU handle, UINT position, UINT flags, bool destroySub) {
  Menu* menu = MenuCheck(handle);
  if (!menu) return false;
  Menu* owner = nullptr;
  int index = -1;
  if (!MenuFindItem(menu, position, flags, &owner, &index)) return false;
  // Read before the erase, which removes the item. The submenu is destroyed last because a loop of
  // submenus could free the owner too.
  HMENU sub = owner->items[size_t(index)].sub;
  owner->items.erase(owner->items.begin() + index);
  if (destroySub && sub) Destroy(sub, 0);
  return true;
}

// For a popup item the low byte holds the flags and the next byte the number of items, capped at
// 255. A grayed popup of 5 items gives 0x01 | 0x10 in the low byte and 5 above it, so 0x511.
UINT StateFlags(const Menu* owner, const MenuItem& item) {
  UINT flags = item.type | item.state;
  flags &= ~UINT(MFT_RADIOCHECK);
  if (item.sub) {
    int count = 0;
    if (Menu* sub = MenuGet(item.sub)) count = int(std::min<size_t>(sub->items.size(), 0xFF));
    // Type bits above the low byte are masked off first, or they would mix with the count.
    flags = ((flags | MF_POPUP) & 0xFF) | UINT(count << 8);
  }
  return flags;
}

// The ids are the SC_ command values, so these items can be found by command like any others.
void AddSystemItems(HMENU menu) {
  AppendMenuA(menu, MF_STRING, SC_RESTORE, "&Restore");
  AppendMenuA(menu, MF_STRING, SC_MOVE, "&Move");
  AppendMenuA(menu, MF_STRING, SC_SIZE, "&Size");
  AppendMenuA(menu, MF_STRING, SC_MINIMIZE, "Mi&nimize");
  AppendMenuA(menu, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
}

}  // namespace

// The quiet lookup: null for a null or stale handle, with no error set. The slot keeps ownership
// of the menu.
Menu* MenuGet(HMENU menu) {
  Slot* slot = SlotOf(menu);
  return slot ? slot->menu.get() : nullptr;
}

// The lookup for calls that must report a bad handle through the last error.
Menu* MenuCheck(HMENU menu) {
  Menu* m = MenuGet(menu);
  if (!m) SetLastError(ERROR_INVALID_MENU_HANDLE);
  return m;
}

// Takes a null menu so that callers can pass the result of MenuCheck straight in, with the error
// already set. A position refers to this menu only, while a command id is also sought in its
// submenus. A missing item sets no error.
MenuItem* MenuFindItem(Menu* menu, UINT item, UINT flags, Menu** owner, int* index) {
  if (!menu) return nullptr;
  if (flags & MF_BYPOSITION) {
    if (item >= menu->items.size()) return nullptr;
    if (owner) *owner = menu;
    if (index) *index = int(item);
    return &menu->items[item];
  }
  return FindByCommand(menu, item, owner, index, 0);
}

// Expects a real submenu handle: plain items hold null in the same field, so a null argument would
// match the first of them.
int MenuIndexOfSub(Menu* parent, HMENU sub) {
  if (!parent) return -1;
  for (size_t i = 0; i < parent->items.size(); ++i)
    if (parent->items[i].sub == sub) return int(i);
  return -1;
}

// The slots own nested menus as well, so no walk is needed. Generations start over with the table,
// so handles from before must not be used again.
void MenuDestroyAll() {
  g_slots.clear();
  g_free.clear();
  g_systemMenus.clear();
}

void MenuForgetWindow(Wnd* w) {
  auto it = g_systemMenus.find(w->handle);
  if (it != g_systemMenus.end()) {
    Destroy(it->second, 0);
    g_systemMenus.erase(it);
  }
  // A window's menu bar goes with it.
  if (!(w->style & WS_CHILD) && w->menu) {
    // The bar is touched only for windows without WS_CHILD; GetMenu and SetMenu draw the same
    // line.
    Destroy(w->menu, 0);
    w->menu = nullptr;
  }
}

// ---------------------------------------------------------------------------
// Making and editing

HMENU CreateMenu() { return NewMenu(false); }

HMENU CreatePopupMenu() { return NewMenu(true); }

BOOL DestroyMenu(HMENU menu) {
  if (!MenuCheck(menu)) return FALSE;
  // Forgetting the entry lets the next GetSystemMenu build a fresh menu. A window that had this
  // menu as its bar keeps the handle, which then resolves to nothing.
  for (auto it = g_systemMenus.begin(); it != g_systemMenus.end(); ++it) {
    if (it->second == menu) {
      g_systemMenus.erase(it);
      break;
    }
  }
  Destroy(menu, 0);
  return TRUE;
}

BOOL IsMenu(HMENU menu) { return MenuGet(menu) != nullptr; }

BOOL AppendMenuA(HMENU handle, UINT flags, UINT_PTR item, LPCSTR text) {
  return InsertMenuA(handle, UINT(-1), flags | MF_BYPOSITION, item, text);
}

// The flags serve twice: MF_BYPOSITION says how to read the position, and the others describe the
// new item.
BOOL InsertMenuA(HMENU handle, UINT position, UINT flags, UINT_PTR itemValue, LPCSTR text) {
  Menu* menu = MenuCheck(handle);
  if (!menu) return FALSE;
  MenuItem item;
  if (!FromFlags(flags, itemValue, text, &item)) return FALSE;
  // Only direct nesting in itself is refused. Longer loops can still be built, which is why the
  // searches count their depth.
  if (item.sub == handle) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  size_t index = InsertIndex(&menu, position, flags & MF_BYPOSITION);
  Insert(menu, index, item);
  return TRUE;
}

BOOL InsertMenuItemA(HMENU handle, UINT position, BOOL byPosition, LPCMENUITEMINFOA info) {
  Menu* menu = MenuCheck(handle);
  if (!menu) return FALSE;
  if (!ValidInfoSize(info)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Starts from a default item, so whatever the mask omits keeps its default value.
  MenuItem item;
  if (!ApplyInfo(info, &item)) return FALSE;
  if (item.sub == handle) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  size_t index = InsertIndex(&menu, position, byPosition);
  Insert(menu, index, item);
  return TRUE;
}

BOOL ModifyMenuA(HMENU handle, UINT position, UINT flags, UINT_PTR itemValue, LPCSTR text) {
  Menu* menu = MenuCheck(handle);
  if (!menu) return FALSE;
  MenuItem* item = MenuFindItem(menu, position, flags);
  if (!item) return FALSE;
  // Works on a copy so that a bad submenu or self-nesting leaves the existing item as it was.
  MenuItem replaced = *item;
  if (!FromFlags(flags, itemValue, text, &replaced)) return FALSE;
  if (replaced.sub == handle) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  HMENU oldSub = item->sub;
  *item = replaced;
  // Passing the same submenu again keeps it alive. The old one is destroyed only after the item is
  // written, because that may free the menu holding the item.
  if (oldSub && oldSub != replaced.sub) Destroy(oldSub, 0);
  return TRUE;
}

// Leaves a submenu alive, so the caller can attach it elsewhere or must destroy it.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return Take(menu, position, flags, false); }

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return Take(menu, position, flags, true); }

// The last argument holds both the new state and the choice of position or command. The old bits
// are returned: enabling a grayed item gives MF_GRAYED, and a missing item gives -1.
BOOL EnableMenuItem(HMENU handle, UINT position, UINT enable) {
  MenuItem* item = MenuFindItem(MenuCheck(handle), position, enable);
  if (!item) return -1;
  UINT old = item->state & (MF_GRAYED | MF_DISABLED);
  item->state = (item->state & ~UINT(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return BOOL(old);
}

// Returns the previous MF_CHECKED bit or 0, so DWORD(-1) can only mean that no item was found. The
// radio type bit is left alone.
DWORD CheckMenuItem(HMENU handle, UINT position, UINT check) {
  MenuItem* item = MenuFindItem(MenuCheck(handle), position, check);
  if (!item) return DWORD(-1);
  DWORD old = item->state & MF_CHECKED;
  item->state = (item->state & ~UINT(MF_CHECKED)) | (check & MF_CHECKED);
  return old;
}

BOOL CheckMenuRadioItem(HMENU handle, UINT first, UINT last, UINT check, UINT flags) {
  Menu* menu = MenuCheck(handle);
  if (!menu) return FALSE;
  Menu* owner = nullptr;
  Menu* lastOwner = nullptr;
  int from = -1, to = -1;
  // Both ends must lie in the same menu and in order; a search by command may find them in
  // different submenus.
  if (!MenuFindItem(menu, first, flags, &owner, &from) || !MenuFindItem(menu, last, flags, &lastOwner, &to) ||
      owner != lastOwner || from > to)
    return FALSE;
  // Stays false if the item to check is outside the range; the whole range has then been
  // unchecked. With ids 10 to 12 and 11 to check, 10 and 12 are cleared and the result is TRUE.
  bool found = false;
  for (int i = from; i <= to; ++i) {
    MenuItem& item = owner->items[size_t(i)];
    bool on = (flags & MF_BYPOSITION) ? UINT(i) == check : (!item.sub && item.id == check);
    if (on) {
      item.state |= MFS_CHECKED;
      item.type |= MFT_RADIOCHECK;
      found = true;
    } else {
      item.state &= ~UINT(MFS_CHECKED);
    }
  }
  return found;
}

BOOL HiliteMenuItem(HWND hwnd, HMENU handle, UINT position, UINT hilite) {
  MenuItem* item = MenuFindItem(MenuCheck(handle), position, hilite);
  if (!item) return FALSE;
  if (hilite & MF_HILITE)
    item->state |= MFS_HILITE;
  else
    item->state &= ~UINT(MFS_HILITE);
  // Redraws only when the handle is the window's own bar; an item found in a submenu of that bar
  // also causes it.
  if (hwnd && GetMenu(hwnd) == handle) DrawMenuBar(hwnd);
  return TRUE;
}

int GetMenuItemCount(HMENU handle) {
  Menu* menu = MenuCheck(handle);
  return menu ? int(menu->items.size()) : -1;
}

UINT GetMenuItemID(HMENU handle, int position) {
  Menu* menu = MenuCheck(handle);
  if (!menu || position < 0 || size_t(position) >= menu->items.size()) return UINT(-1);
  const MenuItem& item = menu->items[size_t(position)];
  // A popup item reports -1 although it does store an id.
  return item.sub ? UINT(-1) : item.id;
}

UINT GetMenuState(HMENU handle, UINT position, UINT flags) {
  Menu* owner = nullptr;
  MenuItem* item = MenuFindItem(MenuCheck(handle), position, flags, &owner);
  if (!item) return UINT(-1);
  return StateFlags(owner, *item);
}

int GetMenuStringA(HMENU handle, UINT position, LPSTR text, int size, UINT flags) {
  // Emptied first, so a caller who ignores a failure still reads a terminated string.
  if (text && size > 0) text[0] = 0;
  MenuItem* item = MenuFindItem(MenuCheck(handle), position, flags);
  if (!item || (item->type & (MFT_BITMAP | MFT_OWNERDRAW | MFT_SEPARATOR))) return 0;
  if (!text) return int(item->text.size());
  if (size <= 0) return 0;
  // One byte is kept for the terminator: "&Close" into a size of 4 copies "&Cl" and returns 3.
  size_t n = std::min(item->text.size(), size_t(size) - 1);
  std::memcpy(text, item->text.data(), n);
  text[n] = 0;
  return int(n);
}

BOOL GetMenuItemInfoA(HMENU handle, UINT position, BOOL byPosition, LPMENUITEMINFOA info) {
  Menu* menu = MenuCheck(handle);
  if (!menu) return FALSE;
  if (!ValidInfoSize(info)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  MenuItem* item = MenuFindItem(menu, position, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
  if (!item) {
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return FALSE;
  }
  UINT mask = info->fMask;
  if (mask & (MIIM_TYPE | MIIM_FTYPE)) info->fType = item->type;
  bool isText = !(item->type & (MFT_BITMAP | MFT_SEPARATOR | MFT_OWNERDRAW));
  if ((mask & MIIM_TYPE) && (item->type & MFT_BITMAP)) info->dwTypeData = reinterpret_cast<LPSTR>(item->bitmap);
  if ((mask & MIIM_STRING) || ((mask & MIIM_TYPE) && isText)) {
    if (!isText) {
      // With MIIM_TYPE set, dwTypeData may just have been overwritten with a bitmap handle, so it
      // must not be written through.
      if (info->dwTypeData && info->cch > 0 && !(mask & MIIM_TYPE)) info->dwTypeData[0] = 0;
      info->cch = 0;
    } else if (info->dwTypeData && info->cch > 0) {
      // On entry cch counts the terminator, on return it does not.
      size_t n = std::min(item->text.size(), size_t(info->cch) - 1);
      std::memcpy(info->dwTypeData, item->text.data(), n);
      info->dwTypeData[n] = 0;
      info->cch = UINT(n);
    } else {
      // Without a buffer only the length is reported, so the caller needs room for cch + 1 bytes.
      info->cch = UINT(item->text.size());
    }
  }
  // A bitmap item keeps its handle in the same field but reports it through dwTypeData, so
  // hbmpItem is null for it.
  if ((mask & MIIM_BITMAP) && info->cbSize == sizeof(MENUITEMINFOA))
    info->hbmpItem = (item->type & MFT_BITMAP) ? nullptr : item->bitmap;
  if (mask & MIIM_STATE) info->fState = item->state;
  if (mask & MIIM_ID) info->wID = item->id;
  if (mask & MIIM_SUBMENU) info->hSubMenu = item->sub;
  if (mask & MIIM_CHECKMARKS) {
    info->hbmpChecked = item->checked;
    info->hbmpUnchecked = item->unchecked;
  }
  if (mask & MIIM_DATA) info->dwItemData = item->data;
  return TRUE;
}

BOOL SetMenuItemInfoA(HMENU handle, UINT position, BOOL byPosition, LPCMENUITEMINFOA info) {
  Menu* menu = MenuCheck(handle);
  if (!menu) return FALSE;
  if (!ValidInfoSize(info)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  MenuItem* item = MenuFindItem(menu, position, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
  if (!item) {
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return FALSE;
  }
  if ((info->fMask & MIIM_SUBMENU) && info->hSubMenu == handle) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Applied to a copy, then stored whole, so a rejected submenu changes nothing.
  MenuItem changed = *item;
  if (!ApplyInfo(info, &changed)) return FALSE;
  *item = changed;
  return TRUE;
}

HMENU GetSubMenu(HMENU handle, int position) {
  Menu* menu = MenuGet(handle);
  if (!menu || position < 0 || size_t(position) >= menu->items.size()) return nullptr;
  HMENU sub = menu->items[size_t(position)].sub;
  // A submenu destroyed on its own leaves its handle in the item; null is returned instead of that
  // dead handle.
  return MenuGet(sub) ? sub : nullptr;
}

BOOL SetMenuItemBitmaps(HMENU handle, UINT position, UINT flags, HBITMAP unchecked, HBITMAP checked) {
  MenuItem* item = MenuFindItem(MenuCheck(handle), position, flags);
  if (!item) return FALSE;
  item->checked = checked;
  item->unchecked = unchecked;
  return TRUE;
}

LONG GetMenuCheckMarkDimensions() {
  // Width in the low word, height in the high word: a mark 13 wide and 15 high gives 0x000F000D.
  return LONG(MAKELONG(GetSystemMetrics(SM_CXMENUCHECK), GetSystemMetrics(SM_CYMENUCHECK)));
}

BOOL SetMenuDefaultItem(HMENU handle, UINT position, UINT byPosition) {
  Menu* menu = MenuCheck(handle);
  if (!menu) return FALSE;
  // Clearing all items first keeps at most one default per menu. It also means that a call naming
  // no existing item returns FALSE with the old default gone.
  for (MenuItem& item : menu->items) item.state &= ~UINT(MFS_DEFAULT);
  if (position == UINT(-1)) return TRUE;
  MenuItem* item = nullptr;
  if (byPosition) {
    if (position < menu->items.size()) item = &menu->items[position];
  } else {
    // Looks in this menu only, unlike MenuFindItem, since each menu has its own default.
    for (MenuItem& it : menu->items)
      if (it.id == position && !(it.type & MFT_SEPARATOR)) {
        item = &it;
        break;
      }
  }
  if (!item) return FALSE;
  item->state |= MFS_DEFAULT;
  return TRUE;
}

UINT GetMenuDefaultItem(HMENU handle, UINT byPosition, UINT flags) {
  Menu* menu = MenuCheck(handle);
  // Each pass goes one submenu deeper; the depth limit ends a loop of menus with -1.
  for (int depth = 0; menu && depth < kMaxDepth; ++depth) {
    size_t i = 0;
    while (i < menu->items.size() && !(menu->items[i].state & MFS_DEFAULT)) ++i;
    if (i == menu->items.size()) return UINT(-1);
    const MenuItem& item = menu->items[i];
    // Tested at every level, so a grayed popup item hides the default inside it unless
    // GMDI_USEDISABLED is given.
    if ((item.state & MFS_GRAYED) && !(flags & GMDI_USEDISABLED)) return UINT(-1);
    if (item.sub && (flags & GMDI_GOINTOPOPUPS)) {
      Menu* sub = MenuGet(item.sub);
      // Goes down only if the submenu has a default of its own; otherwise the popup item itself is
      // the answer.
      if (sub && std::any_of(sub->items.begin(), sub->items.end(),
                             [](const MenuItem& s) { return s.state & MFS_DEFAULT; })) {
        menu = sub;
        continue;
      }
    }
    // The position counts within the innermost menu reached, not the one passed in.
    return byPosition ? UINT(i) : item.id;
  }
  return UINT(-1);
}

// ---------------------------------------------------------------------------
// Menu bars and the system menu

HMENU GetMenu(HWND hwnd) {
  Wnd* w = WndCheck(hwnd);
  if (!w || (w->style & WS_CHILD)) return nullptr;
  return w->menu;
}

BOOL SetMenu(HWND hwnd, HMENU handle) {
  Wnd* w = WndCheck(hwnd);
  if (!w) return FALSE;
  if (w->style & WS_CHILD) {
    SetLastError(ERROR_CHILD_WINDOW_MENU);
    return FALSE;
  }
  Menu* menu = nullptr;
  if (handle && !(menu = MenuCheck(handle))) return FALSE;
  // The old menu is detached but not destroyed. Its window is cleared only if it still names this
  // one, as the menu may have been given to another window since.
  if (Menu* old = MenuGet(w->menu))
    if (old->window == hwnd) old->window = nullptr;
  w->menu = handle;
  if (menu) menu->window = hwnd;
  // The bar takes room from the client area, so the frame is recalculated; the other flags keep
  // position, size, order and activation.
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}

BOOL DrawMenuBar(HWND hwnd) {
  Wnd* w = WndCheck(hwnd);
  if (!w) return FALSE;
  Menu* menu = WndHasMenuBar(w) ? MenuGet(w->menu) : nullptr;
  if (!menu) return FALSE;
  // A hidden window counts as success with nothing drawn.
  if (!WndVisible(w)) return TRUE;
  // The bar lies outside the client area, so a context for the whole window is needed.
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return FALSE;
  MenuDrawBar(menu, hwnd, dc, MenuBarRect(w), MenuBarSelection(hwnd));
  ReleaseDC(hwnd, dc);
  return TRUE;
}

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
  if (!WndCheck(hwnd)) return nullptr;
  auto it = g_systemMenus.find(hwnd);
  // Drops an entry whose menu is already gone, so the steps below see either a live menu or none.
  if (it != g_systemMenus.end() && !MenuGet(it->second)) {
    g_systemMenus.erase(it);
    it = g_systemMenus.end();
  }
  // Reverting only discards the menu and returns null; the next call without revert builds the
  // default one again.
  if (revert) {
    if (it != g_systemMenus.end()) {
      Destroy(it->second, 0);
      g_systemMenus.erase(it);
    }
    return nullptr;
  }
  if (it != g_systemMenus.end()) return it->second;
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  MenuGet(menu)->system = true;
  AddSystemItems(menu);
  g_systemMenus[hwnd] = menu;
  return menu;
}

// Looks up without creating, so a window whose system menu was never asked for gives null.
HMENU MenuSystemMenuOf(HWND hwnd) {
  auto it = g_systemMenus.find(hwnd);
  return it != g_systemMenus.end() && MenuGet(it->second) ? it->second : nullptr;
}

namespace {

// The screen offset of the coordinates the menu's item rectangles are in:
// the window for a bar, the popup window's client area for a popup.
bool ItemOrigin(HWND hwnd, Menu* menu, POINT* origin) {
  Wnd* w = WndGet(hwnd);
  if (w && WndHasMenuBar(w) && w->menu == menu->handle) {
    // Laid out anew so that the item rectangles are current when the caller reads them, which must
    // be after this call.
    MenuLayoutBar(menu, hwnd, MenuBarRect(w));
    *origin = WndScreenOrigin(w);
    return true;
  }
  // For an attached bar this field names the bar's owner, so the class is checked to make sure it
  // is a popup window.
  Wnd* popup = WndGet(menu->window);
  if (popup && WndIsTopLevel(popup) && popup->cls->name == kMenuPopupClass) {
    *origin = WndClientScreenOrigin(popup);
    return true;
  }
  return false;
}

}  // namespace

BOOL GetMenuItemRect(HWND hwnd, HMENU handle, UINT position, LPRECT rect) {
  Menu* menu = MenuCheck(handle);
  if (!menu || !rect || position >= menu->items.size()) return FALSE;
  POINT origin;
  if (!ItemOrigin(hwnd, menu, &origin)) return FALSE;
  *rect = menu->items[position].rect;
  // Turns the stored rectangle into screen coordinates: a left edge of 8 with an origin at 100
  // becomes 108.
  OffsetRect(rect, origin.x, origin.y);
  return TRUE;
}

int MenuItemFromPoint(HWND hwnd, HMENU handle, POINT screen) {
  Menu* menu = MenuCheck(handle);
  POINT origin;
  if (!menu || !ItemOrigin(hwnd, menu, &origin)) return -1;
  // The reverse of GetMenuItemRect: screen x 108 with an origin at 100 is tested as 8. PtInRect
  // leaves out the right and bottom edges, so neighbours sharing an edge do not both match.
  POINT p{screen.x - origin.x, screen.y - origin.y};
  for (size_t i = 0; i < menu->items.size(); ++i)
    if (PtInRect(&menu->items[i].rect, p)) return int(i);
  return -1;
}
