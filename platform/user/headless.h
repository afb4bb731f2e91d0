// The headless presenter: input comes from a script that tests (or a
// scripted run of the program) fill, windows are shown nowhere but keep
// their backing surfaces, and message boxes and beeps are recorded.
//
// Scripted events wait in order.  A message loop takes them one at a time
// when no posted message waits, turning them into WM_MOUSEMOVE,
// WM_LBUTTONDOWN, WM_KEYDOWN ... for the window under the cursor (or the
// capture window) and the focus window.  A mouse-polling loop that reads
// GetAsyncKeyState or GetCursorPos instead applies one waiting event per
// read, so that the loop sees the pointer move and the button go up.
#pragma once

#include <string>
#include <vector>

#include "platform/base/windef.h"

// Scripted input, in screen coordinates.  A button press or release first
// moves the cursor to its point when it lies elsewhere.
void HeadlessMouseMove(int x, int y);
void HeadlessMouseDown(int x, int y, UINT button = 0x01 /* VK_LBUTTON */);
void HeadlessMouseUp(int x, int y, UINT button = 0x01);
// Press and release at the point.
void HeadlessClick(int x, int y, UINT button = 0x01);
void HeadlessMouseWheel(int x, int y, int delta);
void HeadlessKeyDown(UINT vk);
void HeadlessKeyUp(UINT vk);
// Press and release.
void HeadlessKeyPress(UINT vk);
// Presses and releases the keys that type the text on the US layout, with
// Shift around the characters that need it; other characters are skipped.
void HeadlessTypeText(const char* text);
// Types UTF-8 text as a keyboard whose own layout gives its characters (a
// Cyrillic or Greek layout, an input method): each character's key comes
// with the character in the program's code page, a two-byte one as its
// code, one the page lacks marked refused.
void HeadlessTypeCharacters(const char* utf8);
// The number of scripted events not yet taken.
size_t HeadlessPendingInput();
// Forgets the scripted events not yet taken.
void HeadlessClearInput();

// Called each time a message loop would wait with nothing to do; it may push
// input, post messages or step the clock.  It returns FALSE when it has
// nothing more to give, and the loop then waits as usual: for the next timer
// by the tick count, else for a message posted by another thread.  When
// nothing at all can arrive for 5 s, the waiting loop gets WM_QUIT (and a
// note on stderr) rather than hanging.
typedef BOOL (*HeadlessIdleHook)(void* context);
void HeadlessSetIdleHook(HeadlessIdleHook hook, void* context);
// Called by each asynchronous state read before the scripted event is
// applied, so that a test can move the pointer from inside a polling loop.
typedef void (*HeadlessPollHook)(void* context);
void HeadlessSetPollHook(HeadlessPollHook hook, void* context);

// Message boxes shown, oldest first (at most the last 256 are kept).
struct HeadlessMessageBox {
  HWND owner;
  std::string text;
  std::string caption;
  UINT type;
  int answer;
};
const std::vector<HeadlessMessageBox>& HeadlessMessageBoxes();
void HeadlessClearMessageBoxes();
// Queues the answer of the next message box.  Without a queued answer a
// message box answers with its default button (MB_DEFBUTTONn of its
// buttons).
void HeadlessQueueMessageBoxAnswer(int answer);

// The MessageBeep types played, oldest first (the last 256).
const std::vector<UINT>& HeadlessBeeps();
void HeadlessClearBeeps();

// The top-level windows shown by the window system, in the order they were
// first shown and not hidden since.
std::vector<HWND> HeadlessShownWindows();
