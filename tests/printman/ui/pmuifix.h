// The print dialogs' fixture: a fresh window system, a configuration folder
// of the test's own, the resource library, the numbox class, handle memory,
// a job with an engine state, and scripted steps for modal runs.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/winspool.h"
#include "platform/registry/registry.h"
#include "platform/resource/libloader.h"
#include "printman/pmini.h"
#include "printman/printjob.h"
#include "suite/controls/numbox.h"
#include "suite/runtime/config.h"
#include "suite/runtime/hmem.h"
#include "suite/runtime/reslib.h"
#include "tests/platform/user/dlgscript.h"
#include "tests/platform/user/fixture.h"
#include "tests/support/testsupport.h"

// SetUp builds from the outside in: the folder, the configuration, the resource library, the
// numbox class and handle memory, then the job that the dialogs work on. TearDown takes them apart
// in reverse.
class PrintUiTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    // The variable has to point at the scratch folder before the registry is reloaded and the
    // defaults are written.
    setenv("KINRA3D_CONFIG", config_.path().c_str(), 1);
    RegistryReloadForTests();
    CfgResetForTests();
    ASSERT_TRUE(CfgEnsureDefaults());
    PmResetIniPath();
    GdiSetPrinters({});
    module_ = LoadLibraryA(testsupport::ResourceFile());
    ASSERT_NE(module_, nullptr);
    RtSetResourceInstance(module_);
    ASSERT_NE(NumboxRegister(), 0);
    HmInit();
    HeadlessClearMessageBoxes();
    job_ = PrintJobCreate();
    ASSERT_NE(job_, nullptr);
    ASSERT_TRUE(PrintJobCreateEngine(job_));
    std::snprintf(job_->title, sizeof job_->title, "Report");
    script_.Start({});
  }
  void TearDown() override {
    // The idle hook goes first, so that it cannot run against a job that is being destroyed.
    HeadlessSetIdleHook(nullptr, nullptr);
    HeadlessClearInput();
    PrintJobDestroy(job_);
    HmExit();
    NumboxUnregister();
    RtSetResourceInstance(nullptr);
    // GoogleTest runs TearDown even when an assertion in SetUp has failed, so the library may not
    // have been loaded.
    if (module_) FreeLibrary(module_);
    CfgResetForTests();
    PmResetIniPath();
    UserTest::TearDown();
  }
  // Call this before the modal call, which does not return until a step has closed the dialog.
  void Steps(std::vector<DialogScript::Step> steps) { script_.Start(std::move(steps)); }
  static bool Checked(HWND d, int id) { return IsDlgButtonChecked(d, id) == BST_CHECKED; }
  static bool Enabled(HWND d, int id) { return IsWindowEnabled(GetDlgItem(d, id)) != FALSE; }
  static std::string Text(HWND d, int id) {
    // Text beyond 511 characters is cut, and a control that does not exist gives an empty string.
    char buffer[512] = "";
    GetDlgItemTextA(d, id, buffer, sizeof buffer);
    return buffer;
  }
  // Sends the dialog the notification a button would send. The button itself gets no click, so a
  // check box keeps its state and a disabled control is not held back.
  static void Click(HWND d, int id) {
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(d, id)));
  }

  testsupport::ScratchDir config_;
  HMODULE module_ = nullptr;
  PrintJob* job_ = nullptr;
  DialogScript script_;
};
