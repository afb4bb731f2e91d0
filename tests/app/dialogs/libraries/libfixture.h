// A fresh window system with the resource library loaded, a scratch
// folder, and modal dialogs driven step by step from the idle hook.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/base/windef.h"
#include "tests/platform/user/dlgscript.h"
#include "tests/support/testsupport.h"

class LibDialogTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Steps run one per idle turn of a modal loop, with the active window.
  // A dialog left open after the last step is cancelled (and the test
  // fails) instead of hanging.
  void Steps(std::vector<std::function<void(HWND)>> steps) { script_.Start(std::move(steps)); }
  // Types the text, pressing Enter for each '\n'.
  static void Type(const std::string& text) { DialogScript::Type(text); }

  HMODULE library_ = nullptr;
  testsupport::ScratchDir dir_;
  DialogScript script_;
};
