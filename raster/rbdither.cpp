// Dither matrices, screens and error buffers.
#include "raster/rbdither.h"

#include <cstring>

#include "raster/rbengine.h"
#include "raster/rbpalette.h"

namespace {

// The Bayer matrix by the recursion M(2n) = [4M, 4M + 2; 4M + 3, 4M + 1]:
// each bit level of (row, column) adds D[row bit][column bit], the lowest
// level weighing most.
constexpr uint8_t BayerCell(int r, int c) {
  constexpr int D[2][2] = {{0, 2}, {3, 1}};
  int v = 0;
  // Level 0 is shifted by 4 bits, level 1 by 2 and level 2 by 0. Row 2, column 3 gives 2 * 16 + 1
  // * 4 + 0 = 36, and the largest possible sum is 3 * (16 + 4 + 1) = 63.
  for (int level = 0; level < 3; ++level)
    v += D[(r >> level) & 1][(c >> level) & 1] << (2 * (2 - level));
  return static_cast<uint8_t>(v);
}

// The struct around the array lets a constexpr function return the cells by value, which a bare
// array does not allow.
struct Cells64 {
  uint8_t v[64];
};
struct Cells256 {
  uint8_t v[256];
};

constexpr Cells64 MakeBayer() {
  Cells64 m{};
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) m.v[r * 8 + c] = BayerCell(r, c);
  return m;
}

constexpr uint8_t kK4[4][4] = {{15, 4, 8, 13}, {10, 1, 2, 7}, {6, 3, 0, 11}, {12, 9, 5, 14}};

constexpr uint8_t kK8[8][8] = {
    {63, 58, 50, 40, 41, 51, 59, 60}, {57, 33, 27, 18, 19, 28, 34, 52},
    {49, 26, 13, 11, 12, 15, 29, 44}, {39, 17, 4, 3, 2, 9, 20, 42},
    {38, 16, 5, 0, 1, 10, 21, 43},    {48, 25, 8, 6, 7, 14, 30, 45},
    {56, 32, 24, 23, 22, 31, 35, 53}, {62, 55, 47, 37, 36, 46, 54, 61}};

// Rows 4-7 repeat the 4 x 4 pattern two columns over: row 0 starts 15, 4, 8, 13 and row 4 starts
// 8, 13, 15, 4. Each value 0-15 therefore occurs four times, which is why the scale below is 16
// and not 64.
constexpr Cells64 MakeClustered8() {
  Cells64 m{};
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) m.v[r * 8 + c] = kK4[r % 4][(c + 2 * (r / 4)) % 4];
  return m;
}

// The same construction one size up: rows 8-15 are kK8 moved by four columns, so row 0 starts with
// 63 and row 8 with kK8[0][4] = 41.
constexpr Cells256 MakeClustered16() {
  Cells256 m{};
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) m.v[r * 16 + c] = kK8[r % 8][(c + 4 * (r / 8)) % 8];
  return m;
}

constexpr Cells64 kBayerCells = MakeBayer();
constexpr Cells64 kClustered8Cells = MakeClustered8();
constexpr Cells256 kClustered16Cells = MakeClustered16();

// Screens store the address of one of these objects, so they need static storage: a matrix pointer
// taken from a screen stays valid after the screen is freed.
const DitherMatrix kBayer{8, 63, kBayerCells.v};
const DitherMatrix kClustered8{8, 16, kClustered8Cells.v};
const DitherMatrix kClustered16{16, 64, kClustered16Cells.v};

// What a screen's table area holds.
enum Area {
  kNone = 0,
  kUnread = DITHER_TABLE_UNREAD,
  kMatrix = DITHER_TABLE_MATRIX,
  kCubeTables = DITHER_TABLE_CUBE,
  kCubeScreen = DITHER_TABLE_CUBE_SCREEN,
  kFiveBitScreen = DITHER_TABLE_FIVE_BIT_SCREEN,
  kNeighbours = DITHER_TABLE_NEIGHBOURS,
};

// Chooses the table layout for a kind and target; kNone makes DitherCreateScreen return null.
// Kinds 1 and 2 get an area for each target, if only the unread one, while kinds 4 and 5 exist for
// the plain target alone.
Area AreaOf(int kind, const RasterPalette* palette, int target) {
  const bool fixed = palette && palette->kind == RASTER_PAL_FIXED236;
  switch (kind) {
    case 1:
    case 2: return (target == DITHER_TARGET_PALETTE && fixed) ? kCubeTables : kUnread;
    case 3:
      if (target == DITHER_TARGET_PLAIN) return kMatrix;
      if (target == DITHER_TARGET_FIVE_BIT) return kFiveBitScreen;
      if (!palette) return kNone;
      return fixed ? kCubeScreen : kNeighbours;
    case 4:
    case 5: return target == DITHER_TARGET_PLAIN ? kMatrix : kNone;
    case 6: return target == DITHER_TARGET_FIVE_BIT ? kNone : kMatrix;
    default: return kNone;
  }
}

size_t AreaSize(Area area) {
  switch (area) {
    case kUnread: return 4;
    case kMatrix: return sizeof(const DitherMatrix*);
    case kCubeTables: return 1024;
    case kCubeScreen:
    // 8 matrix rows x 8 columns x 256 values; the size must agree with the fill loops in
    // DitherCreateScreen.
    case kFiveBitScreen: return 16384;
    case kNeighbours: return 256;
    default: return 0;
  }
}

// For each entry below the count (at most 256), the nearest entry at a
// positive distance, the lowest index on ties; an entry that no other
// differs from keeps its own index.  Entries past the count name entry 0.
void FillNeighbours(uint8_t* table, const RasterPalette* palette) {
  std::memset(table, 0, 256);
  const uint8_t* e = RasterPaletteEntries(palette);
  // The clamp keeps the writes inside the 256-byte table and the indices within a byte.
  const int count = palette->count < 256 ? palette->count : 256;
  for (int i = 0; i < count; ++i) {
    const uint8_t* a = e + 3 * i;
    int best = i;
    long bestDistance = -1;
    for (int k = 0; k < count; ++k) {
      const uint8_t* b = e + 3 * k;
      long d0 = a[0] - b[0], d1 = a[1] - b[1], d2 = a[2] - b[2];
      long d = d0 * d0 + d1 * d1 + d2 * d2;
      // Requiring d > 0 passes over the entry itself and its duplicates, and the strict comparison
      // keeps the lower index on a tie. With entries (0,0,0), (0,0,0), (10,0,0), entry 0 gets 2
      // and entry 2 gets 0.
      if (d > 0 && (bestDistance < 0 || d < bestDistance)) {
        best = k;
        bestDistance = d;
      }
    }
    table[i] = static_cast<uint8_t>(best);
  }
}

}  // namespace

const DitherMatrix* DitherBayerMatrix() { return &kBayer; }
const DitherMatrix* DitherClustered8Matrix() { return &kClustered8; }
const DitherMatrix* DitherClustered16Matrix() { return &kClustered16; }

// Masking with 7 also wraps negative positions: -1 becomes 7.
uint8_t DitherBayerAt(int row, int column) { return kBayerCells.v[(row & 7) * 8 + (column & 7)]; }

// Splits the value into a step q of 51 and a remainder, and goes one step up when t / 63 is below
// remainder / 51, cross-multiplied to stay in integers. For 100, q is 1 and the remainder 49, so t
// up to 60 gives 2 and 61-63 give 1.
uint8_t DitherCubeLevel(int value, int column, int row) {
  const int v = value & 255, q = v / 51, t = DitherBayerAt(row, column);
  return static_cast<uint8_t>((51 * t < 63 * (v - 51 * q) && q < 5) ? q + 1 : q);
}

uint8_t DitherFiveBitLevel(int value, int column, int row) {
  const int v = value & 255, q = v / 8, t = DitherBayerAt(row, column);
  // For 100 the remainder is 4, so t up to 31 gives 104 and larger t gives 96. The q < 31 test
  // holds 249-255 at 248, since 8 * 32 = 256 would wrap to 0 in a byte.
  return static_cast<uint8_t>((8 * t < 63 * (v - 8 * q) && q < 31) ? 8 * (q + 1) : 8 * q);
}

DitherScreen* DitherCreateScreen(int kind, const RasterPalette* palette, int target) {
  if (kind < 1 || kind > 6 || target < 0 || target > 2) return nullptr;
  const Area area = AreaOf(kind, palette, target);
  if (area == kNone) return nullptr;
  // The header size is rounded up to a multiple of 16, so the table starts at a 16-byte step
  // within the same block and is released together with the fields.
  const size_t head = (sizeof(DitherScreen) + 15) & ~static_cast<size_t>(15);
  auto* screen = static_cast<DitherScreen*>(RasterAlloc(head + AreaSize(area)));
  if (!screen) return nullptr;
  screen->kind = kind;
  screen->content = area;
  screen->table = reinterpret_cast<uint8_t*>(screen) + head;
  uint8_t* t = screen->table;
  switch (area) {
    case kUnread: std::memset(t, 0, 4); break;
    case kMatrix: {
      const DitherMatrix* m = kind == 4 ? &kClustered8 : kind == 5 ? &kClustered16 : &kBayer;
      // The bytes copied are those of the pointer, not of the matrix; DitherScreenMatrix reads
      // them back the same way.
      std::memcpy(t, &m, sizeof m);
      break;
    }
    case kCubeTables:
      for (int v = 0; v < 256; ++v) {
        // 255 / 43 is 5, so levels run 0-5. A value of 100 has level 2 and stores 72, 12 and 2;
        // one entry from each of the three tables adds up to 215 at most.
        const int l = v / 43;
        t[v] = static_cast<uint8_t>(36 * l);
        t[256 + v] = static_cast<uint8_t>(6 * l);
        t[512 + v] = static_cast<uint8_t>(l);
        t[768 + v] = static_cast<uint8_t>(RasterNearestGreyIndex(palette, v));
      }
      break;
    case kCubeScreen:
    case kFiveBitScreen:
      // Each matrix position owns a run of 256 bytes indexed by value, so the threshold comparison
      // is done here once instead of per pixel. The level functions take the column before the
      // row.
      for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
          for (int v = 0; v < 256; ++v)
            t[r * 2048 + c * 256 + v] =
                area == kCubeScreen ? DitherCubeLevel(v, c, r) : DitherFiveBitLevel(v, c, r);
      break;
    case kNeighbours: FillNeighbours(t, palette); break;
    default: break;
  }
  return screen;
}

int DitherFreeScreen(DitherScreen* screen) {
  if (!screen) return 0;
  RasterFreeBlock(screen);
  return 1;
}

int DitherGetScreenKind(const DitherScreen* screen) { return screen ? screen->kind : 0; }

const DitherMatrix* DitherScreenMatrix(const DitherScreen* screen) {
  if (!screen || screen->content != DITHER_TABLE_MATRIX) return nullptr;
  const DitherMatrix* m;
  std::memcpy(&m, screen->table, sizeof m);
  return m;
}

namespace {
// The content check keeps a caller from reading one table layout as another, whose area may be
// much smaller.
const uint8_t* TableIf(const DitherScreen* screen, int content) {
  return screen && screen->content == content ? screen->table : nullptr;
}
}  // namespace

const uint8_t* DitherCubeTables(const DitherScreen* screen) {
  return TableIf(screen, DITHER_TABLE_CUBE);
}
// Both tables share one layout but not one meaning: cube bytes are levels 0-5, five-bit bytes are
// multiples of 8.
const uint8_t* DitherLevelScreen(const DitherScreen* screen) {
  if (!screen) return nullptr;
  if (screen->content == DITHER_TABLE_CUBE_SCREEN) return screen->table;
  return TableIf(screen, DITHER_TABLE_FIVE_BIT_SCREEN);
}
const uint8_t* DitherNeighbourTable(const DitherScreen* screen) {
  return TableIf(screen, DITHER_TABLE_NEIGHBOURS);
}

int16_t* DitherAllocErrorBuffer(int width) {
  if (width < 0) return nullptr;
  // The width is widened before the multiplication, so 3 * width cannot overflow an int. A width
  // of 0 still gives 12 entries.
  const size_t n = 3 * static_cast<size_t>(width) + 12;
  auto* buffer = static_cast<int16_t*>(RasterAlloc(n * sizeof(int16_t)));
  if (buffer) std::memset(buffer, 0, n * sizeof(int16_t));
  return buffer;
}
