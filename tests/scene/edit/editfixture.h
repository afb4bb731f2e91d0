// Shared set-up of the editing and import tests: the resource library (for
// alert texts), a private configuration folder, and a scripted filter
// manager that plays paths into the bridge's receiving device.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "mac/resources.h"
#include "platform/registry/registry.h"
#include "platform/resource/libloader.h"
#include "platform/user/headless.h"
#include "platform/user/winuser.h"
#include "scene/bridge.h"
#include "suite/runtime/config.h"
#include "tests/scene/scenewindow.h"
#include "tests/support/testsupport.h"

namespace edittest {

// One path of the script, in design units.
struct ScriptPath {
  std::vector<POINT> points;
  std::vector<uint8_t> types;
};

inline std::vector<ScriptPath>& Script() {
  static std::vector<ScriptPath> script;
  return script;
}

inline uint8_t Node(int kind, uint8_t extra = 0) { return (uint8_t)((kind << 6) | extra); }

// A square of side `side` points with its lower left corner at (x, y)
// points, in design units: a move and three lines (the figure is closed by
// the filter, not by a fourth line).
inline ScriptPath Square(int x, int y, int side) {
  auto du = [](int pt) { return (LONG)((int64_t)pt * kBrgDesignUnitsPerInch / kBrgPointsPerInch) + 1; };
  ScriptPath p;
  p.points = {{du(x), du(y)}, {du(x + side), du(y)}, {du(x + side), du(y + side)}, {du(x), du(y + side)}};
  p.types = {Node(kBrgNodeMove, kBrgNodeEndpoint), Node(kBrgNodeLine), Node(kBrgNodeLine),
             Node(kBrgNodeLine, kBrgNodeEndpoint)};
  return p;
}

// Installs a filter manager that starts, and imports by playing the script
// through the device's adapter table (entry 33, draw path).
inline void InstallScriptedFilter() {
  gBrgFilterHooks = BrgFilterHooks{};
  gBrgFilterHooks.startup = [](const BrgServiceRecord*) { return 1; };
  gBrgFilterHooks.import = [](BrgFilterRequest* r) {
    for (const ScriptPath& p : Script()) {
      BrgPathRecord rec = {(int32_t)p.points.size(), p.points.data(), p.types.data(), {0, 0, 0, 0}};
      if (r->deviceTable->call(r->deviceTable->device, 33, &rec, 0, 0)) return 0;
    }
    return 1;
  };
}

class EditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("KINRA3D_CONFIG", home_.path().c_str(), 1);
    CfgResetForTests();
    CfgEnsureDefaults();  // a found configuration asks nothing of the user
    module_ = LoadLibraryA(testsupport::ResourceFile());
    ASSERT_NE(module_, nullptr);
    TbSetResourceModule(module_);
    HeadlessClearMessageBoxes();
    Script().clear();
    gBrgFilterHooks = BrgFilterHooks{};
    BrgBridge().Shutdown();
  }
  void TearDown() override {
    BrgBridge().Shutdown();
    gBrgFilterHooks = BrgFilterHooks{};
    Script().clear();
    TbSetResourceModule(nullptr);
    if (module_) FreeLibrary(module_);
    CfgResetForTests();
    unsetenv("KINRA3D_CONFIG");
  }
  // The suite's registry key, which the bridge needs before it starts a
  // filter manager.
  void MakeSuiteKey() {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, kBrgSuiteKey, &key), ERROR_SUCCESS);
    RegCloseKey(key);
  }
  // Texts of the message boxes shown so far.
  std::vector<std::string> Boxes() const { return scenetest::MessageBoxTexts(); }
  std::string Text(int32_t number) const { return scenetest::LoadedText(number); }

  testsupport::ScratchDir home_;
  HMODULE module_ = nullptr;
};

}  // namespace edittest
