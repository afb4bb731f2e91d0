// A small family of stored classes for the archive and document tests.
// Every object of the family is counted live from construction to
// destruction, and marks itself whole when its Serialize finished loading,
// so a test can see that a failed read left no half-made object behind.
// Objects never own one another (arrangements share and loop); the pool
// deletes whatever is still live when it goes.
#pragma once

#include <set>

#include "platform/mfc/archive.h"
#include "platform/mfc/obarray.h"

class TObj : public CObject {
  DECLARE_DYNAMIC(TObj)
 public:
  TObj();
  ~TObj() override;
  bool whole = true;  // false while loading, until Serialize finished

  static std::set<TObj*>& Live();
  // Deletes every live object.
  static void DeleteAll();
  // Live objects whose load did not finish.
  static int HalfMade();
};

// A value and a name.
class TLeaf : public TObj {
  DECLARE_SERIAL(TLeaf)
 public:
  TLeaf() = default;
  TLeaf(LONG v, LPCSTR n) : value(v), name(n) {}
  void Serialize(CArchive& ar) override;
  LONG value = 0;
  CString name;
};

// A name and children (any objects, null included).
class TNode : public TObj {
  DECLARE_SERIAL(TNode)
 public:
  TNode() = default;
  explicit TNode(LPCSTR n) : name(n) {}
  void Serialize(CArchive& ar) override;
  CString name;
  CObArray children;
};

// Schema 3, reading older schemas too: schema 2 had only `a`.
class TVersioned : public TObj {
  DECLARE_SERIAL(TVersioned)
 public:
  void Serialize(CArchive& ar) override;
  LONG a = 0, b = 0;
  UINT schemaSeen = 0, schemaAfter = 0;
};

// Made by name but never stored.
class TDynOnly : public TObj {
  DECLARE_DYNCREATE(TDynOnly)
};

// Deletes every live object of the family when it goes.
struct TPool {
  TPool() = default;
  ~TPool() { TObj::DeleteAll(); }
  TPool(const TPool&) = delete;
  TPool& operator=(const TPool&) = delete;
};
