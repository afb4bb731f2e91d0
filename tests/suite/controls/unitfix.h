// Test helper for the measurement units: fixed locale separators (".", ","
// and "-" unless a test asks for others), the locale data read afresh for
// every test, the build's resource library for the unit names, and the
// error reports recorded instead of shown.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/debugout.h"
#include "platform/kernel/locale.h"
#include "platform/resource/libloader.h"
#include "suite/controls/units.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/rthooks.h"
#include "tests/support/testsupport.h"

struct Report {
  int error;
  std::string module;
  int line;
};

inline std::vector<Report>& Reports() {
  static std::vector<Report> reports;
  return reports;
}
inline std::vector<std::string>& DebugTexts() {
  static std::vector<std::string> texts;
  return texts;
}

class UnitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Reports().clear();
    DebugTexts().clear();
    RtHooks hooks{};
    hooks.errorBox = [](int error, LPCSTR module, int line, LPCSTR, BOOL) {
      Reports().push_back({error, module ? module : "", line});
      return 1;
    };
    RtSetHooks(&hooks);
    KernelSetDebugOutputHook([](LPCSTR text) { DebugTexts().push_back(text); });
    SetLocale(".", ",", false);
    library_ = LoadLibraryA(testsupport::ResourceFile());
    ASSERT_NE(library_, nullptr);
    RtSetResourceInstance(library_);
  }
  void TearDown() override {
    RtSetResourceInstance(nullptr);
    if (library_) FreeLibrary(library_);
    KernelSetLocaleOverride(nullptr);
    UnitResetLocale();
    KernelSetDebugOutputHook(nullptr);
    RtSetHooks(nullptr);
  }
  // Fixes the locale's separators; the units read them on their next call.
  void SetLocale(const char* decimal, const char* thousands, bool noLeadingZero) {
    override_ = KernelLocaleOverride{decimal, thousands, noLeadingZero ? TRUE : FALSE};
    KernelSetLocaleOverride(&override_);
    UnitResetLocale();
  }

  KernelLocaleOverride override_{};
  HINSTANCE library_ = nullptr;
};
