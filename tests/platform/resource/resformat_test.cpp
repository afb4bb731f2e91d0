/*
 * Builds resource images in memory and parses them back, then damages bytes and expects Parse to
 * refuse them. An image is a 16-byte header, then a directory of 16-byte entries, then data
 * aligned to four bytes. Build sorts the items, so the tests know which entry a damaged offset
 * belongs to. The damage tables rely on that layout: the first entry starts at 16, its number is 2
 * bytes in, its flags 6, its data offset 8 and its size 12.
 */
#include "platform/resource/resformat.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using resfile::Entry;
using resfile::Item;

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// The items are out of order on purpose, and one is empty. Sorted, entry 0 is (2, 237), entry 1 is
// (6, 101) and entry 2 is (6, 102); the damage cases below count on these places.
std::vector<uint8_t> SampleImage() {
  std::vector<uint8_t> image;
  std::vector<Item> items = {
      {6, 200, 0, Bytes("second")},
      {2, 237, 0, Bytes("abc")},
      {6, 101, 0, Bytes("first")},
      {6, 102, 0, {}},
  };
  EXPECT_TRUE(resfile::Build(items, &image, nullptr));
  return image;
}

// Overwrites four bytes in place, lowest first, and never grows the image, so at + 3 must lie
// inside it.
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = (uint8_t)(x >> (8 * i));
}
void Put16(std::vector<uint8_t>& v, size_t at, uint16_t x) {
  v[at] = (uint8_t)x;
  v[at + 1] = (uint8_t)(x >> 8);
}

TEST(ResFormat, BuildSortsAlignsAndParsesBack) {
  std::vector<uint8_t> image = SampleImage();
  // Header fields, little-endian.
  ASSERT_GE(image.size(), 16u);
  EXPECT_EQ(std::string(image.begin(), image.begin() + 4), "KRES");
  EXPECT_EQ(image[4], 1);
  EXPECT_EQ(image[5], 0);
  EXPECT_EQ(image[8], 4);  // entry count
  // Reads the low two of the four size bytes, which is enough while the sample stays below 65536
  // bytes.
  EXPECT_EQ((uint32_t)image[12] | (uint32_t)image[13] << 8, image.size());

  std::vector<Entry> entries;
  std::string why;
  ASSERT_TRUE(resfile::Parse(image.data(), image.size(), &entries, &why)) << why;
  ASSERT_EQ(entries.size(), 4u);
  // Order is by type and then by number, so bitmap 237 comes before text 101.
  const uint16_t want[4][2] = {{2, 237}, {6, 101}, {6, 102}, {6, 200}};
  const char* text[4] = {"abc", "first", "", "second"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(entries[i].type, want[i][0]);
    EXPECT_EQ(entries[i].id, want[i][1]);
    EXPECT_EQ(entries[i].offset % 4, 0u);
    // The size comes from the entry because data is not terminated. The empty text still has an
    // aligned offset inside the image.
    EXPECT_EQ(std::string((const char*)image.data() + entries[i].offset, entries[i].size), text[i]);
  }
}

TEST(ResFormat, BuildRefusesDuplicateKeys) {
  std::vector<uint8_t> image;
  std::string why;
  // The key is type, number and language together; different data does not make two items
  // distinct.
  EXPECT_FALSE(resfile::Build({{6, 5, 0, Bytes("a")}, {6, 5, 0, Bytes("b")}}, &image, &why));
  EXPECT_NE(why.find("duplicate"), std::string::npos);
  // The same id under another type or language is a different resource.
  EXPECT_TRUE(resfile::Build({{6, 5, 0, Bytes("a")}, {4, 5, 0, Bytes("b")}, {6, 5, 1, Bytes("c")}}, &image, &why));
}

TEST(ResFormat, EmptyImageIsValid) {
  std::vector<uint8_t> image;
  ASSERT_TRUE(resfile::Build({}, &image, nullptr));
  // The header alone, with no entries and no data after it.
  EXPECT_EQ(image.size(), 16u);
  std::vector<Entry> entries;
  EXPECT_TRUE(resfile::Parse(image.data(), image.size(), &entries, nullptr));
  EXPECT_TRUE(entries.empty());
}

// Named resources follow the numbered ones of their type in name order,
// their names kept in upper case in front of their data.
TEST(ResFormat, NamedResourcesParseBackByName) {
  std::vector<uint8_t> image;
  std::string why;
  // Both names are given with number 0 and in reverse order. Build numbers them by their sorted
  // place, so ALPHA gets 0 and ZETAU gets 1. The flag, not the number, tells a named entry from a
  // numbered one.
  std::vector<Item> items = {
      {2, 0, 0, Bytes("zeta"), "zetaU"},
      {2, 7, 0, Bytes("seven")},
      {2, 0, 0, Bytes("alpha"), "Alpha"},
      {6, 1, 0, Bytes("text")},
  };
  ASSERT_TRUE(resfile::Build(items, &image, &why)) << why;
  std::vector<Entry> entries;
  ASSERT_TRUE(resfile::Parse(image.data(), image.size(), &entries, &why)) << why;
  ASSERT_EQ(entries.size(), 4u);
  struct Want {
    uint16_t type, id;
    bool named;
    const char* name;
    const char* data;
  } want[] = {{2, 7, false, "", "seven"}, {2, 0, true, "ALPHA", "alpha"}, {2, 1, true, "ZETAU", "zeta"},
              {6, 1, false, "", "text"}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(entries[i].type, want[i].type) << i;
    EXPECT_EQ(entries[i].id, want[i].id) << i;
    EXPECT_EQ((entries[i].flags & resfile::kFlagNamed) != 0, want[i].named) << i;
    EXPECT_EQ(entries[i].name, want[i].name) << i;
    EXPECT_EQ(entries[i].offset % 4, 0u) << i;
    EXPECT_EQ(std::string((const char*)image.data() + entries[i].offset, entries[i].size), want[i].data) << i;
  }
}

TEST(ResFormat, BuildRefusesBadNames) {
  std::vector<uint8_t> image;
  // A leading '#' is refused because lookups read it as a number. Names are compared in upper
  // case, may have at most 255 characters and cannot contain a zero byte.
  const std::vector<std::vector<Item>> bad = {
      {{2, 0, 0, Bytes("a"), "Face"}, {2, 0, 0, Bytes("b"), "FACE"}},  // the same name in another case
      {{2, 0, 0, Bytes("a"), "#12"}},
      {{2, 0, 0, Bytes("a"), std::string(256, 'N')}},
      {{2, 0, 0, Bytes("a"), std::string("A\0B", 3)}},
  };
  for (size_t i = 0; i < bad.size(); ++i) {
    std::string why;
    // The image is shared between the cases, so just the result and the reason are checked.
    EXPECT_FALSE(resfile::Build(bad[i], &image, &why)) << i;
    EXPECT_FALSE(why.empty()) << i;
  }
  // The same name under two types is two resources; 255 characters are allowed.
  EXPECT_TRUE(resfile::Build({{2, 0, 0, Bytes("a"), "FACE"}, {10, 0, 0, Bytes("b"), "FACE"}}, &image, nullptr));
  EXPECT_TRUE(resfile::Build({{2, 0, 0, Bytes("a"), std::string(255, 'N')}}, &image, nullptr));
}

// Damaged name records are refused like any other damage.
TEST(ResFormat, ParseRefusesDamagedNames) {
  std::vector<uint8_t> good;
  // Upper-case names of equal length, already in order, so changing one letter breaks exactly one
  // rule.
  ASSERT_TRUE(resfile::Build({{2, 0, 0, Bytes("abc"), "AB"}, {2, 0, 0, Bytes("xyz"), "CD"}}, &good, nullptr));
  // Entry 0 at 16, its record at the offset it names.
  const uint32_t record = (uint32_t)good[16 + 8] | (uint32_t)good[16 + 9] << 8;
  struct Case {
    const char* name;
    // A std::function, because the damage functions capture the record's offset; a plain function
    // pointer cannot hold a lambda that captures.
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  // A name record starts with a 16-bit length, and its first letter is two bytes in. Writing 'Z'
  // there turns AB into ZB, which no longer sorts before CD. A size equal to the whole image must
  // overrun it, since the data starts after the header.
  const Case cases[] = {
      {"empty name", [&](std::vector<uint8_t>& v) { Put16(v, record, 0); }},
      {"name past the end", [&](std::vector<uint8_t>& v) { Put16(v, record, 0xFFF0); }},
      {"lower-case name", [&](std::vector<uint8_t>& v) { v[record + 2] = 'a'; }},
      {"names out of order", [&](std::vector<uint8_t>& v) { v[record + 2] = 'Z'; }},
      {"unknown flag", [&](std::vector<uint8_t>& v) { Put16(v, 16 + 6, 3); }},
      {"data past the end", [&](std::vector<uint8_t>& v) { Put32(v, 16 + 12, (uint32_t)v.size()); }},
  };
  for (const Case& c : cases) {
    // Starts from a fresh copy, so damage does not add up from case to case.
    std::vector<uint8_t> bad = good;
    c.damage(bad);
    std::vector<Entry> entries;
    std::string why;
    EXPECT_FALSE(resfile::Parse(bad.data(), bad.size(), &entries, &why)) << c.name;
    EXPECT_TRUE(entries.empty()) << c.name;
  }
}

// Every damaged image is refused and leaves no entries behind.
TEST(ResFormat, ParseRefusesDamagedImages) {
  const std::vector<uint8_t> good = SampleImage();
  struct Case {
    const char* name;
    void (*damage)(std::vector<uint8_t>&);
  };
  // Two cases aim at 32-bit arithmetic: 0x10000000 entries of 16 bytes make 2^32, which wraps to 0
  // and would seem to fit. The stored size is tested from both sides, once raised above the file
  // and once with the file cut below it.
  const Case cases[] = {
      {"truncated header", [](std::vector<uint8_t>& v) { v.resize(15); }},
      {"bad magic", [](std::vector<uint8_t>& v) { v[0] = 'X'; }},
      {"unknown version", [](std::vector<uint8_t>& v) { Put16(v, 4, 2); }},
      {"reserved field", [](std::vector<uint8_t>& v) { Put16(v, 6, 1); }},
      {"stored size too big", [](std::vector<uint8_t>& v) { Put32(v, 12, (uint32_t)v.size() + 1); }},
      {"file cut short", [](std::vector<uint8_t>& v) { v.pop_back(); }},
      {"count past the end", [](std::vector<uint8_t>& v) { Put32(v, 8, 1000); }},
      {"count that wraps", [](std::vector<uint8_t>& v) { Put32(v, 8, 0x10000000); }},
      {"offset past the end", [](std::vector<uint8_t>& v) { Put32(v, 16 + 8, (uint32_t)v.size() + 4); }},
      {"size past the end", [](std::vector<uint8_t>& v) { Put32(v, 16 + 12, (uint32_t)v.size()); }},
      {"offset + size wraps", [](std::vector<uint8_t>& v) {
         // In 32 bits 0xFFFFFFF0 + 0x20 comes to 0x10, an end that looks well inside the image.
         // The sum has to be checked in a way that cannot wrap.
         Put32(v, 16 + 8, 0xFFFFFFF0u);
         Put32(v, 16 + 12, 0x20);
       }},
      {"data inside the directory", [](std::vector<uint8_t>& v) { Put32(v, 16 + 8, 16); }},
      {"entries out of order", [](std::vector<uint8_t>& v) { Put16(v, 16 + 16 + 2, 9999); }},
      {"duplicate entry", [](std::vector<uint8_t>& v) {
         // Entry 2 (6, 102) becomes (6, 101), the same key as entry 1.
         Put16(v, 16 + 2 * 16 + 2, 101);
       }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    c.damage(bad);
    // Begins with one entry in the list, so an empty list afterwards proves that Parse cleared it
    // and did not simply leave it alone.
    std::vector<Entry> entries = {Entry{1, 1, 0, 0, 0, 0}};
    std::string why;
    EXPECT_FALSE(resfile::Parse(bad.data(), bad.size(), &entries, &why)) << c.name;
    EXPECT_TRUE(entries.empty()) << c.name;
    // A refusal must also give a reason, whatever part of the image was damaged.
    EXPECT_FALSE(why.empty()) << c.name;
  }
}

}  // namespace
