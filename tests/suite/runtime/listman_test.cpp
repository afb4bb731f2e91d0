/*
 * Checks lists and property lists that each live in one handle-memory block, both through their
 * calls and by reading the raw words of the block. A list block starts with its used size, element
 * count and table offset, and the table holds one offset more than there are elements, so that
 * each element ends where the next begins. Property lists add a table of ids. Two long tests apply
 * seeded random changes to a block and to a standard container side by side and compare them after
 * each step. Expected failures are matched against the error numbers collected by the fixture's
 * recorder, which Take empties.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "suite/runtime/listman.h"
#include "tests/suite/runtime/recorder.h"

namespace {

using Lists = FreshHandleMemory;

// Builds the value from single bytes, lowest first, because tables may start at odd offsets such
// as 19 or 22, where reading a whole word directly would be misaligned. Locks anew on each call,
// so it stays right after a change has moved the block.
uint32_t Word(HmHandle h, uint32_t offset) {
  const uint8_t* p = static_cast<const uint8_t*>(HmLock(h, 2)) + offset;
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Does no range check: offset plus n must lie within the block.
std::string Bytes(HmHandle h, uint32_t offset, uint32_t n) {
  return std::string(static_cast<const char*>(HmLock(h, 2)) + offset, n);
}

// Asks for the size first, since LmGetItem answers -1 for an empty element. An empty element and a
// failed lookup both come back as an empty string, so use it where the element is known to exist.
std::string Item(LmList list, LONG index) {
  LONG n = LmGetItemSize(list, index);
  if (n <= 0) return std::string();
  std::string s(size_t(n), '\0');
  EXPECT_EQ(LmGetItem(list, index, s.data(), n), n);
  return s;
}

LONG Append(LmList list, const std::string& s) { return LmAppend(list, s.data(), LONG(s.size())); }

// Checks the block against the layout every list keeps and against a model
// of its elements.
void ExpectList(LmList list, const std::vector<std::string>& model) {
  // The used size must equal the block's size, so no slack is left at the end. The data may start
  // right after the table or one word later, because removing an element can leave its table word
  // unused.
  uint32_t used = Word(list, 0), count = Word(list, 4), table = Word(list, 8);
  ASSERT_EQ(used, HmGetSize(list));
  ASSERT_EQ(count, model.size());
  uint32_t e0 = Word(list, table);
  uint32_t tableEnd = table + 4 * (count + 1);
  EXPECT_TRUE(e0 == tableEnd || e0 == tableEnd + 4) << "at most one spare word";
  // Walks the data with a running offset, which proves that the elements lie in index order
  // without gaps. For "ab" and "cde" starting at 24 the table must read 24, 26, 29.
  uint32_t at = e0;
  for (uint32_t i = 0; i < count; ++i) {
    ASSERT_EQ(Word(list, table + 4 * i), at) << "element " << i;
    EXPECT_EQ(Bytes(list, at, uint32_t(model[i].size())), model[i]) << "element " << i;
    at += uint32_t(model[i].size());
  }
  EXPECT_EQ(Word(list, table + 4 * count), at);
  EXPECT_EQ(at, used);
}

// A new list is 12 header bytes plus one offset, 16 in all. Appending "ab" adds a table word and
// two data bytes: the table fills 12 to 19, the data start at 20 and end at 22.
TEST_F(Lists, NewListAndFirstElementLayout) {
  LmList list = LmCreateList();
  ASSERT_NE(list, 0u);
  EXPECT_EQ(HmGetSize(list), 16u);
  EXPECT_EQ(Word(list, 0), 16u);
  EXPECT_EQ(Word(list, 4), 0u);
  EXPECT_EQ(Word(list, 8), 12u);
  EXPECT_EQ(Word(list, 12), 16u);

  EXPECT_EQ(Append(list, "ab"), 1);
  EXPECT_EQ(HmGetSize(list), 22u);
  EXPECT_EQ(Word(list, 0), 22u);
  EXPECT_EQ(Word(list, 4), 1u);
  EXPECT_EQ(Word(list, 8), 12u);
  EXPECT_EQ(Word(list, 12), 20u);
  EXPECT_EQ(Word(list, 16), 22u);
  EXPECT_EQ(Bytes(list, 20, 2), "ab");

  // Taking it out leaves a spare word, which the next append uses.
  EXPECT_EQ(LmRemoveFirst(list, nullptr, 0), 0);
  EXPECT_EQ(Word(list, 0), 20u);
  EXPECT_EQ(Word(list, 4), 0u);
  EXPECT_EQ(Word(list, 12), 20u);
  EXPECT_EQ(HmGetSize(list), 20u);
  // With the table word already there, only the three data bytes are added: 20 becomes 23 and the
  // data still start at 20.
  EXPECT_EQ(Append(list, "xyz"), 1);
  EXPECT_EQ(HmGetSize(list), 23u);
  EXPECT_EQ(Word(list, 12), 20u);
  EXPECT_EQ(Word(list, 16), 23u);
  LmDestroyList(list);
}

// The fixed seed makes each run repeat the same changes, so a failing step can be reproduced.
// Every branch changes the list, checks the call's result and applies the same change to the
// model.
TEST_F(Lists, SeededChangesMatchAModel) {
  std::mt19937 rng(20240611);
  LmList list = LmCreateList();
  std::vector<std::string> model;
  // Lengths run from 0 to maxLen inclusive, so empty strings do occur; the branches whose call
  // does not take empty data skip them.
  auto text = [&](int maxLen) {
    std::string s(rng() % (maxLen + 1), '\0');
    for (char& c : s) c = char('a' + rng() % 26);
    return s;
  };
  for (int step = 0; step < 1500; ++step) {
    LONG n = LONG(model.size());
    // Reaches up to n + 1, one beyond the append position, so that inserts are also tried past the
    // end. There they act as an append, which the model copies by limiting the position to n.
    // Removing, replacing and clearing need an existing element and are skipped instead.
    LONG at = n ? LONG(rng() % (n + 2)) : 0;
    std::string s = text(9);
    switch (rng() % 9) {
      case 0:
        if (s.empty()) break;
        ASSERT_EQ(Append(list, s), n + 1);
        model.push_back(s);
        break;
      case 1:
        if (s.empty()) break;
        ASSERT_EQ(LmInsertAt(list, at, s.data(), LONG(s.size())), n + 1);
        model.insert(model.begin() + std::min<LONG>(at, n), s);
        break;
      case 2:
        // Unlike LmInsertAt, this call accepts empty data and answers 0 rather than the new count.
        ASSERT_EQ(LmInsertAtOrEmpty(list, at, s.data(), LONG(s.size())), 0);
        model.insert(model.begin() + std::min<LONG>(at, n), s);
        break;
      case 3:
        if (at >= n) break;
        ASSERT_EQ(LmRemoveAt(list, at, nullptr, 0), n - 1);
        model.erase(model.begin() + at);
        break;
      case 4: {
        if (s.empty()) break;
        // Goes up to n + 2. With n = 2 and k = 4 the list grows to five elements, of which 2 and 3
        // are empty; the resize below does the same to the model.
        LONG k = LONG(rng() % (n + 3));
        ASSERT_EQ(LmSetItem(list, k, s.data(), LONG(s.size())), 0);
        if (k >= n) model.resize(size_t(k) + 1);
        model[size_t(k)] = s;
        break;
      }
      case 5:
        if (at >= n) break;
        ASSERT_EQ(LmReplaceAt(list, at, s.data(), LONG(s.size())), n);
        model[size_t(at)] = s;
        break;
      case 6:
        if (at >= n) break;
        ASSERT_EQ(LmClearItem(list, at, nullptr, 0), n);
        model[size_t(at)].clear();
        break;
      case 7: {
        if (s.empty()) break;
        // The first empty element is filled and its index returned; if there is none, the element
        // is appended and gets index n.
        LONG expected = n;
        for (LONG i = 0; i < n; ++i)
          if (model[size_t(i)].empty()) {
            expected = i;
            break;
          }
        ASSERT_EQ(LmAddToFirstEmpty(list, s.data(), LONG(s.size())), expected);
        if (expected == n) model.push_back(s);
        else model[size_t(expected)] = s;
        break;
      }
      case 8:
        // Cuts a long list back to five elements, which keeps the steps short and tests many
        // removals from the end in a row.
        if (n > 40) {
          while (LmGetCount(list) > 5) LmRemoveLast(list, nullptr, 0);
          model.resize(5);
        }
        break;
    }
    ExpectList(list, model);
    // A fatal assertion inside ExpectList only leaves that helper, so without this check the loop
    // would go on with a list that no longer matches.
    if (HasFatalFailure()) return;
  }
  EXPECT_TRUE(recorder.reports.empty());
  LmDestroyList(list);
}

// Appending many at once gives the block one-by-one appends give, from a
// list with a spare word and from one without, and keeps a caller header.
TEST_F(Lists, AppendingManyMatchesAppendingOneByOne) {
  for (int before : {0, 1, 2, 3}) {
    SCOPED_TRACE(before);
    LmList list = LmCreateList();
    std::vector<std::string> model;
    for (int i = 0; i < before; ++i) {
      model.push_back("old" + std::to_string(i));
      Append(list, model.back());
    }
    const char records[] = "aaaabbbbcccc";
    // Takes the size of one record, then the number of records: 3 times 4 bytes, so the literal's
    // closing zero byte is not stored. The result is the new element count.
    EXPECT_EQ(LmAppendMany(list, records, 4, 3), LONG(before + 3));
    for (const char* r : {"aaaa", "bbbb", "cccc"}) model.push_back(r);
    ExpectList(list, model);
    // A count of 0 is no error and returns the unchanged element count, whereas a record size of 0
    // further down is refused with -1.
    EXPECT_EQ(LmAppendMany(list, records, 4, 0), LONG(before + 3));
    Append(list, "after");
    model.push_back("after");
    ExpectList(list, model);
    LmDestroyList(list);
  }
  LmList withHeader = LmCreateListWithHeader(20);
  std::memcpy(static_cast<char*>(HmLock(withHeader, 2)) + 12, "HEADERS!", 8);
  EXPECT_EQ(LmAppendMany(withHeader, "xyxy", 2, 2), 2);
  EXPECT_EQ(Bytes(withHeader, 12, 8), "HEADERS!");
  EXPECT_EQ(Item(withHeader, 1), "xy");
  EXPECT_EQ(LmAppendMany(withHeader, "x", 0, 1), -1);
  LmDestroyList(withHeader);
}

TEST_F(Lists, SettingPastTheEndAddsEmptyElements) {
  LmList list = LmCreateList();
  // Index 3 in an empty list creates elements 0 to 2 as empty ones. Such an element has size 0,
  // yet copying from it gives -1, so a caller can't treat -1 as proof that the index is out of
  // range.
  EXPECT_EQ(LmSetItem(list, 3, "q", 1), 0);
  EXPECT_EQ(LmGetCount(list), 4);
  for (LONG i = 0; i < 3; ++i) {
    EXPECT_FALSE(LmItemHasData(list, i));
    EXPECT_EQ(LmGetItemSize(list, i), 0);
  }
  EXPECT_TRUE(LmItemHasData(list, 3));
  ExpectList(list, {"", "", "", "q"});
  char c;
  EXPECT_EQ(LmGetItem(list, 1, &c, 1), -1);  // an empty element
  EXPECT_EQ(LmAddToFirstEmpty(list, "r", 1), 0);
  ExpectList(list, {"r", "", "", "q"});
  LmDestroyList(list);
}

TEST_F(Lists, CopyingOut) {
  LmList list = LmCreateList();
  Append(list, "first");
  Append(list, "second");
  Append(list, "third");
  char buf[16] = {};
  // Copies at most the buffer's length and returns the number of bytes copied. No terminator is
  // added, so the buffer is zeroed before each string comparison.
  EXPECT_EQ(LmGetItem(list, 1, buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "sec");
  EXPECT_EQ(LmGetItem(list, 1, buf, 0), 0);
  std::memset(buf, 0, sizeof buf);
  EXPECT_EQ(LmGetLast(list, buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "third");
  std::memset(buf, 0, sizeof buf);
  // The removing calls return the number of elements left, not the bytes copied. Here both happen
  // to be 2; the next removal copies the five bytes of "third" and returns 1.
  EXPECT_EQ(LmRemoveFirst(list, buf, 2), 2);
  EXPECT_STREQ(buf, "fi");
  std::memset(buf, 0, sizeof buf);
  EXPECT_EQ(LmRemoveLast(list, buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "third");
  std::memset(buf, 0, sizeof buf);
  // Clearing empties the element but keeps its place, so the count stays 1.
  EXPECT_EQ(LmClearItem(list, 0, buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "second");
  ExpectList(list, {""});
  EXPECT_EQ(LmInsertFirst(list, "zero", 4), 2);
  ExpectList(list, {"zero", ""});
  LmDestroyList(list);
}

TEST_F(Lists, FailuresAndTheirReports) {
  LmList list = LmCreateList();
  Append(list, "a");
  LmList emptyList = LmCreateList();
  char buf[4];
  struct Case {
    const char* what;
    LONG result;
    LONG expected;
    std::vector<int> errors;
  };
  // The calls run while this array is being initialised, and braces guarantee left-to-right order.
  // By the time the loop below starts, all reports are recorded in the order of the entries, so a
  // new case can go anywhere in the array.
  const Case cases[] = {
      {"append of nothing", LmAppend(list, "x", 0), -1, {}},
      {"get out of range", LmGetItem(list, 5, buf, 4), -1, {}},
      {"get negative index", LmGetItem(list, -1, buf, 4), -1, {}},
      {"get from null list", LmGetItem(0, 0, buf, 4), -1, {5002}},
      {"get into null buffer", LmGetItem(list, 0, nullptr, 4), -1, {5002}},
      {"size out of range", LmGetItemSize(list, 1), -1, {}},
      {"size of null list", LmGetItemSize(0, 0), -1, {5002}},
      {"has data of null list", LmItemHasData(0, 0), 0, {5002}},
      {"remove out of range", LmRemoveAt(list, 1, nullptr, 0), -1, {5002}},
      {"replace out of range", LmReplaceAt(list, 1, "x", 1), -1, {5002}},
      {"clear out of range", LmClearItem(list, -1, nullptr, 0), -1, {5002}},
      {"remove from empty list", LmRemoveFirst(emptyList, nullptr, 0), -1, {}},
      {"last of empty list", LmGetLast(emptyList, buf, 4), -1, {5003}},
      {"first empty of null list", LmAddToFirstEmpty(0, "x", 1), -1, {5002}},
      {"first empty, nothing to store", LmAddToFirstEmpty(list, "x", 0), 0, {}},
      {"count of a freed handle", LmGetCount(0x3FFFF), -1, {1001}},
      {"negative insert length", LmInsertAtOrEmpty(list, 0, "x", -1), -1, {}},
      {"header offset below 12", LONG(LmCreateListWithHeader(8)), 0, {5002}},
  };
  // The cases above ran in order; match their reports one by one.
  size_t next = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.result, c.expected);
    for (int e : c.errors) {
      // Stops the test before reading past the recorded reports when an expected one is absent.
      ASSERT_LT(next, recorder.reports.size());
      EXPECT_EQ(recorder.reports[next].error, e);
      EXPECT_EQ(recorder.reports[next].module, "listman.cpp");
      EXPECT_FALSE(recorder.reports[next].hadMessage);
      EXPECT_FALSE(recorder.reports[next].flag);
      ++next;
    }
  }
  // Also catches surplus reports, for example from a case that is expected to fail silently.
  EXPECT_EQ(next, recorder.reports.size());
  ExpectList(list, {"a"});
  LmDestroyList(list);
  LmDestroyList(emptyList);
  LmDestroyList(0);
}

// Refuses without counting, so the retry after a refused request fails too.
BOOL RefuseAll(size_t) { return FALSE; }

TEST_F(Lists, AFailedResizeLeavesTheListAsItWas) {
  LmList list = LmCreateList();
  Append(list, "keep");
  Append(list, "these");
  HmSetAllocHook(RefuseAll);
  std::string big(200, 'x');
  EXPECT_EQ(Append(list, big), -1);
  EXPECT_EQ(LmInsertAt(list, 0, big.data(), 200), -1);
  // Would have to add seven empty elements before storing at index 9. None of them may remain
  // after the failure, which the comparison with the two original elements confirms.
  EXPECT_EQ(LmSetItem(list, 9, big.data(), 200), -1);
  EXPECT_EQ(LmReplaceAt(list, 1, big.data(), 200), -1);
  // One report for each failed resize. Creating and duplicating need a new block instead and
  // report 1000 further down.
  EXPECT_EQ(recorder.Take(), (std::vector<int>{1002, 1002, 1002, 1002}));
  ExpectList(list, {"keep", "these"});
  // Shrinking needs no memory.
  EXPECT_EQ(LmRemoveAt(list, 0, nullptr, 0), 1);
  ExpectList(list, {"these"});
  EXPECT_EQ(LmCreateList(), 0u);
  EXPECT_EQ(LmDuplicate(list), 0u);
  EXPECT_EQ(recorder.Take(), (std::vector<int>{1000, 1000}));
  HmSetAllocHook(nullptr);
  LmDestroyList(list);
}

TEST_F(Lists, ABrokenHeaderIsRefused) {
  LmList list = LmCreateList();
  Append(list, "abc");
  // Writes into the block directly. The pointer stays usable for the later edits because the calls
  // in between are refused and leave the block where it is.
  uint8_t* p = static_cast<uint8_t*>(HmLock(list, 2));
  // The low byte of the count. 200 elements would need a table of 201 offsets, 804 bytes, in a
  // block of 23.
  p[4] = 200;  // a count the block cannot hold
  EXPECT_EQ(LmGetCount(list), -1);
  EXPECT_EQ(Append(list, "d"), -1);
  EXPECT_EQ(recorder.Take(), (std::vector<int>{5001, 5001}));
  p[4] = 1;
  // The low byte of element 0's offset: 240, while the used size is 23. The value put back below
  // is 20, just after the 12 header bytes and two table words.
  p[12] = 0xF0;  // element 0 starting past the end
  EXPECT_EQ(LmGetItemSize(list, 0), -1);
  EXPECT_EQ(recorder.Take(), std::vector<int>{5001});
  p[12] = 20;
  EXPECT_EQ(LmGetItemSize(list, 0), 3);
  LmDestroyList(list);
}

TEST_F(Lists, CallerHeaderStaysIntact) {
  // The argument is the offset at which the table starts, so bytes 12 to 19 belong to the caller.
  // Inserting, padding and removing move the table's contents and the data but must leave those
  // bytes alone.
  LmList list = LmCreateListWithHeader(20);
  ASSERT_NE(list, 0u);
  EXPECT_EQ(Word(list, 0), 24u);
  EXPECT_EQ(Word(list, 8), 20u);
  EXPECT_EQ(Word(list, 20), 24u);
  std::memcpy(static_cast<char*>(HmLock(list, 2)) + 12, "HEADER!!", 8);
  Append(list, "one");
  LmInsertAt(list, 0, "zero", 4);
  LmSetItem(list, 4, "four", 4);
  LmRemoveAt(list, 1, nullptr, 0);
  ExpectList(list, {"zero", "", "", "four"});
  EXPECT_EQ(Bytes(list, 12, 8), "HEADER!!");
  LmDestroyList(list);
}

TEST_F(Lists, Searching) {
  LmList list = LmCreateList();
  Append(list, "apple");
  Append(list, "apricot");
  Append(list, "ap");
  Append(list, "grape");
  Append(list, "apple");
  // The start index is itself searched, and the whole element must be equal: "app" does not find
  // "apple".
  EXPECT_EQ(LmFindExact(list, 0, "apple", 5), 0);
  EXPECT_EQ(LmFindExact(list, 1, "apple", 5), 4);
  EXPECT_EQ(LmFindExact(list, 0, "app", 3), -1);
  EXPECT_EQ(LmFindExact(list, 0, nullptr, 5), -1);
  // Bytes 1 and 2 of "xpr": only "apricot" has them.
  EXPECT_EQ(LmFindBytes(list, 0, "xpr", 3, 1, 2), 1);
  // "ap" is too short for bytes 0 to 2.
  EXPECT_EQ(LmFindBytes(list, 0, "apx", 3, 0, 2), 0);
  // The last two arguments work as an offset and a length. With 0 and 2 only "ap" is compared and
  // the "x" is ignored, so the two-byte element at index 2 matches.
  EXPECT_EQ(LmFindBytes(list, 2, "apx", 3, 0, 2), 2);
  EXPECT_EQ(LmFindBytes(list, 2, "apX", 3, 0, 3), -1);
  EXPECT_EQ(LmFindBytes(list, 0, "ra", 2, 1, 2), -1);  // record too short for its range
  EXPECT_EQ(LmFindBytes(list, 0, nullptr, 2, 0, 1), -1);
  LmDestroyList(list);
}

// The enumeration passes user through unchanged; here it carries the address of the vector to
// fill. An element is recorded before the decision to stop, so "stop" itself shows up in the
// result.
BOOL CollectUntilStop(void* data, LONG length, LONG index, LPARAM user) {
  auto* seen = reinterpret_cast<std::vector<std::string>*>(user);
  std::string s(static_cast<const char*>(data), size_t(length));
  seen->push_back(std::to_string(index) + ":" + s);
  return s != "stop";
}

TEST_F(Lists, EnumerationAndClearingUnlisted) {
  LmList list = LmCreateList();
  for (const char* s : {"a", "b", "c", "d", "e"}) Append(list, s);
  LmClearItem(list, 1, nullptr, 0);
  std::vector<std::string> seen;
  // The empty element 1 is not passed to the callback, yet the result is 5, the full element
  // count.
  EXPECT_EQ(LmEnumerate(list, CollectUntilStop, LPARAM(&seen)), 5);
  EXPECT_EQ(seen, (std::vector<std::string>{"0:a", "2:c", "3:d", "4:e"}));

  LmList keep = LmCreateList();
  // The second list holds element indexes as 4-byte numbers, in any order. Elements 3 and 0 keep
  // their data and the others are emptied, not removed, so the indexes stay valid and the count
  // remains 5.
  for (uint32_t i : {3u, 0u}) LmAppend(keep, &i, 4);
  Append(keep, "x");  // shorter than a word: names no index
  EXPECT_EQ(LmClearUnlisted(list, keep), 5);
  ExpectList(list, {"a", "", "", "d", ""});

  LmReplaceAt(list, 0, "stop", 4);
  seen.clear();
  EXPECT_EQ(LmEnumerate(list, CollectUntilStop, LPARAM(&seen)), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"0:stop"}));
  LmDestroyList(keep);
  LmDestroyList(list);
}

TEST_F(Lists, AddressesInALockedBlock) {
  LmList list = LmCreateList();
  Append(list, "ab");
  Append(list, "cde");
  // The calls below work on this address instead of the handle, so it must be used before any
  // change that could move the block.
  void* locked = HmLock(list, 2);
  // Starts at an impossible value to show that the length is written both on success and, as 0, on
  // failure.
  LONG len = -5;
  char* p = static_cast<char*>(LmItemAddress(locked, 1, &len));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(len, 3);
  EXPECT_EQ(std::string(p, 3), "cde");
  EXPECT_EQ(LmItemAddress(locked, 2, &len), nullptr);
  EXPECT_EQ(len, 0);
  EXPECT_EQ(recorder.Take(), std::vector<int>{5002});
  EXPECT_EQ(LmLockedCount(locked), 2);
  EXPECT_EQ(LmLockedUsed(locked), LONG(HmGetSize(list)));
  LmDestroyList(list);
}

TEST_F(Lists, DuplicateCopiesTheWholeBlock) {
  LmList list = LmCreateList();
  Append(list, "one");
  Append(list, "two");
  LmList copy = LmDuplicate(list);
  ASSERT_NE(copy, 0u);
  // The blocks can be equal byte for byte because the tables hold offsets from the block's start,
  // not addresses.
  EXPECT_EQ(Bytes(copy, 0, HmGetSize(copy)), Bytes(list, 0, HmGetSize(list)));
  LmRemoveAt(list, 0, nullptr, 0);
  ExpectList(copy, {"one", "two"});
  LmDestroyList(copy);
  LmDestroyList(list);
}

// --- Record arrays ----------------------------------------------------------

std::vector<uint32_t> Records(LmList list, LONG index, LONG header) {
  std::string s = Item(list, index);
  std::vector<uint32_t> out;
  for (size_t at = size_t(header); at + 4 <= s.size(); at += 4) {
    uint32_t v;
    std::memcpy(&v, s.data() + at, 4);
    out.push_back(v);
  }
  return out;
}

TEST_F(Lists, RecordArraysInsideAnElement) {
  LmList list = LmCreateList();
  uint32_t two[] = {11, 22};
  LmAppend(list, two, 8);
  uint32_t r = 99;
  // Position 5 lies past the two existing records, so records 2 to 4 are added as zeros: six
  // records of 4 bytes make 24.
  EXPECT_EQ(LmSubInsert(list, 0, 5, &r, 4, 0), 0);
  EXPECT_EQ(LmGetItemSize(list, 0), 24);
  EXPECT_EQ(Records(list, 0, 0), (std::vector<uint32_t>{11, 22, 0, 0, 0, 99}));
  // Mind the argument order: LmSubCount takes the header length before the record size, while the
  // inserting and removing calls take the record size first.
  EXPECT_EQ(LmSubCount(list, 0, 0, 4), 6);
  r = 7;
  EXPECT_EQ(LmSubInsert(list, 0, 1, &r, 4, 0), 0);
  r = 8;
  // Position -1 means the end: here it appends, and in LmSubRemove it takes the last record away.
  EXPECT_EQ(LmSubInsert(list, 0, -1, &r, 4, 0), 0);
  EXPECT_EQ(Records(list, 0, 0), (std::vector<uint32_t>{11, 7, 22, 0, 0, 0, 99, 8}));
  EXPECT_EQ(LmSubRemove(list, 0, 0, 4, 0), 0);
  EXPECT_EQ(LmSubRemove(list, 0, -1, 4, 0), 0);
  EXPECT_EQ(Records(list, 0, 0), (std::vector<uint32_t>{7, 22, 0, 0, 0, 99}));
  // Six records are left, so position 6 is one past the last.
  EXPECT_EQ(LmSubRemove(list, 0, 6, 4, 0), -1);

  // An element with a 2-byte header keeps it through the changes.
  std::string withHeader("HD", 2);
  uint32_t v = 5;
  withHeader.append(reinterpret_cast<const char*>(&v), 4);
  Append(list, withHeader);
  r = 4;
  EXPECT_EQ(LmSubInsert(list, 1, 0, &r, 4, 2), 0);
  EXPECT_EQ(Item(list, 1).substr(0, 2), "HD");
  EXPECT_EQ(Records(list, 1, 2), (std::vector<uint32_t>{4, 5}));
  EXPECT_EQ(LmSubRemove(list, 1, 0, 4, 2), 0);
  EXPECT_EQ(LmSubRemove(list, 1, 0, 4, 2), 0);
  // With a header, an element without records still has data and counts 0 records. Without a
  // header it becomes empty, and counting then gives -1.
  EXPECT_EQ(Item(list, 1), "HD");
  EXPECT_EQ(LmSubCount(list, 1, 2, 4), 0);

  // Removing the only record of a header-less element empties it.
  uint32_t one = 1;
  Append(list, std::string(reinterpret_cast<const char*>(&one), 4));
  EXPECT_EQ(LmSubRemove(list, 2, 0, 4, 0), 0);
  EXPECT_FALSE(LmItemHasData(list, 2));
  EXPECT_EQ(LmSubCount(list, 2, 0, 4), -1);

  EXPECT_EQ(LmSubCount(list, 9, 0, 4), -1);
  EXPECT_EQ(LmSubCount(list, 0, 0, 0), -1);
  EXPECT_TRUE(recorder.reports.empty());
  EXPECT_EQ(LmSubCount(list, 1, 3, 4), -1);  // shorter than its header
  EXPECT_EQ(recorder.Take(), std::vector<int>{5001});
  LmDestroyList(list);
}

TEST_F(Lists, RecordCopyLivesUntilTheNextCall) {
  LmList list = LmCreateList();
  uint32_t recs[] = {0xAAAA, 1, 2, 3};
  LmAppend(list, recs, 16);
  LONG count = 0;
  // The arguments after the count are record size and header length: 16 bytes less a 4-byte header
  // leave three records.
  auto* copy = static_cast<uint32_t*>(LmSubGetCopy(list, 0, &count, 4, 4));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(copy[0], 1u);
  EXPECT_EQ(copy[2], 3u);
  LmSetItem(list, 0, recs, 4);  // the copy is independent of the list
  EXPECT_EQ(copy[1], 2u);
  // Only the header is left, so there is nothing to copy and the count is 0; for an index that
  // does not exist it is -1. From here on the earlier copy must not be read any more.
  EXPECT_EQ(LmSubGetCopy(list, 0, &count, 4, 4), nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(LmSubGetCopy(list, 3, &count, 4, 4), nullptr);
  EXPECT_EQ(count, -1);
  // A copy made before a shut-down of the handle memory is not freed twice:
  // its handle belongs to someone else by then.
  LmSetItem(list, 0, recs, 16);
  ASSERT_NE(LmSubGetCopy(list, 0, &count, 4, 4), nullptr);
  HmExit();
  HmInit();
  // Handle numbers start over after the restart, so this block can get a number used before it.
  // The next copy must not release it, which the lock below checks.
  HmHandle other = HmAlloc(1, 0, 4);
  LmList fresh = LmCreateList();
  LmAppend(fresh, recs, 8);
  ASSERT_NE(LmSubGetCopy(fresh, 0, &count, 4, 0), nullptr);
  EXPECT_EQ(count, 2);
  EXPECT_NE(HmLock(other, 2), nullptr);
  EXPECT_EQ(LmSubGetCopy(0x1234, 0, &count, 4, 0), nullptr);
  recorder.Take();
}

// --- Property lists ---------------------------------------------------------

std::vector<DWORD> Order(LmPropList props) {
  std::vector<DWORD> ids;
  void* locked = HmLock(props, 2);
  DWORD id;
  LONG size;
  for (LONG i = 0; LmPropAt(locked, i, &id, &size); ++i) ids.push_back(id);
  return ids;
}

// Reads the ids as stored, through the table offset in word 12. They ascend in memory while
// positions count down from the highest id, so the id at position i is entry count - 1 - i.
std::vector<DWORD> IdTableInMemory(LmPropList props) {
  std::vector<DWORD> ids;
  uint32_t count = Word(props, 4), at = Word(props, 12);
  for (uint32_t i = 0; i < count; ++i) ids.push_back(Word(props, at + 4 * i));
  return ids;
}

TEST_F(Lists, PropertyOrderAndLayout) {
  // The fixed header takes 16 bytes and the caller's 6 follow, so the offset table starts at 22
  // and its single entry points to 26.
  LmPropList props = LmCreatePropList(6);
  ASSERT_NE(props, 0u);
  EXPECT_EQ(Word(props, 0), 26u);
  EXPECT_EQ(Word(props, 4), 0u);
  EXPECT_EQ(Word(props, 8), 22u);
  EXPECT_EQ(Word(props, 12), 26u);
  EXPECT_EQ(Word(props, 22), 26u);
  std::memcpy(static_cast<char*>(HmLock(props, 2)) + 16, "header", 6);

  EXPECT_EQ(LmSetProp(props, 5, "five", 4), 0);
  EXPECT_EQ(LmSetProp(props, 9, "nine", 4), 0);
  EXPECT_EQ(LmSetProp(props, 7, "seven", 5), 0);
  EXPECT_EQ(Order(props), (std::vector<DWORD>{9, 7, 5}));
  EXPECT_EQ(IdTableInMemory(props), (std::vector<DWORD>{5, 7, 9}));
  // Offset table of 4 entries at 22, 3 ids after it, then the data in order.
  EXPECT_EQ(Word(props, 12), 22u + 16);
  EXPECT_EQ(Word(props, 22), 22u + 16 + 12);
  EXPECT_EQ(Bytes(props, 50, 13), "nineseven" "five");
  EXPECT_EQ(HmGetSize(props), 63u);

  EXPECT_EQ(LmSetProp(props, 7, nullptr, 0), 0);
  EXPECT_EQ(Order(props), (std::vector<DWORD>{9, 5}));
  EXPECT_EQ(IdTableInMemory(props), (std::vector<DWORD>{5, 9}));
  // Removing 7 frees its five data bytes, one offset and one id: 63 - 5 - 8 = 50.
  EXPECT_EQ(HmGetSize(props), 63u - 5 - 8);
  EXPECT_EQ(LmSetProp(props, 7, nullptr, 0), 0);  // absent: nothing happens
  EXPECT_EQ(Bytes(props, 16, 6), "header");

  // Ids compare as unsigned numbers.
  LmSetProp(props, 0x80000000u, "top", 3);
  // As a signed number 0x80000000 would be negative and come last.
  EXPECT_EQ(Order(props), (std::vector<DWORD>{0x80000000u, 9, 5}));
  LmDestroyPropList(props);
}

TEST_F(Lists, PropertyValues) {
  LmPropList props = LmCreatePropList(0);
  DWORD value = 0xCAFEF00D;
  LmSetProp(props, 1, &value, 4);
  LmSetProp(props, 2, "ab", 2);
  EXPECT_EQ(LmGetPropDword(props, 1), 0xCAFEF00Du);
  // A property that is not exactly 4 bytes long reads as 0, just like an absent one, so use
  // LmHasProp where the difference matters.
  EXPECT_EQ(LmGetPropDword(props, 2), 0u);
  EXPECT_EQ(LmGetPropDword(props, 3), 0u);
  char buf[8] = {};
  // An absent property gives 0 bytes and no report; -1 is the answer to an invalid handle at the
  // end of this test.
  EXPECT_EQ(LmGetProp(props, 3, buf, 8), 0);
  EXPECT_EQ(LmGetProp(props, 2, buf, 1), 1);
  EXPECT_EQ(buf[0], 'a');
  // Without a buffer nothing is copied and the full size is returned.
  EXPECT_EQ(LmGetProp(props, 2, nullptr, 8), 2);
  EXPECT_EQ(LmGetPropSize(props, 2), 2);
  EXPECT_TRUE(LmHasProp(props, 2));
  EXPECT_FALSE(LmHasProp(props, 4));
  // A new size keeps the neighbours; null data keep the bytes.
  EXPECT_EQ(LmSetProp(props, 2, "abcdef", 6), 0);
  EXPECT_EQ(LmGetPropDword(props, 1), 0xCAFEF00Du);
  // Null data with a size above 0 only resizes: "abcdef" is cut to "abc". Removal depends on the
  // size being 0.
  EXPECT_EQ(LmSetProp(props, 2, nullptr, 3), 0);
  std::memset(buf, 0, sizeof buf);
  EXPECT_EQ(LmGetProp(props, 2, buf, 8), 3);
  EXPECT_STREQ(buf, "abc");
  // A new property without data reads zero.
  EXPECT_EQ(LmSetProp(props, 9, nullptr, 4), 0);
  EXPECT_EQ(LmGetPropDword(props, 9), 0u);
  void* locked = HmLock(props, 2);
  LONG size = 0;
  EXPECT_EQ(std::string(static_cast<char*>(LmFindProp(locked, 2, &size)), 3), "abc");
  EXPECT_EQ(size, 3);
  EXPECT_EQ(LmFindProp(locked, 5, &size), nullptr);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(LmLockedPropCount(locked), 3);
  EXPECT_EQ(LmLockedPropUsed(locked), LONG(HmGetSize(props)));
  EXPECT_EQ(LmGetProp(0x1234, 1, buf, 4), -1);
  EXPECT_EQ(recorder.Take(), std::vector<int>{1001});
  LmDestroyPropList(props);
}

// Records the property before asking to stop at id 4, so that one is still seen.
BOOL CollectProps(void* data, DWORD id, LONG size, LPARAM user) {
  auto* seen = reinterpret_cast<std::vector<std::string>*>(user);
  seen->push_back(std::to_string(id) + "=" + std::string(static_cast<const char*>(data), size_t(size)));
  return id != 4;
}

TEST_F(Lists, PropertyEnumerationRunsInDescendingOrder) {
  LmPropList props = LmCreatePropList(0);
  LmSetProp(props, 2, "b", 1);
  LmSetProp(props, 8, "h", 1);
  LmSetProp(props, 4, "d", 1);
  std::vector<std::string> seen;
  // Unlike LmEnumerate, which returned 0 in its stopped run, this gives the full count of 3
  // although the walk ended at the second property.
  EXPECT_EQ(LmEnumProps(props, CollectProps, LPARAM(&seen)), 3);
  EXPECT_EQ(seen, (std::vector<std::string>{"8=h", "4=d"}));
  LmDestroyPropList(props);
}

TEST_F(Lists, SeededPropertyChangesMatchAModel) {
  std::mt19937 rng(7);
  LmPropList props = LmCreatePropList(3);
  // The descending comparison makes the map run in the same order as the properties' data in the
  // block.
  std::map<DWORD, std::string, std::greater<DWORD>> model;
  for (int step = 0; step < 1500; ++step) {
    // 23 times 0x0B000000 is 0xFD000000, which still fits in 32 bits. Multiples from 12 up exceed
    // 0x80000000, so a signed comparison would put them in the wrong order.
    DWORD id = rng() % 24 * 0x0B000000u;  // spread over the unsigned range
    std::string s(rng() % 7, '\0');
    for (char& c : s) c = char('A' + rng() % 26);
    // One length in seven is 0 and removes the id, whether present or not, although the data
    // pointer is not null.
    ASSERT_EQ(LmSetProp(props, id, s.data(), LONG(s.size())), 0);
    if (s.empty()) model.erase(id);
    else model[id] = s;

    ASSERT_EQ(Word(props, 0), HmGetSize(props));
    uint32_t count = Word(props, 4), table = Word(props, 8), ids = Word(props, 12);
    ASSERT_EQ(count, model.size());
    // 16 fixed bytes plus a caller header of 3. The id table must follow the offsets directly: the
    // spare word a plain list may have is not allowed here.
    ASSERT_EQ(table, 19u);
    ASSERT_EQ(ids, table + 4 * (count + 1));
    uint32_t at = ids + 4 * count, i = 0;
    for (const auto& [key, value] : model) {
      ASSERT_EQ(Word(props, table + 4 * i), at);
      // The map starts with the highest id, which is stored last: with three properties, i = 0
      // belongs to id entry 2.
      ASSERT_EQ(Word(props, ids + 4 * (count - 1 - i)), key);
      ASSERT_EQ(Bytes(props, at, uint32_t(value.size())), value);
      at += uint32_t(value.size());
      ++i;
    }
    ASSERT_EQ(Word(props, table + 4 * count), at);
    ASSERT_EQ(at, HmGetSize(props));
  }
  EXPECT_TRUE(recorder.reports.empty());
  LmDestroyPropList(props);
}

}  // namespace
