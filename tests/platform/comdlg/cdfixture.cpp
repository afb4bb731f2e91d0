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
  HeadlessSetIdleHook(
      [](void* context) -> BOOL {
        auto* self = static_cast<ComDlgTest*>(context);
        if (self->step_ >= self->steps_.size()) return FALSE;
        HWND dialog = GetActiveWindow();
        self->steps_[self->step_++](dialog);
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
