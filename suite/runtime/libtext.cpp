// Texts and help requests the library's own dialogs (splash, about box,
// system information) share.
#include <string>

#include "platform/resource/libloader.h"
#include "platform/user/wincalls.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "suite/runtime/dlgutil.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/splashpriv.h"

// Loads string resources, joins runs of consecutive ids into one text and routes a dialog's help
// messages to the help functions; the buffer cuts each text at 1023 characters.
std::string RtLoadModuleText(HINSTANCE module, UINT id, bool* found) {
  char buffer[1024];
  int n = id ? LoadStringA(module, id, buffer, sizeof buffer) : 0;
  if (found) *found = n > 0;
  return n > 0 ? std::string(buffer, n) : std::string();
}

// Missing or empty strings add no separator: ids 10 to 12 without 11 give text 10, separator, text
// 12.
std::string RtJoinTextList(HINSTANCE module, UINT first, UINT count, const char* separator, bool breakEndsJoin) {
  std::string out;
  for (UINT i = 0; i < count; ++i) {
    bool found = false;
    std::string s = RtLoadModuleText(module, first + i, &found);
    if (!found) continue;
    // A text that ends in a line break already separates itself from the next.
    bool afterBreak = breakEndsJoin && !out.empty() && (out.back() == '\n' || out.back() == '\r');
    if (!out.empty() && !afterBreak) out += separator;
    out += s;
  }
  return out;
}

// For other messages *result stays unset, so callers may read it only after true.
bool RtAnswerDialogHelp(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, int tableId, INT_PTR* result) {
  if (message != WM_HELP && message != WM_CONTEXTMENU) return false;
  char file[MAX_PATH] = {};
  RtGetHelpFilePath(file, sizeof file);
  // WM_HELP carries a HELPINFO pointer in lParam, WM_CONTEXTMENU the clicked window in wParam.
  if (message == WM_HELP)
    *result = RtHelpOnWmHelp(RtResourceInstance(), file, dialog, reinterpret_cast<const HELPINFO*>(lParam), tableId);
  else
    *result = RtHelpOnContextMenu(RtResourceInstance(), file, reinterpret_cast<HWND>(wParam), lParam, tableId);
  return true;
}
