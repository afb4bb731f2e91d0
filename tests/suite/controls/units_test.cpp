// Measurement units: conversion factors, reading typed text, writing values,
// steps, ranges and the locale data.
#include "suite/controls/units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "tests/suite/controls/unitfix.h"

namespace {

// ---------------------------------------------------------------------------
// Conversion

TEST_F(UnitsTest, FactorsOfEveryKind) {
  // UNIT_PIXEL is left out because its factor depends on the resolution; it has a test of its own
  // below.
  struct Case {
    UNIT_KIND kind;
    // For example 3 millimetres must give 3 * 10000 = 30000 internal units, and 30000 must read
    // back as 3.
    double perUnit;  // internal units in one unit of the kind; 1 passes through
  } cases[] = {
      {UNIT_NONE, 1},
      {UNIT_INCH, 254000},
      {UNIT_MILLIMETRE, 10000},
      {UNIT_PICA, 42333.333333333336},
      {UNIT_POINT, 3527.777777777778},
      {UNIT_CENTIMETRE, 100000},
      {UNIT_FOOT, 3048000},
      {UNIT_MILE, 16093440000.0},
      {UNIT_METRE, 1e7},
      {UNIT_KILOMETRE, 1e10},
      {UNIT_DEGREE, 1},
      {UNIT_CICERO, 45118.7},
      {UNIT_DIDOT, 3759.2},
      {UNIT_FOURTEENTH_INCH, 254000 * 0.07142857142857142},
      {UNIT_TENTH_INCH, 25400},
      {UNIT_INTEGER, 1},
      {UNIT_TENTH_INCH_WHOLE, 25400},
      {UNIT_HUNDREDTH_INCH_WHOLE, 2540},
      {UNIT_THOUSANDTH_INCH_WHOLE, 254},
      {UNIT_NUMBER, 1},
      {UNIT_WHOLE_NUMBER, 1},
  };
  for (const Case& c : cases) {
    // EXPECT_DOUBLE_EQ tolerates a few last-place roundings. The two EXPECT_EQ checks after the
    // loop do not, so a pica or cicero factor rewritten as a rounded expression fails there.
    EXPECT_DOUBLE_EQ(UnitToInternal(c.kind, 0, 3), 3 * c.perUnit) << c.kind;
    EXPECT_DOUBLE_EQ(UnitFromInternal(c.kind, 0, 3 * c.perUnit), 3) << c.kind;
  }
  // The pica and cicero factors exactly as given.
  EXPECT_EQ(UnitToInternal(UNIT_PICA, 0, 1), 42333.333333333336);
  EXPECT_EQ(UnitToInternal(UNIT_CICERO, 0, 1), 45118.7);
}

TEST_F(UnitsTest, KindsWithoutConversionGiveZeroBothWays) {
  // Besides the named kind these are values past the end of the kinds and below 0. The smallest
  // int32 has no positive counterpart, so a lookup that negates or indexes by the kind without a
  // range check would go wrong on it.
  for (UNIT_KIND kind : {UNIT_NO_CONVERSION, 23, 100, -1, -22, std::numeric_limits<int32_t>::min()}) {
    EXPECT_EQ(UnitToInternal(kind, 0, 5), 0) << kind;
    EXPECT_EQ(UnitFromInternal(kind, 0, 5), 0) << kind;
  }
}

TEST_F(UnitsTest, PixelsDivideByTheResolutionWithTheDefaultAtOrBelowOneMillionth) {
  // 100 dots per 10^10 internal units: one pixel is 10^8 internal units.
  EXPECT_DOUBLE_EQ(UnitToInternal(UNIT_PIXEL, 100, 2), 2e8);
  EXPECT_DOUBLE_EQ(UnitFromInternal(UNIT_PIXEL, 100, 2e8), 2);
  // The limit itself, 1e-6, still selects the default, as 0 and negative resolutions do. With the
  // default one pixel is about 846.67 internal units, and an inch of 254000 comes to about 300
  // pixels.
  for (double resolution : {0.0, 1e-6, -5.0}) {
    EXPECT_DOUBLE_EQ(UnitToInternal(UNIT_PIXEL, resolution, 1), 1e10 / 11811024.0) << resolution;
    EXPECT_DOUBLE_EQ(UnitFromInternal(UNIT_PIXEL, resolution, 254000), 254000 * 11811024.0 * 1e-10);
  }
  // Just above a millionth is a resolution of its own.
  EXPECT_DOUBLE_EQ(UnitToInternal(UNIT_PIXEL, 2e-6, 1), 1 / (2e-6 * 1e-10));
  // 300 dots per inch is the default resolution (to the rounding of 11811024).
  EXPECT_NEAR(UnitResolutionFromDpi(300), 11811024.0, 1);
  // 72 dots per inch become 72 * 1e10 / 254000 dots per 1e10 internal units, so converting one
  // inch gives back 72 pixels.
  EXPECT_NEAR(UnitFromInternal(UNIT_PIXEL, UnitResolutionFromDpi(72), 254000), 72, 1e-9);
}

TEST_F(UnitsTest, ConvertPassesThroughWhenEitherKindHasNoUnit) {
  // The target kind comes first and the source second: 2 inches are 508000 internal units, which
  // is 50.8 millimetres. Swapping the two would give about 0.079.
  EXPECT_DOUBLE_EQ(UnitConvert(UNIT_MILLIMETRE, UNIT_INCH, 0, 2), 50.8);
  EXPECT_DOUBLE_EQ(UnitConvert(UNIT_PICA, UNIT_POINT, 0, 24), 2);
  // Degrees and plain numbers have no length, so 7 stays 7 whichever side they are on, instead of
  // being divided or multiplied by 254000.
  EXPECT_EQ(UnitConvert(UNIT_DEGREE, UNIT_INCH, 0, 7), 7);
  EXPECT_EQ(UnitConvert(UNIT_INCH, UNIT_NUMBER, 0, 7), 7);
  // Pixels at 150 dots per inch.
  EXPECT_NEAR(UnitConvert(UNIT_PIXEL, UNIT_INCH, UnitResolutionFromDpi(150), 2), 300, 1e-9);
}

// Only 0 per unit gives 0; a frequency below 1 converts like any other.
TEST_F(UnitsTest, ConvertPerUnit) {
  // Again the target comes first, but a frequency scales the other way from a length: 0.5 per inch
  // is 0.5 / 2.54 = 0.19685 per centimetre.
  EXPECT_NEAR(UnitConvertPerUnit(UNIT_CENTIMETRE, UNIT_INCH, 0.5), 0.19685, 1e-5);
  EXPECT_NEAR(UnitConvertPerUnit(UNIT_CENTIMETRE, UNIT_INCH, 150), 150 / 2.54, 1e-9);
  // The sign is kept: -2 per millimetre is -2 * 25.4 = -50.8 per inch.
  EXPECT_NEAR(UnitConvertPerUnit(UNIT_INCH, UNIT_MILLIMETRE, -2), -50.8, 1e-9);
  EXPECT_EQ(UnitConvertPerUnit(UNIT_CENTIMETRE, UNIT_INCH, 0), 0);
  EXPECT_EQ(UnitConvertPerUnit(UNIT_NO_CONVERSION, UNIT_INCH, 3), 0);
}

// ---------------------------------------------------------------------------
// Reading typed text

struct ParseCase {
  const char* text;
  UNIT_KIND kind;
  bool valid;
  double value;  // when valid
};

void CheckParse(const ParseCase* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const ParseCase& c = cases[i];
    // Starts at a value that no case expects, so a parse that reports success without writing the
    // result fails the comparison.
    double value = 12345;
    EXPECT_EQ(UnitParseText(c.text, c.kind, &value) != 0, c.valid) << '"' << c.text << "\" kind " << c.kind;
    // The number is compared for valid texts only, since an invalid text may still have written
    // the part it read.
    if (c.valid) {
      EXPECT_DOUBLE_EQ(value, c.value) << '"' << c.text << "\" kind " << c.kind;
    }
    // Only checking, without a place for the value, answers the same.
    EXPECT_EQ(UnitParseText(c.text, c.kind, nullptr) != 0, c.valid) << '"' << c.text << '"';
  }
}

TEST_F(UnitsTest, ParseTable) {
  // In picas and ciceros the part after the list separator counts twelfths and may exceed 11 or
  // carry its own sign: "1,15" is 1 + 15/12 = 2.25 and "1,-6" is 1 - 6/12 = 0.5. A minus may stand
  // before or after the number, but not both. A 0 directly followed by another digit is refused in
  // each kind tried here.
  const ParseCase cases[] = {
      {"", UNIT_MILLIMETRE, true, 0},
      {"-", UNIT_MILLIMETRE, true, 0},
      {"0", UNIT_MILLIMETRE, true, 0},
      {"05", UNIT_MILLIMETRE, false, 0},
      {"007", UNIT_MILLIMETRE, false, 0},
      {"05", UNIT_WHOLE_NUMBER, false, 0},
      {"007", UNIT_PIXEL, false, 0},
      {"12.5", UNIT_MILLIMETRE, true, 12.5},
      {".5", UNIT_MILLIMETRE, true, 0.5},
      {"12.", UNIT_MILLIMETRE, true, 12},
      {"0.25", UNIT_INCH, true, 0.25},
      {"1e5", UNIT_MILLIMETRE, false, 0},
      {"5-", UNIT_MILLIMETRE, true, -5},
      {"5 -", UNIT_MILLIMETRE, true, -5},
      {"-5", UNIT_MILLIMETRE, true, -5},
      {"- 5", UNIT_MILLIMETRE, true, -5},
      {"+5", UNIT_MILLIMETRE, true, 5},
      {"-5-", UNIT_MILLIMETRE, false, 0},
      {"5 x", UNIT_MILLIMETRE, false, 0},
      {"5  ", UNIT_MILLIMETRE, false, 0},
      {"12.5-", UNIT_MILLIMETRE, true, -12.5},
      {"-12.5 ", UNIT_MILLIMETRE, false, 0},
      {"1.2.3", UNIT_MILLIMETRE, false, 0},
      {"1,6", UNIT_PICA, true, 1.5},
      {"1,-6", UNIT_PICA, true, 0.5},
      {"-1,6", UNIT_PICA, true, -1.5},
      {",6", UNIT_PICA, true, 0.5},
      {"1,15", UNIT_PICA, true, 2.25},
      {"0,3", UNIT_CICERO, true, 0.25},
      {"2", UNIT_PICA, true, 2},
      {"1.5", UNIT_PICA, false, 0},
      {"1,6 ", UNIT_PICA, false, 0},
      // Whole kinds take no decimal separator.
      {"12", UNIT_PIXEL, true, 12},
      {"12.5", UNIT_PIXEL, false, 0},
      {"12-", UNIT_PIXEL, true, -12},
      {"-12-", UNIT_PIXEL, false, 0},
      {"3.5", UNIT_HUNDREDTH_INCH_WHOLE, false, 0},
      {"3.5", UNIT_NUMBER, true, 3.5},
  };
  CheckParse(cases, std::size(cases));
}

TEST_F(UnitsTest, InvalidTextStillDeliversWhatWasRead) {
  double value = 0;
  EXPECT_FALSE(UnitParseText("12.5x", UNIT_MILLIMETRE, &value));
  EXPECT_DOUBLE_EQ(value, 12.5);
  // The double negation asks for a result other than FALSE: null text is accepted like an empty
  // field, and the null result pointer must not be written through.
  EXPECT_FALSE(UnitParseText(nullptr, UNIT_MILLIMETRE, nullptr) == FALSE);  // null reads as ""
}

TEST_F(UnitsTest, ParseUsesTheLocaleSeparatorsWhole) {
  // With the comma taken as decimal separator, twelfths need another one, so "1;6" is 1.5 picas
  // and "1,6" is refused.
  SetLocale(",", ".", false);  // the list separator becomes ";"
  const ParseCase cases[] = {
      {"12,5", UNIT_MILLIMETRE, true, 12.5},
      {"12.5", UNIT_MILLIMETRE, false, 0},
      {"1;6", UNIT_PICA, true, 1.5},
      {"1,6", UNIT_PICA, false, 0},
  };
  CheckParse(cases, std::size(cases));
  // The separator must match as a whole: "1::25" is 1.25, while a single colon is just a stray
  // character.
  SetLocale("::", nullptr, false);  // a separator of two characters
  const ParseCase wide[] = {
      {"1::25", UNIT_INCH, true, 1.25},
      {"1:25", UNIT_INCH, false, 0},
  };
  CheckParse(wide, std::size(wide));
}

// ---------------------------------------------------------------------------
// Writing values

struct FormatCase {
  double value;  // in the kind
  UNIT_KIND kind;
  int decimals;
  const char* text;
};

void CheckFormat(const FormatCase* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const FormatCase& c = cases[i];
    // The case value goes through internal units first, so the expected texts also cover the
    // conversion back. Resolution 0 selects the default one for the pixel cases.
    LPCSTR text = UnitFormatValue(UnitToInternal(c.kind, 0, c.value), c.kind, 0, c.decimals);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, c.text) << c.value << " kind " << c.kind << " decimals " << c.decimals;
  }
}

TEST_F(UnitsTest, FormatTable) {
  // Twelfths are rounded before the whole part is split off: 1.999 picas are 23.988 twelfths,
  // rounded to 24, so the text is "2,0" and not "1,12". Whole kinds round halves upwards (2.5 to
  // 3, -2.5 to -2), while UNIT_NO_DECIMALS cuts towards zero (-2.7 to -2). A result that comes to
  // zero loses its minus sign. Decimals 0 means the default of the kind, not none.
  const FormatCase cases[] = {
      {1.999, UNIT_PICA, 0, "2,0"},
      {1.5, UNIT_PICA, 0, "1,6"},
      {-1.5, UNIT_PICA, 0, "-1,6"},
      {-0.01, UNIT_PICA, 0, "0,0"},
      {2.25, UNIT_CICERO, 0, "2,3"},
      {-0.004, UNIT_MILLIMETRE, 2, "0.00"},
      {-0.006, UNIT_MILLIMETRE, 2, "0.00"},
      {-0.01, UNIT_MILLIMETRE, 2, "-0.01"},
      {0.5, UNIT_MILLIMETRE, 2, "0.50"},
      {2.7, UNIT_MILLIMETRE, UNIT_NO_DECIMALS, "2"},
      {-2.7, UNIT_MILLIMETRE, UNIT_NO_DECIMALS, "-2"},
      {-0.7, UNIT_MILLIMETRE, UNIT_NO_DECIMALS, "0"},
      {2.5, UNIT_PIXEL, 0, "3"},
      {-2.5, UNIT_PIXEL, 0, "-2"},
      {-0.5, UNIT_PIXEL, 0, "0"},
      {7.5, UNIT_WHOLE_NUMBER, 0, "8"},
      {1, UNIT_INCH, 0, "1.00000"},  // the kind's default decimals
      {12.3456, UNIT_MILLIMETRE, 0, "12.346"},
      {12.5, UNIT_NUMBER, 0, "12"},
      {30, UNIT_TENTH_INCH_WHOLE, 0, "30"},
      // Decimals beyond 9 need the fraction as a 64-bit integer.
      {0.123456789012, UNIT_NUMBER, 12, "0.123456789012"},
      {3.000000000000001, UNIT_NUMBER, 15, "3.000000000000001"},
      // More than 15 decimals are written as 15.
      {0.25, UNIT_NUMBER, 40, "0.250000000000000"},
  };
  CheckFormat(cases, std::size(cases));
}

TEST_F(UnitsTest, FormatWithTheLocaleAndWithoutLeadingZero) {
  // The last argument turns the leading zero off. Only a zero whole part disappears, and the minus
  // then stands directly before the separator.
  SetLocale(",", ".", true);
  const FormatCase cases[] = {
      {0.5, UNIT_MILLIMETRE, 2, ",50"},
      {-0.5, UNIT_MILLIMETRE, 2, "-,50"},
      {1.5, UNIT_MILLIMETRE, 2, "1,50"},
      {1.5, UNIT_PICA, 0, "1;6"},
  };
  CheckFormat(cases, std::size(cases));
}

// Every written value reads back as itself (to its decimals).
TEST_F(UnitsTest, WrittenTextsReadBack) {
  const double values[] = {0, 0.5, -0.25, 12.345, -99.875, 1234567.5};
  for (UNIT_KIND kind : {UNIT_INCH, UNIT_MILLIMETRE, UNIT_PICA, UNIT_POINT, UNIT_CICERO, UNIT_NUMBER}) {
    for (double v : values) {
      // The text is copied into a string, so the check does not depend on how long the returned
      // pointer stays valid.
      std::string text = UnitFormatValue(UnitToInternal(kind, 0, v), kind, 0, 3);
      double back = 0;
      ASSERT_TRUE(UnitParseText(text.c_str(), kind, &back)) << text << " kind " << kind;
      // Rounding to the nearest twelfth is off by at most half of one, 1/24; three decimals are
      // off by at most 0.0005. For example 12.345 picas are written "12,4" and read back as
      // 12.3333, an error of about 0.012. The 1e-9 covers the floating-point conversions.
      double tolerance = UnitIsTwelfths(kind) ? 1.0 / 24 + 1e-9 : 0.0005 + 1e-9;
      EXPECT_NEAR(back, v, tolerance) << text << " kind " << kind;
    }
  }
}

// Texts that would not fit the 52-byte buffer, and values that are not
// numbers, show the oversize text; nothing is ever longer than 51.
TEST_F(UnitsTest, OversizedAndNonFiniteValues) {
  const double big[] = {1e60, -1e300, std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity(), std::nan("")};
  for (double v : big) {
    // The three kinds cover decimals, twelfths and whole numbers. Even divided by the pica factor,
    // 1e60 still has 56 digits, too many for the buffer.
    for (UNIT_KIND kind : {UNIT_NUMBER, UNIT_PICA, UNIT_WHOLE_NUMBER}) {
      LPCSTR text = UnitFormatValue(v, kind, 0, 15);
      ASSERT_NE(text, nullptr);
      EXPECT_STREQ(text, UNIT_OVERSIZE_TEXT) << v << " kind " << kind;
    }
  }
  // The longest that fits: 35 digits, the separator and 15 decimals.
  LPCSTR text = UnitFormatValue(2e34, UNIT_NUMBER, 0, 15);
  // 35 + 1 + 15 = 51 characters, which with the terminating zero fill the 52 bytes exactly.
  EXPECT_EQ(std::strlen(text), 51u) << text;
  // The minus sign is the one character too many: the same digits would need 53 bytes.
  EXPECT_STREQ(UnitFormatValue(-2e34, UNIT_NUMBER, 0, 15), UNIT_OVERSIZE_TEXT);
}

TEST_F(UnitsTest, UnknownKindIsReportedAndLeavesThePreviousText) {
  // Copied, because the later calls are compared with what the text was at this point, not with
  // whatever the pointer shows by then.
  std::string before = UnitFormatValue(254000, UNIT_INCH, 0, 2);
  for (UNIT_KIND kind : {23, -1}) {
    // Cleared for each kind, so the single report counted below belongs to this call.
    Reports().clear();
    LPCSTR text = UnitFormatValue(5, kind, 0, 2);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), before);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].error, 5002);
    EXPECT_EQ(Reports()[0].module, "units");
    // The line in the report is a pinned value like the error number, so changing what is reported
    // fails here.
    EXPECT_EQ(Reports()[0].line, 635);
  }
}

// A locale value that does not fit its 4 bytes fails the start: nothing is
// written or read, the failure goes to the debug output, and the next call
// tries again.
TEST_F(UnitsTest, FailedStartAndRetry) {
  // Four characters and the terminating zero need 5 bytes, one more than fits; three characters
  // are the longest separator.
  SetLocale("abcd", nullptr, false);
  EXPECT_EQ(UnitFormatValue(254000, UNIT_INCH, 0, 2), nullptr);
  double value = 7;
  EXPECT_FALSE(UnitParseText("1", UNIT_INCH, &value));
  // A failed start leaves the caller's value alone, unlike an invalid text, which still delivers
  // the part read. The separator buffer below is emptied instead.
  EXPECT_EQ(value, 7);
  char separator[UNIT_SEPARATOR_SIZE] = "x";
  EXPECT_EQ(UnitGetSeparatorText(UNIT_INCH, separator), 0);
  EXPECT_STREQ(separator, "");
  EXPECT_FALSE(UnitInit());
  ASSERT_FALSE(DebugTexts().empty());
  EXPECT_EQ(DebugTexts()[0], "UNIT initialization failed!");
  override_.decimal = ",";
  KernelSetLocaleOverride(&override_);
  // The comma proves that this call read the locale afresh after the failures, without an explicit
  // UnitInit.
  EXPECT_STREQ(UnitFormatValue(254000, UNIT_INCH, 0, 2), "1,00");
  // Once read, the locale data stays until it is reset.
  override_.decimal = ".";
  KernelSetLocaleOverride(&override_);
  // The override now says ".", yet the comma stays: a successful read is kept, and only failed
  // ones are repeated.
  EXPECT_STREQ(UnitFormatValue(254000, UNIT_INCH, 0, 2), "1,00");
}

TEST_F(UnitsTest, SeparatorText) {
  SetLocale(",", ".", false);
  struct Case {
    UNIT_KIND kind;
    const char* text;
  } cases[] = {{UNIT_INCH, ","}, {UNIT_NONE, ","}, {UNIT_NUMBER, ","}, {UNIT_PICA, ";"},
               {UNIT_CICERO, ";"}, {UNIT_PIXEL, ""}, {UNIT_HUNDREDTH_INCH_WHOLE, ""}, {40, ""}};
  for (const Case& c : cases) {
    // Filled beforehand, so the kinds without a separator must really write an empty string and
    // not just return 0.
    char buffer[UNIT_SEPARATOR_SIZE] = "zzz";
    EXPECT_EQ(UnitGetSeparatorText(c.kind, buffer), (int)std::strlen(c.text)) << c.kind;
    EXPECT_STREQ(buffer, c.text) << c.kind;
  }
}

TEST_F(UnitsTest, Precision) {
  EXPECT_EQ(UnitGetPrecision(UNIT_MILE), 9);
  EXPECT_EQ(UnitGetPrecision(99), 0);
  EXPECT_EQ(UnitSetPrecision(UNIT_MILLIMETRE, 1), UNIT_MILLIMETRE);
  // 123456 internal units are 12.3456 millimetres; decimals 0 picks up the precision just set, one
  // digit.
  EXPECT_STREQ(UnitFormatValue(123456, UNIT_MILLIMETRE, 0, 0), "12.3");
  // Puts back the three decimals that FormatTable expects of millimetres.
  UnitSetPrecision(UNIT_MILLIMETRE, 3);
  // An unknown kind is returned unchanged too, so the return value does not tell whether anything
  // was set.
  EXPECT_EQ(UnitSetPrecision(-4, 2), -4);
}

// ---------------------------------------------------------------------------
// Steps and ranges

TEST_F(UnitsTest, Steps) {
  // The step has only float precision. 0.05f widened to double differs from 0.05, so the exact
  // comparison needs the cast.
  EXPECT_EQ(UnitGetStep(UNIT_INCH, 1, TRUE), (double)0.05f);
  EXPECT_EQ(UnitGetStep(UNIT_CICERO, 0, TRUE), 0.08333);
  // FALSE asks for the down direction and gives the step with a minus sign.
  EXPECT_EQ(UnitGetStep(UNIT_PIXEL, 2, FALSE), -5);
  for (int index = 0; index < 3; ++index) EXPECT_EQ(UnitGetStep(UNIT_NONE, index, FALSE), -1);
  EXPECT_EQ(UnitGetStep(UNIT_INCH, 3, TRUE), 0);
  EXPECT_EQ(UnitGetStep(50, 0, TRUE), 0);
  // Two large inch steps, each doubled: 0.4 inch.
  double value = 254000;
  // Index 2 is the large step, 0.1 inch. Two steps with a multiplier of 2 add 2 * 2 * 0.1 = 0.4 to
  // the starting inch.
  UnitStepValue(UNIT_INCH, &value, 2, 2, TRUE, 0, 2);
  EXPECT_DOUBLE_EQ(value, 1.4 * 254000);
  // A down step in kind 0 subtracts 1.
  value = 10;
  UnitStepValue(UNIT_NONE, &value, 1, 1, FALSE, 0, 1);
  EXPECT_EQ(value, 9);
  double stepped = 0;
  // 2.5 millimetres are 25000 internal units; three steps of 0.5 millimetre add 15000. The result
  // is in internal units, not in the kind of the text.
  EXPECT_TRUE(UnitParseAndStep("2.5", UNIT_MILLIMETRE, &stepped, 1, 3, TRUE, 0));
  EXPECT_DOUBLE_EQ(stepped, 40000);
  stepped = 3;
  // Text that does not parse leaves the output untouched, although "2.5" could be read from it.
  EXPECT_FALSE(UnitParseAndStep("2.5x", UNIT_MILLIMETRE, &stepped, 1, 3, TRUE, 0));
  EXPECT_EQ(stepped, 3);
}

TEST_F(UnitsTest, RangesOfTheLengthKinds) {
  struct Case {
    UNIT_KIND kind;
    double maximum, minimum;
  } cases[] = {
      {UNIT_INCH, 50800000, 2540},
      {UNIT_FOOT, 50800000, 2540},
      {UNIT_KILOMETRE, 50800000, 2540},
      {UNIT_MILLIMETRE, 2000000, 2540},
      {UNIT_PICA, 8466666.666666666, 2540},
      {UNIT_CENTIMETRE, 20000000, 2540},
      {UNIT_CICERO, 9023090.586145649, 2540},
      {UNIT_FOURTEENTH_INCH, 3628571.428571428, 2540},
      {UNIT_TENTH_INCH, 5080000, 2540},
      // Points and Didot points: 200 units and 0.01 unit, the maximum above
      // the minimum.
      {UNIT_POINT, 200 * 3527.777777777778, 2540},
      {UNIT_DIDOT, 200 * 3759.2, 2540},
  };
  for (const Case& c : cases) {
    double maximum = 0, minimum = 0;
    // Both bounds come back in internal units, the maximum first. 50800000 is 200 inches, and
    // 2540, a hundredth of an inch, is the floor for each minimum: 0.01 point would be only about
    // 35 and is raised to it.
    UnitGetRange(c.kind, &maximum, &minimum, 300);
    EXPECT_NEAR(maximum, c.maximum, 1e-6) << c.kind;
    EXPECT_EQ(minimum, c.minimum) << c.kind;
    EXPECT_GT(maximum, minimum) << c.kind;
  }
  EXPECT_TRUE(Reports().empty());
}

TEST_F(UnitsTest, PixelRangeUsesThreeHundredForNoResolution) {
  double maximum = 0, minimum = 0;
  UnitGetRange(UNIT_PIXEL, &maximum, &minimum, 100);
  // 200 inches of 254000 divided by the 100 dots per inch; the minimum, 2540 / 100, comes out
  // below the floor.
  EXPECT_EQ(maximum, 508000);
  EXPECT_EQ(minimum, 2540);  // 25 raised to the floor
  double at300 = 0;
  UnitGetRange(UNIT_PIXEL, &at300, &minimum, 300);
  // The quotient 169333.33 is rounded to the whole number 169333.
  EXPECT_EQ(at300, std::floor(50800000 / 300.0 + 0.5));
  for (int dpi : {0, -1, -300}) {
    UnitGetRange(UNIT_PIXEL, &maximum, &minimum, dpi);
    EXPECT_EQ(maximum, at300) << dpi;
  }
}

TEST_F(UnitsTest, KindsWithoutRange) {
  // The minimum starts at a recognisable value to show that a kind without a range changes only
  // the maximum, to -99.
  double maximum = 0, minimum = 5000;
  UnitGetRange(UNIT_DEGREE, &maximum, &minimum, 300);
  EXPECT_EQ(maximum, -99);
  EXPECT_EQ(minimum, 5000);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].error, 5002);
  EXPECT_EQ(Reports()[0].line, 1107);
  double value = 123;
  // Having no range counts as being inside it: the answer is TRUE, and the -99 must not be applied
  // as a bound.
  EXPECT_TRUE(UnitClampToRange(&value, UNIT_NUMBER, 300));
  EXPECT_EQ(value, 123);
}

TEST_F(UnitsTest, Clamp) {
  double value = 60000000;
  // FALSE says that the value had to be moved to a bound; TRUE, as in the last case, that it was
  // already inside and is unchanged.
  EXPECT_FALSE(UnitClampToRange(&value, UNIT_INCH, 300));
  EXPECT_EQ(value, 50800000);
  value = 10;
  EXPECT_FALSE(UnitClampToRange(&value, UNIT_POINT, 300));
  EXPECT_EQ(value, 2540);
  value = 254000;
  EXPECT_TRUE(UnitClampToRange(&value, UNIT_DIDOT, 300));
  EXPECT_EQ(value, 254000);
}

}  // namespace
