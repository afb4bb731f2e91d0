// The start the suite's control and dialog tests share: a configuration
// folder of the test's own ($KINRA3D_CONFIG) read afresh, a fresh window
// system with no scripted input or message-box answers left over, the
// kernel's manual clock, and the resource library as the runtime's
// resources.  A test's own SetUp calls this one first and returns when it
// failed; its TearDown calls this one last.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/kernel/clock.h"
#include "platform/registry/registry.h"
#include "platform/resource/libloader.h"
#include "platform/user/headless.h"
#include "platform/user/winuser.h"
#include "suite/runtime/config.h"
#include "suite/runtime/reslib.h"
#include "tests/support/testsupport.h"

class SuiteLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("KINRA3D_CONFIG", config_.path().c_str(), 1);
    RegistryReloadForTests();
    CfgResetForTests();
    UserResetState();
    KernelClockSetManual(true);
    HeadlessClearInput();
    HeadlessClearMessageBoxes();
    library_ = LoadLibraryA(testsupport::ResourceFile());
    ASSERT_NE(library_, nullptr);
    RtSetResourceInstance(library_);
  }
  void TearDown() override {
    RtSetResourceInstance(nullptr);
    if (library_) FreeLibrary(library_);
    UserResetState();
    KernelClockSetManual(false);
    CfgResetForTests();
  }

  testsupport::ScratchDir config_;
  HINSTANCE library_ = nullptr;
};
