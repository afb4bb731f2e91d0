// The text-metafile reader: records, fields, stray tokens, blocks, strings,
// numbers, paths and the row codec.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>

#include "bmfrecord.h"
#include "platform/kernel/globalmem.h"
#include "players/bmftoken.h"

namespace {

const char kHead[] = "@HalvoMF 401 0 0 1000 1000\r\n{\r\n";

uint16_t ReadText(const std::string& text, BmfCallLog* log) {
  BmfText file(text);
  const BmfCallbackTable table = log->Table();
  return BmfReadFile(file.h, &table, nullptr, log);
}

// The body between the header and the closing brace; the header's line is
// dropped from the log.
std::vector<std::string> Body(const std::string& body, uint16_t* result = nullptr, BmfCallLog log = {}) {
  const uint16_t r = ReadText(kHead + body + "\r\n}\r\n", &log);
  if (result) *result = r;
  std::vector<std::string> lines = log.lines;
  if (!lines.empty() && lines[0].rfind("header", 0) == 0) lines.erase(lines.begin());
  return lines;
}

using Lines = std::vector<std::string>;

TEST(BmfReader, StyleOnlyDocumentDrawsNothing) {
  uint16_t result = 0;
  EXPECT_EQ(Body("@dt 2 4 2", &result), (Lines{"dt 2 4 2"}));
  EXPECT_EQ(result, BMF_NOTHING_DRAWN);
  Body("@r 1 2 3 4 0 0", &result);
  EXPECT_EQ(result, BMF_OK);
}

TEST(BmfReader, HeaderReachesEntryOne) {
  BmfCallLog log;
  ReadText("{ { @HalvoMF 401 -5 -6 7 8 @r 1 1 1 1 0 0 }", &log);
  ASSERT_FALSE(log.lines.empty());
  EXPECT_EQ(log.lines[0], "header 401 -5 -6 7 8");
}

TEST(BmfReader, MissingOrBadHeaderIs101) {
  BmfCallLog log;
  EXPECT_EQ(ReadText("@r 1 2 3 4 0 0", &log), BMF_E_FORMAT);
  EXPECT_EQ(ReadText("@HalvoMF 401 0 0 5", &log), BMF_E_FORMAT);
  EXPECT_EQ(ReadText("", &log), BMF_E_FORMAT);
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(BmfReadFile(nullptr, nullptr, nullptr, nullptr), BMF_E_FORMAT);
}

TEST(BmfReader, RecordFieldsAndDefaults) {
  struct Case {
    const char* text;
    Lines want;
  } cases[] = {
      {"@uF 0 0 0 255", {"uF 0 0 0 255 null 0"}},
      {"@uF 0 0 0 255 \"\" 50", {"uF 0 0 0 255 \"\" 50"}},
      {"@uO 1 2 3 4 \"Gold\"", {"uO 1 2 3 4 \"Gold\" 100"}},
      {"@wd 1", {"wd 3"}},
      {"@wd 3 @wd 4", {"wd 3", "wd 4"}},
      {"@dt 12 1 2 3 4 5 6 7 8 9 10 11 12 @xF", {"dt 10 1 2 3 4 5 6 7 8 9 10", "xF"}},
      {"@dt -1 @xO", {"xO"}},
      {"@dt 3 1 2 @xO", {"xO"}},
      {"@dt 0 @xO", {"dt 0", "xO"}},
      {"@clp 1 2 3 4 @e 1 2 3 4 5 6 7 8", {"clp 1 2 3 4", "e 1 2 3 4 5 6 7 8"}},
      {"@f \"Arial\" 0 700 1", {"f \"Arial\" 0 700 1"}},
      {"@f \"Arial\" 0 700 @xF", {"xF"}},
      {"@t 1 2 3 4 5 6 7 8 \"hi\"", {"t 1 2 3 4 5 6 7 8 \"hi\""}},
      {"@t 1 2 3 4 5 6 7 8 @xF", {"xF"}},
      {"@ch 1 2 3 4 65", {"ch 1 2 3 4 65"}},
      {"@u @U @eoc @clpr 5 @ml 7 @lj 2 @lc 1 @FO 0", {"u", "U", "eoc", "clpr 5", "ml 7", "lj 2", "lc 1", "FO 0"}},
      {"@lyr \"Layer 1\" @ps 100 450", {"lyr \"Layer 1\"", "ps 100 450"}},
      {"@Ts 1 2 3 4 @Te", {"Ts 1 2 3 4", "Te"}},
      {"@tx 2540 \"ab\" 0 900 10 20 30 40", {"tx 2540 0 0 0 0 \"ab\" 0@10,20 900@30,40"}},
      // Numbers of a record that is cut short are stray tokens.
      {"@r 1 2 3 @xF 4 5 6", {"xF"}},
      // Comments, unknown keywords and their numbers, stray strings and blocks.
      {"% @xF in a comment\r\n@zz 1 2 3 \"s @xF\" <00 11> [0 3 @xF] @xO", {"xO"}},
      // A "[" without its count passes nothing over.
      {"[x @xF [ @xO", {"xF", "xO"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Body(c.text), c.want) << c.text;
}

TEST(BmfReader, MissingFieldsOfStrictRecordsGive101) {
  const char* texts[] = {"@lyr 5", "@ps 1", "@tx 10", "@tx 10 \"ab\" 0 0 1 2 3", "@vF 1 2 3", "@vF 1 2 3 4 5 6 7 8 9 10 @xF",
                         "@fF 0 0 0 0 0 0 0 2 1 2 3 4 5"};
  for (const char* text : texts) {
    uint16_t result = 0;
    Body(text, &result);
    EXPECT_EQ(result, BMF_E_FORMAT) << text;
  }
}

TEST(BmfReader, FirstPathRecordIsAMoveTo) {
  BmfCallLog log;
  log.withPath = false;
  EXPECT_EQ(Body("@c 1 2 3 4 5 6 @l 7 8 @C 1 1 2 2 3 3", nullptr, log),
            (Lines{"m 1 2", "l 7 8 0", "c 1 1 2 2 3 3 1"}));
}

TEST(BmfReader, PathModeCollectsNodes) {
  EXPECT_EQ(Body("@m 0 0 @l 10 0 @L 10 10 @c 1 2 3 4 5 6 @C 7 8 9 10 0 0 @cl @p"),
            (Lines{"path 9 0,0/08 10,0/54 10,10/44 1,2/c4 3,4/c4 5,6/94 7,8/c4 9,10/c4 0,0/8c"}));
}

TEST(BmfReader, PathCloseAddsLineBackAndFlags) {
  EXPECT_EQ(Body("@m 0 0 @L 10 0 @L 10 10 @cl @p"), (Lines{"path 4 0,0/08 10,0/44 10,10/44 0,0/4c"}));
  // The last point on the start: no extra line.
  EXPECT_EQ(Body("@m 0 0 @L 10 0 @L 10 10 @L 0 0 @cl @p"), (Lines{"path 4 0,0/08 10,0/44 10,10/44 0,0/4c"}));
  // A move-to and one line: nothing happens.
  EXPECT_EQ(Body("@m 0 0 @L 10 0 @cl @p"), (Lines{"path 2 0,0/04 10,0/44"}));
  // Only the last subpath is closed; a second paint starts empty.
  EXPECT_EQ(Body("@m 0 0 @L 1 0 @L 1 1 @m 5 5 @L 6 5 @L 6 6 @cl @p @p"),
            (Lines{"path 7 0,0/04 1,0/44 1,1/44 5,5/08 6,5/44 6,6/44 5,5/4c", "path 0"}));
}

TEST(BmfReader, LongPathsGrow) {
  std::string body = "@m 0 0";
  for (int i = 1; i <= 1000; ++i) body += " @L " + std::to_string(i) + " " + std::to_string(i % 7);
  body += " @p";
  const Lines lines = Body(body);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("path 1001 0,0/04 1,1/44", 0), 0u);
  EXPECT_NE(lines[0].find(" 1000,6/44"), std::string::npos);
}

TEST(BmfReader, KeywordsAreCutAfterTwentyCharacters) {
  // 25 characters: compared on 20, unknown; its numbers are skipped.
  EXPECT_EQ(Body("@xFxxxxxxxxxxxxxxxxxxxxxx 1 2 @xO"), (Lines{"xO"}));
  // The 21st character is consumed: "@xF" after 20 characters is lost.
  EXPECT_EQ(Body("@aaaaaaaaaaaaaaaaaaa@xF @xO"), (Lines{"xO"}));
  // Keywords are case-sensitive and compared whole.
  EXPECT_EQ(Body("@XF @xFF @xF"), (Lines{"xF"}));
}

TEST(BmfReader, OutermostBraceEndsTheDocument) {
  EXPECT_EQ(Body("@xF } @xO @r 1 1 1 1 0 0"), (Lines{"xF"}));
}

TEST(BmfReader, TextBoxWithCoincidingPointsIsSkipped) {
  EXPECT_EQ(Body("@tb 1 1 1 1 2 2 3 3 \"@xF\" @xO"), (Lines{"xO"}));
  EXPECT_EQ(Body("@tb 0 0 10 0 0 5 10 5 \"ab\""), (Lines{"tb 0 0 10 0 0 5 10 5 \"ab\""}));
  POINT ok[4] = {{0, 0}, {10, 0}, {0, 5}, {10, 5}};
  EXPECT_TRUE(BmfCheckTextBox(ok));
  POINT bad[4] = {{0, 0}, {10, 0}, {0, 5}, {10, 0}};
  EXPECT_FALSE(BmfCheckTextBox(bad));
}

TEST(BmfReader, MonoPatternSizeLimit) {
  auto record = [](int w, int h) {
    return "@mbF 1 2 3 4 1 6 0 0 0 255 0 0 0 0 " + std::to_string(w) + " " + std::to_string(h) + " <ff> @xO";
  };
  EXPECT_EQ(Body(record(1024, 512)), (Lines{"xO"}));  // 65,536 bytes
  EXPECT_EQ(Body(record(1024, 511)),
            (Lines{"mbF 1 2 3 4 1 6 0 0 0 255 0 0 0 0 1024 511 bits", "xO"}));  // 65,408
  EXPECT_EQ(Body(record(-1024, -100)), (Lines{"xO"}));  // negative sizes are refused
  EXPECT_EQ(Body(record(1024, -1)), (Lines{"xO"}));
}

TEST(BmfReader, MonoPatternBitsArePassedInAGlobalBlock) {
  static std::string bits;
  BmfCallLog log;
  BmfCallbackTable table = log.Table();
  table.monoFill = [](const int32_t* v, HGLOBAL block, BmfUser) -> uint16_t {
    const auto* p = static_cast<const uint8_t*>(GlobalLock(block));
    char buf[64];
    snprintf(buf, sizeof buf, "%d %02x%02x%02x%02x %02x%02x%02x%02x", (int)GlobalSize(block), p[0], p[1], p[2],
             p[3], p[4], p[5], p[6], p[7]);
    GlobalUnlock(block);
    bits = buf;
    return 0;
  };
  BmfText file(std::string(kHead) + "@mbF 0 0 0 0 0 0 0 0 0 0 0 0 0 0 8 2 <8001 xx 02 03 c0> }");
  BmfReadFile(file.h, &table, nullptr, &log);
  EXPECT_EQ(bits, "8 80010203 c0000000");
}

TEST(BmfReader, NumbersAreTenCharactersAndSaturate) {
  // 12 digits: the first 10 saturate, the 11th is lost, the 12th is a stray
  // number.
  EXPECT_EQ(Body("@FO 123456789012 @lj 5"), (Lines{"FO 1234567890", "lj 5"}));
  EXPECT_EQ(Body("@FO 999999999912 @lj 5"), (Lines{"FO 2147483647", "lj 5"}));
  EXPECT_EQ(Body("@FO 9999999999"), (Lines{"FO 2147483647"}));
  EXPECT_EQ(Body("@FO -999999999"), (Lines{"FO -999999999"}));
  EXPECT_EQ(Body("@FO -1234567890 @lj 1"), (Lines{"FO -123456789", "lj 1"}));
  EXPECT_EQ(Body("@FO 12345678 @lj +7"), (Lines{"FO 12345678", "lj 7"}));
  EXPECT_EQ(Body("@FO 5-3 @lj 1"), (Lines{"FO 5", "lj 1"}));
}

TEST(BmfReader, StringsEscapesAndLimits) {
  EXPECT_EQ(Body("@lyr \"a\\\"b\\\\c\\nd\""), (Lines{"lyr \"a\"b\\c\nd\""}));
  // A backslash before a line break continues the line; a quote right after
  // the break ends the string.
  EXPECT_EQ(Body("@lyr \"ab\\\r\n\r\ncd\" @lyr \"x\\\r\n\" @xF"), (Lines{"lyr \"abcd\"", "lyr \"x\"", "xF"}));
  // A raw line break stays in the text.
  EXPECT_EQ(Body("@lyr \"a\r\nb\""), (Lines{"lyr \"a\r\nb\""}));
  // Layer names hold 29 characters; the rest up to the quote is skipped,
  // escaped quotes included.
  EXPECT_EQ(Body("@lyr \"" + std::string(40, 'x') + "\\\"yy\" @xF"), (Lines{"lyr \"" + std::string(29, 'x') + "\"", "xF"}));
}

TEST(BmfReader, FountainStopsAndNames) {
  EXPECT_EQ(Body("@fF 900 10 -10 5 1 0 0 2 0 0 0 0 0 255 0 0 0 100"),
            (Lines{"fF 900 10 -10 5 1 0 0 2 [0 0 0 0 @0 \"\" 0] [255 0 0 0 @100 \"\" 0]"}));
  // Names and tints come after all the stops' numbers.
  EXPECT_EQ(Body("@fF 0 0 0 0 0 0 0 2 0 0 0 0 0 255 0 0 0 100 \"Gold\" 40 \"Blue\" @xF"),
            (Lines{"fF 0 0 0 0 0 0 0 2 [0 0 0 0 @0 \"Gold\" 40] [255 0 0 0 @100 \"Blue\" 100]", "xF"}));
  // Stop counts past the fill record's limit drop the record.
  EXPECT_EQ(Body("@fF 0 0 0 0 0 0 0 102 1 2 3 @xO"), (Lines{"xO"}));
  EXPECT_EQ(Body("@fF 0 0 0 0 0 0 0 -1 @xO"), (Lines{"xO"}));
}

TEST(BmfReader, VectorFillGroups) {
  EXPECT_EQ(Body("@vF 1 2 3 4 5 6 7 8 9 10 { @r 1 1 1 1 0 0 } @xO"),
            (Lines{"vF 1 2 3 4 5 6 7 8 9 10", "r 1 1 1 1 0 0", "vF-end", "xO"}));
  // Without entry 37 the group is skipped and the grey fill stands in.
  BmfCallLog log;
  log.withVector = false;
  uint16_t result = 0;
  EXPECT_EQ(Body("@vF 1 2 3 4 5 6 7 8 9 10 { @r 1 1 1 1 0 0 { } @vF 1 2 3 4 5 6 7 8 9 10 { } } @r 2 2 2 2 0 0",
                 &result, log),
            (Lines{"uF 0 0 0 128 null 0", "r 2 2 2 2 0 0"}));
  EXPECT_EQ(result, BMF_OK);
}

TEST(BmfReader, EntryResultStopsTheRead) {
  BmfCallLog log;
  log.stopAt = "xO";
  log.stopResult = 4242;
  uint16_t result = 0;
  EXPECT_EQ(Body("@xF @xO @xF", &result, log), (Lines{"xF", "xO"}));
  EXPECT_EQ(result, 4242);
  // Entries 40, 41 and 44 never stop it.
  for (const char* stop : {"Ts", "Te", "rows-end"}) {
    BmfCallLog l2;
    l2.stopAt = stop;
    l2.stopResult = 9;
    Body("@Ts 1 2 3 4 @Te @b1 0 8 8 0 8 1 0 <00> @xF", &result, l2);
    EXPECT_EQ(result, BMF_OK) << stop;
  }
}

TEST(BmfReader, BitmapRowsHexAndRunLength) {
  // 1-bit, 10 x 2: rows of 4 bytes.
  EXPECT_EQ(Body("@b1 0 20 10 0 10 2 0 <0102030405060708>"),
            (Lines{"b1 0 20 10 0 10 2 0 pal 000000", "rows 1", "row 1 4 01020304", "row 1 4 05060708",
                   "rows-end 1"}));
  // Run-length rows: a run of 0x80 gives 129 items, cut at the row.
  EXPECT_EQ(Body("@b8 0 0 3 1 3 1 1 <" + std::string(1536, '0').replace(0, 6, "ff0000") + "> <00aa 7f 01 02 03 04>"),
            (Lines{"b8 0 0 3 1 3 1 1 pal ff0000", "rows 1", "row 1 4 aa010203", "rows-end 1"}));
  EXPECT_EQ(Body("@b24 0 0 2 1 2 1 1 <81 010203 7f 04>"),
            (Lines{"b24 0 0 2 1 2 1 1 pal 000000", "rows 1", "row 1 8 0102030102030102", "rows-end 1"}));
}

TEST(BmfReader, HexRowBlockEndingEarlyLeavesZeroRows) {
  EXPECT_EQ(Body("@b8 0 0 4 3 4 3 0 <> <11223344 5566> @xF"),
            (Lines{"b8 0 0 4 3 4 3 0 pal 000000", "rows 1", "row 1 4 11223344", "row 1 4 55660000",
                   "row 1 4 00000000", "rows-end 1", "xF"}));
}

TEST(BmfReader, RawRowBlock) {
  std::string raw = "@b8 0 0 4 2 4 2 0 <> [0 8 ";
  raw += std::string("\x00\x01\x7d\x5d\x3e\x3c\x22\x0a", 8);
  raw += "] @xF";
  EXPECT_EQ(Body(raw), (Lines{"b8 0 0 4 2 4 2 0 pal 000000", "rows 1", "row 1 4 00017d5d", "row 1 4 3e3c220a",
                              "rows-end 1", "xF"}));
  // Without entry 43 the raw block is skipped by its count.
  BmfCallLog log;
  log.withRows = false;
  EXPECT_EQ(Body(raw, nullptr, log), (Lines{"b8 0 0 4 2 4 2 0 pal 000000", "xF"}));
}

TEST(BmfReader, UnusableBitmapSizesDropTheRecord) {
  const char* texts[] = {"@b8 0 0 1 1 0 1 0 <> <00> @xF", "@b8 0 0 1 1 1 -1 0 <> <00> @xF",
                         "@b24 0 0 1 1 87382 1 0 <00> @xF",  // a row of 262,148 bytes
                         "@b1 0 0 1 1 2000000000 2000 0 <00> @xF"};
  for (const char* text : texts) EXPECT_EQ(Body(text), (Lines{"xF"})) << text;
}

TEST(BmfReader, ProgressIsReportedOncePerPercentAndCanStop) {
  static std::vector<int32_t> seen;
  static int32_t stopAt;
  seen.clear();
  stopAt = 1000;
  std::string body;
  for (int i = 0; i < 2000; ++i) body += "@r 1 1 1 1 0 0\r\n";
  BmfCallLog log;
  const BmfCallbackTable table = log.Table();
  auto progress = [](int32_t code, const int32_t* value) -> int32_t {
    EXPECT_EQ(code, kBmfProgressCode);
    seen.push_back(*value);
    return *value >= stopAt ? 0 : 1;
  };
  {
    BmfText file(kHead + body + "}");
    EXPECT_EQ(BmfReadFile(file.h, &table, progress, &log), BMF_OK);
  }
  ASSERT_GE(seen.size(), 90u);
  EXPECT_LE(seen.size(), 101u);
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
  seen.clear();
  stopAt = 50;
  log.lines.clear();
  BmfText file(kHead + body + "}");
  EXPECT_EQ(BmfReadFile(file.h, &table, progress, &log), BMF_NOTHING_DRAWN);
  EXPECT_EQ(seen.back(), 50);
  EXPECT_LT(log.lines.size(), 1100u);
}

TEST(BmfReader, StreamIsPutBack) {
  BmfText file(std::string(kHead) + "@r 1 1 1 1 0 0 }");
  mmioSeek(file.h, 0, SEEK_SET);
  BmfCallLog log;
  const BmfCallbackTable table = log.Table();
  EXPECT_EQ(BmfReadFile(file.h, &table, nullptr, &log), BMF_OK);
  EXPECT_EQ(mmioSeek(file.h, 0, SEEK_CUR), 0);
  EXPECT_EQ(BmfReadFile(file.h, &table, nullptr, &log), BMF_OK);
  EXPECT_EQ(log.lines.size(), 4u);
}

TEST(BmfReader, HeaderWithoutExtentRunsTheBoundsPass) {
  BmfCallLog log;
  ReadText("@HalvoMF 401 0 0 0 0 { @m 10 20 @l 30 -5 @p }", &log);
  ASSERT_FALSE(log.lines.empty());
  EXPECT_EQ(log.lines[0], "header 401 10 -5 30 20");
  // Entries after the header are read once, from the header on.
  EXPECT_EQ(log.lines.size(), 2u);
}

// The row codec.
TEST(BmfRle, RunPacketOf0x80Gives129Items) {
  uint8_t out[256];
  const uint8_t packet[] = {0x80, 0x5A};
  EXPECT_EQ(RleDecodeRow(8, packet, 2, out, sizeof out), 132);  // 129 and 3 zero bytes of padding
  for (int i = 0; i < 129; ++i) ASSERT_EQ(out[i], 0x5A);
  EXPECT_EQ(out[129], 0);
  const uint8_t pixel[] = {0x80, 1, 2, 3};
  EXPECT_EQ(RleDecodeRow(24, pixel, 4, out, sizeof out), 256);  // capacity reached: 85 pixels and a byte
  EXPECT_EQ(out[255], 1);
}

TEST(BmfRle, DecodeNeverWritesPastCapacity) {
  uint8_t out[8];
  memset(out, 0xEE, sizeof out);
  const uint8_t packets[] = {0x81, 7, 0x7f, 1, 2, 3};
  EXPECT_EQ(RleDecodeRow(8, packets, sizeof packets, out, 5), 5);
  EXPECT_EQ(out[5], 0xEE);
  // A literal packet cut by the end of the source.
  const uint8_t cut[] = {0x05, 1, 2};
  EXPECT_EQ(RleDecodeRow(8, cut, sizeof cut, out, 8), 4);
  EXPECT_EQ(out[2], 0);
}

// The first n bytes of a seeded random row with runs and literals of every
// length up to and past 128 items, for every n.
TEST(BmfRle, EncodeThenDecodeGivesTheRowBack) {
  std::mt19937 random(54);
  for (int bits : {1, 8, 24}) {
    const int item = bits == 24 ? 3 : 1;
    std::vector<uint8_t> table;
    while (table.size() < 2000 + 3) {
      const int length = static_cast<int>(random() % 300) + 1;
      const bool run = random() % 2;
      const uint8_t value[3] = {static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
                                static_cast<uint8_t>(random())};
      for (int k = 0; k < length; ++k)
        for (int b = 0; b < item; ++b) table.push_back(run ? value[b] : static_cast<uint8_t>(random() % 4));
    }
    std::vector<uint8_t> coded(static_cast<size_t>(RleEncodedCapacity(2000)));
    std::vector<uint8_t> back(2000 + 16);
    for (int n = item; n <= 2000; n += item) {
      const int32_t codedLength = RleEncodeRow(bits, table.data(), n, coded.data());
      ASSERT_LE(codedLength, RleEncodedCapacity(n));
      const int32_t padded = (n + 3) / 4 * 4;
      std::fill(back.begin(), back.end(), 0xEE);
      ASSERT_EQ(RleDecodeRow(bits, coded.data(), codedLength, back.data(), padded), padded) << bits << " " << n;
      ASSERT_TRUE(std::equal(table.begin(), table.begin() + n, back.begin())) << bits << " " << n;
      for (int i = n; i < padded; ++i) ASSERT_EQ(back[i], 0) << bits << " " << n;
      ASSERT_EQ(back[padded], 0xEE);
    }
  }
}

TEST(BmfRle, EncodedPacketShapes) {
  uint8_t out[64];
  const uint8_t run130[130] = {};
  EXPECT_EQ(RleEncodeRow(8, run130, 130, out), 4);  // 128 and a run of 2
  EXPECT_EQ(out[0], 0x81);
  EXPECT_EQ(out[2], 0xFF);
  const uint8_t run129[129] = {};
  EXPECT_EQ(RleEncodeRow(8, run129, 129, out), 4);  // 128 and a literal of one
  EXPECT_EQ(out[2], 0x00);
  const uint8_t literal[] = {1, 2, 3, 3, 3};
  ASSERT_EQ(RleEncodeRow(8, literal, 5, out), 6);  // the literal takes in the first 3
  EXPECT_EQ(out[0], 2);
  EXPECT_EQ(out[4], 0xFF);
}

}  // namespace
