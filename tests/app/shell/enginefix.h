// The start shared by the tests of the engine's hooks and window layer: a
// fresh window system (UserTest), the resource library as the engine's
// resource module, and the preferences file in the test's own scratch
// folder, none read yet.  A test's own SetUp calls this one first and
// returns when it failed; its TearDown calls this one last.
#pragma once

#include <gtest/gtest.h>

#include "mac/resources.h"
#include "platform/resource/libloader.h"
#include "scene/prefs.h"
#include "tests/platform/user/fixture.h"
#include "tests/support/testsupport.h"

class EngineResourceTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    library_ = LoadLibraryA(testsupport::ResourceFile());
    ASSERT_NE(library_, nullptr);
    TbSetResourceModule(library_);
    PrefsDispose();
    PrefsSetFileName(dir_.file("prefs.bin").c_str());
  }
  void TearDown() override {
    PrefsDispose();
    PrefsSetFileName(nullptr);
    TbSetResourceModule(nullptr);
    if (library_) FreeLibrary(library_);
    UserTest::TearDown();
  }

  testsupport::ScratchDir dir_;
  HMODULE library_ = nullptr;
};
