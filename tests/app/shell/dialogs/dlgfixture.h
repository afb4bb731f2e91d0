// The start of the shell dialog tests: a fresh window system, the resource
// library as the resource module of every layer, a private configuration
// folder (so the system profile the dialogs write is the test's own), and a
// way to drive a modal dialog step by step from the idle hook.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/platform/user/fixture.h"
#include "tests/support/testsupport.h"

namespace dlgtest {

// The configuration folder of the binary, chosen before the first test (the
// layers keep the folder they found first).
const std::string& ConfigFolder();

// A RIFF "AVI " form holding one empty chunk of each tag, in order.
std::string RiffWithChunks(const std::vector<std::string>& tags);

class ShellDialogTest : public UserTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Steps run one per idle turn of a modal loop, with the active window.
  // After the last one, a dialog still open is cancelled with a failure.
  void Steps(std::vector<std::function<void(HWND)>> steps);
  // A click of the first button on the centre of a window.
  static void Click(HWND window);

  HMODULE library_ = nullptr;
  testsupport::ScratchDir dir_;
  std::vector<std::function<void(HWND)>> steps_;
  size_t step_ = 0;
  int idle_ = 0;
};

}  // namespace dlgtest
