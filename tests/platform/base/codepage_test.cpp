// The code page and the UTF-8 coder every conversion of the platform uses.
#include <gtest/gtest.h>

#include <string>

#include "platform/base/codepage.h"

namespace {

std::string ToUtf8(const std::string& program) { return CodePageToUtf8(program.data(), program.size()); }

// Every byte of the code page, NUL included, comes back from its UTF-8, and
// its UTF-8 reads as one character of the length the coder wrote.
TEST(CodePageUtf8, EveryByteComesBack) {
  for (int b = 0; b < 256; ++b) {
    const std::string program(1, char(b));
    const std::string utf8 = ToUtf8(program);
    uint32_t ch = 0xFFFFFFFF;
    ASSERT_EQ(ReadUtf8(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size(), &ch), utf8.size()) << b;
    EXPECT_EQ(ch, CodePageToUnicode(uint8_t(b))) << b;
    std::string back = "left over";
    ASSERT_TRUE(CodePageFromUtf8(utf8.data(), utf8.size(), &back)) << b;
    EXPECT_EQ(back, program) << b;
  }
}

// The encoder at each length's edges, and each of its outputs read back.
TEST(CodePageUtf8, CharactersAtEachLengthsEdges) {
  const struct {
    uint32_t ch;
    const char* utf8;
  } cases[] = {
      {0x41, "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xD7FF, "\xED\x9F\xBF"},  // below the surrogates
      {0xE000, "\xEE\x80\x80"},  // above them
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    std::string out;
    AppendUtf8(&out, c.ch);
    EXPECT_EQ(out, c.utf8) << std::hex << c.ch;
    uint32_t ch = 0;
    EXPECT_EQ(ReadUtf8(reinterpret_cast<const uint8_t*>(out.data()), out.size(), &ch), out.size()) << std::hex << c.ch;
    EXPECT_EQ(ch, c.ch);
  }
  // Every character the encoder can be given reads back the same.
  for (uint32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string out;
    AppendUtf8(&out, c);
    uint32_t ch = 0;
    ASSERT_EQ(ReadUtf8(reinterpret_cast<const uint8_t*>(out.data()), out.size(), &ch), out.size()) << std::hex << c;
    ASSERT_EQ(ch, c);
  }
}

// Bytes that are no character: the decoder says so (0) instead of guessing,
// and the strict conversion refuses the whole text.
TEST(CodePageUtf8, MalformedBytesAreNoCharacter) {
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"stray continuation", "\x80"},
      {"stray last continuation", "\xBF"},
      {"lead without follower", "\xC3("},
      {"three-byte lead, one follower", "\xE2\x82("},
      {"cut short", "\xE2\x82"},
      {"four-byte lead cut short", "\xF0\x9F\x98"},
      {"NUL inside a sequence", std::string("\xC3\0", 2)},
      {"overlong NUL", "\xC0\x80"},
      {"overlong '/'", "\xC0\xAF"},
      {"overlong two-byte top", "\xC1\xBF"},
      {"overlong three-byte '/'", "\xE0\x80\xAF"},
      {"overlong three-byte top", "\xE0\x9F\xBF"},
      {"overlong four-byte", "\xF0\x80\x80\xAF"},
      {"overlong four-byte top", "\xF0\x8F\xBF\xBF"},
      {"first high surrogate", "\xED\xA0\x80"},
      {"last low surrogate", "\xED\xBF\xBF"},
      {"surrogate pair spelt as two", "\xED\xA0\xBD\xED\xB8\x80"},
      {"above U+10FFFF", "\xF4\x90\x80\x80"},
      {"lead F5", "\xF5\x80\x80\x80"},
      {"lead F8", "\xF8\x88\x80\x80\x80"},
      {"byte FE", "\xFE"},
      {"byte FF", "\xFF"},
  };
  for (const auto& c : cases) {
    uint32_t ch = 0x1234;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(c.bytes.data());
    EXPECT_EQ(ReadUtf8(p, c.bytes.size(), &ch), 0u) << c.what;
    EXPECT_EQ(ch, 0x1234u) << c.what;
    std::string out = "left over";
    EXPECT_FALSE(CodePageFromUtf8(c.bytes.data(), c.bytes.size(), &out)) << c.what;
    EXPECT_EQ(out, "") << c.what;
    // The same bytes after a good character still fail the whole text.
    const std::string after = "ok" + c.bytes;
    EXPECT_FALSE(CodePageFromUtf8(after.data(), after.size(), &out)) << c.what;
  }
  // A sequence is read only as far as n says, whatever follows.
  uint32_t ch = 0;
  EXPECT_EQ(ReadUtf8(reinterpret_cast<const uint8_t*>("\xC3\xA9"), 1, &ch), 0u);
}

// Characters the code page has no byte for are refused, not replaced.
TEST(CodePageUtf8, CharactersOutsideTheCodePageAreRefused) {
  const struct {
    const char* what;
    const char* utf8;
  } refused[] = {
      {"U+0080, whose byte is the euro sign's", "\xC2\x80"},
      {"U+009F", "\xC2\x9F"},
      {"U+0100", "\xC4\x80"},
      {"Greek omega", "\xCE\xA9"},
      {"U+20AD next to the euro", "\xE2\x82\xAD"},
      {"CJK", "\xE6\x97\xA5"},
      {"beyond the 16-bit range", "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : refused) {
    const std::string text = std::string("x") + c.utf8 + "y";
    std::string out = "left over";
    EXPECT_FALSE(CodePageFromUtf8(text.data(), text.size(), &out)) << c.what;
    EXPECT_EQ(out, "") << c.what;
  }
  // The code page's own characters of 0x80..0x9F and its five unassigned
  // bytes (which keep their value) convert.
  const std::string kept = "\xE2\x82\xAC\xC5\xA0\xC5\xB8\xE2\x84\xA2\xC2\x81\xC2\x9D";
  std::string out;
  ASSERT_TRUE(CodePageFromUtf8(kept.data(), kept.size(), &out));
  EXPECT_EQ(out, "\x80\x8A\x9F\x99\x81\x9D");
  EXPECT_EQ(ToUtf8(out), kept);
}

}  // namespace
