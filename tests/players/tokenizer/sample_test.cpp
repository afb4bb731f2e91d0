// A whole sample drawing through the text-metafile reader: every record
// kind, odd spacing, comments, stray tokens, long numbers and keywords, and
// blocks that cross the reader's buffer, read with and without path
// collection and with a progress callback.  The call log and the progress
// percentages are pinned by a hash, so a change in how the reader gets its
// bytes or numbers that alters any call shows here.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "bmfrecord.h"
#include "players/bmftoken.h"

namespace {

// A deterministic drawing of about the given size.
std::string SampleDocument(size_t bytes) {
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % range;
  };
  const char* spaces[] = {" ", "  ", "\t", "\r\n", "\n", " \r\n\t"};
  auto sp = [&] { return std::string(spaces[next(6)]); };
  auto num = [&](int range) {
    const int v = int(next(uint32_t(2 * range))) - range;
    return std::to_string(v);
  };
  std::string s = "% a sample drawing\r\n@HalvoMF 401 0 0 20000 20000\r\n{\r\n";
  // The pieces of a record in a braced list, which is evaluated from left
  // to right: the operands of a chain of + have no order, so each compiler
  // would draw the random numbers in its own order and make another drawing.
  auto Cat = [&s](std::initializer_list<std::string> parts) {
    for (const std::string& part : parts) s += part;
  };
  while (s.size() < bytes) {
    switch (next(24)) {
      case 0:
        Cat({"@uF", sp(), num(300), sp(), num(300), " 3 255", sp()});
        break;
      case 1:
        Cat({"@uO 1 2 3 4 \"Gold \\\"ink\\\"\\n\" ", num(120), "\r\n"});
        break;
      case 2:
        Cat({"@wd ", num(40), " @dt 3 ", num(9), " ", num(9), " ", num(9), "\n"});
        break;
      case 3:
      case 4:
        Cat({"@m ", num(9000), sp(), num(9000), sp(), "@L ", num(9000), " ", num(9000), sp(), "@c ", num(9000), " ",
             num(9000), " ", num(9000), " ", num(9000), " ", num(9000), " ", num(9000), sp(),
             "@C 1 2 3 4 5 6 @l 7 8 @cl", sp(), "@p", sp()});
        break;
      case 5:
        Cat({"@r ", num(5000), " ", num(5000), " 300 200 ", num(40), " ", num(3600), sp()});
        break;
      case 6:
        Cat({"@e 1 2 250 150 0 3600 0 ", num(900), sp()});
        break;
      case 7:
        s += "@t 1 2 3 4 5 6 7 8 \"Text\\\r\n  continued\"\r\n";
        break;
      case 8:
        Cat({"@tx 25400 \"Ab\" 0 900 ", num(9000), " ", num(9000), " 10 20\r\n"});
        break;
      case 9:
        Cat({"@f \"Face Name\" 0 700 1 @ch 1 2 3 4 ", std::to_string(32 + next(90)), sp()});
        break;
      case 10:
        // Numbers of ten characters and more: cut and saturated.
        Cat({"@r 12345678901 -99999999999 +000000042 7 0 0", sp()});
        break;
      case 11:
        Cat({"@XnotAKeywordAtAll 1 2 3 @averyveryverylongkeywordpastthelimit 4", sp()});
        break;
      case 12:
        s += "stray \"quoted @r 1 1 1 1 0 0\" <414243> 12 -7 [0 3 abc] %comment @r 9 9 9 9 0 0\r\n";
        break;
      case 13: {
        Cat({"@b8 ", num(900), " 40 160 0 16 2 0 <"});
        for (int i = 0; i < 256; ++i) s += "a1b2c3" + std::string(i % 37 == 0 ? "\r\n" : "");
        s += "> <";
        for (int i = 0; i < 32; ++i) s += std::to_string(10 + i % 89) + (i % 5 == 0 ? " " : "");
        s += ">\r\n";
        break;
      }
      case 14:
        Cat({"@b24 0 0 2 1 4 2 1 <83 010203 7f 04 05 06 07 08 09> <00 aabbcc 81 ddeeff>", sp()});
        break;
      case 15: {
        s += "@b1 0 0 8 8 32 2 0 [0 8 ";
        for (int i = 0; i < 8; ++i) s += char('A' + next(26));
        Cat({"] @xF", sp()});
        break;
      }
      case 16:
        Cat({"@fF 0 0 100 100 0 0 0 2 0 0 0 0 0 100 100 100 100 100 \"Spot\" 50 \"Other\"", sp()});
        break;
      case 17:
        Cat({"@mbF 1 2 3 4 5 6 7 8 9 10 11 12 13 14 32 2 <ffffffff 00000000>", sp()});
        break;
      case 18:
        Cat({"@vF 1 2 3 4 5 6 7 8 9 10 { @r 1 1 2 2 0 0 @uF 1 2 3 4 }", sp()});
        break;
      case 19:
        Cat({"@lyr \"Layer ", num(9), "\" @ps 100 ", num(900), sp()});
        break;
      case 20:
        Cat({"@tb 0 0 10 0 0 10 10 10 \"box\"", sp(), "@tb 0 0 0 0 1 1 2 2 \"flat\"", sp()});
        break;
      case 21:
        Cat({"@Ts 1 2 3 4 @Te @clp 1 2 3 4 @u @U @eoc @ml 7", sp()});
        break;
      case 22:
        Cat({"@uF 1 2 3 4 \"\" ", num(100), " @xO @FO 1 @mp 3", sp()});
        break;
      default:
        Cat({"@u @r 5 5 5 5 0 0 @U", sp()});
        break;
    }
  }
  s += "}\r\n@r 1 1 1 1 0 0\r\n";
  return s;
}

uint64_t Fnv(const std::string& text, uint64_t h = 1469598103934665603ull) {
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

std::vector<int32_t> g_percents;

int32_t Progress(int32_t, const int32_t* value) {
  g_percents.push_back(*value);
  return 1;
}

TEST(BmfReaderSample, WholeDrawingGivesThePinnedCalls) {
  const std::string document = SampleDocument(200000);
  ASSERT_GT(document.size(), 20u * 8192);  // many buffer refills
  struct Case {
    bool withPath;
    bool withRows;
    size_t lines;
    uint64_t hash;
  };
  const Case cases[] = {
      {true, true, 3656, 0x3f776a0dc26882f8ull},
      {false, true, 4430, 0x20fa265b780882eaull},
      {true, false, 2868, 0x2317d7361e2cb916ull},
  };
  for (const Case& c : cases) {
    BmfCallLog log;
    log.withPath = c.withPath;
    log.withRows = c.withRows;
    const BmfCallbackTable table = log.Table();
    g_percents.clear();
    BmfText file(document);
    EXPECT_EQ(BmfReadFile(file.h, &table, Progress, &log), BMF_OK);
    std::string percents;
    for (int32_t p : g_percents) percents += std::to_string(p) + ",";
    // Every percentage from the first record's to the end, once each.
    EXPECT_EQ(g_percents.size(), 100u);
    EXPECT_EQ(g_percents.back(), 99);
    const uint64_t hash = Fnv(percents, Fnv(log.Joined()));
    EXPECT_EQ(log.lines.size(), c.lines) << c.withPath << c.withRows;
    EXPECT_EQ(hash, c.hash) << c.withPath << c.withRows;
  }
}

// The same drawing split at every offset around a buffer boundary reads
// the same as a whole: nothing depends on where the reader's refills fall.
TEST(BmfReaderSample, RecordsAcrossTheBufferEdgeReadAlike) {
  const std::string document = SampleDocument(30000);
  BmfCallLog whole;
  {
    const BmfCallbackTable table = whole.Table();
    BmfText file(document);
    ASSERT_EQ(BmfReadFile(file.h, &table, nullptr, &whole), BMF_OK);
  }
  // Leading blanks shift every byte of the drawing past the buffer edges.
  for (size_t shift : {1u, 7u, 100u, 4095u, 8191u, 8192u}) {
    BmfCallLog log;
    const BmfCallbackTable table = log.Table();
    BmfText file(std::string(shift, ' ') + document);
    ASSERT_EQ(BmfReadFile(file.h, &table, nullptr, &log), BMF_OK) << shift;
    EXPECT_EQ(log.lines, whole.lines) << shift;
  }
}

}  // namespace
