// What the scene tests that show alerts share: a headless window made the
// shell's scene frame (so that alerts and error boxes have an owner and are
// recorded), the texts of the boxes shown so far, and texts of the resource
// library as strings.
#pragma once

#include <string>
#include <vector>

#include "mac/resources.h"
#include "mac/shellhooks.h"
#include "platform/user/headless.h"
#include "platform/user/winuser.h"

namespace scenetest {

// The window the shell hooks answer as the scene frame; null when none.
inline HWND& SceneFrame() {
  static HWND frame = nullptr;
  return frame;
}

// Makes a window of the named class the scene frame; false when it cannot
// be made.
inline bool OpenSceneFrame(const char* className) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = className;
  RegisterClassA(&wc);  // already registered by an earlier test: fine
  SceneFrame() = CreateWindowExA(0, className, "scene", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                                 nullptr, nullptr);
  if (!SceneFrame()) return false;
  TbShellHooks hooks = {};
  hooks.sceneFrameWindow = [] { return SceneFrame(); };
  TbSetShellHooks(&hooks);
  return true;
}

inline void CloseSceneFrame() {
  TbSetShellHooks(nullptr);
  if (SceneFrame()) DestroyWindow(SceneFrame());
  SceneFrame() = nullptr;
}

// Texts of the message boxes shown so far.
inline std::vector<std::string> MessageBoxTexts() {
  std::vector<std::string> out;
  for (const HeadlessMessageBox& b : HeadlessMessageBoxes()) out.push_back(b.text);
  return out;
}

inline std::string LoadedText(int32_t number) {
  Str255 s;
  TbGetString(number, s);
  return std::string((const char*)s + 1, s[0]);
}

}  // namespace scenetest
