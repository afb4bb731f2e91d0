/*
 * Checks how kernel::FoldPath makes a path absolute and plain: empty and "." parts vanish, ".."
 * drops the part before it, and letter case is kept.
 */
#include "platform/kernel/pathtext.h"

#include <gtest/gtest.h>

#include <string>

TEST(PathText, FoldsByTheTextAlone) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"/a/b/../c/./d", "/a/c/d"},
      {"//x///y/", "/x/y"},
      {"/..", "/"},
      {"/a/../../b", "/b"},  // never above the root
      {"", "/"},
      {"/", "/"},
      {"rel/./f.txt", "/rel/f.txt"},  // read as absolute
      {"/a/...b/..", "/a"},           // only ".." itself climbs
      {"/A/B.TXT", "/A/B.TXT"},
  };
  for (const Case& c : cases) EXPECT_EQ(kernel::FoldPath(c.in), c.out) << c.in;
}
