// The menu records shared by the menu files of the window system: menu
// objects and their items, their layout and drawing, and the tracking loop.
// Not for callers outside the window system.
#pragma once

#include <string>
#include <vector>

#include "platform/user/menu.h"
#include "platform/user/wndobj.h"

struct MenuItem {
  UINT type = MFT_STRING;  // MFT_ flags
  UINT state = 0;          // MFS_ flags
  UINT id = 0;
  HMENU sub = nullptr;
  HBITMAP checked = nullptr;
  HBITMAP unchecked = nullptr;
  ULONG_PTR data = 0;
  std::string text;          // with its '&' marks and "\t" accelerator text
  HBITMAP bitmap = nullptr;  // MFT_BITMAP
  // Layout: the item's rectangle, in the popup window's client coordinates
  // or, for a menu bar, in the window's coordinates.
  RECT rect{};
};

struct Menu {
  HMENU handle = nullptr;
  bool popup = false;   // made as a popup menu (a bar otherwise)
  bool system = false;  // a window's system menu
  std::vector<MenuItem> items;
  HWND window = nullptr;  // the popup window showing it, or the window whose bar it is
  // Popup layout: the size of the popup window and where accelerator texts
  // start in each column (relative to the column's left).
  SIZE size{};
};

Menu* MenuGet(HMENU menu);    // null when not a menu
Menu* MenuCheck(HMENU menu);  // the same, setting ERROR_INVALID_MENU_HANDLE
// The item by command (searching submenus; `owner` receives the menu that
// holds it) or by position.
MenuItem* MenuFindItem(Menu* menu, UINT item, UINT flags, Menu** owner = nullptr, int* index = nullptr);
// The window's system menu if it has made one, else null.
HMENU MenuSystemMenuOf(HWND hwnd);
// Destroys every menu (a reset of the window system).
void MenuDestroyAll();
// Destroys the window's menu bar and system menu.
void MenuForgetWindow(Wnd* w);
// The position of the submenu inside `parent`, or -1.
int MenuIndexOfSub(Menu* parent, HMENU sub);

// Layout and drawing (menudraw.cpp).  `owner` gets WM_MEASUREITEM and
// WM_DRAWITEM for owner-drawn items.
void MenuLayoutPopup(Menu* menu, HWND owner);
// Lays out the bar's titles inside `bar` (window coordinates).
void MenuLayoutBar(Menu* menu, HWND owner, const RECT& bar);
void MenuDrawPopup(Menu* menu, HWND owner, HDC dc, int selected);
// Draws one item of a popup (for selection changes).
void MenuDrawPopupItem(Menu* menu, HWND owner, HDC dc, int index, bool selected, UINT action);
void MenuDrawBar(Menu* menu, HWND owner, HDC dc, const RECT& bar, int selected);
// The menu-bar rectangle of the window, in window coordinates (empty when
// it has none).
RECT MenuBarRect(Wnd* w);
// The item of the popup under a point of its client area, or -1.
int MenuPopupItemAt(Menu* menu, POINT client);
// The mnemonic character of an item's text (lower case), or 0.
char MenuMnemonic(const std::string& text);

// The popup window class (menuwnd.cpp).
extern const char kMenuPopupClass[];
// Makes the popup window for the menu at a screen position (hidden).
HWND MenuCreatePopupWindow(Menu* menu, HWND owner, int x, int y);

// Tracking (menutrack.cpp).
enum MenuTrackStart {
  kTrackPopup,     // TrackPopupMenu: `menu` at `pt`
  kTrackBarMouse,  // a press on the bar at `pt`
  kTrackBarKey,    // Alt or F10 alone (`key` 0) or Alt+`key`
  kTrackSystem,    // the system menu `menu` at `pt`
};
struct MenuTrackRequest {
  MenuTrackStart start = kTrackPopup;
  HWND owner = nullptr;  // gets the notifications and the command
  HMENU menu = nullptr;  // the popup, the system menu, or the bar
  UINT flags = 0;        // TPM_ flags
  POINT pt{};            // screen
  const RECT* exclude = nullptr;
  UINT key = 0;
  bool keyboard = false;  // started from the keyboard: select the first item
};
// Runs the modal loop; the chosen id (0 when cancelled).  The command is
// posted unless TPM_RETURNCMD asks for it to be returned.  -1 when the menu
// can not be tracked (another menu is being tracked, a bad menu or window).
long MenuTrack(const MenuTrackRequest& request);
// True while a menu is tracked (menus can not nest).
bool MenuTracking();
// The selected item of a popup window being tracked, or -1.
int MenuPopupSelection(HWND popup);
// The item of the window's menu bar highlighted by the tracking loop (-1).
int MenuBarSelection(HWND hwnd);
// Called when a window goes away (before its record is freed), and when
// the window system is reset.
void MenuWindowGone(Wnd* w);
void MenuReset();
void AccelReset();  // accel.cpp
