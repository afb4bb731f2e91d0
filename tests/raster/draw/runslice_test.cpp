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

// The closed forms the active-edge fill steps give the runs' own offsets:
// every major offset lies in the run the form names, and every run starts
// where the form says, stepping from any first value.  All shapes up to a
// major length of 300, then long edges near the 33-bit lengths.
TEST(RunSliceClosedForm, NamesTheRunsOfEveryOffset) {
  auto check = [](int64_t major, int64_t minor, int64_t from, int64_t span) {
    RasterRunSlice r;
    r.Setup(major, minor, true);
    // Runs from the start of the run holding `from` on.
    int64_t j = 0, off = 0, len = 0;
    for (int64_t lo = 0, hi = minor; lo <= hi;) {
      int64_t mid = (lo + hi) / 2, o, l;
      r.Run(mid, &o, &l);
      if (o <= from) {
        j = mid;
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    r.Run(j, &off, &len);
    RasterFloorSteps runOf = RasterRunOfOffsets(major, minor, from);
    for (int64_t m = from; m <= std::min(major, from + span); ++m, runOf.Next()) {
      while (m >= off + len) r.Run(++j, &off, &len);
      ASSERT_EQ(runOf.value, j) << major << "/" << minor << " offset " << m;
    }
    const int64_t firstRun = std::max<int64_t>(j, 1);
    RasterFloorSteps starts = RasterRunStarts(major, minor, firstRun);
    for (int64_t k = firstRun; k <= std::min(minor, firstRun + span); ++k, starts.Next()) {
      r.Run(k, &off, &len);
      ASSERT_EQ(starts.value, off) << major << "/" << minor << " run " << k;
    }
  };
  for (int64_t major = 1; major <= 300; ++major)
    for (int64_t minor = 1; minor <= major; ++minor) check(major, minor, 0, major);
  const int64_t big[][3] = {
      {(int64_t{1} << 33) - 3, 1000, (int64_t{1} << 32) + 5},
      {(int64_t{1} << 32) + 7, (int64_t{1} << 31) + 1, 123456789},
      {(int64_t{1} << 32) - 1, (int64_t{1} << 32) - 2, (int64_t{1} << 31)},
      {4000000000, 3, 2999999999},
  };
  for (const auto& b : big) check(b[0], b[1], b[2], 5000);
}
