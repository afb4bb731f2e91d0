// Rectangles, window helpers and the instance data of dialogs.
#include "platform/base/winbase.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/thread.h"
#include "platform/user/winuser.h"
#include "suite/runtime/hmem.h"
#include "suite/runtime/sysutil.h"

#ifndef CBN_SELCHANGE
#define CBN_SELCHANGE 1
#endif
#ifndef CBN_CLOSEUP
#define CBN_CLOSEUP 8
#endif
#ifndef CB_GETDROPPEDSTATE
#define CB_GETDROPPEDSTATE 0x0157
#endif

namespace {

// The dialog's user slot, which holds the handle of its instance data.
constexpr int kDialogDataLong = 8;

// Zero width or height counts as empty, and so does a y-down rectangle, which must go through
// RectSwapTopBottom before a union or an intersection.
bool IsEmpty(const RECT* r) { return r->left >= r->right || r->bottom >= r->top; }

void SetHeight(HWND window, int width, int height) {
  SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

BOOL RectUnion(RECT* dest, const RECT* src) {
  if (!dest || !src) return FALSE;
  // Tested before dest, so an empty src is never copied; merged edge by edge, a zero rectangle
  // would stretch dest to the origin.
  if (IsEmpty(src)) return !IsEmpty(dest);
  if (IsEmpty(dest)) {
    *dest = *src;
    return TRUE;
  }
  if (src->left < dest->left) dest->left = src->left;
  if (src->right > dest->right) dest->right = src->right;
  if (src->top > dest->top) dest->top = src->top;
  if (src->bottom < dest->bottom) dest->bottom = src->bottom;
  return !IsEmpty(dest);
}

BOOL RectIntersect(RECT* dest, const RECT* src) {
  if (!dest || !src) return FALSE;
  if (src->left > dest->left) dest->left = src->left;
  if (src->right < dest->right) dest->right = src->right;
  if (src->top < dest->top) dest->top = src->top;
  if (src->bottom > dest->bottom) dest->bottom = src->bottom;
  // Rectangles that do not meet leave crossed edges in dest, not zeros: 0 to 10 against 20 to 30
  // gives left 20 and right 10.
  return !IsEmpty(dest);
}

BOOL RectContainsPoint(const RECT* rect, LONG x, LONG y) {
  if (!rect) return FALSE;
  // Sorting the two edges makes the test work for y-up and y-down rectangles alike.
  LONG low = rect->top < rect->bottom ? rect->top : rect->bottom;
  LONG high = rect->top < rect->bottom ? rect->bottom : rect->top;
  return rect->left <= x && x <= rect->right && low <= y && y <= high;
}

RECT* RectSwapTopBottom(RECT* rect) {
  if (rect) {
    LONG top = rect->top;
    rect->top = rect->bottom;
    rect->bottom = top;
  }
  return rect;
}

POINT* MsgPosToPoint(POINT* point) {
  if (!point) return point;
  DWORD position = GetMessagePos();
  // The signed cast keeps positions left of or above the primary screen negative: 0xFFF6 becomes
  // -10.
  point->x = (SHORT)LOWORD(position);
  point->y = (SHORT)HIWORD(position);
  return point;
}

void WndAnimateHeight(HWND window, int height) {
  RECT r;
  if (!GetWindowRect(window, &r)) return;
  int width = r.right - r.left, h = r.bottom - r.top;
  if (IsWindowVisible(window)) {
    int d = height - h;
    // Growing from 100 to 200 gives step 26 and increment 7, so the heights shown are 100, 126,
    // 159 and 199; the next, 246, is past the target and the last call sets 200.
    int step = d / 4 + 1, increment = d / 16 + 1;
    int direction = h > height ? -1 : 1;
    // A small shrink makes the steps point away from the target; the loop
    // then ends at once and the final size is set below.
    while (direction * h < direction * height && direction * step > 0) {
      SetHeight(window, width, h);
      // Paints at once, because no messages are handled between the steps; the caller's thread is
      // held until the last one.
      UpdateWindow(window);
      h += step;
      step += increment;
      DWORD tick = GetTickCount();
      while (GetTickCount() == tick) Sleep(1);
    }
  }
  SetHeight(window, width, height);
}

HWND WndGetChildAncestor(HWND parent, HWND window) {
  // With a null parent this gives the topmost window of the chain.
  for (HWND w = window; w; w = GetParent(w))
    if (GetParent(w) == parent) return w;
  return nullptr;
}

// A second call for the same dialog frees the first block, so addresses obtained earlier must no
// longer be used.
void* DlgDataAlloc(HWND dialog, int size) {
  if (size < 0) return nullptr;
  // A block left from before would be lost when its handle is replaced.
  HmHandle old = (HmHandle)GetWindowLongA(dialog, kDialogDataLong);
  if (old) HmFree(old);
  HmHandle handle = HmAlloc(1, 0, (DWORD)size);
  if (!handle) return nullptr;
  void* data = HmLock(handle, 2);
  if (!data) {
    HmFree(handle);
    return nullptr;
  }
  // SetWindowLongA returns the slot's previous value, which is 0 for a dialog without data. Only a
  // 0 together with an error set after this reset means failure.
  SetLastError(0);
  if (!SetWindowLongA(dialog, kDialogDataLong, (LONG)handle) && GetLastError() != 0) {
    HmFree(handle);
    return nullptr;
  }
  return data;
}

void* DlgDataGet(HWND dialog) {
  HmHandle handle = (HmHandle)GetWindowLongA(dialog, kDialogDataLong);
  return handle ? HmLock(handle, 2) : nullptr;
}

int DlgDataRelease(HWND) { return 0; }

void DlgDataFree(HWND dialog) {
  HmHandle handle = (HmHandle)GetWindowLongA(dialog, kDialogDataLong);
  if (handle) HmFree(handle);
  // With the slot cleared, DlgDataGet gives null and a second free or a later DlgDataAlloc does
  // not release the same handle again.
  SetWindowLongA(dialog, kDialogDataLong, 0);
}

BOOL DlgIsComboSelectionFinal(HWND, WPARAM command, HWND control) {
  switch (HIWORD(command)) {
    // While the list is open the selection may still move, so the answer waits for the closing.
    case CBN_SELCHANGE: return !SendMessageA(control, CB_GETDROPPEDSTATE, 0, 0);
    case CBN_CLOSEUP: return TRUE;
    default: return FALSE;
  }
}
