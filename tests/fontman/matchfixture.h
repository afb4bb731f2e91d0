// A started font manager with the resource library loaded, for the
// font-matching tests (the matching library's table, defaults and texts come
// from the resource library).
#pragma once

#include "platform/resource/libloader.h"
#include "suite/runtime/reslib.h"
#include "tests/fontman/fmfixture.h"

class FontMatchTest : public FontManagerTest {
 protected:
  void SetUp() override {
    library_ = LoadLibraryA(testsupport::ResourceFile());
    ASSERT_NE(library_, nullptr);
    RtSetResourceInstance(library_);
    FontManagerTest::SetUp();
  }
  void TearDown() override {
    FontManagerTest::TearDown();
    RtSetResourceInstance(nullptr);
    if (library_) FreeLibrary(library_);
  }
  HMODULE library_ = nullptr;
};
