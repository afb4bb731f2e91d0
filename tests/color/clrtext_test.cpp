/*
 * Checks the text form of a colour: a model word, the numbers and a palette-type word, separated
 * by commas. Records are written with ClrRecordToText, compared with a line put together from
 * string resources, and read back with ClrRecordFromText. Reading works on an existing record, so
 * what it held before can affect the result, above all with damaged text.
 */
#include <gtest/gtest.h>

#include <string>

#include "color/clrtext.h"
#include "suite/runtime/rtstring.h"
#include "tests/color/colourtest.h"

namespace {

class TextFormTest : public ColourTest {
 protected:
  // Takes the colour by value, because ClrRecordToText turns model 0 into 2 in the record it is
  // given.
  std::string Text(ColourRecord c) {
    char text[80];
    ClrRecordToText(&c, text, sizeof text);
    return text;
  }
  std::string Word(UINT id) { return RtLoadString(id); }
};

TEST_F(TextFormTest, WritesAndReadsBackEveryModel) {
  // RGB is written red first although it is stored blue first, so components 1, 2, 3 read 3,2,1.
  // Chroma is written signed: the byte 250 appears as -6. Palette type 12 is out of range and gets
  // the word of type 5.
  const struct {
    ColourRecord colour;
    UINT model;
    const char* numbers;
    UINT kind;
  } cases[] = {
      {ClrMakeRgb(255, 0, 0), 14468, "255,0,0", 14457},
      {Rec(2, 10, 20, 30, 40, 2), 14465, "10,20,30,40", 14454},
      {Rec(3, 200, 0, 1, 255), 14466, "200,0,1,255", 14457},
      {Rec(4, 1, 2, 3, 0), 14467, "1,2,3", 14457},
      {Hue(6, 359, 17, 255), 14469, "359,17,255", 14457},
      {Hue(7, 12, 34, 56), 14470, "12,34,56", 14457},
      {Rec(8, 1, 0, 0, 0), 14471, "1", 14457},
      {Rec(9, 77, 0, 0, 0), 14472, "77", 14457},
      {Rec(11, 90, 120, 80, 0), 14473, "90,120,80", 14457},
      {Rec(12, 100, 5, 250, 0), 14474, "100,5,-6", 14457},
      {ClrMakeSpot(105, 40), 14464, "105,40", 14455},
      {Rec(5, 1, 2, 3, 0, 11), 14468, "3,2,1", 14463},
      {Rec(5, 1, 2, 3, 0, 12), 14468, "3,2,1", 14457},  // no such palette type
  };
  for (const auto& c : cases) {
    std::string want = Word(c.model) + "," + c.numbers + "," + Word(c.kind);
    ASSERT_EQ(Text(c.colour), want);
    ColourRecord back = Rec(0, 0, 0, 0, 0, 0);
    ClrRecordFromText(&back, want.c_str());
    EXPECT_TRUE(ClrEqual(&back, &c.colour)) << want << " read " << Show(back);
    // A type from 1 to 11 is expected back for models 1, 2 and 5; other combinations are expected
    // to read as 5.
    int wantType = c.colour.paletteType >= 1 && c.colour.paletteType <= 11 &&
                           (c.colour.model == 2 || c.colour.model == 5 || c.colour.model == 1)
                       ? c.colour.paletteType
                       : 5;
    EXPECT_EQ(back.paletteType, wantType) << want;
  }
}

TEST_F(TextFormTest, ModelsWithoutATextForm) {
  ColourRecord none = Rec(0, 1, 2, 3, 4);
  EXPECT_EQ(Text(none), Word(14465) + ",1,2,3,4," + Word(14457));
  // The starting text shows that a model without a text form empties the buffer and does not leave
  // it alone.
  char text[40] = "untouched";
  ColourRecord index = Rec(13, 1, 0, 0, 0), reg = Rec(20, 100, 100, 100, 100), odd = Rec(17, 0, 0, 0, 0);
  for (ColourRecord* c : {&index, &reg, &odd}) {
    ClrRecordToText(c, text, sizeof text);
    EXPECT_STREQ(text, "");
  }
  ColourRecord zero = Rec(0, 9, 9, 9, 9);
  ClrRecordToText(&zero, text, sizeof text);
  EXPECT_EQ(zero.model, 2);  // the caller's record changes
}

TEST_F(TextFormTest, ReadsTheOlderNumberedForm) {
  ColourRecord c = Rec(2, 9, 9, 9, 9, 3);
  // The model number stands beside the x: 5 is RGB, and the 0 in the second text is read as model
  // 2. Palette type 3 becomes 5.
  ClrRecordFromText(&c, "x5,10,20,30");
  EXPECT_TRUE(SameBytes(c, Rec(5, 30, 20, 10, 9, 5))) << Show(c);  // byte 11 kept
  ClrRecordFromText(&c, "0x,1,2,3,4");
  EXPECT_TRUE(SameBytes(c, Rec(2, 1, 2, 3, 4, 5))) << Show(c);
}

TEST_F(TextFormTest, OddTexts) {
  const struct {
    const char* what;
    ColourRecord before;
    std::string text;
    ColourRecord after;
  } cases[] = {
      {"empty text keeps a valid colour", Rec(2, 120, 1, 1, 1, 0), "", Rec(2, 100, 1, 1, 1, 5)},
      {"empty text mends no colour", Rec(0, 1, 1, 1, 1), "", ClrMakeRgb(255, 255, 255)},
      {"no model field", Rec(17, 1, 1, 1, 1), "12,3", ClrMakeRgb(255, 255, 255)},
      {"a model number that is none", ClrMakeRgb(1, 2, 3), "x99,1,2", ClrMakeRgb(1, 2, 3)},
      {"unknown word reads as CMYK", Rec(5, 0, 0, 0, 0), "Zed,1,2,3,4,Nope", Rec(2, 1, 2, 3, 4, 5)},
      {"signs are skipped", Rec(5, 0, 0, 0, 0), "RGB,-7,x8,,", Rec(5, 0, 8, 7, 0)},
      {"missing fields read 0", Rec(5, 9, 9, 9, 0), "RGB,4", Rec(5, 0, 0, 4, 0)},
      {"big numbers are limited", Rec(5, 0, 0, 0, 0), "RGB,99999999999,300,1", Rec(5, 1, 255, 255, 0)},
      {"too many fields", Rec(5, 0, 0, 0, 0), "GREY,5,Custom,a,b,c,d,e", Rec(9, 5, 0, 0, 0)},
  };
  for (const auto& c : cases) {
    ColourRecord r = c.before;
    // Without a usable model field the old record decides: a valid one stays, with 120 percent
    // limited to 100, and an invalid one becomes white. Numbers stop at 255, even those beyond 32
    // bits.
    ClrRecordFromText(&r, c.text.c_str());
    EXPECT_TRUE(ClrEqual(&r, &c.after)) << c.what << ": " << Show(r);
    EXPECT_EQ(r.model, c.after.model) << c.what;
  }
}

}  // namespace
