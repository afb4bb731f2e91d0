/*
 * Checks MulDiv's rounding and its -1 for failure, and that GetLastError reads back what
 * SetLastError stored.
 */
#include <gtest/gtest.h>

#include "platform/base/winbase.h"

TEST(MulDiv, RoundsHalfAwayFromZeroAndRefusesOverflow) {
  // 0x7fffffff * 2 / 2 needs a product wider than 32 bits; (1 << 30) * 4 / 2 is 2^31, one past
  // INT.
  struct Case {
    INT a, b, c, expect;
  } cases[] = {
      {10, 10, 3, 33},     {10, 5, 4, 13},        {-10, 5, 4, -13},  {10, -5, 4, -13},
      {-10, -5, 4, 13},    {1 << 30, 4, 2, -1},   {7, 3, 0, -1},     {254000, 72, 254000, 72},
      {0x7fffffff, 2, 2, 0x7fffffff},
  };
  for (const Case& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expect) << c.a << "*" << c.b << "/" << c.c;
}

TEST(LastError, IsPerThreadWordSetAndRead) {
  SetLastError(87);
  EXPECT_EQ(GetLastError(), 87u);
  SetLastError(0);
  EXPECT_EQ(GetLastError(), 0u);
}
