// The run-slice walk the line drawer and the path edges share.
#pragma once

#include <algorithm>
#include <cstdint>

// Quotient rounded toward plus infinity of a 128-bit numerator (products of
// two 33-bit lengths), d > 0; the quotient fits 64 bits.
inline int64_t RasterCeilDivWide(__int128 a, int64_t d) {
  if (a >= INT64_MIN / 2 && a <= INT64_MAX / 2) {  // the common case, in 64 bits
    int64_t n = static_cast<int64_t>(a);
    return n >= 0 ? (n + d - 1) / d : -((-n) / d);
  }
  return static_cast<int64_t>(a >= 0 ? (a + d - 1) / d : -((-a) / d));
}

// The runs of a line or edge with major length M (> 0) and minor length D
// (0 < D < M): run j (0 .. D) covers major offsets off .. off + len - 1.  A
// line's last run takes in its end point; an edge's leaves it out.
struct RasterRunSlice {
  int64_t whole, adjUp, adjDown, error0, initial, final, major, minor;
  int64_t lastOff;

  void Setup(int64_t m, int64_t d, bool withEnd) {
    major = m;
    minor = d;
    whole = m / d;
    adjUp = 2 * (m % d);
    adjDown = 2 * d;
    error0 = (m % d) - 2 * d;
    initial = final = whole / 2 + 1;
    if (adjUp == 0 && (whole & 1) == 0) --initial;
    if (whole & 1) error0 += d;
    lastOff = m - final + 1;
    if (!withEnd) --final;  // the end row or column is not part of an edge
  }
  // Extra pixels handed out over the first k middle runs.
  int64_t Extras(int64_t k) const {
    // The error starts above -adjDown, or at it when adjUp is 0.
    if (k <= 0) return 0;
    return std::max<int64_t>(
        0, RasterCeilDivWide(static_cast<__int128>(error0) + static_cast<__int128>(k) * adjUp, adjDown));
  }
  // Runs j, j + 1, ... in turn.  The rounded-up quotient of
  // error0 + k x adjUp over adjDown grows by 0 or 1 from one k to the next
  // (adjUp < adjDown), so only the first run divides.  x and q hold it for
  // k = j - 1.
  struct Walker {
    const RasterRunSlice* r;
    int64_t j;
    __int128 x;
    int64_t q;
    Walker(const RasterRunSlice* runs, int64_t first) : r(runs), j(first) {
      x = static_cast<__int128>(r->error0) + static_cast<__int128>(first - 1) * r->adjUp;
      q = RasterCeilDivWide(x, r->adjDown);
    }
    void Next(int64_t* off, int64_t* len) {
      __int128 nx = x + r->adjUp;
      int64_t nq = q + (nx > static_cast<__int128>(q) * r->adjDown ? 1 : 0);
      if (j == 0 || j == r->minor) {
        r->Run(j, off, len);
      } else {
        int64_t before = j - 1 <= 0 ? 0 : std::max<int64_t>(0, q);
        int64_t after = std::max<int64_t>(0, nq);
        *off = r->initial + (j - 1) * r->whole + before;
        *len = r->whole + (after - before);
      }
      x = nx;
      q = nq;
      ++j;
    }
  };
  // The run j without trims: offset and length along the major axis.
  void Run(int64_t j, int64_t* off, int64_t* len) const {
    if (j == 0) {
      *off = 0;
      *len = initial;
    } else if (j == minor) {
      *off = lastOff;
      *len = final;
    } else {
      int64_t before = Extras(j - 1);
      *off = initial + (j - 1) * whole + before;
      *len = whole + (Extras(j) - before);
    }
  }
};

// The runs in closed form: major offset m (0 <= m <= major) lies in run
// floor((2 m minor + major) / (2 major)), the exact line's minor offset
// rounded with halves up, so run j >= 1 starts at major offset
// ceil((2 j - 1) major / (2 minor)).  Both are floor((n0 + k inc) / den)
// over k = 0, 1, ..., which this steps one k at a time by a quotient and
// a remainder (no division after the first).
struct RasterFloorSteps {
  int64_t value, remainder;  // floor and remainder for the k in hand
  int64_t whole, rest, den;  // inc = whole x den + rest
  RasterFloorSteps(__int128 n0, int64_t inc, int64_t d)
      : value(static_cast<int64_t>(n0 / d)), remainder(static_cast<int64_t>(n0 % d)),
        whole(inc / d), rest(inc % d), den(d) {}  // n0 >= 0
  void Next() {
    remainder += rest;
    const bool carry = remainder >= den;
    remainder -= carry ? den : 0;
    value += whole + (carry ? 1 : 0);
  }
};

// The run (minor offset) of major offsets m, m + 1, ... (0 < minor <= major;
// minor 0 gives run 0 throughout).
inline RasterFloorSteps RasterRunOfOffsets(int64_t major, int64_t minor, int64_t m) {
  return RasterFloorSteps(static_cast<__int128>(m) * (2 * minor) + major, 2 * minor, 2 * major);
}

// The first major offset of runs j, j + 1, ... (j >= 1, 0 < minor <= major).
inline RasterFloorSteps RasterRunStarts(int64_t major, int64_t minor, int64_t j) {
  return RasterFloorSteps(static_cast<__int128>(2 * j - 1) * major + 2 * minor - 1, 2 * major, 2 * minor);
}
