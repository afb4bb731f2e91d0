/*
 * Checks how object graphs pass through CArchive, both as exact bytes and as rebuilt objects.
 * Store captures what a storing archive writes. Load runs a reader over given bytes and reduces
 * the outcome to one number, so a test can compare it with an archive cause. The small builders
 * compose records by hand, which lets a test state the expected layout or feed in damaged input.
 * Classes and objects are numbered separately from zero within one archive, so the order of
 * records in a byte string decides what each index means.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "platform/mfc/archive.h"
#include "platform/mfc/memfile.h"
#include "platform/mfc/obarray.h"
#include "tests/platform/mfc/objfamily.h"

namespace {

// Lowest byte first whatever the host order, so Le32(7) gives 07 00 00 00 and -1 passed as
// 0xFFFFFFFF gives four FF bytes.
std::string Le32(DWORD v) { return std::string{(char)v, (char)(v >> 8), (char)(v >> 16), (char)(v >> 24)}; }

// The bytes a storing archive writes.
std::string Store(const std::function<void(CArchive&)>& f) {
  // The file is declared outside the archive's scope because the archive writes through it. Close
  // pushes out what is still buffered, so the length and contents read below are complete.
  CMemFile m;
  {
    CArchive ar(&m, CArchive::store);
    f(ar);
    ar.Close();
  }
  std::string s(m.GetLength(), 0);
  m.SeekToBegin();
  m.Read(s.data(), (UINT)s.size());
  return s;
}

// Runs a load over the bytes; the archive cause it throws, -1 when nothing,
// -2 for another exception.
int Load(const std::string& bytes, const std::function<void(CArchive&)>& f) {
  // Declared before the archive so that it is destroyed after it. Writing leaves the position at
  // the end, hence the SeekToBegin before the archive starts to read.
  CMemFile m;
  if (!bytes.empty()) m.Write(bytes.data(), (UINT)bytes.size());
  m.SeekToBegin();
  CArchive ar(&m, CArchive::load);
  try {
    // The handler for CArchiveException must come before the one for its base CException, or every
    // archive failure would be reported as -2. MFC exceptions are caught by pointer and released
    // with Delete, so the cause is copied out first.
    f(ar);
  } catch (CArchiveException* e) {
    int cause = e->m_cause;
    e->Delete();
    return cause;
  } catch (CException* e) {
    e->Delete();
    return -2;
  }
  return -1;
}

// A tag byte and what follows it.
std::string Tagged(char tag, const std::string& rest) {
  // Built by count and append, not from a C string, so a zero tag and zero bytes in the rest
  // survive.
  std::string s(1, tag);
  s.append(rest);
  return s;
}
// A class record of the object form: tag, schema, name.
std::string NewClass(WORD schema, const std::string& name) {
  // The schema takes two bytes, low byte first, and the name has a one-byte length and no
  // terminator. NewClass(1, "TLeaf") is 01 01 00 05 and then the five letters.
  std::string s{'\x01', (char)schema, (char)(schema >> 8), (char)name.size()};
  s.append(name);
  return s;
}
std::string ClassIndex(DWORD i) { return Tagged('\x02', Le32(i)); }
std::string ObjectIndex(DWORD i) { return Tagged('\x03', Le32(i)); }
// The length byte takes the tag's place, so Str("a") is 01 61 and Str("") is a single zero byte.
std::string Str(const std::string& s) { return Tagged((char)s.size(), s); }

}  // namespace

TEST(ArchiveObjects, StoredBytesFollowTheLayout) {
  TPool pool;
  auto* a = new TLeaf(7, "a");
  auto* b = new TLeaf(-1, "");
  CObArray top;
  top.Add(a);
  top.Add(a);
  top.Add(b);
  top.Add(nullptr);
  std::string got = Store([&](CArchive& ar) { top.Serialize(ar); });
  // Four elements: the first spells out its class and becomes object 0, the repeat is only a
  // reference to object 0, the second leaf reuses class 0 by index, and the null is one zero byte.
  // That makes 4 + 15 + 5 + 10 + 1 = 35 bytes.
  std::string want = Le32(4) + NewClass(1, "TLeaf") + Le32(7) + Str("a") + ObjectIndex(0) + ClassIndex(0) +
                     Le32(0xFFFFFFFF) + Str("") + std::string(1, '\0');
  EXPECT_EQ(got, want);
}

TEST(ArchiveObjects, RoundTripKeepsSharingNullsNestingAndLoops) {
  TPool pool;
  auto* shared = new TLeaf(5, "shared");
  auto* other = new TLeaf(6, "other");
  auto* outer = new TNode("outer");
  auto* inner = new TNode("inner");
  outer->children.Add(shared);
  outer->children.Add(nullptr);
  outer->children.Add(inner);
  inner->children.Add(shared);
  // This works only if an object gets its index before its contents are handled: inner is written
  // while outer is still unfinished, and must already be able to refer to it.
  inner->children.Add(outer);  // a loop back to the object being written
  CObArray top;
  top.Add(outer);
  top.Add(other);
  top.Add(shared);
  std::string bytes = Store([&](CArchive& ar) { top.Serialize(ar); });
  // Each class record and each object's data appear once.
  auto count = [&](const std::string& s) {
    int n = 0;
    // The search steps on by one byte after each hit, so overlapping matches would be counted too.
    for (size_t at = bytes.find(s); at != std::string::npos; at = bytes.find(s, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("TLeaf"), 1);
  EXPECT_EQ(count("TNode"), 1);
  EXPECT_EQ(count("shared"), 1);

  CObArray back;
  ASSERT_EQ(Load(bytes, [&](CArchive& ar) { back.Serialize(ar); }), -1);
  ASSERT_EQ(back.GetSize(), 3);
  auto* o = dynamic_cast<TNode*>(back[0]);
  auto* x = dynamic_cast<TLeaf*>(back[1]);
  auto* s = dynamic_cast<TLeaf*>(back[2]);
  ASSERT_TRUE(o && x && s);
  EXPECT_STREQ(o->name, "outer");
  EXPECT_EQ(x->value, 6);
  EXPECT_STREQ(x->name, "other");
  EXPECT_EQ(s->value, 5);
  ASSERT_EQ(o->children.GetSize(), 3);
  // Compares pointers, not values: the leaf under outer, the one under inner and the third
  // top-level element must be one object.
  EXPECT_EQ(o->children[0], s);
  EXPECT_EQ(o->children[1], nullptr);
  auto* i = dynamic_cast<TNode*>(o->children[2]);
  ASSERT_NE(i, nullptr);
  EXPECT_STREQ(i->name, "inner");
  ASSERT_EQ(i->children.GetSize(), 2);
  EXPECT_EQ(i->children[0], s);
  EXPECT_EQ(i->children[1], o);
  EXPECT_EQ(TObj::HalfMade(), 0);
  // 4 written, 4 read: nothing was made twice.
  EXPECT_EQ(TObj::Live().size(), 8u);
}

TEST(ArchiveObjects, ClassesAreMadeByName) {
  TPool pool;
  EXPECT_EQ(CRuntimeClass::FromName("TLeaf"), RUNTIME_CLASS(TLeaf));
  EXPECT_EQ(CRuntimeClass::FromName("TDynOnly"), RUNTIME_CLASS(TDynOnly));
  EXPECT_EQ(CRuntimeClass::FromName("CObArray"), RUNTIME_CLASS(CObArray));
  // The match is exact in case and length. CObject and TObj are real classes but have no entry
  // that can be made by name, so they are absent as well.
  for (LPCSTR absent : {"tleaf", "TLeaf ", "", "CObject", "TObj"}) EXPECT_EQ(CRuntimeClass::FromName(absent), nullptr) << absent;
  EXPECT_EQ(CRuntimeClass::FromName(nullptr), nullptr);
  CObject* p = CRuntimeClass::CreateObject("TNode");
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->IsKindOf(RUNTIME_CLASS(TNode)));
  EXPECT_TRUE(p->IsKindOf(RUNTIME_CLASS(TObj)));
  EXPECT_EQ(CRuntimeClass::CreateObject("TObj"), nullptr);
  // The flag is kept in the runtime class beside the number 3. The stored record carries only the
  // 3, as the versionable test below checks byte for byte.
  EXPECT_EQ(RUNTIME_CLASS(TVersioned)->m_wSchema, VERSIONABLE_SCHEMA | 3);
  EXPECT_TRUE(TLeaf().IsSerializable());
  EXPECT_FALSE(TDynOnly().IsSerializable());
}

TEST(ArchiveObjects, ClassPartsAloneRoundTrip) {
  std::string bytes = Store([](CArchive& ar) {
    ar.WriteClass(RUNTIME_CLASS(TLeaf));
    ar.WriteClass(RUNTIME_CLASS(TNode));
    ar.WriteClass(RUNTIME_CLASS(TLeaf));
  });
  EXPECT_EQ(bytes, NewClass(1, "TLeaf") + NewClass(2, "TNode") + ClassIndex(0));
  EXPECT_EQ(Load(bytes,
                 [](CArchive& ar) {
                   UINT schema = 0;
                   EXPECT_EQ(ar.ReadClass(nullptr, &schema), RUNTIME_CLASS(TLeaf));
                   EXPECT_EQ(schema, 1u);
                   EXPECT_EQ(ar.ReadClass(RUNTIME_CLASS(TObj), &schema), RUNTIME_CLASS(TNode));
                   EXPECT_EQ(schema, 2u);
                   // The third record is class index 0, which resolves to TLeaf. The base check
                   // therefore has to apply to classes reached by index as well as to newly named
                   // ones.
                   ar.ReadClass(RUNTIME_CLASS(TNode));  // a TLeaf: refused
                 }),
            CArchiveException::badClass);
}

TEST(ArchiveObjects, TypedReadsRefuseOtherClasses) {
  TPool pool;
  auto* leaf = new TLeaf(1, "l");
  std::string bytes = Store([&](CArchive& ar) { ar << leaf << leaf; });
  TLeaf* got = nullptr;
  EXPECT_EQ(Load(bytes, [&](CArchive& ar) { ar >> got; }), -1);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->value, 1);
  // A new object of the wrong class, and a reference to one.
  TNode* node = nullptr;
  EXPECT_EQ(Load(bytes, [&](CArchive& ar) { ar >> node; }), CArchiveException::badClass);
  EXPECT_EQ(Load(bytes,
                 [&](CArchive& ar) {
                   // Reading the leaf untyped first succeeds and makes it object 0. The next
                   // record is then a bare reference, so this covers the type check on an object
                   // that already exists.
                   CObject* first;
                   ar >> first;
                   ar >> node;
                 }),
            CArchiveException::badClass);
  EXPECT_EQ(node, nullptr);
  EXPECT_EQ(TObj::HalfMade(), 0);
}

TEST(ArchiveObjects, VersionableClassesSeeTheStoredSchema) {
  TPool pool;
  auto* v = new TVersioned;
  v->a = 10;
  v->b = 20;
  std::string bytes = Store([&](CArchive& ar) { ar << v; });
  ASSERT_EQ(bytes, NewClass(3, "TVersioned") + Le32(10) + Le32(20));
  struct Case {
    std::string bytes;
    UINT schema;
    LONG b;
  } cases[] = {
      {bytes, 3, 20},
      {NewClass(2, "TVersioned") + Le32(10), 2, 0},  // the older layout without b
  };
  // The second case ends right after a. It loads without an end-of-file error and leaves b at 0
  // only because the class sees schema 2 and does not try to read b.
  for (const Case& c : cases) {
    CObject* p = nullptr;
    ASSERT_EQ(Load(c.bytes, [&](CArchive& ar) { ar >> p; }), -1);
    auto* back = dynamic_cast<TVersioned*>(p);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->schemaSeen, c.schema);
    EXPECT_EQ(back->schemaAfter, (UINT)-1);  // answered once per object
    EXPECT_EQ(back->a, 10);
    EXPECT_EQ(back->b, c.b);
  }
  // Outside the reading of an object there is no schema to report, and the answer is the same -1
  // that a second call within one object gets.
  CMemFile m;
  CArchive idle(&m, CArchive::load);
  EXPECT_EQ(idle.GetObjectSchema(), (UINT)-1);
}

TEST(ArchiveObjects, HostileBytesAreRefused) {
  // Both prefixes are valid on their own terms. The node stops after its name, so each case that
  // uses it goes on with a child count; in those cases the node is object 0 and TNode is class 0.
  const std::string leaf = NewClass(1, "TLeaf") + Le32(1) + Str("x");
  const std::string node = NewClass(2, "TNode") + Str("n");
  struct Case {
    const char* what;
    std::string bytes;
    const CRuntimeClass* expected;
    // Strings with zero bytes are given an explicit length, since a plain literal would end at the
    // first zero. TDynOnly can be found by name yet is refused, so lookup alone is not enough. The
    // FF length byte is refused as a bad class although nothing follows it, so the refusal comes
    // before any longer name is read.
    int cause;
  } cases[] = {
      {"unknown class", NewClass(1, "TNope") + Le32(1), nullptr, CArchiveException::badClass},
      {"class not stored", NewClass(0xFFFF, "TDynOnly"), nullptr, CArchiveException::badClass},
      {"root class", NewClass(0xFFFF, "CObject"), nullptr, CArchiveException::badClass},
      {"wrong base", leaf, RUNTIME_CLASS(TNode), CArchiveException::badClass},
      {"schema mismatch", NewClass(2, "TLeaf") + Le32(1) + Str("x"), nullptr, CArchiveException::badSchema},
      {"empty class name", std::string("\x01\x01\x00\x00", 4), nullptr, CArchiveException::badClass},
      {"long class name form", std::string("\x01\x01\x00\xFF", 4), nullptr, CArchiveException::badClass},
      {"name with a zero", NewClass(1, std::string("TLeaf\0", 6)), nullptr, CArchiveException::badClass},
      {"class index before any class", ClassIndex(0), nullptr, CArchiveException::badIndex},
      {"object index before any object", ObjectIndex(0), nullptr, CArchiveException::badIndex},
      {"unknown tag", "\x09", nullptr, CArchiveException::badIndex},
      {"child count past the data", node + Le32(1000), nullptr, CArchiveException::endOfFile},
      {"huge child count", node + Le32(0xFFFFFFFF) + std::string(64, '\0'), nullptr, CArchiveException::endOfFile},
      {"child's class unknown", node + Le32(1) + NewClass(1, "TNope"), nullptr, CArchiveException::badClass},
      {"child refers to a later object", node + Le32(1) + ObjectIndex(1), nullptr, CArchiveException::badIndex},
      {"child's class index too high", node + Le32(1) + ClassIndex(1), nullptr, CArchiveException::badIndex},
      {"empty", "", nullptr, CArchiveException::endOfFile},
  };
  for (const Case& c : cases) {
    TPool pool;
    // A marker that is neither null nor a real object shows that ReadObject threw: a null return
    // would overwrite it.
    CObject* p = reinterpret_cast<CObject*>(1);
    EXPECT_EQ(Load(c.bytes, [&](CArchive& ar) { p = ar.ReadObject(c.expected); }), c.cause) << c.what;
    EXPECT_EQ(p, reinterpret_cast<CObject*>(1)) << c.what;
    EXPECT_EQ(TObj::Live().size(), 0u) << c.what;  // the half-read object went
  }
}

TEST(ArchiveObjects, AReferenceToAFailedObjectIsRefused) {
  // The first top-level node fails inside (its second child's class is
  // unknown); a caller that goes on reading must not reach it or the child
  // that was read inside it.
  TPool pool;
  // The node is object 0 and its first child, read completely, is object 1. The second child then
  // fails with badClass, which fails the node as well.
  std::string bytes = NewClass(2, "TNode") + Str("n") + Le32(2) + NewClass(1, "TLeaf") + Le32(1) + Str("x") +
                      NewClass(1, "TNope");
  std::string later[] = {ObjectIndex(0), ObjectIndex(1)};
  for (const std::string& tail : later) {
    CMemFile m;
    std::string all = bytes;
    m.Write(all.data(), (UINT)all.size());
    m.SeekToBegin();
    // The same archive must serve both reads, because the indexes it has handed out live in it. A
    // new archive would refuse the references merely for having read nothing.
    CArchive ar(&m, CArchive::load);
    int first = -1, second = -1;
    try {
      ar.ReadObject(nullptr);
    } catch (CArchiveException* e) {
      first = e->m_cause;
      e->Delete();
    }
    EXPECT_EQ(first, CArchiveException::badClass);
    // Put the reference where the reader stands.
    ar.Flush();
    // Flush on a loading archive moves the file back over bytes that were buffered but not used,
    // so this is the reader's true position. The file is cut there, the reference appended, and
    // the position set back because Write moved it past the new bytes.
    DWORD at = m.GetPosition();
    m.SetLength(at);
    m.Write(tail.data(), (UINT)tail.size());
    m.Seek((LONG)at, CFile::begin);
    try {
      ar.ReadObject(nullptr);
    } catch (CArchiveException* e) {
      second = e->m_cause;
      e->Delete();
    }
    EXPECT_EQ(second, CArchiveException::badIndex);
    EXPECT_EQ(TObj::HalfMade(), 0);
  }
}

TEST(ArchiveObjects, EveryCutOfAStoredArrangementIsRefused) {
  TPool pool;
  auto* shared = new TLeaf(3, "three");
  auto* n1 = new TNode("one");
  auto* n2 = new TNode("two");
  auto* v = new TVersioned;
  n1->children.Add(shared);
  n1->children.Add(n2);
  n1->children.Add(nullptr);
  n2->children.Add(shared);
  n2->children.Add(v);
  n2->children.Add(n1);
  CObArray top;
  top.Add(n1);
  top.Add(new TLeaf(4, "four"));
  top.Add(shared);
  std::string bytes = Store([&](CArchive& ar) { top.Serialize(ar); });
  TObj::DeleteAll();
  // Runs over every proper prefix, from no bytes at all to one byte short. At n = 4 only the count
  // of 3 is present, and it already fails because no bytes are left for the elements.
  for (size_t n = 0; n < bytes.size(); ++n) {
    CObArray back;
    int cause = Load(bytes.substr(0, n), [&](CArchive& ar) { back.Serialize(ar); });
    EXPECT_EQ(cause, CArchiveException::endOfFile) << n;
    EXPECT_EQ(TObj::HalfMade(), 0) << n;
    // What the array kept was read whole.
    for (INT_PTR i = 0; i < back.GetSize(); ++i) EXPECT_NE(back[i], nullptr) << n;
    TObj::DeleteAll();
  }
  CObArray whole;
  EXPECT_EQ(Load(bytes, [&](CArchive& ar) { whole.Serialize(ar); }), -1);
  EXPECT_EQ(whole.GetSize(), 3);
}

TEST(ArchiveObjects, AFailedArrayReadKeepsTheElementsBeforeIt) {
  TPool pool;
  std::string bytes = Le32(3) + NewClass(1, "TLeaf") + Le32(1) + Str("a") + ClassIndex(0) + Le32(2) + Str("b") +
                      NewClass(1, "TNope");
  CObArray back;
  EXPECT_EQ(Load(bytes, [&](CArchive& ar) { back.Serialize(ar); }), CArchiveException::badClass);
  // The count says 3, but the array grows as elements arrive: two leaves are read, the third has
  // an unknown class, and the size stays 2.
  ASSERT_EQ(back.GetSize(), 2);
  EXPECT_EQ(static_cast<TLeaf*>(back[1])->value, 2);
}

TEST(ArchiveObjects, NestingIsBounded) {
  // A chain of nodes, each the only child of the one before.
  auto chain = [](int depth) {
    TNode* first = new TNode("c");
    TNode* last = first;
    // Starts at 1 because the first node already counts towards the depth: chain(3) adds two more
    // nodes.
    for (int i = 1; i < depth; ++i) {
      auto* next = new TNode("c");
      last->children.Add(next);
      last = next;
    }
    return first;
  };
  const int limit = CArchive::kMaxObjectDepth;
  {
    TPool pool;
    TNode* deepest = chain(limit);
    std::string bytes = Store([&](CArchive& ar) { ar << deepest; });
    TObj::DeleteAll();
    CObject* back = nullptr;
    EXPECT_EQ(Load(bytes, [&](CArchive& ar) { ar >> back; }), -1);
    // The written nodes were deleted above, so exactly the limit's worth of live objects means
    // that each node was rebuilt once.
    EXPECT_EQ(TObj::Live().size(), (size_t)limit);
  }
  {
    TPool pool;
    // One node more than the limit is refused already while storing, so an archive cannot write a
    // chain that it would refuse to read.
    TNode* tooDeep = chain(limit + 1);
    CMemFile m;
    CArchive ar(&m, CArchive::store);
    int cause = -1;
    try {
      ar << tooDeep;
    } catch (CArchiveException* e) {
      cause = e->m_cause;
      e->Delete();
    }
    EXPECT_EQ(cause, CArchiveException::genericException);
  }
  // The same depth made by hand is refused when read, with nothing left.
  TPool pool;
  std::string bytes = NewClass(2, "TNode") + Str("c") + Le32(1);
  // One node above and limit more here make limit + 1 levels. The closing zero byte is the last
  // node's null child, which keeps the bytes well formed so that depth is the only ground for
  // refusal.
  for (int i = 1; i <= limit; ++i) bytes += ClassIndex(0) + Str("c") + Le32(1);
  bytes += std::string(1, '\0');
  CObject* back = nullptr;
  EXPECT_EQ(Load(bytes, [&](CArchive& ar) { ar >> back; }), CArchiveException::genericException);
  EXPECT_EQ(TObj::Live().size(), 0u);
}

TEST(ArchiveObjects, StoringRefusesWhatCannotBeReadBack) {
  TPool pool;
  auto* dyn = new TDynOnly;
  CNotSupportedException plain;  // a framework object without a creation function
  struct Case {
    const char* what;
    std::function<void(CArchive&)> f;
    int cause;
  } cases[] = {
      {"class without a schema", [&](CArchive& ar) { ar << dyn; }, CArchiveException::badClass},
      {"class not made by name", [&](CArchive& ar) { ar << &plain; }, CArchiveException::badClass},
      {"class part of one", [&](CArchive& ar) { ar.WriteClass(RUNTIME_CLASS(CObject)); }, CArchiveException::badClass},
  };
  for (const Case& c : cases) {
    CMemFile m;
    CArchive ar(&m, CArchive::store);
    int cause = -1;
    try {
      c.f(ar);
    } catch (CArchiveException* e) {
      cause = e->m_cause;
      e->Delete();
    }
    EXPECT_EQ(cause, c.cause) << c.what;
  }
  // Object calls in the wrong direction.
  TLeaf leaf;
  // The causes name the archive's own direction: storing into a loading archive gives readOnly,
  // and reading from a storing one gives writeOnly.
  EXPECT_EQ(Load(Le32(0), [&](CArchive& ar) { ar << &leaf; }), CArchiveException::readOnly);
  CMemFile m;
  CArchive out(&m, CArchive::store);
  int cause = -1;
  try {
    out.ReadObject(nullptr);
  } catch (CArchiveException* e) {
    cause = e->m_cause;
    e->Delete();
  }
  EXPECT_EQ(cause, CArchiveException::writeOnly);
}

TEST(ArchiveObjects, CountsAreCheckedAgainstTheBytesLeft) {
  struct Case {
    DWORD count;
    size_t following;
    int cause;
  } cases[] = {
      {0, 0, -1},
      {4, 4, -1},
      {5, 4, CArchiveException::endOfFile},
      {0xFFFFFFFF, 16, CArchiveException::endOfFile},
  };
  for (const Case& c : cases) {
    // The start value differs from every count in the table, so an untouched variable can be told
    // from a returned count.
    DWORD_PTR got = 12345;
    EXPECT_EQ(Load(Le32(c.count) + std::string(c.following, '\0'), [&](CArchive& ar) { got = ar.ReadCount(); }), c.cause)
        << c.count;
    if (c.cause == -1) EXPECT_EQ(got, c.count);
    else EXPECT_EQ(got, 12345u);  // refused before the caller sees it
  }
  EXPECT_EQ(Store([](CArchive& ar) { ar.WriteCount(7); }), Le32(7));
}
