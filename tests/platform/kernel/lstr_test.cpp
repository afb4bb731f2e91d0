/*
 * Pins the exact results of the Windows-style string calls: copying, appending, length and
 * comparison, then the printf-like wsprintfA with its conversions and its output limit.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/kernel/lstr.h"

TEST(Lstr, CopiesAndCompares) {
  char buf[8];
  // The size counts the final zero, so 5 leaves room for four characters.
  EXPECT_EQ(lstrcpynA(buf, "abcdefghij", 5), buf);
  EXPECT_STREQ(buf, "abcd");
  lstrcpynA(buf, "ab", 8);
  EXPECT_STREQ(buf, "ab");
  lstrcatA(buf, "cd");
  EXPECT_STREQ(buf, "abcd");
  EXPECT_EQ(lstrlenA(buf), 4);
  EXPECT_EQ(lstrlenA(nullptr), 0);
  lstrcpyA(buf, "xyz");
  EXPECT_STREQ(buf, "xyz");
  // Results are exactly -1, 0 or 1. By byte value 'a' (97) follows 'B' (66), giving 1; with case
  // folded it comes first, giving -1. A null string sorts before "a".
  struct Case {
    const char* a;
    const char* b;
    int cmp, cmpi;
  } cases[] = {
      {"abc", "abc", 0, 0}, {"abc", "ABC", 1, 0},  {"a", "B", 1, -1},
      {"ab", "abc", -1, -1}, {nullptr, "a", -1, -1}, {"", "", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lstrcmpA(c.a, c.b), c.cmp) << (c.a ? c.a : "null") << " " << c.b;
    EXPECT_EQ(lstrcmpiA(c.a, c.b), c.cmpi) << (c.a ? c.a : "null") << " " << c.b;
    EXPECT_EQ(lstrcmpiA(c.b, c.a), -c.cmpi);
  }
}

TEST(Wsprintf, IntegerConversions) {
  struct Case {
    const char* format;
    int value;
    const char* expected;
  } cases[] = {
      {"%d", -42, "-42"},       {"%i", 7, "7"},          {"%u", -1, "4294967295"}, {"%x", 255, "ff"},
      {"%X", 255, "FF"},        {"%#x", 255, "0xff"},    {"%#X", 0, "0"},          {"%5d", 42, "   42"},
      {"%-5d|", 42, "42   |"},  {"%05d", -42, "-0042"},  {"%.3d", 7, "007"},       {"%+d", 5, "+5"},
      {"% d", 5, " 5"},         {"%ld", -3, "-3"},       {"%lu", 3, "3"},          {"%lX", 0xABCD, "ABCD"},
      {"%hd", 12, "12"},        {"%c", 'Q', "Q"},        {"%3c", 'Q', "  Q"},      {"%08lX", 0x1A2B, "00001A2B"},
      {"%%%d%%", 50, "%50%"},   {"[%d]", INT32_MIN, "[-2147483648]"},              {"%.0d", 0, ""},
  };
  // The argument is an int even for %ld and %lu, so the l must not call for a wider value.
  for (const Case& c : cases) {
    char buf[64];
    int n = wsprintfA(buf, c.format, c.value);
    EXPECT_STREQ(buf, c.expected) << c.format;
    EXPECT_EQ(n, (int)strlen(c.expected)) << c.format;
  }
}

TEST(Wsprintf, StringsAndLimits) {
  struct Case {
    const char* format;
    const char* value;
    const char* expected;
  } cases[] = {
      {"%s", "abc", "abc"},       {"<%5s>", "ab", "<   ab>"}, {"<%-5s>", "ab", "<ab   >"},
      {"%.2s", "abcdef", "ab"},   {"%s", nullptr, "(null)"},  {"%q%s", "x", "%qx"},
  };
  // An unknown conversion is printed as it stands and uses up no argument: after %q, the %s still
  // receives "x".
  for (const Case& c : cases) {
    char buf[64];
    wsprintfA(buf, c.format, c.value);
    EXPECT_STREQ(buf, c.expected) << c.format;
  }
  // At most 1024 characters with the zero, however long the result.
  std::string big(3000, 'z');
  char out[2048];
  memset(out, 'X', sizeof out);
  // The 6000 characters asked for are cut to 1023, which the return value counts without the zero.
  EXPECT_EQ(wsprintfA(out, "%s%s", big.c_str(), big.c_str()), 1023);
  EXPECT_EQ(strlen(out), 1023u);
  // The zero sits at index 1023, so this is the first byte that must stay untouched.
  EXPECT_EQ(out[1024], 'X');
  char mixed[64];
  wsprintfA(mixed, "%s=%d (%04X)", "key", 12, 0xBEEF);
  EXPECT_STREQ(mixed, "key=12 (BEEF)");
}
