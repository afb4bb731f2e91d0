/*
 * Checks helpers for Pascal strings, in which byte 0 holds the length and at most 255 characters
 * follow. P builds the inputs from C++ strings, and Text reads results back by their length byte,
 * so a wrong length shows up as a wrong text. The tests share no state and do not depend on their
 * order. Besides plain results they pin down the edges: cutting at a capacity, a destination that
 * is also a source, and input that is not a number.
 */
#include "mac/strings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A Str255 from text.
struct P {
  Str255 s;
  explicit P(const std::string& text) {
    // The length has to fit in one byte, so a text of 300 characters becomes one of 255.
    size_t n = text.size() > 255 ? 255 : text.size();
    s[0] = (unsigned char)n;
    std::memcpy(s + 1, text.data(), n);
  }
};

std::string Text(ConstStr255Param s) { return std::string((const char*)s + 1, s[0]); }

TEST(PStrTest, NumberTextBothWays) {
  struct Case {
    int32_t n;
    // INT32_MIN is the hard case: its magnitude, 2147483648, does not fit in an int32_t, so it
    // cannot simply be negated.
    const char* text;
  } cases[] = {{0, "0"}, {-7, "-7"}, {1234, "1234"}, {INT32_MAX, "2147483647"}, {INT32_MIN, "-2147483648"}};
  for (const Case& c : cases) {
    Str255 s;
    NumToString(c.n, s);
    EXPECT_EQ(Text(s), c.text);
    EXPECT_EQ(StringToNum(s), c.n) << c.text;
  }
}

// A character counts by its low four bits: 'a' is 0x61 and adds 1, so "12a" is 12 * 10 + 1 = 121,
// and a space adds 0. A point is the exception and ends the number, so "-12.9" is -12.
TEST(PStrTest, StringToNumTakesEveryCharacterAsADigit) {
  struct Case {
    const char* text;
    int32_t n;
  } cases[] = {{"", 0}, {"+", 0}, {"-", 0}, {"-12.9", -12}, {"12a", 121}, {"+42", 42}, {"7.", 7}, {" 1", 1}};
  for (const Case& c : cases) EXPECT_EQ(StringToNum(P(c.text).s), c.n) << c.text;
}

// Further decimals are dropped, not rounded: 1.999 gives "1.99". Still, 1.05f, which is stored
// slightly below 1.05, must not become "1.04". With no decimals the point stays, and negative zero
// loses its sign.
TEST(PStrTest, FloatTextWithFixedDecimals) {
  struct Case {
    float v;
    int16_t decimals;
    const char* text;
  } cases[] = {{1.05f, 2, "1.05"}, {-0.5f, 1, "-0.5"}, {3.0f, 0, "3."},     {1.999f, 2, "1.99"},
               {-0.0f, 2, "0.00"}, {0.25f, 3, "0.250"}, {123.5f, 1, "123.5"}, {0.004f, 2, "0.00"}};
  for (const Case& c : cases) {
    Str255 s;
    TbFloatToPStr(c.v, s, c.decimals);
    EXPECT_EQ(Text(s), c.text) << c.v;
  }
}

// Unlike StringToNum, a letter ends the number here, so "7x" is 7.
TEST(PStrTest, FloatFromText) {
  struct Case {
    const char* text;
    float v;
  } cases[] = {{"", 0.0f},      {"-", 0.0f},       {"2.5", 2.5f},   {"-12.25", -12.25f},
               {"7x", 7.0f},    {".5", 0.5f},      {"+3", 3.0f},    {"0.1234567891", 0.12345678f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(TbPStrToFloat(P(c.text).s), c.v) << c.text;
}

// As a signed byte 0xE9 is -23 and sorts before 'a', which is 97. When one text begins the other,
// the shorter comes first.
TEST(PStrTest, RelStringOrdersBytesAsSigned) {
  struct Case {
    std::string a, b;
    int16_t order;
  } cases[] = {{"abc", "abd", -1}, {"abd", "abc", 1},  {"abc", "abcd", -1}, {"abcd", "abc", 1},
               {"abc", "abc", 0},  {"\xE9", "a", -1},  {"", "", 0},         {"", "a", -1},
               {"B", "a", -1},     {"a", "\x7F", -1}};
  for (const Case& c : cases) EXPECT_EQ(RelString(P(c.a).s, P(c.b).s), c.order) << c.a << " " << c.b;
}

TEST(PStrTest, EqualStringCountsCaseAndLength) {
  EXPECT_EQ(EqualString(P("Sphere").s, P("Sphere").s), 1);
  EXPECT_EQ(EqualString(P("Sphere").s, P("sphere").s), 0);
  EXPECT_EQ(EqualString(P("Sphere").s, P("Sphere ").s), 0);
  EXPECT_EQ(EqualString(P("").s, P("").s), 1);
}

TEST(PStrTest, ConcatIntoEitherSourceGivesTheSameResult) {
  P a("Light "), b("12");
  Str255 separate;
  TbPStrConcat(a.s, b.s, separate);
  EXPECT_EQ(Text(separate), "Light 12");

  P first("Light "), second("12");
  TbPStrConcat(first.s, second.s, first.s);
  EXPECT_EQ(Text(first.s), "Light 12");
  P third("Light "), fourth("12");
  // Here the 6 characters of "Light " would land on "12", so the second text has to move up before
  // the first is copied in.
  TbPStrConcat(third.s, fourth.s, fourth.s);
  EXPECT_EQ(Text(fourth.s), "Light 12");
  P self("ab");
  // Both lengths must be read before the result's length is stored, since all three share one
  // length byte.
  TbPStrConcat(self.s, self.s, self.s);
  EXPECT_EQ(Text(self.s), "abab");
}

TEST(PStrTest, ConcatCutsAt255) {
  P a(std::string(200, 'x')), b(std::string(200, 'y'));
  Str255 out;
  TbPStrConcat(a.s, b.s, out);
  EXPECT_EQ(out[0], 255);
  // 200 characters of the first text leave room for 55 of the second.
  EXPECT_EQ(Text(out), std::string(200, 'x') + std::string(55, 'y'));
}

// The capacity forms never write past capacity + 1 bytes: each destination
// sits in front of a guard area that must stay untouched.
TEST(PStrTest, CapacityFormsStayInsideFixedFields) {
  struct Field {
    // Capacity counts characters; the length byte comes on top. At 0 only the length byte may be
    // written.
    int32_t capacity;
  } fields[] = {{31}, {63}, {255}, {0}};
  for (const Field& f : fields) {
    unsigned char buf[300];
    std::memset(buf, 0xCC, sizeof buf);
    P longText(std::string(300, 'n'));  // 255 characters
    auto guardIntact = [&] {
      for (size_t i = (size_t)f.capacity + 1; i < sizeof buf; ++i)
        if (buf[i] != 0xCC) return false;
      return true;
    };

    // The result is the number of bytes written, length byte included.
    EXPECT_EQ(TbPStrCopyCap(longText.s, buf, f.capacity), f.capacity + 1);
    EXPECT_EQ(buf[0], f.capacity);
    EXPECT_TRUE(guardIntact()) << f.capacity;

    TbPStrConcatCap(P("Surface ").s, longText.s, buf, f.capacity);
    EXPECT_EQ(buf[0], f.capacity);
    EXPECT_EQ(Text(buf), (std::string("Surface ") + std::string(255, 'n')).substr(0, (size_t)f.capacity));
    EXPECT_TRUE(guardIntact()) << f.capacity;

    // The source alone fills the field, so not one digit fits.
    TbPStrAppendNumCap(longText.s, 123456, buf, f.capacity);
    EXPECT_EQ(buf[0], f.capacity);
    EXPECT_TRUE(guardIntact()) << f.capacity;
  }
}

TEST(PStrTest, CapacityFormsKeepShortTextsWhole) {
  Str31 name;
  TbPStrCopyCap(P("Cone").s, name, kStr31Capacity);
  EXPECT_EQ(Text(name), "Cone");
  // Source and destination are the same field, and the minus sign comes from the number.
  TbPStrAppendNumCap(name, -3, name, kStr31Capacity);
  EXPECT_EQ(Text(name), "Cone-3");
  Str255 s;
  TbPStrAppendNum(P("Box ").s, 40, s);
  EXPECT_EQ(Text(s), "Box 40");
  EXPECT_EQ(TbPStrCopy(P("abc").s, s), 4);
  EXPECT_EQ(Text(s), "abc");
}

TEST(PStrTest, CAndPascalConversionsRoundTrip) {
  for (std::string text : {std::string(""), std::string("Temp.tmp"), std::string(255, 'q')}) {
    char buf[256];
    std::memcpy(buf, text.c_str(), text.size() + 1);
    // The conversion works in place: n characters and a terminator take as many bytes as a length
    // byte and n characters. With 255 characters the buffer is exactly full.
    StringPtr p = CtoPstr(buf);
    EXPECT_EQ((void*)p, (void*)buf);
    EXPECT_EQ(p[0], text.size());
    EXPECT_EQ(Text(p), text);
    char* c = PtoCstr(p);
    EXPECT_EQ(std::string(c), text);
  }
}

TEST(PStrTest, CtoPstrCutsALongTextAt255) {
  std::string text(300, 'z');
  // Index 254 is the 255th character, the last one kept; it moves up one place to p[255] when the
  // length byte goes in front.
  text[254] = 'L';
  std::string buf = text;  // 301 bytes with the terminator
  StringPtr p = CtoPstr(&buf[0]);
  EXPECT_EQ(p[0], 255);
  EXPECT_EQ(p[255], 'L');
}

// A text made up only of the character becomes empty, and later occurrences stay, as in "a0" from
// "0a0".
TEST(PStrTest, TrimLeadingRemovesOnlyTheLeadingRun) {
  struct Case {
    const char* in;
    char ch;
    const char* out;
  } cases[] = {{"   x", ' ', "x"}, {"x  ", ' ', "x  "}, {"abc", ' ', "abc"}, {"000", '0', ""}, {"0a0", '0', "a0"}};
  for (const Case& c : cases) {
    P s(c.in);
    TbPStrTrimLeading(s.s, (unsigned char)c.ch);
    EXPECT_EQ(Text(s.s), c.out) << c.in;
  }
}

TEST(PStrTest, CStrCopyReturnsThePlaceAfterTheTerminator) {
  const char src[] = "one\0two";
  char dst[8];
  const char* next = TbCStrCopy(src, dst);
  EXPECT_STREQ(dst, "one");
  // The place returned is in the source, 3 characters and the terminator further on, so texts
  // packed one after another can be read in turn.
  EXPECT_EQ(next, src + 4);
  EXPECT_STREQ(next, "two");
}

}  // namespace
