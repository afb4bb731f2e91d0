// The movie window: a window over the "avivideo" player (mci.h) that opens
// one movie, sizes itself to its frames, shows the frame at the position
// and plays by showing each frame the player hands on, at the movie's rate
// (by the kernel's clock, so a manual clock plays at once).  Commands are
// window messages: the MCI commands MCI_PLAY, MCI_STOP, MCI_SEEK and
// MCI_CLOSE, and the MCIWNDM_ queries below.
//
// The player hands its frames to one callback for the process: the
// program connects the movie windows with
// VfwMciSetFrameCallback(MCIWndFrameShown).  Without it a playing window
// shows only the last frame, once play has ended.
//
// There is no play bar or menu: MCIWNDF_NOPLAYBAR and MCIWNDF_NOMENU are
// always in effect.  Playing runs to its end inside MCI_PLAY (the player
// steps synchronously), so MCI_STOP only matters for the mode reported.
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

// The player's shown-frame callback for the movie windows: the window of
// the device (none: nothing) shows the frame, then waits for the frame's
// time.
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
