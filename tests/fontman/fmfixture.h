// A started font manager with a 1:1 memory surface, in a private
// configuration folder, for the font manager's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "fontman/fontman.h"
#include "platform/registry/registry.h"
#include "suite/runtime/config.h"
#include "suite/runtime/surface.h"
#include "tests/support/testsupport.h"

class FontManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The registry and the profiles live in the test's own folder, so the
    // font-matching tests' configuration never reaches the user's.
    setenv("KINRA3D_CONFIG", home_.path().c_str(), 1);
    RegistryReloadForTests();
    CfgResetForTests();
    ASSERT_TRUE(FmStartup());
    surface_ = SurfCreateCompatible(nullptr);
    ASSERT_NE(surface_, nullptr);
    sans_ = FmFindFaceExact("DejaVu Sans");
    ASSERT_GE(sans_, 0);
  }
  void TearDown() override {
    if (surface_) SurfDelete(surface_);
    while (FmIsRunning()) FmShutdown();
    CfgResetForTests();
    unsetenv("KINRA3D_CONFIG");
    RegistryReloadForTests();
  }
  FontHandle Select(int height, FM_STYLE style = FM_STYLE_REGULAR, const XfMatrix* xf = nullptr, int face = -1) {
    return FmSelectFace(surface_, face < 0 ? sans_ : face, style, height, xf, 0, FALSE);
  }

  testsupport::ScratchDir home_;
  DrawSurface* surface_ = nullptr;
  int sans_ = -1;
};
