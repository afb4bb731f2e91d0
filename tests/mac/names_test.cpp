/*
 * Checks how names are made unique within 31 characters and how default names are read from the
 * resource library. Each uniqueness test sets a predicate in a Names record, and MakeUnique passes
 * that record through the library to IsFree, which logs every probe. The tests can therefore check
 * the order and length of the probes as well as the final name. The resource tests run in a
 * fixture that swaps the library's module and puts the earlier one back afterwards.
 */
#include "mac/names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "mac/resources.h"
#include "platform/resource/libloader.h"
#include "tests/support/testsupport.h"

namespace {

// Byte 0 holds the length and the characters start at byte 1, so the length is given explicitly
// and no terminator is needed.
std::string Text(ConstStr255Param s) { return std::string((const char*)s + 1, s[0]); }

// The buffer must hold one byte more than the text, and the text may have at most 255 characters,
// since the length is stored in a single byte.
void SetText(StringPtr s, const std::string& text) {
  s[0] = (unsigned char)text.size();
  std::memcpy(s + 1, text.data(), text.size());
}

// The in-use test: records every name it is asked about.
struct Names {
  std::function<bool(const std::string&)> taken;
  std::vector<std::string> probes;
};

// Answers the opposite of `taken`: 1 when the name may be used, 0 when it clashes. The length
// check here covers every probe of every test that passes this callback.
int32_t IsFree(ConstStr255Param name, void* user) {
  Names* n = (Names*)user;
  std::string text = Text(name);
  EXPECT_LE(text.size(), 31u) << "probe longer than the limit: " << text;
  n->probes.push_back(text);
  return n->taken(text) ? 0 : 1;
}

// The number at the end of a name, -1 when it has none.
long long TrailingNumber(const std::string& s) {
  // Walks back over the digits: "Cone 007" stops at index 5 and gives 7, while a name without
  // final digits leaves i at the end.
  size_t i = s.size();
  while (i > 0 && s[i - 1] >= '0' && s[i - 1] <= '9') --i;
  if (i == s.size()) return -1;
  return std::stoll(s.substr(i));
}

// The name is changed in place in a Str255, so a start longer than the limit of 31 can be passed
// in. Probes are appended to `names`, so a second call with the same record adds to the first
// one's list.
std::string MakeUnique(const std::string& start, Names& names, unsigned char marker = 'I', int32_t* result = nullptr) {
  Str255 name;
  SetText(name, start);
  int32_t r = TbMakeUniqueName(name, 31, marker, IsFree, &names);
  if (result) *result = r;
  return Text(name);
}

// A number at the end is counted up and keeps its spacing, so "Box12" gives "Box13". Leading zeros
// are lost, and a base without a number gets a space and 1, even when it is empty.
TEST(UniqueNameTest, ClashingNamesTakeTheNextFreeNumber) {
  struct Case {
    const char* start;
    std::vector<std::string> taken;
    const char* result;
  } cases[] = {
      {"Sphere", {"Sphere"}, "Sphere 1"},
      {"Sphere", {"Sphere", "Sphere 1", "Sphere 2"}, "Sphere 3"},
      {"Sphere 3", {"Sphere 3"}, "Sphere 4"},
      {"Box12", {"Box12"}, "Box13"},
      {"Cone 007", {"Cone 007"}, "Cone 8"},
      {"", {""}, " 1"},
  };
  for (const Case& c : cases) {
    Names names;
    names.taken = [&](const std::string& s) {
      for (const std::string& t : c.taken)
        if (t == s) return true;
      return false;
    };
    int32_t result = 0;
    EXPECT_EQ(MakeUnique(c.start, names, 'I', &result), c.result) << c.start;
    EXPECT_EQ(result, 1);
  }
}

TEST(UniqueNameTest, FreeNameIsKeptAndALongOneCutToTheLimit) {
  Names names;
  names.taken = [](const std::string&) { return false; };
  EXPECT_EQ(MakeUnique("Camera", names), "Camera");
  // Checked before the second call, which adds its own probe to the same list.
  EXPECT_EQ(names.probes, (std::vector<std::string>{"Camera"}));
  std::string longName(40, 'L');
  EXPECT_EQ(MakeUnique(longName, names), std::string(31, 'L'));
}

TEST(UniqueNameTest, TakenRunIsFoundByDoublingThenBinarySearch) {
  Names names;
  names.taken = [](const std::string& s) {
    long long n = TrailingNumber(s);
    return s.rfind("Light ", 0) == 0 && n >= 7 && n <= 38;
  };
  EXPECT_EQ(MakeUnique("Light 7", names), "Light 39");
  // The start and the next number are taken, so the search jumps to 7 + 32 = 39, which is free. It
  // then halves the gap between 8 and 39: 23, 31, 35, 37 and 38 are all taken, which leaves 39.
  std::vector<std::string> expected = {"Light 7",  "Light 8",  "Light 39", "Light 23",
                                       "Light 31", "Light 35", "Light 37", "Light 38"};
  EXPECT_EQ(names.probes, expected);
}

TEST(UniqueNameTest, LongRunNeedsSeveralDoublings) {
  Names names;
  names.taken = [](const std::string& s) {
    long long n = TrailingNumber(s);
    // The -1 of a name without a number counts as taken too, so plain "Key" clashes and the search
    // has to start.
    return n < 0 || n < 1000;
  };
  EXPECT_EQ(MakeUnique("Key", names), "Key 1000");
  EXPECT_EQ(names.probes[1], "Key 1");
  EXPECT_EQ(names.probes[2], "Key 32");
  EXPECT_EQ(names.probes[7], "Key 1024") << "32, 64, 128, 256, 512, 1024";
}

TEST(UniqueNameTest, LongNameWithoutDigitsIsShortenedWithTheMarker) {
  std::string thirty = "abcdefghijklmnopqrstuvwxyz0123";
  // Without this the final digits would be read as a number to count up.
  thirty[29] = 'Z';  // ends in a letter
  for (unsigned char marker : {(unsigned char)'I', (unsigned char)'~'}) {
    Names names;
    names.taken = [&](const std::string& s) { return s == thirty; };
    // Thirty characters plus " 1" would be 32. Cutting the base to 26 and adding the marker and a
    // space leaves room for three digits within 31.
    std::string want = thirty.substr(0, 26) + (char)marker + " 1";
    EXPECT_EQ(MakeUnique(thirty, names, marker), want);
  }
  // 28 characters still leave room for a space and two digits.
  Names names;
  std::string twentyEight(28, 'k');
  names.taken = [&](const std::string& s) { return s == twentyEight; };
  EXPECT_EQ(MakeUnique(twentyEight, names), twentyEight + " 1");
}

TEST(UniqueNameTest, NumberTooLargeFallsBackToTheSpareBase) {
  // Two of these numbers exceed 2147483647, and the third equals it and so has no successor.
  for (const char* start : {"Ball 99999999999", "99999999999", "Ball 2147483647"}) {
    Names names;
    names.taken = [&](const std::string& s) { return s == start; };
    EXPECT_EQ(MakeUnique(start, names), "Yow! 1") << start;
  }
  Names names;
  // The last numbers below the ceiling can still be used: only a search with nowhere left to count
  // falls back.
  names.taken = [](const std::string& s) { return s != "Ball 2147483646" && s != "Ball 2147483647"; };
  EXPECT_EQ(MakeUnique("Ball 2147483645", names), "Ball 2147483646");
}

// A base and number that would pass 31 characters: the base is shortened
// to end in the marker and a space, for every probe.
TEST(UniqueNameTest, NamesNeverGrowPastTheLimit) {
  struct Case {
    std::string start;
    std::string result;
  } cases[] = {
      {std::string(31, 'A'), std::string(26, 'A') + "I 100"},
      {std::string(45, 'A'), std::string(26, 'A') + "I 100"},
      {std::string(29, 'B') + "99", std::string(26, 'B') + "I 100"},
      {std::string(28, 'C') + " 42", std::string(26, 'C') + "I 100"},
      {std::string(27, 'C') + " 42", std::string(27, 'C') + " 100"},  // fits as it is
  };
  for (const Case& c : cases) {
    Names names;
    // Everything below 100 is taken, names without a number included, so each case must reach
    // three digits. With 28 characters, a space and "100" the name would be 32 long and is cut;
    // with 27 it is exactly 31.
    names.taken = [](const std::string& s) { return TrailingNumber(s) < 100; };
    EXPECT_EQ(MakeUnique(c.start, names), c.result) << c.start;
    for (const std::string& p : names.probes) EXPECT_LE(p.size(), 31u);
  }
}

TEST(UniqueNameTest, NothingFreeLeavesTheNameAndAnswersZero) {
  Names names;
  names.taken = [](const std::string&) { return true; };
  // Starts at 1 so that the 0 below must come from the call.
  int32_t result = 1;
  EXPECT_EQ(MakeUnique("Lost 5", names, 'I', &result), "Lost 5");
  EXPECT_EQ(result, 0);
  // Doubling the step reaches the ceiling in a few dozen probes, where counting one by one would
  // take about two billion.
  EXPECT_LT(names.probes.size(), 40u);
  EXPECT_EQ(names.probes.back(), "Lost 2147483647");
}

// Default names come from the resource library.
class NameTextsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = TbGetResourceModule();
    module_ = LoadLibraryA(testsupport::ResourceFile());
    ASSERT_NE(module_, nullptr);
    TbSetResourceModule(module_);
  }
  void TearDown() override {
    // The earlier module goes back before this one is freed, so the library isn't left pointing at
    // an unloaded module. This also runs when the load in SetUp fails, hence the null check.
    TbSetResourceModule(saved_);
    if (module_) FreeLibrary(module_);
  }
  static std::string TextOf(int32_t number) {
    Str255 s;
    TbGetString(number, s);
    return Text(s);
  }
  HMODULE saved_ = nullptr;
  HMODULE module_ = nullptr;
};

TEST_F(NameTextsTest, DefaultObjectNamesByType) {
  struct Case {
    int32_t type, text;
  } cases[] = {{0, 108},  {1, 109},  {3, 109},  {2, 110},  {16, 110}, {4, 115},  {5, 116},
               {6, 117},  {7, 118},  {8, 119},  {9, 120},  {10, 121}, {14, 121}, {11, 122},
               {12, 104}, {13, 103}, {15, 123}, {17, 111}, {-1, 111}, {99, 111}};
  for (const Case& c : cases) {
    std::string want = TextOf(c.text);
    EXPECT_FALSE(want.empty()) << "text " << c.text;
    unsigned char field[40];
    // The fill shows any write past byte 31: a length byte and 31 characters take exactly 32
    // bytes.
    std::memset(field, 0xCC, sizeof field);
    TbDefaultObjectName(c.type, field);
    EXPECT_EQ(Text(field), want.substr(0, 31)) << "type " << c.type;
    for (size_t i = 32; i < sizeof field; ++i) EXPECT_EQ(field[i], 0xCC) << "a 32-byte field is enough";
  }
}

TEST_F(NameTextsTest, EmptyNameInAListStartsFromTheText) {
  std::string base = TextOf(105);
  ASSERT_FALSE(base.empty());
  Names names;
  names.taken = [&](const std::string& s) { return s == base; };
  // A zero length byte makes this an empty name, so text 105 becomes the start. That text is
  // itself taken, which forces the " 1".
  Str31 name = {0};
  EXPECT_EQ(TbUniqueNameInList(105, name, IsFree, &names), 1);
  EXPECT_EQ(Text(name), base + " 1");

  Str31 given;
  SetText(given, "Chrome");
  TbUniqueNameInList(105, given, IsFree, &names);
  EXPECT_EQ(Text(given), "Chrome") << "a given name is kept when free";
}

}  // namespace
