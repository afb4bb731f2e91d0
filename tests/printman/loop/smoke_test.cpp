/*
 * Checks that PmPrint returns 0 for a null pointer.
 */
#include <gtest/gtest.h>
#include "printman/loop/pmprint.h"
TEST(Loop, Null) { EXPECT_EQ(PmPrint(nullptr), 0); }
