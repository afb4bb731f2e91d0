// A fresh window system for every test, and a window procedure that records
// the messages it gets.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/clock.h"
#include "platform/user/headless.h"
#include "platform/user/winuser.h"

struct Seen {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// The messages recorded by RecordingProc, oldest first.
std::vector<Seen>& Log();
// Message numbers of the log (optionally only those of one window).
std::vector<UINT> Messages(HWND only = nullptr);
// Records the message, then handles it as DefWindowProcA does.
LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

class UserTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Registers a class of RecordingProc with the style and a white brush.
  void Register(const char* name, UINT style = 0, int windowExtra = 0);
  HWND TopLevel(DWORD style = WS_POPUP | WS_VISIBLE, int x = 100, int y = 50, int width = 200, int height = 150,
                const char* cls = "Rec");
  HWND Child(HWND parent, int id, int x, int y, int width, int height, DWORD style = WS_CHILD | WS_VISIBLE,
             const char* cls = "Rec");
  // Runs every waiting message through the loop (PeekMessage, Translate,
  // Dispatch) until none is left.
  void Pump();
  // The pixel of the window's backing surface at (x, y) of the window.
  COLORREF PixelAt(HWND hwnd, int x, int y);
};
