// Replace and add (merge modes 0 and 1) against a per-pixel reference of
// their documented formulas: every destination, source and weight value,
// every variant, both source kinds (span and one colour), run lengths that
// leave tails, and sources overlapping the destination.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "raster/rbmerge.h"

namespace {

int Weight(int variant, int a, int b, int op) {
  switch (variant) {
    case KERNEL_PLAIN: return 255;
    case KERNEL_ONE_ROW: return a;
    case KERNEL_OPACITY: return op;
    case KERNEL_ONE_ROW_OPACITY: return a * op / 255;
    case KERNEL_TWO_ROWS: return a * b / 255;
    default: return a * b * op / 65025;
  }
}

// One channel; ink marks CMYK amounts.
int Reference(uint32_t mode, bool ink, bool full, int d, int s, int w) {
  if (mode == RASTER_MERGE_ADD) {
    if (full) return ink ? std::max(0, d + s - 255) : std::min(255, d + s);
    return ink ? std::max(0, d - w * (255 - s) / 255) : std::min(255, d + w * s / 255);
  }
  if (full) return s;
  return d + (s - d) * w / 255;  // truncated toward zero
}

// The reference over n pixels, pixel by pixel in order (so an overlapping
// source reads what earlier pixels wrote).
void ReferenceRun(int ch, int variant, uint8_t* d, const uint8_t* s, int step, const uint8_t* a,
                  const uint8_t* b, int op, uint32_t n, uint32_t mode) {
  for (uint32_t i = 0; i < n; ++i) {
    int w = Weight(variant, a ? a[i] : 0, b ? b[i] : 0, op);
    for (int c = 0; c < ch; ++c) {
      uint8_t* dp = d + i * ch + c;
      *dp = uint8_t(Reference(mode, ch == 4, variant == KERNEL_PLAIN, *dp, s[i * step + c], w));
    }
  }
}

// Every (d, s, weight) triple of one grey channel, at opacity and through a
// weight row.
TEST(MergeRunTest, EveryValueTripleOfOneChannel) {
  std::vector<uint8_t> d(256), s(256), want(256), w(256);
  for (uint32_t mode : {0u, 1u}) {
    for (int variant : {KERNEL_OPACITY, KERNEL_ONE_ROW}) {
      for (int sv = 0; sv < 256; ++sv) {
        for (int a = 0; a < 256; ++a) {
          for (int i = 0; i < 256; ++i) {
            d[size_t(i)] = uint8_t(i);
            s[size_t(i)] = uint8_t(sv);
            w[size_t(i)] = uint8_t(a);
          }
          if (variant == KERNEL_OPACITY && a == 255) continue;  // that is the plain variant
          want = d;
          ReferenceRun(1, variant, want.data(), s.data(), 1, w.data(), nullptr, a, 256, mode);
          RasterMergePixels(1, variant, d.data(), s.data(), 1, w.data(), nullptr, uint8_t(a), 256,
                            mode);
          ASSERT_EQ(d, want) << "mode " << mode << " variant " << variant << " s " << sv
                             << " weight " << a;
        }
      }
    }
  }
}

// Spans and colours of grey, RGB and CMYK in every variant, at lengths and
// offsets that leave partial vectors, with varied bytes.
TEST(MergeRunTest, EveryVariantOfEachPixelSize) {
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return uint8_t(seed >> 16);
  };
  const uint32_t lengths[] = {1, 5, 15, 16, 17, 255, 256, 257, 600};
  for (int ch : {1, 3, 4}) {
    for (uint32_t mode : {0u, 1u, 30u}) {
      for (int variant = KERNEL_PLAIN; variant <= KERNEL_TWO_ROWS_OPACITY; ++variant) {
        for (uint32_t n : lengths) {
          for (int step : {0, ch}) {
            size_t bytes = size_t(n) * ch;
            std::vector<uint8_t> d(bytes + 3), s(bytes + 3), a(n), b(n);
            for (auto& v : d) v = next();
            for (auto& v : s) v = next();
            for (auto& v : a) v = next();
            for (auto& v : b) v = next();
            int op = variant == KERNEL_OPACITY || variant == KERNEL_ONE_ROW_OPACITY ||
                             variant == KERNEL_TWO_ROWS_OPACITY
                         ? next() % 255
                         : 255;
            // Start one byte in, so the runs sit off any alignment.
            std::vector<uint8_t> want = d;
            ReferenceRun(ch, variant, want.data() + 1, s.data() + 1, step, a.data(), b.data(), op,
                         n, mode == 30 ? 0 : mode);
            RasterMergePixels(ch, variant, d.data() + 1, s.data() + 1, step, a.data(), b.data(),
                              uint8_t(op), n, mode);
            ASSERT_EQ(d, want) << "channels " << ch << " mode " << mode << " variant " << variant
                               << " length " << n << " step " << step;
          }
        }
      }
    }
  }
}

// A source that is the destination, or overlaps it one pixel further on or
// back, reads as the per-pixel loop does.
TEST(MergeRunTest, OverlappingSourcesKeepThePixelOrder) {
  for (int ch : {1, 3, 4}) {
    for (uint32_t mode : {0u, 1u}) {
      for (int shift : {0, 1, -1}) {
        const uint32_t n = 300;
        std::vector<uint8_t> buf(size_t(n + 2) * ch), w(n);
        for (size_t i = 0; i < buf.size(); ++i) buf[i] = uint8_t(i * 37 + 11);
        for (uint32_t i = 0; i < n; ++i) w[i] = uint8_t(i * 13 + 5);
        std::vector<uint8_t> want = buf;
        uint8_t* d = buf.data() + ch;
        uint8_t* wd = want.data() + ch;
        ReferenceRun(ch, KERNEL_ONE_ROW, wd, wd + shift * ch, ch, w.data(), nullptr, 255, n, mode);
        RasterMergePixels(ch, KERNEL_ONE_ROW, d, d + shift * ch, ch, w.data(), nullptr, 255, n, mode);
        ASSERT_EQ(buf, want) << "channels " << ch << " mode " << mode << " shift " << shift;
      }
    }
  }
}

}  // namespace
