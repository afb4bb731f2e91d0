// The run walker that edges step row by row gives the runs that the
// constant-time run formula gives, from any first run, for short and long
// edges and for lengths near the 33-bit products.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "raster/rbrunslice.h"

namespace {

TEST(RunSliceWalker, StepsAsTheRunFormula) {
  struct Edge {
    int64_t major, minor;
    bool withEnd;
  };
  const Edge edges[] = {
      {2, 1, false},          {3, 2, false},          {7, 3, true},           {10, 5, false},
      {64, 63, false},        {100, 7, true},         {1000, 999, false},     {4096, 1, false},
      {4095, 2048, true},     {123457, 3001, false},  {(int64_t{1} << 33) - 3, 1000, false},
      {(int64_t{1} << 32) + 7, (int64_t{1} << 31) + 1, true},
  };
  for (const Edge& e : edges) {
    RasterRunSlice r;
    r.Setup(e.major, e.minor, e.withEnd);
    const int64_t firsts[] = {0, 1, 2, e.minor / 2, e.minor - 1, e.minor};
    for (int64_t first : firsts) {
      if (first < 0 || first > e.minor) continue;
      SCOPED_TRACE(testing::Message() << e.major << "/" << e.minor << " from " << first);
      RasterRunSlice::Walker w(&r, first);
      int64_t last = std::min(e.minor, first + 3000);
      for (int64_t j = first; j <= last; ++j) {
        int64_t off, len, woff, wlen;
        r.Run(j, &off, &len);
        w.Next(&woff, &wlen);
        ASSERT_EQ(woff, off) << "run " << j;
        ASSERT_EQ(wlen, len) << "run " << j;
      }
    }
  }
}

}  // namespace
