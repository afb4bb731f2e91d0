/*
 * Surrounds each dialog test with a loaded resource library and a scripted idle hook. SetUp hands
 * the library to four layers and installs an empty script, which a test replaces through Steps
 * before it opens a modal dialog. The hook keeps a raw pointer to the fixture, so TearDown removes
 * it first.
 */
#include "tests/app/shell/dialogs/dlgfixture.h"

#include <cstdint>
#include <cstdlib>

#include "mac/resources.h"
#include "platform/comdlg/commdlg.h"
#include "platform/mfc/module.h"
#include "platform/resource/libloader.h"
#include "platform/user/headless.h"
#include "suite/runtime/reslib.h"

namespace dlgtest {

const std::string& ConfigFolder() {
  // Never deleted, so the returned reference stays valid until the process ends.
  static testsupport::ScratchDir* folder = [] {
    auto* d = new testsupport::ScratchDir;
    setenv("KINRA3D_CONFIG", d->path().c_str(), 1);
    return d;
  }();
  return folder->path();
}

namespace {

void Le32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}

}  // namespace

std::string RiffWithChunks(const std::vector<std::string>& tags) {
  std::string body = "AVI ";
  for (const std::string& tag : tags) {
    body += tag;
    Le32(body, 0);
  }
  std::string out = "RIFF";
  // Counts the form type but not this eight-byte header: one tag gives 4 + 8 = 12.
  Le32(out, uint32_t(body.size()));
  return out + body;
}

void ShellDialogTest::SetUp() {
  ConfigFolder();
  UserTest::SetUp();
  library_ = LoadLibraryA(testsupport::ResourceFile());
  ASSERT_NE(library_, nullptr);
  AfxSetResourceHandle(library_);
  RtSetResourceInstance(library_);
  TbSetResourceModule(library_);
  CommDlgSetTemplateModule(library_);
  HeadlessClearMessageBoxes();
  Steps({});
}

void ShellDialogTest::TearDown() {
  HeadlessSetIdleHook(nullptr, nullptr);
  HeadlessClearInput();
  CommDlgSetTemplateModule(nullptr);
  TbSetResourceModule(nullptr);
  RtSetResourceInstance(nullptr);
  AfxSetResourceHandle(nullptr);
  UserTest::TearDown();
  // Null when the load failed, since TearDown still runs then.
  if (library_) FreeLibrary(library_);
}

void ShellDialogTest::Steps(std::vector<std::function<void(HWND)>> steps) {
  steps_ = std::move(steps);
  step_ = 0;
  idle_ = 0;
  HeadlessSetIdleHook(
      [](void* context) -> BOOL {
        auto* self = static_cast<ShellDialogTest*>(context);
        HWND active = GetActiveWindow();
        if (self->step_ < self->steps_.size()) {
          self->idle_ = 0;
          // The index advances before the call, so a step that re-enters the hook gets the next
          // step, not itself.
          self->steps_[self->step_++](active);
          return TRUE;
        }
        if (HeadlessPendingInput() > 0) self->idle_ = 0;
        // Only idle turns without waiting input add up to the 2000.
        if (++self->idle_ < 2000 || !active) return FALSE;
        ADD_FAILURE() << "a dialog stayed open after its script";
        self->idle_ = 0;
        PostMessageA(active, WM_COMMAND, IDCANCEL, 0);
        return TRUE;
      },
      this);
}

void ShellDialogTest::Click(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
  HeadlessClick(x, y);
}

}  // namespace dlgtest
