// The presenter on an X11 display: one X window for each shown top-level
// window, the display's input, cursor and bell, the CLIPBOARD selection as
// the clipboard, and files dropped through XDND.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/windef.h"
#include "platform/user/presenter.h"

// Opens the display (null: $DISPLAY), makes its screen the window system's
// screen and installs the presenter, the display's clipboard and file drops.
// Null (nothing installed, a note on stderr) when the display cannot be
// opened or offers no 24-bit TrueColor visual.
UserPresenter* X11PresenterOpen(const char* display);
// Removes the presenter (the headless one is back), the display's clipboard
// and the X windows, and closes the display.  Nothing when none is open.
void X11PresenterClose();

// A cursor that is not a stock shape, as pixels (0xAARRGGBB, rows top
// first; alpha below 128 shows the screen, dark pixels are drawn black and
// light ones white, as the display's core cursors have two colours).  The
// presenter asks the hook for each such cursor shown; without a hook, or
// when it answers false, the arrow is shown.
struct X11CursorImage {
  int width;
  int height;
  int hotX;
  int hotY;
  std::vector<uint32_t> argb;
};
typedef bool (*X11CursorImageHook)(HCURSOR cursor, X11CursorImage* image);
void X11SetCursorImageHook(X11CursorImageHook hook);

// The icon a top-level window gives the window manager (_NET_WM_ICON):
// images of several sizes as pixels (0xAARRGGBB, rows top first).  The
// presenter asks the hook once, when it makes the window's X window; without
// a hook, or when it answers false or no image, the window has no icon.
struct X11IconImage {
  int width;
  int height;
  std::vector<uint32_t> argb;
};
typedef bool (*X11WindowIconHook)(HWND hwnd, std::vector<X11IconImage>* images);
void X11SetWindowIconHook(X11WindowIconHook hook);

// For tests and benchmarks.  The X window of a top-level window (0: none yet).
unsigned long X11WindowOf(HWND hwnd);
// The X errors noted (on stderr) since the display was opened, after a
// round trip; errors about windows that went away meanwhile do not count.
unsigned long X11ErrorsNoted();
// The open display's connection (a Display*), null when none is open.
void* X11Connection();
// Whether surfaces go out through shared memory (the server offers MIT-SHM
// and it was not turned off); X11UseSharedMemory(false) forces XPutImage.
bool X11UsingSharedMemory();
void X11UseSharedMemory(bool use);
// Whether windows that take no pointer input (WS_EX_TRANSPARENT top-level
// windows) get an empty input shape (the server offers SHAPE 1.1 and it was
// not turned off); X11UseInputShapes(false) leaves them to the window
// system's hit test.  Read when a window is shown.
bool X11UsingInputShapes();
void X11UseInputShapes(bool use);
// Whether a window manager runs on the display (_NET_SUPPORTING_WM_CHECK).
bool X11WindowManagerPresent();
// The scale the program is shown at, in halves (2: as drawn, 3: 1.5 times,
// 4: twice), from the desktop's DPI read when the display opened (Xft/DPI
// of XSETTINGS, else Xft.dpi of the X resources; 96 when neither says).
int X11DesktopScaleHalves();
int X11DesktopDpi();
// The number of the last KINRA_TEST_MARK client message (32-bit, the number
// its first item) another client sent to one of our windows; 0 before any.
// Events are taken in the order the server sent them, so a test that sends
// a mark after its input knows, once the program reports the mark at an
// idle pass, that the input before it was handled and its paints done.
unsigned long X11TestMark();
// Sends what is buffered and waits until the server has done it (a round
// trip): the pixels put so far are on the screen.  Nothing without a display.
void X11Sync();
// The caption and border drags handed to the window manager so far.
unsigned long X11ManagerMoveSizes();
// A top-level window brought to the front for the user (another start
// handed the program a file): shown from iconic, raised, and given the focus:
// through the window manager (_NET_ACTIVE_WINDOW) where one runs, else
// directly.  False when the window is not one of ours on the display.
bool X11BringToFront(HWND hwnd);
// Reads and handles what the display sent so far (as a waiting loop does)
// and sends what is buffered.
void X11ProcessEvents();
