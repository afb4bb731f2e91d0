#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/registry/registry.h"
#include "platform/registry/sysanswers.h"
#include "tests/platform/kernel/envguard.h"
#include "tests/support/testsupport.h"

namespace {

const char kFpuKey[] = "HARDWARE\\DESCRIPTION\\System\\FloatingPointProcessor";
const char kDisplayKey[] = "System\\CurrentControlSet\\Services\\Class\\Display\\0000";

class SysAnswers : public ::testing::Test {
 protected:
  void SetUp() override {
    RegistryReloadForTests();
    RegSetDisplayAnswers(nullptr, nullptr);
  }
  void TearDown() override {
    RegSetDisplayAnswers(nullptr, nullptr);
    RegistryReloadForTests();
  }
  std::string String(HKEY k, const char* name) {
    char buffer[256] = {};
    DWORD size = sizeof buffer, type = 0;
    if (RegQueryValueExA(k, name, nullptr, &type, (BYTE*)buffer, &size) != ERROR_SUCCESS) return "<missing>";
    EXPECT_EQ(type, REG_SZ);
    return buffer;
  }
  testsupport::ScratchDir config_;
  EnvGuard env_{"KINRA3D_CONFIG", config_.path().c_str()};
};

}  // namespace

TEST_F(SysAnswers, FloatingPointKeyHasASubkeyExactlyWhenCpuInfoShowsOne) {
  std::ifstream in("/proc/cpuinfo");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kFpuKey, 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
  char name[32];
  bool hasSubkey = RegEnumKeyA(k, 0, name, sizeof name) == ERROR_SUCCESS;
  EXPECT_EQ(hasSubkey, reg::CpuInfoShowsFpu(text));
  RegCloseKey(k);
  // Nothing of it reached the file.
  EXPECT_FALSE(testsupport::ReadFileBytes(config_.file("registry.txt")).find("FloatingPoint") != std::string::npos);
}

TEST_F(SysAnswers, CpuInfoFlagsAreReadAsWords) {
  struct Case {
    const char* text;
    bool fpu;
  } cases[] = {
      {"processor\t: 0\nflags\t\t: fpu vme de pse\n", true},
      {"flags\t\t: vme de fpu_exception\n", false},  // only the whole word counts
      {"fpu\t\t: yes\nflags\t\t: vme\n", false},         // the line of that name is not the flag
      {"Features\t: fp asimd evtstrm\n", true},
      {"Features\t: asimd\n", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(reg::CpuInfoShowsFpu(c.text), c.fpu) << c.text;
}

TEST_F(SysAnswers, DisplayKeysNameThePresentersDisplay) {
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kDisplayKey, 0, KEY_READ, &k), ERROR_SUCCESS);
  EXPECT_EQ(String(k, "DriverDesc"), REG_HEADLESS_DISPLAY_NAME);
  HKEY driver = nullptr;
  ASSERT_EQ(RegOpenKeyExA(k, "DEFAULT", 0, KEY_READ, &driver), ERROR_SUCCESS);
  EXPECT_EQ(String(driver, "drv"), REG_HEADLESS_DISPLAY_DRIVER);
  RegSetDisplayAnswers("X11 display :7", "x11");
  EXPECT_EQ(String(k, "DriverDesc"), "X11 display :7") << "an open handle reads the new answer";
  RegCloseKey(driver);
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, (std::string(kDisplayKey) + "\\DEFAULT").c_str(), 0, KEY_READ, &driver),
            ERROR_SUCCESS);
  EXPECT_EQ(String(driver, "drv"), "x11");
  RegCloseKey(driver);
  RegCloseKey(k);
  // The same through RegQueryValueA and a key on the way.
  HKEY system = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet", 0, KEY_READ, &system), ERROR_SUCCESS);
  char text[64];
  LONG size = sizeof text;
  EXPECT_EQ(RegQueryValueA(system, "Services\\Class\\Display\\0000\\DEFAULT", text, &size), ERROR_SUCCESS);
  RegCloseKey(system);
}

TEST_F(SysAnswers, AnsweredKeysCannotBeChanged) {
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kDisplayKey, 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
  const char text[] = "mine";
  EXPECT_EQ(RegSetValueExA(k, "DriverDesc", 0, REG_SZ, (const BYTE*)text, sizeof text), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValueA(k, "DriverDesc"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyA(k, "DEFAULT"), ERROR_ACCESS_DENIED);
  HKEY made = nullptr;
  EXPECT_EQ(RegCreateKeyA(k, "NEW", &made), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegSetValueA(k, "DEFAULT", REG_SZ, "x", 1), ERROR_ACCESS_DENIED);
  EXPECT_EQ(String(k, "DriverDesc"), REG_HEADLESS_DISPLAY_NAME);
  RegCloseKey(k);
  // Other roots answer nothing.
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kFpuKey, 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
}

TEST_F(SysAnswers, AStoredKeyOfTheSamePathWins) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, kDisplayKey, &k), ERROR_SUCCESS);
  const char text[] = "Stored adapter";
  ASSERT_EQ(RegSetValueExA(k, "DriverDesc", 0, REG_SZ, (const BYTE*)text, sizeof text), ERROR_SUCCESS);
  RegCloseKey(k);
  RegistryReloadForTests();
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kDisplayKey, 0, KEY_READ, &k), ERROR_SUCCESS);
  EXPECT_EQ(String(k, "DriverDesc"), "Stored adapter");
  // The subkey the stored key lacks is still answered.
  HKEY driver = nullptr;
  ASSERT_EQ(RegOpenKeyExA(k, "DEFAULT", 0, KEY_READ, &driver), ERROR_SUCCESS);
  EXPECT_EQ(String(driver, "drv"), REG_HEADLESS_DISPLAY_DRIVER);
  RegCloseKey(driver);
  RegCloseKey(k);
}
