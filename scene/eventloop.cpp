/*
 * Reads waiting window messages between the steps of a long operation and tells the caller whether
 * to go on. Both pumps refuse closing with a beep, post layout and command messages back and stop,
 * stop on an Esc release, treat clicks apart and dispatch the ordinary rest. They differ in what a
 * stop leaves behind: AppCheckCancel latches MODE_CANCELLED, so its later calls stop without
 * reading, while AppPumpEvents sets only MODE_STOP_REQUEST. Neither pump reads until AppSetRunning
 * has set a nonzero value.
 */
#include "scene/eventloop.h"

#include "mac/appstate.h"
#include "mac/offdraw.h"
#include "mac/worldmap.h"
#include "platform/user/vkeys.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "scene/renderhooks.h"

namespace {

// A plain value, not a count: a nested operation that sets 0 turns the pumps off for the outer one
// too.
int32_t gRunning = 0;

bool IsButton(UINT m) {
  return m == WM_LBUTTONDOWN || m == WM_LBUTTONUP || m == WM_RBUTTONDOWN || m == WM_RBUTTONUP;
}

bool IsButtonDown(UINT m) { return m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN; }

// Layout and command messages are delayed: posted again for after the
// operation, which must stop.
bool IsDelayed(UINT m) {
  return m == WM_SIZE || m == WM_ACTIVATE || m == WM_WINDOWPOSCHANGING || m == WM_WINDOWPOSCHANGED ||
         m == WM_COMMAND;
}

bool IsClosing(UINT m) { return m == WM_CLOSE || m == WM_DESTROY || m == WM_QUIT; }

bool ClicksEndAtOnce() {
  // An unset hook counts as no main frame, so clicks then end the checks.
  int32_t frame = gRenderHooks.hasMainFrame ? gRenderHooks.hasMainFrame() : 0;
  return !frame || TbTestModeFlags(kModeSingleView);
}

bool OnPaneOrSplitter(HWND w) { return gRenderHooks.isViewPaneOrSplitter && gRenderHooks.isViewPaneOrSplitter(w); }
bool OnToolWindow(HWND w) { return gRenderHooks.isToolWindow && gRenderHooks.isToolWindow(w); }

}  // namespace

int32_t AppSetRunning(int32_t value) {
  gRunning = value;
  return value;
}

int32_t AppGetRunning() { return gRunning; }

int32_t AppCheckCancel() {
  if (!gRunning) return 0;
  if (TbTestModeFlags(MODE_CANCELLED)) {
    TbSetModeFlags(MODE_STOP_REQUEST, 1);
    return kStatusUserStop;
  }
  TbSavedGWorld saved;
  TbSaveGWorld(&saved);
  TbClearCurrentPort();
  bool stop = false;
  MSG msg;
  while (!stop && UserPeekLeavingKeys(&msg, PM_REMOVE)) {
    // A handler run by the last dispatch may have set a port, so it is cleared again each round.
    TbClearCurrentPort();
    UINT m = msg.message;
    if (IsClosing(m)) {
      MessageBeep(MB_ICONEXCLAMATION);
    } else if (IsDelayed(m)) {
      // Posting puts the message at the back of the queue; without the stop, this loop would fetch
      // it again and again.
      PostMessageA(msg.hwnd, m, msg.wParam, msg.lParam);
      stop = true;
    } else if (m == WM_KEYUP && msg.wParam == VK_ESCAPE) {
      DispatchMessageA(&msg);
      // A view being drawn looks at the Esc bit, so the key reaches it too.
      TbSetModeFlags(MODE_ESCAPE, 1);
      stop = true;
    } else if (IsButton(m)) {
      if (ClicksEndAtOnce()) {
        TbRestoreGWorld(&saved);
        return 0;
      }
      // A click on a pane or splitter is dropped here, whereas AppPumpEvents posts it back and
      // stops.
      if (!OnPaneOrSplitter(msg.hwnd)) DispatchMessageA(&msg);
    } else {
      DispatchMessageA(&msg);
    }
  }
  int32_t tick = gRenderHooks.idleTick ? gRenderHooks.idleTick() : 0;
  // The latch is set before the tick's status can win: with a tick of 5 and an Esc, this call
  // answers 5 and the next one 0x60000, unless the latch is lifted between.
  if (stop) TbSetModeFlags((uint32_t)MODE_CANCELLED | (uint32_t)MODE_STOP_REQUEST, 1);
  TbRestoreGWorld(&saved);
  if (tick) return tick;
  return stop ? kStatusUserStop : 0;
}

uint32_t AppLiftCancelLatch() {
  const uint32_t bits = (uint32_t)MODE_CANCELLED | (uint32_t)MODE_STOP_REQUEST;
  uint32_t latched = 0;
  if (TbTestModeFlags(MODE_CANCELLED)) latched |= (uint32_t)MODE_CANCELLED;
  if (TbTestModeFlags(MODE_STOP_REQUEST)) latched |= (uint32_t)MODE_STOP_REQUEST;
  TbSetModeFlags(bits, 0);
  return latched;
}

void AppRestoreCancelLatch(uint32_t latched) {
  // Bits are only added, so a stop raised during the redraw survives even when latched is 0.
  if (latched) TbSetModeFlags(latched, 1);
}

int32_t AppPumpEvents() {
  if (!gRunning) return 0;
  TbSavedGWorld saved;
  TbSaveGWorld(&saved);
  TbWorldWindow window;
  TbGetWorldWindow(&window);
  int32_t topLeft = 0, bottomRight = 0;
  TbGetScreenViewport(&topLeft, &bottomRight);
  auto restore = [&] {
    TbSetWorldWindow(window.left, window.top, window.right, window.bottom);
    TbSetScreenViewport(topLeft, bottomRight);
    TbRestoreGWorld(&saved);
  };
  bool stop = false;
  MSG msg;
  while (!stop && UserPeekLeavingKeys(&msg, PM_REMOVE)) {
    TbClearCurrentPort();
    UINT m = msg.message;
    if (IsClosing(m)) {
      MessageBeep(MB_ICONEXCLAMATION);
    } else if (IsDelayed(m)) {
      PostMessageA(msg.hwnd, m, msg.wParam, msg.lParam);
      stop = true;
    } else if (m == WM_KEYUP && msg.wParam == VK_ESCAPE) {
      DispatchMessageA(&msg);
      TbSetModeFlags(MODE_ESCAPE, 1);
      stop = true;
    } else if (m == WM_SYSCOMMAND) {
      // The system uses the low four bits of wParam itself, so they are masked off: 0xF122 &
      // 0xFFF0 gives 0xF120, which is SC_RESTORE.
      if ((msg.wParam & 0xFFF0) == SC_RESTORE && msg.hwnd && IsIconic(msg.hwnd))
        DispatchMessageA(&msg);
      else
        MessageBeep(MB_ICONEXCLAMATION);
    } else if (IsButton(m)) {
      if (ClicksEndAtOnce()) {
        restore();
        return 0;
      }
      // On a tool window only the press is held back; a release there is dispatched.
      bool guarded = OnPaneOrSplitter(msg.hwnd) || (IsButtonDown(m) && OnToolWindow(msg.hwnd));
      if (guarded) {
        PostMessageA(msg.hwnd, m, msg.wParam, msg.lParam);
        stop = true;
      } else {
        DispatchMessageA(&msg);
      }
    } else {
      DispatchMessageA(&msg);
    }
  }
  if (stop) TbSetModeFlags(MODE_STOP_REQUEST, 1);
  restore();
  return stop ? kStatusUserStop : 0;
}

int32_t AppMessageWaiting() {
  MSG msg;
  return UserPeekLeavingKeys(&msg, PM_NOREMOVE) ? 1 : 0;
}
