// A started font manager with the resource library loaded, for the
// font-matching tests (the matching library's table, defaults and texts come
// from the resource library).
#pragma once

#include <sys/stat.h>

#include "platform/registry/registry.h"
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
    // A configuration folder whose custom folder holds the substitution
    // file.
    std::string config = home_.file("config");
    mkdir(config.c_str(), 0700);
    mkdir((config + "/custom").c_str(), 0700);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Halvo\\Sketra\\6.0", &key), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, "ConfigDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(config.c_str()),
                             DWORD(config.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
    testsupport::WriteFileBytes(config + "/ridozira.ini", "[Config]\nCustomDir=./custom\n");
    CfgResetForTests();
    ASSERT_TRUE(CfgInit(FALSE));
    char dir[MAX_PATH];
    ASSERT_GT(CfgGetCustomDir(dir, sizeof dir), 0);
  }
  void TearDown() override {
    FontManagerTest::TearDown();
    RtSetResourceInstance(nullptr);
    if (library_) FreeLibrary(library_);
  }
  std::string CustomFile(const char* name) { return home_.file("config") + "/custom/" + name; }
  HMODULE library_ = nullptr;
};
