// A scene with undo and the view hooks (the object command fixture), the
// window system with the resource library and a main window, and a probe
// that runs inside a modal dialog's loop.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/dialogs/dlgids.h"
#include "app/dialogs/objprops.h"
#include "mac/appstate.h"
#include "mac/resources.h"
#include "platform/comctl/commctrl.h"
#include "platform/kernel/clock.h"
#include "platform/mfc/app.h"
#include "platform/mfc/module.h"
#include "platform/resource/libloader.h"
#include "platform/user/controls.h"
#include "platform/user/headless.h"
#include "platform/user/winuser.h"
#include "suite/controls/numbox.h"
#include "suite/runtime/reslib.h"
#include "tests/scene/objcmd/objcmdfixture.h"
#include "tests/support/testsupport.h"

namespace objpropstest {

// Run once, from the first idle turn of the next modal loop, on the window
// that is active then (the dialog).
inline std::function<void(HWND)>& Probe() {
  // A function-local static inside an inline function gives the whole test program one probe,
  // shared by each source file that includes this header and built on first use, so the idle hook
  // and the tests see the same object.
  static std::function<void(HWND)> probe;
  return probe;
}
inline BOOL RunProbe(void*) {
  if (!Probe()) return FALSE;
  HWND active = GetActiveWindow();
  // The probe is moved out and the slot emptied before the call. If the probe opens a modal loop
  // of its own, the idle turns of that loop then find nothing to run and do not enter it again.
  // The explicit nullptr is needed because a moved-from std::function is left in an unspecified
  // state.
  auto probe = std::move(Probe());
  Probe() = nullptr;
  probe(active);
  return TRUE;
}

inline std::string WindowText(HWND window) {
  char text[256] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

inline std::vector<std::string> BoxTexts() {
  std::vector<std::string> out;
  for (const HeadlessMessageBox& b : HeadlessMessageBoxes()) out.push_back(b.text);
  return out;
}

class ObjPropsTest : public objcmdtest::ObjCmdTest {
 protected:
  // Runs on the base fixture's scene. The resource library is loaded before the two resource
  // handles are pointed at it, and the controls are registered before a test can open a dialog
  // that uses them. The ASSERT macros leave this function at the first failure, so later steps may
  // rely on the earlier ones.
  void SetUp() override {
    KernelClockSetManual(true);
    HeadlessClearInput();
    objcmdtest::ObjCmdTest::SetUp();
    library_ = LoadLibraryA(testsupport::ResourceFile());
    ASSERT_NE(library_, nullptr);
    AfxSetResourceHandle(library_);
    RtSetResourceInstance(library_);
    InitCommonControls();
    ASSERT_NE(NumboxRegister(), 0);
    TbSetModeFlags(1, 0);
    Probe() = nullptr;
    HeadlessSetIdleHook(RunProbe, nullptr);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "ObjPropsMain";
    RegisterClassA(&wc);
    ASSERT_TRUE(frame_.Attach(CreateWindowExA(0, "ObjPropsMain", "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                              640, 480, nullptr, nullptr, nullptr, nullptr)));
    app_->m_pMainWnd = &frame_;
    HeadlessClearMessageBoxes();
  }
  void TearDown() override {
    // The hook goes first so that no idle turn can start a probe during the teardown. The main
    // window pointer is cleared before the frame is destroyed, and the library is freed only after
    // both resource handles have let go of it.
    HeadlessSetIdleHook(nullptr, nullptr);
    Probe() = nullptr;
    if (app_) app_->m_pMainWnd = nullptr;
    frame_.DestroyWindow();
    NumboxUnregister();
    HeadlessClearInput();
    RtSetResourceInstance(nullptr);
    AfxSetResourceHandle(nullptr);
    if (library_) FreeLibrary(library_);
    objcmdtest::ObjCmdTest::TearDown();
    KernelClockSetManual(false);
  }
  std::string Text(int id) {
    char text[512] = "";
    LoadStringA(library_, id, text, sizeof text);
    return text;
  }
  // Answers null when the handle has no permanent CWnd or when that window is some other class, so
  // callers need the object properties dialog to be the active window.
  static CObjectPropsDlg* Dialog(HWND window) {
    return dynamic_cast<CObjectPropsDlg*>(CWnd::FromHandlePermanent(window));
  }

  HMODULE library_ = nullptr;
  std::unique_ptr<CWinApp> app_ = std::make_unique<CWinApp>("objprops");
  CWnd frame_;
};

}  // namespace objpropstest
