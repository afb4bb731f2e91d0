// A test environment for the scratch-file services: a configuration folder
// of its own ($KINRA3D_CONFIG, with the defaults written), $TMPDIR pointed
// at a scratch folder (so the private temporary folder and the named
// semaphores are the test's own), and the modules reset before and after.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "platform/kernel/tempfile.h"
#include "platform/registry/registry.h"
#include "suite/runtime/config.h"
#include "suite/runtime/filesvc.h"
#include "suite/runtime/tmpfile.h"
#include "tests/support/testsupport.h"

namespace tempenv {

class SavedEnv {
 public:
  explicit SavedEnv(const char* name) : name_(name) {
    const char* v = std::getenv(name);
    had_ = v != nullptr;
    if (v) value_ = v;
  }
  ~SavedEnv() {
    if (had_) setenv(name_, value_.c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::string value_;
  bool had_ = false;
};

inline bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

class TempEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TMPDIR", tmpdir_.path().c_str(), 1);
    setenv("KINRA3D_CONFIG", config_.path().c_str(), 1);
    RegistryReloadForTests();
    CfgResetForTests();
    ASSERT_TRUE(CfgEnsureDefaults());
    TmpResetForTests();
    FsvResetForTests();
    char buffer[MAX_PATH];
    ASSERT_GT(GetTempPathA(sizeof buffer, buffer), 0u);
    private_ = buffer;  // ends in '/'
  }
  void TearDown() override {
    TmpResetForTests();
    FsvResetForTests();
    CfgResetForTests();
  }
  // Reconfigures [TempPaths] "index" (null deletes the key).
  static void SetTempPath(int index, const char* path) { ASSERT_TRUE(CfgSetTempPath(index, path)); }
  static std::string TempPath(int index) {
    char buffer[MAX_PATH] = {};
    CfgGetTempPath(index, buffer, sizeof buffer);
    return buffer;
  }

  // Declared first: the variables go back after the folders are gone.
  SavedEnv savedTmp_{"TMPDIR"};
  SavedEnv savedConfig_{"KINRA3D_CONFIG"};
  testsupport::ScratchDir tmpdir_;
  testsupport::ScratchDir config_;
  std::string private_;
};

}  // namespace tempenv
