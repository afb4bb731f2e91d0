// Face classification: keys, the database file, the built-in table, the
// probe of installed fonts and the style texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fontman/fmmlib.h"
#include "platform/base/byteorder.h"
#include "tests/fontman/matchfixture.h"

namespace {

using Digits = std::vector<int>;

Digits D(const PanoseNumber& p) { return Digits(p.digit, p.digit + 10); }
// Ten ones, the answer when no classification is found. The parentheses matter: braces would make
// a list of two numbers, 10 and 1.
const Digits kNoFit(10, 1);

struct DbEntry {
  std::string name;
  int italic, weight;
  Digits panose;
};

// A classification database: one bucket per entry list, bucket size fixed.
struct DbBuilder {
  uint16_t magic = 0x6512, version = 4, count = 1, bucketSize = 256, buckets = 7;
  // Added to the index size field alone, so the header can contradict the bucket count while the
  // index itself stays whole.
  int indexSizeDelta = 0;
  std::vector<std::vector<DbEntry>> content = std::vector<std::vector<DbEntry>>(7);

  // Picks the bucket with the library's own key and hash, so the entry lies where a lookup of an
  // equivalent spelling searches; the name is stored as given. buckets must not exceed the seven
  // lists in content.
  void Add(const DbEntry& e) {
    char key[64];
    FmmNormalizeName(e.name.c_str(), key, sizeof key);
    content[FmmHashName(key) % buckets].push_back(e);
  }
  // Lays out a 20-byte header, an index of one 32-bit position per bucket, then the non-empty
  // buckets, in little-endian order. With seven buckets the index takes 28 bytes, so the first
  // bucket starts at byte 48. A bucket holds a 16-bit entry count, 16 bytes per entry and then the
  // names, which must fit in bucketSize together with the entries.
  std::string Build() const {
    std::string f(20, '\0');
    auto put16 = [&](size_t at, unsigned v) { StoreLE16(&f[at], uint16_t(v)); };
    put16(0, magic);
    put16(2, version);
    put16(6, count);
    put16(8, bucketSize);
    StoreLE32(&f[12], 20);
    put16(16, unsigned(4 * buckets + indexSizeDelta));
    put16(18, buckets);
    f.resize(20 + 4 * buckets, '\0');
    while (f.size() % 4) f += '\0';
    for (size_t b = 0; b < buckets; ++b) {
      // An empty bucket takes no space and keeps 0 in its index slot.
      if (content[b].empty()) continue;
      std::string bucket(bucketSize, '\0');
      StoreLE16(&bucket[0], uint16_t(content[b].size()));
      // Name offsets count from the bucket's start: with two entries the first name is at 2 + 32 =
      // 34.
      size_t names = 2 + 16 * content[b].size();
      for (size_t i = 0; i < content[b].size(); ++i) {
        const DbEntry& e = content[b][i];
        char* p = &bucket[2 + 16 * i];
        StoreLE16(p, uint16_t(names));
        StoreLE16(p + 2, uint16_t(e.italic));
        StoreLE16(p + 4, uint16_t(e.weight));
        for (int d = 0; d < 10; ++d) p[6 + d] = char(e.panose[d]);
        std::memcpy(&bucket[names], e.name.c_str(), e.name.size() + 1);
        names += e.name.size() + 1;
      }
      // Positions are stored in units of four bytes, 12 for byte 48, so bucketSize has to be a
      // multiple of four when several buckets are written.
      StoreLE32(&f[20 + 4 * b], uint32_t(f.size() / 4));
      f += bucket;
    }
    return f;
  }
};

class MatchClassTest : public FontMatchTest {
 protected:
  void SetUp() override {
    FontMatchTest::SetUp();
    // A path that cannot be opened starts each test without a database, so lookups are answered by
    // the table or the fonts until UseDatabase succeeds.
    ASSERT_EQ(FmmClassOpen("/nonexistent/none.dat"), 0);
  }
  void TearDown() override {
    FmmClassClose();
    FontMatchTest::TearDown();
  }
  bool UseDatabase(const std::string& bytes) {
    FmmClassClose();
    std::string path = home_.file("class.dat");
    testsupport::WriteFileBytes(path, bytes);
    return FmmClassOpenDatabaseFile(std::fopen(path.c_str(), "rb"));
  }
  static Digits Lookup(const char* name, bool* found = nullptr) {
    PanoseNumber p;
    // The filler 0x55 makes a digit that the lookup leaves unwritten show up in the comparison, on
    // a miss as well.
    std::memset(&p, 0x55, sizeof p);
    bool f = FmmLookupPanose(name, 0, -1, &p);
    if (found) *found = f;
    return D(p);
  }
};

TEST_F(MatchClassTest, SpellingsShareKeyBucketAndResult) {
  const char* names[] = {"DejaVu-Sans", "Dejavu Sans", "DEJAVUSANS"};
  char first[64];
  FmmNormalizeName(names[0], first, sizeof first);
  EXPECT_STREQ(first, "DEJAVUSANS");
  DbBuilder db;
  db.Add({"Synthetic Face", 0, 5, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11}});
  // Spelled unlike all three names, and with digits unlike the built-in table's 2, 11, 6, 3 and so
  // on, so a match proves that the database answered.
  db.Add({"Dejavu-sans", 0, 5, {2, 9, 9, 9, 9, 9, 9, 9, 9, 9}});
  ASSERT_TRUE(UseDatabase(db.Build()));
  for (const char* n : names) {
    char key[64];
    FmmNormalizeName(n, key, sizeof key);
    EXPECT_STREQ(key, first) << n;
    EXPECT_EQ(FmmHashName(key) % 7, FmmHashName(first) % 7) << n;
    EXPECT_EQ(Lookup(n), (Digits{2, 9, 9, 9, 9, 9, 9, 9, 9, 9})) << n;
  }
  EXPECT_EQ(Lookup("Synthetic Face"), (Digits{2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

TEST(MatchHash, FollowsTheShiftRuleWithSignedBytes) {
  // h = (h >> 3) + (h << 5) + c in 16 bits; a byte of 0x80 and up counts as
  // negative.
  EXPECT_EQ(FmmHashName(""), 0);
  EXPECT_EQ(FmmHashName("A"), 65);
  EXPECT_EQ(FmmHashName("AB"), uint16_t((65 >> 3) + (65 << 5) + 66));
  uint16_t h = 0;
  // -0x20 is 0xE0 as a signed byte: 8 + 2080 - 32 gives 2056, where an unsigned byte would give
  // 2312.
  for (int c : {0x41, -0x20}) h = uint16_t((h >> 3) + (h << 5) + uint16_t(c));
  EXPECT_EQ(FmmHashName("A\xE0"), h);
}

TEST_F(MatchClassTest, DatabaseFailingAHeaderCheckIsIgnored) {
  struct Case {
    const char* what;
    void (*spoil)(DbBuilder*);
  } cases[] = {
      {"index size", [](DbBuilder* b) { b->indexSizeDelta = 4; }},
      {"magic", [](DbBuilder* b) { b->magic = 0x6513; }},
      {"version", [](DbBuilder* b) { b->version = 3; }},
      {"count", [](DbBuilder* b) { b->count = 0; }},
  };
  for (const Case& c : cases) {
    DbBuilder db;
    db.Add({"DejaVu Sans", 0, 5, {2, 9, 9, 9, 9, 9, 9, 9, 9, 9}});
    // One field is spoiled per case and the rest stays valid, so each header check is met on its
    // own.
    c.spoil(&db);
    EXPECT_FALSE(UseDatabase(db.Build())) << c.what;
    EXPECT_FALSE(FmmClassDatabaseOpen()) << c.what;
    // The table (or the font) answers instead.
    EXPECT_EQ(Lookup("DejaVu Sans"), (Digits{2, 11, 6, 3, 3, 8, 4, 2, 2, 4})) << c.what;
  }
  DbBuilder good;
  std::string bytes = good.Build();
  StoreLE32(&bytes[12], 0);
  EXPECT_FALSE(UseDatabase(bytes)) << "index offset";
  good.bucketSize = 0;
  EXPECT_FALSE(UseDatabase(good.Build())) << "bucket size";
}

TEST_F(MatchClassTest, HostileBucketsReadNothingOutside) {
  DbBuilder db;
  db.bucketSize = 64;
  db.Add({"Abc", 0, 5, {2, 9, 9, 9, 9, 9, 9, 9, 9, 9}});
  std::string bytes = db.Build();
  char key[16];
  FmmNormalizeName("Abc", key, sizeof key);
  size_t bucketAt = 4 * LoadLE32(&bytes[20 + 4 * (FmmHashName(key) % 7)]);
  // An entry count far past the bucket, a name offset outside it: the real
  // entry still answers and nothing is read past the buffer.
  StoreLE16(&bytes[bucketAt], 60000);
  ASSERT_TRUE(UseDatabase(bytes));
  EXPECT_EQ(Lookup("Abc"), (Digits{2, 9, 9, 9, 9, 9, 9, 9, 9, 9}));
  StoreLE16(&bytes[bucketAt + 2], 9999);
  ASSERT_TRUE(UseDatabase(bytes));
  bool found = true;
  EXPECT_EQ(Lookup("Abc", &found), kNoFit);
  EXPECT_FALSE(found);
  // A name running to the bucket's end without a terminator ends there.
  std::string unterminated = db.Build();
  // Offset 61 plus three letters is exactly the bucket's 64 bytes, which also end the file, so
  // there is no room for a zero.
  StoreLE16(&unterminated[bucketAt + 2], 61);
  std::memcpy(&unterminated[bucketAt + 61], "Abc", 3);
  ASSERT_TRUE(UseDatabase(unterminated));
  EXPECT_EQ(Lookup("Abc"), (Digits{2, 9, 9, 9, 9, 9, 9, 9, 9, 9}));
}

TEST_F(MatchClassTest, BuiltInTableKnowsTheInstalledFaces) {
  struct Case {
    const char* name;
    Digits panose;
  } cases[] = {
      {"DejaVu Sans", {2, 11, 6, 3, 3, 8, 4, 2, 2, 4}}, {"dejavu-serif", {2, 6, 6, 3, 5, 6, 5, 2, 2, 4}},
      {"C059", {2, 4, 6, 3, 5, 4, 5, 2, 3, 4}},          {"Z003", {3, 3, 4, 2, 2, 6, 7, 2, 8, 5}},
      {"URW Gothic", {2, 11, 4, 2, 2, 2, 3, 2, 2, 4}},
  };
  for (const Case& c : cases) {
    PanoseNumber p;
    // Asks the table directly, past the database and the fonts; dejavu-serif shows that spellings
    // are matched loosely here too.
    EXPECT_TRUE(FmmLookupTable(c.name, &p)) << c.name;
    EXPECT_EQ(D(p), c.panose) << c.name;
  }
  PanoseNumber p;
  EXPECT_FALSE(FmmLookupTable("Nonesuch Sans", &p));
  bool found = true;
  EXPECT_EQ(Lookup("Nonesuch Sans", &found), kNoFit);
  EXPECT_FALSE(found);
}

TEST_F(MatchClassTest, ProbeReadsTheFontsOwnClassification) {
  struct Case {
    const char* name;
    Digits panose;
    bool found;
  } cases[] = {
      {"DejaVu Sans", {2, 11, 6, 3, 3, 8, 4, 2, 2, 4}, true},
      // Cut to "DejaVu Sans" at weight class 8: the bold font's numbers.
      {"DejaVu Sans Bold", {2, 11, 8, 3, 3, 6, 4, 2, 2, 4}, true},
      // OS/2 table version 4: refused.
      {"DejaVu Math TeX Gyre", kNoFit, false},
      // The font's face name differs in case: refused.
      {"dejavu sans", kNoFit, false},
      {"Nonesuch Sans", kNoFit, false},
  };
  for (const Case& c : cases) {
    PanoseNumber p = FmmNoFitPanose();
    EXPECT_EQ(FmmProbeFontPanose(c.name, 0, -1, &p), c.found) << c.name;
    EXPECT_EQ(D(p), c.panose) << c.name;
  }
}

TEST_F(MatchClassTest, StyleNamesAndSuffixes) {
  char buf[32];
  struct Case {
    int weight, italic;
    // A weight without a name adds no word: 12 with italic gives Italic alone, and 1 upright falls
    // back to Regular. An italic of 3 counts like 1.
    const char* text;
  } cases[] = {{10, 0, " Black"}, {11, 1, " Black Italic"}, {5, 0, " Regular"}, {1, 0, " Regular"},
               {12, 1, " Italic"}, {8, 0, " Bold"},         {2, 3, " Thin Italic"}};
  for (const Case& c : cases) {
    EXPECT_EQ(FmmGetStyleName(c.weight, c.italic, buf, sizeof buf), int(std::strlen(c.text)));
    EXPECT_STREQ(buf, c.text) << c.weight;
  }
  char name[32] = "Face Bold";
  int16_t w = 0, i = -1;
  // Cuts the suffix from the buffer in place, so name has to be a writable array; i goes from -1
  // to 0, as Bold alone also means upright.
  EXPECT_TRUE(FmmParseStyleSuffix(name, &w, &i));
  EXPECT_STREQ(name, "Face");
  EXPECT_EQ(w, 8);
  EXPECT_EQ(i, 0);
  // The first occurrence does not end the name: nothing is cut.
  char twice[32] = "Face Bold Bold";
  // Cleared because the call above left 8 in it; a refused parse must leave it alone.
  w = 0;
  EXPECT_FALSE(FmmParseStyleSuffix(twice, &w, &i));
  EXPECT_STREQ(twice, "Face Bold Bold");
  EXPECT_EQ(w, 0);
}

}  // namespace
