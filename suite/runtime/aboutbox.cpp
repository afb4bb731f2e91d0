// The about box: dialog 0x5021 filled from the application's record, its
// multi-line texts sized to fit with the controls below moved along, and
// the two hidden ways out of it (the application's callback and the
// animation).

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/wingdi.h"
#include "platform/gdi/wingdifont.h"
#include "platform/kernel/hostfacts.h"
#include "platform/kernel/lstr.h"
#include "platform/kernel/sysinfo.h"
#include "platform/resource/libloader.h"
#include "platform/user/dialog.h"
#include "platform/user/resload.h"
#include "platform/user/uidraw.h"
#include "platform/user/wincalls.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "suite/runtime/config.h"
#include "suite/runtime/dlgutil.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/splash.h"
#include "suite/runtime/splashpriv.h"
#include "suite/runtime/uires.h"

namespace {

constexpr int kIdIcon = 100, kIdMark = 101, kIdName = 102, kIdNotice = 103, kIdListA = 104, kIdListB = 105;
constexpr int kId107 = 107, kId108 = 108, kIdFreeSpace = 109, kIdSysInfo = 110;
constexpr INT_PTR kResultCallback = 100, kResultAnimation = 101;

struct AboutState {
  const AboutInfo* info = nullptr;
  BOOL look3d = FALSE;
  HICON icon = nullptr;
  std::string animationText;  // unscrambled when the box closes with 101
};

// A child's rectangle in the dialog's client coordinates.
RECT ChildRect(HWND dialog, HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Moves every child whose top lies at or below y (other than `except`) by
// dy, and makes the dialog dy taller.
void ShiftBelow(HWND dialog, HWND except, int y, int dy) {
  if (dy == 0) return;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (c == except) continue;
    RECT r = ChildRect(dialog, c);
    if (r.top >= y) SetWindowPos(c, nullptr, r.left, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  RECT w;
  GetWindowRect(dialog, &w);
  SetWindowPos(dialog, nullptr, 0, 0, w.right - w.left, w.bottom - w.top + dy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The size of the text in the control's font, word-wrapped in `wrap`
// pixels (0: on one line).
SIZE TextSize(HWND control, const std::string& text, int wrap) {
  HDC dc = GetDC(control);
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  RECT r{0, 0, wrap, 0};
  UINT flags = DT_CALCRECT | DT_NOPREFIX | (wrap > 0 ? DT_WORDBREAK : DT_SINGLELINE);
  DrawTextA(dc, text.empty() ? " " : text.c_str(), text.empty() ? 1 : (int)text.size(), &r, flags);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  if (old) SelectObject(dc, old);
  ReleaseDC(control, dc);
  SIZE size{r.right - r.left, r.bottom - r.top};
  if (text.empty()) size.cx = 0;
  return size;
}

// Sets a text control's text; when the text takes more than one line the
// control takes the text's height and what lies below moves with it.
void SetSizedText(HWND dialog, int id, const std::string& text) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) return;
  SetWindowTextA(c, text.c_str());
  RECT r = ChildRect(dialog, c);
  SIZE one = TextSize(c, "X", 0);
  SIZE size = TextSize(c, text, r.right - r.left);
  if (size.cy <= one.cy) return;
  int dy = size.cy - (r.bottom - r.top);
  SetWindowPos(c, nullptr, 0, 0, r.right - r.left, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ShiftBelow(dialog, c, r.bottom, dy);
}

// Hides a control and closes its place: what lies below moves up by the
// distance from its top to the top of the next control below it (its own
// height when nothing lies below).
void HideAndClose(HWND dialog, int id) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) return;
  RECT r = ChildRect(dialog, c);
  int next = r.bottom;
  bool found = false;
  for (HWND o = GetWindow(dialog, GW_CHILD); o; o = GetWindow(o, GW_HWNDNEXT)) {
    if (o == c) continue;
    RECT q = ChildRect(dialog, o);
    if (q.top >= r.bottom && (!found || q.top < next)) {
      next = q.top;
      found = true;
    }
  }
  ShowWindow(c, SW_HIDE);
  ShiftBelow(dialog, c, r.bottom, -(next - r.top));
}

}  // namespace

std::string RtReadableKilobytes(uint64_t kb) {
  char text[64];
  const double mb = double(kb) / 1024.0, gb = mb / 1024.0, tb = gb / 1024.0;
  if (tb >= 1.0) std::snprintf(text, sizeof text, "%.1f TB", tb);
  else if (gb >= 10.0) std::snprintf(text, sizeof text, "%.0f GB", gb);
  else if (gb >= 1.0) std::snprintf(text, sizeof text, "%.1f GB", gb);
  else if (mb >= 1.0) std::snprintf(text, sizeof text, "%.0f MB", mb);
  else std::snprintf(text, sizeof text, "%llu KB", (unsigned long long)kb);
  return text;
}

std::string RtAboutSystemText() {
  const HostFacts host = PlatReadHostFacts();
  std::string text;
  if (!host.kernel.empty()) text = host.kernel + " (" + host.machine + ")";
  if (host.totalMemory) {
    if (!text.empty()) text += "\r\n";
    text += "Memory: " + RtReadableKilobytes(host.availableMemory / 1024) + " free of " +
            RtReadableKilobytes(host.totalMemory / 1024);
  }
  return text;
}

namespace {

void Notify(HWND owner, HWND dialog, LPARAM value) {
  if (owner) SendMessageA(owner, WM_RT_DIALOGNOTIFY, reinterpret_cast<WPARAM>(dialog), value);
}

void Init(HWND dialog, AboutState* st) {
  const AboutInfo& in = *st->info;
  HINSTANCE strings = in.stringModule;
  // 1. Font, 3D look, the opening notice.
  st->look3d = CfgGet3DLook();
  UiSetDialogFont(dialog, RtResourceInstance(), st->look3d);
  Notify(in.owner, dialog, in.value);

  // 2. The caption: the template's title as a format of the product name.
  char format[1024] = {}, caption[1024] = {};
  GetWindowTextA(dialog, format, sizeof format);
  std::string product = RtLoadModuleText(strings, in.productName);
  wsprintfA(caption, format, product.c_str());
  SetWindowTextA(dialog, caption);

  // 3. Icon and the two fixed lines.
  if (in.iconModule || in.iconId) {
    st->icon = LoadIconA(in.iconModule, MAKEINTRESOURCEA(in.iconId));
    if (st->icon) SendDlgItemMessageA(dialog, kIdIcon, STM_SETICON, reinterpret_cast<WPARAM>(st->icon), 0);
  }
  SetDlgItemTextA(dialog, kIdName, RtLoadModuleText(strings, in.string102).c_str());
  bool found = false;
  std::string notice = RtLoadModuleText(strings, in.string103, &found);
  if (!found) notice = RtLoadModuleText(strings, in.string103Fallback);
  SetDlgItemTextA(dialog, kIdNotice, notice.c_str());

  // 4. The lists: A one string a line, B a paragraph (hidden when empty).
  SetSizedText(dialog, kIdListA, RtJoinTextList(strings, in.listAFirst, in.listACount, "\r\n", false));
  std::string listB = RtJoinTextList(strings, in.listBFirst, in.listBCount, " ", false);
  if (listB.empty()) HideAndClose(dialog, kIdListB);
  else SetSizedText(dialog, kIdListB, listB);

  // 5. 107 on one line, centred; 108 the record's text.
  std::string line = RtLoadModuleText(strings, in.string107, &found);
  if (HWND c = GetDlgItem(dialog, kId107)) {
    if (!found) {
      // No empty band where the line would be: what lies below moves up.
      HideAndClose(dialog, kId107);
    } else {
      SetWindowTextA(c, line.c_str());
      RECT r = ChildRect(dialog, c), client;
      GetClientRect(dialog, &client);
      int width = TextSize(c, line, 0).cx + 10;
      SetWindowPos(c, nullptr, (client.right - width) / 2, r.top, width, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  if (in.text108 && in.text108[0]) SetSizedText(dialog, kId108, in.text108);
  else HideAndClose(dialog, kId108);

  // 6. The free space of the disk that holds the record's path, as a
  // person reads it.
  char letter = 0;
  DWORD kb = RtFreeKilobytes(in.freeSpacePath, &letter);
  GetDlgItemTextA(dialog, kIdFreeSpace, format, sizeof format);
  wsprintfA(caption, format, RtReadableKilobytes(kb).c_str());
  SetDlgItemTextA(dialog, kIdFreeSpace, caption);

  // 7. Centred on the owner.
  RtCenterWindowOn(dialog, in.owner);
}

// Unscrambles the animation's text from the resource library.
bool LoadAnimationText(std::string* text) { return RtAboutLoadText(text); }

// The record sits in the window long 8 (DWLP_USER), where callers look for
// it; the box's own state in a window property.
constexpr const char* kStateProperty = "RtAboutState";

INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* st = static_cast<AboutState*>(GetPropA(dialog, kStateProperty));
  switch (message) {
    case WM_INITDIALOG:
      st = reinterpret_cast<AboutState*>(lParam);
      SetPropA(dialog, kStateProperty, st);
      SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(st->info));
      Init(dialog, st);
      // The focus starts on OK, the default button, so that Return closes
      // the box (the first tab stop is System Info..., which Return would
      // press).
      if (HWND ok = GetDlgItem(dialog, IDOK)) {
        SetFocus(ok);
        return FALSE;
      }
      return TRUE;
    case WM_COMMAND: {
      int id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == IDOK || id == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      if (id == kIdSysInfo && code == BN_CLICKED) {
        RtSysInfoDialog(dialog, st->look3d, st->info->value);
        return TRUE;
      }
      if ((id == kIdIcon || id == kIdMark) && code == STN_DBLCLK) {
        if (id == kIdIcon && st->info->callback) {
          EndDialog(dialog, kResultCallback);
        } else if (LoadAnimationText(&st->animationText)) {
          EndDialog(dialog, kResultAnimation);
        }
        return TRUE;
      }
      return FALSE;
    }
    case WM_HELP:
    case WM_CONTEXTMENU: {
      INT_PTR answer = 0;
      RtAnswerDialogHelp(dialog, message, wParam, lParam, kAboutTemplate, &answer);
      return answer;
    }
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORMSGBOX:
      return reinterpret_cast<INT_PTR>(UiCtlColor3d(message, wParam, lParam, st ? st->look3d : FALSE));
    case WM_DESTROY:
      if (st) {
        if (st->icon) DestroyIcon(st->icon);
        st->icon = nullptr;
        Notify(st->info->owner, dialog, 0);
        RemovePropA(dialog, kStateProperty);
      }
      return FALSE;
  }
  return FALSE;
}

}  // namespace

bool RtUnscrambleText(const BYTE* block, size_t size, std::string* text) {
  if (!block || size < 8 || !text) return false;
  auto word = [&](size_t at) {
    return (DWORD)block[at] | (DWORD)block[at + 1] << 8 | (DWORD)block[at + 2] << 16 | (DWORD)block[at + 3] << 24;
  };
  DWORD length = word(0), checksum = word(4);
  if (length > size - 8) return false;
  std::string plain(length, '\0');
  BYTE key = 0xA7;
  DWORD hash = 0x811C9DC5u;
  for (DWORD i = 0; i < length; ++i) {
    BYTE c = block[8 + i] ^ key;
    key = (BYTE)(key * 29 + 0x3B);
    plain[i] = (char)c;
    hash = (hash ^ c) * 0x01000193u;
  }
  if (hash != checksum) return false;
  *text = std::move(plain);
  return true;
}

bool RtAboutLoadText(std::string* text) {
  HINSTANCE module = RtResourceInstance();
  HRSRC found = module ? FindResourceA(module, MAKEINTRESOURCEA(kAnimationTextBlock), RT_RCDATA) : nullptr;
  if (!found) return false;
  HGLOBAL loaded = LoadResource(module, found);
  const BYTE* bytes = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
  return RtUnscrambleText(bytes, SizeofResource(module, found), text);
}

BOOL RtShowAboutBox(const AboutInfo* info) {
  if (!info) return 1;
  AboutState st;
  st.info = info;
  INT_PTR result = DialogBoxParamA(RtResourceInstance(), MAKEINTRESOURCEA(kAboutTemplate), info->owner, AboutProc,
                                   reinterpret_cast<LPARAM>(&st));
  if (result == kResultCallback && info->callback) info->callback();
  else if (result == kResultAnimation) RtRunAboutAnimation(info->owner, st.animationText);
  return 1;
}
