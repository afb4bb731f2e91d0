#include "render/hits.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "mac/memory.h"

namespace {

class HitPool : public ::testing::Test {
 protected:
  void SetUp() override { RndPurgeHitPool(); }
  void TearDown() override {
    TbLimitAllocations(-1);
    RndPurgeHitPool();
  }

  // A chain of new records with the distances, in order; each record's
  // spare word names its position.
  static HitRecord* Chain(const std::vector<double>& distances) {
    HitRecord* head = nullptr;
    HitRecord* tail = nullptr;
    for (size_t i = 0; i < distances.size(); ++i) {
      HitRecord* h = RndNewHit();
      EXPECT_NE(h, nullptr);
      h->distance = distances[i];
      h->spare0 = (intptr_t)i;
      if (tail) tail->next = h;
      else head = h;
      tail = h;
    }
    return head;
  }

  static std::vector<int> Order(const HitRecord* h) {
    std::vector<int> ids;
    for (; h; h = h->next) ids.push_back((int)h->spare0);
    return ids;
  }
};

TEST_F(HitPool, ReleasedRecordsAreReusedWithTheirLinksAndExtraCleared) {
  HitRecord* h = RndNewHit();
  ASSERT_NE(h, nullptr);
  h->distance = 7.5;
  h->hasGeometricNormal = 1;
  h->next = h;  // garbage the next user must not see
  ASSERT_EQ(NewPtr(32, &h->extra), noErr);
  RndReleaseHit(h);
  EXPECT_EQ(h->extra, nullptr);  // freed on release (a leak fails the sanitizer build)
  EXPECT_EQ(RndFreeHitCount(), 1);
  HitRecord* again = RndNewHit();
  EXPECT_EQ(again, h);
  EXPECT_EQ(again->next, nullptr);
  EXPECT_EQ(again->hasGeometricNormal, 0);
  EXPECT_EQ(again->extra, nullptr);
  EXPECT_EQ(again->distance, 7.5);  // other fields are as they were
  EXPECT_EQ(RndFreeHitCount(), 0);
  RndReleaseHit(again);
  RndReleaseHit(nullptr);
  EXPECT_EQ(RndFreeHitCount(), 1);
}

TEST_F(HitPool, ReleasingAChainFreesEveryExtraAndKeepsEveryRecord) {
  HitRecord* chain = Chain({1, 2, 3});
  for (HitRecord* h = chain; h; h = h->next) ASSERT_EQ(NewPtr(16, &h->extra), noErr);
  RndReleaseHit(RndNewHit());  // one already on the free list
  ASSERT_EQ(RndFreeHitCount(), 1);
  RndReleaseHitList(chain);
  EXPECT_EQ(RndFreeHitCount(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(RndNewHit()->extra, nullptr);
}

TEST_F(HitPool, NoRecordWhenMemoryIsExhausted) {
  TbLimitAllocations(0);
  EXPECT_EQ(RndNewHit(), nullptr);
  TbLimitAllocations(-1);
  HitRecord* h = RndNewHit();
  ASSERT_NE(h, nullptr);
  RndReleaseHit(h);
  TbLimitAllocations(0);
  EXPECT_EQ(RndNewHit(), h);  // the free list needs no memory
}

TEST_F(HitPool, SortOrdersByDistanceAndEqualDistancesOnlyKeepOrderAgainstTheHead) {
  struct Case {
    std::vector<double> distances;
    std::vector<int> order;
  };
  const Case cases[] = {
      {{3, 1, 2}, {1, 2, 0}},
      {{1, 2, 3}, {0, 1, 2}},
      {{5}, {0}},
      {{2, 1, 1}, {1, 2, 0}},   // the second 1 equals the head: stays behind it
      {{1, 3, 3}, {0, 2, 1}},   // equal records after the head change places
      {{0, 0, 0}, {0, 2, 1}},
      {{-1, 4, -2, 0.5, 4}, {2, 0, 3, 4, 1}},
  };
  for (const Case& c : cases) {
    HitRecord* chain = Chain(c.distances);
    RndSortHits(&chain);
    EXPECT_EQ(Order(chain), c.order);
    RndReleaseHitList(chain);
  }
  HitRecord* empty = nullptr;
  RndSortHits(&empty);
  EXPECT_EQ(empty, nullptr);
}

TEST_F(HitPool, PushAndReverse) {
  HitRecord* chain = Chain({1, 2, 3});
  RndReverseHits(&chain);
  EXPECT_EQ(Order(chain), (std::vector<int>{2, 1, 0}));
  HitRecord* h = RndNewHit();
  h->spare0 = 9;
  RndPushHit(&chain, h);
  EXPECT_EQ(Order(chain), (std::vector<int>{9, 2, 1, 0}));
  EXPECT_EQ(RndCountHits(chain), 4);
  RndReleaseHitList(chain);
}

TEST_F(HitPool, FreedExtraBlocksOfTheHandedOutSizeComeBackCleared) {
  Ptr first = RndNewHitExtra(56);
  ASSERT_NE(first, nullptr);
  std::memset(first, 0x5A, 56);
  HitRecord* h = RndNewHit();
  ASSERT_NE(h, nullptr);
  h->extra = first;
  EXPECT_EQ(RndFreeHitExtra(h), noErr);
  EXPECT_EQ(h->extra, nullptr);
  // The kept block is handed out again, zero-filled.
  Ptr again = RndNewHitExtra(56);
  EXPECT_EQ(again, first);
  for (int i = 0; i < 56; ++i) ASSERT_EQ(again[i], 0) << i;
  // A block of another size is freed, not kept: the next block is new.
  h->extra = again;
  RndReleaseHit(h);
  Ptr other = nullptr;
  ASSERT_EQ(NewPtr(24, &other), noErr);
  HitRecord* g = RndNewHit();
  g->extra = other;
  EXPECT_EQ(RndFreeHitExtra(g), noErr);
  Ptr third = RndNewHitExtra(56);
  EXPECT_EQ(third, first);  // the 56-byte block released with h
  g->extra = third;
  RndReleaseHit(g);
  // Kept blocks need no memory; purging gives them back.
  TbLimitAllocations(0);
  Ptr kept = RndNewHitExtra(56);
  EXPECT_EQ(kept, first);
  EXPECT_EQ(RndNewHitExtra(56), nullptr);
  TbLimitAllocations(-1);
  HitRecord* k = RndNewHit();
  k->extra = kept;
  RndReleaseHit(k);
  RndPurgeHitPool();
  EXPECT_EQ(RndFreeHitCount(), 0);
}

}  // namespace
