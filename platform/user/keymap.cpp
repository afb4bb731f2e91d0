// The built-in US keyboard layout.
#include "platform/user/keymap.h"

#include "platform/user/winuser.h"

namespace {

// Answers, from fixed tables, how virtual keys, scan codes and characters relate. KeyScanCode
// computes the codes of letters, digits and F1 to F10 and looks the others up; KeyFromScanCode
// inverts it by trying keys in turn. KeyToChar and CharToKey go between a key with its modifiers
// and a character, sharing the punctuation and shifted-digit tables. The two Win32 entry points at
// the end only repack those answers. Nothing here is changed at run time, so the order of calls
// does not matter.
struct OemKey {
  UINT vk;
  char normal;
  char shifted;
};

const OemKey kOemKeys[] = {
    {VK_OEM_1, ';', ':'},      {VK_OEM_PLUS, '=', '+'},  {VK_OEM_COMMA, ',', '<'}, {VK_OEM_MINUS, '-', '_'},
    {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},     {VK_OEM_3, '`', '~'},     {VK_OEM_4, '[', '{'},
    {VK_OEM_5, '\\', '|'},     {VK_OEM_6, ']', '}'},     {VK_OEM_7, '\'', '"'},
};

// Indexed by the digit, so ')' comes first for 0. KeyToChar reads it by index and CharToKey
// searches it, taking the position as the digit.
const char kShiftedDigits[] = ")!@#$%^&*(";

struct ScanKey {
  UINT vk;
  UINT scan;
};

// Looked up by key, so several keys may share a code: VK_HOME and VK_NUMPAD7 are both 0x47.
const ScanKey kScanKeys[] = {
    {VK_ESCAPE, 0x01},    {VK_OEM_MINUS, 0x0C}, {VK_OEM_PLUS, 0x0D},   {VK_BACK, 0x0E},     {VK_TAB, 0x0F},
    {VK_OEM_4, 0x1A},     {VK_OEM_6, 0x1B},     {VK_RETURN, 0x1C},     {VK_CONTROL, 0x1D},  {VK_LCONTROL, 0x1D},
    {VK_RCONTROL, 0x1D},  {VK_OEM_1, 0x27},     {VK_OEM_7, 0x28},      {VK_OEM_3, 0x29},    {VK_SHIFT, 0x2A},
    {VK_LSHIFT, 0x2A},    {VK_OEM_5, 0x2B},     {VK_OEM_COMMA, 0x33},  {VK_OEM_PERIOD, 0x34}, {VK_OEM_2, 0x35},
    {VK_RSHIFT, 0x36},    {VK_MULTIPLY, 0x37},  {VK_MENU, 0x38},       {VK_LMENU, 0x38},    {VK_RMENU, 0x38},
    {VK_SPACE, 0x39},     {VK_CAPITAL, 0x3A},   {VK_NUMLOCK, 0x45},    {VK_SCROLL, 0x46},   {VK_HOME, 0x47},
    {VK_UP, 0x48},        {VK_PRIOR, 0x49},     {VK_SUBTRACT, 0x4A},   {VK_LEFT, 0x4B},     {VK_CLEAR, 0x4C},
    {VK_RIGHT, 0x4D},     {VK_ADD, 0x4E},       {VK_END, 0x4F},        {VK_DOWN, 0x50},     {VK_NEXT, 0x51},
    {VK_INSERT, 0x52},    {VK_DELETE, 0x53},    {VK_F11, 0x57},        {VK_F12, 0x58},      {VK_DIVIDE, 0x35},
    {VK_NUMPAD7, 0x47},   {VK_NUMPAD8, 0x48},   {VK_NUMPAD9, 0x49},    {VK_NUMPAD4, 0x4B},  {VK_NUMPAD5, 0x4C},
    {VK_NUMPAD6, 0x4D},   {VK_NUMPAD1, 0x4F},   {VK_NUMPAD2, 0x50},    {VK_NUMPAD3, 0x51},  {VK_NUMPAD0, 0x52},
    {VK_DECIMAL, 0x53},   {VK_LWIN, 0x5B},      {VK_RWIN, 0x5C},       {VK_APPS, 0x5D},
};

// Zeros end the rows. Codes run on without gaps inside a row, so the code of its first letter is
// enough.
const char kLetterRows[] = "QWERTYUIOP\0ASDFGHJKL\0ZXCVBNM";
const UINT kLetterRowScan[] = {0x10, 0x1E, 0x2C};

}  // namespace

UINT KeyScanCode(UINT vk) {
  if (vk >= 'A' && vk <= 'Z') {
    int row = 0, col = 0;
    // The - 1 leaves out the literal's own closing zero, which would otherwise count as one more
    // row end.
    for (size_t i = 0; i < sizeof(kLetterRows) - 1; ++i) {
      if (kLetterRows[i] == 0) {
        ++row;
        col = 0;
        continue;
      }
      // 'S' is found at row 1, column 1, which gives 0x1E + 1 = 0x1F.
      if (UINT(kLetterRows[i]) == vk) return kLetterRowScan[row] + UINT(col);
      ++col;
    }
  }
  if (vk >= '1' && vk <= '9') return 2 + (vk - '1');
  // 0 follows 9 on the keyboard: '1' to '9' give 2 to 10, then '0' gives 11.
  if (vk == '0') return 11;
  if (vk >= VK_F1 && vk <= VK_F10) return 0x3B + (vk - VK_F1);
  for (const ScanKey& k : kScanKeys)
    if (k.vk == vk) return k.scan;
  return 0;
}

UINT KeyFromScanCode(UINT scan) {
  // Where keys share a code the lowest virtual key wins: 0x1D gives VK_CONTROL, not VK_LCONTROL or
  // VK_RCONTROL.
  for (UINT vk = 1; vk < 256; ++vk)
    if (KeyScanCode(vk) == scan) return vk;
  return 0;
}

// The flag separates keys with the same scan code, such as VK_RCONTROL from VK_LCONTROL.
bool KeyIsExtended(UINT vk) {
  switch (vk) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_INSERT:
    case VK_DELETE:
    case VK_DIVIDE:
    case VK_RCONTROL:
    case VK_RMENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_APPS:
      return true;
  }
  return false;
}

int KeyToChar(UINT vk, bool shift, bool capsLock, bool ctrl, bool alt) {
  // Tested before Ctrl alone, so that Ctrl+Alt+C types nothing instead of control code 3.
  if (ctrl && alt) return -1;
  if (vk >= 'A' && vk <= 'Z') {
    if (ctrl) return int(vk - 'A' + 1);
    // Shift and Caps Lock cancel out for letters. Digits and punctuation below look at Shift
    // alone.
    return (shift != capsLock) ? int(vk) : int(vk - 'A' + 'a');
  }
  // Returns in every case, so a key with Ctrl held never falls through to its plain character.
  if (ctrl) {
    switch (vk) {
      case VK_OEM_4: return 27;
      case VK_OEM_5: return 28;
      case VK_OEM_6: return 29;
      case VK_RETURN: return 10;
      case VK_BACK: return 127;
      case VK_SPACE: return ' ';
      case VK_ESCAPE: return 27;
    }
    return -1;
  }
  if (vk >= '0' && vk <= '9') return shift ? kShiftedDigits[vk - '0'] : int(vk);
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return int('0' + (vk - VK_NUMPAD0));
  switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_BACK: return 8;
    case VK_TAB: return 9;
    case VK_ESCAPE: return 27;
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
  }
  for (const OemKey& k : kOemKeys)
    if (k.vk == vk) return shift ? k.shifted : k.normal;
  return -1;
}

bool CharToKey(unsigned char ch, UINT* vk, bool* shift, bool* ctrl) {
  *shift = *ctrl = false;
  if (ch >= 'a' && ch <= 'z') {
    *vk = UINT(ch - 'a' + 'A');
    return true;
  }
  if (ch >= 'A' && ch <= 'Z') {
    *vk = ch;
    *shift = true;
    return true;
  }
  if (ch >= '0' && ch <= '9') {
    *vk = ch;
    return true;
  }
  // '*' is found here as Shift+8, so the numeric pad's VK_MULTIPLY is never the answer.
  for (int d = 0; d < 10; ++d) {
    if (kShiftedDigits[d] == ch) {
      *vk = UINT('0' + d);
      *shift = true;
      return true;
    }
  }
  for (const OemKey& k : kOemKeys) {
    if (k.normal == ch || k.shifted == ch) {
      *vk = k.vk;
      *shift = k.shifted == ch;
      return true;
    }
  }
  // Has to precede the control-code range: 8, 9, 10 and 13 also lie in 1 to 26 and would come out
  // as Ctrl+H, I, J and M.
  switch (ch) {
    case ' ': *vk = VK_SPACE; return true;
    case '\r': *vk = VK_RETURN; return true;
    case '\n': *vk = VK_RETURN; *ctrl = true; return true;
    case '\t': *vk = VK_TAB; return true;
    case 8: *vk = VK_BACK; return true;
    case 27: *vk = VK_ESCAPE; return true;
  }
  if (ch >= 1 && ch <= 26) {
    *vk = UINT('A' + ch - 1);
    *ctrl = true;
    return true;
  }
  return false;
}

SHORT VkKeyScanA(CHAR c) {
  UINT vk;
  bool shift, ctrl;
  if (!CharToKey((unsigned char)c, &vk, &shift, &ctrl)) return -1;
  // The key is in the low byte and the shift state in the high one: 'A' gives 0x141, '\n' gives
  // 0x20D.
  return SHORT(vk | (shift ? 0x100 : 0) | (ctrl ? 0x200 : 0));
}

UINT MapVirtualKeyA(UINT code, UINT mapType) {
  switch (mapType) {
    case MAPVK_VK_TO_VSC: return KeyScanCode(code);
    case MAPVK_VSC_TO_VK: return KeyFromScanCode(code);
    case MAPVK_VK_TO_CHAR: {
      int ch = KeyToChar(code, false, false, false, false);
      if (ch < 0) return 0;
      // The unshifted character of a letter key is lower case, but this mapping reports capitals:
      // 'a' (97) becomes 65.
      return (ch >= 'a' && ch <= 'z') ? UINT(ch - 32) : UINT(ch);
    }
  }
  return 0;
}
