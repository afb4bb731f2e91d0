// The caret: one per process, drawn by inverting its rectangle in the
// window's backing surface and blinking by a thread timer of the window
// system's own.  BeginPaint hides it and EndPaint shows it again, so that a
// window's painting never inverts it twice.
//
// The pixels under the caret are remembered when it is drawn; removing it
// inverts them back only while they still show the caret, so a caret that
// other drawing covered in the meantime leaves that drawing alone.
#include <vector>

#include "platform/base/winbase.h"
#include "platform/gdi/wingdi.h"
#include "platform/user/controls.h"
#include "platform/user/wndfamily.h"

namespace {

struct Caret {
  HWND hwnd = nullptr;
  HBITMAP bitmap = nullptr;
  int width = 0;
  int height = 0;
  POINT pos{0, 0};
  int hidden = 1;     // HideCaret calls not yet matched; starts hidden
  bool on = false;    // drawn now
  RECT drawn{0, 0, 0, 0};  // where it was inverted: inside the window's client area
  std::vector<COLORREF> under;  // pixels before inverting, row by row
  UINT_PTR timer = 0;
  int paintHidden = 0;  // BeginPaint hid it
};

Caret g_caret;
UINT g_blinkTime = 500;

void Invert(bool draw) {
  Caret& c = g_caret;
  HDC dc = GetDC(c.hwnd);
  if (!dc) return;
  RECT& r = c.drawn;
  if (draw) {
    // Never outside the window: a caret scrolled out of view shows nothing.
    RECT client;
    GetClientRect(c.hwnd, &client);
    RECT want{c.pos.x, c.pos.y, c.pos.x + c.width, c.pos.y + c.height};
    if (!IntersectRect(&r, &want, &client)) r = RECT{0, 0, 0, 0};
    c.under.clear();
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) c.under.push_back(GetPixel(dc, x, y));
    PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, DSTINVERT);
  } else {
    // Only what still shows the caret is inverted back.
    size_t i = 0;
    bool intact = true;
    for (int y = r.top; y < r.bottom && intact; ++y)
      for (int x = r.left; x < r.right && intact; ++x, ++i) {
        COLORREF was = c.under[i];
        if (was == CLR_INVALID) continue;
        if (GetPixel(dc, x, y) != (was ^ 0x00FFFFFF)) intact = false;
      }
    if (intact) PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, DSTINVERT);
  }
  ReleaseDC(c.hwnd, dc);
}

void Draw() {
  if (g_caret.on || !IsWindow(g_caret.hwnd)) return;
  Invert(true);
  g_caret.on = true;
}

void Erase() {
  if (!g_caret.on) return;
  g_caret.on = false;
  if (IsWindow(g_caret.hwnd)) Invert(false);
}

void Blink(HWND, UINT, UINT_PTR, DWORD) {
  if (!g_caret.hwnd || !IsWindow(g_caret.hwnd)) {
    DestroyCaret();
    return;
  }
  if (g_caret.hidden > 0) return;
  if (g_caret.on)
    Erase();
  else
    Draw();
}

void StartBlinking() {
  g_caret.timer = SetTimer(nullptr, g_caret.timer, g_blinkTime, Blink);
}

void StopBlinking() {
  if (g_caret.timer) KillTimer(nullptr, g_caret.timer);
  g_caret.timer = 0;
}

bool Mine(HWND hwnd) { return g_caret.hwnd && (!hwnd || hwnd == g_caret.hwnd); }

}  // namespace

BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  DestroyCaret();
  g_caret.hwnd = hwnd;
  if (bitmap && bitmap != HBITMAP(1)) {
    BITMAP bm{};
    if (GetObjectA(bitmap, sizeof bm, &bm)) {
      width = bm.bmWidth;
      height = bm.bmHeight;
    }
    g_caret.bitmap = bitmap;
  }
  g_caret.width = width > 0 ? width : GetSystemMetrics(SM_CXBORDER);
  g_caret.height = height > 0 ? height : GetSystemMetrics(SM_CYBORDER);
  g_caret.pos = {0, 0};
  g_caret.hidden = 1;
  return TRUE;
}

BOOL DestroyCaret() {
  if (!g_caret.hwnd) return FALSE;
  Erase();
  StopBlinking();
  g_caret = Caret();
  return TRUE;
}

BOOL ShowCaret(HWND hwnd) {
  if (!Mine(hwnd)) return FALSE;
  if (g_caret.hidden == 0) return TRUE;
  if (--g_caret.hidden == 0) {
    Draw();
    StartBlinking();
  }
  return TRUE;
}

BOOL HideCaret(HWND hwnd) {
  if (!Mine(hwnd)) return FALSE;
  if (g_caret.hidden++ == 0) {
    Erase();
    StopBlinking();
  }
  return TRUE;
}

BOOL SetCaretPos(int x, int y) {
  if (!g_caret.hwnd) return FALSE;
  if (g_caret.pos.x == x && g_caret.pos.y == y) return TRUE;
  Erase();
  g_caret.pos = {x, y};
  // A moved caret shows at once and blinks from there.
  if (g_caret.hidden == 0) {
    Draw();
    StartBlinking();
  }
  return TRUE;
}

BOOL GetCaretPos(LPPOINT point) {
  if (!point) return FALSE;
  *point = g_caret.pos;
  return g_caret.hwnd != nullptr;
}

BOOL SetCaretBlinkTime(UINT milliseconds) {
  if (milliseconds == 0) return FALSE;
  g_blinkTime = milliseconds;
  if (g_caret.timer) StartBlinking();
  return TRUE;
}

UINT GetCaretBlinkTime() { return g_blinkTime; }

void CaretPaintBegin(HWND hwnd) {
  if (g_caret.hwnd != hwnd) return;
  HideCaret(hwnd);
  ++g_caret.paintHidden;
}

void CaretPaintEnd(HWND hwnd) {
  if (g_caret.hwnd != hwnd || g_caret.paintHidden == 0) return;
  --g_caret.paintHidden;
  ShowCaret(hwnd);
}

void CaretReset() {
  StopBlinking();
  g_caret = Caret();
  g_blinkTime = 500;
}
