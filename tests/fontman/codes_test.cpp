/*
 * Checks the conversion of byte strings to zero-terminated arrays of WORD codes and back, and the
 * string routines that work on such arrays. A double-byte character becomes one code with its lead
 * byte in the high half, so lengths in codes and in bytes differ. Tests on the fixture run with a
 * hook that decides which bytes lead; the plain ones install no hook and use single-byte text,
 * arrays built by hand or null.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fontman/fmcodes.h"
#include "suite/runtime/sysutil.h"

namespace {

// A code page with one lead byte, 0x81, as the Far-East code pages have.
BOOL LeadIs81(BYTE b) { return b == 0x81; }

class DbcsCodes : public ::testing::Test {
 protected:
  void SetUp() override {
    SysTextHooks hooks{};
    hooks.isLeadByte = LeadIs81;
    SysSetTextHooks(&hooks);
  }
  // Takes the hook out again, so that 0x81 is not a lead byte for tests that run later.
  void TearDown() override { SysSetTextHooks(nullptr); }
};

TEST_F(DbcsCodes, DoubleByteCharacterRoundTrips) {
  const char text[] = {'a', '\x81', '\x40', 'b', 0};
  WORD codes[8];
  ASSERT_EQ(FmStringToCodes(text, codes), codes);
  EXPECT_EQ(codes[0], 'a');
  EXPECT_EQ(codes[1], 0x8140);
  EXPECT_EQ(codes[2], 'b');
  EXPECT_EQ(codes[3], 0);
  EXPECT_EQ(FmCodesLength(codes), 3);
  EXPECT_EQ(FmCodesByteLength(codes), 4);
  EXPECT_EQ(FmCharCount(text), 3);
  char back[8];
  ASSERT_EQ(FmCodesToString(codes, back, 0), back);
  EXPECT_STREQ(back, text);
}

TEST_F(DbcsCodes, BudgetNeverSplitsADoubleByteCharacter) {
  const char text[] = {'a', '\x81', '\x40', 'b', 0};
  WORD codes[8];
  // The budget is in bytes: 2 would cover 'a' and only the lead byte, so the pair is left out
  // whole; 3 covers both characters.
  FmStringToCodesN(text, codes, 2);
  EXPECT_EQ(FmCodesLength(codes), 1);
  FmStringToCodesN(text, codes, 3);
  EXPECT_EQ(FmCodesLength(codes), 2);
  EXPECT_EQ(codes[1], 0x8140);
}

TEST_F(DbcsCodes, LeadByteAtTheEndIsASingleByte) {
  const char text[] = {'a', '\x81', 0};
  // The nines show that the zero code is really written. The string's end must not be taken as a
  // trail byte, which would give 0x8100 and run past the end.
  WORD codes[4] = {9, 9, 9, 9};
  FmStringToCodes(text, codes);
  EXPECT_EQ(codes[1], 0x81);
  EXPECT_EQ(codes[2], 0);
}

TEST_F(DbcsCodes, CodeWhoseHighByteIsNoLeadGivesItsLowByte) {
  WORD codes[] = {0x41, 0x8140, 0x4243, 0};
  char bytes[8];
  FmCodesToString(codes, bytes, 0);
  // The literal is split because C is a hex digit and would otherwise join the \x40 escape.
  EXPECT_EQ(std::string(bytes), std::string("A\x81\x40" "C"));
  EXPECT_EQ(FmCodesByteLength(codes), 4);
}

TEST(Codes, BudgetCountsSingleBytes) {
  WORD codes[8];
  FmStringToCodesN("abcd", codes, 3);
  EXPECT_EQ(FmCodesLength(codes), 3);
  EXPECT_EQ(codes[2], 'c');
  FmStringToCodesN("ab", codes, 10);
  EXPECT_EQ(FmCodesLength(codes), 2);
}

TEST(Codes, NullArguments) {
  WORD codes[4];
  char bytes[4];
  EXPECT_EQ(FmStringToCodes(nullptr, codes), nullptr);
  EXPECT_EQ(FmStringToCodes("a", nullptr), nullptr);
  EXPECT_EQ(FmCodesToString(nullptr, bytes, 0), nullptr);
  EXPECT_EQ(FmCodesLength(nullptr), 0);
  EXPECT_EQ(FmCharCount(nullptr), 0);
  // Null gives -1 here, unlike the two counts above.
  EXPECT_EQ(FmCodesByteLength(nullptr), -1);
  EXPECT_EQ(FmCodesCopy(nullptr, codes), nullptr);
}

TEST(Codes, Compare) {
  const WORD abc[] = {'a', 'b', 'c', 0}, abd[] = {'a', 'b', 'd', 0}, ab[] = {'a', 'b', 0}, empty[] = {0};
  struct Case {
    const WORD* left;
    const WORD* right;
    // The difference of the first codes that differ, the closing zero included: "abc" against "ab"
    // gives 'c' - 0. Null compares as an empty string.
    int expected;
  } cases[] = {
      {abc, abc, 0},          {abc, abd, 'c' - 'd'}, {abd, abc, 'd' - 'c'}, {abc, ab, 'c'},
      {ab, abc, -'c'},        {nullptr, nullptr, 0}, {nullptr, abc, -'a'},  {abc, nullptr, 'a'},
      {empty, empty, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(FmCodesCompare(c.left, c.right), c.expected);
}

TEST(Codes, FindCopyAppend) {
  WORD s[] = {'a', 'b', 'a', 0};
  EXPECT_EQ(FmCodesFind(s, 'a'), &s[0]);
  EXPECT_EQ(FmCodesFindLast(s, 'a'), &s[2]);
  EXPECT_EQ(FmCodesFind(s, 0), &s[3]);
  EXPECT_EQ(FmCodesFind(s, 'z'), nullptr);
  EXPECT_EQ(FmCodesFindLast(s, 'z'), nullptr);

  WORD buf[16];
  FmCodesCopy(buf, s);
  EXPECT_EQ(FmCodesCompare(buf, s), 0);
  const WORD tail[] = {'x', 'y', 0};
  FmCodesAppend(buf, tail);
  EXPECT_EQ(FmCodesLength(buf), 5);
  EXPECT_EQ(buf[4], 'y');

  // The sevens expose the zero written after the two copied codes, so the target needs room for
  // one code more than the count.
  WORD n[8] = {7, 7, 7, 7, 7, 7, 7, 7};
  FmCodesCopyN(n, s, 2);
  EXPECT_EQ(n[0], 'a');
  EXPECT_EQ(n[1], 'b');
  EXPECT_EQ(n[2], 0);
  FmCodesCopyN(n, tail, 5);  // shorter than n: the zero code is copied too
  EXPECT_EQ(FmCodesLength(n), 2);
  // The zero at the index of the count is written even though the source ended earlier.
  EXPECT_EQ(n[5], 0);
}

TEST(Codes, EnsureBackslash) {
  WORD path[16];
  FmStringToCodes("dir\\", path);
  FmCodesEnsureBackslash(path);
  EXPECT_EQ(FmCodesLength(path), 4);
  FmStringToCodes("dir", path);
  FmCodesEnsureBackslash(path);
  EXPECT_EQ(FmCodesLength(path), 4);
  EXPECT_EQ(path[3], '\\');
  // An empty path gets a backslash too.
  FmStringToCodes("", path);
  FmCodesEnsureBackslash(path);
  EXPECT_EQ(FmCodesLength(path), 1);
}

TEST(Codes, CaseOfTheWesternCodePage) {
  EXPECT_EQ(FmCharUpper('a'), 'A');
  EXPECT_EQ(FmCharUpper(0xE9), 0xC9);
  EXPECT_EQ(FmCharUpper(0xF7), 0xF7);  // the division sign has no case
  EXPECT_EQ(FmCharUpper('1'), '1');
  EXPECT_EQ(FmCharLower('Q'), 'q');
  EXPECT_TRUE(FmIsLowerAscii('v'));
  EXPECT_FALSE(FmIsLowerAscii('V'));
  EXPECT_FALSE(FmIsLowerAscii(0xE9));
}

}  // namespace
