// The registry's display keys name the X11 display while its presenter is
// open (KINRA_TEST_DISPLAY; skipped without it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/registry/registry.h"
#include "platform/registry/sysanswers.h"
#include "platform/user/winuser.h"
#include "platform/x11/x11presenter.h"
#include "tests/platform/kernel/envguard.h"
#include "tests/support/testsupport.h"

namespace {

// Opens the key afresh on each call, so successive calls can show the name changing. A failed open
// and a failed read both give "<missing>", which matches neither name the test expects.
std::string Adapter() {
  HKEY k = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Class\\Display\\0000", 0, KEY_READ,
                    &k) != ERROR_SUCCESS)
    return "<missing>";
  char text[256] = {};
  DWORD size = sizeof text;
  LSTATUS st = RegQueryValueExA(k, "DriverDesc", nullptr, nullptr, (BYTE*)text, &size);
  // Closed before the status is looked at, so a failed query releases the key too.
  RegCloseKey(k);
  return st == ERROR_SUCCESS ? text : "<missing>";
}

}  // namespace

TEST(X11DisplayName, RegistryNamesTheOpenDisplay) {
  const char* display = std::getenv("KINRA_TEST_DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no test display (KINRA_TEST_DISPLAY)";
  testsupport::ScratchDir config;
  // Declared after config, so it is destroyed first, while the directory object still exists.
  EnvGuard env("KINRA3D_CONFIG", config.path().c_str());
  RegistryReloadForTests();
  UserResetState();
  EXPECT_EQ(Adapter(), REG_HEADLESS_DISPLAY_NAME);
  ASSERT_NE(X11PresenterOpen(display), nullptr);
  // With the variable set to ":99" the expected text is "X11 display :99".
  EXPECT_EQ(Adapter(), std::string("X11 display ") + display);
  X11PresenterClose();
  // The name must follow the presenter's state both ways, not stick after the first open.
  EXPECT_EQ(Adapter(), REG_HEADLESS_DISPLAY_NAME);
  UserResetState();
  RegistryReloadForTests();
}
