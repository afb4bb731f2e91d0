// Engine frame: the shared tables and their life across open and close.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "raster/rbengine.h"

namespace {

// Opens the engine for one test and closes it after, so each test starts
// without tables.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { RasterOpen(); }
  // Runs even when an ASSERT ends a test early. The allocation limit is lifted here because a test
  // that stopped halfway would otherwise pass it on to the next.
  void TearDown() override {
    RasterLimitAllocations(-1);
    RasterClose();
  }
};

TEST_F(EngineTest, ProductTableHoldsTruncatedProducts) {
  ASSERT_EQ(RasterBuildProductTable(), 1);
  const uint8_t* const* rows = RasterProductRows();
  const uint8_t* const* complement = RasterComplementRows();
  ASSERT_NE(rows, nullptr);
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) {
      ASSERT_EQ(rows[a][b], a * b / 255) << a << " " << b;
      ASSERT_EQ(complement[a][b], (255 - a) * b / 255) << a << " " << b;
    }
  EXPECT_EQ(rows[128][128], 64);
  EXPECT_EQ(rows[254][254], 253);
  // The pointers themselves are equal: complement row a is product row 255 - a, so it shares that
  // memory.
  EXPECT_EQ(complement[0], rows[255]);
  EXPECT_EQ(complement[255], rows[0]);
}

TEST_F(EngineTest, BitTablesCountReverseAndPairUp) {
  ASSERT_EQ(RasterBuildBitTables(), 1);
  const uint8_t* count = RasterBitCountTable();
  const uint8_t* reverse = RasterBitReverseTable();
  const uint8_t* pairs = RasterPairCountTable();
  const uint8_t* nibbles = RasterNibbleCountTable();
  for (int v = 0; v < 256; ++v) {
    int n = 0, r = 0;
    for (int bit = 0; bit < 8; ++bit) {
      if (v & (1 << bit)) {
        ++n;
        // Bit k moves to bit 7 - k; bit 0 gives 0x80.
        r |= 0x80 >> bit;
      }
    }
    ASSERT_EQ(count[v], n);
    ASSERT_EQ(reverse[v], r);
  }
  EXPECT_EQ(reverse[0x03], 0xC0);
  EXPECT_EQ(reverse[0xF0], 0x0F);
  // Each byte value has four entries, leftmost pair first. 0xB4 is 10 11 01 00, which counts as 1,
  // 2, 1, 0.
  const uint8_t expectPairs[4] = {1, 2, 1, 0};
  EXPECT_EQ(std::memcmp(pairs + 4 * 0xB4, expectPairs, 4), 0);
  // 0x7E is 0111 1110, three bits in each half. The other two bytes of the entry are zero.
  const uint8_t expectNibbles[4] = {3, 3, 0, 0};
  EXPECT_EQ(std::memcmp(nibbles + 4 * 0x7E, expectNibbles, 4), 0);
}

TEST_F(EngineTest, PairCountsAddFourCellsInOneWord) {
  ASSERT_EQ(RasterBuildBitTables(), 1);
  const uint8_t* pairs = RasterPairCountTable();
  // Two bytes of the same 8-pixel span stacked: adding their words as
  // little-endian numbers gives each 2-pixel cell's count in its own byte.
  auto word = [pairs](int v) {
    const uint8_t* e = pairs + 4 * v;
    return uint32_t(e[0]) | uint32_t(e[1]) << 8 | uint32_t(e[2]) << 16 | uint32_t(e[3]) << 24;
  };
  // 0xFF gives 2, 2, 2, 2 and 0x81 gives 1, 0, 0, 1. A cell adds at most 2 per row, so up to 127
  // rows can be summed before a byte could carry into its neighbour.
  uint32_t sum = word(0xFF) + word(0x81);
  EXPECT_EQ(sum & 0xFF, 3u);          // leftmost cell: 2 + 1
  EXPECT_EQ((sum >> 8) & 0xFF, 2u);
  EXPECT_EQ((sum >> 16) & 0xFF, 2u);
  EXPECT_EQ(sum >> 24, 3u);
}

TEST_F(EngineTest, TablesLiveUntilTheLastClose) {
  RasterOpen();  // a second user
  ASSERT_EQ(RasterBuildProductTable(), 1);
  ASSERT_EQ(RasterBuildBitTables(), 1);
  // A copy is needed because the last close releases the rows; it is compared with the rebuilt
  // table at the end.
  std::vector<uint8_t> before(RasterProductRows()[200], RasterProductRows()[200] + 256);
  // One of two users leaves, so the tables must stay. The second close brings the count to zero
  // and drops them.
  RasterClose();
  EXPECT_NE(RasterProductRows(), nullptr);
  EXPECT_NE(RasterBitCountTable(), nullptr);
  RasterClose();
  EXPECT_EQ(RasterProductRows(), nullptr);
  EXPECT_EQ(RasterBitCountTable(), nullptr);
  RasterOpen();  // balance the fixture's close
  ASSERT_EQ(RasterBuildProductTable(), 1);
  EXPECT_EQ(std::vector<uint8_t>(RasterProductRows()[200], RasterProductRows()[200] + 256), before);
}

// Only an open count that comes down to exactly the release point frees tables. Here they are
// built while the count is already below its start.
TEST_F(EngineTest, UnmatchedCloseKeepsTablesUntilCountPassesZero) {
  int start = RasterOpenCount();
  RasterClose();
  RasterClose();
  EXPECT_EQ(RasterOpenCount(), start - 2);
  ASSERT_EQ(RasterBuildBitTables(), 1);
  RasterOpen();  // back to start - 1: tables stay, the count did not reach 0
  EXPECT_NE(RasterBitCountTable(), nullptr);
  // Brings the count back to start, so the fixture's close balances its open.
  RasterOpen();
}

TEST_F(EngineTest, FailedBuildKeepsNothing) {
  // A limit of 0 makes the next allocation fail, and -1 removes the limit.
  RasterLimitAllocations(0);
  EXPECT_EQ(RasterBuildProductTable(), 0);
  EXPECT_EQ(RasterBuildBitTables(), 0);
  // After a failed build the getters must give null, not a half-filled table, and a later build
  // must be able to succeed.
  EXPECT_EQ(RasterProductRows(), nullptr);
  EXPECT_EQ(RasterBitCountTable(), nullptr);
  RasterLimitAllocations(-1);
  EXPECT_EQ(RasterBuildBitTables(), 1);
}

TEST_F(EngineTest, ReallocKeepsContentsAndFailureKeepsTheBlock) {
  auto* p = static_cast<uint8_t*>(RasterAlloc(16));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 16; ++i) p[i] = uint8_t(i);
  // On success the old pointer p is finished and only q may be used. Growing from 16 to 100000
  // bytes makes a move likely, which tests the copying.
  auto* q = static_cast<uint8_t*>(RasterRealloc(p, 100000));
  ASSERT_NE(q, nullptr);
  for (int i = 0; i < 16; ++i) ASSERT_EQ(q[i], i);
  RasterLimitAllocations(0);
  // A null result leaves the old block valid and still owned by the caller, so q is read and freed
  // below.
  EXPECT_EQ(RasterRealloc(q, 200000), nullptr);
  RasterLimitAllocations(-1);
  EXPECT_EQ(q[15], 15);  // still ours
  EXPECT_EQ(RasterFreeBlock(q), 1);
  EXPECT_EQ(RasterFreeBlock(nullptr), 1);
}

}  // namespace
