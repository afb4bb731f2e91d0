// The start-up splash screen: a bare popup from template 0x5020, sized to
// a bitmap and the lines of text under it, painted by hand, kept on the
// screen for at least 1500 ms after its first paint.

#include "suite/runtime/splash.h"
#include "suite/runtime/splashpriv.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/gdi/wingdi.h"
#include "platform/gdi/wingdifont.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/lstr.h"
#include "platform/kernel/thread.h"
#include "platform/resource/libloader.h"
#include "platform/user/dialog.h"
#include "platform/user/resload.h"
#include "platform/user/uidraw.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "suite/runtime/config.h"
#include "suite/runtime/dlgutil.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/sysutil.h"

namespace {

constexpr int kSplashTemplate = 0x5020;
constexpr DWORD kMinimumTime = 1500;
constexpr int kStatusRoom = 100;  // with the terminator
constexpr int kDefaultBitmapWidth = 300;
constexpr int kDefaultBitmapHeight = 400;

struct Splash {
  HWND window = nullptr;
  SplashInfo info{};
  HBITMAP bitmap = nullptr;
  SIZE bitmapSize{0, 0};
  HPALETTE palette = nullptr;
  HFONT large = nullptr, middle = nullptr, small = nullptr;
  HBRUSH face = nullptr;
  std::string caption, product, listA, listB, bitmapText;
  char status[kStatusRoom] = {};
  bool hasStatus = false;
  int inset = 0;         // from the client edge to the layout
  RECT bitmapArea{};     // layout coordinates
  RECT productRect{}, listARect{}, statusRect{}, listBRect{};
  int width = 0;         // of the layout
  bool painted = false;
  DWORD shownUntil = 0;  // the tick count the splash stays up to
};

Splash& S() {
  static Splash splash;
  return splash;
}

// The size of a text drawn in the font (word-wrapped in `wrap` when above 0).
SIZE Measure(HDC dc, HFONT font, const std::string& text, int wrap) {
  if (text.empty()) return {0, 0};
  HGDIOBJ old = SelectObject(dc, font);
  RECT r{0, 0, wrap > 0 ? wrap : 0, 0};
  UINT flags = DT_CALCRECT | DT_NOPREFIX | (wrap > 0 ? DT_WORDBREAK : 0);
  DrawTextA(dc, text.c_str(), (int)text.size(), &r, flags);
  SelectObject(dc, old);
  return {r.right - r.left, r.bottom - r.top};
}

int FontHeight(HDC dc, HGDIOBJ font) {
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  return tm.tmHeight;
}

HFONT SwissFont(int height, const char* face) {
  return CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, PROOF_QUALITY, VARIABLE_PITCH | FF_SWISS, face);
}

std::string FaceOf(HDC dc, HFONT font) {
  char face[LF_FACESIZE] = {};
  HGDIOBJ old = SelectObject(dc, font);
  GetTextFaceA(dc, sizeof face, face);
  SelectObject(dc, old);
  return face;
}

// A palette for a 256-entry palette screen: the bitmap's own colours, or
// the colour cube for a bitmap without a table.
HPALETTE MakePalette(HDC screen, HBITMAP bitmap) {
  if (!(GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE) || GetDeviceCaps(screen, SIZEPALETTE) != 256) return nullptr;
  RGBQUAD table[256];
  UINT n = 0;
  if (bitmap) {
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, bitmap);
    n = GetDIBColorTable(memory, 0, 256, table);
    SelectObject(memory, old);
    DeleteDC(memory);
  }
  if (n == 0) return CreateColorCubePalette(256);
  std::string bytes(sizeof(LOGPALETTE) + n * sizeof(PALETTEENTRY), '\0');
  auto* lp = reinterpret_cast<LOGPALETTE*>(bytes.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = (WORD)n;
  for (UINT i = 0; i < n; ++i) lp->palPalEntry[i] = {table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
  return CreatePalette(lp);
}

void Prepare(HWND hwnd) {
  Splash& s = S();
  const SplashInfo& in = s.info;
  s.caption = RtLoadModuleText(in.textModule, in.caption);
  SetWindowTextA(hwnd, s.caption.c_str());
  s.product = RtLoadModuleText(in.textModule, in.productLine);
  s.bitmapText = RtLoadModuleText(in.textModule, in.bitmapText);
  s.listA = RtJoinTextList(in.textModule, in.listAFirst, in.listACount, "  ", true);
  s.listB = RtJoinTextList(in.textModule, in.listBFirst, in.listBCount, " ", true);
  s.hasStatus = in.status != nullptr;
  if (in.status) lstrcpynA(s.status, in.status, kStatusRoom);

  // The bitmap by the screen's colours.
  LONG colours = RtGetScreenColorCount();
  UINT id = colours <= 2 ? in.bitmapMono : colours < 256 ? in.bitmapFewColours : in.bitmapManyColours;
  s.bitmap = id ? LoadBitmapA(in.bitmapModule, MAKEINTRESOURCEA(id)) : nullptr;
  BITMAP bm{};
  if (s.bitmap && GetObjectA(s.bitmap, sizeof bm, &bm)) {
    s.bitmapSize = {bm.bmWidth, bm.bmHeight};
  } else {
    if (s.bitmap) DeleteObject(s.bitmap);
    s.bitmap = nullptr;
    s.bitmapSize = {kDefaultBitmapWidth, kDefaultBitmapHeight};
  }
  HDC screen = GetDC(nullptr);
  s.palette = MakePalette(screen, s.bitmap);

  // Fonts: the large face is kept only when it is one of the two asked for.
  int system = FontHeight(screen, GetStockObject(SYSTEM_FONT));
  s.large = SwissFont(2 * system + 1, "Arial");
  std::string face = FaceOf(screen, s.large);
  if (lstrcmpiA(face.c_str(), "Arial") != 0 && lstrcmpiA(face.c_str(), "AvantGarde Md BT") != 0) {
    DeleteObject(s.large);
    s.large = SwissFont(2 * system + 1, "AvantGarde Md BT");
  }
  s.middle = SwissFont(system, "MS Sans Serif");
  s.small = SwissFont(FontHeight(screen, GetStockObject(ANSI_VAR_FONT)) * 4 / 5, "Small Fonts");

  // The layout, downward from the bitmap area, a dialog frame apart.
  int gap = GetSystemMetrics(SM_CYDLGFRAME);
  SIZE product = Measure(screen, s.large, s.product, 0);
  SIZE listA = Measure(screen, s.middle, s.listA, 0);
  int middleLine = FontHeight(screen, s.middle);
  SIZE status{0, 0};
  if (s.hasStatus) status = {Measure(screen, s.middle, s.status, 0).cx, middleLine};
  s.width = std::max({s.bitmapSize.cx, product.cx, listA.cx, status.cx});
  SIZE listB = Measure(screen, s.small, s.listB, s.width);
  int y = 0;
  s.bitmapArea = {0, 0, s.width, s.bitmapSize.cy};
  y = s.bitmapSize.cy;
  auto place = [&](RECT* r, int height) {
    y += gap;
    *r = {0, y, s.width, y + height};
    y += height;
  };
  place(&s.productRect, product.cy);
  place(&s.listARect, listA.cy);
  if (s.hasStatus) place(&s.statusRect, middleLine);
  place(&s.listBRect, listB.cy);
  ReleaseDC(nullptr, screen);

  // The face brush in the nearest colour the screen shows.
  HDC dc = GetDC(hwnd);
  s.face = CreateSolidBrush(GetNearestColor(dc, GetSysColor(COLOR_BTNFACE)));
  ReleaseDC(hwnd, dc);

  // The window around the layout, with room for the raised frame.
  int fx = GetSystemMetrics(SM_CXDLGFRAME), fy = GetSystemMetrics(SM_CYDLGFRAME);
  RECT r{0, 0, s.width, y};
  AdjustWindowRectEx(&r, (DWORD)GetWindowLongA(hwnd, GWL_STYLE), FALSE, (DWORD)GetWindowLongA(hwnd, GWL_EXSTYLE));
  int width = r.right - r.left + 2 * fx + 2 * (fx + 2);
  int height = r.bottom - r.top + 2 * fy + 2 * (fy + 2);
  s.inset = fx + fx + 2;
  SetWindowPos(hwnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RtCenterWindowOnScreen(hwnd);
}

RECT Offset(const RECT& r, int inset) { return {r.left + inset, r.top + inset, r.right + inset, r.bottom + inset}; }

void DrawLine(HDC dc, HFONT font, const std::string& text, const RECT& layout, int inset, UINT align) {
  if (text.empty()) return;
  RECT r = Offset(layout, inset);
  HGDIOBJ old = SelectObject(dc, font);
  DrawTextA(dc, text.c_str(), (int)text.size(), &r, align | DT_NOPREFIX);
  SelectObject(dc, old);
}

void Paint(HWND hwnd) {
  Splash& s = S();
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  HPALETTE oldPalette = nullptr;
  if (s.palette) {
    oldPalette = SelectPalette(dc, s.palette, FALSE);
    RealizePalette(dc);
  }
  RECT client;
  GetClientRect(hwnd, &client);
  FillRect(dc, &client, s.face);

  // The raised frame: a window-frame outline, then highlight and shadow
  // lines as thick as the dialog frame.
  HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
  FrameRect(dc, &client, frame);
  DeleteObject(frame);
  int t = GetSystemMetrics(SM_CXDLGFRAME);
  HBRUSH light = CreateSolidBrush(GetSysColor(COLOR_BTNHIGHLIGHT));
  HBRUSH dark = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
  RECT in{client.left + 1, client.top + 1, client.right - 1, client.bottom - 1};
  RECT top{in.left, in.top, in.right, in.top + t}, left{in.left, in.top, in.left + t, in.bottom};
  RECT bottom{in.left, in.bottom - t, in.right, in.bottom}, right{in.right - t, in.top, in.right, in.bottom};
  FillRect(dc, &top, light);
  FillRect(dc, &left, light);
  FillRect(dc, &bottom, dark);
  FillRect(dc, &right, dark);
  DeleteObject(light);
  DeleteObject(dark);

  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  SetBkColor(dc, GetNearestColor(dc, GetSysColor(COLOR_BTNFACE)));
  SetBkMode(dc, OPAQUE);
  DrawLine(dc, s.large, s.product, s.productRect, s.inset, DT_CENTER);
  DrawLine(dc, s.middle, s.listA, s.listARect, s.inset, DT_CENTER);
  if (s.hasStatus) {
    RECT r = Offset(s.statusRect, s.inset);
    FillRect(dc, &r, s.face);
    DrawLine(dc, s.middle, s.status, s.statusRect, s.inset, DT_CENTER | DT_SINGLELINE);
  }
  DrawLine(dc, s.small, s.listB, s.listBRect, s.inset, DT_LEFT | DT_WORDBREAK);

  // The bitmap centred at the top, or the caption in its place.
  RECT area = Offset(s.bitmapArea, s.inset);
  if (s.bitmap) {
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, s.bitmap);
    int x = area.left + (area.right - area.left - s.bitmapSize.cx) / 2;
    BitBlt(dc, x, area.top, s.bitmapSize.cx, s.bitmapSize.cy, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
  } else {
    DrawLine(dc, s.large, s.caption, s.bitmapArea, s.inset, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  // The bitmap text across the middle, in the system font (the variable
  // system font when that is too wide).
  if (!s.bitmapText.empty()) {
    HGDIOBJ font = GetStockObject(SYSTEM_FONT);
    SIZE size = Measure(dc, (HFONT)font, s.bitmapText, 0);
    if (size.cx > area.right - area.left) font = GetStockObject(ANSI_VAR_FONT);
    SetBkMode(dc, TRANSPARENT);
    DrawLine(dc, (HFONT)font, s.bitmapText, s.bitmapArea, s.inset, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  if (oldPalette) SelectPalette(dc, oldPalette, FALSE);
  // A paint that reaches no pixel (the screen locked) does not count as
  // being on the screen.
  RECT box;
  bool reached = GetClipBox(dc, &box) != NULLREGION;
  EndPaint(hwnd, &ps);
  if (!s.painted && reached) {
    s.painted = true;
    s.shownUntil = GetTickCount() + kMinimumTime;
  }
}

// Waits by the tick count until the minimum time is over, then destroys the
// splash.  Nothing is dispatched meanwhile.
void WaitAndDestroy() {
  Splash& s = S();
  HWND hwnd = s.window;
  if (!hwnd) return;
  if (s.painted) {
    LONG left = (LONG)(s.shownUntil - GetTickCount());
    if (left > 0) Sleep((DWORD)left);
  }
  DestroyWindow(hwnd);
}

void Cleanup(HWND hwnd) {
  Splash& s = S();
  for (HGDIOBJ* o : {(HGDIOBJ*)&s.large, (HGDIOBJ*)&s.middle, (HGDIOBJ*)&s.small, (HGDIOBJ*)&s.face,
                     (HGDIOBJ*)&s.palette, (HGDIOBJ*)&s.bitmap}) {
    if (*o) DeleteObject(*o);
    *o = nullptr;
  }
  // The parent takes its own palette back when it is the active window.
  HWND parent = s.info.parent;
  if (parent && IsWindow(parent) && parent == GetActiveWindow()) SendMessageA(parent, WM_QUERYNEWPALETTE, 0, 0);
  (void)hwnd;
}

INT_PTR CALLBACK SplashProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
  Splash& s = S();
  switch (message) {
    case WM_INITDIALOG:
      s.window = hwnd;
      Prepare(hwnd);
      return FALSE;
    case WM_ERASEBKGND:
      SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, 1);
      return TRUE;
    case WM_PAINT:
      Paint(hwnd);
      return TRUE;
    case WM_ENABLE:
      if (!wParam) WaitAndDestroy();
      return TRUE;
    case WM_CANCELMODE:
      WaitAndDestroy();
      return TRUE;
    case WM_DESTROY:
      Cleanup(hwnd);
      return TRUE;
    case WM_NCDESTROY:
      if (s.window == hwnd) {
        s.window = nullptr;
        s.painted = false;
      }
      return FALSE;
  }
  return FALSE;
}

}  // namespace

HWND SplashShow(const SplashInfo* info, int showCommand) {
  Splash& s = S();
  if (s.window && !IsWindow(s.window)) s.window = nullptr;  // the window system was reset under it
  if (!info || s.window) return nullptr;
  if (showCommand == SW_HIDE || showCommand == SW_SHOWMINIMIZED || showCommand == SW_MINIMIZE ||
      showCommand == SW_SHOWMINNOACTIVE)
    return nullptr;
  s.info = *info;
  s.painted = false;
  HWND hwnd = CreateDialogParamA(RtResourceInstance(), MAKEINTRESOURCEA(kSplashTemplate), info->parent, SplashProc, 0);
  if (!hwnd) {
    s.window = nullptr;
    Cleanup(nullptr);
    return nullptr;
  }
  s.window = hwnd;
  ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  UpdateWindow(hwnd);
  return hwnd;
}

void SplashSetStatus(LPCSTR text) {
  Splash& s = S();
  lstrcpynA(s.status, text ? text : "", kStatusRoom);
  if (!s.window || !s.hasStatus) return;
  RECT r = Offset(s.statusRect, s.inset);
  InvalidateRect(s.window, &r, FALSE);
  UpdateWindow(s.window);
}

void SplashClose() { WaitAndDestroy(); }

HWND SplashWindow() { return S().window; }
