// The movie window: a window over the "avivideo" player (mci.h) that opens
// one movie, sizes itself to its frames, shows the frame at the position
// and plays on a timer of its own: each tick shows the frame that is due
// by the movie's rate (by the kernel's clock, so a manual clock plays as
// the message loop steps it), until the last frame has had its time.
// Commands are window messages: the MCI commands MCI_PLAY (returns at
// once; the message loop plays), MCI_STOP, MCI_SEEK and MCI_CLOSE, and the
// MCIWNDM_ queries below.
//
// Under the movie lies the play bar, unless the style has MCIWNDF_NOPLAYBAR:
// a play/stop button at its left (a triangle while stopped, a square while
// playing) and a position slider over the rest.  A click on the button
// plays or stops; a press on the slider seeks to the frame under the
// pointer and the thumb follows the pointer until the button goes up (a
// seek stops a play).  Without a movie the bar is drawn greyed and does
// nothing.  There is no menu: MCIWNDF_NOMENU is always in effect.
#pragma once

#include "platform/base/windef.h"
#include "platform/user/winuser.h"
#include "platform/vfw/mci.h"

#define MCIWND_WINDOW_CLASS "MCIWndClass"

// Styles (with the window styles).
#define MCIWNDF_NOAUTOSIZEWINDOW 0x0001  // the window keeps its size
#define MCIWNDF_NOPLAYBAR 0x0002
#define MCIWNDF_NOAUTOSIZEMOVIE 0x0004
#define MCIWNDF_NOMENU 0x0008
#define MCIWNDF_SHOWNAME 0x0010  // the movie's name as the window's text
#define MCIWNDF_NOTIFYMODE 0x0100  // MCIWNDM_NOTIFYMODE to the parent
#define MCIWNDF_NOTIFYPOS 0x0200   // MCIWNDM_NOTIFYPOS to the parent
#define MCIWNDF_NOTIFYERROR 0x1000 // MCIWNDM_NOTIFYERROR to the parent

// Modes.
#define MCI_MODE_NOT_READY 524
#define MCI_MODE_STOP 525
#define MCI_MODE_PLAY 526
#define MCI_MODE_OPEN 530

// MCI_SEEK's lParam besides a frame number.
#define MCIWND_START (-1)
#define MCIWND_END (-2)

// Queries (window messages).  Answers in the result.
#define MCIWNDM_GETDEVICEID (WM_USER + 100)  // the device, 0 without a movie
#define MCIWNDM_GETPOSITION (WM_USER + 102)  // the frame shown
#define MCIWNDM_GETLENGTH (WM_USER + 104)    // frames
#define MCIWNDM_GETMODE (WM_USER + 106)      // an MCI_MODE_ value
#define MCIWNDM_GETERROR (WM_USER + 128)     // the last MCIERR_ value, 0 none
#define MCIWNDM_OPEN (WM_USER + 153)         // lParam the file; 0 or MCIERR_
// Notices to the parent: wParam the movie window, lParam the new mode,
// the position, or the error.
#define MCIWNDM_NOTIFYMODE (WM_USER + 200)
#define MCIWNDM_NOTIFYPOS (WM_USER + 201)
#define MCIWNDM_NOTIFYERROR (WM_USER + 205)

// The play bar's height in pixels, and the width of its play/stop button
// (a square at the bar's left).  The slider takes the rest of the bar,
// inset by kMCIWndSliderInset on either side; its thumb is
// kMCIWndThumbWidth wide and its centre runs from the slider's left edge +
// half a thumb (frame 0) to its right edge - half a thumb (the last frame).
enum : int { kMCIWndBarHeight = 24, kMCIWndSliderInset = 6, kMCIWndThumbWidth = 10 };
// The play bar's parts in the window's client coordinates: the button, the
// slider's track (the inset area the thumb moves in) and the thumb at the
// position shown.  FALSE (all empty) for a window without a bar.
BOOL MCIWndGetPlayBar(HWND hwnd, RECT* button, RECT* slider, RECT* thumb);

// Makes a movie window (a child when hwndParent is given and the style has
// WS_CHILD, else top-level), with the movie file open when szFile names
// one.  A movie that cannot be opened leaves the window without a device
// (the error in MCIWNDM_GETERROR, and MCIWNDM_NOTIFYERROR when asked for).
// Null only when the window cannot be made.  dwStyle 0 means a visible
// overlapped window.
HWND MCIWndCreateA(HWND hwndParent, HINSTANCE hInstance, DWORD dwStyle, LPCSTR szFile);
#define MCIWndCreate MCIWndCreateA
// Registers the window class (again after the window system was reset);
// TRUE when it is there.
BOOL MCIWndRegisterClass();

// The player's shown-frame callback for a movie window's device played
// through the player itself (mciSendCommand MCI_PLAY): the window of the
// device (none: nothing) shows the frame and takes its position.  The
// window's own play (MCI_PLAY to the window) does not need it.
void MCIWndFrameShown(MCIDEVICEID id, LONG frame, const void* packedDib);

// The usual helpers: the messages above.
inline LONG MCIWndPlay(HWND w) { return (LONG)SendMessageA(w, MCI_PLAY, 0, 0); }
inline LONG MCIWndStop(HWND w) { return (LONG)SendMessageA(w, MCI_STOP, 0, 0); }
inline LONG MCIWndClose(HWND w) { return (LONG)SendMessageA(w, MCI_CLOSE, 0, 0); }
inline LONG MCIWndSeek(HWND w, LONG position) { return (LONG)SendMessageA(w, MCI_SEEK, 0, (LPARAM)position); }
inline LONG MCIWndGetLength(HWND w) { return (LONG)SendMessageA(w, MCIWNDM_GETLENGTH, 0, 0); }
inline LONG MCIWndGetPosition(HWND w) { return (LONG)SendMessageA(w, MCIWNDM_GETPOSITION, 0, 0); }
inline LONG MCIWndGetMode(HWND w) { return (LONG)SendMessageA(w, MCIWNDM_GETMODE, 0, 0); }
inline LONG MCIWndOpen(HWND w, LPCSTR file) { return (LONG)SendMessageA(w, MCIWNDM_OPEN, 0, (LPARAM)file); }
