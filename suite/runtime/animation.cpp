// The about box's hidden animation: a full-screen topmost window made from
// template 0x5020, stepped by a 100 ms timer, in one of three variants:
//   0  the text scrolls up the screen with three sprites sent up by the
//      right button;
//   1  the text scrolls up, with fireworks of 20 particles;
//   2  the text shows in a band that moves about the screen (arrow keys
//      steer it, keypad + and - change its speed, a letter jumps to the
//      first line starting at or after it), with fireworks of 30 particles.
// Alt held at the start picks variant 0 from 8:00 to 17:59 local time and
// variant 1 outside it (Shift swaps them); without Alt, variant 2.  Ctrl
// held at the start keeps the bursts silent.  After every second full pass
// of the text the next variant starts.  The window runs its own loop (so
// that it sees every key), with the owner disabled; Esc, Enter and a close
// end it.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/wingdi.h"
#include "platform/gdi/wingdifont.h"
#include "platform/kernel/clock.h"
#include "platform/resource/libloader.h"
#include "platform/user/dialog.h"
#include "platform/user/resload.h"
#include "platform/user/uidraw.h"
#include "platform/user/userhooks.h"
#include "platform/user/vkeys.h"
#include "platform/user/wincalls.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/splashpriv.h"

#ifndef SPI_SETSCREENSAVEACTIVE
#define SPI_SETSCREENSAVEACTIVE 0x0011
#endif

namespace {

constexpr UINT_PTR kTimer = 1;
// Every tick count in the code is in tenths of a second: the cursor hides after 50 ticks, or 5
// seconds, the text climbs 4 pixels a tick, or 40 a second, and bursts come 30 ticks, or 3
// seconds, apart.
constexpr UINT kTickMs = 100;
constexpr int kHideCursorTicks = 50;
constexpr int kScrollStep = 4;       // pixels per tick
constexpr int kBandLines = 5;
constexpr int kBurstEvery = 30;      // ticks between bursts of their own

struct Particle {
  // The speeds are in pixels per tick and life is the number of ticks left; Step drops a particle
  // once life reaches 0.
  int x, y, dx, dy, life;
  COLORREF colour;
};

struct Sprite {
  int x, y;
  // A slot that isn't flying is neither moved by Step nor drawn by Paint, so its x and y then mean
  // nothing.
  bool flying;
};

// One run's whole state. It lives on the stack of RtRunAboutAnimation, which frees the bitmaps,
// font and cursors held here after the window is gone.
struct Anim {
  HWND window = nullptr;
  bool done = false;
  int variant = 0;
  bool silent = false;
  BOOL saverWasOn = FALSE;
  std::vector<std::string> lines;
  COLORREF background = 0, pen = 0;
  HBITMAP logo = nullptr;
  SIZE logoSize{0, 0};
  HBITMAP sprites[3] = {};
  Sprite spriteState[3] = {};
  int nextSprite = 0;
  HCURSOR drag = nullptr, aim = nullptr;
  HFONT font = nullptr;
  int lineHeight = 16;
  int offset = 0;        // scrolled pixels (variants 0 and 1)
  int passes = 0;
  int bandX = 40, bandY = 40, bandDx = 1, bandDy = 1, speed = 4, bandTop = 0, bandTicks = 0;
  std::vector<Particle> particles;
  int ticks = 0, idle = 0;
  bool cursorHidden = false;
  bool dragging = false;
  POINT dragFrom{0, 0};
  DWORD seed = 1;
  const BYTE* wave = nullptr;
};

// Set for the length of a run: AnimProc finds its state here, and a non-null value turns away a
// second run.
Anim* g_anim = nullptr;

// Gives 0 to n - 1, or 0 when n isn't positive. The result comes from the upper half of the seed
// because the low bits of such a generator repeat after short cycles.
int Random(Anim& a, int n) {
  a.seed = a.seed * 1103515245u + 12345u;
  return n > 0 ? (int)((a.seed >> 16) % (DWORD)n) : 0;
}

SIZE ScreenSize() { return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

// Each handle is cleared as it is deleted, so the calls from StartVariant and from the end of the
// run can't delete one twice.
void FreeImages(Anim& a) {
  if (a.logo) DeleteObject(a.logo);
  a.logo = nullptr;
  for (HBITMAP& b : a.sprites) {
    if (b) DeleteObject(b);
    b = nullptr;
  }
}

// The colours, logo and sprites of the current variant.
void StartVariant(Anim& a, int variant) {
  static const COLORREF kBackground[3] = {RGB(0, 0, 64), RGB(0, 0, 0), RGB(0, 40, 0)};
  static const COLORREF kPen[3] = {RGB(255, 255, 160), RGB(255, 255, 255), RGB(160, 255, 160)};
  // The previous variant's bitmaps go first, since the loads below overwrite their handles.
  // Sprites stay null outside variant 0, and a logo that fails to load leaves a zero size; Paint
  // skips null bitmaps.
  FreeImages(a);
  a.variant = variant;
  a.background = kBackground[variant];
  a.pen = kPen[variant];
  HINSTANCE module = RtResourceInstance();
  a.logo = LoadBitmapA(module, MAKEINTRESOURCEA(kAnimationLogo + variant));
  BITMAP bm{};
  a.logoSize = a.logo && GetObjectA(a.logo, sizeof bm, &bm) ? SIZE{bm.bmWidth, bm.bmHeight} : SIZE{0, 0};
  if (variant == 0)
    for (int i = 0; i < 3; ++i) a.sprites[i] = LoadBitmapA(module, MAKEINTRESOURCEA(kAnimationSprite + i));
  for (Sprite& s : a.spriteState) s = {0, 0, false};
  a.particles.clear();
  a.offset = 0;
  a.bandTop = 0;
}

void Burst(Anim& a, int x, int y) {
  int count = a.variant == 1 ? 20 : 30;
  for (int i = 0; i < count; ++i) {
    // Sideways speed runs from -10 to 10, vertical speed from -14 (up) to 6, and life from 10 to
    // 24 ticks. Colour channels start at 55, so no particle is near black.
    Particle p{x, y, Random(a, 21) - 10, Random(a, 21) - 14, 10 + Random(a, 15),
               RGB(55 + Random(a, 200), 55 + Random(a, 200), 55 + Random(a, 200))};
    a.particles.push_back(p);
  }
  // With SND_ASYNC the sound is read from memory after this call returns, so the bytes must
  // outlast it; they are the module's own resource data, not a copy.
  if (!a.silent && a.wave) sndPlaySoundA(reinterpret_cast<LPCSTR>(a.wave), SND_ASYNC | SND_MEMORY | SND_NODEFAULT);
}

void EndPass(Anim& a) {
  // The count runs on across variants, so passes 2, 4, 6 and so on each move to the next variant,
  // with 2 followed by 0.
  if (++a.passes % 2 == 0) StartVariant(a, (a.variant + 1) % 3);
}

void Step(Anim& a) {
  SIZE screen = ScreenSize();
  ++a.ticks;
  // WM_MOUSEMOVE sets idle back to 0. ShowCursor keeps a counter rather than a switch, so
  // cursorHidden makes sure each hide is matched by exactly one show.
  if (++a.idle >= kHideCursorTicks && !a.cursorHidden) {
    ShowCursor(FALSE);
    a.cursorHidden = true;
  }
  int textHeight = (int)a.lines.size() * a.lineHeight;
  if (a.variant == 2) {
    a.bandX += a.bandDx * a.speed;
    a.bandY += a.bandDy * a.speed;
    int width = screen.cx / 2, height = kBandLines * a.lineHeight;
    // The direction turns when the band crosses an edge, and the clamp below then puts it back
    // inside. Without the clamp, a band dragged to -100 at speed 4 would still be outside on the
    // next tick and turn again, never getting back.
    if (a.bandX < 0 || a.bandX + width > screen.cx) a.bandDx = -a.bandDx;
    if (a.bandY < 0 || a.bandY + height > screen.cy) a.bandDy = -a.bandDy;
    // The inner max keeps the upper bound from falling below 0 when the band is larger than the
    // screen, which std::clamp doesn't allow.
    a.bandX = std::clamp(a.bandX, 0, std::max(0, (int)screen.cx - width));
    a.bandY = std::clamp(a.bandY, 0, std::max(0, (int)screen.cy - height));
    // The band moves on by one line every ten ticks, so 30 lines make a pass of 30 seconds,
    // whatever the band's speed.
    if (++a.bandTicks >= 10) {
      a.bandTicks = 0;
      if (++a.bandTop >= (int)a.lines.size()) {
        a.bandTop = 0;
        EndPass(a);
      }
    }
  } else {
    a.offset += kScrollStep;
    // At offset 0 the first line sits just below the screen; at screen height plus text height the
    // last has left the top. With 1080 pixels and 30 lines of 20, the limit is 1680, passed on
    // tick 421 if nobody drags the text.
    if (a.offset > screen.cy + textHeight) {
      a.offset = 0;
      EndPass(a);
    }
  }
  // The subtraction runs only for flying sprites. A slot is released once its sprite is above -32,
  // well clear of the screen for a height of 16.
  for (Sprite& s : a.spriteState)
    if (s.flying && (s.y -= 8) < -32) s.flying = false;
  for (Particle& p : a.particles) {
    p.x += p.dx;
    p.y += p.dy;
    // Gravity: a particle launched at -14 rises 14 + 13 + ... + 1 = 105 pixels over 14 ticks and
    // then falls, if it lives that long.
    p.dy += 1;
    --p.life;
  }
  a.particles.erase(std::remove_if(a.particles.begin(), a.particles.end(), [](const Particle& p) { return p.life <= 0; }),
                    a.particles.end());
  // Variant 0 gets no bursts. On a 1920 by 1080 screen the centre falls at x 480 to 1439 and y 270
  // to 629.
  if (a.variant != 0 && a.ticks % kBurstEvery == 0)
    Burst(a, screen.cx / 4 + Random(a, std::max(1, (int)screen.cx / 2)), screen.cy / 4 + Random(a, std::max(1, (int)screen.cy / 3)));
}

void Blit(HDC dc, HBITMAP bitmap, int x, int y, SIZE size) {
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(dc, x, y, size.cx, size.cy, memory, 0, 0, SRCCOPY);
  // A bitmap can't be deleted while it is selected into a device context, so the old one goes back
  // in before FreeImages may need to delete this one.
  SelectObject(memory, old);
  DeleteDC(memory);
}

void Paint(Anim& a, HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  HBRUSH back = CreateSolidBrush(a.background);
  // The whole client area is filled on every paint because WM_ERASEBKGND leaves the erasing to
  // this function.
  FillRect(dc, &client, back);
  DeleteObject(back);
  if (a.logo) Blit(dc, a.logo, (client.right - a.logoSize.cx) / 2, 8, a.logoSize);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, a.pen);
  HGDIOBJ oldFont = SelectObject(dc, a.font);
  if (a.variant == 2) {
    RECT band{a.bandX, a.bandY, a.bandX + client.right / 2, a.bandY + kBandLines * a.lineHeight};
    HBRUSH frame = CreateSolidBrush(a.pen);
    FrameRect(dc, &band, frame);
    DeleteObject(frame);
    for (int i = 0; i < kBandLines && !a.lines.empty(); ++i) {
      const std::string& line = a.lines[(size_t)(a.bandTop + i) % a.lines.size()];
      RECT r{band.left, band.top + i * a.lineHeight, band.right, band.top + (i + 1) * a.lineHeight};
      DrawTextA(dc, line.c_str(), (int)line.size(), &r, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
  } else {
    int y = client.bottom - a.offset;
    for (const std::string& line : a.lines) {
      RECT r{0, y, client.right, y + a.lineHeight};
      // Lines wholly above or below the screen are skipped, but y still advances past them.
      if (r.bottom > 0 && r.top < client.bottom)
        DrawTextA(dc, line.c_str(), (int)line.size(), &r, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
      y += a.lineHeight;
    }
  }
  SelectObject(dc, oldFont);
  for (int i = 0; i < 3; ++i)
    if (a.spriteState[i].flying && a.sprites[i]) Blit(dc, a.sprites[i], a.spriteState[i].x, a.spriteState[i].y, {16, 16});
  for (const Particle& p : a.particles) {
    RECT r{p.x, p.y, p.x + 3, p.y + 3};
    HBRUSH b = CreateSolidBrush(p.colour);
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  EndPaint(hwnd, &ps);
}

// Ends the run once, however many keys or messages ask for it. It undoes the system-wide changes
// (screen saver, cursor count) and sets done, which stops the loop in RtRunAboutAnimation; that
// function destroys the window.
void Finish(Anim& a) {
  if (a.done) return;
  a.done = true;
  KillTimer(a.window, kTimer);
  sndPlaySoundA(nullptr, 0);  // stops a burst still playing
  if (a.saverWasOn) SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, TRUE, nullptr, 0);
  if (a.cursorHidden) ShowCursor(TRUE);
  a.cursorHidden = false;
}

void OnKey(Anim& a, UINT vk) {
  if (vk == VK_ESCAPE || vk == VK_RETURN) {
    Finish(a);
    return;
  }
  if (a.variant != 2) return;
  switch (vk) {
    // The arrows set only the direction; the distance per tick is speed, kept from 0 to 20. At 0
    // the band stands still while its lines go on changing.
    case VK_LEFT: a.bandDx = -1; break;
    case VK_RIGHT: a.bandDx = 1; break;
    case VK_UP: a.bandDy = -1; break;
    case VK_DOWN: a.bandDy = 1; break;
    case VK_ADD: a.speed = std::min(a.speed + 1, 20); break;
    case VK_SUBTRACT: a.speed = std::max(a.speed - 1, 0); break;
    default:
      if (vk >= 'A' && vk <= 'Z') {
        for (size_t i = 0; i < a.lines.size(); ++i) {
          // Compares only the first character, in upper case, and takes the first match in text
          // order. When no line qualifies, bandTop stays as it was.
          if (!a.lines[i].empty() && std::toupper((unsigned char)a.lines[i][0]) >= (int)vk) {
            a.bandTop = (int)i;
            break;
          }
        }
      }
  }
}

INT_PTR CALLBACK AnimProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Anim* a = g_anim;
  if (!a) return FALSE;
  switch (message) {
    case WM_INITDIALOG: {
      a->window = hwnd;
      SIZE screen = ScreenSize();
      SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, screen.cx, screen.cy, SWP_NOACTIVATE);
      SetTimer(hwnd, kTimer, kTickMs, nullptr);
      return FALSE;
    }
    case WM_ERASEBKGND:
      // A dialog procedure's TRUE only says the message was handled; the answer itself goes
      // through DWLP_MSGRESULT. Here 1 means the background needs no erasing, which avoids a flash
      // between frames.
      SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, 1);
      return TRUE;
    case WM_PAINT:
      Paint(*a, hwnd);
      return TRUE;
    case WM_TIMER:
      // A timer message already in the queue can arrive after Finish has killed the timer, hence
      // the check of done.
      if (wParam == kTimer && !a->done) {
        Step(*a);
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return TRUE;
    case WM_KEYDOWN:
      OnKey(*a, (UINT)wParam);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) Finish(*a);
      return TRUE;
    case WM_CLOSE:
      Finish(*a);
      return TRUE;
    case WM_SETCURSOR:
      SetCursor(a->dragging ? a->drag : a->aim);
      // The answer 1 stops further cursor handling, which could otherwise replace the one just
      // set.
      SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, 1);
      return TRUE;
    case WM_MOUSEMOVE: {
      a->idle = 0;
      if (a->cursorHidden) {
        ShowCursor(TRUE);
        a->cursorHidden = false;
      }
      if (a->dragging) {
        // The casts to short keep the sign: during capture the pointer can be left of or above the
        // window, and 0xFFFB must read as -5, not 65531.
        POINT p{(short)LOWORD(lParam), (short)HIWORD(lParam)};
        if (a->variant == 2) {
          a->bandX += p.x - a->dragFrom.x;
          a->bandY += p.y - a->dragFrom.y;
        } else {
          // Paint places the text at the bottom edge minus offset, so pulling the pointer down 10
          // pixels takes 10 off offset and the text follows the pointer.
          a->offset = std::max(0, a->offset - (p.y - a->dragFrom.y));
        }
        a->dragFrom = p;
      }
      return TRUE;
    }
    case WM_LBUTTONDOWN:
      a->dragging = true;
      a->dragFrom = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
      SetCapture(hwnd);
      SetCursor(a->drag);
      return TRUE;
    case WM_LBUTTONUP:
      if (a->dragging) ReleaseCapture();
      a->dragging = false;
      return TRUE;
    // Capture can also be lost without a button release, when another window takes it; the drag
    // has to end then too.
    case WM_CAPTURECHANGED:
      a->dragging = false;
      return TRUE;
    case WM_RBUTTONDOWN: {
      int x = (short)LOWORD(lParam), y = (short)HIWORD(lParam);
      if (a->variant == 0) {
        Sprite& s = a->spriteState[a->nextSprite];
        // The sprite starts at the bottom edge, centred on the pointer (half of 16 is 8). Slots
        // are used in turn, so a fourth click reuses the first one even if its sprite is still in
        // flight.
        s = {x - 8, ScreenSize().cy, true};
        a->nextSprite = (a->nextSprite + 1) % 3;
      } else {
        Burst(*a, x, y);
      }
      return TRUE;
    }
  }
  return FALSE;
}

// The result always has at least one line: an empty text gives one empty line, and a newline at
// the very end adds an empty line after it.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

}  // namespace

void RtRunAboutAnimation(HWND owner, const std::string& text) {
  // The loop below dispatches messages, so this function could be entered again while a run is on.
  if (g_anim) return;  // one at a time
  Anim a;
  a.lines = SplitLines(text);
  a.seed = GetTickCount() | 1;
  bool alt = GetKeyState(VK_MENU) < 0, shift = GetKeyState(VK_SHIFT) < 0;
  a.silent = GetKeyState(VK_CONTROL) < 0;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  bool day = now.wHour >= 8 && now.wHour < 18;
  // Without Shift, Alt at 10:00 gives variant 0 and at 20:00 variant 1; with Shift the two trade
  // places.
  int variant = alt ? ((day != shift) ? 0 : 1) : 2;

  HINSTANCE module = RtResourceInstance();
  if (HRSRC found = module ? FindResourceA(module, MAKEINTRESOURCEA(kAnimationSound), RT_RCDATA) : nullptr) {
    if (HGLOBAL loaded = LoadResource(module, found)) a.wave = static_cast<const BYTE*>(LockResource(loaded));
  }
  a.drag = LoadCursorA(module, MAKEINTRESOURCEA(kAnimationDragCursor));
  a.aim = LoadCursorA(module, MAKEINTRESOURCEA(kAnimationAimCursor));
  // The negative height asks for characters 16 pixels high, and the line height of 20 leaves a gap
  // between lines.
  a.font = CreateFontA(-16, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       PROOF_QUALITY, VARIABLE_PITCH | FF_SWISS, "Arial");
  a.lineHeight = 20;
  StartVariant(a, variant);

  // The screen saver stays off while the animation runs.
  if (SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &a.saverWasOn, 0) && a.saverWasOn)
    SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, 0);
  else
    a.saverWasOn = FALSE;

  // Must come before the window is created, because WM_INITDIALOG arrives during that call and
  // AnimProc ignores messages while g_anim is null.
  g_anim = &a;
  HWND hwnd = CreateDialogParamA(module, MAKEINTRESOURCEA(kAnimationTemplate), owner, AnimProc, 0);
  if (hwnd) {
    HWND top = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
    // Only a window that was enabled is disabled and later enabled again; one already disabled by
    // other code stays so.
    bool reenable = top && IsWindowEnabled(top);
    if (reenable) EnableWindow(top, FALSE);
    ShowWindow(hwnd, SW_SHOW);
    SetForegroundWindow(hwnd);
    // Keys go to the focused window, so the dialog itself takes the focus. As the loop never calls
    // IsDialogMessage, arrows, Enter and Esc arrive as plain WM_KEYDOWN.
    SetFocus(hwnd);
    MSG msg;
    while (!a.done) {
      UserModalIdle(nullptr, 0, 0);
      BOOL got = GetMessageA(&msg, nullptr, 0, 0);
      if (got <= 0) {
        Finish(a);
        // Zero means WM_QUIT, which this loop has now consumed; it is posted again so that the
        // outer loop also ends. An error (-1) ends only the animation.
        if (got == 0) PostQuitMessage((int)msg.wParam);
        break;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    // The owner is enabled before the window is destroyed; otherwise Windows would find it
    // disabled and could activate some other window instead.
    if (reenable) EnableWindow(top, TRUE);
    DestroyWindow(hwnd);
  } else {
    Finish(a);
  }
  // Cleared only after DestroyWindow, so messages sent during destruction still find their state.
  g_anim = nullptr;
  FreeImages(a);
  if (a.font) DeleteObject(a.font);
  if (a.drag) DestroyCursor(a.drag);
  if (a.aim) DestroyCursor(a.aim);
}
