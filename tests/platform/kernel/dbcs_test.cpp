// The character steps of the code page in use: under the Japanese page a
// lead byte and its trail byte are one character (a trail byte may be '\'
// or a letter), under the Western page every byte is one.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/base/codepage.h"
#include "platform/kernel/lstr.h"

namespace {

TEST(Dbcs, StepsOverTwoByteCharactersWholeUnderTheJapanesePage) {
  ASSERT_TRUE(CodePageSelect(932));
  EXPECT_EQ(GetACP(), 932u);
  // "a" + 表 (0x95 0x5C: its trail byte is '\') + "b" + 日 + a lead byte cut short.
  const char text[] = "a\x95\x5C" "b\x93\xFA\x83";
  const char* p = text;
  const int expected[] = {1, 3, 4, 6, 7};
  for (int at : expected) {
    p = CharNextA(p);
    EXPECT_EQ(p - text, at);
  }
  EXPECT_EQ(CharNextA(p), p);  // the terminator stays
  // Back from each place: never onto a trail byte.
  const struct {
    int from, to;
  } back[] = {{7, 6}, {6, 4}, {5, 4}, {4, 3}, {3, 1}, {2, 1}, {1, 0}, {0, 0}};
  for (const auto& b : back) EXPECT_EQ(CharPrevA(text, text + b.from) - text, b.to) << b.from;
  EXPECT_TRUE(IsDBCSLeadByte(0x95));
  EXPECT_FALSE(IsDBCSLeadByte(0x5C));
  EXPECT_FALSE(IsDBCSLeadByte(0xB1));  // a half-width katakana
  ASSERT_TRUE(CodePageSelect(1252));
  EXPECT_FALSE(IsDBCSLeadByte(0x95));
  EXPECT_EQ(CharNextA(text) - text, 1);
  EXPECT_EQ(CharNextA(text + 1) - text, 2);
  EXPECT_EQ(CharPrevA(text, text + 3) - text, 2);
}

}  // namespace
