// The smaller window calls: scrolling a window's pixels, deferred window
// positions, locked window updates, system colours and parameters, context
// help, help files and sounds (recorded, never shown or played), flashing.
#pragma once

#include <string>
#include <vector>

#include "platform/gdi/wingdi.h"
#include "platform/user/winuser.h"

// ---------------------------------------------------------------------------
// Scrolling

#define SW_SCROLLCHILDREN 0x0001
#define SW_INVALIDATE 0x0002
#define SW_ERASE 0x0004
#define SW_SMOOTHSCROLL 0x0010

// Moves the pixels of the client area (or of `scroll`, client coordinates)
// by (dx, dy), kept inside `clip`; the part uncovered is returned in
// `update` / `updateRect` and, with SW_INVALIDATE, invalidated (SW_ERASE:
// erased when painted).  SW_SCROLLCHILDREN moves the children whose
// rectangles meet the scrolled rectangle (all of them without one) by the
// same amount.  SIMPLEREGION, COMPLEXREGION, NULLREGION or ERROR.
int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, LPRECT updateRect,
                   UINT flags);
// ScrollWindowEx with SW_INVALIDATE | SW_ERASE; without a rectangle the
// children move too.
BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip);

// ---------------------------------------------------------------------------
// Deferred window positions

struct HDWP__;
typedef HDWP__* HDWP;

// A list of moves for up to `count` windows (it grows as needed).
HDWP BeginDeferWindowPos(int count);
// Adds (or updates, for a window already in the list) one move; the list,
// or null (and the list is freed) for a bad window.  Every window must have
// the same parent.
HDWP DeferWindowPos(HDWP list, HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags);
// Applies the moves in order (SetWindowPos for each) and frees the list.
BOOL EndDeferWindowPos(HDWP list);

// ---------------------------------------------------------------------------
// Locked updates

// While a window is locked, its contexts and those of its children draw
// nothing (unless made with DCX_LOCKWINDOWUPDATE); unlocking (null)
// invalidates it all.  One window at a time: FALSE when another is locked.
BOOL LockWindowUpdate(HWND hwnd);

// ---------------------------------------------------------------------------
// System colours and parameters

// Sets the colours, then sends WM_SYSCOLORCHANGE to every top-level window
// and redraws every window.
BOOL SetSysColors(int count, const INT* indexes, const COLORREF* colors);

#define SPI_GETBEEP 0x0001
#define SPI_GETMOUSE 0x0003
#define SPI_GETBORDER 0x0005
#define SPI_GETKEYBOARDSPEED 0x000A
#define SPI_ICONHORIZONTALSPACING 0x000D
#define SPI_GETSCREENSAVETIMEOUT 0x000E
#define SPI_GETSCREENSAVEACTIVE 0x0010
#define SPI_GETICONTITLELOGFONT 0x001F
#define SPI_GETKEYBOARDDELAY 0x0016
#define SPI_ICONVERTICALSPACING 0x0018
#define SPI_GETMENUDROPALIGNMENT 0x001B
#define SPI_SETDOUBLECLICKTIME 0x0020
#define SPI_GETDRAGFULLWINDOWS 0x0026
#define SPI_GETNONCLIENTMETRICS 0x0029
#define SPI_GETWORKAREA 0x0030
#define SPI_SETWORKAREA 0x002F
#define SPI_GETSHOWSOUNDS 0x0038
#define SPI_GETKEYBOARDPREF 0x0044
#define SPI_GETWHEELSCROLLLINES 0x0068
#define SPI_GETMENUSHOWDELAY 0x006A
#define SPI_GETMOUSEHOVERWIDTH 0x0062
#define SPI_GETMOUSEHOVERHEIGHT 0x0064
#define SPI_GETMOUSEHOVERTIME 0x0066
#define SPI_GETMENUANIMATION 0x1002
#define SPI_GETCOMBOBOXANIMATION 0x1004
#define SPI_GETLISTBOXSMOOTHSCROLLING 0x1006
#define SPI_GETGRADIENTCAPTIONS 0x1008
#define SPI_GETKEYBOARDCUES 0x100A
#define SPI_GETMENUUNDERLINES SPI_GETKEYBOARDCUES
#define SPI_GETFOCUSBORDERWIDTH 0x200E
#define SPI_GETFOCUSBORDERHEIGHT 0x2010

#define SPIF_UPDATEINIFILE 0x0001
#define SPIF_SENDCHANGE 0x0002

struct NONCLIENTMETRICSA {
  UINT cbSize;
  int iBorderWidth;
  int iScrollWidth;
  int iScrollHeight;
  int iCaptionWidth;
  int iCaptionHeight;
  LOGFONTA lfCaptionFont;
  int iSmCaptionWidth;
  int iSmCaptionHeight;
  LOGFONTA lfSmCaptionFont;
  int iMenuWidth;
  int iMenuHeight;
  LOGFONTA lfMenuFont;
  LOGFONTA lfStatusFont;
  LOGFONTA lfMessageFont;
};

// The parameters of the plain look: the work area (the screen, or what
// SPI_SETWORKAREA set), the non-client metrics and fonts, full-window
// dragging (on), the keyboard delay (1) and speed (31), left-aligned menus,
// the hover time (400 ms) and area (4 x 4), three wheel lines.  FALSE
// with ERROR_INVALID_PARAMETER for what is not kept; an SPIF_SENDCHANGE
// setting sends WM_SETTINGCHANGE to the top-level windows.
BOOL SystemParametersInfoA(UINT action, UINT uiParam, LPVOID pvParam, UINT winIni);

// ---------------------------------------------------------------------------
// Moving and sizing (WM_SIZING's edge, also the low bits of SC_SIZE)

#define WMSZ_LEFT 1
#define WMSZ_RIGHT 2
#define WMSZ_TOP 3
#define WMSZ_TOPLEFT 4
#define WMSZ_TOPRIGHT 5
#define WMSZ_BOTTOM 6
#define WMSZ_BOTTOMLEFT 7
#define WMSZ_BOTTOMRIGHT 8

// ---------------------------------------------------------------------------
// Context help

#define HELPINFO_WINDOW 0x0001
#define HELPINFO_MENUITEM 0x0002

struct HELPINFO {
  UINT cbSize;
  int iContextType;
  int iCtrlId;
  HANDLE hItemHandle;
  DWORD_PTR dwContextId;
  POINT MousePos;
};
typedef HELPINFO* LPHELPINFO;

// The help context of a window (0 unless set), carried by WM_HELP.
BOOL SetWindowContextHelpId(HWND hwnd, DWORD id);
DWORD GetWindowContextHelpId(HWND hwnd);

// ---------------------------------------------------------------------------
// Help files and sounds: recorded for tests, never shown or played

#define HELP_CONTEXT 0x0001
#define HELP_QUIT 0x0002
#define HELP_INDEX 0x0003
#define HELP_CONTENTS 0x0003
#define HELP_HELPONHELP 0x0004
#define HELP_SETINDEX 0x0005
#define HELP_SETCONTENTS 0x0005
#define HELP_CONTEXTPOPUP 0x0008
#define HELP_FORCEFILE 0x0009
#define HELP_CONTEXTMENU 0x000A
#define HELP_FINDER 0x000B
#define HELP_WM_HELP 0x000C
#define HELP_SETPOPUP_POS 0x000D
#define HELP_KEY 0x0101
#define HELP_COMMAND 0x0102
#define HELP_PARTIALKEY 0x0105
#define HELP_MULTIKEY 0x0201
#define HELP_SETWINPOS 0x0203

// Records the request and answers TRUE (FALSE after UserSetHelpFails).
BOOL WinHelpA(HWND hwnd, LPCSTR file, UINT command, ULONG_PTR data);

#define SND_SYNC 0x0000
#define SND_ASYNC 0x0001
#define SND_NODEFAULT 0x0002
#define SND_MEMORY 0x0004
#define SND_LOOP 0x0008
#define SND_NOSTOP 0x0010
#define SND_NOWAIT 0x00002000L
#define SND_ALIAS 0x00010000L
#define SND_FILENAME 0x00020000L
#define SND_RESOURCE 0x00040004L
#define SND_PURGE 0x0040
#define SND_APPLICATION 0x0080

// Record the sound asked for and answer TRUE (silently).
BOOL sndPlaySoundA(LPCSTR sound, UINT flags);
BOOL PlaySoundA(LPCSTR sound, HMODULE module, DWORD flags);

// Toggles (or with `invert` FALSE, restores) the caption's active look;
// returns whether it looked active before.
BOOL FlashWindow(HWND hwnd, BOOL invert);

// Extras of this window system: what the help and sound calls recorded,
// oldest first (the last 256 of each).
struct UserHelpRequest {
  HWND hwnd;
  std::string file;     // empty for a null file
  UINT command;
  ULONG_PTR data;
  std::string key;      // HELP_KEY, HELP_PARTIALKEY, HELP_COMMAND: the text
  std::vector<DWORD> ids;  // HELP_WM_HELP, HELP_CONTEXTMENU: the id pairs (without the ending zeros)
};
const std::vector<UserHelpRequest>& UserHelpRequests();
void UserClearHelpRequests();
// With TRUE, WinHelpA still records each request but answers FALSE (a help
// viewer that cannot be started); a fresh window system answers TRUE.
void UserSetHelpFails(BOOL fails);

struct UserSoundRequest {
  std::string sound;  // the name, "#n" for a resource number, empty for none or memory
  DWORD flags;
  bool playSound;  // made by PlaySoundA (with its module) rather than sndPlaySoundA
  HMODULE module;
};
const std::vector<UserSoundRequest>& UserSoundRequests();
void UserClearSoundRequests();
