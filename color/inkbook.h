// The swatch book's numbers: 800 positions, each an ink number or 1001 for
// an empty position.  Header-only and free of the rest of the library, so
// that the data tool that writes the ink table numbers its inks from the
// same book the catalogue pages through.
#pragma once

#include <cstdint>

namespace inkbook {

constexpr int kSize = 800;
constexpr int16_t kEmpty = 1001;
constexpr int kInkNumbers = 1000;

// The fixed rows of the first and the last page, and between them pages of
// 15 positions whose eighth position is empty, numbered upward from 100
// past the numbers the fixed rows hold.
inline void Fill(int16_t book[kSize]) {
  for (int i = 0; i < kSize; ++i) book[i] = kEmpty;
  const int16_t head[] = {0, 11, 123, 186, 200, 228, 312, 354, 410, 497, 271};
  for (int i = 0; i < 11; ++i) book[i] = head[i];
  int at = 20;
  const int16_t runs[][2] = {{540, 544}, {547, 552}, {554, 558}, {561, 566}};
  for (const auto& run : runs)
    for (int n = run[0]; n <= run[1]; ++n) book[at++] = (int16_t)n;
  const int16_t tail[] = {797, 798, 806, 807, 808, 809, 810, 811, 812};
  for (int i = 0; i < 9; ++i) book[788 + i] = tail[i];
  bool used[kInkNumbers] = {};
  for (int i = 0; i < kSize; ++i)
    if (book[i] >= 0 && book[i] < kInkNumbers) used[book[i]] = true;
  int next = 100;
  for (int pos = 42; pos < 788; ++pos) {
    if ((pos - 42) % 15 == 7) continue;
    while (used[next]) ++next;
    used[next] = true;
    book[pos] = (int16_t)next;
  }
}

}  // namespace inkbook
