/*
 * Checks the paper format lookups and the fixed-point arithmetic. The paper tests install a text
 * service that turns a text number into readable hexadecimal, so the name in a filled record shows
 * which number was asked for. The hooks are global, so the fixture clears them after each test.
 * The fixed-point tests need no hooks and compare results with worked values or with
 * floating-point roots.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "suite/runtime/fixed.h"
#include "suite/runtime/paper.h"
#include "suite/runtime/rthooks.h"

namespace {

// Texts by number read "#" and the number in hexadecimal.
LPCSTR NumberedText(UINT id) {
  // The buffer is shared by successive calls, so a returned text lasts until the next one.
  static char text[16];
  std::snprintf(text, sizeof text, "#%X", id);
  return text;
}

class Paper : public ::testing::Test {
 protected:
  void SetUp() override {
    RtHooks hooks = {};
    hooks.loadString = NumberedText;
    RtSetHooks(&hooks);
  }
  void TearDown() override { RtSetHooks(nullptr); }
};

TEST_F(Paper, PrinterCodes) {
  struct Case {
    LONG paperCode;
    LONG code, width, height, orientation, units;
    const char* name;  // "kept" when the name is left alone
  };
  // Sizes are in ten-thousandths of a millimetre whatever the units say: 2159000 is 215.9 mm, or
  // 8.5 inches. The text number is 0x5140 plus the table code, so code 15 gives 514F. A paper with
  // code 0 may still have a size, but its name is not touched.
  const Case cases[] = {
      {9, 15, 2100000, 2970000, 1, PAPER_UNITS_MM, "#514F"},
      {10, 15, 2100000, 2970000, 1, PAPER_UNITS_MM, "#514F"},
      {1, 3, 2159000, 2794000, 1, PAPER_UNITS_INCHES, "#5143"},
      {20, 31, 2413000, 1049020, 0, PAPER_UNITS_INCHES, "#515F"},
      {27, 37, 2200000, 1100000, 0, PAPER_UNITS_MM, "#5165"},
      {66, 13, 4200000, 5940000, 1, PAPER_UNITS_MM, "#514D"},
      {41, 39, 2159000, 3302000, 0, PAPER_UNITS_INCHES, "#5167"},
      {2, 0, 2159000, 2794000, 0, PAPER_UNITS_INCHES, "kept"},
      {15, 0, 2150000, 2750000, 0, PAPER_UNITS_MM, "kept"},
      {68, 0, 3220000, 4450000, 0, PAPER_UNITS_MM, "kept"},
      {48, 0, 0, 0, 0, PAPER_UNITS_INCHES, "kept"},
      {100, 0, 0, 0, 0, PAPER_UNITS_INCHES, "kept"},
      {-1, 0, 0, 0, 0, PAPER_UNITS_INCHES, "kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paperCode);
    PaperFormat f;
    // The filler makes a field that was never written stand out. The name is set afterwards, as it
    // would otherwise have no terminator.
    std::memset(&f, 0x55, sizeof f);
    std::strcpy(f.name, "kept");
    EXPECT_EQ(PaperGetFormatByCode(c.paperCode, &f), c.units);
    EXPECT_EQ(f.code, c.code);
    EXPECT_EQ(f.width, c.width);
    EXPECT_EQ(f.height, c.height);
    EXPECT_EQ(f.orientation, c.orientation);
    EXPECT_EQ(f.units, c.units);
    EXPECT_STREQ(f.name, c.name);
  }
}

TEST_F(Paper, TableEntries) {
  PaperFormat f = {};
  // Entry 0 is valid and still returns PAPER_UNITS_NONE, the same value as an entry outside the
  // table, so the result alone does not tell them apart.
  EXPECT_EQ(PaperGetFormat(0, &f), PAPER_UNITS_NONE);
  EXPECT_STREQ(f.name, "#5140");
  EXPECT_EQ(f.orientation, 1);
  EXPECT_EQ(PaperGetFormat(39, &f), PAPER_UNITS_INCHES);
  EXPECT_EQ(f.code, 39);
  // Entries outside the table leave the record alone.
  EXPECT_EQ(PaperGetFormat(40, &f), PAPER_UNITS_NONE);
  EXPECT_EQ(f.code, 39);
  // A name longer than the record's room is cut.
  RtHooks hooks = {};
  hooks.loadString = [](UINT) -> LPCSTR { return "0123456789012345678901234567890123456789012345678901234567890123456789"; };
  RtSetHooks(&hooks);
  PaperGetFormat(5, &f);
  // 63 characters are kept and the terminator follows them.
  EXPECT_EQ(std::strlen(f.name), 63u);
  // Without the text service the name is empty.
  RtSetHooks(nullptr);
  PaperGetFormat(5, &f);
  EXPECT_STREQ(f.name, "");
}

TEST_F(Paper, CustomSize) {
  PaperFormat f = {};
  std::strcpy(f.name, "mine");
  // Starting from 1 makes the reset to 0 visible.
  f.orientation = 1;
  EXPECT_EQ(PaperSetCustom(&f, 100, 200, PAPER_UNITS_MM), PAPER_UNITS_MM);
  EXPECT_EQ(f.code, 0);
  EXPECT_EQ(f.width, 100);
  EXPECT_EQ(f.height, 200);
  EXPECT_EQ(f.orientation, 0);
  EXPECT_STREQ(f.name, "mine");
}

TEST(FixedPoint, MultiplyAndDivide) {
  struct Case {
    LONG a, b, product, quotient;
  };
  // Values have 16 fraction bits: 0x18000 is 1.5, and 1.5 / 2 = 0.75 is 0xC000. Multiplying shifts
  // right and so rounds down: -3 * 2 = -6 becomes -1. Dividing drops the fraction: 100000 * 65536
  // / 70000 = 93622.86 gives 93622.
  const Case cases[] = {
      {0x18000, 0x20000, 0x30000, 0xC000},
      {-0x18000, 0x20000, -0x30000, -0xC000},
      {3, 2, 0, 0x18000},
      {-3, 2, -1, -0x18000},
      {1, 3, 0, 0x5555},
      {0x10000, 0x10000, 0x10000, 0x10000},
      // The 64-bit product keeps its low 32 bits after the shift.
      {0x7FFFFFFF, 0x7FFFFFFF, LONG(0xFFFF0000), 0x10000},
      {100000, 70000, 106811, 93622},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " " << c.b);
    EXPECT_EQ(FixMul(c.a, c.b), c.product);
    EXPECT_EQ(FixDiv(c.a, c.b), c.quotient);
  }
  // A remainder too large for a 32-bit shift still divides exactly.
  EXPECT_EQ(FixDiv(0x7FFFFFFE, 0x7FFFFFFF), 0xFFFF);
  // Dividing by zero gives the largest value of the dividend's sign, and 0 / 0 gives 0.
  EXPECT_EQ(FixDiv(5, 0), 0x7FFFFFFF);
  EXPECT_EQ(FixDiv(-5, 0), LONG(0x80000000));
  EXPECT_EQ(FixDiv(0, 0), 0);
}

TEST(FixedPoint, SquareRootInSixteenths) {
  EXPECT_EQ(FixSqrt(4), 32);
  EXPECT_EQ(FixSqrt(100), 160);
  EXPECT_EQ(FixSqrt(1), 16);
  EXPECT_EQ(FixSqrt(0), 0);
  EXPECT_EQ(FixSqrt(-9), 0);
  // The root of 0x800000 is about 2896.31 and is rounded to 2896 before scaling by 16.
  EXPECT_EQ(FixSqrt(0x800000), 2896 * 16);
  // Below 0x800000 the result is within one sixteenth of the true root;
  // above it the root is found in whole units.
  for (LONG a = 2; a < 0x800000; a += (a < 5000 ? 1 : a / 500)) {
    double exact = 16.0 * std::sqrt(double(a));
    ASSERT_LE(std::fabs(FixSqrt(a) - exact), 1.0) << a;
  }
  // A 64-bit counter is needed because the last step would pass the 32-bit maximum.
  for (int64_t a = 0x800000; a <= 0x7FFFFFFF; a += a / 300) {
    double exact = 16.0 * std::sqrt(double(a));
    LONG r = FixSqrt(LONG(a));
    ASSERT_EQ(r % 16, 0) << a;
    ASSERT_LE(std::fabs(r - exact), 16.0) << a;
  }
  // The root is about 46340.95, so whole units are rounded to the nearest and not cut.
  EXPECT_EQ(FixSqrt(0x7FFFFFFF), 46341 * 16);
}

TEST(FixedPoint, PointDifference) {
  POINT p;
  // The second point is subtracted from the first, and the output pointer is returned.
  EXPECT_EQ(PointDiff(10, 20, 3, 25, &p), &p);
  EXPECT_EQ(p.x, 7);
  EXPECT_EQ(p.y, -5);
}

}  // namespace
