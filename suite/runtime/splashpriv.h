// What the about box, its animation and the system information share.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/windef.h"

// The space free to this user, in KB, of the file system holding the path (its nearest
// existing folder; null: the current folder), taken in 64 bits and capped at
// 4294967295; 0 when it cannot be read.  *letter (may be null) gets the
// path's first character.
DWORD RtFreeKilobytes(LPCSTR path, char* letter);
// A size in KB as a person reads it: "226 GB", "3.4 GB", "512 MB".
std::string RtReadableKilobytes(uint64_t kb);

// Runs the full-screen animation over the owner with the unscrambled text
// (lines joined by '\n') until OK, Cancel or Esc.
void RtRunAboutAnimation(HWND owner, const std::string& text);

// The resource numbers the about box and its animation use.
constexpr int kAboutTemplate = 0x5021;
constexpr int kAnimationTemplate = 0x5020;
constexpr int kAnimationTextBlock = 0x5001;  // RT_RCDATA
constexpr int kAnimationSound = 0x5000;      // RT_RCDATA, a WAVE
constexpr int kAnimationLogo = 0x5000;       // + variant
constexpr int kAnimationSprite = 0x5010;     // to 0x5012
constexpr int kAnimationDragCursor = 0x5000;
constexpr int kAnimationAimCursor = 0x5001;
constexpr int kSysInfoTemplate = 0x5060;

// Unscrambles the animation's text block: a 32-bit length, a 32-bit
// checksum (FNV-1a of the plain bytes), then the bytes, each XORed with a
// running key (0xA7, then key * 29 + 0x3B, modulo 256).  False when the
// block is cut short or the checksum does not match.
bool RtUnscrambleText(const BYTE* block, size_t size, std::string* text);

// A text of the module by number; empty (and *found false) when it is
// missing or the number is 0.
std::string RtLoadModuleText(HINSTANCE module, UINT id, bool* found = nullptr);
// The texts first .. first + count - 1 that exist, joined by the separator;
// with breakEndsJoin no separator follows a text that ends with a line
// break.
std::string RtJoinTextList(HINSTANCE module, UINT first, UINT count, const char* separator, bool breakEndsJoin);
// The library dialogs' help requests: WM_HELP and WM_CONTEXTMENU answered
// from the help table of the dialog's template with the application's help
// file.  False for any other message.
bool RtAnswerDialogHelp(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, int tableId, INT_PTR* result);
