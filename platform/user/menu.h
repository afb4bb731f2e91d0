// Menus and accelerator tables: menu objects and their items, menu bars,
// the system menu, popup menus tracked in a modal loop, menus loaded from
// templates, and keyboard accelerators.  Everything runs on the
// user-interface thread.
#pragma once

#include "platform/gdi/gdidef.h"
#include "platform/user/winuser.h"

KINRA_DECLARE_HANDLE(HACCEL);

#define ERROR_CHILD_WINDOW_MENU 1436L
#define ERROR_MENU_ITEM_NOT_FOUND 1456L
#define ERROR_POPUP_ALREADY_ACTIVE 1446L
#ifndef ERROR_INVALID_DATA
#define ERROR_INVALID_DATA 13L
#endif

// ---------------------------------------------------------------------------
// Item flags of AppendMenuA, InsertMenuA, ModifyMenuA and the state calls

#define MF_INSERT 0x00000000L
#define MF_CHANGE 0x00000080L
#define MF_APPEND 0x00000100L
#define MF_DELETE 0x00000200L
#define MF_REMOVE 0x00001000L
#define MF_BYCOMMAND 0x00000000L
#define MF_BYPOSITION 0x00000400L
#define MF_SEPARATOR 0x00000800L
#define MF_ENABLED 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_UNCHECKED 0x00000000L
#define MF_CHECKED 0x00000008L
#define MF_USECHECKBITMAPS 0x00000200L
#define MF_STRING 0x00000000L
#define MF_BITMAP 0x00000004L
#define MF_OWNERDRAW 0x00000100L
#define MF_POPUP 0x00000010L
#define MF_MENUBARBREAK 0x00000020L
#define MF_MENUBREAK 0x00000040L
#define MF_UNHILITE 0x00000000L
#define MF_HILITE 0x00000080L
#define MF_DEFAULT 0x00001000L
#define MF_SYSMENU 0x00002000L
#define MF_HELP 0x00004000L
#define MF_RIGHTJUSTIFY 0x00004000L
#define MF_MOUSESELECT 0x00008000L
#define MF_END 0x00000080L  // templates: the last item of a level

#define MFT_STRING MF_STRING
#define MFT_BITMAP MF_BITMAP
#define MFT_MENUBARBREAK MF_MENUBARBREAK
#define MFT_MENUBREAK MF_MENUBREAK
#define MFT_OWNERDRAW MF_OWNERDRAW
#define MFT_RADIOCHECK 0x00000200L
#define MFT_SEPARATOR MF_SEPARATOR
#define MFT_RIGHTORDER 0x00002000L
#define MFT_RIGHTJUSTIFY MF_RIGHTJUSTIFY

#define MFS_GRAYED 0x00000003L
#define MFS_DISABLED MFS_GRAYED
#define MFS_CHECKED MF_CHECKED
#define MFS_HILITE MF_HILITE
#define MFS_ENABLED MF_ENABLED
#define MFS_UNCHECKED MF_UNCHECKED
#define MFS_UNHILITE MF_UNHILITE
#define MFS_DEFAULT MF_DEFAULT

#define MIIM_STATE 0x00000001
#define MIIM_ID 0x00000002
#define MIIM_SUBMENU 0x00000004
#define MIIM_CHECKMARKS 0x00000008
#define MIIM_TYPE 0x00000010
#define MIIM_DATA 0x00000020
#define MIIM_STRING 0x00000040
#define MIIM_BITMAP 0x00000080
#define MIIM_FTYPE 0x00000100

struct MENUITEMINFOA {
  UINT cbSize;
  UINT fMask;
  UINT fType;
  UINT fState;
  UINT wID;
  HMENU hSubMenu;
  HBITMAP hbmpChecked;
  HBITMAP hbmpUnchecked;
  ULONG_PTR dwItemData;
  LPSTR dwTypeData;
  UINT cch;
  HBITMAP hbmpItem;
};
typedef MENUITEMINFOA* LPMENUITEMINFOA;
typedef const MENUITEMINFOA* LPCMENUITEMINFOA;

// GetMenuDefaultItem
#define GMDI_USEDISABLED 0x0001L
#define GMDI_GOINTOPOPUPS 0x0002L

// ---------------------------------------------------------------------------
// Making and editing menus

// An empty menu bar / an empty popup menu.
HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and its submenus.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
// `item` is the id, or the submenu for MF_POPUP; `text` is the text
// (MF_STRING), the bitmap (MF_BITMAP) or the item data (MF_OWNERDRAW).
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR item, LPCSTR text);
// Before the item `position` names (MF_BYCOMMAND / MF_BYPOSITION); a
// position past the end (or -1) appends.
BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCSTR text);
BOOL InsertMenuItemA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info);
// Replaces the item; a submenu that the item loses is destroyed.
BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCSTR text);
// Takes the item out; its submenu is kept (RemoveMenu) or destroyed
// (DeleteMenu).
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
// The previous MF_GRAYED / MF_DISABLED bits, or -1 when there is no such item.
BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable);
// The previous MF_CHECKED bit, or -1 when there is no such item.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check);
// Checks `check` with a radio mark and unchecks the rest of first .. last.
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags);
// Highlights or unhighlights an item of the window's menu bar.
BOOL HiliteMenuItem(HWND hwnd, HMENU menu, UINT item, UINT hilite);
// -1 for a bad menu.
int GetMenuItemCount(HMENU menu);
// The id at the position; -1 for a submenu item or no item.
UINT GetMenuItemID(HMENU menu, int position);
// The item's MF_ flags; for a submenu item the number of its items in the
// high byte.  -1 when there is no such item.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
// Copies the text (at most size - 1 characters); with a null buffer,
// returns the length.
int GetMenuStringA(HMENU menu, UINT item, LPSTR text, int size, UINT flags);
BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOA info);
BOOL SetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info);
// The submenu at the position, or null.
HMENU GetSubMenu(HMENU menu, int position);
// The bitmaps drawn for the checked and unchecked states (null: the
// standard check mark, nothing).
BOOL SetMenuItemBitmaps(HMENU menu, UINT position, UINT flags, HBITMAP unchecked, HBITMAP checked);
// Width in the low word, height in the high word.
LONG GetMenuCheckMarkDimensions();
BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition);
UINT GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT flags);

// ---------------------------------------------------------------------------
// Menu bars and the system menu

HMENU GetMenu(HWND hwnd);
// Gives the window its menu bar (null takes it away) and recomputes the
// client area.  The previous menu is not destroyed.
BOOL SetMenu(HWND hwnd, HMENU menu);
// Redraws the window's menu bar at once.
BOOL DrawMenuBar(HWND hwnd);
// The window's own copy of the system menu (Restore, Move, Size, Minimize,
// Maximize, Close with the SC_ ids), made on first use; `revert` destroys
// the copy and gives null.
HMENU GetSystemMenu(HWND hwnd, BOOL revert);
// The screen rectangle of a menu-bar title (`hwnd` given) or of an item of
// a popup menu being shown.
BOOL GetMenuItemRect(HWND hwnd, HMENU menu, UINT item, LPRECT rect);
// The position of the item under the screen point, or -1.
int MenuItemFromPoint(HWND hwnd, HMENU menu, POINT screen);

// ---------------------------------------------------------------------------
// Popup menus

#define TPM_LEFTBUTTON 0x0000L
#define TPM_RIGHTBUTTON 0x0002L
#define TPM_LEFTALIGN 0x0000L
#define TPM_CENTERALIGN 0x0004L
#define TPM_RIGHTALIGN 0x0008L
#define TPM_TOPALIGN 0x0000L
#define TPM_VCENTERALIGN 0x0010L
#define TPM_BOTTOMALIGN 0x0020L
#define TPM_HORIZONTAL 0x0000L
#define TPM_VERTICAL 0x0040L
#define TPM_NONOTIFY 0x0080L
#define TPM_RETURNCMD 0x0100L
#define TPM_RECURSE 0x0001L
#define TPM_NOANIMATION 0x4000L

struct TPMPARAMS {
  UINT cbSize;
  RECT rcExclude;
};
typedef TPMPARAMS* LPTPMPARAMS;

// WM_MENUCHAR results (high word)
#define MNC_IGNORE 0
#define MNC_CLOSE 1
#define MNC_EXECUTE 2
#define MNC_SELECT 3

#ifndef WM_UNINITMENUPOPUP
#define WM_UNINITMENUPOPUP 0x0125
#endif

// Shows the popup menu at the screen point and tracks it until an item is
// chosen or the menu is cancelled.  With TPM_RETURNCMD the chosen id (0 for
// none) is returned and nothing is posted; otherwise WM_COMMAND (id, 0) is
// posted to the window and the result is TRUE.  `reserved` and `rect` are
// ignored.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND hwnd, const RECT* rect);
// The same, keeping the menu off the exclusion rectangle of `params`.
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND hwnd, LPTPMPARAMS params);
// Ends the menu being tracked, as Esc would.
BOOL EndMenu();

// ---------------------------------------------------------------------------
// Templates

// The standard menu template of a module's RT_MENU resource.
HMENU LoadMenuA(HINSTANCE instance, LPCSTR name);
// The standard menu template in memory (version 0); its size is not known,
// so the caller answers for the bytes being a whole template.
HMENU LoadMenuIndirectA(const void* menuTemplate);

// ---------------------------------------------------------------------------
// Accelerators

#define FVIRTKEY 0x01
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10

struct ACCEL {
  BYTE fVirt;
  WORD key;
  WORD cmd;
};
typedef ACCEL* LPACCEL;

// The table of a module's RT_ACCELERATOR resource (8-byte entries; 0x80 in
// the flags marks the last).
HACCEL LoadAcceleratorsA(HINSTANCE instance, LPCSTR name);
HACCEL CreateAcceleratorTableA(LPACCEL entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
// Copies at most `count` entries and returns how many; a null `entries`
// returns the number of entries of the table.
int CopyAcceleratorTableA(HACCEL table, LPACCEL entries, int count);
// A key message matching an entry sends WM_COMMAND (id, 1) (WM_SYSCOMMAND
// for an id of the system menu) to the window, after WM_INITMENU and
// WM_INITMENUPOPUP when the id is an item of its menu, and nothing when
// that item is disabled.  Nonzero when the message matched an entry.
int TranslateAcceleratorA(HWND hwnd, HACCEL table, LPMSG msg);

// ---------------------------------------------------------------------------
// Extras of this window system (not in the platform's interface)

// A menu from a standard template of `size` bytes; null (ERROR_INVALID_DATA)
// when the bytes are not a whole template, reading nothing beyond them.
HMENU MenuFromTemplate(const void* data, size_t size);
// An accelerator table from resource bytes; null when there is no entry.
HACCEL AcceleratorsFromResource(const void* data, size_t size);
// The window of the popup menu being shown at that depth (0 is the first
// popup), or null.
HWND MenuPopupWindow(int depth);
