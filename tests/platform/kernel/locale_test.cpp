// The locale's number separators: the rules that derive one value from
// another, the buffer protocol, and the test override.
#include "platform/kernel/locale.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base/winbase.h"
#include "tests/platform/kernel/envguard.h"

namespace {

std::string Get(LCTYPE type) {
  char buffer[16] = "untouched";
  int n = GetLocaleInfoA(LOCALE_USER_DEFAULT, type, buffer, sizeof buffer);
  EXPECT_GT(n, 0);
  EXPECT_EQ(n, (int)std::string(buffer).size() + 1);
  return buffer;
}

class Locale : public ::testing::Test {
 protected:
  void TearDown() override { KernelSetLocaleOverride(nullptr); }
};

TEST_F(Locale, ListSeparatorFollowsTheDecimalSeparator) {
  struct Case {
    const char* decimal;
    const char* list;
  } cases[] = {{".", ","}, {",", ";"}, {"::", ","}};
  for (const Case& c : cases) {
    KernelLocaleOverride o{c.decimal, " ", FALSE};
    KernelSetLocaleOverride(&o);
    EXPECT_EQ(Get(LOCALE_SDECIMAL), c.decimal);
    EXPECT_EQ(Get(LOCALE_STHOUSAND), " ");
    EXPECT_EQ(Get(LOCALE_SLIST), c.list) << c.decimal;
    EXPECT_EQ(Get(LOCALE_SNEGATIVESIGN), "-");
    EXPECT_EQ(Get(LOCALE_ILZERO), "1");
  }
}

TEST_F(Locale, OverrideOfTheLeadingZeroAndBackToTheEnvironment) {
  EnvGuard all("LC_ALL", "C");
  KernelLocaleOverride o{nullptr, nullptr, TRUE};
  KernelSetLocaleOverride(&o);
  EXPECT_EQ(Get(LOCALE_ILZERO), "0");
  EXPECT_EQ(Get(LOCALE_SDECIMAL), ".");  // unset entries keep the environment's
  KernelSetLocaleOverride(nullptr);
  EXPECT_EQ(Get(LOCALE_ILZERO), "1");
}

// The C locale has no thousands separator of its own; it answers as the
// English locale.  A locale the system does not have falls back the same way.
TEST_F(Locale, CLocaleAndUnknownLocalesAnswerTheEnglishSeparators) {
  for (const char* name : {"C", "POSIX", "xx_NOWHERE.UTF-8"}) {
    EnvGuard all("LC_ALL", name);
    EXPECT_EQ(Get(LOCALE_SDECIMAL), ".") << name;
    EXPECT_EQ(Get(LOCALE_STHOUSAND), ",") << name;
    EXPECT_EQ(Get(LOCALE_SLIST), ",") << name;
  }
}

TEST_F(Locale, SizeProtocol) {
  KernelLocaleOverride o{",", ".", FALSE};
  KernelSetLocaleOverride(&o);
  EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, nullptr, 0), 2);
  char small[1] = {'x'};
  SetLastError(0);
  EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, small, 1), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(small[0], 'x');
  char exact[2];
  EXPECT_EQ(GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_SDECIMAL, exact, 2), 2);
  EXPECT_STREQ(exact, ",");
  char buffer[8];
  EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, 0x7777, buffer, sizeof buffer), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_FLAGS);
  EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, nullptr, 4), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

}  // namespace
