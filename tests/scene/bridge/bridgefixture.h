// Shared set-up of the bridge tests: the resource library (for message
// texts), a private configuration folder, the suite's registry key, and a
// filter manager scripted through gBrgFilterHooks.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "mac/resources.h"
#include "mac/shellhooks.h"
#include "platform/user/winuser.h"
#include "platform/registry/registry.h"
#include "platform/resource/libloader.h"
#include "platform/user/headless.h"
#include "scene/bridge.h"
#include "scene/moviehooks.h"
#include "suite/runtime/config.h"
#include "tests/scene/scenewindow.h"
#include "tests/support/testsupport.h"

namespace bridgetest {

class BridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("KINRA3D_CONFIG", home_.path().c_str(), 1);
    CfgResetForTests();
    CfgEnsureDefaults();
    module_ = LoadLibraryA(testsupport::ResourceFile());
    ASSERT_NE(module_, nullptr);
    TbSetResourceModule(module_);
    HeadlessClearMessageBoxes();
    gBrgFilterHooks = BrgFilterHooks{};
    gBrgLibraryHooks = BrgLibraryHooks{};
    gMovieHooks.exportDepth = nullptr;
    BrgBridge().Shutdown();
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, kBrgSuiteKey, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    // A scene frame, so that the bridge's alerts are shown (and recorded).
    ASSERT_TRUE(scenetest::OpenSceneFrame("BridgeTestFrame"));
  }
  void TearDown() override {
    scenetest::CloseSceneFrame();
    BrgBridge().Shutdown();
    gBrgFilterHooks = BrgFilterHooks{};
    gBrgLibraryHooks = BrgLibraryHooks{};
    gMovieHooks.exportDepth = nullptr;
    TbSetResourceModule(nullptr);
    if (module_) FreeLibrary(module_);
    CfgResetForTests();
    unsetenv("KINRA3D_CONFIG");
  }
  // A filter manager that starts; the test adds the entries it scripts.
  static void InstallStartingFilter() {
    gBrgFilterHooks.startup = [](const BrgServiceRecord*) { return 1; };
  }
  std::vector<std::string> Boxes() const { return scenetest::MessageBoxTexts(); }
  std::string Text(int32_t number) const { return scenetest::LoadedText(number); }

  testsupport::ScratchDir home_;
  HMODULE module_ = nullptr;
};

}  // namespace bridgetest
