// Controls on a recording parent window, driven by scripted input.
#pragma once

#include <string>
#include <vector>

#include "platform/gdi/wingdi.h"
#include "platform/user/controls.h"
#include "tests/platform/user/fixture.h"

class ControlTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    parent = TopLevel(WS_POPUP | WS_VISIBLE, 100, 100, 300, 240);
    Pump();
  }
  HWND Make(const char* cls, DWORD style, int x, int y, int width, int height, const char* text = "", int id = 7) {
    HWND hwnd = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    Pump();
    return hwnd;
  }
  std::string Text(HWND hwnd) {
    char buffer[512] = {};
    GetWindowTextA(hwnd, buffer, sizeof buffer);
    return buffer;
  }
  // WM_COMMAND notification codes the parent got from the control.
  std::vector<int> Notes(HWND control) {
    std::vector<int> out;
    for (const Seen& s : Log())
      if (s.hwnd == parent && s.message == WM_COMMAND && HWND(s.lParam) == control) out.push_back(HIWORD(s.wParam));
    return out;
  }
  // Screen point of a control's client point.
  POINT At(HWND hwnd, int x, int y) {
    POINT p{x, y};
    ClientToScreen(hwnd, &p);
    return p;
  }
  // The backing surface's pixel at a client point of the window.
  COLORREF ClientPixel(HWND hwnd, int x, int y) {
    RECT w;
    GetWindowRect(hwnd, &w);
    POINT p = At(hwnd, x, y);
    return PixelAt(hwnd, p.x - w.left, p.y - w.top);
  }
  void Click(HWND hwnd, int x, int y) {
    POINT p = At(hwnd, x, y);
    HeadlessClick(p.x, p.y);
    Pump();
  }
  // Presses the key with the modifiers held (VK_SHIFT, VK_CONTROL).
  void Key(UINT vk, std::vector<UINT> modifiers = {}) {
    for (UINT m : modifiers) HeadlessKeyDown(m);
    HeadlessKeyPress(vk);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) HeadlessKeyUp(*it);
    Pump();
  }
  void Type(const char* text) {
    HeadlessTypeText(text);
    Pump();
  }
  HWND parent = nullptr;
};
