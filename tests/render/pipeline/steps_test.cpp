// The integer quotients the scan converter steps edges and spans by.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "render/scan.h"

namespace {

// What the steps were always taken as: the quotient of doubles, truncated.
int64_t ThroughDoubles(int64_t n, int32_t d) { return (int64_t)((double)n / (double)d); }

TEST(StepQuotient, EqualsTheTruncatedQuotientOfDoublesForEveryDivisor) {
  // Exact multiples, one either side of them, and the widest depth
  // differences, both signs, for every divisor the reciprocals cover and a
  // few beyond.
  const int64_t big = (int64_t)UINT32_MAX;
  for (int32_t d = 1; d < 1100; ++d) {
    const int64_t k = big / d;
    const int64_t ns[] = {0,      1,          d - 1,      d,          d + 1,      7 * (int64_t)d,
                          7 * (int64_t)d - 1, 65535,      k * d,      k * d - 1,  (k - 1) * d + 1,
                          big,    big - 1,    (int64_t)INT32_MAX, 12345678901 % big};
    for (int64_t n : ns)
      for (int64_t v : {n, -n}) {
        ASSERT_EQ(RndStepQuotient(v, d), ThroughDoubles(v, d)) << v << " / " << d;
      }
  }
}

TEST(StepQuotient, OutsideTheTableItDivides) {
  const struct {
    int64_t n;
    int32_t d;
  } cases[] = {{(int64_t)1 << 40, 3},
               {-((int64_t)1 << 40), 1023},
               {5000000, 4096},
               {-5000001, 1024},
               // Either side of the limits of the table's range.
               {kRndStepQuotientLimit, 3},
               {-kRndStepQuotientLimit, 1021},
               {kRndStepQuotientLimit + 1, 7},
               {-kRndStepQuotientLimit - 1, 7},
               {INT64_MIN + 1, 5},
               {INT64_MAX, 1023},
               {99999, 1023},
               // Divisors below 1.
               {-1000, -7},
               {1000, INT32_MIN}};
  for (const auto& c : cases) EXPECT_EQ(RndStepQuotient(c.n, c.d), ThroughDoubles(c.n, c.d)) << c.n << " / " << c.d;
}

TEST(SetupEdge, StepsAreTheTruncatedQuotientsOfDoubles) {
  // Every column difference below 1100 and the widest the sample mapping
  // allows (its columns lie within -30001 .. 30000), both signs, over short
  // and long edges.
  std::vector<int32_t> cols = {4095, 29999, 30000, 59999, 60000, 60001};
  for (int32_t dc = 0; dc < 1100; ++dc) cols.push_back(dc);
  for (int32_t rows = 1; rows < 1100; ++rows)
    for (int32_t dc : cols)
      for (int32_t sign : {1, -1}) {
        const int32_t colA = sign > 0 ? -30000 : 30000, colB = colA + sign * dc;
        const int32_t zA = -sign * 2000000000, zB = zA + sign * dc * 7777;
        ScanEdge e = {};
        ASSERT_EQ(RndSetupEdge(10, colA, 10 + rows, colB, zA, zB, 0, 5000, &e), 1);
        ASSERT_EQ(e.xStep, (int64_t)((double)(colB - colA) / rows * 65536.0)) << dc * sign << " over " << rows;
        ASSERT_EQ(e.depthStep, (int32_t)ThroughDoubles((int64_t)zB - zA, rows)) << dc * sign << " over " << rows;
        ASSERT_EQ(e.x, (int64_t)colA * 65536);
        ASSERT_EQ(e.rowsLeft, rows);
      }
}

TEST(SetupEdge, WithColoursItSetsTheFieldsOfSetupAndGouraudStepsApart) {
  // An edge set up with its ends' colours (the smooth chains' set-up, whose
  // steps of 2 .. 1023 rows are packed products) must have every field of
  // one set up without them and given RndGouraudSteps: the widest column,
  // depth and colour differences, both signs, near multiples of the row
  // count, over every edge height the reciprocals cover and a few beyond,
  // also cut by the clip rows.
  struct Ends {
    int32_t colA, colB, zA, zB;
  };
  const Ends ends[] = {{-30001, 30000, INT32_MIN, INT32_MAX},
                       {30000, -30001, INT32_MAX, INT32_MIN},
                       {0, 1, -1, 0},
                       {-7, 7, 2000000000, -2000000000},
                       {12, 12, 5, 5},
                       {100, -100, INT32_MAX, INT32_MAX - 1}};
  const int32_t colours[][2] = {{0, 65535}, {65535, 0}, {INT32_MIN, INT32_MAX}, {INT32_MAX, INT32_MIN}, {40000, 39999}};
  for (int32_t rows = 1; rows < 1100; ++rows)
    for (const Ends& e : ends)
      for (const auto& c : colours)
        for (int32_t near : {0, 1, -1}) {
          // Differences near a multiple of the row count in the middle channel.
          const int32_t upper[3] = {c[0], 1000, c[1]};
          const int32_t lower[3] = {c[1], 1000 + 3 * rows + near, c[0]};
          for (int32_t clipBottom : {5000, 10 + rows / 2 + 1}) {
            ScanEdge apart = {}, together = {};
            ASSERT_EQ(RndSetupEdge(10, e.colA, 10 + rows, e.colB, e.zA, e.zB, 0, clipBottom, &apart), 1);
            std::memcpy(apart.colour, upper, sizeof upper);
            RndGouraudSteps(&apart, lower);
            ASSERT_EQ(RndSetupEdge(10, e.colA, 10 + rows, e.colB, e.zA, e.zB, 0, clipBottom, &together, upper, lower),
                      1);
            ASSERT_EQ(std::memcmp(&apart, &together, sizeof apart), 0)
                << e.colA << " .. " << e.colB << ", " << e.zA << " .. " << e.zB << " over " << rows << " rows, colours "
                << c[0] << " .. " << c[1] << ", clip " << clipBottom;
          }
        }
}

TEST(GouraudSteps, AreTheTruncatedQuotientsOfDoublesPerChannel) {
  // Colour pairs of both signs of difference, exact multiples of the row
  // count and one either side of them, and the widest int32 differences
  // (whose quotient by one row only narrows), over every edge height the
  // reciprocals cover and a few beyond; each channel on its own.
  const int32_t ends[][2] = {{0, 0},          {0, 65535},         {65535, 0},       {12345, 12346},
                             {40000, 39999},  {-5, 70000},        {70000, -5},      {INT32_MIN, INT32_MAX},
                             {INT32_MAX, INT32_MIN}, {INT32_MAX, -1}, {-2, INT32_MAX}};
  for (int32_t rows = 1; rows < 1100; ++rows) {
    for (const auto& end : ends)
      for (int k = 0; k < 3; ++k) {
        ScanEdge e = {};
        e.rowCount = rows;
        int32_t lower[3] = {1000, 2000, 3000};
        for (int j = 0; j < 3; ++j) e.colour[j] = 500 * j;
        e.colour[k] = end[0];
        lower[k] = end[1];
        RndGouraudSteps(&e, lower);
        for (int j = 0; j < 3; ++j)
          ASSERT_EQ(e.colourStep[j], (int32_t)ThroughDoubles((int64_t)lower[j] - e.colour[j], rows))
              << e.colour[j] << " to " << lower[j] << " over " << rows << ", channel " << j;
      }
    // Near multiples of the row count.
    for (int32_t m : {1, 7, 65535 / rows})
      for (int32_t off : {-1, 0, 1}) {
        ScanEdge e = {};
        e.rowCount = rows;
        e.colour[0] = 65535;
        e.colour[1] = 0;
        e.colour[2] = 30000;
        const int32_t lower[3] = {65535 - m * rows - off, m * rows + off, 30000 + m * rows + off};
        RndGouraudSteps(&e, lower);
        for (int j = 0; j < 3; ++j)
          ASSERT_EQ(e.colourStep[j], (int32_t)ThroughDoubles((int64_t)lower[j] - e.colour[j], rows))
              << m << " * " << rows << " + " << off << ", channel " << j;
      }
  }
}

}  // namespace
