// Test helpers of the colour library: a fixture with the real resource
// library, a fresh handle memory and an ink table of the test's choosing,
// and a palette context over a scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "color/clrinks.h"
#include "color/clrmodel.h"
#include "color/palmain.h"
#include "platform/registry/registry.h"
#include "platform/user/headless.h"
#include "suite/runtime/config.h"
#include "suite/runtime/hmem.h"
#include "suite/runtime/reslib.h"
#include "tests/support/testsupport.h"

// Ink 1 is black, 2 mid-grey, 5 pure red, 10 (0, 128, 255); 105 a process
// ink; 185 names itself by another number.
inline const char kTestInks[] =
    "; test inks\n"
    "1 0 0 0 \"Black\"\n"
    "2 128 128 128\n"
    "5 255 0 0 \"Warm Red\"\n"
    "10 0 128 255\n"
    "P 105 10 20 30 40 \"Process Blue\"\n"
    "200 300 0 0\n"
    "7 1 2 3 \"185\"\n";

class ColourTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(HmIsInitialised());
    // A configuration of its own, so that the settings the library writes
    // stay in the scratch folder.
    const char* old = std::getenv("KINRA3D_CONFIG");
    hadConfig_ = old != nullptr;
    if (old) oldConfig_ = old;
    setenv("KINRA3D_CONFIG", dir_.path().c_str(), 1);
    RegistryReloadForTests();
    CfgResetForTests();
    ASSERT_TRUE(CfgEnsureDefaults());
    module_ = RtLoadResourceLibrary(testsupport::ResourceFile());
    ASSERT_NE(module_, nullptr);
    RtSetResourceInstance(module_);
    HmInit();
    UseInks(kTestInks);
    HeadlessClearMessageBoxes();
  }
  void TearDown() override {
    while (ClrInkIsOpen()) ClrInkClose();
    ClrInkSetTableFile(nullptr);
    HmExit();
    RtSetResourceInstance(nullptr);
    RtFreeResourceLibrary(module_);
    CfgResetForTests();
    if (hadConfig_)
      setenv("KINRA3D_CONFIG", oldConfig_.c_str(), 1);
    else
      unsetenv("KINRA3D_CONFIG");
    RegistryReloadForTests();
  }

  // Replaces the ink table; the catalogue is read again at its next use.
  void UseInks(const std::string& text) {
    while (ClrInkIsOpen()) ClrInkClose();
    inkFile_ = dir_.file("inks.txt");
    testsupport::WriteFileBytes(inkFile_, text);
    ClrInkSetTableFile(inkFile_.c_str());
  }

  // A context as the colour system opens it, over the scratch folder.
  PaletteContext* Context() {
    if (!context_) {
      context_ = std::make_unique<PaletteContext>();
      PaletteContext* c = context_.get();
      *c = PaletteContext{};
      c->configFile = c->configFileBuffer;
      snprintf(c->configFileBuffer, sizeof c->configFileBuffer, "%s", dir_.file("test.ini").c_str());
      c->customDir = c->customDirBuffer;
      snprintf(c->customDirBuffer, sizeof c->customDirBuffer, "%s/", dir_.path().c_str());
      c->second.type = PAL_TYPE_SECOND;
    }
    return context_.get();
  }

  const testsupport::ScratchDir& dir() const { return dir_; }

 private:
  testsupport::ScratchDir dir_;
  std::string inkFile_;
  HINSTANCE module_ = nullptr;
  bool hadConfig_ = false;
  std::string oldConfig_;
  std::unique_ptr<PaletteContext> context_;
};

inline ColourRecord Rec(int model, int c0, int c1, int c2, int c3, int paletteType = PAL_TYPE_CUSTOM) {
  return ColourRecord{(int16_t)model, (int16_t)paletteType, 0, {(uint8_t)c0, (uint8_t)c1, (uint8_t)c2, (uint8_t)c3}};
}

inline ColourRecord Hue(int model, int hue, int a, int b) {
  ColourRecord r = Rec(model, 0, 0, a, b);
  ClrSetShort(&r, 0, hue);
  return r;
}

inline std::string Show(const ColourRecord& r) {
  char text[96];
  snprintf(text, sizeof text, "{model %d, type %d, reserved %u, %d %d %d %d}", r.model, r.paletteType, r.reserved,
           r.c[0], r.c[1], r.c[2], r.c[3]);
  return text;
}

inline bool SameBytes(const ColourRecord& a, const ColourRecord& b) {
  return a.model == b.model && a.paletteType == b.paletteType && a.reserved == b.reserved && a.c[0] == b.c[0] &&
         a.c[1] == b.c[1] && a.c[2] == b.c[2] && a.c[3] == b.c[3];
}
