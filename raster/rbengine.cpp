// Engine frame: open count, lazily built shared tables, the block allocator.
//
// The blocks sit on the C heap rather than on the platform's movable global
// memory: they never move while allocated, realloc keeps their contents, and
// the leak checker of the test build sees every block that is not freed.
#include "raster/rbengine.h"

#include "raster/rbdisplay.h"

#include <cstdlib>
#include <cstring>

namespace {

int g_openCount = 0;

// Product table block: 65,536 bytes of rows, then the forward and the
// complement index.
struct ProductBlock {
  uint8_t rows[256][256];
  const uint8_t* forward[256];
  const uint8_t* complement[256];
};
ProductBlock* g_product = nullptr;

// Bit tables block: 2,560 bytes.
constexpr size_t kBitTablesSize = 2560;
uint8_t* g_bitTables = nullptr;

long g_allocLimit = -1;

bool AllocationAllowed() {
  if (g_allocLimit < 0) return true;
  if (g_allocLimit == 0) return false;
  --g_allocLimit;
  return true;
}

}  // namespace

int RasterOpen() {
  ++g_openCount;
  // The colour library reaches the engine's bitmaps, palettes and display
  // records through its hook table.
  RasterConnectColourLibrary();
  return 1;
}

int RasterClose() {
  --g_openCount;
  if (g_openCount == 0) {
    RasterFreeBlock(g_product);
    g_product = nullptr;
    RasterFreeBlock(g_bitTables);
    g_bitTables = nullptr;
  }
  return 1;
}

int RasterOpenCount() { return g_openCount; }

int RasterBuildProductTable() {
  if (g_product) return 1;
  auto* block = static_cast<ProductBlock*>(RasterAlloc(sizeof(ProductBlock)));
  if (!block) return 0;
  for (unsigned a = 0; a < 256; ++a) {
    unsigned sum = 0;
    for (unsigned b = 0; b < 256; ++b) {
      block->rows[a][b] = static_cast<uint8_t>(sum / 255);
      sum += a;
    }
    block->forward[a] = block->rows[a];
    block->complement[a] = block->rows[255 - a];
  }
  g_product = block;
  return 1;
}

const uint8_t* const* RasterProductRows() { return g_product ? g_product->forward : nullptr; }
const uint8_t* const* RasterComplementRows() { return g_product ? g_product->complement : nullptr; }

int RasterBuildBitTables() {
  if (g_bitTables) return 1;
  auto* block = static_cast<uint8_t*>(RasterAlloc(kBitTablesSize));
  if (!block) return 0;
  std::memset(block, 0, kBitTablesSize);
  uint8_t* count = block;
  uint8_t* reverse = block + 256;
  uint8_t* pairs = block + 512;
  uint8_t* nibbles = block + 1536;
  for (unsigned v = 0; v < 256; ++v) {
    unsigned n = 0;
    for (unsigned x = v; x; x &= x - 1) ++n;
    count[v] = static_cast<uint8_t>(n);
  }
  reverse[0] = 0;
  for (unsigned b = 1, w = 128; b < 256; b <<= 1, w >>= 1)
    for (unsigned m = 0; m < b; ++m) reverse[b + m] = static_cast<uint8_t>(reverse[m] + w);
  for (unsigned v = 0; v < 256; ++v) {
    pairs[4 * v + 0] = count[v & 0xC0];
    pairs[4 * v + 1] = count[v & 0x30];
    pairs[4 * v + 2] = count[v & 0x0C];
    pairs[4 * v + 3] = count[v & 0x03];
    nibbles[4 * v + 0] = count[v & 0xF0];
    nibbles[4 * v + 1] = count[v & 0x0F];
  }
  g_bitTables = block;
  return 1;
}

const uint8_t* RasterBitCountTable() { return g_bitTables; }
const uint8_t* RasterBitReverseTable() { return g_bitTables ? g_bitTables + 256 : nullptr; }
const uint8_t* RasterPairCountTable() { return g_bitTables ? g_bitTables + 512 : nullptr; }
const uint8_t* RasterNibbleCountTable() { return g_bitTables ? g_bitTables + 1536 : nullptr; }

void* RasterAlloc(size_t size) {
  if (!AllocationAllowed()) return nullptr;
  // A request of 0 bytes still gets a block of its own, so that every
  // successful allocation has an address to free.
  return std::malloc(size ? size : 1);
}

void* RasterRealloc(void* block, size_t size) {
  if (!block) return nullptr;
  if (!AllocationAllowed()) return nullptr;
  return std::realloc(block, size ? size : 1);
}

int RasterFreeBlock(void* block) {
  std::free(block);
  return 1;
}

void RasterLimitAllocations(long count) { g_allocLimit = count < 0 ? -1 : count; }
