// A script for a dialog's modal loop under the headless presenter: steps
// run one per idle turn of the loop, each with the active window; a dialog
// left open once its script and input are used up is cancelled, so that
// the test fails instead of hanging.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/user/headless.h"
#include "platform/user/winuser.h"

class DialogScript {
 public:
  using Step = std::function<void(HWND)>;

  // Installs the idle hook that runs the steps.
  void Start(std::vector<Step> steps) {
    steps_ = std::move(steps);
    step_ = 0;
    idle_ = 0;
    HeadlessSetIdleHook(&DialogScript::Idle, this);
  }

  // Types the text into the focus; '\n' presses Return.
  static void Type(const std::string& text) {
    std::string run;
    for (char c : text) {
      if (c == '\n') {
        if (!run.empty()) HeadlessTypeText(run.c_str());
        run.clear();
        HeadlessKeyPress(VK_RETURN);
      } else {
        run += c;
      }
    }
    if (!run.empty()) HeadlessTypeText(run.c_str());
  }

  // The centre of a window on the screen.
  static POINT Centre(HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }

 private:
  static BOOL Idle(void* context) {
    auto* self = static_cast<DialogScript*>(context);
    HWND dialog = GetActiveWindow();
    if (self->step_ < self->steps_.size()) {
      self->idle_ = 0;
      self->steps_[self->step_++](dialog);
      return TRUE;
    }
    // A blinking caret keeps the loop waiting for timers: only input still
    // queued resets the count.
    if (HeadlessPendingInput() > 0) self->idle_ = 0;
    if (++self->idle_ < 2000 || !dialog) return FALSE;
    ADD_FAILURE() << "a dialog stayed open after its script";
    self->idle_ = 0;
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    return TRUE;
  }

  std::vector<Step> steps_;
  size_t step_ = 0;
  int idle_ = 0;
};
