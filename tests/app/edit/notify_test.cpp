/*
 * Checks the listener hub: NtfInit makes the table, NtfAddListener enters a function under an
 * event number, and NtfBroadcast calls that event's functions in the order they were added. The
 * listeners log themselves in gCalls and answer from gAnswer, so a test sees both who was called
 * and what came back. The Hub fixture makes and drops the table around each of its tests.
 */
#include "app/edit/notify.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> gCalls;
int32_t gAnswer[3] = {0, 0, 0};

int32_t L0(int16_t e, void*) { gCalls.push_back(0); return gAnswer[0]; }
int32_t L1(int16_t e, void*) { gCalls.push_back(1); return gAnswer[1]; }
int32_t L2(int16_t e, void* data) {
  gCalls.push_back(2);
  // Added during a broadcast: not called by it.
  NtfAddListener(e, L0);
  return gAnswer[2];
}

class Hub : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(NtfInit(), 0);
    gCalls.clear();
    gAnswer[0] = gAnswer[1] = gAnswer[2] = 0;
  }
  void TearDown() override { EXPECT_EQ(NtfExit(), 0); }
};

TEST_F(Hub, FifthListenerIsRefusedAndTheFourStay) {
  for (int i = 0; i < 4; ++i) EXPECT_EQ(NtfAddListener(18, i % 2 ? L1 : L0), 0);
  EXPECT_EQ(NtfAddListener(18, L1), 0x10000);
  EXPECT_EQ(NtfBroadcast(18, nullptr), 0);
  EXPECT_EQ(gCalls, (std::vector<int>{0, 1, 0, 1}));
}

TEST_F(Hub, EventsOutsideTheTableAreRefused) {
  // Events run from 0 to 29. Cut to 16 bits, 0x10000 would become event 0, so the range has to be
  // checked on the full value.
  for (int32_t e : {30, 31, -1, -30, 0x10000}) {
    EXPECT_EQ(NtfAddListener(e, L0), 0x10000) << e;
    EXPECT_EQ(NtfBroadcast(e, nullptr), 0x10000) << e;
  }
  EXPECT_TRUE(gCalls.empty());
  // The table is unchanged: event 0 and 29 still have no listeners.
  EXPECT_EQ(NtfBroadcast(0, nullptr), 0);
  EXPECT_EQ(NtfBroadcast(29, nullptr), 0);
  EXPECT_TRUE(gCalls.empty());
}

TEST_F(Hub, FirstNonZeroAnswerEndsTheBroadcast) {
  NtfAddListener(7, L0);
  NtfAddListener(7, L1);
  gAnswer[0] = 5;
  EXPECT_EQ(NtfBroadcast(7, nullptr), 5);
  EXPECT_EQ(gCalls, (std::vector<int>{0}));
}

TEST_F(Hub, ListenerAddedDuringABroadcastWaitsForTheNext) {
  NtfAddListener(3, L2);
  EXPECT_EQ(NtfBroadcast(3, nullptr), 0);
  EXPECT_EQ(gCalls, (std::vector<int>{2}));
  gCalls.clear();
  EXPECT_EQ(NtfBroadcast(3, nullptr), 0);
  EXPECT_EQ(gCalls, (std::vector<int>{2, 0}));
}

// Uses no fixture, since Hub would already have made the table. NtfExit answers 0 even when there
// is none.
TEST(HubLife, WithoutTheTableEverythingAnswersNoTable) {
  EXPECT_EQ(NtfExit(), 0);
  EXPECT_EQ(NtfAddListener(1, L0), 0x30000);
  EXPECT_EQ(NtfBroadcast(1, nullptr), 0x30000);
  ASSERT_EQ(NtfInit(), 0);
  EXPECT_EQ(NtfExit(), 0);
  EXPECT_EQ(NtfBroadcast(1, nullptr), 0x30000);
}

}  // namespace
