/*
 * Checks the growing pointer list, whose slots may be free between used ones. The tests fill it by
 * append or by index, then compare the slots as a string of letters together with the list's own
 * count, holes, hint and capacity. Those fields must agree with the slots, because walks and finds
 * rely on them to reach the last item and appends to choose a slot.
 */
#include "app/edit/ptrlist.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Only the addresses matter: item i is shown as the letter 'a' + i, so i has to stay below 16.
char items[16];
void* P(int i) { return &items[i]; }

struct List {
  PtrList l = nullptr;
  explicit List(int16_t capacity = 0) { EXPECT_EQ(PtrListNew(&l, 5, capacity), 0); }
  ~List() { PtrListFree(&l, nullptr); }
  // The slots as letters: a used slot holding item i is 'a' + i, a free one '.'.
  std::string Slots() const {
    std::string s;
    for (int32_t i = 0; i < l->capacity; ++i) {
      void* p = nullptr;
      // Goes over the whole capacity and not just the count, so free slots at the end show as dots
      // too.
      s += PtrListGet(l, i, &p) == 0 ? (char)('a' + ((char*)p - items)) : '.';
    }
    return s;
  }
};

// Adds letters in the order of the walk, so a slot left out or visited twice shows in the string.
int32_t Collect(void* p, int32_t index, void* context, int32_t*) {
  *(std::string*)context += (char)('a' + ((char*)p - items));
  return 0;
}

TEST(PtrList, FirstAppendGrowsToFourSlots) {
  List list;
  EXPECT_EQ(list.l->data, nullptr);
  EXPECT_EQ(PtrListAppend(list.l, P(0)), 0);
  EXPECT_EQ(list.l->capacity, 4);
  EXPECT_EQ(list.l->count, 1);
}

TEST(PtrList, RemovedSlotIsReusedByTheNextAppend) {
  List list;
  for (int i = 0; i < 3; ++i) PtrListAppend(list.l, P(i));
  void* found = nullptr;
  int32_t index = -2;
  // The 1 asks for the found item to be taken out, which leaves a hole; the find with 0 in a later
  // test only looks.
  EXPECT_EQ(PtrListFind(list.l, P(1), nullptr, 1, &found, &index), 0);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(list.l->holes, 1);
  int32_t at = -1;
  PtrListAppendIndex(list.l, P(3), &at);
  EXPECT_EQ(at, 1);
  EXPECT_EQ(list.l->holes, 0);
  EXPECT_EQ(list.l->hint, 3);
  EXPECT_EQ(list.Slots(), "adc.");
}

TEST(PtrList, AppendTakesTheHintOnlyWhenItIsFree) {
  List list(8);
  PtrListSet(list.l, 0, P(0));
  PtrListSet(list.l, 1, P(1));  // hint 2
  PtrListSet(list.l, 4, P(4));  // above the count: slots 2 and 3 become holes
  EXPECT_EQ(list.l->holes, 2);
  PtrListSet(list.l, 3, P(3));  // hint is now 4, a used slot
  int32_t at = -1;
  ASSERT_EQ(PtrListAppendIndex(list.l, P(2), &at), 0);
  EXPECT_EQ(at, 2);  // the lowest free slot, not the used hint
  EXPECT_EQ(list.Slots(), "abcde...");
  std::string walked;
  PtrListWalk(list.l, Collect, &walked);
  EXPECT_EQ(walked, "abcde");
}

TEST(PtrList, SetAboveTheCountKeepsTheWalksReachingIt) {
  List list(8);
  PtrListSet(list.l, 0, P(0));
  PtrListSet(list.l, 5, P(5));
  // Slots 1 to 4 are the holes. A walk bounded by the two items alone would end before slot 5.
  EXPECT_EQ(list.l->holes, 4);
  std::string walked;
  PtrListWalk(list.l, Collect, &walked);
  EXPECT_EQ(walked, "af");
  void* found = nullptr;
  int32_t index = -1;
  PtrListFind(list.l, P(5), nullptr, 0, &found, &index);
  EXPECT_EQ(index, 5);
}

TEST(PtrList, SetStatuses) {
  List list(4);
  EXPECT_EQ(PtrListSet(list.l, 0, P(0)), 0);
  EXPECT_EQ(PtrListSet(list.l, 0, P(1)), 0x20000);
  // Has to come before the set at index 4: that one grows the list to 8 slots, after which 5 would
  // be in range.
  EXPECT_EQ(PtrListSet(list.l, 5, P(1)), 0x10000);
  EXPECT_EQ(PtrListSet(list.l, -1, P(1)), 0x10000);
  EXPECT_EQ(PtrListSet(list.l, 4, P(4)), 0);  // at the capacity: grows
  EXPECT_EQ(list.l->capacity, 8);
  EXPECT_EQ(PtrListSet(nullptr, 0, P(0)), 0x30000);
}

TEST(PtrList, GetChecksTheIndexAndTheSlot) {
  List list(4);
  PtrListSet(list.l, 1, P(1));
  struct Case {
    int32_t index, status;
  };
  for (Case c : {Case{1, 0}, Case{0, 0x10000}, Case{4, 0x10000}, Case{100000, 0x10000},
                 Case{-1, 0x10000}}) {
    // Starts as a valid pointer, so the check for null shows that a failed get clears it.
    void* p = P(9);
    EXPECT_EQ(PtrListGet(list.l, c.index, &p), c.status) << c.index;
    EXPECT_EQ(p, c.status ? nullptr : P(1)) << c.index;
  }
  void* p = P(9);
  EXPECT_EQ(PtrListGet(nullptr, 0, &p), 0x30000);
  EXPECT_EQ(p, nullptr);
}

TEST(PtrList, GrowthDoublesOrTakesTheRequestPlusTwo) {
  List list(4);
  // Twice 4 is 8, too few for 11, so the capacity becomes 11 + 2 = 13. For 14, doubling 13 to 26
  // is enough.
  EXPECT_EQ(PtrListGrow(list.l, 11), 0);
  EXPECT_EQ(list.l->capacity, 13);
  EXPECT_EQ(list.Slots(), std::string(13, '.'));
  EXPECT_EQ(PtrListGrow(list.l, 14), 0);
  EXPECT_EQ(list.l->capacity, 26);
}

TEST(PtrList, WalkStopsAtTheCountWithoutHoles) {
  List list(8);
  for (int i = 0; i < 3; ++i) PtrListAppend(list.l, P(i));
  // A stale pointer past the count is never reached.
  std::string walked;
  PtrListWalk(list.l, Collect, &walked);
  EXPECT_EQ(walked, "abc");
}

int32_t Refuse(void*, int32_t, void*, int32_t*) { return 7; }

TEST(PtrList, FreeKeepsTheListWhenAnElementRefuses) {
  List list;
  PtrListAppend(list.l, P(0));
  // The free works on a copy of the pointer, so comparing it with list.l shows that a refusal
  // leaves it as it was. The destructor then frees the list without a callback.
  PtrList l = list.l;
  EXPECT_EQ(PtrListFree(&l, Refuse), 7);
  EXPECT_EQ(l, list.l);
  EXPECT_EQ(list.l->count, 1);
}

TEST(PtrList, MovesBlocksDownAndUp) {
  struct Case {
    int32_t from, to;
    const char* expected;
  };
  // Moving down, the block starts at the target: f and g land in slots 1 and 2. Moving up, it ends
  // there: b and c land in slots 4 and 5, behind f.
  for (Case c : {Case{5, 1, "afgbcdeh"}, Case{1, 5, "adefbcgh"}}) {
    List list(8);
    for (int i = 0; i < 8; ++i) PtrListAppend(list.l, P(i));
    EXPECT_EQ(PtrListMove(list.l, c.from, c.to, 2), 0);
    EXPECT_EQ(list.Slots(), c.expected) << c.from << "->" << c.to;
  }
}

TEST(PtrList, InsertFreeOpensSlotsForSet) {
  List list;
  for (int i = 0; i < 4; ++i) PtrListAppend(list.l, P(i));
  // The items b, c and d move up by two, which needs more than the four slots there were. The
  // count stays 4, as it leaves out the holes. Only six slots are compared, so the grown capacity
  // is not fixed here.
  EXPECT_EQ(PtrListInsertFree(list.l, 1, 2), 0);
  EXPECT_EQ(list.l->count, 4);
  EXPECT_EQ(list.Slots().substr(0, 6), "a..bcd");
  EXPECT_EQ(PtrListSet(list.l, 1, P(8)), 0);
  EXPECT_EQ(PtrListSet(list.l, 2, P(9)), 0);
  EXPECT_EQ(list.Slots().substr(0, 6), "aijbcd");
  EXPECT_EQ(PtrListDeleteRange(list.l, 1, 2), 0);
  EXPECT_EQ(list.Slots().substr(0, 6), "abcd..");
  EXPECT_EQ(list.l->count, 4);
}

}  // namespace
