// The screen-set readers: key lists, screen values, resolution sections,
// applying values to plates and the validity checks.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

#include "printman/ui/seppage.h"

namespace {

// A name callback whose result can be told from the key itself. The cast to unsigned char is
// needed because toupper is undefined for negative char values other than EOF.
std::string NameIsUpper(const char* key, void*) {
  std::string s(key);
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

TEST(ScreenSets, KeysLongerThanTwelveCharactersAreSkipped) {
  // The keys are separated by NULs and end with an empty one, which the literal's own terminator
  // supplies. The 13- and 14-character keys are skipped, not cut, and reading goes on to "ab".
  const char keys[] = "offset.scr\0" "exactly12.scr\0" "thirteen1.scrx\0" "ab\0";
  std::vector<ScreenSetEntry> sets = ScrParseSetKeys(keys, sizeof keys, NameIsUpper, nullptr);
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_STREQ(sets[0].file, "offset.scr");
  EXPECT_STREQ(sets[0].name, "OFFSET.SCR");
  EXPECT_STREQ(sets[1].file, "ab");
  // "exactly12.scr" has 13 characters; a 12-character key fits.
  const char twelve[] = "abcdefgh.scr\0";
  // Without a callback the entry is still listed, with an empty display name.
  sets = ScrParseSetKeys(twelve, sizeof twelve, nullptr, nullptr);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_STREQ(sets[0].file, "abcdefgh.scr");
  EXPECT_STREQ(sets[0].name, "");
}

TEST(ScreenSets, AKeyListWithoutItsEndStopsAtTheBuffer) {
  char keys[8];
  // There is no NUL in the buffer, so only the size that is passed in can stop the reader. The
  // eight characters up to the end still count as one key.
  std::memset(keys, 'x', sizeof keys);
  std::vector<ScreenSetEntry> sets = ScrParseSetKeys(keys, sizeof keys, nullptr, nullptr);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_STREQ(sets[0].file, "xxxxxxxx");
}

TEST(ScreenSets, DisplayNamesAreCutToSeventyNineCharacters) {
  const char keys[] = "a\0";
  auto longName = [](const char*, void*) { return std::string(200, 'n'); };
  std::vector<ScreenSetEntry> sets = ScrParseSetKeys(keys, sizeof keys, longName, nullptr);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(std::strlen(sets[0].name), 79u);
}

// Slots without a number keep what the caller put there, shown by the -7. The return value counts
// places and not numbers: "15,,0" gives 3 although its second slot is untouched. Only commas
// separate, so "15 75 0" is the single value 15, and values after the eighth are ignored.
TEST(ScreenSets, ScreenValuesFillTheSlotsThatAreThere) {
  struct Case {
    const char* text;
    int count;
    double values[8];
  };
  const double keep = -7;
  for (const Case& c : {
           Case{"15,75,0,45,85,85,85,85", 8, {15, 75, 0, 45, 85, 85, 85, 85}},
           Case{" 15 , 75,0,45.5,1,2,3,133.3 ", 8, {15, 75, 0, 45.5, 1, 2, 3, 133.3}},
           Case{"15,75", 2, {15, 75, keep, keep, keep, keep, keep, keep}},
           Case{"15,,0", 3, {15, keep, 0, keep, keep, keep, keep, keep}},
           Case{"15 75 0", 1, {15, keep, keep, keep, keep, keep, keep, keep}},
           Case{"", 0, {keep, keep, keep, keep, keep, keep, keep, keep}},
           Case{"1,2,3,4,5,6,7,8,9,10", 8, {1, 2, 3, 4, 5, 6, 7, 8}},
       }) {
    SCOPED_TRACE(c.text);
    double values[8];
    for (double& v : values) v = keep;
    EXPECT_EQ(ScrParseScreenValue(c.text, values), c.count);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(values[i], c.values[i]) << i;
  }
}

TEST(ScreenSets, SectionsAreReadByTheirLeadingNumber) {
  // " [1200]" is no section because a space stands before its bracket, so four names come out and
  // not five.
  std::vector<std::string> sections =
      ScrSectionNames("; comment\r\n[300 dpi]\r\nA=1\r\n[600 dpi]\r\n [1200]\r\n[2540\r\n[x]\n");
  ASSERT_EQ(sections.size(), 4u);
  EXPECT_EQ(sections[0], "300 dpi");
  EXPECT_EQ(sections[1], "600 dpi");
  EXPECT_EQ(sections[2], "2540");  // no closing bracket: the rest of the line
  EXPECT_EQ(sections[3], "x");
  struct Case {
    int resolution, index;
  };
  // An exact match wins. 1200 matches nothing and falls back to section 0. Resolution 0 finds
  // index 3, since "x" has no leading digits and reads as 0.
  for (const Case& c : {Case{600, 1}, Case{300, 0}, Case{2540, 2}, Case{1200, 0}, Case{0, 3}}) {
    SCOPED_TRACE(c.resolution);
    EXPECT_EQ(ScrPickSection(sections, c.resolution), c.index);
  }
  EXPECT_EQ(ScrPickSection({}, 600), -1);
  // Fourteen digits would overflow an int, so the number is limited to nine nines.
  EXPECT_EQ(ScrSectionResolution("99999999999999"), 999999999);
  // A line longer than a line may be is cut there.
  std::vector<std::string> cut = ScrSectionNames("[" + std::string(300, '7'));
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(cut[0].size(), static_cast<size_t>(kScreenLineMax - 1));
}

// A plate list with fixed room for the four process plates and one spot plate. list() reads it as
// a PlateList, so count, free and plates have to keep that type's order and layout.
struct FivePlates {
  int32_t count = 5, free = 0;
  PlateEntry plates[5] = {};
  PlateList* list() { return reinterpret_cast<PlateList*>(this); }
};

// The first four values are the angles of plates 0 to 3 and the last four their frequencies. The
// spot plate takes the black pair without its fraction, so 45.5 and 133.3 become 45 and 133.
TEST(ScreenSets, SpotPlatesTakeTheBlackScreenRoundedDown) {
  FivePlates p;
  const double values[8] = {15, 75, 0, 45.5, 85, 86, 87, 133.3};
  ScrApplyValues(p.list(), values);
  EXPECT_EQ(p.plates[0].angle, 15);
  EXPECT_EQ(p.plates[1].frequency, 86);
  EXPECT_EQ(p.plates[3].angle, 45.5);
  EXPECT_EQ(p.plates[3].frequency, 133.3);
  EXPECT_EQ(p.plates[4].angle, 45);
  EXPECT_EQ(p.plates[4].frequency, 133);
  double back[8];
  ScrCurrentValues(p.list(), back);
  // The values are read back from the process plates, so black returns 45.5 and 133.3 and not the
  // rounded numbers of the spot plate.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(back[i], values[i]) << i;
  ScrApplyDefaults(p.list(), 60);
  EXPECT_EQ(p.plates[2].angle, 0);
  EXPECT_EQ(p.plates[4].angle, 45);
  EXPECT_EQ(p.plates[4].frequency, 60);
}

// The search runs from the last plate to the first, so with 400 on plate 1 and -361 on plate 3 the
// answer is 3. Both ends of -360 to 360 are allowed, and -1 means that no plate is bad. NaN counts
// as bad for both values and infinity for a frequency, which a plain range comparison can let
// through.
TEST(ScreenSets, BadAnglesAndFrequenciesAreFoundFromTheEnd) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double angle1, angle3, freq2;
    int badAngle, badFrequency;
  };
  for (const Case& c : {Case{360, -360, 0, -1, -1}, Case{360.0001, 0, 0, 1, -1}, Case{400, -361, 0, 3, -1},
                        Case{0, 0, -0.5, -1, 2}, Case{nan, 0, nan, 1, 2}, Case{0, 0, inf, -1, 2}}) {
    SCOPED_TRACE(c.angle1);
    // A new list for each case, so the plates that are not set below have angle and frequency 0,
    // which both checks accept.
    FivePlates p;
    p.plates[1].angle = c.angle1;
    p.plates[3].angle = c.angle3;
    p.plates[2].frequency = c.freq2;
    EXPECT_EQ(PlateListFindBadAngle(p.list()), c.badAngle);
    EXPECT_EQ(PlateListFindBadFrequency(p.list()), c.badFrequency);
  }
}

}  // namespace
