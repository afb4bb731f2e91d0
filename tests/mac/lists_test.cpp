/*
 * Builds small linked lists and a growable pointer stack, changes them through the library calls
 * and reads them back as plain vectors of values. The lists come as open chains and as rings, with
 * nodes that are either structs or data blocks behind handles. The list calls link and unlink
 * nodes but leave their memory to the caller, apart from the calls that duplicate or dispose of a
 * whole handle chain. Tests of failing allocations set a global limit with TbLimitAllocations and
 * must lift it with -1 before they go on.
 */
#include "mac/lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "mac/memory.h"

namespace {

struct Node {
  Node* next;
  Node* previous;
  int value;
};

// The chain must end in a null link: there is no cap on the walk, so it would not return from a
// ring.
std::vector<int> ChainValues(Node* head) {
  std::vector<int> v;
  for (Node* n = head; n; n = n->next) v.push_back(n->value);
  return v;
}

// Walks a ring both ways; checks that the two walks agree.
std::vector<int> RingValues(Node* head) {
  std::vector<int> forward, backward;
  if (!head) return forward;
  Node* n = head;
  do {
    forward.push_back(n->value);
    n = n->next;
  } while (n != head && forward.size() < 100);
  // Starts at the tail and inserts at the front, so both vectors come out in head-first order: for
  // 0, 1, 2 the walk meets 2, 1, 0. The cap of 100 ends the walk if damaged links never lead back
  // to the start.
  n = head->previous;
  do {
    backward.insert(backward.begin(), n->value);
    n = n->previous;
  } while (n != head->previous && backward.size() < 100);
  EXPECT_EQ(forward, backward) << "next and previous links disagree";
  return forward;
}

// Negative when a sorts first. The difference is narrowed to 16 bits, so values must lie less than
// 32768 apart or the sign may flip.
int16_t CompareValues(void* a, void* b) { return (int16_t)(((Node*)a)->value - ((Node*)b)->value); }

TEST(ListTest, ChainPushAppendRemove) {
  Node n[4] = {{nullptr, nullptr, 0}, {nullptr, nullptr, 1}, {nullptr, nullptr, 2}, {nullptr, nullptr, 3}};
  Node* head = nullptr;
  TbListAppend(&head, &n[1]);
  TbListAppend(&head, &n[2]);
  TbListPush(&head, &n[0]);
  EXPECT_EQ(ChainValues(head), (std::vector<int>{0, 1, 2}));

  TbListRemove(&head, &n[3]);  // not in the chain
  EXPECT_EQ(ChainValues(head), (std::vector<int>{0, 1, 2}));
  TbListRemove(&head, &n[1]);
  EXPECT_EQ(ChainValues(head), (std::vector<int>{0, 2}));
  // The link is cleared on removal, so a removed node no longer leads into the chain.
  EXPECT_EQ(n[1].next, nullptr);
  TbListRemove(&head, &n[0]);
  EXPECT_EQ(head, &n[2]);
  // A null list and a null node are both ignored; the chain still holds just the 2.
  TbListPush(nullptr, &n[0]);
  TbListAppend(&head, nullptr);
  EXPECT_EQ(ChainValues(head), (std::vector<int>{2}));
}

TEST(ListTest, SortOrdersAChain) {
  // Covers the empty chain, a single node, sorted and reversed input, and repeated values.
  std::vector<std::vector<int>> inputs = {{}, {5}, {3, 1, 2}, {1, 2, 3}, {3, 2, 1}, {4, 1, 4, 2, 9, 0, 1}};
  for (const std::vector<int>& in : inputs) {
    // Sized up front because the chain stores the addresses of the elements; a vector that grew
    // would move them and leave the links dangling.
    std::vector<Node> nodes(in.size());
    Node* head = nullptr;
    for (size_t i = 0; i < in.size(); ++i) {
      nodes[i] = {nullptr, nullptr, in[i]};
      TbListAppend(&head, &nodes[i]);
    }
    TbListSort(&head, CompareValues);
    std::vector<int> want = in;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(ChainValues(head), want);
  }
}

TEST(ListTest, RingPushAppendAndRemove) {
  Node n[3] = {{nullptr, nullptr, 0}, {nullptr, nullptr, 1}, {nullptr, nullptr, 2}};
  Node* head = nullptr;
  // A lone node is its own neighbour in both directions, so a ring has no null links to test for.
  TbRingPushFront(&head, &n[1]);
  EXPECT_EQ(n[1].next, &n[1]);
  EXPECT_EQ(n[1].previous, &n[1]);
  // Both calls insert between the tail and the head. Append leaves the head where it is, while
  // PushFront makes the new node the head, which gives 0, 1, 2.
  TbRingAppend(&head, &n[2]);
  TbRingPushFront(&head, &n[0]);
  EXPECT_EQ(RingValues(head), (std::vector<int>{0, 1, 2}));

  TbRingRemove(&head, &n[0]);
  EXPECT_EQ(head, &n[1]) << "removing the head makes its next the head";
  EXPECT_EQ(n[0].next, nullptr);
  EXPECT_EQ(n[0].previous, nullptr);
  EXPECT_EQ(RingValues(head), (std::vector<int>{1, 2}));
  TbRingRemove(&head, &n[0]);  // unlinked: nothing happens
  EXPECT_EQ(RingValues(head), (std::vector<int>{1, 2}));

  TbRingRemove(&head, &n[2]);
  TbRingRemove(&head, &n[1]);
  EXPECT_EQ(head, nullptr) << "removing the only node empties the ring";
}

TEST(ListTest, RingLinkPointsTheNeighboursBack) {
  Node n[3] = {{nullptr, nullptr, 0}, {nullptr, nullptr, 1}, {nullptr, nullptr, 2}};
  Node* head = nullptr;
  TbRingPushFront(&head, &n[2]);
  TbRingPushFront(&head, &n[0]);
  // The arguments are the node, its previous and its next. The head is not passed, so this cannot
  // make the node the new head. In a ring of two the neighbours adjoin on both sides, and the
  // argument order decides that 1 goes between 0 and 2.
  TbRingLink(&n[1], &n[0], &n[2]);
  EXPECT_EQ(RingValues(head), (std::vector<int>{0, 1, 2}));
}

// Handle chain nodes: next link, then a Str255 name, then a value.
struct Named {
  Handle next;
  Str255 name;
  int32_t value;
};

// The cleared block gives a null link, so a new node is a chain of one. Names must have at most
// 255 characters, as they are not cut here. The caller owns the handle until it is put in a chain
// that gets disposed.
Handle MakeNamed(const std::string& name, int32_t value) {
  Handle h = nullptr;
  EXPECT_EQ(NewHandleClear((int32_t)sizeof(Named), &h), noErr);
  Named* n = (Named*)*h;
  n->name[0] = (unsigned char)name.size();
  std::memcpy(n->name + 1, name.data(), name.size());
  n->value = value;
  return h;
}

// Follows the handle anew on every use, because a handle's data block can move when it is resized.
Named* N(Handle h) { return (Named*)*h; }

std::vector<int32_t> HValues(Handle first) {
  std::vector<int32_t> v;
  for (Handle h = first; h; h = N(h)->next) v.push_back(N(h)->value);
  return v;
}

// The calls that sort or search by name are given no offset, so they depend on the name lying at
// this fixed place.
static_assert(offsetof(Named, name) == kTbHListNameOffset, "name follows the link");

class HandleListTest : public ::testing::Test {
 protected:
  // Frees what is still linked from head_. Handles that a test removed, or that never got into the
  // chain, must be disposed of by the test itself.
  void TearDown() override { TbHListDisposeAll(head_); }
  Handle head_ = nullptr;
};

TEST_F(HandleListTest, InsertSortedKeepsArrivalOrderForEqualNames) {
  const char* names[] = {"b", "a", "c", "b"};
  // b0 comes first, a1 goes before it and c2 to the end. b3 then goes behind the equal b0, which
  // gives 1, 0, 3, 2.
  for (int i = 0; i < 4; ++i) TbHListInsertSorted(&head_, MakeNamed(names[i], i));
  EXPECT_EQ(HValues(head_), (std::vector<int32_t>{1, 0, 3, 2}));
}

TEST_F(HandleListTest, InsertAfterFrontEndMiddleAndStranger) {
  Handle a = MakeNamed("a", 1), b = MakeNamed("b", 2), c = MakeNamed("c", 3), d = MakeNamed("d", 4);
  TbHListInsertAfter(&head_, b, nullptr);
  // The special value puts a in front of b, and c then goes directly behind a, so the values read
  // 1, 3, 2.
  TbHListInsertAfter(&head_, a, kTbHListFront);
  TbHListInsertAfter(&head_, c, a);
  EXPECT_EQ(HValues(head_), (std::vector<int32_t>{1, 3, 2}));
  Handle stranger = MakeNamed("x", 9);
  TbHListInsertAfter(&head_, d, stranger);
  EXPECT_EQ(HValues(head_), (std::vector<int32_t>{1, 3, 2})) << "after not in the chain: nothing";
  // Neither handle is in the chain, so TearDown would not reach them.
  DisposeHandle(stranger);
  DisposeHandle(d);
}

TEST_F(HandleListTest, FindCountRemoveAndForEach) {
  for (int i = 0; i < 3; ++i) TbHListAppend(&head_, MakeNamed(std::string("n") + (char)('0' + i), i));
  EXPECT_EQ(TbHListCount(head_), 3);
  Str255 want = {2, 'n', '1'};
  Handle found = TbHListFindByName(head_, want);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(N(found)->value, 1);
  // Names are matched with regard to case: "N1" does not find "n1".
  Str255 lower = {2, 'N', '1'};
  EXPECT_EQ(TbHListFindByName(head_, lower), nullptr);

  // Removal returns the node's data pointer and frees nothing, so the handle is still usable and
  // has to be disposed of below.
  Ptr data = TbHListRemove(&head_, found);
  EXPECT_EQ(data, *found);
  EXPECT_EQ(N(found)->next, nullptr);
  EXPECT_EQ(HValues(head_), (std::vector<int32_t>{0, 2}));
  DisposeHandle(found);

  int visits = 0;
  // A callback result of 0 stops the walk and becomes its result. The nodes left are 0 and 2, so
  // there are two visits; an empty chain yields 1.
  auto stopAtTwo = [](Handle h, void* v) -> int32_t {
    ++*(int*)v;
    return N(h)->value == 2 ? 0 : 1;
  };
  EXPECT_EQ(TbHListForEach(head_, stopAtTwo, &visits), 0);
  EXPECT_EQ(visits, 2);
  EXPECT_EQ(TbHListForEach(nullptr, stopAtTwo, &visits), 1);
}

TEST_F(HandleListTest, DuplicateCopiesInOrderAndGivesBackEverythingOnFailure) {
  for (int i = 0; i < 4; ++i) TbHListAppend(&head_, MakeNamed("s", i * 10));
  Handle copy = TbHListDuplicate(head_, (uint16_t)sizeof(Named));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(HValues(copy), (std::vector<int32_t>{0, 10, 20, 30}));
  // Walks both chains in step: a copy must have handles of its own, or disposing of it would free
  // nodes of the original.
  for (Handle c = copy, o = head_; c; c = N(c)->next, o = N(o)->next) EXPECT_NE(c, o);
  TbHListDisposeAll(copy);

  // The third copy's data block is refused (two requests per handle).
  TbLimitAllocations(5);
  EXPECT_EQ(TbHListDuplicate(head_, (uint16_t)sizeof(Named)), nullptr);
  TbLimitAllocations(-1);
  EXPECT_EQ(TbHListDuplicate(head_, 4), nullptr) << "too small for the link";
}

int16_t CompareHandles(Handle a, Handle b) { return (int16_t)(N(a)->value - N(b)->value); }

TEST_F(HandleListTest, SortOrdersAHandleChain) {
  // The repeated 3 checks that equal values are both kept.
  for (int v : {7, 3, 9, 3, 1}) TbHListAppend(&head_, MakeNamed("v", v));
  TbHListSort(&head_, CompareHandles);
  EXPECT_EQ(HValues(head_), (std::vector<int32_t>{1, 3, 3, 7, 9}));
}

// Double chains and rings keep next at offset 0 and previous after it.
struct Linked {
  Handle next;
  Handle previous;
  int32_t value;
};
Linked* D(Handle h) { return (Linked*)*h; }
Handle MakeLinked(int32_t value) {
  Handle h = nullptr;
  EXPECT_EQ(NewHandleClear((int32_t)sizeof(Linked), &h), noErr);
  D(h)->value = value;
  return h;
}

TEST(DoubleHandleListTest, PushRemoveAndLink) {
  Handle head = nullptr;
  Handle a = MakeLinked(1), b = MakeLinked(2), c = MakeLinked(3);
  TbDHListPush(&head, c);
  TbDHListPush(&head, a);
  EXPECT_EQ(D(a)->previous, nullptr);
  EXPECT_EQ(D(c)->previous, a);
  // As with TbRingLink, the order is node, previous, next, and the head is not touched, so this
  // suits places behind the first node.
  TbDHListLink(b, a, c);
  EXPECT_EQ(D(a)->next, b);
  EXPECT_EQ(D(c)->previous, b);

  // Returns the data pointer of the removed node. With the head gone, b moves up and its previous
  // link must become null.
  EXPECT_EQ(TbDHListRemove(&head, a), *a);
  EXPECT_EQ(head, b);
  EXPECT_EQ(D(b)->previous, nullptr);
  EXPECT_EQ(D(a)->next, nullptr);
  TbDHListRemove(&head, c);
  EXPECT_EQ(D(b)->next, nullptr);
  // Without a head pointer the call is refused with null.
  EXPECT_EQ(TbDHListRemove(nullptr, b), nullptr);
  for (Handle h : {a, b, c}) DisposeHandle(h);
}

TEST(HandleRingTest, PushAppendRemove) {
  Handle head = nullptr;
  Handle a = MakeLinked(1), b = MakeLinked(2), c = MakeLinked(3);
  TbHRingPushFront(&head, b);
  TbHRingAppend(&head, c);
  TbHRingPushFront(&head, a);
  std::vector<int32_t> seen;
  Handle h = head;
  // A ring has no null end, so the walk stops on coming back to the head. Checking that the
  // previous link of the next node leads back here covers the closing link from c to a too.
  do {
    seen.push_back(D(h)->value);
    EXPECT_EQ(D(D(h)->next)->previous, h);
    h = D(h)->next;
  } while (h != head);
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3}));

  TbHRingRemove(&head, a);
  // The head passes to the next node, and the two nodes left must close the ring between them: c
  // leads to b, and b back to c.
  EXPECT_EQ(head, b);
  EXPECT_EQ(D(c)->next, b);
  EXPECT_EQ(D(b)->previous, c);
  TbHRingRemove(&head, b);
  TbHRingRemove(&head, c);
  EXPECT_EQ(head, nullptr);
  for (Handle x : {a, b, c}) DisposeHandle(x);
}

class StackTest : public ::testing::Test {
 protected:
  void SetUp() override { TbStackInit(&stack_); }
  void TearDown() override { TbStackFree(&stack_); }
  PtrStack stack_;
};

// Makes distinct fake pointers that are compared but not followed. Start at 1: Item(0) would be
// null, which is also what popping an empty stack returns.
void* Item(intptr_t i) { return (void*)(i * 16); }

TEST_F(StackTest, GrowsFromTwentyToFortyAndPopsInReverse) {
  EXPECT_EQ(stack_.capacity, 0);
  for (intptr_t i = 1; i <= 21; ++i) {
    ASSERT_EQ(TbStackPush(&stack_, Item(i)), noErr);
    // Nothing is allocated before the first push. Items 1 to 20 fit in the first block, and item
    // 21 doubles it to 40.
    EXPECT_EQ(stack_.capacity, i <= 20 ? 20 : 40);
  }
  EXPECT_EQ(TbHandleSize(stack_.items), 40 * (int32_t)sizeof(void*));
  for (intptr_t i = 21; i >= 1; --i) EXPECT_EQ(TbStackPop(&stack_), Item(i));
  EXPECT_EQ(TbStackPop(&stack_), nullptr);
  EXPECT_EQ(TbStackIsEmpty(&stack_), 1);
}

TEST_F(StackTest, FailedGrowthLeavesTheStackAsItWas) {
  TbLimitAllocations(0);
  EXPECT_EQ(TbStackPush(&stack_, Item(1)), memFailErr);
  EXPECT_EQ(stack_.count, 0);
  EXPECT_EQ(stack_.items, nullptr);
  TbLimitAllocations(-1);
  // Fills the first block exactly, so the next push has to grow it and meets the limit. The old
  // block and its 20 items must survive the refusal.
  for (intptr_t i = 1; i <= 20; ++i) TbStackPush(&stack_, Item(i));
  TbLimitAllocations(0);
  EXPECT_EQ(TbStackPush(&stack_, Item(21)), memFailErr);
  TbLimitAllocations(-1);
  EXPECT_EQ(stack_.count, 20);
  EXPECT_EQ(stack_.capacity, 20);
  EXPECT_EQ(TbStackPop(&stack_), Item(20));
}

TEST_F(StackTest, ReleaseToMarkWithoutAMarkIsRefused) {
  EXPECT_EQ(TbStackReleaseToMark(&stack_, nullptr, nullptr), 0x10000);
  TbStackPush(&stack_, Item(1));
  // Starts at -1 so that a result must have been written. With no mark set, the whole stack is
  // counted.
  int32_t since = -1;
  EXPECT_EQ(TbStackCountSinceMark(&stack_, &since), noErr);
  EXPECT_EQ(since, 1);
}

TEST_F(StackTest, MarksNestAndReleaseDropsBackToThem) {
  TbStackPush(&stack_, Item(1));
  ASSERT_EQ(TbStackMark(&stack_), noErr);
  TbStackPush(&stack_, Item(2));
  ASSERT_EQ(TbStackMark(&stack_), noErr);
  TbStackPush(&stack_, Item(3));
  TbStackPush(&stack_, Item(4));
  int32_t since = 0;
  TbStackCountSinceMark(&stack_, &since);
  EXPECT_EQ(since, 2);
  // Drops 4 and 3 and uses up the inner mark. The count of 2 covers items 1 and 2, so the outer
  // mark, still in place, is not counted. The next release drops 2, and the third finds no mark
  // and leaves item 1.
  EXPECT_EQ(TbStackReleaseToMark(&stack_, nullptr, nullptr), noErr);
  EXPECT_EQ(stack_.count, 2);
  EXPECT_EQ(TbStackReleaseToMark(&stack_, nullptr, nullptr), noErr);
  EXPECT_EQ(stack_.count, 1);
  EXPECT_EQ(TbStackReleaseToMark(&stack_, nullptr, nullptr), 0x10000);
}

struct Released {
  std::vector<void*> items;
  void* failOn;
};

int32_t ReleaseProc(void* item, void* value) {
  Released* r = (Released*)value;
  // Recorded before the result is chosen, so the failing item appears in the list as well.
  r->items.push_back(item);
  return item == r->failOn ? 77 : 0;
}

TEST_F(StackTest, ReleaseCallbackStopsAtTheFirstFailure) {
  TbStackPush(&stack_, Item(1));
  TbStackMark(&stack_);
  for (intptr_t i = 2; i <= 5; ++i) TbStackPush(&stack_, Item(i));
  Released r{{}, Item(4)};
  // Items go from the top down: 5 is released, 4 returns 77 and ends the release, and that code is
  // handed to the caller. Items 1, 2 and 3 remain.
  EXPECT_EQ(TbStackReleaseToMark(&stack_, &r, ReleaseProc), 77);
  EXPECT_EQ(r.items, (std::vector<void*>{Item(5), Item(4)}));
  EXPECT_EQ(stack_.count, 3) << "the failing item is gone, the ones below it stay";
  EXPECT_EQ(TbStackPop(&stack_), Item(3));
  EXPECT_EQ(TbStackReleaseToMark(&stack_, nullptr, nullptr), 0x10000) << "the mark was used up";
}

}  // namespace
