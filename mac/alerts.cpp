// Alerts and the error box over the platform's message boxes.
#include "mac/alerts.h"

#include <cstdio>
#include <cstring>

#include "mac/resources.h"
#include "mac/shellhooks.h"
#include "platform/user/winuser.h"

namespace {

// A Str255 as a zero-terminated text.
void ToC(ConstStr255Param s, char out[256]) {
  // s[0] is the length byte and the characters start at s + 1. A length is at most 255, so the
  // zero written after them still fits in out.
  std::memcpy(out, s + 1, s[0]);
  out[s[0]] = 0;
}

}  // namespace

int16_t OkCancelAlert(int32_t number, int16_t buttons, int32_t owner) {
  Str255 s;
  char text[256];
  TbGetString(number, s);
  if (s[0] == 0)
    std::snprintf(text, sizeof text, "Undefined error #%d.\nThe strings to be mapped are in OkCancel", (int)number);
  else
    ToC(s, text);
  char caption[256];
  TbGetString(kTxtAppTitle, s);
  ToC(s, caption);
  HWND window = owner == kAlertOwnerShop ? TbShopFrameWindow() : TbSceneFrameWindow();
  // Going through uint16_t keeps a code with its top bit set from being sign-extended: 0x8000
  // stays 0x8000 instead of turning into 0xFFFF8000.
  int answer = MessageBoxA(window, text, caption, (UINT)(uint16_t)buttons);
  // MessageBoxA answers 0 when it fails, so a failed box and Cancel look the same to the caller.
  return answer == IDCANCEL ? 0 : (int16_t)answer;
}

void TbErrorBox(int32_t number) {
  Str255 s;
  char text[256], caption[256];
  TbGetString(number, s);
  if (s[0] == 0) return;
  ToC(s, text);
  TbGetString(kTxtAppTitle, s);
  // Unlike OkCancelAlert, a missing title suppresses the box here.
  if (s[0] == 0) return;
  ToC(s, caption);
  HWND frame = TbSceneFrameWindow();
  if (!frame) return;
  MessageBoxA(frame, text, caption, MB_OK | MB_ICONERROR);
}

void TbErrorTextBox(const char* text) {
  if (!text || !*text) return;
  HWND shop = TbShopFrameWindow();
  // A Shop frame that exists but is hidden does not own the box; the scene frame takes it.
  HWND owner = shop && IsWindowVisible(shop) ? shop : TbSceneFrameWindow();
  if (!owner) return;
  Str255 s;
  char caption[256];
  TbGetString(kTxtAppTitle, s);
  ToC(s, caption);
  MessageBoxA(owner, text, caption, MB_OK | MB_ICONERROR);
}
