// Fuzz target for the archive's object form: any bytes are read as a count
// and that many objects of a small family of stored classes (one of them
// holding an array of children, so objects nest, share and loop).  A read
// either succeeds or throws the archive's exception; in both cases no
// half-read object is left, and what was read stores and reads back to the
// same bytes.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "platform/mfc/archive.h"
#include "platform/mfc/memfile.h"
#include "platform/mfc/obarray.h"

namespace {

void ReadChildren(CArchive& ar, CObArray& into);

// Every object of the family is counted live, so the target can free what
// a read made without the objects owning one another.
class FObj : public CObject {
  DECLARE_DYNAMIC(FObj)
 public:
  FObj() { Live().insert(this); }
  ~FObj() override { Live().erase(this); }
  bool whole = true;
  static std::set<FObj*>& Live() {
    static std::set<FObj*> live;
    return live;
  }
  static void DeleteAll() {
    std::vector<FObj*> all(Live().begin(), Live().end());
    for (FObj* p : all) delete p;
  }
};

class FLeaf : public FObj {
  DECLARE_SERIAL(FLeaf)
 public:
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar << value << text;
      return;
    }
    whole = false;
    ar >> value >> text;
    whole = true;
  }
  LONG value = 0;
  CString text;
};

class FGroup : public FObj {
  DECLARE_SERIAL(FGroup)
 public:
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar << id << name;
      children.Serialize(ar);
      return;
    }
    whole = false;
    ar >> id >> name;
    ReadChildren(ar, children);
    whole = true;
  }
  WORD id = 0;
  CString name;
  CObArray children;
};

// Reads its second field only from schema 2 on.
class FVersioned : public FObj {
  DECLARE_SERIAL(FVersioned)
 public:
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar << a << b;
      return;
    }
    whole = false;
    UINT schema = ar.GetObjectSchema();
    ar >> a;
    if (schema >= 2) ar >> b;
    whole = true;
  }
  double a = 0;
  short b = 0;
};

class FDynamic : public FObj {
  DECLARE_DYNCREATE(FDynamic)
};

IMPLEMENT_DYNAMIC(FObj, CObject)
IMPLEMENT_SERIAL(FLeaf, FObj, 1)
IMPLEMENT_SERIAL(FGroup, FObj, 1)
IMPLEMENT_SERIAL(FVersioned, FObj, VERSIONABLE_SCHEMA | 2)
IMPLEMENT_DYNCREATE(FDynamic, FObj)

// Reads what CObArray::Serialize stores, taking only objects of the family
// (an array object made by name would be no one's to free).
void ReadChildren(CArchive& ar, CObArray& into) {
  DWORD_PTR n = ar.ReadCount();
  for (DWORD_PTR i = 0; i < n; ++i) into.Add(ar.ReadObject(RUNTIME_CLASS(FObj)));
}

// Reads an arrangement; true when it read whole.
bool ReadArrangement(const uint8_t* data, size_t size, CObArray& top) {
  CMemFile file(const_cast<BYTE*>(data), (UINT)size);
  CArchive ar(&file, CArchive::load, 512);
  try {
    ReadChildren(ar, top);
  } catch (CException* e) {
    e->Delete();
    return false;
  }
  return true;
}

std::string StoreArrangement(CObArray& top) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store, 512);
    top.Serialize(ar);
    ar.Close();
  }
  std::string bytes(file.GetLength(), 0);
  file.SeekToBegin();
  file.Read(bytes.data(), (UINT)bytes.size());
  return bytes;
}

bool AnyHalfMade() {
  for (FObj* p : FObj::Live())
    if (!p->whole) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  // A copy of exactly the size, so that a read past it is caught.
  std::vector<uint8_t> copy(data, data + size);
  CObArray top;
  bool ok = ReadArrangement(copy.data(), copy.size(), top);
  if (AnyHalfMade()) std::abort();
  if (ok) {
    // What was read stores, and reads back to the same bytes.
    std::string once = StoreArrangement(top);
    CObArray again;
    if (!ReadArrangement(reinterpret_cast<const uint8_t*>(once.data()), once.size(), again)) std::abort();
    if (StoreArrangement(again) != once) std::abort();
  }
  FObj::DeleteAll();
  return 0;
}
