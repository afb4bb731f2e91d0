#include "tests/app/dialogs/libraries/libfixture.h"

#include "platform/comctl/commctrl.h"
#include "platform/comdlg/commdlg.h"
#include "platform/kernel/clock.h"
#include "platform/mfc/module.h"
#include "platform/resource/libloader.h"
#include "platform/user/headless.h"
#include "platform/user/vkeys.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "suite/runtime/reslib.h"
#include "mac/resources.h"

void LibDialogTest::SetUp() {
  UserResetState();
  KernelClockSetManual(true);
  HeadlessClearInput();
  HeadlessClearMessageBoxes();
  library_ = LoadLibraryA(testsupport::ResourceFile());
  ASSERT_NE(library_, nullptr);
  AfxSetResourceHandle(library_);
  RtSetResourceInstance(library_);
  TbSetResourceModule(library_);
  CommDlgSetTemplateModule(library_);
  InitCommonControls();
  Steps({});
}

void LibDialogTest::TearDown() {
  HeadlessSetIdleHook(nullptr, nullptr);
  HeadlessClearInput();
  HeadlessClearMessageBoxes();
  CommDlgSetTemplateModule(nullptr);
  TbSetResourceModule(nullptr);
  RtSetResourceInstance(nullptr);
  AfxSetResourceHandle(nullptr);
  UserResetState();
  KernelClockSetManual(false);
  if (library_) FreeLibrary(library_);
}

void LibDialogTest::Steps(std::vector<std::function<void(HWND)>> steps) {
  steps_ = std::move(steps);
  step_ = 0;
  idle_ = 0;
  HeadlessSetIdleHook(
      [](void* context) -> BOOL {
        auto* self = static_cast<LibDialogTest*>(context);
        HWND dialog = GetActiveWindow();
        if (self->step_ < self->steps_.size()) {
          self->idle_ = 0;
          self->steps_[self->step_++](dialog);
          return TRUE;
        }
        if (HeadlessPendingInput() > 0) self->idle_ = 0;
        if (++self->idle_ < 2000 || !dialog) return FALSE;
        ADD_FAILURE() << "a dialog stayed open after its script";
        self->idle_ = 0;
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        return TRUE;
      },
      this);
}

void LibDialogTest::Type(const std::string& text) {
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
