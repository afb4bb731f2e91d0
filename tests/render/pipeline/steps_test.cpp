// The integer quotients the scan converter steps edges and spans by.
#include <gtest/gtest.h>

#include <cstdint>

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

}  // namespace
