/*
 * Checks the ink catalogue, from parsing one table line to lookups by number, position and name,
 * the swatch book and the nearest ink. The catalogue is shared state that opens on the first
 * lookup and closes when its last user closes it. Tests that need other inks put their own table
 * in place before looking anything up. Numbers identify inks, whereas positions follow the order
 * of the table's lines, and the two must not be mixed up.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "color/clrinks.h"
#include "suite/runtime/rtstring.h"
#include "tests/color/colourtest.h"

namespace {

class InkTest : public ColourTest {};

std::string Name(int number) {
  char buffer[kClrInkNameMax];
  EXPECT_TRUE(ClrInkGetName(number, buffer, sizeof buffer));
  return buffer;
}

TEST_F(InkTest, ParsesTableLines) {
  struct Case {
    const char* line;
    BOOL accepted;
    int number;
    BOOL process;
    std::vector<int> values;
    const char* name;
  } cases[] = {
      {"P 105, 10, 20, 30, 40 \"Reflex Blue\"", TRUE, 105, TRUE, {10, 20, 30, 40}, "Reflex Blue"},
      {"200 300 0 0", TRUE, 200, FALSE, {300, 0, 0}, nullptr},
      {"ink 12: r=1 g=-2 b=3 \"open name", TRUE, 12, FALSE, {1, 2, 3}, "open name"},
      {"7 1 2 3 \"185\"", TRUE, 7, FALSE, {1, 2, 3}, "185"},
      {"1000 1 2 3", FALSE},
      {"12 1 2", FALSE},
      {"12 1 2 \"345\"", FALSE},  // a name's digits are no values
      {"no numbers here", FALSE},
      {"P", FALSE},
      {"66536 1 2 3", FALSE},  // 16-bit: 1000
      {"65537 1 2 3", TRUE, 1, FALSE, {1, 2, 3}, nullptr},
  };
  // A leading P asks for four values, other lines for three. Values are runs of digits and what
  // stands between them is skipped, so g=-2 reads as 2. A name without its closing quote is still
  // taken. Ink numbers are cut to 16 bits before the range check: 65537 becomes 1 and passes,
  // 66536 becomes 1000 and fails.
  for (const Case& c : cases) {
    ClrInkLine line;
    ASSERT_EQ(ClrInkParseLine(c.line, &line), c.accepted) << c.line;
    // Rejected rows give no expected values beyond the flag, so nothing else is compared for them.
    if (!c.accepted) continue;
    EXPECT_EQ(line.number, c.number) << c.line;
    EXPECT_EQ(line.process, c.process) << c.line;
    for (size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(line.values[i], c.values[i]) << c.line;
    EXPECT_EQ(line.hasName, c.name != nullptr) << c.line;
    if (c.name) {
      EXPECT_STREQ(line.name, c.name);
    }
  }
}

TEST_F(InkTest, CatalogueColoursAndNames) {
  ASSERT_TRUE(ClrInkOpen());
  EXPECT_EQ(ClrInkCount(), 7);
  ColourRecord c;
  ClrInkGetColour(105, &c);
  EXPECT_TRUE(SameBytes(c, Rec(2, 10, 20, 30, 40)));
  ClrInkGetColour(200, &c);
  EXPECT_TRUE(SameBytes(c, ClrMakeRgb(255, 0, 0)));  // capped
  ClrInkGetColour(3, &c);
  EXPECT_TRUE(SameBytes(c, ClrMakeRgb(0, 0, 0)));  // no ink 3
  ClrInkGetColour(-4, &c);
  EXPECT_TRUE(SameBytes(c, ClrMakeRgb(0, 0, 0)));

  EXPECT_EQ(Name(105), "INK Process Blue");
  EXPECT_EQ(Name(2), "INK 2");
  // A name made of digits is still a name: ink 7 is shown as 185.
  EXPECT_EQ(Name(7), "INK 185");
  EXPECT_EQ(Name(0), RtLoadString(14341));
  char format[64];
  // A number without an ink still gets a text, made from the number with its own format string.
  snprintf(format, sizeof format, RtLoadString(14339), 3);
  EXPECT_EQ(Name(3), format);
  char small[10];
  ClrInkGetName(105, small, sizeof small);
  // The name is cut to 9 characters so that the terminator fits into the 10 bytes.
  EXPECT_STREQ(small, "INK Proce");

  EXPECT_TRUE(ClrInkIsValid(0));
  EXPECT_TRUE(ClrInkIsValid(10));
  EXPECT_FALSE(ClrInkIsValid(3));
  EXPECT_FALSE(ClrInkIsValid(-1));
  EXPECT_FALSE(ClrInkIsValid(1000));

  // Positions start at 0, so with 7 inks the last one is 6 and position 7 is refused.
  EXPECT_TRUE(ClrInkGetSpotAt(4, &c));
  EXPECT_TRUE(SameBytes(c, ClrMakeSpot(105, 100)));
  EXPECT_FALSE(ClrInkGetSpotAt(7, &c));
  char name[kClrInkNameMax];
  EXPECT_TRUE(ClrInkGetNameAt(2, name, sizeof name));
  EXPECT_STREQ(name, "INK Warm Red");
  EXPECT_FALSE(ClrInkGetNameAt(-1, name, sizeof name));
}

TEST_F(InkTest, LookupsOpenTheCatalogueAndCloseCountsUsers) {
  EXPECT_FALSE(ClrInkIsOpen());
  // A mere lookup opens the catalogue and counts as a user. The explicit open below makes two,
  // which is why the first close leaves it open and only the second shuts it.
  EXPECT_TRUE(ClrInkIsValid(5));
  EXPECT_TRUE(ClrInkIsOpen());
  EXPECT_TRUE(ClrInkOpen());
  ClrInkClose();
  EXPECT_TRUE(ClrInkIsOpen());
  ClrInkClose();
  EXPECT_FALSE(ClrInkIsOpen());
}

TEST_F(InkTest, DuplicateNumbersKeepBothPositions) {
  UseInks("5 1 1 1\n5 2 2 2\n");
  ColourRecord c;
  ClrInkGetColour(5, &c);
  // The later line wins the lookup by number, while the earlier one keeps its position and still
  // counts.
  EXPECT_TRUE(SameBytes(c, ClrMakeRgb(2, 2, 2)));
  EXPECT_EQ(ClrInkCount(), 2);
}

TEST_F(InkTest, MissingFileUsesTheBuiltInInk) {
  ClrInkSetTableFile(dir().file("none.txt").c_str());
  ASSERT_TRUE(ClrInkOpen());
  // A table that cannot be read does not make the open fail: one message names the file, and the
  // catalogue then holds just ink 1.
  EXPECT_EQ(ClrInkCount(), 1);
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_NE(HeadlessMessageBoxes()[0].text.find("none.txt"), std::string::npos);
  EXPECT_EQ(HeadlessMessageBoxes()[0].caption, RtLoadString(14409));
  EXPECT_TRUE(ClrInkIsValid(1));
}

TEST_F(InkTest, CatalogueStopsWhenFull) {
  // 1000 lines fit the position table; long names fill the block first.
  std::string text;
  for (int i = 0; i < 1000; ++i) text += std::to_string(i) + " 1 2 3 \"" + std::string(100, 'x') + "\"\n";
  UseInks(text);
  ASSERT_TRUE(ClrInkOpen());
  // A record here takes 2 + 12 bytes plus 100 characters and the terminator, 115 in all, so 417 of
  // them fit into 48000 bytes.
  EXPECT_EQ(ClrInkCount(), 48000 / (2 + 12 + 101));
  text.clear();
  // Lines without names are short, so this time the 1000 positions run out before the block does.
  // The remainder keeps each number below 1000, so no line is rejected for its number.
  for (int i = 0; i < 1200; ++i) text += std::to_string(i % 1000) + " 1 2 3\n";
  UseInks(text);
  ASSERT_TRUE(ClrInkOpen());
  EXPECT_EQ(ClrInkCount(), 1000);
}

TEST_F(InkTest, FindByName) {
  char name[64];
  // The search changes the text it is given, so it needs a writable buffer and the name is copied
  // in afresh.
  strcpy(name, "ink warm red");
  EXPECT_EQ(ClrInkFindByName(name, FALSE), 5);
  strcpy(name, "warm red");
  EXPECT_EQ(ClrInkFindByName(name, FALSE), -1);
  // TRUE accepts a part of the ink's name, where FALSE wants the whole name; case is ignored both
  // ways.
  EXPECT_EQ(ClrInkFindByName(name, TRUE), 5);
  EXPECT_STREQ(name, "WARM RED");  // folded in place
  strcpy(name, "185");
  EXPECT_EQ(ClrInkFindByName(name, TRUE), 7);
  strcpy(name, RtLoadString(14341));
  // 0 is a real result, the ink with number 0. Only -1 means that nothing was found.
  EXPECT_EQ(ClrInkFindByName(name, FALSE), 0);
}

TEST_F(InkTest, NameMatchesIgnoresDashesUnlessThePatternHasThem) {
  char name[32];
  strcpy(name, "Warm-Red");
  EXPECT_TRUE(ClrInkNameMatches(name, "warmred"));
  EXPECT_STREQ(name, "WarmRed");
  // The call above removed the dash from the buffer, so the name has to be set again. With a dash
  // in the pattern the name keeps its own.
  strcpy(name, "Warm-Red");
  EXPECT_TRUE(ClrInkNameMatches(name, "M-R"));
  EXPECT_FALSE(ClrInkNameMatches(name, "blue"));
}

TEST_F(InkTest, EnumerateClampsTheRange) {
  std::vector<int> numbers;
  // The callback has no captures; the vector reaches it through the data pointer.
  auto collect = [](int, const ColourRecord*, const BYTE*, int number, void* data) {
    static_cast<std::vector<int>*>(data)->push_back(number);
  };
  // The start is raised to position 0, and all seven inks are visited in table order, not by
  // number.
  EXPECT_TRUE(ClrInkEnumerate(-5, 0, collect, &numbers));
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, 5, 10, 105, 200, 7}));
  numbers.clear();
  ClrInkEnumerate(5, 99, collect, &numbers);
  EXPECT_EQ(numbers, (std::vector<int>{200, 7}));
}

TEST_F(InkTest, SwatchBook) {
  ClrInkTint t;
  UseInks("11 1 1 1\n540 1 1 1\n");
  EXPECT_TRUE(ClrInkBookToNumber(0, &t));  // ink 0 is always there
  EXPECT_EQ(t.ink, 0);
  EXPECT_EQ(t.tint, 100);
  EXPECT_TRUE(ClrInkBookToNumber(1, &t));
  EXPECT_EQ(t.ink, 11);
  EXPECT_FALSE(ClrInkBookToNumber(2, &t));  // 123 is not in the catalogue
  // The number is stored even when the answer is FALSE. A non-zero ink then means that the book
  // has the number but the catalogue does not, while 0 means that the position is empty or out of
  // range.
  EXPECT_EQ(t.ink, 123);
  EXPECT_FALSE(ClrInkBookToNumber(15, &t));  // empty
  EXPECT_EQ(t.ink, 0);
  EXPECT_FALSE(ClrInkBookToNumber(800, &t));
  EXPECT_EQ(t.ink, 0);
  EXPECT_TRUE(ClrInkBookToNumber(20, &t));
  EXPECT_EQ(t.ink, 540);
  int position;
  EXPECT_TRUE(ClrInkNumberToBook(812, &position));
  EXPECT_EQ(position, 796);
  EXPECT_TRUE(ClrInkNumberToBook(561, &position));
  EXPECT_EQ(position, 36);
  EXPECT_FALSE(ClrInkNumberToBook(1001, &position));
  // A number that is not in the book is handed back as the position, so the return value must be
  // checked before the position is used.
  EXPECT_EQ(position, 1001);
  int filled = 0;
  for (int p = 0; p < kClrInkBookSize; ++p) {
    int n;
    ClrInkBookToNumber(p, &t);
    // Position 0 holds ink 0, which looks like an empty position and is therefore counted
    // separately.
    filled += t.ink != 0 || p == 0;
    if (t.ink != 0) {
      ASSERT_TRUE(ClrInkNumberToBook(t.ink, &n));
      // Going to the book and back must end at the same position, which fails if a number stands
      // in it twice.
      EXPECT_EQ(n, p) << "ink " << t.ink << " twice in the book";
    }
  }
  EXPECT_EQ(filled, 738);
}

TEST_F(InkTest, NearestNeverGivesANumberWithoutInk) {
  UseInks("40 250 250 250\n41 255 255 255\n");
  ColourRecord out, black = ClrMakeRgb(0, 0, 0);
  ClrInkNearest(&out, &black);
  // There is no limit on the distance: ink 40 is 750 away and ink 41 is 765, so the closer one is
  // given however far it is.
  EXPECT_TRUE(SameBytes(out, ClrMakeSpot(40, 100)));  // every ink is 750 away or more
  ColourRecord white = ClrMakeRgb(255, 255, 255);
  ClrInkNearest(&out, &white);
  EXPECT_TRUE(SameBytes(out, ClrMakeSpot(41, 100)));
}

}  // namespace
