#include "tests/platform/comdlg/cdfixture.h"

#include <sys/stat.h>

#include "platform/resource/libloader.h"
#include "platform/user/vkeys.h"

void ComDlgTest::SetUp() {
  UserTest::SetUp();
  module_ = LoadLibraryA(testsupport::ResourceFile());
  ASSERT_NE(module_, nullptr);
  CommDlgSetTemplateModule(module_);
  HeadlessClearMessageBoxes();
  Steps({});
  for (const char* name : {"b.txt", "c.TXT", "d.doc"}) testsupport::WriteFileBytes(dir_.file(name), "x");
  ASSERT_EQ(mkdir(dir_.file("sub").c_str(), 0700), 0);
  testsupport::WriteFileBytes(dir_.file("sub/e.txt"), "x");
}

void ComDlgTest::TearDown() {
  HeadlessSetIdleHook(nullptr, nullptr);
  HeadlessClearInput();
  CommDlgSetTemplateModule(nullptr);
  if (module_) FreeLibrary(module_);
  UserTest::TearDown();
}

void ComDlgTest::Steps(std::vector<std::function<void(HWND)>> steps) {
  steps_ = std::move(steps);
  step_ = 0;
  idle_ = 0;
  HeadlessSetIdleHook(
      [](void* context) -> BOOL {
        auto* self = static_cast<ComDlgTest*>(context);
        HWND dialog = GetActiveWindow();
        if (self->step_ < self->steps_.size()) {
          self->idle_ = 0;
          self->steps_[self->step_++](dialog);
          return TRUE;
        }
        // A dialog left open with its input used up (a blinking caret keeps
        // its loop waiting for timers) is cancelled, so that the test fails
        // instead of hanging.
        if (HeadlessPendingInput() > 0) self->idle_ = 0;
        if (++self->idle_ < 2000 || !dialog) return FALSE;
        ADD_FAILURE() << "a dialog stayed open after its script";
        self->idle_ = 0;
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        return TRUE;
      },
      this);
}

void ComDlgTest::Type(const std::string& text) {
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

POINT ComDlgTest::Centre(HWND control) {
  RECT r;
  GetWindowRect(control, &r);
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}
