/*
 * Registers the test classes with the runtime type system and implements their loading and
 * storing. Constructors and destructors keep the live set current, and each load clears whole
 * until its last read succeeds, so an exception on the way leaves the object countable as half
 * made.
 */
#include "tests/platform/mfc/objfamily.h"

#include <vector>

IMPLEMENT_DYNAMIC(TObj, CObject)
IMPLEMENT_SERIAL(TLeaf, TObj, 1)
IMPLEMENT_SERIAL(TNode, TObj, 2)
IMPLEMENT_SERIAL(TVersioned, TObj, VERSIONABLE_SCHEMA | 3)
IMPLEMENT_DYNCREATE(TDynOnly, TObj)

TObj::TObj() { Live().insert(this); }

TObj::~TObj() { Live().erase(this); }

std::set<TObj*>& TObj::Live() {
  static std::set<TObj*> live;
  return live;
}

void TObj::DeleteAll() {
  // Works on a copy, because each delete erases from the live set and would invalidate an iterator
  // over it.
  std::vector<TObj*> all(Live().begin(), Live().end());
  for (TObj* p : all) delete p;
}

int TObj::HalfMade() {
  int n = 0;
  for (TObj* p : Live()) n += !p->whole;
  return n;
}

void TLeaf::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << value << name;
  } else {
    whole = false;
    ar >> value >> name;
    whole = true;
  }
}

void TNode::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << name;
  } else {
    whole = false;
    ar >> name;
  }
  children.Serialize(ar);
  whole = true;
}

void TVersioned::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << a << b;
    return;
  }
  whole = false;
  // Read twice on purpose: the first read uses the schema up, and schemaAfter records what a
  // second one gives.
  schemaSeen = ar.GetObjectSchema();
  schemaAfter = ar.GetObjectSchema();
  ar >> a;
  if (schemaSeen >= 3) ar >> b;
  whole = true;
}
