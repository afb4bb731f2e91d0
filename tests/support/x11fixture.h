// The fixture of the tests that show windows of this process through the
// X11 presenter on the test display (KINRA_TEST_DISPLAY; skipped without
// one): the display's lock, a fresh window system with the presenter open,
// and a second connection, `peer`, that plays the other clients and the
// user (XTest input, the server's pixels of a window).
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "platform/user/winuser.h"
#include "tests/support/x11peer.h"

class X11PresenterTest : public ::testing::Test {
 protected:
  // A test's own SetUp calls this first and returns when the test is
  // skipped or has failed (IsSkipped(), HasFatalFailure()).
  void SetUp() override;
  // After the windows are gone: no X error may have been noted.
  void TearDown() override;

  // Runs the loop (the display's events, then every message; a dialog's
  // through IsDialogMessage) until `done` holds or `ms` of real time pass;
  // whether it held.  A null `done` just runs the loop for `ms`.
  bool PumpUntil(const std::function<bool()>& done, int ms = x11test::kWait) { return PumpUntil(nullptr, done, ms); }
  bool PumpUntil(HWND dialog, const std::function<bool()>& done, int ms = x11test::kWait);

  // A click of the first button at a point of the screen.
  void ClickAt(POINT p);
  // A key by its keysym, with `modifier` held (0: none).
  void Key(unsigned long keysym, unsigned long modifier = 0);
  // The window's X window (0 while it has none).
  static unsigned long XOf(HWND hwnd);
  // The centre of the window on the screen.
  static POINT Centre(HWND hwnd);
  // The number of the window's pixels on the server that differ from its
  // backing surface; -1 when either cannot be read.
  long Differences(HWND hwnd);

  const char* display = nullptr;
  Display* peer = nullptr;

 private:
  x11test::DisplayLock lock_;
};
