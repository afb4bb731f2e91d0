// The scene frame's tool button strips in the compiled resource library
// (bitmaps 260, 24 x 24 cells, and 130, 16 x 16 cells; scripts/
// draw-tool-bitmaps makes them from resources/icons-src/tools): 64 cells side
// by side, a 4-bit bitmap in the 16 standard colours on the grey-192 face.
// Every picture the button table uses (cells 0-52) must be drawn, differ
// from every other one, and be no numbered placeholder: the strips once held
// the same black square frame in every cell with a few coloured dots inside.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/resource/libloader.h"
#include "tests/support/testsupport.h"

namespace {

constexpr int kCells = 64;
constexpr int kPictures = 53;  // image columns 0-52 of the button table
constexpr uint32_t kFace = 0xC0C0C0;

struct Strip {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;  // top row first, 0xRRGGBB
  std::set<uint32_t> table;   // colours of the colour table
  uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Reads the 4-bit bottom-up DIB of a bitmap resource.
bool LoadStrip(HMODULE module, int id, Strip* out, std::string* why) {
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(2));
  if (!found) return *why = "no bitmap resource", false;
  DWORD size = SizeofResource(module, found);
  const uint8_t* d = static_cast<const uint8_t*>(LockResource(LoadResource(module, found)));
  if (!d || size < 40) return *why = "empty", false;
  uint32_t header = Le32(d);
  int32_t width = static_cast<int32_t>(Le32(d + 4)), height = static_cast<int32_t>(Le32(d + 8));
  uint16_t bits = Le16(d + 14);
  uint32_t compression = Le32(d + 16), used = Le32(d + 32);
  if (header != 40 || bits != 4 || compression != 0 || width <= 0 || height <= 0)
    return *why = "not an uncompressed bottom-up 4-bit bitmap", false;
  uint32_t entries = used ? used : 16;
  size_t stride = ((static_cast<size_t>(width) * 4 + 31) / 32) * 4;
  size_t pixels = 40 + entries * 4;
  if (entries > 16 || pixels + stride * height > size) return *why = "truncated", false;
  std::vector<uint32_t> palette(entries);
  for (uint32_t i = 0; i < entries; ++i) {
    const uint8_t* q = d + 40 + 4 * i;  // blue, green, red, reserved
    palette[i] = static_cast<uint32_t>(q[2]) << 16 | q[1] << 8 | q[0];
    out->table.insert(palette[i]);
  }
  out->width = width;
  out->height = height;
  out->rgb.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = d + pixels + stride * (height - 1 - y);
    for (int x = 0; x < width; ++x) {
      unsigned index = x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 15;
      if (index >= entries) return *why = "pixel beyond the colour table", false;
      out->rgb[static_cast<size_t>(y) * width + x] = palette[index];
    }
  }
  return true;
}

std::vector<uint32_t> Cell(const Strip& s, int n, int side) {
  std::vector<uint32_t> cell;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) cell.push_back(s.At(n * side + x, y));
  return cell;
}

// The old placeholder: a black square frame `inset` pixels inside the cell
// on the face colour.  A cell is that placeholder when it matches the frame
// everywhere but inside the frame, where the dots were.
bool IsPlaceholder(const std::vector<uint32_t>& cell, int side, int inset) {
  int lo = inset, hi = side - 1 - inset;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      bool inside = x > lo && x < hi && y > lo && y < hi;
      if (inside) continue;
      bool frame = x >= lo && x <= hi && y >= lo && y <= hi;
      if (cell[static_cast<size_t>(y) * side + x] != (frame ? 0u : kFace)) return false;
    }
  return true;
}

struct StripCase {
  int id;
  int side;
  int placeholderInset;  // where the old frame lay
};

class ToolStrips : public ::testing::TestWithParam<StripCase> {};

// The resource library, freed however the test ends.
struct Library {
  HMODULE module = LoadLibraryA(testsupport::ResourceFile());
  ~Library() {
    if (module) FreeLibrary(module);
  }
};

TEST_P(ToolStrips, EveryPictureIsDrawnAndDiffersFromTheOthers) {
  const StripCase& c = GetParam();
  Library library;
  ASSERT_NE(library.module, nullptr);
  Strip strip;
  std::string why;
  ASSERT_TRUE(LoadStrip(library.module, c.id, &strip, &why)) << "bitmap " << c.id << ": " << why;
  ASSERT_EQ(strip.height, c.side);
  ASSERT_EQ(strip.width, kCells * c.side);

  // The colours the toolbar turns into the button colours, and no others
  // than the 16 standard ones.
  const std::set<uint32_t> standard = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                       0x008080, 0x808080, 0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00,
                                       0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  for (uint32_t colour : strip.table) EXPECT_TRUE(standard.count(colour)) << std::hex << colour;

  std::vector<std::vector<uint32_t>> cells;
  for (int n = 0; n < kCells; ++n) {
    cells.push_back(Cell(strip, n, c.side));
    EXPECT_FALSE(IsPlaceholder(cells.back(), c.side, c.placeholderInset)) << "cell " << n;
  }
  for (int n = 0; n < kPictures; ++n) {
    int drawn = 0, border = 0;
    for (int i = 0; i < c.side * c.side; ++i) {
      if (cells[n][i] == kFace) continue;
      ++drawn;
      int x = i % c.side, y = i / c.side;
      if (x == 0 || y == 0 || x == c.side - 1 || y == c.side - 1) ++border;
    }
    // A picture fills a good part of its cell (not a speck, not a solid
    // block) and keeps to it: one that spills out of its square would touch
    // the whole border.
    EXPECT_GE(drawn, c.side * c.side / 12) << "cell " << n << " is nearly empty";
    EXPECT_LT(drawn, c.side * c.side) << "cell " << n << " is a solid block";
    EXPECT_LT(border, 4 * (c.side - 1)) << "cell " << n;
    for (int m = 0; m < n; ++m) EXPECT_NE(cells[n], cells[m]) << "cells " << m << " and " << n << " are the same";
  }
}

INSTANTIATE_TEST_SUITE_P(BothSizes, ToolStrips,
                         ::testing::Values(StripCase{260, 24, 4}, StripCase{130, 16, 2}),
                         [](const ::testing::TestParamInfo<StripCase>& info) {
                           return info.param.side == 24 ? std::string("Large") : std::string("Small");
                         });

// The placeholder check itself: the old frame with a dot inside is caught,
// a drawn picture that shares the frame's outline but fills it is not.
TEST(ToolStripsPlaceholder, RecognisesTheOldFrame) {
  for (const StripCase& c : {StripCase{260, 24, 4}, StripCase{130, 16, 2}}) {
    std::vector<uint32_t> cell(static_cast<size_t>(c.side) * c.side, kFace);
    int lo = c.placeholderInset, hi = c.side - 1 - lo;
    for (int i = lo; i <= hi; ++i) {
      cell[static_cast<size_t>(lo) * c.side + i] = cell[static_cast<size_t>(hi) * c.side + i] = 0;
      cell[static_cast<size_t>(i) * c.side + lo] = cell[static_cast<size_t>(i) * c.side + hi] = 0;
    }
    cell[static_cast<size_t>(lo + 5) * c.side + lo + 4] = 0x0000FF;  // one of the old dots
    EXPECT_TRUE(IsPlaceholder(cell, c.side, c.placeholderInset));
    cell[static_cast<size_t>(lo - 1) * c.side + lo] = 0xFFFF00;  // a mark outside the frame
    EXPECT_FALSE(IsPlaceholder(cell, c.side, c.placeholderInset));
  }
}

}  // namespace
