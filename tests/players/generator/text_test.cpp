// Text through the generator device: the text mode each option set and
// transform gives, and glyph outlines for what the records cannot carry.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "bmfwriter.h"
#include "tests/fontman/fmfixture.h"

using bmfw::Count;
using bmfw::Keywords;
using bmfw::Lines;
using bmfw::Writer;

namespace {

// Fixture that plays one text group through a bare device. Set the writer's options before calling
// Draw, since Draw itself opens the device, and use a fresh Writer for each call. The outcome of
// DrawChars is kept in result_ for the test to check.
class BmfText : public FontManagerTest {
 protected:
  // Writes the codes at (1000, 500) and (1100, 500) file units with the
  // transform; the body.
  std::string Draw(Writer& w, const std::vector<uint16_t>& codes, const XfMatrix* transform = nullptr) {
    w.OpenBare();
    const FillRecord fill = bmfw::Uniform(bmfw::Cmyk(0, 0, 0, 100));
    UdxStyle style{const_cast<FillRecord*>(&fill), nullptr, nullptr, 0, 0};
    std::vector<POINT> at;
    // The characters lie 25400 design units apart, which is 100 file units, all on the same
    // baseline at 500.
    for (size_t i = 0; i < codes.size(); ++i) at.push_back({254000 + static_cast<LONG>(i) * 25400, 127000});
    const RECT bounds{254000, 152400, 304800, 127000};
    EXPECT_EQ(w.bare->BeginTextGroup(&style, transform, &bounds), 0);
    // The character style has to be set inside the text group and before DrawChars. The size 25400
    // appears as 100 in the text records.
    EXPECT_EQ(w.bare->SetCharStyle(&style, sans_, FM_STYLE_REGULAR, 25400, 0), 0);
    result_ = w.bare->DrawChars(static_cast<int32_t>(codes.size()), codes.data(), at.data());
    EXPECT_EQ(w.bare->EndTextGroup(), 0);
    return w.Body();
  }
  // Finds only records with arguments, because the keyword must be followed by a blank; "@Te", for
  // example, would never match.
  std::string LineOf(const std::string& body, const std::string& keyword) {
    for (const auto& l : Lines(body))
      if (l.rfind(keyword + " ", 0) == 0) return l;
    return "";
  }
  // Starts at -1, so a result of 0 can come only from a DrawChars call.
  int32_t result_ = -1;
};

}  // namespace

TEST_F(BmfText, TextLineWithItsFont) {
  Writer w;
  const std::string body = Draw(w, {'A', 'B'});
  EXPECT_EQ(result_, 0);
  EXPECT_EQ(LineOf(body, "@Ts"), "@Ts 1000 600 1200 500");
  EXPECT_EQ(LineOf(body, "@f"), "@f \"DejaVu Sans\" 0 400 0");
  // Both characters share one record that holds the first position only, then the size 100 and the
  // angle 0.
  EXPECT_EQ(LineOf(body, "@t"), "@t 1000 500 100 0 1 0 100 100 \"AB\"");
  EXPECT_EQ(Keywords(body).back(), "@Te");
}

TEST_F(BmfText, ACodeAbove255IsWrittenAsOutlinesAtItsPosition) {
  Writer w;
  const std::string body = Draw(w, {'A', 0x141});
  EXPECT_EQ(result_, 0);
  const auto words = Keywords(body);
  // One wide code takes the whole string out of text mode, so even the "A" is no longer a text
  // record.
  EXPECT_EQ(Count(words, "@t"), 0);
  // The font has no outline for the wide code: that character is skipped,
  // the "A" is one glyph path.
  EXPECT_EQ(Count(words, "@p"), 1);
  // The first glyph starts at the first character's position, not at the
  // transform's origin.
  int minX = INT_MAX;
  for (const auto& l : Lines(body)) {
    int x, y;
    // Only moves and straight lines are read; curve records are ignored. The limits allow 10 units
    // of slack left of the first position, 1000, and stay below the second, 1100.
    if (std::sscanf(l.c_str(), "@m %d %d", &x, &y) == 2 || std::sscanf(l.c_str(), "@L %d %d", &x, &y) == 2)
      minX = std::min(minX, x);
  }
  EXPECT_GE(minX, 990);
  EXPECT_LT(minX, 1100);
}

TEST_F(BmfText, OptionsChooseTheMode) {
  struct Case {
    int text, box, character, exact;
    const char* keyword;
    int count;
  } cases[] = {
      {1, 1, 1, 0, "@t", 1}, {0, 1, 1, 0, "@tb", 1}, {0, 0, 1, 0, "@ch", 2}, {1, 1, 1, 1, "@tx", 1}, {0, 0, 0, 0, "@p", 2},
  };
  // Each case switches off the modes preferred before it: a text line, then a box, then one record
  // for each character, and at last glyph paths. Exact text wins even while the others are all on.
  for (const Case& c : cases) {
    Writer w;
    w.options.text = c.text;
    w.options.textInRectangle = w.options.textInParallelogram = w.options.textInPerspective = c.box;
    w.options.textCharacter = c.character;
    w.options.exactText = c.exact;
    const std::string body = Draw(w, {'A', 'B'});
    EXPECT_EQ(result_, 0) << c.keyword;
    EXPECT_EQ(Count(Keywords(body), c.keyword), c.count) << c.keyword << "\n" << body;
  }
}

TEST_F(BmfText, RotatedAndSkewedText) {
  XfMatrix turn;
  XfSetIdentity(&turn);
  XfRotate(&turn, 90000000);
  {
    Writer w;
    const std::string body = Draw(w, {'A'}, &turn);
    const std::string line = LineOf(body, "@t");
    // A quarter turn takes the position (1000, 500) to (-500, 1000), and the rotation is written
    // as 900 tenths of a degree.
    EXPECT_EQ(line, "@t -500 1000 100 900 1 0 100 100 \"A\"") << body;
  }
  {
    Writer w;
    // Without rotated text the plain line is no longer possible, so the same turn is carried by a
    // text box.
    w.options.rotatedText = 0;
    const std::string body = Draw(w, {'A'}, &turn);
    EXPECT_EQ(Count(Keywords(body), "@tb"), 1) << body;
  }
  XfMatrix skew;
  XfSetIdentity(&skew);
  // An off-diagonal term on its own shears the text, which a position and an angle cannot express.
  skew.m[1] = 0.5;
  {
    Writer w;
    const std::string body = Draw(w, {'A'}, &skew);
    EXPECT_EQ(Count(Keywords(body), "@tb"), 1) << body;
  }
  {
    Writer w;
    // The rectangle option is left alone, but it cannot hold sheared text, so only glyph outlines
    // remain.
    w.options.textInParallelogram = w.options.textInPerspective = 0;
    const std::string body = Draw(w, {'A'}, &skew);
    EXPECT_EQ(Count(Keywords(body), "@tb"), 0);
    EXPECT_GE(Count(Keywords(body), "@p"), 1);
  }
}
