// Text of the metafile players, with the font manager running: the
// justification of breaks, the 8-bit and 16-bit EMF text records, and the
// WMF text records through the callback device.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "fontman/fontman.h"
#include "metarecorder.h"
#include "platform/registry/registry.h"
#include "players/metaplay.h"
#include "suite/runtime/config.h"
#include "tests/support/testsupport.h"

using namespace metatest;

namespace {

const RECT kTarget{0, 1000, 1000, 0};

// The x of every character of a text line ("c@x,y" items).
std::vector<int> Xs(const std::string& line) {
  std::vector<int> xs;
  std::istringstream in(line);
  std::string item;
  while (in >> item) {
    const size_t at = item.find('@');
    if (at == 1 && item.size() > 2) xs.push_back(std::atoi(item.c_str() + 2));
  }
  return xs;
}

std::vector<std::string> TextLines(const Lines& lines) {
  std::vector<std::string> out;
  for (const std::string& l : lines)
    if (l.rfind("text ", 0) == 0) out.push_back(l);
  return out;
}

Wmr TextOut(const std::string& text, int x, int y) {
  Wmr r{0x0521, {static_cast<int32_t>(text.size())}};
  r.extra.assign(text.begin(), text.end());
  if (r.extra.size() % 2) r.extra.push_back(0);
  Add16(r.extra, static_cast<uint16_t>(y));
  Add16(r.extra, static_cast<uint16_t>(x));
  return r;
}

// A WMF font of height 40, face "Arial".
Wmr Font() {
  Wmr r{0x02FB, {40, 0, 0, 0, 400}};
  r.extra.assign(8, 0);
  const char face[] = "Arial";
  r.extra.insert(r.extra.end(), face, face + sizeof face);
  return r;
}

// EMR_EXTTEXTOUTA / W of the text at (100, 100), string behind the record's
// fixed part (76 bytes).
Emr ExtTextOut(const std::string& text, bool wide) {
  Emr r{wide ? 84u : 83u, {0, 0, 0, 0, 1, 0, 0, 100, 100, static_cast<int32_t>(text.size()), 76, 0, 0, 0, 0, 0, 0}};
  for (char c : text) {
    if (wide)
      Add16(r.extra, static_cast<uint8_t>(c));
    else
      r.extra.push_back(static_cast<uint8_t>(c));
  }
  return r;
}

Emr EmfFont() {
  std::vector<int32_t> w = {1, 40, 0, 0, 0, 400, 0, 0};
  // The face: 16-bit characters "Arial", two to a word.
  w.push_back('A' | ('r' << 16));
  w.push_back('i' | ('a' << 16));
  w.push_back('l');
  while (w.size() < 1 + 23) w.push_back(0);
  return Emr{82, w};
}

class MetaText : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    home_ = new testsupport::ScratchDir();
    setenv("KINRA3D_CONFIG", home_->path().c_str(), 1);
    RegistryReloadForTests();
    CfgResetForTests();
    started_ = FmStartup() != 0;
  }
  static void TearDownTestSuite() {
    while (FmIsRunning()) FmShutdown();
    CfgResetForTests();
    unsetenv("KINRA3D_CONFIG");
    RegistryReloadForTests();
    delete home_;
    home_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(started_); }
  static Lines Wmf(const std::vector<Wmr>& records) {
    CallbackTarget t;
    HGLOBAL block = Block(WmfImage(records));
    EXPECT_EQ(WmfPlayMemory(t.h, block, &kTarget, 0), 0);
    GlobalFree(block);
    return t.rec.lines;
  }
  static Lines Emf(const std::vector<Emr>& records) {
    CallbackTarget t;
    HGLOBAL block = Block(EmfImage(records));
    EXPECT_EQ(EmfPlayMemory(t.h, block, &kTarget, 0), 0);
    GlobalFree(block);
    return t.rec.lines;
  }
  static inline testsupport::ScratchDir* home_ = nullptr;
  static inline bool started_ = false;
};

TEST_F(MetaText, JustificationGivesThreeUnitsABreakAndOneMoreAtTheFirst) {
  const Wmr select{0x012D, {0}};
  const auto plain = TextLines(Wmf({Font(), select, TextOut("ab cd ef gh", 100, 100)}));
  const auto justified =
      TextLines(Wmf({Font(), select, {0x020A, {3, 11}}, TextOut("ab cd ef gh", 100, 100)}));
  ASSERT_EQ(plain.size(), 1u);
  ASSERT_EQ(justified.size(), 1u);
  const auto a = Xs(plain[0]), b = Xs(justified[0]);
  ASSERT_EQ(a.size(), 11u);
  ASSERT_EQ(b.size(), 11u);
  // Characters after the first break move by 3 + 1, after the second by
  // 3 more, after the third by 3 more.
  const int expected[11] = {0, 0, 0, 4, 4, 4, 7, 7, 7, 10, 10};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(b[i] - a[i], expected[i]) << i << ": " << justified[0];
}

TEST_F(MetaText, EightAndSixteenBitTextDrawTheSameCharactersInTheSamePlaces) {
  // A transparent background: the 8-bit record would draw its background
  // rectangle in opaque mode.
  const Emr transparent{18, {1}};
  const Emr select{37, {1}};
  const auto a = TextLines(Emf({EmfFont(), select, transparent, ExtTextOut("Hello there", false)}));
  const auto w = TextLines(Emf({EmfFont(), select, transparent, ExtTextOut("Hello there", true)}));
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(a[0], w[0]);
  EXPECT_EQ(Xs(a[0]).size(), 11u);
}

TEST_F(MetaText, OpaqueTextOutDrawsItsBackgroundFirst) {
  const Lines lines = Wmf({Font(), {0x012D, {0}}, {0x0201, {0x00FF, 0x0000}}, TextOut("abc", 100, 100)});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("path Fff0000 O1 ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("text F000000 ", 0), 0u) << lines[1];
}

TEST_F(MetaText, TextReachingPastItsRecordIsSkipped) {
  Wmr cut = TextOut("abcdef", 100, 100);
  cut.words[0] = 200;  // more characters than the record holds
  const Lines lines = Wmf({Font(), {0x012D, {0}}, cut, {0x041B, {40, 30, 20, 10}}});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("path ", 0), 0u);
}

}  // namespace
