// A window that records the WM_COMMAND values it gets, for the commands a
// bar's tools send to their command window.
#pragma once

#include <string>
#include <vector>

#include "platform/user/winuser.h"

inline std::vector<WPARAM>& RecordedCommands() {
  static std::vector<WPARAM> seen;
  return seen;
}

// The status texts sent with WM_SETMESSAGESTRING (0x0362): the text, or
// "#<id>" for a string id.
inline std::vector<std::string>& RecordedPrompts() {
  static std::vector<std::string> seen;
  return seen;
}

inline LRESULT CALLBACK RecorderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) RecordedCommands().push_back(wParam);
  if (message == 0x0362)
    RecordedPrompts().push_back(lParam ? std::string(reinterpret_cast<const char*>(lParam))
                                       : "#" + std::to_string(wParam));
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// A hidden popup of the recorder class (registered on first use after each
// reset of the window system).
inline HWND MakeRecorder() {
  RecordedCommands().clear();
  RecordedPrompts().clear();
  WNDCLASSA wc{};
  wc.lpfnWndProc = RecorderProc;
  wc.lpszClassName = "TbRecorder";
  RegisterClassA(&wc);
  return CreateWindowExA(0, "TbRecorder", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}
