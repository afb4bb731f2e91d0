/*
 * Checks CObArray's editing, its bounds handling and its storage in an archive. A table of edits
 * runs against fresh arrays of three leaves, and Values turns each result into plain numbers for
 * comparison. Arrays hold bare pointers and own nothing, so a TPool declared first in a test
 * deletes the leaves after the arrays are gone. The storage test writes a nested array to a memory
 * file and reads it back.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/mfc/memfile.h"
#include "platform/mfc/obarray.h"
#include "tests/platform/mfc/objfamily.h"

namespace {

// The leaves' values in array order; 0 for a null element.
std::vector<LONG> Values(const CObArray& a) {
  // The cast is unchecked, so the array may hold nothing but TLeaf objects and nulls.
  std::vector<LONG> v;
  for (INT_PTR i = 0; i < a.GetSize(); ++i) v.push_back(a[i] ? static_cast<TLeaf*>(a.GetAt(i))->value : 0);
  return v;
}

}  // namespace

TEST(CObArray, EditsKeepOrderAndBounds) {
  TPool pool;
  TLeaf* l[6];
  for (int i = 0; i < 6; ++i) l[i] = new TLeaf(i + 1, "");
  // Each edit starts from the values 1, 2, 3; l[4] carries 5 and l[5] carries 6. Inserting the
  // array into itself at 1 must give 1, then 1 2 3, then 2 3, so the source has to be read as it
  // was before the shift.
  struct Case {
    const char* what;
    std::function<void(CObArray&)> edit;
    std::vector<LONG> want;
  } cases[] = {
      {"grow with nulls", [&](CObArray& a) { a.SetSize(5); }, {1, 2, 3, 0, 0}},
      {"cut", [&](CObArray& a) { a.SetSize(1); }, {1}},
      {"negative size empties", [&](CObArray& a) { a.SetSize(-3); }, {}},
      {"insert in the middle", [&](CObArray& a) { a.InsertAt(1, l[4], 2); }, {1, 5, 5, 2, 3}},
      {"insert at the end", [&](CObArray& a) { a.InsertAt(3, l[4]); }, {1, 2, 3, 5}},
      {"insert past the end grows", [&](CObArray& a) { a.InsertAt(5, l[4]); }, {1, 2, 3, 0, 0, 5}},
      {"insert an array", [&](CObArray& a) {
         CObArray b;
         b.Add(l[4]);
         b.Add(l[5]);
         a.InsertAt(1, &b);
       }, {1, 5, 6, 2, 3}},
      {"insert itself", [&](CObArray& a) { a.InsertAt(1, &a); }, {1, 1, 2, 3, 2, 3}},
      {"append itself", [&](CObArray& a) { EXPECT_EQ(a.Append(a), 3); }, {1, 2, 3, 1, 2, 3}},
      {"remove clipped at the end", [&](CObArray& a) { a.RemoveAt(1, 10); }, {1}},
      {"remove outside does nothing", [&](CObArray& a) {
         a.RemoveAt(3);
         a.RemoveAt(-1);
       }, {1, 2, 3}},
      {"set outside does nothing", [&](CObArray& a) {
         a.SetAt(3, l[5]);
         a.SetAt(-1, l[5]);
         a.SetAt(0, l[5]);
       }, {6, 2, 3}},
      {"set past the end grows", [&](CObArray& a) { a.SetAtGrow(4, l[5]); }, {1, 2, 3, 0, 6}},
      {"element reference", [&](CObArray& a) {
         a.ElementAt(2) = l[3];
         a[0] = nullptr;
       }, {0, 2, 4}},
      {"remove all", [&](CObArray& a) { a.RemoveAll(); }, {}},
  };
  for (const Case& c : cases) {
    CObArray a;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(a.Add(l[i]), i);
    c.edit(a);
    EXPECT_EQ(Values(a), c.want) << c.what;
    EXPECT_EQ(a.GetUpperBound(), a.GetSize() - 1) << c.what;
  }
  // Six leaves were made and six must remain, after cuts, overwrites and every array's
  // destruction.
  EXPECT_EQ(TObj::Live().size(), 6u);  // the array deletes none of them
}

TEST(CObArray, OutsideReadsAndReferences) {
  CObArray a;
  a.Add(nullptr);
  EXPECT_EQ(a.GetAt(1), nullptr);
  EXPECT_EQ(a.GetAt(-1), nullptr);
  int thrown = 0;
  // With one element, -1 and 1 are the nearest indices outside. Reads there give null, but a
  // reference has nothing to refer to and throws.
  for (INT_PTR i : {(INT_PTR)-1, (INT_PTR)1}) {
    try {
      a.ElementAt(i) = nullptr;
    } catch (CNotSupportedException* e) {
      ++thrown;
      e->Delete();
    }
  }
  EXPECT_EQ(thrown, 2);
  int refused = 0;
  try {
    a.SetSize((INT_PTR)1 << 40);
  } catch (CMemoryException* e) {
    ++refused;
    e->Delete();
  }
  EXPECT_EQ(refused, 1);
  // A refused growth leaves the old contents as they were.
  EXPECT_EQ(a.GetSize(), 1);
}

TEST(CObArray, StoredAsAnObjectInsideAnother) {
  // The array is a stored class itself: an array of arrays comes back.
  TPool pool;
  CObArray inner;
  auto* leaf = new TLeaf(9, "nine");
  inner.Add(leaf);
  inner.Add(leaf);
  CMemFile m;
  {
    // The inner scope ends the archive, which flushes its buffer into the file before the rewind.
    CArchive ar(&m, CArchive::store);
    ar << &inner;
  }
  m.SeekToBegin();
  CArchive in(&m, CArchive::load);
  CObArray* back = nullptr;
  in >> back;
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->GetSize(), 2);
  // The leaf was added twice but stored once, so both slots must point to one object.
  EXPECT_EQ(back->GetAt(0), back->GetAt(1));
  EXPECT_EQ(static_cast<TLeaf*>(back->GetAt(0))->value, 9);
  // Frees the array alone; the loaded leaf is left to the pool.
  delete back;
}
