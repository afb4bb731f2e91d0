// The text records of the text-metafile player: the font record's style
// word, alignment, text in a box, per-character text, runs and angles, and
// the transform put back on every path.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "bmfdevice.h"
#include "bmfrecord.h"
#include "fontman/fontman.h"
#include "platform/registry/registry.h"
#include "players/bmfplay.h"
#include "players/bmfplayint.h"
#include "players/bmftoken.h"
#include "suite/runtime/config.h"
#include "suite/runtime/hmem.h"
#include "tests/support/testsupport.h"

namespace {

using Lines = std::vector<std::string>;
const char kHead[] = "@HalvoMF 401 0 0 1000 1000\r\n{\r\n";

// The font manager starts once for the suite, in a private configuration
// folder.
class BmfText_ : public ::testing::Test {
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
  // Plays the body; the device's lines and the read's result.
  Lines Play(const std::string& body, uint16_t* result = nullptr) {
    BmfRecTarget target;
    BmfPlayerState* s = BmfPlayerCreate(target.h, FALSE);
    BmfText file(kHead + body + "\r\n}\r\n");
    const uint16_t r = BmfReadFile(file.h, BmfPlayerTable(s), nullptr, s);
    if (result) *result = r;
    EXPECT_TRUE(XfIsIdentity(&s->transform));
    lastStyle_ = s->styleWord;
    BmfPlayerFree(s);
    return target.lines;
  }
  // The translation of a text line's transform: "m[a b c d e f]".
  static double Translation(const std::string& line, int which) {
    const size_t at = line.find(" m[");
    EXPECT_NE(at, std::string::npos) << line;
    double m[6] = {};
    sscanf(line.c_str() + at, " m[%lf %lf %lf %lf %lf %lf]", &m[0], &m[1], &m[2], &m[3], &m[4], &m[5]);
    return m[which];
  }
  uint32_t lastStyle_ = 0;
  static inline testsupport::ScratchDir* home_ = nullptr;
  static inline bool started_ = false;
};

TEST_F(BmfText_, FontRecordSetsTheStyleWord) {
  const struct {
    const char* record;
    uint32_t style;
  } cases[] = {{"@f \"Arial\" 0 700 1", 0x2000}, {"@f \"Arial\" 0 700 0", 0x1000}, {"@f \"Arial\" 0 600 0", 0x40},
               {"@f \"Arial\" 0 400 1", 0x80},   {"@f \"Arial\" 0 900 1", 0x80}};
  for (const auto& c : cases) {
    uint16_t result = 99;
    Play(c.record, &result);
    EXPECT_EQ(lastStyle_, c.style) << c.record;
    EXPECT_EQ(result, BMF_NOTHING_DRAWN) << c.record;
  }
}

TEST_F(BmfText_, AlignmentMovesTheStart) {
  const std::string font = "@f \"Arial\" 0 400 0 ";
  const Lines left = Play(font + "@t 1000 500 100 0 0 0 100 100 \"Wide text\"");
  const Lines right = Play(font + "@t 1000 500 100 0 3 0 100 100 \"Wide text\"");
  const Lines centre = Play(font + "@t 1000 500 100 0 2 0 100 100 \"Wide text\"");
  ASSERT_EQ(left.size(), 1u);
  ASSERT_EQ(right.size(), 1u);
  ASSERT_EQ(centre.size(), 1u);
  EXPECT_EQ(Translation(left[0], 2), 254000);
  EXPECT_EQ(Translation(left[0], 5), 127000);
  const double advance = 254000 - Translation(right[0], 2);
  EXPECT_GT(advance, 1000);
  EXPECT_EQ(Translation(centre[0], 2), 254000 - std::floor(advance / 2));
  EXPECT_NE(left[0].find(" n9 "), std::string::npos);
  EXPECT_NE(left[0].find(" size25400 "), std::string::npos);
  // The positions run along the baseline from (0, 0).
  EXPECT_NE(left[0].find(" W@0,0 "), std::string::npos) << left[0];
}

TEST_F(BmfText_, RotatedTextLine) {
  const Lines lines = Play("@t 0 0 100 900 0 0 100 100 \"Up\"");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NEAR(Translation(lines[0], 0), 0.0, 1e-6);
  EXPECT_NEAR(Translation(lines[0], 3), 1.0, 1e-6);
}

TEST_F(BmfText_, EmptyTextIsSkipped) {
  uint16_t result = 99;
  const Lines lines = Play("@t 0 0 100 0 0 0 100 100 \"\" @r 0 0 1 1 0 0", &result);
  EXPECT_EQ(result, BMF_OK);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("rect", 0), 0u);
}

TEST_F(BmfText_, TextInABox) {
  // Sides at right angles: no skew, the height of the side.
  const Lines upright = Play("@tb 0 0 1000 0 0 200 1000 200 \"Box\"");
  ASSERT_EQ(upright.size(), 1u);
  EXPECT_NEAR(Translation(upright[0], 1), 0.0, 1e-9);
  EXPECT_NEAR(Translation(upright[0], 3), 0.0, 1e-9);
  EXPECT_NE(upright[0].find(" size50800 "), std::string::npos) << upright[0];
  // P3 leaning forward of P1: the text leans by that angle.
  const Lines leaning = Play("@tb 0 0 1000 0 200 200 1200 200 \"Box\"");
  ASSERT_EQ(leaning.size(), 1u);
  EXPECT_NEAR(Translation(leaning[0], 1), 1.0, 1e-6);  // 45 degrees
  EXPECT_NE(leaning[0].find(" size50800 "), std::string::npos) << leaning[0];
  // A baseline at 30 degrees.
  const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
  const std::string turned = "@tb 0 0 " + std::to_string(int(std::lround(1000 * c))) + " " +
                             std::to_string(int(std::lround(1000 * s))) + " " + std::to_string(int(std::lround(-200 * s))) +
                             " " + std::to_string(int(std::lround(200 * c))) + " 900 600 \"Box\"";
  const Lines rotated = Play(turned);
  ASSERT_EQ(rotated.size(), 1u);
  EXPECT_NEAR(Translation(rotated[0], 0), c, 2e-3);
  EXPECT_NEAR(Translation(rotated[0], 3), s, 2e-3);
}

TEST_F(BmfText_, PerCharacterText) {
  // On one line: one run, relative positions.
  const Lines line = Play("@tx 2540 \"abc\" 0 0 0 10 20 30 20 50 20");
  ASSERT_EQ(line.size(), 1u);
  EXPECT_NE(line[0].find(" n3 "), std::string::npos);
  EXPECT_NE(line[0].find(" a@0,0 b@5080,0 c@10160,0 "), std::string::npos) << line[0];
  EXPECT_EQ(Translation(line[0], 2), 2540);
  EXPECT_EQ(Translation(line[0], 5), 5080);
  EXPECT_NE(line[0].find(" size2540 "), std::string::npos);  // drawing units as they stand
  // One character off the line: a run per character.
  const Lines apart = Play("@tx 2540 \"abc\" 0 0 0 10 20 30 21 50 20");
  ASSERT_EQ(apart.size(), 3u);
  for (const auto& l : apart) EXPECT_NE(l.find(" n1 "), std::string::npos) << l;
  EXPECT_EQ(Translation(apart[1], 5), 21 * 254);
  // Different angles in one run: one call per character, each with its angle.
  const Lines angles = Play("@tx 2540 \"ab\" 0 900 10 20 30 20");
  ASSERT_EQ(angles.size(), 2u);
  EXPECT_NE(angles[0].find(" a0 n1 "), std::string::npos) << angles[0];
  EXPECT_NE(angles[1].find(" a90000000 n1 "), std::string::npos) << angles[1];
  // A single character at its position with its angle.
  const Lines one = Play("@tx 2540 \"z\" 450 100 200");
  ASSERT_EQ(one.size(), 1u);
  EXPECT_NE(one[0].find(" a45000000 n1 "), std::string::npos) << one[0];
  EXPECT_EQ(Translation(one[0], 2), 25400);
}

TEST_F(BmfText_, SingleCharacter) {
  const Lines lines = Play("@ch 10 20 100 900 65");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(" A@0,0 "), std::string::npos) << lines[0];
  EXPECT_EQ(Translation(lines[0], 2), 2540);
  EXPECT_EQ(Translation(lines[0], 5), 5080);
  EXPECT_NEAR(Translation(lines[0], 3), 1.0, 1e-6);
}

TEST_F(BmfText_, TransformIsPutBackOnFailures) {
  // The device fails the text: the reader stops, the transform is back.
  BmfRecTarget target;
  BmfPlayerState* s = BmfPlayerCreate(target.h, FALSE);
  BmfRecDevice::failWith = 201;
  EXPECT_EQ(BmfPlayerTable(s)->text(10, 10, 100, 450, 0, 0, 100, 100, "abc", s), BMF_E_NO_MEMORY);
  EXPECT_TRUE(XfIsIdentity(&s->transform));
  const int32_t angles[2] = {0, 0};
  const POINT positions[2] = {{0, 0}, {1, 1}};
  EXPECT_EQ(BmfPlayerTable(s)->textChars(2540, 0, 0, 0, 0, "ab", angles, positions, s), BMF_E_NO_MEMORY);
  EXPECT_TRUE(XfIsIdentity(&s->transform));
  BmfRecDevice::failWith = 0;
  // No memory for the working blocks: 24849, nothing drawn, transform kept.
  HmSetAllocHook([](size_t) -> BOOL { return FALSE; });
  const size_t before = target.lines.size();
  const uint16_t r = BmfPlayerTable(s)->text(10, 10, 100, 450, 0, 0, 100, 100, "abc", s);
  HmSetAllocHook(nullptr);
  EXPECT_EQ(r, BMF_E_NO_MEMORY);
  EXPECT_EQ(target.lines.size(), before);
  EXPECT_TRUE(XfIsIdentity(&s->transform));
  // A path after the text is drawn without the text's transform.
  const POINT p[2] = {{1, 1}, {2, 2}};
  const uint8_t t[2] = {0x04, 0x44};
  EXPECT_EQ(BmfPlayerTable(s)->path(p, t, 2, s), 0);
  EXPECT_NE(target.lines.back().find(" 254,254/04 508,508/44"), std::string::npos) << target.lines.back();
  BmfPlayerFree(s);
}

}  // namespace
